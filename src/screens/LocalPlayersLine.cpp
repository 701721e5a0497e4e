/*
 * Measures and draws the labels of this machine's other players, each made of a control set's name
 * and the player's own. Width and drawing build on the same pieces and gap, so the centred line
 * and the shade behind it fit the text. The shade goes down first, then the labels over it.
 */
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
  // Pad counts from 1 and PadSet from 0, so pad 2 asks for PadSet(1).
  return TrFill("%s：", ControlSetLabel(p.Pad > 0 ? PadSet(p.Pad - 1) : KeyboardSet(1)));
}
}  // namespace

std::string LocalPlayerLabelText(const TLocalPlayerLabel& p) { return Where(p) + p.Name; }

int LocalPlayerLabelsWidth(const std::vector<TLocalPlayerLabel>& players) {
  int width = 0;
  // The gap stands only between labels: widths of 50 and 70 make 50 + 16 + 70 = 136.
  for (size_t i = 0; i < players.size(); ++i) width += TextWidth(LocalPlayerLabelText(players[i]).c_str()) + (i > 0 ? Gap : 0);
  return width;
}

// The set's name in white, the player's in their colour; a name is never one text with
// a translated one, so a translation never holds a name.
void DrawLocalPlayerLabels(int x, int y, const std::vector<TLocalPlayerLabel>& players) {
  for (const TLocalPlayerLabel& p : players) {
    const std::string where = Where(p);
    TextColour = 0xFFFFFF;
    TextOut(x, y, where.c_str());
    x += TextWidth(where.c_str());
    TextColour = PlayerTextColour(p.Colour);
    TextOut(x, y, p.Name.c_str());
    x += TextWidth(p.Name.c_str()) + Gap;
  }
  TextColour = 0xFFFFFF;
}

void DrawLocalPlayersLine(const std::vector<TLocalPlayerLabel>& players) {
  if (players.empty()) return;
  const int width = LocalPlayerLabelsWidth(players);
  const int x = (TDevice::Width - width) / 2;
  ShadeRect(x - 8, LocalPlayersLineY - 3, x + width + 8, LocalPlayersLineY + 17);
  DrawLocalPlayerLabels(x, LocalPlayersLineY, players);
}
