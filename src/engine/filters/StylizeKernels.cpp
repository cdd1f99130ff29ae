// Solarization, emboss and find edges, and the mirrors and half turn of the filter
// rectangle that older recordings replay.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "filters/EmbossRows.h"
#include "filters/FilterKernels.h"
#include "filters/FilterRowPut.h"
#include "filters/FilterSampling.h"
#include "filters/PixelSamplers.h"
#include "pixels/ScaleImage.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

bool solarizationKernel(sFlt4Params* p, const void*, int32_t len) {
  if (!isValidFlt4Params(p) || len != 0) return false;
  SChannelTable t;
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = uint8_t(std::min(i, 255 - i));
    t.e[i] = sBGRA{v, v, v, uint8_t(i)};
  }
  return applyChannelTable(p, t, true);
}

bool embossKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return false;
  const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
  const int32_t angle = r.data0.all();
  const float height = r.data1.asFloat();
  if (!std::isfinite(height)) return false;
  const float k = float(r.data2.all()) / 100.0f;
  int32_t ox[2], oy[2];
  for (int i = 0; i < 2; ++i) {
    const float t = float(double((int64_t(angle) + 180 * i) % 360) * std::numbers::pi / 180.0);
    const float cx = float(std::cos(double(t)) * double(height) / 2.0);
    const float cy = float(std::sin(double(t)) * double(height) / 2.0);
    // Offsets far beyond the image sample its edge; keep them inside 32 bits.
    ox[i] = int32_t(std::clamp(std::nearbyint(double(cx) * 65536.0), -1e9, 1e9)) + 32768;
    oy[i] = int32_t(std::clamp(std::nearbyint(double(cy) * 65536.0), -1e9, 1e9)) + 32768;
  }
  sRect d;
  if (!workRect(p, d)) return true;
  const sSize ws = layerWorkSize(p);
  // The flow itself is read when it is exactly the work size (its usual shape); a
  // larger flow is cut to it first.
  std::unique_ptr<TMTC> cut;
  const TMTC* flow = p->flowTC;
  if (flow->width() != ws.x || flow->height() != ws.y) {
    cut = flatFlowCopy(p);
    if (!cut->isEnable()) return false;
    flow = cut.get();
  }
  const int32_t w = flow->width(), h = flow->height();
  CScaleImageTMTC sampler(flow, nullptr);
  const sRect bounds{0, 0, int32_t(std::min<int64_t>(int64_t(w) << 16, INT32_MAX)),
                     int32_t(std::min<int64_t>(int64_t(h) << 16, INT32_MAX))};
  auto ch = [k](uint8_t a, uint8_t b) {
    const float v = float(int32_t(a) - int32_t(b)) * k + 127.5f;
    return uint8_t(std::clamp(std::trunc(v), 0.0f, 255.0f));
  };
  // Any target: two faded samples through the sampler.
  auto sampled = [&](int32_t x, int32_t y) {
    sBGRA c[2];
    for (int i = 0; i < 2; ++i) {
      const int64_t sx = (int64_t(x) << 16) + ox[i], sy = (int64_t(y) << 16) + oy[i];
      samplePixelFade(c[i], sampler, lerpColorRGB, bounds,
                      TPoint{int32_t(std::clamp<int64_t>(sx, INT32_MIN, INT32_MAX)),
                             int32_t(std::clamp<int64_t>(sy, INT32_MIN, INT32_MAX))});
    }
    return sBGRA{ch(c[0].B, c[1].B), ch(c[0].G, c[1].G), ch(c[0].R, c[1].R), 255};
  };
  // Targets whose footprints lie wholly inside the picture take the rows of taps. Past
  // 16384 pixels the sampler's clamps may act inside too: such pictures take it throughout.
  std::vector<const sBGRA*> rows(size_t(h), nullptr);
  for (int32_t y = 0; y < h; ++y) rows[size_t(y)] = flow->pixel(0, y);
  SEmbossRow er{rows.data(), {embossTaps(ox[0] - 32768, oy[0] - 32768), embossTaps(ox[1] - 32768, oy[1] - 32768)}, k, h};
  int32_t dx0 = 0, dx1 = 0, dy0 = 0, dy1 = 0;
  for (const SEmbossTaps& t : er.taps)
    for (int32_t n = 0; n < t.n; ++n) {
      dx0 = std::min(dx0, t.dx[n]), dx1 = std::max(dx1, t.dx[n]);
      dy0 = std::min(dy0, t.dy[n]), dy1 = std::max(dy1, t.dy[n]);
    }
  const bool tapsFit = w <= 16384 && h <= 16384;
  // The columns whose taps lie inside the picture, and the rows of those targets.
  const int32_t xa = std::max(d.x0, -dx0), xb = std::max(xa, std::min(d.x1, w - dx1));
  CEmbossRows inner(er);
  const auto put = [](sBGRA* q, uint32_t c, uint8_t m) {
    if (m == 255)  // blendPixel at full weight: the colour, the alpha kept
      *q = sBGRA::fromU32((q->u32() & 0xFF000000u) | (c & 0x00FFFFFFu));
    else
      blendPixel(q, c, m);
  };
  // A tile at a time: a band of block rows by a strip of whole blocks, whose converted
  // source rows stay in the first-level cache. Within a tile a row at a time, each
  // source row read (and converted) once, and the source lines of the next row (or of
  // the next tile's first row) asked for while a row's sums run; at full weight a row
  // goes into the layer a block run at a time. (Asking for the layer's lines ahead as
  // well was slower.)
  struct Run {
    sBGRA* q;  // at the first row of the runs' block row
    int32_t x, n;
  };
  const bool full = p->fnEffectMask == effectMaskFull;
  const int32_t unit = std::max(p->layerTC->BlockUnitSize(), 1);
  const int32_t bandRows = 4 * unit, stripCols = std::max(unit, 512 / unit * unit);
  const auto blockEnd = [](int32_t v, int32_t u) { return (v / u + 1) * u; };  // v >= 0
  std::vector<Run> runs;
  SLines lines;
  std::vector<sBGRA> row(size_t(std::min(stripCols, d.x1 - d.x0)));
  for (int32_t by = d.y0; by < d.y1;) {
    const int32_t by1 = std::min(d.y1, blockEnd(by, bandRows));
    for (int32_t sx = d.x0; sx < d.x1;) {
      const int32_t sx1 = std::min(d.x1, blockEnd(sx, stripCols));
      const int32_t ta = std::max(sx, xa), tb = std::min(sx1, xb);
      const bool taps = tapsFit && ta < tb;
      if (taps) inner.columns(ta, tb);
      int32_t runsY = by;  // the row runs[] point at
      for (int32_t y = by; y < by1; ++y) {
        if (full && (y == by || y % unit == 0)) {
          // The block runs of this block row, each at row y of its block.
          runs.clear();
          for (int32_t x = sx; x < sx1;) {
            const int32_t e = std::min(sx1, blockEnd(x, unit));
            if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) runs.push_back({q, x, e - x});
            x = e;
          }
          runsY = y;
        }
        const bool next = y + 1 < by1;
        lines.n = 0;
        if (!next) {
          // The next tile's first row: the next strip of this band, or the next band.
          const int32_t ny = sx1 < d.x1 ? by : by1, nx0 = sx1 < d.x1 ? sx1 : d.x0;
          const int32_t nx1 = std::min(d.x1, blockEnd(nx0, stripCols));
          const int32_t na = std::max(nx0, xa), nb = std::min(nx1, xb);
          if (ny < d.y1 && tapsFit && na < nb && ny + dy0 >= 0 && ny + dy1 < h) inner.sourceLines(ny, na, nb, lines);
        }
        int32_t ia = sx, ib = sx;
        if (taps && y + dy0 >= 0 && y + dy1 < h) {
          ia = ta, ib = tb;
          inner.row(y, row.data() + (ta - sx), &lines, next);
        }
        for (int32_t x = sx; x < ia; ++x) row[size_t(x - sx)] = sampled(x, y);
        for (int32_t x = ib; x < sx1; ++x) row[size_t(x - sx)] = sampled(x, y);
        if (full)
          for (const Run& r : runs) embossPutRun(r.q + size_t(y - runsY) * size_t(unit), row.data() + (r.x - sx), r.n);
        else
          putFilterRow(p, y, sx, sx1, row.data(), put, embossPutRun);
      }
      sx = sx1;
    }
    by = by1;
  }
  return true;
}

