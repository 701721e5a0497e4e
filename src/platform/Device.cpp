#include "platform/Device.h"

#include "platform/RasterRow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using raster::Mul255;

// How the device computes a pixel, exactly and the same way on every machine:
//
// - Vertex positions are snapped to 1/256 pixel; pixel centres lie on whole coordinates.
//   A pixel belongs to a triangle when its centre is inside, or on a top or left edge.
// - Every interpolated value (texel column and row, the four colour channels) is the
//   exact rational value of the attribute's plane at the pixel centre, computed with
//   integers: texture coordinates are snapped to 1/65536 texel and the texel is
//   floor(u * 256) mod 256; colour channels are rounded to the nearest integer.
//   Because the value is exact, a rectangle drawn by the rectangle routine and the same
//   rectangle drawn as two triangles give the same pixels.
// - Channel products are (a * b + 127) / 255 (the nearest integer to a * b / 255);
//   blending adds the two products and clamps to 255. The back buffer has no alpha:
//   written pixels carry 0xFF there, and destination alpha reads as 1.0.
// - Colour operation DISABLE passes the diffuse colour and alpha and reads no texture, so
//   nothing is keyed; any other operation reads the texture (white when none is set).
// - Vertices beyond 8192 pixels or with texture coordinates beyond 64 (either sign) and
//   non-finite values are outside what the device draws: such a triangle is skipped.
// - Rows that hold a clear or at most two depths may be kept as values (Device.h); that
//   only saves memory traffic: every draw and every read sees what the buffers would hold.

TTexture::TTexture() : Texels(static_cast<size_t>(Size) * Size, 0u) {}

namespace {

using Int128 = __int128;

constexpr double SubPixel = 256.0;             // position units per pixel
constexpr double TexelUnits = 256.0 * 65536.0;  // texture-coordinate units per 1.0
constexpr float PositionLimit = 8192.0f;
constexpr float TexCoordLimit = 64.0f;
constexpr uint32_t NoKey = 0xFFFFFFFFu;  // never equal to a 24-bit texel
constexpr uint32_t White = 0x00FFFFFFu;

// Attribute slots: texel column and row, then the channels of the diffuse colour.
enum { atU, atV, atA, atR, atG, atB, atCount };
// Texture coordinates carry 16 fraction bits; a channel c is held as 2c + 1 over 2, so
// that the floor of the interpolated value is the channel rounded to nearest.
constexpr int64_t AttribScale[atCount] = {65536, 65536, 2, 2, 2, 2};

inline int64_t FloorShift8(int64_t v) { return v >> 8; }
inline int64_t CeilShift8(int64_t v) { return (v + 255) >> 8; }

inline void FloorDivMod(Int128 n, int64_t d, int64_t& q, int64_t& r) {
  if (n >= INT64_MIN && n <= INT64_MAX) {  // the usual case, and much cheaper
    const int64_t n64 = static_cast<int64_t>(n);
    q = n64 / d;
    r = n64 % d;
    if (r < 0) {
      r += d;
      --q;
    }
    return;
  }
  Int128 qq = n / d;
  Int128 rr = n % d;
  if (rr < 0) {
    rr += d;
    --qq;
  }
  q = static_cast<int64_t>(qq);
  r = static_cast<int64_t>(rr);
}

// floor(value) of an attribute, advanced one pixel (or one row) at a time.
struct TStepper {
  int64_t Q = 0, R = 0, DQ = 0, DR = 0, D = 1;
  void Next() {
    Q += DQ;
    R += DR;
    if (R >= D) {
      R -= D;
      ++Q;
    }
  }
};

// An attribute as (NX * px + NY * py + N0) / D over pixel coordinates, D > 0.
struct TPlane {
  Int128 NX = 0, NY = 0, N0 = 0;
  int64_t D = 1;

