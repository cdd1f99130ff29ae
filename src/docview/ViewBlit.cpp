/*
 * Draws a box of the view by walking its pixels and sampling a source image through scale,
 * rotation and an optional mirror. StretchZoomRot clips the box, copies the geometry into an
 * SViewWalk and has chooseBlitter pick nearest, bilinear or area coverage sampling. Each blitter
 * gives walkRows a function that turns a source position into a colour. Positions are fixed point
 * with 32768 units to a source pixel, so a shift by 15 yields the pixel index. Positions clear of
 * the image get the background colour, and the checker variants lay translucent pixels over a
 * pattern.
 */
#include "docview/ViewBlit.h"

#include <algorithm>
#include <cmath>

#include "pixels/pixel.h"

namespace zv {

namespace {

inline uint32_t byteOf(uint32_t c, int i) {
  return (c >> (8 * i)) & 0xFFu;
}

// The pixel laid over a checker colour by its alpha: the colour's bytes mixed with
// weight alpha, division by 255 as (x * 32897) >> 23; the checker's alpha stays.
inline uint32_t overChecker(uint32_t px, uint32_t checker) {
  const uint32_t a = px >> 24;
  // Both shortcuts give what the mix below would give and only save the multiplications.
  if (a == 255) return (px & 0x00FFFFFFu) | (checker & 0xFF000000u);
  if (a == 0) return checker;
  uint32_t out = checker & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    // Byte 200 at alpha 128 over a checker byte of 100 sums to 38300 and comes out as 150. The
    // largest sum, 65025, still fits 32 bits after the multiply.
    const uint32_t v = ((byteOf(px, i) * a + byteOf(checker, i) * (255 - a)) * 32897u) >> 23;
    out |= v << (8 * i);
  }
  return out;
}

inline uint32_t srcAt(const TMTC& src, int32_t x, int32_t y) {
  return src.pixel(x, y)->u32();
}

// Every blitter: rows from box.y down, each started at the converted position of its
// first pixel plus o, then (k, s) per pixel (mirrored: the walk runs the other way).
template <class Pixel>
void walkRows(TMTC& dst, const sBox& box, const SViewWalk& w, int64_t o, Pixel pixel) {
  // View pixel (vw / 2, vh / 2) lands on the centre (cx, cy), apart from o. With k = 32768 and s =
  // 0, each column further right is one source pixel further on.
  const int64_t hw = w.vw / 2, hh = w.vh / 2;
  const int64_t dX = w.flip ? -int64_t(w.k) : w.k, dY = w.flip ? -int64_t(w.s) : w.s;
  for (int32_t row = box.y; row < box.y + box.h; ++row) {
    int64_t u = box.x - hw;
    // Mirroring negates the column distance here and the steps above; rows are not affected.
    if (w.flip) u = -u;
    const int64_t r = row - hh;
    int64_t X = u * w.k - r * w.s + w.cx + o;
    int64_t Y = u * w.s + r * w.k + w.cy + o;
    // Nothing here checks bounds, so the box must already lie inside dst; StretchZoomRot clips it
    // first.
    uint32_t* out = reinterpret_cast<uint32_t*>(dst.pixel(box.x, row));
    for (int32_t i = 0; i < box.w; ++i, X += dX, Y += dY) out[i] = pixel(X, Y);
  }
}

inline bool within(int64_t v, int64_t lo, int64_t hi) {
  return v >= lo && v < hi;
}

// ---- bilinear ----
template <bool Checker>
void minify(TMTC& dst, const sBox& box, const SViewWalk& w) {
  const TMTC& src = *w.src;
  // Widened before the multiply, since a width of 65536 would already overflow 32 bits.
  const int64_t WX = int64_t(w.W) * 32768, HY = int64_t(w.H) * 32768;
  auto fetch = [&](int64_t x, int64_t y) -> uint32_t {
    const bool in = x >= 0 && x < w.W && y >= 0 && y < w.H;
    if constexpr (Checker) {
      // Squares are 8 source pixels wide. The shift rounds down for negative positions too, so the
      // pattern runs on unbroken past the left and top edges.
      const uint32_t ch = w.colors.checker[((x >> 3) + (y >> 3)) & 1];
      return in ? overChecker(srcAt(src, int32_t(x), int32_t(y)), ch) : ch;
    } else {
      return in ? srcAt(src, int32_t(x), int32_t(y)) : w.colors.background;
    }
  };
  walkRows(dst, box, w, w.b / 2, [&](int64_t X, int64_t Y) -> uint32_t {
    // Half a pixel beyond the image the bilinear taps still reach an edge pixel, so the edge fades
    // into its surroundings. From X = -16384 outward the image has no weight left.
    if (!within(X, -16383, WX + 16384) || !within(Y, -16383, HY + 16384)) return w.colors.background;
    // Colours sit at pixel centres, hence the half pixel taken off before the index of the left or
    // upper tap is found.
    const int64_t xl = (X - 16384) >> 15, yt = (Y - 16384) >> 15;
    // Weight of the left tap in sixteenths, from 0 to 16: a fraction of 8192 gives 12, leaving 4
    // for the right one.
    const uint32_t wx = uint32_t(32768 - ((X - 16384) & 32767)) >> 11;
    const uint32_t wy = uint32_t(32768 - ((Y - 16384) & 32767)) >> 11;
    uint32_t tl, tr, bl, br;
    // Within these limits xl is at most W - 2 and yt at most H - 2, so all four taps are in the
    // image and need no test.
    if (within(X, 16384, WX - 16384) && within(Y, 16384, HY - 16384)) {
      const int32_t x = int32_t(xl), y = int32_t(yt);
      tl = srcAt(src, x, y);
      tr = srcAt(src, x + 1, y);
      bl = srcAt(src, x, y + 1);
      br = srcAt(src, x + 1, y + 1);
      if constexpr (Checker) {
        tl = overChecker(tl, w.colors.checker[((x >> 3) + (y >> 3)) & 1]);
        tr = overChecker(tr, w.colors.checker[(((x + 1) >> 3) + (y >> 3)) & 1]);
        bl = overChecker(bl, w.colors.checker[((x >> 3) + ((y + 1) >> 3)) & 1]);
        br = overChecker(br, w.colors.checker[(((x + 1) >> 3) + ((y + 1) >> 3)) & 1]);
      }
    } else {
      tl = fetch(xl, yt);
      tr = fetch(xl + 1, yt);
      bl = fetch(xl, yt + 1);
      br = fetch(xl + 1, yt + 1);
    }
    // The four weights add up to 256, so a shift by 8 is the whole division and a uniform 255
    // stays 255.
    const uint32_t a = wx * wy, bw = (16 - wx) * wy, c = wx * (16 - wy), d = (16 - wx) * (16 - wy);
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
      out |= ((byteOf(tl, i) * a + byteOf(tr, i) * bw + byteOf(bl, i) * c + byteOf(br, i) * d) >> 8)
             << (8 * i);
    return out;
  });
}

// ---- area coverage ----
template <bool Checker>
void magnify(TMTC& dst, const sBox& box, const SViewWalk& w) {
  const TMTC& src = *w.src;
  const int64_t WX = int64_t(w.W) * 32768, HY = int64_t(w.H) * 32768;
  const SCoverQuant cq = coverQuant(w.b);
  const int64_t b = w.b;
  auto fetch = [&](int64_t x, int64_t y) -> uint32_t {
    const bool in = x >= 0 && x < w.W && y >= 0 && y < w.H;
    if constexpr (Checker) {
      const uint32_t ch = w.colors.checker[((x >> 3) + (y >> 3)) & 1];
      return in ? overChecker(srcAt(src, int32_t(x), int32_t(y)), ch) : ch;
    } else {
      return in ? srcAt(src, int32_t(x), int32_t(y)) : w.colors.background;
    }
  };
  walkRows(dst, box, w, 0, [&](int64_t X, int64_t Y) -> uint32_t {
    // A view pixel covers b units from X, so it still touches the image while its last unit, X + b
    // - 1, is at least 0.
    if (!within(X, 1 - b, WX) || !within(Y, 1 - b, HY)) return w.colors.background;
    // Start of the source pixel holding the footprint's last unit. If X lies before it, the
    // footprint crosses one pixel edge, and u is the left share out of Q. With b = 16384 (q = 11,
    // Q = 8) and X = 24576, Ex is 32768 and u is 4, half to each side.
    const int64_t Ex = (X + b - 1) & ~int64_t(32767), Ey = (Y + b - 1) & ~int64_t(32767);
    const int32_t u = X < Ex ? int32_t((Ex - X) >> cq.q) : cq.Q;
    const int32_t t = Y < Ey ? int32_t((Ey - Y) >> cq.q) : cq.Q;
    const int64_t x = X >> 15, y = Y >> 15;
    const bool inner = within(X, 0, WX - b) && within(Y, 0, HY - b);
    // The footprint lies in one source pixel, or its share of the next rounds to nothing, so the
    // colour is taken unmixed.
    if (u == cq.Q && t == cq.Q) {
      if (inner) {
        const uint32_t p = srcAt(src, int32_t(x), int32_t(y));
        if constexpr (Checker) return overChecker(p, w.colors.checker[((x >> 3) + (y >> 3)) & 1]);
        return p;
      }
      return fetch(x, y);
    }
    uint32_t tl, tr, bl, br;
    if (inner && !Checker) {
      tl = srcAt(src, int32_t(x), int32_t(y));
      tr = srcAt(src, int32_t(x + 1), int32_t(y));
      bl = srcAt(src, int32_t(x), int32_t(y + 1));
      br = srcAt(src, int32_t(x + 1), int32_t(y + 1));
    } else {
      tl = fetch(x, y);
      tr = fetch(x + 1, y);
      bl = fetch(x, y + 1);
      br = fetch(x + 1, y + 1);
    }
    const int32_t Q = cq.Q;
    const int32_t a = u * t, bw = (Q - u) * t, c = u * (Q - t), d = (Q - u) * (Q - t);
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
      const int64_t sum = int64_t(byteOf(tl, i)) * a + int64_t(byteOf(tr, i)) * bw +
                          int64_t(byteOf(bl, i)) * c + int64_t(byteOf(br, i)) * d;
      // Divides by Q * Q through the reciprocal m. With Q = 8 and weights of 32 on bytes 100 and
      // 200 the sum is 9600; adding e = 32, times 1024, shifted by 16, gives 150.
      const int64_t v = std::clamp<int64_t>(((sum + cq.e) * cq.m) >> 16, 0, 255);
      out |= uint32_t(v) << (8 * i);
    }
    return out;
  });
}

}  // namespace

