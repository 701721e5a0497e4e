/*
 * Checks the screen and texture rectangles written for tiles, items and burning blocks.
 * BuildFieldQuads turns the field's codes into quads, TickBurningBlocks then advances burning
 * codes and redraws their cells, and ExpectQuad compares the four vertices with one rectangle. A
 * field must be built before its burning is ticked, as the tests do, so that the quads start from
 * known values.
 */
#include "BattleFixture.h"

namespace {

using FieldQuadsTest = BattleTest;

struct Rect {
  float left, top, right, bottom;
  int uL, vT, uR, vB;
};

// Vertices run top left, top right, bottom left, bottom right, so V[0] and V[3] alone span the
// rectangle.
void ExpectQuad(const TQuad& q, const Rect& r) {
  const float xs[4] = {r.left, r.right, r.left, r.right};
  const float ys[4] = {r.top, r.top, r.bottom, r.bottom};
  const float us[4] = {Texel(r.uL), Texel(r.uR), Texel(r.uL), Texel(r.uR)};
  const float vs[4] = {Texel(r.vT), Texel(r.vT), Texel(r.vB), Texel(r.vB)};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(q.V[k].x, xs[k]) << "vertex " << k;
    EXPECT_EQ(q.V[k].y, ys[k]) << "vertex " << k;
    EXPECT_EQ(q.V[k].tu, us[k]) << "vertex " << k;
    EXPECT_EQ(q.V[k].tv, vs[k]) << "vertex " << k;
    EXPECT_EQ(q.V[k].z, 0.5f);
    EXPECT_EQ(q.V[k].rhw, 0.2f);
    EXPECT_EQ(q.V[k].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(q.V[k].specular, 0u);
  }
}

TEST_F(FieldQuadsTest, TexelsAreCountedOver255) {
  EXPECT_EQ(Texel(32), 32.0f / 255.0f);
  EXPECT_FLOAT_EQ(Texel(32), 0.1254902f);
  EXPECT_FLOAT_EQ(Texel(64), 0.2509804f);
  EXPECT_EQ(Texel(255), 1.0f);
}

TEST_F(FieldQuadsTest, TilesAndItemsByCode) {
  SetTile(3, 1, tiSoftBlock);
  SetItem(3, 1, ikExtraBomb);
  SetItem(5, 1, ikFireUp);
  SetItem(7, 1, 200);  // only from a faulty peer
  SetTile(9, 3, tiBurnFirst + 4);
  // Cleared by hand so that the zeros checked at the end prove BuildFieldQuads skipped this cell.
  CellQuads[CellIndex(9, 3)] = TQuad{};
  BuildFieldQuads();
  // Blocks are 40 pixels tall and stand 8 above their cell: row 2 starts at 64, its pillar at 56.
  // An empty or unknown item keeps its place on screen but gets an empty texture rectangle.
  ExpectQuad(CellQuads[CellIndex(1, 1)], {32, 32, 64, 64, 64, 0, 96, 32});      // floor
  ExpectQuad(CellQuads[CellIndex(0, 0)], {0, -8, 32, 32, 0, 0, 32, 40});        // hard block
  ExpectQuad(CellQuads[CellIndex(2, 2)], {64, 56, 96, 96, 0, 0, 32, 40});       // pillar
  ExpectQuad(CellQuads[CellIndex(3, 1)], {96, 24, 128, 64, 32, 0, 64, 40});     // soft block
  ExpectQuad(ItemCells[CellIndex(3, 1)].Quad, {96, 32, 128, 64, 0, 0, 32, 32});  // item under it
  ExpectQuad(ItemCells[CellIndex(5, 1)].Quad, {160, 32, 192, 64, 32, 0, 64, 32});
  ExpectQuad(ItemCells[CellIndex(1, 1)].Quad, {32, 32, 64, 64, 0, 0, 0, 0});
  ExpectQuad(ItemCells[CellIndex(7, 1)].Quad, {224, 32, 256, 64, 0, 0, 0, 0});
  // A burning block keeps what its animation wrote.
  EXPECT_EQ(CellQuads[CellIndex(9, 3)].V[0].x, 0.0f);
  EXPECT_EQ(CellQuads[CellIndex(9, 3)].V[3].tu, 0.0f);
}

TEST_F(FieldQuadsTest, BurningBlockShowsThreeStagesThenFloor) {
  SetTile(5, 3, tiSoftBlock);
  SetTile(6, 3, tiSoftBlock);
  BuildFieldQuads();
  SetTile(5, 3, tiBurnFirst);  // as a blast leaves it
  SetTile(6, 3, tiBurnFirst);
  struct Step {
    int tick;
    uint8_t code;
    int vT, vB;
  };
  // Codes 4 to 7 show the first stage, 8 to 12 the second and 13 to 17 the third; the rows are the
  // first and last tick of each.
  const Step steps[] = {
      {1, 4, 40, 80},   {4, 7, 40, 80},   {5, 8, 80, 120},  {9, 12, 80, 120},
      {10, 13, 120, 160}, {14, 17, 120, 160},
  };
  int done = 0;
  for (const Step& s : steps) {
    // The count carries over between rows, so the second row adds three ticks to the first one's
    // single tick.
    for (; done < s.tick; ++done) TickBurningBlocks();
    for (int col : {5, 6}) {
      EXPECT_EQ(FieldMap[CellIndex(col, 3)], s.code) << "tick " << s.tick;
      ExpectQuad(CellQuads[CellIndex(col, 3)], {float(col * 32), 88, float(col * 32 + 32), 128, 32, s.vT, 64, s.vB});
    }
  }
  // The 15th tick ends the burning and puts the flat floor picture back, without the 8 pixels of
  // height.
  TickBurningBlocks();
  for (int col : {5, 6}) {
    EXPECT_EQ(FieldMap[CellIndex(col, 3)], tiFloor);
    ExpectQuad(CellQuads[CellIndex(col, 3)], {float(col * 32), 96, float(col * 32 + 32), 128, 64, 0, 96, 32});
  }
}

TEST_F(FieldQuadsTest, BurningOnlyInsideTheBorderAndFaultyCodesEnd) {
  RemoveBorder();
  SetTile(0, 5, tiBurnFirst);  // a faulty host's border cell
  SetTile(3, 3, 200);          // no such code is ever stored by the rules
  for (int i = 0; i < 20; ++i) TickBurningBlocks();
  // The border cell is not ticked at all, while a code past the last stage turns to floor instead
  // of counting on.
  EXPECT_EQ(FieldMap[CellIndex(0, 5)], tiBurnFirst);
  EXPECT_EQ(FieldMap[CellIndex(3, 3)], tiFloor);
}

}  // namespace
