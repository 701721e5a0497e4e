// The settings a person's run remembers, across a real end of the program: each run is
// a process of its own (forked from the test) that starts up as the game does, plays
// the setting screen with scripted keys, and ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FrontEndDriver.h"
#include "app/Preferences.h"
#include "common/Buttons.h"
#include "common/Form.h"
#include "platform/Sjis.h"
#include "prefs/LocalProfiles.h"
#include "prefs/Settings.h"
#include "prefs/TempFolder.h"
#include "screens/Lobby.h"
#include "screens/ControlsPage.h"
#include "screens/Setting.h"

namespace {

// Runs `body` in a process of its own and returns its exit status; what it says on
// failure goes to stderr.
template <typename F>
int InOwnProcess(F body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string failure = body();
    if (!failure.empty()) std::fprintf(stderr, "in the forked run: %s\n", failure.c_str());
    std::fflush(nullptr);
    _exit(failure.empty() ? 0 : 1);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SettingsAcrossRuns : public FrontEndTest {
 protected:
  TTempFolder Config;

  // Start-up as a person's run: no option on the command line, settings under
  // XDG_CONFIG_HOME. (The frames run unpaced all the same; pacing is no setting.)
  void StartUp() const {
    setenv("XDG_CONFIG_HOME", Config.Path.c_str(), 1);
    StartPreferences(TOptions{});
    DXInit();
    TitleCursor = 0;  // the menus' cursors as at the program's start
    LobbyCursor = 0;
    Frames(17);
  }
  // From the title into the setting screen's edit step.
  static bool EnterSetting() {
    Press(keys::Up);  // round to Quit, then up to Setting
    Press(keys::Up);
    Press(keys::Z);
    Frames(40);
    return Scene == scSetting && ScreenPhase == 2;
  }
};

TEST_F(SettingsAcrossRuns, AColourSetOnTheSettingScreenIsThereAtTheNextStart) {
  struct Case {
    const char* How;
    bool LeaveTheScreen;  // or close the window while on it
  };
  const Case cases[] = {{"left the screen, then closed", true}, {"closed on the setting screen", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.How);
    const std::string file = Config / "kerblam/settings.ini";
    std::filesystem::remove(file);
    const int first = InOwnProcess([&]() -> std::string {
      StartUp();
      if (!EnterSetting()) return "no setting screen";
      Press(keys::Down);              // body type
      Press(keys::Right);             // body type 1
      Press(keys::Down);              // the ready colours
      Press(keys::Down);              // red
      Frames(10, {keys::Left});       // 255 -> 245, one a frame
      Press(keys::Down);              // green
      Frames(25, {keys::Left});       // 255 -> 185, faster once held
      if (LocalPlayer.Colour != 0xFFF5B9FFu) return "the screen made another colour";
      if (c.LeaveTheScreen) {
        for (int i = srGreen; i < SettingLastRow(); ++i) Press(keys::Down);
        Press(keys::Z);
        Frames(40);
        if (Scene != scTitle) return "not back on the title";
        if (TTempFolder::Read(file).find("colour=#f5b9ff") == std::string::npos) return "not written on leaving";
      }
      FormDestroy();
      return "";
    });
    ASSERT_EQ(first, 0);
    EXPECT_NE(TTempFolder::Read(file).find("colour=#f5b9ff"), std::string::npos) << TTempFolder::Read(file);

    const int second = InOwnProcess([&]() -> std::string {
      StartUp();
      if (LocalPlayer.Colour != 0xFFF5B9FFu || LocalPlayer.BodyType != 1) return "the character was not remembered";
      if (!EnterSetting()) return "no setting screen";
      if (EditRed != 245 || EditGreen != 185 || EditBlue != 255) return "the screen does not show the colour";
      return "";
    });
    EXPECT_EQ(second, 0);
  }
}

TEST_F(SettingsAcrossRuns, VolumesSetOnTheSettingScreenAreThereAtTheNextStart) {
  const std::string file = Config / "kerblam/settings.ini";
  ASSERT_EQ(InOwnProcess([&]() -> std::string {
              StartUp();
              if (RememberedVolumes().Music != 6 || RememberedVolumes().Effects != 8) return "not the defaults";
              if (!EnterSetting()) return "no setting screen";
              for (int i = srName; i < srMusic; ++i) Press(keys::Down);
              if (SettingCursor != srMusic) return "not on the music row";
              for (int i = 0; i < 6; ++i) Press(keys::Right);  // 6 up to 10, and it stays
              Press(keys::Down);
              for (int i = 0; i < 3; ++i) Press(keys::Left);
              if (TTempFolder::Read(file).find("effects_volume=5") == std::string::npos) return "not written at once";
              FormDestroy();
              return "";
            }),
            0);
  const std::string text = TTempFolder::Read(file);
  EXPECT_NE(text.find("music_volume=10\n"), std::string::npos) << text;
  EXPECT_NE(text.find("effects_volume=5\n"), std::string::npos) << text;
  ASSERT_EQ(InOwnProcess([&]() -> std::string {
              StartUp();
              const TVolumes v = RememberedVolumes();
              return v.Music == 10 && v.Effects == 5 ? "" : "the volumes were not remembered";
            }),
            0);
}

TEST_F(SettingsAcrossRuns, ANameIsRememberedOnlyOnceThePlayerConfirmsOne) {
  const std::string file = Config / "kerblam/settings.ini";
  ASSERT_EQ(InOwnProcess([&]() -> std::string {
              StartUp();
              if (!EnterSetting()) return "no setting screen";
              Press(keys::Up);  // the last row
              Press(keys::Z);
              Frames(40);
              return "";
            }),
            0);
  EXPECT_EQ(TTempFolder::Read(file).find("name="), std::string::npos) << "the drawn default name is not a choice";

  ASSERT_EQ(InOwnProcess([&]() -> std::string {
              StartUp();
              if (!EnterSetting()) return "no setting screen";
              NameButtonClick();
              InputBox.SetText("爆弾の名人");
              NameButtonClick();
              FormDestroy();
              return "";
            }),
            0);
  EXPECT_NE(TTempFolder::Read(file).find("name=\"爆弾の名人\""), std::string::npos) << TTempFolder::Read(file);
  EXPECT_EQ(InOwnProcess([&]() -> std::string {
              StartUp();
              return NameToUtf8(LocalPlayer.Name) == "爆弾の名人" ? "" : "the name was not remembered";
            }),
            0);
}

TEST_F(SettingsAcrossRuns, ThePracticeChoicesOfTheLobbyAreThereAtTheNextStart) {
  ASSERT_EQ(InOwnProcess([&]() -> std::string {
              StartUp();
              if (PracticeCount != 3 || PracticeLevel != TAiLevel::Normal) return "the defaults are not three, normal";
              Press(keys::Down);  // Lobby
              Press(keys::Z);
              Frames(40);
              if (Scene != scLobby) return "no lobby";
              Press(keys::Down);
              Press(keys::Right);
              Press(keys::Right);  // five computer players
              Press(keys::Down);
              Press(keys::Right);  // hard
              Press(keys::X);
              Frames(40);
              return Scene == scTitle ? "" : "not back on the title";
            }),
            0);
  EXPECT_EQ(InOwnProcess([&]() -> std::string {
              StartUp();
              return PracticeCount == 5 && PracticeLevel == TAiLevel::Hard ? "" : "the practice choices were not remembered";
            }),
            0);
}

TOptions Parsed(std::vector<std::string> args) {
  args.insert(args.begin(), "kerblam");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  TOptions o;
  std::string error;
  EXPECT_TRUE(ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error)) << error;
  return o;
}

TEST(SettingsFileFor, APersonsRunUsesTheDesktopsFolderAndScriptedRunsNone) {
  auto env = [](std::map<std::string, std::string> vars) -> TGetEnv {
    return [vars = std::move(vars)](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  const std::map<std::string, std::string> desktop = {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/p"}};
  const TOptions person = Parsed({}), headless = Parsed({"--headless"}), host = Parsed({"--host"}),
                 join = Parsed({"--join", "127.0.0.1"}), bot = Parsed({"--bot", "1"}), frames = Parsed({"--frames", "3"}),
                 shot = Parsed({"--screenshot", "1:x.png"}), port = Parsed({"--port", "9000", "--lang", "en"}),
                 config = Parsed({"--config", "mine.ini"}),
                 scriptedConfig = Parsed({"--headless", "--config", "/tmp/test.ini"});
  struct Case {
    const char* What;
    const TOptions& Options;
    std::map<std::string, std::string> Env;
    const char* Expected;
    bool OwnFolder;
  };
  const Case cases[] = {
      {"a person's run", person, desktop, "/cfg/kerblam/settings.ini", true},
      {"no XDG_CONFIG_HOME", person, {{"HOME", "/home/p"}}, "/home/p/.config/kerblam/settings.ini", true},
      {"an empty XDG_CONFIG_HOME", person, {{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config/kerblam/settings.ini", true},
      {"a relative XDG_CONFIG_HOME", person, {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/h"}}, "/h/.config/kerblam/settings.ini", true},
      {"no home at all", person, {}, "", true},
      {"--headless", headless, desktop, "", false},
      {"--host", host, desktop, "", false},
      {"--join", join, desktop, "", false},
      {"--bot", bot, desktop, "", false},
      {"--frames", frames, desktop, "", false},
      {"--screenshot", shot, desktop, "", false},
      {"--port and --lang: still a person's run", port, desktop, "/cfg/kerblam/settings.ini", true},
      {"--config", config, desktop, "mine.ini", false},
      {"--config in a scripted run", scriptedConfig, desktop, "/tmp/test.ini", false},
  };
  for (const Case& c : cases) {
    bool ownFolder = !c.OwnFolder;
    EXPECT_EQ(SettingsFileFor(c.Options, env(c.Env), ownFolder), c.Expected) << c.What;
    EXPECT_EQ(ownFolder, c.OwnFolder) << c.What;
  }
}

// Every option of the scripted and diagnostic groups, and those that start a battle at
// once, make a run that keeps no settings, also one added to the table later.
TEST(SettingsFileFor, EveryScriptedOptionKeepsThePersonsFileAlone) {
  const std::map<std::string, std::string> examples = {
      {"N", "1"}, {"SEED", "1"}, {"FILE", "x.txt"}, {"N:FILE", "1:x.png"}, {"ADDR", "127.0.0.1"}, {"N[:LEVEL]", "1"},
      {"LEVEL", "easy"},   {"SECONDS", "5"}, {"NAMEHEX:BODY:RRGGBB", "41:0:FF0000"}};
  for (const TOptionRow& row : OptionTable()) {
    const std::string name = row.Name;
    const bool startsABattle = name == "--host" || name == "--join" || name == "--practice";
    if (row.Group == TOptionGroup::Play && !startsABattle) continue;
    std::vector<std::string> args = {name};
    if (row.Value != nullptr) {
      ASSERT_TRUE(examples.count(row.Value)) << name << ": add an example of " << row.Value << " here";
      args.push_back(examples.at(row.Value));
    }
    if (row.Needs != nullptr) {
      const std::string needs = row.Needs;
      args.push_back(needs.substr(0, needs.find(' ')));
      if (args.back() == "--bot") args.push_back("1");
      if (args.back() == "--join") args.push_back("127.0.0.1");
    }
    const TOptions o = Parsed(args);
    bool ownFolder = true;
    EXPECT_EQ(SettingsFileFor(o, [](const char*) { return "/home/p"; }, ownFolder), "") << name;
  }
}

// The matchmaking server: what --lobby takes is what the settings keep, IPv6 included,
// and the next run reads it back; a server the settings would not keep is said.
TEST(RememberedLobby, WhatTheCommandLineTakesIsRemembered) {
  struct Case {
    const char* Text;
    bool Taken;
  };
  const Case cases[] = {
      {"[::1]:8932", true},       {"::1", true},          {"fe80::1", true},      {"[2001:db8::7]", true},
      {"lobby.example.org", true}, {"10.0.0.1:9000", true}, {"x:65536", false},     {"bad host", false},
      {":8932", false},           {"[::1", false},         {"ctrl\x01" "char", false}, {"1.2.3", false},
  };
  TTempFolder dir;
  const std::string file = dir / "settings.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    std::vector<std::string> args = {"kerblam", "--lobby", c.Text};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    TOptions parsed;
    std::string error;
    EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), parsed, error), c.Taken) << error;

    std::filesystem::remove(file);
    OpenSettings(file, false);
    Options = TOptions{};
    Options.Lobby = c.Text;
    testing::internal::CaptureStderr();
    ApplyRememberedSettings();
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.Taken) {
      EXPECT_EQ(said, "");
      OpenSettings(file, false);  // the next run
      EXPECT_EQ(RememberedSettings().Lobby, c.Text) << TTempFolder::Read(file);
    } else {
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_NE(said.find(c.Text), std::string::npos) << said;
    }
  }
  Options = TOptions{};
  OpenSettings("", false);
}

// The Controls page, driven by keys: a key chosen holds from the next frame, in the game
// as on the screens, and is there at the next start; a key of the other set or of the
// game is refused with the reason and changes nothing; Escape gives up choosing; the
// defaults come back with their row.
TEST_F(SettingsAcrossRuns, KeysChosenOnTheControlsPageHoldAtOnceAndAtTheNextStart) {
  const std::string file = Config / "kerblam/settings.ini";
  // Choose on the page: Enter, which always chooses, whatever the sets hold.
  auto choose = [](int key) {
    Press(keys::Return);
    if (!ControlsPage.Waiting) return false;
    Press(key);
    return !ControlsPage.Waiting;
  };
  auto openPage = [] {
    for (int i = srName; i < srControls; ++i) Press(keys::Down);
    Press(keys::Return);
    return ControlsPage.Open && ControlsPage.Row == gbUp && ControlsPage.Column == 0;
  };
  const int first = InOwnProcess([&]() -> std::string {
    StartUp();
    if (!EnterSetting()) return "no setting screen";
    if (!openPage()) return "no Controls page";
    Press(keys::Right);  // the second set's Up
    if (!choose(keys::Space) || ControlsPage.Message != "スペースにしました") return "Space not taken: " + ControlsPage.Message;
    Frame({keys::Space});
    if (KeyboardSetButtons(Main->DI, 1) != btnUp) return "Space is not the second set's Up at once";
    Frame({keys::W});
    if (KeyboardSetButtons(Main->DI, 1) != 0) return "W still walks";
    if (!choose(keys::Up) || ControlsPage.Message != "↑はキーボード１が使っています") return "↑ not refused: " + ControlsPage.Message;
    if (!choose(keys::M) || ControlsPage.Message != "Mは音のオン・オフなので使えません") return "M not refused: " + ControlsPage.Message;
    if (ControlsPage.Bindings.Keyboard[1][gbUp] != keys::Space) return "a refused key changed the set";
    Press(keys::Return);
    Press(keys::Escape);
    if (ControlsPage.Waiting || !ControlsPage.Open || !ControlsPage.Message.empty()) return "Escape does not just give up";
    // The first set's bomb on Left Ctrl: Z lays none any more, Enter still does.
    Press(keys::Left);
    for (int i = 0; i < gbBomb; ++i) Press(keys::Down);
    if (!choose(keys::LeftCtrl)) return "Left Ctrl not taken";
    Frame({keys::LeftCtrl});
    if (LocalPlayer.Held != btnA || !ControlsPage.Waiting) return "Left Ctrl does not choose";
    Press(keys::Escape);
    Frame({keys::Z});
    if (LocalPlayer.Held != 0 || ControlsPage.Waiting) return "Z still chooses";
    const std::string text = TTempFolder::Read(file);
    if (text.find("keys1=82 81 80 79 224 27\n") == std::string::npos) return "first set not written: " + text;
    if (text.find("keys2=44 22 4 7 225 43\n") == std::string::npos) return "second set not written: " + text;
    Press(keys::X);
    if (ControlsPage.Open || SettingCursor != srControls || Scene != scSetting) return "X does not close the page alone";
    FormDestroy();
    return "";
  });
  ASSERT_EQ(first, 0);
  const int second = InOwnProcess([&]() -> std::string {
    StartUp();
    Frame({keys::Space});
    if (KeyboardSetButtons(Main->DI, 1) != btnUp) return "the second set not as chosen at the start";
    if (RememberedControlBindings().Keyboard[0][gbBomb] != keys::LeftCtrl) return "the first set not as chosen";
    // Into the setting screen with Enter, then back to the defaults.
    Press(keys::Up);
    Press(keys::Up);
    Press(keys::Return);
    Frames(40);
    if (Scene != scSetting || !openPage()) return "no Controls page";
    for (int i = 0; i < crDefaults; ++i) Press(keys::Down);
    Press(keys::Return);
    if (ControlsPage.Bindings != DefaultControlBindings() || ControlsPage.Message != "初期設定に戻しました") {
      return "not the defaults";
    }
    Frame({keys::Z});
    if (!(LocalPlayer.Held & btnA)) return "Z is not the bomb again";
    if (TTempFolder::Read(file).find("keys1=82 81 80 79 29 27\n") == std::string::npos) return "defaults not written";
    FormDestroy();
    return "";
  });
  EXPECT_EQ(second, 0);
}

// The Controls page's pad column, driven by a pad (its inputs as the pads give them): the
// bomb taken by R holds at once and at the next start, the old A lays none; the other
// action's button is refused; the defaults row puts the pads back in the file too.
TEST_F(SettingsAcrossRuns, APadButtonChosenOnTheControlsPageHoldsAtOnceAndAtTheNextStart) {
  const std::string file = Config / "kerblam/settings.ini";
  static uint32_t padNow = 0;
  auto tap = [](uint32_t inputs) {
    padNow = inputs;
    Frame();
    padNow = 0;
    Frame();
  };
  auto held = [](uint32_t inputs) {
    padNow = inputs;
    Frame();
    const uint16_t h = LocalPlayer.Held;
    padNow = 0;
    Frame();
    return h;
  };
  auto openPadColumn = [] {
    Main->DI.SetPadSource([] { return padNow; });
    for (int i = srName; i < srControls; ++i) Press(keys::Down);
    Press(keys::Return);
    Press(keys::Left);  // round the row to the pads
    for (int i = gbUp; i < gbBomb; ++i) Press(keys::Down);
    return ControlsPage.Open && ControlsPage.Column == PadColumn && ControlsPage.Row == gbBomb;
  };
  const int first = InOwnProcess([&]() -> std::string {
    StartUp();
    if (!EnterSetting() || !openPadColumn()) return "no pads' column";
    tap(pad::South);
    if (!ControlsPage.Waiting) return "the pad's A does not choose the cell";
    tap(pad::East);
    if (ControlsPage.Message != "Ｂ（右）は戻るに使っています") return "B not refused: " + ControlsPage.Message;
    tap(pad::South);
    // Held a while: R, bound, does nothing until it is let go.
    padNow = pad::Button(pad::RawRightShoulder);
    Frames(3);
    padNow = 0;
    Frame();
    if (ControlsPage.Message != "Ｒにしました") return "R not taken: " + ControlsPage.Message;
    if (ControlsPage.Waiting) return "R, held on, chose the cell again";
    if (held(pad::South) != 0) return "A still chooses";
    if (held(pad::Button(pad::RawRightShoulder)) != btnA) return "R is not the bomb at once";
    if (TTempFolder::Read(file).find("pad_buttons=10 1\n") == std::string::npos) return "not written";
    FormDestroy();
    return "";
  });
  ASSERT_EQ(first, 0);
  const int second = InOwnProcess([&]() -> std::string {
    StartUp();
    if (!EnterSetting() || !openPadColumn()) return "no pads' column";
    tap(pad::Button(pad::RawRightShoulder));
    if (!ControlsPage.Waiting) return "R does not choose at the start";
    Press(keys::Escape);
    for (int i = gbBomb; i < crDefaults; ++i) Press(keys::Down);
    Press(keys::Return);
    if (ControlsPage.Bindings != DefaultControlBindings()) return "not the defaults";
    if (held(pad::South) != btnA) return "A is not the bomb again";
    if (TTempFolder::Read(file).find("pad_buttons=0 1\n") == std::string::npos) return "defaults not written";
    FormDestroy();
    return "";
  });
  EXPECT_EQ(second, 0);
}

// The player row: each player's character is edited on its own, starts distinct, and is
// remembered; the first player's is back in place when the screen is left.
TEST_F(SettingsAcrossRuns, EachPlayersCharacterIsEditedOnItsOwnAndRemembered) {
  const std::string file = Config / "kerblam/settings.ini";
  const int first = InOwnProcess([&]() -> std::string {
    StartUp();
    if (!EnterSetting()) return "no setting screen";
    const std::string name1 = NameToUtf8(LocalPlayer.Name);
    const uint8_t body1 = LocalPlayer.BodyType;
    Press(keys::Up);
    if (SettingCursor != srPlayer) return "the player row is not over the name";
    Press(keys::Right);
    if (SettingPlayer != 2 || NameToUtf8(LocalPlayer.Name) != "プレイヤー2") return "not player 2's default name";
    if ((LocalPlayer.Colour & 0xFFFFFFu) != (ReadyColours[0] & 0xFFFFFFu)) return "player 2 is not red";
    Press(keys::Down);
    Press(keys::Down);
    Press(keys::Right);
    const uint8_t body2 = LocalPlayer.BodyType;
    Press(keys::Up);
    Press(keys::Up);
    Press(keys::Right);
    if (NameToUtf8(LocalPlayer.Name) != "プレイヤー3") return "not player 3's default name";
    if ((LocalPlayer.Colour & 0xFFFFFFu) != (ReadyColours[1] & 0xFFFFFFu)) return "player 3 is not the next colour";
    Press(keys::Left);
    if (LocalPlayer.BodyType != body2) return "player 2's body was not kept";
    Press(keys::Left);
    if (NameToUtf8(LocalPlayer.Name) != name1 || LocalPlayer.BodyType != body1) return "player 1 is not back";
    Press(keys::Right);
    Press(keys::X);
    Frames(40);
    if (Scene != scTitle || NameToUtf8(LocalPlayer.Name) != name1) return "player 1 is not back after the screen";
    const std::string text = TTempFolder::Read(file);
    if (text.find("player2_body=" + std::to_string(body2) + "\n") == std::string::npos) return "not written: " + text;
    if (text.find("player3_") != std::string::npos) return "a character only looked at was written: " + text;
    FormDestroy();
    return "";
  });
  ASSERT_EQ(first, 0);
  const int second = InOwnProcess([&]() -> std::string {
    StartUp();
    if (LocalProfile(2).BodyType != 2 || LocalProfile(2).Name != "プレイヤー2") return "player 2 not remembered";
    if (!EnterSetting() || SettingPlayer != 1) return "a new run does not start on player 1";
    FormDestroy();
    return "";
  });
  EXPECT_EQ(second, 0);
}

}  // namespace
