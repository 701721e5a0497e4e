/*
 * Turns the remembered settings into KEY=VALUE text and back, and reads, replaces and locks the
 * file that holds them. One table of keys drives both directions: parsing looks each line's key up
 * in it, formatting walks it in order, and keys it lacks travel through untouched. A save in
 * Settings.cpp takes the lock, reads and parses the file, lays its changes over the result,
 * formats that and writes it, holding the lock throughout. The write goes to a temporary file that
 * is then renamed over the old one; start-up clears leftovers of such files, also under the lock.
 */
#include "prefs/SettingsFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/Resolver.h"
#include "platform/Sjis.h"

namespace {

// A settings file is a few hundred bytes; one hand-edited with long comments may be far
// larger, but one over 1 MiB is not ours.
constexpr size_t MaxSettingsBytes = 1024 * 1024;
// A save's temporary file beside NAME is ".NAME.saving-XXXXXX", the X filled in by
// mkostemp: a name nobody gives a file, so that a later start knows it for one.
constexpr std::string_view TemporaryMark = ".saving-";
// mkostemp demands a template that ends in exactly these six X. RemoveStaleTemporaryFiles uses the
// length too, to know how many filled-in characters to expect.
constexpr std::string_view TemporaryTail = "XXXXXX";
constexpr size_t MaxJoinAddressCharacters = 60;  // what the join screen's box holds

// Returns a view into the caller's bytes, so it lives no longer than they do; text of blanks alone
// gives an empty view. A carriage return is not trimmed, which is why ParseSettings removes it
// first.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Valid UTF-8 without control characters; `characters` counts them.
bool PlainText(std::string_view s, size_t& characters) {
  characters = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    // Zero stands for bytes that form no sequence; passing the bytes left keeps a sequence cut off
    // at the end from being read past it.
    const size_t len = Utf8SequenceLength(p + i, s.size() - i);
    if (len == 0) return false;
    // A tab counts as a control character, so one inside a line makes the whole line "not text",
    // while tabs at its ends are already trimmed by then.
    if (len == 1 && (p[i] < 0x20 || p[i] == 0x7F)) return false;
    i += len;
    ++characters;
  }
  return true;
}

// The whole text must be one decimal number: from_chars takes no leading blank or plus sign,
// "12px" fails because the end is not reached, and a number too large for int fails through `ec`.
// `out` is written on success alone, so callers keep their old value otherwise.
bool ParseInt(std::string_view s, int min, int max, int& out) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size() || v < min || v > max) return false;
  out = v;
  return true;
}

// The words are matched in lower case as they stand, so "Yes" is refused. Whichever word was read,
// WriteYesNo later writes yes or no.
bool ParseBool(std::string_view s, bool& out) {
  for (const char* yes : {"yes", "true", "on", "1"}) {
    if (s == yes) {
      out = true;
      return true;
    }
  }
  for (const char* no : {"no", "false", "off", "0"}) {
    if (s == no) {
      out = false;
      return true;
    }
  }
  return false;
}

// "#rrggbb" or "rrggbb".
bool ParseColour(std::string_view s, uint32_t& out) {
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  // Six characters bound the value to 0xFFFFFF, and the end check below refuses "0x1234", where
  // parsing stops at the x. "#ff8000" gives 0xFF8000.
  if (s.size() != 6) return false;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc{} || end != s.data() + s.size()) return false;
  out = v;
  return true;
}

// Quotes keep blanks at the ends of a text from being trimmed when the line is read again. Quotes
// inside need no escape, since Unquoted takes off the outer pair alone: a"b is written as "a"b"
// and comes back as a"b.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string_view Unquoted(std::string_view s) {
  // The size check leaves a lone quote as it is; with one character, front and back are the same
  // quote.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// One key of the file: how its value is read into the settings (false: a bad value,
// the settings unchanged) and written from them (nothing when the field is empty).
struct TKey {
  std::string Name;
  std::string What;  // for the message about a bad value
  std::function<bool(std::string_view value, TSettings& s)> Read;
  std::function<std::optional<std::string>(const TSettings& s)> Write;
};

