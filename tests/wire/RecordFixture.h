// A record telling of a game, for the tests of the layers that carry records.
#pragma once

#include <cstring>

#include "wire/GameRecord.h"

inline TGameRecord Game(TRecordKind kind, uint16_t port, uint8_t players = 3, TGameState state = TGameState::Open) {
  TGameRecord r;
  r.Kind = kind;
  r.Port = port;
  r.Players = players;
  r.State = state;
  std::memcpy(r.Name.data(), "\x83\x7a\x83\x58\x83\x67", 6);  // the host's name, code page 932
  return r;
}
