#include "common/Buttons.h"

uint16_t LocalPadPressed = 0, LocalPadHeld = 0;

void AssignButtonKeys(TKeyboard& keyboard) {
  const int first[6] = {keys::Up, keys::Down, keys::Left, keys::Right, keys::Z, keys::X};
  const int second[6] = {keys::None, keys::None, keys::None, keys::None, keys::Return, keys::Escape};
  for (int b = 0; b < 6; ++b) keyboard.SetKey(b, 0, first[b]);
  for (int b = 0; b < 6; ++b) keyboard.SetKey(b, 1, second[b]);
  const uint32_t padInputs[6] = {pad::Up, pad::Down, pad::Left, pad::Right, pad::South, pad::East | pad::Back};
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

void ReadPadButtons(const TKeyboard& keyboard, uint16_t& pressed, uint16_t& held) {
  const uint16_t old = held;
  held = 0;
  for (int n = 0; n < 6; ++n) {
    if (keyboard.PadButton(n)) held = static_cast<uint16_t>(held | (1u << n));
  }
  pressed = static_cast<uint16_t>(held & ~old);
}
