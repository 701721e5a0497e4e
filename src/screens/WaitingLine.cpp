/*
 * Measures every text before drawing, because the shade must lie beneath them and be as wide as
 * the wider row. With no names, the names' row is left out of the shade as well.
 */
#include "screens/WaitingLine.h"

#include <algorithm>
#include <cstdint>

#include "platform/Device.h"
#include "prefs/Language.h"
#include "screens/TextLayer.h"

namespace {
// Over the middle of the round buttons' row, which is not drawn meanwhile.
constexpr int LineY = 232;
constexpr int NamesY = 212;
}  // namespace

void DrawWaitingLine(const std::vector<std::string>& names, const std::vector<uint32_t>& colours, int seconds,
                     int centreX) {
  std::string line;
  if (names.empty()) {
    line = Tr("ホストが始めるのを待っています");
  } else if (seconds >= 0) {
    line = TrFill("選ぶのを待っています（あと%s秒）", std::to_string(seconds));
  } else {
    line = Tr("選ぶのを待っています");
  }
  int namesWidth = 0;
  for (size_t i = 0; i < names.size(); ++i) namesWidth += TextWidth(names[i].c_str()) + (i > 0 ? 16 : 0);
  const int lineWidth = TextWidth(line.c_str());
  const int w = std::max(lineWidth, namesWidth);
  const int top = names.empty() ? LineY : NamesY;
  // The odd pixel goes left: a width of 101 reaches 51 left and 50 right of the centre, before the
  // margin of 12.
  ShadeRect(centreX - (w + 1) / 2 - 12, top - 4, centreX + w / 2 + 12, LineY + 20);
  int x = centreX - (namesWidth + 1) / 2;
  for (size_t i = 0; i < names.size(); ++i) {
    // A name without a colour of its own is drawn white.
    TextColour = i < colours.size() ? colours[i] : 0xFFFFFF;
    TextOut(x, NamesY, names[i].c_str());
    x += TextWidth(names[i].c_str()) + 16;
  }
  TextColour = 0xFFFFFF;
  TextOut(centreX - (lineWidth + 1) / 2, LineY, line.c_str());
}
