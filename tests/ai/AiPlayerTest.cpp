#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AiFixture.h"

namespace {

// A hard computer player in slot 0 on a hand-made field, alone with no opponent.
struct TScene {
  std::string Name;
  int Col, Row;                 // where it starts
  std::function<void()> Setup;  // the field around it
  int Frames;
  // What must hold after the frames (it is always required to be in play still).
  std::function<void(const std::string&, const AiTest&)> Check;
};

void NoBombLaid(const std::string& name, const AiTest& t) {
  EXPECT_EQ(t.MostBombsOut, 0) << name << ": it laid a bomb with no way out";
}

const std::vector<TScene>& Scenes() {
  static const std::vector<TScene> scenes = {
      {"a dead end: a bomb anywhere in it would leave no way out, so it lays none",
       1, 1,
       [] {
         SetTile(3, 1, tiSoftBlock);
         SetTile(1, 2, tiSoftBlock);
       },
       300, NoBombLaid},
      {"an opponent in reach in a dead end: it does not lay the bomb that would take both",
       1, 1,
       [] {
         SetTile(3, 1, tiSoftBlock);
         SetTile(1, 2, tiSoftBlock);
         PutPlayer(1, 2, 1);  // holds no button
       },
       200, NoBombLaid},
      {"a longer dead end round a corner: it may lay only where the corner shelters it",
       1, 1,
       [] {
         // (1,1) (2,1) (3,1) (3,2) (3,3), closed by soft blocks and a wall along row 1.
         SetTile(4, 1, tiSoftBlock);
         SetTile(1, 2, tiSoftBlock);
         SetTile(2, 3, tiSoftBlock);
         SetTile(4, 3, tiSoftBlock);
         SetTile(3, 4, tiSoftBlock);
         for (int c = 5; c <= 17; ++c) SetTile(c, 1, tiHardBlock);
       },
       300, [](const std::string&, const AiTest&) {}},
      {"a soft block with a way out round a corner: it breaks the block and lives",
       3, 1,
       [] {
         SetTile(4, 1, tiSoftBlock);
         SetTile(3, 4, tiSoftBlock);
         SetTile(2, 3, tiSoftBlock);
         SetTile(4, 3, tiSoftBlock);
         for (int c = 5; c <= 17; ++c) SetTile(c, 1, tiHardBlock);
       },
       200,
       [](const std::string& name, const AiTest&) {
         EXPECT_NE(TileAt(4, 1), tiSoftBlock) << name << ": the soft block still stands";
       }},
      {"an item in view down a corridor: it walks to it and picks it up",
       1, 1, [] { SetItem(7, 1, ikFireUp); }, 120,
       [](const std::string& name, const AiTest&) {
         EXPECT_EQ(ItemAt(7, 1), ikNone) << name;
         EXPECT_EQ(Players[0].Power, 3) << name;
       }},
      {"an item behind a burning blast: it waits for the blast to burn out, then takes it",
       1, 1,
       [] {
         SetItem(3, 1, ikExtraBomb);
         AddBlastEffect(2, 1, 4);  // burns for 16 frames across the only way
         SetTile(1, 2, tiHardBlock);
       },
       120,
       [](const std::string& name, const AiTest&) { EXPECT_EQ(Players[0].BombCapacity, 3) << name; }},
      {"a bomb about to go off beside it: it leaves the cross in time",
       3, 1, [] { PutBomb(1, 1, 3, 72); }, 60, [](const std::string&, const AiTest&) {}},
      {"a long fuse set off early by a short one in its reach: it runs before the short one goes",
       5, 3,
       [] {
         PutBomb(5, 1, 2, 0);   // reaches (5,3) where it stands, 93 frames off on its own
         PutBomb(7, 1, 2, 80);  // reaches the first: both go off in 13 frames
       },
       60, [](const std::string&, const AiTest&) {}},
      {"two bombs in a corridor: it takes the way whose blasts come last",
       5, 1,
       [] {
         for (int c = 1; c <= 17; c += 2) {
           if (c != 5) SetTile(c, 2, tiHardBlock);  // only (5,2) leads off the row
         }
         SetTile(5, 3, tiSoftBlock);
         PutBomb(2, 1, 3, 60);
         PutBomb(8, 1, 3, 40);
       },
       80, [](const std::string&, const AiTest&) {}},
  };
  return scenes;
}

class AiPlayerTest : public AiTest {};

TEST_F(AiPlayerTest, PlaysHandMadeFieldsSafely) {
  for (const TScene& s : Scenes()) {
    SetUp();
    MostBombsOut = 0;
    PutPlayer(0, s.Col, s.Row);
    s.Setup();
    TAiPlayer ai;
    StartAi(ai, TAiLevel::Hard, 7);
    const int ran = Drive(ai, 0, s.Frames);
    EXPECT_EQ(Players[0].State, psPlaying) << s.Name << ": hit in frame " << ran << " at (" << Players[0].X / CellSize
                                          << "," << Players[0].Y / CellSize << ")";
    s.Check(s.Name, *this);
  }
}

// Every level keeps its own bombs in mind, however far it looks and however late it
// notices others' bombs: left alone with soft blocks to break it never blows itself up.
TEST_F(AiPlayerTest, NoLevelBlowsItselfUpBreakingBlocks) {
  for (const TAiLevel level : {TAiLevel::Easy, TAiLevel::Normal, TAiLevel::Hard}) {
    for (int layout = 0; layout < 3; ++layout) {
      SetUp();
      PutPlayer(0, 1, 1);
      for (int col = 1; col <= 17; ++col) {
        for (int row = 1; row <= 13; ++row) {
          if ((col + row * 3 + layout) % 4 == 0 && TileAt(col, row) == tiFloor && col + row > 4) SetTile(col, row, tiSoftBlock);
        }
      }
      TAiPlayer ai;
      StartAi(ai, level, 11 + static_cast<uint32_t>(layout));
      // Its careless lays are the easy player's deliberate mistakes: this run has none.
      ai.Style.CarelessPercent = 0;
      const int ran = Drive(ai, 0, 900);
      EXPECT_EQ(Players[0].State, psPlaying)
          << "level " << static_cast<int>(level) << " layout " << layout << ": hit in frame " << ran;
      EXPECT_GT(MostBombsOut, 0) << "level " << static_cast<int>(level) << " layout " << layout << ": laid no bomb";
    }
  }
}

TEST_F(AiPlayerTest, HoldsNothingOutsideARunningRound) {
  PutPlayer(0, 1, 1);
  SetItem(5, 1, ikFireUp);
  TAiPlayer ai;
  StartAi(ai, TAiLevel::Hard, 3);
  RoundRunning = false;
  EXPECT_EQ(AiHeldButtons(ai, 0), 0);
  RoundRunning = true;
  Scene = scTitle;
  EXPECT_EQ(AiHeldButtons(ai, 0), 0);
  Scene = scBattle;
  Players[0].State = psDying;
  EXPECT_EQ(AiHeldButtons(ai, 0), 0);
  EXPECT_EQ(AiHeldButtons(ai, -1), 0);
  EXPECT_EQ(AiHeldButtons(ai, MaxPlayers), 0);
  Players[0].State = psPlaying;
  EXPECT_EQ(AiHeldButtons(ai, 0), btnRight) << "it walks to the item";
}

TEST(AiLevelTest, ParsesTheThreeLevelsOnly) {
  TAiLevel level{};
  EXPECT_TRUE(ParseAiLevel("easy", level));
  EXPECT_EQ(level, TAiLevel::Easy);
  EXPECT_TRUE(ParseAiLevel("normal", level));
  EXPECT_EQ(level, TAiLevel::Normal);
  EXPECT_TRUE(ParseAiLevel("hard", level));
  EXPECT_EQ(level, TAiLevel::Hard);
  for (const char* bad : {"", "Hard", "medium", "hard "}) EXPECT_FALSE(ParseAiLevel(bad, level)) << bad;
}

}  // namespace
