// Connections that have not introduced themselves yet. They hold no slot, hold nothing
// up and are sent nothing: a port scan, an aborted join or a peer that never speaks is
// not a player. A newcomer's first profile or slot request makes it one, at the next
// break between rounds if it comes during a round or a round's start.
//
// A source that keeps connecting without ever introducing itself is refused for a
// while; never the machine itself, never a source with a player in the battle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wire/Packets.h"

using TSourceAddress = std::array<uint8_t, 16>;  // IPv6 form; IPv4 as ::ffff:a.b.c.d

struct TNewcomer {
  int32_t Handle = 0;
  TSourceAddress Source{};
  uint32_t ConnectedAt = 0;
  // What it said to introduce itself (profiles and slot requests, in order), kept until
  // it can be given a slot.
  bool Introduced = false;
  std::vector<TCommandPacket> Introduction;
};

// How often and for how long a source is refused: three connections that never said a
// word within a minute, and it is refused for a minute from the last.
class TSourceStrikes {
 public:
  static constexpr size_t Sources = 64;
  static constexpr int StrikesToRefuse = 3;
  static constexpr uint32_t WindowMs = 60000;
  static constexpr uint32_t RefuseMs = 60000;

  // A connection from `source` went without a word; true when this strike starts a refusal.
  bool Strike(const TSourceAddress& source, uint32_t now);
  bool Refused(const TSourceAddress& source, uint32_t now) const;
  void Clear() { Table = {}; }

 private:
  struct TEntry {
    TSourceAddress Source{};
    uint32_t LastMs = 0;
    int Count = 0;
    bool Used = false;
  };
  std::array<TEntry, Sources> Table{};
};

// The address every client relayed by the matchmaking server comes from, as this host's
// connections see it (all zero: none). The relay bounds its own callers; a strike
// against its address would refuse them all, so it is never struck nor refused.
void SpareRelaySource(const TSourceAddress& relay);

// Whether a source is this machine (the loopback addresses), which is never refused:
// computer players and friends on the same machine come from there.
bool IsLoopbackSource(const TSourceAddress& a);
