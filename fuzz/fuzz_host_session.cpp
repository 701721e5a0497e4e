// The host's whole receive path: any number of peers connecting, sending bytes and
// packets and leaving, in any state of the handshake and of a round, with the host's
// frames and round-menu clicks in between (the script is read as SessionHarness.h says).
#include <cstddef>
#include <cstdint>

#include "SessionHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSessionScript(TRole::Host, data, size);
  return 0;
}
