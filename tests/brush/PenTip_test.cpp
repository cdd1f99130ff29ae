#include "brush/PenTip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "brush/PenCoverage.h"
#include "pixels/channel.h"
#include "ZvTest.h"

namespace zv {
namespace zvt_brush_PenTip_test {
namespace {

constexpr int32_t fx(double v) {
  return int32_t(v * 65536.0);
}

TEST(PenTipTest, GradeTableEndsAndRates) {
  struct Case {
    SGradeMapParam p;
    int32_t first, halfway, last;
  };
  // Hand-computed from the linear fall-off: full at 0, nothing at the end; a flat top
  // keeps the first half full; a floor of 1000 keeps everything full.
  const Case cases[] = {
      {{GMAP_LINEAR, 0, 0}, 255 * 65536, int32_t(std::trunc((1.0 - 1023.0 / 2047.0) * 65536 * 255)), 0},
      {{GMAP_LINEAR, 500, 0}, 255 * 65536, 255 * 65536, 0},
      {{GMAP_LINEAR, 0, 1000}, 255 * 65536, 255 * 65536, 255 * 65536},
  };
  for (const Case& c : cases) {
    CGradeMapObj g;
    ASSERT_TRUE(g.Create(2048));
    g.setParam(c.p);
    EXPECT_EQ(g.MapTable()[0], c.first);
    EXPECT_EQ(g.MapTable()[1023], c.halfway);
    EXPECT_EQ(g.MapTable()[2047], c.last);
  }
}

TEST(PenTipTest, RadiusQuantisationAndRates) {
  const struct {
    double r;
    int32_t want;  // 16.16, 0 for a refused radius
  } quant[] = {{2.3, fx(2.25)}, {5.1, fx(5.0)}, {12.7, fx(12.5)}, {0.01, 4096}, {512.0, fx(512.0)}, {512.5, 0}};
  for (const auto& q : quant) {
    CGradeMapObj g;
    g.Create(2048);
    CPenShape s(&g);
    const bool ok = s.buildRound(fx(q.r));
    EXPECT_EQ(ok, q.want != 0) << q.r;
    EXPECT_EQ(s.isEnable(), ok) << q.r;
    if (ok) {
      EXPECT_EQ(s.Radius(), q.want) << q.r;
    }
  }
  const int32_t rates[][2] = {{1, 2}, {2, 2}, {3, 3}, {4, 5}, {6, 5}, {7, 4}, {8, 2}, {25, 2}, {26, 1}, {49, 1}, {50, 1}};
  for (const auto& r : rates) EXPECT_EQ(calcRate(r[0]), r[1]) << r[0];
}

TEST(PenTipTest, NewShapeAndRoundTipGeometry) {
  CGradeMapObj g;
  g.Create(2048);
  CPenShape s(&g);
  EXPECT_TRUE(s.isEnable());
  EXPECT_EQ(s.Radius(), 4096);
  EXPECT_EQ(s.ISize(), (sSize{1, 1}));
  EXPECT_EQ(s.Rate(), 2);
  ASSERT_TRUE(s.buildRound(fx(2.25)));
  EXPECT_EQ(s.ISize(), (sSize{5, 5}));
  EXPECT_EQ(s.Rate(), 5);
  EXPECT_EQ(s.Center(), (TPoint{fx(2.5), fx(2.5)}));
  // The centre reads full strength, a pixel three away reads nothing.
  EXPECT_EQ(s.getValueCenter(0, 0), 255 * 65536);
  EXPECT_EQ(s.getValueCenter(fx(3.0), 0), 0);
}

TEST(PenTipTest, SquareCoverageOnTheRim) {
  // A pixel centred on the circle at 45 degrees is cut through its diagonal.
  const int32_t d = fx(5.0), c = int32_t(std::lround(5.0 / std::sqrt(2.0) * 65536));
  EXPECT_EQ(squareCoverage(c, c, d, d, 32768, 32768), 32768);
  // Straight down the axis: half the pixel lies within radius 5 when its centre is at 5.
  EXPECT_EQ(squareCoverage(0, d, d, d, 32768, 32768), 32768);
  EXPECT_EQ(squareCoverage(0, fx(2.0), fx(2.0), d, 32768, 32768), 65536);
  EXPECT_EQ(squareCoverage(0, fx(7.0), fx(7.0), d, 32768, 32768), 0);
}

TEST(PenTipTest, AntiAliasOffTakesTheWholeDab) {
  SPenAttr a{1};
  EXPECT_EQ(applyAntiOff(a, 1), 255 * 65536);
  EXPECT_EQ(applyAntiOff(a, 0), 0);
}

// ---- exact per-dab coverage ------------------------------------------------------------------

TEST(PenCoverageTest, SpansOfOneRow) {
  int32_t row[8] = {};
  EXPECT_EQ(spanCoverage(row, 1, 8, fx(2.25), fx(2.75), 65536), 1);
  EXPECT_EQ(row[0], 32768);
  int32_t row2[8] = {};
  EXPECT_EQ(spanCoverage(row2, 1, 8, fx(2.25), fx(5.5), 65536), 4);
  EXPECT_EQ(row2[0], 49152);
  EXPECT_EQ(row2[1], 65536);
  EXPECT_EQ(row2[2], 65536);
  EXPECT_EQ(row2[3], 32768);
  int32_t row3[8] = {};
  EXPECT_EQ(spanCoverage(row3, 1, 2, fx(2.25), fx(5.5), 65536), 2);  // room for two cells only
  EXPECT_EQ(row3[2], 0);
}

TEST(PenCoverageTest, SmallCircles) {
  for (bool rows : {true, false}) {
    SFxMap m;
    m.resize(2, 2);
    const SCoverOrigin o = circleArea(m, fx(10.0), fx(10.0), fx(1.0), rows);
    EXPECT_EQ(o.ox, 1);
    EXPECT_EQ(o.oy, 1);
    for (int32_t v : m.v) EXPECT_EQ(v, 56756);
  }
  SFxMap m;
  m.resize(3, 3);
  circleArea(m, fx(10.5), fx(10.5), fx(1.0), true);
  EXPECT_EQ(m.at(0, 0), 0);
  EXPECT_EQ(m.at(0, 1), 32768);
  EXPECT_EQ(m.at(1, 1), 65536);
  EXPECT_EQ(m.at(2, 1), 32768);
  EXPECT_EQ(m.at(1, 2), 0);
  SFxMap t;
  t.resize(2, 2);
  const SCoverOrigin o = circleArea(t, fx(10.5), fx(10.5), fx(0.3), true);
  EXPECT_EQ(o.oy, 0);
  EXPECT_EQ(t.at(0, 0), fxMul(fx(0.6), 32768));
  EXPECT_EQ(t.at(0, 1), 0);
}

TEST(PenCoverageTest, RadiusValues) {
  SFxMap m;
  m.resize(5, 5);
  circleRadius(m, fx(12.5), fx(12.5), fx(2.0), true);
  EXPECT_EQ(m.at(2, 2), 0);  // the centre's cell
  // Pixel centres inside, the last cell half-way between its left edge and the rim.
  EXPECT_EQ(m.at(3, 2), 32768);
  EXPECT_EQ(m.at(4, 2), 57344);
  SFxMap e;
  e.resize(9, 9);
  const SEllipseParam ep = makeEllipseParam(4.0f, 50, 30);
  ellipseRadius(e, fx(10.5), fx(10.5), ep, true);
  for (int32_t v : e.v) EXPECT_LE(v, 65536);
}

// A dab at a whole-pixel position reads its own pixel's cell, as one half a pixel off does.
TEST(PenCoverageTest, PerDabMapIsReadAtItsOwnPixels) {
  CGradeMapObj g;
  g.Create(2048);
  g.setParam({GMAP_LINEAR, 0, 1000});
  CPenShape s(&g);
  s.switchAreaMap(true);
  for (double c : {10.0, 10.25}) {
    ASSERT_TRUE(s.makeCircleMap(fx(c), fx(c), true, fx(1.0)));
    SFxMap ref;
    ref.resize(3, 3);
    const int32_t L = int32_t(std::floor(c - 1.0));
    circleArea(ref, fx(c), fx(c), fx(1.0), true);
    for (int32_t y = L; y < L + 3; ++y)
      for (int32_t x = L; x < L + 3; ++x) {
        const int32_t got = s.getValueCenter(x * 65536 + 32768 - fx(c), y * 65536 + 32768 - fx(c));
        EXPECT_EQ(got, int32_t((int64_t(255 * 65536) * ref.at(x - L, y - L)) >> 16)) << c << " " << x << "," << y;
      }
  }
}

// Every area map against a supersampled double-precision reference of the same model.
TEST(PenCoverageTest, AgreesWithSupersampledReference) {
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> pos(5.0, 40.0), rad(0.3, 12.0), er(2.0, 12.0);
  std::uniform_int_distribution<int32_t> flat(30, 100), deg(-180, 180), dir(0, 1);
  std::ostringstream in;
  for (int32_t k = 0; k < 1000; ++k) {
    const bool circle = k % 2 == 0;
    const int32_t cx = fx(pos(rng)), cy = fx(pos(rng));
    const int32_t r = fx(circle ? rad(rng) : er(rng));
    const int32_t f = circle ? 100 : flat(rng), d = circle ? 0 : deg(rng);
    const bool rows = dir(rng) == 1;
    SEllipseParam e{};
    int32_t ex = r, ey = r;
    if (!circle) {
      e = makeEllipseParam(float(r) / 65536.0f, f, d);
      ex = roundEvenSat(e.w * 65536.0f);
      ey = roundEvenSat(e.h * 65536.0f);
    }
    const int32_t W = fxCeil(cx + ex) - fxFloor(cx - ex), H = fxCeil(cy + ey) - fxFloor(cy - ey);
    SFxMap m;
    ASSERT_TRUE(m.resize(W, H));
    if (circle)
      circleArea(m, cx, cy, r, rows);
    else
      ellipseArea(m, cx, cy, e, rows);
    in << (circle ? "circle " : "ellipse ") << cx << ' ' << cy << ' ' << r << ' ' << f << ' ' << d << ' '
       << (rows ? 1 : 0) << ' ' << W << ' ' << H << '\n';
    for (int32_t v : m.v) in << v << ' ';
    in << '\n';
  }
  const std::string dataPath = zvtest::tempPath("coverage_cases.txt");
  FILE* f = std::fopen(dataPath.c_str(), "w");
  ASSERT_NE(f, nullptr);
  const std::string s = in.str();
  std::fwrite(s.data(), 1, s.size(), f);
  std::fclose(f);
  const std::string cmd = "/usr/bin/python3 " + std::string(ZV_CORPUS_DIR) + "/../brush/coverage_reference.py < " + dataPath;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  int32_t worst = -1;
  const int read = std::fscanf(p, "%d", &worst);
  pclose(p);
  std::remove(dataPath.c_str());
  ASSERT_EQ(read, 1);
  EXPECT_LT(worst, 65536 / 255);
}


// A nib whose picture is w x h pixels, solid (0) where solid(x, y) holds and empty (255)
// elsewhere, at flatness 100 % and angle deg.
std::unique_ptr<CPenShapeObj> pictureNib(int32_t w, int32_t h, bool (*solid)(int32_t, int32_t), int32_t deg = 0) {
  auto ch = std::make_unique<TChannel>(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) *ch->byteAt(x, y) = solid(x, y) ? 0 : 255;
  auto nib = std::make_unique<CPenShapeObj>();
  nib->setData(nullptr, nullptr, nullptr);
  EXPECT_TRUE(nib->attachImage(std::move(ch), true));
  SPenParam p = nib->getPenParam();
  p.degree = deg * 10;
  nib->setDataOnly(nullptr, &p, nullptr);
  return nib;
}

bool leftTwoColumns(int32_t x, int32_t) {
  return x < 2;
}

// The tip read one pixel at a time, p pixels right of the tip centre.
int32_t tipAt(const CPenShape& s, int32_t p, int32_t q = 0) {
  return s.getValueCenter(p * 65536, q * 65536);
}

TEST(PenTipTest, ImageTipPlacesThePictureOnThePixelGrid) {
  CGradeMapObj g;
  g.Create(2048);
  g.setParam({GMAP_LINEAR, 0, 1000});  // no fall-off: the data map is the covered share
  CPenShape s(&g);
  s.switchAreaMap(true);
  auto nib = pictureNib(5, 5, leftTwoColumns);
  ASSERT_EQ(nib->getZoomRate(), 100);
  ASSERT_TRUE(s.buildImage(nib.get(), false));
  // 5 x 5 pixels sampled 5 times per pixel; the picture lies on the map's own pixels.
  EXPECT_EQ(s.ISize(), (sSize{5, 5}));
  EXPECT_EQ(s.Rate(), 5);
  EXPECT_EQ(s.Center(), (TPoint{fx(2.5), fx(2.5)}));
  // The centre sample of map column 2 lies 3/65536 pixel left of the pixel centre (the
  // step 65536 div 5 = 13107 falls short): its one-pixel source window reaches 3/65536
  // into the solid column 1.
  const int32_t full = 255 * 65536;
  const int32_t want[] = {full, full, 255 * 3, 0, 0, 0};
  for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(tipAt(s, p - 2), want[p]) << p;
  EXPECT_EQ(tipAt(s, -3), 0);  // outside the map

  // At zoom 200 the map is 11 pixels at rate 2 with its centre at 5.5, and the picture
  // origin lies at centre + requested - laid-out half width = 3.0 picture pixels: map
  // pixel q reads the picture over [0.5q + 0.375, 0.5q + 0.875]. Pixel 3 takes a quarter
  // pixel of solid column 1 and three quarters of the empty column 2.
  ASSERT_TRUE(nib->changeZoom(200));
  ASSERT_TRUE(s.buildImage(nib.get(), false));
  EXPECT_EQ(s.ISize(), (sSize{11, 11}));
  EXPECT_EQ(s.Rate(), 2);
  const int32_t want200[] = {full, full, full, 255 * 16384, 0};
  for (int32_t q = 0; q < 5; ++q) EXPECT_EQ(tipAt(s, q - 5), want200[q]) << q;
}

TEST(PenTipTest, ImageTipTurnsWithTheNibAndRebuildsOnlyOnChange) {
  CGradeMapObj g;
  g.Create(2048);
  g.setParam({GMAP_LINEAR, 0, 1000});
  CPenShape s(&g);
  s.switchAreaMap(true);
  // A 7 x 5 picture whose two left columns are solid, turned by 90 degrees: the map
  // stands 5 wide and 7 tall, and the solid columns become the top rows. The top row's
  // sample reads the picture over [0.125, 1.125] (sampled 4 times a pixel, the window
  // one pixel wide around 2.875 pixels above the centre, the origin at 3.5).
  auto nib = pictureNib(7, 5, leftTwoColumns, 90);
  ASSERT_EQ(nib->getZoomRate(), 100);
  ASSERT_TRUE(s.buildImage(nib.get(), false));
  EXPECT_EQ(s.ISize(), (sSize{5, 7}));
  EXPECT_EQ(s.Rate(), 4);
  EXPECT_EQ(s.Center(), (TPoint{fx(2.5), fx(3.5)}));
  for (int32_t p = -2; p <= 2; ++p) {
    EXPECT_EQ(tipAt(s, p, -3), 255 * 65536) << p;
    EXPECT_EQ(tipAt(s, p, 3), 0) << p;
  }
  // A nib without a picture builds nothing.
  CPenShapeObj plain;
  plain.setData(nullptr, nullptr, nullptr);
  EXPECT_FALSE(s.buildImage(&plain, true));
  EXPECT_FALSE(s.isEnable());
}

}  // namespace
}  // namespace zvt_brush_PenTip_test
}  // namespace zv
