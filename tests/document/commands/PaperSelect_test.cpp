// The selection, fill, paste and move commands on a small document: what each does,
// and that do, undo and redo give back the exact documents before and after (the
// selection slots included) with the event log in step with the undo history.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoData.h"
#include "document/units/SelectionListUnits.h"
#include "../paperHash.h"

namespace zvt_document_commands_PaperSelect_test {

using namespace zv;
using zvtest::hashDoc;

namespace {

void paint(CLayerData& ld, uint32_t salt) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = 0; x < s.x; ++x) {
      // Three flat regions split by two lines, so fills have edges to stop at.
      uint32_t c = x < s.x / 3 ? 0xFF2040A0u : (y < s.y / 2 ? 0xFFE0E0E0u : 0x80FFFFFFu);
      if (x == s.x / 3 || y == s.y / 2) c = 0xFF000000u | salt;
      ld.imageTC->setPixel(x, y, c);
    }
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 64 x 48 document: a background and a larger layer off the origin; two selection
// masks, the first current and reaching past the paper.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  Doc() {
    p.changePaperSize(p.FlowImage(), 64, 48);
    CLayerMngr& L = *p.getLayerMngr();
    L.insertLayer(0, 64, 48, LM_STD, false, 255, true);
    L.insertLayer(1, 80, 60, LM_STD, false, 255, true);
    paint(*L.getLayer(0), 1);
    paint(*L.getLayer(1), 2);
    L.getLayer(1)->ViewPos = {5, 7};
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 40, 30);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x)
        sel->Image()->setPixel(x, y, (x > 4 && y > 3) ? 255u : uint32_t(x * 40));
    sel->setViewPosition({-30, -25});  // its corner at paper (30, 25)
    sel->updateMipmap();
    CMaskMngr& M = *p.getMaskMngr();
    M.replaceAt(0, std::move(sel));
    M.insertAt(1, std::make_unique<CMaskData>(1, 20, 20));
    M.getMask(1)->Image()->setPixel(3, 3, 200);
    M.renumberIndex();
    M.setCurIndex(0);
    p.EnableSelection();
  }
};

}  // namespace

