/*
 * Calls FadeInStep and FadeOutStep once per frame and checks the globals they share: FadeCount,
 * ScreenPhase, TextColour and the vertex colours of LogoQuad. A fade-in takes 16 calls and ends by
 * moving ScreenPhase on by one; a fade-out takes 18 and ends with ScreenPhase at 0. Either one
 * runs its callback once, in its last call, and applies the same alpha to the extra quads and
 * colours handed to it.
 */
#include <gtest/gtest.h>

#include "screens/TextLayer.h"
#include "types/GameState.h"

namespace {

class Fade : public ::testing::Test {
 protected:
  // The logo and text start at colours no fade step produces, so a step that forgets to write one
  // of them is noticed.
  void SetUp() override {
    FadeCount = 0;
    ScreenPhase = 0;
    TextColour = 0x123456;
    for (TQuadVertex& v : LogoQuad.V) v.diffuse = 0xDEADBEEF;
  }
  static void ExpectLogo(uint32_t diffuse, int frame) {
    for (const TQuadVertex& v : LogoQuad.V) EXPECT_EQ(v.diffuse, diffuse) << "frame " << frame;
  }
};

TEST_F(Fade, InRisesFifteenFramesThenCompletesInTheSixteenth) {
  ScreenPhase = 1;  // as on the setting screen, whose fade-in is its step 1
  int completions = 0;
  // Stays -1 if the callback never runs, which no real step number here could be mistaken for.
  int phaseSeenByCompletion = -1;
  for (int frame = 1; frame <= 16; ++frame) {
    FadeInStep({}, [&] {
      ++completions;
      phaseSeenByCompletion = ScreenPhase;
    });
    if (frame <= 15) {
      const uint32_t n = static_cast<uint32_t>(frame);
      // Alpha climbs by 17 a frame and reaches 15 * 17 = 255 exactly. In frame 5 it is 85, so the
      // logo is 0x55FFFFFF and the text 0x555555.
      ExpectLogo((17 * n) << 24 | 0xFFFFFFu, frame);
      EXPECT_EQ(TextColour, n * 0x111111u) << "frame " << frame;
      EXPECT_EQ(FadeCount, frame);
      EXPECT_EQ(ScreenPhase, 1);
      EXPECT_EQ(completions, 0);
    } else {
      ExpectLogo(0xFFFFFFFFu, frame);
      EXPECT_EQ(TextColour, 0xFFFFFFu);
      EXPECT_EQ(FadeCount, 0);
      EXPECT_EQ(ScreenPhase, 2);
      EXPECT_EQ(completions, 1);
      EXPECT_EQ(phaseSeenByCompletion, 1);  // the completion runs before the step moves on
    }
  }
}

TEST_F(Fade, FirstFrameOfAFadeInIsNeverInvisible) {
  FadeInStep({}, nullptr);
  ExpectLogo(0x11FFFFFFu, 1);
  EXPECT_EQ(TextColour, 0x111111u);
}

TEST_F(Fade, OutFallsFifteenFramesHoldsTwoBlackAndLeavesInTheEighteenth) {
  ScreenPhase = 2;
  int leaves = 0;
  int phaseSeenByLeave = -1;
  for (int frame = 1; frame <= 18; ++frame) {
    FadeOutStep({}, [&] {
      ++leaves;
      phaseSeenByLeave = ScreenPhase;
    });
    if (frame <= 15) {
      const uint32_t n = static_cast<uint32_t>(frame);
      // The fall mirrors the rise: frame 1 gives 255 - 17 = 238, and frame 15 gives 0.
      ExpectLogo((255 - 17 * n) << 24 | 0xFFFFFFu, frame);
      EXPECT_EQ(TextColour, 0xFFFFFFu - n * 0x111111u) << "frame " << frame;
      EXPECT_EQ(FadeCount, frame);
    } else {
      ExpectLogo(0x00FFFFFFu, frame);
      EXPECT_EQ(TextColour, 0u) << "frame " << frame;
    }
    if (frame < 18) {
      EXPECT_EQ(ScreenPhase, 2) << "frame " << frame;
      EXPECT_EQ(leaves, 0) << "frame " << frame;
    }
  }
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(phaseSeenByLeave, 0);  // the next scene starts at its own step 0
  EXPECT_EQ(ScreenPhase, 0);
  EXPECT_EQ(FadeCount, 0);
}

TEST_F(Fade, CountsAreSixteenInAndEighteenOutWithOneActionEach) {
  struct Case {
    bool in;
    int frames;
  };
  for (const Case c : {Case{true, 16}, Case{false, 18}}) {
    SetUp();
    // Any step other than 0 serves here: the fade-in moves it to 6 and the fade-out to 0, and both
    // end the loop below.
    ScreenPhase = 5;
    int actions = 0;
    int frames = 0;
    // The limit of 100 lets a fade that never finishes fail the test instead of hanging it.
    while (ScreenPhase == 5 && frames < 100) {
      ++frames;
      if (c.in) {
        FadeInStep({}, [&] { ++actions; });
      } else {
        FadeOutStep({}, [&] { ++actions; });
      }
    }
    EXPECT_EQ(frames, c.frames) << (c.in ? "in" : "out");
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(FadeCount, 0);
  }
}

TEST_F(Fade, ExtraTargetsFollowTheFadeAlpha) {
  TQuad floorA{}, floorB{};
  for (TQuadVertex& v : floorA.V) v.diffuse = 0x12345678;
  uint32_t colourA = 0xFF8040C0;
  uint32_t colourB = 0x00102030;
  // Holds pointers to the locals above, so the steps write straight into them and they must
  // outlive it.
  const TFadeTargets extra{{&floorA, &floorB}, {&colourA, &colourB}};
  auto expectAlpha = [&](uint32_t alpha, const char* when) {
    for (const TQuad* q : {&floorA, &floorB}) {
      for (const TQuadVertex& v : q->V) EXPECT_EQ(v.diffuse, alpha << 24 | 0xFFFFFFu) << when;
    }
    // Only the top byte of an extra colour is replaced: 0xFF8040C0 becomes 0x118040C0 at alpha 17.
    // Quads turn white instead, whatever colour they had.
    EXPECT_EQ(colourA, alpha << 24 | 0x8040C0u) << when;
    EXPECT_EQ(colourB, alpha << 24 | 0x102030u) << when;
  };

  FadeInStep(extra, nullptr);
  expectAlpha(17, "first fade-in frame");
  for (int i = 2; i <= 15; ++i) FadeInStep(extra, nullptr);
  expectAlpha(255, "last rising frame");
  // The sixteenth call completes the fade without a callback, so a null one must be accepted. It
  // also puts FadeCount back to 0, from which the fade-out below starts.
  FadeInStep(extra, nullptr);
  expectAlpha(255, "completing frame");

  FadeOutStep(extra, nullptr);
  expectAlpha(238, "first fade-out frame");
  for (int i = 2; i <= 15; ++i) FadeOutStep(extra, nullptr);
  expectAlpha(0, "last falling frame");
  // The black frames hold the targets at 0 even if something raised them meanwhile.
  for (int black = 0; black < 2; ++black) {
    colourA = 0x778040C0;
    floorA.V[2].diffuse = 0xFFFFFFFF;
    FadeOutStep(extra, nullptr);
    expectAlpha(0, "black frame");
  }
}

}  // namespace
