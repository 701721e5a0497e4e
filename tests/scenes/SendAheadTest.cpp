// Inputs sent ahead, on the in-memory seam: a host plays a scripted battle of two rounds
// with three clients (one of them leaving in the second round) whose inputs come plain
// (one per set received) or up to the window ahead, past each round's end too; the host
// plain, or taking its own input ahead as it does with clients of ours. The host sends
// the very same bytes whatever its clients and itself do, and a client that replays what
// the host sent it, plain or always the whole window ahead, runs the host's very frames.
// Over scripted links (half a round trip each way, each client's own clock, a stall) the
// host and the clients keep within their window and within a round trip and a frame,
// and a plain client among clients of ours is named as the one that sets the pace.
#include "ScriptedBattle.h"

#include <string>
#include <vector>

#include "screens/RoundButtons.h"

namespace {

class SendAheadTest : public TScriptedBattle {};

// Whatever its clients send ahead, the host sends every one of them the same bytes and
// runs the same frames: the n-th input of a round in the n-th set, what was sent past a
// round's end (and past a departure) in none.
TEST_F(SendAheadTest, TheHostSendsTheSameBytesWhetherItsClientsSendAheadOrNot) {
  const THostRun plain = Host({Plain, Plain, Plain});
  ASSERT_EQ(plain.PacketsTo.size(), 3u);
  ASSERT_GT(plain.Trace.size(), 200u);
  struct TMix {
    const char* What;
    std::vector<int> Windows;
    bool HostAhead;
  };
  const TMix mixes[] = {
      {"all ahead, the host plain", {Ahead, Ahead, Ahead}, false},
      {"one plain beside two ahead, the host plain", {Ahead, Plain, Ahead}, false},
      {"all ahead, the host too", {Ahead, Ahead, Ahead}, true},
      {"one plain beside two ahead, the host ahead", {Ahead, Plain, Ahead}, true},
      {"all plain, the host ahead", {Plain, Plain, Plain}, true},
  };
  for (const TMix& mix : mixes) {
    SCOPED_TRACE(mix.What);
    const THostRun run = Host(mix.Windows, mix.HostAhead);
    for (size_t c = 0; c < plain.PacketsTo.size(); ++c) {
      SCOPED_TRACE(testing::Message() << "bytes to client " << c + 1);
      EXPECT_TRUE(SamePackets(run.PacketsTo[c], plain.PacketsTo[c]));
    }
    EXPECT_TRUE(SameFrames(run.Trace, plain.Trace));
  }
}

// A client replaying what the host sent it runs the host's frames, its own inputs the
// script's, one per set: plain (with no offer, or one it does not take, as a computer
// player), or always the whole window ahead with the sets coming one or several at a
// time, through a departure that lands in the host's frame.
TEST_F(SendAheadTest, AClientThatSendsAheadRunsTheHostsFrames) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  struct TCase {
    const char* What;
    int Slot, Window, Burst;
    bool Wanted;
  };
  const TCase cases[] = {
      {"plain, no offer", 2, 0, 1, true},
      {"plain, the offer not taken", 2, Ahead, 1, false},
      {"ahead, sets one at a time", 1, Ahead, 1, true},
      {"ahead, sets in bursts of five", 1, Ahead, 5, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    SendAheadWanted = c.Wanted;
    const TClientRun run = Replay(hosted.PacketsTo[static_cast<size_t>(c.Slot - 1)], c.Slot, c.Window, c.Burst);
    SendAheadWanted = true;
    EXPECT_TRUE(SameFrames(run.Trace, hosted.Trace));
    EXPECT_EQ(run.MostAhead, c.Window > 0 && c.Wanted ? c.Window : 1);
    ASSERT_EQ(run.InputsSent.size(), 2u);
    for (const std::vector<TInputEntry>& round : run.InputsSent) {
      for (size_t k = 0; k < round.size(); ++k) {
        const TInputEntry want = Scripted(c.Slot, static_cast<int>(k));
        ASSERT_EQ(round[k].Pressed, want.Pressed) << "input " << k;
        ASSERT_EQ(round[k].Held, want.Held) << "input " << k;
      }
    }
  }
}

// A host that files this machine's inputs otherwise than they were sent (here, set 100
// of the first round without the bomb that input 100 laid) is caught: said on stderr,
// and from then on the round is played one input per set; the battle goes on.
TEST_F(SendAheadTest, AShiftedInputIsCaughtAndTheRoundGoesOnPlain) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  std::vector<TReceived> shifted = hosted.PacketsTo[0];
  int sets = 0;
  for (TReceived& r : shifted) {
    if (!r.IsInputSet() || sets++ != 100) continue;
    TInputSet set = r.AsInputSet();
    ASSERT_EQ(set.Entries[1].Pressed, btnA);
    set.Entries[1].Pressed = 0;
    const auto bytes = EncodeInputSet(set);
    r.Bytes.assign(bytes.begin(), bytes.end());
  }
  testing::internal::CaptureStderr();
  const TClientRun run = Replay(shifted, 1, Ahead, 5);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("set 100 does not carry this machine's input 100"), std::string::npos) << said;
  EXPECT_EQ(run.InputsSent.size(), 2u);
}

