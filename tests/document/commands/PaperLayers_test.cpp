// Layer-structure commands on a small document: what each does to the layer list,
// that do, undo and redo give back the exact states before and after with one event
// per undo step, and that refused commands leave everything as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "document/legacy/LayersBefore5512.h"
#include "document/undo/undoComplex.h"
#include "document/undo/undoData.h"
#include "document/units/LayerMaskUnits.h"
#include "document/units/LayerPixelUnits.h"
#include "document/units/LayerPlaceUnits.h"
#include "../liveTransform.h"
#include "../paperHash.h"
#include "platform/Status.h"
#include "selection/SelectMove.h"

namespace zvt_document_commands_PaperLayers_test {

using namespace zv;
using zvtest::hashDoc;

namespace {

// The event of a layer cleared (two indexes), which stands for a command's own.
void recordLayerClear(CEventRecorder& rec, uint16_t layer) {
  const SEvIndexPair r{layer, layer};
  rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerClear, &r, sizeof r);
}

// A solid patch of colour col over paper box b.
void patch(CLayerData& ld, sBox b, uint32_t col) {
  for (int32_t y = b.y; y < b.y + b.h; ++y)
    for (int32_t x = b.x; x < b.x + b.w; ++x) ld.imageTC->setPixel(x + ld.ViewPos.x, y + ld.ViewPos.y, col);
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 64 x 48 document of six layers, each with a patch of its own at its own place,
// titles that are not plain words, one hidden layer (4) and one half-opaque (2).
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  Doc() {
    p.changePaperSize(p.FlowImage(), 64, 48);
    CLayerMngr& L = *p.getLayerMngr();
    const char* titles[] = {"bg", "a(1)", "b+c", "[d]", "e\\f", "g.h"};
    for (int32_t i = 0; i < 6; ++i) {
      L.insertLayer(i, 64, 48, LM_STD, false, 255, true);
      L.getLayer(i)->title = titles[i];
      L.getLayer(i)->clearImage();
      L.getLayer(i)->fillAlpha(0);
      patch(*L.getLayer(i), {2 + 7 * i, 3 + 5 * i, 9 + i, 6 + i}, 0xFF000000u | uint32_t(0x203040 * (i + 1)));
    }
    L.getLayer(2)->setOpacity(128);
    L.getLayer(4)->setVisible(false);
    // A selection over paper (14, 6) .. (34, 20), soft at its left edge.
    auto sel = std::make_unique<CMaskData>(0, 64, 48);
    for (int32_t y = 6; y < 20; ++y)
      for (int32_t x = 14; x < 34; ++x) sel->Image()->setPixel(x, y, x < 17 ? 100u : 255u);
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    p.EventLayerActive(p.FlowImage(), 3, emLayerImage);
  }
  CLayerMngr& L() { return *p.getLayerMngr(); }
  uint32_t events() { return p.getEventRecorder()->EventCount(); }
  int32_t undos() { return p.getUndoMngr()->getUndoCnt(); }
  std::string order() {
    std::string s;
    for (int32_t i = 0; i < p.getLayerCount(); ++i) s += (i ? "," : "") + p.getLayerData(i)->title;
    return s;
  }
};

std::unique_ptr<CLayerData> pasted(const std::string& title, int32_t w, int32_t h) {
  auto l = std::make_unique<CLayerData>(0, false);
  l->createLayer(w, h, 32, LM_STD, ltRaster);
  l->title = title;
  return l;
}

}  // namespace

// The count limit and the mode range of the enabling test.
TEST(PaperLayers, CanLayerAddLimits) {
  Doc d;
  EXPECT_TRUE(d.p.CanLayerAdd(22));
  EXPECT_FALSE(d.p.CanLayerAdd(23));
  d.L().limitNum = 7;  // the count test is the same at 10000; a small limit keeps this quick
  EXPECT_TRUE(d.p.CanLayerAdd(-1));
  ASSERT_TRUE(d.p.eventLayerAdd(d.p.FlowImage(), LM_STD, true));
  EXPECT_FALSE(d.p.CanLayerAdd(-1));
  EXPECT_FALSE(d.p.CanLayerAdd(3));
}

TEST(PaperLayers, CanLayerAddAtTenThousandEntries) {
  Doc d;
  CLayerMngr& L = d.L();
  while (L.getLayerCount() < 9999) L.insertLayer(L.getLayerCount(), 1, 1, LM_STD, false, 255, true);
  EXPECT_TRUE(d.p.CanLayerAdd(-1));
  ASSERT_TRUE(d.p.eventLayerAdd(d.p.FlowImage(), 1, 8, 8, LM_STD, 255, true, true));
  EXPECT_EQ(L.getLayerCount(), 10000);
  EXPECT_FALSE(d.p.CanLayerAdd(-1));
  EXPECT_FALSE(d.p.CanLayerAdd(3));
  // At the limit every add, copy and move is refused without a trace.
  const uint64_t h = hashDoc(d.p);
  const uint32_t e = d.events();
  const int32_t u = d.undos();
  EXPECT_FALSE(d.p.eventLayerAdd(d.p.FlowImage(), LM_STD, true));
  EXPECT_FALSE(d.p.eventLayerCopy(d.p.FlowImage(), 3, true));
  EXPECT_FALSE(d.p.EventLayerInsert(d.p.FlowImage(), 3, 0, true));
  EXPECT_EQ(hashDoc(d.p), h);
  EXPECT_EQ(d.events(), e);
  EXPECT_EQ(d.undos(), u);
}

