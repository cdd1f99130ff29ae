// The tool window: the tool tables, the tool box, choosing tools and what that sends
// to the document window, the brush record, the option view's sizes, the layout kept
// in the profile, and the tool box against its reviewed pictures.
// To make new reference pictures on purpose: ZV_UPDATE_REFERENCE=1 ./ToolForm_test
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
#include <tuple>
#include <memory>
#include <unistd.h>

#include "brush/legacy/Stroke4.h"
#include "brush/legacy/Stroke5.h"
#include "../docwindow/drawWindowKit.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "../ui/QtTestApp.h"
#include "profile/AppProfile.h"
#include "app/IniSettingsStore.h"
#include "files/GradientSet.h"
#include "panels/colour/GradientListView.h"
#include "panels/colour/SwatchListView.h"
#include "panels/colour/ToneListView.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "panels/presets/PresetPopup.h"
#include "toolwindow/colour/ColorView.h"
#include "toolwindow/options/OptionFrames.h"
#include "ui/NumPopup.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "events/evntFile.h"
#include "playback/paperPlayback.h"
#include "toolwindow/BrushDispatch.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/keys/SliderFilters.h"
#include "toolwindow/panels/DocPanels.h"
#include "docview/ViewGeometry.h"
#include "ui/ModCtrls.h"
#include "ui/ViewControls.h"

namespace zvt_toolwindow_ToolForm_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

struct Tools : zvtest::QtFixture {
  CAppProfile profile;
  TStroke pen;
  std::unique_ptr<TToolForm> tf;
  void make(int dpi = 96) {
    tf = std::make_unique<TToolForm>(profile, pen, dpi);
    tf->defaultArea = [] { return QRect(0, 0, 1200, 900); };
  }
  Tools() { make(); }
};

// A tool window that can be told a free transform or an in-place text edit runs in
// its window.
struct TransformTools : TToolForm {
  using TToolForm::TToolForm;
  bool ft = false, te = false;
  bool windowFreeTransform() const override { return ft; }
  bool windowTextEditing() const override { return te; }
};

// An event frame as the playback panel's unit makes it: it shows a playback display.
struct FakeEventFrame : QWidget, IPlayDisplayFrame {
  SPlayDisplay shown;
  SPlayDisplay playDisplay() const override { return shown; }
  void setPlayDisplay(const SPlayDisplay& d) override { shown = d; }
};

}  // namespace

// ---- tables ----

TEST(ToolTables, DefaultDetailsAndKinds) {
  const TToolDetails want = {tdPencil6,  tdEraser6,   tdWaterColor6, tdAirBrush6, tdBlur4, tdBurn4,
                             tdFillRectangle, tdSeedFill, tdSelectRectangle, tdMagicWand, tdLayerMove,
                             tdFillText, tdRuler,     tdTrim,        tdSpuit,     tdGrabberPosition, tdZoom};
  EXPECT_EQ(DefaultToolDetails, want);
  // Every default detail belongs to its own kind.
  for (int k = 0; k < kToolKindCount; ++k) EXPECT_EQ(ToolKindOfDetail(DefaultToolDetails[size_t(k)]), k);
  struct {
    TToolDetail d;
    TToolKind k;
    bool opacity;
  } const rows[] = {{tdPencil3, tkPencil, true},         {tdSeedEraser, tkEraser, true},
                    {tdFingerTip3, tkBlurFinger, true},  {tdDodge3, tkBurnDodge, true},
                    {tdGradient, tkFillGradient, true},  {tdSelectLasso, tkSelect, false},
                    {tdMagicWand, tkMagicWand, false},   {tdLayerMoveWithSelection, tkLayerMove, false},
                    {tdFillText, tkText, true},          {tdSelectText, tkText, false},
                    {tdGrabberRotation, tkGrabber, false}, {tdZoom, tkZoom, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(ToolKindOfDetail(r.d), r.k) << int(r.d);
    EXPECT_EQ(ToolDensityEnabled(r.d), r.opacity) << int(r.d);
  }
}

TEST(ToolTables, SubModeBitsTakeTheFirstSetBitOfAGroupAndRoundTrip) {
  EXPECT_EQ(toolSubModeDetail(0x1 | 0x200000, tkPencil), tdPencil3);
  EXPECT_EQ(toolSubModeDetail(0x200000, tkPencil), tdPencil4);
  EXPECT_EQ(toolSubModeDetail(0x20 | 0x2000000, tkBlurFinger), tdFingerTip4);
  EXPECT_FALSE(toolSubModeDetail(0x1, tkEraser).has_value());
  TToolDetails last = DefaultToolDetails;
  last[tkEraser] = tdSeedEraser;
  last[tkSelect] = tdSelectLasso;
  last[tkPencil] = tdPencil5;  // has no bit: not kept
  EXPECT_EQ(toolSubModeBits(last), 0x4u | 0x40000u | 0x2000000u | 0x4000000u);
  EXPECT_EQ(toolSubModeBits(DefaultToolDetails), 0x2000000u | 0x4000000u);  // blur 4 and burn 4 have bits
}

// ---- brush record ----

TEST(BrushDispatch, RecordsBecomeTheSixthGenerationBrush) {
  SBrushRecords r;
  r.pen = {500, 1000, 900, 250};
  r.grade.flatRate = 400;
  r.stroke.opaque = 750;
  r.stroke.spacing = 100;
  r.stroke.prsGamma = 150;
  r.stroke.smooth = 3;
  r.stroke.sprayJitter = 250;
  r.stroke.enbPrsRadius = 1;
  r.render.renderMode = PRMODE_Erase;
  TBrushParam b = brushParamFromRecords(r, 0xFF112233u, 0xFFFFFFFFu, nullptr);
  EXPECT_FLOAT_EQ(b.diameter, 10);
  EXPECT_FLOAT_EQ(b.roundness, 1);
  EXPECT_FLOAT_EQ(b.angle, 90);
  EXPECT_FLOAT_EQ(b.minimumDiameter, 0.25f);
  EXPECT_EQ(b.mode, 2);
  EXPECT_FLOAT_EQ(b.hardness, 0.4f);
  EXPECT_FLOAT_EQ(b.opacity, 75);
  EXPECT_FLOAT_EQ(b.space, 0.1f);
  EXPECT_FLOAT_EQ(b.pressureGamma, 1.5f);
  EXPECT_FLOAT_EQ(b.sprayJitter, 2.5f);
  EXPECT_EQ(b.smooth, 3);
  EXPECT_TRUE(b.diameterChange);
  EXPECT_FALSE(b.opacityChange);
  EXPECT_TRUE(b.antiAlias);
  EXPECT_FALSE(b.mixColor);
  EXPECT_EQ(b.color.u32(), 0xFF112233u);
  // The standard render mode paints, or covers when bit 0 of the render type is set;
  // watercolour mixes with its second and third effects in hundredths.
  struct {
    uint8_t mode, type;
    uint32_t p1, p2;
    uint8_t want;
    float mix, infl;
  } const rows[] = {{PRMODE_Std, 0, 0, 0, 1, 0, 0},
                    {PRMODE_Std, 1, 0, 0, 0, 0, 0},
                    {PRMODE_WC, 0, 7u | (40u << 16), 65, 1, 0.4f, 0.65f},
                    {PRMODE_Blur, 0, 0, 0, 1, 0, 0}};
  for (const auto& row : rows) {
    r.render.renderMode = row.mode;
    r.render.renderType = row.type;
    r.render.param1 = row.p1;
    r.render.param2 = row.p2;
    b = brushParamFromRecords(r, 0, 0, nullptr);
    EXPECT_EQ(b.mode, row.want) << int(row.mode);
    EXPECT_EQ(bool(b.mixColor), row.mode == PRMODE_WC);
    EXPECT_FLOAT_EQ(b.colorMixIntensity, row.mix);
    EXPECT_FLOAT_EQ(b.colorMixInfluence, row.infl);
  }
}

TEST(BrushDispatch, NibDiameterSteps) {
  struct {
    bool up;
    float d, want;
  } const rows[] = {{true, 10, 15},  {false, 10, 9},      {false, 0.1f, 0.1f}, {false, 0.05f, 0.1f},
                    {true, 1000, 1000}, {false, 1200, 1200}, {true, 7.004f, 8},   {false, 7.004f, 6}};
  for (const auto& r : rows) EXPECT_FLOAT_EQ(StepNibDiameter(r.up, r.d), r.want) << r.up << " " << r.d;
}

// ---- tool box and tool selection ----

// The tool box is named as a window of its own once shown, not after the program's file.
TEST_F(Tools, TheToolBoxKeepsItsNameWhenShown) {
  tf->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(tf->windowTitle(), QStringLiteral("Tools"));
  tf->hide();
}

TEST_F(Tools, ToolBoxGeometryFollowsTheScreenDensity) {
  // The gradient and tone choices: 54 x 32 at 96 dpi, centred, the first 8 pixels below
  // the colour cell (top 8h + 10, side 40), the second 40 lower; the client ends at the
  // first, so both lie below what shows.
  struct {
    int dpi, width, bw, bh;
    QRect grad, tone;
  } const rows[] = {{96, 57, 27, 21, QRect(1, 226, 54, 32), QRect(1, 266, 54, 32)},
                    {144, 83, 40, 31, QRect(1, 326, 81, 48), QRect(1, 386, 81, 48)}};
  for (const auto& r : rows) {
    make(r.dpi);
    EXPECT_EQ(tf->width(), r.width) << r.dpi;
    const QRect pencil = tf->ToolKindButton(tkPencil)->geometry();
    const QRect eraser = tf->ToolKindButton(tkEraser)->geometry();
    const QRect zoom = tf->ToolKindButton(tkZoom)->geometry();
    EXPECT_EQ(pencil, QRect(1, 2, r.bw, r.bh));
    EXPECT_EQ(eraser.topLeft(), QPoint(r.bw + 3, 2));
    EXPECT_EQ(zoom.topLeft(), QPoint(r.bw + 3, 7 * r.bh + 2));
    EXPECT_EQ(tf->ToolKindButton(tkRuler), nullptr);  // the ruler view's button stands for it
    EXPECT_EQ(tf->FChkGrad->geometry(), r.grad) << r.dpi;
    EXPECT_EQ(tf->FChkTone->geometry(), r.tone) << r.dpi;
    EXPECT_EQ(tf->height(), r.grad.top()) << r.dpi;
    EXPECT_EQ(tf->FChkGrad->ListType(), lvCheckDrop);
    EXPECT_EQ(tf->FChkGrad->Manager(), &tf->Presets().GradMngr());
    EXPECT_EQ(tf->FChkTone->Manager(), &tf->Presets().ToneMngr());
  }
}

TEST_F(Tools, StartsWithThePencilAndTheEraserAtTheTail) {
  EXPECT_EQ(tf->ToolMode(), tdPencil6);
  EXPECT_EQ(tf->ToolSubMode(), tskDrawLocus);
  EXPECT_TRUE(tf->ToolKindButton(tkPencil)->isChecked());
  EXPECT_EQ(tf->LastKind(ssTail), tkEraser);
  EXPECT_FALSE(tf->IsPlay());
  EXPECT_NE(tf->ToolMenu(tkEraser), nullptr);
  EXPECT_EQ(tf->ToolMenu(tkPencil), nullptr);
}

TEST_F(Tools, ChoosingToolsSetsOpacityRadiusLimitAndLevel) {
  tf->setUseOldOptionView(true);
  tf->ChangeToolMode(tdBlur4);
  EXPECT_EQ(tf->NumNibRadius.ValueMax(), 200);
  EXPECT_EQ(tf->NumNibRadius.WrapMax(), 200);
  EXPECT_EQ(tf->PaintLevel(), PAINT_LEVEL_zV4);
  tf->ChangeToolMode(tdPencil6);
  EXPECT_EQ(tf->NumNibRadius.ValueMax(), 500);
  EXPECT_EQ(tf->PaintLevel(), PAINT_LEVEL_zV6);

  tf->NumToolDens.SetValue(40);
  tf->ChangeToolMode(tdSelectRectangle);
  EXPECT_EQ(tf->NumToolDens.Value(), 100);
  EXPECT_FALSE(tf->ToolDensityEditEnabled());
  EXPECT_EQ(tf->ToolSubMode(), tskSelectRectangle);
  EXPECT_TRUE(tf->ToolKindButton(tkSelect)->isChecked());
  EXPECT_FALSE(tf->ToolKindButton(tkPencil)->isChecked());
  tf->ChangeToolMode(tdFillText);
  EXPECT_TRUE(tf->ToolDensityEditEnabled());

  // A brush of the fourth-generation watercolour switches tool and level.
  tf->BrushModeChosen(pmWaterColor4);
  EXPECT_EQ(tf->ToolMode(), tdWaterColor4);
  EXPECT_EQ(tf->PaintLevel(), PAINT_LEVEL_zV4);
  EXPECT_EQ(tf->LastTool(tkWaterColor), tdWaterColor4);
  EXPECT_EQ(tf->ToolKindButton(tkWaterColor)->GlyphType(), ToolModeToGlyphType(tdWaterColor4));
}

TEST_F(Tools, ButtonsBringBackTheLastDetailAndAltStepsOn) {
  tf->setNextDetails();
  tf->MenuClick(tdSelectLasso);
  tf->BtnClick(tkPencil, false);
  EXPECT_EQ(tf->ToolMode(), tdPencil6);
  tf->BtnClick(tkSelect, false);
  EXPECT_EQ(tf->ToolMode(), tdSelectLasso);
  tf->ChangeToolMode(tdGrabberRotation);
  tf->BtnClick(tkGrabber, true);
  EXPECT_EQ(tf->ToolMode(), tdGrabberPosition);
  tf->BtnClick(tkGrabber, true);
  EXPECT_EQ(tf->ToolMode(), tdGrabberPosition);
}

TEST_F(Tools, ShortcutLettersRememberTheirDetailAndARepeatAlternatesDetailsSharingOne) {
  // A shortcut table: both erasers on E, the pencil on B, the hand on H.
  const std::map<TToolDetail, uint16_t> keys = {
      {tdPencil6, 'B'}, {tdEraser6, 'E'}, {tdSeedEraser, 'E'}, {tdGrabberPosition, 'H'}, {tdEraser5, '5'}};
  tf->getKeyByToolDetail = [&](TToolDetail d) -> uint16_t {
    const auto i = keys.find(d);
    return i == keys.end() ? 0 : i->second;
  };
  tf->getNextTool = [&](TToolKind k, TToolDetail d) {
    std::vector<TToolDetail> same;
    for (const auto& [t, key] : keys)
      if (ToolKindOfDetail(t) == k && tf->getKeyByToolDetail(d) == key) same.push_back(t);
    if (same.size() < 2) return d;
    const size_t i = size_t(std::find(same.begin(), same.end(), d) - same.begin());
    return same[(i + 1) % same.size()];
  };
  tf->setLastTools();
  tf->setNextDetails();
  EXPECT_EQ(tf->LastToolByKey('E'), tdSeedEraser);  // the later detail takes the letter
  EXPECT_EQ(tf->LastToolByKey('B'), tdPencil6);
  EXPECT_EQ(tf->LastToolByKey('H'), tdGrabberPosition);
  EXPECT_EQ(tf->LastToolByKey('Q'), TToolDetail(kToolDetailCount));
  // The hand's rotation always steps back to moving; the zoom and the wand stay.
  EXPECT_EQ(tf->GetNextDetail(tdGrabberRotation), tdGrabberPosition);
  EXPECT_EQ(tf->GetNextDetail(tdZoom), tdZoom);
  EXPECT_EQ(tf->GetNextDetail(tdMagicWand), tdMagicWand);
}

TEST(ToolSelection, AToolButtonDuringAFreeTransformAsksFirst) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TransformTools tf(profile, pen, 96);
  auto w = zvtest::openWindow(pen, 320, 240);
  tf.SetWindow(w.get());
  tf.ft = true;
  int answer = 2;
  std::vector<bool> ends;
  tf.showTransformEndDialog = [&] { return answer; };
  tf.transformEnd = [&](bool apply) { ends.push_back(apply); };
  tf.BtnClick(tkSelect, false);
  EXPECT_EQ(tf.ToolMode(), tdPencil6);  // cancelled: the transform and the tool stay
  EXPECT_TRUE(ends.empty());
  answer = 7;
  tf.BtnClick(tkSelect, false);
  EXPECT_EQ(tf.ToolMode(), tdSelectRectangle);
  answer = 6;
  tf.BtnClick(tkEraser, false);
  EXPECT_EQ(tf.ToolMode(), tdEraser6);
  EXPECT_EQ(ends, (std::vector<bool>{false, true}));
  // Nor may the brush and nib lists be edited meanwhile.
  std::vector<std::pair<TDockViewTag, bool>> views;
  tf.onUpdatePresetView = [&](TDockViewTag t, bool allowed) { views.emplace_back(t, allowed); };
  tf.SetWindow(w.get());
  EXPECT_EQ(views, (std::vector<std::pair<TDockViewTag, bool>>{{dvBrush, false}, {dvPenNib, false}}));
  tf.SetWindow(nullptr);
  EXPECT_TRUE(tf.PresetEditAllowed());
  tf.SetWindow(w.get());
    // A tool change ends an in-place text edit, except for the text tools.
  tf.ft = false;
  tf.te = true;
  std::vector<bool> textEnds;
  tf.endTextEdit = [&](bool keep) { textEnds.push_back(keep); };
  tf.ChangeToolMode(tdSelectText);
  EXPECT_TRUE(textEnds.empty());
  tf.ChangeToolMode(tdPencil6);
  EXPECT_EQ(textEnds, std::vector<bool>{true});
  tf.SetWindow(nullptr);
}

