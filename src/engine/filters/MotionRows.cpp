#include "filters/MotionRows.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "filters/PixelSamplers.h"
#include "pixels/BlendRows.h"

namespace zv {

namespace {

// The colour share of a tap of weight t on an opaque pixel, by the sampler's shifts.
inline uint32_t opaqueShare(uint32_t t) {
  const uint32_t e = t * 255u;
  uint32_t q = (e >> 8) + (e >> 16) + (e >> 24);
  return q + (q >> 23);
}

}  // namespace

namespace {

// The short form of the quotient (SMotionPass::fine): where the sampler's tap weights t[k]
// sum to 2^24, they are fine[k] 2^(24 - j). With S = sum w c and M the total of the shares,
// 2^j M (S + M/2) / M = M u + D, u = sum fine c + 2^(j-1) and D = sum E c + C, where
// E = 2^j w - M fine and C = 2^j floor(M/2) - 2^(j-1) M. So the quotient is
// (u >> j) + floor((r M + D) / (2^j M)), r the low j bits of u. Where every D the bytes can
// give lies within -M .. M - 1, that floor is 0 for every r > 0, and for r = 0 it is -1
// exactly where D < 0.
void setFineForm(SMotionPass& p, const uint64_t* raw) {
  uint64_t sum = 0;
  int32_t low = 24;
  for (int32_t i = 0; i < p.n; ++i) {
    sum += raw[i];
    if (raw[i]) low = std::min(low, std::countr_zero(raw[i]));
  }
  const int32_t j = 24 - low;
  if (sum != (uint64_t(1) << 24) || j < 1 || j > 14 || p.total == 0) return;
  const int64_t M = p.total, C = ((M / 2) << j) - (M << (j - 1));
  int64_t dMin = C, dMax = C;
  for (int32_t i = 0; i < p.n; ++i) {
    const int64_t f = int64_t(raw[i] >> low);
    const int64_t E = (int64_t(p.w[i]) << j) - M * f;
    if (E < -32768 || E > 32767) return;  // the errors take 16-bit lanes
    (E < 0 ? dMin : dMax) += E * 255;
    p.fine[i] = int16_t(f), p.fineErr[i] = int16_t(E);
  }
  if (dMin < -M || dMax >= M) return;
  p.fineShift = j, p.fineC = int32_t(C);
}

// The 16-bit form (SMotionPass::narrow). With the shares w = 2^11 f - s, their total
// M = 2^24 - S (S = sum s) and V = sum s c, the sampler's numerator is
// 2^11 F - V + floor(M/2) = M m + X, X = S m + 2^11 r - V - ceil(S/2), r the low 13 bits of
// u = F + 4096. Since 0 <= V <= 255 S and m <= 255, X lies within 0 .. M-1 wherever r > 0
// as long as 256 S + ceil(S/2) <= 2^11, so the quotient is m; where r = 0, X lies within
// -M .. M-1 and the quotient is m less one exactly where X < 0.
void setNarrowForm(SMotionPass& p, const uint64_t* raw, const uint32_t* share) {
  // The lanes: a pair of taps' products (bytes times signed bytes) stays within 32767, the
  // low parts' sum plus 4096 within 65535.
  uint64_t sum = 0, all = 0, low = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    sum += raw[i];
    if (raw[i] % 2048 || share[i] > raw[i] || raw[i] - share[i] > 127 || raw[i] / 2048 >= 64 * 128) return;
    const uint64_t f = raw[i] / 2048;
    p.fHigh[i] = int8_t(f / 64), p.fLow[i] = int8_t(f % 64), p.shortBy[i] = int8_t(raw[i] - share[i]);
    all += raw[i] - share[i], low += f % 64;
  }
  if (p.n == 0 || sum != (uint64_t(1) << 24) || 256 * all + (all + 1) / 2 > 2048 || 255 * low + 4096 > 65535)
    return;
  p.shortAll = int16_t(all), p.narrow = true;
}

}  // namespace

