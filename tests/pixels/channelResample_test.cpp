// Reductions, stretching, rotation and flips on flat images. The worked cases of
// the design are here; random images against NumPy are in resample_test.py.
#include "pixels/channelResample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ZvTest.h"

namespace zv {
namespace zvt_pixels_channelResample_test {
namespace {

// The row table counts in bytes from the start of the buffer, so the offset is added before the
// cast back to pixels. Nothing checks the bounds; x and y must lie inside the image.
sBGRA& at(TMTC& img, int x, int y) {
  return *reinterpret_cast<sBGRA*>(reinterpret_cast<uint8_t*>(img.m_pBuffer) + img.m_pTable[y] + x * 4);
}
// Goes through the row table because a channel keeps its top row last in memory; y is the logical
// row, counted from the top.
uint8_t& at8(TChannel& ch, int x, int y) {
  return reinterpret_cast<uint8_t*>(ch.m_pBuffer)[ch.m_pTable[y] + x];
}

// Pixel (x, y) carries its own coordinates, so a result shows where it came from.
sBGRA tag(int x, int y) {
  // Each coordinate is stored modulo 256, enough for the small images here. The alpha of 255 keeps
  // a tagged pixel distinct from the 0x00808080 that marks places outside the source.
  return sBGRA{uint8_t(x), uint8_t(y), 77, 255};
}
void tagImage(TMTC& img) {
  for (int y = 0; y < img.m_dwHeight; ++y)
    for (int x = 0; x < img.m_dwWidth; ++x) at(img, x, y) = tag(x, y);
}

// The whole of dest, as the program's reductions and turns ask for it.
bool smallenAll(const TMTC& src, TMTC& dst) { return FilterSmallenPart(src, dst, 0, 0, dst.m_dwWidth, dst.m_dwHeight); }
bool rotateAll(const TMTC& src, TMTC& dst, TPoint cp, float rot, float zoom) {
  return BltRotationPart(src, dst, cp, sBox{0, 0, dst.m_dwWidth, dst.m_dwHeight}, rot, zoom);
}

TEST(FilterSmallen, CellsClampAtTheEdge) {
  // 4 x 4 into 2 x 2: 3 x 3 cells at 0 and 2, the second one using columns 2, 3, 3.
  TMTC src(4, 4), dst(2, 2);
  // Blue depends only on the column and green only on the row, so each shows the clamping of one
  // axis; red, the product x * y, shows that both act together.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) at(src, x, y) = sBGRA{uint8_t(10 * x), uint8_t(10 * y), uint8_t(x * y), 255};
  ASSERT_TRUE(smallenAll(src, dst));
  // Columns 0, 1, 2: B = (0 + 10 + 20) / 3 = 10; columns 2, 3, 3: B = 80 / 3 = 26.
  EXPECT_EQ(at(dst, 0, 0), (sBGRA{10, 10, 1, 255}));  // R: (0+0+0+0+1+2+0+2+4)/9 = 1
  EXPECT_EQ(at(dst, 1, 0), (sBGRA{26, 10, 2, 255}));  // R: (0+0+0+2+3+3+4+6+6)/9 = 2
  EXPECT_EQ(at(dst, 1, 1), (sBGRA{26, 26, 7, 255}));  // R: (4+6+6+6+9+9+6+9+9)/9 = 7
  // The rectangle reaches past the 2 x 2 destination and is cut to it, which still counts as
  // success. One that starts at column 2 has nothing left and fails, as does an empty destination.
  ASSERT_TRUE(FilterSmallenPart(src, dst, 1, 1, 5, 5));
  EXPECT_FALSE(FilterSmallenPart(src, dst, 2, 0, 1, 1));
  TMTC none;
  EXPECT_FALSE(smallenAll(src, none));
}

TEST(FilterSmallen, PartWritesOnlyItsRectangle) {
  TMTC src(8, 8), a(4, 4), b(4, 4);
  tagImage(src);
  ASSERT_TRUE(smallenAll(src, a));
  // The filler has alpha 4, while the tagged source has alpha 255 throughout, so a pixel the
  // reduction touched cannot pass for an untouched one.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) at(b, x, y) = sBGRA{1, 2, 3, 4};
  // From column 1 a width of 10 is cut to columns 1 to 3 of row 2. Those must equal the full
  // reduction, so cell positions must not depend on the part asked for.
  ASSERT_TRUE(FilterSmallenPart(src, b, 1, 2, 10, 1));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(at(b, x, y), (y == 2 && x >= 1) ? at(a, x, y) : (sBGRA{1, 2, 3, 4})) << x << "," << y;
}

TEST(FilterSmallenHQ, FourByFourIntoOnePixelAveragesAll) {
  TMTC src(4, 4), dst(1, 1);
  // Red is at full scale everywhere: 16 * 255 = 4080, and >> 4 must give 255 back. Alpha is
  // averaged like the colours.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) at(src, x, y) = sBGRA{uint8_t(x + 4 * y), 16, 255, uint8_t(x * 16)};
  ASSERT_TRUE(FilterSmallenHQ(src, dst));
  // B: 0..15 sums to 120, >> 4 = 7; A: 4 * (0 + 16 + 32 + 48) = 384 >> 4 = 24.
  EXPECT_EQ(at(dst, 0, 0), (sBGRA{7, 16, 255, 24}));
}

TEST(BltRotationPart, IdentityShiftAndOutside) {
  TMTC src(4, 4), dst(4, 4);
  tagImage(src);
  // The destination centre (1.5, 1.5) shows source cp + 0.5, so cp = (1, 1) maps every pixel to
  // itself. With cp.x = 0 the source column is x - 1, and column 0 reads column -1, outside the
  // source.
  ASSERT_TRUE(rotateAll(src, dst, TPoint{1, 1}, 0.0f, 1.0f));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(dst, x, y), tag(x, y));
  ASSERT_TRUE(rotateAll(src, dst, TPoint{0, 1}, 0.0f, 1.0f));
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(at(dst, 0, y).u32(), 0x00808080u);
    EXPECT_EQ(at(dst, 1, y), tag(0, y));
  }
  EXPECT_FALSE(BltRotationPart(src, dst, TPoint{1, 1}, sBox{4, 0, 2, 2}, 0.0f, 1.0f));
}

TEST(BltRotationPart, QuarterTurnAndHalfZoom) {
  TMTC src(4, 4), dst(4, 4);
  tagImage(src);
  // A quarter turn about the destination centre (1.5, 1.5) with cp = (1, 1):
  // destination (x, y) shows source (x', y') = (2 - (y - 1.5) - 0.5 ...) in
  // whole pixels: (3 - y, x).
  ASSERT_TRUE(rotateAll(src, dst, TPoint{1, 1}, float(M_PI / 2), 1.0f));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(dst, x, y), tag(3 - y, x)) << x << "," << y;
  // zoom 2 shows every second source pixel.
  TMTC big(8, 8), small(4, 4);
  tagImage(big);
  ASSERT_TRUE(rotateAll(big, small, TPoint{3, 3}, 0.0f, 2.0f));
  // source x = 3 + 0.5 + 2 * (x - 1.5) = 2x + 0.5.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(at(small, x, 2), tag(2 * x, 4)) << x;
}

