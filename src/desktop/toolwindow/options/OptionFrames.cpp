/*
 * Joins the option frames to the profile, the brush in use, the document window and the paper. A
 * frame reports the address of the changed control; the handler here finds the matching branch,
 * writes the value to its owner and lets the attached window follow. The other way round, initView
 * and the set and update methods fill the frames from those owners. FOptionUpdate,
 * FPaintParamChange and FGradAttrUpdate mark writes in progress, so that handlers testing them do
 * not take a refill for a user's edit. Ruler edits run in two stages: temporary values while
 * dragging, then one recorded event at the end.
 */
#include "toolwindow/options/OptionFrames.h"

#include <QApplication>
#include <QCursor>
#include <QWheelEvent>
#include <cmath>
#include <numbers>

#include "profile/AppProfile.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/options/OptionMath.h"
#include "transform/selectTransform.h"
#include "toolwindow/panels/DocPanels.h"
#include "ui/ShapeImage.h"

namespace zv {

namespace {
// The frames show angles in degrees while the transform and the rulers take radians: 90 becomes
// about 1.5708.
constexpr float kDegToRad = float(std::numbers::pi / 180);

// Handed to the free transform and ruler frames as their shiftDown, so the frames themselves need
// not ask the application.
bool shiftHeld() {
  return QApplication::keyboardModifiers() & Qt::ShiftModifier;
}
}  // namespace

TOptionFrames::TOptionFrames(TToolForm& tf, CAppProfile& profile, QWidget* view)
    : FTool(tf), FProfile(profile), FPlayParam(std::make_unique<TPaintParam>(pmPencil6)) {
  InitGradAttr(FGradAttr);
  FFrameOptBrush = new TFrameOptBrushUtil(profile, view);
  FFrameOptBrush->OnChange = [this](const void* s) { FrameOptBrushChange(s); };
  FFrameOptBrush->OnToolSave = [this] { FTool.DispatchPaintParam(); };
  FFrameOptBrush->init();
  // A wheel over the panels while the mouse lies over the document window is the
  // window's (it scrolls or zooms there).
  FFrameOptBrush->OnWheelToDocument = [this](int delta) {
    TDrawWindow* w = window();
    // The test uses the global cursor place, because the wheel event arrived at a panel and its
    // own position says nothing about the window. False means that nothing was sent.
    if (!w || !w->isVisible() || !w->rect().contains(w->mapFromGlobal(QCursor::pos()))) return false;
    const QPointF at = w->mapFromGlobal(QCursor::pos());
    // A fresh event in the window's coordinates, with the vertical delta and the modifiers held
    // now, so a wheel with a modifier key reaches the window as such. sendEvent delivers before it
    // returns, so the event can live on the stack.
    QWheelEvent e(at, QCursor::pos(), QPoint(), QPoint(0, delta), Qt::NoButton, QApplication::keyboardModifiers(),
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return true;
  };
  TFrameOptBrush* b = FFrameOptBrush->FrameOptBrush;
  b->OnSizeMouseDown = [this](Qt::MouseButton m) {
    // Set for whichever button went down, while the ghost is shown for the left one alone.
    // refreshBrush reads the flag and tells setParam that the size is being dragged.
    FDragBrushsizeTrackbar = true;
    if (TDrawWindow* w = window(); w && m == Qt::LeftButton) w->showBrushGhostAtCentre();
  };
  b->OnSizeMouseMove = [this](Qt::MouseButtons m) {
    // A move carries the set of buttons held, not a single button as the press does, hence the
    // mask instead of a comparison.
    if (TDrawWindow* w = window(); w && (m & Qt::LeftButton)) w->showBrushGhostAtCentre();
  };
  b->OnSizeMouseUp = [this](Qt::MouseButton) {
    // Cleared before the save and the dispatch, so that a refreshBrush they may set off already
    // sees the drag as ended.
    FDragBrushsizeTrackbar = false;
    // The size a drag ends on is kept in the brush list when changes are saved at once.
    if (FProfile.DrawToolAutoSave) FTool.OptionSave();
    else FTool.DispatchPaintParam();
    FFrameOptBrush->UpdatePreview();
  };
  // The nib control shows the tip of the brush it stands for (the played one during a
  // playback) at the navigator's scale, so its size reads as it will paint.
  // The image frame's nib control offers the nib pop-up of the tool window.
  FFrameOptBrush->FrameOptBrushImage->FAspRot->SupportDrop = true;
  FFrameOptBrush->FrameOptBrushImage->FAspRot->OnShowPopupForm = [this](TAspectRotation* c, int x, int y) {
    FTool.FAspRotShowPopup(c, x, y);
  };
  FFrameOptBrush->FrameOptBrushImage->FAspRot->OnDrawPreview = [this](TAspectRotation* c) {
    if (c->isHidden()) return;
    // FPlayParam is made in the constructor and replaced but never emptied here, so it can be
    // followed even before the first stroke has been played.
    const TPaintParam& p = FTool.IsPlay() ? *FPlayParam : FTool.AliasParam();
    // Without a navigator the tip is drawn at scale 1.
    const float scale =
        FTool.HasDocPanels() && FTool.DocPanels().preview ? FTool.DocPanels().preview->DisplayScale() : 1.0f;
    DrawShape(p, c->Preview(), c->BodyHeavy, c->BodyLight, c->Gradient(), scale);
  };
  FFrameOptFillFigure = new TFrameOptFillFigure(view);
  FFrameOptFillFigure->OnChange = [this](const void* s) { FrameOptFillFigureChange(s); };
  FFrameOptSeedFill = new TFrameOptSeedFill(view);
  FFrameOptSeedFill->OnChange = [this](const void* s) { FrameOptSeedFillChange(s); };
  FFrameOptSelect = new TFrameOptSelect(view);
  FFrameOptSelect->OnChange = [this](const void* s) { FrameOptSelectChange(s); };
  FFrameOptLayerMove = new TFrameOptLayerMove(view);
  FFrameOptLayerMove->OnChange = [this](const void* s) { FrameOptLayerMoveChange(s); };
  FFrameOptLayerMove->initView(profile);
  FFrameOptGradation = new TFrameOptGradation(view);
  FFrameOptGradation->OnChange = [this](const void* s) { FrameOptGradationChange(s); };
  FFrameOptGradation->attachGrad(&tf.Presets().GradMngr());
  FFrameOptGradation->setSupportEditDailog(lvcEditDialog, profile.OptionListDblClick);
  FFrameOptGrabber = new TFrameOptGrabber(view);
  FFrameOptGrabber->OnChange = [this](const void* s) { FrameOptGrabberChange(s); };
  FFrameOptEyedropper = new TFrameOptEyedropper(view);
  FFrameOptEyedropper->OnChange = [this](const void* s) { FrameOptEyedropperChange(s); };
  FFrameOptFreeTransform = new TFrameOptFreeTransform(view);
  FFrameOptFreeTransform->OnChange = [this](const void* s) { FrameOptFreeTransformChange(s); };
  FFrameOptFreeTransform->shiftDown = shiftHeld;
  // While a number of the frame is edited the window's merge treats the transform as dragged.
  FFrameOptFreeTransform->OnEditEnter = [this](const void*) {
    if (TDrawWindow* w = window()) w->changeTransformParamStart();
  };
  FFrameOptFreeTransform->OnEditExit = [this](const void*) {
    if (TDrawWindow* w = window()) w->changeTransformParamEnd();
  };
  FFrameOptRuler = new TFrameOptRuler(view);
  FFrameOptRuler->shiftDown = shiftHeld;
  FFrameOptRuler->OnChange = [this](const void* s) { FrameOptRulerChange(s); };
  FFrameOptRuler->OnMouseDownTrackBar = [this](const void* s, Qt::MouseButton m) { FrameOptRulerTrackBarDown(s, m); };
  FFrameOptRuler->OnMouseUpTrackBar = [this](const void* s, Qt::MouseButton m) { FrameOptRulerTrackBarUp(s, m); };
  FFrameOptRuler->OnEditStart = [this](const void* s) { FrameOptRulerEditStart(s); };
  FFrameOptRuler->OnEditEnd = [this](const void* s) { FrameOptRulerEditEnd(s); };
  FFrameOptEvent = new TFrameOptEvent(view);
  FFrameOptEvent->OnButton = [this](TzVGlyphButton* btn) { FBtnEventClick(btn); };
  // The event menu of the option view during playback.
  PopEvent = new QMenu(view);
  MenuPause = PopEvent->addAction(tr("Pause"));
  MenuPause->setCheckable(true);
  // Qt flips the check mark by itself on a click, so the mark is not asked: the playback's own
  // state decides, and PopEventPopup sets the mark from it at the next opening.
  connect(MenuPause, &QAction::triggered, this, [this] {
    if (TDrawWindow* w = window(); w && w->playback())
      w->playback()->pauseEventPlay(!w->playback()->isEventPlayPaused());
  });
  MenuStep = PopEvent->addAction(tr("Step"));
  connect(MenuStep, &QAction::triggered, this, &TOptionFrames::stepPlayback);
  QMenu* speed = PopEvent->addMenu(tr("Speed"));
  static const char* const kSpeeds[10] = {QT_TR_NOOP("No wait"), QT_TR_NOOP("Wait 1"), QT_TR_NOOP("Wait 2"), QT_TR_NOOP("Wait 3"), QT_TR_NOOP("Wait 4"),
                                          QT_TR_NOOP("Wait 5"),  QT_TR_NOOP("Wait 6"), QT_TR_NOOP("Wait 7"), QT_TR_NOOP("Wait 8"), QT_TR_NOOP("Wait 9")};
  for (int i = 0; i < 10; ++i) {
    QAction* a = speed->addAction(tr(kSpeeds[i]));
    a->setCheckable(true);
    // All ten actions are made and stored, and those from kEventWaitItems on are merely hidden.
    // PopEventPopup walks all ten entries of MenuWait and would meet an unset pointer otherwise.
    a->setVisible(i < kEventWaitItems);
    connect(a, &QAction::triggered, this, [this, i] { MenuWaitClick(i); });
    MenuWait[size_t(i)] = a;
  }
  MenuStop = PopEvent->addAction(tr("Stop"));
  connect(MenuStop, &QAction::triggered, this, [this] {
    if (TDrawWindow* w = window(); w && w->playback()) w->playback()->requestStop();
  });
  connect(PopEvent, &QMenu::aboutToShow, this, &TOptionFrames::PopEventPopup);
  FFrameOptEvent->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FFrameOptEvent, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopEvent->popup(FFrameOptEvent->mapToGlobal(at)); });
  // All frames start explicitly hidden. setToolDens and the ruler handlers later ask isHidden to
  // learn whether a frame is in use, so a frame left out of this list would count as shown.
  for (QWidget* f : std::initializer_list<QWidget*>{
           FFrameOptBrush, FFrameOptFillFigure, FFrameOptSeedFill, FFrameOptSelect, FFrameOptLayerMove,
           FFrameOptGradation, FFrameOptGrabber, FFrameOptEyedropper, FFrameOptFreeTransform, FFrameOptRuler,
           FFrameOptEvent})
    f->hide();
}

