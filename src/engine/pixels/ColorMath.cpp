#include "pixels/ColorMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace zv {

// Worked out by the build (gen/genPixelTables.cpp): read-only data from the start.
#include "PixelTables.inc"

alignas(64) const uint8_t mulTable255[65536] = {ZV_MUL_TABLE};
alignas(64) const uint8_t invMulTable255[65536] = {ZV_INV_MUL_TABLE};

namespace {
inline uint8_t byteOf(uint32_t c, int i) {
  return static_cast<uint8_t>(c >> (8 * i));
}
}  // namespace

int32_t colorDistanceSq(sBGRA a, sBGRA b) {
  const int32_t db = a.B - b.B, dg = a.G - b.G, dr = a.R - b.R;
  return db * db + dg * dg + dr * dr;
}

void swapRB(sBGRA* p) {
  std::swap(p->R, p->B);
}

uint32_t swapRBValue(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}
uint32_t swapRBValue2(uint32_t c) {
  return swapRBValue(c);
}

uint8_t* swapRGB3(uint8_t* dst, const uint8_t* src) {
  const uint8_t a = src[0], b = src[1], c = src[2];
  dst[0] = c;
  dst[1] = b;
  dst[2] = a;
  return dst;
}

uint8_t* copyRGB3Run(uint8_t* dst, const uint8_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) std::memcpy(dst + 4 * i, src + 3 * i, 3);
  return dst;
}

uint8_t* packRGB3Run(uint8_t* dst, const uint8_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) std::memcpy(dst + 3 * i, src + 4 * i, 3);
  return dst;
}

void fillColors(uint32_t* dst, uint32_t color, size_t n) {
  std::fill_n(dst, n, color);
}

void moveColors(uint32_t* dst, const uint32_t* src, size_t n) {
  if (n) std::memmove(dst, src, n * sizeof(uint32_t));
}

bool sameColorsRGB(const uint32_t* a, const uint32_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if ((a[i] ^ b[i]) & 0x00FFFFFFu) return false;
  return true;
}

// Each colour channel: (c*w + d*(255 - w)) / 255. The sum is a convex mix of two bytes,
// at most 65025, so the multiply-and-shift division is exact; w = 255 yields c
// exactly because (c*255*32897) >> 23 = c.
void blendPixel(sBGRA* dst, uint32_t col, uint8_t w) {
  if (w == 0) return;
  if (w == 255) {
    dst->B = byteOf(col, 0);
    dst->G = byteOf(col, 1);
    dst->R = byteOf(col, 2);
    return;
  }
  dst->B = blendByte(byteOf(col, 0), dst->B, w);
  dst->G = blendByte(byteOf(col, 1), dst->G, w);
  dst->R = blendByte(byteOf(col, 2), dst->R, w);
}

// The same sum on four 16-bit lanes: it fits one lane (<= 65025), and the high half of
// sum * 32897 shifted right 7 is (sum * 32897) >> 23, so the bytes equal blendPixel's.
void blendPixelSIMD(sBGRA* dst, uint32_t col, uint8_t w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst->u32())), zero);
  const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(col)), zero);
  const __m128i vw = _mm_set1_epi16(static_cast<short>(w));
  const __m128i vw1 = _mm_set1_epi16(static_cast<short>(255 - w));
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(c, vw), _mm_mullo_epi16(d, vw1));
  const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<short>(32897))), 7);
  const uint32_t rgb = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, zero)));
  *dst = sBGRA::fromU32((rgb & 0x00FFFFFFu) | (dst->u32() & 0xFF000000u));
}

