/*
 * Computes pixels as weighted sums of their neighbours: integer convolutions, bilinear samples, a
 * rectangle's average and 3 x 3 float matrices. The two apply functions cut the filter's rectangle
 * to layer and flow, read only the flow image and put the results into the layer by the
 * selection's weights. Their per-pixel forms repeat the nearest pixel where a window hangs over
 * the picture's edge. The alpha-weighted one first trims its kernel, then sends suitable 3 x 3
 * kernels through band threads a row at a time.
 */
#include "filters/FilterSampling.h"

#include "filters/ConvolveRows.h"
#include "filters/FilterBands.h"
#include "filters/FilterRowPut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// Takes the 64-bit value so that a large or negative quotient is limited before it is narrowed,
// not wrapped.
int32_t clampToByteRange(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, 0, 255));
}

// The kernel's rectangle at (x, y) cut to the image; false when nothing is left.
bool kernelRect(sSize size, SKernelBox box, int32_t y, int32_t x, sRect& r) {
  r = {x + box.left, y + box.top, x + box.left + box.width, y + box.top + box.height};
  return intersectRect(r, rectOfSize(size));
}

}  // namespace

// Writes colour only: out keeps its alpha, and keeps everything when scale is 0 or the window
// misses the image. So callers fill out beforehand.
void convolveAtClamped(sBGRA& out, const TMTC& src, sSize size, int32_t offset, int32_t scale, SKernelBox box,
                       const int32_t* weights, int32_t y, int32_t x) {
  sRect in;
  if (scale == 0 || !kernelRect(size, box, y, x, in)) return;
  int64_t sb = 0, sg = 0, sr = 0;
  const int32_t* w = weights;
  for (int32_t i = 0; i < box.height; ++i) {
    // Rows and columns outside the image take its nearest row or column inside.
    const int32_t yy = std::clamp(y + box.top + i, in.y0, in.y1 - 1);
    const sBGRA* row = src.pixel(0, yy);
    for (int32_t j = 0; j < box.width; ++j, ++w) {
      // The weight pointer moves on for outside cells too, keeping weights and cells in step. At x
      // = 0 with box.left = -1 and width 3, columns -1, 0, 1 read 0, 0, 1.
      const sBGRA c = row[std::clamp(x + box.left + j, in.x0, in.x1 - 1)];
      sb += int64_t(*w) * c.B, sg += int64_t(*w) * c.G, sr += int64_t(*w) * c.R;
    }
  }
  // The quotient drops its fraction toward zero before the offset is added: a sum of -7 with scale
  // 2 and offset 128 gives 125.
  out.B = uint8_t(clampToByteRange(offset + sb / scale));
  out.G = uint8_t(clampToByteRange(offset + sg / scale));
  out.R = uint8_t(clampToByteRange(offset + sr / scale));
}

bool applyConvolution(const sFlt4Params* p, const int32_t* weights, SKernelBox box, int32_t offset,
                      int32_t scale) {
  if (!isValidFlt4Params(p) || scale == 0 || !weights) return false;
  sRect d = p->dstRect;
  // An empty intersection counts as success with nothing changed; past this point every (x, y)
  // exists in both images.
  if (!intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()})) ||
      !intersectRect(d, rectOfSize(p->flowTC->size())))
    return true;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      sBGRA c = *p->flowTC->pixel(x, y);
      convolveAtClamped(c, *p->flowTC, layerWorkSize(p), offset, scale, box, weights, y, x);
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) blendPixel(q, c.u32(), uint8_t(m));
    }
  return true;
}

