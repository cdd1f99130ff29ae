// The window's gates, cursor, undo and redo, overlays, snapping and dropped files.
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "ui/MessageBox.h"
#include "ui/ShownText.h"
#include "platform/zvConfig.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/tools/DragCursor.h"
#include "docwindow/WindowPlayback.h"
#include "events/evntRecorder.h"
#include "rulers/ParallelRuler.h"
#include "rulers/RadiantRuler.h"

namespace zv {

namespace {

// Turns a rectangle given by two corners into an origin and a size before converting it: corners
// 10, 20 and 50, 80 become the box 10, 20 with width 40 and height 60.
sBox viewBoxOfPaperRect(const TViewGeometry& v, const sRect& r) {
  return v.PaperBox2ViewBox({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}, 0);
}

}  // namespace

bool TDrawWindow::isEventPlaying() const {
  return FPlayback && FPlayback->isEventPlaying();
}

// ---- playback ---------------------------------------------------------------------

void TDrawWindow::playerUpdateView(const sBox* APaperBox) {
  // Refreshes only the part of a played change that falls inside the viewport; a box wholly
  // outside it costs no repaint.
  if (!APaperBox || !FPaper) return;
  sBox vb = FView.PaperBox2ViewBox(*APaperBox, 0);
  if (!clipBoxToRect(vb, sRect{0, 0, FView.FViewportSize.x, FView.FViewportSize.y})) return;
  UpdatePaperView(&vb, false);
  update(vb.x, vb.y, vb.w, vb.h);
}

// Brings the view up to date in one of two ways: a changed paper size sets the whole view up
// again, otherwise just the last updated rectangle is merged and copied.
void TDrawWindow::refreshAfterPlayback(bool sizeChanged) {
  if (!FPaper) return;
  const sSize ps = FPaper->PaperSize();
  if (sizeChanged || ps.x != FView.FPaperSize.x || ps.y != FView.FPaperSize.y) {
    FPaper->UpdateVRAM();
    // UpdateFirstView may touch the modified flag, so its value is kept across the call: refitting
    // the view is not an edit.
    const bool modified = FPaper->Modified();
    UpdateFirstView();
    setModified(modified);
    return;
  }
  const sRect last = FPaper->LastUpdateRect();
  // An empty or inverted rectangle means there is nothing to show.
  if (last.x1 <= last.x0 || last.y1 <= last.y0) return;
  const sBox pb{last.x0, last.y0, last.x1 - last.x0, last.y1 - last.y0};
  // The merged image has to be current before the view copies its pixels from it.
  FPaper->UpdateMergedImages(&pb);
  sBox vb = FView.PaperBox2ViewBox(pb, 0);
  if (!clipBoxToRect(vb, sRect{0, 0, FView.FViewportSize.x, FView.FViewportSize.y})) return;
  BltPaperView(&vb);
  update(vb.x, vb.y, vb.w, vb.h);
}

bool TDrawWindow::isEventProtected() const {
  return FPaper && FPaper->LockedMode();
}

// A recorder that is running does not count while this window plays a recording.
bool TDrawWindow::isEventRecording() const {
  const CEventRecorder* rec = FPaper ? FPaper->getEventRecorder() : nullptr;
  return !isEventPlaying() && rec && rec->isRecording();
}

// Unlike isEventRecording, this does not ask about playback; it also refuses a protected record.
bool TDrawWindow::canSaveEvent() const {
  const CEventRecorder* rec = FPaper ? FPaper->getEventRecorder() : nullptr;
  return rec && rec->isRecording() && !rec->isProtected() && !isInKeyOnly();
}

// Returns true when there was nothing to stop and false when the painter cancels. With msg false
// both questions are skipped.
bool TDrawWindow::eventStopRecording(bool msg) {
  if (!isEventRecording()) return true;
  if (msg) {
    // What is painted after a stop is never recorded: Return keeps the recording going.
    if (ConfirmBox(trStd("Recording ends here and cannot be continued afterwards."), mbOK | mbCancel,
                   mbCancel) != mrOk)
      return false;
    // Answering No here only skips the saving; the recording stops either way. The save comes
    // first, while the recorder is still running.
    if (ConfirmBox(trStd("Save the record so far?"), mbYes | mbNo) == mrYes && saveEvents) saveEvents(*this);
  }
  // isEventRecording() above has already established that the paper and its recorder exist.
  return FPaper->getEventRecorder()->stopRecording();
}

// ---- gates --------------------------------------------------------------------------

SEditGateState TDrawWindow::editGateState() const {
  // Gathers the window's state as plain values, so the decision itself can be made without the
  // window. With no paper, the three fields read from it are false.
  SEditGateState s;
  s.renderMode = zvConfig().renderMode;
  s.savingOrLoading = FSavingToFile || FLoadingFromFile;
  s.hasLayers = FPaper && FPaper->getLayerCount() > 0;
  s.paintLevelZV1 = FPaper && FPaper->isPaintLevelzV1();
  s.stroking = isStrokingNow();
  s.playing = isEventPlaying();
  s.playPaused = FPlayback && FPlayback->isEventPlayPaused();
  s.normalMode = FPaper && FPaper->PaperMode() == PM_NORMAL;
  return s;
}

bool TDrawWindow::canAcceptEditCmd(bool netOK, bool playOK, bool needPause, bool ACheckStroking) const {
  // The zv:: prefix is needed: inside the class the bare name finds this method, which hides the
  // free function that takes the gate state.
  return FPaper && zv::canAcceptEditCmd(editGateState(), netOK, playOK, needPause, ACheckStroking);
}

bool TDrawWindow::canUseTools(bool rightButton) const {
  SToolGateState s;
  s.savingOrLoading = FSavingToFile || FLoadingFromFile;
  s.hasPaper = FPaper != nullptr;
  if (!FPaper) return false;
  s.hasLayers = FPaper->getLayerCount() > 0;
  s.isToolTarget = isToolTarget;
  s.rightButton = rightButton || hasState(stRBtn);
  s.useRBtnPicker = useRBtnPicker;
  // Without an active layer the three layer fields keep the defaults of SToolGateState.
  if (const CLayerData* ld = FPaper->getActiveLayerData()) {
    s.layerLocked = FPaper->ActiveLayerIsLocked();
    s.layerDrawable = ld->isDrawable();
    s.layerText = ld->isTextLayer();
  }
  s.editingLayerMask = FPaper->EditMode() == emLayerMask;
  s.paintMode = paintMode;
  s.subKind = effectiveToolSubMode(QGuiApplication::keyboardModifiers());  // a key-held tool replaces it
  return zv::canUseTools(s);
}

// ---- cursor -------------------------------------------------------------------------

// The hover feedback of the selection, transform and move tools comes with those tools.
void TDrawWindow::UpdateControls(int32_t X, int32_t Y) {
  // The cases are tried in order of precedence: tools refused, a running transform, every tool
  // other than the brush, and last the brush. The first three return, so a new case must go before
  // the one it should override.
  const TToolSubKind b = effectiveToolSubMode(QGuiApplication::keyboardModifiers());
  if (!canUseTools()) {
    // Changing the pen size keeps the brush ghost, here and at the end of the branch for other
    // tools.
    if (b != tskChangePenSize) EraseBrushGhost();
    FCursorNumber = kCursorNoTool;
    setCursor(Qt::ForbiddenCursor);
    return;
  }
  // A running transform shows the cursor of what a press would do on its frame.
  if (isFreeTransform() && !hookedTemporaryTool() &&
      transformCursor(QPoint(X, Y), QGuiApplication::keyboardModifiers())) {
    EraseBrushGhost();
    return;
  }
  if (b != tskDrawLocus) {
    if (b == tskFillText || b == tskSelectText) {
      const bool over = isOverText(QPoint(X, Y));  // true while no text is being typed
      FCursorNumber = over ? kCursorTextOver : kCursorText;
      setCursor(over ? Qt::IBeamCursor : Qt::SizeAllCursor);
    } else if (const int32_t n = FToolWindow ? FToolWindow->toolCursor(b) : -1; n >= 0 && cursorOfNumber) {
      // The tool window's cursor table; a number without a picture shows the arrow.
      FCursorNumber = n;
      const QCursor* c = cursorOfNumber(n);
      setCursor(c ? *c : QCursor(Qt::ArrowCursor));
    } else {
      // Without a number from the table, the tool kind supplies its own, shifted by 100: a kind
      // with value 7 gives 107.
      FCursorNumber = 100 + int32_t(b);
      // The selection tools show how a new figure would combine, or the drag over it.
      if (toolSubKindToSysMode(b) == SYSMODE_SELECT) {
        const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
        // Zero from selectCursor keeps the number set above. A nonzero result changes only
        // FCursorNumber; the pointer's shape still comes from the switch below.
        if (const int32_t c = selectCursor(QPoint(X, Y), mods)) FCursorNumber = c;
      }
      switch (toolSubKindToSysMode(b)) {
        case SYSMODE_GRABBER:
          setCursor(b == tskChangePenSize ? Qt::SizeHorCursor : Qt::OpenHandCursor);
          break;
        case SYSMODE_DRAG:
          setCursor(Qt::SizeAllCursor);
          break;
        case SYSMODE_ZOOM:
        case SYSMODE_SPUIT:
        case SYSMODE_SELECT:
        default:
          setCursor(Qt::CrossCursor);
          break;
      }
    }
    // ---- drag tools: where nothing can be moved the cursor and the hint say so ----
    if (toolSubKindToSysMode(b) == SYSMODE_DRAG) {
      // Runs after the general choice above, so that a place where the drag differs from a plain
      // move overrides the cursor already set.
      const int32_t n = dragCursor(*this, QPoint(X, Y));
      if (n != kCursorMove) {
        FCursorNumber = n;
        const QCursor* c = cursorOfNumber ? cursorOfNumber(n) : nullptr;
        setCursor(c ? *c : QCursor(n == kCursorNoTool ? Qt::ForbiddenCursor : Qt::SizeAllCursor));
      }
      // The hint goes to the status bar of the window holding this one.
      const bool hint = n == kCursorNoTool;
      // The property remembers whether the last call showed the hint. On leaving such a place one
      // empty tip is sent to clear the status bar, and after that none; a property not yet set
      // reads as false.
      if (hint || property("zvDragHint").toBool()) {
        QStatusTipEvent tip(hint ? tr("The selection must contain an image to be moved.") : QString());
        QApplication::sendEvent(this, &tip);
      }
      setProperty("zvDragHint", hint);
    }
    // ---- end of drag tools ----
    if (b != tskChangePenSize) EraseBrushGhost();
    return;
  }
  // A ghost shown without its centre mark takes the pointer's place, so the system cursor is
  // hidden.
  if (brushGhost && !showGhostCenter) {
    FCursorNumber = 0;
    setCursor(Qt::BlankCursor);
  } else if (const int32_t n = FToolWindow ? FToolWindow->brushCursor() : -1; n >= 0 && cursorOfNumber) {
    FCursorNumber = n;
    const QCursor* c = cursorOfNumber(n);
    setCursor(c ? *c : QCursor(Qt::CrossCursor));
  } else {
    FCursorNumber = kCursorDefault;
    setCursor(Qt::CrossCursor);
  }
}

// ---- undo and redo ------------------------------------------------------------------

bool TDrawWindow::canUndo() const {
  // A move still pending can be undone even when the layer itself has no step.
  return FPaper && (FPaper->CanLayerUndo(FPaper->ActiveLayer()) || hasState(stMoveObject));
}

bool TDrawWindow::canRedo() const {
  return FPaper && FPaper->canLayerRedo(FPaper->ActiveLayer());
}

bool TDrawWindow::Undo(udUpdateType& ut) {
  return undoStep(false, ut);
}

bool TDrawWindow::Redo(udUpdateType& ut) {
  return undoStep(true, ut);
}

// Shared by Undo and Redo. ut tells the caller what the step touched and stays 0 when the step is
// refused or goes to the text editor.
bool TDrawWindow::undoStep(bool redo, udUpdateType& ut) {
  ut = 0;
  // While text is typed in place, undo and redo step through the typing.
  if (FTextEdit && FPaper && FPaper->CtmTextEditor()) {
    // Returns true whether or not the typing had a step left, so the request never falls through
    // to the layer's undo while text is being edited.
    redo ? textRedo() : textUndo();
    return true;
  }
  // No step is taken while a stroke is under way, which the last argument asks the gate to check.
  if (!(redo ? canRedo() : canUndo()) || !canAcceptEditCmd(true, false, true, true)) return false;
  // A held button means an interaction is in progress, and a step would change the layer beneath
  // it.
  if (hasState(stLBtn) || hasState(stRBtn) || hasState(stMBtn)) return false;
  // The ghost is taken off before the pixels under it change and drawn again at the same place
  // afterwards, only if it was showing.
  const bool ghost = FGhostVis;
  EraseBrushGhost();
  // The step rewrites layer tiles that a merge pass may be reading.
  StopMergeThread();
  sRect rect{0, 0, 0, 0};
  const bool ok = redo ? FPaper->eventLayerRedo(FPaper->FlowImage(), FPaper->ActiveLayer(), rect, ut)
                       : FPaper->eventLayerUndo(FPaper->FlowImage(), FPaper->ActiveLayer(), rect, ut);
  afterUndoStep(ut);
  if (ghost) DrawBrushGhost(FGhostPos.x(), FGhostPos.y());
  return ok;
}

// Refreshes the display according to ut. Without udutCanvas, the last updated rectangle is enough
// for the view; with it, the merged image, the view and the overlays are all rebuilt, and
// udutRepos additionally refits the view to the paper's new size.
void TDrawWindow::afterUndoStep(udUpdateType ut) {
  if (ut & udutRuler) makeRulerImage();
  const sRect last = FPaper->LastUpdateRect();
  if (!(ut & udutCanvas)) {
    // The merged image is brought up to date before the view rectangle is drawn from it.
    FPaper->UpdateMergedImages(nullptr);
    sBox vb = viewBoxOfPaperRect(FView, last);
    if (clipBoxToRect(vb, sRect{0, 0, FView.FViewportSize.x, FView.FViewportSize.y}))
      UpdatePaperView(&vb, true);
    // The selection outline is traced again only when the step changed the mask.
    if (ut & udutMask) UpdateAnts();
    setModified(true);
    update();
    // The step's pixels changed the layer's thumbnail: the list shows it now, as the
    // merge of the rectangle with its list update would.
    if (FToolWindow) FToolWindow->UpdateLayerView();
    return;
  }
  if (ut & udutRepos) {
    // The view keeps its own copy of the paper size, and the shifts, zoom and centre that follow
    // depend on it, so it is updated first.
    FView.FPaperSize = FPaper->PaperSize();
    FView.updateShifts();
    // The same fit as the command that changed the size: by the auto-size flags, else
    // a floating window takes the paper's size and the zoom stays.
    if (CheckZoomAuto())
      FView.ZoomAuto(!(EnbAutoSize & 4));
    else
      formSizeCorrect();
    // The centre is settled only after the zoom or the window size is final, and the viewport is
    // laid out from that result.
    FView.settleCenter();
    layoutViewport();
  }
  // From here the order matters: the merged image is rebuilt, the view is filled, and then the
  // ruler and the outline are remade for the view geometry set above.
  FPaper->makeMergedImage();
  if (FMergeThread) FMergeThread->SetAllDoneMerge(true);
  SetThreadViewIndex();
  BltPaperView(nullptr);
  makeRulerImage();
  UpdateAnts();
  setModified(true);
  update();
}

// ---- overlays -----------------------------------------------------------------------

void TDrawWindow::UpdateAnts(const sBox* AViewBox) {
  // FTmpChannel receives a copy of the visible selection. With no paper or no selection a null
  // channel is passed, which leaves no outline.
  const bool has = FPaper && copyVisibleSelection(*FPaper, FTmpChannel);
  FAnts.UpdateAnts(FView, has ? &FTmpChannel : nullptr, AViewBox);
  // The timer is made on first use and belongs to this window. At 250 ms the outline moves four
  // times a second.
  if (!FAntsTimer) {
    FAntsTimer = new QTimer(this);
    FAntsTimer->setInterval(250);
    connect(FAntsTimer, &QTimer::timeout, this, &TDrawWindow::stepAnts);
  }
  // The timer runs only while there is an outline, so a window without a selection is not
  // repainted for nothing.
  if (FAnts.empty())
    FAntsTimer->stop();
  else if (!FAntsTimer->isActive())
    FAntsTimer->start();
  update();
}

void TDrawWindow::stepAnts() {
  if (FAnts.empty()) return;
  // Only the pattern moves on; the outline is traced again by UpdateAnts, when the selection or
  // the view changes.
  FAnts.advance();
  update(0, 0, FView.FViewportSize.x, FView.FViewportSize.y);
}

void TDrawWindow::SwitchVisibleGrid() {
  setGridVisible(!FGridVisible);
}

void TDrawWindow::setGridVisible(bool on) {
  FGridVisible = on;
  update();
}

bool TDrawWindow::canUseRuler() const {
  TRulerMngr* rm = FPaper ? FPaper->getRulerMngr() : nullptr;
  // The count is checked before the active ruler is asked for, so an empty manager gives a null
  // ruler and the answer false.
  const TRulerData* r = rm && rm->count() > 0 ? rm->getActiveData() : nullptr;
  return r && r->visible();
}

bool TDrawWindow::canSnapRuler() const {
  // canUseRuler() is what makes the next line's unchecked pointers valid, so it has to stay ahead
  // of it.
  if (!bSnap || FSnapType != sntSnapRuler || !canUseRuler()) return false;
  return FPaper->getRulerMngr()->getActiveData()->canSnap(paintModeToToolDetail(paintMode), FToolSubMode);
}

void TDrawWindow::makeRulerImage() {
  // Before the view image has a size, 1 by 1 is used, so Resize is never asked for an empty image.
  const int32_t w = std::max(1, FPaperViewImage.width()), h = std::max(1, FPaperViewImage.height());
  // Memory is touched only when the size differs. If Resize fails the ruler is hidden, as mixing
  // needs an image that matches the view's.
  if ((FRulerImage.width() != w || FRulerImage.height() != h) && !FRulerImage.Resize(w, h)) {
    FRulerShown = false;
    return;
  }
  FRulerShown = FPaper && zv::makeRulerImage(FRulerImage, *FPaper, FView, FIsRulerEditing,
                                              GetToolSubMode() == tskRuler);
  // The density is stored here for composeScreen, which mixes the finished image without looking
  // at the ruler again.
  if (FRulerShown) {
    const TRulerData* r = FPaper->getRulerMngr()->getActiveData();
    FRulerDens = r->dens();
  }
}

// Builds what is shown in layers: paper pixels, selection outline, grid, then ruler. The overlays
// go into FVRAMImage alone, so FPaperViewImage stays free of them and copying from it wipes the
// previous ones.
void TDrawWindow::composeScreen(const sBox& viewBox) {
  const int32_t w = FPaperViewImage.width(), h = FPaperViewImage.height();
  if (w <= 0 || h <= 0) return;
  if ((FVRAMImage.width() != w || FVRAMImage.height() != h) && !FVRAMImage.Resize(w, h)) return;
  sBox b = viewBox;
  // Clipping keeps the row copies inside both images: a box at x -20 with width 100 is copied as
  // columns 0 to 79.
  if (!clipBoxToRect(b, sRect{0, 0, w, h})) return;
  for (int32_t y = b.y; y < b.y + b.h; ++y)
    std::copy_n(FPaperViewImage.pixel(b.x, y), b.w, FVRAMImage.pixel(b.x, y));
  if (!FPaper) return;
  // Paper pixels are copied across the whole image, but overlays are limited to the viewport, so a
  // second, tighter clip is needed.
  sBox vp = b;
  if (!clipBoxToRect(vp, sRect{0, 0, FView.FViewportSize.x, FView.FViewportSize.y})) return;
  FAnts.DrawAnts(FVRAMImage, vp);
  // The returned values are kept because snapSample needs the croppings of the grid as it was
  // drawn.
  if (FGridVisible) FGridDrawn = drawGrid(FVRAMImage, FView, vp, gridSize, gridColor);
  if (FRulerShown) mixRulerImage(FVRAMImage, FRulerImage, vp, FRulerDens);
}

// ---- snapping of painted samples ----------------------------------------------------

bool TDrawWindow::snapSample(float& X, float& Y, float prs) {
  // X and Y come in as view coordinates and leave as paper coordinates. On false they are
  // unchanged and still in view coordinates, so the caller must not use them as a paper position.
  const TToolSubKind k = GetToolSubMode();
  // This range relies on the order of the enum: every kind between tskDrawLine and tskDrawPolygon
  // counts as a figure, and figures are converted here without snapping.
  const bool figure = k >= tskDrawLine && k <= tskDrawPolygon;
  // The cast drops the fraction: a sample at 12.7 is handed to the grid as view pixel 12.
  const TPoint vp{int32_t(X), int32_t(Y)};
  TPointF p = FView.ViewPos2PaperPos(TPointF{X, Y}, 0);
  if (!figure && canSnapGrid()) {
    if (!FGridSnap.snap(p, vp, isStrokingNow(), FView, gridSize, FGridDrawn.croppingX, FGridDrawn.croppingY))
      return false;
  } else if (!figure && canSnapRuler()) {
    if (!snapRulerSample(X, Y, p, prs)) return false;
  }
  X = p.x;
  Y = p.y;
  return true;
}

// ---- dropped files ------------------------------------------------------------------

void TDrawWindow::dragEnterEvent(QDragEnterEvent* e) {
  // Drags from the tool window's lists are recognised before files, so their data is never taken
  // for a file to open.
  if (const IToolWindow::eToolList list = toolListOf(e->mimeData()); list != IToolWindow::eToolList::none) {
    if (canDropFromList(list))
      e->acceptProposedAction();
    else
      e->ignore();
    return;
  }
  // Files are accepted only when the window has been given an opener.
  if (openDroppedFile && e->mimeData()->hasUrls())
    e->acceptProposedAction();
  else
    e->ignore();
}

void TDrawWindow::dropEvent(QDropEvent* e) {
  if (const IToolWindow::eToolList list = toolListOf(e->mimeData()); list != IToolWindow::eToolList::none) {
    // A drop from a list ends here and does not reach the file handling below.
    e->acceptProposedAction();
    dropFromList(list);
    return;
  }
  if (!openDroppedFile || !e->mimeData()->hasUrls()) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  QList<QUrl> urls = e->mimeData()->urls();
  // Qt keeps override cursors on a stack, so each one set needs its restore: an early return added
  // inside the loop would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const QUrl& u : urls) {
    if (!u.isLocalFile()) continue;  // only files of this machine open
    // The opener says itself why a file cannot be opened: one box a file.
    openDroppedFile(u.toLocalFile().toStdString());
  }
  QApplication::restoreOverrideCursor();
}

}  // namespace zv
