/*
 * Turns scancodes, pad button numbers, game buttons and control sets into the words a screen
 * shows, and the results of Rebind and RebindPad into sentences. The tables hold texts as written
 * in the code, and Tr translates them at the moment of the call, so a label follows the current
 * language. The two message functions first make the label of the key or button, then put it into
 * a sentence chosen by the outcome.
 */
#include "prefs/KeyNames.h"

#include "platform/Keyboard.h"
#include "prefs/Language.h"

namespace {

struct TNamedKey {
  int Scancode;
  const char* Label;
};
// Keys whose cap reads the same in every language, better than SDL names them.
constexpr TNamedKey SignedKeys[] = {
    {keys::Up, "↑"}, {keys::Down, "↓"}, {keys::Left, "←"}, {keys::Right, "→"}, {keys::Return, "Enter"}, {keys::Escape, "Esc"},
};
// Keys with a word on their cap, in the screens' language.
constexpr TNamedKey WordedKeys[] = {
    {keys::Space, TrMark("スペース")},     {keys::LeftShift, TrMark("左シフト")}, {keys::RightShift, TrMark("右シフト")},
    {keys::LeftCtrl, TrMark("左のCtrl")},  {keys::RightCtrl, TrMark("右のCtrl")}, {keys::LeftAlt, TrMark("左のAlt")},
    {keys::RightAlt, TrMark("右のAlt")},
};

// Pad buttons by raw number (the sticks pressed in as L3 and R3, as pads print them);
// those without a name here go by their number. (TNamedKey.Scancode holds the number.)
constexpr TNamedKey PadButtons[] = {
    {pad::RawSouth, TrMark("Ａ（下）")},   {pad::RawEast, TrMark("Ｂ（右）")},  {pad::RawWest, TrMark("Ｘ（左）")},
    {pad::RawNorth, TrMark("Ｙ（上）")},   {pad::RawBack, "Back"},              {pad::RawGuide, "Guide"},
    {pad::RawStart, "Start"},              {pad::RawLeftStick, TrMark("Ｌ３")}, {pad::RawRightStick, TrMark("Ｒ３")},
    {pad::RawLeftShoulder, TrMark("Ｌ")}, {pad::RawRightShoulder, TrMark("Ｒ")}, {pad::RawTouchpad, TrMark("タッチパッド")},
};

}  // namespace

std::string PadButtonLabel(int raw) {
  for (const TNamedKey& b : PadButtons) {
    // Labels stored without TrMark, such as "Start", pass through Tr too and come back as they are
    // when the catalogue has no entry for them.
    if (b.Scancode == raw) return Tr(b.Label);
  }
  return TrFill("ボタン %s", std::to_string(raw));
}

std::string PadRebindMessage(const TRebindResult& result, int raw) {
  const std::string button = PadButtonLabel(raw);
  switch (result.Outcome) {
    case TRebind::Bound:
      return TrFill("%sにしました", button);
    case TRebind::Unchanged:
      return TrFill("%sのままです", button);
    case TRebind::UsedByOtherButton:
      // A bomb refused on the fixed Back button gets the second sentence, since RebindPad then
      // reports gbBack as the other button.
      return result.OtherButton == gbBomb ? TrFill("%sはボムを置くのに使っています", button)
                                          : TrFill("%sは戻るに使っています", button);
    case TRebind::Swapped:  // keys only
    case TRebind::Reserved:
    case TRebind::UsedByOtherSet:
    case TRebind::NoKey:
      break;
  }
  return {};
}

std::string KeyLabel(int scancode) {
  // 0 stands for a button without a key, so it is answered before the tables and KeyPositionName
  // are asked.
  if (scancode == 0) return Tr("キーなし");
  for (const TNamedKey& k : SignedKeys) {
    if (k.Scancode == scancode) return k.Label;
  }
  for (const TNamedKey& k : WordedKeys) {
    if (k.Scancode == scancode) return Tr(k.Label);
  }
  const std::string name = KeyPositionName(scancode);
  // A key without a name still gets a label to tell it by: its number, as in "キー200".
  return name.empty() ? TrFill("キー%s", std::to_string(scancode)) : name;
}

const char* GameButtonLabel(TGameButton button) {
  // Indexed by TGameButton, so the order must follow the enum.
  static const char* const labels[GameButtonCount] = {TrMark("上に動く"), TrMark("下に動く"),   TrMark("左に動く"),
                                                      TrMark("右に動く"), TrMark("ボムを置く"), TrMark("戻る・やめる")};
  return button >= 0 && button < GameButtonCount ? Tr(labels[button]) : "";
}

std::string ControlSetLabel(TControlSet set) {
  // Pads count from 0 in the code and from 1 on the screen: PadSet(1) is shown with the number 2.
  if (set.Kind == TControlSet::Pad) return TrFill("パッド%s", std::to_string(set.Index + 1));
  return set.Index == 0 ? Tr("キーボード１") : Tr("キーボード２");
}

std::string RebindMessage(const TRebindResult& result, int scancode) {
  const std::string key = KeyLabel(scancode);
  switch (result.Outcome) {
    case TRebind::Bound:
      return TrFill("%sにしました", key);
    case TRebind::Unchanged:
      return TrFill("%sのままです", key);
    case TRebind::Swapped:
      // The result does not say which button gave up the key, so the sentence cannot name it.
      return TrFill("%sを使っていたボタンと入れ替えました", key);
    case TRebind::UsedByOtherSet:
      return result.OtherSet == 0 ? TrFill("%sはキーボード１が使っています", key)
                                  : TrFill("%sはキーボード２が使っています", key);
    case TRebind::NoKey:
    case TRebind::UsedByOtherButton:  // a pad's only
      return {};  // nobody presses a key SDL has no number for
    case TRebind::Reserved:
      break;
  }
  // Of the outcomes, only Reserved leaves the switch above without returning; the reason it
  // carries now picks the sentence.
  switch (result.Reserved) {
    case TReservedKey::Leave:
      return TrFill("%sは戻るためのキーなので使えません", key);
    case TReservedKey::FullScreen:
      return TrFill("%sは全画面の切り替えなので使えません", key);
    case TReservedKey::Enter:
      return TrFill("%sは決定と全画面（Alt+Enter）のキーなので使えません", key);
    case TReservedKey::Alt:
      return TrFill("%sはAlt+Enter（全画面）のキーなので使えません", key);
    case TReservedKey::Sound:
      return TrFill("%sは音のオン・オフなので使えません", key);
    case TReservedKey::Desktop:
      return TrFill("%sはデスクトップのキーなので使えません", key);
    case TReservedKey::None:
      break;
  }
  return {};
}
