// Desyncs caught, on the in-memory seam: a host plays a round with two clients of ours
// whose state reports reach its responder as datagrams from their addresses; one
// client's state is a bit off from a chosen frame. The host says so on stderr and tells
// that client, and no other; reports forged from elsewhere or without the battle's token
// count nothing; nine clients on one machine report within the channel's budget. Then
// this machine replays the round as the client, one bit of its state flipped between two
// frames, and is told by the host's side of the check through its channel: stderr and
// the notice on its screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "finder/Discovery.h"
#include "link/Abilities.h"
#include "link/StateReports.h"
#include "scenes/BattleScene.h"
#include "scenes/Scenes.h"
#include "screens/TextLayer.h"
#include "session/DesyncCheck.h"
#include "session/Newcomers.h"

namespace {

constexpr int FlipAfter = 45;  // the bit flips between this frame of the round and the next
constexpr int FlippedSlot = 2;
constexpr int RoundFrames = 200;
constexpr uint32_t FrameMs = 30;
const char* const Notice = "このマシンの状態はホストと一致しなくなりました";

// The host's confirmed state, frame by frame of its round.
std::vector<uint64_t> HostTrace;
void RecordHostTrace() { HostTrace.push_back(StateHash()); }

std::vector<std::string> Texts;

// Which frame of the round a report or verdict came in, and what it said.
struct TTold {
  int Frame = -1;
  TGameRecord Verdict;
};

class DesyncCaughtTest : public THostFixture {
 protected:
  TDiscoveryResponder Responder;  // fed by hand: its socket stays closed

  void SetUp() override {
    THostFixture::SetUp();
    HostTrace.clear();
    Texts.clear();
    ForgetHostedStates();
    SetStateReportSink({HostAcceptsStateReport, HostTakeStateReport});
  }
  void TearDown() override {
    SetStateReportSink({});
    CarryClientChannel(nullptr);
    OnRuleFrameApplied = nullptr;
    OnTextOut = nullptr;
    CarryHostChannel(nullptr);
    ForgetHostAbilities();
    THostFixture::TearDown();
  }

  // Peers from these addresses in slots 1, 2, ...; every one answers the grids and
  // sends one input per frame of the round. The host starts a round and plays
  // RoundFrames of it; after each frame `eachFrame` runs.
  void HostRound(const std::vector<TSourceAddress>& from, const std::function<void(int frame)>& eachFrame) {
    std::vector<TPeer*> peers;
    std::vector<size_t> seen;
    for (const TSourceAddress& a : from) {
      TPeer& p = Connect(a);
      ASSERT_EQ(JoinAndTakePart(p), static_cast<int>(peers.size()) + 1);
      peers.push_back(&p);
      seen.push_back(0);
    }
    OnRuleFrameApplied = RecordHostTrace;
    for (int frame = 0; frame < 400 && RoundFrameNumber < RoundFrames; ++frame) {
      if (!RoundRunning && ScreenPhase == 0 && RoundMenuShown) {
        LocalPlayer.State = psPlaying;
        ScreenPhase = 1;
      }
      for (size_t i = 0; i < peers.size(); ++i) {
        for (; seen[i] < peers[i]->Packets.size(); ++seen[i]) {
          if (peers[i]->Packets[seen[i]].Command() == cmdGrid) peers[i]->Send(Command(cmdReady));
        }
      }
      if (RoundRunning) {
        HostRoundFrame(peers);
      } else {
        AwaitFrameInputs();
        SendLocalInput();
        BattleFrame();
        Net.Deliver();
      }
      if (RoundRunning) eachFrame(RoundFrameNumber);
    }
    ASSERT_EQ(RoundFrameNumber, RoundFrames);
  }

