// The form: the one window and the components the game reaches the platform through.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/Device.h"
#include "platform/Gamepads.h"
#include "platform/Keyboard.h"
#include "platform/Sound.h"
#include "platform/Window.h"

struct TMain {
  TDevice Device;               // the drawing device (DX)
  TWindow Window;               // absent in headless runs
  TKeyboard DI;                 // the keyboard, with the pads beside it
  TGamepads Pads;               // absent in headless runs
  TSoundMixer DS;               // the sound output: effects and music
  std::array<TTexture, 12> Textures;
  bool Headless = false;
};

extern TMain* Main;
// The one folder the pictures (and, after the current directory, the sound) are looked
// up in; empty: the usual folders of AssetFolders.h.
extern std::string AssetDirectory;

// Start-up once the device exists, and the two shut-down events.
void DXInit();
void FormDestroy();
void DXDestroy();

// Draws the form's controls over the finished frame, writes any screenshot asked for
// this frame, and shows the frame in the window.
void PresentFormFrame();

// The directory that holds the program file, where the bitmaps lie.
std::string ProgramDirectory();

// "中の人" (in English "Player") followed by 1 to 1000, drawn from the program's generator.
std::string DefaultPlayerName();