// A host gone silent in the middle of a round: a client that sends ahead plays on to
// the end of its window, then gives up once the host has been silent for the client's
// limit since its last set, as a plain client does, not the window's frames later.
TEST_F(SendAheadTest, AHostGoneSilentIsGivenUpOnAtTheLimitAfterItsLastSet) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  std::vector<TReceived> cut;
  int sets = 0;
  for (const TReceived& r : hosted.PacketsTo[0]) {
    if (r.IsInputSet() && ++sets > 60) break;
    cut.push_back(r);
  }
  testing::internal::CaptureStderr();
  const TClientRun run = Replay(cut, 1, Ahead, Ahead, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the host has been silent"), std::string::npos) << said;
  ASSERT_GT(run.LeftAt, 0u) << "still in the battle";
  EXPECT_GE(run.LeftAt - run.LastSetAt, ClientSilenceLimitMs());
  EXPECT_LE(run.LeftAt - run.LastSetAt, ClientSilenceLimitMs() + 100);
}


// The host of a battle with clients of ours takes its own input ahead of the sets: over
// a 400 ms round trip it runs the whole window ahead and no further; when a client that
// stalled comes back with a burst, several sets go out in one frame; and its input of
// every frame lands in one set exactly, in order, none doubled, none lost.
TEST_F(SendAheadTest, TheHostRunsItsOwnWindowAheadAndCatchesUpAfterAStall) {
  const THostRun run = Host({{Ahead, 200, 30, 50, 600}, {Ahead, 200, 30}}, true, true, 1);
  EXPECT_EQ(run.MostAhead, SendAheadWindow);
  EXPECT_GE(run.MostSetsInAFrame, 4);
  const std::vector<TInputSet> sets = SetsByRound(run.PacketsTo[0]).at(0);
  ASSERT_GT(sets.size(), 100u);
  ASSERT_LE(sets.size(), run.HostInputs.size());
  EXPECT_LE(run.HostInputs.size() - sets.size(), static_cast<size_t>(SendAheadWindow));
  for (size_t n = 0; n < sets.size(); ++n) {
    ASSERT_EQ(sets[n].Entries[0].Pressed, run.HostInputs[n].Pressed) << "set " << n;
    ASSERT_EQ(sets[n].Entries[0].Held, run.HostInputs[n].Held) << "set " << n;
  }
}

// Clocks drift: clients whose frames take a tenth longer than the host's, over a 100 ms
// round trip. Without a bound the host would run further and further ahead, to its
// whole window; it stays within one round trip and a frame, and a frame for the phase
// between the machines' frames.
constexpr int RoundTripAndAFrame(int ms) { return (ms + 29) / 30 + 1 + 1; }

TEST_F(SendAheadTest, AHostWhoseClockRunsFastStaysARoundTripAndAFrameAhead) {
  const THostRun run = Host({{Ahead, 50, 33}, {Ahead, 50, 33}}, true, true, 1);
  EXPECT_GE(run.MostAhead, 3) << "the host did not run ahead at all";
  EXPECT_LE(run.MostAhead, RoundTripAndAFrame(100));
  EXPECT_LT(run.MostAhead, SendAheadWindow);
}

