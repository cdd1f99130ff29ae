// The neighbourhood kernels: add noise, mosaic, median, the three sharpens and the four
// matrix blurs. Noise lays its random draws over the whole filter rectangle so that a
// preview of part of it shows the grain the full run will give.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "filters/FilterBands.h"
#include "filters/FilterKernels.h"
#include "filters/FilterRowPut.h"
#include "filters/FilterSampling.h"
#include "filters/MedianRows.h"
#include "pixels/BlendRows.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"
#include "pixels/PixelMemory.h"

namespace zv {

namespace {

uint8_t clampChannel(int32_t v) {
  return uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

bool noiseKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return false;
  const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
  // Beyond the dialog's range the draw bound 2a would leave 32 bits.
  const int32_t a = r.data0.all();
  if (a < 0 || a > 512) return false;
  const bool mono = r.data1.all() != 0;
  TFilterRandom random{uint32_t(r.data2.all())};
  const uint32_t n = uint32_t(2 * a);
  const int32_t drawsPerPixel = mono ? 1 : 3;
  auto skip = [&](int64_t pixels) {
    for (int64_t i = 0; i < pixels * drawsPerPixel; ++i) random(n);
  };
  const sRect& mr = p->maskRect;
  const sRect& d = p->dstRect;
  const int32_t mw = mr.x1 - mr.x0;
  if (d.y0 > mr.y0) skip(int64_t(d.y0 - mr.y0) * mw);
  const int32_t W = p->layerTC->Width(), H = p->layerTC->Height();
  const sSize fs = p->flowTC->size();
  for (int32_t y = d.y0; y < d.y1; ++y) {
    if (d.x0 > mr.x0) skip(d.x0 - mr.x0);
    for (int32_t x = d.x0; x < d.x1; ++x) {
      int32_t v[3];
      v[0] = int32_t(random(n));
      v[1] = mono ? v[0] : int32_t(random(n));
      v[2] = mono ? v[0] : int32_t(random(n));
      if (x < 0 || y < 0 || x >= W || y >= H || x >= fs.x || y >= fs.y) continue;
      const int32_t m = maskWeightAt(p, x, y);
      if (m <= 0) continue;
      sBGRA c = *p->flowTC->pixel(x, y);
      c.R = clampChannel(c.R + v[0] - a);
      c.G = clampChannel(c.G + v[1] - a);
      c.B = clampChannel(c.B + v[2] - a);
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) blendPixel(q, c.u32(), uint8_t(m));
    }
    if (mr.x1 > d.x1) skip(mr.x1 - d.x1);
  }
  return true;
}

bool mosaicKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
  const int32_t b = r.data0.all();
  // A recorded cell size of 0 or less cannot be laid out.
  if (b <= 0) return false;
  const fptrPixelPut4core put = (r.data1.all() != 0 || p->layerPrt) ? blendPixel : PutColorLerpAlpha;
  sRect d;
  if (!workRect(p, d)) return true;
  const sRect& mr = p->maskRect;
  // Only the cells that meet dstRect write anything.
  const int32_t c0 = std::max(mr.x0, d.x0) / b, c1 = (std::min(mr.x1, d.x1) - 1) / b;
  const int32_t r0 = std::max(mr.y0, d.y0) / b, r1 = (std::min(mr.y1, d.y1) - 1) / b;
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t col = c0; col <= c1; ++col) {
      const int64_t x0 = int64_t(b) * col, y0 = int64_t(b) * row;
      const sRect cell{int32_t(x0), int32_t(y0), int32_t(std::min<int64_t>(x0 + b, mr.x1)),
                       int32_t(std::min<int64_t>(y0 + b, mr.y1))};
      const uint32_t colour = averageRectColorByRows(*p->flowTC, cell);
      sRect in = cell;
      if (!intersectRect(in, d)) continue;
      for (int32_t y = in.y0; y < in.y1; ++y)
        for (int32_t x = in.x0; x < in.x1; ++x) {
          const int32_t m = maskWeightAt(p, x, y);
          if (m <= 0) continue;
          if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, colour, uint8_t(m));
        }
    }
  return true;
}

