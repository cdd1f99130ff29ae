// Input that spans a view change, the pen on tools that do not paint, the eye-line
// double click on a level line, and layer sets dropped from another document's list.
// The figures are checked against the same command called directly on a twin paper
// with the paper positions the clicks had when they were made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTabletEvent>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../document/paperHash.h"
#include "handlersFixture.h"
#include "docwindow/tools/ToolGeometry.h"
#include "rulers/Perspective.h"

namespace zvt_docwindow_DrawWindowViewChange_test {

using namespace zv;
using zvtest::hashDoc;
using zvtest::viewOf;
using zvtest::Win;

namespace {

uint32_t events(Win& t) { return t.paper().getEventRecorder()->EventCount(); }

void wheel(Win& t, QPoint at, int delta) {
  QWheelEvent e(QPointF(at), t.w->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(t.w.get(), &e);
}

void middlePan(Win& t, QPoint from, QPoint to) {
  t.mouse(QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
  t.mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::MiddleButton);
  t.mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::MiddleButton);
  t.mouse(QEvent::MouseButtonRelease, to, Qt::MiddleButton, Qt::NoButton);
}

// The view changes a painter can make between two clicks of a figure.
struct ViewChange {
  const char* name;
  std::function<void(Win&)> apply;
};

std::vector<ViewChange> viewChanges() {
  return {
      {"wheel zoom in", [](Win& t) { wheel(t, QPoint(150, 110), -120); }},
      {"wheel zoom out", [](Win& t) { wheel(t, QPoint(97, 61), 120); }},
      {"middle-button pan", [](Win& t) { middlePan(t, QPoint(100, 80), QPoint(60, 40)); }},
      {"scroll bars", [](Win& t) { t.w->scrollViewBy(-23, 17); }},
      {"turned view", [](Win& t) { t.w->doRotate(30); }},
  };
}

// A window at 200 % so that the paper is larger than the view and can scroll.
void zoomed(Win& t) {
  t.w->ChangeZoom(72000, false);
  QApplication::processEvents();
}

}  // namespace

// Vertices already placed stay on the paper where they were clicked whatever the view
// does before the next click.
TEST(DrawWindowViewChange, PolygonVerticesKeepTheirPaperPositions) {
  for (const ViewChange& vc : viewChanges()) {
    for (TToolSubKind k : {tskFillPolygon, tskSelectPolygon}) {
      SCOPED_TRACE(std::string(vc.name) + " kind " + std::to_string(int(k)));
      Win t, twin;
      zoomed(t);
      t.w->SetFixToolSubMode(k, true);
      const QPoint a = viewOf(t, 60, 50), b = viewOf(t, 95, 52);
      const TPointF pa = t.paperOf(a), pb = t.paperOf(b);
      t.click(a);
      t.hover(b);
      t.click(b);
      const uint32_t ev = events(t);
      vc.apply(t);
      ASSERT_TRUE(t.w->inMultiSelect());
      // The outline shows the placed vertices where their paper now lies.
      t.hover(viewOf(t, 80, 80));
      ASSERT_GE(t.w->posList().size(), 3u);
      const TPointF shownA = t.paperOf(t.w->posList()[0]);
      EXPECT_NEAR(shownA.x, pa.x, 1.0f);
      EXPECT_NEAR(shownA.y, pa.y, 1.0f);
      const QPoint c = viewOf(t, 80, 80);
      const TPointF pc = t.paperOf(c);
      t.click(c, true);
      EXPECT_FALSE(t.w->inMultiSelect());
      EXPECT_EQ(events(t), ev + 1);
      const std::vector<TPointF> q{pa, pb, pc};
      TPaper& p = twin.paper();
      ASSERT_TRUE(k == tskSelectPolygon
                      ? p.eventSelectPolygon(p.FlowImage(), 0, q.data(), 3, matNew, true, true)
                      : p.eventFillPolygon(p.FlowImage(), 0, q.data(), 3, true, true, true));
      EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
    }
  }
}

// A wheel turned during a drag: the box keeps its first corner and the lasso its
// points on the paper.
TEST(DrawWindowViewChange, DraggedFiguresKeepTheirPointsThroughAWheelZoom) {
  for (TToolSubKind k : {tskFillRectangle, tskFillLasso}) {
    SCOPED_TRACE(int(k));
    Win t, twin;
    zoomed(t);
    t.w->SetFixToolSubMode(k, true);
    const QPoint a = viewOf(t, 60, 50), m = viewOf(t, 80, 52);
    const TPointF pa = t.paperOf(a), pm = t.paperOf(m);
    t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    t.mouse(QEvent::MouseMove, m, Qt::NoButton, Qt::LeftButton);
    wheel(t, QPoint(150, 110), 120);
    const QPoint e = viewOf(t, 90, 85);
    const TPointF pe = t.paperOf(e);
    t.mouse(QEvent::MouseMove, e, Qt::NoButton, Qt::LeftButton);
    t.mouse(QEvent::MouseButtonRelease, e, Qt::LeftButton, Qt::NoButton);
    TPaper& p = twin.paper();
    if (k == tskFillRectangle) {
      // The box's inclusive corners from the press and the release (tested on their own).
      TPointF c0, c1;
      fillRectCorners(pa, pe, false, false, c0, c1);
      ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, c0, c1, true, true));
    } else {
      const std::vector<TPointF> q{pa, pm, pe};
      ASSERT_TRUE(p.eventFillPolygon(p.FlowImage(), 0, q.data(), 3, true, true, true));
    }
    EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
  }
}

