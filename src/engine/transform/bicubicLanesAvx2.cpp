// AVX2 form of the 32-bit bicubic sample, chosen at run time: eight samples side by side,
// lane k doing sample k's single products and sums in the order the one-at-a-time sampler
// does (no fused multiply-adds: the target below has none), so each lane's bytes are that
// sampler's.
// The header comes before the target switch, so no inline function is built for AVX2 and
// picked for other callers.
#include "transform/transformPrims.h"

#include "transform/ripmapRuns.h"

#include "platform/Avx2Begin.inc"

namespace zv {

void bicubicColors8AVX2(const uint32_t (*ATaps)[16], const TPoint* APos, uint32_t* AOut) {
  const STapRows8 rows{{ATaps[0], ATaps[1], ATaps[2], ATaps[3], ATaps[4], ATaps[5], ATaps[6], ATaps[7]},
                       {4, 4, 4, 4, 4, 4, 4, 4}};
  bicubicColors8AVX2(rows, APos, AOut);
}

namespace {

// The eight samples at X, Y (1/64 pixel), lane k's row r of four taps at row(k, r).
template <class Row>
inline __attribute__((always_inline)) __m256i bicubic8(Row row, __m256i X, __m256i Y) {
  const float* table = &bicubicTable()[0][0];
  const __m256i phase = _mm256_set1_epi32(63);
  const __m256i ix = _mm256_slli_epi32(_mm256_and_si256(_mm256_abs_epi32(X), phase), 2);
  const __m256i iy = _mm256_slli_epi32(_mm256_and_si256(_mm256_abs_epi32(Y), phase), 2);
  // Each lane's four weights are one row of the table: eight row loads turned so that
  // weight c of the eight lanes lies in one register (gathers cost more here).
  __m256 wx[4], wy[4];
  const auto weights = [table](__m256i at, __m256 (&w)[4]) {
    // One phase in every lane (the rows of a frame that is not turned, the columns of an
    // exact halving): the same four weights, each broadcast.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(at, _mm256_permutevar8x32_epi32(at, _mm256_setzero_si256()))) == -1) {
      const float* t = table + _mm256_cvtsi256_si32(at);
      for (int j = 0; j < 4; ++j) w[j] = _mm256_broadcast_ss(t + j);
      return;
    }
    alignas(32) int32_t k[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(k), at);
    __m256 r[4];
    for (int j = 0; j < 4; ++j)
      r[j] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(table + k[j])),
                                  _mm_loadu_ps(table + k[j + 4]), 1);
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    w[0] = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t2)));
    w[1] = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t2)));
    w[2] = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t1), _mm256_castps_pd(t3)));
    w[3] = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t1), _mm256_castps_pd(t3)));
  };
  weights(ix, wx);
  weights(iy, wy);
  const __m256i byte = _mm256_set1_epi32(255);
  __m256 sb = _mm256_setzero_ps(), sg = _mm256_setzero_ps(), sr = _mm256_setzero_ps(), sa = _mm256_setzero_ps();
  __m256i lo = _mm256_set1_epi32(-1), hi = _mm256_setzero_si256();
  for (int r = 0; r < 4; ++r) {
    // Row r of lanes k and k + 4 in one register, then turned so that tap c of the eight
    // lanes lies in one register, lane order kept.
    __m256i a[4];
    for (int k = 0; k < 4; ++k)
      a[k] = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row(k, r)))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row(k + 4, r))), 1);
    const __m256i t0 = _mm256_unpacklo_epi32(a[0], a[1]), t1 = _mm256_unpackhi_epi32(a[0], a[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(a[2], a[3]), t3 = _mm256_unpackhi_epi32(a[2], a[3]);
    const __m256i tap[4] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                            _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3)};
    for (int c = 0; c < 4; ++c) {
      const __m256i P = tap[c];
      lo = _mm256_min_epu8(lo, P);
      hi = _mm256_max_epu8(hi, P);
      // (wx wy) alpha, then each colour times it added to its sum, as the sampler forms them.
      const __m256 wa = _mm256_mul_ps(_mm256_mul_ps(wx[c], wy[r]), _mm256_cvtepi32_ps(_mm256_srli_epi32(P, 24)));
      sb = _mm256_add_ps(sb, _mm256_mul_ps(wa, _mm256_cvtepi32_ps(_mm256_and_si256(P, byte))));
      sg = _mm256_add_ps(sg, _mm256_mul_ps(wa, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(P, 8), byte))));
      sr = _mm256_add_ps(sr, _mm256_mul_ps(wa, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(P, 16), byte))));
      sa = _mm256_add_ps(sa, wa);
    }
  }
  // v + 1/2 cut toward zero, a value past the top saturating as the scalar cut does (the
  // conversion gives the lowest integer there), then held within the taps' floor and ceiling.
  const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(2147483647.0f);
  const __m256i intMax = _mm256_set1_epi32(0x7FFFFFFF);
  auto round = [&](__m256 v, int shift) {
    const __m256 h = _mm256_add_ps(v, half);
    const __m256i t = _mm256_blendv_epi8(_mm256_cvttps_epi32(h), intMax,
                                         _mm256_castps_si256(_mm256_cmp_ps(h, top, _CMP_GE_OQ)));
    const __m256i l = _mm256_and_si256(_mm256_srli_epi32(lo, shift), byte);
    const __m256i u = _mm256_and_si256(_mm256_srli_epi32(hi, shift), byte);
    return _mm256_slli_epi32(_mm256_min_epi32(_mm256_max_epi32(t, l), u), shift);
  };
  const __m256i packed = _mm256_or_si256(
      _mm256_or_si256(round(_mm256_div_ps(sb, sa), 0), round(_mm256_div_ps(sg, sa), 8)),
      _mm256_or_si256(round(_mm256_div_ps(sr, sa), 16), round(sa, 24)));
  // No alpha (sa <= 0): the sample stays transparent black.
  const __m256i some = _mm256_castps_si256(_mm256_cmp_ps(sa, _mm256_setzero_ps(), _CMP_NLE_UQ));
  return _mm256_and_si256(packed, some);
}

}  // namespace

