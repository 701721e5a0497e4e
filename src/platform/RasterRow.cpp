/*
 * Draws a row of pixels with a kernel picked by instruction set, source, blend and row mode. Each
 * combination is its own template instance, and Pick, PickSrc and PickMode turn the run-time
 * values into a pointer to one. The vector kernels work in groups of four or eight and leave the
 * remainder to RowTail, so they must agree with RowPixel: colour key first, then depth, then
 * blend, with the top byte of a drawn pixel set to 0xFF. A change to one of them needs the same
 * change in the others.
 */
#include "platform/RasterRow.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Says only that the compiler can build the AVX2 functions; whether the processor can run them is
// asked in HasAvx2.
#define KERBLAM_HAVE_AVX2 1
#endif

namespace raster {
namespace {

// Returns false when the colour key left the pixel alone.
template <TSrc S, TBlend B, bool Read, TRowMode M>
inline bool RowPixel(const TRow& r, int i) {
  // Compile-time constants, so each instance contains just the branches it uses and no per-pixel
  // mode test.
  constexpr bool Z = M == TRowMode::Depth, Over = M == TRowMode::OverConst;
  uint32_t s = r.ConstSrc;
  if constexpr (Read) {
    const uint32_t t = r.Src[i] & 0x00FFFFFFu;
    // The texel's top byte is masked off before the comparison, so a Key with any of its top eight
    // bits set matches nothing. A constant source still reads texels when Read is set, for this
    // test alone.
    if (t == r.Key) {
      // In this mode the row's old colours are never read, so a keyed pixel must be given the
      // constant background or it would keep stale contents.
      if constexpr (Over) r.Color[i] = r.ConstDst;
      return false;
    }
    if constexpr (S == TSrc::Texel) s = t;
  }
  if constexpr (Z) {
    // Equal depths pass. Written as a negated <=, the test also rejects a NaN on either side, as
    // the vector comparisons do. A hidden pixel returns true because the key did not drop it.
    if (!(r.Z <= r.Depth[i])) return true;
  }
  uint32_t dst;
  if constexpr (Over) dst = r.ConstDst;
  else dst = r.Color[i];
  if constexpr (B == TBlend::Replace) {
    r.Color[i] = s | 0xFF000000u;
  } else if constexpr (B == TBlend::Lerp) {
    r.Color[i] = Lerp(s, dst, r.Alpha) | 0xFF000000u;
  } else {
    r.Color[i] = DestMul(s, dst, r.Alpha) | 0xFF000000u;
  }
  if constexpr (Z) r.Depth[i] = r.Z;
  return true;
}

// The pixels from `i` on, one at a time; false when the key left one of them alone.
template <TSrc S, TBlend B, bool Read, TRowMode M>
inline bool RowTail(const TRow& r, int i) {
  bool all = true;
  // The &= does not short-circuit, so the pixels after a keyed one are still drawn.
  for (; i < r.N; ++i) all &= RowPixel<S, B, Read, M>(r, i);
  return all;
}

// The plain version, with no vector part: the tail loop simply starts at pixel 0.
template <TSrc S, TBlend B, bool Read, TRowMode M>
bool RowScalar(const TRow& row) {
  const TRow r = row;
  return RowTail<S, B, Read, M>(r, 0);
}

#if defined(__SSE2__)
// (a * b + 127) / 255 in each 16-bit lane.
inline __m128i Mul255x8(__m128i a, __m128i b) {
  // Rounds to nearest without dividing: for 200 * 100, t is 20128, adding t >> 8 = 78 gives 20206,
  // and >> 8 yields 78 (20000 / 255 is 78.4). With both inputs at most 255 the largest sum is
  // 65407, which still fits an unsigned 16-bit lane.
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Handles four pixels at once. Branches become masks: all four results are computed, and each lane
// then keeps either the new value or the old one.
template <TSrc S, TBlend B, bool Read, TRowMode M>
bool RowSse2(const TRow& row) {
  constexpr bool Z = M == TRowMode::Depth, Over = M == TRowMode::OverConst;
  const TRow r = row;  // a local copy: stores through Color cannot change it
  const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF), alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i keyV = _mm_set1_epi32(static_cast<int>(r.Key)), constV = _mm_set1_epi32(static_cast<int>(r.ConstSrc));
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaV = _mm_set1_epi16(static_cast<short>(r.Alpha));
  const __m128i invAlphaV = _mm_set1_epi16(static_cast<short>(255 - r.Alpha));
  const __m128 zV = _mm_set1_ps(r.Z);
  // Gathers the key hits of every group. Depth plays no part in it, so a keyed pixel counts even
  // where it would have been hidden, as in RowPixel.
  __m128i dropped = zero;
  int i = 0;
  // Only whole groups are taken: with N = 10 this loop draws pixels 0 to 7 and the tail draws 8
  // and 9.
  for (; i + 4 <= r.N; i += 4) {
    __m128i drop = zero, s = constV;
    if constexpr (Read) {
      const __m128i t = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.Src + i)), rgbMask);
      drop = _mm_cmpeq_epi32(t, keyV);
      dropped = _mm_or_si128(dropped, drop);
      if constexpr (S == TSrc::Texel) s = t;
    }
    __m128 d = _mm_setzero_ps();
    __m128i pass = _mm_cmpeq_epi32(drop, zero);
    if constexpr (Z) {
      d = _mm_loadu_ps(r.Depth + i);
      // A lane passes when it is not keyed and its depth test holds; andnot inverts its first
      // operand.
      pass = _mm_andnot_si128(drop, _mm_castps_si128(_mm_cmple_ps(zV, d)));
    }
    __m128i c;
    if constexpr (Over) c = _mm_set1_epi32(static_cast<int>(r.ConstDst));
    else c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.Color + i));
    __m128i out;
    if constexpr (B == TBlend::Replace) {
      out = _mm_or_si128(s, alphaBits);
    } else {
      // Bytes are widened to 16-bit lanes by interleaving with zero, giving the products room: two
      // pixels in the low half, two in the high.
      const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
      const __m128i cLo = _mm_unpacklo_epi8(c, zero), cHi = _mm_unpackhi_epi8(c, zero);
      __m128i lo, hi;
      if constexpr (B == TBlend::Lerp) {
        lo = _mm_add_epi16(Mul255x8(sLo, alphaV), Mul255x8(cLo, invAlphaV));
        hi = _mm_add_epi16(Mul255x8(sHi, alphaV), Mul255x8(cHi, invAlphaV));
      } else {
        lo = _mm_add_epi16(Mul255x8(sLo, cLo), Mul255x8(cLo, invAlphaV));
        hi = _mm_add_epi16(Mul255x8(sHi, cHi), Mul255x8(cHi, invAlphaV));
      }
      out = _mm_or_si128(_mm_packus_epi16(lo, hi), alphaBits);  // packing clamps to 255
    }
    // Failing lanes get c back: the old colour, or ConstDst in OverConst mode, matching RowPixel's
    // keyed case. All four pixels are therefore stored, including those that do not change.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.Color + i),
                     _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, c)));
    if constexpr (Z) {
      const __m128 passF = _mm_castsi128_ps(pass);
      _mm_storeu_ps(r.Depth + i, _mm_or_ps(_mm_and_ps(passF, zV), _mm_andnot_ps(passF, d)));
    }
  }
  // Must run before the key result is tested; placed after the && it would be skipped whenever a
  // group had a key hit, leaving the last pixels undrawn.
  const bool tail = RowTail<S, B, Read, M>(r, i);
  return tail && _mm_movemask_epi8(dropped) == 0;
}
#endif

