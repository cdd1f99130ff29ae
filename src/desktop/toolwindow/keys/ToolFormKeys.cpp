// The tool window's key handling: a key that nothing else took becomes a tool change, a
// colour command or a step of opacity, nib size or stroke method; tool keys held longer
// than the profile's start time are temporary; modifier keys over a document window call
// up the hand, the zoom, the eyedropper and the other temporary tools.
#include <QApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "document/Paper.h"
#include "document/layers/Layer.h"
#include "pixels/mask2.h"
#include "pixels/vch.h"
#include "docwindow/DrawWindow.h"
#include "panels/presets/PenMethodList.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/ToolTables.h"
#include "toolwindow/colour/ColorView.h"
#include "toolwindow/options/FrameOptBrush.h"
#include "toolwindow/options/OptionFrames.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/keys/SliderFilters.h"
#include "toolwindow/keys/ToolKeys.h"

namespace zv {

TToolKeys::TToolKeys(QObject* parent) : QObject(parent) {
  FToolShiftTimer.setSingleShot(false);
}

bool toolKindOfCommand(uint16_t c, TToolKind& k) {
  switch (c) {
    case kCmdToolPencil: k = tkPencil; return true;
    case kCmdToolEraser: case kCmdToolSeedEraser: k = tkEraser; return true;
    case kCmdToolWaterColor: k = tkWaterColor; return true;
    case kCmdToolAirBrush: k = tkAirBrush; return true;
    case kCmdToolBlur4: case kCmdToolBlur3: case kCmdToolFingerTip4: case kCmdToolFingerTip3: case kCmdToolSpread4:
      k = tkBlurFinger; return true;
    case kCmdToolBurn4: case kCmdToolBurn3: case kCmdToolDodge4: case kCmdToolDodge3: k = tkBurnDodge; return true;
    case kCmdToolFillRectangle: case kCmdToolFillEllipse: case kCmdToolFillPolygon: case kCmdToolFillLasso:
      k = tkFillFigure; return true;
    case kCmdToolSeedFill: case kCmdToolGradient: k = tkFillGradient; return true;
    case kCmdToolSelectRectangle: case kCmdToolSelectEllipse: case kCmdToolSelectPolygon: case kCmdToolSelectLasso:
      k = tkSelect; return true;
    case kCmdToolMagicWand: k = tkMagicWand; return true;
    case kCmdToolLayerMove: case kCmdToolLayerMoveWithSelection: k = tkLayerMove; return true;
    case kCmdToolFillText: case kCmdToolSelectText: k = tkText; return true;
    case kCmdToolRuler: k = tkRuler; return true;
    case kCmdToolTrim: k = tkTrim; return true;
    case kCmdToolSpuit: k = tkSpuit; return true;
    case kCmdToolGrabber: k = tkGrabber; return true;
    case kCmdToolZoom: k = tkZoom; return true;
    default: return false;
  }
}

TToolKeys& TToolForm::Keys() {
  if (!FKeys) {
    FKeys = new TToolKeys(this);
    connect(&FKeys->FToolShiftTimer, &QTimer::timeout, this, [this] { ToolShiftTimerTimer(); });
  }
  return *FKeys;
}

void TToolForm::SetShortCuts(const IToolShortCuts* s) {
  Keys().shortCuts = s;
}

bool TToolForm::ProcessKey(uint16_t key, bool shift, bool ctrl, bool alt) {
  TToolKeys& K = Keys();
  // While a free transform runs its window takes every key.
  if (FWindow && windowFreeTransform()) return false;
  // The repeats of a key that already acted do nothing until it is released.
  if (K.has(twsToolModeChanged)) return true;
  if (key == 9) {
    if (ctrl) return false;
    // The manager remembers which palettes were up: one hidden before stays hidden.
    FPalMngr->SetMinimized(!FPalMngr->Minimized());
    K.FPalettesMinimized = FPalMngr->Minimized();
    K.set(twsToolModeChanged, true);
    return true;
  }
  if (FIsPlay || !K.shortCuts) return false;
  uint16_t cmd = 0;
  if (!K.shortCuts->getCommandFromKey(key, shift, ctrl, alt, cmd) && shift && !FProfile.ToolFindNext)
    K.shortCuts->getCommandFromKey(key, false, ctrl, alt, cmd);
  if (!cmd) return false;
  if (!K.has(twsToolShiftMode)) K.FOldToolMode = FToolMode;
  const bool findNext = FProfile.ToolFindNext || shift;

  TToolKind kind;
  if (cmd != kCmdToolRuler && toolKindOfCommand(cmd, kind)) {
    // The detail this letter chose last (a kind's details may sit on several letters),
    // else the kind's last detail.
    TToolDetail d = FLastTools[kind];
    if (key >= 'A' && key <= 'Z') {
      const TToolDetail byKey = FLastToolsEx[size_t(key - 'A')];
      if (byKey < kToolDetailCount && ToolKindOfDetail(byKey) == kind) d = byKey;
    }
    const QMenu* menu = FMenus[kind];
    if (findNext && !(menu && menu->isVisible()) && kind == FLastTool[FStylus] && !FPalStat.test(psToolModeUpdate)) {
      // The details that share the key take turns; the hand's rotation and the single
      // tools of their kind never move on.
      switch (d) {
        case tdMagicWand: case tdGrabberPosition: case tdZoom: break;
        case tdGrabberRotation: d = tdGrabberPosition; break;
        default: d = K.shortCuts->getNextTool(kind, d); break;
      }
    }
    ChangeToolMode(d);
    StartToolShiftTimer();
    K.set(twsToolModeChanged, true);
    return true;
  }
  if (cmd >= kCmdOpacity10 && cmd <= kCmdOpacity100) {
    SetToolDensityPercent((cmd - kCmdOpacity10 + 1) * 10);
    return true;
  }
  if (cmd >= kCmdStrokeFirst && cmd <= kCmdStrokeLast) {
    SetStrokeOpt(TToolSubKind(tskDrawLocus + (cmd - kCmdStrokeFirst)));
    return true;
  }
  switch (cmd) {
    case kCmdToolSwapColors:
      ExChangeColors();
      return true;
    case kCmdToolDefaultColors:
      InitColor();
      return true;
    case kCmdBrushPrev:
    case kCmdBrushNext:
      return stepBrush(cmd == kCmdBrushNext);
    case kCmdToolRuler:
      // The ruler view's edit button: the key presses it, so a second press leaves ruler
      // editing and gives the tool used before back.
      if (FWindow && FDocPanels && FWindow->canAcceptEditCmd(true, false, false, true)) {
        FWindow->dragMoveObjectExecute();
        TRulerPanelView& r = *FDocPanels->ruler;
        if (r.FBtnRuler && r.FBtnRuler->isEnabled()) {
          r.BtnRulerClick(eRulerButton::edit);
          StartToolShiftTimer();
          K.set(twsToolModeChanged, true);
        }
      }
      return true;
    case kCmdNibUp:
    case kCmdNibDown:
      if (cmd == kCmdNibUp)
        SetPenNibSizeNext(false);
      else
        SetPenNibSizePrev(false);
      // Off the canvas the new size shows as a ghost at the window's centre.
      if (FWindow && FWindow->isVisible() && QApplication::widgetAt(QCursor::pos()) != FWindow)
        FWindow->showBrushGhostAtCentre();
      return true;
    case kCmdMinNibUp:
      return SetPenNibSizeNext(true);
    case kCmdMinNibDown:
      return SetPenNibSizePrev(true);
    case kCmdNibRotCW:
      return SetPenNibRotCW();
    case kCmdNibRotACW:
      return SetPenNibRotACW();
    case kCmdLayerUp:
    case kCmdLayerDown:
    case kCmdLayerPrevSel:
    case kCmdLayerNextSel:
      layerKey(cmd);
      return true;
    default:
      // The brush list steps (previous and next brush) and the main window's commands.
      return false;
  }
}

void TToolForm::SetToolDensityPercent(int percent) {
  NumToolDens.SetValue(float(percent));
  TPaintMode m;
  if (FUseOldOptionView && toolDetailToPaintMode(m, FToolMode)) return;
  // The fills and the gradient keep their opacity in their own frames.
  if (FOptFrames) FOptFrames->setToolDens(percent);
}

bool TToolForm::stepBrush(bool next) {
  TPaintMode m;
  // A painting tool steps through its brushes, the gradient tool through the gradients.
  if (!toolDetailToPaintMode(m, FToolMode)) return FToolMode == tdGradient && stepGradient(next);
  if (!FLstPenMtd) return false;
  const bool was = FPalStat.test(psPenMtdUpdate);
  FPalStat.set(psPenMtdUpdate);
  // The list tells its change: the preset becomes the working brush and is sent.
  FLstPenMtd->SelectItem(FLstPenMtd->SelectIndex() + (next ? 1 : -1), true);
  FPalStat.set(psPenMtdUpdate, was);
  UpdateOptionView(true);
  FLstPenMtd->viewport()->update();
  return true;
}

void TToolForm::layerKey(uint16_t cmd) {
  if (!FWindow || !FDocPanels || !FWindow->canAcceptEditCmd(true, false, false, true)) return;
  TLayerListView* list = FDocPanels->layer->FLstLyr;
  if (!list) return;
  FWindow->dragMoveObjectExecute();
  switch (cmd) {
    case kCmdLayerUp:
      list->InsertActiveLayerNext();
      break;
    case kCmdLayerDown:
      list->InsertActiveLayerPrev();
      break;
    case kCmdLayerPrevSel:
      list->SelectNextVisible();
      break;
    case kCmdLayerNextSel:
      list->SelectPreviousVisible();
      break;
    default:
      break;
  }
}

void TToolForm::InitColor() {
  setStrokeColours(0x000000u, 0xFFFFFFu);
}

void TToolForm::ExChangeColors() {
  setStrokeColours(FStroke.BgCol(), FStroke.DrawColor());
}

void TToolForm::setStrokeColours(uint32_t fg, uint32_t bg) {
  // Both colours live in the stroke (the fills with the background colour read it from
  // there); the colour view shows them and passes them on to the profile and the brush.
  FStroke.SetDrawColor(fg & 0xFFFFFFu);
  FStroke.setBgCol(bg & 0xFFFFFFu);
  if (auto* view = FViews[dvColor] ? FViews[dvColor]->findChild<TColorView*>() : nullptr) {
    view->TakeStrokeColors();
  } else {
    FProfile.colorFG = 0xFF000000u | fg;
    FProfile.colorBG = 0xFF000000u | bg;
    DispatchPaintParam();
  }
  update();
}

void TToolForm::SetStrokeOpt(TToolSubKind k) {
  if (k > tskDrawPolygon || (FWindow && FWindow->inMultiSelect())) return;
  FStrokeMethod = TSubPaintMode(k - tskDrawLocus);
  if (FToolSubMode > tskDrawPolygon) return;  // the method waits for a painting tool
  ChangeToolSubMode(k, true);
  UpdateOptionView(true);
}

namespace {

// Sets a re-entry guard for a scope, also when an exception passes.
struct SPalGuard {
  std::bitset<psCount>& s;
  TPaletteState e;
  SPalGuard(std::bitset<psCount>& set, TPaletteState el) : s(set), e(el) { s.set(e); }
  ~SPalGuard() { s.reset(e); }
};

}  // namespace

bool TToolForm::ChangeToolSubMode(TToolSubKind k, bool forceEnd) {
  const bool changed = k != FToolSubMode;
  if (FPalStat.test(psChangeToolMode)) return changed;
  SPalGuard guard(FPalStat, psChangeToolMode);
  FToolSubMode = k;
  if (FWindow && !FWindow->isEventPlaying()) FWindow->SetFixToolSubMode(k, forceEnd);
  return changed;
}

void TToolForm::ChangeStylusSwitch(TStylusSwitch s) {
  if ((FWindow && windowFreeTransform()) || s == FStylus) return;
  SPalGuard guard(FPalStat, psStylusSwitchUpdate);
  FStylus = s;
  ChangeToolMode(FLastTools[FLastTool[s]]);
}

void TToolForm::switchStylusEnd(bool inverted) {
  // A playing window keeps the nib: its tools are the recording's.
  ChangeStylusSwitch(inverted && !(FWindow && FWindow->isEventPlaying()) ? ssTail : ssNib);
}

bool TToolForm::SetPenNibRotCW() {
  turnNib(15);
  return true;
}

bool TToolForm::SetPenNibRotACW() {
  turnNib(-15);
  return true;
}

void TToolForm::turnNib(float degrees) {
  // The nib's control turns it and reports the change like a drag of its handle would;
  // the older panel has no such control.
  if (FUseOldOptionView || !FOptFrames) return;
  TAspectRotation* c = FOptFrames->FFrameOptBrush->FrameOptBrushImage->FAspRot;
  if (c) c->SetRotation(c->Rotation() + degrees);
}

void TToolForm::SetPenRadius(float r) {
  NumNibRadius.SetValue(r);
}

void TToolForm::UpdateGhostSize() {
  // The ghost follows the view's zoom.
  const float scale = FWindow ? float(FWindow->View().FViewScale) / 36000.0f : 1.0f;
  const int h = std::max(1, int(std::ceil(AliasParam().RealRadius() * scale)));
  FGhostSize = QSize(h, h);
}

void TToolForm::SetCursorTable() {
  // The user's cursor file, when it can be read, stands for every painting cursor.
  const bool file = FProfile.DrawToolCursor != 1 && !FProfile.CursorFile.empty() &&
                    QFileInfo(QString::fromStdString(FProfile.CursorFile)).isFile() &&
                    (!registerCursorFile || registerCursorFile(FProfile.CursorFile));
  const SCursorTables t = makeCursorTables(FProfile.DrawToolCursor, FProfile.OtherToolCursor, file);
  FBrushCursors = t.BrushCursors;
  FToolCursors = t.ToolCursors;
  if (FWindow) {
    const QPoint at = FWindow->mapFromGlobal(QCursor::pos());
    FWindow->UpdateControls(at.x(), at.y());
  }
}

// ---- held tool keys ----

void TToolForm::StartToolShiftTimer() {
  TToolKeys& K = Keys();
  if (FIsPlay || !FProfile.UseToolShift || K.FToolShiftTimer.isActive()) return;
  K.FToolShiftTimer.start(int(FProfile.ToolShiftStartTime ? FProfile.ToolShiftStartTime : 250));
}

void TToolForm::ToolShiftTimerTimer() {
  TToolKeys& K = Keys();
  if (!FProfile.UseToolShift) return;
  K.set(twsToolShiftMode, true);
  K.FToolShiftTimer.stop();
}

void TToolForm::HookKey() {
  Keys().set(twsHookKey, true);
}

void TToolForm::UnhookKey() {
  TToolKeys& K = Keys();
  K.set(twsToolModeChanged, false);
  if (FProfile.UseToolShift) K.FToolShiftTimer.stop();
  if (!FIsPlay && K.has(twsToolShiftMode) && K.has(twsHookKey) && !K.has(twsHookMouse)) {
    ChangeToolMode(K.FOldToolMode);
    K.set(twsToolShiftMode, false);
  }
  K.set(twsHookKey, false);
}

void TToolForm::HookMouse() {
  Keys().set(twsHookMouse, true);
}

void TToolForm::UnhookMouse() {
  TToolKeys& K = Keys();
  if (!K.has(twsHookMouse)) return;
  // A held tool whose key went up while the mouse painted ends with the mouse.
  if (!FIsPlay && K.has(twsToolShiftMode) && !K.has(twsHookKey)) {
    ChangeToolMode(K.FOldToolMode);
    K.set(twsToolShiftMode, false);
  }
  K.set(twsHookMouse, false);
}

// ---- modifier-key temporary tools ----

bool TToolForm::IsCursorOverSelection() const {
  TPaper* paper = FWindow ? FWindow->Paper() : nullptr;
  if (!paper || !paper->hasActiveMaskImage() || FWindow->inMultiSelect()) return false;
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  // The modifiers that change how a selection is made keep the selection tool.
  if ((m & Qt::ShiftModifier) || (m & (FProfile.UseOldShortCut ? Qt::ControlModifier : Qt::AltModifier)))
    return false;
  CMaskData* mask = paper->getActiveMaskData();
  const int32_t level = FWindow->View().GetImageIndex();
  CBlockVCH* img = mask ? mask->getMaskImage(level) : nullptr;
  if (!img) return false;
  const QPoint v = FWindow->mapFromGlobal(QCursor::pos());
  const TPoint p = FWindow->View().ViewPos2PaperPosI(TPoint{v.x(), v.y()}, level);
  return img->pixelGet2(p.x, p.y, 0) >= 128;
}

bool TToolForm::CheckSysMode(TDrawWindow* w, const TSysModeKeys& keys, bool keyOnly, eSYSMODE& sysmode,
                             int32_t& subMode) {
  if (w && w->isStrokingNow()) return false;
  sysmode = toolSubKindToSysMode(FToolSubMode);
  subMode = toolSubKindToSubMode(FToolSubMode);
  const eSYSMODE cur = sysmode;
  const int32_t curSub = subMode;
  const bool alt = keys.alt, ctrl = keys.ctrl, shift = keys.shift, space = keys.space;
  TPaper* paper = w ? w->Paper() : nullptr;
  const bool selectLike =
      (cur == SYSMODE_SINGLE && curSub == 3 && paper && paper->hasActiveMaskImage()) || cur == SYSMODE_SELECT;
  const bool ruler = cur == SYSMODE_RULER;
  const bool shapeTool = cur == SYSMODE_SPUIT || (cur == SYSMODE_DRAG && curSub == 5) ||
                         ((cur == SYSMODE_DRAW || cur == SYSMODE_FILL || cur == SYSMODE_SELECT) &&
                          (curSub == 0 || curSub == 2));
  const bool window = w != nullptr;
  const bool transform = window && windowFreeTransform();
  const bool textEdit = paper && paper->hasCustomTextEditor();
  const bool old = FProfile.UseOldShortCut;
  auto give = [&](eSYSMODE m, int32_t s) {
    sysmode = m;
    subMode = s;
    return true;
  };
  // 1 zoom, whatever the tool
  if (ctrl && space) return give(SYSMODE_ZOOM, alt ? 1 : 0);
  // 2 the pen-size drag
  if (ctrl && alt && !space && !selectLike && !ruler && window && !transform) {
    const CLayerData* l = paper ? paper->getActiveLayerData() : nullptr;
    if (!(l && l->isTextLayer())) return give(SYSMODE_GRABBER, 2);
  }
  // 3 the hand
  if (space && !ctrl && !alt && window && !textEdit) return give(SYSMODE_GRABBER, 0);
  // 4 the view rotation
  if (old ? (alt && !ctrl && !shift && !space && window && !transform) : (alt && space && !ctrl))
    return give(SYSMODE_GRABBER, 1);
  // 5 the eyedropper
  const bool eyeKeys = old ? (shift && !ctrl && !alt && !space) : (alt && !ctrl && !space);
  if (eyeKeys && !selectLike && !ruler && cur != SYSMODE_ZOOM && !(old && cur == SYSMODE_GRABBER) && window &&
      !transform)
    return give(SYSMODE_SPUIT, 0);
  // 6 the zoom tool turned round
  if ((old ? ctrl : alt) && cur == SYSMODE_ZOOM) return give(SYSMODE_ZOOM, 1);
  // 7 the layer move
  const bool moveKeys = old ? (ctrl && shift && !alt && !space) : (ctrl && !shift && !alt && !space);
  if (moveKeys && !ruler && !FIsPlay && window && !transform && !textEdit && !shapeTool &&
      FProfile.layerMoveWithCtrlKey)
    return give(SYSMODE_DRAG, 0);
  // 8 the selection move
  if (!keyOnly && cur == SYSMODE_SELECT && IsCursorOverSelection())
    return give(SYSMODE_DRAG, 2);
  sysmode = cur;
  subMode = curSub;
  return false;
}

void TToolForm::HookSysMode(eSYSMODE sysmode, int32_t subMode) {
  TToolKeys& K = Keys();
  if (K.has(twsHookSysMode)) return;
  if (FIsPlay && sysModeFlag(sysmode) == 1) return;
  const TToolSubKind k = sysModeToToolSubKind(sysmode, uint8_t(subMode));
  if (k == TToolSubKind(kNoMode)) return;
  // The window has switched its own handlers already: only the tool window's record of
  // the sub-mode follows.
  K.FOldToolSubKind = FToolSubMode;
  FToolSubMode = k;
  K.set(twsHookSysMode, true);
}

void TToolForm::UnhookSysMode(bool) {
  TToolKeys& K = Keys();
  if (!K.has(twsHookSysMode)) return;
  FToolSubMode = K.FOldToolSubKind;
  K.set(twsHookSysMode, false);
}

}  // namespace zv
