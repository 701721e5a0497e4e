// The language the screens speak: Japanese, the game's own, or English from a message
// catalogue. Every text a screen shows is written in the code in Japanese and passes
// through Tr where it is shown; a text the catalogue lacks stays Japanese. Names typed
// by players never pass through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TLanguage { Japanese, English };

// The catalogue's domain: the file is FOLDER/LANG/LC_MESSAGES/kerblam.mo.
inline constexpr const char* MessageDomain = "kerblam";

// The screens' text for a Japanese one: itself in Japanese, its translation in English.
// The pointer stays valid until the language changes.
const char* Tr(const char* japanese);
// A text with one "%s" in it, filled with `value` (which is never translated).
std::string TrFill(const char* japanese, std::string_view value);
// Marks a text for the catalogue where it is stored rather than shown (a table of
// names); the screen passes it through Tr when it shows it.
constexpr const char* TrMark(const char* japanese) { return japanese; }

TLanguage ScreenLanguage();
// "ja" or "en".
const char* LanguageCode(TLanguage language);

// Switches the screens to `language`. English needs its catalogue: the first of the
// folders that holds a readable one is used. Without one the screens stay Japanese and
// the result is false, with what was looked for in `error`.
bool UseLanguage(TLanguage language, const std::vector<std::string>& folders, std::string& error);

// Reads an environment variable; null when it is not set.
using TGetEnv = std::function<const char*(const char*)>;

// The language a desktop program would choose, by gettext's rules: the locale of
// messages is the first set of LC_ALL, LC_MESSAGES and LANG; with none, or the C or POSIX
// locale, the game speaks Japanese (and, as gettext does, ignores LANGUAGE). Otherwise
// the first entry of the list in LANGUAGE that names Japanese or English decides, and
// failing that the locale's own language: Japanese for ja, English for any other.
// `option` is --lang ("ja" or "en"), which overrides all of it; empty when not given.
TLanguage ChooseLanguage(std::string_view option, const TGetEnv& getenv);
// "ja" or "en" for a --lang value; false for anything else.
bool ParseLanguageCode(std::string_view code, TLanguage& language);