TOptionFrames::~TOptionFrames() = default;

// A kind without a frame gives null, which the caller has to expect.
QWidget* TOptionFrames::frame(eOptionFrame f) const {
  switch (f) {
    case eOptionFrame::brush: return FFrameOptBrush;
    case eOptionFrame::gradation: return FFrameOptGradation;
    case eOptionFrame::fillFigure: return FFrameOptFillFigure;
    case eOptionFrame::seedFill: return FFrameOptSeedFill;
    case eOptionFrame::select: return FFrameOptSelect;
    case eOptionFrame::freeTransform: return FFrameOptFreeTransform;
    case eOptionFrame::layerMove: return FFrameOptLayerMove;
    case eOptionFrame::ruler: return FFrameOptRuler;
    case eOptionFrame::eyedropper: return FFrameOptEyedropper;
    case eOptionFrame::grabber: return FFrameOptGrabber;
    case eOptionFrame::event: return FFrameOptEvent;
    default: return nullptr;
  }
}

// Asked of the tool window at each call and not stored, since the attached window can change or be
// absent; callers test for null.
TDrawWindow* TOptionFrames::window() const {
  return FTool.attachedWindow();
}

TPaper* TOptionFrames::paper() const {
  TDrawWindow* w = window();
  return w ? w->Paper() : nullptr;
}

// Fills one frame from the state its tool keeps. FOptionUpdate silences the handlers that test it,
// such as those of fill, select and layer move; the gradation handler tests another flag, which
// matters for the opacity below.
void TOptionFrames::initView(eOptionFrame f) {
  const TToolSubKind sub = FTool.ToolSubMode();
  const SFlagGuard g(FOptionUpdate);
  switch (f) {
    case eOptionFrame::brush: {
      TPaintMode m;
      // A tool that has no paint mode of its own is shown with the pencil's layout.
      if (!toolDetailToPaintMode(m, FTool.ToolMode())) m = pmPencil6;
      TPaintParam& a = FTool.AliasParam();
      // The limits of the mode are set before the brush values go in; in the other order a value
      // could meet the range of the mode shown before.
      FFrameOptBrush->FrameOptBrush->changeNumLimit(m);
      FFrameOptBrush->initView(m, sub, a);
      FFrameOptBrush->changePaintParam(a);
      FFrameOptBrush->setParam(a, true, true);
      break;
    }
    case eOptionFrame::fillFigure:
      FFrameOptFillFigure->initView(sub, FProfile);
      break;
    case eOptionFrame::seedFill:
      FFrameOptSeedFill->initView(sub, FProfile);
      break;
    case eOptionFrame::select:
      FFrameOptSelect->initView(sub, FProfile);
      break;
    case eOptionFrame::layerMove:
      FFrameOptLayerMove->initView(FProfile);
      break;
    case eOptionFrame::gradation:
      FFrameOptGradation->show();
      FFrameOptGradation->initView(FGradAttr, !FTool.Presets().GradMngr().isUsingSpecialGrad());
      break;
    case eOptionFrame::grabber:
      FFrameOptGrabber->initView(FProfile.GrabberSize, FProfile.actualPixelsWithHandDoubleClick);
      break;
    case eOptionFrame::eyedropper:
      FFrameOptEyedropper->initView(FProfile.colorPickupWhileDragging);
      break;
    case eOptionFrame::ruler:
      // Without a paper the ruler frame keeps what it showed.
      if (TPaper* p = paper()) FFrameOptRuler->initView(p->getActiveRulerData(), false);
      break;
    default:
      break;
  }
  // The opacity frames show the opacity their tool keeps in the profile; none kept yet
  // (zero) leaves the frame's own, as the tool change leaves the pen's.
  auto quiet = [](TOptFrame* fr, SNumRow& r, float opacity) {
    if (opacity <= 0) return;
    const auto keep = fr->OnChange;
    fr->OnChange = nullptr;
    r.num.SetValue(float(std::lround(opacity * 100)));
    fr->OnChange = keep;
  };
  if (f == eOptionFrame::fillFigure) quiet(FFrameOptFillFigure, FFrameOptFillFigure->NumDens, FProfile.opaqueAreaFill);
  if (f == eOptionFrame::seedFill) quiet(FFrameOptSeedFill, FFrameOptSeedFill->NumDens, FProfile.opaqueSeedFill);
  if (f == eOptionFrame::gradation) quiet(FFrameOptGradation, FFrameOptGradation->NumDens, FProfile.opaqueGradate);
}

