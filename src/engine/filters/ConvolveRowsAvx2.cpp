// AVX2 form of the alpha-weighted 3 x 3 rows, chosen at run time: eight pixels at a time
// in 32-bit lanes. Each quotient is a float estimate within one of the truncated integer
// quotient, put right by the exact integer remainder, so the bytes are the plain rows'.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/ConvolveRows.h"

#include "platform/Avx2Begin.inc"

namespace zv {

namespace {

// clamp(trunc(a / b), 0, 255) in each lane, for |a| < 2^31 and 0 < |b| < 2^24 (sb, the
// signs of b, is -1 where b is negative). A quotient below 0 clamps to 0 however far
// below, so only a >= 0 over b > 0 needs the exact floor: the float estimate (a times the
// reciprocal rb of |b|, within a few parts in 10^7 of the quotient) is within one of it up
// to 256, and the remainder puts it right.
inline __m256i clampedQuotient(__m256i a, __m256i b, __m256i sb, __m256 rb) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  a = _mm256_sign_epi32(a, _mm256_or_si256(sb, _mm256_set1_epi32(1)));
  b = _mm256_abs_epi32(b);
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(a), rb));
  q = _mm256_min_epi32(_mm256_max_epi32(q, zero), top);
  __m256i r = _mm256_sub_epi32(a, _mm256_mullo_epi32(q, b));
  const __m256i over = _mm256_cmpgt_epi32(zero, r);  // q one too many (or a below 0)
  q = _mm256_add_epi32(q, over);
  r = _mm256_add_epi32(r, _mm256_and_si256(over, b));
  q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, _mm256_sub_epi32(b, _mm256_set1_epi32(1))));  // one too few
  return _mm256_min_epi32(_mm256_max_epi32(q, zero), top);
}

// Over a window whose weighted pixels are all opaque every alpha weight is 255 w, so each
// colour is trunc(sum(w c) / sum(w)) exactly and alpha is 255: where sum(|w|) 255 fits a
// signed 16-bit lane and sum(w) > 0, sixteen channels go a vector with the quotient a
// high product by a fixed reciprocal. m = ceil(2^k / ws) with e = m ws - 2^k gives
// floor(S m / 2^k) = floor(S / ws) for 0 <= S <= top whenever top e < 2^k; a negative sum
// clamps to 0 in either form.
struct SOpaqueDivisor {
  bool ok = false;
  uint16_t m = 0;
  int shift = 0;  // past the high product's 16
  bool one = false;
};

SOpaqueDivisor opaqueDivisor(int32_t ws, int32_t spread) {
  SOpaqueDivisor d;
  if (ws <= 0 || spread > 128) return d;
  if (ws == 1) {
    d.ok = d.one = true;
    return d;
  }
  const int64_t top = int64_t(spread) * 255;
  for (int s = 15; s >= 0; --s) {
    const int64_t k = int64_t(1) << (16 + s);
    const int64_t m = (k + ws - 1) / ws;
    if (m > 65535) continue;
    if (top * (m * ws - k) >= k) continue;
    d.ok = true, d.m = uint16_t(m), d.shift = s;
    return d;
  }
  return d;
}

// floor(s / ws) clamped to 0..255 in each lane, for ws > 0 and |s| < 2^24: the float
// estimate is within one of it and the remainder puts it right (a negative s clamps to 0
// whichever way it is rounded).
inline __m256i opaqueQuotient(__m256i s, __m256i ws, __m256i wsLess1, __m256 rws) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s), rws));
  const __m256i r = _mm256_sub_epi32(s, _mm256_mullo_epi32(q, ws));
  q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(zero, r));
  q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, wsLess1));
  return _mm256_min_epi32(_mm256_max_epi32(q, zero), _mm256_set1_epi32(255));
}

}  // namespace

