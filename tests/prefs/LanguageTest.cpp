// The language of the screens: chosen from the environment by gettext's rules (or
// --lang), and the texts looked up in the catalogue the build compiled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "prefs/Language.h"

namespace {

// KERBLAM_BIN_DIR is a string the build defines. The folder given to UseLanguage is the one above
// the languages, so the file looked for is en/LC_MESSAGES/kerblam.mo below it.
const std::string BuiltCatalogues = std::string(KERBLAM_BIN_DIR) + "/locale";

// Stands in for getenv, so that a row neither sees nor changes the real environment. The lambda
// owns the map, and the pointers it returns are valid only while that lambda lives. An unset name
// gives nullptr and a variable set to nothing gives "", a difference the row with an empty LC_ALL
// needs.
TGetEnv Environment(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(ChooseLanguage, FollowsTheLocaleAsGettextDoesWithJapaneseByDefault) {
  const TLanguage ja = TLanguage::Japanese, en = TLanguage::English;
  struct Case {
    const char* What;
    const char* Option;
    std::map<std::string, std::string> Env;
    TLanguage Expected;
  };
  // The locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG; LANGUAGE counts only when
  // that locale is not C. With LANG=ja_JP.UTF-8 and LANGUAGE=fr:en_GB:ja, fr is passed over, en_GB
  // gives English and ja is not reached. With fr:de nothing in the list fits, so the same locale
  // gives Japanese.
  const Case cases[] = {
      {"no locale at all", "", {}, ja},
      {"the C locale", "", {{"LANG", "C"}}, ja},
      {"POSIX", "", {{"LANG", "POSIX"}}, ja},
      {"C.UTF-8, as minimal machines have", "", {{"LANG", "C.UTF-8"}}, ja},
      {"Japanese", "", {{"LANG", "ja_JP.UTF-8"}}, ja},
      {"English", "", {{"LANG", "en_US.UTF-8"}}, en},
      {"any other language", "", {{"LANG", "fr_FR.UTF-8"}}, en},
      {"a bare language with a modifier", "", {{"LANG", "de@euro"}}, en},
      {"LC_ALL over LANG", "", {{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}}, en},
      {"LC_MESSAGES over LANG", "", {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, ja},
      {"LC_ALL over LC_MESSAGES", "", {{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "C"}}, ja},
      {"an empty variable counts as unset", "", {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, en},
      {"LANGUAGE is ignored in the C locale", "", {{"LANG", "C"}, {"LANGUAGE", "en"}}, ja},
      {"LANGUAGE over the locale", "", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja"}}, ja},
      {"LANGUAGE's first language we have", "", {{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr:en_GB:ja"}}, en},
      {"C in LANGUAGE: the texts as written", "", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "C:en"}}, ja},
      {"LANGUAGE names none we have: the locale decides", "", {{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr:de"}}, ja},
      {"LANGUAGE and locale both other", "", {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "fr"}}, en},
      {"LANGUAGE with empty entries", "", {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "::ja:"}}, ja},
      {"--lang ja over an English locale", "ja", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en"}}, ja},
      {"--lang en over the C locale", "en", {{"LANG", "C"}}, en},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseLanguage(c.Option, Environment(c.Env)), c.Expected) << c.What;
  }
}

class Texts : public ::testing::Test {
 protected:
  // The chosen language outlives a test, so each one puts Japanese back for the next. Japanese is
  // the text in the source itself and needs no catalogue, hence the empty list of folders.
  void TearDown() override {
    std::string error;
    UseLanguage(TLanguage::Japanese, {}, error);
  }
  static void English() {
    std::string error;
    // ASSERT_TRUE needs a function returning void. When it fails it leaves only English(), and the
    // calling test goes on in Japanese.
    ASSERT_TRUE(UseLanguage(TLanguage::English, {BuiltCatalogues}, error)) << error;
  }
};

TEST_F(Texts, JapaneseIsTheTextAsWrittenAndEnglishComesFromTheCatalogue) {
  const char* button = "接続";
  // EXPECT_EQ on two char pointers compares addresses: in Japanese Tr hands back the very pointer
  // it was given. The checks after English() use EXPECT_STREQ, as the text then comes from
  // elsewhere.
  EXPECT_EQ(Tr(button), button);
  EXPECT_EQ(ScreenLanguage(), TLanguage::Japanese);
  English();
  EXPECT_EQ(ScreenLanguage(), TLanguage::English);
  EXPECT_STREQ(Tr(button), "Go");
  EXPECT_STREQ(Tr("接続に失敗しました。"), "Could not connect.");
  // A text the catalogue lacks (one typed by a player, say) stays as it is.
  EXPECT_STREQ(Tr("爆弾の名人"), "爆弾の名人");
  // In a catalogue the empty original stands for the header, so a plain lookup would put
  // "Content-Type: ..." on the screen.
  EXPECT_STREQ(Tr(""), "");
  EXPECT_EQ(Tr(nullptr), nullptr);
}

TEST_F(Texts, AFilledValueIsPutInAsItIs) {
  struct Case {
    const char* Value;
    const char* Japanese;
    const char* English;
  };
  // The second row shows that the value is not read as a format: its %s, %n and %x come out as
  // typed. An empty value just closes the gap.
  const Case cases[] = {
      {"192.168.1.20", "192.168.1.20へ接続しています・・・", "Connecting to 192.168.1.20..."},
      {"%s%n%x", "%s%n%xへ接続しています・・・", "Connecting to %s%n%x..."},
      {"", "へ接続しています・・・", "Connecting to ..."},
  };
  // The Japanese round has to come first, since English() changes the language for the rest of the
  // test.
  for (const Case& c : cases) {
    EXPECT_EQ(TrFill("%sへ接続しています・・・", c.Value), c.Japanese);
  }
  English();
  for (const Case& c : cases) {
    EXPECT_EQ(TrFill("%sへ接続しています・・・", c.Value), c.English);
  }
}

// Without a readable catalogue English cannot be had: the screens stay Japanese and
// the caller is told what was looked for; a later folder is tried after a bad one.
TEST_F(Texts, AMissingOrBrokenCatalogueLeavesJapanese) {
  // The process id keeps test processes running side by side out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kerblam-lang-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "en/LC_MESSAGES");
  FILE* f = std::fopen((dir / "en/LC_MESSAGES/kerblam.mo").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // These 57 bytes are more than the 28 of a header, so the file is not refused for being short
  // but for what it holds.
  std::fputs("not a catalogue at all, but long enough to be read as one", f);
  std::fclose(f);

  std::string error;
  EXPECT_FALSE(UseLanguage(TLanguage::English, {"/nonexistent/kerblam", dir.string(), ""}, error));
  EXPECT_EQ(ScreenLanguage(), TLanguage::Japanese);
  EXPECT_STREQ(Tr("接続"), "接続");
  EXPECT_NE(error.find("en/LC_MESSAGES/kerblam.mo"), std::string::npos) << error;
  EXPECT_NE(error.find(dir.string()), std::string::npos) << error;

  // Cleared so that a message printed below can only come from the second call.
  error.clear();
  EXPECT_TRUE(UseLanguage(TLanguage::English, {"/nonexistent/kerblam", dir.string(), BuiltCatalogues}, error)) << error;
  EXPECT_STREQ(Tr("接続"), "Go");
  std::filesystem::remove_all(dir);
}

}  // namespace
