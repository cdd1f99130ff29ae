// The motion blur's inner rows. A pass takes two bilinear samples at a fixed offset from
// every pixel, so away from the picture's edges each sample's four weights are the same
// for every pixel. Where all the pixels a target reads are opaque, the sampler's sums
// reduce to a fixed weighted sum of those pixels over a fixed total; the rows compute
// that sum with integers, so the bytes equal the sampler's. Other targets go back to the
// sampler itself.
#pragma once

#include <cstdint>

#include "pixels/channel.h"

namespace zv {

struct SMotionPass {
  // The distinct pixels read, as offsets from the target, with their colour weights
  // divided by the weights' common factor.
  int32_t n = 0;
  int32_t dx[8] = {}, dy[8] = {};
  uint32_t w[8] = {};
  uint32_t total = 0;   // the sum of w
  uint8_t alpha = 0;    // the sampler's alpha over opaque pixels
  int32_t shift = -1;   // log2(total) when it is a power of two up to 256: the 16-bit rows
  double inverse = 0;   // 1 / total
  // Three taps where one weighs what the other two do together and those two are nearly
  // equal: the quotient is then (a + 2b + c + 2) / 4, less one where that lands exactly on
  // a whole number and c < a (a the lighter end, b the middle, c the heavier). Indices
  // into the taps, or light = -1; tilted says the ends differ at all.
  int32_t light = -1, middle = -1, heavy = -1;
  bool tilted = false;
  // The sampler's own tap weights (before the opaque shares) over their common power of
  // two: fine[k] / 2^fineShift, summing to one. The shares differ from them by so little
  // that, with u = sum fine[k] c[k] + 2^(fineShift-1), the quotient is u >> fineShift, less
  // one where u's low fineShift bits are all clear and D = sum fineErr[k] c[k] + fineC < 0.
  // fineShift -1: no such form.
  int32_t fineShift = -1;
  int16_t fine[8] = {}, fineErr[8] = {};
  int32_t fineC = 0;
  // The same quotient in 16-bit lanes, where every tap's weight is a multiple of 2^11
  // (f[k] 2^11, summing to 2^24) and its opaque share falls short of it by s[k] >= 0
  // (short in all): with F = sum f c split as 64 sum fHigh c + sum fLow c, u = F + 4096,
  // m = u >> 13, the quotient is m, less one where u's low 13 bits are all clear and
  // sum s c > short m - ceil(short / 2).
  bool narrow = false;
  int8_t fHigh[8] = {}, fLow[8] = {}, shortBy[8] = {};
  int16_t shortAll = 0;
  // The reach of the offsets: both points of target x, y and every tap of weight lie
  // within x + reachX0 .. x + reachX1 and y + reachY0 .. y + reachY1, so where that
  // lies in the picture the sampler clamps nothing that counts.
  int32_t reachX0 = 0, reachX1 = 0, reachY0 = 0, reachY1 = 0;
};

// The pass of samples at +-(ox, oy) (16.16) from every pixel.
SMotionPass motionPass(int32_t ox, int32_t oy);

// Calls slow(x) for each target the row does not compute itself.
using MotionSlowPixel = void (*)(void* ctx, int32_t x);

struct SMotionRow {
  const SMotionPass* pass;
  const sBGRA* const* rows;  // rows[y] of the source for every row the taps reach
  sBGRA* out;                // the destination row
  bool keepAlpha;            // each target keeps its alpha (the source's, as every pass keeps it)
  MotionSlowPixel slow;
  void* ctx;
  // Every pixel the taps read, and row y's own, is opaque (the caller has checked): the
  // packed rows then test no alpha, and the forms whose alpha lane comes out 255 over
  // opaque taps put their sums as they are where the pass's alpha is 255 too.
  bool opaque = false;
};

// Whether every pixel of row[0..n-1] is opaque.
bool motionRowOpaque(const sBGRA* row, int32_t n);
bool motionRowOpaqueAVX2(const sBGRA* row, int32_t n);
bool motionRowOpaqueAVX512(const sBGRA* row, int32_t n);

// Targets x0..x1-1 of row y; every tap must fall inside the source.
void motionRow(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1);
void motionRowScalar(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1);
void motionRowAVX2(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1);
void motionRowAVX512(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1);

}  // namespace zv
