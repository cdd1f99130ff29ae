// The vector rows of the Gaussian blur, the median and the emboss against the plain
// per-pixel forms they replaced, kept here as the reference: every case must give the
// same bytes, over pictures of odd and tiny sizes, translucent and transparent pixels,
// partial selections and filter rectangles that cut the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "filterBlock.h"
#include "filters/ConvolveRows.h"
#include "filters/EmbossRows.h"
#include "filters/FilterSampling.h"
#include "filters/FilterKernels.h"
#include "filters/GaussBlur.h"
#include "filters/HueSaturationRows.h"
#include "filters/MedianRows.h"
#include "filters/MotionRows.h"
#include "filters/FilterUtil4.h"
#include "filters/PixelSamplers.h"
#include "filters/fltObj.h"
#include "pixels/ColorMath.h"
#include "pixels/BlendRows.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zvt_filters_FilterRows_test {

using namespace zv;
using zvtest::Block;

namespace {

// Pictures: opaque noise, noise with every alpha, mostly transparent noise, no alpha at
// all, opaque pixels near white (the largest sums a radius can give), opaque noise
// with scattered translucent spots and patches (rows and strips of both kinds), and opaque
// noise with a few scattered transparent pixels (alone, in pairs and in short runs).
enum class Fill { opaque, translucent, sparse, clear, bright, holes, speckled };

std::function<uint32_t(int32_t, int32_t)> picture(Fill f, uint32_t seed) {
  return [f, seed](int32_t x, int32_t y) {
    uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    switch (f) {
      case Fill::opaque: return h | 0xFF000000u;
      case Fill::translucent: return h;
      case Fill::sparse: return (h >> 24) < 160 ? h & 0x00FFFFFFu : h;
      case Fill::clear: return h & 0x00FFFFFFu;
      case Fill::bright: return h | 0xFFF8F8F8u;
      case Fill::speckled:
        return h % 97 == 0 || (y % 13 == 5 && x % 41 < 3) ? h & 0x00FFFFFFu : h | 0xFF000000u;
      case Fill::holes:
        return (y % 37 == 11 && x % 23 == 4) || ((y / 8) % 9 == 4 && (x / 8) % 5 == 2) ? h & 0x7FFFFFFFu
                                                                                      : h | 0xFF000000u;
    }
    return h;
  };
}

// A selection with every kind of weight: none, partial, full and beyond full.
int32_t patchyMask(const CMaskData*, TPoint, int32_t x, int32_t y) {
  return (x * 37 + y * 11) % 300 - 20;
}

struct Shape {
  int32_t w, h;
  bool masked;
  sRect dst;  // empty: the whole picture
};

const Shape kShapes[] = {
    {1, 1, false, {}},           {1, 9, false, {}},  {9, 1, false, {}},          {2, 2, true, {}},
    {17, 5, false, {}},          {31, 23, true, {}}, {40, 33, false, {5, 3, 29, 30}},
    {64, 20, true, {-4, 2, 70, 19}}, {3, 41, false, {}},
};

// A block over the shape's picture (built in place: the block points into itself).
struct ShapedBlock : Block {
  ShapedBlock(const Shape& s, Fill f, uint32_t seed) : Block(s.w, s.h, picture(f, seed)) {
    if (s.masked) p.fnEffectMask = patchyMask;
    if (s.dst.x1 > s.dst.x0) p.dstRect = s.dst;
  }
};

// ---- the emboss as it was: two faded samples through the sampler per pixel ----

bool embossReference(sFlt4Params* p, const sFltObj4& r) {
  const int32_t angle = r.data0.all();
  const float height = r.data1.asFloat();
  const float k = float(r.data2.all()) / 100.0f;
  int32_t ox[2], oy[2];
  for (int i = 0; i < 2; ++i) {
    const float t = float(double((int64_t(angle) + 180 * i) % 360) * std::numbers::pi / 180.0);
    const float cx = float(std::cos(double(t)) * double(height) / 2.0);
    const float cy = float(std::sin(double(t)) * double(height) / 2.0);
    ox[i] = int32_t(std::clamp(std::nearbyint(double(cx) * 65536.0), -1e9, 1e9)) + 32768;
    oy[i] = int32_t(std::clamp(std::nearbyint(double(cy) * 65536.0), -1e9, 1e9)) + 32768;
  }
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()})) ||
      !intersectRect(d, rectOfSize(p->flowTC->size())))
    return true;
  const std::unique_ptr<TMTC> flow = flatFlowCopy(p);
  const int32_t w = flow->width(), h = flow->height();
  CScaleImageTMTC sampler(flow.get(), nullptr);
  const sRect bounds{0, 0, int32_t(std::min<int64_t>(int64_t(w) << 16, INT32_MAX)),
                     int32_t(std::min<int64_t>(int64_t(h) << 16, INT32_MAX))};
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      sBGRA c[2];
      for (int i = 0; i < 2; ++i) {
        const int64_t sx = (int64_t(x) << 16) + ox[i], sy = (int64_t(y) << 16) + oy[i];
        samplePixelFade(c[i], sampler, lerpColorRGB, bounds,
                        TPoint{int32_t(std::clamp<int64_t>(sx, -(1 << 30), 1 << 30)),
                               int32_t(std::clamp<int64_t>(sy, -(1 << 30), 1 << 30))});
      }
      auto ch = [k](uint8_t a, uint8_t b) {
        const float v = float(int32_t(a) - int32_t(b)) * k + 127.5f;
        return uint8_t(std::clamp(std::trunc(v), 0.0f, 255.0f));
      };
      const sBGRA v{ch(c[0].B, c[1].B), ch(c[0].G, c[1].G), ch(c[0].R, c[1].R), 255};
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) blendPixel(q, v.u32(), uint8_t(m));
    }
  return true;
}

TEST(FilterRows, EmbossMatchesTheSampledForm) {
  struct Setting {
    int32_t angle;
    float height;
    int32_t depth;
  };
  // Whole and fractional offsets in each direction, a reach past small pictures, and
  // depths that saturate.
  const Setting settings[] = {{0, 1.0f, 100},   {45, 3.0f, 100},   {90, 2.0f, 250}, {135, 7.3f, 37},
                              {200, 2.5f, 500}, {333, 40.0f, 100}, {-30, 0.0f, 100}, {720, 1.7f, 1}};
  uint32_t seed = 1;
  for (const Shape& s : kShapes)
    for (Fill f : {Fill::opaque, Fill::translucent})
      for (const Setting& st : settings) {
        ++seed;
        sFltObj4 r;
        r.data0.setAll(st.angle), r.data1.setFloat(st.height), r.data2.setAll(st.depth);
        ShapedBlock ours(s, f, seed), ref(s, f, seed);
        ASSERT_TRUE(embossKernel(&ours.p, &r, 16));
        ASSERT_TRUE(embossReference(&ref.p, r));
        ASSERT_EQ(ours.all(), ref.all()) << s.w << "x" << s.h << " angle " << st.angle << " height " << st.height;
      }
  // Pictures of several tiles (strips of 512 columns, bands of 128 rows): the tiles'
  // seams, the layer's block rows inside a band, a selection with weights and a filter
  // rectangle that starts and ends inside blocks.
  const Shape large[] = {{1100, 300, false, {}}, {700, 260, true, {}}, {1100, 300, false, {37, 5, 1090, 290}}};
  const Setting some[] = {{120, 3.0f, 100}, {-45, 7.3f, 250}, {90, 2.0f, 37}};
  for (const Shape& s : large)
    for (const Setting& st : some) {
      ++seed;
      sFltObj4 r;
      r.data0.setAll(st.angle), r.data1.setFloat(st.height), r.data2.setAll(st.depth);
      ShapedBlock ours(s, Fill::translucent, seed), ref(s, Fill::translucent, seed);
      ASSERT_TRUE(embossKernel(&ours.p, &r, 16));
      ASSERT_TRUE(embossReference(&ref.p, r));
      ASSERT_EQ(ours.all(), ref.all()) << s.w << "x" << s.h << " angle " << st.angle << " height " << st.height;
    }
  // A layer whose store holds only every third block (the rest never written, standing
  // for its uniform colour) under a filter rectangle that starts and ends inside blocks:
  // the rows go into blocks committed on the way, each at its own row.
  for (const Setting& st : some) {
    sFltObj4 r;
    r.data0.setAll(st.angle), r.data1.setFloat(st.height), r.data2.setAll(st.depth);
    const auto colour = picture(Fill::translucent, ++seed);
    Block ours(1100, 300, colour), ref(1100, 300, colour);
    for (Block* b : {&ours, &ref}) {
      b->layer = std::make_unique<CBlockVMTC>(1100, 300);
      for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 1100; ++x)
          if ((x / 32 + y / 32) % 3 == 0) b->layer->setPixel(x, y, colour(x, y) ^ 0x00FF00FFu);
      b->p.layerTC = b->layer.get();
      b->p.dstRect = {37, 5, 1090, 290};
    }
    ASSERT_EQ(ours.layer->seekPixelAddr(40, 40, false), nullptr);
    ASSERT_TRUE(embossKernel(&ours.p, &r, 16));
    ASSERT_TRUE(embossReference(&ref.p, r));
    ASSERT_EQ(ours.all(), ref.all()) << "angle " << st.angle << " height " << st.height;
  }
}

