// Multi-click figures, key-held temporary tools, the zoom tool and colour picking at the
// document window, driven by synthetic events: each figure is the command called
// directly on a twin paper with one undo step, a dropped figure leaves nothing, and a
// temporary tool lives exactly as long as its press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../document/paperHash.h"
#include "handlersFixture.h"
#include "replayKit.h"
#include "pixels/mask2Mngr.h"
#include "rulers/RadiantRuler.h"
#include <QMimeData>
#include <QDropEvent>

namespace zvt_docwindow_DrawWindowPolygon_test {

using namespace zv;
using zvtest::hashDoc;
using zvtest::viewOf;
using zvtest::Win;

namespace {

// A tool window that calls up the hand for Space, the zoom for Ctrl+Space (out with
// Alt) and the picker for Alt, and notes what the window tells it.
struct FakeToolWindow : IToolWindow {
  std::vector<std::string> log;
  uint32_t fg = 0, bg = 0;
  bool CheckSysMode(TDrawWindow*, const TSysModeKeys& k, bool, eSYSMODE& m, int32_t& sub) override {
    if (k.ctrl && k.space) {
      m = SYSMODE_ZOOM;
      sub = k.alt ? 1 : 0;
    } else if (k.space && !k.alt) {
      m = SYSMODE_GRABBER;
      sub = 0;
    } else if (k.alt && !k.ctrl) {
      m = SYSMODE_SPUIT;
      sub = 0;
    } else {
      return false;
    }
    return true;
  }
  void HookSysMode(eSYSMODE m, int32_t sub) override { log.push_back("hook " + std::to_string(m) + "/" + std::to_string(sub)); }
  void UnhookSysMode(bool) override { log.push_back("unhook"); }
  void StartPickupForegroundColor() override { log.push_back("startFg"); }
  void StartPickupBackgroundColor() override { log.push_back("startBg"); }
  void EndPickupForegroundColor() override { log.push_back("endFg"); }
  void EndPickupBackgroundColor() override { log.push_back("endBg"); }
  void setForegroundColor(uint32_t c) override { fg = c; log.push_back("fg"); }
  void setBackgroundColor(uint32_t c) override { bg = c; log.push_back("bg"); }
};

std::vector<TPointF> paperPoints(const Win& t, const std::vector<QPoint>& v) {
  std::vector<TPointF> r;
  for (const QPoint& q : v) r.push_back(t.paperOf(q));
  return r;
}

bool directPolygon(TPaper& p, TToolSubKind k, const std::vector<TPointF>& q) {
  return k == tskSelectPolygon ? p.eventSelectPolygon(p.FlowImage(), 0, q.data(), int32_t(q.size()), matNew, true, true)
                               : p.eventFillPolygon(p.FlowImage(), 0, q.data(), int32_t(q.size()), true, true, true);
}

}  // namespace

// Clicks at A, B and C then a double click at D; a right press takes back a stray
// vertex; Space ends the figure at the pointer like the double click.
TEST(DrawWindowPolygon, ClicksMakeOneCommandAndOneUndoStep) {
  enum Ending { doubleClick, space, dragFirstEdge, rightTakesBack };
  for (TToolSubKind k : {tskFillPolygon, tskSelectPolygon}) {
    for (Ending end : {doubleClick, space, dragFirstEdge, rightTakesBack}) {
      SCOPED_TRACE(std::to_string(int(k)) + " ending " + std::to_string(int(end)));
      Win t, twin;
      const uint64_t before = hashDoc(t.paper());
      t.w->SetFixToolSubMode(k, true);
      const std::vector<QPoint> v = {viewOf(t, 20, 20), viewOf(t, 170, 30), viewOf(t, 150, 130),
                                     viewOf(t, 40, 110)};
      if (end == dragFirstEdge)
        t.drag({v[0], v[1] - QPoint(5, 5), v[1]});
      else {
        t.click(v[0]);
        t.hover(v[1]);
        t.click(v[1]);
      }
      if (end == rightTakesBack) {
        t.hover(viewOf(t, 5, 140));
        t.click(viewOf(t, 5, 140));
        t.click(viewOf(t, 5, 140), false, Qt::RightButton);
      }
      t.hover(v[2]);
      t.click(v[2]);
      EXPECT_TRUE(t.w->inMultiSelect());
      EXPECT_FALSE(t.w->canUndo());  // nothing is made before the figure ends
      t.hover(v[3]);
      if (end == space)
        t.key(Qt::Key_Space);
      else
        t.click(v[3], true);
      EXPECT_FALSE(t.w->inMultiSelect());
      ASSERT_TRUE(directPolygon(twin.paper(), k, paperPoints(t, v)));
      EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
      EXPECT_NE(hashDoc(t.paper()), before);
      udUpdateType ut = 0;
      ASSERT_TRUE(t.w->Undo(ut));
      EXPECT_EQ(hashDoc(t.paper()), before);
      EXPECT_FALSE(t.w->canUndo());
    }
  }
}

TEST(DrawWindowPolygon, EscapeAndTooFewPointsLeaveNothing) {
  for (TToolSubKind k : {tskFillPolygon, tskSelectPolygon, tskFillRectangle}) {
    SCOPED_TRACE(int(k));
    Win t;
    const uint64_t before = hashDoc(t.paper());
    t.w->SetFixToolSubMode(k, true);
    const QPoint a = viewOf(t, 20, 20), b = viewOf(t, 170, 30), c = viewOf(t, 150, 130);
    if (k == tskFillRectangle) {
      // Escape in the middle of a drag: the release that follows makes nothing.
      t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
      t.mouse(QEvent::MouseMove, c, Qt::NoButton, Qt::LeftButton);
      t.key(Qt::Key_Escape);
      t.mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
    } else {
      t.click(a);
      t.click(b);
      t.hover(c);
      t.key(Qt::Key_Escape);
      EXPECT_FALSE(t.w->inMultiSelect());
      // The next double click starts nothing of the dropped figure.
      t.click(c, true);
    }
    EXPECT_EQ(hashDoc(t.paper()), before);
    EXPECT_FALSE(t.w->canUndo());
    EXPECT_FALSE(t.w->hasState(stShowGlyph));
  }
  // Two distinct points fill nothing, and the figure ends.
  Win t;
  const uint64_t before = hashDoc(t.paper());
  t.w->SetFixToolSubMode(tskFillPolygon, true);
  t.click(viewOf(t, 20, 20));
  t.click(viewOf(t, 170, 30), true);
  EXPECT_FALSE(t.w->inMultiSelect());
  EXPECT_EQ(hashDoc(t.paper()), before);
  EXPECT_FALSE(t.w->canUndo());
}

TEST(DrawWindowPolygon, TheOutlineFollowsThePointerBetweenClicks) {
  Win t;
  t.w->SetFixToolSubMode(tskSelectPolygon, true);
  const QPoint a = viewOf(t, 20, 20), b = viewOf(t, 170, 30), c = viewOf(t, 120, 130);
  t.click(a);
  t.click(b);
  t.hover(c);
  ASSERT_EQ(t.w->posList().size(), 3u);
  EXPECT_EQ(t.w->posList().back(), c);
  EXPECT_TRUE(t.w->isClosedLine());
  const QImage shot = t.w->grab().toImage();
  std::filesystem::create_directories("/tmp/b23shots");
  shot.save("/tmp/b23shots/polygon_drawing.png");
  // The closing edge from the pointer back to the first vertex is drawn dotted.
  const auto blackNear = [&](QPoint p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((shot.pixel(p + QPoint(dx, dy)) & 0xFFFFFF) == 0) return true;
    return false;
  };
  int black = 0;
  for (int i = 1; i < 40; ++i) black += blackNear(a + (c - a) * i / 40);
  EXPECT_GT(black, 30);
  // Shift holds the moving edge to 15-degree steps: a nearly level pointer gives a level edge.
  t.hover(b + QPoint(60, 4), Qt::ShiftModifier);
  EXPECT_EQ(t.w->posList().back().y(), b.y());
}

// Space, Ctrl+Space and Alt at a press call up the hand, the zoom and the picker, and
// the window's own tool is back at the release.
TEST(DrawWindowKeys, KeyHeldToolsLastForTheirPress) {
  Win t;
  FakeToolWindow tw;
  t.w->setToolWindow(&tw);
  t.w->SetFixToolSubMode(tskDrawLocus, true);
  const uint64_t before = hashDoc(t.paper());

  // Space: the hand moves the view; nothing is painted.
  t.key(Qt::Key_Space);
  const TPointF c0 = t.paperOf(QPoint(100, 100));
  t.drag({QPoint(100, 100), QPoint(120, 110), QPoint(140, 120)});
  t.key(Qt::Key_Space, Qt::NoModifier, QEvent::KeyRelease);
  const TPointF c1 = t.paperOf(QPoint(100, 100));
  EXPECT_NEAR(c1.x - c0.x, -40, 1);
  EXPECT_NEAR(c1.y - c0.y, -20, 1);
  EXPECT_EQ(tw.log, (std::vector<std::string>{"hook 3/0", "unhook"}));
  EXPECT_EQ(t.w->GetToolSubMode(), tskDrawLocus);
  EXPECT_FALSE(t.w->hookedTemporaryTool());
  EXPECT_EQ(hashDoc(t.paper()), before);

  // Ctrl+Space zooms in at the click, Ctrl+Alt+Space out.
  tw.log.clear();
  const double z0 = t.w->View().GetZoomLevel();
  t.key(Qt::Key_Space);
  t.click(QPoint(150, 100), false, Qt::LeftButton, Qt::ControlModifier);
  const double z1 = t.w->View().GetZoomLevel();
  t.click(QPoint(150, 100), false, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
  t.key(Qt::Key_Space, Qt::NoModifier, QEvent::KeyRelease);
  EXPECT_GT(z1, z0);
  EXPECT_EQ(t.w->View().GetZoomLevel(), z0);
  EXPECT_EQ(tw.log, (std::vector<std::string>{"hook 1/0", "unhook", "hook 1/1", "unhook"}));

  // Alt: the picker takes the frame's colour as the foreground; the pencil paints nothing.
  tw.log.clear();
  t.pen.SetDrawColor(0xFF000000u);
  t.click(viewOf(t, 45, 35), false, Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(tw.fg, 0xFF2050C0u);
  EXPECT_EQ(tw.log, (std::vector<std::string>{"hook 2/0", "startFg", "fg", "endFg", "unhook"}));
  EXPECT_EQ(t.w->GetToolSubMode(), tskDrawLocus);
  EXPECT_EQ(hashDoc(t.paper()), before);

  // Without keys nothing is called up.
  tw.log.clear();
  t.click(viewOf(t, 45, 35));
  EXPECT_TRUE(tw.log.empty());
  t.w->setToolWindow(nullptr);
}

TEST(DrawWindowKeys, TheRightButtonPicksColoursWhenTheProfileSaysSo) {
  struct Case {
    const char* name;
    bool useRBtnPicker;
    Qt::KeyboardModifiers mods;
    TPointF at;
    std::vector<std::string> log;
    uint32_t fg, bg;
  };
  const Case cases[] = {
      {"off", false, Qt::NoModifier, {80, 60}, {}, 0, 0},
      {"white to the foreground", true, Qt::NoModifier, {80, 60}, {"startFg", "fg", "endFg"}, 0xFFFFFFFFu, 0},
      {"Shift: to the background", true, Qt::ShiftModifier, {45, 35}, {"startBg", "bg", "endBg"}, 0, 0xFF2050C0u},
      // The frame's colour is the pen's already: the tool window is not bothered.
      {"the same colour", true, Qt::NoModifier, {45, 35}, {"startFg", "endFg"}, 0, 0},
      {"off the paper", true, Qt::NoModifier, {-5, 60}, {"startFg", "endFg"}, 0, 0},
  };
  for (const Case& c : cases) {
    for (TToolSubKind k : {tskDrawLocus, tskSeedFill, tskFillPolygon, tskLayerDragMove, tskGradient}) {
      SCOPED_TRACE(std::string(c.name) + " tool " + std::to_string(int(k)));
      Win t;
      FakeToolWindow tw;
      t.w->setToolWindow(&tw);
      t.w->useRBtnPicker = c.useRBtnPicker;
      t.pen.setBgCol(0xFFFFFFFFu);
      t.w->SetFixToolSubMode(k, true);
      const uint64_t before = hashDoc(t.paper());
      t.click(viewOf(t, c.at.x, c.at.y), false, Qt::RightButton, c.mods);
      EXPECT_EQ(tw.log, c.log);
      EXPECT_EQ(tw.fg, c.fg);
      EXPECT_EQ(tw.bg, c.bg);
      EXPECT_EQ(hashDoc(t.paper()), before);
      t.w->setToolWindow(nullptr);
    }
  }
}

// The composite gives the merged picture's colour; Ctrl reads the active layer alone,
// also where another layer hides it.
TEST(DrawWindowKeys, PickingReadsTheMergedPictureOrTheActiveLayer) {
  Win t;
  TPaper& p = t.paper();
  ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, false));
  t.pen.SetDrawColor(0xFFFF0000u);
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), p.ActiveLayer(), TPointF{30, 20}, TPointF{60, 50}, false, false));
  t.w->refreshAfterPlayback(true);
  p.getLayerMngr()->setCurIndex(0);
  const QPoint at = viewOf(t, 45, 35);
  EXPECT_EQ(t.w->pickUpColor(at, TDrawWindow::CPS_MERGEDIMAGE).u32(), p.GetMergedImage(0)->pixel(45, 35)->u32());
  EXPECT_EQ(t.w->pickUpColor(at, TDrawWindow::CPS_MERGEDIMAGE).u32(), 0xFFFF0000u);
  EXPECT_EQ(t.w->pickUpColor(at, TDrawWindow::CPS_ACTIVELAYER).u32(), 0xFF2050C0u);
  EXPECT_FALSE(t.w->canPickupColor(viewOf(t, 45, -2)));
  // A transparent pixel of the active layer picks nothing.
  FakeToolWindow tw;
  t.w->setToolWindow(&tw);
  p.getLayerMngr()->setCurIndex(1);
  t.w->doColorPicker(viewOf(t, 100, 80), TDrawWindow::CPD_FOREGROUND, TDrawWindow::CPS_ACTIVELAYER);
  EXPECT_TRUE(tw.log.empty());
  t.w->setToolWindow(nullptr);
}

