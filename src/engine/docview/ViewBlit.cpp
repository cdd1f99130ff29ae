/*
 * Draws a box of the view by walking its pixels through the rotated, scaled and possibly mirrored
 * image in fixed point, where 32768 is one source pixel. StretchZoomRot clips the box, picks one
 * blitter from the zoom and the flags, and hands it the box whole or in tiles. The blitters share
 * walkRows, which splits each row into a middle run whose reads stay inside the image and two ends
 * that test their bounds. They differ in how a colour is formed: nearest pixel, four-pixel blend
 * around a point, or mean over the area that a view pixel covers.
 */
#include "docview/ViewBlit.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "pixels/pixel.h"

namespace zv {

namespace {

inline uint32_t byteLane(uint32_t c, int i) {
  return (c >> (8 * i)) & 0xFFu;
}

// The pixel laid over a checker colour by its alpha: the colour's bytes mixed with
// weight alpha, division by 255 as (x * 32897) >> 23; the checker's alpha stays.
inline uint32_t overChecker(uint32_t px, uint32_t checker) {
  const uint32_t a = px >> 24;
  // The two ends of the alpha range skip the arithmetic, and opaque pixels are the common case in
  // a painted picture. Both shortcuts give what the loop below would give.
  if (a == 255) return (px & 0x00FFFFFFu) | (checker & 0xFF000000u);
  if (a == 0) return checker;
  uint32_t out = checker & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    // The product stays within 32 bits: the mix is at most 255 * 255 = 65025, and 65025 * 32897 is
    // below 2^32. Example: byte 200 at alpha 128 over checker 100 gives 25600 + 12700 = 38300,
    // which comes out as 150.
    const uint32_t v = ((byteLane(px, i) * a + byteLane(checker, i) * (255 - a)) * 32897u) >> 23;
    out |= v << (8 * i);
  }
  return out;
}

inline uint32_t srcAt(const TMTC& src, int32_t x, int32_t y) {
  return src.pixel(x, y)->u32();
}

inline bool within(int64_t v, int64_t lo, int64_t hi) {
  return v >= lo && v < hi;
}

// C++ division cuts toward zero, so a negative quotient with a remainder is moved down by one: -5
// / 3 gives -1 and becomes -2. b must not be 0.
int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The steps i in [0, n) with lo <= v0 + i * d < hi, as [a, b).
void stepRange(int64_t v0, int64_t d, int64_t lo, int64_t hi, int64_t n, int64_t& a, int64_t& b) {
  // A coordinate that does not move along the row is inside for all steps or for none. This case
  // also keeps the divisions below from dividing by zero.
  if (d == 0) {
    a = 0;
    b = within(v0, lo, hi) ? n : 0;
  } else if (d > 0) {
    // Example: v0 = -5, d = 3, lo = 0, hi = 10 gives a = 2 and b = 5, the steps whose values are
    // 1, 4 and 7.
    a = -floorDiv(v0 - lo, d);  // ceil((lo - v0) / d)
    b = -floorDiv(v0 - hi, d);  // ceil((hi - v0) / d)
  } else {
    a = floorDiv(v0 - hi, -d) + 1;  // v0 - i * |d| < hi
    b = floorDiv(v0 - lo, -d) + 1;  // v0 - i * |d| >= lo
  }
  // b is clamped from a upward, so a range without hits comes back empty rather than reversed.
  a = std::clamp<int64_t>(a, 0, n);
  b = std::clamp<int64_t>(b, a, n);
}

// Every blitter: rows from box.y down, each started at the converted position of its
// first pixel plus o, then (k, s) per pixel (mirrored: the walk runs the other way).
// The pixels whose sample lies in the inner rectangle form one run (the image is a
// rectangle and the row a straight line); run() draws it without bounds tests, edge()
// draws the rest, including the background beyond the outer rectangle.
struct SInner {
  // Bounds in fixed-point source units, the upper ones exclusive. Each blitter chooses them so
  // that every pixel its run() reads exists.
  int64_t x0, x1, y0, y1;
};
template <class Edge, class Run>
void walkRows(TMTC& dst, const sBox& box, const SViewWalk& w, int64_t o, const SInner& in, Edge edge,
              Run run) {
  const int64_t hw = w.vw / 2, hh = w.vh / 2;
  // Mirroring negates the start offset and both steps together. With a viewport 800 wide, view
  // column 0 starts at u = 400 instead of -400, and column 1 lands on 399.
  const int64_t dX = w.flip ? -int64_t(w.k) : w.k, dY = w.flip ? -int64_t(w.s) : w.s;
  for (int32_t row = box.y; row < box.y + box.h; ++row) {
    int64_t u = box.x - hw;
    if (w.flip) u = -u;
    const int64_t r = row - hh;
    // The start is computed afresh for each row from the offset to the viewport centre, in 64
    // bits, so nothing accumulates from row to row and any sub-box samples the same positions as
    // the full one.
    const int64_t X0 = u * w.k - r * w.s + w.cx + o;
    const int64_t Y0 = u * w.s + r * w.k + w.cy + o;
    int64_t ax, bx, ay, by;
    stepRange(X0, dX, in.x0, in.x1, box.w, ax, bx);
    stepRange(Y0, dY, in.y0, in.y1, box.w, ay, by);
    // The run is where both coordinates are inside. When the two ranges do not meet, b equals a,
    // run() gets a length of 0 and edge() draws the whole row.
    const int64_t a = std::max(ax, ay), b = std::max(a, std::min(bx, by));
    uint32_t* out = reinterpret_cast<uint32_t*>(dst.pixel(box.x, row));
    int64_t X = X0, Y = Y0;
    for (int64_t i = 0; i < a; ++i, X += dX, Y += dY) out[i] = edge(X, Y);
    run(out + a, X, Y, dX, dY, b - a);
    // run() advances its own copies of X and Y, so the position is moved past the run here before
    // the right end is drawn.
    X += (b - a) * dX;
    Y += (b - a) * dY;
    for (int64_t i = b; i < box.w; ++i, X += dX, Y += dY) out[i] = edge(X, Y);
  }
}

inline __m128i unpack2(uint32_t p0, uint32_t p1) {
  return _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(p1), int(p0)), _mm_setzero_si128());
}

