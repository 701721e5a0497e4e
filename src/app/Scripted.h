// Scripted runs: --host, --join, --bot, --rounds, --clients, --trace. They press the
// same buttons and click the same mouse path a player would.
#pragma once

// Before the first frame: the starting scene, the port, the bot's keyboard, the trace.
void StartScriptedRun();
// Between frames, where window messages are handled: the bot's round-menu clicks and
// the scripted join.
void ScriptedStep();
// True once a --host or --join run's battle is over, however it ended.
bool ScriptedRunOver();
// The exit status of the run: 0, or 1 when hosting or joining failed.
int ScriptedExitStatus();
// Flushes and closes the trace.
void FinishScriptedRun();
