#include "pixels/channelDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pixels/pixelPut.h"

namespace zv {

namespace {

// Float to integer toward zero. Coordinates far outside any image saturate, so a
// wild value clips like any other instead of overflowing; NaN counts as 0.
int32_t ftrunc(float v) {
  constexpr float kLim = 1073741824.0f;  // 2^30
  if (v != v) return 0;
  if (v >= kLim) return 1 << 30;
  if (v <= -kLim) return -(1 << 30);
  return int32_t(v);
}

uint8_t sat8(int64_t v) {
  return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v);
}

// ---- Discs on the 1/5 pixel grid -------------------------------------------

bool insideGrid(int64_t u, int64_t w, int64_t g) {
  return u * u + w * w < g;
}

// Of the 25 points (u + i, w + j), i, j in 0..4, those strictly inside.
int32_t count25(int64_t u, int64_t w, int64_t g) {
  int32_t c = 0;
  for (int64_t j = 0; j < 5; ++j)
    for (int64_t i = 0; i < 5; ++i) c += insideGrid(u + i, w + j, g);
  return c;
}

// Calls fn(x, y, interior, C, u, w) for every pixel of the disc inside the channel.
// Pixels are classified by their four corners first so that only edge pixels pay
// for the 25 samples; small discs (r <= 3) treat every pixel as an edge pixel.
template <class Fn>
void walkDisc5(const TChannel& ch, float mx, float my, float r, bool countEdges, Fn fn) {
  if (!(r > 0) || !ch.isEnable()) return;
  const int32_t x0 = std::max(ftrunc(mx - r), 0), x1 = std::min(ftrunc(mx + r), ch.width() - 1);
  const int32_t y0 = std::max(ftrunc(my - r), 0), y1 = std::min(ftrunc(my + r), ch.height() - 1);
  const int64_t cx5 = ftrunc(mx * 5), cy5 = ftrunc(my * 5), r5 = ftrunc(r * 5), g = r5 * r5;
  const bool classify = r > 3;
  for (int32_t y = y0; y <= y1; ++y) {
    const int64_t w = int64_t(y) * 5 - cy5;
    for (int32_t x = x0; x <= x1; ++x) {
      const int64_t u = int64_t(x) * 5 - cx5;
      if (classify) {
        const int n = insideGrid(u, w, g) + insideGrid(u + 5, w, g) + insideGrid(u, w + 5, g) +
                      insideGrid(u + 5, w + 5, g);
        if (n == 4) {
          fn(x, y, true, 25, u, w);
          continue;
        }
        if (n == 0) continue;
      }
      fn(x, y, false, countEdges ? count25(u, w, g) : 0, u, w);
    }
  }
}

// ---- Spans -------------------------------------------------------------------

// Puts u at every pixel of [from, to] along one line of the channel, where at(i)
// gives the byte of pixel i; raise-only keeps bytes already at least u.
template <class At, class Put>
void antiSpan(float a1, float a2, int32_t limit, int32_t v, bool ifAboveOnly, At at, Put put) {
  const int32_t c64 = ftrunc((a1 + a2) / 2 * 64), h64 = ftrunc((a2 - a1) / 2 * 64);
  const int32_t from = std::max(ftrunc(a1 - 1), 0), to = std::min(ftrunc(a2 + 1), limit - 1);
  for (int32_t i = from; i <= to; ++i) {
    const uint8_t u = uint8_t(spanCoverage(c64, i, v, h64));
    if (ifAboveOnly && *at(i) >= u) continue;
    put(i, u);
  }
}

// ---- Polygons ------------------------------------------------------------------

struct Crossing {
  float pos;
  float slope;
  bool corrected;  // the end moves inwards by half the slope
};

// One pass of the filler. Lines run along axis a (rows: a = y); crossings are
// measured along b. Every line from lo to hi gets the spans between paired crossings.
template <class Draw>
void polygonPass(const std::vector<sPos>& pts, bool rows, int32_t lo, int32_t hi, float limit, Draw draw) {
  std::vector<Crossing> cr;
  const size_t edges = pts.size() - 1;
  for (int32_t line = lo; line <= hi; ++line) {
    cr.clear();
    for (size_t k = 0; k < edges; ++k) {
      float a0 = float(rows ? pts[k].y : pts[k].x), a1 = float(rows ? pts[k + 1].y : pts[k + 1].x);
      const float b0 = float(rows ? pts[k].x : pts[k].y), b1 = float(rows ? pts[k + 1].x : pts[k + 1].y);
      if (a0 == a1) continue;
      // The lower end of the edge is open, so a vertex shared by two edges counts once.
      if (a0 > a1)
        a0 -= 0.01f;
      else
        a1 -= 0.01f;
      const float aMin = std::min(a0, a1), aMax = std::max(a0, a1);
      float sum = 0;
      int met = 0;
      for (int s = 0; s < 4; ++s) {
        const float sub = float(line) + float(s) * 0.25f;
        if (sub < aMin || sub > aMax) continue;
        sum += b0 + (sub - a0) * (b1 - b0) / (a1 - a0);
        ++met;
      }
      if (met == 0) continue;
      const float da = std::fabs(a1 - a0), db = std::fabs(b1 - b0);
      // Edges that run more along the line than across it cover part of the end
      // pixel only; half their slope pulls the end back.
      cr.push_back({sum / float(met), db / da, db >= da});
    }
    std::stable_sort(cr.begin(), cr.end(),
                     [](const Crossing& l, const Crossing& r) { return l.pos < r.pos; });
    for (size_t i = 0; i + 1 < cr.size(); i += 2) {
      float l = std::max(cr[i].pos, 0.0f), r = std::min(cr[i + 1].pos, limit);
      if (cr[i].corrected) l += cr[i].slope / 2;
      if (cr[i + 1].corrected) r -= cr[i + 1].slope / 2;
      if (r > l) draw(l, r, line);
    }
  }
}

// Calls step(first, last) for every run of bytes, along one line of n bytes, for
// which inRun holds; at(i) gives byte i.
template <class At, class InRun, class Step>
void walkRuns(int32_t n, At at, InRun inRun, Step step) {
  int32_t i = 0;
  while (i < n) {
    if (!inRun(*at(i))) {
      ++i;
      continue;
    }
    int32_t e = i;
    while (e + 1 < n && inRun(*at(e + 1))) ++e;
    step(i, e);
    i = e + 1;
  }
}

// Walks every row, then every column, of the channel with walkRuns.
template <class InRun, class Mark>
void walkRowsThenColumns(TChannel& ch, InRun inRun, Mark mark) {
  const int32_t w = ch.width(), h = ch.height();
  for (int32_t y = 0; y < h; ++y) {
    auto at = [&](int32_t i) { return ch.byteAt(i, y); };
    walkRuns(w, at, inRun, [&](int32_t s, int32_t e) {
      if (s != 0) mark(at(s));
      if (e != w - 1) mark(at(e));
    });
  }
  for (int32_t x = 0; x < w; ++x) {
    auto at = [&](int32_t i) { return ch.byteAt(x, i); };
    walkRuns(h, at, inRun, [&](int32_t s, int32_t e) {
      if (s != 0) mark(at(s));
      if (e != h - 1) mark(at(e));
    });
  }
}

}  // namespace

