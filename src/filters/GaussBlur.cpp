// The Gaussian blur. The current kernel (code 112) runs two separable passes weighted
// by alpha, rows then columns, each split into bands run by worker threads; the older
// kernel (code 67) replays with its own normalised tables and its own edge behaviour.
//
// Current kernel, one line of a pass: for a target t, with the 2a + 1 integer taps w
// (centre 2048, not normalised) and the sources s = t + k inside the pass's range,
//   A = sum alpha_s w_k,  C = sum alpha_s w_k c_s (each colour),  S = sum w_k,
// and the result is colour C / A and alpha A / S, all truncating. Transparent sources
// thus add to S but not to A: an opaque pixel beside transparent ones keeps its colour
// and loses alpha in proportion. C stays below 2^32 while 255 * 255 * sum w does, that
// is up to a radius of about 12.8; beyond that the sums are taken in 64 bits, which gives
// the same results wherever 32 bits would not have overflowed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "filters/FilterKernels.h"
#include "filters/FilterUtil5.h"
#include "pixels/BlendRows.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

int32_t gaussReach(float sigma, int32_t maxSide) {
  if (!(sigma > 0)) return 0;
  const double a = std::floor(double(sigma) * 3.0 + 0.5);
  return int32_t(std::min<double>(a, double(std::max(maxSide, 0))));
}

void gaussSums32AVX2(const uint32_t* const planes[4], const int32_t* wc, int32_t a, int32_t t0, int32_t count,
                     uint32_t* const acc[4]);
void gaussSums64AVX2(const uint32_t* const planes[4], const int32_t* wc, int32_t a, int32_t t0, int32_t count,
                     uint64_t* const acc[4]);
void gaussFinish32AVX2(const uint32_t* const acc[4], uint32_t S, int32_t count, uint32_t* out, uint8_t* has);
void gaussFinish64AVX2(const uint64_t* const acc[4], uint64_t S, int32_t count, uint32_t* out, uint8_t* has);