  // The value at (px, py), stepping along x (or along y).
  TStepper At(int px, int py, bool alongY = false) const {
    TStepper s;
    s.D = D;
    FloorDivMod(NX * px + NY * py + N0, D, s.Q, s.R);
    FloorDivMod(alongY ? NY : NX, D, s.DQ, s.DR);
    return s;
  }
};

struct TVert {
  int64_t X, Y;
  int64_t A[atCount];
  float Z;
};

// Rounds to nearest, halves away from zero (as llround), for |v| below 2^52.
inline int64_t RoundToInt(double v) {
  const int64_t i = static_cast<int64_t>(v);
  const double f = v - static_cast<double>(i);
  return i + (f >= 0.5) - (f <= -0.5);
}

bool SnapVertex(const TTLVertex& in, TVert& out) {
  if (!(std::fabs(in.x) <= PositionLimit && std::fabs(in.y) <= PositionLimit)) return false;
  if (!(std::fabs(in.tu) <= TexCoordLimit && std::fabs(in.tv) <= TexCoordLimit)) return false;
  if (!std::isfinite(in.z)) return false;
  out.X = RoundToInt(static_cast<double>(in.x) * SubPixel);
  out.Y = RoundToInt(static_cast<double>(in.y) * SubPixel);
  out.A[atU] = RoundToInt(static_cast<double>(in.tu) * TexelUnits);
  out.A[atV] = RoundToInt(static_cast<double>(in.tv) * TexelUnits);
  out.A[atA] = 2 * int64_t{(in.diffuse >> 24) & 0xFF} + 1;
  out.A[atR] = 2 * int64_t{(in.diffuse >> 16) & 0xFF} + 1;
  out.A[atG] = 2 * int64_t{(in.diffuse >> 8) & 0xFF} + 1;
  out.A[atB] = 2 * int64_t{in.diffuse & 0xFF} + 1;
  out.Z = in.z;
  return true;
}

// Edge function of a -> b at pixel (px, py): E = EX * px + EY * py + E0, positive inside a
// clockwise triangle. Bias 1 leaves pixels exactly on the edge out (not a top or left edge).
struct TEdge {
  int64_t EX, EY, E0, Bias;
  TEdge(const TVert& a, const TVert& b) {
    const int64_t dx = b.X - a.X, dy = b.Y - a.Y;
    EX = -dy * 256;
    EY = dx * 256;
    E0 = -dx * a.Y + dy * a.X;
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    Bias = topLeft ? 0 : 1;
  }
  int64_t At(int px, int py) const { return EX * px + EY * py + E0; }
};

// The draw state resolved once per primitive.
struct TShade {
  bool Sample = false;             // the texture (or white) is read at all
  const uint32_t* Tex = nullptr;   // null: white
  uint32_t Key = NoKey;
  uint32_t ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2;
  bool Blend = false;
  uint32_t SrcBlend, DestBlend;
};

inline uint32_t ArgValue(uint32_t arg, uint32_t texel, uint32_t diffuse) {
  return arg == d3d::TA_TEXTURE ? (texel | 0xFF000000u) : diffuse;
}

inline uint32_t Combine(uint32_t op, uint32_t a1, uint32_t a2) {
  switch (op) {
    case d3d::TOP_SELECTARG2:
      return a2;
    case d3d::TOP_MODULATE: {
      uint32_t out = 0;
      for (int shift = 0; shift <= 24; shift += 8) out |= Mul255((a1 >> shift) & 0xFF, (a2 >> shift) & 0xFF) << shift;
      return out;
    }
    default:  // SELECTARG1; operations the device lacks pass the first argument
      return a1;
  }
}

// The stage-0 result, 0xAARRGGBB, for one texel and one diffuse value.
inline uint32_t ShadeSource(const TShade& s, uint32_t texel, uint32_t diffuse) {
  if (s.ColorOp == d3d::TOP_DISABLE) return diffuse;
  const uint32_t rgb =
      Combine(s.ColorOp, ArgValue(s.ColorArg1, texel, diffuse), ArgValue(s.ColorArg2, texel, diffuse)) & 0x00FFFFFFu;
  const uint32_t alpha = s.AlphaOp == d3d::TOP_DISABLE
                             ? diffuse
                             : Combine(s.AlphaOp, ArgValue(s.AlphaArg1, texel, diffuse),
                                       ArgValue(s.AlphaArg2, texel, diffuse));
  return rgb | (alpha & 0xFF000000u);
}

inline uint32_t Factor(uint32_t f, uint32_t s, uint32_t sa, uint32_t d) {
  switch (f) {
    case d3d::BLEND_ZERO:
      return 0;
    case d3d::BLEND_ONE:
      return 255;
    case d3d::BLEND_SRCCOLOR:
      return s;
    case d3d::BLEND_INVSRCCOLOR:
      return 255 - s;
    case d3d::BLEND_SRCALPHA:
      return sa;
    case d3d::BLEND_INVSRCALPHA:
      return 255 - sa;
    case d3d::BLEND_DESTALPHA:
      return 255;
    case d3d::BLEND_INVDESTALPHA:
      return 0;
    case d3d::BLEND_DESTCOLOR:
      return d;
    case 10:  // INVDESTCOLOR
      return 255 - d;
    default:
      return 0;
  }
}

// The blended colour (no alpha byte) of source `src` (0xAARRGGBB) over `dst`.
inline uint32_t BlendPixel(const TShade& s, uint32_t src, uint32_t dst) {
  if (!s.Blend) return src & 0x00FFFFFFu;
  const uint32_t sa = src >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t sc = (src >> shift) & 0xFF, dc = (dst >> shift) & 0xFF;
    const uint32_t v = Mul255(sc, Factor(s.SrcBlend, sc, sa, dc)) + Mul255(dc, Factor(s.DestBlend, sc, sa, dc));
    out |= std::min<uint32_t>(v, 255) << shift;
  }
  return out;
}

