// AVX2 form of the motion blur's rows, eight pixels at a time. Where the weights total a
// power of two up to 256 the sums fit 16-bit lanes and the quotient is a shift; otherwise
// the sums take 32-bit lanes and the quotient a float estimate, put right by its
// remainder. Exact integer results either way, so the bytes equal the scalar row's.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/MotionRows.h"

#include "platform/Avx2Begin.inc"

namespace zv {

namespace {

using TRowFn = void (*)(const SMotionRow&, int32_t, int32_t, int32_t);

// Whether every tap of all eight pixels (their loads and-ed into `all`) is opaque; a group
// with any other goes to the scalar row.
inline bool allOpaque(__m256i all) {
  const __m256i alphaBits = _mm256_set1_epi32(int32_t(0xFF000000u));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alphaBits), alphaBits)) == -1;
}

// Eight pixels' colours (the low three bytes of each lane of c) put out with the layer's
// own alpha where it is kept, the pass's alpha otherwise.
inline void putColours(const SMotionRow& r, int32_t y, int32_t x, __m256i c) {
  const __m256i alphaBits = _mm256_set1_epi32(int32_t(0xFF000000u));
  const __m256i a =
      r.keepAlpha ? _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.rows[y] + x)), alphaBits)
                  : _mm256_set1_epi32(int32_t(uint32_t(r.pass->alpha) << 24));
  c = _mm256_and_si256(c, _mm256_set1_epi32(0x00FFFFFF));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.out + x), _mm256_or_si256(c, a));
}

// A pass's taps go two a multiply-add: one form of the row for each count of pairs.
template <TRowFn One, TRowFn Two, TRowFn Three, TRowFn Four>
void byPairs(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  switch ((r.pass->n + 1) / 2) {
    case 1:
      return One(r, y, x0, x1);
    case 2:
      return Two(r, y, x0, x1);
    case 3:
      return Three(r, y, x0, x1);
    default:
      return Four(r, y, x0, x1);
  }
}

// Sums of up to 255 * 2^24 over any total: 32-bit lanes, two pixels a quarter.
void wideRow(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  const uint8_t* at[8];
  __m256i w[8];
  for (int32_t k = 0; k < p.n; ++k) {
    at[k] = reinterpret_cast<const uint8_t*>(r.rows[y + p.dy[k]] + p.dx[k]);
    w[k] = _mm256_set1_epi32(int32_t(p.w[k]));
  }
  const __m256i half = _mm256_set1_epi32(int32_t(p.total / 2));
  const __m256i total = _mm256_set1_epi32(int32_t(p.total));
  const __m256i totalLess1 = _mm256_set1_epi32(int32_t(p.total - 1));
  const __m256i signBit = _mm256_set1_epi32(int32_t(0x80000000u));
  const __m256 twoTo31 = _mm256_set1_ps(2147483648.0f);
  const __m256 inverse = _mm256_set1_ps(float(p.inverse));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int32_t x = x0;
  for (; x + 8 <= x1; x += 8) {
    __m256i all = _mm256_set1_epi32(-1);
    for (int32_t k = 0; k < p.n; ++k)
      all = _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[k] + size_t(x) * 4)));
    if (!allOpaque(all)) {
      motionRowScalar(r, y, x, x + 8);
      continue;
    }
    __m256i v[4];
    for (int32_t q = 0; q < 4; ++q) {
      __m256i s = zero;
      for (int32_t k = 0; k < p.n; ++k) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at[k] + size_t(x) * 4 + 8 * q));
        s = _mm256_add_epi32(s, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(b), w[k]));
      }
      // n = S + M/2 < 2^32, unsigned. The float quotient is within 2^-13 of n / M, so its
      // truncation is off by at most one; the remainder, below 2^25 in size, says which way.
      const __m256i n = _mm256_add_epi32(s, half);
      const __m256 f = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_xor_si256(n, signBit)), twoTo31);
      __m256i e = _mm256_cvttps_epi32(_mm256_mul_ps(f, inverse));
      const __m256i rem = _mm256_sub_epi32(n, _mm256_mullo_epi32(e, total));
      e = _mm256_sub_epi32(e, _mm256_cmpgt_epi32(rem, totalLess1));
      e = _mm256_add_epi32(e, _mm256_cmpgt_epi32(zero, rem));
      v[q] = e;
    }
    const __m256i px = _mm256_packus_epi16(_mm256_packs_epi32(v[0], v[1]), _mm256_packs_epi32(v[2], v[3]));
    putColours(r, y, x, _mm256_permutevar8x32_epi32(px, order));
  }
  if (x < x1) motionRowScalar(r, y, x, x1);
}

