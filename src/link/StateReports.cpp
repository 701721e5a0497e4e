/*
 * Finds out whether host and clients still compute the same battle, by comparing hashes of
 * confirmed frames. NoteConfirmedFrame feeds Hosted on the host and Own on a client, whose reports
 * reach HostTakeStateReport. A verdict leaves either as that function's result or, when the host's
 * own frame reveals the difference, through ClientCarrier.
 */
#include "link/StateReports.h"

#include <cinttypes>
#include <cstdio>

#include "link/Abilities.h"
#include "session/DesyncCheck.h"
#include "session/Transport.h"
#include "types/GameState.h"

namespace {

TOwnStates Own;
THostedStates Hosted;
TClientChannelCarrier ClientCarrier = nullptr;
// Where each slot's last report came from, with its tokens: where a verdict goes.
struct TReporter {
  TDatagramPeer Heard;
  uint32_t Token = 0;
  uint16_t GamePort = 0;
};
TReporter Reporters[MaxPlayers];

// Addresses the verdict with the token and port of the slot's last report, so Reporters must be up
// to date before the call.
std::optional<TGameRecord> VerdictFor(int slot) {
  std::optional<TGameRecord> verdict = Hosted.Verdict(slot);
  if (!verdict) return std::nullopt;
  const TReporter& to = Reporters[slot];
  verdict->Token = to.Token;
  verdict->Port = to.GamePort;
  verdict->Battle = OwnBattleToken();
  return verdict;
}

void TellHost(const TStateMismatch& m) {
  std::fprintf(stderr,
               "kerblam: slot %d no longer agrees with this machine: round %u frame %u, its state %016" PRIx64
               ", here %016" PRIx64 "\n",
               m.Slot, static_cast<unsigned>(m.HostRound), static_cast<unsigned>(m.Frame), m.ClientHash, m.HostHash);
}

}  // namespace

bool HostAcceptsStateReport(const TGameRecord& report, const std::array<uint8_t, 16>& source) {
  if (LocalPlayerId != 0 || Scene != scBattle || report.Battle != OwnBattleToken()) return false;
  // Slot 0 is the host itself. The range is checked before the slot indexes SlotSocket, and
  // HostTakeStateReport relies on it without checking again.
  if (report.Slot < 1 || report.Slot >= MaxPlayers) return false;
  const int32_t handle = SlotSocket[report.Slot];
  return handle > 0 && Transport().PeerAddress(handle) == source;
}

std::optional<TGameRecord> HostTakeStateReport(const TGameRecord& report, const TDatagramPeer& heard) {
  // Stored before the comparison, so that a verdict from this very report already carries its
  // tokens.
  Reporters[report.Slot] = {heard, report.Token, report.Port};
  for (const TStateMismatch& m : Hosted.Report(report.Slot, SlotSocket[report.Slot], report)) TellHost(m);
  return VerdictFor(report.Slot);
}

void CarryClientChannel(TClientChannelCarrier carrier) { ClientCarrier = carrier; }

void NoteConfirmedFrame(int32_t round, int32_t frame) {
  if (LocalPlayerId == 0) {
    if (Scene != scBattle) return;
    for (const TStateMismatch& m : Hosted.Confirmed(round, frame, StateHash(), SlotSocket)) {
      TellHost(m);
      const std::optional<TGameRecord> verdict = VerdictFor(m.Slot);
      const TReporter& to = Reporters[m.Slot];
      // A peer port of 0 marks a slot not heard from since the last reset; the mismatch is still
      // printed, but nothing is sent.
      if (verdict && ClientCarrier != nullptr && to.Heard.Port != 0) ClientCarrier(to.Heard, EncodeGameRecord(*verdict));
    }
    return;
  }
  if (HostBattleToken() == 0) return;  // no answer: nothing is sent
  // The state is hashed and marked only once the host has answered; Confirmed tells when a report
  // is due.
  if (Own.Confirmed(round, frame, StateHash())) SendOnHostChannel(Own.Report(LocalPlayerId));
}

void TakeStateVerdict(const TGameRecord& verdict) {
  if (!Own.TakeVerdict(verdict)) return;
  // The first mark is this machine's, the second the host's for comparison.
  const TStateMark& mine = verdict.Marks[0];
  std::fprintf(stderr,
               "kerblam: this machine no longer agrees with the host: round %u frame %u, here %016" PRIx64
               ", the host's %016" PRIx64 "\n",
               static_cast<unsigned>(mine.Round), static_cast<unsigned>(mine.Frame), mine.Hash, verdict.Marks[1].Hash);
}

bool OwnStateDiffers() { return Own.Differs(); }
void ForgetOwnStates() { Own = TOwnStates{}; }
void ForgetHostedStates() {
  Hosted = THostedStates{};
  // Puts the peer ports back to 0, so no verdict goes to a client of the last battle; the carrier
  // stays set.
  for (TReporter& r : Reporters) r = TReporter{};
}
