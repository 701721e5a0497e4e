// Games on the local networks, found over UDP on the game's port number, and the list
// of found games that a lobby shows (wire/GameRecord.h has the datagram).
//
// A host answers queries on every IPv4 interface while it hosts, at most a few a second
// to any one source. A lobby asks on entering and every 2 s, by broadcast, and also asks
// the matchmaking server when one is set (finder/Matchmaking.h); a game heard from by
// neither for 5 s leaves the list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/GameRecord.h"

struct TFoundGame {
  std::array<uint8_t, 16> Address{};  // where the answer came from, IPv6 form
  uint16_t Port = 0;
  uint8_t Players = 0;
  TGameState State = TGameState::Open;
  std::array<uint8_t, 32> Name{};
  bool Internet = false;  // known only from the matchmaking server
  uint32_t HeardMs = 0;
};

// The game an answer or a list entry tells of, as found at `address`.
TFoundGame FoundGameFrom(const TGameRecord& record, const std::array<uint8_t, 16>& address, bool internet);

// The games found, in the order they were first heard, so that a cursor on the list
// stays on its game while others come and go.
class TFoundGames {
 public:
  static constexpr size_t MaxGames = 64;
  static constexpr uint32_t ForgetMs = 5000;

  // A game heard of at `now`: added, or brought up to date (a game heard on the local
  // network stays marked local). A full table takes no new game.
  void Heard(const TFoundGame& game, uint32_t now);
  // Drops every game not heard of for ForgetMs.
  void Expire(uint32_t now);
  void Clear() { Games.clear(); }
  const std::vector<TFoundGame>& List() const { return Games; }

 private:
  std::vector<TFoundGame> Games;
};

// How many queries each source may have answered: a few at once, then a few a second.
// Sources are kept in a fixed table, the one heard from least recently giving way.
class TQueryLimiter {
 public:
  static constexpr size_t Sources = 64;
  static constexpr uint32_t Burst = 8;
  static constexpr uint32_t PerSecond = 4;

  bool Allow(uint32_t source, uint32_t now);

 private:
  struct TSource {
    uint32_t Address = 0;
    uint32_t LastMs = 0;
    uint32_t TokensMilli = 0;  // thousandths of a query
    bool Used = false;
  };
  std::array<TSource, Sources> Table{};
};

// The host's side: answering on UDP `port` while this machine hosts. False when the
// port cannot be had (the game is then only reached by address); ResponderError() says why.
bool OpenDiscoveryResponder(int port);
void CloseDiscoveryResponder();
const char* ResponderError();
// This machine's game as it is described to others (port, players, state, name), or
// nothing while it hosts none. Whoever hosts sets the source; without one, none.
using THostedGameSource = std::optional<TGameRecord> (*)();
void SetHostedGameSource(THostedGameSource source);
std::optional<TGameRecord> HostedGame();

// The lobby's side. StartDiscovery asks at once; PollDiscovery, once a frame, asks again
// every 2 s and forgets silent games; answers arrive through the message pump.
void StartDiscovery(int gamePort);
void PollDiscovery(uint32_t now);
void StopDiscovery();
bool DiscoveryRunning();
extern TFoundGames FoundGames;

// What the join screen is given for a found game: its address, with ":PORT" when the
// port is not `defaultPort` (and IPv6 addresses in brackets then).
std::string JoinText(const TFoundGame& game, int defaultPort);
