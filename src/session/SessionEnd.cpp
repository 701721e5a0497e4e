/*
 * Ends a battle through shared flags alone, closing no connection; a second end before the reason
 * is taken overwrites it.
 */
#include "session/SessionEnd.h"

#include "types/GameState.h"

namespace {
TSessionEnd LastEnd = TSessionEnd::None;
}

void EndSession(TSessionEnd reason) {
  Disconnected = true;
  FrameReady = true;
  RoundRunning = false;
  Scene = scTitle;
  ScreenPhase = 0;
  LastEnd = reason;
}

TSessionEnd TakeSessionEnd() {
  const TSessionEnd r = LastEnd;
  LastEnd = TSessionEnd::None;
  return r;
}