// Every command: do changes the document, undo gives back the exact state before, redo
// the exact state after, and after every step there are as many events as undo records.
TEST(PaperLayers, DoUndoRedoRestoresExactStates) {
  using Cmd = std::function<bool(TPaper&)>;
  auto flow = [](TPaper& p) { return p.FlowImage(); };
  struct Case {
    const char* name;
    Cmd run;
  } cases[] = {
      {"add", [&](TPaper& p) { return p.eventLayerAdd(flow(p), 2, 40, 30, LM_MUL, 200, true, true); }},
      {"add above active", [&](TPaper& p) { return p.eventLayerAdd(flow(p), LM_STD, true); }},
      {"add filled",
       [&](TPaper& p) {
         return p.eventLayerAddEx(flow(p), 1, 64, 48, LM_STD, 255, 0x80FF0000u, "x(y", true, true);
       }},
      {"add fast", [&](TPaper& p) { return p.eventLayerAddFast(flow(p), LM_ADD, true); }},
      {"add fast filled",
       [&](TPaper& p) {
         return p.eventLayerAddFastEx(flow(p), 6, 64, 48, LM_STD, 90, 0xFF00FF00u, "", false, true);
       }},
      {"delete", [&](TPaper& p) { return p.EventLayerDelete(flow(p), 3, true); }},
      {"copy", [&](TPaper& p) { return p.eventLayerCopy(flow(p), 3, true); }},
      {"move", [&](TPaper& p) { return p.EventLayerInsert(flow(p), 3, 0, true); }},
      {"rename", [&](TPaper& p) { return p.eventLayerName(flow(p), 3, "n(e)w+[.]\\", true); }},
      {"lock transparency", [&](TPaper& p) { return p.eventLayerMaskProtected(-1, -1, true); }},
      {"opacity of several",
       [&](TPaper& p) {
         return p.EventMultipleLayersOpacity({1, 3, 5}, 0, true);
       }},
      {"protect several",
       [&](TPaper& p) {
         return p.EventMultipleLayersMaskProtect({1, 3}, true, true);
       }},
      {"lock several",
       [&](TPaper& p) {
         return p.EventMultipleLayersLocked({0, 5}, true, true);
       }},
      {"clip several",
       [&](TPaper& p) {
         return p.EventMultipleLayersClipping({2, 3}, true, true);
       }},
      {"insert several",
       [&](TPaper& p) {
         return p.EventMultipleLayersInsert(flow(p), {2, 5}, 0, true);
       }},
      {"delete several",
       [&](TPaper& p) {
         return p.EventMultipleLayersDelete(flow(p), {1, 3}, true);
       }},
      {"duplicate several",
       [&](TPaper& p) {
         return p.EventMultipleLayersDuplicate(flow(p), {1, 3}, true);
       }},
      {"move several",
       [&](TPaper& p) {
         return p.EventMultipleLayersMove(flow(p), {1, 3}, 5, -3, false, true);
       }},
      {"paste",
       [&](TPaper& p) {
         std::vector<std::unique_ptr<CLayerData>> l;
         l.push_back(pasted("p0", 20, 10));
         l.push_back(pasted("p1", 30, 12));
         return p.EventPasteLayers(l, p.ActiveLayer(), true);
       }},
      {"mirror several",
       [&](TPaper& p) {
         return p.EventMultipleLayersFlipHorizontally({1, 3}, true);
       }},
      {"flip several",
       [&](TPaper& p) {
         return p.EventMultipleLayersFlipVertically({1, 3}, true);
       }},
      {"turn 90",
       [&](TPaper& p) {
         return p.EventMultipleLayersRotate90({1, 2, 3}, true);
       }},
      {"turn 180",
       [&](TPaper& p) {
         return p.EventMultipleLayersRotate180({1, 3}, true);
       }},
      {"turn 270",
       [&](TPaper& p) {
         return p.EventMultipleLayersRotate270({1, 3}, true);
       }},
      {"turn 90, older",
       [&](TPaper& p) {
         return layersTransformBefore5512(p, {1, 2}, 2, true);
       }},
      {"merge down", [&](TPaper& p) { return p.EventLayerCombLower(flow(p), 3, true); }},
      {"bind below", [&](TPaper& p) { return p.eventLayerBindBelow(flow(p), 3, 1, true); }},
      {"bind below ex", [&](TPaper& p) { return p.eventLayerBindBelowEx(flow(p), 3, 0xC0000, true); }},
      {"merge visible",
       [&](TPaper& p) { return p.eventAllVisibleLayerMerge(flow(p), false, 0xC0000, true); }},
      {"merge visible 9",
       [&](TPaper& p) { return p.eventAllVisibleLayerMerge(flow(p), true, 0x90000, true); }},
      {"merge visible 4",
       [&](TPaper& p) { return p.eventAllVisibleLayerMerge(flow(p), false, 0x40000, true); }},
      {"bind all", [&](TPaper& p) { return p.eventBindLayerAll(flow(p), 1, 1, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    const uint64_t before = hashDoc(d.p);
    const uint32_t e0 = d.events();
    const int32_t u0 = d.undos();
    ASSERT_TRUE(c.run(d.p));
    const uint64_t after = hashDoc(d.p);
    EXPECT_NE(after, before);
    EXPECT_EQ(d.events(), e0 + 1);
    EXPECT_EQ(d.undos(), u0 + 1);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_EQ(d.events(), e0);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), after);
    EXPECT_EQ(d.events(), e0 + 1);
    EXPECT_EQ(d.undos(), u0 + 1);
  }
}

// A refused command changes nothing, records nothing and pushes nothing.
TEST(PaperLayers, RefusedCommandsLeaveNoTrace) {
  using Cmd = std::function<bool(TPaper&)>;
  struct Case {
    const char* name;
    Cmd run;
  } cases[] = {
      {"move onto itself", [](TPaper& p) { return p.EventLayerInsert(p.FlowImage(), 3, 3, true); }},
      {"move past the top onto itself",
       [](TPaper& p) { return p.EventLayerInsert(p.FlowImage(), 5, 9, true); }},
      {"move a missing entry", [](TPaper& p) { return p.EventLayerInsert(p.FlowImage(), 9, 0, true); }},
      {"add with no mode",
       [](TPaper& p) {
         return p.eventLayerAddEx(p.FlowImage(), 1, 8, 8, TLayerMode(23), 255, 0, "", true, true);
       }},
      {"add of no size",
       [](TPaper& p) { return p.eventLayerAdd(p.FlowImage(), 1, 0, 8, LM_STD, 255, true, true); }},
      {"delete a missing entry", [](TPaper& p) { return p.EventLayerDelete(p.FlowImage(), 6, true); }},
      {"rename a missing entry", [](TPaper& p) { return p.eventLayerName(p.FlowImage(), -1, "x", true); }},
      {"merge a locked layer down",
       [](TPaper& p) {
         p.getLayerData(3)->writeLocked(true);
         return p.EventLayerCombLower(p.FlowImage(), 3, true);
       }},
      {"merge onto a locked layer",
       [](TPaper& p) {
         p.getLayerData(2)->writeLocked(true);
         return p.eventLayerBindBelowEx(p.FlowImage(), 3, 0xC0000, true);
       }},
      {"merge the bottom down", [](TPaper& p) { return p.EventLayerCombLower(p.FlowImage(), 0, true); }},
      {"turn layers without content",
       [](TPaper& p) {
         return p.EventMultipleLayersRotate90({7, 8}, true);
       }},
      {"delete every layer",
       [](TPaper& p) {
         return p.EventMultipleLayersDelete(p.FlowImage(), {0, 1, 2, 3, 4, 5}, true);
       }},
      {"paste nothing",
       [](TPaper& p) {
         std::vector<std::unique_ptr<CLayerData>> l;
         return p.EventPasteLayers(l, 3, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    const uint32_t e0 = d.events();
    const int32_t u0 = d.undos();
    const std::string order = d.order();
    const int32_t active = d.p.ActiveLayer();
    EXPECT_FALSE(c.run(d.p));
    EXPECT_EQ(d.order(), order);
    EXPECT_EQ(d.p.ActiveLayer(), active);
    EXPECT_EQ(d.events(), e0);
    EXPECT_EQ(d.undos(), u0);
  }
}

// A move onto itself keeps the undo history (it used to be wiped with a memory warning).
TEST(PaperLayers, RefusedMoveKeepsHistory) {
  Doc d;
  ASSERT_TRUE(d.p.eventLayerName(d.p.FlowImage(), 1, "kept", true));
  EXPECT_FALSE(d.p.EventLayerInsert(d.p.FlowImage(), 2, 2, true));
  EXPECT_EQ(d.undos(), 1);
}

TEST(PaperLayers, DeleteAndSelectionCounts) {
  Doc d;
  d.p.deselectAllLayers();
  d.p.selectLayers(5, 0);
  EXPECT_EQ(d.p.selectedLayerIndexList().size(), 6u);
  EXPECT_FALSE(d.p.CanLayerDelete());
  d.p.deselectLayer(3);  // the active layer stays selected
  d.p.deselectLayer(4);
  EXPECT_TRUE(d.p.SelectedLayer(3));
  EXPECT_FALSE(d.p.SelectedLayer(4));
  EXPECT_TRUE(d.p.CanLayerDelete());
  d.p.selectLayer(4);
  d.p.selectLayer(4);
  EXPECT_EQ(d.p.selectedLayerIndexList().size(), 6u);
}

TEST(PaperLayers, InsertSeveralKeepsTheirOrder) {
  Doc d;
  ASSERT_TRUE(d.p.EventMultipleLayersInsert(d.p.FlowImage(), {2, 5}, 0, true));
  EXPECT_EQ(d.order(), "b+c,g.h,bg,a(1),[d],e\\f");
  EXPECT_EQ(d.p.getLayerData(d.p.ActiveLayer())->title, "[d]");
}

TEST(PaperLayers, PasteGoesAboveActive) {
  Doc d;
  d.p.EventLayerActive(d.p.FlowImage(), 4, emLayerImage);
  std::vector<std::unique_ptr<CLayerData>> l;
  for (const char* t : {"q0", "q1", "q2"}) l.push_back(pasted(t, 10, 10));
  ASSERT_TRUE(d.p.EventPasteLayers(l, 4, true));
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(d.p.getLayerData(5)->title, "q2");
  EXPECT_EQ(d.p.getLayerData(6)->title, "q1");
  EXPECT_EQ(d.p.getLayerData(7)->title, "q0");
  EXPECT_EQ(d.p.ActiveLayer(), 7);
  EXPECT_TRUE(d.p.SelectedLayer(5) && d.p.SelectedLayer(6) && d.p.SelectedLayer(7));
}

TEST(PaperLayers, DeletingActiveMakesNearestBelowActive) {
  Doc d;
  ASSERT_TRUE(d.p.EventMultipleLayersDelete(d.p.FlowImage(), {3, 2}, true));
  EXPECT_EQ(d.p.getLayerData(d.p.ActiveLayer())->title, "a(1)");
  Doc e;
  e.p.EventLayerActive(e.p.FlowImage(), 0, emLayerImage);
  ASSERT_TRUE(e.p.EventMultipleLayersDelete(e.p.FlowImage(), {0, 1}, true));
  EXPECT_EQ(e.p.getLayerData(e.p.ActiveLayer())->title, "b+c");
}

// The turned box of the example worked by hand: W 100, H 40 about centre (60, 30).
TEST(PaperLayers, TurnedBox) {
  const sRect t = TPaper::turnedBox({10, 10, 110, 50});
  EXPECT_EQ(t.x0, 40);
  EXPECT_EQ(t.y0, -20);
  EXPECT_EQ(t.x1, 80);
  EXPECT_EQ(t.y1, 80);
  // Odd difference: W 5, H 2 about (2.5, 1): x rounded down, y up.
  const sRect o = TPaper::turnedBox({0, 0, 5, 2});
  EXPECT_EQ(o.x1 - o.x0, 2);
  EXPECT_EQ(o.y1 - o.y0, 5);
  EXPECT_EQ(o.x0, 1);
  EXPECT_EQ(o.y0, -1);
}

// Two contents at the two ends of their common box trade places when mirrored; a turn
// by 90 puts the content where the formula of the turned box says.
TEST(PaperLayers, MirrorAndTurnPlaceContent) {
  Doc d;
  // Layer 1: (9, 8, 19, 15); layer 3: (23, 18, 35, 27). Common box (9, 8, 35, 27).
  ASSERT_TRUE(d.p.EventMultipleLayersFlipHorizontally({1, 3}, true));
  EXPECT_EQ(d.p.layerContentRect(1).x0, 9 + 35 - 19);
  EXPECT_EQ(d.p.layerContentRect(3).x0, 9);
  EXPECT_EQ(d.p.getLayerData(2)->Opacity(), 128);  // unlisted layers keep theirs
  Doc t;
  ASSERT_TRUE(t.p.EventMultipleLayersRotate90({1}, true));
  const sRect r = t.p.layerContentRect(1);
  const sRect T = TPaper::turnedBox({9, 8, 19, 15});
  EXPECT_EQ(r.x0, T.x0);
  EXPECT_EQ(r.y0, T.y0);
  EXPECT_EQ(r.x1, T.x1);
  EXPECT_EQ(r.y1, T.y1);
  // The older replay keeps the title but not the opacity.
  Doc o;
  ASSERT_TRUE(layersTransformBefore5512(o.p, {2}, 3, true));
  EXPECT_EQ(o.p.getLayerData(2)->title, "b+c");
  EXPECT_EQ(o.p.getLayerData(2)->Opacity(), 255);
}

TEST(PaperLayers, MergeVisibleKeepsHiddenAbove) {
  for (uint32_t ver : {0xC0000u, 0x90000u, 0x40000u}) {
    SCOPED_TRACE(ver);
    Doc d;
    ASSERT_TRUE(d.p.eventAllVisibleLayerMerge(d.p.FlowImage(), false, ver, true));
    ASSERT_EQ(d.p.getLayerCount(), 2);
    EXPECT_EQ(d.p.getLayerData(1)->title, "e\\f");
    EXPECT_FALSE(d.p.getLayerData(1)->Visible());
    EXPECT_EQ(d.p.ActiveLayer(), 0);
    // Layer 3's patch is opaque and alone at (23, 18): the merged pixel is its colour.
    EXPECT_EQ(d.p.getLayerData(0)->imageTC->getColor(25, 20), 0xFF000000u | (0x203040u * 4));
    // Layer 2's patch at half opacity over nothing: its colour with alpha about 128.
    EXPECT_NEAR(int(d.p.getLayerData(0)->imageTC->getColor(25, 14) >> 24), 128, 1);
  }
}

// The oldest bind-all blends a layer of an older group at the opacity the group gives it
// (here layer 3 under the half-opaque head 2: as if it had opacity 128 of its own), and
// keeps what a layer holds beyond the paper.
TEST(PaperLayers, BindAllUsesGroupOpacityAndKeepsOffPaperContent) {
  for (int32_t tp : {0, 1}) {
    SCOPED_TRACE(tp);
    Doc grouped, plain;
    grouped.L().getLayer(3)->setGroupLevel(1);
    plain.L().getLayer(3)->setOpacity(128);
    // Layer 5 larger than the paper, with a patch left of it.
    for (Doc* d : {&grouped, &plain}) {
      std::unique_ptr<CLayerData> big = std::make_unique<CLayerData>(5, false);
      CLayerData& l5 = *d->L().getLayer(5);
      ASSERT_TRUE(big->createLayer(80, 48, 32, LM_STD, ltRaster));
      big->copyAttr(l5, true);
      big->viewSize = {64, 48};
      big->ViewPos = {16, 0};
      big->clearImage();
      big->fillAlpha(0);
      patch(*big, {-10, 40, 6, 4}, 0xFF405060u);
      (void)d->L().replaceLayerData(5, std::move(big));
    }
    ASSERT_TRUE(grouped.p.eventBindLayerAll(grouped.p.FlowImage(), tp, 1, true));
    ASSERT_TRUE(plain.p.eventBindLayerAll(plain.p.FlowImage(), tp, 1, true));
    CLayerData& g = *grouped.p.getLayerData(0);
    CLayerData& q = *plain.p.getLayerData(0);
    ASSERT_EQ(g.imageSize().x, 80);
    EXPECT_EQ(g.ViewPos, (TPoint{16, 0}));
    auto at = [](CLayerData& l, int32_t x, int32_t y) {
      return l.imageTC->getColor(x + l.ViewPos.x, y + l.ViewPos.y);
    };
    EXPECT_EQ(at(g, -8, 42), 0xFF405060u);
    for (int32_t y = 0; y < 48; y += 3)
      for (int32_t x = -16; x < 64; x += 3) ASSERT_EQ(at(g, x, y), at(q, x, y)) << x << "," << y;
    // Layer 3's patch over nothing else at (25, 20): half its weight.
    EXPECT_NE(at(g, 25, 20), 0xFF000000u | (0x203040u * 4));
  }
}

TEST(PaperLayers, MergeDownLeavesOneFewer) {
  Doc d;
  ASSERT_TRUE(d.p.EventLayerCombLower(d.p.FlowImage(), 1, true));
  EXPECT_EQ(d.p.getLayerCount(), 5);
  EXPECT_EQ(d.p.ActiveLayer(), 0);
  EXPECT_EQ(d.p.getLayerData(0)->imageTC->getColor(10, 9), 0xFF000000u | (0x203040u * 2));
}

TEST(PaperLayers, RenameUndoRestoresLiteralTitle) {
  Doc d;
  ASSERT_TRUE(d.p.eventLayerName(d.p.FlowImage(), 1, "b+c", true));
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(d.p.getLayerData(1)->title, "a(1)");
}

TEST(PaperLayers, GroupLevelOnInsert) {
  Doc d;
  d.p.getLayerData(2)->setGroupLevel(0);
  d.p.getLayerData(3)->setGroupLevel(2);
  ASSERT_TRUE(d.p.eventLayerAdd(d.p.FlowImage(), 3, 8, 8, LM_STD, 255, true, true));
  EXPECT_EQ(d.p.getLayerData(3)->groupLevel, 2);
  Doc e;
  e.p.getLayerData(2)->setGroupLevel(2);
  e.p.getLayerData(3)->setGroupLevel(0);
  ASSERT_TRUE(e.p.eventLayerAdd(e.p.FlowImage(), 3, 8, 8, LM_STD, 255, true, true));
  EXPECT_EQ(e.p.getLayerData(3)->groupLevel, 2);
}

// Inside a selection only selected pixels move (mirrored within the selection's box);
// the selection itself is mirrored too.
TEST(PaperLayers, MirrorInsideSelection) {
  Doc d;
  CLayerData& before = *d.p.getLayerData(1);  // patch (9, 8) .. (19, 15)
  const uint32_t c1 = before.imageTC->getColor(10 + before.ViewPos.x, 10 + before.ViewPos.y);
  ASSERT_TRUE(d.p.EventMultipleLayersFlipHorizontally({1}, 0, true));
  CLayerData& l = *d.p.getLayerData(1);
  auto at = [&](int32_t x, int32_t y) { return l.imageTC->getColor2(x + l.ViewPos.x, y + l.ViewPos.y); };
  // Outside the selection: unchanged.
  EXPECT_EQ(at(10, 10), c1);
  EXPECT_EQ(at(12, 14), c1);
  // Selected, fully: (18, 10) comes from nothing at 14 + 34 - 1 - 18 = 29; so it is clear.
  EXPECT_EQ(at(18, 10) >> 24, 0u);
  // (29, 10) receives (18, 10), selected fully.
  EXPECT_EQ(at(29, 10), c1);
  // (31, 10) receives (16, 10), selected at 100: alpha 255 * 100 / 255.
  EXPECT_EQ(at(31, 10) >> 24, 100u);
  // (16, 10) keeps the unselected share of its own pixel: 255 - 100.
  EXPECT_EQ(at(16, 10) >> 24, 155u);
  CMaskData& m = *d.p.getMaskMngr()->getMask(0);
  EXPECT_EQ(m.getMaskValue(32, 10), 100);
  EXPECT_EQ(m.getMaskValue(15, 10), 255);
}

namespace {

// Doc with a set around a new layer: 0 bg, 1 a(1), 2 set begin, 3 "in", 4 set end "set",
// 5 b+c, ... (the first document's layers 2 .. 5 now at 5 .. 8).
struct SetDoc : Doc {
  SetDoc() {
    CLayerMngr& M = L();
    M.InsertLayerSet(2, LM_STD, "set", 255, true);
    M.insertLayer(3, 64, 48, LM_STD, false, 255, true);
    M.getLayer(3)->title = "in";
    M.getLayer(3)->clearImage();
    M.getLayer(3)->fillAlpha(0);
    patch(*M.getLayer(3), {40, 30, 8, 8}, 0xFF112233u);
    p.EventLayerActive(p.FlowImage(), 6, emLayerImage);
  }
};

bool pairedSets(TPaper& p) {
  CLayerMngr& L = *p.getLayerMngr();
  for (int32_t i = 0; i < L.getLayerCount(); ++i) {
    CLayerData* l = L.getLayer(i);
    if (l->layerType() == ltSetEnd && (!l->layerSetPair() || l->layerSetPair()->layerSetPair() != l))
      return false;
  }
  return L.checkLayerSetPairs();
}

}  // namespace

TEST(PaperLayers, SetsMoveAsAWhole) {
  using Cmd = std::function<bool(TPaper&)>;
  struct Case {
    const char* name;
    Cmd run;
    const char* order;
  } cases[] = {
      {"duplicate a set", [](TPaper& p) { return p.EventMultipleLayersDuplicate(p.FlowImage(), {4}, true); },
       "bg,a(1),</Layer Set>,in,set,</Layer Set>,in,set,b+c,[d],e\\f,g.h"},
      {"delete a set",
       [](TPaper& p) {
         return p.EventMultipleLayersDelete(p.FlowImage(), {4, 3}, true);
       },
       "bg,a(1),b+c,[d],e\\f,g.h"},
      {"insert a set",
       [](TPaper& p) {
         return p.EventMultipleLayersInsert(p.FlowImage(), {4, 7}, 0, true);
       },
       "</Layer Set>,in,set,e\\f,bg,a(1),b+c,[d],g.h"},
      {"drop into a set",
       [](TPaper& p) {
         return p.EventMultipleLayersDrop(p.FlowImage(), {0, 6}, 4, true);
       },
       "a(1),</Layer Set>,bg,in,[d],set,b+c,e\\f,g.h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDoc d;
    const uint64_t before = hashDoc(d.p);
    const uint32_t e0 = d.events();
    ASSERT_TRUE(c.run(d.p));
    EXPECT_EQ(d.order(), c.order);
    EXPECT_TRUE(pairedSets(d.p));
    const uint64_t after = hashDoc(d.p);
    EXPECT_EQ(d.events(), e0 + 1);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_TRUE(pairedSets(d.p));
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), after);
    EXPECT_TRUE(pairedSets(d.p));
  }
  // One half of a set is never deleted, copied or moved alone.
  SetDoc d;
  EXPECT_FALSE(d.p.EventLayerDelete(d.p.FlowImage(), 4, true));
  EXPECT_FALSE(d.p.EventLayerDelete(d.p.FlowImage(), 2, true));
  EXPECT_FALSE(d.p.eventLayerCopy(d.p.FlowImage(), 4, true));
  EXPECT_FALSE(d.p.EventLayerInsert(d.p.FlowImage(), 2, 0, true));
  EXPECT_TRUE(pairedSets(d.p));
}

// Every command that changes a set entry's flags leaves the begin and end entries equal,
// so that a later merge of the visible layers keeps or takes out the set whole.
TEST(PaperLayers, SetFlagsStayPairedOnEveryPath) {
  using Cmd = std::function<bool(TPaper&)>;
  struct Case {
    const char* name;
    Cmd run;
  } cases[] = {
      {"group visible on the end", [](TPaper& p) { return p.eventLayerGroupVisible(4, 1, false, true); }},
      {"group visible on the begin", [](TPaper& p) { return p.eventLayerGroupVisible(2, 1, false, true); }},
      {"several opacity", [](TPaper& p) { return p.EventMultipleLayersOpacity({2}, 40, true); }},
      {"several clipping", [](TPaper& p) { return p.EventMultipleLayersClipping({2}, true, true); }},
  };
  const auto equalPair = [](CLayerMngr& L) {
    CLayerData& b = *L.getLayer(2);
    CLayerData& e = *L.getLayer(4);
    return b.Visible() == e.Visible() && b.Opacity() == e.Opacity() && b.isClipped() == e.isClipped() &&
           b.MaskProtected() == e.MaskProtected();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDoc d;
    CLayerMngr& L = d.L();
    ASSERT_TRUE(c.run(d.p));
    EXPECT_TRUE(equalPair(L));
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_TRUE(equalPair(L));
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_TRUE(equalPair(L));
  }
  // A set hidden through the group command is left alone by merge-visible, whole.
  SetDoc d;
  ASSERT_TRUE(d.p.eventLayerGroupVisible(4, 1, false, true));
  ASSERT_TRUE(d.p.eventAllVisibleLayerMerge(d.p.FlowImage(), false, 0, true));
  EXPECT_TRUE(pairedSets(d.p));
  int32_t entries = 0;
  for (int32_t i = 0; i < d.p.getLayerCount(); ++i) entries += d.p.getLayerData(i)->layerType() != ltRaster;
  EXPECT_EQ(entries, 2);
}

// Undo of an opacity change over several layers gives every entry its own old value
// back, the set's two entries included; redo gives the new ones.
TEST(PaperLayers, SeveralOpacityUndoOnASet) {
  SetDoc d;
  CLayerMngr& L = d.L();
  L.getLayer(4)->setOpacity(200);
  ASSERT_EQ(L.getLayer(2)->Opacity(), 200);
  ASSERT_TRUE(d.p.EventMultipleLayersOpacity({2, 4, 3}, 60, true));
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(L.getLayer(2)->Opacity(), 200);
  EXPECT_EQ(L.getLayer(4)->Opacity(), 200);
  EXPECT_EQ(L.getLayer(3)->Opacity(), 255);
  ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(L.getLayer(2)->Opacity(), 60);
  EXPECT_EQ(L.getLayer(4)->Opacity(), 60);
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(L.getLayer(4)->Opacity(), 200);
  // Clipping on a set takes the same way back.
  ASSERT_TRUE(d.p.EventMultipleLayersClipping({4}, true, true));
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_FALSE(L.getLayer(2)->isClipped());
  EXPECT_FALSE(L.getLayer(4)->isClipped());
}

// A list holding a set entry without its pair (as documents saved before the group
// command kept pairs equal may) loses that entry alone; the whole sets stay linked.
TEST(PaperLayers, RepairTakesOutUnpairedSetEntries) {
  SetDoc d;
  CLayerMngr& L = d.L();
  L.InsertLayerSet(0, LM_STD, "lone", 255, true);  // 0 .. 1, the rest two up
  L.deleteAt(0);                                   // an end with no begin below it
  L.renumberIndex();
  ASSERT_FALSE(L.checkLayerSetPairs());
  const int32_t n = L.getLayerCount();
  EXPECT_EQ(L.repairLayerSets(), 1);
  EXPECT_EQ(L.getLayerCount(), n - 1);
  EXPECT_EQ(d.order(), "bg,a(1),</Layer Set>,in,set,b+c,[d],e\\f,g.h");
  EXPECT_TRUE(pairedSets(d.p));
  // A begin left open goes too.
  L.InsertLayerSet(8, LM_STD, "open", 255, true);  // 8 .. 9
  L.deleteAt(9);
  L.renumberIndex();
  EXPECT_EQ(L.repairLayerSets(), 1);
  EXPECT_EQ(d.order(), "bg,a(1),</Layer Set>,in,set,b+c,[d],e\\f,g.h");
  EXPECT_TRUE(pairedSets(d.p));
}

// A layer that covers the paper with margin only changes its view position; one whose
// edge would enter the paper is rebuilt larger.
TEST(PaperLayers, MoveShiftsOrRebuilds) {
  Doc d;
  CLayerMngr& L = d.L();
  L.insertLayer(6, 100, 80, LM_STD, false, 255, true);
  CLayerData* big = L.getLayer(6);
  big->ViewPos = {10, 10};
  EXPECT_EQ(d.p.calcLayerMoveState(*big, 3, 2), 0);
  ASSERT_TRUE(d.p.EventMultipleLayersMove(d.p.FlowImage(), {6}, 3, 2, false, true));
  EXPECT_EQ(L.getLayer(6), big);
  EXPECT_EQ(big->ViewPos.x, 7);
  EXPECT_EQ(big->ViewPos.y, 8);
  CLayerData* small = L.getLayer(1);
  const uint32_t c = small->imageTC->getColor(10, 10);
  EXPECT_EQ(d.p.calcLayerMoveState(*small, 5, 0), 1);
  ASSERT_TRUE(d.p.EventMultipleLayersMove(d.p.FlowImage(), {1}, 5, 0, true, true));
  CLayerData& moved = *L.getLayer(1);
  EXPECT_NE(&moved, small);
  EXPECT_EQ(moved.imageTC->getColor2(15 + moved.ViewPos.x, 10 + moved.ViewPos.y), c);
  // The selection moved with it.
  EXPECT_EQ(d.p.getMaskMngr()->getMask(0)->getMaskValue(21, 10), 100);
  EXPECT_EQ(d.p.getMaskMngr()->getMask(0)->getMaskValue(22, 10), 255);
  EXPECT_EQ(d.p.getMaskMngr()->getMask(0)->getMaskValue(38, 10), 255);
}

// Lock transparency refreshes the tool window's layer view.
TEST(PaperLayers, LockTransparencyRefreshesLayerView) {
  struct Host : CHeadlessPaperHost {
    int refreshed = 0;
    void updateLayerView() override { ++refreshed; }
  } host;
  Doc d;
  d.p.setOwner(&host);
  ASSERT_TRUE(d.p.eventLayerMaskProtected(-1, -1, true));
  EXPECT_TRUE(d.p.getLayerData(3)->MaskProtected());
  EXPECT_EQ(host.refreshed, 1);
  ASSERT_TRUE(d.p.eventLayerMaskProtected(3, 1, true));
  EXPECT_TRUE(d.p.getLayerData(3)->MaskProtected());
  d.p.setOwner(nullptr);
}

// Two opaque layers, red under blue over the same box, in a pass-through set at opacity
// 128 over white. Blending the set's result at half strength (the current and the
// pass-through-copy forms) gives green (255 * 127 / 255) = 127 where they overlap; halving
// each member's opacity instead (the opacity-stack form, versions up to 0x40000) gives red
// at half over white, then blue at half over that: green 127 * 127 / 255 = 63 and blue
// 127 * 127 / 255 + 128 = 191 instead of 255.
TEST(PaperLayers, MergeVisibleFormsByVersion) {
  struct Case {
    uint32_t ver;
    int green, blue;
  } cases[] = {{0xC0000u, 127, 255}, {0x90000u, 127, 255}, {0x40000u, 63, 191}};
  for (auto [ver, green, blue] : cases) {
    SCOPED_TRACE(ver);
    CHeadlessPaperHost host;
    TPaper p(&host, 32, 32);
    ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 16, 16, 0, false, false), ST_OK);
    CLayerMngr& L = *p.getLayerMngr();
    L.getLayer(0)->imageTC->FillAll(0xFFFFFFFFu);
    L.getLayer(0)->updateMipmapCaches(true);
    const int32_t end = L.InsertLayerSet(1, LM_PASSTHROUGH, "s", 255, true);
    ASSERT_EQ(end, 2);
    L.getLayer(2)->setOpacity(128);
    L.getLayer(1)->setOpacity(128);
    for (uint32_t c : {0xFFFF0000u, 0xFF0000FFu}) {
      const int32_t i = L.insertLayer(L.setEndOf(1), 16, 16, LM_STD, false, 255, true);
      L.getLayer(i)->imageTC->FillAll(c);
      L.getLayer(i)->updateMipmapCaches(true);
    }
    ASSERT_EQ(L.getLayer(4)->layerType(), ltSetEnd);
    ASSERT_TRUE(p.eventAllVisibleLayerMerge(p.FlowImage(), true, ver, true));
    ASSERT_EQ(p.getLayerCount(), 1);
    const uint32_t px = p.getLayerData(0)->imageTC->getColor(5, 5);
    EXPECT_NEAR(int((px >> 8) & 0xFF), green, 2);
    EXPECT_NEAR(int(px & 0xFF), blue, 2);
  }
}

// The records other commands push when they replace a layer, change its mask, links or
// clipping: each change is made here as its command makes it, the record pushed, and
// undo and redo must give back the exact states before and after.
TEST(PaperLayers, LayerContentRecordsRestoreExactStates) {
  using Cmd = std::function<bool(TPaper&)>;
  // A layer replaced through a command's own record, which holds the layer it replaced.
  auto replacedUnit = [](TPaper& p, udCmdName cn) {
    CLayerMngr& L = *p.getLayerMngr();
    auto n = std::make_unique<CLayerData>(1, false);
    if (!n->createLayer(*L.getLayer(1))) return false;
    n->ViewPos = {n->ViewPos.x - 4, n->ViewPos.y + 3};
    n->setOpacity(77);
    CLayerData* fresh = n.get();
    auto u = std::make_unique<SLayerReplacedUndo>();
    u->layerId = fresh->uniqueID;
    SLayerReplacedUndo* kept = u.get();
    std::unique_ptr<CLayerData> old = L.replaceLayerData(1, std::move(n));
    if (!p.getUndoMngr()->pushUnit(fresh, cn, std::move(u), int32_t(p.EditMode()), sBox{0, 0, 8, 8}))
      return false;
    kept->held = std::move(old);
    return true;
  };

  auto withMask = [](TPaper& p) {
    p.getLayerData(1)->CreateLayerMask(lmReveal);
    p.getLayerData(1)->GetLayerMask(0)->setPixel(3, 3, 9);
    p.getLayerData(1)->UpdateMaskMipmapCaches();
  };
  struct Case {
    const char* name;
    Cmd run;
    bool masked = true;  // layer 1 has a layer mask before
  } cases[] = {
      {"layer rebuilt by a move (57)", [&](TPaper& p) { return replacedUnit(p, udcnComplexReplaceLayer); }},
      {"text rasterised (66)", [&](TPaper& p) { return replacedUnit(p, udcnComplexRasterizeTextLayer); }},
      {"cut outside (67)",
       [&](TPaper& p) {
         CLayerMngr& L = *p.getLayerMngr();
         auto n = std::make_unique<CLayerData>(1, false);
         if (!n->createLayer(*L.getLayer(1))) return false;
         n->ViewPos = {n->ViewPos.x - 4, n->ViewPos.y + 3};
         CLayerData* fresh = n.get();
         auto u = std::make_unique<SLayerCutOutsideUndo>();
         u->layerId = fresh->uniqueID;
         SLayerCutOutsideUndo* kept = u.get();
         std::unique_ptr<CLayerData> old = L.replaceLayerData(1, std::move(n));
         if (!p.getUndoMngr()->pushUnit(fresh, udcnComplexCutOutsideLayer, std::move(u), int32_t(p.EditMode())))
           return false;
         kept->held = std::move(old);
         return true;
       }},
      {"mask merged (80)", [&](TPaper& p) { return replacedUnit(p, udcnComplexMergeLayerMask); }},
      {"mask added (77)",
       [&](TPaper& p) {
         withMask(p);
         auto u = std::make_unique<SLayerMaskSwapUndo>();
         u->layerId = p.getLayerData(1)->uniqueID;
         return p.getUndoMngr()->pushUnit(p.getLayerData(1), udcnComplexAddLayerMask, std::move(u),
                                          int32_t(p.EditMode()), sBox{0, 0, 4, 4});
       },
       false},
      {"mask deleted (79)",
       [&](TPaper& p) {
         CLayerData& l = *p.getLayerData(1);
         auto u = std::make_unique<SLayerMaskSwapUndo>();
         u->layerId = l.uniqueID;
         u->mask = std::make_unique<TLayerMaskData>();
         l.DetachLayerMask(*u->mask);
         return p.getUndoMngr()->pushUnit(&l, udcnComplexDeleteLayerMask, std::move(u), int32_t(p.EditMode()),
                                          sBox{0, 0, 4, 4});
       }},
      {"mask switched (83)",
       [&](TPaper& p) {
         return p.EventLayerMaskEnable(1, !p.getLayerData(1)->readLayerMaskData().Enabled, true);
       }},
      {"mask moved (82)",
       [&](TPaper& p) {
         CLayerData& l = *p.getLayerData(1);
         const TPoint mp = l.readMaskViewPos();
         l.writeMaskViewPos({mp.x - 6, mp.y + 2});
         auto u = std::make_unique<CLayerMaskMoveUnit::Undo>();
         u->layerId = l.uniqueID;
         u->back = {6, -2};
         return p.getUndoMngr()->pushUnit(&l, udcnComplexParallelMoveLayerMask, std::move(u),
                                          int32_t(p.EditMode()), sBox{0, 0, 4, 4});
       }},
      {"layers dragged (54)",
       [&](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 1, 4, 2, false, true); }},
      {"layers and selection dragged (55)",
       [&](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 1, 4, 2, true, true); }},
      {"selected area moved (56)",
       [&](TPaper& p) { return p.eventLayerMoveSelectArea(p.FlowImage(), 1, 0, 4, 2, false, true); }},
      {"linked layers moved (85)",
       [&](TPaper& p) {
         return p.eventLayerLinkMove(p.FlowImage(), 1, {4, 2}, true);
       }},
      {"linked layers and selection moved (86)",
       [&](TPaper& p) {
         return p.eventLayerLinkSelectMove(p.FlowImage(), 1, 0, {4, 2}, true);
       }},
      {"selected area of selected layers moved (101)",
       [&](TPaper& p) {
         return p.EventMultipleLayersMoveSelectedArea(p.FlowImage(), TMoveTargets{{1, mtLayerImage}}, 0, 6, 1,
                                                      false, true);
       }},
      {"group moved (64)",
       [&](TPaper& p) {
         return p.eventLayerGroupMove(p.FlowImage(), 1, 2, {-3, 5}, true);
       }},
      {"layer mask moved (81)",
       [&](TPaper& p) {
         CLayerData& l = *p.getLayerData(1);
         auto held = std::make_unique<TLayerMaskData>();
         l.DetachLayerMask(*held);
         if (!l.CreateLayerMask(held.get(), 5, -2)) return false;
         CMaskData& sel = *p.getMaskMngr()->getMask(0);
         sel.setViewPosition({sel.viewPosition().x - 5, sel.viewPosition().y + 2});
         auto u = std::make_unique<CLayerMaskMoveUnit::Undo>();
         CLayerMaskMoveUnit::Undo* kept = u.get();
         u->layerId = l.uniqueID;
         u->selection = 0;
         u->back = {5, -2};
         if (!p.getUndoMngr()->pushUnit(&l, udcnComplexMoveLayerMask, std::move(u), int32_t(p.EditMode()),
                                        sBox{0, 0, 4, 4}))
           return false;
         kept->held = std::move(held);
         return true;
       }},
      {"linked (84)", [&](TPaper& p) { return p.eventLayerLink(1, 4, true); }},
      {"clipping released (40)",
       [&](TPaper& p) {
         p.getLayerData(2)->ChangeUnderLyrClip(false);
         p.getLayerData(3)->ChangeUnderLyrClip(false);
         auto u = std::make_unique<CLayerClipReleaseUnit::Undo>();
         u->baseId = p.getLayerData(1)->uniqueID;
         u->members = 2;
         return p.getUndoMngr()->pushUnit(p.getLayerData(1), udcnComplexLayerReleaseClippingGroup, std::move(u),
                                          int32_t(p.EditMode()), sBox{0, 0, 4, 4});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    if (c.masked) {  // for the delete, the switch and the move
      withMask(d.p);
      d.p.getLayerData(1)->readLayerMaskData().Enabled = true;
    }
    d.p.getLayerData(2)->ChangeUnderLyrClip(true);  // for the release
    d.p.getLayerData(3)->ChangeUnderLyrClip(true);
    d.p.EventLayerActive(d.p.FlowImage(), 1, emLayerImage);  // the commands act on the active layer
    const uint64_t before = hashDoc(d.p);
    ASSERT_TRUE(c.run(d.p));
    recordLayerClear(*d.p.getEventRecorder(), 1);  // stands for the command's own event
    const uint64_t after = hashDoc(d.p);
    EXPECT_NE(after, before);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), after);
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
  }
}

