#include "platform/RouterPorts.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>
#include <sys/select.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Clock.h"

namespace {

constexpr const char* Description = "Kerblam";

// UPnP IGD: the router is found once by SSDP (2 s at most) and asked over HTTP.
class TUpnpIgd : public TMappingProtocol {
 public:
  ~TUpnpIgd() override { Forget(); }
  const char* Name() const override { return "UPnP"; }

  TMappingReply Map(uint16_t port, uint32_t leaseS) override {
    if (!Find()) return {};
    const std::string p = std::to_string(port), lease = std::to_string(leaseS);
    if (UPNP_AddPortMapping(Urls.controlURL, Data.first.servicetype, p.c_str(), p.c_str(), Lan, Description, "TCP",
                            nullptr, lease.c_str()) != UPNPCOMMAND_SUCCESS) {
      Forget();  // the next attempt looks for the router afresh
      return {};
    }
    // The ability channel: welcome where the router allows, never needed.
    (void)UPNP_AddPortMapping(Urls.controlURL, Data.first.servicetype, p.c_str(), p.c_str(), Lan, Description, "UDP",
                              nullptr, lease.c_str());
    TMappingReply r{true, port, 0, leaseS};
    char outside[40] = {};
    in_addr a{};
    if (UPNP_GetExternalIPAddress(Urls.controlURL, Data.first.servicetype, outside) == UPNPCOMMAND_SUCCESS &&
        inet_pton(AF_INET, outside, &a) == 1) {
      r.ExternalAddress = ntohl(a.s_addr);
    }
    return r;
  }

  void Unmap(uint16_t, uint16_t externalPort) override {
    if (!Found) return;
    const std::string p = std::to_string(externalPort);
    UPNP_DeletePortMapping(Urls.controlURL, Data.first.servicetype, p.c_str(), "TCP", nullptr);
    UPNP_DeletePortMapping(Urls.controlURL, Data.first.servicetype, p.c_str(), "UDP", nullptr);
  }

 private:
  bool Find() {
    if (Found) return true;
    int error = 0;
    // Routers only, one search of 2 s: a search of every kind of device waits for each.
    // A router of the second version answers a search for the first.
    UPNPDev* devices = upnpDiscoverDevice("urn:schemas-upnp-org:device:InternetGatewayDevice:1", 2000, nullptr, nullptr,
                                          UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (devices == nullptr) return false;
    const int igd = UPNP_GetValidIGD(devices, &Urls, &Data, Lan, sizeof Lan);
    freeUPNPDevlist(devices);
    if (igd == 0) return false;
    Found = true;
    if (igd != 1) Forget();  // a device that is no connected router
    return Found;
  }
  void Forget() {
    if (Found) FreeUPNPUrls(&Urls);
    Found = false;
  }
  bool Found = false;
  UPNPUrls Urls{};
  IGDdatas Data{};
  char Lan[64] = {};
};

// NAT-PMP: one request to the default gateway, answered within 4 s or given up.
class TNatPmp : public TMappingProtocol {
 public:
  const char* Name() const override { return "NAT-PMP"; }

  TMappingReply Map(uint16_t port, uint32_t leaseS) override {
    natpmp_t n{};
    if (initnatpmp(&n, 0, 0) < 0) return {};
    TMappingReply r;
    natpmpresp_t answer{};
    if (sendnewportmappingrequest(&n, NATPMP_PROTOCOL_TCP, port, port, leaseS) >= 0 && Await(n, answer)) {
      r = {true, answer.pnu.newportmapping.mappedpublicport, 0, answer.pnu.newportmapping.lifetime};
      if (sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, port, r.ExternalPort, leaseS) >= 0) Await(n, answer);
      if (sendpublicaddressrequest(&n) >= 0 && Await(n, answer) && answer.type == NATPMP_RESPTYPE_PUBLICADDRESS) {
        r.ExternalAddress = ntohl(answer.pnu.publicaddress.addr.s_addr);
      }
    }
    closenatpmp(&n);
    return r;
  }

  void Unmap(uint16_t port, uint16_t externalPort) override {
    natpmp_t n{};
    if (initnatpmp(&n, 0, 0) < 0) return;
    natpmpresp_t answer{};
    // A lifetime of 0 removes a mapping.
    if (sendnewportmappingrequest(&n, NATPMP_PROTOCOL_TCP, port, externalPort, 0) >= 0) Await(n, answer);
    if (sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, port, externalPort, 0) >= 0) Await(n, answer);
    closenatpmp(&n);
  }

 private:
  // The answer to the request sent, the library resending meanwhile; false on an
  // error answer or after BudgetMs (the library alone would try for two minutes).
  static bool Await(natpmp_t& n, natpmpresp_t& answer) {
    constexpr uint32_t BudgetMs = 4000;
    const uint32_t start = TickMs();
    for (;;) {
      const uint32_t spent = TickMs() - start;
      if (spent >= BudgetMs) return false;
      timeval wait{};
      getnatpmprequesttimeout(&n, &wait);
      const long left = static_cast<long>(BudgetMs - spent) * 1000;
      if (wait.tv_sec * 1000000L + wait.tv_usec > left) wait = {left / 1000000, left % 1000000};
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(n.s, &fds);
      select(n.s + 1, &fds, nullptr, nullptr, &wait);
      const int rc = readnatpmpresponseorretry(&n, &answer);
      if (rc != NATPMP_TRYAGAIN) return rc >= 0 && answer.resultcode == 0;
    }
  }
};

}  // namespace

std::vector<std::unique_ptr<TMappingProtocol>> RouterProtocols() {
  std::vector<std::unique_ptr<TMappingProtocol>> protocols;
  protocols.push_back(std::make_unique<TUpnpIgd>());
  protocols.push_back(std::make_unique<TNatPmp>());
  return protocols;
}
