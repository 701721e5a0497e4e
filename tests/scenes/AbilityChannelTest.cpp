// The ability channel over loopback UDP: a client of ours asks the responder of its
// host, which answers with the window and the battle's token; only a fitting answer,
// from the host's address and port, to this client's token and in time, turns inputs
// sent ahead on. No answer: plain lockstep.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include "finder/Discovery.h"
#include "link/Abilities.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "session/Lockstep.h"

namespace {

uint32_t AskedToken = 0;
bool Answering = true;

std::optional<TGameRecord> LoopbackAbilities(const TGameRecord& query, const std::array<uint8_t, 16>& source) {
  AskedToken = query.Token;
  if (!Answering || source != MappedIpv4(INADDR_LOOPBACK)) return std::nullopt;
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
    SetAbilitySource(LoopbackAbilities);
    ASSERT_TRUE(Responder.Open(0)) << Responder.Error();
  }
  void TearDown() override {
    ForgetHostAbilities();
    SetAbilitySource(nullptr);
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

}  // namespace
