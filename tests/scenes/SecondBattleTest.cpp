// Nothing of a battle that ended in the middle of a round reaches the next battle this
// machine hosts: a departure still waiting for its input set when the battle ended is
// forgotten, not bound to the new battle's first set (where it would remove a newcomer
// in that slot on the host alone).
#include <gtest/gtest.h>

#include <functional>

#include "SessionFixture.h"
#include "scenes/BattleScene.h"
#include "scenes/Scenes.h"
#include "session/SessionEnd.h"

namespace {

void IgnoreBytes(const uint8_t*, size_t) {}

struct TEndedBattle {
  const char* What;
  // Leaves this machine on the title after a battle that ended mid-round with a
  // departure of slot 1 scheduled and not yet applied.
  std::function<void(TMemoryTransport&)> End;
};

const TEndedBattle EndedBattles[] = {
    {"hosted, the last client left mid-round",
     [](TMemoryTransport& net) {
       BeginHosting();
       TPeer a(net);
       ASSERT_EQ(JoinAndTakePart(a), 1);
       ScreenPhase = 9;
       BattleFrame();
       ASSERT_TRUE(RoundRunning);
       a.Leave();
       net.Deliver();
     }},
    {"joined, another client left mid-round and then the host went",
     [](TMemoryTransport& net) {
       net.ConnectToHost(IgnoreBytes);
       EnterBattleAsClient();
       ConnState = cnConnected;
       LocalPlayerId = 2;
       for (int s = 0; s < 3; ++s) SpawnPlayer(static_cast<uint8_t>(s), TestName, 0, 0xFFFFFFFFu);
       ScreenPhase = 9;
       BattleFrame();
       ASSERT_TRUE(RoundRunning);
       const auto gone = Command(cmdChoice, 1, psEmpty);
       net.FromHost(gone.data(), gone.size());
       net.HostCloses();
       net.Deliver();
     }},
};

TEST(SecondBattleTest, ANewcomerInTheSlotOfAnEarlierDepartureStaysInTheRound) {
  for (const TEndedBattle& ended : EndedBattles) {
    SCOPED_TRACE(ended.What);
    TMemoryTransport net;
    TDrawTarget draw;
    ResetGameState();
    InstallScenes();
    ended.End(net);
    ASSERT_EQ(Scene, scTitle);

    BeginHosting();
    TPeer newcomer(net);
    ASSERT_EQ(JoinAndTakePart(newcomer), 1);
    for (int round = 1; round <= 3; ++round) {
      ScreenPhase = 9;
      BattleFrame();
      ASSERT_TRUE(RoundRunning);
      for (int frame = 0; frame < 60; ++frame) {
        HostRoundFrame({&newcomer});
        ASSERT_EQ(Players[1].State, psPlaying) << "round " << round << ", frame " << frame;
        ASSERT_TRUE(RoundRunning) << "round " << round << ", frame " << frame;
      }
      // Every set went to the newcomer, with its own entry in it.
      EXPECT_GE(newcomer.InputSets().size(), static_cast<size_t>(60 * round - round));
      Players[0].State = psOut;  // the round ends with the newcomer standing
      HostRoundFrame({&newcomer});
      ASSERT_FALSE(RoundRunning);
      EXPECT_EQ(LastRound.Winner, 1);
      BattleFrame();  // the break after the round
      Players[0].State = psPlaying;
      HostReceives(1, Command(cmdChoice, 1, psPlaying));
      HostReceives(1, Command(cmdReady));
    }
    net.CloseAll();
    ResetGameState();
  }
}

}  // namespace
