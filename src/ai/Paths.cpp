#include "ai/Paths.h"

#include "battle/Field.h"

namespace {

// How long a character may wait on a cell for a blast ahead to burn out.
constexpr int MaxWait = 24;
// A step from the centre of u at the end of frame d: the character is on u at the ends
// of frames d .. d + 4 (d + 3 rightwards and downwards, d + 4 the other way) and on the
// next cell from d + 4 (d + 5) on; one frame more on each side allows for an input
// that acts a frame late.
constexpr int LeaveFrames = 4;
constexpr int EnterFrames = 3;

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

constexpr std::array<std::array<int32_t, 2>, 4> Neighbours{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};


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

void SearchPaths(TPathSearch& s, const TDangerMap& map, int32_t x, int32_t y, int t0, int limit) {
  s.Arrive.fill(Unreached);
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
    const int32_t aheadCol = col + (dx > 0 ? 1 : dx < 0 ? -1 : 0);
    const int32_t aheadRow = row + (dy > 0 ? 1 : dy < 0 ? -1 : 0);
    const int32_t ahead = CellIndex(aheadCol, aheadRow);
    const int crossing = t0 + (16 - off) / 4;
    const int arrive = t0 + (32 - off + 3) / 4;
    if (CellFree(aheadCol, aheadRow) && map.SafeDuring(s.Start, t0, crossing + 1) && map.SafeDuring(ahead, crossing, arrive)) {
      Label(s, heap, ahead, arrive, t0, s.Start);
    }
  }

  while (heap.Size > 0) {
    const THeapEntry e = heap.Pop();
    const int32_t u = e.Cell;
    const int a = e.Time;
    if (s.Arrive[static_cast<std::size_t>(u)] != a) continue;  // a later, stale entry
    if (a > limit) continue;
    for (const auto& n : Neighbours) {
      const int32_t col = u % FieldCols + n[0];
      const int32_t row = u / FieldCols + n[1];
      if (!CellFree(col, row)) continue;
      const int32_t v = CellIndex(col, row);
      if (v == s.Start) continue;
      if (s.Arrive[static_cast<std::size_t>(v)] != Unreached && s.Arrive[static_cast<std::size_t>(v)] <= a + FramesPerCell) continue;
      for (int d = a; d <= a + MaxWait; ++d) {
        if (map.HitAt(u, d)) break;  // cannot stand here any longer
        if (map.SafeDuring(u, d, d + LeaveFrames) && map.SafeDuring(v, d + EnterFrames, d + FramesPerCell)) {
          Label(s, heap, v, d + FramesPerCell, d, u);
          break;
        }
      }
    }
  }
}
