/*
 * Scores PNG row filters, names the cheapest for a row, and turns rows of blue, green, red pixels
 * into the filtered bytes a PNG stores. choosePngRowFilter works on rows in source order, since
 * swapping channels does not change the sums, while pngFilterRow expects rows already reordered by
 * pngRowFromBgr. Scoring adds up five sums, indexed by the values of EPngRowFilter: an SSE2 loop
 * takes four-byte pixels in groups of four and a scalar loop takes what is left, so both must give
 * the same cost for the same pixel. Nothing is kept between calls; the caller supplies the
 * previous row each time.
 */
#include "files/PngRowFilter.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace zv {

namespace {

using Sums = std::array<uint64_t, 5>;

// A filtered byte's distance from zero, the byte read as signed.
inline uint32_t cost(uint32_t v) {
  // Callers pass differences that may have wrapped below zero, so only the low byte counts: 3 - 5
  // becomes 254, which costs 2.
  v &= 0xFFu;
  return v < 128 ? v : 256 - v;
}

// With the estimate p = a + b - c, p - a is b - c and p - b is a - c, so p itself is never needed.
// Ties go to a, then b. For a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is returned.
inline uint32_t paethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return uint32_t(a);
  return uint32_t(pb <= pc ? b : c);
}

// Pixels [x0, x1) one byte at a time; a missing left or upper neighbour reads as zero.
void addScalar(Sums& s, const uint8_t* row, const uint8_t* prev, int32_t x0, int32_t x1, int pb, int channels) {
  for (int32_t x = x0; x < x1; ++x)
    for (int ch = 0; ch < channels; ++ch) {
      const size_t i = size_t(x) * size_t(pb) + size_t(ch);
      const int raw = row[i];
      const int left = x > 0 ? row[i - size_t(pb)] : 0;
      const int up = prev ? prev[i] : 0;
      const int upLeft = prev && x > 0 ? prev[i - size_t(pb)] : 0;
      s[0] += cost(uint32_t(raw));
      s[1] += cost(uint32_t(raw - left));
      s[2] += cost(uint32_t(raw - up));
      s[3] += cost(uint32_t(raw - ((left + up) >> 1)));
      s[4] += cost(uint32_t(raw) - paethPredictor(left, up, upLeft));
    }
}

inline __m128i loadBytes(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Each byte's distance from zero, summed into the two 64-bit halves of acc.
inline __m128i addCost(__m128i acc, __m128i v, __m128i keep) {
  const __m128i zero = _mm_setzero_si128();
  // The unsigned minimum of v and its negation equals cost() for each byte: 254 gives 2, and 128
  // stays 128. The mask comes after it, dropping bytes that are not written.
  const __m128i d = _mm_and_si128(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), keep);
  return _mm_add_epi64(acc, _mm_sad_epu8(d, zero));
}

inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
  const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(bc, ac));
  // SSE2 has only a signed greater-than here, so the tests are the scalar ones negated; equal
  // distances leave a mask clear and keep the order a, b, c.
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i notB = _mm_cmpgt_epi16(pb, pc);
  const __m128i bOrC = _mm_or_si128(_mm_and_si128(notB, c), _mm_andnot_si128(notB, b));
  return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}

// Four-byte pixels, four at a time; returns how many pixels it covered.
int32_t addFourBytePixels(Sums& s, const uint8_t* row, const uint8_t* prev, int32_t width, int channels) {
  const __m128i zero = _mm_setzero_si128();
  // On a little-endian load the fourth byte of a pixel is the top one, so this mask leaves it out
  // of the sums when it is not written.
  const __m128i keep = channels == 4 ? _mm_set1_epi8(-1) : _mm_set1_epi32(0x00FFFFFF);
  const __m128i one = _mm_set1_epi8(1);
  __m128i acc[5] = {zero, zero, zero, zero, zero};
  int32_t x = 0;
  // Only whole groups are taken: a width of 10 covers 8 pixels here and leaves 2 to addScalar.
  for (; x + 4 <= width; x += 4) {
    const uint8_t* r = row + size_t(x) * 4;
    const __m128i raw = loadBytes(r);
    // The pixel to the left of the first one reads as zero.
    const __m128i left = x > 0 ? loadBytes(r - 4) : _mm_slli_si128(raw, 4);
    __m128i up = zero, upLeft = zero;
    if (prev) {
      const uint8_t* p = prev + size_t(x) * 4;
      up = loadBytes(p);
      upLeft = x > 0 ? loadBytes(p - 4) : _mm_slli_si128(up, 4);
    }
    acc[0] = addCost(acc[0], raw, keep);
    acc[1] = addCost(acc[1], _mm_sub_epi8(raw, left), keep);
    acc[2] = addCost(acc[2], _mm_sub_epi8(raw, up), keep);
    // (left + up) >> 1: the rounded-up mean less the odd bit.
    const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(left, up), _mm_and_si128(_mm_xor_si128(left, up), one));
    acc[3] = addCost(acc[3], _mm_sub_epi8(raw, avg), keep);
    // Widened to 16 bits because the distances reach 510. Each result is one of the input bytes,
    // so packing back loses nothing.
    const __m128i lo = paeth16(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(up, zero),
                               _mm_unpacklo_epi8(upLeft, zero));
    const __m128i hi = paeth16(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(up, zero),
                               _mm_unpackhi_epi8(upLeft, zero));
    acc[4] = addCost(acc[4], _mm_sub_epi8(raw, _mm_packus_epi16(lo, hi)), keep);
  }
  for (int f = 0; f < 5; ++f) {
    uint64_t h[2];
    std::memcpy(h, &acc[f], sizeof h);
    s[size_t(f)] += h[0] + h[1];
  }
  return x;
}

}  // namespace

