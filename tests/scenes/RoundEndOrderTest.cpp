// A host ends a round in the same frame as its clients, only sooner, and what it then
// sends (profiles and choices it held back while the round ran) can reach a client in
// that client's last frame of the round or just after it. Whenever they come, the
// client must end up where the host is: with every packet applied in the order it came.
#include <gtest/gtest.h>

#include <vector>

#include "scenes/BattleScene.h"
#include "session/ClientSession.h"
#include "SessionFixture.h"

namespace {

constexpr int Subject = 3;

struct TArrival {
  bool Profile;   // else a choice of B
  int32_t B;
  bool InLastFrame;  // else after the round's end, before the next frame
};

struct TCase {
  const char* Name;
  std::vector<TArrival> Arrivals;
  uint8_t Expected;
};

void Deliver(const TArrival& a) {
  const auto bytes = a.Profile ? Command(cmdProfile, 2, 0xFF102030, Subject) : Command(cmdChoice, Subject, a.B);
  CSockRead(bytes.data(), bytes.size());
}

void StartClientRound() {
  ResetGameState();
  EnterBattleAsClient();
  ConnState = cnConnected;
  LocalPlayerId = 1;
  for (int s = 0; s <= Subject; ++s) SpawnPlayer(static_cast<uint8_t>(s), TestName, 0, 0xFFFFFFFFu);
  ScreenPhase = 9;
  BattleFrame();
}

TEST(RoundEndOrderTest, ClientAppliesWhatCameAroundTheRoundsEndInArrivalOrder) {
  const TCase cases[] = {
      {"choice then profile in the last frame", {{false, psSitOut, true}, {true, 0, true}}, psPlaying},
      {"profile then choice in the last frame", {{true, 0, true}, {false, psSitOut, true}}, psSitOut},
      {"profile in the last frame, choice after it", {{true, 0, true}, {false, psSitOut, false}}, psSitOut},
      {"choice in the last frame, another after it", {{false, psSitOut, true}, {false, psPlaying, false}}, psPlaying},
      {"two choices in the last frame", {{false, psPlaying, true}, {false, psSitOut, true}}, psSitOut},
      {"a departure in the last frame", {{false, psEmpty, true}}, psEmpty},
      {"everything after the end", {{false, psSitOut, false}, {true, 0, false}}, psPlaying},
  };
  TMemoryTransport net;
  TDrawTarget draw;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartClientRound();
    ASSERT_TRUE(RoundRunning);

    for (const TArrival& a : c.Arrivals) {
      if (a.InLastFrame) Deliver(a);
    }
    for (int s = 0; s < Subject; ++s) Players[s].State = psOut;  // the subject alone: the round ends
    AwaitFrameInputs();
    BattleFrame();
    ASSERT_FALSE(RoundRunning);
    for (const TArrival& a : c.Arrivals) {
      if (!a.InLastFrame) Deliver(a);
    }
    BattleFrame();
    EXPECT_EQ(Players[Subject].State, c.Expected);
    // Nothing is left over to change the player again later.
    BattleFrame();
    EXPECT_EQ(Players[Subject].State, c.Expected);
  }
  ResetGameState();
}

// The host respawned the player after its round; here the round's last frame still
// runs without it, and ends as it did on the host.
TEST(RoundEndOrderTest, ProfileInTheLastFrameLeavesThatFrameAlone) {
  TMemoryTransport net;
  TDrawTarget draw;
  StartClientRound();
  ASSERT_TRUE(RoundRunning);
  for (int s = 0; s <= Subject; ++s) Players[s].State = s == 2 ? psPlaying : psOut;
  Deliver({true, 0, true});
  AwaitFrameInputs();
  BattleFrame();
  EXPECT_FALSE(RoundRunning);
  BattleFrame();
  EXPECT_EQ(Players[Subject].State, psPlaying);
  ResetGameState();
}

}  // namespace
