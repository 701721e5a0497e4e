// The discovery and matchmaking record: its bytes at their offsets, and what is dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "wire/GameRecord.h"
#include "wire/RecordFixture.h"

namespace {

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
      {"kind 0", 5, 0},           {"kind 14", 5, 14},            {"kind 255", 5, 255},  {"players 0", 14, 0},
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
  // Nor is a refusal's, which tells a host only that its announcement was not taken.
  TGameRecord refused;
  refused.Kind = TRecordKind::AnnounceRefused;
  const TGameRecordBytes b = EncodeGameRecord(refused);
  EXPECT_EQ(b[5], 7);
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_EQ(out.Kind, TRecordKind::AnnounceRefused);
}

// Reachability rides in byte 6, which servers and lobbies of before write as 0 and never
// read: their entries read as unchecked, and a value of a later server as well.
TEST(GameRecord, ReachLiesInTheSpareByteAndUnknownValuesReadUnchecked) {
  TGameRecord r = Game(TRecordKind::ListEntry, 8931);
  r.Reach = TReach::Unreachable;
  TGameRecordBytes b = EncodeGameRecord(r);
  EXPECT_EQ(b[6], 2);
  EXPECT_EQ(b[7], 0);
  TGameRecord out;
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_EQ(out.Reach, TReach::Unreachable);
  for (const uint8_t value : {0, 3, 255}) {
    b[6] = value;
    ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out)) << int(value);
    EXPECT_EQ(out.Reach, TReach::Unchecked) << int(value);
  }
  b[6] = 1;
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_STREQ(ReachWord(out.Reach), "reachable");
  // The server's word to a host carries no game but its port.
  TGameRecord told;
  told.Kind = TRecordKind::Reach;
  told.Port = 9000;
  told.Reach = TReach::Unreachable;
  b = EncodeGameRecord(told);
  EXPECT_EQ(b[5], 8);
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_EQ(out.Kind, TRecordKind::Reach);
  EXPECT_EQ(out.Port, 9000);
  EXPECT_EQ(out.Reach, TReach::Unreachable);
}

// The route rides in byte 7, which hosts and servers of before write as 0: their games
// read as direct; a relayed entry's relay port is its token.
TEST(GameRecord, RouteLiesInByteSevenAndARelayedEntryNamesItsPortInTheToken) {
  TGameRecord r = Game(TRecordKind::ListEntry, 8931);
  r.Route = TRoute::Relayed;
  r.Token = 8940;
  TGameRecordBytes b = EncodeGameRecord(r);
  EXPECT_EQ(b[7], 2);
  TGameRecord out;
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_EQ(out.Route, TRoute::Relayed);
  EXPECT_EQ(RelayPortOf(out), 8940);
  EXPECT_STREQ(RouteWord(out.Route), "relayed");
  for (const uint8_t value : {0, 3, 255}) {
    b[7] = value;
    ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out)) << int(value);
    EXPECT_EQ(out.Route, TRoute::Direct) << int(value);
    EXPECT_EQ(RelayPortOf(out), 0) << int(value);
  }
  // Only a list entry names a relay, and only a port.
  r.Token = 70000;
  EXPECT_EQ(RelayPortOf(r), 0);
  r.Token = 8940;
  r.Kind = TRecordKind::Answer;
  EXPECT_EQ(RelayPortOf(r), 0);
}

// An answer tells where the server lists its game (an IPv4 address and a port) in the
// bytes where list entries carry the address: the port in the two bytes the IPv4 form
// leaves 0. Hosts of before write 0 there, and what does not read as such a place is none.
TEST(GameRecord, AnAnswerTellsWhereTheServerListsItsGame) {
  TGameRecord r = Game(TRecordKind::Answer, 8931);
  r.ListedAddress = MappedIpv4(0xC6120701);
  r.ListedPort = 40001;
  r.Address = MappedIpv4(0x7F000001);  // an answer's own address is the hearer's to fill in
  TGameRecordBytes b = EncodeGameRecord(r);
  const uint8_t listed[16] = {0x41, 0x9C, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 198, 18, 7, 1};
  EXPECT_EQ(std::memcmp(b.data() + 48, listed, 16), 0);
  TGameRecord out;
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_EQ(out.ListedAddress, MappedIpv4(0xC6120701));
  EXPECT_EQ(out.ListedPort, 40001);
  EXPECT_EQ(out.Address, (std::array<uint8_t, 16>{}));
  EXPECT_EQ(out.Port, 8931);
  EXPECT_EQ(out.Name, r.Name);
  // Nowhere known, or not IPv4: nothing is carried.
  const std::array<uint8_t, 16> v6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const auto& [address, port] : {std::pair{MappedIpv4(0xC6120701), uint16_t{0}},
                                      std::pair{MappedIpv4(0), uint16_t{8931}}, std::pair{v6, uint16_t{8931}}}) {
    r.ListedAddress = address;
    r.ListedPort = port;
    b = EncodeGameRecord(r);
    EXPECT_TRUE(std::all_of(b.begin() + 48, b.end(), [](uint8_t v) { return v == 0; }));
    ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
    EXPECT_EQ(out.ListedPort, 0);
  }
  // Bytes that are no such place are taken as none, and the answer still counts.
  for (const size_t at : {50u, 57u, 58u}) {
    b = EncodeGameRecord(Game(TRecordKind::Answer, 8931));
    std::memcpy(b.data() + 48, listed, 16);
    b[at] ^= 0x10;
    ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out)) << at;
    EXPECT_EQ(out.ListedPort, 0) << at;
    EXPECT_EQ(out.ListedAddress, (std::array<uint8_t, 16>{})) << at;
  }
  // Other records keep their address there, and carry no listing.
  TGameRecord entry = Game(TRecordKind::ListEntry, 8931);
  entry.Address = MappedIpv4(0xC6120701);
  entry.ListedPort = 40001;
  entry.ListedAddress = MappedIpv4(0x01020304);
  b = EncodeGameRecord(entry);
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_EQ(out.Address, MappedIpv4(0xC6120701));
  EXPECT_EQ(out.ListedPort, 0);
}

}  // namespace

