// Explosions: rays out to a bomb's power, chains of bombs that go off together, and
// the blast pictures that hit characters for 16 frames.
#pragma once

#include <cstdint>

#include "types/GameState.h"

// Explodes bomb `index` and every bomb its rays, or a chained bomb's rays, reach.
void ExplodeBomb(int32_t index);
// Fills the first free blast picture; nothing when all 512 are shown.
void AddBlastEffect(uint8_t col, uint8_t row, uint8_t effectType);
// Ages every blast picture, frees the old ones and, while a round runs, hits every
// character in play on a blast cell.
void TickBlastEffects();

// How a ray piece joins the code already on a cell; `piece` is the ray's middle or
// end code (bcVertical/bcUpEnd, bcVertical/bcDownEnd, bcHorizontal/bcLeftEnd,
// bcHorizontal/bcRightEnd) and `end` that ray's end code.
uint8_t MergeBlast(uint8_t cell, uint8_t piece, uint8_t end);
