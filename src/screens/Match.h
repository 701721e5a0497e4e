// A battle is played as matches: the first player to win MatchWinsNeeded rounds is
// crowned, and the next round starts a new match with every score at 0. Every machine
// must crown the same player in the same frame from the state they share, so a match
// holds only while the same players are in the battle: one joining or leaving (seen as
// a slot becoming used or free, or by the players present at a round's start) starts
// a new one, and a late joiner's table is everyone's.
#pragma once

#include <cstdint>

#include "types/Types.h"

// Rounds a player must win to take the match. One value for every machine of a battle.
inline constexpr int32_t MatchWinsNeeded = 3;

struct TMatch {
  int32_t Wins[MaxPlayers] = {};
  uint16_t Roster = 0;        // the slots in the battle when the match began
  bool Begun = false;         // a round of it has started
  bool RosterChanged = false; // a player joined or left since: the next round starts anew
  int32_t Number = 0;         // matches begun since this machine entered the battle
  int32_t Champion = -1;      // the crowned slot, once the match is over
  int32_t CrownedInRound = 0; // the battle's round in which it was
};

// The slots of the players in the battle now (any state but empty).
uint16_t PresentPlayers();

// Every frame of the battle scene: a slot taken or freed ends the match; its table
// then shows 0 for everyone until the next match begins.
void NoteMatchRoster(TMatch& m, uint16_t present);
// In the first frame of a round: a new match when none runs, the last one is over or
// the players are not the same.
void BeginMatchRound(TMatch& m, uint16_t present);
// When a round ends, with its survivor (-1 for nobody) and the players then present;
// true when this win crowns the match's champion.
bool EndMatchRound(TMatch& m, int32_t round, int32_t winner, uint16_t present);
// The same answer without recording anything.
bool WinWouldCrown(const TMatch& m, int32_t winner, uint16_t present);
