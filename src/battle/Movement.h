// Characters walk on the lines through the cell centres, 2 pixels a step and at
// most two steps a frame, stopped by anything that is not bare floor and by bombs.
#pragma once

#include "types/GameState.h"

// One vertical step attempt from the held buttons; true if the character moved.
// With the nudge, a character off its column centre slides towards it when the cell
// beyond in the wanted direction is free.
bool StepVertical(TPlayer& p, bool nudge);
// The mirror image of StepVertical.
bool StepHorizontal(TPlayer& p, bool nudge);
// One frame's steps of one character from its held buttons (two step pairs, then two
// with the nudge if none moved); true if it moved. Only the position and Facing change.
bool WalkPlayer(TPlayer& p);
// The frame's movement, item pickup and walk picture of every character in play.
void MovePlayers();
