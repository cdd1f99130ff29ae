/*
 * Checks CMaskData by building small masks and comparing their pixels, sizes and return values
 * with expected ones. A mask is an image at five levels, level 0 at full size and each further one
 * half as large; updateMipmap derives the smaller levels from level 0, so the order of write,
 * update and read matters. The view position ties the image to the document: document coordinate =
 * image coordinate - view position. Each test builds its own masks, but the notice receiver is
 * installed through a global call and has to be taken out again by the test that sets it.
 */
#include "pixels/mask2.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ZvTest.h"
#include "pixels/vtc.h"
#include "platform/Notice.h"

namespace zvt_pixels_mask2_test {

namespace {

using namespace zv;

// Halving rounds up, so 25 becomes 13 and 13 becomes 7. The block edge halves along with the
// image, which keeps the grid constant: 100 / 64 and 7 / 4 both round up to 2 blocks.
TEST(MaskData, LevelsHalveSizeAndBlockSize) {
  CMaskData md(0, 100, 50);
  ASSERT_TRUE(md.hasMask());
  const int32_t want[5][3] = {{100, 50, 64}, {50, 25, 32}, {25, 13, 16}, {13, 7, 8}, {7, 4, 4}};
  for (int32_t k = 0; k < 5; ++k) {
    CBlockVCH* lv = md.getMaskImage(k);
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->Width(), want[k][0]) << k;
    EXPECT_EQ(lv->Height(), want[k][1]) << k;
    EXPECT_EQ(lv->BlockUnitSize(), want[k][2]) << k;
    EXPECT_EQ(lv->RepeatSize(), (sSize{2, 1})) << k;  // the same grid on every level
  }
  EXPECT_EQ(md.getMaskImage(5), nullptr);
  EXPECT_EQ(md.getMaskImage(-1), nullptr);
  EXPECT_EQ(md.Image(), md.getMaskImage(0));
  // A new mask with no pixel written counts as zero bytes.
  EXPECT_EQ(md.calcMemSize(), 0u);