// ---- option view ----

TEST(ToolOptionView, FreeTransformAndPlaybackPinTheViewAndGiveItsSizeBack) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TransformTools tf(profile, pen, 96);
  tf.defaultArea = [] { return QRect(0, 0, 1200, 900); };
  tf.LoadSettings();
  TzVDockView* opt = tf.View(dvOption);
  opt->resize(230, 300);
  const QSize before = opt->size();
  tf.SetToolSubMode(tskTransformLayer);
  tf.UpdateOptionView(true);
  EXPECT_EQ(tf.ShownFrame(), eOptionFrame::freeTransform);
  EXPECT_EQ(opt->size(), QSize(210, 340));
  EXPECT_EQ(opt->minimumSize(), QSize(210, 340));
  EXPECT_EQ(opt->maximumSize(), QSize(210, 340));
  tf.SetToolSubMode(tskDrawLocus);
  tf.UpdateOptionView(true);
  EXPECT_EQ(opt->size(), before);
  EXPECT_EQ(opt->minimumSize(), QSize(210, 162));

  // With the older panel a free transform in the window hides its brush controls.
  tf.setUseOldOptionView(true);
  tf.ft = true;
  tf.UpdateOptionView(true);
  EXPECT_FALSE(tf.OldOptionViewVisible());
  EXPECT_EQ(opt->size(), QSize(210, 340));
  EXPECT_FALSE(tf.ToolKindButton(tkPencil)->isEnabled());
  EXPECT_FALSE(tf.ToolCellEnabled());
  EXPECT_FALSE(tf.FChkGrad->isEnabled());
  tf.ft = false;
  tf.UpdateOptionView(true);
  EXPECT_TRUE(tf.OldOptionViewVisible());
  EXPECT_TRUE(tf.ToolKindButton(tkPencil)->isEnabled());
  EXPECT_TRUE(tf.ToolCellEnabled());
  EXPECT_TRUE(tf.FChkGrad->isEnabled());
  tf.setUseOldOptionView(false);
  // With the frames the tool box rests the same way.
  tf.ft = true;
  tf.UpdateToolView();
  EXPECT_FALSE(tf.FChkTone->isEnabled());
  tf.ft = false;
  tf.UpdateToolView();
  EXPECT_TRUE(tf.FChkTone->isEnabled());

  tf.SetPlayMode(true);
  EXPECT_EQ(opt->size(), QSize(210, 430));  // as wide as before: the views beside stay uncovered
  tf.SetPlayMode(false);
  EXPECT_EQ(opt->size(), before);
  EXPECT_EQ(opt->maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_F(Tools, TheFrameFollowsTheSubKind) {
  struct {
    TToolDetail d;
    eOptionFrame f;
  } const rows[] = {{tdPencil6, eOptionFrame::brush},     {tdGradient, eOptionFrame::gradation},
                    {tdFillLasso, eOptionFrame::fillFigure}, {tdMagicWand, eOptionFrame::seedFill},
                    {tdSelectRectangle, eOptionFrame::select}, {tdSpuit, eOptionFrame::eyedropper},
                    {tdZoom, eOptionFrame::none},        {tdRuler, eOptionFrame::none}};  // no ruler: no frame
  for (const auto& r : rows) {
    tf->ChangeToolMode(r.d);
    EXPECT_EQ(tf->ShownFrame(), r.f) << int(r.d);
  }
}

TEST_F(Tools, TheOlderPanelEditsTheBrushAndSendsIt) {
  auto w = zvtest::openWindow(pen, 320, 240);
  tf->SetWindow(w.get());
  tf->setUseOldOptionView(true);
  EXPECT_TRUE(tf->OldOptionViewVisible());
  TPaintParam& a = tf->AliasParam();
  a.FDensity = 0.5f;
  tf->ChangeToolMode(tdEraser6);
  tf->ChangeToolMode(tdPencil6);
  EXPECT_EQ(tf->NumToolDens.Value(), 50);
  // Typing the value the brush has writes nothing; another value is written and sent.
  auto* dens = static_cast<TNumEdit*>(tf->OldPanelEdit(0));
  dens->selectAll();
  QTest::keyClicks(dens, QStringLiteral("50"));
  QTest::keyClick(dens, Qt::Key_Return);
  EXPECT_FLOAT_EQ(a.FDensity, 0.5f);
  dens->selectAll();
  QTest::keyClicks(dens, QStringLiteral("60"));
  QTest::keyClick(dens, Qt::Key_Return);
  EXPECT_FLOAT_EQ(a.FDensity, 0.6f);
  EXPECT_FLOAT_EQ(tf->LastBrushParam().opacity, 60);
  tf->NumNibRadius.SetValue(8);
  EXPECT_FLOAT_EQ(a.Radius(), 8);
  EXPECT_FLOAT_EQ(tf->LastBrushParam().diameter, 16);
  tf->NumBrushSpace.SetValue(25);
  EXPECT_FLOAT_EQ(a.FSpace, 0.25f);
  // A selection tool, chosen on the tool box, shows its frame, not the older panel;
  // back on the pencil the older panel returns and the frames go.
  QTest::mouseClick(tf->ToolKindButton(tkSelect), Qt::LeftButton);
  ASSERT_EQ(tf->ToolMode(), tdSelectRectangle);
  EXPECT_FALSE(tf->OldOptionViewVisible());
  EXPECT_EQ(tf->ShownFrame(), eOptionFrame::select);
  EXPECT_FALSE(tf->OptionFrame(eOptionFrame::select)->isHidden());
  // Setting the style it already has changes nothing.
  tf->setUseOldOptionView(true);
  EXPECT_EQ(tf->ShownFrame(), eOptionFrame::select);
  EXPECT_FALSE(tf->OptionFrame(eOptionFrame::select)->isHidden());
  QTest::mouseClick(tf->ToolKindButton(tkPencil), Qt::LeftButton);
  EXPECT_TRUE(tf->OldOptionViewVisible());
  EXPECT_TRUE(tf->OptionFrame(eOptionFrame::select)->isHidden());
  EXPECT_TRUE(tf->OptionFrame(eOptionFrame::brush)->isHidden());
  tf->SetWindow(nullptr);
}

// The nib keys: the frames step the diameter along its table, the older panel moves
// along its slider, and Shift steps the minimum size instead of the size.
TEST_F(Tools, NibKeysStepTheSizeOrWithShiftTheMinimum) {
  tf->NumNibRadius.SetValue(5);
  ASSERT_FLOAT_EQ(tf->AliasParam().Radius(), 5);
  tf->SetPenNibSizeNext(false);
  EXPECT_FLOAT_EQ(tf->AliasParam().Radius(), 7.5f);  // diameter 10 -> 15
  tf->SetPenNibSizePrev(false);
  tf->SetPenNibSizePrev(false);
  EXPECT_FLOAT_EQ(tf->AliasParam().Radius(), 4.5f);  // 15 -> 10 -> 9
  // Shift steps the minimum size through the edit of the panel in use (the brush frame's).
  const float minimum = tf->AliasParam().FMinRadius;
  tf->SetPenNibSizeNext(true);
  EXPECT_GT(tf->AliasParam().FMinRadius, minimum);
  EXPECT_FLOAT_EQ(tf->AliasParam().Radius(), 4.5f);
  tf->SetPenNibSizePrev(true);
  EXPECT_FLOAT_EQ(tf->AliasParam().FMinRadius, minimum);
  tf->setUseOldOptionView(true);
  // The step is 0.028 of the slider's thumb travel, on the radius curve.
  const float pos = tf->NumNibRadius.Position();
  tf->SetPenNibSizeNext(false);
  EXPECT_NEAR(tf->NumNibRadius.Position(), nibRadiusOutFilter(nibRadiusInFilter(pos) + 0.028f), 1e-4f);
  EXPECT_FLOAT_EQ(tf->AliasParam().Radius(), tf->NumNibRadius.Value());
  // An image nib of 40 x 20 scales from 4 / 20 to 5 (not 512 / 40): 20 .. 500 %, and the
  // key steps its scale along the image-scale curve of that range.
  TChannel tip(40, 20);
  tip.PixelFill(255);
  tf->AliasParam().SetShapeImage(&tip);
  ASSERT_TRUE(tf->AliasParam().UseShapeImage());
  tf->UpdateOptionView(true);
  EXPECT_FLOAT_EQ(tf->NumNibShpScl.ValueMin(), 20);
  EXPECT_FLOAT_EQ(tf->NumNibShpScl.ValueMax(), 500);
  const float sp = tf->NumNibShpScl.Position();
  tf->SetPenNibSizeNext(false);
  EXPECT_NEAR(tf->NumNibShpScl.Position(),
              nibShapeScaleOutFilter(nibShapeScaleInFilter(sp, 20, 500) + 0.028f, 20, 500), 1e-4f);
  EXPECT_FLOAT_EQ(tf->AliasParam().ShapeImageScale() * 100, tf->NumNibShpScl.Value());
}

// With every change saved at once, the preset takes what the painter changed, not
// what a tool switch wrote into the edits.
TEST_F(Tools, ABrushChangeIsSavedAtOnceOnlyWhenThePainterMadeIt) {
  profile.DrawToolAutoSave = true;
  int saves = 0;
  tf->SaveAlias = [&] { ++saves; };
  tf->AliasParam().FDensity = 0.5f;
  tf->NumToolDens.SetValue(50);
  EXPECT_EQ(saves, 0);
  tf->NumToolDens.SetValue(60);
  EXPECT_FLOAT_EQ(tf->AliasParam().FDensity, 0.6f);
  EXPECT_EQ(saves, 1);
  tf->NumNibRadius.SetValue(9);
  EXPECT_EQ(saves, 2);
  tf->ChangeToolMode(tdEraser6);
  tf->ChangeToolMode(tdPencil6);
  EXPECT_EQ(saves, 2);
  profile.DrawToolAutoSave = false;
  tf->NumToolDens.SetValue(70);
  EXPECT_EQ(saves, 2);
}

// An older tool switches the document to its level, and the brush it sends reaches that
// generation's stroke manager and both older renderers, with the nib.
TEST_F(Tools, OlderToolsSendTheBrushToTheirGeneration) {
  auto w = zvtest::openWindow(pen, 120, 90);
  tf->SetWindow(w.get());
  const struct {
    TToolDetail detail;
    ePaintLevel level;
  } cases[] = {{tdPencil4, PAINT_LEVEL_zV4}, {tdWaterColor5, PAINT_LEVEL_zV5}, {tdBurn4, PAINT_LEVEL_zV4}};
  for (const auto& c : cases) {
    tf->ChangeToolMode(c.detail);
    TPaper* p = w->Paper();
    ASSERT_EQ(p->getActPaintLevel(), c.level) << int(c.detail);
    TPaintParam& a = tf->AliasParam();
    a.setRadius(7.5f);
    a.FSpace = 0.3f;
    tf->DispatchPenParam();
    SPenParam pp{};
    SStrokeParam sp{};
    SPenRenderAttr ra{};
    a.Write(pp);
    a.Write(sp);
    a.Write(ra);
    EXPECT_EQ(pp.radius, 750);
    EXPECT_TRUE(p->strokeManager4()->render()->getPenParam() == pp) << int(c.detail);
    EXPECT_TRUE(p->strokeManager5()->render()->penParam() == pp) << int(c.detail);
    EXPECT_EQ(p->strokeManager4()->render()->getRenderAttr().renderMode, ra.renderMode) << int(c.detail);
    EXPECT_EQ(p->strokeManager5()->render()->renderAttr().renderMode, ra.renderMode) << int(c.detail);
    const SStrokeParam& got = c.level == PAINT_LEVEL_zV4 ? p->strokeManager4()->getParam() : p->strokeManager5()->getParam();
    EXPECT_EQ(got.spacing, 300) << int(c.detail);
    EXPECT_EQ(got.opaque, sp.opaque) << int(c.detail);
    ASSERT_NE(tf->PenNibObj(), nullptr);
    // A standard nib leaves the renderers on their own round tip.
    EXPECT_EQ(p->olderPenShapeObj(), nullptr);
  }
  tf->SetWindow(nullptr);
}

// Starting a painting tool over with freehand strokes tells the window so.
TEST_F(Tools, AutoFreehandTellsTheWindowTheStrokeMethodItUses) {
  auto w = zvtest::openWindow(pen, 120, 90);
  tf->SetWindow(w.get());
  const TToolSubKind line = subPaintModeToToolSubKind(spmDrawLine);
  profile.AutoFreeHand = true;
  tf->SetStrokeOpt(line);
  EXPECT_EQ(w->GetToolSubMode(), line);
  tf->ChangeToolMode(tdEraser6);
  EXPECT_EQ(tf->ToolSubMode(), tskDrawLocus);
  EXPECT_EQ(w->GetToolSubMode(), tskDrawLocus);
  profile.AutoFreeHand = false;
  tf->SetStrokeOpt(line);
  tf->ChangeToolMode(tdPencil6);
  EXPECT_EQ(tf->ToolSubMode(), line);
  EXPECT_EQ(w->GetToolSubMode(), line);
  tf->SetWindow(nullptr);
}

TEST_F(Tools, ValueLabelsScrubTheirNumbersOnlyWhenAllowed) {
  struct {
    QWidget* label;
    TNumMngr* model;
  } const rows[] = {{tf->FLblOptDens, &tf->NumToolDens},       {tf->FLblBrushSpace, &tf->NumBrushSpace},
                    {tf->FLblBrushEfct2, &tf->NumBrushEfct2},  {tf->FLblNibRadius, &tf->NumNibRadius},
                    {tf->FLblNibMinRad, &tf->NumNibMinRad},    {tf->FLblGradRep, &tf->NumGradRep},
                    {tf->FLblDispScale, &tf->DocPanels().exchange.NumDispScale},
                    {tf->FLblDispRot, &tf->DocPanels().exchange.NumDispRot},
                    {tf->FLblLyrDens, &tf->NumLyrDens},        {tf->FLblMaterialRotate, &tf->NumMaterialRotate},
                    {tf->FLblSmoothLevel, &tf->NumSmoothLevel}};
  for (const auto& r : rows) {
    float pos = -1;
    profile.EnbLblDrag = false;
    const float before = r.model->Value();
    tf->LblBeginDrag(r.label, pos);
    tf->LblDrag(r.label, 0.75f);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(r.model->Value(), before);
    profile.EnbLblDrag = true;
    tf->LblBeginDrag(r.label, pos);
    // The nib radius and zoom labels drag along their sliders' curves.
    const bool curved = r.model == &tf->NumNibRadius, zoom = r.model == &tf->DocPanels().exchange.NumDispScale;
    const float at = r.model->Position();
    EXPECT_FLOAT_EQ(pos, curved ? nibRadiusInFilter(at) : zoom ? dispScaleInFilter(at) : at);
    tf->LblDrag(r.label, 0.75f);
    EXPECT_NEAR(r.model->Position(), curved ? nibRadiusOutFilter(0.75f) : zoom ? dispScaleOutFilter(0.75f) : 0.75f,
                1e-3f)
        << r.label;
  }
  EXPECT_EQ(tf->GetNumMngr(static_cast<const TzVGlyphLabel*>(nullptr)), nullptr);
  // The nib size goes through the slider's filter and reaches the brush like a typed value.
  tf->setUseOldOptionView(true);
  tf->EdtNibRadiusOutFilter = [](float) { return 0.0f; };
  tf->LblDrag(tf->FLblNibRadius, 0.9f);
  EXPECT_FLOAT_EQ(tf->NumNibRadius.Value(), 0.1f);
  EXPECT_FLOAT_EQ(tf->AliasParam().Radius(), 0.1f);
  // A double click gives the default, when allowed; the layer's opacity resets through
  // the layer view.
  tf->NumBrushSpace.SetValue(50);
  profile.EnbLblDblClk = false;
  tf->LblDblClick(tf->FLblBrushSpace);
  EXPECT_EQ(tf->NumBrushSpace.Value(), 50);
  profile.EnbLblDblClk = true;
  tf->LblDblClick(tf->FLblBrushSpace);
  EXPECT_EQ(tf->NumBrushSpace.Value(), 10);
  int resets = 0;
  tf->LayerDensityReset = [&] { ++resets; };
  tf->NumLyrDens.SetValue(30);
  tf->LblDblClick(tf->FLblLyrDens);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(tf->NumLyrDens.Value(), 30);
}

// The navigator's zoom field slides along the zoom curve: 100 % at the middle of the
// slider (a straight slider puts 1601.6 % there), and with snapping on it stops on the
// window's zoom steps; the rotation slider then stops every 15 degrees.
TEST_F(Tools, TheNavigatorsSlidersFollowTheZoomCurveAndSnap) {
  auto w = zvtest::openWindow(pen, 120, 90);
  tf->SetWindow(w.get());
  TzVDockView* nav = tf->View(dvNavigator);
  nav->resize(300, 220);
  nav->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(nav));
  auto fieldOf = [&](TNumMngr& m) -> TNumLabelEditPopup* {
    for (TNumLabelEditPopup* e : nav->findChildren<TNumLabelEditPopup*>())
      if (e->Associate() == &m) return e;
    return nullptr;
  };
  // Drags the field's slider to a fraction of its travel and answers the value there.
  auto slideTo = [&](TNumLabelEditPopup* f, float p) {
    QTest::mousePress(f, Qt::LeftButton, {}, f->ButtonRect().center());
    TTrackPopupForm* pop = f->Popup();
    EXPECT_NE(pop, nullptr);
    if (!pop) return -1.0f;
    TGraphicTrackbar* tb = pop->TrackBar();
    QTest::mouseMove(f, f->mapFromGlobal(tb->mapToGlobal(QPoint(3 + int(p * float(tb->width() - 9)), 5))));
    const float v = f->Associate()->Value();
    QTest::keyClick(f, Qt::Key_Return);
    QApplication::processEvents();
    return v;
  };
  TNumMngr &zoom = tf->DocPanels().exchange.NumDispScale, &rot = tf->DocPanels().exchange.NumDispRot;
  TNumLabelEditPopup *zoomField = fieldOf(zoom), *rotField = fieldOf(rot);
  ASSERT_TRUE(zoomField && rotField);
  ASSERT_TRUE(zoomField->isEnabled());
  profile.ForceDispParam = false;
  EXPECT_NEAR(slideTo(zoomField, 0.5f), 100.0f, 3.0f);
  profile.ForceDispParam = true;  // snapping without Shift
  const float snapped = slideTo(zoomField, 0.7f);
  bool onAStep = false;
  for (int32_t step : TViewGeometry::kZoomTable) onAStep |= std::fabs(snapped * 360 - float(step)) < 1;
  EXPECT_TRUE(onAStep) << snapped;
  const float angle = slideTo(rotField, 0.31f);
  EXPECT_NEAR(std::remainder(angle, 15.0f), 0.0f, 0.01f) << angle;
  profile.ForceDispParam = false;
  tf->SetWindow(nullptr);
}

