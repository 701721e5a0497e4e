// Checks the generated pictures and sound the way the game uses them: every
// region it samples holds a picture, the colour key appears only where the
// picture is meant to be see-through, and pieces drawn side by side line up.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string Dir = KERBLAM_BIN_DIR;

struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  bool Key(int x, int y) const { return At(x, y) == 0x00FF00; }
};

Picture Load(const std::string& name) {
  Picture p;
  SDL_Surface* s = SDL_LoadBMP((Dir + "/" + name).c_str());
  if (s == nullptr) {
    ADD_FAILURE() << name << ": " << SDL_GetError();
    return p;
  }
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  p.w = c->w;
  p.h = c->h;
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  SDL_LockSurface(c);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      p.px[static_cast<size_t>(y) * p.w + x] =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) + y * c->pitch)[x] & 0xFFFFFF;
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return p;
}

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream f(Dir + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | (at + k < b.size() ? b[at + k] : 0);
  return v;
}

struct Rect {
  int x0, y0, x1, y1;  // right and bottom exclusive
  bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

int KeyCount(const Picture& p, Rect r) {
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) n += p.Key(x, y);
  return n;
}
int Area(Rect r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

// A region the game samples; `opaque` ones are drawn with nothing behind them.
struct Region {
  const char* file;
  const char* what;
  Rect r;
  bool opaque;
};

std::vector<Region> Regions() {
  std::vector<Region> v = {
      {"test.bmp", "hard block", {0, 0, 32, 40}, false},     {"test.bmp", "soft block", {32, 0, 64, 40}, false},
      {"test.bmp", "burning 1", {32, 40, 64, 80}, false},    {"test.bmp", "burning 2", {32, 80, 64, 120}, false},
      {"test.bmp", "burning 3", {32, 120, 64, 160}, false},  {"test.bmp", "floor", {64, 0, 96, 32}, true},
      {"test.bmp", "shadow", {96, 0, 128, 32}, false},       {"item.bmp", "extra bomb", {0, 0, 32, 32}, true},
      {"item.bmp", "fire up", {32, 0, 64, 32}, true},        {"zindrel.bmp", "bomb", {0, 0, 32, 32}, false},
      {"zindrel.bmp", "last fuse", {96, 0, 128, 32}, false}, {"body.bmp", "ghost", {0, 192, 32, 256}, false},
      {"logo.bmp", "logo", {0, 0, 192, 64}, false},          {"logo.bmp", "start sign", {96, 224, 256, 256}, false},
  };
  for (int t = 0; t < 7; ++t)
    for (int pic = 0; pic < 2; ++pic)
      v.push_back({"zindrel.bmp", "blast", {32 * pic, 32 * (t + 1), 32 * pic + 32, 32 * (t + 2)}, false});
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      v.push_back({"face.bmp", "face", {32 * col, 32 * row, 32 * col + 32, 32 * row + 32}, false});
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 4; ++row)
      v.push_back({"body.bmp", "body", {32 * col, 32 * row, 32 * col + 32, 32 * row + 32}, false});
  for (int b = 0; b < 3; ++b)
    for (int look = 0; look < 2; ++look)
      v.push_back({"logo.bmp", "button", {48 * look, 112 + 48 * b, 48 * look + 48, 160 + 48 * b}, false});
  for (int d = 0; d < 3; ++d) v.push_back({"logo.bmp", "digit", {96 + 32 * d, 192, 128 + 32 * d, 224}, false});
  for (const char* f : {"floor00.bmp", "floor01.bmp", "floor02.bmp", "floor10.bmp", "floor11.bmp", "floor12.bmp"})
    v.push_back({f, "arena floor", {0, 0, 256, 256}, true});
  return v;
}

const char* const Bitmaps[] = {"test.bmp",    "item.bmp",    "zindrel.bmp", "face.bmp",
                               "body.bmp",    "logo.bmp",    "floor00.bmp", "floor01.bmp",
                               "floor02.bmp", "floor10.bmp", "floor11.bmp", "floor12.bmp"};

TEST(Assets, BitmapsAreUncompressed24BitBottomUp256Square) {
  for (const char* name : Bitmaps) {
    SCOPED_TRACE(name);
    const auto b = ReadFile(name);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le(b, 18, 4), 256u);  // width
    EXPECT_EQ(Le(b, 22, 4), 256u);  // height, positive: rows bottom-up
    EXPECT_EQ(Le(b, 28, 2), 24u);   // bits per pixel
    EXPECT_EQ(Le(b, 30, 4), 0u);    // BI_RGB
    EXPECT_EQ(b.size(), Le(b, 10, 4) + 256u * 256 * 3);
    const Picture p = Load(name);
    EXPECT_EQ(p.w, 256);
    EXPECT_EQ(p.h, 256);
  }
}

