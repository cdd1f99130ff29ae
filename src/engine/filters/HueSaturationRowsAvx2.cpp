// AVX2 form of the hue/saturation rows, chosen at run time: eight pixels at a time. The
// three integer divisions of the conversion (numerators and divisors below 2^24, so exact
// in float) take the float quotient truncated, then one step either way where the
// remainder says the rounding crossed an integer: the plain form's quotients exactly.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/HueSaturationRows.h"

#include "platform/Avx2Begin.inc"

namespace zv {

namespace {

// a / d truncated, for 0 <= a < 2^24 and 0 < d < 2^24.
inline __m256i exactQuotient(__m256i a, __m256i d) {
  __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), _mm256_cvtepi32_ps(d)));
  const __m256i r = _mm256_sub_epi32(a, _mm256_mullo_epi32(q, d));
  // A negative remainder: one too many (the mask is -1, so adding it subtracts one).
  q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), r));
  // A remainder of d or more: one too few.
  q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, _mm256_sub_epi32(d, _mm256_set1_epi32(1))));
  return q;
}

inline __m256i clampTo(__m256i v, int32_t lo, int32_t hi) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(lo)), _mm256_set1_epi32(hi));
}

// v * 65536 / 255 as the plain form takes it: (v * 32897) >> 7.
inline __m256i fracOfByte(__m256i v) {
  return _mm256_srli_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(32897)), 7);
}

}  // namespace

