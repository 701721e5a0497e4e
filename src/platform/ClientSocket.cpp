/*
 * Runs one outgoing TCP connection without blocking, from a typed address or name to the bytes
 * given to OnRead. Open only starts the work; in each poll round AddPollFds offers a descriptor
 * and HandlePoll passes the result to Service, which moves the connection on. Errors met while
 * connecting or sending are stored and reported from Service, not from inside the caller's own
 * call. Open and Close change Attempt, by which code returning from a handler sees that its
 * connection is gone.
 */
#include "platform/ClientSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// A HandlePoll or Fail still on the stack holds its own copy of Alive, and returns without
// touching the object once it reads false.
TClientSocket::~TClientSocket() {
  *Alive = false;
  // No handler may run for an object that is going away.
  OnDisconnect = nullptr;
  Close();
}

void TClientSocket::Open(const std::string& address, int port) {
  Close();
  // Close does not count when the socket was closed already, so a new attempt is counted here too.
  ++Attempt;
  PolledDepth = 0;
  St = TState::Connecting;
  DueErrorKind = -1;
  DueErrorCode = 0;
  ConnectDue = false;
  Dropping = false;
  Queue.Clear();
  Addresses.clear();
  // Registered before the address is checked, since even a bad one is reported through a later
  // Service.
  RegisterPollClient(this);

  if (port < 1 || port > 65535) {
    DueErrorKind = eeConnect;
    DueErrorCode = EINVAL;
    return;
  }
  // Numeric addresses first, so that a typed IPv4 address connects exactly as it always
  // has, with no lookup.
  std::string text = address;
  // "[::1]" becomes "::1", the form inet_pton reads.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  sockaddr_storage target{};
  in_addr ip{};
  in6_addr ip6{};
  // An embedded NUL would cut c_str() short and another name would be used; 253 characters is the
  // longest a DNS name can be.
  if (address.find('\0') != std::string::npos || text.empty() || text.size() > 253) {
    DueErrorKind = eeLookup;
    DueErrorCode = EINVAL;
  } else if (inet_pton(AF_INET, text.c_str(), &ip) == 1) {
    auto* a = reinterpret_cast<sockaddr_in*>(&target);
    a->sin_family = AF_INET;
    a->sin_addr = ip;
    a->sin_port = htons(static_cast<uint16_t>(port));
    ConnectTo(target);
  } else if (inet_pton(AF_INET6, text.c_str(), &ip6) == 1) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&target);
    a->sin6_family = AF_INET6;
    a->sin6_addr = ip6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    ConnectTo(target);
  } else if (!IsHostName(text)) {
    DueErrorKind = eeLookup;
    DueErrorCode = EINVAL;
  } else {
    Resolver.Start(text, port);
  }
}

void TClientSocket::ConnectTo(const sockaddr_storage& address) {
  if (Fd >= 0) close(Fd);
  Fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (Fd < 0) {
    // Unlike eeConnect, this kind makes Service give up without trying the addresses that remain.
    DueErrorKind = eeGeneral;
    DueErrorCode = errno;
    return;
  }
  SetConnectionOptions(Fd);
  const socklen_t len = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  int rc;
  do {
    rc = connect(Fd, reinterpret_cast<const sockaddr*>(&address), len);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    // Even a connection made at once waits for Service, so OnConnect does not run inside Open.
    ConnectDue = true;
  } else if (errno != EINPROGRESS) {
    DueErrorKind = eeConnect;
    DueErrorCode = errno;
  }
}

// Takes addresses from the front of the list and forgets the error of the one before. True means
// only that an attempt was begun: ConnectTo may already have stored a new error.
bool TClientSocket::TryNextAddress() {
  if (Addresses.empty()) return false;
  const sockaddr_storage next = Addresses.front();
  Addresses.erase(Addresses.begin());
  DueErrorKind = -1;
  DueErrorCode = 0;
  ConnectTo(next);
  return true;
}

// Only an established connection is announced through OnDisconnect. That call comes last, when the
// state is already Closed and everything is cleared, so the handler may open the socket again.
void TClientSocket::Close() {
  if (St == TState::Closed) return;
  const bool established = St == TState::Connected;
  UnregisterPollClient(this);
  ++Attempt;
  PolledDepth = 0;
  if (Fd >= 0) {
    if (established) {
      int error = 0;
      // The last chance for queued bytes; what is still unsent is discarded below.
      Queue.Flush(Fd, error);
    }
    close(Fd);
    Fd = -1;
  }
  St = TState::Closed;
  Queue.Clear();
  Resolver.Cancel();
  Addresses.clear();
  if (established && OnDisconnect) OnDisconnect();
}

bool TClientSocket::Send(const void* data, size_t len) {
  if (St != TState::Connected || Dropping || DueErrorKind >= 0) return false;
  int error = 0;
  switch (Queue.Send(Fd, static_cast<const uint8_t*>(data), len, QueueLimit, error)) {
    case TSendQueue::TResult::Done:
      return true;
    case TSendQueue::TResult::Overflow:
      // Service closes the connection at its next turn; until then further sends are refused.
      Dropping = true;
      return false;
    case TSendQueue::TResult::Failed:
      // Reported from the pump: the caller may be in the middle of anything.
      DueErrorKind = eeSend;
      DueErrorCode = error;
      return false;
  }
  return false;
}

