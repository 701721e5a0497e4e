// The socket components over loopback, on ports the system picks. Every wait pumps
// until an event or a generous deadline.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/ClientSocket.h"
#include "platform/DatagramSocket.h"
#include "platform/Poll.h"
#include "platform/ServerSocket.h"

namespace {

using TBytes = std::vector<uint8_t>;

bool PumpUntil(const std::function<bool()>& done, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    PollSockets(10);
  }
  return true;
}

TBytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// A server socket on a free port that records what it sees.
struct TServer {
  TServerSocket Socket;
  std::vector<int32_t> Connected, Disconnected;
  std::vector<std::pair<int32_t, TBytes>> Reads;

  TServer() {
    Socket.OnClientConnect = [this](int32_t h) { Connected.push_back(h); };
    Socket.OnClientDisconnect = [this](int32_t h) { Disconnected.push_back(h); };
    Socket.OnClientRead = [this](int32_t h, const uint8_t* d, size_t n) { Append(h, d, n); };
    EXPECT_TRUE(Socket.Open(0)) << Socket.LastError();
  }
  void Append(int32_t h, const uint8_t* d, size_t n) {
    if (!Reads.empty() && Reads.back().first == h) {
      Reads.back().second.insert(Reads.back().second.end(), d, d + n);
    } else {
      Reads.push_back({h, TBytes(d, d + n)});
    }
  }
  TBytes From(int32_t h) const {
    TBytes out;
    for (const auto& r : Reads) {
      if (r.first == h) out.insert(out.end(), r.second.begin(), r.second.end());
    }
    return out;
  }
};

struct TClient {
  TClientSocket Socket;
  int Connects = 0, Disconnects = 0;
  std::vector<std::pair<int, int>> Errors;  // event kind, code
  TBytes Received;

  TClient() {
    Socket.OnConnect = [this] { ++Connects; };
    Socket.OnDisconnect = [this] { ++Disconnects; };
    Socket.OnRead = [this](const uint8_t* d, size_t n) { Received.insert(Received.end(), d, d + n); };
    Socket.OnError = [this](int kind, int& code) {
      Errors.push_back({kind, code});
      code = 0;
    };
  }
};

// A plain blocking socket, for a peer that does exactly what the test says.
int RawConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
  return fd;
}

int RawListen(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(listen(fd, 5), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// A loopback port with nobody listening: one the system just handed out and took back.
int FreePort() {
  TServerSocket s;
  EXPECT_TRUE(s.Open(0));
  const int port = s.Port();
  s.Close();
  return port;
}

void Connect(TClient& c, TServer& s) {
  const size_t before = s.Connected.size();
  c.Socket.Open("127.0.0.1", s.Socket.Port());
  ASSERT_TRUE(PumpUntil([&] { return c.Socket.IsConnected() && s.Connected.size() > before; }));
}

TEST(Sockets, BytesTravelBothWaysAndTheServerListsConnectionsInAcceptOrder) {
  TServer server;
  ASSERT_GT(server.Socket.Port(), 0);
  TClient a, b, c;
  Connect(a, server);
  Connect(b, server);
  Connect(c, server);
  EXPECT_EQ(a.Connects + b.Connects + c.Connects, 3);
  ASSERT_EQ(server.Connected.size(), 3u);
  EXPECT_EQ(server.Socket.Connections(), server.Connected);
  for (int32_t h : server.Connected) EXPECT_GT(h, 0);
  EXPECT_NE(server.Connected[0], server.Connected[1]);
  EXPECT_NE(server.Connected[1], server.Connected[2]);

  EXPECT_TRUE(b.Socket.Send("from b", 6));
  EXPECT_TRUE(a.Socket.Send("from a", 6));
  ASSERT_TRUE(PumpUntil([&] { return server.From(server.Connected[0]).size() == 6 && server.From(server.Connected[1]).size() == 6; }));
  EXPECT_EQ(server.From(server.Connected[0]), Text("from a"));
  EXPECT_EQ(server.From(server.Connected[1]), Text("from b"));

  EXPECT_TRUE(server.Socket.Send(server.Connected[2], "to c", 4));
  server.Socket.Broadcast("all", 3);
  ASSERT_TRUE(PumpUntil([&] { return a.Received.size() == 3 && b.Received.size() == 3 && c.Received.size() == 7; }));
  EXPECT_EQ(a.Received, Text("all"));
  EXPECT_EQ(c.Received, Text("to call"));

  // A departure in the middle keeps the order of the others; a newcomer goes last.
  b.Socket.Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Disconnected.size() == 1; }));
  EXPECT_EQ(server.Disconnected[0], server.Connected[1]);
  TClient d;
  Connect(d, server);
  EXPECT_EQ(server.Socket.Connections(), (std::vector<int32_t>{server.Connected[0], server.Connected[2], server.Connected[3]}));
  EXPECT_TRUE(a.Errors.empty() && b.Errors.empty() && c.Errors.empty() && d.Errors.empty());
}