TEST(PaperSelect, DoUndoRedoRestoresExactStates) {
  using Cmd = std::function<bool(TPaper&)>;
  const TPointF tri[] = {{3, 3}, {40, 5}, {10, 30}};
  TMTC pic(30, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) *pic.pixel(x, y) = sBGRA::fromU32(0xFF000000u | uint32_t(x * 8 + y));
  TChannel chan(12, 9);
  sBox cb{2, 2, 6, 5};
  chan.fillBox(cb, 180);
  const TPointF quad[] = {{30, 30}, {70, 35}, {60, 50}, {40, 60}};
  // A pasted layer's header: visible and locked, screen at opacity 150, lying at (4, 3).
  SZlyHeader hdr;
  hdr.bytes[4] = 0x5;
  hdr.bytes[6] = uint8_t(LM_SCR);
  hdr.bytes[7] = 150;
  hdr.bytes[32] = 4;
  hdr.bytes[36] = 3;
  const std::u16string hdrName = u"from the clipboard";
  struct Case {
    const char* name;
    Cmd run;
  } cases[] = {
      {"select rect new",
       [](TPaper& p) {
         return p.eventSelectRect(p.FlowImage(), 1, {10, 12}, {30, 20}, matNew, true);
       }},
      {"select rect add",
       [](TPaper& p) {
         return p.eventSelectRect(p.FlowImage(), 1, {1, 2}, {9, 9}, matAdd, true);
       }},
      {"select rect sub",
       [](TPaper& p) {
         return p.eventSelectRect(p.FlowImage(), 1, {30, 30}, {50, 45}, matSub, true);
       }},
      {"select polygon",
       [&](TPaper& p) { return p.eventSelectPolygon(p.FlowImage(), 1, tri, 3, matNew, true, true); }},
      {"select ellipse",
       [](TPaper& p) {
         return p.eventSelectEllipse(p.FlowImage(), 1, 1, {4, 4}, {30, 20}, matAnd, true, true);
       }},
      {"select all", [](TPaper& p) { return p.eventSelectAll(p.FlowImage(), 1, true); }},
      {"select delete", [](TPaper& p) { return p.eventSelectDelete(p.FlowImage(), 1, true); }},
      {"select invert", [](TPaper& p) { return p.eventSelectInvert(p.FlowImage(), 1, true); }},
      {"select activate", [](TPaper& p) { return p.eventSelectActivate(p.FlowImage(), 1, 1, true); }},
      {"select insert", [](TPaper& p) { return p.eventSelectInsert(p.FlowImage(), 1, -1, true); }},
      {"select remove", [](TPaper& p) { return p.eventSelectRemove(p.FlowImage(), 1, 0, true); }},
      {"select duplicate", [](TPaper& p) { return p.eventSelectDuplicate(p.FlowImage(), 1, 0, true); }},
      {"select move", [](TPaper& p) { return p.eventSelectMove(p.FlowImage(), 1, 1, 0, true); }},
      {"select bind", [](TPaper& p) { return p.eventSelectBind(p.FlowImage(), 1, 0, 1, matAdd, true); }},
      {"select name", [](TPaper& p) { return p.eventSelectName(p.FlowImage(), 1, 0, "Sky", true); }},
      {"mask visible", [](TPaper& p) { return !p.eventMaskVisible(false, true); }},
      {"mask enable", [](TPaper& p) { return !p.eventMaskEnable(false, true); }},
      {"mask offset",
       [](TPaper& p) {
         return p.eventMoveActiveMask({3, -2}, true);
       }},
      {"expand", [](TPaper& p) { return p.eventSelectExpand(0, 3, 0, true); }},
      {"contract", [](TPaper& p) { return p.eventSelectContract(0, 2, 0, true); }},
      {"wand",
       [](TPaper& p) {
         return p.eventMagicWand2(p.FlowImage(), 1, {8, 20}, matNew, true, true, 0, 0);
       }},
      {"flood fill",
       [](TPaper& p) {
         return p.eventFloodFill(p.FlowImage(), 1, {45, 40}, true, false, true, 0, 10);
       }},
      {"flood erase",
       [](TPaper& p) {
         return p.eventFloodFill(p.FlowImage(), 1, {45, 40}, false, true, true, 0, 10);
       }},
      {"fill rect",
       [](TPaper& p) {
         return p.eventFillRect(p.FlowImage(), 1, {31.5f, 30}, {60, 55.5f}, true, true);
       }},
      {"fill polygon",
       [&](TPaper& p) { return p.eventFillPolygon(p.FlowImage(), 1, quad, 4, true, false, true); }},
      {"fill ellipse",
       [](TPaper& p) {
         return p.eventFillEllipse(p.FlowImage(), 1, 1, {30, 30}, {70, 58}, true, false, true);
       }},
      {"fill all", [](TPaper& p) { return p.eventFillAll(p.FlowImage(), 1, 0xFF00FF00u, true, true); }},
      {"alpha fill", [](TPaper& p) { return p.eventLayerAlphaChannelFill(p.FlowImage(), 1, 77, true); }},
      {"alpha nega", [](TPaper& p) { return p.eventLayerAlphaChannelNega(p.FlowImage(), 1, true); }},
      {"cut layer", [](TPaper& p) { return p.eventEditCutLayer(p.FlowImage(), 1, 0, true); }},
      {"paste new layer", [&](TPaper& p) { return p.eventPasteNewLayer(p.FlowImage(), pic, nullptr, true); }},
      {"paste into layer",
       [&](TPaper& p) { return p.eventLayerPaste(p.FlowImage(), 1, pic, nullptr, true); }},
      {"paste new layer, older form",
       [&](TPaper& p) { return p.eventPasteNewLayerA(p.FlowImage(), pic, nullptr, true); }},
      {"paste new layer with a header",
       [&](TPaper& p) { return p.eventPasteNewLayer(p.FlowImage(), pic, &hdr, &hdrName, true); }},
      {"paste new layer with a header, older form",
       [&](TPaper& p) { return p.eventPasteNewLayerA(p.FlowImage(), pic, &hdr, &hdrName, true); }},
      {"paste into layer, older form",
       [&](TPaper& p) { return p.eventLayerPasteA(p.FlowImage(), 1, pic, nullptr, true); }},
      {"paste into layer with a name, no header",
       [&](TPaper& p) { return p.eventLayerPaste(p.FlowImage(), 1, pic, nullptr, &hdrName, true); }},
      {"paste into layer with a header",
       [&](TPaper& p) { return p.eventLayerPaste(p.FlowImage(), 1, pic, &hdr, &hdrName, true); }},
      {"paste into layer with a header, older form",
       [&](TPaper& p) { return p.eventLayerPasteA(p.FlowImage(), 1, pic, &hdr, &hdrName, true); }},
      {"paste mask",
       [&](TPaper& p) {
         return p.eventPasteMask(1, &chan, {-3, -4}, "pasted", true);
       }},
      {"move in place", [](TPaper& p) { return p.eventLayerMove(p.FlowImage(), 1, -3, -2, true); }},
      {"move rebuilt", [](TPaper& p) { return p.eventLayerMove(p.FlowImage(), 1, 9, 4, true); }},
      {"move with selection",
       [](TPaper& p) {
         return p.eventLayerSelectMove(p.FlowImage(), 1, 0, {-2, -1}, true);
       }},
      {"cut outside", [](TPaper& p) { return p.eventSelectCutOutside(p.FlowImage(), 1, 0, true); }},
      {"select from layer values",
       [](TPaper& p) { return p.eventSelectFromLayer(p.FlowImage(), 1, 0, 0, matNew, true); }},
      {"select from layer opacity",
       [](TPaper& p) { return p.eventSelectFromLayer(p.FlowImage(), 1, 1, 1, matNew, true); }},
      {"inflate", [](TPaper& p) { return p.eventSelectInflate2(p.FlowImage(), 1, 0, true, true); }},
      {"deflate", [](TPaper& p) { return p.eventSelectInflate2(p.FlowImage(), 1, 1, false, true); }},
      {"alpha from selection",
       [](TPaper& p) { return p.eventSelectCopyLayerAlphaChannel(p.FlowImage(), 1, 0, true); }},
      {"options: title and opacity",
       [](TPaper& p) {
         TPaper::TLayerOptionValue v;
         v.Name = u"Renamed";
         v.Opaque = 90;
         return p.eventLayerProperty(1, &v, 0x05, true);
       }},
      {"options: position and mode",
       [](TPaper& p) {
         TPaper::TLayerOptionValue v;
         v.X = 8;
         v.Y = 9;
         v.LayerMode = LM_MUL;
         return p.eventLayerProperty(1, &v, 0x22, true);
       }},
      {"options: crop",
       [](TPaper& p) {
         TPaper::TLayerOptionValue v;
         v.X = 5;
         v.Y = 7;
         return p.eventLayerProperty(1, &v, 0x40, true);
       }},
      {"split layer", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, 0, 0, false, true); }},
      {"split layer scaled", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, 0, 1, false, true); }},
      {"split layer copy", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, 0, 0, true, true); }},
      {"delete with mask",
       [](TPaper& p) { return p.eventLayerDeleteWithMask(1, 0xFF123456u, true, true); }},
      {"delete with mask, alpha only", [](TPaper& p) { return p.eventLayerDeleteWithMaskEx(1, true); }},
      {"inflate, first form", [](TPaper& p) { return p.eventSelectInflate(p.FlowImage(), 1, 0, true, true); }},
      {"deflate, first form", [](TPaper& p) { return p.eventSelectInflate(p.FlowImage(), 1, 0, false, true); }},
      {"select from layer, older form",
       [](TPaper& p) { return p.eventSelectFromLayerBefore5507(p.FlowImage(), 1, 0, 1, matNew, true); }},
      {"wand, first generation",
       [](TPaper& p) { return p.eventMagicWand(p.FlowImage(), 1, {10, 10}, matNew, false, true); }},
      {"wand, first generation, added",
       [](TPaper& p) { return p.eventMagicWand(p.FlowImage(), 1, {60, 50}, matAdd, true, true); }},
      {"move with the layers that go along",
       [](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 1, 12, 3, false, true); }},
      {"move with the layers that go along and the selection",
       [](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 1, -4, 9, true, true); }},
      {"seed fill, first generation",
       [](TPaper& p) { return p.eventSeedFill(p.FlowImage(), 1, {45, 42}, false, false, true); }},
      {"seed fill, recorded area on a rebuilt layer",
       [](TPaper& p) {
         TChannel area(82, 62);
         area.PixelFill(0);
         for (int32_t y = 10; y < 20; ++y)
           for (int32_t x = 4; x < 9; ++x) *area.byteAt(x, y) = 200;
         return p.eventSeedFillEx(p.FlowImage(), 1, {5, 12}, {6, 8}, {82, 62}, area, false, false, true);
       }},
      {"seed fill, first generation, erasing",
       [](TPaper& p) { return p.eventSeedFill(p.FlowImage(), 1, {45, 42}, true, true, true); }},
      {"move rebuilt with selection",
       [](TPaper& p) {
         return p.eventLayerSelectMove(p.FlowImage(), 1, 0, {12, 3}, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    const uint64_t before = hashDoc(d.p);
    const uint32_t events = d.p.getEventRecorder()->EventCount();
    ASSERT_TRUE(c.run(d.p));
    const uint64_t after = hashDoc(d.p);
    EXPECT_NE(after, before);
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events + 1);
    ASSERT_EQ(d.p.getUndoMngr()->getUndoCnt(), 1);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events + 1);
    EXPECT_EQ(hashDoc(d.p), after);
  }
}

