// The settings the game remembers from one run to the next: the character (name, body
// type, colour) of each player of this machine, the keyboard's control sets and the pads' buttons, the address last tried on the join screen, the window, the practice
// choices, the matchmaking server and the volumes. A run opens one file for them, or none; each
// Remember call that changes something rewrites the file at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "prefs/SettingsFile.h"

// Reads the settings of this run from `path` and keeps writing them there. An empty
// path opens no file: the settings then live as long as the run. `makeFolder` lets a
// write create the file's folder. A missing file gives the defaults; a file that cannot
// be read, or has bad lines, costs one line on stderr and keeps what is good in it.
void OpenSettings(const std::string& path, bool makeFolder);
// What is remembered now; a field without a value takes its default.
const TSettings& RememberedSettings();
// The file in use; empty when none.
const std::string& SettingsPath();

// Each of these takes a value the game now has. A value the file could not hold is not
// taken (false). When the value differs from the remembered one the file is rewritten;
// a file that cannot be written costs one line on stderr for the whole run, and the
// value is still remembered until the run ends.
bool RememberName(std::string_view utf8);
bool RememberLook(uint8_t bodyType, uint32_t rgb);
// The character of player `player` of this machine: 1 is the one RememberName and
// RememberLook keep, 2 .. MaxLocalPlayers the others; name, body and colour together.
bool RememberProfile(int player, std::string_view utf8, uint8_t bodyType, uint32_t rgb);
// Both keyboard sets and the pads' layout; refused (false) unless UsableControlBindings
// takes them.
bool RememberControlBindings(const TControlBindings& bindings);
bool RememberJoinAddress(std::string_view utf8);
bool RememberWindow(int scale, bool fullScreen);
bool RememberPractice(int count, TAiLevel level);
bool RememberLobby(std::string_view hostPort);
bool RememberVolumes(int music, int effects);

// The keyboard sets and the pads' layout as remembered, each by default where none is
// (or where the two keyboard sets remembered share a key: then the second, or both).
TControlBindings RememberedControlBindings();

// The music and effects volumes, 0 to 10 each, remembered or by default (6 and 8).
struct TVolumes {
  int Music;
  int Effects;
};
TVolumes RememberedVolumes();

// The practice choices, remembered or by default (three computer players, normal).
struct TPracticeChoice {
  int Count;
  TAiLevel Level;
};
TPracticeChoice PracticeChoice();
