// The layer, group, link, clipping, visibility, mask and set commands on a small
// document: each recorded command and its undo and redo give back exactly the states
// before and after, the log and the undo history stay in step, and refused commands
// leave no trace.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "levelCheck.h"
#include "paperHash.h"
#include "selection/SelectMove.h"

namespace zvt_document_PaperLayerCmds_test {

using namespace zv;
using zvtest::hashDoc;

namespace {

uint32_t pat(int32_t x, int32_t y, uint32_t salt) {
  return 0xFF000000u | (uint32_t(x * 13 + salt) & 0xFF) << 16 | (uint32_t(y * 5 + salt * 7) & 0xFF) << 8 |
         (uint32_t(x + y + salt) & 0xFF);
}

void paint(CLayerData& ld, uint32_t salt, bool holes = true) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = 0; x < s.x; ++x)
      ld.imageTC->setPixel(x, y, holes && (x + 2 * y) % 7 == 0 ? 0x00FFFFFFu : pat(x, y, salt));
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 40 x 30 document, bottom up:
//   0 background          1 layer with a layer mask, group head of 2
//   2 group member (level 1), clipped to 1, linked with 4
//   3 set begin           4 layer in the set (larger than the paper, off the origin)
//   5 set end             6 hidden layer
// and one selection mask.
struct Doc {
  TPaper p{&headlessPaperHost(), 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 40, 30);
    L.insertLayer(0, 40, 30, LM_STD, false, 255, true);
    L.insertLayer(1, 40, 30, LM_STD, false, 200, true);
    L.insertLayer(2, 40, 30, LM_MUL, false, 255, true);
    L.InsertLayerSet(3, LM_STD, "set", 255, true);
    L.insertLayer(4, 52, 40, LM_STD, false, 255, true);
    L.insertLayer(6, 40, 30, LM_STD, false, 255, false);
    for (int32_t i : {0, 1, 2, 4, 6}) paint(*L.getLayer(i), uint32_t(i * 3 + 1), i != 0);
    L.getLayer(4)->ViewPos = {6, 5};
    L.getLayer(2)->setGroupLevel(1);
    L.getLayer(2)->ChangeUnderLyrClip(true);
    L.linkLayer(2, 4);
    L.getLayer(1)->CreateLayerMask(lmReveal);
    CBlockVCH& m = *L.getLayer(1)->GetLayerMask(0);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 12; ++x) m.setPixel(x, y, uint32_t(x * 20 + y));
    L.getLayer(1)->UpdateMaskMipmapCaches();
    L.renumberIndex();
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 40, 30);
    for (int32_t y = 8; y < 20; ++y)
      for (int32_t x = 10; x < 30; ++x) sel->Image()->setPixel(x, y, 255u);
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
  }
  int32_t events() const { return p.getEventRecorder()->getUndoCnt(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
  uint32_t logged() const { return p.getEventRecorder()->EventCount(); }
  bool undo() {
    sRect r{};
    udUpdateType t{};
    return p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, t);
  }
  bool redo() {
    sRect r{};
    udUpdateType t{};
    return p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, t);
  }
};

// The document without its active index, which undo and redo move to the layer they name.
uint64_t docHash(Doc& d) {
  const int32_t a = d.L.getCurIndex();
  d.L.FActiveIndex = 0;
  const uint64_t h = hashDoc(d.p);
  d.L.FActiveIndex = a;
  return h;
}

// The user's drag of the selected area: two mouse-ups, (3, 1) then (2, -4).
bool dragArea(Doc& d, bool copy) {
  d.p.startMoveLayerSelectArea(copy);
  d.p.mouseHoldMoveLayerSelectArea(1, 1);
  d.p.mouseHoldMoveLayerSelectArea(3, 1);
  d.p.mouseUpMoveLayerSelectArea(3, 1);
  d.p.mouseHoldMoveLayerSelectArea(2, -4);
  d.p.mouseUpMoveLayerSelectArea(2, -4);
  return d.p.endMoveLayerSelectArea();
}

struct Cmd {
  const char* name;
  std::function<bool(Doc&)> run;
};