TEST(Sockets, ClosingFromEitherEndIsSeenByBoth) {
  TServer server;
  TClient a, b;
  Connect(a, server);
  Connect(b, server);

  // The client closes: its own disconnection comes before Close returns.
  a.Socket.Close();
  EXPECT_EQ(a.Disconnects, 1);
  EXPECT_FALSE(a.Socket.IsConnected());
  ASSERT_TRUE(PumpUntil([&] { return server.Disconnected.size() == 1; }));
  EXPECT_EQ(server.Disconnected[0], server.Connected[0]);
  EXPECT_EQ(server.Socket.ActiveConnections(), 1);

  // The server closes one connection: it is a departure there too, at once.
  server.Socket.CloseConnection(server.Connected[1]);
  EXPECT_EQ(server.Disconnected.size(), 2u);
  EXPECT_EQ(server.Socket.ActiveConnections(), 0);
  ASSERT_TRUE(PumpUntil([&] { return b.Disconnects == 1; }));
  EXPECT_FALSE(b.Socket.IsConnected());
  EXPECT_TRUE(a.Errors.empty() && b.Errors.empty());
  EXPECT_EQ(a.Disconnects, 1);
}

TEST(Sockets, AConnectionRefusedByItsConnectHandlerIsNoDeparture) {
  TServer server;
  server.Socket.OnClientConnect = [&](int32_t h) {
    server.Connected.push_back(h);
    server.Socket.CloseConnection(h);
  };
  TClient c;
  c.Socket.Open("127.0.0.1", server.Socket.Port());
  ASSERT_TRUE(PumpUntil([&] { return !server.Connected.empty() && c.Socket.State() == TClientSocket::TState::Closed; }));
  EXPECT_TRUE(server.Disconnected.empty());
  EXPECT_EQ(server.Socket.ActiveConnections(), 0);
  EXPECT_TRUE(server.Socket.IsListening());
}

TEST(Sockets, ClosingTheServerEndsEveryConnectionAndTheListening) {
  TServer server;
  TClient a, b;
  Connect(a, server);
  Connect(b, server);
  const int port = server.Socket.Port();
  server.Socket.Close();
  EXPECT_FALSE(server.Socket.IsListening());
  EXPECT_EQ(server.Socket.ActiveConnections(), 0);
  EXPECT_TRUE(server.Disconnected.empty());
  ASSERT_TRUE(PumpUntil([&] { return a.Disconnects == 1 && b.Disconnects == 1; }));

  TClient late;
  late.Socket.Open("127.0.0.1", port);
  ASSERT_TRUE(PumpUntil([&] { return !late.Errors.empty(); }));
  EXPECT_EQ(late.Errors[0], (std::pair<int, int>{eeConnect, ECONNREFUSED}));
}

