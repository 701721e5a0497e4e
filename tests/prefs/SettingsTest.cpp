// The settings of a run: read once at its start, written whenever a remembered value
// changes, one line on stderr for a broken or unwritable file and never more.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "prefs/LocalProfiles.h"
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

  // For one key the later change wins, whichever run made it: a save writes the changes
  // it was made for, not again what this run changed earlier.
  RememberPractice(5, TAiLevel::Easy);
  TTempFolder::Write(Path, "practice_count=8\n");
  RememberJoinAddress("10.0.0.10");
  EXPECT_EQ(RememberedSettings().PracticeCount, 8) << "the other run's later change stands";
  RememberPractice(6, TAiLevel::Easy);
  Open(Path);
  EXPECT_EQ(RememberedSettings().PracticeCount, 6);
  EXPECT_EQ(RememberedSettings().JoinAddress, "10.0.0.10");
}

// Two runs saving at once, each its own key, 50 times: every trial ends with both runs'
// last values in the file.
TEST_F(Settings, TwoRunsSavingAtOnceLoseNoChange) {
  constexpr int Trials = 3, Writes = 50;
  int lost = 0;
  for (int trial = 0; trial < Trials; ++trial) {
    std::filesystem::remove(Path);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t runs[2];
    for (int run = 0; run < 2; ++run) {
      std::fflush(nullptr);
      runs[run] = fork();
      if (runs[run] == 0) {
        close(gate[1]);
        char go;
        if (read(gate[0], &go, 1) < 0) _exit(2);  // both start together, when the gate closes
        OpenSettings(Path, true);
        for (int i = 1; i <= Writes; ++i) {
          const std::string value = std::to_string(i);
          if (run == 0 ? !RememberName("a" + value) : !RememberJoinAddress("b" + value)) _exit(3);
        }
        _exit(0);
      }
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t pid : runs) {
      int status = -1;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    Open(Path);
    const bool both = RememberedSettings().Name == "a" + std::to_string(Writes) &&
                      RememberedSettings().JoinAddress == "b" + std::to_string(Writes);
    if (!both) ++lost;
  }
  EXPECT_EQ(lost, 0) << "trials of " << Trials << " that lost a run's last change";
  EXPECT_EQ(TTempFolder::Listing(Dir / "kerblam").find(".saving-"), std::string::npos);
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

// Both keyboard sets, the pads' layout and the other players' characters are written
// and read back as they were; a player never written has a character of its own by
// default.
TEST_F(Settings, ControlSetsAndOtherPlayersGoRoundTheFile) {
  Open(Path);
  TControlBindings sets = DefaultControlBindings();
  sets.Keyboard[0][gbBomb] = keys::LeftCtrl;
  sets.Keyboard[1][gbUp] = keys::Space;
  sets.Pad = {pad::RawRightShoulder, pad::RawWest};
  EXPECT_TRUE(RememberControlBindings(sets));
  EXPECT_TRUE(RememberLook(1, 0xE82828u));  // player 1 takes the first ready colour
  EXPECT_TRUE(RememberLocalProfile(2, {"ミカ", 3, 0x123456u}));
  EXPECT_TRUE(RememberLocalProfile(10, {"ten", 0, 0x3060FFu}));
  const std::string text = TTempFolder::Read(Path);
  EXPECT_NE(text.find("keys1=82 81 80 79 224 27\n"), std::string::npos) << text;
  EXPECT_NE(text.find("keys2=44 22 4 7 225 43\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pad_buttons=10 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("player2_name=\"ミカ\"\nplayer2_body=3\nplayer2_colour=#123456\n"), std::string::npos) << text;
  EXPECT_NE(text.find("player10_colour=#3060ff\n"), std::string::npos) << text;

  const TSettings written = RememberedSettings();
  EXPECT_EQ(Open(Path), "");
  EXPECT_EQ(RememberedSettings(), written);
  EXPECT_EQ(RememberedControlBindings(), sets);
  EXPECT_EQ(LocalProfile(2), (TLocalProfile{"ミカ", 3, 0x123456u}));
  // Player 3 was never chosen: its name, and the first ready colour none before it has
  // (red is player 1's, and player 2's is no ready colour).
  EXPECT_EQ(LocalProfile(3), (TLocalProfile{"プレイヤー3", 2, ReadyColours[1] & 0xFFFFFFu}));
  EXPECT_EQ(LocalProfile(4).Colour, ReadyColours[2] & 0xFFFFFFu);
  // Nothing the file cannot hold is taken.
  EXPECT_FALSE(RememberLocalProfile(1 + MaxLocalPlayers, {"eleven", 0, 0}));
  EXPECT_FALSE(RememberLocalProfile(2, {"ok", 4, 0}));
  sets.Keyboard[1][gbDown] = keys::Up;
  EXPECT_FALSE(RememberControlBindings(sets)) << "a key of both sets";
  EXPECT_EQ(RememberedSettings(), written);
}

// Bad control and player lines cost what they hold alone, in the one line the file's
// problems take; two sets that share a key (by hand) give the second its defaults.
TEST_F(Settings, BadControlAndPlayerLinesCostOnlyThemselves) {
  TTempFolder::Write(Path,
                     "keys1=82 81 80 79 224\n"                 // five keys
                     "keys2=26 22 4 7 16 43\n"                 // M, the sound key
                     "player2_name=\"ミカ\"\nplayer2_colour=#12345\n"
                     "player3_body=9\nplayer11_name=\"x\"\n");
  const std::string said = Open(Path);
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_FALSE(RememberedSettings().KeyboardKeys[0]);
  EXPECT_FALSE(RememberedSettings().KeyboardKeys[1]);
  // Pad layouts that cannot be played with, each alone in a file, cost only their line.
  for (const char* bad : {"pad_buttons=1 1\n",      // one button for both
                          "pad_buttons=4 1\n",      // the bomb on the fixed Back
                          "pad_buttons=11 1\n",     // the D-pad's up
                          "pad_buttons=0 21\n",     // past SDL's buttons
                          "pad_buttons=0\n", "pad_buttons=0 1 2\n", "pad_buttons=a b\n"}) {
    SCOPED_TRACE(bad);
    TTempFolder::Write(Path, std::string(bad) + "keys2=44 22 4 7 225 43\n");
    const std::string told = Open(Path);
    EXPECT_EQ(Lines(told), 1) << told;
    EXPECT_NE(told.find("bad pad buttons"), std::string::npos) << told;
    EXPECT_FALSE(RememberedSettings().PadButtons);
    EXPECT_EQ(RememberedControlBindings().Pad, TPadButtons{});
    EXPECT_EQ(RememberedControlBindings().Keyboard[1][gbUp], keys::Space) << "the good line beside it is used";
  }
  TTempFolder::Write(Path,
                     "keys1=26 81 80 79 29 27\n"
                     "keys2=26 22 4 7 225 43\n"  // W in both: both sets by default
                     "pad_buttons=3 4\n");
  EXPECT_EQ(Open(Path), "");
  EXPECT_EQ(RememberedControlBindings().Pad, (TPadButtons{pad::RawNorth, pad::RawBack})) << "the pads keep theirs";
  EXPECT_EQ(RememberedControlBindings().Keyboard, DefaultControlBindings().Keyboard);

  TTempFolder::Write(Path,
                     "keys1=82 81 80 79 224\n"                 // five keys
                     "keys2=26 22 4 7 16 43\n"                 // M, the sound key
                     "player2_name=\"ミカ\"\nplayer2_colour=#12345\n"
                     "player3_body=9\nplayer11_name=\"x\"\n");
  Open(Path);
  EXPECT_EQ(RememberedControlBindings(), DefaultControlBindings());
  EXPECT_EQ(LocalProfile(2).Name, "ミカ");
  EXPECT_EQ(LocalProfile(2).Colour, ReadyColours[0] & 0xFFFFFFu) << "the bad colour gives the default";
  EXPECT_EQ(LocalProfile(3).BodyType, 2);
  ASSERT_EQ(RememberedSettings().Others.size(), 1u) << "a player this version has no room for is kept as it was";

  TTempFolder::Write(Path, "keys1=26 81 80 79 29 27\nkeys2=26 22 4 7 225 43\n");  // W in both
  EXPECT_EQ(Open(Path), "");
  TControlBindings expected = DefaultControlBindings();
  expected.Keyboard[0][gbUp] = keys::W;
  expected.Keyboard[1] = DefaultControlBindings().Keyboard[1];
  EXPECT_FALSE(UsableControlBindings(expected));
  EXPECT_EQ(RememberedControlBindings(), DefaultControlBindings()) << "nor can the second's defaults stand beside it";
  TTempFolder::Write(Path, "keys1=44 81 80 79 29 27\nkeys2=44 22 4 7 225 43\n");  // Space in both
  EXPECT_EQ(Open(Path), "");
  expected.Keyboard[0][gbUp] = keys::Space;
  EXPECT_EQ(RememberedControlBindings(), expected) << "the first set as written, the second by default";
}

// A large file of ours is read; a file too large to be one is neither read nor lost:
// the next save keeps it aside as settings.ini.bad, byte for byte.
TEST_F(Settings, ALargeFileIsReadAndOneTooLargeIsKeptAside) {
  const std::string comments = std::string(200 * 1024 - 1, '#') + "\n";
  TTempFolder::Write(Path, comments + "name=\"keep\"\ncolour=#123456\n");
  EXPECT_EQ(Open(Path), "");
  EXPECT_EQ(RememberedSettings().Name, "keep");

  const std::string huge = "name=\"mine\"\n" + std::string(2 * 1024 * 1024, '#');
  TTempFolder::Write(Path, huge);
  EXPECT_EQ(Lines(Open(Path)), 1);
  EXPECT_EQ(RememberedSettings(), TSettings{});
  testing::internal::CaptureStderr();
  RememberLook(2, 0x00FF00);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find(Path + ".bad"), std::string::npos) << said;
  EXPECT_TRUE(TTempFolder::Read(Path + ".bad") == huge) << "the file kept aside is not the refused one";
  Open(Path);
  EXPECT_EQ(RememberedSettings().Colour, 0x00FF00u);
}

// A save keeps the file's mode; a file nobody may write is left as it is, with one line
// for the run (the values are still remembered while it lasts).
TEST_F(Settings, ASaveKeepsTheFilesModeAndLeavesAReadOnlyFileAlone) {
  for (const mode_t mode : {0644, 0600, 0664, 0640}) {
    TTempFolder::Write(Path, "body=1\n");
    chmod(Path.c_str(), mode);
    Open(Path);
    RememberLook(2, 0x000002);
    struct stat st{};
    ASSERT_EQ(stat(Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_NE(TTempFolder::Read(Path).find("body=2"), std::string::npos);
  }
  TTempFolder::Write(Path, "body=1\nname=\"keep\"\n");
  chmod(Path.c_str(), 0444);
  Open(Path);
  testing::internal::CaptureStderr();
  RememberLook(3, 0x000003);
  RememberName("other");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find(Path), std::string::npos) << said;
  EXPECT_EQ(TTempFolder::Read(Path), "body=1\nname=\"keep\"\n");
  struct stat st{};
  ASSERT_EQ(stat(Path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(RememberedSettings().BodyType, 3);
  EXPECT_EQ(TTempFolder::Listing(Dir / "kerblam").find(".saving-"), std::string::npos);
}

// A save killed before its rename leaves its temporary file; the next start removes such
// files, and only those.
TEST_F(Settings, TheNextStartRemovesWhatAKilledSaveLeft) {
  Open(Path);
  RememberName("first");
  const std::string folder = Dir / "kerblam";
  for (const char* left : {".settings.ini.saving-a1B2c3", ".settings.ini.saving-XyZ789"}) {
    TTempFolder::Write(folder + "/" + left, "name=\"half");
  }
  for (const char* other : {".settings.ini.saving-toolong1", ".settings.ini.backup", "notes.txt", ".other.ini.saving-a1B2c3"}) {
    TTempFolder::Write(folder + "/" + other, "mine");
  }
  EXPECT_EQ(Open(Path), "");
  const std::string listing = TTempFolder::Listing(folder);
  EXPECT_EQ(listing.find(".settings.ini.saving-a1B2c3 "), std::string::npos) << listing;
  EXPECT_EQ(listing.find(".settings.ini.saving-XyZ789 "), std::string::npos) << listing;
  for (const char* kept : {".settings.ini.saving-toolong1", ".settings.ini.backup", "notes.txt", ".other.ini.saving-a1B2c3",
                           "settings.ini "}) {
    EXPECT_NE(listing.find(kept), std::string::npos) << kept << " in " << listing;
  }
  EXPECT_EQ(RememberedSettings().Name, "first");
}

// A FIFO named as the settings file neither holds the start nor a save (nothing will
// ever write to it), and is not replaced. Should they block, a watchdog opens the FIFO's
// other end after 10 s, and again while the test runs, so that the test ends.
TEST_F(Settings, AFifoIsRefusedWithoutWaitingForIt) {
  std::filesystem::create_directories(Dir / "kerblam");
  ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0);
  std::mutex m;
  std::condition_variable cv;
  bool finished = false, unblocked = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    auto wait = std::chrono::seconds(10);
    while (!cv.wait_for(lock, wait, [&] { return finished; })) {
      unblocked = true;
      wait = std::chrono::seconds(1);
      const int fd = open(Path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
  });
  const std::string said = Open(Path);
  const TSettings read = RememberedSettings();
  testing::internal::CaptureStderr();
  RememberName("name");
  const std::string saving = testing::internal::GetCapturedStderr();
  {
    std::lock_guard lock(m);
    finished = true;
  }
  cv.notify_one();
  watchdog.join();
  EXPECT_FALSE(unblocked) << "the settings waited for a writer of the FIFO";
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_EQ(read, TSettings{});
  EXPECT_EQ(Lines(saving), 1) << saving;
  EXPECT_TRUE(std::filesystem::is_fifo(Path)) << "the FIFO was replaced";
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
