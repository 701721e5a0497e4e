// The one window of the program. It shows finished ARGB frames of a fixed picture size
// at the largest whole-number scale that fits the window (centred, on black), or shrunk
// to fit with the picture's shape kept; it is resizable, opens at the largest whole
// scale that fits the desktop, and F11 or Alt+Enter toggle desktop full screen. Mouse
// positions are handed on in the picture's own coordinates.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/PictureLayout.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

// How the window is shown: what a player may want kept from one run to the next.
struct TWindowMode {
  bool FullScreen = false;
  // The whole-number scale of the window when not full screen (when full screen: the
  // one it returns to). 0 asks for the largest that fits the desktop's usable area.
  int Scale = 0;
  bool operator==(const TWindowMode&) const = default;
};

class TWindow {
 public:
  TWindow() = default;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;
  ~TWindow();

  // Opens the window for a width x height picture in `mode` (a scale larger than the
  // desktop takes is lowered to the largest that fits). False, with Error() set, when
  // there is no display; NoDisplay() tells that nothing to show a window on was found
  // at all (and no driver was asked for through SDL_VIDEODRIVER).
  bool Open(const char* caption, int width, int height, const TWindowMode& mode = {});
  void Close();
  bool IsOpen() const { return Window != nullptr; }
  bool NoDisplay() const { return NothingToShowOn; }
  const std::string& Error() const { return LastError; }

  // Copies a width x height 0xAARRGGBB picture into the window and shows it.
  void Present(const uint32_t* argb);

  // The mode now, and a change of it; OnModeChanged is called after the player changed
  // it (F11, Alt+Enter, a resize across a whole scale), not after SetMode. Leaving full
  // screen by its keys gives the window back the size it had; SetMode gives it its scale.
  TWindowMode Mode() const;
  void SetMode(const TWindowMode& mode);
  std::function<void(const TWindowMode&)> OnModeChanged;

  // The window's own events: the full-screen keys (consumed: true) and size changes.
  bool HandleEvent(const SDL_Event& e);
  // `e` with its mouse position turned into picture coordinates (outside the picture's
  // size over the black border).
  SDL_Event ToPicture(const SDL_Event& e) const;
  // Text input (and with it the input method) on or off, for a text box at this
  // rectangle of the picture: the candidate window is placed beside it, and follows it
  // when the window is resized.
  void TextInput(bool on, int x, int y, int w, int h);

  // Where the picture is in the window now, in window coordinates.
  const TPictureRect& PictureArea() const { return Place; }
  // The largest whole scale that fits the usable area of the desktop the window is on.
  int DesktopScale() const;

 private:
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Frame = nullptr;
  bool DirectSurface = false;  // frames go straight into the window's own surface
  int Width = 0, Height = 0;   // the picture's size
  bool FullScreen = false;
  int WindowedScale = 1;       // the scale full screen returns to
  int WindowedW = 0, WindowedH = 0;  // and the size
  TPictureRect Place;          // the picture in the window, for the mouse
  TWindowMode Reported;        // the mode last handed to OnModeChanged (or set)
  bool TextOn = false;
  SDL_Rect TextArea{};         // in picture coordinates
  bool RepaintAll = true;      // the borders must be painted black again
  SDL_Surface* Staging = nullptr;  // for a window surface of another pixel format
  bool NothingToShowOn = false;
  std::string LastError;

  void UpdatePlace();
  void ApplyTextInputRect();
  void ToggleFullScreen();
  void NoteModeChange();
  void PresentToSurface(const uint32_t* argb);
};
