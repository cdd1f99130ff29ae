/*
 * Applies the older and oldest filters to a layer, with one kernel for each filter code. A kernel
 * first checks its record and cuts the target rectangle to the images, then asks the selection
 * mask for a weight at each pixel and writes the result through a blending routine. Filters that
 * look at neighbouring pixels read them from the backup, so pixels already written do not feed
 * into later ones, while the table filters read and write the layer in place. False means that the
 * record was refused or memory was short; true also covers settings that change nothing. The
 * lighting and floor kernels first load a model object and then let it render.
 */
#include "filters/legacy/OldFilters.h"
#include "filters/legacy/OldestFloor.h"
#include "filters/legacy/OlderLighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <numbers>
#include <vector>

#include "filters/FilterSampling.h"
#include "filters/FltVector.h"
#include "filters/PixelSamplers.h"
#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/ColorSpace.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// The part of dstRect the kernel may touch: inside the layer and its backup. False for a
// block the core would not hand over; an empty part is no work (true).
bool begin(const sFlt4Params* p, sRect& d) {
  if (!isValidFlt4Params(p) || !p->bkupTC) return false;
  d = p->dstRect;
  // The smaller of both sizes is taken because kernels read the backup at the same x and y without
  // another range check, and the wave indexes its tables, sized by the backup, with them.
  intersectRect(d, rectOfSize({std::min(p->layerTC->Width(), p->bkupTC->Width()),
                               std::min(p->layerTC->Height(), p->bkupTC->Height())}));
  return true;
}
bool empty(const sRect& d) {
  return d.x1 <= d.x0 || d.y1 <= d.y0;
}

// Kernels cast this weight to a byte, so it is clamped first: an unclamped 256 would turn into 0.
int32_t weight(const sFlt4Params* p, int32_t x, int32_t y) {
  return std::clamp(p->fnEffectMask(p->maskData, p->layerPos, x, y), 0, 255);
}

template <class R>
const R* record(const void* obj, int32_t len) {
  // The length must match exactly. A missing or differently sized block gives null, which the
  // kernels answer with false. The result points into the caller's block and owns nothing.
  return obj && len == int32_t(sizeof(R)) ? static_cast<const R*>(obj) : nullptr;
}

// A backup pixel with its coordinates clamped into the image.
sBGRA at(CBlockVMTC& s, int64_t x, int64_t y) {
  // Coordinates are 64 bits wide so that blur taps far outside can be passed in; x = -1 reads
  // column 0, which repeats the border pixel outwards.
  const int32_t cx = int32_t(std::clamp<int64_t>(x, 0, s.Width() - 1));
  const int32_t cy = int32_t(std::clamp<int64_t>(y, 0, s.Height() - 1));
  return sBGRA::fromU32(s.getColor(cx, cy));
}

// A 16.16 position of a float coordinate, kept where the samplers can wrap it.
int32_t fix16(double v) {
  // The clamp below would let a NaN through, and converting that to an integer is undefined.
  if (std::isnan(v)) return 0;
  // The limit of 2^30 stands for 16384 pixels either way. A value of 2.5 becomes 163840.
  return int32_t(std::trunc(std::clamp(v * 65536.0, -1073741824.0, 1073741823.0)));
}
int32_t toInt(double v) {
  if (std::isnan(v)) return 0;
  // The bounds lie just inside the 32-bit range, so the conversion is defined for huge and
  // infinite values too.
  return int32_t(std::trunc(std::clamp(v, -2147483520.0, 2147483520.0)));
}

uint8_t clampWideToByte(int64_t v) {
  // Clamping happens before the narrowing, so -5 gives 0 and 300 gives 255 instead of wrapping.
  return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

// Each pixel of the rectangle whose layer alpha is not 0, its colour through the tables.
bool applyTablesOld(sFlt4Params* p, const uint8_t t[256]) {
  sRect d;
  if (!begin(p, d)) return false;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      // Reading the layer itself is enough here: a pixel's new colour depends on that pixel alone,
      // so the order of the walk does not matter.
      sBGRA* q = p->layerTC->seekPixelNC(x, y);
      if (!q || q->A == 0) continue;
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      blendPixel(q, sBGRA{t[q->B], t[q->G], t[q->R], 255}.u32(), uint8_t(m));
    }
  return true;
}

// The weight-and-alpha sums of one Gaussian tap run.
struct SGaussSum {
  // w sums the tap weights, a the plain alphas, wa the weighted alphas, and c the colours weighted
  // by both; n counts the taps.
  double w = 0, a = 0, wa = 0, c[3] = {0, 0, 0};
  int32_t n = 0;
  void addWeighted(double wt, sBGRA px) {
    // Colour is multiplied by alpha as well, so a clear tap adds none of its hidden colour.
    w += wt, a += px.A, n += 1, wa += wt * px.A;
    c[0] += wt * px.A * px.B, c[1] += wt * px.A * px.G, c[2] += wt * px.A * px.R;
  }
  // Colour is the weighted mean, alpha the plain mean over the taps. An opaque tap of weight 0.75
  // and a clear one of weight 0.25 give the opaque tap's colour with alpha 127.
  sBGRA result() const {
    // Without any visible tap there is no colour to divide out, so the result is fully clear.
    if (w == 0 || a == 0 || n == 0 || wa == 0) return sBGRA{0, 0, 0, 0};
    const auto ch = [this](int i) { return clampWideToByte(int64_t(c[i] / wa)); };
    return sBGRA{ch(0), ch(1), ch(2), clampWideToByte(int64_t(a / n))};
  }
};

}  // namespace

// ---- code 10 ----

bool sharpenOldWeights(float s, double& centre, double& edge) {
  // Written as a negated comparison so that a NaN strength is refused along with zero and negative
  // ones.
  if (!(s > 0) || s > 1) return false;
  const double k = 1.0 - s;
  // The centre falls from just under 20 for a faint strength to 4.1 at full strength; 0.5 gives
  // 6.0875. It stays above 4, so together with the four taps of -1 the matrix sum is at least 0.1
  // and does not reach zero.
  const double c = k * k * k * 15.9 + 4.1;
  const TMatrix3x3 m = {0, -1, 0, -1, c, -1, 0, -1, 0};
  TMatrix3x3 n;
  normalizeMatrix3x3(n, m);
  centre = n[4];
  edge = n[1];
  return true;
}

bool sharpenOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = record<sFltObj2>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const float s = r->data0.asFloat();
  // This also takes negative and NaN strengths, which leave the layer alone and succeed. A
  // strength above 1 goes on to sharpenOldWeights and is refused there.
  if (!(s > 0)) return true;  // no strength: nothing to do
  double c, e;
  if (!sharpenOldWeights(s, c, e)) return false;
  const TMatrix3x3 m = {0, e, 0, e, c, e, 0, e, 0};
  CBlockVMTC& b = *p->bkupTC;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t w = weight(p, x, y);
      if (w <= 0) continue;
      sBGRA px[9];
      // The taps are stored row by row in the same order as the matrix, with the pixel itself at
      // index 4. At the border the lookup repeats the edge pixel.
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) px[j * 3 + i] = at(b, x + i - 1, y + j - 1);
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) blendPixel(q, applyMatrix3x3(m, px), uint8_t(w));
    }
  return true;
}

// ---- code 32 ----

