// Dock panes and floating windows: tab layout, where a drop lands, snapping to screens
// and to each other, the frame margins and what pane and window do as views come and go.
#include "ui/DockFloat.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "QtTestApp.h"

namespace zvt_ui_DockFloat_test {

using namespace zv;

namespace {
struct DockTest : zvtest::QtFixture {};
TRect rect(int l, int t, int w, int h) { return {l, t, l + w, t + h}; }
}  // namespace

TEST(DockArithmetic, TabsCompressLeftWhenTheyOverflow) {
  // Three 60-pixel tabs in a 200-pixel header fit: 4, 55, 106.
  EXPECT_EQ(LayoutTabs({60, 60, 60}, {true, true, true}, 200), (std::vector<int>{4, 55, 106}));
  // In 150 pixels they overflow by x + 30 - W = 157 + 30 - 150 = 37: shares of 18.5.
  EXPECT_EQ(LayoutTabs({60, 60, 60}, {true, true, true}, 150), (std::vector<int>{4, 55 - 19, 106 - 37}));
  // A hidden tab takes no room.
  EXPECT_EQ(LayoutTabs({60, 60, 60}, {true, false, true}, 200)[2], 55);
}

TEST(DockArithmetic, DropIndexFollowsThePaneBands) {
  const std::vector<int> h{100, 80};
  struct Case { int y, code; } cases[] = {
      {-20, 2}, {-1, 2},   // the window's title inserts a new first pane
      {0, 0}, {15, 0},     // the first pane's tab strip takes a tab
      {83, 0},             // and its view, up to 17 above its bottom
      {84, 3}, {99, 3},    // the 16 above the boundary: a new pane before pane 1
      {100, 1}, {131, 1},  // the second pane's tab strip and view take a tab
      {163, 1},
      {164, -1}, {400, -1},
  };
  for (auto c : cases) EXPECT_EQ(DockDropIndex(h, c.y), c.code) << c.y;
  EXPECT_EQ(DockDropIndex({}, 5), -1);
}

TEST(DockArithmetic, WindowsSnapToScreenEdgesWithinEightPixels) {
  TSnapTargets t;
  t.monitors = {rect(0, 0, 1920, 1080)};
  TRect near = rect(5, 300, 200, 150);
  SnapRect(near, t);
  EXPECT_EQ(near.Left, 0);
  EXPECT_EQ(near.Right - near.Left, 200);
  TRect far = rect(9, 300, 200, 150);
  SnapRect(far, t);
  EXPECT_EQ(far.Left, 9);
  TRect bottom = rect(500, 1080 - 150 - 7, 200, 150);
  SnapRect(bottom, t);
  EXPECT_EQ(bottom.Bottom, 1080);
}

TEST(DockArithmetic, WindowsSnapBesideEachOtherAndAlignTops) {
  TSnapTargets t;
  t.monitors = {rect(0, 0, 1920, 1080)};
  t.windows = {rect(400, 200, 220, 300)};
  t.marginX = 7;  // invisible borders overlap by the margin
  TRect r = rect(620 - 7 + 5, 205, 200, 150);
  SnapRect(r, t);
  EXPECT_EQ(r.Left, 620 - 7);
  EXPECT_EQ(r.Top, 200);
  // Below the other window, lefts aligned.
  t.marginX = 0;
  TRect below = rect(403, 505, 200, 100);
  SnapRect(below, t);
  EXPECT_EQ(below.Top, 500);
  EXPECT_EQ(below.Left, 400);
}

TEST(DockArithmetic, FrameMarginsNeverDivideByAZeroEdge) {
  int mx = -1, my = -1;
  FrameMargins(rect(100, 50, 220, 310), rect(107, 50, 206, 303), mx, my);
  EXPECT_EQ(mx, 220 - int(std::lround(206.0 * 100 / 107)));
  EXPECT_EQ(my, 310 - 303);
  FrameMargins(rect(0, 0, 220, 310), rect(0, 0, 206, 303), mx, my);
  EXPECT_EQ(mx, 14);
  EXPECT_EQ(my, 7);
  FrameMargins(rect(-7, 0, 220, 310), rect(0, 0, 206, 303), mx, my);
  EXPECT_EQ(mx, 14);
}

TEST(DockArithmetic, ARestoredWindowOnAVanishedMonitorComesOnScreen) {
  const std::vector<TRect> mons{rect(0, 0, 1920, 1080)};
  const TRect gone = rect(2500, 400, 220, 300);  // on a second monitor that is no more
  const TRect back = BringOnScreen(gone, mons);
  EXPECT_EQ(back.Right, 1920);
  EXPECT_EQ(back.Top, 400);
  EXPECT_EQ(back.Right - back.Left, 220);
  const TRect above = BringOnScreen(rect(100, -900, 220, 300), mons);
  EXPECT_EQ(above.Top, 0);
  const TRect onScreen = rect(100, 100, 220, 300);
  EXPECT_EQ(BringOnScreen(onScreen, mons).Left, 100);
}

TEST_F(DockTest, PanesStackViewsAndRemoveThemselves) {
  TDockFloatManager mgr;
  TDockFloatForm* f = mgr.AddForm();
  ASSERT_TRUE(f);
  auto* a = new TCustomDockView;
  auto* b = new TCustomDockView;
  a->SetCaption(QStringLiteral("Brush"));
  b->SetCaption(QStringLiteral("Colour"));
  f->DockView(-1, a);
  f->DockView(0, b);
  f->show();
  TDockViewManager* pane = f->GetPane(0);
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->Count(), 2);
  EXPECT_EQ(pane->ActiveView(), b);
  EXPECT_TRUE(a->isHidden());
  EXPECT_EQ(pane->GetPaneHeight(), 19 + b->height());
  EXPECT_EQ(f->height(), f->CalcClientHeight());
  // A pane of a second view below: 23-pixel header with a splitter band.
  auto* c = new TCustomDockView;
  f->DockView(-1, c);
  c->SetCaption(QStringLiteral("Layers"));
  // The window is named by the views it shows, one a pane.
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Colour, Layers"));
  EXPECT_EQ(f->Count(), 2);
  EXPECT_FALSE(f->GetPane(1)->First());
  EXPECT_EQ(f->GetPane(1)->HeaderHeight(), 23);
  // Collapsing a pane leaves its header.
  f->GetPane(0)->SetCollapsed(true);
  EXPECT_EQ(f->GetPane(0)->GetPaneHeight(), 19);
  EXPECT_EQ(b->DisplayState(), ddsCollapsed);
  f->GetPane(0)->SetCollapsed(false);
  // Removing the last tab of a pane removes the pane.
  f->UnDockView(c);
  EXPECT_EQ(f->Count(), 1);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Colour"));
  // A hidden window: every view reports its parent hidden.
  f->hide();
  EXPECT_EQ(b->DisplayState(), ddsParentHide);
  delete c;
}