TEST(BltRotationPart, FarOffCentreAndHugeZoomDoNotOverflow) {
  TMTC src(3, 3), dst(5, 5);
  tagImage(src);
  // The centres lie near the 32-bit limits and the zooms go far beyond them, so source positions
  // cannot simply be computed in int32_t. The negative zoom covers the other direction.
  const TPoint far[] = {{2000000000, 5}, {-2000000000, -2000000000}, {1, 1}};
  const float zooms[] = {1.0f, 1e9f, 1e30f, -1e30f};
  for (const TPoint& cp : far)
    for (float z : zooms) {
      ASSERT_TRUE(rotateAll(src, dst, cp, 0.3f, z));
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
          const sBGRA p = at(dst, x, y);
          // Either the outside colour or a real source pixel is accepted. Tagged blue is at most 2
          // in a source 3 wide, while the outside colour has blue 128, so the two cannot be
          // confused.
          ASSERT_TRUE(p.u32() == 0x00808080u || p.B < 3) << cp.x << " zoom " << z;
        }
    }
}

TEST(BltRotationPart, SourceWiderThanSixteenSixteenInThirtyTwoBits) {
  // In 16.16 fixed point column 39000 is 39000 * 65536 = 2555904000, above the signed 32-bit
  // maximum of 2147483647.
  TMTC src(40000, 1), dst(4, 1);
  // One byte would repeat every 256 columns, so the column number is spread over the three colour
  // bytes.
  for (int x = 0; x < 40000; ++x) at(src, x, 0) = sBGRA{uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), 255};
  ASSERT_TRUE(rotateAll(src, dst, TPoint{39000, -1}, 0.0f, 1.0f));
  // Source (39000 + 1 + x - 2, -1 + 1 + 0 - 0): a one-row destination centres on cp.y + 1.
  for (int x = 0; x < 4; ++x) {
    const int sx = 38999 + x;
    EXPECT_EQ(at(dst, x, 0), (sBGRA{uint8_t(sx), uint8_t(sx >> 8), uint8_t(sx >> 16), 255})) << x;
  }
  ASSERT_TRUE(rotateAll(src, dst, TPoint{39999, -1}, 0.0f, 1.0f));
  EXPECT_EQ(at(dst, 2, 0).u32(), 0x00808080u) << "column 40000 is outside";
}

