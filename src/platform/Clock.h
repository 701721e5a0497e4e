// The millisecond clock the frame pacing reads: monotonic, wraps like a 32-bit tick.
#pragma once

#include <cstdint>

uint32_t TickMs();
