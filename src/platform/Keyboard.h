// The keyboard as 32 virtual buttons, each down when either of its two assigned keys
// (SDL scancodes, read by position) is down in the last poll.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

// Key positions (USB HID usage ids, as SDL scancodes number them).
namespace keys {
constexpr int None = 0;
constexpr int X = 27;
constexpr int Z = 29;
constexpr int Right = 79;
constexpr int Left = 80;
constexpr int Down = 81;
constexpr int Up = 82;
}  // namespace keys

class TKeyboard {
 public:
  static constexpr int ButtonCount = 32;
  static constexpr int KeyCount = 512;  // SDL_NUM_SCANCODES

  void SetKey(int button, int slot, int scancode);
  // Clears every virtual button, then reads the key state; a failed read (the window
  // does not have the focus, or there is no window) leaves every button released.
  void Poll();
  bool Button(int button) const;

  // Where the key state comes from: by default the window's keyboard while it has the
  // focus. A scripted source (a bot, a test) replaces it; it fills `keys` (1 = down) and
  // returns false for a failed read.
  using TKeySource = std::function<bool(std::array<uint8_t, KeyCount>& keys)>;
  void SetSource(TKeySource source) { Source = std::move(source); }

 private:
  std::array<std::array<int, 2>, ButtonCount> Keys{};
  std::array<bool, ButtonCount> Down{};
  TKeySource Source;
};

// The key state of the focused SDL window; false when no window has the focus.
bool ReadWindowKeys(std::array<uint8_t, TKeyboard::KeyCount>& keys);
