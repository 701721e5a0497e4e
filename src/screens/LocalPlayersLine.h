// The line over the round buttons that says which of this machine's players plays on
// which pad or on the keyboard's second set: "パッド2：ミカ　キーボード２：ケン".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TLocalPlayerLabel {
  int Pad = 0;           // the pad's number (2 for the second pad plugged in); 0: the keyboard's second set
  std::string Name;      // UTF-8
  uint32_t Colour = 0;   // 0xAARRGGBB, the player's own
};

constexpr int LocalPlayersLineY = 160;

// This machine's other players, kept up to date by whoever runs them.
extern std::vector<TLocalPlayerLabel> LocalPlayersShown;

// Nothing when the list is empty; names in their players' colours.
void DrawLocalPlayersLine(const std::vector<TLocalPlayerLabel>& players);
// The text of one label, as the line shows it ("Pad 2: Mika" in English).
std::string LocalPlayerLabelText(const TLocalPlayerLabel& player);
// The labels one after the other from (x, y), names in their players' colours, and the
// width they take.
void DrawLocalPlayerLabels(int x, int y, const std::vector<TLocalPlayerLabel>& players);
int LocalPlayerLabelsWidth(const std::vector<TLocalPlayerLabel>& players);
