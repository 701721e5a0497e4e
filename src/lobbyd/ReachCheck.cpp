/*
 * Opens non-blocking TCP connections to see whether games can be reached, and closes each without
 * sending anything. Start begins one, AddPollFds offers it to the caller's poll, and Take settles,
 * closes and reports it. Running and the pollfds pair by position, so no Start may come between
 * AddPollFds and Take.
 */
#include "lobbyd/ReachCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

TReachChecker::~TReachChecker() {
  for (const TRunning& r : Running) close(r.Fd);
}

bool TReachChecker::Start(const TReachCheck& check, uint32_t now) {
  if (Room() == 0) return false;
  uint32_t v4 = 0;
  sockaddr_storage to{};
  const int family = IsMappedIpv4(check.Address, v4) ? AF_INET : AF_INET6;
  const socklen_t len = SocketAddress(check.Address, check.Port, family, to);
  const int fd = socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  TRunning r{check, fd, now, -1};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), len) == 0) {
    r.Ended = 1;
  } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM || errno == EAGAIN) {
    close(fd);  // this machine's want, not the game's
    return false;
  } else if (errno != EINPROGRESS && errno != EINTR) {
    r.Ended = 0;  // refused, or no route: the game cannot be reached
  }
  Running.push_back(r);
  return true;
}

void TReachChecker::AddPollFds(std::vector<pollfd>& fds) const {
  // A check settled in Start keeps its slot with descriptor -1, which poll ignores.
  for (const TRunning& r : Running) fds.push_back({r.Ended < 0 ? r.Fd : -1, POLLOUT, 0});
}

std::vector<TReachChecker::TEnded> TReachChecker::Take(const pollfd* fds, uint32_t now) {
  std::vector<TEnded> ended;
  for (size_t i = 0; i < Running.size(); ++i) {
    TRunning& r = Running[i];
    if (r.Ended < 0 && fds != nullptr && fds[i].revents != 0) {
      int error = 0;
      socklen_t len = sizeof error;
      // A failed connect also wakes the poll; SO_ERROR tells how it ended.
      if (getsockopt(r.Fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
      r.Ended = error == 0 && (fds[i].revents & (POLLERR | POLLHUP)) == 0 ? 1 : 0;
    }
    // Unsigned subtraction survives clock wrap: from 0xFFFFFF00 to 0xAB8 is 3000 ms, a timeout.
    if (r.Ended < 0 && now - r.StartedMs >= TimeoutMs) r.Ended = 0;
  }
  // Erasing waits until here because the loop above needs positions unchanged.
  std::erase_if(Running, [&](const TRunning& r) {
    if (r.Ended < 0) return false;
    close(r.Fd);
    ended.push_back({r.Check, r.Ended == 1});
    return true;
  });
  return ended;
}
