// The battle scene: one frame of a battle on the host or a client.
#pragma once

#include <cstdint>

#include "screens/RoundOutcome.h"
#include "types/Types.h"

// The scene function of scBattle.
void BattleFrame();

// Done by the join screen once the connection is open: the client's session and this
// scene's counters start anew.
void EnterBattleAsClient();

// Rounds started and ended since this machine entered the battle, and the frame
// number within the running round (1 in the frame in which it starts).
extern int32_t BattleRoundsStarted;
extern int32_t BattleRoundsEnded;
extern int32_t RoundFrameNumber;
void ResetBattleCounters();

// How the last ended round came out (its survivor, the frames it ran, what the break
// shows of it), and the rounds each slot has won since this machine entered the
// battle. Every machine computes them from the shared state.
extern TRoundOutcome LastRound;
extern int32_t RoundWins[MaxPlayers];
// Called once per ended round, after the outcome above is recorded.
extern void (*OnRoundEnded)();

// Called after every battle frame in which the rules applied a frame's inputs.
extern void (*OnRuleFrameApplied)();
