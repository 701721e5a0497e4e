// logo.bmp: the title logo, the round buttons, the countdown and the start
// sign. Letters are our own glyph grids, doubled with Scale2x and then
// shaded, outlined and given a drop shadow.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Draw.h"
#include "Generator.h"

namespace {

// Lays glyph masks side by side on one baseline (their bottoms aligned).
Image Line(const SpriteSet& s, const std::vector<std::string>& names, int gap) {
  int w = 0, h = 0;
  for (const auto& n : names) {
    w += Sprite(s, n).W() + gap;
    h = std::max(h, Sprite(s, n).H());
  }
  Image out(w - gap, h);
  int x = 0;
  for (const auto& n : names) {
    const Image& g = Sprite(s, n);
    out.Blit(g, x, h - g.H());
    x += g.W() + gap;
  }
  return out;
}

// The key pixels reachable from the border without crossing the picture.
Image OutsideMask(const Image& img) {
  Image mask(img.W(), img.H());
  std::vector<std::pair<int, int>> todo;
  auto push = [&](int x, int y) {
    if (img.In(x, y) && !img.Opaque(x, y) && !mask.Opaque(x, y)) {
      mask.Set(x, y, Rgb{});
      todo.emplace_back(x, y);
    }
  };
  for (int x = 0; x < img.W(); ++x) {
    push(x, 0);
    push(x, img.H() - 1);
  }
  for (int y = 0; y < img.H(); ++y) {
    push(0, y);
    push(img.W() - 1, y);
  }
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    push(x + 1, y);
    push(x - 1, y);
    push(x, y + 1);
    push(x, y - 1);
  }
  return mask;
}

struct TextStyle {
  Rgb top, upper, lower, bottom;  // the fill, in four bands from the top
  Rgb hi, lo;                     // upper and lower edges of each stroke
  Rgb outline, outer, shadow;     // `outer` is skipped when it equals the key
  int shadowDx, shadowDy;
};

Image Styled(const Image& mask, const TextStyle& st) {
  const int pad = 3;
  Image fill(mask.W() + 2 * pad + st.shadowDx, mask.H() + 2 * pad + st.shadowDy);
  const Rgb bands[4] = {st.top, st.upper, st.lower, st.bottom};
  for (int y = 0; y < mask.H(); ++y)
    for (int x = 0; x < mask.W(); ++x) {
      if (!mask.Opaque(x, y)) continue;
      Rgb c = bands[std::min(3, y * 4 / mask.H())];
      if (!mask.Opaque(x, y - 1))
        c = st.hi;
      else if (!mask.Opaque(x, y + 1))
        c = st.lo;
      fill.Set(x + pad, y + pad, c);
    }
  Image out = fill.Outlined(st.outline, true);
  if (!(st.outer == Key)) {
    // The outer rim goes only round the outside, so the letters' holes stay open.
    const Image rimmed = out.Outlined(st.outer, false);
    const Image outside = OutsideMask(out);
    for (int y = 0; y < out.H(); ++y)
      for (int x = 0; x < out.W(); ++x)
        if (!out.Opaque(x, y) && rimmed.Opaque(x, y) && outside.Opaque(x, y)) out.Set(x, y, st.outer);
  }
  Image result(out.W(), out.H());
  for (int y = 0; y < out.H(); ++y)
    for (int x = 0; x < out.W(); ++x)
      if (out.Opaque(x, y)) result.Set(x + st.shadowDx, y + st.shadowDy, st.shadow);
  result.Blit(out, 0, 0);
  return result;
}

