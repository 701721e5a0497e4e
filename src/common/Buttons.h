// The six buttons of the game, read from the keyboard (and any game pad) once per frame.
#pragma once

#include <cstdint>

#include "platform/Gamepads.h"
#include "platform/Keyboard.h"

// Assigns the six keys by position: Up, Down, Left, Right, Z, X as the first key of
// virtual buttons 0..5, and no second key; and the pads' four directions, south and
// east buttons to the same six.
void AssignButtonKeys(TKeyboard& keyboard);

// Polls the keyboard; `held` must hold the previous frame's mask on entry.
void ReadButtons(TKeyboard& keyboard, uint16_t& pressed, uint16_t& held);
