#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

// A computer player reads the game state and the rules, and presses buttons: no window,
// no sockets, no clock, no random numbers but its own seeded ones.
TEST(AiLayerTest, IncludesOnlyTheStateAndTheRules) {
  const std::regex banned(
      R"(^(SDL.*|.*/SDL.*|sys/socket\.h|netinet/.*|arpa/.*|poll\.h|sys/poll\.h|chrono|ctime|time\.h|sys/time\.h|random|thread|platform/.*|net/.*|screens/.*|app/.*|common/.*)$)");
  const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  const std::filesystem::path dir = std::filesystem::path(KERBLAM_SOURCE_DIR) / "src" / "ai";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_search(line, m, include)) {
        EXPECT_FALSE(std::regex_match(m[1].str(), banned)) << entry.path().filename() << ": " << line;
      }
    }
  }
  ASSERT_GT(files, 0) << "no sources found in " << dir;
}

}  // namespace
