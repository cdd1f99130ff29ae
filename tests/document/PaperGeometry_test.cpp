// Layer geometry: the builders give new layers and lists of the sizes, positions and
// pixels the fixed-point formulas define, and leave their input as it was.
#include "document/PaperGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../common/ZvTest.h"

namespace zvt_document_PaperGeometry_test {

using namespace zv;

namespace {

// A raster layer of w x h at view position vp on a paper of the given size, every pixel
// set by fn(x, y) (image coordinates).
template <class Fn>
std::unique_ptr<CLayerData> makeLayer(int32_t w, int32_t h, TPoint vp, sSize paper, Fn fn) {
  auto ld = std::make_unique<CLayerData>(0, false);
  EXPECT_TRUE(ld->createLayer(w, h, 32, LM_STD, ltRaster));
  ld->ViewPos = vp;
  ld->viewSize = paper;
  ld->setVisible(true);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) ld->imageTC->setPixel(x, y, fn(x, y));
  ld->updateMipmapCaches(true);
  return ld;
}

uint32_t pat(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 7 + 3) << 16 | uint32_t(y * 5 + 1) << 8 | uint32_t((x ^ y) & 0xFF); }

uint32_t at(CLayerData& ld, int32_t x, int32_t y) { return ld.imageTC->getColor(x, y); }

}  // namespace

// A quarter turn of a layer covering a 200 x 100 paper: the turned pixels land at columns
// 50..149 of a 200 x 200 image whose view position is (0, 50), both ways.
TEST(LayerGeometry, QuarterTurnPlacesTurnedImage) {
  const sSize paper{200, 100};
  auto src = makeLayer(200, 100, {0, 0}, paper, [](int32_t x, int32_t y) { return pat(x, y); });
  for (bool right : {true, false}) {
    auto t = makeRot90Layer(paper, *src, right);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->imageSize(), (sSize{200, 200}));
    EXPECT_EQ(t->ViewPos, (TPoint{0, 50}));
    EXPECT_EQ(t->viewSize, paper);
    for (int32_t y = 0; y < 200; y += 7)
      for (int32_t x = 50; x < 150; x += 3) {
        const int32_t u = x - 50;  // column in the turned 100 x 200 picture
        // Right: dst(u, y) = src(y, H - 1 - u); left: dst(u, y) = src(W - 1 - y, u).
        const uint32_t want = right ? pat(y, 99 - u) : pat(199 - y, u);
        ASSERT_EQ(at(*t, x, y), want) << right << " " << x << "," << y;
      }
    EXPECT_EQ(at(*t, 10, 10) >> 24, 0u);  // left of the turned picture: untouched
    EXPECT_EQ(at(*src, 5, 5), pat(5, 5));  // the input is left alone
  }
}

// Free rotation by 0 degrees keeps size and view position and, with the straight
// sampler, every pixel; this also holds for a layer far off the paper, whose 16.16
// corners pass 2^31 and wrapped in 32-bit arithmetic.
TEST(LayerGeometry, RotateByZeroIsExactNearAndFarOffThePaper) {
  const sSize paper{100, 80};
  struct Case {
    int32_t w, h;
    TPoint vp;
  } cases[] = {{130, 90, {10, 5}}, {2000, 80, {-30000, 0}}, {100, 300, {0, -32000}}};
  for (const Case& c : cases) {
    auto src = makeLayer(c.w, c.h, c.vp, paper, [](int32_t x, int32_t y) { return pat(x, y); });
    auto r = makeRotateLayer(paper, *src, 0.0f);
    ASSERT_TRUE(r) << c.vp.x;
    EXPECT_EQ(r->imageSize(), (sSize{c.w, c.h}));
    EXPECT_EQ(r->ViewPos, c.vp);
    for (int32_t y = 0; y < c.h; y += 3)
      for (int32_t x = 0; x < c.w; x += 5) ASSERT_EQ(at(*r, x, y), pat(x, y)) << x << "," << y;
  }
}

