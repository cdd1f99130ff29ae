/*
 * Turns 16.16 positions into 32-bit pixels, either by four-tap bilinear reading or by averaging a
 * small rectangle through a CScaleImageTMTC. The integer bilinear samplers pick a neighbour rule,
 * let addPoint gather weighted taps in a fresh SBilinearSums and divide once in bilinearResult.
 * The area samplers clip their rectangle to bounds, average what is left and hand the covered
 * share to a blend callback. Bilinear positions are not range-checked here, so callers must bring
 * them inside the image first.
 */
#include "filters/PixelSamplers.h"

#include <algorithm>
#include <cmath>

#include "pixels/ScaleImage.h"
#include "pixels/channel.h"

namespace zv {

void accumulateBilinearTap(SBilinearSums& s, uint32_t t, sBGRA px) {
  if (px.A == 0) return;
  // The largest product, 2^24 * 255, just fits 32 bits. The weights of one result add up to at
  // most 2^24, so the sums fit too.
  const uint32_t e = t * px.A;
  s.A += e;
  // e / 255 by shifts: exactly t for an opaque pixel.
  uint32_t q = (e >> 8) + (e >> 16) + (e >> 24);
  // At full weight on an opaque pixel the shifts give 2^24 - 1, and this step brings it back to
  // 2^24.
  q += q >> 23;
  s.R += q * px.R;
  s.G += q * px.G;
  s.B += q * px.B;
  s.M += q;
}

uint32_t bilinearResult(const SBilinearSums& s) {
  if (s.M == 0) return 0x00FFFFFFu;
  // Rounded by half the colour weight: a fixed half of 2^24 would lift a channel of 0 to
  // 2 where the weight is a quarter (one opaque pixel beside transparent ones).
  const uint64_t half = s.M / 2;
  const auto ch = [&](uint32_t v) { return uint8_t(std::min<uint64_t>((uint64_t(v) + half) / s.M, 255)); };
  const sBGRA c{ch(s.B), ch(s.G), ch(s.R), uint8_t((uint64_t(s.A) + (1u << 23)) >> 24)};
  return c.u32();
}

namespace {

// The four taps of one point, weights shifted right by `shift`; nx and ny give the
// right and lower neighbour of a column and a row, row(i) the pixels of row i.
template <class NX, class NY, class Row>
void addPointOf(SBilinearSums& s, Row row, uint32_t x, uint32_t y, int shift, NX nx, NY ny) {
  const int32_t ix = int32_t(x >> 16), iy = int32_t(y >> 16);
  const uint32_t fx = frac12(x), fy = frac12(y);
  // Both neighbours are read even when their weight is 0, so nx and ny must return valid indices
  // at the last column and row.
  const int32_t jx = nx(ix), jy = ny(iy);
  const sBGRA* r0 = row(iy);
  const sBGRA* r1 = row(jy);
  // Unshifted, the four weights add up to 4096 * 4096 = 2^24: a quarter pixel in x and y gives
  // 9437184 + 3145728 + 3145728 + 1048576.
  accumulateBilinearTap(s, ((4096 - fx) * (4096 - fy)) >> shift, r0[ix]);
  accumulateBilinearTap(s, (fx * (4096 - fy)) >> shift, r0[jx]);
  accumulateBilinearTap(s, ((4096 - fx) * fy) >> shift, r1[ix]);
  accumulateBilinearTap(s, (fx * fy) >> shift, r1[jx]);
}

template <class NX, class NY>
void addPoint(SBilinearSums& s, const TMTC& img, uint32_t x, uint32_t y, int shift, NX nx, NY ny) {
  addPointOf(s, [&img](int32_t i) { return img.pixel(0, i); }, x, y, shift, nx, ny);
}

}  // namespace

uint32_t sampleEdgeBilinear(const TMTC& img, uint32_t x, uint32_t y) {
  const int32_t W = img.width(), H = img.height();
  SBilinearSums s;
  addPoint(
      s, img, x, y, 0, [W](int32_t i) { return std::min(i + 1, W - 1); },
      [H](int32_t i) { return std::min(i + 1, H - 1); });
  return bilinearResult(s);
}

// The shift of 1 gives each point half the weight in one shared set of sums. With P on an opaque
// red pixel and Q on transparent ones, the result stays pure red at alpha 128.
uint32_t sampleEdgeBilinear2(const TMTC& img, TPoint P, TPoint Q) {
  const int32_t W = img.width(), H = img.height();
  const auto nx = [W](int32_t i) { return std::min(i + 1, W - 1); };
  const auto ny = [H](int32_t i) { return std::min(i + 1, H - 1); };
  SBilinearSums s;
  addPoint(s, img, uint32_t(P.x), uint32_t(P.y), 1, nx, ny);
  addPoint(s, img, uint32_t(Q.x), uint32_t(Q.y), 1, nx, ny);
  return bilinearResult(s);
}

// H is the height of the whole picture, not of the rows supplied. With base 10, row 12 is rows[2],
// and the row below each point must be supplied too.
uint32_t sampleEdgeBilinear2(const sBGRA* const* rows, int32_t base, int32_t W, int32_t H, TPoint P, TPoint Q) {
  const auto nx = [W](int32_t i) { return std::min(i + 1, W - 1); };
  const auto ny = [H](int32_t i) { return std::min(i + 1, H - 1); };
  const auto row = [rows, base](int32_t i) { return rows[i - base]; };
  SBilinearSums s;
  addPointOf(s, row, uint32_t(P.x), uint32_t(P.y), 1, nx, ny);
  addPointOf(s, row, uint32_t(Q.x), uint32_t(Q.y), 1, nx, ny);
  return bilinearResult(s);
}

uint32_t sampleWrapBilinear(const TMTC& img, uint32_t x, uint32_t y) {
  const int32_t W = img.width(), H = img.height();
  SBilinearSums s;
  addPoint(
      s, img, x, y, 0, [W](int32_t i) { return i + 1 >= W ? i + 1 - W : i + 1; },
      [H](int32_t i) { return i + 1 >= H ? i + 1 - H : i + 1; });
  return bilinearResult(s);
}

// The mask wraps only for power-of-two sizes: with W = 8 column 7 leads to 0, but with W = 6
// column 5 would lead to 4.
uint32_t sampleWrapBilinearPow2(const TMTC& img, uint32_t x, uint32_t y) {
  const int32_t W = img.width(), H = img.height();
  SBilinearSums s;
  addPoint(
      s, img, x, y, 0, [W](int32_t i) { return (i + 1) & (W - 1); }, [H](int32_t i) { return (i + 1) & (H - 1); });
  return bilinearResult(s);
}

uint32_t sampleWrapBilinearPow2Float(const TMTC& img, uint32_t x, uint32_t y) {
  const int32_t W = img.width(), H = img.height();
  const int32_t ix = int32_t(x >> 16), iy = int32_t(y >> 16);
  const uint32_t fx = frac12(x), fy = frac12(y);
  const int32_t jx = (ix + 1) & (W - 1), jy = (iy + 1) & (H - 1);
  const sBGRA px[4] = {*img.pixel(ix, iy), *img.pixel(jx, iy), *img.pixel(ix, jy), *img.pixel(jx, jy)};
  const uint32_t t[4] = {(4096 - fx) * (4096 - fy), fx * (4096 - fy), (4096 - fx) * fy, fx * fy};
  uint32_t A = 0, M = 0;
  long double R = 0, G = 0, B = 0;
  for (int k = 0; k < 4; ++k) {
    const sBGRA c = px[k];
    if (c.A == 0) continue;
    const uint32_t e = t[k] * c.A;
    A += e;
    uint32_t q = (e >> 8) + (e >> 16) + (e >> 24);
    q += q >> 23;
    const long double a = (long double)c.A / 255.0L;
    // Channels are truncated per tap and again after the division, where bilinearResult rounds, so
    // swapping this with sampleWrapBilinearPow2 can change pixels.
    R += std::trunc(c.R * a * q);
    G += std::trunc(c.G * a * q);
    B += std::trunc(c.B * a * q);
    M += q;
  }
  if (M == 0) return 0x00FFFFFFu;
  const auto ch = [A](long double v) { return uint8_t(std::min<long double>(std::trunc(v / A * 255.0L), 255)); };
  return sBGRA{ch(B), ch(G), ch(R), uint8_t((uint64_t(A) + (1u << 23)) >> 24)}.u32();
}

// Truncation leaves r with the sign of x, so -1 by 5 gives -1 and is lifted to 4. A tiny negative
// such as -1e-20 rounds to exactly 5, so the result can equal m.
double floatModPositive(double x, double m) {
  double r = x - m * std::trunc(x / m);
  if (r >= m) {
    r -= m;
  } else if (r < 0) {
    r += m;
    if (r < 0) r += m;
  }
  return r;
}

namespace {
void fadeSample(sBGRA& out, CScaleImageTMTC& sampler, fptrFadeBlend blend, const sRect& b, TPoint pos, bool alpha) {
  const int64_t l = int64_t(pos.x) - 32768, t = int64_t(pos.y) - 32768;
  const int64_t r = int64_t(pos.x) + 32768, btm = int64_t(pos.y) + 32768;
  const int64_t f = ((r - l) * (btm - t)) >> 16;
  // The limits keep at least half a pixel of the square inside bounds, so a point far outside
  // still samples a strip at the edge. The inner max and min keep each clamp's limits in order
  // when bounds are narrower than half a pixel.
  const int64_t cl = std::clamp<int64_t>(l, b.x0, std::max<int64_t>(b.x0, int64_t(b.x1) - 32768));
  const int64_t ct = std::clamp<int64_t>(t, b.y0, std::max<int64_t>(b.y0, int64_t(b.y1) - 32768));
  const int64_t cr = std::clamp<int64_t>(r, std::min<int64_t>(int64_t(b.x0) + 32768, b.x1), b.x1);
  const int64_t cb = std::clamp<int64_t>(btm, std::min<int64_t>(int64_t(b.y0) + 32768, b.y1), b.y1);
  const int64_t g = (std::max<int64_t>(cr - cl, 0) * std::max<int64_t>(cb - ct, 0)) >> 16;
  const sRect area{int32_t(cl), int32_t(ct), int32_t(cr), int32_t(cb)};
  if (cr <= cl || cb <= ct) {
    // Bounds without area (a one-pixel image shrunk by half a pixel): the pixel there.
    const TMTC* img = static_cast<CScaleImageTMTC&>(sampler).srcImg;
    out = *img->pixel(std::clamp(int32_t(cl >> 16), 0, img->width() - 1),
                      std::clamp(int32_t(ct >> 16), 0, img->height() - 1));
    return;
  }
  if (alpha)
    sampler.calcSrcRectNC2(&out, area);
  else
    sampler.calcSrcRectNC(&out, area);
  // The full square gives f = 65536. A point on a corner of large bounds keeps a quarter of it, g
  // = 16384, and passes 0.25.
  if (g < f && blend && f > 0) blend(out, out, float(g) / float(f));
}
}  // namespace

void samplePixelFade(sBGRA& out, CScaleImageTMTC& sampler, fptrFadeBlend blend, const sRect& b, TPoint pos) {
  fadeSample(out, sampler, blend, b, pos, false);
}
void samplePixelFade2(sBGRA& out, CScaleImageTMTC& sampler, fptrFadeBlend blend, const sRect& b, TPoint pos) {
  fadeSample(out, sampler, blend, b, pos, true);
}

void sampleAreaWithDefault(sBGRA& out, sBGRA def, CScaleImageTMTC& sampler, fptrFadeBlend blend,
                           const sRect& b, const sRect& rect) {
  const int64_t f = ((int64_t(rect.x1) - rect.x0) * (int64_t(rect.y1) - rect.y0)) >> 16;
  // Unlike in fadeSample, a rectangle wholly outside collapses to nothing here. Bounds must be in
  // order, as std::clamp requires.
  const int64_t l = std::clamp<int64_t>(rect.x0, b.x0, b.x1), r = std::clamp<int64_t>(rect.x1, b.x0, b.x1);
  const int64_t t = std::clamp<int64_t>(rect.y0, b.y0, b.y1), btm = std::clamp<int64_t>(rect.y1, b.y0, b.y1);
  const int64_t g = (std::max<int64_t>(r - l, 0) * std::max<int64_t>(btm - t, 0)) >> 16;
  // Less than 1/65536 of a pixel's area counts as uncovered. Past this test f is at least g, hence
  // at least 1, so the division below cannot be by zero.
  if (g < 1) {
    out = def;
    return;
  }
  sampler.calcSrcRectNC(&out, sRect{int32_t(l), int32_t(t), int32_t(r), int32_t(btm)});
  if (g < f && blend) blend(out, def, float(g) / float(f));
}

// A point half a pixel or more outside bounds yields def, where samplePixelFade would still read
// the edge.
void samplePixelWithDefault(sBGRA& out, sBGRA def, CScaleImageTMTC& sampler, fptrFadeBlend blend,
                            const sRect& bounds, TPoint pos) {
  sampleAreaWithDefault(out, def, sampler, blend, bounds,
                        sRect{pos.x - 32768, pos.y - 32768, pos.x + 32768, pos.y + 32768});
}

}  // namespace zv
