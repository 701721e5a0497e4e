// The discovery record, the list of found games, the per-source limit on answers, the
// matchmaking server's table, and the host's answers over loopback UDP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "net/Discovery.h"
#include "net/GameRecord.h"
#include "net/LobbyServer.h"
#include "platform/Sjis.h"

namespace {

// Checks the discovery wire format and the tables built on it, then a live host. The record,
// found-games, limiter and registry tests call their classes directly and pass in made-up
// millisecond times, so expiry and refill are exact and need no waiting. The Responder tests
// instead host a real game in the same process and talk to it from a plain UDP socket. There the
// host only gets to answer while a test pumps messages, so queries are sent first and replies are
// gathered by the pumping helper afterwards.
TGameRecord Game(TRecordKind kind, uint16_t port, uint8_t players = 3, TGameState state = TGameState::Open) {
  TGameRecord r;
  r.Kind = kind;
  r.Port = port;
  r.Players = players;
  r.State = state;
  r.Name = StoreName("ホスト");
  return r;
}

// Pins the byte layout itself, which a round trip alone would not: an encoder and decoder that
// moved a field together would still agree with each other.
TEST(GameRecord, FieldsLieAtTheirOffsetsLittleEndianAndComeBack) {
  TGameRecord r = Game(TRecordKind::ListEntry, 0x1234, 10, TGameState::Full);
  r.Token = 0xA1B2C3D4;
  r.Address = MappedIpv4(0xC6120701);
  const TGameRecordBytes b = EncodeGameRecord(r);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "KBLM");
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b[5], 5);
  EXPECT_EQ(b[6] | b[7], 0);
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 8, b.begin() + 12)), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(b[12], 0x34);
  EXPECT_EQ(b[13], 0x12);
  EXPECT_EQ(b[14], 10);
  EXPECT_EQ(b[15], 2);
  EXPECT_EQ(std::memcmp(b.data() + 16, r.Name.data(), 32), 0);
  // The address fills bytes 48 to 63 as an IPv4-mapped IPv6 address: FF FF at 58 and 59, then 198,
  // 18, 7, 1. These bytes stay in network order, unlike the little-endian token and port.
  EXPECT_EQ(b[58], 0xFF);
  EXPECT_EQ(b[59], 0xFF);
  EXPECT_EQ(b[60], 198);
  EXPECT_EQ(b[63], 1);
  TGameRecord back;
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), back));
  // Encoding the decoded record again compares the fields in one go, including those not looked at
  // singly above.
  EXPECT_EQ(EncodeGameRecord(back), b);
  EXPECT_EQ(AddressText(back.Address), "198.18.7.1");
}

// Each case spoils one field of a good record, so a refusal can only come from that field.
TEST(GameRecord, AnythingButAWellFormedRecordIsDropped) {
  const TGameRecordBytes good = EncodeGameRecord(Game(TRecordKind::Answer, 8931));
  struct Case {
    const char* What;
    size_t Offset;
    uint8_t Value;
  };
  // The values sit just outside the accepted ranges: 1 to 10 players, states up to 2, kinds from 1
  // and below 7, and version 1 alone.
  const Case cases[] = {
      {"magic", 0, 'k'},          {"magic end", 3, 0},         {"version 0", 4, 0},   {"version 2", 4, 2},
      {"kind 0", 5, 0},           {"kind 7", 5, 7},            {"kind 255", 5, 255},  {"players 0", 14, 0},
      {"players 11", 14, 11},     {"state 3", 15, 3},          {"port 0", 12, 0},
  };
  for (const Case& c : cases) {
    TGameRecordBytes b = good;
    b[c.Offset] = c.Value;
    // The port takes two bytes. 8931 is 0x22E3, so clearing only the low byte would leave 0x2200,
    // a valid port 8704.
    if (c.Offset == 12) b[13] = 0;
    TGameRecord out;
    EXPECT_FALSE(DecodeGameRecord(b.data(), b.size(), out)) << c.What;
  }
  TGameRecord out;
  // The untouched record passes, then the exact length is tested from both sides: one byte short
  // and one byte long are both refused.
  EXPECT_TRUE(DecodeGameRecord(good.data(), good.size(), out));
  EXPECT_FALSE(DecodeGameRecord(good.data(), good.size() - 1, out));
  std::vector<uint8_t> longer(good.begin(), good.end());
  longer.push_back(0);
  EXPECT_FALSE(DecodeGameRecord(longer.data(), longer.size(), out));
  EXPECT_FALSE(DecodeGameRecord(nullptr, 64, out));
  // A query carries no game: its game fields are not looked at.
  const TGameRecordBytes query = EncodeGameRecord(TGameRecord{});
  EXPECT_TRUE(DecodeGameRecord(query.data(), query.size(), out));
  EXPECT_EQ(out.Kind, TRecordKind::Query);
}

