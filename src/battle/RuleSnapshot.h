// Every record the rules write in a frame, pictures included (a ghost rises a pixel a
// frame, a bomb pulses, a block burns, the countdown's sign moves on): saved, and put
// back, whole. A battle that shows a frame run ahead of what all machines agree on
// saves the agreed state first and puts it back before anything else can read it.
#pragma once

#include <array>
#include <cstdint>

#include "types/GameState.h"

struct TRuleState {
  std::array<uint8_t, FieldCells> FieldMap;
  std::array<TItemCell, FieldCells> ItemCells;
  std::array<uint8_t, FieldCells> BombMap;
  std::array<TQuad, FieldCells> CellQuads;
  std::array<TPlayer, MaxPlayers> Players;
  std::array<TBomb, MaxBombs> Bombs;
  std::array<TBlastEffect, MaxBlastEffects> BlastEffects;
  int32_t Countdown;
  bool CountdownShown;
  TQuad CountdownQuad;
};

// About 160 KB: keep it in static storage, not on the stack.
void SaveRuleState(TRuleState& into);
void RestoreRuleState(const TRuleState& from);
