// Mouse input of the tools that act through a document command reaches that command:
// each gesture on the window changes the paper exactly as the command called directly
// on a twin paper does, and leaves one undo step that brings the paper back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusTipEvent>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <memory>
#include <random>
#include <vector>

#include "../document/paperHash.h"
#include "handlersFixture.h"
#include "replayKit.h"
#include "docwindow/tools/DragCursor.h"
#include "brush/BrushParam6.h"
#include "brush/NewPaperBrush.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "events/evntRecorder.h"
#include "platform/Notice.h"
#include "pixels/mask2Mngr.h"
#include "selection/SelectTransform.h"
#include "rulers/RadiantRuler.h"

namespace zvt_docwindow_DrawWindowHandlers_test {

using namespace zv;
using zvtest::hashDoc;
using zvtest::Win;
using zvtest::viewOf;
using zvtest::app;

namespace {

struct ToolCase {
  const char* name;
  TToolSubKind tool;
  std::vector<TPointF> path;  // paper points of the gesture; one point is a click
  // The same step called directly on the twin's paper, with the gesture's paper points.
  bool (*direct)(TPaper&, const std::vector<TPointF>&);
};

const ToolCase kCases[] = {
    {"seedFill", tskSeedFill, {{80, 60}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       return p.eventFloodFill(p.FlowImage(), 0, TPoint{int32_t(q[0].x), int32_t(q[0].y)}, true, false, true, -1, -1);
     }},
    {"seedErase", tskSeedErase, {{10, 10}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       return p.eventFloodFill(p.FlowImage(), 0, TPoint{int32_t(q[0].x), int32_t(q[0].y)}, true, true, true, -1, -1);
     }},
    {"magicWand", tskMagicWand, {{80, 60}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       return p.eventMagicWand2(p.FlowImage(), 0, TPoint{int32_t(q[0].x), int32_t(q[0].y)}, matNew, true, true, -1,
                                -1);
     }},
    {"selectRectangle", tskSelectRectangle, {{150, 120}, {100, 90}, {20, 15}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       // The press keeps its larger corner as a whole pixel (ceil), the release is rounded,
       // and the larger x and y drop by one: inclusive pixels.
       return p.eventSelectRect(p.FlowImage(), 0, TPointF{std::ceil(q.front().x) - 1, std::ceil(q.front().y) - 1},
                                TPointF{std::nearbyint(q.back().x), std::nearbyint(q.back().y)}, matNew, true);
     }},
    {"selectEllipse", tskSelectEllipse, {{30, 20}, {90, 60}, {160, 110}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       // Both rounded; the larger x and both y drop by one.
       const TPointF a{std::nearbyint(q.front().x), std::nearbyint(q.front().y) - 1};
       const TPointF b{std::nearbyint(q.back().x) - 1, std::nearbyint(q.back().y) - 1};
       return p.eventSelectEllipse(p.FlowImage(), 0, 1, a, b, matNew, true, true);
     }},
    {"selectLasso", tskSelectLasso, {{20, 20}, {150, 25}, {140, 130}, {30, 120}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       return p.eventSelectPolygon(p.FlowImage(), 0, q.data(), int32_t(q.size()), matNew, true, true);
     }},
    {"fillRectangle", tskFillRectangle, {{10, 10}, {60, 50}, {70, 55}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       return p.eventFillRect(p.FlowImage(), 0, TPointF{std::trunc(q.front().x), std::trunc(q.front().y)},
                              TPointF{std::nearbyint(q.back().x) - 1, std::nearbyint(q.back().y) - 1}, true, true);
     }},
    {"fillEllipse", tskFillEllipse, {{100, 100}, {60, 50}, {30, 20}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       const TPointF a{std::nearbyint(q.front().x) - 1, std::nearbyint(q.front().y) - 1};
       const TPointF b{std::nearbyint(q.back().x), std::nearbyint(q.back().y) - 1};
       return p.eventFillEllipse(p.FlowImage(), 0, 1, a, b, true, true, true);
     }},
    {"fillLasso", tskFillLasso, {{20, 20}, {150, 25}, {90, 130}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       return p.eventFillPolygon(p.FlowImage(), 0, q.data(), int32_t(q.size()), true, true, true);
     }},
    {"gradient", tskGradient, {{20, 30}, {100, 70}, {180, 110}},
     [](TPaper& p, const std::vector<TPointF>& q) {
       return p.eventLayerGradation(p.FlowImage(), 0, q.front(), q.back(), false, true);
     }},
};

}  // namespace

TEST(DrawWindowHandlers, EachToolGestureIsItsCommandAndOneUndoStep) {
  for (const ToolCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Win t, twin;
    const uint64_t before = hashDoc(t.paper());
    ASSERT_FALSE(t.w->canUndo());
    t.w->SetFixToolSubMode(c.tool, true);
    std::vector<QPoint> views;
    for (const TPointF& p : c.path) views.push_back(viewOf(t, p.x, p.y));
    // The command gets the paper points of the view pixels the mouse went through.
    std::vector<TPointF> paperPts;
    for (const QPoint& v : views) paperPts.push_back(t.paperOf(v));
    if (c.tool == tskSelectLasso || c.tool == tskFillLasso) {
      // The lasso keeps every point the mouse went through, the press included.
    } else if (paperPts.size() > 1) {
      paperPts = {paperPts.front(), paperPts.back()};
    }
    t.drag(views);
    ASSERT_TRUE(c.direct(twin.paper(), paperPts));
    EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
    EXPECT_NE(hashDoc(t.paper()), before);
    EXPECT_TRUE(t.paper().Modified());
    // One undo step, and it brings the paper back.
    udUpdateType ut = 0;
    ASSERT_TRUE(t.w->Undo(ut));
    EXPECT_EQ(hashDoc(t.paper()), before);
    EXPECT_FALSE(t.w->canUndo());
  }
}

TEST(DrawWindowHandlers, ClicksThatDrawNoFigureChangeNothing) {
  for (TToolSubKind k : {tskSelectRectangle, tskFillEllipse, tskGradient}) {
    Win t;
    const uint64_t before = hashDoc(t.paper());
    t.w->SetFixToolSubMode(k, true);
    t.drag({viewOf(t, 60, 60)});
    EXPECT_EQ(hashDoc(t.paper()), before) << int(k);
    EXPECT_FALSE(t.w->canUndo()) << int(k);
  }
  // A seed fill pressed beside the paper fills nothing.
  Win t;
  const uint64_t before = hashDoc(t.paper());
  t.w->SetFixToolSubMode(tskSeedFill, true);
  t.drag({viewOf(t, -3, 60)});
  EXPECT_EQ(hashDoc(t.paper()), before);
}

TEST(DrawWindowHandlers, TheFigureOutlineShowsWhileDragging) {
  Win t;
  t.w->SetFixToolSubMode(tskSelectRectangle, true);
  const QPoint a = viewOf(t, 30, 20), b = viewOf(t, 150, 110);
  t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(t.w->posList().size(), 4u);
  EXPECT_TRUE(t.w->isClosedLine());
  const QImage shot = t.w->grab().toImage();
  std::filesystem::create_directories("/tmp/b23shots");
  shot.save("/tmp/b23shots/select_outline.png");
  // The dotted outline lies on the top edge between the corners: some of its pixels are black.
  int black = 0;
  for (int x = a.x() + 1; x < b.x(); ++x) black += (shot.pixel(x, a.y()) & 0xFFFFFF) == 0;
  EXPECT_GT(black, (b.x() - a.x()) / 4);
  t.mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(t.w->posList().empty());
  EXPECT_TRUE(t.paper().hasActiveMaskImage());
}

TEST(DrawWindowHandlers, TheSelectedAreaMovesOnDropsAndRecordsOnceWhenExecuted) {
  Win t, twin;
  for (Win* w : {&t, &twin}) {
    TPaper& p = w->paper();
    ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{35, 25}, TPointF{125, 105}, matNew, false));
    w->w->UpdateAnts();
  }
  const uint64_t before = hashDoc(t.paper());
  t.w->SetFixToolSubMode(tskLayerDragMove, true);
  // Two drops, (10, 5) then (-4, 12): nothing is recorded yet.
  t.drag({viewOf(t, 60, 60), viewOf(t, 65, 62), viewOf(t, 70, 65)});
  t.drag({viewOf(t, 80, 50), viewOf(t, 76, 62)});
  EXPECT_TRUE(t.w->hasState(stMoveObject));
  EXPECT_FALSE(t.paper().CanLayerUndo(0));
  // A press outside the selection does not start a drag.
  t.drag({viewOf(t, 5, 5), viewOf(t, 30, 30)});
  // Enter makes it one step.
  t.key(Qt::Key_Return);
  EXPECT_FALSE(t.w->hasState(stMoveObject));
  TPaper& p = twin.paper();
  p.startMoveLayerSelectArea(false);
  p.mouseUpMoveLayerSelectArea(10, 5);
  p.mouseUpMoveLayerSelectArea(-4, 12);
  ASSERT_TRUE(p.endMoveLayerSelectArea());
  p.endMoveSplitter();
  EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
  EXPECT_NE(hashDoc(t.paper()), before);
  t.w->grab().toImage().save("/tmp/b23shots/area_moved.png");
  twin.w->UpdateAnts();
  twin.w->refreshAfterPlayback(true);
  twin.w->grab().toImage().save("/tmp/b23shots/area_moved_twin.png");
  // The ants follow the moved selection only: nothing of the places the drops showed stays.
  int antsDiffer = 0;
  for (int32_t y = 0; y < t.w->View().FViewportSize.y; ++y)
    for (int32_t x = 0; x < t.w->View().FViewportSize.x; ++x) antsDiffer += t.w->ants().at(x, y) != twin.w->ants().at(x, y);
  EXPECT_EQ(antsDiffer, 0);
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(hashDoc(t.paper()), before);
  EXPECT_FALSE(t.w->canUndo());
}

