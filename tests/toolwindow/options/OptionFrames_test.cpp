// The option frames: their arithmetic against hand-computed values, what each report
// writes (brush, profile, running transform, active ruler), the recorded ruler and
// brush changes live, undone and replayed, the playback panel's menu and step, and the
// frames against their reviewed pictures.
// To make new reference pictures on purpose: ZV_UPDATE_REFERENCE=1 ./OptionFrames_test
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <unistd.h>

#include "../docwindow/drawWindowKit.h"
#include "../docwindow/recordingFixture.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "../ui/QtTestApp.h"
#include "app/Language.h"
#include "profile/AppProfile.h"
#include "ui/ModCtrls.h"
#include "ui/NibControls.h"
#include "panels/presets/PenNibList.h"
#include "panels/presets/PresetPopup.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "events/evntFile.h"
#include "playback/evntPlayer.h"
#include "playback/paperPlayback.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/options/OptionFrames.h"
#include "toolwindow/options/OptionMath.h"
#include "transform/selectTransform.h"
#include "ui/NumPopup.h"
#include "ui/zVGlyph.h"

namespace zvt_toolwindow_options_OptionFrames_test {

using namespace zv;
namespace fs = std::filesystem;

// ---- arithmetic ----

TEST(OptionMath, BrushSizeSliderFollowsItsTwoQuadraticHalves) {
  // p <= 1: 100 p^2; p > 1: 100 + (M - 100)(p - 1)^2.
  struct {
    float p, v, M;
  } cases[] = {{0, 0, 1000}, {0.5f, 25, 1000}, {1, 100, 1000}, {1.5f, 325, 1000}, {2, 1000, 1000},
               {1.5f, 175, 400}, {2, 400, 400}};
  for (auto c : cases) {
    EXPECT_NEAR(BrushSizeFromPosition(c.p, c.M), c.v, 1e-3) << c.p << " of " << c.M;
    EXPECT_NEAR(BrushSizeToPosition(c.v, c.M), c.p, 1e-5) << c.v << " of " << c.M;
  }
  EXPECT_STREQ(BrushSizeFormat(9.9f), "%1.1f");
  EXPECT_STREQ(BrushSizeFormat(10), "%1.0f");
  EXPECT_EQ(FormatNumber(BrushSizeFormat(9.9f), 9.9f), "9.9");
}

TEST(OptionMath, SizeLimitsOfThePaintModes) {
  for (TPaintMode m : {pmPencil3, pmAirBrush3, pmPencil4, pmAirBrush4, pmPencil5, pmAirBrush5, pmPencil6, pmAirBrush6})
    EXPECT_EQ(BrushSizeLimit(m), 1000.0f) << int(m);
  for (TPaintMode m : {pmBlur1, pmBlur3, pmFingerTip3, pmDodge3, pmBlur4, pmSpread4, pmDodge4})
    EXPECT_EQ(BrushSizeLimit(m), 400.0f) << int(m);
  EXPECT_EQ(NibControlRadiusLimit(pmDodge3), 200.0f);
  EXPECT_EQ(NibControlRadiusLimit(pmPencil6), 500.0f);
  EXPECT_FALSE(NibControlRadiusLimit(pmBlur3).has_value());
}

TEST(OptionMath, ScaleCurvesPutTheFactorOneInTheMiddle) {
  // Image nib 1 % .. 500 %: 100 % is the edit's centre (position 0.5), thumb about 0.80.
  EXPECT_NEAR(ScaleCurveIn(0.01f, 5.0f, 0.5f), 0.8016f, 1e-3);
  // Transform scale 0 % .. 1600 %: 100 % is position 1/16, thumb about 0.68, and the
  // middle of the thumb's travel is about 48.5 %.
  EXPECT_NEAR(TransformScaleThumb(100.0f / 1600), 0.6808f, 1e-3);
  EXPECT_NEAR(TransformScaleFromThumb(0.5f) * 1600, 48.5f, 0.1f);
  for (float p : {0.0f, 0.2f, 0.7f, 1.0f}) EXPECT_NEAR(TransformScaleFromThumb(TransformScaleThumb(p)), p, 1e-5);
}

TEST(OptionMath, PlaybackSpeedItems) {
  const int32_t stored[kEventWaitItems] = {0, 1, 4, 8, 16, 32};
  for (int i = 0; i < kEventWaitItems; ++i) {
    EXPECT_EQ(EventWaitOfItem(i), stored[i]);
    EXPECT_EQ(EventWaitItem(stored[i]), i);
  }
  struct {
    int32_t wait;
    int item;
  } checked[] = {{-3, 0}, {2, 2}, {3, 2}, {5, 3}, {9, 4}, {17, 5}};
  for (auto c : checked) EXPECT_EQ(EventWaitItem(c.wait), c.item) << c.wait;
}

TEST(OptionMath, TransformRangesAndKeptRatio) {
  const STransformRange r = TransformDatumRange(1001);
  EXPECT_EQ(r.lo, -500);
  EXPECT_EQ(r.hi, 1501);
  EXPECT_EQ(r.centre, 500);
  EXPECT_EQ(TransformFixedRatio(200, 100), 0.5f);
  EXPECT_EQ(TransformFixedRatio(0, 100), 0.0f);
  for (float p : {0.0f, 0.3f, 0.51f, 0.99f}) {
    const float q = SnapDialPosition(p) * 24;
    EXPECT_EQ(q, std::round(q)) << p;
  }
  EXPECT_EQ(SnapDialPosition(0.51f), 12.0f / 24);
}

TEST(OptionMath, RulerOpacities) {
  EXPECT_EQ(RulerDensToPercent(204), 80.0f);
  EXPECT_EQ(int(RulerDensToPercent(153)), 60);
  EXPECT_EQ(RulerPercentToDens(1), 2);  // trunc(2.55)
  EXPECT_EQ(RulerPercentToDens(60), 153);
  EXPECT_EQ(RulerPercentToDens(100), 255);
  // An opacity shown from a density reads back as that density: 11 shows 4.3137255 %,
  // which plain truncation would read back as 10.
  for (int d = 0; d < 256; ++d) EXPECT_EQ(RulerPercentToDens(RulerDensToPercent(uint8_t(d))), d);
  EXPECT_EQ(NewRulerOpaque(60), 153);
  EXPECT_EQ(NewRulerOpaque(1), 3);  // rounded: 2.55
  const TRulerType kinds[] = {typeRulerParallel, typeRulerRadiation, typeRulerCircle,
                              typeRulerPersOne,  typeRulerPersTwo,   typeRulerPersThree};
  for (int i = 0; i < kNewRulerTypeCount; ++i) EXPECT_EQ(NewRulerTypeOfItem(i), kinds[i]);
  EXPECT_EQ(NewRulerTypeOfItem(6), typeRulerUnknown);
}

TEST(OptionMath, ProgressTextCycle) {
  TGraphicProgressBarType t = gpbPercent;
  for (int i = 0; i < 3; ++i) t = NextProgressText(t);
  EXPECT_EQ(t, gpbPercent);
  EXPECT_EQ(NextProgressText(gpbRestTime), gpbPercent);
}

// ---- the tool window's frames ----

namespace {

struct Frames : zvtest::QtFixture {
  CAppProfile profile;
  TStroke pen;
  std::unique_ptr<TToolForm> tf;
  std::unique_ptr<TDrawWindow> w;
  Frames() {
    tf = std::make_unique<TToolForm>(profile, pen, 96);
    tf->defaultArea = [] { return QRect(0, 0, 1200, 900); };
  }
  ~Frames() override {
    if (tf) tf->SetWindow(nullptr);
  }
  TOptionFrames& of() { return tf->OptionFrames(); }
  TFrameOptBrush& brush() { return *of().FFrameOptBrush->FrameOptBrush; }
  void attach() {
    w = zvtest::openWindow(pen, 320, 240);
    tf->SetWindow(w.get());
  }
  TPaper& paper() { return *w->Paper(); }
  // A pen stroke across the window from a to b.
  void stroke(QPointF a, QPointF b) {
    const auto ev = [&](QEvent::Type t, QPointF p, double prs, Qt::MouseButtons bs) {
      QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w->mapToGlobal(p), prs, 0, 0, 0, 0, 0,
                     Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
      QApplication::sendEvent(w.get(), &e);
    };
    ev(QEvent::TabletPress, a, 0.8, Qt::LeftButton);
    for (int i = 1; i <= 20; ++i) ev(QEvent::TabletMove, a + (b - a) * (double(i) / 20), 0.8, Qt::LeftButton);
    ev(QEvent::TabletRelease, b, 0, Qt::NoButton);
  }
};

// Replays a paper's recording into a new paper.
std::unique_ptr<TPaper> replay(TPaper& p) {
  const fs::path f = fs::temp_directory_path() / ("zv_optframes_" + std::to_string(getpid()) + ".ze6");
  zvtest::PaperEventDoc doc(p);
  EXPECT_TRUE(SaveEventFile(f.string(), doc, false));
  auto out = std::make_unique<TPaper>(&headlessPaperHost(), 64, 64);
  EXPECT_EQ(StartEventPlaying(*out, f.string()), +ersOK);
  TPlaybackDriver driver(*out);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(*out)->faultText();
  EndEventPlaying(*out);
  fs::remove(f);
  return out;
}

}  // namespace

TEST_F(Frames, BrushFrameWritesSupportedValuesAndSendsThemToThePen) {
  attach();
  tf->ChangeToolMode(tdPencil6);
  ASSERT_EQ(tf->ShownFrame(), eOptionFrame::brush);
  TPaintParam& a = tf->AliasParam();
  brush().NumBrushDens.num.SetValue(40);
  EXPECT_FLOAT_EQ(a.FDensity, 0.4f);
  EXPECT_FLOAT_EQ(tf->LastBrushParam().opacity, 40);
  // The size slider at three quarters of its travel is position 1.5: size 325 of 1000.
  brush().NumBrushMaxRadius.tbr->SetPosition(0.75f);
  EXPECT_NEAR(brush().NumBrushMaxRadius.num.Value(), 325, 0.01);
  EXPECT_NEAR(a.Radius(), 162.5f, 0.01);
  EXPECT_NEAR(tf->LastBrushParam().diameter, 325, 0.01);
  // Pressing the size slider shows the brush outline on the document.
  QTest::mousePress(brush().NumBrushMaxRadius.tbr, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_TRUE(w->ghostVisible());
  QTest::mouseRelease(brush().NumBrushMaxRadius.tbr, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_FALSE(of().DragBrushsizeTrackbar());
  brush().NumBrushMaxRadius.num.SetValue(9.9f);
  EXPECT_EQ(brush().NumBrushMaxRadius.edt->FormatString(), "%1.1f");
  brush().NumBrushMaxRadius.num.SetValue(10);
  EXPECT_EQ(brush().NumBrushMaxRadius.edt->FormatString(), "%1.0f");
  // A value the pencil has no use for is never written.
  ASSERT_FALSE(a.supports(ppEffect2));
  const float mixing = a.FEffect2;
  brush().NumBrushBlur.num.SetValue(77);
  EXPECT_EQ(a.FEffect2, mixing);
  // The pressure curve and its number move together and reach the brush.
  of().FFrameOptBrush->FrameOptGamma->NumGamma.num.SetValue(2);
  EXPECT_FLOAT_EQ(of().FFrameOptBrush->FrameOptGamma->FPrsGamma->Gamma(), 2);
  EXPECT_FLOAT_EQ(a.FPrsGamma, 2);
}

// The nib control draws the working brush's own tip at the navigator's scale: a round
// tip of diameter 20 covers about pi x 10^2 pixels at 100 %, four times that at 200 %.
TEST_F(Frames, TheNibControlDrawsTheBrushsOwnTip) {
  tf->ChangeToolMode(tdPencil6);
  TPaintParam& a = tf->AliasParam();
  a.setDiameter(20);
  a.FMinRadius = 1;
  a.FAspect = 1;
  TAspectRotation& c = *of().FFrameOptBrush->FrameOptBrushImage->FAspRot;
  auto covered = [&](float scale) {
    tf->DocPanels().preview->SetDisplayScale(scale);
    c.SetParams(a, true);
    const TMemoryGraphic& g = c.Preview();
    const TColor32 bg = g.GetPixel(0, 0);
    int n = 0;
    for (int y = 0; y < g.Height(); ++y)
      for (int x = 0; x < g.Width(); ++x) n += g.GetPixel(x, y) != bg;
    return n;
  };
  // every pixel touched, the anti-aliased rim included: between pi r^2 and pi (r+1)^2
  const double pi = 3.14159265;
  const int at100 = covered(1.0f), at200 = covered(2.0f);
  EXPECT_GE(at100, pi * 10 * 10);
  EXPECT_LE(at100, pi * 11 * 11);
  EXPECT_GE(at200, pi * 20 * 20);
  EXPECT_LE(at200, pi * 21 * 21);
}

TEST_F(Frames, ChoosingAToolLaysTheBrushFrameOutWithoutWritingBack) {
  tf->ChangeToolMode(tdPencil6);
  EXPECT_EQ(brush().NumBrushMaxRadius.num.ValueMax(), 1000);
  tf->ChangeToolMode(tdBlur4);
  EXPECT_EQ(brush().NumBrushMaxRadius.num.ValueMax(), 400);
  struct {
    TPaintMode mode;
    bool mixing, strength, exposure, strokePanel, distPanel;
  } cases[] = {{pmWaterColor6, true, false, false, true, true},
               {pmAirBrush3, false, false, false, false, false},
               {pmBlur1, false, true, false, false, false},
               {pmBurn4, false, false, true, true, true}};
  TFrameOptBrushUtil& u = *of().FFrameOptBrush;
  for (auto c : cases) {
    const TToolDetail d = paintModeToToolDetail(c.mode);
    ASSERT_LT(d, kToolDetailCount) << int(c.mode);
    tf->ChangeToolMode(d);
    const float dens = tf->AliasParam().FDensity, radius = tf->AliasParam().Radius();
    SCOPED_TRACE(int(c.mode));
    EXPECT_EQ(!brush().NumBrushBlur.tbr->isHidden(), c.mixing);
    EXPECT_EQ(!brush().NumBrushEffect.tbr->isHidden(), c.mixing);
    EXPECT_EQ(!brush().NumBrushBlurStrength.tbr->isHidden(), c.strength);
    EXPECT_EQ(!brush().NumBrushExposure.tbr->isHidden(), c.exposure);
    EXPECT_EQ(!u.CategoryPanelStroke->isHidden(), c.strokePanel);
    EXPECT_EQ(!u.CategoryPanelDistribute->isHidden(), c.distPanel);
    EXPECT_EQ(tf->AliasParam().FDensity, dens);
    EXPECT_EQ(tf->AliasParam().Radius(), radius);
  }
}

TEST_F(Frames, DrawingMethodButtons) {
  TFrameOptStrokeMethod& m = *of().FFrameOptBrush->FrameOptStrokeMethod;
  int reports = 0;
  auto keep = m.OnChange;
  m.OnChange = [&](const void*) { ++reports; };
  m.setSubmode(tskDrawCurve);
  EXPECT_EQ(m.getSubMode(), tskDrawCurve);
  EXPECT_EQ(reports, 0);
  m.setSubmode(spmDrawEllipse);
  EXPECT_EQ(m.getSubMode(), tskDrawEllipse);
  EXPECT_EQ(reports, 1);
  m.OnChange = keep;
  tf->ChangeToolMode(tdPencil6);
  m.setSubmode(spmDrawLine);
  EXPECT_EQ(tf->ToolSubMode(), tskDrawLine);
}

TEST_F(Frames, ADensityChangedInTheFrameIsPaintedRecordedAndReplayed) {
  attach();
  w->ChangeZoom(36000, false);
  tf->ChangeToolMode(tdPencil6);
  brush().NumBrushMaxRadius.num.SetValue(12);
  brush().NumBrushDens.num.SetValue(35);
  stroke({40, 50}, {260, 170});
  EXPECT_NEAR(tf->LastBrushParam().opacity, 35, 0.2);
  zvtest::waitMerged(*w);
  const uint64_t live = zvtest::hashDoc(paper());
  auto out = replay(paper());
  EXPECT_EQ(zvtest::hashDoc(*out), live);
}

TEST_F(Frames, FillAndSelectionFramesByToolAndTheirProfileSettings) {
  profile.fillCenter = true;
  struct {
    TToolDetail d;
    bool aa, aspect;
  } fills[] = {{tdFillRectangle, false, true}, {tdFillEllipse, true, true}, {tdFillPolygon, true, false}};
  TFrameOptFillFigure& f = *of().FFrameOptFillFigure;
  for (auto c : fills) {
    tf->ChangeToolMode(c.d);
    SCOPED_TRACE(int(c.d));
    EXPECT_EQ(!f.chkAntiAlias->isHidden(), c.aa);
    EXPECT_EQ(!f.chkFixRaito->isHidden(), c.aspect);
    EXPECT_EQ(!f.chkCenter->isHidden(), c.aspect);
  }
  EXPECT_EQ(f.chkAntiAlias->y(), f.chkFixRaito->y());  // the polygon's box takes the aspect box's place
  tf->ChangeToolMode(tdFillRectangle);
  EXPECT_TRUE(f.chkCenter->isChecked());
  f.chkFixRaito->click();
  EXPECT_TRUE(profile.fillAspectRock);
  // The fill's opacity is its own (kept in the profile) and the pen fills with it; the
  // painting brush keeps its opacity.
  const float brush = tf->AliasParam().FDensity;
  f.NumDens.num.SetValue(30);
  EXPECT_FLOAT_EQ(profile.opaqueAreaFill, 0.3f);
  EXPECT_FLOAT_EQ(tf->AliasParam().FDensity, brush);
  // A density set by key reaches the opacity of the frame shown.
  f.show();
  of().setToolDens(45);
  EXPECT_EQ(f.NumDens.num.Value(), 45);
  EXPECT_FLOAT_EQ(profile.opaqueAreaFill, 0.45f);
  // Space never toggles the boxes.
  f.chkCenter->setFocus();
  QTest::keyClick(f.chkCenter, Qt::Key_Space);
  EXPECT_TRUE(f.chkCenter->isChecked());

  TFrameOptSelect& s = *of().FFrameOptSelect;
  tf->ChangeToolMode(tdSelectRectangle);
  EXPECT_TRUE(s.chkAntiAlias->isHidden());
  s.chkCenter->click();
  EXPECT_TRUE(profile.selectCenter);
  tf->SetToolSubMode(tskSelectDragMove);
  s.initView(tskSelectDragMove, profile);
  EXPECT_TRUE(s.chkFixRaito->isHidden() && s.chkCenter->isHidden() && s.chkAntiAlias->isHidden());
  // A waiting drag enables only the frame of its kind.
  of().setDragObjectMode(true);
  EXPECT_TRUE(s.btnExecute->isEnabled());
  EXPECT_FALSE(of().FFrameOptLayerMove->btnExecute->isEnabled());
}

TEST_F(Frames, TheWandsColourRangeLeavesTheFillsAlone) {
  profile.fillLimit = 12;
  tf->ChangeToolMode(tdMagicWand);
  TFrameOptSeedFill& f = *of().FFrameOptSeedFill;
  EXPECT_TRUE(f.NumDens.tbr->isHidden());
  f.NumColorDiff.num.SetValue(40.7f);
  EXPECT_EQ(profile.wandLimit, 40);
  EXPECT_EQ(profile.fillLimit, 12);
  f.chkDispImage->click();
  EXPECT_EQ(profile.wandTarget, 1);
  EXPECT_EQ(profile.fillTarget, 0);
}

TEST_F(Frames, GradientAttributesReachTheWindowsGradientTool) {
  tf->ChangeToolMode(tdGradient);
  TFrameOptGradation& g = *of().FFrameOptGradation;
  SGradAttr a{};
  InitGradAttr(a);
  a.enbAttr = 1;
  g.initView(a, false);
  EXPECT_FALSE(g.chkRemind->isEnabled());
  EXPECT_FALSE(g.chkRemind->isChecked());
  g.cmbGrad->setCurrentIndex(2);
  g.FBtnReturn->SetDown(true);
  g.NumRepeat.num.SetValue(5);
  SGradAttr got{};
  ASSERT_TRUE(tf->currentGradAttr(got));
  EXPECT_EQ(got.gradType, gtGrade);
  EXPECT_EQ(got.gradMap, gmReturn);
  EXPECT_EQ(got.gradRepCnt, 5);
  g.NumDens.num.SetValue(55);
  EXPECT_FLOAT_EQ(profile.opaqueGradate, 0.55f);
}

TEST_F(Frames, HandControllerSizeIsStoredOnlyWithADocument) {
  profile.GrabberSize = 1;
  of().changeGrabberSize = [](int) { return true; };
  of().FFrameOptGrabber->cmbSize->setCurrentIndex(2);
  EXPECT_EQ(profile.GrabberSize, 1);
  attach();
  of().FFrameOptGrabber->cmbSize->setCurrentIndex(0);
  EXPECT_EQ(profile.GrabberSize, 0);
}

// Shift held while an angle dial is turned snaps it to a twenty-fourth of a turn, in both
// frames that have one, and the angle follows the snapped dial; without Shift the dial's
// place stands.
TEST_F(Frames, AngleDialsSnapWhileShiftIsHeld) {
  bool shift = false;
  TFrameOptFreeTransform t;
  TFrameOptRuler r;
  t.shiftDown = r.shiftDown = [&shift] { return shift; };
  for (auto [dial, num] : {std::pair{t.tbrRot, &t.NumMngrRot}, {r.tbrRot, &r.numRot}}) {
    for (const bool held : {false, true}) {
      shift = held;
      dial->SetPosition(0.27f);
      dial->OnChange(dial);
      const float want = held ? 6.0f / 24 : 0.27f;
      EXPECT_NEAR(dial->Position(), want, 1e-6) << held;
      EXPECT_NEAR(num->Position(), want, 1e-4) << held;
    }
  }
}

TEST_F(Frames, TransformFrameRangesRatioAndTheRunningTransform) {
  TFrameOptFreeTransform& f = *of().FFrameOptFreeTransform;
  f.initView(1001, 600, 500, 300);
  EXPECT_EQ(f.NumMngrX.ValueMin(), -500);
  EXPECT_EQ(f.NumMngrX.ValueMax(), 1501);
  EXPECT_EQ(f.NumMngrX.Value(), 500);
  EXPECT_EQ(f.NumMngrPers.tbr->Position(), 1);
  attach();
  ASSERT_TRUE(paper().doLayerTransform(tmFreeTransform, mmIntegration));
  of().InitTransformParam(100, 75);
  // Drags in the document set the numbers without moving the transform again.
  of().setTransScale(200, 100);
  EXPECT_EQ(f.NumMngrWidth.num.Value(), 200);
  f.chkFix->click();
  f.editEnter(f.NumMngrWidth.edt);
  EXPECT_EQ(f.FFixedRatio, 0.5f);
  f.NumMngrWidth.num.SetValue(300);
  EXPECT_EQ(f.NumMngrHeight.num.Value(), 150);
  EXPECT_NEAR(f.NumMngrHeight.tbr->Position(), f.NumMngrHeight.num.Position(), 1e-6);
  // A typed 0 is the smallest scale.
  f.chkFix->click();
  f.NumMngrWidth.num.SetValue(0);
  EXPECT_NEAR(f.NumMngrWidth.num.Value(), 0.1f, 1e-6);
  // A playback owns the transform: a number set meanwhile does not move it.
  TSelectTransform* t = paper().FreeTransformer();
  const float w0 = t->getMarkerPoints(mtTopRight).x - t->getMarkerPoints(mtTopLeft).x;
  tf->SetPlayMode(true);
  f.NumMngrWidth.num.SetValue(400);
  EXPECT_FLOAT_EQ(t->getMarkerPoints(mtTopRight).x - t->getMarkerPoints(mtTopLeft).x, w0);
  tf->SetPlayMode(false);
  f.btnCancel->click();
  EXPECT_EQ(paper().FreeTransformer(), nullptr);
}

TEST_F(Frames, ATypedScaleMovesTheTransformAndApplyRecordsIt) {
  attach();
  w->ChangeZoom(36000, false);
  tf->ChangeToolMode(tdPencil6);
  brush().NumBrushMaxRadius.num.SetValue(9);
  stroke({40, 50}, {160, 120});
  zvtest::waitMerged(*w);
  ASSERT_TRUE(paper().doLayerTransform(tmFreeTransform, mmIntegration));
  TSelectTransform* t = paper().FreeTransformer();
  const float before = t->getMarkerPoints(mtTopRight).x - t->getMarkerPoints(mtTopLeft).x;
  of().InitTransformParam(100, 75);
  TFrameOptFreeTransform& f = *of().FFrameOptFreeTransform;
  f.NumMngrWidth.num.SetValue(50);
  EXPECT_NEAR(t->getMarkerPoints(mtTopRight).x - t->getMarkerPoints(mtTopLeft).x, before / 2, 0.5);
  const uint32_t events = paper().getEventRecorder()->EventCount();
  f.btnOk->click();
  EXPECT_EQ(paper().FreeTransformer(), nullptr);
  EXPECT_EQ(paper().getEventRecorder()->EventCount(), events + 1);
  zvtest::waitMerged(*w);
  const uint64_t live = zvtest::hashDoc(paper());
  auto out = replay(paper());
  EXPECT_EQ(zvtest::hashDoc(*out), live);
}

// A typed scale that shrinks the frame clears what the larger frame showed: the merged
// picture outside the layer's first area is plain paper again.
TEST_F(Frames, AShrinkingTypedScaleLeavesNoPixelsOfTheLargerFrame) {
  attach();
  TPaper& p = paper();
  w->SetBrushColor(0xFF000000u, 0xFFFFFFFFu);
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{80, 60}, TPointF{120, 90}, true, true));
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{80, 60}, TPointF{120, 90}, matNew, true));
  zvtest::waitMerged(*w);
  ASSERT_TRUE(w->transformLayer(tmFreeTransform));
  sRect first{};
  p.FreeTransformer()->calcFirstRect(first);
  of().InitTransformParam(100, 75);
  const auto darkOutside = [&] {
    const TTC* m = p.GetMergedImage(0);
    int n = 0;
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x)
        if (x < first.x0 || x >= first.x1 || y < first.y0 || y >= first.y1) n += (m->getColor(x, y) & 0xFF) < 128;
    return n;
  };
  TFrameOptFreeTransform& f = *of().FFrameOptFreeTransform;
  f.NumMngrWidth.num.SetValue(300);
  f.NumMngrHeight.num.SetValue(300);
  zvtest::waitMerged(*w);
  ASSERT_GT(darkOutside(), 1000);
  f.NumMngrWidth.num.SetValue(50);
  f.NumMngrHeight.num.SetValue(50);
  zvtest::waitMerged(*w);
  EXPECT_EQ(darkOutside(), 0);
  f.btnCancel->click();
}