bool gaussBlurOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = record<sFltObj2>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const float sigma = r->data0.asFloat();
  // Zero, negative and NaN values all succeed without a change, which leaves positive infinity as
  // the one value refused on the next line.
  if (!(sigma > 0)) return true;  // the backup as it is
  if (!std::isfinite(sigma) || empty(d)) return std::isfinite(sigma);
  CBlockVMTC& b = *p->bkupTC;
  const int32_t W = b.Width(), H = b.Height();
  std::vector<float> tx, ty;
  int32_t rX = 0, rY = 0;
  // The tables are centred on the middle entry, so the weight for offset k is read at W / 2 + k or
  // H / 2 + k.
  buildGaussTablesFloat(tx, ty, W, rX, rY, H, std::fabs(sigma));
  // The temporary store spans columns 0 .. x1 - 1 of the filter rectangle's rows.
  const int32_t sw = d.x1, sh = d.y1 - d.y0;
  std::vector<sBGRA> tmp(size_t(sw) * size_t(sh), sBGRA{0, 0, 0, 0});
  // The mask is not asked in this pass, because the result of an unselected pixel still feeds its
  // selected neighbours in the row pass.
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      SGaussSum s;
      for (int32_t k = -rY; k <= rY; ++k) {
        const int32_t sy = y + k, ti = H / 2 + k;
        // Taps outside the image are dropped and not counted, so an opaque picture keeps alpha 255
        // along its border.
        if (sy < 0 || sy >= H || ti < 0 || ti >= H) continue;
        s.addWeighted(ty[size_t(ti)], sBGRA::fromU32(b.getColor(x, sy)));
      }
      tmp[size_t(y - d.y0) * size_t(sw) + size_t(x)] = s.result();
    }
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      SGaussSum s;
      for (int32_t k = -rX; k <= rX; ++k) {
        const int32_t sx = x + k, ti = W / 2 + k;
        // The store ends at column sw - 1. A tap beyond it would read the start of the next row,
        // or past the end in the last one.
        if (sx < 0 || sx >= W || sx >= sw || ti < 0 || ti >= W) continue;
        s.addWeighted(tx[size_t(ti)], tmp[size_t(y - d.y0) * size_t(sw) + size_t(sx)]);
      }
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, s.result().u32(), uint8_t(m));
    }
  return true;
}

// ---- code 34 ----

bool embossOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = record<sFltObj2>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const float angle = r->data0.asFloat(), dist = r->data1.asFloat();
  if (!(dist > 0)) return true;
  if (!std::isfinite(angle) || !std::isfinite(dist)) return false;
  // A step along y is turned by the angle and then stretched to the distance; P and Q below lie on
  // opposite sides of the pixel by this offset.
  TVector2 o;
  o.y = 1;
  o.Rotate(angle);
  o.Mul(dist);
  CBlockVMTC& b = *p->bkupTC;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      const sBGRA P = sBGRA::fromU32(sampleBilinearVMTC(b, fix16(double(x) - o.x), fix16(double(y) - o.y), true));
      const sBGRA Q = sBGRA::fromU32(sampleBilinearVMTC(b, fix16(double(x) + o.x), fix16(double(y) + o.y), true));
      // Equal samples give 128. The extremes 255 against 0 and 0 against 255 give 255 and 1, so no
      // clamp is needed.
      const auto ch = [](uint8_t a, uint8_t c) { return uint8_t(128 + (int32_t(a) - int32_t(c)) / 2); };
      const sBGRA v{ch(P.B, Q.B), ch(P.G, Q.G), ch(P.R, Q.R), uint8_t((P.A + Q.A) >> 1)};
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) blendPixel(q, v.u32(), uint8_t(m));
    }
  return true;
}

// ---- code 33 ----

bool twirlOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj4* r = record<sFltObj4>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const float twist = r->data0.asFloat(), fcx = r->data2.asFloat(), fcy = r->data3.asFloat();
  const bool square = r->data1.all() != 0;
  if (twist == 0) return true;
  if (!std::isfinite(twist) || !std::isfinite(fcx) || !std::isfinite(fcy)) return false;
  CBlockVMTC& b = *p->bkupTC;
  const int64_t W = b.Width(), H = b.Height();
  const int64_t cx = toInt(double(W) * fcx), cy = toInt(double(H) * fcy);
  // Half of t is the distance from the centre to the farther side edge, and half of u the same for
  // top and bottom. A width of 100 with the centre at 70 gives t = 2 * (50 + 20) = 140.
  const int64_t t = 2 * (W / 2 + std::llabs(cx - W / 2)), u = 2 * (H / 2 + std::llabs(cy - H / 2));
  const int64_t v = std::min(t, u) / 2;
  // The square form reaches as far as the smaller of both distances, the round one to the farthest
  // corner. A centred 100 x 60 image has v = 30 and a round radius of about 58.3.
  const double R = square ? double(v) : std::sqrt(double(t / 2) * double(t / 2) + double(u / 2) * double(u / 2));
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      if (square && (std::llabs(cx - x) >= v || std::llabs(cy - y) >= v)) continue;
      TVector2 vec;
      vec.x = float(x - cx);
      vec.y = float(y - cy);
      const float L = vec.Size();
      // This also protects the division by R below: with R = 0 no length is smaller, so the pixel
      // is skipped.
      if (!(L < R)) continue;
      // The turn is full at the centre and fades to nothing at R. With twist 0.5, a pixel at half
      // the radius turns by 0.5 * 6.28318 * 0.5 = 1.57, a quarter turn.
      vec.Rotate(double(twist) * 6.28318 * (1.0 - L / R));
      const uint32_t c =
          sampleBilinearVMTC(b, fix16(double(vec.x) + double(cx)), fix16(double(vec.y) + double(cy)), true);
      sBGRA* q = p->layerTC->seekPixelNC(x, y);
      if (!q) continue;
      // In the other branch the sample replaces the pixel whole, so there the mask acts as a gate
      // and its strength plays no part.
      if (p->layerPrt)
        blendPixel(q, c, uint8_t(m));
      else
        *q = sBGRA::fromU32(c);
    }
  return true;
}

// ---- code 35 ----

bool waveOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj6* r = record<sFltObj6>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const float ax = r->data0.asFloat(), ay = r->data1.asFloat(), fx = r->data2.asFloat(), fy = r->data3.asFloat(),
              ph = r->data4.asFloat();
  for (float f : {ax, ay, fx, fy, ph})
    if (!std::isfinite(f)) return false;
  // An axis without amplitude or without frequency bends nothing. When this holds for both, the
  // layer stays as it is.
  if (ax * fx == 0 && ay * fy == 0) return true;
  CBlockVMTC& b = *p->bkupTC;
  const int32_t W = b.Width(), H = b.Height();
  // Each shift is a column part plus a row part, so sines and cosines are worked out once per
  // column and row and not per pixel.
  std::vector<int64_t> PX(static_cast<size_t>(W)), QX(static_cast<size_t>(W)), RY(static_cast<size_t>(H)),
      SY(static_cast<size_t>(H));
  for (int32_t j = 0; j < W; ++j) {
    // The fraction j / W runs through one full turn, which fx multiplies: 2 gives two waves across
    // the width. The phase is inside the bracket, so the frequency scales it as well.
    const double w = double(fx) * (double(ph) + double(float(double(j) / W * 2 * 3.14159)));
    PX[size_t(j)] = fix16(double(ax) * std::cos(w));
    QX[size_t(j)] = fix16(double(ax) * std::sin(w));
  }
  for (int32_t k = 0; k < H; ++k) {
    const double w = double(fy) * (double(ph) + double(float(double(k) / H * 2 * 3.14159)));
    RY[size_t(k)] = fix16(double(ay) * std::cos(w));
    SY[size_t(k)] = fix16(double(ay) * std::sin(w));
  }
  // Summed in 64 bits and clamped afterwards, since a position plus two shifts of up to 2^30 each
  // can leave the 32-bit range.
  const auto pos = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -(int64_t(1) << 30), (int64_t(1) << 30))); };
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      const uint32_t c = sampleBilinearVMTC(b, pos((int64_t(x) << 16) + PX[size_t(x)] + RY[size_t(y)]),
                                            pos((int64_t(y) << 16) + QX[size_t(x)] + SY[size_t(y)]), true);
      sBGRA* q = p->layerTC->seekPixelNC(x, y);
      if (!q) continue;
      if (p->layerPrt)
        blendPixel(q, c, uint8_t(m));
      else
        *q = sBGRA::fromU32(c);
    }
  return true;
}

// ---- code 36 ----

namespace {

// One cell: the mask's pixels (value 255 where cell is null: a full square of w x h) put
// at pos with the colour; the selection gates but does not weight.
void paintCellOld(sFlt4Params* p, const sRect& d, const TChannel* cell, int32_t w, int32_t h, TPoint pos,
                  sBGRA colour) {
  sRect r{pos.x, pos.y, pos.x + w, pos.y + h};
  // Cells may hang over the target; the cut happens before the walk, and pos still maps x and y
  // back to the cell's own coordinates.
  if (!intersectRect(r, d)) return;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const int32_t cm = cell ? int32_t(cell->getColor(x - pos.x, y - pos.y)) : 255;
      if (cm == 0 || weight(p, x, y) == 0) continue;
      // The smaller of mask value and colour alpha is used, so a full mask value of 255 passes the
      // alpha through unchanged.
      const uint8_t cov = uint8_t(std::min<int32_t>(cm, colour.A));
      sBGRA* q = p->layerTC->seekPixelNC(x, y);
      if (!q) continue;
      if (p->layerPrt)
        PutColorAlphaCoverage(q, colour.u32(), cov);
      else
        PutColorOnTransparent(q, colour.u32(), cov);
    }
}