// Sampled regions show a picture; tiles drawn with nothing under them have no
// key at all; outside every region there is only key.
TEST(Assets, KeyOnlyWhereNothingIsDrawn) {
  const auto regions = Regions();
  for (const char* name : Bitmaps) {
    SCOPED_TRACE(name);
    const Picture p = Load(name);
    ASSERT_EQ(p.w, 256);
    for (const Region& g : regions) {
      if (std::strcmp(g.file, name) != 0) continue;
      SCOPED_TRACE(g.what + (" at " + std::to_string(g.r.x0) + "," + std::to_string(g.r.y0)));
      const int keys = KeyCount(p, g.r);
      EXPECT_LT(keys, Area(g.r)) << "region is all key";
      if (g.opaque) {
        EXPECT_EQ(keys, 0);
      }
    }
    int stray = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const bool sampled = std::any_of(regions.begin(), regions.end(), [&](const Region& g) {
          return std::strcmp(g.file, name) == 0 && g.r.Holds(x, y);
        });
        if (!sampled && !p.Key(x, y)) ++stray;
      }
    EXPECT_EQ(stray, 0) << "pixels drawn where the game never samples";
  }
}

// Where pictures overlap other pictures or get stretched, the key must be
// where the layering expects it.
TEST(Assets, SeeThroughWhereTheLayeringNeedsIt) {
  const Picture field = Load("test.bmp"), bomb = Load("zindrel.bmp"), face = Load("face.bmp"), body = Load("body.bmp"),
                logo = Load("logo.bmp");
  ASSERT_EQ(field.w, 256);
  // A block covers its whole cell; only its raised top may show key around it.
  EXPECT_EQ(KeyCount(field, {0, 8, 32, 40}), 0);
  EXPECT_EQ(KeyCount(field, {32, 8, 64, 40}), 0);
  // Burning blocks are more and more gone, so the floor shows through.
  const int burnt1 = KeyCount(field, {32, 40, 64, 80}), burnt2 = KeyCount(field, {32, 80, 64, 120}),
            burnt3 = KeyCount(field, {32, 120, 64, 160});
  EXPECT_GT(burnt1, 0);
  EXPECT_LT(burnt1, burnt2);
  EXPECT_LT(burnt2, burnt3);
  // The shadow is drawn from 20 pixels above the centre: it lies in the lower rows.
  EXPECT_EQ(KeyCount(field, {96, 0, 128, 16}), 32 * 16);
  // The bomb is stretched by its pulse: it keeps clear of the cell's edges.
  for (const Rect r : {Rect{0, 0, 32, 32}, Rect{96, 0, 128, 32}}) {
    EXPECT_EQ(KeyCount(bomb, {r.x0, r.y0, r.x1, r.y0 + 1}), 32);
    EXPECT_EQ(KeyCount(bomb, {r.x0, r.y0, r.x0 + 1, r.y1}), 32);
    EXPECT_EQ(KeyCount(bomb, {r.x1 - 1, r.y0, r.x1, r.y1}), 32);
  }
  // Heads sit high in their cells, clear of the body's lower part, and the
  // body's top rows are hidden behind the head anyway.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(KeyCount(face, {32 * col, 32 * row + 27, 32 * col + 32, 32 * row + 32}), 32 * 5);
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(KeyCount(body, {32 * col, 32 * row, 32 * col + 32, 32 * row + 6}), 32 * 6);
  // Round buttons: solid in the middle, see-through in the corners, and the
  // highlighted look differs from the normal one.
  for (int b = 0; b < 3; ++b) {
    const int top = 112 + 48 * b;
    for (int look = 0; look < 2; ++look) {
      const int left = 48 * look;
      EXPECT_FALSE(logo.Key(left + 24, top + 24));
      EXPECT_TRUE(logo.Key(left, top) && logo.Key(left + 47, top) && logo.Key(left, top + 47) &&
                  logo.Key(left + 47, top + 47));
    }
    int differ = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) differ += logo.At(x, top + y) != logo.At(48 + x, top + y);
    EXPECT_GT(differ, 200) << "button " << b;
  }
}

