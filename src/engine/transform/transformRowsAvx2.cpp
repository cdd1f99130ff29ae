// AVX2 form of the transform's row kernels, chosen at run time: the same operations on
// eight entries at a time.
// The header (and the classes it brings, with their inline code) comes before the target
// switch, so no inline function is built for AVX2 and picked for other callers.
#include <algorithm>
#include <cstring>

#include "transform/transformPosCommon.h"

#include "platform/Avx2Begin.inc"

namespace zv::posmap {

void centreProjRowAVX2(const float* nx, const float* ny, const float* dn, int32_t n, float s, int32_t addX,
                       int32_t addY, TPoint* out) {
  const __m256 S = _mm256_set1_ps(s);
  const __m256i none = _mm256_set1_epi32(kNoSource), ax = _mm256_set1_epi32(addX), ay = _mm256_set1_epi32(addY);
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256 inv = _mm256_div_ps(S, _mm256_loadu_ps(dn + i));
    const __m256i cx = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(nx + i), inv));
    const __m256i cy = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(ny + i), inv));
    const __m256i X = _mm256_blendv_epi8(_mm256_add_epi32(cx, ax), none, _mm256_cmpeq_epi32(cx, none));
    const __m256i Y = _mm256_blendv_epi8(_mm256_add_epi32(cy, ay), none, _mm256_cmpeq_epi32(cy, none));
    // Interleaved as (x, y) pairs: the unpacks work within 128-bit halves.
    const __m256i lo = _mm256_unpacklo_epi32(X, Y), hi = _mm256_unpackhi_epi32(X, Y);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 4), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
}

void centreProjRows8AVX2(const float* nx, const float* ny, const float* dn, float h0, float h3, float h6,
                         int64_t skip, int32_t n, float s, int32_t addX, int32_t addY, int32_t count, TPoint* out,
                         size_t stride) {
  // Lane k is row k: its running sums go step by step exactly as the row's own would.
  __m256 NX = _mm256_loadu_ps(nx), NY = _mm256_loadu_ps(ny), DN = _mm256_loadu_ps(dn);
  const __m256 A = _mm256_set1_ps(h0), D = _mm256_set1_ps(h3), G = _mm256_set1_ps(h6), S = _mm256_set1_ps(s);
  const __m256i none = _mm256_set1_epi32(kNoSource), ax = _mm256_set1_epi32(addX), ay = _mm256_set1_epi32(addY);
  for (int64_t k = 0; k < skip; ++k) NX = _mm256_add_ps(NX, A), NY = _mm256_add_ps(NY, D), DN = _mm256_add_ps(DN, G);
  // One step: the (x, y) pairs of the eight rows, rows 0, 1, 4, 5 in lo and 2, 3, 6, 7 in hi.
  auto step = [&](__m256i& lo, __m256i& hi) {
    const __m256 inv = _mm256_div_ps(S, DN);
    const __m256i cx = _mm256_cvtps_epi32(_mm256_mul_ps(NX, inv));
    const __m256i cy = _mm256_cvtps_epi32(_mm256_mul_ps(NY, inv));
    const __m256i X = _mm256_blendv_epi8(_mm256_add_epi32(cx, ax), none, _mm256_cmpeq_epi32(cx, none));
    const __m256i Y = _mm256_blendv_epi8(_mm256_add_epi32(cy, ay), none, _mm256_cmpeq_epi32(cy, none));
    lo = _mm256_unpacklo_epi32(X, Y), hi = _mm256_unpackhi_epi32(X, Y);
    NX = _mm256_add_ps(NX, A), NY = _mm256_add_ps(NY, D), DN = _mm256_add_ps(DN, G);
  };
  auto put = [&](int32_t k, int32_t i, __m256i v) {
    if (k < count) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(k) * stride + i), v);
  };
  // Four steps, then the pairs turned so that each row takes its four entries in one store.
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256i lo[4], hi[4];
    for (int t = 0; t < 4; ++t) step(lo[t], hi[t]);
    auto turn = [&](const __m256i (&v)[4], int32_t r0, int32_t r1, int32_t r2, int32_t r3) {
      const __m256i a = _mm256_unpacklo_epi64(v[0], v[1]), b = _mm256_unpackhi_epi64(v[0], v[1]);
      const __m256i c = _mm256_unpacklo_epi64(v[2], v[3]), d = _mm256_unpackhi_epi64(v[2], v[3]);
      put(r0, i, _mm256_permute2x128_si256(a, c, 0x20));
      put(r1, i, _mm256_permute2x128_si256(b, d, 0x20));
      put(r2, i, _mm256_permute2x128_si256(a, c, 0x31));
      put(r3, i, _mm256_permute2x128_si256(b, d, 0x31));
    };
    turn(lo, 0, 1, 4, 5);
    turn(hi, 2, 3, 6, 7);
  }
  // Where each row's pair lands in lo, hi stored one after the other.
  constexpr int kPair[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  alignas(32) uint64_t pairs[8];
  for (; i < n; ++i) {
    __m256i lo, hi;
    step(lo, hi);
    _mm256_store_si256(reinterpret_cast<__m256i*>(pairs), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + 4), hi);
    for (int32_t k = 0; k < count; ++k) std::memcpy(out + size_t(k) * stride + i, &pairs[kPair[k]], sizeof(TPoint));
  }
}

