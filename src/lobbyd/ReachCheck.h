// The matchmaking server's check from outside: a TCP connection to a game's listed
// address and port, closed as soon as it is made, refused or past its time. The host
// sees a connection that left without a word. A bounded number run at once.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lobbyd/LobbyServer.h"

class TReachChecker {
 public:
  static constexpr size_t MaxAtOnce = 64;
  static constexpr uint32_t TimeoutMs = 3000;

  struct TEnded {
    TReachCheck Check;
    bool Reached = false;
  };

  ~TReachChecker();
  size_t Room() const { return MaxAtOnce - Running.size(); }
  // Starts a check. False when none could be started for want of a descriptor (the
  // game's check is not made then); a connection refused at once ends it in Take.
  bool Start(const TReachCheck& check, uint32_t now);
  // The sockets to wait on (for writing), appended to `fds` in the checks' order.
  void AddPollFds(std::vector<pollfd>& fds) const;
  // After the wait: `fds` points at what AddPollFds appended. Returns the checks that
  // ended, connected or not, timed out included.
  std::vector<TEnded> Take(const pollfd* fds, uint32_t now);

 private:
  struct TRunning {
    TReachCheck Check;
    int Fd = -1;
    uint32_t StartedMs = 0;
    int Ended = -1;  // -1 under way, 0 not reached, 1 reached
  };
  std::vector<TRunning> Running;
};