// Four pixels weighted in 16-bit lanes: w0..w3 for p0..p3; every lane sum fits 16 bits.
inline __m128i weigh4(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, int w0, int w1, int w2, int w3) {
  // Weights add up to 256 when minifying and to at most 64 when magnifying, so the largest sum is
  // 255 * 256 = 65280. That exceeds a signed lane, so callers must go on with unsigned operations.
  const __m128i top = _mm_mullo_epi16(
      unpack2(p0, p1),
      _mm_set_epi16(short(w1), short(w1), short(w1), short(w1), short(w0), short(w0), short(w0), short(w0)));
  const __m128i bot = _mm_mullo_epi16(
      unpack2(p2, p3),
      _mm_set_epi16(short(w3), short(w3), short(w3), short(w3), short(w2), short(w2), short(w2), short(w2)));
  const __m128i s = _mm_add_epi16(top, bot);
  // Folds the upper pixel's lanes onto the lower one's. Only the low four lanes then hold the full
  // sum, and these are the ones pack1 keeps.
  return _mm_add_epi16(s, _mm_srli_si128(s, 8));
}

inline uint32_t pack1(__m128i v) {
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, _mm_setzero_si128())));
}

// ---- bilinear ----
template <bool Checker>
void minify(TMTC& dst, const sBox& box, const SViewWalk& w) {
  const TMTC& src = *w.src;
  const int64_t WX = int64_t(w.W) * 32768, HY = int64_t(w.H) * 32768;
  // Neighbours outside the image are replaced by the checker or the background, which makes the
  // border blend into it. The shifts round down, so the 8-pixel squares keep alternating below 0.
  auto fetch = [&](int64_t x, int64_t y) -> uint32_t {
    const bool in = x >= 0 && x < w.W && y >= 0 && y < w.H;
    if constexpr (Checker) {
      const uint32_t ch = w.colors.checker[((x >> 3) + (y >> 3)) & 1];
      return in ? overChecker(srcAt(src, int32_t(x), int32_t(y)), ch) : ch;
    } else {
      return in ? srcAt(src, int32_t(x), int32_t(y)) : w.colors.background;
    }
  };
  auto mix = [](uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int64_t X, int64_t Y) {
    // Weight of the left pixel in sixteenths, measured between pixel centres, which lie at 16384
    // past each pixel edge. X = 40960 is 24576 past the centre of pixel 0, so the left weight is
    // 8192 >> 11 = 4 and the right one 12.
    const int wx = int(uint32_t(32768 - ((X - 16384) & 32767)) >> 11);
    const int wy = int(uint32_t(32768 - ((Y - 16384) & 32767)) >> 11);
    return pack1(_mm_srli_epi16(
        weigh4(tl, tr, bl, br, wx * wy, (16 - wx) * wy, wx * (16 - wy), (16 - wx) * (16 - wy)), 8));
  };
  auto edge = [&](int64_t X, int64_t Y) -> uint32_t {
    // Half a pixel beyond the image a blend still touches its outermost pixels; from there on no
    // image pixel has a part in it.
    if (!within(X, -16383, WX + 16384) || !within(Y, -16383, HY + 16384)) return w.colors.background;
    const int64_t xl = (X - 16384) >> 15, yt = (Y - 16384) >> 15;
    return mix(fetch(xl, yt), fetch(xl + 1, yt), fetch(xl, yt + 1), fetch(xl + 1, yt + 1), X, Y);
  };
  auto run = [&](uint32_t* out, int64_t X, int64_t Y, int64_t dX, int64_t dY, int64_t n) {
    for (int64_t i = 0; i < n; ++i, X += dX, Y += dY) {
      const int32_t x = int32_t((X - 16384) >> 15), y = int32_t((Y - 16384) >> 15);
      const uint32_t* r0 = reinterpret_cast<const uint32_t*>(src.pixel(x, y));
      const uint32_t* r1 = reinterpret_cast<const uint32_t*>(src.pixel(x, y + 1));
      uint32_t tl = r0[0], tr = r0[1], bl = r1[0], br = r1[1];
      if constexpr (Checker) {
        tl = overChecker(tl, w.colors.checker[((x >> 3) + (y >> 3)) & 1]);
        tr = overChecker(tr, w.colors.checker[(((x + 1) >> 3) + (y >> 3)) & 1]);
        bl = overChecker(bl, w.colors.checker[((x >> 3) + ((y + 1) >> 3)) & 1]);
        br = overChecker(br, w.colors.checker[(((x + 1) >> 3) + ((y + 1) >> 3)) & 1]);
      }
      out[i] = mix(tl, tr, bl, br, X, Y);
    }
  };
  // Sampling starts half a step in, at the middle of the view pixel. The inner rectangle leaves
  // out half a pixel on each side so that x + 1 and y + 1 exist; an image one pixel wide has no
  // run at all.
  walkRows(dst, box, w, w.b / 2, SInner{16384, WX - 16384, 16384, HY - 16384}, edge, run);
}