// Crops away key-only borders.
Image Trimmed(const Image& img) {
  int x0 = img.W(), y0 = img.H(), x1 = -1, y1 = -1;
  for (int y = 0; y < img.H(); ++y)
    for (int x = 0; x < img.W(); ++x)
      if (img.Opaque(x, y)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return Image(1, 1);
  return img.Crop(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Blits `img` centred in the rectangle, refusing to spill out of it.
void Centre(Image& tex, const Image& img, int x, int y, int w, int h, const char* what) {
  if (img.W() > w || img.H() > h) throw std::runtime_error(std::string(what) + " does not fit its region");
  tex.Blit(img, x + (w - img.W()) / 2, y + (h - img.H()) / 2);
}

const TextStyle LogoStyle{Hex(0xfff4a0),
                          Hex(0xffd23c),
                          Hex(0xff9a28),
                          Hex(0xf0561c),
                          Hex(0xffffff),
                          Hex(0xb8301c),
                          Hex(0x3c0c0c),
                          Hex(0x9c2a10),
                          Hex(0x2c0a08),
                          2,
                          3};
const TextStyle SignStyle{Hex(0xfffce0),
                          Hex(0xfff0a0),
                          Hex(0xffd850),
                          Hex(0xffb030),
                          Hex(0xffffff),
                          Hex(0xe07a20),
                          Hex(0x2a0c08),
                          Key,
                          Hex(0x2a0c08),
                          1,
                          2};

// A round button: a metal ring around a coloured dome with a white symbol.
Image Button(const Image& symbol, Rgb dome, bool lit) {
  Image b(48, 48);
  const double c = 24.0, r = 23.0;
  const Rgb outline = Hex(0x14141e);
  const Rgb ringHi = lit ? Hex(0xfffce0) : Hex(0xd0d4e0), ringMid = lit ? Hex(0xffd850) : Hex(0x9098ac),
            ringLo = lit ? Hex(0xc07820) : Hex(0x5a6074);
  const Rgb domeLit = lit ? Mix(dome, Hex(0xffffff), 90) : dome;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      const double d = std::hypot(dx, dy);
      if (d > r) continue;
      Rgb col;
      if (d > r - 1.2) {
        col = outline;
      } else if (d > r - 4.5) {
        // The ring, lit from the upper left.
        const double lit2 = -(dx + dy) / (d * 1.4142);
        col = lit2 > 0.35 ? ringHi : lit2 > -0.35 ? ringMid : ringLo;
      } else if (d > r - 5.6) {
        col = outline;
      } else {
        // The dome: lighter towards the top, a glint up left.
        // Four tones from top to bottom, the steps softened by a 2x2 ordered dither.
        const double t = (dy + (r - 5.6)) / (2 * (r - 5.6));  // 0 top .. 1 bottom
        const Rgb tones[4] = {Mix(domeLit, Hex(0xffffff), 60), domeLit, Scale(domeLit, 210), Scale(domeLit, 168)};
        const double bayer[4] = {0.125, 0.625, 0.875, 0.375};
        const double level = std::clamp(t * 3.6 - 0.3, 0.0, 3.0) + bayer[(y & 1) * 2 + (x & 1)] - 0.5;
        col = tones[std::clamp(static_cast<int>(std::lround(level)), 0, 3)];
        if (std::hypot(dx + 7, dy + 9) < 3.2) col = Mix(domeLit, Hex(0xffffff), 200);
      }
      b.Set(x, y, col);
    }
  Image sym = symbol;
  if (lit) {
    // Highlighted: the symbol turns gold-white.
    for (int y = 0; y < sym.H(); ++y)
      for (int x = 0; x < sym.W(); ++x)
        if (sym.Get(x, y) == Hex(0xffffff)) sym.Set(x, y, Hex(0xfffad0));
  }
  Centre(b, sym, 0, 0, 48, 48, "button symbol");
  return b;
}

// The start sign: a ribbon banner behind the word.
Image Banner(int w, int h) {
  Image b(w + 2, h + 2);
  const Rgb outline = Hex(0x2a0c08), face = Hex(0xd22c2c), faceHi = Hex(0xf05a48), faceLo = Hex(0x941a20);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Notched ends like a ribbon.
      const int notch = std::abs(y - h / 2);
      if (x < (h / 2 - notch) / 2 || w - 1 - x < (h / 2 - notch) / 2) continue;
      Rgb c = face;
      if (y <= 3) c = faceHi;
      if (y >= h - 4) c = faceLo;
      b.Set(x + 1, y + 1, c);
    }
  return b.Outlined(outline, true);
}

}  // namespace

Image MakeLogoTexture(const SpriteSet& s) {
  Image t(TextureSize, TextureSize);

  const Image word = Scale2x(Line(s, {"logo_K", "logo_e", "logo_r", "logo_b", "logo_l", "logo_a", "logo_m"}, 1));
  Centre(t, Trimmed(Styled(word, LogoStyle)), 0, 0, 192, 64, "logo");

  const Image& play = Sprite(s, "icon_play");
  const Image& pause = Sprite(s, "icon_pause");
  const Image& leave = Sprite(s, "icon_leave");
  const Rgb domes[3] = {Hex(0x38a848), Hex(0xe0a020), Hex(0xd03838)};
  const Image* symbols[3] = {&play, &pause, &leave};
  const int bandY[3] = {112, 160, 208};
  for (int k = 0; k < 3; ++k) {
    t.Paste(Button(*symbols[k], domes[k], true), 0, bandY[k]);
    t.Paste(Button(*symbols[k], domes[k], false), 48, bandY[k]);
  }

  const char* digits[3] = {"digit_3", "digit_2", "digit_1"};
  for (int k = 0; k < 3; ++k)
    Centre(t, Trimmed(Styled(Scale2x(Sprite(s, digits[k])), SignStyle)), 96 + 32 * k, 192, 32, 32, digits[k]);

  Image sign = Banner(156, 28);
  const Image text =
      Trimmed(Styled(Scale2x(Line(s, {"sign_S", "sign_T", "sign_A", "sign_R", "sign_T", "sign_bang"}, 1)), SignStyle));
  Centre(sign, text, 0, 0, sign.W(), sign.H(), "start sign text");
  Centre(t, sign, 96, 224, 160, 32, "start sign");
  return t;
}
