// Asking the local router to forward a port, by UPnP IGD (libminiupnpc) or NAT-PMP
// (libnatpmp). Every call blocks for up to a few seconds: callers keep them off any
// thread that must not wait.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// What a router answered to a request for a mapping.
struct TMappingReply {
  bool Ok = false;
  uint16_t ExternalPort = 0;
  uint32_t ExternalAddress = 0;  // IPv4, host byte order, as the router reports it; 0 unknown
  uint32_t LeaseS = 0;           // as granted; 0: the one asked for
};

// One way of asking the router; the tests give one of their own.
class TMappingProtocol {
 public:
  virtual ~TMappingProtocol() = default;
  virtual const char* Name() const = 0;
  // Maps `port` for TCP (and for UDP where the router allows) for `leaseS` seconds,
  // asking for the same external port.
  virtual TMappingReply Map(uint16_t port, uint32_t leaseS) = 0;
  virtual void Unmap(uint16_t port, uint16_t externalPort) = 0;
};

// The router's protocols, in the order to try them: UPnP IGD, then NAT-PMP.
std::vector<std::unique_ptr<TMappingProtocol>> RouterProtocols();
