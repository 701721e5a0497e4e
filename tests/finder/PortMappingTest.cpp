// Asking the router, with routers of the test's own: the first protocol that maps wins,
// the mapping is renewed at half its lease by the same one and removed when hosting
// stops, a router that forgets it is asked again at once, and one that maps nothing is
// left alone for a while; on its thread, the mapping comes without the caller waiting
// and is removed when the mapper ends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "finder/PortMapping.h"
#include "platform/Clock.h"

namespace {

// A router that answers as the test says and writes down what it was asked.
class TFakeProtocol : public TMappingProtocol {
 public:
  TFakeProtocol(const char* name, std::vector<std::string>& log) : Label(name), Log(log) {}
  const char* Name() const override { return Label; }
  TMappingReply Map(uint16_t port, uint32_t leaseS) override {
    // A slow router: the answer waits until the test lets it go (20 s at most).
    for (const uint32_t start = TickMs(); Hold && TickMs() - start < 20000;) std::this_thread::yield();
    Log.push_back(std::string(Label) + " map " + std::to_string(port) + " " + std::to_string(leaseS));
    return Answer;
  }
  void Unmap(uint16_t port, uint16_t externalPort) override {
    Log.push_back(std::string(Label) + " unmap " + std::to_string(port) + " " + std::to_string(externalPort));
  }
  TMappingReply Answer;
  std::atomic<bool> Hold = false;

