// The sound log of a headless run: the menus' moves and choices as they happen, and a
// battle's events each once, even when a frame's events come again (a frame run twice),
// keyed by round, frame and object.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "FrontEndDriver.h"
#include "app/GameSounds.h"
#include "prefs/TempFolder.h"
#include "screens/ControlsPage.h"
#include "screens/Setting.h"

namespace {

class SoundLog : public FrontEndTest {
 protected:
  TTempFolder Folder;
  FILE* Log = nullptr;
  void SetUp() override {
    Log = std::fopen((Folder / "sounds.txt").c_str(), "w");
    ASSERT_NE(Log, nullptr);
    SetSoundLog(Log);
  }
  std::string Lines() {
    std::fflush(Log);
    return TTempFolder::Read(Folder / "sounds.txt");
  }
  void TearDown() override {
    SetSoundLog(nullptr);
    std::fclose(Log);
  }
};

TEST_F(SoundLog, TheMenusMovesAndChoicesAreHeard) {
  Scene = scTitle;
  ScreenPhase = 0;
  FadeCount = 0;
  Frames(17);
  TitleCursor = teLobby;
  const unsigned at = FramesPresented + 1;
  Press(keys::Down);   // a move, to Host
  Press(keys::Down);   // and to Join
  Press(keys::Left);   // nothing to change on the title: no sound
  Press(keys::Z);      // a choice
  Frames(40);
  ASSERT_EQ(Scene, scJoin);
  Press(keys::X);      // back
  Frames(40);
  std::ostringstream want;
  want << at << " menu move\n" << at + 2 << " menu move\n" << at + 6 << " menu choose\n" << at + 48 << " menu back\n";
  EXPECT_EQ(Lines(), want.str());
}

// Every move on the Controls page and on the player row is heard as a move.
TEST_F(SoundLog, TheControlsPageAndThePlayerRowAreHeard) {
  Scene = scSetting;
  ScreenPhase = 0;
  FadeCount = 0;
  Frames(17);
  ASSERT_EQ(ScreenPhase, 2);
  for (int i = srName; i < srControls; ++i) Press(keys::Down);
  auto moves = [this] {
    const std::string log = Lines();
    int n = 0;
    for (size_t at = 0; (at = log.find(" menu move\n", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const int before = moves();
  Press(keys::Z);       // the page opens
  Press(keys::Right);   // the second set
  Press(keys::Z);       // waits for a key
  Press(keys::Escape);  // and gives up
  Press(keys::X);       // the page closes
  ASSERT_FALSE(ControlsPage.Open);
  for (int i = srPlayer; i < srControls; ++i) Press(keys::Up);
  ASSERT_EQ(SettingCursor, srPlayer);
  Press(keys::Right);  // player 2
  Press(keys::Left);   // and back
  EXPECT_EQ(SettingPlayer, 1);
  EXPECT_EQ(moves() - before, 5 + (srControls - srPlayer) + 2) << Lines();
}

TEST_F(SoundLog, ABattleFrameSoundsOnceHoweverOftenItIsRun) {
  Scene = scBattle;
  TRuleEvents e;
  e.Round = 2;
  e.Frame = 93;
  e.Add(TRuleEventKind::Explosion, 4, 2);
  e.Add(TRuleEventKind::KnockedOut, 3, 0);
  e.Add(TRuleEventKind::ItemTaken, 120, ikFireUp);
  PlayBattleEvents(e);
  PlayBattleEvents(e);  // the same frame again
  TRuleEvents next = e;
  next.Frame = 94;  // another frame: heard again
  next.Count = 1;
  PlayBattleEvents(next);
  TRuleEvents count;
  count.Round = 3;
  count.Frame = 1;
  count.Add(TRuleEventKind::Countdown, 0, 3);
  PlayBattleEvents(count);
  EXPECT_EQ(Lines(), "2:93 explosion\n2:93 knockout 3\n2:93 item 2\n2:94 explosion\n3:1 count 3\n");
  Scene = scTitle;
  ScreenPhase = 0;
}

}  // namespace
