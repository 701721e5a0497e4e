#include "app/ComputerPlayers.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "battle/Characters.h"
#include "link/Sockets.h"
#include "scenes/FastPractice.h"
#include "platform/ChildProcess.h"
#include "platform/Sjis.h"
#include "screens/Lobby.h"
#include "types/GameState.h"

namespace {

std::vector<int> Children;
uint32_t BattlesStarted = 0;

// Colours far apart from each other and from the default white, so every computer
// player can be told apart on the field and in the score table.
constexpr std::array<uint32_t, 9> Colours = {0xFFFF4040u, 0xFF4080FFu, 0xFF40D040u, 0xFFFFD020u, 0xFFE040E0u,
                                             0xFF30E0E0u, 0xFFFF9020u, 0xFF9060FFu, 0xFFA0A0A0u};

int PlayerNumber(uint32_t seed) { return static_cast<int>((seed + 8) % 9) + 1; }

void StartPractice() {
  PracticeRequested = false;
  const std::string program = OwnProgramPath();
  const std::string port = std::to_string(ServerPort());
  const char* level = AiLevelName(PracticeLevel);
  ++BattlesStarted;
  for (int k = 1; k <= PracticeCount && k <= PracticeMaxCount; ++k) {
    std::vector<std::string> args = {"--headless", "--join", "127.0.0.1", "--port", port, "--ai", level,
                                     "--bot", std::to_string(ComputerPlayerSeed(k, BattlesStarted))};
    // Unpaced practice (benchmarks, tests) is unpaced on every machine of it.
    if (Options.NoPacing) args.push_back("--no-pacing");
    std::string error;
    const int pid = StartChildProcess(program, args, error);
    if (pid < 0) {
      std::fprintf(stderr, "kerblam: cannot start computer player %d (%s)\n", k, error.c_str());
      continue;
    }
    Children.push_back(pid);
  }
}

}  // namespace

uint32_t ComputerPlayerSeed(int k, uint32_t battle) { return static_cast<uint32_t>(k) + 9u * battle; }

void TakeComputerIdentity(uint32_t seed) {
  const int k = PlayerNumber(seed);
  const TNameBytes name = StoreName("CPU " + std::to_string(k));
  SetLocalPlayer(name.data(), static_cast<uint8_t>(k % 4), Colours[static_cast<size_t>(k - 1)]);
}

void ComputerPlayersStep() {
  if (PracticeRequested && Scene != scHostStart) {
    // The host start has run: practice goes on only if this machine now hosts.
    if (Scene == scBattle && LocalPlayerId == 0 && ServerListening()) {
      StartPractice();
    } else {
      PracticeRequested = false;
    }
  }
  std::erase_if(Children, [](int pid) { return !ChildRunning(pid); });
  LocalComputerPlayers = static_cast<int>(Children.size());
}

void StopComputerPlayers() {
  for (int pid : Children) StopChildProcess(pid, 2000);
  Children.clear();
  LocalComputerPlayers = 0;
}

int RunningComputerPlayers() {
  std::erase_if(Children, [](int pid) { return !ChildRunning(pid); });
  return static_cast<int>(Children.size());
}