void alphaConvolve3x3RowsAVX2(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out) {
  int32_t ws = 0, taps = 0;
  int32_t tw[9];
  const sBGRA* tp[9];
  for (int k = 0; k < 9; ++k) {
    ws += w[k];
    if (w[k] == 0) continue;
    tw[taps] = w[k];
    tp[taps++] = rows[k / 3] + k % 3;
  }
  if (ws == 0 || taps == 0) {
    for (int32_t i = 0; i < n; ++i) out[i] = rows[1][i + 1];
    return;
  }
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i wsv = _mm256_set1_epi32(ws), wsign = _mm256_set1_epi32(ws < 0 ? -1 : 0);
  const __m256 rws = _mm256_set1_ps(1.0f / float(ws < 0 ? -ws : ws));
  int32_t spread = 0;
  for (int32_t k = 0; k < taps; ++k) spread += tw[k] < 0 ? -tw[k] : tw[k];
  const SOpaqueDivisor od = opaqueDivisor(ws, spread);
  __m256i tw16[9];
  for (int32_t k = 0; k < taps; ++k) tw16[k] = _mm256_set1_epi16(int16_t(tw[k]));
  const __m256i alphas = _mm256_set1_epi32(int32_t(0xFF000000u)), zero = _mm256_setzero_si256();
  const __m256i odm = _mm256_set1_epi16(int16_t(od.m));
  const __m128i ods = _mm_cvtsi32_si128(od.shift);
  // Opaque windows of weights too wide for the 16-bit lanes (the unsharp mask's centre
  // 999): the same exact trunc(sum(w c) / sum(w)), in 32-bit lanes, two taps a
  // multiply-add; each |w| fits 16 bits and every sum 24 (|w| summed at most 32767).
  const bool wide = !od.ok && ws > 0;
  bool exactR = false;
  // The proof walks 256 quotients; a filter calls this row after row with the same sum.
  thread_local int32_t provedFor = 0;
  thread_local float proved = 0.0f;
  thread_local bool provedExact = false;
  if (wide && provedFor != ws) proved = opaqueWindowReciprocal(ws, provedExact), provedFor = ws;
  exactR = wide && provedExact;
  const __m256 wr = _mm256_set1_ps(wide ? proved : 0.0f);
  __m256i pw[5];
  const int32_t pairs = (taps + 1) / 2;
  for (int32_t k = 0; k < pairs; ++k) {
    const int32_t second = 2 * k + 1 < taps ? tw[2 * k + 1] : 0;
    pw[k] = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(tw[2 * k]))) | (uint32_t(uint16_t(int16_t(second))) << 16)));
  }
  const __m256i wsLess1 = _mm256_set1_epi32(ws - 1);
  // The unsharp mask's cross (four sides of one weight a, the centre b, no corners): its
  // window sum b c + a (n + s + e + w) is the same integer when the four sides are added
  // first, two byte pairs a multiply-add of ones on 16-bit lanes (at most 1020), and then
  // paired with the centre for one multiply-add against (b, a) per four channels: a third
  // of the unpacks and multiply-adds of the taps taken two by two.
  const bool cross = wide && w[0] == 0 && w[2] == 0 && w[6] == 0 && w[8] == 0 && w[1] == w[3] &&
                     w[1] == w[5] && w[1] == w[7] && w[1] != 0 && w[4] != 0;
  const __m256i ones8 = _mm256_set1_epi8(1);
  const __m256i crossW = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(w[4]))) | (uint32_t(uint16_t(int16_t(w[1]))) << 16)));
  // Alpha's sum is 255 sum(w), so its lane comes out 255 with the colours. With the
  // proved reciprocal the truncated product is the quotient itself, and the packs'
  // saturation clamps it to 0..255 as the plain rows do.
  const auto putWideSums = [&](int32_t at, __m256i s0, __m256i s1, __m256i s2, __m256i s3) __attribute__((always_inline)) {
    __m256i lo, hi;
    if (exactR) {
      const auto q = [wr](__m256i v) { return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(v), wr)); };
      lo = _mm256_packs_epi32(q(s0), q(s1)), hi = _mm256_packs_epi32(q(s2), q(s3));
    } else {
      lo = _mm256_packs_epi32(opaqueQuotient(s0, wsv, wsLess1, rws), opaqueQuotient(s1, wsv, wsLess1, rws));
      hi = _mm256_packs_epi32(opaqueQuotient(s2, wsv, wsLess1, rws), opaqueQuotient(s3, wsv, wsLess1, rws));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_packus_epi16(lo, hi));
  };
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (cross) {
      const auto at = [i](const sBGRA* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)); };
      const __m256i up = at(rows[0] + 1), left = at(rows[1]), mid = at(rows[1] + 1), right = at(rows[1] + 2);
      const __m256i down = at(rows[2] + 1);
      const __m256i all = _mm256_and_si256(_mm256_and_si256(_mm256_and_si256(up, down), _mm256_and_si256(left, right)), mid);
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alphas), alphas)) == -1) {
        const __m256i sideLo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(up, down), ones8),
                                                _mm256_maddubs_epi16(_mm256_unpacklo_epi8(left, right), ones8));
        const __m256i sideHi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(up, down), ones8),
                                                _mm256_maddubs_epi16(_mm256_unpackhi_epi8(left, right), ones8));
        const __m256i midLo = _mm256_unpacklo_epi8(mid, zero), midHi = _mm256_unpackhi_epi8(mid, zero);
        putWideSums(i, _mm256_madd_epi16(_mm256_unpacklo_epi16(midLo, sideLo), crossW),
                    _mm256_madd_epi16(_mm256_unpackhi_epi16(midLo, sideLo), crossW),
                    _mm256_madd_epi16(_mm256_unpacklo_epi16(midHi, sideHi), crossW),
                    _mm256_madd_epi16(_mm256_unpackhi_epi16(midHi, sideHi), crossW));
        continue;
      }
    } else if (wide) {
      __m256i all = alphas;
      for (int32_t k = 0; k < taps; ++k)
        all = _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tp[k] + i)));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alphas), alphas)) == -1) {
        __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int32_t k = 0; k < pairs; ++k) {
          const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tp[2 * k] + i));
          const __m256i b =
              2 * k + 1 < taps ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tp[2 * k + 1] + i)) : zero;
          const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
          const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
          s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), pw[k]));
          s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), pw[k]));
          s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), pw[k]));
          s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), pw[k]));
        }
        putWideSums(i, s0, s1, s2, s3);
        continue;
      }
    }
    if (od.ok) {
      __m256i all = alphas;
      for (int32_t k = 0; k < taps; ++k)
        all = _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tp[k] + i)));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alphas), alphas)) == -1) {
        __m256i lo = zero, hi = zero;
        for (int32_t k = 0; k < taps; ++k) {
          const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tp[k] + i));
          lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), tw16[k]));
          hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), tw16[k]));
        }
        lo = _mm256_max_epi16(lo, zero), hi = _mm256_max_epi16(hi, zero);
        if (!od.one) {
          lo = _mm256_srl_epi16(_mm256_mulhi_epu16(lo, odm), ods);
          hi = _mm256_srl_epi16(_mm256_mulhi_epu16(hi, odm), ods);
        }
        // Alpha's own sum is 255 ws, so its lane comes out 255 with the colours.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
        continue;
      }
    }
    __m256i aw = _mm256_setzero_si256(), sb = aw, sg = aw, sr = aw;
    for (int32_t k = 0; k < taps; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tp[k] + i));
      const __m256i wa = _mm256_mullo_epi32(_mm256_set1_epi32(tw[k]), _mm256_srli_epi32(v, 24));
      aw = _mm256_add_epi32(aw, wa);
      sb = _mm256_add_epi32(sb, _mm256_mullo_epi32(wa, _mm256_and_si256(v, byte)));
      sg = _mm256_add_epi32(sg, _mm256_mullo_epi32(wa, _mm256_and_si256(_mm256_srli_epi32(v, 8), byte)));
      sr = _mm256_add_epi32(sr, _mm256_mullo_epi32(wa, _mm256_and_si256(_mm256_srli_epi32(v, 16), byte)));
    }
    const __m256i none = _mm256_cmpeq_epi32(aw, _mm256_setzero_si256());
    const __m256i d = _mm256_or_si256(aw, _mm256_and_si256(none, _mm256_set1_epi32(1)));
    const __m256i dsign = _mm256_srai_epi32(d, 31);
    const __m256 rd = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(_mm256_abs_epi32(d)));
    const __m256i b = clampedQuotient(sb, d, dsign, rd), g = clampedQuotient(sg, d, dsign, rd);
    const __m256i r = clampedQuotient(sr, d, dsign, rd), a = clampedQuotient(aw, wsv, wsign, rws);
    const __m256i px = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                       _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(a, 24)));
    const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + i + 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_blendv_epi8(px, centre, none));
  }
  if (i < n) {
    const sBGRA* const rest[3] = {rows[0] + i, rows[1] + i, rows[2] + i};
    alphaConvolve3x3RowsPlain(rest, w, n - i, out + i);
  }
}

}  // namespace zv

#include "platform/Avx2End.inc"
