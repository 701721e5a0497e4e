// Small deterministic drawing helpers shared by the procedural pictures.
#pragma once

#include <cmath>
#include <cstdint>

#include "Image.h"

// A fixed hash of a position: the same texture every build, no random numbers.
inline uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Fills the ellipse with centre (cx, cy) and radii rx, ry given in half pixels,
// so even-sized shapes centre between pixels.
template <class F>
void ForEllipse(int cx2, int cy2, int rx2, int ry2, F f) {
  for (int y = (cy2 - ry2) / 2 - 1; y <= (cy2 + ry2) / 2 + 1; ++y)
    for (int x = (cx2 - rx2) / 2 - 1; x <= (cx2 + rx2) / 2 + 1; ++x) {
      const double dx = (2 * x + 1 - cx2) / static_cast<double>(rx2);
      const double dy = (2 * y + 1 - cy2) / static_cast<double>(ry2);
      if (dx * dx + dy * dy <= 1.0) f(x, y);
    }
}

// Fire, from its dark rim to its white heart.
inline constexpr Rgb FireRamp[] = {Hex(0x8c1c14), Hex(0xd83a18), Hex(0xf67a1c), Hex(0xfcb52c),
                                   Hex(0xffe45c), Hex(0xfff6c8), Hex(0xffffff)};

// A shaded ball lit from the upper left: `tones` run from the shadow side to
// the highlight, the last one the glint; the rim is `outline`.
inline void DrawBall(Image& img, double cx, double cy, double r, const Rgb (&tones)[5], Rgb outline) {
  const double lx = -0.52, ly = -0.62, lz = 0.59;
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      const double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
      const double d2 = nx * nx + ny * ny;
      if (d2 > 1.0) continue;
      if (d2 > (r - 1.1) * (r - 1.1) / (r * r)) {
        img.Set(x, y, outline);
        continue;
      }
      const double nz = std::sqrt(1.0 - d2);
      const double lit = nx * lx + ny * ly + nz * lz;
      int t = lit > 0.965 ? 4 : lit > 0.78 ? 3 : lit > 0.45 ? 2 : lit > 0.12 ? 1 : 0;
      // An ordered dither on the band edges softens the steps.
      if (t < 3 && ((x + y) & 1) && lit > (t == 0 ? 0.05 : t == 1 ? 0.38 : 0.7)) ++t;
      img.Set(x, y, tones[t]);
    }
}

// Scale2x: doubles a picture while rounding its diagonal steps, so glyphs
// authored small stay crisp pixel art at twice the size.
inline Image Scale2x(const Image& s) {
  Image out(s.W() * 2, s.H() * 2);
  for (int y = 0; y < s.H(); ++y)
    for (int x = 0; x < s.W(); ++x) {
      const Rgb p = s.Get(x, y), a = s.Get(x, y - 1), b = s.Get(x + 1, y), c = s.Get(x - 1, y), d = s.Get(x, y + 1);
      Rgb e0 = p, e1 = p, e2 = p, e3 = p;
      if (c == a && c != d && a != b) e0 = a;
      if (a == b && a != c && b != d) e1 = b;
      if (d == c && d != b && c != a) e2 = c;
      if (b == d && b != a && d != c) e3 = d;
      out.Set(2 * x, 2 * y, e0);
      out.Set(2 * x + 1, 2 * y, e1);
      out.Set(2 * x, 2 * y + 1, e2);
      out.Set(2 * x + 1, 2 * y + 1, e3);
    }
  return out;
}

// Smooth noise in 0..1: hashed values on a grid of `cell` pixels, blended.
inline double ValueNoise(double x, double y, double cell, uint32_t seed) {
  const double gx = x / cell, gy = y / cell;
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  const double fx = gx - ix, fy = gy - iy;
  auto v = [&](int i, int j) { return (Hash(i, j, seed) & 0xFFFF) / 65535.0; };
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
  const double bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}