// One plain client beside two that send ahead: the plain one holds every set to its
// round trip, and the host names it at the round buttons; every client runs the
// host's frames. With all of them sending ahead at the game's pace, nobody is named.
TEST_F(SendAheadTest, APlainClientAmongTwoThatSendAheadSetsThePaceAndIsNamed) {
  const THostRun mixed = Host({{Ahead, 50, 30}, {Plain, 50, 30}, {Ahead, 50, 30}}, true, true);
  EXPECT_EQ(mixed.PaceSetter, 2);
  struct TCase {
    const char* What;
    int Slot, Window;
  };
  const TCase cases[] = {{"the plain client", 2, 0}, {"a client that sends ahead", 1, Ahead}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TClientRun replay = Replay(mixed.PacketsTo[static_cast<size_t>(c.Slot - 1)], c.Slot, c.Window, 1);
    EXPECT_TRUE(SameFrames(replay.Trace, mixed.Trace));
  }
  const THostRun ahead = Host({{Ahead, 50, 30}, {Ahead, 50, 30}, {Ahead, 50, 30}}, true, true);
  EXPECT_EQ(ahead.PaceSetter, -1);
}

// A round that ends with the window in flight: over a 400 ms round trip, clients that
// always run their whole window ahead of the sets they have seen have half a window of
// inputs sent past the host's last set of the round (the other half of the window is
// the sets still on their way to them), and more (pressed and held) after its end. None of them is applied to anything: every set of
// every round carries each client's input of its number and nothing else, and a client
// that replays it, always the whole window ahead, runs the host's very frames.
TEST_F(SendAheadTest, InputsInFlightAtARoundsEndAreNeverApplied) {
  const TLink far{Ahead, 200, 0};
  const THostRun run = Host({far, far, far}, true, true);
  EXPECT_GE(run.MostPastTheEnd, SendAheadWindow / 2);
  const std::vector<std::vector<TInputSet>> rounds = SetsByRound(run.PacketsTo[0]);
  ASSERT_EQ(rounds.size(), 2u);
  for (size_t r = 0; r < rounds.size(); ++r) {
    for (size_t n = 0; n < rounds[r].size(); ++n) {
      for (int slot = 1; slot <= 3; ++slot) {
        const bool gone = r == 1 && slot == LeavingSlot && n > static_cast<size_t>(LastInputBeforeLeaving);
        const TInputEntry want = gone ? TInputEntry{0, 0} : Scripted(slot, static_cast<int>(n));
        ASSERT_EQ(rounds[r][n].Entries[slot].Pressed, want.Pressed) << "round " << r << " set " << n << " slot " << slot;
        ASSERT_EQ(rounds[r][n].Entries[slot].Held, want.Held) << "round " << r << " set " << n << " slot " << slot;
      }
    }
  }
  const TClientRun replay = Replay(run.PacketsTo[0], 1, Ahead, 1);
  EXPECT_TRUE(SameFrames(replay.Trace, run.Trace));
  EXPECT_EQ(replay.MostAhead, SendAheadWindow);
}

// The keys of a player still pressing as the picture snaps to the round buttons pick
// nothing for the buttons' first 16 live frames; then they work again.
TEST_F(SendAheadTest, KeysStillPressedAsTheRoundEndsPickNothingForHalfASecond) {
  Host({TLink{Ahead}, TLink{Ahead}}, true, false, 1);
  Net->Deliver();  // the clients' choices
  ASSERT_FALSE(RoundRunning);
  LocalPlayer.State = psSitOut;
  int liveFrames = 0;
  for (int f = 0; f < 60 && liveFrames < RoundMenuQuietAfterRound; ++f) {
    LocalPlayer.Pressed = (f % 2) != 0 ? btnA : btnRight;
    if (RoundMenuLive()) ++liveFrames;
    BattleFrame();
    ASSERT_EQ(ScreenPhase, 0) << "frame " << f;
    ASSERT_EQ(RoundButtonHighlighted(), -1) << "frame " << f;
  }
  ASSERT_EQ(liveFrames, RoundMenuQuietAfterRound);
  LocalPlayer.Pressed = btnRight;
  BattleFrame();
  EXPECT_EQ(RoundButtonHighlighted(), 0);
  LocalPlayer.Pressed = btnA;
  BattleFrame();
  EXPECT_EQ(LocalPlayer.State, psPlaying);
  EXPECT_NE(ScreenPhase, 0);
}

