// The host's answers to queries and their limits, and the lobby's side of the answers.
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "finder/Discovery.h"
#include "finder/FoundGames.h"
#include "wire/GameRecord.h"

namespace {

// Distinct tokens, as forged queries carry (a lobby keeps one token).
uint32_t Forged(uint32_t i) { return 0x9E3779B9u * (i + 1); }

TEST(QueryLimiter, ASourceGetsOneAnswerAtFirstThenAFewASecondUpToABurst) {
  TQueryLimiter limiter;
  int allowed = 0;
  for (uint32_t i = 0; i < 100; ++i) allowed += limiter.Allow(7, Forged(i), 1000);
  EXPECT_EQ(allowed, static_cast<int>(TQueryLimiter::NewcomerAnswers));
  EXPECT_TRUE(limiter.Allow(8, 1, 1000));  // another source is not held up
  allowed = 0;
  uint32_t i = 1000;
  for (uint32_t t = 1000; t < 11000; t += 10) allowed += limiter.Allow(7, Forged(i++), t);
  EXPECT_NEAR(allowed, 10 * static_cast<int>(TQueryLimiter::PerSecond), 2);
  // Known and quiet for a while: a burst.
  allowed = 0;
  for (uint32_t k = 0; k < 100; ++k) allowed += limiter.Allow(7, Forged(i++), 20000);
  EXPECT_EQ(allowed, static_cast<int>(TQueryLimiter::Burst));
}

// An IPv6 source counts by its /64: a network's many addresses are one source, and
// another network is not held up by it.
TEST(QueryLimiter, IPv6AddressesOfOneNetworkAreOneSource) {
  auto at = [](uint8_t network, uint32_t host) {
    std::array<uint8_t, 16> a{0x20, 0x01, 0x0d, 0xb8, 0, network};
    for (int b = 0; b < 4; ++b) a[12 + b] = static_cast<uint8_t>(host >> (24 - 8 * b));
    return TUdpSource(a);
  };
  TQueryLimiter limiter;
  int allowed = 0;
  for (uint32_t i = 0; i < 100; ++i) allowed += limiter.Allow(at(1, i * 7919), Forged(i), 1000);
  EXPECT_EQ(allowed, static_cast<int>(TQueryLimiter::NewcomerAnswers));
  EXPECT_TRUE(limiter.Allow(at(2, 1), 1, 1000));
}

// One source that others push out of the table between its bursts (71 sources, 64
// places), and 500 sources at once: neither gets past the limits by coming back new.
TEST(QueryLimiter, ASourcePushedOutComesBackWithNoBurstAndAllSourcesShareOneBudget) {
  TQueryLimiter limiter;
  uint32_t token = 0;
  int toVictim = 0;
  uint32_t t = 0;
  for (; t < 10000; t += 8) {  // 10 s, a round every 8 ms
    for (int q = 0; q < 10; ++q) toVictim += limiter.Allow(1, Forged(token++), t);
    for (uint32_t other = 0; other < 70; ++other) limiter.Allow(100 + other, Forged(token++), t);
  }
  EXPECT_LE(toVictim, static_cast<int>(11 * TQueryLimiter::NewcomersPerSecond)) << toVictim << " answers in 10 s";

  TQueryLimiter many;
  int answered = 0;
  for (t = 0; t < 10000; t += 10) {
    for (uint32_t s = 0; s < 500; ++s) answered += many.Allow(0xC6120000u + s, Forged(token++), t);
  }
  EXPECT_LE(answered, static_cast<int>(11 * TQueryLimiter::AllPerSecond)) << answered << " answers in 10 s";
  EXPECT_GE(answered, static_cast<int>(9 * TQueryLimiter::AllPerSecond));
}

// Queries forged with a lobby's address, 20 a second with tokens of their own, from
// before the lobby starts: from its second query on, each of the lobby's (one every
// 2 s, its one token) is answered, and its token buys no more than that pace.
TEST(QueryLimiter, ALobbysOwnTokenIsAnsweredAtItsPaceWhateverElseItsAddressSends) {
  TQueryLimiter limiter;
  const uint32_t lobby = 0xC6120005u, lobbyToken = 0x5EED;
  uint32_t forged = 0;
  std::vector<bool> lobbyAnswered;
  for (uint32_t t = 0; t < 30000; t += 50) {
    limiter.Allow(lobby, Forged(forged++), t);
    if (t >= 1000 && t % 2000 == 1000) {
      lobbyAnswered.push_back(limiter.Allow(lobby, lobbyToken, t));
      limiter.Allow(lobby, lobbyToken, t + 1);  // the same query by another broadcast address
    }
  }
  ASSERT_EQ(lobbyAnswered.size(), 15u);
  for (size_t i = 1; i < lobbyAnswered.size(); ++i) EXPECT_TRUE(lobbyAnswered[i]) << "query " << i;

  // The lobby's token asked 100 times a second is still answered about every 1.5 s.
  TQueryLimiter paced;
  int answered = 0;
  for (uint32_t t = 0; t < 10000; t += 10) answered += paced.Allow(lobby, lobbyToken, t);
  EXPECT_LE(answered, static_cast<int>(10000 / TQueryLimiter::LobbyEveryMs + 1 + TQueryLimiter::NewcomerAnswers +
                                       10 * TQueryLimiter::PerSecond));
}

std::optional<TGameRecord> NoGame() { return std::nullopt; }
std::optional<TGameRecord> AGame() {
  TGameRecord r;
  r.Port = 9000;
  r.Players = 4;
  r.State = TGameState::Running;
  r.Name[0] = 'H';
  r.Address = MappedIpv4(0x01020304);  // the host's own description carries none out
  return r;
}

TEST(DiscoveryResponder, AnswersAQueryWithItsTokenAndTheGameAndNothingElse) {
  TDiscoveryResponder responder;
  TGameRecord q;
  q.Kind = TRecordKind::Query;
  q.Token = 0xABCD1234;
  const TGameRecordBytes query = EncodeGameRecord(q);
  SetHostedGameSource(NoGame);
  EXPECT_FALSE(responder.AnswerTo(query.data(), query.size(), 7, 0));
  SetHostedGameSource(AGame);
  const std::optional<TGameRecordBytes> answer = responder.AnswerTo(query.data(), query.size(), 7, 0);
  ASSERT_TRUE(answer);
  TGameRecord a;
  ASSERT_TRUE(DecodeGameRecord(answer->data(), answer->size(), a));
  EXPECT_EQ(a.Kind, TRecordKind::Answer);
  EXPECT_EQ(a.Token, q.Token);
  EXPECT_EQ(a.Port, 9000);
  EXPECT_EQ(a.Players, 4);
  EXPECT_EQ(a.State, TGameState::Running);
  EXPECT_EQ(a.Address, (std::array<uint8_t, 16>{}));
  const TGameRecordBytes notQuery = EncodeGameRecord(a);
  EXPECT_FALSE(responder.AnswerTo(notQuery.data(), notQuery.size(), 8, 0));
  EXPECT_FALSE(responder.AnswerTo(query.data(), query.size() - 1, 9, 0));
  EXPECT_EQ(a.ListedPort, 0);  // the server lists it nowhere known
  // Listed by the server: the answers say where, for a lobby that hears of it both ways.
  SetListedAt(MappedIpv4(0xC6120701), 40001);
  std::optional<TGameRecordBytes> listed = responder.AnswerTo(query.data(), query.size(), 10, 0);
  ASSERT_TRUE(listed);
  ASSERT_TRUE(DecodeGameRecord(listed->data(), listed->size(), a));
  EXPECT_EQ(a.ListedAddress, MappedIpv4(0xC6120701));
  EXPECT_EQ(a.ListedPort, 40001);
  SetListedAt({}, 0);
  listed = responder.AnswerTo(query.data(), query.size(), 11, 0);
  ASSERT_TRUE(listed);
  ASSERT_TRUE(DecodeGameRecord(listed->data(), listed->size(), a));
  EXPECT_EQ(a.ListedPort, 0);
  SetHostedGameSource(nullptr);
}

TEST(DiscoveryAsker, TakesOnlyAnswersToItsTokenAndListsThisMachineAtLoopback) {
  TFoundGames found;
  TDiscoveryAsker asker(found);
  TGameRecord a = AGame().value();
  a.Kind = TRecordKind::Answer;
  a.Token = asker.Token() + 1;
  TGameRecordBytes b = EncodeGameRecord(a);
  asker.Take(b.data(), b.size(), 0xC6120009u, 100);
  EXPECT_TRUE(found.List().empty());
  a.Token = asker.Token();
  b = EncodeGameRecord(a);
  asker.Take(b.data(), b.size(), 0xC6120009u, 100);
  ASSERT_EQ(found.List().size(), 1u);
  EXPECT_EQ(found.List()[0].Game.Address, MappedIpv4(0xC6120009u));  // where it came from, not what it says
  EXPECT_FALSE(found.List()[0].Internet);
  EXPECT_EQ(found.List()[0].HeardMs, 100u);
}

// Ten programs of ours on one machine (nine computer players and a person) asking three
// times each are all answered; one address flooding is held to its burst and then a
// few a second, and all sources together to their own budget.
TEST(AbilityLimiter, NineComputerPlayersOnOneMachineAreAnsweredAndAFloodIsNot) {
  TAbilityLimiter limiter;
  const uint32_t t = 5000;
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(limiter.Allow(7, t)) << "query " << i;
  int more = 0;
  while (limiter.Allow(7, t)) ++more;
  EXPECT_EQ(30 + more, static_cast<int>(TAbilityLimiter::Burst));
  // Others have budgets of their own, until all together have had their second's worth.
  int others = 0;
  for (uint32_t source = 100; source < 200 && limiter.Allow(source, t); ++source) ++others;
  EXPECT_EQ(others, static_cast<int>(TAbilityLimiter::AllPerSecond - TAbilityLimiter::Burst));
  EXPECT_FALSE(limiter.Allow(7, t + 100));
  EXPECT_TRUE(limiter.Allow(7, t + 125));  // PerSecond: one every 125 ms
  EXPECT_TRUE(limiter.Allow(300, t + 1125));
}

std::optional<TGameRecord> AbilitiesForSeven(const TGameRecord&, const std::array<uint8_t, 16>& source) {
  if (source != MappedIpv4(7)) return std::nullopt;
  TGameRecord r;
  r.Window = 12;
  r.Battle = 99;
  return r;
}

// An ability query is answered with what the host's source says, for the sources it
// names, on a budget apart from the lobbies': a lobby flood from the same address
// takes nothing from it.
TEST(DiscoveryResponder, AnswersAbilityQueriesWithWhatItsSourceSaysApartFromTheLobbies) {
  TDiscoveryResponder responder;
  TGameRecord q;
  q.Kind = TRecordKind::AbilityQuery;
  q.Token = 0x55AA;
  q.Port = 9000;
  const TGameRecordBytes query = EncodeGameRecord(q);
  EXPECT_FALSE(responder.AnswerTo(query.data(), query.size(), 7, 0));  // no source: not hosting
  SetAbilitySource(AbilitiesForSeven);
  SetHostedGameSource(AGame);
  TGameRecord lobby;
  lobby.Kind = TRecordKind::Query;
  for (uint32_t token = 1; token < 100; ++token) {
    lobby.Token = token;
    const TGameRecordBytes b = EncodeGameRecord(lobby);
    responder.AnswerTo(b.data(), b.size(), 7, 10);
  }
  const std::optional<TGameRecordBytes> answer = responder.AnswerTo(query.data(), query.size(), 7, 10);
  ASSERT_TRUE(answer);
  TGameRecord a;
  ASSERT_TRUE(DecodeGameRecord(answer->data(), answer->size(), a));
  EXPECT_EQ(a.Kind, TRecordKind::AbilityAnswer);
  EXPECT_EQ(a.Token, q.Token);
  EXPECT_EQ(a.Port, 9000);
  EXPECT_EQ(a.Window, 12);
  EXPECT_EQ(a.Battle, 99u);
  EXPECT_FALSE(responder.AnswerTo(query.data(), query.size(), 8, 10));  // no game connection from there
  SetAbilitySource(nullptr);
  SetHostedGameSource(nullptr);
}

}  // namespace
