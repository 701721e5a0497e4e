#include "battle/Field.h"

#include "battle/Random.h"

void ClearField() {
  FieldMap.fill(tiFloor);
  ItemCells.fill(TItemCell{});
  for (int col = 0; col < FieldCols; ++col) {
    FieldMap[CellIndex(col, 0)] = tiHardBlock;
    FieldMap[CellIndex(col, FieldRows - 1)] = tiHardBlock;
  }
  for (int row = 0; row < FieldRows; ++row) {
    FieldMap[CellIndex(0, row)] = tiHardBlock;
    FieldMap[CellIndex(FieldCols - 1, row)] = tiHardBlock;
  }
  for (int row = 2; row <= 12; row += 2) {
    for (int col = 2; col <= 16; col += 2) FieldMap[CellIndex(col, row)] = tiHardBlock;
  }
}

void ScatterSoftBlocks() {
  for (int tries = 0; tries < 170; ++tries) {
    // Column first, then row: the host's draws must come in this order.
    const int32_t col = 1 + Random(17);
    const int32_t row = 1 + Random(13);
    const int32_t i = CellIndex(col, row);
    if (FieldMap[i] != tiFloor) continue;
    FieldMap[i] = tiSoftBlock;
    if (Random(100) < 30) ItemCells[i].Kind = 1 + Random(2);
  }
  // Only the tile: an item drawn for a safe cell stays and lies there in view.
  for (const TCellPos& c : SafeCells) FieldMap[CellIndex(c.Col, c.Row)] = tiFloor;
}