// blendPixelSIMD's sum four pixels to a register; the colour's share c*w is the same for
// every pixel of the row.
void blendPixelRow(sBGRA* dst, uint32_t col, uint8_t w, size_t n) {
  if (w == 0) return;
  const __m128i zero = _mm_setzero_si128();
  const __m128i cw = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(col)), zero),
                                     _mm_set1_epi16(static_cast<short>(w)));
  const __m128i vw1 = _mm_set1_epi16(static_cast<short>(255 - w)), kDiv = _mm_set1_epi16(static_cast<short>(32897));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const auto mix = [&](__m128i d16) { return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(cw, _mm_mullo_epi16(d16, vw1)), kDiv), 7); };
  const auto four = [&](__m128i* p) {
    const __m128i d = _mm_loadu_si128(p);
    const __m128i rgb = _mm_packus_epi16(mix(_mm_unpacklo_epi8(d, zero)), mix(_mm_unpackhi_epi8(d, zero)));
    _mm_storeu_si128(p, _mm_or_si128(_mm_andnot_si128(alpha, rgb), _mm_and_si128(alpha, d)));
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    four(reinterpret_cast<__m128i*>(dst + i));
    four(reinterpret_cast<__m128i*>(dst + i + 4));
  }
  if (i + 4 <= n) {
    four(reinterpret_cast<__m128i*>(dst + i));
    i += 4;
  }
  for (; i < n; ++i) blendPixel(dst + i, col, w);
}

// The weight w * colA is compared before it is scaled down: below 255 it rounds to
// nothing, 65025 means both are full.
void blendPixelByAlpha(sBGRA* dst, uint32_t col, uint8_t w) {
  const uint32_t prod = w * (col >> 24);
  if (prod < 255) return;
  if (prod == 65025) {
    *dst = sBGRA::fromU32((col & 0x00FFFFFFu) | (dst->u32() & 0xFF000000u));
    return;
  }
  blendPixelSIMD(dst, col, static_cast<uint8_t>(div255(prod)));
}

void putColor(sBGRA* dst, uint32_t col, uint8_t) {
  *dst = sBGRA::fromU32(col);
}

// The source is first lerped from white by w (k = 255 - w*(255 - s)/255), then
// multiplied: d * k / 255. Both steps are table lookups with exact division.
void mixMultiply(sBGRA* dst, uint32_t col, uint8_t w) {
  const uint8_t* inv = invMulTable255 + w * 256;
  dst->B = mulTable255[dst->B * 256 + inv[byteOf(col, 0)]];
  dst->G = mulTable255[dst->G * 256 + inv[byteOf(col, 1)]];
  dst->R = mulTable255[dst->R * 256 + inv[byteOf(col, 2)]];
}

void mixAdd(sBGRA* dst, uint32_t col, uint8_t w) {
  const uint8_t* row = mulTable255 + w * 256;
  dst->B = static_cast<uint8_t>(std::min(255, dst->B + row[byteOf(col, 0)]));
  dst->G = static_cast<uint8_t>(std::min(255, dst->G + row[byteOf(col, 1)]));
  dst->R = static_cast<uint8_t>(std::min(255, dst->R + row[byteOf(col, 2)]));
}

void mixSubtract(sBGRA* dst, uint32_t col, uint8_t w) {
  const uint8_t* row = mulTable255 + w * 256;
  dst->B = static_cast<uint8_t>(std::max(0, dst->B - row[byteOf(col, 0)]));
  dst->G = static_cast<uint8_t>(std::max(0, dst->G - row[byteOf(col, 1)]));
  dst->R = static_cast<uint8_t>(std::max(0, dst->R - row[byteOf(col, 2)]));
}

namespace {
struct DitherState {
  fptrPixelPut4core put = nullptr;
  SRand rand{};
  int32_t threshold = 0;
};
thread_local DitherState t_dither;
}  // namespace

void setMixParams(fptrPixelPut4core put, const SRand* rand, int32_t threshold) {
  t_dither.put = put;
  t_dither.rand = rand ? *rand : SRand{};
  t_dither.threshold = threshold;
}

void ditheredPut(sBGRA* dst, uint32_t col, uint8_t w) {
  DitherState& st = t_dither;
  const uint32_t t = mul255(static_cast<uint32_t>(st.threshold), col >> 24);
  const uint32_t r = static_cast<uint32_t>(randNext(st.rand));
  if (t > r && st.put) st.put(dst, col, w);
}

void putByte(uint8_t* dst, uint8_t a) {
  *dst = a;
}
void putByteInverted(uint8_t* dst, uint8_t a) {
  *dst = static_cast<uint8_t>(255 - a);
}
void putByteMax(uint8_t* dst, uint8_t a) {
  *dst = std::max(*dst, a);
}
void putByteMul(uint8_t* dst, uint8_t a) {
  *dst = mul255(a, *dst);
}

}  // namespace zv