// The perspective slider, the flips and the edit bracket reach the window's transform: a
// trapezoid applied at another strength gives another picture, each replaying to itself.
TEST_F(Frames, PerspectiveFlipsAndTheEditBracketReachTheRunningTransform) {
  TFrameOptFreeTransform& f = *of().FFrameOptFreeTransform;
  auto run = [&](float slider, uint32_t wantRatio) {
    tf->SetWindow(nullptr);
    attach();
    w->ChangeZoom(36000, false);
    tf->ChangeToolMode(tdPencil6);
    brush().NumBrushMaxRadius.num.SetValue(9);
    stroke({40, 50}, {160, 120});
    stroke({60, 140}, {150, 40});
    zvtest::waitMerged(*w);
    EXPECT_TRUE(paper().doLayerTransform(tmFreeTransform, mmIntegration));
    TSelectTransform* t = paper().FreeTransformer();
    if (!t) return uint64_t(0);
    of().InitTransformParam(100, 75);
    EXPECT_EQ(t->PerspectiveRatio(), 100u);
    // A trapezoid: the perspective strength decides how the inside is spread.
    t->setTransformPoints(TPointF{60, 30}, TPointF{200, 30}, TPointF{260, 200}, TPointF{10, 200});
    f.editEnter(f.NumMngrPers.tbr);
    EXPECT_TRUE(w->transformParamEditing());
    f.NumMngrPers.tbr->SetPosition(slider);
    f.editExit(f.NumMngrPers.tbr);
    EXPECT_FALSE(w->transformParamEditing());
    EXPECT_EQ(t->PerspectiveRatio(), wantRatio);
    // A flip mirrors the frame about the anchor through the window; twice gives it back.
    const TPointF tl = t->getMarkerPoints(mtTopLeft), anchor = t->getMarkerPoints(mtAnchor);
    f.ButtonFlipLR->click();
    EXPECT_NEAR(t->getMarkerPoints(mtTopLeft).x, 2 * anchor.x - tl.x, 1e-3);
    f.ButtonFlipLR->click();
    f.ButtonFlipTB->click();
    f.ButtonFlipTB->click();
    EXPECT_NEAR(t->getMarkerPoints(mtTopLeft).x, tl.x, 1e-3);
    EXPECT_NEAR(t->getMarkerPoints(mtTopLeft).y, tl.y, 1e-3);
    f.btnOk->click();
    EXPECT_EQ(paper().FreeTransformer(), nullptr);
    zvtest::waitMerged(*w);
    const uint64_t live = zvtest::hashDoc(paper());
    auto out = replay(paper());
    EXPECT_EQ(zvtest::hashDoc(*out), live);
    return live;
  };
  // The strength is the slider's percent rounded down: 37.4 % is 37.
  const uint64_t weak = run(0.374f, 37);
  const uint64_t full = run(1.0f, 100);
  EXPECT_NE(weak, full);
}