inline uint32_t Fetch(const TShade& s, int64_t u, int64_t v) {
  if (s.Tex == nullptr) return White;
  return s.Tex[((v & 255) << 8) | (u & 255)] & 0x00FFFFFFu;
}

inline uint32_t ChannelsToArgb(int64_t a, int64_t r, int64_t g, int64_t b) {
  auto c = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// One pixel through key, depth test, stage 0 and blending.
inline void WritePixel(const TShade& s, uint32_t texel, uint32_t diffuse, float z, uint32_t& color, float& depth) {
  if (s.Sample && texel == s.Key) return;
  if (!(z <= depth)) return;
  color = BlendPixel(s, ShadeSource(s, texel, diffuse), color) | 0xFF000000u;
  depth = z;
}

template <typename T>
void Fill4(T* p, T value, int n) {
  static_assert(sizeof(T) == 4);
  int i = 0;
#if defined(__SSE2__)
  int bits;
  std::memcpy(&bits, &value, sizeof bits);
  const __m128i v = _mm_set1_epi32(bits);
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
#endif
  for (; i < n; ++i) p[i] = value;
}

// How a rectangle of one diffuse colour is shaded, found once per rectangle.
enum class TSrcKind { Texel, Const, Generic };
enum class TBlendKind { Replace, Lerp, DestMul, Generic };

}  // namespace

struct TDeviceRaster {
  TDevice& Dev;
  TShade S;
  int ClipX0, ClipY0, ClipX1, ClipY1;  // right and bottom excluded

  explicit TDeviceRaster(TDevice& dev) : Dev(dev) {
    S.ColorOp = dev.ColorOp;
    S.ColorArg1 = dev.ColorArg1;
    S.ColorArg2 = dev.ColorArg2;
    S.AlphaOp = dev.AlphaOp;
    S.AlphaArg1 = dev.AlphaArg1;
    S.AlphaArg2 = dev.AlphaArg2;
    S.Blend = dev.AlphaBlend;
    S.SrcBlend = dev.SrcBlend;
    S.DestBlend = dev.DestBlend;
    S.Sample = dev.ColorOp != d3d::TOP_DISABLE;
    if (S.Sample && dev.Texture != nullptr) {
      S.Tex = dev.Texture->Pixels();
      if (dev.ColorKey && dev.Texture->KeyEnabled()) S.Key = dev.Texture->ColorKey() & 0x00FFFFFFu;
    }
    ClipX0 = std::max(dev.VpX, 0);
    ClipY0 = std::max(dev.VpY, 0);
    ClipX1 = static_cast<int>(std::min<int64_t>(int64_t{dev.VpX} + dev.VpW, TDevice::Width));
    ClipY1 = static_cast<int>(std::min<int64_t>(int64_t{dev.VpY} + dev.VpH, TDevice::Height));
  }

  uint32_t* ColorRow(int y) { return Dev.WrittenColorRow(y); }
  float* DepthRow(int y) { return Dev.WrittenDepthRow(y); }

