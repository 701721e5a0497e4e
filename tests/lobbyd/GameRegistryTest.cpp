#include <gtest/gtest.h>

#include <array>

#include "lobbyd/LobbyServer.h"
#include "platform/Sjis.h"
#include "wire/GameRecord.h"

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

}  // namespace