TEST(PaperLayerCmds, DoUndoRedoRestoresExactStatesInStepWithTheLog) {
  const Cmd cmds[] = {
      {"clip", [](Doc& d) { return d.p.eventLayerClipping(4, true); }},
      {"release clipping", [](Doc& d) { return d.p.eventReleaseClippingGroup(2, true); }},
      {"bind clipping", [](Doc& d) { return d.p.eventBindClippingGroupEx(2, 0xC0000, true); }},
      {"older bind clipping", [](Doc& d) { return d.p.eventBindClippingGroup(2, true); }},
      {"visible", [](Doc& d) { return d.p.EventLayerVisible(6, true, true); }},
      {"vis only", [](Doc& d) { return d.p.eventLayerVisOnly(4, true); }},
      {"vis only ex", [](Doc& d) { return d.p.eventLayerVisOnlyEx(4, true); }},
      {"vis all", [](Doc& d) { return d.p.eventLayerVisAll(1, true, true); }},
      {"hide all", [](Doc& d) { return d.p.eventLayerVisAll(1, false, true); }},
      {"vis flip", [](Doc& d) { return d.p.eventLayerVisFlip(1, true); }},
      {"layers visible",
       [](Doc& d) {
         auto backup = std::make_unique<std::vector<uint8_t>>();
         d.p.GetVisibleBackup(*backup);
         return d.p.EventLayersVisible(false, {1, 0, 1, 0, 1, 0, 1}, backup, true);
       }},
      {"opacity", [](Doc& d) { return d.p.EventLayerTrans(4, 77, true); }},
      {"group opacity", [](Doc& d) { return d.p.EventLayerTrans(1, 90, true); }},
      {"dither", [](Doc& d) { return d.p.eventLayerDither(4, true, 128, true); }},
      {"mode", [](Doc& d) { return d.p.EventLayerMode(4, LM_SCR, true); }},
      {"set to pass-through", [](Doc& d) { return d.p.EventLayerMode(5, LM_PASSTHROUGH, true); }},
      {"cut outside", [](Doc& d) { return d.p.eventLayerCutOutside(d.p.FlowImage(), 4, true); }},
      {"cut outside ex",
       [](Doc& d) {
         d.p.EventLayerActive(d.p.FlowImage(), 4, emLayerImage);
         return d.p.eventLayerCutOutsideEx(d.p.FlowImage(), 4, true);
       }},
      {"cut outside set",
       [](Doc& d) {
         d.p.EventLayerActive(d.p.FlowImage(), 5, emLayerImage);
         return d.p.eventLayerCutOutsideEx(d.p.FlowImage(), 5, true);
       }},
      {"group out", [](Doc& d) { return d.p.eventLayerGroup(d.p.FlowImage(), 2, false, true); }},
      {"group in", [](Doc& d) { return d.p.eventLayerGroup(d.p.FlowImage(), 6, true, true); }},
      {"group visible", [](Doc& d) { return d.p.eventLayerGroupVisible(1, 2, false, true); }},
      {"group visible of a set's begin entry",
       [](Doc& d) { return d.p.eventLayerGroupVisible(3, 1, false, true); }},
      {"group insert", [](Doc& d) { return d.p.eventLayerGroupInsert(d.p.FlowImage(), 1, 2, 7, true); }},
      {"group delete", [](Doc& d) { return d.p.eventLayerGroupDelete(d.p.FlowImage(), 1, true); }},
      {"group bind", [](Doc& d) { return d.p.eventLayerGroupBind(d.p.FlowImage(), 1, 2, true); }},
      {"group layers delete", [](Doc& d) { return d.p.eventGroupDelLayers(d.p.FlowImage(), 1, 2, true); }},
      {"group move",
       [](Doc& d) {
         return d.p.eventLayerGroupMove(d.p.FlowImage(), 1, 2, {5, -3}, true);
       }},
      {"group move with selection",
       [](Doc& d) {
         return d.p.eventLayerGroupSelectMove(d.p.FlowImage(), 1, 0, 2, {-4, 2}, true);
       }},
      {"link move",
       [](Doc& d) {
         return d.p.eventLayerLinkMove(d.p.FlowImage(), 2, {3, 4}, true);
       }},
      {"link move with selection",
       [](Doc& d) {
         return d.p.eventLayerLinkSelectMove(d.p.FlowImage(), 4, 0, {-2, -7}, true);
       }},
      {"move selected area",
       [](Doc& d) { return d.p.eventLayerMoveSelectArea(d.p.FlowImage(), 0, 0, 5, -2, false, true); }},
      {"copy selected area",
       [](Doc& d) { return d.p.eventLayerMoveSelectArea(d.p.FlowImage(), 2, 0, -6, 3, true, true); }},
      {"link", [](Doc& d) { return d.p.eventLayerLink(0, 6, true); }},
      {"unlink", [](Doc& d) { return d.p.eventLayerLink(2, 4, true); }},
      {"mask create hide", [](Doc& d) { return d.p.EventLayerMaskCreate(4, lmHide, true); }},
      {"mask create reveal", [](Doc& d) { return d.p.EventLayerMaskCreate(0, lmReveal, true); }},
      {"mask create on a set's begin entry", [](Doc& d) { return d.p.EventLayerMaskCreate(3, lmHide, true); }},
      {"mask from transparency", [](Doc& d) { return d.p.EventLayerMaskCreateFromTransparency(4, true); }},
      {"set mask from transparency",
       [](Doc& d) { return d.p.EventLayerMaskCreateFromTransparency(5, true); }},
      {"mask from selection",
       [](Doc& d) { return d.p.EventLayerMaskCreateFromSelection(4, 0, lmReveal, true); }},
      {"mask delete", [](Doc& d) { return d.p.EventLayerMaskDelete(1, true); }},
      {"mask merge", [](Doc& d) { return d.p.EventLayerMaskMerge(1, true); }},
      {"mask move", [](Doc& d) { return d.p.EventLayerMaskMove(1, 5, -3, true, true); }},
      {"mask link", [](Doc& d) { return d.p.EventLayerMaskLink(1, false, true); }},
      {"mask enable", [](Doc& d) { return d.p.EventLayerMaskEnable(1, false, true); }},
      {"set create", [](Doc& d) { return d.p.eventLayersetCreate(1, LM_STD, "new", true); }},
      {"set from layers",
       [](Doc& d) {
         return d.p.eventLayersetCreateFromSelectedLayers(7, LM_STD, "s", {0, 5}, true);
       }},
      {"set delete", [](Doc& d) { return d.p.eventLayersetDelete(5, true); }},
      {"set insert", [](Doc& d) { return d.p.eventLayersetInsert(5, 0, true); }},
      {"set duplicate", [](Doc& d) { return d.p.eventLayersetDuplicate(5, true, true); }},
      {"set merge", [](Doc& d) { return d.p.eventLayersetMerge(5, 0xC0000, true); }},
      {"area move of several",
       [](Doc& d) {
         return d.p.EventMultipleLayersMoveSelectedArea(d.p.FlowImage(), TMoveTargets{{1, mtBoth}, {4, mtLayerImage}},
                                                        0, 4, -3, false, true);
       }},
      {"area copy of a layer mask",
       [](Doc& d) {
         return d.p.EventMultipleLayersMoveSelectedArea(d.p.FlowImage(), TMoveTargets{{1, mtLayerMask}}, 0, -5, 2,
                                                        true, true);
       }},
      {"area drag", [](Doc& d) { return dragArea(d, false); }},
      {"area drag copying", [](Doc& d) { return dragArea(d, true); }},
      {"panel delete of a set", [](Doc& d) { return d.p.doLayerDelete(d.p.FlowImage(), 5, true); }},
      {"panel delete of a group head", [](Doc& d) { return d.p.doLayerDelete(d.p.FlowImage(), 1, true); }},
      {"panel delete of a layer", [](Doc& d) { return d.p.doLayerDelete(d.p.FlowImage(), 6, true); }},
      {"group delete without members",
       [](Doc& d) { return d.p.eventLayerGroupDelete(d.p.FlowImage(), 4, true); }},
  };
  for (const Cmd& c : cmds) {
    SCOPED_TRACE(c.name);
    Doc d;
    ASSERT_EQ(d.events(), d.undos());
    const uint64_t before = docHash(d);
    ASSERT_TRUE(c.run(d));
    const uint64_t after = docHash(d);
    EXPECT_NE(after, before);
    EXPECT_EQ(d.undos(), 1);
    EXPECT_EQ(d.events(), d.undos());
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(docHash(d), before);
    EXPECT_EQ(d.events(), d.undos());
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(docHash(d), after);
    EXPECT_EQ(d.events(), d.undos());
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(docHash(d), before);
  }
}

