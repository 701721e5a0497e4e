#include "ai/AiPlayer.h"

#include <climits>
#include <iterator>

#include "battle/Field.h"
#include "battle/Movement.h"

namespace {

// Frames the search looks for ways: twenty cells' walk.
constexpr int SearchLimit = 160;
// Frames kept clear on each side of every planned stay, for an input that acts late.
constexpr int PlanSlack = 1;
// A bomb the last buttons pressed for is laid in the next rule frame (frame 1) and goes
// off 92 frames later; one pressed for now, a frame after that.
constexpr int PendingBombFuse = 93;
constexpr int NewBombFuse = 94;
// Off its cell's centre by at most this, a character laying a bomb while it starts to
// walk away still lays it on its own cell.
constexpr int LayingSlack = 8;

// What goals are worth, in frames of walking.
constexpr int SoftBlockValue = 30;
constexpr int ItemValue = 70;
constexpr int TrapValue = 400;
// Worth of leaving an opponent one cell to flee to (less for more), counted up to a few.
constexpr int CrowdValue = 120;
constexpr int RoomCounted = 12;
// Bombs reaching an opponent within this walk are looked at more closely.
constexpr int ThreatReach = 4 * FramesPerCell;
// Frames an opponent walks on before our new bomb can change its buttons.
constexpr int OpponentLag = 3;

int OpponentValue(const TAiPlayer& ai) { return ai.Style.OpponentWorth + ai.RoundFrame / 30; }
int HuntValue(const TAiPlayer& ai) { return ai.Style.HuntWorth + ai.RoundFrame / 50; }
constexpr int HuntPerCell = 6;
// Scores of a look vary by up to this much, so that two players in the same plight do
// not go on mirroring each other for ever.
constexpr uint32_t ScoreNoise = 10;
constexpr int GoalLead = 12;
// A goal taken up lately keeps a larger lead, so that goals which swap worth as an
// opponent walks to and fro do not make it walk to and fro too.
constexpr int GoalCommitFrames = 16;
constexpr int CommittedLead = 40;
// A blast on its cell within this many frames sends the character to shelter first.
constexpr int EscapeFirst = 48;

// Players tire: after a while in a round they look less far ahead, so that a round
// among players who never blunder still comes to an end.
constexpr int TireFrom = 1000;
constexpr int TirePerFrame = 15;  // round frames per frame of lookahead lost
constexpr int TiredLookahead = 16;

TDangerView ViewOf(const TAiPlayer& ai, int32_t slot) {
  TDangerView view{ai.Style.ReactionFrames, ai.Style.Lookahead, slot, &ai.NoticeLater, ai.Style.SeesChains};
  if (ai.RoundFrame > TireFrom) {
    const int lost = (ai.RoundFrame - TireFrom) / TirePerFrame;
    view.Lookahead = view.Lookahead - lost < TiredLookahead ? TiredLookahead : view.Lookahead - lost;
    if (view.Lookahead > ai.Style.Lookahead) view.Lookahead = ai.Style.Lookahead;
  }
  return view;
}

int32_t CellOf(const TPlayer& p) {
  const int32_t col = p.X / CellSize;
  const int32_t row = p.Y / CellSize;
  return InField(col, row) ? CellIndex(col, row) : 0;
}
int32_t ColOf(int32_t cell) { return cell % FieldCols; }
int32_t RowOf(int32_t cell) { return cell / FieldCols; }
int Distance(int32_t a, int32_t b) {
  const int dc = ColOf(a) - ColOf(b);
  const int dr = RowOf(a) - RowOf(b);
  return (dc < 0 ? -dc : dc) + (dr < 0 ? -dr : dr);
}

constexpr std::array<std::array<int32_t, 2>, 4> Directions{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};

// What one look at the state found.
struct TLook {
  int32_t Slot = 0;
  TPlayer Next{};  // the character at the end of the next rule frame
  int32_t Start = 0;
  TPlannedBomb Planned[2]{};
  int PlannedCount = 0;
  std::array<uint8_t, FieldCells> Opponents{};
  std::array<int32_t, MaxPlayers> OpponentCells{};
  int OpponentCount = 0;
  bool CanLay = false;
  // This look lays bombs without making sure of a way out.
  bool Careless = false;
};

struct TBombReach {
  int SoftBlocks = 0;
  int Opponents = 0;
};

// What a bomb on `cell` would reach by the rules' rays: soft blocks no other bomb is
// about to set burning, and opponents standing in its blast.
TBombReach ReachOfBomb(const TDangerMap& map, const TLook& look, int32_t cell, int power) {
  TBombReach r;
  r.Opponents = look.Opponents[static_cast<std::size_t>(cell)];
  for (const auto& dir : Directions) {
    for (int d = 1; d <= power; ++d) {
      const int32_t col = ColOf(cell) + dir[0] * d;
      const int32_t row = RowOf(cell) + dir[1] * d;
      const uint8_t tile = TileAt(col, row);
      if (tile == tiSoftBlock) {
        if (map.Ignites[static_cast<std::size_t>(CellIndex(col, row))] == NoDanger) ++r.SoftBlocks;
        break;
      }
      if (tile != tiFloor || ItemAt(col, row) != ikNone) break;
      r.Opponents += look.Opponents[static_cast<std::size_t>(CellIndex(col, row))];
    }
  }
  return r;
}

bool NearOpponent(const TLook& look, int32_t cell, int reach) {
  for (int k = 0; k < look.OpponentCount; ++k) {
    if (Distance(cell, look.OpponentCells[static_cast<std::size_t>(k)]) <= reach) return true;
  }
  return false;
}

bool InCross(int32_t centre, int32_t cell, int power) {
  const int dc = ColOf(cell) - ColOf(centre);
  const int dr = RowOf(cell) - RowOf(centre);
  return (dc == 0 && dr >= -power && dr <= power) || (dr == 0 && dc >= -power && dc <= power);
}

// A quick look for a way out of a bomb of `power` laid on `cell` in frame `laid`: a cell
// a few steps away, off the bomb's cross, on which one could then stay.
bool QuickWayOut(const TDangerMap& map, int32_t cell, int power, int laid) {
  std::array<int16_t, 64> queue{};
  std::array<int8_t, 64> depth{};
  std::array<uint8_t, FieldCells> seen{};
  int head = 0, tail = 0;
  queue[static_cast<std::size_t>(tail)] = static_cast<int16_t>(cell);
  depth[static_cast<std::size_t>(tail++)] = 0;
  seen[static_cast<std::size_t>(cell)] = 1;
  while (head < tail) {
    const int32_t u = queue[static_cast<std::size_t>(head)];
    const int k = depth[static_cast<std::size_t>(head++)];
    if (k > 0 && !InCross(cell, u, power) && SafeToStay(map, u, laid + k * FramesPerCell)) return true;
    if (k >= 5) continue;
    for (const auto& dir : Directions) {
      const int32_t col = ColOf(u) + dir[0];
      const int32_t row = RowOf(u) + dir[1];
      if (!CellFree(col, row)) continue;
      const int32_t v = CellIndex(col, row);
      if (seen[static_cast<std::size_t>(v)] != 0 || tail >= static_cast<int>(queue.size())) continue;
      if (!map.SafeDuring(v, laid + k * FramesPerCell, laid + (k + 1) * FramesPerCell)) continue;
      seen[static_cast<std::size_t>(v)] = 1;
      queue[static_cast<std::size_t>(tail)] = static_cast<int16_t>(v);
      depth[static_cast<std::size_t>(tail++)] = static_cast<int8_t>(k + 1);
    }
  }
  return false;
}

// The nearest cell one can reach and then stay on, other than `except`; -1 if none.
int32_t NearestShelter(const TDangerMap& map, const TPathSearch& paths, int32_t except) {
  int32_t best = -1;
  int bestArrive = INT_MAX;
  for (int32_t c = 0; c < FieldCells; ++c) {
    if (c == except || !paths.Reached(c)) continue;
    const int a = paths.Arrive[static_cast<std::size_t>(c)];
    if (a < bestArrive && SafeToStay(map, c, a)) {
      best = c;
      bestArrive = a;
    }
  }
  return best;
}

// With no shelter in reach: the cell on which a blast comes last.
int32_t LastToBurn(const TDangerMap& map, const TPathSearch& paths) {
  int32_t best = paths.Start;
  int bestHit = -1;
  for (int32_t c = 0; c < FieldCells; ++c) {
    if (!paths.Reached(c)) continue;
    const int hit = map.FirstHit(c, paths.Arrive[static_cast<std::size_t>(c)]);
    if (hit > bestHit) {
      best = c;
      bestHit = hit;
    }
  }
  return best;
}

// How much room the opponents that a bomb of ours on `cell` would endanger keep: the
// fewest cells any of them can still reach and stay on (0: trapped), at most `enough`.
int OpponentRoom(TAiPlayer& ai, const TLook& look, int32_t cell, int arrive, int enough) {
  TPlannedBomb planned[3];
  int n = 0;
  for (int k = 0; k < look.PlannedCount; ++k) planned[n++] = look.Planned[k];
  planned[n++] = {ColOf(cell), RowOf(cell), Players[static_cast<std::size_t>(look.Slot)].Power, arrive + PendingBombFuse};
  BuildDangerMap(ai.Trial, planned, n, TDangerView{0, DangerHorizon, look.Slot});
  int room = enough;
  for (int s = 0; s < MaxPlayers; ++s) {
    if (s == look.Slot || Players[static_cast<std::size_t>(s)].State != psPlaying) continue;
    // It sees our bomb once the bomb lies on the field, and its buttons act a frame
    // after that: until then it walks on as it walks now.
    TPlayer p = Players[static_cast<std::size_t>(s)];
    for (int t = 0; t < OpponentLag; ++t) WalkPlayer(p);
    if (ai.Trial.FirstHit(CellOf(p), OpponentLag) == NoDanger) continue;
    SearchPaths(ai.TrialPaths, ai.Trial, p.X, p.Y, OpponentLag, SearchLimit, 0, room);
    if (ai.TrialPaths.Shelters < room) room = ai.TrialPaths.Shelters;
  }
  return room;
}

uint16_t Opposite(uint16_t dir) {
  switch (dir) {
    case btnUp:
      return btnDown;
    case btnDown:
      return btnUp;
    case btnLeft:
      return btnRight;
    case btnRight:
      return btnLeft;
    default:
      return 0;
  }
}

// Whether soft blocks wall the character off from every opponent: no floor walk, bombs
// or not, leads from its cell to any of theirs. Hunting then means breaking through,
// else two players walled off from each other could wait side by side for ever.
bool WalledOff(const TLook& look) {
  if (look.OpponentCount == 0) return false;
  std::array<int16_t, FieldCells> queue{};
  std::array<uint8_t, FieldCells> seen{};
  int head = 0, tail = 0;
  queue[static_cast<std::size_t>(tail++)] = static_cast<int16_t>(look.Start);
  seen[static_cast<std::size_t>(look.Start)] = 1;
  while (head < tail) {
    const int32_t u = queue[static_cast<std::size_t>(head++)];
    if (look.Opponents[static_cast<std::size_t>(u)] != 0) return false;
    for (const auto& dir : Directions) {
      const int32_t col = ColOf(u) + dir[0];
      const int32_t row = RowOf(u) + dir[1];
      if (TileAt(col, row) != tiFloor) continue;
      const int32_t v = CellIndex(col, row);
      if (seen[static_cast<std::size_t>(v)] != 0) continue;
      seen[static_cast<std::size_t>(v)] = 1;
      queue[static_cast<std::size_t>(tail++)] = static_cast<int16_t>(v);
    }
  }
  return true;
}

// The direction back to the centre of the character's cell; 0 on the centre.
uint16_t TowardsCentre(const TPlayer& p) {
  const int32_t dx = 16 - p.X % CellSize;
  const int32_t dy = 16 - p.Y % CellSize;
  if (dx > 0) return btnRight;
  if (dx < 0) return btnLeft;
  if (dy > 0) return btnDown;
  if (dy < 0) return btnUp;
  return 0;
}

// Remembers the way to `goal` and returns the buttons of its first step.
uint16_t Follow(TAiPlayer& ai, const TLook& look, const TPathSearch& paths, int32_t goal, bool layAtGoal) {
  if (goal != ai.Goal) ai.GoalSince = ai.RoundFrame;
  ai.Goal = goal;
  // The way, from the goal back to the start.
  std::array<int16_t, 48> back{};
  int n = 0;
  for (int32_t c = goal; c >= 0 && n < static_cast<int>(back.size()); c = paths.From[static_cast<std::size_t>(c)]) {
    back[static_cast<std::size_t>(n++)] = static_cast<int16_t>(c);
    if (c == paths.Start) break;
  }
  ai.WayLength = n;
  for (int i = 0; i < n; ++i) {
    const int16_t c = back[static_cast<std::size_t>(n - 1 - i)];
    ai.Way[static_cast<std::size_t>(i)] = c;
    // A step that leaves a centre at the end of the search's frame d is started by the
    // buttons chosen d - 1 frames from now.
    ai.WayLeave[static_cast<std::size_t>(i)] = ai.RoundFrame + paths.Depart[static_cast<std::size_t>(c)] - 1;
  }
  const uint16_t toCentre = TowardsCentre(look.Next);
  if (goal == paths.Start) return layAtGoal ? toCentre : 0;
  const int32_t next = paths.FirstStep(goal);
  const uint16_t step = DirectionButton(paths.Start, next);
  const int depart = paths.Depart[static_cast<std::size_t>(next)];
  if (depart > paths.Arrive[static_cast<std::size_t>(paths.Start)]) {
    // A blast ahead must burn out first: wait on the centre, and look again next frame.
    ai.ThinkIn = 0;
    return toCentre;
  }
  // The way was planned through the centre unless it is the step straight on from where
  // the character stands; walking straight on instead would be on the next cell sooner.
  if (toCentre != 0 && step == Opposite(toCentre) && depart != 1) return toCentre;
  return step;
}

bool NearCentre(const TPlayer& p) {
  const int32_t dx = p.X % CellSize - 16;
  const int32_t dy = p.Y % CellSize - 16;
  return dx >= -LayingSlack && dx <= LayingSlack && dy >= -LayingSlack && dy <= LayingSlack;
}

// Lays a bomb where the character stands if a way out stays open, counting the new bomb
// and every chain it joins; 0 when it may not.
uint16_t TryLay(TAiPlayer& ai, const TLook& look) {
  const TPlayer& me = Players[static_cast<std::size_t>(look.Slot)];
  TPlannedBomb planned[3];
  int n = 0;
  for (int k = 0; k < look.PlannedCount; ++k) planned[n++] = look.Planned[k];
  planned[n++] = {ColOf(look.Start), RowOf(look.Start), me.Power, NewBombFuse};
  // Its own new bomb is always thought of to its end, however far the player looks.
  TDangerView view = ViewOf(ai, look.Slot);
  view.Lookahead = DangerHorizon;
  BuildDangerMap(ai.Trial, planned, n, view);
  SearchPaths(ai.TrialPaths, ai.Trial, look.Next.X, look.Next.Y, 1, SearchLimit, PlanSlack, 1);
  int32_t shelter = NearestShelter(ai.Trial, ai.TrialPaths, look.Start);
  if (shelter < 0 && (look.Careless || ai.Random.Below(100) < static_cast<uint32_t>(ai.Style.CarelessPercent))) {
    // A careless player lays it anyway and runs for the nearest cell off the cross, or,
    // with none in reach, for the cell that burns last.
    for (int32_t c = 0; c < FieldCells && shelter < 0; ++c) {
      if (ai.TrialPaths.Reached(c) && !InCross(look.Start, c, me.Power)) shelter = c;
    }
    if (shelter < 0) shelter = LastToBurn(ai.Trial, ai.TrialPaths);
  }
  if (shelter < 0) return 0;
  return static_cast<uint16_t>(btnA | Follow(ai, look, ai.TrialPaths, shelter, false));
}

uint16_t Think(TAiPlayer& ai, int32_t slot) {
  const TPlayer& me = Players[static_cast<std::size_t>(slot)];
  TLook look;
  look.Slot = slot;
  look.Next = PredictNextFrame(slot, ai.LastHeld);
  look.Start = CellOf(look.Next);
  // The bomb the last buttons pressed for lies in the next frame where the character is.
  int bombsOut = me.BombsOut;
  if ((ai.LastHeld & btnA) != 0 && me.BombsOut < me.BombCapacity && BombAt(ColOf(look.Start), RowOf(look.Start)) == 0) {
    look.Planned[look.PlannedCount++] = {ColOf(look.Start), RowOf(look.Start), me.Power, PendingBombFuse};
    ++bombsOut;
  }
  look.CanLay = bombsOut < me.BombCapacity && (ai.LastHeld & btnA) == 0;
  look.Careless = ai.Style.CarelessPercent > 0 && look.CanLay &&
                 ai.Random.Below(100) < static_cast<uint32_t>(ai.Style.CarelessPercent);
  for (int s = 0; s < MaxPlayers; ++s) {
    const TPlayer& p = Players[static_cast<std::size_t>(s)];
    if (s == slot || p.State != psPlaying) continue;
    const int32_t c = CellOf(p);
    ++look.Opponents[static_cast<std::size_t>(c)];
    look.OpponentCells[static_cast<std::size_t>(look.OpponentCount++)] = c;
  }

  BuildDangerMap(ai.Map, look.Planned, look.PlannedCount,
                 ViewOf(ai, slot));
  SearchPaths(ai.Paths, ai.Map, look.Next.X, look.Next.Y, 1, SearchLimit, PlanSlack);
  const TPathSearch& paths = ai.Paths;

  // In the way of a blast soon: run for the nearest shelter. (A later one leaves time
  // for a goal: every way found is safe, and so is every goal it stays on.)
  if (ai.Map.FirstHit(look.Start, 1) < EscapeFirst) {
    int32_t shelter = NearestShelter(ai.Map, paths, -1);
    if (shelter >= 0) return Follow(ai, look, paths, shelter, false);
    // None with time to spare: the ways that just make it.
    SearchPaths(ai.TrialPaths, ai.Map, look.Next.X, look.Next.Y, 1, SearchLimit, 0);
    shelter = NearestShelter(ai.Map, ai.TrialPaths, -1);
    if (shelter < 0) shelter = LastToBurn(ai.Map, ai.TrialPaths);
    return Follow(ai, look, ai.TrialPaths, shelter, false);
  }

  // An opponent in reach of a bomb laid here and now: lay it, if a way out stays open.
  // (Walking to where a bomb would reach it is no use once it has walked on.)
  if (look.CanLay && ai.Style.LaysAtOnce && NearCentre(look.Next) &&
      ReachOfBomb(ai.Map, look, look.Start, me.Power).Opponents > 0) {
    const uint16_t held = TryLay(ai, look);
    if (held != 0) return held;
  }

  // Otherwise the goal worth most for the walk it takes.
  const bool wander = ai.Style.WanderPercent > 0 &&
                      ai.Random.Below(100) < static_cast<uint32_t>(ai.Style.WanderPercent);
  int32_t best = paths.Start;
  int bestScore = 0;
  bool bestLay = false;
  // Bombs that would reach an opponent, nearest first: those a closer look is given.
  struct TThreat {
    int32_t Cell;
    int Arrive, Score;
  };
  std::array<TThreat, 6> threats{};
  int threatCount = 0;
  const int threatLooks = ai.Style.LooksForTraps ? static_cast<int>(threats.size()) : 0;
  // Walled off, a bomb that breaks a block is worth what the hunt is worth, which grows
  // through the round: standing at the nearest cell to a prey it cannot reach never wins.
  const int breakThrough = WalledOff(look) ? HuntValue(ai) : 0;
  for (int32_t c = 0; c < FieldCells; ++c) {
    if (!paths.Reached(c)) continue;
    const int arrive = paths.Arrive[static_cast<std::size_t>(c)];
    if (!SafeToStay(ai.Map, c, arrive)) continue;
    // The goal it walks to keeps a lead, so that near ties do not turn it to and fro.
    const int a = arrive - (c != ai.Goal ? 0 : ai.RoundFrame - ai.GoalSince < GoalCommitFrames ? CommittedLead : GoalLead);
    const auto consider = [&](int score, bool lay) {
      score += static_cast<int>(ai.Random.Below(ScoreNoise));
      if (score > bestScore) {
        best = c;
        bestScore = score;
        bestLay = lay;
      }
    };
    if (wander) {
      consider(static_cast<int>(ai.Random.Below(100)), false);
      continue;
    }
    const int32_t kind = TileAt(ColOf(c), RowOf(c)) == tiFloor ? ItemAt(ColOf(c), RowOf(c)) : ikNone;
    if ((kind == ikExtraBomb && me.BombCapacity < 5) || (kind == ikFireUp && me.Power < 5)) consider(ItemValue - a, false);
    if (look.CanLay && !(c == ai.Rejected && ai.RoundFrame < ai.RejectedUntil)) {
      const TBombReach r = ReachOfBomb(ai.Map, look, c, me.Power);
      // A bomb that reaches an opponent is what the hunt walks for: worth the hunt at
      // least, which grows through the round, or late in a round the walk to the prey
      // outweighs every bomb and two hunters circle each other for ever.
      const int value = r.SoftBlocks * SoftBlockValue + (r.SoftBlocks > 0 ? breakThrough : 0) +
                        r.Opponents * OpponentValue(ai) + (r.Opponents > 0 ? HuntValue(ai) : 0);
      const bool closer = threatLooks > 0 && arrive <= ThreatReach && NearOpponent(look, c, me.Power + 1);
      if ((value > 0 || closer) && (value - a > bestScore || closer) &&
          (look.Careless || QuickWayOut(ai.Map, c, me.Power, arrive + 1))) {
        if (value > 0) consider(value - a, true);
        if (closer) {
          // Keep the nearest few.
          int k = -1;
          if (threatCount < threatLooks) {
            k = threatCount++;
          } else if (threats[static_cast<std::size_t>(threatLooks - 1)].Arrive > arrive) {
            k = threatLooks - 1;
          }
          if (k >= 0) {
            while (k > 0 && threats[static_cast<std::size_t>(k - 1)].Arrive > arrive) {
              threats[static_cast<std::size_t>(k)] = threats[static_cast<std::size_t>(k - 1)];
              --k;
            }
            threats[static_cast<std::size_t>(k)] = {c, arrive, value - a};
          }
        }
      }
    }
    if (look.OpponentCount > 0) {
      int nearest = INT_MAX;
      for (int k = 0; k < look.OpponentCount; ++k) {
        const int d = Distance(c, look.OpponentCells[static_cast<std::size_t>(k)]);
        if (d < nearest) nearest = d;
      }
      // Near enough to lay a bomb that reaches it, not on top of it: a bomb laid on a
      // cell two share threatens both alike.
      const int off = nearest < ai.HuntDistance ? ai.HuntDistance - nearest : nearest - ai.HuntDistance;
      consider(HuntValue(ai) - off * HuntPerCell - a / 2, false);
    }
  }
  // A bomb that leaves an opponent little room, or none, is worth more.
  for (int k = 0; k < threatCount; ++k) {
    const TThreat& t = threats[static_cast<std::size_t>(k)];
    const int room = OpponentRoom(ai, look, t.Cell, t.Arrive, RoomCounted);
    if (room >= RoomCounted) continue;
    const int score = t.Score + (room == 0 ? TrapValue : CrowdValue / room);
    if (score > bestScore) {
      best = t.Cell;
      bestScore = score;
      bestLay = true;
    }
  }

  if (bestLay && best == paths.Start && NearCentre(look.Next)) {
    const uint16_t held = TryLay(ai, look);
    if (held != 0) return held;
    ai.Rejected = best;
    ai.RejectedUntil = ai.RoundFrame + 2 * FramesPerCell;
    return 0;
  }
  return Follow(ai, look, paths, best, bestLay);
}

// Bombs laid since the last frame: how late this player notices each of them.
void NoteNewBombs(TAiPlayer& ai) {
  for (int i = 0; i < MaxBombs; ++i) {
    const TBomb& b = Bombs[static_cast<std::size_t>(i)];
    uint8_t& known = ai.KnownAge[static_cast<std::size_t>(i)];
    if (b.Active == 0) {
      known = 0;
      continue;
    }
    // A bomb younger than the one seen in its slot last frame is a new one.
    if (known == 0 || b.Age + 1 < known) {
      const auto spread = static_cast<uint32_t>(ai.Style.ReactionSpread);
      ai.NoticeLater[static_cast<std::size_t>(i)] = static_cast<uint8_t>(spread > 0 ? ai.Random.Below(spread + 1) : 0);
    }
    known = static_cast<uint8_t>(b.Age < 254 ? b.Age + 1 : 255);
  }
}

// Between looks: the next step of the remembered way.
bool FollowWay(TAiPlayer& ai, int32_t slot, uint16_t& held) {
  const TPlayer next = PredictNextFrame(slot, ai.LastHeld);
  const int32_t cell = CellOf(next);
  for (int i = 0; i + 1 < ai.WayLength; ++i) {
    if (ai.Way[static_cast<std::size_t>(i)] == cell) {
      const bool wait = ai.RoundFrame < ai.WayLeave[static_cast<std::size_t>(i + 1)];
      held = wait ? TowardsCentre(next) : DirectionButton(cell, ai.Way[static_cast<std::size_t>(i + 1)]);
      return true;
    }
  }
  return false;  // off the way, or at its end
}

}  // namespace

