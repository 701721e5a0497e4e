/*
 * Turns the command line, the environment and the remembered settings into the globals a run
 * starts with. StartPreferences picks a settings path, opens it and then chooses the language;
 * ApplyRememberedSettings afterwards copies what was remembered into LocalPlayer, the practice
 * choices and the matchmaking server. Fields the settings lack leave the player's current values
 * alone, so the defaults must be in place before that call.
 */
#include "app/Preferences.h"

#include <cstdio>
#include <cstdlib>

#include "app/AssetFolders.h"
#include "app/MainForm.h"
#include "app/Options.h"
#include "finder/Matchmaking.h"
#include "platform/Sjis.h"
#include "prefs/Settings.h"
#include "screens/Setting.h"
#include "screens/Lobby.h"
#include "types/GameState.h"

namespace {

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

// The first match wins: --config, even in a scripted run, then no file for a scripted run, then
// the two environment folders. With XDG_CONFIG_HOME=conf and HOME=/home/a the relative value is
// skipped and the result is /home/a/.config/kerblam/settings.ini.
std::string SettingsFileFor(const TOptions& options, const TGetEnv& getenv, bool& ownFolder) {
  ownFolder = false;
  if (!options.ConfigPath.empty()) return options.ConfigPath;
  if (ScriptedRun(options)) return "";
  ownFolder = true;
  // Relative values are to be ignored, as the desktop's rules for this variable say.
  if (const char* config = getenv("XDG_CONFIG_HOME"); Absolute(config)) {
    return std::string(config) + "/kerblam/settings.ini";
  }
  if (const char* home = getenv("HOME"); Absolute(home)) return std::string(home) + "/.config/kerblam/settings.ini";
  return "";
}

void StartPreferences(const TOptions& options) {
  const TGetEnv getenv = [](const char* name) { return std::getenv(name); };
  bool ownFolder = false;
  const std::string path = SettingsFileFor(options, getenv, ownFolder);
  // An empty path is also the normal result for a scripted run, so only a run that wanted a file
  // gets the warning.
  if (path.empty() && options.ConfigPath.empty() && !ScriptedRun(options)) {
    std::fprintf(stderr, "kerblam: neither XDG_CONFIG_HOME nor HOME names a folder; settings are not remembered\n");
  }
  OpenSettings(path, ownFolder);

  const TLanguage language = ChooseLanguage(options.Language, getenv);
  std::string error;
  if (!UseLanguage(language, CatalogueFolders(ProgramDirectory(), InstalledLocaleDir()), error)) {
    std::fprintf(stderr, "kerblam: the English texts are missing (%s); the screens stay in Japanese\n", error.c_str());
  }
}

void ApplyRememberedSettings() {
  const TSettings& s = RememberedSettings();
  if (s.Name) {
    // The copy's length comes from TNameBytes, so LocalPlayer.Name must have room for all of it.
    const TNameBytes name = StoreName(*s.Name);
    std::copy(name.begin(), name.end(), LocalPlayer.Name);
  }
  if (s.BodyType) LocalPlayer.BodyType = *s.BodyType;
  // Forces the top byte to opaque: 0x3366CC becomes 0xFF3366CC.
  if (s.Colour) LocalPlayer.Colour = 0xFF000000u | *s.Colour;
  const TPracticeChoice practice = PracticeChoice();
  PracticeCount = practice.Count;
  PracticeLevel = practice.Level;
  // The matchmaking server: --lobby names it for this run and is remembered for the next;
  // without it, the one remembered is used.
  if (!Options.Lobby.empty()) {
    if (!RememberLobby(Options.Lobby)) {
      std::fprintf(stderr, "kerblam: the matchmaking server %s cannot be kept in the settings; it is used for this run only\n",
                   Options.Lobby.c_str());
    }
  } else if (s.Lobby) {
    SetLobbyServer(*s.Lobby);
  }
}

TWindowMode RememberedWindowMode() {
  const TSettings& s = RememberedSettings();
  TWindowMode mode;
  mode.FullScreen = s.FullScreen.value_or(false);
  mode.Scale = s.WindowScale.value_or(0);
  return mode;
}

void RememberWindowMode(const TWindowMode& mode) { RememberWindow(mode.Scale, mode.FullScreen); }

bool PortMappingWanted(const TOptions& options, const TSettings& settings) {
  // Tested first, so the option overrides a remembered "no" as well as the headless and scripted
  // exclusions.
  if (options.PortMapping) return true;
  return !options.Headless && !ScriptedRun(options) && settings.PortMapping.value_or(true);
}

void FinishPreferences() {
  // In any other scene there is no edit in progress to keep.
  if (Scene == scSetting) FinishSettingEdits();
}