  // ------------------------------------------------------------------ any triangle
  void Triangle(const TVert& a, const TVert& b, const TVert& c) {
    const int64_t area = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    if (area <= 0) return;  // counter-clockwise triangles are culled; degenerate ones cover nothing
    const int x0 = static_cast<int>(std::max<int64_t>(CeilShift8(std::min({a.X, b.X, c.X})), ClipX0));
    const int x1 = static_cast<int>(std::min<int64_t>(FloorShift8(std::max({a.X, b.X, c.X})) + 1, ClipX1));
    const int y0 = static_cast<int>(std::max<int64_t>(CeilShift8(std::min({a.Y, b.Y, c.Y})), ClipY0));
    const int y1 = static_cast<int>(std::min<int64_t>(FloorShift8(std::max({a.Y, b.Y, c.Y})) + 1, ClipY1));
    if (x0 >= x1 || y0 >= y1) return;

    // The weight of each vertex is the edge function of the opposite edge over the area.
    const TEdge e[3] = {TEdge(b, c), TEdge(c, a), TEdge(a, b)};
    const TVert* v[3] = {&a, &b, &c};
    bool flat[atCount];
    TPlane planes[atCount];
    for (int k = 0; k < atCount; ++k) {
      flat[k] = a.A[k] == b.A[k] && a.A[k] == c.A[k];
      TPlane& p = planes[k];
      p.D = area * AttribScale[k];
      for (int i = 0; i < 3; ++i) {
        p.NX += Int128{v[i]->A[k]} * e[i].EX;
        p.NY += Int128{v[i]->A[k]} * e[i].EY;
        p.N0 += Int128{v[i]->A[k]} * e[i].E0;
      }
    }
    const bool flatZ = a.Z == b.Z && a.Z == c.Z;
    const uint32_t flatDiffuse =
        ChannelsToArgb(a.A[atA] >> 1, a.A[atR] >> 1, a.A[atG] >> 1, a.A[atB] >> 1);

    for (int py = y0; py < y1; ++py) {
      int64_t w[3];
      for (int i = 0; i < 3; ++i) w[i] = e[i].At(x0, py) - e[i].Bias;
      int px = x0;
      while (px < x1 && (w[0] | w[1] | w[2]) < 0) {
        for (int i = 0; i < 3; ++i) w[i] += e[i].EX;
        ++px;
      }
      if (px == x1) continue;
      TStepper st[atCount];
      for (int k = 0; k < atCount; ++k)
        if (!flat[k]) st[k] = planes[k].At(px, py);
      uint32_t* color = ColorRow(py);
      float* depth = DepthRow(py);
      for (; px < x1 && (w[0] | w[1] | w[2]) >= 0; ++px) {
        const int64_t u = flat[atU] ? a.A[atU] >> 16 : st[atU].Q;
        const int64_t tv = flat[atV] ? a.A[atV] >> 16 : st[atV].Q;
        const uint32_t diffuse =
            (flat[atA] && flat[atR] && flat[atG] && flat[atB])
                ? flatDiffuse
                : ChannelsToArgb(flat[atA] ? a.A[atA] >> 1 : st[atA].Q, flat[atR] ? a.A[atR] >> 1 : st[atR].Q,
                                 flat[atG] ? a.A[atG] >> 1 : st[atG].Q, flat[atB] ? a.A[atB] >> 1 : st[atB].Q);
        float z = a.Z;
        if (!flatZ) {
          const double wa = static_cast<double>(w[0] + e[0].Bias), wb = static_cast<double>(w[1] + e[1].Bias),
                       wc = static_cast<double>(w[2] + e[2].Bias);
          z = static_cast<float>((wa * a.Z + wb * b.Z + wc * c.Z) / static_cast<double>(area));
        }
        WritePixel(S, S.Sample ? Fetch(S, u, tv) : White, diffuse, z, color[px], depth[px]);
        for (int i = 0; i < 3; ++i) w[i] += e[i].EX;
        for (int k = 0; k < atCount; ++k)
          if (!flat[k]) st[k].Next();
      }
    }
  }

  // ------------------------------------------------------------------ axis-aligned rectangles
  // A strip top-left, top-right, bottom-left, bottom-right forming an axis-aligned
  // rectangle, u depending on x alone and v on y alone, colours and depth affine across
  // it. Covers the pixel centres in [left, right) x [top, bottom), as the two triangles do.
  bool Rectangle(const TVert* q) {
    const int64_t left = q[0].X, top = q[0].Y, right = q[1].X, bottom = q[2].Y;
    if (q[2].X != left || q[3].X != right || q[1].Y != top || q[3].Y != bottom) return false;
    if (left >= right || top >= bottom) return false;
    if (q[2].A[atU] != q[0].A[atU] || q[3].A[atU] != q[1].A[atU]) return false;
    if (q[1].A[atV] != q[0].A[atV] || q[3].A[atV] != q[2].A[atV]) return false;
    for (int k = atA; k <= atB; ++k)
      if (q[3].A[k] != q[1].A[k] + q[2].A[k] - q[0].A[k]) return false;
    if (q[1].Z != q[0].Z || q[2].Z != q[0].Z || q[3].Z != q[0].Z) return false;

    const int x0 = static_cast<int>(std::max<int64_t>(CeilShift8(left), ClipX0));
    const int x1 = static_cast<int>(std::min<int64_t>(CeilShift8(right), ClipX1));
    const int y0 = static_cast<int>(std::max<int64_t>(CeilShift8(top), ClipY0));
    const int y1 = static_cast<int>(std::min<int64_t>(CeilShift8(bottom), ClipY1));
    if (x0 >= x1 || y0 >= y1) return true;
    const int64_t w = right - left, h = bottom - top;

    // Texel columns and rows: exact, then stepped one pixel (or row) at a time.
    std::array<uint8_t, TDevice::Width> cols;
    TStepper rows;
    bool contiguous;
    {
      TPlane pu;
      pu.D = w * AttribScale[atU];
      pu.NX = Int128{q[1].A[atU] - q[0].A[atU]} * 256;
      pu.N0 = Int128{q[0].A[atU]} * w - Int128{q[1].A[atU] - q[0].A[atU]} * left;
      TStepper su = pu.At(x0, 0);
      // Most rectangles show their texels one to one: then the first column is all it takes.
      contiguous = su.DQ == 1 && (su.Q & 255) + (x1 - x0) <= TTexture::Size &&
                   Int128{su.R} + Int128{su.DR} * (x1 - x0 - 1) < su.D;
      for (int px = x0; px < x1; ++px, su.Next()) {
        cols[px] = static_cast<uint8_t>(su.Q & 255);
        if (contiguous) break;
      }
      TPlane pv;
      pv.D = h * AttribScale[atV];
      pv.NY = Int128{q[2].A[atV] - q[0].A[atV]} * 256;
      pv.N0 = Int128{q[0].A[atV]} * h - Int128{q[2].A[atV] - q[0].A[atV]} * top;
      rows = pv.At(0, y0, true);
    }

    const float z = q[0].Z;
    bool flatColor = true;
    for (int k = atA; k <= atB; ++k)
      if (q[1].A[k] != q[0].A[k] || q[2].A[k] != q[0].A[k]) flatColor = false;
    if (!flatColor) {
      for (int px = x0 + 1; contiguous && px < x1; ++px) cols[px] = static_cast<uint8_t>(cols[px - 1] + 1);
      RectangleGouraud(q, x0, x1, y0, y1, cols.data(), rows, z);
      return true;
    }
    const uint32_t diffuse = ChannelsToArgb(q[0].A[atA] >> 1, q[0].A[atR] >> 1, q[0].A[atG] >> 1, q[0].A[atB] >> 1);
    RectangleFlat(diffuse, x0, x1, y0, y1, cols.data(), contiguous, rows, z);
    return true;
  }

