#include "app/Scripted.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ai/AiPlayer.h"
#include "app/ComputerPlayers.h"
#include "app/ExitStatus.h"
#include "app/GameSounds.h"
#include "app/InputPipe.h"
#include "app/MainForm.h"
#include "app/Options.h"
#include "battle/Characters.h"
#include "common/Form.h"
#include "scenes/BattleScene.h"
#include "scenes/Prediction.h"
#include "session/HostSession.h"
#include "session/Lockstep.h"
#include "session/Silence.h"
#include "link/Sockets.h"
#include "platform/Clock.h"
#include "platform/Png.h"
#include "platform/Sjis.h"
#include "screens/Lobby.h"
#include "screens/RoundButtons.h"
#include "types/GameState.h"

namespace {

// The bot's own generator, apart from the game's, so that it never changes a field.
struct TBotRandom {
  uint64_t State = 0;
  uint32_t Next() {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(State >> 33);
  }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

TBotRandom Bot;
int BotDirectionKey = 0;
int BotDirectionFrames = 0;
bool JoinClicked = false;
bool BattleEntered = false;
bool Failed = false;         // hosting or joining could not start
bool NoBattle = false;       // back on the title before the battle's first round
bool NotWritten = false;     // a file asked for could not be written
FILE* Trace = nullptr;
FILE* Results = nullptr;
FILE* SoundLog = nullptr;
FILE* ShownLog = nullptr;
TAiPlayer Ai;

const int DirectionKeys[5] = {0, keys::Up, keys::Down, keys::Left, keys::Right};

// One frame of the bot's keys: a direction held for a while, and the bomb button now
// and then (pressed in one frame, released in the next).
bool BotKeys(std::array<uint8_t, TKeyboard::KeyCount>& k) {
  if (BotDirectionFrames <= 0) {
    BotDirectionKey = DirectionKeys[Bot.Below(5)];
    BotDirectionFrames = 4 + static_cast<int>(Bot.Below(24));
  }
  --BotDirectionFrames;
  const bool bomb = Bot.Below(12) == 0;
  // The bot takes the round menu with the mouse; its keys would move the highlight.
  if (RoundMenuLive()) return true;
  if (BotDirectionKey != 0) k[BotDirectionKey] = 1;
  if (bomb) k[keys::Z] = 1;
  return true;
}

// How many clients a scripted host awaits before its first round: those it was told of,
// or in practice every computer player once started and still running (one that gave up
// is not waited for in vain).
int ClientsAwaited() {
  if (Options.Practice == 0 || Options.Clients > 0) return Options.Clients;
  return PracticeRequested ? MaxPlayers : RunningComputerPlayers();
}

int ReadyClients() {
  int n = 0;
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] > 0 && Players[s].State != psEmpty && SlotAck[s] == ackDone) ++n;
  }
  return n;
}

// One frame of the computer player's keys: the buttons it holds for this machine's slot.
bool AiKeys(std::array<uint8_t, TKeyboard::KeyCount>& k) {
  const uint16_t held = AiHeldButtons(Ai, LocalPlayerId);
  static constexpr struct {
    uint16_t Button;
    int Key;
  } keyOf[] = {{btnUp, keys::Up}, {btnDown, keys::Down}, {btnLeft, keys::Left}, {btnRight, keys::Right}, {btnA, keys::Z}};
  for (const auto& b : keyOf) {
    if ((held & b.Button) != 0) k[b.Key] = 1;
  }
  return true;
}

void ClickButton(int button) {
  static const int centreX[3] = {208, 320, 432};
  FormMouseMove(centreX[button], 240);
  FormClick();
}

// Frames the bot looks at the round menu before it clicks, as a player would; the host
// waits longest, and at least a fixed time even when frames are not paced, which leaves
// newcomers a moment to join between rounds however fast the frames go.
constexpr uint32_t HostThinkMs = 150;
int MenuFramesSeen = 0;
int MenuThinkFrames = 0;
uint32_t MenuShownAt = 0;

