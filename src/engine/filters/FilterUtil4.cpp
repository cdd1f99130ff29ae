/*
 * Supplies the routines that filter kernels share: selection weights, working-area sizes,
 * per-pixel colour passes, Gaussian weights and integer helpers. A table pass validates the
 * parameter block, cuts dstRect to the layer, settles the exchanged blocks, then puts new colours
 * by the weight fnEffectMask gives. State outlives a call in two places: the taken flag of
 * SFltExchanged, which must be settled before old pixels are read from the layer, and the
 * process-wide thread-count override.
 */
#include "filters/FilterUtil4.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "filters/FilterBands.h"
#include "filters/FilterRowPut.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

int32_t effectMaskBySelection(const CMaskData* mask, TPoint layerPos, int32_t x, int32_t y) {
  // A null mask weighs 0, so it selects nothing; a filter without a selection needs effectMaskFull
  // instead.
  if (!mask) return 0;
  // Layer pixel to document point; outside the selection's image the weight is 0.
  const int32_t v = mask->getMaskValue(int32_t(int64_t(x) - layerPos.x), int32_t(int64_t(y) - layerPos.y));
  // A negative value from the mask becomes weight 0, so callers can treat the result as a plain
  // weight.
  return v < 0 ? 0 : v;
}

int32_t effectMaskFull(const CMaskData*, TPoint, int32_t, int32_t) {
  return 255;
}

sSize layerWorkSize(const sFlt4Params* p) {
  return {std::min(p->layerTC->Width(), p->flowTC->width()), std::min(p->layerTC->Height(), p->flowTC->height())};
}

bool workRect(const sFlt4Params* p, sRect& d) {
  // d is overwritten even when the result is false, so callers must not use it then.
  d = p->dstRect;
  return intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()})) &&
         intersectRect(d, rectOfSize(p->flowTC->size()));
}

std::unique_ptr<TMTC> flatFlowCopy(const sFlt4Params* p) {
  const sSize s = layerWorkSize(p);
  auto img = std::make_unique<TMTC>(s.x, s.y);
  // The caller gets an object even when its memory could not be had, and must test isEnable before
  // reading pixels. Copying goes row by row because the flow image may be wider than the copy.
  if (img->isEnable())
    for (int32_t y = 0; y < s.y; ++y) std::copy_n(p->flowTC->pixel(0, y), s.x, img->pixel(0, y));
  return img;
}

bool isValidFlt4Params(const sFlt4Params* p) {
  // maskData must be set even with effectMaskFull, which ignores it. exchanged is not tested,
  // since null is its normal state.
  return p && p->layerTC && p->maskData && p->bkupTC && p->flowTC && p->flowCh && p->fnEffectMask &&
         rectArea(p->maskRect) > 0 && p->maskRect.x1 > p->maskRect.x0 && p->dstRect.x1 > p->dstRect.x0 &&
         p->dstRect.y1 > p->dstRect.y0;
}

int32_t fltRoundHalfAway(double x) {
  // The cast truncates toward zero, so the half is added away from zero first: -2.5 becomes -3.0
  // and gives -3. The rounded value must fit 32 bits.
  return x >= 0 ? int32_t(x + 0.5) : int32_t(x - 0.5);
}

SChannelTable grayChannelTable(const uint8_t v[256]) {
  SChannelTable t;
  // The alpha column maps i to itself, so a pass through applyChannelTable looks up the alpha the
  // pixel already had.
  for (int i = 0; i < 256; ++i) t.e[i] = sBGRA{v[i], v[i], v[i], uint8_t(i)};
  return t;
}

