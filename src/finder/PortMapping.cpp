/*
 * Keeps one port forwarded by the local router and publishes what the router said of it.
 * TPortMappingPlan decides at each Step whether to unmap, renew, map afresh or wait, and returns
 * the milliseconds until it is due again. TPortMapper runs the plan on its own thread: Want passes
 * the port in and Run copies the results out, both under Lock, while the plan itself is touched by
 * that thread alone. The free functions at the end work on one mapper and have a plain answer for
 * when none was enabled.
 */
#include "finder/PortMapping.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "finder/Discovery.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t Idle = 3600000;  // nothing wanted: a wait until told otherwise

// The signed difference keeps the order right when the clock wraps: with when = 0xFFFFFFF0 and now
// = 0x10 it is 32, so the time has come. The two must lie less than 2^31 ms apart.
bool Before(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) < 0; }

std::string Dotted(uint32_t address) {
  const in_addr ip{htonl(address)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &ip, text, sizeof text);
  return text;
}

}  // namespace

bool IsPrivateIpv4(uint32_t a) {
  return (a >> 24) == 10 || (a >> 20) == (172u << 4 | 1) || (a >> 16) == (192u << 8 | 168) ||
         (a >> 22) == (100u << 2 | 1) || (a >> 24) == 127 || (a >> 16) == (169u << 8 | 254) || a == 0;
}

TPortMappingPlan::TPortMappingPlan(std::vector<std::unique_ptr<TMappingProtocol>> protocols)
    : Protocols(std::move(protocols)) {}

bool TPortMappingPlan::BehindAnotherTranslation() const { return Mapped && Address != 0 && IsPrivateIpv4(Address); }

bool TPortMappingPlan::MapWithAny(uint16_t port, uint32_t now) {
  for (size_t i = 0; i < Protocols.size(); ++i) {
    const TMappingReply r = Protocols[i]->Map(port, LeaseS);
    if (!r.Ok) continue;
    const bool news = !Mapped || By != i || Port != port;
    Mapped = true;
    By = i;
    Port = port;
    External = r.ExternalPort != 0 ? r.ExternalPort : port;
    Address = r.ExternalAddress;
    // Renewed at half the lease granted; a router's odd lease is kept within reason.
    const uint32_t lease = std::clamp<uint32_t>(r.LeaseS != 0 ? r.LeaseS : LeaseS, 30, 86400);
    // Half the lease in milliseconds: 1200 s gives 600000. The ceiling of 86400 s gives 43200000,
    // well inside what Before can compare.
    RenewMs = now + lease * 500;
    if (news) {
      std::fprintf(stderr, "kerblam: the router forwards port %u (outside: %s port %u, by %s)\n", port,
                   Address != 0 ? Dotted(Address).c_str() : "address unknown", External, Protocols[i]->Name());
      if (BehindAnotherTranslation()) {
        std::fprintf(stderr, "kerblam: the router's outside address %s is not the internet's: another "
                             "translation lies further out, which the mapping does not pass\n",
                     Dotted(Address).c_str());
      }
    }
    return true;
  }
  return false;
}

void TPortMappingPlan::Unmap() {
  Protocols[By]->Unmap(Port, External);
  std::fprintf(stderr, "kerblam: the router no longer forwards port %u\n", Port);
  Mapped = false;
}

