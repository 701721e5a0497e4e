#include <gtest/gtest.h>

#include <regex>

#include "LayerIncludes.h"

namespace {

// A computer player reads the game state and the rules, and presses buttons: no window,
// no sockets, no clock, no random numbers but its own seeded ones.
TEST(AiLayerTest, IncludesOnlyTheStateAndTheRules) {
  const std::regex banned(
      R"(^(SDL.*|.*/SDL.*|sys/socket\.h|netinet/.*|arpa/.*|poll\.h|sys/poll\.h|chrono|ctime|time\.h|sys/time\.h|random|thread|platform/.*|wire/.*|session/.*|link/.*|finder/.*|lobbyd/.*|scenes/.*|screens/.*|app/.*|common/.*)$)");
  ExpectNoBannedIncludes("ai", banned);
}

}  // namespace