void bicubicColors8AVX2(const STapRows8& ATaps, const TPoint* APos, uint32_t* AOut) {
  // The eight (x, y) positions split into the x and the y of each lane.
  const __m256 pa = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(APos)));
  const __m256 pb = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(APos + 4)));
  const __m256i X = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(pa, pb, 0x88)), 0xD8);
  const __m256i Y = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(pa, pb, 0xDD)), 0xD8);
  const __m256i v =
      bicubic8([&](int k, int r) { return ATaps.row[k] + int64_t(r) * ATaps.stride[k]; }, X, Y);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut), v);
}

// ---- eight records at a time -------------------------------------------------------------

namespace {

// The fields of eight 12-byte records: centre x, centre y and the four level bytes.
struct Records8 {
  __m256i cx, cy, lv;
};
inline Records8 loadRecords(const TTransformInfo* r) {
  const auto* p = reinterpret_cast<const __m256i*>(r);
  const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1), c = _mm256_loadu_si256(p + 2);
  // Word j of the 24 is field j % 3 of record j / 3: each field takes its words from the
  // three loads in turn.
  auto field = [&](__m256i ia, __m256i ib, int mb, __m256i ic, int mc) {
    const __m256i x = _mm256_permutevar8x32_epi32(a, ia), y = _mm256_permutevar8x32_epi32(b, ib),
                  z = _mm256_permutevar8x32_epi32(c, ic);
    const __m256i bm = _mm256_cmpgt_epi32(_mm256_and_si256(_mm256_set1_epi32(mb), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
                                          _mm256_setzero_si256());
    const __m256i cm = _mm256_cmpgt_epi32(_mm256_and_si256(_mm256_set1_epi32(mc), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
                                          _mm256_setzero_si256());
    return _mm256_blendv_epi8(_mm256_blendv_epi8(x, y, bm), z, cm);
  };
  Records8 g;
  g.cx = field(_mm256_setr_epi32(0, 3, 6, 0, 0, 0, 0, 0), _mm256_setr_epi32(0, 0, 0, 1, 4, 7, 0, 0), 0x38,
               _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 2, 5), 0xC0);
  g.cy = field(_mm256_setr_epi32(1, 4, 7, 0, 0, 0, 0, 0), _mm256_setr_epi32(0, 0, 0, 2, 5, 0, 0, 0), 0x18,
               _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 3, 6), 0xE0);
  g.lv = field(_mm256_setr_epi32(2, 5, 0, 0, 0, 0, 0, 0), _mm256_setr_epi32(0, 0, 0, 3, 6, 0, 0, 0), 0x1C,
               _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 4, 7), 0xE0);
  return g;
}