unsigned pngFiltersForSize(int32_t width, size_t height) {
  unsigned allowed = 0x1Fu;
  if (height == 1) allowed &= ~(1u << int(EPngRowFilter::Up) | 1u << int(EPngRowFilter::Average) |
                                1u << int(EPngRowFilter::Paeth));
  if (width == 1) allowed &= ~(1u << int(EPngRowFilter::Sub) | 1u << int(EPngRowFilter::Average) |
                               1u << int(EPngRowFilter::Paeth));
  // A picture of one pixel keeps only bit 0, no filter.
  return allowed;
}

EPngRowFilter choosePngRowFilter(const uint8_t* row, const uint8_t* prev, int32_t width, int pixelBytes,
                                 int channels, unsigned allowed) {
  allowed &= 0x1Fu;
  if (!allowed) return EPngRowFilter::None;
  // A row repeating the one above (a flat area) sums to zero under up; only none, tried
  // first, can tie it, and does when every written byte is zero.
  if ((allowed & (1u << int(EPngRowFilter::Up))) && prev && std::memcmp(row, prev, size_t(width) * size_t(pixelBytes)) == 0) {
    bool zero = true;
    for (int32_t x = 0; x < width && zero; ++x)
      for (int ch = 0; ch < channels; ++ch) zero = zero && row[size_t(x) * size_t(pixelBytes) + size_t(ch)] == 0;
    return zero ? EPngRowFilter::None : EPngRowFilter::Up;
  }
  Sums s{};
  int32_t done = 0;
  if (pixelBytes == 4) done = addFourBytePixels(s, row, prev, width, channels);
  addScalar(s, row, prev, done, width, pixelBytes, channels);
  // 5 means nothing chosen yet. The mask is not zero here, so some filter replaces it, and the
  // strict comparison keeps the earlier one on a tie.
  size_t best = 5;
  for (size_t f = 0; f < s.size(); ++f)
    if ((allowed >> f & 1u) && (best == 5 || s[f] < s[best])) best = f;
  return EPngRowFilter(best);
}

void pngRowFromBgr(const uint8_t* src, int32_t width, int pixelBytes, int channels, uint8_t* dst) {
  if (pixelBytes == 4) {
    // Each pixel is written whole, the byte past its channels overwritten by the next.
    for (int32_t x = 0; x < width; ++x) {
      uint32_t v;
      std::memcpy(&v, src + size_t(x) * 4, 4);
      // Source bytes 1, 2, 3, 4 load as 0x04030201, swap to 0x01020304 and shift to 0x00010203,
      // stored as 3, 2, 1, 0; the fourth byte is put back below when it is written.
      uint32_t rgb = __builtin_bswap32(v) >> 8;
      if (channels == 4) rgb |= v & 0xFF000000u;
      // With three channels the stores overlap by a byte, so pixels must go left to right, and the
      // last one spills into the scratch byte.
      std::memcpy(dst + size_t(x) * size_t(channels), &rgb, 4);
    }
    return;
  }
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* s = src + size_t(x) * size_t(pixelBytes);
    uint8_t* d = dst + size_t(x) * size_t(channels);
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    if (channels == 4) d[3] = s[3];
  }
}

// Neighbours are read from the unfiltered row and prev, so dst must be a separate buffer.
// Differences wrap modulo 256: 2 - 5 is stored as 253.
void pngFilterRow(EPngRowFilter f, const uint8_t* row, const uint8_t* prev, size_t bytes, int channels, uint8_t* dst) {
  const size_t bpp = size_t(channels);
  const size_t head = std::min(bpp, bytes);  // the first pixel has no left neighbour
  switch (f) {
    case EPngRowFilter::None:
      std::memcpy(dst, row, bytes);
      return;
    case EPngRowFilter::Sub:
      std::memcpy(dst, row, head);
      for (size_t i = bpp; i < bytes; ++i) dst[i] = uint8_t(row[i] - row[i - bpp]);
      return;
    case EPngRowFilter::Up:
      for (size_t i = 0; i < bytes; ++i) dst[i] = uint8_t(row[i] - (prev ? prev[i] : 0));
      return;
    case EPngRowFilter::Average:
      for (size_t i = 0; i < bytes; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, up = prev ? prev[i] : 0;
        // The sum is taken in int, so its ninth bit survives the halving: 255 and 255 average to
        // 255.
        dst[i] = uint8_t(row[i] - ((left + up) >> 1));
      }
      return;
    case EPngRowFilter::Paeth:
      for (size_t i = 0; i < bytes; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, up = prev ? prev[i] : 0;
        const int upLeft = prev && i >= bpp ? prev[i - bpp] : 0;
        dst[i] = uint8_t(row[i] - paethPredictor(left, up, upLeft));
      }
      return;
  }
}

}  // namespace zv
