#include "brush/PenCoverage.h"

#include <cmath>
#include <numbers>

#include "pixels/blocks.h"

namespace zv {

bool SFxMap::resize(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 26)) return false;
  try {
    v.assign(size_t(w) * size_t(h), 0);
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();  // a dab not drawn: a stroke must not keep the rest as if whole
    W = H = 0;
    v.clear();
    return false;
  }
  W = w;
  H = h;
  return true;
}

SEllipseParam makeEllipseParam(float radiusPx, int32_t flatPercent, int32_t degree) {
  // A flatness of 0 would make the ellipse a line with no inside at all.
  const int32_t flt = flatPercent < 1 ? 1 : flatPercent;
  SEllipseParam e{};
  e.rad = float(degree) * float(std::numbers::pi) / 180.0f;
  e.sn = std::sin(e.rad);
  e.cn = std::cos(e.rad);
  e.a = radiusPx;
  e.IR = 1.0f / e.a;
  e.Flat = float(flt) / 100.0f;
  e.b = e.a * e.Flat;
  e.IFlat = 100.0f / float(flt);
  const float A2 = e.a * e.a, B2 = e.b * e.b;
  e.AA = e.sn * e.sn * A2 + e.cn * e.cn * B2;
  e.BB = 2.0f * e.cn * e.sn * (A2 - B2);
  e.CC = e.cn * e.cn * A2 + e.sn * e.sn * B2;
  e.DD = A2 * B2;
  e.det = 4.0f * e.AA * e.CC - e.BB * e.BB;
  e.w = std::sqrt(4.0f * e.CC * e.DD / e.det);
  e.h = std::sqrt(4.0f * e.AA * e.DD / e.det);
  return e;
}

int32_t spanCoverage(int32_t* cell, int32_t stride, int32_t n, int32_t a, int32_t b, int32_t c) {
  if (n <= 0) return 0;
  const int32_t cells = fxCeil(b) - fxFloor(a);
  if (cells <= 1) {
    *cell = fxMul(b - a, c);
    return 1;
  }
  int32_t written = 0;
  *cell = fxMul(int32_t((int64_t(fxFloor(a)) + 1) * 65536 - a), c);
  ++written;
  for (int32_t k = 0; k < cells - 2 && written < n; ++k, ++written) cell[int64_t(written) * stride] = c;
  if (written < n) {
    cell[int64_t(written) * stride] = fxMul(int32_t(b - int64_t(fxCeil(b) - 1) * 65536), c);
    ++written;
  }
  return written;
}

