#include "pixels/gutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "pixels/ColorMath.h"
#include "pixels/pixelPut.h"

namespace zv {
namespace {

// Drawing coordinates stay within +-2^30 so that sums and products of two of
// them cannot overflow; a value that is not a number counts as 0.
constexpr float kCoordLimit = 1073741824.0f;
inline int32_t truncCoord(float v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

inline bool inside(const TMTC& img, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < img.width() && y < img.height();
}
inline bool insideRect(const sRect& r, int64_t x, int64_t y) {
  return x >= r.x0 && y >= r.y0 && x < r.x1 && y < r.y1;
}
inline uint8_t weightByte(int64_t w) {
  return static_cast<uint8_t>(std::clamp<int64_t>(w, 0, 255));
}

}  // namespace

// ---- lines ---------------------------------------------------------------------

void drawLine(TMTC& img, int32_t X0, int32_t Y0, int32_t a0, int32_t X1, int32_t Y1, int32_t a1, uint32_t col,
              fptrPixelPut4core fnPut) {
  const int64_t dx = int64_t(X1) - X0, dy = int64_t(Y1) - Y0;
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
  if (n == 0) {
    if (inside(img, X0, Y0)) fnPut(img.pixel(X0, Y0), col, weightByte(a0));
    return;
  }
  for (int64_t c = 0; c <= n; ++c) {
    const int64_t x = X0 + c * dx / n, y = Y0 + c * dy / n;  // division truncates towards zero
    if (inside(img, x, y))
      fnPut(img.pixel(int32_t(x), int32_t(y)), col, weightByte(a0 + (int64_t(a1) - a0) * c / n));
  }
}

namespace {

// The point where the line through s and e meets the border from b0 to b1, from
// the signed areas of the triangles the segment forms with the border's ends.
// A segment parallel to the border leaves s where it is.
sFPos meetBorder(const sFPos& s, const sFPos& e, const sFPos& b0, const sFPos& b1) {
  const float bx = b1.x - b0.x, by = b1.y - b0.y;
  const float f = bx * (s.y - b0.y) - by * (s.x - b0.x);
  const float g = by * (e.x - b0.x) - bx * (e.y - b0.y);
  const float d = f + g;
  if (d == 0.0f || !(d == d)) return s;
  const float k = f / d;
  return sFPos{s.x + (e.x - s.x) * k, s.y + (e.y - s.y) * k};
}

sFPos clipEnd(const TMTC& img, const sFPos& s, const sFPos& e) {
  const float w = float(img.width()), h = float(img.height());
  if (s.x >= 0.0f && s.x <= w && s.y >= 0.0f && s.y <= h) return s;
  const float r = w - 1.0f, b = h - 1.0f;
  const sFPos tl{0.0f, 0.0f}, tr{r, 0.0f}, bl{0.0f, b}, br{r, b};
  const bool left = s.x < 0.0f, right = s.x >= w, above = s.y < 0.0f, below = s.y >= h;
  if (!above && !below) return meetBorder(s, e, left ? tl : tr, left ? bl : br);
  if (!left && !right) return meetBorder(s, e, above ? tl : bl, above ? tr : br);
  // A corner region: the slope of the segment against the slope from s to the
  // corner where the two candidate borders meet decides which one it crosses.
  // Above-left and below-right, a slope at least the corner's reaches the vertical
  // border first; above-right and below-left the diagonal to the corner falls, so the
  // same comparison means the horizontal border. One rule for all four corners would
  // put the crossing outside the image at the two falling ones.
  const sFPos corner{left ? 0.0f : r, above ? 0.0f : b};
  const float k = (e.y - s.y) / (e.x - s.x);
  const float m = (corner.y - s.y) / (corner.x - s.x);
  if (above && left) return k >= m ? meetBorder(s, e, tl, bl) : meetBorder(s, e, tl, tr);
  if (above) return k >= m ? meetBorder(s, e, tl, tr) : meetBorder(s, e, tr, br);
  if (right) return k >= m ? meetBorder(s, e, tr, br) : meetBorder(s, e, bl, br);
  return k >= m ? meetBorder(s, e, bl, br) : meetBorder(s, e, tl, bl);
}

}  // namespace

void clippingLine(const TMTC& img, sFPos& AStartPos, sFPos& AEndPos) {
  const sFPos s = AStartPos, e = AEndPos;  // both ends from the segment as it was
  AStartPos = clipEnd(img, s, e);
  AEndPos = clipEnd(img, e, s);
}

void drawLine(TMTC& img, const sFPos& sp, const sFPos& ep, int32_t a0, int32_t a1, uint32_t col,
              fptrPixelPut4core fnPut, bool clipping) {
  sFPos s{float(truncCoord(sp.x)), float(truncCoord(sp.y))};
  sFPos e{float(truncCoord(ep.x)), float(truncCoord(ep.y))};
  if (clipping) clippingLine(img, s, e);
  drawLine(img, truncCoord(s.x), truncCoord(s.y), a0, truncCoord(e.x), truncCoord(e.y), a1, col, fnPut);
}

namespace {

// The anti-aliased line with an error term. With a clip rectangle the walk
// starts at the start pixel itself; without, at the pixel after it.
void aaLine(TMTC& img, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t col, int32_t alpha,
            fptrPixelPut4core fnPut, const sRect& clip, bool withRect) {
  const sRect imgRect{0, 0, img.width(), img.height()};
  const sRect rc = withRect ? clip : imgRect;
  auto put = [&](int64_t x, int64_t y, int64_t w) {
    // Never outside the image, whatever the clip rectangle says.
    if (insideRect(rc, x, y) && inside(img, x, y))
      fnPut(img.pixel(int32_t(x), int32_t(y)), col, weightByte(w));
  };
  if (X0 == X1 || Y0 == Y1) {
    int64_t x0 = std::min(X0, X1), x1 = std::max(X0, X1), y0 = std::min(Y0, Y1), y1 = std::max(Y0, Y1);
    x0 = std::max<int64_t>(x0, rc.x0);
    x1 = std::min<int64_t>(x1, int64_t(rc.x1) - 1);
    y0 = std::max<int64_t>(y0, rc.y0);
    y1 = std::min<int64_t>(y1, int64_t(rc.y1) - 1);
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) put(x, y, alpha);
    return;
  }
  const bool xMajor = std::abs(int64_t(X1) - X0) >= std::abs(int64_t(Y1) - Y0);
  // Work in (major, minor) coordinates.
  int64_t m0 = xMajor ? X0 : Y0, n0 = xMajor ? Y0 : X0, m1 = xMajor ? X1 : Y1, n1 = xMajor ? Y1 : X1;
  if (m0 > m1) {
    std::swap(m0, m1);
    std::swap(n0, n1);
  }
  auto putMN = [&](int64_t m, int64_t n, int64_t w) { xMajor ? put(m, n, w) : put(n, m, w); };
  putMN(m0, n0, alpha);
  putMN(m1, n1, alpha);
  const int64_t major = m1 - m0, minor = std::llabs(n1 - n0), dir = n1 > n0 ? 1 : -1;
  const int64_t lo = xMajor ? rc.x0 : rc.y0, hi = xMajor ? rc.x1 : rc.y1;
  const int64_t first = std::max(withRect ? m0 : m0 + 1, lo);
  const int64_t end = std::min(m1, hi);  // the walk stops before this
  if (first >= end) return;
  // The state after (first - m0) steps of the walk: the error grows by the minor
  // extent a step and gives up the major extent each time the minor coordinate moves.
  const int64_t total = (first - m0) * minor;
  int64_t n = n0 + dir * (total / major), err = total % major;
  for (int64_t m = first; m < end; ++m) {
    const int64_t v = int64_t(alpha) * err / major;
    putMN(m, n, alpha - v);
    putMN(m, n + dir, v);
    err += minor;
    if (err >= major) {
      n += dir;
      err -= major;
    }
  }
}

}  // namespace

void drawAALine(TMTC& img, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t AColor, int32_t alpha,
                fptrPixelPut4core fnPut) {
  aaLine(img, X0, Y0, X1, Y1, AColor, alpha, fnPut, sRect{0, 0, 0, 0}, false);
}

void drawAALine(TMTC& img, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t AColor, int32_t alpha,
                fptrPixelPut4core fnPut, const sRect& ARect) {
  aaLine(img, X0, Y0, X1, Y1, AColor, alpha, fnPut, ARect, true);
}

namespace {

// The 16.16 track: the minor coordinate follows the line while the major one
// steps a pixel at a time.
void trackLine(TMTC& img, float X1, float Y1, float x2, float y2, uint32_t color, bool antialias) {
  const bool xMajor = std::fabs(X1 - x2) > std::fabs(Y1 - y2);
  float ms = xMajor ? X1 : Y1, ns = xMajor ? Y1 : X1, me = xMajor ? x2 : y2, ne = xMajor ? y2 : x2;
  if (me < ms) {
    std::swap(ms, me);
    std::swap(ns, ne);
  }
  const float majorDelta = me - ms, minorDelta = ne - ns;
  float stepF = 0.0f;
  if (majorDelta != 0.0f) stepF = minorDelta / (majorDelta + 1.0f) * 65536.0f;
  const int64_t step = truncCoord(stepF);
  const int64_t mStart = truncCoord(ms), mEnd = truncCoord(me);
  const int64_t extent = xMajor ? img.width() : img.height();
  // Steps before the image and after it put nothing; skip them.
  const int64_t first = std::max<int64_t>(mStart, 0), last = std::min<int64_t>(mEnd, extent - 1);
  auto put = [&](int64_t m, int64_t n, int64_t w) {
    const int64_t x = xMajor ? m : n, y = xMajor ? n : m;
    if (inside(img, x, y)) img.setColor(int32_t(x), int32_t(y), color, weightByte(w));
  };
  // trunc(minor start * 65536), kept in 64 bits.
  const double t0 = std::trunc(double(ns) * 65536.0);
  const int64_t trackStart = static_cast<int64_t>(std::clamp(t0, -4.0e15, 4.0e15));
  for (int64_t m = first; m <= last; ++m) {
    const int64_t track = trackStart + step * (m - mStart);
    const int64_t n = track >> 16;
    const int64_t f = (track >> 8) & 0xFF;
    if (antialias) {
      put(m, n, 255 - f);
      put(m, n + 1, f);
    } else {
      put(m, n, 255);
    }
  }
}

}  // namespace

void drawLine(TMTC& img, float X1, float Y1, float x2, float y2, uint32_t color, bool antialias) {
  trackLine(img, X1, Y1, x2, y2, color, antialias);
}

// ---- discs ---------------------------------------------------------------------

void drawCircle(TMTC& img, const sBox& box, uint32_t col, bool isFill) {
  const int64_t cx = int64_t(box.x) + box.w / 2, cy = int64_t(box.y) + box.h / 2;
  const int64_t rr = int64_t(box.w / 2) * (box.h / 2);
  const int64_t xa = box.x, xb = int64_t(box.x) + box.w;
  auto in = [&](int64_t x, int64_t y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rr; };
  auto set = [&](int64_t x, int64_t y) {
    if (inside(img, x, y)) *img.pixel(int32_t(x), int32_t(y)) = sBGRA::fromU32(col);
  };
  // The inside run of row y: [l, r], none when empty.
  auto span = [&](int64_t y, int64_t& l, int64_t& r) {
    l = xa;
    while (l <= xb && !in(l, y)) ++l;
    r = xb;
    while (r >= l && !in(r, y)) --r;
    return l <= r;
  };
  if (isFill) {
    for (int64_t y = box.y; y <= int64_t(box.y) + box.h; ++y) {
      int64_t l, r;
      if (!span(y, l, r)) continue;
      for (int64_t x = std::max<int64_t>(l, 0); x <= std::min<int64_t>(r, int64_t(img.width()) - 1); ++x)
        set(x, y);
    }
    return;
  }
  // Two passes towards the centre row, each continuing the previous row's ends
  // so that the ring stays 8-connected.
  auto pass = [&](int64_t yFrom, int64_t yTo, int64_t dy) {
    bool have = false;
    int64_t lp = 0, rp = 0;
    for (int64_t y = yFrom; dy > 0 ? y <= yTo : y >= yTo; y += dy) {
      int64_t l, r;
      if (!span(y, l, r)) continue;
      set(l, y);
      bool rightSet = false;
      for (int64_t x = l + 1; x <= r; ++x) {
        if (have && x < lp) {
          set(x, y);
        } else if (have && x == rp) {
          if (!in(x + 1, y)) {
            set(x, y);
            rightSet = true;
          }
        } else if (have && x > rp) {
          set(x, y);
          rightSet = true;
        }
      }
      if (!rightSet) set(r, y);
      have = true;
      lp = l;
      rp = r;
    }
  };
  pass(box.y, cy - 1, 1);
  pass(int64_t(box.y) + box.h, cy, -1);
}

namespace {

template <class Put>
void aaDisc(const TMTC& img, float mx, float my, float R, float alpha, bool antialias, bool doSmooth,
            Put put) {
  const int64_t alpha255 = std::clamp<int64_t>(truncCoord(alpha * 255.0f), 0, 255);
  const int64_t x0 = std::max<int64_t>(truncCoord(mx - R), 0);
  const int64_t x1 = std::min<int64_t>(truncCoord(mx + R), int64_t(img.width()) - 1);
  const int64_t y0 = std::max<int64_t>(truncCoord(my - R), 0);
  const int64_t y1 = std::min<int64_t>(truncCoord(my + R), int64_t(img.height()) - 1);
  const int64_t cx4 = truncCoord(mx * 4.0f), cy4 = truncCoord(my * 4.0f);
  const int64_t r4 = truncCoord(R * 4.0f), g = r4 * r4;
  const bool smooth = doSmooth && R >= 3.0f && g > 0;
  auto in = [&](int64_t u, int64_t w) { return u * u + w * w < g; };
  for (int64_t y = y0; y <= y1; ++y) {
    const int64_t w = y * 4 - cy4;
    for (int64_t x = x0; x <= x1; ++x) {
      const int64_t u = x * 4 - cx4;
      const int corners = int(in(u, w)) + int(in(u + 4, w)) + int(in(u, w + 4)) + int(in(u + 4, w + 4));
      if (corners == 0) continue;
      const int64_t o = smooth ? std::max<int64_t>(0, 255 - ((u * u + w * w) * 255) / g) : 0;
      int64_t weight;
      if (corners == 4) {
        weight = smooth ? (alpha255 * o) >> 8 : alpha255;
      } else if (antialias) {
        int64_t c = 0;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) c += in(u + i, w + j);
        weight = smooth ? (alpha255 * o * c) >> 12 : (alpha255 * c) / 16;
      } else {
        weight = alpha255;
      }
      put(int32_t(x), int32_t(y), weightByte(weight));
    }
  }
}

}  // namespace