// The older panel shows its own transform fields while the window transforms: typed
// values move the transform, the equal-scale toggle ties the two scales, a typed 0 is the
// smallest scale, the window's drags only show, and Apply records one change.
TEST_F(Frames, OlderPanelTransformFieldsDriveTheRunningTransform) {
  attach();
  w->ChangeZoom(36000, false);
  tf->ChangeToolMode(tdPencil6);
  brush().NumBrushMaxRadius.num.SetValue(9);
  stroke({40, 50}, {160, 120});
  zvtest::waitMerged(*w);
  tf->setUseOldOptionView(true);
  const uint64_t before = zvtest::hashDoc(paper());
  const uint32_t events0 = paper().getEventRecorder()->EventCount();
  ASSERT_TRUE(w->transformLayer(tmFreeTransform));
  TSelectTransform* t = paper().FreeTransformer();
  tf->InitTransformParam(100, 75);
  tf->UpdateOptionView(true);
  EXPECT_TRUE(tf->OldTransformPanel()->isVisibleTo(tf->View(dvOption)));
  EXPECT_TRUE(of().FFrameOptFreeTransform->isHidden());
  EXPECT_FALSE(tf->OldOptionViewVisible());
  EXPECT_TRUE(tf->BtnTransformApply->isEnabled());
  EXPECT_EQ(tf->NumOptDatXRange.Value(), 100);
  EXPECT_EQ(tf->NumOptScaleWRange.Value(), 100);
  const auto width = [&] { return t->getMarkerPoints(mtTopRight).x - t->getMarkerPoints(mtTopLeft).x; };
  const auto height = [&] { return t->getMarkerPoints(mtBottomLeft).y - t->getMarkerPoints(mtTopLeft).y; };
  const float w0 = width(), h0 = height();
  // The window's drags set the numbers and leave the frame where it is.
  tf->setTransScale(150, 120);
  tf->setTransDat(90, 60);
  EXPECT_EQ(tf->NumOptScaleWRange.Value(), 150);
  EXPECT_EQ(tf->NumOptDatYRange.Value(), 60);
  EXPECT_FLOAT_EQ(width(), w0);
  tf->setTransScale(100, 100);
  // Pressing the toggle changes neither scale; with it down one scale sets the other.
  tf->FBtnScaleFix->SetDown(true);
  EXPECT_EQ(tf->NumOptScaleHRange.Value(), 100);
  EXPECT_FLOAT_EQ(width(), w0);
  tf->NumOptScaleWRange.SetValue(200);
  EXPECT_EQ(tf->NumOptScaleHRange.Value(), 200);
  EXPECT_NEAR(width(), 2 * w0, 0.5);
  EXPECT_NEAR(height(), 2 * h0, 0.5);
  tf->FBtnScaleFix->SetDown(false);
  tf->NumOptScaleHRange.SetValue(50);
  EXPECT_EQ(tf->NumOptScaleWRange.Value(), 200);
  EXPECT_NEAR(height(), h0 / 2, 0.5);
  // A typed 0 is 0.1 %.
  tf->NumOptScaleHRange.SetValue(0);
  EXPECT_FLOAT_EQ(tf->NumOptScaleHRange.Value(), 0.1f);
  EXPECT_NEAR(height(), h0 * 0.001f, 0.01);
  tf->NumOptScaleHRange.SetValue(100);
  // Leaving the scale field keeps its value as the transform's start.
  tf->OptTransEditExit(tf->EdtOptScaleWRange);
  EXPECT_EQ(t->FScaleW, 200);
  // The datum moves the anchor alone.
  tf->NumOptDatXRange.SetValue(30);
  EXPECT_NEAR(t->getMarkerPoints(mtAnchor).x, 30, 1e-3);
  EXPECT_NEAR(width(), 2 * w0, 0.5);
  // A quarter turn stands the frame up.
  tf->NumOptRotRange.SetValue(90);
  EXPECT_NEAR(t->getMarkerPoints(mtTopRight).x - t->getMarkerPoints(mtTopLeft).x, 0, 0.5);
  // The typed values record nothing of their own; applying records the one transform.
  EXPECT_EQ(paper().getEventRecorder()->EventCount(), events0);
  tf->BtnTransformApply->click();
  EXPECT_EQ(paper().FreeTransformer(), nullptr);
  EXPECT_EQ(paper().getEventRecorder()->EventCount(), events0 + 1);
  tf->UpdateOptionView(true);
  EXPECT_FALSE(tf->OldTransformPanel()->isVisibleTo(tf->View(dvOption)));
  EXPECT_TRUE(tf->OldOptionViewVisible());
  zvtest::waitMerged(*w);
  const uint64_t live = zvtest::hashDoc(paper());
  auto out = replay(paper());
  EXPECT_EQ(zvtest::hashDoc(*out), live);
  // Undo gives back the picture before the transform, redo the transformed one.
  udUpdateType ut = 0;
  ASSERT_TRUE(w->Undo(ut));
  zvtest::waitMerged(*w);
  EXPECT_EQ(zvtest::hashDoc(paper()), before);
  ASSERT_TRUE(w->Redo(ut));
  zvtest::waitMerged(*w);
  EXPECT_EQ(zvtest::hashDoc(paper()), live);
  tf->setUseOldOptionView(false);
}

