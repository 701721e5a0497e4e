// Inputs sent ahead, on the in-memory seam: a host plays a scripted battle of two rounds
// with three clients (one of them leaving in the second round) whose inputs come plain
// (one per set received) or up to the window ahead, past each round's end too; the host
// plain, or taking its own input ahead as it does with clients of ours. The host sends
// the very same bytes whatever its clients and itself do, and a client that replays what
// the host sent it, plain or always the whole window ahead, runs the host's very frames.
// Over scripted links (half a round trip each way, each client's own clock, a stall) the
// host and the clients keep within their window and within a round trip and a frame,
// and a plain client among clients of ours is named as the one that sets the pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "battle/Random.h"
#include "scenes/BattleScene.h"
#include "scenes/Scenes.h"
#include "session/ClientSession.h"
#include "screens/RoundButtons.h"
#include "session/Silence.h"

namespace {

constexpr int Plain = 1;  // a client that sends one input per set it has received
constexpr int Ahead = SendAheadWindow;
constexpr int LeavingSlot = 3;
// In the second round it sends its inputs up to this one and leaves once the host has
// sent the set of that number: the departure comes with set LastInputBeforeLeaving + 1,
// whatever the host and the clients run ahead.
constexpr int LastInputBeforeLeaving = 40;

// Every player's buttons by the number of its input in the round: a walk, then a bomb
// laid and stood on, so that every round ends with everyone knocked out.
TInputEntry Scripted(int slot, int k) {
  if (k >= 95 && k < 95 + slot) return {0, btnDown};
  if (k == 100) return {btnA, btnA};
  return {0, 0};
}

// The sets of one client's packets, by round: each round's sets from its start on.
std::vector<std::vector<TInputSet>> SetsByRound(const std::vector<TReceived>& packets) {
  std::vector<std::vector<TInputSet>> rounds;
  for (const TReceived& r : packets) {
    if (r.Command() == cmdStart) rounds.emplace_back();
    if (r.IsInputSet() && !rounds.empty()) rounds.back().push_back(r.AsInputSet());
  }
  return rounds;
}

std::vector<uint64_t> Trace;
// The frame of the second round in which the leaving player left this machine's battle.
int32_t DepartedAtFrame = 0;
void RecordTrace() {
  Trace.push_back(StateHash());
  if (DepartedAtFrame == 0 && BattleRoundsStarted == 2 && Players[LeavingSlot].State == psEmpty) {
    DepartedAtFrame = RoundFrameNumber;
  }
}

// A client in memory: it answers grids, takes part in every round and sends its
// scripted inputs, at most `Window` ahead of the sets it has received; when the host's
// round ends, one that sends ahead has a few more inputs on the way. Over a link it
// sees what the host sent half a round trip late, the host gets what it sends half a
// round trip late, and it takes an input at most every FrameMs (its own clock).
struct TScriptedPeer {
  TPeer Peer;
  TMemoryTransport& Net;
  int Slot = 0;
  int Window = Plain;
  uint32_t HalfTripMs = 0;
  uint32_t FrameMs = 0;
  // A stall of the client's own in its first round, before it sends this input: it
  // sends nothing for StallMs.
  int StallAtInput = -1;
  uint32_t StallMs = 0, StalledUntil = 0;
  // The leaving client sends its whole window ahead to the last, past its departure.
  bool SendsPastItsDeparture = false;
  bool Gone = false;
  size_t Seen = 0;
  std::vector<uint32_t> CameAt;  // when each packet from the host reached the link
  std::deque<std::pair<uint32_t, std::vector<uint8_t>>> OnTheWay;
  bool InRound = false;
  int Round = 0;
  int Sets = 0;
  int Sent = 0;
  uint32_t StartAt = 0;

  TScriptedPeer(TMemoryTransport& net, int window) : Peer(net), Net(net), Window(window) {}

  bool Leaving() const { return Slot == LeavingSlot && Round == 2; }