void homogRowAVX2(const float* nx, const float* ny, const float* dn, int32_t n, bool org, float ox, float oy,
                  float* X, float* Y) {
  const __m256 one = _mm256_set1_ps(1.0f), OX = _mm256_set1_ps(ox), OY = _mm256_set1_ps(oy);
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256 r = _mm256_div_ps(one, _mm256_loadu_ps(dn + i));
    __m256 x = _mm256_mul_ps(_mm256_loadu_ps(nx + i), r), y = _mm256_mul_ps(_mm256_loadu_ps(ny + i), r);
    if (org) x = _mm256_add_ps(OX, x), y = _mm256_add_ps(OY, y);
    _mm256_storeu_ps(X + i, x);
    _mm256_storeu_ps(Y + i, y);
  }
}

void ripLengthsRowAVX2(const float* tx, const float* ty, const float* bx, const float* by, int32_t n, float* lu,
                       float* lv) {
  const __m256 k = _mm256_set1_ps(1.0f / 256);
  auto len2 = [&](__m256 dx, __m256 dy) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), k);
  };
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256 ax = _mm256_loadu_ps(tx + i), ay = _mm256_loadu_ps(ty + i);
    const __m256 u = len2(_mm256_sub_ps(_mm256_loadu_ps(tx + i + 1), ax), _mm256_sub_ps(_mm256_loadu_ps(ty + i + 1), ay));
    const __m256 v = len2(_mm256_sub_ps(_mm256_loadu_ps(bx + i), ax), _mm256_sub_ps(_mm256_loadu_ps(by + i), ay));
    _mm256_storeu_ps(lu + i, u);
    _mm256_storeu_ps(lv + i, v);
  }
}