// The older panel's pop-up sliders sit on their curves (values worked by hand from the
// filters' formulas).
TEST_F(Frames, OlderPanelSlidersFollowTheirCurves) {
  struct {
    TNumLabelEditPopup* edit;
    TNumMngr* model;
    float value, thumb;
  } const rows[] = {
      // 100 % of 0..1600: s = 1/32 + 31.96875 / 16, thumb (32 s - 1) / (31 s + 31).
      {tf->EdtOptScaleWRange, &tf->NumOptScaleWRange, 100, 0.680851f},
      {tf->EdtOptScaleHRange, &tf->NumOptScaleHRange, 100, 0.680851f},
      {tf->EdtOptScaleWRange, &tf->NumOptScaleWRange, 0, 0.0f},
      {tf->EdtOptScaleWRange, &tf->NumOptScaleWRange, 1600, 1.0f},
      // The nib radius' centre 20 px is position 0.5: r = 250.05, (800 r - 80) / (301 r + 249720).
      {static_cast<TNumLabelEditPopup*>(tf->OldPanelEdit(1)), &tf->NumNibRadius, 20, 0.615290f},
      // The image scale's centre 100 % of 1..500: e = 2.505, f = 4 / 0.99, g = 0.01 f.
      {static_cast<TNumLabelEditPopup*>(tf->NibScaleEdit()), &tf->NumNibShpScl, 100, 0.801603f},
  };
  for (const auto& r : rows) {
    ASSERT_NE(r.edit, nullptr);
    r.model->SetValue(r.value);
    float q = r.model->Position();
    r.edit->OnInFilter(r.edit, q);
    EXPECT_NEAR(q, r.thumb, 2e-5) << r.value;
    r.edit->OnOutFilter(r.edit, q);
    EXPECT_NEAR(q, r.model->Position(), 1e-4) << r.value;
  }
  // The middle of the scale slider's travel is about 48.5 %.
  float mid = 0.5f;
  tf->EdtOptScaleWRange->OnOutFilter(tf->EdtOptScaleWRange, mid);
  EXPECT_NEAR(mid * 1600, 48.5f, 0.1f);
}

