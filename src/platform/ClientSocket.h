// The connecting TCP socket: one connection to a host, non-blocking, driven by the
// message pump (platform/Poll.h). Knows nothing of what the bytes mean. The host is a
// numeric IPv4 address, a numeric IPv6 address (in brackets or not), or a name, which
// is looked up on a thread of its own (platform/Resolver.h); a name's addresses are
// tried in turn until one takes the connection.
//
// Events, all raised from inside PollSockets unless said otherwise:
// - OnConnect(): the connection is established.
// - OnRead(data, len): bytes arrived, cut wherever TCP cut them.
// - OnError(eventKind, errorCode): something failed: the address text is no address and
//   no name that resolves (eeLookup), the connection could not be made (eeConnect, e.g.
//   ECONNREFUSED, to the last of a name's addresses),
//   or an established connection broke (eeReceive, eeSend). The handler sets errorCode
//   to 0 once it has dealt with it; a code left standing is written to stderr. After the
//   handler the socket is closed, if the handler has not closed it already.
// - OnDisconnect(): an established connection ended: the peer closed it, it broke, the
//   peer stopped reading and the send queue passed its limit, or Close() was called (in
//   which case it is raised before Close returns). A connection that never was
//   established raises no OnDisconnect, however it ends.
//
// Handlers may pump again, close the socket and open it again; a handler must not
// destroy the socket object itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Poll.h"
#include "platform/Resolver.h"
#include "platform/ServerSocket.h"

// The error events, in the order the original socket components number them.
enum : int {
  eeGeneral = 0,
  eeSend = 1,
  eeReceive = 2,
  eeConnect = 3,
  eeDisconnect = 4,
  eeAccept = 5,
  eeLookup = 6,
};

class TClientSocket : private TPollClient {
 public:
  enum class TState { Closed, Connecting, Connected };

  TClientSocket() = default;
  TClientSocket(const TClientSocket&) = delete;
  TClientSocket& operator=(const TClientSocket&) = delete;
  ~TClientSocket() override;

  std::function<void()> OnConnect;
  std::function<void(const uint8_t* data, size_t len)> OnRead;
  std::function<void(int eventKind, int& errorCode)> OnError;
  std::function<void()> OnDisconnect;

  // Starts connecting to `address` on `port`. Every outcome, a bad address text
  // included, is reported later from the pump. A socket that is open is closed first,
  // by the rules of Close.
  void Open(const std::string& address, int port);
  void Close();
  bool Send(const void* data, size_t len);

  TState State() const { return St; }
  bool IsConnected() const { return St == TState::Connected; }
  // The host's address while connected, in IPv6 form (IPv4 as ::ffff:a.b.c.d); all zero
  // otherwise.
  std::array<uint8_t, 16> PeerAddress() const { return IsConnected() ? PeerAddressOf(Fd) : std::array<uint8_t, 16>{}; }
  void SetSendQueueLimit(size_t bytes) { QueueLimit = bytes; }

 private:
  void AddPollFds(std::vector<pollfd>& fds) override;
  void HandlePoll(const pollfd* fds, size_t count) override;
  void Service(short revents);
  void Fail(int eventKind, int errorCode);
  void Depart();
  // Starts a connection to one address; a failure is left due for the pump.
  void ConnectTo(const sockaddr_storage& address);
  // After a failed attempt: starts the next of a name's addresses, if any is left.
  bool TryNextAddress();

  int Fd = -1;
  TState St = TState::Closed;
  TResolver Resolver;                  // busy while a name is looked up
  std::vector<sockaddr_storage> Addresses;  // a name's addresses not tried yet
  TSendQueue Queue;
  size_t QueueLimit = DefaultSendQueueLimit;
  int DueErrorKind = -1;  // a failure found inside Open, reported from the pump
  int DueErrorCode = 0;
  bool ConnectDue = false;  // connected at once inside Open, reported from the pump
  bool Dropping = false;    // a send failed or overflowed; departs at the next pump

  uint64_t Attempt = 0;  // changes on every Open and Close
  // The attempt each pending AddPollFds saw; one level per unfinished PollSockets.
  std::vector<uint64_t> Polled;
  size_t PolledDepth = 0;
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