TEST_F(DockTest, HidingTheOnlyViewHidesTheWindow) {
  TDockFloatManager mgr;
  TDockFloatForm* f = mgr.AddForm();
  auto* a = new TCustomDockView;
  f->DockView(-1, a);
  f->show();
  a->SetDisplay(false);
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(a->Display());  // the last view of a pane stays flagged as displayed
}

TEST_F(DockTest, MinimizeTwiceRestoresTheWindowsThatWereVisible) {
  TDockFloatManager mgr;
  TDockFloatForm* shown = mgr.AddForm();
  TDockFloatForm* hidden = mgr.AddForm();
  shown->DockView(-1, new TCustomDockView);
  hidden->DockView(-1, new TCustomDockView);
  shown->show();
  mgr.Minimize();
  mgr.Minimize();
  EXPECT_FALSE(shown->isVisible());
  mgr.Restore();
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(hidden->isVisible());
}

TEST_F(DockTest, PressingTheArrowWithoutAMenuOpensNothing) {
  TDockFloatManager mgr;
  TDockFloatForm* f = mgr.AddForm();
  auto* a = new TCustomDockView;
  f->DockView(-1, a);
  f->show();
  TDockViewManager* pane = f->GetPane(0);
  int shown = 0;
  pane->ShowMenu = [&](QMenu*, QPoint) { ++shown; };
  const TRect ar = pane->ArrowRect();
  QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(ar.Left + 5, ar.Top + 5));
  EXPECT_EQ(shown, 0);
  QMenu menu;
  a->SetPopupMenu(&menu);
  QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(ar.Left + 5, ar.Top + 5));
  EXPECT_EQ(shown, 1);
  // A tab press moved 9 pixels starts no drag; 10 does.
  int drags = 0;
  pane->OnStartDrag = [&](TCustomDockView*) { ++drags; };
  const QPoint tab(a->FTabLeft + 10, 10);
  QTest::mousePress(pane, Qt::LeftButton, {}, tab);
  QMouseEvent m9(QEvent::MouseMove, QPointF(tab + QPoint(9, 0)), QPointF(pane->mapToGlobal(tab + QPoint(9, 0))),
                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &m9);
  EXPECT_EQ(drags, 0);
  QMouseEvent m10(QEvent::MouseMove, QPointF(tab + QPoint(10, 0)), QPointF(pane->mapToGlobal(tab + QPoint(10, 0))),
                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &m10);
  EXPECT_EQ(drags, 1);
}

