#include "common/Buttons.h"

void AssignButtonKeys(TKeyboard& keyboard) {
  const int first[6] = {keys::Up, keys::Down, keys::Left, keys::Right, keys::Z, keys::X};
  for (int b = 0; b < 6; ++b) keyboard.SetKey(b, 0, first[b]);
  for (int b = 0; b < 6; ++b) keyboard.SetKey(b, 1, keys::None);
  // Beside the keys, a pad: its directions, the south button as Z, the east one as X.
  const uint32_t padInputs[6] = {pad::Up, pad::Down, pad::Left, pad::Right, pad::South, pad::East};
  for (int b = 0; b < 6; ++b) keyboard.SetPadInputs(b, padInputs[b]);
}

void ReadButtons(TKeyboard& keyboard, uint16_t& pressed, uint16_t& held) {
  keyboard.Poll();
  const uint16_t old = held;
  held = 0;
  for (int n = 0; n < 6; ++n) {
    if (keyboard.Button(n)) held = static_cast<uint16_t>(held | (1u << n));
  }
  pressed = static_cast<uint16_t>(held & ~old);
}
