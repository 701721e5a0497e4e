// The characters of the players of this machine. Player 1 is the one the game always
// had (LocalPlayer, remembered by RememberName and RememberLook); players 2 .. MaxLocalPlayers
// join from the keyboard's second set or a pad, each with a character of their own,
// remembered beside the first.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "prefs/SettingsFile.h"

// Ten colours that read apart on the field and from each other, 0xAARRGGBB (opaque).
extern const std::array<uint32_t, 10> ReadyColours;

struct TLocalProfile {
  std::string Name;      // UTF-8
  uint8_t BodyType = 0;  // 0..3
  uint32_t Colour = 0;   // 0xRRGGBB
  bool operator==(const TLocalProfile&) const = default;
};

// Player `player` (1 .. MaxLocalPlayers) as remembered, each field it lacks by default:
// for players 2 on "プレイヤー2" ("Player 2") and so on, body by turns, and the first
// ready colour that no player before it has; for player 1 no name (the game gives one),
// the first body and white.
TLocalProfile LocalProfile(int player);
// Keeps it (RememberProfile); false for a name or body the file cannot hold.
bool RememberLocalProfile(int player, const TLocalProfile& profile);