TEST_F(DockTest, DraggingATabDocksTheViewWhereItIsDropped) {
  TDockFloatManager mgr;
  mgr.Monitors = [] { return std::vector<TRect>{rect(0, 0, 1920, 1080)}; };
  TDockFloatForm* a = mgr.AddForm();
  TDockFloatForm* b = mgr.AddForm();
  auto* v1 = new TCustomDockView;
  auto* v2 = new TCustomDockView;
  auto* v3 = new TCustomDockView;
  a->DockView(-1, v1);
  a->DockView(0, v2);
  b->DockView(-1, v3);
  a->move(100, 100);
  b->move(600, 100);
  a->show();
  b->show();
  // Onto the middle of b's only pane: a tab there.
  const QPoint intoB = b->mapToGlobal(QPoint(50, b->GetPane(0)->GetPaneHeight() / 2));
  mgr.BeginViewDrag(v2);
  mgr.DragViewTo(intoB);
  EXPECT_TRUE(mgr.DragHighlight()->isVisible());
  mgr.DropViewAt(intoB);
  EXPECT_FALSE(mgr.DragHighlight()->isVisible());
  EXPECT_EQ(b->GetPane(0)->IndexOf(v2), 1);
  EXPECT_EQ(a->GetPane(0)->Count(), 1);
  // Onto b's tab strip: a tab of that pane too, not a pane of its own (a new first pane
  // is the window's title, which only a window manager's frame gives).
  mgr.BeginViewDrag(v1);
  mgr.DropViewAt(b->mapToGlobal(QPoint(50, 5)));
  EXPECT_EQ(b->Count(), 1);
  EXPECT_EQ(b->GetPane(0)->IndexOf(v1), 2);
  // Outside every window: a window of its own.
  const int forms = mgr.Count();
  mgr.BeginViewDrag(v3);
  mgr.DropViewAt(QPoint(1500, 700));
  EXPECT_EQ(mgr.Count(), forms + 1);
  EXPECT_EQ(v3->DockFloatForm(), mgr.GetForm(mgr.Count() - 1));
}

TEST_F(DockTest, RestoringALayoutBringsWindowsBackOnScreen) {
  TDockFloatManager mgr;
  mgr.Monitors = [] { return std::vector<TRect>{rect(0, 0, 1920, 1080)}; };
  TDockFloatForm* f = mgr.AddForm();
  f->DockView(-1, new TCustomDockView);
  f->show();
  f->move(2600, 300);  // where a second monitor used to be
  mgr.BringFormsOnScreen();
  const QRect g = f->frameGeometry();
  EXPECT_LE(g.x() + g.width(), 1920);
  EXPECT_GE(g.x(), 0);
  EXPECT_EQ(g.y(), 300);
}

namespace {
struct WheelCounter : QWidget {
  int wheels = 0;
  void wheelEvent(QWheelEvent* e) override {
    ++wheels;
    e->accept();
  }
};
}  // namespace