// The walk keeps a pointer to src, not a copy, so the image must outlive it.
SViewWalk SViewWalk::of(const TViewGeometry& g, const TMTC& src, const SViewColors& colors) {
  SViewWalk w;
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

SCoverQuant coverQuant(int32_t b) {
  SCoverQuant c{};
  // Coarsens the step until at most 8 units remain: b = 32768 gives q = 12 and Q = 8, b = 20000
  // gives q = 12 and Q = 4.
  c.q = 1;
  while ((b >> c.q) > 8) ++c.q;
  // A step too small to leave a unit still counts as one, which also keeps R from being 0 in the
  // division below.
  c.Q = std::max(1, b >> c.q);
  c.R = c.Q * c.Q;
  c.m = int32_t(nearestEven(65536.0 / c.R));
  // Half the divisor rounds the mean to nearest; a 0/1 bias would turn a uniform 255
  // into 254 wherever a footprint crosses a pixel edge at Q of 5, 6 or 7.
  c.e = c.R / 2;
  return c;
}

eViewBlitter chooseBlitter(const TViewGeometry& g, bool smoothZoom, bool antiAlias, bool canvasVisible) {
  if (!smoothZoom || !antiAlias) return eViewBlitter::nearest;
  // A simple scale at a quarter turn takes nearest even with smoothing switched on.
  if (g.isSimpleScale() && (g.FViewSin == 0 || g.FViewCos == 0)) return eViewBlitter::nearest;
  // A step of 32768 is one source pixel per view pixel, so an exact 1:1 view counts as magnified.
  const bool magnify = g.viewPixelStep() <= 32768;
  if (canvasVisible) return magnify ? eViewBlitter::magnifyOpaque : eViewBlitter::minifyOpaque;
  return magnify ? eViewBlitter::magnifyChecker : eViewBlitter::minifyChecker;
}

void SimpleZoomRot(TMTC& dst, const sBox& box, const SViewWalk& w, bool canvasVisible) {
  const TMTC& src = *w.src;
  const int64_t WX = int64_t(w.W) * 32768, HY = int64_t(w.H) * 32768;
  if (canvasVisible) {
    walkRows(dst, box, w, w.b / 2, [&](int64_t X, int64_t Y) -> uint32_t {
      // Tested before the shift, so the indices read are always inside the image.
      if (!within(X, 0, WX) || !within(Y, 0, HY)) return w.colors.background;
      return srcAt(src, int32_t(X >> 15), int32_t(Y >> 15));
    });
  } else {
    walkRows(dst, box, w, w.b / 2, [&](int64_t X, int64_t Y) -> uint32_t {
      if (!within(X, 0, WX) || !within(Y, 0, HY)) return w.colors.background;
      return overChecker(srcAt(src, int32_t(X >> 15), int32_t(Y >> 15)), w.checkerAt(X, Y));
    });
  }
}

void smoothMinifyOpaque(TMTC& dst, const sBox& box, const SViewWalk& w) {
  minify<false>(dst, box, w);
}
void smoothMinifyChecker(TMTC& dst, const sBox& box, const SViewWalk& w) {
  minify<true>(dst, box, w);
}
// Needs a step of at most 32768, as chooseBlitter ensures: a wider footprint could span three
// pixels on an axis, and only two are sampled.
void smoothMagnifyOpaque(TMTC& dst, const sBox& box, const SViewWalk& w) {
  magnify<false>(dst, box, w);
}
void smoothMagnifyChecker(TMTC& dst, const sBox& box, const SViewWalk& w) {
  magnify<true>(dst, box, w);
}

bool StretchZoomRot(TMTC& dst, const sBox* box, const TViewGeometry& g, const TMTC* level, bool smoothZoom,
                    bool antiAlias, bool canvasVisible, const SViewColors& colors) {
  if (!dst.isEnable()) return false;
  sBox b = box ? *box : sBox{0, 0, g.FViewportSize.x, g.FViewportSize.y};
  // Clipped to the target and to the viewport, because the row walk writes unchecked. False means
  // that nothing was drawn.
  if (!dst.clipping(b) || !clipBoxToRect(b, sRect{0, 0, g.FViewportSize.x, g.FViewportSize.y}) || b.w <= 0 ||
      b.h <= 0)
    return false;
  // Without a usable source level the box is filled with background and counts as drawn.
  if (!level || !level->isEnable() || level->width() <= 0) {
    dst.fillBox(b, colors.background);
    return true;
  }
  const SViewWalk w = SViewWalk::of(g, *level, colors);
  switch (chooseBlitter(g, smoothZoom, antiAlias, canvasVisible)) {
    case eViewBlitter::nearest:
      SimpleZoomRot(dst, b, w, canvasVisible);
      break;
    case eViewBlitter::minifyOpaque:
      smoothMinifyOpaque(dst, b, w);
      break;
    case eViewBlitter::minifyChecker:
      smoothMinifyChecker(dst, b, w);
      break;
    case eViewBlitter::magnifyOpaque:
      smoothMagnifyOpaque(dst, b, w);
      break;
    case eViewBlitter::magnifyChecker:
      smoothMagnifyChecker(dst, b, w);
      break;
  }
  return true;
}

}  // namespace zv
