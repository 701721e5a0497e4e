#include "session/ClientSession.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "common/PlayerQuads.h"
#include "session/ChoiceLimit.h"
#include "session/Lockstep.h"
#include "session/Session.h"
#include "session/SessionEnd.h"
#include "session/Silence.h"
#include "session/Transport.h"
#include "types/GameState.h"
#include "wire/PacketStream.h"
#include "wire/Packets.h"

bool StartReceived = false;

namespace {

// Why this machine is about to close its connection, when it closes it itself.
TSessionEnd Reason = TSessionEnd::None;

// Since this machine's break between rounds began: whose choices the host has relayed,
// when the break began and when this machine sent its own (0: not yet).
bool ChoseThisBreak[MaxPlayers];
uint32_t BreakSince = 0;
uint32_t OwnChoiceAt = 0;

void BeginBreak() {
  for (bool& c : ChoseThisBreak) c = false;
  BreakSince = Transport().NowMs();
  OwnChoiceAt = 0;
}

constexpr int WaitSliceMs = 50;

// Profiles and choices that the host sent after its round had ended but that came
// while the round still runs here, or has not yet begun here: the host ends it in the
// same frame, only sooner, and may send them before this machine has run that frame. They take effect once
// the round has ended here too, after the state changes scheduled during it, in the
// order they came, as they did on the host; so does whatever comes before that. A
// bound keeps a faulty host from growing the list.
constexpr size_t MaxHeld = 128;
std::vector<TCommandPacket> Held;

// From the host's start on, the round runs there: what comes after the start belongs
// to the round (or to the break after it), even before this machine's first frame.
bool RoundUnderway() { return RoundRunning || StartReceived; }

bool Holding() { return !Held.empty() || (!RoundUnderway() && StateChangesPending()); }

void Hold(const TCommandPacket& p) {
  if (Held.size() < MaxHeld) Held.push_back(p);
}

void SendCommand(int16_t command, int32_t a = 0, int32_t b = 0, int32_t c = 0, const uint8_t* data = nullptr) {
  SendToHost(EncodeCommand(MakeCommand(command, a, b, c, data)));
}

void HandleCommand(const TCommandPacket& p) {
  switch (p.Command) {
    case cmdProfile: {
      if (p.C < 0 || p.C >= MaxPlayers) return;
      if (RoundUnderway() || Holding()) {
        Hold(p);
        return;
      }
      TPlayer& pl = Players[p.C];
      SpawnPlayer(static_cast<uint8_t>(p.C), p.Data.data(), static_cast<uint8_t>(p.A), static_cast<uint32_t>(p.B));
      UpdatePlayerQuads(pl);
      ApplyPlayerColour(pl);
      return;
    }
    case cmdPlayerId:
      if (p.A < 1 || p.A >= MaxPlayers) return;
      LocalPlayerId = p.A;
      ConnState = cnConnected;
      return;
    case cmdChoice:
      if (p.A < 0 || p.A >= MaxPlayers) return;
      // While a round runs, a change (a departure) takes effect with the next input
      // set, as it does on the host.
      if (Holding()) {
        Hold(p);
      } else if (RoundUnderway()) {
        ScheduleStateChange(p.A, static_cast<uint8_t>(p.B));
      } else {
        Players[p.A].State = static_cast<uint8_t>(p.B);
        ChoseThisBreak[p.A] = true;
      }
      return;
    case cmdReady:
      GoReceived = true;
      return;
    case cmdStart:
      StartReceived = true;
      return;
    default:
      return;
  }
}

void HandleGrid(const TGridPacket& g) {
  if (!GridHoldsItems(g)) {
    FieldMap = g.Cells;
  } else {
    for (int i = 0; i < FieldCells; ++i) ItemCells[i].Kind = g.Cells[i];
  }
  BuildFieldQuads();
  SendCommand(cmdReady);
}

}  // namespace

void ClientRunHeld() {
  BeginBreak();
  std::vector<TCommandPacket> held;
  held.swap(Held);
  for (const TCommandPacket& p : held) HandleCommand(p);
}

void ResetClientSession() {
  Held.clear();
  StartReceived = false;
  Reason = TSessionEnd::None;
  BeginBreak();
}

