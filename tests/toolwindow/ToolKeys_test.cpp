// The tool window's keys: the nib size steps, the curved sliders (values worked out by
// hand from their formulas), the cursor tables and the temporary tools that modifier
// keys call up.
#include <gtest/gtest.h>

#include <memory>

#include "../ui/QtTestApp.h"
#include "app/AppProfile.h"
#include "brush/Stroke.h"
#include "toolwindow/BrushDispatch.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/keys/SliderFilters.h"

using namespace zv;

TEST(NibSteps, StepNibDiameterWalksTheTable) {
  struct Case {
    bool up;
    float d, want;
  };
  const Case cases[] = {{true, 10, 15},      {false, 10, 9},     {false, 0.1f, 0.1f}, {true, 1000, 1000},
                        {true, 7.004f, 8},   {false, 7.004f, 6}, {true, 0.05f, 0.1f}, {false, 1200, 1200},
                        {false, 1000, 900},  {true, 999.5f, 1000}, {true, 1.2f, 1.25f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(StepNibDiameter(c.up, c.d), c.want) << c.up << " " << c.d;
}

TEST(SliderFilters, CurvesWorkedOutByHand) {
  // Zoom: s = 1 at p = (1 - 1/32) / 31.96875 falls on the middle of the travel.
  const float p1 = (1 - 0.03125f) / 31.96875f;
  EXPECT_NEAR(dispScaleInFilter(p1), 0.5f, 1e-6);
  EXPECT_NEAR(dispScaleInFilter(0), 0.0f, 1e-6);
  EXPECT_NEAR(dispScaleInFilter(1), 1.0f, 1e-6);
  EXPECT_NEAR(dispScaleOutFilter(0.5f), p1, 1e-6);
  // Nib radius: 0.1 px at 0, 20 px (the edit's centre) at 0.6153, 500 px at 0.99925.
  EXPECT_NEAR(nibRadiusInFilter(0), 0.0f, 1e-6);
  EXPECT_NEAR(nibRadiusInFilter(0.5f), 0.6153f, 1e-4);
  EXPECT_NEAR(nibRadiusInFilter(1), 0.99925f, 1e-5);
  // The end of the thumb's travel reads a little above 1 (r about 500.6).
  EXPECT_GT(nibRadiusOutFilter(1), 1.0f);
  EXPECT_NEAR(nibRadiusOutFilter(nibRadiusInFilter(0.3f)), 0.3f, 1e-5);
  // Positions outside 0..1 are clamped first.
  EXPECT_EQ(nibRadiusInFilter(-3), nibRadiusInFilter(0));
  EXPECT_EQ(dispScaleInFilter(7), dispScaleInFilter(1));
  // Image nib scale of 1 % to 500 %: 100 % at about 0.80 of the travel.
  EXPECT_NEAR(nibShapeScaleInFilter(0.5f, 1, 500), 0.8016f, 1e-3);
  EXPECT_NEAR(nibShapeScaleOutFilter(nibShapeScaleInFilter(0.2f, 1, 500), 1, 500), 0.2f, 1e-5);
  // Transform scale 0 %..1600 %: 100 % (p = 1/16) at about 0.68; the middle about 48.5 %.
  EXPECT_NEAR(dispScaleInFilter(1.0f / 16), 0.68f, 0.01f);
  EXPECT_NEAR(dispScaleOutFilter(0.5f) * 1600, 48.5f, 0.5f);
}

TEST(SliderFilters, SnapsGoToZoomStepsAndTwentyFourths) {
  auto zoomOf = [](float p) { return (0.03125f + 31.96875f * p) * 36000; };
  auto posOf = [](float scale) { return (scale / 36000 - 0.03125f) / 31.96875f; };
  // 110 % lies between 100 % and 133 %: the nearer is 100 %; 125 % goes to 133 %.
  EXPECT_NEAR(zoomOf(dispScaleSnap(posOf(39600))), 36000, 1);
  EXPECT_NEAR(zoomOf(dispScaleSnap(posOf(45000))), 48000, 1);
  EXPECT_NEAR(zoomOf(dispScaleSnap(posOf(36000))), 36000, 1);
  EXPECT_FLOAT_EQ(dispRotSnap(0.51f), 12.0f / 24);
  EXPECT_FLOAT_EQ(dispRotSnap(0.03f), 1.0f / 24);
  EXPECT_TRUE(sliderSnaps(true, false));
  EXPECT_FALSE(sliderSnaps(true, true));
}

TEST(CursorTables, ShapedPreciseAndUserFile) {
  const SCursorTables shaped = makeCursorTables(0, 0, false);
  EXPECT_EQ(shaped.BrushCursors[pmBlur1], 16);
  EXPECT_EQ(shaped.BrushCursors[pmSpread4], 18);
  EXPECT_EQ(shaped.BrushCursors[pmAirBrush6], 15);
  EXPECT_EQ(shaped.ToolCursors[tskSeedFill], 21);
  EXPECT_EQ(shaped.ToolCursors[tskRuler], 54);
  EXPECT_EQ(shaped.ToolCursors[tskZoomOut], 33);
  EXPECT_EQ(shaped.ToolCursors[tskDrawPolygon], 5);
  const SCursorTables precise = makeCursorTables(1, 1, true);  // the file is ignored
  EXPECT_EQ(precise.BrushCursors[pmPencil6], 34);
  EXPECT_EQ(precise.ToolCursors[tskSeedFill], 34);
  EXPECT_EQ(precise.ToolCursors[tskChangePenSize], 5);
  EXPECT_EQ(precise.ToolCursors[tskGrabberRotation], 31);
  const SCursorTables file = makeCursorTables(0, 1, true);
  for (uint16_t c : file.BrushCursors) EXPECT_EQ(c, 38);
}

namespace {

struct SysModes : zvtest::QtFixture {
  CAppProfile profile;
  TStroke pen;
  std::unique_ptr<TToolForm> tf;
  SysModes() {
    profile.layerMoveWithCtrlKey = true;
    tf = std::make_unique<TToolForm>(profile, pen, 96);
  }
};

}  // namespace

TEST_F(SysModes, ModifierKeysCallUpTemporaryTools) {
  // Without a window only the zoom answers; the rules that need one stay silent.
  using K = IToolWindow::TSysModeKeys;
  struct Case {
    TToolDetail tool;
    K keys;
    bool old;
    bool want;
    eSYSMODE mode;
    int32_t sub;
  };
  const Case cases[] = {
      {tdPencil6, K{false, true, false, true}, false, true, SYSMODE_ZOOM, 0},
      {tdPencil6, K{true, true, false, true}, false, true, SYSMODE_ZOOM, 1},
      {tdZoom, K{true, false, false, false}, false, true, SYSMODE_ZOOM, 1},
      {tdZoom, K{false, true, false, false}, true, true, SYSMODE_ZOOM, 1},
      {tdPencil6, K{false, false, false, true}, false, false, SYSMODE_PAINT, 0},  // the hand needs a window
      {tdPencil6, K{false, false, true, false}, false, false, SYSMODE_PAINT, 0},
  };
  for (const Case& c : cases) {
    profile.UseOldShortCut = c.old;
    tf->ChangeToolMode(c.tool);
    eSYSMODE m = SYSMODE_PAINT;
    int32_t sub = -1;
    const bool got = tf->CheckSysMode(nullptr, c.keys, false, m, sub);
    EXPECT_EQ(got, c.want) << int(c.tool);
    if (got) {
      EXPECT_EQ(m, c.mode);
      EXPECT_EQ(sub, c.sub);
    }
  }
  // A hook replaces the sub-mode until its end, and never nests.
  tf->ChangeToolMode(tdPencil6);
  tf->HookSysMode(SYSMODE_GRABBER, 0);
  EXPECT_EQ(tf->ToolSubMode(), tskGrabberPosition);
  tf->HookSysMode(SYSMODE_ZOOM, 0);
  EXPECT_EQ(tf->ToolSubMode(), tskGrabberPosition);
  tf->UnhookSysMode(false);
  EXPECT_EQ(tf->ToolSubMode(), tskDrawLocus);
  EXPECT_EQ(tf->ToolMode(), tdPencil6);
}

TEST_F(SysModes, EachPenEndKeepsItsToolAndCursorsFollowTheProfile) {
  tf->ChangeToolMode(tdWaterColor6);
  tf->switchStylusEnd(true);  // the eraser end comes down
  EXPECT_EQ(tf->StylusSwitch(), ssTail);
  EXPECT_EQ(tf->ToolMode(), tdEraser6);
  tf->ChangeToolMode(tdSeedEraser);
  tf->switchStylusEnd(false);
  EXPECT_EQ(tf->ToolMode(), tdWaterColor6);
  tf->switchStylusEnd(true);
  EXPECT_EQ(tf->ToolMode(), tdSeedEraser);

  profile.DrawToolCursor = 0;
  profile.OtherToolCursor = 1;
  profile.CursorFile = "/nonexistent/cursor.cur";  // a missing file falls back
  tf->SetCursorTable();
  EXPECT_EQ(tf->BrushCursors()[pmPencil6], 12);
  EXPECT_EQ(tf->ToolCursors()[tskSeedFill], 34);
}