#if defined(KERBLAM_HAVE_AVX2)
// The eight-pixel form of Mul255x8, with the same rounding. It carries the same target attribute
// as its callers so that it can be inlined into them.
__attribute__((target("avx2"))) inline __m256i Mul255x16(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// The same steps as RowSse2 on eight pixels. The target attribute lets this function use AVX2 in a
// build that does not otherwise require it, so it may be called only after HasAvx2 has said yes.
template <TSrc S, TBlend B, bool Read, TRowMode M>
__attribute__((target("avx2"))) bool RowAvx2(const TRow& row) {
  constexpr bool Z = M == TRowMode::Depth, Over = M == TRowMode::OverConst;
  const TRow r = row;  // a local copy: stores through Color cannot change it
  const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF), alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i keyV = _mm256_set1_epi32(static_cast<int>(r.Key));
  const __m256i constV = _mm256_set1_epi32(static_cast<int>(r.ConstSrc));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaV = _mm256_set1_epi16(static_cast<short>(r.Alpha));
  const __m256i invAlphaV = _mm256_set1_epi16(static_cast<short>(255 - r.Alpha));
  const __m256 zV = _mm256_set1_ps(r.Z);
  __m256i dropped = zero;
  int i = 0;
  for (; i + 8 <= r.N; i += 8) {
    __m256i drop = zero, s = constV;
    if constexpr (Read) {
      const __m256i t = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.Src + i)), rgbMask);
      drop = _mm256_cmpeq_epi32(t, keyV);
      dropped = _mm256_or_si256(dropped, drop);
      if constexpr (S == TSrc::Texel) s = t;
    }
    __m256 d = _mm256_setzero_ps();
    __m256i pass = _mm256_cmpeq_epi32(drop, zero);
    if constexpr (Z) {
      d = _mm256_loadu_ps(r.Depth + i);
      // An ordered comparison: a NaN depth fails, as in the scalar test.
      pass = _mm256_andnot_si256(drop, _mm256_castps_si256(_mm256_cmp_ps(zV, d, _CMP_LE_OQ)));
    }
    __m256i c;
    if constexpr (Over) c = _mm256_set1_epi32(static_cast<int>(r.ConstDst));
    else c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.Color + i));
    __m256i out;
    if constexpr (B == TBlend::Replace) {
      out = _mm256_or_si256(s, alphaBits);
    } else {
      // Unpacking and packing both work within 128-bit halves, so the pixel order survives.
      const __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
      const __m256i cLo = _mm256_unpacklo_epi8(c, zero), cHi = _mm256_unpackhi_epi8(c, zero);
      __m256i lo, hi;
      if constexpr (B == TBlend::Lerp) {
        lo = _mm256_add_epi16(Mul255x16(sLo, alphaV), Mul255x16(cLo, invAlphaV));
        hi = _mm256_add_epi16(Mul255x16(sHi, alphaV), Mul255x16(cHi, invAlphaV));
      } else {
        lo = _mm256_add_epi16(Mul255x16(sLo, cLo), Mul255x16(cLo, invAlphaV));
        hi = _mm256_add_epi16(Mul255x16(sHi, cHi), Mul255x16(cHi, invAlphaV));
      }
      out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), alphaBits);
    }
    // The blend takes out where pass is set and c elsewhere, replacing the and/andnot/or of the
    // SSE2 version.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.Color + i), _mm256_blendv_epi8(c, out, pass));
    if constexpr (Z) _mm256_storeu_ps(r.Depth + i, _mm256_blendv_ps(d, zV, _mm256_castsi256_ps(pass)));
  }
  const bool tail = RowTail<S, B, Read, M>(r, i);
  // testz gives 1 when no bit of dropped is set, that is, when no group had a keyed pixel.
  return tail && _mm256_testz_si256(dropped, dropped);
}
#endif

