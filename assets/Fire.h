// Flame shapes shared by the burning blocks and the fire-up item.
#pragma once

#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "Image.h"

// A teardrop flame standing on (cx, baseY): a round foot of radius w/2 tapering
// to a tip h pixels up. Returns 0 outside, rising towards 1 on its axis.
inline double FlameValue(double x, double y, double cx, double baseY, double w, double h) {
  const double r = w / 2;
  const double footY = baseY - r;
  if (y >= footY) {  // the round foot
    const double d = std::hypot(x - cx, y - footY) / r;
    return d < 1 ? 1 - d : 0;
  }
  const double along = (footY - y) / (h - r);  // 0 at the foot's centre, 1 at the tip
  if (along >= 1) return 0;
  const double half = r * std::pow(1 - along, 0.8);
  const double d = std::abs(x - cx) / half;
  return d < 1 ? (1 - d) * (1 - 0.5 * along) : 0;
}

// Paints a flame value onto the picture with the fire ramp; `heat` shifts it
// towards the white end.
inline void PaintFire(Image& img, int x, int y, double v, double heat) {
  if (v <= 0) return;
  const double s = std::min(0.999, v * (1.0 + heat));
  const int levels = 6;
  int i = static_cast<int>(s * levels * 1.25);
  i = std::clamp(i, 0, levels);
  img.Set(x, y, FireRamp[i]);
}
