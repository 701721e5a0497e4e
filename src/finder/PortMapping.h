// Asking the local router to forward the game's port: UPnP IGD first, NAT-PMP next,
// for TCP and UDP, with a lease (a crashed host's mapping expires by itself), renewed
// at half the lease while the machine hosts and removed when it stops. The router's
// calls block for seconds, so they run on a thread of their own; the frame loop only
// says which port it wants and reads what was mapped.
//
// Never in a headless or scripted run unless asked for (--port-mapping): no test or bot
// sends router discovery to the machine's real network.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/RouterPorts.h"

// What to ask of the protocols and when, apart from threads and clocks: each Step is
// given the time and the port wanted (0: none), calls what is due, and says when it
// is due again.
class TPortMappingPlan {
 public:
  static constexpr uint32_t LeaseS = 1200;
  static constexpr uint32_t RetryMs = 120000;  // after every protocol failed

  explicit TPortMappingPlan(std::vector<std::unique_ptr<TMappingProtocol>> protocols);
  // Returns the milliseconds until the next step is due (for a wait; a change of the
  // port wanted is due at once).
  uint32_t Step(uint16_t wanted, uint32_t now);

  // The port mapped now and what the router told of it; 0 when none is.
  uint16_t MappedPort() const { return Mapped ? Port : 0; }
  uint16_t ExternalPort() const { return Mapped ? External : 0; }
  uint32_t ExternalAddress() const { return Mapped ? Address : 0; }
  const char* MappedBy() const { return Mapped ? Protocols[By]->Name() : ""; }
  // The router's own outside address is a private or shared one: a second translation
  // further out (carrier-grade NAT), which the mapping does not pass.
  bool BehindAnotherTranslation() const;

 private:
  bool MapWithAny(uint16_t port, uint32_t now);
  void Unmap();
  std::vector<std::unique_ptr<TMappingProtocol>> Protocols;
  bool Mapped = false;
  size_t By = 0;
  uint16_t Port = 0, External = 0;
  uint32_t Address = 0;
  uint32_t RenewMs = 0;
  // A port every protocol failed for, and when to try again.
  uint16_t FailedPort = 0;
  uint32_t RetryAtMs = 0;
};

// Whether an IPv4 address (host byte order) is private, shared (100.64/10) or local:
// never one the internet reaches.
bool IsPrivateIpv4(uint32_t address);

// The plan on a thread of its own, for the frame loop: Want is cheap and never waits
// for the router.
class TPortMapper {
 public:
  explicit TPortMapper(std::vector<std::unique_ptr<TMappingProtocol>> protocols);
  // Removes the mapping (waiting for the router's answer) and ends the thread.
  ~TPortMapper();
  void Want(uint16_t port);
  // The external port mapped for `port`; 0 while it is not.
  uint16_t ExternalPort(uint16_t port) const;
  // The router's outside address (IPv4, host byte order) while `port` is mapped; 0 when
  // it is not or the router did not say.
  uint32_t ExternalAddress(uint16_t port) const;
  // Whether the router has been asked for `port` and has answered (or failed to).
  bool Settled(uint16_t port) const;

 private:
  void Run();
  TPortMappingPlan Plan;
  mutable std::mutex Lock;
  std::condition_variable Wake;
  uint16_t Wanted = 0;
  uint16_t MappedWanted = 0, External = 0;
  uint32_t Address = 0;
  uint16_t SettledFor = 0;  // the port wanted when the last step ended
  bool Ending = false;
  std::thread Thread;
};

// The program's mapper, over the router's real protocols. Enabled once, at start-up,
// when this run may ask the router; PollPortMapping then keeps the hosted game's port
// mapped (called between frames) and StopPortMapping removes it at the end.
void EnablePortMapping();
void PollPortMapping();
void StopPortMapping();
// The external port to announce for the game's `port`: the router's, once mapped;
// else `port` itself.
uint16_t AnnouncedPort(uint16_t port);
// False while the router is still being asked for the game's `port` the first time:
// the announcement waits for it, so that the server's check from outside (due at the
// first announcement, then only a minute later) meets the mapping.
bool PortMappingSettled(uint16_t port);
// The router's outside address for the game's `port` while it is mapped (0: none, or
// not said), to hold against the address the matchmaking server hears the host from.
uint32_t MappedExternalAddress(uint16_t port);
// Whether the router forwards the game's `port` now.
bool PortMapped(uint16_t port);
