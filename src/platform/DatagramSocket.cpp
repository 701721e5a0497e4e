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

std::array<uint8_t, 16> MappedForm(uint32_t v4) {
  std::array<uint8_t, 16> a{};
  a[10] = a[11] = 0xFF;
  for (int i = 0; i < 4; ++i) a[12 + i] = static_cast<uint8_t>(v4 >> (24 - 8 * i));
  return a;
}

// The IPv4 address of an IPv6-form address ::ffff:a.b.c.d; false (and `v4` untouched)
// for any other.
bool MappedV4(const std::array<uint8_t, 16>& a, uint32_t& v4) {
  for (int i = 0; i < 10; ++i) {
    if (a[i] != 0) return false;
  }
  if (a[10] != 0xFF || a[11] != 0xFF) return false;
  v4 = (static_cast<uint32_t>(a[12]) << 24) | (static_cast<uint32_t>(a[13]) << 16) | (static_cast<uint32_t>(a[14]) << 8) |
       a[15];
  return true;
}

}  // namespace

TDatagramPeer DatagramPeerAt(const std::array<uint8_t, 16>& where, uint16_t port) {
  TDatagramPeer p;
  p.Where = where;
  p.Port = port;
  MappedV4(where, p.Address);
  return p;
}

TDatagramSocket::~TDatagramSocket() { Close(); }

bool TDatagramSocket::Open(int port, bool broadcast) {
  if (!Reset(port)) return false;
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
  Ipv6 = false;
  return Adopt(fd);
}

bool TDatagramSocket::OpenBothFamilies(int port) {
  if (!Reset(port)) return false;
  const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Open(port, false);  // no IPv6 here
  const int off = 0, on = 1;
  setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  // Where each datagram came to, for the answer's source: an IPv6 one's destination; for
  // an IPv4 one the address of this machine that answers it, which for a broadcast is
  // the interface's own, not the broadcast address.
  setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on);
  setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_any;
  addr.sin6_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int error = errno;
    close(fd);
    // A machine whose IPv6 is switched off has no address to bind to: IPv4 alone.
    if (error == EADDRNOTAVAIL || error == EAFNOSUPPORT) return Open(port, false);
    Error = "UDP port " + std::to_string(port) + ": " + std::strerror(error);
    return false;
  }
  Ipv6 = true;
  return Adopt(fd);
}

bool TDatagramSocket::Reset(int port) {
  Close();
  Error.clear();
  if (port >= 0 && port <= 65535) return true;
  Error = "port " + std::to_string(port) + ": not a UDP port";
  return false;
}

bool TDatagramSocket::Adopt(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  BoundPort = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port)
                                         : ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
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
  sockaddr_storage addr{};
  socklen_t addrLen = 0;
  uint32_t v4 = to.Address;
  const bool inWhere = to.Where != std::array<uint8_t, 16>{};
  if (inWhere && !MappedV4(to.Where, v4) && !Ipv6) return false;
  if (Ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(to.Port);
    const std::array<uint8_t, 16> where = inWhere ? to.Where : MappedForm(v4);
    std::memcpy(&a->sin6_addr, where.data(), 16);
    addrLen = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(v4);
    a->sin_port = htons(to.Port);
    addrLen = sizeof *a;
  }
  iovec io{const_cast<void*>(data), len};
  msghdr msg{};
  msg.msg_name = &addr;
  msg.msg_namelen = addrLen;
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  // An answer leaves from the address its query came to, which the asker checks: on a
  // machine with several addresses the system would otherwise pick one of its own.
  alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in6_pktinfo))] = {};
  if (Ipv6 && to.Local != std::array<uint8_t, 16>{}) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IPV6;
    c->cmsg_type = IPV6_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in6_pktinfo));
    in6_pktinfo info{};
    std::memcpy(&info.ipi6_addr, to.Local.data(), 16);
    info.ipi6_ifindex = to.LocalInterface;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  ssize_t n;
  do {
    n = sendmsg(Fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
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
    sockaddr_storage from{};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(in_pktinfo))];
    iovec io{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(Fd, &msg, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      // EAGAIN: drained. Anything else (an ICMP error queued for an earlier send) is
      // of no interest to a socket that only ever answers or asks.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      continue;
    }
    // A datagram larger than the buffer (MSG_TRUNC gives its true length) is none of
    // ours: dropped unseen.
    if (static_cast<size_t>(n) > sizeof buffer) continue;
    TDatagramPeer peer;
    if (from.ss_family == AF_INET) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&from);
      peer.Address = ntohl(a->sin_addr.s_addr);
      peer.Port = ntohs(a->sin_port);
      peer.Where = MappedForm(peer.Address);
    } else if (from.ss_family == AF_INET6) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&from);
      std::memcpy(peer.Where.data(), &a->sin6_addr, 16);
      peer.Port = ntohs(a->sin6_port);
      MappedV4(peer.Where, peer.Address);
    } else {
      continue;
    }
    bool v4Local = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        peer.Local = MappedForm(ntohl(info.ipi_spec_dst.s_addr));
        peer.LocalInterface = static_cast<uint32_t>(info.ipi_ifindex);
        v4Local = true;
      } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO && !v4Local && peer.Address == 0) {
        in6_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        std::memcpy(peer.Local.data(), &info.ipi6_addr, 16);
        peer.LocalInterface = info.ipi6_ifindex;
      }
    }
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
