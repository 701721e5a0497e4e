// The matchmaking server's checks from outside, as an honest host counts them: each is
// a connection that left without a word, and three within a minute of each other get a
// source refused. The server's checks of one game, announced every 5 s for an hour and
// arriving at the host as late as a check may take, never get the server refused; the
// same checks a minute apart would.
#include <gtest/gtest.h>

#include <vector>

#include "lobbyd/LobbyServer.h"
#include "lobbyd/ReachCheck.h"
#include "session/Newcomers.h"
#include "wire/RecordFixture.h"

namespace {

// How late a check reaches the host: as late as the check waits and a second more for
// the way back, then half that, then at once, and again, so that runs of three checks
// come out as close together as they can.
uint32_t Lateness(size_t check) {
  const uint32_t most = TReachChecker::TimeoutMs + 1000;
  return most - static_cast<uint32_t>(check % 3) * most / 2;
}

// True when checks begun at `starts` get the server refused by the host.
bool HostRefusesServer(const std::vector<uint32_t>& starts) {
  TSourceStrikes strikes;
  const TSourceAddress server = MappedIpv4(0xC6120101u);
  for (size_t i = 0; i < starts.size(); ++i) {
    if (strikes.Strike(server, starts[i] + Lateness(i))) return true;
  }
  return false;
}

TEST(ReachCheckStrikes, TheServersChecksNeverGetItRefusedByAnHonestHost) {
  TGameRegistry registry;
  const auto host = MappedIpv4(0xC6120201u);
  std::vector<uint32_t> starts;
  for (uint32_t now = 0; now < 3600000; now += 5000) {
    registry.Announce(host, Game(TRecordKind::Announce, 8931), now);
    for (const TReachCheck& check : registry.ChecksDue(TReachChecker::MaxAtOnce, now)) {
      starts.push_back(now);
      registry.CheckEnded(check, true);
    }
  }
  ASSERT_GE(starts.size(), 3600000u / TGameRegistry::CheckEveryMs);
  EXPECT_FALSE(HostRefusesServer(starts));
  // Checks a minute apart, late by turns, come within a minute of each other.
  std::vector<uint32_t> everyMinute;
  for (uint32_t t = 0; t < 3600000; t += 60000) everyMinute.push_back(t);
  EXPECT_TRUE(HostRefusesServer(everyMinute));
}

}  // namespace