// A whole number from Min to Max kept in `Field`.
template <std::optional<int> TSettings::*Field, int Min, int Max>
bool ReadNumber(std::string_view v, TSettings& s) {
  // Parsed into a local first, so that a bad value leaves the field as it was, be it empty or set
  // by an earlier line with the same key.
  int n = 0;
  if (!ParseInt(v, Min, Max, n)) return false;
  s.*Field = n;
  return true;
}
template <std::optional<int> TSettings::*Field>
std::optional<std::string> WriteNumber(const TSettings& s) {
  // An empty field gives no line in the file, so a default is not frozen there as if it had been
  // chosen.
  return s.*Field ? std::optional(std::to_string(*(s.*Field))) : std::nullopt;
}

template <std::optional<bool> TSettings::*Field>
bool ReadYesNo(std::string_view v, TSettings& s) {
  bool b = false;
  if (!ParseBool(v, b)) return false;
  s.*Field = b;
  return true;
}
template <std::optional<bool> TSettings::*Field>
std::optional<std::string> WriteYesNo(const TSettings& s) {
  return s.*Field ? std::optional(std::string(*(s.*Field) ? "yes" : "no")) : std::nullopt;
}

// A quoted text that passes `valid`.
template <bool (*Valid)(std::string_view)>
bool ReadText(std::string_view v, std::optional<std::string>& to) {
  // `Valid` is the same check that the Remember calls in Settings.cpp make, so a text they accept
  // is also accepted when the file is read back.
  if (!Valid(v)) return false;
  to = std::string(v);
  return true;
}
std::optional<std::string> WriteText(const std::optional<std::string>& from) {
  return from ? std::optional(Quoted(*from)) : std::nullopt;
}

bool ReadBody(std::string_view v, std::optional<uint8_t>& to) {
  int n = 0;
  if (!ParseInt(v, 0, 3, n)) return false;
  to = static_cast<uint8_t>(n);
  return true;
}
std::optional<std::string> WriteBody(const std::optional<uint8_t>& from) {
  // to_string promotes the uint8_t to int, so 2 is written as the digit "2" and not as a character
  // code.
  return from ? std::optional(std::to_string(*from)) : std::nullopt;
}

bool ReadColour(std::string_view v, std::optional<uint32_t>& to) {
  uint32_t c = 0;
  if (!ParseColour(v, c)) return false;
  to = c;
  return true;
}
std::optional<std::string> WriteColour(const std::optional<uint32_t>& from) {
  if (!from) return std::nullopt;
  // Room for '#', six digits and the closing zero; the mask below keeps the number to six digits,
  // so nothing is cut off.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(*from & 0xFFFFFFu));
  return std::string(text);
}

// Exactly `numbers.size()` whole numbers in [0, limit) by spaces.
template <size_t N>
bool ReadNumbers(std::string_view v, int limit, std::array<int, N>& numbers) {
  // Each turn takes one number off the front. With two wanted, "3 7" gives 3, then 7, and leaves
  // nothing; "3" fails on an empty second piece, and "3 7 9" fails at the end because " 9" is
  // left. `numbers` may be half filled on failure, so callers pass a local. `limit` itself is out
  // of range.
  for (int& n : numbers) {
    v = Trim(v);
    const size_t end = std::min(v.find(' '), v.size());
    if (!ParseInt(v.substr(0, end), 0, limit - 1, n)) return false;
    v.remove_prefix(end);
  }
  return Trim(v).empty();
}
template <size_t N>
std::string WriteNumbers(const std::array<int, N>& numbers) {
  std::string text;
  // Appended piece by piece: GCC 12's release build takes a literal joined to a temporary
  // string for an overlapping copy.
  for (const int k : numbers) {
    if (!text.empty()) text += ' ';
    text += std::to_string(k);
  }
  return text;
}

// Six scancodes by spaces, a set UsableKeyBindings takes.
bool ReadKeyBindings(std::string_view v, std::optional<TKeyBindings>& to) {
  TKeyBindings keys{};
  // The set is judged as a whole only after all its numbers have been read; a bad one leaves `to`
  // alone. Whether two sets share a key is not seen here, but in RememberedControlBindings.
  if (!ReadNumbers(v, TKeyboard::KeyCount, keys) || !UsableKeyBindings(keys)) return false;
  to = keys;
  return true;
}
std::optional<std::string> WriteKeyBindings(const std::optional<TKeyBindings>& from) {
  return from ? std::optional(WriteNumbers(*from)) : std::nullopt;
}