  // `rows` gives the texel row of row y0 and steps to the next.
  void RectangleGouraud(const TVert* q, int x0, int x1, int y0, int y1, const uint8_t* cols, TStepper rows,
                        float z) {
    const int64_t left = q[0].X, top = q[0].Y, w = q[1].X - left, h = q[2].Y - top;
    TStepper rowStart[4];
    TPlane planes[4];
    for (int k = 0; k < 4; ++k) {
      const int64_t c0 = q[0].A[atA + k], cx = q[1].A[atA + k] - c0, cy = q[2].A[atA + k] - c0;
      TPlane& p = planes[k];
      p.D = w * h * AttribScale[atA + k];
      p.NX = Int128{cx} * 256 * h;
      p.NY = Int128{cy} * 256 * w;
      p.N0 = Int128{c0} * w * h - Int128{cx} * left * h - Int128{cy} * top * w;
      rowStart[k] = p.At(x0, y0, true);
    }
    for (int py = y0; py < y1; ++py) {
      TStepper st[4];
      for (int k = 0; k < 4; ++k) {
        st[k] = rowStart[k];
        FloorDivMod(planes[k].NX, planes[k].D, st[k].DQ, st[k].DR);
        rowStart[k].Next();
      }
      const uint32_t* texRow = S.Tex ? S.Tex + (static_cast<size_t>(rows.Q & 255) << 8) : nullptr;
      rows.Next();
      uint32_t* color = ColorRow(py);
      float* depth = DepthRow(py);
      for (int px = x0; px < x1; ++px) {
        const uint32_t texel = texRow ? texRow[cols[px]] & 0x00FFFFFFu : White;
        WritePixel(S, texel, ChannelsToArgb(st[0].Q, st[1].Q, st[2].Q, st[3].Q), z, color[px], depth[px]);
        for (auto& s : st) s.Next();
      }
    }
  }

