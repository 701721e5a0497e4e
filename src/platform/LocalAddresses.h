// The addresses by which other machines may reach this one: every IPv4 address of an
// interface that is up, but for loopback, and every global IPv6 address.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TLocalAddress {
  bool V6 = false;
  std::array<uint8_t, 16> Bytes{};  // IPv4 in the first four
};

// Whether another machine could use the address: IPv4 but 0.0.0.0/8 and 127.0.0.0/8;
// IPv6 in the global unicast range 2000::/3 alone (no loopback, link-local, unique
// local, multicast or mapped IPv4).
bool ReachableAddress(const TLocalAddress& a);

// The reachable addresses of the interfaces that are up, IPv4 first, each once, in the
// system's order; none when the system cannot say.
std::vector<TLocalAddress> ReachableLocalAddresses();

// The address with a port as a friend would type it: "A.B.C.D:PORT" or "[V6]:PORT".
std::string AddressWithPort(const TLocalAddress& a, int port);