namespace {

// One channel's histogram over the window, with a coarse one of sixteen bins of
// sixteen values beside it, so that a rank is found in at most 32 steps.
struct SMedianHist {
  uint32_t fine[256] = {};
  uint32_t coarse[16] = {};
  void add(uint8_t v, uint32_t sign) {
    fine[v] += sign;
    coarse[v >> 4] += sign;
  }
  // The t-th smallest value (t >= 1), or -1 when the window holds fewer than t.
  int32_t lowRank(uint32_t t) const {
    uint32_t s = 0;
    int32_t c = 0;
    while (c < 16 && s + coarse[c] < t) s += coarse[c++];
    if (c == 16) return -1;
    int32_t i = c * 16;
    while (s + fine[i] < t) s += fine[i++];
    return i;
  }
  // The t-th largest value, or -1.
  int32_t highRank(uint32_t t) const {
    uint32_t s = 0;
    int32_t c = 15;
    while (c >= 0 && s + coarse[c] < t) s += coarse[c--];
    if (c < 0) return -1;
    int32_t i = c * 16 + 15;
    while (s + fine[i] < t) s += fine[i--];
    return i;
  }
  // The median as a search from both ends at once finds it: step i looks at value i
  // from below, then at 255 - i from above, and the first end whose running count
  // reaches t gives the value. So the t-th smallest L wins over the t-th largest U
  // when L <= 255 - U (they differ only for an even count).
  int32_t median(uint32_t t, uint32_t count) const {
    const int32_t lo = lowRank(t);
    // Of an odd count the t-th smallest is the t-th largest.
    if (count == 2 * t - 1) return lo < 0 ? 0 : lo;
    const int32_t hi = highRank(t);
    if (lo < 0 || hi < 0) return 0;
    return lo <= 255 - hi ? lo : hi;
  }
};

struct SMedianWindow {
  SMedianHist a, r, g, b;
  uint32_t k = 0;  // pixels with alpha
  void add(sBGRA c, int sign) {
    const uint32_t s = uint32_t(sign);
    a.add(c.A, s);
    if (c.A == 0) return;
    r.add(c.R, s), g.add(c.G, s), b.add(c.B, s);
    k += s;
  }
};

// The median of a window with transparent pixels: alpha over all its pixels, the colours over
// the pixels with alpha alone (the t-th smallest or t-th largest, whichever is nearer its end).
sBGRA medianOfMixedWindow(const sBGRA* const win[], int32_t side) {
  const int32_t cells = side * side;
  uint8_t a[25] = {}, c[3][25];
  int32_t k = 0;
  for (int32_t j = 0; j < side; ++j)
    for (int32_t q = 0; q < side; ++q) {
      const sBGRA v = win[j * side + q][0];
      a[j * side + q] = v.A;
      if (v.A == 0) continue;
      c[0][k] = v.B, c[1][k] = v.G, c[2][k] = v.R;
      ++k;
    }
  std::nth_element(a, a + cells / 2, a + cells);
  sBGRA r{0, 0, 0, a[cells / 2]};
  if (k > 0) {
    const int32_t t = k / 2 + k % 2;
    uint8_t m[3];
    for (int ch = 0; ch < 3; ++ch) {
      std::sort(c[ch], c[ch] + k);
      const uint8_t lo = c[ch][t - 1], hi = c[ch][k - t];  // t-th smallest, t-th largest
      m[ch] = lo <= 255 - hi ? lo : hi;
    }
    r.B = m[0], r.G = m[1], r.R = m[2];
  }
  return r;
}

// The 5 x 5 median (and the 3 x 3 one alike) a row at a time: windows whose pixels all have alpha take
// the network over whole stretches; the others count only the pixels with alpha for the
// colour, as the histograms do. The results go straight into the layer row by row (the
// source is the flow, never the layer).
bool medianByNetwork(sFlt4Params* p, const sRect& d, fptrPixelPut4core put, int32_t rad) {
  const int32_t side = 2 * rad + 1;
  const int32_t n = d.x1 - d.x0;
  const TMTC& src = *p->flowTC;
  const sSize ws = layerWorkSize(p);
  const int32_t fw = ws.x, fh = ws.y;
  // The window's source rows in a ring, each padded by rad clamped pixels a side, with
  // running counts of their transparent pixels.
  const size_t span = size_t(n) + size_t(2 * rad);
  std::vector<sBGRA> ring(span * size_t(side));
  std::vector<int32_t> clear((span + 1) * size_t(side));
  // The counts of a row without transparent pixels: all 0, shared.
  const std::vector<int32_t> none(span + 1, 0);
  const int32_t* counts[5] = {};
  int32_t tag[5] = {-1, -1, -1, -1, -1};
  auto slotOf = [&](int32_t sy) {
    const int32_t slot = sy % side;
    if (tag[slot] != sy) {
      tag[slot] = sy;
      sBGRA* r = ring.data() + span * size_t(slot);
      int32_t* z = clear.data() + (span + 1) * size_t(slot);
      const sBGRA* s = src.pixel(0, sy);
      // The inner part straight, the clamped ends a pixel at a time. Most rows are
      // opaque: the copy looks for a transparent pixel on the way, which spares them the
      // running count.
      const int32_t in0 = std::max(d.x0 - rad, 0), in1 = std::min(d.x1 + rad, fw);
      const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
      __m128i clearAny = _mm_setzero_si128();
      bool any = false;
      for (size_t i = 0; i < span; ++i) {
        const int32_t x = d.x0 - rad + int32_t(i);
        if (x == in0 && in1 > in0) {
          const sBGRA* from = s + in0;
          sBGRA* to = r + i;
          const size_t k = size_t(in1 - in0);
          size_t j = 0;
          for (; j + 4 <= k; j += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j));
            clearAny = _mm_or_si128(clearAny, _mm_cmpeq_epi32(_mm_and_si128(v, alpha), _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), v);
          }
          for (; j < k; ++j) {
            to[j] = from[j];
            any = any || to[j].A == 0;
          }
          i += k - 1;
          continue;
        }
        r[i] = s[std::clamp(x, 0, fw - 1)];
        any = any || r[i].A == 0;
      }
      any = any || _mm_movemask_epi8(clearAny) != 0;
      if (any) {
        z[0] = 0;
        for (size_t k = 0; k < span; ++k) z[k + 1] = z[k] + (r[k].A == 0);
      }
      counts[slot] = any ? z : none.data();
    }
    return slot;
  };
  CFilterRowBand band(p, d.x0, d.x1, d.y0);
  for (int32_t y = d.y0; y < d.y1; ++y) {
    sBGRA* const out = band.row(y);
    const sBGRA* win[5];
    const int32_t* z[5];
    bool anyClear = false;
    for (int32_t j = 0; j < side; ++j) {
      const int32_t slot = slotOf(std::clamp(y - rad + j, 0, fh - 1));
      win[j] = ring.data() + span * size_t(slot);
      z[j] = counts[slot];
      anyClear = anyClear || z[j][span] != 0;
    }
    auto clearIn = [&](int32_t i) {
      int32_t c = 0;
      for (int32_t j = 0; j < side; ++j) c += z[j][i + side] - z[j][i];
      return c;
    };
    for (int32_t i = 0; i < n;) {
      int32_t e = i;
      if (!anyClear)
        e = n;
      else
        while (e < n && clearIn(e) == 0) ++e;
      if (e > i) {
        if (rad == 1) {
          const sBGRA* const at[3] = {win[0] + i, win[1] + i, win[2] + i};
          median9Rows(at, e - i, out + i);
        } else {
          const sBGRA* const at[5] = {win[0] + i, win[1] + i, win[2] + i, win[3] + i, win[4] + i};
          median25Rows(at, e - i, out + i);
        }
        i = e;
        continue;
      }
      // A window with transparent pixels.
      const sBGRA* at[25];
      for (int32_t j = 0; j < side; ++j)
        for (int32_t q = 0; q < side; ++q) at[j * side + q] = win[j] + i + q;
      const sBGRA r = medianOfMixedWindow(at, side);
      out[size_t(i)] = r;
      ++i;
    }
    band.done(y, d.y1, put);
  }
  return true;
}

