#include "screens/NoticeLine.h"

#include "platform/Device.h"
#include "screens/TextLayer.h"

namespace {
// Below the field and the round buttons, clear of every other line of the battle.
constexpr int LineY = TDevice::Height - 24;
}  // namespace

void DrawNoticeLine(const char* line) {
  BeginText();
  const int w = TextWidth(line);
  ShadeRect((TDevice::Width - w) / 2 - 12, LineY - 4, (TDevice::Width + w) / 2 + 12, LineY + 20);
  TextColour = 0xFFFFFF;
  TextOut((TDevice::Width - w) / 2, LineY, line);
  EndText();
}