namespace {

// dstRect limited to the layer store: what a table pass may touch.
bool passBox(const sFlt4Params* p, sBox& box) {
  sRect r = p->dstRect;
  if (!intersectRect(r, rectOfSize({p->layerTC->Width(), p->layerTC->Height()}))) return false;
  box = rectToBox(r);
  return true;
}

// The pass written once: the colour rule is the parameter. Each pixel's new colour
// depends on that pixel alone, so the layer is changed in place, a block's stretch of a
// row at a time (every block of the box is written, as a copy back would write it).
// Full weight, the common case, is the puts written out.
template <class F>
bool tablePass(const sFlt4Params* p, bool keepAlpha, F newColor) {
  if (!isValidFlt4Params(p)) return false;
  sBox box;
  // An area wholly outside the layer is a success with nothing to do; false is kept for an invalid
  // block.
  if (!passBox(p, box)) return true;
  const sRect d{box.x, box.y, box.x + box.w, box.y + box.h};
  const fptrPixelPut4core put = keepAlpha ? blendPixel : PutColorLerpAlpha;
  // The function's address decides this: another weight function that returned 255 everywhere
  // would still take the weighted path.
  const bool full = p->fnEffectMask == effectMaskFull;
  // Exchanged blocks are written from the old pixels the backup holds (no copy of the
  // layer first); full weight writes every pixel of them.
  const SFltExchanged* ex = p->exchanged;
  // A weighted put blends with what the layer holds and skips pixels of weight 0, so the old
  // pixels must be in the layer beforehand.
  if (ex && !full) {
    fillExchangedBlocks(p);
    ex = nullptr;
  } else if (ex && ex->taken.exchange(true)) {
    ex = nullptr;  // written by an earlier pass: in place from here
  }
  const int32_t shift = p->layerTC->BlockShift();
  return runRowBands(p, d, 32, [&](int32_t b0, int32_t b1) {
    forEachLayerBlock(p, sRect{d.x0, b0, d.x1, b1}, [&](int32_t y, int32_t x0, int32_t x1) {
      sBGRA* q = p->layerTC->seekPixelNC(x0, y);
      if (!q) return;
      const sBGRA* s = q;
      // The shift turns pixel coordinates into block coordinates; with a shift of 8, x0 = 600 lies
      // in column 2. One test serves the whole stretch because it stays inside one block.
      if (ex && ex->at(x0 >> shift, y >> shift)) {
        s = static_cast<const sBGRA*>(ex->old->seekPixelAddr(x0, y, false));
        if (!s) return;
      }
      const int32_t n = x1 - x0;
      if (full && keepAlpha) {
        for (int32_t i = 0; i < n; ++i) {
          // The old pixel is copied out first, because s and q are the same memory unless the
          // block is exchanged.
          const sBGRA o = s[i], c = newColor(o);
          q[i] = sBGRA{c.B, c.G, c.R, o.A};
        }
      } else if (full) {
        for (int32_t i = 0; i < n; ++i) {
          const sBGRA o = s[i], c = newColor(o);
          // A new alpha of 0 keeps the old colour bytes: old (10, 20, 30, 255) with new (1, 2, 3,
          // 0) gives (10, 20, 30, 0).
          q[i] = c.A ? c : sBGRA{o.B, o.G, o.R, 0};
        }
      } else {
        for (int32_t i = 0; i < n; ++i) {
          const int32_t m = p->fnEffectMask(p->maskData, p->layerPos, x0 + i, y);
          if (m <= 0) continue;
          // The weight is capped before narrowing, since 256 would wrap to 0 in a byte.
          put(&q[i], newColor(q[i]).u32(), uint8_t(std::min(m, 255)));
        }
      }
    });
  });
}

}  // namespace

bool applyChannelTable(const sFlt4Params* p, const SChannelTable& t, bool keepAlpha) {
  return tablePass(p, keepAlpha, [&](sBGRA c) {
    return sBGRA{t.e[c.B].B, t.e[c.G].G, t.e[c.R].R, t.e[c.A].A};
  });
}

bool applyLumaColorTable(const sFlt4Params* p, const sBGRA t[256], bool keepAlpha) {
  return tablePass(p, keepAlpha, [&](sBGRA c) { return t[luminance(c)]; });
}

bool applyLumaRGBTable(const sFlt4Params* p, const SChannelTable& t, bool keepAlpha) {
  return tablePass(p, keepAlpha, [&](sBGRA c) {
    sBGRA n = t.e[luminance(c)];
    // Alpha is looked up by the pixel's old alpha, not by its luminance as the three colours are.
    n.A = t.e[c.A].A;
    return n;
  });
}