void zv11_DrawCircle(TMTC& img, float mx, float my, float R, uint32_t color, float alpha, bool antialias,
                     bool doSmooth) {
  aaDisc(img, mx, my, R, alpha, antialias, doSmooth,
         [&](int32_t x, int32_t y, uint8_t w) { img.zv11_PixelPut(x, y, color, w); });
}

void drawCircle(const SPutContext& k, TMTC& img, float mx, float my, float R, uint32_t color, float alpha,
                bool antialias, bool doSmooth) {
  aaDisc(img, mx, my, R, alpha, antialias, doSmooth,
         [&](int32_t x, int32_t y, uint8_t w) { SetPixel4ViaCallback(k, img.pixel(x, y), x, y, w, color); });
}

void exDrawCircle(const SPutContext& k, TMTC& img, float mx, float my, float R, uint32_t color, float alpha,
                  bool antialias, bool doSmooth) {
  const fptrImagePixelFunc fn = k.imagePixel;
  if (!fn) return;  // no stroke has installed a routine yet
  aaDisc(img, mx, my, R, alpha, antialias, doSmooth,
         [&](int32_t x, int32_t y, uint8_t w) { fn(k, &img, x, y, w, color); });
}

// ---- checkerboards ---------------------------------------------------------------

namespace {

bool clipRectToImage(const TMTC& img, sRect& R) {
  if (!img.isEnable()) return false;
  return img.clipping(R);
}

// A non-opaque pixel becomes the background colour with the pixel's colour
// blended in by its alpha; the background's alpha byte is kept.
inline void behind(sBGRA* p, uint32_t background) {
  if (p->A == 255) return;
  sBGRA q = sBGRA::fromU32(background);
  blendPixelSIMD(&q, p->u32(), p->A);
  *p = q;
}

}  // namespace

bool mixInvCheckBoard(TMTC& img, sRect& R, const sPos& cp, const sSize& sz, uint32_t c0, uint32_t c1) {
  if (sz.x <= 0 || sz.y <= 0 || !clipRectToImage(img, R)) return false;
  // Division and remainder truncate towards zero, so a start left of or above
  // cp counts its remainder up from a negative value.
  const int64_t ox = int64_t(R.x0) - cp.x, oy = int64_t(R.y0) - cp.y;
  int64_t row = oy / sz.y, rrem = oy % sz.y;
  for (int32_t y = R.y0; y < R.y1; ++y) {
    int64_t col = ox / sz.x, crem = ox % sz.x;
    sBGRA* p = img.pixel(0, y);
    for (int32_t x = R.x0; x < R.x1; ++x) {
      behind(&p[x], ((col + row) & 1) ? c1 : c0);
      if (++crem == sz.x) {
        crem = 0;
        ++col;
      }
    }
    if (++rrem == sz.y) {
      rrem = 0;
      ++row;
    }
  }
  return true;
}

}  // namespace zv