// Rounds a quotient up, so ceilDiv(10, 4) is 3. Zero and negative lengths give 0 cells; b has to
// be positive.
int64_t ceilDiv(int64_t a, int64_t b) {
  return a <= 0 ? 0 : (a + b - 1) / b;
}

}  // namespace

bool tilesOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj4* r = record<sFltObj4>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  // The first word packs three values: the colour count in the low byte, the shape in the next and
  // the size in the upper half. 0x00100002 means two colours, squares, size 16.
  const uint32_t v0 = uint32_t(r->data0.all());
  const int32_t n = int32_t(v0 & 0xFF), shape = int32_t((v0 >> 8) & 0xFF), S = int32_t(v0 >> 16);
  if (S == 0) return true;
  // The colour count divides and indexes: only 1 to 3 colours exist.
  if (n < 1 || n > 3) return false;
  const sBGRA C[3] = {sBGRA::fromU32(uint32_t(r->data1.all())), sBGRA::fromU32(uint32_t(r->data2.all())),
                      sBGRA::fromU32(uint32_t(r->data3.all()))};
  const sRect& fr = p->maskRect;
  if (shape == 0) {
    // The counts come from the far edge, not from the height or width. A rectangle from 100 to 150
    // with size 16 gives 10 rows where 4 cover it; the breaks below end the walk at the target's
    // edge.
    const int64_t rows = ceilDiv(fr.y1, S), cols = ceilDiv(fr.x1, S);
    for (int64_t o = 0; o < rows; ++o) {
      const int64_t cy = fr.y0 + o * S;
      if (cy >= d.y1) break;
      for (int64_t w = 0; w < cols; ++w) {
        const int64_t cx = fr.x0 + w * S;
        if (cx >= d.x1) break;
        // Adding row and column moves the colours one step along per row, so two colours form a
        // chessboard and three form diagonal stripes.
        paintCellOld(p, d, nullptr, S, S, TPoint{int32_t(cx), int32_t(cy)}, C[(o + w) % n]);
      }
    }
    return true;
  }
  // The height of an equilateral triangle: size 16 has half width 8 and height 13.86, of which the
  // whole part 13 is used for the row step.
  const float half = float(S) / 2, h = float(std::sqrt(3.0) / 2 * S);
  const int32_t hw = int32_t(half), hh = std::max(1, int32_t(h));
  // A cell of one pixel has no half width to step by.
  if (hw < 1) return false;
  // One pixel of margin is added on each side. Size 16 gives a mask of 18 x 15.
  const int64_t mw = 2 * int64_t(hw) + 2, mh = int64_t(hh) + 2;
  // Cells far larger than any layer would only cost memory; such records are refused.
  if (mw * mh > (int64_t(1) << 26)) return false;
  // Both triangles are drawn once as masks and then stamped for every cell.
  TChannel up{int32_t(mw), int32_t(mh)}, down{int32_t(mw), int32_t(mh)};
  const auto draw = [](TChannel& ch, TPointF a, TPointF b, TPointF c) {
    ch.PixelFill(uint8_t(0));
    sPos pts[4];
    const TPointF src[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      const TPoint q = floorPointF(src[i]);
      // The added 1 moves the corners inside the margin. The -1 in the cell positions below takes
      // it back, so the two have to change together.
      pts[i] = sPos{q.x + 1, q.y + 1};
    }
    ch.DrawPolygon(pts, 3);
  };
  draw(up, TPointF{half, 0}, TPointF{0, h}, TPointF{float(S), h});
  draw(down, TPointF{0, 0}, TPointF{half, h}, TPointF{float(S), 0});
  const int64_t rows = ceilDiv(fr.y1, hh);
  // Neighbouring triangles are half a width apart, which is why the columns are counted in half
  // widths, plus one for the start left of the rectangle.
  int64_t cols = ceilDiv(fr.x1, hw) + 1;
  for (int64_t i = 0; i < rows; ++i) {
    const int64_t y = i * int64_t(h) + fr.y0 - 1;
    if (y >= d.y1) break;
    const bool odd = i % 2 == 1;
    // Odd rows start another half width further left and need a further cell. The raised count is
    // kept for later rows, where the break at the target's right edge ends the walk.
    if (odd) ++cols;
    for (int64_t j = 0; j < cols; ++j) {
      // With size 16, even rows start 9 pixels left of the rectangle and odd rows 17, so that the
      // triangles of neighbouring rows are offset by half a width.
      const int64_t x = j * hw + fr.x0 - hw - 1 - (odd ? hw : 0);
      if (x >= d.x1) break;
      // Upright and hanging triangles alternate and fit into each other. The colour follows the
      // column index j alone.
      paintCellOld(p, d, j % 2 == 0 ? &up : &down, int32_t(mw), int32_t(mh), TPoint{int32_t(x), int32_t(y)},
                   C[j % n]);
    }
  }
  return true;
}

// ---- codes 37 and 38 ----