// ---- area coverage ----
template <bool Checker>
void magnify(TMTC& dst, const sBox& box, const SViewWalk& w) {
  const TMTC& src = *w.src;
  const int64_t WX = int64_t(w.W) * 32768, HY = int64_t(w.H) * 32768;
  const SCoverQuant cq = coverQuant(w.b);
  const int64_t b = w.b;
  const __m128i vm = _mm_set1_epi16(short(cq.m)), ve = _mm_set1_epi16(short(cq.e));
  auto fetch = [&](int64_t x, int64_t y) -> uint32_t {
    const bool in = x >= 0 && x < w.W && y >= 0 && y < w.H;
    if constexpr (Checker) {
      const uint32_t ch = w.colors.checker[((x >> 3) + (y >> 3)) & 1];
      return in ? overChecker(srcAt(src, int32_t(x), int32_t(y)), ch) : ch;
    } else {
      return in ? srcAt(src, int32_t(x), int32_t(y)) : w.colors.background;
    }
  };
  // The weights of the footprint at (X, Y): u columns of the left pixel, t rows of the top.
  auto split = [&](int64_t X, int64_t Y, int32_t& u, int32_t& t) {
    // Ex is the last pixel edge at or before the footprint's final position. As b is at most
    // 32768, at most one edge is crossed per axis. Example: b = 16384 (q = 11, Q = 8) and X =
    // 30000 give Ex = 32768 and u = 2768 >> 11 = 1, so the left pixel gets 1 column of 8.
    const int64_t Ex = (X + b - 1) & ~int64_t(32767), Ey = (Y + b - 1) & ~int64_t(32767);
    u = X < Ex ? int32_t((Ex - X) >> cq.q) : cq.Q;
    t = Y < Ey ? int32_t((Ey - Y) >> cq.q) : cq.Q;
  };
  auto mix = [&](uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int32_t u, int32_t t) {
    const int32_t Q = cq.Q;
    const __m128i s = weigh4(tl, tr, bl, br, u * t, (Q - u) * t, u * (Q - t), (Q - u) * (Q - t));
    // Divides by R through a multiplication: the high 16 bits of (sum + e) * m are the rounded
    // mean.
    return pack1(_mm_mulhi_epu16(_mm_add_epi16(s, ve), vm));
  };
  auto edge = [&](int64_t X, int64_t Y) -> uint32_t {
    // The footprint reaches from X to X + b - 1, so it misses the image only when its last
    // position is below 0 or its first is at WX or beyond.
    if (!within(X, 1 - b, WX) || !within(Y, 1 - b, HY)) return w.colors.background;
    int32_t u, t;
    split(X, Y, u, t);
    const int64_t x = X >> 15, y = Y >> 15;
    if (u == cq.Q && t == cq.Q) return fetch(x, y);
    return mix(fetch(x, y), fetch(x + 1, y), fetch(x, y + 1), fetch(x + 1, y + 1), u, t);
  };
  auto run = [&](uint32_t* out, int64_t X, int64_t Y, int64_t dX, int64_t dY, int64_t n) {
    for (int64_t i = 0; i < n; ++i, X += dX, Y += dY) {
      int32_t u, t;
      split(X, Y, u, t);
      const int32_t x = int32_t(X >> 15), y = int32_t(Y >> 15);
      // A side that does not cross a pixel edge has weight 0 beyond it: read the
      // pixel itself there, never past the image's last column or row.
      const int32_t x1 = u < cq.Q ? x + 1 : x, y1 = t < cq.Q ? y + 1 : y;
      const uint32_t* r0 = reinterpret_cast<const uint32_t*>(src.pixel(0, y));
      const uint32_t* r1 = reinterpret_cast<const uint32_t*>(src.pixel(0, y1));
      uint32_t tl = r0[x];
      // A footprint within one pixel takes that pixel's colour unchanged, without the weighting.
      if (u == cq.Q && t == cq.Q) {
        if constexpr (Checker) tl = overChecker(tl, w.colors.checker[((x >> 3) + (y >> 3)) & 1]);
        out[i] = tl;
        continue;
      }
      uint32_t tr = r0[x1], bl = r1[x], br = r1[x1];
      if constexpr (Checker) {
        tl = overChecker(tl, w.colors.checker[((x >> 3) + (y >> 3)) & 1]);
        tr = overChecker(tr, w.colors.checker[((x1 >> 3) + (y >> 3)) & 1]);
        bl = overChecker(bl, w.colors.checker[((x >> 3) + (y1 >> 3)) & 1]);
        br = overChecker(br, w.colors.checker[((x1 >> 3) + (y1 >> 3)) & 1]);
      }
      out[i] = mix(tl, tr, bl, br, u, t);
    }
  };
  // No half-step offset here, since X and Y are the footprint's first corner and not its middle.
  // The upper bounds give up b so that the whole footprint stays in the image.
  walkRows(dst, box, w, 0, SInner{0, WX - b, 0, HY - b}, edge, run);
}

}  // namespace