bool findEdgeKernel(sFlt4Params* p, const void*, int32_t len) {
  if (!isValidFlt4Params(p) || len != 0) return false;
  sRect d;
  if (!workRect(p, d)) return true;
  const TMTC& f = *p->flowTC;
  const sSize ws = layerWorkSize(p);
  const int32_t w = ws.x, h = ws.y;
  static const int32_t kw[9] = {2, 3, 2, 3, 0, 3, 2, 3, 2};
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const sBGRA c = *f.pixel(x, y);
      int32_t sb = 0, sg = 0, sr = 0;
      for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i) {
          const int32_t wt = kw[(j + 1) * 3 + i + 1];
          if (!wt) continue;
          const sBGRA n = *f.pixel(std::clamp(x + i, 0, w - 1), std::clamp(y + j, 0, h - 1));
          sb += wt * std::abs(int32_t(c.B) - n.B);
          sg += wt * std::abs(int32_t(c.G) - n.G);
          sr += wt * std::abs(int32_t(c.R) - n.R);
        }
      const auto v = [](int32_t s) { return uint8_t(std::clamp(255 - s / 5, 0, 255)); };
      const int32_t m = maskWeightAt(p, x, y);
      if (m <= 0) continue;
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) blendPixel(q, sBGRA{v(sb), v(sg), v(sr), 255}.u32(), uint8_t(m));
    }
  return true;
}

