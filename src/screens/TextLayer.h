// The text layer of the front-end screens and their shared fades. Text is written
// straight into the finished back buffer after the frame's quads, with a transparent
// background, in the game's Japanese face at a 15-pixel character height.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "platform/Font.h"
#include "types/Types.h"

// This frame's text colour, 0x00BBGGRR (the screens use greys only).
extern uint32_t TextColour;

// Finds and loads the one face all screens write with. False when there is none: the
// caller tells the user, and the text calls draw nothing. Without this call the first
// BeginText makes it (and reports a missing face on stderr itself).
bool InitTextLayer(const TFontRequest& request = {});
// The face in use, for the form's own controls; null without one.
const TFont* TextFont();

// The 3D part of a front-end frame: the logo in the lower-right corner, in the draw
// mode every scene leaves current.
void DrawLogoScene();

// Opens the text layer on the device's back buffer (after EndScene), draws, closes.
// Without a usable font the calls draw nothing.
void BeginText();
void TextOut(int x, int y, const char* utf8);
void EndText();
// The width in pixels of a text in the face in use (0 without one).
int TextWidth(const char* utf8);
// Darkens a rectangle of the back buffer (right and bottom excluded) so that text
// drawn over it reads on any picture; only while the text layer is open.
void ShadeRect(int x0, int y0, int x1, int y1);
// Fills a rectangle of the back buffer (right and bottom excluded) with a colour in the
// text colour's order (0x00BBGGRR); only while the text layer is open.
void FillRect(int x0, int y0, int x1, int y1, uint32_t colour);
// Told of every text a screen writes, where it writes it; for a watcher such as a test
// that measures the lines. Null: nobody is told.
extern void (*OnTextOut)(int x, int y, const char* utf8);

// What a fade drives besides the logo: quads whose diffuse becomes white with the
// fade's alpha, and colours whose alpha byte becomes the fade's alpha.
struct TFadeTargets {
  std::initializer_list<TQuad*> Quads;
  std::initializer_list<uint32_t*> Colours;
};

// Both fades keep the presses of their frames for the next step that reads input
// (MenuInput.h).
// One frame of a fade-in: 15 rising frames, then a completing frame that runs
// `complete` and raises ScreenPhase by one.
void FadeInStep(const TFadeTargets& extra, const std::function<void()>& complete);
// One frame of a fade-out: 15 falling frames, 2 black frames, then a leaving frame that
// sets ScreenPhase to 0 and runs `leave`.
void FadeOutStep(const TFadeTargets& extra, const std::function<void()>& leave);
