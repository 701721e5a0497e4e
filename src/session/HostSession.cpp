#include "session/HostSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "common/PlayerQuads.h"
#include "session/Lockstep.h"
#include "session/Newcomers.h"
#include "session/Session.h"
#include "session/SessionEnd.h"
#include "session/Silence.h"
#include "session/SlotSend.h"
#include "session/Transport.h"
#include "types/GameState.h"
#include "wire/GameRecord.h"
#include "wire/PacketStream.h"
#include "wire/Packets.h"

namespace {

// Packets a client sent while a round ran, per slot, in arrival order. An honest client
// sends none; a bound keeps a hostile one from growing the queue.
constexpr size_t MaxDeferred = 8;
std::vector<TCommandPacket> Deferred[MaxPlayers];

// What a client says by itself as soon as it is in: its profile and its request for a
// slot number. Until both have come, the connection is on the clock from its admission.
constexpr uint8_t saidProfile = 1, saidPlayerId = 2, saidBoth = 3;
uint8_t Said[MaxPlayers];
uint32_t AdmittedAt[MaxPlayers];
// When the host last sent every client something it answers by itself: a grid, the
// start, an input set.
uint32_t AnswersDueSince = 0;
// Since when each slot's client owes its choice at the round buttons: from its
// admission, and from every round's end.
uint32_t ChoiceOwedSince[MaxPlayers];

// Connections not yet introduced, in the order they came; a bound keeps a flood of them
// from growing the list (more than the free slots could never all be admitted anyway).
constexpr size_t MaxNewcomers = 2 * MaxPlayers;
constexpr size_t MaxIntroduction = 4;
std::vector<TNewcomer> Newcomers;
TSourceStrikes Strikes;

bool AtTheBreak() { return Scene == scBattle && ScreenPhase == 0 && !RoundRunning; }

int FreeSlot() {
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] < 0) return s;
  }
  return -1;
}

bool AnyClientInASlot() {
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] > 0) return true;
  }
  return false;
}

bool SourceHasPlayer(const TSourceAddress& source) {
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] > 0 && Transport().PeerAddress(SlotSocket[s]) == source) return true;
  }
  return false;
}

TNewcomer* NewcomerOf(int32_t handle) {
  for (TNewcomer& n : Newcomers) {
    if (n.Handle == handle) return &n;
  }
  return nullptr;
}

bool AnyAckWaiting() {
  for (int s = 0; s < MaxPlayers; ++s) {
    if (SlotAck[s] == ackWaiting) return true;
  }
  return false;
}

bool AnyBlockBurning() {
  for (uint8_t code : FieldMap) {
    if (code >= tiBurnFirst) return true;
  }
  return false;
}

void MarkConnectedSlotsWaiting() {
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] > 0) SlotAck[s] = ackWaiting;
  }
}

void BroadcastCommand(int16_t command, int32_t a = 0, int32_t b = 0, int32_t c = 0, const uint8_t* data = nullptr) {
  SendToEverySlot(EncodeCommand(MakeCommand(command, a, b, c, data)));
}

void SendCommandTo(int32_t handle, int16_t command, int32_t a = 0, int32_t b = 0, int32_t c = 0,
                   const uint8_t* data = nullptr) {
  SendTo(handle, EncodeCommand(MakeCommand(command, a, b, c, data)));
}

// Every connected client now owes an acknowledgement of the grid sent to all.
void BroadcastGrid(int32_t selector, const std::array<uint8_t, FieldCells>& cells) {
  MarkConnectedSlotsWaiting();
  HostAnswersDue();
  TGridPacket g;
  g.Selector = selector;
  g.Cells = cells;
  SendToEverySlot(EncodeGrid(g));
}

void HandleProfile(int s, int32_t handle, const TCommandPacket& p) {
  SpawnPlayer(static_cast<uint8_t>(s), p.Data.data(), static_cast<uint8_t>(p.A), static_cast<uint32_t>(p.B));
  UpdatePlayerQuads(Players[s]);
  ApplyPlayerColour(Players[s]);
  BroadcastCommand(cmdProfile, p.A, p.B, s, p.Data.data());
  for (int i = 0; i < MaxPlayers; ++i) {
    if (i == s || Players[i].State == psEmpty) continue;
    const TPlayer& other = Players[i];
    SendCommandTo(handle, cmdProfile, other.BodyType, static_cast<int32_t>(other.Colour), i, other.Name);
    // A newcomer learns who sits out, which it would otherwise have missed.
    if (other.State != psPlaying) SendCommandTo(handle, cmdChoice, i, other.State);
  }
}

