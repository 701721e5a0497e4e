/*
 * Plays hits, round ends and the start countdown frame by frame and compares states, counters and
 * quads with exact values. Bombs or blast effects supply the hits and the rule frames carry them
 * out; a bomb's hit shows in the frame after its explosion. Players, bombs and blasts are shared
 * globals, so loops over cases reset what they use. The countdown cases drive TickCountdown
 * directly.
 */
#include "BattleFixture.h"
#include "battle/Blasts.h"
#include "battle/Countdown.h"

namespace {

using DefeatTest = BattleTest;

TEST_F(DefeatTest, BlinkThenGhostRisesAndFadesThenOut) {
  TPlayer& p = PutPlayer(0, 9, 7);
  TPlayer& survivor = PutPlayer(1, 17, 13);
  const int32_t i = PlaceBomb(1, 9, 7, 0, 2);
  // BombMap holds the bomb's index plus one, which leaves 0 to mean no bomb.
  BombMap[CellIndex(9, 7)] = static_cast<uint8_t>(i + 1);
  Bombs[i].Age = 92;
  RunFrames(1);  // the explosion
  ASSERT_EQ(p.State, psPlaying);
  const float x = static_cast<float>(p.X), y = static_cast<float>(p.Y);
  // Frame H is the hit; j counts frames from it.
  for (int j = 0; j <= 110; ++j) {
    NextPressed[0] = btnA;  // no bomb while defeated
    RunFrames(1);
    // The blink lasts 45 frames, with Counter already at 1 in the hit frame. The ghost follows for
    // 65 frames, Counter 0 to 64, and j = 110 is the first frame out.
    if (j <= 44) {
      ASSERT_EQ(p.State, psDying) << j;
      EXPECT_EQ(p.Counter, j + 1);
    } else if (j <= 109) {
      ASSERT_EQ(p.State, psGhost) << j;
      const int risen = j - 45;
      EXPECT_EQ(p.Counter, risen);
      EXPECT_EQ(p.BodyQuad.V[0].x, x - 16);
      EXPECT_EQ(p.BodyQuad.V[3].x, x + 16);
      EXPECT_EQ(p.BodyQuad.V[0].y, y - 60 - risen) << j;
      EXPECT_EQ(p.BodyQuad.V[2].y, y + 4 - risen) << j;
      // Alpha falls by one as the quad rises by one pixel: 64 at j = 45, 0 at j = 109.
      for (const TQuadVertex& v : p.BodyQuad.V) EXPECT_EQ(v.diffuse, 0x00FFFFFFu | uint32_t(64 - risen) << 24);
      EXPECT_EQ(p.BodyQuad.V[0].tv, Texel(192));
      EXPECT_EQ(p.BodyQuad.V[3].tv, 1.0f);
      EXPECT_EQ(p.BodyQuad.V[3].tu, Texel(32));
    } else {
      EXPECT_EQ(p.State, psOut);
    }
    EXPECT_EQ(RoundIsOver(), j == 110) << j;
    EXPECT_EQ(p.BombsOut, 0);
  }
  EXPECT_EQ(p.BodyQuad.V[0].diffuse >> 24, 0u);  // fully transparent at the top of the rise
  EXPECT_EQ(survivor.State, psPlaying);
}

TEST_F(DefeatTest, RoundEndTest) {
  struct Case {
    std::array<uint8_t, 4> states;
    bool over;
  };
  // A dying character or a ghost keeps the round open even with nobody else left; without one, the
  // round ends once at most one is playing.
  const Case cases[] = {
      {{psPlaying, psPlaying, psEmpty, psEmpty}, false},
      {{psPlaying, psOut, psEmpty, psEmpty}, true},
      {{psPlaying, psSitOut, psSitOut, psEmpty}, true},
      {{psOut, psOut, psEmpty, psEmpty}, true},
      {{psPlaying, psDying, psEmpty, psEmpty}, false},
      {{psOut, psGhost, psEmpty, psEmpty}, false},
      {{psEmpty, psEmpty, psEmpty, psEmpty}, true},
      {{psPlaying, psPlaying, psDying, psOut}, false},
  };
  for (const Case& c : cases) {
    ResetPlayers();
    for (int s = 0; s < 4; ++s) Players[s + 6].State = c.states[s];
    EXPECT_EQ(RoundIsOver(), c.over);
  }
}

TEST_F(DefeatTest, HitOnlyWhilePlaying) {
  for (uint8_t state : {psSitOut, psOut, psGhost, psDying}) {
    SetUp();
    TPlayer& p = PutPlayer(3, 5, 5);
    p.State = state;
    // 20 is short of the end of both the blink and the rise, so one frame cannot change the state
    // by running out.
    p.Counter = 20;
    AddBlastEffect(5, 5, 0);
    RunFrames(1);
    EXPECT_EQ(p.State, state);
    EXPECT_NE(p.Counter, 0);
  }
}

TEST_F(DefeatTest, RuleFrameOrderWithoutRound) {
  // Outside a round nobody moves or lays bombs, but blasts and blocks go on.
  TPlayer& p = PutPlayer(0, 3, 3);
  RoundRunning = false;
  SetTile(5, 5, tiBurnFirst);
  AddBlastEffect(3, 3, 0);
  bool called = false;
  // A lambda without captures converts to a plain function pointer; it reaches the local through
  // this static.
  static bool* flag = nullptr;
  flag = &called;
  RunRuleFrame([] { *flag = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(TileAt(5, 5), tiBurnFirst + 1);
  EXPECT_EQ(BlastEffects[0].Age, 1);
  EXPECT_EQ(p.State, psPlaying);
  // The blast is still burning, so the round's first frame registers the hit.
  RoundRunning = true;
  RunRuleFrame([] { *flag = true; });
  EXPECT_TRUE(called);
  EXPECT_EQ(p.State, psDying);
}

TEST(CountdownTest, PicturesByCounter) {
  struct Case {
    int32_t before;
    float left, right;
    int uL, vT, uR, vB;
    bool shownAfter;
  };
  // Each picture covers 30 values before the tick: 90 to 61, 60 to 31, 30 to 1, then the wide sign
  // from 0 to -29, where the tick hides it.
  const Case cases[] = {
      {90, 304, 336, 96, 192, 128, 224, true},  {61, 304, 336, 96, 192, 128, 224, true},
      {60, 304, 336, 128, 192, 160, 224, true}, {31, 304, 336, 128, 192, 160, 224, true},
      {30, 304, 336, 160, 192, 192, 224, true}, {1, 304, 336, 160, 192, 192, 224, true},
      {0, 240, 400, 96, 224, 255, 255, true},   {-28, 240, 400, 96, 224, 255, 255, true},
      {-29, 240, 400, 96, 224, 255, 255, false},
  };
  for (const Case& c : cases) {
    // Zeroed so that no position or texel left by the previous case can pass for this tick's work.
    SetRectQuad(CountdownQuad, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu);
    Countdown = c.before;
    CountdownShown = true;
    TickCountdown();
    EXPECT_EQ(Countdown, c.before - 1);
    EXPECT_EQ(CountdownShown, c.shownAfter) << c.before;
    const TQuad& q = CountdownQuad;
    EXPECT_EQ(q.V[0].x, c.left);
    EXPECT_EQ(q.V[0].y, 224.0f);
    EXPECT_EQ(q.V[3].x, c.right);
    EXPECT_EQ(q.V[3].y, 256.0f);
    EXPECT_EQ(q.V[0].tu, Texel(c.uL));
    EXPECT_EQ(q.V[0].tv, Texel(c.vT));
    EXPECT_EQ(q.V[3].tu, Texel(c.uR));
    EXPECT_EQ(q.V[3].tv, Texel(c.vB));
    EXPECT_EQ(q.V[1].diffuse, 0xFFFFFFFFu);
  }
  // From the round start the sign is ticked and drawn in 120 frames.
  Countdown = 90;
  CountdownShown = true;
  int frames = 0;
  // The cap ends the loop should the sign never hide.
  while (CountdownShown && frames < 1000) {
    TickCountdown();
    ++frames;
  }
  EXPECT_EQ(frames, 120);
}

}  // namespace
