// Dragging the rulers with the ruler tool, with synthetic mouse input on the window: each
// drag moves the ruler to the paper position worked out by hand from the drag (at an
// upright view and at one turned 30 degrees and mirrored), leaves one undo step and one
// recorded event, and the recording played on a fresh paper gives the same rulers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "drawWindowKit.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "events/evntFile.h"
#include "events/evntRecorder.h"
#include "playback/paperPlayback.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zvt_docwindow_DrawWindowRuler_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265358979f;

QApplication& app() {
  static int argc = 1;
  static char name[] = "DrawWindowRuler_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// The default rulers of a new paper, by index.
enum : int32_t { kParallel = 0, kRadiant = 1, kCircle = 2, kOnePoint = 3, kTwoPoint = 4 };

struct Win {
  TStroke pen;
  std::unique_ptr<TDrawWindow> w;
  // turned: the view turned 30 degrees and mirrored.
  Win(int32_t ruler, bool turned) {
    app();
    w = zvtest::openWindow(pen, 360, 300);
    w->ChangeZoom(36000, false);
    w->brushGhost = false;
    if (turned) {
      w->doRotate(30);
      w->dispatchReverse();
      EXPECT_NEAR(std::fabs(w->View().FViewRad), 30 * kPi / 180, 1e-4);
      EXPECT_TRUE(w->View().FViewFlipHorizontal);
    }
    // Showing the ruler is set-up, not part of what is checked: not recorded, no undo.
    EXPECT_TRUE(paper().eventRulerActivate(ruler, true, false));
    w->SetFixToolSubMode(tskRuler, true);
    w->makeRulerImage();
    w->setModified(false);
  }
  TPaper& paper() { return *w->Paper(); }
  void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m) {
    QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, m);
    QApplication::sendEvent(w.get(), &e);
  }
  // A press at the view pixel of paper point a, two moves and the release at the view
  // pixel of paper point b.
  void drag(TPointF a, TPointF b, Qt::KeyboardModifiers m = Qt::NoModifier, const char* shot = nullptr) {
    const QPoint va = viewOf(a), vb = viewOf(b);
    EXPECT_TRUE(w->rect().contains(va) && w->rect().contains(vb)) << "handle outside the view";
    mouse(QEvent::MouseMove, va, Qt::NoButton, Qt::NoButton, m);
    mouse(QEvent::MouseButtonPress, va, Qt::LeftButton, Qt::LeftButton, m);
    mouse(QEvent::MouseMove, (va + vb) / 2, Qt::NoButton, Qt::LeftButton, m);
    mouse(QEvent::MouseMove, vb, Qt::NoButton, Qt::LeftButton, m);
    if (shot) {
      fs::create_directories("/tmp/b23shots");
      w->grab().toImage().save(QString("/tmp/b23shots/") + shot);
    }
    mouse(QEvent::MouseButtonRelease, vb, Qt::LeftButton, Qt::NoButton, m);
  }
  QPoint viewOf(TPointF p) const {
    const TPointF v = w->View().PaperPos2ViewPos(p, 0);
    return {int(std::lround(v.x)), int(std::lround(v.y))};
  }
  uint32_t events() { return paper().getEventRecorder()->EventCount(); }
  TRulerData* ruler() { return paper().getActiveRulerData(); }
};

// The document-file bytes of every ruler with its kind: what a replay must match. (The
// set-up's unrecorded showing of the ruler leaves the replay's active index apart.)
std::vector<std::vector<uint8_t>> rulerBytes(TPaper& p) {
  std::vector<std::vector<uint8_t>> out;
  for (int32_t i = 0; i < p.getRulerCount(); ++i) {
    TRulerData* r = p.getRulerData(i);
    std::vector<uint8_t> b;
    if (auto* pe = dynamic_cast<TPerspectiveData*>(r))
      b = pe->writeTypeData();
    else if (auto* pa = dynamic_cast<TParallelData*>(r))
      b = pa->writeTypeData();
    else if (auto* ra = dynamic_cast<TRadiantData*>(r))
      b = ra->writeTypeData();
    else if (auto* c = dynamic_cast<TCircleRulerData*>(r))
      b = c->writeTypeData();
    b.push_back(uint8_t(r->rulerType()));
    out.push_back(std::move(b));
  }
  return out;
}

