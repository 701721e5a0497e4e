// A fresh battle for each test: walls and pillars, empty slots, no bombs, a round
// running, and buttons fed frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "battle/Blasts.h"
#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "battle/RuleFrame.h"
#include "common/Quad.h"
#include "types/GameState.h"

// Buttons that the next frames apply; a press acts in one frame only.
inline std::array<uint16_t, MaxPlayers> NextHeld{};
inline std::array<uint16_t, MaxPlayers> NextPressed{};

inline void ApplyTestInputs() {
  for (int s = 0; s < MaxPlayers; ++s) {
    Players[s].Held = NextHeld[s];
    Players[s].Pressed = NextPressed[s];
    NextPressed[s] = 0;
  }
}

inline void RunFrames(int n) {
  for (int i = 0; i < n; ++i) RunRuleFrame(ApplyTestInputs);
}

inline void SetTile(int col, int row, uint8_t code) { FieldMap[CellIndex(col, row)] = code; }
inline void SetItem(int col, int row, int32_t kind) { ItemCells[CellIndex(col, row)].Kind = kind; }

// Player `slot` in play, standing on the centre of (col, row).
inline TPlayer& PutPlayer(int slot, int col, int row) {
  static constexpr uint8_t name[NameBytes] = {'t'};
  SpawnPlayer(static_cast<uint8_t>(slot), name, 0, 0xFF808080u);
  TPlayer& p = Players[slot];
  p.X = col * CellSize + 16;
  p.Y = row * CellSize + 16;
  return p;
}

// Lays a bomb of `slot` where it stands, in one frame of the rules.
inline void LayBomb(int slot) {
  NextPressed[slot] = btnA;
  RunFrames(1);
}

// The screen rectangle of a quad, vertex by vertex.
struct QuadBox {
  float left, top, right, bottom;
};
inline void ExpectBox(const TQuad& q, const QuadBox& b) {
  EXPECT_EQ(q.V[0].x, b.left);
  EXPECT_EQ(q.V[0].y, b.top);
  EXPECT_EQ(q.V[1].x, b.right);
  EXPECT_EQ(q.V[1].y, b.top);
  EXPECT_EQ(q.V[2].x, b.left);
  EXPECT_EQ(q.V[2].y, b.bottom);
  EXPECT_EQ(q.V[3].x, b.right);
  EXPECT_EQ(q.V[3].y, b.bottom);
}

class BattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearField();
    BuildFieldQuads();
    ResetPlayers();
    ClearBombsAndBlasts();
    RoundRunning = true;
    NextHeld.fill(0);
    NextPressed.fill(0);
  }
};

// Clears the border so that a host's faulty field can be tried.
inline void RemoveBorder() {
  for (int col = 0; col < FieldCols; ++col) {
    SetTile(col, 0, tiFloor);
    SetTile(col, FieldRows - 1, tiFloor);
  }
  for (int row = 0; row < FieldRows; ++row) {
    SetTile(0, row, tiFloor);
    SetTile(FieldCols - 1, row, tiFloor);
  }
}
