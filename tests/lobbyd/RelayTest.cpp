// The relay's bounds, on loopback with a clock of the test's own: connections per game,
// a call's wait for the host, the bytes a game may pass, datagrams from strangers, an
// answer from the wrong address, and a host gone silent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "lobbyd/Relay.h"
#include "wire/RecordFixture.h"

#include <memory>
#include <string>

namespace {

const std::array<uint8_t, 16> Loopback = MappedIpv4(INADDR_LOOPBACK);

// A port that was free a moment ago, for the relay's one-port range.
uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

int Connect(uint16_t port, int type = SOCK_STREAM) {
  const int fd = socket(AF_INET, type | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

// Whether the peer has closed `fd` (a read of 0), waiting a little for it.
bool Closed(int fd) {
  pollfd p{fd, POLLIN, 0};
  uint8_t b[4096];
  while (poll(&p, 1, 200) > 0) {
    const ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    if (n < 0) return false;
  }
  return false;
}

class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Port = FreePort();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    Host = pair[0];
    Relay = std::make_unique<TRelay>(Port, Port);
    Relay->OnGame = [this](const TGameRecord&, uint16_t, bool begins, const TRelay::TCarried&) { Ended += !begins; };
    ASSERT_TRUE(Relay->TakeControl(pair[1], Loopback, Game(TRecordKind::RelayAsk, 9000), Now));
    const std::vector<TGameRecord> told = Records();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Kind, TRecordKind::RelayGranted);
    EXPECT_EQ(told[0].Port, Port);
    EXPECT_EQ(Relay->PortOf(Loopback, 9000), Port);
  }
  void TearDown() override {
    close(Host);
    for (int fd : Opened) close(fd);
  }

  // A few turns of the server's loop at the test's time.
  void Turns(int n = 5) {
    for (int i = 0; i < n; ++i) {
      std::vector<pollfd> fds;
      Relay->AddPollFds(fds, Now);
      const int ready = poll(fds.data(), fds.size(), 20);
      Relay->Handle(ready > 0 ? fds.data() : nullptr, Now);
    }
  }
  // What the relay has told the host, records only (a datagram's bytes follow its record).
  std::vector<TGameRecord> Records() {
    Turns();
    std::vector<TGameRecord> out;
    TGameRecordBytes b;
    bool datagram = false;
    while (recv(Host, b.data(), b.size(), MSG_DONTWAIT) == static_cast<ssize_t>(b.size())) {
      TGameRecord r;
      if (!datagram && DecodeGameRecord(b.data(), b.size(), r)) out.push_back(r);
      datagram = !datagram && r.Kind == TRecordKind::RelayDatagram;
    }
    return out;
  }
  int Keep(int fd) {
    Opened.push_back(fd);
    return fd;
  }
  // A caller on the relay's port, answered by the host over a pair of its own; returns
  // the host's end of the joined connection.
  int Joined(int& caller) {
    caller = Keep(Connect(Port));
    const std::vector<TGameRecord> told = Records();
    EXPECT_EQ(told.size(), 1u);
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair);
    Relay->TakeAnswer(pair[1], Loopback, told.empty() ? 0 : told[0].Token, Now);
    return Keep(pair[0]);
  }

  uint32_t Now = 1000;
  uint16_t Port = 0;
  std::unique_ptr<TRelay> Relay;
  int Host = -1;
  int Ended = 0;
  std::vector<int> Opened;
};

TEST(RelayPorts, RangesAreReadWhole) {
  struct Case {
    const char* Text;
    bool Ok;
    uint16_t First, Last;
  };
  const Case cases[] = {{"8940-8999", true, 8940, 8999}, {"8940", true, 8940, 8940}, {"8999-8940", false, 0, 0},
                        {"0-10", false, 0, 0},           {"1-65536", false, 0, 0},  {"89a0", false, 0, 0},
                        {"-8940", false, 0, 0},          {"", false, 0, 0},         {"8940-", false, 0, 0}};
  for (const Case& c : cases) {
    uint16_t first = 0, last = 0;
    EXPECT_EQ(ParsePortRange(c.Text, first, last), c.Ok) << c.Text;
    if (!c.Ok) continue;
    EXPECT_EQ(first, c.First) << c.Text;
    EXPECT_EQ(last, c.Last) << c.Text;
  }
}

TEST(ByteBudget, ABurstThenTheSteadyRate) {
  TByteBudget b(0);
  EXPECT_EQ(b.Left(0), TByteBudget::Burst);
  b.Spend(TByteBudget::Burst);
  EXPECT_EQ(b.Left(0), 0u);
  EXPECT_EQ(b.MsUntil(TByteBudget::PerSecond / 2, 0), 500u);
  EXPECT_EQ(b.Left(250), TByteBudget::PerSecond / 4);
  EXPECT_EQ(b.Left(60000), TByteBudget::Burst);  // never more than the burst
}

TEST_F(RelayTest, TenConnectionsAGameAndAnUnansweredCallEnds) {
  std::vector<int> callers;
  for (size_t i = 0; i < TRelay::ConnectionsPerGame + 2; ++i) callers.push_back(Keep(Connect(Port)));
  size_t calls = 0;
  for (int i = 0; i < 5; ++i) calls += Records().size();
  EXPECT_EQ(calls, TRelay::ConnectionsPerGame);
  EXPECT_EQ(Relay->ConnectionsOf(Port), TRelay::ConnectionsPerGame);
  EXPECT_TRUE(Closed(callers.back()));  // refused at once
  Now += TRelay::CallMs;
  Turns(1);
  EXPECT_EQ(Relay->ConnectionsOf(Port), 0u);
  EXPECT_TRUE(Closed(callers.front()));
}

