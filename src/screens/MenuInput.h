// The presses the front-end screens act on. A screen reads no input while it fades, so
// what is pressed then is kept, in order, and handed to the next step that reads input
// (this screen's or the next scene's), one frame's presses at a time: quick presses
// across a fade land where the player meant them.
#pragma once

#include <cstdint>

struct TMenuPress {
  uint16_t Pressed = 0;  // LocalPlayer's pressed mask of that frame
  uint16_t Pad = 0;      // of them, those a pad pressed
};

// A frame that reads no input keeps this frame's presses (LocalPlayer's, with the pad's).
void KeepMenuPresses();
// A frame that reads input: the oldest kept presses, or this frame's when none are kept
// (this frame's are then kept behind the others).
TMenuPress TakeMenuPress();
// Forgets what is kept.
void DropMenuPresses();
// How many frames' presses are kept at most; later ones are dropped.
constexpr int MenuPressesKept = 16;