void hslRowsAVX2(const sBGRA* src, sBGRA* out, int32_t n, const SHslRowTables& t) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i zero = _mm256_setzero_si256();
  for (int32_t i = 0; i < n; i += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i B = _mm256_and_si256(px, byteMask);
    const __m256i G = _mm256_and_si256(_mm256_srli_epi32(px, 8), byteMask);
    const __m256i R = _mm256_and_si256(_mm256_srli_epi32(px, 16), byteMask);
    const __m256i alpha = _mm256_andnot_si256(_mm256_set1_epi32(0x00FFFFFF), px);
    const __m256i r = fracOfByte(R), g = fracOfByte(G), b = fracOfByte(B);
    const __m256i mx = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
    const __m256i mn = _mm256_min_epi32(_mm256_min_epi32(r, g), b);
    const __m256i grey = _mm256_cmpeq_epi32(mx, mn);
    // Grey lanes divide by one and are put right after.
    const __m256i d = _mm256_or_si256(_mm256_sub_epi32(mx, mn), _mm256_and_si256(grey, _mm256_set1_epi32(1)));

    // Hue: the ratio of the sector whose channel is largest (red first, then green).
    const __m256i rMax = _mm256_cmpeq_epi32(r, mx);
    const __m256i gMax = _mm256_andnot_si256(rMax, _mm256_cmpeq_epi32(g, mx));
    __m256i num = _mm256_sub_epi32(r, g);
    __m256i base = _mm256_set1_epi32(240);
    num = _mm256_blendv_epi8(num, _mm256_sub_epi32(b, r), gMax);
    base = _mm256_blendv_epi8(base, _mm256_set1_epi32(120), gMax);
    num = _mm256_blendv_epi8(num, _mm256_sub_epi32(g, b), rMax);
    base = _mm256_blendv_epi8(base, zero, rMax);
    const __m256i num60 = _mm256_mullo_epi32(num, _mm256_set1_epi32(60));
    const __m256i qa = exactQuotient(_mm256_abs_epi32(num60), d);
    // Truncation toward zero: the quotient of the magnitude takes the numerator's sign.
    __m256i hue = _mm256_add_epi32(_mm256_sign_epi32(qa, num60), base);
    hue = _mm256_add_epi32(hue, _mm256_and_si256(_mm256_cmpgt_epi32(zero, hue), _mm256_set1_epi32(360)));
    hue = _mm256_andnot_si256(grey, hue);

    const __m256i sum = _mm256_add_epi32(mx, mn);
    const __m256i sum255 = _mm256_mullo_epi32(sum, _mm256_set1_epi32(255));
    __m256i light = _mm256_srli_epi32(sum255, 17);
    light = _mm256_blendv_epi8(light, _mm256_srli_epi32(_mm256_mullo_epi32(mx, _mm256_set1_epi32(255)), 16), grey);
    // The lighter half measures saturation against the distance from white.
    const __m256i lighter = _mm256_cmpgt_epi32(sum255, _mm256_set1_epi32(0xFFFFFF));
    __m256i den = _mm256_blendv_epi8(sum, _mm256_sub_epi32(_mm256_set1_epi32(0x20000), sum), lighter);
    den = _mm256_blendv_epi8(den, _mm256_set1_epi32(1), grey);
    __m256i sat = exactQuotient(_mm256_mullo_epi32(d, _mm256_set1_epi32(255)), den);
    sat = _mm256_andnot_si256(grey, sat);

    // Through the tables.
    hue = _mm256_i32gather_epi32(t.hue, clampTo(hue, 0, 359), 4);
    const __m256i S = _mm256_i32gather_epi32(t.sat, clampTo(sat, 0, 255), 4);
    __m256i L = t.curve ? _mm256_i32gather_epi32(t.curve, clampTo(light, 0, 255), 4) : light;

    // Back to RGB: six sectors by hue * 1092 (16.16), f the place inside the sector.
    const __m256i tt = _mm256_mullo_epi32(hue, _mm256_set1_epi32(1092));
    const __m256i sector = _mm256_srli_epi32(tt, 16);
    const __m256i f = _mm256_sub_epi32(_mm256_and_si256(tt, _mm256_set1_epi32(0xFFFF)), _mm256_set1_epi32(0x8000));
    const __m256i upper = _mm256_cmpgt_epi32(L, _mm256_set1_epi32(127));
    const __m256i span = _mm256_slli_epi32(
        _mm256_blendv_epi8(L, _mm256_sub_epi32(_mm256_set1_epi32(255), L), upper), 1);
    const __m256i c = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_mullo_epi32(S, span), _mm256_set1_epi32(32897)), 23);
    const __m256i lo = _mm256_sub_epi32(L, _mm256_srli_epi32(c, 1));
    const __m256i hi = _mm256_add_epi32(lo, c);
    const __m256i cf = _mm256_mullo_epi32(c, f);
    const __m256i up = _mm256_add_epi32(L, _mm256_srai_epi32(cf, 16));
    const __m256i down = _mm256_srai_epi32(_mm256_sub_epi32(_mm256_slli_epi32(L, 16), cf), 16);
    const auto is = [&](int32_t s) { return _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(s)); };
    const __m256i s0 = is(0), s1 = is(1), s2 = is(2), s3 = is(3), s4 = is(4);
    // Sector 5 (and beyond) first, then each earlier one over it.
    __m256i rr = hi, gg = lo, bb = down;
    rr = _mm256_blendv_epi8(rr, up, s4), gg = _mm256_blendv_epi8(gg, lo, s4), bb = _mm256_blendv_epi8(bb, hi, s4);
    rr = _mm256_blendv_epi8(rr, lo, s3), gg = _mm256_blendv_epi8(gg, down, s3), bb = _mm256_blendv_epi8(bb, hi, s3);
    rr = _mm256_blendv_epi8(rr, lo, s2), gg = _mm256_blendv_epi8(gg, hi, s2), bb = _mm256_blendv_epi8(bb, up, s2);
    rr = _mm256_blendv_epi8(rr, down, s1), gg = _mm256_blendv_epi8(gg, hi, s1), bb = _mm256_blendv_epi8(bb, lo, s1);
    rr = _mm256_blendv_epi8(rr, hi, s0), gg = _mm256_blendv_epi8(gg, up, s0), bb = _mm256_blendv_epi8(bb, lo, s0);
    // No saturation: every channel is the lightness.
    const __m256i flat = _mm256_cmpeq_epi32(S, zero);
    rr = _mm256_and_si256(_mm256_blendv_epi8(rr, L, flat), byteMask);
    gg = _mm256_and_si256(_mm256_blendv_epi8(gg, L, flat), byteMask);
    bb = _mm256_and_si256(_mm256_blendv_epi8(bb, L, flat), byteMask);
    if (t.lin) {
      rr = _mm256_i32gather_epi32(t.lin, rr, 4);
      gg = _mm256_i32gather_epi32(t.lin, gg, 4);
      bb = _mm256_i32gather_epi32(t.lin, bb, 4);
    }
    const __m256i res =
        _mm256_or_si256(_mm256_or_si256(bb, _mm256_slli_epi32(gg, 8)), _mm256_or_si256(_mm256_slli_epi32(rr, 16), alpha));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), res);
  }
}

}  // namespace zv

#include "platform/Avx2End.inc"
