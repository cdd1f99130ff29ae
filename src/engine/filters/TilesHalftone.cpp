// The tiles generator (squares or triangles in two or three colours) and the colour
// halftone (a screen of round dots per channel on its own turned grid).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "filters/FilterKernels.h"
#include "filters/FilterSampling.h"
#include "filters/FilterUtil5.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"
#include "pixels/PixelMemory.h"

namespace zv {

namespace {

// The record's shape, colour count and size, each checked: a colour count past three
// would read colours the record does not hold, a size below 8 is not a tile.
const sFltObj4* tilesRecord(const sFlt4Params* p, const void* obj, int32_t len, int32_t& n, int32_t& s) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return nullptr;
  const sFltObj4* r = static_cast<const sFltObj4*>(obj);
  if (r->data0.b(0) > 1 || r->data0.b(1) > 1 || r->data0.w1() < 8) return nullptr;
  n = r->data0.b(1) + 2;
  s = r->data0.w1();
  return r;
}

// What both tile shapes paint with: the record's colour count, size and colours, the
// pixel writer and the target clipped to the layer (empty when nothing is to be painted).
struct STilesSetup {
  int32_t n, s;
  sBGRA colour[3];
  fptrPixelPut4core put;
  sRect d;
  bool empty;
};
bool tilesSetup(const sFlt4Params* p, const void* obj, int32_t len, STilesSetup& t) {
  const sFltObj4* r = tilesRecord(p, obj, len, t.n, t.s);
  if (!r) return false;
  t.colour[0] = sBGRA::fromU32(uint32_t(r->data1.all()));
  t.colour[1] = sBGRA::fromU32(uint32_t(r->data2.all()));
  t.colour[2] = sBGRA::fromU32(uint32_t(r->data3.all()));
  t.put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  t.d = p->dstRect;
  t.empty = !intersectRect(t.d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()}));
  return true;
}

}  // namespace

bool squareTilesKernel(sFlt4Params* p, const void* obj, int32_t len) {
  STilesSetup tiles;
  if (!tilesSetup(p, obj, len, tiles)) return false;
  if (tiles.empty) return true;
  const auto& [n, s, colour, put, d, empty] = tiles;
  const sRect& mr = p->maskRect;
  const int32_t cols = int32_t(std::ceil(double(mr.x1 - mr.x0) / s));
  const int32_t rows = int32_t(std::ceil(double(mr.y1 - mr.y0) / s));
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t col = 0; col < cols; ++col) {
      sRect t{mr.x0 + col * s, mr.y0 + row * s, mr.x0 + (col + 1) * s, mr.y0 + (row + 1) * s};
      if (!intersectRect(t, d)) continue;
      sBGRA c = colour[(row + col) % n];
      const int32_t opacity = c.A;
      c.A = 255;
      for (int32_t y = t.y0; y < t.y1; ++y)
        for (int32_t x = t.x0; x < t.x1; ++x) {
          const int32_t m = maskWeightAt(p, x, y);
          if (m <= 0) continue;
          const int32_t w = m * opacity / 255;
          if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c.u32(), uint8_t(w));
        }
    }
  return true;
}

