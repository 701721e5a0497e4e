// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Names joined with operator/ become full paths in the folder, which the static helpers take to
// write and read files byte for byte.
struct TTempFolder {
  std::filesystem::path Path;

  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kerblam-test-XXXXXX").string();
    // mkdtemp fills in the X's in place; if it fails, Path stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) Path = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
  }
  // A copy's destructor would delete the folder while the other object still uses it.
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string operator/(const std::string& name) const { return (Path / name).string(); }

  static void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in a folder, to see that nothing was left behind.
  static std::string Listing(const std::string& folder) {
    std::string names;
    // The iteration order is unspecified, and each name is followed by a space: a lone file "a"
    // gives "a ".
    for (const auto& e : std::filesystem::directory_iterator(folder)) names += e.path().filename().string() + " ";
    return names;
  }
};
