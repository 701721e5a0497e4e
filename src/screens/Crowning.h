// The full-screen moment when a match is won: the champion's name large in their
// colour on a band of it, falling confetti, and the match's final table. It covers the
// battle for a few seconds after the round's end; the round buttons then show again.
#pragma once

#include <cstdint>

#include "screens/RoundOutcome.h"

inline constexpr int CrowningFrames = 150;

// From the frame the match is won.
void StartCrowning();
void StopCrowning();
bool CrowningShown();
// One frame of it, over the finished battle picture (the text layer open), with the
// champion from `outcome` and the match's wins; counts the moment down.
void DrawCrowning(const TRoundOutcome& outcome, const int32_t wins[MaxPlayers]);
