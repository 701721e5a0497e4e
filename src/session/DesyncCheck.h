// Desyncs caught: a client of ours marks the hash of its confirmed state every
// StateMarkEvery frames of a round and sends its last marks to the host every
// StateReportEvery frames, so that a report lost costs a third of a mark's wait, not a
// mark; the host compares each with its own mark of the same frame and says which
// client's state differs. Nothing here knows sockets or clocks: the channel that
// carries the records is link/StateReports.h.
//
// Rounds are counted as each machine counts them: a client from its own entry into the
// battle, the host from its own. The host knows, for the connection in each slot, how
// many of its rounds began with that connection there (a client is admitted only
// between rounds and is sent every start from then on, so it counts the same rounds),
// and so which of its rounds a client's round is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "types/Types.h"
#include "wire/GameRecord.h"

constexpr int StateMarkEvery = 30;
constexpr int StateReportEvery = 10;

// The client's side: its last marks and what the host said of them.
class TOwnStates {
 public:
  // One confirmed frame of round `round` (this machine's count); true when a report is
  // due in this frame (Report() is it).
  bool Confirmed(int32_t round, int32_t frame, uint64_t hash);
  // The report of this machine's last marks, oldest first, from `slot`.
  TGameRecord Report(int slot) const;
  // A verdict from the host: true when it is the first (to be told).
  bool TakeVerdict(const TGameRecord& verdict);
  bool Differs() const { return Told.has_value(); }
  // The verdict told: this machine's mark, then the host's.
  const std::optional<TGameRecord>& Verdict() const { return Told; }

 private:
  std::array<TStateMark, MostStateMarks> Marks{};
  size_t Count = 0;
  std::optional<TGameRecord> Told;
};

// A client's mark that differs from the host's: its slot, the host's round, the frame,
// both hashes, and the round as the client counts it.
struct TStateMismatch {
  int Slot = 0;
  uint16_t HostRound = 0;
  uint16_t ClientRound = 0;
  uint16_t Frame = 0;
  uint64_t ClientHash = 0;
  uint64_t HostHash = 0;
};

// The host's side: its own last marks, and per slot the client's marks it has not
// reached yet and the first that differed.
class THostedStates {
 public:
  static constexpr size_t OwnRoom = 32;     // about 29 s of marks
  static constexpr size_t PendingRoom = 6;  // a client's marks ahead of the host's

  // One confirmed frame of the host's round `round`; `slots` the connection in each
  // slot (SlotSocket). The mismatches found now, with marks that had come ahead.
  std::vector<TStateMismatch> Confirmed(int32_t round, int32_t frame, uint64_t hash, const int32_t (&slots)[MaxPlayers]);
  // A report from the client in `slot`, on connection `handle`. The mismatches found.
  std::vector<TStateMismatch> Report(int slot, int32_t handle, const TGameRecord& report);
  // What the host tells the client in `slot` when its state has differed (the first
  // mark that did, the client's and the host's): kind, slot and marks; the channel fills
  // in the rest.
  std::optional<TGameRecord> Verdict(int slot) const;

 private:
  struct TSlot {
    int32_t Handle = -1;
    int32_t RoundsSeen = 0;
    uint16_t Base = 0;  // the host's round of a client's round r is r + Base
    uint32_t LastCompared = 0;
    std::array<TStateMark, PendingRoom> Pending{};  // in the host's rounds
    size_t PendingCount = 0;
    std::optional<TStateMismatch> Differed;
  };
  void Compare(int slot, const TStateMark& theirs, const TStateMark& own, std::vector<TStateMismatch>& found);
  const TStateMark* Own(uint32_t key) const;

  std::array<TStateMark, OwnRoom> Marks{};
  size_t Next = 0;
  size_t Count = 0;
  uint32_t Latest = 0;
  int32_t Round = -1;
  std::array<TSlot, MaxPlayers> Slots{};
};
