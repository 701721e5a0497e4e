#include <gtest/gtest.h>

#include "screens/RoundButtons.h"
#include "types/GameState.h"

namespace {

int Connections = 0;
int CountConnections() { return Connections; }

class RoundButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerConnectionCount = CountConnections;
    Connections = 0;
    Scene = scBattle;
    RoundMenuShown = true;
    ScreenPhase = 0;
    LocalPlayerId = 1;
    LocalPlayer.State = 99;
    MousePos = {0, 0};
  }
  static float LeftU(int button) { return RoundButtonQuads[button].V[0].tu; }
};

TEST_F(RoundButtons, HitRectanglesExcludeRightAndBottomEdges) {
  struct Case {
    int x, y, button;
  };
  const Case cases[] = {{231, 263, 0}, {184, 216, 0}, {232, 240, -1}, {200, 264, -1}, {200, 215, -1},
                        {296, 240, 1}, {343, 263, 1}, {344, 240, -1}, {408, 216, 2}, {455, 263, 2},
                        {456, 240, -1}, {260, 240, -1}, {0, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(RoundButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST_F(RoundButtons, ClickRecordsTheChoiceOncePerStep) {
  const struct {
    int x;
    uint8_t state;
  } cases[] = {{200, psPlaying}, {320, psSitOut}, {430, psEmpty}};
  for (const auto& c : cases) {
    SetUp();
    FormMouseMove(c.x, 240);
    FormClick();
    EXPECT_EQ(LocalPlayer.State, c.state);
    EXPECT_EQ(ScreenPhase, 1);
    // A second click before the round (a double click) is not counted.
    FormMouseMove(430, 240);
    FormClick();
    EXPECT_EQ(LocalPlayer.State, c.state);
    EXPECT_EQ(ScreenPhase, 1);
  }
}

TEST_F(RoundButtons, ClickBeforeAnyMoveIsJudgedAtTheOrigin) {
  FormClick();
  EXPECT_EQ(ScreenPhase, 0);
  EXPECT_EQ(LocalPlayer.State, 99);
}

TEST_F(RoundButtons, LoneHostHasOnlyTheLeaveButton) {
  LocalPlayerId = 0;
  for (int x : {200, 320}) {
    FormMouseMove(x, 240);
    EXPECT_FLOAT_EQ(LeftU(x == 200 ? 0 : 1), 48.0f / 255) << "a disabled button never highlights";
    FormClick();
    EXPECT_EQ(ScreenPhase, 0);
  }
  FormMouseMove(430, 240);
  EXPECT_FLOAT_EQ(LeftU(2), 0.0f);
  FormClick();
  EXPECT_EQ(LocalPlayer.State, psEmpty);

  SetUp();
  LocalPlayerId = 0;
  Connections = 1;
  FormMouseMove(200, 240);
  EXPECT_FLOAT_EQ(LeftU(0), 0.0f) << "a host with a client may take part";
  FormClick();
  EXPECT_EQ(LocalPlayer.State, psPlaying);
}

TEST_F(RoundButtons, HighlightFollowsTheMouseOnALiveMenuOnly) {
  FormMouseMove(320, 240);
  EXPECT_FLOAT_EQ(LeftU(0), 48.0f / 255);
  EXPECT_FLOAT_EQ(LeftU(1), 0.0f);
  FormMouseMove(260, 240);
  EXPECT_FLOAT_EQ(LeftU(1), 48.0f / 255);

  RoundMenuShown = false;
  FormMouseMove(200, 240);
  EXPECT_EQ(MousePos.X, 200) << "the position is always kept";
  EXPECT_FLOAT_EQ(LeftU(0), 48.0f / 255);
  FormClick();
  EXPECT_EQ(ScreenPhase, 0);

  RoundMenuShown = true;
  Scene = scTitle;
  FormClick();
  EXPECT_EQ(ScreenPhase, 0);
}

}  // namespace