// Blast pieces laid next to each other must meet without a seam: every
// piece open towards a side has the same edge there, a middle piece runs
// from edge to edge, and an end piece is closed at its far edge.
TEST(Assets, BlastPiecesJoin) {
  const Picture p = Load("zindrel.bmp");
  ASSERT_EQ(p.w, 256);
  enum { Centre, Vertical, UpEnd, DownEnd, Horizontal, LeftEnd, RightEnd };
  auto column = [&](int type, int pic, int x) {
    std::vector<uint32_t> c;
    for (int y = 0; y < 32; ++y) c.push_back(p.At(32 * pic + x, 32 * (type + 1) + y));
    return c;
  };
  auto row = [&](int type, int pic, int y) {
    std::vector<uint32_t> r;
    for (int x = 0; x < 32; ++x) r.push_back(p.At(32 * pic + x, 32 * (type + 1) + y));
    return r;
  };
  auto allKey = [](const std::vector<uint32_t>& v) {
    return std::all_of(v.begin(), v.end(), [](uint32_t c) { return c == 0x00FF00; });
  };
  for (int pic = 0; pic < 2; ++pic) {
    SCOPED_TRACE(pic == 0 ? "first picture" : "second picture");
    EXPECT_FALSE(allKey(column(Horizontal, pic, 0)));
    EXPECT_FALSE(allKey(row(Vertical, pic, 0)));
    for (int t : {Centre, RightEnd}) EXPECT_EQ(column(t, pic, 0), column(Horizontal, pic, 0)) << t;
    for (int t : {Centre, LeftEnd}) EXPECT_EQ(column(t, pic, 31), column(Horizontal, pic, 31)) << t;
    for (int t : {Centre, DownEnd}) EXPECT_EQ(row(t, pic, 0), row(Vertical, pic, 0)) << t;
    for (int t : {Centre, UpEnd}) EXPECT_EQ(row(t, pic, 31), row(Vertical, pic, 31)) << t;
    EXPECT_TRUE(allKey(column(LeftEnd, pic, 0)));
    EXPECT_TRUE(allKey(column(RightEnd, pic, 31)));
    EXPECT_TRUE(allKey(row(UpEnd, pic, 0)));
    EXPECT_TRUE(allKey(row(DownEnd, pic, 31)));
  }
  // The second picture is the blast at its fullest.
  for (int t = 0; t < 7; ++t)
    EXPECT_LT(KeyCount(p, {32, 32 * (t + 1), 64, 32 * (t + 2)}), KeyCount(p, {0, 32 * (t + 1), 32, 32 * (t + 2)})) << t;
}

// Faces and bodies are multiplied by the player's colour, so they must be
// light greys with dark outlines to read in any colour.
TEST(Assets, CharactersAreTintableGreys) {
  for (const char* name : {"face.bmp", "body.bmp"}) {
    SCOPED_TRACE(name);
    const Picture p = Load(name);
    ASSERT_EQ(p.w, 256);
    const int cols = std::strcmp(name, "face.bmp") == 0 ? 4 : 3;
    for (int col = 0; col < cols; ++col)
      for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE("cell " + std::to_string(col) + "," + std::to_string(row));
        int drawn = 0, light = 0, dark = 0, coloured = 0;
        for (int y = 32 * row; y < 32 * row + 32; ++y)
          for (int x = 32 * col; x < 32 * col + 32; ++x) {
            if (p.Key(x, y)) continue;
            const uint32_t c = p.At(x, y);
            const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
            const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
            ++drawn;
            light += lo >= 160;
            dark += hi < 64;
            coloured += hi - lo > 48;
          }
        EXPECT_GT(light * 2, drawn) << "mostly light";
        EXPECT_GT(dark * 8, drawn / 2) << "has an outline";
        EXPECT_EQ(coloured, 0) << "greys only";
      }
  }
}

TEST(Assets, ExplosionIsShortMono16BitPcm) {
  const auto b = ReadFile("bomb.wav");
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le(b, 20, 2), 1u);  // PCM
  EXPECT_EQ(Le(b, 22, 2), 1u);  // mono
  const uint32_t rate = Le(b, 24, 4);
  EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
  EXPECT_EQ(Le(b, 34, 2), 16u);
  ASSERT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  const uint32_t bytes = Le(b, 40, 4);
  ASSERT_EQ(b.size(), 44u + bytes);
  const size_t n = bytes / 2;
  EXPECT_LT(n, rate);  // under a second
  EXPECT_GT(n, rate / 4);
  std::vector<double> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(Le(b, 44 + 2 * i, 2));
  // A bang that dies away: loud early, quiet at the end.
  auto rms = [&](size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / count);
  };
  const size_t tenth = rate / 10;
  EXPECT_GT(rms(0, tenth), 5000.0);
  EXPECT_GT(rms(0, tenth), 10 * rms(n - tenth, tenth));
  EXPECT_LT(std::abs(s.back()), 200.0) << "ends without a click";

  SDL_AudioSpec spec;
  Uint8* data = nullptr;
  Uint32 len = 0;
  ASSERT_NE(SDL_LoadWAV((Dir + "/bomb.wav").c_str(), &spec, &data, &len), nullptr) << SDL_GetError();
  EXPECT_EQ(spec.format, AUDIO_S16LSB);
  SDL_FreeWAV(data);
}

}  // namespace