  CMaskData empty(3);
  EXPECT_FALSE(empty.hasMask());
  EXPECT_FALSE(CMaskData::hasMask(nullptr));
  EXPECT_EQ(empty.getMaskImage(0), nullptr);
  EXPECT_NE(empty.getUniqueID(), md.getUniqueID());
  EXPECT_EQ(empty.Preview().width(), 1);
}

// The offset is divided by 2^level and a remainder pushes the result outward: 5 / 4 gives 2, -5 /
// 4 gives -2, while 4 / 4 stays 1. Levels outside 0..4 are clamped, so 20 at level 9 is 20 / 16,
// giving 2, and 7 at level -3 stays 7.
TEST(MaskData, ViewOffsetsPerLevelRoundAwayFromZero) {
  struct Case {
    int32_t v, level, want;
  };
  const Case cases[] = {
      {5, 2, 2},
      {-5, 2, -2},
      {4, 2, 1},
      {0, 3, 0},
      {1, 4, 1},
      {-1, 4, -1},
      {20, 9, 2},
      {-17, 4, -2},
      {7, -3, 7},
      {33, 1, 17},
      {INT_MIN, 4, INT_MIN / 16},
      {INT_MAX, 1, int32_t((int64_t(INT_MAX) + 1) / 2)},
  };
  CMaskData md(0, 10, 10);
  for (const Case& c : cases) {
    md.setViewPosition({c.v, 0});
    EXPECT_EQ(md.getViewX(c.level), c.want) << c.v << " at " << c.level;
    EXPECT_EQ(md.getViewPos(c.level).x, c.want);
  }
}

TEST(MaskData, DocumentPlacementAndValues) {
  CMaskData md(0, 50, 40);
  // Image column 10 now lies at document column 0, so the pixel written at (10, 0) is read back at
  // (0, 0), and (49, 39) at (39, 39).
  md.setViewPosition({10, 0});
  md.Image()->setPixel(10, 0, 77);
  md.Image()->setPixel(49, 39, 200);
  sRect r;
  md.getMaskRect(r);
  EXPECT_EQ(r, (sRect{-10, 0, 40, 40}));
  EXPECT_EQ(md.getMaskValue(0, 0), 77);
  EXPECT_EQ(md.getMaskValue(39, 39), 200);
  EXPECT_EQ(md.getMaskValue(40, 0), -1);  // just outside
  EXPECT_EQ(md.getMaskValue(-11, 0), -1);
  EXPECT_EQ(md.getMaskValue(40, 0, 0), 0);  // the level form answers 0
  // Unlike getMaskRect, this form cuts off the part left of the document origin: -10 becomes 0.
  ASSERT_TRUE(md.getMaskEnbRect(r));
  EXPECT_EQ(r, (sRect{0, 0, 40, 40}));
  // effectMask takes image coordinates, not document ones. 77 * 200 / 255 gives 60; column 50 is
  // past the last column, 49, and lets nothing through.
  EXPECT_EQ(md.effectMask(10, 0, 200), (77 * 200 * 32897u) >> 23);
  EXPECT_EQ(md.effectMask(50, 0, 200), 0);

  // A far view offset: the 64-bit rect is exact, the 32-bit one saturates.
  md.setViewPosition({INT_MIN, 0});
  EXPECT_EQ(md.getMaskRect64().x1, int64_t(50) + 2147483648LL);
  md.getMaskRect(r);
  EXPECT_EQ(r.x1, INT_MAX);
  // The image column is INT_MAX + INT_MIN = -1, one left of the image.
  EXPECT_EQ(md.getMaskValue(INT_MAX, 0), -1);
}

TEST(MaskData, MipmapsAreRepeatedTwoByTwoAverages) {
  const int32_t w = 192, h = 128;  // whole blocks, so every level is a plain halving
  CMaskData md(0, w, h);
  zvtest::TestRng rng(3);
  std::vector<std::vector<uint32_t>> lv(5);
  lv[0].resize(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Leave the right third untouched (uniform), fill one block uniformly.
      const uint8_t v = x < 128 ? rng.byte() : (y < 64 ? 0 : 90);
      // Zeros in the right third are skipped, not written, so block (2, 0) is never touched, while
      // block (2, 1) is filled with 90 pixel by pixel.
      if (x < 128 || v) md.Image()->setPixel(x, y, v);
      lv[0][size_t(y) * w + x] = v;
    }
  // Comes before the update so that the block full of 90s can be held as a uniform one when the
  // levels are derived.
  md.Image()->shrinkMemory();
  ASSERT_TRUE(md.updateMipmap());
  for (int32_t k = 1; k < 5; ++k) {
    const int32_t lw = w >> k, lh = h >> k, pw = w >> (k - 1);
    lv[size_t(k)].resize(size_t(lw) * lh);
    for (int32_t y = 0; y < lh; ++y)
      for (int32_t x = 0; x < lw; ++x) {
        auto s = [&](int32_t xx, int32_t yy) { return lv[size_t(k - 1)][size_t(yy) * pw + xx]; };
        // Each level truncates the sum of four values of the level before, which are already
        // truncated. Averaging level 0 directly would differ: four quads summing to 3, 3, 3 and 7
        // give 0 here, but 16 / 16 = 1 in one step.
        const uint32_t want =
            (s(2 * x, 2 * y) + s(2 * x + 1, 2 * y) + s(2 * x, 2 * y + 1) + s(2 * x + 1, 2 * y + 1)) >> 2;
        lv[size_t(k)][size_t(y) * lw + x] = want;
        ASSERT_EQ(md.getMaskImage(k)->getColor(x, y), want) << "level " << k << " " << x << "," << y;
      }
    // A uniform block of level 0 stays uncommitted on every level.
    EXPECT_FALSE(md.getMaskImage(k)->seekBlockBP(2, 1, false)->committed()) << k;
    // The first pixel of block (2, 1): the block edge on level k is 64 >> k.
    EXPECT_EQ(md.getMaskValue(128 >> k, 64 >> k, k), 90);
  }
  CMaskData empty(0);
  EXPECT_FALSE(empty.updateMipmap());
}

// At an odd edge a level reduces the block's bytes beyond the image too; those
// of a mask made from nothing are 0.
TEST(MaskData, OddEdgesAverageWithTheBlockBytesBeyondTheImage) {
  // 5x3 reduces to 3x2, so column 2 of level 1 pairs column 4 with column 5, and row 1 pairs row 2
  // with row 3, both beyond the image. One missing side gives 510 >> 2 = 127, the corner 255 >> 2
  // = 63.
  CMaskData md(0, 5, 3);
  TChannel full(5, 3);
  full.PixelFill(255);
  md.Image()->copy(full, 0, 0);
  ASSERT_TRUE(md.updateMipmap());
  CBlockVCH& l1 = *md.getMaskImage(1);
  ASSERT_EQ(l1.Width(), 3);
  ASSERT_EQ(l1.Height(), 2);
  EXPECT_EQ(l1.getColor(1, 0), 255u);
  EXPECT_EQ(l1.getColor(2, 0), (255u + 0 + 255 + 0) >> 2);
  EXPECT_EQ(l1.getColor(2, 1), (255u + 0 + 0 + 0) >> 2);
  EXPECT_EQ(l1.getColor(0, 1), (255u + 255 + 0 + 0) >> 2);
}

TEST(MaskData, CopiesAreDeepAndKeepTitleOffsetAndIndex) {
  CMaskData md(4, 90, 70);
  md.setCaption("sel");
  md.setViewPosition({-3, 8});
  md.Image()->setPixel(80, 60, 150);
  // Gives the smaller levels content to compare: 150 becomes 37, 9, 2 and 0 on the way down.
  md.updateMipmap();
  CMaskData copy(md);
  EXPECT_NE(copy.getUniqueID(), md.getUniqueID());
  EXPECT_EQ(copy.Caption(), "sel");
  EXPECT_EQ(copy.getIndex(), 4);
  EXPECT_EQ(copy.viewPosition(), (TPoint{-3, 8}));
  for (int32_t k = 0; k < 5; ++k)
    EXPECT_EQ(copy.getMaskImage(k)->getColor(80 >> k, 60 >> k),
              md.getMaskImage(k)->getColor(80 >> k, 60 >> k));
  copy.Image()->setPixel(80, 60, 1);
  EXPECT_EQ(md.Image()->getColor(80, 60), 150u);

  CMaskData empty(2);
  empty.setCaption("none");
  CMaskData ec(empty);
  EXPECT_FALSE(ec.hasMask());
  EXPECT_EQ(ec.Caption(), "none");
  EXPECT_NE(ec.getUniqueID(), empty.getUniqueID());
}

TEST(MaskData, BuildingFromLayersAndWritingIntoLayers) {
  TMTC pic(20, 10);
  pic.fillAll(0x00FFFFFF);
  *pic.pixel(3, 4) = sBGRA::fromU32(0xFFFFFFFF);
  *pic.pixel(5, 4) = sBGRA::fromU32(0x80000000);
  CMaskData md(0);
  ASSERT_TRUE(md.createMaskFromValue(pic, false));
  EXPECT_EQ(md.Image()->Width(), 20);
  EXPECT_EQ(md.getMaskValue(3, 4), 255);
  EXPECT_EQ(md.getMaskValue(5, 4), 0);
  ASSERT_TRUE(md.createMaskFromLayerTransparency(pic));
  EXPECT_EQ(md.getMaskValue(5, 4), 0x80);
  // The picture is placed at (2, 1), so its pixel (5, 4) lands on (7, 5). Mask pixel (5, 4) comes
  // from picture pixel (3, 3), which is fully transparent and therefore 0 even when inverted.
  ASSERT_TRUE(md.createMaskFromValueBefore5507(pic, sPos{2, 1}, true));
  EXPECT_EQ(md.getMaskValue(7, 5), 0x80);  // inverted black at half alpha
  EXPECT_EQ(md.getMaskValue(5, 4), 0);
  EXPECT_EQ(md.getMaskValue(3 >> 1, 4 >> 1, 1), md.getMaskImage(1)->getColor(1, 2));

  CBlockVMTC layer(20, 10);
  layer.setPixel(1, 1, 0x40FFFFFF);
  ASSERT_TRUE(md.createMaskFromLayerTransparency(layer));
  EXPECT_EQ(md.getMaskValue(1, 1), 0x40);

  // Into a layer store whose document origin is (5, 2); the mask lies at (-10, 0).
  CMaskData m2(0, 30, 10);
  m2.setViewPosition({10, 0});
  m2.Image()->setPixel(17, 3, 99);  // document (7, 3): layer (2, 1)
  CBlockVMTC dst(8, 8);
  sBox all{0, 0, 8, 8};
  dst.maskImage(all, 0xFFFFFFFF, 0xFF123456);
  ASSERT_TRUE(m2.copyTo(dst, sRect{5, 2, 13, 10}));
  // The mask value 99 = 0x63 becomes the alpha and the colour bits stay; where the mask is 0 only
  // the alpha is cleared.
  EXPECT_EQ(dst.getColor(2, 1), 0x63123456u);
  EXPECT_EQ(dst.getColor(3, 1), 0x00123456u);
  CMaskData none(0);
  dst.maskImage(all, 0xFFFFFFFF, 0xFF123456);
  EXPECT_TRUE(none.copyTo(dst, sRect{0, 0, 8, 8}));
  EXPECT_EQ(dst.getColor(7, 7), 0x00123456u);  // cleared all the same
  // The mask ends at document column 20, so this rectangle misses it entirely and the copy reports
  // false.
  EXPECT_FALSE(m2.copyTo(dst, sRect{500, 0, 508, 8}));
}

TEST(MaskData, FailedCreationWarnsAndLeavesNoImage) {
  CQuietNotice rec;
  setNotice(&rec);
  // Starts with an image, so the check after the failure also shows that the previous one is
  // dropped.
  CMaskData md(0, 10, 10);
  EXPECT_FALSE(md.createMask(INT_MAX, INT_MAX));  // more blocks than a table can hold
  EXPECT_FALSE(md.hasMask());
  EXPECT_EQ(rec.count(), 1);
  EXPECT_EQ(rec.last(), "CMaskData::createMask: exception!");
  EXPECT_FALSE(md.createMask(0, 10));  // an empty size is no failure to warn about
  EXPECT_EQ(rec.count(), 1);
  // The receiver is a local object and must be uninstalled before it goes out of scope. The checks
  // above are EXPECTs, which do not leave the test early.
  setNotice(nullptr);
}

TEST(MaskData, ReplaceHandsBackTheOldImage) {
  CMaskData md(0, 100, 60);
  md.Image()->setPixel(1, 1, 9);
  md.updateMipmap();
  auto sel = std::make_unique<CBlockVCH>(30, 20);
  sel->setPixel(2, 2, 50);
  // The mask takes ownership of the new image and passes the old level 0 to the caller.
  auto old = md.Replace(std::move(sel));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->getColor(1, 1), 9u);
  EXPECT_EQ(md.Image()->getColor(2, 2), 50u);
  EXPECT_EQ(md.getMaskImage(1)->Width(), 15);
  EXPECT_EQ(md.getMaskImage(4)->Height(), 2);
  // A rebuilt level would hold 50 >> 2 = 12 here; the caller has to run updateMipmap after a
  // Replace.
  EXPECT_EQ(md.getMaskImage(1)->getColor(1, 1), 0u);  // not rebuilt
  EXPECT_EQ(md.Replace(nullptr), nullptr);
}

