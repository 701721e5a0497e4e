// The host's session with clients in memory: admissions and departures come through
// the transport, each peer records what the host sends, and the clock is the
// transport's. Client packets are handed to the read handler directly, so their order
// against the host's own steps is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SessionFixture.h"
#include "scenes/BattleScene.h"
#include "finder/Matchmaking.h"
#include "scenes/Scenes.h"
#include "screens/TextLayer.h"
#include "screens/RoundButtons.h"
#include "session/HostSession.h"
#include "session/SessionEnd.h"
#include "session/Silence.h"

namespace {

class HostSessionTest : public ::testing::Test {
 protected:
  TMemoryTransport Net;
  TDrawTarget Draw;
  std::vector<std::unique_ptr<TPeer>> Peers;
  TPeer* PeerIn[MaxPlayers] = {};

  void SetUp() override {
    ResetGameState();
    InstallScenes();
    BeginHosting();
    ASSERT_EQ(Scene, scBattle);
  }
  void TearDown() override {
    Net.CloseAll();
    Peers.clear();
    std::fill(std::begin(PeerIn), std::end(PeerIn), nullptr);
    ResetGameState();
  }

  static int TakenSlots() {
    int n = 0;
    for (int s = 1; s < MaxPlayers; ++s) n += SlotSocket[s] > 0;
    return n;
  }

  // A new client that introduces itself by asking for its slot; its slot once the host
  // has admitted it, or -1 when it was refused.
  int Join() {
    int32_t before[MaxPlayers];
    std::copy(std::begin(SlotSocket), std::end(SlotSocket), before);
    const int taken = TakenSlots();
    Peers.push_back(std::make_unique<TPeer>(Net));
    TPeer& peer = *Peers.back();
    peer.Send(Command(cmdPlayerId));
    EXPECT_TRUE(PumpUntil([&] { return TakenSlots() > taken || peer.Closed; }));
    for (int s = 1; s < MaxPlayers; ++s) {
      if (SlotSocket[s] != before[s]) {
        PeerIn[s] = &peer;
        return s;
      }
    }
    return -1;
  }

  // A client with its player in the battle and its choice made.
  int JoinAndChoose(uint8_t choice = psPlaying) {
    const int s = Join();
    EXPECT_GT(s, 0);
    HostReceives(s, Command(cmdProfile, 0, 0xFF00FF00, 0));
    HostReceives(s, Command(cmdPlayerId));
    HostReceives(s, Command(cmdChoice, s, choice));
    HostReceives(s, Command(cmdReady));
    EXPECT_TRUE(Receives(*PeerIn[s], cmdChoice));  // and with it every relay before
    return s;
  }

  void Leave(int slot) {
    ASSERT_NE(PeerIn[slot], nullptr) << "no client of ours in slot " << slot;
    PeerIn[slot]->Leave();
    EXPECT_TRUE(PumpUntil([&] { return SlotSocket[slot] < 0; }));
  }

  // Waits until `peer` has received `n` packets of this command.
  static bool Receives(const TPeer& peer, int16_t command, size_t n = 1) {
    return PumpUntil([&] { return peer.Commands(command).size() >= n; });
  }

  // The head of one host frame, as the frame loop runs it.
  static void HostStep() { HostStartStep(); }
  int Other = 0;  // a client that stays in

