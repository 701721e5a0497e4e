// The battle scene: one frame of a battle on the host or a client.
#pragma once

#include <cstdint>

// The scene function of scBattle.
void BattleFrame();

// Rounds started and ended since this machine entered the battle, and the frame
// number within the running round (1 in the frame in which it starts).
extern int32_t BattleRoundsStarted;
extern int32_t BattleRoundsEnded;
extern int32_t RoundFrameNumber;
void ResetBattleCounters();

// Called after every battle frame in which the rules applied a frame's inputs.
extern void (*OnRuleFrameApplied)();