TEST(DrawWindowKeys, TheZoomToolsZoomByButtonAndAlt) {
  struct Case {
    TToolSubKind tool;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    bool zin;
  };
  const Case cases[] = {
      {tskZoomIn, Qt::LeftButton, Qt::NoModifier, true},   {tskZoomIn, Qt::RightButton, Qt::NoModifier, false},
      {tskZoomIn, Qt::LeftButton, Qt::AltModifier, false}, {tskZoomOut, Qt::LeftButton, Qt::NoModifier, false},
      {tskZoomOut, Qt::RightButton, Qt::NoModifier, true}, {tskZoomOut, Qt::RightButton, Qt::AltModifier, false},
  };
  for (const Case& c : cases) {
    Win t;
    t.w->SetFixToolSubMode(c.tool, true);
    const double z0 = t.w->View().GetZoomLevel();
    const QPoint at(150, 110);
    const TPointF under = t.paperOf(at);
    t.click(at, false, c.button, c.mods);
    const double z1 = t.w->View().GetZoomLevel();
    EXPECT_EQ(z1 > z0, c.zin) << int(c.tool) << " " << int(c.button);
    EXPECT_NE(z1, z0);
    // The clicked point stays under the pointer.
    EXPECT_NEAR(t.paperOf(at).x, under.x, 1.0f);
    EXPECT_NEAR(t.paperOf(at).y, under.y, 1.0f);
  }
}

