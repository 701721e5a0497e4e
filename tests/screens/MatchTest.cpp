// Matches from rounds: the first to MatchWinsNeeded wins is crowned once; a player
// joining or leaving starts a new match, so that a machine that came late keeps the
// same table as the others from its first round on.
#include <gtest/gtest.h>

#include "screens/Match.h"
#include "types/GameState.h"

namespace {

constexpr uint16_t Four = 0b1111;

// Plays rounds with these winners on one machine; returns the rounds that crowned.
std::vector<int> Rounds(TMatch& m, std::initializer_list<int> winners, uint16_t present = Four, int first = 1) {
  std::vector<int> crowned;
  int round = first;
  for (int w : winners) {
    NoteMatchRoster(m, present);
    BeginMatchRound(m, present);
    const bool would = WinWouldCrown(m, w, present);
    const bool did = EndMatchRound(m, round, w, present);
    EXPECT_EQ(would, did) << "round " << round;
    if (did) crowned.push_back(round);
    ++round;
  }
  return crowned;
}

TEST(MatchTest, FirstToThreeIsCrownedAndTheNextRoundStartsAnew) {
  TMatch m;
  EXPECT_EQ(Rounds(m, {1, 2, -1, 1, 2, 1}), std::vector<int>{6}) << "a draw counts for nobody";
  EXPECT_EQ(m.Champion, 1);
  EXPECT_EQ(m.CrownedInRound, 6);
  EXPECT_EQ(m.Wins[1], 3);
  EXPECT_EQ(m.Wins[2], 2) << "the final table stays until the next round";
  EXPECT_EQ(m.Number, 1);
  BeginMatchRound(m, Four);
  EXPECT_EQ(m.Number, 2);
  EXPECT_EQ(m.Champion, -1);
  for (int32_t w : m.Wins) EXPECT_EQ(w, 0);
  EXPECT_EQ(Rounds(m, {3, 3, 3}, Four, 7), std::vector<int>{9});
}

TEST(MatchTest, AJoinOrALeaveStartsANewMatchOnEveryMachine) {
  struct Case {
    const char* What;
    uint16_t After;  // the players from round 3 on
  };
  const Case cases[] = {{"a player joins", 0b11111}, {"a player leaves", 0b0111}};
  for (const Case& c : cases) {
    TMatch old;
    Rounds(old, {0, 0});
    ASSERT_EQ(old.Wins[0], 2);
    NoteMatchRoster(old, c.After);  // seen at the break
    EXPECT_EQ(old.Wins[0], 0) << c.What << ": the table shows the new match at once";
    // The machine that joined (or any machine) from round 3: the same crowning.
    TMatch fresh;
    const std::vector<int> a = Rounds(old, {0, 1, 0, 0}, c.After, 3);
    const std::vector<int> b = Rounds(fresh, {0, 1, 0, 0}, c.After, 3);
    EXPECT_EQ(a, std::vector<int>{6}) << c.What << ": not crowned on the old wins";
    EXPECT_EQ(a, b) << c.What;
    for (int s = 0; s < MaxPlayers; ++s) EXPECT_EQ(old.Wins[s], fresh.Wins[s]) << c.What;
  }
}

TEST(MatchTest, ALeaveDuringARoundMakesItCountForNobody) {
  TMatch m;
  Rounds(m, {2, 2});
  BeginMatchRound(m, Four);
  // Slot 3 left mid-round; slot 2 survives the round that would have crowned it.
  EXPECT_FALSE(WinWouldCrown(m, 2, 0b0111));
  EXPECT_FALSE(EndMatchRound(m, 3, 2, 0b0111));
  EXPECT_EQ(m.Champion, -1);
  EXPECT_EQ(m.Wins[2], 0);
  BeginMatchRound(m, 0b0111);
  EXPECT_EQ(m.Number, 2);
}

TEST(MatchTest, PresentPlayersAreTheUsedSlots) {
  for (TPlayer& p : Players) p.State = psEmpty;
  Players[0].State = psPlaying;
  Players[3].State = psSitOut;
  Players[9].State = psOut;
  EXPECT_EQ(PresentPlayers(), (1u << 0) | (1u << 3) | (1u << 9));
  for (TPlayer& p : Players) p.State = psEmpty;
}

}  // namespace