TEST(PaperLayerCmds, RefusedCommandsLeaveNoTrace) {
  const Cmd cmds[] = {
      {"same opacity", [](Doc& d) { return d.p.EventLayerTrans(1, 200, true); }},
      {"same mode", [](Doc& d) { return d.p.EventLayerMode(2, LM_MUL, true); }},
      {"bad mode", [](Doc& d) { return d.p.EventLayerMode(2, TLayerMode(LM_COUNT), true); }},
      {"same visibility", [](Doc& d) { return d.p.EventLayerVisible(1, true, true); }},
      {"bad index", [](Doc& d) { return d.p.eventLayerClipping(7, true); }},
      {"mask delete without mask", [](Doc& d) { return d.p.EventLayerMaskDelete(0, true); }},
      {"mask merge without mask", [](Doc& d) { return d.p.EventLayerMaskMerge(4, true); }},
      {"mask move without mask", [](Doc& d) { return d.p.EventLayerMaskMove(4, 1, 1, false, true); }},
      {"mask enable without mask", [](Doc& d) { return d.p.EventLayerMaskEnable(4, false, true); }},
      {"mask over a mask", [](Doc& d) { return d.p.EventLayerMaskCreate(1, lmHide, true); }},
      {"transparency mask over a mask",
       [](Doc& d) { return d.p.EventLayerMaskCreateFromTransparency(1, true); }},
      {"set delete on a layer", [](Doc& d) { return d.p.eventLayersetDelete(4, true); }},
      {"set merge on a layer", [](Doc& d) { return d.p.eventLayersetMerge(4, 0xC0000, true); }},
      {"set duplicate on a begin", [](Doc& d) { return d.p.eventLayersetDuplicate(3, false, true); }},
      {"set insert into itself", [](Doc& d) { return d.p.eventLayersetInsert(5, 4, true); }},
      {"group visibility without members",
       [](Doc& d) { return d.p.eventLayerGroupVisible(4, 1, true, true); }},
      {"group bind past the list",
       [](Doc& d) { return d.p.eventLayerGroupBind(d.p.FlowImage(), 5, 9, true); }},
      {"group layers delete past the list",
       [](Doc& d) { return d.p.eventGroupDelLayers(d.p.FlowImage(), 5, 70000, true); }},
      {"group delete of a set half", [](Doc& d) { return d.p.eventLayerGroupDelete(d.p.FlowImage(), 3, true); }},
      {"area move by nothing",
       [](Doc& d) {
         return d.p.EventMultipleLayersMoveSelectedArea(d.p.FlowImage(), TMoveTargets{{1, mtBoth}}, 0, 0, 0, false,
                                                        true);
       }},
      {"area move of a mask that is not there",
       [](Doc& d) {
         return d.p.EventMultipleLayersMoveSelectedArea(d.p.FlowImage(), TMoveTargets{{0, mtLayerMask}}, 0, 3, 3,
                                                        false, true);
       }},
      {"area drag back to its start",
       [](Doc& d) {
         d.p.startMoveLayerSelectArea(false);
         d.p.mouseUpMoveLayerSelectArea(4, 2);
         d.p.mouseUpMoveLayerSelectArea(-4, -2);
         return d.p.endMoveLayerSelectArea();
       }},
      {"release without group", [](Doc& d) { return d.p.eventReleaseClippingGroup(6, true); }},
      {"bind without group", [](Doc& d) { return d.p.eventBindClippingGroupEx(6, 0xC0000, true); }},
      {"older bind without group", [](Doc& d) { return d.p.eventBindClippingGroup(6, true); }},
      {"cut inside the paper", [](Doc& d) { return d.p.eventLayerCutOutsideEx(d.p.FlowImage(), 0, true); }},
      {"same dither", [](Doc& d) { return d.p.eventLayerDither(4, false, 255, true); }},
      {"group move past the list",
       [](Doc& d) {
         return d.p.eventLayerGroupMove(d.p.FlowImage(), 5, 70000, {1, 1}, true);
       }},
      {"no move",
       [](Doc& d) {
         return d.p.eventLayerLinkMove(d.p.FlowImage(), 2, {0, 0}, true);
       }},
  };
  for (const Cmd& c : cmds) {
    SCOPED_TRACE(c.name);
    Doc d;
    const uint64_t before = hashDoc(d.p);
    const uint32_t logged = d.logged();
    EXPECT_FALSE(c.run(d));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_EQ(d.logged(), logged);
    EXPECT_EQ(d.undos(), 0);
  }
}

// Hide starts at 0 everywhere, reveal at 255, each with its default value.
TEST(PaperLayerCmds, MaskCreateValues) {
  for (auto [type, v] : {std::pair{lmHide, 0u}, std::pair{lmReveal, 255u}}) {
    Doc d;
    ASSERT_TRUE(d.p.EventLayerMaskCreate(4, type, true));
    CLayerData& l = *d.p.getLayerData(4);
    EXPECT_EQ(l.readDefaultMaskValue(), v);
    EXPECT_EQ(d.p.EditMode(), emLayerMask);
    CBlockVCH& m = *l.GetLayerMask(0);
    for (int32_t y = 0; y < m.Height(); y += 3)
      for (int32_t x = 0; x < m.Width(); x += 3) ASSERT_EQ(m.getColor(x, y), v);
  }
}

// A mask that still covers the paper after the move keeps its blocks; one that leaves
// part of the paper is rebuilt with its content where it moved.
TEST(PaperLayerCmds, MaskMoveKeepsBlocksWhileCoveringThePaper) {
  Doc d;
  CLayerData& l = *d.p.getLayerData(6);
  TChannel big(60, 50);
  big.PixelFill(0);
  *big.byteAt(20, 15) = 99;
  ASSERT_TRUE(l.CreateLayerMask(big, -10, -10, 255));  // mask (0, 0) at paper (-10, -10)
  CBlockVCH* blocks = l.GetLayerMask(0);
  ASSERT_TRUE(d.p.EventLayerMaskMove(6, 4, 3, false, true));
  EXPECT_EQ(l.GetLayerMask(0), blocks);
  EXPECT_EQ(l.readMaskViewPos(), (TPoint{6, 7}));
  EXPECT_EQ(l.GetMaskedColor(10 + 4, 5 + 3) >> 24,
            99u * 255u / 255u * (l.imageTC->getColor(20, 15) >> 24) / 255u);
  ASSERT_TRUE(d.p.EventLayerMaskMove(6, 12, 0, false, true));  // the left edge comes in
  EXPECT_NE(l.GetLayerMask(0), blocks);
  const TPoint vp = l.readMaskViewPos();
  EXPECT_EQ(l.GetLayerMask(0)->getColor(10 + 16 + vp.x, 5 + 3 + vp.y), 99u);
  ASSERT_TRUE(d.undo());
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(l.readMaskViewPos(), (TPoint{10, 10}));
  EXPECT_EQ(l.GetLayerMask(0)->getColor(20, 15), 99u);
}

TEST(PaperLayerCmds, MaskMergeReportsNoRedraw) {
  Doc d;
  ASSERT_TRUE(d.p.EventLayerMaskMerge(1, true));
  const sRect r = d.p.LastUpdateRect();
  EXPECT_TRUE(r.x1 <= r.x0 || r.y1 <= r.y0);
  EXPECT_FALSE(d.p.getLayerData(1)->HasLayerMask());
  EXPECT_EQ(d.p.EditMode(), emLayerImage);
}