TEST(InPlaceTurns, TMTCBoxes) {
  TMTC img(5, 4);
  tagImage(img);
  sBox b{1, 1, 3, 3};
  ASSERT_TRUE(rot180(img, b));
  EXPECT_EQ(at(img, 1, 1), tag(3, 3));
  EXPECT_EQ(at(img, 2, 2), tag(2, 2)) << "the centre of an odd box stays";
  EXPECT_EQ(at(img, 1, 2), tag(3, 2)) << "the middle row is reversed";
  EXPECT_EQ(at(img, 0, 0), tag(0, 0));
  tagImage(img);
  // Columns 3 to 7 and rows -1 to 1 are cut to columns 3 and 4 and rows 0 and 1. The call writes
  // the clipped box back, and row 2 stays as it was.
  sBox c{3, -1, 5, 3};
  ASSERT_TRUE(flipLR(img, c));
  EXPECT_EQ(c.x, 3);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(c.w, 2);
  EXPECT_EQ(c.h, 2);
  EXPECT_EQ(at(img, 3, 0), tag(4, 0));
  EXPECT_EQ(at(img, 3, 2), tag(3, 2));
  tagImage(img);
  sBox d{0, 0, 5, 4};
  ASSERT_TRUE(flipTB(img, d));
  EXPECT_EQ(at(img, 2, 0), tag(2, 3));
  EXPECT_EQ(at(img, 2, 1), tag(2, 2));
  sBox out{5, 0, 2, 2};
  EXPECT_FALSE(flipTB(img, out));
  EXPECT_FALSE(rot180(img, out));
  // 2 x 2: diagonals exchanged.
  TMTC two(2, 2);
  tagImage(two);
  ASSERT_TRUE(rot180(two));
  EXPECT_EQ(at(two, 0, 0), tag(1, 1));
  EXPECT_EQ(at(two, 1, 0), tag(0, 1));
}

TEST(InPlaceTurns, ChannelsTurnInTheirLogicalOrientation) {
  TChannel ch(4, 3);
  // The ones digit is the column plus 1 and the tens digit the row, so 24 comes from (3, 2). The
  // turns work in place, hence the refill before each one.
  auto fill = [&] {
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) at8(ch, x, y) = uint8_t(1 + x + 10 * y);
  };
  fill();
  ASSERT_TRUE(flipLR(ch));
  EXPECT_EQ(at8(ch, 0, 0), 4);
  EXPECT_EQ(at8(ch, 3, 0), 1);
  fill();
  // The right and bottom sides of an sRect are exclusive: columns 0 to 2 are reversed and column 3
  // keeps its 4.
  sRect r{0, 0, 3, 1};
  ASSERT_TRUE(flipLR(ch, r));
  EXPECT_EQ(at8(ch, 0, 0), 3);
  EXPECT_EQ(at8(ch, 1, 0), 2);
  EXPECT_EQ(at8(ch, 3, 0), 4);
  fill();
  ASSERT_TRUE(flipTB(ch));
  EXPECT_EQ(at8(ch, 0, 0), 21) << "row 0 is the top row, wherever it lies in memory";
  EXPECT_EQ(at8(ch, 0, 1), 11);
  fill();
  sRect all{-5, -5, 50, 50};
  ASSERT_TRUE(rot180(ch, all));
  EXPECT_EQ(all.x1, 4);
  EXPECT_EQ(all.y1, 3);
  EXPECT_EQ(at8(ch, 0, 0), 24);
  EXPECT_EQ(at8(ch, 1, 1), 13);
  sRect gone{4, 0, 6, 2};
  EXPECT_FALSE(flipTB(ch, gone));
}

}  // namespace
}  // namespace zvt_pixels_channelResample_test
}  // namespace zv
