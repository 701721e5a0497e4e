#include "prefs/LocalProfiles.h"

#include <algorithm>
#include <vector>

#include "prefs/Language.h"
#include "prefs/Settings.h"

// Red, blue, yellow, white, purple, orange, cyan, pink, lime and grey: far apart in
// hue or brightness, and none the dark green and grey of the field.
const std::array<uint32_t, 10> ReadyColours = {0xFFE82828u, 0xFF3060FFu, 0xFFFFE020u, 0xFFF4F4F4u, 0xFFA040E8u,
                                               0xFFFF8010u, 0xFF20E0E8u, 0xFFFF70C8u, 0xFF98F030u, 0xFF8C8C8Cu};

namespace {

constexpr uint32_t FirstPlayerColour = 0xFFFFFFu;  // the first player's colour until one is chosen

// The colours of players 1 .. player, each remembered or the first ready colour that
// none before it has.
uint32_t ColourOf(const TSettings& s, int player) {
  std::vector<uint32_t> colours = {s.Colour.value_or(FirstPlayerColour)};
  for (int p = 2; p <= player; ++p) {
    const std::optional<uint32_t>& kept = s.OtherPlayers[static_cast<size_t>(p - 2)].Colour;
    uint32_t c = ReadyColours[static_cast<size_t>(p) % ReadyColours.size()] & 0xFFFFFFu;  // all ten taken
    for (const uint32_t ready : ReadyColours) {
      if (std::find(colours.begin(), colours.end(), ready & 0xFFFFFFu) == colours.end()) {
        c = ready & 0xFFFFFFu;
        break;
      }
    }
    colours.push_back(kept ? *kept : c);
  }
  return colours.back();
}

}  // namespace

TLocalProfile LocalProfile(int player) {
  const TSettings& s = RememberedSettings();
  player = std::clamp(player, 1, MaxLocalPlayers);
  TLocalProfile p;
  if (player == 1) {
    p.Name = s.Name.value_or("");
    p.BodyType = s.BodyType.value_or(0);
  } else {
    const TProfileSettings& kept = s.OtherPlayers[static_cast<size_t>(player - 2)];
    p.Name = kept.Name ? *kept.Name : TrFill("プレイヤー%s", std::to_string(player));
    p.BodyType = kept.BodyType.value_or(static_cast<uint8_t>((player - 1) % 4));
  }
  p.Colour = ColourOf(s, player);
  return p;
}

bool RememberLocalProfile(int player, const TLocalProfile& profile) {
  return RememberProfile(player, profile.Name, profile.BodyType, profile.Colour);
}