// The walk of a set's area skips members clipped to a nested set: a clipped member far
// to the right does not widen the outer set.
TEST(PaperLayerCmds, SetAreaSkipsMembersClippedToANestedSet) {
  TPaper p(&headlessPaperHost(), 32, 32);
  p.changePaperSize(p.FlowImage(), 16, 16);
  CLayerMngr& L = *p.getLayerMngr();
  L.insertLayer(0, 16, 16, LM_STD, false, 255, true);
  L.InsertLayerSet(1, LM_STD, "outer", 255, true);  // 1 .. 2
  L.InsertLayerSet(2, LM_STD, "inner", 255, true);  // 2 .. 3
  L.insertLayer(3, 16, 16, LM_STD, false, 255, true);
  L.insertLayer(5, 16, 16, LM_STD, false, 255, true);
  L.renumberIndex();
  ASSERT_EQ(L.getLayer(4)->layerType(), ltSetEnd);
  ASSERT_EQ(L.getLayer(6)->layerType(), ltSetEnd);
  paint(*L.getLayer(3), 1);
  paint(*L.getLayer(5), 2);
  L.getLayer(5)->ChangeUnderLyrClip(true);
  L.getLayer(5)->ViewPos = {-40, 0};
  const sBox a = L.calcLayersetArea(1);
  EXPECT_EQ(a.w, 16);
  EXPECT_EQ(a.h, 16);
}

TEST(PaperLayerCmds, DuplicatedNestedSetsPairCopiesWithCopies) {
  Doc d;
  ASSERT_TRUE(d.p.eventLayersetCreate(4, LM_STD, "inner", true));  // inside the set: 3 [4 5] 6 7
  ASSERT_EQ(d.p.getLayerData(7)->layerType(), ltSetEnd);
  ASSERT_TRUE(d.p.eventLayersetDuplicate(7, true, true));
  CLayerMngr& L = d.L;
  ASSERT_EQ(L.getLayerCount(), 14);
  for (int32_t i = 8; i <= 12; ++i) {
    CLayerData* l = L.getLayer(i);
    if (l->layerType() == ltSetBegin || l->layerType() == ltSetEnd) {
      const int32_t pair = L.findLayer(l->layerSetPair()->uniqueID);
      EXPECT_GE(pair, 8) << i;
      EXPECT_LE(pair, 12) << i;
    }
  }
  EXPECT_TRUE(L.checkLayerSetPairs());
  EXPECT_NE(L.getLayer(12)->title, L.getLayer(7)->title);
}

TEST(PaperLayerCmds, SetAroundSelectedLayersMovesAnInnerSetWhole) {
  Doc d;
  ASSERT_TRUE(d.p.eventLayersetCreateFromSelectedLayers(7, LM_STD, "outer", {5, 0}, true));
  CLayerMngr& L = d.L;
  ASSERT_TRUE(L.checkLayerSetPairs());
  // Now: 1 2 6 | begin 0 [3 4 5] end
  const int32_t e = L.getMaxIndex();
  ASSERT_EQ(L.getLayer(e)->layerType(), ltSetEnd);
  const int32_t b = L.setBeginOf(e);
  EXPECT_EQ(e - b + 1, 2 + 1 + 3);
  EXPECT_EQ(L.getLayer(b + 2)->layerType(), ltSetBegin);
  EXPECT_EQ(L.getLayer(b + 4)->layerType(), ltSetEnd);
  EXPECT_EQ(L.getLayer(b + 3)->layerType(), ltRaster);
}

// A merge whose event cannot be written leaves the set as it was and records nothing.
TEST(PaperLayerCmds, SetMergeWithFailedRecordingRestoresTheSet) {
  Doc d;
  CEventRecorder& r = *d.p.getEventRecorder();
  // Fill the current segment up to its last bytes, then let no new segment be had.
  const uint32_t unit = r.getUnitLength();
  std::vector<uint8_t> pad(unit);
  uint32_t at = r.CurLength();
  ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
  const uint32_t overhead = r.CurLength() - at - 100;
  if (unit - r.CurLength() % unit < overhead + 8) {
    ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
  }
  ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), unit - r.CurLength() % unit - overhead - 2));
  ASSERT_EQ(unit - r.CurLength() % unit, 2u);
  r.failSegmentsAfter(0);
  const uint64_t before = hashDoc(d.p);
  const uint32_t logged = r.EventCount();
  EXPECT_FALSE(d.p.eventLayersetMerge(5, 0xC0000, true));
  EXPECT_EQ(hashDoc(d.p), before);
  EXPECT_EQ(r.EventCount(), logged);
  EXPECT_EQ(d.undos(), 0);
  EXPECT_TRUE(d.L.checkLayerSetPairs());
}

// Each merge once with an event log that can take no more: the document, its active entry
// and edit mode, the log and the undo history stay as they were (the merge, its undo step
// and its event stand together or not at all); with room, all three are there.
TEST(PaperLayerCmds, MergesWhoseEventCannotBeWrittenLeaveNoTrace) {
  const struct {
    const char* name;
    std::function<bool(TPaper&)> merge;
  } merges[] = {
      {"merge down", [](TPaper& p) { return p.EventLayerCombLower(p.FlowImage(), 2, true); }},
      {"bind below", [](TPaper& p) { return p.eventLayerBindBelowEx(p.FlowImage(), 2, 0xC0000, true); }},
      {"merge visible",
       [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), true, 0xC0000, true); }},
      {"bind all", [](TPaper& p) { return p.eventBindLayerAll(p.FlowImage(), 0, 1, true); }},
  };
  for (const auto& m : merges) {
    for (const bool full : {true, false}) {
      Doc d;
      CEventRecorder& r = *d.p.getEventRecorder();
      if (full) {
        // The current segment filled up to its last bytes, and no new one to be had.
        const uint32_t unit = r.getUnitLength();
        std::vector<uint8_t> pad(unit);
        const uint32_t at = r.CurLength();
        ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
        const uint32_t overhead = r.CurLength() - at - 100;
        if (unit - r.CurLength() % unit < overhead + 8) {
          ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
        }
        ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), unit - r.CurLength() % unit - overhead - 2));
        r.failSegmentsAfter(0);
      }
      const uint64_t before = hashDoc(d.p);
      const int32_t active = d.p.ActiveLayer();
      const TEditMode mode = d.p.EditMode();
      const uint32_t logged = d.logged();
      const bool done = m.merge(d.p);
      EXPECT_EQ(done, !full) << m.name;
      EXPECT_EQ(d.logged(), logged + (full ? 0 : 1)) << m.name;
      EXPECT_EQ(d.undos(), full ? 0 : 1) << m.name;
      if (full) {
        EXPECT_EQ(hashDoc(d.p), before) << m.name;
        EXPECT_EQ(d.p.ActiveLayer(), active) << m.name;
        EXPECT_EQ(d.p.EditMode(), mode) << m.name;
        EXPECT_TRUE(d.L.checkLayerSetPairs()) << m.name;
      } else {
        EXPECT_NE(hashDoc(d.p), before) << m.name;
      }
    }
  }
}

TEST(PaperLayerCmds, PassThroughSwitchRedrawsClippedLayersAbove) {
  Doc d;
  CLayerData& above = *d.p.getLayerData(6);
  above.ViewPos = {-100, 0};  // far right of the paper
  above.ChangeUnderLyrClip(true);
  ASSERT_TRUE(d.p.EventLayerMode(5, LM_PASSTHROUGH, false));
  EXPECT_GE(d.p.LastUpdateRect().x1, 140);
}

