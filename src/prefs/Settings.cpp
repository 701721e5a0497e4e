#include "prefs/Settings.h"

#include <cstdio>
#include <vector>

namespace {

TSettings Current;  // what is remembered now
TSettings Changed;  // what this run remembered itself, written over what the file holds
std::string Path;
bool MakeFolder = false;
bool WriteFailureTold = false;

constexpr size_t ProblemsShown = 3;

void Overlay(TSettings& base, const TSettings& over) {
  auto put = [](auto& to, const auto& from) {
    if (from) to = from;
  };
  put(base.Name, over.Name);
  put(base.BodyType, over.BodyType);
  put(base.Colour, over.Colour);
  put(base.JoinAddress, over.JoinAddress);
  put(base.WindowScale, over.WindowScale);
  put(base.FullScreen, over.FullScreen);
  put(base.PracticeCount, over.PracticeCount);
  put(base.PracticeLevel, over.PracticeLevel);
  put(base.Lobby, over.Lobby);
}

// Writes this run's changes over what the file holds now, so that what another run of
// the game saved meanwhile (a host and a client on one desktop) is kept too.
void Save() {
  if (Path.empty()) return;
  std::string text, error;
  bool exists = false;
  TSettings next = Current;
  if (ReadSettingsFile(Path, text, exists, error) && exists) {
    std::vector<std::string> told;  // said at start-up; bad lines are dropped now
    next = ParseSettings(text, told);
    Overlay(next, Changed);
  }
  if (WriteSettingsFile(Path, FormatSettings(next), MakeFolder, error)) {
    Current = next;
    return;
  }
  if (WriteFailureTold) return;
  WriteFailureTold = true;
  std::fprintf(stderr, "kerblam: cannot save the settings to %s (%s); they are kept until the game ends\n",
               Path.c_str(), error.c_str());
}

// Sets one field; true when that changed it (the caller then saves).
template <typename T>
bool Put(std::optional<T> TSettings::*field, const T& value) {
  if (Current.*field == value) return false;
  Current.*field = value;
  Changed.*field = value;
  return true;
}

bool SaveIf(bool changed) {
  if (changed) Save();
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
  Changed = TSettings{};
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
  return SaveIf(Put(&TSettings::Name, std::string(utf8)));
}

bool RememberLook(uint8_t bodyType, uint32_t rgb) {
  if (bodyType > 3) return false;
  // Both fields are set before the one write.
  const bool body = Put(&TSettings::BodyType, bodyType);
  const bool colour = Put(&TSettings::Colour, rgb & 0xFFFFFFu);
  return SaveIf(body || colour);
}

bool RememberJoinAddress(std::string_view utf8) {
  if (!ValidJoinAddress(utf8)) return false;
  return SaveIf(Put(&TSettings::JoinAddress, std::string(utf8)));
}

bool RememberWindow(int scale, bool fullScreen) {
  if (scale < 1 || scale > 16) return false;
  const bool size = Put(&TSettings::WindowScale, scale);
  const bool full = Put(&TSettings::FullScreen, fullScreen);
  return SaveIf(size || full);
}

bool RememberPractice(int count, TAiLevel level) {
  if (count < 1 || count > 9) return false;
  const bool many = Put(&TSettings::PracticeCount, count);
  const bool strong = Put(&TSettings::PracticeLevel, level);
  return SaveIf(many || strong);
}

bool RememberLobby(std::string_view hostPort) {
  if (!ValidLobby(hostPort)) return false;
  return SaveIf(Put(&TSettings::Lobby, std::string(hostPort)));
}

TPracticeChoice PracticeChoice() {
  return {Current.PracticeCount.value_or(3), Current.PracticeLevel.value_or(TAiLevel::Normal)};
}