// A linked layer mask goes where its layer goes, and comes back with it on undo; an
// unlinked one stays put throughout.
TEST(PaperSelect, MoveUndoGivesBackTheLayerMaskPlace) {
  struct Case {
    const char* name;
    bool link;
    TPoint d;
    bool withSel;
  } cases[] = {
      {"in place, linked", true, {-3, -2}, false},
      {"in place, unlinked", false, {-3, -2}, false},
      {"in place with selection, linked", true, {-2, -1}, true},
      {"in place with selection, unlinked", false, {-2, -1}, true},
      {"rebuilt, linked", true, {9, 4}, false},
      {"rebuilt with selection, linked", true, {12, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    ASSERT_TRUE(d.p.getLayerData(1)->CreateLayerMaskFromTransparency());
    d.p.getLayerData(1)->writeLinkMask(c.link);
    const TPoint mask0 = d.p.getLayerData(1)->readMaskViewPos();
    const uint64_t before = hashDoc(d.p);
    ASSERT_TRUE(c.withSel ? d.p.eventLayerSelectMove(d.p.FlowImage(), 1, 0, c.d, true)
                          : d.p.eventLayerMove(d.p.FlowImage(), 1, c.d.x, c.d.y, true));
    const uint64_t after = hashDoc(d.p);
    const TPoint moved = d.p.getLayerData(1)->readMaskViewPos();
    if (!c.link) {
      EXPECT_EQ(moved.x, mask0.x);
    }
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), 1, r, ut));
    EXPECT_EQ(d.p.getLayerData(1)->readMaskViewPos().x, mask0.x);
    EXPECT_EQ(d.p.getLayerData(1)->readMaskViewPos().y, mask0.y);
    EXPECT_EQ(hashDoc(d.p), before);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), 1, r, ut));
    EXPECT_EQ(d.p.getLayerData(1)->readMaskViewPos().x, moved.x);
    EXPECT_EQ(d.p.getLayerData(1)->readMaskViewPos().y, moved.y);
    EXPECT_EQ(hashDoc(d.p), after);
  }
}

TEST(PaperSelect, AddTypeFromTheKeys) {
  struct K {
    bool has, shift, alt, ctrl, old;
    eMaskAddType want;
  } ks[] = {
      {true, true, true, false, false, matAnd},  {true, true, false, false, false, matAdd},
      {true, false, true, false, false, matSub}, {true, false, false, true, false, matNew},
      {true, true, false, true, true, matAnd},   {true, false, false, true, true, matSub},
      {false, true, true, false, false, matNew},
  };
  for (const K& k : ks) EXPECT_EQ(TPaper::maskAddTypeFromKeys(k.has, k.shift, k.alt, k.ctrl, k.old), k.want);
}

TEST(PaperSelect, RefusalsChangeNothingAndRecordNothing) {
  Doc d;
  const uint64_t before = hashDoc(d.p);
  const uint32_t events = d.p.getEventRecorder()->EventCount();
  EXPECT_FALSE(d.p.eventMoveActiveMask({0, 0}, true));
  // A click on an unselected pixel: paper (2, 2) lies outside the selection.
  EXPECT_FALSE(d.p.eventFloodFill(d.p.FlowImage(), 1, {7, 9}, false, false, true, 0, 10));
  EXPECT_FALSE(d.p.eventSelectRect(d.p.FlowImage(), 9, {0, 0}, {4, 4}, matNew, true));
  EXPECT_FALSE(d.p.eventSelectMove(d.p.FlowImage(), 1, 0, 0, true));
  EXPECT_FALSE(d.p.eventSelectExpand(0, 0, 0, true));
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
  EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), 0);
  EXPECT_EQ(hashDoc(d.p), before);
  // A paste whose event cannot be written (a name past the event's 16-bit length) is
  // taken back whole: pixels, undo record and event.
  TMTC pic(30, 20);
  pic.fillAll(0xFF112233u);
  const std::u16string longName(40000, u'n');
  EXPECT_FALSE(d.p.eventLayerPaste(d.p.FlowImage(), 1, pic, &longName, true));
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
  EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), 0);
  EXPECT_EQ(hashDoc(d.p), before);
  d.p.getMaskMngr()->deleteAt(1);
  EXPECT_FALSE(d.p.eventSelectRemove(d.p.FlowImage(), 1, 0, true));
}

TEST(PaperSelect, FloodFillLimitAbove255ActsAs255) {
  Doc a, b;
  a.p.eventMaskEnable(false, false);
  b.p.eventMaskEnable(false, false);
  // No selection image: the fill covers the whole layer.
  for (Doc* x : {&a, &b}) x->p.getMaskMngr()->replaceAt(0, std::make_unique<CMaskData>(0));
  ASSERT_TRUE(a.p.eventFloodFill(a.p.FlowImage(), 0, {2, 2}, false, false, true, 0, 300));
  ASSERT_TRUE(b.p.eventFloodFill(b.p.FlowImage(), 0, {2, 2}, false, false, true, 0, 255));
  EXPECT_EQ(hashDoc(a.p), hashDoc(b.p));
  // Every pixel of the paper-sized layer is reached at full tolerance.
  CLayerData& l = *a.p.getLayerData(0);
  EXPECT_EQ(l.imageTC->getColor(63, 47), 0xFF000000u);
}

TEST(PaperSelect, CutLayerWithMaskKeepsTheRemainder) {
  Doc d;
  CLayerData& l = *d.p.getLayerData(0);
  l.imageTC->setPixel(40, 30, 0xFF102030u);
  l.imageTC->setPixel(41, 30, 0x80102030u);
  CMaskData& m = *d.p.getMaskMngr()->getMask(0);
  m.Image()->setPixel(10, 5, 128);  // paper (40, 30)
  m.Image()->setPixel(11, 5, 128);
  ASSERT_TRUE(cutLayerWithMask(l, m, 0));
  EXPECT_EQ(l.imageTC->getColor(40, 30) >> 24, 127u);
  EXPECT_EQ(l.imageTC->getColor(41, 30) >> 24, 85u);
}

