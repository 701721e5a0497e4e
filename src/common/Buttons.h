// The six buttons of the game, read from the keyboard (and any game pad) once per frame.
#pragma once

#include <cstdint>

#include "platform/Gamepads.h"
#include "platform/Keyboard.h"

// Assigns the six keys by position: Up, Down, Left, Right, Z, X as the first key of
// virtual buttons 0..5; Enter as the second key of Z's button and Escape as the second
// of X's, so that the screens confirm and cancel as desktop programs do. The pads' four
// directions and south button go to the first five, their east and back buttons to X's.
void AssignButtonKeys(TKeyboard& keyboard);

// Polls the keyboard; `held` must hold the previous frame's mask on entry.
void ReadButtons(TKeyboard& keyboard, uint16_t& pressed, uint16_t& held);

// The buttons a pad holds in the keyboard's last poll, and of them those newly pressed
// (`held` the previous frame's on entry): the screens offer a pad its own ways (the
// on-screen keyboard) where a key would type.
void ReadPadButtons(const TKeyboard& keyboard, uint16_t& pressed, uint16_t& held);
// The local player's pad buttons, read by the frame loop beside LocalPlayer's masks.
extern uint16_t LocalPadPressed, LocalPadHeld;