uint32_t TAiRandom::Next() {
  State = State * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(State >> 33);
}

TAiStyle StyleOf(TAiLevel level) {
  // Reaction and its spread, lookahead, sees chains, thinks every, careless %, wander %,
  // opponent and hunt worth, lays at once, looks for traps.
  static constexpr TAiStyle styles[] = {
      // Easy, a beginner: it notices others' bombs late, so that it walks into their reach,
      // and misses that one blast sets off another; it thinks seldom, often walks about
      // aimlessly and goes for the others only as a round wears on; now and then it lays a
      // bomb with no way out.
      {30, 60, 40, false, 20, 4, 40, 0, 0, false, false},
      // Normal: it notices bombs a little late, thinks less often and does not look for
      // traps, but makes no mistakes on purpose.
      {8, 20, 96, true, 4, 0, 0, 45, 20, true, false},
      // Hard: it sees everything at once, thinks every frame and looks for traps.
      {0, 0, DangerHorizon, true, 1, 0, 0, 45, 20, true, true},
  };
  const auto index = static_cast<std::size_t>(level);
  return index < std::size(styles) ? styles[index] : styles[static_cast<std::size_t>(TAiLevel::Normal)];
}

void StartAi(TAiPlayer& ai, TAiLevel level, uint32_t seed) {
  ai.Level = level;
  ai.Style = StyleOf(level);
  ai.Random.State = seed * 2654435761ull + 0x9E3779B97F4A7C15ull;
  ai.LastHeld = 0;
  ai.InRound = false;
}

