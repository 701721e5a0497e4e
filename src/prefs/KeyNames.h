// The names the screens give the control sets, their buttons and their keys, in the
// screens' language, and what they say about a key offered for a button.
#pragma once

#include <string>

#include "prefs/ControlSets.h"

// A key as its cap reads: the arrows as arrows, Shift, Ctrl, Alt and Space in the
// screens' language ("左シフト", "L Shift"), the others as the layout calls them
// ("W", "Tab"); "キーなし" / "none" for 0.
std::string KeyLabel(int scancode);
// "上に動く" / "Up" ... "戻る・やめる" / "Back".
const char* GameButtonLabel(TGameButton button);
// "キーボード１" / "Keyboard 1", "パッド２" / "Pad 2".
std::string ControlSetLabel(TControlSet set);
// A pad button by raw number as it sits or reads: "Ａ（下）" / "A south", "Ｌ" / "L",
// "Start"; "ボタン 15" / "Button 15" for one without a common name.
std::string PadButtonLabel(int raw);
// What binding pad button `raw` gave: the new button, or why it was refused (empty for
// NoKey).
std::string PadRebindMessage(const TRebindResult& result, int raw);
// What binding `scancode` gave: the new key, or why it was refused (empty for NoKey).
std::string RebindMessage(const TRebindResult& result, int scancode);