// Transparent white through the two samplers: the straight one keeps the white colour
// values at alpha 0, the premultiplied one gives transparent black.
TEST(LayerGeometry, RotateSamplersOnTransparentWhite) {
  const sSize paper{64, 64};
  auto src = makeLayer(64, 64, {0, 0}, paper, [](int32_t, int32_t) { return 0x00FFFFFFu; });
  auto a = makeRotateLayer(paper, *src, 30.0f);
  auto b = makeRotateLayer2(paper, *src, 30.0f);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(at(*a, 32, 32), 0x00FFFFFFu);
  EXPECT_EQ(at(*b, 32, 32), 0x00000000u);
}

// Rotation about the paper centre against the fixed-point formula computed here in
// plain 64-bit arithmetic (an independent transcription of the sampler).
TEST(LayerGeometry, RotateMatchesFixedPointFormula) {
  const sSize paper{48, 40};
  auto src = makeLayer(48, 40, {0, 0}, paper, [](int32_t x, int32_t y) { return pat(x, y); });
  const float deg = 33.0f;
  auto r = makeRotateLayer(paper, *src, deg);
  ASSERT_TRUE(r);
  const float rad = deg * 3.14159265358979f / 180.0f;
  const int64_t s = std::llround(std::sin(double(rad)) * 65536.0), c = std::llround(std::cos(double(rad)) * 65536.0);
  const int64_t hw = 48 * 65536 / 2, hh = 40 * 65536 / 2;
  const TPoint N = r->ViewPos;
  const int64_t Sx = hw, Sy = hh, Dx = N.x * 65536LL + hw, Dy = N.y * 65536LL + hh;
  auto chan = [](uint32_t p, int k) { return int64_t((p >> (8 * k)) & 0xFF); };
  auto get = [&](int64_t x, int64_t y) -> uint32_t {
    return (x < 0 || y < 0 || x >= 48 || y >= 40) ? 0x00FFFFFFu : pat(int32_t(x), int32_t(y));
  };
  for (int32_t Y = 0; Y < r->imageSize().y; Y += 3)
    for (int32_t X = 0; X < r->imageSize().x; X += 2) {
      const int64_t vx = X * 65536LL - Dx + 32768, vy = Y * 65536LL - Dy + 32768;
      const int64_t rx = (vx >> 8) * (c >> 8) - (vy >> 8) * ((-s) >> 8);
      const int64_t ry = (vx >> 8) * ((-s) >> 8) + (vy >> 8) * (c >> 8);
      const int64_t sx = Sx + rx - 32768, sy = Sy + ry - 32768;
      const int64_t ix = sx / 65536, iy = sy / 65536;
      auto w01 = [](int64_t v, int64_t& w0, int64_t& w1) {
        const int64_t cv = (v + 65535) & ~int64_t(0xFFFF);
        w0 = cv == v ? 65536 : cv - v;
        w1 = 65536 - w0;
      };
      int64_t wx0, wx1, wy0, wy1;
      w01(sx, wx0, wx1);
      w01(sy, wy0, wy1);
      const int64_t w00 = (wx0 * wy0) >> 16, w10 = (wx1 * wy0) >> 16, w01v = (wx0 * wy1) >> 16;
      const int64_t w11 = 65536 - w00 - w10 - w01v;
      uint32_t want = 0;
      for (int k = 0; k < 4; ++k) {
        const int64_t v = w00 * chan(get(ix, iy), k) + w10 * chan(get(ix + 1, iy), k) +
                          w01v * chan(get(ix, iy + 1), k) + w11 * chan(get(ix + 1, iy + 1), k);
        want |= uint32_t(std::min<int64_t>(std::max<int64_t>(v, 0), 0xFF0000) >> 16) << (8 * k);
      }
      ASSERT_EQ(at(*r, X, Y), want) << X << "," << Y;
    }
}

