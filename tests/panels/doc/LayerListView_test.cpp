// The layer list over a real document window: rows against layers with folded sets,
// the press zones of a row, the visibility drag, links, moves by keyboard and by drag,
// the edit gate, and every change one undo step that replays to the same document.
#include <gtest/gtest.h>

#include <random>

#include "../panelKit.h"
#include "panels/doc/LayerListView.h"

namespace zvt_panels_doc_LayerListView_test {

namespace {

using namespace zv;
using namespace zvtest;

struct LayerList {
  PanelWin win;
  TLayerListView list;
  LayerList() {
    list.SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcMove) | LvCmd(lvcDrag) | LvCmd(lvcDrop) |
                           LvCmd(lvcEditDialog));
    list.resize(260, 420);
    list.show();
    QApplication::processEvents();
  }
  TPaper& p() { return win.paper(); }
  void attach() { list.Attach(win.w.get()); }
  // An x inside the zone of a row (item-area coordinates); -1 when the row has none.
  int zoneX(int row, eLayerRowZone z) {
    const int y = list.GetItemRect(row).Top + 3;
    for (int x = 0; x < 200; ++x)
      if (list.ZoneAt(x, y) == z) return x;
    return -1;
  }
  void addRasters(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(p().eventLayerAddFast(p().FlowImage(), LM_STD, true));
  }
  bool undo() {
    udUpdateType ut{};
    return win.w->Undo(ut);
  }
};

TEST(LayerListView, RowsFollowTheLayersWithExpandedAndCollapsedSets) {
  LayerList t;
  buildSetFixture(t.p());
  t.attach();
  // Set A (layers 1..3) is open, set B (4..7) folded: its members have no rows.
  struct Case { int row, layer; };
  const Case folded[] = {{0, 0}, {1, 2}, {2, 3}, {3, 7}, {4, 8}};
  ASSERT_EQ(t.list.GetItemCount(), 5);
  for (const Case& c : folded) {
    EXPECT_EQ(t.list.RowLayer(c.row), c.layer) << c.row;
    EXPECT_EQ(t.list.LayerRow(c.layer), c.row) << c.layer;
  }
  EXPECT_EQ(t.list.RowLayer(-3), 0);
  EXPECT_EQ(t.list.LayerRow(-1), -1);
  EXPECT_EQ(t.list.GetItemName(3), u"B");
  // Pressing the picture of the folded set's row opens it without changing the selection.
  const int active = t.p().ActiveLayer();
  const int x = t.zoneX(3, eLayerRowZone::image);
  ASSERT_GE(x, 0);
  const uint32_t e0 = t.win.events();
  click(&t.list, rowPoint(t.list, 3, x));
  EXPECT_TRUE(t.p().getLayerData(7)->FIsExpand);
  EXPECT_EQ(t.p().ActiveLayer(), active);
  EXPECT_EQ(t.win.events(), e0);
  const Case open[] = {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {4, 6}, {5, 7}, {6, 8}};
  ASSERT_EQ(t.list.GetItemCount(), 7);
  for (const Case& c : open) EXPECT_EQ(t.list.RowLayer(c.row), c.layer) << c.row;
  // A member of a set sits one nesting indent further right than a top-level layer.
  EXPECT_EQ(t.zoneX(3, eLayerRowZone::image) - t.zoneX(0, eLayerRowZone::image), LayerSetIndent(lvListM));
}

TEST(LayerListView, OpacityReadsInPercentAndPreviewsKeepTheirAspect) {
  struct { uint8_t opacity; const char16_t* text; } texts[] = {{255, u"100%"}, {128, u"50%"}, {0, u"0%"}, {1, u"0%"}};
  for (auto& c : texts) EXPECT_EQ(LayerOpacityText(c.opacity), c.text) << int(c.opacity);
  struct { int w, h, side, cx, cy; } fits[] = {{200, 150, 25, 25, 18}, {150, 200, 25, 18, 25}, {64, 64, 25, 25, 25},
                                               {0, 10, 25, 25, 25}};
  for (auto& c : fits) {
    const TSize s = FitPreview(c.w, c.h, c.side);
    EXPECT_EQ(s.cx, c.cx) << c.w << "x" << c.h;
    EXPECT_EQ(s.cy, c.cy) << c.w << "x" << c.h;
  }
  EXPECT_EQ(LayerSheetColor({lscRed, 0}), MakeColor32(128, 128, 255, 255));
  EXPECT_EQ(LayerSheetColor({lscCustomRGB, 0x00123456u}), 0xFF123456u);
}