void HandleChoice(int s, const TCommandPacket& p) {
  // A client chooses to take part or sit out, and only once it has introduced itself:
  // any other state, or a player with no profile, would stand in the battle with
  // whatever this machine last held in the slot, which a newcomer cannot know.
  const uint8_t choice = static_cast<uint8_t>(p.B);
  if (Players[s].State == psEmpty || (choice != psPlaying && choice != psSitOut)) return;
  Players[s].State = choice;
  BroadcastCommand(cmdChoice, s, p.B);
}

void HandleCommand(int s, int32_t handle, const TCommandPacket& p) {
  if (p.Command == cmdProfile) Said[s] |= saidProfile;
  if (p.Command == cmdPlayerId) Said[s] |= saidPlayerId;
  switch (p.Command) {
    case cmdProfile:
    case cmdChoice:
      if (RoundRunning) {
        if (Deferred[s].size() < MaxDeferred) Deferred[s].push_back(p);
        return;
      }
      if (p.Command == cmdProfile) {
        HandleProfile(s, handle, p);
      } else {
        HandleChoice(s, p);
      }
      return;
    case cmdPlayerId:
      SendCommandTo(handle, cmdPlayerId, s);
      return;
    case cmdReady:
      SlotAck[s] = ackDone;
      return;
    default:
      return;  // grids and starts come only from the host
  }
}

// What the client in slot s owes now without anyone having to decide: its introduction,
// its input while a round waits for it, its acknowledgement of a grid; and since when.
bool OwesAnswer(int s, uint32_t& since) {
  if (SlotSocket[s] <= 0) return false;
  if ((Said[s] & saidBoth) != saidBoth) {
    since = AdmittedAt[s];
    return true;
  }
  // A client owes its input for the next set from the moment the last set went out:
  // one of ours that sends ahead has had it queued well before, a plain one sends it in
  // answer to that set.
  since = AnswersDueSince;
  if (RoundRunning) return HostAwaitsInputOf(s, since);
  // Steps 3 and 4 wait for the grids' acknowledgements; at step 0 an acknowledgement
  // follows a person's choice, which has all the time it needs.
  return (ScreenPhase == 3 || ScreenPhase == 4) && SlotAck[s] == ackWaiting;
}

// A newcomer owes its introduction from the moment it connected.
bool NewcomerOverdue(const TNewcomer& n) { return !n.Introduced && SilentFor(n.ConnectedAt, SilenceLimitMs); }

bool AnyClientOverdue() {
  uint32_t since = 0;
  for (int s = 1; s < MaxPlayers; ++s) {
    if (OwesAnswer(s, since) && SilentFor(since, SilenceLimitMs)) return true;
  }
  for (const TNewcomer& n : Newcomers) {
    if (NewcomerOverdue(n)) return true;
  }
  return false;
}

// Gives the newcomer a slot and lets what it said count, as if said from the slot; a
// newcomer that finds every slot taken is refused. Only at the break between rounds.
void Admit(int32_t handle) {
  TNewcomer* n = NewcomerOf(handle);
  if (n == nullptr || !n->Introduced || !AtTheBreak()) return;
  const int s = FreeSlot();
  if (s < 0) {
    Transport().Close(handle);  // refused: it never held a slot
    return;
  }
  const std::vector<TCommandPacket> said = n->Introduction;
  std::erase_if(Newcomers, [handle](const TNewcomer& m) { return m.Handle == handle; });
  SlotSocket[s] = handle;
  SlotAck[s] = ackWaiting;
  Deferred[s].clear();
  Said[s] = 0;
  AdmittedAt[s] = ChoiceOwedSince[s] = Transport().NowMs();
  for (const TCommandPacket& p : said) {
    if (SlotSocket[s] != handle) return;  // gone meanwhile
    HandleCommand(s, handle, p);
  }
}

void AdmitWaitingNewcomers() {
  std::vector<int32_t> introduced;
  for (const TNewcomer& n : Newcomers) {
    if (n.Introduced) introduced.push_back(n.Handle);
  }
  for (int32_t h : introduced) Admit(h);
}

// A profile or a slot request introduces a newcomer; what else it sends is not yet a
// player's and is dropped.
void NewcomerSays(int32_t handle, const uint8_t* packet, size_t size) {
  auto keep = [handle](const TCommandPacket& p) {
    TNewcomer* n = NewcomerOf(handle);
    if (n == nullptr) return;
    n->Introduced = true;
    const bool repeat = !n->Introduction.empty() && n->Introduction.back().Command == cmdPlayerId &&
                        p.Command == cmdPlayerId;
    if (!repeat && n->Introduction.size() < MaxIntroduction) n->Introduction.push_back(p);
    Admit(handle);
  };
  THostPacketHandlers handlers;
  handlers.Profile = keep;
  handlers.PlayerId = keep;
  DispatchHostPacket(packet, size, handlers);
}