using zvtest::dropList;
using zvtest::ListToolWindow;

// A layer, a mask or a ruler dragged from the list that shows another document lands
// in this one as one undoable step, equal to the source's.
TEST(DrawWindowListDrop, LayersMasksAndRulersOfAnotherDocumentLandAsOneStep) {
  Win src, dst;
  ListToolWindow tw;
  tw.shown = src.w.get();
  dst.w->setToolWindow(&tw);
  TPaper& sp = src.paper();
  TPaper& dp = dst.paper();
  src.pen.SetDrawColor(0xFF10E040u);
  ASSERT_TRUE(sp.eventFillRect(sp.FlowImage(), 0, TPointF{150, 100}, TPointF{190, 140}, false, false));
  ASSERT_TRUE(sp.eventSelectEllipse(sp.FlowImage(), 0, 1, TPointF{20, 20}, TPointF{90, 70}, matNew, true, false));
  ASSERT_TRUE(sp.eventRulerAddFast(0, u"r", typeRulerRadiation, 255, sRect{80, 55, 120, 95}, false));
  sp.selectLayer(0);

  // The mask list with nothing selected, and a locked source, refuse the drag.
  EXPECT_FALSE(dropList(*dst.w, "masks"));
  sp.setLockedMode(true);
  tw.selection = 0;
  EXPECT_FALSE(dropList(*dst.w, "rulers"));
  sp.setLockedMode(false);

  const CMaskMngr& sm = *sp.getMaskMngr();
  const int32_t masks = dp.getMaskMngr()->getMaskCount(), rulers = dp.getRulerCount(),
                layers = dp.getLayerCount();
  for (const char* list : {"masks", "rulers", "layers"}) {
    SCOPED_TRACE(list);
    const uint64_t before = hashDoc(dp);
    const bool ruler = std::string(list) == "rulers";
    tw.selection = ruler ? sp.getActiveRulerIndex() : 0;
    const int32_t pastedRuler = dp.getActiveRulerIndex() + 1;  // after the active one
    ASSERT_TRUE(dropList(*dst.w, list));
    // (The fingerprint leaves rulers out: their list is compared below.)
    if (std::string(list) != "rulers") {
      EXPECT_NE(hashDoc(dp), before);
    }
    EXPECT_TRUE(dp.Modified());
    if (std::string(list) == "masks") {
      ASSERT_EQ(dp.getMaskMngr()->getMaskCount(), masks + 1);
      const CMaskData* m = dp.getMaskMngr()->getActiveMask();
      for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 200; x += 7)  // the pasted mask keeps only its used part: -1 outside is 0
          ASSERT_EQ(std::max(m->getMaskValue(x, y), 0), std::max(sm.getMask(0)->getMaskValue(x, y), 0));
    } else if (std::string(list) == "rulers") {
      ASSERT_EQ(dp.getRulerCount(), rulers + 1);
      const auto* a = dynamic_cast<const TRadiantData*>(sp.getRulerData(tw.selection));
      const auto* b = dynamic_cast<const TRadiantData*>(dp.getRulerData(pastedRuler));
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->FRulerData.pos.x, b->FRulerData.pos.x);
      EXPECT_EQ(a->FRulerData.pos.y, b->FRulerData.pos.y);
    } else {
      ASSERT_EQ(dp.getLayerCount(), layers + 1);
      CBlockVMTC* s = sp.getLayerData(0)->GetImage(0);
      CBlockVMTC* d = dp.getLayerData(dp.ActiveLayer())->GetImage(0);
      for (int y = 0; y < 150; y += 5)
        for (int x = 0; x < 200; x += 5) ASSERT_EQ(d->getColor2(x, y), s->getColor2(x, y)) << x << "," << y;
    }
    udUpdateType ut = 0;
    ASSERT_TRUE(dp.CanLayerUndo(dp.ActiveLayer()));
    ASSERT_TRUE(dst.w->Undo(ut));
    EXPECT_EQ(hashDoc(dp), before);
    if (std::string(list) == "rulers") {
      EXPECT_EQ(dp.getRulerCount(), rulers);
    }
  }
  dst.w->setToolWindow(nullptr);
}