TEST(PaperSelect, MaskInsertUndoFailsWhenTheMaskWasReplaced) {
  Doc d;
  ASSERT_TRUE(d.p.eventSelectInsert(d.p.FlowImage(), 1, -1, true));
  CMaskMngr& M = *d.p.getMaskMngr();
  M.replaceAt(1, std::make_unique<CMaskData>(1));  // a different mask at the same place
  udUpdateType ut = 0;
  sRect r{};
  EXPECT_FALSE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
}

// A transformed selection's record reports the transform's box, trades the two selections
// and makes the transform's layer active again.
TEST(PaperSelect, MaskTransformRecordBox) {
  Doc d;
  CMaskMngr& M = *d.p.getMaskMngr();
  const int32_t first = M.getMask(0)->getUniqueID();
  CMaskMngr::Mask old = M.replaceAt(0, std::make_unique<CMaskData>(0));
  const int32_t second = M.getMask(0)->getUniqueID();
  sRect upd{};
  SDocFacets f{d.p, *d.p.getLayerMngr(), d.p.getUndoMngr(), nullptr, upd, 0};
  // The event the command writes with its record, so that the recording and the history
  // stay in step.
  CEventRecorder* rec = d.p.getEventRecorder();
  if (rec && rec->isRecording()) {
    const std::vector<SEvPointF> pts{{0, 0}, {9, 0}, {9, 9}, {0, 9}};
    const SEvFreeTransform head{1, 5, 0, uint8_t(ttSelection), 1, 0, 3, uint16_t(pts.size()), 0, 0};
    ASSERT_TRUE(rec->pushPacket(&CEventRecorder::writeBasicStatus, kGroupSelect, kSelFreeTransformEx, &head,
                                sizeof head, pts.data(), uint32_t(pts.size() * sizeof pts[0])));
  }
  ASSERT_TRUE(pushSelectionTransformed(f, 1, 0, old, sBox{16, 32, 64, 64}));
  EXPECT_EQ(old, nullptr);
  CUndoData* top = nullptr;
  ASSERT_TRUE(d.p.getUndoMngr()->getTopUndo(top));
  sBox b;
  top->getBox(b);
  EXPECT_EQ(b, (sBox{16, 32, 64, 64}));
  d.p.EventLayerActive(d.p.FlowImage(), 0, emLayerImage);
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(M.getMask(0)->getUniqueID(), first);
  EXPECT_EQ(d.p.ActiveLayer(), 1);
  EXPECT_EQ(r, (sRect{16, 32, 80, 96}));
  ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(M.getMask(0)->getUniqueID(), second);
}

TEST(PaperSelect, PasteMakesAPaperSizedLayerWithTheImageAtTheCorner) {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  p.changePaperSize(p.FlowImage(), 640, 480);
  p.getLayerMngr()->insertLayer(0, 640, 480, LM_STD, false, 255, true);
  p.getLayerMngr()->setCurIndex(0);
  TMTC img(100, 80);
  img.fillAll(0xFF336699u);
  ASSERT_TRUE(p.eventPasteNewLayer(p.FlowImage(), img, nullptr, true));
  CLayerData& l = *p.getLayerData(1);
  EXPECT_EQ(l.imageSize(), (sSize{640, 480}));
  EXPECT_EQ(l.ViewPos, (TPoint{0, 0}));
  EXPECT_EQ(l.imageTC->getColor(0, 0), 0xFF336699u);
  EXPECT_EQ(l.imageTC->getColor(99, 79), 0xFF336699u);
  EXPECT_EQ(l.imageTC->getColor(100, 79) >> 24, 0u);
  EXPECT_EQ(p.ActiveLayer(), 1);
  // A layer smaller than the image takes what fits.
  TMTC big(700, 500);
  big.fillAll(0xFF000000u);
  ASSERT_TRUE(p.eventLayerPaste(p.FlowImage(), 0, big, nullptr, true));
  EXPECT_EQ(p.LastUpdateRect(), (sRect{0, 0, 640, 480}));
}

TEST(PaperSelect, OlderPasteGoesOnTopAndIsMadeCurrent) {
  Doc d;
  d.p.getLayerMngr()->setCurIndex(0);
  TMTC img(10, 8);
  img.fillAll(0xFF336699u);
  ASSERT_TRUE(d.p.eventPasteNewLayerA(d.p.FlowImage(), img, nullptr, true));
  ASSERT_EQ(d.p.getLayerCount(), 3);
  EXPECT_EQ(d.p.ActiveLayer(), 2);
  EXPECT_EQ(d.p.getLayerData(2)->imageTC->getColor(9, 7), 0xFF336699u);
  EXPECT_EQ(d.p.getLayerData(2)->imageTC->getColor(10, 7) >> 24, 0u);
}

TEST(PaperSelect, MoveByNothingChangesNothing) {
  Doc d;
  const uint64_t before = hashDoc(d.p);
  EXPECT_TRUE(d.p.eventLayerMove(d.p.FlowImage(), 1, 0, 0, true));
  EXPECT_EQ(hashDoc(d.p), before);
  EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), 0);
}

TEST(PaperSelect, LayerMaskFillCoversThePaperAndUndoes) {
  Doc d;
  d.p.eventMaskEnable(false, false);
  CLayerData& l = *d.p.getLayerData(1);
  ASSERT_TRUE(l.CreateLayerMask(lmReveal));
  const uint64_t before = hashDoc(d.p);
  ASSERT_TRUE(d.p.EventLayermaskFill(d.p.FlowImage(), 1, 100, true));
  const TPoint mp = l.readMaskViewPos();
  EXPECT_EQ(l.GetFullLayerMask()->getColor(mp.x + 10, mp.y + 10), 100u);
  EXPECT_EQ(d.p.EditMode(), emLayerImage);
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), 1, r, ut));
  EXPECT_EQ(hashDoc(d.p), before);
  EXPECT_FALSE(d.p.EventLayermaskFill(d.p.FlowImage(), 0, 100, true));  // no layer mask
  // A selection from the layer mask sits where the layer mask does (and switches the
  // selection on, which its undo leaves on).
  d.p.EnableSelection();
  const uint64_t shown = hashDoc(d.p);
  ASSERT_TRUE(d.p.eventSelectFromLayerMask(1, 0, matNew, true));
  EXPECT_EQ(d.p.getActiveMaskIndex(), 1);
  EXPECT_EQ(d.p.getActiveMaskData()->viewPosition(), l.readMaskViewPos());
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), 1, r, ut));
  EXPECT_EQ(hashDoc(d.p), shown);
}

