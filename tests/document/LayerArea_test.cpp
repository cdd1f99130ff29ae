// The area transforms of the multi-layer flips and turns, checked pixel by pixel against
// the mapping written out by hand.
#include <gtest/gtest.h>

#include <memory>

#include "document/layers/Layer.h"

namespace zvt_document_LayerArea_test {

using namespace zv;

namespace {

// The view position is set after creation and shifts only how paper coordinates map to the image:
// with {3, 2}, image pixel (0, 0) lies at paper (-3, -2).
std::unique_ptr<CLayerData> makeLayer(int32_t w, int32_t h, TPoint viewPos = {0, 0}) {
  auto l = std::make_unique<CLayerData>(0, false);
  EXPECT_TRUE(l->createLayer(w, h, 32, LM_STD, ltRaster));
  l->ViewPos = viewPos;
  return l;
}

// Mixes transparent and opaque pixels and treats x and y differently, so a swapped or mirrored
// axis shows up. (0, 0) gives transparent 0x00FFFFFF; (1, 0) gives 0xFF003007, from 1 * 37 + 11 =
// 0x30 and 0 * 53 + 7 = 7.
uint32_t pat(int32_t x, int32_t y) {
  return (x * 3 + y) % 5 == 0 ? 0x00FFFFFFu : 0xFF000000u | uint32_t(x * 37 + 11) << 8 | uint32_t(y * 53 + 7);
}

// Works in image coordinates and ignores ViewPos, unlike at(), which takes paper coordinates.
void paint(CLayerData& l) {
  for (int32_t y = 0; y < l.imageSize().y; ++y)
    for (int32_t x = 0; x < l.imageSize().x; ++x) l.imageTC->setPixel(x, y, pat(x, y));
}

uint32_t at(CLayerData& l, int32_t x, int32_t y) {
  return l.imageTC->getColor(x + l.ViewPos.x, y + l.ViewPos.y);
}

}  // namespace

TEST(LayerArea, QuarterTurnsFollowTheirMappingAndUndoEachOther) {
  auto src = makeLayer(45, 30, {3, 2});  // paper rect (-3, -2) .. (42, 28)
  paint(*src);
  const sRect S{-3, -2, 42, 28};
  // Width and height are swapped against S, 30 x 45 for 45 x 30. With the view position {10, 10}
  // it covers image pixels (20, 5) to (50, 50), inside the 60 x 60 layer.
  const sRect D{10, -5, 10 + 30, -5 + 45};
  auto turned = makeLayer(60, 60, {10, 10});
  ASSERT_TRUE(turned->rotateArea90(*src, S, D));
  // Going right in the destination goes up a source column: paper (10, -5) reads source (-3, 27),
  // the bottom-left pixel.
  for (int32_t y = D.y0; y < D.y1; ++y)
    for (int32_t x = D.x0; x < D.x1; ++x)
      ASSERT_EQ(at(*turned, x, y), at(*src, S.x0 + (y - D.y0), S.y1 - 1 - (x - D.x0))) << x << "," << y;
  // The top-left of the source lands at the top-right of the destination.
  EXPECT_EQ(at(*turned, D.x1 - 1, D.y0), at(*src, S.x0, S.y0));
  // Same size and view position as the source, so the result can be held against pat() directly in
  // image coordinates.
  auto back = makeLayer(45, 30, {3, 2});
  ASSERT_TRUE(back->rotateArea270(*turned, D, S));
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 45; ++x) ASSERT_EQ(back->imageTC->getColor(x, y), pat(x, y)) << x << "," << y;
}

TEST(LayerArea, HalfTurnIsTwoQuarterTurns) {
  auto src = makeLayer(20, 12);
  paint(*src);
  const sRect S{0, 0, 20, 12};
  auto half = makeLayer(20, 12);
  ASSERT_TRUE(half->rotateArea180(*src, S, S));
  auto q1 = makeLayer(12, 20);
  auto q2 = makeLayer(20, 12);
  ASSERT_TRUE(q1->rotateArea90(*src, S, {0, 0, 12, 20}));
  ASSERT_TRUE(q2->rotateArea90(*q1, {0, 0, 12, 20}, S));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // Agreement with the two quarter turns alone could hide an error common to both ways; the
      // second check fixes the mapping itself, (0, 0) reading pat(19, 11).
      ASSERT_EQ(at(*half, x, y), at(*q2, x, y));
      ASSERT_EQ(at(*half, x, y), pat(19 - x, 11 - y));
    }
}

// Content in the left half of the common box lands mirrored in its right half.
TEST(LayerArea, FlipMovesLeftHalfIntoRightHalf) {
  auto src = makeLayer(10, 8, {0, 0});
  paint(*src);
  const sRect box{0, 0, 30, 8};
  const sRect S{0, 0, 10, 8};
  // S mirrored within the box: x runs from 0 + 30 - 10 = 20 to 0 + 30 - 0 = 30.
  const sRect D{box.x0 + box.x1 - S.x1, 0, box.x0 + box.x1 - S.x0, 8};
  auto dst = makeLayer(30, 8);
  ASSERT_TRUE(dst->flipAreaHorizontally(*src, nullptr, box, D, S));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(at(*dst, 29 - x, y), pat(x, y));
  // Column 5 is where the source lay; nothing is mirrored onto it, so the new layer stays
  // transparent there.
  EXPECT_EQ(at(*dst, 5, 3) >> 24, 0u);

  auto up = makeLayer(10, 20);
  // The same reflection on the other axis: rows 0 to 8 of a box 20 high land in rows 12 to 20.
  ASSERT_TRUE(up->flipAreaVertically(*src, nullptr, {0, 0, 10, 20}, {0, 12, 10, 20}, S));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(at(*up, x, 19 - y), pat(x, y));
}

// Outside the selection nothing changes; inside it the mirrored selected part lies over.
TEST(LayerArea, SelectedFlipLeavesUnselectedPixels) {
  auto src = makeLayer(16, 10);
  // y stays below 16, so x * 16 + y is different for each pixel and a wrong one cannot pass by
  // chance.
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 16; ++x) src->imageTC->setPixel(x, y, 0xFF000000u | uint32_t(x * 16 + y));
  // Only columns 0 to 3 are selected; mirrored in a box 16 wide they land in columns 15 to 12.
  CMaskData sel(0, 16, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 4; ++x) sel.Image()->setPixel(x, y, 255u);
  const sRect box{0, 0, 16, 10};
  auto dst = makeLayer(16, 10);
  ASSERT_TRUE(dst->flipSelectedAreaHorizontally(*src, sel, box, box, nullptr, nullptr));
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // The destination starts empty, so the untouched columns 4 to 11 must have been copied from
      // the source. At (13, 2) the expected low bits are (15 - 13) * 16 + 2 = 34, from source
      // column 2.
      const uint32_t got = at(*dst, x, y);
      if (x >= 12)
        ASSERT_EQ(got, 0xFF000000u | uint32_t((15 - x) * 16 + y)) << x;  // mirrored selected part
      else if (x >= 4)
        ASSERT_EQ(got, 0xFF000000u | uint32_t(x * 16 + y)) << x;  // untouched
      else
        ASSERT_EQ(got >> 24, 0u) << x;  // cut out of its old place
    }
}

}  // namespace zvt_document_LayerArea_test
