#include <gtest/gtest.h>

#include <regex>

#include "LayerIncludes.h"

namespace {

// The finder stands on the wire and the platform alone: no screens, scenes, sessions
// or SDL, so that the lobby and --find-games share it and tests run it by itself.
TEST(LayerTest, FinderIncludesOnlyTheWireThePlatformAndItself) {
  ExpectNoBannedIncludes("finder", std::regex(R"(^(SDL.*|.*/SDL.*|(types|prefs|common|battle|ai|session|link|lobbyd|screens|scenes|app|net)/.*)$)"));
}

}  // namespace