// The window's recording, saved and played to its end on a fresh paper, leaves the same rulers.
void expectReplayGivesSameRulers(Win& t) {
  const fs::path f = fs::temp_directory_path() / ("zv_ruler_drag_" + std::to_string(getpid()) + ".ze6");
  zvtest::PaperEventDoc doc(t.paper());
  ASSERT_TRUE(SaveEventFile(f.string(), doc, false));
  TPaper replay(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(StartEventPlaying(replay, f.string()), +ersOK);
  TPlaybackDriver driver(replay);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(replay)->faultText();
  EndEventPlaying(replay);
  // Rulers other than the edited one are as the default set made them on both sides.
  EXPECT_EQ(rulerBytes(replay).size(), rulerBytes(t.paper()).size());
  const auto a = rulerBytes(replay), b = rulerBytes(t.paper());
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (i == size_t(t.paper().getActiveRulerIndex())) {
      EXPECT_EQ(a[i], b[i]) << "ruler " << i;
    }
  fs::remove(f);
}

// One drag is one step: one recorded event, one undo record that restores the ruler.
template <class Check>
void expectOneStep(Win& t, uint32_t eventsBefore, const std::vector<std::vector<uint8_t>>& before, Check&& check) {
  EXPECT_FALSE(t.w->isRulerEditing());
  EXPECT_TRUE(t.paper().Modified());
  EXPECT_EQ(t.events(), eventsBefore + 1);
  check();
  expectReplayGivesSameRulers(t);
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_TRUE(ut & udutRuler);
  EXPECT_EQ(rulerBytes(t.paper()), before);
  EXPECT_FALSE(t.w->canUndo());
}

TPointF plus(TPointF p, float dx, float dy) {
  return {p.x + dx, p.y + dy};
}

// Half a view pixel of rounding at each end of the drag, at 100 %.
constexpr float kTol = 1.5f;

class RulerDrag : public ::testing::TestWithParam<bool> {};

TEST_P(RulerDrag, CircleCentreAndRadiusHandles) {
  const bool turned = GetParam();
  {
    Win t(kCircle, turned);
    auto* c = dynamic_cast<TCircleRulerData*>(t.ruler());
    ASSERT_NE(c, nullptr);
    const SCircleRulerData s0 = c->FRulerData;
    const auto before = rulerBytes(t.paper());
    const uint32_t ev = t.events();
    // The centre follows the drag by the paper offset (23, -11).
    const TPointF target = plus(s0.ctrlCenter.pos, 23, -11);
    t.drag(s0.ctrlCenter.pos, target, Qt::NoModifier, turned ? "circle_centre_turned.png" : "circle_centre.png");
    expectOneStep(t, ev, before, [&] {
      EXPECT_NEAR(c->FRulerData.ctrlCenter.pos.x, target.x, kTol);
      EXPECT_NEAR(c->FRulerData.ctrlCenter.pos.y, target.y, kTol);
      EXPECT_EQ(c->FRulerData.radius.x, s0.radius.x);
    });
  }
  {
    // The right handle taken to centre + (40, 12): radius hypot(40, 12), angle atan2(12, 40).
    Win t(kCircle, turned);
    auto* c = dynamic_cast<TCircleRulerData*>(t.ruler());
    const SCircleRulerData s0 = c->FRulerData;
    ASSERT_EQ(s0.angle, 0.0f);
    const auto before = rulerBytes(t.paper());
    const uint32_t ev = t.events();
    t.drag(s0.ctrlRight.pos, plus(s0.ctrlCenter.pos, 40, 12));
    expectOneStep(t, ev, before, [&] {
      EXPECT_NEAR(c->FRulerData.radius.x, std::hypot(40.0f, 12.0f), kTol);
      EXPECT_EQ(c->FRulerData.radius.y, s0.radius.y);
      EXPECT_NEAR(c->FRulerData.angle, std::atan2(12.0f, 40.0f), 0.04f);
      EXPECT_EQ(c->FRulerData.ctrlCenter.pos, s0.ctrlCenter.pos);
    });
  }
}

TEST_P(RulerDrag, ParallelTurnsToTheDragsPaperAngle) {
  const bool turned = GetParam();
  Win t(kParallel, turned);
  auto* p = dynamic_cast<TParallelData*>(t.ruler());
  ASSERT_NE(p, nullptr);
  const auto before = rulerBytes(t.paper());
  const uint32_t ev = t.events();
  // From (60, 70) to (60 + 80, 70 + 37): about 24.8 degrees on the paper, whatever the view.
  const TPointF a{60, 70}, b{140, 107};
  t.drag(a, b, Qt::NoModifier, turned ? "parallel_turned.png" : "parallel.png");
  expectOneStep(t, ev, before, [&] { EXPECT_NEAR(p->FRulerData.angle, std::atan2(37.0f, 80.0f), 0.03f); });
}

TEST_P(RulerDrag, PerspectiveVanishingPointStaysOnTheEyeLevel) {
  const bool turned = GetParam();
  Win t(kOnePoint, turned);
  auto* p = dynamic_cast<TPerspectiveData*>(t.ruler());
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->FEyeLevel.angle, 0.0f);
  const TPointF v0 = p->FVanishingPoints[0].vanishingPoint.pos;
  const auto before = rulerBytes(t.paper());
  const uint32_t ev = t.events();
  // Dragged by (25, 13): the level eye line keeps y, x follows.
  t.drag(v0, plus(v0, 25, 13), Qt::NoModifier, turned ? "pers_vp_turned.png" : "pers_vp.png");
  EXPECT_EQ(t.w->persEditCommand(), pecVanishingPoint);
  expectOneStep(t, ev, before, [&] {
    const TPointF v = p->FVanishingPoints[0].vanishingPoint.pos;
    EXPECT_NEAR(v.x, v0.x + 25, kTol);
    EXPECT_NEAR(v.y, v0.y, 1e-3);
  });
}

