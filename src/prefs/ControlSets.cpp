/*
 * Holds the rules for which key or pad button drives which game button, and answers lookups by
 * them. Rebind and RebindPad change one binding at a time and make their checks before they write,
 * so a refused change leaves the bindings as they were. UsableControlBindings applies the same
 * limits to a whole set of bindings at once. The functions keep no state of their own: the caller
 * passes its bindings in.
 */
#include "prefs/ControlSets.h"

#include "platform/Gamepads.h"

TControlBindings DefaultControlBindings() {
  TControlBindings b;
  // The order in the braces is that of TGameButton: up, down, left, right, bomb, back.
  b.Keyboard[0] = {keys::Up, keys::Down, keys::Left, keys::Right, keys::Z, keys::X};
  b.Keyboard[1] = {keys::W, keys::S, keys::A, keys::D, keys::LeftShift, keys::Tab};
  return b;
}

int FixedSecondKey(int set, TGameButton button) {
  if (set != 0) return 0;
  if (button == gbBomb) return keys::Return;
  if (button == gbBack) return keys::Escape;
  return 0;
}

TReservedKey ReservedKeyUse(int scancode) {
  switch (scancode) {
    case keys::Escape:
      return TReservedKey::Leave;
    case keys::F11:
      return TReservedKey::FullScreen;
    case keys::Return:
    case keys::KeypadEnter:
      return TReservedKey::Enter;
    case keys::LeftAlt:
    case keys::RightAlt:
      return TReservedKey::Alt;
    case keys::M:
      return TReservedKey::Sound;
    case keys::LeftGui:
    case keys::RightGui:
      return TReservedKey::Desktop;
    default:
      return TReservedKey::None;
  }
}

namespace {

bool RealKey(int scancode) { return scancode > 0 && scancode < TKeyboard::KeyCount; }

// The set other than `set` that has `scancode` (its fixed keys too), or -1.
int SetHolding(const TControlBindings& bindings, int scancode, int except) {
  // A scancode of 0 would match here, since FixedSecondKey gives 0 for most buttons; Rebind and
  // UsableControlBindings both keep it out.
  for (int s = 0; s < KeyboardSetCount; ++s) {
    if (s == except) continue;
    for (int b = 0; b < GameButtonCount; ++b) {
      if (bindings.Keyboard[s][b] == scancode || FixedSecondKey(s, static_cast<TGameButton>(b)) == scancode) return s;
    }
  }
  return -1;
}

}  // namespace

std::optional<TKeyMeaning> KeyMeaning(const TControlBindings& bindings, int scancode) {
  // Without this test 0 would count as up in the first set, because FixedSecondKey(0, gbUp) is 0
  // too.
  if (!RealKey(scancode)) return std::nullopt;
  for (int s = 0; s < KeyboardSetCount; ++s) {
    for (int b = 0; b < GameButtonCount; ++b) {
      const auto button = static_cast<TGameButton>(b);
      if (bindings.Keyboard[s][b] == scancode || FixedSecondKey(s, button) == scancode) return TKeyMeaning{s, button};
    }
  }
  return std::nullopt;
}

TRebindResult Rebind(TControlBindings& bindings, int set, TGameButton button, int scancode) {
  if (!RealKey(scancode) || set < 0 || set >= KeyboardSetCount || button < 0 || button >= GameButtonCount) {
    return {TRebind::NoKey};
  }
  // Asked before the other set, so Enter offered to the second set is refused as Reserved,
  // although it is also a fixed key of the first.
  if (const TReservedKey use = ReservedKeyUse(scancode); use != TReservedKey::None) return {TRebind::Reserved, use};
  if (const int other = SetHolding(bindings, scancode, set); other >= 0) {
    return {TRebind::UsedByOtherSet, TReservedKey::None, other};
  }
  TKeyBindings& keys = bindings.Keyboard[set];
  if (keys[button] == scancode) return {TRebind::Unchanged};
  for (int b = 0; b < GameButtonCount; ++b) {
    if (keys[b] != scancode) continue;
    // The other button takes the old key, so the swap puts no key in the set twice. In the default
    // first set, Z offered for up leaves the up arrow on the bomb; if up had no key, the bomb
    // would get 0.
    keys[b] = keys[button];
    keys[button] = scancode;
    return {TRebind::Swapped};
  }
  keys[button] = scancode;
  return {TRebind::Bound};
}

bool UsableKeyBindings(const TKeyBindings& keys) {
  for (int b = 0; b < GameButtonCount; ++b) {
    const int k = keys[b];
    // Several buttons may be without a key, so 0 is skipped before the search for doubles.
    if (k == 0) continue;
    if (!RealKey(k) || ReservedKeyUse(k) != TReservedKey::None) return false;
    for (int c = 0; c < b; ++c) {
      if (keys[c] == k) return false;
    }
  }
  return true;
}

int PadButtonOf(const TPadButtons& pads, TGameButton button) {
  if (button == gbBomb) return pads.Bomb;
  return button == gbBack ? pads.Back : -1;
}

TRebindResult RebindPad(TControlBindings& bindings, TGameButton button, int raw) {
  if (!pad::SingleButton(raw) || (button != gbBomb && button != gbBack)) return {TRebind::NoKey};
  const TGameButton other = button == gbBomb ? gbBack : gbBomb;
  // A button in use is refused here, not swapped as in Rebind. The fixed Back button is barred
  // from the bomb but may be chosen for back.
  if (raw == PadButtonOf(bindings.Pad, other) || (button == gbBomb && raw == FixedPadBackButton)) {
    TRebindResult r{TRebind::UsedByOtherButton};
    r.OtherButton = other;
    return r;
  }
  int& at = button == gbBomb ? bindings.Pad.Bomb : bindings.Pad.Back;
  if (at == raw) return {TRebind::Unchanged};
  at = raw;
  return {TRebind::Bound};
}

bool UsablePadButtons(const TPadButtons& pads) {
  return pad::SingleButton(pads.Bomb) && pad::SingleButton(pads.Back) && pads.Bomb != pads.Back &&
         pads.Bomb != FixedPadBackButton;
}

bool UsableControlBindings(const TControlBindings& bindings) {
  if (!UsablePadButtons(bindings.Pad)) return false;
  for (int s = 0; s < KeyboardSetCount; ++s) {
    if (!UsableKeyBindings(bindings.Keyboard[s])) return false;
    for (const int k : bindings.Keyboard[s]) {
      if (k != 0 && SetHolding(bindings, k, s) >= 0) return false;
    }
  }
  return true;
}

uint32_t PadInputsOf(const TPadButtons& pads, TGameButton button) {
  switch (button) {
    case gbUp:
      return pad::Up;
    case gbDown:
      return pad::Down;
    case gbLeft:
      return pad::Left;
    case gbRight:
      return pad::Right;
    case gbBomb:
      return pad::Button(pads.Bomb);
    case gbBack:
      return pad::Button(pads.Back) | pad::Button(FixedPadBackButton);
  }
  return 0;
}

uint16_t PadSetButtons(const TPadButtons& pads, uint32_t padInputs) {
  uint16_t mask = 0;
  for (int b = 0; b < GameButtonCount; ++b) {
    const auto button = static_cast<TGameButton>(b);
    // One shared bit is enough, so either back button sets gbBack. Up and the bomb button held
    // together give 1 | 16 = 17.
    if ((PadInputsOf(pads, button) & padInputs) != 0) mask = static_cast<uint16_t>(mask | GameButtonBit(button));
  }
  return mask;
}
