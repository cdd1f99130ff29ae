// The five blitters against a scalar model that converts every view pixel on its own
// (no incremental walk, no run split), and against hand-computed values of the
// scales and colours the view is known for.
#include "docview/ViewBlit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pixels/TTC.h"

namespace zvt_docview_ViewBlit_test {

using namespace zv;

namespace {

// Counts from the low end: i = 0 is the lowest eight bits, i = 3 the alpha that over() takes with
// p >> 24.
uint32_t byteOf(uint32_t c, int i) {
  return (c >> (8 * i)) & 0xFF;
}

// A paper level with structure in every channel, alpha included.
void fillPattern(TMTC& img, bool transparent) {
  // A fixed seed gives the same picture on every run, so a mismatch can be reproduced.
  uint32_t s = 12345;
  for (int32_t y = 0; y < img.height(); ++y)
    for (int32_t x = 0; x < img.width(); ++x) {
      // A linear congruential step, wrapping modulo 2^32. The low bits of such a sequence repeat
      // quickly, so red and alpha are taken from bits 16 and up.
      s = s * 134775813u + 1;
      uint32_t a = transparent ? (s >> 24) : 255;
      // Random alpha alone would seldom be exactly 0; every seventh diagonal makes sure that fully
      // transparent pixels occur.
      if (transparent && (x + y) % 7 == 0) a = 0;
      // 13 here and 29 below are odd, so the bytes repeat only after 256 columns or rows, and a
      // sample taken one pixel off changes the colour.
      img.pixel(x, y)->B = uint8_t(x * 13);
      img.pixel(x, y)->G = uint8_t(y * 29);
      img.pixel(x, y)->R = uint8_t(s >> 16);
      img.pixel(x, y)->A = uint8_t(a);
    }
}

// Works out the expected colour of one view pixel from nothing but its column and row, in 64-bit
// units of 1/32768 source pixel. expect() picks the formula for a blitter, and each formula gets
// its position from X() and Y(). The source is held by reference and must outlive the model; the
// walk is a copy.
struct Model {
  const TMTC& src;
  SViewWalk w;
  // Takes the distance from the view centre, mirrors it, then turns and scales it; o is added last
  // and shifts the sample within the view pixel. With vw = 61, column 30 is the centre and gives u
  // = 0.
  int64_t X(int32_t col, int32_t row, int64_t o) const {
    int64_t u = col - w.vw / 2;
    // The mirroring comes before the turn; done after it, a flipped view would turn the other way.
    if (w.flip) u = -u;
    const int64_t r = row - w.vh / 2;
    return u * w.k - r * w.s + w.cx + o;
  }
  int64_t Y(int32_t col, int32_t row, int64_t o) const {
    int64_t u = col - w.vw / 2;
    if (w.flip) u = -u;
    const int64_t r = row - w.vh / 2;
    return u * w.s + r * w.k + w.cy + o;
  }
  // Squares are 8 source pixels wide. The shift rounds down, so the pattern goes on past the
  // paper's edge: x = -1 lies in square -1, not in square 0.
  uint32_t checkerOfPixel(int64_t x, int64_t y) const { return w.colors.checker[((x >> 3) + (y >> 3)) & 1]; }
  // Blends p over the checker colour by p's alpha and keeps the checker's own alpha. Multiplying
  // by 32897 and shifting by 23 is an exact division by 255 for sums up to 255 x 255: 200 at alpha
  // 128 over 100 gives 38300, hence 150.
  static uint32_t over(uint32_t p, uint32_t ch) {
    const uint32_t a = p >> 24;
    uint32_t out = ch & 0xFF000000u;
    for (int i = 0; i < 3; ++i)
      out |= (((byteOf(p, i) * a + byteOf(ch, i) * (255 - a)) * 32897u) >> 23) << (8 * i);
    return out;
  }
  bool in(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < w.W && y < w.H; }
  // Each pixel is blended with its own checker square before any weighting. Off the paper, the
  // checker variant yields the bare square and the opaque one the background, so paper edges fade
  // into different colours.
  uint32_t neighbour(int64_t x, int64_t y, bool checker) const {
    if (checker)
      return in(x, y) ? over(src.getColor(int32_t(x), int32_t(y)), checkerOfPixel(x, y))
                      : checkerOfPixel(x, y);
    return in(x, y) ? src.getColor(int32_t(x), int32_t(y)) : w.colors.background;
  }

