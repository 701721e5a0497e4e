// The settings file: what is kept of good, broken and partly bad files, the text it is
// written as, and the atomic replacement of the file on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prefs/SettingsFile.h"
#include "prefs/TempFolder.h"

namespace {

TSettings Parse(const std::string& text, std::vector<std::string>& problems) { return ParseSettings(text, problems); }

TEST(SettingsFile, KeepsTheGoodKeysOfABrokenFile) {
  // 16 kanji are 32 bytes of Shift-JIS; one more character is too many.
  const std::string name32 = "爆弾爆弾爆弾爆弾爆弾爆弾爆弾爆弾";
  struct Case {
    const char* What;
    std::string Text;
    TSettings Expected;
    bool Problems;
  };
  // Most rows put body=2 after the bad line, so expecting body2 shows both that the bad line left
  // nothing and that reading went on behind it.
  TSettings body2;
  body2.BodyType = 2;
  TSettings fullName = body2;
  fullName.Name = name32;
  std::string binary;
  // As 37 is odd, i * 37 + 11 runs through all 256 byte values twice in 512 steps. Zero bytes,
  // line ends and = signs are thus among them.
  for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 37 + 11) & 0xFF);
  // A bad line does not undo an earlier good one of its key: body=2 followed by "body=3 # giko"
  // stays 2. The row with the zero byte gives its length, 18, because the text would otherwise end
  // at that zero.
  const Case cases[] = {
      {"empty", "", {}, false},
      {"comments and blank lines", "# a comment\n; another\n\n   \n[kerblam]\n", {}, false},
      {"binary", binary, {}, true},
      {"binary, then a good line", binary + "\nbody=2\n", body2, true},
      {"a zero byte in a line", std::string("name=ab\0cd\nbody=2\n", 18), body2, true},
      {"a colour that is no colour", "colour=#12345g\nbody=2\n", body2, true},
      {"a body type out of range", "body=7\nbody=2\n", body2, true},
      {"a number with junk after it", "body=2\nbody=3 # giko\n", body2, true},
      {"a name too long for 32 bytes of Shift-JIS", "name=" + name32 + "x\nbody=2\n", body2, true},
      {"a name of exactly 32 bytes", "name=" + name32 + "\nbody=2\n", fullName, false},
      {"a name without a Shift-JIS form", "name=bomber\xF0\x9F\x92\xA3\nbody=2\n", body2, true},
      {"a name with a control character", "name=a\tb\nbody=2\n", body2, true},
      {"a line without =", "just words\nbody=2\n", body2, true},
      {"a key that is no key", "bo dy=1\nbody=2\n", body2, true},
      {"practice out of range", "practice_count=0\npractice_count=10\npractice_level=insane\nbody=2\n", body2, true},
      {"window out of range", "scale=0\nscale=17\nfullscreen=maybe\nbody=2\n", body2, true},
      {"port mapping not yes or no", "port_mapping=sometimes\nbody=2\n", body2, true},
      {"volumes out of range", "music_volume=-1\nmusic_volume=11\neffects_volume=loud\nbody=2\n", body2, true},
      {"a lobby that is no HOST:PORT", "lobby=host:99999\nlobby=bad host\nlobby=:8931\nbody=2\n", body2, true},
      {"an address too long for the box", "join_address=" + std::string(61, '1') + "\nbody=2\n", body2, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const TSettings s = Parse(c.Text, problems);
    // Compares the whole of the settings, so a bad value that slipped into any field fails the
    // row, not only one in the field it was meant for.
    EXPECT_EQ(s, c.Expected) << c.What;
    EXPECT_EQ(!problems.empty(), c.Problems) << c.What;
  }
}

