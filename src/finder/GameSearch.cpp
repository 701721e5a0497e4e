/*
 * Drives the search in rounds: Start empties the list and asks at once, then Poll, which does
 * nothing before Start or after Stop, repeats the round.
 */
#include "finder/GameSearch.h"

#include <cstdio>

#include "platform/Clock.h"

TGameSearch GameSearch;

void TGameSearch::Start(int gamePort, uint32_t now) {
  Stop();
  Games.Clear();
  GamePort = gamePort;
  IsRunning = true;
  Asker.Close();
  if (!Asker.Open()) {
    std::fprintf(stderr, "kerblam: cannot look for games on the local network (%s)%s\n", Asker.Error().c_str(),
                 LobbyServerSet() ? "; asking the lobby server only" : "");
  }
  AskRound();
  NextMs = now + AskEveryMs;
}

void TGameSearch::AskRound() {
  if (!Asker.IsOpen()) Asker.Open();  // quietly: it was said once
  Asker.Ask(GamePort);
  Lister.Ask();
  Trips.Ask(TickMs());
}

void TGameSearch::Poll(uint32_t now) {
  if (!IsRunning) return;
  // The signed difference stays right when the clock wraps: NextMs 0x10 at now 0xFFFFFFF0 gives
  // -32, not yet due.
  if (static_cast<int32_t>(now - NextMs) >= 0) {
    AskRound();
    NextMs = now + AskEveryMs;
  }
  Games.Expire(now);
}

// The games found stay in the list, no longer expiring, until the next Start clears them.
void TGameSearch::Stop() {
  IsRunning = false;
  Asker.Close();
  Lister.Stop();
  Trips.Close();
}

void StopDiscovery() { GameSearch.Stop(); }
