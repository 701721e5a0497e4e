// The one list of found games, fed by the local networks and the matchmaking server.
#include <gtest/gtest.h>

#include "finder/FoundGames.h"

namespace {

TGameRecord Found(uint32_t address, uint16_t port) {
  TGameRecord g;
  g.Kind = TRecordKind::Answer;
  g.Address = MappedIpv4(address);
  g.Port = port;
  g.Players = 2;
  return g;
}

TEST(FoundGames, KeepTheirFirstHeardOrderAndLeaveFiveSecondsAfterTheLastWord) {
  TFoundGames list;
  list.Heard(Found(1, 100), false, 1000);
  list.Heard(Found(2, 100), false, 1500);
  list.Heard(Found(1, 101), false, 2000);  // same address, another game
  TGameRecord again = Found(1, 100);
  again.Players = 7;
  list.Heard(again, false, 4000);
  ASSERT_EQ(list.List().size(), 3u);
  EXPECT_EQ(list.List()[0].Game.Players, 7);
  EXPECT_EQ(list.List()[1].Game.Address, MappedIpv4(2));
  list.Expire(6499);
  EXPECT_EQ(list.List().size(), 3u);
  list.Expire(6500);  // the second, heard at 1500
  ASSERT_EQ(list.List().size(), 2u);
  EXPECT_EQ(list.List()[1].Game.Port, 101);
  list.Expire(8999);
  ASSERT_EQ(list.List().size(), 1u);
  list.Expire(9000);
  EXPECT_TRUE(list.List().empty());
  // The clock wraps like the frame clock.
  list.Heard(Found(3, 1), false, 0xFFFFF000u);
  list.Expire(0x00000100u);
  EXPECT_EQ(list.List().size(), 1u);
  list.Expire(0xFFFFF000u + 5000);
  EXPECT_TRUE(list.List().empty());
}

TEST(FoundGames, AGameHeardOnTheLocalNetworkStaysLocalAndAFullLocalShareTakesNoMore) {
  TFoundGames list;
  list.Heard(Found(1, 100), true, 0);
  EXPECT_TRUE(list.List()[0].Internet);
  list.Heard(Found(1, 100), false, 1);
  EXPECT_FALSE(list.List()[0].Internet);
  list.Heard(Found(1, 100), true, 2);
  EXPECT_FALSE(list.List()[0].Internet);
  for (uint32_t i = 0; i < TFoundGames::MaxLocal + 10; ++i) list.Heard(Found(100 + i, 1), false, 3);
  EXPECT_EQ(list.List().size(), TFoundGames::MaxLocal);
  EXPECT_EQ(list.List().back().Game.Address, MappedIpv4(100 + TFoundGames::MaxLocal - 2));
}

// A whole list reply of the server is kept beside the local games; the next reply's new
// games take the places of the last reply's games it no longer lists.
TEST(FoundGames, KeepAWholeServerReplyBesideTheLocalGamesAndMoveOnWithTheNext) {
  TFoundGames list;
  for (uint32_t i = 0; i < TFoundGames::MaxLocal; ++i) list.Heard(Found(1 + i, 1), false, 0);
  for (uint32_t i = 0; i < ListReplyGames; ++i) list.Heard(Found(1000 + i, 1), true, 100);
  EXPECT_EQ(list.List().size(), TFoundGames::MaxLocal + ListReplyGames);
  // Within one reply, nothing more is taken.
  list.Heard(Found(5000, 1), true, 100);
  EXPECT_EQ(list.List().size(), TFoundGames::MaxGames);
  EXPECT_NE(list.List().back().Game.Address, MappedIpv4(5000));
  // The next reply lists half of them again, then new ones.
  for (uint32_t i = 0; i < ListReplyGames / 2; ++i) list.Heard(Found(1000 + i, 1), true, 2100);
  for (uint32_t i = 0; i < ListReplyGames / 2; ++i) list.Heard(Found(9000 + i, 1), true, 2100);
  ASSERT_EQ(list.List().size(), TFoundGames::MaxGames);
  size_t fresh = 0, local = 0;
  for (const TFoundGame& g : list.List()) {
    fresh += g.HeardMs == 2100 ? 1 : 0;
    local += g.Internet ? 0 : 1;
  }
  EXPECT_EQ(fresh, ListReplyGames);
  EXPECT_EQ(local, TFoundGames::MaxLocal);
  // Those that stay keep their order.
  EXPECT_EQ(list.List()[TFoundGames::MaxLocal].Game.Address, MappedIpv4(1000));
}

TEST(JoinText, PlainAddressOnTheUsualPortAndAPortOtherwise) {
  TGameRecord v4 = Found(0xC6120701, 8931);
  EXPECT_EQ(JoinText(v4, 8931), "198.18.7.1");
  v4.Port = 9000;
  EXPECT_EQ(JoinText(v4, 8931), "198.18.7.1:9000");
  TGameRecord v6;
  v6.Address[15] = 1;
  v6.Port = 8931;
  EXPECT_EQ(JoinText(v6, 8931), "::1");
  v6.Port = 9000;
  EXPECT_EQ(JoinText(v6, 8931), "[::1]:9000");
}

// Each game once, joined the best way: where the local network heard it; an internet game
// at its address or forwarded port unless the server could not reach it and relays it.
TEST(FoundGames, AGameIsJoinedTheBestWayItCanBe) {
  const std::array<uint8_t, 16> server = MappedIpv4(0x19000002);
  struct Case {
    const char* What;
    bool Internet;
    TReach Reach;
    TRoute Route;
    uint32_t RelayPort;
    bool RelayKnown;
    const char* Join;
    TRoute Way;
  };
  const Case cases[] = {
      {"local", false, TReach::Unchecked, TRoute::Direct, 0, false, "198.18.7.1", TRoute::Direct},
      {"reachable", true, TReach::Reachable, TRoute::Direct, 0, true, "198.18.7.1", TRoute::Direct},
      {"forwarded", true, TReach::Reachable, TRoute::Mapped, 0, true, "198.18.7.1", TRoute::Mapped},
      {"relayed", true, TReach::Unreachable, TRoute::Relayed, 8940, true, "25.0.0.2:8940", TRoute::Relayed},
      {"relayed unchecked", true, TReach::Unchecked, TRoute::Relayed, 8940, true, "25.0.0.2:8940", TRoute::Relayed},
      {"relayed but reachable", true, TReach::Reachable, TRoute::Relayed, 8940, true, "198.18.7.1", TRoute::Direct},
      {"relay at no port", true, TReach::Unreachable, TRoute::Relayed, 0, true, "198.18.7.1", TRoute::Direct},
      {"relay at no address", true, TReach::Unreachable, TRoute::Relayed, 8940, false, "198.18.7.1", TRoute::Direct},
  };
  for (const Case& c : cases) {
    TFoundGames list;
    TGameRecord g = Found(0xC6120701, 8931);
    g.Kind = c.Internet ? TRecordKind::ListEntry : TRecordKind::Answer;
    g.Reach = c.Reach;
    g.Route = c.Route;
    g.Token = c.RelayPort;
    list.Heard(g, c.Internet, 1000, c.RelayKnown ? server : std::array<uint8_t, 16>{});
    ASSERT_EQ(list.List().size(), 1u) << c.What;
    EXPECT_EQ(JoinText(list.List()[0], 8931), c.Join) << c.What;
    EXPECT_EQ(BestWay(list.List()[0]).Route, c.Way) << c.What;
  }
}

TEST(FoundGames, ARoundTripIsKeptByTheGameItWasMeasuredTo) {
  TFoundGames list;
  list.Heard(Found(0xC6120701, 8931), false, 1000);
  list.Heard(Found(0xC6120702, 8931), false, 1000);
  list.Measured(MappedIpv4(0xC6120702), 8931, 42);
  EXPECT_EQ(list.List()[0].RoundTripMs, -1);
  EXPECT_EQ(list.List()[1].RoundTripMs, 42);
  list.Heard(Found(0xC6120702, 8931), false, 2000);  // heard again: the measure stays
  EXPECT_EQ(list.List()[1].RoundTripMs, 42);
}

}  // namespace