TEST(SettingsFile, ReadsWhatPeopleWriteByHand) {
  std::vector<std::string> problems;
  // Things an editor or a person may leave in the file, none of which is a problem: a byte order
  // mark, both kinds of line end, spaces around the key and the =, a colour without its #.
  const TSettings s = Parse(
      "\xEF\xBB\xBF# edited by hand\r\n"
      "  name = \"中の人 \"  \r\n"
      "body = 3\r\n"
      "colour=FF8700\r\n"
      "fullscreen=yes\n"
      "scale=3\n"
      "practice_count=9\n"
      "practice_level=hard\n"
      "music_volume=0\n"
      "effects_volume = 10\n"
      "lobby=match.example.org:8932\n"
      "join_address=192.168.1.20\n"
      "port_mapping=no\n"
      "future_key=\"kept\" as it was\n"
      "body=1\n",
      problems);
  // The message is only built when the check fails, and then there is a first problem to show.
  EXPECT_TRUE(problems.empty()) << problems.front();
  // The quotes go but the space inside them stays, as part of the name.
  EXPECT_EQ(s.Name, "中の人 ");
  EXPECT_EQ(s.BodyType, 1) << "the last of a key counts";
  EXPECT_EQ(s.Colour, 0xFF8700u);
  EXPECT_EQ(s.FullScreen, true);
  EXPECT_EQ(s.WindowScale, 3);
  EXPECT_EQ(s.PracticeCount, 9);
  EXPECT_EQ(s.PracticeLevel, TAiLevel::Hard);
  EXPECT_EQ(s.MusicVolume, 0);
  EXPECT_EQ(s.EffectsVolume, 10);
  EXPECT_EQ(s.Lobby, "match.example.org:8932");
  EXPECT_EQ(s.JoinAddress, "192.168.1.20");
  EXPECT_EQ(s.PortMapping, false);
  ASSERT_EQ(s.Others.size(), 1u);
  EXPECT_EQ(s.Others[0].first, "future_key");
  // The value of an unknown key is kept with its quotes, since a later write has to give it back
  // unchanged.
  EXPECT_EQ(s.Others[0].second, "\"kept\" as it was");
}

TEST(SettingsFile, WritesTextThatReadsBackTheSame) {
  TSettings all;
  // Spaces at both ends and quotes inside: the writer has to protect them, and the reader may take
  // off only what the writer put on.
  all.Name = " \"quoted\" and spaced ";
  all.BodyType = 0;
  all.Colour = 0x00000A;
  // An empty address is a remembered value and not the same as none. The same goes for the body
  // type 0, the volume 0 and the false switches here; a writer that took them for unset would fail
  // the comparison below.
  all.JoinAddress = "";
  all.WindowScale = 16;
  all.FullScreen = false;
  all.PracticeCount = 1;
  all.PracticeLevel = TAiLevel::Easy;
  all.Lobby = "10.0.0.1";
  all.MusicVolume = 0;
  all.EffectsVolume = 7;
  all.PortMapping = false;
  all.Others = {{"newer", "1"}, {"other.key", "\"x\""}};
  // The second round is the other extreme, settings with nothing remembered.
  for (const TSettings& s : {all, TSettings{}}) {
    std::vector<std::string> problems;
    const std::string text = FormatSettings(s);
    EXPECT_EQ(Parse(text, problems), s) << text;
    EXPECT_TRUE(problems.empty()) << text;
  }
  // The colour is padded to six digits: 0x00000A is written as 00000a, not as a.
  EXPECT_NE(FormatSettings(all).find("colour=#00000a\n"), std::string::npos);
  EXPECT_EQ(FormatSettings(TSettings{}).find('='), std::string::npos) << "nothing remembered, nothing written";
}