namespace {

// A grid of bytes stored row by row. The accessors check no range, so callers wrap or bound their
// coordinates first.
struct SGrid {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> v;
  SGrid(int32_t aw, int32_t ah, uint8_t fill = 0) : w(aw), h(ah), v(size_t(aw) * size_t(ah), fill) {}
  uint8_t& at(int32_t x, int32_t y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
  uint8_t at(int32_t x, int32_t y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

uint8_t byteBlend(int32_t a, int32_t b, int32_t f) {
  // The weight f runs from 0, which gives a, to 255, which gives exactly b.
  return uint8_t(a + (b - a) * f / 255);
}

// Enlarges a coarse grid to the size of out, blending the four surrounding cells with a cosine
// curve that flattens near each cell so that the grid lines do not show as creases.
void smoothUpscaleOld(const SGrid& g, SGrid& out) {
  static const auto T = [] {
    std::vector<int32_t> t(256);
    // The entries rise slowly at both ends: 64 gives 37, 128 gives 128 and 255 gives 255, which
    // keeps them within the range byteBlend takes.
    for (int i = 0; i < 256; ++i) t[size_t(i)] = int32_t((1 - std::cos(i / 256.0 * 3.1415927)) / 2 * 256);
    return t;
  }();
  // The steps are 16.16 fractions of a cell per pixel. Two cells over 128 pixels give 1024, so
  // pixel 32 stands at 32768, halfway through cell 0.
  const int64_t sx = int64_t(double(g.w) / out.w * 65536), sy = int64_t(double(g.h) / out.h * 65536);
  for (int32_t y = 0; y < out.h; ++y) {
    const int64_t py = y * sy;
    // The cell after the last one is the first again, so the picture's end runs into its start and
    // the tile repeats without a seam.
    const int32_t gy = int32_t((py >> 16) % g.h), gy1 = (gy + 1) % g.h;
    const int32_t fy = T[size_t((py >> 8) & 255)];
    for (int32_t x = 0; x < out.w; ++x) {
      const int64_t px = x * sx;
      const int32_t gx = int32_t((px >> 16) % g.w), gx1 = (gx + 1) % g.w;
      const int32_t fx = T[size_t((px >> 8) & 255)];
      const uint8_t top = byteBlend(g.at(gx, gy), g.at(gx1, gy), fx);
      const uint8_t bottom = byteBlend(g.at(gx, gy1), g.at(gx1, gy1), fx);
      out.at(x, y) = byteBlend(top, bottom, fy);
    }
  }
}

// Adds the octave's distance from 128, scaled by a, to the sum. With a = 0.5, k is 127, and an
// octave value of 228 lifts a sum of 128 to 177. Both grids need the same size, since they are
// walked by one index.
void addOctaveOld(const SGrid& oct, SGrid& acc, double a) {
  const int32_t k = int32_t(std::trunc(std::clamp(a * 255, -1e6, 1e6)));
  for (size_t i = 0; i < acc.v.size(); ++i) {
    const double q = acc.v[i], pv = oct.v[i];
    acc.v[i] = uint8_t(std::clamp(std::trunc(q - 128 + k * (pv - 128) / 255 + 128), 0.0, 255.0));
  }
}

// The bright-weighted Gaussian of the clouds: sum(w v^2) / sum(w v), wrapping.
void blurChannelOld(const SGrid& src, SGrid& dst, float sigma) {
  std::vector<float> tx, ty;
  int32_t rX = 0, rY = 0;
  buildGaussTablesFloat(tx, ty, src.w, rX, rY, src.h, sigma);
  SGrid mid(src.w, src.h);
  const auto pass = [](const SGrid& in, SGrid& out, const std::vector<float>& t, int32_t reach, bool vertical) {
    const int32_t n = vertical ? in.h : in.w;
    for (int32_t y = 0; y < in.h; ++y)
      for (int32_t x = 0; x < in.w; ++x) {
        double sw = 0, swv = 0, swv2 = 0;
        int32_t taps = 0;
        const int32_t c = vertical ? y : x;
        for (int32_t k = -reach; k <= reach; ++k) {
          // Both the position and the table index wrap, so a reach longer than a small tile still
          // reads valid entries and the result repeats without a seam.
          const int32_t i = modWrap(c + k, n), ti = modWrap(n / 2 + k, n);
          const double w = t[size_t(ti)];
          const double v = vertical ? in.at(x, i) : in.at(i, y);
          // Each value weighs itself once more, which favours bright ones: 100 and 200 at equal
          // weight give 50000 / 300 = 166, not 150.
          sw += w, swv += w * v, swv2 += w * v * v, ++taps;
        }
        // A run of zeros has no quotient. The output then keeps the 0 its grid was filled with.
        if (sw != 0 && swv != 0 && taps != 0) out.at(x, y) = uint8_t(std::clamp(swv2 / swv, 0.0, 255.0));
      }
  };
  pass(src, mid, ty, rY, true);
  pass(mid, dst, tx, rX, false);
}

// Builds one tile from six layers of random values, from coarse to fine, blurs it, and repeats it
// over the target as the mix between two colours.
bool cloudsOld(sFlt4Params* p, const void* obj, int32_t len, bool contrast) {
  const sFltObj6* r = record<sFltObj6>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  // Read as a signed number, so a stored 40000 counts as negative and leaves the layer unchanged.
  const int32_t D = int16_t(r->data4.w0());
  if (D <= 0) return true;
  // A negative value means no contrast step; the later test c >= 0 relies on this mark.
  const int32_t c = contrast ? int32_t(int16_t(r->data4.w1())) : -1;
  const int32_t TW = std::min<int32_t>(r->data3.w0(), p->layerTC->Width());
  const int32_t TH = std::min<int32_t>(r->data3.w1(), p->layerTC->Height());
  // A tile of no size repeats nowhere.
  if (TW <= 0 || TH <= 0) return false;
  SRand rnd{};
  // All octaves draw from this one sequence. Changing their order, or the order in which the cells
  // are filled, would change the picture a given seed makes.
  initRand(rnd, uint32_t(r->data2.all()), 0, 255);
  // 128 is the neutral level around which the octaves add and subtract.
  SGrid acc(TW, TH, 128);
  const double x = contrast ? D / 100.0 : D / 10.0;
  // k is the cell size in pixels and amp the strength. A detail of 10 without contrast gives x =
  // 1, hence 0.5 for the coarsest layer; the finest stays at 0.125 for any detail.
  const struct {
    int32_t k;
    double amp;
  } octaves[6] = {{64, x / 2}, {32, x / 3}, {16, x / 4}, {8, x / 8}, {3, x / 12}, {1, 0.125}};
  for (const auto& o : octaves) {
    // At least one cell remains when the tile is smaller than k; such an octave is flat and shifts
    // the brightness of the whole tile.
    SGrid g(std::max(1, TW / o.k), std::max(1, TH / o.k));
    for (uint8_t& v : g.v) v = uint8_t(randNext(rnd));
    SGrid up(TW, TH);
    smoothUpscaleOld(g, up);
    addOctaveOld(up, acc, o.amp);
  }
  SGrid tile(TW, TH);
  blurChannelOld(acc, tile, 1.5f);
  const sBGRA A = sBGRA::fromU32(uint32_t(r->data0.all())), B = sBGRA::fromU32(uint32_t(r->data1.all()));
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorOnTransparent;
  const sRect& fr = p->maskRect;
  // The tiles cover dstRect; rows start at the filter rectangle's top, columns at 0.
  for (int32_t y = d.y0; y < d.y1; ++y) {
    if (y < fr.y0) continue;
    const int32_t ty = (y - fr.y0) % TH;
    for (int32_t xx = d.x0; xx < d.x1; ++xx) {
      // The selection acts as a gate here: a partly selected pixel is painted like a fully
      // selected one.
      if (weight(p, xx, y) == 0) continue;
      int32_t v = tile.at(xx % TW, ty);
      if (c >= 0) {
        const int32_t half = c / 2, dv = v - 128;
        // Distance from the middle becomes strength. With contrast 100, half is 50, so 128 gives
        // 0, 153 gives 127, and 178 or more gives 255. A half of 0 fails the range test first, so
        // nothing is divided by it.
        v = (-half < dv && dv < half) ? std::abs(dv) * 255 / half : 255;
      }
      sBGRA* q = p->layerTC->seekPixelNC(xx, y);
      if (!q) continue;
      // The second colour goes down at full strength and the first over it by the cloud value, so
      // the two calls cannot be swapped.
      put(q, B.u32(), 255);
      put(q, A.u32(), uint8_t(std::clamp(v, 0, 255)));
    }
  }
  return true;
}

}  // namespace

bool cloudsOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  return cloudsOld(p, obj, len, false);
}
bool cloudsContrastOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  return cloudsOld(p, obj, len, true);
}

// ---- the oldest kernels ----

namespace {

// Runs a column of three taps, -1, centre, -1, over the backup, alpha included. These filters
// carry no record, so a length other than 0 is refused.
bool convolveOld(sFlt4Params* p, int32_t len, double centre) {
  sRect d;
  if (len != 0 || !begin(p, d)) return false;
  CBlockVMTC& b = *p->bkupTC;
  // Dividing by the sum of the taps keeps flat areas as they are: centre 9 gives 7, and a flat 100
  // becomes (900 - 200) / 7 = 100.
  double s = -1 + centre - 1;
  if (s == 0) s = 1;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      const sBGRA a = at(b, x, y - 1), c = at(b, x, y), u = at(b, x, y + 1);
      const auto ch = [&](uint8_t va, uint8_t vc, uint8_t vu) {
        return clampWideToByte(int64_t(std::trunc((-double(va) + centre * vc - double(vu)) / s)));
      };
      const sBGRA v{ch(a.B, c.B, u.B), ch(a.G, c.G, u.G), ch(a.R, c.R, u.R), ch(a.A, c.A, u.A)};
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) blendPixel(q, v.u32(), uint8_t(m));
    }
  return true;
}

// The taps of the motion and radial blurs at one pixel: alpha-weighted colour, mean alpha.
bool tapAverage(CBlockVMTC& b, int64_t n, const std::function<void(int64_t, int64_t&, int64_t&)>& tap, sBGRA& out) {
  // 64-bit sums hold the products of colour and alpha over thousands of taps.
  int64_t A = 0, c[3] = {0, 0, 0};
  for (int64_t k = 0; k < n; ++k) {
    int64_t tx, ty;
    tap(k, tx, ty);
    const sBGRA s = at(b, tx, ty);
    A += s.A, c[0] += int64_t(s.B) * s.A, c[1] += int64_t(s.G) * s.A, c[2] += int64_t(s.R) * s.A;
  }
  // With clear taps alone there is no colour to divide out. A tap count of zero or less ends here
  // too, since its loop adds nothing; the callers then skip the pixel.
  if (A <= 0 || n <= 0) return false;
  // One opaque red tap among four, the rest clear, gives pure red with alpha 63.
  out = sBGRA{clampWideToByte(c[0] / A), clampWideToByte(c[1] / A), clampWideToByte(c[2] / A),
              clampWideToByte(A / n)};
  return true;
}

// The largest blur length the oldest blurs take: beyond it every tap lies far off the
// layer, and the tap count would only cost time.
constexpr float kMaxOldBlur = 4096;

}  // namespace