uint32_t TPortMappingPlan::Step(uint16_t wanted, uint32_t now) {
  // The plan holds a single mapping, so the old port is given back before another is asked for.
  if (Mapped && Port != wanted) Unmap();
  // Another port, or none, forgets the failure, so a new port is asked for without waiting out the
  // old one's retry time.
  if (wanted != FailedPort) FailedPort = 0;
  if (wanted == 0) return Idle;
  if (Mapped) {
    if (Before(now, RenewMs)) return RenewMs - now;
    const uint16_t external = External;
    const TMappingReply r = Protocols[By]->Map(Port, LeaseS);
    if (r.Ok) {
      External = r.ExternalPort != 0 ? r.ExternalPort : Port;
      Address = r.ExternalAddress != 0 ? r.ExternalAddress : Address;
      RenewMs = now + std::clamp<uint32_t>(r.LeaseS != 0 ? r.LeaseS : LeaseS, 30, 86400) * 500;
      if (External != external) std::fprintf(stderr, "kerblam: the router now forwards port %u from %u\n", Port, External);
      return RenewMs - now;
    }
    Mapped = false;  // lost (a router restarted): every protocol is asked again
    std::fprintf(stderr, "kerblam: the router did not renew port %u\n", Port);
  }
  // A wake-up before the retry time only returns the rest: after a failure at 1000, a Step at
  // 61000 returns 60000.
  if (FailedPort == wanted && Before(now, RetryAtMs)) return RetryAtMs - now;
  if (MapWithAny(wanted, now)) return RenewMs - now;
  if (FailedPort != wanted) {
    std::fprintf(stderr, "kerblam: no router forwards port %u (asked by", wanted);
    for (size_t i = 0; i < Protocols.size(); ++i) std::fprintf(stderr, "%s %s", i > 0 ? "," : "", Protocols[i]->Name());
    std::fprintf(stderr, "); players on the internet reach this game only if it is forwarded by hand\n");
  }
  FailedPort = wanted;
  RetryAtMs = now + RetryMs;
  return RetryMs;
}

// Thread is the last member declared, so Run starts with the plan and the shared state already
// built.
TPortMapper::TPortMapper(std::vector<std::unique_ptr<TMappingProtocol>> protocols)
    : Plan(std::move(protocols)), Thread([this] { Run(); }) {}

TPortMapper::~TPortMapper() {
  {
    std::lock_guard<std::mutex> l(Lock);
    Ending = true;
  }
  Wake.notify_all();
  Thread.join();
}

void TPortMapper::Want(uint16_t port) {
  {
    std::lock_guard<std::mutex> l(Lock);
    if (Wanted == port) return;
    Wanted = port;
  }
  Wake.notify_all();
}

uint16_t TPortMapper::ExternalPort(uint16_t port) const {
  std::lock_guard<std::mutex> l(Lock);
  return port != 0 && MappedWanted == port ? External : 0;
}

uint32_t TPortMapper::ExternalAddress(uint16_t port) const {
  std::lock_guard<std::mutex> l(Lock);
  return port != 0 && MappedWanted == port ? Address : 0;
}

bool TPortMapper::Settled(uint16_t port) const {
  std::lock_guard<std::mutex> l(Lock);
  return SettledFor == port;
}

void TPortMapper::Run() {
  std::unique_lock<std::mutex> l(Lock);
  for (;;) {
    // Ending: one last step with nothing wanted removes the mapping.
    const uint16_t wanted = Ending ? 0 : Wanted;
    // Step can block for seconds on the router, so Lock is released meanwhile and Want and the
    // readers need not wait for it.
    l.unlock();
    const uint32_t wait = Plan.Step(wanted, TickMs());
    l.lock();
    MappedWanted = Plan.MappedPort();
    External = Plan.ExternalPort();
    Address = Plan.ExternalAddress();
    SettledFor = wanted;
    if (Ending && wanted == 0) return;
    // The condition is tested before sleeping too, so a Want or an end that came during Step is
    // acted on at once.
    Wake.wait_for(l, std::chrono::milliseconds(wait), [&] { return Ending || Wanted != wanted; });
  }
}

namespace {
std::unique_ptr<TPortMapper> Mapper;
}  // namespace

void EnablePortMapping() {
  if (!Mapper) Mapper = std::make_unique<TPortMapper>(RouterProtocols());
}

void PollPortMapping() {
  if (!Mapper) return;
  const std::optional<TGameRecord> hosted = HostedGame();
  Mapper->Want(hosted ? hosted->Port : 0);
}

void StopPortMapping() { Mapper.reset(); }

// Without a mapper there is no router to wait for, so the port counts as settled.
bool PortMappingSettled(uint16_t port) { return !Mapper || Mapper->Settled(port); }

bool PortMapped(uint16_t port) { return Mapper && Mapper->ExternalPort(port) != 0; }

uint32_t MappedExternalAddress(uint16_t port) { return Mapper ? Mapper->ExternalAddress(port) : 0; }

uint16_t AnnouncedPort(uint16_t port) {
  const uint16_t external = Mapper ? Mapper->ExternalPort(port) : 0;
  return external != 0 ? external : port;
}