// A client whose host's clock runs a tenth slower than its own, over a 90 ms round
// trip: without a bound it would run further and further ahead, to its whole window;
// it stays within one round trip and a frame (and the frame for the phase), and still
// runs the host's very frames.
TEST_F(SendAheadTest, AClientWhoseClockRunsFastStaysARoundTripAndAFrameAhead) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  const TClientRun run = Replay(hosted.PacketsTo[0], 1, Ahead, 1, 2, {90, 33});
  EXPECT_GE(run.MostAhead, 3) << "the client did not run ahead at all";
  EXPECT_LE(run.MostAhead, RoundTripAndAFrame(90));
  EXPECT_TRUE(SameFrames(run.Trace, hosted.Trace));
}

// A host that runs ahead counts a client's silence from the last set it sent: a client
// with inputs queued owes nothing; one with none owes its next input from that set on,
// and leaves at the limit, not a millisecond sooner.
TEST_F(SendAheadTest, AHostThatRunsAheadDropsTheClientThatLeftItsSetsWaiting) {
  BeginHosting();
  HostRunsAhead = true;
  TPeer ahead(*Net), silent(*Net);
  const int a = JoinAndTakePart(ahead);
  const int b = JoinAndTakePart(silent);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ScreenPhase = 5;
  StartWait = 30;
  BattleFrame();  // the start, and the round with it
  ASSERT_TRUE(RoundRunning);
  for (int k = 0; k < SendAheadWindow; ++k) HostReceives(a, Input(0, btnUp));
  for (int k = 0; k < 3; ++k) HostReceives(b, Input(0, btnDown));
  uint32_t lastSet = 0;
  for (int frame = 0; frame < 20 && !FrameInputsAwaited(); ++frame) {
    const size_t before = ahead.InputSets().size();
    AwaitFrameInputs();
    LocalPlayer.Pressed = LocalPlayer.Held = 0;
    InputTaken = true;
    SendLocalInput();
    BattleFrame();
    if (ahead.InputSets().size() != before) lastSet = Net->Now;
    Net->Now += 30;
  }
  ASSERT_EQ(ahead.InputSets().size(), 3u) << "the host went on without the silent client's inputs";
  Net->Now = lastSet + SilenceLimitMs - 1;
  HostDropSilentClients();
  Net->Deliver();
  EXPECT_GT(SlotSocket[b], 0) << "dropped before the limit";
  Net->Now = lastSet + SilenceLimitMs;
  HostDropSilentClients();
  Net->Deliver();
  EXPECT_LT(SlotSocket[b], 0) << "not dropped at the limit";
  EXPECT_TRUE(silent.Closed);
  EXPECT_GT(SlotSocket[a], 0) << "the client with inputs queued was dropped";
  EXPECT_FALSE(ahead.Closed);
}