// Each vector form of the rows (and the ring of converted source rows behind it) against
// the pixel-at-a-time row: tap counts of one, two and four, rows of taps far apart (more
// than the ring's direct slots), tiny weights, depths that saturate both ways, widths
// that are not whole steps, rows skipped and column ranges restarted.
TEST(FilterRows, EmbossRowFormsMatchTheScalarRow) {
  constexpr int32_t W = 160, H = 64;
  std::vector<sBGRA> src(size_t(W) * H);
  std::mt19937 rng(44);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t v = rng();
      // Rows of near-white and near-black bands, where the sums' stores saturate.
      const uint32_t c = y % 9 == 0 ? v | 0x00FCFCFCu : y % 9 == 1 ? v & 0xFF030303u : v;
      src[size_t(y) * W + size_t(x)] = sBGRA::fromU32(c);
    }
  std::vector<const sBGRA*> rows(H);
  for (int32_t y = 0; y < H; ++y) rows[size_t(y)] = src.data() + size_t(y) * W;
  struct Offsets {
    int32_t ox0, oy0, ox1, oy1;
  };
  const Offsets offsets[] = {
      {-49152, 85133, 49152, -85133},                      // angle 120, height 3
      {65536, 0, -65536, 0},                               // whole pixels: one tap each
      {32768, 65536, -32768, -65536},                      // two taps across
      {0, 32768, 0, -98304},                               // two taps down, uneven
      {-10 * 65536 + 123, 20 * 65536 + 4567, 10 * 65536 - 123, -20 * 65536 - 4567},  // far apart
      {1, 65535, -1, -65535},                              // weights near 0 and 1
      {12345, 23456, 0, 0},                                // four taps against one
  };
  const float depths[] = {1.0f, 0.37f, 5.0f, -2.0f, 1e6f, 0.0f};
  std::vector<EEmbossLevel> levels{EEmbossLevel::scalar};
  if (cpuHasAVX2()) levels.push_back(EEmbossLevel::avx2);
  if (cpuHasAVX512()) levels.push_back(EEmbossLevel::avx512);
  const int32_t ranges[][2] = {{12, 28}, {20, 37}, {12, 112}, {40, 71}, {13, 18}};
  for (const Offsets& o : offsets)
    for (float k : depths) {
      const SEmbossRow er{rows.data(), {embossTaps(o.ox0, o.oy0), embossTaps(o.ox1, o.oy1)}, k, H};
      for (EEmbossLevel level : levels) {
        CEmbossRows forms(er, level);
        for (const auto& range : ranges) {
          const int32_t x0 = range[0], x1 = range[1];
          forms.columns(x0, x1);
          std::vector<sBGRA> got(size_t(x1 - x0)), want(size_t(x1 - x0));
          SLines lines;
          for (int32_t y = 22; y < H - 22; y += 1 + (y % 5 == 0)) {
            lines.n = 0;
            lines.add(rows[size_t(y)], size_t(W) * 4);
            forms.row(y, got.data(), &lines, y + 1 < H - 22);
            embossRowScalar(er, y, x0, x1, want.data());
            for (int32_t x = x0; x < x1; ++x)
              ASSERT_EQ(got[size_t(x - x0)].u32(), want[size_t(x - x0)].u32())
                  << "level " << int(level) << " offsets " << o.ox0 << "," << o.oy0 << " depth " << k << " x " << x
                  << " y " << y;
          }
        }
      }
    }
}

// ---- the median as it was: sliding histograms ----

struct Hist {
  uint32_t fine[256] = {};
  void add(uint8_t v, uint32_t sign) { fine[v] += sign; }
  int32_t lowRank(uint32_t t) const {
    uint32_t s = 0;
    for (int32_t i = 0; i < 256; ++i)
      if ((s += fine[i]) >= t) return i;
    return -1;
  }
  int32_t highRank(uint32_t t) const {
    uint32_t s = 0;
    for (int32_t i = 255; i >= 0; --i)
      if ((s += fine[i]) >= t) return i;
    return -1;
  }
  int32_t median(uint32_t t) const {
    const int32_t lo = lowRank(t), hi = highRank(t);
    if (lo < 0 || hi < 0) return 0;
    return lo <= 255 - hi ? lo : hi;
  }
};

bool medianReference(sFlt4Params* p, int32_t rad, bool blend) {
  const fptrPixelPut4core put = (blend || p->layerPrt) ? blendPixel : PutColorLerpAlpha;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()})) ||
      !intersectRect(d, rectOfSize(p->flowTC->size())))
    return true;
  const int32_t W = p->layerTC->Width(), H = p->layerTC->Height();
  TMTC copy(W, H);
  sPos cp{0, 0};
  sBox all{0, 0, W, H};
  p->layerTC->bltTo(copy, cp, all, 255, false);
  const sSize ws = layerWorkSize(p);
  const uint32_t side = uint32_t(2 * rad + 1);
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      Hist a, r, g, b;
      uint32_t k = 0;
      for (int32_t j = -rad; j <= rad; ++j)
        for (int32_t i = -rad; i <= rad; ++i) {
          const sBGRA c = *p->flowTC->pixel(std::clamp(x + i, 0, ws.x - 1), std::clamp(y + j, 0, ws.y - 1));
          a.add(c.A, 1);
          if (c.A == 0) continue;
          r.add(c.R, 1), g.add(c.G, 1), b.add(c.B, 1), ++k;
        }
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      sBGRA c{0, 0, 0, uint8_t(a.median(side * side / 2 + 1))};
      if (k > 0) {
        const uint32_t t = k / 2 + k % 2;
        c.R = uint8_t(r.median(t)), c.G = uint8_t(g.median(t)), c.B = uint8_t(b.median(t));
      }
      put(copy.pixel(x, y), c.u32(), uint8_t(m));
    }
  sPos dp{0, 0};
  p->layerTC->bltFrom(copy, dp, all, 255);
  return true;
}

TEST(FilterRows, MedianMatchesTheHistogramForm) {
  uint32_t seed = 100;
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.push_back({1100, 3, false, {}});  // rows longer than the 3 x 3 network's stretch
  for (const Shape& s : shapes)
    for (Fill f : {Fill::opaque, Fill::translucent, Fill::sparse, Fill::speckled})
      for (int32_t rad : {2, 1, 3})
        for (bool blend : {false, true}) {
          ++seed;
          const uint8_t r[8] = {uint8_t(rad), uint8_t(blend), 0, 0, 0, 0, 0, 0};
          ShapedBlock ours(s, f, seed), ref(s, f, seed);
          ASSERT_TRUE(medianKernel(&ours.p, r, 8));
          ASSERT_TRUE(medianReference(&ref.p, rad, blend));
          ASSERT_EQ(ours.all(), ref.all()) << s.w << "x" << s.h << " fill " << int(f) << " radius " << rad;
        }
}

// The 3 x 3 spans straight from the picture's rows, both widths, one row and two rows at a
// time, against each window's bytes sorted one by one: rows of opaque noise with scattered
// transparent pixels, spans at either edge of the row (clamped columns), in its middle,
// shorter than a vector, and as long as a span may be; the flags name exactly the columns
// with transparent pixels.
TEST(FilterRows, MedianSpansMatchEachWindowSorted) {
  std::mt19937 rng(23);
  const auto bytesMedian = [](const sBGRA* win[9]) {
    sBGRA r;
    for (int b = 0; b < 4; ++b) {
      uint8_t v[9];
      for (int k = 0; k < 9; ++k) v[k] = reinterpret_cast<const uint8_t*>(win[k])[b];
      std::sort(v, v + 9);
      reinterpret_cast<uint8_t*>(&r)[b] = v[4];
    }
    return r;
  };
  using Span = bool (*)(const sBGRA* const[3], int32_t, int32_t, int32_t, sBGRA*, uint8_t*);
  using TwoSpans =
      int (*)(const sBGRA* const[4], int32_t, int32_t, int32_t, sBGRA* const[2], uint8_t* const[2]);
  struct Form {
    const char* name;
    Span span;
    TwoSpans two;
  };
  std::vector<Form> forms = {{"SSE2", median9SpanSSE2, median9TwoSpansSSE2}};
  if (cpuHasAVX2()) forms.push_back({"AVX2", median9SpanAVX2, median9TwoSpansAVX2});
  struct Case {
    int32_t fw, x0, len;
  };
  const Case cases[] = {{1, 0, 1},      {2, 0, 2},        {3, 1, 1},       {7, 0, 7},     {9, 2, 5},
                        {20, 0, 20},    {20, 3, 17},      {37, 5, 9},      {600, 0, 512}, {600, 88, 512},
                        {600, 41, 300}, {1030, 515, 512}, {1030, 1000, 30}};
  for (int pass = 0; pass < 4; ++pass)
    for (const Case& c : cases) {
      std::vector<sBGRA> px[4];
      for (auto& row : px) {
        row.resize(size_t(c.fw));
        for (sBGRA& v : row) {
          const uint32_t h = rng();
          // Opaque; opaque with one pixel in 40 transparent; with every alpha; alpha 0 or
          // 255 only, one pixel in 6 transparent.
          v = sBGRA::fromU32(pass == 0   ? h | 0xFF000000u
                             : pass == 1 ? (h % 40 ? h | 0xFF000000u : h & 0x00FFFFFFu)
                             : pass == 2 ? h
                                         : (h % 6 ? h | 0xFF000000u : h & 0x00FFFFFFu));
        }
      }
      // Checks out against the windows over px[top..top+2], and the flags if any.
      const auto check = [&](const char* name, int32_t top, bool any, const std::vector<sBGRA>& out,
                             const std::vector<uint8_t>& clear) {
        bool want = false;
        for (int32_t k = 0; k < c.len + 2; ++k) {
          const int32_t x = std::clamp(c.x0 - 1 + k, 0, c.fw - 1);
          bool hasClear = false;
          for (int32_t j = top; j < top + 3; ++j) hasClear = hasClear || px[j][size_t(x)].A == 0;
          want = want || hasClear;
          if (any) { ASSERT_EQ(clear[size_t(k)] != 0, hasClear) << name << " row " << top << " column " << k; }
        }
        ASSERT_EQ(any, want) << name << " row " << top << " pass " << pass << " width " << c.fw;
        for (int32_t i = 0; i < c.len; ++i) {
          const sBGRA* win[9];
          for (int32_t j = 0; j < 3; ++j)
            for (int32_t q = 0; q < 3; ++q)
              win[3 * j + q] = &px[size_t(top + j)][size_t(std::clamp(c.x0 + i - 1 + q, 0, c.fw - 1))];
          ASSERT_EQ(out[size_t(i)].u32(), bytesMedian(win).u32())
              << name << " row " << top << " pass " << pass << " width " << c.fw << " from " << c.x0 << " at "
              << i;
        }
      };
      const sBGRA* const rows[4] = {px[0].data(), px[1].data(), px[2].data(), px[3].data()};
      for (const Form& f : forms) {
        std::vector<sBGRA> out(size_t(c.len));
        std::vector<uint8_t> clear(size_t(c.len) + 2, 7);
        check(f.name, 0, f.span(rows, c.fw, c.x0, c.len, out.data(), clear.data()), out, clear);
        if (HasFatalFailure()) return;
        std::vector<sBGRA> out0(size_t(c.len)), out1(size_t(c.len));
        std::vector<uint8_t> clear0(size_t(c.len) + 2, 7), clear1(size_t(c.len) + 2, 7);
        sBGRA* const outs[2] = {out0.data(), out1.data()};
        uint8_t* const clears[2] = {clear0.data(), clear1.data()};
        const int any = f.two(rows, c.fw, c.x0, c.len, outs, clears);
        check(f.name, 0, any & 1, out0, clear0);
        check(f.name, 1, any & 2, out1, clear1);
        if (HasFatalFailure()) return;
      }
    }
}

