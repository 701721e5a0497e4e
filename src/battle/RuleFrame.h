// One frame of the battle rules, in the order every machine runs them.
#pragma once

#include <cstdint>

// Blasts age and hit, burning blocks advance; while a round runs the frame's inputs
// are applied (by `applyInputs`, which may be null), characters move and lay bombs;
// then bombs tick and explode.
void RunRuleFrame(void (*applyInputs)());

// Fewer than two characters in play and no defeat sequence running.
bool RoundIsOver();

// The slot of the one character still in play when a round has ended, or -1 when
// nobody is left. Read before the characters are put back on their start cells.
int32_t RoundSurvivor();
