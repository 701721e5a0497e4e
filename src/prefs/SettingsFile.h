// The remembered settings as a file: lines of KEY=VALUE, read leniently (a bad line or
// a bad value costs that key only) and written whole, atomically.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "prefs/ControlSets.h"
#include "types/AiLevel.h"
#include "types/Types.h"

// The character of one more player of this machine, as a file holds it.
struct TProfileSettings {
  std::optional<std::string> Name;  // as TSettings::Name
  std::optional<uint8_t> BodyType;  // 0..3
  std::optional<uint32_t> Colour;   // 0xRRGGBB
  bool operator==(const TProfileSettings&) const = default;
};
// Players 2 .. MaxPlayers of one machine (player 1's character is TSettings' own).
constexpr int MaxLocalPlayers = MaxPlayers;

// What a file holds; an empty field was not in it (or was bad) and takes its default.
struct TSettings {
  std::optional<std::string> Name;         // UTF-8; at most 32 bytes in code page 932
  std::optional<uint8_t> BodyType;         // 0..3
  std::optional<uint32_t> Colour;          // 0xRRGGBB
  std::optional<std::string> JoinAddress;  // the text last tried on the join screen
  std::optional<int> WindowScale;          // 1..16: the picture's whole-number scale
  std::optional<bool> FullScreen;
  std::optional<int> PracticeCount;        // 1..9 computer players
  std::optional<TAiLevel> PracticeLevel;
  std::optional<std::string> Lobby;        // HOST[:PORT] of the matchmaking server
  std::optional<int> MusicVolume;          // 0..10
  std::optional<int> EffectsVolume;        // 0..10
  std::optional<bool> PortMapping;         // a hosted game asks the router to forward its port
  // Players 2, 3 ... of this machine (keys player2_name, player2_body, player2_colour ...).
  std::array<TProfileSettings, MaxLocalPlayers - 1> OtherPlayers;
  // The keyboard's sets (keys keys1 and keys2: the scancodes of up, down, left, right,
  // bomb and back, by spaces); each usable on its own, the two together not checked.
  std::array<std::optional<TKeyBindings>, KeyboardSetCount> KeyboardKeys;
  // The pads' layout (key pad_buttons: the raw numbers of the bomb and back buttons).
  std::optional<TPadButtons> PadButtons;
  // Keys this version does not know, kept as they were read, in their order.
  std::vector<std::pair<std::string, std::string>> Others;

  bool operator==(const TSettings&) const = default;
};

// Reads the text of a settings file. Every line that cannot be used (no "=", not UTF-8,
// a value out of range) is left out and described in `problems`; the rest is kept.
TSettings ParseSettings(std::string_view text, std::vector<std::string>& problems);
// The text of a settings file holding exactly what `s` holds.
std::string FormatSettings(const TSettings& s);

// The checks a value passes before it is kept, shared by the file and the game.
bool ValidName(std::string_view utf8);         // UTF-8, no control character, <= 32 bytes of CP932
bool ValidJoinAddress(std::string_view utf8);  // UTF-8, no control character, <= 60 characters
bool ValidLobby(std::string_view text);        // UTF-8 HOST[:PORT], IPv6 in brackets when with a port

// What reading a settings file found.
enum class TSettingsRead {
  srRead,        // its text
  srMissing,     // no file: the defaults
  srNotOurs,     // a regular file no settings file can be (over 1 MiB, or binary): kept aside, never overwritten
  srUnreadable,  // not a regular file (a FIFO, a folder) or not readable: left alone
};
// Reads a whole settings file, without waiting on anything that is not a regular file.
// `error` says why for the last two results.
TSettingsRead ReadSettingsFile(const std::string& path, std::string& text, std::string& error);
// Replaces the file with `text` atomically: a temporary file in the same folder (named
// so that RemoveStaleTemporaryFiles knows it), written and flushed to the disk with the
// mode of the file it replaces, then renamed over it. With `makeFolder` the folder is
// created first when it is missing. An existing file that is not regular, or that no one
// may write (no write permission in its mode, or none for this user), is not replaced.
// False (with a reason) when any step fails; the old file is then untouched.
bool WriteSettingsFile(const std::string& path, std::string_view text, bool makeFolder, std::string& error);
// Renames a file ReadSettingsFile called srNotOurs to PATH.bad, over an older one.
bool SetSettingsFileAside(const std::string& path, std::string& aside, std::string& error);
// Removes what saves killed before their rename left beside the file: the temporary
// files WriteSettingsFile names, and nothing else. Only under the lock, so that no save
// still under way loses its file.
void RemoveStaleTemporaryFiles(const std::string& path);

// The advisory lock (flock) of the settings on PATH.lock beside the file: runs of the
// game take turns to read, change and replace the file under it. Held while it lives.
class TSettingsLock {
 public:
  // `create`: make the lock file (and with `makeFolder`, its folder) when missing;
  // otherwise a missing lock file is not taken. Waits up to `waitMs` for another run.
  TSettingsLock(const std::string& path, bool create, bool makeFolder, int waitMs);
  ~TSettingsLock();
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;
  bool Held() const { return Fd >= 0; }
  // Why it is not held.
  const std::string& Error() const { return Why; }

 private:
  int Fd = -1;
  std::string Why;
};