  uint32_t nearest(int32_t col, int32_t row, bool canvas) const {
    const int64_t X = this->X(col, row, w.b / 2), Y = this->Y(col, row, w.b / 2);
    // Tested before the shift to whole pixels, so that getColor is never asked for a pixel off the
    // paper.
    if (X < 0 || Y < 0 || X >= int64_t(w.W) * 32768 || Y >= int64_t(w.H) * 32768) return w.colors.background;
    const uint32_t p = src.getColor(int32_t(X >> 15), int32_t(Y >> 15));
    // Shifting by 18 is 15 for the whole pixel and 3 for the square of 8, the same squares as in
    // checkerOfPixel().
    return canvas ? p : over(p, w.colors.checker[((X >> 18) + (Y >> 18)) & 1]);
  }
  // Mixes the four pixels whose centres surround the sample point, with weights in sixteenths per
  // axis.
  uint32_t bilinear(int32_t col, int32_t row, bool checker) const {
    const int64_t X = this->X(col, row, w.b / 2), Y = this->Y(col, row, w.b / 2);
    const int64_t WX = int64_t(w.W) * 32768, HY = int64_t(w.H) * 32768;
    // The picture reaches half a pixel past its edge. At X = -16383 column 0 still has a weight of
    // 1/16; at -16384 all of it would lie on column -1.
    if (X < -16383 || X >= WX + 16384 || Y < -16383 || Y >= HY + 16384) return w.colors.background;
    // Pixel centres lie at half positions, hence the 16384. An integer division would round
    // towards zero and pick the wrong column left of the first centre.
    const int64_t xl = int64_t(std::floor((X - 16384) / 32768.0)),
                  yt = int64_t(std::floor((Y - 16384) / 32768.0));
    // The share of the left column and upper row. X = 40960 is 1.25 pixels: xl = 0 and wx = (32768
    // - 24576) / 2048 = 4, so 12 sixteenths go to column 1.
    const int64_t wx = (32768 - (X - 16384 - xl * 32768)) / 2048,
                  wy = (32768 - (Y - 16384 - yt * 32768)) / 2048;
    const uint32_t n[4] = {neighbour(xl, yt, checker), neighbour(xl + 1, yt, checker),
                           neighbour(xl, yt + 1, checker), neighbour(xl + 1, yt + 1, checker)};
    const int64_t wt[4] = {wx * wy, (16 - wx) * wy, wx * (16 - wy), (16 - wx) * (16 - wy)};
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
      int64_t s = 0;
      for (int j = 0; j < 4; ++j) s += byteOf(n[j], i) * wt[j];
      // The four weights add up to 256, so the quotient stays within a byte; it is cut off, not
      // rounded.
      out |= uint32_t(s / 256) << (8 * i);
    }
    return out;
  }
  // Weights the pixels by the area that a square footprint of side b covers, starting at X, Y
  // rather than centred there. The four neighbours suffice as long as b is at most 32768, when a
  // footprint touches no more than two columns and two rows.
  uint32_t cover(int32_t col, int32_t row, bool checker) const {
    const int64_t b = w.b;
    const int64_t X = this->X(col, row, 0), Y = this->Y(col, row, 0);
    const int64_t WX = int64_t(w.W) * 32768, HY = int64_t(w.H) * 32768;
    // At X = 1 - b the footprint's last unit just touches column 0; one less and it misses the
    // paper.
    if (X < 1 - b || X >= WX || Y < 1 - b || Y >= HY) return w.colors.background;
    // Finds the shift that leaves at most 8 cells along a side: 21845 >> 11 is 10, still too many,
    // so q = 12 and Q = 5.
    int q = 1;
    while ((b >> q) > 8) ++q;
    const int64_t Q = b >> q, R = Q * Q;
    const int64_t m = std::llround(65536.0 / double(R));
    const int64_t xl = int64_t(std::floor(X / 32768.0)), yt = int64_t(std::floor(Y / 32768.0));
    const int64_t xr = int64_t(std::floor((X + b - 1) / 32768.0)),
                  yb = int64_t(std::floor((Y + b - 1) / 32768.0));
    // Cells belonging to the left column, or all of them when no edge is crossed. With b = 21845
    // and X = 20000, 12768 units lie before the edge, and 12768 >> 12 gives 3 cells of 5.
    const int64_t u = xr > xl ? (xr * 32768 - X) >> q : Q;
    const int64_t t = yb > yt ? (yb * 32768 - Y) >> q : Q;
    // Also taken when the footprint crosses an edge by less than a cell: X = 11923 has 20845 units
    // on the left, which still count as 5 cells.
    if (u == Q && t == Q) return neighbour(xl, yt, checker);
    const uint32_t n[4] = {neighbour(xl, yt, checker), neighbour(xl + 1, yt, checker),
                           neighbour(xl, yt + 1, checker), neighbour(xl + 1, yt + 1, checker)};
    const int64_t wt[4] = {u * t, (Q - u) * t, u * (Q - t), (Q - u) * (Q - t)};
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
      // Half the cell count makes the division below round to nearest.
      int64_t s = R / 2;
      for (int j = 0; j < 4; ++j) s += byteOf(n[j], i) * wt[j];
      // m stands in for a division by R. For R = 25 it is 2621, and a full 255 gives (6375 + 12) x
      // 2621 >> 16 = 255.
      out |= uint32_t(std::clamp<int64_t>((s * m) >> 16, 0, 255)) << (8 * i);
    }
    return out;
  }
  // Only nearest looks at canvas; for the others the kind itself settles whether the checkerboard
  // is used.
  uint32_t expect(eViewBlitter k, int32_t col, int32_t row, bool canvas) const {
    switch (k) {
      case eViewBlitter::nearest:
        return nearest(col, row, canvas);
      case eViewBlitter::minifyOpaque:
        return bilinear(col, row, false);
      case eViewBlitter::minifyChecker:
        return bilinear(col, row, true);
      case eViewBlitter::magnifyOpaque:
        return cover(col, row, false);
      case eViewBlitter::magnifyChecker:
        return cover(col, row, true);
    }
    return 0;
  }
};

