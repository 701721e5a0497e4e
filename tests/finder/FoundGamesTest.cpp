// The one list of found games, fed by the local networks and the matchmaking server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

namespace {

// A home game's two ways: the local network's answer from its own address, telling where
// the server lists it, and the server's entry at the router's address.
constexpr uint32_t HomeHost = 0xC0A80105;    // 192.168.1.5
constexpr uint32_t OtherHost = 0xC0A80106;   // 192.168.1.6, behind the same router
constexpr uint32_t Router = 0xC6120701;      // 198.18.7.1, as the server hears them
constexpr uint32_t ServerAddress = 0x19000002;

TGameRecord LocalAnswer(uint32_t host, uint16_t listedPort, char name) {
  TGameRecord g = Found(host, 8931);
  g.Name[0] = static_cast<uint8_t>(name);
  g.ListedAddress = MappedIpv4(Router);
  g.ListedPort = listedPort;
  return g;
}

TGameRecord ServerEntry(uint16_t port, TRoute route, char name) {
  TGameRecord g = Found(Router, port);
  g.Kind = TRecordKind::ListEntry;
  g.Name[0] = static_cast<uint8_t>(name);
  g.Route = route;
  g.Reach = route == TRoute::Relayed ? TReach::Unreachable : TReach::Reachable;
  g.Token = route == TRoute::Relayed ? 8940 : 0;
  return g;
}

}  // namespace

// A game heard on the local network and listed by the server is one row, joined on the
// local network, whichever was heard first; games the host does not tell as its own stay
// rows of their own.
TEST(FoundGames, AGameHeardBothWaysIsOneRowJoinedOnTheLocalNetwork) {
  struct THearing {
    bool Internet;
    TGameRecord Game;
  };
  struct Case {
    const char* What;
    std::vector<THearing> Heard;
    std::vector<std::string> Rows;  // each row's way to join, in order
  };
  const Case cases[] = {
      {"local only", {{false, LocalAnswer(HomeHost, 8931, 'a')}}, {"192.168.1.5 direct"}},
      {"server only", {{true, ServerEntry(8931, TRoute::Mapped, 'a')}}, {"198.18.7.1 mapped"}},
      {"local, then the server", {{false, LocalAnswer(HomeHost, 8931, 'a')}, {true, ServerEntry(8931, TRoute::Mapped, 'a')}},
       {"192.168.1.5 direct"}},
      {"the server, then local", {{true, ServerEntry(8931, TRoute::Mapped, 'a')}, {false, LocalAnswer(HomeHost, 8931, 'a')},
        {true, ServerEntry(8931, TRoute::Mapped, 'a')}},
       {"192.168.1.5 direct"}},
      {"forwarded at another port", {{true, ServerEntry(40001, TRoute::Mapped, 'a')}, {false, LocalAnswer(HomeHost, 40001, 'a')}},
       {"192.168.1.5 direct"}},
      {"relayed, then local", {{true, ServerEntry(8931, TRoute::Relayed, 'a')}, {false, LocalAnswer(HomeHost, 8931, 'a')}},
       {"192.168.1.5 direct"}},
      {"local, then relayed", {{false, LocalAnswer(HomeHost, 8931, 'a')}, {true, ServerEntry(8931, TRoute::Relayed, 'a')}},
       {"192.168.1.5 direct"}},
      {"relayed only", {{true, ServerEntry(8931, TRoute::Relayed, 'a')}}, {"25.0.0.2:8940 relayed"}},
      {"two games behind one router",
       {{true, ServerEntry(40001, TRoute::Mapped, 'a')}, {true, ServerEntry(40002, TRoute::Mapped, 'b')},
        {false, LocalAnswer(OtherHost, 40002, 'b')}, {false, LocalAnswer(HomeHost, 40001, 'a')}},
       {"192.168.1.5 direct", "192.168.1.6 direct"}},
      {"the other game behind the router stays the server's",
       {{false, LocalAnswer(HomeHost, 40001, 'a')}, {true, ServerEntry(40002, TRoute::Mapped, 'b')}},
       {"192.168.1.5 direct", "198.18.7.1:40002 mapped"}},
      {"a host of before says nothing of its listing",
       {{true, ServerEntry(8931, TRoute::Mapped, 'a')}, {false, LocalAnswer(HomeHost, 0, 'a')}},
       {"192.168.1.5 direct", "198.18.7.1 mapped"}},
      {"another host's name at that listing",
       {{true, ServerEntry(8931, TRoute::Mapped, 'a')}, {false, LocalAnswer(HomeHost, 8931, 'z')}},
       {"192.168.1.5 direct", "198.18.7.1 mapped"}},
  };
  for (const Case& c : cases) {
    TFoundGames list;
    uint32_t now = 1000;
    for (const THearing& h : c.Heard) list.Heard(h.Game, h.Internet, now += 100, MappedIpv4(ServerAddress));
    std::vector<std::string> rows;
    for (const TFoundGame& g : list.List()) rows.push_back(JoinText(g, 8931) + " " + RouteWord(BestWay(g).Route));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.Rows) << c.What;
  }
}

// Joined on the local network while it answers there; when it falls quiet there, the
// server's next word lists it again by the server's way.
TEST(FoundGames, AGameHeardBothWaysFallsBackToTheServersWayWhenTheLocalNetworkIsQuiet) {
  TFoundGames list;
  list.Heard(ServerEntry(8931, TRoute::Relayed, 'a'), true, 1000, MappedIpv4(ServerAddress));
  list.Measured(MappedIpv4(Router), 8931, 90);
  list.Heard(LocalAnswer(HomeHost, 8931, 'a'), false, 1100);
  ASSERT_EQ(list.List().size(), 1u);
  EXPECT_FALSE(list.List()[0].Internet);
  EXPECT_EQ(list.List()[0].RoundTripMs, -1);  // the relay's, not the local network's
  for (uint32_t now = 2000; now <= 10000; now += 2000) {
    list.Heard(ServerEntry(8931, TRoute::Relayed, 'a'), true, now, MappedIpv4(ServerAddress));
    list.Expire(now);
  }
  ASSERT_EQ(list.List().size(), 1u);
  EXPECT_EQ(JoinText(list.List()[0], 8931), "25.0.0.2:8940");
}
