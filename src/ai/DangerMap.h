// Where and when blasts will burn: for every cell, the frames from now in which a
// character standing there is hit, from the bombs' fuses, their chains and the blast
// pictures already shown.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "types/GameState.h"

// Frames are counted from the state the computer player looks at: frame 0 is the one
// whose rules made that state, frame t the t-th rule frame after it. "Hit at t" means
// a character whose cell at the end of frame t is the cell's is hit (the test runs at
// the start of frame t + 1).
constexpr int DangerHorizon = 128;
constexpr int NoDanger = DangerHorizon;

// A bomb the map should count although it is not on the field yet: one about to be
// laid. `Fuse` is the frame in which it goes off on its own.
struct TPlannedBomb {
  int32_t Col, Row, Power, Fuse;
};

// What a computer player takes in: bombs laid fewer than `ReactionFrames` frames ago
// are not seen yet (its own always are), nor those younger than that plus `Later`'s
// frames for their slot, and explosions later than `Lookahead` frames are not thought of.
// Without `Chains` a bomb is thought to go off only by its own fuse, never set off early
// by another's blast.
struct TDangerView {
  int ReactionFrames = 0;
  int Lookahead = DangerHorizon;
  int32_t Owner = -1;
  const std::array<uint8_t, MaxBombs>* Later = nullptr;
  bool Chains = true;
};

// Bits from..to of the 64-bit word `word` (0: frames 0..63, 1: frames 64..127).
inline uint64_t DangerRangeMask(int from, int to, int word) {
  const int lo = from - word * 64 < 0 ? 0 : from - word * 64;
  const int hi = to - word * 64 > 63 ? 63 : to - word * 64;
  if (lo > hi) return 0;
  const uint64_t upper = hi == 63 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
  return upper & ~((uint64_t{1} << lo) - 1);
}

struct TDangerMap {
  std::array<std::array<uint64_t, 2>, FieldCells> Hits{};
  // The frame in which a ray first reaches the soft block on the cell; NoDanger if none.
  std::array<int16_t, FieldCells> Ignites{};
  // The frame in which each of the field's bombs goes off, chains counted; NoDanger for
  // free slots and bombs out of view. Planned bombs follow in the same order after them.
  std::array<int16_t, MaxBombs + 4> Explodes{};

  bool HitAt(int32_t cell, int t) const {
    if (t < 0 || t >= DangerHorizon) return false;
    return (Hits[static_cast<std::size_t>(cell)][static_cast<std::size_t>(t / 64)] >> (t % 64)) & 1u;
  }
  // No hit in the frames from..to (both included; clipped to the horizon).
  bool SafeDuring(int32_t cell, int from, int to) const {
    if (from < 0) from = 0;
    if (to >= DangerHorizon) to = DangerHorizon - 1;
    if (from > to) return true;
    const auto& h = Hits[static_cast<std::size_t>(cell)];
    return (h[0] & DangerRangeMask(from, to, 0)) == 0 && (h[1] & DangerRangeMask(from, to, 1)) == 0;
  }
  // The first frame t >= from with a hit on the cell, or NoDanger.
  int FirstHit(int32_t cell, int from) const {
    if (from < 0) from = 0;
    if (from >= DangerHorizon) return NoDanger;
    const auto& h = Hits[static_cast<std::size_t>(cell)];
    const uint64_t w0 = h[0] & DangerRangeMask(from, 63, 0);
    if (w0 != 0) return std::countr_zero(w0);
    const uint64_t w1 = h[1] & DangerRangeMask(from, DangerHorizon - 1, 1);
    if (w1 != 0) return 64 + std::countr_zero(w1);
    return NoDanger;
  }
  void Mark(int32_t cell, int from, int to);
};

// Builds the map from the field, bombs and blast pictures of the game state, plus up to
// four planned bombs.
void BuildDangerMap(TDangerMap& map, const TPlannedBomb* planned, int plannedCount, const TDangerView& view);

// The frame in which a bomb of `Age` goes off by itself, counted from the state in
// which it has that age.
constexpr int FuseLeft(int age) { return age >= 92 ? 1 : 93 - age; }