void TClientSocket::AddPollFds(std::vector<pollfd>& fds) {
  // Polled is a stack with one level for each poll round in progress: a handler that pumps again
  // adds a level above its own, and HandlePoll removes it.
  if (Polled.size() <= PolledDepth) Polled.push_back(0);
  Polled[PolledDepth++] = Attempt;
  short events = 0;
  if (Resolver.Busy()) {
    fds.push_back({Resolver.WakeFd(), POLLIN, 0});
    return;
  }
  if (St == TState::Connecting) {
    events = POLLOUT;
  } else if (!Dropping) {
    // POLLOUT is asked for only while bytes wait, as an idle socket is nearly always writable and
    // would wake poll() at once.
    events = static_cast<short>(POLLIN | (Queue.Empty() ? 0 : POLLOUT));
  }
  // A socket that has no descriptor (a bad address) still takes part, with -1, which
  // poll() skips, so that its failure is reported from this round.
  fds.push_back({Fd, events, 0});
}

void TClientSocket::HandlePoll(const pollfd* fds, size_t count) {
  if (PolledDepth == 0) return;
  const size_t level = PolledDepth - 1;
  const uint64_t attempt = Attempt;
  // Results gathered for an earlier attempt say nothing about the present descriptor, even if it
  // has the same number.
  if (Polled[level] != attempt || count < 1) {
    PolledDepth = level;
    return;
  }
  const auto alive = Alive;
  Service(fds[0].revents);
  // Closed, reopened or destroyed by a handler: the levels are void, touch nothing.
  if (!*alive || Attempt != attempt) return;
  PolledDepth = level;
}

// Takes the first case that applies: lookup, stored error, connecting, drop, traffic. A path that
// runs a handler ends the call there, because the handler may have closed or destroyed the socket.
void TClientSocket::Service(short revents) {
  if (Resolver.Busy()) {
    std::string error;
    if (!Resolver.Take(Addresses, error)) return;
    if (Addresses.empty()) {
      Fail(eeLookup, EHOSTUNREACH);
      return;
    }
    TryNextAddress();
    // Its outcome, even a failure at once, is seen from the next pump, like any attempt.
    return;
  }
  if (DueErrorKind >= 0) {
    if (DueErrorKind == eeConnect && TryNextAddress()) return;
    Fail(DueErrorKind, DueErrorCode);
    return;
  }
  if (St == TState::Connecting) {
    if (!ConnectDue) {
      if ((revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) == 0) return;
      int error = 0;
      socklen_t len = sizeof error;
      // Poll tells only that the connect is over; SO_ERROR holds how it ended.
      if (getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
      // Without this, a hang-up that carries no error code would pass for a connection.
      if (error == 0 && (revents & POLLOUT) == 0) error = ECONNABORTED;
      if (error != 0) {
        // If a name has two addresses and the first refuses, the second is tried silently; OnError
        // hears of it only when that one fails too, with the second's code.
        if (TryNextAddress()) return;
        Fail(eeConnect, error);
        return;
      }
    }
    ConnectDue = false;
    // Set before the handler runs, since Send refuses in any other state and OnConnect may want to
    // send.
    St = TState::Connected;
    if (OnConnect) OnConnect();
    return;
  }
  if (St != TState::Connected) return;
  if (Dropping || (revents & POLLNVAL) != 0) {
    Depart();
    return;
  }
  if ((revents & POLLOUT) != 0) {
    int error = 0;
    if (!Queue.Flush(Fd, error)) {
      Fail(eeSend, error);
      return;
    }
  }
  // A hang-up goes on to recv as well, which hands over bytes still waiting, at most 4096 a round,
  // before it returns 0.
  if ((revents & (POLLIN | POLLERR | POLLHUP)) == 0) return;
  uint8_t buffer[4096];
  ssize_t n;
  do {
    n = recv(Fd, buffer, sizeof buffer, 0);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    if (OnRead) OnRead(buffer, static_cast<size_t>(n));
  } else if (n == 0) {
    Depart();
  } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
    Fail(eeReceive, errno);
  }
}

// Forgets the stored error first, so that it is reported once even if the handler pumps again.
// Closes only if the handler left this attempt in place, or a connection it had just opened would
// be shut. An established connection that fails is told to OnError, then to OnDisconnect.
void TClientSocket::Fail(int eventKind, int errorCode) {
  const auto alive = Alive;
  const uint64_t attempt = Attempt;
  DueErrorKind = -1;
  int code = errorCode;
  if (OnError) OnError(eventKind, code);
  if (!*alive) return;
  if (code != 0) std::fprintf(stderr, "kerblam: socket error %d: %s\n", code, std::strerror(code));
  if (Attempt == attempt) Close();
}

void TClientSocket::Depart() { Close(); }