TEST(Sockets, OpeningAPortInUseFailsWithAReasonAndOpeningTwiceKeepsListening) {
  TServer first;
  const int port = first.Socket.Port();
  EXPECT_TRUE(first.Socket.Open(port));
  EXPECT_EQ(first.Socket.Port(), port);
  TServerSocket second;
  EXPECT_FALSE(second.Open(port));
  EXPECT_FALSE(second.IsListening());
  EXPECT_NE(second.LastError().find("in use"), std::string::npos) << second.LastError();
}

TEST(ClientSocket, ARefusedConnectionIsReportedThroughTheErrorEventOnly) {
  TClient c;
  c.Socket.Open("127.0.0.1", FreePort());
  EXPECT_TRUE(c.Errors.empty());  // reported from the pump, not from Open
  ASSERT_TRUE(PumpUntil([&] { return !c.Errors.empty(); }));
  EXPECT_EQ(c.Errors, (std::vector<std::pair<int, int>>{{eeConnect, ECONNREFUSED}}));
  EXPECT_EQ(c.Socket.State(), TClientSocket::TState::Closed);
  c.Socket.Close();
  EXPECT_EQ(c.Connects + c.Disconnects, 0);
}

TEST(ClientSocket, AddressTextsThatReachNoHostAreReportedFromThePump) {
  // Texts no lookup is made for, and names that do not resolve (the reserved .invalid
  // domain never does).
  // Shortened and numbered forms of IPv4 addresses are refused, not looked up (the
  // lookup would take "1.2.3" for 1.2.0.3).
  const char* texts[] = {"",        "1.2.3",        "127.1",       "256.0.0.1", "2130706433", "0x7f000001",
                         "0x7f.1",  "127.0.0.1.",   "127.0.0.1 ",  " 127.0.0.1", "127.0.0.1:80", "[::1",
                         "::1]",    "a b",          "a/b",         "nothing.invalid", "x.y.invalid"};
  for (const char* text : texts) {
    TClient c;
    c.Socket.Open(text, 1);
    EXPECT_TRUE(c.Errors.empty()) << text;
    ASSERT_TRUE(PumpUntil([&] { return !c.Errors.empty(); })) << text;
    EXPECT_EQ(c.Errors.size(), 1u) << text;
    EXPECT_EQ(c.Errors[0].first, eeLookup) << text;
    EXPECT_NE(c.Errors[0].second, 0) << text;
    EXPECT_EQ(c.Socket.State(), TClientSocket::TState::Closed) << text;
    EXPECT_EQ(c.Connects + c.Disconnects, 0) << text;
  }
}

// The server listens on IPv6 as well as IPv4; a name is looked up off the pump's thread
// and its addresses are tried in turn.
TEST(ClientSocket, ConnectsByIPv4AndIPv6AddressAndByName) {
  TServer server;
  for (const char* text : {"127.0.0.1", "::1", "[::1]", "localhost"}) {
    TClient c;
    c.Socket.Open(text, server.Socket.Port());
    ASSERT_TRUE(PumpUntil([&] { return c.Socket.IsConnected() || !c.Errors.empty(); })) << text;
    EXPECT_TRUE(c.Socket.IsConnected()) << text;
    EXPECT_TRUE(c.Errors.empty()) << text;
    const TBytes hello = Text(text);
    c.Socket.Send(hello.data(), hello.size());
    ASSERT_TRUE(PumpUntil([&] { return !server.Reads.empty() && server.Reads.back().second == hello; })) << text;
  }
}

TEST(ClientSocket, ClosingWhileANameIsLookedUpRaisesNothingLater) {
  TServer server;
  TClient c;
  c.Socket.Open("localhost", server.Socket.Port());
  c.Socket.Close();
  EXPECT_EQ(c.Socket.State(), TClientSocket::TState::Closed);
  for (int i = 0; i < 20; ++i) PollSockets(5);
  EXPECT_EQ(c.Connects + c.Disconnects, 0);
  EXPECT_TRUE(c.Errors.empty());
  EXPECT_TRUE(server.Connected.empty());
}