// ---- brush ----

void TOptionFrames::refreshBrush() {
  TPaintParam& a = FTool.AliasParam();
  // The second argument is false while the size slider is dragged, the same signal
  // FrameOptBrushChange gives during the pen-size drag on the window.
  FFrameOptBrush->setParam(a, !FDragBrushsizeTrackbar, true);
}

// Sorts the sender to the brush field it edits and writes the field if the brush supports it and
// the value differs. handled means that the sender was recognised, changed that a real change is
// to be kept. Either one refills the frame and sends the brush out, but changed alone can lead to
// a save in the brush list.
void TOptionFrames::FrameOptBrushChange(const void* sender) {
  if (FTool.IsPlay() || FPaintParamChange) return;
  // The pen must not change under a stroke being drawn.
  if (TDrawWindow* w = window()) w->WaitStrokeEnd();
  // The pen-size drag: the pen-size tool with a button held on the window. The tool
  // merely chosen is no drag, and a change made then is saved like any other.
  const TDrawWindow* win = window();
  const bool dragging = FTool.ToolSubMode() == tskChangePenSize && win &&
                        (win->hasState(stLBtn) || win->hasState(stRBtn) || win->hasState(stMBtn));
  bool handled = false, changed = false;
  {
    // Held while the brush and the rows are written: rows set below report back to this handler,
    // which then returns at its first test.
    const SFlagGuard g(FPaintParamChange);
    TPaintParam& a = FTool.AliasParam();
    TFrameOptBrush& f = *FFrameOptBrush->FrameOptBrush;
    TFrameOptBrushImage& img = *FFrameOptBrush->FrameOptBrushImage;
    TFrameOptStroke& st = *FFrameOptBrush->FrameOptStroke;
    TFrameOptGamma& gm = *FFrameOptBrush->FrameOptGamma;
    TFrameOptDistribute& ds = *FFrameOptBrush->FrameOptDistribute;
    TFrameOptStrokeMethod& sm = *FFrameOptBrush->FrameOptStrokeMethod;
    // A row reports with its number when a value is typed or set and with its slider when that is
    // dragged; both mean the same edit.
    auto is = [sender](const SNumRow& r) { return sender == &r.num || sender == r.tbr; };
    // A parameter the brush does not support is left alone without counting as a change. A branch
    // that set handled still refills the frame then, which puts the brush's real value back on
    // show.
    auto write = [&](TPaintParamType t, bool differs, auto&& set) {
      if (a.supports(t) && differs) {
        set();
        changed = true;
      }
    };
    // The nib control holds size, smallest size, aspect and rotation behind one sender, so each
    // value is compared to find out what was turned.
    if (sender == img.FAspRot) {
      handled = true;
      const TAspectRotation& c = *img.FAspRot;
      bool wrote = false;
      // Like write, but it also notes in wrote that the nib control itself made a change, so the
      // number rows below are touched only then.
      auto nib = [&](TPaintParamType t, bool differs, auto&& set) {
        if (a.supports(t) && differs) {
          set();
          changed = wrote = true;
        }
      };
      if (a.UseShapeImage())
        nib(ppShapeImage, int(a.ShapeImageScale() * 100) != int(c.ShapeScale()),
            [&] { a.setShapeImageScale(c.ShapeScale() / 100); });
      else
        nib(ppRadius, a.Radius() != c.Radius(), [&] { a.setRadius(c.Radius()); });
      nib(ppMinRadius, int(a.FMinRadius * 100) != int(c.MinRadius()), [&] { a.FMinRadius = c.MinRadius() / 100; });
      // The control counts the other way round from the brush: a brush aspect of 0.25 stands at 75
      // on the control, and a control at 60 writes 0.4.
      nib(ppAspect, c.Aspect() != 100 - a.FAspect * 100, [&] { a.FAspect = (100 - c.Aspect()) / 100; });
      nib(ppRotation, c.Rotation() != a.FRotation, [&] { a.FRotation = c.Rotation(); });
      if (wrote) {
        // The row shows a diameter while the control holds a radius: 12 on the control becomes 24
        // here.
        f.NumBrushMaxRadius.num.SetValue(2 * c.Radius());
        f.NumBrushMinRadius.num.SetValue(c.MinRadius());
      }
    } else if (is(f.NumBrushMaxRadius)) {
      handled = true;
      const float v = f.NumBrushMaxRadius.num.Value();
      // The row holds a diameter, so 30 writes a radius of 15. With FChangeDisplay set nothing is
      // written, yet the frame is still refilled from the brush.
      if (!f.FChangeDisplay)
        write(ppRadius, a.Radius() != v / 2, [&] {
          a.setRadius(v / 2);
          if (a.UseShapeImage()) {
            // A brush drawn from an image must follow the new size too: its scale is the diameter
            // over the image's longer side. A diameter of 50 with an image of 200 by 100 gives
            // 0.25. An image without a size is passed over, which avoids a division by zero.
            const int side = std::max(a.ShapeImageWidth(), a.ShapeImageHeight());
            if (side > 0) a.setShapeImageScale(a.Diameter() / float(side));
          }
        });
    } else if (is(f.NumBrushScale)) {
      handled = true;
      const float v = f.NumBrushScale.num.Value();
      // This row edits the image scale directly and does nothing to a brush without an image; its
      // radius is not touched here.
      if (!f.FChangeDisplay && a.UseShapeImage())
        write(ppShapeImage, a.ShapeImageScale() * 100 != v, [&] { a.setShapeImageScale(v / 100); });
    } else if (is(f.NumBrushMinRadius)) {
      handled = true;
      const float v = f.NumBrushMinRadius.num.Value();
      if (!f.FChangeDisplay) write(ppMinRadius, a.FMinRadius * 100 != v, [&] { a.FMinRadius = v / 100; });
    } else if (is(f.NumBrushDens)) {
      handled = true;
      const float v = f.NumBrushDens.num.Value();
      // Not done through write, because here a written value does not always count as a change.
      if (a.supports(ppDensity) && a.FDensity * 100 != v) {
        a.FDensity = v / 100;
        // A density set while the tool itself changes is no change of the brush.
        changed = !FTool.PalStat(psToolModeUpdate);
      }
    } else if (is(f.NumBrushSpace)) {
      handled = true;
      const float v = f.NumBrushSpace.num.Value();
      write(ppSpace, a.FSpace * 100 != v, [&] { a.FSpace = v / 100; });
    } else if (is(f.NumBrushBlur)) {
      handled = true;
      write(ppEffect2, a.FEffect2 != f.NumBrushBlur.num.Value(), [&] { a.FEffect2 = f.NumBrushBlur.num.Value(); });
    } else if (is(f.NumBrushEffect)) {
      handled = true;
      write(ppEffect3, a.FEffect3 != f.NumBrushEffect.num.Value(),
            [&] { a.FEffect3 = f.NumBrushEffect.num.Value(); });
    } else if (is(f.NumBrushBlurStrength) || is(f.NumBrushExposure)) {
      // Blur strength and exposure belong to different brush kinds and share the field.
      handled = true;
      const float v = is(f.NumBrushBlurStrength) ? f.NumBrushBlurStrength.num.Value() : f.NumBrushExposure.num.Value();
      write(ppEffect1, a.FEffect1 != v, [&] { a.FEffect1 = v; });
    } else if (std::find(sm.FBtns.begin(), sm.FBtns.end(), sender) != sm.FBtns.end()) {
      handled = true;
      // The buttons choose a sub tool and no brush value, so changed stays false and nothing is
      // saved to the brush list. A window playing events keeps the sub tool it has.
      const TToolSubKind k = sm.getSubMode();
      FTool.SetToolSubMode(k);
      if (TDrawWindow* w = window(); w && !w->isEventPlaying()) w->SetFixToolSubMode(k, true);
    } else if (is(st.NumSmoothLevel)) {
      handled = true;
      const int32_t v = int32_t(st.NumSmoothLevel.num.Value());
      write(ppSmoothLevel, a.FSmoothLevel != v, [&] { a.FSmoothLevel = v; });
    } else if (sender == st.chkAntiAlias) {
      handled = true;
      // The box and the field are opposites: a checked box clears FDigitize. The difference is
      // given as true, so a click counts as a change for any brush that supports the field.
      write(ppDigitize, true, [&] { a.FDigitize = !st.chkAntiAlias->isChecked(); });
    } else if (is(gm.NumGamma) || sender == gm.FPrsGamma) {
      handled = true;
      write(ppPrsGamma, a.FPrsGamma != gm.NumGamma.num.Value(), [&] { a.FPrsGamma = gm.NumGamma.num.Value(); });
    } else if (sender == gm.chkDens) {
      handled = true;
      write(ppPrsDensity, a.FPrsDensity != gm.chkDens->isChecked(), [&] { a.FPrsDensity = gm.chkDens->isChecked(); });
    } else if (sender == gm.chkSize) {
      // Counted as a change only: when nothing changes, nothing at all happens.
      write(ppPrsRadius, a.FPrsRadius != gm.chkSize->isChecked(), [&] { a.FPrsRadius = gm.chkSize->isChecked(); });
    } else if (is(ds.NumFlat)) {
      handled = true;
      const float v = ds.NumFlat.num.Value();
      // The older panel's air-map choice keeps the contour too: it takes the value and
      // that counts as a change; the brush is compared with its own flat value, so a
      // choice left behind by another brush cannot hide a change.
      if (TAirMapDropDown* d = FTool.FDrpAirMap; d && d->Flat() != v) {
        // Taken quietly: its own report would write its other, older values.
        auto report = std::move(d->OnChange);
        // A moved-from std::function is valid but may hold anything, so it is emptied outright
        // before SetFlat can call it.
        d->OnChange = nullptr;
        d->SetFlat(v);
        d->OnChange = std::move(report);
        changed = true;
      }
      write(ppFlat, a.FFlat * 100 != v, [&] { a.FFlat = v / 100; });
    }
  }
  // The program's own refill below is not a user's change.
  if (handled || changed) {
    // The first guard ended with its block, so the refill needs one of its own.
    const SFlagGuard g(FPaintParamChange);
    // Both flags hold something back: the second argument is false during the pen-size drag, the
    // third while the nib shape or the pen method is being updated.
    FFrameOptBrush->setParam(FTool.AliasParam(), !dragging, !FTool.PalStat(psNibShapeUpdate) &&
                                                                 !FTool.PalStat(psPenMtdUpdate));
  }
  // A change the painter made goes into the brush list at once when the profile says
  // so; never during the pen-size drag, whose end decides.
  const TToolKind kind = FTool.LastKind(FTool.StylusSwitch());
  if (changed && kind >= tkPencil && kind <= tkBurnDodge && FProfile.DrawToolAutoSave && !dragging && FTool.SaveAlias)
    FTool.SaveAlias();
  // Sent out after the save, and also when a recognised control changed nothing.
  if (handled || changed) FTool.DispatchPaintParam();
  if (TDrawWindow* w = window()) w->update();
}

