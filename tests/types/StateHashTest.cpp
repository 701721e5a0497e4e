#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "types/GameState.h"

namespace {

std::string Hex(uint64_t h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

int Cell(int col, int row) { return row * FieldCols + col; }

void ZeroState() {
  FieldMap.fill(0);
  ItemCells.fill(TItemCell{});
  BombMap.fill(0);
  Bombs.fill(TBomb{});
  BlastEffects.fill(TBlastEffect{});
  Players.fill(TPlayer{});
}

// The walls and pillars of an empty field, written out by hand.
void WallsAndPillars() {
  for (int row = 0; row < FieldRows; ++row) {
    for (int col = 0; col < FieldCols; ++col) {
      const bool border = row == 0 || col == 0 || row == FieldRows - 1 || col == FieldCols - 1;
      const bool pillar = row % 2 == 0 && col % 2 == 0;
      FieldMap[Cell(col, row)] = (border || pillar) ? 1 : 0;
    }
  }
}

// A character as it stands after spawning on (col, row).
void Spawned(TPlayer& p, int col, int row) {
  p.State = psPlaying;
  p.Facing = fcDown;
  p.BombCapacity = 2;
  p.Power = 2;
  p.X = col * 32 + 16;
  p.Y = row * 32 + 16;
}

TEST(StateHashTest, KnownVectors) {
  ZeroState();
  WallsAndPillars();
  EXPECT_EQ(Hex(StateHash()), "dba4abf37cabea77");

  Spawned(Players[0], 1, 1);
  // Fields the hash leaves out change nothing.
  Players[0].WalkFrame = 2;
  Players[0].Counter = 9;
  Players[0].Colour = 0x12345678u;
  Players[0].Name[0] = 'n';
  Bombs[7].Power = 4;  // an inactive slot
  BlastEffects[3].Col = 5;
  EXPECT_EQ(Hex(StateHash()), "0aedb42ea00ad917");

  Players[0].Held = 0x10;
  Players[0].Pressed = 0x10;
  Players[0].BombsOut = 1;
  Bombs[0] = TBomb{};
  Bombs[0].Power = 2;
  Bombs[0].Col = 1;
  Bombs[0].Row = 1;
  Bombs[0].Active = 1;
  BombMap[Cell(1, 1)] = 1;
  BlastEffects[0].Col = 3;
  BlastEffects[0].Row = 1;
  BlastEffects[0].EffectType = 4;
  BlastEffects[0].Active = 1;
  ItemCells[Cell(5, 1)].Kind = 2;
  FieldMap[Cell(4, 1)] = 2;
  Spawned(Players[3], 1, 13);
  Players[3].State = psDying;
  Players[3].Counter = 7;
  EXPECT_EQ(Hex(StateHash()), "83d7721f7bb067e2");

  // Each part of the state is in the hash.
  const uint64_t full = StateHash();
  Players[3].Counter = 8;
  EXPECT_NE(StateHash(), full);
  Players[3].Counter = 7;
  Bombs[0].Age = 1;
  EXPECT_NE(StateHash(), full);
  Bombs[0].Age = 0;
  BlastEffects[0].Age = 1;
  EXPECT_NE(StateHash(), full);
  BlastEffects[0].Age = 0;
  ItemCells[Cell(5, 1)].Kind = 0x102;  // only the low byte counts
  EXPECT_EQ(StateHash(), full);
  Players[0].Y += 2;
  EXPECT_NE(StateHash(), full);
  ZeroState();
}

}  // namespace
