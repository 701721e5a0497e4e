/*
 * Packs and unpacks a fixed-size record by byte offset, and turns its values into words and
 * address text. Bytes 0 to 13 are common; after them the kind picks the layout: an ability query
 * or answer, a state report or verdict with its marks, or a game with its name and address.
 * Decoding fills a local record and copies it out only on success, so a rejected one leaves the
 * caller's untouched.
 */
#include "wire/GameRecord.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "types/Types.h"
#include "wire/LittleEndian.h"

namespace {

constexpr uint8_t Magic[4] = {'K', 'B', 'L', 'M'};

// Only these kinds have their port, player count and state checked on decoding; the other game
// kinds are accepted without that and read as Open.
bool HasGame(TRecordKind k) {
  return k == TRecordKind::Answer || k == TRecordKind::Announce || k == TRecordKind::ListEntry ||
         k == TRecordKind::RelayAsk;
}

bool IsState(TRecordKind k) { return k == TRecordKind::StateReport || k == TRecordKind::StateVerdict; }

bool IsAbility(TRecordKind k) {
  return k == TRecordKind::AbilityQuery || k == TRecordKind::AbilityAnswer || IsState(k);
}

// Byte 7's top bit: the host answers ability queries; the bits below it are the route.
constexpr uint8_t AbilitiesHintBit = 0x80;

// Marks follow Battle, which ends at byte 23; at twelve bytes each, the second starts at 24 + 12 =
// 36.
constexpr size_t MarksAt = 24;
constexpr size_t MarkSize = 12;

}  // namespace

TGameRecordBytes EncodeGameRecord(const TGameRecord& r) {
  TGameRecordBytes b{};
  std::memcpy(b.data(), Magic, 4);
  b[4] = GameRecordVersion;
  b[5] = static_cast<uint8_t>(r.Kind);
  b[6] = static_cast<uint8_t>(r.Reach);
  b[7] = static_cast<uint8_t>(static_cast<uint8_t>(r.Route) | (r.Abilities != 0 ? AbilitiesHintBit : 0));
  Put32(b.data() + 8, r.Token);
  Put16(b.data() + 12, r.Port);
  if (IsAbility(r.Kind)) {
    Put32(b.data() + 20, r.Battle);
    if (!IsState(r.Kind)) {
      b[16] = r.Window;
      return b;
    }
    b[14] = r.Slot;
    // The clamped count is both what is written and what bounds the loop, so the record cannot
    // announce more marks than it holds.
    b[15] = static_cast<uint8_t>(std::min(r.MarkCount, static_cast<uint8_t>(MostStateMarks)));
    for (size_t i = 0; i < b[15]; ++i) {
      uint8_t* m = b.data() + MarksAt + i * MarkSize;
      Put16(m, r.Marks[i].Round);
      Put16(m + 2, r.Marks[i].Frame);
      Put32(m + 4, static_cast<uint32_t>(r.Marks[i].Hash));
      Put32(m + 8, static_cast<uint32_t>(r.Marks[i].Hash >> 32));
    }
    return b;
  }
  b[14] = r.Players;
  b[15] = static_cast<uint8_t>(r.State);
  std::memcpy(b.data() + 16, r.Name.data(), 32);
  if (r.Kind == TRecordKind::Answer) {
    uint32_t listed = 0;
    // A mapped IPv4 address begins with ten zero bytes, so the port can borrow the first two. It
    // must be written after the copy, which would otherwise wipe it. With no usable listing the
    // bytes stay zero.
    if (r.ListedPort != 0 && IsMappedIpv4(r.ListedAddress, listed) && listed != 0) {
      std::memcpy(b.data() + 48, r.ListedAddress.data(), 16);
      Put16(b.data() + 48, r.ListedPort);
    }
    return b;
  }
  std::memcpy(b.data() + 48, r.Address.data(), 16);
  return b;
}