void CloseNewcomers() {
  std::vector<int32_t> handles;
  for (const TNewcomer& n : Newcomers) handles.push_back(n.Handle);
  for (int32_t h : handles) Transport().Close(h);
  Newcomers.clear();
}

// At the round buttons, a client that has not chosen within the limit is dropped: the
// one rule for a peer that never answers and for a player who has walked away.
void DropUndecidedClients() {
  if (!AtTheBreak()) return;
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] <= 0 || SlotAck[s] != ackWaiting) continue;
    if (!SilentFor(ChoiceOwedSince[s], ChoiceLimitMs)) continue;
    std::fprintf(stderr, "kerblam: slot %d has not chosen within %u s; it leaves the battle\n", s,
                 static_cast<unsigned>(ChoiceLimitMs / 1000));
    // One that comes back to hold the round again and again is refused for a while.
    const TSourceAddress source = Transport().PeerAddress(SlotSocket[s]);
    if (!IsLoopbackSource(source) && Strikes.Strike(source, Transport().NowMs())) {
      std::fprintf(stderr, "kerblam: %s keeps joining without choosing; refused for %u s\n",
                   AddressText(source).c_str(), static_cast<unsigned>(TSourceStrikes::RefuseMs / 1000));
    }
    Transport().Close(SlotSocket[s]);  // leaves as any departure does
    if (Scene != scBattle) return;     // the last client went, and the battle with it
  }
}

}  // namespace

uint32_t ChoiceLimitMs = 60000;

void ResetHostSession() {
  for (int s = 0; s < MaxPlayers; ++s) {
    Deferred[s].clear();
    Said[s] = 0;
    AdmittedAt[s] = 0;
    ChoiceOwedSince[s] = 0;
  }
  AnswersDueSince = 0;
  Newcomers.clear();
}

TChoiceWait HostChoiceWait() {
  TChoiceWait w;
  if (LocalPlayerId != 0 || !AtTheBreak()) return w;
  uint32_t longest = 0;
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] <= 0 || SlotAck[s] != ackWaiting) continue;
    w.Slots.push_back(s);
    longest = std::max(longest, Transport().NowMs() - ChoiceOwedSince[s]);
  }
  w.MsLeft = longest >= ChoiceLimitMs ? 0 : ChoiceLimitMs - longest;
  return w;
}

void HostAnswersDue() { AnswersDueSince = Transport().NowMs(); }

void HostDropSilentClients() {
  if (LocalPlayerId != 0 || Scene != scBattle || !AnyClientOverdue()) return;
  // What has come meanwhile counts: this machine may itself have been held up.
  Transport().Pump(0);
  for (int s = 1; s < MaxPlayers; ++s) {
    if (Scene != scBattle) return;  // the last client went, and the battle with it
    uint32_t since = 0;
    if (!OwesAnswer(s, since) || !SilentFor(since, SilenceLimitMs)) continue;
    std::fprintf(stderr, "kerblam: slot %d silent for %u ms; it leaves the battle\n", s,
                 static_cast<unsigned>(Transport().NowMs() - since));
    Transport().Close(SlotSocket[s]);  // leaves as any departure does
  }
  std::vector<int32_t> overdue;
  for (const TNewcomer& n : Newcomers) {
    if (NewcomerOverdue(n)) overdue.push_back(n.Handle);
  }
  for (int32_t h : overdue) Transport().Close(h);  // never a player: no departure
}

int SlotOfConnection(int32_t handle) {
  if (handle <= 0) return -1;
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] == handle) return s;
  }
  return -1;
}

void HostBeginBattle() {
  ResetSession();
  ClearField();
  BuildFieldQuads();
  ResetPlayers();
  ClearBombsAndBlasts();
  LocalPlayerId = 0;
  SpawnPlayer(0, LocalPlayer.Name, LocalPlayer.BodyType, LocalPlayer.Colour);
  UpdatePlayerQuads(Players[0]);
  SlotSocket[0] = 0;
  SlotAck[0] = ackDone;
}

void SSockClientConnect(int32_t handle) {
  const uint32_t now = Transport().NowMs();
  const TSourceAddress source = Transport().PeerAddress(handle);
  const bool refused = Strikes.Refused(source, now) && !IsLoopbackSource(source) && !SourceHasPlayer(source);
  if (AtTheBreak() && FreeSlot() > 0 && Newcomers.size() < MaxNewcomers && !refused) {
    TNewcomer n;
    n.Handle = handle;
    n.Source = source;
    n.ConnectedAt = now;
    Newcomers.push_back(n);
    return;
  }
  Transport().Close(handle);  // never held a slot: not a departure
}