// The text tool records the text itself; the selection it makes only pushes its undo.
TEST(PaperSelect, TextShapeBecomesTheSelection) {
  Doc d;
  d.p.SetFlow(d.p.FlowImage(), 1, false);
  sBox b{3, 4, 10, 6};
  d.p.FlowImage()->Alpha()->fillBox(b, 255);
  ASSERT_TRUE(d.p.eventSelectText(d.p.FlowImage(), 1, matNew, false));
  CMaskData& m = *d.p.getActiveMaskData();
  // Layer pixel (3, 4) is paper (-2, -3): mask pixel paper + viewPos.
  EXPECT_EQ(m.getMaskValue(3 - 5, 4 - 7), 255);
  EXPECT_EQ(m.getMaskValue(20, 20), 0);
  EXPECT_EQ(*d.p.FlowImage()->Alpha()->byteAt(3, 4), 0);
}

// The first-generation seed fill on an 8 x 6 white layer with a grey 3 x 2 block at
// (2, 1): white and grey lie 3 x 127^2 apart squared, past twice the tolerance 60
// squared, so a click on white paints the 42 white pixels with the stroke's colour
// (black without a stroke) and a click on the block its 6 pixels; erasing takes the
// alpha of the same pixels to 0. The recorded area is what replays: the older apply
// form paints the same pixels.
TEST(PaperSelect, FirstGenerationSeedFillPaintsTheAreaByHand) {
  const uint32_t white = 0xFFFFFFFFu, grey = 0xFF808080u, black = 0xFF000000u;
  auto make = [&](TPaper& p) {
    p.changePaperSize(p.FlowImage(), 8, 6);
    CLayerMngr& L = *p.getLayerMngr();
    L.insertLayer(0, 8, 6, LM_STD, false, 255, true);
    CLayerData& ld = *L.getLayer(0);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) ld.imageTC->setPixel(x, y, x >= 2 && x < 5 && y >= 1 && y < 3 ? grey : white);
    ld.updateMipmapCaches(true);
    L.setCurIndex(0);
  };
  auto inBlock = [](int32_t x, int32_t y) { return x >= 2 && x < 5 && y >= 1 && y < 3; };
  struct Case {
    TPoint at;
    bool erase;
  } cases[] = {{{0, 0}, false}, {{3, 2}, false}, {{7, 5}, true}};
  for (const Case& c : cases) {
    CHeadlessPaperHost host;
    TPaper p{&host, 8, 6};
    make(p);
    ASSERT_TRUE(p.eventSeedFill(p.FlowImage(), 0, c.at, false, c.erase, true));
    const bool hitBlock = inBlock(c.at.x, c.at.y);
    CLayerData& ld = *p.getLayerMngr()->getLayer(0);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const uint32_t was = inBlock(x, y) ? grey : white;
        const bool filled = inBlock(x, y) == hitBlock;
        const uint32_t want = !filled ? was : c.erase ? 0u : black;
        const uint32_t got = ld.imageTC->PixelGet(x, y);
        EXPECT_EQ(c.erase ? got >> 24 : got, c.erase ? want >> 24 : want) << x << "," << y;
      }
    EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), 1);
  }
  // The older apply form with the area the fill found paints the same pixels.
  CHeadlessPaperHost h1, h2;
  TPaper a{&h1, 8, 6}, b{&h2, 8, 6};
  make(a);
  make(b);
  ASSERT_TRUE(a.eventSeedFill(a.FlowImage(), 0, {0, 0}, false, false, true));
  auto areaInFlow = [&](TPaper& p, bool empty) {
    p.SetFlow(p.FlowImage(), 0, false);
    TChannel& a = *p.FlowImage()->Alpha();
    a.PixelFill(0);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) *a.byteAt(x, y) = inBlock(x, y) || empty ? 0 : 255;
  };
  areaInFlow(b, false);
  ASSERT_TRUE(b.eventSeedFillOld(b.FlowImage(), 0, {0, 0}, false, false, true));
  EXPECT_EQ(hashDoc(a), hashDoc(b));
  // The recorded form with another extent: the layer is rebuilt to 10 x 7 lying at
  // (2, 1), its pixels moved by (2, 1), before the area paints new pixel (2, 1), which
  // is the old pixel (0, 0).
  {
    CHeadlessPaperHost h;
    TPaper c{&h, 8, 6};
    make(c);
    TChannel one(10, 7);
    one.PixelFill(0);
    *one.byteAt(2, 1) = 255;
    ASSERT_TRUE(c.eventSeedFillEx(c.FlowImage(), 0, {0, 0}, {2, 1}, {10, 7}, one, false, false, true));
    CLayerData& ld = *c.getLayerMngr()->getLayer(0);
    EXPECT_EQ(ld.imageSize().x, 10);
    EXPECT_EQ(ld.imageSize().y, 7);
    EXPECT_EQ(ld.ViewPos.x, 2);
    EXPECT_EQ(ld.ViewPos.y, 1);
    EXPECT_EQ(ld.imageTC->PixelGet(2, 1), black);
    EXPECT_EQ(ld.imageTC->PixelGet(3, 1), white);
    EXPECT_EQ(ld.imageTC->PixelGet(4, 2), grey);  // old (2, 1)
    EXPECT_EQ(ld.imageTC->PixelGet(0, 0) >> 24, 0u);
    EXPECT_FALSE(c.eventSeedFillEx(c.FlowImage(), 0, {0, 0}, {2, 1}, {9, 7}, one, false, false, true));
  }
  // An empty area fills nothing.
  areaInFlow(b, true);
  EXPECT_FALSE(b.eventSeedFillOld(b.FlowImage(), 0, {0, 0}, false, false, true));
}

