// The global game state: plain records and fixed arrays that live for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "types/Types.h"

// ---------------------------------------------------------------- frame loop
extern TScene Scene;
extern bool InFrame;
extern int32_t ScreenPhase;
extern uint32_t NextFrameTime;
extern bool RoundRunning;
extern bool FrameReady;
extern bool InputTaken;
extern bool Disconnected;
extern int32_t LocalPlayerId;
extern TPlayer LocalPlayer;

// ---------------------------------------------------------------- fixed quads and fades
extern TQuad LogoQuad;
extern std::array<TQuad, 6> FloorQuads;
extern std::array<TQuad, 3> RoundButtonQuads;
extern TQuad CountdownQuad;
extern int32_t FadeCount;

// ---------------------------------------------------------------- field
extern std::array<uint8_t, FieldCells> FieldMap;
extern std::array<TItemCell, FieldCells> ItemCells;
extern std::array<uint8_t, FieldCells> BombMap;
extern std::array<TQuad, FieldCells> CellQuads;

// ---------------------------------------------------------------- characters, bombs, blasts
extern std::array<TPlayer, MaxPlayers> Players;
extern std::array<TBomb, MaxBombs> Bombs;
extern std::array<TBlastEffect, MaxBlastEffects> BlastEffects;
extern int32_t Countdown;
extern bool CountdownShown;

// ---------------------------------------------------------------- lockstep exchange
extern int32_t InputParity;
extern TInputEntry InputTable[MaxPlayers][2];
extern uint8_t InputArrived[MaxPlayers][2];

// ---------------------------------------------------------------- sessions
extern int32_t SlotSocket[MaxPlayers];
extern uint8_t SlotAck[MaxPlayers];
extern int32_t StartWait;
extern int32_t ConnState;
extern bool GoReceived;

// ---------------------------------------------------------------- round choice buttons
extern bool RoundMenuShown;
struct TMousePos {
  int32_t X, Y;
};
extern TMousePos MousePos;

// FNV-1a 64 over the state the rules read, in a fixed order; every machine of a
// battle computes the same value for the same frame.
uint64_t StateHash();
