// The motion blur's rows built for AVX-512, chosen at run time where the processor has it.
// The 16-bit passes and the rounded means of two whole pixels take sixteen pixels a step;
// the other forms are the AVX2 rows' 256-bit steps, which gain the thirty-two vector
// registers here. Every form gives the scalar row's bytes.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX-512 and picked for other callers.
#include "filters/MotionRows.h"

#ifndef __clang__
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
// GCC 12's AVX-512 headers start several intrinsics from a deliberately undefined
// vector, which it then reports as maybe uninitialised where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#endif

namespace zv {

#define MOTION_NAME(f) f##AVX512Ymm
#include "filters/MotionRowsSimd.inc"
#undef MOTION_NAME

namespace {

// Whether every tap of all sixteen pixels (their loads and-ed into `all`) is opaque.
inline bool allOpaque16(__m512i all) {
  const __m512i alphaBits = _mm512_set1_epi32(int32_t(0xFF000000u));
  return _mm512_cmpeq_epi32_mask(_mm512_and_si512(all, alphaBits), alphaBits) == 0xFFFF;
}

// Puts sixteen pixels' colours (the low three bytes of each lane of c) out with the
// layer's own alpha where it is kept, the pass's alpha otherwise. Made once a row: the
// stores could reach the pass for all the compiler knows, so it would read the pass's
// alpha again at every step.
struct SPut16 {
  const sBGRA* src;
  sBGRA* out;
  bool keep;
  __m512i alpha, alphaBits;
  explicit SPut16(const SMotionRow& r, int32_t y)
      : src(r.rows[y]), out(r.out), keep(r.keepAlpha), alpha(_mm512_set1_epi32(int32_t(uint32_t(r.pass->alpha) << 24))),
        alphaBits(_mm512_set1_epi32(int32_t(0xFF000000u))) {}
  void operator()(int32_t x, __m512i c) const {
    const __m512i a = keep ? _mm512_and_si512(_mm512_loadu_si512(src + x), alphaBits) : alpha;
    _mm512_storeu_si512(out + x, _mm512_ternarylogic_epi32(a, c, alphaBits, 0xF4));  // a | (c & ~alphaBits)
  }
};

// The 16-bit form (SMotionPass::narrow) as the AVX2 rows work it, sixteen pixels a step.
template <int32_t Pairs>
void narrowRows16(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  const uint8_t* at[8] = {};
  __m512i wh[Pairs], wl[Pairs], ws[Pairs];
  for (int32_t k = 0; k < p.n; ++k) at[k] = reinterpret_cast<const uint8_t*>(r.rows[y + p.dy[k]] + p.dx[k]);
  // An odd tap pairs with itself at no weight.
  if (p.n % 2) at[p.n] = at[p.n - 1];
  const auto pair = [&](const int8_t* v, int32_t i) {
    const int32_t second = 2 * i + 1 < p.n ? v[2 * i + 1] : 0;
    return _mm512_set1_epi16(int16_t(uint16_t(uint8_t(v[2 * i])) | uint16_t(uint8_t(second)) << 8));
  };
  for (int32_t i = 0; i < Pairs; ++i) wh[i] = pair(p.fHigh, i), wl[i] = pair(p.fLow, i), ws[i] = pair(p.shortBy, i);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i lowStart = _mm512_set1_epi16(4096);
  const __m512i bits6 = _mm512_set1_epi16(63), bits7 = _mm512_set1_epi16(127), one = _mm512_set1_epi16(1);
  const __m512i shortAll = _mm512_set1_epi16(p.shortAll);
  const __m512i halfShort = _mm512_set1_epi16(int16_t((p.shortAll + 1) / 2));
  // The quotient m of each value, and where u's low 13 bits are all clear.
  const auto split = [&](__m512i h, __m512i l, __m512i& m) {
    const __m512i g = _mm512_add_epi16(h, _mm512_srli_epi16(l, 6));
    m = _mm512_srli_epi16(g, 7);
    return _mm512_cmpeq_epi16_mask(_mm512_or_si512(_mm512_and_si512(g, bits7), _mm512_and_si512(l, bits6)), zero);
  };
  const auto settle = [&](__m512i m, __mmask32 whole, __m512i v) {
    const __m512i limit = _mm512_sub_epi16(_mm512_mullo_epi16(m, shortAll), halfShort);
    return _mm512_mask_sub_epi16(m, whole & _mm512_cmpgt_epi16_mask(v, limit), m, one);
  };
  const SPut16 put(r, y);
  int32_t x = x0;
  for (; x + 16 <= x1; x += 16) {
    __m512i all = _mm512_set1_epi32(-1);
    __m512i h0 = zero, h1 = zero, l0 = lowStart, l1 = lowStart;
    // Bytes 0..7 and 8..15 of each 128-bit quarter, each beside its partner tap's.
    const auto pairsAt = [&](int32_t i, __m512i& ab0, __m512i& ab1) {
      const __m512i a = _mm512_loadu_si512(at[2 * i] + size_t(x) * 4);
      const __m512i b = _mm512_loadu_si512(at[2 * i + 1] + size_t(x) * 4);
      all = _mm512_and_si512(all, _mm512_and_si512(a, b));
      ab0 = _mm512_unpacklo_epi8(a, b), ab1 = _mm512_unpackhi_epi8(a, b);
    };
    for (int32_t i = 0; i < Pairs; ++i) {
      __m512i ab0, ab1;
      pairsAt(i, ab0, ab1);
      h0 = _mm512_add_epi16(h0, _mm512_maddubs_epi16(ab0, wh[i]));
      h1 = _mm512_add_epi16(h1, _mm512_maddubs_epi16(ab1, wh[i]));
      l0 = _mm512_add_epi16(l0, _mm512_maddubs_epi16(ab0, wl[i]));
      l1 = _mm512_add_epi16(l1, _mm512_maddubs_epi16(ab1, wl[i]));
    }
    if (!allOpaque16(all)) {
      motionRowScalar(r, y, x, x + 16);
      continue;
    }
    __m512i m0, m1;
    const __mmask32 whole0 = split(h0, l0, m0), whole1 = split(h1, l1, m1);
    // The shortfalls count only where a sum lands on a whole quotient (a value in
    // thousands over noise); the pairs are loaded again for them.
    if (whole0 | whole1) {
      __m512i v0 = zero, v1 = zero;
      for (int32_t i = 0; i < Pairs; ++i) {
        __m512i ab0, ab1;
        pairsAt(i, ab0, ab1);
        v0 = _mm512_add_epi16(v0, _mm512_maddubs_epi16(ab0, ws[i]));
        v1 = _mm512_add_epi16(v1, _mm512_maddubs_epi16(ab1, ws[i]));
      }
      m0 = settle(m0, whole0, v0), m1 = settle(m1, whole1, v1);
    }
    put(x, _mm512_packus_epi16(m0, m1));
  }
  if (x < x1) motionRowAVX512Ymm(r, y, x, x1);
}

// Two taps' weights a 16-bit lane of byte pairs, the first tap's in the low byte.
inline __m512i weightPair16(const int8_t* v, int32_t i) {
  return _mm512_set1_epi16(int16_t(uint16_t(uint8_t(v[2 * i])) | uint16_t(uint8_t(v[2 * i + 1])) << 8));
}

// The 16-bit form over opaque taps as the 256-bit narrowOpaqueRows works it, sixteen
// pixels a step; the pairs stay in registers for the shortfalls.
template <int32_t Pairs, int32_t LowPairs>
void narrowOpaque16(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1, const SNarrowTaps& t) {
  __m512i wh[Pairs], wl[LowPairs > 0 ? LowPairs : 1], ws[Pairs];
  for (int32_t i = 0; i < Pairs; ++i) wh[i] = weightPair16(t.high, i), ws[i] = weightPair16(t.shortBy, i);
  for (int32_t i = 0; i < LowPairs; ++i) wl[i] = weightPair16(t.low, i);
  const __m512i lowStart = _mm512_set1_epi16(4096);
  const __m512i bits6 = _mm512_set1_epi16(63), bits7 = _mm512_set1_epi16(127), one = _mm512_set1_epi16(1);
  const __m512i shortAll = _mm512_set1_epi16(r.pass->shortAll);
  const __m512i halfShort = _mm512_set1_epi16(int16_t((r.pass->shortAll + 1) / 2));
  // The quotient m of each value, and where u's low 13 bits are all clear.
  const auto split = [&](__m512i h, __m512i l, __m512i& m) {
    const __m512i g = _mm512_add_epi16(h, _mm512_srli_epi16(l, 6));
    m = _mm512_srli_epi16(g, 7);
    return _mm512_mask_testn_epi16_mask(_mm512_testn_epi16_mask(l, bits6), g, bits7);
  };
  const auto settle = [&](__m512i m, __mmask32 whole, __m512i v) {
    const __m512i limit = _mm512_sub_epi16(_mm512_mullo_epi16(m, shortAll), halfShort);
    return _mm512_mask_sub_epi16(m, whole & _mm512_cmpgt_epi16_mask(v, limit), m, one);
  };
  int32_t x = x0;
  for (; x + 16 <= x1; x += 16) {
    __m512i ab0[Pairs], ab1[Pairs];
    for (int32_t i = 0; i < Pairs; ++i) {
      const __m512i a = _mm512_loadu_si512(t.at[2 * i] + size_t(x) * 4);
      const __m512i b = _mm512_loadu_si512(t.at[2 * i + 1] + size_t(x) * 4);
      ab0[i] = _mm512_unpacklo_epi8(a, b), ab1[i] = _mm512_unpackhi_epi8(a, b);
    }
    __m512i h0 = _mm512_maddubs_epi16(ab0[0], wh[0]), h1 = _mm512_maddubs_epi16(ab1[0], wh[0]);
    for (int32_t i = 1; i < Pairs; ++i) {
      h0 = _mm512_add_epi16(h0, _mm512_maddubs_epi16(ab0[i], wh[i]));
      h1 = _mm512_add_epi16(h1, _mm512_maddubs_epi16(ab1[i], wh[i]));
    }
    __m512i l0 = lowStart, l1 = lowStart;
    for (int32_t i = 0; i < LowPairs; ++i) {
      l0 = _mm512_add_epi16(l0, _mm512_maddubs_epi16(ab0[i], wl[i]));
      l1 = _mm512_add_epi16(l1, _mm512_maddubs_epi16(ab1[i], wl[i]));
    }
    __m512i m0, m1;
    const __mmask32 whole0 = split(h0, l0, m0), whole1 = split(h1, l1, m1);
    if (whole0 | whole1) {
      __m512i v0 = _mm512_maddubs_epi16(ab0[0], ws[0]), v1 = _mm512_maddubs_epi16(ab1[0], ws[0]);
      for (int32_t i = 1; i < Pairs; ++i) {
        v0 = _mm512_add_epi16(v0, _mm512_maddubs_epi16(ab0[i], ws[i]));
        v1 = _mm512_add_epi16(v1, _mm512_maddubs_epi16(ab1[i], ws[i]));
      }
      m0 = settle(m0, whole0, v0), m1 = settle(m1, whole1, v1);
    }
    _mm512_storeu_si512(r.out + x, _mm512_packus_epi16(m0, m1));
  }
  if (x < x1) motionRowAVX512Ymm(r, y, x, x1);
}

template <int32_t Pairs, int32_t LowPairs = 0>
void narrowOpaque16ByLow(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1, const SNarrowTaps& t) {
  if constexpr (LowPairs < Pairs) {
    if (t.lowPairs > LowPairs) return narrowOpaque16ByLow<Pairs, LowPairs + 1>(r, y, x0, x1, t);
  }
  narrowOpaque16<Pairs, LowPairs>(r, y, x0, x1, t);
}

void narrowOpaque16(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SNarrowTaps t = narrowTaps(r, y);
  switch (t.pairs) {
    case 1:
      return narrowOpaque16ByLow<1>(r, y, x0, x1, t);
    case 2:
      return narrowOpaque16ByLow<2>(r, y, x0, x1, t);
    case 3:
      return narrowOpaque16ByLow<3>(r, y, x0, x1, t);
    default:
      return narrowOpaque16ByLow<4>(r, y, x0, x1, t);
  }
}

// The pass of two whole pixels of equal weight: (a + b + 1) >> 1 on every byte.
void meanRow16(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  const sBGRA* a = r.rows[y + p.dy[0]] + p.dx[0];
  const sBGRA* b = r.rows[y + p.dy[1]] + p.dx[1];
  const SPut16 put(r, y);
  int32_t x = x0;
  // Over opaque pixels the mean's alpha is 255.
  if (putsAsSummed(r))
    for (; x + 16 <= x1; x += 16) _mm512_storeu_si512(r.out + x, _mm512_avg_epu8(_mm512_loadu_si512(a + x), _mm512_loadu_si512(b + x)));
  for (; x + 16 <= x1; x += 16) {
    const __m512i va = _mm512_loadu_si512(a + x), vb = _mm512_loadu_si512(b + x);
    if (!allOpaque16(_mm512_and_si512(va, vb))) {
      motionRowScalar(r, y, x, x + 16);
      continue;
    }
    put(x, _mm512_avg_epu8(va, vb));
  }
  if (x < x1) motionRowAVX512Ymm(r, y, x, x1);
}

}  // namespace

bool motionRowOpaqueAVX512(const sBGRA* row, int32_t n) {
  __m512i all = _mm512_set1_epi32(-1);
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) all = _mm512_and_si512(all, _mm512_loadu_si512(row + x));
  uint32_t rest = ~0u;
  for (; x < n; ++x) rest &= row[x].u32();
  return allOpaque16(all) && rest >> 24 == 255;
}

void motionRowAVX512(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  if (p.n == 2 && p.shift >= 0 && p.w[0] == 1 && p.w[1] == 1) return meanRow16(r, y, x0, x1);
  if (p.n > 0 && p.light < 0 && p.shift < 0 && p.narrow && putsAsSummed(r)) return narrowOpaque16(r, y, x0, x1);
  if (p.n > 0 && p.light < 0 && p.shift < 0 && p.narrow) switch ((p.n + 1) / 2) {
      case 1:
        return narrowRows16<1>(r, y, x0, x1);
      case 2:
        return narrowRows16<2>(r, y, x0, x1);
      case 3:
        return narrowRows16<3>(r, y, x0, x1);
      default:
        return narrowRows16<4>(r, y, x0, x1);
    }
  motionRowAVX512Ymm(r, y, x0, x1);
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
