#include "finder/FoundGames.h"

#include <algorithm>

void TFoundGames::Heard(const TGameRecord& game, bool internet, uint32_t now, const std::array<uint8_t, 16>& relay) {
  size_t ofKind = 0;
  TFoundGame* stalest = nullptr;
  for (TFoundGame& g : Games) {
    if (g.Game.Address == game.Address && g.Game.Port == game.Port) {
      g.Game = game;
      if (internet) g.RelayAddress = relay;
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
  Games.push_back({game, internet, now, internet ? relay : std::array<uint8_t, 16>{}});
}

void TFoundGames::Measured(const std::array<uint8_t, 16>& address, uint16_t port, int32_t ms) {
  for (TFoundGame& g : Games) {
    if (g.Game.Address == address && g.Game.Port == port) g.RoundTripMs = ms;
  }
}

TGameWay BestWay(const TFoundGame& found) {
  const TGameRecord& g = found.Game;
  const uint16_t relayPort = RelayPortOf(g);
  const bool relayed = found.Internet && relayPort != 0 && found.RelayAddress != std::array<uint8_t, 16>{};
  if (relayed && g.Reach != TReach::Reachable) return {found.RelayAddress, relayPort, TRoute::Relayed};
  const TRoute route = found.Internet && g.Route == TRoute::Mapped ? TRoute::Mapped : TRoute::Direct;
  return {g.Address, g.Port, route};
}

std::string JoinText(const TFoundGame& found, int defaultPort) {
  const TGameWay way = BestWay(found);
  TGameRecord at = found.Game;
  at.Address = way.Address;
  at.Port = way.Port;
  return JoinText(at, defaultPort);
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
