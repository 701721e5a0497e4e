// Who asks the router: a person's game by default, unless the settings say no; a
// headless or scripted run (a test, a bot) never, unless --port-mapping says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Preferences.h"

namespace {

TEST(PortMappingChoice, APersonsGameAsksTheRouterAndNoTestOrBotDoesUnlessTold) {
  TSettings on, off;
  off.PortMapping = false;
  on.PortMapping = true;
  const struct {
    std::vector<const char*> Args;
    const TSettings& Settings;
    bool Asks;
  } cases[] = {
      {{}, TSettings{}, true},
      {{}, on, true},
      {{}, off, false},
      {{"--lobby", "lobby.example.org"}, TSettings{}, true},
      {{"--headless"}, on, false},
      {{"--host"}, on, false},
      {{"--practice", "3"}, on, false},
      {{"--host", "--bot", "1"}, on, false},
      {{"--frames", "100"}, on, false},
      {{"--headless", "--host", "--port-mapping"}, off, true},
      {{"--port-mapping"}, off, true},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv{const_cast<char*>("kerblam")};
    std::string line;
    for (const char* a : c.Args) {
      argv.push_back(const_cast<char*>(a));
      line += std::string(" ") + a;
    }
    TOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << line << ": " << error;
    EXPECT_EQ(PortMappingWanted(options, c.Settings), c.Asks) << line;
  }
}

}  // namespace
