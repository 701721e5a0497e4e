#include <gtest/gtest.h>

#include <array>

#include "lobbyd/LobbyServer.h"
#include "wire/GameRecord.h"
#include "wire/RecordFixture.h"

namespace {

TEST(GameRegistry, ListsAtTheSourceAddressWithinItsBoundsAndForgetsAfterFifteenSeconds) {
  TGameRegistry r;
  const auto a = MappedIpv4(0x7F000001);
  TGameRecord claimed = Game(TRecordKind::Announce, 9000);
  claimed.Address = MappedIpv4(0x01020304);  // what a host may claim is not read
  EXPECT_EQ(r.Announce(a, claimed, 0), TGameRegistry::TResult::Added);
  EXPECT_EQ(r.Games()[0].Game.Address, a);
  EXPECT_EQ(r.Announce(a, Game(TRecordKind::Announce, 9000, 5), 1000), TGameRegistry::TResult::Updated);
  EXPECT_EQ(r.Games().size(), 1u);
  EXPECT_EQ(r.Games()[0].Game.Players, 5);
  EXPECT_EQ(r.Announce(a, Game(TRecordKind::ListRequest, 9001), 0), TGameRegistry::TResult::Refused);
  for (uint16_t p = 1; p < TGameRegistry::MaxPerSource; ++p) {
    EXPECT_EQ(r.Announce(a, Game(TRecordKind::Announce, static_cast<uint16_t>(9000 + p)), 1000),
              TGameRegistry::TResult::Added);
  }
  EXPECT_EQ(r.Announce(a, Game(TRecordKind::Announce, 100), 1000), TGameRegistry::TResult::Refused);
  // Other sources fill the table up to its bound.
  for (uint32_t s = 0; r.Games().size() < TGameRegistry::MaxGames; ++s) {
    ASSERT_EQ(r.Announce(MappedIpv4(0x0A000000 + s / 10), Game(TRecordKind::Announce, 1 + s % 10), 2000),
              TGameRegistry::TResult::Added);
  }
  EXPECT_EQ(r.Announce(MappedIpv4(0x0B000000), Game(TRecordKind::Announce, 1), 2000), TGameRegistry::TResult::Refused);
  EXPECT_TRUE(r.Expire(15999).empty());
  const auto gone = r.Expire(16000);  // the source's games, last heard at 1000
  EXPECT_EQ(gone.size(), TGameRegistry::MaxPerSource);
  EXPECT_EQ(r.Games().size(), TGameRegistry::MaxGames - TGameRegistry::MaxPerSource);
  EXPECT_EQ(r.Expire(17000).size(), TGameRegistry::MaxGames - TGameRegistry::MaxPerSource);
}

// An IPv6 source is its /64: 33 addresses of one network have its 16 games, no more;
// IPv4 addresses are each their own.
TEST(GameRegistry, CountsAnIpv6NetworkAsOneSource) {
  TGameRegistry r;
  std::array<uint8_t, 16> v6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 7};
  int added = 0;
  for (uint8_t host = 1; host <= 33; ++host) {
    v6[15] = host;
    added += r.Announce(v6, Game(TRecordKind::Announce, 9000), 0) == TGameRegistry::TResult::Added;
  }
  EXPECT_EQ(added, static_cast<int>(TGameRegistry::MaxPerSource));
  v6[7] = 8;  // the next /64
  EXPECT_EQ(r.Announce(v6, Game(TRecordKind::Announce, 9000), 0), TGameRegistry::TResult::Added);
  for (uint32_t a = 1; a <= 20; ++a) {
    EXPECT_EQ(r.Announce(MappedIpv4(0xC6120000u + a), Game(TRecordKind::Announce, 9000), 0),
              TGameRegistry::TResult::Added);
  }
  EXPECT_EQ(SourceKey(MappedIpv4(0xC6120001u)), MappedIpv4(0xC6120001u));
}