namespace {
template <class F>
bool putEachPixel(sFlt4Params* p, int32_t len, F colourAt) {
  // These kernels take no record, so any length but 0 is refused before the block is looked at.
  if (len != 0 || !isValidFlt4Params(p)) return false;
  sBox box;
  if (!passBox(p, box)) return true;
  for (int32_t y = box.y; y < box.y + box.h; ++y)
    for (int32_t x = box.x; x < box.x + box.w; ++x) {
      const int32_t m = p->fnEffectMask(p->maskData, p->layerPos, x, y);
      if (m <= 0) continue;
      if (sBGRA* d = p->layerTC->seekPixelNC(x, y))
        PutColorLerpAlpha(d, colourAt(x, y), uint8_t(std::min(m, 255)));
    }
  return true;
}
}  // namespace

bool clearEffectArea(sFlt4Params* p, const void*, int32_t len) {
  return putEachPixel(p, len, [](int32_t, int32_t) { return 0u; });
}

void fillExchangedBlocks(const sFlt4Params* p) {
  const SFltExchanged* ex = p ? p->exchanged : nullptr;
  // The exchange lets just the first caller copy. A second copy would overwrite results already
  // written with the old pixels.
  if (!ex || ex->taken.exchange(true)) return;
  const int32_t unit = p->layerTC->BlockUnitSize();
  const size_t bytes = p->layerTC->BlockBytes();
  for (size_t k = 0; k < ex->blocks.size(); ++k) {
    if (!ex->blocks[k]) continue;
    // Blocks are numbered row by row: with 4 columns and a unit of 256, k = 6 is column 2, row 1,
    // so its corner is (512, 256).
    const int32_t x = int32_t(k % size_t(ex->columns)) * unit, y = int32_t(k / size_t(ex->columns)) * unit;
    void* to = p->layerTC->seekPixelAddr(x, y, false);
    const void* from = ex->old->seekPixelAddr(x, y, false);
    if (to && from) std::memcpy(to, from, bytes);
  }
}

void claimExchangedBlocks(const sFlt4Params* p, const sRect& written) {
  const SFltExchanged* ex = p ? p->exchanged : nullptr;
  if (!ex) return;
  // All of this must hold, because a pixel skipped by a weight or left outside the rectangle would
  // keep unwritten memory. If the rectangle is one column short, the old pixels are copied back.
  const bool whole = p->fnEffectMask == effectMaskFull && written.x0 == 0 && written.y0 == 0 &&
                     written.x1 == p->layerTC->Width() && written.y1 == p->layerTC->Height();
  if (whole)
    ex->taken.store(true);
  else
    fillExchangedBlocks(p);
}

bool restoreFromFlow(sFlt4Params* p, const void*, int32_t len) {
  return putEachPixel(p, len, [p](int32_t x, int32_t y) {
    // putEachPixel cuts dstRect to the layer alone, so a pixel beyond the flow image can arrive
    // here; it gets transparent black.
    return x < p->flowTC->width() && y < p->flowTC->height() ? p->flowTC->pixel(x, y)->u32() : 0u;
  });
}

void lerpColorRGB(sBGRA& p, sBGRA q, float t) {
  auto mix = [t](uint8_t a, uint8_t b) {
    // t is the share of p that stays: 1 keeps p, 0 takes q. In the default rounding mode halves go
    // to the even number, so 10 and 11 at t = 0.5 give 10.
    const float v = std::nearbyint(t * float(a) + (1.0f - t) * float(b));
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
  };
  p.B = mix(p.B, q.B);
  p.G = mix(p.G, q.G);
  p.R = mix(p.R, q.R);
}

void scaleAlpha(sBGRA& p, float t) {
  p.A = uint8_t(std::clamp(std::nearbyint(float(p.A) * t), 0.0f, 255.0f));
}

std::vector<int32_t> buildGaussTaps(int32_t r, float sigma) {
  std::vector<int32_t> taps;
  if (r < 0) return taps;
  taps.resize(size_t(2 * r + 1));
  const double s2 = 2.0 * double(sigma) * double(sigma);
  for (int32_t k = -r; k <= r; ++k) {
    const float e = float(std::exp(-double(k) * double(k) / s2));
    // With r = 2 and sigma = 1 the taps are 277, 1242, 2048, 1242, 277. They sum to 5086, so a
    // user must divide by the sum of the taps. sigma must not be 0, which would make the middle
    // exponent 0/0.
    taps[size_t(k + r)] = int32_t(e * 2048.0f);
  }
  return taps;
}