// Auto-scroll moves the figure with the paper by what the bars really scrolled, also
// at the end of their range.
TEST(DrawWindowViewChange, AutoScrollCarriesTheFigureWithThePaper) {
  Win t, twin;
  zoomed(t);
  t.w->useAutoScroll = true;
  t.w->SetFixToolSubMode(tskFillPolygon, true);
  const QPoint a = viewOf(t, 60, 50), b = viewOf(t, 95, 52);
  const TPointF pa = t.paperOf(a), pb = t.paperOf(b);
  t.click(a);
  t.click(b);
  for (int i = 0; i < 12; ++i) t.w->doAutoScroll(QPoint(-40, 100));  // runs into the left end
  const QPoint c = viewOf(t, 30, 90);
  const TPointF pc = t.paperOf(c);
  t.click(c, true);
  const std::vector<TPointF> q{pa, pb, pc};
  TPaper& p = twin.paper();
  ASSERT_TRUE(p.eventFillPolygon(p.FlowImage(), 0, q.data(), 3, true, true, true));
  EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
}

// Only painting takes the pen's own packets; for the other tools the pen event is left
// to come back as a mouse event, so the pen can place polygon vertices or pick a ruler.
TEST(DrawWindowViewChange, ThePenActsAsAMouseOnToolsThatDoNotPaint) {
  struct Case {
    TToolSubKind kind;
    bool taken;
  } cases[] = {{tskFillPolygon, false}, {tskRuler, false}, {tskSelectRectangle, false}, {tskDrawLocus, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    Win t;
    t.w->SetFixToolSubMode(c.kind, true);
    const QPointF at(120, 90);
    const auto send = [&](QEvent::Type type, double pressure, Qt::MouseButton b, Qt::MouseButtons bs) {
      QTabletEvent e(type, QPointingDevice::primaryPointingDevice(), at, t.w->mapToGlobal(at), pressure, 0, 0, 0, 0,
                     0, Qt::NoModifier, b, bs);
      QApplication::sendEvent(t.w.get(), &e);
      return e.isAccepted();
    };
    EXPECT_EQ(send(QEvent::TabletPress, 0.5, Qt::LeftButton, Qt::LeftButton), c.taken);
    EXPECT_EQ(send(QEvent::TabletMove, 0.5, Qt::NoButton, Qt::LeftButton), c.taken);
    EXPECT_EQ(send(QEvent::TabletRelease, 0, Qt::LeftButton, Qt::NoButton), c.taken);
  }
}

// A double click on the turning handle of an eye line that is already level changes
// nothing: no event, no undo step, the document stays unmodified. A tilted line is
// still levelled as one recorded step.
TEST(DrawWindowViewChange, LevellingALevelEyeLineLeavesNoStep) {
  for (bool tilted : {false, true}) {
    SCOPED_TRACE(tilted);
    Win t;
    t.w->resize(360, 300);
    QApplication::processEvents();
    ASSERT_TRUE(t.paper().eventRulerActivate(4, true, false));
    auto* p = dynamic_cast<TPerspectiveData*>(t.paper().getActiveRulerData());
    ASSERT_TRUE(p);
    ASSERT_EQ(p->FEyeLevel.angle, 0.0f);
    const TPointF e = p->FEyeLevel.movePoint.pos;
    const float a = tilted ? float(M_PI / 6) : 0.0f;
    const TPointF handle{e.x + 37 * std::cos(a), e.y + 37 * std::sin(a)};
    if (tilted) {
      ASSERT_TRUE(t.paper().eventPersMove(t.paper().getActiveRulerIndex(), -1, pecEyeRot1, handle, false));
    }
    t.w->SetFixToolSubMode(tskRuler, true);
    t.w->makeRulerImage();
    t.w->setModified(false);
    const QPoint h = viewOf(t, handle.x, handle.y);
    const uint32_t e0 = events(t);
    t.hover(h);
    t.click(h, true);
    EXPECT_EQ(p->FEyeLevel.angle, 0.0f);
    EXPECT_EQ(events(t), e0 + (tilted ? 1u : 0u));
    EXPECT_EQ(t.w->canUndo(), tilted);
    EXPECT_EQ(t.paper().Modified(), tilted);
  }
}

namespace {

using zvtest::dropList;
using zvtest::ListToolWindow;

void selectOnly(TPaper& p, std::vector<int32_t> idx) {
  p.selectedLayerIndexList() = std::move(idx);
}

}  // namespace

// A set dropped from another document's layer list arrives whole: its begin entry, its
// members (an inner set too) and its end entry, paired, in one undo step and one event.
TEST(DrawWindowListDrop, ALayerSetArrivesWholeAndPaired) {
  Win src, dst;
  ListToolWindow tw;
  tw.selection = 0;
  tw.shown = src.w.get();
  dst.w->setToolWindow(&tw);
  TPaper& sp = src.paper();
  TPaper& dp = dst.paper();
  CLayerMngr& SL = *sp.getLayerMngr();
  // Source: background, then two painted layers; the upper one in an inner set, both
  // in an outer set.
  for (uint32_t col : {0xFF10E040u, 0xFFE01040u}) {
    ASSERT_TRUE(sp.eventLayerAddFast(sp.FlowImage(), LM_STD, false));
    src.pen.SetDrawColor(col);
    const float o = col == 0xFF10E040u ? 0 : 30;
    ASSERT_TRUE(sp.eventFillRect(sp.FlowImage(), sp.ActiveLayer(), TPointF{120 + o, 60 + o}, TPointF{170 + o, 100 + o},
                                 false, false));
  }
  ASSERT_TRUE(sp.eventLayersetCreateFromSelectedLayers(3, LM_STD, "inner", {2}, false));
  ASSERT_TRUE(SL.checkLayerSetPairs());
  const int32_t innerEnd = SL.getMaxIndex();
  ASSERT_EQ(SL.getLayer(innerEnd)->layerType(), ltSetEnd);
  ASSERT_TRUE(sp.eventLayersetCreateFromSelectedLayers(SL.getLayerCount(), LM_STD, "outer",
                                                       {1, SL.setBeginOf(innerEnd), innerEnd}, false));
  ASSERT_TRUE(SL.checkLayerSetPairs());
  const int32_t end = SL.getMaxIndex();
  const int32_t begin = SL.setBeginOf(end);
  ASSERT_EQ(SL.getLayer(end)->layerType(), ltSetEnd);
  ASSERT_GE(begin, 1);
  const int32_t n = end - begin + 1;
  ASSERT_EQ(n, 6);  // begin, layer, inner begin, layer, inner end, end

  struct Case {
    const char* name;
    std::vector<int32_t> selection;
    int32_t added;
  } cases[] = {
      {"the end entry", {end}, n},
      {"the set and one of its members", {end, begin + 1, begin}, n},  // the member comes once
      {"a begin entry alone", {begin}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selectOnly(sp, c.selection);
    const uint64_t before = hashDoc(dp);
    const int32_t layers = dp.getLayerCount();
    const uint32_t ev = events(dst);
    dropList(*dst.w, "layers");
    ASSERT_EQ(dp.getLayerCount(), layers + c.added);
    if (c.added == 0) {
      EXPECT_EQ(events(dst), ev);
      EXPECT_EQ(hashDoc(dp), before);
      continue;
    }
    EXPECT_EQ(events(dst), ev + 1);
    const CLayerMngr& DL = *dp.getLayerMngr();
    EXPECT_TRUE(DL.checkLayerSetPairs());
    // Above the active layer (the background), in the source's order.
    for (int32_t k = 0; k < n; ++k) {
      const CLayerData* s = sp.getLayerData(begin + k);
      const CLayerData* d = dp.getLayerData(1 + k);
      ASSERT_EQ(d->layerType(), s->layerType()) << k;
      EXPECT_EQ(d->title, s->title) << k;
      if (s->layerType() == ltSetBegin) {
        ASSERT_NE(d->layerSetPair(), nullptr) << k;
        EXPECT_EQ(d->layerSetPair()->layerSetPair(), d) << k;
        EXPECT_EQ(DL.setEndOf(1 + k) - (1 + k), SL.setEndOf(begin + k) - (begin + k)) << k;
      }
      if (s->layerType() == ltRaster) {
        CBlockVMTC* si = const_cast<CLayerData*>(s)->GetImage(0);
        CBlockVMTC* di = const_cast<CLayerData*>(d)->GetImage(0);
        for (int y = 0; y < 150; y += 5)
          for (int x = 0; x < 200; x += 5) ASSERT_EQ(di->getColor2(x, y), si->getColor2(x, y)) << x << "," << y;
      }
    }
    udUpdateType ut = 0;
    ASSERT_TRUE(dst.w->Undo(ut));
    EXPECT_EQ(dp.getLayerCount(), layers);
    EXPECT_EQ(hashDoc(dp), before);
    EXPECT_TRUE(DL.checkLayerSetPairs());
  }
  dst.w->setToolWindow(nullptr);
}

namespace {

// A tool window that calls up the hand while Space is held.
struct SpaceHand : IToolWindow {
  bool CheckSysMode(TDrawWindow*, const TSysModeKeys& k, bool, eSYSMODE& m, int32_t& s) override {
    if (!k.space) return false;
    m = SYSMODE_GRABBER;
    s = 0;
    return true;
  }
};

}  // namespace

// With the hand held over the brush, the pen moves the view like the mouse would and
// paints nothing; once Space is let go the pen paints again.
TEST(DrawWindowViewChange, ThePenFollowsAKeyHeldTool) {
  Win t;
  SpaceHand tw;
  t.w->setToolWindow(&tw);
  t.w->SetFixToolSubMode(tskDrawLocus, true);
  const QPointF at(120, 90);
  const auto press = [&] {
    QTabletEvent e(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(), at, t.w->mapToGlobal(at), 0.5, 0, 0,
                   0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(t.w.get(), &e);
    const bool taken = e.isAccepted();
    QTabletEvent r(QEvent::TabletRelease, QPointingDevice::primaryPointingDevice(), at, t.w->mapToGlobal(at), 0, 0, 0,
                   0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::NoButton);
    QApplication::sendEvent(t.w.get(), &r);
    return taken;
  };
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(t.w.get(), &down);
  EXPECT_FALSE(press());
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(t.w.get(), &up);
  EXPECT_TRUE(press());
  t.w->setToolWindow(nullptr);
}

}  // namespace zvt_docwindow_DrawWindowViewChange_test