  // `cols` holds the texel column of every pixel, or only the first one when `contiguous`.
  void RectangleFlat(uint32_t diffuse, int x0, int x1, int y0, int y1, const uint8_t* cols, bool contiguous,
                     TStepper rows, float z) {
    // What the source colour and the blend reduce to for this one diffuse value.
    TSrcKind src = TSrcKind::Const;
    const uint32_t alpha = ShadeSource(S, 0, diffuse) >> 24;  // texels have alpha 1: any texel will do
    const uint32_t constSrc = ShadeSource(S, White, diffuse) & 0x00FFFFFFu;
    auto isTex = [](uint32_t arg) { return arg == d3d::TA_TEXTURE; };
    if (S.ColorOp != d3d::TOP_DISABLE && S.Tex != nullptr) {
      switch (S.ColorOp) {
        case d3d::TOP_SELECTARG2:
          if (isTex(S.ColorArg2)) src = TSrcKind::Texel;
          break;
        case d3d::TOP_MODULATE: {
          const bool t1 = isTex(S.ColorArg1), t2 = isTex(S.ColorArg2);
          if (t1 && t2) src = TSrcKind::Generic;
          else if (t1 || t2) src = (diffuse & 0x00FFFFFFu) == White ? TSrcKind::Texel : TSrcKind::Generic;
          break;
        }
        default:
          if (isTex(S.ColorArg1)) src = TSrcKind::Texel;
          break;
      }
    }

    TBlendKind blend = TBlendKind::Generic;
    const bool srcFull = S.SrcBlend == d3d::BLEND_ONE || S.SrcBlend == d3d::BLEND_DESTALPHA ||
                         (S.SrcBlend == d3d::BLEND_SRCALPHA && alpha == 255) ||
                         (S.SrcBlend == d3d::BLEND_INVSRCALPHA && alpha == 0);
    const bool destNone = S.DestBlend == d3d::BLEND_ZERO || S.DestBlend == d3d::BLEND_INVDESTALPHA ||
                          (S.DestBlend == d3d::BLEND_INVSRCALPHA && alpha == 255) ||
                          (S.DestBlend == d3d::BLEND_SRCALPHA && alpha == 0);
    if (!S.Blend || (srcFull && destNone)) {
      blend = TBlendKind::Replace;
    } else if (S.SrcBlend == d3d::BLEND_SRCALPHA && S.DestBlend == d3d::BLEND_INVSRCALPHA) {
      blend = TBlendKind::Lerp;
    } else if (S.SrcBlend == d3d::BLEND_DESTCOLOR && S.DestBlend == d3d::BLEND_INVSRCALPHA) {
      blend = TBlendKind::DestMul;
    }

    const bool read = S.Tex != nullptr && (src == TSrcKind::Texel || src == TSrcKind::Generic || S.Key != NoKey);
    raster::TRowFn kernel = nullptr, colourOnly = nullptr, overClear = nullptr;
    if (src != TSrcKind::Generic && blend != TBlendKind::Generic) {
      const raster::TSrc rs = src == TSrcKind::Texel ? raster::TSrc::Texel : raster::TSrc::Const;
      const raster::TBlend rb = blend == TBlendKind::Replace ? raster::TBlend::Replace
                                : blend == TBlendKind::Lerp  ? raster::TBlend::Lerp
                                                             : raster::TBlend::DestMul;
      kernel = raster::RowKernel(Isa(), rs, rb, read);
      colourOnly = raster::RowKernel(Isa(), rs, rb, read, raster::TRowMode::NoDepth);
      overClear = raster::RowKernel(Isa(), rs, rb, read, raster::TRowMode::OverConst);
    }

    const int n = x1 - x0;
    std::array<uint32_t, TDevice::Width> gathered;
    raster::TRow row{nullptr, constSrc, S.Key, alpha, z, nullptr, nullptr, n};
    for (int py = y0; py < y1; ++py) {
      const uint32_t* texRow = S.Tex ? S.Tex + (static_cast<size_t>(rows.Q & 255) << 8) : nullptr;
      rows.Next();
      row.Src = nullptr;
      if (read) {
        if (contiguous) {
          row.Src = texRow + cols[x0];
        } else {
          for (int i = 0; i < n; ++i) gathered[i] = texRow[cols[x0 + i]];
          row.Src = gathered.data();
        }
      }
      TDevice::TDepthRow& known = Dev.DepthRows[py];
      if (kernel != nullptr && known.Implicit && z <= known.Base && (known.X0 == known.X1 || z <= known.Span)) {
        // Every depth of the row passes: the colours first, then the depths, as values
        // while the row keeps at most two.
        bool every;
        if (Dev.ColorRows[py].Pending) {
          every = RowOverClear(row, py, x0, x1, overClear, colourOnly);
        } else {
          row.Color = ColorRow(py) + x0;
          every = colourOnly(row);
        }
        if (!known.Holds(x0, x1, z) && !(every && known.Cover(x0, x1, z))) {
          float* depth = Dev.WrittenDepthRow(py) + x0;
          if (every) Fill4(depth, z, n);
          else raster::WriteUnkeyedDepths(row.Src, S.Key, z, depth, n);
        }
        continue;
      }
      row.Color = ColorRow(py) + x0;
      row.Depth = DepthRow(py) + x0;
      if (kernel != nullptr) {
        kernel(row);
      } else {
        for (int i = 0; i < n; ++i)
          WritePixel(S, row.Src ? row.Src[i] & 0x00FFFFFFu : White, diffuse, z, row.Color[i], row.Depth[i]);
      }
    }
  }

