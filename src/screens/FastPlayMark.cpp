/*
 * Measures whichever text applies, then sets it and its shading against the right edge, so both
 * end at the same place.
 */
#include "screens/FastPlayMark.h"

#include "platform/Device.h"
#include "prefs/Language.h"
#include "screens/TextLayer.h"

namespace {
constexpr int MarkY = 6;
}

void DrawFastPlayMark(bool fast) {
  TextColour = 0xFFFFFF;
  const char* text = fast ? "»" : Tr("Z・Enter・Ａ長押し：早送り");
  const int w = TextWidth(text);
  const int x = TDevice::Width - 8 - w;
  ShadeRect(x - 6, MarkY - 3, x + w + 6, MarkY + 17);
  TextOut(x, MarkY, text);
}