namespace {

struct GradToolWindow : IToolWindow {
  SGradAttr attr{};
  bool currentGradAttr(SGradAttr& a) const override {
    a = attr;
    return true;
  }
};

}  // namespace

// The gradient drag gives the paper the gradient manager's attributes first, and Shift
// holds a nearly level drag level.
TEST(DrawWindowGradient, TheDragTakesTheManagersAttributesAndTheAspectKey) {
  Win t, twin, plain;
  GradToolWindow tw;
  InitGradAttr(tw.attr);
  tw.attr.gradType = 1;
  tw.attr.gradRep = 1;
  t.w->setToolWindow(&tw);
  t.w->SetFixToolSubMode(tskGradient, true);
  plain.w->SetFixToolSubMode(tskGradient, true);
  const QPoint s = viewOf(t, 30, 60), e = s + QPoint(80, 3);
  t.drag({s, s + QPoint(40, 2), e}, Qt::ShiftModifier);
  plain.drag({s, s + QPoint(40, 2), e}, Qt::ShiftModifier);
  TPaper& p = twin.paper();
  ASSERT_TRUE(p.dispatchGradType(tw.attr));
  ASSERT_TRUE(p.eventLayerGradation(p.FlowImage(), 0, t.paperOf(s), t.paperOf(s + QPoint(80, 0)), false, true));
  EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
  // Without a tool window the paper keeps its own gradient type: another picture.
  EXPECT_NE(hashDoc(plain.paper()), hashDoc(twin.paper()));
  t.w->setToolWindow(nullptr);
}

