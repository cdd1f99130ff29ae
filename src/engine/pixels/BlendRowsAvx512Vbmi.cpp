// The add mix for processors with AVX-512 VBMI and VNNI besides F and BW. It computes what
// the shared add row (BlendRowsModes.inc) computes, in fewer steps over a translucent
// destination: two-table byte permutes pair each channel's destination and source bytes
// in the halves of a 32-bit lane in one step each, and pair the quotients back up for the
// byte pack; a dot product with an added term gives dA*w + 1 for the union alpha; the
// rounding of the quotients' sum is given in the instructions themselves, so the row
// leaves the processor's rounding mode alone; a row shorter than a group is one group
// under a mask; both rows' pixels are asked for a page ahead.
//
// Compiled for those extensions as a whole, every header included before the target is
// set (see BlendRowsAvx512.cpp).
#include <immintrin.h>

#include <cstdint>

#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"

#ifndef __clang__
#pragma GCC target("avx512f,avx512bw,avx512vbmi,avx512vnni")
// GCC 12's AVX-512 headers start several intrinsics from a deliberately undefined
// vector, which it then reports as uninitialised where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vnni"))), \
                             apply_to = function)
#endif

namespace zv {
namespace {

// Byte indices of a two-table permute (64 + i: byte i of the second table) that put, in
// every 32-bit lane, bytes `lo` and `lo + 1` of the first table's lane and bytes `hi` and
// `hi + 1` of the second's, in that order. Bytes of an index that a zeroing mask leaves
// out do not matter.
struct PairIndex {
  alignas(64) uint8_t v[64];
  constexpr PairIndex(int lo, int hi) : v() {
    for (int lane = 0; lane < 16; ++lane) {
      v[4 * lane + 0] = static_cast<uint8_t>(4 * lane + lo);
      v[4 * lane + 1] = static_cast<uint8_t>(4 * lane + lo + 1);
      v[4 * lane + 2] = static_cast<uint8_t>(64 + 4 * lane + hi);
      v[4 * lane + 3] = static_cast<uint8_t>(64 + 4 * lane + hi + 1);
    }
  }
};
// Channel c of the destination and of the source as the two 16-bit halves of each lane
// (under the mask kEvenBytes, which clears each half's high byte).
constexpr PairIndex kBlue(0, 0), kGreen(1, 1), kRed(2, 2), kAlpha(3, 3);
// The low 16 bits of both tables' lanes.
constexpr PairIndex kLowWords(0, 0);
constexpr __mmask64 kEvenBytes = 0x5555555555555555ull;
constexpr __mmask32 kHighWords = 0xAAAAAAAAu;
constexpr int kRoundDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;

inline __m512i indexOf(const PairIndex& p) {
  return _mm512_load_si512(p.v);
}

// The row's constants, made once before its loop.
struct AddConsts {
  __m512i blue, green, red, alpha, lowWords, op16, lowBytes, aMask, by255, c257, ones16, one32, alphas2,
      order;
  __m512 one, magic;
};

// One group: the sixteen pixels at dp and sp, or under kPart the `live` ones of them (the
// others are neither read nor written), the result stored at out (dp itself, or a buffer
// that already holds the group's destination): min(255, (d*dA + s*w) div n),
// n = dA + w - dA*w/255.
//
// The quotients: r = (1 + 2^-18)/n and X*r + 2^23, both rounded toward minus infinity, is
// exactly 2^23 + q (the argument at the shared row's mixRowADDImpl; X <= 130050, q <= 510),
// so the low 16 bits of the sum's bits are q. n = 0 (w = 0 over a clear pixel) keeps the
// pixel and is simply not stored.
template <bool kFull, bool kPart>
[[gnu::always_inline]] inline void addGroup(const sBGRA* dp, const sBGRA* sp, sBGRA* out, const AddConsts& k,
                                            __mmask16 live) {
  const __m512i d = kPart ? _mm512_maskz_loadu_epi32(live, dp) : _mm512_loadu_si512(dp);
  const __m512i s = kPart ? _mm512_maskz_loadu_epi32(live, sp) : _mm512_loadu_si512(sp);
  const auto put = [&](__m512i v) {
    if (kPart)
      _mm512_mask_storeu_epi32(out, live, v);
    else
      _mm512_storeu_si512(out, v);
  };
  if (_mm512_cmplt_epu32_mask(d, k.aMask) == 0) {
    // Opaque destinations: d + s*w/255 saturated, the alpha byte's sum saturating at 255
    // (see the shared row).
    __m512i w2 = _mm512_shuffle_epi8(s, k.alphas2);
    if constexpr (!kFull)
      w2 = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_mullo_epi16(w2, k.op16), k.by255), 7);
    const __m512i br = _mm512_mulhi_epu16(_mm512_mullo_epi16(_mm512_and_si512(s, k.lowBytes), w2), k.by255);
    const __m512i ga = _mm512_mulhi_epu16(_mm512_mullo_epi16(_mm512_srli_epi16(s, 8), w2), k.by255);
    const __m512i add =
        _mm512_or_si512(_mm512_srli_epi16(br, 7), _mm512_slli_epi16(_mm512_srli_epi16(ga, 7), 8));
    return put(_mm512_adds_epu8(d, add));
  }
  // (dA, w): at part opacity w = sA*opacity/255 in the high halves alone.
  __m512i aw = _mm512_maskz_permutex2var_epi8(kEvenBytes, d, k.alpha, s);
  if constexpr (!kFull) {
    aw = _mm512_mask_mullo_epi16(aw, kHighWords, aw, k.op16);
    aw = _mm512_mask_srli_epi16(aw, kHighWords, _mm512_mask_mulhi_epu16(aw, kHighWords, aw, k.by255), 7);
  }
  const __m512i xb = _mm512_madd_epi16(_mm512_maskz_permutex2var_epi8(kEvenBytes, d, k.blue, s), aw);
  const __m512i xg = _mm512_madd_epi16(_mm512_maskz_permutex2var_epi8(kEvenBytes, d, k.green, s), aw);
  const __m512i xr = _mm512_madd_epi16(_mm512_maskz_permutex2var_epi8(kEvenBytes, d, k.red, s), aw);
  // dA*w + 1 (below 2^16, so its high half is 0); floor((p + 1)*257 / 2^16) = p div 255
  // for every p <= 65025.
  const __m512i p1 = _mm512_dpwssd_epi32(k.one32, aw, _mm512_srli_epi32(aw, 16));
  const __m512i nu = _mm512_sub_epi32(_mm512_madd_epi16(aw, k.ones16), _mm512_mulhi_epu16(p1, k.c257));
  const __m512 r = _mm512_div_round_ps(k.one, _mm512_cvtepi32_ps(nu), kRoundDown);
  const auto quot = [&](__m512i x) {
    return _mm512_castps_si512(_mm512_fmadd_round_ps(_mm512_cvtepi32_ps(x), r, k.magic, kRoundDown));
  };
  // (q of blue, q of green) and (q of red, n) as 16-bit pairs, saturated to bytes by the
  // pack, then put in pixel order.
  const __m512i bg = _mm512_permutex2var_epi8(quot(xb), k.lowWords, quot(xg));
  const __m512i ra = _mm512_permutex2var_epi8(quot(xr), k.lowWords, nu);
  // The lanes with n = 0 are left out of the store.
  _mm512_mask_storeu_epi32(out, _mm512_test_epi32_mask(nu, nu) & live,
                           _mm512_shuffle_epi8(_mm512_packus_epi16(bg, ra), k.order));
}

