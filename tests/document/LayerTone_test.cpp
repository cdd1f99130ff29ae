// A layer's screen tone through the commands that replace a layer: attribute copies,
// undo records of the tone, and the canvas resize that moves the paper's origin.
#include <gtest/gtest.h>

#include <memory>

#include "brush/Pattern.h"
#include "document/PaperGeometry.h"

namespace zvt_document_LayerTone_test {

using namespace zv;

namespace {

std::unique_ptr<CPat8Tone> tone(float percent) {
  auto t = std::make_unique<CPat8Tone>();
  SToneAttr a;
  a.dpi = 300;
  a.line = 55;
  a.percent = percent;
  a.band = 10;
  EXPECT_TRUE(t->build(&a, nullptr, true, nullptr));
  return t;
}

bool sameValues(CPatObj& a, CPatObj& b) {
  for (int32_t y = -20; y < 20; y += 3)
    for (int32_t x = -20; x < 20; x += 2)
      if (a.getValue(x, y, 0) != b.getValue(x, y, 0)) return false;
  return true;
}

}  // namespace

TEST(LayerTone, CopyAttrCopiesTheTone) {
  CLayerData a(0, false), b(1, false);
  ASSERT_TRUE(a.createLayer(20, 20, 16, LM_STD, ltRaster));
  ASSERT_TRUE(b.createLayer(20, 20, 16, LM_STD, ltRaster));
  a.SetTone(tone(30));
  a.SetEffectTone(true);
  b.copyAttr(a, true);
  ASSERT_NE(b.readTone(), nullptr);
  EXPECT_NE(b.readTone(), a.readTone());
  EXPECT_TRUE(b.readEffectTone());
  EXPECT_TRUE(sameValues(*a.readTone(), *b.readTone()));
  // The copy has its own maker: rebuilding the source's leaves it alone.
  auto* at = static_cast<CPat8Tone*>(a.readTone());
  at->maker()->buildTone(tptLine, 9, 30, 70, 0);
  EXPECT_FALSE(sameValues(*a.readTone(), *b.readTone()));
}

TEST(LayerTone, UndoRecordsHoldACopyAndSwapBack) {
  CLayerData a(0, false);
  ASSERT_TRUE(a.createLayer(20, 20, 16, LM_STD, ltRaster));
  a.SetTone(tone(30));
  CUndoHeld held = a.undoCopyTone();
  ASSERT_NE(held.as<CPatObj>(), nullptr);
  CPatObj* before = held.as<CPatObj>();
  a.SetTone(tone(80));  // the property change
  CUndoHeld back = a.undoExchangeTone(std::move(held));
  EXPECT_EQ(a.readTone(), before);
  auto ref = tone(80);
  ASSERT_NE(back.as<CPatObj>(), nullptr);
  EXPECT_TRUE(sameValues(*back.as<CPatObj>(), *ref));
}

TEST(LayerTone, CanvasResizeKeepsTheToneOnThePaper) {
  CLayerMngr list(24, 32);
  list.setPaperSize(40, 30);
  ASSERT_EQ(list.insertLayer(0, 40, 30, LM_STD, false, 255, true), 0);
  list.getLayer(0)->SetTone(tone(30));
  list.getLayer(0)->SetEffectTone(true);
  auto rs = makeResizeLayerEx(list, {10, 5}, {60, 40}, 2);
  ASSERT_TRUE(rs);
  auto* t = dynamic_cast<CPat8*>(rs->getLayer(0)->readTone());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ofs, (TPoint{-10, -5}));
  EXPECT_TRUE(rs->getLayer(0)->readEffectTone());
}

TEST(LayerTone, ANewLayerHasTheDefaultToneAndItsPreview) {
  CLayerData a(0, false);
  ASSERT_TRUE(a.createLayer(20, 10, 16, LM_STD, ltRaster));
  auto* t = dynamic_cast<CPat8Tone*>(a.readTone());
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->enable);
  EXPECT_EQ(t->tone().pattern, tptRound);
  EXPECT_FLOAT_EQ(t->tone().dpi, 300);
  EXPECT_FLOAT_EQ(t->tone().line, 55);
  EXPECT_FLOAT_EQ(t->tone().percent, 10);
  EXPECT_FLOAT_EQ(t->tone().degree, 0);
  EXPECT_EQ(t->tone().band, 10);
  EXPECT_FALSE(a.readEffectTone());
  // The preview is square (the larger side of the 16 x 8 layer preview); a tone shows
  // its tile inverted twice over, so ink reads as its own value.
  const TMTC* pv = a.TonePreview();
  ASSERT_NE(pv, nullptr);
  ASSERT_EQ(pv->width(), 16);
  ASSERT_EQ(pv->height(), 16);
  int ink = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const sBGRA p = *pv->pixel(x, y);
      ASSERT_EQ(p.B, t->getValue(x, y, 0)) << x << "," << y;
      ASSERT_EQ(p.R, p.B);
      ink += p.B > 0;
    }
  EXPECT_GT(ink, 0);
  // A standard pattern shows 255 - value, tiled.
  TChannel ch(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) *ch.byteAt(x, y) = uint8_t(40 * x + 100 * y);
  auto p = std::make_unique<CPat8>(3, 2, 2);
  p->copyImage(ch);
  p->setEnable(true);
  a.SetTone(std::move(p));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(pv->pixel(x, y)->G, 255 - (40 * (x % 3) + 100 * (y % 2))) << x << "," << y;
}

}  // namespace zvt_document_LayerTone_test
