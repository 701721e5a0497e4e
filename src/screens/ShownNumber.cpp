/*
 * Turns a count into text, swapping ASCII digits for full-width ones in Japanese: 120 becomes １２０,
 * while -5 counts as 0.
 */
#include "screens/ShownNumber.h"

#include <array>

#include "prefs/Language.h"

std::string ShownNumber(int32_t n) {
  static const std::array<const char*, 10> WideDigits = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  const std::string digits = std::to_string(n < 0 ? 0 : n);
  if (ScreenLanguage() != TLanguage::Japanese) return digits;
  std::string out;
  for (char c : digits) out += WideDigits[static_cast<size_t>(c - '0')];
  return out;
}
