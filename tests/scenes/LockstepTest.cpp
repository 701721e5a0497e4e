// The lockstep exchange, frame by frame, with the frame loop's steps called in order.
// Host tests give clients connection handles that no socket holds: what the host sends
// goes nowhere, and what it applies is what it sent.
#include <gtest/gtest.h>

#include "scenes/BattleScene.h"
#include "session/ClientSession.h"
#include "session/HostSession.h"
#include "SessionFixture.h"

namespace {

struct TButtons {
  uint16_t Pressed, Held;
};

class LockstepTest : public ::testing::Test {
 protected:
  TMemoryTransport Net;
  void SetUp() override { Fresh(); }
  void TearDown() override { ResetGameState(); }

  // A host between rounds with its own player in slot 0.
  static void Fresh() {
    ResetGameState();
    Scene = scBattle;
    SlotSocket[0] = 0;
    SlotAck[0] = ackDone;
    SpawnPlayer(0, TestName, 0, 0xFF808080u);
  }

  // A client of the host in `slot`, its player in `state`.
  static void HostClient(int slot, uint8_t state, bool connected = true) {
    SpawnPlayer(static_cast<uint8_t>(slot), TestName, 0, 0xFF808080u);
    Players[slot].State = state;
    if (connected) SlotSocket[slot] = 100 + slot;
  }

  // The head of one host frame: wait for the last set, read the buttons, file what
  // was held back.
  static void HostFrameHead(TButtons own = {0, 0}) {
    ASSERT_TRUE(FrameReady) << "the frame would wait for a set that cannot come";
    AwaitFrameInputs();
    LocalPlayer.Pressed = own.Pressed;
    LocalPlayer.Held = own.Held;
    InputTaken = true;
    SendLocalInput();
  }

  static void ExpectApplied(int slot, TButtons b) {
    EXPECT_EQ(Players[slot].Pressed, b.Pressed) << "slot " << slot;
    EXPECT_EQ(Players[slot].Held, b.Held) << "slot " << slot;
  }
};

// A client runs one frame ahead when the host's set reaches it before the host's own
// flip: its next input must wait for that flip, or the host would apply it a frame
// early and the machines would drift one frame apart.
TEST_F(LockstepTest, HostHoldsAnEarlyInputUntilItsNextFrame) {
  struct Case {
    bool Early1, Early2;
  };
  const Case cases[] = {{true, false}, {true, true}};
  const TButtons a1{btnA, btnUp}, a2{0, btnLeft}, b1{0, btnDown}, b2{btnA, btnRight};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "early " << c.Early1 << c.Early2);
    Fresh();
    HostClient(1, psPlaying);
    HostClient(2, psPlaying);
    StartRound();

    HostFrameHead();  // frame 1
    HostReceives(1, Input(a1.Pressed, a1.Held));
    HostReceives(2, Input(a2.Pressed, a2.Held));
    ASSERT_TRUE(FrameReady);
    if (c.Early1) HostReceives(1, Input(b1.Pressed, b1.Held));
    if (c.Early2) HostReceives(2, Input(b2.Pressed, b2.Held));
    ApplyFrameInputs();

    HostFrameHead();  // frame 2 applies frame 1's inputs, not the early ones
    EXPECT_EQ(FrameReady, c.Early1 && c.Early2);
    ApplyFrameInputs();
    ExpectApplied(1, a1);
    ExpectApplied(2, a2);
    if (!c.Early1) HostReceives(1, Input(b1.Pressed, b1.Held));
    if (!c.Early2) HostReceives(2, Input(b2.Pressed, b2.Held));
    ASSERT_TRUE(FrameReady);

    HostFrameHead();  // frame 3
    ApplyFrameInputs();
    ExpectApplied(1, b1);
    ExpectApplied(2, b2);
  }
}