TEST(ToolOptionView, TheOlderPanelShowsWhatTheBrushHasAndHidesItsBrushControlsWhileTextIsEdited) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TransformTools tf(profile, pen, 96);
  tf.setUseOldOptionView(true);
  enum { dens = 0, size = 1, space = 3, smooth = 7 };
  auto shown = [&](int row) { return tf.OldPanelRow(row)->isVisibleTo(tf.View(dvOption)); };
  tf.ChangeToolMode(tdPencil5);
  EXPECT_TRUE(shown(smooth));  // smoothing is a fifth-generation setting
  EXPECT_TRUE(shown(size));
  tf.NumSmoothLevel.SetValue(7);
  EXPECT_EQ(tf.AliasParam().FSmoothLevel, 7);
  tf.ChangeToolMode(tdPencil6);
  EXPECT_FALSE(shown(smooth));
  auto visible = [&](QWidget* w) { return w->isVisibleTo(tf.View(dvOption)); };
  // The brush list shows the presets of the tool's paint mode, with the name edit and
  // the new and delete buttons; the gradient controls and the hand size stay hidden.
  EXPECT_EQ(tf.FDrpPenMtd->PaintMode(), pmPencil6);
  for (QWidget* w : {static_cast<QWidget*>(tf.FDrpPenMtd), static_cast<QWidget*>(tf.EdtToolName),
                     static_cast<QWidget*>(tf.FBtnToolNew), static_cast<QWidget*>(tf.FBtnToolDel)})
    EXPECT_TRUE(visible(w)) << w->objectName().toStdString();
  for (QWidget* w : {static_cast<QWidget*>(tf.FDrpGrad), static_cast<QWidget*>(tf.ComboOptGrabberSize),
                     static_cast<QWidget*>(tf.FBtnGradLine), static_cast<QWidget*>(tf.EdtGradRep)})
    EXPECT_FALSE(visible(w)) << w->objectName().toStdString();
  EXPECT_EQ(tf.EdtToolName->text().toStdString(), tf.AliasParam().FItemName);
  EXPECT_TRUE(tf.FBtnToolNew->isEnabled());
  // A name wider than the field shows its start, not its end.
  tf.AliasParam().FItemName = "Transparent watercolour with a long name";
  tf.ChangeToolMode(tdEraser6);
  tf.ChangeToolMode(tdPencil6);
  ASSERT_EQ(tf.EdtToolName->text().toStdString(), "Transparent watercolour with a long name");
  EXPECT_GT(tf.EdtToolName->fontMetrics().horizontalAdvance(tf.EdtToolName->text()), tf.EdtToolName->width());
  EXPECT_EQ(tf.EdtToolName->cursorPosition(), 0);
  tf.te = true;
  tf.UpdateOptionView(true);
  EXPECT_TRUE(visible(tf.EdtToolName));
  EXPECT_FALSE(visible(tf.FDrpPenMtd));
  EXPECT_FALSE(visible(tf.FBtnToolNew));
  EXPECT_FALSE(tf.FChkGrad->isEnabled());
  EXPECT_FALSE(tf.FChkTone->isEnabled());
  EXPECT_TRUE(shown(dens));
  EXPECT_FALSE(shown(size));
  EXPECT_FALSE(shown(space));
  EXPECT_FALSE(tf.FBtnToolSave->isVisibleTo(tf.View(dvOption)));
  // The tool buttons and the side views rest while the text is edited.
  EXPECT_FALSE(tf.ToolKindButton(tkEraser)->isEnabled());
  EXPECT_FALSE(tf.ToolCellEnabled());
  for (TDockViewTag t : {dvLayer, dvMask, dvRuler, dvEvent, dvSwatch, dvBrush, dvPenNib, dvColor})
    EXPECT_FALSE(tf.View(t)->isEnabled()) << int(t);
  EXPECT_TRUE(tf.View(dvMaterial)->isEnabled());
  tf.te = false;
  tf.UpdateOptionView(true);
  EXPECT_TRUE(visible(tf.FDrpPenMtd));
  EXPECT_TRUE(tf.FChkGrad->isEnabled());
  // A text edit the window reports directly locks the choices too, and gives them back.
  tf.initTextEdit(false);
  EXPECT_FALSE(tf.FChkTone->isEnabled());
  tf.initTextEdit(true);
  EXPECT_TRUE(tf.FChkTone->isEnabled());
  EXPECT_TRUE(shown(space));
  EXPECT_TRUE(tf.ToolKindButton(tkEraser)->isEnabled());
  EXPECT_TRUE(tf.ToolCellEnabled());
  for (TDockViewTag t : {dvLayer, dvMask, dvRuler, dvEvent, dvSwatch, dvBrush, dvPenNib, dvColor})
    EXPECT_TRUE(tf.View(t)->isEnabled()) << int(t);
  // The save button shows, but is disabled while every change is saved at once.
  EXPECT_TRUE(tf.FBtnToolSave->isVisibleTo(tf.View(dvOption)));
  EXPECT_TRUE(tf.FBtnToolSave->isEnabled());
  profile.DrawToolAutoSave = true;
  tf.UpdateSettings();
  EXPECT_FALSE(tf.FBtnToolSave->isEnabled());
  int saves = 0;
  tf.SaveAlias = [&] { ++saves; };
  tf.OptionSave();
  EXPECT_EQ(saves, 1);
}