SViewWalk SViewWalk::of(const TViewGeometry& g, const TMTC& src, const SViewColors& colors) {
  SViewWalk w;
  // Only the address is kept, so the image must outlive the walk.
  w.src = &src;
  w.W = src.width();
  w.H = src.height();
  w.cx = g.FViewCenter.x;
  w.cy = g.FViewCenter.y;
  w.k = g.FShiftCos;
  w.s = g.FShiftSin;
  w.b = g.viewPixelStep();
  w.vw = g.FViewportSize.x;
  w.vh = g.FViewportSize.y;
  w.flip = g.FViewFlipHorizontal;
  w.colors = colors;
  return w;
}

// Cuts a footprint side of b into Q cells of 2^q units, with Q at most 8. Example: b = 11000 gives
// q = 11, Q = 5, R = 25, m = 2621 and e = 12.
SCoverQuant coverQuant(int32_t b) {
  SCoverQuant c{};
  c.q = 1;
  while ((b >> c.q) > 8) ++c.q;
  // A step of 0 or 1 shifts down to 0; at least one cell keeps R usable as a divisor.
  c.Q = std::max(1, b >> c.q);
  c.R = c.Q * c.Q;
  c.m = int32_t(roundEven64(65536.0 / c.R));
  // Half the divisor rounds the mean to nearest; a 0/1 bias would turn a uniform 255
  // into 254 wherever a footprint crosses a pixel edge at Q of 5, 6 or 7.
  c.e = c.R / 2;
  return c;
}