int32_t spanCoverage(int32_t c64, int32_t px, int32_t v, int32_t h64) {
  const int64_t p0 = int64_t(px) * 64, c = c64, h = h64;
  const int64_t e = c - p0;
  if ((e < 0 ? -e : e) + 64 < h) return v;
  // Sub-positions p0 + i with |p0 + i - c| < h: c - h < p0 + i < c + h.
  const int64_t lo = std::max<int64_t>(0, c - h - p0 + 1), hi = std::min<int64_t>(63, c + h - p0 - 1);
  const int64_t n = hi >= lo ? hi - lo + 1 : 0;
  return int32_t((n * v) >> 6);
}

void setInteriorFull(uint8_t* p, bool edge) {
  if (!edge) *p = 255;
}

// ---- Discs -------------------------------------------------------------------

void TChannel::exDrawCircle8(const SPutContext& k, float mx, float my, float r, uint8_t color, float alpha,
                             bool antialias, bool ifAboveOnly) {
  const fptrChannelPixelFunc pix = k.channelPixel;
  if (!pix) return;
  const uint8_t a255 = sat8(ftrunc(alpha * 255)), vAll = sat8(ftrunc(float(color) * alpha));
  walkDisc5(*this, mx, my, r, antialias,
            [&](int32_t x, int32_t y, bool interior, int32_t c, int64_t, int64_t) {
              const uint8_t wt = interior || !antialias ? a255 : uint8_t(a255 * c / 25);
              const uint8_t raiseTo = interior ? vAll : wt;
              if (!ifAboveOnly || (!interior && !antialias))
                pix(k, this, x, y, wt, color);
              else if (*byteAt(x, y) < raiseTo)
                pix(k, this, x, y, 255, raiseTo);
            });
}