TEST(ToolOptionView, AFormChangeDuringPlaybackHandsTheDisplayOver) {
  zvtest::qtApp();
  FakeEventFrame* frame = nullptr;
  TToolForm::RegisterOptionFrame(eOptionFrame::event, [&](TToolForm&, QWidget* parent) {
    frame = new FakeEventFrame;
    frame->setParent(parent);
    return frame;
  });
  CAppProfile profile;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  TToolForm::RegisterOptionFrame(eOptionFrame::event, nullptr);
  ASSERT_EQ(tf.OptionFrame(eOptionFrame::event), frame);
  tf.defaultArea = [] { return QRect(0, 0, 1200, 900); };
  tf.LoadSettings();
  TzVDockView* opt = tf.View(dvOption);
  const QSize before = opt->size();
  tf.SetPlayMode(true);
  EXPECT_EQ(opt->size(), QSize(210, 430));  // as wide as before: the views beside stay uncovered
  frame->shown = {30, 120, 5000, gpbRestTime, zgStop};
  tf.setUseOldOptionView(true);
  EXPECT_EQ(opt->size(), before);
  SPlayDisplay old = tf.OldPlayDisplay();
  EXPECT_EQ(old.position, 30);
  EXPECT_EQ(old.max, 120);
  EXPECT_EQ(old.startTime, 5000u);
  EXPECT_EQ(old.textType, gpbRestTime);
  EXPECT_EQ(old.playGlyph, zgStop);
  tf.SetOldPlayDisplay({80, 120, 5000, gpbPastTime, zgPlay});
  tf.setUseOldOptionView(false);
  EXPECT_EQ(opt->size(), QSize(210, 430));  // as wide as before: the views beside stay uncovered
  EXPECT_EQ(frame->shown.position, 80);
  EXPECT_EQ(frame->shown.textType, gpbPastTime);
  EXPECT_EQ(frame->shown.playGlyph, zgPlay);
}

TEST_F(Tools, TheLoupeMenuTicksTheZoomOfItsEighths) {
  struct {
    float mag;
    int checked;  // the zoom item ticked, -1 none
  } const rows[] = {{1, 0}, {0.5f, 1}, {0.25f, 2}, {0.125f, 3}, {0.375f, -1}, {0.3f, 2}};
  for (const auto& r : rows) {
    tf->SetLoupeMagnification(r.mag);
    tf->PopLoupePopup();
    const auto items = tf->LoupeMenu()->actions();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i]->isChecked(), i == r.checked) << r.mag << " item " << i;
  }
  const auto items = tf->LoupeMenu()->actions();
  items[2]->trigger();
  EXPECT_FLOAT_EQ(tf->LoupeMagnification(), 0.25f);
  items[6]->trigger();
  EXPECT_EQ(profile.LoupeStroking, 1);
  items[6]->trigger();
  EXPECT_EQ(profile.LoupeStroking, 0);
}

TEST_F(Tools, ClosingSavesTheModifiedPresetListsAsTheProfileSays) {
  using L = TToolForm::ePresetList;
  std::vector<std::tuple<L, bool, bool>> asked;
  std::set<L> modified = {L::brushes, L::nibs, L::tones};
  L refuse = L(255);
  tf->presetModified = [&](L k) { return modified.count(k) > 0; };
  tf->SavePreset = [&](L k, bool overwrite, bool confirm) {
    asked.emplace_back(k, overwrite, confirm);
    return k != refuse;
  };
  profile.PresetSaveAsQuit = 2;  // never
  EXPECT_TRUE(tf->CanClose());
  EXPECT_TRUE(asked.empty());
  profile.PresetSaveAsQuit = 1;  // silently, over the last file
  EXPECT_TRUE(tf->CanClose());
  EXPECT_EQ(asked, (std::vector<std::tuple<L, bool, bool>>{
                       {L::brushes, true, false}, {L::nibs, true, false}, {L::tones, true, false}}));
  // Cancelling the nib list's question keeps the program open and offers nothing after it.
  asked.clear();
  profile.PresetSaveAsQuit = 0;
  refuse = L::nibs;
  EXPECT_FALSE(tf->CanClose());
  EXPECT_EQ(asked, (std::vector<std::tuple<L, bool, bool>>{{L::brushes, false, true}, {L::nibs, false, true}}));
}

TEST_F(Tools, TheNavigatorWheelZoomsOutForwardInBackAndCtrlSwaps) {
  std::vector<bool> steps;
  tf->FBtnZoomClick = [&](bool in) { steps.push_back(in); };
  tf->NavigatorMouseWheel(Qt::NoModifier, -120);  // no window: nothing
  EXPECT_TRUE(steps.empty());
  auto w = zvtest::openWindow(pen, 320, 240);
  tf->SetWindow(w.get());
  tf->NavigatorMouseWheel(Qt::NoModifier, -120);
  tf->NavigatorMouseWheel(Qt::NoModifier, 120);
  tf->NavigatorMouseWheel(Qt::ControlModifier, -120);
  EXPECT_EQ(steps, (std::vector<bool>{true, false, false}));
  // Without the button's handler the window itself steps.
  tf->FBtnZoomClick = nullptr;
  w->ChangeZoom(36000, false);
  tf->NavigatorMouseWheel(Qt::NoModifier, -120);
  EXPECT_GT(w->View().FViewScale, 36000);
  tf->SetWindow(nullptr);
}

TEST_F(Tools, DoubleClicksOnTheViewButtons) {
  tf->BtnDblClick(tkZoom);  // no window: nothing
  auto w = zvtest::openWindow(pen, 320, 240);
  tf->SetWindow(w.get());
  int trims = 0;
  tf->onTrim = [&] { ++trims; };
  w->ChangeZoom(18000, false);
  tf->BtnDblClick(tkZoom);
  EXPECT_EQ(w->View().FViewScale, 36000);
  // Attaching shows the view's zoom and its angle negated in degrees.
  w->ChangeZoom(72000, false);
  w->dispatchRotate(30, true);
  tf->SetWindow(nullptr);
  tf->SetWindow(w.get());
  EXPECT_FLOAT_EQ(tf->NumDispScale.Value(), 200);
  EXPECT_NEAR(tf->NumDispRot.Value(), -w->View().FViewRad * 180 / M_PI, 1e-3);
  EXPECT_NE(tf->NumDispRot.Value(), 0);
  tf->BtnDblClick(tkTrim);
  EXPECT_EQ(trims, 1);
  tf->BtnDblClick(tkPencil);
  EXPECT_EQ(trims, 1);
  tf->SetWindow(nullptr);
}

TEST_F(Tools, TheFlipButtonMirrorsTheViewAndShowsItDown) {
  TzVGlyphButton* flip = tf->FlipButton();
  ASSERT_NE(flip, nullptr);
  EXPECT_FALSE(flip->isEnabled()) << "no window: the navigator's controls are off";
  auto w = zvtest::openWindow(pen, 320, 240);
  tf->SetWindow(w.get());
  EXPECT_TRUE(flip->isEnabled());
  EXPECT_TRUE(tf->FLblDispScale->isEnabled());
  EXPECT_FALSE(flip->Down());
  flip->OnClick(flip);
  EXPECT_TRUE(w->View().FViewFlipHorizontal);
  EXPECT_TRUE(flip->Down());
  EXPECT_TRUE(tf->GrabberControl()->Reverse()) << "the controller shows the mirror too";
  flip->OnClick(flip);
  EXPECT_FALSE(w->View().FViewFlipHorizontal);
  EXPECT_FALSE(flip->Down());
  // A mirrored window attached later shows the button down at once.
  w->dispatchReverse();
  tf->SetWindow(nullptr);
  EXPECT_FALSE(flip->Down());
  EXPECT_FALSE(tf->FLblDispScale->isEnabled());
  tf->SetWindow(w.get());
  EXPECT_TRUE(flip->Down());
  tf->SetWindow(nullptr);
}

TEST_F(Tools, TheWindowsOwnZoomTurnAndMirrorShowInTheNavigator) {
  auto w = zvtest::openWindow(pen, 320, 240);
  w->setToolWindow(tf.get());
  tf->SetWindow(w.get());
  TViewExchange& x = tf->DocPanels().exchange;
  w->ChangeZoom(72000, false);
  EXPECT_FLOAT_EQ(x.NumDispScale.Value(), 200);
  EXPECT_FLOAT_EQ(tf->GrabberControl()->Scale(), 2.0f);
  EXPECT_EQ(w->View().FViewScale, 72000) << "nothing is sent back";
  w->dispatchRotate(30, true);
  EXPECT_NEAR(x.NumDispRot.Value(), -w->View().FViewRad * 180 / M_PI, 1e-3);
  EXPECT_NE(x.NumDispRot.Value(), 0);
  w->dispatchReverse();
  EXPECT_TRUE(tf->FlipButton()->Down());
  // Another window's view is not shown.
  auto other = zvtest::openWindow(pen, 200, 200);
  other->setToolWindow(tf.get());
  other->ChangeZoom(18000, false);
  EXPECT_FLOAT_EQ(x.NumDispScale.Value(), 200);
  other->setToolWindow(nullptr);
  tf->SetWindow(nullptr);
  w->setToolWindow(nullptr);
}

TEST_F(Tools, AttachingPlacesTheHandControllerSetsTheLoupeBackgroundAndEmptiesTheInformation) {
  profile.UseGrabCtrl = true;
  auto a = zvtest::openWindow(pen, 320, 240), b = zvtest::openWindow(pen, 300, 200);
  TDocPanels& d = tf->DocPanels();
  // With another tool the controller waits on the window, hidden.
  tf->SetWindow(a.get());
  TGrabberControl* g = tf->GrabberControl();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->parentWidget(), a.get());
  EXPECT_TRUE(g->isHidden());
  EXPECT_EQ(d.loupeControl->Background, lbCanvas);
  d.information->UpdateInfomationView(a.get(), iuoOffsetUV, 10, -5);
  EXPECT_FALSE(d.information->LblOpt1->text().isEmpty());
  // The hand tool shows it, another tool hides it again.
  tf->ChangeToolMode(tdGrabberPosition);
  ASSERT_EQ(tf->ToolSubMode(), tskGrabberPosition);
  EXPECT_FALSE(g->isHidden());
  tf->ChangeToolMode(tdPencil5);
  EXPECT_TRUE(g->isHidden());
  // A window attached with the hand tool chosen shows the controller centred in its viewport.
  tf->ChangeToolMode(tdGrabberPosition);
  b->Paper()->switchVisCanvasColor(false, false, false, false);
  b->Paper()->VisBGPattern(true);
  tf->SetWindow(b.get());
  EXPECT_TRUE(d.information->LblOpt1->text().isEmpty()) << "another window empties the information view";
  EXPECT_EQ(d.loupeControl->Background, lbTransparent);
  EXPECT_EQ(g->parentWidget(), b.get());
  EXPECT_FALSE(g->isHidden());
  const sSize vp = b->View().FViewportSize;
  EXPECT_EQ(g->x(), (vp.x - g->width()) / 2);
  EXPECT_EQ(g->y(), (vp.y - g->height()) / 2);
  // The older panel's size list resizes it as well, centred in the window.
  tf->ComboOptGrabberSize->setCurrentIndex(0);
  const int small = g->width();
  tf->ComboOptGrabberSize->setCurrentIndex(2);
  EXPECT_GT(g->width(), small);
  EXPECT_EQ(g->x(), (b->width() - g->width()) / 2);
  EXPECT_EQ(g->y(), (b->height() - g->height()) / 2);
  // The controller follows the zoom the navigator shows.
  d.exchange.NumDispScale.SetValue(200);
  EXPECT_FLOAT_EQ(g->Scale(), 2.0f);
  b->Paper()->VisBGPattern(false);
  tf->SetWindow(a.get());
  EXPECT_EQ(d.loupeControl->Background, lbCanvas);
  EXPECT_EQ(g->parentWidget(), a.get());
  tf->SetWindow(nullptr);
  EXPECT_EQ(g->parentWidget(), nullptr);
  EXPECT_TRUE(g->isHidden());
  // With the profile's controller off it never shows.
  profile.UseGrabCtrl = false;
  tf->SetWindow(a.get());
  EXPECT_TRUE(g->isHidden());
  tf->SetWindow(nullptr);
}

