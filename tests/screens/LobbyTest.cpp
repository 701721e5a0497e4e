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