TEST(DrawWindowHandlers, WithShiftTheSelectedAreaMovesAlongTheLargerAxisOnly) {
  // Drags of (12, 5) and (3, -9) with Shift: (12, 0) then (0, -9); (-6, 6) is a tie and
  // moves vertically.
  Win t, twin;
  for (Win* w : {&t, &twin}) {
    TPaper& p = w->paper();
    ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{35, 25}, TPointF{125, 105}, matNew, false));
  }
  t.w->SetFixToolSubMode(tskLayerDragMove, true);
  t.drag({viewOf(t, 60, 60), viewOf(t, 66, 63), viewOf(t, 72, 65)}, Qt::ShiftModifier);
  t.drag({viewOf(t, 80, 60), viewOf(t, 83, 51)}, Qt::ShiftModifier);
  t.drag({viewOf(t, 80, 60), viewOf(t, 74, 66)}, Qt::ShiftModifier);
  ASSERT_TRUE(t.w->hasState(stMoveObject));
  ASSERT_TRUE(t.w->dragMoveObjectExecute());
  TPaper& p = twin.paper();
  p.startMoveLayerSelectArea(false);
  p.mouseUpMoveLayerSelectArea(12, 0);
  p.mouseUpMoveLayerSelectArea(0, -9);
  p.mouseUpMoveLayerSelectArea(0, 6);
  ASSERT_TRUE(p.endMoveLayerSelectArea());
  p.endMoveSplitter();
  EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
}

TEST(DrawWindowHandlers, EscapeDropsAPendingMove) {
  Win t;
  TPaper& p = t.paper();
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{35, 25}, TPointF{125, 105}, matNew, false));
  const uint64_t before = hashDoc(p);
  t.w->SetFixToolSubMode(tskLayerDragMove, true);
  t.drag({viewOf(t, 60, 60), viewOf(t, 70, 65)});
  ASSERT_TRUE(t.w->hasState(stMoveObject));
  t.key(Qt::Key_Escape);
  EXPECT_FALSE(t.w->hasState(stMoveObject));
  EXPECT_FALSE(p.isMoveLayerSelectArea());
  EXPECT_EQ(hashDoc(p), before);
  EXPECT_FALSE(t.w->canUndo());
}

namespace {

int darkPixels(TPaper& p) {
  p.UpdateMergedImages(nullptr);
  const TTC* m = p.GetMergedImage(0);
  int n = 0;
  for (int32_t y = 0; y < m->height(); ++y)
    for (int32_t x = 0; x < m->width(); ++x) n += (m->getColor(x, y) & 0xFF) < 128;
  return n;
}

void stylusStroke(Win& t, int32_t kind, QPoint a, QPoint b) {
  TDrawWindow::TStylusPacket s;
  s.DeviceKind = kind;
  s.pressure = 0.8f;
  s.x = float(a.x());
  s.y = float(a.y());
  t.w->AddRealTimeStylusPacket(TDrawWindow::kStylusDown, s);
  for (int i = 1; i <= 10; ++i) {
    s.x = float(a.x() + (b.x() - a.x()) * i / 10);
    s.y = float(a.y() + (b.y() - a.y()) * i / 10);
    t.w->AddRealTimeStylusPacket(TDrawWindow::kStylusPackets, s);
  }
  s.pressure = 0;
  t.w->AddRealTimeStylusPacket(TDrawWindow::kStylusUp, s);
}

}  // namespace

