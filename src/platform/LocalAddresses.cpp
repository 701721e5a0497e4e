/*
 * Walks the system's interface list, keeps what passes ReachableAddress, and formats an address
 * for display. The two families are gathered apart and joined at the end, which is what puts IPv4
 * first.
 */
#include "platform/LocalAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

bool ReachableAddress(const TLocalAddress& a) {
  if (!a.V6) return a.Bytes[0] != 0 && a.Bytes[0] != 127;
  // The mask keeps the top three bits, which are 001 throughout 2000::/3: first bytes 0x20 to 0x3F
  // pass, while 0xFE (link-local) gives 0xE0 and fails.
  return (a.Bytes[0] & 0xE0) == 0x20;
}

std::vector<TLocalAddress> ReachableLocalAddresses() {
  std::vector<TLocalAddress> v4, v6;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface may be listed with no address, so the null test must precede any read of
    // sa_family.
    if (i->ifa_addr == nullptr || (i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    TLocalAddress a;
    if (i->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      std::memcpy(a.Bytes.data(), &in->sin_addr, 4);
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      a.V6 = true;
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
      std::memcpy(a.Bytes.data(), &in6->sin6_addr, 16);
    } else {
      continue;
    }
    if (!ReachableAddress(a)) continue;
    std::vector<TLocalAddress>& to = a.V6 ? v6 : v4;
    // Comparing Bytes is enough, as each list holds one family and the bytes IPv4 leaves unused
    // stay zero.
    const bool seen = std::any_of(to.begin(), to.end(), [&a](const TLocalAddress& b) { return b.Bytes == a.Bytes; });
    if (!seen) to.push_back(a);
  }
  freeifaddrs(list);
  v4.insert(v4.end(), v6.begin(), v6.end());
  return v4;
}

std::string AddressWithPort(const TLocalAddress& a, int port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (inet_ntop(a.V6 ? AF_INET6 : AF_INET, a.Bytes.data(), text, sizeof text) == nullptr) return {};
  // Appended piece by piece: GCC 12 takes `"[" + text` for an overlapping copy in a
  // release build (a false -Wrestrict).
  std::string out;
  if (a.V6) out += '[';
  out += text;
  if (a.V6) out += ']';
  out += ':';
  out += std::to_string(port);
  return out;
}
