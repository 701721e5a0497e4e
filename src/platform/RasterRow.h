// The drawing device's inner loops: one row of pixels through the colour key, the depth
// test and one of the common blends, in plain C++ and in SSE2 and AVX2 forms that give the
// same pixels bit for bit.
#pragma once

#include <algorithm>
#include <cstdint>

namespace raster {

// The nearest integer to a * b / 255 for 8-bit a and b, that is (a * b + 127) / 255.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// src * a + dst * (1 - a) per channel (no alpha byte); the sum never exceeds 255.
inline uint32_t Lerp(uint32_t src, uint32_t dst, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= (Mul255((src >> shift) & 0xFF, a) + Mul255((dst >> shift) & 0xFF, 255 - a)) << shift;
  return out;
}

// src * dst + dst * (1 - a) per channel (no alpha byte), clamped.
inline uint32_t DestMul(uint32_t src, uint32_t dst, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= std::min<uint32_t>(255, Mul255(s, d) + Mul255(d, 255 - a)) << shift;
  }
  return out;
}

enum class TSrc { Texel, Const };            // the source colour: the texel, or one colour
enum class TBlend { Replace, Lerp, DestMul };  // src; src*a + dst*(1-a); src*dst + dst*(1-a)
enum class TIsa { Scalar, Sse2, Avx2 };
enum class TRowMode {
  Depth,      // the depth test and depth writes, over the colours in the buffer
  NoDepth,    // colours only: every depth of the row is known to pass
  OverConst,  // colours only, over one colour (ConstDst) that the buffer does not hold
              // yet: keyed pixels get that colour, so the whole row ends up written
};

struct TRow {
  const uint32_t* Src;  // the texels of the row's pixels one after the other; null: none read
  uint32_t ConstSrc;    // the source colour of TSrc::Const
  uint32_t Key;         // a texel equal to it (in its low 24 bits) leaves its pixel alone
  uint32_t Alpha;       // the source alpha, 0..255
  float Z;
  uint32_t* Color;
  float* Depth;  // unused by a kernel without the depth test
  int N;
  uint32_t ConstDst = 0;  // the destination colour of TRowMode::OverConst
};

// Returns false when the colour key left some pixel of the row alone.
using TRowFn = bool (*)(const TRow&);

// The kernel for one source and blend; null when this machine lacks the instruction set.
// TSrc::Texel needs a row with Src.
TRowFn RowKernel(TIsa isa, TSrc src, TBlend blend, bool readsTexels, TRowMode mode = TRowMode::Depth);
// Writes z into depth[i] for every texel src[i] that the key does not leave alone.
void WriteUnkeyedDepths(const uint32_t* src, uint32_t key, float z, float* depth, int n);

// The fastest instruction set this machine has.
TIsa BestIsa();

}  // namespace raster
