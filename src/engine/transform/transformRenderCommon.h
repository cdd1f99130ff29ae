// Small pieces the apply renderers and the display share: byte arithmetic divided by 255,
// the compositing of a moved pixel over a stationary one, ripmap grid reduction and the
// per-pixel choice of ripmap levels.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "transform/selectTransform.h"
#include "transform/transformPosCommon.h"

namespace zv::trender {

using posmap::Rect64;

inline uint8_t mulDiv255(uint32_t x) { return uint8_t((uint64_t(x) * 32897u) >> 23); }
inline uint8_t lerp255(uint32_t a, uint32_t b, uint32_t w) {
  return uint8_t(std::min<uint32_t>(uint32_t((uint64_t((255 - w) * a + w * b) * 32897u) >> 23), 255));
}

// The area a destination pixel's four corner positions (c, the row below at c + stride)
// cover in a source of box (Sx0, Sy0)-(Sx1, Sy1): its clipped footprint in 1/64 pixel from
// (ox, oy), and the clipped and whole bounding areas. False when a corner has no source,
// no corner lies in the box or the clipped footprint is empty.
inline bool areaFootprint(const TPointF* c0, size_t stride, float Sx0, float Sy0, float Sx1, float Sy1, float ox,
                          float oy, sRect& fp, float& part, float& full) {
  const TPointF c[4] = {c0[0], c0[1], c0[stride], c0[stride + 1]};
  if (std::isnan(c[0].x) || std::isnan(c[1].x) || std::isnan(c[2].x) || std::isnan(c[3].x)) return false;
  bool any = false;
  for (const TPointF& p : c) any |= p.x >= Sx0 && p.x < Sx1 && p.y >= Sy0 && p.y < Sy1;
  if (!any) return false;
  float bx0 = c[0].x, by0 = c[0].y, bx1 = c[0].x, by1 = c[0].y;
  for (const TPointF& p : c)
    bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y), bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
  full = (bx1 - bx0) * (by1 - by0);
  bx0 = std::max(bx0, Sx0), by0 = std::max(by0, Sy0), bx1 = std::min(bx1, Sx1), by1 = std::min(by1, Sy1);
  if (bx0 >= bx1 || by0 >= by1) return false;
  part = (bx1 - bx0) * (by1 - by0);
  fp = {int32_t(std::floor((bx0 - ox) * 64)), int32_t(std::floor((by0 - oy) * 64)),
        int32_t(std::floor((bx1 - ox) * 64)), int32_t(std::floor((by1 - oy) * 64))};
  return true;
}

// The footprint from the box's corner.
inline bool areaFootprint(const TPointF* c0, size_t stride, float Sx0, float Sy0, float Sx1, float Sy1, sRect& fp,
                          float& part, float& full) {
  return areaFootprint(c0, stride, Sx0, Sy0, Sx1, Sy1, Sx0, Sy0, fp, part, full);
}

// A sample's alpha scaled by the share of its footprint that lies in the source.
inline uint8_t partAlpha(uint8_t a, float part, float full) {
  return part < full ? uint8_t(std::clamp(roundOff(float(a) * part / full), 0, 255)) : a;
}

inline bool intersect(sRect& a, const sRect& b) {
  a = {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return a.x0 < a.x1 && a.y0 < a.y1;
}

// The destination box in destination coordinates, clipped to the destination and to the
// transform rectangle R (paper coordinates at the level) moved by the negative shift.
inline bool clipBox(const sBox* box, int32_t w, int32_t h, const Rect64& R, int32_t sx, int32_t sy, sRect& out) {
  out = box ? sRect{box->x, box->y, box->x + box->w, box->y + box->h} : sRect{0, 0, w, h};
  if (!intersect(out, {0, 0, w, h})) return false;
  const int64_t x0 = std::max<int64_t>(R.x0 - sx, INT32_MIN), y0 = std::max<int64_t>(R.y0 - sy, INT32_MIN);
  const int64_t x1 = std::min<int64_t>(R.x1 - sx, INT32_MAX), y1 = std::min<int64_t>(R.y1 - sy, INT32_MAX);
  return intersect(out, {int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)});
}