// Cuts the kernel to the bounding box of its nonzero weights. A 5 x 5 box at left -2 with only its
// middle 3 x 3 filled finds left 1 and right 4, hence a box at -1 of width 3. The weights must not
// point into outWeights, which is cleared before they are copied.
void trimKernel(std::vector<int32_t>& outWeights, SKernelBox& outBox, const int32_t* weights,
                SKernelBox box) {
  int32_t left = box.width, top = box.height, right = 0, bottom = 0;
  for (int32_t i = 0; i < box.height; ++i)
    for (int32_t j = 0; j < box.width; ++j)
      if (weights[size_t(i) * size_t(box.width) + size_t(j)] != 0) {
        left = std::min(left, j), top = std::min(top, i);
        right = std::max(right, j), bottom = std::max(bottom, i);
      }
  ++right, ++bottom;
  outWeights.clear();
  for (int32_t i = top; i < bottom; ++i)
    for (int32_t j = left; j < right; ++j)
      outWeights.push_back(weights[size_t(i) * size_t(box.width) + size_t(j)]);
  // An all-zero kernel never moves the starting bounds, so the differences fall to 0 or below and
  // the box comes out empty.
  outBox = {left + box.left, top + box.top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

bool convolveAtAlphaWeighted(sBGRA& out, const TMTC& src, sSize size, int32_t offset, SKernelBox box,
                             const int32_t* weights, int32_t y, int32_t x) {
  sRect in;
  if (!kernelRect(size, box, y, x, in)) return false;
  int64_t aw = 0, ws = 0, sb = 0, sg = 0, sr = 0;
  const int32_t* w = weights;
  for (int32_t i = 0; i < box.height; ++i) {
    const int32_t yy = std::clamp(y + box.top + i, in.y0, in.y1 - 1);
    const sBGRA* row = src.pixel(0, yy);
    for (int32_t j = 0; j < box.width; ++j, ++w) {
      if (*w == 0) continue;
      const sBGRA c = row[std::clamp(x + box.left + j, in.x0, in.x1 - 1)];
      // Colour is weighted by alpha, so transparent pixels lend none. With two weights of 1 over
      // an opaque blue 200 and a clear pixel, aw = 255 and ws = 2: blue stays 200, alpha becomes
      // 127.
      const int64_t wa = int64_t(*w) * c.A;
      aw += wa, ws += *w;
      sb += wa * c.B, sg += wa * c.G, sr += wa * c.R;
    }
  }
  // Both sums are divisors, and either can be 0: aw where all is transparent, ws where negative
  // weights cancel the positive ones. Then the nearest pixel plus the offset is given, and the
  // result is false.
  if (aw != 0 && ws != 0) {
    out = sBGRA{uint8_t(clampToByteRange(offset + sb / aw)), uint8_t(clampToByteRange(offset + sg / aw)),
                uint8_t(clampToByteRange(offset + sr / aw)), uint8_t(clampToByteRange(offset + aw / ws))};
    return true;
  }
  const sBGRA c = *src.pixel(std::clamp(x, in.x0, in.x1 - 1), std::clamp(y, in.y0, in.y1 - 1));
  out = sBGRA{uint8_t(clampToByteRange(offset + c.B)), uint8_t(clampToByteRange(offset + c.G)),
              uint8_t(clampToByteRange(offset + c.R)), uint8_t(clampToByteRange(offset + c.A))};
  return false;
}

bool applyConvolutionAlpha(const sFlt4Params* p, const int32_t* weights, SKernelBox box, int32_t offset) {
  if (!isValidFlt4Params(p) || !weights) return false;
  std::vector<int32_t> tw;
  SKernelBox tb;
  trimKernel(tw, tb, weights, box);
  if (int64_t(tb.width) * tb.height > 65536) return false;
  sRect d = p->dstRect;
  const bool some = tb.width > 0 && tb.height > 0 &&
                    intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()})) &&
                    intersectRect(d, rectOfSize(p->flowTC->size()));
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  int64_t spread = 0;
  for (int32_t v : tw) spread += std::abs(int64_t(v));
  const sSize ws = layerWorkSize(p);
  // Tested on the trimmed box, so a larger kernel with an empty border still gets the row form.
  const bool rows =
      offset == 0 && tb.left == -1 && tb.top == -1 && tb.width == 3 && tb.height == 3 && spread <= 32767;
  // The row form puts each pixel of d once from the flow; the pixel form works in place.
  claimExchangedBlocks(p, some && rows ? d : sRect{0, 0, 0, 0});
  if (!some) return true;
  if (!rows) {
    for (int32_t y = d.y0; y < d.y1; ++y)
      for (int32_t x = d.x0; x < d.x1; ++x) {
        const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
        if (m <= 0) continue;
        sBGRA c = *p->flowTC->pixel(x, y);
        convolveAtAlphaWeighted(c, *p->flowTC, ws, offset, tb, tw.data(), y, x);
        if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c.u32(), uint8_t(m));
      }
    return true;
  }
  // The 3 x 3 kernels a row at a time: the pixels whose window lies inside the picture
  // through the row engine, the picture's edges through the pixel form.
  return runRowBands(p, d, 16, [&](int32_t y0, int32_t y1) {
    // Made inside the lambda, so each band thread gathers rows in a buffer of its own.
    CFilterRowBand band(p, d.x0, d.x1, y0);
    for (int32_t y = y0; y < y1; ++y) {
      sBGRA* const out = band.row(y);
      int32_t xa = d.x0, xb = d.x0;
      // A window needs a neighbour on each side. With a picture and rectangle 100 wide the run is
      // 1..98, and columns 0 and 99 take the pixel form; on the first and last picture rows the
      // run stays empty.
      if (y >= 1 && y + 1 < ws.y) xa = std::max(d.x0, 1), xb = std::max(xa, std::min(d.x1, ws.x - 1));
      for (int32_t x = d.x0; x < d.x1; ++x) {
        if (x == xa && xb > xa) {
          const sBGRA* const rows[3] = {p->flowTC->pixel(xa - 1, y - 1), p->flowTC->pixel(xa - 1, y),
                                        p->flowTC->pixel(xa - 1, y + 1)};
          alphaConvolve3x3Rows(rows, tw.data(), xb - xa, out + (xa - d.x0));
          // The loop's own step then lands on xb, the first pixel after the run.
          x = xb - 1;
          continue;
        }
        sBGRA c = *p->flowTC->pixel(x, y);
        convolveAtAlphaWeighted(c, *p->flowTC, ws, offset, tb, tw.data(), y, x);
        out[size_t(x - d.x0)] = c;
      }
      // Passing the band's end y1, not d.y1, flushes the last rows even where they don't fill a
      // block row.
      band.done(y, y1, put);
    }
  });
}

