// The layers under the document's undo records and under their own undo stacks:
// image records restore exact pixels through the list, value records reach the
// layer's fields (the title across UTF-8 and UTF-16), and records follow a layer
// by its identifier wherever it moved.
#include <gtest/gtest.h>

#include "document/layers/layer2.h"
#include "document/undo/undoMngrEx.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/LayerPropertyUnits.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"

namespace zvt_document_layer_undo_test {

namespace {

using namespace zv;

constexpr int32_t kSide = 80;  // three 32-pixel blocks a side, the last one partial

uint32_t patternA(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 3) << 16 | uint32_t(y * 3) << 8 | 0x11; }
uint32_t patternB(int32_t x, int32_t y) { return 0x80000000u | uint32_t(x ^ y) << 8 | 0x22; }

class LayerUndo : public ::testing::Test {
 protected:
  LayerUndo() : m(24, 32), um(nullptr, &m, 8, 8, 0) {
    setNotice(&quiet);
    m.setPaperSize(kSide, kSide);
    m.SetLayerParamTable(0xC0000);
  }
  ~LayerUndo() override { setNotice(nullptr); }

  int32_t add() { return m.addLayer(kSide, kSide, LM_STD, false, 255, true); }
  static void paint(CLayerData& l, sBox b, uint32_t (*f)(int32_t, int32_t)) {
    for (int32_t y = b.y; y < b.y + b.h; ++y)
      for (int32_t x = b.x; x < b.x + b.w; ++x) l.imageTC->setPixel(x, y, f(x, y));
    l.updateMipmapCaches(b, true);
  }
  // Every pixel of level 0 and of the first reduced level.
  static std::vector<uint32_t> snapshot(CLayerData& l) {
    std::vector<uint32_t> v;
    for (int32_t lv = 0; lv <= 1; ++lv) {
      CBlockVMTC& img = *l.GetImage(lv);
      for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) v.push_back(img.getColor2(x, y));
    }
    return v;
  }

  CQuietNotice quiet;
  CLayerMngr m;
  CUndoMngrEx um;
};

TEST_F(LayerUndo, ImageRecordRestoresExactPixelsThroughTheList) {
  ASSERT_EQ(add(), 0);
  ASSERT_EQ(add(), 1);
  CLayerData& l = *m.getLayer(1);
  paint(l, {0, 0, kSide, kSide}, patternA);
  const auto before = snapshot(l);

  sBox box{40, 10, 30, 50};  // straddles blocks; the record widens it to whole blocks
  ASSERT_TRUE(um.pushUndo(&l, box, udcnImageBox, 0));
  paint(l, {40, 10, 30, 50}, patternB);
  const auto after = snapshot(l);
  ASSERT_NE(before, after);

  // The layer moves below another one meanwhile: the record follows its identifier.
  ASSERT_EQ(m.moveLayer(0, 1), 0);
  ASSERT_EQ(m.getLayer(0), &l);

  int32_t idx = -1;
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(m.doUndo(um, idx, ut, r));
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(snapshot(l), before);
  EXPECT_EQ(r.x0, 32);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 96);  // the record's whole blocks
  EXPECT_EQ(r.y1, 64);
  EXPECT_FALSE(m.doUndo(um, idx, ut, r));  // nothing left

  ASSERT_TRUE(m.doRedo(um, idx, ut, r));
  EXPECT_EQ(snapshot(l), after);
  ASSERT_TRUE(m.doUndo(um, idx, ut, r));
  EXPECT_EQ(snapshot(l), before);
}

TEST_F(LayerUndo, RecordOfADeletedLayerIsDropped) {
  ASSERT_EQ(add(), 0);
  ASSERT_EQ(add(), 1);
  sBox box{0, 0, 8, 8};
  ASSERT_TRUE(um.pushUndo(m.getLayer(1), box, udcnImageBox, 0));
  ASSERT_TRUE(m.deleteLayer(1));
  int32_t idx = 0;
  udUpdateType ut = 0;
  sRect r{};
  EXPECT_FALSE(m.doUndo(um, idx, ut, r));
  EXPECT_EQ(idx, -1);
  EXPECT_FALSE(um.canUndo());
  EXPECT_TRUE(quiet.last().empty());  // dropped quietly, not a failure
}

TEST_F(LayerUndo, ValueRecordsReachTheLayer) {
  ASSERT_EQ(add(), 0);
  CLayerData& l = *m.getLayer(0);
  int32_t idx = 0;
  udUpdateType ut = 0;
  sRect r{};

  // Typed records keep the present value; the command then changes it.
  l.setOpacity(200);
  ASSERT_TRUE(um.pushUnit(&l, udcnValueLayerTrans, std::make_unique<CLayerOpacityUnit::Undo>(l.Opacity()), 0));
  l.setOpacity(40);
  ASSERT_TRUE(m.doUndo(um, idx, ut, r));
  EXPECT_EQ(l.Opacity(), 200);
  ASSERT_TRUE(m.doRedo(um, idx, ut, r));
  EXPECT_EQ(l.Opacity(), 40);

  // The mode goes back through the document's table: the whole row, not just the number.
  ASSERT_TRUE(um.pushUnit(&l, udcnValueLayerMode, std::make_unique<CLayerModeUnit::Undo>(l.GetMode()), 0));
  m.SetLayerMode(0, LM_SCR);
  ASSERT_TRUE(m.doUndo(um, idx, ut, r));
  EXPECT_EQ(l.GetMode(), LM_STD);
  EXPECT_EQ(l.FLayerParam.fnMix, m.layerParamTable()[LM_STD].fnMix);

  // A move is made first and recorded with the earlier position.
  l.ViewPos = {0, 0};
  auto pos = std::make_unique<SLayerPosUndo>();
  pos->pos = {5, -7};
  ASSERT_TRUE(um.pushUnit(&l, udcnValueLayerPos, std::move(pos), 0));
  ASSERT_TRUE(m.doUndo(um, idx, ut, r));
  EXPECT_EQ(l.ViewPos.x, 5);
  EXPECT_EQ(l.ViewPos.y, -7);
}

