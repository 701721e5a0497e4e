/*
 * Measures round trips by sending queries to found games and timing the answers. Ask forgets the
 * last round, then notes the token, peer and time of each query sent in Asked; Take finds the
 * matching entry, reports the time to Found and removes the entry, so a repeated answer counts
 * once.
 */
#include "finder/RoundTrips.h"

#include <algorithm>
#include <random>

#include "platform/Clock.h"
#include "wire/GameRecord.h"

void TRoundTrips::Ask(uint32_t now) {
  if (!Socket.IsOpen()) {
    Socket.OnReceive = [this](const uint8_t* data, size_t len, const TDatagramPeer& from) {
      Take(data, len, from, TickMs());
    };
    if (!Socket.Open(0, false)) return;  // quietly: the lobby lists the games all the same
    NextToken = std::random_device{}();
  }
  Asked.clear();
  for (const TFoundGame& found : Found.List()) {
    if (Asked.size() >= MostAsked) break;
    const TGameWay way = BestWay(found);
    uint32_t ip = 0;
    if (!IsMappedIpv4(way.Address, ip)) continue;
    // The low bit keeps the token from being 0. Neighbours can be equal, as 6 and 7 both give 7,
    // so Take matches the peer as well.
    TAsked a{found.Game.Address, found.Game.Port, {ip, way.Port}, ++NextToken | 1u, now};
    TGameRecord q;
    q.Kind = TRecordKind::Query;
    q.Token = a.Token;
    const TGameRecordBytes bytes = EncodeGameRecord(q);
    if (Socket.SendTo(a.To, bytes.data(), bytes.size())) Asked.push_back(a);
  }
}

void TRoundTrips::Take(const uint8_t* data, size_t len, const TDatagramPeer& from, uint32_t now) {
  TGameRecord answer;
  if (!DecodeGameRecord(data, len, answer) || answer.Kind != TRecordKind::Answer) return;
  auto it = std::find_if(Asked.begin(), Asked.end(), [&](const TAsked& a) {
    return a.Token == answer.Token && a.To.Address == from.Address && a.To.Port == from.Port;
  });
  if (it == Asked.end()) return;  // not this round's, or not from where it was asked
  Found.Measured(it->Game, it->GamePort, static_cast<int32_t>(now - it->AtMs));
  Asked.erase(it);
}