TEST_F(Tools, DockViewsPassTheWheelAndTheLayerMenuOnAndTheLoupeStaysASquare) {
  tf->LoadSettings();
  TzVDockView* nav = tf->View(dvNavigator);
  TzVDockView* layers = tf->View(dvLayer);
  nav->window()->show();
  QApplication::processEvents();
  std::vector<int> deltas;
  nav->OnMouseWheel = [&](Qt::KeyboardModifiers, int d, QPoint) { deltas.push_back(d); };
  auto wheel = [&](QWidget* w, int delta) {
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  };
  wheel(nav, 120);
  EXPECT_EQ(deltas, std::vector<int>{120});
  // A focused edit turns the wheel into its own steps.
  auto* edit = new QLineEdit(nav);
  edit->show();
  edit->setFocus();
  QApplication::setActiveWindow(nav->window());
  if (QApplication::focusWidget() == edit) {
    wheel(nav, -120);
    EXPECT_EQ(deltas.size(), 1u);
  }
  delete edit;
  // A collapsed view takes no wheel.
  nav->DockViewManager()->SetCollapsed(true);
  wheel(nav, -240);
  EXPECT_EQ(deltas.size(), 1u);
  nav->DockViewManager()->SetCollapsed(false);

  // Moving through the layer menu previews the item's number less 1000; other views' menus do not.
  QMenu layerMenu, maskMenu;
  QAction* multiply = layerMenu.addAction(QStringLiteral("Multiply"));
  multiply->setData(1003);
  QAction* plain = maskMenu.addAction(QStringLiteral("New"));
  plain->setData(1003);
  std::vector<int> previews;
  int loops = 0;
  for (TzVDockView* v : {layers, tf->View(dvMask)}) {
    v->AttachMenu(v == layers ? &layerMenu : &maskMenu);
    v->OnMenuItemSelect = [&](TzVDockView*, int id) { previews.push_back(id); };
    v->OnEnterMenuLoop = [&](TzVDockView*) { ++loops; };
  }
  emit layerMenu.hovered(multiply);
  emit maskMenu.hovered(plain);
  emit layerMenu.aboutToShow();
  EXPECT_EQ(previews, std::vector<int>{3});
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(layers->PopupMenu(), &layerMenu);

  // The loupe view shown: however it is resized, the loupe keeps a centred square of at
  // most 320 pixels (the view's own height stops at 320).
  TzVDockView* lv = tf->View(dvLoupe);
  lv->DockViewManager()->SetActiveIndex(lv->DockViewManager()->IndexOf(lv));
  auto* loupe = new QWidget(lv);
  tf->FLoupe = loupe;
  lv->resize(400, 300);
  QApplication::processEvents();
  EXPECT_EQ(loupe->geometry(), QRect(40, 0, 320, 300));
  lv->resize(250, 200);
  QApplication::processEvents();
  EXPECT_EQ(loupe->geometry(), QRect(0, 0, 250, 200));
}

TEST(DockViews, ATabAfterAFixedHeightTabKeepsItsHeight) {
  zvtest::qtApp();
  TDockFloatManager mngr;
  TDockFloatForm* f = mngr.AddForm();
  TzVDockView info(3, QStringLiteral("Information")), nav(2, QStringLiteral("Navigator"));
  info.setFixedHeight(96);
  nav.resize(nav.width(), 200);
  f->DockView(-1, &nav);
  f->DockView(0, &info);  // the fixed-height tab is active and limits the window
  f->show();
  f->GetPane(0)->SetActiveIndex(0);
  EXPECT_EQ(nav.height(), 200);
  EXPECT_EQ(f->height(), 200 + f->GetPane(0)->HeaderHeight());
  // Its record: the window's index in the manager less one, pane, tab, size.
  TDockFloatViewParam p;
  nav.GetPositionInfo(p);
  EXPECT_EQ(p.ParentForm, -1);  // the manager's first window
  EXPECT_EQ(p.ParentPane, 0);
  EXPECT_EQ(p.ViewIndex, 0);
  EXPECT_EQ(p.Height, 200);
  f->UnDockView(&nav);
  f->UnDockView(&info);
}

// ---- settings and layout ----

TEST_F(Tools, FirstRunLaysOutTheDefaultArrangement) {
  ASSERT_EQ(profile.FloatFormCount, 0);
  tf->LoadSettings();
  EXPECT_EQ(tf->ResetCount(), 1);
  EXPECT_EQ(tf->PalMngr().Count(), 8);  // the tool box and seven windows
  for (TDockViewTag t : {dvOption, dvNavigator, dvInformation, dvColor, dvSwatch, dvBrush, dvPenNib, dvLayer, dvMask,
                         dvRuler, dvEvent, dvLoupe, dvMaterial})
    EXPECT_NE(tf->View(t)->DockViewManager(), nullptr) << int(t);
  // The navigator's window stands at the area's top right, the colour view's below it.
  QWidget* a = tf->View(dvNavigator)->window();
  QWidget* b = tf->View(dvColor)->window();
  EXPECT_EQ(a->frameGeometry().right(), 1199);
  EXPECT_EQ(a->y(), 0);
  EXPECT_EQ(b->y(), a->frameGeometry().bottom() + 1);
  // The option view's window reaches down to the area's bottom.
  EXPECT_EQ(tf->View(dvOption)->window()->frameGeometry().bottom(), 899);
  EXPECT_EQ(tf->View(dvNavigator)->DockViewManager()->ActiveIndex(), 0);
  // At least the asked height, and tall enough for the zoom row under the picture.
  EXPECT_GE(tf->View(dvNavigator)->height(), 150 - tf->View(dvNavigator)->DockViewManager()->HeaderHeight());
  EXPECT_GE(tf->View(dvNavigator)->height(), tf->View(dvNavigator)->minimumSizeHint().height());
  // The tool box is the manager's first window; every tab of a column can be read.
  EXPECT_EQ(tf->PalMngr().GetForm(0), tf.get());
  for (TDockViewTag t : {dvNavigator, dvColor, dvLayer, dvBrush}) {
    TDockViewManager* p = tf->View(t)->DockViewManager();
    const int last = p->Count() - 1;
    EXPECT_LE(p->GetTab(last)->FTabLeft + p->GetTab(last)->GetTabWidth(), p->width() - 19) << int(t);
  }
  // The empty reference picture waits hidden; the documents get what lies between the
  // tool box and the columns of views.
  EXPECT_FALSE(tf->View(dvMaterial)->window()->isVisible());
  const QRect free = tf->DocumentArea(QRect(0, 0, 1200, 900));
  EXPECT_EQ(free.left(), tf->frameGeometry().right() + 1);
  EXPECT_EQ(free.right() + 1, tf->View(dvOption)->window()->frameGeometry().left());
}

TEST_F(Tools, ALayoutSavedComesBackAndABrokenOneFallsBack) {
  tf->LoadSettings();
  tf->View(dvLayer)->DockViewManager()->SetActiveIndex(1);
  tf->View(dvColor)->window()->move(300, 200);
  tf->SaveSettings();
  EXPECT_EQ(profile.FloatFormCount, 7);
  const CAppProfile saved = profile;
  make();
  tf->LoadSettings();
  EXPECT_EQ(tf->ResetCount(), 0);
  EXPECT_EQ(tf->View(dvLayer)->DockViewManager()->ActiveIndex(), 1);
  EXPECT_EQ(tf->View(dvColor)->window()->pos(), QPoint(300, 200));
  tf->SaveSettings();
  for (auto f : {&CAppProfile::OptionViewParam, &CAppProfile::NavigatorViewParam, &CAppProfile::MaskViewParam}) {
    EXPECT_EQ((profile.*f).ParentForm, (saved.*f).ParentForm);
    EXPECT_EQ((profile.*f).ViewIndex, (saved.*f).ViewIndex);
    EXPECT_EQ((profile.*f).Height, (saved.*f).Height);
  }
  // A slot that only the former option view's record claims makes the whole layout fall back.
  profile.ZV5OptionViewParam = profile.MaterialViewParam;
  make();
  tf->LoadSettings();
  EXPECT_EQ(tf->ResetCount(), 1);
}

TEST_F(Tools, ToolSettingsFromTheProfile) {
  profile.ToolSubMode = 0x1 | 0x200000 | 0x4;
  profile.EventCapacity = -1;
  profile.LoupeMagnification = 0;
  tf->LoadSettings();
  EXPECT_EQ(tf->ToolMode(), tdPencil3);
  EXPECT_EQ(tf->LastTool(tkEraser), tdSeedEraser);
  EXPECT_EQ(tf->EventCapacity(), 5);
  EXPECT_FLOAT_EQ(tf->LoupeMagnification(), 0.5f);
  tf->SaveSettings();
  EXPECT_EQ(profile.ToolSubMode, 0x1u | 0x4u | 0x2000000u | 0x4000000u);
  EXPECT_EQ(profile.LoupeMagnification, 2);
  struct {
    int16_t cx, cy;
    bool fixed;
  } const nav[] = {{16, 16, false}, {17, 15, false}, {17, 16, true}};
  for (const auto& n : nav) {
    profile.NavigatorContains.cx = n.cx;
    profile.NavigatorContains.cy = n.cy;
    make();
    tf->LoadToolSettings();
    EXPECT_EQ(tf->NavigatorFixedSize(), n.fixed) << n.cx << "x" << n.cy;
    EXPECT_EQ(tf->DocPanels().preview->UseForce(), n.fixed) << n.cx << "x" << n.cy;
    tf->SaveSettings();
    EXPECT_EQ(profile.NavigatorContains.cx, n.fixed ? n.cx : -1) << n.cx << "x" << n.cy;
  }
  // The document lists show their stored looks and keep what the painter chose; a
  // number no look has leaves the list as it was.
  profile.LayerListType = lvListL;
  profile.MaskListType = 99;
  make();
  const TListViewType maskLook = tf->DocPanels().mask->FLstMask->ListType();
  tf->LoadToolSettings();
  EXPECT_EQ(tf->DocPanels().layer->FLstLyr->ListType(), lvListL);
  EXPECT_EQ(tf->DocPanels().mask->FLstMask->ListType(), maskLook);
  tf->DocPanels().ruler->FLstRuler->SetListType(lvIconM);
  tf->SaveSettings();
  EXPECT_EQ(profile.RulerListType, int32_t(lvIconM));
  EXPECT_EQ(profile.LayerListType, int32_t(lvListL));
}

namespace {

SProfileEnvironment profileEnv() {
  SProfileEnvironment e;
  e.appPath = "/nonexistent-zelvane-folder";
  e.tmpPath = "/tmp/";
  e.screenWidth = 1600;
  e.screenHeight = 900;
  return e;
}

std::string readText(const std::string& file) {
  std::ifstream f(file);
  std::stringstream t;
  t << f.rdbuf();
  return t.str();
}

}  // namespace

