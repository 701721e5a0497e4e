// How long a peer may leave owed an answer that comes by itself (an input during a
// round, the acknowledgement of a grid, a newcomer's introduction) before it is taken
// for gone. Measured on the transport's clock, apart from the rules; nothing here
// touches a packet. The round buttons, where a person may think for minutes, have no limit.
#pragma once

#include <cstdint>

// 10 s unless --silence-limit says otherwise.
extern uint32_t SilenceLimitMs;

// How long a client waits for its host before it goes back to the title. Longer than
// the host's own limit: a host that waits out another, silent, client sends nothing
// meanwhile, and must have dropped that client before its others give up on it.
uint32_t ClientSilenceLimitMs();

// Whether `since` lies at least `limit` ms back on the transport's clock.
bool SilentFor(uint32_t since, uint32_t limit);
