// Where a fixed-size picture goes in a window of any size: at the largest whole-number
// scale that fits (crisp pixels), centred, on black; or, when not even the picture's own
// size fits, shrunk to fit with its shape kept. Also the way back from window
// coordinates to the picture's, for the mouse.
#pragma once

#include <cstdint>

struct TPictureRect {
  int X = 0, Y = 0, W = 0, H = 0;  // in window pixels
  int Scale = 0;                   // the whole-number scale, or 0 when shrunk to fit
};

// The largest whole scale at which a picture of pw x ph fits in w x h (0: none does).
int WholeScaleFitting(int pw, int ph, int w, int h);

// Where a pw x ph picture is shown in a w x h window.
TPictureRect PlacePicture(int pw, int ph, int w, int h);

// A window point (x, y) in picture coordinates: the picture pixel under it, or a
// point outside 0..pw-1 / 0..ph-1 over the black border.
void WindowToPicture(const TPictureRect& r, int pw, int ph, int x, int y, int& px, int& py);

// A rectangle of the picture in window coordinates (for the input method's window).
TPictureRect PictureToWindow(const TPictureRect& r, int pw, int ph, int x, int y, int w, int h);

// Draws a pw x ph 0xAARRGGBB picture into `dst` (rows of `dstPitch` pixels) at `r`,
// nearest pixel. Whole scales repeat each pixel and each row; a shrunk picture samples.
// Only the rectangle is written.
void ScalePicture(const uint32_t* src, int pw, int ph, uint32_t* dst, int dstPitch, const TPictureRect& r);