// The colours, the colour sampler, the looks of the preset lists, the hand and eyedropper
// options and the reference picture come back from a profile file as a painter left it,
// and the file written at exit holds the same values.
TEST_F(Tools, ViewSettingsComeBackFromTheProfileFileAndAreWrittenBack) {
  QTemporaryDir dir;
  const QString pic = dir.filePath("reference.png");
  QImage img(12, 9, QImage::Format_RGB32);
  img.fill(QColor(200, 40, 10));
  ASSERT_TRUE(img.save(pic));
  const std::string in = dir.filePath("in/Zelvane.ini").toStdString(), out = dir.filePath("out/Zelvane.ini").toStdString();
  fs::create_directories(fs::path(in).parent_path());
  std::ofstream(in) << "[Software\\drenlowmedia\\Zelvane6\\color]\n"
                       "fgCol=dword:00123456\n"
                       "bgCol=dword:00fedcba\n"
                       "[Software\\drenlowmedia\\Zelvane6\\config]\n"
                       "rgbPalBarFixed=dword:00000000\n"
                       "alwaysRgbPal=dword:00000001\n"
                       "ColorPickupWhileDragging=dword:00000000\n"
                       "actualPixelsWithHandDoubleClick=dword:00000000\n"
                       "[Software\\drenlowmedia\\Zelvane6\\window]\n"
                       "ColorSampler=dword:00020003\n"
                       "SwathListType=dword:00000003\n"
                       "BrushListType=dword:00000000\n"
                       "PenNibListType=dword:00000004\n"
                       "GrabberSize=dword:00000002\n"
                       "MaterialPath=sz:"
                    << pic.toStdString() << "\n";
  {
    CIniSettingsStore s(in);
    ASSERT_FALSE(s.wasDamaged());
    ASSERT_TRUE(LoadAppProfile(profile, s, profileEnv()));
  }
  ASSERT_EQ(profile.ColorSampler, 0x20003);  // the file was read as written
  make();
  tf->LoadSettings();
  // Both colours reach the stroke (what paints and what background fills use).
  EXPECT_EQ(pen.DrawColor() & 0xFFFFFFu, 0x123456u);
  EXPECT_EQ(pen.BgCol() & 0xFFFFFFu, 0xFEDCBAu);
  const TColorView* colours = tf->View(dvColor)->findChild<TColorView*>();
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->Layout(), 2);  // the hue circle with its area
  EXPECT_EQ(colours->Sampler()->ColorSpace(), cpHSV);
  EXPECT_TRUE(colours->Sampler()->SliderColorChange());
  EXPECT_TRUE(colours->Sampler()->AlwaysRgbPal());
  EXPECT_EQ(tf->View(dvSwatch)->findChild<TSwatchListView*>()->ListType(), lvListS);
  EXPECT_EQ(tf->BrushList()->ListType(), lvIconS);
  EXPECT_EQ(tf->NibList()->ListType(), lvListM);
  const TOptionFrames& o = tf->OptionFrames();
  EXPECT_EQ(o.FFrameOptGrabber->cmbSize->currentIndex(), 2);
  EXPECT_EQ(tf->ComboOptGrabberSize->currentIndex(), 2);
  EXPECT_FALSE(o.FFrameOptGrabber->chkDoubleClick->isChecked());
  EXPECT_FALSE(o.FFrameOptEyedropper->chkPickupWhileDragging->isChecked());
  ASSERT_NE(tf->DocPanels().material->Material(), nullptr);
  EXPECT_EQ(tf->DocPanels().material->Material()->width(), 12);

  // Unchanged, the file written at exit holds what was read (the colours as opaque).
  tf->SaveSettings();
  {
    CIniSettingsStore s(out);
    ASSERT_TRUE(SaveAppProfile(profile, s));
    ASSERT_TRUE(s.flush());
  }
  const std::string text = readText(out);
  for (const char* line : {"fgCol=dword:ff123456", "bgCol=dword:fffedcba", "rgbPalBarFixed=dword:00000000",
                           "alwaysRgbPal=dword:00000001", "ColorPickupWhileDragging=dword:00000000",
                           "actualPixelsWithHandDoubleClick=dword:00000000", "ColorSampler=dword:00020003",
                           "SwathListType=dword:00000003", "BrushListType=dword:00000000",
                           "PenNibListType=dword:00000004", "GrabberSize=dword:00000002"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(text.find("MaterialPath=sz:" + pic.toStdString()), std::string::npos);
  // The reference picture's view is kept with it (36000 is 100 %).
  EXPECT_EQ(profile.LastMaterialScale, tf->DocPanels().material->MaterialWindow()->View().FViewScale);
  EXPECT_GT(profile.LastMaterialScale, 0);

  // What the painter changes is what the next run starts with.
  TColorView* view = tf->View(dvColor)->findChild<TColorView*>();
  view->SetColSamp(1, false, false);
  view->ColSpaceChange(cpHSL);
  view->ToggleColSampChgS();
  tf->NibList()->SetListType(lvIconM);
  tf->DocPanels().material->BtnMaterialDeleteClick();
  tf->SaveSettings();
  EXPECT_EQ(profile.ColorSampler, 0x10000 | int32_t(cpHSL));
  EXPECT_TRUE(profile.rgbPalBarFixed);
  EXPECT_EQ(profile.PenNibListType, int32_t(lvIconM));
  EXPECT_TRUE(profile.LastMaterialPath.empty());

  // Layouts and spaces out of range, or a picture that is gone, keep what the views show.
  profile.ColorSampler = 0x00070063;
  profile.LastMaterialPath = dir.filePath("gone.png").toStdString();
  make();
  const int layout = tf->View(dvColor)->findChild<TColorView*>()->Layout();
  tf->LoadSettings();
  EXPECT_EQ(tf->View(dvColor)->findChild<TColorView*>()->Layout(), layout);
  EXPECT_EQ(tf->DocPanels().material->Material(), nullptr);
  tf->SaveSettings();
  EXPECT_TRUE(profile.LastMaterialPath.empty());
}

TEST_F(Tools, TheWindowInUseFollowsTheHandAndEyedropperOptions) {
  auto w = zvtest::openWindow(pen, 64, 48);
  for (bool on : {true, false}) {
    profile.actualPixelsWithHandDoubleClick = on;
    profile.colorPickupWhileDragging = !on;
    tf->SetWindow(w.get());
    EXPECT_EQ(w->actualPixelsWithHandDoubleClick, on);
    EXPECT_EQ(w->colorPickupWhileDragging, !on);
  }
  // The frames' boxes work on the window being painted in, not only on the next one attached.
  const TOptionFrames& o = tf->OptionFrames();
  for (bool on : {true, false, true}) {
    o.FFrameOptGrabber->chkDoubleClick->setChecked(!on);
    o.FFrameOptGrabber->chkDoubleClick->click();
    o.FFrameOptEyedropper->chkPickupWhileDragging->setChecked(!on);
    o.FFrameOptEyedropper->chkPickupWhileDragging->click();
    EXPECT_EQ(profile.actualPixelsWithHandDoubleClick, on);
    EXPECT_EQ(w->actualPixelsWithHandDoubleClick, on);
    EXPECT_EQ(profile.colorPickupWhileDragging, on);
    EXPECT_EQ(w->colorPickupWhileDragging, on);
  }
  tf->SetWindow(nullptr);
}

TEST_F(Tools, PopUpSlidersOpenTheWayTheProfileSays) {
  // A number field with a pop-up slider in a view follows the setting each time the
  // preferences are applied.
  auto* field = new TNumLabelEditPopup(tf->View(dvOption));
  for (bool vertical : {true, false, true}) {
    profile.UseVertSlider = vertical;
    tf->UpdateSettings();
    EXPECT_EQ(field->Orientation, vertical ? gtVertical : gtHorizontal);
  }
}

// ---- painting through the tool window replays to the same document ----

namespace {

// A pen stroke from a to b in 30 moves at pressure 0.8.
void tabletStroke(TDrawWindow& w, QPointF a, QPointF b) {
  const auto ev = [&](QEvent::Type t, QPointF p, double prs, Qt::MouseButtons bs) {
    QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w.mapToGlobal(p), prs, 0, 0, 0, 0, 0,
                   Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
    QApplication::sendEvent(&w, &e);
  };
  ev(QEvent::TabletPress, a, 0.8, Qt::LeftButton);
  for (int i = 1; i <= 30; ++i) ev(QEvent::TabletMove, a + (b - a) * (double(i) / 30), 0.8, Qt::LeftButton);
  ev(QEvent::TabletRelease, b, 0, Qt::NoButton);
}

// A recording played into a new document that no window shows: that document's hash.
uint64_t replayFileHash(const fs::path& f) {
  TPaper out(&headlessPaperHost(), 64, 64);
  if (StartEventPlaying(out, f.string()) != ersOK) return 0;
  TPlaybackDriver driver(out);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(out)->faultText();
  EndEventPlaying(out);
  return zvtest::hashDoc(out);
}

// The document's recording saved, played into a new document: that document's hash.
uint64_t replayedHash(TPaper& p, const char* name) {
  const fs::path f = fs::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".ze6");
  zvtest::PaperEventDoc doc(p);
  if (!SaveEventFile(f.string(), doc, false)) return 0;
  const uint64_t h = replayFileHash(f);
  fs::remove(f);
  return h;
}

}  // namespace

TEST_F(Tools, AToolChosenHereIsRecordedAndReplaysToTheSameBytes) {
  pen.SetDrawColor(0xFF203080u);
  auto w = zvtest::openWindow(pen, 320, 240);
  w->ChangeZoom(36000, false);
  tf->SetWindow(w.get());
  tf->NumNibRadius.SetValue(6);
  tabletStroke(*w, {40, 50}, {260, 170});
  EXPECT_FLOAT_EQ(tf->LastBrushParam().diameter, 12);
  tf->ChangeToolMode(tdEraser6);
  EXPECT_EQ(tf->LastBrushParam().mode, 2);
  tabletStroke(*w, {60, 160}, {250, 40});
  tf->ChangeToolMode(tdWaterColor6);
  tabletStroke(*w, {80, 40}, {200, 180});
  zvtest::waitMerged(*w);
  TPaper& p = *w->Paper();
  EXPECT_GE(p.getEventRecorder()->EventCount(), 3u);
  EXPECT_EQ(replayedHash(p, "zv_toolform_replay_"), zvtest::hashDoc(p));
  tf->SetWindow(nullptr);
}

// The tool box's gradient and tone checks switch the live stroke: a stroke painted with
// the gradient checked paints other colours than the plain one, is recorded with the
// switch and replays to the same bytes. A draw mode without a gradient (the eraser)
// never takes it.
TEST_F(Tools, TheGradientAndToneChosenHereSwitchTheStrokeAndReplay) {
  pen.SetDrawColor(0xFF203080u);
  ASSERT_GT(tf->FChkGrad->ItemCount(), 0);
  ASSERT_GT(tf->FChkTone->ItemCount(), 0);
  auto paint = [&](bool gradient) {
    auto w = zvtest::openWindow(pen, 320, 240);
    w->ChangeZoom(36000, false);
    tf->SetWindow(w.get());
    tf->NumNibRadius.SetValue(8);
    tf->FChkGrad->SetChecked(gradient);
    EXPECT_EQ(pen.isGradationON(), gradient);
    tabletStroke(*w, {40, 50}, {260, 170});
    if (gradient) {
      tf->ChangeToolMode(tdEraser6);
      EXPECT_FALSE(pen.isGradationON());
      tabletStroke(*w, {60, 160}, {250, 40});
      tf->ChangeToolMode(tdPencil6);
      EXPECT_TRUE(pen.isGradationON());
      tf->FChkTone->SetChecked(true);
      EXPECT_TRUE(pen.isScreenToneON());
      tf->FChkGrad->SetChecked(false);
      EXPECT_FALSE(pen.isGradationON());
      tabletStroke(*w, {80, 40}, {200, 180});
      tf->FChkTone->SetChecked(false);
      EXPECT_FALSE(pen.isScreenToneON());
    }
    zvtest::waitMerged(*w);
    TPaper& p = *w->Paper();
    const uint64_t live = zvtest::hashDoc(p);
    if (gradient) {
      EXPECT_EQ(replayedHash(p, "zv_toolform_gradient_"), live);
    }
    tf->SetWindow(nullptr);
    return live;
  };
  const uint64_t plain = paint(false);
  auto w = zvtest::openWindow(pen, 320, 240);
  w->ChangeZoom(36000, false);
  tf->SetWindow(w.get());
  tf->NumNibRadius.SetValue(8);
  tf->FChkGrad->SetChecked(true);
  tabletStroke(*w, {40, 50}, {260, 170});
  zvtest::waitMerged(*w);
  EXPECT_NE(zvtest::hashDoc(*w->Paper()), plain) << "the gradient stroke painted the pen's own colour";
  tf->SetWindow(nullptr);
  tf->FChkGrad->SetChecked(false);
  paint(true);
}

// A gradient stroke paints the colours of the gradient chosen here, not a default one;
// choosing another gradient afterwards (the set's working copy is replaced) reaches the
// next stroke, and the recording replays both to the same bytes. Green and magenta read
// the same in either byte order, so the check needs no knowledge of the pixel layout.
TEST_F(Tools, AGradientStrokeTakesTheGradientChosenHere) {
  pen.SetDrawColor(0xFF203080u);
  CGradMngr& set = tf->Presets().GradMngr();
  const int green = set.appendGrad(0x00FF00u, 0x00FF00u);
  const int magenta = set.appendGrad(0xFF00FFu, 0xFF00FFu);
  ASSERT_GE(green, 0);
  auto w = zvtest::openWindow(pen, 320, 240);
  w->ChangeZoom(36000, false);
  w->setToolWindow(tf.get());
  tf->SetWindow(w.get());
  tf->NumNibRadius.SetValue(8);
  tf->FChkGrad->SetChecked(true);
  ASSERT_TRUE(pen.isGradationON());
  // Pixels of every layer image that a stroke changed, as (low, middle, high) bytes.
  TPaper& p = *w->Paper();
  auto snapshot = [&] {
    std::vector<uint32_t> px;
    for (int32_t i = 0; i < p.getLayerCount(); ++i) {
      CBlockVMTC& img = *p.getLayerData(i)->FImages[0];
      for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) px.push_back(img.getColor(x, y));
    }
    return px;
  };
  // Over whatever lay there, a stroke of one gradient colour keeps the two outer bytes
  // equal and (somewhere) lifts or lowers the middle one well away from them.
  auto check = [&](const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, bool greenish) {
    ASSERT_EQ(before.size(), after.size());
    int changed = 0, strong = 0;
    for (size_t i = 0; i < after.size(); ++i) {
      if (after[i] == before[i]) continue;
      ++changed;
      const int lo = int(after[i] & 0xFF), mid = int(after[i] >> 8 & 0xFF), hi = int(after[i] >> 16 & 0xFF);
      EXPECT_LE(std::abs(lo - hi), 1) << std::hex << after[i];
      if (greenish ? mid - lo > 100 : lo - mid > 100) ++strong;
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(strong, 0) << "the stroke did not paint the chosen gradient";
  };
  tf->FChkGrad->SelectItem(green, true);
  auto before = snapshot();
  tabletStroke(*w, {40, 50}, {260, 50});
  zvtest::waitMerged(*w);
  auto after = snapshot();
  check(before, after, true);
  tf->FChkGrad->SelectItem(magenta, true);
  before = after;
  tabletStroke(*w, {40, 100}, {260, 100});
  zvtest::waitMerged(*w);
  after = snapshot();
  check(before, after, false);
  EXPECT_EQ(replayedHash(p, "zv_toolform_chosen_gradient_"), zvtest::hashDoc(p));
  tf->FChkGrad->SetChecked(false);
  tf->SetWindow(nullptr);
  w->setToolWindow(nullptr);
}