eViewBlitter chooseBlitter(const TViewGeometry& g, bool smoothZoom, bool antiAlias, bool canvasVisible) {
  if (!smoothZoom || !antiAlias) return eViewBlitter::nearest;
  if (g.isSimpleScale() && (g.FViewSin == 0 || g.FViewCos == 0)) return eViewBlitter::nearest;
  // The magnifying blitters rely on this limit: a step above one source pixel could cross two
  // edges on an axis, while they read only two pixels per axis.
  const bool magnify = g.viewPixelStep() <= 32768;
  if (canvasVisible) return magnify ? eViewBlitter::magnifyOpaque : eViewBlitter::minifyOpaque;
  return magnify ? eViewBlitter::magnifyChecker : eViewBlitter::minifyChecker;
}

void SimpleZoomRot(TMTC& dst, const sBox& box, const SViewWalk& w, bool canvasVisible) {
  const TMTC& src = *w.src;
  const int64_t WX = int64_t(w.W) * 32768, HY = int64_t(w.H) * 32768;
  const SInner in{0, WX, 0, HY};
  auto bg = [&](int64_t, int64_t) { return w.colors.background; };
  if (canvasVisible) {
    walkRows(dst, box, w, w.b / 2, in, bg,
             [&](uint32_t* out, int64_t X, int64_t Y, int64_t dX, int64_t dY, int64_t n) {
               // An empty run may carry a Y outside the image, and the row pointer below would be
               // formed from it.
               if (n <= 0) return;
               // Without rotation the whole run reads one source row, so the row is looked up
               // once.
               if (dY == 0) {
                 const uint32_t* row = reinterpret_cast<const uint32_t*>(src.pixel(0, int32_t(Y >> 15)));
                 for (int64_t i = 0; i < n; ++i, X += dX) out[i] = row[X >> 15];
                 return;
               }
               for (int64_t i = 0; i < n; ++i, X += dX, Y += dY)
                 out[i] = srcAt(src, int32_t(X >> 15), int32_t(Y >> 15));
             });
  } else {
    walkRows(dst, box, w, w.b / 2, in, bg,
             [&](uint32_t* out, int64_t X, int64_t Y, int64_t dX, int64_t dY, int64_t n) {
               for (int64_t i = 0; i < n; ++i, X += dX, Y += dY)
                 out[i] = overChecker(srcAt(src, int32_t(X >> 15), int32_t(Y >> 15)), w.checkerAt(X, Y));
             });
  }
}

