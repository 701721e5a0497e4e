// The lobby: a list whose first entry is practice against computer players (how many,
// how strong), then the games found on the networks, over the logo; X goes back to the
// title.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "types/AiLevel.h"

// The practice choices the lobby offers and remembers.
constexpr int32_t PracticeMinCount = 1;
constexpr int32_t PracticeMaxCount = 9;
extern int32_t PracticeCount;  // computer players, 1..9
extern TAiLevel PracticeLevel;
// Set when the player starts practice: the lobby hands over to the host start, and
// whoever hosts starts the computer players and clears it.
extern bool PracticeRequested;

// Rows of the list: practice (Z starts it), its count and its level, then one row per
// found game (Z joins it; Left and Right turn a page of games).
constexpr int32_t LobbyPracticeRows = 3;
extern int32_t LobbyCursor;

// A game found on the networks, as the lobby lists it. Whoever looks for games (the lobby's glue)
// fills LobbyGames once a frame while the lobby is shown, keeping their order.
struct TLobbyGame {
  std::string Name;      // the host player's name, UTF-8
  std::string Address;   // where it is, as shown
  std::string JoinText;  // what the join screen is given to reach it
  int32_t Players = 0;   // present, out of ten
  int32_t State = 0;     // 0 open, 1 running, 2 full
  bool Internet = false;  // listed by the matchmaking server only
  // For an internet game, what the server's check from outside found: 0 not checked
  // (or a server that does not check), 1 reachable, 2 unreachable.
  int32_t Reach = 0;
  // How it is joined: 0 at its address, 1 by a port its router forwards, 2 through the
  // matchmaking server's relay.
  int32_t Route = 0;
  int32_t RoundTripMs = -1;  // -1: not measured
};
extern std::vector<TLobbyGame> LobbyGames;
// Set when Z chose a found game; the join screen connects to it as if typed.
extern std::string LobbyJoinText;
// Game rows shown at once; the list scrolls with the cursor.
constexpr int32_t LobbyGameRowsShown = 16;

// One frame: fade-in (step 0), the list (1), fade-out (2) to the title, to practice or
// to the join screen; then the logo and the texts.
void LobbyFrame();
