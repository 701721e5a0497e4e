/*
 * Picks the sign from Countdown before lowering it: 90 to 61, 60 to 31 and 30 to 1 show the
 * numbers, and 0 to -29 the wide picture.
 */
#include "battle/Countdown.h"

#include "common/Quad.h"
#include "types/GameState.h"

void TickCountdown() {
  int left = 304, right = 336, uL, uR, vT = 192, vB = 224;
  if (Countdown > 60) {
    uL = 96;
    uR = 128;
  } else if (Countdown > 30) {
    uL = 128;
    uR = 160;
  } else if (Countdown > 0) {
    uL = 160;
    uR = 192;
  } else {
    left = 240;
    right = 400;
    uL = 96;
    uR = 255;
    vT = 224;
    vB = 255;
  }
  --Countdown;
  if (Countdown < -29) CountdownShown = false;
  SetQuadRect(CountdownQuad, static_cast<float>(left), 224.0f, static_cast<float>(right), 256.0f);
  SetQuadTexels(CountdownQuad, uL, vT, uR, vB);
}
