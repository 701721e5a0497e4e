/*
 * Carries games between the battle, the search and the lobby: a battle hosted here becomes the
 * record that describes it, and the games found become the rows of LobbyGames. The step starts the
 * search in the lobby scene and stops it in any other, so it must keep being called after the
 * lobby is left.
 */
#include "scenes/LobbyGlue.h"

#include "finder/GameSearch.h"
#include "link/Sockets.h"
#include "platform/Sjis.h"
#include "screens/Lobby.h"
#include "types/GameState.h"

std::optional<TGameRecord> DescribeHostedGame() {
  if (Scene != scBattle || LocalPlayerId != 0 || !ServerListening()) return std::nullopt;
  TGameRecord r;
  r.Port = static_cast<uint16_t>(ServerPort());
  int taken = 0;
  for (int s = 0; s < MaxPlayers; ++s) {
    if (SlotSocket[s] >= 0) ++taken;
  }
  r.Players = static_cast<uint8_t>(taken < 1 ? 1 : taken);
  // Full is tested before the round, so a full game reports Full even while a round runs.
  if (taken >= MaxPlayers) {
    r.State = TGameState::Full;
  } else if (RoundRunning || ScreenPhase != 0) {
    r.State = TGameState::Running;  // newcomers are refused until the round's end
  } else {
    r.State = TGameState::Open;
  }
  for (size_t i = 0; i < r.Name.size(); ++i) r.Name[i] = Players[0].Name[i];
  // A hint for lobbies: this host answers ability queries. Clients still ask; only the
  // answer turns anything on.
  r.Abilities = 1;
  return r;
}

void LobbyDiscoveryStep(uint32_t now) {
  if (Scene != scLobby) {
    if (GameSearch.Running()) GameSearch.Stop();
    LobbyGames.clear();
    return;
  }
  if (!GameSearch.Running()) GameSearch.Start(SessionPort, now);
  GameSearch.Poll(now);
  // The rows are rebuilt from the search's list on each call, so a game gone from that list loses
  // its row too.
  LobbyGames.clear();
  for (const TFoundGame& found : GameSearch.Found().List()) {
    const TGameRecord& g = found.Game;
    TLobbyGame shown;
    shown.Name = NameToUtf8(g.Name.data());
    const TGameWay way = BestWay(found);
    shown.Address = AddressText(way.Address) + ":" + std::to_string(way.Port);
    shown.JoinText = JoinText(found, SessionPort);
    shown.Players = g.Players;
    shown.State = static_cast<int32_t>(g.State);
    shown.Internet = found.Internet;
    shown.Reach = static_cast<int32_t>(g.Reach);
    shown.Route = static_cast<int32_t>(way.Route);
    shown.RoundTripMs = found.RoundTripMs;
    LobbyGames.push_back(std::move(shown));
  }
}

