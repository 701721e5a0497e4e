/*
 * Runs the bindings page on the single ControlsPage object: ControlsPageKeys moves the cursor or,
 * while Waiting, passes the next key or pad button to TakeKey or TakePadButton. Those rebind in
 * the page's own copy of the bindings, leave the outcome in Message and go through Apply, which
 * stores the copy and loads it into the keyboard. Drawing and the hint only read the page.
 * OpenControlsPage has to come first, since it fills the copy that Apply later writes back whole.
 */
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

// The two command rows stand 8 pixels apart from the buttons: row 5 is at 92 + 120 = 212,
// crDefaults (6) at 92 + 144 + 8 = 244.
int RowY(int32_t row) { return FirstRowY + RowStep * row + (row >= crDefaults ? 8 : 0); }

// Takes the sets: remembered, and read by the keyboard from the next poll on. The key
// just bound reads released until it is let go, so that it does nothing before then.
void Apply(int swallowKey, uint32_t swallowPad = 0) {
  RememberControlBindings(ControlsPage.Bindings);
  // Without a keyboard the choice is still remembered; only the live assignment is skipped.
  if (LocalKeyboard == nullptr) return;
  AssignButtonKeys(*LocalKeyboard, ControlsPage.Bindings);
  if (swallowKey != 0) LocalKeyboard->Swallow(swallowKey);
  LocalKeyboard->SwallowPad(swallowPad);
}

void TakeKey(int scancode) {
  ControlsPage.Waiting = false;
  const auto button = static_cast<TGameButton>(ControlsPage.Row);
  // Row is a game button here, because Waiting is set only on rows above crDefaults, and Column is
  // a keyboard set, because the pad column goes to TakePadButton.
  const TRebindResult r = Rebind(ControlsPage.Bindings, ControlsPage.Column, button, scancode);
  ControlsPage.Message = RebindMessage(r, scancode);
  // A refused key passes 0 and is not swallowed, so it keeps its usual effect.
  Apply(r.Accepted() ? scancode : 0);
}

void TakePadButton(int raw) {
  ControlsPage.Waiting = false;
  const TRebindResult r = RebindPad(ControlsPage.Bindings, static_cast<TGameButton>(ControlsPage.Row), raw);
  ControlsPage.Message = PadRebindMessage(r, raw);
  Apply(0, r.Accepted() ? pad::Button(raw) : 0);
}

// The pads' layout, shown beside the keys: it is the same for every pad.
std::string PadLabel(const TPadButtons& pads, int32_t row) {
  if (row <= gbRight) return Tr("十字・スティック");
  std::string text = PadButtonLabel(PadButtonOf(pads, static_cast<TGameButton>(row)));
  // The fixed back button is listed after the chosen one, unless they are the same, which would
  // show it twice.
  if (row == gbBack && pads.Back != FixedPadBackButton) text += Tr("・") + PadButtonLabel(FixedPadBackButton);
  return text;
}

}  // namespace

void OpenControlsPage() {
  ControlsPage = TControlsPage{};
  ControlsPage.Open = true;
  ControlsPage.Bindings = RememberedControlBindings();
}

void ControlsPageKeys(const TMenuPress& press, int keyDown, int padButtonDown) {
  TControlsPage& p = ControlsPage;
  if (p.Waiting && p.Column == PadColumn) {
    // Escape gives up; any pad button is the one chosen, its B and Back too.
    if (keyDown == keys::Escape) {
      p.Waiting = false;
      p.Message.clear();
    } else if (padButtonDown >= 0) {
      TakePadButton(padButtonDown);
    }
    return;
  }
  // Both waiting branches return, so an arrow or Z pressed to be bound does not also move the
  // cursor or choose a cell.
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
  // The columns wrap through the pads: with two keyboard sets, Left from 0 goes to 2, and Right
  // from 2 goes back to 0.
  if (press.Pressed & btnLeft) p.Column = p.Column <= 0 ? PadColumn : p.Column - 1;
  if (press.Pressed & btnRight) p.Column = p.Column >= PadColumn ? 0 : p.Column + 1;
  // Tested before btnA, so pressing both in one frame closes the page and changes nothing.
  if (press.Pressed & btnB) {
    p.Open = false;
    return;
  }
  if (!(press.Pressed & btnA)) return;
  // A negative button number marks a pad cell that cannot be rebound; it gets an explanation
  // instead of waiting for a press.
  if (p.Row < crDefaults && p.Column == PadColumn && PadButtonOf(p.Bindings.Pad, static_cast<TGameButton>(p.Row)) < 0) {
    p.Message = Tr("パッドの方向はいつも十字とスティックです");
  } else if (p.Row < crDefaults) {
    // The key is taken in a later call, so the press that chose the cell is not itself bound to
    // it.
    p.Waiting = true;
    p.Message.clear();
  } else if (p.Row == crDefaults) {
    // Only the bindings are replaced, so the cursor stays on this row; nothing was bound, hence no
    // key to swallow.
    p.Bindings = DefaultControlBindings();
    p.Message = Tr("初期設定に戻しました");
    Apply(0);
  } else {
    p.Open = false;
  }
}