void BotRoundMenu() {
  // The host's leave button alone, while it waits for a choice, is no menu to the bot:
  // its time to think starts once every button is up.
  if (!RoundMenuLive() || RoundMenuLeaveOnly) {
    MenuFramesSeen = 0;
    return;
  }
  if (MenuFramesSeen++ == 0) {
    MenuThinkFrames = LocalPlayerId == 0 ? 60 : 1 + static_cast<int>(Bot.Below(20));
    MenuShownAt = TickMs();
  }
  if (MenuFramesSeen < MenuThinkFrames) return;
  if (LocalPlayerId == 0 && TickMs() - MenuShownAt < HostThinkMs) return;
  if (Options.Rounds > 0 && BattleRoundsEnded >= Options.Rounds) {
    ClickButton(2);
    return;
  }
  if (LocalPlayerId == 0) {
    if (BattleRoundsStarted == 0 && ReadyClients() < ClientsAwaited()) return;
    if (!RoundButtonEnabled(0)) return;  // alone: wait for someone to join
    ClickButton(0);
    return;
  }
  // A computer player or a local player always takes part; the random bot now and then
  // sits out.
  ClickButton(Options.AiLevel || Options.LocalPlayer || Bot.Below(5) != 0 ? 0 : 1);
}

void WriteTraceLine() {
  if (Trace == nullptr) return;
  std::fprintf(Trace, "%d %d %016" PRIx64 "\n", BattleRoundsStarted, RoundFrameNumber, StateHash());
}

void WriteResultLine(bool crowned) {
  if (Results == nullptr) return;
  std::fprintf(Results, "%d %d %d\n", BattleRoundsStarted, LastRound.Frames, LastRound.Winner);
  if (crowned) std::fprintf(Results, "match %d %d %d\n", BattleMatch.Number, BattleRoundsStarted, BattleMatch.Champion);
}

// Opens `path` for writing, line-buffered so that a watcher never reads half a line;
// null, with a line on stderr naming `what`, when it cannot be.
FILE* OpenLines(const std::string& path, const char* what) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "kerblam: cannot write the %s %s (%s)\n", what, path.c_str(), std::strerror(errno));
    return nullptr;
  }
  std::setvbuf(f, nullptr, _IOLBF, 1 << 16);
  return f;
}

// Closes a file OpenLines opened; false, with a line on stderr, when its last lines could
// not be written (a full disk shows only here).
bool CloseLines(FILE*& f, const std::string& path, const char* what) {
  if (f == nullptr) return true;
  const bool bad = std::ferror(f) != 0;
  const bool closed = std::fclose(f) == 0;
  f = nullptr;
  if (closed && !bad) return true;
  std::fprintf(stderr, "kerblam: cannot write the %s %s\n", what, path.c_str());
  return false;
}

}  // namespace

bool OpenOutputs() {
  if (!Options.TracePath.empty()) {
    Trace = OpenLines(Options.TracePath, "trace");
    if (Trace == nullptr) return false;
    OnRuleFrameApplied = WriteTraceLine;
  }
  if (!Options.ResultsPath.empty()) {
    Results = OpenLines(Options.ResultsPath, "results");
    if (Results == nullptr) return false;
    OnRoundEnded = WriteResultLine;
  }
  if (!Options.ShownLogPath.empty()) {
    ShownLog = OpenLines(Options.ShownLogPath, "shown log");
    if (ShownLog == nullptr) return false;
  }
  if (!Options.SoundLogPath.empty()) {
    SoundLog = OpenLines(Options.SoundLogPath, "sound log");
    if (SoundLog == nullptr) return false;
    SetSoundLog(SoundLog);
  }
  return true;
}