// The bomb and back buttons' raw numbers by a space, a layout UsablePadButtons takes.
bool ReadPadButtons(std::string_view v, std::optional<TPadButtons>& to) {
  std::array<int, 2> raw{};
  if (!ReadNumbers(v, pad::RawButtonCount, raw)) return false;
  // The order, bomb then back, is the file's format and must match WritePadButtons.
  const TPadButtons pads{raw[0], raw[1]};
  if (!UsablePadButtons(pads)) return false;
  to = pads;
  return true;
}
std::optional<std::string> WritePadButtons(const std::optional<TPadButtons>& from) {
  return from ? std::optional(WriteNumbers(std::array<int, 2>{from->Bomb, from->Back})) : std::nullopt;
}

// The entry of a field of type T, `field(s)` (a lambda taking the settings, const or not).
template <typename T, typename F>
TKey FieldKey(std::string name, std::string what, bool (*read)(std::string_view, std::optional<T>&),
              std::optional<std::string> (*write)(const std::optional<T>&), F field) {
  // `read` and `field` are captured by value because the entry outlives this call. The one
  // accessor serves both closures: its `auto&` parameter becomes a TSettings& for reading and a
  // const one for writing.
  return {std::move(name), std::move(what),
          [read, field](std::string_view v, TSettings& s) { return read(v, field(s)); },
          [write, field](const TSettings& s) { return write(field(s)); }};
}

constexpr const char* NameWhat = "name (UTF-8 text of at most 32 bytes in Shift-JIS)";
constexpr const char* BodyWhat = "body type (0 to 3)";
constexpr const char* ColourWhat = "colour (#rrggbb)";

// The order here is the order of the lines in the file. Renaming a key makes lines under the old
// name count as unknown. A field that a Remember call changes also needs its line in Overlay in
// Settings.cpp; without it a save would write the file's old value back over the change.
std::vector<TKey> MakeKeys() {
  std::vector<TKey> keys = {
      FieldKey<std::string>("name", NameWhat, ReadText<ValidName>, WriteText, [](auto& s) -> auto& { return s.Name; }),
      FieldKey<uint8_t>("body", BodyWhat, ReadBody, WriteBody, [](auto& s) -> auto& { return s.BodyType; }),
      FieldKey<uint32_t>("colour", ColourWhat, ReadColour, WriteColour, [](auto& s) -> auto& { return s.Colour; }),
      FieldKey<std::string>("join_address", "join address (text of at most 60 characters)", ReadText<ValidJoinAddress>,
                            WriteText, [](auto& s) -> auto& { return s.JoinAddress; }),
      {"scale", "scale (1 to 16)", ReadNumber<&TSettings::WindowScale, 1, 16>, WriteNumber<&TSettings::WindowScale>},
      {"fullscreen", "full screen (yes or no)", ReadYesNo<&TSettings::FullScreen>, WriteYesNo<&TSettings::FullScreen>},
      {"practice_count", "practice count (1 to 9)", ReadNumber<&TSettings::PracticeCount, 1, 9>,
       WriteNumber<&TSettings::PracticeCount>},
      {"practice_level", "practice level (easy, normal or hard)",
       [](std::string_view v, TSettings& s) {
         TAiLevel level{};
         if (!ParseAiLevel(v, level)) return false;
         s.PracticeLevel = level;
         return true;
       },
       [](const TSettings& s) {
         return s.PracticeLevel ? std::optional(std::string(AiLevelName(*s.PracticeLevel))) : std::nullopt;
       }},
      FieldKey<std::string>("lobby", "lobby (HOST or HOST:PORT)", ReadText<ValidLobby>, WriteText,
                            [](auto& s) -> auto& { return s.Lobby; }),
      {"music_volume", "music volume (0 to 10)", ReadNumber<&TSettings::MusicVolume, 0, 10>,
       WriteNumber<&TSettings::MusicVolume>},
      {"effects_volume", "effects volume (0 to 10)", ReadNumber<&TSettings::EffectsVolume, 0, 10>,
       WriteNumber<&TSettings::EffectsVolume>},
      {"port_mapping", "port mapping (yes or no)", ReadYesNo<&TSettings::PortMapping>,
       WriteYesNo<&TSettings::PortMapping>},
  };
  // Numbered from 1 in the file and from 0 in the array: KeyboardKeys[0] is "keys1". `set` is
  // captured by value, since the entry is used long after the loop.
  for (size_t set = 0; set < KeyboardSetCount; ++set) {
    keys.push_back(FieldKey<TKeyBindings>(
        "keys" + std::to_string(set + 1), "keys (six different scancodes, none the game keeps for itself)",
        ReadKeyBindings, WriteKeyBindings, [set](auto& s) -> auto& { return s.KeyboardKeys[set]; }));
  }
  keys.push_back(FieldKey<TPadButtons>("pad_buttons",
                                        "pad buttons (two different button numbers, 0 to 20, not of the D-pad)",
                                        ReadPadButtons, WritePadButtons, [](auto& s) -> auto& { return s.PadButtons; }));
  // The first player uses the plain name, body and colour keys, so the others start at 2:
  // OtherPlayers[0] is "player2_name" and so on, one entry fewer than MaxLocalPlayers.
  for (size_t i = 0; i + 1 < MaxLocalPlayers; ++i) {
    const std::string player = "player" + std::to_string(i + 2) + "_";
    keys.push_back(FieldKey<std::string>(player + "name", NameWhat, ReadText<ValidName>, WriteText,
                                         [i](auto& s) -> auto& { return s.OtherPlayers[i].Name; }));
    keys.push_back(FieldKey<uint8_t>(player + "body", BodyWhat, ReadBody, WriteBody,
                                     [i](auto& s) -> auto& { return s.OtherPlayers[i].BodyType; }));
    keys.push_back(FieldKey<uint32_t>(player + "colour", ColourWhat, ReadColour, WriteColour,
                                      [i](auto& s) -> auto& { return s.OtherPlayers[i].Colour; }));
  }
  return keys;
}

