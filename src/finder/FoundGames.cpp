#include "finder/FoundGames.h"

#include <algorithm>

void TFoundGames::Heard(const TGameRecord& game, bool internet, uint32_t now) {
  size_t ofKind = 0;
  TFoundGame* stalest = nullptr;
  for (TFoundGame& g : Games) {
    if (g.Game.Address == game.Address && g.Game.Port == game.Port) {
      g.Game = game;
      g.Internet = g.Internet && internet;
      g.HeardMs = now;
      return;
    }
    if (g.Internet != internet) continue;
    ++ofKind;
    if (stalest == nullptr || now - g.HeardMs > now - stalest->HeardMs) stalest = &g;
  }
  if (ofKind >= (internet ? MaxInternet : MaxLocal)) {
    if (!internet || stalest == nullptr || stalest->HeardMs == now) return;
    Games.erase(Games.begin() + (stalest - Games.data()));
  }
  Games.push_back({game, internet, now});
}

void TFoundGames::Expire(uint32_t now) {
  std::erase_if(Games, [now](const TFoundGame& g) { return now - g.HeardMs >= ForgetMs; });
}

std::string JoinText(const TGameRecord& game, int defaultPort) {
  uint32_t v4 = 0;
  const bool ipv4 = IsMappedIpv4(game.Address, v4);
  const std::string address = AddressText(game.Address);
  if (game.Port == defaultPort) return address;
  return (ipv4 ? address : "[" + address + "]") + ":" + std::to_string(game.Port);
}