// The figure fills while the layer mask is edited: the mask forms and the layer forms
// fill the same mask pixels, leave the image alone, record their own codes, and undo
// and redo exactly.
TEST(PaperSelect, FigureFillsOfALayerMask) {
  const TPointF quad[4] = {{10, 8}, {50, 12}, {46, 40}, {14, 36}};
  struct Case {
    const char* name;
    uint8_t code;
    std::function<bool(TPaper&)> run;
  } cases[] = {
      {"mask ellipse", 17,
       [](TPaper& p) { return p.eventMaskFillEllipse(p.FlowImage(), 1, 1, {10, 8}, {50, 40}, true, false, true); }},
      {"layer ellipse", 10,
       [](TPaper& p) { return p.eventFillEllipse(p.FlowImage(), 1, 1, {10, 8}, {50, 40}, true, false, true); }},
      {"mask polygon", 18,
       [&](TPaper& p) { return p.eventMaskFillPolygon(p.FlowImage(), 1, quad, 4, true, false, true); }},
      {"layer polygon", 11,
       [&](TPaper& p) { return p.eventFillPolygon(p.FlowImage(), 1, quad, 4, true, false, true); }},
  };
  uint64_t filled[2] = {0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    d.p.eventMaskEnable(false, false);
    CLayerData& l = *d.p.getLayerData(1);
    ASSERT_TRUE(l.CreateLayerMask(lmHide));
    d.p.writeEditMode(emLayerMask);
    const uint32_t pixel = l.imageTC->getColor(35, 31);
    const uint64_t before = hashDoc(d.p);
    const uint32_t events = d.p.getEventRecorder()->EventCount();
    ASSERT_TRUE(c.run(d.p));
    SEventHdr h{};
    ASSERT_TRUE(d.p.getEventRecorder()->getLastEventHead(h));
    EXPECT_EQ(h.group, 6);
    EXPECT_EQ(h.code, c.code);
    // The middle of both figures is revealed, a corner outside them stays hidden.
    CBlockVCH& m = *l.GetFullLayerMask();
    EXPECT_EQ(m.getColor(30, 24), 255u);
    EXPECT_EQ(m.getColor(2, 2), 0u);
    EXPECT_EQ(l.imageTC->getColor(35, 31), pixel);
    const uint64_t after = hashDoc(d.p);
    uint64_t& same = filled[c.code == 17 || c.code == 10 ? 0 : 1];
    if (same) {
      EXPECT_EQ(after, same);  // the mask form fills as the layer form does
    }
    same = after;
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), 1, r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), 1, r, ut));
    EXPECT_EQ(hashDoc(d.p), after);
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events + 1);
  }
  // Too few points fill nothing and record nothing.
  Doc d;
  const uint32_t events = d.p.getEventRecorder()->EventCount();
  EXPECT_FALSE(d.p.eventMaskFillPolygon(d.p.FlowImage(), 1, quad, 2, true, false, true));
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
}

// The first seed fill paints (or erases) the area in the flow alpha, records it, and
// undoes and redoes exactly.
TEST(PaperSelect, FirstSeedFillPaintsTheFlowAlphaArea) {
  for (const bool erase : {false, true}) {
    SCOPED_TRACE(erase ? "erase" : "paint");
    Doc d;
    TFlowImage* flow = d.p.FlowImage();
    d.p.SetFlow(flow, 1, false);
    CLayerData& l = *d.p.getLayerData(1);
    const uint32_t outside = l.imageTC->getColor(9, 12), inside = l.imageTC->getColor(12, 12);
    flow->Alpha()->PixelFill(0);
    for (int32_t y = 10; y < 16; ++y)
      for (int32_t x = 10; x < 20; ++x) *flow->Alpha()->byteAt(x, y) = 255;
    const uint64_t before = hashDoc(d.p);
    const uint32_t events = d.p.getEventRecorder()->EventCount();
    ASSERT_TRUE(d.p.eventSeedFillOld(flow, 1, {12, 12}, false, erase, true));
    SEventHdr h{};
    ASSERT_TRUE(d.p.getEventRecorder()->getLastEventHead(h));
    EXPECT_EQ(h.group, 13);
    EXPECT_EQ(h.code, erase ? 4 : 0);
    EXPECT_NE(l.imageTC->getColor(12, 12), inside);
    if (erase) {
      EXPECT_EQ(l.imageTC->getColor(12, 12) >> 24, 0u);
    }
    EXPECT_EQ(l.imageTC->getColor(9, 12), outside);
    const uint64_t after = hashDoc(d.p);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(flow, 1, r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
    ASSERT_TRUE(d.p.eventLayerRedo(flow, 1, r, ut));
    EXPECT_EQ(hashDoc(d.p), after);
    // Nothing in the flow alpha: nothing to fill.
    flow->Alpha()->PixelFill(0);
    EXPECT_FALSE(d.p.eventSeedFillOld(flow, 1, {12, 12}, false, erase, true));
  }
}

// Growing or shrinking the selection by one pixel switches it on, as every command that
// makes a selection does; undo gives back a selection that was off and hidden.
TEST(PaperSelect, OnePixelGrowOrShrinkSwitchesTheSelectionOn) {
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "grow" : "shrink");
    Doc d;
    d.p.eventMaskEnable(false, false);
    d.p.eventMaskVisible(false, false);
    const uint64_t before = hashDoc(d.p);
    ASSERT_TRUE(d.p.eventSelectInflate2(d.p.FlowImage(), 1, 0, grow, true));
    EXPECT_TRUE(d.p.isMaskEnable());
    EXPECT_TRUE(d.p.isMaskVisible());
    const uint64_t after = hashDoc(d.p);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), 1, r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_FALSE(d.p.isMaskEnable());
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), 1, r, ut));
    EXPECT_EQ(hashDoc(d.p), after);
  }
}

// A pasted header moves the new layer to its view position: without a stored size the
// layer grows by it, with one (flag 0x40) it is at least that size; the header's blend
// mode, opacity, lock and the name are the layer's.
TEST(PaperSelect, PastedLayerHeaderSizesAndPlacesTheLayer) {
  TMTC pic(30, 20);
  pic.fillAll(0xFF112233u);
  const struct {
    uint16_t flags;
    int32_t sw, sh, w, h;
  } cases[] = {{0x5, 0, 0, 64 + 4, 48 + 3}, {0x45, 100, 40, 100, 48 + 3}, {0x45, 10, 10, 64 + 4, 48 + 3}};
  for (const auto& c : cases) {
    Doc d;
    SZlyHeader hdr;
    hdr.bytes[4] = uint8_t(c.flags);
    hdr.bytes[6] = uint8_t(LM_SCR);
    hdr.bytes[7] = 150;
    hdr.bytes[24] = uint8_t(c.sw);
    hdr.bytes[28] = uint8_t(c.sh);
    hdr.bytes[32] = 4;
    hdr.bytes[36] = 3;
    const std::u16string name = u"pasted";
    ASSERT_TRUE(d.p.eventPasteNewLayer(d.p.FlowImage(), pic, &hdr, &name, true));
    const CLayerData& l = *d.p.getLayerData(2);
    EXPECT_EQ(l.imageSize().x, c.w);
    EXPECT_EQ(l.imageSize().y, c.h);
    EXPECT_EQ(l.ViewPos.x, 4);
    EXPECT_EQ(l.ViewPos.y, 3);
    EXPECT_EQ(l.GetMode(), LM_SCR);
    EXPECT_EQ(l.Opacity(), 150);
    EXPECT_TRUE(l.undoLocked());
    EXPECT_EQ(l.undoTitle(), u"pasted");
    EXPECT_EQ(l.imageTC->getColor(29, 19), 0xFF112233u);
    EXPECT_EQ(l.imageTC->getColor(30, 19) >> 24, 0u);
  }
}

