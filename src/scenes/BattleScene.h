// The battle scene: one frame of a battle on the host or a client.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/RuleEvents.h"
#include "screens/Match.h"
#include "screens/RoundOutcome.h"
#include "screens/Title.h"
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
// shows of it), and the match it counts in. Every machine computes them from the
// shared state.
extern TRoundOutcome LastRound;
extern TMatch BattleMatch;
// The score table as the battle's last ended round left it (every player then present,
// in slot order); empty before the first round's end.
const std::vector<TTitleScoreRow>& ScoresAtLastRoundEnd();
// Called once per ended round, after the outcome above is recorded; `crowned` when it
// won the match.
extern void (*OnRoundEnded)(bool crowned);
// Called at the end of every battle frame with what the rules did in it.
extern void (*OnBattleFrameEvents)(const TRuleEvents& events);

// Called after every battle frame in which the rules applied a frame's inputs.
extern void (*OnRuleFrameApplied)();
