/*
 * Converts levels to and from names and steps round them; parsing compares against AiLevelName, so
 * each spelling is kept in one place.
 */
#include "types/AiLevel.h"

namespace {

constexpr TAiLevel Levels[] = {TAiLevel::Easy, TAiLevel::Normal, TAiLevel::Hard};
constexpr int LevelCount = static_cast<int>(sizeof Levels / sizeof Levels[0]);

}  // namespace

const char* AiLevelName(TAiLevel level) {
  switch (level) {
    case TAiLevel::Easy:
      return "easy";
    case TAiLevel::Hard:
      return "hard";
    case TAiLevel::Normal:
      break;
  }
  return "normal";
}

bool ParseAiLevel(std::string_view name, TAiLevel& level) {
  for (const TAiLevel l : Levels) {
    if (name == AiLevelName(l)) {
      level = l;
      return true;
    }
  }
  return false;
}

TAiLevel StepAiLevel(TAiLevel level, int step) {
  // Adding LevelCount keeps the index from going negative: Easy stepped by -1 is (0 - 1 + 3) % 3 =
  // 2, Hard.
  const int index = (static_cast<int>(level) % LevelCount + step % LevelCount + LevelCount) % LevelCount;
  return Levels[index];
}
