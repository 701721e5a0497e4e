// The events read from the rules' frames: a scripted little battle, frame by frame as
// the battle scene runs it (snapshot, rules, events, countdown tick), must yield exactly
// the bombs, explosions, items, knock-outs, countdown steps and round end that happened.
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "battle/Countdown.h"
#include "battle/RuleEvents.h"

namespace {

using RuleEventsTest = BattleTest;

std::string Describe(const TRuleEvent& e) {
  static const char* const names[] = {"lay", "explosion", "item", "knockout", "count", "won", "drawn"};
  return std::string(names[static_cast<int>(e.Kind)]) + " " + std::to_string(e.Object) + " " +
         std::to_string(e.Detail);
}

// Runs `frames` frames; returns "FRAME kind object detail" for every event.
std::vector<std::string> Play(int frames, int& frame) {
  std::vector<std::string> out;
  for (int i = 0; i < frames; ++i) {
    ++frame;
    const TRuleSnapshot before = TakeRuleSnapshot();
    RunRuleFrame(ApplyTestInputs);
    const TRuleEvents e = CollectRuleEvents(before, 1, frame);
    EXPECT_EQ(e.Round, 1);
    EXPECT_EQ(e.Frame, frame);
    for (int k = 0; k < e.Count; ++k) out.push_back(std::to_string(frame) + " " + Describe(e.List[static_cast<size_t>(k)]));
    if (CountdownShown) TickCountdown();
  }
  return out;
}

TEST_F(RuleEventsTest, ABattleFrameByFrame) {
  // Two players in a row with room to run; an extra-bomb item beside player 0.
  TPlayer& a = PutPlayer(0, 3, 5);
  PutPlayer(1, 9, 5);
  SetItem(4, 5, ikExtraBomb);
  Countdown = 90;
  CountdownShown = true;
  int frame = 0;
  std::vector<std::string> got;
  auto add = [&got](const std::vector<std::string>& v) { got.insert(got.end(), v.begin(), v.end()); };

  NextPressed[0] = btnA;  // frame 1: a bomb laid at (3,5)
  add(Play(1, frame));
  NextPressed[1] = btnA;  // frame 2: and at (9,5), far from it
  add(Play(1, frame));
  // Player 0 walks right onto the item and stays there, inside the first bomb's reach;
  // player 1 walks down, out of its own.
  NextHeld[0] = btnRight;
  NextHeld[1] = btnDown;
  while (ItemCells[CellIndex(4, 5)].Kind != 0 && frame < 40) add(Play(1, frame));
  NextHeld[0] = 0;
  ASSERT_EQ(a.X / 32, 4) << "walked onto the item's cell";
  add(Play(40 - frame, frame));
  NextHeld[1] = 0;
  ASSERT_GE(Players[1].Y / 32, 8) << "out of reach";
  add(Play(100 - frame, frame));  // both bombs go off, one frame apart; player 0 is hit
  add(Play(104, frame));          // the defeat sequence runs out: the round ends
  EXPECT_TRUE(RoundIsOver());

  const std::vector<std::string> want = {
      "1 lay 0 0",        "1 count 0 3",      "2 lay 1 1",       "6 item 99 1", "31 count 0 2", "61 count 0 1",
      "91 count 0 0",     "93 explosion 0 1", "94 explosion 1 1", "94 knockout 0 0", "204 won 1 0",
  };
  EXPECT_EQ(got, want);
}

TEST_F(RuleEventsTest, SeveralBombsAtOnceAreOneExplosionAndNothingRepeats) {
  for (int col : {3, 9, 13}) {
    const int32_t i = PlaceBomb(0, static_cast<uint8_t>(col), 9, 0, 2);
    BombMap[CellIndex(col, 9)] = static_cast<uint8_t>(i + 1);
    Bombs[static_cast<size_t>(i)].Age = 92;
  }
  PutPlayer(0, 1, 1);
  PutPlayer(1, 17, 13);
  CountdownShown = false;
  int frame = 0;
  EXPECT_EQ(Play(1, frame), std::vector<std::string>{"1 explosion 0 3"});
  EXPECT_TRUE(Play(20, frame).empty()) << "blasts fade and nothing new happens";
  // Both of the last two hit by one blast: a round with nobody left.
  const int32_t i = PlaceBomb(0, 2, 1, 0, 2);
  BombMap[CellIndex(2, 1)] = static_cast<uint8_t>(i + 1);
  Bombs[static_cast<size_t>(i)].Age = 92;
  Players[1].X = 3 * 32 + 16;
  Players[1].Y = 1 * 32 + 16;
  const std::vector<std::string> hit = Play(2, frame);
  EXPECT_EQ(hit, (std::vector<std::string>{"22 explosion 0 1", "23 knockout 0 0", "23 knockout 1 0"}));
  const std::vector<std::string> end = Play(110, frame);
  RoundRunning = false;
  EXPECT_EQ(end, std::vector<std::string>{"133 drawn -1 0"}) << "hit in frame 23, out 110 frames later";
}

}  // namespace
