// A client whose host goes silent while it waits for what the host sends by itself (an
// input set, the start after its announcement) goes back to the title, says why, and
// closes its connection; a host that answers within the limit keeps it.
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "scenes/BattleScene.h"
#include "scenes/Scenes.h"
#include "screens/Title.h"
#include "session/ClientSession.h"
#include "session/SessionEnd.h"
#include "session/Silence.h"

namespace {

class ClientSilenceTest : public ::testing::Test {
 protected:
  TMemoryTransport Net;
  TDrawTarget Draw;
  // Something the host does once the clock has reached a time (0: nothing).
  uint32_t HostActsAt = 0;
  std::function<void()> HostAct;

  void SetUp() override {
    ResetGameState();
    (void)TakeSessionEnd();
    TitleNotice = nullptr;
    Net.ConnectToHost([](const uint8_t*, size_t) {});
    Net.OnIdle = [this] {
      if (HostActsAt != 0 && Net.Now >= HostActsAt) {
        HostActsAt = 0;
        HostAct();
      }
    };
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
    Net.CloseHost();
    ResetGameState();
  }

  template <size_t N>
  void HostSends(const std::array<uint8_t, N>& bytes) {
    Net.FromHost(bytes.data(), N);
  }
  void ExpectBackAtTheTitle(uint32_t from) {
    EXPECT_GE(Net.Now - from, ClientSilenceLimitMs());
    EXPECT_LT(Net.Now - from, ClientSilenceLimitMs() + 2000);
    EXPECT_EQ(Scene, scTitle);
    EXPECT_FALSE(RoundRunning);
    EXPECT_TRUE(Disconnected);
    EXPECT_FALSE(Net.IsOpen(TMemoryTransport::ToHost)) << "the connection stayed open";
    SceneFunctions[scTitle]();  // the title says why
    ASSERT_NE(TitleNotice, nullptr);
    EXPECT_STREQ(TitleNotice, "ホストからの応答がありません。");
  }
};

TEST_F(ClientSilenceTest, ASilentHostDuringARoundSendsTheClientToTheTitle) {
  ScreenPhase = 9;
  BattleFrame();
  ASSERT_TRUE(RoundRunning);
  AwaitFrameInputs();  // the round start's frame needs no set
  const uint32_t from = Net.Now;
  AwaitFrameInputs();
  ExpectBackAtTheTitle(from);
}

TEST_F(ClientSilenceTest, ASilentHostAfterAnnouncingTheStartSendsTheClientToTheTitle) {
  ScreenPhase = 3;
  HostSends(EncodeCommand(MakeCommand(cmdReady)));
  ASSERT_TRUE(PumpUntil([] { return GoReceived; }));
  const uint32_t from = Net.Now;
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
    HostActsAt = Net.Now + limit + 750;  // dropped the other, sent the set, on its way
    HostAct = [&] { HostSends(EncodeInputSet(set)); };
    AwaitFrameInputs();
    EXPECT_EQ(HostActsAt, 0u);
    EXPECT_EQ(Scene, scBattle);
    EXPECT_TRUE(RoundRunning);
    EXPECT_EQ(TakeSessionEnd(), TSessionEnd::None);
    EXPECT_TRUE(Net.IsOpen(TMemoryTransport::ToHost));
    EnterBattle();
  }
  SilenceLimitMs = 10000;
}

}  // namespace