// The 3 x 3 median: rows go two at a time through the network straight from the picture's
// rows (no copies of them), the few windows with transparent pixels are then taken again
// one at a time, and each span goes into the layer while it is in the first-level cache.
// At full weight the blocks of a block row are sought once, at the band's first row in it
// (the seeks the row-at-a-time puts make), and the spans go straight into them; a
// selection with weights goes through the puts.
bool median3ByNetwork(sFlt4Params* p, const sRect& d, fptrPixelPut4core put) {
  const TMTC& src = *p->flowTC;
  const sSize ws = layerWorkSize(p);
  const int32_t fw = ws.x, fh = ws.y;
  const bool full = p->fnEffectMask == effectMaskFull && d.x0 >= 0 && d.y0 >= 0;
  CBlockVMTC& layer = *p->layerTC;
  const int32_t unit = std::max(layer.BlockUnitSize(), 1);
  const auto next = [](int32_t v, int32_t step) { return v >= 0 ? (v / step + 1) * step : v + 1; };
  alignas(64) sBGRA out0[kMedian9Span], out1[kMedian9Span];
  uint8_t clear0[kMedian9Span + 2], clear1[kMedian9Span + 2];
  sBGRA* const outs[2] = {out0, out1};
  uint8_t* const clears[2] = {clear0, clear1};
  const int32_t blockOf0 = d.x0 / unit;
  std::vector<sBGRA*> starts;      // each block's first pixel in the current block row
  std::vector<const sBGRA*> olds;  // where the puts read its old pixels
  int32_t by0 = 0;                 // the block row's first row
  const auto rowOf = [&](int32_t y) { return src.pixel(0, std::clamp(y, 0, fh - 1)); };
  // Row y's results v for columns x0..x0+len-1; mixed when a window held a transparent pixel.
  const auto putRow = [&](int32_t y, int32_t x0, int32_t len, const sBGRA* v, bool mixed) {
    if (!full) return putFilterRowOf(p, y, x0, x0 + len, v, put);
    const size_t rowAt = size_t(y - by0) * size_t(unit);
    // The row two below in each block is asked for now: a row's stores touch every block
    // of the band, too many pages at once for the processor's own prefetch to follow, and
    // each line missed is a wait on memory in the middle of the copy.
    const bool ahead = y - by0 + 2 < unit;
    for (int32_t x = x0, e, bx = x0 / unit; x < x0 + len; x = e, ++bx) {
      e = std::min(x0 + len, (bx + 1) * unit);
      sBGRA* const s = starts[size_t(bx - blockOf0)];
      if (!s) continue;
      sBGRA* const q = s + rowAt + size_t(x - bx * unit);
      const sBGRA* const from = v + (x - x0);
      const int32_t n = e - x;
      if (ahead)
        for (int32_t k = 0; k < n; k += 16) _mm_prefetch(reinterpret_cast<const char*>(q + 2 * unit + k), _MM_HINT_T0);
      // Results with alpha everywhere need nothing of the layer: the alpha put is a copy.
      if (!mixed && put == PutColorLerpAlpha) {
        int32_t i = 0;
        for (; i + 4 <= n; i += 4)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        for (; i < n; ++i) q[i] = from[i];
      } else {
        putFullRun(put, q, olds[size_t(bx - blockOf0)] + (q - s), from, n);
      }
    }
  };
  const auto mend = [&](const sBGRA* const rows[3], int32_t x0, int32_t len, sBGRA* out,
                        const uint8_t* clear) {
    for (int32_t i = 0; i < len; ++i) {
      if (!(clear[i] | clear[i + 1] | clear[i + 2])) continue;
      const sBGRA* win[9];
      for (int32_t j = 0; j < 3; ++j)
        for (int32_t q = 0; q < 3; ++q) win[3 * j + q] = rows[j] + std::clamp(x0 + i - 1 + q, 0, fw - 1);
      out[i] = medianOfMixedWindow(win, 3);
    }
  };
  for (int32_t ya = d.y0; ya < d.y1;) {
    const int32_t yb = std::min(d.y1, next(ya, unit));
    by0 = ya / unit * unit;
    if (full) {
      const int32_t b1 = (d.x1 - 1) / unit;
      starts.assign(size_t(b1 - blockOf0 + 1), nullptr);
      olds.assign(starts.size(), nullptr);
      for (int32_t bx = blockOf0; bx <= b1; ++bx)
        if (sBGRA* q = layer.seekPixelNC(bx * unit, ya)) {
          const size_t back = size_t(ya - by0) * size_t(unit);
          starts[size_t(bx - blockOf0)] = q - back;
          olds[size_t(bx - blockOf0)] = oldPixelsOf(p, q, bx * unit, ya) - back;
        }
    }
    for (int32_t y = ya; y < yb; y += 2)
      for (int32_t x0 = d.x0; x0 < d.x1;) {
        const int32_t x1 = std::min(d.x1, next(x0, kMedian9Span)), len = x1 - x0;
        if (y + 1 < yb) {
          const sBGRA* const rows[4] = {rowOf(y - 1), rowOf(y), rowOf(y + 1), rowOf(y + 2)};
          const int mixed = median9TwoSpans(rows, fw, x0, len, outs, clears);
          if (mixed & 1) mend(rows, x0, len, out0, clear0);
          if (mixed & 2) mend(rows + 1, x0, len, out1, clear1);
          putRow(y, x0, len, out0, mixed & 1);
          putRow(y + 1, x0, len, out1, mixed & 2);
        } else {
          const sBGRA* const rows[3] = {rowOf(y - 1), rowOf(y), rowOf(y + 1)};
          const bool mixed = median9Span(rows, fw, x0, len, out0, clear0);
          if (mixed) mend(rows, x0, len, out0, clear0);
          putRow(y, x0, len, out0, mixed);
        }
        x0 = x1;
      }
    ya = yb;
  }
  return true;
}

}  // namespace