// The oldest recordings' move redraws the layer paper-sized: its content lands (x, y)
// further, the uncovered part takes the blend mode's neutral colour (transparent white
// for the normal mode), what leaves the paper is gone; nothing is recorded or pushed.
TEST(PaperSelect, OldestMoveRedrawsTheLayerPaperSized) {
  Doc d;
  auto colours = [](const CLayerData& l) {
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < l.imageSize().y; ++y)
      for (int32_t x = 0; x < l.imageSize().x; ++x) v.push_back(l.imageTC->getColor(x, y));
    return v;
  };
  const std::vector<uint32_t> bottom = colours(*d.p.getLayerData(0)), top = colours(*d.p.getLayerData(1));
  const uint32_t events = d.p.getEventRecorder()->EventCount();
  ASSERT_TRUE(d.p.orgEventLayerMove(d.p.FlowImage(), 0, 5, -3));
  // The larger layer at (5, 7) keeps its content's place on the paper, cut to the paper.
  ASSERT_TRUE(d.p.orgEventLayerMove(d.p.FlowImage(), 1, 0, 0));
  const CLayerData& l0 = *d.p.getLayerData(0);
  const CLayerData& l1 = *d.p.getLayerData(1);
  for (const CLayerData* l : {&l0, &l1}) {
    EXPECT_EQ(l->imageSize().x, 64);
    EXPECT_EQ(l->imageSize().y, 48);
    EXPECT_EQ(l->ViewPos.x, 0);
    EXPECT_EQ(l->ViewPos.y, 0);
  }
  int32_t wrong = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t sx = x - 5, sy = y + 3;
      const uint32_t want = sx >= 0 && sy < 48 ? bottom[size_t(sy * 64 + sx)] : 0x00FFFFFFu;
      wrong += l0.imageTC->getColor(x, y) != want;
      wrong += l1.imageTC->getColor(x, y) != top[size_t((y + 7) * 80 + x + 5)];
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
  EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), 0);
  EXPECT_FALSE(d.p.orgEventLayerMove(d.p.FlowImage(), 7, 1, 1));
}

// A header pasted into a layer gives the layer the header's attributes, the custom tag
// colour at offset 67 included; a blend mode past the table is clamped to its last
// row; undo gives back the layer's own attributes, place and pixels.
TEST(PaperSelect, HeaderPastedIntoALayerAndUndone) {
  TMTC pic(30, 20);
  pic.fillAll(0xFF112233u);
  const struct {
    uint8_t mode;
    TLayerMode want;
  } cases[] = {{uint8_t(LM_SCR), LM_SCR}, {23, LM_PASSTHROUGH}, {200, LM_PASSTHROUGH}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Doc d;
    SZlyHeader hdr;
    hdr.bytes[4] = 0x7;  // visible, transparency locked, locked
    hdr.bytes[6] = c.mode;
    hdr.bytes[7] = 150;
    hdr.bytes[32] = 4;
    hdr.bytes[36] = 3;
    hdr.bytes[66] = uint8_t(lscCustomRGB);
    hdr.bytes[67] = 0x56;
    hdr.bytes[68] = 0x34;
    hdr.bytes[69] = 0x12;
    const std::u16string name = u"hdr";
    const CLayerData& was = *d.p.getLayerData(1);
    const uint32_t corner = was.imageTC->getColor(0, 0);
    ASSERT_TRUE(d.p.eventLayerPaste(d.p.FlowImage(), 1, pic, &hdr, &name, true));
    const CLayerData& l = *d.p.getLayerData(1);
    EXPECT_EQ(l.GetMode(), c.want);
    EXPECT_EQ(l.Opacity(), 150);
    EXPECT_EQ(l.ViewPos.x, 4);
    EXPECT_EQ(l.ViewPos.y, 3);
    EXPECT_TRUE(l.MaskProtected());
    EXPECT_TRUE(l.undoLocked());
    int32_t kind = 0;
    uint32_t colour = 0;
    l.undoSheetColor(kind, colour);
    EXPECT_EQ(kind, int32_t(lscCustomRGB));
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_EQ(l.imageTC->getColor(29, 19), 0xFF112233u);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), 1, r, ut));
    const CLayerData& u = *d.p.getLayerData(1);
    EXPECT_EQ(u.GetMode(), LM_STD);
    EXPECT_EQ(u.Opacity(), 255);
    EXPECT_EQ(u.ViewPos.x, 5);
    EXPECT_EQ(u.ViewPos.y, 7);
    EXPECT_FALSE(u.MaskProtected());
    EXPECT_FALSE(u.undoLocked());
    EXPECT_TRUE(u.undoTitle().empty());
    EXPECT_EQ(u.imageTC->getColor(0, 0), corner);
  }
}