// A stroke painted through a pattern chosen in the tool box inks only the pattern's dots:
// where the pattern is 0 the layer keeps its pixel, where it is 255 the pixel is the plain
// stroke's, and where it is 128 a fully inked pixel takes the ink at weight
// 255 x 128 / 255 = 128 over the white paper. The pattern sits at an offset, which the
// recording carries: the stroke replays to the same bytes beside the window and, once the
// window is gone and nothing is bound, in a document of its own.
TEST_F(Tools, AStrokeThroughTheChosenPatternInksOnlyItsDotsAndReplays) {
  pen.SetDrawColor(0xFF203080u);
  // Pattern value at layer pixel (x, y): the 8 x 8 cell at (x + 3, y + 1).
  auto cell = [](int32_t x, int32_t y) -> uint8_t {
    const int32_t u = x & 7, v = y & 7;
    return (u + v) % 3 == 0 ? 255 : (u + 2 * v) % 5 == 1 ? 128 : 0;
  };
  auto patternAt = [&](int32_t x, int32_t y) { return cell(x + 3, y + 1); };
  TChannel ch(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) *ch.byteAt(x, y) = cell(x, y);
  CToneMngr& tones = tf->Presets().ToneMngr();
  const TPoint ofs{3, 1};
  const int idx = tones.appendPattern(tones.createPattern(ch, 100, &ofs));
  ASSERT_GE(idx, 0);

  auto pixels = [](TPaper& p) {
    std::vector<std::vector<uint32_t>> px;
    for (int32_t i = 0; i < p.getLayerCount(); ++i) {
      CBlockVMTC& img = *p.getLayerData(i)->FImages[0];
      px.emplace_back();
      for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) px.back().push_back(img.getColor(x, y));
    }
    return px;
  };
  std::vector<std::vector<uint32_t>> base;
  auto paint = [&](bool toned) {
    auto w = zvtest::openWindow(pen, 320, 240);
    w->ChangeZoom(36000, false);
    w->setToolWindow(tf.get());
    tf->SetWindow(w.get());
    w->FormActivate();
    EXPECT_EQ(w->Paper()->putState().window(), static_cast<IStrokeDrawWindow*>(w.get()));
    tf->NumNibRadius.SetValue(14);
    tf->FChkTone->SelectItem(idx, true);
    tf->FChkTone->SetChecked(toned);
    EXPECT_EQ(pen.isScreenToneON(), toned);
    base = pixels(*w->Paper());
    tabletStroke(*w, {40, 50}, {260, 170});
    zvtest::waitMerged(*w);
    return w;
  };

  auto plainWindow = paint(false);
  const auto plain = pixels(*plainWindow->Paper());
  tf->SetWindow(nullptr);
  plainWindow.reset();
  auto w = paint(true);
  TPaper& p = *w->Paper();
  const auto toned = pixels(p);
  ASSERT_EQ(toned.size(), plain.size());
  ASSERT_EQ(base.size(), plain.size());
  int kept = 0, inked = 0, half = 0;
  for (size_t l = 0; l < toned.size(); ++l) {
    const int32_t width = p.getLayerData(int32_t(l))->FImages[0]->Width();
    for (size_t i = 0; i < toned[l].size(); ++i) {
      const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
      const uint8_t v = patternAt(x, y);
      const uint32_t before = base[l][i];
      const uint32_t pl = plain[l][i], tn = toned[l][i];
      if (pl == before) {
        EXPECT_EQ(tn, before) << "outside the stroke at " << x << "," << y;
        continue;
      }
      if (v == 0) {
        EXPECT_EQ(tn, before) << "ink where the pattern is 0 at " << x << "," << y;
        ++kept;
      } else if (v == 255) {
        EXPECT_EQ(tn, pl) << "the pattern's full dot differs from the plain stroke at " << x << "," << y;
        ++inked;
      } else if (before >> 24 == 0xFF) {
        // On an opaque pixel the plain stroke put the ink at weight w, this one at
        // w x 128 / 255: each byte moves 128 / 255 of the plain stroke's way (two roundings).
        for (int sh : {0, 8, 16}) {
          const int b = int(before >> sh & 0xFF), c = int(pl >> sh & 0xFF), got = int(tn >> sh & 0xFF);
          EXPECT_NEAR(got, b + (c - b) * 128.0 / 255.0, 2.0) << x << "," << y << " byte " << sh / 8;
        }
        EXPECT_EQ(tn >> 24, 0xFFu);
        ++half;
      }
    }
  }
  EXPECT_GT(kept, 100);
  EXPECT_GT(inked, 100);
  EXPECT_GT(half, 20);

  const uint64_t live = zvtest::hashDoc(p);
  EXPECT_EQ(replayedHash(p, "zv_toolform_tone_"), live);
  const fs::path f = fs::temp_directory_path() / ("zv_toolform_tone_alone_" + std::to_string(getpid()) + ".ze6");
  {
    zvtest::PaperEventDoc doc(p);
    ASSERT_TRUE(SaveEventFile(f.string(), doc, false));
  }
  tf->SetWindow(nullptr);
  w.reset();
  EXPECT_EQ(replayFileHash(f), live);
  fs::remove(f);
  tones.deletePattern(idx);
}

// On a clear layer a stroke through a pattern leaves the pattern's holes clear: the
// coverage may not lift a pixel's alpha where the pattern lets no ink through (the pixel
// would show the layer's hidden colour). The stroke undoes to the clear layer, redoes
// and replays to the same bytes. A second window binds itself to its own document only:
// the first keeps its binding while the second comes and goes.
TEST_F(Tools, AStrokeThroughAPatternOnAClearLayerKeepsTheHolesClear) {
  pen.SetDrawColor(0xFF203080u);
  TChannel ch(4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) *ch.byteAt(x, y) = (x < 2) == (y < 2) ? 255 : 0;
  CToneMngr& tones = tf->Presets().ToneMngr();
  const int idx = tones.appendPattern(tones.createPattern(ch, 100, nullptr));
  ASSERT_GE(idx, 0);
  auto w = zvtest::openWindow(pen, 320, 240);
  w->ChangeZoom(36000, false);
  w->setToolWindow(tf.get());
  tf->SetWindow(w.get());
  w->FormActivate();
  TPaper& p = *w->Paper();
  ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  const int32_t layer = p.ActiveLayer();
  {
    auto w2 = zvtest::openWindow(pen, 320, 240);
    w2->FormActivate();
    EXPECT_EQ(w2->Paper()->putState().window(), static_cast<IStrokeDrawWindow*>(w2.get()));
    EXPECT_EQ(p.putState().window(), static_cast<IStrokeDrawWindow*>(w.get()));
  }
  EXPECT_EQ(p.putState().window(), static_cast<IStrokeDrawWindow*>(w.get()));
  w->FormActivate();
  EXPECT_EQ(p.putState().window(), static_cast<IStrokeDrawWindow*>(w.get()));
  tf->NumNibRadius.SetValue(14);
  tf->FChkTone->SelectItem(idx, true);
  tf->FChkTone->SetChecked(true);
  zvtest::waitMerged(*w);
  const uint64_t before = zvtest::hashDoc(p);
  tabletStroke(*w, {40, 50}, {260, 170});
  zvtest::waitMerged(*w);
  CBlockVMTC& img = *p.getLayerData(layer)->FImages[0];
  int holes = 0, inked = 0;
  for (int32_t y = 0; y < img.Height(); ++y)
    for (int32_t x = 0; x < img.Width(); ++x) {
      const uint32_t c = img.getColor(x, y);
      if (((x & 3) < 2) != ((y & 3) < 2)) {
        EXPECT_EQ(c >> 24, 0u) << "a hole of the pattern took alpha at " << x << "," << y;
        holes += (c >> 24) == 0;
      } else if (c >> 24) {
        ++inked;
      }
    }
  EXPECT_GT(inked, 100);
  const uint64_t live = zvtest::hashDoc(p);
  EXPECT_NE(live, before);
  udUpdateType ut = 0;
  ASSERT_TRUE(w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), before);
  ASSERT_TRUE(w->Redo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), live);
  EXPECT_EQ(replayedHash(p, "zv_toolform_clear_tone_"), live);
  tf->FChkTone->SetChecked(false);
  tf->SetWindow(nullptr);
  w->setToolWindow(nullptr);
  tones.deletePattern(idx);
}

// While a recording plays, the older panel shows whether the played stroke uses the
// gradient and the screen tone — for the oldest pens' documents only; a newer document's
// played stroke leaves the buttons (and the event frame's checks) as they were.
TEST_F(Tools, TheOlderPanelShowsWhetherThePlayedStrokeUsesGradientAndTone) {
  auto w = zvtest::openWindow(pen, 320, 240);
  tf->SetWindow(w.get());
  tf->setUseOldOptionView(true);
  QWidget* panel = tf->FBtnUseGrad->parentWidget();
  EXPECT_FALSE(tf->FBtnUseGrad->isVisibleTo(panel));
  EXPECT_EQ(tf->FBtnUseGrad->PickerType(), ipIconDrop);
  EXPECT_EQ(tf->FBtnUseTone->PickerType(), ipIconDrop);
  tf->SetPlayMode(true);
  EXPECT_TRUE(tf->FBtnUseGrad->isVisibleTo(panel));
  EXPECT_TRUE(tf->FBtnUseTone->isVisibleTo(panel));
  EXPECT_EQ(tf->FBtnUseGrad->GlyphType(), zgGradNone);
  EXPECT_EQ(tf->FBtnUseTone->GlyphType(), zgToneNone);

  TStroke played;
  played.switchGradation(true, false);
  tf->SetPlayStroke(played);  // a sixth-generation document
  EXPECT_EQ(tf->FBtnUseGrad->GlyphType(), zgGradNone);
  EXPECT_EQ(tf->FBtnUseTone->GlyphType(), zgToneNone);

  ASSERT_TRUE(w->Paper()->switchPaintLevel(PAINT_LEVEL_zV1));
  struct {
    bool grad, tone;
    TzVGlyphType g, t;
  } const rows[] = {{true, false, zgGradUse, zgToneUnUse},
                    {false, true, zgGradUnUse, zgToneUse},
                    {false, false, zgGradUnUse, zgToneUnUse}};
  for (const auto& r : rows) {
    played.switchGradation(r.grad, false);
    played.switchScreenTone(r.tone, false);
    tf->SetPlayStroke(played);
    EXPECT_EQ(tf->FBtnUseGrad->GlyphType(), r.g) << r.grad << r.tone;
    EXPECT_EQ(tf->FBtnUseTone->GlyphType(), r.t) << r.grad << r.tone;
  }
  // With the frames in use the older panel's buttons stay hidden.
  tf->setUseOldOptionView(false);
  EXPECT_FALSE(tf->FBtnUseGrad->isVisibleTo(panel));
  tf->setUseOldOptionView(true);
  EXPECT_TRUE(tf->FBtnUseTone->isVisibleTo(panel));
  tf->SetPlayMode(false);
  EXPECT_FALSE(tf->FBtnUseTone->isVisibleTo(panel));
  tf->SetWindow(nullptr);
}

