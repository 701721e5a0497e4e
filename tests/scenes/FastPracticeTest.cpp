// Fast practice is offered only once this machine's player is out of the round, only
// this machine's computer players stand, and every connection is one of them; holding
// the choose button then plays fast, and the "»" says so.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "scenes/BattleScene.h"
#include "scenes/FastPractice.h"
#include "scenes/Scenes.h"
#include "session/Newcomers.h"
#include "screens/TextLayer.h"

namespace {

std::vector<std::string> Texts;

class FastPracticeTest : public THostFixture {
 protected:
  void SetUp() override {
    THostFixture::SetUp();
    OnTextOut = [](int, int, const char* utf8) { Texts.emplace_back(utf8); };
  }
  void TearDown() override {
    OnTextOut = nullptr;
    LocalComputerPlayers = 0;
    FastPlayOn = false;
    THostFixture::TearDown();
  }

  // A client from `from` that introduces itself and takes part.
  int Join(const TSourceAddress& from) { return JoinAndTakePart(Connect(from)); }

  // One host frame of the round, with the texts it drew.
  void HostFrame(uint16_t held) {
    std::vector<TPeer*> peers;
    for (auto& p : Peers) peers.push_back(p.get());
    Texts.clear();
    HostRoundFrame(peers, held);
  }
  static bool Shown(const std::string& piece) {
    for (const std::string& t : Texts) {
      if (t.find(piece) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(FastPracticeTest, OfferedOnlyOnceTheHostIsOutAndOnlyItsComputerPlayersAreThere) {
  struct TCase {
    const char* What;
    uint8_t HostState;                   // the host's player in the round
    TSourceAddress SecondFrom;           // where the second client comes from
    int ComputerPlayers;                 // how many this machine runs
    bool ExtraConnection;                // one more connection, without a slot yet
    bool Offered;
  };
  const TSourceAddress loop4 = Ipv4Source(127, 0, 0, 1);
  const TSourceAddress loop6 = TMemoryTransport::LoopbackSource();
  const TCase cases[] = {
      {"out, two computer players", psOut, loop4, 2, false, true},
      {"sitting out", psSitOut, loop6, 2, false, true},
      {"still standing", psPlaying, loop4, 2, false, false},
      {"a friend from another machine", psOut, Ipv4Source(198, 18, 0, 5), 2, false, false},
      {"a friend still connecting", psOut, loop4, 2, true, false},
      {"one computer player ended", psOut, loop4, 1, false, false},
      {"no computer players", psOut, loop4, 0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    ASSERT_EQ(Join(loop4), 1);
    ASSERT_EQ(Join(c.SecondFrom), 2);
    if (c.ExtraConnection) {
      Peers.push_back(std::make_unique<TPeer>(Net));
      Net.Deliver();
    }
    LocalComputerPlayers = c.ComputerPlayers;
    LocalPlayer.State = c.HostState == psSitOut ? psSitOut : psPlaying;
    Players[0].State = LocalPlayer.State;
    ScreenPhase = 9;
    BattleFrame();
    ASSERT_TRUE(RoundRunning);
    if (c.HostState == psOut) Players[0].State = psOut;
    HostFrame(0);
    ASSERT_TRUE(RoundRunning);
    EXPECT_EQ(FastPlayOffered(), c.Offered);
    EXPECT_FALSE(FastPlayOn) << "not without the button";
    EXPECT_EQ(Shown("早送り"), c.Offered) << "the hint while it is offered";
    HostFrame(btnA);
    EXPECT_EQ(FastPlayOn, c.Offered);
    EXPECT_EQ(Shown("»"), c.Offered);
    EXPECT_FALSE(Shown("早送り")) << "the hint gives way to the mark";
    HostFrame(0);
    EXPECT_FALSE(FastPlayOn) << "the button let go";
  }
}

// The round's end ends fast play: the break between rounds runs at the ordinary pace.
TEST_F(FastPracticeTest, TheRoundsEndEndsFastPlay) {
  ASSERT_EQ(Join(Ipv4Source(127, 0, 0, 1)), 1);
  ASSERT_EQ(Join(Ipv4Source(127, 0, 0, 1)), 2);
  LocalComputerPlayers = 2;
  ScreenPhase = 9;
  BattleFrame();
  Players[0].State = psOut;
  HostFrame(btnA);
  ASSERT_TRUE(FastPlayOn);
  Players[2].State = psOut;  // one computer player stands alone: the round is over
  HostFrame(btnA);
  EXPECT_FALSE(RoundRunning);
  EXPECT_FALSE(FastPlayOn);
  EXPECT_FALSE(Shown("»"));
}

}  // namespace