// The last step of the selection: K is one of the wrapper structs below, and its Fn is the
// finished kernel. A mode outside the enumeration gives null.
template <template <TSrc, TBlend, bool, TRowMode> class K, TSrc S, TBlend B, bool R>
TRowFn PickMode(TRowMode mode) {
  switch (mode) {
    case TRowMode::Depth:
      return K<S, B, R, TRowMode::Depth>::Fn;
    case TRowMode::NoDepth:
      return K<S, B, R, TRowMode::NoDepth>::Fn;
    case TRowMode::OverConst:
      return K<S, B, R, TRowMode::OverConst>::Fn;
  }
  return nullptr;
}

// A texel source always reads texels, so `read` matters only for a constant source, and the texel
// instance without reading is never made.
template <template <TSrc, TBlend, bool, TRowMode> class K, TBlend B>
TRowFn PickSrc(TSrc src, bool read, TRowMode mode) {
  if (src == TSrc::Texel) return PickMode<K, TSrc::Texel, B, true>(mode);
  return read ? PickMode<K, TSrc::Const, B, true>(mode) : PickMode<K, TSrc::Const, B, false>(mode);
}

template <template <TSrc, TBlend, bool, TRowMode> class K>
TRowFn Pick(TSrc src, TBlend blend, bool read, TRowMode mode) {
  switch (blend) {
    case TBlend::Replace:
      return PickSrc<K, TBlend::Replace>(src, read, mode);
    case TBlend::Lerp:
      return PickSrc<K, TBlend::Lerp>(src, read, mode);
    case TBlend::DestMul:
      return PickSrc<K, TBlend::DestMul>(src, read, mode);
  }
  return nullptr;
}

