// Rounds played by computer players in one process, with the real rules and the
// machines' one frame of input lag: the buttons chosen from the state after frame N act
// in frame N + 1, as on every machine of a battle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "ai/AiPlayer.h"
#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "battle/Random.h"
#include "battle/RuleFrame.h"
#include "types/GameState.h"

// Who plays a slot: nobody, a computer player of a level, random buttons as the
// scripted bot presses them, or a character that holds no button.
enum class TSeat : uint8_t { Empty, Easy, Normal, Hard, Random, Idle };

struct TRoundResult {
  int32_t Winner = -1;
  int Frames = 0;
  bool Ended = false;
  // The slots hit on a cell that only their own bombs' blasts covered.
  std::array<bool, MaxPlayers> HitByOwnBombAlone{};
};

class TMatch {
 public:
  explicit TMatch(uint32_t seed) : FieldSeed(seed) {}

  void Seat(int slot, TSeat seat, uint32_t seed) {
    Seats[static_cast<std::size_t>(slot)] = seat;
    if (seat == TSeat::Easy || seat == TSeat::Normal || seat == TSeat::Hard) {
      StartAi(Ais[static_cast<std::size_t>(slot)],
              seat == TSeat::Easy ? TAiLevel::Easy : seat == TSeat::Normal ? TAiLevel::Normal : TAiLevel::Hard, seed);
    }
    BotState[static_cast<std::size_t>(slot)] = seed * 2654435761ull + 1;
  }

  // A fresh field from the match's seed, as a host makes it before the first round.
  void NewBattle() {
    SeedRandom(FieldSeed);
    ClearField();
    ScatterSoftBlocks();
    BuildFieldQuads();
    ResetPlayers();
    ClearBombsAndBlasts();
    static constexpr uint8_t name[NameBytes] = {'c', 'p', 'u'};
    for (int s = 0; s < MaxPlayers; ++s) {
      if (Seats[static_cast<std::size_t>(s)] != TSeat::Empty) SpawnPlayer(static_cast<uint8_t>(s), name, 0, 0xFFFFFFFFu);
    }
  }

  // Plays one round to its end (or `maxFrames`), then puts the characters back and
  // scatters new soft blocks for the next, as a battle does.
  TRoundResult PlayRound(int maxFrames) {
    TRoundResult result;
    Scene = scBattle;
    RoundRunning = true;
    for (TPlayer& p : Players) p.Held = p.Pressed = 0;
    Queued.fill({0, 0});
    LastHeld.fill(0);
    BlastOwners.fill(0);
    BlastUntil.fill(0);
    for (int frame = 1; frame <= maxFrames; ++frame) {
      std::array<TInputEntry, MaxPlayers> chosen{};
      for (int s = 0; s < MaxPlayers; ++s) {
        const uint16_t held = HeldOf(s);
        chosen[static_cast<std::size_t>(s)] = {static_cast<uint16_t>(held & ~LastHeld[static_cast<std::size_t>(s)]), held};
        LastHeld[static_cast<std::size_t>(s)] = held;
      }
      std::array<uint8_t, MaxBombs> wasActive{};
      std::array<uint8_t, MaxPlayers> wasState{};
      for (int b = 0; b < MaxBombs; ++b) wasActive[static_cast<std::size_t>(b)] = Bombs[static_cast<std::size_t>(b)].Active;
      for (int s = 0; s < MaxPlayers; ++s) wasState[static_cast<std::size_t>(s)] = Players[static_cast<std::size_t>(s)].State;
      Current = this;
      RunRuleFrame(ApplyQueued);
      Queued = chosen;
      NoteBlasts(frame, wasActive);
      if (AfterFrame) AfterFrame(frame, chosen);
      for (int s = 0; s < MaxPlayers; ++s) {
        const TPlayer& p = Players[static_cast<std::size_t>(s)];
        if (wasState[static_cast<std::size_t>(s)] != psPlaying || p.State != psDying) continue;
        const int32_t col = p.X / CellSize, row = p.Y / CellSize;
        if (InField(col, row) && BlastOwners[static_cast<std::size_t>(CellIndex(col, row))] == 1u << s) {
          result.HitByOwnBombAlone[static_cast<std::size_t>(s)] = true;
        }
      }
      if (RoundIsOver()) {
        result.Ended = true;
        result.Frames = frame;
        result.Winner = RoundSurvivor();
        break;
      }
    }
    if (!result.Ended) result.Frames = maxFrames;
    RestartPlayers();
    ClearBombsAndBlasts();
    RoundRunning = false;
    for (int s = 0; s < MaxPlayers; ++s) HeldOf(s);  // between rounds, as the frame loop reads them
    ScatterSoftBlocks();
    BuildFieldQuads();
    return result;
  }