// Space during a dragged figure ends it at the pointer; the release after it adds nothing.
TEST(DrawWindowPolygon, SpaceEndsADraggedFigureAtThePointer) {
  for (TToolSubKind k : {tskSelectRectangle, tskFillEllipse}) {
    SCOPED_TRACE(int(k));
    Win t, twin;
    const QPoint a = viewOf(t, 30, 20), m = viewOf(t, 120, 90), b = viewOf(t, 150, 110);
    t.w->SetFixToolSubMode(k, true);
    twin.w->SetFixToolSubMode(k, true);
    t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    t.mouse(QEvent::MouseMove, m, Qt::NoButton, Qt::LeftButton);
    t.key(Qt::Key_Space);
    t.mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    t.mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    twin.drag({a, m});
    EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
    udUpdateType ut = 0;
    ASSERT_TRUE(t.w->Undo(ut));
    EXPECT_FALSE(t.w->canUndo());
  }
}

// A polygon or lasso selection ends on the view's whole-zoom grid: with f the zoom level
// rounded down (at least 1), the release (x, y) counts as (f * (x div f), f * (y div f)),
// whatever the view's turn; a double click on the last vertex still closes the polygon
// there. The fills keep the pointer's own position. Live, undone,
// redone and replayed, each gives the same document.
TEST(DrawWindowPolygon, SelectionsEndOnTheWholeZoomGrid) {
  struct View {
    const char* name;
    int32_t zoom;  // 36000 is 100 %
    int32_t turn;
    int f;
  };
  const View views[] = {{"33 %", 11880, 0, 1}, {"150 %", 54000, 0, 1}, {"300 %", 108000, 0, 3},
                        {"300 % turned", 108000, 30, 3}};
  enum Ending { doubleClick, space, drag };
  struct Tool {
    TToolSubKind kind;
    Ending end;
    bool snaps;
  };
  const Tool tools[] = {{tskSelectPolygon, doubleClick, true},
                        {tskSelectPolygon, space, true},
                        {tskSelectLasso, drag, true},
                        {tskFillPolygon, space, false},
                        {tskFillLasso, drag, false}};
  for (const View& v : views) {
    for (const Tool& tool : tools) {
      SCOPED_TRACE(testing::Message() << v.name << " tool " << int(tool.kind) << " ending " << int(tool.end));
      // Fresh windows whose every change is recorded: one for the gesture, one for the
      // command called with the expected points.
      TStroke pen, twinPen;
      Win t;
      std::unique_ptr<TDrawWindow> twin;
      for (auto [w, pn] : {std::pair{&t.w, &pen}, std::pair{&twin, &twinPen}}) {
        pn->SetDrawColor(0xFF2050C0u);
        *w = zvtest::openWindow(*pn, 320, 240);
        (*w)->brushGhost = false;
        TPaper& d = *(*w)->Paper();
        ASSERT_TRUE(d.eventFillRect(d.FlowImage(), d.ActiveLayer(), TPointF{40, 30}, TPointF{120, 100}, true, true));
      }
      TPaper& p = t.paper();
      t.w->ChangeZoom(v.zoom, false);
      if (v.turn) t.w->doRotate(v.turn);
      // The gesture inside the part of the window the paper covers; its end lies off the
      // 3-pixel grid in both axes.
      QRect r = QRect(0, 0, 320, 240);
      if (!v.turn) r &= QRect(viewOf(t, 0, 0), viewOf(t, 200, 150)).normalized();
      r.adjust(4, 4, -4, -4);
      const auto at = [&](double fx, double fy) {
        return QPoint(r.left() + int(fx * r.width()), r.top() + int(fy * r.height()));
      };
      QPoint end = at(0.3, 0.85);
      end = QPoint(3 * (end.x() / 3) + 2, 3 * (end.y() / 3) + 1);
      const std::vector<QPoint> corners = {at(0.1, 0.1), at(0.9, 0.15), at(0.8, 0.7)};
      const uint64_t before = hashDoc(p);
      t.w->SetFixToolSubMode(tool.kind, true);
      std::vector<QPoint> expect = corners;
      if (tool.end == drag) {
        std::vector<QPoint> path = corners;
        path.push_back(end);
        t.drag(path);
      } else {
        t.click(corners[0]);
        for (size_t i = 1; i < corners.size(); ++i) {
          t.hover(corners[i]);
          t.click(corners[i], tool.end == doubleClick && i + 1 == corners.size());
        }
        if (tool.end == space) {
          t.hover(end);
          t.key(Qt::Key_Space);
        } else {
          // A double click on the last vertex closes the figure there: nothing is added.
          end = corners.back();
        }
      }
      const QPoint ended =
          tool.snaps && tool.end != doubleClick ? QPoint(v.f * (end.x() / v.f), v.f * (end.y() / v.f)) : end;
      if (ended != expect.back()) expect.push_back(ended);
      const uint64_t live = hashDoc(p);
      ASSERT_NE(live, before);
      const std::vector<TPointF> pts = paperPoints(t, expect);
      TPaper& q = *twin->Paper();
      ASSERT_TRUE(directPolygon(q, tool.kind == tskSelectLasso     ? tskSelectPolygon
                                   : tool.kind == tskFillLasso ? tskFillPolygon
                                                               : tool.kind,
                                pts));
      EXPECT_EQ(hashDoc(q), live);
      udUpdateType ut = 0;
      ASSERT_TRUE(t.w->Undo(ut));
      EXPECT_EQ(hashDoc(p), before);
      ASSERT_TRUE(t.w->Redo(ut));
      EXPECT_EQ(hashDoc(p), live);
      zvtest::replayRecording(p, [&](TPaper& out) { EXPECT_EQ(hashDoc(out), live); });
    }
  }
}