// The region of level (a, b) that the reductions from region r of level (0, 0) reach.
inline sRect levelRegion(sRect r, int32_t a, int32_t b) {
  for (int32_t i = 0; i < a; ++i) r.x0 >>= 1, r.x1 = (r.x1 + 1) >> 1;
  for (int32_t i = 0; i < b; ++i) r.y0 >>= 1, r.y1 = (r.y1 + 1) >> 1;
  return r;
}

// The rows a grid step is reduced in between two stop tests (at least a block pair).
inline constexpr int32_t kGridBandRows = 256;

// Rows dy .. dy + h of a destination of block edge unit, handed to copy(first, rows) (first
// counted from dy) in bands of whole destination blocks, stop() asked between them: a block
// is never split between two bands, so the copy stores each exactly as one call over all
// rows does. False when stop() answered true.
template <class Stop, class Copy>
bool bandedRows(int32_t dy, int32_t h, int32_t unit, Stop stop, Copy copy) {
  const int32_t u = std::max(unit, 1);
  const int64_t band = std::max(u, kGridBandRows / u * u);
  for (int64_t j = 0; j < h;) {
    const int64_t y = int64_t(dy) + j;
    // The band's end on a block boundary of the destination (floor division: y may be < 0).
    const int64_t q = (y >= 0 ? y : y - band + 1) / band;
    const int64_t n = std::min<int64_t>((q + 1) * band - y, h - j);
    copy(int32_t(j), int32_t(n));
    j += n;
    if (j < h && stop()) return false;
  }
  return true;
}

// Reduces level (u, v) of a ripmap grid from level (fu, fv), region r0 of level (0, 0)
// holding the source. prepare(level) readies the level before it is reduced into. stop()
// is asked between bands of rows; false when it answered true (the level is then partly
// filled). A level is always reduced from the same one over the same region, so it holds
// the same bytes whichever other levels the grid has.
template <class Img, class Prep, class Reduce, class Stop>
bool reduceLevel(std::vector<std::unique_ptr<Img>>& G, int32_t XC, int32_t u, int32_t v, int32_t fu,
                 int32_t fv, sRect r0, Prep& prepare, Reduce& reduce, Stop& stop) {
  if (stop()) return false;
  const sRect r = levelRegion(r0, fu, fv);
  Img& d = *G[size_t(v) * size_t(XC) + size_t(u)];
  Img& s = *G[size_t(fv) * size_t(XC) + size_t(fu)];
  prepare(d);
  // The reductions widen a rectangle to whole source blocks (block pairs on a halved
  // axis), and the 32-bit one widens an end lying on a boundary by one pair more. Bands
  // on multiples of a pair that stop a row short of their end widen to exactly the rows
  // they own, so the bands reduce what one call over r does; the last one ends at r's.
  const int32_t pair = 2 * std::max(s.BlockUnitSize(), 1);
  const int32_t band = std::max(pair, kGridBandRows / pair * pair);
  int32_t y = r.y0;
  for (;;) {
    const int32_t next = int32_t((int64_t(std::max(y, 0)) + 1) / band + 1) * band;
    if (next >= r.y1) break;
    const sRect part{r.x0, y, r.x1, next - 1};
    reduce(d, s, &part);
    if (stop()) return false;
    y = next;
  }
  const sRect last{r.x0, y, r.x1, r.y1};
  reduce(d, s, &last);
  return true;
}

// The reductions that lead from level (0, 0) to level (u, v), each level after the one it
// is reduced from: f(u', v', from u, from v, kind) with kind 0 halving across, 1 down,
// 2 both. Both axes are halved together up to the smaller of u and v, then the longer axis
// alone.
template <class F>
void levelPath(int32_t u, int32_t v, F f) {
  const int32_t d = std::min(u, v);
  for (int32_t k = 1; k <= d; ++k) f(k, k, k - 1, k - 1, 2);
  for (int32_t j = d + 1; j <= v; ++j) f(d, j, d, j - 1, 1);
  for (int32_t i = d + 1; i <= u; ++i) f(i, d, i - 1, d, 0);
}