// The short form (SMotionPass::fine): the sampler's own weights and their errors two taps
// a multiply-add (vpmaddwd of byte pairs and weight pairs), the quotient a shift less the
// sign of the error term where the sum has no low bits.
template <int32_t Pairs>
void fineRows(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  const uint8_t* at[8] = {};
  __m256i w[Pairs], e[Pairs];
  for (int32_t k = 0; k < p.n; ++k) at[k] = reinterpret_cast<const uint8_t*>(r.rows[y + p.dy[k]] + p.dx[k]);
  // An odd tap pairs with itself at no weight.
  if (p.n % 2) at[p.n] = at[p.n - 1];
  const auto pair = [&](const int16_t* v, int32_t i) {
    const int32_t second = 2 * i + 1 < p.n ? v[2 * i + 1] : 0;
    return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(v[2 * i])) | uint32_t(second) << 16));
  };
  for (int32_t i = 0; i < Pairs; ++i) w[i] = pair(p.fine, i), e[i] = pair(p.fineErr, i);
  const int32_t j = p.fineShift;
  const __m128i shift = _mm_cvtsi32_si128(j);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(1 << (j - 1));
  const __m256i lowBits = _mm256_set1_epi32((1 << j) - 1);
  const __m256i errC = _mm256_set1_epi32(p.fineC);
  const auto quotient = [&](__m256i u, __m256i d) {
    const __m256i whole = _mm256_cmpeq_epi32(_mm256_and_si256(u, lowBits), zero);
    return _mm256_add_epi32(_mm256_srl_epi32(u, shift), _mm256_and_si256(whole, _mm256_cmpgt_epi32(zero, d)));
  };
  int32_t x = x0;
  for (; x + 8 <= x1; x += 8) {
    __m256i all = _mm256_set1_epi32(-1);
    __m256i s0 = half, s1 = half, s2 = half, s3 = half;
    __m256i d0 = errC, d1 = errC, d2 = errC, d3 = errC;
    for (int32_t i = 0; i < Pairs; ++i) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[2 * i] + size_t(x) * 4));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[2 * i + 1] + size_t(x) * 4));
      all = _mm256_and_si256(all, _mm256_and_si256(a, b));
      // Each sum vector holds one pixel of each 128-bit half: B, G, R, A of pixel k and k + 4.
      const __m256i ab0 = _mm256_unpacklo_epi8(a, b), ab1 = _mm256_unpackhi_epi8(a, b);
      const __m256i c0 = _mm256_unpacklo_epi8(ab0, zero), c1 = _mm256_unpackhi_epi8(ab0, zero);
      const __m256i c2 = _mm256_unpacklo_epi8(ab1, zero), c3 = _mm256_unpackhi_epi8(ab1, zero);
      s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(c0, w[i]));
      s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(c1, w[i]));
      s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(c2, w[i]));
      s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(c3, w[i]));
      d0 = _mm256_add_epi32(d0, _mm256_madd_epi16(c0, e[i]));
      d1 = _mm256_add_epi32(d1, _mm256_madd_epi16(c1, e[i]));
      d2 = _mm256_add_epi32(d2, _mm256_madd_epi16(c2, e[i]));
      d3 = _mm256_add_epi32(d3, _mm256_madd_epi16(c3, e[i]));
    }
    if (!allOpaque(all)) {
      motionRowScalar(r, y, x, x + 8);
      continue;
    }
    s0 = quotient(s0, d0), s1 = quotient(s1, d1), s2 = quotient(s2, d2), s3 = quotient(s3, d3);
    // Pixels 0, 4 | 1, 5 | 2, 6 | 3, 7 pack back into 0..3 | 4..7.
    const __m256i px = _mm256_packus_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3));
    putColours(r, y, x, px);
  }
  if (x < x1) motionRowScalar(r, y, x, x1);
}

