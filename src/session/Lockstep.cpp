#include "session/Lockstep.h"

#include <cstdio>

#include "session/SlotSend.h"
#include "session/Transport.h"
#include "types/GameState.h"
#include "wire/Packets.h"

namespace {

constexpr int WaitSliceMs = 50;

// Inputs that reached the host before the frame they belong to, per slot in arrival
// order: a plain client has at most one there (it waits for the set of its previous
// frame), one that sends ahead up to its window. Room for twice that, so a client of ours
// never fills it; a peer that does loses what overflows.
constexpr int EarlyRoom = 2 * SendAheadWindow;
struct TEarlyQueue {
  TInputEntry Inputs[EarlyRoom];
  int First = 0;
  int Count = 0;
};
TEarlyQueue Early[MaxPlayers];

void ClearEarlyInputs() {
  for (TEarlyQueue& q : Early) q = TEarlyQueue{};
}

// A client that sends ahead: the sets it has received and not yet applied, in order,
// each with the state changes bound to it (a departure lands with its set, on every
// machine). Room for the window and the round's two empty first sets; a host that
// sends more than asked for loses what overflows.
constexpr int SetRoom = SendAheadWindow + 4;
struct TQueuedSet {
  TInputEntry Entries[MaxPlayers];
  int Bound[MaxPlayers];
};
struct TSetQueue {
  TQueuedSet Sets[SetRoom];
  int First = 0;
  int Count = 0;
};
TSetQueue Sets;
// The window of this round (0: plain lockstep), and the inputs sent and sets received
// in it.
int Window = 0;
int32_t InputsSent = 0;
int32_t SetsReceived = 0;
// When the host's last set came (or the round started), on the transport's clock.
uint32_t LastSetAt = 0;
// This round's last inputs sent, by number, to check each against this machine's entry
// in the set of that number.
constexpr int SentRoom = 2 * SendAheadWindow;
TInputEntry SentInputs[SentRoom];

// The host's set carries this machine's own input of that number, or the host files
// inputs otherwise than this machine sends them ahead: then it says so and sends one
// input per set received for the rest of the round, as plain lockstep does.
void CheckOwnEntry(const TInputEntry& own, int32_t number) {
  if (Window <= 1 || number >= InputsSent || InputsSent - number > SentRoom) return;
  const TInputEntry& sent = SentInputs[number % SentRoom];
  if (own.Pressed == sent.Pressed && own.Held == sent.Held) return;
  std::fprintf(stderr,
               "kerblam: the host's set %d does not carry this machine's input %d; one input per set for the rest "
               "of the round\n",
               static_cast<int>(number), static_cast<int>(number));
  Window = 1;
}

bool SendsAhead() { return LocalPlayerId > 0 && Window > 0; }

void QueueSet(const TInputEntry* entries, const int* bound) {
  if (Sets.Count >= SetRoom) return;
  TQueuedSet& q = Sets.Sets[(Sets.First + Sets.Count) % SetRoom];
  for (int i = 0; i < MaxPlayers; ++i) {
    q.Entries[i] = entries != nullptr ? entries[i] : TInputEntry{0, 0};
    q.Bound[i] = bound != nullptr ? bound[i] : -1;
  }
  ++Sets.Count;
}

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

int SendAheadOffered = 0;

bool FrameInputsAwaited() {
  if (WaitEnds()) return false;
  // Within the window the frame goes on, drawing what it has; only a full window waits.
  if (SendsAhead()) return Sets.Count == 0 && !LocalInputDue();
  return !FrameReady;
}

bool LocalInputDue() { return !SendsAhead() || InputsSent < SetsReceived + Window; }

void NoteLocalInputSent(uint16_t pressed, uint16_t held) {
  SentInputs[InputsSent % SentRoom] = {pressed, held};
  ++InputsSent;
}

uint32_t SilentSince(uint32_t now) { return SendsAhead() ? LastSetAt : now; }

int RuleFramesDue(bool roundStartedNow) {
  if (!SendsAhead() || !RoundRunning || roundStartedNow) return 1;
  return Sets.Count;
}

void FlipInputParity() {
  InputParity = 1 - InputParity;
  FrameReady = false;
  InputTaken = false;
}

void HostFileEarlyInputs() {
  for (int s = 1; s < MaxPlayers; ++s) {
    TEarlyQueue& q = Early[s];
    if (q.Count == 0 || InputArrived[s][InputParity]) continue;
    InputTable[s][InputParity] = q.Inputs[q.First];
    InputArrived[s][InputParity] = 1;
    q.First = (q.First + 1) % EarlyRoom;
    --q.Count;
    // A client that has gone leaves the one input a plain client could have had here,
    // never the ones it sent ahead past its departure.
    if (SlotSocket[s] <= 0) q = TEarlyQueue{};
  }
}


bool HostFileInput(int slot, uint16_t pressed, uint16_t held) {
  if (slot < 1 || slot >= MaxPlayers || !RoundRunning) return false;
  TEarlyQueue& q = Early[slot];
  if (FrameReady || InputArrived[slot][InputParity] || q.Count > 0) {
    // This frame's set is already out, or this client's input of it is in: the input
    // is for a later frame, after those queued before it.
    if (q.Count < EarlyRoom) {
      q.Inputs[(q.First + q.Count) % EarlyRoom] = {pressed, held};
      ++q.Count;
    }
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
  if (SendsAhead()) {
    // After this machine's round end a set belongs to no frame: the round is over here.
    if (!RoundRunning) return;
    CheckOwnEntry(entries[LocalPlayerId], SetsReceived);
    ++SetsReceived;
    LastSetAt = Transport().NowMs();
    // Pending changes ride on this set.
    QueueSet(entries, PendingState);
    for (int& p : PendingState) p = -1;
    return;
  }
  for (int i = 0; i < MaxPlayers; ++i) {
    if (Players[i].State == psEmpty) continue;
    InputTable[i][InputParity] = entries[i];
    InputArrived[i][InputParity] = 1;
  }
  if (RoundRunning) BindPendingToCurrentSet();
  FrameReady = true;
}

namespace {

// The next set of a client that sends ahead, applied as a plain client applies its set:
// the entries of players absent before the set's own changes are not taken.
void ApplyQueuedSet() {
  const TQueuedSet& set = Sets.Sets[Sets.First];
  for (int i = 0; i < MaxPlayers; ++i) {
    const bool taken = Players[i].State != psEmpty;
    if (set.Bound[i] >= 0) Players[i].State = static_cast<uint8_t>(set.Bound[i]);
    Players[i].Pressed = taken ? set.Entries[i].Pressed : 0;
    Players[i].Held = taken ? set.Entries[i].Held : 0;
  }
  Sets.First = (Sets.First + 1) % SetRoom;
  --Sets.Count;
}

// The changes bound to sets that the round's end left unapplied take effect with the
// other pending ones, after the round, as they do on the host.
void UnqueueSetsAtRoundEnd() {
  for (; Sets.Count > 0; --Sets.Count, Sets.First = (Sets.First + 1) % SetRoom) {
    const TQueuedSet& set = Sets.Sets[Sets.First];
    for (int i = 0; i < MaxPlayers; ++i) {
      if (set.Bound[i] >= 0 && PendingState[i] < 0) PendingState[i] = set.Bound[i];
    }
  }
  Sets = TSetQueue{};
}

}  // namespace

void ApplyFrameInputs() {
  if (SendsAhead() && Sets.Count > 0) {
    ApplyQueuedSet();
    return;
  }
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
  }
  ClearEarlyInputs();
  // A client reads the host's offer here, so a round never changes mode. Its first two
  // frames apply no inputs, as a plain client's do: two empty sets queued ahead of the
  // host's.
  Window = LocalPlayerId > 0 ? SendAheadOffered : 0;
  Sets = TSetQueue{};
  InputsSent = SetsReceived = 0;
  LastSetAt = Transport().NowMs();
  if (SendsAhead()) {
    QueueSet(nullptr, nullptr);
    QueueSet(nullptr, nullptr);
  }
}

void EndRoundExchange() {
  ScreenPhase = 0;
  RoundRunning = false;
  RoundMenuShown = false;
  GoReceived = false;
  FrameReady = true;
  InputTaken = true;
  // What was sent ahead past the round's end is never applied: the host forgets what it
  // queued, a client the sets it had not applied yet.
  ClearEarlyInputs();
  UnqueueSetsAtRoundEnd();
}

void ScheduleStateChange(int slot, uint8_t state) {
  if (slot < 0 || slot >= MaxPlayers) return;
  PendingState[slot] = state;
}

bool StateChangesPending() {
  for (int s = 0; s < MaxPlayers; ++s) {
    if (PendingState[s] >= 0 || BoundState[s][0] >= 0 || BoundState[s][1] >= 0) return true;
  }
  for (int k = 0; k < Sets.Count; ++k) {
    for (int b : Sets.Sets[(Sets.First + k) % SetRoom].Bound) {
      if (b >= 0) return true;
    }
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
    InputTable[s][0] = InputTable[s][1] = {0, 0};
    InputArrived[s][0] = InputArrived[s][1] = 0;
  }
  InputParity = 0;
  ClearEarlyInputs();
  Sets = TSetQueue{};
  Window = 0;
  InputsSent = SetsReceived = 0;
}

int FramesKnownAhead(TFrameKnownAhead (&out)[MostFramesKnownAhead]) {
  if (!RoundRunning) return 0;
  int n = 0;
  auto add = [&](bool whole) -> TFrameKnownAhead& {
    TFrameKnownAhead& f = out[n++];
    f.Whole = whole;
    for (TInputEntry& e : f.Entries) e = {0, 0};
    return f;
  };
  if (LocalPlayerId == 0) {
    // The host's set of this frame is applied in the next: known whole once it is out,
    // else the host's own entry once its buttons of the frame are read.
    if (FrameReady) {
      TFrameKnownAhead& f = add(true);
      for (int k = 0; k < MaxPlayers; ++k) {
        if (InputArrived[k][InputParity]) f.Entries[k] = InputTable[k][InputParity];
      }
    } else if (InputTaken) {
      add(false).Entries[0] = {LocalPlayer.Pressed, LocalPlayer.Held};
    }
    return n;
  }
  if (!SendsAhead()) {
    // A plain client: the host's next set carries the input it sent in this frame; in
    // the frame its round starts it has sent none, and the next frame applies nothing.
    if (InputsSent == 0) {
      add(true);
    } else {
      add(false).Entries[LocalPlayerId] = SentInputs[(InputsSent - 1) % SentRoom];
    }
    return n;
  }
  for (int k = 0; k < Sets.Count && n < MostFramesKnownAhead; ++k) {
    const TQueuedSet& set = Sets.Sets[(Sets.First + k) % SetRoom];
    TFrameKnownAhead& f = add(true);
    for (int i = 0; i < MaxPlayers; ++i) f.Entries[i] = set.Entries[i];
  }
  for (int32_t number = SetsReceived; number < InputsSent && n < MostFramesKnownAhead; ++number) {
    if (InputsSent - number > SentRoom) continue;
    add(false).Entries[LocalPlayerId] = SentInputs[number % SentRoom];
  }
  return n;
}