namespace {
void gaussTableFloat(std::vector<float>& t, int32_t n, int32_t& reach, float sigma) {
  t.assign(size_t(std::max(n, 0)), 0.0f);
  reach = 0;
  if (n <= 0) return;
  // An even length has one more entry before the centre than after it: n = 4 covers distances -2
  // to 1.
  const int32_t c = n / 2;
  const double s2 = 2.0 * double(sigma) * double(sigma);
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double d = double(i - c);
    t[size_t(i)] = float(std::exp(-d * d / s2));
    sum += double(t[size_t(i)]);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (sum > 0) t[size_t(i)] = float(double(t[size_t(i)]) / sum);
    // The threshold applies to the normalised weight. For n = 5 and sigma = 1 the end weight is
    // about 0.054, so the reach is 3.
    if (t[size_t(i)] >= 0.01f) reach = std::abs(i - c) + 1;
  }
}
}  // namespace

void buildGaussTablesFloat(std::vector<float>& tableX, std::vector<float>& tableY, int32_t width,
                           int32_t& reachX, int32_t& reachY, int32_t height, float sigma) {
  gaussTableFloat(tableX, width, reachX, sigma);
  gaussTableFloat(tableY, height, reachY, sigma);
}

void buildGaussTables(std::vector<int32_t>& tableX, std::vector<int32_t>& tableY, int32_t width,
                      int32_t& reachX, int32_t& reachY, int32_t height, float sigma) {
  std::vector<float> fx, fy;
  buildGaussTablesFloat(fx, fy, width, reachX, reachY, height, sigma);
  auto fix = [](const std::vector<float>& f, std::vector<int32_t>& out) {
    out.resize(f.size());
    // Each weight is rounded on its own, 0.25 becoming 16384, so a table's sum can differ slightly
    // from 65536.
    for (size_t i = 0; i < f.size(); ++i) out[i] = int32_t(double(f[i]) * 65536.0 + 0.5);
  };
  fix(fx, tableX);
  fix(fy, tableY);
}

int32_t modWrap(int32_t a, int32_t n) {
  if (n <= 0) return 0;
  if (a >= 0) return a % n;
  // Widening before the negation keeps the lowest 32-bit value from overflowing. For a = -7 and n
  // = 5, r is 2 and the result 3.
  const int32_t r = int32_t((-int64_t(a)) % n);
  return r == 0 ? 0 : n - r;
}

uint32_t averageRectColor(const TMTC& img, const sRect& rr) {
  sRect r = rr;
  if (!intersectRect(r, rectOfSize(img.size()))) return 0;
  uint64_t sb = 0, sg = 0, sr = 0, sa = 0;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const sBGRA c = *img.pixel(x, y);
      // Weighting by alpha keeps the colour of transparent pixels out: blues 200 and 100 with
      // alphas 255 and 85 average to 59500 / 340 = 175.
      sb += uint64_t(c.A) * c.B;
      sg += uint64_t(c.A) * c.G;
      sr += uint64_t(c.A) * c.R;
      sa += c.A;
    }
  if (sa == 0) return 0;
  // The area is that of the uncut rectangle, so the part outside the image counts as transparent
  // and lowers the average alpha.
  const uint64_t area = uint64_t(rectArea(rr));
  const sBGRA out{uint8_t(sb / sa), uint8_t(sg / sa), uint8_t(sr / sa), uint8_t(area ? sa / area : 0)};
  return out.u32();
}

namespace {
std::atomic<int32_t> gCpuOverride{0};
}

int32_t filterCPUCount() {
  const int32_t o = gCpuOverride.load();
  // An override is taken as it is; the limit of 64 applies to the processor count alone.
  if (o > 0) return o;
  // Asked once: the count is read from the system's files on every ask, and the document's
  // level and flow passes ask for every small update they make (a stroke's many).
  static const int32_t machine = [] {
    const unsigned n = std::thread::hardware_concurrency();
    // The library may report 0 when it cannot tell the count, which becomes one thread.
    return n ? int32_t(std::min(n, 64u)) : 1;
  }();
  return machine;
}

void setFilterCPUCount(int32_t n) {
  // Negative numbers are stored as 0, which restores the processor count.
  gCpuOverride.store(std::max(n, 0));
}

}  // namespace zv
