// Socket readiness for the message pump. Socket components register here; the pump
// waits on all of them at once and dispatches each ready one to its component.
#pragma once

#include <poll.h>

#include <cstddef>
#include <vector>

class TPollClient {
 public:
  virtual ~TPollClient() = default;
  // Appends the descriptors this component wants watched.
  virtual void AddPollFds(std::vector<pollfd>& fds) = 0;
  // Handles the results for the descriptors it added (same order). Handlers may
  // re-enter the pump, so a component must re-check its own state after each one.
  virtual void HandlePoll(const pollfd* fds, size_t count) = 0;
};

void RegisterPollClient(TPollClient* client);
void UnregisterPollClient(TPollClient* client);

// Waits up to timeoutMs (0: no wait) for socket activity and dispatches it.
// Returns true when any descriptor was ready.
bool PollSockets(int timeoutMs);