  // One row of a rectangle [x0, x1) on row y, whose every depth passes, over a colour row
  // that still holds its clear as a value: the parts over the clear take its colour as
  // their destination, the part already in the buffer its own pixels; a gap between that
  // part and this one is filled, so the written part stays one span. Returns whether the
  // key left no pixel alone.
  bool RowOverClear(const raster::TRow& row, int y, int x0, int x1, raster::TRowFn over, raster::TRowFn onto) {
    TDevice::TColorRow& known = Dev.ColorRows[y];
    uint32_t* line = Dev.Color.data() + static_cast<size_t>(y) * TDevice::Width;
    const int a = known.X0 < known.X1 ? known.X0 : x0, b = known.X0 < known.X1 ? known.X1 : x0;
    bool every = true;
    auto run = [&](int from, int to, raster::TRowFn fn) {
      if (from >= to) return;
      raster::TRow part = row;
      part.Src = row.Src ? row.Src + (from - x0) : nullptr;
      part.Color = line + from;
      part.N = to - from;
      part.ConstDst = known.Value;
      every &= fn(part);
    };
    run(x0, std::min(x1, a), over);
    run(std::max(x0, a), std::min(x1, b), onto);
    run(std::max(x0, b), x1, over);
    if (x1 < a) Fill4(line + x1, known.Value, a - x1);
    if (x0 > b) Fill4(line + b, known.Value, x0 - b);
    known.X0 = std::min(a, x0);
    known.X1 = std::max(b, x1);
    if (known.X0 == 0 && known.X1 == TDevice::Width) known.Pending = false;
    return every;
  }

  static raster::TIsa Isa() {
    static const raster::TIsa isa = raster::BestIsa();
    return isa;
  }
};

TDevice::TDevice()
    : Color(static_cast<size_t>(Width) * Height, 0xFF000000u), ZBuf(static_cast<size_t>(Width) * Height, 1.0f) {}

void TDevice::SetViewport(int x, int y, int w, int h, float minZ, float maxZ) {
  VpX = x;
  VpY = y;
  VpW = std::max(w, 0);
  VpH = std::max(h, 0);
  VpMinZ = minZ;
  VpMaxZ = maxZ;
}

void TDevice::Clear(int x1, int y1, int x2, int y2, uint32_t flags, uint32_t color, float z, uint32_t) {
  if (Discard) return;
  const int cx0 = std::max({x1, VpX, 0});
  const int cx1 = static_cast<int>(std::min<int64_t>({x2, int64_t{VpX} + VpW, Width}));
  const int cy0 = std::max({y1, VpY, 0});
  const int cy1 = static_cast<int>(std::min<int64_t>({y2, int64_t{VpY} + VpH, Height}));
  if (cx0 >= cx1 || cy0 >= cy1) return;
  // A whole row is kept as one value until something is drawn on it.
  const bool wholeRows = cx0 == 0 && cx1 == Width;
  if (flags & d3d::CLEAR_TARGET) {
    for (int y = cy0; y < cy1; ++y) {
      if (wholeRows) {
        ColorRows[y] = TColorRow{true, color | 0xFF000000u, 0, 0};
      } else {
        Fill4(WrittenColorRow(y) + cx0, color | 0xFF000000u, cx1 - cx0);
      }
    }
  }
  if (flags & d3d::CLEAR_ZBUFFER) {
    for (int y = cy0; y < cy1; ++y) {
      if (wholeRows) {
        DepthRows[y] = TDepthRow{true, z, z, 0, 0};
      } else {
        Fill4(WrittenDepthRow(y) + cx0, z, cx1 - cx0);
      }
    }
  }
}

void TDevice::WriteOutColorRow(int y) const {
  uint32_t* row = Color.data() + static_cast<size_t>(y) * Width;
  TColorRow& r = ColorRows[y];
  if (r.X0 < r.X1) {
    Fill4(row, r.Value, r.X0);
    Fill4(row + r.X1, r.Value, Width - r.X1);
  } else {
    Fill4(row, r.Value, Width);
  }
  r.Pending = false;
}

void TDevice::WriteOutColor() const {
  for (int y = 0; y < Height; ++y) WrittenColorRow(y);
}

void TDevice::WriteOutDepthRow(int y) {
  float* row = ZBuf.data() + static_cast<size_t>(y) * Width;
  TDepthRow& r = DepthRows[y];
  Fill4(row, r.Base, Width);
  if (r.X0 < r.X1) Fill4(row + r.X0, r.Span, r.X1 - r.X0);
  r.Implicit = false;
}

namespace {
// Depths are kept bit for bit: 0 and -0 compare equal but are not the same value.
bool SameBits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}
}  // namespace

bool TDevice::TDepthRow::Holds(int x0, int x1, float z) const {
  if (X0 == X1) return SameBits(z, Base);
  return (SameBits(z, Span) && x0 >= X0 && x1 <= X1) || (SameBits(z, Base) && (x1 <= X0 || x0 >= X1));
}

