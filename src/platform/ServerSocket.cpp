/*
 * Serves TCP connections from the message pump without blocking on them. AddPollFds lists the
 * listeners and connections for a poll and notes their handles; HandlePoll then walks the results
 * in the same order, accepting through Admit and reading, flushing or dropping through Service.
 * Outgoing bytes go through each connection's TSendQueue, and a failed send only marks the
 * connection, which departs at a later pump. Since handlers may close the server or pump again in
 * the middle of this, the pump's code checks Alive and OpenSerial after raising an event and finds
 * connections again by handle.
 */
#include "platform/ServerSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

// ---------------------------------------------------------------- send queue

namespace {

// One non-blocking send; the number of bytes the kernel took, or -1 with `error` set.
// 0 when it took nothing for now.
ssize_t SendSome(int fd, const uint8_t* data, size_t len, int& error) {
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE would by
    // default end the process.
    const ssize_t n = send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error = errno;
    return -1;
  }
}

}  // namespace

TSendQueue::TResult TSendQueue::Send(int fd, const uint8_t* data, size_t len, size_t limit, int& error) {
  size_t taken = 0;
  // Only an empty queue may send directly, or the new bytes would overtake those waiting.
  if (Empty()) {
    const ssize_t n = SendSome(fd, data, len, error);
    if (n < 0) return TResult::Failed;
    taken = static_cast<size_t>(n);
  }
  const size_t rest = len - taken;
  if (rest == 0) return TResult::Done;
  // Bytes the kernel has taken cannot be called back: with an empty queue, a limit of 100 and 150
  // bytes of which 30 went out, the other 120 overflow and the stream is cut after the 30. The
  // connection cannot carry on after that, which is why TServerSocket::Send marks it as dropping.
  if (Size() + rest > limit) return TResult::Overflow;
  if (Head > 0 && Head == Bytes.size()) {
    Bytes.clear();
    Head = 0;
  }
  Bytes.insert(Bytes.end(), data + taken, data + len);
  return TResult::Done;
}

bool TSendQueue::Flush(int fd, int& error) {
  while (!Empty()) {
    const ssize_t n = SendSome(fd, Bytes.data() + Head, Size(), error);
    if (n < 0) return false;
    if (n == 0) break;
    Head += static_cast<size_t>(n);
  }
  if (Empty()) {
    Bytes.clear();
    Head = 0;
  } else if (Head > Bytes.size() / 2) {
    // Moving the rest only once more than half is sent keeps the copying below the bytes sent: of
    // 1000 bytes, 400 sent leave Head at 400, while 600 sent move the last 400 to the front.
    Bytes.erase(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Head));
    Head = 0;
  }
  return true;
}

void TSendQueue::Clear() {
  Bytes.clear();
  Head = 0;
}

void SetConnectionOptions(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  // Idle time and probes come to 10 + 5 * 2 = 20 s, the same as the limit for unacknowledged data.
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &KeepAliveIdleS, sizeof KeepAliveIdleS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &KeepAliveIntervalS, sizeof KeepAliveIntervalS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &KeepAliveProbes, sizeof KeepAliveProbes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &UserTimeoutMs, sizeof UserTimeoutMs);
}

// ---------------------------------------------------------------- server socket

