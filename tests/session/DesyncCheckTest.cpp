// The desync check's two sides without a channel: a client's marks and reports, the
// host's comparison, through rounds counted differently by a late joiner, reports lost,
// reports ahead of the host and a slot taken by another connection.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "session/DesyncCheck.h"

namespace {

// The state of the host's round r at frame f, as every machine that agrees has it.
uint64_t Agreed(int r, int f) { return 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(r * 100000 + f) + 1; }

struct TSlotsNow {
  int32_t Of[MaxPlayers] = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// One client in slot `Slot` on connection `Handle`, its rounds counted from its entry,
// its state one bit off from frame FlipAt of its round FlipRound on (never, when 0).
struct TClient {
  int Slot = 2;
  int32_t Handle = 7;
  int FlipRound = 0;
  int FlipAt = 0;
  TOwnStates Own;
  uint64_t Hash(int ownRound, int hostRound, int f) const {
    const bool flipped = FlipRound != 0 && (ownRound > FlipRound || (ownRound == FlipRound && f >= FlipAt));
    return Agreed(hostRound, f) ^ (flipped ? 1u : 0u);
  }
};

struct TRun {
  std::vector<TStateMismatch> Found;
  int FoundAtFrame = -1;  // the host's frame when the first was found
  int ToldAtFrame = -1;   // the client's frame when its verdict came
};

// The host plays `rounds` rounds of `frames` frames each; the client joins before host
// round `joinsBefore`. Each frame the host confirms first, or the client `clientLead`
// frames before it; `lose` says which reports the channel loses (by client frame).
TRun Play(TClient& c, int rounds, int frames, int joinsBefore, int clientLead = 0,
          const std::function<bool(int round, int frame)>& lose = nullptr) {
  THostedStates host;
  TSlotsNow slots;
  TRun run;
  auto found = [&](const std::vector<TStateMismatch>& m, int f) {
    if (!m.empty() && run.FoundAtFrame < 0) run.FoundAtFrame = f;
    run.Found.insert(run.Found.end(), m.begin(), m.end());
  };
  for (int r = 1; r <= rounds; ++r) {
    if (r == joinsBefore) slots.Of[c.Slot] = c.Handle;
    const int own = r - joinsBefore + 1;
    std::vector<TGameRecord> inFlight;  // reports sent, delivered clientLead frames on
    for (int f = 1 - clientLead; f <= frames; ++f) {
      const int cf = f + clientLead;
      if (r >= joinsBefore && cf <= frames) {
        if (c.Own.Confirmed(own, cf, c.Hash(own, r, cf)) && !(lose && lose(own, cf))) {
          const TGameRecord report = c.Own.Report(c.Slot);
          found(host.Report(c.Slot, c.Handle, report), f);
          if (const std::optional<TGameRecord> v = host.Verdict(c.Slot)) {
            if (c.Own.TakeVerdict(*v) && run.ToldAtFrame < 0) run.ToldAtFrame = cf;
          }
        }
      }
      if (f >= 1) found(host.Confirmed(r, f, Agreed(r, f), slots.Of), f);
    }
  }
  return run;
}

TEST(DesyncCheck, ClientsThatAgreeAreNeverTold) {
  struct TCase {
    const char* What;
    int Frames, JoinsBefore, Lead;
  };
  const TCase cases[] = {
      {"from the first round", 200, 1, 0},
      {"a late joiner", 95, 3, 0},
      {"ahead of the host", 121, 2, 4},
  };
  for (const TCase& k : cases) {
    TClient c;
    const TRun run = Play(c, 4, k.Frames, k.JoinsBefore, k.Lead);
    EXPECT_TRUE(run.Found.empty()) << k.What;
    EXPECT_FALSE(c.Own.Differs()) << k.What;
  }
}

// A bit off is caught at the first mark after it, by the host and then by the client,
// whatever round numbers each counts, however a report is lost, whoever confirms first.
TEST(DesyncCheck, ABitOffIsCaughtAtTheNextMarkOnBothSides) {
  struct TCase {
    const char* What;
    int JoinsBefore, FlipRound, FlipAt, Lead;
    std::function<bool(int, int)> Lose;
    int CaughtAt;  // the host's frame
  };
  const TCase cases[] = {
      {"first round, at a mark", 1, 2, 60, 0, nullptr, 60},
      {"late joiner's second round", 3, 2, 31, 0, nullptr, 60},
      {"the report at the mark lost", 1, 1, 45, 0, [](int, int f) { return f == 60; }, 70},
      {"two reports lost", 1, 1, 45, 0, [](int, int f) { return f == 60 || f == 70; }, 80},
      {"client ahead of the host", 2, 1, 100, 5, nullptr, 120},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TClient c;
    c.FlipRound = k.FlipRound;
    c.FlipAt = k.FlipAt;
    const TRun run = Play(c, 4, 150, k.JoinsBefore, k.Lead, k.Lose);
    ASSERT_EQ(run.Found.size(), 1u);  // told once
    const TStateMismatch& m = run.Found[0];
    const int markFrame = (k.FlipAt + StateMarkEvery - 1) / StateMarkEvery * StateMarkEvery;
    EXPECT_EQ(m.Slot, c.Slot);
    EXPECT_EQ(m.Frame, markFrame);
    EXPECT_EQ(m.ClientRound, k.FlipRound);
    EXPECT_EQ(m.HostRound, k.FlipRound + k.JoinsBefore - 1);
    EXPECT_EQ(m.HostHash, Agreed(m.HostRound, markFrame));
    EXPECT_EQ(m.ClientHash, m.HostHash ^ 1u);
    EXPECT_EQ(run.FoundAtFrame, k.CaughtAt);
    ASSERT_TRUE(c.Own.Differs());
    const TGameRecord& v = *c.Own.Verdict();
    EXPECT_EQ(v.Marks[0].Round, k.FlipRound);
    EXPECT_EQ(v.Marks[0].Hash, m.ClientHash);
    EXPECT_EQ(v.Marks[1].Hash, m.HostHash);
    EXPECT_LE(run.ToldAtFrame - markFrame, 2 * StateReportEvery + k.Lead);
  }
}

// Reports of a connection no round has begun with, or of another connection than the
// slot's, count nothing; a new connection in a slot starts with nothing held against it.
TEST(DesyncCheck, OnlyTheSlotsConnectionOfARoundBegunIsHeard) {
  THostedStates host;
  TSlotsNow slots;
  TOwnStates liar;
  liar.Confirmed(1, 30, 12345);
  const TGameRecord report = liar.Report(2);
  slots.Of[2] = 7;
  EXPECT_TRUE(host.Report(2, 7, report).empty()) << "before any round";
  host.Confirmed(1, 30, Agreed(1, 30), slots.Of);
  EXPECT_TRUE(host.Report(2, 8, report).empty()) << "another connection";
  EXPECT_EQ(host.Report(2, 7, report).size(), 1u);
  EXPECT_TRUE(host.Verdict(2).has_value());
  EXPECT_FALSE(host.Verdict(3).has_value());
  slots.Of[2] = 9;  // gone, and another came between rounds
  host.Confirmed(2, 1, Agreed(2, 1), slots.Of);
  EXPECT_FALSE(host.Verdict(2).has_value());
}

}  // namespace