void TOptionFrames::setToolDens(int percent) {
  // The frame shown in the option view, whether or not the view itself is on screen.
  if (!FFrameOptBrush->isHidden()) FFrameOptBrush->setToolDens(percent);
  if (!FFrameOptFillFigure->isHidden()) FFrameOptFillFigure->setToolDens(percent);
  if (!FFrameOptSeedFill->isHidden()) FFrameOptSeedFill->setToolDens(percent);
  if (!FFrameOptGradation->isHidden()) FFrameOptGradation->setToolDens(percent);
}

// ---- tools ----

void TOptionFrames::FrameOptFillFigureChange(const void* s) {
  if (FTool.IsPlay() || FOptionUpdate) return;
  const SFlagGuard g(FOptionUpdate);
  TFrameOptFillFigure& f = *FFrameOptFillFigure;
  // The row counts in percent and DispatchOpaque takes a fraction: 45 goes out as 0.45. The other
  // opacity rows do the same.
  if (s == &f.NumDens.num || s == f.NumDens.tbr) FTool.DispatchOpaque(f.NumDens.num.Value() / 100);
  if (s == f.chkFixRaito) FProfile.fillAspectRock = f.chkFixRaito->isChecked();
  if (s == f.chkCenter) FProfile.fillCenter = f.chkCenter->isChecked();
  if (s == f.chkAntiAlias) FProfile.fillFigureAntiAlias = f.chkAntiAlias->isChecked();
  // The window in use keeps its own copy of the options: it follows at once.
  if (TDrawWindow* w = window()) {
    w->fillAspectRock = FProfile.fillAspectRock;
    w->fillCenter = FProfile.fillCenter;
    w->fillFigureAntiAlias = FProfile.fillFigureAntiAlias;
  }
}

