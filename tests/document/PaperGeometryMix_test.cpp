// Masked write-back, blur dabs and edge smoothing against values worked out by hand.
#include "document/PaperGeometryMix.h"

#include <gtest/gtest.h>

#include <vector>

#include "pixels/gutil.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zvt_document_PaperGeometryMix_test {

using namespace zv;

namespace {

struct Put {
  int32_t x, y;
  uint8_t w;
  uint32_t c;
};
// Shared by the whole file because the callback has no other place to store its calls. Only a new
// PutScope empties it, so two dabs under one scope add to the same list.
std::vector<Put> gPuts;
// Leaves the target unwritten, so the tests judge the dabs by the recorded positions, weights and
// colours alone.
void recordPut(const SPutContext&, TMTC*, int32_t x, int32_t y, uint8_t w, uint32_t c) {
  gPuts.push_back({x, y, w, c});
}

// A context that records what the dabs put.
struct PutScope {
  SPutContext k;
  PutScope() {
    gPuts.clear();
    k.imagePixel = recordPut;
  }
};

}  // namespace

TEST(BlurDab, TransparentAreaAndFlatMean) {
  CBlockVMTC layer(32, 32);  // transparent white
  TMTC target(32, 32);
  PutScope s;
  // True with nothing put: the return value doesn't tell whether pixels were written.
  ASSERT_TRUE(blurDabFast(s.k, target, layer, 2, 16, 16, 4, 1.0f));
  EXPECT_TRUE(gPuts.empty());
  ASSERT_TRUE(blurDabFlatFast(s.k, target, layer, 2, 16, 16, 4, 1.0f));
  ASSERT_FALSE(gPuts.empty());
  for (const Put& p : gPuts) EXPECT_EQ(p.c, 0x00FFFFFFu);
  // The centre pixel (16, 16): distance 0.5 * sqrt(2) from (16, 16) in 16.16, weight
  // (255 - d * 255 / r) * 255 / 255 with the 32897 division.
  for (const Put& p : gPuts)
    if (p.x == 16 && p.y == 16) {
      // 0.7071 * 255 / 4 is about 45.1, so the weight is near 209.9; the tolerance covers integer
      // rounding.
      EXPECT_NEAR(p.w, 255 - 0.7071 * 255 / 4, 1.0);
    }
}

TEST(BlurDab, OutsideTheTargetCallsNothing) {
  CBlockVMTC layer(8, 8);
  TMTC target(8, 8);
  PutScope s;
  // Centre -20 with radius 3 reaches only to about -17, clear of the 8 x 8 target.
  EXPECT_FALSE(blurDabFast(s.k, target, layer, 1, -20, -20, 3, 1.0f));
  EXPECT_FALSE(blurDabFlatFast(s.k, target, layer, 1, 40, 3, 3, 1.0f));
  EXPECT_TRUE(gPuts.empty());
}

TEST(BlurDab, SlidingWindowEqualsTheFullWindow) {
  CBlockVMTC layer(40, 40);
  // Red wraps at 256, so it isn't a plain ramp: at y = 0, x = 6 gives 222 and x = 7 gives 3.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x)
      layer.setPixel(
          x, y,
          0xFF000000u | uint32_t((x * 37 + y * 11) & 0xFF) << 16 | uint32_t(x * 5) << 8 | uint32_t(y * 6));
  TMTC target(40, 40);
  PutScope s;
  // Radius 6 plus window 2 stays within about 11 to 29 on both axes, so no window crosses the
  // layer's edge and the divisor is 25 throughout.
  ASSERT_TRUE(blurDabFlatFast(s.k, target, layer, 2, 20.3f, 19.6f, 6, 1.0f));
  for (const Put& p : gPuts) {
    uint32_t r = 0;
    for (int32_t e = -2; e <= 2; ++e)
      for (int32_t d = -2; d <= 2; ++d) r += (layer.PixelGet(p.x + d, p.y + e) >> 16) & 0xFF;
    EXPECT_EQ((p.c >> 16) & 0xFF, r / 25) << p.x << "," << p.y;
  }
}

}  // namespace zvt_document_PaperGeometryMix_test
