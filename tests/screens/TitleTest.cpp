/*
 * Drives the title screen frame by frame and checks what it does with presses, fades, scene
 * changes and drawing. The fixture points the drawing globals at its own device and textures and
 * resets the menu's state. Frame then puts the keys into LocalPlayer, clears the picture and calls
 * TitleFrame, and the tests read back the globals and single pixels. ScreenPhase is 0 during the
 * fade-in, 1 while the menu reads presses and 2 during the fade-out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/Graphics.h"
#include "common/Quad.h"
#include "platform/MessagePump.h"
#include "prefs/Language.h"
#include "screens/Lobby.h"
#include "screens/MenuInput.h"
#include "screens/TextLayer.h"
#include "screens/Title.h"
#include "types/GameState.h"

namespace {

// Pressed holds the buttons that went down in this frame, Held those that are down: a key kept
// down is {btn, btn} once, then {0, btn}.
struct TKeys {
  uint16_t Pressed;
  uint16_t Held;
};

class Title : public ::testing::Test {
 protected:
  void SetUp() override {
    Device = std::make_unique<TDevice>();
    Logo = std::make_unique<TTexture>();
    Black = std::make_unique<TTexture>();
    // White, so that a drawn logo pixel shows the strength of the fade directly.
    for (int i = 0; i < TTexture::Size * TTexture::Size; ++i) Logo->Pixels()[i] = 0xFFFFFF;
    DX = Device.get();
    TexLogo = Logo.get();
    // The scenery behind the menu drawn black, so that the logo and the texts show alone.
    TexField = TexBomb = Black.get();
    SetInitialDeviceState(*Device);
    SetRectQuad(LogoQuad, 448, 416, 640, 480, 0, 0, 192, 64, 0xFFFFFFFFu);
    Scene = scTitle;
    ScreenPhase = 0;
    FadeCount = 0;
    TitleCursor = 0;
    TitleQuitAsked = false;
    QuitRequested = false;
    PracticeRequested = false;
    RoundRunning = Disconnected = false;
    LocalPlayer.Pressed = LocalPlayer.Held = 0;
    // Unread presses wait in a queue outside the fixture, so one case's leftovers would otherwise
    // move the next case's cursor.
    DropMenuPresses();
  }
  void TearDown() override {
    DX = nullptr;
    TexLogo = TexField = TexBomb = nullptr;
    QuitRequested = false;
    PracticeRequested = false;
    DropMenuPresses();
  }

  // One frame as the frame loop runs it: clear, then the scene.
  void Frame(TKeys keys = {0, 0}, uint32_t background = 0xFF000000u) {
    LocalPlayer.Pressed = keys.Pressed;
    LocalPlayer.Held = keys.Held;
    Device->Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, background,
                  1.0f, 0);
    TitleFrame();
  }
  void Tap(uint16_t button) {
    Frame({button, button});
    Frame();
  }
  void SkipFadeIn() {
    // The fade-in lasts 16 frames, and the menu reads its first press on the frame after.
    for (int i = 0; i < 16; ++i) Frame();
    ASSERT_EQ(ScreenPhase, 1);
  }
  // The middle of the cursor mark before entry `entry`: a fully covered glyph pixel.
  uint32_t MarkPixel(int entry) const {
    // Entries are centred, so the mark's place depends on the width of the entry's translated
    // text. The mark starts 22 pixels left of the text, half its width reaches its middle, and 5
    // pixels above the baseline lies inside the glyph.
    const int textX = (TDevice::Width - TextWidth(Tr(TitleEntries[static_cast<size_t>(entry)]))) / 2;
    const int x = textX - 22 + TextFont()->TextWidth("●") / 2;
    return Device->Pixel(x, TitleMenuTop + TitleMenuStep * entry + TextFont()->Ascender() - 5) & 0xFFFFFF;
  }

  std::unique_ptr<TDevice> Device;
  std::unique_ptr<TTexture> Logo, Black;
};

TEST_F(Title, CursorFollowsPressedUpAndDown) {
  struct Case {
    const char* what;
    int start;
    std::vector<TKeys> keys;
    int cursor;
    int phase;
    bool asked;  // the question whether to quit is up
  };
  // Z stands for btnA and X for btnB. A frame moves the cursor before it looks at Z, so Down and Z
  // together from teJoin end on teSetting in phase 2.
  const Case cases[] = {
      {"Up on the first entry wraps to the last", tePractice, {{btnUp, btnUp}}, teQuit, 1, false},
      {"Down on the last entry wraps to the first", teQuit, {{btnDown, btnDown}}, tePractice, 1, false},
      {"Down moves one entry", 0, {{btnDown, btnDown}}, 1, 1, false},
      {"Up moves one entry", 2, {{btnUp, btnUp}}, 1, 1, false},
      {"Up and Down together: only Up acts", 1, {{btnUp | btnDown, btnUp | btnDown}}, 0, 1, false},
      {"holding Down moves once", 0, {{btnDown, btnDown}, {0, btnDown}, {0, btnDown}, {0, btnDown}}, 1, 1, false},
      {"two presses move twice", 0, {{btnDown, btnDown}, {0, 0}, {btnDown, btnDown}}, 2, 1, false},
      {"held alone moves nothing", 1, {{0, btnUp | btnDown | btnA | btnB}}, 1, 1, false},
      {"Left and Right do nothing", 1, {{btnLeft, btnLeft}, {btnRight, btnRight}}, 1, 1, false},
      {"Z chooses the entry", teHost, {{btnA, btnA}}, teHost, 2, false},
      {"Z with Down chooses the next entry", teJoin, {{btnA | btnDown, btnA | btnDown}}, teSetting, 2, false},
      {"X asks whether to quit", teLobby, {{btnB, btnB}}, teLobby, 1, true},
      {"Z on Quit asks too", teQuit, {{btnA, btnA}}, teQuit, 1, true},
  };
  for (const Case& c : cases) {
    // The fixture runs SetUp once per test, so the loop repeats it to give the case fresh globals;
    // the cursor is set after the fade-in.
    SetUp();
    SkipFadeIn();
    TitleCursor = c.start;
    for (const TKeys& k : c.keys) Frame(k);
    EXPECT_EQ(TitleCursor, c.cursor) << c.what;
    EXPECT_EQ(ScreenPhase, c.phase) << c.what;
    EXPECT_EQ(TitleQuitAsked, c.asked) << c.what;
  }
}

// Quick presses across a fade land where they were meant: kept in order, one frame's
// presses at a time, for the menu once it is up, and for the next screen after it.
TEST_F(Title, PressesDuringAFadeAreKeptForTheNextStepThatReadsThem) {
  TitleCursor = 0;
  for (int frame = 1; frame <= 16; ++frame) {
    // Down, Down and Z are queued at frames 3, 9 and 12, and the menu then takes one per frame:
    // cursor 1, cursor 2, choose.
    const uint16_t tap = frame == 3 || frame == 9 ? btnDown : frame == 12 ? btnA : 0;
    Frame({tap, tap});
    EXPECT_EQ(TitleCursor, 0) << "no step reads them during the fade";
  }
  ASSERT_EQ(ScreenPhase, 1);
  Frame();
  EXPECT_EQ(TitleCursor, 1);
  EXPECT_EQ(ScreenPhase, 1);
  Frame();
  EXPECT_EQ(TitleCursor, 2);
  Frame();
  EXPECT_EQ(ScreenPhase, 2) << "the Z pressed after the two Downs chooses entry 2";
  EXPECT_EQ(TitleCursor, teHost);

  // Taps during the fade-out are the next screen's.
  Frame({btnUp, btnUp});
  Frame({btnRight, btnRight});
  // With the two taps this makes the 18 frames of a fade-out, and the scene changes on the last.
  for (int i = 0; i < 16; ++i) Frame();
  EXPECT_EQ(Scene, scHostStart);
  LocalPlayer.Pressed = 0;
  EXPECT_EQ(TakeMenuPress().Pressed, btnUp);
  EXPECT_EQ(TakeMenuPress().Pressed, btnRight);
  EXPECT_EQ(TakeMenuPress().Pressed, 0);
}

TEST_F(Title, LeavingGoesToTheChosenSceneAndClearsTheSessionFlags) {
  // Indexed by entry; Quit has no scene, hence one less. Practice and Host share scHostStart and
  // differ in PracticeRequested.
  const TScene expected[TitleEntryCount - 1] = {scHostStart, scLobby, scHostStart, scJoin, scSetting};
  for (int entry = 0; entry < teQuit; ++entry) {
    SetUp();
    // Set after SetUp, which clears them. They must survive 17 fade-out frames and go together
    // with the scene change on the 18th.
    RoundRunning = Disconnected = true;
    SkipFadeIn();
    TitleCursor = entry;
    Frame({btnA, btnA});
    for (int i = 0; i < 17; ++i) Frame();
    EXPECT_EQ(Scene, scTitle);
    EXPECT_TRUE(Disconnected);
    Frame();
    EXPECT_EQ(Scene, expected[entry]) << TitleEntries[static_cast<size_t>(entry)];
    EXPECT_EQ(PracticeRequested, entry == tePractice) << "practice hosts with the computer players";
    EXPECT_FALSE(RoundRunning);
    EXPECT_FALSE(Disconnected);
    EXPECT_FALSE(QuitRequested);
  }
}

TEST_F(Title, QuittingAsksFirstAndXOrNoStays) {
  struct Case {
    const char* what;
    std::vector<uint16_t> taps;  // after the question came up with X
    bool quits;
  };
  const Case cases[] = {
      {"Z takes the first answer, quit", {btnA}, true},
      {"X again stays", {btnB}, false},
      {"Right, then Z, stays", {btnRight, btnA}, false},
      {"Down twice comes back to quit", {btnDown, btnDown, btnA}, true},
  };
  for (const Case& c : cases) {
    SetUp();
    SkipFadeIn();
    // Not the first entry, so that a cursor reset by the question would show.
    TitleCursor = teSetting;
    Tap(btnB);
    ASSERT_TRUE(TitleQuitAsked) << c.what;
    for (uint16_t t : c.taps) Tap(t);
    EXPECT_FALSE(TitleQuitAsked) << c.what;
    // Longer than the 18-frame fade-out, so a scene change set off by the answer would have
    // happened by now.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(QuitRequested, c.quits) << c.what;
    EXPECT_EQ(Scene, scTitle) << c.what;
    if (!c.quits) {
      EXPECT_EQ(TitleCursor, teSetting) << c.what << ": the menu is as it was";
      EXPECT_EQ(ScreenPhase, 1) << c.what;
    }
  }
}

TEST_F(Title, DrawsTheLogoLargeAndTheCursorInTheFadeColours) {
  ASSERT_NE(TextFont(), nullptr) << "a Japanese face must be installed for this test";
  Frame();
  // The first fade-in frame: the logo, twice its size at the top, at alpha 17 over black.
  EXPECT_NEAR(static_cast<int>(Device->Pixel(320, 100) & 0xFF), 17, 1);
  EXPECT_EQ(Device->Pixel(540, 450) & 0xFFFFFF, 0u) << "no logo in the corner";
  const uint32_t dim = MarkPixel(0);
  EXPECT_NE(dim, 0u);
  EXPECT_LE(dim & 0xFF, 0x11u);

  for (int i = 0; i < 16; ++i) Frame();
  EXPECT_EQ(Device->Pixel(320, 100) & 0xFFFFFF, 0xFFFFFFu);
  // The highlighted entry's mark in the logo's yellow, no mark on the others.
  EXPECT_EQ(MarkPixel(0), 0xFFE040u);
  EXPECT_EQ(MarkPixel(1), 0u);

  Frame({btnDown, btnDown});
  EXPECT_EQ(MarkPixel(0), 0u);
  EXPECT_EQ(MarkPixel(1), 0xFFE040u);

  // The last three fade-out frames still draw the texts, in black, and the logo unseen.
  const uint32_t grey = 0xFF404040u;
  Frame({btnA, btnA});
  for (int i = 0; i < 15; ++i) Frame({0, 0}, grey);
  for (int i = 0; i < 3; ++i) {
    Frame({0, 0}, grey);
    EXPECT_EQ(MarkPixel(1), 0u);
    EXPECT_EQ(Device->Pixel(320, 100), grey);
  }
  EXPECT_EQ(Scene, scLobby);
}

}  // namespace