// v made opaque to the compiler, which would otherwise rebuild the constants inside the
// loop at every step.
template <class T>
[[gnu::always_inline]] inline void hideValue(T& v) {
  asm("" : "+v"(v));
}

template <bool kFull>
void mixRowADDImpl(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  AddConsts k{indexOf(kBlue),
              indexOf(kGreen),
              indexOf(kRed),
              indexOf(kAlpha),
              indexOf(kLowWords),
              _mm512_set1_epi16(opacity),
              _mm512_set1_epi32(0x00FF00FF),
              _mm512_set1_epi32(static_cast<int>(0xFF000000u)),
              _mm512_set1_epi16(static_cast<short>(32897)),
              _mm512_set1_epi16(257),
              _mm512_set1_epi16(1),
              _mm512_set1_epi32(1),
              _mm512_broadcast_i32x4(
                  _mm_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128)),
              _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15)),
              _mm512_set1_ps(1.0f + 1.0f / 262144.0f),
              _mm512_set1_ps(8388608.0f)};
  hideValue(k.blue), hideValue(k.green), hideValue(k.red), hideValue(k.alpha), hideValue(k.lowWords);
  hideValue(k.op16), hideValue(k.lowBytes), hideValue(k.aMask), hideValue(k.by255), hideValue(k.c257);
  hideValue(k.ones16), hideValue(k.one32), hideValue(k.alphas2), hideValue(k.order), hideValue(k.one);
  hideValue(k.magic);
  // A row shorter than a group is one group under a mask.
  if (n < 16) {
    if (n) addGroup<kFull, true>(dst, src, dst, k, static_cast<__mmask16>((1u << n) - 1));
    return;
  }
  // The groups run where the destination is aligned to 64 bytes: a group across two cache
  // lines costs the opaque groups a fifth of their time. The pixels before the first
  // aligned group and after the last are done as the row's first and last whole groups,
  // worked out from the row's own bytes before the loop and written after it over the
  // loop's identical bytes.
  const bool aligning = reinterpret_cast<uintptr_t>(dst) % sizeof(sBGRA) == 0;
  const size_t head = aligning ? (64 - reinterpret_cast<uintptr_t>(dst) % 64) % 64 / sizeof(sBGRA) : 0;
  const size_t end = n - (n - head) % 16;
  alignas(64) sBGRA first[16], last[16];
  const bool withFirst = head > 0, withLast = end < n;
  if (withFirst)
    _mm512_store_si512(first, _mm512_loadu_si512(dst)), addGroup<kFull, false>(dst, src, first, k, 0xFFFF);
  if (withLast)
    _mm512_store_si512(last, _mm512_loadu_si512(dst + n - 16)),
        addGroup<kFull, false>(dst + n - 16, src + n - 16, last, k, 0xFFFF);
  // Both rows are asked for 4 KB ahead, a line a group: the processor's own prefetch does
  // not cross into the next page, and on a long row the group's arithmetic leaves too
  // little room to hide the misses at each new page.
  constexpr size_t kAhead = 4096 / sizeof(sBGRA);
  for (size_t i = head; i < end; i += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(dst + i + kAhead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(src + i + kAhead), _MM_HINT_T0);
    addGroup<kFull, false>(dst + i, src + i, dst + i, k, 0xFFFF);
  }
  if (withFirst) _mm512_storeu_si512(dst, _mm512_load_si512(first));
  if (withLast) _mm512_storeu_si512(dst + n - 16, _mm512_load_si512(last));
}
void mixRowADD(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  if (opacity == 255)
    mixRowADDImpl<true>(dst, src, n, opacity);
  else
    mixRowADDImpl<false>(dst, src, n, opacity);
}

}  // namespace

fptrBlendRow findBlendRowAVX512VBMI(fptrPixelPut4core kernel) {
  return kernel == mixADD ? mixRowADD : nullptr;
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