bool convolveSharpOldKernel(sFlt4Params* p, const void*, int32_t len) {
  return convolveOld(p, len, 9);
}
bool convolve9OldKernel(sFlt4Params* p, const void*, int32_t len) {
  return convolveOld(p, len, 3);
}

// Averages samples along a line through the pixel that reaches the given distance to both sides.
bool motionBlurOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = record<sFltObj2>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const float dist = float(r->data0.all()), a = r->data1.asFloat();
  if (!std::isfinite(a) || std::fabs(dist) > kMaxOldBlur) return false;
  const float fx = float(std::cos(double(a)) * dist), fy = float(std::sin(double(a)) * dist);
  const int64_t sx = fix16(fx), sy = fix16(fy);
  // Each tap moves two thirds of a pixel back from the starting end. Dividing by the distance
  // needs the test for 0, where a single tap reads the pixel itself.
  const int64_t tx = dist != 0 ? fix16(-2.0 * fx / dist / 3) : 0, ty = dist != 0 ? fix16(-2.0 * fy / dist / 3) : 0;
  // Distance 6 gives 19 taps, from +6 in steps of two thirds down to -6. A negative distance gives
  // no taps, so the layer stays unchanged.
  const int64_t n = int64_t(3 * dist) + 1;
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  CBlockVMTC& b = *p->bkupTC;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      sBGRA v;
      const bool ok = tapAverage(b, n, [&](int64_t k, int64_t& px, int64_t& py) {
        // The division rounds toward zero on both sides of the pixel; a shift would round negative
        // offsets down and pull the line to one side.
        px = x + (sx + k * tx) / 65536;
        py = y + (sy + k * ty) / 65536;
      }, v);
      if (!ok) continue;
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, v.u32(), uint8_t(m));
    }
  return true;
}

// Averages samples along the ray from the centre through the pixel, over a stretch that grows with
// the distance from that centre.
bool radialBlurOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj4* r = record<sFltObj4>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const float s = float(r->data0.all());
  const int32_t cx = r->data1.all(), cy = r->data2.all();
  const bool protect = r->data3.all() != 0;
  CBlockVMTC& b = *p->bkupTC;
  const int32_t W2 = b.Width() / 2, H2 = b.Height() / 2;
  // Half the image diagonal is the yardstick for the strength. It is 0 when both sides are shorter
  // than two pixels, and that is refused because g divides by it.
  const double h = std::sqrt(double(W2) * W2 + double(H2) * H2);
  if (h == 0 || std::fabs(s) > kMaxOldBlur) return false;
  const float g = float(s / h);
  const int64_t n = int64_t(2 * s) + 1;
  const fptrPixelPut4core put = protect ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = d.y0; y < d.y1; ++y) {
    // The offset grows in proportion to the distance from the centre. With strength 10, a pixel
    // half a diagonal away is averaged from 5 pixels nearer to 5 pixels farther, in 21 taps.
    const float o = float(g * (double(y) - cy) / 2);
    const int64_t oy0 = fix16(-o), oyk = s != 0 ? fix16(o / s) : 0;
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      const float v = float((double(x) - cx) * g / 2);
      const int64_t ox0 = fix16(-v), oxk = s != 0 ? fix16(v / s) : 0;
      sBGRA c;
      const bool ok = tapAverage(b, n, [&](int64_t k, int64_t& px, int64_t& py) {
        px = x + (ox0 + k * oxk) / 65536;
        py = y + (oy0 + k * oyk) / 65536;
      }, c);
      if (!ok) continue;
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c.u32(), uint8_t(m));
    }
  }
  return true;
}

bool levelsOldTable(int32_t lo, int32_t mid, int32_t hi, int32_t outLo, int32_t outHi, uint8_t t[256]) {
  // Both halves of the curve divide by their width: the middle lies strictly inside.
  const auto inByte = [](int32_t v) { return 0 <= v && v <= 255; };
  if (!inByte(lo) || !inByte(mid) || !inByte(hi) || !inByte(outLo) || !inByte(outHi) || !(lo < mid && mid < hi))
    return false;
  for (int32_t i = 0; i < 256; ++i) {
    // Values outside the input range are pulled to its ends, so f below stays between 0 and 1.
    const int32_t x = std::min(std::max(i, lo), hi);
    // The curve is two straight lines, from 0 at lo to 0.5 at mid and on to 1 at hi. With 0, 128,
    // 255 and full output, 64 gives 0.25 and so 63.
    const double f = x < mid ? double(x - lo) / (mid - lo) * 0.5 : double(x - mid) / (hi - mid) * 0.5 + 0.5;
    // An outHi below outLo is allowed and gives a falling curve, which inverts the picture.
    t[i] = clampWideToByte(int64_t(std::trunc((outHi - outLo) * f)) + outLo);
  }
  return true;
}

bool levelsOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj6* r = record<sFltObj6>(obj, len);
  uint8_t t[256];
  if (!r || !levelsOldTable(r->data0.all(), r->data1.all(), r->data2.all(), r->data3.all(), r->data4.all(), t))
    return false;
  return applyTablesOld(p, t);
}

bool posterizeOldTable(int32_t n, uint8_t t[256]) {
  // A single level would divide by n - 1 = 0 below.
  if (n < 2 || n > 254) return false;
  float level = 0, edge = 0;
  for (int32_t i = 0; i < 256; ++i) {
    // The entry is written before the edge test, so a step shows one entry later. With 4 levels
    // the first edge is 63.75: entries 0 to 64 are 0, and 65 to 128 are 85.
    t[i] = uint8_t(std::min(int32_t(level), 255));
    const float e = 255.0f / float(n) + edge;
    if (float(i) >= e) {
      level += 255.0f / float(n - 1);
      edge = e;
    }
  }
  return true;
}

bool posterizeOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = record<sFltObj2>(obj, len);
  uint8_t t[256];
  if (!r || !posterizeOldTable(r->data0.all(), t)) return false;
  return applyTablesOld(p, t);
}

// Turns a setting into an exponent: 0 gives 1, 100 gives 1 / 0.3 = 3.33 and -100 gives 0.3, so
// opposite settings undo each other. Callers keep the setting within 142, where the divisor is
// still positive.
float gammaFactorOld(float t) {
  const float a = 0.007f * std::fabs(t);
  return t >= 0 ? 1.0f / (1.0f - a) : 1.0f - a;
}

bool toneCurveOldTable(int32_t S, float C, uint8_t t[256]) {
  // Beyond 142 the exponent's divisor reaches zero and then turns negative.
  if (!std::isfinite(C) || std::fabs(C) > 142 || S < -142 || S > 142) return false;
  // The lower and upper halves get opposite signs of S. A positive S darkens the lower half and
  // lightens the upper one, which raises the contrast.
  const float gAll = gammaFactorOld(-C), gLow = gammaFactorOld(float(S)), gHigh = gammaFactorOld(float(-S));
  float D[256];
  // D holds the distance from the straight line, so the whole-range bend and the half-range bends
  // can be added. With both settings 0 it is zero throughout and the table changes nothing.
  for (int i = 0; i < 256; ++i) D[i] = std::pow(float(i) / 255.0f, gAll) - float(i) / 255.0f;
  // Each half is scaled to its own 0 to 1, so its bend is zero at both ends and the halves meet at
  // 127 and 128 without a jump.
  for (int j = 0; j < 128; ++j) D[j] += std::pow(float(j) / 127.0f, gLow) - float(j) / 127.0f;
  for (int k = 0; k < 128; ++k) D[128 + k] += std::pow(float(k) / 127.0f, gHigh) - float(k) / 127.0f;
  for (int i = 0; i < 256; ++i)
    t[i] = clampWideToByte(int64_t(std::clamp(float(i) / 255.0f + D[i], 0.0f, 1.0f) * 255.0f));
  return true;
}

bool toneCurveOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = record<sFltObj2>(obj, len);
  uint8_t t[256];
  // Both values are recorded as integers.
  if (!r || !toneCurveOldTable(r->data0.all(), float(r->data1.all()), t)) return false;
  return applyTablesOld(p, t);
}

