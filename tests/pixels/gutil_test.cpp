// Drawing primitives against hand-computed fixtures. A recording put routine
// stores each put's weight in the pixel's blue byte and counts the puts in green,
// so a fixture shows both where a routine drew and how often.
#include "pixels/gutil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pixels/pixelPut.h"

namespace zv {
namespace zvt_pixels_gutil_test {
namespace {

void recordPut(sBGRA* p, uint32_t col, uint8_t w) {
  p->B = w;
  p->G = uint8_t(p->G + 1);
  p->R = uint8_t(col);
}

void recordImagePixel(const SPutContext&, TMTC* img, int32_t x, int32_t y, uint8_t w, uint32_t col) {
  if (x >= 0 && y >= 0 && x < img->width() && y < img->height()) recordPut(img->pixel(x, y), col, w);
}

using Puts = std::map<std::pair<int, int>, std::pair<int, int>>;  // (x, y) -> (weight, count)

Puts puts(const TMTC& img) {
  Puts out;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y)->G) out[{x, y}] = {img.pixel(x, y)->B, img.pixel(x, y)->G};
  return out;
}

std::string show(const Puts& p) {
  std::string s;
  for (const auto& [k, v] : p)
    s += "(" + std::to_string(k.first) + "," + std::to_string(k.second) + ")=" + std::to_string(v.first) +
         "x" + std::to_string(v.second) + " ";
  return s;
}

TEST(DrawLine, IntegerWeightRamp) {
  TMTC img(6, 4);
  drawLine(img, 0, 0, 0, 4, 2, 255, 0x11, recordPut);
  const Puts want = {
      {{0, 0}, {0, 1}}, {{1, 0}, {63, 1}}, {{2, 1}, {127, 1}}, {{3, 1}, {191, 1}}, {{4, 2}, {255, 1}}};
  EXPECT_EQ(puts(img), want) << show(puts(img));
  TMTC one(3, 3);
  drawLine(one, 1, 1, 77, 1, 1, 200, 0, recordPut);
  EXPECT_EQ(puts(one), (Puts{{{1, 1}, {77, 1}}}));
  TMTC clip(3, 3);
  drawLine(clip, -2, 1, 9, 4, 1, 9, 0, recordPut);  // pixels outside are skipped
  EXPECT_EQ(puts(clip).size(), 3u);
}

TEST(DrawLine, FloatEndsTruncatedAndClipped) {
  TMTC img(10, 6);
  drawLine(img, sFPos{-5.7f, 2.2f}, sFPos{3.9f, 2.2f}, 255, 255, 0, recordPut, true);
  EXPECT_EQ(puts(img),
            (Puts{{{0, 2}, {255, 1}}, {{1, 2}, {255, 1}}, {{2, 2}, {255, 1}}, {{3, 2}, {255, 1}}}));
}

TEST(ClippingLine, EndsMoveOntoTheBorderLines) {
  TMTC img(10, 10);
  struct Case {
    const char* what;
    sFPos s, e, want;
  };
  const Case cases[] = {
      {"left", {-10, 5}, {5, 5}, {0, 5}},
      {"bottom", {4, 20}, {4, 2}, {4, 9}},
      {"inside stays", {9.5f, 3}, {0, 0}, {9.5f, 3}},
      {"above-left, steep: left border", {-2, -1}, {2, 7}, {0, 3}},
      {"above-left, shallow: top border", {-4, -1}, {8, 1}, {2, 0}},
      // The two corners whose diagonal falls: the crossing must stay on the image.
      {"above-right, shallow: top border", {12, -2}, {4, 2}, {8, 0}},
      {"above-right, steep: right border", {12, -2}, {8, 10}, {9, 7}},
      {"below-left, shallow: bottom border", {-2, 12}, {2, 8}, {1, 9}},
      {"below-right, steep: right border", {11, 13}, {7, 1}, {9, 7}},
  };
  for (const auto& c : cases) {
    sFPos out = c.s, other = c.e;
    clippingLine(img, out, other);
    EXPECT_NEAR(out.x, c.want.x, 1e-4) << c.what;
    EXPECT_NEAR(out.y, c.want.y, 1e-4) << c.what;
  }
  // Both ends at once, each computed from the segment as it was.
  sFPos s{-10, 5}, e{20, 5};
  clippingLine(img, s, e);
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(e.x, 9.0f);
}

TEST(DrawAALine, ErrorTermWeights) {
  TMTC img(6, 4);
  drawAALine(img, 0, 0, 4, 2, 0, 255, recordPut);
  const Puts want = {{{0, 0}, {255, 1}}, {{1, 0}, {128, 1}}, {{1, 1}, {127, 1}}, {{2, 1}, {255, 1}},
                     {{2, 2}, {0, 1}},   {{3, 1}, {128, 1}}, {{3, 2}, {127, 1}}, {{4, 2}, {255, 1}}};
  EXPECT_EQ(puts(img), want) << show(puts(img));
  // Swapped ends walk the same pixels.
  TMTC rev(6, 4);
  drawAALine(rev, 4, 2, 0, 0, 0, 255, recordPut);
  EXPECT_EQ(puts(rev), want);
  TMTC h(10, 5);
  drawAALine(h, 8, 3, 2, 3, 0, 90, recordPut);
  Puts run;
  for (int x = 2; x <= 8; ++x) run[{x, 3}] = {90, 1};
  EXPECT_EQ(puts(h), run);
}

TEST(DrawAALine, ClipRectFormPutsTheStartTwiceAndStopsAtTheRect) {
  TMTC img(8, 4);
  drawAALine(img, 0, 0, 4, 2, 0, 255, recordPut, sRect{0, 0, 3, 4});
  // The start as an end (255) and as the first step (255 and 0 below it); the
  // walk stops before column 3, the end clipped to the rectangle; the end pixel
  // (4, 2) lies outside the rectangle.
  const Puts want = {{{0, 0}, {255, 2}}, {{0, 1}, {0, 1}},   {{1, 0}, {128, 1}},
                     {{1, 1}, {127, 1}}, {{2, 1}, {255, 1}}, {{2, 2}, {0, 1}}};
  EXPECT_EQ(puts(img), want) << show(puts(img));
  // A line running off the image puts only inside it.
  TMTC small(3, 3);
  drawAALine(small, -5, -2, 6, 4, 0, 255, recordPut);
  for (const auto& [k, v] : puts(small)) EXPECT_EQ(v.second, 1) << k.first << "," << k.second;
}

TEST(DrawTrack, AntiAliasedSixteenSixteenTrack) {
  TMTC img(6, 4);
  img.fillAll(0xFF000000u);
  drawLine(img, 0.0f, 0.0f, 4.0f, 2.0f, 0xFFFFFFFFu, true);
  // Step trunc(2/5 * 65536) = 26214; weights 255 - f and f with f the track's
  // fraction in 1/256. Over black with white, the blue byte is the weight.
  const int want[4][6] = {{255, 153, 51, 0, 0, 0}, {0, 102, 204, 204, 102, 0}, {0, 0, 0, 51, 153, 0}, {0}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(img.pixel(x, y)->B, want[y][x]) << x << "," << y;
}

std::vector<int> rowCounts(const TMTC& img, uint32_t col) {
  std::vector<int> n;
  for (int y = 0; y < img.height(); ++y) {
    int c = 0;
    for (int x = 0; x < img.width(); ++x) c += img.getColor(x, y) == col;
    n.push_back(c);
  }
  return n;
}

TEST(DrawCircleInBox, FilledAndOutlined) {
  TMTC img(9, 9);
  drawCircle(img, sBox{1, 1, 7, 7}, 0xFF00FF00u, true);
  EXPECT_EQ(rowCounts(img, 0xFF00FF00u), (std::vector<int>{0, 1, 5, 5, 7, 5, 5, 1, 0}));
  TMTC ring(9, 9);
  drawCircle(ring, sBox{1, 1, 7, 7}, 0xFF00FF00u, false);
  EXPECT_EQ(rowCounts(ring, 0xFF00FF00u), (std::vector<int>{0, 1, 4, 2, 2, 2, 4, 1, 0}));
  // The ring's row 2 (box row 1) holds columns 2, 3, 5, 6; row 3 the two ends.
  EXPECT_EQ(ring.getColor(3, 2), 0xFF00FF00u);
  EXPECT_EQ(ring.getColor(4, 2), 0u);
  EXPECT_EQ(ring.getColor(2, 3), 0xFF00FF00u);
  EXPECT_EQ(ring.getColor(6, 3), 0xFF00FF00u);
  // Partly outside the image: only the pixels inside are set.
  TMTC part(4, 4);
  drawCircle(part, sBox{-3, -3, 7, 7}, 0xFFFFFFFFu, true);
  EXPECT_EQ(rowCounts(part, 0xFFFFFFFFu), (std::vector<int>{4, 3, 3, 1}));
}

TEST(AntiAliasedDisc, QuarterPixelCoverage) {
  TMTC img(16, 16);
  SPutContext put;
  put.imagePixel = recordImagePixel;
  exDrawCircle(put, img, 10.5f, 10.5f, 0.5f, 0, 1.0f, true, false);
  EXPECT_TRUE(puts(img).empty()) << "no corner of the bounding pixels lies inside";
  exDrawCircle(put, img, 10.5f, 10.5f, 1.0f, 0, 1.0f, true, false);
  Puts p = puts(img);
  EXPECT_EQ(p[std::make_pair(10, 10)], std::make_pair(255, 1));
  EXPECT_EQ(p[std::make_pair(11, 10)], std::make_pair(127, 1)) << "8 of 16 samples: 255 * 8 / 16";
  // Without anti-aliasing an edge pixel takes the full weight.
  TMTC hard(16, 16);
  exDrawCircle(put, hard, 10.5f, 10.5f, 1.0f, 0, 1.0f, false, false);
  EXPECT_EQ(puts(hard)[std::make_pair(11, 10)].first, 255);
  // Smoothing fades from the centre: (255 * 255) >> 8 at the centre, and at
  // u = 8 quarter pixels from it o = 255 - 64 * 255 / 256 = 192.
  TMTC soft(20, 20);
  exDrawCircle(put, soft, 10.0f, 10.0f, 4.0f, 0, 1.0f, true, true);
  Puts s = puts(soft);
  EXPECT_EQ(s[std::make_pair(10, 10)].first, 254);
  EXPECT_EQ(s[std::make_pair(12, 10)].first, 191);
  put.imagePixel = nullptr;
  TMTC none(4, 4);
  exDrawCircle(put, none, 2, 2, 2, 0, 1.0f, true, false);  // no routine installed: nothing
  EXPECT_TRUE(puts(none).empty());
}

TEST(AntiAliasedDisc, OtherPutsSeeTheSameWeights) {
  TMTC viaBrush(16, 16);
  SPutContext put;
  put.put4 = recordPut;
  drawCircle(put, viaBrush, 10.5f, 10.5f, 1.0f, 0, 1.0f, true, false);
  EXPECT_EQ(puts(viaBrush)[std::make_pair(11, 10)].first, 127);
  // Near the border only pixels inside the image are handed on.
  TMTC corner(2, 2);
  drawCircle(put, corner, 0.0f, 0.0f, 3.0f, 0, 1.0f, true, false);
  EXPECT_EQ(puts(corner).size(), 4u);
  TMTC table(16, 16);
  zv11_DrawCircle(table, 10.5f, 10.5f, 1.0f, 0xFFFFFFFFu, 1.0f, true, false);
  EXPECT_EQ(table.pixel(10, 10)->B, 255);
  EXPECT_EQ(table.pixel(10, 10)->A, 0) << "alpha kept";
  EXPECT_EQ(table.pixel(12, 10)->B, 0);
}

TEST(CheckBoard, BehindTransparency) {
  const uint32_t c0 = 0x00C8C8C8u, c1 = 0x00E0E0E0u;
  TMTC img(12, 2);
  for (int x = 0; x < 12; ++x) *img.pixel(x, 0) = sBGRA{0, 100, 200, 128};
  *img.pixel(0, 0) = sBGRA{1, 2, 3, 255};
  sRect r{0, 0, 12, 1};
  ASSERT_TRUE(mixInvCheckBoard(img, r, sPos{0, 0}, sSize{4, 4}, c0, c1));
  EXPECT_EQ(*img.pixel(0, 0), (sBGRA{1, 2, 3, 255})) << "opaque pixels stay";
  // (p * 128 + cell * 127) / 255 rounded down, the cell's alpha byte kept.
  EXPECT_EQ(*img.pixel(1, 0), (sBGRA{99, 149, 200, 0}));
  EXPECT_EQ(*img.pixel(4, 0), (sBGRA{111, 161, 211, 0})) << "the next cell is c1";
  EXPECT_EQ(img.getColor(0, 1), 0u) << "row 1 was not in R";
  // Fully transparent pixels become the cell colour; cells counted from cp.
  TMTC clear(8, 1);
  sRect all{0, 0, 8, 1};
  ASSERT_TRUE(mixInvCheckBoard(clear, all, sPos{-2, 0}, sSize{4, 4}, c0, c1));
  for (int x = 0; x < 8; ++x) EXPECT_EQ(clear.getColor(x, 0), (x < 2 || x >= 6) ? c0 : c1) << x;
}

}  // namespace
}  // namespace zvt_pixels_gutil_test
}  // namespace zv