// The older panel's nib control and air-map choice write the working brush: the control
// shows the squash (100 - aspect x 100), the air map its profile by the brush's kind, and
// the nib is no longer the one chosen from the nib list.
TEST_F(Frames, OlderPanelNibControlAndAirMapWriteTheBrush) {
  tf->setUseOldOptionView(true);
  // A brush with four air-map parameters, and one with a smooth edge only.
  std::optional<TToolDetail> four, smooth;
  for (TToolDetail d : {tdPencil6, tdAirBrush6, tdWaterColor6, tdPencil5, tdAirBrush5, tdPencil4, tdAirBrush4,
                        tdPencil3, tdAirBrush3}) {
    tf->ChangeToolMode(d);
    const TPaintParam& a = tf->AliasParam();
    if (!four && a.SupportAirMaps() == pamt4 && a.supports(ppFlat)) four = d;
    if (!smooth && a.SupportAirMaps() == pamtNo && a.supports(ppSmoothEdge)) smooth = d;
  }
  ASSERT_TRUE(four.has_value());
  tf->ChangeToolMode(*four);
  TPaintParam& a = tf->AliasParam();
  ASSERT_TRUE(tf->FAspRot->isVisibleTo(tf->View(dvOption)) || !a.supports(ppRadius));
  EXPECT_TRUE(tf->FDrpAirMap->isEnabled());
  EXPECT_EQ(tf->FDrpAirMap->AirMapType(), pamt4);
  // Aspect 0.25 shows 75; the control at 60 writes 0.4.
  if (a.supports(ppAspect)) {
    a.FAspect = 0.25f;
    tf->UpdateOptionView(true);
    EXPECT_FLOAT_EQ(tf->FAspRot->Aspect(), 75);
    tf->FOldNibIndex = 1;
    tf->FAspRot->SetAspect(60);
    EXPECT_FLOAT_EQ(a.FAspect, 0.4f);
    EXPECT_EQ(tf->FOldNibIndex, -1);
  }
  // The air map's flat and add reach the brush and the nib control's picture.
  tf->FDrpAirMap->SetFlat(25);
  EXPECT_FLOAT_EQ(a.FFlat, 0.25f);
  EXPECT_FLOAT_EQ(tf->FAspRot->Flat(), 25);
  tf->FDrpAirMap->SetAirMap(pamCircle);
  EXPECT_EQ(a.FAirMap, pamCircle);
  if (smooth) {
    tf->ChangeToolMode(*smooth);
    TPaintParam& b = tf->AliasParam();
    EXPECT_TRUE(tf->FDrpAirMap->isEnabled());
    b.FSmoothEdge = true;
    tf->UpdateOptionView(true);
    EXPECT_EQ(tf->FDrpAirMap->AirMap(), pamCircle);
    tf->FDrpAirMap->SetAirMap(pamFlat);
    EXPECT_FALSE(b.FSmoothEdge);
  }
  tf->setUseOldOptionView(false);
}

// The brush frame's contour keeps the older panel's air-map choice in step; a choice left
// at another brush's value does not hide a change of this brush's contour.
TEST_F(Frames, ContourKeepsTheOlderAirMapChoiceInStep) {
  tf->ChangeToolMode(tdAirBrush6);
  TPaintParam& a = tf->AliasParam();
  if (!a.supports(ppFlat)) GTEST_SKIP() << "the air brush has no contour here";
  TFrameOptDistribute& ds = *of().FFrameOptBrush->FrameOptDistribute;
  ds.NumFlat.num.SetValue(40);
  EXPECT_FLOAT_EQ(a.FFlat, 0.4f);
  EXPECT_EQ(tf->FDrpAirMap->Flat(), 40);
  // The choice holds 30 from elsewhere while the brush holds 50: 30 is still written.
  tf->FDrpAirMap->OnChange = nullptr;
  tf->FDrpAirMap->SetFlat(30);
  a.FFlat = 0.5f;
  ds.NumFlat.num.SetValue(30);
  EXPECT_FLOAT_EQ(a.FFlat, 0.3f);
  EXPECT_EQ(tf->FDrpAirMap->Flat(), 30);
}

// The nib pop-up of a nib control: one at a time, each move of its selection tries the nib
// in the brush, OK keeps the chosen index and anything else gives back the old one.
TEST_F(Frames, NibPopupTriesNibsAndKeepsTheIndexOnlyOnOk) {
  tf->ChangeToolMode(tdPencil6);
  CPenShapeMngr& nibs = tf->Presets().PenNibMngr();
  ASSERT_GE(nibs.count(), 3);
  TAspectRotation* control = of().FFrameOptBrush->FrameOptBrushImage->FAspRot;
  EXPECT_TRUE(control->SupportDrop);
  ASSERT_TRUE(control->OnShowPopupForm);
  control->OnShowPopupForm(control, 10, 10);
  TPresetPopupForm* f = tf->NibPopup();
  ASSERT_NE(f, nullptr);
  tf->FAspRotShowPopup(control, 10, 10);
  EXPECT_EQ(tf->NibPopup(), f);  // one at a time
  // Choosing nib 2 puts its shape into the brush at once.
  f->ListView()->SelectItem(2, true);
  const CPenShapeObj* chosen = nibs.getObj(2);
  CPenShapeObj now;
  tf->AliasParam().Write(&now, false, true);
  EXPECT_EQ(+now.getPenParam().radius, +chosen->getPenParam().radius);
  f->CloseWithResult(2);  // Escape
  EXPECT_EQ(tf->NibPopup(), nullptr);
  EXPECT_EQ(tf->FOldNibIndex, f->OldIndex());
  QApplication::processEvents();
  // The older panel's control opens it too; OK keeps the index chosen.
  tf->setUseOldOptionView(true);
  tf->FAspRotShowPopup(tf->FAspRot, 10, 10);
  f = tf->NibPopup();
  ASSERT_NE(f, nullptr);
  f->ListView()->SelectItem(1, true);
  f->CloseWithResult(1);
  EXPECT_EQ(tf->FOldNibIndex, 1);
  EXPECT_EQ(tf->NibPopup(), nullptr);
  QApplication::processEvents();
  tf->setUseOldOptionView(false);
}

