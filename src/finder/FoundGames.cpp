#include "finder/FoundGames.h"

#include <algorithm>

namespace {

// Whether a local network's answer and a server's list entry tell of one game: the host
// says the server lists it at the entry's address and port, and both name one host.
bool OneGame(const TGameRecord& answer, const TGameRecord& entry) {
  return answer.ListedPort != 0 && answer.ListedAddress == entry.Address && answer.ListedPort == entry.Port &&
         answer.Name == entry.Name;
}

}  // namespace

bool SameGame(const TGameRecord& a, const TGameRecord& b) {
  return (a.Address == b.Address && a.Port == b.Port) || OneGame(a, b) || OneGame(b, a);
}

void TFoundGames::Heard(const TGameRecord& game, bool internet, uint32_t now, const std::array<uint8_t, 16>& relay) {
  size_t ofKind = 0;
  size_t local = 0;
  TFoundGame* stalest = nullptr;
  TFoundGame* row = nullptr;
  TFoundGame* both = nullptr;  // the same game heard the other way
  for (TFoundGame& g : Games) {
    local += g.Internet ? 0 : 1;
    if (g.Game.Address == game.Address && g.Game.Port == game.Port) row = &g;
    if (g.Internet != internet) {
      if (both == nullptr && SameGame(g.Game, game)) both = &g;
      continue;
    }
    ++ofKind;
    if (stalest == nullptr || now - g.HeardMs > now - stalest->HeardMs) stalest = &g;
  }
  if (row == nullptr) row = both;
  if (row != nullptr) {
    // The local network's way is the better: the server's word on a game heard there
    // changes nothing, and leaves it to be forgotten when the local network goes quiet
    // (the server's next word lists it anew then).
    if (internet && !row->Internet) return;
    if (!internet && row->Internet) {
      if (local >= MaxLocal) return;
      row->RelayAddress = {};
      row->RoundTripMs = -1;  // measured the other way
    }
    row->Game = game;
    if (internet) row->RelayAddress = relay;
    row->Internet = internet;
    row->HeardMs = now;
    return;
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