// Fills levels (1.., 0), (0, 1..) and the rest of a ripmap grid up to (U, V) from level
// (0, 0), region r0 of it holding the source. prepare(level) readies a level before it
// is reduced into. stop() is asked between bands of rows; false when it answered true
// (the grid is then partly filled). The levels up to (haveU, haveV) are taken as filled
// already: a level is always reduced from the same one, so a grid grown in steps holds
// the bytes of one filled at once.
template <class Img, class Prep, class RX, class RY, class RXY, class Stop>
bool reduceGrid(std::vector<std::unique_ptr<Img>>& G, int32_t XC, int32_t U, int32_t V, sRect r0,
                Prep prepare, RX rx, RY ry, RXY rxy, Stop stop, int32_t haveU = 0, int32_t haveV = 0) {
  auto step = [&](int32_t u, int32_t v, int32_t fu, int32_t fv, auto reduce) {
    if (u <= haveU && v <= haveV) return true;
    return reduceLevel(G, XC, u, v, fu, fv, r0, prepare, reduce, stop);
  };
  for (int32_t u = 1; u <= U; ++u)
    if (!step(u, 0, u - 1, 0, rx)) return false;
  for (int32_t v = 1; v <= V; ++v)
    if (!step(0, v, 0, v - 1, ry)) return false;
  for (int32_t d = 1; d <= std::min(U, V); ++d) {
    if (!step(d, d, d - 1, d - 1, rxy)) return false;
    for (int32_t v = d + 1; v <= V; ++v)
      if (!step(d, v, d, v - 1, ry)) return false;
    for (int32_t u = d + 1; u <= U; ++u)
      if (!step(u, d, u - 1, d, rx)) return false;
  }
  return true;
}

// A set of a grid's levels, level (u, v) at v * XC + u.
using LevelSet = std::vector<uint8_t>;

// Fills the levels of need and those they are reduced from, and no others, marking each in
// have (level (0, 0) is taken as filled). The levels have the bytes reduceGrid gives them.
template <class Img, class Prep, class RX, class RY, class RXY, class Stop>
bool reduceGridLevels(std::vector<std::unique_ptr<Img>>& G, int32_t XC, const LevelSet& need, LevelSet& have,
                      sRect r0, Prep prepare, RX rx, RY ry, RXY rxy, Stop stop) {
  bool ok = true;
  for (size_t k = 1; k < need.size() && ok; ++k) {
    if (!need[k] || have[k]) continue;
    levelPath(int32_t(k % size_t(XC)), int32_t(k / size_t(XC)),
              [&](int32_t u, int32_t v, int32_t fu, int32_t fv, int kind) {
                const size_t at = size_t(v) * size_t(XC) + size_t(u);
                if (!ok || have[at]) return;
                ok = kind == 0   ? reduceLevel(G, XC, u, v, fu, fv, r0, prepare, rx, stop)
                     : kind == 1 ? reduceLevel(G, XC, u, v, fu, fv, r0, prepare, ry, stop)
                                 : reduceLevel(G, XC, u, v, fu, fv, r0, prepare, rxy, stop);
                if (ok) have[at] = 1;
              });
  }
  return ok;
}

