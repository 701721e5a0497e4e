// The two kinds of child control the form has: a one-line text box and a push button.
// They sit over the finished frame (always above the game's picture) and take their
// events from the message pump. They know nothing of the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

union SDL_Event;
class TFont;

// Turns the window's text input (and with it the input method) on or off; `x`, `y`,
// `w`, `h` is where the text goes, so the input method can place its candidate list.
// The default calls SDL; tests and windowless runs put their own in.
using TTextInputHook = std::function<void(bool on, int x, int y, int w, int h)>;
void SdlTextInput(bool on, int x, int y, int w, int h);

struct TControlRect {
  int Left, Top, Width, Height;
  bool Contains(int x, int y) const { return x >= Left && x < Left + Width && y >= Top && y < Top + Height; }
};

// A one-line text box without a border: white background, black text, a caret.
// Text is UTF-8 and holds at most MaxLength characters; Enter inserts nothing and calls
// OnEnter, when set; Escape calls OnEscape.
class TEditBox {
 public:
  TEditBox(TControlRect rect, size_t maxLength);

  TControlRect Rect;
  size_t MaxLength;
  // The face the text is drawn and measured in; without one nothing is drawn and every
  // character counts as zero pixels wide.
  const TFont* Font = nullptr;
  TTextInputHook TextInput = SdlTextInput;
  std::function<void()> OnEnter;  // Enter while the box has the focus and nothing is composed
  std::function<void()> OnEscape;  // Escape likewise; unset, the key is not consumed

  bool Visible() const { return IsVisible; }
  void SetVisible(bool visible);  // hiding takes the focus away
  bool Focused() const { return HasFocus; }
  void SetFocus();  // only a visible box takes it
  void KillFocus();

  const std::string& Text() const { return Content; }
  // Replaces the text (cut to MaxLength characters); the caret goes to its end.
  void SetText(std::string_view utf8);
  size_t CaretPos() const { return Caret; }  // characters before the caret
  // The input method's text being composed, shown at the caret until it is committed.
  const std::string& Composition() const { return Composing; }

  // Handles one window event; true when the box consumed it.
  bool HandleEvent(const SDL_Event& e);
  // Makes the window's text input follow the focus; called on every change, and once
  // a frame so that the first frame settles what the window started with.
  void SyncTextInput();
  // Draws the box over a finished w x h 0xAARRGGBB frame.
  void Draw(uint32_t* argb, int w, int h);

 private:
  std::string Content;
  std::string Composing;
  size_t Caret = 0;
  size_t ComposingCaret = 0;  // characters of the composition before its cursor
  int ScrollX = 0;            // pixels of text scrolled out at the left
  bool IsVisible = false;
  bool HasFocus = false;
  bool MouseCaptured = false;
  int InputState = -1;  // what the hook was last told: -1 nothing yet, 0 off, 1 on

  void Insert(std::string_view utf8);
  bool HandleKey(int keycode);
  size_t CaretFromX(int x) const;
};

// A push button with a caption, an enabled and a disabled look. A click is the left
// mouse button going down and coming up inside it while it is enabled.
class TPushButton {
 public:
  TPushButton(TControlRect rect, std::string caption);

  TControlRect Rect;
  std::string Caption;  // UTF-8
  const TFont* Font = nullptr;
  std::function<void()> OnClick;

  bool Visible() const { return IsVisible; }
  void SetVisible(bool visible);
  bool Enabled() const { return IsEnabled; }
  void SetEnabled(bool enabled);
  // Drawn pushed in: the mouse went down on it and is over it now.
  bool Pushed() const { return MouseCaptured && MouseOver; }

  bool HandleEvent(const SDL_Event& e);
  void Draw(uint32_t* argb, int w, int h) const;

 private:
  bool IsVisible = false;
  bool IsEnabled = true;
  bool MouseCaptured = false;
  bool MouseOver = false;
};
