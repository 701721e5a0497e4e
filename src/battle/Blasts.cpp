/*
 * Works out an explosion in two stages. ExplodeBomb first casts the rays of the bomb and of all it
 * sets off into BlastGrid, then turns the finished grid into blast pictures and burning blocks.
 * Tiles and items stay unchanged during the first stage, so every ray of a chain meets the same
 * field, and a cell crossed by several rays gets one picture. TickBlastEffects later ages the
 * pictures and makes the characters standing on them die.
 */
#include "battle/Blasts.h"

#include <array>

#include "battle/Field.h"
#include "common/Quad.h"

namespace {

// Scratch codes for one ExplodeBomb call, which refills the grid before use.
std::array<uint8_t, FieldCells> BlastGrid{};

struct TRay {
  int32_t dCol, dRow;
  uint8_t middle, end;
};
// Up, down, left, right: the order in which every explosion casts them.
constexpr std::array<TRay, 4> Rays{{
    {0, -1, bcVertical, bcUpEnd},
    {0, 1, bcVertical, bcDownEnd},
    {-1, 0, bcHorizontal, bcLeftEnd},
    {1, 0, bcHorizontal, bcRightEnd},
}};

// The bombs set off by the explosion in progress, first in first out.
struct TChainQueue {
  // Head and Tail only move forward and never wrap. CastRays empties a bomb's BombMap cell as it
  // queues it, so a bomb is not queued again by the next ray.
  std::array<int32_t, MaxBombs> Items{};
  int32_t Head = 0, Tail = 0;
  bool Empty() const { return Head == Tail; }
  void Push(int32_t bomb) {
    if (Tail < MaxBombs) Items[static_cast<size_t>(Tail++)] = bomb;
  }
  int32_t Pop() { return Items[static_cast<size_t>(Head++)]; }
};

// Lowering BombsOut lets the owner lay another bomb, since TryPlaceBomb compares it with
// BombCapacity.
void TakeOffField(TBomb& b) {
  b.Active = 0;
  if (b.Owner < MaxPlayers) --Players[b.Owner].BombsOut;
}

void CastRays(const TBomb& b, TChainQueue& chain) {
  BlastGrid[static_cast<size_t>(CellIndex(b.Col, b.Row))] = bcCentre;
  for (const TRay& ray : Rays) {
    for (int32_t d = 1; d <= b.Power; ++d) {
      const int32_t col = b.Col + ray.dCol * d;
      const int32_t row = b.Row + ray.dRow * d;
      // Anything but bare floor stops the ray, and so does any item, hidden or in view.
      if (ItemAt(col, row) != ikNone || TileAt(col, row) != tiFloor) {
        // The stop mark matters only on a soft block, which then burns. On a hard block or a
        // visible item it produces no picture and the item stays.
        if (InField(col, row)) BlastGrid[static_cast<size_t>(CellIndex(col, row))] = bcStop;
        break;
      }
      const auto cell = static_cast<size_t>(CellIndex(col, row));
      // With Power 2, distance 1 gets the middle piece and distance 2 the end piece.
      BlastGrid[cell] = MergeBlast(BlastGrid[cell], d == b.Power ? ray.end : ray.middle, ray.end);
      // BombMap holds the bomb's index plus one, so 1 queues bomb 0 and 0 means no bomb.
      if (BombMap[cell] != 0) {
        // The ray goes on past the bomb it sets off.
        chain.Push(BombMap[cell] - 1);
        BombMap[cell] = 0;
      }
    }
  }
}

void SetBlastTexels(TBlastEffect& e, int uL, int uR) {
  const int vT = (e.EffectType + 1) * 32;
  // The bottom edge is held at 255: type 6 starts at 224 and would otherwise end at 256.
  const int vB = vT + 32 > 255 ? 255 : vT + 32;
  SetQuadTexels(e.Quad, uL, vT, uR, vB);
}

}  // namespace