TEST(PaperLayerCmds, LinkTwiceUnlinksAndRecordsCode65) {
  Doc d;
  ASSERT_TRUE(d.p.eventLayerLink(2, 4, true));
  EXPECT_FALSE(d.p.isLinked(2, 4));
  SEventHdr h;
  ASSERT_TRUE(d.p.getEventRecorder()->getLastEventHead(h));
  EXPECT_EQ(h.code, 65);
  ASSERT_TRUE(d.p.eventLayerLink(2, 4, true));
  EXPECT_TRUE(d.p.isLinked(2, 4));
  ASSERT_TRUE(d.p.getEventRecorder()->getLastEventHead(h));
  EXPECT_EQ(h.code, 64);
}

// A group moved after the identifier counter passed 16 bits is still undone by its layer.
TEST(PaperLayerCmds, GroupInsertUndoKeepsTheWholeIdentifier) {
  Doc d;
  CLayerData& head = *d.p.getLayerData(1);
  head.setUniqueID(0x12345);
  ASSERT_TRUE(d.p.eventLayerGroupInsert(d.p.FlowImage(), 1, 2, 7, true));
  const uint64_t after = hashDoc(d.p);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.p.getLayerData(1)->uniqueID, 0x12345);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(hashDoc(d.p), after);
}

// Undoing a merge of a whole set puts the set back under the merged layer's index, its
// begin entry's: the set's end entry becomes the active one, as when the painter picks the
// set (a saved file cannot hold an active begin entry, and a replay would choose the end).
TEST(PaperLayerCmds, UndoneGroupMergeOfASetActivatesTheSetsEnd) {
  Doc d;
  ASSERT_TRUE(d.p.eventLayerGroupBind(d.p.FlowImage(), 3, 3, true));
  EXPECT_EQ(d.p.ActiveLayer(), 3);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.p.getLayerData(3)->layerType(), ltSetBegin);
  EXPECT_EQ(d.p.ActiveLayer(), 5);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(d.p.ActiveLayer(), 3);
  EXPECT_EQ(d.p.getLayerData(3)->layerType(), ltRaster);
}

TEST(PaperLayerCmds, DamagedSetPairsAreRefused) {
  Doc d;
  d.L.getLayer(3)->writeLayerType(ltRaster);  // the begin entry is gone
  EXPECT_FALSE(d.p.setLayerSetPair());
  Doc ok;
  ok.L.getLayer(5)->setOpacity(100);
  EXPECT_TRUE(ok.p.setLayerSetPair());
  EXPECT_EQ(ok.L.getLayer(3)->Opacity(), 100);
}

// The older clipping merge keeps the base's alpha: the member shows only where the base does.
TEST(PaperLayerCmds, OlderClipMergeKeepsTheBaseAlpha) {
  TPaper p(&headlessPaperHost(), 32, 32);
  p.changePaperSize(p.FlowImage(), 16, 16);
  CLayerMngr& L = *p.getLayerMngr();
  L.insertLayer(0, 16, 16, LM_STD, false, 255, true);
  L.insertLayer(1, 16, 16, LM_STD, false, 255, true);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      L.getLayer(0)->imageTC->setPixel(x, y, x < 8 ? 0xFFFF0000u : 0x00FFFFFFu);
      L.getLayer(1)->imageTC->setPixel(x, y, 0xFF00FF00u);
    }
  L.getLayer(1)->ChangeUnderLyrClip(true);
  auto m = L.bindClipGroup(0);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->imageTC->getColor(2, 2), 0xFF00FF00u);
  EXPECT_EQ(m->imageTC->getColor(12, 2) >> 24, 0u);
  EXPECT_EQ(L.getLayerCount(), 2);  // the list is not changed
}

TEST(PaperLayerCmds, GroupArrayIsOneByteALayer) {
  Doc d;
  ASSERT_TRUE(d.L.initGroupAry(true));
  EXPECT_EQ(d.L.getGroupAry(), (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0}));
}

// A new level 0 comes in with reduced levels of its size; the old one is handed back whole.
TEST(PaperLayerCmds, ReplacedLevelsFollowTheNewSize) {
  Doc d;
  CLayerData& l = *d.p.getLayerData(0);
  auto fresh = std::make_unique<CBlockVMTC>(70, 50, kLayerBlockSize);
  fresh->FillAll(0xFF123456u);
  CBlockVMTC* raw = fresh.get();
  std::unique_ptr<CBlockVMTC> old = l.replaceImage(std::move(fresh));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->Width(), 40);
  EXPECT_EQ(l.imageTC, raw);
  ASSERT_EQ(l.FImages.size(), size_t(kLayerLevels));
  EXPECT_EQ(l.FImages[1]->getColor(10, 10), 0xFF123456u);
  EXPECT_FALSE(l.replaceImage(nullptr));

  // A blit into a reduced level leaves level 0 alone.
  TMTC src(4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) *src.pixel(x, y) = sBGRA::fromU32(0xFF00FF00u);
  ASSERT_TRUE(l.bltFromEx(2, src, getLayerParam(LM_STD)->fnPut, 255, {0, 0, 4, 4}, {1, 1}));
  EXPECT_EQ(l.FImages[2]->getColor(2, 2), 0xFF00FF00u);
  EXPECT_EQ(l.imageTC->getColor(2, 2), 0xFF123456u);
  EXPECT_FALSE(l.bltFromEx(5, src, getLayerParam(LM_STD)->fnPut, 255, {0, 0, 4, 4}, {1, 1}));
}

// A layer that still covers the paper after the move keeps its record; one that would not
// is rebuilt at its new extent with its pixels where they moved.
TEST(PaperLayerCmds, GroupMoveRebuildsOnlyLayersLeftShort) {
  Doc d;
  CLayerData* inside = d.p.getLayerData(4);  // 52 x 40 at (6, 5): room for (2, 2)
  const uint32_t c = inside->GetMaskedColor(10, 10);
  ASSERT_TRUE(d.p.eventLayerGroupMove(d.p.FlowImage(), 4, 1, {2, 2}, true));
  EXPECT_EQ(d.p.getLayerData(4), inside);
  EXPECT_EQ(inside->GetMaskedColor(12, 12), c);
  CLayerData* flat = d.p.getLayerData(0);
  const uint32_t c0 = flat->GetMaskedColor(3, 4);
  ASSERT_TRUE(d.p.eventLayerGroupMove(d.p.FlowImage(), 0, 1, {-3, 5}, true));
  CLayerData* moved = d.p.getLayerData(0);
  EXPECT_NE(moved, flat);
  EXPECT_EQ(moved->GetMaskedColor(0, 9), c0);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.p.getLayerData(0), flat);
}

