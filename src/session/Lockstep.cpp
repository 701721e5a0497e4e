#include "session/Lockstep.h"

#include <algorithm>
#include <cstdio>

#include "session/SlotSend.h"
#include "session/Transport.h"
#include "types/GameState.h"
#include "wire/Packets.h"

namespace {

constexpr int WaitSliceMs = 50;
// The frame loop's pace (app/FrameLoop.h): a round trip is turned into frames by it.
constexpr uint32_t FramePaceMs = 30;

// Inputs that reached the host before the set they belong to, per slot in arrival
// order: a plain client has at most one there (it waits for the set of its previous
// frame), one that sends ahead up to its window; a host that runs ahead queues its own
// in slot 0. Room for twice that, so a client of ours never fills it; a peer that does
// loses what overflows.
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

void Push(TEarlyQueue& q, TInputEntry e) {
  if (q.Count >= EarlyRoom) return;
  q.Inputs[(q.First + q.Count) % EarlyRoom] = e;
  ++q.Count;
}

TInputEntry PopFirst(TEarlyQueue& q) {
  const TInputEntry e = q.Inputs[q.First];
  q.First = (q.First + 1) % EarlyRoom;
  --q.Count;
  return e;
}

// A machine that runs ahead: the sets it has confirmed (received, or sent by the host)
// and not yet applied, in order, each with the state changes bound to it (a departure
// lands with its set, on every machine). Room for the window and the round's two empty
// first sets; a host that sends more than asked for loses what overflows.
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
// The window of this round (0: plain lockstep), and, numbered from the round's start,
// this machine's own inputs taken, the sets confirmed here and the queued sets applied
// (the round's two empty ones first).
int Window = 0;
int32_t OwnInputs = 0;
int32_t Confirmed = 0;
int32_t QueuedApplied = 0;
// When the last set came from the host, or went out from it (or the round started), on
// the transport's clock.
uint32_t LastSetAt = 0;
// This round's last inputs taken, by number, with when: each is checked against this
// machine's entry in the set of that number, and times the round trip.
constexpr int SentRoom = 2 * SendAheadWindow;
TInputEntry SentInputs[SentRoom];
uint32_t SentAt[SentRoom];
// The least time this round from an own input to the set of its number (none yet: the
// whole window is allowed).
constexpr uint32_t NoTurn = 0xFFFFFFFFu;
uint32_t LeastTurn = NoTurn;
// Presses of frames whose input was not due, for the next input.
uint16_t CarriedPressed = 0;
// Host: when the round started, how many of its sets each slot's input completed last,
// and who held the last ended round back.
uint32_t RoundStartAt = 0;
int32_t CompletedBy[MaxPlayers];
int LastPaceSetter = -1;

bool IsHost() { return LocalPlayerId == 0; }
bool RunsAhead() { return Window > 0; }

// The host's set carries this machine's own input of that number, or the host files
// inputs otherwise than this machine sends them ahead: then it says so and sends one
// input per set received for the rest of the round, as plain lockstep does.
void CheckOwnEntry(const TInputEntry& own, int32_t number) {
  if (Window <= 1 || number >= OwnInputs || OwnInputs - number > SentRoom) return;
  const TInputEntry& sent = SentInputs[number % SentRoom];
  if (own.Pressed == sent.Pressed && own.Held == sent.Held) return;
  std::fprintf(stderr,
               "kerblam: the host's set %d does not carry this machine's input %d; one input per set for the rest "
               "of the round\n",
               static_cast<int>(number), static_cast<int>(number));
  Window = 1;
}

// Set `number` is confirmed here now: the round trip of its own input.
void NoteConfirmed(int32_t number) {
  if (number >= OwnInputs || OwnInputs - number > SentRoom) return;
  LeastTurn = std::min(LeastTurn, Transport().NowMs() - SentAt[number % SentRoom]);
}

// How far ahead of the confirmed sets this machine may take its inputs: the window,
// or one round trip and a frame when that is less. The round trip is the luckiest of
// the round, whose input went out just as the other end's frame began: a frame more
// for the phase between the machines' frames keeps the others from waiting on it.
int AheadLimit() {
  if (LeastTurn == NoTurn) return Window;
  const uint32_t frames = (LeastTurn + FramePaceMs - 1) / FramePaceMs + 2;
  return static_cast<int>(std::min<uint32_t>(frames, static_cast<uint32_t>(Window)));
}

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
// a set of a parity, taking effect when that half is applied (plain lockstep).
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

// Only connected players are waited for: a slot freed by a departure is not, nor one
// admitted without a profile yet.
bool Awaited(int slot) { return Players[slot].State != psEmpty && SlotSocket[slot] > 0; }

bool SetComplete() {
  for (int k = 1; k < MaxPlayers; ++k) {
    if (Awaited(k) && !InputArrived[k][InputParity]) return false;
  }
  return true;
}

// Host that runs ahead: how many sets from the next one to send have all their inputs.
int SetsWithAllInputs() {
  int n = Early[0].Count;
  for (int k = 1; k < MaxPlayers; ++k) {
    if (Awaited(k)) n = std::min(n, Early[k].Count);
  }
  return n;
}

// Host that runs ahead: set n goes out only once set n - 2 has been applied, as a
// plain host's did (the round's two empty sets come first).
bool NextSetMayGo() { return Confirmed <= QueuedApplied - 1; }

// Host that runs ahead: the next set from the first queued input of every slot; a slot
// whose client has gone gives the one input a plain client could have had here, never
// the ones it sent ahead past its departure.
void SendAheadSet() {
  TInputSet set{};
  TInputEntry entries[MaxPlayers];
  for (int k = 0; k < MaxPlayers; ++k) {
    TEarlyQueue& q = Early[k];
    entries[k] = q.Count > 0 ? PopFirst(q) : TInputEntry{0, 0};
    if (k > 0 && SlotSocket[k] <= 0) q = TEarlyQueue{};
    set.Entries[k].Pressed = entries[k].Pressed;
    set.Entries[k].Held = entries[k].Held;
    set.Entries[k].Player = static_cast<int16_t>(k);
  }
  QueueSet(entries, PendingState);
  for (int& p : PendingState) p = -1;
  NoteConfirmed(Confirmed);
  ++Confirmed;
  LastSetAt = Transport().NowMs();
  SendToEverySlot(EncodeInputSet(set));
}

// The sets the host sent in this call because `slot`'s input came last count for it.
void CreditCompletion(int slot, int sets) {
  if (slot > 0 && slot < MaxPlayers) CompletedBy[slot] += sets;
}

// At the round's end: who held it back, if anyone did.
void FindPaceSetter() {
  LastPaceSetter = -1;
  if (!IsHost() || Confirmed <= 0) return;
  const uint32_t took = Transport().NowMs() - RoundStartAt;
  // Slower than four fifths of the game's speed.
  if (took * 4 <= static_cast<uint32_t>(Confirmed) * FramePaceMs * 5) return;
  // One that has gone already is named by nobody.
  int most = -1;
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] > 0 && (most < 0 || CompletedBy[s] > CompletedBy[most])) most = s;
  }
  if (most > 0 && CompletedBy[most] * 2 > Confirmed) LastPaceSetter = most;
}

}  // namespace

