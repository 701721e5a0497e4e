// The six buttons of the game, read from the keyboard (and any game pad) once per frame.
#pragma once

#include <cstdint>

#include "platform/Gamepads.h"
#include "platform/Keyboard.h"
#include "prefs/ControlSets.h"

// Assigns the keyboard's two sets by position (by default arrows, Z, X and W, S, A, D,
// Left Shift, Tab) to the virtual buttons KeyboardSetFirstButton gives, with the first
// set's fixed Enter and Escape beside its bomb and back keys, so that the screens confirm
// and cancel as desktop programs do. The pads' layout (PadInputsOf) goes to the first
// set's buttons: the first player's pad and keyboard work together.
void AssignButtonKeys(TKeyboard& keyboard, const TControlBindings& bindings = DefaultControlBindings());
// The game buttons keyboard set `set` holds in the keyboard's last poll (the first set's
// with the pads').
uint16_t KeyboardSetButtons(const TKeyboard& keyboard, int set);

// Polls the keyboard; `held` must hold the previous frame's mask on entry.
void ReadButtons(TKeyboard& keyboard, uint16_t& pressed, uint16_t& held);

// The buttons a pad holds in the keyboard's last poll, and of them those newly pressed
// (`held` the previous frame's on entry): the screens offer a pad its own ways (the
// on-screen keyboard) where a key would type.
void ReadPadButtons(const TKeyboard& keyboard, uint16_t& pressed, uint16_t& held);
// The local player's pad buttons, read by the frame loop beside LocalPlayer's masks.
extern uint16_t LocalPadPressed, LocalPadHeld;
// The keyboard the frame loop reads, set at start-up (null before): a screen that
// changes the keys reassigns them here.
extern TKeyboard* LocalKeyboard;