TEST_F(Frames, RulerFrameShowsTheActiveRulerAndRecordsItsChanges) {
  attach();
  TPaper& p = paper();
  ASSERT_TRUE(p.eventCreateParallelRuler(true));
  const int32_t idx = p.getActiveRulerIndex();
  ASSERT_TRUE(p.eventRulerVisible(idx, true, true));
  ASSERT_TRUE(p.eventRulerChangeDens(idx, 204, true));
  tf->ChangeToolMode(tdRuler);
  tf->UpdateRulerView(false);
  TFrameOptRuler& f = *of().FFrameOptRuler;
  ASSERT_FALSE(f.isHidden());
  EXPECT_EQ(f.lblOpacityValue->text(), "80");
  EXPECT_EQ(f.lblRotValue->text(), "0");
  EXPECT_FALSE(f.cmbSnapWay->isHidden());
  // The angle label shows a decimal after a change.
  f.numRot.SetValue(12.5f);
  EXPECT_EQ(f.lblRotValue->text(), "12.5");
  // A released opacity slider records one density change; undo and replay follow it.
  const uint32_t before = p.getEventRecorder()->EventCount();
  of().FrameOptRulerTrackBarDown(f.numOpacity.tbr, Qt::LeftButton);
  f.numOpacity.num.SetValue(50);
  EXPECT_EQ(p.getActiveRulerData()->tmpDens(), 127);
  of().FrameOptRulerTrackBarUp(f.numOpacity.tbr, Qt::LeftButton);
  EXPECT_EQ(p.getActiveRulerData()->dens(), 127);
  EXPECT_EQ(p.getEventRecorder()->EventCount(), before + 1);
  EXPECT_FALSE(w->isRulerEditing());
  f.cmbSnapWay->setCurrentIndex(2);
  EXPECT_EQ(dynamic_cast<TParallelData*>(p.getActiveRulerData())->FRulerData.snapWay, proWay3);
  // The angle previews on the editing copy while the dial is held and is recorded on release.
  of().FrameOptRulerTrackBarDown(f.tbrRot, Qt::LeftButton);
  f.numRot.SetValue(30);
  auto* par = dynamic_cast<TParallelData*>(p.getActiveRulerData());
  const float rad = 30 * float(std::numbers::pi / 180);
  EXPECT_FLOAT_EQ(par->FTmpRulerData.angle, rad);
  EXPECT_NE(par->FRulerData.angle, rad);
  of().FrameOptRulerTrackBarUp(f.tbrRot, Qt::LeftButton);
  EXPECT_FLOAT_EQ(dynamic_cast<TParallelData*>(p.getActiveRulerData())->FRulerData.angle, rad);
  auto out = replay(p);
  ASSERT_NE(out->getActiveRulerData(), nullptr);
  EXPECT_EQ(out->getActiveRulerData()->dens(), 127);
  EXPECT_EQ(dynamic_cast<TParallelData*>(out->getActiveRulerData())->FRulerData.snapWay, proWay3);
  EXPECT_FLOAT_EQ(dynamic_cast<TParallelData*>(out->getActiveRulerData())->FRulerData.angle, rad);
  // Choosing another ruler in the list leaves ruler editing.
  of().FrameOptRulerTrackBarDown(f.tbrRot, Qt::LeftButton);
  ASSERT_TRUE(w->isRulerEditing());
  of().FLstRulerChange();
  EXPECT_FALSE(w->isRulerEditing());
  udUpdateType ut{};
  ASSERT_TRUE(p.rulerUndoStep(false, ut));  // the angle
  ASSERT_TRUE(p.rulerUndoStep(false, ut));  // the snap way
  ASSERT_TRUE(p.rulerUndoStep(false, ut));  // the density
  EXPECT_EQ(p.getActiveRulerData()->dens(), 204);
}

TEST_F(Frames, AnUntouchedRulerOpacityIsNoChange) {
  attach();
  TPaper& p = paper();
  ASSERT_TRUE(p.eventCreateParallelRuler(true));
  const int32_t idx = p.getActiveRulerIndex();
  ASSERT_TRUE(p.eventRulerVisible(idx, true, true));
  ASSERT_TRUE(p.eventRulerChangeDens(idx, 11, true));
  tf->ChangeToolMode(tdRuler);
  tf->UpdateRulerView(false);
  TFrameOptRuler& f = *of().FFrameOptRuler;
  const uint32_t before = p.getEventRecorder()->EventCount();
  // Entering and leaving the opacity edit without typing.
  of().FrameOptRulerEditStart(f.edtOpacity);
  f.FIsEditing = true;
  of().FrameOptRulerEditEnd(f.edtOpacity);
  EXPECT_EQ(p.getActiveRulerData()->dens(), 11);
  EXPECT_EQ(p.getEventRecorder()->EventCount(), before);
}

TEST_F(Frames, RulerFrameRowsByKind) {
  attach();
  TPaper& p = paper();
  TFrameOptRuler& f = *of().FFrameOptRuler;
  ASSERT_TRUE(p.eventCreateCircleRuler(sRect{10, 10, 110, 90}, true));
  auto* c = dynamic_cast<TCircleRulerData*>(p.getActiveRulerData());
  ASSERT_NE(c, nullptr);
  c->setVisible(true);
  c->FRulerData.radius = {150, 75};
  f.initView(c, false);
  EXPECT_EQ(f.numDiameterX.num.Value(), 300);
  EXPECT_EQ(f.numDiameterY.num.Value(), 150);
  EXPECT_EQ(f.lblDiameterY->text(), "150");
  EXPECT_TRUE(f.cmbSnapWay->isHidden());
  // A hidden perspective ruler shows an empty frame; a hidden parallel one its list.
  ASSERT_TRUE(p.eventCreateOnePointPers(sRect{0, 0, 200, 150}, true));
  p.getActiveRulerData()->setVisible(false);
  f.initView(p.getActiveRulerData(), false);
  EXPECT_TRUE(f.tbrRot->isHidden() && f.numOpacity.tbr->isHidden() && f.chkLockHeight->isHidden());
  ASSERT_TRUE(p.eventCreateParallelRuler(true));
  p.getActiveRulerData()->setVisible(false);
  f.initView(p.getActiveRulerData(), false);
  EXPECT_TRUE(f.numOpacity.tbr->isHidden());
  EXPECT_FALSE(f.cmbSnapWay->isHidden());
}

