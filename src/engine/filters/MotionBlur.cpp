// Motion and radial blur: a long blur approximated by log2(d) passes, each the mean of
// two samples of the previous pass at a distance that halves from pass to pass. The
// passes run between two images of their own (the motion blur's hold only the rows a
// band of results needs), so the flow itself is never written and nothing needs
// restoring on the way out.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

#include "filters/FilterBands.h"
#include "filters/FilterKernels.h"
#include "filters/FilterRowPut.h"
#include "filters/MotionRows.h"
#include "filters/PixelSamplers.h"
#include "pixels/ScaleImage.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"
#include "pixels/PixelMemory.h"

namespace zv {

namespace {

// Puts `row`, the results for x0..x1-1 of row y, into the layer, weighted by the
// selection: the blend that keeps the layer's alpha under a transparency lock, the lerp
// of colour and alpha otherwise (at full weight, runs of pixels at memory speed).
void putResultRow(sFlt4Params* p, int32_t y, int32_t x0, int32_t x1, const sBGRA* row) {
  putFilterRowOf(p, y, x0, x1, row, p->layerPrt ? blendPixel : PutColorLerpAlpha);
}

// Puts the result image over `out` into the layer, weighted by the selection, a block
// of the layer at a time.
void putResult(sFlt4Params* p, const TMTC& img, const sRect& out) {
  forEachLayerBlock(p, out, [&](int32_t y, int32_t x0, int32_t x1) { putResultRow(p, y, x0, x1, img.pixel(x0, y)); });
}

sRect grown(const sRect& r, int32_t mx, int32_t my) {
  return {r.x0 - mx, r.y0 - my, r.x1 + mx, r.y1 + my};
}

int32_t clampFix(int64_t v, int32_t side) {
  return int32_t(std::clamp<int64_t>(v, 0, (int64_t(side) << 16) - 1));
}

// The sampler's mean of the two points +-(ox, oy) from pixel x, y, from src into dst.
void pairPixel(const TMTC& src, TMTC& dst, int32_t x, int32_t y, int64_t ox, int64_t oy, bool keepAlpha) {
  const int32_t W = src.width(), H = src.height();
  const int64_t X = int64_t(x) << 16, Y = int64_t(y) << 16;
  const TPoint P{clampFix(X + ox, W), clampFix(Y + oy, H)};
  const TPoint Q{clampFix(X - ox, W), clampFix(Y - oy, H)};
  sBGRA c = sBGRA::fromU32(sampleEdgeBilinear2(src, P, Q));
  // Under the lock every pass keeps alpha, so the source's alpha is the target's.
  if (keepAlpha) c.A = src.pixel(x, y)->A;
  *dst.pixel(x, y) = c;
}

// One pass of two samples per pixel from src into dst over rect.
template <class Offset>
void passOfPairs(const TMTC& src, TMTC& dst, const sRect& rect, bool keepAlpha, Offset offset) {
  for (int32_t y = rect.y0; y < rect.y1; ++y)
    for (int32_t x = rect.x0; x < rect.x1; ++x) {
      int64_t ox, oy;
      offset(x, y, ox, oy);
      pairPixel(src, dst, x, y, ox, oy, keepAlpha);
    }
}

// A pass's source and target as rows of a picture of W x H: row y of each at [y - base].
struct SPassRows {
  const sBGRA* const* src;
  sBGRA* const* dst;
  int32_t base, W, H;
};

// pairPixel over the rows of io.
void pairPixelOfRows(const SPassRows& io, int32_t x, int32_t y, int64_t ox, int64_t oy, bool keepAlpha) {
  const int64_t X = int64_t(x) << 16, Y = int64_t(y) << 16;
  const TPoint P{clampFix(X + ox, io.W), clampFix(Y + oy, io.H)};
  const TPoint Q{clampFix(X - ox, io.W), clampFix(Y - oy, io.H)};
  sBGRA c = sBGRA::fromU32(sampleEdgeBilinear2(io.src, io.base, io.W, io.H, P, Q));
  // Under the lock every pass keeps alpha, so the source's alpha is the target's.
  if (keepAlpha) c.A = io.src[y - io.base][x].A;
  io.dst[y - io.base][x] = c;
}

// The taps of the sampler's mean of the points x + dx and x - dx of a one-row picture of W
// pixels: the pixels it weighs with their colour shares, the shares' total m and the alpha
// weights' total. The same on every row, so the row ends of a pass along opaque rows take
// them once for a band.
struct SRowTaps {
  int32_t n = 0;
  int32_t ix[4] = {};
  uint32_t q[4] = {};
  uint32_t m = 0, alpha = 0;
};

SRowTaps rowTaps(int32_t W, int32_t x, int32_t dx) {
  SRowTaps t;
  const int64_t X = int64_t(x) << 16;
  for (const int64_t at : {X + dx, X - dx}) {
    const uint32_t px = uint32_t(clampFix(at, W));
    const int32_t ix = int32_t(px >> 16);
    const uint32_t fx = frac12(px);
    const uint32_t w[2] = {((4096 - fx) * 4096) >> 1, (fx * 4096) >> 1};
    for (int32_t k = 0; k < 2; ++k) {
      if (w[k] == 0) continue;  // no weight: the sampler adds nothing for any pixel
      const uint32_t e = w[k] * 255u;
      uint32_t q = (e >> 8) + (e >> 16) + (e >> 24);
      q += q >> 23;
      t.ix[t.n] = std::min(ix + k, W - 1), t.q[t.n] = q, ++t.n;
      t.alpha += e, t.m += q;
    }
  }
  return t;
}

// The sampler's mean over the taps where every pixel they weigh is opaque: its own sums
// and quotients. The weights total 2^24, so m > 0 and each sum plus half of m stays below
// 2^32: the sampler's 64-bit quotients in 32 bits.
sBGRA rowTapsMean(const SRowTaps& t, const sBGRA* row) {
  uint32_t b = 0, g = 0, r = 0;
  for (int32_t k = 0; k < t.n; ++k) {
    const sBGRA c = row[t.ix[k]];
    b += t.q[k] * c.B, g += t.q[k] * c.G, r += t.q[k] * c.R;
  }
  const uint32_t half = t.m / 2;
  const auto ch = [&](uint32_t v) { return uint8_t(std::min<uint32_t>((v + half) / t.m, 255)); };
  return sBGRA{ch(b), ch(g), ch(r), uint8_t((uint64_t(t.alpha) + (1u << 23)) >> 24)};
}

// The sampler's mean of the points x + dx and x - dx of a one-row picture, where every
// pixel it weighs is opaque, without its calls for every tap. False where a pixel of
// weight is not opaque (the sampler then takes it).
bool pairAlongRowOpaque(const sBGRA* row, int32_t W, int32_t x, int32_t dx, sBGRA& out) {
  const SRowTaps t = rowTaps(W, x, dx);
  for (int32_t k = 0; k < t.n; ++k)
    if (row[t.ix[k]].A != 255) return false;
  out = rowTapsMean(t, row);
  return true;
}

// The targets of a pass over x0..x1-1 of rows W wide that the rows of fixed taps take,
// xa..xb-1; the others, at the ends, reach past the row and go to the sampler.
void rowEnds(const SMotionPass& mp, int32_t W, int32_t x0, int32_t x1, int32_t& xa, int32_t& xb) {
  xa = std::clamp(-mp.reachX0, x0, x1);
  xb = std::clamp(W - mp.reachX1, xa, x1);
}

// A pass at one offset for every pixel of rect: inside the picture by the offsets' reach,
// the rows of fixed taps; at the edges, where the sampler clamps, the sampler.
// Every pixel the pass reads is opaque where `opaque` says so; a pass along one row may
// then take the taps of its row ends from `ends` (rowTaps of x0..xa-1, then of xb..x1-1).
void passAtOffset(const SPassRows& io, const SMotionPass& mp, const sRect& rect, bool keepAlpha, int32_t dx,
                  int32_t dy, bool opaque = false, const SRowTaps* ends = nullptr) {
  struct Slow {
    const SPassRows* io;
    int32_t y, dx, dy;
    bool keepAlpha;
  } slow{&io, 0, dx, dy, keepAlpha};
  const MotionSlowPixel slowPixel = [](void* ctx, int32_t x) {
    const Slow& s = *static_cast<Slow*>(ctx);
    pairPixelOfRows(*s.io, x, s.y, s.dx, s.dy, s.keepAlpha);
  };
  // Two whole pixels along the row: a point the sampler clamps lands on the row's end
  // pixel, which it reads alone at full weight, so over opaque pixels the result is the
  // rounded mean of the two pixels read, as inside.
  const bool wholePair = dy == 0 && dx != 0 && (dx & 0xFFFF) == 0 && mp.n == 2;
  const int32_t d = std::abs(dx / 65536);
  // A pass along the rows over a picture of one row (the row at a time at 0 and 180
  // degrees): the sampler's points stay on that row.
  const bool alongOneRow = dy == 0 && io.H == 1 && io.base == 0;
  int32_t xa, xb;
  rowEnds(mp, io.W, rect.x0, rect.x1, xa, xb);
  const auto edge = [&](int32_t x) {
    if (wholePair) {
      const sBGRA* s = io.src[slow.y - io.base];
      const sBGRA a = s[std::min(x + d, io.W - 1)], b = s[std::max(x - d, 0)];
      if (a.A == 255 && b.A == 255) {
        const auto mean = [](uint8_t u, uint8_t v) { return uint8_t((u + v + 1) >> 1); };
        io.dst[slow.y - io.base][x] = sBGRA{mean(a.B, b.B), mean(a.G, b.G), mean(a.R, b.R), keepAlpha ? s[x].A : mp.alpha};
        return;
      }
    }
    sBGRA c;
    if (alongOneRow && opaque && ends) {
      c = rowTapsMean(ends[x < xa ? x - rect.x0 : xa - rect.x0 + x - xb], io.src[0]);
      if (keepAlpha) c.A = io.src[0][x].A;
      io.dst[0][x] = c;
      return;
    }
    if (alongOneRow && pairAlongRowOpaque(io.src[0], io.W, x, dx, c)) {
      // Under the lock every pass keeps alpha, so the source's alpha is the target's.
      if (keepAlpha) c.A = io.src[0][x].A;
      io.dst[0][x] = c;
      return;
    }
    slowPixel(&slow, x);
  };
  for (int32_t y = rect.y0; y < rect.y1; ++y) {
    slow.y = y;
    if (y + mp.reachY0 < 0 || y + mp.reachY1 >= io.H || xa >= xb) {
      for (int32_t x = rect.x0; x < rect.x1; ++x) edge(x);
      continue;
    }
    for (int32_t x = rect.x0; x < xa; ++x) edge(x);
    motionRow(SMotionRow{&mp, io.src, io.dst[y - io.base], keepAlpha, slowPixel, &slow, opaque}, y - io.base, xa, xb);
    for (int32_t x = xb; x < rect.x1; ++x) edge(x);
  }
}

struct SMotionStep {
  int32_t dx, dy;
  sRect r;
  bool any;  // r holds targets
  SMotionPass pass;
  // The rows the sampler reads for a target at row y, weighed or not: y - up .. y + down.
  int32_t up, down;
};

// Copies the flow's row y into `row` where the step leaves it: every pixel outside the
// step's targets.
void keepFlow(const sFlt4Params* p, const SMotionStep& s, int32_t y, int32_t W, sBGRA* row) {
  const sBGRA* f = p->flowTC->pixel(0, y);
  if (!s.any || y < s.r.y0 || y >= s.r.y1) return (void)std::copy_n(f, W, row);
  std::copy_n(f, s.r.x0, row);
  std::copy_n(f + s.r.x1, W - s.r.x1, row + s.r.x1);
}

// The results of a band of rows, row y at rows[y - base] + out.x0, into the layer a block
// at a time, so that the layer's writes stay within one block's memory.
void putBand(sFlt4Params* p, const sRect& band, const sBGRA* const* rows, int32_t base) {
  forEachLayerBlock(p, band, [&](int32_t y, int32_t x0, int32_t x1) {
    putResultRow(p, y, x0, x1, rows[y - base] + x0);
  });
}

bool motionRowBand(sFlt4Params* p, const std::vector<SMotionStep>& steps, const sRect& out, int32_t W);
bool motionBand(sFlt4Params* p, const std::vector<SMotionStep>& steps, const sRect& out, int32_t W, int32_t H);

// Where no pass moves across rows (angles 0 and 180), each row of the result depends on
// that row of the flow alone: the passes run a row at a time between two one-row
// images that stay in the cache, and the row goes straight into the layer. The one-row
// images give the same bytes: the sampler's lower neighbours have no weight there.
// Otherwise a band of result rows needs each pass over the rows the later passes read
// (16 sin 30 = 8 rows up and down at length 16): the passes run a band at a time
// between two images of those rows, which stay in the processor's larger caches.
bool motionInBands(sFlt4Params* p, const std::vector<SMotionStep>& steps, const sRect& out, int32_t W, int32_t H,
                   bool alongRows) {
  std::atomic<bool> ok{true};
  const bool ran = runRowBands(p, out, 32, [&](int32_t y0, int32_t y1) {
    const sRect band{out.x0, y0, out.x1, y1};
    try {
      if (!(alongRows ? motionRowBand(p, steps, band, W) : motionBand(p, steps, band, W, H))) ok = false;
    } catch (const std::bad_alloc&) {
      // No room for a band's rows: the filter fails as it does without room for its
      // copies, counted so the command says it lacked memory.
      pixmem::noteFlatShortfall();
      ok = false;
    }
  });
  return ran && ok;
}

bool motionRowBand(sFlt4Params* p, const std::vector<SMotionStep>& steps, const sRect& out, int32_t W) {
  // Pass k reads X(k-1) and writes X(k), where the whole-picture passes ping-pong
  // between two images: X(-1) is the flow row, X(k) for even k lives in b and for odd k
  // in a, and where pass k has no target X(k) keeps X(k-2) (the flow for k < 2). The
  // last pass writes into the band itself, which then needs X(k-2) where that pass
  // leaves it.
  const int32_t K = int32_t(steps.size());
  const int32_t unit = std::max(p->layerTC->BlockUnitSize(), 1);
  const size_t w = static_cast<size_t>(W);
  std::vector<sBGRA> a(w), b(w), band(w * static_cast<size_t>(unit));
  std::vector<const sBGRA*> bandRows(static_cast<size_t>(unit));
  // Each step's row ends, for the opaque rows.
  std::vector<std::vector<SRowTaps>> ends(static_cast<size_t>(K));
  for (int32_t k = 0; k < K; ++k) {
    const SMotionStep& st = steps[size_t(k)];
    if (!st.any) continue;
    int32_t xa, xb;
    rowEnds(st.pass, W, st.r.x0, st.r.x1, xa, xb);
    std::vector<SRowTaps>& e = ends[size_t(k)];
    e.reserve(size_t(xa - st.r.x0 + st.r.x1 - xb));
    for (int32_t x = st.r.x0; x < xa; ++x) e.push_back(rowTaps(W, x, st.dx));
    for (int32_t x = xb; x < st.r.x1; ++x) e.push_back(rowTaps(W, x, st.dx));
  }
  for (int32_t by = out.y0; by < out.y1;) {
    const int32_t by1 = std::min(out.y1, by >= 0 ? (by / unit + 1) * unit : by + 1);
    for (int32_t y = by; y < by1; ++y) {
      // The next flow row is the one read from memory: ask for it while this row's passes
      // run in the cache.
      if (y + 1 < out.y1) {
        const char* next = reinterpret_cast<const char*>(p->flowTC->pixel(0, y + 1));
        for (size_t i = 0; i < w * sizeof(sBGRA); i += 64) __builtin_prefetch(next + i);
      }
      sBGRA* const last = band.data() + size_t(y - by) * size_t(W);
      bandRows[size_t(y - by)] = last;
      const SMotionStep* s[2] = {&steps[0], K > 1 ? &steps[1] : nullptr};
      for (int32_t k = 0; k < 2 && k < K; ++k) {
        sBGRA* row = k == K - 1 ? last : k ? a.data() : b.data();
        if (s[k]->any && y >= s[k]->r.y0 && y < s[k]->r.y1) {
          const sBGRA* f = p->flowTC->pixel(0, y);
          std::copy_n(f, s[k]->r.x0, row);
          std::copy_n(f + s[k]->r.x1, W - s[k]->r.x1, row + s[k]->r.x1);
        } else {
          std::copy_n(p->flowTC->pixel(0, y), W, row);
        }
      }
      // Where the last pass is the third or later, the band starts as X(K-3).
      const sBGRA* src = p->flowTC->pixel(0, y);
      // A pass over an opaque row reads only opaque pixels where the passes before it
      // put alpha 255 (the sampler's over opaque pixels at 0 and 180 degrees, or the
      // row's own under the lock): the pixels a pass leaves are the row's or an earlier
      // pass's. The row is tested when a pass first gains from it, a 16-bit one (the
      // means of two whole pixels and the three-tap pass gain little); after the passes
      // before it the row is in the cache.
      const sBGRA* const flowRow = src;
      int32_t flowOpaque = -1;  // not yet tested
      bool alphaWhole = true;
      for (int32_t k = 0; k < K; ++k) {
        const SMotionStep& st = steps[size_t(k)];
        sBGRA* dst = k % 2 ? a.data() : b.data();
        if (k == K - 1) {
          if (k >= 2) {
            if (st.any && y >= st.r.y0 && y < st.r.y1) {
              std::copy_n(dst, st.r.x0, last);
              std::copy_n(dst + st.r.x1, W - st.r.x1, last + st.r.x1);
            } else {
              std::copy_n(dst, W, last);
            }
          }
          dst = last;
        }
        if (st.any && y >= st.r.y0 && y < st.r.y1) {
          const SMotionPass& mp = st.pass;
          if (flowOpaque < 0 && alphaWhole && mp.narrow && mp.shift < 0 && mp.light < 0)
            flowOpaque = motionRowOpaque(flowRow, W);
          passAtOffset(SPassRows{&src, &dst, 0, W, 1}, mp, sRect{st.r.x0, 0, st.r.x1, 1}, p->layerPrt, st.dx, 0,
                       flowOpaque == 1 && alphaWhole, ends[size_t(k)].data());
        }
        alphaWhole = alphaWhole && (p->layerPrt || st.pass.alpha == 255);
        src = dst;
      }
    }
    putBand(p, sRect{out.x0, by, out.x1, by1}, bandRows.data(), by);
    by = by1;
  }
  return true;
}

bool motionBand(sFlt4Params* p, const std::vector<SMotionStep>& steps, const sRect& out, int32_t W, int32_t H) {
  // As along rows, X(k) of even k lives in b, of odd k in a, X(-1) is the flow, and a
  // pass without a target leaves X(k-2). need[k] is the span of rows of X(k-1) that the
  // band's result reads through the later passes: a pass's targets span need[k + 1] and
  // its reads widen that by its reach; a pixel a pass leaves is read from X(k-2) over
  // need[k + 1], which lies within need[k - 1].
  const int32_t K = int32_t(steps.size());
  const int32_t unit = std::max(p->layerTC->BlockUnitSize(), 1);
  // Bands of at least 64 rows and four times the passes' reach, so that the rows a band
  // repeats of its neighbours' passes stay a small share.
  int32_t reach = 0;
  for (const SMotionStep& s : steps) reach += s.up + s.down;
  const int32_t rows = (std::max({64, unit, 4 * reach}) + unit - 1) / unit * unit;
  const size_t cap = size_t(std::min(rows + reach, H));
  std::vector<sBGRA> bufA(cap * size_t(W)), bufB(cap * size_t(W));
  std::vector<const sBGRA*> flowRows(cap);
  std::vector<sBGRA*> aRows(cap), bRows(cap);
  for (size_t i = 0; i < cap; ++i) aRows[i] = bufA.data() + i * size_t(W), bRows[i] = bufB.data() + i * size_t(W);
  std::vector<int32_t> lo(size_t(K) + 1), hi(size_t(K) + 1);
  for (int32_t by = out.y0; by < out.y1;) {
    const int32_t by1 = std::min(out.y1, by >= 0 ? (by / rows + 1) * rows : by + 1);
    lo[size_t(K)] = by, hi[size_t(K)] = by1;
    for (int32_t k = K - 1; k >= 0; --k) {
      lo[size_t(k)] = std::max(0, lo[size_t(k) + 1] - steps[size_t(k)].up);
      hi[size_t(k)] = std::min(H, hi[size_t(k) + 1] + steps[size_t(k)].down);
    }
    const int32_t base = lo[0];
    for (int32_t y = lo[0]; y < hi[0]; ++y) flowRows[size_t(y - base)] = p->flowTC->pixel(0, y);
    for (int32_t k = 0; k < 2 && k < K; ++k)
      for (int32_t y = lo[size_t(k) + 1]; y < hi[size_t(k) + 1]; ++y)
        keepFlow(p, steps[size_t(k)], y, W, (k ? aRows : bRows)[size_t(y - base)]);
    const sBGRA* const* src = flowRows.data();
    for (int32_t k = 0; k < K; ++k) {
      const SMotionStep& s = steps[size_t(k)];
      sBGRA* const* dst = (k % 2 ? aRows : bRows).data();
      sRect r = s.r;
      r.y0 = std::max(r.y0, lo[size_t(k) + 1]), r.y1 = std::min(r.y1, hi[size_t(k) + 1]);
      if (s.any && r.y0 < r.y1) passAtOffset(SPassRows{src, dst, base, W, H}, s.pass, r, p->layerPrt, s.dx, s.dy);
      src = dst;
    }
    putBand(p, sRect{out.x0, by, out.x1, by1}, src, base);
    by = by1;
  }
  return true;
}

bool motionPasses(sFlt4Params* p, int32_t d, int32_t angle) {
  float h = float(d) / 2.0f;
  const float th = float(-double(angle) * std::numbers::pi / 180.0);
  const sSize ws = layerWorkSize(p);
  const int32_t W = ws.x, H = ws.y;
  sRect out = p->maskRect;
  const bool some = intersectRect(out, p->dstRect) && intersectRect(out, rectOfSize({W, H})) && h >= 0.5f;
  // The bands put each pixel of out once from passes over the flow.
  claimExchangedBlocks(p, some ? out : sRect{0, 0, 0, 0});
  if (!some) return true;
  std::vector<SMotionStep> steps;
  bool alongRows = true;
  for (; h >= 0.5f; h /= 2.0f) {
    const int32_t dx = floatToFix(h * std::cos(th)), dy = floatToFix(h * std::sin(th));
    const int32_t mx = int32_t(std::ceil(std::abs(double(dx)) / 65536.0));
    const int32_t my = int32_t(std::ceil(std::abs(double(dy)) / 65536.0));
    SMotionStep s{dx, dy, grown(p->dstRect, mx, my), false, motionPass(dx, dy), 0, 0};
    s.any = intersectRect(s.r, p->maskRect) && intersectRect(s.r, rectOfSize({W, H}));
    // The two points' rows and the rows below them (the sampler reads those even at no
    // weight); a point the sampler clamps reads rows between these and the target's.
    const int32_t f0 = dy >> 16, f1 = int32_t(-int64_t(dy) >> 16);
    s.up = -std::min({f0, f1, 0}), s.down = std::max(f0, f1) + 1;
    alongRows &= dy == 0;
    steps.push_back(s);
  }
  return motionInBands(p, steps, out, W, H, alongRows);
}

bool motionOld(sFlt4Params* p, int32_t d, float angle) {
  if (!std::isfinite(angle)) return false;
  float h = float(d) / 2.0f;
  if (h == 0.0f) return true;
  const float th = float(double(angle) * std::numbers::pi / 180.0);
  const sSize ws = layerWorkSize(p);
  const int32_t W = ws.x, H = ws.y;
  sRect out = p->dstRect;
  if (!intersectRect(out, rectOfSize({W, H}))) return true;
  const std::unique_ptr<TMTC> pf = flatFlowCopy(p);
  if (!pf->isEnable()) return false;
  TMTC& flow = *pf;
  TMTC copy(flow);
  if (!copy.isEnable()) return false;
  CScaleImageTMTC sampler(&flow, nullptr);
  const sRect bounds{0, 0, W << 16, H << 16};
  while (h >= 0.5f) {
    const int32_t dx = floatToFix(h * std::cos(th)), dy = floatToFix(h * std::sin(th));
    const int32_t mx = int32_t(std::ceil(std::abs(double(dx)) / 65536.0));
    const int32_t my = int32_t(std::ceil(std::abs(double(dy)) / 65536.0));
    sRect r = grown(p->dstRect, mx, my);
    if (intersectRect(r, rectOfSize({W, H})))
      for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
          const int32_t cx = (x << 16) + 32768, cy = (y << 16) + 32768;
          sBGRA P, Q;
          samplePixelFade(P, sampler, lerpColorRGB, bounds, TPoint{cx + dx, cy + dy});
          samplePixelFade(Q, sampler, lerpColorRGB, bounds, TPoint{cx - dx, cy - dy});
          const int32_t s = int32_t(P.A) + Q.A;
          sBGRA* t = copy.pixel(x, y);
          if (!p->layerPrt) t->A = uint8_t(std::clamp(s >> 1, 0, 255));
          if (s != 0) {
            const auto ch = [&](uint8_t cp, uint8_t cq) {
              return uint8_t(std::clamp((int32_t(P.A) * cp + int32_t(Q.A) * cq) / s, 0, 255));
            };
            t->B = ch(P.B, Q.B), t->G = ch(P.G, Q.G), t->R = ch(P.R, Q.R);
          }
        }
    flow.copyPixels(copy);
    h /= 2.0f;
  }
  putResult(p, copy, out);
  return true;
}

}  // namespace

