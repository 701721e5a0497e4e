/*
 * Paints two simple controls straight into a finished pixel frame and drives them with SDL events.
 * The text box keeps filtered UTF-8 and a caret counted in characters, which the small helpers
 * turn into byte offsets and pixel widths for editing, drawing and hit-testing. Its visibility and
 * focus together decide whether text input runs, and a hook hears of it only when that changes.
 * The button follows the mouse from press to release. While hidden, both ignore events and draw
 * nothing.
 */
#include "platform/FormControls.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Font.h"
#include "platform/Sjis.h"

namespace {

// Content holds well-formed UTF-8 only, so a lead byte tells a character's length.
size_t CharBytes(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// In "aあb" two characters end at byte 1 + 3 = 4. A count past the end gives the size, so the
// result is a valid position for substr, insert and erase.
size_t ByteOffset(const std::string& s, size_t chars) {
  size_t at = 0;
  while (chars-- > 0 && at < s.size()) at += CharBytes(static_cast<unsigned char>(s[at]));
  return std::min(at, s.size());
}

size_t CharCount(const std::string& s) {
  size_t n = 0;
  for (size_t at = 0; at < s.size(); at += CharBytes(static_cast<unsigned char>(s[at]))) ++n;
  return n;
}

// The characters of `utf8` that a text box can hold: well-formed, no control characters.
std::vector<std::string_view> Characters(std::string_view utf8) {
  std::vector<std::string_view> out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t at = 0;
  while (at < utf8.size()) {
    const size_t len = Utf8SequenceLength(p + at, utf8.size() - at);
    // A length of 0 means no usable sequence starts here. Dropping one byte lets the scan pick up
    // again at the next good character.
    if (len == 0) {
      ++at;
      continue;
    }
    const unsigned char b = p[at];
    // Besides the ASCII controls and DEL this catches U+0080 to U+009F, which UTF-8 writes as C2
    // 80 to C2 9F. C2 leads a two-byte sequence, so the second byte is there to read.
    const bool control = b < 0x20 || b == 0x7F || (b == 0xC2 && p[at + 1] < 0xA0);
    if (!control) out.push_back(utf8.substr(at, len));
    at += len;
  }
  return out;
}

bool IsLeftButton(const SDL_Event& e) { return e.button.button == SDL_BUTTON_LEFT; }

// ---------------------------------------------------------------- pixels

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t ButtonFace = 0xD4D0C8;
constexpr uint32_t ButtonShadow = 0x808080;
constexpr uint32_t ButtonDarkShadow = 0x404040;
constexpr uint32_t GreyText = 0x808080;

// Text sits this far in from the box's left and top edges.
constexpr int TextInsetX = 2;
constexpr int TextInsetY = 2;

struct TSurface {
  uint32_t* Pixels;
  int W, H;

  // Fills (x0, y0)-(x1, y1), right and bottom excluded, within `clip`.
  void Fill(int x0, int y0, int x1, int y1, uint32_t rgb, const TControlRect& clip) const {
    // Cutting to both the clip and the surface keeps writes inside the W x H pixels, so callers
    // may pass coordinates off the frame. An empty or inverted rectangle runs no loop.
    x0 = std::max({x0, clip.Left, 0});
    y0 = std::max({y0, clip.Top, 0});
    x1 = std::min({x1, clip.Left + clip.Width, W});
    y1 = std::min({y1, clip.Top + clip.Height, H});
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = Pixels + static_cast<size_t>(y) * W;
      for (int x = x0; x < x1; ++x) row[x] = 0xFF000000u | rgb;
    }
  }
};

TFontClip ClipOf(const TControlRect& r) { return {r.Left, r.Top, r.Left + r.Width, r.Top + r.Height}; }

int Width(const TFont* font, std::string_view utf8) { return font != nullptr ? font->TextWidth(utf8) : 0; }

}  // namespace

