// The ability channel over loopback UDP: a client of ours asks the responder of its
// host, which answers with the window and the battle's token; only a fitting answer,
// from the host's address and port, to this client's token and in time, turns inputs
// sent ahead on. No answer: plain lockstep.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include "finder/Discovery.h"
#include "link/Abilities.h"
#include "link/StateReports.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "session/Lockstep.h"
#include "types/GameState.h"

namespace {

uint32_t AskedToken = 0;
bool Answering = true;
// Where the host's game connection comes from, as its responder sees the asker.
std::array<uint8_t, 16> Connected = MappedIpv4(INADDR_LOOPBACK);

std::array<uint8_t, 16> Ipv6Loopback() {
  std::array<uint8_t, 16> a{};
  a[15] = 1;
  return a;
}

std::optional<TGameRecord> LoopbackAbilities(const TGameRecord& query, const std::array<uint8_t, 16>& source) {
  AskedToken = query.Token;
  if (!Answering || source != Connected) return std::nullopt;
  TGameRecord r;
  r.Window = 30;  // wider than ours: ours is taken
  r.Battle = 4242;
  return r;
}

class AbilityChannelTest : public ::testing::Test {
 protected:
  TDiscoveryResponder Responder;
  void SetUp() override {
    ForgetHostAbilities();
    AskedToken = 0;
    Answering = true;
    Connected = MappedIpv4(INADDR_LOOPBACK);
    SetAbilitySource(LoopbackAbilities);
    ASSERT_TRUE(Responder.Open(0)) << Responder.Error();
  }
  void TearDown() override {
    ForgetHostAbilities();
    SetAbilitySource(nullptr);
    SetStateReportSink({});
    LocalPlayerId = 0;
    Responder.Close();
  }
  void Ask() { AskHostAbilities(MappedIpv4(INADDR_LOOPBACK), Responder.Port(), TickMs()); }
  // Pumps until `done`, for at most ten seconds.
  template <typename F>
  static bool PumpUntil(F done) {
    const uint32_t from = TickMs();
    while (!done()) {
      if (TickMs() - from > 10000) return false;
      PumpMessages(10);
    }
    return true;
  }
};

TEST_F(AbilityChannelTest, TheHostsAnswerTurnsItsWindowOnAndNamesTheBattle) {
  Ask();
  ASSERT_TRUE(PumpUntil([] { return SendAheadOffered != 0; }));
  EXPECT_EQ(SendAheadOffered, SendAheadWindow);
  EXPECT_EQ(HostBattleToken(), 4242u);
  ForgetHostAbilities();
  EXPECT_EQ(SendAheadOffered, 0);
  EXPECT_EQ(HostBattleToken(), 0u);
}

// A host that does not answer (one built to the original) leaves this machine plain:
// a few queries, then no more once the answer is overdue.
TEST_F(AbilityChannelTest, NoAnswerLeavesPlainLockstep) {
  Answering = false;
  Ask();
  ASSERT_TRUE(PumpUntil([] { return AskedToken != 0; }));
  const uint32_t now = TickMs();
  KeepAskingHostAbilities(now + 2001);
  AskedToken = 0;
  KeepAskingHostAbilities(now + 2400);
  PumpMessages(50);
  EXPECT_EQ(AskedToken, 0u) << "asked again after giving up";
  EXPECT_EQ(SendAheadOffered, 0);
}

// Only the answer to this client's query, from where it asked, in time, counts.
TEST_F(AbilityChannelTest, AnswersFromElsewhereOrToAnotherTokenOrLateAreNone) {
  Answering = false;
  Ask();
  ASSERT_TRUE(PumpUntil([] { return AskedToken != 0; }));
  const uint16_t port = static_cast<uint16_t>(Responder.Port());
  const uint32_t now = TickMs();
  auto answer = [&](uint32_t token, uint8_t window) {
    TGameRecord r;
    r.Kind = TRecordKind::AbilityAnswer;
    r.Token = token;
    r.Port = port;
    r.Window = window;
    r.Battle = 1;
    return r;
  };
  struct TCase {
    const char* What;
    TGameRecord Record;
    uint32_t From;
    uint16_t FromPort;
    uint32_t At;
  };
  TGameRecord query = answer(AskedToken, 12);
  query.Kind = TRecordKind::AbilityQuery;
  const TCase cases[] = {
      {"another token", answer(AskedToken ^ 1, 12), INADDR_LOOPBACK, port, now},
      {"another address", answer(AskedToken, 12), INADDR_LOOPBACK + 1, port, now},
      {"another port", answer(AskedToken, 12), INADDR_LOOPBACK, static_cast<uint16_t>(port + 1), now},
      {"a query, not an answer", query, INADDR_LOOPBACK, port, now},
  };
  for (const TCase& c : cases) {
    TakeAbilityAnswer(c.Record, MappedIpv4(c.From), c.FromPort, c.At);
    EXPECT_EQ(SendAheadOffered, 0) << c.What;
  }
  TakeAbilityAnswer(answer(AskedToken, 8), MappedIpv4(INADDR_LOOPBACK), port, now + 5000);
  EXPECT_EQ(SendAheadOffered, 0) << "late";
  TakeAbilityAnswer(answer(AskedToken, 8), MappedIpv4(INADDR_LOOPBACK), port, now);
  EXPECT_EQ(SendAheadOffered, 8);
}

// Over IPv6 the same: the answer, then a state report from the asker's address with the
// battle's token and the client's own, and the host's verdict back to it.
TGameRecord HeardReport;
bool AcceptsFromIpv6(const TGameRecord& report, const std::array<uint8_t, 16>& source) {
  return source == Ipv6Loopback() && report.Battle == 4242;
}
std::optional<TGameRecord> DiffersAlways(const TGameRecord& report, const TDatagramPeer&) {
  HeardReport = report;
  TGameRecord v;
  v.Kind = TRecordKind::StateVerdict;
  v.Token = report.Token;
  v.Port = report.Port;
  v.Battle = report.Battle;
  v.Slot = report.Slot;
  v.MarkCount = 2;
  v.Marks[0] = report.Marks[0];
  v.Marks[1] = {report.Marks[0].Round, report.Marks[0].Frame, report.Marks[0].Hash ^ 1};
  return v;
}

TEST_F(AbilityChannelTest, TheChannelRunsOverIPv6AsWell) {
  Connected = Ipv6Loopback();
  SetStateReportSink({AcceptsFromIpv6, DiffersAlways});
  AskHostAbilities(Ipv6Loopback(), Responder.Port(), TickMs());
  ASSERT_TRUE(PumpUntil([] { return SendAheadOffered != 0; }));
  EXPECT_EQ(HostBattleToken(), 4242u);
  LocalPlayerId = 3;
  HeardReport = TGameRecord{};
  testing::internal::CaptureStderr();
  for (int frame = 1; frame <= 30; ++frame) NoteConfirmedFrame(1, frame);
  ASSERT_TRUE(PumpUntil([] { return OwnStateDiffers(); }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(HeardReport.Kind, TRecordKind::StateReport);
  EXPECT_EQ(HeardReport.Slot, 3);
  EXPECT_EQ(HeardReport.Token, AskedToken);
  ASSERT_EQ(HeardReport.MarkCount, 1);
  EXPECT_EQ(HeardReport.Marks[0].Frame, 30);
  EXPECT_NE(err.find("this machine no longer agrees with the host: round 1 frame 30"), std::string::npos) << err;
}

// A host that has not answered is sent no report.
TEST_F(AbilityChannelTest, NoReportGoesToAHostThatHasNotAnswered) {
  Answering = false;
  SetStateReportSink({AcceptsFromIpv6, DiffersAlways});
  Connected = Ipv6Loopback();
  AskHostAbilities(Ipv6Loopback(), Responder.Port(), TickMs());
  ASSERT_TRUE(PumpUntil([] { return AskedToken != 0; }));
  LocalPlayerId = 3;
  HeardReport = TGameRecord{};
  for (int frame = 1; frame <= 60; ++frame) NoteConfirmedFrame(1, frame);
  PumpMessages(50);
  EXPECT_NE(HeardReport.Kind, TRecordKind::StateReport);
  EXPECT_FALSE(OwnStateDiffers());
}

}  // namespace