// Calls the blitter directly, so that a kind also runs at scales where chooseBlitter() would take
// another.
void runBlitter(eViewBlitter k, TMTC& dst, const sBox& box, const SViewWalk& w, bool canvas) {
  switch (k) {
    case eViewBlitter::nearest:
      SimpleZoomRot(dst, box, w, canvas);
      break;
    case eViewBlitter::minifyOpaque:
      smoothMinifyOpaque(dst, box, w);
      break;
    case eViewBlitter::minifyChecker:
      smoothMinifyChecker(dst, box, w);
      break;
    case eViewBlitter::magnifyOpaque:
      smoothMagnifyOpaque(dst, box, w);
      break;
    case eViewBlitter::magnifyChecker:
      smoothMagnifyChecker(dst, box, w);
      break;
  }
}

// Scale 36000 is 100 %, so 360 units make one percent.
TViewGeometry viewOf(sSize paper, sSize viewport, int32_t scale, float deg, bool flip) {
  TViewGeometry g;
  g.FPaperSize = paper;
  g.FViewportSize = viewport;
  g.FViewFlipHorizontal = flip;
  g.SetViewDegree(deg);
  g.MoveToCenter();
  g.ChangeZoom(scale);
  return g;
}

}  // namespace

TEST(ViewBlit, EveryBlitterMatchesTheScalarModel) {
  const struct {
    int32_t scale;
    float deg;
    bool flip;
  } views[] = {{36000, 0, false},  {54000, 30, true}, {144000, -75, false}, {24000, 12, true},
               {9000, 200, false}, {18000, 90, true}, {1152000, 45, false}, {1125, -30, true}};
  const eViewBlitter kinds[] = {eViewBlitter::nearest, eViewBlitter::minifyOpaque,
                                eViewBlitter::minifyChecker, eViewBlitter::magnifyOpaque,
                                eViewBlitter::magnifyChecker};
  for (const auto& v : views) {
    // Odd view sizes make the halving in X() and Y() drop a remainder, which the blitters must do
    // alike.
    const TViewGeometry g = viewOf({70, 53}, {61, 47}, v.scale, v.deg, v.flip);
    // The source has to be as large as the level the geometry picks for this zoom, not as large as
    // the paper.
    const int32_t level = g.GetImageIndex();
    const sSize ls = g.levelSize(level);
    TTC src(ls.x, ls.y, false);  // bottom-up, as the merged images are
    fillPattern(src, true);
    const SViewWalk w = SViewWalk::of(g, src, {});
    const Model model{src, w};
    for (eViewBlitter k : kinds) {
      for (bool canvas : {true, false}) {
        // The other kinds ignore canvas, so a second round would only repeat the first.
        if (k != eViewBlitter::nearest && !canvas) continue;
        TMTC dst(61, 47);
        // A marker colour: pixels outside the box must still hold it afterwards, which shows any
        // write past the box.
        dst.fillAll(0x12345678u);
        const sBox box{3, 2, 50, 41};
        runBlitter(k, dst, box, w, canvas);
        // Reports no more than three mismatches per image; bad rises only on a mismatch, as the
        // comparison comes first.
        int bad = 0;
        for (int32_t y = 0; y < 47; ++y)
          for (int32_t x = 0; x < 61; ++x) {
            const bool inBox = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
            const uint32_t want = inBox ? model.expect(k, x, y, canvas) : 0x12345678u;
            if (dst.getColor(x, y) != want && bad++ < 3)
              ADD_FAILURE() << "blitter " << int(k) << " scale " << v.scale << " deg " << v.deg << " flip "
                            << v.flip << " at " << x << "," << y << ": " << std::hex << dst.getColor(x, y)
                            << " want " << want;
          }
      }
    }
  }
}

