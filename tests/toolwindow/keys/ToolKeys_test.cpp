// The tool window's keys: the nib size steps, the curved sliders (values worked out by
// hand from their formulas), the cursor tables and the temporary tools that modifier
// keys call up.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "../panels/panelKit.h"
#include "../ui/QtTestApp.h"
#include "profile/AppProfile.h"
#include "app/ShortCut.h"
#include "app/ShortCutKeys.h"
#include "toolwindow/options/FrameOptBrush.h"
#include "toolwindow/options/FrameOptTools.h"
#include "toolwindow/options/OptionFrames.h"
#include "ui/NibControls.h"
#include "brush/Stroke.h"
#include "toolwindow/BrushDispatch.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/keys/SliderFilters.h"
#include "toolwindow/keys/ToolKeys.h"
#include "toolwindow/panels/DocPanels.h"
#include "panels/presets/PenMethodList.h"
#include "rulers/rulerMngr.h"
#include "transform/selectTransform.h"

namespace zvt_toolwindow_keys_ToolKeys_test {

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
  // Over a selected pixel the selection tool moves the selection, for a press only.
  struct OverSelection : TToolForm {
    using TToolForm::TToolForm;
    bool IsCursorOverSelection() const override { return true; }
  } over(profile, pen, 96);
  over.ChangeToolMode(tdSelectEllipse);
  eSYSMODE m = SYSMODE_PAINT;
  int32_t sub = -1;
  EXPECT_FALSE(over.CheckSysMode(nullptr, K{}, true, m, sub));
  ASSERT_TRUE(over.CheckSysMode(nullptr, K{}, false, m, sub));
  EXPECT_EQ(m, SYSMODE_DRAG);
  EXPECT_EQ(sub, 2);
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

namespace {

// The default letters of the tools the cases use, in table order (S shared by the
// eraser and the seed eraser).
struct FakeShortCuts : IToolShortCuts {
  bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const override {
    command = 0;
    if (ctrl || alt || shift) return false;
    if (key == 'A') command = 833;
    else if (key == 'S') command = 834;
    else if (key == 'X') command = 816;
    else if (key == '5') command = 1348;
    return command != 0;
  }
  TToolDetail getNextTool(TToolKind k, TToolDetail d) const override {
    if (k == tkEraser) return d == tdEraser6 ? tdSeedEraser : tdEraser6;
    return d;
  }
};

}  // namespace

TEST_F(SysModes, HeldToolKeysWaitForTheMouseAndChainsReturnToTheFirstTool) {
  FakeShortCuts keys;
  tf->SetShortCuts(&keys);
  tf->SetPlayMode(false);
  profile.UseToolShift = true;
  profile.ToolFindNext = false;
  tf->ChangeToolMode(tdWaterColor6);
  auto press = [&](uint16_t k, bool shift = false) {
    tf->HookKey();
    return tf->ProcessKey(k, shift, false, false);
  };
  // S held past the start time and released: back to the watercolour, but only once
  // the mouse that painted meanwhile is up.
  ASSERT_TRUE(press('S'));
  EXPECT_EQ(tf->ToolMode(), tdEraser6);
  tf->ToolShiftTimerTimer();
  tf->UnhookKey();
  EXPECT_EQ(tf->ToolMode(), tdWaterColor6);
  ASSERT_TRUE(press('S'));
  tf->ToolShiftTimerTimer();
  tf->HookMouse();
  tf->UnhookKey();
  EXPECT_EQ(tf->ToolMode(), tdEraser6);
  tf->UnhookMouse();
  EXPECT_EQ(tf->ToolMode(), tdWaterColor6);
  // A second key while the first still holds its tool is swallowed until a release.
  ASSERT_TRUE(press('S'));
  tf->ToolShiftTimerTimer();
  ASSERT_TRUE(press('A'));
  EXPECT_EQ(tf->ToolMode(), tdEraser6);
  tf->UnhookKey();
  EXPECT_EQ(tf->ToolMode(), tdWaterColor6);
  // Shift with a tool key that has no Shift binding cycles within the kind.
  ASSERT_TRUE(press('S'));
  tf->UnhookKey();
  ASSERT_TRUE(press('S', true));
  EXPECT_EQ(tf->ToolMode(), tdSeedEraser);
  tf->UnhookKey();
  // With the tool shift off a held key keeps its tool.
  profile.UseToolShift = false;
  ASSERT_TRUE(press('A'));
  tf->ToolShiftTimerTimer();
  tf->UnhookKey();
  EXPECT_EQ(tf->ToolMode(), tdPencil6);
  // An unbound key, or any key while a recording plays, is passed on.
  EXPECT_FALSE(press('Q'));
  tf->UnhookKey();
  tf->SetPlayMode(true);
  EXPECT_FALSE(press('A'));
  tf->UnhookKey();
  tf->SetPlayMode(false);
  // Swap colours and the opacity keys.
  pen.SetDrawColor(0xFF102030u);
  profile.colorBG = 0xFFFFFFFFu;
  ASSERT_TRUE(press('X'));
  tf->UnhookKey();
  EXPECT_EQ(pen.DrawColor() & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(pen.BgCol() & 0xFFFFFFu, 0x102030u);
  EXPECT_EQ(profile.colorBG & 0xFFFFFFu, 0x102030u);
  ASSERT_TRUE(press('5'));
  tf->UnhookKey();
  EXPECT_FLOAT_EQ(tf->NumToolDens.Value(), 50.0f);
}

TEST_F(SysModes, TabTogglesThePalettesOnceAndCtrlTabPassesOn) {
  tf->show();
  tf->HookKey();
  EXPECT_FALSE(tf->ProcessKey(9, false, true, false));
  EXPECT_TRUE(tf->ProcessKey(9, false, false, false));
  // The auto-repeat of the Tab that acted is swallowed without a second toggle.
  EXPECT_TRUE(tf->ProcessKey(9, false, false, false));
  tf->UnhookKey();
  EXPECT_TRUE(tf->Keys().FPalettesMinimized);
  for (int i = 0; i < tf->PalMngr().Count(); ++i) {
    QWidget* f = tf->PalMngr().GetForm(i);
    if (f && f != tf.get()) {
      EXPECT_FALSE(f->isVisible());
    }
  }
  tf->HookKey();
  EXPECT_TRUE(tf->ProcessKey(9, false, false, false));
  tf->UnhookKey();
  EXPECT_FALSE(tf->Keys().FPalettesMinimized);
}

// ---- keys on a tool window with a document window, through the default table ----

namespace {

// The program's default key table, as both the tool window and the document window ask it.
struct DefaultKeys : IToolShortCuts, IShortCutSource {
  CShortCutMngr m;
  DefaultKeys() { m.initShortCutAll(); }
  bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const override {
    return m.getCommandFromKey(key, shift, ctrl, alt, command);
  }
  TToolDetail getNextTool(TToolKind kind, TToolDetail d) const override { return m.getNextTool(kind, d); }
  int32_t getCommandFromKey(int qtKey, bool shift, bool ctrl, bool alt) const override {
    uint16_t c = 0;
    m.getCommandFromKey(virtualKeyFromQt(qtKey, false), shift, ctrl, alt, c);
    return c;
  }
};

struct KeysOnAWindow : zvtest::QtFixture {
  CAppProfile profile;
  TStroke pen;
  DefaultKeys keys;
  std::unique_ptr<TToolForm> tf;
  std::unique_ptr<TDrawWindow> w;
  KeysOnAWindow() {
    tf = std::make_unique<TToolForm>(profile, pen, 96);
    tf->defaultArea = [] { return QRect(0, 0, 1200, 900); };
    w = zvtest::openWindow(pen, 320, 240);
    tf->SetWindow(w.get());
    tf->SetPlayMode(false);
    tf->SetShortCuts(&keys);
    w->shortCuts = &keys;
  }
  ~KeysOnAWindow() override {
    tf->SetWindow(nullptr);
  }
  TPaper& paper() { return *w->Paper(); }
  TOptionFrames& of() { return tf->OptionFrames(); }
  TFrameOptBrush& brush() { return *of().FFrameOptBrush->FrameOptBrush; }
  // A key pressed and released at the tool window.
  bool key(uint16_t vk, bool shift = false, bool ctrl = false, bool alt = false) {
    tf->HookKey();
    const bool r = tf->ProcessKey(vk, shift, ctrl, alt);
    tf->UnhookKey();
    return r;
  }
  // A key the window's accelerators get (the menus took none).
  bool windowKey(int qtKey, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return w->checkKeyboardAccelarator(qtKey, m, false);
  }
  uint32_t merged(int x, int y) {
    paper().UpdateMergedImages(nullptr);
    return paper().GetMergedImage(0)->getColor(x, y) & 0xFFFFFFu;
  }
};

}  // namespace

TEST_F(KeysOnAWindow, OpacityKeysReachTheFrameOfTheToolShown) {
  struct Case {
    TToolDetail tool;
    uint16_t key;
    float want;
  };
  const Case cases[] = {{tdSeedFill, '5', 50}, {tdFillRectangle, '3', 30}, {tdGradient, '0', 100},
                        {tdGradient, '7', 70}, {tdPencil6, '2', 20}};
  for (const Case& c : cases) {
    tf->ChangeToolMode(c.tool);
    ASSERT_TRUE(key(c.key));
    float shown = -1;
    switch (c.tool) {
      case tdSeedFill: shown = of().FFrameOptSeedFill->NumDens.num.Value(); break;
      case tdFillRectangle: shown = of().FFrameOptFillFigure->NumDens.num.Value(); break;
      case tdGradient: shown = of().FFrameOptGradation->NumDens.num.Value(); break;
      default: shown = brush().NumBrushDens.num.Value(); break;
    }
    EXPECT_FLOAT_EQ(shown, c.want) << int(c.tool);
  }
  EXPECT_NEAR(tf->AliasParam().FDensity, 0.2f, 1e-6);
}

TEST_F(KeysOnAWindow, NibKeysStepSizeMinimumAndRotation) {
  tf->ChangeToolMode(tdPencil6);
  brush().NumBrushMaxRadius.num.SetValue(10);
  ASSERT_TRUE(key(0xDD));  // ]
  EXPECT_FLOAT_EQ(brush().NumBrushMaxRadius.num.Value(), 15);
  EXPECT_FLOAT_EQ(tf->AliasParam().Radius(), 7.5f);
  ASSERT_TRUE(key(0xDB));  // [
  ASSERT_TRUE(key(0xDB));
  EXPECT_FLOAT_EQ(brush().NumBrushMaxRadius.num.Value(), 9);
  // Shift steps the minimum size, one percent a press, and leaves the diameter.
  brush().NumBrushMinRadius.num.SetValue(40);
  ASSERT_TRUE(key(0xDD, true));
  EXPECT_FLOAT_EQ(brush().NumBrushMinRadius.num.Value(), 41);
  EXPECT_NEAR(tf->AliasParam().FMinRadius, 0.41f, 1e-6);
  ASSERT_TRUE(key(0xDB, true));
  ASSERT_TRUE(key(0xDB, true));
  EXPECT_NEAR(tf->AliasParam().FMinRadius, 0.39f, 1e-6);
  EXPECT_FLOAT_EQ(brush().NumBrushMaxRadius.num.Value(), 9);
  // The rotation commands have no default key: bind them and turn by 15 degrees.
  keys.m.setData(keys.m.count(), smEtc, sbOther, 1358, 'O', false, false, false);
  keys.m.setData(keys.m.count(), smEtc, sbOther, 1359, 'U', false, false, false);
  TAspectRotation& nib = *of().FFrameOptBrush->FrameOptBrushImage->FAspRot;
  const float r0 = nib.Rotation();
  ASSERT_TRUE(key('O'));
  EXPECT_FLOAT_EQ(nib.Rotation(), r0 + 15);
  EXPECT_FLOAT_EQ(tf->AliasParam().FRotation, r0 + 15);
  ASSERT_TRUE(key('U'));
  ASSERT_TRUE(key('U'));
  EXPECT_FLOAT_EQ(tf->AliasParam().FRotation, r0 - 15);
}

TEST_F(KeysOnAWindow, ColourKeysSetBothColoursOfTheStroke) {
  pen.SetDrawColor(0x102030u);
  pen.setBgCol(0xA0B0C0u);
  ASSERT_TRUE(key('X'));
  EXPECT_EQ(pen.DrawColor() & 0xFFFFFFu, 0xA0B0C0u);
  EXPECT_EQ(pen.BgCol() & 0xFFFFFFu, 0x102030u);
  EXPECT_EQ(profile.colorBG & 0xFFFFFFu, 0x102030u);
  keys.m.setData(keys.m.count(), smTool, sbOther, 817, 'Q', false, false, false);
  ASSERT_TRUE(key('Q'));
  EXPECT_EQ(pen.DrawColor() & 0xFFFFFFu, 0x000000u);
  EXPECT_EQ(pen.BgCol() & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(KeysOnAWindow, LayerOrderKeysMoveAndChooseLayersAndReplay) {
  TPaper& p = paper();
  ASSERT_TRUE(w->createLayer(LM_STD));
  ASSERT_TRUE(w->createLayer(LM_STD));
  ASSERT_EQ(p.getLayerCount(), 3);
  const int32_t a = p.ActiveLayer();
  const CLayerData* moved = p.getLayerData(a);
  ASSERT_TRUE(key(0xDB, false, true));  // Ctrl+[ : one place down
  EXPECT_EQ(p.getLayerData(a - 1), moved);
  EXPECT_EQ(p.ActiveLayer(), a - 1);
  ASSERT_TRUE(key(0xDD, false, true));  // Ctrl+] : back up
  EXPECT_EQ(p.getLayerData(a), moved);
  const uint64_t live = zvtest::hashDoc(p);
  EXPECT_EQ(zvtest::replayHash(p), live);
  // Alt+] and Alt+[ choose a neighbouring visible layer.
  const int32_t before = p.ActiveLayer();
  ASSERT_TRUE(key(0xDD, false, false, true));
  EXPECT_NE(p.ActiveLayer(), before);
  ASSERT_TRUE(key(0xDB, false, false, true));
  EXPECT_EQ(p.ActiveLayer(), before);
}

TEST_F(KeysOnAWindow, EditKeysFillClearAndAddALayerRecordedAndUndone) {
  TPaper& p = paper();
  pen.SetDrawColor(0x2040C0u);
  pen.setBgCol(0x30A050u);
  const uint64_t blank = zvtest::hashDoc(p);
  const uint32_t paperColour = merged(100, 100);
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {10, 10}, {50, 40}, matNew, true));
  const uint64_t selected = zvtest::hashDoc(p);
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    uint32_t inside;
  };
  const Case cases[] = {
      {Qt::Key_Insert, Qt::NoModifier, 0x2040C0u},         // the drawing colour
      {Qt::Key_Insert, Qt::ShiftModifier, 0x30A050u},      // the background colour
      {Qt::Key_Delete, Qt::NoModifier, paperColour},       // the selection cleared
      {Qt::Key_Insert, Qt::ControlModifier, 0x30A050u},    // the background colour again
      {Qt::Key_Backspace, Qt::NoModifier, paperColour},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(windowKey(c.key, c.mods)) << c.key;
    EXPECT_EQ(merged(20, 20), c.inside) << c.key << " " << int(c.mods);
    EXPECT_EQ(merged(100, 100), paperColour) << "outside the selection";
  }
  const int layers = p.getLayerCount();
  ASSERT_TRUE(windowKey(Qt::Key_N, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
  EXPECT_EQ(p.getLayerCount(), layers + 1);
  // Keys the window does not serve are left to the menus.
  EXPECT_FALSE(windowKey(Qt::Key_Z, Qt::ControlModifier));
  const uint64_t live = zvtest::hashDoc(p);
  EXPECT_EQ(zvtest::replayHash(p), live);
  // Each key is one undo step: six undos go back to the selection alone.
  udUpdateType ut = 0;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(w->Undo(ut)) << i;
  EXPECT_EQ(zvtest::hashDoc(p), selected);
  ASSERT_TRUE(w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), blank);
}

TEST_F(KeysOnAWindow, EachLetterSelectsTheDetailItChoseLast) {
  // The seed eraser on a letter of its own: each letter keeps to its own eraser.
  profile.ToolFindNext = false;
  const int seed = [&] {
    for (int i = 0; i < keys.m.count(); ++i)
      if (keys.m.getCommand(i) == 531) return i;
    return -1;
  }();
  ASSERT_GE(seed, 0);
  keys.m.setKey(seed, 'Y', false, false, false);
  tf->getKeyByToolDetail = [this](TToolDetail d) { return keys.m.getKeyByToolDetail(d); };
  tf->getNextTool = [this](TToolKind k, TToolDetail d) { return keys.m.getNextTool(k, d); };
  tf->setLastTools();
  tf->setNextDetails();
  tf->ChangeToolMode(tdPencil6);
  ASSERT_TRUE(key('Y'));
  EXPECT_EQ(tf->ToolMode(), tdSeedEraser);
  ASSERT_TRUE(key('A'));
  ASSERT_TRUE(key('S'));
  EXPECT_EQ(tf->ToolMode(), tdEraser6);
  ASSERT_TRUE(key('Y'));
  EXPECT_EQ(tf->ToolMode(), tdSeedEraser);
  // The blur letter still cycles the three details sharing it.
  ASSERT_TRUE(key('G'));
  const TToolDetail g1 = tf->ToolMode();
  ASSERT_TRUE(key('G', true));
  EXPECT_NE(tf->ToolMode(), g1);
}

TEST_F(KeysOnAWindow, RandomKeySequencesReplayAndUndoToTheirStates) {
  // Fills, clears, new layers, layer moves and layer choices in a seeded random order:
  // the recording replays to the live document and undoing everything gives the blank one.
  TPaper& p = paper();
  const uint64_t blank = zvtest::hashDoc(p);
  for (uint32_t seed : {7u, 1234u, 99991u}) {
    std::mt19937 rng(seed);
    for (int step = 0; step < 24; ++step) {
      pen.SetDrawColor(rng() & 0xFFFFFFu);
      pen.setBgCol(rng() & 0xFFFFFFu);
      switch (rng() % 9) {
        case 0: windowKey(Qt::Key_Insert); break;
        case 1: windowKey(Qt::Key_Insert, Qt::ShiftModifier); break;
        case 2: windowKey(Qt::Key_Delete); break;
        case 3: windowKey(Qt::Key_N, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier); break;
        case 4: key(0xDD, false, true); break;
        case 5: key(0xDB, false, true); break;
        case 6: key(0xDD, false, false, true); break;
        case 7: key(0xDB, false, false, true); break;
        default: {
          const float x = float(rng() % 150), y = float(rng() % 100);
          p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {x, y}, {x + 40, y + 30}, matNew, true);
          break;
        }
      }
    }
    const uint64_t live = zvtest::hashDoc(p);
    EXPECT_NE(live, blank) << seed;
    EXPECT_GT(p.getLayerCount(), 1) << seed;
    EXPECT_EQ(zvtest::replayHash(p), live) << seed;
    udUpdateType ut = 0;
    for (int i = 0; i < 200 && w->canUndo(); ++i) w->Undo(ut);
    if (p.ActiveLayer() != 0) p.EventLayerActive(p.FlowImage(), 0, p.EditMode());
    EXPECT_EQ(zvtest::hashDoc(p), blank) << seed;
  }
}

TEST_F(KeysOnAWindow, StrokeMethodKeysSetTheMethodShownAndUsed) {
  // The stroke-method commands have no default key: bind two.
  keys.m.setData(keys.m.count(), smEtc, sbOther, 1366, 'O', false, false, false);
  keys.m.setData(keys.m.count(), smEtc, sbOther, 1365, 'U', false, false, false);
  tf->ChangeToolMode(tdPencil6);
  ASSERT_TRUE(key('O'));
  EXPECT_EQ(tf->ToolSubMode(), tskDrawLine);
  EXPECT_EQ(w->GetToolSubMode(), tskDrawLine);
  EXPECT_EQ(of().FFrameOptBrush->FrameOptStrokeMethod->getSubMode(), tskDrawLine);
  ASSERT_TRUE(key('U'));
  EXPECT_EQ(tf->ToolSubMode(), tskDrawLocus);
  EXPECT_EQ(w->GetToolSubMode(), tskDrawLocus);
  // With a tool that does not paint the method waits for the next painting tool.
  tf->ChangeToolMode(tdSeedFill);
  ASSERT_TRUE(key('O'));
  EXPECT_EQ(tf->ToolSubMode(), tskSeedFill);
  tf->ChangeToolMode(tdPencil6);
  EXPECT_EQ(tf->ToolSubMode(), tskDrawLine);
}

TEST_F(KeysOnAWindow, BrushKeysStepThroughTheBrushesOfThePaintingTool) {
  // Two pencils of their own at the end of the list: R goes on to the next, E back.
  CPenMethodMngr& mngr = tf->Presets().PenMtdMngr();
  int last = -1;
  for (float d : {12.0f, 40.0f}) {
    TPaintParam b(pmPencil6);
    b.FItemName = "step";
    b.FDiameter = d;
    auto o = std::make_unique<CPenMethodObj>();
    o->attachShape(std::make_unique<CPenShapeObj>());
    ASSERT_TRUE(b.Write(o.get()));
    last = mngr.appendMethod(std::move(o));
    ASSERT_GE(last, 0);
  }
  tf->ChangeToolMode(tdPencil6);
  TPenMethodListView& list = *tf->BrushList();
  const int second = list.GetTypeIndex(last);
  ASSERT_TRUE(list.SelectItem(second - 1, true));
  EXPECT_FLOAT_EQ(tf->LastBrushParam().diameter, 12);
  ASSERT_TRUE(key('R'));
  EXPECT_EQ(list.SelectIndex(), second);
  EXPECT_FLOAT_EQ(tf->LastBrushParam().diameter, 40);  // the window paints with it
  EXPECT_FLOAT_EQ(tf->AliasParam().FDiameter, 40);
  ASSERT_TRUE(key('R'));  // the last one stays
  EXPECT_EQ(list.SelectIndex(), second);
  ASSERT_TRUE(key('E'));
  EXPECT_EQ(list.SelectIndex(), second - 1);
  EXPECT_FLOAT_EQ(tf->LastBrushParam().diameter, 12);
  EXPECT_EQ(tf->ToolMode(), tdPencil6);
  // A tool without brushes leaves the keys to others.
  tf->ChangeToolMode(tdSelectRectangle);
  EXPECT_FALSE(key('E'));
  EXPECT_FALSE(key('R'));
}

TEST_F(KeysOnAWindow, TheRulerKeyEntersRulerEditingAndASecondPressLeavesIt) {
  keys.m.setData(keys.m.count(), smTool, sbOther, 832, 'O', false, false, false);
  TPaper& p = paper();
  ASSERT_TRUE(p.eventRulerAddFast(p.getRulerCount(), u"guide", typeRulerPersOne, 255, sRect{0, 0, 320, 240}, true));
  TRulerPanelView& r = *tf->DocPanels().ruler;
  r.FLstRuler->SelectItem(p.getRulerCount() - 1, true);
  tf->UpdateRulerView(true);
  ASSERT_TRUE(r.FBtnRuler->isEnabled());
  tf->ChangeToolMode(tdWaterColor6);
  ASSERT_TRUE(key('O'));
  EXPECT_EQ(tf->ToolMode(), tdRuler);
  EXPECT_EQ(w->GetToolSubMode(), tskRuler);
  EXPECT_TRUE(r.FBtnRuler->Down());
  ASSERT_TRUE(key('O'));
  EXPECT_EQ(tf->ToolMode(), tdWaterColor6);
  EXPECT_NE(w->GetToolSubMode(), tskRuler);
  EXPECT_FALSE(r.FBtnRuler->Down());
  // Without a ruler to edit the key does nothing but is still the ruler's.
  tf->SetWindow(nullptr);
  EXPECT_TRUE(key('O'));
  EXPECT_EQ(tf->ToolMode(), tdWaterColor6);
}

namespace {
struct ModeHost : ITransformModeHost {
  int32_t mode = 5;
  int32_t transformMode() const override { return mode; }
  void setTransformMode(int32_t m) override { mode = m; }
};
}  // namespace

TEST_F(KeysOnAWindow, EnterAppliesAndEscapeDropsAFreeTransform) {
  TPaper& p = paper();
  ModeHost host;
  w->transformModeHost = &host;
  // Two coloured blocks, so that a mirror moves colour wherever its bounds fall.
  for (auto [x, c] : {std::pair{10.0f, 0x2040C0u}, {60.0f, 0xC04020u}}) {
    ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {x, 10}, {x + 40, 40}, matNew, true));
    pen.SetDrawColor(c);
    ASSERT_TRUE(windowKey(Qt::Key_Insert));
  }
  ASSERT_TRUE(p.eventSelectDelete(p.FlowImage(), p.ActiveLayer(), true));  // the whole layer moves
  const uint64_t before = zvtest::hashDoc(p);
  const uint32_t left = merged(20, 20);
  // Escape: the mirrored preview is dropped and nothing is recorded.
  ASSERT_TRUE(p.doLayerTransform(tmFreeTransform, mmNearestNeighbor));
  ASSERT_TRUE(w->isFreeTransform());
  p.FreeTransformer()->flipHorizontal();
  ASSERT_TRUE(windowKey(Qt::Key_Escape));
  EXPECT_FALSE(w->isFreeTransform());
  EXPECT_EQ(zvtest::hashDoc(p), before);
  EXPECT_EQ(merged(20, 20), left);
  // Enter: the mirror is applied, one undo step that the recording replays.
  ASSERT_TRUE(p.doLayerTransform(tmFreeTransform, mmNearestNeighbor));
  p.FreeTransformer()->flipHorizontal();
  ASSERT_TRUE(windowKey(Qt::Key_Return));
  EXPECT_FALSE(w->isFreeTransform());
  EXPECT_NE(merged(20, 20), left);
  const uint64_t live = zvtest::hashDoc(p);
  EXPECT_NE(live, before);
  EXPECT_EQ(zvtest::replayHash(p), live);
  udUpdateType ut = 0;
  ASSERT_TRUE(w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), before);
  // Without a transform Enter and Escape are not the window's.
  EXPECT_FALSE(windowKey(Qt::Key_Return));
  EXPECT_FALSE(windowKey(Qt::Key_Escape));
  w->transformModeHost = nullptr;
}

TEST_F(KeysOnAWindow, TheLastFilterKeyAsksTheMainWindow) {
  int asked = 0;
  bool dialog = false;
  w->repeatFilter = [&](bool withDialog) {
    dialog = withDialog;
    return ++asked == 1;
  };
  EXPECT_TRUE(windowKey(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier));  // Ctrl+Alt+F
  EXPECT_TRUE(dialog);
  EXPECT_FALSE(windowKey(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier));  // nothing ran: not used
  EXPECT_EQ(asked, 2);
  w->repeatFilter = nullptr;
  EXPECT_FALSE(windowKey(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace zvt_toolwindow_keys_ToolKeys_test
