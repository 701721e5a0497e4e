#include "platform/RasterRow.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KERBLAM_HAVE_AVX2 1
#endif

namespace raster {
namespace {

template <TSrc S, TBlend B, bool Read>
inline void RowPixel(const TRow& r, int i) {
  uint32_t s = r.ConstSrc;
  if constexpr (Read) {
    const uint32_t t = r.Src[i] & 0x00FFFFFFu;
    if (t == r.Key) return;
    if constexpr (S == TSrc::Texel) s = t;
  }
  if (!(r.Z <= r.Depth[i])) return;
  if constexpr (B == TBlend::Replace) {
    r.Color[i] = s | 0xFF000000u;
  } else if constexpr (B == TBlend::Lerp) {
    r.Color[i] = Lerp(s, r.Color[i], r.Alpha) | 0xFF000000u;
  } else {
    r.Color[i] = DestMul(s, r.Color[i], r.Alpha) | 0xFF000000u;
  }
  r.Depth[i] = r.Z;
}

template <TSrc S, TBlend B, bool Read>
void RowScalar(const TRow& row) {
  const TRow r = row;
  for (int i = 0; i < r.N; ++i) RowPixel<S, B, Read>(r, i);
}

#if defined(__SSE2__)
// (a * b + 127) / 255 in each 16-bit lane.
inline __m128i Mul255x8(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

template <TSrc S, TBlend B, bool Read>
void RowSse2(const TRow& row) {
  const TRow r = row;  // a local copy: stores through Color cannot change it
  const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF), alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i keyV = _mm_set1_epi32(static_cast<int>(r.Key)), constV = _mm_set1_epi32(static_cast<int>(r.ConstSrc));
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaV = _mm_set1_epi16(static_cast<short>(r.Alpha));
  const __m128i invAlphaV = _mm_set1_epi16(static_cast<short>(255 - r.Alpha));
  const __m128 zV = _mm_set1_ps(r.Z);
  int i = 0;
  for (; i + 4 <= r.N; i += 4) {
    __m128i drop = zero, s = constV;
    if constexpr (Read) {
      const __m128i t = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.Src + i)), rgbMask);
      drop = _mm_cmpeq_epi32(t, keyV);
      if constexpr (S == TSrc::Texel) s = t;
    }
    const __m128 d = _mm_loadu_ps(r.Depth + i);
    const __m128i pass = _mm_andnot_si128(drop, _mm_castps_si128(_mm_cmple_ps(zV, d)));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.Color + i));
    __m128i out;
    if constexpr (B == TBlend::Replace) {
      out = _mm_or_si128(s, alphaBits);
    } else {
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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.Color + i),
                     _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, c)));
    const __m128 passF = _mm_castsi128_ps(pass);
    _mm_storeu_ps(r.Depth + i, _mm_or_ps(_mm_and_ps(passF, zV), _mm_andnot_ps(passF, d)));
  }
  for (; i < r.N; ++i) RowPixel<S, B, Read>(r, i);
}
#endif

#if defined(KERBLAM_HAVE_AVX2)
__attribute__((target("avx2"))) inline __m256i Mul255x16(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

template <TSrc S, TBlend B, bool Read>
__attribute__((target("avx2"))) void RowAvx2(const TRow& row) {
  const TRow r = row;  // a local copy: stores through Color cannot change it
  const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF), alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i keyV = _mm256_set1_epi32(static_cast<int>(r.Key));
  const __m256i constV = _mm256_set1_epi32(static_cast<int>(r.ConstSrc));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaV = _mm256_set1_epi16(static_cast<short>(r.Alpha));
  const __m256i invAlphaV = _mm256_set1_epi16(static_cast<short>(255 - r.Alpha));
  const __m256 zV = _mm256_set1_ps(r.Z);
  int i = 0;
  for (; i + 8 <= r.N; i += 8) {
    __m256i drop = zero, s = constV;
    if constexpr (Read) {
      const __m256i t = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.Src + i)), rgbMask);
      drop = _mm256_cmpeq_epi32(t, keyV);
      if constexpr (S == TSrc::Texel) s = t;
    }
    const __m256 d = _mm256_loadu_ps(r.Depth + i);
    const __m256i pass = _mm256_andnot_si256(drop, _mm256_castps_si256(_mm256_cmp_ps(zV, d, _CMP_LE_OQ)));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.Color + i));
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
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.Color + i), _mm256_blendv_epi8(c, out, pass));
    _mm256_storeu_ps(r.Depth + i, _mm256_blendv_ps(d, zV, _mm256_castsi256_ps(pass)));
  }
  for (; i < r.N; ++i) RowPixel<S, B, Read>(r, i);
}
#endif

template <template <TSrc, TBlend, bool> class K>
TRowFn Pick(TSrc src, TBlend blend, bool read) {
  switch (blend) {
    case TBlend::Replace:
      return src == TSrc::Texel ? K<TSrc::Texel, TBlend::Replace, true>::Fn
                                : read ? K<TSrc::Const, TBlend::Replace, true>::Fn : K<TSrc::Const, TBlend::Replace, false>::Fn;
    case TBlend::Lerp:
      return src == TSrc::Texel ? K<TSrc::Texel, TBlend::Lerp, true>::Fn
                                : read ? K<TSrc::Const, TBlend::Lerp, true>::Fn : K<TSrc::Const, TBlend::Lerp, false>::Fn;
    case TBlend::DestMul:
      return src == TSrc::Texel ? K<TSrc::Texel, TBlend::DestMul, true>::Fn
                                : read ? K<TSrc::Const, TBlend::DestMul, true>::Fn : K<TSrc::Const, TBlend::DestMul, false>::Fn;
  }
  return nullptr;
}

template <TSrc S, TBlend B, bool R>
struct TScalarK {
  static constexpr TRowFn Fn = &RowScalar<S, B, R>;
};
#if defined(__SSE2__)
template <TSrc S, TBlend B, bool R>
struct TSse2K {
  static constexpr TRowFn Fn = &RowSse2<S, B, R>;
};
#endif
#if defined(KERBLAM_HAVE_AVX2)
template <TSrc S, TBlend B, bool R>
struct TAvx2K {
  static constexpr TRowFn Fn = &RowAvx2<S, B, R>;
};
#endif

bool HasAvx2() {
#if defined(KERBLAM_HAVE_AVX2)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace

TRowFn RowKernel(TIsa isa, TSrc src, TBlend blend, bool readsTexels) {
  if (src == TSrc::Texel && !readsTexels) return nullptr;
  switch (isa) {
    case TIsa::Scalar:
      return Pick<TScalarK>(src, blend, readsTexels);
    case TIsa::Sse2:
#if defined(__SSE2__)
      return Pick<TSse2K>(src, blend, readsTexels);
#else
      return nullptr;
#endif
    case TIsa::Avx2:
#if defined(KERBLAM_HAVE_AVX2)
      return HasAvx2() ? Pick<TAvx2K>(src, blend, readsTexels) : nullptr;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

TIsa BestIsa() {
  if (HasAvx2()) return TIsa::Avx2;
#if defined(__SSE2__)
  return TIsa::Sse2;
#else
  return TIsa::Scalar;
#endif
}

}  // namespace raster