TEST_F(RelayTest, AGamePassesItsBurstAndThenItsRateAndNoMore) {
  int caller = -1;
  const int host = Joined(caller);
  std::vector<uint8_t> junk(1 << 20, 0x5A);
  size_t passed = 0;
  uint8_t b[65536];
  for (int step = 0; step < 20; ++step) {  // two seconds of the test's clock
    (void)!send(caller, junk.data(), junk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    Turns(3);
    for (ssize_t n; (n = recv(host, b, sizeof b, MSG_DONTWAIT)) > 0;) passed += static_cast<size_t>(n);
    Now += 100;
  }
  EXPECT_GE(passed, TByteBudget::Burst + TByteBudget::PerSecond);
  EXPECT_LE(passed, TByteBudget::Burst + 2 * TByteBudget::PerSecond);
  // The other way too, from the same budget; and the bytes come through as they were.
  Now += 2000;
  const char hello[] = "hello";
  send(host, hello, sizeof hello, 0);
  Turns();
  std::vector<uint8_t> back(sizeof hello);
  EXPECT_EQ(recv(caller, back.data(), back.size(), MSG_DONTWAIT), static_cast<ssize_t>(sizeof hello));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data())), "hello");
}

TEST_F(RelayTest, AnAnswerFromAnotherAddressJoinsNothing) {
  const int caller = Keep(Connect(Port));
  const std::vector<TGameRecord> told = Records();
  ASSERT_EQ(told.size(), 1u);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  Keep(pair[0]);
  Relay->TakeAnswer(pair[1], MappedIpv4(0x0A000001), told[0].Token, Now);
  EXPECT_TRUE(Closed(pair[0]));
  EXPECT_FALSE(Closed(caller));  // still waiting for its host
  EXPECT_EQ(Relay->ConnectionsOf(Port), 1u);
}

TEST_F(RelayTest, StrangersDatagramsAFewASecondAndTheHostAnswersOnlyWhoAsked) {
  const int udp = Keep(Connect(Port, SOCK_DGRAM));
  const TGameRecordBytes query = EncodeGameRecord(TGameRecord{});
  for (int i = 0; i < 10; ++i) send(udp, query.data(), query.size(), 0);
  send(udp, query.data(), 10, 0);  // not a record's size: never passed on
  std::vector<TGameRecord> told = Records();
  ASSERT_EQ(told.size(), TRelay::StrangerDatagramsPerSecond);
  EXPECT_EQ(told[0].Kind, TRecordKind::RelayDatagram);
  // The host answers the one who asked, and tries another address in vain.
  TGameRecord to = told[0];
  TGameRecord elsewhere = to;
  elsewhere.Port = static_cast<uint16_t>(to.Port + 1);
  for (const TGameRecord& h : {elsewhere, to}) {
    const TGameRecordBytes header = EncodeGameRecord(h);
    send(Host, header.data(), header.size(), 0);
    send(Host, query.data(), query.size(), 0);
  }
  Turns();
  uint8_t b[128];
  EXPECT_EQ(recv(udp, b, sizeof b, MSG_DONTWAIT), static_cast<ssize_t>(GameRecordSize));
  EXPECT_LT(recv(udp, b, sizeof b, MSG_DONTWAIT), 0);  // only the one
  Now += 1000;
  for (int i = 0; i < 10; ++i) send(udp, query.data(), query.size(), 0);
  EXPECT_EQ(Records().size(), TRelay::StrangerDatagramsPerSecond);
}

TEST_F(RelayTest, AGameFindsNoPortWhenTheRangeIsTakenAndTheHostComingBackKeepsIt) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  Keep(pair[0]);
  EXPECT_FALSE(Relay->TakeControl(pair[1], MappedIpv4(0x0A000001), Game(TRecordKind::RelayAsk, 9001), Now));
  close(pair[1]);  // left to the caller
  // The same host and game again: the old control connection gives way.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  Keep(pair[0]);
  EXPECT_TRUE(Relay->TakeControl(pair[1], Loopback, Game(TRecordKind::RelayAsk, 9000), Now));
  EXPECT_EQ(Ended, 1);
  EXPECT_TRUE(Closed(Host));
  EXPECT_EQ(Relay->Games(), 1u);
}

// The host's refresh keeps its game listed: told at the turn's own time, which the game
// table compares its times with (a later one would read as a game silent for ever).
TEST_F(RelayTest, ARefreshIsToldAtTheTurnsTimeAndKeepsTheHostsPort) {
  uint32_t toldAt = 0;
  Relay->OnRefresh = [&](const std::array<uint8_t, 16>& host, const TGameRecord& game, uint32_t now) {
    EXPECT_EQ(host, Loopback);
    EXPECT_EQ(game.Port, 9000);
    toldAt = now;
  };
  Now += TRelay::ControlIdleMs - 1;
  const TGameRecordBytes refresh = EncodeGameRecord(Game(TRecordKind::RelayAsk, 9000));
  send(Host, refresh.data(), refresh.size(), 0);
  Turns(1);
  EXPECT_EQ(toldAt, Now);
  Now += TRelay::ControlIdleMs - 1;
  Turns(1);
  EXPECT_EQ(Relay->Games(), 1u);
}

TEST_F(RelayTest, AHostSilentTooLongLosesItsPortAndItsCallers) {
  int caller = -1;
  Joined(caller);
  Now += TRelay::ControlIdleMs - 1;
  Turns(1);
  EXPECT_EQ(Relay->Games(), 1u);
  Now += 1;
  Turns(1);
  EXPECT_EQ(Relay->Games(), 0u);
  EXPECT_EQ(Ended, 1);
  EXPECT_TRUE(Closed(caller));
  EXPECT_TRUE(Closed(Host));
  EXPECT_EQ(Relay->PortOf(Loopback, 9000), 0);
}

}  // namespace