// The 3 x 3 and 5 x 5 rows of each width, called directly (the dispatch picks only one of
// them), against each window's bytes sorted one by one: every row length up to a few
// vectors, so each width's whole vectors, its ragged end and rows shorter than a vector.
TEST(FilterRows, MedianRowsOfEachWidthMatchEachWindowSorted) {
  using Rows = void (*)(const sBGRA* const[], int32_t, sBGRA*);
  struct Form {
    const char* name;
    int side;
    Rows rows;
  };
  std::vector<Form> forms = {{"9 SSE2", 3, median9RowsSSE2}, {"25 SSE2", 5, median25RowsSSE2}};
  if (cpuHasAVX2()) forms.insert(forms.end(), {{"9 AVX2", 3, median9RowsAVX2}, {"25 AVX2", 5, median25RowsAVX2}});
  std::mt19937 rng(41);
  for (const Form& f : forms)
    for (int32_t n = 1; n <= 40; ++n) {
      std::vector<sBGRA> px[5];
      for (auto& row : px) {
        row.resize(size_t(n + f.side - 1));
        // Few levels a byte, so that ties and runs of one value fill the windows.
        for (sBGRA& v : row) v = sBGRA::fromU32(rng() & 0x0F1F3F7Fu);
      }
      const sBGRA* const rows[5] = {px[0].data(), px[1].data(), px[2].data(), px[3].data(), px[4].data()};
      std::vector<sBGRA> out(size_t(n) + 1, sBGRA::fromU32(0xDEADBEEFu));
      f.rows(rows, n, out.data());
      for (int32_t i = 0; i < n; ++i) {
        sBGRA want;
        for (int b = 0; b < 4; ++b) {
          std::vector<uint8_t> v;
          for (int j = 0; j < f.side; ++j)
            for (int c = 0; c < f.side; ++c) v.push_back(reinterpret_cast<const uint8_t*>(&px[j][size_t(i + c)])[b]);
          std::sort(v.begin(), v.end());
          reinterpret_cast<uint8_t*>(&want)[b] = v[v.size() / 2];
        }
        ASSERT_EQ(out[size_t(i)].u32(), want.u32()) << f.name << " length " << n << " at " << i;
      }
      ASSERT_EQ(out[size_t(n)].u32(), 0xDEADBEEFu) << f.name << " wrote past the row of " << n;
    }
}

// The 3 x 3 median goes two rows at a time and a chunk of blocks at a time, straight into
// the blocks: pictures of several block rows and chunks, odd row counts, filter rectangles
// off the block edges, selections with weights, and alpha of only 0 and 255 (transparent
// patches and single pixels among opaque ones), against the histogram form.
TEST(FilterRows, MedianThreeByThreeAcrossBlocksMatchesTheHistogramForm) {
  const Shape shapes[] = {{97, 70, false, {}},
                          {300, 45, false, {13, 7, 290, 44}},
                          {530, 9, false, {1, 1, 529, 8}},
                          {70, 67, true, {3, 30, 66, 65}},
                          {33, 33, false, {31, 0, 33, 33}},
                          {65, 2, false, {}}};
  const auto patchy = [](uint32_t seed) {
    return [seed](int32_t x, int32_t y) {
      const uint32_t h = picture(Fill::translucent, seed)(x, y);
      const bool patch = picture(Fill::translucent, seed + 1)(x / 5, y / 3) % 7 == 0;
      return patch || h % 23 == 0 ? h & 0x00FFFFFFu : h | 0xFF000000u;
    };
  };
  uint32_t seed = 900;
  for (const Shape& s : shapes)
    for (int fill = 0; fill < 3; ++fill)
      for (bool blend : {false, true}) {
        ++seed;
        const auto colour = fill == 0   ? picture(Fill::opaque, seed)
                            : fill == 1 ? picture(Fill::speckled, seed)
                                        : patchy(seed);
        Block ours(s.w, s.h, colour), ref(s.w, s.h, colour);
        for (Block* b : {&ours, &ref}) {
          if (s.masked) b->p.fnEffectMask = patchyMask;
          if (s.dst.x1 > s.dst.x0) b->p.dstRect = s.dst;
        }
        const uint8_t r[8] = {1, uint8_t(blend), 0, 0, 0, 0, 0, 0};
        ASSERT_TRUE(medianKernel(&ours.p, r, 8));
        ASSERT_TRUE(medianReference(&ref.p, 1, blend));
        ASSERT_EQ(ours.all(), ref.all()) << s.w << "x" << s.h << " fill " << fill << " blend " << blend;
      }
}

// Few levels, so that windows hold many equal values and even counts of pixels with alpha
// meet both ends of the rule.
TEST(FilterRows, MedianOfFewLevelsAndHalfTransparentWindows) {
  const Shape s{37, 29, false, {}};
  for (uint32_t seed = 0; seed < 6; ++seed) {
    auto levels = [seed](int32_t x, int32_t y) {
      const uint32_t h = picture(Fill::translucent, seed)(x, y);
      const uint32_t v = (h & 0x03030303u) * 0x55u;  // 0, 85, 170, 255 per byte
      return (x + y + int32_t(seed)) % 2 ? v | 0xFF000000u : v;
    };
    for (uint8_t rad : {1, 2}) {
      Block ours(s.w, s.h, levels), ref(s.w, s.h, levels);
      const uint8_t r[8] = {rad, 0, 0, 0, 0, 0, 0, 0};
      ASSERT_TRUE(medianKernel(&ours.p, r, 8));
      ASSERT_TRUE(medianReference(&ref.p, rad, false));
      ASSERT_EQ(ours.all(), ref.all()) << seed << " radius " << int(rad);
    }
  }
}

// The larger windows go by column histograms kept as the rows go down. Every radius the
// dialog offers on a small picture (most of each window is the picture's clamped edge),
// the widest recorded radii (whose window counts pass 16 bits and go the sliding way),
// and pictures wide and tall enough for several stripes of columns and several bands of
// rows on the worker threads; few levels give ties and even counts of pixels with alpha.
TEST(FilterRows, LargerMediansMatchTheHistogramForm) {
  struct Case {
    Shape shape;
    std::vector<int32_t> radii;
  };
  std::vector<int32_t> dialog;
  for (int32_t rad = 3; rad <= 127; ++rad) dialog.push_back(rad);
  const Case cases[] = {
      {{9, 7, false, {}}, dialog},
      {{1, 1, false, {}}, {3, 127, 128, 255}},
      {{2, 9, true, {}}, {3, 8}},
      {{31, 23, true, {}}, {3, 4, 5, 10, 16}},
      {{40, 33, false, {5, 3, 29, 30}}, {3, 7, 12, 40}},
      {{64, 20, true, {-4, 2, 70, 19}}, {3, 6}},
      {{300, 41, false, {}}, {3, 5, 17}},
      {{13, 6, false, {}}, {128, 200, 255}},
  };
  auto levels = [](uint32_t seed) {
    return [seed](int32_t x, int32_t y) {
      const uint32_t v = (picture(Fill::translucent, seed)(x, y) & 0x03030303u) * 0x55u;
      return (x + y + int32_t(seed)) % 2 ? v | 0xFF000000u : v;
    };
  };
  setFilterCPUCount(4);
  uint32_t seed = 900;
  for (const Case& c : cases)
    for (int32_t rad : c.radii)
      for (int kind = 0; kind < 5; ++kind) {
        ++seed;
        const std::function<uint32_t(int32_t, int32_t)> fill =
            kind < 4 ? picture(std::array{Fill::opaque, Fill::translucent, Fill::sparse, Fill::holes}[size_t(kind)], seed)
                     : std::function<uint32_t(int32_t, int32_t)>(levels(seed));
        const bool blend = seed % 2 != 0;
        const uint8_t r[8] = {uint8_t(rad), uint8_t(blend), 0, 0, 0, 0, 0, 0};
        Block ours(c.shape.w, c.shape.h, fill), ref(c.shape.w, c.shape.h, fill);
        for (Block* b : {&ours, &ref}) {
          if (c.shape.masked) b->p.fnEffectMask = patchyMask;
          if (c.shape.dst.x1 > c.shape.dst.x0) b->p.dstRect = c.shape.dst;
        }
        ASSERT_TRUE(medianKernel(&ours.p, r, 8));
        ASSERT_TRUE(medianReference(&ref.p, rad, blend));
        ASSERT_EQ(ours.all(), ref.all()) << c.shape.w << "x" << c.shape.h << " kind " << kind << " radius " << rad;
      }
  setFilterCPUCount(0);
}

// ---- the 3 x 3 sharpens and blurs as they were: the alpha-weighted sum a pixel at a time ----

