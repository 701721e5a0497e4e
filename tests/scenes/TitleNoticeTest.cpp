// Every return to the title that the player did not choose says why there, and a host
// left alone by its last client finds the last table of its battle beside the menu,
// until the title is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "link/Sockets.h"
#include "platform/ServerSocket.h"
#include "scenes/BattleScene.h"
#include "scenes/HostStart.h"
#include "scenes/Scenes.h"
#include "screens/Title.h"
#include "session/SessionEnd.h"
#include "types/GameState.h"

namespace {

class TitleNoticeTest : public ::testing::Test {
 protected:
  TMemoryTransport Net;
  TDrawTarget Draw;

  void SetUp() override {
    ResetGameState();
    InstallScenes();
    (void)TakeSessionEnd();
    TitleNotice = nullptr;
    TitleNoticeValue.clear();
    TitleLastScores.clear();
  }
  void TearDown() override {
    Net.CloseAll();
    ResetGameState();
    TitleNotice = nullptr;
    TitleNoticeValue.clear();
    TitleLastScores.clear();
  }
  static void TitleFrames(int n) {
    for (int i = 0; i < n; ++i) SceneFunctions[scTitle]();
  }
};

TEST_F(TitleNoticeTest, EveryEndThePlayerDidNotChooseIsToldOnTheTitle) {
  const struct {
    TSessionEnd End;
    bool Told;
  } cases[] = {{TSessionEnd::Left, false},          {TSessionEnd::LastClientLeft, true},
               {TSessionEnd::HostGone, true},       {TSessionEnd::HostSilent, true},
               {TSessionEnd::Refused, true}};
  std::vector<std::string> texts;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.End));
    TitleNotice = "an earlier notice";
    Scene = scBattle;
    EndSession(c.End);
    ASSERT_EQ(Scene, scTitle);
    TitleFrames(1);
    if (!c.Told) {
      EXPECT_EQ(TitleNotice, nullptr) << "the player's own choice needs no word";
      continue;
    }
    ASSERT_NE(TitleNotice, nullptr);
    EXPECT_EQ(TitleNotice, TitleNoticeFor(c.End));
    texts.emplace_back(TitleNotice);
    // It stays while the title runs, and only for this return.
    TitleFrames(5);
    EXPECT_EQ(TitleNotice, TitleNoticeFor(c.End));
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end()) << "each reason its own words";
}

// Hosting on a port another program holds: back to the title, which names the port.
TEST_F(TitleNoticeTest, APortTakenSendsTheHostBackToTheTitleWithItsNumber) {
  TServerSocket holder;
  ASSERT_TRUE(holder.Open(0)) << holder.LastError();
  const int oldPort = SessionPort;
  SessionPort = holder.Port();
  Scene = scHostStart;
  SceneFunctions[scHostStart]();
  EXPECT_EQ(Scene, scTitle);
  ASSERT_NE(TitleNotice, nullptr);
  EXPECT_NE(std::string(TitleNotice).find("%s"), std::string::npos);
  EXPECT_EQ(TitleNoticeValue, std::to_string(holder.Port()));
  TitleFrames(3);
  EXPECT_NE(TitleNotice, nullptr) << "the title keeps it";
  SessionPort = oldPort;
  CloseHosting();
}

TEST_F(TitleNoticeTest, AHostLeftAloneShowsItsLastScoresUntilTheTitleIsLeft) {
  BeginHosting();
  TPeer a(Net);
  ASSERT_EQ(JoinAndTakePart(a), 1);
  for (int round = 0; round < 2; ++round) {
    ScreenPhase = 9;
    BattleFrame();
    ASSERT_TRUE(RoundRunning);
    HostRoundFrame({&a});
    Players[1].State = psOut;  // the host stands alone: its win
    HostRoundFrame({&a});
    ASSERT_FALSE(RoundRunning);
    BattleFrame();
    Players[1].State = psPlaying;
    HostReceives(1, Command(cmdChoice, 1, psPlaying));
    HostReceives(1, Command(cmdReady));
  }
  BattleFrame();
  a.Leave();
  EXPECT_TRUE(PumpUntil([] { return Scene == scTitle; }));
  TitleFrames(1);
  EXPECT_EQ(TitleNotice, TitleNoticeFor(TSessionEnd::LastClientLeft));
  ASSERT_EQ(TitleLastScores.size(), 2u) << "the host and the client that left";
  EXPECT_EQ(TitleLastScores[0].Name, "peer");
  EXPECT_EQ(TitleLastScores[0].Wins, 2);
  EXPECT_EQ(TitleLastScores[1].Wins, 0);

  // Leaving the title puts both away; the next return by the player's choice shows none.
  ScreenPhase = 2;
  TitleCursor = teSetting;
  TitleFrames(40);
  EXPECT_NE(Scene, scTitle);
  EXPECT_TRUE(TitleLastScores.empty());
  EXPECT_EQ(TitleNotice, nullptr);
  Scene = scBattle;
  EndSession(TSessionEnd::Left);
  TitleFrames(1);
  EXPECT_TRUE(TitleLastScores.empty());
  TitleCursor = 0;
}

}  // namespace
