// Nobody who is not a player can hold the host's battle: a connection that never
// introduces itself holds no slot, is sent nothing and ends nothing; a player who never
// chooses at the round buttons is dropped at the choice limit; and a source that keeps
// connecting without a word is refused for a while.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SessionFixture.h"
#include "scenes/BattleScene.h"
#include "scenes/Scenes.h"
#include "screens/RoundButtons.h"
#include "session/HostSession.h"
#include "session/Newcomers.h"
#include "session/SessionEnd.h"
#include "session/Silence.h"

namespace {

class StrangersTest : public THostFixture {
 protected:
  void SetUp() override {
    THostFixture::SetUp();
    (void)TakeSessionEnd();
  }
  void TearDown() override {
    THostFixture::TearDown();
    ChoiceLimitMs = 60000;
  }
  // A client that introduces itself and, unless told not to, chooses to take part.
  int Player(bool chooses = true) {
    TPeer& p = Connect();
    p.Send(Command(cmdProfile, 0, 0xFF00FF00, 0));
    p.Send(Command(cmdPlayerId));
    Net.Deliver();
    const int s = SlotOfConnection(p.Handle);
    EXPECT_GT(s, 0);
    if (chooses && s > 0) {
      HostReceives(s, Command(cmdChoice, s, psPlaying));
      HostReceives(s, Command(cmdReady));
    }
    return s;
  }
  static int TakenSlots() {
    int n = 0;
    for (int s = 1; s < MaxPlayers; ++s) n += SlotSocket[s] > 0;
    return n;
  }
};

TEST_F(StrangersTest, AConnectionThatNeverSpeaksHoldsNothingAndEndsNothing) {
  BattleFrame();
  ASSERT_TRUE(RoundMenuShown);
  TPeer& probe = Connect();
  BattleFrame();
  EXPECT_TRUE(RoundMenuShown) << "a silent connection hid the round buttons";
  EXPECT_EQ(TakenSlots(), 0);
  probe.Leave();
  Net.Deliver();
  BattleFrame();
  EXPECT_EQ(Scene, scBattle) << "a probe that closed ended the battle";
  EXPECT_EQ(TakeSessionEnd(), TSessionEnd::None);
  EXPECT_TRUE(probe.Packets.empty());
}

TEST_F(StrangersTest, ASilentConnectionIsSentNothingOfTheBattleAndClosedAtTheLimitAsNoDeparture) {
  const int a = Player();
  TPeer& silent = Connect();
  const int b = Player();
  ScreenPhase = 9;
  BattleFrame();
  ASSERT_TRUE(RoundRunning);
  EXPECT_TRUE(silent.Packets.empty()) << "profiles, choices or the start went to a stranger";
  const size_t toA = Peers[0]->Packets.size();
  Net.Now += SilenceLimitMs;
  HostDropSilentClients();
  EXPECT_TRUE(silent.Closed);
  EXPECT_EQ(SlotOfConnection(Peers[0]->Handle), a);
  EXPECT_EQ(SlotOfConnection(Peers[2]->Handle), b);
  EXPECT_EQ(Peers[0]->Packets.size(), toA) << "its closing was announced as a departure";
  EXPECT_TRUE(RoundRunning);
}

TEST_F(StrangersTest, AnIntroductionDuringARoundIsAdmittedAtTheNextBreak) {
  const int a = Player();
  TPeer& late = Connect();
  ScreenPhase = 9;
  BattleFrame();
  ASSERT_TRUE(RoundRunning);
  late.Send(Command(cmdProfile, 1, 0xFF0000FF, 0));
  late.Send(Command(cmdPlayerId));
  late.Send(Command(cmdPlayerId));
  Net.Deliver();
  EXPECT_EQ(SlotOfConnection(late.Handle), -1) << "a slot was taken in the middle of a round";
  EXPECT_FALSE(late.Closed);
  EndRoundExchange();  // the round's end, as the battle frame does it
  HostStartStep();
  const int s = SlotOfConnection(late.Handle);
  ASSERT_EQ(s, a + 1);
  EXPECT_EQ(Players[s].BodyType, 1);
  ASSERT_EQ(late.Commands(cmdPlayerId).size(), 1u);
  EXPECT_EQ(late.Commands(cmdPlayerId)[0].A, s);
}

TEST_F(StrangersTest, APlayerWhoNeverChoosesIsDroppedAtTheChoiceLimitAndTheOthersAreTold) {
  ChoiceLimitMs = 5000;
  const int honest = Player();
  const uint32_t from = Net.Now;
  const int idle = Player(false);
  BattleFrame();
  EXPECT_TRUE(RoundMenuShown && RoundMenuLeaveOnly) << "the host keeps its leave button alone";
  EXPECT_FALSE(RoundButtonEnabled(0));
  TChoiceWait w = HostChoiceWait();
  ASSERT_EQ(w.Slots, std::vector<int>{idle});
  EXPECT_EQ(w.MsLeft, ChoiceLimitMs);
  Net.Now = from + ChoiceLimitMs - 1;
  BattleFrame();
  EXPECT_EQ(SlotOfConnection(Peers[1]->Handle), idle);
  EXPECT_EQ(HostChoiceWait().MsLeft, 1u);
  Net.Now = from + ChoiceLimitMs;
  BattleFrame();
  EXPECT_TRUE(Peers[1]->Closed);
  EXPECT_EQ(SlotSocket[idle], -1);
  EXPECT_TRUE(RoundMenuShown) << "the round buttons still wait";
  BattleFrame();
  EXPECT_FALSE(RoundMenuLeaveOnly) << "with nobody waited for, all three";
  EXPECT_TRUE(HostChoiceWait().Slots.empty());
  const auto told = Peers[0]->Commands(cmdChoice);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().A, idle);
  EXPECT_EQ(told.back().B, psEmpty);
  EXPECT_EQ(SlotOfConnection(Peers[0]->Handle), honest);
}