TEST_F(LockstepTest, HostWaitsForEveryConnectedPlayerInTheRound) {
  struct Case {
    const char* What;
    uint8_t State;
    bool Connected;
    bool Waited;
  };
  const Case cases[] = {
      {"playing", psPlaying, true, true},
      {"sitting out", psSitOut, true, true},
      {"admitted, no profile yet", psEmpty, true, false},
      {"gone, its state not yet changed", psPlaying, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Fresh();
    HostClient(1, psPlaying);
    HostClient(2, c.State, c.Connected);
    StartRound();
    HostFrameHead();
    EXPECT_FALSE(FrameReady);
    HostReceives(1, Input(0, btnUp));
    EXPECT_EQ(FrameReady, !c.Waited);
    if (c.Waited) {
      HostReceives(2, Input(0, btnDown));
      EXPECT_TRUE(FrameReady);
    }
  }
}

// Inputs left over from the last round, in both halves, must not act in the frame in
// which the next round starts.
TEST_F(LockstepTest, RoundStartFrameAppliesNoInputs) {
  TMemoryTransport net;
  TDrawTarget draw;
  for (int32_t id : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "LocalPlayerId " << id);
    Fresh();
    LocalPlayerId = id;
    ConnState = cnConnected;
    for (int s = 1; s < 3; ++s) HostClient(s, psPlaying);
    for (int s = 0; s < MaxPlayers; ++s) {
      for (int half = 0; half < 2; ++half) {
        InputTable[s][half] = {btnA, btnRight};
        InputArrived[s][half] = 1;
      }
      Players[s].Pressed = btnA;
      Players[s].Held = btnRight;
    }
    const int32_t x0 = Players[0].X, x2 = Players[2].X;
    ScreenPhase = 9;
    BattleFrame();
    EXPECT_TRUE(RoundRunning);
    EXPECT_EQ(ScreenPhase, 10);
    for (int s = 0; s < MaxPlayers; ++s) ExpectApplied(s, {0, 0});
    EXPECT_EQ(Players[0].X, x0);
    EXPECT_EQ(Players[2].X, x2);
    for (const TBomb& b : Bombs) EXPECT_EQ(b.Active, 0);
  }
}

// A client files the set only for the players it knows: an absent slot's entries stay
// as they were, whatever the host put there.
TEST_F(LockstepTest, ClientSetLeavesAbsentSlotsUntouched) {
  LocalPlayerId = 1;
  HostClient(1, psPlaying, false);
  HostClient(3, psSitOut, false);
  StartRound();
  AwaitFrameInputs();
  const int p = InputParity;
  for (int s = 0; s < MaxPlayers; ++s) InputTable[s][p] = {0x0F0F, 0x0F0F};
  TInputSet set;
  for (int s = 0; s < MaxPlayers; ++s) {
    set.Entries[s].Pressed = static_cast<uint16_t>(s + 1);
    set.Entries[s].Held = static_cast<uint16_t>(0x100 + s);
    set.Entries[s].Player = static_cast<int16_t>(s);
  }
  FrameReady = false;
  const auto bytes = EncodeInputSet(set);
  CSockRead(bytes.data(), bytes.size());
  EXPECT_TRUE(FrameReady);
  for (int s = 0; s < MaxPlayers; ++s) {
    SCOPED_TRACE(testing::Message() << "slot " << s);
    const bool present = s == 0 || s == 1 || s == 3;
    EXPECT_EQ(InputArrived[s][p], present ? 1 : 0);
    EXPECT_EQ(InputTable[s][p].Pressed, present ? s + 1 : 0x0F0F);
    EXPECT_EQ(InputTable[s][p].Held, present ? 0x100 + s : 0x0F0F);
  }
}

// The host announces a departure before the set that carries it; the client changes
// the player in the frame that applies that set, as the host does.
TEST_F(LockstepTest, ClientDepartureTakesEffectWithTheNextSet) {
  LocalPlayerId = 1;
  HostClient(1, psPlaying, false);
  HostClient(2, psPlaying, false);
  StartRound();
  AwaitFrameInputs();
  const auto gone = Command(cmdChoice, 2, psEmpty);
  CSockRead(gone.data(), gone.size());
  ApplyFrameInputs();
  EXPECT_EQ(Players[2].State, psPlaying);
  const auto set = EncodeInputSet(TInputSet{});
  CSockRead(set.data(), set.size());
  EXPECT_EQ(Players[2].State, psPlaying);
  AwaitFrameInputs();
  ApplyFrameInputs();
  EXPECT_EQ(Players[2].State, psEmpty);
}

// With no set after the announcement the change waits for the round's end.
TEST_F(LockstepTest, ClientDepartureWithoutAFollowingSetTakesEffectAfterTheRound) {
  TMemoryTransport net;
  TDrawTarget draw;
  LocalPlayerId = 1;
  ConnState = cnConnected;
  HostClient(1, psPlaying, false);
  HostClient(2, psPlaying, false);
  ScreenPhase = 9;
  BattleFrame();
  const auto gone = Command(cmdChoice, 2, psEmpty);
  CSockRead(gone.data(), gone.size());
  Players[0].State = psOut;  // leaves slot 2 alone in play: the round ends
  Players[1].State = psOut;
  AwaitFrameInputs();
  BattleFrame();
  ASSERT_FALSE(RoundRunning);
  EXPECT_EQ(Players[2].State, psPlaying);  // the round's last frame ran with it
  BattleFrame();
  EXPECT_EQ(Players[2].State, psEmpty);
  EXPECT_EQ(Players[1].State, psPlaying);
}

}  // namespace
