// The addresses the host offers its friends: every non-loopback IPv4 address and the
// global IPv6 ones, written as the join screen takes them.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "platform/LocalAddresses.h"

namespace {

TLocalAddress Parse(const char* text) {
  TLocalAddress a;
  a.V6 = std::string(text).find(':') != std::string::npos;
  EXPECT_EQ(inet_pton(a.V6 ? AF_INET6 : AF_INET, text, a.Bytes.data()), 1) << text;
  return a;
}

TEST(LocalAddresses, OnlyAddressesAnotherMachineCanUseAreOffered) {
  const struct {
    const char* Address;
    bool Reachable;
  } cases[] = {
      {"192.168.1.20", true},   {"10.0.0.1", true},        {"198.18.0.1", true},   {"203.0.113.9", true},
      {"127.0.0.1", false},     {"127.1.2.3", false},      {"0.0.0.0", false},     {"2001:db8::5", true},
      {"2a00:1450::1", true},   {"::1", false},            {"fe80::1", false},     {"fd00::2", false},
      {"ff02::1", false},       {"::ffff:192.168.1.2", false}, {"::", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReachableAddress(Parse(c.Address)), c.Reachable) << c.Address;
}

TEST(LocalAddresses, WrittenWithThePortAsAFriendTypesThem) {
  EXPECT_EQ(AddressWithPort(Parse("192.168.1.20"), 8931), "192.168.1.20:8931");
  EXPECT_EQ(AddressWithPort(Parse("2001:db8::5"), 40000), "[2001:db8::5]:40000");
}

// What this machine has: never loopback, IPv4 before IPv6, each address once.
TEST(LocalAddresses, TheMachinesOwnAreReachableIpv4FirstAndEachOnce) {
  const std::vector<TLocalAddress> mine = ReachableLocalAddresses();
  bool v6Seen = false;
  for (size_t i = 0; i < mine.size(); ++i) {
    EXPECT_TRUE(ReachableAddress(mine[i])) << AddressWithPort(mine[i], 1);
    EXPECT_FALSE(v6Seen && !mine[i].V6) << "IPv4 first";
    v6Seen = v6Seen || mine[i].V6;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(mine[i].Bytes, mine[j].Bytes);
  }
}

}  // namespace
