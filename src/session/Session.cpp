#include "session/Session.h"

#include "session/ClientSession.h"
#include "session/HostSession.h"
#include "session/Lockstep.h"
#include "session/Silence.h"
#include "session/Transport.h"
#include "types/GameState.h"
#include "wire/Packets.h"

namespace {
constexpr int WaitSliceMs = 50;
}

void AwaitFrameInputs() {
  if (Scene != scBattle || !RoundRunning) return;
  // A close request ends the wait too, so a vanished host cannot hold the window open.
  // A client that stays silent past the limit leaves the host's battle; a host that
  // stays silent past the client's limit ends the client's.
  const uint32_t waitingSince = SilentSince(Transport().NowMs());
  while (FrameInputsAwaited()) {
    Transport().Pump(WaitSliceMs);
    if (!FrameInputsAwaited()) break;
    if (LocalPlayerId == 0) {
      HostDropSilentClients();
    } else if (SilentFor(waitingSince, ClientSilenceLimitMs())) {
      ClientGiveUpOnSilentHost();
    }
  }
  FlipInputParity();
}

void SendLocalInput() {
  if (Scene != scBattle || !RoundRunning) return;
  TInputEntry own{};
  // An input that is not due (its wait ended by the battle's end, or a set to apply
  // came first) is not sent: its presses go with the next.
  const bool due = TakeLocalInput(LocalPlayer.Pressed, LocalPlayer.Held, own);
  if (LocalPlayerId > 0) {
    if (due) {
      TInputPacket p;
      p.Pressed = own.Pressed;
      p.Held = own.Held;
      p.Player = static_cast<int16_t>(LocalPlayerId);
      SendToHost(EncodeInput(p));
    }
  } else {
    // Inputs held back before the flip count for this frame; they may complete it.
    HostFileEarlyInputs();
    if (HostTryCompleteSet()) HostAnswersDue();
  }
  Transport().Pump(0);
}

void ResetSession() {
  ResetLockstep();
  ResetHostSession();
  ResetClientSession();
  for (int s = 0; s < MaxPlayers; ++s) {
    SlotSocket[s] = -1;
    SlotAck[s] = ackNone;
  }
  ScreenPhase = 0;
  StartWait = 0;
  Countdown = 0;
  CountdownShown = false;
  GoReceived = false;
  RoundRunning = false;
  RoundMenuShown = false;
  FrameReady = false;
  InputTaken = false;
}
