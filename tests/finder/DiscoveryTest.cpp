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

#include "finder/Discovery.h"
#include "wire/GameRecord.h"
#include "platform/Sjis.h"

namespace {

TGameRecord Game(TRecordKind kind, uint16_t port, uint8_t players = 3, TGameState state = TGameState::Open) {
  TGameRecord r;
  r.Kind = kind;
  r.Port = port;
  r.Players = players;
  r.State = state;
  r.Name = StoreName("ホスト");
  return r;
}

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
  EXPECT_EQ(b[58], 0xFF);
  EXPECT_EQ(b[59], 0xFF);
  EXPECT_EQ(b[60], 198);
  EXPECT_EQ(b[63], 1);
  TGameRecord back;
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), back));
  EXPECT_EQ(EncodeGameRecord(back), b);
  EXPECT_EQ(AddressText(back.Address), "198.18.7.1");
}

TEST(GameRecord, AnythingButAWellFormedRecordIsDropped) {
  const TGameRecordBytes good = EncodeGameRecord(Game(TRecordKind::Answer, 8931));
  struct Case {
    const char* What;
    size_t Offset;
    uint8_t Value;
  };
  const Case cases[] = {
      {"magic", 0, 'k'},          {"magic end", 3, 0},         {"version 0", 4, 0},   {"version 2", 4, 2},
      {"kind 0", 5, 0},           {"kind 7", 5, 7},            {"kind 255", 5, 255},  {"players 0", 14, 0},
      {"players 11", 14, 11},     {"state 3", 15, 3},          {"port 0", 12, 0},
  };
  for (const Case& c : cases) {
    TGameRecordBytes b = good;
    b[c.Offset] = c.Value;
    if (c.Offset == 12) b[13] = 0;
    TGameRecord out;
    EXPECT_FALSE(DecodeGameRecord(b.data(), b.size(), out)) << c.What;
  }
  TGameRecord out;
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
  for (uint32_t i = 0; i < TFoundGames::MaxGames + 10; ++i) list.Heard(Found(100 + i, 1), 3);
  EXPECT_EQ(list.List().size(), TFoundGames::MaxGames);
}

TEST(QueryLimiter, ASourceGetsABurstThenAFewASecondAndOthersAreNotHeldUp) {
  TQueryLimiter limiter;
  int allowed = 0;
  for (int i = 0; i < 100; ++i) allowed += limiter.Allow(7, 1000);
  EXPECT_EQ(allowed, static_cast<int>(TQueryLimiter::Burst));
  EXPECT_TRUE(limiter.Allow(8, 1000));
  allowed = 0;
  for (uint32_t t = 1000; t < 11000; t += 10) allowed += limiter.Allow(7, t);
  EXPECT_NEAR(allowed, 10 * static_cast<int>(TQueryLimiter::PerSecond), 2);
  // More sources than the table holds: a newcomer takes the oldest place and is heard.
  for (uint32_t s = 100; s < 100 + 3 * TQueryLimiter::Sources; ++s) EXPECT_TRUE(limiter.Allow(s, 20000 + s));
}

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

}  // namespace
