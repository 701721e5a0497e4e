// Computer players: each an ordinary client of this machine's battle, run as a child
// process that joins over loopback and lets the AI press its buttons.
#pragma once

#include <cstdint>

// Between frames: once practice was asked for and this machine hosts, starts the
// computer players on the host's port; collects those that have ended.
void ComputerPlayersStep();
// Stops every computer player still running (the program's end).
void StopComputerPlayers();
// How many computer players of this machine still run.
int RunningComputerPlayers();

// The seed practice gives computer player k (1..9); the player's number is read back
// from it, so the k-th player is "CPU k" with its own colour whatever the seed.
uint32_t ComputerPlayerSeed(int k, uint32_t battle);
// For a computer player's own run: its name, body type and colour from its seed.
void TakeComputerIdentity(uint32_t seed);
