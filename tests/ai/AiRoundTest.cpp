#include <gtest/gtest.h>

#include <vector>

#include "AiMatch.h"

namespace {

// Whole rounds with the real rules, on fields scattered as a host scatters them.

TEST(AiRoundTest, FourHardPlayersEndEveryRoundAndReplayAlike) {
  std::vector<TRoundResult> first;
  for (int run = 0; run < 2; ++run) {
    TMatch match(31);
    for (int s = 0; s < 4; ++s) match.Seat(s, TSeat::Hard, 40 + static_cast<uint32_t>(s));
    match.NewBattle();
    for (int round = 0; round < 3; ++round) {
      const TRoundResult r = match.PlayRound(6000);
      EXPECT_TRUE(r.Ended) << "round " << round << " still running after 6000 frames";
      if (run == 0) {
        first.push_back(r);
      } else {
        EXPECT_EQ(r.Winner, first[static_cast<std::size_t>(round)].Winner) << "round " << round << " replayed";
        EXPECT_EQ(r.Frames, first[static_cast<std::size_t>(round)].Frames) << "round " << round << " replayed";
      }
    }
  }
}

TEST(AiRoundTest, HardPlayerOutlastsRandomButtonsWithoutBlowingItselfUp) {
  TMatch match(77);
  match.Seat(0, TSeat::Hard, 5);
  for (int s = 1; s < 4; ++s) match.Seat(s, TSeat::Random, 90 + static_cast<uint32_t>(s));
  match.NewBattle();
  int wins = 0;
  for (int round = 0; round < 10; ++round) {
    const TRoundResult r = match.PlayRound(6000);
    ASSERT_TRUE(r.Ended) << "round " << round;
    EXPECT_FALSE(r.HitByOwnBombAlone[0]) << "round " << round << ": its own bomb alone hit it";
    wins += r.Winner == 0;
  }
  EXPECT_GE(wins, 8);
}

TEST(AiRoundTest, LevelsPlayAsStrongAsTheirNames) {
  // One of each level and random buttons, thirty rounds: the stronger outlast the weaker.
  TMatch match(5);
  match.Seat(0, TSeat::Easy, 1);
  match.Seat(1, TSeat::Random, 2);
  match.Seat(2, TSeat::Hard, 3);
  match.Seat(3, TSeat::Normal, 4);
  match.NewBattle();
  int wins[4] = {};
  for (int round = 0; round < 30; ++round) {
    const TRoundResult r = match.PlayRound(6000);
    ASSERT_TRUE(r.Ended) << "round " << round;
    if (r.Winner >= 0) ++wins[r.Winner];
  }
  EXPECT_GT(wins[2], wins[3]) << "hard over normal";
  EXPECT_GT(wins[3], wins[0]) << "normal over easy";
  EXPECT_GT(wins[0], wins[1]) << "easy over random buttons";
}

}  // namespace