  // One client's report of what it confirmed, through the responder as a datagram
  // from `from`: the verdict, if the host sent one.
  std::optional<TGameRecord> Report(TOwnStates& own, int slot, int frame, uint64_t hash,
                                    const TSourceAddress& from, uint32_t battle) {
    if (!own.Confirmed(1, frame, hash)) return std::nullopt;
    TGameRecord r = own.Report(slot);
    r.Token = 0x5EED0000u + static_cast<uint32_t>(slot);
    r.Port = 8931;
    r.Battle = battle;
    const TGameRecordBytes bytes = EncodeGameRecord(r);
    const std::optional<TGameRecordBytes> answer = Responder.AnswerTo(
        bytes.data(), bytes.size(), TUdpSource::HeardAs(DatagramPeerAt(from, static_cast<uint16_t>(40000 + slot))),
        static_cast<uint32_t>(frame) * FrameMs);
    if (!answer) return std::nullopt;
    TGameRecord v;
    EXPECT_TRUE(DecodeGameRecord(answer->data(), answer->size(), v));
    EXPECT_EQ(v.Kind, TRecordKind::StateVerdict);
    EXPECT_EQ(v.Token, r.Token);
    EXPECT_EQ(v.Battle, battle);
    return v;
  }
};

const TSourceAddress HonestFrom = Ipv4Source(198, 18, 0, 2);
const TSourceAddress FlippedFrom = Ipv4Source(198, 18, 0, 3);
const TSourceAddress Elsewhere = Ipv4Source(198, 18, 0, 99);

TEST_F(DesyncCaughtTest, TheHostTellsTheClientWhoseStateDiffersAndNoOther) {
  TOwnStates honest, flipped, forgedAddress, forgedToken;
  TTold toldHonest, toldFlipped, toldForged;
  testing::internal::CaptureStderr();
  HostRound({HonestFrom, FlippedFrom}, [&](int frame) {
    const uint64_t agreed = StateHash();
    const uint64_t off = frame > FlipAfter ? agreed ^ 0x10 : agreed;
    auto note = [frame](TTold& told, const std::optional<TGameRecord>& v) {
      if (v && told.Frame < 0) told = {frame, *v};
    };
    note(toldHonest, Report(honest, 1, frame, agreed, HonestFrom, OwnBattleToken()));
    note(toldFlipped, Report(flipped, FlippedSlot, frame, off, FlippedFrom, OwnBattleToken()));
    // Someone else says that the honest client's state is off.
    note(toldForged, Report(forgedAddress, 1, frame, agreed ^ 1, Elsewhere, OwnBattleToken()));
    note(toldForged, Report(forgedToken, 1, frame, agreed ^ 1, HonestFrom, OwnBattleToken() ^ 1));
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(toldHonest.Frame, -1);
  EXPECT_EQ(toldForged.Frame, -1);
  ASSERT_GT(toldFlipped.Frame, 0);
  // The first mark after the flip, told as it is found.
  EXPECT_EQ(toldFlipped.Frame, 60);
  EXPECT_EQ(toldFlipped.Verdict.Slot, FlippedSlot);
  EXPECT_EQ(toldFlipped.Verdict.Marks[0].Frame, 60);
  EXPECT_EQ(toldFlipped.Verdict.Marks[1].Hash, HostTrace[59]);
  EXPECT_EQ(toldFlipped.Verdict.Marks[0].Hash, HostTrace[59] ^ 0x10);
  EXPECT_NE(err.find("slot 2 no longer agrees with this machine: round 1 frame 60"), std::string::npos) << err;
  EXPECT_EQ(err.find("slot 1"), std::string::npos) << err;
}

// A client a frame ahead of the host (it applied a set the host has sent but not yet
// played) reports a mark the host has not reached: the host finds the difference in its
// own frame and sends the verdict at once, to the peer the report came from.
struct TSentVerdict {
  std::array<uint8_t, 16> To{};
  uint16_t Port = 0;
  TGameRecord Verdict;
  int HostFrame = 0;
};
std::vector<TSentVerdict> SentVerdicts;

TEST_F(DesyncCaughtTest, AClientAheadOfTheHostIsToldInTheHostsOwnFrame) {
  SentVerdicts.clear();
  CarryClientChannel([](const TDatagramPeer& to, const TGameRecordBytes& b) {
    TSentVerdict v{to.Where, to.Port, {}, RoundFrameNumber};
    EXPECT_TRUE(DecodeGameRecord(b.data(), b.size(), v.Verdict));
    SentVerdicts.push_back(v);
    return true;
  });
  TOwnStates ahead;
  TTold answered;
  testing::internal::CaptureStderr();
  HostRound({HonestFrom, FlippedFrom}, [&](int frame) {
    // The mark of the next frame, which the host has not played, off from the flip on.
    if (frame + 1 <= FlipAfter) return;
    const std::optional<TGameRecord> v = Report(ahead, FlippedSlot, frame + 1, 0xBAD, FlippedFrom, OwnBattleToken());
    if (v && answered.Frame < 0) answered = {frame, *v};
  });
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(SentVerdicts.empty()) << err;
  const TSentVerdict& first = SentVerdicts[0];
  EXPECT_EQ(first.HostFrame, 60);
  EXPECT_EQ(first.To, FlippedFrom);
  EXPECT_EQ(first.Port, 40000 + FlippedSlot);
  EXPECT_EQ(first.Verdict.Kind, TRecordKind::StateVerdict);
  EXPECT_EQ(first.Verdict.Token, 0x5EED0000u + FlippedSlot);
  EXPECT_EQ(first.Verdict.Battle, OwnBattleToken());
  EXPECT_EQ(first.Verdict.Marks[0].Frame, 60);
  EXPECT_EQ(first.Verdict.Marks[1].Hash, HostTrace[59]);
  EXPECT_EQ(SentVerdicts.size(), 1u) << "once; later reports are answered";
  EXPECT_GT(answered.Frame, 60);
}

// Nine computer players on one machine, each reporting at its pace, use up nothing of
// one another's budget: every report of a whole round is heard (here each is answered,
// as all nine differ from the start).
TEST_F(DesyncCaughtTest, NineClientsOnOneMachineReportWithinTheBudget) {
  const TSourceAddress local = Ipv4Source(127, 0, 0, 1);
  std::vector<TSourceAddress> from(9, local);
  TOwnStates own[MaxPlayers];
  int reports = 0, answered = 0;
  testing::internal::CaptureStderr();
  HostRound(from, [&](int frame) {
    for (int s = 1; s < MaxPlayers; ++s) {
      const bool due = frame % StateReportEvery == 0 && frame >= StateMarkEvery;
      reports += due;
      answered += Report(own[s], s, frame, StateHash() ^ 1, local, OwnBattleToken()).has_value();
    }
  });
  testing::internal::GetCapturedStderr();
  EXPECT_GT(reports, 9 * 15);
  EXPECT_EQ(answered, reports);
}

// This machine as the client in slot 2 replays the round as the host sent it, asks the
// host's abilities on a channel the test carries and reports what it confirms; one bit
// of its state flips after frame FlipAfter. The host's side of the check, fed with the
// host's own marks, answers: this machine says so on stderr and shows the notice.
TEST_F(DesyncCaughtTest, TheClientWhoseBitFlippedIsToldAndShowsIt) {
  std::vector<TReceived> toClient;
  HostRound({HonestFrom, FlippedFrom}, [](int) {});
  toClient = Peers[1]->Packets;
  const std::vector<uint64_t> hostTrace = HostTrace;

  // Now this machine is the client.
  Net.CloseAll();
  Peers.clear();
  TMemoryTransport clientNet;
  ResetGameState();
  InstallScenes();
  HostTrace.clear();
  static std::vector<TGameRecord> sent;
  sent.clear();
  CarryHostChannel([](const TGameRecordBytes& b) {
    TGameRecord r;
    ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), r));
    sent.push_back(r);
  });
  clientNet.ConnectToHost([](const uint8_t*, size_t) {});
  EnterBattleAsClient();
  const TSourceAddress host = Ipv4Source(198, 18, 0, 1);
  AskHostAbilities(host, 8931, clientNet.Now);
  ASSERT_EQ(sent.size(), 1u);
  TGameRecord answer;
  answer.Kind = TRecordKind::AbilityAnswer;
  answer.Token = sent[0].Token;
  answer.Port = 8931;
  answer.Window = 0;  // plain lockstep, the check on
  answer.Battle = 0xBA771E;
  const TGameRecordBytes answerBytes = EncodeGameRecord(answer);
  TakeHostChannelDatagram(answerBytes.data(), answerBytes.size(), host, 8931, clientNet.Now);
  ASSERT_EQ(HostBattleToken(), 0xBA771Eu);
  OnTextOut = [](int, int, const char* utf8) { Texts.emplace_back(utf8); };
  OnRuleFrameApplied = RecordHostTrace;  // this machine's trace now