// The document views sit in their dock views with their menus, follow the attached
// window, take the played events and lock while the document is transformed.
TEST(DocumentViews, LiveInTheirDockViewsAndFollowTheWindow) {
  zvtest::qtApp();
  CAppProfile profile;
  profile.EventCapacity = -1;
  TStroke pen;
  TransformTools tf(profile, pen, 96);
  TDocPanels& d = tf.DocPanels();
  const std::pair<TDockViewTag, QWidget*> homes[] = {
      {dvLayer, d.layer.get()},         {dvMask, d.mask.get()},       {dvRuler, d.ruler.get()},
      {dvNavigator, d.preview.get()},   {dvEvent, d.events.get()},    {dvInformation, d.information.get()},
      {dvLoupe, d.loupeControl.get()},  {dvMaterial, d.material.get()}};
  for (auto [tag, w] : homes) EXPECT_TRUE(tf.View(tag)->isAncestorOf(w)) << int(tag);
  const std::pair<TDockViewTag, QMenu*> menus[] = {{dvLayer, &d.layerMenu}, {dvMask, &d.maskMenu},
                                                   {dvNavigator, &d.navigatorMenu}, {dvMaterial, &d.materialMenu}};
  for (auto [tag, m] : menus) EXPECT_EQ(tf.View(tag)->PopupMenu(), m) << int(tag);
  // The navigator's labels scrub the numbers its edits show.
  EXPECT_EQ(tf.GetNumMngr(tf.FLblDispScale), &d.exchange.NumDispScale);
  EXPECT_EQ(tf.GetNumMngr(tf.FLblDispRot), &d.exchange.NumDispRot);

  auto w = zvtest::openWindow(pen, 200, 150);
  w->ChangeZoom(72000, false);
  tf.SetWindow(w.get());
  // The navigator shows the window's view as it stands.
  EXPECT_FLOAT_EQ(d.exchange.NumDispScale.Value(), 200);
  EXPECT_EQ(d.preview->Window(), w.get());
  EXPECT_EQ(tf.listWindow(IToolWindow::eToolList::layers), w.get());
  EXPECT_EQ(tf.listSelection(IToolWindow::eToolList::layers), d.layer->FLstLyr->SelectIndex());
  EXPECT_EQ(d.layer->FLstLyr->DrawWindow(), w.get());
  EXPECT_EQ(d.mask->FLstMask->DrawWindow(), w.get());
  EXPECT_EQ(d.exchange.Window(), w.get());
  EXPECT_GT(d.layer->FLstLyr->GetItemCount(), 0);
  // Played events reach the log through the document window's side of the tool window;
  // a stored negative capacity keeps 5 of them.
  tf.LoadSettings();
  IToolWindow& side = tf;
  for (int i = 0; i < 7; ++i) side.AppendEventItem(i % 2 ? ecLayer_Delete : ecMask_Delete);
  EXPECT_EQ(d.events->GetItemCount(), 5);
  // The loupe shows the zoom chosen in its menu.
  tf.MenuLoupeClick(2);
  EXPECT_FLOAT_EQ(d.loupeControl->Magnification(), 0.25f);
  tf.ft = true;
  d.layer->UpdateLayerView();
  EXPECT_FALSE(d.layer->isEnabled());
  tf.ft = false;
  d.layer->UpdateLayerView();
  EXPECT_TRUE(d.layer->isEnabled());
  // The ruler view's edit button makes the ruler the tool and gives the kept tool back;
  // choosing another tool leaves ruler editing first.
  TPaper& p = *w->Paper();
  ASSERT_TRUE(p.eventRulerAddFast(p.getRulerCount(), u"r", typeRulerParallel, 255, sRect{20, 20, 180, 130}, true));
  d.ruler->FLstRuler->SelectItem(p.getRulerCount() - 1, true);
  d.ruler->UpdateRulerView(true);
  tf.ChangeToolMode(tdSelectEllipse);
  d.ruler->BtnRulerClick(eRulerButton::edit);
  EXPECT_TRUE(d.ruler->RulerEditing());
  EXPECT_EQ(tf.ToolMode(), tdRuler);
  EXPECT_EQ(w->GetToolSubMode(), tskRuler);
  d.ruler->BtnRulerClick(eRulerButton::edit);
  EXPECT_EQ(tf.ToolMode(), tdSelectEllipse);
  EXPECT_EQ(w->GetToolSubMode(), tskSelectEllipse);
  d.ruler->BtnRulerClick(eRulerButton::edit);
  tf.ChangeToolMode(tdPencil6);
  EXPECT_FALSE(d.ruler->RulerEditing());
  EXPECT_FALSE(d.ruler->FBtnRuler->Down());
  EXPECT_EQ(tf.ToolMode(), tdPencil6);
  EXPECT_EQ(tf.LastTool(tkSelect), tdSelectEllipse);
  EXPECT_EQ(w->GetToolSubMode(), tskDrawLocus);
  // The ruler view's menu runs the main window's ruler actions and sets the list's look.
  std::vector<std::string> ran;
  tf.runMainAction = [&](const char* n) { ran.emplace_back(n); };
  QMenu* rm = tf.RulerMenu();
  ASSERT_EQ(tf.View(dvRuler)->PopupMenu(), rm);
  auto item = [&](const char* n) { return rm->findChild<QAction*>(QString::fromLatin1(n)); };
  emit rm->aboutToShow();
  EXPECT_TRUE(item("MenuRulerParallel")->isEnabled());
  tf.MenuRulerClick(item("MenuRulerCircle"));
  tf.MenuRulerClick(item("MenuRulerDelete"));
  EXPECT_EQ(ran, (std::vector<std::string>{"actRlrCircle", "actRlrDel"}));
  tf.MenuRulerClick(item("MenuRulerIconM"));
  EXPECT_EQ(d.ruler->FLstRuler->ListType(), lvIconM);
  tf.MenuRulerClick(item("MenuRulerListM"));
  EXPECT_EQ(d.ruler->FLstRuler->ListType(), lvListM);
  tf.ft = true;
  emit rm->aboutToShow();
  EXPECT_FALSE(item("MenuRulerParallel")->isEnabled());
  EXPECT_FALSE(item("MenuRulerDelete")->isEnabled());
  tf.ft = false;
  // The reference picture's window is no target.
  ASSERT_NE(d.exchange.MaterialWindow, nullptr);
  tf.SetWindow(d.exchange.MaterialWindow);
  EXPECT_EQ(tf.attachedWindow(), w.get());
  EXPECT_EQ(d.layer->FLstLyr->DrawWindow(), w.get());
  tf.SetWindow(nullptr);
  EXPECT_EQ(d.layer->FLstLyr->GetItemCount(), 0);
  EXPECT_EQ(d.exchange.Window(), nullptr);
}

// ---- the look ----

// Compares a picture with its reviewed reference (or writes the reference when asked);
// the number of pixels that differ by more than 2 in a channel.
int differsFromReference(const QImage& picture, const QString& name) {
  const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../toolwindow/reference/%1.png").arg(name);
  if (std::getenv("ZV_UPDATE_REFERENCE")) return shot.save(ref) ? 0 : -1;
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  if (want.isNull() || want.size() != shot.size()) return -1;
  int differ = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
      differ += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                std::abs(qBlue(a) - qBlue(b)) > 2;
    }
  if (differ) shot.save(name + QStringLiteral("_actual.png"));
  return differ;
}

TEST_F(Tools, ToolBoxMatchesTheReviewedPictures) {
  profile.colorBG = 0xFFFFFFFFu;
  pen.SetDrawColor(0xFFC03020u);
  for (int dpi : {96, 144}) {
    make(dpi);
    tf->ChangeToolMode(tdSelectEllipse);
    tf->show();
    QApplication::processEvents();
    EXPECT_EQ(differsFromReference(tf->grab().toImage(), QStringLiteral("toolbox_%1").arg(dpi)), 0)
        << dpi << " dpi; the picture taken is toolbox_" << dpi << "_actual.png";
    // The gradient and tone choices below the shown area, the gradient checked, as they
    // stand under the colour cell.
    tf->FChkGrad->SetChecked(true);
    tf->FChkGrad->SelectItem(0, false);
    tf->FChkTone->SelectItem(0, false);
    for (int pass = 0; pass < 2; ++pass)
      for (TzVListView* l : {static_cast<TzVListView*>(tf->FChkGrad), static_cast<TzVListView*>(tf->FChkTone)}) {
        l->Invalidate();
        l->DrawItems(true);
      }
    const QRect g = tf->FChkGrad->geometry(), t = tf->FChkTone->geometry();
    QImage both(tf->width(), t.bottom() - g.top() + 1, QImage::Format_RGB32);
    both.fill(tf->palette().window().color());
    {
      QPainter p(&both);
      p.drawImage(g.topLeft() - QPoint(0, g.top()), tf->FChkGrad->grab().toImage());
      p.drawImage(t.topLeft() - QPoint(0, g.top()), tf->FChkTone->grab().toImage());
    }
    EXPECT_EQ(differsFromReference(both, QStringLiteral("toolbox_choices_%1").arg(dpi)), 0)
        << dpi << " dpi; the picture taken is toolbox_choices_" << dpi << "_actual.png";
  }
}

TEST_F(Tools, TheOlderPanelMatchesTheReviewedPicture) {
  tf->LoadSettings();
  tf->setUseOldOptionView(true);
  tf->ChangeToolMode(tdWaterColor5);
  QWidget* f = tf->View(dvOption)->window();
  f->show();
  QApplication::processEvents();
  // The top of the view: the caption and every row of numbers.
  const QImage shot = f->grab(QRect(0, 0, f->width(), 220)).toImage();
  EXPECT_EQ(differsFromReference(shot, QStringLiteral("older_panel")), 0)
      << "the picture taken is older_panel_actual.png";
  // The sixth-generation pencil: its brush list holds the set's pencil.
  tf->ChangeToolMode(tdPencil6);
  QApplication::processEvents();
  ASSERT_GT(tf->FDrpPenMtd->ItemCount(), 0);
  EXPECT_EQ(differsFromReference(f->grab(QRect(0, 0, f->width(), 120)).toImage(), QStringLiteral("older_panel_pencil")),
            0)
      << "the picture taken is older_panel_pencil_actual.png";
}

// While an older document plays, the older panel shows the played stroke's gradient and
// tone use beside the playback's progress.
TEST_F(Tools, TheOlderPanelsPlaybackDisplayMatchesTheReviewedPicture) {
  tf->LoadSettings();
  tf->setUseOldOptionView(true);
  tf->ChangeToolMode(tdPencil6);
  auto w = zvtest::openWindow(pen, 320, 240);
  ASSERT_TRUE(w->Paper()->switchPaintLevel(PAINT_LEVEL_zV1));
  tf->SetWindow(w.get());
  tf->SetPlayMode(true);
  TStroke played;
  played.switchScreenTone(true, false);
  tf->SetPlayStroke(played);
  QWidget* f = tf->View(dvOption)->window();
  f->show();
  QApplication::processEvents();
  const QImage shot = f->grab().toImage();
  EXPECT_EQ(differsFromReference(shot, QStringLiteral("older_panel_playback")), 0)
      << "the picture taken is older_panel_playback_actual.png";
  tf->SetPlayMode(false);
  tf->SetWindow(nullptr);
}

// While the window transforms, the older panel shows its datum, scale and angle fields.
TEST_F(Tools, TheOlderPanelsTransformFieldsMatchTheReviewedPicture) {
  TransformTools t(profile, pen, 96);
  t.defaultArea = [] { return QRect(0, 0, 1200, 900); };
  t.LoadSettings();
  t.setUseOldOptionView(true);
  t.ChangeToolMode(tdPencil6);
  t.ft = true;
  t.InitTransformParam(120.5f, 80);
  t.UpdateOptionView(true);
  t.setTransScale(150, 150);
  t.FBtnScaleFix->SetDown(true);
  QWidget* f = t.View(dvOption)->window();
  f->show();
  QApplication::processEvents();
  const QImage shot = f->grab(QRect(0, 0, f->width(), 240)).toImage();
  EXPECT_EQ(differsFromReference(shot, QStringLiteral("older_panel_transform")), 0)
      << "the picture taken is older_panel_transform_actual.png";
  t.ft = false;
  t.UpdateOptionView(true);
}

// The nib pop-up of the nib control: the set's nibs, the brush's own nib among them.
TEST_F(Tools, TheNibPopupMatchesTheReviewedPicture) {
  tf->LoadSettings();
  tf->setUseOldOptionView(true);
  tf->ChangeToolMode(tdPencil6);
  QWidget* f = tf->View(dvOption)->window();
  f->show();
  QApplication::processEvents();
  tf->FAspRotShowPopup(tf->FAspRot, 100, 100);
  TPresetPopupForm* pop = tf->NibPopup();
  ASSERT_NE(pop, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(differsFromReference(pop->grab().toImage(), QStringLiteral("nib_popup")), 0)
      << "the picture taken is nib_popup_actual.png";
  pop->CloseWithResult(2);
  QApplication::processEvents();
}

}  // namespace zvt_toolwindow_ToolForm_test

namespace zvt_toolwindow_ToolForm_test {
// The brush list shows the presets of the chosen tool, whichever button chose it, and
// following the tool keeps the tool's own working brush.
TEST_F(Tools, TheBrushListFollowsTheChosenTool) {
  TPenMethodListView* list = tf->BrushList();
  ASSERT_NE(list, nullptr);
  list->SetShowAll(false);
  tf->show();
  const auto shownModes = [&] {
    std::set<int> modes;
    for (int i = 0; i < list->ItemCount(); ++i) {
      TPaintMode m;
      if (const CPenMethodObj* o = list->GetPenMtdObjRef(i); o && GetPaintModeOfMethod(*o, m)) modes.insert(int(m));
    }
    return modes;
  };
  tf->AliasParam().FDensity = 0.4f;  // the pencil's working brush, changed by the painter
  for (TToolKind k : {tkEraser, tkPencil}) {
    QTest::mouseClick(tf->ToolKindButton(k), Qt::LeftButton);
    TPaintMode want;
    ASSERT_TRUE(toolDetailToPaintMode(want, tf->ToolMode()));
    ASSERT_GT(list->ItemCount(), 0) << int(k);
    EXPECT_EQ(shownModes(), std::set<int>{int(want)}) << int(k);
  }
  EXPECT_FLOAT_EQ(tf->AliasParam().FDensity, 0.4f);
}
}  // namespace zvt_toolwindow_ToolForm_test
