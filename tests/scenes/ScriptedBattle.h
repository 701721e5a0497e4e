// A scripted battle on the in-memory seam: a host plays two rounds with three clients
// (one of them leaving in the second round) whose inputs come plain (one per set
// received) or up to the window ahead, past each round's end too; and a client that
// replays what the host sent one of them, the sets held back and released as a test
// chooses. Every machine records its confirmed frames (the trace).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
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
constexpr int LeaveAtFrame = 40;  // of the second round

// Every player's buttons by the number of its input in the round: a walk, then a bomb
// laid and stood on, so that every round ends with everyone knocked out.
inline TInputEntry Scripted(int slot, int k) {
  if (k >= 95 && k < 95 + slot) return {0, btnDown};
  if (k == 100) return {btnA, btnA};
  return {0, 0};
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
inline void RecordTrace() {
  Trace.push_back(PictureHash());
  Frames.push_back({BattleRoundsStarted, RoundFrameNumber, Trace.back(), PresentPlayers(), Players[1].X, Players[1].Y});
}

// A client in memory: it answers grids, takes part in every round and sends its
// scripted inputs, at most `Window` ahead of the sets it has received; when the host's
// round ends, one that sends ahead has a few more inputs on the way.
struct TScriptedPeer {
  TPeer Peer;
  int Slot = 0;
  int Window = Plain;
  bool Gone = false;
  size_t Seen = 0;
  bool InRound = false;
  int Sets = 0;
  int Sent = 0;

  TScriptedPeer(TMemoryTransport& net, int window) : Peer(net), Window(window) {}

  void Step() {
    if (Gone) return;
    for (; Seen < Peer.Packets.size(); ++Seen) {
      const TReceived& r = Peer.Packets[Seen];
      if (r.Command() == cmdGrid) Peer.Send(Command(cmdReady));
      if (r.Command() == cmdStart) {
        InRound = true;
        Sets = Sent = 0;
      }
      if (r.IsInputSet() && InRound) ++Sets;
    }
    for (; InRound && Sent < Sets + Window; ++Sent) {
      const TInputEntry e = Scripted(Slot, Sent);
      Peer.Send(Input(e.Pressed, e.Held, static_cast<int16_t>(Slot)));
    }
  }
  void RoundEnded() {
    if (Gone) return;
    // Pressed and held, so that any of them applied anywhere would show.
    for (int i = 0; Window > Plain && i < 3; ++i) Peer.Send(Input(btnA | btnRight, btnA | btnRight, static_cast<int16_t>(Slot)));
    InRound = false;
    Peer.Send(Command(cmdChoice, Slot, psPlaying));
    Peer.Send(Command(cmdReady));
  }
};

struct THostRun {
  std::vector<std::vector<TReceived>> PacketsTo;  // per client, in slot order
  std::vector<uint64_t> Trace;
  std::vector<TFrameRecord> Frames;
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
    OnRuleFrameApplied = RecordTrace;
  }

  // The scripted battle, hosted here, with clients of these windows in slots 1, 2, 3.
  THostRun Host(const std::vector<int>& windows) {
    Fresh();
    BeginHosting();
    std::vector<std::unique_ptr<TScriptedPeer>> peers;
    for (int w : windows) {
      peers.push_back(std::make_unique<TScriptedPeer>(*Net, w));
      TScriptedPeer& p = *peers.back();
      p.Peer.Send(Command(cmdPlayerId));
      EXPECT_TRUE(PumpUntil([&] { return SlotOfConnection(p.Peer.Handle) > 0; }));
      p.Slot = SlotOfConnection(p.Peer.Handle);
      HostReceives(p.Slot, Command(cmdProfile, 0, 0xFF00FF00, 0));
      HostReceives(p.Slot, Command(cmdChoice, p.Slot, psPlaying));
      HostReceives(p.Slot, Command(cmdReady));
    }
    int hostInputs = 0;
    for (int frame = 0; frame < 5000 && BattleRoundsEnded < 2; ++frame) {
      TakePartWhenAsked();
      const bool running = RoundRunning;
      PlayFrame(0, [&] { return hostInputs++; });
      if (!running && RoundRunning) hostInputs = 0;
      if (running && !RoundRunning) {
        for (auto& p : peers) p->RoundEnded();
      }
      for (auto& p : peers) {
        p->Step();
        // It leaves with its input of the next set sent, plain or ahead alike.
        if (RoundRunning && BattleRoundsStarted == 2 && RoundFrameNumber == LeaveAtFrame && p->Slot == LeavingSlot) {
          p->Peer.Leave();
          p->Gone = true;
        }
      }
    }
    EXPECT_EQ(BattleRoundsEnded, 2) << "the scripted rounds did not end";
    EXPECT_EQ(Players[LeavingSlot].State, psEmpty);
    THostRun run;
    for (auto& p : peers) run.PacketsTo.push_back(p->Peer.Packets);
    run.Trace = Trace;
    run.Frames = Frames;
    return run;
  }

  struct TClientRun;
  // Called after every frame a replaying client plays, with what it has sent so far.
  std::function<void(const TClientRun&)> AfterFrame;

  struct TClientRun {
    std::vector<uint64_t> Trace;
    std::vector<std::vector<TInputEntry>> InputsSent;  // per round
    int MostAhead = 0;  // inputs sent beyond the sets received, at most
    uint32_t LastSetAt = 0;  // when the last set was released
    uint32_t LeftAt = 0;     // when this machine left the battle, if it did
  };

  // This machine as the client in `slot`, offered `window` (0: no offer), with what
  // the host sent that client: everything but the sets at once, and the sets only when
  // the client cannot go on without one, `burst` at a time.
  TClientRun Replay(const std::vector<TReceived>& fromHost, int slot, int window, int burst, int rounds = 2) {
    Fresh();
    TClientRun run;
    std::vector<uint8_t> sent;
    Net->ConnectToHost([&](const uint8_t* d, size_t n) {
      if (n == InputPacketSize && (d[0] | (d[1] << 8)) == pkInput) {
        TInputPacket p;
        EXPECT_TRUE(DecodeInput(d, n, p));
        EXPECT_EQ(p.Player, slot);
        if (!run.InputsSent.empty()) run.InputsSent.back().push_back({p.Pressed, p.Held});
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
    for (int frame = 0; frame < 8000 && !(next == fromHost.size() && BattleRoundsEnded == 2); ++frame) {
      // The host answers the introduction only once it has been sent.
      if (ConnState != cnSendProfile) release(RoundRunning || BattleRoundsStarted == 0 ? 0 : -1);
      if (RoundRunning && FrameInputsAwaited()) {
        const int ahead = static_cast<int>(run.InputsSent.back().size()) - setsReleased;
        if (ahead > run.MostAhead) run.MostAhead = ahead;
        release(burst);
      }
      TakePartWhenAsked();
      const bool running = RoundRunning;
      PlayFrame(slot, [&] { return run.InputsSent.empty() ? 0 : static_cast<int>(run.InputsSent.back().size()); });
      if (AfterFrame) AfterFrame(run);
      if (!running && RoundRunning) {
        run.InputsSent.emplace_back();
        setsReleased = 0;
        startOut = false;
      }
      EXPECT_FALSE(Net->Hung);
      if (Scene != scBattle) {
        run.LeftAt = Net->Now;
        break;
      }
      Net->Now += 30;  // the frame's pacing
    }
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

