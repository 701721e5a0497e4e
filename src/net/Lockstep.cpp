#include "net/Lockstep.h"

#include "platform/MessagePump.h"
#include "types/GameState.h"

namespace {
constexpr int WaitSliceMs = 50;
}

void AwaitFrameInputs() {
  if (Scene != scBattle || !RoundRunning) return;
  // A close request ends the wait too, so a vanished host cannot hold the window open.
  while (!FrameReady && !Disconnected && !QuitRequested) PumpMessages(WaitSliceMs);
  InputParity = 1 - InputParity;
  FrameReady = false;
  InputTaken = false;
}

void SendLocalInput() {
  if (Scene != scBattle || !RoundRunning) return;
  PumpMessages(0);
}