TFoundGame Found(uint32_t address, uint16_t port, bool internet = false) {
  TFoundGame g;
  g.Address = MappedIpv4(address);
  g.Port = port;
  g.Players = 2;
  g.Internet = internet;
  return g;
}

// A game is known by address and port together. Hearing it again renews its time and its details
// but not its place, so the row a player looks at does not jump.
TEST(FoundGames, KeepTheirFirstHeardOrderAndLeaveFiveSecondsAfterTheLastWord) {
  TFoundGames list;
  list.Heard(Found(1, 100), 1000);
  list.Heard(Found(2, 100), 1500);
  list.Heard(Found(1, 101), 2000);  // same address, another game
  TFoundGame again = Found(1, 100);
  again.Players = 7;
  list.Heard(again, 4000);
  ASSERT_EQ(list.List().size(), 3u);
  EXPECT_EQ(list.List()[0].Players, 7);
  EXPECT_EQ(list.List()[1].Address, MappedIpv4(2));
  // The second game is 4999 ms old here and stays; at 6500 it is 5000 ms old and goes. The third,
  // heard at 2000, has gone by 8999, while the first lasts until 9000 because it was heard again
  // at 4000.
  list.Expire(6499);
  EXPECT_EQ(list.List().size(), 3u);
  list.Expire(6500);  // the second, heard at 1500
  ASSERT_EQ(list.List().size(), 2u);
  EXPECT_EQ(list.List()[1].Port, 101);
  list.Expire(8999);
  ASSERT_EQ(list.List().size(), 1u);
  list.Expire(9000);
  EXPECT_TRUE(list.List().empty());
  // The clock wraps like the frame clock.
  list.Heard(Found(3, 1), 0xFFFFF000u);
  // 0xFFFFF000 lies 4096 ms before the wrap, so at 0x100 the age is 4096 + 256 = 4352 ms. Only an
  // unsigned difference gives that; comparing the times directly would not.
  list.Expire(0x00000100u);
  EXPECT_EQ(list.List().size(), 1u);
  list.Expire(0xFFFFF000u + 5000);
  EXPECT_TRUE(list.List().empty());
}

TEST(FoundGames, AGameHeardOnTheLocalNetworkStaysLocalAndAFullTableTakesNoMore) {
  TFoundGames list;
  list.Heard(Found(1, 100, true), 0);
  EXPECT_TRUE(list.List()[0].Internet);
  list.Heard(Found(1, 100, false), 1);
  EXPECT_FALSE(list.List()[0].Internet);
  list.Heard(Found(1, 100, true), 2);
  EXPECT_FALSE(list.List()[0].Internet);
  // One game is already listed and these addresses are new, so the last eleven find the table full
  // and are dropped.
  for (uint32_t i = 0; i < TFoundGames::MaxGames + 10; ++i) list.Heard(Found(100 + i, 1), 3);
  EXPECT_EQ(list.List().size(), TFoundGames::MaxGames);
}

TEST(QueryLimiter, ASourceGetsABurstThenAFewASecondAndOthersAreNotHeldUp) {
  TQueryLimiter limiter;
  int allowed = 0;
  // The time stands still, so nothing is refilled and exactly the burst gets through.
  for (int i = 0; i < 100; ++i) allowed += limiter.Allow(7, 1000);
  EXPECT_EQ(allowed, static_cast<int>(TQueryLimiter::Burst));
  EXPECT_TRUE(limiter.Allow(8, 1000));
  allowed = 0;
  // The burst is spent, so these 1000 queries over ten seconds pass at the steady rate alone; the
  // margin of 2 covers rounding at the ends.
  for (uint32_t t = 1000; t < 11000; t += 10) allowed += limiter.Allow(7, t);
  EXPECT_NEAR(allowed, 10 * static_cast<int>(TQueryLimiter::PerSecond), 2);
  // More sources than the table holds: a newcomer takes the oldest place and is heard.
  for (uint32_t s = 100; s < 100 + 3 * TQueryLimiter::Sources; ++s) EXPECT_TRUE(limiter.Allow(s, 20000 + s));
}

