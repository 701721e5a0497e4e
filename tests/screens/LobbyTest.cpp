#include <gtest/gtest.h>

#include <memory>

#include "common/Graphics.h"
#include "common/Quad.h"
#include "screens/Lobby.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

namespace {

class Lobby : public ::testing::Test {
 protected:
  void SetUp() override {
    Device = std::make_unique<TDevice>();
    Logo = std::make_unique<TTexture>();
    DX = Device.get();
    TexLogo = Logo.get();
    SetInitialDeviceState(*Device);
    Scene = scLobby;
    ScreenPhase = 0;
    FadeCount = 0;
    LocalPlayer.Pressed = LocalPlayer.Held = 0;
    LobbyCursor = 0;
  }
  void TearDown() override {
    DX = nullptr;
    TexLogo = nullptr;
  }
  void Frame(uint16_t pressed = 0, uint16_t held = 0) {
    LocalPlayer.Pressed = pressed;
    LocalPlayer.Held = held;
    Device->Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0xFF000000u, 1.0f,
                  0);
    LobbyFrame();
  }
  // Pixels of the four text lines that are not the black background.
  int LitTextPixels() const {
    int lit = 0;
    for (int y = 8; y < 80; ++y) {
      for (int x = 0; x < 320; ++x) lit += (Device->Pixel(x, y) & 0xFFFFFF) != 0;
    }
    return lit;
  }

  std::unique_ptr<TDevice> Device;
  std::unique_ptr<TTexture> Logo;
};

TEST_F(Lobby, OnlyZOrXPressedWhileWaitingLeaves) {
  struct Case {
    uint16_t pressed, held;
    bool leaves;
  };
  const Case cases[] = {
      {btnA, btnA, true},
      {btnB, btnB, true},
      {btnA | btnB, btnA | btnB, true},
      {btnUp | btnDown | btnLeft | btnRight, btnUp | btnDown | btnLeft | btnRight, false},
      {0, btnA | btnB, false},  // held since the title: not a new press
      {0, 0, false},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int i = 0; i < 16; ++i) Frame(btnA | btnB, btnA | btnB);  // ignored while fading in
    ASSERT_EQ(ScreenPhase, 1);
    Frame(c.pressed, c.held);
    EXPECT_EQ(ScreenPhase, c.leaves ? 2 : 1) << c.pressed << "/" << c.held;
  }
}

TEST_F(Lobby, FadesOutToTheTitleInEighteenFrames) {
  for (int i = 0; i < 16; ++i) Frame();
  Frame(btnB, btnB);
  ASSERT_EQ(ScreenPhase, 2);
  for (int frame = 1; frame < 18; ++frame) {
    Frame(btnA | btnB, btnA | btnB);
    EXPECT_EQ(Scene, scLobby) << "fade-out frame " << frame;
    EXPECT_EQ(ScreenPhase, 2);
  }
  Frame();
  EXPECT_EQ(Scene, scTitle);
  EXPECT_EQ(ScreenPhase, 0);
  EXPECT_EQ(FadeCount, 0);
}

TEST_F(Lobby, PracticeChoicesStepAndWrapOnTheirRows) {
  struct Case {
    int row;
    uint16_t key;
    int32_t count, level;  // before
    int32_t wantCount, wantLevel;
  };
  const Case cases[] = {
      {1, btnRight, 3, 1, 4, 1}, {1, btnLeft, 3, 1, 2, 1}, {1, btnRight, 9, 1, 1, 1}, {1, btnLeft, 1, 1, 9, 1},
      {2, btnRight, 3, 1, 3, 2}, {2, btnRight, 3, 2, 3, 0}, {2, btnLeft, 3, 0, 3, 2},
      {0, btnRight, 3, 1, 3, 1},  // the practice row itself has no value
  };
  for (const Case& c : cases) {
    SetUp();
    PracticeCount = c.count;
    PracticeLevel = c.level;
    for (int i = 0; i < 16; ++i) Frame();
    for (int i = 0; i < c.row; ++i) Frame(btnDown, btnDown), Frame();
    ASSERT_EQ(LobbyCursor, c.row);
    Frame(c.key, c.key);
    Frame(0, c.key);  // held: one step per press
    EXPECT_EQ(PracticeCount, c.wantCount) << "row " << c.row << " key " << c.key;
    EXPECT_EQ(PracticeLevel, c.wantLevel) << "row " << c.row << " key " << c.key;
    EXPECT_EQ(ScreenPhase, 1);
    Frame(btnUp, btnUp);
    for (int i = 0; i < 3; ++i) Frame(btnDown, btnDown), Frame();  // rows wrap both ways
    EXPECT_EQ(LobbyCursor, c.row == 0 ? 2 : c.row - 1);
  }
}

TEST_F(Lobby, ZStartsPracticeAsAHostAndXGoesBack) {
  for (uint16_t key : {btnA, btnB}) {
    SetUp();
    PracticeRequested = false;
    for (int i = 0; i < 16; ++i) Frame();
    Frame(btnDown, btnDown);  // Z on any practice row starts it
    Frame(key, key);
    for (int i = 0; i < 18; ++i) Frame();
    EXPECT_EQ(Scene, key == btnA ? scHostStart : scTitle);
    EXPECT_EQ(PracticeRequested, key == btnA);
    EXPECT_EQ(FadeCount, 0);
  }
}

TEST_F(Lobby, TextsAreWhiteWhileWaitingAndDarkGreyInTheFirstFrame) {
  ASSERT_NE(TextFont(), nullptr) << "a Japanese face must be installed for this test";
  Frame();
  EXPECT_EQ(TextColour, 0x111111u);
  EXPECT_GT(LitTextPixels(), 0);
  for (int i = 0; i < 16; ++i) Frame();
  EXPECT_EQ(TextColour, 0xFFFFFFu);
  EXPECT_GT(LitTextPixels(), 400);
}

}  // namespace