bool DecodeGameRecord(const uint8_t* data, size_t size, TGameRecord& out) {
  // The exact size is required up front because the reads below use fixed offsets without further
  // checks.
  if (data == nullptr || size != GameRecordSize) return false;
  if (std::memcmp(data, Magic, 4) != 0 || data[4] != GameRecordVersion) return false;
  const uint8_t kind = data[5];
  const bool gameKind =
      kind >= static_cast<uint8_t>(TRecordKind::Query) && kind <= static_cast<uint8_t>(TRecordKind::RelayDatagram);
  if (!gameKind && !IsAbility(static_cast<TRecordKind>(kind))) return false;
  TGameRecord r;
  r.Kind = static_cast<TRecordKind>(kind);
  // An unknown reach or route falls back to Unchecked or Direct instead of failing the record. The
  // hint bit is masked off first, or it would count as part of the route.
  r.Reach = data[6] <= static_cast<uint8_t>(TReach::Unreachable) ? static_cast<TReach>(data[6]) : TReach::Unchecked;
  const uint8_t route = data[7] & static_cast<uint8_t>(~AbilitiesHintBit);
  r.Route = route <= static_cast<uint8_t>(TRoute::Relayed) ? static_cast<TRoute>(route) : TRoute::Direct;
  r.Token = Get32(data + 8);
  r.Port = Get16(data + 12);
  if (IsAbility(r.Kind)) {
    if (r.Port == 0) return false;
    r.Battle = Get32(data + 20);
    if (!IsState(r.Kind)) {
      r.Window = data[16];
      out = r;
      return true;
    }
    r.Slot = data[14];
    r.MarkCount = data[15];
    // Slot 0 is refused, and the mark count is checked here because the loop below uses it to
    // index Marks.
    if (r.Slot < 1 || r.Slot >= MaxPlayers || r.MarkCount < 1 || r.MarkCount > MostStateMarks) return false;
    for (size_t i = 0; i < r.MarkCount; ++i) {
      const uint8_t* m = data + MarksAt + i * MarkSize;
      r.Marks[i].Round = Get16(m);
      r.Marks[i].Frame = Get16(m + 2);
      // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
      r.Marks[i].Hash = Get32(m + 4) | (static_cast<uint64_t>(Get32(m + 8)) << 32);
    }
    out = r;
    return true;
  }
  r.Abilities = (data[7] & AbilitiesHintBit) != 0 ? 1 : 0;
  r.Players = data[14];
  const uint8_t state = data[15];
  if (HasGame(r.Kind) && (r.Port == 0 || r.Players < 1 || r.Players > 10 || state > 2)) return false;
  r.State = HasGame(r.Kind) ? static_cast<TGameState>(state) : TGameState::Open;
  std::memcpy(r.Name.data(), data + 16, 32);
  if (r.Kind == TRecordKind::Answer) {
    // Where the server lists the game, or nothing that reads as such. The answer's own
    // address is filled in by whoever hears it.
    std::array<uint8_t, 16> listed{};
    std::memcpy(listed.data(), data + 48, 16);
    const uint16_t port = Get16(data + 48);
    // The port has been read, so its two bytes are cleared to restore the zero prefix that
    // IsMappedIpv4 demands.
    listed[0] = listed[1] = 0;
    uint32_t v4 = 0;
    if (port != 0 && IsMappedIpv4(listed, v4) && v4 != 0) {
      r.ListedAddress = listed;
      r.ListedPort = port;
    }
    out = r;
    return true;
  }
  std::memcpy(r.Address.data(), data + 48, 16);
  out = r;
  return true;
}

const char* GameStateWord(TGameState s) {
  switch (s) {
    case TGameState::Open:
      return "open";
    case TGameState::Running:
      return "running";
    case TGameState::Full:
      return "full";
  }
  return "open";
}

const char* ReachWord(TReach r) {
  switch (r) {
    case TReach::Unchecked:
      return "unchecked";
    case TReach::Reachable:
      return "reachable";
    case TReach::Unreachable:
      return "unreachable";
  }
  return "unchecked";
}

const char* RouteWord(TRoute r) {
  switch (r) {
    case TRoute::Direct:
      return "direct";
    case TRoute::Mapped:
      return "mapped";
    case TRoute::Relayed:
      return "relayed";
  }
  return "direct";
}

// A relayed list entry carries its relay port in Token. A token of 70000 gives 0, meaning none,
// where a bare cast would cut it to 4464.
uint16_t RelayPortOf(const TGameRecord& entry) {
  if (entry.Kind != TRecordKind::ListEntry || entry.Route != TRoute::Relayed || entry.Token > 0xFFFF) return 0;
  return static_cast<uint16_t>(entry.Token);
}

std::array<uint8_t, 16> MappedIpv4(uint32_t address) {
  std::array<uint8_t, 16> a{};
  a[10] = a[11] = 0xFF;
  // Highest byte first: 0x7F000001 becomes 127, 0, 0, 1.
  for (int i = 0; i < 4; ++i) a[12 + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
  return a;
}

// On false, address is left as it was, so callers set it beforehand.
bool IsMappedIpv4(const std::array<uint8_t, 16>& a, uint32_t& address) {
  for (int i = 0; i < 10; ++i) {
    if (a[i] != 0) return false;
  }
  if (a[10] != 0xFF || a[11] != 0xFF) return false;
  address = (static_cast<uint32_t>(a[12]) << 24) | (static_cast<uint32_t>(a[13]) << 16) |
            (static_cast<uint32_t>(a[14]) << 8) | a[15];
  return true;
}

std::string AddressText(const std::array<uint8_t, 16>& a) {
  char text[INET6_ADDRSTRLEN] = {};
  uint32_t v4 = 0;
  if (IsMappedIpv4(a, v4)) {
    // v4 is in host order, while inet_ntop reads network order.
    const in_addr ip{htonl(v4)};
    inet_ntop(AF_INET, &ip, text, sizeof text);
  } else {
    inet_ntop(AF_INET6, a.data(), text, sizeof text);
  }
  return text;
}
