// The contact sheet: every picture at 2x over a checkerboard, then scenes put
// together from the pieces with the game's own layering, so the art can be
// judged where it is used.
#include <cmath>

#include "Generator.h"

namespace {

Image Checker(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Set(x, y, ((x / 8 + y / 8) % 2) ? Hex(0x9a9aa6) : Hex(0x6e6e7a));
  return img;
}

Image Zoom(const Image& src, int k) {
  Image out(src.W() * k, src.H() * k);
  for (int y = 0; y < out.H(); ++y)
    for (int x = 0; x < out.W(); ++x) out.Set(x, y, src.Get(x / k, y / k));
  return out;
}

// Screen drawing the way the game's device does it: texels sampled nearest,
// the key never drawn, `tint` multiplied in, `alpha` blended over.
struct Screen {
  Image px{640, 480, Rgb{}};

  void Quad(const Image& tex, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1,
            uint32_t tint = 0xFFFFFFFF) {
    const int alpha = static_cast<int>(tint >> 24);
    const Rgb t = Hex(tint & 0xFFFFFF);
    for (int y = std::max(0, y0); y < std::min(480, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(640, x1); ++x) {
        const int u = u0 + (x - x0) * (u1 - u0) / (x1 - x0);
        const int v = v0 + (y - y0) * (v1 - v0) / (y1 - y0);
        const Rgb c = tex.Get(u, v);
        if (c == Key) continue;
        const Rgb m{static_cast<uint8_t>(c.r * t.r / 255), static_cast<uint8_t>(c.g * t.g / 255),
                    static_cast<uint8_t>(c.b * t.b / 255)};
        px.Set(x, y, alpha == 255 ? m : Mix(px.Get(x, y), m, alpha));
      }
  }
};

struct Character {
  int col, row, bodyType, facing, frame;
  uint32_t colour;
};

void Floor(Screen& s, const AssetPictures& a) {
  for (int k = 0; k < 6; ++k)
    s.Quad(a.floor[k], 256 * (k % 3), 256 * (k / 3), 256 * (k % 3) + 256, 256 * (k / 3) + 256, 0, 0, 256, 256);
}

// The field of the mock-up: # wall, x crate, 1..3 burning crate, b bomb,
// B bomb at the height of its pulse, f bomb on its last fuse, e and p the two
// items lying in view.
// clang-format off
const char* const MockField[15] = {
    "###################",
    "#...x..x.2x..x....#",
    "#.#.#x#.#.#x#.#.#.#",
    "#..xeBx.....x.....#",
    "#x#.#.#x#.#.#x#.#.#",
    "#.xp.x..x.....x..x#",
    "#.#x#.#.#.#.#.#x#.#",
    "#xe.x.......1x..x.#",
    "#.#.#x#.#.#x#.#.#x#",
    "#..x........x..x..#",
    "#x#.#.#x#.#.#.#b#.#",
    "#.x..3..x..x.fp..x#",
    "#.#x#.#.#x#.#.#.#.#",
    "#...x..x..x..x....#",
    "###################",
};
// clang-format on

// Writes the pieces of a blast of reach 2 centred on (col, row).
void Cross(int (&blast)[15][19], bool (&thin)[15][19], int col, int row, bool firstPicture) {
  const int pieces[9][3] = {{0, 0, 0},  {0, -1, 1}, {0, -2, 2}, {0, 1, 1}, {0, 2, 3},
                            {-1, 0, 4}, {-2, 0, 5}, {1, 0, 4},  {2, 0, 6}};
  for (const auto& p : pieces) {
    blast[row + p[1]][col + p[0]] = p[2];
    thin[row + p[1]][col + p[0]] = firstPicture;
  }
}

// One battle picture, layered the way the game draws it: floor, then row by
// row the blocks, shadows, items, bombs, blasts and characters, then the
// buttons and the countdown sign. `countdown` 3..1 shows a digit, 0 the
// start sign, anything else nothing.
Screen Battle(const AssetPictures& a, const std::vector<Character>& chars, bool buttons, int countdown) {
  int blast[15][19];
  bool thin[15][19] = {};
  for (auto& r : blast)
    for (int& v : r) v = -1;
  Cross(blast, thin, 9, 7, false);
  Cross(blast, thin, 15, 3, true);

  Screen s;
  Floor(s, a);
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 19; ++c) {
      const char t = MockField[r][c];
      if (t != '#' && t != 'x' && (t < '1' || t > '3')) continue;
      const int u = t == '#' ? 0 : 32, v = t == '#' || t == 'x' ? 0 : 40 * (t - '0');
      s.Quad(a.field, c * 32, r * 32 - 8, c * 32 + 32, r * 32 + 32, u, v, u + 32, v + 40);
    }
    for (const auto& ch : chars) {
      const int y = ch.row * 32 + 16;
      if (r * 32 - 16 < y && y <= r * 32 + 16 && ch.facing >= 0)
        s.Quad(a.field, ch.col * 32, y - 20, ch.col * 32 + 32, y + 12, 96, 0, 128, 32);
    }
    for (int c = 0; c < 19; ++c) {
      const char t = MockField[r][c];
      if (t == 'e' || t == 'p') {
        const int u = t == 'e' ? 0 : 32;
        s.Quad(a.item, c * 32, r * 32, c * 32 + 32, r * 32 + 32, u, 0, u + 32, 32);
      }
    }
    for (int c = 0; c < 19; ++c) {
      const char t = MockField[r][c];
      if (t != 'b' && t != 'B' && t != 'f') continue;
      const int dx = t == 'B' ? 3 : 0, dy = t == 'B' ? 7 : 0, u = t == 'f' ? 96 : 0;
      s.Quad(a.bomb, c * 32 - dx, r * 32 - dy, c * 32 + 32 + dx, r * 32 + 32, u, 0, u + 32, 32);
    }
    for (int c = 0; c < 19; ++c)
      if (blast[r][c] >= 0) {
        const int t = blast[r][c];
        const int u = thin[r][c] ? 0 : 32;
        s.Quad(a.bomb, c * 32, r * 32, c * 32 + 32, r * 32 + 32, u, (t + 1) * 32, u + 32, (t + 2) * 32);
      }
    for (const auto& ch : chars) {
      const int x = ch.col * 32 + 16, y = ch.row * 32 + 16;
      if ((y + 24) / 32 != r) continue;
      if (ch.facing < 0) {  // a ghost halfway up
        s.Quad(a.body, x - 16, y - 60 - 24, x + 16, y + 4 - 24, 0, 192, 32, 256, 0x40FFFFFF - 0x18000000);
        continue;
      }
      s.Quad(a.body, x - 16, y - 28, x + 16, y + 4, ch.frame * 32, ch.facing * 32, ch.frame * 32 + 32,
             ch.facing * 32 + 32, ch.colour);
      s.Quad(a.face, x - 16, y - 43, x + 16, y - 11, ch.bodyType * 32, ch.facing * 32, ch.bodyType * 32 + 32,
             ch.facing * 32 + 32, ch.colour);
    }
  }
  if (buttons) {
    const int bx[3] = {184, 296, 408}, bv[3] = {112, 160, 208};
    for (int k = 0; k < 3; ++k) {
      const int u = k == 0 ? 0 : 48;  // the first one under the mouse
      s.Quad(a.logo, bx[k], 216, bx[k] + 48, 264, u, bv[k], u + 48, bv[k] + 48);
    }
  }
  if (countdown > 0 && countdown <= 3)
    s.Quad(a.logo, 304, 224, 336, 256, 96 + 32 * (3 - countdown), 192, 128 + 32 * (3 - countdown), 224);
  if (countdown == 0) s.Quad(a.logo, 240, 224, 400, 256, 96, 224, 256, 256);
  return s;
}

