// The lobby's search for games: queries on the local networks and, when one is set,
// the matchmaking server's list, at once and every 2 s, into one list of found games
// (each measured by its round trip, finder/RoundTrips.h); a
// game heard from by neither for 5 s leaves the list. Answers arrive through the
// message pump.
#pragma once

#include <cstdint>

#include "finder/Discovery.h"
#include "finder/FoundGames.h"
#include "finder/Matchmaking.h"
#include "finder/RoundTrips.h"

class TGameSearch {
 public:
  static constexpr uint32_t AskEveryMs = 2000;

  // Asks at once. A local network that cannot be asked (no UDP socket) is said once on
  // stderr; the server is still asked, and the socket tried again at each round.
  void Start(int gamePort, uint32_t now);
  // Once a frame: asks again when due and forgets silent games.
  void Poll(uint32_t now);
  void Stop();
  bool Running() const { return IsRunning; }
  bool AsksLocally() const { return Asker.IsOpen(); }
  const TFoundGames& Found() const { return Games; }

 private:
  void AskRound();
  TFoundGames Games;
  TDiscoveryAsker Asker{Games};
  TLobbyLister Lister{Games};
  TRoundTrips Trips{Games};
  int GamePort = 0;
  uint32_t NextMs = 0;
  bool IsRunning = false;
};

// The one search of this program, for the lobby and for --find-games.
extern TGameSearch GameSearch;
// Stops it (at shut-down).
void StopDiscovery();
