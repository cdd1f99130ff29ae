// Where a printed picture lands on the sheet and what the preview's miniature holds,
// against values worked out by hand from the placement rules.
#include "docview/PrintLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "pixels/TTC.h"

namespace zvt_docview_PrintLayout_test {

using namespace zv;

namespace {

// An A4 sheet at 600 dots per inch (210 x 297 mm = 4961 x 7016 dots) with a printable
// area of 4760 x 6814 dots at (100, 101).
TPrinterInfo a4At600() {
  TPrinterInfo p;
  p.Physical = {4961, 7016};
  p.Printable = {100, 101, 4860, 6915};
  p.DPI = {600, 600};
  return p;
}

TPrintValue placement(bool autoFit, bool center, float scale, int32_t rx = 1, int32_t ry = 1) {
  TPrintValue v;
  v.Auto = autoFit;
  v.Center = center;
  v.Scale = scale;
  v.RepeatX = rx;
  v.RepeatY = ry;
  return v;
}

}  // namespace

TEST(PrintLayout, PlacementOnTheSheet) {
  struct Case {
    const char* what;
    TPrintValue v;
    sSize paper;
    int32_t dpi;
    SPrintPlacement want;
  } cases[] = {
      // 1000 px at 300 dpi is 3.333 in = 2000 dots; left (4961 - 2000) / 2 = 1480.5 -> 1481.
      {"300 dpi at scale 1 doubles on a 600 dpi printer", placement(false, true, 1), {1000, 500}, 300,
       {1481, 3008, 2000, 1000}},
      {"half scale", placement(false, true, 0.5f), {1000, 500}, 300, {1981, 3258, 1000, 500}},
      // 50 dpi reads as 72: 720 px = 10 in = 6000 dots; 1200 dpi reads as 600.
      {"50 dpi counts as 72", placement(false, true, 1), {720, 72}, 50, {-519, 3208, 6000, 600}},
      {"1200 dpi counts as 600", placement(false, true, 1), {1200, 600}, 1200, {1881, 3208, 1200, 600}},
      // Two across: cell 2380 x 6814; fx 2.38 < fy 13.628, so the height is 2.38 x 500.
      {"auto fit, two across", placement(true, true, 1, 2, 1), {1000, 500}, 72, {101, 2913, 2380, 1190}},
      // A tall picture: fy 6814/2000 = 3.407 < fx 4.76, so the width is 3.407 x 1000.
      {"auto fit, height bound", placement(true, true, 1), {1000, 2000}, 72, {777, 101, 3407, 6814}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(computePrintPlacement(c.v, a4At600(), c.paper, c.dpi), c.want);
  }
}

TEST(PrintLayout, OffsetInMillimetresRoundsDownAtHalves) {
  TPrintValue v = placement(false, false, 1);
  v.Left = 10;   // 236.22 dots
  v.Top = -10;   // -236.22 dots: floor(-235.72) is -236 where truncation would give -235
  const SPrintPlacement p = computePrintPlacement(v, a4At600(), {300, 300}, 300);
  EXPECT_EQ(p.left, 236);
  EXPECT_EQ(p.top, -236);
  EXPECT_EQ(p.width, 600);
  // A zero-sized paper places nothing rather than dividing by zero.
  EXPECT_EQ(computePrintPlacement(placement(true, true, 1), a4At600(), {0, 10}, 72), SPrintPlacement{});
}

TEST(PrintLayout, PreviewRepeatsSeamlesslyAndAverages) {
  // A 2 x 2 source of four colours repeated 2 x 2 into a 4 x 4 rectangle: one preview
  // pixel per source pixel, so the rectangle is the source tiled.
  TMTC src(2, 2);
  const uint32_t c[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) *src.pixel(x, y) = sBGRA::fromU32(c[y * 2 + x]);
  std::vector<uint32_t> dst(36, 0u);
  drawPrintPreview(src, dst.data(), 6, 6, {1, 1, 5, 5}, {2, 2}, 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
      const uint32_t want = inside ? c[((y - 1) % 2) * 2 + (x - 1) % 2] : 0u;
      EXPECT_EQ(dst[size_t(y * 6 + x)], want) << x << "," << y;
    }

  // Quality 2 on a 4 x 1 source into 2 x 1: step 2, samples at trunc((k/2 + x) x 2 + 0.5),
  // so x = 0 averages columns 0 and 1, x = 1 columns 2 and 3; the result is opaque.
  TMTC row(4, 1);
  const uint32_t px[4] = {0x000A0A0Au, 0x00141414u, 0x00646464u, 0x00C8C8C8u};
  for (int x = 0; x < 4; ++x) *row.pixel(x, 0) = sBGRA::fromU32(px[x]);
  uint32_t two[2] = {};
  drawPrintPreview(row, two, 2, 1, {0, 0, 2, 1}, {1, 1}, 2);
  EXPECT_EQ(two[0], 0xFF0F0F0Fu);  // (10 + 20) div 2 = 15
  EXPECT_EQ(two[1], 0xFF969696u);  // (100 + 200) div 2 = 150
}

TEST(PrintLayout, PreviewClipsToTheImageAndKeepsTheRectanglesSampling) {
  // A rectangle hanging off the left: the preview pixel at x = 0 is the rectangle's
  // third column, so it samples source column 2, not 0.
  TMTC src(4, 1);
  for (int x = 0; x < 4; ++x) *src.pixel(x, 0) = sBGRA::fromU32(0xFF000000u | uint32_t(x * 50));
  uint32_t dst[3] = {};
  drawPrintPreview(src, dst, 3, 1, {-2, 0, 2, 1}, {1, 1}, 1);
  EXPECT_EQ(dst[0], 0xFF000064u);
  EXPECT_EQ(dst[1], 0xFF000096u);
  EXPECT_EQ(dst[2], 0u);
  // An empty rectangle draws nothing.
  drawPrintPreview(src, dst, 3, 1, {2, 0, 2, 1}, {1, 1}, 4);
  EXPECT_EQ(dst[2], 0u);
}

TEST(PrintLayout, PreviewFormArithmetic) {
  // A4 at 600 dpi in the 248-pixel box: 240 pixels tall, 4961 x 240 div 7016 = 169 wide.
  EXPECT_EQ(previewSheetRect({4961, 7016}, 248), (sRect{39, 4, 208, 244}));
  EXPECT_EQ(previewSheetRect({7016, 4961}, 248), (sRect{4, 39, 244, 208}));

  // 1000 x 500 at 72 ppi, scale 1, 600 dpi: 8333.3 x 4166.7 dots = 352.8 x 176.4 mm.
  const SPrintSizeF t = scaledPrintTile({1000, 500}, 72, {600, 600}, 1.0f);
  EXPECT_NEAR(t.x, 8333.33f, 0.01f);
  EXPECT_NEAR(t.y, 4166.67f, 0.01f);
  EXPECT_NEAR(dotsToMm(t.x, 600), 352.78f, 0.01f);
  EXPECT_NEAR(dotsToMm(t.y, 600), 176.39f, 0.01f);
  EXPECT_NEAR(physicalPrintScale(t, {1000, 500}, 72, 600), 1.0f, 1e-6f);
  EXPECT_NEAR(logicalPrintScale(t, {1000, 500}), 8.3333f, 1e-4f);

  // Fit 2 x 2 on 4760 x 6814: tiles of at most 2380 x 3407, by the smaller factor 2.38.
  const SPrintSizeF f = fitPrintTile({100, 101, 4860, 6915}, {2, 2}, {1000, 500});
  EXPECT_FLOAT_EQ(f.x, 2380.0f);
  EXPECT_FLOAT_EQ(f.y, 1190.0f);
  const SPrintSizeF o = centerPrintOffset({4961, 7016}, {2, 2}, f);
  EXPECT_FLOAT_EQ(o.x, 100.5f);
  EXPECT_FLOAT_EQ(o.y, 2318.0f);

  // Scale range: 2 mm (47.2 %) to 100 mm (2362.2 %) per hundred pixels at 600 dpi;
  // physical percent is that times 72 / 600.
  float lo, hi;
  printScaleRange({1000, 500}, 72, 600, false, lo, hi);
  EXPECT_NEAR(lo, 47.244f, 0.001f);
  EXPECT_NEAR(hi, 2362.2f, 0.05f);
  printScaleRange({1000, 500}, 72, 600, true, lo, hi);
  EXPECT_NEAR(lo, 5.669f, 0.001f);
  EXPECT_NEAR(hi, 283.46f, 0.01f);
  // Side ranges: a wide picture's width is 20 .. 1000 mm, its height 10 .. 500 mm.
  printSideRangeMm(1000, 500, lo, hi);
  EXPECT_FLOAT_EQ(lo, 20);
  EXPECT_FLOAT_EQ(hi, 1000);
  printSideRangeMm(500, 1000, lo, hi);
  EXPECT_FLOAT_EQ(lo, 10);
  EXPECT_FLOAT_EQ(hi, 500);

  // The grid in the preview: inside 167 x 238 for the 4961 x 7016 sheet; the centred
  // 2 x 2 grid of 2380 x 1190 tiles.
  const sRect inner{40, 5, 207, 243};
  const sRect g = previewGridRect(inner, {4961, 7016}, f, o, {2, 2});
  EXPECT_EQ(g.x0, 40 + 3);                 // 100.5 x 167/4961 = 3.38 -> 3
  EXPECT_EQ(g.x1 - g.x0, 160);             // 4760 x 0.033663 = 160.2 -> 160
  EXPECT_EQ(g.y1 - g.y0, 81);              // 2380 x 238/7016 = 80.7 -> 81
}

}  // namespace zvt_docview_PrintLayout_test