// 64 fake games from 4 sources, then an honest one: a reply lists the freshest first,
// no more than a lobby keeps, so the honest game is in it however many came before.
TEST(GameRegistry, ListsTheFreshestFirstAndNoMoreThanALobbyKeeps) {
  TGameRegistry r;
  uint32_t now = 0;
  for (uint32_t s = 0; s < 4; ++s) {
    for (uint16_t p = 1; p <= 16; ++p) r.Announce(MappedIpv4(0xC6120100u + s), Game(TRecordKind::Announce, p), now++);
  }
  r.Announce(MappedIpv4(0xC6120200u), Game(TRecordKind::Announce, 8931), now++);
  std::vector<TGameRecord> reply = r.Freshest(ListReplyGames, now);
  ASSERT_EQ(reply.size(), 65u);
  EXPECT_EQ(reply[0].Address, MappedIpv4(0xC6120200u));
  EXPECT_EQ(reply[0].Kind, TRecordKind::ListEntry);
  // A busy server: its newest game is listed, its oldest is not, and never past the cap.
  for (uint32_t s = 0; s < 55; ++s) {
    for (uint16_t p = 1; p <= 16; ++p) r.Announce(MappedIpv4(0x0A000000u + s), Game(TRecordKind::Announce, p), now++);
  }
  reply = r.Freshest(ListReplyGames, now);
  ASSERT_EQ(reply.size(), ListReplyGames);
  EXPECT_EQ(reply[0].Address, MappedIpv4(0x0A000000u + 54));
  EXPECT_EQ(reply[0].Port, 16);
  for (size_t i = 1; i < reply.size(); ++i) EXPECT_NE(reply[i].Address, MappedIpv4(0xC6120200u));
  // Announced again, the honest game is first once more.
  r.Announce(MappedIpv4(0xC6120200u), Game(TRecordKind::Announce, 8931), now++);
  EXPECT_EQ(r.Freshest(ListReplyGames, now)[0].Address, MappedIpv4(0xC6120200u));
}

// The check from outside: due when a game first appears, then no sooner than
// CheckEveryMs after the last began, never twice at once, and the finding listed; an
// announcement's own claim of reach is not read.
TEST(GameRegistry, ChecksEachGameFromOutsideAtMostOnceAMinuteAndListsWhatItFound) {
  TGameRegistry r;
  const auto a = MappedIpv4(0xC6120001u);
  const auto b = MappedIpv4(0xC6120002u);
  TGameRecord claimed = Game(TRecordKind::Announce, 9000);
  claimed.Reach = TReach::Reachable;
  r.Announce(a, claimed, 0);
  r.Announce(b, Game(TRecordKind::Announce, 9001), 0);
  EXPECT_EQ(r.Games()[0].Game.Reach, TReach::Unchecked);
  // One may be started now: the other waits for room.
  std::vector<TReachCheck> due = r.ChecksDue(1, 0);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].Address, a);
  EXPECT_EQ(due[0].Port, 9000);
  due = r.ChecksDue(10, 100);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].Address, b);
  EXPECT_TRUE(r.ChecksDue(10, 200).empty());  // both under way
  r.CheckEnded({a, 9000}, true);
  r.CheckEnded({b, 9001}, false);
  r.CheckEnded({b, 9002}, true);  // no such game: nothing happens
  EXPECT_EQ(r.ReachOf(a, 9000), TReach::Reachable);
  EXPECT_EQ(r.ReachOf(b, 9001), TReach::Unreachable);
  // Announced again, a game keeps what was found, whatever it claims.
  claimed.Reach = TReach::Unchecked;
  r.Announce(b, claimed, 5000);
  EXPECT_EQ(r.ReachOf(b, 9000), TReach::Unchecked);  // b's second game, new
  TGameRecord claimsReach = Game(TRecordKind::Announce, 9001);
  claimsReach.Reach = TReach::Reachable;
  EXPECT_EQ(r.Announce(b, claimsReach, 5000), TGameRegistry::TResult::Updated);
  EXPECT_EQ(r.ReachOf(b, 9001), TReach::Unreachable);
  EXPECT_EQ(r.Freshest(10, 5000)[1].Reach, TReach::Unreachable);
  // Only b's new game is due until a's check is CheckEveryMs old.
  due = r.ChecksDue(10, 5000);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].Port, 9000);
  r.CheckEnded(due[0], false);
  EXPECT_TRUE(r.ChecksDue(10, TGameRegistry::CheckEveryMs - 1).empty());
  r.Announce(a, Game(TRecordKind::Announce, 9000), TGameRegistry::CheckEveryMs - 1);
  r.Announce(b, Game(TRecordKind::Announce, 9001), TGameRegistry::CheckEveryMs - 1);
  due = r.ChecksDue(10, TGameRegistry::CheckEveryMs);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].Address, a);
  // A check that could not be made (no descriptor) is due again at once, and its game
  // keeps what the last one found meanwhile.
  r.CheckNotMade(due[0]);
  EXPECT_EQ(r.ReachOf(a, 9000), TReach::Reachable);
  EXPECT_EQ(r.ChecksDue(10, TGameRegistry::CheckEveryMs).size(), 1u);
}

