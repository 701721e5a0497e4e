// A scripted battle on the in-memory seam: a host plays two rounds with three clients
// (one of them leaving in the second round) whose inputs come plain (one per set
// received) or up to the window ahead, past each round's end too; the host plain, or
// taking its own input ahead as it does with clients of ours; over scripted links (half
// a round trip each way, each client's own clock, a stall) if a test wants. And a client
// that replays what the host sent one of them, the sets held back and released as a test
// chooses, or by the clock. Every machine records its confirmed frames (the trace).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SessionFixture.h"
#include "battle/Random.h"
#include "scenes/BattleScene.h"
#include "scenes/Prediction.h"
#include "scenes/Scenes.h"
#include "session/ClientSession.h"
#include "session/Silence.h"

constexpr int Plain = 1;  // a client that sends one input per set it has received
constexpr int Ahead = SendAheadWindow;
constexpr int LeavingSlot = 3;
// In the second round it sends its inputs up to this one and leaves once the host has
// sent the set of that number: the departure comes with set LastInputBeforeLeaving + 1,
// whatever the host and the clients run ahead.
constexpr int LastInputBeforeLeaving = 40;

// Every player's buttons by the number of its input in the round: a walk, then a bomb
// laid and stood on, so that every round ends with everyone knocked out.
inline TInputEntry Scripted(int slot, int k) {
  if (k >= 95 && k < 95 + slot) return {0, btnDown};
  if (k == 100) return {btnA, btnA};
  return {0, 0};
}

// The sets of one client's packets, by round: each round's sets from its start on.
inline std::vector<std::vector<TInputSet>> SetsByRound(const std::vector<TReceived>& packets) {
  std::vector<std::vector<TInputSet>> rounds;
  for (const TReceived& r : packets) {
    if (r.Command() == cmdStart) rounds.emplace_back();
    if (r.IsInputSet() && !rounds.empty()) rounds.back().push_back(r.AsInputSet());
  }
  return rounds;
}

// The state the rules read and the pictures they write (the quads a frame moves on), in
// one hash: a frame run ahead that left anything of itself behind shows here.
inline uint64_t PictureHash() {
  uint64_t h = StateHash();
  auto mix = [&h](const TQuad& q) {
    const auto* b = reinterpret_cast<const uint8_t*>(&q);
    for (size_t i = 0; i < sizeof q; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  };
  for (const TPlayer& p : Players) {
    if (p.State == psEmpty) continue;
    mix(p.BodyQuad);
    mix(p.FaceQuad);
    mix(p.ShadowQuad);
    h = (h ^ p.WalkFrame) * 0x100000001b3ull;
  }
  for (const TBomb& b : Bombs) {
    if (b.Active != 0) mix(b.Quad);
  }
  for (const TBlastEffect& e : BlastEffects) {
    if (e.Active != 0) mix(e.Quad);
  }
  for (const TQuad& q : CellQuads) mix(q);
  for (const TItemCell& c : ItemCells) mix(c.Quad);
  if (CountdownShown) mix(CountdownQuad);
  return (h ^ static_cast<uint64_t>(Countdown)) * 0x100000001b3ull;
}

// One confirmed frame as a machine's rules left it.
struct TFrameRecord {
  int32_t Round, Frame;
  uint64_t Hash;
  uint16_t Present;   // the slots taken
  int32_t X1, Y1;     // slot 1's character
};
inline std::vector<uint64_t> Trace;
inline std::vector<TFrameRecord> Frames;
// The frame of the second round in which the leaving player left this machine's battle.
inline int32_t DepartedAtFrame = 0;
inline void RecordTrace() {
  Trace.push_back(PictureHash());
  Frames.push_back({BattleRoundsStarted, RoundFrameNumber, Trace.back(), PresentPlayers(), Players[1].X, Players[1].Y});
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
  std::vector<TFrameRecord> Frames;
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
inline void TakePartWhenAsked() {
  if (!RoundRunning && ScreenPhase == 0 && RoundMenuShown) {
    LocalPlayer.State = psPlaying;
    ScreenPhase = 1;
  }
}

// One frame as the frame loop runs it, this machine's buttons the script's for the
// number of its input in the round.
inline void PlayFrame(int slot, const std::function<int()>& inputNumber) {
  AwaitFrameInputs();
  const TInputEntry e = RoundRunning ? Scripted(slot, inputNumber()) : TInputEntry{0, 0};
  LocalPlayer.Pressed = e.Pressed;
  LocalPlayer.Held = e.Held;
  InputTaken = true;
  SendLocalInput();
  BattleFrame();
  Transport().Pump(0);
}

class TScriptedBattle : public ::testing::Test {
 protected:
  std::unique_ptr<TMemoryTransport> Net;
  TDrawTarget Draw;

  void SetUp() override { Fresh(); }
  void TearDown() override {
    Net->CloseAll();
    OnRuleFrameApplied = nullptr;
    OnPictureReady = nullptr;
    PictureRunsAhead = true;
    AfterFrame = nullptr;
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
    Frames.clear();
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
    run.Frames = Frames;
    run.DepartedAtFrame = DepartedAtFrame;
    return run;
  }

  struct TClientRun;
  // Called after every frame a replaying client plays, with what it has sent so far.
  std::function<void(const TClientRun&)> AfterFrame;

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
        // As a host would: no set before this machine's input of its number.
        release(std::max(0, std::min(burst, ahead)));
      }
      TakePartWhenAsked();
      const bool running = RoundRunning;
      PlayFrame(slot, [&] { return run.InputsSent.empty() ? 0 : static_cast<int>(run.InputsSent.back().size()); });
      if (AfterFrame) AfterFrame(run);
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
inline testing::AssertionResult SameFrames(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return testing::AssertionFailure() << "frame " << i << " of the trace differs";
  }
  if (a.size() != b.size()) return testing::AssertionFailure() << a.size() << " frames against " << b.size();
  return testing::AssertionSuccess();
}

// Where two byte streams part, if they do.
inline testing::AssertionResult SamePackets(const std::vector<TReceived>& a, const std::vector<TReceived>& b) {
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