bool triangleTilesKernel(sFlt4Params* p, const void* obj, int32_t len) {
  STilesSetup tiles;
  if (!tilesSetup(p, obj, len, tiles)) return false;
  if (tiles.empty) return true;
  const auto& [n, s, colour, put, d, empty] = tiles;
  const sRect& mr = p->maskRect;
  const int32_t hH = int32_t(double(s) * 0.8660254 + 0.5);
  const float hw = float(s) / 2.0f;
  const int32_t cols = int32_t(std::ceil(double(mr.x1 - mr.x0) / s));
  const int32_t rows = int32_t(std::ceil(double(mr.y1 - mr.y0) / hH));
  for (int32_t row = 0; row < rows; ++row) {
    int32_t k = row % n;
    const bool even = row % 2 == 0;
    for (int32_t col = 0; col < cols; ++col) {
      const sBGRA A = colour[k];
      k = (k + 1) % n;
      const sBGRA B = colour[k];
      k = (k + 1) % n;
      const sBGRA C = colour[k];
      const int32_t cx0 = mr.x0 + col * s, cy0 = mr.y0 + row * hH;
      sRect cell{cx0, cy0, cx0 + s, cy0 + hH};
      if (!intersectRect(cell, mr)) continue;
      for (int32_t y = cell.y0; y < cell.y1; ++y) {
        const int32_t j = y - cy0;
        const float v = float(even ? j : hH - j - 1);
        for (int32_t x = cell.x0; x < cell.x1; ++x) {
          if (!isPointInRect(d, TPoint{x, y})) continue;
          const int32_t m = maskWeightAt(p, x, y);
          if (m <= 0) continue;
          const int32_t I = x - cx0;
          const float t =
              ((std::abs(hw - float(I)) + 0.5f) / float(s) + (v + 0.5f) * 0.5f / float(hH) - 0.5f) * float(s);
          const float N = std::clamp(t, 0.0f, 1.0f), O = 1.0f - N;
          float xr, xg, xb, xa;
          if (2 * I - 1 == s) {
            xa = (float(A.A) + float(C.A)) * 0.5f;
            xr = (float(A.R) + float(C.R)) * 0.5f, xg = (float(A.G) + float(C.G)) * 0.5f;
            xb = (float(A.B) + float(C.B)) * 0.5f;
          } else {
            const sBGRA X = float(I) >= hw ? C : A;
            xa = X.A, xr = X.R, xg = X.G, xb = X.B;
          }
          const float wB = float(B.A) * O / 255.0f, wX = xa * N / 255.0f;
          const float Wt = float(B.A) * O + xa * N;
          if (Wt == 0.0f || wB + wX == 0.0f) continue;
          const float inv = 1.0f / (wB + wX);
          const auto ch = [&](float b, float xc) {
            return uint8_t(std::clamp(int32_t((b * wB + xc * wX) * inv + 0.5f), 0, 255));
          };
          const sBGRA c{ch(B.B, xb), ch(B.G, xg), ch(B.R, xr), 255};
          const int32_t w = std::clamp(int32_t(float(m) * Wt / 255.0f + 0.5f), 0, 255);
          if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c.u32(), uint8_t(w));
        }
      }
    }
  }
  return true;
}

bool tilesKernel(sFlt4Params* p, const void* obj, int32_t len) {
  int32_t n, s;
  const sFltObj4* r = tilesRecord(p, obj, len, n, s);
  if (!r) return false;
  return r->data0.b(0) == 1 ? squareTilesKernel(p, obj, len) : triangleTilesKernel(p, obj, len);
}

// ---- colour halftone ----