// The table is built at the first call and then shared by parsing and formatting, so the two
// cannot disagree about a key.
const std::vector<TKey>& Keys() {
  static const std::vector<TKey> keys = MakeKeys();
  return keys;
}

// Applied to unknown keys as well, which are written back as they are: without '=', blanks, '#' or
// '[' in the name, such a line is sure to be split the same way next time.
bool ValidKeyName(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// "settings" gives ".", "/settings" gives "/" and "a/b/settings" gives "a/b". Both "." and "/"
// give themselves, which is what ends the recursion in MakeFolders.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads errno, so it must be called straight after the step that failed, before a close or unlink
// can overwrite it.
std::string Reason(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.saving-": a save's temporary file beside NAME, before mkostemp's six characters.
// (Built by appending: "." + name makes GCC 12 warn falsely of overlapping copies.)
std::string TemporaryStem(const std::string& path) {
  std::string stem = ".";
  stem += BaseName(path);
  stem += TemporaryMark;
  return stem;
}

// A rename reaches the disk with its folder.
void SyncFolder(const std::string& folder) {
  // Best effort: when the folder cannot be opened or synced, the rename still stands and the
  // caller is not told.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// mkdir -p, new folders private to the user as the desktop's rules for this folder ask.
bool MakeFolders(const std::string& folder, std::string& error) {
  struct stat st{};
  if (stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    error = Reason(folder.c_str());
    return false;
  }
  const std::string parent = FolderOf(folder);
  // Parents come first, since mkdir makes one level at a time. For "a/b/c" with "a" there, the
  // calls go down to "a", then make "a/b" and "a/b/c".
  if (parent != folder && !MakeFolders(parent, error)) return false;
  // EEXIST is no failure, as another run may have made the folder since the stat above.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = Reason(folder.c_str());
    return false;
  }
  return true;
}

bool WriteAll(int fd, std::string_view text) {
  // write may take fewer bytes than offered, so the part taken is dropped and the rest offered
  // again; an interrupted call is simply repeated.
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// The limit is in Shift-JIS bytes, not characters: sixteen two-byte kanji fill it, as do 32 ASCII
// letters. A name that Utf8ToSjisExact refuses is not valid either.
bool ValidName(std::string_view utf8) {
  size_t characters = 0;
  std::string sjis;
  return PlainText(utf8, characters) && Utf8ToSjisExact(utf8, sjis) && sjis.size() <= 32;
}

// Counts characters rather than bytes, and takes an empty address, which is then remembered as an
// empty text and not as a missing field.
bool ValidJoinAddress(std::string_view utf8) {
  size_t characters = 0;
  return PlainText(utf8, characters) && characters <= MaxJoinAddressCharacters;
}

bool ValidLobby(std::string_view text) {
  size_t characters = 0;
  return PlainText(text, characters) && IsHostPortText(std::string(text));
}

// Never fails as a whole: each bad line adds a problem and is passed over, and the other lines
// still count. When a known key comes twice, the later good value wins. Comments, headings and bad
// lines are not kept in the result, so the next rewrite drops them.
TSettings ParseSettings(std::string_view text, std::vector<std::string>& problems) {
  TSettings s;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark from an editor
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is taken whole, and the empty rest then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    // Skipped before the text check, so a comment in another encoding is no problem. Skipped lines
    // are still counted, which keeps the reported numbers those an editor shows.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::string where = "line " + std::to_string(number);
    size_t characters = 0;
    if (!PlainText(line, characters)) {
      problems.push_back(where + " is not text");
      continue;
    }
    if (line.front() == '[' && line.back() == ']') continue;  // a section heading: one section is all there is
    // The first '=' splits the line, so a value may itself contain '='.
    const size_t eq = line.find('=');
    const std::string_view key = eq == std::string_view::npos ? line : Trim(line.substr(0, eq));
    if (eq == std::string_view::npos || !ValidKeyName(key)) {
      problems.push_back(where + " is no KEY=VALUE");
      continue;
    }
    const std::string_view raw = Trim(line.substr(eq + 1));
    bool known = false;
    for (const TKey& k : Keys()) {
      if (key != k.Name) continue;
      known = true;
      if (!k.Read(Unquoted(raw), s)) problems.push_back(where + ": bad " + k.What);
    }
    if (known) continue;
    // A key of another version of the game: kept for it, and written back as it was.
    bool replaced = false;
    // A repeated unknown key keeps its first place and takes the last value, so it is written back
    // once. The value is stored with its quotes, if it had them, since FormatSettings adds none to
    // it.
    for (auto& [name, value] : s.Others) {
      if (name == key) {
        value = std::string(raw);
        replaced = true;
      }
    }
    if (!replaced) s.Others.emplace_back(std::string(key), std::string(raw));
  }
  return s;
}

// Known keys come first in table order, then the unknown ones in the order they were first met.
// Fields without a value are left out.
std::string FormatSettings(const TSettings& s) {
  std::string text = "# Kerblam's remembered settings, rewritten by the game whenever one changes.\n";
  for (const TKey& k : Keys()) {
    if (const std::optional<std::string> v = k.Write(s)) text += k.Name + "=" + *v + "\n";
  }
  for (const auto& [name, value] : s.Others) text += name + "=" + value + "\n";
  return text;
}

// The result decides what a save may do: after srMissing it writes a new file, after srNotOurs it
// first sets the old one aside, and after srUnreadable it stops, so that contents nobody could
// read are not replaced. `text` is empty in all but the srRead case.
TSettingsRead ReadSettingsFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  // Not blocking: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return TSettingsRead::srMissing;
    error = std::strerror(errno);
    return TSettingsRead::srUnreadable;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = "not a regular file";
    return TSettingsRead::srUnreadable;
  }
  // Closes the file itself, so a caller must return its result at once and not touch `fd` again.
  const auto notOurs = [&](const char* why) {
    close(fd);
    text.clear();
    error = why;
    return TSettingsRead::srNotOurs;
  };
  constexpr const char* TooLarge = "larger than 1 MiB, which no settings file is";
  if (static_cast<uint64_t>(st.st_size) > MaxSettingsBytes) return notOurs(TooLarge);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      text.clear();
      return TSettingsRead::srUnreadable;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // Checked again while reading, because the file may have grown since fstat; `text` thus
    // exceeds the limit by one buffer at most.
    if (text.size() > MaxSettingsBytes) return notOurs(TooLarge);
  }
  close(fd);
  if (text.find('\0') != std::string::npos) return notOurs("binary, not text");
  return TSettingsRead::srRead;
}