TEST(DrawWindowHandlers, StylusPenPaintsTouchDoesNotAndThePenEndIsReported) {
  Win t;
  TBrushParam b;
  b.Init();
  b.mode = 1;
  b.diameter = 5;
  b.opacity = 100;
  b.hardness = 1;
  b.color = sBGRA::fromU32(0xFF000000u);
  t.w->SetBrushParam(b);
  // A user stroke paints with the pen's colour (the brush takes it), so the pen is black.
  t.pen.SetDrawColor(0xFF000000u);
  struct Ends : IToolWindow {
    std::vector<bool> v;
    void switchStylusEnd(bool inverted) override { v.push_back(inverted); }
  } tool;
  std::vector<bool>& ends = tool.v;
  t.w->setToolWindow(&tool);
  const int before = darkPixels(t.paper());
  const uint64_t h0 = hashDoc(t.paper());
  // Touch contacts and unknown messages never paint.
  stylusStroke(t, 2, viewOf(t, 10, 120), viewOf(t, 190, 140));
  TDrawWindow::TStylusPacket odd;
  odd.DeviceKind = 1;
  odd.pressure = 0.5f;
  t.w->AddRealTimeStylusPacket(0x8106, odd);
  EXPECT_EQ(hashDoc(t.paper()), h0);
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_TRUE(ends.empty());
  stylusStroke(t, 1, viewOf(t, 10, 120), viewOf(t, 190, 140));
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_GT(darkPixels(t.paper()), before + 100);
  EXPECT_TRUE(t.w->canUndo());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_FALSE(ends[0]);
  // With another tool the pen end is still reported, and nothing is painted.
  t.w->SetFixToolSubMode(tskSelectRectangle, true);
  const uint64_t h1 = hashDoc(t.paper());
  TDrawWindow::TStylusPacket up;
  up.DeviceKind = 1;
  up.Inverted = true;
  t.w->AddRealTimeStylusPacket(TDrawWindow::kStylusDown, up);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_TRUE(ends[1]);
  EXPECT_EQ(hashDoc(t.paper()), h1);
  t.w->setToolWindow(nullptr);
}

// After any tool that fills or selects, the pencil paints again, in the colour chosen
// since: nothing the filling tool leaves behind keeps the stroke off the paper.
TEST(DrawWindowHandlers, APencilStrokeAfterEachFillingToolPaintsInThePensColour) {
  for (const ToolCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Win t;
    t.w->SetBrushParam(newPaperBrush());
    std::vector<QPoint> views;
    for (const TPointF& p : c.path) views.push_back(viewOf(t, p.x, p.y));
    t.w->SetFixToolSubMode(c.tool, true);
    t.drag(views);
    const uint64_t filled = hashDoc(t.paper());
    t.pen.SetDrawColor(0xFFC02050u);
    t.w->SetFixToolSubMode(tskDrawLocus, true);
    std::vector<QPoint> line;
    for (int x = 10; x <= 190; x += 10) line.push_back(viewOf(t, float(x), 65));
    t.drag(line);
    EXPECT_NE(hashDoc(t.paper()), filled);
    t.paper().UpdateMergedImages(nullptr);
    EXPECT_EQ(t.paper().GetMergedImage(0)->getColor(100, 65) & 0xFFFFFFu, 0xC02050u);
  }
}

TEST(DrawWindowHandlers, APaintStepCommitsAPendingAreaMoveFirst) {
  Win t;
  TPaper& p = t.paper();
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{35, 25}, TPointF{125, 105}, matNew, false));
  t.w->SetFixToolSubMode(tskLayerDragMove, true);
  t.drag({viewOf(t, 60, 60), viewOf(t, 70, 65)});
  ASSERT_TRUE(t.w->hasState(stMoveObject));
  ASSERT_FALSE(p.CanLayerUndo(0));
  t.w->SetFixToolSubMode(tskDrawLocus, true);
  t.drag({viewOf(t, 150, 130), viewOf(t, 170, 135)});
  EXPECT_FALSE(t.w->hasState(stMoveObject));
  EXPECT_FALSE(p.isMoveLayerSelectArea());
  // Two steps: the move, then the stroke.
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_FALSE(t.w->canUndo());
}

TEST(DrawWindowHandlers, DuringPlaybackOnlyTheViewToolsAct) {
  app();
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zv_handlers_play_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "s.script") << "paper 96 64\nbrush mode=1 diameter=7 opacity=100 color=0xFF000000\n"
                                     "stroke 5 5 1 50 30 1 90 60 0\n";
  const std::string cmd = std::string(ZV_ZVTOOL_PATH) + " doc " + (dir / "s.script").string() + " " +
                          (dir / "s.bmp").string() + " --record " + (dir / "rec.ze6").string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  TStroke pen;
  TDrawWindow w(pen);
  w.resize(320, 240);
  TWindowPlayback play(w);
  play.showReport = [](const TEventReportParam&) {};
  ASSERT_EQ(play.openZES((dir / "rec.ze6").string()), ersOK);
  ASSERT_TRUE(w.isEventPlaying());
  w.show();
  QApplication::processEvents();
  int beeps = 0;
  w.onBeep = [&] { ++beeps; };
  const auto press = [&](QPoint a, QPoint b) {
    QMouseEvent d(QEvent::MouseButtonPress, QPointF(a), w.mapToGlobal(QPointF(a)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &d);
    QMouseEvent m(QEvent::MouseMove, QPointF(b), w.mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &m);
    QMouseEvent u(QEvent::MouseButtonRelease, QPointF(b), w.mapToGlobal(QPointF(b)), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &u);
  };
  const uint64_t h0 = hashDoc(*w.Paper());
  for (TToolSubKind k : {tskSeedFill, tskSelectRectangle, tskGradient}) {
    w.SetFixToolSubMode(k, true);
    press({40, 40}, {80, 70});
    EXPECT_FALSE(w.hasState(stLBtn));
  }
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(hashDoc(*w.Paper()), h0);
  // The hand still moves the view.
  w.SetFixToolSubMode(tskGrabberPosition, true);
  press({40, 40}, {80, 70});
  EXPECT_EQ(beeps, 3);
  fs::remove_all(dir);
}

namespace {

// A tool window that writes down what the document window tells it.
struct FakeToolWindow : IToolWindow {
  TDrawWindow* attached = nullptr;
  int hooks = 0, unhooks = 0, closing = 0;
  std::vector<bool> dragModes;
  QSize client;
  void SetWindow(TDrawWindow* w) override { attached = w; }
  TDrawWindow* attachedWindow() const override { return attached; }
  void setDragObjectMode(bool on) override { dragModes.push_back(on); }
  void HookMouse() override { ++hooks; }
  void UnhookMouse() override { ++unhooks; }
  void SetClientSize(int32_t w, int32_t h) override { client = QSize(w, h); }
  void windowClosing(TDrawWindow*) override { ++closing; }
};

}  // namespace