// The 16-bit form (SMotionPass::narrow): two taps a multiply-add of bytes (vpmaddubsw of
// pixel byte pairs and weight byte pairs) for the high and low parts of the weights and for
// the shares' shortfalls, sixteen values a vector.
template <int32_t Pairs>
void narrowRows(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  const uint8_t* at[8] = {};
  __m256i wh[Pairs], wl[Pairs], ws[Pairs];
  for (int32_t k = 0; k < p.n; ++k) at[k] = reinterpret_cast<const uint8_t*>(r.rows[y + p.dy[k]] + p.dx[k]);
  // An odd tap pairs with itself at no weight.
  if (p.n % 2) at[p.n] = at[p.n - 1];
  const auto pair = [&](const int8_t* v, int32_t i) {
    const int32_t second = 2 * i + 1 < p.n ? v[2 * i + 1] : 0;
    return _mm256_set1_epi16(int16_t(uint16_t(uint8_t(v[2 * i])) | uint16_t(uint8_t(second)) << 8));
  };
  for (int32_t i = 0; i < Pairs; ++i) wh[i] = pair(p.fHigh, i), wl[i] = pair(p.fLow, i), ws[i] = pair(p.shortBy, i);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lowStart = _mm256_set1_epi16(4096);
  const __m256i bits6 = _mm256_set1_epi16(63), bits7 = _mm256_set1_epi16(127);
  const __m256i shortAll = _mm256_set1_epi16(p.shortAll);
  const __m256i halfShort = _mm256_set1_epi16(int16_t((p.shortAll + 1) / 2));
  // The quotient m of each value, and where u's low 13 bits are all clear.
  const auto split = [&](__m256i h, __m256i l, __m256i& m) {
    const __m256i g = _mm256_add_epi16(h, _mm256_srli_epi16(l, 6));
    m = _mm256_srli_epi16(g, 7);
    return _mm256_cmpeq_epi16(_mm256_or_si256(_mm256_and_si256(g, bits7), _mm256_and_si256(l, bits6)), zero);
  };
  const auto settle = [&](__m256i m, __m256i whole, __m256i v) {
    const __m256i limit = _mm256_sub_epi16(_mm256_mullo_epi16(m, shortAll), halfShort);
    return _mm256_add_epi16(m, _mm256_and_si256(whole, _mm256_cmpgt_epi16(v, limit)));
  };
  int32_t x = x0;
  for (; x + 8 <= x1; x += 8) {
    __m256i all = _mm256_set1_epi32(-1);
    __m256i h0 = zero, h1 = zero, l0 = lowStart, l1 = lowStart;
    __m256i ab0[Pairs], ab1[Pairs];
    for (int32_t i = 0; i < Pairs; ++i) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[2 * i] + size_t(x) * 4));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[2 * i + 1] + size_t(x) * 4));
      all = _mm256_and_si256(all, _mm256_and_si256(a, b));
      // Bytes 0..7 and 8..15 of each 128-bit half, each beside its partner tap's.
      ab0[i] = _mm256_unpacklo_epi8(a, b), ab1[i] = _mm256_unpackhi_epi8(a, b);
      h0 = _mm256_add_epi16(h0, _mm256_maddubs_epi16(ab0[i], wh[i]));
      h1 = _mm256_add_epi16(h1, _mm256_maddubs_epi16(ab1[i], wh[i]));
      l0 = _mm256_add_epi16(l0, _mm256_maddubs_epi16(ab0[i], wl[i]));
      l1 = _mm256_add_epi16(l1, _mm256_maddubs_epi16(ab1[i], wl[i]));
    }
    if (!allOpaque(all)) {
      motionRowScalar(r, y, x, x + 8);
      continue;
    }
    __m256i m0, m1;
    const __m256i whole0 = split(h0, l0, m0), whole1 = split(h1, l1, m1);
    // The shortfalls count only where a sum lands on a whole quotient: over noise a value
    // in thousands, so most groups skip them.
    if (_mm256_movemask_epi8(_mm256_or_si256(whole0, whole1)) != 0) {
      __m256i v0 = zero, v1 = zero;
      for (int32_t i = 0; i < Pairs; ++i) {
        v0 = _mm256_add_epi16(v0, _mm256_maddubs_epi16(ab0[i], ws[i]));
        v1 = _mm256_add_epi16(v1, _mm256_maddubs_epi16(ab1[i], ws[i]));
      }
      m0 = settle(m0, whole0, v0), m1 = settle(m1, whole1, v1);
    }
    putColours(r, y, x, _mm256_packus_epi16(m0, m1));
  }
  if (x < x1) motionRowScalar(r, y, x, x1);
}

