/*
 * Checks how a field is cleared, how soft blocks and items are scattered over it, and how cells
 * outside it read. ClearField lays the walls, then ScatterSoftBlocks draws cells from the seeded
 * Random stream and finally frees the safe cells. Since the stream is shared, each test that
 * compares draws seeds it first. One test replays the draws by itself and expects the same field
 * and the same stream position.
 */
#include <algorithm>
#include <set>

#include "BattleFixture.h"
#include "battle/Random.h"

namespace {

bool IsBorder(int col, int row) { return col == 0 || row == 0 || col == FieldCols - 1 || row == FieldRows - 1; }
bool IsPillar(int col, int row) {
  return col % 2 == 0 && row % 2 == 0 && col >= 2 && col <= 16 && row >= 2 && row <= 12;
}

using FieldTest = BattleTest;

TEST_F(FieldTest, ClearFieldBuildsBorderAndPillarsOnly) {
  // Soft blocks and items everywhere show that ClearField overwrites each cell instead of relying
  // on an empty field.
  std::fill(FieldMap.begin(), FieldMap.end(), tiSoftBlock);
  for (TItemCell& c : ItemCells) c.Kind = ikFireUp;
  ClearField();
  int pillars = 0;
  for (int row = 0; row < FieldRows; ++row) {
    for (int col = 0; col < FieldCols; ++col) {
      const bool wall = IsBorder(col, row) || IsPillar(col, row);
      pillars += !IsBorder(col, row) && IsPillar(col, row);
      EXPECT_EQ(FieldMap[CellIndex(col, row)], wall ? tiHardBlock : tiFloor) << col << "," << row;
      EXPECT_EQ(ItemCells[CellIndex(col, row)].Kind, ikNone);
    }
  }
  // Eight even columns, 2 to 16, times six even rows, 2 to 12.
  EXPECT_EQ(pillars, 48);
}

TEST_F(FieldTest, ScatterPlacesBlocksOnlyOnFloorAndItemsOnlyWithNewBlocks) {
  for (uint32_t seed : {1u, 2u, 77u, 123456u}) {
    SeedRandom(seed);
    ClearField();
    // A previous round's leftovers: a soft block with an item, an item in view.
    SetTile(3, 3, tiSoftBlock);
    SetItem(3, 3, ikExtraBomb);
    SetItem(7, 7, ikFireUp);
    // Each pass scatters over the result of the one before, so later passes meet more occupied
    // cells.
    for (int round = 0; round < 3; ++round) {
      const auto tilesBefore = FieldMap;
      std::array<int32_t, FieldCells> kindsBefore{};
      for (int i = 0; i < FieldCells; ++i) kindsBefore[i] = ItemCells[i].Kind;
      ScatterSoftBlocks();
      std::set<int> safe;
      for (const TCellPos& c : SafeCells) safe.insert(CellIndex(c.Col, c.Row));
      for (int i = 0; i < FieldCells; ++i) {
        const bool placed = tilesBefore[i] == tiFloor && FieldMap[i] == tiSoftBlock;
        // Outside the safe cells, whatever was not floor must survive: walls, and blocks from
        // earlier passes.
        if (tilesBefore[i] != tiFloor && !safe.count(i)) {
          EXPECT_EQ(FieldMap[i], tilesBefore[i]) << "seed " << seed << " cell " << i;
        }
        if (safe.count(i)) {
          EXPECT_EQ(FieldMap[i], tiFloor);
        }
        if (ItemCells[i].Kind != kindsBefore[i]) {
          // A safe cell can take a block and an item during the draws and then lose only the
          // block, so its item may change although the cell ends as floor.
          EXPECT_TRUE(placed || (safe.count(i) && tilesBefore[i] == tiFloor)) << "cell " << i;
          EXPECT_TRUE(ItemCells[i].Kind == ikExtraBomb || ItemCells[i].Kind == ikFireUp);
        }
        EXPECT_TRUE(FieldMap[i] <= tiSoftBlock);
      }
    }
  }
}

TEST_F(FieldTest, ScatterFillsAboutAsDrawnAndKeepsItemsOfSafeCells) {
  SeedRandom(99);
  int blocks = 0, items = 0;
  for (int trial = 0; trial < 20; ++trial) {
    ClearField();
    ScatterSoftBlocks();
    blocks += static_cast<int>(std::count(FieldMap.begin(), FieldMap.end(), tiSoftBlock));
    for (const TItemCell& c : ItemCells) items += c.Kind != ikNone;
  }
  // 170 tries over 221 inner cells, 173 of them floor: roughly 100 blocks, 30 % with items.
  EXPECT_GT(blocks / 20, 80);
  EXPECT_LT(blocks / 20, 125);
  // Items left on cleared safe cells count here while their blocks do not, which lifts the share a
  // little above 30 %. The added 1 avoids a division by zero.
  EXPECT_GT(items * 100 / (blocks + 1), 20);
  EXPECT_LT(items * 100 / (blocks + 1), 45);

  // A full field takes no block and no item, and still clears the safe cells.
  ClearField();
  // With no floor left, each try hits an occupied cell, so the item set below can only be the one
  // found afterwards.
  for (int i = 0; i < FieldCells; ++i) {
    if (FieldMap[i] == tiFloor) FieldMap[i] = tiSoftBlock;
  }
  SetItem(2, 1, ikFireUp);
  ScatterSoftBlocks();
  for (const TCellPos& c : SafeCells) EXPECT_EQ(FieldMap[CellIndex(c.Col, c.Row)], tiFloor);
  EXPECT_EQ(ItemCells[CellIndex(2, 1)].Kind, ikFireUp);
  EXPECT_EQ(FieldMap[CellIndex(9, 1)], tiSoftBlock);  // start cells of slots 4..9 are not cleared
}

// The draws come in a fixed order: column, row, then the item chance and kind only
// on a cell that took a block.
TEST_F(FieldTest, ScatterDrawsInTheDocumentedOrder) {
  for (uint32_t seed : {5u, 6u}) {
    ClearField();
    // A block already in place makes tries on this cell end after two draws.
    SetTile(5, 5, tiSoftBlock);
    auto wantTiles = FieldMap;
    std::array<int32_t, FieldCells> wantKinds{};
    SeedRandom(seed);
    for (int t = 0; t < 170; ++t) {
      const int col = 1 + Random(17);
      const int row = 1 + Random(13);
      const int i = CellIndex(col, row);
      // An occupied cell uses up its column and row draws but no chance or kind; drawing those
      // here would shift all later tries.
      if (wantTiles[i] != tiFloor) continue;
      wantTiles[i] = tiSoftBlock;
      // Random(100) gives 0 to 99, so 0 to 29 is 30 %; the kind comes out as 1 or 2.
      if (Random(100) < 30) wantKinds[i] = 1 + Random(2);
    }
    // Only the tiles are reset; the wanted kinds keep the items drawn on safe cells.
    for (const TCellPos& c : SafeCells) wantTiles[CellIndex(c.Col, c.Row)] = tiFloor;
    // The next value marks where the stream stands after the last draw.
    const int32_t next = Random(1000000);

    SeedRandom(seed);
    ScatterSoftBlocks();
    EXPECT_EQ(FieldMap, wantTiles);
    for (int i = 0; i < FieldCells; ++i) EXPECT_EQ(ItemCells[i].Kind, wantKinds[i]) << i;
    EXPECT_EQ(Random(1000000), next);  // no draw more, none less
  }
}

TEST(RandomTest, SeededStreamRepeatsAndStaysInRange) {
  SeedRandom(42);
  std::array<int32_t, 64> first{};
  for (auto& v : first) v = Random(17);
  SeedRandom(42);
  for (int32_t v : first) EXPECT_EQ(Random(17), v);

  std::array<int, 13> seen{};
  for (int i = 0; i < 13000; ++i) {
    const int32_t v = Random(13);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 13);
    ++seen[v];
  }
  // 13000 draws over 13 values average 1000 each; the bounds allow 200 either way.
  for (int n : seen) {
    EXPECT_GT(n, 800);
    EXPECT_LT(n, 1200);
  }
  // A limit of 1 or less gives 0, so callers get no negative value and no division by zero.
  EXPECT_EQ(Random(1), 0);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
}

TEST_F(FieldTest, CellsOutsideTheArraysReadAsHardBlock) {
  struct Case {
    int col, row;
  };
  // Columns run 0 to 18 and rows 0 to 14, so 19 and 15 are the first ones outside.
  for (const Case c : {Case{-1, 5}, Case{19, 5}, Case{5, -1}, Case{5, 15}, Case{-100, -100}, Case{1000, 3}}) {
    EXPECT_EQ(TileAt(c.col, c.row), tiHardBlock);
    EXPECT_EQ(ItemAt(c.col, c.row), ikNone);
    EXPECT_EQ(BombAt(c.col, c.row), 0);
    EXPECT_FALSE(CellFree(c.col, c.row));
  }
  // With the border gone the edge cell is free, yet the cell beyond it is not: the limit comes
  // from the range check, not from wall tiles.
  RemoveBorder();
  EXPECT_TRUE(CellFree(0, 5));
  EXPECT_FALSE(CellFree(-1, 5));
}

}  // namespace
