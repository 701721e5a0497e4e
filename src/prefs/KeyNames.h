// The names the screens give the control sets, their buttons and their keys, in the
// screens' language, and what they say about a key offered for a button.
#pragma once

#include <string>

#include "prefs/ControlSets.h"

// A key as its cap reads, the few that have a word on it in the screens' language
// ("左シフト", "Left Shift"), the others as the layout calls them; "なし" / "none" for 0.
std::string KeyLabel(int scancode);
// "上" / "Up" ... "戻る" / "Back".
const char* GameButtonLabel(TGameButton button);
// "キーボード１" / "Keyboard 1", "パッド２" / "Pad 2".
std::string ControlSetLabel(TControlSet set);
// What binding `scancode` gave: the new key, or why it was refused.
std::string RebindMessage(const TRebindResult& result, int scancode);