// The old file stays whole until the rename, which swaps in the new one in a single step, so a
// reader finds either the old text or the new. The caller must hold the lock, or another run's
// save between its read and this write would be lost.
bool WriteSettingsFile(const std::string& path, std::string_view text, bool makeFolder, std::string& error) {
  const std::string folder = FolderOf(path);
  if (makeFolder && !MakeFolders(folder, error)) return false;
  // The file replaced gives its mode (a person may have opened it to others, or closed it
  // to every change); a new one is the user's alone, as mkostemp makes it.
  struct stat old{};
  const bool replacing = stat(path.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    error = "not a regular file";
    return false;
  }
  // Renaming needs write permission on the folder alone, so without this check a read-only file
  // would be replaced. The mode is looked at as well because faccessat lets root write to a file
  // whose write bits are all off.
  if (replacing && ((old.st_mode & 0222) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)) {
    error = "the file is read-only";
    return false;
  }
  // In the same folder, since rename cannot move a file from one file system to another.
  std::string temp = folder + "/" + TemporaryStem(path) + std::string(TemporaryTail);
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason(("cannot create a file in " + folder).c_str());
    return false;
  }
  bool ok = !replacing || fchmod(fd, old.st_mode & 07777) == 0;
  if (!ok) error = Reason("chmod");
  if (ok && !WriteAll(fd, text)) {
    ok = false;
    error = Reason("write");
  }
  // The text must reach the disk before the rename does; otherwise a crash could leave the new
  // name on an empty or partial file.
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = Reason("fsync");
  }
  // Closed whether or not the steps before succeeded, and an earlier error is kept. Some file
  // systems report a failed write only here, hence the check.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = Reason("close");
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = Reason("rename");
  }
  if (!ok) {
    // The settings file has not been touched at this point; only the temporary one has to go.
    unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool SetSettingsFileAside(const std::string& path, std::string& aside, std::string& error) {
  // A fixed name, so an earlier .bad file is replaced and just the latest is kept.
  aside = path + ".bad";
  if (rename(path.c_str(), aside.c_str()) != 0) {
    error = Reason("rename");
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

// Call it with the lock held, as OpenSettings does: a save under way in another run has a
// temporary file of this very form, and removing it would make that save's rename fail.
void RemoveStaleTemporaryFiles(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = TemporaryStem(path);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    // The full length and the stem must both match, as in ".NAME.saving-a1B2c3"; the check below
    // then wants letters and digits alone in the last six places.
    if (name.size() != prefix.size() + TemporaryTail.size() || !name.starts_with(prefix)) continue;
    const std::string_view tail = name.substr(prefix.size());
    const bool filled = std::all_of(tail.begin(), tail.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    struct stat st{};
    const std::string file = folder + "/" + std::string(name);
    // lstat does not follow links, so a link or a folder with a matching name is left alone.
    if (filled && lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(file.c_str());
  }
  closedir(dir);
}

// The lock is on a separate file because each save replaces the settings file by a rename: a lock
// on the old file would not hold off a run that opens the new one. Without `create`, a missing
// lock file is a failure like any other, with the reason in Why. The lock file is left in place
// afterwards.
TSettingsLock::TSettingsLock(const std::string& path, bool create, bool makeFolder, int waitMs) {
  if (create && makeFolder && !MakeFolders(FolderOf(path), Why)) return;
  const std::string lockPath = path + ".lock";
  const int fd = open(lockPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    Why = Reason(("cannot open " + lockPath).c_str());
    return;
  }
  // Another run holds it for the few milliseconds of a save; one that holds it far
  // longer (stopped in a debugger) is not waited for without end.
  constexpr int StepMs = 5;
  // With waitMs 0 a held lock fails at the first try. With 2000 the last try comes when `waited`
  // is 2000, after 400 pauses of 5 ms.
  for (int waited = 0;; waited += StepMs) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || waited >= waitMs) {
      Why = errno == EWOULDBLOCK ? "another run of the game holds " + lockPath : Reason(("cannot lock " + lockPath).c_str());
      close(fd);
      return;
    }
    // The nanoseconds must stay below one second, so StepMs has to be less than 1000.
    const timespec step{0, StepMs * 1000000L};
    nanosleep(&step, nullptr);
  }
  // Set last, so that after any failure above Fd keeps its initial value and the destructor does
  // not close a descriptor already closed here.
  Fd = fd;
}

TSettingsLock::~TSettingsLock() {
  if (Fd >= 0) close(Fd);  // closing releases the lock
}