// These four fix the template's checker flag, so the choice is made at compile time and not per
// pixel.
void smoothMinifyOpaque(TMTC& dst, const sBox& box, const SViewWalk& w) {
  minify<false>(dst, box, w);
}
void smoothMinifyChecker(TMTC& dst, const sBox& box, const SViewWalk& w) {
  minify<true>(dst, box, w);
}
void smoothMagnifyOpaque(TMTC& dst, const sBox& box, const SViewWalk& w) {
  magnify<false>(dst, box, w);
}
void smoothMagnifyChecker(TMTC& dst, const sBox& box, const SViewWalk& w) {
  magnify<true>(dst, box, w);
}

// Returns false when nothing is drawn: the target is not enabled or the clipped box is empty. A
// null box means the whole viewport.
bool StretchZoomRot(TMTC& dst, const sBox* box, const TViewGeometry& g, const TMTC* level, bool smoothZoom,
                    bool antiAlias, bool canvasVisible, const SViewColors& colors) {
  if (!dst.isEnable()) return false;
  sBox b = box ? *box : sBox{0, 0, g.FViewportSize.x, g.FViewportSize.y};
  // The clipping must come before the drawing, as the blitters write along the box's rows without
  // testing the target's bounds.
  if (!dst.clipping(b) || !clipBoxToRect(b, sRect{0, 0, g.FViewportSize.x, g.FViewportSize.y}) || b.w <= 0 ||
      b.h <= 0)
    return false;
  // Without a usable image the box is still painted, in the background colour, and counts as
  // drawn.
  if (!level || !level->isEnable() || level->width() <= 0) {
    dst.fillBox(b, colors.background);
    return true;
  }
  const SViewWalk w = SViewWalk::of(g, *level, colors);
  const eViewBlitter kind = chooseBlitter(g, smoothZoom, antiAlias, canvasVisible);
  auto draw = [&](const sBox& t) {
    switch (kind) {
      case eViewBlitter::nearest:
        SimpleZoomRot(dst, t, w, canvasVisible);
        break;
      case eViewBlitter::minifyOpaque:
        smoothMinifyOpaque(dst, t, w);
        break;
      case eViewBlitter::minifyChecker:
        smoothMinifyChecker(dst, t, w);
        break;
      case eViewBlitter::magnifyOpaque:
        smoothMagnifyOpaque(dst, t, w);
        break;
      case eViewBlitter::magnifyChecker:
        smoothMagnifyChecker(dst, t, w);
        break;
    }
  };
  if (w.s == 0) {
    draw(b);
    return true;
  }
  // A rotated row crosses many rows of the level: square tiles keep the source they
  // read in the cache. Every pixel is converted from its own position, so the tiles
  // draw exactly what one pass would.
  constexpr int32_t kTile = 64;
  // Tiles at the right and bottom are cut to the box: a width of 150 is drawn as 64, 64 and 22.
  for (int32_t y = b.y; y < b.y + b.h; y += kTile)
    for (int32_t x = b.x; x < b.x + b.w; x += kTile)
      draw(sBox{x, y, std::min(kTile, b.x + b.w - x), std::min(kTile, b.y + b.h - y)});
  return true;
}

}  // namespace zv