// A layer whose transparency is locked keeps every alpha through the fills: filling
// blends the colour only (the transparent half stays transparent), erasing paints the
// blend mode's neutral colour. The layer: left half opaque grey, right half
// transparent white; the stroke colour is black at full opacity.
TEST(PaperSelect, FillsKeepTheAlphaOfALockedLayer) {
  using Run = std::function<bool(TPaper&)>;
  auto seedOld = [](bool erase) {
    return [erase](TPaper& p) {
      TFlowImage* flow = p.FlowImage();
      p.SetFlow(flow, 0, false);
      flow->Alpha()->PixelFill(0);
      for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 28; x < 36; ++x) *flow->Alpha()->byteAt(x, y) = 255;
      return p.eventSeedFillOld(flow, 0, {30, 5}, false, erase, true);
    };
  };
  const uint32_t grey = 0xFF808080u, clear = 0x00FFFFFFu;
  const struct {
    const char* name;
    TLayerMode mode;
    Run run;
    uint32_t left, right;  // (30, 5) and (33, 5) after the command
  } cases[] = {
      {"seed fill", LM_STD, seedOld(false), 0xFF000000u, 0x00000000u},
      {"seed erase", LM_STD, seedOld(true), 0xFFFFFFFFu, clear},
      {"seed erase, overlay", LM_OVLY, seedOld(true), 0xFF7F7F7Fu, 0x007F7F7Fu},
      {"bucket on the transparent half", LM_STD,
       [](TPaper& p) { return p.eventFloodFill(p.FlowImage(), 0, {40, 5}, false, false, true, 0, 0); }, grey,
       0x00000000u},
      {"bucket erase on the opaque half", LM_STD,
       [](TPaper& p) { return p.eventFloodFill(p.FlowImage(), 0, {10, 5}, false, true, true, 0, 0); },
       0xFFFFFFFFu, clear},
      {"rectangle", LM_STD,
       [](TPaper& p) { return p.eventFillRect(p.FlowImage(), 0, {20, 0}, {44, 20}, true, true); }, 0xFF000000u,
       0x00000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CHeadlessPaperHost host;
    TPaper p{&host, 32, 32};
    p.changePaperSize(p.FlowImage(), 64, 48);
    CLayerMngr& L = *p.getLayerMngr();
    L.insertLayer(0, 64, 48, c.mode, false, 255, true);
    CLayerData& l = *L.getLayer(0);
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) l.imageTC->setPixel(x, y, x < 32 ? grey : clear);
    l.updateMipmapCaches(true);
    l.setMaskProtected(true);
    p.EventLayerActive(p.FlowImage(), 0, emLayerImage);
    const uint64_t before = hashDoc(p);
    ASSERT_TRUE(c.run(p));
    EXPECT_EQ(l.imageTC->getColor(30, 5), c.left);
    EXPECT_EQ(l.imageTC->getColor(33, 5), c.right);
    int32_t alphaChanged = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) alphaChanged += (l.imageTC->getColor(x, y) >> 24) != (x < 32 ? 255u : 0u);
    EXPECT_EQ(alphaChanged, 0);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(p.eventLayerUndo(p.FlowImage(), 0, r, ut));
    EXPECT_EQ(hashDoc(p), before);
  }
}

// On an unlocked layer a fill paints over transparency as a stroke does: a half-covered
// half-transparent pixel takes the fill's colour in its share of the new alpha. Black at
// weight 128 over 0x80404040: alpha 128 + 127 x 128 / 255 = 191, colour weight
// 128 x 255 / 191 = 170, 64 x (255 - 170) / 255 = 21 (0x15).
TEST(PaperSelect, AFillOverAHalfTransparentPixelTakesItsShareOfTheNewAlpha) {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  p.changePaperSize(p.FlowImage(), 16, 16);
  CLayerMngr& L = *p.getLayerMngr();
  L.insertLayer(0, 16, 16, LM_STD, false, 255, true);
  CLayerData& l = *L.getLayer(0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) l.imageTC->setPixel(x, y, 0x80404040u);
  l.updateMipmapCaches(true);
  p.EventLayerActive(p.FlowImage(), 0, emLayerImage);
  TFlowImage* flow = p.FlowImage();
  p.SetFlow(flow, 0, false);
  flow->Alpha()->PixelFill(0);
  *flow->Alpha()->byteAt(5, 5) = 128;
  *flow->Alpha()->byteAt(6, 5) = 255;
  ASSERT_TRUE(p.eventSeedFillOld(flow, 0, {5, 5}, false, false, true));
  EXPECT_EQ(l.imageTC->getColor(5, 5), 0xBF151515u);
  EXPECT_EQ(l.imageTC->getColor(6, 5), 0xFF000000u);
  EXPECT_EQ(l.imageTC->getColor(7, 5), 0x80404040u);
}


// An inversion whose undo record names a layer an undo just removed is refused and taken
// back by inverting again: every level of the selection is as it was, the partial last
// row of a reduced level too (160 x 120 leaves half a row at 1/16).
TEST(PaperSelect, ARefusedInversionLeavesEveryLevelAsItWas) {
  CHeadlessPaperHost host;
  TPaper p{&host, 64, 64};
  ASSERT_EQ(p.eventEditCreate("a", p.FlowImage(), 160, 120, 160, 120, 72, false, false), ST_OK);
  ASSERT_TRUE(p.eventSelectAll(p.FlowImage(), 0, true));
  ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  sRect rect{};
  udUpdateType t{};
  ASSERT_TRUE(p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), rect, t));
  const uint64_t before = hashDoc(p, true, true);
  const uint32_t events = p.getEventRecorder()->EventCount();
  EXPECT_FALSE(p.eventSelectInvert(p.FlowImage(), 1, true));
  EXPECT_EQ(p.getEventRecorder()->EventCount(), events);
  EXPECT_EQ(hashDoc(p, true, true), before);
}

// An inversion done by the painter builds the same levels as its replay, which inverts
// without undo: the kept levels change nothing a recording shows. Papers whose sides end
// inside the blocks of each level, selections uniform, figured and empty in part.
TEST(PaperSelect, AnInversionBuildsTheLevelsItsReplayBuilds) {
  struct Case {
    const char* name;
    int32_t w, h;
    std::function<bool(TPaper&)> select;
  };
  const Case cases[] = {
      {"all", 160, 120, [](TPaper& p) { return p.eventSelectAll(p.FlowImage(), 0, true); }},
      {"ellipse", 101, 75,
       [](TPaper& p) { return p.eventSelectEllipse(p.FlowImage(), 0, 1, {3, 4}, {90, 70}, matNew, true, true); }},
      {"rectangle at the edge", 130, 97,
       [](TPaper& p) { return p.eventSelectRect(p.FlowImage(), 0, {64, 40}, {130, 97}, matNew, true); }},
  };
  for (const Case& c : cases) {
    uint64_t hashes[2];
    for (int undo = 0; undo < 2; ++undo) {
      CHeadlessPaperHost host;
      TPaper p{&host, 64, 64};
      ASSERT_EQ(p.eventEditCreate("a", p.FlowImage(), c.w, c.h, c.w, c.h, 72, false, false), ST_OK);
      ASSERT_TRUE(c.select(p)) << c.name;
      ASSERT_TRUE(p.eventSelectInvert(p.FlowImage(), 0, undo != 0)) << c.name;
      hashes[undo] = hashDoc(p, true, true);
    }
    EXPECT_EQ(hashes[1], hashes[0]) << c.name;
  }
}

}  // namespace zvt_document_commands_PaperSelect_test