// A free transform of layers 1 and 3 within the selection (42), and a cut outside a set
// that replaced its member (75): undo and redo give back the exact states.
TEST(PaperLayers, TransformAndSetCutRecords) {
  auto copyOf = [](CLayerData& l, TPoint shift) {
    auto n = std::make_unique<CLayerData>(l.index, false);
    n->createLayer(l);
    n->moveParallel(shift);
    return n;
  };
  {
    Doc d;
    d.p.EventLayerActive(d.p.FlowImage(), 1, emLayerImage);
    const uint64_t before = hashDoc(d.p);
    ASSERT_TRUE(zvtest::liveTransform(d.p, zvtest::eLiveTarget::chosen, {7, -3}, 1.5f, {1, 3}));
    const uint64_t after = hashDoc(d.p);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), after);
  }
  {
    SetDoc d;
    d.p.EventLayerActive(d.p.FlowImage(), 4, emLayerImage);
    const uint64_t layersBefore = hashDoc(d.p, false);
    CLayerMngr& L = d.L();
    auto cut = copyOf(*L.getLayer(3), {0, 0});
    cut->imageTC->setPixel(41, 31, 0);
    auto u = std::make_unique<SSetCutOutsideUndo>();
    u->held.push_back(L.replaceLayerData(3, std::move(cut)));
    u->at.push_back(3);
    ASSERT_TRUE(d.p.getUndoMngr()->pushUnit(L.getLayer(4), udcnComplexCutOutsideLayerset, std::move(u),
                                            int32_t(d.p.EditMode())));
    recordLayerClear(*d.p.getEventRecorder(), 1);
    // The record makes the entry its count names active, whichever was: the layers are
    // compared without it.
    const uint64_t after = hashDoc(d.p, false);
    EXPECT_NE(after, layersBefore);
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p, false), layersBefore);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p, false), after);
    EXPECT_TRUE(pairedSets(d.p));
  }
}

