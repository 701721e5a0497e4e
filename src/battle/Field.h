// The field: 19 x 15 cells of tiles, items and bombs, and the random scatter of
// soft blocks before a round.
#pragma once

#include <array>
#include <cstdint>

#include "types/GameState.h"

// The cells beside the four corner start cells that a scatter always leaves floor.
inline constexpr std::array<TCellPos, 12> SafeCells{{
    {1, 1}, {2, 1}, {1, 2},
    {17, 1}, {16, 1}, {17, 2},
    {1, 13}, {2, 13}, {1, 12},
    {17, 13}, {16, 13}, {17, 12},
}};

constexpr bool InField(int32_t col, int32_t row) {
  return col >= 0 && col < FieldCols && row >= 0 && row < FieldRows;
}
constexpr int32_t CellIndex(int32_t col, int32_t row) { return row * FieldCols + col; }

// Cell lookups for the rules. A host may send a field without a border, so every
// cell outside the arrays reads as hard block with no item and no bomb.
inline uint8_t TileAt(int32_t col, int32_t row) {
  return InField(col, row) ? FieldMap[CellIndex(col, row)] : uint8_t{tiHardBlock};
}
inline int32_t ItemAt(int32_t col, int32_t row) {
  return InField(col, row) ? ItemCells[CellIndex(col, row)].Kind : int32_t{ikNone};
}
inline uint8_t BombAt(int32_t col, int32_t row) {
  return InField(col, row) ? BombMap[CellIndex(col, row)] : 0;
}
// A character may enter a cell of bare floor without a bomb.
inline bool CellFree(int32_t col, int32_t row) {
  return InField(col, row) && FieldMap[CellIndex(col, row)] == tiFloor && BombMap[CellIndex(col, row)] == 0;
}

// Walls and 48 pillars, no soft blocks, no items.
void ClearField();
// 170 tries at a soft block (30 in 100 with a hidden item) on floor cells, then the
// safe cells are made floor again.
void ScatterSoftBlocks();