TEST(DrawWindowHandlers, TheToolWindowFollowsTheWindow) {
  app();
  FakeToolWindow tool;
  {
    TStroke pen;
    TDrawWindow w(pen);
    w.setToolWindow(&tool);
    ASSERT_TRUE(w.CreateNewPaper("t", 200, 150, 72, false, false));
    EXPECT_EQ(tool.attached, &w);  // a ready paper attaches it
    w.resize(300, 200);
    w.UpdateFirstView();
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(tool.client, QSize(w.View().FViewportSize.x, w.View().FViewportSize.y));
    // A second window's activation takes it; closing the first leaves it there.
    TStroke pen2;
    auto w2 = std::make_unique<TDrawWindow>(pen2);
    w2->setToolWindow(&tool);
    ASSERT_TRUE(w2->CreateNewPaper("u", 50, 50, 72, false, false));
    EXPECT_EQ(tool.attached, w2.get());
    w.FormActivate();
    EXPECT_EQ(tool.attached, &w);
    w2.reset();
    EXPECT_EQ(tool.attached, &w);
    EXPECT_EQ(tool.closing, 1);
    // Left presses tell it; the pending move switches its Execute button.
    TPaper& p = *w.Paper();
    ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{120, 100}, matNew, false));
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{30, 30}, TPointF{60, 60}, false, false));
    w.SetFixToolSubMode(tskLayerDragMove, true);
    const TPoint a = w.View().PaperPos2ViewPosI(TPointF{40, 40}, 0);
    const auto send = [&](QEvent::Type t, QPoint q, Qt::MouseButton b, Qt::MouseButtons bs) {
      QMouseEvent e(t, QPointF(q), w.mapToGlobal(QPointF(q)), b, bs, Qt::NoModifier);
      QApplication::sendEvent(&w, &e);
    };
    send(QEvent::MouseButtonPress, {a.x, a.y}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {a.x + 9, a.y + 4}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {a.x + 9, a.y + 4}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tool.hooks, 1);
    EXPECT_EQ(tool.unhooks, 1);
    ASSERT_TRUE(w.dragMoveObjectExecute());
    // The activation told it no move was pending.
    EXPECT_EQ(tool.dragModes, (std::vector<bool>{false, true, false}));
  }
  EXPECT_EQ(tool.attached, nullptr);  // the window took it along when it went
  EXPECT_EQ(tool.closing, 2);
}

TEST(DrawWindowHandlers, TheTransformPopupOffersItsModesOnlyDuringATransform) {
  Win t;
  struct Modes : ITransformModeHost {
    int32_t m = 3;
    int32_t transformMode() const override { return m; }
    void setTransformMode(int32_t v) override { m = v; }
  } modes;
  QMenu* menu = t.w->PopupTransformMenu();
  ASSERT_EQ(menu->actions().size(), 6);
  t.w->PopupTransformMenuPopup();
  for (QAction* a : menu->actions()) {
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(a->isChecked());
  }
  TSelectTransform transformer;
  t.paper().setFreeTransformer(&transformer);
  t.w->transformModeHost = &modes;
  t.w->PopupTransformMenuPopup();
  for (QAction* a : menu->actions()) {
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(a->isChecked(), a->data().toInt() == 3);
  }
  menu->actions()[5]->trigger();
  EXPECT_EQ(modes.m, 5);
  t.w->PopupTransformMenuPopup();
  EXPECT_TRUE(menu->actions()[5]->isChecked());
  EXPECT_FALSE(menu->actions()[3]->isChecked());
  t.paper().setFreeTransformer(nullptr);
  t.w->PopupTransformMenuClick(1);  // no transform: nothing changes
  EXPECT_EQ(modes.m, 5);
}

TEST(DrawWindowHandlers, AutoScrollMovesFourPixelsForEachPixelBeyondTheMargin) {
  app();
  TStroke pen;
  TDrawWindow w(pen);
  w.resize(320, 240);
  ASSERT_TRUE(w.CreateNewPaper("t", 1600, 1200, 72, false, false));
  w.UpdateFirstView();
  w.show();
  QApplication::processEvents();
  w.ChangeZoom(36000, false);
  const auto paperX = [&] { return w.View().ViewPos2PaperPos(TPointF{100, 100}, 0); };
  EXPECT_FALSE(w.doAutoScroll({0, 100}));  // off in the profile
  w.useAutoScroll = true;
  const int32_t vw = w.View().FViewportSize.x, vh = w.View().FViewportSize.y;
  struct Case {
    QPoint pos;
    float dx, dy;  // the paper's move under a fixed view pixel
  } cases[] = {
      {{12, 100}, -16, 0}, {{0, 100}, -64, 0}, {{-40, 100}, -64, 0}, {{vw - 10, 100}, 28, 0},
      {{100, 5}, 0, -44},  {{100, vh + 3}, 0, 64}, {{-1, -1}, -64, -64},
  };
  for (const Case& c : cases) {
    const TPointF before = paperX();
    EXPECT_TRUE(w.doAutoScroll(c.pos)) << c.pos.x() << "," << c.pos.y();
    const TPointF after = paperX();
    EXPECT_NEAR(after.x - before.x, c.dx, 0.01) << c.pos.x() << "," << c.pos.y();
    EXPECT_NEAR(after.y - before.y, c.dy, 0.01) << c.pos.x() << "," << c.pos.y();
  }
  // Inside the margins nothing scrolls.
  const TPointF still = paperX();
  EXPECT_FALSE(w.doAutoScroll({16, 16}));
  EXPECT_FALSE(w.doAutoScroll({vw - 16, vh - 16}));
  EXPECT_EQ(paperX().x, still.x);
}

