#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/DangerMap.h"
#include "AiFixture.h"
#include "battle/Random.h"

namespace {

struct TCellHits {
  int Col, Row;
  int First;  // first frame hit, or NoDanger
  int Last;   // last frame hit of that stretch
};

struct TDangerCase {
  std::string Name;
  std::function<void()> Setup;
  std::vector<TCellHits> Expect;
};

// Fuse left: a bomb of age a goes off in frame 93 - a (counted from the state it has
// that age in) and hits for frames T to T + 15.
const std::vector<TDangerCase>& DangerCases() {
  static const std::vector<TDangerCase> cases = {
      {"open floor: the bomb's cell and two cells each way",
       [] { PutBomb(5, 5, 2, 0); },
       {{5, 5, 93, 108}, {5, 3, 93, 108}, {5, 7, 93, 108}, {3, 5, 93, 108}, {7, 5, 93, 108},
        {5, 8, NoDanger, 0}, {8, 5, NoDanger, 0}, {6, 6, NoDanger, 0}}},
      {"a soft block stops the ray, and is not hit itself",
       [] {
         SetTile(7, 5, tiSoftBlock);
         PutBomb(5, 5, 4, 30);
       },
       {{6, 5, 63, 78}, {7, 5, NoDanger, 0}, {8, 5, NoDanger, 0}, {5, 9, 63, 78}}},
      {"an item hidden under a soft block stops the ray as the block does",
       [] {
         SetTile(5, 7, tiSoftBlock);
         SetItem(5, 7, ikFireUp);
         PutBomb(5, 5, 3, 0);
       },
       {{5, 6, 93, 108}, {5, 7, NoDanger, 0}, {5, 8, NoDanger, 0}}},
      {"a burning block stops a ray while it burns",
       [] {
         SetTile(6, 5, tiBurnFirst + 4);  // floor from frame 11 on
         PutBomb(5, 5, 3, 88);            // goes off in frame 5
       },
       {{6, 5, NoDanger, 0}, {7, 5, NoDanger, 0}, {4, 5, 5, 20}}},
      {"a burning block that is floor when the bomb goes off does not",
       [] {
         SetTile(6, 5, tiBurnFirst + 4);
         PutBomb(5, 5, 3, 60);  // frame 33
       },
       {{6, 5, 33, 48}, {7, 5, 33, 48}, {8, 5, 33, 48}}},
      {"a bomb in another's reach goes off with it, and so does the next in its reach",
       [] {
         PutBomb(3, 5, 2, 80);  // frame 13
         PutBomb(5, 5, 2, 0);   // reached by the first
         PutBomb(5, 7, 3, 10);  // reached by the second
       },
       {{6, 5, 13, 28}, {7, 5, 13, 28}, {5, 10, 13, 28}, {8, 7, 13, 28}, {9, 7, NoDanger, 0}}},
      {"a bomb behind a soft block is not set off early",
       [] {
         SetTile(4, 5, tiSoftBlock);
         PutBomb(3, 5, 2, 80);
         PutBomb(5, 5, 2, 0);
       },
       {{3, 6, 13, 28}, {6, 5, 93, 108}, {5, 5, 93, 108}}},
      {"a soft block set burning by an earlier blast lets a later one through",
       [] {
         SetTile(5, 7, tiSoftBlock);
         PutBomb(5, 5, 2, 80);  // frame 13: sets (5,7) burning, floor from frame 28
         PutBomb(5, 9, 2, 40);  // frame 53: its ray up passes (5,7)
       },
       {{5, 6, 13, 28}, {5, 7, 53, 68}, {5, 8, 53, 68}}},
      {"a blast picture hits for the ticks it has left",
       [] {
         AddBlastEffect(3, 3, 0);
         BlastEffects[0].Age = 5;
       },
       {{3, 3, 0, 10}, {3, 4, NoDanger, 0}}},
      {"an item in view may be picked up before the blast: the cells past it count as hit",
       [] {
         SetItem(7, 5, ikExtraBomb);
         PutBomb(5, 5, 3, 0);
       },
       {{6, 5, 93, 108}, {7, 5, 93, 108}, {8, 5, 93, 108}}},
  };
  return cases;
}

class DangerMapTest : public AiTest {};

TEST_F(DangerMapTest, CellsAreHitWhenTheRulesSayAndNoLonger) {
  for (const TDangerCase& c : DangerCases()) {
    SetUp();
    c.Setup();
    TDangerMap map;
    BuildDangerMap(map, nullptr, 0, TDangerView{});
    for (const TCellHits& e : c.Expect) {
      const int32_t cell = CellIndex(e.Col, e.Row);
      const int first = map.FirstHit(cell, 0);
      EXPECT_EQ(first, e.First) << c.Name << " at (" << e.Col << "," << e.Row << ")";
      if (e.First != NoDanger && first == e.First) {
        EXPECT_TRUE(map.HitAt(cell, e.Last)) << c.Name << " at (" << e.Col << "," << e.Row << ")";
        EXPECT_FALSE(map.HitAt(cell, e.Last + 1)) << c.Name << " at (" << e.Col << "," << e.Row << ")";
      }
    }
  }
}

TEST_F(DangerMapTest, ThePlannedBombAndItsChainAreCounted) {
  PutBomb(7, 5, 2, 70);  // frame 23
  TDangerMap map;
  const TPlannedBomb planned{5, 5, 2, 94};  // in reach of the bomb on (7,5)
  BuildDangerMap(map, &planned, 1, TDangerView{});
  EXPECT_EQ(map.FirstHit(CellIndex(3, 5), 0), 23);
  EXPECT_EQ(map.Explodes[MaxBombs], 23);
}

TEST_F(DangerMapTest, AViewSeesBombsLateAndNotFarAhead) {
  PutBomb(5, 5, 2, 3, /*owner=*/1);
  PutBomb(9, 5, 2, 3, /*owner=*/2);
  PutBomb(13, 5, 2, 80, /*owner=*/2);
  TDangerMap map;
  BuildDangerMap(map, nullptr, 0, TDangerView{5, DangerHorizon, 1});
  EXPECT_EQ(map.FirstHit(CellIndex(5, 6), 0), 90) << "its own bomb is seen at once";
  EXPECT_EQ(map.FirstHit(CellIndex(9, 6), 0), NoDanger) << "a bomb laid 3 frames ago is not seen yet";
  EXPECT_EQ(map.FirstHit(CellIndex(13, 6), 0), 13);
  BuildDangerMap(map, nullptr, 0, TDangerView{0, 50, 1});
  EXPECT_EQ(map.FirstHit(CellIndex(5, 6), 0), NoDanger) << "beyond the lookahead";
  EXPECT_EQ(map.FirstHit(CellIndex(13, 6), 0), 13);
  // Each bomb noticed later by its own number of frames (slots 0, 1, 2 in the order laid).
  std::array<uint8_t, MaxBombs> later{};
  later = {200, 0, 76};
  BuildDangerMap(map, nullptr, 0, TDangerView{5, DangerHorizon, 1, &later});
  EXPECT_EQ(map.FirstHit(CellIndex(5, 6), 0), 90) << "its own bomb, however late it would notice others";
  EXPECT_EQ(map.FirstHit(CellIndex(13, 6), 0), NoDanger) << "80 frames old, noticed from 81";
  later[2] = 75;
  BuildDangerMap(map, nullptr, 0, TDangerView{5, DangerHorizon, 1, &later});
  EXPECT_EQ(map.FirstHit(CellIndex(13, 6), 0), 13) << "80 frames old, noticed from 80";
}

TEST_F(DangerMapTest, AViewBlindToChainsSeesEachBombGoOffByItsFuse) {
  PutBomb(7, 5, 2, 70);  // goes off in frame 23
  PutBomb(5, 5, 2, 0);   // in its reach: set off in frame 23 too, by its own fuse in 93
  TDangerMap map;
  BuildDangerMap(map, nullptr, 0, TDangerView{});
  EXPECT_EQ(map.FirstHit(CellIndex(5, 6), 0), 23);
  TDangerView blind;
  blind.Chains = false;
  BuildDangerMap(map, nullptr, 0, blind);
  EXPECT_EQ(map.FirstHit(CellIndex(5, 6), 0), 93);
  EXPECT_EQ(map.FirstHit(CellIndex(7, 6), 0), 23);
}

// The map against the rules themselves: on fields with soft blocks and bombs of every
// age and power, a character standing on a cell is hit in exactly the frames the map
// names (with no items about), and never in a frame it does not (with items).
TEST_F(DangerMapTest, AgreesWithTheRulesOnScatteredFields) {
  int fields = 0;
  for (const bool items : {false, true}) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SetUp();
      SeedRandom(seed);
      ScatterSoftBlocks();
      if (!items) {
        for (TItemCell& c : ItemCells) c.Kind = ikNone;
      }
      for (int k = 0; k < 14; ++k) {
        const int col = 1 + Random(17), row = 1 + Random(13);
        if (CellFree(col, row) && ItemAt(col, row) == ikNone) PutBomb(col, row, 1 + Random(5), Random(92));
      }
      int laid = 0;
      for (const TBomb& b : Bombs) laid += b.Active;
      if (laid == 0) continue;  // a field with no floor left for a bomb
      ++fields;
      TDangerMap map;
      BuildDangerMap(map, nullptr, 0, TDangerView{});
      int hits = 0;
      for (int t = 0; t < 120; ++t) {
        if (t > 0) RunRuleFrame(nullptr);
        // Hit at the start of frame t + 1: a blast picture that has not yet ticked 16 times.
        std::array<bool, FieldCells> burning{};
        for (const TBlastEffect& e : BlastEffects) {
          if (e.Active != 0 && e.Age < 16) burning[static_cast<std::size_t>(CellIndex(e.Col, e.Row))] = true;
        }
        for (int32_t c = 0; c < FieldCells; ++c) {
          hits += burning[static_cast<std::size_t>(c)];
          if (burning[static_cast<std::size_t>(c)]) {
            ASSERT_TRUE(map.HitAt(c, t)) << "seed " << seed << " items " << items << ": cell (" << c % FieldCols << ","
                                         << c / FieldCols << ") is hit in frame " << t << " unforeseen";
          } else if (!items) {
            ASSERT_FALSE(map.HitAt(c, t)) << "seed " << seed << ": cell (" << c % FieldCols << "," << c / FieldCols
                                          << ") is not hit in frame " << t;
          }
        }
      }
      EXPECT_GT(hits, 0) << "seed " << seed << ": no blast at all";
    }
  }
  EXPECT_GE(fields, 20) << "too few fields had room for a bomb to show anything";
}

}  // namespace
