/*
 * Turns keyboard state and pad inputs into a fixed set of logical buttons, once per poll. Key
 * events between polls only mark keys that went down; Poll joins those marks with the current
 * state, removes swallowed inputs, finds new presses against the previous poll and then fills the
 * button tables. The button queries just read those tables, so they change only when Poll runs.
 */
#include "platform/Keyboard.h"

#include <SDL.h>

static_assert(keys::Return == SDL_SCANCODE_RETURN && keys::Escape == SDL_SCANCODE_ESCAPE);
static_assert(keys::X == SDL_SCANCODE_X && keys::Z == SDL_SCANCODE_Z && keys::Up == SDL_SCANCODE_UP &&
              keys::Down == SDL_SCANCODE_DOWN && keys::Left == SDL_SCANCODE_LEFT && keys::Right == SDL_SCANCODE_RIGHT);
static_assert(keys::A == SDL_SCANCODE_A && keys::D == SDL_SCANCODE_D && keys::M == SDL_SCANCODE_M &&
              keys::S == SDL_SCANCODE_S && keys::W == SDL_SCANCODE_W && keys::Tab == SDL_SCANCODE_TAB &&
              keys::Backspace == SDL_SCANCODE_BACKSPACE && keys::Space == SDL_SCANCODE_SPACE &&
              keys::F11 == SDL_SCANCODE_F11 && keys::KeypadEnter == SDL_SCANCODE_KP_ENTER);
static_assert(keys::LeftCtrl == SDL_SCANCODE_LCTRL && keys::LeftShift == SDL_SCANCODE_LSHIFT &&
              keys::LeftAlt == SDL_SCANCODE_LALT && keys::LeftGui == SDL_SCANCODE_LGUI &&
              keys::RightCtrl == SDL_SCANCODE_RCTRL && keys::RightShift == SDL_SCANCODE_RSHIFT &&
              keys::RightAlt == SDL_SCANCODE_RALT && keys::RightGui == SDL_SCANCODE_RGUI);
// The key arrays are indexed by scancode, so their size must match SDL's.
static_assert(TKeyboard::KeyCount == SDL_NUM_SCANCODES);

void TKeyboard::SetKey(int button, int slot, int scancode) {
  if (button < 0 || button >= ButtonCount || slot < 0 || slot > 1) return;
  Keys[button][slot] = scancode;
}

void TKeyboard::SetPadInputs(int button, uint32_t padMask) {
  if (button < 0 || button >= ButtonCount) return;
  PadInputs[button] = padMask;
}

void TKeyboard::NoteEvent(const SDL_Event& e) {
  // Auto-repeat must not count: Poll would take it for a second press of a held key and report the
  // key up.
  if (e.type != SDL_KEYDOWN || e.key.repeat != 0) return;
  const int k = e.key.keysym.scancode;
  if (k > 0 && k < KeyCount) WentDown[k] = 1;
}

// Takes a key away until a poll finds it released, and cancels a press already noted.
void TKeyboard::Swallow(int scancode) {
  if (scancode <= 0 || scancode >= KeyCount) return;
  Swallowed[scancode] = 1;
  WentDown[scancode] = 0;
}

void TKeyboard::Poll() {
  Down.fill(false);
  PadDown.fill(false);
  Pressed = 0;
  std::array<uint8_t, KeyCount> keys{};
  const bool ok = Source ? Source(keys) : ReadWindowKeys(keys);
  // Read even when the keys are not: the pads' taps belong to this poll alone.
  uint32_t pads = PadSource ? PadSource() : 0;
  // A taken pad input stays hidden while held; the first poll without it drops the bit, so the
  // next press counts.
  SwallowedPad &= pads;  // let go: no longer taken
  pads &= ~SwallowedPad;
  PadPressed = ok ? pads & ~LastPads : 0;
  LastPads = ok ? pads : 0;
  // Without key state all keys and buttons read up. The memory is cleared too, so a key or pad
  // input still held when state returns counts as newly pressed.
  if (!ok) {
    WentDown.fill(0);
    Reported.fill(0);
    return;
  }
  for (int k = 1; k < KeyCount; ++k) {
    if (Swallowed[k]) {
      if (keys[k] == 0) Swallowed[k] = 0;
      keys[k] = 0;
      continue;
    }
    // Down in the last poll and pressed again since: this poll says up and Reported becomes 0. The
    // mark stays, so the next poll gets past this test and says down.
    if (WentDown[k] && Reported[k]) {
      // Released and pressed again since a poll that read it down: up now, down in
      // the next poll, so that the second press is seen as one.
      keys[k] = 0;
      continue;
    }
    if (WentDown[k]) keys[k] = 1;
    WentDown[k] = 0;
  }
  // Reported still holds the previous poll here, so it must not be updated before this loop. Of
  // several new keys the lowest scancode wins.
  for (int k = 1; k < KeyCount && Pressed == 0; ++k) {
    if (keys[k] && !Reported[k]) Pressed = k;
  }
  Reported = keys;
  for (int b = 0; b < ButtonCount; ++b) {
    for (int k : Keys[b]) {
      // Code 0 stands for "no key": no key produces it.
      if (k > 0 && k < KeyCount && keys[k]) Down[b] = true;
    }
    if ((PadInputs[b] & pads) != 0) Down[b] = PadDown[b] = true;
  }
}

bool TKeyboard::Button(int button) const {
  return button >= 0 && button < ButtonCount && Down[button];
}

bool TKeyboard::PadButton(int button) const {
  return button >= 0 && button < ButtonCount && PadDown[button];
}

bool ReadWindowKeys(std::array<uint8_t, TKeyboard::KeyCount>& keys) {
  // Without keyboard focus the read fails instead of giving an empty state, which lets Poll forget
  // what was held.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetKeyboardFocus() == nullptr) return false;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  if (state == nullptr) return false;
  for (int i = 0; i < count && i < TKeyboard::KeyCount; ++i) keys[i] = state[i];
  return true;
}

std::string KeyPositionName(int scancode) {
  if (scancode <= 0 || scancode >= TKeyboard::KeyCount) return {};
  const auto code = static_cast<SDL_Scancode>(scancode);
  // The layout's key when SDL knows it (an "A" key may sit where "Q" is), else the position's.
  const SDL_Keycode key = SDL_GetKeyFromScancode(code);
  const char* name = key != SDLK_UNKNOWN ? SDL_GetKeyName(key) : "";
  // An empty name from the layout also falls back to the position's name.
  if (name == nullptr || *name == '\0') name = SDL_GetScancodeName(code);
  return name != nullptr ? std::string(name) : std::string();
}