TEST(DrawWindowHandlers, DraggingTheRadiationRulerRecordsOneMoveAtTheRelease) {
  Win t;
  for (Win* w : {&t}) {
    TPaper& P = w->paper();
    ASSERT_TRUE(P.eventRulerAddFast(0, u"r", typeRulerRadiation, 255, sRect{80, 55, 120, 95}, false));
    ASSERT_TRUE(P.eventRulerVisible(P.getRulerMngr()->activeIndex(), true, false));
    w->w->makeRulerImage();
  }
  TPaper& P = t.paper();
  const auto* rad = dynamic_cast<const TRadiantData*>(P.getActiveRulerData());
  ASSERT_NE(rad, nullptr);
  const TPointF c0 = rad->FRulerData.pos;
  const uint64_t before = hashDoc(P);
  t.w->SetFixToolSubMode(tskRuler, true);
  const QPoint a = viewOf(t, 30, 40), m = viewOf(t, 60, 50), b = viewOf(t, 150, 120);
  t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, m, Qt::NoButton, Qt::LeftButton);
  // While dragging only the editing copy moves, and the guides show it.
  EXPECT_TRUE(t.w->isRulerEditing());
  EXPECT_EQ(rad->FRulerData.pos.x, c0.x);
  EXPECT_NEAR(rad->FTmpRulerData.pos.x, t.paperOf(m).x, 1e-3);
  t.w->grab().toImage().save("/tmp/b23shots/ruler_drag.png");
  t.mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(t.w->isRulerEditing());
  const TPointF at = t.paperOf(b);
  EXPECT_NEAR(rad->FRulerData.pos.x, at.x, 1e-3);
  EXPECT_NEAR(rad->FRulerData.pos.y, at.y, 1e-3);
  EXPECT_EQ(hashDoc(P), before);  // the pictures are untouched
  EXPECT_TRUE(P.Modified());
  // One undo step puts the centre back.
  const auto centre = [&] { return dynamic_cast<const TRadiantData*>(P.getActiveRulerData())->FRulerData.pos; };
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_TRUE(ut & udutRuler);
  EXPECT_EQ(centre().x, c0.x);
  EXPECT_EQ(centre().y, c0.y);
  EXPECT_FALSE(t.w->canUndo());
  // A hidden ruler does not move.
  ASSERT_TRUE(P.eventRulerVisible(P.getActiveRulerIndex(), false, false));
  t.drag({a, b});
  EXPECT_EQ(centre().x, c0.x);
  EXPECT_FALSE(t.w->canUndo());
}

TEST(DrawWindowHandlers, At400PercentLayerMovesGoInWholeGridStepsAndNothingMovesUnderTheNoCursor) {
  // The snap itself: 4-pixel cells at 400 %, one cell and a pixel back when not left.
  Win t;
  EXPECT_EQ(calcViewBound(*t.w, {103, 9}, true), QPoint(103, 9)) << "at 100 % nothing snaps";
  t.w->ChangeZoom(4 * 36000, false);
  struct {
    QPoint in;
    bool left;
    QPoint want;
  } cases[] = {{{103, 9}, true, {100, 8}}, {{104, 8}, true, {104, 8}}, {{103, 9}, false, {95, 3}}};
  for (const auto& c : cases) EXPECT_EQ(calcViewBound(*t.w, c.in, c.left), c.want) << c.in.x() << "," << c.in.y();

  // A drag of 6 view pixels at 400 % is 1.5 paper pixels unsnapped; on the grid it is
  // one whole pixel, and a drag of 3 within one cell moves nothing.
  Win twin;
  const uint64_t before = hashDoc(t.paper());
  t.w->SetFixToolSubMode(tskLayerDragMove, true);
  const QPoint c(t.w->width() / 2, t.w->height() / 2);
  const QPoint base(c.x() / 4 * 4, c.y() / 4 * 4);
  t.drag({base + QPoint(1, 1), base + QPoint(3, 2)});
  t.drag({base + QPoint(1, 1), base + QPoint(7, 1)});
  ASSERT_TRUE(t.w->hasState(stMoveObject));
  ASSERT_TRUE(t.w->dragMoveObjectExecute());
  ASSERT_TRUE(twin.paper().MoveLayers(1, 0, false, true));
  EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
  EXPECT_NE(hashDoc(t.paper()), before);

  // A selection over transparent pixels (of a new empty layer): inside it the cursor
  // says no, with the hint, and a press starts nothing; outside it the layers move.
  Win s;
  TPaper& p = s.paper();
  ASSERT_TRUE(s.w->createLayer(LM_STD));
  // The hint travels to the status bar as a status tip.
  struct Tips : QObject {
    std::vector<QString> seen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::StatusTip) seen.push_back(static_cast<QStatusTipEvent*>(e)->tip());
      return false;
    }
  } tips;
  s.w->installEventFilter(&tips);
  std::vector<QString>& hints = tips.seen;
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{130, 105}, TPointF{190, 145}, matNew, false));
  s.w->SetFixToolSubMode(tskLayerDragMove, true);
  const QPoint empty = viewOf(s, 160, 125), outside = viewOf(s, 20, 20);
  EXPECT_EQ(dragCursor(*s.w, empty), TDrawWindow::kCursorNoTool);
  EXPECT_EQ(dragCursor(*s.w, outside), kCursorMove);
  s.hover(empty);
  EXPECT_EQ(s.w->cursorNumber(), TDrawWindow::kCursorNoTool);
  ASSERT_FALSE(hints.empty());
  EXPECT_FALSE(hints.back().isEmpty());
  s.hover(outside);
  EXPECT_TRUE(hints.back().isEmpty()) << "the hint goes with the cursor";
  const uint64_t sBefore = hashDoc(p);
  s.drag({empty, empty + QPoint(12, 7)});
  EXPECT_FALSE(s.w->hasState(stMoveObject));
  EXPECT_EQ(hashDoc(p), sBefore);
  // Locked layers say no everywhere.
  p.getLayerData(p.ActiveLayer())->writeLocked(true);
  ASSERT_TRUE(p.ActiveLayerIsLocked());
  EXPECT_EQ(dragCursor(*s.w, outside), TDrawWindow::kCursorNoTool);
  const uint64_t locked = hashDoc(p);
  s.drag({outside, outside + QPoint(12, 7)});
  EXPECT_FALSE(s.w->hasState(stMoveObject));
  EXPECT_EQ(hashDoc(p), locked);
}