void SSockClientRead(int32_t handle, const uint8_t* packet, size_t size) {
  const int s = SlotOfConnection(handle);
  if (s < 0) {
    NewcomerSays(handle, packet, size);
    return;
  }
  THostPacketHandlers handlers;
  handlers.Profile = [s, handle](const TCommandPacket& p) { HandleCommand(s, handle, p); };
  handlers.PlayerId = handlers.Profile;
  handlers.Choice = handlers.Profile;
  handlers.Ready = handlers.Profile;
  handlers.Input = [s](const TInputPacket& in) {
    if (HostFileInput(s, in.Pressed, in.Held)) HostAnswersDue();
  };
  DispatchHostPacket(packet, size, handlers);
}

void SSockClientDisconnect(int32_t handle) {
  const int s = SlotOfConnection(handle);
  if (s < 0) {
    const TNewcomer* n = NewcomerOf(handle);
    if (n == nullptr) return;
    const TNewcomer gone = *n;
    std::erase_if(Newcomers, [handle](const TNewcomer& m) { return m.Handle == handle; });
    if (!gone.Introduced && !IsLoopbackSource(gone.Source) &&
        Strikes.Strike(gone.Source, Transport().NowMs())) {
      std::fprintf(stderr, "kerblam: %s keeps connecting without a word; refused for %u s\n",
                   AddressText(gone.Source).c_str(), static_cast<unsigned>(TSourceStrikes::RefuseMs / 1000));
    }
    return;
  }
  SlotSocket[s] = -1;
  SlotAck[s] = ackNone;
  Deferred[s].clear();
  ForgetPaceSetter(s);
  if (RoundRunning) {
    ScheduleStateChange(s, psEmpty);
  } else {
    Players[s].State = psEmpty;
  }
  if (!AnyClientInASlot()) {
    EndSession(TSessionEnd::LastClientLeft);
    CloseNewcomers();
    return;
  }
  // The others learn of the departure, so their battles lose the player too.
  BroadcastCommand(cmdChoice, s, psEmpty);
  if (HostTryCompleteSet()) HostAnswersDue();
}

void HostRunDeferred() {
  // The round has ended: every client owes its next choice from now on.
  for (int s = 1; s < MaxPlayers; ++s) ChoiceOwedSince[s] = Transport().NowMs();
  for (int s = 1; s < MaxPlayers; ++s) {
    std::vector<TCommandPacket> queue;
    queue.swap(Deferred[s]);
    for (const TCommandPacket& p : queue) {
      if (SlotSocket[s] <= 0) break;
      if (p.Command == cmdProfile) {
        HandleProfile(s, SlotSocket[s], p);
      } else {
        HandleChoice(s, p);
      }
    }
  }
}

THostStep HostStartStep() {
  HostDropSilentClients();
  if (Scene != scBattle) return THostStep::Busy;
  switch (ScreenPhase) {
    case 0:
      AdmitWaitingNewcomers();
      DropUndecidedClients();
      if (Scene != scBattle) return THostStep::Busy;
      return AnyAckWaiting() ? THostStep::Busy : THostStep::MenuReady;
    case 1:
      if (LocalPlayer.State == psEmpty) {
        Transport().CloseAll();
        EndSession(TSessionEnd::Left);
        return THostStep::Left;
      }
      // A block still burning from the last round would burn on here and not on a
      // client stalled in its wait for the start: scatter only once all are floor.
      if (AnyBlockBurning()) return THostStep::Busy;
      ScatterSoftBlocks();
      BuildFieldQuads();
      ScreenPhase = 2;
      return THostStep::Busy;
    case 2:
      BroadcastFieldMap();
      ScreenPhase = 3;
      return THostStep::Busy;
    case 3:
      if (AnyAckWaiting()) return THostStep::Busy;
      BroadcastItemGrid();
      ScreenPhase = 4;
      return THostStep::Busy;
    case 4:
      if (AnyAckWaiting()) return THostStep::Busy;
      BroadcastCommand(cmdReady);
      StartWait = 0;
      ScreenPhase = 5;
      return THostStep::Busy;
    case 5:
      if (StartWait < 30) {
        ++StartWait;
        return THostStep::Busy;
      }
      MarkConnectedSlotsWaiting();
      BroadcastCommand(cmdStart);
      HostAnswersDue();
      ScreenPhase = 9;
      return THostStep::Busy;
    default:
      return THostStep::Busy;
  }
}

void BroadcastFieldMap() { BroadcastGrid(gridField, FieldMap); }

void BroadcastItemGrid() {
  std::array<uint8_t, FieldCells> kinds;
  for (int i = 0; i < FieldCells; ++i) kinds[i] = static_cast<uint8_t>(ItemCells[i].Kind);
  BroadcastGrid(gridItems, kinds);
}
