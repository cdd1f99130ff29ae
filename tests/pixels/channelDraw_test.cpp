#include "pixels/channelDraw.h"

#include <gtest/gtest.h>

#include <vector>

#include "ZvTest.h"
#include "pixels/pixelPut.h"

namespace zvt_pixels_channelDraw_test {

using namespace zv;

namespace {

void setWhereLess(const SPutContext&, TChannel* ch, int32_t x, int32_t y, uint8_t weight, uint8_t value) {
  uint8_t* p = ch->seekCheck(x, y);
  ASSERT_NE(p, nullptr) << "routine called outside the channel at " << x << "," << y;
  const uint8_t v = uint8_t(value * weight / 255);
  if (v > *p) *p = v;
}
void failChannelPut(uint8_t*, uint8_t, uint8_t) {
  ADD_FAILURE() << "the channel put must not be reached";
}
void pixelRecordWeight(const SPutContext&, TChannel* ch, int32_t x, int32_t y, uint8_t weight, uint8_t) {
  if (uint8_t* p = ch->seekCheck(x, y)) *p = weight;
}

// Each test paints through a plain context of its own.
class ChannelDraw : public ::testing::Test {
 protected:
  SPutContext put;
};

std::vector<int> rowValues(const TChannel& ch, int32_t y, int32_t x0, int32_t x1) {
  std::vector<int> v;
  for (int32_t x = x0; x <= x1; ++x) v.push_back(*ch.byteAt(x, y));
  return v;
}
std::vector<int> columnValues(const TChannel& ch, int32_t x, int32_t y0, int32_t y1) {
  std::vector<int> v;
  for (int32_t y = y0; y <= y1; ++y) v.push_back(*ch.byteAt(x, y));
  return v;
}

// ---- Spans -------------------------------------------------------------------

TEST_F(ChannelDraw, SpanCoverageCountsTheSubPositionsCloserThanTheHalfLength) {
  zvtest::TestRng rng(7);
  const int n = zvtest::exhaustive() ? 20000 : 2000;
  for (int k = 0; k < n; ++k) {
    const int32_t c64 = int32_t(rng.below(2000)) - 500, h64 = int32_t(rng.below(600)) - 50;
    const int32_t px = int32_t(rng.below(40)) - 10, v = rng.byte();
    const int32_t e = c64 - px * 64;
    int32_t expect;
    if ((e < 0 ? -e : e) + 64 < h64) {
      expect = v;
    } else {
      int32_t cnt = 0;
      for (int32_t i = 0; i < 64; ++i) {
        const int32_t d = px * 64 + i - c64;
        cnt += (d < 0 ? -d : d) < h64;
      }
      expect = (cnt * v) >> 6;
    }
    ASSERT_EQ(spanCoverage(c64, px, v, h64), expect) << c64 << " " << px << " " << v << " " << h64;
  }
}

TEST_F(ChannelDraw, AntiLinesSetTheEndsAndClearWhatTheSpanMisses) {
  // 5 .. 10: x = 5 has 63 of 64 sub-positions inside; 4, 10 and 11 are cleared.
  TChannel ch(16, 8);
  ch.PixelFill(77);
  ch.zv61DrawAntiXLine(5.0f, 10.0f, 3, 255, 1.0f, false);
  EXPECT_EQ(rowValues(ch, 3, 3, 12), (std::vector<int>{77, 0, 251, 255, 255, 255, 255, 0, 0, 77}));
  EXPECT_EQ(rowValues(ch, 2, 0, 15), std::vector<int>(16, 77));

  ch.PixelFill(252);
  ch.zv61DrawAntiXLine(5.0f, 10.0f, 3, 255, 1.0f, true);  // raise-only keeps what is higher
  EXPECT_EQ(rowValues(ch, 3, 3, 12), (std::vector<int>{252, 252, 252, 255, 255, 255, 255, 252, 252, 252}));

  TChannel col(8, 16);
  col.zv61DrawAntiYLine(5.0f, 10.0f, 2, 200, 0.5f, false);  // v = trunc(200 * 0.5) = 100
  EXPECT_EQ(columnValues(col, 2, 4, 11), (std::vector<int>{0, 98, 100, 100, 100, 100, 0, 0}));

  // Rows and columns outside the channel are ignored.
  ch.zv61DrawAntiXLine(5.0f, 10.0f, 8, 255, 1.0f, false);
  ch.zv61DrawAntiXLine(-20.0f, 40.0f, -1, 255, 1.0f, false);
}

TEST_F(ChannelDraw, CentredSpansRaiseThroughTheChannelPixelRoutine) {
  TChannel ch(20, 8);
  ch.exDrawAntiXLine(put, 10.0f, 3.7f, 2.5f, 0, 1.0f, false);  // no routine installed yet: nothing
  EXPECT_EQ(rowValues(ch, 3, 0, 19), std::vector<int>(20, 0));

  put.channelPixel = setWhereLess;
  ch.exDrawAntiXLine(put, 10.0f, 3.7f, 2.5f, 0, 1.0f, false);
  // c64 = 640, h64 = 160 on row 3: x = 7 has 31 sub-positions inside, x = 12 has 32.
  EXPECT_EQ(rowValues(ch, 3, 6, 13), (std::vector<int>{0, 123, 255, 255, 255, 255, 127, 0}));

  TChannel col(8, 20);
  put.channelPixel = setWhereLess;
  col.exDrawAntiYLine(put, 3.7f, 10.0f, 2.5f, 0, 1.0f, false);
  EXPECT_EQ(columnValues(col, 3, 6, 13), (std::vector<int>{0, 123, 255, 255, 255, 255, 127, 0}));
}

// ---- Discs -------------------------------------------------------------------

// A disc of radius 2 at (10, 10): every pixel of rows and columns 8..12 is an edge
// pixel, its value 255 * C / 25 with C its grid points (u + i, w + j) inside.
const int kDiscR2[5][5] = {{40, 193, 204, 71, 0},
                           {193, 255, 255, 244, 0},
                           {204, 255, 255, 255, 0},
                           {71, 244, 255, 112, 0},
                           {0, 0, 0, 0, 0}};

void expectDiscR2(const TChannel& ch, const char* form) {
  for (int32_t y = 6; y <= 14; ++y)
    for (int32_t x = 6; x <= 14; ++x) {
      const bool in = x >= 8 && x <= 12 && y >= 8 && y <= 12;
      EXPECT_EQ(*ch.byteAt(x, y), in ? kDiscR2[y - 8][x - 8] : 0) << form << " at " << x << "," << y;
    }
}

TEST_F(ChannelDraw, SmallDiscsCountTwentyFiveSamplesInEveryForm) {
  put.channelPixel = setWhereLess;
  TChannel a(24, 24), c(24, 24), e(24, 24);
  a.zv11_DrawCircle(10, 10, 2, 255, 1.0f, true, false);
  expectDiscR2(a, "zv11_DrawCircle");
  put.channelPut = failChannelPut;  // the context form paints through the pixel routine only
  c.exDrawCircle8(put, 10, 10, 2, 255, 1.0f, true, true);
  expectDiscR2(c, "exDrawCircle8 raise-only");

  // Not raise-only, the weights go to the channel pixel routine.
  put.channelPixel = pixelRecordWeight;
  e.exDrawCircle8(put, 10, 10, 2, 255, 1.0f, true, false);
  expectDiscR2(e, "exDrawCircle8");
}

TEST_F(ChannelDraw, LargerDiscsPutTheirInteriorWithoutSampling) {
  // Raise-only interior pixels take trunc(color * alpha); edge pixels their coverage.
  put.channelPixel = setWhereLess;
  TChannel small(24, 24), large(24, 24);
  small.exDrawCircle8(put, 10, 10, 2, 100, 1.0f, true, true);
  EXPECT_EQ(*small.byteAt(10, 10), 255);  // r <= 3: an edge pixel, coverage 25/25
  large.exDrawCircle8(put, 10, 10, 4, 100, 1.0f, true, true);
  EXPECT_EQ(*large.byteAt(10, 10), 100);  // r > 3: all four corners inside
  EXPECT_EQ(*large.byteAt(14, 10), 0);    // no corner inside: skipped

  // Without anti-aliasing every edge pixel gets the full weight.
  put.channelPixel = pixelRecordWeight;
  TChannel hard(24, 24);
  hard.exDrawCircle8(put, 10, 10, 2, 255, 0.5f, false, false);
  EXPECT_EQ(*hard.byteAt(8, 8), 127);
  EXPECT_EQ(*hard.byteAt(12, 12), 127);
  EXPECT_EQ(*hard.byteAt(13, 12), 0);
}

TEST_F(ChannelDraw, SmoothedDiscFallsOffFromItsCentre) {
  TChannel ch(24, 24);
  ch.zv11_DrawCircle(10, 10, 4, 255, 1.0f, true, true);
  // g = 400; (10,10): o = 255, 255 * 255 / 256 = 254; (11,10): o = 255 - 6375 / 400 = 240 -> 239.
  EXPECT_EQ(*ch.byteAt(10, 10), 254);
  EXPECT_EQ(*ch.byteAt(11, 10), 239);
  // A radius below 1/5 pixel has no sample inside and draws nothing.
  TChannel tiny(8, 8);
  tiny.zv11_DrawCircle(4, 4, 0.1f, 255, 1.0f, false, true);
  sRect r{};
  EXPECT_FALSE(tiny.findRect(r));
}

TEST_F(ChannelDraw, DiscsNearAndBeyondTheBorderStayInside) {
  put.channelPixel = setWhereLess;  // asserts it is never called outside
  TChannel ch(6, 6);
  for (float c : {-3.0f, 0.5f, 5.5f, 9.0f, 1e20f, -1e20f}) {
    ch.exDrawCircle8(put, c, 2, 3.5f, 255, 1.0f, true, true);
    ch.exDrawCircle8(put, 2, c, 3.5f, 255, 1.0f, true, true);
    ch.zv11_DrawCircle(c, c, 2.5f, 255, 1.0f, false, true);
  }
  ch.exDrawCircle8(put, 2, 2, 1e30f, 255, 1.0f, true, true);
  EXPECT_EQ(*ch.byteAt(3, 3), 255);
}

// ---- Polygons ------------------------------------------------------------------

TEST_F(ChannelDraw, SquarePolygonIsSolidWithOnlyItsFirstCornerPartial) {
  TChannel ch(32, 32);
  sPos p[5] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  ch.DrawPolygon(p, 4);
  EXPECT_EQ(p[4], (sPos{10, 10}));
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const int expect = x >= 10 && x < 20 && y >= 10 && y < 20 ? (x == 10 && y == 10 ? 251 : 255) : 0;
      ASSERT_EQ(*ch.byteAt(x, y), expect) << x << "," << y;
    }
}

TEST_F(ChannelDraw, TrianglePolygonAntiAliasesItsSlopedSide) {
  TChannel ch(32, 32);
  sPos p[4] = {{10, 10}, {20, 10}, {10, 20}};
  ch.DrawPolygon(p, 3);
  // Row 12: the row pass gives 10 -> 251, 11..16 -> 255, 17 -> 23 (crossing 17.62
  // pulled in by half the slope); the column pass raises (10,12) to 255.
  EXPECT_EQ(rowValues(ch, 12, 8, 19), (std::vector<int>{0, 0, 255, 255, 255, 255, 255, 255, 255, 23, 0, 0}));
  EXPECT_EQ(*ch.byteAt(10, 10), 251);
  EXPECT_EQ(*ch.byteAt(17, 11), 255);
  EXPECT_EQ(*ch.byteAt(12, 21), 0);
  EXPECT_EQ(*ch.byteAt(9, 15), 0);
}

TEST_F(ChannelDraw, DegeneratePolygonsDrawNothing) {
  TChannel ch(16, 16);
  sPos two[3] = {{2, 2}, {9, 9}};
  ch.DrawPolygon(two, 2);
  sPos repeated[4] = {{2, 2}, {9, 9}, {9, 9}};
  ch.DrawPolygon(repeated, 3);
  ch.DrawPolyRect(nullptr, 5);
  sRect r{};
  EXPECT_FALSE(ch.findRect(r));
}

TEST_F(ChannelDraw, PatternPlacesDotsOnItsPitchUpToTheLimits) {
  put.channelPixel = setWhereLess;
  TChannel ch(40, 30);
  ch.drawPattern(put, 5, 5, 26, 100, 10, 10, 2);  // x <= 26, y <= 30
  for (int32_t y : {5, 15, 25})
    for (int32_t x : {5, 15, 25}) EXPECT_EQ(*ch.byteAt(x, y), 255) << x << "," << y;
  EXPECT_EQ(*ch.byteAt(35, 5), 0);
  EXPECT_EQ(*ch.byteAt(10, 10), 0);
  ch.drawPattern(put, 5, 5, 40, 30, 0, 10, 2);  // a pitch of 0 must not walk forever
}

// ---- Shape operations ------------------------------------------------------------

TEST_F(ChannelDraw, InflateGrowsASinglePixelInAllEightDirections) {
  TChannel ch(11, 11);
  *ch.byteAt(5, 5) = 9;
  *ch.byteAt(0, 0) = 3;
  ch.makeInflateNA(200);
  EXPECT_EQ(*ch.byteAt(5, 5), 200);
  EXPECT_EQ(*ch.byteAt(0, 0), 200);
  EXPECT_EQ(*ch.byteAt(1, 0), 0);

  TChannel g(11, 11);
  *g.byteAt(5, 5) = 9;
  g.makeInflate(255, 128);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const int d = std::max(std::abs(x - 5), std::abs(y - 5));
      ASSERT_EQ(*g.byteAt(x, y), d == 0 ? 255 : d == 1 ? 128 : 0) << x << "," << y;
    }

