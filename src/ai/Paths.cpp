#include "ai/Paths.h"

#include "battle/Field.h"

namespace {

// How long a character may wait on a cell for a blast ahead to burn out.
constexpr int MaxWait = 24;

// A step from a cell's centre at the end of frame d, 4 pixels a frame: rightwards and
// downwards the character is on the next cell from frame d + 4 on (its coordinate
// reaches the cell's edge), leftwards and upwards from d + 5 (one pixel past the edge);
// it stands on the next centre at d + 8.
constexpr int LastOnCell(bool forward) { return forward ? 3 : 4; }

struct THeapEntry {
  int16_t Time;
  int16_t Cell;
};

// A small binary heap on the frame of arrival; a cell may be in it more than once.
struct THeap {
  std::array<THeapEntry, FieldCells * 4 + 8> Items{};
  int Size = 0;
  void Push(int16_t time, int16_t cell) {
    if (Size >= static_cast<int>(Items.size())) return;
    int i = Size++;
    while (i > 0) {
      const int parent = (i - 1) / 2;
      if (Items[static_cast<std::size_t>(parent)].Time <= time) break;
      Items[static_cast<std::size_t>(i)] = Items[static_cast<std::size_t>(parent)];
      i = parent;
    }
    Items[static_cast<std::size_t>(i)] = {time, cell};
  }
  THeapEntry Pop() {
    const THeapEntry top = Items[0];
    const THeapEntry last = Items[static_cast<std::size_t>(--Size)];
    int i = 0;
    for (;;) {
      int child = 2 * i + 1;
      if (child >= Size) break;
      if (child + 1 < Size && Items[static_cast<std::size_t>(child + 1)].Time < Items[static_cast<std::size_t>(child)].Time) ++child;
      if (Items[static_cast<std::size_t>(child)].Time >= last.Time) break;
      Items[static_cast<std::size_t>(i)] = Items[static_cast<std::size_t>(child)];
      i = child;
    }
    if (Size > 0) Items[static_cast<std::size_t>(i)] = last;
    return top;
  }
};

struct TNeighbour {
  int32_t DCol, DRow;
  bool Forward;  // rightwards or downwards
};
constexpr std::array<TNeighbour, 4> Neighbours{{{0, -1, false}, {0, 1, true}, {-1, 0, false}, {1, 0, true}}};


void Label(TPathSearch& s, THeap& heap, int32_t cell, int arrive, int depart, int32_t from) {
  int16_t& a = s.Arrive[static_cast<std::size_t>(cell)];
  if (a != Unreached && a <= arrive) return;
  a = static_cast<int16_t>(arrive);
  s.Depart[static_cast<std::size_t>(cell)] = static_cast<int16_t>(depart);
  s.From[static_cast<std::size_t>(cell)] = static_cast<int16_t>(from);
  heap.Push(static_cast<int16_t>(arrive), static_cast<int16_t>(cell));
}

}  // namespace

int32_t TPathSearch::FirstStep(int32_t goal) const {
  int32_t cell = goal;
  for (int guard = 0; guard < FieldCells && cell != Start; ++guard) {
    const int32_t from = From[static_cast<std::size_t>(cell)];
    if (from == Start || from < 0) return cell;
    cell = from;
  }
  return cell;
}

int TPathSearch::Steps(int32_t goal) const {
  int n = 0;
  for (int32_t cell = goal; cell != Start && cell >= 0 && n < FieldCells; cell = From[static_cast<std::size_t>(cell)]) ++n;
  return n;
}

uint16_t DirectionButton(int32_t from, int32_t to) {
  if (to == from - FieldCols) return btnUp;
  if (to == from + FieldCols) return btnDown;
  if (to == from - 1) return btnLeft;
  if (to == from + 1) return btnRight;
  return 0;
}

void SearchPaths(TPathSearch& s, const TDangerMap& map, int32_t x, int32_t y, int t0, int limit, int slack,
                 int enoughShelters) {
  s.Arrive.fill(Unreached);
  s.Shelters = 0;
  s.From.fill(-1);
  const int32_t col = x / CellSize;
  const int32_t row = y / CellSize;
  s.Start = InField(col, row) ? CellIndex(col, row) : 0;
  THeap heap;

  // Off its cell's centre, the character first walks back to it, or on to the cell
  // ahead, which is nearer.
  const int32_t dx = x - (col * CellSize + 16);
  const int32_t dy = y - (row * CellSize + 16);
  const int32_t off = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
  Label(s, heap, s.Start, t0 + (off + 3) / 4, t0, -1);
  if (off > 0) {
    const bool forward = dx > 0 || dy > 0;
    const int32_t aheadCol = col + (dx > 0 ? 1 : dx < 0 ? -1 : 0);
    const int32_t aheadRow = row + (dy > 0 ? 1 : dy < 0 ? -1 : 0);
    // Frames until the coordinate reaches the edge (forwards) or passes it (backwards).
    const int lastOnStart = t0 + (forward ? (16 - off + 3) / 4 - 1 : (16 - off) / 4);
    const int arrive = t0 + (32 - off + 3) / 4;
    if (CellFree(aheadCol, aheadRow) && map.SafeDuring(s.Start, t0, lastOnStart + slack) &&
        map.SafeDuring(CellIndex(aheadCol, aheadRow), lastOnStart + 1 - slack, arrive)) {
      Label(s, heap, CellIndex(aheadCol, aheadRow), arrive, t0, s.Start);
    }
  }

  while (heap.Size > 0) {
    const THeapEntry e = heap.Pop();
    const int32_t u = e.Cell;
    const int a = e.Time;
    if (s.Arrive[static_cast<std::size_t>(u)] != a) continue;  // a later, stale entry
    if (a > limit) continue;
    if (u != s.Start && SafeToStay(map, u, a) && ++s.Shelters >= enoughShelters && enoughShelters > 0) return;
    for (const TNeighbour& n : Neighbours) {
      const int32_t col = u % FieldCols + n.DCol;
      const int32_t row = u / FieldCols + n.DRow;
      if (!CellFree(col, row)) continue;
      const int32_t v = CellIndex(col, row);
      if (v == s.Start) continue;
      if (s.Arrive[static_cast<std::size_t>(v)] != Unreached && s.Arrive[static_cast<std::size_t>(v)] <= a + FramesPerCell) continue;
      const int last = LastOnCell(n.Forward);
      for (int d = a; d <= a + MaxWait; ++d) {
        if (map.HitAt(u, d)) break;  // cannot stand here any longer
        if (map.SafeDuring(u, d, d + last + slack) && map.SafeDuring(v, d + last + 1 - slack, d + FramesPerCell)) {
          Label(s, heap, v, d + FramesPerCell, d, u);
          break;
        }
      }
    }
  }
}
