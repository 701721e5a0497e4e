/*
 * Turns the command line into a TOptions and builds the help text from the same table, so that
 * both always list the same options. ParseOptions looks up each argument's row, takes the value if
 * the row names one, and calls the row's Apply function, which checks and stores it or says in
 * `needs` what it would accept. Rules between options wait until the whole line has been read, so
 * the order in which options are given does not matter to them. On an error the settings stored by
 * earlier options stay in the object passed in.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "app/ExitStatus.h"
#include "platform/Resolver.h"
#include "prefs/SettingsFile.h"

// The program-wide settings. The parser does not touch this object by itself: it writes into
// whichever TOptions its caller passes.
TOptions Options;

namespace {

// Fits in 32 bits, signed or unsigned, so narrowing a checked frame number to uint32_t loses
// nothing.
constexpr uint32_t MaxFrame = 2000000000u;

// A whole decimal number from min to max: digits only, no sign, no spaces.
bool ReadNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t& out) {
  // all_of is true for an empty text, which is why emptiness is tested on its own.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  uint64_t v = 0;
  // The error code matters even with the range test behind it. For 99999999999999999999, too large
  // for 64 bits, from_chars leaves v at 0, and where min is 0 (a bot's seed) that would pass as a
  // valid number.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

// Stores a number from min to max in `out`, or says which numbers it takes.
template <typename T>
bool StoreNumber(std::string_view text, uint64_t min, uint64_t max, T& out, std::string& needs,
                 const char* what = "a number") {
  uint64_t v = 0;
  if (!ReadNumber(text, min, max, v)) {
    needs = std::string("needs ") + what + " from " + std::to_string(min) + " to " + std::to_string(max);
    return false;
  }
  // The cast keeps the value only while max fits T, so a row's upper limit must not exceed what
  // its field can hold.
  out = static_cast<T>(v);
  return true;
}

// An option without a value that turns one setting on.
template <bool TOptions::*Setting>
bool SetFlag(TOptions& o, std::string_view, std::string&) {
  // The field is a template argument, so each option gets a function of its own with the signature
  // that the Apply column expects.
  o.*Setting = true;
  return true;
}

// An option whose value is a text kept as it is (a file name).
template <std::string TOptions::*Setting>
bool SetText(TOptions& o, std::string_view v, std::string&) {
  // Only the text is stored; whether the file can be opened is not tested here. ParseOptions has
  // already refused an empty value and one that begins with two dashes.
  o.*Setting = v;
  return true;
}

// An option whose value is a number from Min to Max.
template <auto Setting, uint64_t Min, uint64_t Max>
bool SetNumber(TOptions& o, std::string_view v, std::string& needs) {
  // The limits stand in the table row, and the error text is made from the same two numbers, so
  // changing a row's range changes both.
  return StoreNumber(v, Min, Max, o.*Setting, needs);
}

bool SetScreenshot(TOptions& o, std::string_view v, std::string& needs) {
  // The first colon splits the value, so the file name may hold more of them: 12:a:b.png means
  // frame 12 and the file a:b.png.
  const size_t colon = v.find(':');
  uint64_t frame = 0;
  // Filled in before the tests because the caller reads it only when this function returns false.
  needs = "needs N:FILE, a frame number N from 1 to " + std::to_string(MaxFrame) + " and a file name";
  if (colon == std::string_view::npos || colon + 1 == v.size() || !ReadNumber(v.substr(0, colon), 1, MaxFrame, frame)) {
    return false;
  }
  // Appended rather than assigned, so each use of the option adds a picture.
  o.Screenshots.push_back({static_cast<uint32_t>(frame), std::string(v.substr(colon + 1))});
  return true;
}

// HOST or HOST:PORT, kept when `taken` by the check that applies to it.
bool StoreHostPort(std::string_view v, bool taken, std::string& out, std::string& needs) {
  if (!taken) {
    needs = "needs an IPv4 or IPv6 address or a host name, with an optional :PORT, and " + std::string(v) + " is malformed";
    return false;
  }
  out = v;
  return true;
}

// As the join screen takes it: a host that can be tried at all.
bool SetJoin(TOptions& o, std::string_view v, std::string& needs) {
  // The assignment's own value is returned: Join becomes true exactly when the address was stored,
  // and a refusal reports false to the parser.
  return o.Join = StoreHostPort(v, IsHostPortText(std::string(v)), o.JoinAddress, needs);
}

// The matchmaking server, checked as the settings check it, so that it can be remembered.
bool SetLobby(TOptions& o, std::string_view v, std::string& needs) {
  return StoreHostPort(v, ValidLobby(v), o.Lobby, needs);
}

bool SetPractice(TOptions& o, std::string_view v, std::string& needs) {
  const size_t colon = v.find(':');
  TAiLevel level = TAiLevel::Normal;
  // The level is parsed first and into a local, and the number is stored last, so a refused value
  // changes nothing in `o`. Without a colon, substr(0, npos) is the whole text and the level stays
  // Normal; 3:hard gives three players at level hard.
  if ((colon != std::string_view::npos && !ParseAiLevel(v.substr(colon + 1), level)) ||
      !StoreNumber(v.substr(0, colon), 1, 9, o.Practice, needs)) {
    // Replaces the plain range message that StoreNumber may have written, since the level can be
    // at fault as well.
    needs = "needs N[:LEVEL] with N from 1 to 9 and LEVEL easy, normal or hard";
    return false;
  }
  o.PracticeLevel = level;
  // Practice implies hosting, but only the name --practice is recorded as given. The exclusions of
  // the --host row therefore do not apply, and the --practice row has to list --join itself.
  o.Host = true;
  return true;
}

bool SetAi(TOptions& o, std::string_view v, std::string& needs) {
  TAiLevel level;
  if (!ParseAiLevel(v, level)) {
    needs = "needs easy, normal or hard";
    return false;
  }
  o.AiLevel = level;
  return true;
}

bool SetLanguage(TOptions& o, std::string_view v, std::string& needs) {
  // Compared exactly, so EN or en_US is refused.
  if (v != "ja" && v != "en") {
    needs = "needs ja or en";
    return false;
  }
  // Built apart and moved in: assigning the two-letter view in place makes GCC 12 warn
  // falsely of overlapping copies (-Wrestrict) in a release build.
  o.Language = std::string(v);
  return true;
}

// NAMEHEX:BODY:RRGGBB: the name's UTF-8 bytes in hexadecimal (so that no name can look
// like an option or hold a byte a command line cannot), a body type 0..3, a colour.
bool SetLocalProfile(TOptions& o, std::string_view v, std::string& needs) {
  needs = "needs NAMEHEX:BODY:RRGGBB: the name's UTF-8 bytes in hexadecimal (up to " + std::to_string(MaxProfileNameBytes) +
          "), a body 0 to 3 and a colour";
  const size_t a = v.find(':');
  // With no first colon, b becomes npos too, so the single test below catches either colon
  // missing. A third colon ends up in the colour and fails there.
  const size_t b = a == std::string_view::npos ? a : v.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  const std::string_view hex = v.substr(0, a), body = v.substr(a + 1, b - a - 1), colour = v.substr(b + 1);
  // An even length guarantees that the loop below always has two digits to read. An empty name
  // passes: :1:FF0000 is accepted.
  if (hex.size() % 2 != 0 || hex.size() > 2 * MaxProfileNameBytes || body.size() != 1 || body[0] < '0' || body[0] > '3' || colour.size() != 6) {
    return false;
  }
  std::string name;
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned byte = 0;
    // Both characters must be consumed, so 4G is refused although its first digit parses. A zero
    // byte is refused as well; LocalPlayerArgument stops at one and never writes it. For example,
    // 4142 gives the name AB.
    const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
    if (ec != std::errc() || end != hex.data() + i + 2 || byte == 0) return false;
    name.push_back(static_cast<char>(byte));
  }
  uint32_t rgb = 0;
  const auto [end, ec] = std::from_chars(colour.data(), colour.data() + colour.size(), rgb, 16);
  if (ec != std::errc() || end != colour.data() + colour.size()) return false;
  // Nothing in `o` is written before this point, so a malformed profile leaves it as it was.
  o.LocalPlayer = true;
  o.LocalName = name;
  o.LocalBody = static_cast<uint8_t>(body[0] - '0');
  // Six digits fill only the low 24 bits, and the top byte is set to FF, as AddSeat does for the
  // parent's copy: FF8000 becomes FFFF8000.
  o.LocalColour = 0xFF000000u | rgb;
  o.Headless = true;
  return true;
}

using G = TOptionGroup;

// Every option, in the order --help lists them within each group. A new option is one
// row: its name, its value's name (nullptr for none), its group, one line of help, what
// stores it (SetFlag, SetText, SetNumber or a function of its own), and optionally the
// options one of which it needs and those it excludes.
const TOptionRow Table[] = {
    {"--host", nullptr, G::Play, "start as host at once", SetFlag<&TOptions::Host>, nullptr, "--join"},
    {"--join", "ADDR", G::Play,
     "start as a client of ADDR at once: an IPv4 or IPv6 address or a host name, with an optional :PORT", SetJoin},
    {"--practice", "N[:LEVEL]", G::Play, "start as a host with N computer players (child processes), easy, normal or hard",
     SetPractice, nullptr, "--join"},
    {"--port", "N", G::Play, "TCP port instead of 8931, on both sides (the lobby server's instead of 8932)",
     [](TOptions& o, std::string_view v, std::string& n) { return o.PortGiven = StoreNumber(v, 1, 65535, o.Port, n); }},
    {"--config", "FILE", G::Play, "read and write this settings file (headless and scripted runs use none otherwise)",
     SetText<&TOptions::ConfigPath>},
    {"--lang", "ja|en", G::Play, "the screens' language, over the locale", SetLanguage},
    {"--lobby", "HOST[:PORT]", G::Play,
     "the matchmaking server (port 8932 unless given): hosts announce to it, lobbies list its games too",
     SetLobby},
    {"--port-mapping", nullptr, G::Play,
     "ask the router to forward the game's port while hosting (UPnP, NAT-PMP), even in a headless or scripted run",
     SetFlag<&TOptions::PortMapping>},
    {"--lobby-server", nullptr, G::Play, "run the matchmaking server alone: no window, no sound, no game",
     SetFlag<&TOptions::LobbyServer>, nullptr, "--host --join --practice --find-games"},
    {"--relay", "PORTS", G::Play,
     "with --lobby-server: relay the games it cannot reach, each on a port of this range (such as 8940-8999)",
     SetText<&TOptions::RelayPorts>, "--lobby-server"},
    {"--help", nullptr, G::Play, "print this help and exit (also -h)", SetFlag<&TOptions::Help>},
    {"--version", nullptr, G::Play, "print the version and exit", SetFlag<&TOptions::Version>},

    {"--headless", nullptr, G::Scripted, "no window, no audio; frames are drawn in memory; the keyboard reads as released",
     SetFlag<&TOptions::Headless>},
    {"--bot", "SEED", G::Scripted, "a seeded bot presses this machine's buttons and clicks the round buttons",
     [](TOptions& o, std::string_view v, std::string& n) {
       // Zero is a valid seed, so Bot records separately that one was given.
       return o.Bot = StoreNumber(v, 0, UINT32_MAX, o.BotSeed, n, "a seed");
     }},
    {"--ai", "LEVEL", G::Scripted,
     "a computer player (easy, normal or hard) presses this machine's battle buttons and always takes part; "
     "seeded by --bot, 1 without it",
     SetAi},
    {"--local-player", "NAMEHEX:BODY:RRGGBB", G::Scripted,
     "a player of another game's window: no window, buttons from standard input, this name, body and colour",
     SetLocalProfile, "--join", "--bot --ai"},
    {"--clients", "N", G::Scripted, "host: make the first round choice only once N clients have joined and are ready",
     SetNumber<&TOptions::Clients, 0, 9>, "--bot --ai"},
    {"--rounds", "N", G::Scripted, "leave the battle at the round buttons once N rounds have ended",
     SetNumber<&TOptions::Rounds, 1, 1000000>, "--bot --ai"},
    {"--frames", "N", G::Scripted, "exit after frame N", SetNumber<&TOptions::Frames, 1, MaxFrame>},
    {"--no-pacing", nullptr, G::Scripted, "skip the 30 ms wait between frames", SetFlag<&TOptions::NoPacing>},
    {"--silence-limit", "SECONDS", G::Scripted,
     "how long a peer may stay silent while a round or the start of one waits for it (10 by default)",
     SetNumber<&TOptions::SilenceLimitS, 1, 86400>},
    {"--choice-limit", "SECONDS", G::Scripted,
     "how long the round buttons wait for players who have not chosen before they are dropped (60 by default)",
     SetNumber<&TOptions::ChoiceLimitS, 1, 3600>},
    {"--find-games", "SECONDS", G::Scripted,
     "look for games as the lobby does, print ADDRESS PORT PLAYERS STATE NAME for each, exit",
     SetNumber<&TOptions::FindGamesSeconds, 1, 3600>, nullptr, "--host --join --practice"},

    {"--trace", "FILE", G::Diagnostics, "write ROUND FRAME HASH after every battle frame that applied inputs",
     SetText<&TOptions::TracePath>},
    {"--results", "FILE", G::Diagnostics,
     "write ROUND FRAMES WINNER for every ended round (WINNER: the surviving slot, or -1 when nobody is left), "
     "and match MATCH ROUND CHAMPION for every match won",
     SetText<&TOptions::ResultsPath>},
    {"--sound-log", "FILE", G::Diagnostics,
     "write FRAME EVENT for every sound the game plays (ROUND:FRAME in a battle), with or without audio",
     SetText<&TOptions::SoundLogPath>},
    {"--shown-log", "FILE", G::Diagnostics,
     "write ROUND FRAME AHEAD HELD X Y FACING for every frame shown while a round runs: the confirmed frame, the "
     "frames the picture ran ahead of it, this machine's buttons held and its own character as shown",
     SetText<&TOptions::ShownLogPath>},
    {"--screenshot", "N:FILE", G::Diagnostics, "write the picture of frame N as PNG (may be given several times)",
     SetScreenshot},
};

// Only a full name matches: there are no abbreviations and no NAME=VALUE form, so --port=9000 is
// an unknown option.
const TOptionRow* Find(std::string_view name) {
  for (const TOptionRow& s : Table) {
    if (name == s.Name) return &s;
  }
  return nullptr;
}

// True when `list` (names apart by spaces) holds `name`.
bool ListHolds(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t space = rest.find(' ');
    // Whole names are compared, so --lobby is not found in a list that holds --lobby-server. For
    // the last name `space` is npos and substr takes all that is left.
    if (rest.substr(0, space) == name) return true;
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return false;
}

// "--bot or --ai" for "--bot --ai".
std::string Alternatives(const char* list) {
  std::string text(list);
  // The search resumes four characters on, past the inserted text; otherwise it would find the
  // space just written and never finish. The list must not be null.
  for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 4)) text.replace(at, 1, " or ");
  return text;
}

}  // namespace

const char* OptionGroupTitle(TOptionGroup group) {
  switch (group) {
    case TOptionGroup::Play:
      return "Play";
    case TOptionGroup::Scripted:
      return "Scripted runs";
    case TOptionGroup::Diagnostics:
      return "Diagnostics";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, compilers can
  // warn when a new group lacks a title.
  return "";
}

std::span<const TOptionRow> OptionTable() { return Table; }

std::string HelpText() {
  std::string text =
      "usage: kerblam [OPTION]...\n"
      "With no option the program is the game. The options start a battle at once, script runs\n"
      "for tests, benchmarks and bots, and record what a run did; none changes the rules.\n";
  size_t width = 0;
  // The widest name with its value, plus one for the space between them: "--port N" counts 8.
  for (const TOptionRow& s : Table) width = std::max(width, std::strlen(s.Name) + (s.Value ? std::strlen(s.Value) + 1 : 0));
  // The groups are listed by hand, so the rows of a new group stay out of the help until it is
  // added here.
  for (const TOptionGroup g : {TOptionGroup::Play, TOptionGroup::Scripted, TOptionGroup::Diagnostics}) {
    text += std::string("\n") + OptionGroupTitle(g) + ":\n";
    for (const TOptionRow& s : Table) {
      if (s.Group != g) continue;
      std::string name = std::string(s.Name) + (s.Value ? std::string(" ") + s.Value : "");
      // Pads with spaces and never cuts, because width is the maximum over the same rows.
      name.resize(width, ' ');
      text += "  " + name + "  " + s.Help + "\n";
    }
  }
  // The keys, as the README and the manual page tell them.
  text += "\nKeys (a game pad beside them):\n"
          "  Up, Down        move the cursor; walk (D-pad or left stick)\n"
          "  Left, Right     change a setting, and pick a round button; walk\n"
          "  Z, Enter        choose, and take the round button picked; lay a bomb (south button)\n"
          "  X, Escape       go back; on the title, quit after a question; at the round buttons,\n"
          "                  leave (east or back button)\n"
          "  F11, Alt+Enter  full screen on and off\n"
          "  M               all sound off and on (not while typing)\n";
  text += "\nExit status:\n";
  for (const TExitStatusInfo& e : ExitStatusTable()) text += "  " + std::to_string(e.Status) + "  " + e.Meaning + "\n";
  return text;
}

// The pieces are joined at compile time, so KERBLAM_VERSION must be a string literal.
const char* VersionText() { return "kerblam " KERBLAM_VERSION "\n"; }

bool ScriptedRun(const TOptions& o) { return o.Scripted; }

bool ParseOptions(int argc, char** argv, TOptions& o, std::string& error) {
  // Holds the names from the table rather than from argv, so -h counts as --help in the checks
  // below.
  std::vector<std::string_view> given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const TOptionRow* row = Find(arg == "-h" ? "--help" : arg);
    if (row == nullptr) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    std::string_view value;
    if (row->Value != nullptr) {
      const std::string wants = std::string(row->Name) + " needs " + row->Value;
      if (i + 1 >= argc) {
        error = wants;
        return false;
      }
      // Advancing i here keeps the loop from reading the value as the next option.
      value = argv[++i];
      // A value that looks like an option is one the user forgot to give.
      if (value.starts_with("--")) {
        error = wants + ", not the option " + std::string(value);
        return false;
      }
      if (value.empty()) {
        error = wants + ", not an empty text";
        return false;
      }
    }
    std::string needs;
    // A repeated option is simply applied again: a second --port overwrites the first, while
    // --screenshot adds to its list.
    if (!row->Apply(o, value, needs)) {
      error = std::string(row->Name) + " " + needs;
      return false;
    }
    given.push_back(row->Name);
    const std::string_view name = row->Name;
    // Options of the Play group leave a run unscripted, except the three that start a battle at
    // once; --lang en alone does not make a run scripted.
    if (row->Group != TOptionGroup::Play || name == "--host" || name == "--join" || name == "--practice") {
      o.Scripted = true;
    }
  }
  // Asking for help or the version skips the rules between options, so --relay with --help passes
  // without --lobby-server. Unknown options and bad values have still been refused above.
  if (o.Help || o.Version) return true;
  const auto wasGiven = [&](std::string_view name) { return std::find(given.begin(), given.end(), name) != given.end(); };
  // Walks the table, not the command line, so when several rules are broken the earliest row's is
  // the one reported.
  for (const TOptionRow& s : Table) {
    if (!wasGiven(s.Name)) continue;
    // One of the names in Needs is enough: --rounds is satisfied by either --bot or --ai.
    if (s.Needs != nullptr && std::none_of(given.begin(), given.end(), [&](std::string_view g) { return ListHolds(s.Needs, g); })) {
      error = std::string(s.Name) + " does nothing without " + Alternatives(s.Needs);
      return false;
    }
    for (const std::string_view other : given) {
      // An exclusion written in one row works whichever option comes first: --join has no list of
      // its own, yet --join with --host is refused through the --host row.
      if (ListHolds(s.Excludes, other)) {
        error = std::string(s.Name) + " and " + std::string(other) + " exclude each other";
        return false;
      }
    }
  }
  return true;
}