TPlayer PredictNextFrame(int32_t slot, uint16_t held) {
  TPlayer p = Players[static_cast<std::size_t>(slot)];
  p.Held = held;
  WalkPlayer(p);
  return p;
}

uint16_t AiHeldButtons(TAiPlayer& ai, int32_t slot) {
  if (slot < 0 || slot >= MaxPlayers || Scene != scBattle || !RoundRunning ||
      Players[static_cast<std::size_t>(slot)].State != psPlaying) {
    if (!RoundRunning) ai.InRound = false;
    ai.LastHeld = 0;
    return 0;
  }
  if (!ai.InRound) {
    ai.InRound = true;
    ai.RoundFrame = 0;
    ai.ThinkIn = 0;
    ai.WayLength = 0;
    ai.Rejected = -1;
    ai.KnownAge.fill(0);
    ai.NoticeLater.fill(0);
    // How close it likes to get to its prey differs from round to round.
    ai.HuntDistance = 1 + static_cast<int>(ai.Random.Below(3));
  }
  ++ai.RoundFrame;
  NoteNewBombs(ai);
  uint16_t held = 0;
  if (--ai.ThinkIn > 0 && FollowWay(ai, slot, held)) {
    // keep walking the way
  } else {
    ai.ThinkIn = ai.Style.ThinkEvery;
    held = Think(ai, slot);
  }
  // The bomb button counts only when newly pressed: never two frames running.
  if ((held & btnA) != 0 && (ai.LastHeld & btnA) != 0) held = static_cast<uint16_t>(held & ~btnA);
  ai.LastHeld = held;
  return held;
}
