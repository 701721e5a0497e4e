#include "screens/LocalPlayersLine.h"

#include "platform/Device.h"
#include "prefs/KeyNames.h"
#include "prefs/Language.h"
#include "screens/RoundOutcome.h"
#include "screens/TextLayer.h"

std::vector<TLocalPlayerLabel> LocalPlayersShown;

namespace {
constexpr int Gap = 16;

std::string Where(const TLocalPlayerLabel& p) {
  return TrFill("%s：", ControlSetLabel(p.Pad > 0 ? PadSet(p.Pad - 1) : KeyboardSet(1)));
}
}  // namespace

std::string LocalPlayerLabelText(const TLocalPlayerLabel& p) { return Where(p) + p.Name; }

void DrawLocalPlayersLine(const std::vector<TLocalPlayerLabel>& players) {
  if (players.empty()) return;
  int width = 0;
  for (size_t i = 0; i < players.size(); ++i) width += TextWidth(LocalPlayerLabelText(players[i]).c_str()) + (i > 0 ? Gap : 0);
  int x = (TDevice::Width - width) / 2;
  ShadeRect(x - 8, LocalPlayersLineY - 3, x + width + 8, LocalPlayersLineY + 17);
  for (const TLocalPlayerLabel& p : players) {
    const std::string where = Where(p);
    TextColour = 0xFFFFFF;
    TextOut(x, LocalPlayersLineY, where.c_str());
    x += TextWidth(where.c_str());
    TextColour = PlayerTextColour(p.Colour);
    TextOut(x, LocalPlayersLineY, p.Name.c_str());
    x += TextWidth(p.Name.c_str()) + Gap;
  }
  TextColour = 0xFFFFFF;
}