namespace {

struct SHalftone {
  int32_t r;
  float vx[3][4], vy[3][4];  // step vectors per channel
};

bool halftoneSetup(const sFltObj4& rec, SHalftone& h) {
  h.r = rec.data0.all();
  // The dot size is the grid's radius: 0 would walk a spiral without end.
  if (h.r < 1 || h.r > 4096) return false;
  const int32_t angles[3] = {rec.data3.all(), rec.data2.all(), rec.data1.all()};  // blue, green, red
  const float len = float(h.r) * 2.0f / std::sqrt(2.0f);
  for (int c = 0; c < 3; ++c) {
    int32_t a = angles[c] % 360;
    if (a < 0) a += 90;
    for (int s = 0; s < 4; ++s) {
      const float t = float(double(a + 90 * s) * std::numbers::pi / 180.0);
      h.vx[c][s] = std::cos(t) * len;
      h.vy[c][s] = std::sin(t) * len;
    }
  }
  return true;
}

// Walks the square spiral of one channel from the centre of the filter rectangle,
// calling dot(cx, cy) at each step.
template <class Dot>
void walkDots(const sFlt4Params* p, const SHalftone& h, int c, Dot dot) {
  const sRect& mr = p->maskRect;
  const float w = float(mr.x1 - mr.x0), ht = float(mr.y1 - mr.y0);
  float x = float(mr.x0) + w / 2.0f, y = float(mr.y0) + ht / 2.0f;
  const int32_t L = int32_t(std::ceil(std::sqrt(w * w + ht * ht) * std::sqrt(2.0f) / float(h.r))) + 2;
  for (int32_t s = 0; s < L; ++s) {
    const float dx = h.vx[c][s % 4], dy = h.vy[c][s % 4];
    for (int32_t k = 0; k < s / 2 + 1; ++k) {
      dot(x, y);
      x += dx, y += dy;
    }
  }
}

// The box of a dot cut to the filter rectangle; false when nothing is left.
bool dotBox(const sFlt4Params* p, float cx, float cy, int32_t r, sRect& box, int32_t* half) {
  box = {int32_t(cx - float(r)), int32_t(cy - float(r)), int32_t(std::ceil(cx + float(r))),
         int32_t(std::ceil(cy + float(r)))};
  if (half) *half = (box.x1 - box.x0) / 2;
  return intersectRect(box, p->maskRect);
}

uint8_t channelOf(uint32_t px, int c) {
  return uint8_t(px >> (8 * c));
}

void lowerChannel(sBGRA* px, int c, int32_t k) {
  uint8_t* b = reinterpret_cast<uint8_t*>(px) + c;
  *b = uint8_t(std::max(0, int32_t(*b) - k));
}

// One channel of the channel-thread kernel into the working image.
void halftoneChannel(const sFlt4Params* p, TMTC& work, const TMTC& src, const SHalftone& h, int c) {
  walkDots(p, h, c, [&](float cx, float cy) {
    sRect box;
    int32_t e;
    if (!dotBox(p, cx, cy, h.r, box, &e)) return;
    const int32_t v = channelOf(averageRectColor(src, box), c);
    const float level = float(e * (255 - v));
    const float R2 = (level / 255.0f) * (level / 255.0f);
    if (!intersectRect(box, p->dstRect) || !intersectRect(box, rectOfSize(work.size()))) return;
    for (int32_t y = box.y0; y < box.y1; ++y)
      for (int32_t x = box.x0; x < box.x1; ++x) {
        const float ax = std::abs(float(x) - cx) - 0.5f, ay = std::abs(float(y) - cy) - 0.5f;
        const float A = ax * ax + ay * ay;
        if (!(A < R2)) continue;
        const int32_t k = std::clamp(int32_t(level) - int32_t(std::nearbyint(std::sqrt(A) * 255.0f)), 0, 255);
        lowerChannel(work.pixel(x, y), c, k);
      }
  });
}

}  // namespace

bool halftoneKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return false;
  SHalftone h;
  if (!halftoneSetup(*static_cast<const sFltObj4*>(obj), h)) return false;
  const std::unique_ptr<TMTC> src = flatFlowCopy(p);
  // No room for the working copies: a failure the command tells as lack of memory, never a
  // success that left the layer as it was while its event and undo step were kept.
  if (!src->isEnable()) return pixmem::noRoomForWork();
  TMTC copy(*src), work(src->width(), src->height());
  if (!copy.isEnable() || !work.isEnable()) return pixmem::noRoomForWork();
  work.fillAll(0xFFFFFFFFu);
  if (CPUCount() >= 3) {
    TFilterThreadManager m;
    for (int c = 0; c < 3; ++c)
      if (!m.add([&, c] { halftoneChannel(p, work, *src, h, c); })) return false;
    if (!m.execute()) return false;
  } else {
    for (int c = 0; c < 3; ++c) halftoneChannel(p, work, *src, h, c);
  }
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize(copy.size()))) return true;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = maskWeightAt(p, x, y);
      if (m > 0) blendPixel(copy.pixel(x, y), work.pixel(x, y)->u32(), uint8_t(m));
    }
  sPos dp{0, 0};
  sBox all{0, 0, copy.width(), copy.height()};
  p->layerTC->bltFrom(copy, dp, all, 255);
  return true;
}

}  // namespace zv
