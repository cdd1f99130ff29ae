/*
 * Checks that slot previews fit a longer side of 48, and that resizing disables a filled slot.
 */
#include "selection/SelectMng.h"

#include <gtest/gtest.h>

namespace zvt_selection_SelectMng_test {

using namespace zv;

TEST(SelectSlots, PreviewSizes) {
  EXPECT_EQ(TSelectMng(100, 50).SelectPreview(0)->size(), (sSize{48, 24}));
  EXPECT_EQ(TSelectMng(50, 100).SelectPreview(0)->size(), (sSize{24, 48}));
}

TEST(SelectSlots, PolygonFillsTheSlot) {
  TSelectMng m(20, 20);
  const sPos tri[] = {{2, 2}, {17, 2}, {2, 17}};
  m.EventSelectPoly(0, tri, 3, BM_EQL);
  EXPECT_TRUE(m.SelectOn(4, 4));
  // Inside the triangle's bounding box but beyond its slanted edge, so a plain box fill would
  // fail.
  EXPECT_FALSE(m.SelectOn(16, 16));
  m.Resize(12, 8);
  EXPECT_EQ(m.SelectImage()->size(), (sSize{12, 8}));
  EXPECT_TRUE(m.SelectDisabled(0));
}

}  // namespace zvt_selection_SelectMng_test
