#include "selection/SelectMng.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace zvt_selection_SelectMng_test {

using namespace zv;

TEST(SelectSlots, PreviewSizes) {
  EXPECT_EQ(TSelectMng(100, 50).SelectPreview(0)->size(), (sSize{48, 24}));
  EXPECT_EQ(TSelectMng(50, 100).SelectPreview(0)->size(), (sSize{24, 48}));
}

TEST(SelectSlots, FiguresReplaceWhateverTheMode) {
  TSelectMng m(30, 20);
  EXPECT_TRUE(m.SelectDisabled(0));
  m.EventSelectRect(0, 10, 10, 10, 20, BM_ADD);  // zero width
  EXPECT_FALSE(m.SelectDisabled(0));
  EXPECT_EQ(m.SelectPreview(0)->getColor(0, 0), 0xFF000000u);
  EXPECT_FALSE(m.SelectOn(10, 15));
  m.EventSelectRect(0, 8, 6, 2, 1, BM_EQL);  // reversed corners
  EXPECT_TRUE(m.SelectOn(2, 1));
  EXPECT_TRUE(m.SelectOn(7, 5));
  EXPECT_FALSE(m.SelectOn(8, 5));
  m.EventSelectRect(0, 20, 10, 25, 15, BM_ADD);  // add acts as replace
  EXPECT_FALSE(m.SelectOn(2, 1));
  EXPECT_TRUE(m.SelectOn(24, 14));
  EXPECT_TRUE(m.SelectOn(100, 100) == m.SelectOn(29, 19));  // clamped to the border
}

TEST(SelectSlots, ActiveStockAndResize) {
  TSelectMng m(10, 10);
  m.EventSelectAll(0);
  m.EventSelectActive(3);
  m.EventSelectActive(-1);
  EXPECT_EQ(m.ActiveSelect(), 0);
  ASSERT_TRUE(m.EventSelectStock(0));
  EXPECT_EQ(m.MaxSelect(), 1);
  EXPECT_TRUE(m.SelectDisabled(0));
  EXPECT_FALSE(m.SelectDisabled(1));
  m.EventSelectActive(1);
  m.Resize(12, 8);
  EXPECT_TRUE(m.SelectDisabled(1));
  EXPECT_EQ(m.SelectImage()->size(), (sSize{12, 8}));
  for (int32_t i = 2; i < TSelectMng::kSlotCount; ++i) EXPECT_TRUE(m.EventSelectStock(0));
  EXPECT_FALSE(m.EventSelectStock(0));
}

TEST(SelectSlots, PolygonFillsTheSlot) {
  TSelectMng m(20, 20);
  const sPos tri[] = {{2, 2}, {17, 2}, {2, 17}};
  m.EventSelectPoly(0, tri, 3, BM_EQL);
  EXPECT_TRUE(m.SelectOn(4, 4));
  EXPECT_FALSE(m.SelectOn(16, 16));
}

namespace {
struct Canvas : IAntsCanvas {
  std::vector<std::tuple<int32_t, int32_t, uint32_t>> px;
  void setPixel(int32_t x, int32_t y, uint32_t c) override { px.emplace_back(x, y, c); }
  void line(int32_t, int32_t, int32_t, int32_t, uint32_t) override {}
};
}  // namespace

TEST(Ants, DashesThreeWhiteTwoBlack) {
  TAnts a;
  a.setLimit(10, 10);
  a.SetPosition(0, 0, 0, 4);
  a.addEdge({2, 1, true});
  Canvas c;
  a.PutRegion(c, 1);
  ASSERT_EQ(c.px.size(), 5u);
  // k = 4 .. 8 with phase 1: (k + 1) mod 5 < 3 is white.
  const uint32_t want[] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(std::get<2>(c.px[i]), want[i]) << i;
}

}  // namespace zvt_selection_SelectMng_test