int32_t gatherBlockAVX2(const TPoint* pos, int32_t n, const GatherBlock& b, int32_t ox, int32_t oy,
                        const uint32_t* need, uint32_t noneVal, void* out) {
  const __m256i none = _mm256_set1_epi32(kNoSource), noneV = _mm256_set1_epi32(int(noneVal));
  const __m256i OX = _mm256_set1_epi32(ox), OY = _mm256_set1_epi32(oy);
  const __m256i X0 = _mm256_set1_epi32(b.x0), Y0 = _mm256_set1_epi32(b.y0);
  const __m256i W = _mm256_set1_epi32(b.w), H = _mm256_set1_epi32(b.h), U = _mm256_set1_epi32(b.u);
  const __m256i minus1 = _mm256_set1_epi32(-1), fill = _mm256_set1_epi32(int(b.fill));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The eight (x, y) pairs split into the x and the y of each lane.
    const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + i)));
    const __m256 c = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + i + 4)));
    const __m256i X = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, c, 0x88)), 0xD8);
    const __m256i Y = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, c, 0xDD)), 0xD8);
    __m256i has = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpeq_epi32(X, none), _mm256_cmpeq_epi32(Y, none)),
                                      minus1);
    if (need)
      has = _mm256_andnot_si256(
          _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(need + i)), _mm256_setzero_si256()),
          has);
    const __m256i dx = _mm256_sub_epi32(_mm256_add_epi32(_mm256_srai_epi32(X, 6), OX), X0);
    const __m256i dy = _mm256_sub_epi32(_mm256_add_epi32(_mm256_srai_epi32(Y, 6), OY), Y0);
    const __m256i in = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(dx, minus1), _mm256_cmpgt_epi32(W, dx)),
                                        _mm256_and_si256(_mm256_cmpgt_epi32(dy, minus1), _mm256_cmpgt_epi32(H, dy)));
    if (_mm256_movemask_epi8(_mm256_andnot_si256(in, has))) break;  // a read outside the block
    __m256i v;
    if (!b.px) {
      v = _mm256_blendv_epi8(noneV, fill, has);
    } else if (b.pixBytes == 4) {
      const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(dy, U), dx);
      v = _mm256_mask_i32gather_epi32(noneV, static_cast<const int*>(b.px), off, has, 4);
    } else {
      // A byte: the aligned word that holds it (within the block's memory), shifted down.
      const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(dy, U), dx);
      const __m256i word = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), static_cast<const int*>(b.px),
                                                       _mm256_andnot_si256(_mm256_set1_epi32(3), off), has, 1);
      const __m256i byte = _mm256_and_si256(
          _mm256_srlv_epi32(word, _mm256_slli_epi32(_mm256_and_si256(off, _mm256_set1_epi32(3)), 3)),
          _mm256_set1_epi32(255));
      v = _mm256_blendv_epi8(noneV, byte, has);
    }
    if (b.outBytes == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(static_cast<uint32_t*>(out) + i), v);
    } else {
      const __m128i w16 = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(static_cast<uint8_t*>(out) + i), _mm_packus_epi16(w16, w16));
    }
  }
  return i;
}


