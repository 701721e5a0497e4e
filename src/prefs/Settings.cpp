#include "prefs/Settings.h"

#include <cstdio>
#include <vector>

namespace {

TSettings Current;
std::string Path;
bool MakeFolder = false;
bool WriteFailureTold = false;

constexpr size_t ProblemsShown = 3;

void Save() {
  if (Path.empty()) return;
  std::string error;
  if (WriteSettingsFile(Path, FormatSettings(Current), MakeFolder, error)) return;
  if (WriteFailureTold) return;
  WriteFailureTold = true;
  std::fprintf(stderr, "kerblam: cannot save the settings to %s (%s); they are kept until the game ends\n",
               Path.c_str(), error.c_str());
}

// Sets one field and saves when it changed.
template <typename T, typename V>
bool Set(std::optional<T>& field, const V& value) {
  if (field && *field == value) return true;
  field = value;
  Save();
  return true;
}

void TellProblems(const std::vector<std::string>& problems) {
  if (problems.empty()) return;
  std::string list;
  for (size_t i = 0; i < problems.size() && i < ProblemsShown; ++i) list += (i ? "; " : "") + problems[i];
  if (problems.size() > ProblemsShown) list += "; " + std::to_string(problems.size() - ProblemsShown) + " more";
  std::fprintf(stderr, "kerblam: %s: %s; the defaults stand in for those, the rest is used\n", Path.c_str(),
               list.c_str());
}

}  // namespace

void OpenSettings(const std::string& path, bool makeFolder) {
  Current = TSettings{};
  Path = path;
  MakeFolder = makeFolder;
  WriteFailureTold = false;
  if (Path.empty()) return;
  std::string text, error;
  bool exists = false;
  if (!ReadSettingsFile(Path, text, exists, error)) {
    std::fprintf(stderr, "kerblam: cannot read the settings %s (%s); the defaults are used\n", Path.c_str(),
                 error.c_str());
    return;
  }
  std::vector<std::string> problems;
  Current = ParseSettings(text, problems);
  TellProblems(problems);
}

const TSettings& RememberedSettings() { return Current; }
const std::string& SettingsPath() { return Path; }

bool RememberName(std::string_view utf8) {
  if (!ValidName(utf8)) return false;
  return Set(Current.Name, std::string(utf8));
}

bool RememberLook(uint8_t bodyType, uint32_t rgb) {
  if (bodyType > 3) return false;
  rgb &= 0xFFFFFFu;
  if (Current.BodyType == bodyType && Current.Colour == rgb) return true;
  Current.BodyType = bodyType;
  Current.Colour = rgb;
  Save();
  return true;
}

bool RememberJoinAddress(std::string_view utf8) {
  if (!ValidJoinAddress(utf8)) return false;
  return Set(Current.JoinAddress, std::string(utf8));
}

bool RememberWindow(int scale, bool fullScreen) {
  if (scale < 1 || scale > 16) return false;
  if (Current.WindowScale == scale && Current.FullScreen == fullScreen) return true;
  Current.WindowScale = scale;
  Current.FullScreen = fullScreen;
  Save();
  return true;
}

bool RememberPractice(int count, TPracticeLevel level) {
  if (count < 1 || count > 9) return false;
  if (Current.PracticeCount == count && Current.PracticeLevel == level) return true;
  Current.PracticeCount = count;
  Current.PracticeLevel = level;
  Save();
  return true;
}

bool RememberLobby(std::string_view hostPort) {
  if (!ValidLobby(hostPort)) return false;
  return Set(Current.Lobby, std::string(hostPort));
}

TPracticeChoice PracticeChoice() {
  return {Current.PracticeCount.value_or(3), Current.PracticeLevel.value_or(TPracticeLevel::Normal)};
}
