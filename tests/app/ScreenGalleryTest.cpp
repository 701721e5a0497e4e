// Drives the real program, frame by frame through the frame loop, over every front-end
// screen with scripted keys, and checks that each screen draws what it should. With
// KERBLAM_GALLERY_DIR set it also writes the pictures there as PNG files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FrontEndDriver.h"
#include "common/Form.h"
#include "platform/Sjis.h"
#include "screens/Lobby.h"
#include "screens/Setting.h"
#include "screens/Title.h"

namespace {

class Gallery : public FrontEndTest {};

TEST_F(Gallery, FrontEndScreens) {
  ASSERT_EQ(Scene, scTitle);
  Frame({}, "title-fade-1");
  EXPECT_EQ(Bright(128, 40, 512, 168, 0x40), 0) << "the logo fading in";
  Frames(6);
  Frame({}, "title-fade-8");
  Frames(7);
  Frame({}, "title-fade-16");
  EXPECT_EQ(ScreenPhase, 1);
  Frame({}, "title-menu");
  EXPECT_GT(Bright(160, TitleMenuTop, 480, TitleMenuTop + TitleEntryCount * TitleMenuStep), 200) << "menu text";
  EXPECT_GT(Bright(128, 40, 512, 168, 0x40), 1000) << "the logo, large";
  EXPECT_GT(Bright(560, 456, 640, 480), 10) << "the version";
  // Bombs going off behind the menu.
  TitleSceneryFrame = 95;
  Frame({}, "title-blast");
  // The question before quitting, and X again puts it away.
  Press(keys::X);
  ASSERT_TRUE(TitleQuitAsked);
  Frame({}, "title-quit");
  Press(keys::X);
  ASSERT_FALSE(TitleQuitAsked);

  // Lobby and back.
  Press(keys::Down);
  ASSERT_EQ(TitleCursor, teLobby);
  Press(keys::Z);
  Frames(40);
  ASSERT_EQ(Scene, scLobby);
  Frame({}, "lobby");
  EXPECT_GT(Lit(0, 0, 320, 80), 300);
  EXPECT_GT(Lit(32, 130, 320, 146), 100) << "the line that says it is searching";
  // With two games found (the list as discovery fills it between frames).
  TLobbyGame lan;
  lan.Name = "中の人458";
  lan.Address = "198.18.7.1:8931";
  lan.Players = 3;
  TLobbyGame internet = lan;
  internet.Name = "遠くの人";
  internet.Address = "203.0.113.9:9000";
  internet.State = 1;
  internet.Internet = true;
  LobbyGames = {lan, internet};
  Frame({}, "lobby-games");
  EXPECT_GT(Lit(32, 148, 640, 164), 200) << "first game";
  EXPECT_GT(Lit(32, 164, 640, 180), 200) << "second game";
  LobbyGames.clear();
  Press(keys::X);
  Frames(40);
  ASSERT_EQ(Scene, scTitle);

  // The setting screen: a ready colour and every body type.
  for (int i = teLobby; i < teSetting; ++i) Press(keys::Down);
  ASSERT_EQ(TitleCursor, teSetting);
  Press(keys::Z);
  Frames(40);
  ASSERT_EQ(Scene, scSetting);
  ASSERT_EQ(ScreenPhase, 2);
  Frame({}, "setting-name-row");
  Press(keys::Down);
  ASSERT_EQ(SettingCursor, srBody);
  Press(keys::Down);
  for (int i = 0; i <= 5; ++i) Press(keys::Right);
  EXPECT_EQ(LocalPlayer.Colour, ReadyColours[5]);
  Frame({}, "setting-ready-colours");
  Press(keys::Up);
  LocalPlayer.BodyType = 0;  // whatever an earlier test left
  for (int body = 0; body < 4; ++body) {
    ASSERT_EQ(LocalPlayer.BodyType, body);
    Frame({}, ("setting-body-" + std::to_string(body)).c_str());
    // The preview stands on its floor patch, tinted orange: more red than blue.
    const uint32_t p = Pixel(PreviewX, PreviewY - 4);
    EXPECT_GT(p >> 16, (p & 0xFF) + 0x40) << std::hex << p;
    Press(keys::Right);
  }

  // The name box, open with a Japanese name.
  ASSERT_NE(NameButtonClick, nullptr);
  NameButtonClick();
  ASSERT_TRUE(InputBox.Visible());
  InputBox.SetText("爆弾の名人");
  Frame({}, "setting-name-box");
  EXPECT_EQ(Pixel(113, 63), 0xFFFFFFu) << "the box is white";
  NameButtonClick();
  EXPECT_FALSE(InputBox.Visible());
  const TNameBytes stored = StoreName("爆弾の名人");
  EXPECT_EQ(0, std::memcmp(LocalPlayer.Name, stored.data(), 32));
  // The on-screen keyboard a pad types with, on each of its pages.
  OpenNameEntry(true);
  ASSERT_EQ(SettingNameEntry, TNameEntry::OnScreen);
  for (int32_t page = 0; page < NameKeyPageCount; ++page) {
    SettingNameKeyboard.Page = page;
    Frame({}, ("setting-name-pad-" + std::to_string(page)).c_str());
    EXPECT_GT(Bright(NameKeyboardLeft, NameKeyboardTop, NameKeyboardLeft + NameKeyColumns * NameKeyWidth,
                     NameKeyboardTop + NameKeyRows * NameKeyHeight),
              500)
        << "the keys of page " << page;
  }
  Press(keys::X);
  EXPECT_EQ(SettingNameEntry, TNameEntry::None);
  EXPECT_EQ(0, std::memcmp(LocalPlayer.Name, stored.data(), 32)) << "given up: the name as it was";

  // The volume rows, then X leaves from any row.
  while (SettingCursor != srMusic) Press(keys::Down);
  Frame({}, "setting-volumes");
  Press(keys::X);
  Frames(20);
  EXPECT_EQ(Scene, scTitle);
  EXPECT_EQ(LocalPlayer.Colour >> 24, 0xFFu);
}

// Why a battle ended, when the player did not end it, stays under the title's entries
// until the title is left.
TEST_F(Gallery, TheTitleSaysWhyTheBattleEnded) {
  Frames(20);
  ASSERT_EQ(Scene, scTitle);
  ASSERT_EQ(ScreenPhase, 1);
  const int noticeTop = TitleMenuTop + TitleEntryCount * TitleMenuStep + 8;
  EXPECT_EQ(Bright(0, noticeTop, 640, noticeTop + 32), 0);
  TitleNotice = "ホストからの応答がありません。";
  Frame({}, "title-host-silent");
  EXPECT_GT(Bright(0, noticeTop, 640, noticeTop + 32), 100) << "the notice";
  TitleCursor = teLobby;
  Press(keys::Z);
  Frames(40);
  ASSERT_EQ(Scene, scLobby);
  EXPECT_EQ(TitleNotice, nullptr);
  Press(keys::X);
  Frames(40);
  ASSERT_EQ(Scene, scTitle);
  Frames(20);
  EXPECT_EQ(Bright(0, noticeTop, 640, noticeTop + 32), 0);
}

}  // namespace