void TOptionFrames::FrameOptSelectChange(const void* s) {
  if (FTool.IsPlay() || FOptionUpdate) return;
  const SFlagGuard g(FOptionUpdate);
  TFrameOptSelect& f = *FFrameOptSelect;
  // The button starts the waiting move and alters no option; setDragObjectMode decides when it can
  // be pressed.
  if (s == f.btnExecute) {
    if (TDrawWindow* w = window()) w->dragMoveObjectExecute();
  }
  if (s == f.chkFixRaito) FProfile.selectAspectRock = f.chkFixRaito->isChecked();
  if (s == f.chkCenter) FProfile.selectCenter = f.chkCenter->isChecked();
  if (s == f.chkAntiAlias) FProfile.selectAntiAlias = f.chkAntiAlias->isChecked();
  // All three options are copied whichever box was changed, so the window ends up equal to the
  // profile even if it differed before.
  if (TDrawWindow* w = window()) {
    w->selectAspectRock = FProfile.selectAspectRock;
    w->selectCenter = FProfile.selectCenter;
    w->selectAntiAlias = FProfile.selectAntiAlias;
  }
}

void TOptionFrames::FrameOptLayerMoveChange(const void* s) {
  if (FTool.IsPlay() || FOptionUpdate) return;
  const SFlagGuard g(FOptionUpdate);
  TFrameOptLayerMove& f = *FFrameOptLayerMove;
  if (s == f.btnExecute) {
    if (TDrawWindow* w = window()) w->dragMoveObjectExecute();
  }
  if (s == f.CheckLayerMoveClickSelect) FProfile.layerMoveClickSelect = f.CheckLayerMoveClickSelect->isChecked();
  if (s == f.CheckLayerMoveWithKey) FProfile.layerMoveWithCtrlKey = f.CheckLayerMoveWithKey->isChecked();
  // The choice about the key goes to the profile alone; the window is given just the click
  // selection.
  if (TDrawWindow* w = window()) w->layerMoveClickSelect = FProfile.layerMoveClickSelect;
}

void TOptionFrames::FrameOptSeedFillChange(const void* s) {
  if (FTool.IsPlay() || FOptionUpdate) return;
  const SFlagGuard g(FOptionUpdate);
  TFrameOptSeedFill& f = *FFrameOptSeedFill;
  const TToolDetail d = FTool.ToolMode();
  // One frame serves the seed fill, the seed eraser and the magic wand, and the tool in use picks
  // the profile fields. With another tool no limit, target or smoothing is stored, but the opacity
  // is still sent out.
  const bool fill = d == tdSeedEraser || d == tdSeedFill, wand = d == tdMagicWand;
  if (s == &f.NumColorDiff.num || s == f.NumColorDiff.tbr) {
    const int32_t v = int32_t(f.NumColorDiff.num.Value());
    if (fill) FProfile.fillLimit = v;
    if (wand) FProfile.wandLimit = v;
  } else if (s == &f.NumDens.num || s == f.NumDens.tbr) {
    FTool.DispatchOpaque(f.NumDens.num.Value() / 100);
  } else if (s == f.chkDispImage) {
    // The target is kept as a number, 1 for a checked box and 0 for an empty one.
    const int32_t v = f.chkDispImage->isChecked() ? 1 : 0;
    if (fill) FProfile.fillTarget = v;
    if (wand) FProfile.wandTarget = v;
  } else if (s == f.chkAntiAlias) {
    if (fill) FProfile.fillAntiAlias = f.chkAntiAlias->isChecked();
    if (wand) FProfile.wandAntiAlias = f.chkAntiAlias->isChecked();
  }
  if (TDrawWindow* w = window()) {
    w->fillTarget = FProfile.fillTarget;
    w->fillAntiAlias = FProfile.fillAntiAlias;
    w->wandAntiAlias = FProfile.wandAntiAlias;
  }
}

void TOptionFrames::FrameOptGrabberChange(const void*) {
  // changeGrabberSize is a callback set from outside; until it is set the double-click choice is
  // not stored either.
  if (FTool.IsPlay() || !changeGrabberSize) return;
  FProfile.actualPixelsWithHandDoubleClick = FFrameOptGrabber->chkDoubleClick->isChecked();
  // The window in use keeps its own copy of the option: it follows at once.
  if (TDrawWindow* w = window()) w->actualPixelsWithHandDoubleClick = FProfile.actualPixelsWithHandDoubleClick;
  const int index = FFrameOptGrabber->cmbSize->currentIndex();
  // The callback runs first and can refuse: the index is kept in the profile only if it accepted
  // the size and a window is attached.
  if (changeGrabberSize(index) && window()) FProfile.GrabberSize = index;
}

void TOptionFrames::FrameOptEyedropperChange(const void* s) {
  if (FTool.IsPlay()) return;
  // Other senders are dropped, so the profile is written for this box alone.
  if (s != FFrameOptEyedropper->chkPickupWhileDragging) return;
  FProfile.colorPickupWhileDragging = FFrameOptEyedropper->chkPickupWhileDragging->isChecked();
  if (TDrawWindow* w = window()) w->colorPickupWhileDragging = FProfile.colorPickupWhileDragging;
}

void TOptionFrames::FrameOptGradationChange(const void* s) {
  // Setting the gradient below can come back here through the frame's own controls; the flag ends
  // that second round. readGradAttr raises the same flag.
  if (FGradAttrUpdate) return;
  const SFlagGuard g(FGradAttrUpdate);
  TFrameOptGradation& f = *FFrameOptGradation;
  if (s == f.FDrpGrad) {
    // Another gradient: the tool window keeps its gradient lists in step, the frame shows
    // the gradient's attributes and the gradient goes out with it.
    FTool.GradientChange(f.FDrpGrad);
    return;
  }
  // Opacity belongs to the tool and not to the gradient, so it leaves before the attributes are
  // collected.
  if (s == &f.NumDens.num || s == f.NumDens.tbr) {
    FTool.DispatchOpaque(f.NumDens.num.Value() / 100);
    return;
  }
  // The attributes belong to the chosen gradient, not to the frame: the working gradient
  // takes them (with own settings off, so does every gradient without its own), and
  // its change reads them back into the frame and sends them out.
  FGradAttr = f.attributes(FGradAttr);
  // FGradAttr is up to date by now, even where there is no FChkGrad to pass it on.
  if (FTool.FChkGrad) FTool.FChkGrad->SetAliasAttr(FGradAttr);
}

void TOptionFrames::readGradAttr() {
  // initView sets the controls, and their reports would otherwise write the attributes just read
  // back to the gradient.
  const SFlagGuard g(FGradAttrUpdate);
  TFrameOptGradation& f = *FFrameOptGradation;
  // The working gradient carries the set's common attributes when it has none of its own.
  FGradAttr = f.FDrpGrad->AliasAttr();
  f.initView(FGradAttr, !FTool.Presets().GradMngr().isUsingSpecialGrad());
}