// When the undo history refuses the record, the command is refused whole: no change and
// no event stays behind, whichever order the command records and changes in.
TEST(PaperLayerCmds, RefusedUndoRecordTakesTheEventBack) {
  const Cmd cmds[] = {
      {"opacity", [](Doc& d) { return d.p.EventLayerTrans(4, 77, true); }},
      {"link", [](Doc& d) { return d.p.eventLayerLink(0, 6, true); }},
      {"group", [](Doc& d) { return d.p.eventLayerGroup(d.p.FlowImage(), 2, false, true); }},
      {"group bind", [](Doc& d) { return d.p.eventLayerGroupBind(d.p.FlowImage(), 1, 2, true); }},
      {"clip bind", [](Doc& d) { return d.p.eventBindClippingGroupEx(2, 0xC0000, true); }},
      {"mask create", [](Doc& d) { return d.p.EventLayerMaskCreate(4, lmHide, true); }},
      {"mask move", [](Doc& d) { return d.p.EventLayerMaskMove(1, 5, -3, true, true); }},
      {"mask merge", [](Doc& d) { return d.p.EventLayerMaskMerge(1, true); }},
      {"set merge", [](Doc& d) { return d.p.eventLayersetMerge(5, 0xC0000, true); }},
      {"set from layers",
       [](Doc& d) {
         return d.p.eventLayersetCreateFromSelectedLayers(7, LM_STD, "s", {0, 5}, true);
       }},
      {"group move",
       [](Doc& d) {
         return d.p.eventLayerGroupMove(d.p.FlowImage(), 1, 2, {5, -3}, true);
       }},
      {"area drag", [](Doc& d) { return dragArea(d, false); }},
      {"delete layer", [](Doc& d) { return d.p.EventLayerDelete(d.p.FlowImage(), 6, true); }},
      {"move several", [](Doc& d) { return d.p.EventMultipleLayersInsert(d.p.FlowImage(), {2, 6}, 0, true); }},
      {"move several into a set",
       [](Doc& d) { return d.p.EventMultipleLayersDrop(d.p.FlowImage(), {0, 6}, 5, true); }},
      {"add layer", [](Doc& d) { return d.p.eventLayerAdd(d.p.FlowImage(), LM_STD, true); }},
      {"add filled layer",
       [](Doc& d) { return d.p.eventLayerAddEx(d.p.FlowImage(), 2, 40, 30, LM_STD, 255, 0xFF102030u, "f", true, true); }},
  };
  for (const Cmd& c : cmds) {
    SCOPED_TRACE(c.name);
    Doc d;
    d.p.getUndoMngr()->refuseRecords(true);
    const uint64_t before = docHash(d);
    const uint32_t logged = d.logged();
    const int32_t names = d.L.totalNum;
    EXPECT_FALSE(c.run(d));
    EXPECT_EQ(docHash(d), before);
    EXPECT_EQ(d.logged(), logged);
    EXPECT_EQ(d.L.totalNum, names);
    EXPECT_TRUE(d.L.checkLayerSetPairs());
  }
}

// A set end entry whose begin entry is gone (a damaged file or replay): the set commands refuse.
TEST(PaperLayerCmds, SetCommandsRefuseADamagedList) {
  const Cmd cmds[] = {
      {"merge", [](Doc& d) { return d.p.eventLayersetMerge(5, 0xC0000, true); }},
      {"delete", [](Doc& d) { return d.p.eventLayersetDelete(5, true); }},
      {"duplicate", [](Doc& d) { return d.p.eventLayersetDuplicate(5, true, true); }},
      {"move", [](Doc& d) { return d.p.eventLayersetInsert(5, 0, true); }},
  };
  for (const Cmd& c : cmds) {
    SCOPED_TRACE(c.name);
    Doc d;
    d.L.getLayer(3)->writeLayerType(ltRaster);
    const uint64_t before = hashDoc(d.p);
    const uint32_t logged = d.logged();
    EXPECT_FALSE(c.run(d));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_EQ(d.logged(), logged);
  }
}

TEST(PaperLayerCmds, VisibilityRefusals) {
  Doc d;
  // One visible layer, and it is the active one: showing only another is refused.
  for (int32_t i = 0; i < d.L.getLayerCount(); ++i) d.L.getLayer(i)->setVisible(i == 1);
  EXPECT_FALSE(d.p.eventLayerVisOnly(4, true));
  // Older recordings: showing all is refused while all but one are visible.
  Doc old;
  old.p.getEventRecorder()->setFileVersion(36);
  old.L.getLayer(6)->setVisible(true);
  old.L.getLayer(0)->setVisible(false);
  EXPECT_FALSE(old.p.eventLayerVisAll(0, true, true));
  old.p.getEventRecorder()->setFileVersion(37);
  EXPECT_TRUE(old.p.eventLayerVisAll(0, true, true));
}

TEST(PaperLayerCmds, LayerRectangles) {
  Doc d;
  sRect r;
  EXPECT_FALSE(d.p.calcLayerRect(3, r, false));  // set begin
  EXPECT_FALSE(d.p.calcLayerRect(9, r, false));  // no such entry
  d.L.getLayer(6)->imageTC->FillAll(0x00FFFFFFu);
  EXPECT_FALSE(d.p.calcLayerRect(6, r, false));  // empty
  ASSERT_TRUE(d.p.calcLayerRect(4, r, false));   // 52 x 40 at view position (6, 5)
  EXPECT_EQ(r.x0, -6);
  EXPECT_EQ(r.y0, -5);
  ASSERT_TRUE(d.p.calcLayerRect(5, r, false));  // the set: its one member
  EXPECT_EQ(r.x1, 46);
  // Cut to the selection (10, 8) .. (30, 20).
  ASSERT_TRUE(d.p.calcLayerRect(4, r, true));
  EXPECT_EQ(r.x0, 10);
  EXPECT_EQ(r.y1, 20);
  sRect all;
  d.p.findMaxRect(all);
  EXPECT_EQ(all.x0, -6);
  EXPECT_EQ(all.x1, 46);
  Doc inside;
  inside.L.getLayer(4)->Resize(40, 30);
  inside.L.getLayer(4)->ViewPos = {0, 0};
  inside.p.findMaxRect(all);
  EXPECT_EQ(all.x0, 0);
  EXPECT_EQ(all.x1, 40);
  EXPECT_EQ(all.y1, 30);
}

TEST(PaperLayerCmds, OpaquePixelsInTheSelectedArea) {
  Doc d;
  d.L.getLayer(1)->writeLinkMask(false);
  d.p.EventLayerActive(d.p.FlowImage(), 0, emLayerImage);
  EXPECT_TRUE(d.p.hasOpaquePixelInSelectArea());  // the background is opaque there
  d.L.getLayer(0)->imageTC->FillAll(0x00FFFFFFu);
  EXPECT_FALSE(d.p.hasOpaquePixelInSelectArea());
  d.L.linkLayer(0, 1);
  d.L.getLayer(1)->writeLinkMask(true);  // a linked mask moves along: true without a pixel test
  EXPECT_TRUE(d.p.hasOpaquePixelInSelectArea());
}

