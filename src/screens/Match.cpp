/*
 * Decides when won rounds add up to a match and when the score starts over. BeginMatchRound opens
 * a round, NoteMatchRoster watches who is present, and EndMatchRound records the winner, each on
 * the TMatch it is given.
 */
#include "screens/Match.h"

#include <cstddef>

#include "types/GameState.h"

namespace {

void Restart(TMatch& m, uint16_t present) {
  for (int32_t& w : m.Wins) w = 0;
  m.Roster = present;
  m.Begun = true;
  m.RosterChanged = false;
  m.Champion = -1;
  m.CrownedInRound = 0;
  ++m.Number;
}

// A round counts when the players at its end are the match's own.
bool Counts(const TMatch& m, int32_t winner, uint16_t present) {
  // A winner of -1 fails here, before it could be used as an index into Wins.
  return m.Begun && m.Champion < 0 && !m.RosterChanged && present == m.Roster && winner >= 0 &&
         winner < MaxPlayers;
}

}  // namespace

uint16_t PresentPlayers() {
  uint16_t mask = 0;
  for (int s = 0; s < MaxPlayers; ++s) {
    if (Players[static_cast<size_t>(s)].State != psEmpty) mask = static_cast<uint16_t>(mask | (1u << s));
  }
  return mask;
}

void NoteMatchRoster(TMatch& m, uint16_t present) {
  if (!m.Begun || m.RosterChanged || present == m.Roster) return;
  // Only Restart clears this, so a player who leaves and comes back within a round still ends the
  // match.
  m.RosterChanged = true;
  // The final table of a crowned match stays up until the next one begins.
  if (m.Champion < 0) {
    for (int32_t& w : m.Wins) w = 0;
  }
}

void BeginMatchRound(TMatch& m, uint16_t present) {
  if (!m.Begun || m.Champion >= 0 || m.RosterChanged || present != m.Roster) Restart(m, present);
}

bool WinWouldCrown(const TMatch& m, int32_t winner, uint16_t present) {
  // With two wins already, 2 + 1 reaches the three needed.
  return Counts(m, winner, present) && m.Wins[winner] + 1 >= MatchWinsNeeded;
}

bool EndMatchRound(TMatch& m, int32_t round, int32_t winner, uint16_t present) {
  if (!Counts(m, winner, present)) {
    if (m.Begun && present != m.Roster) NoteMatchRoster(m, present);
    return false;
  }
  if (++m.Wins[winner] < MatchWinsNeeded) return false;
  m.Champion = winner;
  m.CrownedInRound = round;
  return true;
}
