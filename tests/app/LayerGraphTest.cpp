// The layers of src/, each a folder: every include of a layer's sources points down to a
// layer it may reach, so no circle can form; and the layers that must run without a
// window, sockets or a clock of their own include none of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "LayerIncludes.h"

namespace {

// Each layer and the layers it may include, besides itself.
const std::map<std::string, std::set<std::string>>& LayerGraph() {
  static const std::map<std::string, std::set<std::string>> graph = {
      {"types", {}},
      {"platform", {}},
      {"prefs", {"types", "platform"}},
      {"common", {"types", "platform", "prefs"}},
      {"battle", {"types", "common"}},
      {"ai", {"types", "battle"}},
      {"wire", {"types"}},
      {"session", {"types", "wire", "battle", "common"}},
      {"link", {"types", "session", "wire", "platform"}},
      {"finder", {"types", "wire", "platform"}},
      {"lobbyd", {"types", "wire", "platform"}},
      {"screens", {"types", "common", "prefs", "platform"}},
      {"scenes",
       {"types", "common", "prefs", "platform", "battle", "wire", "session", "link", "finder", "screens"}},
      {"app",
       {"types", "common", "prefs", "platform", "battle", "ai", "wire", "session", "link", "finder", "lobbyd",
        "screens", "scenes"}},
  };
  return graph;
}

// What may not be included at all: the window, sockets, polling, clocks and threads
// belong to the platform and the socket layer, never to the rules or the sessions.
const std::regex& NoPlatform() {
  static const std::regex r(
      R"(^(SDL.*|.*/SDL.*|sys/socket\.h|netinet/.*|arpa/.*|poll\.h|sys/poll\.h|chrono|ctime|time\.h|sys/time\.h|random|thread)$)");
  return r;
}
const std::regex& NoWindow() {
  static const std::regex r(R"(^(SDL.*|.*/SDL.*)$)");
  return r;
}
// The matchmaking server's machine has no display: nothing of SDL, not even through
// the platform's window, drawing, sound, input or text parts.
const std::regex& NoDisplay() {
  static const std::regex r(
      R"(^(SDL.*|.*/SDL.*|platform/(Window|Device|Sound|Keyboard|Gamepads|MessagePump|Font|FormControls)\.h)$)");
  return r;
}

TEST(LayerGraphTest, EveryFolderOfTheSourcesIsALayerOfTheTable) {
  const std::filesystem::path src = std::filesystem::path(KERBLAM_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::directory_iterator(src)) {
    if (!entry.is_directory()) continue;
    EXPECT_EQ(LayerGraph().count(entry.path().filename().string()), 1u) << entry.path().filename();
  }
}

TEST(LayerGraphTest, EveryIncludePointsDownTheTable) {
  for (const auto& [layer, allowed] : LayerGraph()) {
    SCOPED_TRACE(layer);
    std::string pattern = "^(";
    bool first = true;
    for (const auto& [other, unused] : LayerGraph()) {
      if (other == layer || allowed.count(other) != 0) continue;
      pattern += (first ? "" : "|") + other + "/.*";
      first = false;
    }
    pattern += ")$";
    ExpectNoBannedIncludes(layer.c_str(), std::regex(pattern));
  }
}

TEST(LayerGraphTest, TheTableHasNoCircle) {
  // No layer reaches itself through the layers it may include.
  std::map<std::string, std::set<std::string>> reach;
  for (int round = 0; round < 20; ++round) {
    for (const auto& [layer, allowed] : LayerGraph()) {
      for (const std::string& a : allowed) {
        reach[layer].insert(a);
        reach[layer].insert(reach[a].begin(), reach[a].end());
      }
    }
  }
  for (const auto& [layer, reached] : reach) EXPECT_EQ(reached.count(layer), 0u) << layer << " reaches itself";
}

TEST(LayerGraphTest, RulesSessionsAndWireUseNoWindowSocketOrClock) {
  for (const char* layer : {"types", "battle", "ai", "wire", "session"}) {
    SCOPED_TRACE(layer);
    // The record of found games prints addresses with the system's own converter.
    if (std::string(layer) == "wire") {
      ExpectNoBannedIncludes(layer, std::regex(R"(^(SDL.*|.*/SDL.*|poll\.h|chrono|ctime|time\.h|thread|random)$)"));
    } else {
      ExpectNoBannedIncludes(layer, NoPlatform());
    }
  }
  // The matchmaking server runs where there is no display; the finder serves the lobby
  // and --find-games alike.
  ExpectNoBannedIncludes("lobbyd", NoDisplay());
  ExpectNoBannedIncludes("finder", NoWindow());
}

}  // namespace
