// Small hand-made fields for the computer player: walls and pillars, no soft blocks,
// empty slots, a round running.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "ai/AiPlayer.h"
#include "battle/Blasts.h"
#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "battle/RuleFrame.h"
#include "types/GameState.h"

inline void SetTile(int col, int row, uint8_t code) { FieldMap[CellIndex(col, row)] = code; }
inline void SetItem(int col, int row, int32_t kind) { ItemCells[CellIndex(col, row)].Kind = kind; }

// A bomb of `owner` on (col, row) that has ticked `age` frames.
inline void PutBomb(int col, int row, int power, int age, int owner = 9) {
  const int32_t i = PlaceBomb(static_cast<uint8_t>(owner), static_cast<uint8_t>(col), static_cast<uint8_t>(row), 0,
                              static_cast<uint8_t>(power));
  ASSERT_GE(i, 0);
  Bombs[static_cast<std::size_t>(i)].Age = static_cast<uint8_t>(age);
  BombMap[static_cast<std::size_t>(CellIndex(col, row))] = static_cast<uint8_t>(i + 1);
}

inline TPlayer& PutPlayer(int slot, int col, int row) {
  static constexpr uint8_t name[NameBytes] = {'a', 'i'};
  SpawnPlayer(static_cast<uint8_t>(slot), name, 0, 0xFFFFFFFFu);
  TPlayer& p = Players[static_cast<std::size_t>(slot)];
  p.X = col * CellSize + 16;
  p.Y = row * CellSize + 16;
  return p;
}

class AiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearField();
    BuildFieldQuads();
    ResetPlayers();
    ClearBombsAndBlasts();
    RoundRunning = true;
    Scene = scBattle;
    Queued.fill({0, 0});
    LastHeld.fill(0);
  }

  // Frames of the rules with the computer player in `slot` pressing its buttons as a
  // machine of a battle does: chosen from the state after frame N, acting in frame N + 1.
  // Stops early when the character is hit. Returns the frames run.
  int Drive(TAiPlayer& ai, int slot, int frames) {
    for (int f = 1; f <= frames; ++f) {
      const uint16_t held = AiHeldButtons(ai, slot);
      const TInputEntry chosen{static_cast<uint16_t>(held & ~LastHeld[static_cast<std::size_t>(slot)]), held};
      LastHeld[static_cast<std::size_t>(slot)] = held;
      Current = this;
      RunRuleFrame(ApplyQueued);
      Queued[static_cast<std::size_t>(slot)] = chosen;
      if (Players[static_cast<std::size_t>(slot)].State != psPlaying) return f;
      if (Players[static_cast<std::size_t>(slot)].BombsOut > MostBombsOut) MostBombsOut = Players[static_cast<std::size_t>(slot)].BombsOut;
    }
    return frames;
  }


 public:
  // The most bombs the driven player had on the field at once.
  int MostBombsOut = 0;

 private:
  static inline AiTest* Current = nullptr;
  static void ApplyQueued() {
    for (int s = 0; s < MaxPlayers; ++s) {
      Players[static_cast<std::size_t>(s)].Pressed = Current->Queued[static_cast<std::size_t>(s)].Pressed;
      Players[static_cast<std::size_t>(s)].Held = Current->Queued[static_cast<std::size_t>(s)].Held;
    }
  }
  std::array<TInputEntry, MaxPlayers> Queued{};
  std::array<uint16_t, MaxPlayers> LastHeld{};
};
