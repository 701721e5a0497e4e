// item.bmp: the two pick-ups, as bevelled panels with a symbol.
#include <cmath>

#include "Draw.h"
#include "Fire.h"
#include "Generator.h"

namespace {

struct PanelColours {
  Rgb outline, hi, face, faceDark, lo;
};

// Colours each pixel by its distance from the nearest edge: outline at 0, bevel at 1 and 2,
// striped face further in.
Image Panel(const PanelColours& c) {
  Image p(Cell, Cell, c.face);
  for (int y = 0; y < Cell; ++y)
    for (int x = 0; x < Cell; ++x) {
      // In the bevel, min(x, y) == e means the nearest edge is the top or left, so (2, 10) gets
      // `hi`; ties at the corners also go to `hi`. On the face, sums x + y of 8 to 11 give a dark
      // stripe and 12 to 15 a plain one.
      const int e = std::min({x, y, Cell - 1 - x, Cell - 1 - y});
      Rgb col = c.face;
      if (e == 0)
        col = c.outline;
      else if (e <= 2)
        col = (std::min(x, y) == e) ? c.hi : c.lo;
      else if (((x + y) / 4) % 2 == 0)
        col = c.faceDark;  // diagonal stripes
      p.Set(x, y, col);
    }
  // Corners rounded into the outline.
  for (auto [x, y] : {std::pair{1, 1}, {Cell - 2, 1}, {1, Cell - 2}, {Cell - 2, Cell - 2}}) p.Set(x, y, c.outline);
  return p;
}

// Blits `icon` with a dark outline and a drop shadow onto the panel.
void PlaceIcon(Image& panel, const Image& icon, int x, int y, Rgb outline, Rgb shadow) {
  // Outlined keeps the icon's size, so art needs a free pixel beside it to get a border there.
  const Image o = icon.Outlined(outline, true);
  Image sh(o.W(), o.H());
  for (int j = 0; j < o.H(); ++j)
    for (int i = 0; i < o.W(); ++i)
      if (o.Opaque(i, j)) sh.Set(i, j, shadow);
  // The shadow goes down first, so the icon covers all but its lower right fringe.
  panel.Blit(sh, x + 1, y + 1);
  panel.Blit(o, x, y);
}

Image ExtraBomb() {
  // Positional, in the order of the PanelColours fields.
  Image p = Panel({Hex(0x101838), Hex(0x8cb4ff), Hex(0x3462d0), Hex(0x2c54b8), Hex(0x1c3480)});
  Image icon(22, 22);
  const Rgb tones[5] = {Hex(0x1c1e34), Hex(0x2c3050), Hex(0x444a74), Hex(0x7a84b4), Hex(0xe8ecff)};
  DrawBall(icon, 9.5, 12.5, 8.5, tones, Hex(0x0a0a14));
  // Cap, cord and spark.
  icon.Fill(11, 2, 15, 5, Hex(0x8890a8));
  icon.Set(11, 2, Hex(0xc4cadc));
  icon.Set(14, 4, Hex(0x50586c));
  icon.Set(15, 1, Hex(0xe8d8b0));
  icon.Set(16, 1, Hex(0xe8d8b0));
  icon.Set(17, 0, Hex(0xe8d8b0));
  icon.Set(19, 0, Hex(0xfff6c8));
  icon.Set(18, 0, Hex(0xffb52c));
  icon.Set(20, 0, Hex(0xffb52c));
  icon.Set(19, 1, Hex(0xffb52c));
  PlaceIcon(p, icon, 5, 5, Hex(0x0a0a14), Hex(0x1c3480));
  // A plus sign: one more bomb.
  Image plus(7, 7);
  plus.Fill(2, 0, 5, 7, Hex(0xffffff));
  plus.Fill(0, 2, 7, 5, Hex(0xffffff));
  // The yellow core is one pixel inside the white cross, so it must be drawn after it.
  plus.Fill(3, 1, 4, 6, Hex(0xffe45c));
  plus.Fill(1, 3, 6, 4, Hex(0xffe45c));
  PlaceIcon(p, plus, 21, 20, Hex(0x10101c), Hex(0x1c3480));
  return p;
}

Image FireUp() {
  Image p = Panel({Hex(0x3a0c0c), Hex(0xffa47c), Hex(0xd23c24), Hex(0xbc321e), Hex(0x801c14)});
  Image icon(20, 24);
  for (int y = 0; y < icon.H(); ++y)
    for (int x = 0; x < icon.W(); ++x) {
      // A main tongue with a lean, and two smaller ones leaning outwards.
      const double lean = 1.6 * std::sin((23.5 - y) * 0.22);
      // The lean is zero at the base, since y + 0.5 is 23.5 or less above it, and bends one way,
      // then back, higher up.
      double v = FlameValue(x + 0.5 - lean, y + 0.5, 10, 23.5, 15, 24);
      // Adding to x moves the tongue left, a pixel for every four rows up; the next one subtracts
      // and moves right. The maximum merges the three into one flame.
      v = std::max(v, FlameValue(x + 0.5 + (23.5 - y) * 0.25, y + 0.5, 5, 23.5, 8, 14));
      v = std::max(v, FlameValue(x + 0.5 - (23.5 - y) * 0.3, y + 0.5, 15, 23.5, 7, 12));
      // Pixels with v at or below 0 stay key and show the panel. Ramp entry 0 is never used: v =
      // 0.1 gives 1, v = 0.4 gives 4, and from 0.67 up it is 6.
      if (v > 0) icon.Set(x, y, FireRamp[std::clamp(1 + static_cast<int>(v * 7.5), 1, 6)]);
    }
  PlaceIcon(p, icon, 6, 4, Hex(0x3a0c0c), Hex(0x801c14));
  // An up arrow: a longer reach.
  Image arrow(7, 7);
  const Rgb w = Hex(0xffffff);
  // The head widens by two pixels a row, 1, 3, 5, 7, filling the icon's width just above the
  // shaft.
  for (int y = 0; y < 4; ++y)
    for (int x = 3 - y; x <= 3 + y; ++x) arrow.Set(x, y, w);
  arrow.Fill(2, 4, 5, 7, w);
  PlaceIcon(p, arrow, 22, 19, Hex(0x10101c), Hex(0x801c14));
  return p;
}

}  // namespace

Image MakeItemTexture() {
  Image t(TextureSize, TextureSize);
  // The scenes in Sheet.cpp read the left cell for 'e' and the next for 'p', so this order must
  // match them.
  t.Paste(ExtraBomb(), 0, 0);
  t.Paste(FireUp(), Cell, 0);
  return t;
}