// Scaling narrower than the paper still leaves the paper inside the image.
TEST(LayerGeometry, ScaleKeepsPaperInsideImage) {
  const sSize paper{100, 60};
  auto src = makeLayer(100, 60, {0, 0}, paper, [](int32_t, int32_t) { return 0xFF336699u; });
  auto s = makeScaleLayer(paper, *src, 40, 30);
  ASSERT_TRUE(s);
  EXPECT_GE(s->imageSize().x, s->ViewPos.x + paper.x);
  EXPECT_GE(s->imageSize().y, s->ViewPos.y + paper.y);
  EXPECT_EQ(at(*s, 20, 15), 0xFF336699u);  // a uniform picture stays uniform
  EXPECT_EQ(at(*s, 60, 45) >> 24, 0u);     // beyond the scaled picture: the blank layer
}

// The resamplers only read their input, which goes to undo as it is: a uniform block
// committed by the reading would come back as pixels, and a merge lays stored clear
// pixels where it passes over a uniform clear block. A new layer, a filled one (uniform
// blocks) and one with a single stored block keep their blocks as stored, and the
// stored pixel still reaches the copies.
TEST(LayerGeometry, ResamplingLeavesTheInputsBlocksAsStored) {
  CLayerMngr list(24, 32);
  list.setPaperSize(100, 60);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(list.insertLayer(i, 100, 60, LM_EXCLUSION, false, 255, true), i);
  list.getLayer(1)->imageTC->FillAll(0xFF808080u);
  list.getLayer(2)->imageTC->setPixel(40, 20, 0xFF204060u);
  struct Stored {
    bool untouched;
    int32_t committed;
  };
  const auto stored = [&](int32_t i) {
    CBlockVMTC& img = *list.getLayer(i)->imageTC;
    return Stored{img.isUntouched(), img.getCommitBlockCount()};
  };
  Stored before[3];
  for (int32_t i = 0; i < 3; ++i) before[i] = stored(i);
  ASSERT_EQ(before[0].committed, 0);
  ASSERT_EQ(before[1].committed, 0);
  ASSERT_EQ(before[2].committed, 1);
  const auto unchanged = [&](const char* what) {
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(stored(i).untouched, before[i].untouched) << what << " layer " << i;
      EXPECT_EQ(stored(i).committed, before[i].committed) << what << " layer " << i;
    }
  };
  // Doubled, each source pixel covers four target pixels exactly.
  auto hq = makeZoomLayerHQ(list, {200, 120}, true);
  ASSERT_TRUE(hq);
  EXPECT_EQ(hq->getLayer(1)->imageTC->getColor(150, 100), 0xFF808080u);
  EXPECT_EQ(hq->getLayer(2)->imageTC->getColor(81, 41), 0xFF204060u);
  unchanged("hq");
  auto hq2 = makeZoomLayerHQ2(list, {200, 120}, true, false);
  ASSERT_TRUE(hq2);
  EXPECT_EQ(hq2->getLayer(2)->imageTC->getColor(80, 40), 0xFF204060u);
  unchanged("hq2");
  for (bool weighted : {false, true}) {
    auto s = weighted ? makeScaleLayer2({100, 60}, *list.getLayer(2), 200, 120)
                      : makeScaleLayer({100, 60}, *list.getLayer(2), 200, 120);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->imageTC->getColor(81, 40), 0xFF204060u);
    unchanged(weighted ? "scale2" : "scale");
  }
}

TEST(LayerGeometry, FitToPaper) {
  const sSize paper{100, 100};
  // Visible blocks wholly inside the paper: the fitted image is exactly the paper.
  auto big = makeLayer(300, 300, {96, 96}, paper, [](int32_t x, int32_t y) {
    return (x >= 130 && x < 150 && y >= 140 && y < 150) ? pat(x, y) : 0x00FFFFFFu;
  });
  std::unique_ptr<CLayerData> fitted;
  ASSERT_TRUE(makeFitLayer(paper, *big, fitted));
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->imageSize(), paper);
  EXPECT_EQ(fitted->ViewPos, (TPoint{0, 0}));
  EXPECT_EQ(at(*fitted, 36, 46), pat(132, 142));
  // A fully transparent layer counts as covering the paper.
  auto empty = makeLayer(300, 200, {50, 50}, paper, [](int32_t, int32_t) { return 0x00FFFFFFu; });
  ASSERT_TRUE(makeFitLayer(paper, *empty, fitted));
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->imageSize(), paper);
  // Same block grid: the same layer stays, fitLayer reports no change.
  std::unique_ptr<CLayerData> same = makeLayer(100, 100, {0, 0}, paper, [](int32_t x, int32_t y) { return pat(x, y); });
  CLayerData* before = same.get();
  EXPECT_FALSE(fitLayer(paper, same));
  EXPECT_EQ(same.get(), before);
}

