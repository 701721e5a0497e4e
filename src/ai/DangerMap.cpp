#include "ai/DangerMap.h"


#include "battle/Field.h"

namespace {

// A blast picture hits for 16 frames: made in frame T, it hits characters standing on
// its cell at the ends of frames T to T + 15.
constexpr int BlastHitFrames = 16;
// A soft block set burning in frame T is floor from frame T + 15 on.
constexpr int BurnFrames = 15;

constexpr std::array<std::array<int32_t, 2>, 4> RayDirections{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};

struct TMapBomb {
  int32_t Col = 0, Row = 0, Power = 0;
  int Time = NoDanger;
  bool Seen = false, Done = false;
};

}  // namespace

void TDangerMap::Mark(int32_t cell, int from, int to) {
  if (from < 0) from = 0;
  if (to >= DangerHorizon) to = DangerHorizon - 1;
  if (from > to) return;
  auto& h = Hits[static_cast<std::size_t>(cell)];
  h[0] |= DangerRangeMask(from, to, 0);
  h[1] |= DangerRangeMask(from, to, 1);
}

void BuildDangerMap(TDangerMap& map, const TPlannedBomb* planned, int plannedCount, const TDangerView& view) {
  for (auto& h : map.Hits) h = {0, 0};
  map.Ignites.fill(NoDanger);
  map.Explodes.fill(NoDanger);
  if (plannedCount > 4) plannedCount = 4;

  // The bombs as they lie, then the planned ones; which bomb lies on which cell.
  std::array<TMapBomb, MaxBombs + 4> bombs{};
  std::array<int8_t, FieldCells> bombOn;
  bombOn.fill(-1);
  for (int i = 0; i < MaxBombs; ++i) {
    const TBomb& b = Bombs[static_cast<std::size_t>(i)];
    const int noticed = view.ReactionFrames + (view.Later != nullptr ? (*view.Later)[static_cast<std::size_t>(i)] : 0);
    if (b.Active == 0 || !InField(b.Col, b.Row) || (b.Age < noticed && b.Owner != view.Owner)) continue;
    const int32_t cell = CellIndex(b.Col, b.Row);
    // The rules chain the bomb that BombMap names on a cell.
    if (BombMap[static_cast<std::size_t>(cell)] != i + 1) continue;
    bombs[static_cast<std::size_t>(i)] = {b.Col, b.Row, b.Power, FuseLeft(b.Age), true, false};
    bombOn[static_cast<std::size_t>(cell)] = static_cast<int8_t>(i);
  }
  for (int k = 0; k < plannedCount; ++k) {
    const TPlannedBomb& p = planned[k];
    if (!InField(p.Col, p.Row)) continue;
    const int32_t cell = CellIndex(p.Col, p.Row);
    if (BombAt(p.Col, p.Row) != 0 || bombOn[static_cast<std::size_t>(cell)] >= 0) continue;
    bombs[static_cast<std::size_t>(MaxBombs + k)] = {p.Col, p.Row, p.Power, p.Fuse, true, false};
    bombOn[static_cast<std::size_t>(cell)] = static_cast<int8_t>(MaxBombs + k);
  }

  // Cells of soft blocks that an earlier explosion of this forecast burns away, and the
  // frame from which they are floor.
  std::array<int16_t, FieldCells> openFrom;
  openFrom.fill(NoDanger + BurnFrames + 1);

  // Explosions in the order of their frames; a bomb a ray reaches goes off in the same
  // frame as the bomb that cast it, so it is taken next.
  for (;;) {
    int pick = -1;
    for (int i = 0; i < static_cast<int>(bombs.size()); ++i) {
      const TMapBomb& b = bombs[static_cast<std::size_t>(i)];
      if (b.Seen && !b.Done && (pick < 0 || b.Time < bombs[static_cast<std::size_t>(pick)].Time)) pick = i;
    }
    if (pick < 0) break;
    TMapBomb& b = bombs[static_cast<std::size_t>(pick)];
    b.Done = true;
    const int t = b.Time;
    map.Explodes[static_cast<std::size_t>(pick)] = static_cast<int16_t>(t);
    const bool inView = t <= view.Lookahead;
    if (inView) map.Mark(CellIndex(b.Col, b.Row), t, t + BlastHitFrames - 1);
    for (const auto& dir : RayDirections) {
      // Past an item in view the ray goes on only if someone picks the item up first:
      // those cells may be hit, but no bomb there is counted as set off by it.
      bool unsure = false;
      for (int32_t d = 1; d <= b.Power; ++d) {
        const int32_t col = b.Col + dir[0] * d;
        const int32_t row = b.Row + dir[1] * d;
        const uint8_t tile = TileAt(col, row);
        if (tile == tiHardBlock) break;
        const auto cell = static_cast<std::size_t>(CellIndex(col, row));
        if (tile == tiSoftBlock && t < openFrom[cell]) {
          // It starts burning (an item under it stops the ray just the same).
          if (!unsure && t < map.Ignites[cell]) map.Ignites[cell] = static_cast<int16_t>(t);
          if (!unsure && t + BurnFrames < openFrom[cell]) openFrom[cell] = static_cast<int16_t>(t + BurnFrames);
          break;
        }
        if (tile >= tiBurnFirst && t < tiBurnLast + 1 - tile) break;  // still burning then
        if (ItemAt(col, row) != ikNone) unsure = true;
        if (inView) map.Mark(static_cast<int32_t>(cell), t, t + BlastHitFrames - 1);
        const int other = bombOn[cell];
        if (other >= 0 && !unsure && view.Chains) {
          TMapBomb& o = bombs[static_cast<std::size_t>(other)];
          if (!o.Done && o.Time > t) o.Time = t;
        }
      }
    }
  }

  // Blast pictures already shown hit for the ticks they have left.
  for (const TBlastEffect& e : BlastEffects) {
    if (e.Active == 0 || !InField(e.Col, e.Row) || e.Age >= BlastHitFrames) continue;
    map.Mark(CellIndex(e.Col, e.Row), 0, BlastHitFrames - 1 - e.Age);
  }
}
