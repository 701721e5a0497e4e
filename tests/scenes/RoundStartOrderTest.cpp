// A client may receive the host's start of a round and, before it has run that round's
// first frame, what the host sent after it: a departure during the round, or (when the
// round ended at once on the host) the choices and profiles of the next break. None of
// them may act before this client's round has reached the point where it acted on the
// host.
#include <gtest/gtest.h>

#include "scenes/BattleScene.h"
#include "session/ClientSession.h"
#include "SessionFixture.h"

namespace {

constexpr int Subject = 3;

void Receive(int16_t command, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  const auto bytes = Command(command, a, b, c);
  CSockRead(bytes.data(), bytes.size());
}

void ReceiveEmptyInputSet() {
  TInputSet set;
  for (int i = 0; i < MaxPlayers; ++i) set.Entries[i].Player = static_cast<int16_t>(i);
  const auto bytes = EncodeInputSet(set);
  CSockRead(bytes.data(), bytes.size());
}

// A client between rounds that has chosen and reported ready, and has heard the host's
// ready: it waits for the start. `states` are the players of slots 0..Subject.
void AwaitStart(const std::array<uint8_t, Subject + 1>& states) {
  ResetGameState();
  EnterBattleAsClient();
  ConnState = cnConnected;
  LocalPlayerId = 1;
  for (int s = 0; s <= Subject; ++s) {
    SpawnPlayer(static_cast<uint8_t>(s), TestName, 0, 0xFFFFFFFFu);
    Players[s].State = states[s];
  }
  ScreenPhase = 3;
  Receive(cmdReady);
}

// The host plays alone, so its round ended in its first frame; the break's packets
// came before this client ran that frame.
TEST(RoundStartOrderTest, TheNextBreaksPacketsWaitForARoundThatEndsAtOnce) {
  struct TCase {
    const char* Name;
    int16_t Command;
    int Slot;
    uint8_t After;  // the slot's state once the round has ended here
  };
  const TCase cases[] = {
      {"a choice to take part", cmdChoice, Subject, psPlaying},
      {"a newcomer's profile", cmdProfile, Subject + 1, psPlaying},
  };
  TMemoryTransport net;
  TDrawTarget draw;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    AwaitStart({psPlaying, psSitOut, psSitOut, psSitOut});
    Receive(cmdStart);
    if (c.Command == cmdChoice) {
      Receive(cmdChoice, c.Slot, psPlaying);
    } else {
      Receive(cmdProfile, 2, 0xFF102030, c.Slot);
    }
    BattleFrame();
    EXPECT_EQ(BattleRoundsStarted, 1);
    EXPECT_EQ(BattleRoundsEnded, 1) << "the round must end in its first frame, as on the host";
    EXPECT_FALSE(RoundRunning);
    BattleFrame();
    EXPECT_EQ(Players[c.Slot].State, c.After);
  }
  ResetGameState();
}

// A client left in the round's first frame on the host; the host binds its going to the
// next input set, and so must this client, however early the news came.
TEST(RoundStartOrderTest, ADepartureBeforeTheFirstFrameTakesEffectWithTheNextSet) {
  TMemoryTransport net;
  TDrawTarget draw;
  AwaitStart({psPlaying, psPlaying, psPlaying, psPlaying});
  Receive(cmdStart);
  Receive(cmdChoice, 2, psEmpty);
  BattleFrame();  // frame 1
  ASSERT_TRUE(RoundRunning);
  EXPECT_EQ(Players[2].State, psPlaying);
  AwaitFrameInputs();
  BattleFrame();  // frame 2 applies nothing: no input came before it
  EXPECT_EQ(Players[2].State, psPlaying);
  ReceiveEmptyInputSet();
  AwaitFrameInputs();
  BattleFrame();  // frame 3 applies the set, and the departure with it
  EXPECT_EQ(Players[2].State, psEmpty);
  ResetGameState();
}

}  // namespace