void StartScriptedRun() {
  SessionPort = Options.Port;
  SilenceLimitMs = static_cast<uint32_t>(Options.SilenceLimitS) * 1000u;
  ChoiceLimitMs = static_cast<uint32_t>(Options.ChoiceLimitS) * 1000u;
  if (Options.AiLevel) {
    // Seeded by --bot, or 1 without it.
    const uint32_t seed = Options.Bot ? Options.BotSeed : 1;
    StartAi(Ai, *Options.AiLevel, seed);
    TakeComputerIdentity(seed);
    SendAheadWanted = false;
    // Nobody looks at a computer player's picture unless a screenshot asks for it.
    if (Options.Headless && Options.Screenshots.empty()) Main->Device.SetDiscard(true);
    Bot.State = seed * 2654435761ull + 1;
    Main->DI.SetSource(AiKeys);
  } else if (Options.LocalPlayer) {
    const TNameBytes name = StoreName(Options.LocalName);
    SetLocalPlayer(name.data(), Options.LocalBody, Options.LocalColour);
    // The parent draws; this process draws only what a screenshot asks for.
    if (Options.Screenshots.empty()) Main->Device.SetDiscard(true);
    StartPipedButtons(0);
  } else if (Options.Bot) {
    Bot.State = Options.BotSeed * 2654435761ull + 1;
    Main->DI.SetSource(BotKeys);
  } else if (Options.Headless) {
    Main->DI.SetSource([](std::array<uint8_t, TKeyboard::KeyCount>&) { return false; });
  }
  if (Options.Practice > 0) {
    PracticeCount = Options.Practice;
    PracticeLevel = Options.PracticeLevel;
    PracticeRequested = true;
  }
  if (Options.Host) Scene = scHostStart;
  if (Options.Join) Scene = scJoin;
}

void ScriptedFrameShown() {
  if (ShownLog == nullptr || Scene != scBattle || !RoundRunning) return;
  const TShownFrame& f = LastShownFrame();
  std::fprintf(ShownLog, "%d %d %d %u %d %d %u\n", f.Round, f.ConfirmedFrame, f.Ahead,
               static_cast<unsigned>(LocalPlayer.Held), f.X, f.Y, static_cast<unsigned>(f.Facing));
}

void ScriptedStep() {
  if (Scene == scBattle) BattleEntered = true;
  if (Options.Join && Scene == scJoin) {
    if (!JoinClicked && ScreenPhase == 1 && ConnState == cnIdle) {
      JoinClicked = true;
      InputBox.SetText(Options.JoinAddress);
      if (NameButtonClick != nullptr) NameButtonClick();
    } else if (JoinClicked && ConnState == cnFailed) {
      std::fprintf(stderr, "kerblam: cannot connect to %s port %d\n", Options.JoinAddress.c_str(), Options.Port);
      Failed = true;
    }
  }
  if ((Options.Bot || Options.AiLevel || Options.LocalPlayer) && Scene == scBattle) BotRoundMenu();
}

bool ScriptedRunOver() {
  if (!Options.Host && !Options.Join) return false;
  if (Failed) return true;
  if (Scene == scBattle || Scene == scHostStart) return false;
  if (Options.Join && Scene == scJoin) return false;
  // Back on the title: the battle is over, or hosting could not start, or the battle
  // ended before it began (refused, or everyone else gone first).
  if (Options.Host && !BattleEntered) {
    Failed = true;
  } else if (BattleRoundsStarted == 0) {
    NoBattle = true;
  }
  return true;
}

void TakeScreenshots(const uint32_t* argb, int w, int h, unsigned number) {
  for (const TScreenshotRequest& s : Options.Screenshots) {
    if (s.Frame == number && !WritePng(s.Path, argb, w, h)) {
      std::fprintf(stderr, "kerblam: cannot write screenshot %s\n", s.Path.c_str());
      NotWritten = true;
    }
  }
}

int FinishScriptedRun(unsigned framesPresented) {
  if (!CloseLines(Trace, Options.TracePath, "trace")) NotWritten = true;
  if (!CloseLines(Results, Options.ResultsPath, "results")) NotWritten = true;
  SetSoundLog(nullptr);
  if (!CloseLines(SoundLog, Options.SoundLogPath, "sound log")) NotWritten = true;
  if (!CloseLines(ShownLog, Options.ShownLogPath, "shown log")) NotWritten = true;
  bool unreached = false;
  for (const TScreenshotRequest& s : Options.Screenshots) {
    if (s.Frame <= framesPresented) continue;
    std::fprintf(stderr, "kerblam: the run ended after frame %u; screenshot %s of frame %u is not written\n",
                 framesPresented, s.Path.c_str(), s.Frame);
    unreached = true;
  }
  if (NoBattle) {
    std::fprintf(stderr, "kerblam: the battle ended before its first round (%s)\n",
                 Options.Join ? "refused by the host, or the host gone" : "every client left first");
  }
  if (Failed) return exitCannotStart;
  if (NoBattle) return exitNoBattle;
  if (NotWritten) return exitNotWritten;
  if (unreached) return exitFrameNotReached;
  return exitOk;
}
