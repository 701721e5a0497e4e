// The matchmaking server (`kerblam --lobby-server`): hosts announce their games to it,
// lobbies ask it for the list. It lists a game at the address its announcement came
// from, forgets it after 15 s without one, and carries no game traffic. Everything in it
// is bounded: games, games per source, connections, connections per source, the bytes
// of a request, and the life of a connection that does not finish its request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wire/GameRecord.h"

struct TListedGame {
  std::array<uint8_t, 16> Address{};
  uint16_t Port = 0;
  uint8_t Players = 0;
  TGameState State = TGameState::Open;
  std::array<uint8_t, 32> Name{};
  uint32_t HeardMs = 0;
};

// The server's table of games, apart from its sockets.
class TGameRegistry {
 public:
  static constexpr size_t MaxGames = 1000;
  static constexpr size_t MaxPerSource = 16;
  static constexpr uint32_t ForgetMs = 15000;

  enum class TResult { Added, Updated, Refused };
  // An announcement from `source`: the game at that address and the record's port.
  TResult Announce(const std::array<uint8_t, 16>& source, const TGameRecord& r, uint32_t now);
  // Forgets the games not announced for ForgetMs and returns them.
  std::vector<TListedGame> Expire(uint32_t now);
  const std::vector<TListedGame>& Games() const { return List; }

 private:
  std::vector<TListedGame> List;
};

// Runs the server on TCP `port` (IPv4, and IPv6 where the machine has it) until the
// process is stopped; returns an exit status only when it cannot start.
int RunLobbyServer(int port);
