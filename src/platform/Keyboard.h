// The keyboard (and the game pads beside it) as 32 virtual buttons, each down when
// either of its two assigned keys (SDL scancodes, read by position) or its pad inputs
// are down in the last poll. A key that went down and up again between two polls
// counts as down in the next one, so a short tap is never lost; one released and
// pressed again between two polls reads up in the next one and down in the one after.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

union SDL_Event;

// Key positions (USB HID usage ids, as SDL scancodes number them).
namespace keys {
constexpr int None = 0;
constexpr int A = 4, D = 7, M = 16, S = 22, W = 26;
constexpr int X = 27;
constexpr int Z = 29;
constexpr int Return = 40;
constexpr int Escape = 41;
constexpr int Backspace = 42, Tab = 43, Space = 44;
constexpr int F11 = 68;
constexpr int Right = 79;
constexpr int Left = 80;
constexpr int Down = 81;
constexpr int Up = 82;
constexpr int KeypadEnter = 88;
constexpr int LeftCtrl = 224, LeftShift = 225, LeftAlt = 226, LeftGui = 227;
constexpr int RightCtrl = 228, RightShift = 229, RightAlt = 230, RightGui = 231;
}  // namespace keys

class TKeyboard {
 public:
  static constexpr int ButtonCount = 32;
  static constexpr int KeyCount = 512;  // SDL_NUM_SCANCODES

  void SetKey(int button, int slot, int scancode);
  // The pad inputs (a mask of TGamepads' bits) that also hold virtual button `button`.
  void SetPadInputs(int button, uint32_t padMask);
  // Clears every virtual button, then reads the key state; a failed read (the window
  // does not have the focus, or there is no window) leaves every button released, the
  // pads' included.
  void Poll();
  bool Button(int button) const;
  // Whether a pad input holds virtual button `button` in the last poll (whatever the
  // keys do): a screen can tell a pad's press from a key's.
  bool PadButton(int button) const;
  // A key down in the last poll and not in the one before (the lowest such scancode),
  // whatever button it holds, or none (0): for choosing a key.
  int PressedKey() const { return Pressed; }
  // The pad inputs down in the last poll and not in the one before: for choosing a pad
  // button.
  uint32_t PressedPadInputs() const { return PadPressed; }

  // A key event from the window: a key going down is kept until the next poll.
  void NoteEvent(const SDL_Event& e);
  // A key taken by something else (a text box typing with it): it reads as released
  // until it has been let go.
  void Swallow(int scancode);
  // The same for pad inputs (a mask of TGamepads' bits).
  void SwallowPad(uint32_t padMask) { SwallowedPad |= padMask; }

  // Where the key state comes from: by default the window's keyboard while it has the
  // focus. A scripted source (a bot, a test) replaces it; it fills `keys` (1 = down) and
  // returns false for a failed read.
  using TKeySource = std::function<bool(std::array<uint8_t, KeyCount>& keys)>;
  void SetSource(TKeySource source) { Source = std::move(source); }
  // Where the pad inputs come from (none by default); read once per poll.
  using TPadSource = std::function<uint32_t()>;
  void SetPadSource(TPadSource source) { PadSource = std::move(source); }

 private:
  std::array<std::array<int, 2>, ButtonCount> Keys{};
  std::array<uint32_t, ButtonCount> PadInputs{};
  std::array<bool, ButtonCount> Down{};
  std::array<bool, ButtonCount> PadDown{};
  std::array<uint8_t, KeyCount> WentDown{};  // since the last poll
  std::array<uint8_t, KeyCount> Reported{};  // the keys the last poll read down
  std::array<uint8_t, KeyCount> Swallowed{};  // taken, and not let go since
  int Pressed = 0;
  uint32_t SwallowedPad = 0, LastPads = 0, PadPressed = 0;
  TKeySource Source;
  TPadSource PadSource;
};

// The key state of the focused SDL window; false when no window has the focus.
bool ReadWindowKeys(std::array<uint8_t, TKeyboard::KeyCount>& keys);

// What the key at this position is called on the keyboard's layout ("W", "Left Shift"),
// in English as SDL names it; empty for a position no key has.
std::string KeyPositionName(int scancode);
