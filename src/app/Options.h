// Command-line options for tests, benchmarks and bots. None of them changes the rules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types/AiLevel.h"

struct TScreenshotRequest {
  uint32_t Frame;
  std::string Path;
};

// The longest UTF-8 name --local-player takes: what 32 bytes on the wire can hold in the
// widest case (a half-width katakana is one byte there, three in UTF-8), with room.
constexpr size_t MaxProfileNameBytes = 128;

struct TOptions {
  bool Headless = false;
  bool Host = false;
  std::string JoinAddress;  // empty: not joining
  bool Join = false;
  int Port = 8931;
  bool PortGiven = false;
  std::string Lobby;        // HOST[:PORT] of the matchmaking server; empty: none
  bool PortMapping = false;  // ask the router even in a headless or scripted run
  bool LobbyServer = false;  // run the matchmaking server alone
  std::string RelayPorts;    // with it: relay unreachable games on these ports; empty: none
  int FindGamesSeconds = 0;  // 0: not a scripted lobby
  int Clients = 0;          // host: first round choice only once this many clients are ready
  bool Bot = false;
  uint32_t BotSeed = 0;
  std::optional<TAiLevel> AiLevel;  // none: no computer player
  std::string ResultsPath;
  int Rounds = 0;           // 0: no limit
  uint32_t Frames = 0;      // 0: no limit
  bool NoPacing = false;
  int SilenceLimitS = 10;   // how long a peer may leave an answer owed (session/Silence.h)
  int ChoiceLimitS = 60;    // how long a player may leave its choice owed (session/HostSession.h)
  std::string TracePath;
  std::string SoundLogPath;  // one line per sound played
  std::string ShownLogPath;  // one line per frame shown while a round runs
  std::vector<TScreenshotRequest> Screenshots;
  int Practice = 0;         // host with this many computer players (1..9); 0: none
  TAiLevel PracticeLevel = TAiLevel::Normal;
  bool Help = false;        // print the help and exit
  bool Version = false;     // print the version and exit
  std::string ConfigPath;   // the settings file to read and write; empty: the person's own, or none
  std::string Language;     // "ja" or "en"; empty: the locale's choice
  // A local player of another game's window: its buttons come from standard input, one
  // numbered record a frame (app/InputPipe.h), and it plays as this profile.
  bool LocalPlayer = false;
  std::string LocalName;        // UTF-8, at most MaxProfileNameBytes
  uint8_t LocalBody = 0;        // 0..3
  uint32_t LocalColour = 0;     // 0xAARRGGBB
  // An option of the Scripted or Diagnostics groups was given, or one that starts a
  // battle at once (--host, --join, --practice).
  bool Scripted = false;
};

// The groups --help and the README list the options under, in this order.
enum class TOptionGroup { Play, Scripted, Diagnostics };
const char* OptionGroupTitle(TOptionGroup group);

// One option: adding an option is adding one of these to the table in Options.cpp.
struct TOptionRow {
  const char* Name;       // "--port"
  const char* Value;      // what follows it, as help shows it ("N"); nullptr: takes none
  TOptionGroup Group;
  const char* Help;       // one line
  // Stores the option; `value` is empty for an option without one. On a bad value it
  // returns false with what the value needs ("needs a number from 1 to 65535"), which
  // the parser puts after the option's name.
  bool (*Apply)(TOptions& options, std::string_view value, std::string& needs);
  const char* Needs = nullptr;     // options of which one must be given too ("--bot --ai")
  const char* Excludes = nullptr;  // options that cannot be given with it
};

std::span<const TOptionRow> OptionTable();

// Parses argv; on bad usage returns false with a one-line message in `error`.
bool ParseOptions(int argc, char** argv, TOptions& options, std::string& error);
// The usage line and every option in a line, by group.
std::string HelpText();
// "kerblam 0.2" and a line feed.
const char* VersionText();
// A run for tests, benchmarks or bots: any option of the Scripted and Diagnostics
// groups was given, or one that starts a battle at once. It keeps no settings unless
// --config names a file.
bool ScriptedRun(const TOptions& options);

extern TOptions Options;
