// What a computer player costs: ten hard players drive a busy battle with the real rules,
// one frame of input lag as on every machine. Each frame is timed in two parts, the ten
// players choosing their buttons and the rule frame, so the cost of one player's frame
// is reported against one rule frame of the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "ai/AiPlayer.h"
#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "battle/Random.h"
#include "battle/RuleFrame.h"
#include "types/GameState.h"

namespace {

std::array<TAiPlayer, MaxPlayers> Ais;
std::array<TInputEntry, MaxPlayers> Queued{};
std::array<uint16_t, MaxPlayers> LastHeld{};

void ApplyQueued() {
  for (int s = 0; s < MaxPlayers; ++s) {
    Players[static_cast<std::size_t>(s)].Pressed = Queued[static_cast<std::size_t>(s)].Pressed;
    Players[static_cast<std::size_t>(s)].Held = Queued[static_cast<std::size_t>(s)].Held;
  }
}

void NewRound() {
  ClearField();
  ScatterSoftBlocks();
  BuildFieldQuads();
  RestartPlayers();
  ClearBombsAndBlasts();
  Queued.fill({0, 0});
  LastHeld.fill(0);
  // The players notice the new round by a frame outside one.
  RoundRunning = false;
  for (int s = 0; s < MaxPlayers; ++s) AiHeldButtons(Ais[static_cast<std::size_t>(s)], s);
  RoundRunning = true;
}

void StartBattle() {
  SeedRandom(2024);
  ResetPlayers();
  const uint8_t name[NameBytes] = {'c'};
  for (int s = 0; s < MaxPlayers; ++s) {
    SpawnPlayer(static_cast<uint8_t>(s), name, static_cast<uint8_t>(s % 4), 0xFFFFFFFFu);
    StartAi(Ais[static_cast<std::size_t>(s)], TAiLevel::Hard, 100 + static_cast<uint32_t>(s));
  }
  Scene = scBattle;
  NewRound();
}

// The first frames of rounds are the busiest: everyone breaks soft blocks at once. Rounds
// are cut at this many frames so that the battle stays busy.
constexpr int BusyFrames = 900;

void BM_TenHardPlayers(benchmark::State& state) {
  StartBattle();
  using Clock = std::chrono::steady_clock;
  Clock::duration thinking{}, rules{};
  int64_t frames = 0, rounds = 0, roundFrame = 0, bombs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::array<TInputEntry, MaxPlayers> chosen{};
    for (int s = 0; s < MaxPlayers; ++s) {
      const uint16_t held = AiHeldButtons(Ais[static_cast<std::size_t>(s)], s);
      chosen[static_cast<std::size_t>(s)] = {static_cast<uint16_t>(held & ~LastHeld[static_cast<std::size_t>(s)]), held};
      LastHeld[static_cast<std::size_t>(s)] = held;
    }
    const auto t1 = Clock::now();
    RunRuleFrame(ApplyQueued);
    const auto t2 = Clock::now();
    Queued = chosen;
    thinking += t1 - t0;
    rules += t2 - t1;
    ++frames;
    for (const TBomb& b : Bombs) bombs += b.Active;
    if (RoundIsOver() || ++roundFrame >= BusyFrames) {
      NewRound();
      roundFrame = 0;
      ++rounds;
    }
  }
  const double thinkUs = std::chrono::duration<double, std::micro>(thinking).count() / static_cast<double>(frames) / MaxPlayers;
  const double ruleUs = std::chrono::duration<double, std::micro>(rules).count() / static_cast<double>(frames);
  state.counters["us/player-frame"] = thinkUs;
  state.counters["us/rule-frame"] = ruleUs;
  state.counters["player/rule"] = thinkUs / ruleUs;
  state.counters["bombs-on-field"] = static_cast<double>(bombs) / static_cast<double>(frames);
  state.counters["rounds"] = static_cast<double>(rounds);
}
BENCHMARK(BM_TenHardPlayers)->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
