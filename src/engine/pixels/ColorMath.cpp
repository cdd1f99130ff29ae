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

uint32_t swapRBValue(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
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