bool colorAdjustOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj4* r = record<sFltObj4>(obj, len);
  if (!r) return false;
  const int32_t hue = r->data0.all(), light = r->data1.all(), a = r->data2.all();
  // The tables divide by 256 - c, 128 - a and a + 127. Compared as bounds, not through
  // abs: the magnitude of INT_MIN does not exist.
  if (light < -100 || light > 100 || a < -127 || a > 127) return false;
  // Both tables hold 16.16 values and are indexed by the whole part of the old lightness or
  // saturation.
  int32_t L[256], T[256];
  const int32_t c = int32_t(float(light) * 2.55f);
  // Darkening scales toward 0, lightening stretches until it meets 255. With light 50, c is 127
  // and entry 100 becomes about 197.7; with -50 it becomes about 50.6.
  for (int32_t i = 0; i < 256; ++i) {
    if (c < 0)
      L[i] = int32_t(double(c + 256) * i / 255 * 65536);
    else
      L[i] = i <= 256 - c ? int32_t(double(i) * 255 / (256 - c) * 65536) : 255 * 65536;
    L[i] = std::min(L[i], 255 * 65536);
  }
  const float kp = gammaFactorOld(float(std::abs(a))), km = gammaFactorOld(float(-std::abs(a)));
  int32_t k = 0;
  // The first 129 - a entries climb from 0 to 128 and the next a + 127 from there to 255, which
  // together fill the 256 entries. With a = 0 both exponents are 1 and each entry is its own
  // index; a = 28 reaches 128 already at entry 100.
  for (int32_t i = 0; i <= 128 - a && k < 256; ++i)
    T[k++] = int32_t(std::pow(double(i) / (128 - a), double(kp)) * 128 * 65536);
  // With a = -127 this loop does not run, so its divisor of 0 is not used.
  for (int32_t l = 1; l <= a + 127 && k < 256; ++l)
    T[k++] = int32_t((std::pow(double(l) / (a + 127), double(km)) * 127 + 128) * 65536);
  while (k < 256) T[k] = T[k - 1], ++k;
  sRect d;
  if (!begin(p, d)) return false;
  const int64_t turn = int64_t(360) * 65536;
  const int64_t shift = (int64_t(hue) % 360) * 65536;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      sBGRA* q = p->layerTC->seekPixelNC(x, y);
      if (!q || q->A == 0) continue;
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      // The conversion takes red in the first byte, the reverse of the pixel's own order. The
      // write below swaps the channels back from out.
      const uint8_t rgb[3] = {q->R, q->G, q->B};
      uint32_t packed = 0;
      std::memcpy(&packed, rgb, 3);
      sHSLFix hsl = rgbToHSLFix(packed);
      // Adding a full turn before the second remainder brings negative hues back into range: 10
      // degrees shifted by -30 gives 340.
      hsl.hue = int32_t(((int64_t(hsl.hue) + shift) % turn + turn) % turn);
      hsl.saturation = T[std::clamp(hsl.saturation >> 16, 0, 255)];
      hsl.lightness = L[std::clamp(hsl.lightness >> 16, 0, 255)];
      uint8_t out[3];
      hslFixToRGB(hsl, out);
      blendPixel(q, sBGRA{out[2], out[1], out[0], 255}.u32(), uint8_t(m));
    }
  return true;
}

bool monoOldKernel(sFlt4Params* p, const void*, int32_t len) {
  sRect d;
  if (len != 0 || !begin(p, d)) return false;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      sBGRA* q = p->layerTC->seekPixelNC(x, y);
      if (!q || q->A == 0) continue;
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      // The grey value is read before the blend changes the pixel, and it goes into all three
      // channels.
      const uint8_t Y = p->layerTC->PixelGetY(x, y);
      blendPixel(q, sBGRA{Y, Y, Y, 255}.u32(), uint8_t(m));
    }
  return true;
}

bool noiseOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = record<sFltObj2>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const bool mono = r->data0.b(0) != 0;
  const int32_t range = r->data1.all();
  if (range < 0) return false;
  uint32_t state = 0;  // the entry seeds with 0
  const auto draw = [&state](uint32_t n) {
    // One step of a linear congruential generator in wrapping 32-bit arithmetic. Taking the high
    // half of state times n gives a value from 0 to n - 1, or 0 when n is 0.
    state = state * 134775813u + 1u;
    return int32_t((uint64_t(state) * n) >> 32);
  };
  const int32_t e = range / 2;
  CBlockVMTC& b = *p->bkupTC;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      sBGRA* q = p->layerTC->seekPixelNC(x, y);
      if (!q || q->A == 0) continue;
      const int32_t m = weight(p, x, y);
      if (m <= 0) continue;
      // A range of 32 gives offsets from -16 to 15. Draws happen after the alpha and mask tests,
      // so skipped pixels use up no numbers; drawing earlier would change the noise everywhere
      // behind them.
      const int32_t dr = draw(uint32_t(range)) - e;
      int32_t dg = dr, db = dr;
      // The order of the draws is red, green, blue; grey noise uses a single draw for all three,
      // which keeps the tint.
      if (!mono) {
        dg = draw(uint32_t(range)) - e;
        db = draw(uint32_t(range)) - e;
      }
      // Colour comes from the backup, while the layer's own alpha decided above whether the pixel
      // takes part.
      const sBGRA s = sBGRA::fromU32(b.getColor(x, y));
      const sBGRA v{clampWideToByte(int64_t(s.B) + db), clampWideToByte(int64_t(s.G) + dg),
                    clampWideToByte(int64_t(s.R) + dr), s.A};
      blendPixel(q, v.u32(), uint8_t(m));
    }
  return true;
}

bool mosaicOldKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = record<sFltObj2>(obj, len);
  sRect d;
  if (!r || !begin(p, d)) return false;
  const int64_t n = r->data0.all();
  // Cells beyond 65536 pixels would overflow the sums; no layer is that large.
  if (n < 2 || n > 65536) return false;
  const bool protect = r->data1.all() != 0;
  const fptrPixelPut4core put = protect ? blendPixel : PutColorLerpAlpha;
  CBlockVMTC& b = *p->bkupTC;
  const int64_t W = b.Width(), H = b.Height();
  // Cells reach past the image; the clamped addressing counts its last row and column
  // as often as the cell passes beyond it.
  const auto span = [](int64_t c0, int64_t n, int64_t size, int64_t& last, int64_t& extra) {
    const int64_t end = c0 + n;
    last = std::min(end, size);
    extra = end > size ? end - size : 0;
  };
  // Cells are aligned to the image's origin and not to the target: with size 8, a target starting
  // at 37 begins with the cell at 32. A filter run over part of the area therefore gets the same
  // cells.
  for (int64_t cy = (d.y0 / n) * n; cy < d.y1; cy += n)
    for (int64_t cx = (d.x0 / n) * n; cx < d.x1; cx += n) {
      int64_t xl, xe, yl, ye;
      span(cx, n, W, xl, xe);
      span(cy, n, H, yl, ye);
      int64_t A = 0, c[3] = {0, 0, 0};
      for (int64_t y = cy; y < yl; ++y) {
        // In a 100 pixel wide image, the cell of size 8 at 96 reaches 4 past the end, so column 99
        // counts 5 times and the weights still add up to 8.
        const int64_t my = 1 + (y == H - 1 ? ye : 0);
        for (int64_t x = cx; x < xl; ++x) {
          const int64_t k = my * (1 + (x == W - 1 ? xe : 0));
          const sBGRA s = sBGRA::fromU32(b.getColor(int32_t(x), int32_t(y)));
          A += k * s.A, c[0] += k * s.A * s.B, c[1] += k * s.A * s.G, c[2] += k * s.A * s.R;
        }
      }
      // A fully clear cell has no colour to divide out and is left as it is.
      if (A <= 0) continue;
      // Colour is divided by the alpha sum, alpha by the full cell area, which the repeated
      // borders make up in cut cells too.
      const sBGRA v{clampWideToByte(c[0] / A), clampWideToByte(c[1] / A), clampWideToByte(c[2] / A),
                    clampWideToByte(A / (n * n))};
      for (int64_t y = std::max<int64_t>(cy, d.y0); y < std::min<int64_t>(cy + n, d.y1); ++y)
        for (int64_t x = std::max<int64_t>(cx, d.x0); x < std::min<int64_t>(cx + n, d.x1); ++x) {
          const int32_t m = weight(p, int32_t(x), int32_t(y));
          if (m <= 0) continue;
          if (sBGRA* q = p->layerTC->seekPixelNC(int32_t(x), int32_t(y))) put(q, v.u32(), uint8_t(m));
        }
    }
  return true;
}

// ---- the older lighting model (code 39) ----

