// zindrel.bmp: the bomb, its last-fuse flash and the blast pieces.
#include <cmath>

#include "Draw.h"
#include "Fire.h"
#include "Generator.h"

namespace {

// The bomb sits low in its cell: the pulse stretches it sideways and upwards
// from the bottom edge, so the margin is left at the top.
constexpr double BallX = 15.5, BallY = 18.5, BallR = 11.5;

void DrawFuse(Image& img, bool lit) {
  const Rgb capDark = Hex(0x50586c), cap = Hex(0x8890a8), capHi = Hex(0xc4cadc), outline = Hex(0x10101c);
  // Metal cap on top of the ball.
  for (int x = 17; x <= 22; ++x)
    for (int y = 5; y <= 9; ++y) {
      Rgb c = cap;
      if (x == 17 || x == 22 || y == 5)
        c = outline;
      else if (x == 18)
        c = capHi;
      else if (x == 21)
        c = capDark;
      img.Set(x, y, c);
    }
  // The cord curls up to the right.
  const Rgb cord = Hex(0xe8d8b0), cordDark = Hex(0xa08c64);
  const int path[][2] = {{20, 4}, {21, 4}, {22, 3}, {23, 3}, {24, 4}};
  for (const auto& p : path) {
    img.Set(p[0], p[1], cord);
    img.Set(p[0], p[1] + 1, cordDark);
  }
  // The spark.
  const Rgb hot = lit ? Hex(0xffffff) : Hex(0xfff6c8), mid = Hex(0xffc83c), rim = Hex(0xf0641c);
  const int sx = 26, sy = 4;
  const int star[][2] = {{0, -2}, {0, 2}, {-2, 0}, {2, 0}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
  for (const auto& p : star) img.Set(sx + p[0], sy + p[1], rim);
  for (int d = -1; d <= 1; ++d) {
    img.Set(sx + d, sy, mid);
    img.Set(sx, sy + d, mid);
  }
  img.Set(sx, sy, hot);
  if (lit) {
    const int rays[][2] = {{3, 0}, {-3, 0}, {2, -2}, {-2, -2}, {2, 2}, {-2, 2}};
    for (const auto& p : rays) img.Set(sx + p[0], sy + p[1], mid);
  }
}

Image Bomb() {
  Image img(Cell, Cell);
  const Rgb tones[5] = {Hex(0x1c1e34), Hex(0x2c3050), Hex(0x444a74), Hex(0x7a84b4), Hex(0xe8ecff)};
  DrawBall(img, BallX, BallY, BallR, tones, Hex(0x0a0a14));
  DrawFuse(img, false);
  return img;
}

// The moment before the blast: the ball glows and the spark flares.
Image LastFuse() {
  Image img(Cell, Cell);
  const Rgb tones[5] = {Hex(0xa01c1c), Hex(0xdc3c24), Hex(0xff7c3c), Hex(0xffc878), Hex(0xffffff)};
  DrawBall(img, BallX, BallY, BallR, tones, Hex(0x4a0808));
  DrawFuse(img, true);
  return img.Outlined(Hex(0xfff0a0), false);
}

// Blast pieces are cut from one continuous flame: every piece measures the
// distance to the skeleton of its rays, and the ragged edge depends only on
// the position along the ray (repeating every cell), so pieces laid side by
// side meet exactly.
enum class Piece { Centre, Vertical, UpEnd, DownEnd, Horizontal, LeftEnd, RightEnd };

// Flame tongues along one side of a ray; `along` is taken modulo one cell.
double Tongues(double along, int side) {
  struct Bump {
    double at, height, width;
  };
  static constexpr Bump bumps[2][5] = {
      {{2, 2.2, 3.5}, {9, 1.2, 2.5}, {14.5, 2.8, 3.5}, {22, 1.4, 3.0}, {27.5, 2.4, 3.2}},
      {{5.5, 2.6, 3.5}, {12, 1.4, 3.0}, {18.5, 2.4, 3.2}, {24.5, 1.0, 2.5}, {30, 2.2, 3.2}},
  };
  double v = 0;
  for (const Bump& b : bumps[side]) {
    double d = std::fmod(std::abs(along - b.at), 32.0);
    d = std::min(d, 32.0 - d);
    if (d < b.width) v = std::max(v, b.height * (1 - (d / b.width) * (d / b.width)));
  }
  return v;
}

// 0 outside the flame, 1 on its axis.
double BlastValue(Piece p, double x, double y, double radius) {
  const double c = 16.0;
  auto ray = [&](double across, double along, double from, double to) {
    const int side = across < 0 ? 0 : 1;
    const double a = std::clamp(along, from, to);
    const double r = radius - 1.0 + Tongues(a, side);
    const double d = std::hypot(across, along - a);
    return d < r ? 1.0 - d / r : 0.0;
  };
  // An end rounds off this far short of the cell's far edge.
  const double endStop = radius + 2.5;
  switch (p) {
    case Piece::Vertical:
      return ray(x - c, y, -100, 100);
    case Piece::Horizontal:
      return ray(y - c, x, -100, 100);
    case Piece::UpEnd:
      return ray(x - c, y, endStop, 100);
    case Piece::DownEnd:
      return ray(x - c, y, -100, 32 - endStop);
    case Piece::LeftEnd:
      return ray(y - c, x, endStop, 100);
    case Piece::RightEnd:
      return ray(y - c, x, -100, 32 - endStop);
    case Piece::Centre: {
      const double arms = std::max(ray(x - c, y, -100, 100), ray(y - c, x, -100, 100));
      // A burst with eight points, along the arms and between them.
      const double angle = std::atan2(y - c, x - c);
      const double spikes = std::pow(std::abs(std::cos(4 * angle)), 3.0);
      const double burst = radius + 3.0 + 3.0 * spikes;
      const double d = std::hypot(x - c, y - c);
      return std::max(arms, d < burst ? 1.0 - d / burst : 0.0);
    }
  }
  return 0;
}

Image BlastPiece(Piece p, bool full) {
  Image img(Cell, Cell);
  const double radius = full ? 11.5 : 8.5;
  // Where each colour of the fire ramp begins, from the rim inwards.
  const double fullBands[6] = {0.10, 0.24, 0.40, 0.55, 0.70, 0.84};
  const double thinBands[6] = {0.14, 0.32, 0.50, 0.66, 0.82, 0.95};
  const double* bands = full ? fullBands : thinBands;
  for (int y = 0; y < Cell; ++y)
    for (int x = 0; x < Cell; ++x) {
      const double v = BlastValue(p, x + 0.5, y + 0.5, radius);
      if (v <= 0) continue;
      int i = 0;
      while (i < 6 && v >= bands[i]) ++i;
      img.Set(x, y, FireRamp[i]);
    }
  return img;
}

}  // namespace

// The bomb with its spark, ringed in pale light so that it stands out on a dark panel
// as well as on a light one.
Image MakeIconPicture() { return Bomb().Outlined(Hex(0xfff0a0), true); }

Image MakeBombTexture() {
  Image t(TextureSize, TextureSize);
  t.Paste(Bomb(), 0, 0);
  t.Paste(LastFuse(), 96, 0);
  const Piece order[7] = {Piece::Centre,     Piece::Vertical, Piece::UpEnd,   Piece::DownEnd,
                          Piece::Horizontal, Piece::LeftEnd,  Piece::RightEnd};
  for (int k = 0; k < 7; ++k) {
    t.Paste(BlastPiece(order[k], false), 0, (k + 1) * Cell);
    t.Paste(BlastPiece(order[k], true), Cell, (k + 1) * Cell);
  }
  return t;
}