TEST(ViewBlit, ChoiceOfBlitter) {
  const struct {
    int32_t scale;
    float deg;
    bool smooth, aa, canvas;
    eViewBlitter want;
  } cases[] = {
      {72000, 0, true, true, true, eViewBlitter::nearest},        // 200 %: exact squares
      {54000, 0, true, true, true, eViewBlitter::magnifyOpaque},  // 150 %
      {54000, 0, true, true, false, eViewBlitter::magnifyChecker},
      {24000, 0, true, true, true, eViewBlitter::minifyOpaque},    // 66.7 %: level 0 at 0.667
      {12000, 0, true, true, false, eViewBlitter::minifyChecker},  // 33.3 %: level 1 at 0.667
      {18000, 90, true, true, true, eViewBlitter::nearest},        // 50 % at a quarter turn
      {36000, 30, true, true, true, eViewBlitter::magnifyOpaque},  // rotated 1:1
      {54000, 0, false, true, true, eViewBlitter::nearest},        // smooth zoom off
      {54000, 0, true, false, true, eViewBlitter::nearest},        // interactive change
  };
  // Whole zoom steps at quarter turns stay nearest even with both switches on, and either switch
  // off forces nearest at 150 %. canvas only selects between the opaque and checker variants.
  for (const auto& c : cases) {
    const TViewGeometry g = viewOf({100, 100}, {50, 50}, c.scale, c.deg, false);
    EXPECT_EQ(chooseBlitter(g, c.smooth, c.aa, c.canvas), c.want) << c.scale << " " << c.deg;
  }
}

TEST(ViewBlit, CoverageQuantisation) {
  const TViewGeometry g150 = viewOf({100, 100}, {50, 50}, 54000, 0, false);
  // 32768 / 1.5 = 21845.33, cut to a whole number.
  EXPECT_EQ(g150.viewPixelStep(), 21845);
  EXPECT_EQ(coverQuant(21845).Q, 5);
  const TViewGeometry g400 = viewOf({100, 100}, {50, 50}, 144000, 0, false);
  EXPECT_EQ(g400.viewPixelStep(), 8192);
  EXPECT_EQ(coverQuant(8192).Q, 8);
  // A uniform area keeps its value wherever a footprint crosses pixel edges.
  for (int32_t b = 1024; b <= 32768; b += 97) {
    const SCoverQuant q = coverQuant(b);
    // A flat colour v fills all R cells, so the sum is v x R; scaling it back must return v
    // exactly, or flat areas would show lines at pixel edges.
    for (int64_t v : {0, 1, 128, 254, 255}) EXPECT_EQ(((v * q.R + q.e) * q.m) >> 16, v) << b;
  }
}

