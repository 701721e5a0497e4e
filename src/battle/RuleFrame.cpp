/*
 * Steps the shared battle state through one frame and reads the characters' states to tell when a
 * round ends and who is left. TickBombs comes last, so it also sees bombs laid in this frame's
 * movement.
 */
#include "battle/RuleFrame.h"

#include <cstddef>

#include "battle/Blasts.h"
#include "battle/Bombs.h"
#include "battle/Defeat.h"
#include "battle/FieldQuads.h"
#include "battle/Movement.h"
#include "types/GameState.h"

void RunRuleFrame(void (*applyInputs)()) {
  TickBlastEffects();
  TickBurningBlocks();
  if (RoundRunning) {
    if (applyInputs != nullptr) applyInputs();
    MovePlayers();
    UpdatePlayerStates();
  }
  TickBombs();
}

bool RoundIsOver() {
  int playing = 0;
  for (const TPlayer& p : Players) {
    // A ghost or dying character holds the round open, even with one or no character still
    // playing.
    if (p.State == psGhost || p.State == psDying) return false;
    if (p.State == psPlaying) ++playing;
  }
  return playing < 2;
}

int32_t RoundSurvivor() {
  for (int32_t s = 0; s < MaxPlayers; ++s) {
    if (Players[static_cast<std::size_t>(s)].State == psPlaying) return s;
  }
  return -1;
}
