// The check from outside on loopback: a port that listens is reached and the
// connection closed at once (the listener sees it come and go without a word); a port
// nobody listens on is not; never more checks at once than the bound.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "lobbyd/ReachCheck.h"
#include "platform/Clock.h"

namespace {

// A listening socket on a port of the system's choosing.
int ListenAnywhere(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 128) != 0) return -1;
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// Runs the checker's wait until `want` checks have ended (or 20 s pass).
std::vector<TReachChecker::TEnded> RunUntil(TReachChecker& checker, size_t want) {
  std::vector<TReachChecker::TEnded> ended;
  const uint32_t start = TickMs();
  while (ended.size() < want && TickMs() - start < 20000) {
    std::vector<pollfd> fds;
    checker.AddPollFds(fds);
    const int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), 100);
    for (const auto& e : checker.Take(ready > 0 ? fds.data() : nullptr, TickMs())) ended.push_back(e);
  }
  return ended;
}

TEST(ReachChecker, ReachesAListeningPortClosesAtOnceAndNotAPortNobodyListensOn) {
  uint16_t open = 0, closed = 0;
  const int listener = ListenAnywhere(open);
  const int gone = ListenAnywhere(closed);
  ASSERT_GE(listener, 0);
  ASSERT_GE(gone, 0);
  close(gone);  // nobody listens there any more
  TReachChecker checker;
  const auto loopback = MappedIpv4(0x7F000001u);
  ASSERT_TRUE(checker.Start({loopback, open}, TickMs()));
  ASSERT_TRUE(checker.Start({loopback, closed}, TickMs()));
  const auto ended = RunUntil(checker, 2);
  ASSERT_EQ(ended.size(), 2u);
  for (const auto& e : ended) EXPECT_EQ(e.Reached, e.Check.Port == open) << e.Check.Port;
  EXPECT_EQ(checker.Room(), TReachChecker::MaxAtOnce);
  // The listener's side: a connection that said nothing and has gone.
  const int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  char byte = 0;
  EXPECT_EQ(recv(accepted, &byte, 1, 0), 0);
  close(accepted);
  close(listener);
}

TEST(ReachChecker, RunsNoMoreThanItsBoundAtOnce) {
  uint16_t port = 0;
  const int listener = ListenAnywhere(port);
  ASSERT_GE(listener, 0);
  TReachChecker checker;
  for (size_t i = 0; i < TReachChecker::MaxAtOnce; ++i) {
    ASSERT_TRUE(checker.Start({MappedIpv4(0x7F000001u), port}, TickMs()));
  }
  EXPECT_EQ(checker.Room(), 0u);
  EXPECT_FALSE(checker.Start({MappedIpv4(0x7F000001u), port}, TickMs()));
  EXPECT_EQ(RunUntil(checker, TReachChecker::MaxAtOnce).size(), TReachChecker::MaxAtOnce);
  close(listener);
}

}  // namespace