void ripRecordsRowAVX2(const float* rx, const float* ry, const float* lu, const float* lv, int32_t n, int32_t addX,
                       int32_t addY, TTransformInfo* out, int32_t& maxU, int32_t& maxV) {
  const __m256 k64 = _mm256_set1_ps(64.0f);
  const __m256i none = _mm256_set1_epi32(kNoSource);
  const __m256i ax = _mm256_set1_epi32(addX), ay = _mm256_set1_epi32(addY);
  // v + add, or no source where v has none or the sum leaves the 32-bit range (the sum
  // and v differ in sign where add's sign is the other).
  auto moved = [&](__m256i v, __m256i add) {
    const __m256i s = _mm256_add_epi32(v, add);
    const __m256i over = _mm256_and_si256(_mm256_xor_si256(v, s), _mm256_xor_si256(add, s));
    const __m256i lost = _mm256_or_si256(_mm256_cmpeq_epi32(v, none), _mm256_srai_epi32(over, 31));
    return _mm256_blendv_epi8(s, none, lost);
  };
  const __m256i byte = _mm256_set1_epi32(255), top = _mm256_set1_epi32(int32_t(0x80000000u));
  const __m256i k127 = _mm256_set1_epi32(127), k32768 = _mm256_set1_epi32(32768), k63 = _mm256_set1_epi32(63);
  // ripLevel: the exponent less 127, halved (the sign kept by the shift).
  auto level = [&](__m256i b) {
    return _mm256_srai_epi32(_mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(b, 23), byte), k127), 1);
  };
  // calcRipmapInterpolate: its leaf is the count of the squares (32768 + 512 j)^2,
  // j = 1..63, that do not exceed m, that is of the j with 32768 + 512 j <= floor(sqrt m);
  // the square root of m (below 2^32) in double precision floors exactly.
  auto fraction = [&](__m256i b) {
    __m256i m = _mm256_or_si256(_mm256_slli_epi32(b, 8), top);
    const __m256i odd = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srli_epi32(b, 23), _mm256_set1_epi32(1)),
                                           _mm256_set1_epi32(1));
    m = _mm256_blendv_epi8(m, _mm256_srli_epi32(m, 1), odd);
    auto root = [](__m128i h) {
      // m as an unsigned 32-bit value: the low 31 bits, plus 2^31 where the top bit is set.
      const __m256d lo = _mm256_cvtepi32_pd(_mm_and_si128(h, _mm_set1_epi32(0x7FFFFFFF)));
      const __m256d hi = _mm256_and_pd(_mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_srai_epi32(h, 31))),
                                       _mm256_set1_pd(2147483648.0));
      return _mm256_cvttpd_epi32(_mm256_sqrt_pd(_mm256_add_pd(lo, hi)));
    };
    const __m256i r = _mm256_inserti128_si256(_mm256_castsi128_si256(root(_mm256_castsi256_si128(m))),
                                              root(_mm256_extracti128_si256(m, 1)), 1);
    const __m256i leaf = _mm256_min_epi32(_mm256_srli_epi32(_mm256_sub_epi32(r, k32768), 9), k63);
    // (255 (32768 + 256 + 512 leaf) - 8355840) >> 15, as the table holds it.
    const __m256i v = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_slli_epi32(leaf, 9), _mm256_set1_epi32(33024)), byte);
    return _mm256_srai_epi32(_mm256_sub_epi32(v, _mm256_set1_epi32(8355840)), 15);
  };
  __m256i hiU = _mm256_set1_epi32(maxU), hiV = _mm256_set1_epi32(maxV);
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256i cx = moved(_mm256_cvtps_epi32(_mm256_mul_ps(k64, _mm256_loadu_ps(rx + i))), ax);
    const __m256i cy = moved(_mm256_cvtps_epi32(_mm256_mul_ps(k64, _mm256_loadu_ps(ry + i))), ay);
    const __m256i bu = _mm256_castps_si256(_mm256_loadu_ps(lu + i)), bv = _mm256_castps_si256(_mm256_loadu_ps(lv + i));
    const __m256i U = level(bu), V = level(bv);
    hiU = _mm256_max_epi32(hiU, U);
    hiV = _mm256_max_epi32(hiV, V);
    // The four bytes of each record: U level, U fraction, V level, V fraction.
    const __m256i lv4 = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(U, byte), _mm256_slli_epi32(fraction(bu), 8)),
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(V, byte), 16), _mm256_slli_epi32(fraction(bv), 24)));
    // Records k of 12 bytes: words 3k, 3k + 1, 3k + 2 are cx, cy, lv4 of lane k.
    auto words = [&](int w0) {
      alignas(32) int32_t idx[8], from[8];
      for (int j = 0; j < 8; ++j) idx[j] = (w0 + j) / 3, from[j] = (w0 + j) % 3;
      const __m256i at = _mm256_load_si256(reinterpret_cast<const __m256i*>(idx));
      const __m256i f = _mm256_load_si256(reinterpret_cast<const __m256i*>(from));
      const __m256i x = _mm256_permutevar8x32_epi32(cx, at), y = _mm256_permutevar8x32_epi32(cy, at),
                    z = _mm256_permutevar8x32_epi32(lv4, at);
      return _mm256_blendv_epi8(_mm256_blendv_epi8(x, y, _mm256_cmpeq_epi32(f, _mm256_set1_epi32(1))), z,
                                _mm256_cmpeq_epi32(f, _mm256_set1_epi32(2)));
    };
    auto* o = reinterpret_cast<__m256i*>(out + i);
    _mm256_storeu_si256(o, words(0));
    _mm256_storeu_si256(o + 1, words(8));
    _mm256_storeu_si256(o + 2, words(16));
  }
  alignas(32) int32_t u8[8], v8[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(u8), hiU);
  _mm256_store_si256(reinterpret_cast<__m256i*>(v8), hiV);
  for (int k = 0; k < 8; ++k) maxU = std::max(maxU, u8[k]), maxV = std::max(maxV, v8[k]);
}

}  // namespace zv::posmap

#include "platform/Avx2End.inc"
