// The millisecond clock the frame pacing reads: monotonic, wraps like a 32-bit tick.
#pragma once

#include <cstdint>

uint32_t TickMs();

// Milliseconds from `now` until `when`; negative once `when` has passed. The counter
// wraps every 49.7 days, so two ticks are compared by their difference, never by `<`.
inline int32_t MsUntil(uint32_t when, uint32_t now) { return static_cast<int32_t>(when - now); }

// Makes the counter read `ms` now and run on from there: tests set it near the wrap.
void SetTickMs(uint32_t ms);
