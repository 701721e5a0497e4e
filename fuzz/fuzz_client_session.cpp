// The client's whole receive path: a host that sends any bytes and packets, in any
// state of the handshake and of a round, and leaves when it likes, with the client's
// frames and round-menu clicks in between (the script is read as SessionHarness.h says).
#include <cstddef>
#include <cstdint>

#include "SessionHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSessionScript(TRole::Client, data, size);
  return 0;
}
