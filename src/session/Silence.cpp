/*
 * Measures silences by unsigned difference, so a wrapping tick does no harm.
 */
#include "session/Silence.h"

#include "session/Transport.h"

uint32_t SilenceLimitMs = 10000;

uint32_t ClientSilenceLimitMs() {
  // A limit of 10000 gives 11000, 30000 gives 33000.
  const uint32_t grace = SilenceLimitMs / 10 > 1000 ? SilenceLimitMs / 10 : 1000;
  return SilenceLimitMs + grace;
}

bool SilentFor(uint32_t since, uint32_t limit) { return Transport().NowMs() - since >= limit; }