int SendAheadOffered = 0;
bool SendAheadWanted = true;
bool HostRunsAhead = false;

namespace {
// Sets the rules may apply in this frame: a client's received ones; the host's sent
// ones and the further ones whose inputs are all in, each only once the host has taken
// its own input of the set after it, as a plain host does (it sends set n + 1 before
// it applies set n, and so set n + 1 still goes out when set n ends the round).
int SetsDue() {
  if (!IsHost()) return Sets.Count;
  if (!RoundRunning) return 0;
  // The set applied next is set QueuedApplied - 2: the two empty ones are -2 and -1.
  const int ownLater = OwnInputs + 1 - QueuedApplied;
  return std::max(0, std::min(Sets.Count + SetsWithAllInputs(), ownLater));
}
}  // namespace

bool FrameInputsAwaited() {
  if (WaitEnds()) return false;
  // Ahead, the frame goes on, drawing what it has, while it has a set to apply or may
  // take its input; otherwise it waits for the next set.
  if (RunsAhead()) return SetsDue() == 0 && !LocalInputDue();
  return !FrameReady;
}

bool LocalInputDue() { return !RunsAhead() || OwnInputs < Confirmed + AheadLimit(); }

bool TakeLocalInput(uint16_t pressed, uint16_t held, TInputEntry& input) {
  if (!LocalInputDue()) {
    CarriedPressed |= pressed;
    return false;
  }
  input = {static_cast<uint16_t>(pressed | CarriedPressed), held};
  CarriedPressed = 0;
  if (IsHost() && !RunsAhead()) return true;
  SentInputs[OwnInputs % SentRoom] = input;
  SentAt[OwnInputs % SentRoom] = Transport().NowMs();
  ++OwnInputs;
  if (IsHost()) Push(Early[0], input);
  return true;
}