namespace {

// The IPv6 side of a server on `port`: IPv6 only, as the IPv4 side has its own socket.
int ListenIpv6(int port) {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_any;
  addr.sin6_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 5) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TServerSocket::~TServerSocket() {
  *Alive = false;
  Close();
}

bool TServerSocket::Open(int port) {
  if (IsListening()) return true;
  Error.clear();
  if (port < 0 || port > 65535) {
    Error = "port " + std::to_string(port) + ": not a TCP port";
    return false;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 5) != 0) {
    Error = "port " + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  // Port 0 lets the system choose, so the real number is read back; the IPv6 listener needs it to
  // take the same port.
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  BoundPort = ntohs(addr.sin_port);
  ListenFd = fd;
  Listen6Fd = ListenIpv6(BoundPort);
  ++OpenSerial;
  PolledDepth = 0;
  RegisterPollClient(this);
  return true;
}

void TServerSocket::Close() {
  if (!IsListening()) return;
  UnregisterPollClient(this);
  // Tells calls of Admit, Service and Depart still on the stack that the connections they knew are
  // gone, even if a handler opens the server again at once.
  ++OpenSerial;
  PolledDepth = 0;
  close(ListenFd);
  ListenFd = -1;
  if (Listen6Fd >= 0) close(Listen6Fd);
  Listen6Fd = -1;
  BoundPort = 0;
  for (auto& c : Conns) {
    int error = 0;
    // One last try without waiting; what the kernel does not take is lost.
    c->Queue.Flush(c->Fd, error);
    close(c->Fd);
  }
  Conns.clear();
}

std::vector<int32_t> TServerSocket::Connections() const {
  std::vector<int32_t> out;
  out.reserve(Conns.size());
  for (const auto& c : Conns) out.push_back(c->Handle);
  return out;
}

TServerSocket::TConnection* TServerSocket::Find(int32_t handle) const {
  for (const auto& c : Conns) {
    if (c->Handle == handle) return c.get();
  }
  return nullptr;
}

int32_t TServerSocket::NewHandle() {
  do {
    // Starts again at 1 after INT32_MAX, passing over handles still open. Zero and -1 must stay
    // out, as Polled uses them for the listeners.
    LastHandle = LastHandle == INT32_MAX ? 1 : LastHandle + 1;
  } while (Find(LastHandle) != nullptr);
  return LastHandle;
}

bool TServerSocket::Send(int32_t handle, const void* data, size_t len) {
  TConnection* c = Find(handle);
  if (c == nullptr || c->Dropping) return false;
  int error = 0;
  if (c->Queue.Send(c->Fd, static_cast<const uint8_t*>(data), len, QueueLimit, error) != TSendQueue::TResult::Done) {
    // Raised from the pump, not from here: the caller may be walking the list.
    c->Dropping = true;
    return false;
  }
  return true;
}

std::array<uint8_t, 16> TServerSocket::PeerAddress(int32_t handle) const {
  const TConnection* c = Find(handle);
  return c != nullptr ? PeerAddressOf(c->Fd) : std::array<uint8_t, 16>{};
}

std::array<uint8_t, 16> PeerAddressOf(int fd) {
  std::array<uint8_t, 16> out{};
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return out;
  if (a.ss_family == AF_INET6) {
    std::memcpy(out.data(), &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, 16);
  } else if (a.ss_family == AF_INET) {
    out[10] = out[11] = 0xFF;
    std::memcpy(out.data() + 12, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, 4);
  }
  return out;
}

void TServerSocket::Broadcast(const void* data, size_t len) {
  // Send only marks a failing connection and removes nothing, so the index stays good throughout.
  for (size_t i = 0; i < Conns.size(); ++i) Send(Conns[i]->Handle, data, len);
}

void TServerSocket::Remove(int32_t handle, bool flush) {
  for (size_t i = 0; i < Conns.size(); ++i) {
    if (Conns[i]->Handle != handle) continue;
    if (flush) {
      int error = 0;
      Conns[i]->Queue.Flush(Conns[i]->Fd, error);
    }
    close(Conns[i]->Fd);
    Conns.erase(Conns.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void TServerSocket::CloseConnection(int32_t handle) {
  const TConnection* c = Find(handle);
  if (c == nullptr) return;
  // Read before Remove, which destroys the connection c points to.
  const bool admitted = !c->Admitting;
  Remove(handle, true);
  if (admitted && OnClientDisconnect) OnClientDisconnect(handle);
}

bool TServerSocket::Depart(int32_t handle) {
  Remove(handle, false);
  // A copy of the pointer, because the member could not be read if the handler destroyed the
  // server.
  const auto alive = Alive;
  const uint64_t serial = OpenSerial;
  if (OnClientDisconnect) OnClientDisconnect(handle);
  return *alive && OpenSerial == serial;
}

void TServerSocket::AddPollFds(std::vector<pollfd>& fds) {
  if (Polled.size() <= PolledDepth) Polled.emplace_back();
  // One level per call, its entries matching those added to fds one for one, so that HandlePoll
  // can pair them by index.
  std::vector<int32_t>& polled = Polled[PolledDepth++];
  polled.clear();
  fds.push_back({ListenFd, POLLIN, 0});
  polled.push_back(0);
  if (Listen6Fd >= 0) {
    fds.push_back({Listen6Fd, POLLIN, 0});
    polled.push_back(-1);
  }
  for (const auto& c : Conns) {
    short events = 0;
    // A dropping connection asks for no events but keeps its place in the list, so Service still
    // reaches it and lets it depart whatever revents says.
    if (!c->Dropping) events = static_cast<short>(POLLIN | (c->Queue.Empty() ? 0 : POLLOUT));
    fds.push_back({c->Fd, events, 0});
    polled.push_back(c->Handle);
  }
}

void TServerSocket::HandlePoll(const pollfd* fds, size_t count) {
  if (PolledDepth == 0) return;
  const size_t level = PolledDepth - 1;
  // Polled[level] is looked up anew each time: a handler that pumps again may grow Polled and move
  // its vectors, so a kept reference could dangle.
  for (size_t i = 0; i < count && i < Polled[level].size(); ++i) {
    // Handlers may have closed, opened or replaced connections since the poll; each
    // result is applied only to the connection it was asked for, found by its handle.
    const int32_t handle = Polled[level][i];
    bool goOn;
    if (handle <= 0) {
      goOn = (fds[i].revents & POLLIN) == 0 || AcceptPending(handle == 0 ? ListenFd : Listen6Fd);
    } else {
      goOn = Service(handle, fds[i].revents);
    }
    // Closed or destroyed by a handler: its levels are void, touch nothing more.
    if (!goOn) return;
  }
  PolledDepth = level;
}

bool TServerSocket::AcceptPending(int listenFd) {
  for (;;) {
    if (listenFd < 0) return true;
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return true;
    }
    if (!Admit(fd)) return false;
  }
}

bool TServerSocket::Admit(int fd) {
  const auto alive = Alive;
  const uint64_t serial = OpenSerial;
  SetConnectionOptions(fd);
  auto conn = std::make_unique<TConnection>();
  conn->Handle = NewHandle();
  conn->Fd = fd;
  conn->Admitting = true;
  const int32_t handle = conn->Handle;
  Conns.push_back(std::move(conn));
  if (OnClientConnect) OnClientConnect(handle);
  // Alive comes first: if the object is gone, OpenSerial must not be read.
  if (!*alive || OpenSerial != serial) return false;
  if (TConnection* c = Find(handle)) c->Admitting = false;
  return true;
}

bool TServerSocket::Adopt(int fd) {
  if (!IsListening()) {
    close(fd);
    return false;
  }
  // The descriptor has been taken over, so the answer is true even if OnClientConnect closed the
  // connection or the server.
  Admit(fd);
  return true;
}

bool TServerSocket::Service(int32_t handle, short revents) {
  TConnection* c = Find(handle);
  if (c == nullptr) return true;  // closed meanwhile
  if (c->Dropping || (revents & POLLNVAL) != 0) return Depart(handle);
  if ((revents & POLLOUT) != 0) {
    int error = 0;
    if (!c->Queue.Flush(c->Fd, error)) return Depart(handle);
  }
  if ((revents & (POLLIN | POLLERR | POLLHUP)) == 0) return true;
  // One read of up to 4096 bytes per pump gives the other connections their turn; a later poll
  // reports what is left. A hang-up comes here too, so bytes that arrived before it are still
  // delivered, and Depart follows once recv returns 0.
  uint8_t buffer[4096];
  ssize_t n;
  do {
    n = recv(c->Fd, buffer, sizeof buffer, 0);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    const auto alive = Alive;
    const uint64_t serial = OpenSerial;
    if (OnClientRead) OnClientRead(handle, buffer, static_cast<size_t>(n));
    return *alive && OpenSerial == serial;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  return Depart(handle);  // the peer closed, or the connection failed
}
