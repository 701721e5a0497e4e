// What the battle shows between rounds, beside the round buttons: a line naming the
// last round's winner in their colour, and the rounds each present player has won.
#pragma once

#include <cstdint>

#include "types/Types.h"

struct TRoundOutcome {
  bool Shown = false;           // a round has ended since this machine entered
  int32_t Winner = -1;          // its surviving slot, -1 when nobody was left
  uint8_t WinnerName[NameBytes] = {};
  uint32_t WinnerColour = 0;
  int32_t Frames = 0;           // the frames it ran
  bool Alone = false;           // one player alone took part: no win is counted
};

// The players taking part in the round that runs (in play when it started).
int32_t PlayersTakingPart();

// The text colour (0x00BBGGRR) a player's ARGB colour is written in: its own hue,
// brightened where it would not read over the darkened field.
uint32_t PlayerTextColour(uint32_t argb);

// The winner line over the field, centred above the round buttons.
void DrawWinnerLine(const TRoundOutcome& outcome);
// Below the round buttons: every present player's name and rounds won, and, after a
// round one player played alone, that it counted no win.
void DrawScoreTable(const int32_t wins[MaxPlayers], bool lastRoundAlone = false);
// Under each round button its short name, the highlighted one framed in yellow.
void DrawRoundButtonLabels();