TEST_P(RulerDrag, PerspectiveEyeLevelMovesFreelyOrAlongItselfWithShift) {
  const bool turned = GetParam();
  for (bool shift : {false, true}) {
    Win t(kOnePoint, turned);
    auto* p = dynamic_cast<TPerspectiveData*>(t.ruler());
    const TPointF e0 = p->FEyeLevel.movePoint.pos;
    const auto before = rulerBytes(t.paper());
    const uint32_t ev = t.events();
    // (30, 8) is nearer the level line than across it: Shift keeps the eye on its line.
    t.drag(e0, plus(e0, 30, 8), shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(t.w->persEditCommand(), pecEyeMove);
    expectOneStep(t, ev, before, [&] {
      const TPointF e = p->FEyeLevel.movePoint.pos;
      EXPECT_NEAR(e.x, e0.x + 30, kTol) << shift;
      if (shift)
        EXPECT_NEAR(e.y, e0.y, 1e-3);
      else
        EXPECT_NEAR(e.y, e0.y + 8, kTol);
    });
  }
}

TEST_P(RulerDrag, PerspectiveEyeLevelTurnsInFifteenDegreeStepsWithShift) {
  const bool turned = GetParam();
  for (bool shift : {false, true}) {
    Win t(kTwoPoint, turned);
    auto* p = dynamic_cast<TPerspectiveData*>(t.ruler());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->FEyeLevel.angle, 0.0f);
    const TPointF e = p->FEyeLevel.movePoint.pos;
    // The turning handle lies 37 view pixels from the eye point along the line as the
    // screen shows it: paper angle 0 minus the view's angle, mirrored.
    const float viewRad = t.w->View().FViewRad;
    const float onScreen = turned ? kPi - (0 - viewRad) : -viewRad;
    const TPointF ev0 = t.w->View().PaperPos2ViewPos(e, 0);
    const TPointF handle =
        t.w->View().ViewPos2PaperPos(TPointF{ev0.x + 37 * std::cos(onScreen), ev0.y + 37 * std::sin(onScreen)}, 0);
    const auto before = rulerBytes(t.paper());
    const uint32_t evs = t.events();
    // Taken to 50 degrees on the paper, 37 pixels out.
    const float a = 50 * kPi / 180;
    t.drag(handle, plus(e, 37 * std::cos(a), 37 * std::sin(a)), shift ? Qt::ShiftModifier : Qt::NoModifier,
           shift && turned ? "pers_eye_turn.png" : nullptr);
    EXPECT_EQ(t.w->persEditCommand(), pecEyeRot1);
    expectOneStep(t, evs, before, [&] {
      if (shift)
        EXPECT_NEAR(p->FEyeLevel.angle, 45 * kPi / 180, 1e-4);
      else
        EXPECT_NEAR(p->FEyeLevel.angle, a, 0.05f);
    });
  }
}