TEST(GameRegistry, ListsAtTheSourceAddressWithinItsBoundsAndForgetsAfterFifteenSeconds) {
  TGameRegistry r;
  const auto a = MappedIpv4(0x7F000001);
  TGameRecord claimed = Game(TRecordKind::Announce, 9000);
  claimed.Address = MappedIpv4(0x01020304);  // what a host may claim is not read
  EXPECT_EQ(r.Announce(a, claimed, 0), TGameRegistry::TResult::Added);
  EXPECT_EQ(r.Games()[0].Address, a);
  EXPECT_EQ(r.Announce(a, Game(TRecordKind::Announce, 9000, 5), 1000), TGameRegistry::TResult::Updated);
  EXPECT_EQ(r.Games().size(), 1u);
  EXPECT_EQ(r.Games()[0].Players, 5);
  EXPECT_EQ(r.Announce(a, Game(TRecordKind::ListRequest, 9001), 0), TGameRegistry::TResult::Refused);
  // Starts at 1 because port 9000 already holds one of the source's places. The refused list
  // request took none.
  for (uint16_t p = 1; p < TGameRegistry::MaxPerSource; ++p) {
    EXPECT_EQ(r.Announce(a, Game(TRecordKind::Announce, static_cast<uint16_t>(9000 + p)), 1000),
              TGameRegistry::TResult::Added);
  }
  EXPECT_EQ(r.Announce(a, Game(TRecordKind::Announce, 100), 1000), TGameRegistry::TResult::Refused);
  // Other sources fill the table up to its bound.
  for (uint32_t s = 0; r.Games().size() < TGameRegistry::MaxGames; ++s) {
    // Ten ports to an address keep each source within its own bound, so only the table's total can
    // stop the filling.
    ASSERT_EQ(r.Announce(MappedIpv4(0x0A000000 + s / 10), Game(TRecordKind::Announce, 1 + s % 10), 2000),
              TGameRegistry::TResult::Added);
  }
  EXPECT_EQ(r.Announce(MappedIpv4(0x0B000000), Game(TRecordKind::Announce, 1), 2000), TGameRegistry::TResult::Refused);
  // The first source was last heard at 1000: its age is 14999 here and 15000 on the next call. The
  // others, heard at 2000, follow at 17000.
  EXPECT_TRUE(r.Expire(15999).empty());
  const auto gone = r.Expire(16000);  // the source's games, last heard at 1000
  EXPECT_EQ(gone.size(), TGameRegistry::MaxPerSource);
  EXPECT_EQ(r.Games().size(), TGameRegistry::MaxGames - TGameRegistry::MaxPerSource);
  EXPECT_EQ(r.Expire(17000).size(), TGameRegistry::MaxGames - TGameRegistry::MaxPerSource);
}

// The port is left out when it equals the second argument. An IPv6 address needs brackets before a
// port, since its own colons would make the ending ambiguous.
TEST(JoinText, PlainAddressOnTheUsualPortAndAPortOtherwise) {
  TFoundGame v4 = Found(0xC6120701, 8931);
  EXPECT_EQ(JoinText(v4, 8931), "198.18.7.1");
  v4.Port = 9000;
  EXPECT_EQ(JoinText(v4, 8931), "198.18.7.1:9000");
  TFoundGame v6;
  v6.Address[15] = 1;
  v6.Port = 8931;
  EXPECT_EQ(JoinText(v6, 8931), "::1");
  v6.Port = 9000;
  EXPECT_EQ(JoinText(v6, 8931), "[::1]:9000");
}

// The host's side over loopback: a raw UDP peer asks on 127.0.0.1 only.
class Responder : public ::testing::Test {
 protected:
  TDrawTarget Draw;
  int Peer = -1;