bool convolveReference(sFlt4Params* p, const int32_t (&w)[9]) {
  sRect d;
  if (!workRect(p, d)) return true;
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      sBGRA c = *p->flowTC->pixel(x, y);
      convolveAtAlphaWeighted(c, *p->flowTC, layerWorkSize(p), 0, SKernelBox{-1, -1, 3, 3}, w, y, x);
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c.u32(), uint8_t(m));
    }
  return true;
}

TEST(FilterRows, ThreeByThreeConvolutionsMatchThePixelForm) {
  const int32_t c = sharpenCustomWeight(1.0f);
  const int32_t kernels[][9] = {
      {0, -1, 0, -1, 8, -1, 0, -1, 0},      {-1, -1, -1, -1, 12, -1, -1, -1, -1}, {0, -c, 0, -c, 999, -c, 0, -c, 0},
      {0, 1, 0, 1, 4, 1, 0, 1, 0},          {1, 2, 1, 2, 2, 2, 1, 2, 1},          {1, 1, 1, 1, 1, 1, 1, 1, 1},
      {0, -1, 0, -1, 4, -1, 0, -1, 0},  // weights summing to 0: every pixel keeps its own
  };
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.push_back({45, 6, true, {}});  // several eight-pixel groups and a tail per row
  uint32_t seed = 300;
  for (const auto& w : kernels)
    for (const Shape& s : shapes)
      for (Fill f : {Fill::opaque, Fill::translucent, Fill::sparse, Fill::clear, Fill::bright, Fill::holes})
        for (bool locked : {false, true}) {
          ++seed;
          ShapedBlock ours(s, f, seed), ref(s, f, seed);
          ours.p.layerPrt = ref.p.layerPrt = locked;
          ASSERT_TRUE(applyConvolutionAlpha(&ours.p, w, SKernelBox{-1, -1, 3, 3}, 0));
          ASSERT_TRUE(convolveReference(&ref.p, w));
          ASSERT_EQ(ours.all(), ref.all()) << s.w << "x" << s.h << " fill " << int(f) << " centre " << w[4];
        }
}

// ---- the wide hue/saturation rows against the plain ones, over every colour ----

// Random tables (any entry a table may hold) with and without the lightness curve and the
// linear pass: the wide form's float-estimated divisions and sector choice must give the
// plain form's bytes for each of the 2^24 colours, whatever alpha rides along.
TEST(FilterRows, WideHueSaturationRowsMatchThePlainOnesForEveryColour) {
  if (!cpuHasAVX2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(64);
  std::vector<int32_t> hue(360), sat(256), curve(256), lin(256);
  std::vector<sBGRA> src(size_t(1) << 16), wide(src.size()), plain(src.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int32_t& v : hue) v = int32_t(rng() % 360);
    for (int32_t& v : sat) v = int32_t(rng() % 256);
    for (int32_t& v : curve) v = int32_t(rng() % 256);
    for (int32_t& v : lin) v = int32_t(rng() % 256);
    // Saturation 0 now and then, where every channel takes the lightness.
    for (int i = 0; i < 256; i += 7) sat[size_t(i)] = 0;
    const SHslRowTables t{hue.data(), sat.data(), pass == 1 ? nullptr : curve.data(), pass == 2 ? lin.data() : nullptr};
    for (uint32_t hi = 0; hi < 256; ++hi) {
      for (uint32_t lo = 0; lo < (1u << 16); ++lo) src[lo] = sBGRA::fromU32((hi << 16) | lo | (rng() << 24));
      hslRowsAVX2(src.data(), wide.data(), int32_t(src.size()), t);
      hslRowsPlain(src.data(), plain.data(), int32_t(src.size()), t);
      for (size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ(wide[i].u32(), plain[i].u32()) << "pass " << pass << " colour " << std::hex << src[i].u32();
    }
  }
}

// ---- the table passes and hue/saturation in place, against the copy they worked on ----

TEST(FilterRows, TablePassesAndHueSaturationMatchTheCopyForm) {
  SChannelTable t;
  for (int i = 0; i < 256; ++i) t.e[i] = sBGRA{uint8_t(255 - i), uint8_t(i / 2), uint8_t(i * 3), uint8_t(i ^ 0x55)};
  sFltObj4 hsl;
  hsl.data0.setAll(40), hsl.data1.setAll(-30), hsl.data2.setAll(10);
  // The hue filter's colour for one pixel, from a one-pixel run at full weight.
  const auto hueOf = [&hsl](sBGRA c) {
    Block one(1, 1, [c](int32_t, int32_t) { return c.u32(); });
    EXPECT_TRUE(hueSaturationKernel(&one.p, &hsl, 16));
    return one.at(0, 0);
  };
  uint32_t seed = 500;
  for (const Shape& s : kShapes)
    for (Fill f : {Fill::translucent, Fill::sparse})
      for (int kind = 0; kind < 3; ++kind) {
        ++seed;
        ShapedBlock ours(s, f, seed), ref(s, f, seed);
        // The flow differs from the layer, so reading the wrong one shows.
        for (Block* b : {static_cast<Block*>(&ours), static_cast<Block*>(&ref)})
          for (int32_t y = 0; y < s.h; ++y)
            for (int32_t x = 0; x < s.w; ++x) b->flow.pixel(x, y)->G ^= 0x5A;
        sRect d;
        if (kind < 2) {
          const bool keepAlpha = kind == 0;
          ASSERT_TRUE(applyChannelTable(&ours.p, t, keepAlpha));
          const fptrPixelPut4core put = keepAlpha ? blendPixel : PutColorLerpAlpha;
          d = ref.p.dstRect;
          if (intersectRect(d, rectOfSize({s.w, s.h})))
            for (int32_t y = d.y0; y < d.y1; ++y)
              for (int32_t x = d.x0; x < d.x1; ++x) {
                const int32_t m = ref.p.fnEffectMask(ref.p.maskData, ref.p.layerPos, x, y);
                sBGRA* q = ref.layer->seekPixelNC(x, y);
                if (m <= 0 || !q) continue;
                const sBGRA n{t.e[q->B].B, t.e[q->G].G, t.e[q->R].R, t.e[q->A].A};
                put(q, n.u32(), uint8_t(std::min(m, 255)));
              }
        } else {
          ASSERT_TRUE(hueSaturationKernel(&ours.p, &hsl, 16));
          if (workRect(&ref.p, d))
            for (int32_t y = d.y0; y < d.y1; ++y)
              for (int32_t x = d.x0; x < d.x1; ++x) {
                const int32_t m = ref.p.fnEffectMask(ref.p.maskData, ref.p.layerPos, x, y);
                sBGRA* q = ref.layer->seekPixelNC(x, y);
                *q = *ref.flow.pixel(x, y);
                if (m > 0) blendPixelSIMD(q, hueOf(*q), uint8_t(std::min(m, 255)));
              }
        }
        ASSERT_EQ(ours.all(), ref.all()) << s.w << "x" << s.h << " fill " << int(f) << " kind " << kind;
      }
}

// ---- the Gaussian blur by its formula, a sum per target over the extended region ----

bool gaussReference(sFlt4Params* p, float sigma) {
  const int32_t W = p->layerTC->Width(), H = p->layerTC->Height();
  const int32_t a = gaussReach(sigma, std::max(W, H));
  if (a <= 0) return true;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({W, H}))) return true;
  const sRect reg{std::max(0, d.x0 - a), std::max(0, d.y0 - a), std::min(W, d.x1 + a), std::min(H, d.y1 + a)};
  const std::vector<int32_t> w = buildGaussTaps(a, sigma);
  const int32_t rw = reg.x1 - reg.x0, rh = reg.y1 - reg.y0;
  struct Px {
    sBGRA c;
    bool has;
  };
  std::vector<Px> img(size_t(rw) * size_t(rh));
  for (int32_t y = 0; y < rh; ++y)
    for (int32_t x = 0; x < rw; ++x)
      img[size_t(y) * size_t(rw) + size_t(x)] = {sBGRA::fromU32(p->bkupTC->getColor(reg.x0 + x, reg.y0 + y)), true};
  auto pass = [&](const std::vector<Px>& in, bool rows) {
    std::vector<Px> out(in.size());
    const int32_t n = rows ? rw : rh, lines = rows ? rh : rw;
    for (int32_t l = 0; l < lines; ++l)
      for (int32_t t = 0; t < n; ++t) {
        uint64_t A = 0, R = 0, G = 0, B = 0, S = 0;
        auto at = [&](int32_t i) { return rows ? size_t(l) * size_t(rw) + size_t(i) : size_t(i) * size_t(rw) + size_t(l); };
        for (int32_t k = -a; k <= a; ++k) {
          if (t + k < 0 || t + k >= n) continue;
          const sBGRA c = in[at(t + k)].c;
          const uint64_t wk = uint64_t(w[size_t(k + a)]);
          A += wk * c.A, R += wk * c.A * c.R, G += wk * c.A * c.G, B += wk * c.A * c.B, S += wk;
        }
        out[at(t)] = {A ? sBGRA{uint8_t(B / A), uint8_t(G / A), uint8_t(R / A), uint8_t(A / S)} : sBGRA{0, 0, 0, 0},
                      A != 0};
      }
    return out;
  };
  const std::vector<Px> done = pass(pass(img, true), false);
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const Px& r = done[size_t(y - reg.y0) * size_t(rw) + size_t(x - reg.x0)];
      const int32_t m = p->fnEffectMask(p->maskData, p->layerPos, x, y);
      if (!r.has || m <= 0) continue;
      put(p->layerTC->seekPixelNC(x, y), r.c.u32(), uint8_t(std::min(m, 255)));
    }
  return true;
}