  std::array<TAiPlayer, MaxPlayers> Ais{};
  // Called after every rule frame with the buttons chosen from its state.
  std::function<void(int, const std::array<TInputEntry, MaxPlayers>&)> AfterFrame;

 private:
  static inline TMatch* Current = nullptr;
  static void ApplyQueued() {
    for (int s = 0; s < MaxPlayers; ++s) {
      Players[static_cast<std::size_t>(s)].Pressed = Current->Queued[static_cast<std::size_t>(s)].Pressed;
      Players[static_cast<std::size_t>(s)].Held = Current->Queued[static_cast<std::size_t>(s)].Held;
    }
  }

  uint16_t HeldOf(int s) {
    switch (Seats[static_cast<std::size_t>(s)]) {
      case TSeat::Empty:
      case TSeat::Idle:
        return 0;
      case TSeat::Random:
        return RandomHeld(s);
      default:
        return AiHeldButtons(Ais[static_cast<std::size_t>(s)], s);
    }
  }

  uint32_t BotNext(int s) {
    uint64_t& st = BotState[static_cast<std::size_t>(s)];
    st = st * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(st >> 33);
  }
  // The scripted bot's way of pressing: a direction for 4 to 27 frames, the bomb button
  // one frame in twelve.
  uint16_t RandomHeld(int s) {
    if (!RoundRunning) return 0;
    static constexpr uint16_t dirs[5] = {0, btnUp, btnDown, btnLeft, btnRight};
    if (BotFrames[static_cast<std::size_t>(s)] <= 0) {
      BotDir[static_cast<std::size_t>(s)] = dirs[BotNext(s) % 5];
      BotFrames[static_cast<std::size_t>(s)] = 4 + static_cast<int>(BotNext(s) % 24);
    }
    --BotFrames[static_cast<std::size_t>(s)];
    uint16_t held = BotDir[static_cast<std::size_t>(s)];
    if (BotNext(s) % 12 == 0) held |= btnA;
    return held;
  }

  // After a frame: which players' bombs made the blast pictures burning on each cell.
  void NoteBlasts(int frame, const std::array<uint8_t, MaxBombs>& wasActive) {
    uint32_t owners = 0;
    for (int b = 0; b < MaxBombs; ++b) {
      const TBomb& bomb = Bombs[static_cast<std::size_t>(b)];
      if (wasActive[static_cast<std::size_t>(b)] != 0 && bomb.Active == 0) owners |= 1u << bomb.Owner;
    }
    for (int32_t c = 0; c < FieldCells; ++c) {
      if (BlastUntil[static_cast<std::size_t>(c)] < frame) BlastOwners[static_cast<std::size_t>(c)] = 0;
    }
    for (const TBlastEffect& e : BlastEffects) {
      if (e.Active == 0 || e.Age != 0 || !InField(e.Col, e.Row)) continue;
      const auto c = static_cast<std::size_t>(CellIndex(e.Col, e.Row));
      BlastOwners[c] |= owners;
      BlastUntil[c] = frame + 17;
    }
  }

  uint32_t FieldSeed;
  std::array<TSeat, MaxPlayers> Seats{};
  std::array<TInputEntry, MaxPlayers> Queued{};
  std::array<uint16_t, MaxPlayers> LastHeld{};
  std::array<uint64_t, MaxPlayers> BotState{};
  std::array<uint16_t, MaxPlayers> BotDir{};
  std::array<int, MaxPlayers> BotFrames{};
  std::array<uint32_t, FieldCells> BlastOwners{};
  std::array<int, FieldCells> BlastUntil{};
};
