/*
 * Binds keys and pad inputs to virtual buttons and turns the polled keyboard into masks in which
 * bit b stands for game button b. ReadButtons does the polling; ReadPadButtons only reads the last
 * poll, so it belongs after ReadButtons in a frame.
 */
#include "common/Buttons.h"

uint16_t LocalPadPressed = 0, LocalPadHeld = 0;
TKeyboard* LocalKeyboard = nullptr;

void AssignButtonKeys(TKeyboard& keyboard, const TControlBindings& bindings) {
  for (int set = 0; set < KeyboardSetCount; ++set) {
    for (int b = 0; b < GameButtonCount; ++b) {
      const int button = KeyboardSetFirstButton(set) + b;
      keyboard.SetKey(button, 0, bindings.Keyboard[set][b]);
      keyboard.SetKey(button, 1, FixedSecondKey(set, static_cast<TGameButton>(b)));
      // The pads all drive the first set's buttons, with the keyboard's first set.
      keyboard.SetPadInputs(button, set == 0 ? PadInputsOf(bindings.Pad, static_cast<TGameButton>(b)) : 0);
    }
  }
}

uint16_t KeyboardSetButtons(const TKeyboard& keyboard, int set) {
  if (set < 0 || set >= KeyboardSetCount) return 0;
  uint16_t held = 0;
  for (int b = 0; b < GameButtonCount; ++b) {
    if (keyboard.Button(KeyboardSetFirstButton(set) + b)) held = static_cast<uint16_t>(held | (1u << b));
  }
  return held;
}

void ReadButtons(TKeyboard& keyboard, uint16_t& pressed, uint16_t& held) {
  keyboard.Poll();
  const uint16_t old = held;
  held = KeyboardSetButtons(keyboard, 0);
  // Keeps only the buttons that went down since the last call: old 000011 and held 000110 give
  // pressed 000100. A button kept down is reported once.
  pressed = static_cast<uint16_t>(held & ~old);
}

void ReadPadButtons(const TKeyboard& keyboard, uint16_t& pressed, uint16_t& held) {
  const uint16_t old = held;
  held = 0;
  for (int n = 0; n < 6; ++n) {
    if (keyboard.PadButton(n)) held = static_cast<uint16_t>(held | (1u << n));
  }
  pressed = static_cast<uint16_t>(held & ~old);
}
