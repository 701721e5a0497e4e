/*
 * Runs SplitHostPort over a table of texts, with 8931 as the port to use when a text names none. A
 * text with several colons and no brackets is one host, so fe80::1:2 keeps its last group and an
 * IPv6 address needs brackets to carry a port.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Resolver.h"

namespace {

TEST(SplitHostPort, HostsWithAndWithoutAPort) {
  struct Case {
    const char* Text;
    bool Ok;
    const char* Host;
    int Port;
  };
  // Ports 1 and 65535 pass while 0 and 65536 fail.
  const Case cases[] = {
      {"192.168.1.20", true, "192.168.1.20", 8931},
      {"192.168.1.20:9000", true, "192.168.1.20", 9000},
      {"games.example", true, "games.example", 8931},
      {"games.example:1", true, "games.example", 1},
      {"games.example:65535", true, "games.example", 65535},
      {"::1", true, "::1", 8931},
      {"fe80::1:2", true, "fe80::1:2", 8931},
      {"[::1]", true, "::1", 8931},
      {"[::1]:9000", true, "::1", 9000},
      {"", false, "", 0},
      {":9000", false, "", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:-1", false, "", 0},
      {"host:12a", false, "", 0},
      {"host:000009000", false, "", 0},
      {"[::1", false, "", 0},
      {"[]", false, "", 0},
      {"[::1]9000", false, "", 0},
      {"[::1]:", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host;
    int port = 0;
    EXPECT_EQ(SplitHostPort(c.Text, 8931, host, port), c.Ok) << c.Text;
    // A refused row checks the return value alone; its host and port are not compared.
    if (!c.Ok) continue;
    EXPECT_EQ(host, c.Host) << c.Text;
    EXPECT_EQ(port, c.Port) << c.Text;
  }
}

}  // namespace
