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
    if (SameGame(other.Game, g.Game)) return true;  // a game heard the other way too is the same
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
  // Each game once, at the best way to join it (its relay's address and port when that
  // is the way), with what the server's check from outside found of its own address.
  for (const TFoundGame& found : GameSearch.Found().List()) {
    const TGameRecord& g = found.Game;
    const TGameWay way = BestWay(found);
    const char* reach = found.Internet ? ReachWord(g.Reach) : "lan";
    const std::string trip = found.RoundTripMs >= 0 ? std::to_string(found.RoundTripMs) + "ms" : "-";
    std::printf("%s %u %u %s %s %s %s %s\n", AddressText(way.Address).c_str(), way.Port, g.Players,
                GameStateWord(g.State), reach, RouteWord(way.Route), trip.c_str(), NameToUtf8(g.Name.data()).c_str());
  }
  std::fflush(stdout);
  GameSearch.Stop();
  return exitOk;
}
