// Puts a row of filter results into the layer, each weighted by the selection at its
// pixel: the same puts as one seek per pixel, with the seek taken once per block.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "filters/FilterUtil4.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

// Where a put finds the old pixels of the layer's pixel q at (x, y) and those after it in
// its block row: q itself, or the backup's block where the block is exchanged.
inline const sBGRA* oldPixelsOf(const sFlt4Params* p, sBGRA* q, int32_t x, int32_t y) {
  const SFltExchanged* ex = p->exchanged;
  if (!ex || x < 0 || y < 0) return q;
  const int32_t shift = p->layerTC->BlockShift();
  if (!ex->at(x >> shift, y >> shift)) return q;
  const void* o = ex->old->seekPixelAddr(x, y, false);
  return o ? static_cast<const sBGRA*>(o) : q;
}

// v[x - x0] for x in x0..x1-1 of row y.
template <class Put>
void putFilterRow(const sFlt4Params* p, int32_t y, int32_t x0, int32_t x1, const sBGRA* v, Put put) {
  CBlockVMTC& layer = *p->layerTC;
  const int32_t blockMask = layer.BlockMask();
  const bool full = p->fnEffectMask == effectMaskFull;
  sBGRA* q = nullptr;
  int32_t qx = x0 - 2;
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t m = full ? 255 : std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
    if (m <= 0) continue;
    // Pixels of one block row lie side by side.
    if (q && x == qx + 1 && (x & blockMask) != 0)
      ++q;
    else
      q = layer.seekPixelNC(x, y);
    qx = x;
    if (q) put(q, v[x - x0].u32(), uint8_t(m));
  }
}

// The same where a run of pixels side by side in one block, all of full weight, goes to
// putRun(q, v, n) at once; a selection with weights takes the pixel puts.
template <class Put, class PutRun>
void putFilterRow(const sFlt4Params* p, int32_t y, int32_t x0, int32_t x1, const sBGRA* v, Put put, PutRun putRun) {
  if (p->fnEffectMask != effectMaskFull) return putFilterRow(p, y, x0, x1, v, put);
  CBlockVMTC& layer = *p->layerTC;
  const int32_t unit = std::max(layer.BlockUnitSize(), 1);
  for (int32_t x = x0; x < x1;) {
    const int32_t e = std::min(x1, x >= 0 ? (x / unit + 1) * unit : x + 1);
    if (sBGRA* q = layer.seekPixelNC(x, y)) putRun(q, v + (x - x0), e - x);
    x = e;
  }
}

// A run of k results side by side in one block at full weight through the filters' two
// puts (PutColorLerpAlpha, or blendPixel under the transparency lock; any other put goes a
// pixel at a time): the alpha put takes the result's alpha, and its colour where that alpha
// is not 0; the plain one the colour alone. What the puts keep of the layer comes from o,
// the run's old pixels (q itself, or an exchanged block's in the backup).
inline void putFullRun(fptrPixelPut4core put, sBGRA* q, const sBGRA* o, const sBGRA* s, int32_t k) {
  // Four pixels a step: a whole row of results goes into the layer at memory speed.
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  const auto ld = [](const sBGRA* v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)); };
  int32_t i = 0;
  if (put == PutColorLerpAlpha) {
    for (; i + 4 <= k; i += 4) {
      const __m128i v = ld(s + i), clear = _mm_cmpeq_epi32(_mm_and_si128(v, alpha), _mm_setzero_si128());
      // Results with alpha need nothing of the layer: no load waits on its memory.
      if (_mm_movemask_epi8(clear) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i), v);
        continue;
      }
      const __m128i kept = _mm_andnot_si128(alpha, _mm_and_si128(clear, ld(o + i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i), _mm_or_si128(_mm_andnot_si128(clear, v), kept));
    }
    for (; i < k; ++i) q[i] = s[i].A ? s[i] : sBGRA{o[i].B, o[i].G, o[i].R, 0};
  } else if (put == blendPixel) {
    for (; i + 4 <= k; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i),
                       _mm_or_si128(_mm_andnot_si128(alpha, ld(s + i)), _mm_and_si128(alpha, ld(o + i))));
    for (; i < k; ++i) q[i] = sBGRA{s[i].B, s[i].G, s[i].R, o[i].A};
  } else {
    for (; i < k; ++i) {
      q[i] = o[i];
      put(q + i, s[i].u32(), 255);
    }
  }
}

