// A client whose host goes silent while it waits for what the host sends by itself (an
// input set, the start after its announcement) goes back to the title, says why, and
// closes its connection; a host that answers within the limit keeps it.
#include <gtest/gtest.h>

#include "scenes/BattleScene.h"
#include "session/ClientSession.h"
#include "session/Silence.h"
#include "platform/Clock.h"
#include "platform/ServerSocket.h"
#include "screens/Title.h"
#include "SessionFixture.h"

namespace {

uint32_t FakeNow = 0;
// Something the host does once the clock has reached a time (0: nothing).
uint32_t HostActsAt = 0;
std::function<void()> HostAct;
// Moves on by itself, for waits that loop until the limit has passed.
uint32_t RunningClock() {
  FakeNow += 500;
  if (HostActsAt != 0 && FakeNow >= HostActsAt) {
    HostActsAt = 0;
    HostAct();
  }
  return FakeNow;
}

class ClientSilenceTest : public ::testing::Test {
 protected:
  TDrawTarget Draw;
  TServerSocket Host;
  int32_t Conn = 0;
  bool HostSawClose = false;

  static void SetUpTestSuite() { InstallSocketHandlers(); }

  void SetUp() override {
    ResetGameState();
    FakeNow = 5000;
    SilenceClock = RunningClock;
    TitleNotice = nullptr;
    Host.OnClientConnect = [this](int32_t h) { Conn = h; };
    Host.OnClientDisconnect = [this](int32_t) { HostSawClose = true; };
    ASSERT_TRUE(Host.Open(0));
    OpenClient("127.0.0.1", Host.Port());
    ASSERT_TRUE(PumpUntil([&] { return Conn != 0 && ConnState == cnConnected; }));
    EnterBattle();
  }
  // In the battle as slot 1, beside the host's player.
  static void EnterBattle() {
    EnterBattleAsClient();
    ConnState = cnConnected;
    LocalPlayerId = 1;
    for (int s = 0; s < 2; ++s) SpawnPlayer(static_cast<uint8_t>(s), TestName, 0, 0xFFFFFFFFu);
  }
  void TearDown() override {
    CloseClient();
    Host.Close();
    SilenceClock = TickMs;
    HostActsAt = 0;
    ResetGameState();
  }

  template <size_t N>
  void HostSends(const std::array<uint8_t, N>& bytes) {
    Host.Send(Conn, bytes.data(), N);
  }
  void ExpectBackAtTheTitle(uint32_t from) {
    EXPECT_GE(FakeNow - from, ClientSilenceLimitMs());
    EXPECT_LT(FakeNow - from, ClientSilenceLimitMs() + 2000);
    EXPECT_EQ(Scene, scTitle);
    EXPECT_FALSE(RoundRunning);
    EXPECT_TRUE(Disconnected);
    ASSERT_NE(TitleNotice, nullptr);
    EXPECT_STREQ(TitleNotice, "ホストからの応答がありません。");
    EXPECT_TRUE(PumpUntil([&] { return HostSawClose; })) << "the connection stayed open";
  }
};

TEST_F(ClientSilenceTest, ASilentHostDuringARoundSendsTheClientToTheTitle) {
  ScreenPhase = 9;
  BattleFrame();
  ASSERT_TRUE(RoundRunning);
  AwaitFrameInputs();  // the round start's frame needs no set
  const uint32_t from = FakeNow;
  AwaitFrameInputs();
  ExpectBackAtTheTitle(from);
}

TEST_F(ClientSilenceTest, ASilentHostAfterAnnouncingTheStartSendsTheClientToTheTitle) {
  ScreenPhase = 3;
  HostSends(EncodeCommand(MakeCommand(cmdReady)));
  ASSERT_TRUE(PumpUntil([] { return GoReceived; }));
  const uint32_t from = FakeNow;
  ClientStartStep();
  ExpectBackAtTheTitle(from);
}

// The host waits out a silent client for its own limit and sends nothing meanwhile;
// its other clients must still be there when the set comes, whatever the limit.
TEST_F(ClientSilenceTest, AHostThatWaitsOutAnotherClientForItsOwnLimitKeepsThisOne) {
  for (const uint32_t limit : {1000u, 10000u, 30000u}) {
    SCOPED_TRACE(testing::Message() << "limit " << limit << " ms");
    SilenceLimitMs = limit;
    ScreenPhase = 9;
    BattleFrame();
    AwaitFrameInputs();
    TInputSet set;
    for (int i = 0; i < MaxPlayers; ++i) set.Entries[i].Player = static_cast<int16_t>(i);
    HostActsAt = FakeNow + limit + 750;  // dropped the other, sent the set, on its way
    HostAct = [&] { HostSends(EncodeInputSet(set)); };
    AwaitFrameInputs();
    EXPECT_EQ(HostActsAt, 0u);
    EXPECT_EQ(Scene, scBattle);
    EXPECT_TRUE(RoundRunning);
    EXPECT_EQ(TitleNotice, nullptr);
    EXPECT_FALSE(HostSawClose);
    EnterBattle();
  }
  SilenceLimitMs = 10000;
}

}  // namespace
