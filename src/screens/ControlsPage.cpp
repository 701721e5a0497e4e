#include "screens/ControlsPage.h"

#include "common/Buttons.h"
#include "prefs/KeyNames.h"
#include "prefs/Language.h"
#include "prefs/Settings.h"
#include "screens/TextLayer.h"
#include "types/Types.h"

TControlsPage ControlsPage;

namespace {

constexpr int LabelX = 16, FirstSetX = 150, SecondSetX = 300, PadX = 450;
constexpr int HeadY = 64, FirstRowY = 92, RowStep = 24;
constexpr uint32_t Highlight = 0x40E0FF;  // yellow, 0x00BBGGRR

int RowY(int32_t row) { return FirstRowY + RowStep * row + (row >= crDefaults ? 8 : 0); }

// Takes the sets: remembered, and read by the keyboard from the next poll on. The key
// just bound reads released until it is let go, so that it does nothing before then.
void Apply(int swallowKey) {
  RememberControlBindings(ControlsPage.Bindings);
  if (LocalKeyboard == nullptr) return;
  AssignButtonKeys(*LocalKeyboard, ControlsPage.Bindings);
  if (swallowKey != 0) LocalKeyboard->Swallow(swallowKey);
}

void TakeKey(int scancode) {
  ControlsPage.Waiting = false;
  const auto button = static_cast<TGameButton>(ControlsPage.Row);
  const TRebindResult r = Rebind(ControlsPage.Bindings, ControlsPage.Column, button, scancode);
  ControlsPage.Message = RebindMessage(r, scancode);
  Apply(r.Accepted() ? scancode : 0);
}

// The pads' layout, shown beside the keys: it is the same for every pad.
const char* PadLabel(int32_t row) {
  if (row <= gbRight) return Tr("十字・スティック");
  return row == gbBomb ? Tr("Ａ（下のボタン）") : Tr("Ｂ・Back");
}

}  // namespace

void OpenControlsPage() {
  ControlsPage = TControlsPage{};
  ControlsPage.Open = true;
  ControlsPage.Bindings = RememberedControlBindings();
}

void ControlsPageKeys(const TMenuPress& press, int keyDown) {
  TControlsPage& p = ControlsPage;
  if (p.Waiting) {
    // Escape and a pad's back button give up; any other key is the one chosen.
    if (keyDown == keys::Escape || (press.Pad & btnB)) {
      p.Waiting = false;
      p.Message.clear();
    } else if (keyDown != 0) {
      TakeKey(keyDown);
    }
    return;
  }
  if (press.Pressed & btnUp) {
    p.Row = p.Row <= 0 ? crCount - 1 : p.Row - 1;
  } else if (press.Pressed & btnDown) {
    p.Row = p.Row >= crCount - 1 ? 0 : p.Row + 1;
  }
  if (press.Pressed & (btnLeft | btnRight)) p.Column = 1 - p.Column;
  if (press.Pressed & btnB) {
    p.Open = false;
    return;
  }
  if (!(press.Pressed & btnA)) return;
  if (p.Row < crDefaults) {
    p.Waiting = true;
    p.Message.clear();
  } else if (p.Row == crDefaults) {
    p.Bindings = DefaultControlBindings();
    p.Message = Tr("初期設定に戻しました");
    Apply(0);
  } else {
    p.Open = false;
  }
}

const char* ControlsPageHint() {
  if (ControlsPage.Waiting) return Tr("使いたいキーを押してください　Esc：やめる");
  return Tr("上下左右：選ぶ　Z・Enter：キーを変える　X・Esc：戻る");
}

void DrawControlsPage() {
  const TControlsPage& p = ControlsPage;
  const uint32_t white = TextColour;
  TextOut(FirstSetX, HeadY, ControlSetLabel(KeyboardSet(0)).c_str());
  TextOut(SecondSetX, HeadY, ControlSetLabel(KeyboardSet(1)).c_str());
  TextOut(PadX, HeadY, Tr("パッド"));
  for (int32_t row = 0; row < GameButtonCount; ++row) {
    const int y = RowY(row);
    TextOut(LabelX, y, GameButtonLabel(static_cast<TGameButton>(row)));
    for (int set = 0; set < KeyboardSetCount; ++set) {
      const int x = set == 0 ? FirstSetX : SecondSetX;
      const bool here = row == p.Row && set == p.Column;
      std::string text = KeyLabel(p.Bindings.Keyboard[set][row]);
      if (const int fixed = FixedSecondKey(set, static_cast<TGameButton>(row)); fixed != 0) {
        text += Tr("・") + KeyLabel(fixed);
      }
      if (here && p.Waiting) text = Tr("？ キーを押す");
      if (here) TextColour = Highlight;
      TextOut(x, y, here ? (Tr("＞") + text).c_str() : text.c_str());
      TextColour = white;
    }
    TextOut(PadX, y, PadLabel(row));
  }
  TextOut(LabelX, RowY(crDefaults), Tr("両方のキーを初期設定に戻す"));
  TextOut(LabelX, RowY(crBack), Tr("キャラセッティングへ戻る"));
  TextColour = Highlight;
  TextOut(2, RowY(p.Row), "●");
  if (!p.Message.empty()) TextOut(LabelX, RowY(crBack) + 40, p.Message.c_str());
  TextColour = white;
  TextOut(LabelX, RowY(crBack) + 72, TrFill("プレイヤー１はキーボード１と%sで遊びます", ControlSetLabel(PadSet(0))).c_str());
  TextOut(LabelX, RowY(crBack) + 92, Tr("Enter と Esc はいつもキーボード１の決定と戻るです"));
}
