// Arbitrary datagrams and server replies through the discovery record's decoder, and
// what it lets through into the lobby's list of found games and the matchmaking server's
// table. Besides not crashing:
// - a record decodes only at its one size, and encodes back to the same bytes (the
//   spare bytes aside, a state byte where the kind carries no game, and an answer's
//   listing bytes when they say nothing sane);
// - a record that carries a game has sane fields;
// - neither table grows past its bound, whatever is heard.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "finder/FoundGames.h"
#include "wire/GameRecord.h"
#include "lobbyd/LobbyServer.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool IsStateKind(TRecordKind k) { return k == TRecordKind::StateReport || k == TRecordKind::StateVerdict; }
bool IsAbilityKind(TRecordKind k) {
  return k == TRecordKind::AbilityQuery || k == TRecordKind::AbilityAnswer || IsStateKind(k);
}
// The ability channel's records use only the head, the token, the port, the battle's
// token and the window, or the state records' slot, count and marks; the rest is spare.
bool AbilityByteUsed(const TGameRecord& r, size_t i) {
  if (i < 6 || (i >= 8 && i < 14) || (i >= 20 && i < 24)) return true;
  if (!IsStateKind(r.Kind)) return i == 16;
  return i == 14 || i == 15 || (i >= 24 && i < 24 + 12 * static_cast<size_t>(r.MarkCount));
}

// An answer's bytes 48..63 say where the matchmaking server lists the game; bytes that
// say nothing sane read as no listing, and encode back as zeros.
bool UnreadListingByte(const TGameRecord& r, size_t i) {
  return r.Kind == TRecordKind::Answer && i >= 48 && r.ListedPort == 0;
}

bool CarriesGame(TRecordKind k) {
  return k == TRecordKind::Answer || k == TRecordKind::Announce || k == TRecordKind::ListEntry;
}

}  // namespace

// One record as a datagram or a piece of a reply: checked, then heard by both tables.
void Take(const uint8_t* p, size_t n, TFoundGames& found, TGameRegistry& registry, uint32_t& now) {
  TGameRecord r;
  if (!DecodeGameRecord(p, n, r)) return;
  Require(n == GameRecordSize);
  const TGameRecordBytes back = EncodeGameRecord(r);
  for (size_t i = 0; i < GameRecordSize; ++i) {
    if (i == 6 || i == 7 || (i == 15 && !CarriesGame(r.Kind))) continue;
    if (IsAbilityKind(r.Kind) && !AbilityByteUsed(r, i)) continue;
    if (UnreadListingByte(r, i)) continue;
    Require(back[i] == p[i]);
  }
  if (!CarriesGame(r.Kind)) return;
  Require(r.Port != 0 && r.Players >= 1 && r.Players <= 10 && static_cast<uint8_t>(r.State) <= 2);
  found.Heard(r, (r.Token & 1) != 0, now);
  registry.Announce(r.Address, r, now);
  now += r.Token % 7000;
  found.Expire(now);
  registry.Expire(now);
  Require(found.List().size() <= TFoundGames::MaxGames);
  Require(registry.Games().size() <= TGameRegistry::MaxGames);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFoundGames found;
  TGameRegistry registry;
  uint32_t now = 0;
  Take(data, size, found, registry, now);  // the input as one datagram
  // and as a server's reply, record after record
  for (size_t at = 0; at < size; at += GameRecordSize) {
    Take(data + at, size - at < GameRecordSize ? size - at : GameRecordSize, found, registry, now);
  }
  return 0;
}
