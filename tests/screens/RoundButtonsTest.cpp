#include <gtest/gtest.h>

#include <vector>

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
    RoundMenuLeaveOnly = false;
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

// While the host waits for players who have not chosen, only the leave button is shown
// and only it takes a choice, by the mouse, Z or X, whatever the connections.
TEST_F(RoundButtons, AWaitingHostHasTheLeaveButtonAlone) {
  struct Case {
    const char* What;
    int MouseX;
    std::vector<uint16_t> Frames;
    uint8_t State;
  };
  const Case cases[] = {
      {"the keys reach only the leave button", 0, {btnRight, btnRight, btnLeft, btnA}, psEmpty},
      {"a click on take part does nothing", 200, {}, 99},
      {"a click on sit out does nothing", 320, {}, 99},
      {"a click on leave leaves", 430, {}, psEmpty},
      {"X leaves", 0, {btnB}, psEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    LocalPlayerId = 0;
    Connections = 2;
    RoundMenuLeaveOnly = true;
    EXPECT_FALSE(RoundButtonShown(0));
    EXPECT_FALSE(RoundButtonShown(1));
    EXPECT_TRUE(RoundButtonShown(2));
    FormMouseMove(c.MouseX, 240);
    if (c.MouseX > 0) FormClick();
    for (uint16_t keys : c.Frames) RoundMenuKeys(keys);
    EXPECT_EQ(LocalPlayer.State, c.State);
    EXPECT_EQ(ScreenPhase, c.State == 99 ? 0 : 1);
  }
  // Once nobody is waited for, the three are back.
  SetUp();
  LocalPlayerId = 0;
  Connections = 2;
  EXPECT_TRUE(RoundButtonShown(0) && RoundButtonEnabled(0) && RoundButtonEnabled(1));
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

// Without a mouse: Left and Right walk the highlight over the enabled buttons, Z takes
// the highlighted one, and the look of the quads follows.
TEST_F(RoundButtons, KeysMoveTheHighlightOverEnabledButtonsAndZTakesIt) {
  struct Case {
    const char* What;
    int32_t Id;
    int Connections;
    std::vector<uint16_t> Frames;  // the keys newly pressed, frame by frame
    int Highlighted;
    uint8_t State;  // 99: no choice made
  };
  const Case cases[] = {
      {"Right from nothing starts at the left", 1, 0, {btnRight}, 0, 99},
      {"Left from nothing starts at the right", 1, 0, {btnLeft}, 2, 99},
      {"Right twice", 1, 0, {btnRight, btnRight}, 1, 99},
      {"stops at the right end", 1, 0, {btnRight, btnRight, btnRight, btnRight}, 2, 99},
      {"stops at the left end", 1, 0, {btnLeft, btnLeft, btnLeft, btnLeft}, 0, 99},
      {"and back", 1, 0, {btnRight, btnRight, btnRight, btnLeft}, 1, 99},
      {"Left wins over Right", 1, 0, {btnRight, btnRight, btnLeft | btnRight}, 0, 99},
      {"Z takes part", 1, 0, {btnRight, btnA}, 0, psPlaying},
      {"Z sits out", 1, 0, {btnRight, btnRight, btnA}, 1, psSitOut},
      {"Z leaves", 1, 0, {btnLeft, btnA}, 2, psEmpty},
      {"a move and Z in one frame take the moved highlight", 1, 0, {btnRight, btnRight | btnA}, 1, psSitOut},
      {"Z with nothing highlighted does nothing", 1, 0, {btnA, btnUp, btnDown}, -1, 99},
      {"X leaves", 1, 0, {btnB}, 2, psEmpty},
      {"X leaves from another highlight", 1, 0, {btnRight, btnB}, 2, psEmpty},
      {"X leaves a lone host", 0, 0, {btnB}, 2, psEmpty},
      {"a lone host reaches only the leave button", 0, 0, {btnRight}, 2, 99},
      {"from which Left goes nowhere", 0, 0, {btnRight, btnLeft, btnLeft, btnA}, 2, psEmpty},
      {"a host with a client has all three", 0, 1, {btnRight, btnA}, 0, psPlaying},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    FormMouseMove(0, 0);  // no highlight
    LocalPlayerId = c.Id;
    Connections = c.Connections;
    for (uint16_t keys : c.Frames) RoundMenuKeys(keys);
    EXPECT_EQ(RoundButtonHighlighted(), c.Highlighted);
    for (int b = 0; b < 3; ++b) EXPECT_FLOAT_EQ(LeftU(b), b == c.Highlighted ? 0.0f : 48.0f / 255) << "button " << b;
    EXPECT_EQ(LocalPlayer.State, c.State);
    EXPECT_EQ(ScreenPhase, c.State == 99 ? 0 : 1);
  }
}

TEST_F(RoundButtons, KeysAndMouseMoveOneHighlightAndActOnALiveMenuOnly) {
  // Z takes what the mouse highlighted, and the keys go on from there.
  FormMouseMove(320, 240);
  RoundMenuKeys(btnRight);
  EXPECT_EQ(RoundButtonHighlighted(), 2);
  FormMouseMove(200, 240);
  EXPECT_EQ(RoundButtonHighlighted(), 0);
  RoundMenuKeys(btnA);
  EXPECT_EQ(LocalPlayer.State, psPlaying);
  EXPECT_EQ(ScreenPhase, 1);
  RoundMenuKeys(btnRight | btnA);
  EXPECT_EQ(LocalPlayer.State, psPlaying) << "taken once per step, as a click is";
  EXPECT_EQ(RoundButtonHighlighted(), 0);

  // A highlighted button that is disabled since (the host's last client left) takes nothing.
  SetUp();
  FormMouseMove(0, 0);
  LocalPlayerId = 0;
  Connections = 1;
  RoundMenuKeys(btnRight);
  ASSERT_EQ(RoundButtonHighlighted(), 0);
  Connections = 0;
  RoundMenuKeys(btnA);
  EXPECT_EQ(ScreenPhase, 0);

  // A highlight left from an earlier break is shown but not taken by Z until the player
  // moves it: a Z meant for a bomb as the round ends chooses nothing.
  SetUp();
  FormMouseMove(200, 240);
  RoundMenuKeys(0);
  RoundMenuKeys(btnA);
  ASSERT_EQ(ScreenPhase, 1) << "taken while the menu was live";
  ScreenPhase = 0;
  RoundMenuShown = false;
  RoundMenuKeys(0);  // the round runs
  RoundMenuShown = true;
  RoundMenuKeys(btnA);
  EXPECT_EQ(RoundButtonHighlighted(), 0);
  EXPECT_FLOAT_EQ(LeftU(0), 0.0f) << "the look stays";
  EXPECT_EQ(ScreenPhase, 0) << "but Z does not take it";
  RoundMenuKeys(btnLeft);  // at the left end already: it stays, now the player's
  RoundMenuKeys(btnA);
  EXPECT_EQ(ScreenPhase, 1) << "once the player has moved it, it does";
  EXPECT_EQ(LocalPlayer.State, psPlaying);

  struct Case {
    const char* What;
    TScene Scene;
    bool Shown;
    int32_t Phase;
  };
  const Case dead[] = {{"menu not shown", scBattle, false, 0},
                       {"choice made", scBattle, true, 1},
                       {"another scene", scTitle, true, 0}};
  for (const Case& c : dead) {
    SCOPED_TRACE(c.What);
    SetUp();
    FormMouseMove(0, 0);
    Scene = c.Scene;
    RoundMenuShown = c.Shown;
    ScreenPhase = c.Phase;
    RoundMenuKeys(btnRight);
    RoundMenuKeys(btnA);
    EXPECT_EQ(RoundButtonHighlighted(), -1);
    EXPECT_EQ(LocalPlayer.State, 99);
    EXPECT_EQ(ScreenPhase, c.Phase);
  }
}

}  // namespace
