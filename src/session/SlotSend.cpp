#include "session/SlotSend.h"

#include "session/Transport.h"
#include "types/GameState.h"

void SendToEverySlot(const uint8_t* data, size_t size) {
  // Walked from the slots as they stand before each send: a send does not change them.
  for (int s = 1; s < MaxPlayers; ++s) {
    if (SlotSocket[s] > 0) Transport().SendTo(SlotSocket[s], data, size);
  }
}