const char* ControlsPageHint() {
  if (ControlsPage.Waiting && ControlsPage.Column == PadColumn) {
    return Tr("使いたいパッドのボタンを押してください　Esc：やめる");
  }
  if (ControlsPage.Waiting) return Tr("使いたいキーを押してください　Esc：やめる");
  return Tr("上下左右：選ぶ　Z・Enter：変える　X・Esc：戻る");
}

void DrawControlsPage() {
  const TControlsPage& p = ControlsPage;
  // Whatever colour the caller left is taken as the normal one and put back after each highlighted
  // piece.
  const uint32_t white = TextColour;
  TextOut(FirstSetX, HeadY, ControlSetLabel(KeyboardSet(0)).c_str());
  TextOut(SecondSetX, HeadY, ControlSetLabel(KeyboardSet(1)).c_str());
  TextOut(PadX, HeadY, Tr("パッド"));
  // One cell: the cursor's in yellow, with what it waits for while it waits.
  auto cell = [&](int x, int32_t row, int32_t column, std::string text, const char* waiting) {
    const bool here = row == p.Row && column == p.Column;
    if (here && p.Waiting) text = waiting;
    if (here) TextColour = Highlight;
    // The joined string is a temporary that lives until TextOut returns, so its pointer must not
    // be kept beyond this statement.
    TextOut(x, RowY(row), here ? (Tr("＞") + text).c_str() : text.c_str());
    TextColour = white;
  };
  for (int32_t row = 0; row < GameButtonCount; ++row) {
    TextOut(LabelX, RowY(row), GameButtonLabel(static_cast<TGameButton>(row)));
    for (int set = 0; set < KeyboardSetCount; ++set) {
      std::string text = KeyLabel(p.Bindings.Keyboard[set][row]);
      if (const int fixed = FixedSecondKey(set, static_cast<TGameButton>(row)); fixed != 0) {
        text += Tr("・") + KeyLabel(fixed);
      }
      cell(set == 0 ? FirstSetX : SecondSetX, row, set, text, Tr("？ キーを押す"));
    }
    cell(PadX, row, PadColumn, PadLabel(p.Bindings.Pad, row), Tr("？ ボタンを押す"));
  }
  TextOut(LabelX, RowY(crDefaults), Tr("キーとパッドを初期設定に戻す"));
  TextOut(LabelX, RowY(crBack), Tr("キャラセッティングへ戻る"));
  TextColour = Highlight;
  // Marks the row itself. On the two command rows it is the only cursor, since cells are drawn for
  // the game buttons alone.
  TextOut(2, RowY(p.Row), "●");
  // The last row is at y = 268, so the message stands at 308 and the two fixed notes at 340 and
  // 360.
  if (!p.Message.empty()) TextOut(LabelX, RowY(crBack) + 40, p.Message.c_str());
  TextColour = white;
  TextOut(LabelX, RowY(crBack) + 72, TrFill("プレイヤー１はキーボード１と%sで遊びます", ControlSetLabel(PadSet(0))).c_str());
  TextOut(LabelX, RowY(crBack) + 92, Tr("Enter と Esc はいつもキーボード１の決定と戻るです"));
}