TEST_F(DockTest, AWheelNoViewTakesScrollsTheDocumentUnderThePointer) {
  TDockFloatManager mgr;
  WheelCounter doc;
  doc.setGeometry(0, 0, 800, 600);
  doc.show();
  mgr.ActiveMDIChild = [&] { return static_cast<QWidget*>(&doc); };
  TDockFloatForm* f = mgr.AddForm();
  f->DockView(-1, new TCustomDockView);
  f->move(100, 100);
  f->show();
  const QPoint local(20, 40);
  QWheelEvent w(QPointF(local), QPointF(f->mapToGlobal(local)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(f, &w);
  EXPECT_EQ(doc.wheels, 1);
}

TEST_F(DockTest, SizeLimitsFollowThePanes) {
  TDockFloatManager mgr;
  TDockFloatForm* f = mgr.AddForm();
  auto* a = new TCustomDockView;
  auto* b = new TCustomDockView;
  b->setMaximumHeight(150);
  f->DockView(-1, a);
  f->DockView(-1, b);
  f->show();
  // The last pane gives its minimum, every other pane its full height.
  EXPECT_EQ(f->MinClientSize().height(), (19 + a->height()) + (23 + b->minimumHeight()));
  EXPECT_EQ(f->MaxClientSize().height(), (19 + a->height()) + (23 + 150));
  EXPECT_EQ(f->maximumHeight(), f->MaxClientSize().height());
  EXPECT_GE(f->MinClientSize().width(), 200);
}

namespace {
void mouse(QWidget* w, QEvent::Type t, QPoint global, Qt::MouseButton b, Qt::MouseButtons held) {
  const QPoint local = w->mapFromGlobal(global);
  QMouseEvent e(t, QPointF(local), QPointF(global), b, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// Drags the active tab of a pane by the mouse, as a painter does, and drops it at a
// screen point: the pane keeps the mouse from the press to the release.
void dragTab(TDockViewManager* pane, QPoint dropAt) {
  const TCustomDockView* v = pane->ActiveView();
  const QPoint press = pane->mapToGlobal(QPoint(v->FTabLeft + 10, 10));
  mouse(pane, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  mouse(pane, QEvent::MouseMove, press + QPoint(15, 0), Qt::NoButton, Qt::LeftButton);
  mouse(pane, QEvent::MouseMove, dropAt, Qt::NoButton, Qt::LeftButton);
  mouse(pane, QEvent::MouseButtonRelease, dropAt, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
}
TCustomDockView* viewOf(int h) {
  auto* v = new TCustomDockView;
  v->resize(v->width(), h);
  return v;
}
}  // namespace

TEST_F(DockTest, AWindowSizedFromOutsideKeepsItsPanesOverItsWholeArea) {
  TDockFloatManager mgr;
  TDockFloatForm* f = mgr.AddForm();
  auto* a = viewOf(120);
  auto* b = viewOf(150);
  f->DockView(-1, a);
  f->DockView(-1, b);
  f->move(50, 50);
  f->show();
  QApplication::processEvents();
  // The window manager maximises it (or the frame is dragged): the panes fill the
  // window's width and the last view takes the height left under the others.
  f->showMaximized();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_GT(f->height(), 19 + 120 + 23 + 150);
  EXPECT_EQ(f->GetPane(1)->width(), f->width());
  EXPECT_EQ(a->width(), f->width());
  EXPECT_EQ(a->height(), 120);
  EXPECT_EQ(b->geometry().bottom() + 1, f->height());
  EXPECT_EQ(b->width(), f->width());
  EXPECT_EQ(f->CalcClientHeight(), f->height());
  f->showNormal();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(b->geometry().bottom() + 1, f->height());
  // A view with a largest width limits its window's width as its height does.
  b->setMaximumSize(260, 200);
  f->AlignPanes(true);
  EXPECT_EQ(f->MaxClientSize(), QSize(260, 19 + 120 + 23 + 200));
  EXPECT_EQ(f->maximumWidth(), 260);
  EXPECT_EQ(f->maximumHeight(), 19 + 120 + 23 + 200);
}

TEST_F(DockTest, AWindowThatGrowsByADroppedTabPushesTheWindowsBelowIt) {
  TDockFloatManager mgr;
  mgr.Monitors = [] { return std::vector<TRect>{rect(0, 0, 1920, 1000)}; };
  TDockFloatForm* top = mgr.AddForm();
  TDockFloatForm* below = mgr.AddForm();
  TDockFloatForm* lowest = mgr.AddForm();
  TDockFloatForm* side = mgr.AddForm();
  top->DockView(-1, viewOf(150));
  below->DockView(-1, viewOf(150));
  lowest->DockView(-1, viewOf(400));
  auto* dropped = viewOf(150);
  side->DockView(-1, dropped);
  side->DockView(0, viewOf(150));  // so that its window stays
  for (TDockFloatForm* f : {top, below, lowest, side}) f->show();
  QApplication::processEvents();
  // A column of three windows edge to edge, the lowest down to the screen's bottom.
  top->move(100, 100);
  below->move(100, top->frameGeometry().bottom() + 1);
  lowest->move(100, below->frameGeometry().bottom() + 1);
  TCustomDockView* lv = lowest->GetPane(0)->ActiveView();
  lv->resize(lv->width(), lv->height() + 1000 - (lowest->frameGeometry().bottom() + 1));
  lowest->AlignPanes(true);
  side->move(700, 100);
  QApplication::processEvents();
  ASSERT_EQ(lowest->frameGeometry().bottom() + 1, 1000);
  const int lowestViewWas = lowest->GetPane(0)->ActiveView()->height();
  const QRect topWas = top->frameGeometry();
  const QPoint sideWas = side->frameGeometry().topLeft();
  // The tab is dropped into the top window's lowest band: a new pane under its own.
  side->GetPane(0)->SetActiveIndex(side->GetPane(0)->IndexOf(dropped));
  dragTab(side->GetPane(0), top->mapToGlobal(QPoint(40, top->height() - 4)));
  ASSERT_EQ(dropped->DockFloatForm(), top);
  const int grown = top->frameGeometry().bottom() - topWas.bottom();
  ASSERT_EQ(grown, 23 + 150);
  // Nothing under the grown window is covered: the next one moved down by the growth,
  // and the one under that as well, which gave up height to stay on the screen.
  EXPECT_EQ(below->frameGeometry().top(), top->frameGeometry().bottom() + 1);
  EXPECT_EQ(lowest->frameGeometry().top(), below->frameGeometry().bottom() + 1);
  EXPECT_EQ(lowest->frameGeometry().bottom() + 1, 1000);
  EXPECT_EQ(lowest->GetPane(0)->ActiveView()->height(), lowestViewWas - grown);
  EXPECT_EQ(lowest->height(), lowest->CalcClientHeight());
  // A window beside the column stays where it is.
  EXPECT_EQ(side->frameGeometry().topLeft(), sideWas);
}

// The lowest window of the column cannot give up height (its view's contents need all
// of it): the window above it gives it, and the lowest moves up with it, its bottom on
// the screen. Left past the edge it would be put back by the window manager over the
// window above.
TEST_F(DockTest, WhatTheLowestWindowCannotGiveTheWindowAboveItGives) {
  TDockFloatManager mgr;
  mgr.Monitors = [] { return std::vector<TRect>{rect(0, 0, 1920, 1000)}; };
  TDockFloatForm* top = mgr.AddForm();
  TDockFloatForm* below = mgr.AddForm();
  TDockFloatForm* lowest = mgr.AddForm();
  TDockFloatForm* side = mgr.AddForm();
  top->DockView(-1, viewOf(150));
  below->DockView(-1, viewOf(400));
  lowest->DockView(-1, viewOf(150));
  auto* dropped = viewOf(150);
  side->DockView(-1, dropped);
  side->DockView(0, viewOf(150));
  for (TDockFloatForm* f : {top, below, lowest, side}) f->show();
  QApplication::processEvents();
  top->move(100, 100);
  below->move(100, top->frameGeometry().bottom() + 1);
  TCustomDockView* list = below->GetPane(0)->ActiveView();
  list->resize(list->width(), list->height() + 1000 - (below->frameGeometry().bottom() + 1) -
                                  lowest->frameGeometry().height());
  below->AlignPanes(true);
  lowest->move(100, below->frameGeometry().bottom() + 1);
  // Laid out by its contents, which need its whole height (as the colour view's
  // number row does).
  TCustomDockView* fixed = lowest->GetPane(0)->ActiveView();
  auto* box = new QVBoxLayout(fixed);
  box->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  content->setMinimumHeight(fixed->height());
  box->addWidget(content);
  side->move(700, 100);
  QApplication::processEvents();
  ASSERT_EQ(lowest->frameGeometry().bottom() + 1, 1000);
  const int listWas = list->height(), lowestWas = lowest->frameGeometry().height();
  const QRect topWas = top->frameGeometry();
  side->GetPane(0)->SetActiveIndex(side->GetPane(0)->IndexOf(dropped));
  dragTab(side->GetPane(0), top->mapToGlobal(QPoint(40, top->height() - 4)));
  ASSERT_EQ(dropped->DockFloatForm(), top);
  const int grown = top->frameGeometry().bottom() - topWas.bottom();
  ASSERT_EQ(grown, 23 + 150);
  EXPECT_EQ(below->frameGeometry().top(), top->frameGeometry().bottom() + 1);
  EXPECT_EQ(list->height(), listWas - grown);
  EXPECT_EQ(lowest->frameGeometry().top(), below->frameGeometry().bottom() + 1);
  EXPECT_EQ(lowest->frameGeometry().bottom() + 1, 1000);
  EXPECT_EQ(lowest->frameGeometry().height(), lowestWas);
}

// A tab dropped at the bottom of a window that already reaches the screen's bottom: the
// window keeps its top (it covers nothing above it) and its bottom on the screen, and the
// height the new pane needs comes from its tallest view, so the dropped view shows whole.
// A window that ends at the bottom of the main window's document area likewise keeps its
// bottom there, off the status bar below the area.
TEST_F(DockTest, ATabDroppedIntoAWindowAtTheScreensBottomShowsWhole) {
  for (const bool withMain : {false, true}) {
    SCOPED_TRACE(withMain ? "above the main window's status bar" : "at the screen's bottom");
    QWidget main;
    main.setGeometry(0, 0, 1920, 1000);
    auto* docs = new QMdiArea(&main);
    docs->setGeometry(0, 40, 1920, 1000 - 40 - 21);  // a 21-pixel status bar below
    auto* status = new QWidget(&main);
    status->setGeometry(0, 1000 - 21, 1920, 21);
    if (withMain) {
      main.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    const int bottom = withMain ? docs->viewport()->mapToGlobal(QPoint(0, docs->viewport()->height())).y() : 1000;
    ASSERT_LT(bottom, withMain ? 1000 - 10 : 1001);  // with the main window: above its status bar
    TDockFloatManager mgr(withMain ? &main : nullptr);
    mgr.Monitors = [] { return std::vector<TRect>{rect(0, 0, 1920, 1000)}; };
    TDockFloatForm* above = mgr.AddForm();
    TDockFloatForm* lowest = mgr.AddForm();
    TDockFloatForm* side = mgr.AddForm();
    above->DockView(-1, viewOf(150));
    lowest->DockView(-1, viewOf(150));
    auto* dropped = viewOf(150);
    side->DockView(-1, dropped);
    side->DockView(0, viewOf(150));
    for (TDockFloatForm* f : {above, lowest, side}) f->show();
    QApplication::processEvents();
    above->move(100, 100);
    lowest->move(100, above->frameGeometry().bottom() + 1);
    TCustomDockView* list = lowest->GetPane(0)->ActiveView();
    list->resize(list->width(), list->height() + bottom - (lowest->frameGeometry().bottom() + 1));
    lowest->AlignPanes(true);
    side->move(700, 100);
    QApplication::processEvents();
    ASSERT_EQ(lowest->frameGeometry().bottom() + 1, bottom);
    const QRect aboveWas = above->frameGeometry();
    const int topWas = lowest->frameGeometry().top(), listWas = list->height(), droppedWas = dropped->height();
    side->GetPane(0)->SetActiveIndex(side->GetPane(0)->IndexOf(dropped));
    dragTab(side->GetPane(0), lowest->mapToGlobal(QPoint(40, lowest->height() - 4)));
    ASSERT_EQ(dropped->DockFloatForm(), lowest);
    EXPECT_EQ(above->frameGeometry(), aboveWas);
    EXPECT_EQ(lowest->frameGeometry().top(), topWas);
    EXPECT_EQ(lowest->frameGeometry().bottom() + 1, bottom);
    EXPECT_EQ(dropped->height(), droppedWas);
    EXPECT_EQ(list->height(), listWas - 23 - droppedWas);
    EXPECT_EQ(lowest->height(), lowest->CalcClientHeight());
  }
}

TEST_F(DockTest, TheSplitterOverAPaneSizesTheViewAbove) {
  TDockFloatManager mgr;
  TDockFloatForm* f = mgr.AddForm();
  auto* a = viewOf(150);
  auto* b = viewOf(120);
  f->DockView(-1, a);
  f->DockView(-1, b);
  f->move(100, 100);
  f->show();
  QApplication::processEvents();
  TDockViewManager* pane = f->GetPane(1);
  const QPoint splitter = pane->mapToGlobal(QPoint(60, 2));
  mouse(pane, QEvent::MouseButtonPress, splitter, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(pane->DragPart(), dtspSplitter);
  // Down by 30, in two steps: the splitter follows the pointer, the window grows.
  mouse(pane, QEvent::MouseMove, splitter + QPoint(0, 10), Qt::NoButton, Qt::LeftButton);
  mouse(pane, QEvent::MouseMove, splitter + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(a->height(), 180);
  EXPECT_EQ(b->height(), 120);
  EXPECT_EQ(pane->mapToGlobal(QPoint(60, 2)), splitter + QPoint(0, 30));
  EXPECT_EQ(f->height(), 19 + 180 + 23 + 120);
  // Up past the view's smallest height: it stops there.
  mouse(pane, QEvent::MouseMove, splitter - QPoint(0, 200), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(a->height(), a->minimumHeight());
  mouse(pane, QEvent::MouseButtonRelease, splitter - QPoint(0, 200), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(pane->DragPart(), dtspNone);
  EXPECT_EQ(f->height(), f->CalcClientHeight());
  // A tab press is no splitter press.
  mouse(pane, QEvent::MouseButtonPress, pane->mapToGlobal(QPoint(b->FTabLeft + 10, 12)), Qt::LeftButton,
        Qt::LeftButton);
  EXPECT_EQ(pane->DragPart(), dtspTab);
  mouse(pane, QEvent::MouseButtonRelease, pane->mapToGlobal(QPoint(b->FTabLeft + 10, 12)), Qt::LeftButton,
        Qt::NoButton);
}

TEST_F(DockTest, AMovedWindowSnapsToTheScreenAndBesideAnother) {
  TDockFloatManager mgr;
  mgr.Monitors = [] { return std::vector<TRect>{rect(0, 0, 1920, 1080)}; };
  TDockFloatForm* a = mgr.AddForm();
  TDockFloatForm* b = mgr.AddForm();
  a->DockView(-1, new TCustomDockView);
  b->DockView(-1, new TCustomDockView);
  a->show();
  b->show();
  a->move(400, 200);
  QApplication::processEvents();
  const QRect ag = a->frameGeometry();
  struct Case {
    QPoint to;       // where the frame is moved
    QPoint expect;   // where it ends
  } cases[] = {
      {{5, 600}, {0, 600}},                                          // 5 from the screen's left edge: onto it
      {{9, 600}, {9, 600}},                                          // 9: stays
      {{ag.right() + 1 + 6, ag.top() + 4}, {ag.right() + 1, ag.top()}},  // beside a, tops aligned
      {{ag.left() + 3, ag.bottom() + 1 + 7}, {ag.left(), ag.bottom() + 1}},  // under a, lefts aligned
  };
  for (const Case& c : cases) {
    b->move(b->pos() + (c.to - b->frameGeometry().topLeft()));
    QApplication::processEvents();
    EXPECT_EQ(b->frameGeometry().topLeft(), c.expect) << c.to.x() << "," << c.to.y();
  }
}

}  // namespace zvt_ui_DockFloat_test