TEST(SettingsFile, ReplacesTheFileWholeAndLeavesNothingBehind) {
  TTempFolder dir;
  const std::string path = dir / "settings.ini";
  std::string error;
  ASSERT_TRUE(WriteSettingsFile(path, "body=1\n", false, error)) << error;
  // The second write meets an existing file, so this is the one that replaces.
  ASSERT_TRUE(WriteSettingsFile(path, "body=2\n", false, error)) << error;
  EXPECT_EQ(TTempFolder::Read(path), "body=2\n");
  // Listing puts a space after a name. Comparing the whole string therefore shows that the
  // settings file is alone and no temporary file is left beside it.
  EXPECT_EQ(TTempFolder::Listing(dir.Path.string()), "settings.ini ");

  // The folders of the desktop's configuration are made when they are missing.
  const std::string deep = dir / "config/kerblam/settings.ini";
  // Without leave to make folders the write fails and must not make them; the same call with true
  // then succeeds.
  EXPECT_FALSE(WriteSettingsFile(deep, "body=3\n", false, error));
  ASSERT_TRUE(WriteSettingsFile(deep, "body=3\n", true, error)) << error;
  EXPECT_EQ(TTempFolder::Read(deep), "body=3\n");
  // The folder made is for its owner alone, mode 0700. The mask drops the bits beyond the ordinary
  // nine, such as set-group-ID, before comparing.
  EXPECT_EQ(std::filesystem::status(dir / "config/kerblam").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(SettingsFile, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  TTempFolder dir;
  TTempFolder::Write(dir / "file", "not a folder");
  // create_directories makes the last part a folder too, so settings.ini is itself a folder here.
  std::filesystem::create_directories(dir / "folder/settings.ini");
  struct Case {
    const char* What;
    std::string Path;
    bool MakeFolder;
  };
  // The first two rows may make folders and still fail, because a regular file is in the way. In
  // the last one the folder can be written to, but a file cannot be renamed over a folder.
  const Case cases[] = {
      {"the folder is a file", dir / "file/settings.ini", true},
      {"a folder above is a file", dir / "file/kerblam/settings.ini", true},
      {"the folder is missing", dir / "missing/settings.ini", false},
      {"the settings are a folder", dir / "folder/settings.ini", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteSettingsFile(c.Path, "body=1\n", c.MakeFolder, error)) << c.What;
    EXPECT_FALSE(error.empty()) << c.What;
  }
  EXPECT_EQ(TTempFolder::Read(dir / "file"), "not a folder");
  // The folder of the last case is the one where a temporary file could have been made, so it is
  // the one looked through for remains.
  EXPECT_EQ(TTempFolder::Listing(dir / "folder"), "settings.ini ");
}

TEST(SettingsFile, ReadsOnlyARegularFileOfReasonableSize) {
  TTempFolder dir;
  // Exactly the limit: 1024 * 1024 - 8 signs and the 8 bytes of "\nbody=1\n" make 1 MiB, which is
  // still read. The next file is one byte over and is refused.
  TTempFolder::Write(dir / "large.ini", std::string(1024 * 1024 - 8, '#') + "\nbody=1\n");
  TTempFolder::Write(dir / "huge.ini", std::string(1024 * 1024 + 1, '#'));
  TTempFolder::Write(dir / "binary.ini", std::string("body=1\n\0\x01", 9));
  TTempFolder::Write(dir / "good.ini", "body=1\n");
  struct Case {
    const char* File;
    TSettingsRead Result;
  };
  const Case cases[] = {
      {"missing.ini", TSettingsRead::srMissing}, {"", TSettingsRead::srUnreadable},  // the folder itself
      {"large.ini", TSettingsRead::srRead},      {"huge.ini", TSettingsRead::srNotOurs},
      {"binary.ini", TSettingsRead::srNotOurs},  {"good.ini", TSettingsRead::srRead},
  };
  for (const Case& c : cases) {
    // The text starts out filled, to show that a read which fails empties it and does not leave
    // the caller with old contents.
    std::string text = "old", error;
    EXPECT_EQ(ReadSettingsFile(dir / c.File, text, error), c.Result) << c.File;
    // A missing file is the normal state before the first save, so it has its own result and no
    // error text.
    EXPECT_EQ(error.empty(), c.Result == TSettingsRead::srRead || c.Result == TSettingsRead::srMissing) << c.File;
    if (c.Result != TSettingsRead::srRead) {
      EXPECT_TRUE(text.empty()) << c.File;
    }
  }
  std::string text, error;
  // The loop checks only the results of the files it could read; this checks that the contents
  // arrive as they are.
  ReadSettingsFile(dir / "good.ini", text, error);
  EXPECT_EQ(text, "body=1\n");
}

}  // namespace
