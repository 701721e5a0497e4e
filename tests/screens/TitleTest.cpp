#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/Graphics.h"
#include "common/Quad.h"
#include "screens/TextLayer.h"
#include "screens/Title.h"
#include "types/GameState.h"

namespace {

struct TKeys {
  uint16_t Pressed;
  uint16_t Held;
};

class Title : public ::testing::Test {
 protected:
  void SetUp() override {
    Device = std::make_unique<TDevice>();
    Logo = std::make_unique<TTexture>();
    for (int i = 0; i < TTexture::Size * TTexture::Size; ++i) Logo->Pixels()[i] = 0xFFFFFF;
    DX = Device.get();
    TexLogo = Logo.get();
    SetInitialDeviceState(*Device);
    SetRectQuad(LogoQuad, 448, 416, 640, 480, 0, 0, 192, 64, 0xFFFFFFFFu);
    Scene = scTitle;
    ScreenPhase = 0;
    FadeCount = 0;
    TitleCursor = 0;
    RoundRunning = Disconnected = false;
    LocalPlayer.Pressed = LocalPlayer.Held = 0;
  }
  void TearDown() override {
    DX = nullptr;
    TexLogo = nullptr;
  }

  // One frame as the frame loop runs it: clear, then the scene.
  void Frame(TKeys keys = {0, 0}, uint32_t background = 0xFF000000u) {
    LocalPlayer.Pressed = keys.Pressed;
    LocalPlayer.Held = keys.Held;
    Device->Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, background,
                  1.0f, 0);
    TitleFrame();
  }
  void SkipFadeIn() {
    for (int i = 0; i < 16; ++i) Frame();
    ASSERT_EQ(ScreenPhase, 1);
  }
  // The middle of the cursor mark of entry `entry`: a fully covered glyph pixel.
  uint32_t MarkPixel(int entry) const {
    const int x = 2 + TextFont()->TextWidth("●") / 2;
    return Device->Pixel(x, 32 + 16 * entry + TextFont()->Ascender() - 5);
  }

  std::unique_ptr<TDevice> Device;
  std::unique_ptr<TTexture> Logo;
};

TEST_F(Title, CursorFollowsPressedUpAndDown) {
  struct Case {
    const char* what;
    int start;
    std::vector<TKeys> keys;
    int cursor;
    int phase;
  };
  const Case cases[] = {
      {"Up on the first entry wraps to the last", 0, {{btnUp, btnUp}}, 3, 1},
      {"Down on the last entry wraps to the first", 3, {{btnDown, btnDown}}, 0, 1},
      {"Down moves one entry", 0, {{btnDown, btnDown}}, 1, 1},
      {"Up moves one entry", 2, {{btnUp, btnUp}}, 1, 1},
      {"Up and Down together: only Up acts", 1, {{btnUp | btnDown, btnUp | btnDown}}, 0, 1},
      {"holding Down moves once", 0, {{btnDown, btnDown}, {0, btnDown}, {0, btnDown}, {0, btnDown}}, 1, 1},
      {"two presses move twice", 0, {{btnDown, btnDown}, {0, 0}, {btnDown, btnDown}}, 2, 1},
      {"held alone moves nothing", 1, {{0, btnUp | btnDown | btnA}}, 1, 1},
      {"Left, Right and X do nothing", 1, {{btnLeft, btnLeft}, {btnRight, btnRight}, {btnB, btnB}}, 1, 1},
      {"Z chooses the entry", 1, {{btnA, btnA}}, 1, 2},
      {"Z with Down from entry 2 chooses entry 3", 2, {{btnA | btnDown, btnA | btnDown}}, 3, 2},
      {"Z with Up from entry 0 chooses entry 3", 0, {{btnA | btnUp, btnA | btnUp}}, 3, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    SkipFadeIn();
    TitleCursor = c.start;
    for (const TKeys& k : c.keys) Frame(k);
    EXPECT_EQ(TitleCursor, c.cursor) << c.what;
    EXPECT_EQ(ScreenPhase, c.phase) << c.what;
  }
}

TEST_F(Title, KeysAreIgnoredDuringBothFades) {
  TitleCursor = 2;
  const TKeys all{btnA | btnDown | btnUp | btnB, btnA | btnDown | btnUp | btnB};
  for (int frame = 1; frame <= 16; ++frame) {
    Frame(all);
    EXPECT_EQ(ScreenPhase, frame < 16 ? 0 : 1) << "fade-in frame " << frame;
  }
  EXPECT_EQ(TitleCursor, 2);

  Frame({btnA, btnA});  // the 17th frame is the first that reads keys
  ASSERT_EQ(ScreenPhase, 2);
  for (int frame = 1; frame <= 18; ++frame) {
    EXPECT_EQ(Scene, scTitle) << "fade-out frame " << frame;
    Frame(all);
    EXPECT_EQ(TitleCursor, 2);
  }
  EXPECT_EQ(Scene, scJoin);
  EXPECT_EQ(ScreenPhase, 0);
  EXPECT_EQ(FadeCount, 0);
}

TEST_F(Title, LeavingGoesToTheChosenSceneAndClearsTheSessionFlags) {
  const TScene expected[4] = {scLobby, scHostStart, scJoin, scSetting};
  for (int entry = 0; entry < 4; ++entry) {
    SetUp();
    RoundRunning = Disconnected = true;
    SkipFadeIn();
    TitleCursor = entry;
    Frame({btnA, btnA});
    for (int i = 0; i < 17; ++i) Frame();
    EXPECT_EQ(Scene, scTitle);
    EXPECT_TRUE(Disconnected);
    Frame();
    EXPECT_EQ(Scene, expected[entry]) << TitleEntries[static_cast<size_t>(entry)];
    EXPECT_FALSE(RoundRunning);
    EXPECT_FALSE(Disconnected);
  }
}

TEST_F(Title, DrawsLogoAndTextsInTheFadeColours) {
  ASSERT_NE(TextFont(), nullptr) << "a Japanese face must be installed for this test";
  Frame();
  // The first fade-in frame: logo at alpha 17 over black, mark in grey 0x111111.
  const uint32_t logo = Device->Pixel(540, 450);
  EXPECT_NEAR(static_cast<int>(logo & 0xFF), 17, 1);
  EXPECT_EQ(MarkPixel(0) & 0xFFFFFF, 0x111111u);

  for (int i = 0; i < 16; ++i) Frame();
  EXPECT_EQ(Device->Pixel(540, 450) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(MarkPixel(0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(MarkPixel(1) & 0xFFFFFF, 0u);

  Frame({btnDown, btnDown});
  EXPECT_EQ(MarkPixel(0) & 0xFFFFFF, 0u);
  EXPECT_EQ(MarkPixel(1) & 0xFFFFFF, 0xFFFFFFu);

  // The last three fade-out frames still draw the texts, in black, and the logo unseen.
  const uint32_t grey = 0xFF404040u;
  Frame({btnA, btnA});
  for (int i = 0; i < 15; ++i) Frame({0, 0}, grey);
  for (int i = 0; i < 3; ++i) {
    Frame({0, 0}, grey);
    EXPECT_EQ(MarkPixel(1) & 0xFFFFFF, 0u);
    EXPECT_EQ(Device->Pixel(540, 450), grey);
  }
  EXPECT_EQ(Scene, scHostStart);
}

}  // namespace