SMotionPass motionPass(int32_t ox, int32_t oy) {
  SMotionPass p;
  uint64_t alphaSum = 0;
  uint64_t raw[8] = {};
  int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (int32_t s = 0; s < 2; ++s) {
    const int32_t px = s ? -ox : ox, py = s ? -oy : oy;
    const int32_t ix = px >> 16, iy = py >> 16;  // floors
    const uint32_t fx = frac12(uint32_t(px)), fy = frac12(uint32_t(py));
    x0 = std::min(x0, ix), x1 = std::max(x1, ix), y0 = std::min(y0, iy), y1 = std::max(y1, iy);
    const uint32_t t[4] = {((4096 - fx) * (4096 - fy)) >> 1, (fx * (4096 - fy)) >> 1, ((4096 - fx) * fy) >> 1,
                           (fx * fy) >> 1};
    for (int32_t k = 0; k < 4; ++k) {
      // A tap of no weight adds nothing whatever its pixel; any other weighs in the
      // alpha even where its colour share rounds to nothing.
      if (t[k] == 0) continue;
      alphaSum += uint64_t(t[k]) * 255u;
      const int32_t dx = ix + (k & 1), dy = iy + (k >> 1);
      x1 = std::max(x1, dx), y1 = std::max(y1, dy);
      int32_t i = 0;
      while (i < p.n && (p.dx[i] != dx || p.dy[i] != dy)) ++i;
      if (i == p.n) p.dx[p.n] = dx, p.dy[p.n] = dy, p.w[p.n] = 0, ++p.n;
      p.w[i] += opaqueShare(t[k]);
      raw[i] += t[k];
    }
  }
  p.reachX0 = x0, p.reachX1 = x1, p.reachY0 = y0, p.reachY1 = y1;
  setNarrowForm(p, raw, p.w);
  // (S + M/2) / M is unchanged when S and M lose a common factor g:
  // floor(floor(gM/2) / g) = floor(M/2).
  uint32_t g = 0;
  for (int32_t i = 0; i < p.n; ++i) g = std::gcd(g, p.w[i]);
  if (g > 1)
    for (int32_t i = 0; i < p.n; ++i) p.w[i] /= g;
  for (int32_t i = 0; i < p.n; ++i) p.total += p.w[i];
  p.alpha = uint8_t((alphaSum + (1u << 23)) >> 24);
  if (p.total > 0 && p.total <= 256 && (p.total & (p.total - 1)) == 0) p.shift = std::countr_zero(p.total);
  p.inverse = p.total ? 1.0 / double(p.total) : 0.0;
  setFineForm(p, raw);
  // With b's weight the sum of the ends' (u + v = W) and D = v - u, the sampler's
  // quotient (u a + W b + v c + W) / 2W is (a + 2b + c + 2) / 4 + D (c - a) / 4W. Where
  // |D| 255 < W the second term is under a quarter in size, so it moves the floor only
  // where the first is a whole number, and then down by one where D (c - a) < 0.
  if (p.n == 3)
    for (int32_t m = 0; m < 3; ++m) {
      int32_t i = (m + 1) % 3, k = (m + 2) % 3;
      if (p.w[i] > p.w[k]) std::swap(i, k);
      const uint64_t W = uint64_t(p.w[i]) + p.w[k];
      if (p.w[m] != W || (p.w[k] - p.w[i]) * uint64_t(255) >= W) continue;
      p.light = i, p.middle = m, p.heavy = k, p.tilted = p.w[k] != p.w[i];
      break;
    }
  return p;
}

void motionRowScalar(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  const SMotionPass& p = *r.pass;
  const uint32_t half = p.total / 2;
  const sBGRA* at[8];
  for (int32_t k = 0; k < p.n; ++k) at[k] = r.rows[y + p.dy[k]] + p.dx[k];
  // S + M/2 < 256 M <= 2^32, and the quotient lies at least 1/M from the next whole
  // number: a product by the inverse, off by under 2^-43, plus 2^-32 truncates to it.
  const auto divide = [&](uint32_t s) {
    s += half;
    return uint8_t(p.shift >= 0 ? s >> p.shift : uint32_t(double(s) * p.inverse + 0x1p-32));
  };
  for (int32_t x = x0; x < x1; ++x) {
    bool opaque = p.n > 0;
    uint32_t b = 0, g = 0, rr = 0;
    for (int32_t k = 0; k < p.n; ++k) {
      const sBGRA c = at[k][x];
      opaque &= c.A == 255;
      b += p.w[k] * c.B, g += p.w[k] * c.G, rr += p.w[k] * c.R;
    }
    if (!opaque) {
      r.slow(r.ctx, x);
      continue;
    }
    r.out[x] = sBGRA{divide(b), divide(g), divide(rr), r.keepAlpha ? r.rows[y][x].A : p.alpha};
  }
}

bool motionRowOpaque(const sBGRA* row, int32_t n) {
  static const bool avx512 = cpuHasAVX512(), avx2 = cpuHasAVX2();
  if (avx512) return motionRowOpaqueAVX512(row, n);
  if (avx2) return motionRowOpaqueAVX2(row, n);
  uint32_t all = ~0u;
  for (int32_t x = 0; x < n; ++x) all &= row[x].u32();
  return all >> 24 == 255;
}

void motionRow(const SMotionRow& r, int32_t y, int32_t x0, int32_t x1) {
  // The AVX-512 build takes its 256-bit forms (VL) for the thirty-two registers.
  static const bool avx512 = cpuHasAVX512() && __builtin_cpu_supports("avx512vl"), avx2 = cpuHasAVX2();
  if (avx512)
    motionRowAVX512(r, y, x0, x1);
  else if (avx2)
    motionRowAVX2(r, y, x0, x1);
  else
    motionRowScalar(r, y, x0, x1);
}

}  // namespace zv