// The oldest bind-all takes every visible entry above the bottom one out, blended or not:
// a visible layer at opacity 0 and a visible set (with a hidden member, which stays) go
// too; hidden entries stay. Undo gives back the exact list.
TEST(PaperLayers, BindAllTakesOutEveryVisibleEntry) {
  Doc d;
  CLayerMngr& L = d.L();
  L.getLayer(5)->setOpacity(0);
  L.InsertLayerSet(6, LM_STD, "set", 255, true);  // 6 .. 7
  L.insertLayer(7, 64, 48, LM_STD, false, 255, false);
  L.getLayer(7)->title = "in set";
  L.renumberIndex();
  ASSERT_EQ(L.getLayer(8)->layerType(), ltSetEnd);
  const uint64_t before = hashDoc(d.p);
  ASSERT_TRUE(d.p.eventBindLayerAll(d.p.FlowImage(), 1, 1, true));
  EXPECT_EQ(d.order(), "bg,e\\f,in set");
  EXPECT_TRUE(L.checkLayerSetPairs());
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(hashDoc(d.p), before);
}

// When the history is on and refuses the record (as when it finds no memory), the
// bind-all is refused whole: the list is as it was and no event is left behind. With the
// history off it stands with its event and no record.
TEST(PaperLayers, BindAllRefusedByTheUndoHistoryLeavesNoTrace) {
  for (int32_t tp : {0, 1}) {
    SCOPED_TRACE(tp);
    {
      Doc d;
      d.p.getUndoMngr()->refuseRecords(true);
      const uint64_t before = hashDoc(d.p);
      const uint32_t e = d.events();
      const int32_t undos = d.p.getUndoMngr()->getUndoCnt();
      EXPECT_FALSE(d.p.eventBindLayerAll(d.p.FlowImage(), tp, 1, true));
      EXPECT_EQ(hashDoc(d.p), before);
      EXPECT_EQ(d.events(), e);
      EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), undos);
      EXPECT_EQ(d.p.getLayerCount(), 6);
    }
    {
      Doc d;
      d.p.getUndoMngr()->changeLimit(0, 0);
      const uint32_t e = d.events();
      EXPECT_TRUE(d.p.eventBindLayerAll(d.p.FlowImage(), tp, 1, true));
      EXPECT_EQ(d.events(), e + 1);
      EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), 0);
      EXPECT_LT(d.p.getLayerCount(), 6);
    }
  }
}

}  // namespace zvt_document_commands_PaperLayers_test
