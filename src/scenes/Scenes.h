// The scene table: the function each scene id runs once per frame, and what ties the
// scenes to the layers under them.
#pragma once

#include <array>

#include "session/SessionEnd.h"

extern const std::array<void (*)(), 6> SceneFunctions;

// Once at start-up, after the sockets: the round buttons count the host's connections,
// and lobbies are told of the hosted game.
void InstallScenes();

// What the title tells of a battle's end (a Japanese text marked with TrMark), or null
// when this machine's player chose to leave.
const char* TitleNoticeFor(TSessionEnd end);
