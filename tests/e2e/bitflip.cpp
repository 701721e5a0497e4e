// The game with one fault built in, for the run that proves the desync check, and built
// for the tests alone: the game itself has no such thing, nor any option that changes
// its rules. As a client, after frame KERBLAM_FLIP_FRAME (45 unless set) of its first
// round it flips one bit of its state (the item kind of the field's corner, a wall that
// no rule touches), and says so on stderr.
#include <cstdio>
#include <cstdlib>

#include "app/Application.h"
#include "scenes/BattleScene.h"
#include "types/GameState.h"

namespace {

int FlipFrame = 45;
bool Flipped = false;

void AfterRuleFrame() {
  if (LocalPlayerId <= 0) return;
  if (Flipped || BattleRoundsStarted != 1 || RoundFrameNumber != FlipFrame) return;
  ItemCells[0].Kind ^= 1;
  Flipped = true;
  std::fprintf(stderr, "bitflip: one bit of the state flipped after frame %d\n", FlipFrame);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* frame = std::getenv("KERBLAM_FLIP_FRAME")) FlipFrame = std::atoi(frame);
  OnRuleFrameApplied = AfterRuleFrame;
  return RunApplication(argc, argv);
}
