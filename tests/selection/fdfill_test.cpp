/*
 * Checks the range queue and the two flood fillers on small pictures whose filled area can be
 * worked out by hand. A fill test hands a picture or an 8-bit view and an output channel to a
 * filler, sets options such as setAntiAlias first, calls FloodFill with a seed and reads the
 * output, where 255 is a filled pixel. The last test instead compares two runs over the same
 * generated picture. Pictures made through the solid macro stay in the shared solidOwner, so tests
 * can hold plain references to them.
 */
#include "selection/fdfill.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pixels/mask2.h"
#include "pixels/vch.h"

namespace zvt_selection_fdfill_test {

using namespace zv;

namespace {

std::unique_ptr<TMTC> solidImg(int32_t w, int32_t h, uint32_t c) {
  auto t = std::make_unique<TMTC>(w, h);
  t->fillAll(c);
  return t;
}
#define solid(w, h, c) (*solidOwner.emplace_back(solidImg(w, h, c)))
// Holding pointers keeps earlier references valid when the vector grows, since only the pointers
// move and not the pictures.
std::vector<std::unique_ptr<TMTC>> solidOwner;

int32_t countValue(const TChannel& ch, uint8_t v) {
  int32_t n = 0;
  for (int32_t y = 0; y < ch.height(); ++y)
    for (int32_t x = 0; x < ch.width(); ++x) n += *ch.byteAt(x, y) == v;
  return n;
}

}  // namespace

TEST(FloodFillQueue, CompactsThenGrowsAndKeepsOrder) {
  CFloodFillRangeQueue q(2);
  for (int32_t i = 0; i < 50; ++i) {
    SFloodFillRange r;
    CFloodFillRangeQueue::InitRange(r, i, i, i);
    q.Enqueue(r);
    // Taking one range out for every three put in leaves free room at the front while the queue
    // keeps growing, so both ways of making room come up.
    if (i % 3 == 0) {
      // The expression reduces to i / 3: at i = 6 it is 4 - 2 = 2, the third range put in.
      EXPECT_EQ(q.Dequeue().y, i / 3 * 2 - (i / 3)) << i;
    }
  }
  EXPECT_GE(q.Capacity(), q.Size());
  int32_t last = -1;
  while (!q.empty()) {
    const int32_t y = q.Dequeue().y;
    EXPECT_GT(y, last);
    last = y;
  }
  EXPECT_EQ(last, 49);
}

TEST(FloodFill, FullToleranceCrossesEveryColour) {
  const int32_t w = 300, h = 300;
  TMTC img(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      *img.pixel(x, y) = sBGRA::fromU32((x + y) & 1 ? 0xFF000000u : 0xFFFFFFFFu);
  TChannel out(w, h);
  // Neighbours differ by 255 in each colour channel, the widest step there is, so tolerance 255
  // must still accept it.
  CQLFloodFiller f(&img, nullptr, &out, {0, 0}, nullptr, 255);
  ASSERT_TRUE(f.FloodFill({5, 5}));
  EXPECT_EQ(countValue(out, 255), w * h);
  EXPECT_EQ(f.getVersion(), 0);
}

TEST(FloodFill, StartOutsideTheFillRangeIsRefused) {
  TMTC& img = solid(8, 6, 0xFF102030u);
  TChannel out(8, 6);
  CQLFloodFiller f(&img, nullptr, &out, {0, 0}, nullptr, 0);
  // x = 8 and y = 6 are the first positions past the picture, which pins the upper bounds as
  // exclusive.
  for (sPos p : {sPos{-1, 0}, sPos{8, 0}, sPos{0, 6}, sPos{3, -4}}) EXPECT_FALSE(f.FloodFill(p));
  EXPECT_EQ(countValue(out, 0), 48);
}

TEST(FloodFill, TransparentPixelsMatchWhateverTheirColour) {
  TMTC& img = solid(6, 1, 0x00FF0000u);
  *img.pixel(3, 0) = sBGRA::fromU32(0x0000FF00u);
  *img.pixel(5, 0) = sBGRA::fromU32(0x01000000u);
  TChannel out(6, 1);
  // At tolerance 0 pixel 3 still joins because its alpha is 0 like the seed's, while pixel 5 has
  // alpha 1 and stops the fill, leaving pixels 0 to 4.
  CQLFloodFiller f(&img, nullptr, &out, {0, 0}, nullptr, 0);
  ASSERT_TRUE(f.FloodFill({0, 0}));
  EXPECT_EQ(countValue(out, 255), 5);
  EXPECT_EQ(*out.byteAt(5, 0), 0);
}

TEST(FloodFill, EightBitViewAndOutputOffset) {
  TChannel view(5, 4);
  view.PixelFill(100);
  sBox wall{2, 0, 1, 4};
  view.fillBox(wall, 120);
  TChannel out(9, 8);
  // The wall differs from the seed by 20, above the tolerance of 10, so only columns 0 and 1 fill:
  // 2 * 4 = 8 pixels. The offset (3, 2) is added on writing, so view (1, 3) lands at output (4, 5)
  // and the wall's top at (5, 2).
  CQLFloodFiller f(nullptr, &view, &out, {3, 2}, nullptr, 10);
  ASSERT_TRUE(f.FloodFill({0, 0}));
  EXPECT_EQ(countValue(out, 255), 8);
  EXPECT_EQ(*out.byteAt(3, 2), 255);
  EXPECT_EQ(*out.byteAt(4, 5), 255);
  EXPECT_EQ(*out.byteAt(5, 2), 0);
}

// A selection larger than the paper (grown past its edges) is judged in paper
// coordinates: the fill stays inside it and reads nothing beyond its rows.
TEST(FloodFill, SelectionLargerThanThePaperLimitsTheFill) {
  const int32_t w = 20, h = 10;
  TMTC& img = solid(w, h, 0xFFFFFFFFu);
  CBlockVCH mask(w + 10, h + 10);  // view position (5, 5): paper (0, 0) is mask (5, 5)
  sBox all{0, 0, w + 10, h + 10};
  mask.fillArea(all, 255);
  sBox hole{5 + 12, 0, 3, h + 10};  // paper columns 12..14 unselected
  mask.fillArea(hole, 0);
  TChannel out(w, h);
  const sRect paper{0, 0, w, h};
  CQLFloodFillerWithMask f(&img, nullptr, &out, {0, 0}, {5, 5}, &paper, 0, mask);
  ASSERT_TRUE(f.FloodFill({0, 0}));
  // The picture is one colour, so only the hole can stop the fill at column 12; columns 15 to 19
  // are selected but cut off from the seed.
  EXPECT_EQ(countValue(out, 255), 12 * h);
  EXPECT_EQ(*out.byteAt(11, 9), 255);
  EXPECT_EQ(*out.byteAt(12, 0), 0);
}

TEST(FloodFill, TinyImagesWithAntiAliasing) {
  // With a side of 1 a pixel lacks neighbours on two sides, which edge smoothing must cope with.
  // At 1 by 1 the black pixel is the seed itself.
  for (sSize s : {sSize{1, 1}, sSize{1, 7}, sSize{7, 1}}) {
    TMTC& img = solid(s.x, s.y, 0xFFFFFFFFu);
    *img.pixel(s.x - 1, s.y - 1) = sBGRA::fromU32(0xFF000000u);
    TChannel out(s.x, s.y);
    CQLFloodFiller f(&img, nullptr, &out, {0, 0}, nullptr, 0);
    f.setAntiAlias(true);
    ASSERT_TRUE(f.FloodFill({0, 0}));
    EXPECT_EQ(*out.byteAt(0, 0), 255);
  }
}

TEST(FloodFill, ConvexRunGetsARisingThenFallingEdge) {
  // A filled row of 6 below an open row: the row above is a convex run.
  TMTC& img = solid(8, 3, 0xFFFFFFFFu);
  for (int32_t x = 1; x <= 6; ++x) *img.pixel(x, 2) = sBGRA::fromU32(0xFF000000u);
  TChannel out(8, 3);
  CQLFloodFiller f(&img, nullptr, &out, {0, 0}, nullptr, 0);
  f.setAntiAlias(true);
  // The step 85 is 255 / 3 and the first value 42 is half of it in whole numbers; each later pixel
  // adds 85 until the middle of the run.
  ASSERT_TRUE(f.FloodFill({1, 2}));
  // n = 6, h = 3, s = 85: 42, 127, 212 rising, then 212, 127, 42 falling from pixel 3.
  const uint8_t want[] = {42, 127, 212, 212, 127, 42};
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(*out.byteAt(1 + k, 1), want[k]) << k;
}

// Marking progress in the cleared output must give the same bytes as the fill's own
// map, whatever the picture, the tolerance, the output offset or the selection.
TEST(FloodFill, ClearedOutputAsTheMapGivesTheSameFill) {
  uint32_t s = 2024;
  // A fixed start value and own generator make each trial repeatable; the top byte is returned, so
  // draws lie in 0..255.
  auto rnd = [&s] { return s = s * 134775813u + 1, s >> 24; };
  for (int32_t trial = 0; trial < 40; ++trial) {
    const int32_t w = 5 + int32_t(rnd() % 60), h = 5 + int32_t(rnd() % 60);
    TMTC img(w, h);
    // Few colours in blobs, so that fills meet walls, holes and diagonals.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Levels 0 to 2 lie 48 apart in each channel, so the tolerances below, 0 to 79, fall on
        // both sides of one step.
        const uint32_t v = (rnd() % 4 == 0) ? rnd() % 3 : ((x / 3 + y / 4) % 2);
        *img.pixel(x, y) = sBGRA::fromU32(0xFF000000u | v * 0x303030u);
      }
    // Braces evaluate their items from left to right, so the order of draws is fixed. Offsets
    // reach 3 at most, which the 4 spare columns and rows of the output hold.
    const TPoint ofs{int32_t(rnd() % 4), int32_t(rnd() % 4)};
    const uint8_t tol = uint8_t(trial % 3 == 0 ? 0 : rnd() % 80);
    const sPos seed{int32_t(rnd()) % w, int32_t(rnd()) % h};
    const bool withSel = trial % 2 == 1;
    CBlockVCH mask(w, h);
    sBox all{0, 0, w, h};
    mask.fillArea(all, 255);
    // The gap covers only the upper half, so a fill can still pass below it.
    sBox hole{w / 2, 0, 2, h / 2};
    mask.fillArea(hole, 0);
    const sRect paper{0, 0, w, h};
    std::vector<uint8_t> got[2];
    for (int32_t k = 0; k < 2; ++k) {
      TChannel out(w + 4, h + 4);
      // The second run declares the output clear, so it must really hold zeros before the fill
      // marks its progress there.
      out.PixelFill(0);
      std::unique_ptr<CQLFloodFiller> f;
      if (withSel)
        f = std::make_unique<CQLFloodFillerWithMask>(&img, nullptr, &out, ofs, TPoint{0, 0}, &paper, tol, mask);
      else
        f = std::make_unique<CQLFloodFiller>(&img, nullptr, &out, ofs, nullptr, tol);
      f->setOutputClear(k == 1);
      // The result is not checked, because the seed may fall in the unselected gap; both runs must
      // then still leave equal bytes.
      f->FloodFill(seed);
      for (int32_t y = 0; y < out.height(); ++y)
        for (int32_t x = 0; x < out.width(); ++x) got[k].push_back(*out.byteAt(x, y));
    }
    EXPECT_EQ(got[0], got[1]) << "trial " << trial;
  }
}

#undef solid

}  // namespace zvt_selection_fdfill_test
