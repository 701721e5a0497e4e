#include "session/Lockstep.h"

#include "session/SlotSend.h"
#include "session/Transport.h"
#include "types/GameState.h"
#include "wire/Packets.h"

namespace {

constexpr int WaitSliceMs = 50;

// An input that reached the host before its flip, one per slot: a client cannot run
// two frames ahead, since it waits for the set of its previous frame.
TInputEntry EarlyInput[MaxPlayers];
bool HasEarlyInput[MaxPlayers];

// State changes waiting for the next input set (-1: none), and those already bound to
// a set of a parity, taking effect when that half is applied.
int PendingState[MaxPlayers] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int BoundState[MaxPlayers][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
                                 {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};

bool WaitEnds() { return Disconnected || Transport().Closing(); }

// Pending changes ride on the set of the current parity.
void BindPendingToCurrentSet() {
  for (int s = 0; s < MaxPlayers; ++s) {
    if (PendingState[s] < 0) continue;
    BoundState[s][InputParity] = PendingState[s];
    PendingState[s] = -1;
  }
}

bool SetComplete() {
  for (int k = 1; k < MaxPlayers; ++k) {
    // Only connected players are waited for: a slot freed by a departure is not.
    if (Players[k].State == psEmpty || SlotSocket[k] <= 0) continue;
    if (!InputArrived[k][InputParity]) return false;
  }
  return true;
}

}  // namespace

bool FrameInputsAwaited() { return !FrameReady && !WaitEnds(); }

void FlipInputParity() {
  InputParity = 1 - InputParity;
  FrameReady = false;
  InputTaken = false;
}

void HostFileEarlyInputs() {
  for (int s = 1; s < MaxPlayers; ++s) {
    if (!HasEarlyInput[s]) continue;
    HasEarlyInput[s] = false;
    InputTable[s][InputParity] = EarlyInput[s];
    InputArrived[s][InputParity] = 1;
  }
}


bool HostFileInput(int slot, uint16_t pressed, uint16_t held) {
  if (slot < 1 || slot >= MaxPlayers || !RoundRunning) return false;
  if (FrameReady) {
    // This frame's set is already out: the input is for the next frame.
    EarlyInput[slot] = {pressed, held};
    HasEarlyInput[slot] = true;
    return false;
  }
  InputTable[slot][InputParity] = {pressed, held};
  InputArrived[slot][InputParity] = 1;
  return HostTryCompleteSet();
}

bool HostTryCompleteSet() {
  if (LocalPlayerId != 0 || Scene != scBattle || !RoundRunning || FrameReady) return false;
  if (!SetComplete()) return false;
  // The host's own buttons of this frame must have been read.
  while (!InputTaken && !WaitEnds()) Transport().Pump(WaitSliceMs);
  if (FrameReady || !RoundRunning) return false;  // completed meanwhile by a nested call
  InputTable[0][InputParity] = {LocalPlayer.Pressed, LocalPlayer.Held};
  InputArrived[0][InputParity] = 1;
  TInputSet set{};
  for (int k = 0; k < MaxPlayers; ++k) {
    // Absent players, and players whose input did not come, send nothing pressed.
    const TInputEntry e = InputArrived[k][InputParity] ? InputTable[k][InputParity] : TInputEntry{0, 0};
    set.Entries[k].Pressed = e.Pressed;
    set.Entries[k].Held = e.Held;
    set.Entries[k].Player = static_cast<int16_t>(k);
  }
  BindPendingToCurrentSet();
  SendToEverySlot(EncodeInputSet(set));
  FrameReady = true;
  return true;
}

void ClientFileInputSet(const TInputEntry (&entries)[MaxPlayers]) {
  for (int i = 0; i < MaxPlayers; ++i) {
    if (Players[i].State == psEmpty) continue;
    InputTable[i][InputParity] = entries[i];
    InputArrived[i][InputParity] = 1;
  }
  if (RoundRunning) BindPendingToCurrentSet();
  FrameReady = true;
}

void ApplyFrameInputs() {
  const int q = 1 - InputParity;
  for (int i = 0; i < MaxPlayers; ++i) {
    if (BoundState[i][q] >= 0) {
      Players[i].State = static_cast<uint8_t>(BoundState[i][q]);
      BoundState[i][q] = -1;
    }
    if (InputArrived[i][q]) {
      InputArrived[i][q] = 0;
      Players[i].Pressed = InputTable[i][q].Pressed;
      Players[i].Held = InputTable[i][q].Held;
    } else {
      Players[i].Pressed = 0;
      Players[i].Held = 0;
    }
  }
}

void StartRound() {
  CountdownShown = true;
  Countdown = 90;
  StartWait = 0;
  RoundRunning = true;
  FrameReady = true;
  GoReceived = false;
  ScreenPhase = 10;
  for (int i = 0; i < MaxPlayers; ++i) {
    Players[i].Pressed = 0;
    Players[i].Held = 0;
    InputArrived[i][0] = 0;
    InputArrived[i][1] = 0;
    HasEarlyInput[i] = false;
  }
}

void EndRoundExchange() {
  ScreenPhase = 0;
  RoundRunning = false;
  RoundMenuShown = false;
  GoReceived = false;
  FrameReady = true;
  InputTaken = true;
}

void ScheduleStateChange(int slot, uint8_t state) {
  if (slot < 0 || slot >= MaxPlayers) return;
  PendingState[slot] = state;
}

bool StateChangesPending() {
  for (int s = 0; s < MaxPlayers; ++s) {
    if (PendingState[s] >= 0 || BoundState[s][0] >= 0 || BoundState[s][1] >= 0) return true;
  }
  return false;
}

void ApplyPendingStateChanges() {
  for (int s = 0; s < MaxPlayers; ++s) {
    for (int& bound : BoundState[s]) {
      if (bound >= 0) Players[s].State = static_cast<uint8_t>(bound);
      bound = -1;
    }
    if (PendingState[s] >= 0) Players[s].State = static_cast<uint8_t>(PendingState[s]);
    PendingState[s] = -1;
  }
}

void ResetLockstep() {
  for (int s = 0; s < MaxPlayers; ++s) {
    PendingState[s] = -1;
    BoundState[s][0] = BoundState[s][1] = -1;
    HasEarlyInput[s] = false;
    EarlyInput[s] = {0, 0};
    InputTable[s][0] = InputTable[s][1] = {0, 0};
    InputArrived[s][0] = InputArrived[s][1] = 0;
  }
  InputParity = 0;
}