namespace {

// The ability records carry the host's window and the battle's token where the game
// records carry the name, and no game: a record of ours that an original peer never sees.
TEST(GameRecord, AbilityRecordsCarryAWindowAndABattleTokenAndNoGame) {
  TGameRecord a;
  a.Kind = TRecordKind::AbilityAnswer;
  a.Token = 0x01020304;
  a.Port = 8931;
  a.Window = 12;
  a.Battle = 0xA1B2C3D4;
  a.Players = 7;  // a game's field: not sent
  a.Name[0] = 'x';
  const TGameRecordBytes b = EncodeGameRecord(a);
  EXPECT_EQ(b[5], 17);
  EXPECT_EQ(b[14] | b[15], 0);
  EXPECT_EQ(b[16], 12);
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 20, b.begin() + 24)), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  for (size_t i = 24; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << "byte " << i;
  TGameRecord out;
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_EQ(out.Kind, TRecordKind::AbilityAnswer);
  EXPECT_EQ(out.Token, a.Token);
  EXPECT_EQ(out.Port, 8931);
  EXPECT_EQ(out.Window, 12);
  EXPECT_EQ(out.Battle, a.Battle);
  EXPECT_EQ(out.Players, 0);
  TGameRecord q;
  q.Kind = TRecordKind::AbilityQuery;
  q.Port = 0;  // a query must name the game's port
  const TGameRecordBytes noPort = EncodeGameRecord(q);
  EXPECT_FALSE(DecodeGameRecord(noPort.data(), noPort.size(), out));
  TGameRecordBytes unknown = b;
  unknown[5] = 20;
  EXPECT_FALSE(DecodeGameRecord(unknown.data(), unknown.size(), out));
}

// A state report carries its slot, how many marks, the battle's token and the marks
// (round, frame, hash) at their offsets; one with no slot, no marks or more than three
// is dropped, and what lies past its marks is not read.
TEST(GameRecord, StateRecordsCarryASlotAndUpToThreeMarks) {
  TGameRecord r;
  r.Kind = TRecordKind::StateReport;
  r.Token = 0x01020304;
  r.Port = 8931;
  r.Battle = 0xA1B2C3D4;
  r.Slot = 9;
  r.MarkCount = 2;
  r.Marks[0] = {3, 0x1E0, 0x1122334455667788ull};
  r.Marks[1] = {3, 0x1FE, 0xFFEEDDCCBBAA9988ull};
  r.Marks[2] = {7, 7, 7};  // past the count: not sent
  const TGameRecordBytes b = EncodeGameRecord(r);
  EXPECT_EQ(b[5], 18);
  EXPECT_EQ(b[14], 9);
  EXPECT_EQ(b[15], 2);
  EXPECT_EQ(b[16], 0);
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 20, b.begin() + 24)), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 24, b.begin() + 36)),
            (std::vector<uint8_t>{3, 0, 0xE0, 0x01, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  for (size_t i = 48; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << "byte " << i;
  TGameRecord out;
  ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
  EXPECT_EQ(out.Kind, TRecordKind::StateReport);
  EXPECT_EQ(out.Slot, 9);
  EXPECT_EQ(out.Battle, r.Battle);
  ASSERT_EQ(out.MarkCount, 2);
  EXPECT_EQ(out.Marks[1].Frame, 0x1FE);
  EXPECT_EQ(out.Marks[1].Hash, 0xFFEEDDCCBBAA9988ull);
  EXPECT_EQ(out.Marks[2].Hash, 0u);
  struct TCase {
    const char* What;
    size_t Offset;
    uint8_t Value;
  };
  const TCase bad[] = {{"slot 0", 14, 0}, {"slot 10", 14, 10}, {"no marks", 15, 0}, {"four marks", 15, 4}};
  for (const TCase& c : bad) {
    TGameRecordBytes x = b;
    x[c.Offset] = c.Value;
    EXPECT_FALSE(DecodeGameRecord(x.data(), x.size(), out)) << c.What;
  }
  TGameRecordBytes verdict = b;
  verdict[5] = 19;
  ASSERT_TRUE(DecodeGameRecord(verdict.data(), verdict.size(), out));
  EXPECT_EQ(out.Kind, TRecordKind::StateVerdict);
}

// A game's record may say that its host answers ability queries, in the byte after the
// reach; lobbies of before write it 0 and never read it.
TEST(GameRecord, TheAbilitiesHintRidesInTheRouteBytesTopBit) {
  // The hint and every route share byte 7, each read back apart from the other.
  for (const TRoute route : {TRoute::Direct, TRoute::Mapped, TRoute::Relayed}) {
    for (const uint8_t hint : {0, 1}) {
      TGameRecord r = Game(TRecordKind::ListEntry, 8931);
      r.Route = route;
      r.Abilities = hint;
      const TGameRecordBytes b = EncodeGameRecord(r);
      EXPECT_EQ(b[7], static_cast<uint8_t>(route) | (hint != 0 ? 0x80 : 0));
      TGameRecord out;
      ASSERT_TRUE(DecodeGameRecord(b.data(), b.size(), out));
      EXPECT_EQ(out.Abilities, hint);
      EXPECT_EQ(out.Route, route);
    }
  }
  EXPECT_EQ(EncodeGameRecord(Game(TRecordKind::Answer, 8931))[7], 0);
}

}  // namespace
