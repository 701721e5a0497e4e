/*
 * Fills the field with noise, lets ten frames in every case look alike to no one, and checks after
 * each rule frame that characters, active bombs and active blasts keep to valid cells. One seeded
 * generator feeds the grid, the spawns and the inputs, so a failing seed replays exactly.
 */
#include "BattleFixture.h"

namespace {

using FaultyFieldTest = BattleTest;

uint32_t Noise = 7;
// A xorshift generator: state 0 would stay 0 for good, so the seeds must be nonzero.
uint32_t NextNoise() {
  Noise ^= Noise << 13;
  Noise ^= Noise >> 17;
  Noise ^= Noise << 5;
  return Noise;
}

void NoisyInputs() {
  for (int s = 0; s < MaxPlayers; ++s) {
    const uint32_t r = NextNoise();
    // Any mix of the six low bits, opposite directions included.
    Players[s].Held = static_cast<uint16_t>(r & 0x3F);
    Players[s].Pressed = (r >> 8) % 5 == 0 ? btnA : 0;
  }
}

// A faulty peer's field: no border, tile codes and item kinds of any byte value.
// Whatever the rules do with it, they stay inside their arrays.
TEST_F(FaultyFieldTest, AnyGridKeepsEveryRuleInsideTheField) {
  for (uint32_t seed : {3u, 11u, 2025u}) {
    SetUp();
    Noise = seed;
    for (int i = 0; i < FieldCells; ++i) {
      const uint32_t r = NextNoise();
      // About a third of the cells take an arbitrary byte; the others are floor, which leaves room
      // to walk.
      FieldMap[i] = r % 3 == 0 ? static_cast<uint8_t>(r >> 8) : uint8_t{tiFloor};
      ItemCells[i].Kind = r % 7 == 0 ? static_cast<int32_t>((r >> 16) & 0xFF) : ikNone;
    }
    BuildFieldQuads();
    const uint8_t name[NameBytes] = {'f'};
    for (int s = 0; s < MaxPlayers; ++s) {
      SpawnPlayer(static_cast<uint8_t>(s), name, static_cast<uint8_t>(NextNoise()), 0xFFFFFFFFu);
      Players[s].Facing = static_cast<uint8_t>(NextNoise());
      Players[s].Power = 5;
    }
    for (int frame = 0; frame < 3000; ++frame) {
      RunRuleFrame(NoisyInputs);
      // Restarting keeps characters in play through all 3000 frames.
      if (RoundIsOver()) {
        RestartPlayers();
        ClearBombsAndBlasts();
      }
      for (const TPlayer& p : Players) {
        ASSERT_TRUE(InField(p.X / CellSize, p.Y / CellSize)) << p.X << "," << p.Y;
        // Division truncates towards zero, so X = -5 would still give column 0 and pass the check
        // above.
        ASSERT_GE(p.X, 0);
        ASSERT_GE(p.Y, 0);
      }
      for (const TBomb& b : Bombs) {
        if (b.Active != 0) {
          ASSERT_TRUE(InField(b.Col, b.Row));
        }
      }
      for (const TBlastEffect& e : BlastEffects) {
        if (e.Active == 0) continue;
        // Blasts stay off the outermost cells even where no border blocks stand.
        ASSERT_TRUE(e.Col >= 1 && e.Col <= 17 && e.Row >= 1 && e.Row <= 13);
        ASSERT_LE(e.EffectType, 6);
      }
    }
  }
}

}  // namespace