bool motionBlurKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const uint8_t* b = static_cast<const uint8_t*>(obj);
  const int32_t d = b[0];
  if (b[1] == 0) {
    float a;
    std::memcpy(&a, b + 4, 4);
    fillExchangedBlocks(p);
    return motionOld(p, d, a);
  }
  int16_t a;
  std::memcpy(&a, b + 2, 2);
  return motionPasses(p, d, a);
}

bool radialBlurKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const uint8_t* b = static_cast<const uint8_t*>(obj);
  int16_t offX, offY;
  std::memcpy(&offX, b, 2);
  std::memcpy(&offY, b + 2, 2);
  const sRect& mr = p->maskRect;
  // 64 bits: a far centre offset moves the centre past 32-bit 16.16.
  const int64_t cx = (int64_t(offX) << 16) + int64_t(mr.x0 + mr.x1 - 1) * 32768;
  const int64_t cy = (int64_t(offY) << 16) + int64_t(mr.y0 + mr.y1 - 1) * 32768;
  float h = float(b[4]) / 2.0f;
  const double mw = mr.x1 - mr.x0, mh = mr.y1 - mr.y0;
  const float D = float(std::sqrt(mw * mw + mh * mh));
  if (D == 0.0f || h < 0.5f) return true;
  const float f = 65536.0f / D;
  const sSize ws = layerWorkSize(p);
  const int32_t W = ws.x, H = ws.y;
  sRect out = mr;
  if (!intersectRect(out, p->dstRect) || !intersectRect(out, rectOfSize({W, H}))) return true;
  const std::unique_ptr<TMTC> pa = flatFlowCopy(p);
  if (!pa->isEnable()) return false;
  TMTC& a = *pa;
  TMTC c(a);
  if (!c.isEnable()) return false;
  TMTC* src = &a;
  TMTC* dst = &c;
  while (h >= 0.5f) {
    const int32_t n = int32_t(std::ceil(h));
    sRect r = grown(p->dstRect, n, n);
    const int64_t u = std::llround(double(h * f));
    if (intersectRect(r, mr) && intersectRect(r, rectOfSize({W, H})))
      passOfPairs(*src, *dst, r, p->layerPrt, [&](int32_t x, int32_t y, int64_t& ox, int64_t& oy) {
        ox = (((int64_t(x) << 16) - cx) * u) >> 16;
        oy = (((int64_t(y) << 16) - cy) * u) >> 16;
      });
    std::swap(src, dst);
    h /= 2.0f;
  }
  putResult(p, *src, out);
  return true;
}

}  // namespace zv
