#include "selection/DlgSelExt.h"

#include <gtest/gtest.h>

#include "pixels/mask2.h"
#include "pixels/vch.h"

namespace zvt_selection_DlgSelExt_test {

using namespace zv;

namespace {

int32_t count(const TChannel& ch, uint8_t v) {
  int32_t n = 0;
  for (int32_t y = 0; y < ch.height(); ++y)
    for (int32_t x = 0; x < ch.width(); ++x) n += *ch.byteAt(x, y) == v;
  return n;
}

}  // namespace

TEST(SelectionGrow, ReachTables) {
  EXPECT_EQ(MakeReachTable(1), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(MakeReachTable(2), (std::vector<int32_t>{1, 2, 2, 2, 1}));
  EXPECT_EQ(MakeReachTable(4), (std::vector<int32_t>{2, 3, 4, 4, 4, 4, 4, 3, 2}));
}

TEST(SelectionGrow, SinglePixelByTwoGivesTwentyOne) {
  CMaskData md(0, 20, 20);
  md.Image()->setPixel(10, 10, 255);
  TChannel dest;
  TPoint vp{};
  ASSERT_TRUE(calcSelectionGrow(dest, &md, 2, vp, 0));
  EXPECT_EQ(count(dest, 255), 21);
  EXPECT_EQ(vp, (TPoint{0, 0}));
  EXPECT_EQ(*dest.byteAt(12, 10), 255);
  EXPECT_EQ(*dest.byteAt(12, 12), 0);
}

// Near the right and bottom edges the result widens beyond the image and moves the
// box inside; the view position follows so the grown selection stays in place.
TEST(SelectionGrow, NearTheEdgeKeepsThePaperPlace) {
  CMaskData md(0, 10, 10);
  md.setViewPosition({3, 4});
  md.Image()->setPixel(9, 9, 255);
  TChannel dest;
  TPoint vp{};
  ASSERT_TRUE(calcSelectionGrow(dest, &md, 3, vp, 7));
  EXPECT_GE(dest.width(), 10);
  // Mask pixel (9, 9) is paper (6, 5); in dest it must sit at paper + vp.
  EXPECT_EQ(*dest.byteAt(6 + vp.x, 5 + vp.y), 255);
  EXPECT_EQ(*dest.byteAt(6 + 3 + vp.x, 5 + vp.y), 255);
  EXPECT_EQ(count(dest, 255), 7 * 7 - 4);  // radius 3: corners cut by one each
}

TEST(SelectionShrink, FullMaskLosesABandAlongEveryEdge) {
  CMaskData md(0, 12, 9);
  sBox all{0, 0, 12, 9};
  md.Image()->fillArea(all, 255);
  TChannel dest;
  TPoint vp{};
  ASSERT_TRUE(calcSelectionShrink(dest, &md, 2, vp, 0));
  EXPECT_EQ(dest.width(), 12);
  EXPECT_EQ(count(dest, 255), (12 - 4) * (9 - 4));
}

TEST(SelectionGrow, RefusesMissingMaskAndZeroCount) {
  CMaskData md(0, 4, 4), empty(1);
  TChannel dest;
  TPoint vp{};
  EXPECT_FALSE(calcSelectionGrow(dest, &md, 0, vp, 0));
  EXPECT_FALSE(calcSelectionShrink(dest, &empty, 2, vp, 0));
  EXPECT_FALSE(calcSelectionGrow(dest, nullptr, 2, vp, 0));
}

}  // namespace zvt_selection_DlgSelExt_test
