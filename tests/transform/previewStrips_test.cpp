// The display draws a view in boxes (the merge's strips, the damaged parts of a window)
// and builds its position maps over each box alone. Whatever the boxes, the picture must be
// the one a single pass over the whole paper draws, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "DisplayArith.h"
#include "document/layers/Layer.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"
#include "transform/transformPosCommon.h"

namespace zv {
namespace zvt_transform_previewStrips_test {
namespace {

using namespace displayarith;

constexpr int32_t kLW = 48, kLH = 40;     // the layer
constexpr int32_t kPW = 96, kPH = 80;     // the paper
const sRect kFirst{0, 0, kLW, kLH};       // the layer's rectangle on the paper
const sRect kSelRect{6, 5, 40, 31};       // the selection within it

uint32_t noise(int32_t x, int32_t y) {
  uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

// Translucent noise with a linked mask: a ramp over most of it, the default 0 elsewhere.
std::unique_ptr<CLayerData> noiseLayer() {
  auto l = std::make_unique<CLayerData>(0, false);
  EXPECT_TRUE(l->createLayer(kLW, kLH, 32, LM_STD, ltRaster));
  l->viewSize = {kLW, kLH};
  for (int32_t y = 0; y < kLH; ++y)
    for (int32_t x = 0; x < kLW; ++x)
      l->imageTC->setPixel(x, y, (noise(x, y) & 0x00FFFFFFu) | (40 + noise(y, x) % 216) << 24);
  EXPECT_TRUE(l->CreateLayerMask(kLW, kLH, 0));
  for (int32_t y = 0; y < kLH; ++y)
    for (int32_t x = 0; x < 36; ++x) l->GetFullLayerMask()->setPixel(x, y, uint8_t(7 * x + 3 * y));
  l->readLayerMaskData().Link = true;
  return l;
}

// A random frame of the layer's rectangle: scaled, rotated, maybe flipped, its corners then
// pulled apart for perspective. Rerolled until convex.
struct FrameCase {
  TPointF p[4];
  uint32_t ratio;
};

FrameCase randomFrame(std::mt19937& rng) {
  std::uniform_real_distribution<float> U(0, 1);
  const uint32_t ratios[3] = {0, 50, 100};
  FrameCase f{};
  f.ratio = ratios[rng() % 3];
  const float a = U(rng) * 2 * std::numbers::pi_v<float>, s = 0.4f + 1.6f * U(rng);
  const float sx = (rng() % 2 ? -1.f : 1.f) * s, sy = (rng() % 2 ? -1.f : 1.f) * s * (0.6f + 0.8f * U(rng));
  const float cx = kPW * (0.3f + 0.4f * U(rng)), cy = kPH * (0.3f + 0.4f * U(rng));
  const TPointF q[4] = {{0, 0}, {kLW, 0}, {kLW, kLH}, {0, kLH}};
  for (int i = 0; i < 4; ++i) {
    const float dx = (q[i].x - kLW / 2.f) * sx + 8 * (U(rng) - 0.5f),
                dy = (q[i].y - kLH / 2.f) * sy + 8 * (U(rng) - 0.5f);
    f.p[i] = {cx + std::cos(a) * dx - std::sin(a) * dy, cy + std::sin(a) * dx + std::cos(a) * dy};
  }
  return f;
}

struct Picture {
  std::vector<uint32_t> px;
  std::vector<uint8_t> mask;
};

// What the display shows of the view box V at level L, drawn in the given boxes.
bool draw(TSelectTransform& T, CLayerData& l, int32_t L, const sBox& V, const std::vector<sBox>& boxes,
          Picture& out, bool withMask) {
  out.px.assign(size_t(V.w) * size_t(V.h), 0xDEADBEEFu);
  out.mask.assign(size_t(V.w) * size_t(V.h), 0xA5);
  for (const sBox& b : boxes) {
    TMTC d(b.w, b.h);
    TChannel dm(b.w, b.h);
    d.fillAll(0x12345678u);  // what a box leaves undrawn shows
    if (!T.PreviewLayer(l, L, b, d, withMask ? &dm : nullptr)) return false;
    for (int32_t j = 0; j < b.h; ++j)
      for (int32_t i = 0; i < b.w; ++i) {
        const size_t k = size_t(b.y - V.y + j) * size_t(V.w) + size_t(b.x - V.x + i);
        out.px[k] = d.pixel(i, j)->u32();
        if (withMask) out.mask[k] = *dm.byteAt(i, j);
      }
  }
  return true;
}

// The view cut into strips of random height, some frames also into two columns; the strips
// come top down or bottom up, so that a box lands above or below what the maps hold.
std::vector<sBox> randomBoxes(std::mt19937& rng, const sBox& V) {
  std::vector<sBox> boxes;
  const int32_t split = rng() % 3 == 0 ? 1 + int32_t(rng() % uint32_t(V.w - 1)) : V.w;
  for (int32_t y = 0; y < V.h;) {
    const int32_t h = std::min<int32_t>(1 + int32_t(rng() % 17), V.h - y);
    boxes.push_back({V.x, V.y + y, split, h});
    if (split < V.w) boxes.push_back({V.x + split, V.y + y, V.w - split, h});
    y += h;
  }
  if (rng() % 2) std::reverse(boxes.begin(), boxes.end());
  return boxes;
}

void setFrame(TSelectTransform& T, const FrameCase& f) {
  T.setTransformPoints(f.p[0], f.p[1], f.p[2], f.p[3]);
  T.changePerspectiveRatio(f.ratio);
  T.SnapViewPoints();
}

// For every method and target, random frames drawn box by box by one transformer (its maps
// kept from frame to frame, as during a drag) equal one pass over the whole paper by a
// fresh transformer; at level 0 and at the reduced level 1.
TEST(TransformDisplayBoxes, BoxWiseEqualsWholePaper) {
  auto l = noiseLayer();
  CMaskData sel(0, kPW, kPH);
  for (int32_t y = kSelRect.y0; y < kSelRect.y1; ++y)
    for (int32_t x = kSelRect.x0; x < kSelRect.x1; ++x) sel.Image()->setPixel(x, y, uint8_t(100 + x + y));
  std::mt19937 rng(42);
  int drawn = 0;
  for (eTransformTarget target : {ttLayerImage, ttLayerMask, ttLayerImageWithSelection, ttLayerMaskWithSelection}) {
    const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
    const sRect first = withSel ? kSelRect : kFirst;
    for (eMappingMethod m : {mmNearestNeighbor, mmIntegration, mmAnisotropic}) {
      TSelectTransform boxWise;
      if (withSel) boxWise.setSrcMask(&sel, kPW, kPH);
      ASSERT_EQ(boxWise.setFirstParam(first, target, {kPW, kPH}, m), ST_OK);
      for (int frame = 0; frame < 12; ++frame) {
        const FrameCase f = randomFrame(rng);
        setFrame(boxWise, f);
        if (!boxWise.transformPointsIsConvex()) continue;
        for (int32_t L : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "target " << int(target) << " method " << int(m) << " frame "
                                          << frame << " ratio " << f.ratio << " level " << L);
          const sBox paper{0, 0, kPW >> L, kPH >> L};
          TSelectTransform whole;
          if (withSel) whole.setSrcMask(&sel, kPW, kPH);
          ASSERT_EQ(whole.setFirstParam(first, target, {kPW, kPH}, m), ST_OK);
          setFrame(whole, f);
          Picture want, got;
          // The image alone, and with its mask (the mask alone moves with the mask).
          const bool withMask = target == ttLayerMask || target == ttLayerMaskWithSelection || frame % 2;
          ASSERT_TRUE(draw(whole, *l, L, paper, {paper}, want, withMask));
          // A view partly off the paper, and the paper itself.
          for (const sBox& V : {paper, sBox{paper.x - 5, paper.y + 3, paper.w, paper.h - 2}}) {
            ASSERT_TRUE(draw(boxWise, *l, L, V, randomBoxes(rng, V), got, withMask));
            for (int32_t y = 0; y < V.h; ++y)
              for (int32_t x = 0; x < V.w; ++x) {
                const int32_t px = V.x + x, py = V.y + y;
                if (px < 0 || py < 0 || px >= paper.w || py >= paper.h) continue;
                const size_t a = size_t(py) * size_t(paper.w) + size_t(px), b = size_t(y) * size_t(V.w) + size_t(x);
                ASSERT_EQ(got.px[b], want.px[a]) << "pixel " << px << "," << py << " view x " << V.x;
                ASSERT_EQ(got.mask[b], want.mask[a]) << "mask " << px << "," << py << " view x " << V.x;
              }
          }
          ++drawn;
        }
      }
      boxWise.transformCancel();
    }
  }
  EXPECT_GT(drawn, 100) << "too few of the random frames were convex to mean anything";
}

// A move by (7.5, 3.25) under anisotropic sampling: every pixel is the alpha-weighted
// bilinear mean of its four source pixels, with weights 32 x 16, 32 x 16, 32 x 48, 32 x 48
// (of 4096) worked by hand; the layer spans several storage blocks, so samples inside one
// block and across blocks are both checked.
TEST(TransformDisplayBoxes, AnisotropicSubpixelMoveIsTheWeightedBilinearMean) {
  constexpr int32_t W = 150, H = 140;
  auto l = std::make_unique<CLayerData>(0, false);
  ASSERT_TRUE(l->createLayer(W, H, 32, LM_STD, ltRaster));
  l->viewSize = {W, H};
  auto src = [](int32_t x, int32_t y) -> uint32_t {
    if ((x / 5 + y / 7) % 4 == 0) return 0x00FFFFFFu;  // transparent patches
    return (noise(x, y) & 0x00FFFFFFu) | (1 + noise(y, x) % 255) << 24;
  };
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) l->imageTC->setPixel(x, y, src(x, y));
  TSelectTransform T;
  ASSERT_EQ(T.setFirstParam({0, 0, W, H}, ttLayerImage, {W + 20, H + 20}, mmAnisotropic), ST_OK);
  T.setTransformPoints({7.5f, 3.25f}, {W + 7.5f, 3.25f}, {W + 7.5f, H + 3.25f}, {7.5f, H + 3.25f});
  T.changePerspectiveRatio(0);
  T.SnapViewPoints();
  TMTC d(W + 20, H + 20);
  ASSERT_TRUE(T.PreviewLayer(*l, 0, {0, 0, W + 20, H + 20}, d, nullptr));
  const uint32_t wt[4] = {512, 512, 1536, 1536};
  for (int32_t y = 4; y < H + 3; ++y)
    for (int32_t x = 8; x < W + 7; ++x) {
      // Destination centre x + 0.5 sits at source x - 7, between pixels x - 8 and x - 7;
      // y + 0.5 at source y - 2.75, three quarters of the way from y - 4 to y - 3.
      const uint32_t c[4] = {src(x - 8, y - 4), src(x - 7, y - 4), src(x - 8, y - 3), src(x - 7, y - 3)};
      uint32_t sa = 0, sc[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const uint32_t wa = wt[k] * (c[k] >> 24);
        sa += wa;
        for (int ch = 0; ch < 3; ++ch) sc[ch] += wa * ((c[k] >> (8 * ch)) & 255);
      }
      const sBGRA got = *d.pixel(x, y);
      ASSERT_EQ(got.A, sa >> 12) << x << "," << y;
      if (sa < 4096) continue;
      ASSERT_EQ(got.B, sc[0] / sa) << x << "," << y;
      ASSERT_EQ(got.G, sc[1] / sa) << x << "," << y;
      ASSERT_EQ(got.R, sc[2] / sa) << x << "," << y;
    }
}

// The homography rows finish eight or four entries at a time. Each entry must be what one
// entry alone gives: the position rounded to the nearest whole 1/64, halves to even (the
// C library's nearbyint), no source (INT32_MIN) for what is not a number or lies outside
// 32 bits, and the corner's whole pixels added to the rest, wrapping as a 32-bit sum. Rows
// of every width from 0 to 37, so that every tail length is met.
TEST(TransformDisplayBoxes, ProjectionRowsMatchOneEntryAtATime) {
  auto want = [](float nx, float ny, float dn, float s, int32_t ax, int32_t ay) {
    const float inv = s / dn;
    auto one = [](float v, int32_t add) {
      if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
      const int32_t r = int32_t(std::nearbyint(v));
      return r == INT32_MIN ? INT32_MIN : int32_t(uint32_t(r) + uint32_t(add));
    };
    return TPoint{one(nx * inv, ax), one(ny * inv, ay)};
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> U(-1, 1);
  // Ties, values near and past the 32-bit range, not-a-number, infinities, zero divisors.
  const float special[] = {2.5f, -2.5f, 3.5f, 0.5f, -0.5f, 2147483520.0f, 2147483648.0f, -2147483648.0f,
                           -2147483904.0f, NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e-40f, 8388609.0f};
  const int32_t adds[][2] = {{0, 0}, {64 * 37, -64 * 5}, {INT32_MAX, INT32_MIN + 1}};
  for (int32_t n = 0; n <= 37; ++n)
    for (const auto& add : adds)
      for (float s : {1.0f, 4.0f}) {
        const size_t count = static_cast<size_t>(n);
        std::vector<float> nx(count), ny(count), dn(count);
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t pick = rng() % 4;
          nx[size_t(i)] = pick == 0 ? special[rng() % std::size(special)] : U(rng) * 3e5f;
          ny[size_t(i)] = pick == 1 ? special[rng() % std::size(special)] : U(rng) * std::ldexp(1.0f, int(rng() % 40));
          dn[size_t(i)] = pick == 2 ? special[rng() % std::size(special)] : 0.25f + std::fabs(U(rng));
        }
        std::vector<TPoint> got(count + 1, TPoint{7, 7});
        std::vector<TPoint> sse(got), avx(got);
        posmap::centreProjRow(nx.data(), ny.data(), dn.data(), n, s, add[0], add[1], got.data());
        posmap::centreProjRowSSE2(nx.data(), ny.data(), dn.data(), n, s, add[0], add[1], sse.data());
        const bool hasAvx2 = __builtin_cpu_supports("avx2");
        const int32_t n8 = n & ~7;
        if (hasAvx2) posmap::centreProjRowAVX2(nx.data(), ny.data(), dn.data(), n8, s, add[0], add[1], avx.data());
        for (int32_t i = 0; i <= n; ++i) {
          SCOPED_TRACE(testing::Message() << "n " << n << " i " << i << " nx " << (i < n ? nx[size_t(i)] : 0)
                                          << " ny " << (i < n ? ny[size_t(i)] : 0) << " dn "
                                          << (i < n ? dn[size_t(i)] : 0));
          const TPoint w = i < n ? want(nx[size_t(i)], ny[size_t(i)], dn[size_t(i)], s, add[0], add[1]) : TPoint{7, 7};
          EXPECT_EQ(got[size_t(i)], w);
          EXPECT_EQ(sse[size_t(i)], w);
          if (hasAvx2) {
            EXPECT_EQ(avx[size_t(i)], (i < n8 ? w : TPoint{7, 7}));
          }
        }
      }
}

// The display takes its centre positions eight rows at a time, one row to a vector lane.
// Each row must hold the bits the row alone gives: every count of rows from 1 to 8, parts
// of rows that start past the rectangle's left edge (the sums run on from its corner),
// every perspective ratio (the pure homography takes the lanes, the others go row by row),
// levels 0 and 1, and the spare row ends left as they were.
TEST(TransformDisplayBoxes, EightRowsAtOnceMatchOneRowAtATime) {
  std::mt19937 rng(17);
  TSelectTransform T;
  ASSERT_EQ(T.setFirstParam(kFirst, ttLayerImage, {kPW, kPH}, mmNearestNeighbor), ST_OK);
  int compared = 0;
  for (int frame = 0; frame < 24; ++frame) {
    setFrame(T, randomFrame(rng));
    if (!T.transformPointsIsConvex()) continue;
    for (int32_t L : {0, 1}) {
      posmap::Rect64 R;
      if (!posmap::destRect(T.FSnapViewPoints, L, true, {kPW, kPH}, R) || R.empty()) continue;
      posmap::CentreRows eight(T, L, R), one(T, L, R);
      const int64_t w = R.x1 - R.x0, h = R.y1 - R.y0;
      for (int32_t count = 1; count <= 8; ++count) {
        const int64_t y = R.y0 + int64_t(rng() % uint64_t(std::max<int64_t>(h - count + 1, 1)));
        const int32_t rows = int32_t(std::min<int64_t>(count, R.y1 - y));
        const int64_t x0 = R.x0 + int64_t(rng() % uint64_t(w)), x1 = x0 + 1 + int64_t(rng() % uint64_t(R.x1 - x0));
        const size_t n = size_t(x1 - x0), stride = n + 3;
        SCOPED_TRACE(testing::Message() << "frame " << frame << " level " << L << " rows " << rows << " from " << y
                                        << " x " << x0 << ".." << x1);
        std::vector<TPoint> got(stride * 8, TPoint{7, 7}), want(n);
        eight.rows(y, rows, x0, x1, got.data(), stride);
        for (int32_t k = 0; k < 8; ++k) {
          if (k < rows) one.row(y + k, x0, x1, want.data());
          for (size_t i = 0; i < stride; ++i)
            ASSERT_EQ(got[size_t(k) * stride + i], (k < rows && i < n ? want[i] : TPoint{7, 7}))
                << "row " << k << " entry " << i;
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100);
}

// The quick display reads the pixels in place a block row at a time and gathers the moved
// ones row by row. Against plain reads pixel by pixel through the centre map: a layer of
// many storage blocks moved off its place (view position), a mask with a block of uniform
// value never written, boxes of odd widths reaching past the layer and the paper, every
// target, at level 0 and 1.
TEST(TransformDisplayBoxes, QuickDisplayEqualsPixelReadsThroughTheCentreMap) {
  constexpr int32_t W = 150, H = 131, PW = 190, PH = 170;
  auto l = std::make_unique<CLayerData>(0, false);
  ASSERT_TRUE(l->createLayer(W, H, 32, LM_STD, ltRaster));
  l->viewSize = {W, H};
  l->ViewPos = {5, -3};
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      if ((x / 40 + y / 40) % 3)  // some blocks left unwritten: transparent white
        l->imageTC->setPixel(x, y, (noise(x, y) & 0x00FFFFFFu) | (noise(y, x) % 256) << 24);
  ASSERT_TRUE(l->CreateLayerMask(W, H, 40));
  CBlockVCH& mask = *l->GetFullLayerMask();
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < 100; ++x) mask.setPixel(x, y, uint8_t(5 * x + 3 * y));
  sBox uniform{96, 64, 32, 32};
  mask.fillArea(uniform, 201);
  l->readLayerMaskData().Link = true;
  CMaskData sel(0, PW, PH);
  for (int32_t y = 10; y < 120; ++y)
    for (int32_t x = 12; x < 140; ++x) sel.Image()->setPixel(x, y, uint8_t(noise(x, y) % 4 ? 255 : x + y));
  const uint8_t def = l->readDefaultMaskValue();
  const TPoint vp = l->ViewPos, mvp = l->readMaskViewPos();
  auto img = [&](int64_t x, int64_t y) {
    x += vp.x, y += vp.y;
    return x >= 0 && y >= 0 && x < W && y < H ? l->imageTC->getColor(int32_t(x), int32_t(y)) : 0x00FFFFFFu;
  };
  auto msk = [&](int64_t x, int64_t y) { return mask.pixelGet2(int32_t(x + mvp.x), int32_t(y + mvp.y), def); };
  auto sl = [&](int64_t x, int64_t y) { return sel.Image()->pixelGet2(int32_t(x), int32_t(y), 0); };
  std::mt19937 rng(11);
  for (eTransformTarget target : {ttLayerImage, ttLayerMask, ttLayerImageWithSelection, ttLayerMaskWithSelection}) {
    const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
    const bool imageMoves = target == ttLayerImage || target == ttLayerImageWithSelection;
    TSelectTransform T;
    if (withSel) T.setSrcMask(&sel, PW, PH);
    ASSERT_EQ(T.setFirstParam(withSel ? sRect{12, 10, 140, 120} : sRect{-5, 3, W - 5, H + 3}, target, {PW, PH},
                              mmNearestNeighbor),
              ST_OK);
    for (int frame = 0; frame < 6; ++frame) {
      FrameCase f = randomFrame(rng);
      for (TPointF& p : f.p) p = {p.x * 1.8f, p.y * 1.8f};
      setFrame(T, f);
      if (!T.transformPointsIsConvex()) continue;
      for (int32_t L : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "target " << int(target) << " frame " << frame << " level " << L);
        TSelectTransform M;  // the map, built by a second transformer over the whole paper
        if (withSel) M.setSrcMask(&sel, PW, PH);
        ASSERT_EQ(M.setFirstParam(withSel ? sRect{12, 10, 140, 120} : sRect{-5, 3, W - 5, H + 3}, target, {PW, PH},
                                  mmNearestNeighbor),
                  ST_OK);
        setFrame(M, f);
        ASSERT_TRUE(M.CalcCenterPos(L));
        posmap::Rect64 R;
        ASSERT_TRUE(posmap::destRect(M.FSnapViewPoints, L, true, {PW, PH}, R));
        const sBox V{-9, -4, (PW >> L) + 17, (PH >> L) + 9};
        for (const sBox& b : randomBoxes(rng, V)) {
          const bool withMask = !imageMoves || (b.y & 1);
          TMTC d(b.w, b.h);
          TChannel dm(b.w, b.h);
          ASSERT_TRUE(T.PreviewLayer(*l, L, b, d, withMask ? &dm : nullptr));
          for (int32_t j = 0; j < b.h; ++j)
            for (int32_t i = 0; i < b.w; ++i) {
              const int64_t x = int64_t(b.x) + i, y = int64_t(b.y) + j, X = x << L, Y = y << L;
              bool has = false;
              int64_t sx = 0, sy = 0;
              if (x >= R.x0 && x < R.x1 && y >= R.y0 && y < R.y1) {
                const TPoint t = M.FMaps.FTransformInfoArray[size_t(y * PW + x)].tiTransformCenter;
                if (t.x != INT32_MIN && t.y != INT32_MIN) has = true, sx = t.x >> 6, sy = t.y >> 6;
              }
              const uint32_t v = withSel ? sl(X, Y) : 0, w = withSel && has ? sl(sx, sy) : 0;
              uint32_t c;
              if (!imageMoves) {
                c = img(X, Y);
              } else if (withSel) {
                c = withAlpha(img(X, Y), 255 - v);
                if (w) c = over(withAlpha(img(sx, sy), w), c);
              } else {
                c = has ? img(sx, sy) : 0x00FFFFFFu;
              }
              ASSERT_EQ(d.pixel(i, j)->u32(), c) << "pixel " << x << "," << y;
              if (!withMask) continue;
              uint32_t k;
              if (!withSel) {
                k = has ? msk(sx, sy) : def;  // a linked mask travels with the image
              } else {
                // The selected part leaves its place and lands where its source is selected.
                k = lerp(msk(X, Y), def, v);
                if (w) k = lerp(k, mul(msk(sx, sy) * w + def * (255 - w)), w);
              }
              ASSERT_EQ(*dm.byteAt(i, j), uint8_t(k)) << "mask " << x << "," << y;
            }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zvt_transform_previewStrips_test
}  // namespace zv

namespace zv {
namespace zvt_transform_previewStrips_test {
namespace {

// The quick display against source positions worked out here, not by the transformer's
// maps: for a frame that is the layer's rectangle moved by an affine map A, pixel (x, y) of
// level L shows the source pixel Floor(A^-1((x + 0.5) 2^L, (y + 0.5) 2^L)). Whole-pixel
// moves must be exact shifts. Every target, every perspective ratio (an affine frame maps
// alike under each), level 0 and 1, an odd paper, a layer and mask off their place, frames
// partly off the paper. Pixels whose pre-image lies within a twentieth of a destination
// pixel of a source pixel's edge are skipped (the map's single-precision running sums may
// land on either side), except under whole-pixel moves at level 0, where
// every pre-image is a pixel's centre.
TEST(TransformDisplayBoxes, QuickDisplayShowsTheHandComputedPreImage) {
  constexpr int32_t W = 97, H = 83, PW = 191, PH = 171;
  auto l = std::make_unique<CLayerData>(0, false);
  ASSERT_TRUE(l->createLayer(W, H, 32, LM_STD, ltRaster));
  l->viewSize = {W, H};
  l->ViewPos = {7, -4};
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      if ((x / 33 + y / 29) % 3)
        l->imageTC->setPixel(x, y, (noise(x, y) & 0x00FFFFFFu) | (1 + noise(y, x) % 255) << 24);
  ASSERT_TRUE(l->CreateLayerMask(W, H, 30));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < 70; ++x) l->GetFullLayerMask()->setPixel(x, y, uint8_t(noise(x + 3, y) % 251));
  l->readLayerMaskData().Link = true;
  CMaskData sel(0, PW, PH);
  const sRect selRect{-3, 8, 60, 70};  // partly left of the paper
  for (int32_t y = selRect.y0; y < selRect.y1; ++y)
    for (int32_t x = std::max(selRect.x0, 0); x < selRect.x1; ++x)
      sel.Image()->setPixel(x, y, uint8_t(noise(x, y) % 3 ? 255 : 1 + (x * y) % 254));
  const uint8_t def = l->readDefaultMaskValue();
  const TPoint vp = l->ViewPos, mvp = l->readMaskViewPos();
  auto img = [&](int64_t x, int64_t y) {
    x += vp.x, y += vp.y;
    return x >= 0 && y >= 0 && x < W && y < H ? l->imageTC->getColor(int32_t(x), int32_t(y)) : 0x00FFFFFFu;
  };
  auto msk = [&](int64_t x, int64_t y) {
    return l->GetFullLayerMask()->pixelGet2(int32_t(x + mvp.x), int32_t(y + mvp.y), def);
  };
  auto sl = [&](int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < PW && y < PH ? uint32_t(sel.Image()->pixelGet2(int32_t(x), int32_t(y), 0)) : 0u;
  };
  struct Affine {
    double a, b, c, d, tx, ty;  // P = (a qx + b qy + tx, c qx + d qy + ty)
  };
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> U(0, 1);
  std::vector<Affine> frames;
  for (auto [dx, dy] : {std::pair{0, 0}, {13, -9}, {-41, 27}, {150, 100}, {-60, 5}})  // the last two partly off
    frames.push_back({1, 0, 0, 1, double(dx), double(dy)});
  frames.push_back({-1, 0, 0, -1, 120, 110});  // a half turn by whole pixels: still an exact mapping
  for (int k = 0; k < 10; ++k) {
    const double ang = U(rng) * 6.283185307179586, sx = 0.45 + 1.4 * U(rng), sy = (0.45 + 1.4 * U(rng)) * (k % 3 ? 1 : -1);
    frames.push_back({std::cos(ang) * sx, -std::sin(ang) * sy, std::sin(ang) * sx, std::cos(ang) * sy,
                      PW * (0.1 + 0.8 * U(rng)), PH * (0.1 + 0.8 * U(rng))});
  }
  int checked = 0;
  for (eTransformTarget target : {ttLayerImage, ttLayerMask, ttLayerImageWithSelection, ttLayerMaskWithSelection}) {
    const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
    const bool imageMoves = target == ttLayerImage || target == ttLayerImageWithSelection;
    // Within a selection the frame is the selection's content, which starts at the paper's edge.
    const sRect first =
        withSel ? sRect{0, selRect.y0, selRect.x1, selRect.y1} : sRect{-vp.x, -vp.y, W - vp.x, H - vp.y};
    for (uint32_t ratio : {0u, 50u, 100u})
      for (size_t fi = 0; fi < frames.size(); ++fi) {
        const Affine& A = frames[fi];
        const bool whole = fi < 6;
        // The frame's corners: the first rectangle's corners under A, relative to its top-left corner.
        auto map = [&](double qx, double qy) {
          qx -= first.x0, qy -= first.y0;
          return TPointF{float(A.a * qx + A.b * qy + A.tx + first.x0), float(A.c * qx + A.d * qy + A.ty + first.y0)};
        };
        const TPointF p[4] = {map(first.x0, first.y0), map(first.x1, first.y0), map(first.x1, first.y1),
                              map(first.x0, first.y1)};
        TSelectTransform T;
        if (withSel) T.setSrcMask(&sel, PW, PH);
        ASSERT_EQ(T.setFirstParam(first, target, {PW, PH}, mmNearestNeighbor), ST_OK);
        T.setTransformPoints(p[0], p[1], p[2], p[3]);
        T.changePerspectiveRatio(ratio);
        T.SnapViewPoints();
        ASSERT_TRUE(T.transformPointsIsConvex()) << fi;
        const double det = A.a * A.d - A.b * A.c;
        float mnx = p[0].x, mxx = p[0].x, mny = p[0].y, mxy = p[0].y;
        for (const TPointF& c : p) mnx = std::min(mnx, c.x), mxx = std::max(mxx, c.x), mny = std::min(mny, c.y), mxy = std::max(mxy, c.y);
        for (int32_t L : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "target " << int(target) << " ratio " << ratio << " frame " << fi
                                          << " level " << L);
          const double s = double(1 << L);
          // A twentieth of a destination pixel, in source pixels.
          const double tol = 0.05 * s * std::max(std::fabs(A.a) + std::fabs(A.b), std::fabs(A.c) + std::fabs(A.d)) /
                             std::fabs(det);
          // The frame's rectangle on the paper at level L; no source outside it.
          const int64_t fx0 = int64_t(std::floor(std::max(0.f, mnx) / s)), fy0 = int64_t(std::floor(std::max(0.f, mny) / s));
          const int64_t fx1 = int64_t(std::ceil(std::min(float(PW), mxx) / s)),
                        fy1 = int64_t(std::ceil(std::min(float(PH), mxy) / s));
          const sBox V{-5, -3, (PW >> L) + 11, (PH >> L) + 7};
          for (const sBox& b : randomBoxes(rng, V)) {
            const bool withMask = !imageMoves || (b.y & 1);
            TMTC d(b.w, b.h);
            TChannel dm(b.w, b.h);
            ASSERT_TRUE(T.PreviewLayer(*l, L, b, d, withMask ? &dm : nullptr));
            for (int32_t j = 0; j < b.h; ++j)
              for (int32_t i = 0; i < b.w; ++i) {
                const int64_t x = int64_t(b.x) + i, y = int64_t(b.y) + j, X = x << L, Y = y << L;
                bool has = false;
                int64_t sx = 0, sy = 0;
                if (x >= fx0 && x < fx1 && y >= fy0 && y < fy1) {
                  const double Px = (double(x) + 0.5) * s - A.tx - first.x0, Py = (double(y) + 0.5) * s - A.ty - first.y0;
                  const double qx = (A.d * Px - A.b * Py) / det + first.x0, qy = (A.a * Py - A.c * Px) / det + first.y0;
                  const double ex = std::fabs(qx - std::round(qx)), ey = std::fabs(qy - std::round(qy));
                  if ((!whole || L > 0) && (ex < tol || ey < tol)) continue;
                  has = true, sx = int64_t(std::floor(qx)), sy = int64_t(std::floor(qy));
                }
                const uint32_t v = withSel ? sl(X, Y) : 0, w = withSel && has ? sl(sx, sy) : 0;
                uint32_t c;
                if (!imageMoves) {
                  c = img(X, Y);
                } else if (withSel) {
                  c = withAlpha(img(X, Y), 255 - v);
                  if (w) c = over(withAlpha(img(sx, sy), w), c);
                } else {
                  c = has ? img(sx, sy) : 0x00FFFFFFu;
                }
                ASSERT_EQ(d.pixel(i, j)->u32(), c) << "pixel " << x << "," << y << " from " << sx << "," << sy;
                ++checked;
                if (!withMask) continue;
                uint32_t k;
                if (!withSel) {
                  k = has ? msk(sx, sy) : def;
                } else {
                  k = lerp(msk(X, Y), def, v);
                  if (w) k = lerp(k, mul(msk(sx, sy) * w + def * (255 - w)), w);
                }
                ASSERT_EQ(*dm.byteAt(i, j), uint8_t(k)) << "mask " << x << "," << y << " from " << sx << "," << sy;
              }
          }
        }
      }
  }
  EXPECT_GT(checked, 1000000);
}

}  // namespace
}  // namespace zvt_transform_previewStrips_test
}  // namespace zv