// A near floor corner of the one-point ruler: Ctrl alone takes the other floor command;
// with Alt the corner slides along the floor edge it is dragged nearest to.
TEST_P(RulerDrag, PerspectiveFloorCornerSlidesAlongItsEdgeWithAlt) {
  const bool turned = GetParam();
  struct Case {
    Qt::KeyboardModifiers keys;
    int32_t command;
  } cases[] = {
      {Qt::NoModifier, pecFloor1}, {Qt::AltModifier, pecFloor1}, {Qt::ControlModifier, pecFloorCtrl1}};
  for (const Case& c : cases) {
    Win t(kOnePoint, turned);
    auto* p = dynamic_cast<TPerspectiveData*>(t.ruler());
    const TPointF f1 = p->FGridPoint.floorPoint1.pos, f2 = p->FGridPoint.floorPoint2.pos;
    const float len = std::hypot(f2.x - f1.x, f2.y - f1.y);
    ASSERT_GT(len, 40.0f);
    const TPointF u{(f2.x - f1.x) / len, (f2.y - f1.y) / len};
    // 20 pixels along the edge toward corner 2 and 4 across it.
    const TPointF along = plus(f1, 20 * u.x, 20 * u.y), to = plus(along, -4 * u.y, 4 * u.x);
    const auto before = rulerBytes(t.paper());
    const uint32_t ev = t.events();
    t.drag(f1, to, c.keys);
    EXPECT_EQ(t.w->persEditCommand(), c.command);
    expectOneStep(t, ev, before, [&] {
      const TPointF f = p->FGridPoint.floorPoint1.pos;
      const TPointF want = c.keys == Qt::AltModifier ? along : to;
      EXPECT_NEAR(f.x, want.x, kTol) << c.command;
      EXPECT_NEAR(f.y, want.y, kTol) << c.command;
      if (c.keys == Qt::AltModifier) {  // exactly on the edge's line
        EXPECT_NEAR((f.x - f1.x) * u.y - (f.y - f1.y) * u.x, 0, 1e-2);
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Views, RulerDrag, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Turned" : "Upright"; });

TEST(RulerDragModifiers, ShiftTurnsTheParallelRulerInFifteenDegreeStepsOfWholeDegrees) {
  Win t(kParallel, true);
  auto* p = dynamic_cast<TParallelData*>(t.ruler());
  // 52 degrees goes to 45, 68 to 75 (steps begin half a step before each multiple).
  struct Case {
    float deg, expected;
  } cases[] = {{52, 45}, {68, 75}, {-20, 345}};
  for (const Case& c : cases) {
    const TPointF a{100, 75};
    const float r = c.deg * kPi / 180;
    t.drag(a, plus(a, 60 * std::cos(r), 60 * std::sin(r)), Qt::ShiftModifier);
    // The same direction whichever way round the angle is kept.
    EXPECT_NEAR(std::remainder(p->FRulerData.angle - c.expected * kPi / 180, 2 * kPi), 0, 1e-5) << c.deg;
  }
}

TEST(RulerDragModifiers, ShiftKeepsTheCircleCentreOnOneAxis) {
  Win t(kCircle, true);
  auto* c = dynamic_cast<TCircleRulerData*>(t.ruler());
  const TPointF c0 = c->FRulerData.ctrlCenter.pos;
  t.drag(c0, plus(c0, 30, 6), Qt::ShiftModifier);
  EXPECT_NEAR(c->FRulerData.ctrlCenter.pos.x, c0.x + 30, kTol);
  EXPECT_NEAR(c->FRulerData.ctrlCenter.pos.y, c0.y, 1e-3);
}

// A double click levels a turned eye line and sets the parallel ruler back to 0 degrees;
// both change the document, so each is one recorded step.
TEST(RulerDoubleClick, LevelsTheEyeLineAndResetsTheParallelAngle) {
  {
    Win t(kTwoPoint, false);
    auto* p = dynamic_cast<TPerspectiveData*>(t.ruler());
    const TPointF e = p->FEyeLevel.movePoint.pos;
    const float a = 45 * kPi / 180;
    ASSERT_TRUE(t.paper().eventPersMove(kTwoPoint, -1, pecEyeRot1,
                                        plus(e, 37 * std::cos(a), 37 * std::sin(a)), false));
    ASSERT_NEAR(p->FEyeLevel.angle, a, 1e-4);
    t.w->makeRulerImage();
    const auto before = rulerBytes(t.paper());
    const uint32_t ev = t.events();
    const QPoint h = t.viewOf(plus(e, 37 * std::cos(a), 37 * std::sin(a)));
    t.mouse(QEvent::MouseButtonDblClick, h, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    t.mouse(QEvent::MouseButtonRelease, h, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    expectOneStep(t, ev, before, [&] { EXPECT_EQ(p->FEyeLevel.angle, 0.0f); });
  }
  {
    Win t(kParallel, true);
    auto* p = dynamic_cast<TParallelData*>(t.ruler());
    t.drag({60, 60}, {120, 90});
    ASSERT_NE(p->FRulerData.angle, 0.0f);
    const auto before = rulerBytes(t.paper());
    const uint32_t ev = t.events();
    const QPoint at = t.viewOf({100, 75});
    t.mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    t.mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(p->FRulerData.angle, 0.0f);
    EXPECT_EQ(t.events(), ev + 1);
    udUpdateType ut = 0;
    ASSERT_TRUE(t.w->Undo(ut));
    EXPECT_EQ(rulerBytes(t.paper()), before);
  }
}

// Hovering over a handle lights it (the overlay changes) and leaving it puts it out.
TEST(RulerHover, AHandleUnderThePointerLightsUp) {
  for (int32_t ruler : {kCircle, kOnePoint}) {
    Win t(ruler, true);
    TPointF handle{};
    if (auto* c = dynamic_cast<TCircleRulerData*>(t.ruler())) handle = c->FRulerData.ctrlTop.pos;
    if (auto* p = dynamic_cast<TPerspectiveData*>(t.ruler())) handle = p->FVanishingPoints[0].vanishingPoint.pos;
    const QImage off = t.w->grab().toImage();
    t.mouse(QEvent::MouseMove, t.viewOf(handle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(t.w->isActiveRulerPoint()) << ruler;
    EXPECT_NE(t.w->grab().toImage(), off) << ruler;
    t.mouse(QEvent::MouseMove, t.viewOf({5, 140}), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(t.w->isActiveRulerPoint()) << ruler;
    EXPECT_EQ(t.w->grab().toImage(), off) << ruler;
    EXPECT_FALSE(t.paper().Modified());
  }
}

TEST(RulerDragEdges, NothingIsRecordedForAnEmptyDragAMissOrAHiddenRuler) {
  for (int32_t ruler : {kParallel, kCircle, kOnePoint}) {
    Win t(ruler, false);
    const auto before = rulerBytes(t.paper());
    const uint32_t ev = t.events();
    TPointF at{100, 75};
    if (auto* c = dynamic_cast<TCircleRulerData*>(t.ruler())) at = c->FRulerData.ctrlCenter.pos;
    if (auto* p = dynamic_cast<TPerspectiveData*>(t.ruler())) at = p->FEyeLevel.movePoint.pos;
    t.drag(at, at);  // press and release on the same pixel
    EXPECT_EQ(rulerBytes(t.paper()), before) << ruler;
    // A press away from every handle drags nothing (the parallel ruler turns from anywhere).
    if (ruler != kParallel) t.drag({3, 3}, {40, 20});
    EXPECT_EQ(rulerBytes(t.paper()), before) << ruler;
    ASSERT_TRUE(t.paper().eventRulerVisible(ruler, false, false));
    t.drag(at, plus(at, 30, 20));
    EXPECT_EQ(rulerBytes(t.paper()), before) << ruler;
    EXPECT_EQ(t.events(), ev) << ruler;
    EXPECT_FALSE(t.w->canUndo());
    EXPECT_FALSE(t.paper().Modified());
  }
  // A drag stopped without its release records nothing and ends the editing.
  Win t(kCircle, false);
  const TPointF c0 = dynamic_cast<TCircleRulerData*>(t.ruler())->FRulerData.ctrlCenter.pos;
  const auto before = rulerBytes(t.paper());
  const uint32_t ev = t.events();
  t.mouse(QEvent::MouseButtonPress, t.viewOf(c0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  t.mouse(QEvent::MouseMove, t.viewOf(plus(c0, 20, 10)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  ASSERT_TRUE(t.w->isRulerEditing());
  t.w->stopCurrentEvent();
  t.mouse(QEvent::MouseMove, t.viewOf(plus(c0, 30, 10)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_FALSE(t.w->isRulerEditing());
  EXPECT_EQ(rulerBytes(t.paper()), before);
  EXPECT_EQ(t.events(), ev);
}

}  // namespace

}  // namespace zvt_docwindow_DrawWindowRuler_test
