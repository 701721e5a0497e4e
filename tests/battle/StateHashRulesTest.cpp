/*
 * Builds a battle state step by step through the rules and compares StateHash with a known value
 * after each stage. The stages build on one another, so their order matters, and without the
 * fixture the test has to clear the shared arrays itself.
 */
#include <cstdio>
#include <string>

#include "BattleFixture.h"
#include "battle/Blasts.h"

namespace {

std::string Hex(uint64_t h) {
  // Sixteen hex digits, padded with zeros, and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The rules leave exactly the state the published vectors describe.
TEST(StateHashRulesTest, RulesReachTheKnownVectors) {
  ClearField();
  ResetPlayers();
  ClearBombsAndBlasts();
  // Whole entries are reset, so values left by earlier tests in the same process cannot reach the
  // hash.
  Bombs.fill(TBomb{});
  BlastEffects.fill(TBlastEffect{});
  EXPECT_EQ(Hex(StateHash()), "dba4abf37cabea77");

  const uint8_t name[NameBytes] = {'h', 'o', 's', 't'};
  SpawnPlayer(0, name, 2, 0xFF00FF00u);
  EXPECT_EQ(Hex(StateHash()), "0aedb42ea00ad917");

  Players[0].Held = 0x10;
  Players[0].Pressed = 0x10;
  TryPlaceBomb(0);
  AddBlastEffect(3, 1, 4);
  ItemCells[CellIndex(5, 1)].Kind = 2;
  FieldMap[CellIndex(4, 1)] = 2;
  SpawnPlayer(3, name, 0, 0xFFFFFFFFu);
  Players[3].State = psDying;
  Players[3].Counter = 7;
  EXPECT_EQ(Hex(StateHash()), "83d7721f7bb067e2");
}

}  // namespace