bool TDevice::TDepthRow::Cover(int x0, int x1, float z) {
  if (X0 == X1) {  // one value so far
    if (SameBits(z, Base)) return true;
    if (x0 == 0 && x1 == Width) {
      Base = z;
    } else {
      Span = z;
      X0 = x0;
      X1 = x1;
    }
    return true;
  }
  if (SameBits(z, Span) && x0 <= X1 && X0 <= x1) {  // the span grows
    X0 = std::min(X0, x0);
    X1 = std::max(X1, x1);
  } else if (SameBits(z, Base) && !(x0 > X0 && x1 < X1)) {  // the span shrinks from one end
    if (x1 <= X0 || x0 >= X1) return true;
    if (x0 <= X0 && x1 >= X1) X1 = X0;
    else if (x0 <= X0) X0 = x1;
    else X1 = x0;
  } else if (x0 <= X0 && x1 >= X1) {  // a new span over the old one
    Span = z;
    X0 = x0;
    X1 = x1;
  } else {
    return false;
  }
  if (X0 >= X1) {
    X0 = X1 = 0;
  } else if (X0 == 0 && X1 == Width) {
    Base = Span;
    X0 = X1 = 0;
  }
  return true;
}

void TDevice::BeginScene() { InScene = true; }
void TDevice::EndScene() { InScene = false; }

void TDevice::SetRenderState(uint32_t state, uint32_t value) {
  switch (state) {
    case d3d::RS_SRCBLEND:
      SrcBlend = value;
      break;
    case d3d::RS_DESTBLEND:
      DestBlend = value;
      break;
    case d3d::RS_ALPHABLENDENABLE:
      AlphaBlend = value != 0;
      break;
    case d3d::RS_COLORKEYENABLE:
      ColorKey = value != 0;
      break;
    default:
      break;
  }
}

uint32_t TDevice::RenderState(uint32_t state) const {
  switch (state) {
    case d3d::RS_SRCBLEND:
      return SrcBlend;
    case d3d::RS_DESTBLEND:
      return DestBlend;
    case d3d::RS_ALPHABLENDENABLE:
      return AlphaBlend ? 1 : 0;
    case d3d::RS_COLORKEYENABLE:
      return ColorKey ? 1 : 0;
    default:
      return 0;
  }
}

void TDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage != 0) return;
  switch (type) {
    case d3d::TSS_COLOROP:
      ColorOp = value;
      break;
    case d3d::TSS_COLORARG1:
      ColorArg1 = value;
      break;
    case d3d::TSS_COLORARG2:
      ColorArg2 = value;
      break;
    case d3d::TSS_ALPHAOP:
      AlphaOp = value;
      break;
    case d3d::TSS_ALPHAARG1:
      AlphaArg1 = value;
      break;
    case d3d::TSS_ALPHAARG2:
      AlphaArg2 = value;
      break;
    default:
      break;
  }
}

uint32_t TDevice::TextureStageState(uint32_t type) const {
  switch (type) {
    case d3d::TSS_COLOROP:
      return ColorOp;
    case d3d::TSS_COLORARG1:
      return ColorArg1;
    case d3d::TSS_COLORARG2:
      return ColorArg2;
    case d3d::TSS_ALPHAOP:
      return AlphaOp;
    case d3d::TSS_ALPHAARG1:
      return AlphaArg1;
    case d3d::TSS_ALPHAARG2:
      return AlphaArg2;
    default:
      return 0;
  }
}

void TDevice::SetTexture(uint32_t stage, const TTexture* texture) {
  if (stage == 0) Texture = texture;
}

void TDevice::DrawPrimitive(uint32_t primitiveType, uint32_t fvf, const void* vertices, uint32_t count, uint32_t) {
  if (Discard) return;
  if (primitiveType != d3d::PT_TRIANGLESTRIP || fvf != d3d::FVF_TLVERTEX || vertices == nullptr || count < 3) return;
  TDeviceRaster raster(*this);
  if (raster.ClipX0 >= raster.ClipX1 || raster.ClipY0 >= raster.ClipY1) return;
  const auto* bytes = static_cast<const unsigned char*>(vertices);
  auto load = [bytes](uint32_t i, TVert& out) {
    TTLVertex v;
    std::memcpy(&v, bytes + static_cast<size_t>(i) * sizeof(TTLVertex), sizeof v);
    return SnapVertex(v, out);
  };
  TVert win[3];
  bool ok[3] = {};
  if (count == 4) {
    TVert quad[4];
    bool all = true;
    for (uint32_t i = 0; i < 4; ++i) all = load(i, quad[i]) && all;
    if (all && raster.Rectangle(quad)) return;
  }
  // Triangle i of the strip is vertices i, i+1, i+2; every second one has its order
  // swapped so that all of them keep the strip's winding.
  for (uint32_t i = 0; i < count; ++i) {
    const int slot = static_cast<int>(i % 3);
    ok[slot] = load(i, win[slot]);
    if (i < 2) continue;
    const int a = static_cast<int>((i - 2) % 3), b = static_cast<int>((i - 1) % 3), c = slot;
    if (!ok[a] || !ok[b] || !ok[c]) continue;
    if ((i - 2) % 2 == 0) raster.Triangle(win[a], win[b], win[c]);
    else raster.Triangle(win[b], win[a], win[c]);
  }
}