// Random runs of the selection shapes (boxes, ellipses, polygons ended by Space or a
// double click, lassos) under Shift, Alt and both, the filled figures, the one-click fill
// and wand, plain clicks, arrow nudges of the selection, at zooms on and off the whole
// grid and in a turned view. Every change is one undo step: undoing walks back through
// the states seen live, redoing returns to the end, and the recording replays to the same
// document.
TEST(DrawWindowPolygon, RandomSelectionAndFillRunsUndoRedoAndReplayToTheLiveStates) {
  for (uint32_t seed : {5u, 91u, 4242u}) {
    SCOPED_TRACE(seed);
    Win t;
    TStroke pen;
    pen.SetDrawColor(0xFF2050C0u);
    std::unique_ptr<TDrawWindow> fresh = zvtest::openWindow(pen, 320, 240);
    fresh->brushGhost = false;
    t.w.swap(fresh);
    fresh.reset();
    TPaper& p = t.paper();
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), p.ActiveLayer(), TPointF{30, 20}, TPointF{90, 80}, true, true));
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    std::vector<uint64_t> states{hashDoc(p)};
    CUndoData* lastTop = nullptr;
    p.getUndoMngr()->getTopUndo(lastTop);
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier,
                                          Qt::ShiftModifier | Qt::AltModifier};
    const int32_t zooms[] = {36000, 54000, 90000, 108000, 18000};
    for (int step = 0; step < 24; ++step) {
      const int what = pick(9);
      SCOPED_TRACE(testing::Message() << "step " << step << " kind " << what);
      if (pick(4) == 0) {
        t.w->ChangeZoom(zooms[pick(5)], false);
        t.w->doRotate(pick(3) == 0 ? 25 : 0);
      }
      t.w->selectAntiAlias = pick(2);
      t.w->fillFigureAntiAlias = pick(2);
      // Points inside the part of the window the paper covers.
      const auto at = [&] {
        const QPoint v = viewOf(t, 10 + pick(180), 10 + pick(130));
        return QPoint(std::clamp(v.x(), 2, 300), std::clamp(v.y(), 2, 220));
      };
      const Qt::KeyboardModifiers m = mods[pick(4)];
      switch (what) {
        case 0:
        case 1: {
          static const TToolSubKind k[] = {tskSelectRectangle, tskSelectEllipse, tskFillRectangle, tskFillEllipse};
          t.w->SetFixToolSubMode(k[pick(4)], true);
          const QPoint a = at(), b = at();
          t.drag({a, (a + b) / 2, b}, m);
          break;
        }
        case 2:
        case 3: {
          t.w->SetFixToolSubMode(pick(3) ? tskSelectLasso : tskFillLasso, true);
          std::vector<QPoint> path;
          for (int i = 0, n = 3 + pick(4); i < n; ++i) path.push_back(at());
          t.drag(path, m);
          break;
        }
        case 4:
        case 5: {
          t.w->SetFixToolSubMode(pick(3) ? tskSelectPolygon : tskFillPolygon, true);
          const int n = 3 + pick(3);
          const bool dbl = pick(2);
          for (int i = 0; i < n; ++i) {
            const QPoint q = at();
            t.hover(q, i == 0 ? m : Qt::NoModifier);
            t.click(q, dbl && i + 1 == n, Qt::LeftButton, i == 0 ? m : Qt::NoModifier);
          }
          if (!dbl) {
            t.hover(at());
            t.key(Qt::Key_Space);
          }
          break;
        }
        case 6:
          t.w->SetFixToolSubMode(pick(2) ? tskSeedFill : tskMagicWand, true);
          t.click(at(), false, Qt::LeftButton, m);
          break;
        case 7:  // a plain click: outside the selection it goes
          t.w->SetFixToolSubMode(tskSelectRectangle, true);
          t.click(at());
          break;
        case 8:  // arrow nudges of the selection, committed as one step
          t.w->SetFixToolSubMode(tskSelectEllipse, true);
          for (int i = 0, n = 1 + pick(3); i < n; ++i)
            t.key(pick(2) ? Qt::Key_Right : Qt::Key_Up, pick(2) ? Qt::ShiftModifier : Qt::NoModifier);
          t.w->dragMoveObjectExecute();
          break;
      }
      ASSERT_FALSE(t.w->hasState(stMoveObject));
      ASSERT_FALSE(t.w->hasState(stMultiSelect));
      // A command that changes nothing still leaves its undo step.
      CUndoData* top = nullptr;
      p.getUndoMngr()->getTopUndo(top);
      const uint64_t h = hashDoc(p);
      if (h != states.back() || top != lastTop) states.push_back(h);
      lastTop = top;
    }
    ASSERT_GT(states.size(), 6u);
    const uint64_t live = states.back();
    zvtest::replayRecording(p, [&](TPaper& out) { EXPECT_EQ(hashDoc(out), live); });
    udUpdateType ut = 0;
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(t.w->Undo(ut));
      EXPECT_EQ(hashDoc(p), states[i - 1]) << "undo back to state " << i - 1;
    }
    for (size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(t.w->Redo(ut));
      EXPECT_EQ(hashDoc(p), states[i]) << "redo to state " << i;
    }
  }
}

}  // namespace zvt_docwindow_DrawWindowPolygon_test
