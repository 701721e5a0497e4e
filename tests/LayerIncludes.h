// The layer checks: no source of a layer includes a header its layer may not reach.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

// Every #include of src/<layer>/*.cpp and *.h is matched against `banned`.
inline void ExpectNoBannedIncludes(const char* layer, const std::regex& banned) {
  const std::filesystem::path dir = std::filesystem::path(KERBLAM_SOURCE_DIR) / "src" / layer;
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
        EXPECT_FALSE(std::regex_match(m[1].str(), banned)) << entry.path().filename() << ": " << line;
      }
    }
  }
  ASSERT_GT(files, 0) << "no sources found in " << dir;
}