// The per-pixel choice of ripmap levels and the blend between them: up to four samples,
// (u, v), (u + 1, v), (u, v + 1) and (u + 1, v + 1), each at the record's centre taken to
// its level, blended by wu across and wv down.
struct RipmapPick {
  int32_t u, v;
  bool bu, bv;
  uint32_t wu, wv;
  int32_t dx, dy;
  // Calls f(k, a, b, pos) for each sample k the blend reads, pos in level (a, b).
  template <class F>
  void forEachSample(F f) const {
    auto at = [&](int k, int32_t a, int32_t b) { f(k, a, b, TPoint{dx >> a, dy >> b}); };
    at(0, u, v);
    if (bu) at(1, u + 1, v);
    if (bv) at(2, u, v + 1);
    if (bu && bv) at(3, u + 1, v + 1);
  }
  // Marks in need (a grid of xc levels across) each level the blend reads.
  void markLevels(LevelSet& need, int32_t xc) const {
    const size_t at = size_t(v) * size_t(xc) + size_t(u);
    need[at] = 1;
    if (bu) need[at + 1] = 1;
    if (bv) need[at + size_t(xc)] = 1;
    if (bu && bv) need[at + size_t(xc) + 1] = 1;
  }
  template <class T, class Mix>
  T blend(const T (&s)[4], Mix mix) const {
    if (bu && bv) return mix(mix(s[0], s[1], wu), mix(s[2], s[3], wu), wv);
    if (bv) return mix(s[0], s[2], wv);
    if (bu) return mix(s[0], s[1], wu);
    return s[0];
  }
};

inline RipmapPick ripmapPick(const TTransformInfo& t, TPoint O, int32_t XC, int32_t YC) {
  RipmapPick k;
  k.u = std::clamp<int32_t>(t.tiURipmapLevel, 0, XC - 1);
  k.v = std::clamp<int32_t>(t.tiVRipmapLevel, 0, YC - 1);
  k.dx = t.tiTransformCenter.x - O.x, k.dy = t.tiTransformCenter.y - O.y;
  k.bu = t.tiURipmapLevel >= 0 && t.tiURipmapLevel < XC - 1 && t.tiURipmapInterpolate > 64;
  k.bv = t.tiVRipmapLevel >= 0 && t.tiVRipmapLevel < YC - 1 && t.tiVRipmapInterpolate > 64;
  k.wu = t.tiURipmapInterpolate, k.wv = t.tiVRipmapInterpolate;
  return k;
}

// The record's pixel, for any sampler.
template <class T, class Sample, class Mix>
T ripmapSample(const TTransformInfo& t, TPoint O, int32_t XC, int32_t YC, Sample sample, Mix mix) {
  const RipmapPick k = ripmapPick(t, O, XC, YC);
  T s[4] = {};
  k.forEachSample([&](int i, int32_t a, int32_t b, TPoint pos) { s[i] = sample(a, b, pos); });
  return k.blend(s, mix);
}

inline sBGRA mixColor(sBGRA a, sBGRA b, uint32_t w) { return mixColorByWeight(a, b, 255 - w, w); }

// s laid over d, s's alpha as its weight (straight colours), on packed pixels (blue in the
// low byte, alpha in the high one): whole words keep the compiler from splicing bytes.
inline uint32_t overPacked(uint32_t s, uint32_t d) {
  const uint32_t sa = s >> 24, a0 = d >> 24;
  if (sa == 0) return d;
  if (sa == 255 || a0 == 0) return s;
  const uint32_t da = mulDiv255(a0 * (255 - sa));
  const uint32_t a = sa + da;
  auto ch = [&](int sh) { return (((s >> sh) & 255) * sa + ((d >> sh) & 255) * da + a / 2) / a; };
  return ch(0) | ch(8) << 8 | ch(16) << 16 | a << 24;
}
inline sBGRA over(sBGRA s, sBGRA d) { return sBGRA::fromU32(overPacked(s.u32(), d.u32())); }

// A packed pixel's alpha taken to alpha x k / 255.
inline uint32_t scaleAlphaPacked(uint32_t c, uint32_t k) {
  return (c & 0x00FFFFFFu) | uint32_t(mulDiv255((c >> 24) * k)) << 24;
}

// The source origin in 1/64 pixel: level (0, 0) of a grid holds paper pixel
// (Floor(TL.X), Floor(TL.Y)) at its pixel (0, 0).
inline TPoint sourceOrigin(const TStdTransformPoints& first) {
  return {int32_t(std::floor(first[mtTopLeft].x)) * 64, int32_t(std::floor(first[mtTopLeft].y)) * 64};
}

}  // namespace zv::trender
