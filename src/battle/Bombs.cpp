/*
 * Takes a bomb from the button press to its explosion. Three records must agree: the slot in
 * Bombs, the BombMap cell holding that slot's index plus one, and the owner's BombsOut.
 * TryPlaceBomb sets all three, TickBombs ages the slot, and ExplodeBomb undoes them.
 */
#include "battle/Bombs.h"

#include "battle/Blasts.h"
#include "battle/Field.h"
#include "common/Quad.h"


namespace {

constexpr int FuseFrames = 90;
constexpr int LastFuseFrames = 2;

void WriteBombQuad(TBomb& b, int uL, int uR) {
  const auto left = static_cast<float>(b.Col * CellSize);
  const auto top = static_cast<float>(b.Row * CellSize);
  SetRectQuad(b.Quad, left, top, left + CellSize, top + CellSize, uL, 0, uR, 32, 0xFFFFFFFFu);
}

// The pulse: m runs 0..23 and back over 46 frames; the bomb widens and its top
// rises while its bottom edge stays on the cell.
void PulseBomb(TBomb& b) {
  // Age 10 gives m 10, so 1 pixel wider on each side and 3 higher. Age 30 gives 46 - 30 = 16, so 2
  // and 5.
  int m = b.Age % 46;
  if (m >= 23) m = 46 - m;
  const int dx = m / 6;
  const int dy = m / 3;
  const int left = b.Col * CellSize;
  const int top = b.Row * CellSize;
  SetQuadRect(b.Quad, static_cast<float>(left - dx), static_cast<float>(top - dy),
              static_cast<float>(left + CellSize + dx), static_cast<float>(top + CellSize));
}

}  // namespace

void TryPlaceBomb(int32_t slot) {
  if (slot < 0 || slot >= MaxPlayers) return;
  TPlayer& p = Players[static_cast<size_t>(slot)];
  if ((p.Pressed & btnA) == 0 || p.BombsOut >= p.BombCapacity) return;
  const int32_t col = p.X / CellSize;
  const int32_t row = p.Y / CellSize;
  if (!InField(col, row)) return;
  const int32_t cell = CellIndex(col, row);
  if (BombMap[cell] != 0) return;
  const int32_t i = PlaceBomb(static_cast<uint8_t>(slot), static_cast<uint8_t>(col), static_cast<uint8_t>(row),
                              p.BombKind, p.Power);
  // With no free slot i is -1, so this writes 0 and the cell still reads as empty.
  BombMap[cell] = static_cast<uint8_t>(i + 1);
  if (i >= 0) ++p.BombsOut;
}

// Touches neither BombMap nor BombsOut; the caller has to update both.
int32_t PlaceBomb(uint8_t owner, uint8_t col, uint8_t row, uint8_t kind, uint8_t power) {
  for (int32_t i = 0; i < MaxBombs; ++i) {
    TBomb& b = Bombs[static_cast<size_t>(i)];
    if (b.Active != 0) continue;
    b.Kind = kind;
    b.Power = power;
    b.Owner = owner;
    b.Age = 0;
    b.Col = col;
    b.Row = row;
    b.Active = 1;
    WriteBombQuad(b, 0, 32);
    return i;
  }
  return -1;
}

void TickBombs() {
  for (int32_t i = 0; i < MaxBombs; ++i) {
    TBomb& b = Bombs[static_cast<size_t>(i)];
    // A bomb set off by an earlier one in this loop is already inactive.
    if (b.Active != 1) continue;
    if (b.Age < FuseFrames) {
      PulseBomb(b);
      ++b.Age;
    } else if (b.Age < FuseFrames + LastFuseFrames) {
      WriteBombQuad(b, 96, 128);
      ++b.Age;
    } else {
      // Frees this slot and those of all chained bombs, whether their index is lower or higher
      // than i.
      ExplodeBomb(i);
    }
  }
}

// Leaves each character's BombsOut alone; RestartPlayers sets that back to 0.
void ClearBombsAndBlasts() {
  for (TBomb& b : Bombs) b.Active = 0;
  for (TBlastEffect& e : BlastEffects) e.Active = 0;
  BombMap.fill(0);
}
