#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AiFixture.h"
#include "battle/Random.h"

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
      {"a blast about to cross its way one cell ahead: it waits for it to burn out, between its looks too",
       1, 1,
       [] {
         SetTile(1, 2, tiHardBlock);
         PutBomb(3, 3, 2, 80);  // its ray up burns (3,1) in frames 13 to 28
         SetItem(5, 1, ikFireUp);
       },
       90,
       [](const std::string& name, const AiTest&) { EXPECT_EQ(ItemAt(5, 1), ikNone) << name; }},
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

// A level's play without the mistakes it makes on purpose (seeing bombs late, missing
// chains, laying rashly, wandering): what is left of it, how far it looks and how seldom
// it thinks, must still be safe.
TAiStyle WithoutMistakes(TAiLevel level) {
  TAiStyle style = StyleOf(level);
  style.ReactionFrames = 0;
  style.ReactionSpread = 0;
  style.SeesChains = true;
  style.CarelessPercent = 0;
  style.WanderPercent = 0;
  return style;
}

TEST_F(AiPlayerTest, PlaysHandMadeFieldsSafely) {
  for (const TAiLevel level : {TAiLevel::Hard, TAiLevel::Normal, TAiLevel::Easy}) {
    for (const TScene& s : Scenes()) {
      SetUp();
      MostBombsOut = 0;
      PutPlayer(0, s.Col, s.Row);
      s.Setup();
      TAiPlayer ai;
      StartAi(ai, level, 7);
      ai.Style = WithoutMistakes(level);
      const std::string name = std::string(AiLevelName(level)) + ": " + s.Name;
      const int ran = Drive(ai, 0, s.Frames);
      EXPECT_EQ(Players[0].State, psPlaying) << name << ": hit in frame " << ran << " at ("
                                            << Players[0].X / CellSize << "," << Players[0].Y / CellSize << ")";
      s.Check(name, *this);
    }
  }
}

// The easy player's mistakes, each alone in a field that punishes it: over a few seeds it
// makes it (now and then, never always, where the mistake is a matter of chance); the hard
// player never does.
TEST_F(AiPlayerTest, EasyMakesItsMistakesNowAndThenAndHardNever) {
  struct TMistake {
    const char* Name;
    std::function<void(TAiStyle&, const TAiStyle&)> Keep;  // the one mistake kept from easy's style
    int Col;                                                // where it starts, on row 1
    std::function<void()> Setup;
    int Frames;
    bool ByChance;
  };
  const TMistake mistakes[] = {
      {"lays a bomb in a dead end with no way out",
       [](TAiStyle& s, const TAiStyle& easy) { s.CarelessPercent = easy.CarelessPercent; }, 1,
       [] {
         SetTile(3, 1, tiSoftBlock);
         SetTile(1, 2, tiSoftBlock);
       },
       120, true},
      {"walks into the blast of a bomb that another one sets off early",
       [](TAiStyle& s, const TAiStyle& easy) { s.SeesChains = easy.SeesChains; }, 1,
       [] {
         SetTile(1, 2, tiHardBlock);
         SetItem(5, 1, ikFireUp);
         PutBomb(3, 3, 2, 0);   // 93 frames off by its fuse, its ray up crossing (3,1)
         PutBomb(3, 5, 2, 80);  // goes off in frame 13 and sets off the first
       },
       90, false},
      {"notices too late that the corridor it walks into lies in a bomb's reach",
       [](TAiStyle& s, const TAiStyle& easy) {
         s.ReactionFrames = easy.ReactionFrames;
         s.ReactionSpread = easy.ReactionSpread;
       },
       1,
       [] {
         for (const int col : {1, 3, 5, 7}) SetTile(col, 2, tiHardBlock);
         SetItem(7, 1, ikFireUp);            // 48 frames' walk away, four cells into the corridor
         PutBomb(9, 1, 5, 40, /*owner=*/1);  // burns (4,1) to (8,1) in frames 53 to 68
       },
       100, true},
  };
  constexpr uint32_t Seeds = 24;
  for (const TMistake& m : mistakes) {
    for (const TAiLevel level : {TAiLevel::Easy, TAiLevel::Hard}) {
      uint32_t hit = 0;
      for (uint32_t seed = 1; seed <= Seeds; ++seed) {
        SetUp();
        PutPlayer(0, m.Col, 1);
        m.Setup();
        TAiPlayer ai;
        StartAi(ai, level, seed);
        if (level == TAiLevel::Easy) {
          ai.Style = WithoutMistakes(level);
          m.Keep(ai.Style, StyleOf(level));
        }
        Drive(ai, 0, m.Frames);
        hit += Players[0].State != psPlaying;
      }
      if (level == TAiLevel::Hard) {
        EXPECT_EQ(hit, 0u) << "hard " << m.Name << " in " << hit << " of " << Seeds;
      } else {
        EXPECT_GT(hit, 0u) << "easy never " << m.Name;
        if (m.ByChance) {
          EXPECT_LT(hit, Seeds) << "easy always " << m.Name;
        }
      }
    }
  }
}