namespace {

// The mirrors: the flow copied with each pixel's alpha weighted by the selection, then
// each target pixel of dstRect takes its mirrored source.
bool mirrorArea(sFlt4Params* p, int32_t len, bool horizontal, bool vertical) {
  if (!isValidFlt4Params(p) || len != 0) return false;
  sRect d;
  if (!workRect(p, d)) return true;
  const sRect& mr = p->maskRect;
  const std::unique_ptr<TMTC> flow = flatFlowCopy(p);
  if (!flow->isEnable()) return false;
  TMTC& copy = *flow;
  // Masked-out sources arrive transparent. The whole filter rectangle is weighted, so a
  // preview of part of it mirrors what the full run does.
  sRect mm = mr;
  if (intersectRect(mm, rectOfSize(copy.size())))
    maskAlphaByEffect(copy, p, &mm);
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = maskWeightAt(p, x, y);
      if (m <= 0) continue;
      const int32_t sx = horizontal ? mr.x0 + mr.x1 - 1 - x : x;
      const int32_t sy = vertical ? mr.y0 + mr.y1 - 1 - y : y;
      if (sx < 0 || sy < 0 || sx >= copy.width() || sy >= copy.height()) continue;
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, copy.pixel(sx, sy)->u32(), uint8_t(m));
    }
  return true;
}

}  // namespace

void maskAlphaByEffect(TMTC& img, const sFlt4Params* p, const sRect* rect) {
  sRect r = rect ? *rect : p->dstRect;
  if (!intersectRect(r, rectOfSize(img.size()))) return;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      sBGRA* c = img.pixel(x, y);
      const int32_t m = std::clamp(p->fnEffectMask(p->maskData, p->layerPos, x, y), 0, 255);
      c->A = uint8_t(m * c->A / 255);
    }
}

bool flipHKernel(sFlt4Params* p, const void*, int32_t len) {
  return mirrorArea(p, len, true, false);
}
bool flipVKernel(sFlt4Params* p, const void*, int32_t len) {
  return mirrorArea(p, len, false, true);
}
bool rotate180Kernel(sFlt4Params* p, const void*, int32_t len) {
  return mirrorArea(p, len, true, true);
}

}  // namespace zv

namespace zv {

bool custom55Kernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != kFltObjComplexLen) return false;
  const sFltObjComplex& h = *static_cast<const sFltObjComplex*>(obj);
  if (h.count != 1 || h.eachLen != sizeof(SFltCustom) || !h.data) return false;
  SFltCustom c;
  std::memcpy(&c, h.data, sizeof c);
  // A scale of 0 cannot divide the sums: refused by the convolution.
  return applyConvolution(p, c.matrix, SKernelBox{-2, -2, 5, 5}, c.offset, c.scale);
}

}  // namespace zv