// The selected part moves by the offset: cut from its place, or copied; the selection follows.
TEST(PaperLayerCmds, SelectedAreaMoveAndCopy) {
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "cut");
    Doc d;
    std::vector<uint32_t> was;
    for (int32_t x = 0; x < 40; ++x) was.push_back(d.p.getLayerData(0)->GetMaskedColor(x, 10));
    ASSERT_TRUE(d.p.eventLayerMoveSelectArea(d.p.FlowImage(), 0, 0, 5, 0, copy, false));
    CLayerData& l = *d.p.getLayerData(0);
    for (int32_t x = 0; x < 40; ++x) {
      uint32_t want = was[size_t(x)];
      if (x >= 15 && x < 35)
        want = was[size_t(x - 5)];  // the moved part
      else if (x >= 10 && x < 15 && !copy)
        want = 0;  // cut out
      if (want >> 24)
        ASSERT_EQ(l.GetMaskedColor(x, 10), want) << x;
      else
        ASSERT_EQ(l.GetMaskedColor(x, 10) >> 24, 0u) << x;
    }
    EXPECT_EQ(d.p.getMaskMngr()->getMask(0)->viewPosition(), (TPoint{-5, 0}));
    EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), 0);  // a replay keeps no undo
    EXPECT_FALSE(d.p.isMoveLayerSelectArea());
  }
}

// Releasing a clipping group whose member is a set leaves the clipping inside the set
// alone, and undo gives back exactly the group it released.
TEST(PaperLayerCmds, ReleaseKeepsClippingInsideAMemberSet) {
  TPaper p(&headlessPaperHost(), 32, 32);
  p.changePaperSize(p.FlowImage(), 16, 16);
  CLayerMngr& L = *p.getLayerMngr();
  L.insertLayer(0, 16, 16, LM_STD, false, 255, true);
  L.InsertLayerSet(1, LM_STD, "clipped set", 255, true);  // 1 .. 2
  L.insertLayer(2, 16, 16, LM_STD, false, 255, true);
  L.insertLayer(3, 16, 16, LM_STD, false, 255, true);
  L.renumberIndex();
  ASSERT_EQ(L.getLayer(4)->layerType(), ltSetEnd);
  L.getLayer(1)->ChangeUnderLyrClip(true);  // the set clips to layer 0
  L.getLayer(3)->ChangeUnderLyrClip(true);  // layer 3 clips to layer 2 inside the set
  L.setCurIndex(0);
  const uint64_t before = hashDoc(p);
  ASSERT_TRUE(p.eventReleaseClippingGroup(0, true));
  EXPECT_FALSE(L.getLayer(1)->isClipped());
  EXPECT_FALSE(L.getLayer(4)->isClipped());
  EXPECT_TRUE(L.getLayer(3)->isClipped());
  sRect r{};
  udUpdateType t{};
  ASSERT_TRUE(p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, t));
  L.FActiveIndex = 0;
  EXPECT_EQ(hashDoc(p), before);
}

// A set's mask from transparency takes its members' alpha, but not that of members
// clipped to other members (they show only inside their base anyway).
TEST(PaperLayerCmds, SetMaskFromTransparencySkipsClippedMembers) {
  TPaper p(&headlessPaperHost(), 32, 32);
  p.changePaperSize(p.FlowImage(), 16, 16);
  CLayerMngr& L = *p.getLayerMngr();
  L.insertLayer(0, 16, 16, LM_STD, false, 255, true);
  L.InsertLayerSet(1, LM_STD, "set", 255, true);  // 1 .. 2
  L.insertLayer(2, 16, 16, LM_STD, false, 255, true);
  L.insertLayer(3, 16, 16, LM_STD, false, 255, true);
  L.renumberIndex();
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      L.getLayer(2)->imageTC->setPixel(x, y, x < 8 ? 0xC0FF0000u : 0x00FFFFFFu);
      L.getLayer(3)->imageTC->setPixel(x, y, x >= 8 ? 0xFF00FF00u : 0x00FFFFFFu);
    }
  L.getLayer(3)->ChangeUnderLyrClip(true);
  ASSERT_TRUE(p.EventLayerMaskCreateFromTransparency(4, true));
  CLayerData& e = *L.getLayer(4);
  const TPoint mp = e.readMaskViewPos();
  EXPECT_EQ(e.GetLayerMask(0)->getColor(3 + mp.x, 5 + mp.y), 0xC0u);
  EXPECT_EQ(e.GetLayerMask(0)->getColor(12 + mp.x, 5 + mp.y), 0u);
}

}  // namespace

// A drag of several mouse-ups ends as one step that moves image and linked mask by the
// summed offset, exactly as its replay (which starts from the recorded offset alone) does.
TEST(PaperLayerCmds, AreaDragIsOneStepThatReplaysAlike) {
  Doc live, replay;
  EXPECT_TRUE(live.p.CanDragMoveLayerMask(1));   // active, mask linked
  EXPECT_FALSE(live.p.CanDragMoveLayerMask(0));  // no mask
  CLayerData& was = *live.p.getLayerData(1);
  auto maskAt = [](CLayerData& l, int32_t x, int32_t y) {
    const TPoint v = l.readMaskViewPos();
    return l.GetLayerMask(0)->pixelGet2(x + v.x, y + v.y, l.readDefaultMaskValue());
  };
  const uint32_t m11 = maskAt(was, 11, 10), c11 = was.imageTC->getColor2(11 + was.ViewPos.x, 10 + was.ViewPos.y);
  ASSERT_TRUE(dragArea(live, false));
  EXPECT_EQ(live.undos(), 1);
  EXPECT_EQ(live.logged(), 1u);
  EXPECT_FALSE(live.p.isMoveLayerSelectArea());
  EXPECT_EQ(live.p.getMaskMngr()->getMask(0)->viewPosition(), (TPoint{-5, 3}));
  CLayerData& l = *live.p.getLayerData(1);
  // The selected (11, 10) went to (16, 7), mask value and pixel; its old place is cut.
  EXPECT_EQ(maskAt(l, 16, 7), m11);
  EXPECT_EQ(l.imageTC->getColor2(16 + l.ViewPos.x, 7 + l.ViewPos.y), c11);
  EXPECT_EQ(maskAt(l, 11, 10), 0u);
  // The replay gets the moved entries as the recording names them.
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < replay.p.getLayerCount(); ++i)
    if (replay.p.CanDragMoveLayerImage(i) || replay.p.CanDragMoveLayerMask(i)) keys.push_back(i);
  ASSERT_FALSE(keys.empty());
  ASSERT_TRUE(replay.p.EventMultipleLayersMoveSelectedArea(replay.p.FlowImage(), keys, 0, 5, -3, false, false));
  EXPECT_EQ(docHash(replay), docHash(live));
}