void TOptionFrames::setDragObjectMode(bool waiting) {
  // The first range leans on the order of TToolSubKind from tskSelectRectangle to
  // tskSelectDragMove. The frames of other sub tools keep the state of their button.
  const TToolSubKind k = FTool.ToolSubMode();
  if (k >= tskSelectRectangle && k <= tskSelectDragMove) FFrameOptSelect->btnExecute->setEnabled(waiting);
  if (k == tskLayerDragMove || k == tskLayerDragMoveWithSelection) FFrameOptLayerMove->btnExecute->setEnabled(waiting);
}

// ---- free transform ----

void TOptionFrames::InitTransformParam(float datumX, float datumY) {
  TPaper* p = paper();
  if (!p) return;
  const sSize s = p->PaperSize();
  // The paper's size goes in along with the datum, so this has to run again for a paper of another
  // size.
  FFrameOptFreeTransform->initView(s.x, s.y, datumX, datumY);
}

// Takes the scales a drag has already produced. Both are shown as given, without applying the kept
// ratio, and a number that already matches is not set again. setTransAngle and setTransDat work
// alike.
void TOptionFrames::setTransScale(float w, float h) {
  const SFlagGuard g(FOptionUpdate);
  TFrameOptFreeTransform& f = *FFrameOptFreeTransform;
  if (f.NumMngrWidth.num.Value() != w) f.showValue(f.NumMngrWidth.num, w);
  if (f.NumMngrHeight.num.Value() != h) f.showValue(f.NumMngrHeight.num, h);
}

// Takes degrees, as the frame shows them, while FrameOptFreeTransformChange passes radians to the
// transform.
void TOptionFrames::setTransAngle(float degrees) {
  const SFlagGuard g(FOptionUpdate);
  TFrameOptFreeTransform& f = *FFrameOptFreeTransform;
  if (f.NumMngrRot.Value() != degrees) f.showValue(f.NumMngrRot, degrees);
}

void TOptionFrames::setTransDat(float x, float y) {
  const SFlagGuard g(FOptionUpdate);
  TFrameOptFreeTransform& f = *FFrameOptFreeTransform;
  // The coordinates are compared one by one, so a drag along one axis leaves the other number
  // alone.
  if (f.NumMngrX.Value() != x) f.showValue(f.NumMngrX, x);
  if (f.NumMngrY.Value() != y) f.showValue(f.NumMngrY, y);
}

// Turns the sender into one transform command. For tcAnchor x and y are a position, for tcScale
// the two scales, and for tcRotate they stay 0; the angle goes along with all three. Perspective,
// flips and the end of the transform have calls of their own and leave apply false. Nothing
// happens without a running transform.
void TOptionFrames::FrameOptFreeTransformChange(const void* s) {
  TPaper* p = paper();
  TSelectTransform* t = p ? p->FreeTransformer() : nullptr;
  if (!t || FTool.IsPlay() || FOptionUpdate) return;
  const SFlagGuard g(FOptionUpdate);
  TFrameOptFreeTransform& f = *FFrameOptFreeTransform;
  const float angle = f.NumMngrRot.Value() * kDegToRad;
  eTransformCommand kind = tcDoNothing;
  float x = 0, y = 0;
  bool apply = false;
  // Done before the branches, since the box has no branch of its own and the transform must know
  // its state for the commands that follow.
  t->setForceScaleProportionally(f.chkFix->isChecked());
  if (s == &f.NumMngrX || s == &f.NumMngrY) {
    // The coordinate that was not edited comes from the transform and not from the frame, so
    // typing X cannot move Y to the number displayed.
    const TPointF anchor = t->getMarkerPoints(mtAnchor);
    x = s == &f.NumMngrX ? f.NumMngrX.Value() : anchor.x;
    y = s == &f.NumMngrY ? f.NumMngrY.Value() : anchor.y;
    kind = tcAnchor;
    apply = true;
  } else if (s == &f.NumMngrWidth.num || s == f.NumMngrWidth.tbr) {
    x = f.NumMngrWidth.num.Value();
    y = f.NumMngrHeight.num.Value();
    if (f.chkFix->isChecked()) {
      // FFixedRatio has to be height over width here: a width of 200 with 0.5 gives a height of
      // 100.
      y = x * f.FFixedRatio;
      f.showValue(f.NumMngrHeight.num, y);
      // Read back from the number, so that the transform gets the value the frame really holds
      // after the assignment.
      y = f.NumMngrHeight.num.Value();
    }
    kind = tcScale;
    apply = true;
  } else if (s == &f.NumMngrHeight.num || s == f.NumMngrHeight.tbr) {
    y = f.NumMngrHeight.num.Value();
    x = f.NumMngrWidth.num.Value();
    if (f.chkFix->isChecked()) {
      // The same field is multiplied the other way, so it must be width over height when the
      // height is edited. That is why the ratio has to be taken again when a control is entered.
      x = y * f.FFixedRatio;
      f.showValue(f.NumMngrWidth.num, x);
      x = f.NumMngrWidth.num.Value();
    }
    kind = tcScale;
    apply = true;
  } else if (s == &f.NumMngrRot || s == f.tbrRot) {
    kind = tcRotate;
    apply = true;
  } else if (s == &f.NumMngrPers.num || s == f.NumMngrPers.tbr) {
    // The strength in whole percents, as the applied transform records it.
    if (TDrawWindow* w = window())
      w->setPerspectiveRatio(int32_t(std::floor(f.NumMngrPers.num.Value())));
    else
      t->changePerspectiveRatio(uint32_t(std::floor(f.NumMngrPers.num.Value())));
  } else if (s == f.ButtonFlipLR || s == f.ButtonFlipTB) {
    TDrawWindow* w = window();
    // The window's own flip is preferred, and the transform is turned directly only where no
    // window is attached.
    if (s == f.ButtonFlipLR)
      w ? w->TransformFlipLR() : t->flipHorizontal();
    else
      w ? w->TransformFlipTB() : t->flipVertical();
  } else if (s == f.btnOk || s == f.btnCancel) {
    // Through the window's own end step where there is one: it refuses a concave frame
    // and marks the document.
    if (TDrawWindow* w = window())
      w->transformEnd(s == f.btnOk);
    else
      p->doTransformEnd(s == f.btnOk);
  }
  if (apply) {
    // A merge pass may be reading the frame: it ends before the frame changes.
    if (TDrawWindow* w = window()) w->StopMergeThread();
    t->changeTransformParam(kind, x, y, angle);
  }
  if (TDrawWindow* w = window()) {
    // A moved datum or the kept-ratio box leave the pixels as they were.
    const bool pixels = !(s == &f.NumMngrX || s == &f.NumMngrY || s == f.chkFix);
    // The transform is asked for again, because OK or Cancel may have ended it above; t must not
    // be used from here on.
    if (pixels && p->FreeTransformer()) w->mergeTransformArea();
    w->update();
  }
}

// ---- ruler ----

