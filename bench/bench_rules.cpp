// Rule frames per second: an idle field as the baseline, and a busy battle of ten
// characters driven by a seeded input stream, laying bombs and blasting each other; and
// what a picture run ahead costs on top: the state saved, twelve frames, put back.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "battle/Random.h"
#include "battle/RuleEvents.h"
#include "battle/RuleFrame.h"
#include "battle/RuleSnapshot.h"
#include "types/GameState.h"

namespace {

// The bench's own input stream, apart from the game's generator.
uint32_t InputState = 1;
uint32_t NextInput() {
  InputState ^= InputState << 13;
  InputState ^= InputState >> 17;
  InputState ^= InputState << 5;
  return InputState;
}

constexpr std::array<uint16_t, 5> Directions{0, btnUp, btnDown, btnLeft, btnRight};
std::array<uint16_t, MaxPlayers> Held{};
int64_t Explosions = 0;
int64_t Rounds = 0;

// Each character keeps a direction for a while, sometimes turns a corner, and now and
// then lays a bomb.
void ApplyBenchInputs() {
  for (int s = 0; s < MaxPlayers; ++s) {
    const uint32_t r = NextInput();
    if (r % 16 == 0) Held[s] = Directions[(r >> 4) % Directions.size()];
    if ((r >> 8) % 8 == 0) Held[s] |= Directions[1 + (r >> 12) % 4];
    Players[s].Held = Held[s];
    Players[s].Pressed = (r >> 16) % 12 == 0 ? btnA : 0;
  }
}

void NewField() {
  ClearField();
  ScatterSoftBlocks();
  BuildFieldQuads();
}

void StartBattle(int players) {
  SeedRandom(2024);
  InputState = 12345;
  Held.fill(0);
  NewField();
  ResetPlayers();
  ClearBombsAndBlasts();
  const uint8_t name[NameBytes] = {'b'};
  for (int s = 0; s < players; ++s) SpawnPlayer(static_cast<uint8_t>(s), name, static_cast<uint8_t>(s % 4), 0xFFFFFFFFu);
  RoundRunning = true;
  Explosions = 0;
  Rounds = 0;
}

void BM_IdleFrame(benchmark::State& state) {
  StartBattle(0);
  for (auto _ : state) {
    RunRuleFrame(nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleFrame);

void BM_BusyBattle(benchmark::State& state) {
  StartBattle(MaxPlayers);
  for (auto _ : state) {
    // As the battle runs it: the rules' frame between a snapshot and the events read.
    const TRuleSnapshot before = TakeRuleSnapshot();
    RunRuleFrame(ApplyBenchInputs);
    const TRuleEvents events = CollectRuleEvents(before, 1, 1);
    for (int i = 0; i < events.Count; ++i) {
      Explosions += events.List[static_cast<size_t>(i)].Kind == TRuleEventKind::Explosion;
    }
    if (RoundIsOver()) {
      // Between rounds as a battle does it: back to the start cells on a fresh field.
      RestartPlayers();
      ClearBombsAndBlasts();
      NewField();
      ++Rounds;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["explosions/frame"] = static_cast<double>(Explosions) / static_cast<double>(state.iterations());
  state.counters["frames/round"] =
      static_cast<double>(state.iterations()) / static_cast<double>(Rounds > 0 ? Rounds : 1);
}
BENCHMARK(BM_BusyBattle);

void BM_StateHash(benchmark::State& state) {
  StartBattle(MaxPlayers);
  for (int i = 0; i < 200; ++i) RunRuleFrame(ApplyBenchInputs);
  for (auto _ : state) benchmark::DoNotOptimize(StateHash());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StateHash);

// A picture twelve frames ahead of the confirmed state of a busy battle, as a client
// with a full window draws it in every frame.
void BM_PictureTwelveFramesAhead(benchmark::State& state) {
  StartBattle(MaxPlayers);
  for (int i = 0; i < 200; ++i) RunRuleFrame(ApplyBenchInputs);
  static TRuleState confirmed;
  for (auto _ : state) {
    SaveRuleState(confirmed);
    for (int f = 0; f < 12; ++f) {
      const TRuleSnapshot before = TakeRuleSnapshot();
      RunRuleFrame(ApplyBenchInputs);
      benchmark::DoNotOptimize(CollectRuleEvents(before, 1, 1));
    }
    RestoreRuleState(confirmed);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PictureTwelveFramesAhead);

}  // namespace

BENCHMARK_MAIN();