// A set keeps its entry in the list: the moved mask goes onto it and the old one into the
// undo record, and undo and redo trade them back exactly.
TEST(PaperLayerCmds, AreaMoveOfASetMaskKeepsTheSetEntry) {
  Doc d;
  CLayerData* set = d.L.getLayer(5);
  ASSERT_TRUE(set->CreateLayerMask(lmReveal));
  CBlockVCH& m = *set->GetLayerMask(0);
  for (int32_t y = 8; y < 20; ++y)
    for (int32_t x = 10; x < 30; ++x) m.setPixel(x + set->readMaskViewPos().x, y + set->readMaskViewPos().y, uint32_t(x * 7));
  set->UpdateMaskMipmapCaches();
  const uint64_t before = docHash(d);
  ASSERT_TRUE(d.p.EventMultipleLayersMoveSelectedArea(d.p.FlowImage(), TMoveTargets{{5, mtLayerMask}}, 0, 6, 2,
                                                      false, true));
  EXPECT_EQ(d.L.getLayer(5), set);
  const TPoint v = set->readMaskViewPos();
  EXPECT_EQ(set->GetLayerMask(0)->pixelGet2(20 + 6 + v.x, 10 + 2 + v.y, 255), uint32_t(20 * 7));
  const uint64_t after = docHash(d);
  EXPECT_NE(after, before);
  EXPECT_EQ(d.events(), 1);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(docHash(d), before);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(docHash(d), after);
}

// The moved part keeps its own alpha: each moved pixel c is laid over what is there with
// the weight coverage x alpha(c) / 255, worked by hand below for a half-transparent red
// square (alpha 128) under a selection whose last column has coverage 100. Both the
// single-layer command and the several-layer one build the layer alike.
TEST(PaperLayerCmds, MovedAreaKeepsItsAlpha) {
  struct Row {
    const char* name;
    bool many, copy;
    int32_t dx, dy;
    int32_t x, y;
    uint32_t alpha;  // the layer's alpha at (x, y) after the move
  } rows[] = {
      {"moved into the empty", false, false, 10, 10, 12, 12, 128},
      {"moved, soft column", false, false, 10, 10, 15, 12, 100 * 128 / 255},
      {"moved, several", true, false, 10, 10, 13, 14, 128},
      {"cut place stays empty", false, false, 10, 10, 2, 2, 0},
      {"copy over its source", false, true, 2, 0, 4, 2, 128 + 128 - 128 * 128 / 255},
      {"copy, source kept", true, true, 2, 0, 2, 3, 128},
      {"cut over the cut", false, false, 2, 0, 4, 2, 128},
      {"copy of the empty", false, true, 0, 10, 8, 12, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TPaper p(&headlessPaperHost(), 32, 32);
    p.changePaperSize(p.FlowImage(), 32, 32);
    CLayerMngr& L = *p.getLayerMngr();
    L.insertLayer(0, 32, 32, LM_STD, false, 255, true);
    L.renumberIndex();
    L.setCurIndex(0);
    CLayerData& l = *L.getLayer(0);
    l.imageTC->FillAll(0x00FFFFFFu);
    for (int32_t y = 2; y < 6; ++y)
      for (int32_t x = 2; x < 6; ++x) l.imageTC->setPixel(x + l.ViewPos.x, y + l.ViewPos.y, 0x80FF0000u);
    l.updateMipmapCaches(true);
    auto sel = std::make_unique<CMaskData>(0, 32, 32);
    for (int32_t y = 2; y < 6; ++y)
      for (int32_t x = 2; x < 10; ++x) sel->Image()->setPixel(x, y, x == 5 ? 100u : 255u);
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    ASSERT_TRUE(r.many ? p.EventMultipleLayersMoveSelectedArea(p.FlowImage(), TMoveTargets{{0, mtLayerImage}}, 0,
                                                               r.dx, r.dy, r.copy, true)
                       : p.eventLayerMoveSelectArea(p.FlowImage(), 0, 0, r.dx, r.dy, r.copy, true));
    CLayerData& m = *p.getLayerData(0);
    const uint32_t c = m.imageTC->getColor2(r.x + m.ViewPos.x, r.y + m.ViewPos.y);
    EXPECT_EQ(c >> 24, r.alpha);
    // Red laid over red or nothing stays red, up to the mix's rounding of 255 x 191 / 192.
    if (r.alpha) {
      EXPECT_GE((c >> 16) & 0xFF, 253u);
      EXPECT_EQ(c & 0xFFFFu, 0u);
    }
  }
}

// A set's mask filled through its begin entry: the reduced levels of the mask, which
// lives on the end entry, follow the fill.
TEST(PaperLayerCmds, MaskFillThroughASetsBeginEntryRebuildsItsLevels) {
  Doc d;
  ASSERT_TRUE(d.p.EventLayerMaskCreate(5, lmReveal, true));
  ASSERT_TRUE(d.p.EventLayermaskFill(d.p.FlowImage(), 3, 100, true));
  std::string where;
  EXPECT_TRUE(zvtest::maskLevelsAreFresh(*d.L.getLayer(5), where)) << where;
  EXPECT_EQ(d.L.getLayer(5)->GetLayerMask(2)->getColor(1, 1) & 0xFF, 100u);
}

// Moving entries in the list never leaves a set's end below its begin: such a move is
// refused whole, and a saved document would otherwise lose the set.
TEST(PaperLayerCmds, LayerMovesKeepSetsInOrder) {
  const struct {
    std::vector<int32_t> list;
    int32_t dst;
  } cases[] = {{{5}, 0}, {{3}, 7}, {{4, 5}, 0}, {{3}, 6}, {{5}, 2}, {{3, 6}, 7}, {{5}, 5}, {{3}, 3}, {{4, 5}, 5}, {{3, 4}, 4}, {{3}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " to " + std::to_string(c.dst));
    Doc d;
    const uint64_t before = docHash(d);
    const uint32_t logged = d.logged();
    if (!d.p.EventMultipleLayersInsert(d.p.FlowImage(), c.list, c.dst, true)) {
      EXPECT_EQ(docHash(d), before);
      EXPECT_EQ(d.logged(), logged);
    }
    EXPECT_TRUE(d.L.checkLayerSetPairs());
  }
}

// Moving an entry in under a clipped layer gives that layer another base: the redraw area
// covers what the clipped layer shows, not only the moved entry.
TEST(PaperLayerCmds, MoveUnderAClippedLayerRedrawsWhatItShows) {
  Doc d;
  CLayerData& small = *d.L.getLayer(6);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) small.imageTC->setPixel(x, y, x < 4 && y < 4 ? 0xFF204060u : 0x00FFFFFFu);
  small.updateMipmapCaches(true);
  small.updatePreview();
  small.setVisible(true);
  d.p.makeMergedImage();
  ASSERT_TRUE(d.p.EventMultipleLayersInsert(d.p.FlowImage(), {6}, 2, true));
  ASSERT_EQ(d.L.getClipParent(3), 2);
  const sBox box = rectToBox(d.p.LastUpdateRect());
  d.p.UpdateMergedImages(&box);
  const std::vector<uint32_t> partial = zvtest::mergedLevels(d.p);
  d.p.makeMergedImage();
  EXPECT_EQ(partial, zvtest::mergedLevels(d.p));
}

}  // namespace zvt_document_PaperLayerCmds_test