TEST(ClientSocket, ClosingAnAttemptThatNeverOpenedRaisesNothing) {
  TServer server;
  TClient c;
  c.Socket.Open("127.0.0.1", server.Socket.Port());
  c.Socket.Close();  // before the pump could tell it the connection is up
  EXPECT_EQ(c.Socket.State(), TClientSocket::TState::Closed);
  // A second attempt runs its course; the first one must have left no event behind.
  Connect(c, server);
  EXPECT_EQ(c.Connects, 1);
  EXPECT_EQ(c.Disconnects, 0);
  EXPECT_TRUE(c.Errors.empty());
  // Opening again closes the established connection first, by the same rules.
  c.Socket.Open("127.0.0.1", server.Socket.Port());
  EXPECT_EQ(c.Disconnects, 1);
  ASSERT_TRUE(PumpUntil([&] { return c.Connects == 2; }));
}

TEST(ClientSocket, AnErrorHandlerThatLeavesTheCodeStandingStillGetsTheSocketClosed) {
  TClientSocket s;
  int errors = 0;
  s.OnError = [&](int, int&) { ++errors; };
  s.Open("127.0.0.1", FreePort());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(PumpUntil([&] { return errors == 1; }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("socket error"), std::string::npos);
  EXPECT_EQ(s.State(), TClientSocket::TState::Closed);
}

// Sends 64 KiB at a time to a peer that never reads, until the sender gives up on it.
template <class Send>
int FloodUntilRefused(Send send) {
  const TBytes chunk(64 * 1024, 0x5A);
  int sent = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (send(chunk) && std::chrono::steady_clock::now() < deadline) {
    ++sent;
    PollSockets(0);
  }
  return sent;
}

TEST(Sockets, APeerThatDoesNotReadIsDroppedAsADepartureWithoutBlockingTheSender) {
  TServer server;
  TClient reader;
  Connect(reader, server);
  const int stuck = RawConnect(server.Socket.Port());
  ASSERT_TRUE(PumpUntil([&] { return server.Connected.size() == 2; }));
  const int32_t stuckHandle = server.Connected[1];

  const int chunks = FloodUntilRefused([&](const TBytes& b) { return server.Socket.Send(stuckHandle, b.data(), b.size()); });
  EXPECT_GT(chunks, 4);  // the queue took more than the kernel before giving up
  ASSERT_TRUE(PumpUntil([&] { return !server.Disconnected.empty(); }));
  EXPECT_EQ(server.Disconnected, std::vector<int32_t>{stuckHandle});
  EXPECT_EQ(server.Socket.Connections(), std::vector<int32_t>{server.Connected[0]});

  // The others are not held up.
  server.Socket.Broadcast("still here", 10);
  ASSERT_TRUE(PumpUntil([&] { return reader.Received.size() == 10; }));
  close(stuck);
}

TEST(ClientSocket, AHostThatDoesNotReadIsDroppedAsADeparture) {
  int port = 0;
  const int listener = RawListen(port);
  TClient c;
  c.Socket.Open("127.0.0.1", port);
  ASSERT_TRUE(PumpUntil([&] { return c.Connects == 1; }));
  FloodUntilRefused([&](const TBytes& b) { return c.Socket.Send(b.data(), b.size()); });
  ASSERT_TRUE(PumpUntil([&] { return c.Disconnects == 1; }));
  EXPECT_FALSE(c.Socket.IsConnected());
  close(listener);
}

TEST(Sockets, WhatTheKernelCouldNotTakeIsSentLaterInOrder) {
  TServer server;
  server.Socket.SetSendQueueLimit(64 * 1024 * 1024);
  const int peer = RawConnect(server.Socket.Port());
  ASSERT_TRUE(PumpUntil([&] { return server.Connected.size() == 1; }));
  // Far more than the loopback buffers hold, while the peer reads nothing.
  const size_t total = 8 * 1024 * 1024;
  TBytes block(1000);
  size_t sent = 0;
  uint32_t n = 0;
  while (sent < total) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>((n * 7 + i) % 251);
    ASSERT_TRUE(server.Socket.Send(server.Connected[0], block.data(), block.size()));
    sent += block.size();
    ++n;
  }
  fcntl(peer, F_SETFL, O_NONBLOCK);
  TBytes got;
  got.reserve(total);
  uint8_t buf[65536];
  ASSERT_TRUE(PumpUntil([&] {
    ssize_t r;
    while ((r = recv(peer, buf, sizeof buf, 0)) > 0) got.insert(got.end(), buf, buf + r);
    return got.size() >= sent;
  }, 60));
  ASSERT_EQ(got.size(), sent);
  for (size_t at = 0; at < sent; ++at) {
    const size_t k = at / block.size(), i = at % block.size();
    ASSERT_EQ(got[at], static_cast<uint8_t>((k * 7 + i) % 251)) << "byte " << at;
  }
  EXPECT_TRUE(server.Disconnected.empty());
  close(peer);
}