TEST(FilterRows, GaussianMatchesItsFormula) {
  uint32_t seed = 300;
  // Both sides of the change to 64-bit sums (about 12.8), and a reach past small pictures.
  for (const Shape& s : kShapes)
    for (Fill f : {Fill::opaque, Fill::translucent, Fill::sparse})
      for (float sigma : {0.7f, 2.0f, 4.3f, 12.5f, 13.0f}) {
        ++seed;
        sFltObj2 r;
        r.data0.setFloat(sigma);
        ShapedBlock ours(s, f, seed), ref(s, f, seed);
        ASSERT_TRUE(gaussBlurKernel(&ours.p, &r, 8));
        ASSERT_TRUE(gaussReference(&ref.p, sigma));
        ASSERT_EQ(ours.all(), ref.all()) << s.w << "x" << s.h << " fill " << int(f) << " sigma " << sigma;
      }
}

// Every row form, one worker and several (bands that each make the row-pass lines they
// need), long strips and tall pictures, a picture with no alpha at all, and the put that
// keeps alpha: all against the formula.
TEST(FilterRows, GaussianRowsAndBandsMatchTheFormula) {
  struct Case {
    Shape s;
    Fill f;
    float sigma;
    bool keepAlpha;
  };
  const Case cases[] = {
      {{3, 5000, false, {}}, Fill::translucent, 2.0f, false},
      {{5000, 1, false, {}}, Fill::sparse, 2.0f, false},
      {{1, 300, true, {}}, Fill::opaque, 10.0f, false},
      {{70, 90, true, {3, 40, 66, 88}}, Fill::sparse, 10.0f, true},
      {{45, 130, false, {}}, Fill::translucent, 13.0f, false},
      {{37, 61, true, {-3, -3, 30, 70}}, Fill::translucent, 50.0f, false},
      {{33, 47, false, {}}, Fill::sparse, 0.7f, true},
      {{29, 35, false, {}}, Fill::clear, 4.3f, false},
      {{300, 40, false, {}}, Fill::opaque, 2.0f, false},
      {{400, 30, false, {}}, Fill::bright, 12.5f, false},
      {{400, 30, false, {}}, Fill::bright, 50.0f, false},
      {{400, 30, false, {}}, Fill::bright, 12.87f, false},  // 255 S past 2^24, sums still 32-bit
      {{20, 400, false, {}}, Fill::bright, 50.0f, false},
      {{300, 200, false, {}}, Fill::holes, 2.0f, false},
      {{130, 300, true, {7, 5, 120, 290}}, Fill::holes, 3.0f, true},
      {{257, 170, false, {3, 9, 250, 160}}, Fill::holes, 4.3f, false},
      {{200, 120, false, {}}, Fill::holes, 12.5f, false},
      {{90, 75, false, {}}, Fill::bright, 1.0f, true},
      {{1100, 40, false, {}}, Fill::holes, 2.0f, false},
      {{2100, 40, true, {13, 2, 2090, 39}}, Fill::holes, 2.0f, false},
  };
  uint32_t seed = 900;
  for (const Case& c : cases)
    for (int32_t threads : {1, 8})
      for (int32_t level : {0, 1, 2}) {
        ++seed;
        setFilterCPUCount(threads);
        ShapedBlock ours(c.s, c.f, seed), ref(c.s, c.f, seed);
        ours.p.layerPrt = ref.p.layerPrt = c.keepAlpha;
        ASSERT_TRUE(gaussBlurRows(&ours.p, c.sigma, level));
        setFilterCPUCount(0);
        ASSERT_TRUE(gaussReference(&ref.p, c.sigma));
        ASSERT_EQ(ours.all(), ref.all()) << c.s.w << "x" << c.s.h << " sigma " << c.sigma << " threads " << threads
                                         << " rows " << level;
      }
}

// A band larger than the caches, whose opaque strips are written past them.
TEST(FilterRows, GaussianLargeOpaqueBandMatchesTheFormula) {
  const Shape s{1100, 1920, false, {}};
  setFilterCPUCount(1);
  ShapedBlock ours(s, Fill::opaque, 77), ref(s, Fill::opaque, 77);
  const bool ok = gaussBlurRows(&ours.p, 2.0f, 2);
  setFilterCPUCount(0);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(gaussReference(&ref.p, 2.0f));
  EXPECT_EQ(ours.all(), ref.all());
}

// The reciprocal the opaque rows divide by, over every sum it is proved for (the sums of
// taps of radii 0.2 to 6), and proved at least for the radius the filter is used most at.
TEST(FilterRows, GaussianOpaqueReciprocalIsExactWhereProved) {
  int32_t proved = 0;
  for (int32_t tenth = 2; tenth <= 60; ++tenth) {
    const float sigma = float(tenth) / 10.0f;
    uint32_t S = 0;
    for (int32_t w : buildGaussTaps(gaussReach(sigma, 1 << 20), sigma)) S += uint32_t(w);
    bool exact = false;
    const float r = gaussOpaqueReciprocal(S, exact);
    if (tenth == 20) {
      EXPECT_TRUE(exact);
    }
    if (!exact) continue;
    ++proved;
    for (uint32_t n = 0; n <= 255 * S; ++n) {
      ASSERT_EQ(uint32_t(float(n) * r), n / S) << "sigma " << sigma << " n " << n;
    }
  }
  EXPECT_GT(proved, 0);
  bool exact = true;
  gaussOpaqueReciprocal(70000, exact);  // 255 S past 2^24: floats no longer hold every sum
  EXPECT_FALSE(exact);
}

// A layer mostly of blocks never made: the bands make the blocks they write, and they
// write from several threads at once. Each run must give the bytes and the blocks of one
// worker.
TEST(FilterRows, GaussianBandsOverBlocksNotYetMade) {
  const int32_t W = 300, H = 700;
  const auto colour = picture(Fill::translucent, 77);
  const auto make = [&](CBlockVMTC& s) {
    for (int32_t y = 0; y < H; y += 97)
      for (int32_t x = 0; x < W; x += 41) s.setPixel(x, y, colour(x, y));
  };
  const auto run = [&](int32_t threads, int32_t level, std::vector<uint32_t>& px, int32_t& blocks) {
    CBlockVMTC layer(W, H), backup(W, H);
    make(layer), make(backup);
    TMTC flow(W, H);
    TChannel alpha(W, H);
    CMaskData none{-1};
    sFlt4Params p;
    p.layerTC = &layer, p.bkupTC = &backup, p.flowTC = &flow, p.flowCh = &alpha, p.maskData = &none;
    p.maskRect = p.dstRect = {0, 0, W, H};
    p.fnEffectMask = effectMaskFull;
    setFilterCPUCount(threads);
    const bool ok = gaussBlurRows(&p, 3.0f, level);
    setFilterCPUCount(0);
    ASSERT_TRUE(ok);
    px.clear();
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) px.push_back(layer.getColor(x, y));
    blocks = layer.getCommitBlockCount();
  };
  std::vector<uint32_t> one, many;
  int32_t oneBlocks = 0, manyBlocks = 0;
  run(1, 0, one, oneBlocks);
  for (int32_t level : {0, 1})
    for (int32_t round = 0; round < 4; ++round) {
      run(8, level, many, manyBlocks);
      ASSERT_EQ(manyBlocks, oneBlocks) << "rows " << level;
      ASSERT_EQ(many, one) << "rows " << level;
    }
}

}  // namespace

// ---- the motion blur as it was: the sampler for every pixel of every pass ----

namespace {

// The packed forms of the motion rows this processor runs, each to hold against the
// scalar row.
std::vector<std::pair<const char*, void (*)(const SMotionRow&, int32_t, int32_t, int32_t)>> motionVectorRows() {
  std::vector<std::pair<const char*, void (*)(const SMotionRow&, int32_t, int32_t, int32_t)>> rows;
  if (cpuHasAVX2()) rows.push_back({"AVX2", motionRowAVX2});
  if (cpuHasAVX512() && __builtin_cpu_supports("avx512vl")) rows.push_back({"AVX-512", motionRowAVX512});
  return rows;
}

int32_t clampFixRef(int64_t v, int32_t side) {
  return int32_t(std::clamp<int64_t>(v, 0, (int64_t(side) << 16) - 1));
}

bool motionReference(sFlt4Params* p, int32_t d, int32_t angle) {
  float h = float(d) / 2.0f;
  const float th = float(-double(angle) * std::numbers::pi / 180.0);
  const sSize ws = layerWorkSize(p);
  const int32_t W = ws.x, H = ws.y;
  sRect out = p->maskRect;
  if (!intersectRect(out, p->dstRect) || !intersectRect(out, rectOfSize({W, H}))) return true;
  if (h < 0.5f) return true;
  const std::unique_ptr<TMTC> pa = flatFlowCopy(p);
  TMTC b(*pa);
  TMTC* src = pa.get();
  TMTC* dst = &b;
  while (h >= 0.5f) {
    const int32_t dx = floatToFix(h * std::cos(th)), dy = floatToFix(h * std::sin(th));
    const int32_t mx = int32_t(std::ceil(std::abs(double(dx)) / 65536.0));
    const int32_t my = int32_t(std::ceil(std::abs(double(dy)) / 65536.0));
    sRect r{p->dstRect.x0 - mx, p->dstRect.y0 - my, p->dstRect.x1 + mx, p->dstRect.y1 + my};
    if (intersectRect(r, p->maskRect) && intersectRect(r, rectOfSize({W, H})))
      for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
          const int64_t X = int64_t(x) << 16, Y = int64_t(y) << 16;
          const TPoint P{clampFixRef(X + dx, W), clampFixRef(Y + dy, H)};
          const TPoint Q{clampFixRef(X - dx, W), clampFixRef(Y - dy, H)};
          sBGRA c = sBGRA::fromU32(sampleEdgeBilinear2(*src, P, Q));
          sBGRA* t = dst->pixel(x, y);
          if (p->layerPrt) c.A = t->A;
          *t = c;
        }
    std::swap(src, dst);
    h /= 2.0f;
  }
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = out.y0; y < out.y1; ++y)
    for (int32_t x = out.x0; x < out.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, src->pixel(x, y)->u32(), uint8_t(m));
    }
  return true;
}