TEST(LayerListView, VisibilityDragOverThreeEyesIsOneStepThatReplays) {
  LayerList t;
  t.addRasters(3);
  t.attach();
  ASSERT_EQ(t.list.GetItemCount(), 4);
  const uint64_t before = hashDoc(t.p());
  const uint32_t e0 = t.win.events();
  mouse(&t.list, QEvent::MouseButtonPress, rowPoint(t.list, 0, 5), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(t.list.DragMode(), dmVisible);
  for (int row : {1, 2, 1})
    mouse(&t.list, QEvent::MouseMove, rowPoint(t.list, row, 5), Qt::NoButton, Qt::LeftButton);
  mouse(&t.list, QEvent::MouseButtonRelease, rowPoint(t.list, 1, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(t.list.DragMode(), dmNone);
  for (int l : {0, 1, 2}) EXPECT_FALSE(t.p().getLayerData(l)->Visible()) << l;
  EXPECT_TRUE(t.p().getLayerData(3)->Visible());
  EXPECT_EQ(t.win.events(), e0 + 1);
  const uint64_t live = hashDoc(t.p());
  EXPECT_EQ(replayHash(t.p()), live);
  ASSERT_TRUE(t.undo());
  for (int l : {0, 1, 2, 3}) EXPECT_TRUE(t.p().getLayerData(l)->Visible()) << l;
  EXPECT_EQ(hashDoc(t.p()), before);
}

TEST(LayerListView, AltOnAnEyeShowsOnlyThatLayerThenAllAgain) {
  LayerList t;
  t.addRasters(2);
  t.attach();
  const uint32_t e0 = t.win.events();
  click(&t.list, rowPoint(t.list, 1, 5), Qt::AltModifier);
  for (int l : {0, 1, 2}) EXPECT_EQ(t.p().getLayerData(l)->Visible(), l == 1) << l;
  click(&t.list, rowPoint(t.list, 1, 5), Qt::AltModifier);
  for (int l : {0, 1, 2}) EXPECT_TRUE(t.p().getLayerData(l)->Visible()) << l;
  EXPECT_EQ(t.win.events(), e0 + 2);
  EXPECT_EQ(replayHash(t.p()), hashDoc(t.p()));
}

TEST(LayerListView, LinkColumnTogglesTheLinkWithTheActiveLayer) {
  LayerList t;
  t.addRasters(2);
  t.attach();
  ASSERT_TRUE(t.list.SelectItem(0, true));
  ASSERT_EQ(t.p().ActiveLayer(), 0);
  const uint32_t e0 = t.win.events();
  click(&t.list, rowPoint(t.list, 2, 20));
  EXPECT_TRUE(t.p().isLinked(0, 2));
  EXPECT_EQ(t.win.events(), e0 + 1);
  EXPECT_EQ(replayHash(t.p()), hashDoc(t.p()));
  click(&t.list, rowPoint(t.list, 2, 20));
  EXPECT_FALSE(t.p().isLinked(0, 2));
  // The active layer's own link box does nothing.
  click(&t.list, rowPoint(t.list, 0, 20));
  EXPECT_EQ(t.win.events(), e0 + 2);
}

TEST(LayerListView, KeyboardMovesAndVisibleSelection) {
  LayerList t;
  t.addRasters(3);
  t.attach();
  TPaper& p = t.p();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(p.eventLayerName(p.FlowImage(), i, "L" + std::to_string(i), true));
  ASSERT_TRUE(t.list.SelectItem(0, true));
  EXPECT_FALSE(t.list.InsertActiveLayerPrev());  // the bottom layer stays
  EXPECT_TRUE(t.list.InsertActiveLayerNext());
  EXPECT_EQ(p.getLayerData(1)->title, "L0");
  EXPECT_EQ(p.ActiveLayer(), 1);
  EXPECT_EQ(replayHash(p), hashDoc(p));
  // Hidden layers are skipped and the search wraps round.
  p.getLayerData(2)->setVisible(false);
  p.getLayerData(3)->setVisible(false);
  t.list.SelectNextVisible();
  EXPECT_EQ(p.ActiveLayer(), 0);
  t.list.SelectPreviousVisible();
  EXPECT_EQ(p.ActiveLayer(), 1);
}

TEST(LayerListView, ASetWhoseBeginIsTheBottomEntryDoesNotMoveDown) {
  LayerList t;
  ASSERT_TRUE(t.p().eventLayersetCreate(0, LM_STD, "S", true));
  t.attach();
  ASSERT_EQ(t.p().getLayerData(1)->layerType(), ltSetEnd);
  t.p().EventLayerActive(t.p().FlowImage(), 1, emLayerImage);
  EXPECT_FALSE(t.list.InsertActiveLayerPrev());
  EXPECT_TRUE(t.list.InsertActiveLayerNext());
  EXPECT_EQ(t.p().getLayerData(2)->layerType(), ltSetEnd);
}

TEST(LayerListView, DraggingARowReordersAndDroppingOnASetMovesInside) {
  LayerList t;
  buildSetFixture(t.p());
  t.attach();
  TPaper& p = t.p();
  // Drag "top" (row 4) down onto the lower part of set A's row (row 2): into the set.
  const int x = t.zoneX(4, eLayerRowZone::text);
  ASSERT_GE(x, 0);
  const uint32_t e0 = t.win.events();
  mouse(&t.list, QEvent::MouseButtonPress, rowPoint(t.list, 4, x), Qt::LeftButton, Qt::LeftButton);
  const TRect r2 = t.list.GetItemRect(2);
  const QPoint low(t.list.InnerRect().Left + x, t.list.InnerRect().Top + r2.Bottom - 3);
  mouse(&t.list, QEvent::MouseMove, rowPoint(t.list, 3, x), Qt::NoButton, Qt::LeftButton);
  mouse(&t.list, QEvent::MouseMove, low, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(t.list.DropRow(), 2);
  EXPECT_FALSE(t.list.IsDropUpper());
  mouse(&t.list, QEvent::MouseButtonRelease, low, Qt::LeftButton, Qt::NoButton);
  int top = -1;
  for (int i = 0; i < p.getLayerCount(); ++i)
    if (p.getLayerData(i)->title == "top") top = i;
  ASSERT_GE(top, 0);
  EXPECT_EQ(p.getLayersetNestLevel(top), 1);
  EXPECT_EQ(t.win.events(), e0 + 1);
  EXPECT_EQ(replayHash(p), hashDoc(p));
}

TEST(LayerListView, DropTargetsAndInsertionPlacesDuringADrag) {
  LayerList t;
  buildSetFixture(t.p());
  t.attach();
  ASSERT_TRUE(t.list.SelectItem(4, true));  // "top", layer 8
  // The upper quarter of a set's row never drops into the set; lower down it does.
  EXPECT_FALSE(t.list.CanDropItem(2, 4, true));
  EXPECT_TRUE(t.list.CanDropItem(2, 4, false));
  EXPECT_FALSE(t.list.CanDropItem(1, 4, false));  // a layer row is no set
  // No insertion at the dragged layer's own place, nor right above it.
  EXPECT_FALSE(t.list.CanMoveItem(4, 4, false));
  EXPECT_FALSE(t.list.CanMoveItem(4, 4, true));
  EXPECT_TRUE(t.list.CanMoveItem(0, 4, false));
  // Drop rows: the row under the pointer, upper half and upper quarter.
  const TRect r = t.list.GetItemRect(1);
  const int top = t.list.InnerRect().Top;
  EXPECT_EQ(t.list.GetDropRowAt(10, top + r.Top + 1), 1);
  EXPECT_TRUE(t.list.IsCursorUpper());
  EXPECT_TRUE(t.list.IsDropUpper());
  EXPECT_EQ(t.list.GetDropRowAt(10, top + r.Bottom - 2), 1);
  EXPECT_FALSE(t.list.IsCursorUpper());
  EXPECT_FALSE(t.list.IsDropUpper());
  EXPECT_LT(t.list.GetDropRowAt(10, top + t.list.GetItemRect(0).Bottom + 40), 0);
  EXPECT_FALSE(t.list.IsCursorUpper());
}

TEST(LayerListView, DoubleClicksFoldSetsAndOpenTheLayerDialog) {
  LayerList t;
  buildSetFixture(t.p());
  t.attach();
  int dialogs = 0;
  t.list.OnLayerInfo = [&](TDrawWindow&) { return ++dialogs, true; };
  auto dbl = [&](int row, int x) {
    mouse(&t.list, QEvent::MouseButtonPress, rowPoint(t.list, row, x), Qt::LeftButton, Qt::LeftButton);
    mouse(&t.list, QEvent::MouseButtonRelease, rowPoint(t.list, row, x), Qt::LeftButton, Qt::NoButton);
    mouse(&t.list, QEvent::MouseButtonDblClick, rowPoint(t.list, row, x), Qt::LeftButton, Qt::LeftButton);
    mouse(&t.list, QEvent::MouseButtonRelease, rowPoint(t.list, row, x), Qt::LeftButton, Qt::NoButton);
  };
  // Near the left of set A's row (row 2) the double click folds the set.
  const bool open = t.p().getLayerData(3)->FIsExpand;
  dbl(2, t.zoneX(2, eLayerRowZone::text));
  EXPECT_NE(t.p().getLayerData(3)->FIsExpand, open);
  EXPECT_EQ(dialogs, 0);
  // Far right on a layer's row it opens the layer's dialog.
  dbl(0, 200);
  EXPECT_EQ(dialogs, 1);
}

TEST(LayerListView, NothingChangesWhileAStrokeRuns) {
  LayerList t;
  t.addRasters(2);
  t.attach();
  ASSERT_TRUE(t.list.SelectItem(0, true));
  penDown(*t.win.w, true);
  ASSERT_TRUE(t.win.w->isStrokingNow());
  const uint64_t h = hashDoc(t.p());
  click(&t.list, rowPoint(t.list, 2, 100));
  click(&t.list, rowPoint(t.list, 1, 5));
  EXPECT_FALSE(t.list.InsertActiveLayerNext());
  EXPECT_FALSE(t.list.CanDeleteItem(1));
  EXPECT_EQ(t.p().ActiveLayer(), 0);
  EXPECT_EQ(hashDoc(t.p()), h);
  penDown(*t.win.w, false);
  click(&t.list, rowPoint(t.list, 2, 100));
  EXPECT_EQ(t.p().ActiveLayer(), 2);
}

TEST(LayerListView, DeleteNeedsMoreThanOneRow) {
  LayerList t;
  t.attach();
  EXPECT_FALSE(t.list.CanDeleteItem(0));
  t.addRasters(1);
  EXPECT_TRUE(t.list.CanDeleteItem(0));
  EXPECT_TRUE(t.list.DeleteItem(1, true));
  EXPECT_EQ(t.p().getLayerCount(), 1);
  EXPECT_TRUE(t.undo());
  EXPECT_EQ(t.p().getLayerCount(), 2);
}

}  // namespace

// Random clicks, keys, drags and list commands over a document with sets: every change
// the list makes is one recorded step; undoing walks back through the states seen live,
// redoing returns to the end, and the recording replays to the same document. Which
// layer is active and which sets are folded are the list's view, restored before each
// comparison.
TEST(LayerListView, RandomListActionsUndoRedoAndReplayToTheLiveStates) {
  for (uint32_t seed : {3u, 2024u, 77777u}) {
    SCOPED_TRACE(seed);
    LayerList t;
    buildSetFixture(t.p());
    t.attach();
    TPaper& p = t.p();
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(std::max(n, 1))); };
    struct State {
      uint64_t hash;
      int active;
      std::vector<bool> expand;
    };
    auto snap = [&] {
      State s{hashDoc(p), p.ActiveLayer(), {}};
      for (int i = 0; i < p.getLayerCount(); ++i) s.expand.push_back(p.getLayerData(i)->FIsExpand);
      return s;
    };
    // The document as it stood, looked at with that state's view.
    auto same = [&](const State& s) {
      if (int(s.expand.size()) != p.getLayerCount()) return false;
      for (int i = 0; i < p.getLayerCount(); ++i) p.getLayerData(i)->FIsExpand = s.expand[size_t(i)];
      if (p.ActiveLayer() != s.active) p.EventLayerActive(p.FlowImage(), s.active, p.EditMode());
      return hashDoc(p) == s.hash;
    };
    // The same comparison, leaving the list's view as it is.
    auto sameKeepingView = [&](const State& s) {
      const State now = snap();
      const bool r = same(s);
      for (int i = 0; i < p.getLayerCount(); ++i) p.getLayerData(i)->FIsExpand = now.expand[size_t(i)];
      if (p.ActiveLayer() != now.active) p.EventLayerActive(p.FlowImage(), now.active, p.EditMode());
      return r;
    };
    std::vector<State> states{snap()};
    for (int step = 0; step < 40; ++step) {
      const uint32_t e0 = t.win.events();
      const int n = t.list.GetItemCount();
      ASSERT_GT(n, 0);
      const int row = pick(n);
      std::string what;
      switch (pick(10)) {
        case 0: {  // a visibility drag over a few eyes
          what = "eyes";
          mouse(&t.list, QEvent::MouseButtonPress, rowPoint(t.list, row, 5), Qt::LeftButton, Qt::LeftButton);
          for (int k = pick(3); k > 0; --k)
            mouse(&t.list, QEvent::MouseMove, rowPoint(t.list, pick(n), 5), Qt::NoButton, Qt::LeftButton);
          mouse(&t.list, QEvent::MouseButtonRelease, rowPoint(t.list, row, 5), Qt::LeftButton, Qt::NoButton);
          break;
        }
        case 1: what = "alt eye"; click(&t.list, rowPoint(t.list, row, 5), Qt::AltModifier); break;
        case 2: what = "link"; click(&t.list, rowPoint(t.list, row, 24)); break;
        case 3: {  // a plain click on the row's picture: activates, or folds a set
          what = "picture";
          const int x = t.zoneX(row, eLayerRowZone::image);
          if (x >= 0) click(&t.list, rowPoint(t.list, row, x));
          break;
        }
        case 4: what = "ctrl row"; click(&t.list, rowPoint(t.list, row, 200), Qt::ControlModifier); break;
        case 5: what = "key up"; t.list.InsertActiveLayerNext(); break;
        case 6: what = "key down"; t.list.InsertActiveLayerPrev(); break;
        case 7: {  // drag the row to another place
          what = "drag";
          const int x = t.zoneX(row, eLayerRowZone::text);
          if (x < 0) break;
          mouse(&t.list, QEvent::MouseButtonPress, rowPoint(t.list, row, x), Qt::LeftButton, Qt::LeftButton);
          const int to = pick(n);
          const TRect r = t.list.GetItemRect(to);
          const QPoint there(t.list.InnerRect().Left + x, t.list.InnerRect().Top + r.Top + 1 + pick(r.Bottom - r.Top - 2));
          mouse(&t.list, QEvent::MouseMove, rowPoint(t.list, row == 0 ? 1 % n : row - 1, x), Qt::NoButton,
                Qt::LeftButton);
          mouse(&t.list, QEvent::MouseMove, there, Qt::NoButton, Qt::LeftButton);
          mouse(&t.list, QEvent::MouseButtonRelease, there, Qt::LeftButton, Qt::NoButton);
          break;
        }
        case 8: what = "delete"; t.list.DeleteItem(row, true); break;
        case 9: what = "duplicate"; t.list.DuplicateItem(&t.list, row + 1, row, true); break;
      }
      SCOPED_TRACE(what + " step " + std::to_string(step));
      const uint32_t added = t.win.events() - e0;
      ASSERT_LE(added, 1u) << "one action, one command";
      ASSERT_EQ(t.list.GetItemCount(), p.getListviewableLayerCount());
      if (added)
        states.push_back(snap());
      else
        ASSERT_TRUE(sameKeepingView(states.back())) << "an action that recorded nothing changed the document";
    }
    const State live = states.back();
    EXPECT_EQ(replayHash(p), hashDoc(p));
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(t.undo());
      EXPECT_TRUE(same(states[i - 1])) << "undo back to state " << i - 1;
    }
    udUpdateType ut{};
    for (size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(t.win.w->Redo(ut));
      EXPECT_TRUE(same(states[i])) << "redo to state " << i;
    }
    EXPECT_TRUE(same(live));
  }
}

}  // namespace zvt_panels_doc_LayerListView_test