// A host that stops and hosts again (forgotten after 15 s without an announcement)
// is not checked again before its time, so that checks never come thick enough for
// the host to refuse the server; a check ended after its game was forgotten is lost.
TEST(GameRegistry, AGameForgottenAndBackKeepsItsLastCheck) {
  TGameRegistry r;
  const auto a = MappedIpv4(0xC6120001u);
  r.Announce(a, Game(TRecordKind::Announce, 9000), 0);
  std::vector<TReachCheck> due = r.ChecksDue(10, 0);
  ASSERT_EQ(due.size(), 1u);
  r.CheckEnded(due[0], false);
  EXPECT_EQ(r.Expire(TGameRegistry::ForgetMs).size(), 1u);
  r.Announce(a, Game(TRecordKind::Announce, 9000), 20000);
  EXPECT_EQ(r.ReachOf(a, 9000), TReach::Unreachable);
  EXPECT_TRUE(r.ChecksDue(10, 20000).empty());
  due = r.ChecksDue(10, TGameRegistry::CheckEveryMs);
  ASSERT_EQ(due.size(), 1u);
  // Forgotten while its check runs: the finding goes nowhere.
  EXPECT_EQ(r.Expire(TGameRegistry::CheckEveryMs + TGameRegistry::ForgetMs).size(), 1u);
  r.CheckEnded(due[0], true);
  EXPECT_EQ(r.ReachOf(a, 9000), TReach::Unchecked);
  // Back again after a whole interval: checked at once, the old finding not listed.
  const uint32_t later = 3 * TGameRegistry::CheckEveryMs;
  r.Expire(later);
  r.Announce(a, Game(TRecordKind::Announce, 9000), later);
  EXPECT_EQ(r.ReachOf(a, 9000), TReach::Unchecked);
  EXPECT_EQ(r.ChecksDue(10, later).size(), 1u);
}

// List requests: a newcomer a couple, then two a second up to a burst; a source that
// is forgotten comes back with no more; and past the sources it tracks, newcomers share.
TEST(RequestRate, ASourceAsksAFewASecondAndComingBackNewBuysNothing) {
  TRequestRate rate;
  const TSourceKey a = MappedIpv4(0xC6120001u);
  int allowed = 0;
  for (int i = 0; i < 50; ++i) allowed += rate.Allow(a, 0);
  EXPECT_EQ(allowed, static_cast<int>(TRequestRate::NewcomerRequests));
  allowed = 0;
  for (uint32_t t = 0; t < 10000; t += 10) allowed += rate.Allow(a, t);
  EXPECT_NEAR(allowed, 10 * static_cast<int>(TRequestRate::PerSecond), 2);
  // More sources than are tracked, all busy: the untracked share one allowance.
  allowed = 0;
  for (uint32_t s = 0; s < TRequestRate::TrackedSources + 500; ++s) {
    const bool ok = rate.Allow(MappedIpv4(0x0A000000u + s), 10000);
    if (s >= TRequestRate::TrackedSources) allowed += ok;
  }
  EXPECT_LE(allowed, static_cast<int>(TRequestRate::Burst));
}

}  // namespace