// The three-tap pass (SMotionPass::light): (a + 2b + c + 2) / 4 and its fix-up in 16-bit
// lanes, sixteen values a vector.
void threeTapRow(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  const auto tap = [&](int32_t k) { return reinterpret_cast<const uint8_t*>(r.rows[y + p.dy[k]] + p.dx[k]); };
  const uint8_t *pa = tap(p.light), *pb = tap(p.middle), *pc = tap(p.heavy);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i two = _mm256_set1_epi16(2), three = _mm256_set1_epi16(3);
  const __m256i tilt = p.tilted ? _mm256_set1_epi32(-1) : zero;
  const auto quarter = [&](__m256i a, __m256i b, __m256i c) {
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(a, c), _mm256_add_epi16(_mm256_add_epi16(b, b), two));
    const __m256i whole = _mm256_cmpeq_epi16(_mm256_and_si256(s, three), zero);
    const __m256i down = _mm256_and_si256(_mm256_and_si256(whole, tilt), _mm256_cmpgt_epi16(a, c));
    return _mm256_srli_epi16(_mm256_add_epi16(s, down), 2);
  };
  int32_t x = x0;
  for (; x + 8 <= x1; x += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pa + size_t(x) * 4));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + size_t(x) * 4));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pc + size_t(x) * 4));
    if (!allOpaque(_mm256_and_si256(_mm256_and_si256(a, b), c))) {
      motionRowScalar(r, y, x, x + 8);
      continue;
    }
    const __m256i lo = quarter(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi8(c, zero));
    const __m256i hi = quarter(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi8(c, zero));
    putColours(r, y, x, _mm256_packus_epi16(lo, hi));
  }
  if (x < x1) motionRowScalar(r, y, x, x1);
}

}  // namespace

void motionRowAVX2(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  if (p.n == 0) return motionRowScalar(r, y, x0, x1);
  if (p.light >= 0) return threeTapRow(r, y, x0, x1);
  if (p.shift < 0) {
    if (p.narrow) return byPairs<narrowRows<1>, narrowRows<2>, narrowRows<3>, narrowRows<4>>(r, y, x0, x1);
    if (p.fineShift > 0) return byPairs<fineRows<1>, fineRows<2>, fineRows<3>, fineRows<4>>(r, y, x0, x1);
    return wideRow(r, y, x0, x1);
  }
  const uint8_t* at[8];
  __m256i w[8];
  for (int32_t k = 0; k < p.n; ++k) {
    at[k] = reinterpret_cast<const uint8_t*>(r.rows[y + p.dy[k]] + p.dx[k]);
    w[k] = _mm256_set1_epi16(int16_t(p.w[k]));
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi16(int16_t(p.total / 2));
  const __m128i shift = _mm_cvtsi32_si128(p.shift);
  int32_t x = x0;
  if (p.n == 2 && p.w[0] == 1 && p.w[1] == 1) {
    // (a + b + 1) >> 1 on every byte: the rounded mean of two pixels.
    for (; x + 8 <= x1; x += 8) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[0] + size_t(x) * 4));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[1] + size_t(x) * 4));
      if (!allOpaque(_mm256_and_si256(a, b))) {
        motionRowScalar(r, y, x, x + 8);
        continue;
      }
      putColours(r, y, x, _mm256_avg_epu8(a, b));
    }
  }
  for (; x + 8 <= x1; x += 8) {
    __m256i lo = zero, hi = zero, all = _mm256_set1_epi32(-1);
    for (int32_t k = 0; k < p.n; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[k] + size_t(x) * 4));
      all = _mm256_and_si256(all, v);
      if (p.w[k] == 0) continue;
      __m256i l = _mm256_unpacklo_epi8(v, zero), h = _mm256_unpackhi_epi8(v, zero);
      if (p.w[k] != 1) l = _mm256_mullo_epi16(l, w[k]), h = _mm256_mullo_epi16(h, w[k]);
      lo = _mm256_add_epi16(lo, l), hi = _mm256_add_epi16(hi, h);
    }
    if (!allOpaque(all)) {
      motionRowScalar(r, y, x, x + 8);
      continue;
    }
    lo = _mm256_srl_epi16(_mm256_add_epi16(lo, half), shift);
    hi = _mm256_srl_epi16(_mm256_add_epi16(hi, half), shift);
    putColours(r, y, x, _mm256_packus_epi16(lo, hi));
  }
  if (x < x1) motionRowScalar(r, y, x, x1);
}

}  // namespace zv

#include "platform/Avx2End.inc"
