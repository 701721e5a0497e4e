#include "app/FindGames.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/ExitStatus.h"
#include "finder/GameSearch.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Sjis.h"

namespace {

std::string Describe(const TGameRecord& g) { return AddressText(g.Address) + " " + std::to_string(g.Port); }

bool Listed(const std::vector<TFoundGame>& list, const TFoundGame& g) {
  for (const TFoundGame& other : list) {
    if (other.Game.Address == g.Game.Address && other.Game.Port == g.Game.Port) return true;
  }
  return false;
}

}  // namespace

int RunFindGames(int seconds, int gamePort) {
  const uint32_t start = TickMs();
  GameSearch.Start(gamePort, start);
  // Without the local networks, the lobby server alone may still be asked.
  if (!GameSearch.AsksLocally() && !LobbyServerSet()) return exitCannotStart;
  const uint32_t length = static_cast<uint32_t>(seconds) * 1000;
  std::vector<TFoundGame> seen;
  for (uint32_t now = start; now - start < length; now = TickMs()) {
    PumpMessages(50);
    GameSearch.Poll(TickMs());
    const std::vector<TFoundGame>& list = GameSearch.Found().List();
    for (const TFoundGame& g : list) {
      if (!Listed(seen, g)) std::fprintf(stderr, "kerblam: found %s\n", Describe(g.Game).c_str());
    }
    for (const TFoundGame& g : seen) {
      if (!Listed(list, g)) std::fprintf(stderr, "kerblam: lost %s\n", Describe(g.Game).c_str());
    }
    seen = list;
  }
  for (const TFoundGame& found : GameSearch.Found().List()) {
    const TGameRecord& g = found.Game;
    // How it is reached: on the local network, or as the server's check found it.
    const char* reach = found.Internet ? ReachWord(g.Reach) : "lan";
    std::printf("%s %u %u %s %s %s\n", AddressText(g.Address).c_str(), g.Port, g.Players, GameStateWord(g.State), reach,
                NameToUtf8(g.Name.data()).c_str());
  }
  std::fflush(stdout);
  GameSearch.Stop();
  return exitOk;
}
