/*
 * Decides once per battle frame whether the round may run fast and keeps the answer, so that the
 * mark drawn later agrees with the pacing flag.
 */
#include "scenes/FastPractice.h"

#include <algorithm>
#include <array>

#include "screens/FastPlayMark.h"
#include "session/Transport.h"
#include "types/GameState.h"

int LocalComputerPlayers = 0;
bool FastPlayOn = false;

namespace {

bool Offered = false;

bool FromLoopback(const std::array<uint8_t, 16>& a) {
  const std::array<uint8_t, 16> v6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const bool mapped = std::all_of(a.begin(), a.begin() + 10, [](uint8_t b) { return b == 0; }) && a[10] == 0xFF &&
                      a[11] == 0xFF;
  return a == v6Loopback || (mapped && a[12] == 127);
}

}  // namespace

bool FastPlayOffered() {
  if (Scene != scBattle || !RoundRunning || LocalPlayerId != 0 || LocalComputerPlayers <= 0) return false;
  if (Players[0].State == psPlaying) return false;
  bool standing = false;
  for (const TPlayer& p : Players) standing = standing || p.State == psPlaying;
  if (!standing) return false;
  // The count alone is not enough: with two expected, one computer player and one friend also make
  // two, hence the addresses below.
  if (Transport().ConnectionCount() != LocalComputerPlayers) return false;
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] > 0 && !FromLoopback(Transport().PeerAddress(SlotSocket[s]))) return false;
  }
  return true;
}

void UpdateFastPlay() {
  Offered = FastPlayOffered();
  FastPlayOn = Offered && (LocalPlayer.Held & btnA) != 0;
}

void DrawFastPlayOffer() {
  if (Offered) DrawFastPlayMark(FastPlayOn);
}
