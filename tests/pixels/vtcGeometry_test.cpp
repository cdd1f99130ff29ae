/*
 * Checks whole-image operations on the block store CBlockVMTC: mirrors, quarter turns, bounding
 * rectangles, halving, reduced previews and bitmap dumps. Results are compared with positions or
 * averages worked out by hand from the source colours, read back through getColor; where varied
 * content is needed, paint scatters seeded pixels first. A block is either uniform, one colour for
 * its whole cell, or committed, with its own pixels. Several tests count committed blocks to pin
 * down which operations turn one kind into the other.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "ZvTest.h"
#include "pixels/vtc.h"

namespace zvt_pixels_vtcGeometry_test {

namespace {

using namespace zv;

// Goes row by row, so pixel (x, y) sits at index y * Width() + x; the mirror test indexes its copy
// that way.
std::vector<uint32_t> pixelsOf(CBlockVMTC& s) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) v.push_back(s.getColor(x, y));
  return v;
}

// The 0x01000000 bit keeps every painted alpha at 1 or more, so no painted pixel is fully
// transparent. Positions can repeat, and the later colour then wins.
void paint(CBlockVMTC& s, uint64_t seed) {
  zvtest::TestRng rng(seed);
  for (int32_t i = 0; i < 400; ++i)
    s.setPixel(int32_t(rng.below(uint32_t(s.Width()))), int32_t(rng.below(uint32_t(s.Height()))),
               uint32_t(rng.next()) | 0x01000000);
}

TEST(VtcGeometry, MirrorsAndHalfTurnsOfABox) {
  const int32_t W = 100, H = 70;
  // Covers x 10 to 59 and y 35 to 64, off the 32-pixel block grid on each side, so the mirrors
  // must move pixels between partly covered blocks.
  const sBox box{10, 35, 50, 30};
  for (int kind = 0; kind < 3; ++kind) {
    CBlockVMTC s(W, H);
    paint(s, 7 + kind);
    const auto before = pixelsOf(s);
    bool ok = kind == 0 ? s.flipLR(&box) : kind == 1 ? s.flipTB(&box) : s.rot180(&box);
    ASSERT_TRUE(ok);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        int32_t fx = x, fy = y;
        if (isPointInBox(box, {x, y})) {
          // The - 1 pairs the first column with the last one inside the box: 10 + 10 + 50 - 1 - 10
          // = 59.
          if (kind != 1) fx = box.x + box.x + box.w - 1 - x;
          if (kind != 0) fy = box.y + box.y + box.h - 1 - y;
        }
        ASSERT_EQ(s.getColor(x, y), before[size_t(fy) * W + fx]) << kind << " " << x << "," << y;
      }
  }
  // Only uniform blocks under the box: they end uniform again.
  CBlockVMTC u(128, 64);
  u.setPixel(100, 10, 0xFF000000);
  const sBox left{0, 0, 64, 64};
  ASSERT_TRUE(u.flipLR(&left));
  // The one committed block spans x 96 to 127, beyond the mirrored box.
  EXPECT_EQ(u.getCommitBlockCount(), 1);
  const sBox outside{200, 0, 5, 5};
  EXPECT_FALSE(u.flipTB(&outside));
}

TEST(VtcGeometry, QuarterTurns) {
  CBlockVMTC s(3, 2);
  s.setPixel(0, 0, 0xFF000001);
  s.setPixel(2, 1, 0xFF000002);
  TMTC r(2, 3);
  s.rot90(r, true);
  EXPECT_EQ(r.getColor(1, 0), 0xFF000001u);  // the top-left goes to the top-right
  EXPECT_EQ(r.getColor(0, 2), 0xFF000002u);
  TMTC tooSmall(2, 2);
  tooSmall.fillAll(7);
  // A 3 by 2 image turned needs 2 by 3; with a row missing, nothing at all is drawn.
  s.rot90(tooSmall, true);
  EXPECT_EQ(tooSmall.getColor(1, 1), 7u);

  CBlockVMTC big(70, 45);
  paint(big, 3);
  CBlockVMTC turned(45, 70), back(70, 45);
  big.rot90({0, 0}, turned, true);
  turned.rot90({0, 0}, back, false);
  EXPECT_EQ(pixelsOf(back), pixelsOf(big));
  TMTC flat(45, 70);
  big.rot90(flat, true);
  for (int32_t y = 0; y < 70; y += 7)
    for (int32_t x = 0; x < 45; x += 5) ASSERT_EQ(flat.getColor(x, y), turned.getColor(x, y));
  TMTC flatBack(70, 45);
  turned.rot90(flatBack, false);
  EXPECT_EQ(flatBack.getColor(69, 44), big.getColor(69, 44));

  // Written at an offset into a store: what lies outside is dropped, not clamped.
  s.setPixel(1, 0, 0xFF000003);
  s.setPixel(2, 0, 0xFF000004);
  CBlockVMTC target(30, 30);
  // Turned this way, (x, y) lands on (y, 2 - x) plus the offset, so (1, 0) goes to (29, 29) and
  // (0, 0) to row 30, which is dropped. Clamping would have let it overwrite row 29.
  s.rot90({29, 28}, target, false);
  EXPECT_EQ(target.getColor(29, 29), 0xFF000003u);
  EXPECT_EQ(target.getColor(29, 28), 0xFF000004u);
  EXPECT_EQ(target.getCommitBlockCount(), 1);
}

TEST(VtcGeometry, BoundingRectangles) {
  CBlockVMTC s(100, 70);
  sRect r{0, 0, 0, 0};
  EXPECT_FALSE(s.findRect(&r));
  EXPECT_FALSE(s.findBlockRect(&r));
  s.setPixel(40, 7, 0x01000000);
  ASSERT_TRUE(s.findRect(&r));
  // Right and bottom are exclusive: a single pixel at (40, 7) ends at 41 and 8.
  EXPECT_EQ(r, (sRect{40, 7, 41, 8}));
  s.setPixel(99, 69, 0x80FFFFFF);
  ASSERT_TRUE(s.findRect(&r));
  EXPECT_EQ(r, (sRect{40, 7, 100, 70}));
  EXPECT_EQ(s.getCommitBlockCount(), 2);

  // A committed block of transparent pixels counts for the block bounds only.
  CBlockVMTC t(100, 70);
  t.setPixel(70, 40, 0x00000000);
  ASSERT_TRUE(t.findBlockRect(&r));
  EXPECT_EQ(r, (sRect{64, 32, 96, 64}));
  EXPECT_FALSE(t.findVisibleRect(&r));
  EXPECT_FALSE(t.findRect(&r));
  // A visible uniform block counts with its whole cell, clipped for the tight bounds.
  sBox edge{96, 64, 4, 6};
  t.fillImage(edge, 0);
  t.setAlpha(edge, 1);
  // The box covers all of the corner block that lies in the image, which is enough to keep that
  // block uniform.
  ASSERT_EQ(t.getCommitBlockCount(), 1);
  ASSERT_TRUE(t.findVisibleRect(&r));
  EXPECT_EQ(r, (sRect{96, 64, 128, 96}));
  ASSERT_TRUE(t.findRect(&r));
  EXPECT_EQ(r, (sRect{96, 64, 100, 70}));

  // The search form commits what it scans.
  CBlockVMTC u(100, 70);
  u.setPixel(50, 50, 0xFF000000);
  const sRect search{0, 0, 64, 64};
  sRect found;
  ASSERT_TRUE(u.findRect(&search, &found));
  EXPECT_EQ(found, (sRect{50, 50, 51, 51}));
  // The search area spans 2 by 2 blocks; setPixel had committed only one of them.
  EXPECT_EQ(u.getCommitBlockCount(), 4);
  const sRect away{200, 200, 300, 300};
  EXPECT_FALSE(u.findRect(&away, &found));
  EXPECT_FALSE(u.findRect(nullptr, &found));
}

TEST(VtcGeometry, HalfSizeLevelKeepsTheBlockGrid) {
  CBlockVMTC s(65, 33);
  s.FillAll(0x40102030);
  // Column 64 and row 32 are the last of the image, so the other three pixels of this group lie in
  // block memory past the edge and still hold the fill colour.
  s.setPixel(64, 32, 0xFF0000FF);
  auto half = s.MakeMipmap();
  ASSERT_TRUE(half);
  EXPECT_EQ(half->Width(), 33);
  EXPECT_EQ(half->Height(), 17);
  EXPECT_EQ(half->BlockUnitSize(), 16);
  EXPECT_EQ(half->RepeatSize(), s.RepeatSize());
  EXPECT_EQ(half->getCommitBlockCount(), 1);
  EXPECT_EQ(half->getColor(0, 0), 0x40102030u);
  // (255 * 255 + 3 * 64 * 0x10) / (255 + 3 * 64) blue, alpha (255 + 192 + 3) >> 2
  const uint32_t a = 255 + 3 * 64;
  // Colours are weighted by alpha: a is 447, giving blue 74241 / 447 = 166, green 13 and red 6,
  // with alpha 450 >> 2 = 112.
  const uint32_t blue = (255 * 255 + 3 * 64 * 0x30) / a, green = (3 * 64 * 0x20) / a,
                 red = (3 * 64 * 0x10) / a;
  EXPECT_EQ(half->getColor(32, 16), ((a + 3) >> 2) << 24 | red << 16 | green << 8 | blue);
  // A block edge of 1 cannot be halved, so there is no smaller level.
  CBlockVMTC one(4, 4, 1);
  EXPECT_FALSE(one.MakeMipmap());
}

TEST(VtcGeometry, PreviewsAndReductions) {
  CBlockVMTC s(100, 50);
  paint(s, 12);
  TMTC dst(10, 5);
  dst.fillAll(0);
  // The scale comes from the two image sizes, 100 / 10 = 10, and not from the width of 100 passed
  // here, which runs off the target. Only columns from 2 and rows 1 and 2 are drawn.
  s.makePreview(dst, 2, 1, 100, 2, 0, 0, 100, 50);
  EXPECT_EQ(dst.getColor(1, 1), 0u);
  EXPECT_EQ(dst.getColor(2, 1), s.getColor(20, 10));
  EXPECT_EQ(dst.getColor(9, 2), s.getColor(90, 20));
  EXPECT_EQ(dst.getColor(9, 3), 0u);

  CBlockVMTC same(100, 50);
  s.FilterSmallenHQ(same);
  EXPECT_EQ(pixelsOf(same), pixelsOf(s));
  CBlockVMTC plain(100, 50), small(10, 10);
  plain.FilterSmallenHQ(small);
  EXPECT_EQ(small.getCommitBlockCount(), 0);  // uniform again after the writes
  EXPECT_EQ(small.getColor(3, 3), 0x00FFFFFFu);

  TMTC part(4, 4);
  part.fillAll(0);
  s.FilterSmallenPart(part, 1, 1, 2, 2, 0, 0, 8, 8);  // 3 by 3 cells, only the middle drawn
  EXPECT_EQ(part.getColor(0, 0), 0u);
  EXPECT_EQ(part.getColor(3, 3), 0u);
  uint32_t sum[4] = {};
  // The middle cell of three over 8 source pixels runs from 8 / 3 = 2 up to, but not including, 16
  // / 3 = 5.
  for (int32_t y = 2; y < 5; ++y)
    for (int32_t x = 2; x < 5; ++x)
      for (int k = 0; k < 4; ++k) sum[k] += (s.getColor(x, y) >> (8 * k)) & 0xFF;
  uint32_t want = 0;
  // A plain mean rounded down for each channel, with no weighting by alpha.
  for (int k = 0; k < 4; ++k) want |= (sum[k] / 9) << (8 * k);
  EXPECT_EQ(part.getColor(1, 1), want);
}

TEST(VtcGeometry, Dumps) {
  const auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test runs in parallel from sharing files.
  const std::string stem = (dir / ("vtc_dump_" + std::to_string(::getpid()))).string();
  CBlockVMTC s(40, 30);
  s.setPixel(3, 4, 0x80123456);
  // What the files hold is checked against an outside reader in vtc_oracle_test.py.
  ASSERT_TRUE(s.saveBmp(stem + ".bmp"));
  EXPECT_TRUE(std::filesystem::exists(stem + ".bmp"));
  ASSERT_TRUE(s.saveBmpAlpha(stem + "a.bmp"));
  // After the two dumps both blocks are committed, including the one setPixel never touched.
  EXPECT_EQ(s.getCommitBlockCount(), s.getBlockCount());
  EXPECT_FALSE(s.saveBmp(stem + "/no/such/dir.bmp"));
  std::remove((stem + ".bmp").c_str());
  std::remove((stem + "a.bmp").c_str());
}

}  // namespace

}  // namespace zvt_pixels_vtcGeometry_test
