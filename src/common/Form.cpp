#include "common/Form.h"

#include <SDL.h>

#include "platform/Font.h"
#include "prefs/Language.h"

TEditBox InputBox{{112, 62, 137, 23}, 60};
TPushButton bNameChange{{72, 62, 33, 23}, "変更"};
void (*NameButtonClick)() = nullptr;

namespace {

// The controls' own face: the game's Japanese face at a 15-pixel character height,
// loaded when the controls are first drawn or first get an event (clicks are placed
// by the widths of the characters).
void AttachFont() {
  static TFont font;
  static bool tried = false;
  if (tried) return;
  tried = true;
  font.Init();
  InputBox.Font = &font;
  bNameChange.Font = &font;
}

void ClickNameButton() {
  if (NameButtonClick != nullptr) NameButtonClick();
}

// What the form's designer gave the controls besides their places. No window call is
// made here: the first frame's SyncTextInput settles the window's text input.
struct TFormStart {
  TFormStart() {
    InputBox.SetText("123456");
    bNameChange.OnClick = ClickNameButton;
  }
} FormStart;

}  // namespace

void ResetFormControls() {
  InputBox.SetVisible(false);
  InputBox.SetText("123456");
  bNameChange.SetVisible(false);
  bNameChange.SetEnabled(true);
  bNameChange.Caption = Tr("変更");
  bNameChange.OnClick = ClickNameButton;
  InputBox.OnEnter = nullptr;
  InputBox.OnEscape = nullptr;
}

void DrawFormControls(uint32_t* argb, int w, int h) {
  AttachFont();
  InputBox.SyncTextInput();
  InputBox.Draw(argb, w, h);
  bNameChange.Draw(argb, w, h);
}

bool RouteFormEvent(const SDL_Event& e) {
  AttachFont();
  // Pressing the button takes the keyboard focus from the box, as a click on a button does.
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && bNameChange.Visible() &&
      bNameChange.Enabled() && bNameChange.Rect.Contains(e.button.x, e.button.y)) {
    InputBox.KillFocus();
  }
  if (bNameChange.HandleEvent(e)) return true;
  return InputBox.HandleEvent(e);
}
