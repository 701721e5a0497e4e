#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "LayerIncludes.h"

namespace {

// The rules run alike on every machine and in tests: no window, no sockets, no clock,
// no random numbers of their own. Only the standard library and the layers below.
const std::regex& RulesBanned() {
  static const std::regex banned(
      R"(^(SDL.*|.*/SDL.*|sys/socket\.h|netinet/.*|arpa/.*|poll\.h|sys/poll\.h|chrono|ctime|time\.h|sys/time\.h|random|thread|platform/.*|wire/.*|session/.*|link/.*|finder/.*|lobbyd/.*|scenes/.*|screens/.*|app/.*)$)");
  return banned;
}
bool Forbidden(const std::string& header) { return std::regex_match(header, RulesBanned()); }

TEST(LayerTest, BanListCatchesWhatItShould) {
  for (const char* h : {"SDL.h", "SDL2/SDL.h", "sys/socket.h", "netinet/in.h", "poll.h", "chrono", "ctime",
                        "time.h", "random", "platform/Clock.h", "session/Lockstep.h"}) {
    EXPECT_TRUE(Forbidden(h)) << h;
  }
  for (const char* h : {"battle/Random.h", "common/Quad.h", "types/Types.h", "array", "cstdint"}) {
    EXPECT_FALSE(Forbidden(h)) << h;
  }
}

TEST(LayerTest, RulesIncludeNoPlatformHeaders) { ExpectNoBannedIncludes("battle", RulesBanned()); }

}  // namespace