void TOptionFrames::refreshWindowRuler() {
  if (TDrawWindow* w = window()) {
    // The ruler image is remade before the view is drawn, so that the drawing shows the new ruler.
    w->makeRulerImage();
    w->BltPaperView(nullptr);
    w->update();
  }
}

// Shows a ruler change while it is being made. Opacity, angle and radius are set on the ruler for
// the moment, and commitRuler or the slider's release records them later as events. The lock of
// the height and the snap way take effect at once.
void TOptionFrames::FrameOptRulerChange(const void* s) {
  TPaper* p = paper();
  if (!p || FTool.IsPlay()) return;
  TRulerData* r = p->getActiveRulerData();
  if (!r) return;
  {
    const SFlagGuard g(FOptionUpdate);
    TFrameOptRuler& f = *FFrameOptRuler;
    const bool angle = s == &f.numRot || s == f.tbrRot;
    const bool opacity = s == &f.numOpacity.num || s == f.numOpacity.tbr;
    const float rad = f.numRot.Value() * kDegToRad;
    // Opacity is common to all rulers and is handled before the kind is looked at; the rest
    // depends on the kind found by the casts.
    if (opacity) r->setTmpDens(RulerPercentToDens(f.numOpacity.num.Value()));
    if (auto* pers = dynamic_cast<TPerspectiveData*>(r)) {
      if (angle) pers->rotEyeLevel(rad, pecEyeLevelAngle);
      if (s == f.chkLockHeight) pers->FLockHeight = f.chkLockHeight->isChecked();
    } else if (auto* par = dynamic_cast<TParallelData*>(r)) {
      if (angle) par->setAngle(rad, true);
      // Goes through the paper as an event straight away, since picking from a list has no release
      // that could record it later.
      if (s == f.cmbSnapWay) p->eventParallelChangeSnapWay(p->getActiveRulerIndex(), uint8_t(f.cmbSnapWay->currentIndex()), true);
    } else if (auto* c = dynamic_cast<TCircleRulerData*>(r)) {
      if (angle) c->setAngle(rad, true);
      const bool diameter = s == &f.numDiameterX.num || s == f.numDiameterX.tbr || s == &f.numDiameterY.num ||
                            s == f.numDiameterY.tbr;
      // The rows show diameters and the ruler takes radii: 80 and 60 become 40 and 30. Both axes
      // are sent together, so the one not moved comes from its own row.
      if (diameter) c->setRadius({f.numDiameterX.num.Value() / 2, f.numDiameterY.num.Value() / 2}, true);
    }
  }
  refreshWindowRuler();
}

namespace {
// Lets the ruler get ready before its first temporary change. The caller says whether the sender
// concerns a perspective or a circle ruler; a parallel ruler is prepared for any sender.
void prepareRulerEdit(TRulerData* r, bool persSender, bool circleSender) {
  if (auto* pers = dynamic_cast<TPerspectiveData*>(r); pers && persSender) pers->prepareMovePoint();
  if (auto* c = dynamic_cast<TCircleRulerData*>(r); c && circleSender) c->prepareEdit();
  if (auto* par = dynamic_cast<TParallelData*>(r)) par->prepareRot();
}
}  // namespace

void TOptionFrames::FrameOptRulerTrackBarDown(const void* s, Qt::MouseButton) {
  TDrawWindow* w = window();
  TPaper* p = paper();
  if (!w || !p || FFrameOptRuler->isHidden()) return;
  w->setIsRulerEditing(true);
  TFrameOptRuler& f = *FFrameOptRuler;
  const bool rotOrOpa = s == f.tbrRot || s == f.numOpacity.tbr;
  const bool diam = s == f.numDiameterX.tbr || s == f.numDiameterY.tbr;
  if (TRulerData* r = p->getActiveRulerData()) {
    // The temporary opacity starts from the recorded one; otherwise a drag of the angle could show
    // an opacity left from an earlier edit.
    r->setTmpDens(r->dens());
    // A perspective ruler is prepared for the angle and opacity sliders, a circle for the
    // diameters too.
    prepareRulerEdit(r, rotOrOpa, rotOrOpa || diam);
  }
}

// The counterpart of the slider's press for typed numbers; FrameOptRulerEditEnd commits the value
// and ends the editing state.
void TOptionFrames::FrameOptRulerEditStart(const void* s) {
  TDrawWindow* w = window();
  TPaper* p = paper();
  if (!w || !p || FFrameOptRuler->isHidden()) return;
  TFrameOptRuler& f = *FFrameOptRuler;
  const bool edits = s == f.edtRot || s == f.edtOpacity;
  if (TRulerData* r = p->getActiveRulerData()) {
    r->setTmpDens(r->dens());
    prepareRulerEdit(r, edits, edits);
  }
  w->setIsRulerEditing(true);
}

// Records what an edit ended on. The two senders serve as yes or no: a null leaves that value
// alone. An event is made only if the value differs from the recorded one, so pressing and
// releasing a slider without moving it records nothing.
void TOptionFrames::commitRuler(const void* angleSender, const void* opacitySender, bool edit) {
  TPaper* p = paper();
  TRulerData* r = p ? p->getActiveRulerData() : nullptr;
  if (!r) return;
  const int32_t idx = p->getActiveRulerIndex();
  TFrameOptRuler& f = *FFrameOptRuler;
  const float rad = f.numRot.Value() * kDegToRad;
  if (angleSender) {
    if (auto* pers = dynamic_cast<TPerspectiveData*>(r)) {
      // The comparison needs the recorded angle, so the temporary changes made during the drag
      // must not have overwritten it.
      if (pers->FEyeLevel.angle != rad) p->eventPersRot(idx, pers, rad, true);
    } else if (auto* par = dynamic_cast<TParallelData*>(r)) {
      if (par->FRulerData.angle != rad) p->eventParallelRulerEdit(idx, rad, true);
    } else if (auto* c = dynamic_cast<TCircleRulerData*>(r)) {
      // The circle's event carries radius and angle together, so the recorded radius is passed
      // along unchanged.
      if (c->FRulerData.angle != rad) p->eventCircleRulerEditOpt(idx, c->FRulerData.radius, rad, true);
    }
  }
  if (opacitySender) {
    const uint8_t dens = RulerPercentToDens(f.numOpacity.num.Value());
    if (dens != r->dens()) {
      // The temporary opacity is brought to the same value, so that shown and recorded opacity
      // agree after the edit.
      r->setTmpDens(dens);
      p->eventRulerChangeDens(idx, dens, true);
    }
  }
  (void)edit;
}

