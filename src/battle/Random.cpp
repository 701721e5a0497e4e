#include "battle/Random.h"

namespace {

// PCG32 (XSH RR): small, fast and statistically sound for a field scatter.
uint64_t RandomState = 0x853c49e6748fea9bull;
constexpr uint64_t RandomMultiplier = 6364136223846793005ull;
constexpr uint64_t RandomIncrement = 1442695040888963407ull;

uint32_t NextRandom() {
  const uint64_t old = RandomState;
  RandomState = old * RandomMultiplier + RandomIncrement;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rot = static_cast<uint32_t>(old >> 59);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

}  // namespace

void SeedRandom(uint32_t seed) {
  RandomState = 0;
  NextRandom();
  RandomState += seed;
  NextRandom();
}

int32_t Random(int32_t n) {
  if (n <= 1) return 0;
  const auto range = static_cast<uint32_t>(n);
  // Reject the top sliver that would make low results more likely than high ones.
  const uint32_t threshold = (0u - range) % range;
  for (;;) {
    const uint32_t r = NextRandom();
    if (r >= threshold) return static_cast<int32_t>(r % range);
  }
}