// Sets the taps of each column 0..kW-1 of a pass that reaches down the rows (its taps in
// rows[kM + dy], columns kM + x + dx), so that the sums' low bits land on 0 (where the
// error term decides), 1, the top and random values; where they land on 0 in the first
// columns, the 16-bit form's shortfall sum V lands on its limit (edges[0]) or one past it
// (edges[1]).
void craftColumns(const SMotionPass& pass, std::vector<std::vector<sBGRA>>& rows, int32_t kW, int32_t kM,
                  std::mt19937& rng, int32_t* edges) {
  const int32_t j = pass.fineShift, mask = (1 << j) - 1;
  // The tap with an odd weight settles the sum's low bits: its byte is the one
  // that brings them to the target, where that byte exists.
  int32_t odd = 0;
  while (odd < pass.n && pass.fine[odd] % 2 == 0) ++odd;
  ASSERT_LT(odd, pass.n);
  int32_t inverse = 1;  // of fine[odd] modulo 2^j, by Newton's steps
  for (int32_t k = 0; k < 5; ++k)
    inverse = int32_t(uint32_t(inverse) * (2u - uint32_t(pass.fine[odd]) * uint32_t(inverse)));
  const int32_t targets[] = {0, 1, 0, mask, 0, -1};
  for (int32_t x = 0; x < kW; ++x)
    for (int32_t ch = 0; ch < 3; ++ch) {
      const int32_t target = targets[size_t(x + ch) % std::size(targets)];
      // Where the sum lands on a whole quotient, the 16-bit form's shortfall sum V
      // decides against a limit from the quotient; every other such column puts V
      // on the limit or one past it.
      const int32_t edge = target == 0 && pass.narrow && x < 72 ? (x / 6) % 3 : 2;
      uint8_t c[8];
      for (int32_t tries = 0;; ++tries) {
        int32_t sum = 1 << (j - 1);
        for (int32_t k = 0; k < pass.n; ++k)
          c[k] = uint8_t(rng()), sum += k == odd ? 0 : pass.fine[k] * c[k];
        if (target < 0 || tries > 20000) break;
        const uint32_t need = uint32_t(target - sum) * uint32_t(inverse) & uint32_t(mask);
        if (need >= 256) continue;
        c[odd] = uint8_t(need);
        if (edge == 2 || tries > 15000) break;
        int32_t f = 0, v = 0;
        for (int32_t k = 0; k < pass.n; ++k) f += (pass.fHigh[k] * 64 + pass.fLow[k]) * c[k], v += pass.shortBy[k] * c[k];
        const int32_t m = (f + 4096) >> 13;
        if (v - (pass.shortAll * m - (pass.shortAll + 1) / 2) == edge) {
          ++edges[edge];
          break;
        }
      }
      for (int32_t k = 0; k < pass.n; ++k) {
        sBGRA& px = rows[size_t(kM + pass.dy[k])][size_t(kM + x + pass.dx[k])];
        (ch == 0 ? px.B : ch == 1 ? px.G : px.R) = c[k];
        px.A = 255;
      }
    }
}

}  // namespace

TEST(FilterRows, MotionBlurMatchesTheSampledForm) {
  // The shared shapes, a strip long enough for the longest blur's inner rows, and
  // selections whose bounds cut the picture.
  struct MotionShape {
    Shape s;
    sRect selection;  // empty: the whole picture
  };
  std::vector<MotionShape> shapes;
  for (const Shape& s : kShapes) shapes.push_back({s, {}});
  shapes.push_back({{260, 7, false, {}}, {}});
  shapes.push_back({{45, 38, true, {}}, {3, 6, 30, 35}});
  shapes.push_back({{33, 50, false, {2, 0, 33, 41}}, {0, 9, 20, 50}});
  // Pictures taller than the bands of rows the passes run in across rows (several bands
  // per thread, bands cut by a selection and a rectangle, and one thread under a mask).
  shapes.push_back({{24, 290, false, {}}, {}});
  shapes.push_back({{21, 260, false, {1, 37, 20, 251}}, {0, 5, 18, 230}});
  shapes.push_back({{19, 200, true, {}}, {2, 70, 19, 199}});
  // Opaque noise with a few translucent pixels, so that runs of opaque targets meet the
  // odd one that goes back to the sampler.
  const auto holes = [](uint32_t seed) {
    return [seed](int32_t x, int32_t y) {
      const uint32_t h = picture(Fill::translucent, seed)(x, y);
      return (x * 7 + y * 3) % 23 == 0 ? h : h | 0xFF000000u;
    };
  };
  uint32_t seed = 500;
  for (const MotionShape& ms : shapes)
    for (int32_t fill = 0; fill < 4; ++fill)
      for (int32_t angle : {0, 45, 90, -30, 180, 17})
        for (int32_t len : {1, 2, 3, 16, 25, 200})
          for (bool keepAlpha : {false, true}) {
            ++seed;
            const auto colour = fill < 3 ? picture(Fill(fill), seed) : holes(seed);
            Block ours(ms.s.w, ms.s.h, colour), ref(ms.s.w, ms.s.h, colour);
            for (Block* b : {&ours, &ref}) {
              if (ms.s.masked) b->p.fnEffectMask = patchyMask;
              if (ms.s.dst.x1 > ms.s.dst.x0) b->p.dstRect = ms.s.dst;
              if (ms.selection.x1 > ms.selection.x0) b->p.maskRect = ms.selection;
              b->p.layerPrt = keepAlpha;
            }
            uint8_t rec[8] = {uint8_t(len), 1, 0, 0, 0, 0, 0, 0};
            const int16_t a = int16_t(angle);
            std::memcpy(rec + 2, &a, 2);
            ASSERT_TRUE(motionBlurKernel(&ours.p, rec, 8));
            ASSERT_TRUE(motionReference(&ref.p, len, angle));
            ASSERT_EQ(ours.all(), ref.all()) << ms.s.w << "x" << ms.s.h << " fill " << fill << " angle " << angle
                                             << " length " << len << " keep alpha " << keepAlpha;
          }
}

TEST(FilterRows, MotionThreeTapRowsMatchTheScalarRowsOnEveryTriple) {
  // The half-pixel passes take three taps whose quotient has a short exact form. Down
  // the picture, three rows are the taps, and the bytes of one channel of each row run
  // through every triple as x and c do; across, one row of noise with translucent
  // pixels. Passes near half a pixel keep the long form and are checked alike.
  if (!cpuHasAVX2()) GTEST_SKIP() << "no AVX2 here";
  struct Offset {
    int32_t dx, dy;
    bool threeTaps;  // the pass must take the short form
  };
  const Offset offsets[] = {{0, 32768, true},       {0, -32768, true},         {32768, 0, true},
                            {-32768, 0, true},      {32768 + 40, 0, false},    {65536 + 32768, 0, false}};
  constexpr int32_t kW = 65536 + 7;  // every x & 0xFFFF and a short tail
  // Three pixels of opaque margin each side: a pass's taps reach up to two pixels left of x.
  constexpr int32_t kM = 3;
  std::vector<std::vector<sBGRA>> rows(3, std::vector<sBGRA>(size_t(kW) + 4 + 2 * kM, sBGRA{0, 0, 0, 255}));
  std::vector<sBGRA> scalar(size_t(kW) + 4), vector(size_t(kW) + 4);
  struct Slow {
    std::vector<sBGRA>* out;
    int32_t calls;
  };
  for (const Offset& o : offsets) {
    const SMotionPass pass = motionPass(o.dx, o.dy);
    ASSERT_EQ(pass.light >= 0, o.threeTaps) << o.dx << "," << o.dy;
    const bool down = o.dx == 0;
    for (int32_t c = 0; c < (down ? 256 : 1); ++c) {
      for (int32_t x = 0; x < kW + 4; ++x) {
        const uint8_t lo = uint8_t(x), hi = uint8_t(x >> 8), cc = uint8_t(c);
        const size_t at = size_t(x + kM);
        if (down) {
          rows[0][at] = sBGRA{lo, hi, cc, 255};
          rows[1][at] = sBGRA{hi, cc, lo, 255};
          rows[2][at] = sBGRA{cc, lo, hi, 255};
        } else {
          rows[0][at] = rows[1][at] = rows[2][at] =
              sBGRA::fromU32(picture(Fill::opaque, 77)(x, 0) & (x % 97 == 5 ? 0x80FFFFFFu : 0xFFFFFFFFu));
        }
      }
      const sBGRA* rowp[3] = {rows[0].data() + kM, rows[1].data() + kM, rows[2].data() + kM};
      for (bool keepAlpha : {false, true}) {
        // Translucent targets go to the sampler in both forms: mark them alike.
        const MotionSlowPixel slow = [](void* ctx, int32_t x) {
          Slow& s = *static_cast<Slow*>(ctx);
          (*s.out)[size_t(x)] = sBGRA{1, 2, 3, 4};
          ++s.calls;
        };
        Slow ss{&scalar, 0}, sv{&vector, 0};
        std::fill(scalar.begin(), scalar.end(), sBGRA{});
        motionRowScalar(SMotionRow{&pass, rowp, scalar.data(), keepAlpha, slow, &ss}, 1, 1, kW + 2);
        if (down) {
          ASSERT_EQ(ss.calls, 0);
        }
        for (const auto& [name, row] : motionVectorRows()) {
          std::fill(vector.begin(), vector.end(), sBGRA{});
          sv.calls = 0;
          row(SMotionRow{&pass, rowp, vector.data(), keepAlpha, slow, &sv}, 1, 1, kW + 2);
          EXPECT_EQ(sv.calls, ss.calls) << name;
          for (int32_t x = 1; x < kW + 2; ++x)
            ASSERT_EQ(vector[size_t(x)].u32(), scalar[size_t(x)].u32())
                << name << " " << o.dx << "," << o.dy << " x " << x << " c " << c << " keep alpha " << keepAlpha;
        }
      }
    }
  }
}

