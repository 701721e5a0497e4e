// Friends on one machine: this test program hosts as the game does, two of SDL's virtual
// pads and the keyboard's second set drive three players of this machine (its own and
// two children of the game's program, fed their buttons a record a frame), and a bot of
// the game's program joins over loopback as the one remote player.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FrontEndDriver.h"
#include "app/FrameLoop.h"
#include "app/LocalPlayers.h"
#include "app/MainForm.h"
#include "app/Options.h"
#include "battle/Characters.h"
#include "common/Form.h"
#include "link/Sockets.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Sjis.h"
#include "platform/VirtualPad.h"
#include "prefs/ControlSets.h"
#include "prefs/Settings.h"
#include "scenes/BattleScene.h"
#include "scenes/HostStart.h"
#include "scenes/SessionFixture.h"
#include "screens/Lobby.h"
#include "screens/RoundButtons.h"
#include "session/HostSession.h"
#include "types/GameState.h"
#include "wire/Packets.h"

namespace {

const std::string Game = KERBLAM_BIN_DIR "/kerblam";
std::array<uint8_t, TKeyboard::KeyCount> KeysDown{};
std::vector<std::string> HostTrace;

// Whether process `pid` (not necessarily ours) has ended: gone, or a zombie nobody reaped yet.
bool Ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// The keys of the keyboard's second set, by game button.
TKeyBindings SecondSet() { return RememberedControlBindings().Keyboard[1]; }

bool WaitEnded(int pid, uint32_t ms) {
  const uint32_t from = TickMs();
  while (!Ended(pid)) {
    if (TickMs() - from > ms) return false;
    SDL_Delay(10);
  }
  return true;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// For every frame the rules applied: the other players' inputs of this machine as the
// rules here took them, against what their children said they sent, as the picture that
// runs ahead takes them.
int InputsKnown = 0, InputsDiffering = 0;
void CompareReportedInputs() {
  for (int s = 1; s < MaxPlayers; ++s) {
    TInputEntry e;
    if (!LocalPlayerEntry(s, BattleRoundsStarted, RoundFrameNumber, e)) continue;
    ++InputsKnown;
    const TPlayer& p = Players[static_cast<size_t>(s)];
    if (p.Pressed != e.Pressed || p.Held != e.Held) ++InputsDiffering;
  }
}

void WriteTraceLine() {
  CompareReportedInputs();
  char line[64];
  std::snprintf(line, sizeof line, "%d %d %016" PRIx64, BattleRoundsStarted, RoundFrameNumber, StateHash());
  HostTrace.emplace_back(line);
}

struct TPos {
  int32_t X, Y;
  bool operator==(const TPos&) const = default;
};
TPos At(int slot) { return {Players[static_cast<size_t>(slot)].X, Players[static_cast<size_t>(slot)].Y}; }

int SlotNamed(const std::string& name) {
  for (int s = 0; s < MaxPlayers; ++s) {
    if (Players[static_cast<size_t>(s)].State != psEmpty && NameToUtf8(Players[static_cast<size_t>(s)].Name) == name) return s;
  }
  return -1;
}

int ReadyClients() {
  int n = 0;
  for (int s = 1; s < MaxPlayers; ++s) n += SlotSocket[s] > 0 && Players[s].State != psEmpty && SlotAck[s] == ackDone;
  return n;
}

class SofaPlay : public ::testing::Test {
 protected:
  static inline std::unique_ptr<TVirtualPad> Pads[2];
  static inline std::string Dir;

  static void SetUpTestSuite() {
    static TMain form;
    StartHeadless(form);
    SessionPort = 0;  // the system picks the host's port
    char dir[] = "/tmp/kerblam-sofa-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    Dir = dir;
    Options.TracePath = Dir + "/host.trace";  // the children's traces beside it
    OnRuleFrameApplied = WriteTraceLine;
    SetLocalPlayerProgram(Game);
    form.DI.SetSource([](std::array<uint8_t, TKeyboard::KeyCount>& k) {
      k = KeysDown;
      return true;
    });
    ASSERT_TRUE(form.Pads.Open()) << SDL_GetError();
    form.DI.SetPadSource([] { return Main->Pads.Read(); });
    SetWindowEventHandler([](const SDL_Event& e) { Main->Pads.HandleEvent(e); });
    for (std::unique_ptr<TVirtualPad>& p : Pads) {
      p = std::make_unique<TVirtualPad>();
      ASSERT_TRUE(p->Plugged()) << SDL_GetError();
    }
    const TNameBytes name = StoreName("ホスト");
    SetLocalPlayer(name.data(), 0, 0xFFFFFFFFu);
  }

  static void TearDownTestSuite() {
    StopLocalPlayers();
    SetWindowEventHandler(nullptr);
    for (std::unique_ptr<TVirtualPad>& p : Pads) p.reset();
    Main->Pads.Close();
    CloseHosting();
    OnRuleFrameApplied = nullptr;
    Options.TracePath.clear();
    SessionPort = GamePort;
    ResetGameState();
    std::filesystem::remove_all(Dir);
  }

  static void Frame() {
    PumpMessages(0);
    LocalPlayersStep();
    bool done = false;
    AppIdle(DefaultFrameSteps(), done);
  }
  static bool FramesUntil(const std::function<bool()>& done, int limit = 3000) {
    return RunFramesUntil(Frame, done, limit);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // The three inputs of this machine: pad 1 (its own player), pad 2, the second keys.
  enum TInput { Pad1, Pad2, Keys2 };
  // Holds (or lets go) one game button on one input.
  static void Hold(TInput input, uint16_t button, bool down) {
    if (input == Keys2) {
      int n = 0;
      while ((1u << n) != button) ++n;
      KeysDown[static_cast<size_t>(SecondSet()[static_cast<size_t>(n)])] = down ? 1 : 0;
      return;
    }
    static constexpr struct {
      uint16_t Button;
      SDL_GameControllerButton Pad;
    } padOf[] = {{btnUp, SDL_CONTROLLER_BUTTON_DPAD_UP},    {btnDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                 {btnLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {btnRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
                 {btnA, SDL_CONTROLLER_BUTTON_A},            {btnB, SDL_CONTROLLER_BUTTON_B}};
    for (const auto& p : padOf) {
      if (p.Button == button) Pads[input == Pad1 ? 0 : 1]->Button(p.Pad, down);
    }
    PumpMessages(0);
  }
  static void Tap(TInput input, uint16_t button) {
    Hold(input, button, true);
    Frame();
    Hold(input, button, false);
    Frame();
  }

  // With KERBLAM_GALLERY_DIR set, the picture of the next frame, as --screenshot writes it.
  static void Picture(const char* name) {
    const char* dir = std::getenv("KERBLAM_GALLERY_DIR");
    if (dir == nullptr) return;
    Options.Screenshots.push_back({FramesPresented + 1, std::string(dir) + "/" + name + ".png"});
    Frame();
    Options.Screenshots.clear();
  }

  static void TakePart() {
    ASSERT_TRUE(FramesUntil([] { return RoundMenuLive() && RoundButtonEnabled(0); }));
    Frames(2);
    FormMouseMove(208, 240);
    FormClick();
    ASSERT_TRUE(FramesUntil([] { return RoundRunning; }));
  }

  // Every player of this machine lays a bomb where it stands and stays: the round ends
  // with their blasts at the latest.
  static void LayBombsAndWaitForTheEnd(bool unplugPad2) {
    Tap(Pad1, btnA);
    Tap(Keys2, btnA);
    Tap(Pad2, btnA);
    if (unplugPad2) {
      const int slot = SlotNamed("プレイヤー2");
      ASSERT_GE(slot, 0);
      // Walking right when its pad goes: from then on it stands still, and stays.
      Hold(Pad2, btnRight, true);
      Frames(2);
      Pads[1]->Unplug();
      PumpMessages(0);
      Frames(3);
      const TPos still = At(slot);
      Frames(30);
      EXPECT_EQ(At(slot), still) << "the player of the unplugged pad stands still";
      EXPECT_NE(Players[slot].State, psEmpty) << "and is still there";
      EXPECT_EQ(LocalPlayerProcesses().size(), 2u);
    }
    ASSERT_TRUE(FramesUntil([] { return !RoundRunning; }, 5000)) << "the round ends";
  }
};

TEST_F(SofaPlay, ThreePlayersOfOneMachineAndARemoteBotPlayThreeRounds) {
  Scene = scHostStart;
  ASSERT_TRUE(FramesUntil([] { return Scene == scBattle && RoundMenuLive(); }));
  std::string error;
  const int bot = StartChildProcess(Game, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(ServerPort()),
                                           "--ai", "easy", "--bot", "7", "--no-pacing", "--trace", Dir + "/bot.trace"},
                                    error);
  ASSERT_GT(bot, 0) << error;
  ASSERT_TRUE(FramesUntil([] { return ReadyClients() == 1; })) << "the remote bot joins";

  // Pad 2's choose button and the second keys' bomb key each add a player at the round buttons.
  Tap(Pad2, btnA);
  EXPECT_EQ(LocalPlayerProcesses().size(), 1u);
  Tap(Keys2, btnA);
  ASSERT_EQ(LocalPlayerProcesses().size(), 2u);
  Tap(Pad2, btnA);
  EXPECT_EQ(LocalPlayerProcesses().size(), 2u) << "a pad that has a player adds none";
  ASSERT_TRUE(FramesUntil([] { return ReadyClients() == 3; })) << "both children join";
  const std::vector<TLocalPlayerLabel> labels = LocalPlayerLabels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(LocalPlayerLabelText(labels[0]), "パッド2：プレイヤー2");
  EXPECT_EQ(LocalPlayerLabelText(labels[1]), "キーボード２：プレイヤー3");
  Picture("sofa-round-buttons");

  TakePart();
  const int slots[3] = {0, SlotNamed("プレイヤー2"), SlotNamed("プレイヤー3")};
  ASSERT_GT(slots[1], 0);
  ASSERT_GT(slots[2], 0);
  // Each input walks its own player, and nobody else of this machine.
  for (TInput input : {Pad1, Pad2, Keys2}) {
    bool moved = false;
    for (uint16_t dir : {btnRight, btnDown, btnLeft, btnUp}) {
      const TPos before[3] = {At(slots[0]), At(slots[1]), At(slots[2])};
      Hold(input, dir, true);
      Frames(12);
      Hold(input, dir, false);
      Frames(3);
      for (int p = 0; p < 3; ++p) {
        if (p != input) {
          EXPECT_EQ(At(slots[p]), before[p]) << "input " << input << " moved player " << p;
        }
      }
      moved = !(At(slots[input]) == before[input]);
      if (moved) break;
    }
    EXPECT_TRUE(moved) << "input " << input << " walks its player";
  }
  Picture("sofa-battle");
  LayBombsAndWaitForTheEnd(false);
  TakePart();
  LayBombsAndWaitForTheEnd(false);
  TakePart();
  LayBombsAndWaitForTheEnd(true);
  ASSERT_TRUE(FramesUntil([] { return RoundMenuLive(); }));

  // The score table names all four.
  std::set<std::string> names;
  for (const TPlayer& p : Players) {
    if (p.State != psEmpty) names.insert(NameToUtf8(p.Name));
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_TRUE(names.count("ホスト") && names.count("プレイヤー2") && names.count("プレイヤー3"));

  // A pad plugged in again takes the padless player over (no third player), and its
  // back button at the round buttons removes that player.
  Pads[1] = std::make_unique<TVirtualPad>();
  ASSERT_TRUE(Pads[1]->Plugged()) << SDL_GetError();
  PumpMessages(0);
  Frame();
  Tap(Pad2, btnA);
  ASSERT_EQ(LocalPlayerProcesses().size(), 2u);
  EXPECT_EQ(LocalPlayerLabelText(LocalPlayerLabels()[0]), "パッド2：プレイヤー2");
  const int padChild = LocalPlayerProcesses()[0];
  Tap(Pad2, btnB);
  ASSERT_EQ(LocalPlayerProcesses().size(), 1u);
  EXPECT_TRUE(FramesUntil([&] { return Ended(padChild); })) << "the removed player's child ends";
  EXPECT_TRUE(FramesUntil([&] { return SlotNamed("プレイヤー2") < 0; })) << "and leaves the battle";

  // The second set's back key at the round buttons removes its player: its child ends.
  const int keysChild = LocalPlayerProcesses()[0];
  Tap(Keys2, btnB);
  ASSERT_TRUE(LocalPlayerProcesses().empty());
  EXPECT_TRUE(FramesUntil([&] { return Ended(keysChild); })) << "the removed player's child ends";
  EXPECT_TRUE(FramesUntil([&] { return SlotNamed("プレイヤー3") < 0; })) << "and leaves the battle";
  EXPECT_EQ(Scene, scBattle) << "this machine stays";

  // This machine leaves; the bot ends with the battle.
  FormMouseMove(432, 240);
  FormClick();
  ASSERT_TRUE(FramesUntil([] { return Scene != scBattle; }));
  EXPECT_TRUE(WaitEnded(bot, 10000));
  ChildRunning(bot);

  // The parent knew exactly which buttons each child sent for which frame.
  EXPECT_GT(InputsKnown, 200);
  EXPECT_EQ(InputsDiffering, 0);

  // Every machine played the same frames.
  const std::vector<std::string> botTrace = Lines(Dir + "/bot.trace");
  const std::vector<std::string> padTrace = Lines(Dir + "/host.trace.p2");
  const std::vector<std::string> keysTrace = Lines(Dir + "/host.trace.p3");
  ASSERT_FALSE(HostTrace.empty());
  EXPECT_EQ(HostTrace.back().substr(0, 2), "3 ");
  EXPECT_EQ(botTrace, HostTrace);
  EXPECT_EQ(padTrace, HostTrace);
  EXPECT_EQ(keysTrace, HostTrace);
}

// In the lobby the second set's bomb key and the choose buttons of pads without a
// player add players for the practice, and the back key takes one away again; the
// practice, once hosted, starts them all, and leaving it ends them.
TEST_F(SofaPlay, PlayersAddedInTheLobbyJoinThePractice) {
  TVirtualPad third;
  ASSERT_TRUE(third.Plugged()) << SDL_GetError();
  Scene = scLobby;
  ScreenPhase = 0;
  LobbyCursor = 0;
  ASSERT_TRUE(FramesUntil([] { return Scene == scLobby && ScreenPhase == 1; }));
  Tap(Keys2, btnA);
  ASSERT_EQ(LocalPlayerLabels().size(), 1u);
  EXPECT_EQ(LocalPlayerProcesses(), std::vector<int>{-1}) << "no child before there is a battle";
  Tap(Keys2, btnB);
  EXPECT_TRUE(LocalPlayerLabels().empty());
  Tap(Pad2, btnA);
  third.Button(SDL_CONTROLLER_BUTTON_A, true);
  PumpMessages(0);
  Frame();
  third.Button(SDL_CONTROLLER_BUTTON_A, false);
  PumpMessages(0);
  Frame();
  Tap(Keys2, btnA);
  const std::vector<TLocalPlayerLabel> labels = LocalPlayerLabels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(LocalPlayerLabelText(labels[0]), "パッド2：プレイヤー2");
  EXPECT_EQ(LocalPlayerLabelText(labels[1]), "パッド3：プレイヤー3");
  EXPECT_EQ(LocalPlayerLabelText(labels[2]), "キーボード２：プレイヤー4");
  Picture("sofa-lobby");
  ASSERT_EQ(Scene, scLobby) << "the pads' choose buttons chose nothing in the lobby";
  KeysDown[keys::Z] = 1;  // the first set starts the practice
  Frame();
  KeysDown[keys::Z] = 0;
  ASSERT_TRUE(FramesUntil([] { return Scene == scBattle && RoundMenuLive(); }));
  ASSERT_TRUE(FramesUntil([] { return ReadyClients() == 3; })) << "the players join the practice";
  Picture("sofa-round-buttons-three");
  const std::vector<int> children = LocalPlayerProcesses();
  ASSERT_EQ(children.size(), 3u);
  for (const char* name : {"プレイヤー2", "プレイヤー3", "プレイヤー4"}) EXPECT_GE(SlotNamed(name), 1) << name;
  FormMouseMove(432, 240);
  FormClick();
  ASSERT_TRUE(FramesUntil([] { return Scene != scBattle; }));
  Frames(2);
  EXPECT_TRUE(LocalPlayerProcesses().empty());
  for (int child : children) EXPECT_TRUE(WaitEnded(child, 5000)) << "a player outlives the battle";
  PracticeRequested = false;
}

// The parent's half of the next test, run in a process of its own: it hosts, the second
// keys add a player, and it names that player's process in the file it is given; then
// it plays on until it is killed (or a minute has passed).
TEST(SofaParent, HostsWithAPlayerUntilKilled) {
  const char* out = std::getenv("KERBLAM_SOFA_PARENT");
  if (out == nullptr) GTEST_SKIP() << "run by SofaKill alone";
  static TMain form;
  StartHeadless(form, true);
  SessionPort = 0;
  SetLocalPlayerProgram(Game);
  form.DI.SetSource([](std::array<uint8_t, TKeyboard::KeyCount>& k) {
    k = KeysDown;
    return true;
  });
  const auto frame = [] {
    PumpMessages(0);
    LocalPlayersStep();
    bool done = false;
    AppIdle(DefaultFrameSteps(), done);
  };
  Scene = scHostStart;
  ASSERT_TRUE(RunFramesUntil(frame, [] { return Scene == scBattle && RoundMenuLive(); }, 3000));
  KeysDown[static_cast<size_t>(SecondSet()[gbBomb])] = 1;
  frame();
  KeysDown[static_cast<size_t>(SecondSet()[gbBomb])] = 0;
  ASSERT_EQ(LocalPlayerProcesses().size(), 1u);
  ASSERT_TRUE(RunFramesUntil(frame, [] { return ReadyClients() >= 1; }, 3000));
  ASSERT_EQ(ReadyClients(), 1);
  {
    std::ofstream f(out);
    f << LocalPlayerProcesses()[0] << "\n";
  }
  const uint32_t from = TickMs();
  while (TickMs() - from < 60000) frame();
}

// Killing the parent outright takes its players' children with it within seconds.
TEST(SofaKill, KillingTheParentEndsItsPlayers) {
  char dir[] = "/tmp/kerblam-sofa-kill-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/child";
  setenv("KERBLAM_SOFA_PARENT", file.c_str(), 1);
  std::string error;
  const int parent = StartChildProcess(OwnProgramPath(), {"--gtest_filter=SofaParent.*"}, error);
  unsetenv("KERBLAM_SOFA_PARENT");
  ASSERT_GT(parent, 0) << error;
  int child = 0;
  for (uint32_t from = TickMs(); child == 0 && TickMs() - from < 30000 && ChildRunning(parent);) {
    std::ifstream f(file);
    if (!(f >> child)) child = 0;
    if (child == 0) SDL_Delay(20);
  }
  ASSERT_GT(child, 0) << "the parent started no player";
  EXPECT_FALSE(Ended(child));
  kill(parent, SIGKILL);
  StopChildProcess(parent, 5000);
  EXPECT_TRUE(WaitEnded(child, 5000)) << "its player outlives the parent";
  if (!Ended(child)) kill(child, SIGKILL);
  std::filesystem::remove_all(dir);
}

}  // namespace
