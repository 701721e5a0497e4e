/*
 * Keeps the current language and its message catalogue, and looks up the screens' texts in them.
 * ChooseLanguage only works out a language from the option and the environment; UseLanguage is
 * what makes one current, and Tr and TrFill read what it left. Until UseLanguage has loaded a
 * catalogue, texts come out in Japanese.
 */
#include "prefs/Language.h"

#include "prefs/MessageCatalogue.h"

namespace {

TLanguage Current = TLanguage::Japanese;
TMessageCatalogue Catalogue;

// The language part of a locale name: "en" of "en_GB.UTF-8@euro".
std::string_view LanguageOf(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

bool IsCLocale(std::string_view locale) {
  // Cutting the name first makes "C.UTF-8" a C locale as well.
  const std::string_view language = LanguageOf(locale);
  return language.empty() || language == "C" || language == "POSIX";
}

const char* FirstSet(const TGetEnv& getenv, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* v = getenv(name);
    // A variable set to nothing counts as not set, so an empty LC_ALL lets the next name decide.
    if (v != nullptr && *v != '\0') return v;
  }
  return nullptr;
}

}  // namespace

const char* Tr(const char* japanese) {
  if (Current == TLanguage::Japanese || japanese == nullptr) return japanese;
  const char* translated = Catalogue.Find(japanese);
  return translated != nullptr ? translated : japanese;
}

std::string TrFill(const char* japanese, std::string_view value) {
  std::string text = Tr(japanese);
  // The value is put in as it is: it is never read as a format.
  const size_t at = text.find("%s");
  // Only the first "%s" is filled, and one inside the value stays as it is; a text without any
  // comes back without the value.
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

TLanguage ScreenLanguage() { return Current; }

const char* LanguageCode(TLanguage language) { return language == TLanguage::English ? "en" : "ja"; }

bool UseLanguage(TLanguage language, const std::vector<std::string>& folders, std::string& error) {
  // The old catalogue goes first, so pointers Tr gave out from it are no longer good, even when
  // the switch fails.
  Catalogue = TMessageCatalogue{};
  Current = TLanguage::Japanese;
  if (language == TLanguage::Japanese) return true;
  const std::string file = std::string(LanguageCode(language)) + "/LC_MESSAGES/" + MessageDomain + ".mo";
  error = "no " + file + " in";
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string path = folder + "/" + file;
    std::string why;
    // A readable catalogue with no texts is passed over, and the search goes on in the next
    // folder.
    if (Catalogue.Load(path, why) && !Catalogue.Empty()) {
      Current = language;
      error.clear();
      return true;
    }
    error += " " + folder + (why.empty() ? "" : " (" + why + ")");
  }
  Catalogue = TMessageCatalogue{};
  return false;
}

bool ParseLanguageCode(std::string_view code, TLanguage& language) {
  if (code == "ja") {
    language = TLanguage::Japanese;
  } else if (code == "en") {
    language = TLanguage::English;
  } else {
    return false;
  }
  return true;
}

TLanguage ChooseLanguage(std::string_view option, const TGetEnv& getenv) {
  TLanguage chosen = TLanguage::Japanese;
  if (ParseLanguageCode(option, chosen)) return chosen;
  const char* locale = FirstSet(getenv, {"LC_ALL", "LC_MESSAGES", "LANG"});
  if (locale == nullptr || IsCLocale(locale)) return TLanguage::Japanese;
  if (const char* list = FirstSet(getenv, {"LANGUAGE"})) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view entry = LanguageOf(rest.substr(0, colon));
      // "C" in the list means the texts as written, as it does to gettext.
      if (entry == "ja" || entry == "C" || entry == "POSIX") return TLanguage::Japanese;
      if (entry == "en") return TLanguage::English;
      // The last entry has no colon; npos + 1 would wrap round to 0 and read the same entry for
      // ever.
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  // LANG=de_DE with LANGUAGE=fr ends here: the list names neither language, and de gives English.
  return LanguageOf(locale) == "ja" ? TLanguage::Japanese : TLanguage::English;
}