  // SessionPort must be 0 before HostStart; the tests then ask ServerPort() for the port really in
  // use. If hosting fails, the assertion ends the setup before the peer socket is made.
  void SetUp() override {
    ResetGameState();
    InstallSocketHandlers();
    SessionPort = 0;
    Scene = scHostStart;
    LocalPlayer.Name[0] = 'H';
    HostStart();
    ASSERT_EQ(Scene, scBattle);
    Peer = socket(AF_INET, SOCK_DGRAM, 0);
    timeval t{0, 200000};
    setsockopt(Peer, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  // Puts the usual port back, so tests that run later in the process do not inherit the 0.
  void TearDown() override {
    close(Peer);
    CloseServer();
    SessionPort = GamePort;
    ResetGameState();
  }
  void Send(const uint8_t* data, size_t n) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(ServerPort()));
    // A length of 0 still sends a datagram, an empty one, which the junk test relies on.
    sendto(Peer, data, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void Query(uint32_t token) {
    TGameRecord q;
    q.Token = token;
    const TGameRecordBytes b = EncodeGameRecord(q);
    Send(b.data(), b.size());
  }
  // Pumps the host a while and collects what came back.
  std::vector<std::vector<uint8_t>> Answers() {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < 20; ++i) {
      PumpMessages(5);
      uint8_t buffer[600];
      for (;;) {
        const ssize_t n = recv(Peer, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) break;
        out.emplace_back(buffer, buffer + n);
      }
    }
    return out;
  }
};

TEST_F(Responder, AnswersAQueryWithItsGameNoLargerThanTheQuery) {
  Query(0x5150);
  const auto answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].size(), GameRecordSize);
  TGameRecord a;
  ASSERT_TRUE(DecodeGameRecord(answers[0].data(), answers[0].size(), a));
  EXPECT_EQ(a.Kind, TRecordKind::Answer);
  // The token comes back unchanged, which ties an answer to its query.
  EXPECT_EQ(a.Token, 0x5150u);
  EXPECT_EQ(a.Port, ServerPort());
  EXPECT_EQ(a.Players, 1);
  EXPECT_EQ(a.State, TGameState::Open);
  EXPECT_EQ(a.Name[0], 'H');
  EXPECT_EQ(a.Address, (std::array<uint8_t, 16>{}));
}

TEST_F(Responder, SaysWhetherNewcomersAreTaken) {
  struct Case {
    int ClientSlots;
    bool Running;
    int Phase;
    TGameState Want;
  };
  // Nine clients and the host make ten, which is full, and full wins over running. A phase of 3
  // reads as running even though RoundRunning is false.
  const Case cases[] = {{0, false, 0, TGameState::Open},    {3, false, 0, TGameState::Open},
                        {3, true, 10, TGameState::Running}, {3, false, 3, TGameState::Running},
                        {9, false, 0, TGameState::Full},    {9, true, 10, TGameState::Full}};
  for (const Case& c : cases) {
    // The handles are made up; -1 marks a free slot. Slot 0 is left alone, as the host is counted
    // without it.
    for (int s = 1; s < MaxPlayers; ++s) SlotSocket[s] = s <= c.ClientSlots ? 100 + s : -1;
    RoundRunning = c.Running;
    ScreenPhase = c.Phase;
    const TGameRecord r = DescribeHostedGame();
    EXPECT_EQ(r.Players, 1 + c.ClientSlots);
    EXPECT_EQ(r.State, c.Want) << c.ClientSlots << " " << c.Running << " " << c.Phase;
  }
  // Clears the made-up handles before TearDown closes the server.
  for (int s = 1; s < MaxPlayers; ++s) SlotSocket[s] = -1;
  RoundRunning = false;
  ScreenPhase = 0;
}

TEST_F(Responder, DropsWhatIsNotAQueryAndAnswersEachSourceOnlyAFewTimesASecond) {
  const TGameRecordBytes answer = EncodeGameRecord(Game(TRecordKind::Answer, 1));
  std::vector<uint8_t> padded(GameRecordSize + 1, 0);
  const TGameRecordBytes query = EncodeGameRecord(TGameRecord{});
  // A valid query with one byte too many, so its length is the only reason to drop it.
  std::memcpy(padded.data(), query.data(), GameRecordSize);
  const std::vector<std::vector<uint8_t>> junk = {
      {}, {'K', 'B', 'L', 'M'}, std::vector<uint8_t>(answer.begin(), answer.end()), padded,
      std::vector<uint8_t>(500, 0xFF), std::vector<uint8_t>(query.begin(), query.end() - 1)};
  for (const auto& j : junk) Send(j.data(), j.size());
  EXPECT_TRUE(Answers().empty());
  for (int i = 0; i < 50; ++i) Query(static_cast<uint32_t>(i));
  const auto answers = Answers();
  EXPECT_GE(answers.size(), 1u);
  // One more than the burst is allowed for, as the limiter may refill a little while the host is
  // being pumped.
  EXPECT_LE(answers.size(), TQueryLimiter::Burst + 1);
}

TEST_F(Responder, IsSilentOnceHostingHasEnded) {
  Scene = scTitle;  // the last client left: the server stays open, the game is over
  Query(1);
  EXPECT_TRUE(Answers().empty());
  // Back in the battle scene, so the second silence is due to the closed server and not to the
  // scene.
  Scene = scBattle;
  CloseServer();
  Query(2);
  EXPECT_TRUE(Answers().empty());
}

}  // namespace
