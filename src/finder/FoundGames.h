// The one list of games found, whichever way they were found: answers to the lobby's
// queries on the local networks (finder/Discovery.h) and the matchmaking server's list
// (finder/Matchmaking.h) both feed it, and the lobby reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wire/GameRecord.h"

// A game as the list keeps it: its record (Address: where it was heard), and beside it
// when and how.
struct TFoundGame {
  TGameRecord Game;
  bool Internet = false;  // known only from the matchmaking server, and joined by its word
  uint32_t HeardMs = 0;
  // A game the server relays (Game.Route Relayed): the relay, at the server's address
  // as the lobby reached it, on the port the entry's token names.
  std::array<uint8_t, 16> RelayAddress{};
  // The round trip last measured by the way it is joined, in ms; -1: none measured.
  int32_t RoundTripMs = -1;
};

// The way a found game is joined, best first: a game of the local networks where it was
// heard; an internet game the server reached (or did not check) and does not relay, at
// its listed address; else through the relay when there is one; else at its address all
// the same.
struct TGameWay {
  std::array<uint8_t, 16> Address{};
  uint16_t Port = 0;
  TRoute Route = TRoute::Direct;
};
TGameWay BestWay(const TFoundGame& found);

// Whether two records tell of one game: at one address and port, or a local network's
// answer whose host says the server lists it where the other, a list entry, is.
bool SameGame(const TGameRecord& a, const TGameRecord& b);

// The games found, in the order they were first heard, so that a cursor on the list
// stays on its game while others come and go.
class TFoundGames {
 public:
  // Games of the local networks, and games known only from the server: the list keeps
  // a whole list reply of the server beside as many local ones.
  static constexpr size_t MaxLocal = 64;
  static constexpr size_t MaxInternet = ListReplyGames;
  static constexpr size_t MaxGames = MaxLocal + MaxInternet;
  static constexpr uint32_t ForgetMs = 5000;

  // A game heard of at `now` at `game.Address`: added, or brought up to date. A game is
  // one row however it is heard: at one address and port, or as a local answer whose
  // host says the server lists it at an internet game's address and port. Heard on the
  // local network, it is local (joined there) until the local network has been quiet on
  // it for ForgetMs. A full share of local games takes no new one; a new internet game
  // takes the place of the internet game heard of least recently, since the server's
  // list has moved on.
  // `relay`: for an internet game, the server's address, where its relay is.
  void Heard(const TGameRecord& game, bool internet, uint32_t now, const std::array<uint8_t, 16>& relay = {});
  // A round trip measured to the game at that address and port (its record's).
  void Measured(const std::array<uint8_t, 16>& address, uint16_t port, int32_t ms);
  // Drops every game not heard of for ForgetMs.
  void Expire(uint32_t now);
  void Clear() { Games.clear(); }
  const std::vector<TFoundGame>& List() const { return Games; }

 private:
  std::vector<TFoundGame> Games;
};

// What the join screen is given for a found game: its address, with ":PORT" when the
// port is not `defaultPort` (and IPv6 addresses in brackets then).
std::string JoinText(const TGameRecord& game, int defaultPort);
// The same for the best way to a found game.
std::string JoinText(const TFoundGame& found, int defaultPort);
