/*
 * Gives the tiles and items their place and picture. BuildFieldQuads writes whole quads from
 * FieldMap and ItemCells, so it has to run after those are filled. TickBurningBlocks then changes
 * only the parts of a tile quad that burning affects, relying on the position already written.
 */
#include "battle/FieldQuads.h"

#include "battle/Field.h"
#include "common/Quad.h"

namespace {

constexpr uint32_t Opaque = 0xFFFFFFFFu;
constexpr TTexRect FloorTex{64, 0, 96, 32};
// Blocks are 40 texels tall on a 32-pixel cell, so their quads start 8 pixels above it.
constexpr TTexRect HardBlockTex{0, 0, 32, 40};
constexpr TTexRect SoftBlockTex{32, 0, 64, 40};
// What an unknown item kind shows; such cells never show anything useful.
constexpr TTexRect UnknownItemTex{0, 0, 0, 0};

void WriteQuad(TQuad& q, int left, int top, int right, int bottom, const TTexRect& t) {
  SetRectQuad(q, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
              static_cast<float>(bottom), t.uL, t.vT, t.uR, t.vB, Opaque);
}

}  // namespace

TTexRect ItemTexRect(int32_t kind) {
  if (kind < 0 || kind >= static_cast<int32_t>(ItemTexCoords.size())) return UnknownItemTex;
  return ItemTexCoords[static_cast<size_t>(kind)];
}

void BuildFieldQuads() {
  for (int row = 0; row < FieldRows; ++row) {
    for (int col = 0; col < FieldCols; ++col) {
      const int i = CellIndex(col, row);
      const int left = col * CellSize;
      const int right = left + CellSize;
      const int bottom = row * CellSize + CellSize;
      switch (FieldMap[i]) {
        case tiFloor:
          WriteQuad(CellQuads[i], left, row * CellSize, right, bottom, FloorTex);
          break;
        case tiHardBlock:
          WriteQuad(CellQuads[i], left, row * CellSize - 8, right, bottom, HardBlockTex);
          break;
        case tiSoftBlock:
          WriteQuad(CellQuads[i], left, row * CellSize - 8, right, bottom, SoftBlockTex);
          break;
        default:
          break;  // a burning block keeps the picture its animation last wrote
      }
      // Written for covered cells too, so a hidden item is ready to draw once its block has burnt
      // away.
      WriteQuad(ItemCells[i].Quad, left, row * CellSize, right, bottom, ItemTexRect(ItemCells[i].Kind));
    }
  }
}

// ExplodeBomb leaves tiBurnFirst, so the first tick gives k 1. The pictures last for k 1 to 4, 5
// to 9 and 10 to 14, and k 15 makes the cell floor.
void TickBurningBlocks() {
  for (int row = 1; row <= FieldRows - 2; ++row) {
    for (int col = 1; col <= FieldCols - 2; ++col) {
      const int i = CellIndex(col, row);
      // Burning codes must stay above all the ordinary tile codes for this test to work.
      if (FieldMap[i] < tiBurnFirst) continue;
      // Held as an int so that code 255 becomes 256 and ends as floor instead of wrapping to 0.
      const int code = FieldMap[i] + 1;
      const int k = code - tiBurnFirst;
      TQuad& q = CellQuads[i];
      if (k >= 15) {
        // Also ends codes above the last burning stage, which only a faulty peer sends.
        FieldMap[i] = tiFloor;
        // Lowers the two top corners by the 8 pixels a block stands above its cell, so the floor
        // picture fits the cell.
        q.V[0].y = static_cast<float>(row * CellSize);
        q.V[1].y = static_cast<float>(row * CellSize);
        SetQuadTexels(q, FloorTex.uL, FloorTex.vT, FloorTex.uR, FloorTex.vB);
        continue;
      }
      FieldMap[i] = static_cast<uint8_t>(code);
      if (k <= 4) {
        SetQuadTexels(q, 32, 40, 64, 80);
      } else if (k <= 9) {
        SetQuadTexels(q, 32, 80, 64, 120);
      } else {
        SetQuadTexels(q, 32, 120, 64, 160);
      }
    }
  }
}
