#include "app/FindGames.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/ExitStatus.h"
#include "finder/Discovery.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Sjis.h"

namespace {

std::string Describe(const TFoundGame& g) {
  return AddressText(g.Address) + " " + std::to_string(g.Port);
}

bool Listed(const std::vector<TFoundGame>& list, const TFoundGame& g) {
  for (const TFoundGame& other : list) {
    if (other.Address == g.Address && other.Port == g.Port) return true;
  }
  return false;
}

}  // namespace

int RunFindGames(int seconds, int gamePort) {
  StartDiscovery(gamePort);
  if (!DiscoveryRunning()) {
    std::fprintf(stderr, "kerblam: cannot open a UDP socket to look for games\n");
    return exitCannotStart;
  }
  const uint32_t start = TickMs();
  const uint32_t length = static_cast<uint32_t>(seconds) * 1000;
  std::vector<TFoundGame> seen;
  for (uint32_t now = start; now - start < length; now = TickMs()) {
    PumpMessages(50);
    PollDiscovery(TickMs());
    const std::vector<TFoundGame>& list = FoundGames.List();
    for (const TFoundGame& g : list) {
      if (!Listed(seen, g)) std::fprintf(stderr, "kerblam: found %s\n", Describe(g).c_str());
    }
    for (const TFoundGame& g : seen) {
      if (!Listed(list, g)) std::fprintf(stderr, "kerblam: lost %s\n", Describe(g).c_str());
    }
    seen = list;
  }
  for (const TFoundGame& g : FoundGames.List()) {
    std::printf("%s %u %u %s %s\n", AddressText(g.Address).c_str(), g.Port, g.Players, GameStateWord(g.State),
                NameToUtf8(g.Name.data()).c_str());
  }
  std::fflush(stdout);
  StopDiscovery();
  return exitOk;
}
