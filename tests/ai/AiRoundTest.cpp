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

// One player of a level against three of the level below, in each slot in turn: it wins
// well over a fair quarter of the rounds, and its own bomb alone knocks it out in a few at
// most. (The win-share benchmark measures the same over more rounds, between real
// processes.)
TEST(AiRoundTest, EachLevelOutplaysThreeOfTheLevelBelow) {
  struct TCase {
    TSeat Strong, Weak;
    const char* Name;
    int AtLeast;  // rounds won of 32; a fair share is 8
  };
  const TCase cases[] = {
      {TSeat::Hard, TSeat::Normal, "hard against normal", 9},
      // Easy plays as a beginner: the stronger levels win most rounds against it.
      {TSeat::Hard, TSeat::Easy, "hard against easy", 23},
      {TSeat::Normal, TSeat::Easy, "normal against easy", 15},
      // Still a player: it outlasts random buttons.
      {TSeat::Easy, TSeat::Random, "easy against random buttons", 24},
  };
  for (const TCase& c : cases) {
    int wins = 0, ownBomb = 0;
    for (int slot = 0; slot < 4; ++slot) {
      TMatch match(60 + static_cast<uint32_t>(slot));
      for (int s = 0; s < 4; ++s) match.Seat(s, s == slot ? c.Strong : c.Weak, 10 + static_cast<uint32_t>(4 * slot + s));
      match.NewBattle();
      for (int round = 0; round < 8; ++round) {
        const TRoundResult r = match.PlayRound(8000);
        ASSERT_TRUE(r.Ended) << c.Name << ", slot " << slot << ", round " << round;
        wins += r.Winner == slot;
        ownBomb += r.HitByOwnBombAlone[static_cast<std::size_t>(slot)];
      }
    }
    EXPECT_GE(wins, c.AtLeast) << c.Name << ": won " << wins << " of 32";
    EXPECT_LE(ownBomb, 4) << c.Name << ": its own bomb alone hit it in " << ownBomb << " of 32";
  }
}

// Every level draws its mistakes from its own seeded generator: a battle replays alike.
TEST(AiRoundTest, EveryLevelReplaysAlikeFromItsSeeds) {
  std::vector<uint16_t> first;
  for (int run = 0; run < 2; ++run) {
    std::vector<uint16_t> buttons;
    TMatch match(8);
    const TSeat seats[4] = {TSeat::Easy, TSeat::Normal, TSeat::Easy, TSeat::Hard};
    for (int s = 0; s < 4; ++s) match.Seat(s, seats[s], 21 + static_cast<uint32_t>(s));
    match.AfterFrame = [&](int, const std::array<TInputEntry, MaxPlayers>& chosen) {
      for (int s = 0; s < 4; ++s) buttons.push_back(chosen[static_cast<std::size_t>(s)].Held);
    };
    match.NewBattle();
    for (int round = 0; round < 3; ++round) match.PlayRound(6000);
    if (run == 0) {
      first = buttons;
    } else {
      EXPECT_EQ(buttons, first);
    }
  }
}

}  // namespace