// The same for a row of results: at full weight a run per block, otherwise a pixel at a time
// by the selection's weights.
inline void putFilterRowOf(const sFlt4Params* p, int32_t y, int32_t x0, int32_t x1, const sBGRA* v,
                           fptrPixelPut4core put) {
  if (p->fnEffectMask == effectMaskFull) {
    const int32_t unit = std::max(p->layerTC->BlockUnitSize(), 1);
    for (int32_t x = x0; x < x1;) {
      const int32_t e = std::min(x1, x >= 0 ? (x / unit + 1) * unit : x + 1);
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y))
        putFullRun(put, q, oldPixelsOf(p, q, x, y), v + (x - x0), e - x);
      x = e;
    }
    return;
  }
  const auto fullPut = [put](sBGRA* q, uint32_t c, uint8_t m) {
    if (m == 255 && put == PutColorLerpAlpha)
      *q = c >> 24 ? sBGRA::fromU32(c) : sBGRA{q->B, q->G, q->R, 0};
    else if (m == 255 && put == blendPixel)
      *q = sBGRA::fromU32((q->u32() & 0xFF000000u) | (c & 0x00FFFFFFu));
    else
      put(q, c, m);
  };
  putFilterRow(p, y, x0, x1, v, fullPut);
}

// Calls row(y, x0, x1) for each row of `d` cut at the layer's block edges, a block
// (column by column within a band of block rows) at a time.
template <class Row>
void forEachLayerBlock(const sFlt4Params* p, const sRect& d, Row row) {
  const int32_t unit = std::max(p->layerTC->BlockUnitSize(), 1);
  const auto next = [unit](int32_t v) { return v >= 0 ? (v / unit + 1) * unit : v + 1; };
  for (int32_t by = d.y0; by < d.y1;) {
    const int32_t by1 = std::min(d.y1, next(by));
    for (int32_t bx = d.x0; bx < d.x1;) {
      const int32_t bx1 = std::min(d.x1, next(bx));
      for (int32_t y = by; y < by1; ++y) row(y, bx, bx1);
      bx = bx1;
    }
    by = by1;
  }
}

// Rows of a filter's results gathered into a band as high as the layer's blocks and put
// into the layer a block at a time: row by row, each row would meet every block across
// the layer.
class CFilterRowBand {
 public:
  CFilterRowBand(const sFlt4Params* p, int32_t x0, int32_t x1, int32_t y0)
      : p_(p), x0_(x0), x1_(x1), n_(size_t(x1 - x0)), unit_(std::max(p->layerTC->BlockUnitSize(), 1)),
        band_(n_ * size_t(unit_)), bandY_(y0) {}
  // Where row y's results go.
  sBGRA* row(int32_t y) { return band_.data() + size_t(y - bandY_) * n_; }
  // Row y is written; the band goes into the layer when y ends a block row or is the last.
  template <class Put>
  void done(int32_t y, int32_t yEnd, Put put) {
    if (y + 1 != yEnd && (y + 1) % unit_ != 0) return;
    forEachLayerBlock(p_, sRect{x0_, bandY_, x1_, y + 1}, [&](int32_t ry, int32_t bx0, int32_t bx1) {
      putFilterRowOf(p_, ry, bx0, bx1, band_.data() + size_t(ry - bandY_) * n_ + size_t(bx0 - x0_), put);
    });
    bandY_ = y + 1;
  }

 private:
  const sFlt4Params* p_;
  int32_t x0_, x1_;
  size_t n_;
  int32_t unit_;
  std::vector<sBGRA> band_;
  int32_t bandY_;
};

}  // namespace zv
