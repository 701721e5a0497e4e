// The lobby: a list whose first entry is practice against computer players (how many,
// how strong), over the logo; X goes back to the title.
#pragma once

#include <array>
#include <cstdint>

// The practice choices the lobby offers and remembers.
constexpr int32_t PracticeMinCount = 1;
constexpr int32_t PracticeMaxCount = 9;
extern int32_t PracticeCount;  // computer players, 1..9
extern int32_t PracticeLevel;  // 0 easy, 1 normal, 2 hard
// The level names computer players are started with.
extern const std::array<const char*, 3> PracticeLevelKeys;
// Set when the player starts practice: the lobby hands over to the host start, and
// whoever hosts starts the computer players and clears it.
extern bool PracticeRequested;

// Rows of the list: practice (Z starts it), its count and its level.
constexpr int32_t LobbyPracticeRows = 3;
extern int32_t LobbyCursor;

// One frame: fade-in (step 0), the list (1), fade-out (2) to the title or to practice;
// then the logo and the texts.
void LobbyFrame();
