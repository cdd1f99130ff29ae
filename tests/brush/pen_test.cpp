/*
 * Checks blurCircleDab against a slow reference that recomputes each box mean from scratch, then
 * against a few results worked out directly. Both tests blur from the same generated pattern,
 * whose three channels vary differently, so swapped channels or axes would show. Source and target
 * are separate layers, so a dab's output never feeds back into its means.
 */
#include "brush/pen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pixels/TrueCnvs.h"
#include "pixels/vtc.h"

namespace zvt_brush_pen_test {

using namespace zv;

namespace {

// The blur dab straight from its description: every box pixel read with its
// position clamped into the layer, corners tested in quarter pixels.
void naiveBlur(TMTC& dst, CBlockVMTC& src, int32_t n, float x, float y, float radius) {
  if (n == 0) n = 1;
  const int64_t R4 = int64_t(4 * radius), cx4 = int64_t(4 * x), cy4 = int64_t(4 * y);
  for (int32_t py = int32_t(y - radius); py <= int32_t(y + radius + 1); ++py)
    for (int32_t px = int32_t(x - radius); px <= int32_t(x + radius + 1); ++px) {
      const int64_t b = 4 * px - cx4, w = 4 * py - cy4, r2 = R4 * R4;
      // A pixel counts only when all four of its corners lie strictly inside the circle. With R4 =
      // 0 none can pass, so the division by r2 below is not reached.
      if (!(b * b + w * w < r2 && (b + 4) * (b + 4) + w * w < r2 && b * b + (w + 4) * (w + 4) < r2 &&
            (b + 4) * (b + 4) + (w + 4) * (w + 4) < r2))
        continue;
      // Alpha falls with the squared distance of the pixel's top-left corner: radius 3 gives r2 =
      // 144, so one pixel right of the centre gets 255 - 16 * 255 / 144 = 227.
      const int64_t a = std::max<int64_t>(255 - (b * b + w * w) * 255 / r2, 0);
      uint64_t s[3] = {0, 0, 0};
      for (int32_t sy = py - n; sy <= py + n; ++sy)
        for (int32_t sx = px - n; sx <= px + n; ++sx) {
          const uint32_t c = src.PixelGet(sx, sy);
          for (int k = 0; k < 3; ++k) s[k] += (c >> (8 * k)) & 0xFF;
        }
      // Clamped reads repeat the edge pixels, so the divisor stays the full box area even where
      // the box hangs over the border.
      const uint64_t area = uint64_t(2 * n + 1) * uint64_t(2 * n + 1);
      const uint32_t col = uint32_t(s[2] / area) << 16 | uint32_t(s[1] / area) << 8 | uint32_t(s[0] / area);
      dst.zv11_PixelPut(px, py, col, uint8_t(a));
    }
}

void pattern(CBlockVMTC& src) {
  for (int32_t y = 0; y < src.Height(); ++y)
    for (int32_t x = 0; x < src.Width(); ++x)
      src.setPixel(x, y,
                   0xFF000000u | uint32_t((x * 37) & 0xFF) << 16 | uint32_t((y * 53) & 0xFF) << 8 |
                       uint32_t((x * y) & 0xFF));
}

}  // namespace

TEST(BlurDab, MatchesTheClampedBoxMean) {
  struct Case {
    int32_t n;
    float x, y, r;
  } cases[] = {{0, 10, 10, 3},        {1, 10.3f, 9.7f, 5.5f}, {2, 1.2f, 2.9f, 6},
               {3, 20.5f, 18.25f, 4}, {40, 12, 12, 7},  // a box far larger than the layer
               {1, 30, 5, 0.2f}};                       // R4 = 0: nothing
  for (const Case& c : cases) {
    CBlockVMTC src(24, 22);
    pattern(src);
    TMTC a(32, 32), b(32, 32);
    a.fillAll(0xFF808080u);
    // Pixels outside the dab are compared too, so both targets must start alike.
    b.fillAll(0xFF808080u);
    blurCircleDab(a, src, c.n, c.x, c.y, c.r);
    naiveBlur(b, src, c.n, c.x, c.y, c.r);
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x)
        ASSERT_EQ(a.getColor(x, y), b.getColor(x, y)) << c.n << " @" << x << "," << y;
  }
}

TEST(BlurDab, CentreTakesTheFullMeanAndNZeroIsOne) {
  CBlockVMTC src(16, 16);
  pattern(src);
  TMTC a(16, 16), b(16, 16);
  blurCircleDab(a, src, 0, 8, 8, 3);
  blurCircleDab(b, src, 1, 8, 8, 3);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(a.getColor(x, y), b.getColor(x, y));
  // Pixel (8, 8): its corner is the centre, alpha 255: exactly the 3 x 3 mean.
  uint32_t s = 0;
  // The box around (8, 8) stays clear of the borders, so no clamping enters this sum.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) s += (src.getColor(8 + dx, 8 + dy) >> 16) & 0xFF;
  EXPECT_EQ((a.getColor(8, 8) >> 16) & 0xFF, s / 9);
  // Outside the circle nothing changes; bad numbers draw nothing.
  EXPECT_EQ(a.getColor(0, 0), 0u);
  TMTC c(16, 16);
  blurCircleDab(c, src, 1, NAN, 8, 3);
  blurCircleDab(c, src, 1, 8, 8, INFINITY);
  EXPECT_TRUE(c.isTransparent());
}

}  // namespace zvt_brush_pen_test