TEST_F(Frames, NewRulerDialog) {
  SNewRulerParam prm;
  int r = ExecNewRulerDialog(prm, u"Ruler 3", nullptr, [](TFormNewRuler& d) {
    EXPECT_EQ(d.OpaqueNumManager.Value(), 60);
    d.TypeComboBox->setCurrentIndex(3);
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(r, QDialog::Accepted);
  EXPECT_EQ(prm.name, u"Ruler 3");
  EXPECT_EQ(prm.rulerType, typeRulerPersOne);
  EXPECT_EQ(prm.opaque, 153);
  // Cancel fills the record all the same; the slider and number move together.
  r = ExecNewRulerDialog(prm, u"x", nullptr, [](TFormNewRuler& d) {
    d.FOpaqueTrackBar->SetPosition(0.2f);
    EXPECT_NEAR(d.OpaqueNumManager.Value(), 20, 1e-4);
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(r, QDialog::Rejected);
  EXPECT_EQ(prm.rulerType, typeRulerParallel);
  EXPECT_EQ(prm.opaque, 51);
}

TEST_F(Frames, EventMenuSpeedAndProgressText) {
  profile.eventWait = 3;
  of().PopEventPopup();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(of().MenuWait[size_t(i)]->isChecked(), i == 2) << i;
  EXPECT_FALSE(of().MenuPause->isEnabled());
  of().MenuWait[2]->trigger();
  EXPECT_EQ(profile.eventWait, 4);
  TGraphicProgressBar* bar = of().FFrameOptEvent->FPlayProgress;
  for (int i = 0; i < 3; ++i) QTest::mouseClick(bar, Qt::LeftButton);
  EXPECT_EQ(bar->TextType(), gpbPercent);
}

TEST_F(Frames, AStepPlaysOneEventAndLeavesThePlaybackPaused) {
  const fs::path dir = fs::temp_directory_path() / ("zv_optframes_play_" + std::to_string(getpid()));
  const std::string rec = test::makeThreeStrokeRecording(dir);
  ASSERT_FALSE(rec.empty());
  setToolWindow(tf.get());
  {
    TDrawWindow win(pen);
    TWindowPlayback play(win);
    play.showReport = [](const TEventReportParam&) {};
    ASSERT_EQ(play.openZES(rec), ersOK);
    ASSERT_EQ(tf->attachedWindow(), &win);
    ASSERT_TRUE(tf->IsPlay());
    play.playEventZES();
    CEventPlayer* pl = paperEventPlayer(*win.Paper());
    ASSERT_NE(pl, nullptr);
    const int64_t played = pl->PlayEventCount();
    of().FBtnEventClick(of().FFrameOptEvent->FBtnStep);
    EXPECT_EQ(pl->PlayEventCount(), played + 1);
    EXPECT_TRUE(play.isEventPlayPaused());
    EXPECT_EQ(of().FFrameOptEvent->FBtnPlay->GlyphType(), zgPlay);
    of().FBtnEventClick(of().FFrameOptEvent->FBtnPlay);
    EXPECT_FALSE(play.isEventPlayPaused());
    play.requestStop();
    play.confirm = [](const std::string&, uint16_t) { return int32_t(QMessageBox::Yes); };
    for (int i = 0; i < 10000 && play.isEventPlaying(); ++i) play.playEventZES();
    tf->SetWindow(nullptr);
  }
  setToolWindow(nullptr);
  fs::remove_all(dir);
}

// While a recording plays, the option view names the playback, not the hand tool the
// playback chose; a pause names the pause; afterwards the tool's own caption is back.
TEST_F(Frames, TheOptionViewNamesThePlaybackWhileARecordingPlays) {
  const fs::path dir = fs::temp_directory_path() / ("zv_optframes_caption_" + std::to_string(getpid()));
  const std::string rec = test::makeThreeStrokeRecording(dir);
  ASSERT_FALSE(rec.empty());
  setToolWindow(tf.get());
  tf->ChangeToolMode(tdPencil6);
  const QString toolCaption = tf->View(dvOption)->Caption();
  {
    TDrawWindow win(pen);
    TWindowPlayback play(win);
    play.showReport = [](const TEventReportParam&) {};
    ASSERT_EQ(play.openZES(rec), ersOK);
    ASSERT_TRUE(tf->IsPlay());
    EXPECT_EQ(tf->View(dvOption)->Caption(), QStringLiteral("Event Record - Playback"));
    play.playEventZES();
    TzVGlyphButton* playButton = of().FFrameOptEvent->FBtnPlay;
    QTest::mouseClick(playButton, Qt::LeftButton);
    ASSERT_TRUE(play.isEventPlayPaused());
    EXPECT_EQ(tf->View(dvOption)->Caption(), QStringLiteral("Event Record - Pause"));
    QTest::mouseClick(playButton, Qt::LeftButton);
    ASSERT_FALSE(play.isEventPlayPaused());
    EXPECT_EQ(tf->View(dvOption)->Caption(), QStringLiteral("Event Record - Playback"));
    play.requestStop();
    play.confirm = [](const std::string&, uint16_t) { return int32_t(QMessageBox::Yes); };
    for (int i = 0; i < 10000 && play.isEventPlaying(); ++i) play.playEventZES();
    EXPECT_FALSE(tf->IsPlay());
    EXPECT_EQ(tf->View(dvOption)->Caption(), toolCaption);
    tf->SetWindow(nullptr);
  }
  setToolWindow(nullptr);
  fs::remove_all(dir);
}

// The brush panel's sample is the brush's own stroke: the eraser uncovers the light
// checkerboard on its black field and the blur brush paints an airbrush stroke over the
// contrasting checkerboard; neither shows a black stroke on white.
TEST_F(Frames, TheBrushSampleShowsWhatTheBrushDoes) {
  attach();
  TFrameOptBrushUtil& util = *of().FFrameOptBrush;
  QWidget* home = util.parentWidget();
  util.setParent(nullptr);
  util.show();
  for (TToolDetail d : {tdEraser6, tdBlur4, tdPencil6}) {
    tf->ChangeToolMode(d);
    QApplication::processEvents();
    const QImage shot = util.FrameOptBrushImage->FStrokePreview->grab().toImage();
    ASSERT_GT(shot.width(), 20);
    int white = 0, lightCheck = 0, darkCheck = 0, ink = 0;
    for (int y = 1; y < shot.height() - 1; ++y)
      for (int x = 1; x < shot.width() - 1; ++x) {
        const QRgb c = shot.pixel(x, y) & 0xFFFFFFu;
        white += c == 0xFFFFFFu;
        lightCheck += c == 0xE0E0E0u || c == 0xC8C8C8u;
        darkCheck += c == 0x050505u;
        ink += c != 0x050505u && c != 0xEFEFEFu && qGray(c) < 0x40;
      }
    const int d_ = int(d);
    if (d == tdEraser6) {
      EXPECT_GT(lightCheck, 50) << d_;
      EXPECT_EQ(white, 0) << d_;
    } else if (d == tdBlur4) {
      EXPECT_GT(darkCheck, 50) << d_;
      EXPECT_EQ(white, 0) << d_;
      EXPECT_GT(ink, 0) << d_;
    } else {
      EXPECT_GT(white, 50) << d_;
      EXPECT_GT(ink, 0) << d_;
    }
  }
  util.hide();
  util.setParent(home);
}

TEST_F(Frames, TypingInANumberFieldChoosesNoTool) {
  tf->ChangeToolMode(tdPencil6);
  tf->show();
  // The tool keys are shortcuts of the windows; one of them here stands for them all.
  auto* key = new QAction(tf.get());
  key->setShortcut(QKeySequence(Qt::Key_E));
  key->setShortcutContext(Qt::ApplicationShortcut);
  bool fired = false;
  QObject::connect(key, &QAction::triggered, [&] {
    fired = true;
    tf->ChangeToolMode(tdEraser6);
  });
  tf->addAction(key);
  TNumEdit* edit = of().FFrameOptRuler->edtOpacity;
  of().FFrameOptRuler->show();
  tf->View(dvOption)->show();
  edit->show();
  edit->activateWindow();
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(edit->hasFocus());
  QTest::keyClick(edit, Qt::Key_E);
  QTest::keyClick(edit, Qt::Key_5);
  EXPECT_FALSE(fired);
  EXPECT_EQ(tf->ToolMode(), tdPencil6);
}

// ---- the look ----

namespace {
void compareWithReference(QWidget& wdg, const QString& name) {
  QApplication::processEvents();
  const QImage shot = wdg.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../toolwindow/reference/%1.png").arg(name);
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(shot.save(ref));
    return;
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference picture " << ref.toStdString();
  ASSERT_EQ(shot.size(), want.size()) << name.toStdString();
  int differ = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
      differ += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                std::abs(qBlue(a) - qBlue(b)) > 2;
    }
  if (differ) shot.save(name + QStringLiteral("_actual.png"));
  EXPECT_EQ(differ, 0) << name.toStdString() << "; the picture taken is " << name.toStdString() << "_actual.png";
}
}  // namespace

TEST_F(Frames, FramesMatchTheReviewedPictures) {
  struct {
    TToolDetail d;
    eOptionFrame f;
    const char* name;
    int h;
  } shots[] = {{tdPencil6, eOptionFrame::brush, "frame_pencil", 420},
               {tdFillRectangle, eOptionFrame::fillFigure, "frame_fill", 110},
               {tdGradient, eOptionFrame::gradation, "frame_gradient", 130},
               {tdSelectEllipse, eOptionFrame::select, "frame_selection", 110}};
  for (auto s : shots) {
    tf->ChangeToolMode(s.d);
    tf->AliasParam().FItemName = "Pencil";
    tf->ChangeToolMode(tdEraser6);
    tf->ChangeToolMode(s.d);
    QWidget* fr = of().frame(s.f);
    fr->setParent(nullptr);
    fr->resize(210, s.h);
    fr->show();
    compareWithReference(*fr, QString::fromLatin1(s.name));
    fr->hide();
    fr->setParent(tf->View(dvOption));
  }
}

// A size typed into the brush panel keeps the sample stroke inside its frame, however
// wide: the round ends of a 60 px pen touch neither side.
TEST_F(Frames, TheBrushSampleStaysInsideItsFrameForAWidePen) {
  attach();
  tf->ChangeToolMode(tdPencil6);
  TFrameOptBrushUtil& util = *of().FFrameOptBrush;
  QWidget* home = util.parentWidget();
  util.setParent(nullptr);
  util.show();
  TNumLabelEdit* size = brush().NumBrushMaxRadius.edt;
  QTest::mouseClick(size, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(size->IsEditing());
  TCaptureNumEdit& ed = SharedNumberEditor();
  ed.selectAll();
  QTest::keyClicks(&ed, QStringLiteral("60"));
  QTest::keyClick(&ed, Qt::Key_Return);
  ASSERT_FLOAT_EQ(tf->AliasParam().Diameter(), 60);
  QApplication::processEvents();
  const QImage shot = util.FrameOptBrushImage->FStrokePreview->grab().toImage();
  ASSERT_GT(shot.width(), 20);
  int inked = 0, atSides = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const bool ink = qGray(shot.pixel(x, y)) < 128;
      inked += ink;
      atSides += ink && (x < 2 || x >= shot.width() - 2 || y < 2 || y >= shot.height() - 2);
    }
  EXPECT_GT(inked, 0);
  EXPECT_EQ(atSides, 0);
  util.hide();
  util.setParent(home);
}

// The playback frame's captions share places by brush kind: whatever brush was played
// (none yet included), no two captions shown overprint each other.
TEST_F(Frames, ThePlaybackFrameNeverShowsTwoCaptionsInOnePlace) {
  TFrameOptEvent e;
  auto overprinted = [&e] {
    std::vector<QLabel*> shown;
    for (QLabel* l : e.findChildren<QLabel*>())
      if (l->isVisibleTo(&e) && !l->text().isEmpty()) shown.push_back(l);
    QStringList out;
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        if (shown[i]->geometry().intersects(shown[j]->geometry()))
          out << shown[i]->text() + QStringLiteral(" / ") + shown[j]->text();
    return out.join(QStringLiteral(", ")).toStdString();
  };
  EXPECT_EQ(overprinted(), "");
  const struct {
    TPaintMode mode;
    TFrameOptEvent::SValueRow TFrameOptEvent::*row;  // the effect row the kind shows
  } played[] = {{pmBlur4, &TFrameOptEvent::lblBlurStrength},
                {pmBurn4, &TFrameOptEvent::lblExposure},
                {pmWaterColor5, &TFrameOptEvent::lblExtend},
                {pmPencil6, nullptr}};
  for (const auto& r : played) {
    TPaintParam p(r.mode);
    e.initView(p);
    e.updateParam(p);
    EXPECT_EQ(overprinted(), "") << int(r.mode);
    if (r.row) { EXPECT_TRUE((e.*r.row).caption->isVisibleTo(&e)) << int(r.mode); }
  }
}

TEST_F(Frames, PlaybackAndRulerFramesMatchTheReviewedPictures) {
  TPaintParam played(pmWaterColor6);
  played.FDensity = 0.6f;
  TFrameOptEvent& e = *of().FFrameOptEvent;
  e.setParent(nullptr);
  e.initView(played);
  e.updateParam(played);
  e.setPlayColor(0xFFC03020u, 0xFFFFFFFFu);
  e.FPlayProgress->SetPositions(40, 100, 0);
  e.show();
  compareWithReference(e, QStringLiteral("frame_playback"));
  e.hide();
  e.setParent(tf->View(dvOption));

  attach();
  TPaper& p = paper();
  ASSERT_TRUE(p.eventCreateCircleRuler(sRect{10, 10, 110, 90}, true));
  p.getActiveRulerData()->setVisible(true);
  TFrameOptRuler& r = *of().FFrameOptRuler;
  r.setParent(nullptr);
  r.initView(p.getActiveRulerData(), false);
  r.show();
  compareWithReference(r, QStringLiteral("frame_ruler"));
  r.hide();
  r.setParent(tf->View(dvOption));

  TFormNewRuler dlg;
  dlg.NameEdit->setText(QStringLiteral("Ruler 1"));
  dlg.show();
  compareWithReference(dlg, QStringLiteral("dialog_new_ruler"));
}

}  // namespace zvt_toolwindow_options_OptionFrames_test

namespace zvt_toolwindow_options_OptionFrames_test {

namespace {
QString shownName(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) return b->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return QString::fromLatin1(w->metaObject()->className());
}
bool isLeafControl(QWidget* w) {
  return qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractScrollArea*>(w);
}
// What a painter would see wrong in a frame: two shown controls of one parent on top of
// each other, a control past its parent's right edge, a text wider than its control.
QStringList layoutFaults(QWidget& root) {
  QStringList out;
  std::function<void(QWidget*)> visit = [&](QWidget* parent) {
    std::vector<QWidget*> shown;
    for (QObject* o : parent->children())
      if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w->isVisibleTo(&root)) shown.push_back(w);
    for (size_t i = 0; i < shown.size(); ++i) {
      QWidget* a = shown[i];
      for (size_t j = i + 1; j < shown.size(); ++j)
        if (a->geometry().intersects(shown[j]->geometry()))
          out << shownName(a) + QStringLiteral(" overlaps ") + shownName(shown[j]);
      if (a->geometry().right() >= parent->width())
        out << shownName(a) + QStringLiteral(" passes the right edge");
      const QFontMetrics fm(a->font());
      if (auto* l = qobject_cast<QLabel*>(a); l && !l->wordWrap() && !l->text().isEmpty() &&
                                                 fm.horizontalAdvance(l->text()) > l->contentsRect().width())
        out << shownName(a) + QStringLiteral(" is cut off");
      if ((qobject_cast<QCheckBox*>(a) || qobject_cast<QRadioButton*>(a)) && a->sizeHint().width() > a->width())
        out << shownName(a) + QStringLiteral(" is cut off");
      if (auto* c = qobject_cast<QComboBox*>(a))
        for (int k = 0; k < c->count(); ++k)
          if (fm.horizontalAdvance(c->itemText(k)) + 24 > c->width())
            out << c->itemText(k) + QStringLiteral(" is cut off in its list");
      if (!isLeafControl(a)) visit(a);
    }
  };
  visit(&root);
  return out;
}
}  // namespace

// Every tool's frame, every ruler kind and the playback frame, laid out in English and in
// Chinese: nothing overprints, passes the frame's edge or is cut off.
TEST(FrameLayout, NothingOverlapsOrIsCutOffInEitherLanguage) {
  zvtest::qtApp();
  for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Chinese, QLocale::China)}) {
    InstallLanguage(locale, {QStringLiteral(ZV_TEXTS_DIR)});
    const std::string lang = locale.name().toStdString();
    CAppProfile profile;
    TStroke pen;
    auto tf = std::make_unique<TToolForm>(profile, pen, 96);
    tf->defaultArea = [] { return QRect(0, 0, 1200, 900); };
    auto w = zvtest::openWindow(pen, 320, 240);
    tf->SetWindow(w.get());
    TOptionFrames& of = tf->OptionFrames();
    // The option view is 210 px wide, a playback's display too.
    const auto check = [&](QWidget* frame, const std::string& what, int width = 210) {
      ASSERT_NE(frame, nullptr) << what;
      frame->setParent(nullptr);
      // Every category open, as a painter opens them one by one.
      for (TCategoryPanel* c : frame->findChildren<TCategoryPanel*>()) c->SetCollapsed(false);
      frame->resize(width, std::max(frame->height(), 120));
      frame->show();
      QApplication::processEvents();
      EXPECT_EQ(layoutFaults(*frame).join(QStringLiteral("; ")).toStdString(), "") << lang << " " << what;
      frame->hide();
      frame->setParent(tf->View(dvOption));
    };
    for (int d = 0; d < kToolDetailCount; ++d) {
      tf->ChangeToolMode(TToolDetail(d));
      if (tf->ShownFrame() != eOptionFrame::none)
        check(of.frame(tf->ShownFrame()), "tool " + std::to_string(d));
    }
    TPaper& p = *w->Paper();
    for (int t = typeRulerPersOne; t < typeRulerMax; ++t) {
      ASSERT_TRUE(p.eventRulerAddFast(p.getRulerCount(), u"R", t, 153, sRect{0, 0, 320, 240}, true)) << t;
      p.getActiveRulerData()->setVisible(true);
      of.FFrameOptRuler->initView(p.getActiveRulerData(), false);
      check(of.FFrameOptRuler, "ruler kind " + std::to_string(t));
    }
    for (TPaintMode m : {pmPencil6, pmBlur4, pmBurn4, pmWaterColor5}) {
      TPaintParam played(m);
      of.FFrameOptEvent->initView(played);
      of.FFrameOptEvent->updateParam(played);
      check(of.FFrameOptEvent, "playback of " + std::to_string(int(m)));
    }
    check(of.FFrameOptFreeTransform, "free transform");
    tf->SetWindow(nullptr);
  }
  InstallLanguage(QLocale(QLocale::English));
}

// The pressure panel's check boxes show their whole captions in whatever font the
// desktop gives: where a caption does not fit beside the curve, the boxes go below it.
TEST(FrameLayout, PressureCaptionsStayWholeInAWiderFont) {
  zvtest::qtApp();
  TFrameOptGamma g;
  g.show();
  for (int points : {9, 10, 12}) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(points);
    g.setFont(f);
    QApplication::processEvents();
    EXPECT_EQ(layoutFaults(g).join(QStringLiteral("; ")).toStdString(), "") << points << " pt";
    EXPECT_GE(g.getOptHeight(), g.chkSize->geometry().bottom()) << points << " pt";
  }
}

}  // namespace zvt_toolwindow_options_OptionFrames_test
