#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

// The rules run alike on every machine and in tests: no window, no sockets, no clock,
// no random numbers of their own. Only the standard library and the layers below.
bool Forbidden(const std::string& header) {
  static const std::regex banned(
      R"(^(SDL.*|.*/SDL.*|sys/socket\.h|netinet/.*|arpa/.*|poll\.h|sys/poll\.h|chrono|ctime|time\.h|sys/time\.h|random|thread|platform/.*|net/.*|screens/.*|app/.*)$)");
  return std::regex_match(header, banned);
}

TEST(LayerTest, BanListCatchesWhatItShould) {
  for (const char* h : {"SDL.h", "SDL2/SDL.h", "sys/socket.h", "netinet/in.h", "poll.h", "chrono", "ctime",
                        "time.h", "random", "platform/Clock.h", "net/Lockstep.h"}) {
    EXPECT_TRUE(Forbidden(h)) << h;
  }
  for (const char* h : {"battle/Random.h", "common/Quad.h", "types/Types.h", "array", "cstdint"}) {
    EXPECT_FALSE(Forbidden(h)) << h;
  }
}

TEST(LayerTest, RulesIncludeNoPlatformHeaders) {
  const std::filesystem::path dir = std::filesystem::path(KERBLAM_SOURCE_DIR) / "src" / "battle";
  const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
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
        EXPECT_FALSE(Forbidden(m[1].str())) << entry.path().filename() << ": " << line;
      }
    }
  }
  ASSERT_GT(files, 0) << "no sources found in " << dir;
}

}  // namespace