TEST(Sockets, HandlersMayPumpAgainAndCloseWhatThePumpIsWorkingOn) {
  // The host waits inside a read handler for its own frame, pumping meanwhile: other
  // connections are served, and the one being read may close under it.
  TServer server;
  const int a = RawConnect(server.Socket.Port());
  const int b = RawConnect(server.Socket.Port());
  ASSERT_TRUE(PumpUntil([&] { return server.Connected.size() == 2; }));
  const int32_t ha = server.Connected[0], hb = server.Connected[1];
  std::vector<std::string> log;
  bool nested = false;
  server.Socket.OnClientDisconnect = [&](int32_t h) { log.push_back("gone " + std::string(h == ha ? "a" : "b")); };
  server.Socket.OnClientRead = [&](int32_t h, const uint8_t* d, size_t n) {
    log.push_back(std::string(h == ha ? "a:" : h == hb ? "b:" : "?:") + std::string(d, d + n));
    if (h == ha && !nested) {
      nested = true;
      ASSERT_EQ(send(b, "2", 1, 0), 1);
      EXPECT_TRUE(PumpUntil([&] { return log.size() == 2; }));
      server.Socket.CloseConnection(ha);
    }
  };
  // Both are readable when the outer pump polls; the nested one reads b's byte first.
  ASSERT_EQ(send(a, "1", 1, 0), 1);
  ASSERT_TRUE(PumpUntil([&] { return log.size() >= 3; }));
  ASSERT_EQ(send(b, "3", 1, 0), 1);
  ASSERT_TRUE(PumpUntil([&] { return log.size() >= 4; }));
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:2", "gone a", "b:3"}));
  close(a);
  close(b);
}

TEST(Sockets, AConnectionReplacedDuringANestedPumpGetsNoneOfTheOldOnesEvents) {
  // b closes and a newcomer c (very likely on b's old descriptor number) is accepted
  // while a's read handler pumps; b's departure is seen once and nothing of b is ever
  // credited to c.
  TServer server;
  const int a = RawConnect(server.Socket.Port());
  const int b = RawConnect(server.Socket.Port());
  ASSERT_TRUE(PumpUntil([&] { return server.Connected.size() == 2; }));
  const int32_t ha = server.Connected[0], hb = server.Connected[1];
  int c = -1;
  bool nested = false;
  server.Socket.OnClientRead = [&](int32_t h, const uint8_t* d, size_t n) {
    server.Append(h, d, n);
    if (h != ha || nested) return;
    nested = true;
    server.Socket.CloseConnection(hb);
    c = RawConnect(server.Socket.Port());
    // Waiting on the descriptor that b's stale result of the outer pump points at.
    EXPECT_EQ(send(c, "c", 1, 0), 1);
    EXPECT_TRUE(PumpUntil([&] { return server.Connected.size() == 3; }));
  };
  ASSERT_EQ(send(b, "bb", 2, 0), 2);
  ASSERT_EQ(send(a, "a", 1, 0), 1);
  ASSERT_TRUE(PumpUntil([&] { return nested; }));
  ASSERT_TRUE(PumpUntil([&] { return !server.From(server.Connected[2]).empty(); }));
  const int32_t hc = server.Connected[2];
  EXPECT_EQ(server.From(hc), Text("c"));
  EXPECT_EQ(server.Disconnected, std::vector<int32_t>{hb});
  EXPECT_EQ(server.Socket.Connections(), (std::vector<int32_t>{ha, hc}));
  close(a);
  close(b);
  close(c);
}