  template <size_t N>
  void Send(const std::array<uint8_t, N>& bytes) {
    OnTheWay.push_back({Net.Now + HalfTripMs, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  void Deliver() {
    for (; !OnTheWay.empty() && OnTheWay.front().first <= Net.Now; OnTheWay.pop_front()) {
      Net.FromPeer(Peer.Handle, OnTheWay.front().second.data(), OnTheWay.front().second.size());
    }
  }

  void Step() {
    if (Gone) return;
    while (CameAt.size() < Peer.Packets.size()) CameAt.push_back(Net.Now);
    for (; Seen < Peer.Packets.size() && CameAt[Seen] + HalfTripMs <= Net.Now; ++Seen) {
      const TReceived& r = Peer.Packets[Seen];
      if (r.Command() == cmdGrid) Send(Command(cmdReady));
      if (r.Command() == cmdStart) {
        InRound = true;
        ++Round;
        Sets = Sent = 0;
        StartAt = Net.Now;
      }
      if (r.IsInputSet() && InRound) ++Sets;
    }
    if (InRound && Round == 1 && Sent == StallAtInput && StalledUntil == 0) StalledUntil = Net.Now + StallMs;
    if (StalledUntil != 0 && Net.Now < StalledUntil) {
      Deliver();
      return;
    }
    if (InRound && Leaving() && Sets > LastInputBeforeLeaving) {
      Deliver();
      Peer.Leave();
      Gone = true;
      return;
    }
    for (; InRound && Sent < Sets + Window && !(Leaving() && !SendsPastItsDeparture && Sent > LastInputBeforeLeaving) &&
           Net.Now >= StartAt + static_cast<uint32_t>(Sent) * FrameMs;
         ++Sent) {
      const TInputEntry e = Scripted(Slot, Sent);
      Send(Input(e.Pressed, e.Held, static_cast<int16_t>(Slot)));
    }
    Deliver();
  }
  void RoundEnded() {
    if (Gone) return;
    // Pressed and held, so that any of them applied anywhere would show.
    for (int i = 0; Window > Plain && i < 3; ++i) Send(Input(btnA | btnRight, btnA | btnRight, static_cast<int16_t>(Slot)));
    InRound = false;
    Send(Command(cmdChoice, Slot, psPlaying));
    Send(Command(cmdReady));
    Deliver();
  }
};

struct THostRun {
  std::vector<std::vector<TReceived>> PacketsTo;  // per client, in slot order
  std::vector<uint64_t> Trace;
  // Over links: the host's inputs taken in its first round, by number (the presses of
  // a frame whose input was not due folded into the next); how far ahead of its sets
  // the host's inputs ran at most; the most sets it sent in one frame; who set the pace.
  std::vector<TInputEntry> HostInputs;
  int MostAhead = 0;
  int MostSetsInAFrame = 0;
  int PaceSetter = -1;
  // At the first round's end: the most inputs a client had sent past the host's last set.
  int MostPastTheEnd = 0;
  int32_t DepartedAtFrame = 0;
};

// How a replaying client's sets come by the clock: set n a round trip after its input
// n, and never sooner than EveryMs after the set before (a host whose clock runs slower
// than the client's). No round trip: whenever the client cannot go on without one.
struct TSetPace {
  uint32_t RoundTripMs = 0;
  uint32_t EveryMs = 0;
};

// A client's link: its window, half its round trip, its own frame time.
struct TLink {
  int Window = Plain;
  uint32_t HalfTripMs = 0;
  uint32_t FrameMs = 0;
  int StallAtInput = -1;
  uint32_t StallMs = 0;
  bool SendsPastItsDeparture = false;
};

// The rounds buttons taken (host or client) once they are shown.
void TakePartWhenAsked() {
  if (!RoundRunning && ScreenPhase == 0 && RoundMenuShown) {
    LocalPlayer.State = psPlaying;
    ScreenPhase = 1;
  }
}

// One frame as the frame loop runs it, this machine's buttons the script's for the
// number of its input in the round.
void PlayFrame(int slot, const std::function<int()>& inputNumber) {
  AwaitFrameInputs();
  const TInputEntry e = RoundRunning ? Scripted(slot, inputNumber()) : TInputEntry{0, 0};
  LocalPlayer.Pressed = e.Pressed;
  LocalPlayer.Held = e.Held;
  InputTaken = true;
  SendLocalInput();
  BattleFrame();
  Transport().Pump(0);
}

class SendAheadTest : public ::testing::Test {
 protected:
  std::unique_ptr<TMemoryTransport> Net;
  TDrawTarget Draw;

  void SetUp() override { Fresh(); }
  void TearDown() override {
    Net->CloseAll();
    OnRuleFrameApplied = nullptr;
    SendAheadOffered = 0;
    SendAheadWanted = true;
    Net.reset();
    ResetGameState();
  }
  void Fresh() {
    if (Net) Net->CloseAll();
    Net.reset();
    Net = std::make_unique<TMemoryTransport>();
    ResetGameState();
    InstallScenes();
    SeedRandom(21);
    Trace.clear();
    DepartedAtFrame = 0;
    OnRuleFrameApplied = RecordTrace;
  }

  // The scripted battle, hosted here, with clients of these windows in slots 1, 2, 3;
  // the host plain, or taking its own input ahead as it does with a client of ours.
  THostRun Host(const std::vector<int>& windows, bool hostAhead = false) {
    std::vector<TLink> links;
    for (int w : windows) links.push_back({w});
    return Host(links, hostAhead, false);
  }

  // The same over links; `paced`: the host's frames take 30 ms each, and its waits let
  // the time pass while the clients go on. Presses of the host's own are by frame, one
  // bit of four in turn (bits no rule reads), so that each shows where it lands.
  THostRun Host(const std::vector<TLink>& links, bool hostAhead, bool paced, int rounds = 2) {
    Fresh();
    BeginHosting();
    HostRunsAhead = hostAhead;
    std::vector<std::unique_ptr<TScriptedPeer>> peers;
    for (const TLink& link : links) {
      peers.push_back(std::make_unique<TScriptedPeer>(*Net, link.Window));
      TScriptedPeer& p = *peers.back();
      p.Peer.Send(Command(cmdPlayerId));
      EXPECT_TRUE(PumpUntil([&] { return SlotOfConnection(p.Peer.Handle) > 0; }));
      p.Slot = SlotOfConnection(p.Peer.Handle);
      p.HalfTripMs = link.HalfTripMs;
      p.FrameMs = link.FrameMs;
      p.StallAtInput = link.StallAtInput;
      p.StallMs = link.StallMs;
      p.SendsPastItsDeparture = link.SendsPastItsDeparture;
      HostReceives(p.Slot, Command(cmdProfile, 0, 0xFF00FF00, 0));
      HostReceives(p.Slot, Command(cmdChoice, p.Slot, psPlaying));
      HostReceives(p.Slot, Command(cmdReady));
    }
    if (paced) {
      Net->OnIdle = [&] {
        for (auto& p : peers) p->Step();
      };
    }
    THostRun run;
    int hostInputs = 0, roundFrames = 0;
    uint16_t carried = 0;
    for (int frame = 0; frame < 8000 && BattleRoundsEnded < rounds; ++frame) {
      TakePartWhenAsked();
      const bool running = RoundRunning;
      const size_t setsBefore = peers[0]->Peer.InputSets().size();
      if (!paced) {
        PlayFrame(0, [&] { return hostInputs++; });
      } else {
        AwaitFrameInputs();
        const bool due = LocalInputDue();
        const uint16_t pressed = RoundRunning ? static_cast<uint16_t>(0x100 << (roundFrames++ % 4)) : 0;
        if (RoundRunning && BattleRoundsStarted == 1) {
          if (due) run.HostInputs.push_back({static_cast<uint16_t>(pressed | carried), 0});
          carried = due ? 0 : static_cast<uint16_t>(carried | pressed);
        }
        LocalPlayer.Pressed = pressed;
        LocalPlayer.Held = 0;
        InputTaken = true;
        SendLocalInput();
        BattleFrame();
        Transport().Pump(0);
        if (RoundRunning) run.MostAhead = std::max(run.MostAhead, InputsAheadOfConfirmed());
        Net->Now += 30;
      }
      const int setsInFrame = static_cast<int>(peers[0]->Peer.InputSets().size() - setsBefore);
      run.MostSetsInAFrame = std::max(run.MostSetsInAFrame, setsInFrame);
      if (!running && RoundRunning) hostInputs = roundFrames = 0;
      if (running && !RoundRunning) {
        // A round that ended in its frame F applied set F - 3; a plain host has sent
        // set F - 2 at most, and so may a host that runs ahead.
        const size_t sets = SetsByRound(peers[0]->Peer.Packets).back().size();
        EXPECT_LE(sets, static_cast<size_t>(RoundFrameNumber - 1)) << "sets past the end of round " << BattleRoundsEnded;
        if (BattleRoundsEnded == 1) {
          run.PaceSetter = PaceSetterOfLastRound();
          for (auto& p : peers) {
            const int sets = static_cast<int>(SetsByRound(p->Peer.Packets).back().size());
            run.MostPastTheEnd = std::max(run.MostPastTheEnd, p->Sent - sets);
          }
        }
        for (auto& p : peers) p->RoundEnded();
      }
      for (auto& p : peers) p->Step();
    }
    Net->OnIdle = nullptr;
    EXPECT_EQ(BattleRoundsEnded, rounds) << "the scripted rounds did not end";
    if (rounds >= 2 && links.size() >= 3) {
      EXPECT_EQ(Players[LeavingSlot].State, psEmpty);
    }
    for (auto& p : peers) run.PacketsTo.push_back(p->Peer.Packets);
    run.Trace = Trace;
    run.DepartedAtFrame = DepartedAtFrame;
    return run;
  }

  struct TClientRun {
    std::vector<uint64_t> Trace;
    int32_t DepartedAtFrame = 0;
    std::vector<std::vector<TInputEntry>> InputsSent;  // per round
    int MostAhead = 0;  // inputs sent beyond the sets received, at most
    uint32_t LastSetAt = 0;  // when the last set was released
    uint32_t LeftAt = 0;     // when this machine left the battle, if it did
  };

  // This machine as the client in `slot`, offered `window` (0: no offer), with what
  // the host sent that client: everything but the sets at once, and the sets only when
  // the client cannot go on without one, `burst` at a time.
  // With `pace`, the sets come by the clock instead (TSetPace).
  TClientRun Replay(const std::vector<TReceived>& fromHost, int slot, int window, int burst, int rounds = 2,
                    TSetPace pace = TSetPace()) {
    Fresh();
    TClientRun run;
    std::vector<uint32_t> sentAt;  // this round's inputs, when each went out
    Net->ConnectToHost([&](const uint8_t* d, size_t n) {
      if (n == InputPacketSize && (d[0] | (d[1] << 8)) == pkInput) {
        TInputPacket p;
        EXPECT_TRUE(DecodeInput(d, n, p));
        EXPECT_EQ(p.Player, slot);
        if (!run.InputsSent.empty()) run.InputsSent.back().push_back({p.Pressed, p.Held});
        sentAt.push_back(Net->Now);
      }
    });
    EnterBattleAsClient();
    SendAheadOffered = window;
    size_t next = 0;
    int setsReleased = 0;
    bool startOut = false;  // the next round's start is out, the round not yet begun
    // Releases what the host sent in order, up to `sets` input sets. Between rounds
    // (sets < 0) the sets the host sent in the frame its round ended come (they belong
    // to no frame); the next round's field, ready and start only once this machine has
    // chosen, as the host sends them; nothing after the start until the round starts.
    auto release = [&](int sets) {
      for (; next < fromHost.size() && !startOut; ++next) {
        const TReceived& r = fromHost[next];
        const int16_t c = r.Command();
        const bool afterChoice = c == cmdGrid || c == cmdReady || c == cmdStart;
        if (afterChoice && BattleRoundsStarted > 0 && (RoundRunning || ScreenPhase < 3)) break;
        if (r.IsInputSet() && sets == 0) break;
        if (r.IsInputSet() && sets > 0) {
          --sets;
          ++setsReleased;
        }
        if (r.IsInputSet()) run.LastSetAt = Net->Now;
        if (c == cmdStart) startOut = true;
        Net->FromHost(r.Bytes.data(), r.Bytes.size());
      }
    };
    uint32_t lastSetAt = 0;
    auto releaseByTheClock = [&] {
      while (RoundRunning && setsReleased < static_cast<int>(sentAt.size()) &&
             Net->Now >= std::max(sentAt[static_cast<size_t>(setsReleased)] + pace.RoundTripMs, lastSetAt + pace.EveryMs)) {
        lastSetAt = Net->Now;
        release(1);
      }
    };
    if (pace.RoundTripMs > 0) Net->OnIdle = releaseByTheClock;
    for (int frame = 0; frame < 8000 && !(next == fromHost.size() && BattleRoundsEnded == 2); ++frame) {
      // The host answers the introduction only once it has been sent.
      if (ConnState != cnSendProfile) release(RoundRunning || BattleRoundsStarted == 0 ? 0 : -1);
      if (pace.RoundTripMs > 0) {
        releaseByTheClock();
      } else if (RoundRunning && FrameInputsAwaited()) {
        const int ahead = static_cast<int>(run.InputsSent.back().size()) - setsReleased;
        if (ahead > run.MostAhead) run.MostAhead = ahead;
        release(burst);
      }
      TakePartWhenAsked();
      const bool running = RoundRunning;
      PlayFrame(slot, [&] { return run.InputsSent.empty() ? 0 : static_cast<int>(run.InputsSent.back().size()); });
      if (!running && RoundRunning) {
        run.InputsSent.emplace_back();
        setsReleased = 0;
        startOut = false;
        sentAt.clear();
      }
      if (pace.RoundTripMs > 0 && RoundRunning) run.MostAhead = std::max(run.MostAhead, InputsAheadOfConfirmed());
      EXPECT_FALSE(Net->Hung);
      if (Scene != scBattle) {
        run.LeftAt = Net->Now;
        break;
      }
      Net->Now += 30;  // the frame's pacing
    }
    Net->OnIdle = nullptr;
    run.DepartedAtFrame = DepartedAtFrame;
    EXPECT_EQ(BattleRoundsEnded, rounds) << "scene " << Scene << " phase " << ScreenPhase << " fed " << next << " of "
                                    << fromHost.size() << " conn " << ConnState << " running " << RoundRunning;
    run.Trace = Trace;
    return run;
  }
};

// Where two traces part, if they do.
testing::AssertionResult SameFrames(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return testing::AssertionFailure() << "frame " << i << " of the trace differs";
  }
  if (a.size() != b.size()) return testing::AssertionFailure() << a.size() << " frames against " << b.size();
  return testing::AssertionSuccess();
}

// Where two byte streams part, if they do.
testing::AssertionResult SamePackets(const std::vector<TReceived>& a, const std::vector<TReceived>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].Bytes != b[i].Bytes) {
      return testing::AssertionFailure() << "packet " << i << " differs: kind " << a[i].Kind() << " command "
                                         << a[i].Command() << " against kind " << b[i].Kind() << " command "
                                         << b[i].Command();
    }
  }
  if (a.size() != b.size()) return testing::AssertionFailure() << a.size() << " packets against " << b.size();
  return testing::AssertionSuccess();
}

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
