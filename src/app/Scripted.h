// Scripted runs: --host, --join, --bot, --ai, --rounds, --clients, --trace, --results,
// --screenshot.
// They press the same buttons and click the same mouse path a player would.
#pragma once

#include <cstdint>

// Before SDL starts: opens the trace and the results. False, with a line on stderr, when
// one cannot be written: the run then ends at once, as they are what it is for.
bool OpenOutputs();
// Before the first frame: the starting scene, the port, the bot's keyboard.
void StartScriptedRun();
// Between frames, where window messages are handled: the bot's round-menu clicks and
// the scripted join.
void ScriptedStep();
// After each frame presented: its line of the shown log, when one is written.
void ScriptedFrameShown();
// True once a --host or --join run's battle is over, however it ended.
bool ScriptedRunOver();
// Writes the screenshots asked for frame `number` from the finished w x h picture.
void TakeScreenshots(const uint32_t* argb, int w, int h, unsigned number);
// After the last frame: closes the trace and the results, says on stderr what the run
// could not do, and returns its exit status (app/ExitStatus.h).
int FinishScriptedRun(unsigned framesPresented);