  // The host's side of the check, as the host has its marks.
  THostedStates hosted;
  int32_t slots[MaxPlayers] = {0, 5, 6, -1, -1, -1, -1, -1, -1, -1};
  size_t next = 0;
  auto release = [&](bool throughSet) {
    for (; next < toClient.size(); ++next) {
      if (toClient[next].IsInputSet() && !throughSet) return;
      clientNet.FromHost(toClient[next].Bytes.data(), toClient[next].Bytes.size());
      if (toClient[next].IsInputSet()) {
        ++next;
        return;
      }
    }
  };
  int flippedAt = -1, toldAt = -1, shownAt = -1;
  size_t heard = 1;
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 600 && RoundFrameNumber < RoundFrames; ++frame) {
    // The host answers the introduction only once it has been sent.
    if (ConnState != cnSendProfile) release(RoundRunning && FrameInputsAwaited());
    if (!RoundRunning && ScreenPhase == 0 && RoundMenuShown) {
      LocalPlayer.State = psPlaying;
      ScreenPhase = 1;
    }
    Texts.clear();
    AwaitFrameInputs();
    LocalPlayer.Pressed = LocalPlayer.Held = 0;
    InputTaken = true;
    SendLocalInput();
    BattleFrame();
    clientNet.Pump(0);
    clientNet.Now += FrameMs;
    if (Scene != scBattle) break;
    if (!RoundRunning) continue;
    const int f = RoundFrameNumber;
    if (std::find(Texts.begin(), Texts.end(), Notice) != Texts.end() && shownAt < 0) shownAt = f;
    // The test's own fault: one bit of a character's position, between two frames.
    if (f == FlipAfter) {
      Players[1].X ^= 1;
      flippedAt = f;
    }
    for (const TStateMismatch& m : hosted.Confirmed(1, f, hostTrace[static_cast<size_t>(f - 1)], slots)) {
      EXPECT_EQ(m.Slot, FlippedSlot);
    }
    for (; heard < sent.size(); ++heard) {
      const TGameRecord& r = sent[heard];
      ASSERT_EQ(r.Kind, TRecordKind::StateReport);
      ASSERT_EQ(r.Slot, FlippedSlot);
      ASSERT_EQ(r.Battle, 0xBA771Eu);
      hosted.Report(r.Slot, slots[r.Slot], r);
      std::optional<TGameRecord> v = hosted.Verdict(r.Slot);
      if (!v) continue;
      v->Token = r.Token;
      v->Port = r.Port;
      v->Battle = r.Battle;
      if (toldAt < 0) toldAt = f;
      const TGameRecordBytes bytes = EncodeGameRecord(*v);
      TakeHostChannelDatagram(bytes.data(), bytes.size(), host, 8931, clientNet.Now);
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(RoundFrameNumber, RoundFrames) << "scene " << Scene << " phase " << ScreenPhase << " conn " << ConnState
                                           << " fed " << next << " of " << toClient.size() << err;
  // Up to the flip this machine ran the host's very frames.
  ASSERT_GE(HostTrace.size(), static_cast<size_t>(FlipAfter));
  for (int f = 0; f < FlipAfter; ++f) ASSERT_EQ(HostTrace[static_cast<size_t>(f)], hostTrace[static_cast<size_t>(f)]);
  ASSERT_GT(toldAt, 0);
  EXPECT_TRUE(OwnStateDiffers());
  EXPECT_EQ(toldAt, 60) << "told at the first mark after the flip";
  EXPECT_GT(shownAt, toldAt);
  EXPECT_LE(shownAt - flippedAt, 2 * StateMarkEvery) << "the notice within two seconds of the flip";
  EXPECT_NE(err.find("this machine no longer agrees with the host: round 1 frame 60"), std::string::npos) << err;
  std::printf("desync: bit flipped after frame %d, host found it at frame %d, notice shown at frame %d (%d ms)\n",
              flippedAt, toldAt, shownAt, (shownAt - flippedAt) * static_cast<int>(FrameMs));
}

}  // namespace
