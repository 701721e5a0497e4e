// The round buttons' limit: how long a client may leave its choice owed while the
// host's round waits for it, from the round's end or its admission (60 s unless
// --choice-limit says otherwise); then the host drops it as any departure. And what a
// machine knows of that wait, to say whom it waits for.
#pragma once

#include <cstdint>
#include <vector>

extern uint32_t ChoiceLimitMs;

struct TChoiceWait {
  std::vector<int> Slots;  // the players waited for
  uint32_t MsLeft = 0;     // until the first of them is dropped
  uint32_t WaitedMs = 0;   // a client: since its own choice
};
