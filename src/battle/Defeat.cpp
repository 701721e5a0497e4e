/*
 * Carries each character through its defeat: psDying, set by a blast, then psGhost, then psOut.
 * Counter times both stages, so it has to be 0 on entering each.
 */
#include "battle/Defeat.h"

#include "battle/Bombs.h"
#include "common/Quad.h"
#include "types/GameState.h"

namespace {

constexpr int BlinkFrames = 45;
constexpr int RiseFrames = 64;
// Alpha 64 lasts exactly RiseFrames steps of one. More steps would borrow from the colour bytes,
// so change the two together.
constexpr uint32_t GhostStartColour = 0x40FFFFFFu;  // white at alpha 64: one step per rising frame
constexpr uint32_t AlphaStep = 0x01000000u;

void BecomeGhost(TPlayer& p) {
  p.Counter = 0;
  p.State = psGhost;
  // The ghost picture is 64 pixels tall, twice the body, with its bottom edge where the body's
  // was.
  SetRectQuad(p.BodyQuad, static_cast<float>(p.X - 16), static_cast<float>(p.Y - 60), static_cast<float>(p.X + 16),
              static_cast<float>(p.Y + 4), 0, 192, 32, 255, GhostStartColour);
}

void RiseGhost(TPlayer& p) {
  for (TQuadVertex& v : p.BodyQuad.V) {
    v.y -= 1.0f;
    v.diffuse -= AlphaStep;
  }
}

}  // namespace

void UpdatePlayerStates() {
  for (int32_t s = 0; s < MaxPlayers; ++s) {
    TPlayer& p = Players[static_cast<size_t>(s)];
    switch (p.State) {
      case psPlaying:
        TryPlaceBomb(s);
        break;
      case psDying:
        // Counter reaches 45 after 45 calls, and the next call makes the ghost.
        if (p.Counter < BlinkFrames) {
          ++p.Counter;
        } else {
          BecomeGhost(p);
        }
        break;
      case psGhost:
        if (p.Counter < RiseFrames) {
          RiseGhost(p);
          ++p.Counter;
        } else {
          p.Counter = 0;
          p.State = psOut;
        }
        break;
      default:
        break;
    }
  }
}