TEST(MaskData, PreviewSizeAndLevel) {
  CMaskData md(0, 2000, 1000);
  sBox left{0, 0, 1000, 1000};
  md.Image()->fillArea(left, 255);
  // This lone pixel fades out through truncation: 255, 63, 15, 3, then 0 at level 4.
  md.Image()->setPixel(1500, 20, 255);
  md.updateMipmap();
  ASSERT_TRUE(md.makePreview(2000, 1000, 64, 64));
  EXPECT_EQ(md.Preview().width(), 64);
  EXPECT_EQ(md.Preview().height(), 32);
  // Drawn from level 4 (125 wide, the smallest level still wider than 64).
  TMTC want(64, 32);
  md.getMaskImage(4)->FilterSmallenPart(want, 0, 0, 64, 32, 0, 0, 125, 63, 0);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x)
      ASSERT_EQ(md.Preview().getColor(x, y), want.getColor(x, y)) << x << "," << y;
  EXPECT_EQ(md.Preview().getColor(3, 3), 0x00FFFFFFu);

  // The proportions come from the size passed in, not from the mask: 48 * 1000 / 3000 = 16 wide.
  ASSERT_TRUE(md.makePreview(1000, 3000, 64, 48));  // portrait: height first
  EXPECT_EQ(md.Preview().width(), 16);
  EXPECT_EQ(md.Preview().height(), 48);
  // 64 / 100000 would round down to no rows at all; the height is held at 1 or more.
  ASSERT_TRUE(md.makePreview(100000, 1, 64, 64));
  EXPECT_EQ(md.Preview().height(), 1);
  EXPECT_FALSE(md.makePreview(0, 10, 64, 64));
}

}  // namespace

}  // namespace zvt_pixels_mask2_test