// The group's levels, where every record with a source (has) reads the same levels with the
// same blends: ripmapPick's levels and blend flags, eight at a time, and each lane's blend
// weights.
struct Pattern {
  bool ok;
  int32_t u, v;
  bool bu, bv;
  __m256i wu, wv;
  // Calls f(a, b) for each level the blend reads, in ripmapPick's order.
  template <class F>
  void forEachLevel(F f) const {
    f(u, v);
    if (bu) f(u + 1, v);
    if (bv) f(u, v + 1);
    if (bu && bv) f(u + 1, v + 1);
  }
};
inline Pattern pattern(const Records8& g, __m256i has, int32_t XC, int32_t YC) {
  const __m256i lu = _mm256_srai_epi32(_mm256_slli_epi32(g.lv, 24), 24);
  const __m256i lv = _mm256_srai_epi32(_mm256_slli_epi32(g.lv, 8), 24);
  const __m256i wu = _mm256_and_si256(_mm256_srli_epi32(g.lv, 8), _mm256_set1_epi32(255));
  const __m256i wv = _mm256_srli_epi32(g.lv, 24);
  const __m256i minus1 = _mm256_set1_epi32(-1), w64 = _mm256_set1_epi32(64);
  const __m256i topU = _mm256_set1_epi32(XC - 1), topV = _mm256_set1_epi32(YC - 1);
  const __m256i bu = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(lu, minus1), _mm256_cmpgt_epi32(topU, lu)),
                                      _mm256_cmpgt_epi32(wu, w64));
  const __m256i bv = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(lv, minus1), _mm256_cmpgt_epi32(topV, lv)),
                                      _mm256_cmpgt_epi32(wv, w64));
  const __m256i u = _mm256_min_epi32(_mm256_max_epi32(lu, _mm256_setzero_si256()), topU);
  const __m256i v = _mm256_min_epi32(_mm256_max_epi32(lv, _mm256_setzero_si256()), topV);
  const int first = __builtin_ctz(uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(has))));
  alignas(32) int32_t us[8], vs[8], bus[8], bvs[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(us), u);
  _mm256_store_si256(reinterpret_cast<__m256i*>(vs), v);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bus), bu);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bvs), bv);
  auto differs = [&](__m256i x, int32_t at) {
    return _mm256_xor_si256(_mm256_cmpeq_epi32(x, _mm256_set1_epi32(at)), minus1);
  };
  const __m256i other = _mm256_or_si256(_mm256_or_si256(differs(bu, bus[first]), differs(bv, bvs[first])),
                                        _mm256_or_si256(differs(u, us[first]), differs(v, vs[first])));
  return {_mm256_testz_si256(other, has) != 0, us[first], vs[first], bus[first] != 0, bvs[first] != 0, wu, wv};
}

// The corner (x0, y0) of each sample's taps in its level: its centre taken to the level,
// then ((pos - 32) >> 6) - 1 as the tap readers find it.
struct Corners8 {
  __m256i X, Y, x0, y0;
};
inline Corners8 corners(const Records8& g, TPoint O, int32_t u, int32_t v) {
  Corners8 c;
  c.X = _mm256_sra_epi32(_mm256_sub_epi32(g.cx, _mm256_set1_epi32(O.x)), _mm_cvtsi32_si128(u));
  c.Y = _mm256_sra_epi32(_mm256_sub_epi32(g.cy, _mm256_set1_epi32(O.y)), _mm_cvtsi32_si128(v));
  const __m256i k32 = _mm256_set1_epi32(32), one = _mm256_set1_epi32(1);
  c.x0 = _mm256_sub_epi32(_mm256_srai_epi32(_mm256_sub_epi32(c.X, k32), 6), one);
  c.y0 = _mm256_sub_epi32(_mm256_srai_epi32(_mm256_sub_epi32(c.Y, k32), 6), one);
  return c;
}

inline int32_t lowest(__m256i v) {
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1));
  return _mm_cvtsi128_si32(m);
}
inline int32_t highest(__m256i v) {
  __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1));
  return _mm_cvtsi128_si32(m);
}

}  // namespace

int32_t ripmapMarkGroupsAVX2(TTransformInfo* r, int32_t n, const SRipmapGroups& p, uint8_t* need,
                             STileLevels& tile) {
  const __m256i none = _mm256_set1_epi32(kNoSource), minus1 = _mm256_set1_epi32(-1);
  const __m256i loX = _mm256_set1_epi32(p.loX), hiX = _mm256_set1_epi32(p.hiX);
  const __m256i loY = _mm256_set1_epi32(p.loY), hiY = _mm256_set1_epi32(p.hiY);
  const __m256i big = _mm256_set1_epi32(INT32_MAX), small = _mm256_set1_epi32(INT32_MIN);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Records8 g = loadRecords(r + i);
    const __m256i has = _mm256_xor_si256(_mm256_or_si256(_mm256_cmpeq_epi32(g.cx, none), _mm256_cmpeq_epi32(g.cy, none)),
                                         minus1);
    const __m256i outside = _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(loX, g.cx), _mm256_cmpgt_epi32(g.cx, hiX)),
                                            _mm256_or_si256(_mm256_cmpgt_epi32(loY, g.cy), _mm256_cmpgt_epi32(g.cy, hiY)));
    const __m256i in = _mm256_andnot_si256(outside, has);
    const uint32_t inBits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(in)));
    if (inBits) {
      const Pattern pat = pattern(g, in, p.XC, p.YC);
      if (!pat.ok) break;
      pat.forEachLevel([&](int32_t a, int32_t c) {
        const Corners8 k = corners(g, p.O, a, c);
        const int32_t at = c * p.XC + a;
        need[at] = 1;
        tile.addBox(at, lowest(_mm256_blendv_epi8(big, k.x0, in)), lowest(_mm256_blendv_epi8(big, k.y0, in)),
                    highest(_mm256_blendv_epi8(small, k.x0, in)), highest(_mm256_blendv_epi8(small, k.y0, in)),
                    __builtin_popcount(inBits));
      });
    }
    // Centres outside the source lose it, as the drawing pass skips them.
    for (uint32_t off = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(in, has)))); off;
         off &= off - 1)
      r[i + __builtin_ctz(off)].tiTransformCenter.x = kNoSource;
  }
  return i;
}