TEST(ClientSocket, AReadHandlerMayCloseAndReopenTheSocket) {
  TServer server;
  TClient c;
  Connect(c, server);
  bool reopened = false;
  c.Socket.OnRead = [&](const uint8_t*, size_t) {
    if (reopened) return;
    reopened = true;
    c.Socket.Close();
    c.Socket.Open("127.0.0.1", server.Socket.Port());
  };
  server.Socket.Send(server.Connected[0], "x", 1);
  ASSERT_TRUE(PumpUntil([&] { return c.Connects == 2 && server.Connected.size() == 2; }));
  EXPECT_EQ(c.Disconnects, 1);
  EXPECT_TRUE(c.Errors.empty());
  c.Socket.OnRead = [&](const uint8_t* d, size_t n) { c.Received.insert(c.Received.end(), d, d + n); };
  server.Socket.Send(server.Connected[1], "again", 5);
  ASSERT_TRUE(PumpUntil([&] { return c.Received.size() == 5; }));
  EXPECT_EQ(c.Received, Text("again"));
}

}  // namespace

namespace {

// The keepalive timer of the loopback TCP socket whose local (or remote) port is `port`,
// from /proc/net/tcp: the seconds until it fires, or -1 when that socket runs no such
// timer (or is not there).
double KeepAliveDueS(int port, bool local) {
  FILE* f = std::fopen("/proc/net/tcp", "r");
  if (f == nullptr) return -1;
  char line[512];
  double due = -1;
  std::fgets(line, sizeof line, f);  // the heading
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned localPort = 0, remotePort = 0, state = 0, timer = 0;
    unsigned long when = 0;
    if (std::sscanf(line, " %*d: %*8x:%4x %*8x:%4x %2x %*x:%*x %2x:%lx", &localPort, &remotePort, &state, &timer,
                    &when) != 5) {
      continue;
    }
    if (state != 1 || (local ? localPort : remotePort) != static_cast<unsigned>(port)) continue;
    if (timer == 2) due = static_cast<double>(when) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::fclose(f);
  return due;
}

}  // namespace

// A machine that vanishes without a word must be noticed by the kernel as well: both
// ends of a game connection probe an idle peer after 10 s and give up on unacknowledged
// data after 20 s.
TEST(Sockets, BothEndsOfAConnectionWatchForAVanishedPeer) {
  TServer server;
  TClient client;
  Connect(client, server);
  const int port = server.Socket.Port();
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "the accepted end" : "the connecting end");
    const double due = KeepAliveDueS(port, accepted);
    EXPECT_GT(due, KeepAliveIdleS - 3.0);
    EXPECT_LE(due, KeepAliveIdleS + 0.5);
  }

  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  SetConnectionOptions(fd);
  struct TOption {
    int Level, Name;
    unsigned Expected;
    const char* What;
  };
  const TOption options[] = {
      {IPPROTO_TCP, TCP_NODELAY, 1, "no Nagle delay"},
      {SOL_SOCKET, SO_KEEPALIVE, 1, "keepalive"},
      {IPPROTO_TCP, TCP_KEEPIDLE, 10, "idle seconds before probing"},
      {IPPROTO_TCP, TCP_KEEPINTVL, 2, "seconds between probes"},
      {IPPROTO_TCP, TCP_KEEPCNT, 5, "probes"},
      {IPPROTO_TCP, TCP_USER_TIMEOUT, 20000, "ms of unacknowledged data"},
  };
  for (const TOption& o : options) {
    unsigned value = 0;
    socklen_t len = sizeof value;
    ASSERT_EQ(getsockopt(fd, o.Level, o.Name, &value, &len), 0) << o.What;
    EXPECT_EQ(value, o.Expected) << o.What;
  }
  close(fd);
}