int InputsAheadOfConfirmed() { return IsHost() && !RunsAhead() ? 0 : OwnInputs - Confirmed; }

uint32_t SilentSince(uint32_t now) { return RunsAhead() && !IsHost() ? LastSetAt : now; }

int RuleFramesDue(bool roundStartedNow) {
  if (!RunsAhead() || !RoundRunning || roundStartedNow) return 1;
  return SetsDue();
}

void FlipInputParity() {
  InputParity = 1 - InputParity;
  FrameReady = false;
  InputTaken = false;
}

void HostFileEarlyInputs() {
  if (RunsAhead()) return;  // the queues are the sets' own
  for (int s = 1; s < MaxPlayers; ++s) {
    TEarlyQueue& q = Early[s];
    if (q.Count == 0 || InputArrived[s][InputParity]) continue;
    InputTable[s][InputParity] = PopFirst(q);
    InputArrived[s][InputParity] = 1;
    // A client that has gone leaves the one input a plain client could have had here,
    // never the ones it sent ahead past its departure.
    if (SlotSocket[s] <= 0) q = TEarlyQueue{};
  }
}

bool HostFileInput(int slot, uint16_t pressed, uint16_t held) {
  if (slot < 1 || slot >= MaxPlayers || !RoundRunning) return false;
  TEarlyQueue& q = Early[slot];
  if (RunsAhead()) {
    Push(q, {pressed, held});
    const int32_t before = Confirmed;
    const bool sent = HostTryCompleteSet();
    CreditCompletion(slot, Confirmed - before);
    return sent;
  }
  if (FrameReady || InputArrived[slot][InputParity] || q.Count > 0) {
    // This frame's set is already out, or this client's input of it is in: the input
    // is for a later frame, after those queued before it.
    Push(q, {pressed, held});
    return false;
  }
  InputTable[slot][InputParity] = {pressed, held};
  InputArrived[slot][InputParity] = 1;
  // The host's own buttons were in already: this input held the set.
  const bool ownIn = InputTaken;
  const bool sent = HostTryCompleteSet();
  if (sent && ownIn) CreditCompletion(slot, 1);
  return sent;
}

bool HostTryCompleteSet() {
  if (LocalPlayerId != 0 || Scene != scBattle || !RoundRunning) return false;
  if (RunsAhead()) {
    bool sent = false;
    while (NextSetMayGo() && SetsWithAllInputs() > 0) {
      SendAheadSet();
      sent = true;
    }
    return sent;
  }
  if (FrameReady || !SetComplete()) return false;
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
  ++Confirmed;
  FrameReady = true;
  return true;
}

bool HostAwaitsInputOf(int slot, uint32_t& since) {
  if (!RoundRunning || Players[slot].State == psEmpty) return false;
  if (RunsAhead()) {
    since = LastSetAt;
    return Early[slot].Count == 0;
  }
  return !FrameReady && !InputArrived[slot][InputParity];
}

int PaceSetterOfLastRound() { return LastPaceSetter; }

void ForgetPaceSetter(int slot) {
  if (slot == LastPaceSetter) LastPaceSetter = -1;
}

