// How a battle ends for this machine, and why: the one way out of a battle for both
// sessions, and the reason that the scenes turn into the title's notice.
#pragma once

#include <cstdint>

enum class TSessionEnd : uint8_t {
  None,            // no battle has ended since the reason was last taken
  Left,            // this machine's player chose to leave
  LastClientLeft,  // host: every client has gone
  HostGone,        // client: the host closed the connection, or it broke
  HostSilent,      // client: the host sent nothing past the silence limit
  Refused,         // client: the host closed the connection before giving a slot
};

// Leaves the battle: the waits end, no round runs, and the title is next.
void EndSession(TSessionEnd reason);
// The reason of the last battle's end, once: None afterwards.
TSessionEnd TakeSessionEnd();