namespace {

// A datagram socket on both families hears IPv4 and IPv6 peers on one port and answers
// each where it came from, from the address it was asked at (a machine has many, and
// the asker checks where the answer comes from); an IPv4 socket cannot send to an IPv6
// peer.
TEST(DatagramSocket, OneSocketOnBothFamiliesAnswersIPv4AndIPv6Peers) {
  TDatagramSocket echo;
  ASSERT_TRUE(echo.OpenBothFamilies(0)) << echo.LastError();
  std::vector<TDatagramPeer> heard;
  echo.OnReceive = [&](const uint8_t* data, size_t len, const TDatagramPeer& from) {
    heard.push_back(from);
    echo.SendTo(from, data, len);
  };
  std::array<uint8_t, 16> loop6{};
  loop6[15] = 1;
  std::array<uint8_t, 16> loop4{};
  loop4[10] = loop4[11] = 0xFF;
  loop4[12] = 127;
  loop4[15] = 1;
  std::array<uint8_t, 16> loop4b = loop4;
  loop4b[15] = 2;
  struct TCase {
    const char* What;
    bool BothFamilies;
    std::array<uint8_t, 16> To;
    uint32_t HeardAddress;  // as IPv4, 0 for an IPv6 peer
  };
  const TCase cases[] = {
      {"IPv4 asker to 127.0.0.1", false, loop4, 0x7F000001u},
      {"IPv4 asker to 127.0.0.2", false, loop4b, 0x7F000001u},
      {"IPv6 asker to ::1", true, loop6, 0},
      {"IPv6 asker to ::ffff:127.0.0.1", true, loop4, 0x7F000001u},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    heard.clear();
    TDatagramSocket asker;
    ASSERT_TRUE(c.BothFamilies ? asker.OpenBothFamilies(0) : asker.Open(0, false));
    std::vector<uint8_t> back;
    TDatagramPeer answerFrom;
    asker.OnReceive = [&](const uint8_t* data, size_t len, const TDatagramPeer& from) {
      back.assign(data, data + len);
      answerFrom = from;
    };
    const uint8_t hello[] = {'h', 'i', static_cast<uint8_t>(c.What[0])};
    ASSERT_TRUE(asker.SendTo(DatagramPeerAt(c.To, static_cast<uint16_t>(echo.Port())), hello, sizeof hello));
    ASSERT_TRUE(PumpUntil([&] { return !back.empty(); }));
    EXPECT_EQ(back, std::vector<uint8_t>(hello, hello + sizeof hello));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Local, c.To);
    EXPECT_EQ(answerFrom.Where, c.To) << "the answer leaves from the address asked";
    EXPECT_EQ(answerFrom.Port, echo.Port());
    EXPECT_EQ(heard[0].Address, c.HeardAddress);
    EXPECT_EQ(heard[0].Port, asker.Port());
  }
  TDatagramSocket v4;
  ASSERT_TRUE(v4.Open(0, false));
  const uint8_t one = 1;
  EXPECT_FALSE(v4.SendTo(DatagramPeerAt(loop6, static_cast<uint16_t>(echo.Port())), &one, 1));
}

}  // namespace
