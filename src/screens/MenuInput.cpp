/*
 * Queues the menu presses of frames that read no input, and hands them out oldest first.
 */
#include "screens/MenuInput.h"

#include <deque>

#include "common/Buttons.h"
#include "types/GameState.h"

namespace {

std::deque<TMenuPress> Kept;

void Keep(TMenuPress press) {
  if (press.Pressed != 0 && Kept.size() < static_cast<size_t>(MenuPressesKept)) Kept.push_back(press);
}

TMenuPress ThisFrame() { return {LocalPlayer.Pressed, static_cast<uint16_t>(LocalPadPressed & LocalPlayer.Pressed)}; }

}  // namespace

void KeepMenuPresses() { Keep(ThisFrame()); }

TMenuPress TakeMenuPress() {
  if (Kept.empty()) return ThisFrame();
  // This frame's press joins before the oldest leaves, so with 16 already kept it is dropped.
  Keep(ThisFrame());
  const TMenuPress oldest = Kept.front();
  Kept.pop_front();
  return oldest;
}

void DropMenuPresses() { Kept.clear(); }