TEST(DrawWindowHandlers, TheCropDragCutsThePaperToItsBoxInOneUndoStep) {
  struct Case {
    TPointF from, to;
    Qt::KeyboardModifiers mods;
    sBox want;  // the paper's part kept (x, y) and the new size
  } cases[] = {
      {{20, 10}, {120, 90}, Qt::NoModifier, {20, 10, 100, 80}},
      {{120, 90}, {20, 10}, Qt::NoModifier, {20, 10, 100, 80}},   // dragged back up
      {{20, 10}, {80, 30}, Qt::ShiftModifier, {20, 10, 60, 60}},   // square: the larger side wins
      {{150, 100}, {250, 200}, Qt::NoModifier, {150, 100, 50, 50}},  // clipped to the paper
      {{150, 100}, {250, 200}, Qt::AltModifier, {150, 100, 100, 100}},  // the crop key keeps the box
  };
  for (const Case& c : cases) {
    Win t;
    TPaper& p = t.paper();
    const uint64_t before = hashDoc(p);
    t.w->SetFixToolSubMode(tskTrim, true);
    t.drag({viewOf(t, c.from.x, c.from.y), viewOf(t, (c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2),
            viewOf(t, c.to.x, c.to.y)},
           c.mods);
    EXPECT_EQ(p.PaperSize().x, c.want.w) << c.from.x << "," << c.from.y;
    EXPECT_EQ(p.PaperSize().y, c.want.h) << c.from.x << "," << c.from.y;
    EXPECT_TRUE(t.w->posList().empty());
    // The frame drawn at paper (40, 30)-(120, 100) lands at its place in the kept box.
    Win twin;
    ASSERT_TRUE(twin.paper().eventEditCrop2(twin.paper().FlowImage(), 0, c.want, true, 1));
    EXPECT_EQ(hashDoc(p), hashDoc(twin.paper()));
    udUpdateType ut = 0;
    ASSERT_TRUE(t.w->Undo(ut));
    EXPECT_EQ(hashDoc(p), before);
    EXPECT_EQ(p.PaperSize().x, 200);
  }
  // A click without a box crops nothing, and no gradient is laid by a click; either
  // marks the document touched, as every drop of a drag tool does.
  for (TToolSubKind k : {tskTrim, tskGradient}) {
    Win t;
    const uint64_t before = hashDoc(t.paper());
    t.w->SetFixToolSubMode(k, true);
    t.click(viewOf(t, 30, 30));
    EXPECT_EQ(hashDoc(t.paper()), before) << k;
    EXPECT_FALSE(t.w->canUndo()) << k;
    EXPECT_TRUE(t.paper().Modified()) << k;
  }
}

namespace {

// The zoom that fits a paper of w x h into the viewport with 12 pixels of margin each
// side, at most 100 % unless zin.
int32_t fittedScale(const TViewGeometry& v, int64_t w, int64_t h, bool zin) {
  const int64_t aw = v.FViewportSize.x - 24, ah = v.FViewportSize.y - 24;
  int64_t n = ah, d = h;
  if (ah * w > aw * h) {
    n = aw;
    d = w;
  }
  if (!zin && d < n) n = d = 1;
  return int32_t(n * 36000 / d);
}

}  // namespace

// Crops by drag and by the selection, and the canvas and image size commands.
TEST(DrawWindowHandlers, ANewPaperSizeFitsTheViewByTheAutoSizeFlagsAndCentresThePaper) {
  const struct {
    uint32_t flags;
    bool fitted, zin;
  } cases[] = {
      {0, false, true},  // auto size off: the zoom stays
      {1, true, true},   // fitted, zooming in
      {3, false, true},  // only while an event file plays
      {5, true, false},  // fitted, never above 100 %
  };
  for (const auto& c : cases)
    for (int how = 0; how < 4; ++how) {
      SCOPED_TRACE(testing::Message() << "flags " << c.flags << " way " << how);
      Win t;
      TPaper& p = t.paper();
      t.w->EnbAutoSize = c.flags;
      const int32_t scale0 = t.w->View().FViewScale;
      if (how == 0) {
        t.w->SetFixToolSubMode(tskTrim, true);
        t.drag({viewOf(t, 40, 30), viewOf(t, 70, 50), viewOf(t, 100, 70)});
      } else if (how == 1) {
        ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{40, 30}, TPointF{99, 69}, matNew, false));
        ASSERT_TRUE(t.w->doCrop());
      } else if (how == 2) {
        ASSERT_TRUE(t.w->resizePaper(60, 40, 4));
      } else {
        ASSERT_TRUE(t.w->changeReso(60, 40, p.PaperDPI()));
      }
      ASSERT_EQ(p.PaperSize().x, 60);
      ASSERT_EQ(p.PaperSize().y, 40);
      const TViewGeometry& v = t.w->View();
      EXPECT_EQ(v.FViewScale, c.fitted ? fittedScale(v, 60, 40, c.zin) : scale0);
      const TPointF m = v.PaperPos2ViewPos(TPointF{30, 20}, 0);
      EXPECT_NEAR(m.x, v.FViewportSize.x / 2.0, 1.0);
      EXPECT_NEAR(m.y, v.FViewportSize.y / 2.0, 1.0);
      EXPECT_TRUE(p.Modified());
      udUpdateType ut = 0;
      const int32_t scaleCut = v.FViewScale;
      ASSERT_TRUE(t.w->Undo(ut));
      EXPECT_EQ(p.PaperSize().x, 200);
      // Undo refits by the same flags; without them the zoom stays.
      EXPECT_EQ(v.FViewScale, c.fitted ? fittedScale(v, 200, 150, c.zin) : scaleCut);
      ASSERT_TRUE(t.w->Redo(ut));
      EXPECT_EQ(v.FViewScale, c.fitted ? fittedScale(v, 60, 40, c.zin) : scaleCut);
    }
}

// A canvas or image size change refused (here its event cannot be written) leaves the
// document as it was, and the window shows it: taking the change back sized the merged
// picture anew and blank, and the window showed nothing until the next edit.
TEST(DrawWindowHandlers, ARefusedSizeChangeStillShowsThePicture) {
  const auto merged = [](TPaper& p) {
    std::vector<uint32_t> v;
    TTC* t = p.GetMergedImage(0);
    if (!t || !t->isEnable()) return v;
    for (int32_t y = 0; y < t->height(); ++y)
      for (int32_t x = 0; x < t->width(); ++x) v.push_back(*static_cast<uint32_t*>(t->seek(x, y)));
    return v;
  };
  for (const bool history : {true, false})
    for (const bool resample : {false, true}) {
      SCOPED_TRACE(testing::Message() << (resample ? "image size" : "canvas size") << (history ? "" : ", in place"));
      Win t;
      TPaper& p = t.paper();
      if (!history) { ASSERT_TRUE(p.getUndoMngr()->changeLimit(0, 0)); }
      const std::vector<uint32_t> before = merged(p);
      ASSERT_EQ(before.size(), 200u * 150u);
      ASSERT_EQ(before[60 * 200 + 45], 0xFF2050C0u);  // the frame
      // The current segment filled to its last bytes, and no new one to be had.
      CEventRecorder& r = *p.getEventRecorder();
      ASSERT_TRUE(r.isRecording());
      const uint32_t unit = r.getUnitLength();
      std::vector<uint8_t> pad(unit);
      const uint32_t at = r.CurLength();
      ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
      const uint32_t overhead = r.CurLength() - at - 100;
      if (unit - r.CurLength() % unit < overhead + 8) { ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100)); }
      ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), unit - r.CurLength() % unit - overhead - 2));
      r.failSegmentsAfter(0);
      CCountingNotice told;
      EXPECT_FALSE(resample ? t.w->changeReso(100, 75, p.PaperDPI()) : t.w->resizePaper(100, 70, 4));
      r.failSegmentsAfter(-1);
      EXPECT_EQ(p.PaperSize().x, 200);
      EXPECT_TRUE(merged(p) == before) << "the picture shown is not the document";
    }
}