// Function templates cannot be passed as template arguments, so each kernel is wrapped in a struct
// that Pick can take as K.
template <TSrc S, TBlend B, bool R, TRowMode M>
struct TScalarK {
  static constexpr TRowFn Fn = &RowScalar<S, B, R, M>;
};
#if defined(__SSE2__)
template <TSrc S, TBlend B, bool R, TRowMode M>
struct TSse2K {
  static constexpr TRowFn Fn = &RowSse2<S, B, R, M>;
};
#endif
#if defined(KERBLAM_HAVE_AVX2)
template <TSrc S, TBlend B, bool R, TRowMode M>
struct TAvx2K {
  static constexpr TRowFn Fn = &RowAvx2<S, B, R, M>;
};
#endif

bool HasAvx2() {
#if defined(KERBLAM_HAVE_AVX2)
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace

// Returns null for an instruction set this build or processor lacks, and for a texel source that
// claims to read no texels, so callers must check before calling through the result. BestIsa names
// a set that is not refused for the first reason.
TRowFn RowKernel(TIsa isa, TSrc src, TBlend blend, bool readsTexels, TRowMode mode) {
  if (src == TSrc::Texel && !readsTexels) return nullptr;
  switch (isa) {
    case TIsa::Scalar:
      return Pick<TScalarK>(src, blend, readsTexels, mode);
    case TIsa::Sse2:
#if defined(__SSE2__)
      return Pick<TSse2K>(src, blend, readsTexels, mode);
#else
      return nullptr;
#endif
    case TIsa::Avx2:
#if defined(KERBLAM_HAVE_AVX2)
      return HasAvx2() ? Pick<TAvx2K>(src, blend, readsTexels, mode) : nullptr;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

namespace {
// Starts at `i` so that it can serve both as the remainder of the AVX2 loop and, from 0, as the
// whole job.
void WriteUnkeyedDepthsTail(const uint32_t* src, uint32_t key, float z, float* depth, int i, int n) {
  for (; i < n; ++i)
    if ((src[i] & 0x00FFFFFFu) != key) depth[i] = z;
}

#if defined(KERBLAM_HAVE_AVX2)
__attribute__((target("avx2"))) void WriteUnkeyedDepthsAvx2(const uint32_t* src, uint32_t key, float z, float* depth,
                                                             int n) {
  const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF), keyV = _mm256_set1_epi32(static_cast<int>(key));
  const __m256 zV = _mm256_set1_ps(z);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i t = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), rgbMask);
    const __m256 keyed = _mm256_castsi256_ps(_mm256_cmpeq_epi32(t, keyV));
    // Here the mask marks keyed pixels, so the blend is the other way round from RowAvx2: the old
    // depth is kept where it is set and z is written elsewhere.
    _mm256_storeu_ps(depth + i, _mm256_blendv_ps(zV, _mm256_loadu_ps(depth + i), keyed));
  }
  WriteUnkeyedDepthsTail(src, key, z, depth, i, n);
}
#endif
}  // namespace

// Stores z for each pixel the colour key does not match, without comparing it to the depth already
// there. There is no SSE2 form, so without AVX2 the scalar loop does it all.
void WriteUnkeyedDepths(const uint32_t* src, uint32_t key, float z, float* depth, int n) {
#if defined(KERBLAM_HAVE_AVX2)
  if (HasAvx2()) {
    WriteUnkeyedDepthsAvx2(src, key, z, depth, n);
    return;
  }
#endif
  WriteUnkeyedDepthsTail(src, key, z, depth, 0, n);
}

// SSE2 needs no run-time check: when the build defines __SSE2__, the whole program already assumes
// it.
TIsa BestIsa() {
  if (HasAvx2()) return TIsa::Avx2;
#if defined(__SSE2__)
  return TIsa::Sse2;
#else
  return TIsa::Scalar;
#endif
}

}  // namespace raster
