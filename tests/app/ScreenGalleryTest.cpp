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
  const int dimLogo = Lit(448, 416, 640, 480);
  Frames(6);
  Frame({}, "title-fade-8");
  Frames(7);
  Frame({}, "title-fade-16");
  EXPECT_EQ(ScreenPhase, 1);
  Frame({}, "title-menu");
  EXPECT_GT(Lit(0, 0, 200, 100), 200) << "menu text";
  EXPECT_GT(Lit(448, 416, 640, 480), dimLogo / 2) << "logo";

  // Lobby and back.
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

  // The setting screen: a red-orange colour and every body type.
  Press(keys::Up);
  ASSERT_EQ(TitleCursor, 3);
  Press(keys::Z);
  Frames(40);
  ASSERT_EQ(Scene, scSetting);
  ASSERT_EQ(ScreenPhase, 2);
  Press(keys::Down);
  ASSERT_EQ(SettingCursor, 1);
  Press(keys::Down);
  Frames(120, {keys::Left});  // green down to 135
  Press(keys::Down);
  Frames(255, {keys::Left});  // blue down to 0
  Press(keys::Up);
  Press(keys::Up);
  Press(keys::Up);
  ASSERT_EQ(SettingCursor, 0);
  EXPECT_EQ(LocalPlayer.Colour, 0xFFFF8700u);
  for (int body = 0; body < 4; ++body) {
    ASSERT_EQ(LocalPlayer.BodyType, body);
    Frame({}, ("setting-body-" + std::to_string(body)).c_str());
    // The preview stands on its floor patch, tinted: no blue left in the body.
    EXPECT_EQ(Pixel(240, 236) & 0xFF, 0u) << std::hex << Pixel(240, 236);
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

  // The volume rows, then leave from the last row.
  for (int i = 0; i < 4; ++i) Press(keys::Down);
  ASSERT_EQ(SettingCursor, 4);
  Frame({}, "setting-volumes");
  Press(keys::Down);
  Press(keys::Down);
  ASSERT_EQ(SettingCursor, 6);
  Press(keys::Z);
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
  EXPECT_EQ(Lit(0, 110, 320, 130), 0);
  TitleNotice = "ホストからの応答がありません。";
  Frame({}, "title-host-silent");
  EXPECT_GT(Lit(0, 110, 320, 130), 100) << "the notice";
  TitleCursor = 0;
  Press(keys::Z);
  Frames(40);
  ASSERT_EQ(Scene, scLobby);
  EXPECT_EQ(TitleNotice, nullptr);
  Press(keys::X);
  Frames(40);
  ASSERT_EQ(Scene, scTitle);
  EXPECT_EQ(Lit(0, 110, 320, 130), 0);
}

}  // namespace