TEST_F(StrangersTest, ASourceThatKeepsConnectingWithoutAWordIsRefusedForAWhile) {
  const TSourceAddress stranger = Ipv4Source(198, 18, 0, 9);
  for (int i = 0; i < TSourceStrikes::StrikesToRefuse; ++i) {
    TPeer& p = Connect(stranger);
    ASSERT_FALSE(p.Closed) << "refused before its strikes, at " << i;
    p.Leave();
    Net.Deliver();
  }
  EXPECT_TRUE(Connect(stranger).Closed) << "not refused";
  // The machine itself is never refused, however often it tries.
  for (int i = 0; i < 2 * TSourceStrikes::StrikesToRefuse; ++i) {
    TPeer& p = Connect();
    ASSERT_FALSE(p.Closed);
    p.Leave();
    Net.Deliver();
  }
  Net.Now += TSourceStrikes::RefuseMs;
  EXPECT_FALSE(Connect(stranger).Closed) << "refused for ever";
}

// Every client relayed by the matchmaking server comes from the relay's address: callers
// that leave without a word there (a flood on the relay's port) never get the next
// relayed player refused; the same address is refused again once no relay is named.
TEST_F(StrangersTest, TheRelaysAddressIsNeverRefused) {
  const TSourceAddress relay = Ipv4Source(198, 18, 0, 7);
  SpareRelaySource(relay);
  for (int i = 0; i < 3 * TSourceStrikes::StrikesToRefuse; ++i) {
    TPeer& p = Connect(relay);
    ASSERT_FALSE(p.Closed) << "the relay refused at " << i;
    p.Leave();
    Net.Deliver();
  }
  SpareRelaySource({});
  for (int i = 0; i < TSourceStrikes::StrikesToRefuse; ++i) {
    Connect(relay).Leave();
    Net.Deliver();
  }
  EXPECT_TRUE(Connect(relay).Closed) << "no relay named, yet not refused";
}

TEST_F(StrangersTest, ASourceThatKeepsJoiningWithoutChoosingIsRefusedForAWhile) {
  ChoiceLimitMs = 5000;
  Player();  // an honest one keeps the battle going
  const TSourceAddress stranger = Ipv4Source(198, 18, 0, 30);
  for (int i = 0; i < TSourceStrikes::StrikesToRefuse; ++i) {
    TPeer& p = Connect(stranger);
    ASSERT_FALSE(p.Closed) << "refused before its strikes, at " << i;
    p.Send(Command(cmdPlayerId));
    Net.Deliver();
    ASSERT_GT(SlotOfConnection(p.Handle), 0);
    Net.Now += ChoiceLimitMs;
    BattleFrame();
    ASSERT_TRUE(p.Closed) << "not dropped at the choice limit";
  }
  EXPECT_TRUE(Connect(stranger).Closed) << "not refused";
}

TEST_F(StrangersTest, ASourceWithAPlayerInTheBattleIsNeverRefused) {
  const TSourceAddress home = Ipv4Source(198, 18, 0, 20);
  TPeer& player = Connect(home);
  player.Send(Command(cmdPlayerId));
  Net.Deliver();
  ASSERT_GT(SlotOfConnection(player.Handle), 0);
  for (int i = 0; i < TSourceStrikes::StrikesToRefuse; ++i) {
    TPeer& p = Connect(home);
    p.Leave();
    Net.Deliver();
  }
  EXPECT_FALSE(Connect(home).Closed) << "a friend behind the same router was refused";
}

}  // namespace