// Averages the rows' alpha-weighted mean colours, each row counting alike however much alpha it
// has. The divisors come from the uncut rectangle, so clear or outside rows count as zero: one
// opaque row of blue 200 and one clear row give blue 100, alpha 127.
uint32_t averageRectColorByRows(const TMTC& img, const sRect& rr) {
  sRect r = rr;
  if (!intersectRect(r, rectOfSize(img.size()))) return 0;
  double tb = 0, tg = 0, tr = 0;
  uint64_t ta = 0;
  for (int32_t y = r.y0; y < r.y1; ++y) {
    uint64_t a = 0, b = 0, g = 0, rd = 0;
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const sBGRA c = *img.pixel(x, y);
      a += c.A, b += uint64_t(c.A) * c.B, g += uint64_t(c.A) * c.G, rd += uint64_t(c.A) * c.R;
    }
    if (a == 0) continue;
    tb += double(b) / double(a), tg += double(g) / double(a), tr += double(rd) / double(a);
    ta += a;
  }
  if (ta == 0) return 0;
  const double rows = double(rr.y1 - rr.y0);
  const uint64_t area = uint64_t(std::max<int64_t>(rectArea(rr), 1));
  return sBGRA{uint8_t(tb / rows), uint8_t(tg / rows), uint8_t(tr / rows),
               uint8_t(std::min<uint64_t>(ta / area, 255))}
      .u32();
}

namespace {
// Positions are 16.16, with the top 8 bits of the fraction used. At x = 98304 (1.5), y = 0, fx is
// 128, so columns 1 and 2 weigh 32385 and 32640 of 65025; bytes 0 and 255 there give 128.
template <class Get>
uint32_t bilinear(int32_t w, int32_t h, int32_t x, int32_t y, bool wrap, Get get) {
  if (w <= 0 || h <= 0) return 0;
  int32_t xi = x / 65536, yi = y / 65536;
  const int32_t fx = (x >> 8) & 255, fy = (y >> 8) & 255;
  int32_t xn = xi + 1, yn = yi + 1;
  if (wrap) {
    xi = modWrap(xi, w), yi = modWrap(yi, h);
    // The last column's right neighbour is column 0, and likewise for rows.
    xn = xi + 1 == w ? 0 : xi + 1;
    yn = yi + 1 == h ? 0 : yi + 1;
  }
  const int32_t px[4] = {xi, xn, xi, xn}, py[4] = {yi, yi, yn, yn};
  const int32_t wt[4] = {(255 - fx) * (255 - fy), fx * (255 - fy), (255 - fx) * fy, fx * fy};
  int64_t s[4] = {}, total = 0;
  for (int k = 0; k < 4; ++k) {
    // Neighbours outside are left out of the total as well, so samples at the edge don't fade.
    if (!inBounds(w, h, px[k], py[k])) continue;
    const sBGRA c = sBGRA::fromU32(get(px[k], py[k]));
    s[0] += int64_t(wt[k]) * c.B, s[1] += int64_t(wt[k]) * c.G, s[2] += int64_t(wt[k]) * c.R,
        s[3] += int64_t(wt[k]) * c.A;
    total += wt[k];
  }
  if (total == 0) return 0;
  return sBGRA{uint8_t(s[0] / total), uint8_t(s[1] / total), uint8_t(s[2] / total), uint8_t(s[3] / total)}
      .u32();
}
}  // namespace

uint32_t sampleBilinearTMTC(const TMTC& img, int32_t x, int32_t y, bool wrap) {
  return bilinear(img.width(), img.height(), x, y, wrap,
                  [&](int32_t a, int32_t b) { return img.pixel(a, b)->u32(); });
}

uint32_t sampleBilinearVMTC(CBlockVMTC& img, int32_t x, int32_t y, bool wrap) {
  return bilinear(img.Width(), img.Height(), x, y, wrap,
                  [&](int32_t a, int32_t b) { return img.getColor(a, b); });
}

void normalizeMatrix3x3(TMatrix3x3 out, const TMatrix3x3 in) {
  double sum = 0;
  for (int i = 0; i < 9; ++i) sum += in[i];
  // A matrix summing to 0 keeps its values undivided.
  if (sum == 0) sum = 1;
  for (int i = 0; i < 9; ++i) out[i] = in[i] / sum;
}

// Expects weights already normalised, since nothing is divided here. Alpha comes back as 0.
uint32_t applyMatrix3x3(const TMatrix3x3 m, const sBGRA px[9]) {
  double b = 0, g = 0, r = 0;
  for (int i = 0; i < 9; ++i) b += m[i] * px[i].B, g += m[i] * px[i].G, r += m[i] * px[i].R;
  auto ch = [](double v) { return uint8_t(std::trunc(std::clamp(v, 0.0, 255.0))); };
  return sBGRA{ch(b), ch(g), ch(r), 0}.u32();
}

}  // namespace zv
