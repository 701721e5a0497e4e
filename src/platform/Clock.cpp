#include "platform/Clock.h"

#include <time.h>

namespace {

uint32_t Shift = 0;  // added to the machine's count; 0 unless a test moved the counter

uint32_t MachineMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace

uint32_t TickMs() { return MachineMs() + Shift; }

void SetTickMs(uint32_t ms) { Shift = ms - MachineMs(); }
