// The tile and item quads of the field, and the burning of soft blocks.
#pragma once

#include <array>
#include <cstdint>

struct TTexRect {
  int uL, vT, uR, vB;  // texel numbers
};

// Item rectangles of item.bmp by kind; kind 0 is all zero and never drawn.
inline constexpr std::array<TTexRect, 3> ItemTexCoords{{
    {0, 0, 0, 0},
    {0, 0, 32, 32},
    {32, 0, 64, 32},
}};

// The rectangle of an item kind; kinds beyond the table (only from a faulty peer)
// get one fixed rectangle instead of reading past it.
TTexRect ItemTexRect(int32_t kind);

// Tile quads of every floor, hard and soft block cell (burning cells keep theirs)
// and the item quad of every cell.
void BuildFieldQuads();
// One frame of every burning soft block: its code rises and its picture follows;
// after 15 ticks the cell is floor.
void TickBurningBlocks();
