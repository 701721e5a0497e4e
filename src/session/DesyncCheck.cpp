/*
 * Finds the first confirmed frame whose state hash differs between a client and the host. The
 * client files marks and repeats them in reports; the host files its own and translates a client's
 * round into its own count before matching. Whichever side reaches a frame second triggers the
 * comparison: Report() when the host's mark exists already, Confirmed() when the client's mark was
 * waiting. Both go through Compare(), which keeps one mismatch per slot for Verdict().
 */
#include "session/DesyncCheck.h"

#include <algorithm>

namespace {

// Marks in order: by round, then frame. A frame number past 65535 (a round of 36
// minutes) wraps; the host keeps half a minute of marks, so no two kept share a key.
uint32_t KeyOf(const TStateMark& m) { return (static_cast<uint32_t>(m.Round) << 16) | m.Frame; }

}  // namespace

bool TOwnStates::Confirmed(int32_t round, int32_t frame, uint64_t hash) {
  if (frame <= 0) return false;
  if (frame % StateMarkEvery == 0) {
    // When full, the oldest mark rotates to the back and is overwritten there, which keeps the
    // array oldest first as Report() sends it.
    if (Count == Marks.size()) {
      std::rotate(Marks.begin(), Marks.begin() + 1, Marks.end());
      --Count;
    }
    Marks[Count++] = {static_cast<uint16_t>(round), static_cast<uint16_t>(frame), hash};
  }
  // The mark is filed first, so the report due at frame 30 already holds it; those at 40 and 50
  // repeat it.
  return Count > 0 && frame % StateReportEvery == 0;
}

TGameRecord TOwnStates::Report(int slot) const {
  TGameRecord r;
  r.Kind = TRecordKind::StateReport;
  r.Slot = static_cast<uint8_t>(slot);
  r.MarkCount = static_cast<uint8_t>(Count);
  r.Marks = Marks;
  return r;
}

bool TOwnStates::TakeVerdict(const TGameRecord& verdict) {
  // Both hashes are needed, hence two marks; later verdicts never replace the first.
  if (Told || verdict.Kind != TRecordKind::StateVerdict || verdict.MarkCount < 2) return false;
  Told = verdict;
  return true;
}

const TStateMark* THostedStates::Own(uint32_t key) const {
  for (size_t i = 0; i < Count; ++i) {
    if (KeyOf(Marks[i]) == key) return &Marks[i];
  }
  return nullptr;
}

void THostedStates::Compare(int slot, const TStateMark& theirs, const TStateMark& own,
                            std::vector<TStateMismatch>& found) {
  TSlot& s = Slots[static_cast<size_t>(slot)];
  // Set on a match too, so that repeats of this mark in later reports are skipped.
  s.LastCompared = KeyOf(own);
  if (s.Differed || theirs.Hash == own.Hash) return;
  TStateMismatch m;
  m.Slot = slot;
  m.HostRound = own.Round;
  m.ClientRound = static_cast<uint16_t>(own.Round - s.Base);
  m.Frame = own.Frame;
  m.ClientHash = theirs.Hash;
  m.HostHash = own.Hash;
  s.Differed = m;
  found.push_back(m);
}

std::vector<TStateMismatch> THostedStates::Confirmed(int32_t round, int32_t frame, uint64_t hash,
                                                     const int32_t (&slots)[MaxPlayers]) {
  std::vector<TStateMismatch> found;
  if (round != Round) {
    // A round began: each slot's connection has seen one more of them, or is new.
    Round = round;
    for (int k = 1; k < MaxPlayers; ++k) {
      TSlot& s = Slots[static_cast<size_t>(k)];
      // A new connection in the slot must not inherit the old one's round count, waiting marks or
      // mismatch.
      if (slots[k] != s.Handle) {
        s = TSlot{};
        s.Handle = slots[k];
      }
      if (slots[k] <= 0) continue;
      ++s.RoundsSeen;
      // A connection first seen at the host's round 4 gets Base 3, so its round 1 is the host's 4;
      // at round 5 Base is still 3.
      s.Base = static_cast<uint16_t>(round - s.RoundsSeen);
    }
  }
  if (frame <= 0 || frame % StateMarkEvery != 0) return found;
  const TStateMark own{static_cast<uint16_t>(round), static_cast<uint16_t>(frame), hash};
  Marks[Next] = own;
  Next = (Next + 1) % Marks.size();
  Count = std::min(Count + 1, Marks.size());
  Latest = KeyOf(own);
  for (int k = 1; k < MaxPlayers; ++k) {
    TSlot& s = Slots[static_cast<size_t>(k)];
    for (size_t i = 0; i < s.PendingCount; ++i) {
      if (KeyOf(s.Pending[i]) == Latest) Compare(k, s.Pending[i], own, found);
    }
    // What the host has now reached is compared or never will be.
    const auto left = std::remove_if(s.Pending.begin(), s.Pending.begin() + static_cast<std::ptrdiff_t>(s.PendingCount),
                                     [this](const TStateMark& m) { return KeyOf(m) <= Latest; });
    // Keys order by round first, so marks left waiting from an earlier round go too.
    s.PendingCount = static_cast<size_t>(left - s.Pending.begin());
  }
  return found;
}

std::vector<TStateMismatch> THostedStates::Report(int slot, int32_t handle, const TGameRecord& report) {
  std::vector<TStateMismatch> found;
  if (slot < 1 || slot >= MaxPlayers) return found;
  TSlot& s = Slots[static_cast<size_t>(slot)];
  // A connection that no round of the host's has begun with counts no round yet.
  if (s.Handle != handle || s.RoundsSeen == 0) return found;
  // The count comes with the report, so the array's size bounds the loop as well.
  for (size_t i = 0; i < report.MarkCount && i < report.Marks.size(); ++i) {
    TStateMark theirs = report.Marks[i];
    theirs.Round = static_cast<uint16_t>(theirs.Round + s.Base);
    const uint32_t key = KeyOf(theirs);
    if (key <= s.LastCompared) continue;
    // A mark the host still holds is compared now; one ahead of the host waits, once, if there is
    // room; an older one no longer held is dropped.
    if (const TStateMark* own = Own(key)) {
      Compare(slot, theirs, *own, found);
    } else if (key > Latest && s.PendingCount < s.Pending.size() &&
               std::none_of(s.Pending.begin(), s.Pending.begin() + static_cast<std::ptrdiff_t>(s.PendingCount),
                            [key](const TStateMark& m) { return KeyOf(m) == key; })) {
      s.Pending[s.PendingCount++] = theirs;
    }
  }
  return found;
}

std::optional<TGameRecord> THostedStates::Verdict(int slot) const {
  if (slot < 1 || slot >= MaxPlayers) return std::nullopt;
  const std::optional<TStateMismatch>& d = Slots[static_cast<size_t>(slot)].Differed;
  if (!d) return std::nullopt;
  TGameRecord v;
  v.Kind = TRecordKind::StateVerdict;
  v.Slot = static_cast<uint8_t>(slot);
  v.MarkCount = 2;
  // Both marks carry the round as the client counts it, since the host's number would mean nothing
  // there.
  v.Marks[0] = {d->ClientRound, d->Frame, d->ClientHash};
  v.Marks[1] = {d->ClientRound, d->Frame, d->HostHash};
  return v;
}
