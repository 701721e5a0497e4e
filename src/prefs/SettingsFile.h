// The remembered settings as a file: lines of KEY=VALUE, read leniently (a bad line or
// a bad value costs that key only) and written whole, atomically.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types/AiLevel.h"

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
bool ValidLobby(std::string_view text);        // HOST[:PORT]

// Reads a whole settings file. A missing file is not an error: `exists` is false and
// the text empty. False (with a reason) when it exists but cannot be read.
bool ReadSettingsFile(const std::string& path, std::string& text, bool& exists, std::string& error);
// Replaces the file with `text` atomically: a temporary file in the same folder,
// written and flushed to the disk, then renamed over it. With `makeFolder` the folder
// is created first when it is missing. False (with a reason) when any step fails; the
// old file is then untouched.
bool WriteSettingsFile(const std::string& path, std::string_view text, bool makeFolder, std::string& error);
