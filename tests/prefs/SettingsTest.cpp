// The settings of a run: read once at its start, written whenever a remembered value
// changes, one line on stderr for a broken or unwritable file and never more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "prefs/Settings.h"
#include "prefs/TempFolder.h"

namespace {

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

class Settings : public ::testing::Test {
 protected:
  TTempFolder Dir;
  std::string Path = Dir / "kerblam/settings.ini";

  void TearDown() override { OpenSettings("", false); }

  // Opens the file and returns what the run said on stderr meanwhile.
  std::string Open(const std::string& path) {
    testing::internal::CaptureStderr();
    OpenSettings(path, true);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(Settings, AMissingFileGivesTheDefaultsAndAChangeWritesIt) {
  EXPECT_EQ(Open(Path), "");
  EXPECT_EQ(RememberedSettings(), TSettings{});
  EXPECT_EQ(PracticeChoice().Count, 3);
  EXPECT_EQ(PracticeChoice().Level, TAiLevel::Normal);
  EXPECT_FALSE(std::filesystem::exists(Path)) << "nothing changed, nothing written";

  EXPECT_TRUE(RememberLook(2, 0xFF123456u));
  EXPECT_TRUE(RememberName("爆弾の名人"));
  EXPECT_TRUE(RememberJoinAddress("192.168.1.20"));
  EXPECT_TRUE(RememberWindow(3, true));
  EXPECT_TRUE(RememberPractice(9, TAiLevel::Hard));
  EXPECT_TRUE(RememberLobby("match.example.org:8932"));
  const std::string text = TTempFolder::Read(Path);
  EXPECT_NE(text.find("colour=#123456\n"), std::string::npos) << text;
  EXPECT_NE(text.find("lobby=\"match.example.org:8932\"\n"), std::string::npos) << text;

  // The next run reads them all.
  const TSettings written = RememberedSettings();
  EXPECT_EQ(Open(Path), "");
  EXPECT_EQ(RememberedSettings(), written);
  EXPECT_EQ(RememberedSettings().Name, "爆弾の名人");
  EXPECT_EQ(PracticeChoice().Count, 9);
}

TEST_F(Settings, OnlyAChangeRewritesTheFile) {
  Open(Path);
  RememberLook(1, 0xFFFFFFu);
  std::filesystem::remove(Path);
  RememberLook(1, 0xFFFFFFFFu);  // the same colour: only the alpha differs, and it is not kept
  RememberLook(1, 0xFFFFFFu);
  EXPECT_FALSE(std::filesystem::exists(Path));
  RememberLook(1, 0xFFFFFEu);
  EXPECT_TRUE(std::filesystem::exists(Path));
}

// Another run of the game (a host and a client on one desktop) saves between this
// run's start and its next change: both runs' changes are kept, each run's own winning
// for what it changed itself.
TEST_F(Settings, AWriteKeepsWhatAnotherRunSavedMeanwhile) {
  TTempFolder::Write(Path, "body=1\ncolour=#000001\npractice_count=4\n");
  Open(Path);
  RememberLook(2, 0x000002);
  // The other run starts from the file as it is now and changes the address and count.
  TTempFolder::Write(Path, "body=2\ncolour=#000002\npractice_count=7\njoin_address=\"10.0.0.9\"\nnewer=1\n");
  RememberName("mine");
  Open(Path);  // what the next run reads
  EXPECT_EQ(RememberedSettings().BodyType, 2);
  EXPECT_EQ(RememberedSettings().Colour, 0x000002u);
  EXPECT_EQ(RememberedSettings().Name, "mine");
  EXPECT_EQ(RememberedSettings().JoinAddress, "10.0.0.9");
  EXPECT_EQ(RememberedSettings().PracticeCount, 7) << "the other run's change stands";
  ASSERT_EQ(RememberedSettings().Others.size(), 1u);

  // This run's own change wins over the other's for the same key.
  RememberPractice(5, TAiLevel::Easy);
  TTempFolder::Write(Path, "practice_count=8\n");
  RememberJoinAddress("10.0.0.10");
  Open(Path);
  EXPECT_EQ(RememberedSettings().PracticeCount, 5);
  EXPECT_EQ(RememberedSettings().JoinAddress, "10.0.0.10");
}

TEST_F(Settings, ValuesTheFileCouldNotHoldAreNotTaken) {
  Open(Path);
  EXPECT_FALSE(RememberName("爆弾爆弾爆弾爆弾爆弾爆弾爆弾爆弾x")) << "33 bytes of Shift-JIS";
  EXPECT_FALSE(RememberName("\xF0\x9F\x92\xA3"));
  EXPECT_FALSE(RememberLook(4, 0));
  EXPECT_FALSE(RememberJoinAddress("line\nbreak"));
  EXPECT_FALSE(RememberWindow(0, false));
  EXPECT_FALSE(RememberPractice(10, TAiLevel::Easy));
  EXPECT_FALSE(RememberLobby("no spaces:8932 "));
  EXPECT_EQ(RememberedSettings(), TSettings{});
  EXPECT_FALSE(std::filesystem::exists(Path));
}

// A partly bad file: one line says so, the good keys count, and the next write keeps
// them (and keys of other versions) and drops the bad lines.
TEST_F(Settings, ABrokenFileCostsOneLineAndKeepsItsGoodKeys) {
  TTempFolder::Write(Path, "body=3\ncolour=#zzzzzz\nname=" + std::string(40, 'n') + "\nnonsense\nnewer=1\n\x01\x02\n");
  const std::string said = Open(Path);
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find(Path), std::string::npos) << said;
  EXPECT_EQ(RememberedSettings().BodyType, 3);
  EXPECT_FALSE(RememberedSettings().Colour);
  EXPECT_FALSE(RememberedSettings().Name);

  RememberJoinAddress("10.0.0.2");
  const std::string text = TTempFolder::Read(Path);
  EXPECT_NE(text.find("body=3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("newer=1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("zzzzzz"), std::string::npos) << text;
  EXPECT_EQ(text.find("nonsense"), std::string::npos) << text;
  EXPECT_EQ(Open(Path), "") << "the rewritten file is clean";
}

TEST_F(Settings, AnUnreadableFileCostsOneLineAndGivesTheDefaults) {
  std::filesystem::create_directories(Path);  // a folder where the file should be
  const std::string said = Open(Path);
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_EQ(RememberedSettings(), TSettings{});
}

// A folder that cannot be written: one line for the whole run, and the values are
// still remembered while it lasts.
TEST_F(Settings, AnUnwritableFolderCostsOneLineForTheWholeRun) {
  TTempFolder::Write(Dir / "config", "a file where the folder should be");
  Open(Dir / "config/kerblam/settings.ini");
  testing::internal::CaptureStderr();
  RememberLook(1, 0x010101);
  RememberLook(2, 0x020202);
  RememberName("name");
  RememberPractice(4, TAiLevel::Easy);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_EQ(RememberedSettings().BodyType, 2);
  EXPECT_EQ(RememberedSettings().Colour, 0x020202u);
  EXPECT_EQ(RememberedSettings().Name, "name");
}

TEST_F(Settings, ARunWithoutAFileRemembersInMemoryOnly) {
  OpenSettings("", false);
  EXPECT_TRUE(SettingsPath().empty());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(RememberLook(3, 0xABCDEF));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(RememberedSettings().BodyType, 3);
}

}  // namespace
