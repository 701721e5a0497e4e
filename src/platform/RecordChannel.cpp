/*
 * Wraps a pair of connected local sockets in non-blocking calls whose results tell apart a
 * finished transfer, one to try again later and a channel that is over.
 */
#include "platform/RecordChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

bool OpenRecordChannel(int& parentEnd, int& childEnd) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return false;
  parentEnd = fds[0];
  childEnd = fds[1];
  return true;
}

TRecordSend SendRecord(int fd, const uint8_t* data, size_t size) {
  for (;;) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == static_cast<ssize_t>(size)) return TRecordSend::Sent;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) return TRecordSend::Full;
    return TRecordSend::Gone;
  }
}

long ReceiveRecord(int fd, uint8_t* data, size_t size) {
  for (;;) {
    const ssize_t n = recv(fd, data, size, MSG_DONTWAIT);
    // Records must not be empty: recv returns 0 for an empty one as well, which would be taken for
    // a closed channel.
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;  // the other end closed (0), or the descriptor is no channel at all
  }
}

void CloseRecordChannel(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}