TEST_F(LayerUndo, TitleCrossesBetweenUtf8AndUtf16) {
  ASSERT_EQ(add(), 0);
  CLayerData& l = *m.getLayer(0);
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"Sky", u"Sky"},
      {"\xE5\x9B\xBE\xE5\xB1\x82 1", u"\u56FE\u5C42 1"},        // two BMP characters
      {"a\xF0\x9F\x8E\xA8z", u"a\U0001F3A8z"},                   // a surrogate pair
      {"a\xC3(b", u"a\uFFFD(b"},                                 // cut sequence: next byte kept
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                             // overlong form
      {"\xED\xA0\x80x", u"\uFFFDx"},                             // encoded surrogate
      {"x\xF0\x9F", u"x\uFFFD"},                                 // truncated at the end
  };
  for (const Case& c : cases) {
    l.title = c.utf8;
    EXPECT_EQ(l.undoTitle(), c.utf16) << c.utf8;
  }
  l.undoSetTitle(u"a\U0001F3A8\u56FE");
  EXPECT_EQ(l.title, "a\xF0\x9F\x8E\xA8\xE5\x9B\xBE");
  l.undoSetTitle(std::u16string(u"x") + char16_t(0xD800) + u"y");  // lone surrogate
  EXPECT_EQ(l.title, "x\xEF\xBF\xBDy");

  // Through a record: the old name comes back in the layer's own encoding.
  l.title = "\xE5\x9B\xBE";
  ASSERT_TRUE(um.pushUnit(&l, udcnValueLayerName, std::make_unique<CLayerNameUnit::Undo>(l.undoTitle()), 0));
  l.title = "Ink";
  int32_t idx = 0;
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(m.doUndo(um, idx, ut, r));
  EXPECT_EQ(l.title, "\xE5\x9B\xBE");
  ASSERT_TRUE(m.doRedo(um, idx, ut, r));
  EXPECT_EQ(l.title, "Ink");
}

struct FlatTone : CPatObj {
  explicit FlatTone(uint8_t v) : value(v) {}
  uint8_t getValue(int32_t, int32_t, int32_t) override { return value; }
  uint8_t value;
};

// Patterns cannot be copied into records yet: a properties record must leave the
// layer's pattern alone rather than strip it, while a held pattern is traded.
TEST_F(LayerUndo, ToneIsKeptWithoutACopyAndTradedWithOne) {
  ASSERT_EQ(add(), 0);
  CLayerData& l = *m.getLayer(0);
  auto* t1 = new FlatTone(7);
  l.SetTone(std::unique_ptr<CPatObj>(t1));

  ASSERT_TRUE(
      um.pushUnit(&l, udcnValueLayerProperties, SLayerPropsUndo::of(l, udpTone | udpOpacity, false), 0));
  l.setOpacity(9);
  int32_t idx = 0;
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(m.doUndo(um, idx, ut, r));
  EXPECT_EQ(l.Opacity(), 255);
  EXPECT_EQ(l.readTone(), t1);
  ASSERT_TRUE(m.doRedo(um, idx, ut, r));
  EXPECT_EQ(l.readTone(), t1);

  auto* t2 = new FlatTone(9);
  CUndoHeld back = l.undoExchangeTone(CUndoHeld::own<CPatObj>(t2));
  EXPECT_EQ(l.readTone(), t2);
  EXPECT_EQ(back.as<CPatObj>(), t1);
}

TEST_F(LayerUndo, OwnStackRestoresPixelsAndView) {
  CLayerData l(0, true);
  ASSERT_TRUE(l.createLayer(kSide, kSide, 32, LM_STD, ltRaster));
  paint(l, {0, 0, kSide, kSide}, patternA);
  const auto before = snapshot(l);
  ASSERT_TRUE(l.pushImagePart({10, 40, 20, 30}));
  paint(l, {10, 40, 20, 30}, patternB);
  const auto after = snapshot(l);

  TMTC view;
  ASSERT_TRUE(view.Resize(kSide, kSide));
  TRect r{};
  ASSERT_TRUE(l.doUndo(&view, r));
  EXPECT_EQ(snapshot(l), before);
  EXPECT_EQ(r, (TRect{0, 32, 32, 96}));  // the record's whole blocks
  for (int32_t y = r.Top; y < kSide; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x) ASSERT_EQ(view.pixel(x, y)->u32(), patternA(x, y)) << x << "," << y;
  ASSERT_TRUE(l.doRedo(nullptr, r));
  EXPECT_EQ(snapshot(l), after);

  CLayerData none(1, false);
  ASSERT_TRUE(none.createLayer(8, 8, 8, LM_STD, ltRaster));
  EXPECT_FALSE(none.pushImageAll());
  EXPECT_FALSE(none.doUndo(nullptr, r));
}

}  // namespace

}  // namespace zvt_document_layer_undo_test
