#include "prefs/KeyNames.h"

#include "platform/Keyboard.h"
#include "prefs/Language.h"

namespace {

// Keys with a word on their cap, or an arrow.
struct TNamedKey {
  int Scancode;
  const char* Label;
};
constexpr TNamedKey NamedKeys[] = {
    {keys::Up, TrMark("↑")},
    {keys::Down, TrMark("↓")},
    {keys::Left, TrMark("←")},
    {keys::Right, TrMark("→")},
    {keys::Space, TrMark("スペース")},
    {keys::LeftShift, TrMark("左シフト")},
    {keys::RightShift, TrMark("右シフト")},
    {keys::LeftCtrl, TrMark("左Ctrl")},
    {keys::RightCtrl, TrMark("右Ctrl")},
    {keys::LeftAlt, TrMark("左Alt")},
    {keys::RightAlt, TrMark("右Alt")},
};

}  // namespace

std::string KeyLabel(int scancode) {
  if (scancode == 0) return Tr("なし");
  for (const TNamedKey& k : NamedKeys) {
    if (k.Scancode == scancode) return Tr(k.Label);
  }
  const std::string name = KeyPositionName(scancode);
  return name.empty() ? TrFill("キー%s", std::to_string(scancode)) : name;
}

const char* GameButtonLabel(TGameButton button) {
  static const char* const labels[GameButtonCount] = {TrMark("上"),  TrMark("下"),   TrMark("左"),
                                                      TrMark("右"),  TrMark("ボム"), TrMark("戻る")};
  return button >= 0 && button < GameButtonCount ? Tr(labels[button]) : "";
}

std::string ControlSetLabel(TControlSet set) {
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
      return TrFill("%sを使っていたボタンと入れ替えました", key);
    case TRebind::UsedByOtherSet:
      return result.OtherSet == 0 ? TrFill("%sはキーボード１が使っています", key)
                                  : TrFill("%sはキーボード２が使っています", key);
    case TRebind::NoKey:
      return Tr("このキーは使えません");
    case TRebind::Reserved:
      break;
  }
  switch (result.Reserved) {
    case TReservedKey::Leave:
      return TrFill("%sは戻るためのキーなので使えません", key);
    case TReservedKey::FullScreen:
      return TrFill("%sは全画面の切り替えなので使えません", key);
    case TReservedKey::Enter:
      return TrFill("%sは決定と全画面（Alt+Enter）のキーなので使えません", key);
    case TReservedKey::Sound:
      return TrFill("%sは音のオン・オフなので使えません", key);
    case TReservedKey::Desktop:
      return TrFill("%sはデスクトップのキーなので使えません", key);
    case TReservedKey::None:
      break;
  }
  return Tr("このキーは使えません");
}
