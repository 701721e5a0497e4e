// The control sets of this machine: the ways a person here drives a character. The
// keyboard holds two sets, each one key per game button, that the player may change;
// every game pad is a set of its own, all pads with one layout whose bomb and back
// buttons the player may change (the directions are the D-pad's and the stick's). The
// first player plays with the keyboard's first set and the first pad together.
//
// Keys are SDL scancodes, read by position (USB HID usage ids), so that a set keeps its
// place on the keyboard whatever the layout prints on the keys. This file knows nothing
// of SDL: the names of keys are in KeyNames.h, the reading in platform/Keyboard.h
// (whose keys:: it uses).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/Gamepads.h"
#include "platform/Keyboard.h"

// The game buttons, in the order of their bits in a button mask (btnUp .. btnB).
enum TGameButton : int { gbUp, gbDown, gbLeft, gbRight, gbBomb, gbBack };
constexpr int GameButtonCount = 6;
constexpr uint16_t GameButtonBit(TGameButton b) { return static_cast<uint16_t>(1u << b); }

// The keyboard's sets, 0 (the first) and 1 (the second).
constexpr int KeyboardSetCount = 2;

// A set: the keyboard's first or second, or pad n (0 the first pad plugged in).
struct TControlSet {
  enum TKind : uint8_t { Keyboard, Pad };
  TKind Kind = Keyboard;
  int Index = 0;
  bool operator==(const TControlSet&) const = default;
};
constexpr TControlSet KeyboardSet(int n) { return {TControlSet::Keyboard, n}; }
constexpr TControlSet PadSet(int n) { return {TControlSet::Pad, n}; }

// One keyboard set: a scancode per game button (0: none).
using TKeyBindings = std::array<int, GameButtonCount>;

// The pads' bomb and back buttons, by raw number (pad::RawSouth ...): one layout for
// every pad. Beside them the Back button always goes back, as Escape on the keyboard,
// so that a pad always has a way out of a screen.
struct TPadButtons {
  int Bomb = pad::RawSouth;
  int Back = pad::RawEast;
  bool operator==(const TPadButtons&) const = default;
};
constexpr int FixedPadBackButton = pad::RawBack;

// What can be changed: both keyboard sets and the pads' layout.
struct TControlBindings {
  std::array<TKeyBindings, KeyboardSetCount> Keyboard{};
  TPadButtons Pad;
  bool operator==(const TControlBindings&) const = default;
};

// The first set as it always was (arrows, Z, X); the second W A S D with Left Shift to
// lay a bomb and Tab to go back, all on the left of the keyboard, far from the first.
TControlBindings DefaultControlBindings();

// The first set's second keys, which never change: Enter beside its bomb key and Escape
// beside its back key, so that the screens confirm and cancel as desktop programs do.
// 0 for every other button and set.
int FixedSecondKey(int set, TGameButton button);

// Why a key cannot be bound: the game or the desktop takes it for itself.
enum class TReservedKey {
  None,
  Leave,       // Escape: back on every screen, leave a battle
  FullScreen,  // F11
  Enter,       // Enter, keypad Enter: confirm on every screen, and Alt+Enter for full screen
  Alt,         // Alt: held by one player, it would make another's Enter switch full screen
  Sound,       // M: all sound off and on
  Desktop,     // the Windows (Super) keys: the desktop's own
};
TReservedKey ReservedKeyUse(int scancode);

// Which set and which game button a key is, among the keyboard's sets (the fixed second
// keys included); none for a key no set uses.
struct TKeyMeaning {
  int Set;
  TGameButton Button;
  bool operator==(const TKeyMeaning&) const = default;
};
std::optional<TKeyMeaning> KeyMeaning(const TControlBindings& bindings, int scancode);

// What binding a key to a button of a set does.
enum class TRebind {
  Bound,          // the button now has that key
  Unchanged,      // it had it already
  Swapped,        // another button of the same set had it: the two swapped keys
  Reserved,       // the game takes the key: refused
  UsedByOtherSet, // the other keyboard set has it (or it is a fixed key of it): refused
  NoKey,          // not a key (0, or out of SDL's range; for a pad a D-pad button): refused
  UsedByOtherButton,  // a pad's: the other of bomb and back has it: refused
};
struct TRebindResult {
  TRebind Outcome;
  TReservedKey Reserved = TReservedKey::None;  // for Reserved: why
  int OtherSet = -1;                           // for UsedByOtherSet: which
  TGameButton OtherButton = gbUp;              // for UsedByOtherButton: which
  bool Accepted() const { return Outcome == TRebind::Bound || Outcome == TRebind::Unchanged || Outcome == TRebind::Swapped; }
};
// Binds `scancode` to `button` of keyboard set `set` when allowed; `bindings` is changed
// only when the result is accepted.
TRebindResult Rebind(TControlBindings& bindings, int set, TGameButton button, int scancode);

// Binds the pads' button `raw` to `button` (bomb or back; the directions are fixed)
// when allowed: Bound, Unchanged, UsedByOtherButton or NoKey. `bindings` is changed
// only when the result is Bound.
TRebindResult RebindPad(TControlBindings& bindings, TGameButton button, int raw);
// The pad button (raw number) `button` has, or -1 for the directions.
int PadButtonOf(const TPadButtons& pads, TGameButton button);
// Whether a layout read from a file can be used: two single buttons, different, and
// the bomb not on the fixed Back button.
bool UsablePadButtons(const TPadButtons& pads);

// Whether a set read from a file can be used as it is: every key a real one, none
// reserved, none twice (0, no key, is allowed).
bool UsableKeyBindings(const TKeyBindings& keys);
// Whether the two sets together can be used: each usable, and no key in both (nor a
// fixed second key of the first in the second); and the pads' layout usable.
bool UsableControlBindings(const TControlBindings& bindings);

// The pads' layout, by the pad input bits of platform/Gamepads.h: the D-pad and stick
// walk, the bomb button lays a bomb, the back button and the fixed Back go back.
uint32_t PadInputsOf(const TPadButtons& pads, TGameButton button);
// The game buttons one pad's inputs hold.
uint16_t PadSetButtons(const TPadButtons& pads, uint32_t padInputs);

// TKeyboard's virtual buttons (platform/Keyboard.h) that read keyboard set `set`: game
// button b of set s is virtual button KeyboardSetFirstButton(s) + b. 6 and 7 are free
// for the game's own keys (the sound toggle).
constexpr int KeyboardSetFirstButton(int set) { return set == 0 ? 0 : 8 * set; }
