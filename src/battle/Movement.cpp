/*
 * Walks the characters in play by their held buttons, 2 pixels a step. A cell's centre lies at
 * remainder 16 on each axis, and a character moves along one axis only while centred on the other.
 * MovePlayers runs the frame in order: walk, pick up what lies in the cell reached, then update
 * the quads' place and pictures.
 */
#include "battle/Movement.h"

#include <initializer_list>

#include "battle/Field.h"
#include "common/PlayerQuads.h"

namespace {

// The second step is tried only if the first did not move, so one call moves the character along
// one axis at most.
bool StepPair(TPlayer& p, bool nudge) {
  // Facing along an axis tries the other axis first, so a held turn is taken as
  // soon as it can be.
  if (p.Facing == fcUp || p.Facing == fcDown) return StepHorizontal(p, nudge) || StepVertical(p, nudge);
  return StepVertical(p, nudge) || StepHorizontal(p, nudge);
}

void PickUpItem(TPlayer& p) {
  const int32_t col = p.X / CellSize;
  const int32_t row = p.Y / CellSize;
  if (!InField(col, row)) return;
  TItemCell& cell = ItemCells[CellIndex(col, row)];
  if (cell.Kind == ikExtraBomb && p.BombCapacity < 5) ++p.BombCapacity;
  if (cell.Kind == ikFireUp && p.Power < 5) ++p.Power;
  // The item is used up even when the character is already at the limit of 5.
  if (cell.Kind > ikNone) cell.Kind = ikNone;
}

void SetBodyColumn(TPlayer& p) {
  const float uL = Texel(p.WalkFrame * 32);
  const float uR = Texel(p.WalkFrame * 32 + 32);
  p.BodyQuad.V[0].tu = uL;
  p.BodyQuad.V[1].tu = uR;
  p.BodyQuad.V[2].tu = uL;
  p.BodyQuad.V[3].tu = uR;
}

void SetFacingRows(TPlayer& p) {
  // Facing is the row number in both the body and face pictures, so its values must match their
  // layout.
  const float vT = Texel(p.Facing * 32);
  const float vB = Texel(p.Facing * 32 + 32);
  for (TQuad* q : {&p.BodyQuad, &p.FaceQuad}) {
    q->V[0].tv = vT;
    q->V[1].tv = vT;
    q->V[2].tv = vB;
    q->V[3].tv = vB;
  }
}

void AnimateWalk(TPlayer& p, bool moved) {
  if (moved) {
    // A column lasts five moving frames, as Counter climbs from 0 to 4 before it turns.
    if (p.Counter < 4) {
      ++p.Counter;
    } else {
      p.Counter = 0;
      p.WalkFrame = static_cast<uint8_t>((p.WalkFrame + 1) % 3);
      // Column 0 is the standing picture, so walking alternates between 1 and 2.
      if (p.WalkFrame == 0) p.WalkFrame = 1;
    }
    SetBodyColumn(p);
  } else if (p.WalkFrame != 0) {
    // The first moving frame after a stop turns to column 1 at once.
    p.Counter = 6;
    p.WalkFrame = 0;
    SetBodyColumn(p);
  }
}

}  // namespace

bool StepVertical(TPlayer& p, bool nudge) {
  const int32_t xm = p.X % CellSize;
  const int32_t ym = p.Y % CellSize;
  const int32_t col = p.X / CellSize;
  const int32_t row = p.Y / CellSize;
  // Up wins over down, left over right.
  const bool up = (p.Held & btnUp) != 0;
  const bool down = !up && (p.Held & btnDown) != 0;
  bool result = false;
  if (up) {
    // Past the centre there is still room in the cell itself: at Y 52 the step to 50 needs no
    // check. At Y 48 the cell above must be free. When blocked, Y goes back to the centre.
    if (xm == 16 && (ym > 16 || CellFree(col, row - 1))) {
      p.Y -= 2;
      result = true;
    } else {
      p.Y = row * CellSize + 16;
    }
    p.Facing = fcUp;
  } else if (down) {
    if (xm == 16 && (ym < 16 || CellFree(col, row + 1))) {
      p.Y += 2;
      result = true;
    } else {
      p.Y = row * CellSize + 16;
    }
    p.Facing = fcDown;
  }
  if (!nudge || !(up || down)) return result;
  const int32_t beyond = up ? row - 1 : row + 1;
  // Slides an off-centre character towards an opening: at X 52 two nudges lead to 50 and 48, where
  // it can go up. Steps of 2 reach remainder 16 exactly only from an even position, which the
  // start cells and centres give.
  if (xm > 16 && CellFree(col, beyond)) {
    p.X -= 2;
    p.Facing = fcLeft;
    return true;
  }
  if (xm < 16 && CellFree(col, beyond)) {
    p.X += 2;
    p.Facing = fcRight;
    return true;
  }
  return result;
}

// The same rules as StepVertical with the axes swapped: ym must be 16 to move, and the nudge works
// on Y.
bool StepHorizontal(TPlayer& p, bool nudge) {
  const int32_t xm = p.X % CellSize;
  const int32_t ym = p.Y % CellSize;
  const int32_t col = p.X / CellSize;
  const int32_t row = p.Y / CellSize;
  const bool left = (p.Held & btnLeft) != 0;
  const bool right = !left && (p.Held & btnRight) != 0;
  bool result = false;
  if (left) {
    if (ym == 16 && (xm > 16 || CellFree(col - 1, row))) {
      p.X -= 2;
      result = true;
    } else {
      p.X = col * CellSize + 16;
    }
    p.Facing = fcLeft;
  } else if (right) {
    if (ym == 16 && (xm < 16 || CellFree(col + 1, row))) {
      p.X += 2;
      result = true;
    } else {
      p.X = col * CellSize + 16;
    }
    p.Facing = fcRight;
  }
  if (!nudge || !(left || right)) return result;
  const int32_t beyond = left ? col - 1 : col + 1;
  if (ym > 16 && CellFree(beyond, row)) {
    p.Y -= 2;
    p.Facing = fcUp;
    return true;
  }
  if (ym < 16 && CellFree(beyond, row)) {
    p.Y += 2;
    p.Facing = fcDown;
    return true;
  }
  return result;
}

// Two steps make up to 4 pixels a frame. Nudging is tried only when neither plain step moved, so
// it never adds to a normal walk. StepPair stands before the || so that the second step runs even
// after the first succeeded.
bool WalkPlayer(TPlayer& p) {
  bool moved = false;
  // Each pass is the step pair twice, Facing read anew before each.
  for (int step = 0; step < 2; ++step) moved = StepPair(p, false) || moved;
  if (!moved) {
    for (int step = 0; step < 2; ++step) moved = StepPair(p, true) || moved;
  }
  return moved;
}

void MovePlayers() {
  for (TPlayer& p : Players) {
    if (p.State != psPlaying) continue;
    const bool moved = WalkPlayer(p);
    PickUpItem(p);
    MovePlayerQuads(p);
    AnimateWalk(p, moved);
    SetFacingRows(p);
  }
}