TEST(DrawWindowHandlers, TheCropBoxFollowsTheGridAndCutsTheBoxItShows) {
  Win t, twin;
  t.w->setGridVisible(true);
  t.w->bSnap = true;
  t.w->FSnapType = TDrawWindow::sntSnapGrid;
  t.w->gridSize = {16, 16};
  t.w->SetFixToolSubMode(tskTrim, true);
  // Tolerance max(min(16 / 4, 5), 5 / 1) = 5: (18, 13) goes to (16, 16), (97, 66) to (96, 64).
  t.mouse(QEvent::MouseButtonPress, viewOf(t, 18, 13), Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, viewOf(t, 60, 40), Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, viewOf(t, 97, 66), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(t.w->posList().size(), 4u);
  const TPointF want[4] = {{16, 16}, {96, 16}, {96, 64}, {16, 64}};
  for (size_t i = 0; i < 4; ++i) {
    const TPointF got = t.paperOf(t.w->posList()[i]);
    EXPECT_NEAR(got.x, want[i].x, 0.5) << i;
    EXPECT_NEAR(got.y, want[i].y, 0.5) << i;
  }
  t.mouse(QEvent::MouseButtonRelease, viewOf(t, 97, 66), Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(twin.paper().eventEditCrop2(twin.paper().FlowImage(), 0, sBox{16, 16, 80, 48}, true, 1));
  EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
}

TEST(DrawWindowHandlers, CropAndGradientRefuseLockedLayersWithTheUnavailableCursor) {
  for (TToolSubKind k : {tskTrim, tskGradient}) {
    Win t;
    TPaper& p = t.paper();
    ASSERT_TRUE(p.EventMultipleLayersLocked({p.ActiveLayer()}, true, false));
    t.w->SetFixToolSubMode(k, true);
    const QPoint a = viewOf(t, 30, 30), b = viewOf(t, 120, 90);
    EXPECT_EQ(dragCursor(*t.w, a), TDrawWindow::kCursorNoTool) << k;
    t.hover(a);
    EXPECT_EQ(t.w->cursorNumber(), TDrawWindow::kCursorNoTool) << k;
    t.w->setModified(false);
    const uint64_t before = hashDoc(p);
    t.drag({a, (a + b) / 2, b});
    EXPECT_EQ(hashDoc(p), before) << k;
    EXPECT_EQ(p.PaperSize().x, 200) << k;
    EXPECT_FALSE(t.w->canUndo()) << k;
    EXPECT_FALSE(p.Modified()) << "a refused press is no drop " << k;
    // Unlocked, the same tool takes the press again.
    ASSERT_TRUE(p.EventMultipleLayersLocked({p.ActiveLayer()}, false, false));
    EXPECT_NE(dragCursor(*t.w, a), TDrawWindow::kCursorNoTool) << k;
  }
}

TEST(DrawWindowHandlers, WithClickSelectAPressMovesTheTopmostLayerShowingAPixelThere) {
  for (TToolSubKind k : {tskLayerDragMove, tskLayerDragMoveWithSelection}) {
    SCOPED_TRACE(k);
    Win t, twin;
    for (Win* w : {&t, &twin}) {
      TPaper& q = w->paper();
      ASSERT_TRUE(w->w->createLayer(LM_STD));
      q.eventFillRect(q.FlowImage(), q.ActiveLayer(), TPointF{150, 110}, TPointF{170, 130}, false, false);
      q.EventLayerActive(q.FlowImage(), 0, emLayerImage);
    }
    TPaper& p = t.paper();
    t.w->layerMoveClickSelect = true;
    t.w->SetFixToolSubMode(k, true);
    t.drag({viewOf(t, 160, 120), viewOf(t, 165, 122), viewOf(t, 170, 125)});
    EXPECT_EQ(p.ActiveLayer(), 1) << "the press picked the top layer";
    ASSERT_TRUE(t.w->dragMoveObjectExecute());
    twin.paper().EventLayerActive(twin.paper().FlowImage(), 1, emLayerImage);
    ASSERT_TRUE(twin.paper().MoveLayers(10, 5, k == tskLayerDragMoveWithSelection, true));
    EXPECT_EQ(hashDoc(p), hashDoc(twin.paper()));
    // Where no visible layer shows a pixel the press moves nothing.
    p.getLayerData(0)->setVisible(false);
    const uint64_t before = hashDoc(p);
    t.drag({viewOf(t, 20, 20), viewOf(t, 40, 30)});
    EXPECT_FALSE(t.w->hasState(stMoveObject));
    EXPECT_EQ(hashDoc(p), before);
  }
}

TEST(DrawWindowHandlers, LayersAndTheSelectionMoveTogetherAsOneRecordedStep) {
  Win t, twin;
  for (Win* w : {&t, &twin}) {
    TPaper& p = w->paper();
    ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{35, 25}, TPointF{125, 105}, matNew, false));
  }
  TPaper& p = t.paper();
  const uint64_t before = hashDoc(p);
  const TPoint org = p.getActiveMaskData()->viewPosition();
  t.w->SetFixToolSubMode(tskLayerDragMoveWithSelection, true);
  // A drag of (10, 5) and a nudge to the right: the selection follows on the screen,
  // nothing is recorded yet.
  t.drag({viewOf(t, 60, 60), viewOf(t, 65, 62), viewOf(t, 70, 65)});
  t.key(Qt::Key_Right);
  ASSERT_TRUE(t.w->hasState(stMoveObject));
  EXPECT_EQ(p.getActiveMaskData()->viewPosition(), (TPoint{org.x - 11, org.y - 5}));
  EXPECT_FALSE(p.CanLayerUndo(0));
  // Escape puts everything back.
  t.key(Qt::Key_Escape);
  EXPECT_EQ(p.getActiveMaskData()->viewPosition(), org);
  EXPECT_EQ(hashDoc(p), before);
  // Again, committed: one step that moves the layers and the selection alike.
  t.drag({viewOf(t, 60, 60), viewOf(t, 70, 65)});
  t.key(Qt::Key_Right);
  ASSERT_TRUE(t.w->dragMoveObjectExecute());
  ASSERT_TRUE(twin.paper().MoveLayers(11, 5, true, true));
  EXPECT_EQ(hashDoc(p), hashDoc(twin.paper()));
  EXPECT_EQ(p.getActiveMaskData()->viewPosition(), twin.paper().getActiveMaskData()->viewPosition());
  EXPECT_NE(hashDoc(p), before);
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(hashDoc(p), before);
  EXPECT_FALSE(t.w->canUndo());
}

