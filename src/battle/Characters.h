// The ten character slots and the local user's own record: spawning, resetting and
// putting characters back on their start cells.
#pragma once

#include <array>
#include <cstdint>

#include "types/GameState.h"

// Start cells by slot; RestartCells is the table used when a round restarts.
inline constexpr std::array<TCellPos, MaxPlayers> StartCells{{
    {1, 1}, {17, 13}, {17, 1}, {1, 13}, {9, 1}, {9, 13}, {5, 5}, {13, 9}, {13, 5}, {5, 9},
}};
inline constexpr std::array<TCellPos, MaxPlayers> RestartCells = StartCells;

// All ten slots empty, each with its shadow quad prepared.
void ResetPlayers();
// Puts a character into a slot in play on its start cell. `name` is 32 bytes.
// Slots outside 0..9 are ignored.
void SpawnPlayer(uint8_t slot, const uint8_t* name, uint8_t bodyType, uint32_t colour);
// Every present character back on its start cell for the next round; those who sit
// out stay sitting out.
void RestartPlayers();
// Fills LocalPlayer. `name` is 32 bytes; the text ends at the first zero byte and
// the rest of the field is zeroed.
void SetLocalPlayer(const uint8_t* name, uint8_t bodyType, uint32_t colour);
// LocalPlayer wholly zero with its shadow quad prepared.
void ClearLocalPlayer();