void TChannel::zv11_DrawCircle(float mx, float my, float r, uint8_t color, float alpha, bool ifAboveOnly,
                               bool doSmooth) {
  const int64_t vAll = sat8(ftrunc(float(color) * alpha));
  const int64_t r5 = ftrunc(r * 5), g = r5 * r5;
  walkDisc5(
      *this, mx, my, r, true, [&](int32_t x, int32_t y, bool interior, int32_t c, int64_t u, int64_t w) {
        // The radial fall-off is taken at the pixel's first sample. With g = 0 no
        // sample is inside and the pixel gets nothing anyway.
        const int64_t o = doSmooth && g > 0 ? std::max<int64_t>(0, 255 - ((u * u + w * w) * 255) / g) : 0;
        uint8_t* p = byteAt(x, y);
        if (interior) {
          const uint8_t a = uint8_t(doSmooth ? (vAll * o) / 256 : vAll);
          if (!ifAboveOnly || *p < a) zv11_PixelPut(x, y, a, 255);
          return;
        }
        const uint8_t b = uint8_t(doSmooth ? (vAll * o * c) / 6400 : (vAll * c) / 25);
        if (!ifAboveOnly)
          zv11_PixelPut(x, y, color, b);
        else if (*p < b)
          zv11_PixelPut(x, y, b, 255);
      });
}

// ---- Spans -------------------------------------------------------------------

void TChannel::zv61DrawAntiXLine(float x1, float x2, int32_t y, uint8_t color, float alpha,
                                 bool ifAboveOnly) {
  if (!isEnable() || !inRange(y, 0, m_dwHeight - 1)) return;
  antiSpan(
      x1, x2, m_dwWidth, sat8(ftrunc(float(color) * alpha)), ifAboveOnly,
      [&](int32_t i) { return byteAt(i, y); }, [&](int32_t i, uint8_t u) { zv11_PixelPut(i, y, u, 255); });
}

void TChannel::zv61DrawAntiYLine(float y1, float y2, int32_t x, uint8_t color, float alpha,
                                 bool ifAboveOnly) {
  if (!isEnable() || !inRange(x, 0, m_dwWidth - 1)) return;
  antiSpan(
      y1, y2, m_dwHeight, sat8(ftrunc(float(color) * alpha)), ifAboveOnly,
      [&](int32_t i) { return byteAt(x, i); }, [&](int32_t i, uint8_t u) { zv11_PixelPut(x, i, u, 255); });
}

void TChannel::exDrawAntiXLine(const SPutContext& k, float mx, float my, float r, uint8_t, float alpha, bool) {
  const fptrChannelPixelFunc pix = k.channelPixel;
  const int32_t y = ftrunc(my);
  if (!pix || !isEnable() || !inRange(y, 0, m_dwHeight - 1)) return;
  const int32_t c64 = ftrunc(mx * 64), h64 = ftrunc(r * 64), v = sat8(ftrunc(alpha * 255));
  const int32_t from = std::max(ftrunc(mx - r), 0), to = std::min(ftrunc(mx + r), m_dwWidth - 1);
  for (int32_t x = from; x <= to; ++x) {
    const uint8_t u = uint8_t(spanCoverage(c64, x, v, h64));
    if (*byteAt(x, y) < u) pix(k, this, x, y, 255, u);
  }
}