namespace {

// The box of a figure with centre (cx, cy) and half extents (ex, ey).
struct SCells {
  int32_t L, T, R, B;
  int32_t left, top, right, bottom;
};
SCells cellsOf(int32_t cx, int32_t cy, int32_t ex, int32_t ey) {
  SCells c{};
  c.left = cx - ex;
  c.right = cx + ex;
  c.top = cy - ey;
  c.bottom = cy + ey;
  c.L = fxFloor(c.left);
  c.T = fxFloor(c.top);
  c.R = fxCeil(c.right) - 1;
  c.B = fxCeil(c.bottom) - 1;
  return c;
}

// The coverage of a row (or column) t of the box across the spans' direction.
int32_t crossCoverage(int32_t t, int32_t first, int32_t last, int32_t lo, int32_t hi) {
  if (t == first) return int32_t((int64_t(first) + 1) * 65536 - lo);
  if (t == last && last > first) return int32_t(hi - int64_t(last) * 65536);
  return 65536;
}

// The cell pointer and room of a span starting at position a, or null.
int32_t* startCell(SFxMap& m, bool alongRows, int32_t line, int32_t a, int32_t first, int32_t& room) {
  const int32_t len = alongRows ? m.W : m.H;
  const int32_t other = alongRows ? m.H : m.W;
  const int32_t s = fxFloor(a) - first;
  if (line < 0 || line >= other || s < 0 || s >= len) return nullptr;
  room = len - s;
  return alongRows ? &m.at(s, line) : &m.at(line, s);
}

// The values of one span along its line: a single cell at the span's middle; otherwise
// the first at the middle of its covered part, pixel centres, the last likewise.
template <typename F>
void walkRadius(int32_t* cell, int32_t stride, int32_t room, int32_t x1, int32_t x2, F value) {
  const int32_t cells = fxCeil(x2) - fxFloor(x1);
  if (cells <= 1) {
    *cell = value((int64_t(x1) + x2) / 2);
    return;
  }
  int32_t k = 0;
  const int64_t edge = int64_t(fxFloor(x1) + 1) * 65536;
  cell[0] = value((x1 + edge) / 2);
  for (k = 1; k < cells - 1 && k < room; ++k) cell[int64_t(k) * stride] = value(edge + int64_t(k - 1) * 65536 + 32768);
  if (k < room) cell[int64_t(k) * stride] = value((int64_t(fxCeil(x2) - 1) * 65536 + x2) / 2);
}

float px(int64_t fx) {
  return float(fx) / 65536.0f;
}

// A figure with centre (cx, cy) and half extents (ex, ey), named along the spans (a) and
// across them (b): along columns everything is the same with x and y exchanged.
struct SSpanFrame {
  SCoverOrigin o;
  bool alongRows;
  int32_t ca, cb, ea, eb;
  int32_t firstA, firstB, lastB, loB, hiB, stride;
};
SSpanFrame spanFrame(const SFxMap& m, int32_t cx, int32_t cy, int32_t ex, int32_t ey, bool alongRows) {
  const SCells c = cellsOf(cx, cy, ex, ey);
  SSpanFrame f{};
  f.o = {fxFloor(cx) - c.L, fxFloor(cy) - c.T};
  f.alongRows = alongRows;
  f.ca = alongRows ? cx : cy;
  f.cb = alongRows ? cy : cx;
  f.ea = alongRows ? ex : ey;
  f.eb = alongRows ? ey : ex;
  f.firstA = alongRows ? c.L : c.T;
  f.firstB = alongRows ? c.T : c.L;
  f.lastB = alongRows ? c.B : c.R;
  f.loB = alongRows ? c.top : c.left;
  f.hiB = alongRows ? c.bottom : c.right;
  f.stride = alongRows ? 1 : m.W;
  return f;
}

// The covered area of a figure whose chord on the line at offset d across the spans runs
// from lo to hi about the centre; extent says false where the line misses the figure. A
// figure thinner than a pixel along the spans is a single span of half coverage.
template <typename Extent>
SCoverOrigin coverArea(SFxMap& m, const SSpanFrame& f, Extent extent) {
  SCoverOrigin o = f.o;
  int32_t room = 0;
  if (f.ea < 32768) {
    (f.alongRows ? o.oy : o.ox) = 0;
    if (int32_t* cell = startCell(m, f.alongRows, 0, f.ca - f.ea, f.firstA, room))
      spanCoverage(cell, f.stride, room, f.ca - f.ea, f.ca + f.ea, 32768);
    return o;
  }
  for (int32_t t = f.firstB; t <= f.lastB; ++t) {
    const float d = (float(t) + 0.5f) - px(f.cb);
    int32_t lo = 0, hi = 0;
    if (!extent(d, lo, hi)) continue;
    if (int32_t* cell = startCell(m, f.alongRows, t - f.firstB, f.ca + lo, f.firstA, room))
      spanCoverage(cell, f.stride, room, f.ca + lo, f.ca + hi, crossCoverage(t, f.firstB, f.lastB, f.loB, f.hiB));
  }
  return o;
}

}  // namespace

SCoverOrigin circleArea(SFxMap& m, int32_t cx, int32_t cy, int32_t r, bool alongRows) {
  const float rp = px(r);
  return coverArea(m, spanFrame(m, cx, cy, r, r, alongRows), [&](float d, int32_t& lo, int32_t& hi) {
    const float q = rp * rp - d * d;
    if (!(q > 0.0f)) return false;
    hi = roundEvenSat(std::sqrt(q) * 65536.0f);
    lo = -hi;
    return true;
  });
}

SCoverOrigin circleRadius(SFxMap& m, int32_t cx, int32_t cy, int32_t r, bool alongRows) {
  const SSpanFrame f = spanFrame(m, cx, cy, r, r, alongRows);
  SCoverOrigin o = f.o;
  const int32_t ca = f.ca;
  const float rp = px(r);
  auto valueAt = [&](float d) {
    return [=](int64_t x) { return roundEvenSat(std::sqrt(px(x - ca) * px(x - ca) + d * d) / rp * 65536.0f); };
  };
  int32_t room = 0;
  if (r < 32768) {
    (alongRows ? o.oy : o.ox) = 0;
    if (int32_t* cell = startCell(m, alongRows, 0, ca - r, f.firstA, room))
      walkRadius(cell, f.stride, room, ca - r, ca + r, valueAt(0.0f));
    return o;
  }
  for (int32_t t = f.firstB; t <= f.lastB; ++t) {
    const float d = (float(t) + 0.5f) - px(f.cb);
    const float q = rp * rp - d * d;
    if (!(q > 0.0f)) continue;
    const int32_t hw = roundEvenSat(std::sqrt(q) * 65536.0f);
    if (int32_t* cell = startCell(m, alongRows, t - f.firstB, ca - hw, f.firstA, room))
      walkRadius(cell, f.stride, room, ca - hw, ca + hw, valueAt(d));
  }
  return o;
}