  // Soft growing raises the bytes next to the shape along rows and columns once more.
  TChannel s(11, 11);
  *s.byteAt(5, 5) = 9;
  s.makeInflateAA(255);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const int dx = std::abs(x - 5), dy = std::abs(y - 5);
      const int expect = dx + dy == 0 ? 255 : dx + dy == 1 ? 84 : dx == 1 && dy == 1 ? 42 : 0;
      ASSERT_EQ(*s.byteAt(x, y), expect) << x << "," << y;
    }
}

TEST_F(ChannelDraw, EdgeWalkFillsOnlyTheInterior) {
  TChannel ch(9, 9);
  sBox sq{2, 2, 5, 5};
  ch.fillBox(sq, 100);
  sBox all{0, 0, 9, 9};
  EXPECT_TRUE(ch.modifyEdge(all, setInteriorFull));
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const bool inSq = x >= 2 && x <= 6 && y >= 2 && y <= 6, inner = x >= 3 && x <= 5 && y >= 3 && y <= 5;
      ASSERT_EQ(*ch.byteAt(x, y), inner ? 255 : inSq ? 100 : 0) << x << "," << y;
    }

  // The channel's own border counts as edge.
  TChannel full(4, 4);
  full.PixelFill(100);
  sBox box{-5, -5, 20, 20};
  EXPECT_TRUE(full.modifyEdge(box, setInteriorFull));
  EXPECT_EQ(box, (sBox{0, 0, 4, 4}));
  EXPECT_EQ(rowValues(full, 1, 0, 3), (std::vector<int>{100, 255, 255, 100}));
  EXPECT_EQ(rowValues(full, 0, 0, 3), (std::vector<int>{100, 100, 100, 100}));
  sBox outside{10, 10, 2, 2};
  EXPECT_FALSE(full.modifyEdge(outside, setInteriorFull));
}

}  // namespace

}  // namespace zvt_pixels_channelDraw_test