TChoiceWait ClientChoiceWait() {
  TChoiceWait w;
  if (LocalPlayerId <= 0 || RoundRunning || OwnChoiceAt == 0 || ScreenPhase >= 9) return w;
  for (int s = 1; s < MaxPlayers; ++s) {
    if (s != LocalPlayerId && Players[s].State != psEmpty && !ChoseThisBreak[s]) w.Slots.push_back(s);
  }
  const uint32_t waited = Transport().NowMs() - BreakSince;
  w.MsLeft = waited >= ChoiceLimitMs ? 0 : ChoiceLimitMs - waited;
  w.WaitedMs = Transport().NowMs() - OwnChoiceAt;
  return w;
}

void ClientBeginBattle() {
  // Leftovers of a battle that ended mid-round are forgotten.
  ResetSession();
  ClearField();
  BuildFieldQuads();
  ResetPlayers();
  ClearBombsAndBlasts();
  LocalPlayerId = 1;
  Scene = scBattle;
  ConnState = cnSendProfile;
}

void ClientStartStep() {
  switch (ConnState) {
    case cnSendProfile:
      SendCommand(cmdProfile, LocalPlayer.BodyType, static_cast<int32_t>(LocalPlayer.Colour), 0, LocalPlayer.Name);
      ConnState = cnAwaitId;
      return;
    case cnAwaitId:
      SendCommand(cmdPlayerId);
      return;
    case cnConnected:
      break;
    default:
      return;
  }
  if (ScreenPhase == 1) {
    if (LocalPlayer.State == psEmpty) {
      Reason = TSessionEnd::Left;
      Transport().CloseHost();  // raises the disconnection, which leads to the title
      if (Scene == scBattle) CSockDisconnect();
      return;
    }
    Players[LocalPlayerId].State = LocalPlayer.State;
    SendCommand(cmdChoice, LocalPlayerId, LocalPlayer.State);
    OwnChoiceAt = Transport().NowMs() | 1;  // never 0
    ScreenPhase = 2;
  } else if (ScreenPhase == 2) {
    SendCommand(cmdReady);
    ScreenPhase = 3;
  } else if (GoReceived) {
    // The round starts in the frame in which the host's start command has arrived. The
    // host sends it 30 frames after its announcement, by itself: a host silent past the
    // limit meanwhile is gone.
    const uint32_t waitingSince = Transport().NowMs();
    while (!StartReceived && !Disconnected && !Transport().Closing()) {
      Transport().Pump(WaitSliceMs);
      if (!StartReceived && SilentFor(waitingSince, ClientSilenceLimitMs())) ClientGiveUpOnSilentHost();
    }
    if (StartReceived && !Disconnected) {
      StartReceived = false;
      ScreenPhase = 9;
    }
  }
}

void CSockRead(const uint8_t* packet, size_t size) {
  static const TClientPacketHandlers handlers = [] {
    TClientPacketHandlers h;
    h.Profile = HandleCommand;
    h.PlayerId = [](int32_t slot) { HandleCommand(MakeCommand(cmdPlayerId, slot)); };
    h.FieldGrid = HandleGrid;
    h.ItemGrid = HandleGrid;
    h.Choice = HandleCommand;
    h.Ready = [] { HandleCommand(MakeCommand(cmdReady)); };
    h.Start = [] { HandleCommand(MakeCommand(cmdStart)); };
    h.InputSet = [](const TInputSet& set) {
      TInputEntry entries[MaxPlayers];
      for (int i = 0; i < MaxPlayers; ++i) entries[i] = {set.Entries[i].Pressed, set.Entries[i].Held};
      ClientFileInputSet(entries);
    };
    return h;
  }();
  DispatchClientPacket(packet, size, handlers);
}

void ClientGiveUpOnSilentHost() {
  std::fprintf(stderr, "kerblam: the host has been silent for %u ms; back to the title\n",
               static_cast<unsigned>(ClientSilenceLimitMs()));
  Reason = TSessionEnd::HostSilent;
  Transport().CloseHost();  // raises the disconnection, which leads to the title
  if (Scene == scBattle) CSockDisconnect();  // in case the connection was already gone
}

void CSockConnect() { ConnState = cnConnected; }

void CSockError(int, int& errorCode) {
  errorCode = 0;
  Transport().CloseHost();
  ConnState = cnFailed;
}

void CSockDisconnect() {
  // A host that closes before giving a slot has refused this machine.
  TSessionEnd why = ConnState == cnSendProfile || ConnState == cnAwaitId ? TSessionEnd::Refused : TSessionEnd::HostGone;
  if (Reason != TSessionEnd::None) why = Reason;
  Reason = TSessionEnd::None;
  EndSession(why);
}