bool medianKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const uint8_t* rb = static_cast<const uint8_t*>(obj);
  const int32_t rad = rb[0];
  if (rad < 1) return false;
  const fptrPixelPut4core put = (rb[1] != 0 || p->layerPrt) ? blendPixel : PutColorLerpAlpha;
  sRect d;
  const bool some = workRect(p, d);
  // The 3 x 3 and 5 x 5 networks put each pixel of d once from the flow; the wider median
  // copies the layer first.
  claimExchangedBlocks(p, some && rad <= 2 ? d : sRect{0, 0, 0, 0});
  if (!some) return true;
  if (rad <= 2)
    return runRowBands(p, d, 16, [&](int32_t y0, int32_t y1) {
      if (rad == 1)
        median3ByNetwork(p, sRect{d.x0, y0, d.x1, y1}, put);
      else
        medianByNetwork(p, sRect{d.x0, y0, d.x1, y1}, put, rad);
    });
  const int32_t W = p->layerTC->Width(), H = p->layerTC->Height();
  TMTC copy(W, H);
  if (!copy.isEnable()) return pixmem::noRoomForWork();  // told as lack of memory, not done
  sPos cp{0, 0};
  sBox all{0, 0, W, H};
  p->layerTC->bltTo(copy, cp, all, 255, false);
  const TMTC& src = *p->flowTC;
  const sSize ws = layerWorkSize(p);
  const int32_t fw = ws.x, fh = ws.y;
  auto at = [&](int32_t x, int32_t y) {
    return *src.pixel(std::clamp(x, 0, fw - 1), std::clamp(y, 0, fh - 1));
  };
  const uint32_t side = uint32_t(2 * rad + 1);
  const uint32_t tAlpha = side * side / 2 + 1;
  const bool byColumns = rad <= kMedianColumnsMaxRadius && cpuHasAVX2();
  std::vector<const sBGRA*> srcRows;
  if (byColumns)
    for (int32_t y = 0; y < fh; ++y) srcRows.push_back(src.pixel(0, y));
  // Rows in bands on the worker threads: each reads the flow and writes its own rows of
  // the copy.
  const auto rows = [&](int32_t y0, int32_t y1) {
    if (byColumns) {
      medianColumnsAVX2(srcRows.data(), fw, fh, d.x0, d.x1, y0, y1, rad,
                        [&](int32_t y, int32_t x0, int32_t n, const sBGRA* c) {
                          for (int32_t i = 0; i < n; ++i) {
                            const int32_t m = maskWeightAt(p, x0 + i, y);
                            if (m > 0) put(copy.pixel(x0 + i, y), c[i].u32(), uint8_t(m));
                          }
                        });
      return;
    }
    SMedianWindow w;
    for (int32_t y = y0; y < y1; ++y) {
      // A fresh window at the row's start, then one column out and one in per step.
      w = SMedianWindow{};
      for (int32_t j = -rad; j <= rad; ++j)
        for (int32_t i = -rad; i <= rad; ++i) w.add(at(d.x0 + i, y + j), 1);
      for (int32_t x = d.x0; x < d.x1; ++x) {
        if (x > d.x0)
          for (int32_t j = -rad; j <= rad; ++j) {
            w.add(at(x - rad - 1, y + j), -1);
            w.add(at(x + rad, y + j), 1);
          }
        const int32_t m = maskWeightAt(p, x, y);
        if (m <= 0) continue;
        sBGRA c{0, 0, 0, uint8_t(w.a.median(tAlpha, side * side))};
        if (w.k > 0) {
          const uint32_t t = w.k / 2 + w.k % 2;
          c.R = uint8_t(w.r.median(t, w.k));
          c.G = uint8_t(w.g.median(t, w.k));
          c.B = uint8_t(w.b.median(t, w.k));
        }
        put(copy.pixel(x, y), c.u32(), uint8_t(m));
      }
    }
  };
  const int32_t n = std::min(filterCPUCount(), (d.y1 - d.y0) / 8);
  if (n <= 1) {
    rows(d.y0, d.y1);
  } else {
    TFilterThreadManager threads;
    const std::vector<int32_t> e = splitBands(d.y0, d.y1, n);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t b0 = e[size_t(k)], b1 = e[size_t(k) + 1];
      if (!threads.add([&rows, b0, b1] { rows(b0, b1); })) return false;
    }
    if (!threads.execute()) return false;
  }
  sPos dp{0, 0};
  p->layerTC->bltFrom(copy, dp, all, 255);
  return true;
}