  static void HostFrameHead(uint16_t pressed, uint16_t held) {
    ASSERT_TRUE(FrameReady);
    AwaitFrameInputs();
    LocalPlayer.Pressed = pressed;
    LocalPlayer.Held = held;
    InputTaken = true;
    SendLocalInput();
  }
};

TEST_F(HostSessionTest, AdmitsIntoTheLowestFreeSlot) {
  for (int s = 1; s <= 5; ++s) {
    EXPECT_EQ(Join(), s);
    EXPECT_EQ(SlotAck[s], ackWaiting);
  }
  Leave(5);
  Leave(2);
  EXPECT_EQ(SlotAck[2], ackNone);
  EXPECT_EQ(Scene, scBattle);
  EXPECT_EQ(Join(), 2);
  EXPECT_EQ(Join(), 5);
  EXPECT_EQ(Join(), 6);
}

TEST_F(HostSessionTest, RefusesConnectionsOutsideTheBreakBetweenRounds) {
  struct Case {
    const char* What;
    TScene Scene;
    int32_t Phase;
    bool Running;
    bool Full;
  };
  const Case cases[] = {
      {"another scene", scTitle, 0, false, false},
      {"handshake under way", scBattle, 3, false, false},
      {"round running", scBattle, 10, true, false},
      {"all nine client slots taken", scBattle, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (int s = 1; s < MaxPlayers; ++s) {
      SlotSocket[s] = c.Full ? 1000 + s : -1;
      SlotAck[s] = c.Full ? ackDone : ackNone;
    }
    Scene = c.Scene;
    ScreenPhase = c.Phase;
    RoundRunning = c.Running;
    Peers.push_back(std::make_unique<TPeer>(Net));
    EXPECT_TRUE(PumpUntil([&] { return Peers.back()->Closed; }));
    for (int s = 1; s < MaxPlayers; ++s) {
      EXPECT_EQ(SlotSocket[s], c.Full ? 1000 + s : -1) << "slot " << s;
      EXPECT_EQ(SlotAck[s], c.Full ? ackDone : ackNone) << "slot " << s;
    }
    // A refusal is no departure: the host stays where it was.
    EXPECT_EQ(Scene, c.Scene);
    EXPECT_EQ(RoundRunning, c.Running);
    EXPECT_FALSE(Disconnected);
  }
}

// The round menu shows on the host only while no client owes its choice; a lone host
// shows it at once, with only the leave button enabled.
// While a client owes its choice, the host's leave button stays alone.
TEST_F(HostSessionTest, RoundMenuWaitsForEveryClientsChoice) {
  int a = 0, b = 0;
  struct Step {
    const char* What;
    std::function<void()> Do;
    bool LeaveOnly;
    bool PlayEnabled;
  };
  const Step steps[] = {
      {"alone", [] {}, false, false},
      {"a client admitted", [&] { a = Join(); }, true, false},
      {"its profile", [&] { HostReceives(a, Command(cmdProfile, 0, 0xFF00FF00, 0)); }, true, false},
      {"its choice", [&] { HostReceives(a, Command(cmdChoice, a, psSitOut)); }, true, false},
      {"its acknowledgement", [&] { HostReceives(a, Command(cmdReady)); }, false, true},
      {"a second client admitted", [&] { b = Join(); }, true, false},
      {"the second one leaves", [&] { Leave(b); }, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    step.Do();
    BattleFrame();
    EXPECT_TRUE(RoundMenuShown);
    EXPECT_EQ(RoundMenuLeaveOnly, step.LeaveOnly);
    EXPECT_EQ(ScreenPhase, 0);
    EXPECT_EQ(RoundButtonEnabled(0), step.PlayEnabled);
    EXPECT_EQ(RoundButtonEnabled(1), step.PlayEnabled);
    EXPECT_TRUE(RoundButtonEnabled(2));
  }
}

// At its round buttons, and there only, the host says where friends join it, above the
// buttons, and that the matchmaking server is told of the game when one is set.
TEST_F(HostSessionTest, TheHostShowsHowToReachItAtTheRoundButtons) {
  static std::vector<std::pair<int, std::string>> lines;
  OnTextOut = [](int, int y, const char* utf8) { lines.emplace_back(y, utf8); };
  const auto addressLines = [] {
    std::vector<std::pair<int, std::string>> found;
    for (const auto& l : lines) {
      if (l.second.find("アドレス") != std::string::npos || l.second.find("マッチング") != std::string::npos) {
        found.push_back(l);
      }
    }
    return found;
  };
  for (bool lobby : {false, true}) {
    SCOPED_TRACE(lobby ? "with a matchmaking server" : "without");
    SetLobbyServer(lobby ? "198.18.0.9" : "");
    lines.clear();
    BattleFrame();
    ASSERT_TRUE(RoundMenuShown);
    const auto found = addressLines();
    ASSERT_FALSE(found.empty());
    for (const auto& l : found) EXPECT_LT(l.first + 20, 184) << l.second;
    EXPECT_EQ(found.back().second.find("マッチング") != std::string::npos, lobby);
  }
  SetLobbyServer("");
  // While a round runs nothing of it is drawn.
  JoinAndChoose();
  LocalPlayer.State = psPlaying;
  ScreenPhase = 9;
  BattleFrame();
  ASSERT_TRUE(RoundRunning);
  lines.clear();
  BattleFrame();
  EXPECT_TRUE(addressLines().empty());
  OnTextOut = nullptr;
}

// A host held by a client that has not chosen still leaves, by X as by its button:
// every connection closes as at any leaving, and the title is next.
TEST_F(HostSessionTest, AHostWaitingForAChoiceLeavesByX) {
  const int a = JoinAndChoose();
  const int b = Join();
  ASSERT_GT(b, 0);
  BattleFrame();
  ASSERT_TRUE(RoundMenuLeaveOnly);
  (void)TakeSessionEnd();
  LocalPlayer.Pressed = btnB;
  BattleFrame();
  LocalPlayer.Pressed = 0;
  BattleFrame();
  EXPECT_EQ(Scene, scTitle);
  EXPECT_EQ(Net.ConnectionCount(), 0);
  EXPECT_TRUE(PeerIn[a]->Closed && PeerIn[b]->Closed);
  EXPECT_EQ(TakeSessionEnd(), TSessionEnd::Left);
}

// A profile goes to everyone; the newcomer then meets every other player, in slot
// order, and learns who sits out.
TEST_F(HostSessionTest, ProfileIsRelayedAndTheNewcomerMeetsEveryone) {
  const int a = JoinAndChoose(psSitOut);
  const int b = Join();
  HostReceives(b, Command(cmdProfile, 2, 0xFF0000FF, 0));
  HostReceives(b, Command(cmdPlayerId));
  HostReceives(b, Command(cmdPlayerId));
  ASSERT_TRUE(Receives(*PeerIn[b], cmdPlayerId, 3));
  ASSERT_TRUE(Receives(*PeerIn[a], cmdProfile, 2));

  EXPECT_EQ(Players[b].State, psPlaying);
  EXPECT_EQ(Players[b].BodyType, 2);
  std::vector<std::vector<int32_t>> seen;  // command, A, B, C
  for (const TReceived& r : PeerIn[b]->Packets) {
    const TCommandPacket p = r.AsCommand();
    seen.push_back({p.Command, p.A, p.B, p.C});
  }
  const std::vector<std::vector<int32_t>> expected = {
      {cmdPlayerId, b, 0, 0},  // the request that introduced it
      {cmdProfile, 2, static_cast<int32_t>(0xFF0000FF), b},
      {cmdProfile, 0, static_cast<int32_t>(LocalPlayer.Colour), 0},
      {cmdProfile, 0, static_cast<int32_t>(0xFF00FF00), a},
      {cmdChoice, a, psSitOut, 0},
      {cmdPlayerId, b, 0, 0},
      {cmdPlayerId, b, 0, 0},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(PeerIn[a]->Commands(cmdProfile).back().C, b);
}

// A client's profile or choice while a round runs would change a player in the middle
// of the rules on the host alone; it is held until the round has ended.
TEST_F(HostSessionTest, ProfileAndChoiceDuringARoundWaitForItsEnd) {
  struct Case {
    const char* What;
    int16_t Command;
    uint8_t (*Observe)(const TPlayer&);
    uint8_t Before, After;
  };
  const Case cases[] = {
      {"choice", cmdChoice, [](const TPlayer& p) { return p.State; }, psPlaying, psSitOut},
      {"profile", cmdProfile, [](const TPlayer& p) { return p.BodyType; }, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const int s = JoinAndChoose();
    const TPeer& peer = *PeerIn[s];
    // The relays about player s, each with what it tells of the player.
    auto relays = [&] {
      std::vector<int32_t> told;
      for (const TCommandPacket& p : peer.Commands(c.Command)) {
        if (c.Command == cmdChoice && p.A == s) told.push_back(p.B);
        if (c.Command == cmdProfile && p.C == s) told.push_back(p.A);
      }
      return told;
    };
    const size_t before = relays().size();
    ScreenPhase = 9;
    BattleFrame();
    ASSERT_TRUE(RoundRunning);

    HostReceives(s, c.Command == cmdChoice ? Command(cmdChoice, s, c.After) : Command(cmdProfile, c.After, 0xFF00FF00, 0));
    // The answer to a later request shows that nothing was relayed before it.
    HostReceives(s, Command(cmdPlayerId));
    ASSERT_TRUE(Receives(peer, cmdPlayerId));
    EXPECT_EQ(relays().size(), before);
    EXPECT_EQ(c.Observe(Players[s]), c.Before);

    Players[0].State = psOut;  // leaves one player in play: the round ends
    BattleFrame();
    ASSERT_FALSE(RoundRunning);
    EXPECT_EQ(c.Observe(Players[s]), c.Before);
    BattleFrame();
    EXPECT_EQ(c.Observe(Players[s]), c.After);
    ASSERT_TRUE(PumpUntil([&] { return relays().size() > before; }));
    EXPECT_EQ(relays().size(), before + 1);
    EXPECT_EQ(relays().back(), c.After);

    Leave(s);
    ResetGameState();
    BeginHosting();
  }
}

// A block still burning from the last round burns on only here while a client waits
// for the start, so the scatter waits until every block has burnt out.
TEST_F(HostSessionTest, ScatterWaitsUntilNoBlockBurns) {
  auto softBlocks = [] { return std::count(FieldMap.begin(), FieldMap.end(), tiSoftBlock); };
  LocalPlayer.State = psPlaying;
  ScreenPhase = 1;
  FieldMap[CellIndex(3, 1)] = tiBurnLast - 1;
  for (int frame = 0; frame < 2; ++frame) {
    HostStartStep();
    EXPECT_EQ(ScreenPhase, 1);
    EXPECT_EQ(softBlocks(), 0);
    TickBurningBlocks();
  }
  ASSERT_EQ(FieldMap[CellIndex(3, 1)], tiFloor);
  HostStartStep();
  EXPECT_EQ(ScreenPhase, 2);
  EXPECT_GT(softBlocks(), 0);
}

TEST_F(HostSessionTest, LeavingClosesEveryConnectionAndSaysSo) {
  const int a = JoinAndChoose();
  const int b = JoinAndChoose();
  LocalPlayer.State = psEmpty;
  ScreenPhase = 1;
  (void)TakeSessionEnd();
  EXPECT_EQ(HostStartStep(), THostStep::Left);
  EXPECT_EQ(Scene, scTitle);
  EXPECT_EQ(Net.ConnectionCount(), 0);
  EXPECT_TRUE(PeerIn[a]->Closed && PeerIn[b]->Closed);
  EXPECT_EQ(TakeSessionEnd(), TSessionEnd::Left);
}

// A client leaving mid-round: the others are told first, the set it held up goes out
// at once with zeros for every absent slot, and the player leaves the battle on every
// machine in the frame that applies that set.
TEST_F(HostSessionTest, DepartureDuringARoundCompletesTheSetAndActsWithIt) {
  const int a = JoinAndChoose();
  const int b = JoinAndChoose();
  ScreenPhase = 9;
  BattleFrame();
  ASSERT_TRUE(RoundRunning);
  for (int s = 0; s < MaxPlayers; ++s) InputTable[s][0] = InputTable[s][1] = {0x3F, 0x3F};

  HostFrameHead(btnA, btnUp);
  HostReceives(a, Input(btnLeft, btnLeft));
  EXPECT_FALSE(FrameReady);
  Leave(b);
  EXPECT_TRUE(FrameReady);
  EXPECT_EQ(Players[b].State, psPlaying);
  ApplyFrameInputs();  // this frame applies the round start's half
  EXPECT_EQ(Players[b].State, psPlaying);

  const TPeer& peer = *PeerIn[a];
  ASSERT_TRUE(PumpUntil([&] { return !peer.InputSets().empty(); }));
  size_t announced = peer.Packets.size(), setAt = 0;
  for (size_t i = 0; i < peer.Packets.size(); ++i) {
    const TReceived& r = peer.Packets[i];
    if (r.Command() == cmdChoice && r.AsCommand().A == b && r.AsCommand().B == psEmpty) announced = i;
    if (r.IsInputSet()) setAt = i;
  }
  EXPECT_LT(announced, setAt);
  const TInputSet set = peer.InputSets().back();
  for (int s = 0; s < MaxPlayers; ++s) {
    SCOPED_TRACE(testing::Message() << "slot " << s);
    const uint16_t pressed = s == 0 ? btnA : s == a ? btnLeft : 0;
    const uint16_t held = s == 0 ? btnUp : s == a ? btnLeft : 0;
    EXPECT_EQ(set.Entries[s].Pressed, pressed);
    EXPECT_EQ(set.Entries[s].Held, held);
  }

  HostFrameHead(0, 0);
  ApplyFrameInputs();
  EXPECT_EQ(Players[b].State, psEmpty);
  EXPECT_EQ(Players[a].Held, btnLeft);
  EXPECT_EQ(Players[0].Pressed, btnA);
}

// ---------------------------------------------------------------- silence limit

class HostSilenceTest : public HostSessionTest {
 protected:

  // The host's round with clients a and b in it, this frame's set owed by both.
  void RunRound() {
    ScreenPhase = 5;
    StartWait = 30;
    BattleFrame();  // sends the start; every client owes its first input from now
    ASSERT_TRUE(RoundRunning);
    HostFrameHead(0, 0);
  }
  // Whether the slot's client is still in: not closed by the host, slot still held.
  bool StillIn(int slot) {
    Net.Deliver();
    return SlotSocket[slot] > 0 && !PeerIn[slot]->Closed;
  }
};

// Whatever a client owes by itself, it is closed once the limit has passed since the
// answer became due, and not a millisecond sooner; the others stay.
TEST_F(HostSilenceTest, AClientThatLeavesItsOwnAnswerOwedPastTheLimitIsClosed) {
  struct TCase {
    const char* What;
    std::function<int()> Owe;  // returns the slot that owes
  };
  const TCase cases[] = {
      {"its profile after its slot request", [this] { return Join(); }},
      {"its acknowledgement of the field",
       [this] {
         const int s = JoinAndChoose();
         LocalPlayer.State = psPlaying;
         ScreenPhase = 1;
         HostStep();
         HostStep();  // field sent
         EXPECT_EQ(ScreenPhase, 3);
         HostReceives(Other, Command(cmdReady));
         return s;
       }},
      {"its input while the round waits",
       [this] {
         const int s = JoinAndChoose();
         RunRound();
         HostReceives(Other, Input(btnUp, btnUp));
         EXPECT_FALSE(FrameReady);
         return s;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Other = JoinAndChoose();
    const uint32_t due = Net.Now;
    const int s = c.Owe();
    ASSERT_GT(s, 0);
    Net.Now = due + SilenceLimitMs - 1;
    HostDropSilentClients();
    EXPECT_TRUE(StillIn(s)) << "dropped before the limit";
    Net.Now = due + SilenceLimitMs;
    HostDropSilentClients();
    EXPECT_TRUE(PumpUntil([&] { return PeerIn[s]->Closed; })) << "not closed at the limit";
    EXPECT_EQ(SlotSocket[s], -1);
    EXPECT_TRUE(StillIn(Other));
    EXPECT_EQ(Scene, scBattle);
    if (RoundRunning) {
      // A departure as any other: announced to the others, then the set it held up.
      EXPECT_TRUE(PumpUntil([&] { return !PeerIn[Other]->InputSets().empty(); }));
      const auto gone = PeerIn[Other]->Commands(cmdChoice);
      ASSERT_FALSE(gone.empty());
      EXPECT_EQ(gone.back().A, s);
      EXPECT_EQ(gone.back().B, psEmpty);
    }
    TearDown();
    SetUp();
  }
}

// The round buttons have no limit, nor has a client that waits for the host's start;
// a client that answers slowly but steadily, a frame every 200 ms, is never dropped.
TEST_F(HostSilenceTest, ThinkingAtTheRoundButtonsAndSlowAnswersAreNeverSilence) {
  const int a = JoinAndChoose();
  Other = JoinAndChoose();
  // Both chose long ago; after a round their next choice is awaited at the buttons.
  for (int minute = 0; minute < 30; ++minute) {
    Net.Now += 60000;
    HostStep();
  }
  EXPECT_TRUE(StillIn(a) && StillIn(Other));
  LocalPlayer.State = psPlaying;
  ScreenPhase = 1;
  HostStep();
  HostStep();  // the field goes out; each answers just inside the limit
  for (int phase : {3, 4}) {
    Net.Now += SilenceLimitMs - 1;
    HostStep();
    EXPECT_EQ(ScreenPhase, phase);
    HostReceives(a, Command(cmdReady));
    HostReceives(Other, Command(cmdReady));
    HostStep();
  }
  EXPECT_EQ(ScreenPhase, 5);
  Net.Now += 3 * SilenceLimitMs;  // the clients wait for the start and say nothing
  HostStep();
  EXPECT_TRUE(StillIn(a) && StillIn(Other));

  RunRound();
  for (int frame = 0; frame < 150; ++frame) {
    Net.Now += 200;
    HostDropSilentClients();
    HostReceives(a, Input(0, 0));
    Net.Now += 200;
    HostDropSilentClients();
    HostReceives(Other, Input(0, 0));
    ASSERT_TRUE(FrameReady) << "frame " << frame;
    HostFrameHead(0, 0);
  }
  EXPECT_TRUE(StillIn(a) && StillIn(Other));
  EXPECT_TRUE(RoundRunning);
}

// The frame loop's wait ends by itself when a client has gone silent: the silent one
// leaves, the set goes out to the others, and the next frame begins.
TEST_F(HostSilenceTest, TheLockstepWaitEndsWhenTheSilentClientIsDropped) {
  const int a = JoinAndChoose();
  Other = JoinAndChoose();
  RunRound();
  HostReceives(Other, Input(btnA, btnA));
  const uint32_t from = Net.Now;
  AwaitFrameInputs();  // the time passes while nothing comes
  EXPECT_GE(Net.Now - from, SilenceLimitMs);
  EXPECT_LT(Net.Now - from, SilenceLimitMs + 2000);
  EXPECT_TRUE(PumpUntil([&] { return PeerIn[a]->Closed; }));
  EXPECT_EQ(Scene, scBattle);
  EXPECT_TRUE(RoundRunning);
  EXPECT_TRUE(PumpUntil([&] { return !PeerIn[Other]->InputSets().empty(); }));
  EXPECT_EQ(PeerIn[Other]->InputSets().back().Entries[Other].Pressed, btnA);
}

// The last client going silent ends the hosting, as its leaving does.
TEST_F(HostSilenceTest, TheLastClientGoingSilentEndsTheHosting) {
  JoinAndChoose();
  RunRound();
  AwaitFrameInputs();  // the time passes while nothing comes
  EXPECT_EQ(Scene, scTitle);
  EXPECT_FALSE(RoundRunning);
  EXPECT_TRUE(Disconnected);
}

}  // namespace