void ClientFileInputSet(const TInputEntry (&entries)[MaxPlayers]) {
  if (RunsAhead()) {
    // After this machine's round end a set belongs to no frame: the round is over here.
    if (!RoundRunning) return;
    CheckOwnEntry(entries[LocalPlayerId], Confirmed);
    NoteConfirmed(Confirmed);
    ++Confirmed;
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
  if (RoundRunning) {
    BindPendingToCurrentSet();
    ++Confirmed;
  }
  FrameReady = true;
}

namespace {

// The next queued set, applied as a plain machine applies its set: the set's own
// changes first; a client does not take the entries of players absent before them,
// the host takes what it sent.
void ApplyQueuedSet() {
  const TQueuedSet& set = Sets.Sets[Sets.First];
  for (int i = 0; i < MaxPlayers; ++i) {
    const bool taken = IsHost() || Players[i].State != psEmpty;
    if (set.Bound[i] >= 0) Players[i].State = static_cast<uint8_t>(set.Bound[i]);
    Players[i].Pressed = taken ? set.Entries[i].Pressed : 0;
    Players[i].Held = taken ? set.Entries[i].Held : 0;
  }
  Sets.First = (Sets.First + 1) % SetRoom;
  --Sets.Count;
  ++QueuedApplied;
}

// The changes bound to sets that the round's end left unapplied take effect with the
// other pending ones, after the round, on the host as on every client.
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
  if (RunsAhead()) {
    // The host sends the set that the last rules frame let go, then applies its next.
    if (IsHost()) HostTryCompleteSet();
    if (Sets.Count > 0) {
      ApplyQueuedSet();
      return;
    }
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
    CompletedBy[i] = 0;
  }
  ClearEarlyInputs();
  // The mode is read here, so a round never changes it: a client's from its host's
  // offer (a computer player takes none: see SendAheadWanted), the host's from its
  // clients. The first two frames apply no inputs, as a plain machine's do: two empty
  // sets queued ahead of the host's.
  Window = LocalPlayerId > 0 ? (SendAheadWanted ? SendAheadOffered : 0) : (HostRunsAhead ? SendAheadWindow : 0);
  Sets = TSetQueue{};
  OwnInputs = Confirmed = QueuedApplied = 0;
  LeastTurn = NoTurn;
  CarriedPressed = 0;
  LastSetAt = RoundStartAt = Transport().NowMs();
  if (RunsAhead()) {
    QueueSet(nullptr, nullptr);
    QueueSet(nullptr, nullptr);
  }
}

void EndRoundExchange() {
  FindPaceSetter();
  ScreenPhase = 0;
  RoundRunning = false;
  RoundMenuShown = false;
  GoReceived = false;
  FrameReady = true;
  InputTaken = true;
  // What was sent ahead past the round's end is never applied: the host forgets what it
  // queued, its own inputs too, and every machine the sets it had not applied yet.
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
    CompletedBy[s] = 0;
  }
  InputParity = 0;
  ClearEarlyInputs();
  Sets = TSetQueue{};
  Window = 0;
  OwnInputs = Confirmed = QueuedApplied = 0;
  LeastTurn = NoTurn;
  CarriedPressed = 0;
  HostRunsAhead = false;
  LastPaceSetter = -1;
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
  if (IsHost() && !RunsAhead()) {
    // The plain host's set of this frame is applied in the next: known whole once it is out,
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
  if (!RunsAhead()) {
    // A plain client: the host's next set carries the input it sent in this frame; in
    // the frame its round starts it has sent none, and the next frame applies nothing.
    if (OwnInputs == 0) {
      add(true);
    } else {
      add(false).Entries[LocalPlayerId] = SentInputs[(OwnInputs - 1) % SentRoom];
    }
    return n;
  }
  // Ahead, host or client: the sets confirmed here and not yet applied, then this
  // machine's own inputs beyond them, numbered as the sets they go into.
  for (int k = 0; k < Sets.Count && n < MostFramesKnownAhead; ++k) {
    const TQueuedSet& set = Sets.Sets[(Sets.First + k) % SetRoom];
    TFrameKnownAhead& f = add(true);
    for (int i = 0; i < MaxPlayers; ++i) f.Entries[i] = set.Entries[i];
  }
  for (int32_t number = Confirmed; number < OwnInputs && n < MostFramesKnownAhead; ++number) {
    if (OwnInputs - number > SentRoom) continue;
    add(false).Entries[LocalPlayerId] = SentInputs[number % SentRoom];
  }
  return n;
}
