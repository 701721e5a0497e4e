#include "screens/TitleScenery.h"

#include <array>

#include "common/Graphics.h"
#include "common/Quad.h"

namespace {

constexpr int Cols = 19, Rows = 15, Cell = 32;
// The arena is 608 pixels wide: centred in the window.
constexpr int Left = (TDevice::Width - Cols * Cell) / 2;
constexpr int FuseFrames = 90, BlastFrames = 17, Power = 2;

struct TSceneryBomb {
  int Col, Row;
  int32_t Start;  // the frame of the loop it is laid in
};
// Where and when bombs go off: on floor cells, spread over the loop and the field.
constexpr std::array<TSceneryBomb, 5> Plan = {{{3, 11, 0}, {15, 3, 50}, {9, 7, 100}, {5, 3, 150}, {13, 11, 190}}};

bool Hard(int col, int row) {
  return col == 0 || row == 0 || col == Cols - 1 || row == Rows - 1 || (col % 2 == 0 && row % 2 == 0);
}

// A fixed scatter of soft blocks, kept clear of the bombs' reach.
bool Soft(int col, int row) {
  if (Hard(col, row)) return false;
  for (const TSceneryBomb& b : Plan) {
    if ((col == b.Col && row >= b.Row - Power - 1 && row <= b.Row + Power + 1) ||
        (row == b.Row && col >= b.Col - Power - 1 && col <= b.Col + Power + 1)) {
      return false;
    }
  }
  return (col * 7 + row * 13) % 5 == 0;
}

// Frames since the bomb was laid, in the loop.
int32_t Age(const TSceneryBomb& b, int32_t frame) {
  return ((frame - b.Start) % SceneryLoopFrames + SceneryLoopFrames) % SceneryLoopFrames;
}

void Draw(TDevice& dx, float left, float top, float right, float bottom, int uL, int vT, int uR, int vB,
          uint32_t diffuse) {
  TQuad q{};
  SetRectQuad(q, left, top, right, bottom, uL, vT, uR, vB, diffuse);
  DrawQuad(dx, q);
}

}  // namespace

int TitleSceneryBlastAt(int32_t frame, int col, int row) {
  for (const TSceneryBomb& b : Plan) {
    const int32_t age = Age(b, frame);
    if (age < FuseFrames || age >= FuseFrames + BlastFrames) continue;
    if (col == b.Col && row == b.Row) return 0;
    const int dc = col - b.Col, dr = row - b.Row;
    if (dc != 0 && dr != 0) continue;
    const int d = dc != 0 ? (dc < 0 ? -dc : dc) : (dr < 0 ? -dr : dr);
    if (d > Power) continue;
    // A ray stops at a hard block in its way.
    bool blocked = false;
    for (int i = 1; i <= d; ++i) {
      blocked = blocked || Hard(b.Col + (dc > 0 ? i : dc < 0 ? -i : 0), b.Row + (dr > 0 ? i : dr < 0 ? -i : 0));
    }
    if (blocked) continue;
    const bool end = d == Power;
    if (dr < 0) return end ? 2 : 1;
    if (dr > 0) return end ? 3 : 1;
    if (dc < 0) return end ? 5 : 4;
    return end ? 6 : 4;
  }
  return -1;
}

void DrawTitleScenery(TDevice& dx, int32_t frame, uint32_t alpha) {
  frame = ((frame % SceneryLoopFrames) + SceneryLoopFrames) % SceneryLoopFrames;
  const uint32_t diffuse = (alpha << 24) | 0x00FFFFFFu;
  SetDrawMode(dx, dmSprite);
  dx.SetTexture(0, TexField);
  for (int row = 0; row < Rows; ++row) {
    for (int col = 0; col < Cols; ++col) {
      const float x = static_cast<float>(Left + col * Cell), y = static_cast<float>(row * Cell);
      if (Hard(col, row) || Soft(col, row)) {
        // Blocks stand 8 pixels above their cells, over the row behind.
        const int u = Hard(col, row) ? 0 : 32;
        Draw(dx, x, y - 8, x + Cell, y + Cell, u, 0, u + 32, 40, diffuse);
      } else {
        Draw(dx, x, y, x + Cell, y + Cell, 64, 0, 96, 32, diffuse);
      }
    }
  }
  dx.SetTexture(0, TexBomb);
  for (const TSceneryBomb& b : Plan) {
    const int32_t age = Age(b, frame);
    if (age >= FuseFrames) continue;
    const float x = static_cast<float>(Left + b.Col * Cell), y = static_cast<float>(b.Row * Cell);
    // It swells and shrinks by two pixels, and shows its last fuse before it goes off.
    const float swell = (age / 8) % 2 == 0 ? 0.0f : 2.0f;
    const int u = age >= FuseFrames - 20 ? 96 : 0;
    Draw(dx, x - swell, y - swell, x + Cell + swell, y + Cell + swell, u, 0, u + 32, 32, diffuse);
  }
  for (int row = 0; row < Rows; ++row) {
    for (int col = 0; col < Cols; ++col) {
      const int piece = TitleSceneryBlastAt(frame, col, row);
      if (piece < 0) continue;
      const float x = static_cast<float>(Left + col * Cell), y = static_cast<float>(row * Cell);
      const int vT = (piece + 1) * 32, vB = piece == 6 ? 255 : vT + 32;
      const int u = (frame / 4) % 2 == 0 ? 0 : 32;
      Draw(dx, x, y, x + Cell, y + Cell, u, vT, u + 32, vB, diffuse);
    }
  }
}
