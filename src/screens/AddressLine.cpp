/*
 * Fills lines with addresses until the next one would be too wide, then draws each line centred on
 * its own shaded strip, from the top down. It opens no text layer itself.
 */
#include "screens/AddressLine.h"

#include "platform/Device.h"
#include "prefs/Language.h"
#include "screens/TextLayer.h"

namespace {
constexpr int TopY = 6;
constexpr int LineStep = 20;
// The widest line; more addresses go on the next line, up to MaxAddressLines.
constexpr int MaxWidth = TDevice::Width - 40;
constexpr int MaxAddressLines = 3;
constexpr const char* Gap = "   ";

void ShadedLine(int y, const std::string& text) {
  const int w = TextWidth(text.c_str());
  const int x = (TDevice::Width - w) / 2;
  ShadeRect(x - 8, y - 3, x + w + 8, y + 17);
  TextOut(x, y, text.c_str());
}
}  // namespace

void DrawAddressLine(const std::vector<std::string>& addresses, bool announced) {
  std::vector<std::string> lines;
  if (addresses.empty()) {
    lines.emplace_back(Tr("ほかのマシンから届くアドレスがありません"));
  } else {
    std::string line = Tr("参加用アドレス：");
    // The label does not count as an address: the first one goes beside it however wide, so the
    // label never stands alone.
    bool lineHasAddress = false;
    for (const std::string& a : addresses) {
      std::string wider = lineHasAddress ? line + Gap + a : line + a;
      if (lineHasAddress && TextWidth(wider.c_str()) > MaxWidth) {
        lines.push_back(line);
        // The remaining addresses are dropped here. The line was already pushed, and the count
        // check after the loop keeps it from being added twice.
        if (static_cast<int>(lines.size()) == MaxAddressLines) break;
        wider = a;
      }
      line = wider;
      lineHasAddress = true;
    }
    if (static_cast<int>(lines.size()) < MaxAddressLines) lines.push_back(line);
  }
  // Not counted in MaxAddressLines, so it can be a fourth line, at y = 66.
  if (announced) lines.emplace_back(Tr("マッチングサーバーにもこのゲームを知らせています"));
  TextColour = 0xFFFFFF;
  int y = TopY;
  for (const std::string& line : lines) {
    ShadedLine(y, line);
    y += LineStep;
  }
}
