// Bombs: laying them, their 92-frame fuse and its pictures, and clearing the field
// of bombs and blasts between rounds.
#pragma once

#include <cstdint>

#include "types/GameState.h"

// Lays a bomb on the cell of the character in `slot` when the bomb button was newly
// pressed, it has a bomb to spare and the cell holds none.
void TryPlaceBomb(int32_t slot);
// Fills the first free bomb slot; returns its index, or -1 when all are in use.
int32_t PlaceBomb(uint8_t owner, uint8_t col, uint8_t row, uint8_t kind, uint8_t power);
// One frame of every bomb: pulse for 90 frames, the last-fuse picture for 2, then
// the explosion (its sound comes from battle/RuleEvents.h, once a frame however many
// went off).
void TickBombs();
// Frees every bomb and blast picture and empties BombMap.
void ClearBombsAndBlasts();
