// The desktop icons, made from the game's own bomb.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Draw.h"
#include "Generator.h"

namespace {

// How much of the source span [a0, a1) falls in the unit cell starting at `cell`.
double Overlap(double a0, double a1, int cell) {
  return std::max(0.0, std::min(a1, cell + 1.0) - std::max(a0, static_cast<double>(cell)));
}

uint32_t Argb(Rgb c, int alpha) {
  return (uint32_t(alpha) << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

}  // namespace

std::vector<uint32_t> MakeIcon(const Image& picture, int size) {
  if (size < picture.W() || picture.W() != picture.H()) throw std::invalid_argument("an icon's picture must be square and no larger than the icon");
  // Doubling keeps the pixel art's edges; a size between two doublings is the larger
  // one averaged down, its key pixels counting as transparent.
  Image big = picture;
  while (big.W() < size) big = Scale2x(big);
  std::vector<uint32_t> out(static_cast<size_t>(size) * size);
  const double f = static_cast<double>(big.W()) / size;
  for (int oy = 0; oy < size; ++oy)
    for (int ox = 0; ox < size; ++ox) {
      const double x0 = ox * f, x1 = x0 + f, y0 = oy * f, y1 = y0 + f;
      double r = 0, g = 0, b = 0, cover = 0;
      for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
          if (!big.Opaque(x, y)) continue;
          const double w = Overlap(x0, x1, x) * Overlap(y0, y1, y);
          const Rgb c = big.Get(x, y);
          r += c.r * w;
          g += c.g * w;
          b += c.b * w;
          cover += w;
        }
      if (cover <= 0) continue;  // fully transparent
      auto channel = [cover](double v) { return static_cast<uint8_t>(std::lround(v / cover)); };
      const int alpha = static_cast<int>(std::lround(255 * cover / (f * f)));
      out[static_cast<size_t>(oy) * size + ox] = Argb(Rgb{channel(r), channel(g), channel(b)}, std::min(alpha, 255));
    }
  return out;
}
