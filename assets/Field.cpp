// The arena floor, the blocks with their burning stages and the shadow mark.
#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "Fire.h"
#include "Generator.h"

namespace {

// Grass, mown in a checker of cells so the grid can be counted at a glance.
constexpr Rgb GrassLight = Hex(0x7cb454), GrassDark = Hex(0x6ca44c);
constexpr Rgb BladeDark = Hex(0x4f8a3c), BladeLight = Hex(0x98c86c);

// One floor cell at cell coordinates (cx, cy); `outside` darkens the ground
// beyond the field.
void DrawFloorCell(Image& img, int cx, int cy, bool outside) {
  const bool light = (cx + cy) % 2 == 0;
  Rgb base = light ? GrassLight : GrassDark;
  Rgb dark = BladeDark, hi = BladeLight;
  if (outside) {
    base = Hex(0x44603a);
    dark = Hex(0x34492c);
    hi = Hex(0x547048);
  }
  const int x0 = cx * Cell, y0 = cy * Cell;
  for (int j = 0; j < Cell; ++j)
    for (int i = 0; i < Cell; ++i) {
      Rgb c = base;
      if (j == Cell - 1 || i == Cell - 1) c = Mix(base, dark, 110);  // soft seam between cells
      if (j == 0 || i == 0) c = Mix(base, hi, 70);
      img.Set(x0 + i, y0 + j, c);
    }
  // Tufts: a few small V-shaped blades placed by hash, kept off the seams.
  const uint32_t seed = static_cast<uint32_t>(cx * 131 + cy * 977);
  for (int k = 0; k < 7; ++k) {
    const uint32_t h = Hash(k, 7, seed);
    const int tx = 3 + static_cast<int>(h % 25);
    const int ty = 4 + static_cast<int>((h >> 8) % 24);
    img.Set(x0 + tx, y0 + ty, dark);
    img.Set(x0 + tx - 1, y0 + ty - 1, dark);
    img.Set(x0 + tx + 1, y0 + ty - 1, dark);
    if ((h >> 16) & 1) img.Set(x0 + tx, y0 + ty - 2, hi);
  }
  for (int k = 0; k < 5; ++k) {
    const uint32_t h = Hash(k, 11, seed);
    img.Set(x0 + 2 + static_cast<int>(h % 28), y0 + 2 + static_cast<int>((h >> 8) % 28), hi);
  }
}

// The blocks are seen from above and a little in front: rows 0..31 of the
// 32x40 picture are the top face, rows 32..39 the front face.
constexpr int BlockW = 32, BlockH = 40, TopH = 32;

Image HardBlock() {
  const Rgb outline = Hex(0x282a3a), hi = Hex(0xd4dae6), light = Hex(0xaab2c4), mid = Hex(0x8a92a8),
            dark = Hex(0x5e647c), front = Hex(0x6a7088), frontDark = Hex(0x4a4e64);
  Image b(BlockW, BlockH, light);
  for (int y = 0; y < BlockH; ++y)
    for (int x = 0; x < BlockW; ++x) {
      Rgb c = light;
      if (y < TopH) {
        // Bevelled top: light upper-left edges, dark lower-right ones.
        const int e = std::min({x, y, BlockW - 1 - x, TopH - 1 - y});
        if (e < 3) c = (std::min(x, y) == e) ? hi : mid;
        if (x >= 8 && x < 24 && y >= 8 && y < 24) {
          // A sunken square plate in the middle.
          c = mid;
          if (x == 8 || y == 8) c = dark;
          if (x == 23 || y == 23) c = hi;
        }
      } else {
        c = front;
        if (y == TopH) c = mid;
        if (y >= BlockH - 3) c = frontDark;
        if ((x % 8) == 7 && y > TopH) c = frontDark;
      }
      b.Set(x, y, c);
    }
  // Rivets in the four corners of the top face.
  for (int cy : {4, 26})
    for (int cx : {4, 26}) {
      b.Set(cx, cy, hi);
      b.Set(cx + 1, cy, light);
      b.Set(cx, cy + 1, light);
      b.Set(cx + 1, cy + 1, dark);
    }
  // Outline around the silhouette and along the edge between the faces.
  for (int x = 0; x < BlockW; ++x) {
    b.Set(x, 0, outline);
    b.Set(x, BlockH - 1, outline);
    b.Set(x, TopH - 1, Mix(dark, outline, 128));
  }
  for (int y = 0; y < BlockH; ++y) {
    b.Set(0, y, outline);
    b.Set(BlockW - 1, y, outline);
  }
  b.Set(0, 0, Key);
  b.Set(BlockW - 1, 0, Key);
  return b;
}

constexpr Rgb WoodOutline = Hex(0x3e2418), WoodHi = Hex(0xf0c080), WoodLight = Hex(0xd89a5a), WoodMid = Hex(0xb87840),
              WoodDark = Hex(0x8a5430), WoodDeep = Hex(0x643a22);

Image SoftBlock() {
  Image b(BlockW, BlockH, WoodLight);
  for (int y = 0; y < BlockH; ++y)
    for (int x = 0; x < BlockW; ++x) {
      Rgb c;
      if (y < TopH) {
        const bool frame = x < 4 || x >= BlockW - 4 || y < 4 || y >= TopH - 4;
        if (frame) {
          c = WoodMid;
          if (x == 1 || y == 1) c = WoodHi;
          if (x == BlockW - 2 || y == TopH - 2) c = WoodDark;
          if ((x == 4 || x == BlockW - 5) && y >= 4 && y < TopH - 4) c = WoodDark;
          if ((y == 4 || y == TopH - 5) && x >= 4 && x < BlockW - 4) c = WoodDark;
        } else {
          // Planks inside the frame, with a little grain.
          const int py = (y - 5) % 6;
          c = (py == 5) ? WoodDark : WoodLight;
          if (py == 0) c = WoodHi;
          if (py != 5 && Hash(x / 3, y, 17) % 9 == 0) c = WoodMid;
        }
        // Diagonal brace across the planks.
        const int d = (x - 4) - (y - 4);
        if (x >= 5 && x < BlockW - 5 && y >= 5 && y < TopH - 5 && d >= -2 && d <= 2) {
          c = (d == -2) ? WoodHi : (d == 2 ? WoodDark : WoodMid);
        }
      } else {
        c = WoodMid;
        if (y == TopH) c = WoodLight;
        if (y >= BlockH - 3) c = WoodDark;
        if ((x % 8) == 0 && y > TopH) c = WoodDark;
      }
      b.Set(x, y, c);
    }
  for (int cy : {2, TopH - 3})
    for (int cx : {2, BlockW - 3}) b.Set(cx, cy, WoodDeep);
  for (int x = 0; x < BlockW; ++x) {
    b.Set(x, 0, WoodOutline);
    b.Set(x, BlockH - 1, WoodOutline);
    b.Set(x, TopH - 1, WoodDeep);
  }
  for (int y = 0; y < BlockH; ++y) {
    b.Set(0, y, WoodOutline);
    b.Set(BlockW - 1, y, WoodOutline);
  }
  b.Set(0, 0, Key);
  b.Set(BlockW - 1, 0, Key);
  return b;
}

// The crate breaking up: `stage` 1..3, more of it burnt away each time.
Image BurningBlock(const Image& crate, int stage) {
  Image b(BlockW, BlockH);
  const Rgb charred = Hex(0x3a2620), soot = Hex(0x24180f), glow = Hex(0xe04a18), ember = Hex(0xffa030);
  for (int y = 0; y < BlockH; ++y)
    for (int x = 0; x < BlockW; ++x) {
      if (!crate.Opaque(x, y)) continue;
      // What is left sinks as it burns, with a ragged top edge.
      const int rag = static_cast<int>(ValueNoise(x, 0, 3, 31 + stage) * 5);
      const int topLine = stage == 1 ? 0 : (stage == 2 ? 12 + rag : 29 + rag);
      if (y < topLine) continue;
      Rgb c = crate.Get(x, y);
      // Blotches of char spreading through the wood.
      const double n = ValueNoise(x, y, 4, 5) * 0.7 + ValueNoise(x, y, 2, 9) * 0.3;
      const double burnt = stage == 1 ? 0.62 : (stage == 2 ? 0.35 : 0.0);
      if (n > burnt) c = Mix(c, charred, std::min(256, static_cast<int>((n - burnt) * 900)));
      if (stage > 1 && y <= topLine + 1) c = soot;
      // Glowing seams where the char is deepest.
      if (stage > 1 && n > 0.72 && n < 0.76) c = glow;
      if (stage == 3 && n < 0.3) c = Hex(0x6a5a52);  // ash
      b.Set(x, y, c);
    }
  for (int k = 0; k < 5 * stage; ++k) {
    const uint32_t h = Hash(k, stage, 77);
    const int x = 2 + static_cast<int>(h % 28), y = 10 + static_cast<int>((h >> 8) % 29);
    if (b.Opaque(x, y)) b.Set(x, y, (h >> 20) & 1 ? ember : glow);
  }
  // Flames: licking up through the crate, tall while it breaks up, dying at the end.
  struct Flame {
    double cx, base, w, h;
  };
  const Flame flames[3][4] = {
      {{8, 24, 9, 20}, {17, 20, 11, 19}, {25, 26, 8, 16}, {15, 36, 7, 9}},
      {{7, 36, 12, 28}, {17, 32, 15, 31}, {26, 38, 11, 24}, {12, 40, 8, 14}},
      {{11, 40, 8, 13}, {21, 40, 7, 9}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (int y = 0; y < BlockH; ++y)
    for (int x = 0; x < BlockW; ++x) {
      double v = 0;
      for (const Flame& f : flames[stage - 1])
        if (f.w > 0) {
          const double wobble = 0.8 * std::sin(y * 0.9 + f.cx);
          v = std::max(v, FlameValue(x + 0.5 + wobble, y + 0.5, f.cx, f.base, f.w, f.h));
        }
      if (v > 0) PaintFire(b, x, y, v, stage == 2 ? 0.25 : 0.0);
    }
  if (stage == 3) {
    // A column of smoke rising from what is left, thinning as it goes.
    const Rgb smokeLo = Hex(0x6e6a76), smoke = Hex(0x9a96a2), smokeHi = Hex(0xc8c4d0);
    const double puffs[3][3] = {{14.5, 23.5, 5.2}, {18.5, 15.5, 4.2}, {15.5, 8.5, 3.2}};
    Image cloud(BlockW, BlockH);
    for (const auto& p : puffs)
      for (int y = 0; y < BlockH; ++y)
        for (int x = 0; x < BlockW; ++x) {
          const double dx = x + 0.5 - p[0], dy = y + 0.5 - p[1];
          const double d = std::hypot(dx, dy) / p[2];
          if (d > 1) continue;
          // Lit from the upper left, like everything else.
          const double lit = -(dx + dy) / p[2];
          // The rim is dithered so the puff looks soft and thin.
          if (d > 0.7 && (x + y) % 2) continue;
          cloud.Set(x, y, lit > 0.5 ? smokeHi : (lit < -0.4 ? smokeLo : smoke));
        }
    b.Blit(cloud, 0, 0);
  }
  return b;
}

// A dark patch under the feet, solid in the middle and dithered at the rim.
Image Shadow() {
  Image s(Cell, Cell);
  const Rgb core = Hex(0x263020), rim = Hex(0x36442e);
  ForEllipse(32, 2 * 25, 2 * 11, 2 * 5, [&](int x, int y) {
    const double dx = (x + 0.5 - 16) / 11.0, dy = (y + 0.5 - 25) / 5.0;
    const double d = dx * dx + dy * dy;
    if (d < 0.55)
      s.Set(x, y, core);
    else if (d < 0.8 || (x + y) % 2 == 0)
      s.Set(x, y, rim);
  });
  return s;
}

}  // namespace

// The walls and pillars never move, so the floor can carry their shadows:
// light comes from the upper left, so they fall on the cells below and to the
// right.
bool AlwaysHard(int cx, int cy) {
  if (cx < 0 || cy < 0 || cx >= FieldCols || cy >= FieldRows) return false;
  return cx == 0 || cy == 0 || cx == FieldCols - 1 || cy == FieldRows - 1 || (cx % 2 == 0 && cy % 2 == 0);
}

void DarkenRect(Image& img, int x0, int y0, int x1, int y1) {
  const Rgb shade = Hex(0x1c3014);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) img.Set(x, y, Mix(img.Get(x, y), shade, 84));
}

Image MakeArenaFloor() {
  Image img(ArenaW, ArenaH);
  for (int cy = 0; cy < ArenaH / Cell; ++cy)
    for (int cx = 0; cx < ArenaW / Cell; ++cx) DrawFloorCell(img, cx, cy, cx >= FieldCols || cy >= FieldRows);
  for (int cy = 0; cy < FieldRows; ++cy)
    for (int cx = 0; cx < FieldCols; ++cx) {
      if (AlwaysHard(cx, cy)) continue;
      const int x0 = cx * Cell, y0 = cy * Cell;
      const bool above = AlwaysHard(cx, cy - 1), left = AlwaysHard(cx - 1, cy);
      if (above) DarkenRect(img, x0 + (left ? 3 : 0), y0, x0 + Cell, y0 + 3);
      if (left) DarkenRect(img, x0, y0, x0 + 3, y0 + Cell);
      // The corner of a pillar up and to the left.
      if (!above && !left && AlwaysHard(cx - 1, cy - 1)) DarkenRect(img, x0, y0, x0 + 3, y0 + 3);
    }
  return img;
}

std::array<Image, 6> SplitArenaFloor(const Image& arena) {
  std::array<Image, 6> out;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) out[3 * r + c] = arena.Crop(c * TextureSize, r * TextureSize, TextureSize, TextureSize);
  return out;
}

Image MakeFieldTexture(const Image& arena) {
  Image t(TextureSize, TextureSize);
  const Image crate = SoftBlock();
  t.Paste(HardBlock(), 0, 0);
  t.Paste(crate, 32, 0);
  for (int s = 1; s <= 3; ++s) t.Paste(BurningBlock(crate, s), 32, 40 * s);
  // The stand-alone floor tile is an inner cell of the arena floor, one that
  // no pillar shades.
  t.Paste(arena.Crop(3 * Cell, 3 * Cell, Cell, Cell), 64, 0);
  t.Paste(Shadow(), 96, 0);
  return t;
}