// Doubling the resolution of a layer whose view position is (3, 0) on a 100-pixel paper
// with a 103-pixel image: view position 6, image 206, pulled back by
// max(0, 6 + 200 - 206) = 0. An image that does not reach the paper's right edge is
// pulled back so that the paper lies inside it.
TEST(LayerGeometry, ResolutionChangeKeepsPaperInsideImage) {
  CLayerMngr list(24, 32);
  list.setPaperSize(100, 50);
  ASSERT_EQ(list.insertLayer(0, 103, 50, LM_STD, false, 255, true), 0);
  ASSERT_EQ(list.insertLayer(1, 100, 50, LM_STD, false, 255, true), 1);
  list.getLayer(0)->ViewPos = {3, 0};
  list.getLayer(1)->ViewPos = {3, 0};
  list.totalNum = 7;
  auto z = makeZoomLayerHQ(list, {200, 100}, true);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->getLayer(0)->imageSize(), (sSize{206, 100}));
  EXPECT_EQ(z->getLayer(0)->ViewPos, (TPoint{6, 0}));
  EXPECT_EQ(z->getLayer(1)->imageSize(), (sSize{200, 100}));
  EXPECT_EQ(z->getLayer(1)->ViewPos, (TPoint{0, 0}));
  EXPECT_EQ(z->totalNum, 7);  // the layer counter is carried over
  EXPECT_FALSE(makeZoomLayer(list, {50, 25}, 3, true));  // unknown method
}

// Crop: raster images exactly the crop at (0, 0), content outside gone, counter reset;
// canvas resize keeps the counter; text layers take the united size below version 2.
TEST(LayerGeometry, CropAndCanvasResizeLists) {
  CLayerMngr list(24, 32);
  list.setPaperSize(100, 80);
  ASSERT_EQ(list.insertLayer(0, 100, 80, LM_STD, false, 255, true), 0);
  ASSERT_EQ(list.insertLayer(1, 100, 80, LM_STD, ltText, false, 255, true), 1);
  CLayerData& l0 = *list.getLayer(0);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 100; ++x) l0.imageTC->setPixel(x, y, pat(x, y));
  list.totalNum = 5;
  auto crop = makeResizeLayer(list, {10, 20, 30, 40}, {30, 40}, true);
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->totalNum, 0);
  EXPECT_EQ(crop->getLayer(0)->imageSize(), (sSize{30, 40}));
  EXPECT_EQ(crop->getLayer(0)->ViewPos, (TPoint{0, 0}));
  EXPECT_EQ(crop->getLayer(0)->imageTC->getColor(0, 0), pat(10, 20));
  EXPECT_EQ(crop->getLayer(0)->imageTC->getColor(29, 39), pat(39, 59));
  for (int32_t ver : {1, 2}) {
    auto rs = makeResizeLayerEx(list, {10, 5}, {120, 90}, ver);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->totalNum, 5);
    EXPECT_EQ(rs->getLayer(0)->imageSize(), (sSize{120, 90}));
    EXPECT_EQ(rs->getLayer(0)->ViewPos, (TPoint{0, 0}));
    EXPECT_EQ(rs->getLayer(0)->imageTC->getColor(10, 5), pat(0, 0));
    // The text layer: the new paper from version 2, the union (same here) before.
    EXPECT_EQ(rs->getLayer(1)->imageSize(), (sSize{120, 90}));
  }
  // Shrinking: below version 2 a text layer keeps the united size, from 2 the paper.
  EXPECT_EQ(makeResizeLayerEx(list, {0, 0}, {50, 40}, 1)->getLayer(1)->imageSize(), (sSize{100, 80}));
  EXPECT_EQ(makeResizeLayerEx(list, {0, 0}, {50, 40}, 2)->getLayer(1)->imageSize(), (sSize{50, 40}));
}

