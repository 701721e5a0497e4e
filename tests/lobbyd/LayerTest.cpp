#include <gtest/gtest.h>

#include <regex>

#include "LayerIncludes.h"

namespace {

// The matchmaking server runs on a machine with no display: the wire, the platform's
// clock and text, and nothing of SDL, the game or its screens.
TEST(LayerTest, LobbyServerIncludesOnlyTheWireThePlatformAndItself) {
  ExpectNoBannedIncludes("lobbyd", std::regex(R"(^(SDL.*|.*/SDL.*|platform/(Window|Device|Sound|Keyboard|Gamepads|MessagePump|Font|FormControls)\.h|(types|prefs|common|battle|ai|session|link|finder|screens|scenes|app|net)/.*)$)"));
}

}  // namespace
