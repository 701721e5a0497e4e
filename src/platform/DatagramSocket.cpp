#include "platform/DatagramSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Datagrams handled per pump at most; the rest wait in the kernel's queue, which
// drops what overflows it.
constexpr int MaxPerPump = 64;

}  // namespace

TDatagramSocket::~TDatagramSocket() { Close(); }

bool TDatagramSocket::Open(int port, bool broadcast) {
  Close();
  Error.clear();
  if (port < 0 || port > 65535) {
    Error = "port " + std::to_string(port) + ": not a UDP port";
    return false;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int on = 1;
  if (broadcast) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    Error = "UDP port " + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  BoundPort = ntohs(addr.sin_port);
  Fd = fd;
  ++OpenSerial;
  RegisterPollClient(this);
  return true;
}

void TDatagramSocket::Close() {
  if (Fd < 0) return;
  UnregisterPollClient(this);
  ++OpenSerial;
  close(Fd);
  Fd = -1;
  BoundPort = 0;
}

bool TDatagramSocket::SendTo(const TDatagramPeer& to, const void* data, size_t len) {
  if (Fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(to.Address);
  addr.sin_port = htons(to.Port);
  ssize_t n;
  do {
    n = sendto(Fd, data, len, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(len);
}

void TDatagramSocket::AddPollFds(std::vector<pollfd>& fds) { fds.push_back({Fd, POLLIN, 0}); }

void TDatagramSocket::HandlePoll(const pollfd* fds, size_t count) {
  if (count < 1 || (fds[0].revents & (POLLIN | POLLERR)) == 0) return;
  // Reads never block, so a result that a nested pump made stale costs one empty read;
  // a socket closed or reopened by a handler is left alone.
  const uint64_t serial = OpenSerial;
  for (int i = 0; i < MaxPerPump && Fd >= 0 && OpenSerial == serial; ++i) {
    uint8_t buffer[512];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = recvfrom(Fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
      if (errno == EINTR) continue;
      // EAGAIN: drained. Anything else (an ICMP error queued for an earlier send) is
      // of no interest to a socket that only ever answers or asks.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      continue;
    }
    // A datagram larger than the buffer (MSG_TRUNC gives its true length) is none of
    // ours: dropped unseen.
    if (from.sin_family != AF_INET || static_cast<size_t>(n) > sizeof buffer) continue;
    const TDatagramPeer peer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    if (OnReceive) OnReceive(buffer, static_cast<size_t>(n), peer);
  }
}

std::vector<uint32_t> LocalQueryAddresses() {
  std::vector<uint32_t> out{INADDR_BROADCAST};
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0) continue;
    uint32_t address = 0;
    if ((i->ifa_flags & IFF_LOOPBACK) != 0) {
      address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    } else if ((i->ifa_flags & IFF_BROADCAST) != 0 && i->ifa_broadaddr != nullptr) {
      address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    }
    if (address != 0 && std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
  }
  freeifaddrs(list);
  return out;
}

std::vector<uint32_t> LocalAddresses() {
  std::vector<uint32_t> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0) continue;
    out.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
  }
  freeifaddrs(list);
  return out;
}

std::string Ipv4Text(uint32_t address) {
  in_addr a{};
  a.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}