namespace {

uint8_t truncToByte(double v) {
  if (std::isnan(v)) return 0;
  return uint8_t(std::clamp(v, 0.0, 255.0));
}

}  // namespace

void TLight::setParam(const SFltLight& pr, int32_t w, int32_t h) {
  // Range and height are percentages of the longer side, while posx and posy are fractions of
  // width and height; a light so keeps its place when the image size changes.
  const int64_t M = std::max(w, h);
  m_kind = pr.kind;
  // The channel is lifted into the upper half before the power scales it: at power 100, 0 gives
  // 128 and 255 gives 255.5, so even a black light brightens.
  m_r = (pr.color.R / 2.0 + 128) * pr.power / 100;
  m_g = (pr.color.G / 2.0 + 128) * pr.power / 100;
  m_b = (pr.color.B / 2.0 + 128) * pr.power / 100;
  // The opening becomes a cosine limit for renderPixel: 30 gives 0.7, and a wider opening gives a
  // lower limit.
  m_wide = 1 - pr.wide / 100.0;
  m_range = double(int64_t(pr.range) * M) / 100;
  m_x = double(w) * pr.posx;
  m_y = double(h) * pr.posy;
  m_z = double(int64_t(pr.posz) * M) / 100;
  m_pos.Sets(float(m_x), float(m_y), float(m_z));
  // Directed lights start out pointing straight down at the picture, are tilted by phi about y and
  // then turned by theta about z. Swapping the two turns would give another direction.
  m_dir.Sets(0, 0, -1);
  if (m_kind != flkPoint) {
    double theta = pr.theta;
    const double phi = pr.phi;
    if (phi < 0) theta -= std::numbers::pi;
    m_dir.RotateArroundY(phi);
    m_dir.RotateArroundZ(theta);
  }
  // renderPixel reads the product with this vector as a cosine, which holds for unit length.
  m_dir.SetSize(1);
}

void TLighting::AddLight(const SFltLight& param, int32_t w, int32_t h) {
  // Lights beyond the fixed table are dropped without a sign to the caller.
  if (m_lightnum >= kMaxLights) return;
  m_lights[m_lightnum++].setParam(param, w, h);
}

// Stores the ambient light as an amount to add. Brightness 100 with a channel of 255 gives 0, no
// change, while a channel of 0 gives -255, black unless a light lifts it.
void TLighting::SetAmb(uint32_t color, int32_t bright) {
  m_ambB = double(bright) * (color & 0xFF) / 100 - 255;
  m_ambG = double(bright) * ((color >> 8) & 0xFF) / 100 - 255;
  m_ambR = double(bright) * ((color >> 16) & 0xFF) / 100 - 255;
}

void TLighting::renderPixel(uint32_t src, sBGRA* dst, int32_t x, int32_t y, int32_t m) const {
  const sBGRA s = sBGRA::fromU32(src);
  // The sums run in double without a clamp until the end, so lights can first make up for a
  // negative ambient amount.
  double r = s.R, g = s.G, b = s.B;
  TVector3 v;
  v.Sets(float(x), float(y), 0);
  for (int32_t i = 0; i < m_lightnum; ++i) {
    const TLight& l = m_lights[i];
    const double d = v.Distance(l.m_pos);
    if (l.m_kind == flkPoint) {
      if (d <= 0) {
        r += l.m_r, g += l.m_g, b += l.m_b;
        break;
      }
      if (d >= l.m_range) break;
      // A point light fades with the squared cosine: full at its position, half at half its range,
      // and nothing at the range.
      const double c = std::cos(d / l.m_range * std::numbers::pi / 2);
      r += l.m_r * c * c, g += l.m_g * c * c, b += l.m_b * c * c;
      continue;
    }
    if (l.m_kind != flkWarm && l.m_kind != flkSpot) continue;
    if (d <= 0 || d >= l.m_range) break;
    TVector3 u = l.m_pos;
    // u points from the pixel to the light, against the light's own direction, so the product is
    // -1 on the axis of the beam.
    u.Sub(v);
    u.SetSize(1);
    const double dot = l.m_dir.DotProduct(u);
    // The beam reaches where the negated cosine exceeds m_wide, such as 0.7. Requiring m_wide
    // below 1 also keeps the divisor on the next line above zero.
    if (!(dot < -l.m_wide && l.m_wide < 1)) break;
    // t is 0 on the axis and 1 at the rim: with a limit of 0.7, a product of -0.85 gives 0.15 /
    // 0.3 = 0.5.
    const double t = (1 - std::fabs(dot)) / (1 - l.m_wide);
    // The warm light fades smoothly. The spot stays bright, falling from 1 to 0.8 at t = 0.9, then
    // drops to 0.2 at 0.95 and to 0 at the rim.
    double f;
    if (l.m_kind == flkWarm)
      f = std::pow(std::max(1 - t * t, 0.0), 1.2);
    else if (t < 0.9)
      f = 1 - (t / 0.9) * 0.2;
    else if (t < 0.95)
      f = 0.8 - ((t - 0.9) / 0.05) * 0.6;
    else
      f = 0.2 - ((t - 0.95) / 0.05) * 0.2;
    const double k = f * std::cos(d / l.m_range * std::numbers::pi / 2);
    r += l.m_r * k, g += l.m_g * k, b += l.m_b * k;
  }
  const sBGRA out{truncToByte(b + m_ambB), truncToByte(g + m_ambG), truncToByte(r + m_ambR), 255};
  blendPixel(dst, out.u32(), uint8_t(m));
}

// Loads the ambient light and the lights of the block into a model, then renders each selected
// pixel from the backup into the layer.
bool olderLightingKernel(sFlt4Params* p, const void* obj, int32_t len) {
  sFltObjComplex c;
  SFltLight holder;
  if (!isValidFlt4Params(p) || !p->bkupTC || !lightingBlockOf(obj, len, c, holder)) return false;
  const SFltLight* lights = lightingBlockLights(c);
  if (!lights) return false;
  const int32_t w = p->bkupTC->Width(), h = p->bkupTC->Height();
  TLighting model;
  model.ClearLight();
  model.SetAmb(uint32_t(c.data0.all()), c.data1.all());
  for (int32_t i = 0; i < c.count; ++i) {
    SFltLight l;
    std::memcpy(&l, lights + i, sizeof l);
    // A light with positions or angles that are no numbers cannot be placed; it is left out.
    if (!finiteLight(l)) continue;
    model.AddLight(l, w, h);
  }
  // Reached with an empty block as well as with one whose lights were all left out; both are
  // refused.
  if (model.lightCount() == 0) return false;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({std::min(w, p->layerTC->Width()), std::min(h, p->layerTC->Height())})))
    return true;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      // Capping at 255 suffices for the byte cast, as the next line drops zero and negative
      // weights.
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) model.renderPixel(p->bkupTC->getColor(x, y), q, x, y, m);
    }
  return true;
}

// ---- the oldest floor (version 0) ----

namespace {

// A plane coordinate wrapped onto a texture side, as a 16.16 position.
int32_t wrapFix(double v, double side) {
  const double r = floatModPositive(v, side);
  return std::isfinite(r) ? int32_t(std::trunc(std::clamp(r, 0.0, side) * 65536.0)) : 0;
}

}  // namespace