TEST(ViewBlit, TwoHundredPercentDrawsExactSquares) {
  TMTC src(16, 16);
  fillPattern(src, false);
  const TViewGeometry g = viewOf({16, 16}, {32, 32}, 72000, 0, false);
  TMTC dst(32, 32);
  ASSERT_TRUE(StretchZoomRot(dst, nullptr, g, &src, true, true, true));
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      ASSERT_EQ(dst.getColor(x, y), src.getColor(x / 2, y / 2)) << x << "," << y;
}

TEST(ViewBlit, TransparentCanvasShowsTheCheckerboard) {
  TMTC src(64, 64);
  src.fillAll(0x00000000u);
  const TViewGeometry g = viewOf({64, 64}, {128, 128}, 144000, 0, false);  // 400 %
  TMTC dst(128, 128);
  ASSERT_TRUE(StretchZoomRot(dst, nullptr, g, &src, true, true, false));
  // The view centre is the paper centre, (32, 32): 64 view pixels up and left of it
  // is level pixel 16, the start of a checker square 32 view pixels wide.
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      // Level pixel 16 lies in square 2, an even one, so squares counted from the view's corner
      // have the same parity as those counted from the paper's.
      const int32_t sq = ((x / 32) + (y / 32)) & 1;
      ASSERT_EQ(dst.getColor(x, y) & 0xFFFFFF, sq ? 0xE0E0E0u : 0xC8C8C8u) << x << "," << y;
    }
  // At 50 % (level 1 drawn 1:1) the squares are 8 view pixels.
  TMTC lvl1(32, 32);
  lvl1.fillAll(0);
  const TViewGeometry h = viewOf({64, 64}, {32, 32}, 18000, 0, false);
  TMTC d2(32, 32);
  StretchZoomRot(d2, nullptr, h, &lvl1, true, true, false);
  EXPECT_EQ(d2.getColor(0, 0), d2.getColor(7, 7));
  EXPECT_NE(d2.getColor(7, 0), d2.getColor(8, 0));
}

TEST(ViewBlit, OutsideThePaperIsBackgroundInEveryBlitter) {
  TMTC src(10, 10);
  fillPattern(src, false);
  for (int32_t scale : {36000, 54000, 24000, 144000}) {
    for (bool canvas : {true, false}) {
      // Even at 400 % the paper is 40 view pixels wide, about 28 from centre to corner, so the
      // corners of a 100-pixel view stay outside at any angle.
      const TViewGeometry g = viewOf({10, 10}, {100, 100}, scale, 10, false);
      TMTC dst(100, 100);
      StretchZoomRot(dst, nullptr, g, &src, true, true, canvas);
      EXPECT_EQ(dst.getColor(0, 0), 0xFFCCCCCCu) << scale;
      EXPECT_EQ(dst.getColor(99, 99), 0xFFCCCCCCu) << scale;
    }
  }
  // No paper: the whole view is background.
  TViewGeometry g = viewOf({0, 0}, {20, 20}, 36000, 0, false);
  TMTC dst(20, 20);
  // With an empty paper a null source is accepted, and the call still fills the view and reports
  // success.
  EXPECT_TRUE(StretchZoomRot(dst, nullptr, g, nullptr, true, true, true));
  EXPECT_EQ(dst.getColor(10, 10), 0xFFCCCCCCu);
}

TEST(ViewBlit, RotatedViewsDrawnInTilesEqualOnePass) {
  const TViewGeometry g = viewOf({300, 260}, {211, 173}, 54000, 30, true);
  TTC src(300, 260, false);
  fillPattern(src, false);
  const SViewWalk w = SViewWalk::of(g, src, {});
  TMTC whole(211, 173), tiled(211, 173);
  const sBox box{5, 3, 200, 165};
  // The reference is one direct call. It must be the blitter that StretchZoomRot chooses for this
  // view, so a change of scale or angle above may call for another one here.
  smoothMagnifyOpaque(whole, box, w);
  ASSERT_TRUE(StretchZoomRot(tiled, &box, g, &src, true, true, true));
  for (int32_t y = box.y; y < box.y + box.h; ++y)
    for (int32_t x = box.x; x < box.x + box.w; ++x)
      ASSERT_EQ(tiled.getColor(x, y), whole.getColor(x, y)) << x << "," << y;
}

}  // namespace zvt_docview_ViewBlit_test
