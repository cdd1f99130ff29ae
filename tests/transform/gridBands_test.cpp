// The ripmap grids are filled in bands of rows so that a stop is answered between bands;
// the bands must store exactly what one call over all rows stores, for the 32-bit grids
// and the 8-bit ones, wherever the region starts and ends against the band boundaries.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ZvTest.h"
#include "pixels/vchMask.h"
#include "pixels/vtcReduce.h"
#include "transform/transformRenderCommon.h"

namespace zv {
namespace zvt_transform_gridBands_test {
namespace {

using trender::bandedRows;
using trender::reduceGrid;

// A grid of XC x YC levels over a w x h level 0 (each level half the one before, rounded up).
template <class Img>
std::vector<std::unique_ptr<Img>> makeGrid(int32_t w, int32_t h, int32_t XC, int32_t YC) {
  std::vector<std::unique_ptr<Img>> g(size_t(XC * YC));
  for (int32_t v = 0, lh = h; v < YC; ++v, lh = (lh + 1) / 2)
    for (int32_t u = 0, lw = w; u < XC; ++u, lw = (lw + 1) / 2) g[size_t(v * XC + u)] = std::make_unique<Img>(lw, lh);
  return g;
}

// Level 0: noise with transparent and uniform patches, so that the reductions meet
// uncommitted blocks, zero alpha and partial pairs.
template <class Img>
void fillLevel0(Img& L0, uint64_t seed) {
  zvtest::TestRng rng(seed);
  for (int32_t y = 0; y < L0.Height(); ++y)
    for (int32_t x = 0; x < L0.Width(); ++x) {
      const bool flat = (x / 40 + y / 70) % 5 == 0, clear = (x / 23 + y / 31) % 7 == 0;
      const uint32_t c = flat ? 0xC0336699u : clear ? 0x00FFFFFFu : uint32_t(rng.next());
      L0.setPixel(x, y, c);
    }
}

template <class Img>
std::vector<uint32_t> pixelsOf(Img& img) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < img.Height(); ++y)
    for (int32_t x = 0; x < img.Width(); ++x) v.push_back(img.getColor(x, y));
  return v;
}

struct GridCase {
  const char* name;
  int32_t w, h;
  sRect r0;  // the region of level 0 that holds the source
};

// Starts and ends on, before and after the 256-row boundaries, off the top, past the bottom.
const GridCase kGridCases[] = {
    {"whole", 700, 600, {0, 0, 700, 600}},
    {"off the top and left", 650, 777, {-5, -37, 641, 770}},
    {"a row before a boundary", 520, 1030, {3, 255, 517, 1024}},
    {"ends on a boundary", 300, 900, {0, 1, 300, 512}},
    {"past the bottom", 333, 530, {7, 100, 333, 700}},
    {"one band", 90, 70, {1, 2, 88, 69}},
};

template <class Img, class Prep, class RX, class RY, class RXY>
void checkBandsMatchOneCall(Prep prep, RX rx, RY ry, RXY rxy) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    const int32_t XC = 5, YC = 4, U = XC - 1, V = YC - 1;
    auto banded = makeGrid<Img>(c.w, c.h, XC, YC), whole = makeGrid<Img>(c.w, c.h, XC, YC);
    fillLevel0(*banded[0], 3);
    fillLevel0(*whole[0], 3);
    int32_t asked = 0;
    ASSERT_TRUE(reduceGrid(banded, XC, U, V, c.r0, prep, rx, ry, rxy, [&] { return ++asked < 0; }));
    // The same steps, each one call over its whole region.
    auto at = [&](int32_t u, int32_t v) -> Img& { return *whole[size_t(v * XC + u)]; };
    auto step = [&](int32_t u, int32_t v, int32_t fu, int32_t fv, auto reduce) {
      const sRect r = trender::levelRegion(c.r0, fu, fv);
      prep(at(u, v));
      reduce(at(u, v), at(fu, fv), &r);
    };
    for (int32_t u = 1; u <= U; ++u) step(u, 0, u - 1, 0, rx);
    for (int32_t v = 1; v <= V; ++v) step(0, v, 0, v - 1, ry);
    for (int32_t d = 1; d <= std::min(U, V); ++d) {
      step(d, d, d - 1, d - 1, rxy);
      for (int32_t v = d + 1; v <= V; ++v) step(d, v, d, v - 1, ry);
      for (int32_t u = d + 1; u <= U; ++u) step(u, d, u - 1, d, rx);
    }
    for (int32_t k = 0; k < XC * YC; ++k)
      EXPECT_EQ(pixelsOf(*banded[size_t(k)]), pixelsOf(*whole[size_t(k)])) << "level " << k % XC << "," << k / XC;
    if (c.h > 300) {
      EXPECT_GT(asked, XC * YC) << "the large steps are asked between bands too";
    }
  }
}