// A front-end screen: black, the logo in the corner and the setting preview.
Screen FrontEnd(const AssetPictures& a) {
  Screen s;
  s.Quad(a.logo, 448, 416, 640, 480, 0, 0, 192, 64);
  s.Quad(a.floor[0], 208, 192, 272, 288, 0, 0, 64, 96);
  s.Quad(a.body, 224, 212, 256, 244, 0, 32, 32, 64, 0xFFFFFFFF);
  s.Quad(a.face, 224, 197, 256, 229, 0, 32, 32, 64, 0xFFFFFFFF);
  // All four body types in a row, each in another colour.
  const uint32_t colours[4] = {0xFFFF4040, 0xFF4060FF, 0xFFFFE040, 0xFF40D060};
  for (int k = 0; k < 4; ++k) {
    const int x = 340 + 48 * k, y = 240;
    s.Quad(a.floor[0], x - 24, y - 48, x + 24, y + 48, 0, 0, 48, 96);
    s.Quad(a.body, x - 16, y - 28, x + 16, y + 4, 0, 32, 32, 64, colours[k]);
    s.Quad(a.face, x - 16, y - 43, x + 16, y - 11, 32 * k, 32, 32 * k + 32, 64, colours[k]);
  }
  return s;
}

}  // namespace

Image MakeContactSheet(const AssetPictures& a) {
  const Image* pics[12] = {&a.field,    &a.item,     &a.bomb,     &a.face,     &a.body,     &a.logo,
                           &a.floor[0], &a.floor[1], &a.floor[2], &a.floor[3], &a.floor[4], &a.floor[5]};
  Image sheet(4 * 528, 3 * 528 + 3 * 488 + 8, Hex(0x202028));
  for (int k = 0; k < 12; ++k) {
    const int x = 8 + (k % 4) * 528, y = 8 + (k / 4) * 528;
    sheet.Paste(Checker(512, 512), x, y);
    sheet.Blit(Zoom(*pics[k], 2), x, y);
  }
  const std::vector<Character> chars = {
      {1, 1, 0, 1, 0, 0xFFFF4040},  {3, 4, 1, 2, 1, 0xFF4060FF},   {13, 10, 2, 3, 2, 0xFFFFE040},
      {6, 9, 3, 0, 1, 0xFF40D060},  {15, 12, 0, 1, 1, 0xFFFFFFFF}, {9, 3, 1, 1, 0, 0xFFFF80FF},
      {11, 5, 2, 0, 0, 0xFF40E0E0}, {12, 1, 3, 2, 0, 0xFFFFA040},  {4, 11, 0, 0, 0, 0xFF9060FF},
  };
  const int y0 = 3 * 528 + 8, x1 = 8 + 1280 + 16;
  sheet.Paste(Zoom(Battle(a, chars, false, 9).px, 2), 8, y0);
  std::vector<Character> ghostly = chars;
  ghostly.push_back({10, 11, 0, -1, 0, 0});
  sheet.Paste(Battle(a, ghostly, true, 9).px, x1, y0);
  sheet.Paste(Battle(a, chars, false, 0).px, x1, y0 + 488);
  sheet.Paste(FrontEnd(a).px, x1, y0 + 2 * 488);
  return sheet;
}