namespace {

// floor(x / d) for a quotient known to lie in 0..255: a double reciprocal gives it to
// within one, and one integer step makes it exact (an integer division per channel
// and pixel would cost more than the whole convolution of a small radius).
template <class Sum>
inline uint8_t quotient(Sum x, Sum d, double rd) {
  uint64_t q = uint64_t(double(x) * rd);
  if (q * uint64_t(d) > uint64_t(x))
    --q;
  else if ((q + 1) * uint64_t(d) <= uint64_t(x))
    ++q;
  return uint8_t(q);
}

template <class Sum>
inline void finishPixel(Sum A, Sum R, Sum G, Sum B, Sum S, sBGRA& out, uint8_t& has) {
  has = A != 0;
  if (A == 0) {
    out = sBGRA{0, 0, 0, 0};
    return;
  }
  const double rA = 1.0 / double(A);
  out = sBGRA{quotient(B, A, rA), quotient(G, A, rA), quotient(R, A, rA),
              S ? quotient(A, S, 1.0 / double(S)) : uint8_t(0)};
}

// The sums of a line are taken over whole chunks of targets; the planes of a line of n
// sources hold the last chunk's overhang too (zeros, never used in a result).
constexpr int32_t kChunk = 256;
inline size_t planeLength(int32_t n, int32_t a) {
  return size_t(n) + size_t(kChunk) + size_t(a);
}

// One line of a pass. src: `n` pixels of the line's range; out: n results (0 where A = 0).
template <class Sum>
void blurLine(const sBGRA* src, int32_t n, const int32_t* w, int32_t a, sBGRA* out, uint8_t* has,
              std::vector<uint32_t>& pa, std::vector<uint32_t>& pr, std::vector<uint32_t>& pg,
              std::vector<uint32_t>& pb) {
  // Alpha-premultiplied sources, so each tap is one product per channel.
  for (int32_t s = 0; s < n; ++s) {
    const sBGRA c = src[s];
    pa[size_t(s)] = c.A;
    pr[size_t(s)] = uint32_t(c.A) * c.R;
    pg[size_t(s)] = uint32_t(c.A) * c.G;
    pb[size_t(s)] = uint32_t(c.A) * c.B;
  }
  const int32_t* wc = w + a;  // wc[k] for k = -a..a
  // Targets whose window crosses an end of the line use the taps inside it.
  const auto edge = [&](int32_t t) {
    const int32_t k0 = std::max(-a, -t), k1 = std::min(a, n - 1 - t);
    Sum A = 0, R = 0, G = 0, B = 0, S = 0;
    const uint32_t* qa = pa.data() + t;
    const uint32_t* qr = pr.data() + t;
    const uint32_t* qg = pg.data() + t;
    const uint32_t* qb = pb.data() + t;
    for (int32_t k = k0; k <= k1; ++k) {
      const Sum wk = Sum(wc[k]);
      A += wk * qa[k];
      R += wk * qr[k];
      G += wk * qg[k];
      B += wk * qb[k];
      S += wk;
    }
    finishPixel<Sum>(A, R, G, B, S, out[t], has[t]);
  };
  const int32_t lo = std::min(a, n), hi = std::max(lo, n - a);
  for (int32_t t = 0; t < lo; ++t) edge(t);
  for (int32_t t = hi; t < n; ++t) edge(t);
  // The inner targets see every tap: the sums are built a tap at a time over a chunk of
  // targets, which the compiler turns into vector products.
  Sum S = 0;
  for (int32_t k = -a; k <= a; ++k) S += Sum(wc[k]);
  alignas(64) Sum accA[kChunk], accR[kChunk], accG[kChunk], accB[kChunk];
  // Whole chunks only (the planes are padded for the last one's overhang), so that the
  // loops have no remainder to handle.
  const uint32_t* const planes[4] = {pa.data(), pr.data(), pg.data(), pb.data()};
  Sum* const acc[4] = {accA, accR, accG, accB};
  static const bool avx2 = cpuHasAVX2();
  for (int32_t t0 = lo; t0 < hi; t0 += kChunk) {
    const int32_t m = std::min(kChunk, hi - t0);
    const int32_t whole = (m + 15) & ~15;
    if (avx2) {
      if constexpr (sizeof(Sum) == 4)
        gaussSums32AVX2(planes, wc, a, t0, whole, acc);
      else
        gaussSums64AVX2(planes, wc, a, t0, whole, acc);
    } else {
      for (Sum* v : acc) std::fill_n(v, kChunk, Sum(0));
      for (int32_t k = -a; k <= a; ++k) {
        const Sum wk = Sum(wc[k]);
        for (int c = 0; c < 4; ++c) {
          const uint32_t* q = planes[c] + t0 + k;
          Sum* v = acc[c];
          for (int32_t i = 0; i < kChunk; ++i) v[i] += wk * q[i];
        }
      }
    }
    int32_t i = 0;
    if (avx2) {
      // Whole fours only: the targets past the chunk's end are the line's far edge, done.
      i = m & ~3;
      const Sum* const sums[4] = {accA, accR, accG, accB};
      static_assert(sizeof(sBGRA) == 4);
      if constexpr (sizeof(Sum) == 4)
        gaussFinish32AVX2(sums, S, i, reinterpret_cast<uint32_t*>(out + t0), has + t0);
      else
        gaussFinish64AVX2(sums, S, i, reinterpret_cast<uint32_t*>(out + t0), has + t0);
    }
    for (; i < m; ++i) finishPixel<Sum>(accA[i], accR[i], accG[i], accB[i], S, out[t0 + i], has[t0 + i]);
  }
}

struct SGaussJob {
  sFlt4Params* p;
  const std::vector<int32_t>* taps;
  int32_t a;
  sRect reg;    // the extended region
  sRect dst;    // what is written: dstRect within the layer
  TMTC* copy;   // the region of the layer: source of the rows, target of the columns
  TMTC* inter;  // transposed: (reg height) wide, (reg width) high
  bool wide;    // 64-bit sums
};

// Rows are blurred a block at a time and their results written into the transposed
// intermediate a block wide, so each write fills whole cache lines instead of one pixel
// per line.
template <class Sum>
void gaussBlurRows(const SGaussJob& j, int32_t y0, int32_t y1) {
  constexpr int32_t kBlock = 16;
  const int32_t n = j.reg.x1 - j.reg.x0;
  const size_t planeSize = planeLength(n, j.a);
  std::vector<uint32_t> pa(planeSize), pr(planeSize), pg(planeSize), pb(planeSize);
  std::vector<sBGRA> out(static_cast<size_t>(n) * kBlock);
  std::vector<uint8_t> has(static_cast<size_t>(n));
  for (int32_t yb = y0; yb < y1; yb += kBlock) {
    const int32_t rows = std::min(kBlock, y1 - yb);
    for (int32_t k = 0; k < rows; ++k)
      blurLine<Sum>(j.copy->pixel(0, yb + k - j.reg.y0), n, j.taps->data(), j.a,
                    out.data() + size_t(k) * size_t(n), has.data(), pa, pr, pg, pb);
    const int32_t col = yb - j.reg.y0;
    for (int32_t t = 0; t < n; ++t) {
      sBGRA* dst = j.inter->pixel(col, t);
      for (int32_t k = 0; k < rows; ++k) dst[k] = out[size_t(k) * size_t(n) + size_t(t)];
    }
  }
}

template <class Sum>
void gaussBlurColumns(const SGaussJob& j, int32_t x0, int32_t x1) {
  const int32_t n = j.reg.y1 - j.reg.y0;
  const size_t planeSize = planeLength(n, j.a);
  std::vector<uint32_t> pa(planeSize), pr(planeSize), pg(planeSize), pb(planeSize);
  std::vector<sBGRA> out(static_cast<size_t>(n));
  std::vector<uint8_t> has(static_cast<size_t>(n));
  const fptrPixelPut4core put = j.p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t row = x - j.reg.x0;
    blurLine<Sum>(j.inter->pixel(0, row), n, j.taps->data(), j.a, out.data(), has.data(), pa, pr, pg, pb);
    for (int32_t t = 0; t < n; ++t) {
      if (!has[size_t(t)]) continue;  // no alpha reached it: the pixel stays
      const sBGRA c = out[size_t(t)];
      const int32_t y = j.reg.y0 + t;
      if (!isPointInRect(j.dst, TPoint{x, y})) continue;
      const int32_t m = j.p->fnEffectMask(j.p->maskData, j.p->layerPos, x, y);
      if (m <= 0) continue;
      put(j.copy->pixel(row, t), c.u32(), uint8_t(std::min(m, 255)));
    }
  }
}