TEST(GridBands, ReductionInBandsStoresWhatOneCallStores) {
  {
    SCOPED_TRACE("32-bit");
    checkBandsMatchOneCall<CBlockVMTC>([](CBlockVMTC& l) { l.FillAll(0x00FFFFFFu); },
                                       [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceX32(d, s, r); },
                                       [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceY32(d, s, r); },
                                       [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceXY32(d, s, r); });
  }
  {
    SCOPED_TRACE("8-bit");
    checkBandsMatchOneCall<CBlockVCH>(
        [](CBlockVCH& l) {
          sBox a{0, 0, l.Width(), l.Height()};
          l.fillArea(a, 17);
        },
        [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceX(d, s, r); },
        [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceY(d, s, r); },
        [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceXY(d, s, r); });
  }
}

// A stop is answered at the next band, with no further reduction.
TEST(GridBands, StopLeavesTheGridAtTheNextBand) {
  const int32_t XC = 4, YC = 4;
  for (const int32_t stopAt : {1, 2, 5, 9}) {
    SCOPED_TRACE(stopAt);
    auto g = makeGrid<CBlockVCH>(600, 1100, XC, YC);
    fillLevel0(*g[0], 5);
    int32_t asked = 0, reductions = 0, afterStop = 0;
    auto reduce = [&](CBlockVCH& d, CBlockVCH& s, const sRect* r) {
      ++reductions;
      if (asked >= stopAt) ++afterStop;
      mipmapReduceX(d, s, r);
    };
    const bool done = reduceGrid(
        g, XC, XC - 1, YC - 1, sRect{0, 0, 600, 1100}, [](CBlockVCH&) {}, reduce, reduce, reduce,
        [&] { return ++asked >= stopAt; });
    EXPECT_FALSE(done);
    EXPECT_EQ(asked, stopAt);
    EXPECT_EQ(afterStop, 0);
    EXPECT_EQ(reductions, stopAt - 1);
  }
}

// The copy of level 0 in bands of whole destination blocks stores what one copy stores,
// also where the destination place lies above or left of the level.
TEST(GridBands, CopyInBandsStoresWhatOneCopyStores) {
  CBlockVMTC src(420, 1000);
  fillLevel0(src, 9);
  CBlockVCH msrc(420, 1000);
  fillLevel0(msrc, 10);
  for (const TPoint at : {TPoint{0, 0}, TPoint{-3, -7}, TPoint{5, 250}, TPoint{11, 300}}) {
    SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
    const sBox box{4, 9, 400, 980};
    CBlockVMTC a(430, 1100), b(430, 1100);
    a.FillAll(0x00FFFFFFu);
    b.FillAll(0x00FFFFFFu);
    int32_t bands = 0;
    ASSERT_TRUE(bandedRows(at.y, box.h, a.BlockUnitSize(), [] { return false; }, [&](int32_t j, int32_t n) {
      ++bands;
      sPos p{at.x, at.y + j};
      sBox s{box.x, box.y + j, box.w, n};
      a.copyArea(src, p, s);
    }));
    sPos p{at.x, at.y};
    sBox s = box;
    b.copyArea(src, p, s);
    EXPECT_EQ(pixelsOf(a), pixelsOf(b));
    EXPECT_GT(bands, 2);

    CBlockVCH ma(430, 1100), mb(430, 1100);
    ASSERT_TRUE(bandedRows(at.y, box.h, ma.BlockUnitSize(), [] { return false; }, [&](int32_t j, int32_t n) {
      ma.copyArea(msrc, sPos{at.x, at.y + j}, sBox{box.x, box.y + j, box.w, n}, false);
    }));
    mb.copyArea(msrc, sPos{at.x, at.y}, box, false);
    EXPECT_EQ(pixelsOf(ma), pixelsOf(mb));
  }
}

}  // namespace
}  // namespace zvt_transform_gridBands_test
}  // namespace zv
