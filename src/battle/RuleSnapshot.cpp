/*
 * Copies the rules' global records into a caller's TRuleState and back by plain assignment. Both
 * functions must cover the same fields: one left out of either would keep its run-ahead value
 * after a restore.
 */
#include "battle/RuleSnapshot.h"

void SaveRuleState(TRuleState& into) {
  into.FieldMap = FieldMap;
  into.ItemCells = ItemCells;
  into.BombMap = BombMap;
  into.CellQuads = CellQuads;
  into.Players = Players;
  into.Bombs = Bombs;
  into.BlastEffects = BlastEffects;
  into.Countdown = Countdown;
  into.CountdownShown = CountdownShown;
  into.CountdownQuad = CountdownQuad;
}

void RestoreRuleState(const TRuleState& from) {
  FieldMap = from.FieldMap;
  ItemCells = from.ItemCells;
  BombMap = from.BombMap;
  CellQuads = from.CellQuads;
  Players = from.Players;
  Bombs = from.Bombs;
  BlastEffects = from.BlastEffects;
  Countdown = from.Countdown;
  CountdownShown = from.CountdownShown;
  CountdownQuad = from.CountdownQuad;
}