template <class Sum>
bool runPasses(const SGaussJob& j) {
  const int32_t n = filterCPUCount();
  if (n <= 1) {
    gaussBlurRows<Sum>(j, j.reg.y0, j.reg.y1);
    gaussBlurColumns<Sum>(j, j.dst.x0, j.dst.x1);
    return true;
  }
  auto pass = [&](int32_t from, int32_t to, void (*band)(const SGaussJob&, int32_t, int32_t)) {
    TFilterThreadManager m;
    const std::vector<int32_t> e = splitBands(from, to, n);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t b0 = e[size_t(k)], b1 = e[size_t(k) + 1];
      if (!m.add([&j, band, b0, b1] { band(j, b0, b1); })) return false;
    }
    return m.execute();
  };
  return pass(j.reg.y0, j.reg.y1, &gaussBlurRows<Sum>) && pass(j.dst.x0, j.dst.x1, &gaussBlurColumns<Sum>);
}

}  // namespace

bool gaussBlurKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const float sigma = static_cast<const sFltObj2*>(obj)->data0.asFloat();
  const int32_t W = p->layerTC->Width(), H = p->layerTC->Height();
  const int32_t a = gaussReach(sigma, std::max(W, H));
  if (a <= 0) return true;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({W, H}))) return true;
  const sRect reg{std::max(0, d.x0 - a), std::max(0, d.y0 - a), std::min(W, d.x1 + a), std::min(H, d.y1 + a)};
  const std::vector<int32_t> taps = buildGaussTaps(a, sigma);
  TMTC copy(reg.x1 - reg.x0, reg.y1 - reg.y0);
  TMTC inter(reg.y1 - reg.y0, reg.x1 - reg.x0);
  if (!copy.isEnable() || !inter.isEnable()) return false;
  // Every pixel of the intermediate is written by the row pass.
  // The source is the backup, so a preview never blurs its own result and the layer
  // outside dstRect is never touched (a preview frame's crop leaves the rest alone).
  sPos cp{0, 0};
  sBox cb = rectToBox(reg);
  p->bkupTC->bltTo(copy, cp, cb, 255, false);
  int64_t sumTaps = 0;
  for (int32_t w : taps) sumTaps += w;
  SGaussJob j{p, &taps, a, reg, d, &copy, &inter, sumTaps * 255 * 255 >= (int64_t(1) << 32)};
  const bool ok = j.wide ? runPasses<uint64_t>(j) : runPasses<uint32_t>(j);
  if (!ok) return false;  // the layer keeps the backup's pixels
  sPos dp{d.x0, d.y0};
  sBox sb{d.x0 - reg.x0, d.y0 - reg.y0, d.x1 - d.x0, d.y1 - d.y0};
  p->layerTC->bltFrom(copy, dp, sb, 255);
  return true;
}