void TOptionFrames::FrameOptRulerTrackBarUp(const void* s, Qt::MouseButton) {
  TDrawWindow* w = window();
  TPaper* p = paper();
  if (!w || !p || FFrameOptRuler->isHidden()) return;
  TFrameOptRuler& f = *FFrameOptRuler;
  TRulerData* r = p->getActiveRulerData();
  if (r) {
    // At most one of the two is set, as one slider is released at a time; for a diameter slider
    // both are null and the call records nothing.
    commitRuler(s == f.tbrRot ? s : nullptr, s == f.numOpacity.tbr ? s : nullptr, false);
    auto* c = dynamic_cast<TCircleRulerData*>(r);
    if (c && (s == f.numDiameterX.tbr || s == f.numDiameterY.tbr)) {
      const sFSize radius{f.numDiameterX.num.Value() / 2, f.numDiameterY.num.Value() / 2};
      // A change on either axis records both radii, with the recorded angle passed along
      // unchanged.
      if (radius.x != c->FRulerData.radius.x || radius.y != c->FRulerData.radius.y)
        p->eventCircleRulerEditOpt(p->getActiveRulerIndex(), radius, c->FRulerData.angle, true);
    }
  }
  // The editing state ends after the commit and before the redraw, so the ruler image is built
  // from the recorded values.
  w->setIsRulerEditing(false);
  refreshWindowRuler();
}

void TOptionFrames::FrameOptRulerEditEnd(const void* s) {
  TDrawWindow* w = window();
  TPaper* p = paper();
  if (!w || !p || FFrameOptRuler->isHidden()) return;
  TFrameOptRuler& f = *FFrameOptRuler;
  if (!p->getActiveRulerData()) return;
  // The typed opacity commits for every kind the way the slider's release does.
  commitRuler(s == f.edtRot ? s : nullptr, s == f.edtOpacity ? s : nullptr, true);
  w->setIsRulerEditing(false);
  refreshWindowRuler();
}

void TOptionFrames::updateOptionRuler(bool useEditData) {
  TPaper* p = paper();
  TRulerData* r = p ? p->getActiveRulerData() : nullptr;
  // The frame is shown for the ruler sub tool with an active ruler and outside playback; in the
  // other cases it is put away without touching its numbers.
  if (FTool.IsPlay() || FOptionUpdate || !r || FTool.ToolSubMode() != tskRuler) {
    FFrameOptRuler->hide();
    return;
  }
  FFrameOptRuler->show();
  const SFlagGuard g(FOptionUpdate);
  // useEditData is passed through to the frame, and FOptionUpdate is held meanwhile because
  // filling the controls changes them.
  FFrameOptRuler->initView(r, useEditData);
}

void TOptionFrames::FLstRulerChange() {
  TDrawWindow* w = window();
  TPaper* p = paper();
  if (!w || !p || !p->getActiveRulerData()) return;
  // An edit of the ruler chosen before is over once another is picked, so the state is cleared
  // first and the frame is filled without edit data.
  w->setIsRulerEditing(false);
  updateOptionRuler(false);
  w->makeRulerImage();
  w->UpdatePaperView(nullptr, false);
  w->update();
}

// ---- playback ----

void TOptionFrames::PopEventPopup() {
  TDrawWindow* w = window();
  // A playback counts only while the window is playing events; otherwise pb is null, which turns
  // off pause, step and stop.
  TWindowPlayback* pb = w && w->isEventPlaying() ? w->playback() : nullptr;
  MenuPause->setEnabled(pb && pb->supportEventPlayPause());
  MenuPause->setChecked(pb && pb->isEventPlayPaused());
  MenuStep->setEnabled(pb != nullptr);
  MenuStop->setEnabled(pb != nullptr);
  const int checked = EventWaitItem(FProfile.eventWait);
  // Sets all marks anew, which also undoes the mark Qt flipped on the item clicked last. A wait
  // that matches no item leaves them all empty.
  for (int i = 0; i < 10; ++i) MenuWait[size_t(i)]->setChecked(i == checked);
}

void TOptionFrames::MenuWaitClick(int item) {
  // An item beyond the offered ones is ignored, so the profile receives only waits that
  // EventWaitOfItem is asked for within its range.
  if (item >= 0 && item < kEventWaitItems) FProfile.eventWait = EventWaitOfItem(item);
}

// Lifts the pause for one call of playEventZES and sets it again. A playback that cannot pause is
// left alone, as it would run on after the step.
void TOptionFrames::stepPlayback() {
  TDrawWindow* w = window();
  TWindowPlayback* pb = w && w->isEventPlaying() ? w->playback() : nullptr;
  if (!pb || !pb->supportEventPlayPause()) return;
  pb->pauseEventPlay(false);
  pb->playEventZES();
  // The step may have been the last one; a playback that has ended is not paused again.
  if (pb->isEventPlaying()) pb->pauseEventPlay(true);
}

void TOptionFrames::FBtnEventClick(TzVGlyphButton* b) {
  TDrawWindow* w = window();
  TWindowPlayback* pb = w && w->isEventPlaying() ? w->playback() : nullptr;
  if (!pb) return;
  // The playback is only told here; the button's picture changes through SetPlayPaused.
  if (b == FFrameOptEvent->FBtnPlay) pb->pauseEventPlay(!pb->isEventPlayPaused());
  if (b == FFrameOptEvent->FBtnStop) pb->requestStop();
  if (b == FFrameOptEvent->FBtnStep) stepPlayback();
}

void TOptionFrames::SetPlayPaused(bool paused) {
  // The picture shows what a click will do and not the present state: paused offers play.
  FFrameOptEvent->FBtnPlay->SetGlyphType(paused ? zgPlay : zgPause);
}

void TOptionFrames::SetPlayProgress(int32_t position, int32_t maximum, uint32_t startTime) {
  FFrameOptEvent->FPlayProgress->SetPositions(position, maximum, startTime);
}

bool TOptionFrames::SetPlayStroke(const TStroke& s) {
  bool ok = false;
  // The copy is made on the side and reports through ok. If it fails, the brush shown last stays
  // in place and the caller gets false.
  auto played = std::make_unique<TPaintParam>(s, ok);
  if (!ok) return false;
  showPlayParam(std::move(played));
  return true;
}

bool TOptionFrames::SetPlayBrush(const TPaintParam& b, bool useGradient, bool useTone) {
  bool ok = false;
  auto played = std::make_unique<TPaintParam>(b, ok);
  if (!ok) return false;
  // Gradient and tone come from the arguments and replace what was copied from the brush, before
  // the frame reads them.
  played->FUseGradient = useGradient;
  played->FUseTone = useTone;
  showPlayParam(std::move(played));
  return true;
}

void TOptionFrames::showPlayParam(std::unique_ptr<TPaintParam> played) {
  // Takes over the brush and frees the one before. It comes first because the frame calls below,
  // and the nib preview during playback, read FPlayParam; a reference to the old brush is dead
  // from here on.
  FPlayParam = std::move(played);
  FFrameOptEvent->chkGradation->setChecked(FPlayParam->FUseGradient);
  FFrameOptEvent->chkTone->setChecked(FPlayParam->FUseTone);
  FFrameOptEvent->initView(*FPlayParam);
  FFrameOptEvent->updateParam(*FPlayParam);
}

void TOptionFrames::initPlayback() {
  TDrawWindow* w = window();
  // Without a playback the frame is set up as for evtZES.
  const eEventType t = w && w->playback() ? w->playback()->eventType() : evtZES;
  FFrameOptEvent->setEventType(t);
  // A playback starts out running, so the button first offers the pause.
  FFrameOptEvent->FBtnPlay->SetGlyphType(zgPause);
}

}  // namespace zv
