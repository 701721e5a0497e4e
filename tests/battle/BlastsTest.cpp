/*
 * Sets bombs off under the frame rules and checks the pictures they leave, the blocks they light
 * and the characters they hit. A test arranges the shared field, bomb and player tables, plants a
 * bomb on the last frame of its fuse, runs a frame and compares a map of cell to picture type with
 * the one expected. The fixture resets those tables before each test, and a test that needs
 * several fresh battles calls SetUp again itself. Frame F in the remarks is the frame of the
 * explosion.
 */
#include <map>
#include <utility>

#include "BattleFixture.h"
#include "battle/Blasts.h"

namespace {

using BlastsTest = BattleTest;
using Cell = std::pair<int, int>;

constexpr int Centre(int cell) { return cell * 32 + 16; }

// A bomb that goes off in the next rule frame.
int32_t ReadyBomb(int owner, int col, int row, int power) {
  // Needs a free place in the bomb table: PlaceBomb answers -1 when it is full, and the result is
  // used as an index straight away.
  const int32_t i = PlaceBomb(static_cast<uint8_t>(owner), static_cast<uint8_t>(col), static_cast<uint8_t>(row), 0,
                              static_cast<uint8_t>(power));
  // The map holds the table index plus one, which leaves 0 for a cell without a bomb.
  BombMap[CellIndex(col, row)] = static_cast<uint8_t>(i + 1);
  // A bomb laid in frame F goes off in F + 92, so this age skips the whole wait.
  Bombs[i].Age = 92;
  return i;
}

// Collects the active pictures by cell. A map would silently keep just one of two pictures on the
// same cell, so a duplicate is reported before it is stored.
std::map<Cell, int> Pictures() {
  std::map<Cell, int> shown;
  for (const TBlastEffect& e : BlastEffects) {
    if (e.Active == 0) continue;
    EXPECT_EQ(shown.count({e.Col, e.Row}), 0u) << "two pictures on " << e.Col << "," << e.Row;
    shown[{e.Col, e.Row}] = e.EffectType;
  }
  return shown;
}

TEST_F(BlastsTest, PowerTwoInOpenFloorMakesNinePictures) {
  ReadyBomb(0, 3, 3, 2);
  RunFrames(1);
  // Types as laid here: 0 is the centre, 1 a vertical piece, 2 and 3 the upper and lower ends, 4 a
  // horizontal piece, 5 and 6 the left and right ends. Power 2 gives one piece and one end in each
  // direction.
  const std::map<Cell, int> want = {
      {{3, 3}, 0}, {{3, 2}, 1}, {{3, 1}, 2}, {{3, 4}, 1}, {{3, 5}, 3},
      {{2, 3}, 4}, {{1, 3}, 5}, {{4, 3}, 4}, {{5, 3}, 6},
  };
  EXPECT_EQ(Pictures(), want);
  for (const TBlastEffect& e : BlastEffects) {
    if (e.Active == 0) continue;
    const int vT = (e.EffectType + 1) * 32;
    // Each type has its own 32-texel row, starting one row down. Type 6 is at 7 * 32 = 224 and
    // ends at 255 instead of 256.
    const int vB = e.EffectType == 6 ? 255 : vT + 32;
    EXPECT_EQ(e.Quad.V[0].x, float(e.Col * 32));
    EXPECT_EQ(e.Quad.V[3].y, float(e.Row * 32 + 32));
    EXPECT_EQ(e.Quad.V[0].tv, Texel(vT));
    EXPECT_EQ(e.Quad.V[3].tv, Texel(vB));
    EXPECT_EQ(e.Quad.V[3].tu, Texel(32));
  }
}

// The first bomb's right ray reaches (5, 3) and sets off the second in the same frame. The rays
// then overlap: on (2, 3) the first bomb's piece 4 meets the second's left end 5 and stays 4,
// while (5, 3) shows a centre instead of the first ray's right end. Each owner gets back one bomb,
// so b goes from 2 to 1.
TEST_F(BlastsTest, ChainedBombsGoOffTogetherWithTheirOwnPower) {
  TPlayer& a = PutPlayer(0, 17, 13);
  TPlayer& b = PutPlayer(1, 17, 11);
  a.BombsOut = 1;
  b.BombsOut = 2;
  ReadyBomb(0, 3, 3, 2);
  const int32_t second = PlaceBomb(1, 5, 3, 0, 3);  // its own fuse has just begun
  BombMap[CellIndex(5, 3)] = static_cast<uint8_t>(second + 1);
  RunFrames(1);
  EXPECT_EQ(Bombs[0].Active + Bombs[second].Active, 0);
  EXPECT_EQ(BombMap[CellIndex(5, 3)], 0);
  EXPECT_EQ(a.BombsOut, 0);
  EXPECT_EQ(b.BombsOut, 1);
  const std::map<Cell, int> want = {
      // the first bomb
      {{3, 3}, 0}, {{3, 2}, 1}, {{3, 1}, 2}, {{3, 4}, 1}, {{3, 5}, 3}, {{2, 3}, 4}, {{1, 3}, 5},
      // between the two, and the second's centre
      {{4, 3}, 4}, {{5, 3}, 0},
      // the second, power 3: its up ray stops at the wall after two cells
      {{5, 2}, 1}, {{5, 1}, 1}, {{5, 4}, 1}, {{5, 5}, 1}, {{5, 6}, 3}, {{6, 3}, 4}, {{7, 3}, 4}, {{8, 3}, 6},
  };
  EXPECT_EQ(Pictures(), want);
}

// Here 0 is a cell that takes whatever arrives, not the centre picture that EffectType 0 shows.
// Opposite ends join into a plain piece (3 with 2 gives 1), an end under a piece of the same line
// gives way to the piece, and a vertical meeting a horizontal gives 10, which then stays 10.
TEST_F(BlastsTest, MergeTable) {
  struct Case {
    uint8_t cell, piece, end, want;
  };
  const Case cases[] = {
      {0, 1, 2, 1},   {0, 2, 2, 2},   {2, 2, 2, 2},   {2, 1, 2, 1},   {1, 2, 2, 1},   {3, 2, 2, 1},
      {0, 3, 3, 3},   {2, 3, 3, 1},   {4, 1, 2, 10},  {10, 2, 2, 10}, {6, 3, 3, 10},  {0, 5, 5, 5},
      {6, 5, 5, 4},   {4, 5, 5, 4},   {5, 6, 6, 4},   {6, 6, 6, 6},   {1, 4, 6, 10},  {3, 5, 5, 10},
      {10, 4, 5, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeBlast(c.cell, c.piece, c.end), c.want)
        << int(c.cell) << " " << int(c.piece) << " " << int(c.end);
  }
}

// The ray lights the first soft block it meets and goes no further, so (6, 3) stays whole. The
// item in view at (2, 3) also ends its ray and gets no picture, which is why the character behind
// it at (1, 3) lives. The one standing on the lit block lives too, as that cell has no picture
// either.
TEST_F(BlastsTest, RaysStopAtBlocksAndItems) {
  SetTile(5, 3, tiSoftBlock);
  SetTile(6, 3, tiSoftBlock);
  SetTile(3, 1, tiSoftBlock);
  SetItem(3, 1, ikFireUp);  // hidden under a block
  SetItem(2, 3, ikExtraBomb);  // in view
  SetTile(3, 5, tiBurnFirst + 3);
  TPlayer& shielded = PutPlayer(6, 5, 3);  // a start cell on a soft block
  TPlayer& behind = PutPlayer(1, 1, 3);
  ReadyBomb(0, 3, 3, 3);
  RunFrames(1);  // frame F
  const std::map<Cell, int> want = {
      {{3, 3}, 0}, {{3, 2}, 1}, {{3, 4}, 1}, {{4, 3}, 4},
  };
  EXPECT_EQ(Pictures(), want);
  // A block lit in frame F still has its first burning code when F ends, while the one already
  // burning moves on by one code in that same frame.
  EXPECT_EQ(TileAt(5, 3), tiBurnFirst);
  EXPECT_EQ(TileAt(6, 3), tiSoftBlock);
  EXPECT_EQ(TileAt(3, 1), tiBurnFirst);
  EXPECT_EQ(TileAt(3, 5), tiBurnFirst + 4);  // a burning block stops the ray and burns on as before
  EXPECT_EQ(ItemAt(2, 3), ikExtraBomb);
  EXPECT_EQ(ItemAt(3, 1), ikFireUp);
  RunFrames(14);  // F + 14
  EXPECT_EQ(TileAt(5, 3), tiBurnLast);
  RunFrames(1);   // F + 15
  EXPECT_EQ(TileAt(5, 3), tiFloor);
  EXPECT_EQ(shielded.State, psPlaying);
  EXPECT_EQ(behind.State, psPlaying);
}

TEST_F(BlastsTest, PicturesAndHitsOverSeventeenFrames) {
  // Frame F is the explosion; a character stepping onto the centre before frame F + k.
  for (int k = 1; k <= 17; ++k) {
    // The tables are global, so each k needs a fresh battle or the blast of the previous round
    // would still be there.
    SetUp();
    TPlayer& p = PutPlayer(0, 17, 13);
    ReadyBomb(1, 9, 7, 2);
    RunFrames(1);
    // Frame F has run already; these k - 1 frames bring the battle to F + k - 1, so the step onto
    // the centre is judged in F + k. With k = 1 the loop runs no frame.
    for (int frame = 1; frame < k; ++frame) RunFrames(1);
    p.X = Centre(9);
    p.Y = Centre(7);
    RunFrames(1);
    EXPECT_EQ(p.State, k <= 16 ? psDying : psPlaying) << "k " << k;
  }
  SetUp();
  ReadyBomb(1, 9, 7, 2);
  for (int frame = 0; frame <= 17; ++frame) {
    RunFrames(1);
    const TBlastEffect& upEnd = BlastEffects[0];  // pictures are made row by row
    // Power 2 from row 7 puts the upper end in row 5. The entry keeps its row after it goes
    // inactive, so this also holds in frame 17.
    ASSERT_EQ(upEnd.Row, 5);
    EXPECT_EQ(upEnd.Active, frame <= 16 ? 1 : 0) << frame;
    if (frame <= 16) {
      // The animation goes to its second column and back: frames 0, 1, 15 and 16 use texels 0 to
      // 32, frames 2 to 14 use 32 to 64.
      const bool second = frame >= 2 && frame <= 14;
      EXPECT_EQ(upEnd.Quad.V[0].tu, Texel(second ? 32 : 0)) << frame;
      EXPECT_EQ(upEnd.Quad.V[1].tu, Texel(second ? 64 : 32)) << frame;
    }
  }
}

TEST_F(BlastsTest, FullPictureTableStillIgnitesBlocks) {
  // Fills every entry with pictures in row 13, away from the bomb, so that any entry in another
  // row afterwards would betray an overwritten one.
  for (int i = 0; i < MaxBlastEffects; ++i) AddBlastEffect(1, 13, 0);
  SetTile(3, 5, tiSoftBlock);
  TPlayer& p = PutPlayer(0, 3, 4);
  ReadyBomb(1, 3, 3, 2);
  RunRuleFrame(nullptr);
  EXPECT_EQ(TileAt(3, 5), tiBurnFirst);
  int elsewhere = 0;
  for (const TBlastEffect& e : BlastEffects) elsewhere += e.Row != 13;
  EXPECT_EQ(elsewhere, 0);
  // A picture made in one frame hits in the next, so a second frame is needed before the character
  // on (3, 4) can be said to be spared.
  RunRuleFrame(nullptr);
  EXPECT_EQ(p.State, psPlaying);  // no picture, no hit
}

// With the border gone nothing stops a ray at the edge, so the limits must come from the blast
// code: pictures stay in columns 1 to 17 and rows 1 to 13, even for bombs that lie outside them.
TEST_F(BlastsTest, FieldWithoutBorderKeepsRaysInside) {
  RemoveBorder();
  const int corners[][2] = {{0, 0}, {18, 0}, {0, 14}, {18, 14}, {0, 7}, {9, 0}};
  int owner = 0;
  for (const auto& c : corners) ReadyBomb(owner++, c[0], c[1], 5);
  const auto fieldBefore = FieldMap;
  RunFrames(1);
  for (const TBomb& b : Bombs) EXPECT_EQ(b.Active, 0);
  for (uint8_t b : BombMap) EXPECT_EQ(b, 0);
  for (const TBlastEffect& e : BlastEffects) {
    if (e.Active == 0) continue;
    EXPECT_GE(e.Col, 1);
    EXPECT_LE(e.Col, 17);
    EXPECT_GE(e.Row, 1);
    EXPECT_LE(e.Row, 13);
  }
  EXPECT_EQ(FieldMap, fieldBefore);
  // A soft block on the open border is stopped at but, outside the inner cells, never lit.
  SetTile(4, 0, tiSoftBlock);
  ReadyBomb(0, 1, 0, 5);
  RunFrames(1);
  EXPECT_EQ(TileAt(4, 0), tiSoftBlock);
}

}  // namespace
