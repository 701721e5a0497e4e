/*
 * Drives characters with held buttons and checks position, facing, walk picture, quads and item
 * pickup after whole rule frames. A test places a character, sets NextHeld, which stays in force
 * until changed, and calls RunFrames. Movement goes in 2-pixel steps, two to a frame, so a cell of
 * 32 pixels takes 8 frames. Walls, bombs and the edge of the field stop a character at a cell's
 * centre.
 */
#include "BattleFixture.h"
#include "battle/Movement.h"

namespace {

using MovementTest = BattleTest;

// Cell 0 centres on 16, cell 1 on 48.
constexpr int Centre(int cell) { return cell * 32 + 16; }

struct MoveCase {
  const char* name;
  int x, y;
  uint8_t facing;
  uint16_t held;
  int frames;
  int wantX, wantY;
  uint8_t wantFacing;
};

TEST_F(MovementTest, StepsFromHeldButtons) {
  // Corner taken, traced: the character starts 10 pixels left of the column centre with Down held.
  // Three frames give six steps; five slide it 10 pixels right to the centre and the sixth goes 2
  // pixels down, which also turns it to face down. After one frame it is still sliding, 6 pixels
  // short. Where a pillar lies below, it turns but does not slide.
  const MoveCase cases[] = {
      {"two steps a frame", Centre(1), Centre(1), fcDown, btnRight, 1, Centre(1) + 4, Centre(1), fcRight},
      {"a cell in 8 frames", Centre(1), Centre(1), fcDown, btnRight, 8, Centre(2), Centre(1), fcRight},
      {"against the wall", Centre(1), Centre(1), fcDown, btnUp, 3, Centre(1), Centre(1), fcUp},
      {"against a pillar", Centre(2), Centre(1), fcUp, btnDown, 2, Centre(2), Centre(1), fcDown},
      {"up beats down", Centre(1), Centre(3), fcDown, btnUp | btnDown, 1, Centre(1), Centre(3) - 4, fcUp},
      {"left beats right", Centre(3), Centre(1), fcDown, btnLeft | btnRight, 1, Centre(3) - 4, Centre(1), fcLeft},
      // Facing up, the first step tries the other axis.
      {"turn first", Centre(3), Centre(3), fcUp, btnUp | btnRight, 1, Centre(3) + 4, Centre(3), fcRight},
      {"diagonal in a corridor", Centre(1), Centre(1), fcLeft, btnDown | btnRight, 1, Centre(1), Centre(1) + 4,
       fcDown},
      // Off the column centre, a held direction slides the character round the corner.
      {"corner nudge", Centre(3) - 10, Centre(1), fcRight, btnDown, 1, Centre(3) - 6, Centre(1), fcRight},
      {"corner taken", Centre(3) - 10, Centre(1), fcRight, btnDown, 3, Centre(3), Centre(1) + 2, fcDown},
      {"nudge the other way", Centre(3) + 6, Centre(1), fcLeft, btnDown, 1, Centre(3) + 2, Centre(1), fcLeft},
      {"no nudge into a pillar", Centre(2) - 6, Centre(1), fcRight, btnDown, 1, Centre(2) - 6, Centre(1), fcDown},
      {"back to the own centre needs nothing", Centre(1) + 6, Centre(1), fcRight, btnLeft, 1, Centre(1) + 2,
       Centre(1), fcLeft},
      {"nothing held", Centre(3), Centre(3), fcLeft, 0, 4, Centre(3), Centre(3), fcLeft},
  };
  for (const MoveCase& c : cases) {
    SetUp();
    TPlayer& p = PutPlayer(0, 1, 1);
    p.X = c.x;
    p.Y = c.y;
    p.Facing = c.facing;
    NextHeld[0] = c.held;
    RunFrames(c.frames);
    EXPECT_EQ(p.X, c.wantX) << c.name;
    EXPECT_EQ(p.Y, c.wantY) << c.name;
    EXPECT_EQ(p.Facing, c.wantFacing) << c.name;
    // Starts are even and steps are 2 pixels, so an odd coordinate would mean a step was split.
    EXPECT_EQ(p.X % 2 + p.Y % 2, 0) << c.name;
  }
}

TEST_F(MovementTest, CharactersPassThroughEachOther) {
  TPlayer& a = PutPlayer(0, 3, 1);
  TPlayer& b = PutPlayer(1, 4, 1);
  NextHeld[0] = btnRight;
  NextHeld[1] = btnLeft;
  RunFrames(8);
  EXPECT_EQ(a.X, Centre(4));
  EXPECT_EQ(b.X, Centre(3));
}

TEST_F(MovementTest, BombsBlockButTheOneJustLaidCanBeLeft) {
  TPlayer& p = PutPlayer(0, 5, 1);
  LayBomb(0);
  ASSERT_EQ(BombAt(5, 1), 1);
  NextHeld[0] = btnRight;
  // Five frames make 20 pixels, which puts the character 4 pixels into cell 6, out of the bomb's
  // cell but short of the next centre.
  RunFrames(5);
  EXPECT_EQ(p.X, Centre(5) + 20);
  // Back towards the bomb: snapped to the centre of the cell beside it, no further.
  NextHeld[0] = btnLeft;
  RunFrames(3);
  // Left is held, yet the character ends 12 pixels to the right: with the bomb's cell now blocked,
  // it is set to the centre of its own cell.
  EXPECT_EQ(p.X, Centre(6));
  EXPECT_EQ(p.Facing, fcLeft);

  // A bomb appearing ahead of a character past its centre snaps it back at once.
  TPlayer& q = PutPlayer(1, 9, 3);
  q.X = Centre(9) + 6;
  // PlaceBomb returns the new bomb's index, and the map entry that blocks the cell is written
  // separately from it.
  const int32_t bomb = PlaceBomb(1, 10, 3, 0, 2);
  ASSERT_GE(bomb, 0);
  BombMap[CellIndex(10, 3)] = static_cast<uint8_t>(bomb + 1);
  NextHeld[1] = btnRight;
  RunFrames(1);
  // The 6 pixels back are made in one frame, more than two steps could cover.
  EXPECT_EQ(q.X, Centre(9));
}

TEST_F(MovementTest, WalkPictureCyclesAndResetsOnStop) {
  TPlayer& p = PutPlayer(0, 1, 1);
  NextHeld[0] = btnRight;
  // Picture 0 lasts 4 frames from a fresh start, then 1 and 2 last 5 each before 1 returns.
  const uint8_t walk[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1};
  for (uint8_t w : walk) {
    RunFrames(1);
    ASSERT_EQ(p.WalkFrame, w);
    // The texture has one column per walk picture and one row per facing, each 32 texels wide and
    // high.
    EXPECT_EQ(p.BodyQuad.V[0].tu, Texel(w * 32));
    EXPECT_EQ(p.BodyQuad.V[3].tu, Texel(w * 32 + 32));
    EXPECT_EQ(p.BodyQuad.V[0].tv, Texel(fcRight * 32));
    EXPECT_EQ(p.FaceQuad.V[3].tv, Texel(fcRight * 32 + 32));
  }
  NextHeld[0] = 0;
  RunFrames(1);
  EXPECT_EQ(p.WalkFrame, 0);
  // Counter rests at 6 rather than 0, and walking on shows picture 1 at once, without the 4 frames
  // of picture 0 seen at a fresh start.
  EXPECT_EQ(p.Counter, 6);
  EXPECT_EQ(p.BodyQuad.V[1].tu, Texel(32));
  RunFrames(1);
  EXPECT_EQ(p.Counter, 6);  // standing still changes nothing
  NextHeld[0] = btnRight;
  RunFrames(1);
  EXPECT_EQ(p.WalkFrame, 1);
  // The quads follow the position.
  EXPECT_EQ(p.ShadowQuad.V[0].x, static_cast<float>(p.X - 16));
  EXPECT_EQ(p.FaceQuad.V[2].y, static_cast<float>(p.Y - 11));
}

TEST_F(MovementTest, ItemPickup) {
  struct Case {
    int32_t kind;
    uint8_t state, capacity, power;
    int32_t wantKind;
    uint8_t wantCapacity, wantPower;
  };
  // Capacity and power stop at 5, but the item is used up all the same. An unknown kind disappears
  // without effect, and a dying character leaves the item lying.
  const Case cases[] = {
      {ikExtraBomb, psPlaying, 2, 2, ikNone, 3, 2},
      {ikExtraBomb, psPlaying, 5, 2, ikNone, 5, 2},
      {ikFireUp, psPlaying, 2, 4, ikNone, 2, 5},
      {ikFireUp, psPlaying, 2, 5, ikNone, 2, 5},
      {9, psPlaying, 2, 2, ikNone, 2, 2},  // an unknown kind from a faulty peer
      {ikFireUp, psDying, 2, 2, ikFireUp, 2, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    TPlayer& p = PutPlayer(0, 3, 3);
    p.State = c.state;
    p.BombCapacity = c.capacity;
    p.Power = c.power;
    SetItem(3, 3, c.kind);
    RunFrames(1);
    EXPECT_EQ(ItemAt(3, 3), c.wantKind) << c.kind;
    EXPECT_EQ(p.BombCapacity, c.wantCapacity) << c.kind;
    EXPECT_EQ(p.Power, c.wantPower) << c.kind;
  }
}

TEST_F(MovementTest, OnlyCharactersInPlayMove) {
  for (uint8_t state : {psSitOut, psOut, psGhost, psDying}) {
    SetUp();
    TPlayer& p = PutPlayer(0, 1, 1);
    p.State = state;
    const TQuad body = p.BodyQuad;
    NextHeld[0] = btnRight;
    RunFrames(3);
    EXPECT_EQ(p.X, Centre(1));
    // Only x is compared, because a ghost's quad does rise.
    EXPECT_EQ(p.BodyQuad.V[0].x, body.V[0].x);
  }
}

TEST_F(MovementTest, FieldWithoutBorderKeepsCharactersInside) {
  RemoveBorder();
  struct Case {
    int col, row;
    uint16_t held;
  };
  // The first four push diagonally into the corners, the next two straight at an open edge; the
  // last has room to walk along one.
  const Case cases[] = {
      {0, 0, btnLeft | btnUp}, {0, 14, btnLeft | btnDown}, {18, 0, btnRight | btnUp},
      {18, 14, btnRight | btnDown}, {1, 0, btnUp}, {0, 1, btnLeft}, {0, 5, btnDown},
  };
  for (int s = 0; s < 7; ++s) {
    PutPlayer(s, cases[s].col, cases[s].row);
    NextHeld[s] = cases[s].held;
  }
  for (int frame = 0; frame < 100; ++frame) {
    RunFrames(1);
    for (int s = 0; s < 7; ++s) {
      // The limits are the centres of the outermost cells, so no part of a 32-pixel character
      // leaves the field.
      ASSERT_GE(Players[s].X, 16);
      ASSERT_LE(Players[s].X, Centre(18));
      ASSERT_GE(Players[s].Y, 16);
      ASSERT_LE(Players[s].Y, Centre(14));
    }
  }
  EXPECT_EQ(Players[4].Y, Centre(0));
  EXPECT_EQ(Players[5].X, Centre(0));
  // Along the open edge down to the last row, and no further.
  EXPECT_EQ(Players[6].Y, Centre(14));
  EXPECT_EQ(Players[6].X, Centre(0));
}

}  // namespace