// The older kernel. Its tables are normalised and centred at n / 2; the weights of a
// window are taken through a cursor that moves on only when a tap is used, so taps that
// fall outside the picture consume no weight: near the top (or left) edge the used taps
// take the entries from the window's far end onward, and the blur leans inward. The
// colour is weighted by alpha times the weight; the alpha is the plain mean of the alphas
// of the taps used.
bool gaussBlurKernelSingle(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const float sigma = static_cast<const sFltObj2*>(obj)->data0.asFloat();
  if (!(sigma > 0)) return true;
  CBlockVMTC& L = *p->layerTC;
  const int32_t W = L.Width(), H = L.Height();
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({W, H}))) return true;
  std::vector<int32_t> tx, ty;
  int32_t hr = 0, vr = 0;
  buildGaussTables(tx, ty, W, hr, vr, H, sigma);
  const int32_t o = std::max(0, d.x0 - hr), n = std::min(W, d.x1 + hr);
  TMTC inter(n - o, d.y1 - d.y0);
  if (!inter.isEnable()) return false;
  inter.fillAll(0);

  struct Sums {
    int64_t b = 0, g = 0, r = 0, q = 0, a = 0, count = 0;
    void add(sBGRA c, int32_t entry) {
      const int64_t w = int64_t(c.A) * (entry >> 5);
      b += w * c.B, g += w * c.G, r += w * c.R, q += w, a += c.A, ++count;
    }
    bool result(sBGRA& out) const {
      if (q == 0 || count == 0) return false;
      out = sBGRA{uint8_t(b / q), uint8_t(g / q), uint8_t(r / q), uint8_t(a / count)};
      return true;
    }
  };

  // Vertical pass: the layer's columns o..n into the intermediate.
  for (int32_t x = o; x < n; ++x)
    for (int32_t y = d.y0; y < d.y1; ++y) {
      Sums s;
      int32_t cursor = std::max(H / 2 - vr, 0);
      for (int32_t J = y - vr; J <= y + vr; ++J) {
        const int32_t i = H / 2 - vr + (J - y + vr);
        if (i < 0 || i >= H || J < 0 || J >= H || cursor >= H) continue;
        s.add(sBGRA::fromU32(L.getColor(x, J)), ty[size_t(cursor++)]);
      }
      sBGRA c;
      if (s.result(c)) *inter.pixel(x - o, y - d.y0) = c;
    }

  // Horizontal pass: the intermediate into the layer, weighted by the selection.
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      Sums s;
      int32_t cursor = std::max(W / 2 - hr, 0);
      for (int32_t Lx = x - hr; Lx <= x + hr; ++Lx) {
        const int32_t i = W / 2 - hr + (Lx - x + hr);
        if (i < 0 || i >= W || Lx < o || Lx >= n || cursor >= W) continue;
        s.add(*inter.pixel(Lx - o, y - d.y0), tx[size_t(cursor++)]);
      }
      sBGRA c;
      if (!s.result(c)) continue;
      if (sBGRA* q = L.seekPixelNC(x, y)) put(q, c.u32(), uint8_t(m));
    }
  return true;
}

}  // namespace zv