// Random runs of the crop (free, on the grid, growing with the crop key, and clicks),
// boxes filled and selected on the grid and on a perspective ruler's plane, gradients,
// and layer moves that pick their layer by the press. Every change is one undo step:
// undoing walks back through the states seen live, redoing returns to the end, and the
// recording replays to the same document.
TEST(DrawWindowHandlers, RandomCropBoxAndMoveRunsUndoRedoAndReplayToTheLiveStates) {
  for (uint32_t seed : {3u, 77u, 2024u}) {
    SCOPED_TRACE(seed);
    // A fresh paper whose every change is recorded; the fixture lends its event helpers.
    Win t;
    TStroke pen;
    pen.SetDrawColor(0xFF2050C0u);
    std::unique_ptr<TDrawWindow> fresh = zvtest::openWindow(pen, 320, 240);
    fresh->ChangeZoom(36000, false);
    fresh->brushGhost = false;
    t.w.swap(fresh);
    fresh.reset();
    TPaper& p = t.paper();
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    ASSERT_TRUE(t.w->createLayer(LM_STD));
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), p.ActiveLayer(), TPointF{20, 20}, TPointF{60, 50}, true, true));
    ASSERT_TRUE(p.eventRulerActivate(3, true, false));  // the one-point perspective
    t.w->layerMoveClickSelect = true;
    t.w->gridSize = {16, 16};
    t.w->setGridVisible(true);
    // Which layer is active is the press's choice: each state is looked at with the
    // top layer active.
    const auto look = [](TPaper& q) {
      q.EventLayerActive(q.FlowImage(), q.getLayerCount() - 1, emLayerImage);
      return hashDoc(q);
    };
    std::vector<uint64_t> states{look(p)};
    const auto at = [&](float fx, float fy) {
      const sSize s = p.PaperSize();
      return viewOf(t, fx * float(s.x), fy * float(s.y));
    };
    const auto randomDrag = [&](Qt::KeyboardModifiers m) {
      const QPoint a = at(0.05f + 0.4f * float(pick(100)) / 100, 0.05f + 0.4f * float(pick(100)) / 100);
      const QPoint b = at(0.5f + 0.45f * float(pick(100)) / 100, 0.5f + 0.45f * float(pick(100)) / 100);
      t.drag(pick(2) ? std::vector<QPoint>{a, (a + b) / 2, b} : std::vector<QPoint>{b, (a + b) / 2, a}, m);
    };
    for (int step = 0; step < 14; ++step) {
      const int what = pick(7);
      SCOPED_TRACE(testing::Message() << "step " << step << " kind " << what);
      t.w->bSnap = pick(3) != 0;
      t.w->FSnapType = pick(2) ? TDrawWindow::sntSnapGrid : TDrawWindow::sntSnapRuler;
      switch (what) {
        case 0:  // the crop, kept in bounds or growing the paper with the crop key
          if (p.PaperSize().x < 48 || p.PaperSize().y < 48) {
            t.w->SetFixToolSubMode(tskTrim, true);
            t.drag({at(0.5f, 0.5f), at(0.7f, 0.6f), at(1.6f, 1.5f)}, Qt::AltModifier);
          } else {
            t.w->SetFixToolSubMode(tskTrim, true);
            randomDrag(pick(3) == 0 ? Qt::AltModifier : Qt::NoModifier);
          }
          break;
        case 1:
          t.w->SetFixToolSubMode(tskFillRectangle, true);
          randomDrag(pick(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
          break;
        case 2:
          t.w->SetFixToolSubMode(tskSelectRectangle, true);
          randomDrag(pick(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
          break;
        case 3:
          t.w->SetFixToolSubMode(tskGradient, true);
          randomDrag(Qt::NoModifier);
          break;
        case 4:
        case 5:
          t.w->SetFixToolSubMode(what == 4 ? tskLayerDragMove : tskLayerDragMoveWithSelection, true);
          randomDrag(Qt::NoModifier);
          if (pick(2)) t.key(Qt::Key_Right);
          t.w->dragMoveObjectExecute();
          break;
        case 6:  // clicks of the crop and the gradient change nothing
          t.w->SetFixToolSubMode(pick(2) ? tskTrim : tskGradient, true);
          t.click(at(0.3f, 0.3f));
          break;
      }
      ASSERT_FALSE(t.w->hasState(stMoveObject));
      const uint64_t h = look(p);
      if (h != states.back()) states.push_back(h);
    }
    const uint64_t live = states.back();
    zvtest::replayRecording(p, [&](TPaper& out) { EXPECT_EQ(look(out), live); });
    udUpdateType ut = 0;
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(t.w->Undo(ut));
      EXPECT_EQ(look(p), states[i - 1]) << "undo back to state " << i - 1;
    }
    for (size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(t.w->Redo(ut));
      EXPECT_EQ(look(p), states[i]) << "redo to state " << i;
    }
  }
}

// With a selection over pixels the arrows of the move tool nudge the selected pixels,
// as a drag of the same offset does, and the nudges end as one step.
TEST(DrawWindowHandlers, ArrowsMoveTheSelectedPixelsLikeADrag) {
  Win t, twin;
  for (Win* w : {&t, &twin}) {
    TPaper& q = w->paper();
    ASSERT_TRUE(q.eventSelectRect(q.FlowImage(), 0, TPointF{35, 25}, TPointF{65, 55}, matNew, false));
    w->w->SetFixToolSubMode(tskLayerDragMove, true);
  }
  const uint64_t before = hashDoc(t.paper());
  t.key(Qt::Key_Right);
  t.key(Qt::Key_Right);
  t.key(Qt::Key_Down);
  ASSERT_TRUE(t.w->hasState(stMoveObject));
  t.key(Qt::Key_Return);
  twin.drag({viewOf(twin, 50, 40), viewOf(twin, 51, 40), viewOf(twin, 52, 41)});
  twin.key(Qt::Key_Return);
  EXPECT_NE(hashDoc(t.paper()), before);
  EXPECT_EQ(hashDoc(t.paper()), hashDoc(twin.paper()));
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(hashDoc(t.paper()), before);
  EXPECT_FALSE(t.w->canUndo());
  // Over a selection without pixels the arrows move nothing.
  Win e;
  TPaper& p = e.paper();
  ASSERT_TRUE(e.w->createLayer(LM_STD));
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{130, 105}, TPointF{190, 145}, matNew, false));
  e.w->SetFixToolSubMode(tskLayerDragMove, true);
  e.key(Qt::Key_Left);
  EXPECT_FALSE(e.w->hasState(stMoveObject));
}

}  // namespace zvt_docwindow_DrawWindowHandlers_test
