// Between the finder and the screens: the hosted game as lobbies are told of it, and
// the lobby's list of found games.
#pragma once

#include <cstdint>
#include <optional>

#include "wire/GameRecord.h"

// This machine's game as others are told of it (port, players, state, name), while it
// hosts a battle; nothing otherwise.
std::optional<TGameRecord> DescribeHostedGame();

// Between frames: while the lobby is shown, looks for games (from its first frame on)
// and hands the lobby its list; stops looking once it is left.
void LobbyDiscoveryStep(uint32_t now);