bool CInfinitePlane::Initialize(int32_t width, int32_t height, int32_t maxfar) {
  if (width <= 0 || height <= 0) return false;
  // The grid has one column and one row more than the layer; Rendering takes the 1 off again when
  // it cuts its rectangle.
  m_bx = width + 1;
  m_by = height + 1;
  const size_t n = size_t(m_bx) * size_t(m_by);
  // Running out of memory for the four maps is reported as false, so the kernel fails instead of
  // letting the exception out.
  try {
    m_texindex.assign(n, 0);
    m_morphu.assign(n, 0);
    m_morphv.assign(n, 0);
    m_morphz.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The nearest depth is a quarter of width plus height: 350 for 800 x 600.
  m_maxnear = uint32_t((int64_t(width) + height) / 4);
  const double F = std::max(maxfar, 1);
  // The far limit grows with the power 1.5 of the setting. With a near depth of 350, a setting of
  // 100 gives 70000 and 25 gives 9056.
  m_maxfar = uint32_t(std::pow(F / 100, 1.5) * (200.0 * m_maxnear - m_maxnear) + m_maxnear);
  return true;
}

void CInfinitePlane::SetCamera(double mx, double my, double mz, double H, double P, double B) {
  m_mx = mx, m_my = my, m_mz = mz, m_H = H, m_P = P, m_B = B;
}

// Works out, for every grid point, where the ray from the camera meets the floor or the sky plane,
// and stores texture position, distance and plane for Rendering. It reads the camera, so SetCamera
// has to come first.
void CInfinitePlane::fill(const TMTC* floor, const TMTC* sky, double skyheight, double eye2scr, bool bank) {
  m_texture[0] = floor;
  m_texture[1] = sky;
  const double sP = std::sin(m_P), cP = std::cos(m_P), sH = std::sin(m_H), cH = std::cos(m_H);
  const double sB = std::sin(m_B), cB = std::cos(m_B);
  for (int32_t j = 0; j < m_by; ++j)
    for (int32_t i = 0; i < m_bx; ++i) {
      const double xv = i - m_bx / 2.0, yv = j - m_by / 2.0;
      double dy, u, v;
      if (bank) {
        dy = sB * xv + cB * yv;
        const double dd = cB * xv - sB * yv;
        // t stretches the ray to the height of its plane, the floor at 0 or the sky at skyheight.
        // From height 50, dy = -25 gives 2; dy = 25 toward a sky at 200 gives 6. A level ray meets
        // neither and gets a huge v instead.
        const double t = dy != 0 ? ((dy > 0 ? skyheight : 0) - m_my) / dy : 0;
        v = dy != 0 ? m_mz + t * (sH * dd + eye2scr * cH) : 1073741824.0;
        u = dy != 0 ? m_mx + t * (cH * dd - eye2scr * sH) : 0;
      } else {
        dy = cP * yv - eye2scr * sP;
        const double dz = sP * yv + eye2scr * cP;
        const double t = dy != 0 ? ((dy > 0 ? skyheight : 0) - m_my) / dy : 0;
        v = dy != 0 ? m_mz + t * (sH * xv + cH * dz) : 1073741824.0;
        u = dy != 0 ? m_mx + t * (cH * xv - sH * dz) : 0;
      }
      const size_t k = size_t(j) * size_t(m_bx) + size_t(i);
      m_morphu[k] = u;
      // The sky's v is negated, while the distance below still uses the value before that.
      m_morphv[k] = dy >= 0 ? -v : v;
      double z = std::sqrt((u - m_mx) * (u - m_mx) + (v - m_mz) * (v - m_mz));
      // The negated comparison sends a NaN distance to the far limit too.
      if (!(z <= m_maxfar)) z = m_maxfar;
      if (z < m_maxnear) z = m_maxnear;
      m_morphz[k] = z;
      m_texindex[k] = dy >= 0 ? 1 : 0;
    }
}

void CInfinitePlane::SetHeadingPitch(const TMTC* floor, const TMTC* sky, double skyheight, double eye2scr) {
  fill(floor, sky, skyheight, eye2scr, false);
}

void CInfinitePlane::Rendering(const sFlt4Params* p, uint32_t farColor, bool prt, bool drawfar, bool useOrgPic,
                               bool clear, int32_t alpha) const {
  // The cut at m_bx - 1 and m_by - 1 keeps every index within the maps that Initialize made.
  sRect d = p->dstRect;
  if (!intersectRect(d, sRect{0, 0, std::min(m_bx - 1, p->layerTC->Width()), std::min(m_by - 1, p->layerTC->Height())}))
    return;
  const sBGRA white = sBGRA::fromU32(kFloorTransparentWhite);
  for (int32_t y = d.y0; y < d.y1; ++y) {
    const size_t row = size_t(y) * size_t(m_bx);
    // The leftmost point decides for the whole row: if it lies at the far limit and drawfar is
    // off, the row shows no texture.
    const bool farRow = !drawfar && double(m_maxfar) <= m_morphz[row];
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::clamp(p->fnEffectMask(p->maskData, p->layerPos, x, y), 0, 255);
      if (m <= 0) continue;
      const size_t k = row + size_t(x);
      // Capped before the conversion, so that a large distance still fits into 64 bits once it is
      // multiplied by 65536.
      const int64_t z = int64_t(std::min(m_morphz[k] * 65536.0, 9.0e18)) >> 16;
      uint32_t f, col;
      int64_t H;
      if (!farRow) {
        // Distance as a share of the far limit, from 0 to 255: 35000 of 70000 gives 127.
        f = z < int64_t(m_maxfar) ? uint32_t(uint64_t(z) * 255 / std::max<uint32_t>(m_maxfar, 1)) : 255;
        // Opacity falls with distance and alpha lifts it. At f = 127, an alpha of 0 gives 128, and
        // one of 255 gives 383, which no longer fades.
        H = 255 - int64_t(f) + alpha;
        const TMTC* t = m_texture[m_texindex[k]];
        const double tw = t->width(), th = t->height();
        // The plane coordinates wrap on the texture before they become 16.16 positions.
        col = sampleBilinearTMTC(*t, wrapFix(m_morphu[k], tw), wrapFix(m_morphv[k], th), true);
      } else {
        f = 255, H = 0, col = kFloorTransparentWhite;
      }
      // The smaller of selection and opacity counts, not their product; H may be negative or above
      // 255 and is clamped here.
      const uint8_t w = uint8_t(std::clamp<int64_t>(std::min<int64_t>(m, H), 0, 255));
      sBGRA* P = p->layerTC->seekPixelNC(x, y);
      if (!P) continue;
      if (clear) {
        if (!prt && !useOrgPic) {
          *P = white;
          PutColorLerpAlpha(P, floorOnTransparentWhite(col).u32(), w);
        } else if (!prt) {
          // Composed on a separate pixel first and then laid over the layer by its own alpha, so
          // the original picture shows through.
          sBGRA c = white;
          PutColorLerpAlpha(&c, col, w);
          PutColorOnTransparent(P, c.u32(), c.A);
        } else {
          PutColorAlphaCoverage(P, floorOnTransparentWhite(col).u32(), w);
        }
      } else {
        sBGRA c = sBGRA::fromU32(col);
        // Haze: the far colour covers the texture more strongly the farther away the point is. Far
        // rows skip this, as they carry no texture colour.
        if (!farRow) PutColorOnTransparent(&c, farColor, uint8_t(std::min<uint32_t>(f, 255)));
        if (prt) {
          PutColorAlphaCoverage(P, c.u32(), w);
        } else {
          if (!useOrgPic) *P = white;
          PutColorOnTransparent(P, c.u32(), w);
        }
      }
    }
  }
}

bool floorKernelV0(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != kFltFloorLen) return false;
  const SFltFloor& r = *static_cast<const SFltFloor*>(obj);
  const SFltFloorParam& f = r.sfloor;
  // Plain pointers into the record, which keeps the textures; the plane holds them as well, so the
  // record has to outlive the rendering.
  const TMTC* t0 = r.stex[0].tc.get();
  const TMTC* t1 = r.stex[1].tc.get();
  // Without both planes' pictures the layer stays as it is.
  if (!t0 || !t1 || t0->width() <= 0 || t0->height() <= 0 || t1->width() <= 0 || t1->height() <= 0) return true;
  for (float v : {f.y, f.head, f.pitch, f.bank})
    if (!std::isfinite(v)) return false;
  const int32_t w = p->layerTC->Width(), h = p->layerTC->Height();
  // Positions and heights are percentages of the longer side, so a recorded scene keeps its
  // proportions on a layer of another size.
  const double M = std::max(w, h);
  CInfinitePlane plane;
  // The order is fixed: Initialize sizes the maps, SetCamera gives the viewpoint, SetHeadingPitch
  // fills the maps from it, and Rendering reads them.
  if (!plane.Initialize(w, h, f.maxfar)) return false;
  plane.SetCamera(f.x * M / 100, f.y * M / 100, f.z * M / 100, f.head, f.pitch, f.bank);
  plane.SetHeadingPitch(t0, t1, f.skyheight * M / 100, f.eye2scr * M / 100);
  // The alpha percentage is limited to 1000 either way and then scaled to 255, so 40 becomes 102.
  plane.Rendering(p, f.farcol.u32(), p->layerPrt, f.drawfar != 0, f.useOrgPic != 0, f.clear != 0,
                  int32_t(int64_t(std::clamp(f.alpha, -1000, 1000)) * 255 / 100));
  return true;
}

}  // namespace zv