namespace {

// The chord of the ellipse on a line at offset d across the spans, relative to the centre.
bool ellipseExtent(const SEllipseParam& e, bool alongRows, float d, int32_t& lo, int32_t& hi) {
  const float Q = alongRows ? e.AA : e.CC;
  const float D = -e.det * d * d + 4.0f * Q * e.DD;
  if (!(D >= 0.0f)) return false;
  const float s = std::sqrt(D);
  lo = roundEvenSat((-e.BB * d - s) / (2.0f * Q) * 65536.0f);
  hi = roundEvenSat((-e.BB * d + s) / (2.0f * Q) * 65536.0f);
  return true;
}

}  // namespace

SCoverOrigin ellipseArea(SFxMap& m, int32_t cx, int32_t cy, const SEllipseParam& e, bool alongRows) {
  const int32_t ew = roundEvenSat(e.w * 65536.0f), eh = roundEvenSat(e.h * 65536.0f);
  const SSpanFrame f = spanFrame(m, cx, cy, ew, eh, alongRows);
  return coverArea(m, f, [&](float d, int32_t& lo, int32_t& hi) {
    return std::fabs(d) < px(f.eb) && ellipseExtent(e, alongRows, d, lo, hi);
  });
}

SCoverOrigin ellipseRadius(SFxMap& m, int32_t cx, int32_t cy, const SEllipseParam& e, bool alongRows) {
  const int32_t ew = roundEvenSat(e.w * 65536.0f), eh = roundEvenSat(e.h * 65536.0f);
  const SSpanFrame f = spanFrame(m, cx, cy, ew, eh, alongRows);
  SCoverOrigin o = f.o;
  const int32_t ca = f.ca, cb = f.cb, eb = f.eb, firstA = f.firstA, firstB = f.firstB, lastB = f.lastB;
  const int32_t stride = f.stride;
  int32_t room = 0;
  if (ew <= 32768) {
    (alongRows ? o.oy : o.ox) = 0;
    auto v = [&](int64_t x) { return roundEvenSat(std::fabs(px(x - ca)) * e.IR * 65536.0f); };
    if (int32_t* cell = startCell(m, alongRows, 0, ca - ew, firstA, room)) walkRadius(cell, stride, room, ca - ew, ca + ew, v);
    return o;
  }
  for (int32_t t = firstB; t <= lastB; ++t) {
    const float d = (float(t) + 0.5f) - px(cb);
    int32_t lo = 0, hi = 0;
    if (!(std::fabs(d) < px(eb)) || !ellipseExtent(e, alongRows, d, lo, hi)) continue;
    int32_t* cell = startCell(m, alongRows, t - firstB, ca + lo, firstA, room);
    if (!cell) continue;
    // The value at a point relative to the centre: turned back, stretched by the
    // flatness, and measured against the radius.
    auto v = [&](int64_t rel) {
      const float x = alongRows ? px(rel) : d, y = alongRows ? d : px(rel);
      const float u = x * e.cn - y * e.sn, w = (x * e.sn + y * e.cn) * e.IFlat;
      const int32_t r = roundEvenSat(std::sqrt(u * u + w * w) * e.IR * 65536.0f);
      return r > 65536 ? 65536 : r;
    };
    // Pixel edges in centre-relative terms: the first pixel's left edge is a.
    const int64_t a = int64_t(fxFloor(ca + lo)) * 65536 - ca;
    const int32_t cells = fxCeil(ca + hi) - fxFloor(ca + lo);
    if (cells <= 1) {
      *cell = v((a + hi) / 2);
      continue;
    }
    cell[0] = v(a + 32768);
    int32_t k = 1;
    for (; k < cells - 1 && k < room; ++k) cell[int64_t(k) * stride] = v(a + int64_t(k) * 65536 + 32768);
    if (k < room) cell[int64_t(k) * stride] = v((a + int64_t(cells - 1) * 65536 + hi) / 2);
  }
  return o;
}

}  // namespace zv
