// The listening TCP socket and its accepted connections, non-blocking, driven by the
// message pump (platform/Poll.h). Knows nothing of what the bytes mean.
//
// Connections are named by handles: positive, never reused by one server socket, and
// not the descriptor numbers. Events, all raised from inside PollSockets (or, where
// said, before a call returns), in the order things happened:
// - OnClientConnect(handle): a connection was accepted; it is last in the list. The
//   handler may refuse it with CloseConnection(handle): a connection closed while its
//   OnClientConnect runs raises no OnClientDisconnect, since it was never admitted.
// - OnClientRead(handle, data, len): bytes arrived, cut wherever TCP cut them.
// - OnClientDisconnect(handle): the connection is gone, already out of the list. Raised
//   when the peer closes, on an error on the connection, when a peer stops reading and
//   its send queue passes the limit, and by CloseConnection (before it returns).
// Close() ends the server and every connection and raises nothing: whoever closes the
// server knows that all of its connections are gone.
//
// Handlers may do anything, including pumping again, closing connections or the server
// and opening it again; a handler must not destroy the socket object itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Poll.h"

// Sends that never block: what the kernel does not take at once waits here, in order,
// and goes out when the descriptor is writable. Shared by both socket components.
class TSendQueue {
 public:
  enum class TResult { Done, Overflow, Failed };

  // Sends data after whatever is already queued. Overflow: the queue would pass `limit`
  // (nothing of data is kept). Failed: the socket reported an error (in `error`).
  TResult Send(int fd, const uint8_t* data, size_t len, size_t limit, int& error);
  // Writes what is queued as far as the kernel takes it; false on a socket error.
  bool Flush(int fd, int& error);
  bool Empty() const { return Head == Bytes.size(); }
  size_t Size() const { return Bytes.size() - Head; }
  void Clear();

 private:
  std::vector<uint8_t> Bytes;
  size_t Head = 0;  // Bytes before Head have been sent
};

constexpr size_t DefaultSendQueueLimit = 256 * 1024;

// What every game connection runs with: no Nagle delay (small packets every frame must
// leave at once), and the kernel's own watch for a peer that vanished without a word
// (keepalive probes after 10 s idle, every 2 s, 5 of them; unacknowledged data given up
// after 20 s), so a dead machine is noticed even while nobody waits for it.
constexpr int KeepAliveIdleS = 10;
constexpr int KeepAliveIntervalS = 2;
constexpr int KeepAliveProbes = 5;
constexpr unsigned UserTimeoutMs = 20000;
void SetConnectionOptions(int fd);

class TServerSocket : private TPollClient {
 public:
  TServerSocket() = default;
  TServerSocket(const TServerSocket&) = delete;
  TServerSocket& operator=(const TServerSocket&) = delete;
  ~TServerSocket() override;

  std::function<void(int32_t handle)> OnClientConnect;
  std::function<void(int32_t handle, const uint8_t* data, size_t len)> OnClientRead;
  std::function<void(int32_t handle)> OnClientDisconnect;

  // Listens on every IPv4 address of this machine (port 0: one the system picks), with
  // SO_REUSEADDR and a queue of 5, and on every IPv6 address on the same port where the
  // machine has IPv6 (IPv4 alone otherwise, without a word). A server already listening stays as it is and
  // returns true. False when the port cannot be had; LastError() tells why.
  bool Open(int port);
  void Close();
  bool IsListening() const { return ListenFd >= 0; }
  int Port() const { return BoundPort; }
  const std::string& LastError() const { return Error; }

  int ActiveConnections() const { return static_cast<int>(Conns.size()); }
  // Handles of the open connections, in the order they were accepted.
  std::vector<int32_t> Connections() const;
  bool IsOpen(int32_t handle) const { return Find(handle) != nullptr; }
  // Where a connection comes from, in IPv6 form (IPv4 as ::ffff:a.b.c.d); all zero when
  // the handle is not open or the system cannot say.
  std::array<uint8_t, 16> PeerAddress(int32_t handle) const;

  // Queues the bytes for one connection; false when there is no such connection or it is
  // being dropped. A connection whose queue would pass the limit is dropped: it departs
  // at the next pump.
  bool Send(int32_t handle, const void* data, size_t len);
  // Sends to every open connection, in accept order.
  void Broadcast(const void* data, size_t len);
  void CloseConnection(int32_t handle);
  // Takes a connected socket made elsewhere (a relay's connection, which this machine
  // opened itself) as if it had been accepted: OnClientConnect is raised before this
  // returns. False, with the descriptor closed, while the server is not listening.
  bool Adopt(int fd);

  void SetSendQueueLimit(size_t bytes) { QueueLimit = bytes; }

 private:
  struct TConnection {
    int32_t Handle = 0;
    int Fd = -1;
    TSendQueue Queue;
    bool Admitting = false;  // its OnClientConnect is running
    bool Dropping = false;   // a send failed or overflowed; departs at the next pump
  };

  void AddPollFds(std::vector<pollfd>& fds) override;
  void HandlePoll(const pollfd* fds, size_t count) override;

  TConnection* Find(int32_t handle) const;
  int32_t NewHandle();
  // Each returns false when the handler it raised closed or destroyed the server.
  bool AcceptPending(int listenFd);
  // Admits a new connection's descriptor; false when its handler closed the server.
  bool Admit(int fd);
  bool Service(int32_t handle, short revents);
  bool Depart(int32_t handle);
  void Remove(int32_t handle, bool flush);

  int ListenFd = -1;
  int Listen6Fd = -1;  // -1: no IPv6 here
  int BoundPort = 0;
  std::string Error;
  std::vector<std::unique_ptr<TConnection>> Conns;  // accept order
  int32_t LastHandle = 0;
  size_t QueueLimit = DefaultSendQueueLimit;

  // Which connections each pending AddPollFds listed (0 and -1 stand for the IPv4 and
  // the IPv6 listener); one
  // level per unfinished PollSockets that included this server.
  std::vector<std::vector<int32_t>> Polled;
  size_t PolledDepth = 0;
  uint64_t OpenSerial = 0;  // changes on every Open and Close
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// Where a connected socket's peer is, in the same form (all zero when it cannot be said).
std::array<uint8_t, 16> PeerAddressOf(int fd);