TEST(FilterRows, MotionFineRowsMatchTheScalarRows) {
  // Passes whose offsets are not whole pixels take the sampler's own weights and a shift,
  // put right by the sign of an error term where the sum lands on a whole quotient. Down
  // the picture each tap is a row of its own, so every column's taps are chosen: the sums'
  // low bits land on 0 (where the error term decides), 1 and the top, and on random values.
  // Along a row, noise with now and then a translucent pixel. Lengths that are not powers
  // of two must take the short form at 0 and 90 degrees.
  if (!cpuHasAVX2()) GTEST_SKIP() << "no AVX2 here";
  constexpr int32_t kW = 389, kM = 140;
  const int32_t lengths[] = {3, 5, 6, 7, 9, 11, 13, 20, 25, 37, 50, 99, 127, 200, 253, 255};
  std::mt19937 rng(81);
  int32_t fine = 0, edges[2] = {};
  for (const int32_t angle : {0, 90, 180, -90})
    for (const int32_t d : lengths) {
      const float th = float(-double(angle) * std::numbers::pi / 180.0);
      for (float h = float(d) / 2.0f; h >= 0.5f; h /= 2.0f) {
        const SMotionPass pass = motionPass(floatToFix(h * std::cos(th)), floatToFix(h * std::sin(th)));
        if (pass.shift >= 0 || pass.light >= 0) continue;
        ASSERT_GT(pass.fineShift, 0) << "angle " << angle << " length " << d << " offset " << h;
        EXPECT_TRUE(pass.narrow) << "angle " << angle << " length " << d << " offset " << h;
        ++fine;
        const bool down = pass.dy[0] != 0 || pass.dy[1] != 0;
        std::vector<std::vector<sBGRA>> rows(2 * size_t(kM) + 1, std::vector<sBGRA>(kW + 2 * size_t(kM)));
        for (auto& row : rows)
          for (sBGRA& c : row) c = sBGRA::fromU32(uint32_t(rng()) | (rng() % 61 ? 0xFF000000u : 0u));
        if (down) craftColumns(pass, rows, kW, kM, rng, edges);
        std::vector<const sBGRA*> at(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) at[i] = rows[i].data() + kM;
        struct Slow {
          std::vector<sBGRA>* out;
          int32_t calls;
        };
        const MotionSlowPixel slow = [](void* ctx, int32_t x) {
          Slow& s = *static_cast<Slow*>(ctx);
          (*s.out)[size_t(x)] = sBGRA{1, 2, 3, 4};
          ++s.calls;
        };
        // The 16-bit form where it applies, and the 32-bit one it stands in for.
        SMotionPass wide = pass;
        wide.narrow = false;
        for (const SMotionPass* form : {&pass, static_cast<const SMotionPass*>(&wide)})
          for (const bool keepAlpha : {false, true}) {
            std::vector<sBGRA> scalar(kW);
            Slow ss{&scalar, 0};
            motionRowScalar(SMotionRow{form, at.data(), scalar.data(), keepAlpha, slow, &ss}, kM, 0, kW);
            for (const auto& [name, row] : motionVectorRows()) {
              std::vector<sBGRA> vector(kW);
              Slow sv{&vector, 0};
              row(SMotionRow{form, at.data(), vector.data(), keepAlpha, slow, &sv}, kM, 0, kW);
              EXPECT_EQ(sv.calls, ss.calls) << name;
              for (int32_t x = 0; x < kW; ++x)
                ASSERT_EQ(vector[size_t(x)].u32(), scalar[size_t(x)].u32())
                    << name << " angle " << angle << " length " << d << " offset " << h << " x " << x
                    << " keep alpha " << keepAlpha << " narrow " << form->narrow;
            }
          }
      }
    }
  EXPECT_GT(fine, 0);
  EXPECT_GT(edges[0], 0);
  EXPECT_GT(edges[1], 0);
}

TEST(FilterRows, MotionRowOpaqueSeesEveryTranslucentPixel) {
  // Rows of every length to past two 512-bit steps, with one pixel of alpha 254 at each
  // place in turn (a packed step or the tail), at every vector level.
  std::vector<std::pair<const char*, bool (*)(const sBGRA*, int32_t)>> levels{{"dispatched", motionRowOpaque}};
  if (cpuHasAVX2()) levels.push_back({"AVX2", motionRowOpaqueAVX2});
  if (cpuHasAVX512()) levels.push_back({"AVX-512", motionRowOpaqueAVX512});
  for (int32_t n = 0; n <= 40; ++n) {
    std::vector<sBGRA> row(size_t(n) + 1, sBGRA{9, 8, 7, 255});
    row[size_t(n)].A = 0;  // past the row: never read
    for (const auto& [name, opaque] : levels) {
      EXPECT_TRUE(opaque(row.data(), n)) << name << " length " << n;
      for (int32_t x = 0; x < n; ++x) {
        row[size_t(x)].A = 254;
        EXPECT_FALSE(opaque(row.data(), n)) << name << " length " << n << " at " << x;
        row[size_t(x)].A = 255;
      }
    }
  }
}

TEST(FilterRows, MotionOpaqueRowsMatchTheScalarRows) {
  // Over rows the caller knows to be opaque, the packed rows test no alpha and put their
  // sums as they come out. Every pass whose taps stay on the row, of every length 2..100
  // at angles at and near 0, along a row of noise, ramps and flat runs; and each distinct
  // pass at 0 turned down the picture (the same weights, each tap a row of its own) with
  // columns whose sums land on whole quotients and whose shortfall sums land on the limit
  // and one past it. Against the scalar row, which tests every alpha.
  if (!cpuHasAVX2()) GTEST_SKIP() << "no AVX2 here";
  constexpr int32_t kW = 301, kM = 60;  // a tail past every packed step; taps reach 51
  std::mt19937 rng(4581);
  struct Slow {
    int32_t calls = 0;
  };
  const MotionSlowPixel slow = [](void* ctx, int32_t) { ++static_cast<Slow*>(ctx)->calls; };
  const auto check = [&](const SMotionPass& pass, const std::vector<const sBGRA*>& at, int32_t y, const char* how) {
    for (const bool keepAlpha : {false, true}) {
      std::vector<sBGRA> scalar(kW);
      Slow ss;
      motionRowScalar(SMotionRow{&pass, at.data(), scalar.data(), keepAlpha, slow, &ss}, y, 0, kW);
      ASSERT_EQ(ss.calls, 0);
      for (const auto& [name, row] : motionVectorRows()) {
        std::vector<sBGRA> vector(kW);
        Slow sv;
        row(SMotionRow{&pass, at.data(), vector.data(), keepAlpha, slow, &sv, true}, y, 0, kW);
        ASSERT_EQ(sv.calls, 0) << name;
        for (int32_t x = 0; x < kW; ++x)
          ASSERT_EQ(vector[size_t(x)].u32(), scalar[size_t(x)].u32())
              << name << " " << how << " offset " << pass.dx[0] << "," << pass.dy[0] << " x " << x << " keep alpha "
              << keepAlpha;
      }
    }
  };
  // One row: noise, then ramps of several slopes, then runs of one colour.
  std::vector<sBGRA> along(kW + 2 * size_t(kM));
  for (size_t x = 0; x < along.size(); ++x) {
    const uint32_t n = uint32_t(rng());
    const uint8_t ramp = uint8_t(x * (1 + x / 90) / 3), run = uint8_t(n % 7 ? 0x5A : 0xA5);
    along[x] = x < 150 ? sBGRA{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), 255}
               : x < 280 ? sBGRA{ramp, uint8_t(255 - ramp), uint8_t(ramp / 2), 255}
                         : sBGRA{run, uint8_t(run + 1), run, 255};
  }
  const std::vector<const sBGRA*> alongAt{along.data() + kM};
  int32_t narrow = 0, lowPairs[5] = {}, edges[2] = {}, whole[2] = {};
  std::vector<int32_t> turned;  // the offsets at 0 already turned down
  for (const int32_t angle : {0, 180, 1, -1, 2, 178})
    for (int32_t d = 2; d <= 100; ++d) {
      const float th = float(-double(angle) * std::numbers::pi / 180.0);
      for (float h = float(d) / 2.0f; h >= 0.5f; h /= 2.0f) {
        const SMotionPass pass = motionPass(floatToFix(h * std::cos(th)), floatToFix(h * std::sin(th)));
        if (std::any_of(pass.dy, pass.dy + pass.n, [](int32_t v) { return v != 0; })) continue;
        check(pass, alongAt, 0, "along");
        if (!pass.narrow || pass.shift >= 0 || pass.light >= 0) continue;
        ++narrow;
        ++lowPairs[(std::count_if(pass.fLow, pass.fLow + pass.n, [](int8_t v) { return v != 0; }) + 1) / 2];
        if (angle != 0 || std::find(turned.begin(), turned.end(), pass.dx[0]) != turned.end()) continue;
        turned.push_back(pass.dx[0]);
        SMotionPass down = pass;
        std::swap(down.dx, down.dy);
        std::swap(down.reachX0, down.reachY0), std::swap(down.reachX1, down.reachY1);
        std::vector<std::vector<sBGRA>> rows(2 * size_t(kM) + 1, std::vector<sBGRA>(kW + 2 * size_t(kM)));
        for (auto& row : rows)
          for (sBGRA& c : row) c = sBGRA::fromU32(uint32_t(rng()) | 0xFF000000u);
        craftColumns(down, rows, kW, kM, rng, edges);
        std::vector<const sBGRA*> at(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) at[i] = rows[i].data() + kM;
        // The columns whose sums land on a whole quotient, by whether the shortfall takes
        // one off.
        for (int32_t x = 0; x < kW; ++x)
          for (int32_t ch = 0; ch < 3; ++ch) {
            int32_t f = 4096, v = 0;
            for (int32_t k = 0; k < down.n; ++k) {
              const sBGRA px = at[size_t(kM + down.dy[k])][x + down.dx[k]];
              const int32_t c = ch == 0 ? px.B : ch == 1 ? px.G : px.R;
              f += (down.fHigh[k] * 64 + down.fLow[k]) * c, v += down.shortBy[k] * c;
            }
            if (f % 8192 == 0) ++whole[v > down.shortAll * (f >> 13) - (down.shortAll + 1) / 2];
          }
        check(down, at, kM, "down");
      }
    }
  // The 16-bit passes came with one and two pairs of low weights, and the crafted columns
  // reached the shortfall's limit and both sides of it.
  EXPECT_GT(narrow, 0);
  EXPECT_GT(lowPairs[1], 0);
  EXPECT_GT(lowPairs[2], 0);
  EXPECT_GT(edges[0], 0);
  EXPECT_GT(whole[0], 0);
  EXPECT_GT(whole[1], 0);
}

