#include "prefs/Settings.h"

#include <cstdio>
#include <vector>

namespace {

TSettings Current;  // what is remembered now
TSettings Changed;  // what this run changed and has not yet saved
std::string Path;
bool MakeFolder = false;
bool WriteFailureTold = false;

constexpr size_t ProblemsShown = 3;
// How long a save waits for another run's save to end; saves take milliseconds.
constexpr int LockWaitMs = 2000;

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
  put(base.MusicVolume, over.MusicVolume);
  put(base.EffectsVolume, over.EffectsVolume);
  for (size_t i = 0; i < base.OtherPlayers.size(); ++i) {
    put(base.OtherPlayers[i].Name, over.OtherPlayers[i].Name);
    put(base.OtherPlayers[i].BodyType, over.OtherPlayers[i].BodyType);
    put(base.OtherPlayers[i].Colour, over.OtherPlayers[i].Colour);
  }
  for (size_t set = 0; set < base.KeyboardKeys.size(); ++set) put(base.KeyboardKeys[set], over.KeyboardKeys[set]);
  put(base.PadButtons, over.PadButtons);
}

// Under the lock, reads the file as it is now and writes this run's unsaved changes over
// it, so that what another run of the game saved meanwhile (a host and a client on one
// desktop) is kept, and for each key the later change wins.
bool SaveChanges(std::string& error) {
  const TSettingsLock lock(Path, true, MakeFolder, LockWaitMs);
  if (!lock.Held()) {
    error = lock.Error();
    return false;
  }
  std::string text;
  TSettings next = Current;
  switch (ReadSettingsFile(Path, text, error)) {
    case TSettingsRead::srRead: {
      std::vector<std::string> told;  // said at start-up; bad lines are dropped now
      next = ParseSettings(text, told);
      Overlay(next, Changed);
      break;
    }
    case TSettingsRead::srMissing:
      break;
    case TSettingsRead::srNotOurs: {
      const std::string why = error;
      std::string aside;
      if (!SetSettingsFileAside(Path, aside, error)) return false;
      std::fprintf(stderr, "kerblam: %s was no settings file (%s); it is kept as %s and the settings are saved anew\n",
                   Path.c_str(), why.c_str(), aside.c_str());
      break;
    }
    case TSettingsRead::srUnreadable:
      error = "cannot read it: " + error;  // and what it holds is not to be lost
      return false;
  }
  if (!WriteSettingsFile(Path, FormatSettings(next), false, error)) return false;
  Current = next;
  Changed = TSettings{};
  return true;
}

void Save() {
  if (Path.empty()) return;
  std::string error;
  if (SaveChanges(error) || WriteFailureTold) return;
  WriteFailureTold = true;
  std::fprintf(stderr, "kerblam: cannot save the settings to %s (%s); they are kept until the game ends\n",
               Path.c_str(), error.c_str());
}

// Sets one field, found by `field` in both the remembered and the changed settings;
// true when that changed it (the caller then saves).
template <typename T, typename F>
bool PutAt(F field, const T& value) {
  if (field(Current) == value) return false;
  field(Current) = value;
  field(Changed) = value;
  return true;
}
template <typename T>
bool Put(std::optional<T> TSettings::*field, const T& value) {
  return PutAt([field](TSettings& s) -> std::optional<T>& { return s.*field; }, value);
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
  {
    // A lock file is made by the first save; a save under way holds it, and then the
    // leftovers wait for the next start.
    const TSettingsLock lock(Path, false, false, 0);
    if (lock.Held()) RemoveStaleTemporaryFiles(Path);
  }
  std::string text, error;
  switch (ReadSettingsFile(Path, text, error)) {
    case TSettingsRead::srRead: {
      std::vector<std::string> problems;
      Current = ParseSettings(text, problems);
      TellProblems(problems);
      return;
    }
    case TSettingsRead::srMissing:
      return;
    case TSettingsRead::srNotOurs:
      std::fprintf(stderr, "kerblam: cannot read the settings %s (%s); the defaults are used, and a save keeps it as %s.bad\n",
                   Path.c_str(), error.c_str(), Path.c_str());
      return;
    case TSettingsRead::srUnreadable:
      std::fprintf(stderr, "kerblam: cannot read the settings %s (%s); the defaults are used and it is left as it is\n",
                   Path.c_str(), error.c_str());
      return;
  }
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

bool RememberProfile(int player, std::string_view utf8, uint8_t bodyType, uint32_t rgb) {
  if (player < 1 || player > MaxLocalPlayers || !ValidName(utf8) || bodyType > 3) return false;
  // The first player's fields are the settings' own, the others' in OtherPlayers.
  const auto at = static_cast<size_t>(player == 1 ? 0 : player - 2);
  const bool first = player == 1;
  const bool name = PutAt([=](TSettings& s) -> auto& { return first ? s.Name : s.OtherPlayers[at].Name; },
                          std::string(utf8));
  const bool body = PutAt([=](TSettings& s) -> auto& { return first ? s.BodyType : s.OtherPlayers[at].BodyType; },
                          bodyType);
  const bool colour = PutAt([=](TSettings& s) -> auto& { return first ? s.Colour : s.OtherPlayers[at].Colour; },
                            rgb & 0xFFFFFFu);
  return SaveIf(name || body || colour);
}

bool RememberControlBindings(const TControlBindings& bindings) {
  if (!UsableControlBindings(bindings)) return false;
  bool changed = false;
  for (size_t set = 0; set < KeyboardSetCount; ++set) {
    changed |= PutAt([set](TSettings& s) -> auto& { return s.KeyboardKeys[set]; }, bindings.Keyboard[set]);
  }
  changed |= Put(&TSettings::PadButtons, bindings.Pad);
  return SaveIf(changed);
}

TControlBindings RememberedControlBindings() {
  const TControlBindings defaults = DefaultControlBindings();
  TControlBindings b = defaults;
  for (size_t set = 0; set < KeyboardSetCount; ++set) {
    if (Current.KeyboardKeys[set]) b.Keyboard[set] = *Current.KeyboardKeys[set];
  }
  // The file's layout is checked as it is read; the pads share nothing with the keys.
  if (Current.PadButtons) b.Pad = *Current.PadButtons;
  const TPadButtons pads = b.Pad;
  if (UsableControlBindings(b)) return b;
  // Two sets that share a key (a file edited by hand): the first set as remembered and
  // the second by default, else both by default.
  b.Keyboard[1] = defaults.Keyboard[1];
  if (UsableControlBindings(b)) return b;
  b = defaults;
  b.Pad = pads;
  return b;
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

bool RememberVolumes(int music, int effects) {
  if (music < 0 || music > 10 || effects < 0 || effects > 10) return false;
  const bool m = Put(&TSettings::MusicVolume, music);
  const bool e = Put(&TSettings::EffectsVolume, effects);
  return SaveIf(m || e);
}

TVolumes RememberedVolumes() { return {Current.MusicVolume.value_or(6), Current.EffectsVolume.value_or(8)}; }

TPracticeChoice PracticeChoice() {
  return {Current.PracticeCount.value_or(3), Current.PracticeLevel.value_or(TAiLevel::Normal)};
}
