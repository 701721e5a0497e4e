/*
 * Checks that the names of the AI levels and ParseAiLevel agree in both directions, and that
 * StepAiLevel wraps round the levels.
 */
#include <gtest/gtest.h>

#include "types/AiLevel.h"

namespace {

TEST(AiLevelTest, EachLevelHasOneNameThatParsesBackAndNothingElseParses) {
  for (const TAiLevel level : {TAiLevel::Easy, TAiLevel::Normal, TAiLevel::Hard}) {
    TAiLevel parsed{};
    EXPECT_TRUE(ParseAiLevel(AiLevelName(level), parsed)) << AiLevelName(level);
    EXPECT_EQ(parsed, level) << AiLevelName(level);
  }
  EXPECT_STREQ(AiLevelName(TAiLevel::Easy), "easy");
  EXPECT_STREQ(AiLevelName(TAiLevel::Normal), "normal");
  EXPECT_STREQ(AiLevelName(TAiLevel::Hard), "hard");
  TAiLevel level = TAiLevel::Normal;
  // Near misses: wrong case, stray spaces, a line end and a longer word; the match must be exact.
  for (const char* bad : {"", "Hard", "medium", "hard ", " easy", "easy\n", "normalx"}) {
    EXPECT_FALSE(ParseAiLevel(bad, level)) << '"' << bad << '"';
    EXPECT_EQ(level, TAiLevel::Normal) << "a refused name leaves the level alone";
  }
}

TEST(AiLevelTest, StepsGoRoundTheThreeBothWays) {
  struct Case {
    TAiLevel from;
    int step;
    TAiLevel want;
  };
  // Counted as 0, 1 and 2, Easy with step -4 gives -4, whose C++ remainder by 3 is -1; it must
  // come out as 2, Hard.
  constexpr TAiLevel E = TAiLevel::Easy, N = TAiLevel::Normal, H = TAiLevel::Hard;
  const Case cases[] = {{E, 1, N}, {N, 1, H}, {H, 1, E}, {E, -1, H}, {N, -1, E}, {H, -1, N},
                        {N, 0, N}, {E, 3, E}, {E, -4, H}, {H, 7, E}};
  for (const Case& c : cases) {
    EXPECT_EQ(StepAiLevel(c.from, c.step), c.want) << AiLevelName(c.from) << " " << c.step;
  }
}

}  // namespace