namespace {

// mixColor of eight pixel pairs: each byte (p (255 - w) + q w) / 255 as mixColorByWeight
// forms it (the sum fits 16 bits, so it is never cut), w a lane's weight.
inline __m256i mix8(__m256i p, __m256i q, __m256i w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  const __m256i k = _mm256_set1_epi16(-32639);  // 32897 as an unsigned 16-bit factor
  auto half = [&](__m256i a, __m256i b, __m256i wq) {
    const __m256i wp = _mm256_sub_epi16(_mm256_set1_epi16(255), wq);
    const __m256i s = _mm256_add_epi16(_mm256_mullo_epi16(a, wp), _mm256_mullo_epi16(b, wq));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(s, k), 7);
  };
  const __m256i lo = half(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero), _mm256_unpacklo_epi32(w2, w2));
  const __m256i hi = half(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero), _mm256_unpackhi_epi32(w2, w2));
  return _mm256_packus_epi16(lo, hi);
}

}  // namespace

int32_t ripmapSampleGroupsAVX2(const TTransformInfo* r, int32_t n, const SRipmapGroups& p, uint32_t* dst) {
  const __m256i none = _mm256_set1_epi32(kNoSource), minus1 = _mm256_set1_epi32(-1);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Records8 g = loadRecords(r + i);
    const __m256i has = _mm256_xor_si256(_mm256_or_si256(_mm256_cmpeq_epi32(g.cx, none), _mm256_cmpeq_epi32(g.cy, none)),
                                         minus1);
    if (_mm256_testz_si256(has, has)) continue;
    const Pattern pat = pattern(g, has, p.XC, p.YC);
    if (!pat.ok) break;
    // Each level's copy (the first of it, as the record-by-record reader looks for it),
    // every sample's taps inside it.
    const SFlatLevel* f[4];
    Corners8 c[4];
    int count = 0;
    bool inside = true;
    pat.forEachLevel([&](int32_t a, int32_t b) {
      if (!inside) return;
      const int32_t k = b * p.XC + a;
      const SFlatLevel* at = nullptr;
      for (int32_t j = 0; j < p.flatCount && !at; ++j)
        if (p.flats[j].level == k) at = &p.flats[j];
      if (!at) {
        inside = false;
        return;
      }
      const Corners8 q = corners(g, p.O, a, b);
      const __m256i outside = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(at->box.x0), q.x0),
                          _mm256_cmpgt_epi32(q.x0, _mm256_set1_epi32(at->box.x1 - 4))),
          _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(at->box.y0), q.y0),
                          _mm256_cmpgt_epi32(q.y0, _mm256_set1_epi32(at->box.y1 - 4))));
      inside = _mm256_testz_si256(outside, has) != 0;
      f[count] = at, c[count] = q, ++count;
    });
    if (!inside) break;
    __m256i s[4];
    for (int j = 0; j < count; ++j) {
      const int32_t stride = f[j]->box.x1 - f[j]->box.x0;
      // The lanes without a source read the copy's first pixels; their results are not kept.
      const __m256i at = _mm256_and_si256(
          _mm256_add_epi32(
              _mm256_mullo_epi32(_mm256_sub_epi32(c[j].y0, _mm256_set1_epi32(f[j]->box.y0)), _mm256_set1_epi32(stride)),
              _mm256_sub_epi32(c[j].x0, _mm256_set1_epi32(f[j]->box.x0))),
          has);
      alignas(32) int32_t off[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(off), at);
      const uint32_t* base = f[j]->base;
      s[j] = bicubic8([&](int k8, int rr) { return base + off[k8] + int64_t(rr) * stride; }, c[j].X, c[j].Y);
    }
    // The blend of RipmapPick, in its order.
    __m256i v = s[0];
    if (pat.bu && pat.bv)
      v = mix8(mix8(s[0], s[1], pat.wu), mix8(s[2], s[3], pat.wu), pat.wv);
    else if (pat.bv)
      v = mix8(s[0], s[1], pat.wv);
    else if (pat.bu)
      v = mix8(s[0], s[1], pat.wu);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), has, v);
  }
  return i;
}

}  // namespace zv

#include "platform/Avx2End.inc"