// The computer player only reads: choosing its buttons changes nothing the rules read,
// nor the program's own generator that scatters the fields.
TEST_F(AiPlayerTest, ChoosingButtonsLeavesTheStateAndTheGameGeneratorAlone) {
  for (const TAiLevel level : {TAiLevel::Easy, TAiLevel::Normal, TAiLevel::Hard}) {
    SetUp();
    SeedRandom(5);
    ScatterSoftBlocks();
    PutPlayer(0, 1, 1);
    PutPlayer(1, 17, 13);
    PutBomb(1, 3, 2, 40, /*owner=*/1);
    PutBomb(5, 1, 3, 10, /*owner=*/0);
    const uint64_t before = StateHash();
    SeedRandom(99);
    TAiPlayer ai;
    StartAi(ai, level, 3);
    for (int f = 0; f < 200; ++f) AiHeldButtons(ai, 0);
    const int32_t drawn = Random(1 << 30);
    SeedRandom(99);
    EXPECT_EQ(drawn, Random(1 << 30)) << AiLevelName(level) << " drew from the game's generator";
    EXPECT_EQ(StateHash(), before) << AiLevelName(level) << " changed the state";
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
      // Careless lays are how the easy player means to blow itself up: this run has none.
      ai.Style.CarelessPercent = 0;
      const int ran = Drive(ai, 0, 900);
      EXPECT_EQ(Players[0].State, psPlaying)
          << "level " << static_cast<int>(level) << " layout " << layout << ": hit in frame " << ran;
      EXPECT_GT(MostBombsOut, 0) << "level " << static_cast<int>(level) << " layout " << layout << ": laid no bomb";
    }
  }
}

// Late in a round, with its one opponent beyond a wall of soft blocks: every level
// breaks through rather than wait for ever at the cell nearest its prey (a round between
// two such players would never end).
TEST_F(AiPlayerTest, LateInARoundEveryLevelBreaksThroughToAnOpponentWalledOff) {
  for (const TAiLevel level : {TAiLevel::Easy, TAiLevel::Normal, TAiLevel::Hard}) {
    SetUp();
    PutPlayer(0, 1, 13);
    PutPlayer(1, 17, 13);  // holds no button
    for (int row = 1; row <= 13; ++row) SetTile(9, row, tiSoftBlock);
    TAiPlayer ai;
    StartAi(ai, level, 5);
    ai.Style = WithoutMistakes(level);
    ai.InRound = true;
    ai.RoundFrame = 900;  // the hunt worth more than a block, the player not yet tired
    const int ran = Drive(ai, 0, 600);
    EXPECT_EQ(Players[0].State, psPlaying) << AiLevelName(level) << ": hit in frame " << ran;
    int broken = 0;
    for (int row = 1; row <= 13; ++row) broken += TileAt(9, row) != tiSoftBlock;
    EXPECT_GT(broken, 0) << AiLevelName(level) << ": the wall still stands whole";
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

}  // namespace