namespace {

bool convolve3x3(sFlt4Params* p, int32_t len, const int32_t (&w)[9]) {
  if (!isValidFlt4Params(p) || len != 0) return false;
  return applyConvolutionAlpha(p, w, SKernelBox{-1, -1, 3, 3}, 0);
}

}  // namespace

bool sharpenKernel(sFlt4Params* p, const void*, int32_t len) {
  static const int32_t w[9] = {0, -1, 0, -1, 8, -1, 0, -1, 0};
  return convolve3x3(p, len, w);
}

bool sharpenStrongKernel(sFlt4Params* p, const void*, int32_t len) {
  static const int32_t w[9] = {-1, -1, -1, -1, 12, -1, -1, -1, -1};
  return convolve3x3(p, len, w);
}

int32_t sharpenCustomWeight(float s) {
  const long double k = std::pow(240.0L, 1.5L);
  return int32_t(std::trunc(std::pow(k * (long double)s + 0.5L, 2.0L / 3.0L)));
}

bool sharpenCustomKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const float s = static_cast<const sFltObj2*>(obj)->data0.asFloat();
  if (!std::isfinite(s)) return false;
  // Past an amount of 1 the side weights would outgrow the centre and the sum turn negative.
  const int32_t c = sharpenCustomWeight(std::clamp(s, 0.0f, 1.0f));
  const int32_t w[9] = {0, -c, 0, -c, 999, -c, 0, -c, 0};
  return applyConvolutionAlpha(p, w, SKernelBox{-1, -1, 3, 3}, 0);
}

bool blurKernel(sFlt4Params* p, const void*, int32_t len) {
  static const int32_t w[9] = {0, 1, 0, 1, 4, 1, 0, 1, 0};
  return convolve3x3(p, len, w);
}

bool blurStrongKernel(sFlt4Params* p, const void*, int32_t len) {
  static const int32_t w[9] = {1, 2, 1, 2, 2, 2, 1, 2, 1};
  return convolve3x3(p, len, w);
}

bool blurKernelOld(sFlt4Params* p, const void*, int32_t len) {
  static const int32_t w[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  return convolve3x3(p, len, w);
}

bool blurStrongKernelOld(sFlt4Params* p, const void*, int32_t len) {
  if (!isValidFlt4Params(p) || len != 0) return false;
  int32_t w[25];
  std::fill(std::begin(w), std::end(w), 1);
  return applyConvolutionAlpha(p, w, SKernelBox{-2, -2, 5, 5}, 0);
}

}  // namespace zv
