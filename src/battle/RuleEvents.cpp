#include "battle/RuleEvents.h"

#include <cstddef>

#include "battle/RuleFrame.h"

void TRuleEvents::Add(TRuleEventKind kind, int32_t object, int32_t detail) {
  if (Count < static_cast<int>(List.size())) List[static_cast<size_t>(Count++)] = {kind, object, detail};
}

TRuleSnapshot TakeRuleSnapshot() {
  TRuleSnapshot s;
  for (size_t i = 0; i < Bombs.size(); ++i) s.BombActive[i] = Bombs[i].Active;
  for (size_t i = 0; i < ItemCells.size(); ++i) s.ItemKind[i] = static_cast<uint8_t>(ItemCells[i].Kind);
  for (size_t i = 0; i < Players.size(); ++i) s.PlayerState[i] = Players[i].State;
  return s;
}

TRuleEvents CollectRuleEvents(const TRuleSnapshot& before, int32_t round, int32_t frame) {
  TRuleEvents e;
  e.Round = round;
  e.Frame = frame;
  // A bomb slot is freed by its explosion and taken again no sooner than the next frame,
  // so a slot that changed is one or the other.
  int32_t firstExploded = -1, exploded = 0;
  for (int32_t i = 0; i < MaxBombs; ++i) {
    const bool was = before.BombActive[static_cast<size_t>(i)] != 0;
    const bool is = Bombs[static_cast<size_t>(i)].Active != 0;
    if (!was && is) e.Add(TRuleEventKind::BombLaid, i, Bombs[static_cast<size_t>(i)].Owner);
    if (was && !is) {
      if (firstExploded < 0) firstExploded = i;
      ++exploded;
    }
  }
  if (exploded > 0) e.Add(TRuleEventKind::Explosion, firstExploded, exploded);
  // Blasts never harm an item: one that is gone was picked up.
  for (int32_t c = 0; c < FieldCells; ++c) {
    const uint8_t kind = before.ItemKind[static_cast<size_t>(c)];
    if (kind != 0 && ItemCells[static_cast<size_t>(c)].Kind == 0) e.Add(TRuleEventKind::ItemTaken, c, kind);
  }
  for (int32_t s = 0; s < MaxPlayers; ++s) {
    if (before.PlayerState[static_cast<size_t>(s)] == psPlaying && Players[static_cast<size_t>(s)].State == psDying) {
      e.Add(TRuleEventKind::KnockedOut, s, 0);
    }
  }
  // The countdown is ticked after the rules, from 90 at the round's start: a number
  // appears at 90, 60 and 30, the start sign at 0.
  if (CountdownShown && Countdown >= 0 && Countdown <= 90 && Countdown % 30 == 0) {
    e.Add(TRuleEventKind::Countdown, 0, Countdown / 30);
  }
  if (RoundRunning && RoundIsOver()) {
    const int32_t survivor = RoundSurvivor();
    if (survivor >= 0) {
      e.Add(TRuleEventKind::RoundWon, survivor, 0);
    } else {
      e.Add(TRuleEventKind::RoundDrawn, -1, 0);
    }
  }
  return e;
}
