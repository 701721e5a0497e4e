#include "BattleFixture.h"

namespace {

using BombsTest = BattleTest;

constexpr int Centre(int cell) { return cell * 32 + 16; }


TEST_F(BombsTest, FuseRunsNinetyTwoFrames) {
  TPlayer& p = PutPlayer(0, 3, 3);
  LayBomb(0);  // frame F
  ASSERT_EQ(Bombs[0].Active, 1);
  EXPECT_EQ(BombMap[CellIndex(3, 3)], 1);
  EXPECT_EQ(p.BombsOut, 1);
  EXPECT_EQ(Bombs[0].Power, 2);
  EXPECT_EQ(Bombs[0].Owner, 0);
  // Walk out of reach before it goes off.
  NextHeld[0] = btnRight;
  RunFrames(16);
  NextHeld[0] = btnDown;
  RunFrames(16);
  for (int frame = 17 + 16; frame <= 92; ++frame) {
    RunFrames(1);
    const bool lastFuse = frame == 90 || frame == 91;
    if (frame < 92) {
      ASSERT_EQ(Bombs[0].Active, 1) << frame;
      EXPECT_EQ(Bombs[0].Quad.V[0].tu, Texel(lastFuse ? 96 : 0)) << frame;
      EXPECT_EQ(Bombs[0].Quad.V[3].tu, Texel(lastFuse ? 128 : 32)) << frame;
    }
  }
  EXPECT_EQ(Bombs[0].Active, 0);
  EXPECT_EQ(BombMap[CellIndex(3, 3)], 0);
  EXPECT_EQ(p.BombsOut, 0);
  EXPECT_EQ(p.State, psPlaying);
  EXPECT_EQ(Bombs[0].Quad.V[0].y, 96.0f);  // the last-fuse picture sits on the plain cell
}

TEST_F(BombsTest, PulseKeepsBottomOnTheCell) {
  struct Case {
    int age, dx, dy;
  };
  const Case cases[] = {{0, 0, 0}, {5, 0, 1}, {6, 1, 2}, {22, 3, 7}, {23, 3, 7}, {24, 3, 7}, {40, 1, 2}, {45, 0, 0},
                        {46, 0, 0}, {89, 0, 1}};
  for (const Case& c : cases) {
    ClearBombsAndBlasts();
    ASSERT_EQ(PlaceBomb(0, 4, 5, 0, 2), 0);
    Bombs[0].Age = static_cast<uint8_t>(c.age);
    TickBombs();
    EXPECT_EQ(Bombs[0].Age, c.age + 1);
    ExpectBox(Bombs[0].Quad, {float(128 - c.dx), float(160 - c.dy), float(160 + c.dx), 192.0f});
  }
}

TEST_F(BombsTest, LayingRules) {
  TPlayer& p = PutPlayer(0, 1, 1);
  // Holding without a new press lays nothing.
  NextHeld[0] = btnA;
  RunFrames(1);
  EXPECT_EQ(p.BombsOut, 0);
  NextHeld[0] = 0;

  LayBomb(0);
  EXPECT_EQ(p.BombsOut, 1);
  LayBomb(0);  // the cell already holds a bomb
  EXPECT_EQ(p.BombsOut, 1);
  p.X = Centre(3);
  LayBomb(0);
  EXPECT_EQ(p.BombsOut, 2);
  p.X = Centre(5);
  LayBomb(0);  // capacity 2 reached
  EXPECT_EQ(p.BombsOut, 2);
  EXPECT_EQ(BombMap[CellIndex(5, 1)], 0);
  EXPECT_EQ(BombMap[CellIndex(3, 1)], 2);

  // Two on one cell pressing in the same frame: the lower slot lays it.
  TPlayer& a = PutPlayer(4, 7, 7);
  TPlayer& b = PutPlayer(2, 7, 7);
  NextPressed[4] = btnA;
  NextPressed[2] = btnA;
  RunFrames(1);
  EXPECT_EQ(b.BombsOut, 1);
  EXPECT_EQ(a.BombsOut, 0);
  EXPECT_EQ(Bombs[BombMap[CellIndex(7, 7)] - 1].Owner, 2);
}

TEST_F(BombsTest, FullTableRefusesQuietly) {
  for (int i = 0; i < MaxBombs; ++i) ASSERT_EQ(PlaceBomb(9, 1, 1, 0, 2), i);
  EXPECT_EQ(PlaceBomb(9, 1, 1, 0, 2), -1);
  TPlayer& p = PutPlayer(0, 3, 3);
  LayBomb(0);
  EXPECT_EQ(p.BombsOut, 0);
  EXPECT_EQ(BombMap[CellIndex(3, 3)], 0);
}


TEST_F(BombsTest, BombOnLingeringBlastAndBetweenRounds) {
  TPlayer& p = PutPlayer(0, 3, 3);
  AddBlastEffect(3, 3, 0);
  RoundRunning = false;
  RunFrames(1);  // blasts hit nobody outside a round
  EXPECT_EQ(p.State, psPlaying);
  RoundRunning = true;
  p.X = Centre(5);
  p.Y = Centre(5);
  const int32_t i = PlaceBomb(0, 3, 3, 0, 2);
  BombMap[CellIndex(3, 3)] = static_cast<uint8_t>(i + 1);
  RunFrames(10);
  EXPECT_EQ(Bombs[i].Active, 1);  // a blast picture never sets a bomb off

  // Bombs go on ticking while no round runs.
  RoundRunning = false;
  RunFrames(90);
  EXPECT_EQ(Bombs[i].Active, 0);
  ClearBombsAndBlasts();
  for (const TBlastEffect& e : BlastEffects) EXPECT_EQ(e.Active, 0);
  for (uint8_t b : BombMap) EXPECT_EQ(b, 0);
}

}  // namespace