namespace {

// A selection of w x h at document position pos, every value v.
std::unique_ptr<CMaskData> selection(int32_t w, int32_t h, TPoint pos, uint8_t v) {
  auto m = std::make_unique<CMaskData>(0, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) m->Image()->setPixel(x, y, v);
  m->setViewPosition({-pos.x, -pos.y});
  return m;
}

}  // namespace

TEST(LayerGeometry, CutLayerWithMaskAlpha) {
  const sSize paper{64, 64};
  struct Case {
    int32_t mode;
    uint8_t a, m, want;
  } cases[] = {
      {0, 255, 128, 127},  // opaque: 255 - m
      {0, 128, 128, 85},   // (127 x 128 x 255) div (65025 - 16384)
      {1, 128, 128, 63},   // 128 x 127 div 255
      {0, 200, 255, 0},    {1, 200, 0, 200},
  };
  for (const Case& c : cases) {
    auto ld = makeLayer(64, 64, {0, 0}, paper, [&](int32_t, int32_t) { return uint32_t(c.a) << 24 | 0x123456u; });
    auto m = selection(8, 8, {4, 4}, c.m);
    EXPECT_TRUE(cutLayerWithMask(*ld, *m, c.mode));
    EXPECT_EQ(at(*ld, 6, 6), uint32_t(c.want) << 24 | 0x123456u) << c.mode << " " << int(c.a) << " " << int(c.m);
    EXPECT_EQ(at(*ld, 20, 20), uint32_t(c.a) << 24 | 0x123456u);  // outside the selection
  }
  auto ld = makeLayer(64, 64, {0, 0}, paper, [](int32_t, int32_t) { return 0xFF000000u; });
  auto m = selection(8, 8, {0, 0}, 255);
  EXPECT_FALSE(cutLayerWithMask(*ld, *m, 2));
}

// A selection far beyond the paper: 32-bit edges wrapped onto the layer and cut it.
TEST(LayerGeometry, SelectionFarOffThePaperLeavesLayer) {
  const sSize paper{64, 64};
  auto ld = makeLayer(64, 64, {1000, 0}, paper, [](int32_t, int32_t) { return 0xFF00FF00u; });
  auto m = selection(64, 64, {2147482000, 0}, 255);
  EXPECT_FALSE(cutLayerWithMask(*ld, *m, 0));
  EXPECT_EQ(at(*ld, 10, 10), 0xFF00FF00u);
}

TEST(LayerGeometry, MaskLayerAlphaAndCopyInSelection) {
  const sSize paper{64, 64};
  // A selection that misses the layer clears all of it and reports False.
  auto ld = makeLayer(64, 64, {0, 0}, paper, [](int32_t, int32_t) { return 0xFF102030u; });
  auto miss = selection(8, 8, {500, 500}, 255);
  EXPECT_FALSE(maskLayerAlpha(*ld, *miss));
  EXPECT_EQ(at(*ld, 0, 0) >> 24, 0u);
  EXPECT_EQ(at(*ld, 63, 63) >> 24, 0u);
  // The copy keeps only the selected alpha, weighted by (m x a x 32897) >> 23; the input stays.
  auto src = makeLayer(64, 64, {0, 0}, paper, [](int32_t, int32_t) { return 0xC8102030u; });
  auto sel = selection(16, 16, {8, 8}, 100);
  auto cp = makeLayerCopyInSelection(*src, *sel);
  ASSERT_TRUE(cp);
  EXPECT_EQ(at(*cp, 10, 10), uint32_t((100u * 200u * 32897u) >> 23) << 24 | 0x102030u);
  EXPECT_EQ(at(*cp, 40, 40) >> 24, 0u);
  EXPECT_EQ(at(*src, 40, 40), 0xC8102030u);
}

}  // namespace zvt_document_PaperGeometry_test
