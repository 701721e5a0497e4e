// The program's one pseudo-random generator. Only the host's field scatter and the
// default name draw from it; the battle rules never do.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);

// A uniform whole number 0..n-1; 0 when n is 1 or less.
int32_t Random(int32_t n);