// An up end crossed by a longer upward ray becomes bcVertical, because the cell equals that ray's
// end and takes its middle piece. An up end met by a downward ray also becomes bcVertical, while
// crossing axes give bcCentre.
uint8_t MergeBlast(uint8_t cell, uint8_t piece, uint8_t end) {
  if (cell == bcNone || cell == end) return piece;
  const bool vertical = end == bcUpEnd || end == bcDownEnd;
  if (vertical && (cell == bcVertical || cell == bcUpEnd || cell == bcDownEnd)) return bcVertical;
  if (!vertical && (cell == bcHorizontal || cell == bcLeftEnd || cell == bcRightEnd)) return bcHorizontal;
  return bcCentre;
}

void ExplodeBomb(int32_t index) {
  if (index < 0 || index >= MaxBombs) return;
  BlastGrid.fill(bcNone);
  TChainQueue chain;
  TBomb* b = &Bombs[static_cast<size_t>(index)];
  // Cleared before any ray is cast, or a chained bomb's ray crossing this cell would queue the
  // same bomb again.
  if (InField(b->Col, b->Row)) BombMap[static_cast<size_t>(CellIndex(b->Col, b->Row))] = 0;
  TakeOffField(*b);
  for (;;) {
    if (InField(b->Col, b->Row)) CastRays(*b, chain);
    if (chain.Empty()) break;
    const int32_t next = chain.Pop();
    if (next < 0 || next >= MaxBombs) continue;
    b = &Bombs[static_cast<size_t>(next)];
    TakeOffField(*b);
  }
  for (int32_t row = 1; row <= FieldRows - 2; ++row) {
    for (int32_t col = 1; col <= FieldCols - 2; ++col) {
      const auto cell = static_cast<size_t>(CellIndex(col, row));
      const uint8_t code = BlastGrid[cell];
      if (code == bcCentre) {
        AddBlastEffect(static_cast<uint8_t>(col), static_cast<uint8_t>(row), 0);
      } else if (code >= bcVertical && code <= bcRightEnd) {
        AddBlastEffect(static_cast<uint8_t>(col), static_cast<uint8_t>(row), code);
      } else if (code == bcStop && FieldMap[cell] == tiSoftBlock) {
        // The first burning stage; TickBurningBlocks takes it from here to floor.
        FieldMap[cell] = tiBurnFirst;
      }
    }
  }
}

void AddBlastEffect(uint8_t col, uint8_t row, uint8_t effectType) {
  for (TBlastEffect& e : BlastEffects) {
    if (e.Active != 0) continue;
    e.Col = col;
    e.Row = row;
    e.EffectType = effectType;
    e.Age = 0;
    e.Active = 1;
    const auto left = static_cast<float>(col * CellSize);
    const auto top = static_cast<float>(row * CellSize);
    SetRectQuad(e.Quad, left, top, left + CellSize, top + CellSize, 0, 0, 0, 0, 0xFFFFFFFFu);
    // Needs EffectType set above, and replaces the zero texels just written.
    SetBlastTexels(e, 0, 32);
    return;
  }
}

void TickBlastEffects() {
  for (TBlastEffect& e : BlastEffects) {
    if (e.Active == 0) continue;
    // Age goes from 0 to 16, so a picture can hit on 16 calls and is freed on the next.
    if (e.Age >= 16) {
      e.Active = 0;
      continue;
    }
    // The second picture from the third frame shown to the fifteenth.
    if (e.Age == 1) SetBlastTexels(e, 32, 64);
    if (e.Age == 14) SetBlastTexels(e, 0, 32);
    ++e.Age;
    if (!RoundRunning) continue;
    for (TPlayer& p : Players) {
      // X and Y are the character's centre, so it is hit in one cell at a time. Testing for
      // psPlaying keeps a second blast from restarting the death count.
      if (p.State == psPlaying && p.X / CellSize == e.Col && p.Y / CellSize == e.Row) {
        p.State = psDying;
        p.Counter = 0;
      }
    }
  }
}