// A client that leaves with its whole window sent ahead of it: the host announces the
// departure before the set it binds it to (set k, by number in the round), and the
// player leaves in the frame that applies set k, on the host as on a client that
// always runs its whole window ahead and on a plain one.
TEST_F(SendAheadTest, ADepartureLandsWithItsNumberedSetOnEveryMachine) {
  TLink leaving{Ahead};
  leaving.SendsPastItsDeparture = true;
  const THostRun hosted = Host({TLink{Ahead}, TLink{Plain}, leaving}, true, false);
  // Set k: the first set of the second round after the announcement.
  int k = -1, sets = -1;
  bool announced = false;
  for (const TReceived& r : hosted.PacketsTo[0]) {
    if (r.Command() == cmdStart) sets = 0;
    if (r.Command() == cmdChoice && r.AsCommand().A == LeavingSlot && r.AsCommand().B == psEmpty) announced = true;
    if (!r.IsInputSet()) continue;
    if (announced && k < 0) k = sets;
    ++sets;
  }
  ASSERT_GE(k, LastInputBeforeLeaving);
  EXPECT_EQ(hosted.DepartedAtFrame, k + 3) << "the rules apply set n in the round's frame n + 3";
  struct TCase {
    const char* What;
    int Slot, Window;
  };
  const TCase cases[] = {{"the whole window ahead", 1, Ahead}, {"plain", 2, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TClientRun run = Replay(hosted.PacketsTo[static_cast<size_t>(c.Slot - 1)], c.Slot, c.Window, 1);
    EXPECT_EQ(run.DepartedAtFrame, hosted.DepartedAtFrame);
    EXPECT_TRUE(SameFrames(run.Trace, hosted.Trace));
  }
}

// A round that ends while the host catches up after a client's stall, its own inputs
// a window ahead: the host sends no set past the round's end that a plain host would
// not have sent (the harness checks it at every round's end), and the client that
// stalled runs the host's very frames.
TEST_F(SendAheadTest, ARoundThatEndsInACatchUpSendsNoSetPastItsEnd) {
  const THostRun run = Host({{Ahead, 200, 30, 295, 1000}, {Ahead, 200, 30}}, true, true, 1);
  EXPECT_GE(run.MostSetsInAFrame, 4);
  const TClientRun replay = Replay(run.PacketsTo[0], 1, Ahead, 1, 1);
  EXPECT_TRUE(SameFrames(replay.Trace, run.Trace));
}

// A client whose frames are shorter than the game's (fast play, no pacing) measures a
// round trip of fewer frames than it has inputs on the way: the frames that apply the
// sets then send nothing, and their presses ride on the next input sent. Every frame's
// press reaches the host once, none lost, none doubled, in the order pressed.
TEST_F(SendAheadTest, PressesOfFramesWhoseInputIsNotDueRideOnTheNext) {
  std::vector<TInputEntry> sent;
  std::vector<int> sentInFrame;
  int frame = 0;
  Net->ConnectToHost([&](const uint8_t* d, size_t n) {
    TInputPacket p;
    if (!DecodeInput(d, n, p)) return;
    sent.push_back({p.Pressed, p.Held});
    sentInFrame.push_back(frame);
  });
  LocalPlayerId = 1;
  Scene = scBattle;
  SendAheadOffered = SendAheadWindow;
  StartRound();
  std::vector<uint16_t> pressedByFrame;
  size_t setsGiven = 0;
  int framesHeldBack = 0;
  for (; frame < 80; ++frame) {
    // Set n comes six frames of 10 ms after input n.
    while (setsGiven < sent.size() && frame >= sentInFrame[setsGiven] + 6) {
      TInputEntry entries[MaxPlayers] = {};
      entries[1] = sent[setsGiven++];
      ClientFileInputSet(entries);
    }
    if (FrameInputsAwaited()) {
      Net->Now += 10;  // the frame waits
      continue;
    }
    const uint16_t pressed = static_cast<uint16_t>(0x100 << (frame % 4));
    pressedByFrame.push_back(pressed);
    if (!LocalInputDue() && RuleFramesDue(false) > 0) ++framesHeldBack;
    LocalPlayer.Pressed = pressed;
    LocalPlayer.Held = 0;
    SendLocalInput();
    for (int r = RuleFramesDue(false); r > 0; --r) ApplyFrameInputs();
    Net->Now += 10;
  }
  ASSERT_GT(pressedByFrame.size(), 40u);
  EXPECT_GT(framesHeldBack, 0) << "no frame held its input back";
  // Unfold the inputs sent into the frames that ran: each carries its own frame's press
  // and those of the frames held back just before it.
  size_t ran = 0;
  for (const TInputEntry& in : sent) {
    uint16_t left = in.Pressed;
    do {
      ASSERT_LT(ran, pressedByFrame.size()) << "a press that no frame made";
      ASSERT_NE(left & pressedByFrame[ran], 0) << "the press of frame " << ran << " is lost";
      left = static_cast<uint16_t>(left & ~pressedByFrame[ran]);
      ++ran;
    } while (left != 0);
  }
  // Only the frames held back after the last input sent have not gone out yet.
  EXPECT_LE(pressedByFrame.size() - ran, static_cast<size_t>(framesHeldBack));
}

}  // namespace