void TChannel::exDrawAntiYLine(const SPutContext& k, float mx, float my, float r, uint8_t, float alpha, bool) {
  const fptrChannelPixelFunc pix = k.channelPixel;
  const int32_t x = ftrunc(mx);
  if (!pix || !isEnable() || !inRange(x, 0, m_dwWidth - 1)) return;
  const int32_t c64 = ftrunc(my * 64), h64 = ftrunc(r * 64), v = sat8(ftrunc(alpha * 255));
  const int32_t from = std::max(ftrunc(my - r), 0), to = std::min(ftrunc(my + r), m_dwHeight - 1);
  for (int32_t y = from; y <= to; ++y) {
    const uint8_t u = uint8_t(spanCoverage(c64, y, v, h64));
    if (*byteAt(x, y) < u) pix(k, this, x, y, 255, u);
  }
}

// ---- Polygons and lines ----------------------------------------------------------

void TChannel::DrawPolyRect(const sPos* p, int32_t num) {
  if (!isEnable() || p == nullptr || num < 4) return;
  std::vector<sPos> pts(p, p + num);
  // Repeated points make zero-length edges; fewer than 4 points left cannot close a triangle.
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 4) return;

  int32_t minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (const sPos& q : pts) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  minX = std::max(minX, 0);
  minY = std::max(minY, 0);
  maxX = std::min(maxX, m_dwWidth);
  maxY = std::min(maxY, m_dwHeight);

  // Both passes only raise: the rows anti-alias the left and right sides, the
  // columns the top and bottom, and the interior ends at 255 from either.
  polygonPass(pts, true, minY, maxY, float(m_dwWidth),
              [&](float l, float r, int32_t y) { zv61DrawAntiXLine(l, r, y, 255, 1.0f, true); });
  polygonPass(pts, false, minX, maxX, float(m_dwHeight),
              [&](float t, float b, int32_t x) { zv61DrawAntiYLine(t, b, x, 255, 1.0f, true); });
}

void TChannel::DrawPolygon(sPos* p, int32_t num) {
  if (p == nullptr || num < 1) return;
  p[num] = p[0];
  DrawPolyRect(p, num + 1);
}

void TChannel::drawPattern(const SPutContext& k, float ofsX, float ofsY, float w, float h, float pitX, float pitY,
                           float r) {
  // A pitch that does not move the position would never end the walk.
  if (!(pitX > 0) || !(pitY > 0) || !isEnable()) return;
  const float wLim = clampSingle(w, 2, float(m_dwWidth)), hLim = clampSingle(h, 2, float(m_dwHeight));
  for (float y = ofsY; y <= hLim; y += pitY) {
    for (float x = ofsX; x <= wLim; x += pitX) {
      exDrawCircle8(k, x, y, r, 255, 1.0f, true, false);
      if (x + pitX == x) break;
    }
    if (y + pitY == y) break;
  }
}

// ---- Shape operations ------------------------------------------------------------

void TChannel::makeInflateNA(uint8_t vIn) {
  for (int32_t y = 0; y < m_dwHeight; ++y) {
    uint8_t* row = rowAddr(y);
    for (int32_t x = 0; x < m_dwWidth; ++x)
      if (row[x] != 0) row[x] = vIn;
  }
}

void TChannel::makeInflate(uint8_t vIn, uint8_t vEdge) {
  makeInflateNA(vIn);
  // Rows first, then columns over the result: the columns also reach the bytes
  // above and below the new row edges, which grows the shape diagonally.
  walkRowsThenColumns(
      *this, [](uint8_t b) { return b == 0; }, [&](uint8_t* b) { *b = vEdge; });
}

void TChannel::makeInflateAA(uint8_t vIn) {
  makeInflate(vIn, 42);
  walkRowsThenColumns(
      *this, [&](uint8_t b) { return b != vIn; }, [](uint8_t* b) { *b = *b > 212 ? 255 : uint8_t(*b + 42); });
}

bool TChannel::modifyEdge(sBox& box, fptrModifyPixel1 fnModify) {
  if (!isEnable() || fnModify == nullptr || !clipping(box)) return false;
  const int32_t w = m_dwWidth, h = m_dwHeight;
  for (int32_t y = box.y; y < box.y + box.h; ++y) {
    for (int32_t x = box.x; x < box.x + box.w; ++x) {
      uint8_t* p = byteAt(x, y);
      if (*p == 0) continue;
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || *byteAt(x - 1, y) == 0 ||
                        *byteAt(x + 1, y) == 0 || *byteAt(x, y - 1) == 0 || *byteAt(x, y + 1) == 0;
      fnModify(p, edge);
    }
  }
  return true;
}

}  // namespace zv