void SdlTextInput(bool on, int x, int y, int w, int h) {
  if (on) {
    SDL_Rect r{x, y, w, h};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

// ---------------------------------------------------------------- text box

TEditBox::TEditBox(TControlRect rect, size_t maxLength) : Rect(rect), MaxLength(maxLength) {}

// Hiding also ends a drag and drops the composition. Showing the box does not give it the focus;
// SetFocus has to follow.
void TEditBox::SetVisible(bool visible) {
  IsVisible = visible;
  if (!visible) {
    HasFocus = false;
    MouseCaptured = false;
    Composing.clear();
  }
  SyncTextInput();
}

void TEditBox::SetFocus() {
  if (!IsVisible) return;
  HasFocus = true;
  SyncTextInput();
}

void TEditBox::KillFocus() {
  HasFocus = false;
  Composing.clear();
  SyncTextInput();
}

// Filtering comes before the limit, so dropped characters use up no room: with MaxLength 3,
// "a\nbcd" becomes "abc".
void TEditBox::SetText(std::string_view utf8) {
  Content.clear();
  size_t n = 0;
  for (std::string_view ch : Characters(utf8)) {
    if (n++ >= MaxLength) break;
    Content.append(ch);
  }
  Caret = CharCount(Content);
  Composing.clear();
  ScrollX = 0;
}

// InputState starts at -1, which equals neither wanted value, so the first call reaches the hook
// even when it only switches input off. Later calls without a change return at once.
void TEditBox::SyncTextInput() {
  const int want = IsVisible && HasFocus ? 1 : 0;
  if (want == InputState) return;
  InputState = want;
  if (TextInput) TextInput(want == 1, Rect.Left, Rect.Top, Rect.Width, Rect.Height);
}

// The byte offset and Caret advance together, so each character lands behind the one before. With
// MaxLength 5 and "abcd" in the box, inserting "xy" takes only the x.
void TEditBox::Insert(std::string_view utf8) {
  size_t count = CharCount(Content);
  size_t at = ByteOffset(Content, Caret);
  for (std::string_view ch : Characters(utf8)) {
    if (count >= MaxLength) break;  // the rest of the text does not fit
    Content.insert(at, ch);
    at += ch.size();
    ++Caret;
    ++count;
  }
}

// Edits whole characters, so Content stays well-formed. Editing and arrow keys count as consumed
// even when the caret is at an end and nothing changes.
bool TEditBox::HandleKey(int keycode) {
  const size_t count = CharCount(Content);
  switch (keycode) {
    case SDLK_BACKSPACE:
      if (Caret > 0) {
        const size_t from = ByteOffset(Content, Caret - 1);
        Content.erase(from, ByteOffset(Content, Caret) - from);
        --Caret;
      }
      return true;
    case SDLK_DELETE:
      if (Caret < count) {
        const size_t from = ByteOffset(Content, Caret);
        Content.erase(from, ByteOffset(Content, Caret + 1) - from);
      }
      return true;
    case SDLK_LEFT:
      if (Caret > 0) --Caret;
      return true;
    case SDLK_RIGHT:
      if (Caret < count) ++Caret;
      return true;
    case SDLK_HOME:
      Caret = 0;
      return true;
    case SDLK_END:
      Caret = count;
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // A one-line box: Enter inserts nothing. Last: the handler may hide this box.
      if (OnEnter) OnEnter();
      return true;
    case SDLK_ESCAPE:
      // Left to the window when nobody takes it (it is a key of the game's own).
      if (!OnEscape) return false;
      OnEscape();
      return true;
    default:
      return false;
  }
}

// Mouse events go by position and capture and need no focus; text and keys do. A press outside is
// not consumed and leaves the focus alone, so taking it away is up to the owner.
bool TEditBox::HandleEvent(const SDL_Event& e) {
  if (!IsVisible) return false;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (!IsLeftButton(e) || !Rect.Contains(e.button.x, e.button.y)) return false;
      SetFocus();
      // During a composition the caret stays put, because Draw shows the composed text there and
      // Insert will place the committed text there.
      if (Composing.empty()) Caret = CaretFromX(e.button.x);
      MouseCaptured = true;
      return true;
    case SDL_MOUSEBUTTONUP:
      if (!IsLeftButton(e)) return false;
      if (MouseCaptured) {
        MouseCaptured = false;
        return true;
      }
      return Rect.Contains(e.button.x, e.button.y);
    case SDL_MOUSEMOTION:
      return MouseCaptured;
    default:
      break;
  }
  if (!HasFocus) return false;
  switch (e.type) {
    case SDL_TEXTINPUT:
      Composing.clear();
      Insert(e.text.text);
      return true;
    case SDL_TEXTEDITING:
      Composing = e.edit.text;
      // A negative start must become 0 before the cast, which would turn it into a huge count.
      ComposingCaret = static_cast<size_t>(std::max(0, e.edit.start));
      return true;
#if SDL_VERSION_ATLEAST(2, 0, 22)
    case SDL_TEXTEDITING_EXT:
      Composing = e.editExt.text != nullptr ? e.editExt.text : "";
      ComposingCaret = static_cast<size_t>(std::max(0, e.editExt.start));
      return true;
#endif
    case SDL_KEYDOWN:
      // While the input method composes, the keys are its own.
      if (!Composing.empty()) return true;
      return HandleKey(e.key.keysym.sym);
    default:
      return false;
  }
}

size_t TEditBox::CaretFromX(int x) const {
  // The character boundary nearest the click.
  const int target = x - (Rect.Left + TextInsetX) + ScrollX;
  const size_t count = CharCount(Content);
  // Boundary 0 is the first candidate, and the strict comparison below keeps the earlier one on a
  // tie. With boundaries at 0 and 8 pixels, a target of 4 gives 0 and 5 gives 1. Without a font
  // the result is 0.
  size_t best = 0;
  int bestDistance = std::abs(target);
  for (size_t i = 1; i <= count; ++i) {
    const int d = std::abs(Width(Font, std::string_view(Content).substr(0, ByteOffset(Content, i))) - target);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Not const: the scroll position it settles is kept for the next frame and for CaretFromX, which
// maps clicks with it.
void TEditBox::Draw(uint32_t* argb, int w, int h) {
  if (!IsVisible || argb == nullptr) return;
  const TSurface s{argb, w, h};
  s.Fill(Rect.Left, Rect.Top, Rect.Left + Rect.Width, Rect.Top + Rect.Height, White, Rect);
  if (Font == nullptr || !Font->Ready()) return;

  // The composition shows at the caret, inside the text, until it is committed.
  const size_t at = ByteOffset(Content, Caret);
  const std::string_view before = std::string_view(Content).substr(0, at);
  const std::string shown = std::string(before) + Composing + Content.substr(at);
  const int composeX = Font->TextWidth(before);
  const int composeW = Font->TextWidth(Composing);
  // ByteOffset stops at the end of the composition, so a cursor position beyond it is harmless.
  const int caretX = composeX + Font->TextWidth(std::string_view(Composing).substr(0, ByteOffset(Composing, ComposingCaret)));

  // Scroll sideways so that the caret stays in view.
  const int room = Rect.Width - 2 * TextInsetX;
  const int total = Font->TextWidth(shown);
  // The extra pixel is for a caret behind the last character. In a box 100 wide room is 96, so 150
  // pixels of text allow a scroll of 0 to 55. A caret at 150 moves it to 150 - 96 + 1 = 55 and
  // shows in the last column, 95. The clamp also pulls text back after deletions.
  ScrollX = std::clamp(ScrollX, 0, std::max(0, total + 1 - room));
  if (caretX - ScrollX > room - 1) ScrollX = caretX - room + 1;
  // Checked last, so in a box too narrow for both conditions the left edge wins.
  if (caretX < ScrollX) ScrollX = caretX;

  const int x = Rect.Left + TextInsetX - ScrollX;
  const int y = Rect.Top + TextInsetY;
  Font->Draw(argb, w, h, x, y, shown, Black, ClipOf(Rect));
  if (!Composing.empty()) {
    const int underline = y + Font->Ascender() + 2;
    s.Fill(x + composeX, underline, x + composeX + composeW, underline + 1, Black, Rect);
  }
  if (HasFocus) s.Fill(x + caretX, y, x + caretX + 1, y + Font->LineHeight(), Black, Rect);
}

// ---------------------------------------------------------------- push button

TPushButton::TPushButton(TControlRect rect, std::string caption) : Rect(rect), Caption(std::move(caption)) {}

void TPushButton::SetVisible(bool visible) {
  IsVisible = visible;
  if (!visible) MouseCaptured = false;
}

void TPushButton::SetEnabled(bool enabled) {
  IsEnabled = enabled;
  if (!enabled) MouseCaptured = false;
}

// A press inside captures the mouse, moves only update the look, and the release decides by its
// own position. Dragging out and back in before letting go therefore still clicks.
bool TPushButton::HandleEvent(const SDL_Event& e) {
  if (!IsVisible) return false;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (!IsLeftButton(e) || !IsEnabled || !Rect.Contains(e.button.x, e.button.y)) return false;
      MouseCaptured = true;
      MouseOver = true;
      return true;
    case SDL_MOUSEMOTION:
      if (!MouseCaptured) return false;
      MouseOver = Rect.Contains(e.motion.x, e.motion.y);
      return true;
    case SDL_MOUSEBUTTONUP: {
      if (!IsLeftButton(e) || !MouseCaptured) return false;
      // Capture ends before OnClick runs, so a handler that looks at the button finds it no longer
      // pushed.
      MouseCaptured = false;
      const bool click = IsEnabled && Rect.Contains(e.button.x, e.button.y);
      if (click && OnClick) OnClick();  // last: the handler may hide or change this button
      return true;
    }
    default:
      return false;
  }
}

void TPushButton::Draw(uint32_t* argb, int w, int h) const {
  if (!IsVisible || argb == nullptr) return;
  const TSurface s{argb, w, h};
  const int l = Rect.Left, t = Rect.Top, r = Rect.Left + Rect.Width, b = Rect.Top + Rect.Height;
  s.Fill(l, t, r, b, ButtonFace, Rect);
  const bool pushed = Pushed();
  if (pushed) {
    s.Fill(l, t, r, t + 1, ButtonDarkShadow, Rect);
    s.Fill(l, t, l + 1, b, ButtonDarkShadow, Rect);
    s.Fill(l + 1, t + 1, r - 1, t + 2, ButtonShadow, Rect);
    s.Fill(l + 1, t + 1, l + 2, b - 1, ButtonShadow, Rect);
    // Drawn after the dark lines, the white ones take the corners they share.
    s.Fill(l, b - 1, r, b, White, Rect);
    s.Fill(r - 1, t, r, b, White, Rect);
  } else {
    // Raised: light from the top left.
    s.Fill(l, t, r - 1, t + 1, White, Rect);
    s.Fill(l, t, l + 1, b - 1, White, Rect);
    s.Fill(l, b - 1, r, b, ButtonDarkShadow, Rect);
    s.Fill(r - 1, t, r, b, ButtonDarkShadow, Rect);
    s.Fill(l + 1, b - 2, r - 1, b - 1, ButtonShadow, Rect);
    s.Fill(r - 2, t + 1, r - 1, b - 1, ButtonShadow, Rect);
  }
  if (Font == nullptr || !Font->Ready()) return;
  const TFontClip inside{l + 2, t + 2, r - 2, b - 2};
  // Centred: a 40 pixel caption on a 75 pixel button starts at l + 17, or l + 18 when pushed. A
  // caption wider than the button starts left of it and is cut by `inside`.
  const int x = l + (Rect.Width - Font->TextWidth(Caption)) / 2 + (pushed ? 1 : 0);
  const int y = t + (Rect.Height - Font->LineHeight()) / 2 + (pushed ? 1 : 0);
  if (IsEnabled) {
    Font->Draw(argb, w, h, x, y, Caption, Black, inside);
  } else {
    // Greyed and etched, as a disabled button is.
    Font->Draw(argb, w, h, x + 1, y + 1, Caption, White, inside);
    Font->Draw(argb, w, h, x, y, Caption, GreyText, inside);
  }
}
