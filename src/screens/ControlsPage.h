// The Controls page of the setting screen: the keys of the keyboard's two sets, one
// column each, and the pads' layout beside them. Choose a key's cell and press the key
// wanted: it is taken, swapped with the same set's button that had it, or refused with
// the reason (a key of the other set, or one the game keeps for itself). The pads' bomb
// and back cells take the pad button pressed, refusing the other one's. Every change
// is remembered at once and holds from the next frame; a row puts all back to their
// defaults.
#pragma once

#include <cstdint>
#include <string>

#include "prefs/ControlSets.h"
#include "screens/MenuInput.h"

// The rows: the six game buttons, then these two.
enum TControlsRow : int32_t { crDefaults = GameButtonCount, crBack, crCount };
// The column of the pads, after the keyboard's sets.
constexpr int32_t PadColumn = KeyboardSetCount;

struct TControlsPage {
  bool Open = false;
  int32_t Row = 0;     // TGameButton, or crDefaults, crBack
  int32_t Column = 0;  // the keyboard set, or PadColumn
  bool Waiting = false;  // for the key (pad button) to bind to the cell
  std::string Message;   // what the last key chosen did, in the screens' language
  TControlBindings Bindings;
};
extern TControlsPage ControlsPage;

// Opens the page on the remembered sets, the cursor on the first cell.
void OpenControlsPage();
// One frame of the open page: the presses of this frame, the key newly down in it (0:
// none) and the pad button (raw number, -1: none). The back button, or choosing the
// last row, closes it.
void ControlsPageKeys(const TMenuPress& press, int keyDown, int padButtonDown);
// Its texts, in the open text layer.
void DrawControlsPage();
// What the hint line says on it.
const char* ControlsPageHint();
