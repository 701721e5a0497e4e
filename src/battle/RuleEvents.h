// What happened in one frame of the rules, read from the state before and after it:
// a bomb laid, the explosions, an item picked up, a character knocked out, a step of
// the countdown, the round's end. The rules never call out; the battle takes a
// snapshot before the frame and collects the events after it, before the round-end
// clearing. Each event names its object (bomb, cell or slot), so that with the round
// and frame it is one key that a frame run again (a corrected prediction) repeats
// exactly.
#pragma once

#include <array>
#include <cstdint>

#include "types/GameState.h"

enum class TRuleEventKind : uint8_t {
  BombLaid,    // Object: the bomb's index; Detail: its owner
  Explosion,   // one for the frame: Object the first bomb that went off; Detail how many
  ItemTaken,   // Object: the cell; Detail: the item's kind
  KnockedOut,  // Object: the slot
  Countdown,   // Detail: the number shown, 3 to 1, or 0 for the start
  RoundWon,    // Object: the survivor
  RoundDrawn,  // nobody left
};

struct TRuleEvent {
  TRuleEventKind Kind;
  int32_t Object;
  int32_t Detail;
};

struct TRuleSnapshot {
  std::array<uint8_t, MaxBombs> BombActive;
  std::array<uint8_t, FieldCells> ItemKind;
  std::array<uint8_t, MaxPlayers> PlayerState;
};

// At most every bomb, item and slot once, with the countdown and the round's end.
struct TRuleEvents {
  int32_t Round = 0;  // as the battle counts them
  int32_t Frame = 0;  // within the round; 0 between rounds
  int Count = 0;
  std::array<TRuleEvent, MaxBombs + 3 * MaxPlayers + 4> List{};
  void Add(TRuleEventKind kind, int32_t object, int32_t detail);
};

TRuleSnapshot TakeRuleSnapshot();
// The events since `before`, read now: after the rules' frame, before the countdown's
// tick and the round-end clearing.
TRuleEvents CollectRuleEvents(const TRuleSnapshot& before, int32_t round, int32_t frame);