 private:
  const char* Label;
  std::vector<std::string>& Log;
};

struct TRouters {
  std::vector<std::string> Log;
  TFakeProtocol* Upnp = nullptr;
  TFakeProtocol* Pmp = nullptr;
  std::vector<std::unique_ptr<TMappingProtocol>> Make() {
    std::vector<std::unique_ptr<TMappingProtocol>> p;
    p.push_back(std::make_unique<TFakeProtocol>("upnp", Log));
    p.push_back(std::make_unique<TFakeProtocol>("pmp", Log));
    Upnp = static_cast<TFakeProtocol*>(p[0].get());
    Pmp = static_cast<TFakeProtocol*>(p[1].get());
    return p;
  }
  // What was asked since the last look.
  std::vector<std::string> Take() { return std::exchange(Log, {}); }
};

using Lines = std::vector<std::string>;

TEST(PortMappingPlan, MapsWithTheFirstThatAnswersRenewsAtHalfTheLeaseAndRemovesWhenHostingStops) {
  TRouters r;
  TPortMappingPlan plan(r.Make());
  r.Pmp->Answer = {true, 40000, 0xC6336401u, 600};  // 198.51.100.1, a lease of 10 min
  EXPECT_EQ(plan.Step(0, 0), 3600000u);  // nothing hosted: nothing asked
  EXPECT_TRUE(r.Take().empty());
  EXPECT_EQ(plan.Step(8931, 1000), 300000u);
  EXPECT_EQ(r.Take(), (Lines{"upnp map 8931 1200", "pmp map 8931 1200"}));
  EXPECT_EQ(plan.MappedPort(), 8931);
  EXPECT_EQ(plan.ExternalPort(), 40000);
  EXPECT_STREQ(plan.MappedBy(), "pmp");
  EXPECT_FALSE(plan.BehindAnotherTranslation());
  EXPECT_EQ(plan.Step(8931, 300999), 1u);
  EXPECT_TRUE(r.Take().empty());
  plan.Step(8931, 301000);
  EXPECT_EQ(r.Take(), (Lines{"pmp map 8931 1200"}));  // the same protocol renews it
  // Hosting stops: removed, with the port the router gave.
  EXPECT_EQ(plan.Step(0, 302000), 3600000u);
  EXPECT_EQ(r.Take(), (Lines{"pmp unmap 8931 40000"}));
  EXPECT_EQ(plan.MappedPort(), 0);
  EXPECT_EQ(plan.ExternalPort(), 0);
  // Another port: mapped afresh; a change of port removes the old one first.
  r.Upnp->Answer = {true, 0, 0, 0};  // the same port outside, the lease asked for
  plan.Step(9000, 303000);
  plan.Step(9001, 304000);
  EXPECT_EQ(r.Take(), (Lines{"upnp map 9000 1200", "upnp unmap 9000 9000", "upnp map 9001 1200"}));
  EXPECT_EQ(plan.ExternalPort(), 9001);
}

TEST(PortMappingPlan, ARouterThatForgetsIsAskedAgainAtOnceAndNoneThatMapsIsLeftAloneAWhile) {
  TRouters r;
  TPortMappingPlan plan(r.Make());
  r.Upnp->Answer = {true, 8931, 0, 1200};
  plan.Step(8931, 0);
  r.Take();
  r.Upnp->Answer = {};
  r.Pmp->Answer = {true, 8931, 0, 1200};
  plan.Step(8931, 600000);  // the renewal fails: NAT-PMP is asked in the same step
  EXPECT_EQ(r.Take(), (Lines{"upnp map 8931 1200", "upnp map 8931 1200", "pmp map 8931 1200"}));
  EXPECT_STREQ(plan.MappedBy(), "pmp");
  // Nothing maps: asked once, then not again before RetryMs, however often stepped.
  r.Pmp->Answer = {};
  const uint32_t lost = 1200000;
  EXPECT_EQ(plan.Step(8931, lost), TPortMappingPlan::RetryMs);
  EXPECT_EQ(r.Take(), (Lines{"pmp map 8931 1200", "upnp map 8931 1200", "pmp map 8931 1200"}));
  EXPECT_EQ(plan.MappedPort(), 0);
  for (uint32_t t = lost; t < lost + TPortMappingPlan::RetryMs; t += 1000) plan.Step(8931, t);
  EXPECT_TRUE(r.Take().empty());
  plan.Step(8931, lost + TPortMappingPlan::RetryMs);
  EXPECT_EQ(r.Take(), (Lines{"upnp map 8931 1200", "pmp map 8931 1200"}));
  // A new hosting is asked for at once.
  plan.Step(0, lost + TPortMappingPlan::RetryMs + 1);
  plan.Step(8931, lost + TPortMappingPlan::RetryMs + 2);
  EXPECT_EQ(r.Take().size(), 2u);
}

// A router whose own outside address is private or shared sits behind another
// translation: its mapping does not reach the internet.
TEST(PortMappingPlan, APrivateOutsideAddressMeansAnotherTranslationFurtherOut) {
  const struct {
    uint32_t Address;
    bool Private;
  } cases[] = {{0x0A000001u, true},  {0xAC100001u, true},  {0xAC1F0001u, true},  {0xAC200001u, false},
               {0xC0A80101u, true},  {0x64400001u, true},  {0x647F0001u, true},  {0x64800001u, false},
               {0xC6336401u, false}, {0x08080808u, false}, {0x7F000001u, true},  {0xA9FE0001u, true}};
  for (const auto& c : cases) EXPECT_EQ(IsPrivateIpv4(c.Address), c.Private) << std::hex << c.Address;
  TRouters r;
  TPortMappingPlan plan(r.Make());
  r.Upnp->Answer = {true, 8931, 0x64400001u, 1200};  // 100.64.0.1: carrier-grade NAT
  plan.Step(8931, 0);
  EXPECT_TRUE(plan.BehindAnotherTranslation());
}

TEST(PortMapper, MapsOnItsOwnThreadAndRemovesTheMappingWhenItEnds) {
  TRouters r;
  std::vector<std::string>* log = &r.Log;
  {
    auto protocols = r.Make();
    r.Upnp->Answer = {true, 41000, 0, 1200};
    r.Upnp->Hold = true;
    TPortMapper mapper(std::move(protocols));
    mapper.Want(8931);
    // While the router is being asked, the port is not settled: the announcement waits.
    EXPECT_FALSE(mapper.Settled(8931));
    EXPECT_EQ(mapper.ExternalPort(8931), 0);
    r.Upnp->Hold = false;
    const uint32_t start = TickMs();
    while (!mapper.Settled(8931) && TickMs() - start < 20000) std::this_thread::yield();
    EXPECT_TRUE(mapper.Settled(8931));
    EXPECT_EQ(mapper.ExternalPort(8931), 41000);
    EXPECT_EQ(mapper.ExternalPort(9000), 0);
    EXPECT_FALSE(mapper.Settled(9000));
  }
  // The thread has ended (joined): what it asked is all there.
  EXPECT_EQ(*log, (Lines{"upnp map 8931 1200", "upnp unmap 8931 41000"}));
}

}  // namespace