namespace {

// The kernels that run their rows in bands on several threads give the one-thread bytes
// and make the same blocks, over pictures with transparent pixels, a rectangle that cuts
// blocks and both puts; with a selection they keep to one thread.
TEST(FilterRows, BandedKernelsMatchOneThread) {
  sFltObj6 levels;
  uint8_t* lb = reinterpret_cast<uint8_t*>(&levels);
  for (int c = 0; c < 4; ++c) lb[c] = 20, lb[4 + c] = 80, lb[8 + c] = 230, lb[12 + c] = 0, lb[16 + c] = 255;
  sFltObj4 hsl;
  hsl.data0.setAll(40), hsl.data1.setAll(-30), hsl.data2.setAll(10);
  const uint8_t median1[8] = {1, 0}, median2[8] = {2, 0};
  uint8_t motion[8] = {16, 1, 0, 0, 0, 0, 0, 0};
  uint8_t motion30[8] = {16, 1, 30, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    fptrFilter4 kernel;
    const void* rec;
    int32_t len;
  };
  const Case cases[] = {
      {"median 3", medianKernel, median1, 8},    {"median 5", medianKernel, median2, 8},
      {"sharpen", sharpenKernel, nullptr, 0},    {"sharpen more", sharpenStrongKernel, nullptr, 0},
      {"levels", levelsKernel, &levels, 24},     {"hue/saturation", hueSaturationKernel, &hsl, 16},
      {"motion 0", motionBlurKernel, motion, 8}, {"motion 30", motionBlurKernel, motion30, 8},
  };
  const Shape shapes[] = {{300, 170, false, {}}, {300, 170, false, {7, 5, 251, 163}}, {300, 170, true, {}}};
  for (const Case& c : cases)
    for (const Shape& s : shapes)
      for (const Fill f : {Fill::opaque, Fill::holes, Fill::sparse})
        for (const bool keep : {false, true}) {
          std::vector<uint32_t> px[2];
          int32_t blocks[2] = {};
          for (int k = 0; k < 2; ++k) {
            ShapedBlock b(s, f, 9);
            b.p.layerPrt = keep;
            setFilterCPUCount(k ? 8 : 1);
            const bool ok = c.kernel(&b.p, c.rec, c.len);
            setFilterCPUCount(0);
            ASSERT_TRUE(ok) << c.name;
            px[k] = b.all();
            blocks[k] = b.layer->getCommitBlockCount();
          }
          const std::string what = std::string(c.name) + " fill " + std::to_string(int(f)) + " keep " +
                                   std::to_string(keep) + " dst " + std::to_string(s.dst.x1) + " masked " +
                                   std::to_string(s.masked);
          EXPECT_EQ(blocks[1], blocks[0]) << what;
          ASSERT_EQ(px[1], px[0]) << what;
        }
}

}  // namespace

namespace {

// The opaque windows' reciprocal, over every sum an opaque window of the unsharp mask can
// reach at every amount (centre 999, four sides -c: sums from -4 c 255 to 999 255): the
// truncated product, clamped to a byte, is the clamped floor of the exact quotient.
TEST(FilterRows, OpaqueWindowReciprocalIsExactOverTheUnsharpSums) {
  const int32_t cMax = sharpenCustomWeight(1.0f);
  ASSERT_GT(cMax, 0);
  const auto byte = [](int64_t v) { return std::clamp<int64_t>(v, 0, 255); };
  for (int32_t c = 0; c <= cMax; ++c) {
    const int32_t ws = 999 - 4 * c;
    bool exact = false;
    const float r = opaqueWindowReciprocal(ws, exact);
    ASSERT_TRUE(exact) << "sum " << ws;
    // The floor walked along with s: q ws + m = s, 0 <= m < ws.
    const int32_t s0 = -4 * c * 255;
    int64_t q = -((-int64_t(s0) + ws - 1) / ws), m = s0 - q * ws;
    for (int32_t s = s0; s <= 999 * 255; ++s) {
      const int64_t got = byte(int64_t(std::trunc(float(s) * r)));
      if (got != byte(q)) FAIL() << "sum of weights " << ws << ", window sum " << s << ": " << got << " for " << byte(q);
      if (++m == ws) m = 0, ++q;
    }
  }
  // Where no reciprocal can be proved the rows keep the remainder: beyond the floats'
  // exact integers, and no sum at all.
  bool exact = true;
  opaqueWindowReciprocal(1 << 16, exact);
  EXPECT_FALSE(exact);
  opaqueWindowReciprocal(0, exact);
  EXPECT_FALSE(exact);
}

// The vector rows of the alpha-weighted 3 x 3 give the plain rows' bytes for weights up to
// the bound (every |w| summed 32767), negative sums of weights and of alpha weights, and
// pixels at the ends of the range, where the quotients sit on whole numbers or far past
// 255.
TEST(FilterRows, AlphaConvolutionRowsMatchThePlainRowsAtTheBounds) {
  if (!cpuHasAVX2()) GTEST_SKIP() << "no AVX2";
  const std::vector<std::array<int32_t, 9>> kernels = {
      {0, -1, 0, -1, 8, -1, 0, -1, 0},          {-1, -1, -1, -1, 12, -1, -1, -1, -1},
      {0, -3000, 0, -3000, 999, -3000, 0, -3000, 0}, {1, 1, 1, 1, -20, 1, 1, 1, 1},
      {-1, -2, -1, -2, -2, -2, -1, -2, -1},      {0, 0, 0, 0, 32767, 0, 0, 0, 0},
      {3640, -3640, 3640, -3640, 3640, -3640, 3640, -3640, 3640}, {1, 2, 1, 2, 4, 2, 1, 2, 1},
      // Opaque windows of these take 16-bit lanes and a fixed reciprocal of the weights' sum:
      // sums 4, 8, 9, 14, 1, 42 and 128, the last two at the lanes' bound of 128 in all.
      {0, 1, 0, 1, 4, 1, 0, 1, 0},              {1, 1, 1, 1, 1, 1, 1, 1, 1},
      {1, 2, 1, 2, 2, 2, 1, 2, 1},              {0, 0, 0, 0, 1, 0, 0, 0, 0},
      {-10, -10, -10, -10, 85, 0, 0, 0, -3},    {1, 0, 0, 0, 127, 0, 0, 0, 0},
      {0, -1, 0, -1, 3, -1, 0, -1, 0},  // a sum of -1: the general lanes
      // Opaque windows of wider weights take 32-bit lanes, two taps a multiply-add: the
      // unsharp mask at amounts 0.3 and 1 (sums 571 and 39), an odd count of taps, and
      // every |w| at the 16-bit bound.
      {0, -107, 0, -107, 999, -107, 0, -107, 0}, {0, -240, 0, -240, 999, -240, 0, -240, 0},
      {-200, 0, 0, 0, 999, 0, 0, 0, -300},      {-16000, 0, 0, 0, 16000, 0, 0, 0, 767},
      {0, 0, 0, 0, 300, 0, 0, 0, 0},
      // The cross of one side weight with the sides summed first: a small sum of weights
      // (196), a negative centre, the sides' product at the 16-bit bound, and a near-cross
      // whose one side differs (the taps two by two).
      {0, -1, 0, -1, 200, -1, 0, -1, 0},        {0, 300, 0, 300, -1000, 300, 0, 300, 0},
      {0, 7900, 0, 7900, 999, 7900, 0, 7900, 0}, {0, -107, 0, -107, 999, -106, 0, -107, 0},
  };
  std::mt19937 rng(11);
  const int32_t n = 203;
  std::vector<sBGRA> src[3];
  for (int pass = 0; pass < 6; ++pass) {
    for (auto& row : src) {
      row.resize(size_t(n) + 2);
      for (sBGRA& c : row) {
        const uint32_t v = rng();
        // Random, opaque white, clear, opaque of few values (many whole quotients), opaque
        // random, and opaque with now and then an alpha of 254.
        c = pass == 0 ? sBGRA::fromU32(v)
            : pass == 1 ? sBGRA::fromU32((v & 1) ? 0xFFFFFFFFu : 0xFF000000u | (v & 0x00010101u) * 255u)
            : pass == 2 ? sBGRA::fromU32((v & 3) ? v | 0xFF000000u : v & 0x00FFFFFFu)
            : pass == 3 ? sBGRA::fromU32((v % 3 ? 0xFF000000u : 0x01000000u) | (v & 0x00030303u) * 85u)
            : pass == 4 ? sBGRA::fromU32(v | 0xFF000000u)
                        : sBGRA::fromU32(v % 29 ? v | 0xFF000000u : (v & 0x00FFFFFFu) | 0xFE000000u);
      }
    }
    const sBGRA* const rows[3] = {src[0].data(), src[1].data(), src[2].data()};
    for (const auto& w : kernels) {
      std::vector<sBGRA> plain(static_cast<size_t>(n)), vec(static_cast<size_t>(n));
      alphaConvolve3x3RowsPlain(rows, w.data(), n, plain.data());
      alphaConvolve3x3RowsAVX2(rows, w.data(), n, vec.data());
      for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(vec[size_t(i)].u32(), plain[size_t(i)].u32()) << "pass " << pass << " kernel " << w[4] << " at " << i;
    }
  }
}

}  // namespace

}  // namespace zvt_filters_FilterRows_test
