// The document window's layer, selection and whole-paper commands: gate, commit a
// pending move, the paper's recorded command, then only the refresh it needs.
#include <QApplication>
#include <cstring>
#include <new>

#include "docwindow/DrawWindow.h"
#include "ui/ShownText.h"
#include "docwindow/tools/Clipboard.h"
#include "docwindow/tools/CommandRefresh.h"
#include "docview/MergeThread.h"
#include "document/layers/LayerHeader.h"
#include "events/textRecords.h"
#include "files/TextChunks.h"
#include "docwindow/tools/ToolGeometry.h"
#include "pixels/mask2Mngr.h"
#include "selection/DlgSelExt.h"
#include "ui/MessageBox.h"

namespace zv {

// ---- layers ---------------------------------------------------------------------------

int32_t TDrawWindow::newEntryIndex() const {
  const int32_t idx = FPaper->ActiveLayer();
  const CLayerData* ld = FPaper->getActiveLayerData();
  if (ld && ld->layerType() == ltSetEnd && ld->IsExpand()) return idx;
  return idx + 1;
}

bool TDrawWindow::createLayer(TLayerMode lm) {
  if (!FPaper || !FPaper->CanLayerAdd(-1)) return false;
  dragMoveObjectExecute();
  const sSize ps = FPaper->PaperSize();
  if (!FPaper->eventLayerAddFast(FPaper->FlowImage(), newEntryIndex(), ps.x, ps.y, lm, 255, true, true)) return false;
  setModified(true);
  if (FToolWindow) FToolWindow->UpdateLayerView();
  return true;
}

bool TDrawWindow::createLayerWith(TNewLayerValue v, const std::string& proposed) {
  if (!FPaper || !FPaper->CanLayerAdd(-1)) return false;
  dragMoveObjectExecute();
  if (v.Name == proposed) v.Name.clear();
  const sSize ps = FPaper->PaperSize();
  StopMergeThread();
  if (!FPaper->eventLayerAddFastEx(FPaper->FlowImage(), newEntryIndex(), ps.x, ps.y, v.LayerMode, v.Opaque, v.Color,
                                   v.Name, true, true))
    return false;
  setModified(true);
  // A transparent new layer changes nothing on screen.
  if (v.Color >> 24) redrawAll(*this, *FPaper);
  if (FToolWindow) FToolWindow->UpdateLayerView();
  return true;
}

bool TDrawWindow::doLayersetCreate() {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  if (!FPaper->eventLayersetCreate(newEntryIndex(), LM_PASSTHROUGH, FPaper->getLayersetDefaultCaption(), true))
    return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  if (FToolWindow) FToolWindow->UpdateLayerView();
  return true;
}

bool TDrawWindow::duplicateLayer() {
  const bool gate = canAcceptEditCmd(false, false, true, true);
  if (!gate) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  FPaper->eventLayerCopy(FPaper->FlowImage(), FPaper->ActiveLayer(), true);
  // Redrawn and marked whatever the paper answered.
  setModified(true);
  redrawAll(*this, *FPaper);
  return gate;
}

bool TDrawWindow::deleteLayer(int32_t AIndex) {
  if (!canAcceptEditCmd(false, false, true, true) || !FPaper->CanLayerDelete()) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  if (!FPaper->doLayerDelete(FPaper->FlowImage(), AIndex, true)) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

bool TDrawWindow::doLayerClipping() {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  // Several layers: all clip unless all clip already, then none does.
  const bool ok = FPaper->SelectedMultipleLayers()
                      ? FPaper->ChangeLayersClipping(!FPaper->SelectedLayersIsCliped(), true)
                      : FPaper->eventLayerClipping(FPaper->ActiveLayer(), true);
  if (!ok) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

bool TDrawWindow::bindLayerLower(uint32_t ver) {
  if (!canAcceptEditCmd(false, false, true, true) || !FPaper->CanLayerCombLower(FPaper->ActiveLayer())) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  if (!FPaper->eventLayerBindBelowEx(FPaper->FlowImage(), FPaper->ActiveLayer(), ver, true)) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

bool TDrawWindow::doBindAll(int32_t ATp, uint32_t AVersion) {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  if (!FPaper->eventAllVisibleLayerMerge(FPaper->FlowImage(), ATp == 0, AVersion, true)) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

// ---- selections -------------------------------------------------------------------------

bool TDrawWindow::canDeleteWithSelect() const {
  return FPaper && FPaper->hasActiveMaskImage() && FPaper->isMaskEnable();
}

bool TDrawWindow::doSelectAll() {
  return selectionCommand(*this, [](TPaper& p) {
    if (!p.eventSelectAll(p.FlowImage(), p.ActiveLayer(), true)) return false;
    // Select All covers the active layer's whole image; over a layer moved past the edge
    // that includes columns nobody can see, which a later move of the selection would
    // carry into view. The painter asked for the canvas, so what lies off it is trimmed
    // (a recorded step of its own: nothing to trim refuses, and nothing is recorded).
    p.eventSelectCutOutside(p.FlowImage(), p.ActiveLayer(), -1, true);
    return true;
  });
}

bool TDrawWindow::doDeselectAll() {
  return selectionCommand(*this,
                          [](TPaper& p) { return p.eventSelectDelete(p.FlowImage(), p.ActiveLayer(), true); });
}

bool TDrawWindow::doSelectInvert() {
  return selectionCommand(*this,
                          [](TPaper& p) { return p.eventSelectInvert(p.FlowImage(), p.ActiveLayer(), true); });
}

bool TDrawWindow::doSelectExpand(const std::function<bool(int32_t&)>& amount) {
  if (!canAcceptEditCmd(true, false, true, true)) return false;
  int32_t n = 1;
  if (!amount || !amount(n)) return false;
  return selectionCommand(
      *this, [n](TPaper& p) { return p.eventSelectExpand(p.getActiveMaskIndex(), std::clamp(n, 1, kSelectGrowMax), 0, true); });
}

bool TDrawWindow::doSelectContract(const std::function<bool(int32_t&)>& amount) {
  if (!canAcceptEditCmd(true, false, true, true)) return false;
  int32_t n = 1;
  if (!amount || !amount(n)) return false;
  return selectionCommand(
      *this, [n](TPaper& p) { return p.eventSelectContract(p.getActiveMaskIndex(), std::clamp(n, 1, kSelectGrowMax), 0, true); });
}

bool TDrawWindow::doSelectFill(int32_t idx, uint32_t color, bool Undo, bool rec) {
  if (!FPaper) return false;
  const CLayerData* ld = FPaper->getLayerData(idx);
  if (!ld || !ld->isDrawable() || FPaper->ActiveLayerIsLocked()) return false;
  if (rec && !canAcceptEditCmd(true, false, true, true)) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  bool ok = false;
  if (FPaper->EditMode() == emLayerImage) {
    ok = FPaper->eventFillAll(FPaper->FlowImage(), idx, color, Undo, rec);
  } else if (FPaper->EditMode() == emLayerMask) {
    FPen.SetMaskFGValue(255);
    ok = FPaper->EventLayermaskFill(FPaper->FlowImage(), idx, 255, true);
  }
  if (!ok) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

bool TDrawWindow::doSelectDelete(int32_t idx, bool Undo) {
  const bool gate = canAcceptEditCmd(false, false, true, true);
  const CLayerData* ld = FPaper ? FPaper->getLayerData(idx) : nullptr;
  if (!canDeleteWithSelect() || !ld || FPaper->ActiveLayerIsLocked() || !ld->isDrawable()) return gate;
  dragMoveObjectExecute();
  StopMergeThread();
  bool ok = false;
  if (FPaper->EditMode() == emLayerImage) {
    ok = FPaper->eventLayerDeleteWithMaskEx(idx, Undo);
  } else if (FPaper->EditMode() == emLayerMask) {
    FPen.SetMaskFGValue(0);
    ok = FPaper->EventLayermaskFill(FPaper->FlowImage(), idx, 0, true);
  }
  if (!ok) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

bool TDrawWindow::doAllDelete() {
  if (!FPaper) return false;
  // A locked layer keeps its pixels, and that counts as done.
  if (FPaper->ActiveLayerIsLocked()) return true;
  dragMoveObjectExecute();
  StopMergeThread();
  const int32_t idx = FPaper->ActiveLayer();
  bool ok = false;
  if (FPaper->EditMode() == emLayerImage) {
    ok = FPaper->EventLayerClear(FPaper->FlowImage(), idx, true);
  } else if (FPaper->EditMode() == emLayerMask) {
    FPen.SetMaskFGValue(0);
    ok = FPaper->EventLayermaskFill(FPaper->FlowImage(), idx, 0, true);
  }
  if (!ok) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

bool TDrawWindow::doLayerSplit(bool copy) {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  if (!FPaper->eventSelectSplitLayer(FPaper->FlowImage(), FPaper->ActiveLayer(), -1, 1, copy, true)) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

// ---- the whole paper --------------------------------------------------------------------

bool TDrawWindow::changePaperColor(uint32_t cc) {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  if (!FPaper->EventEditPC(cc, true)) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  return true;
}

bool TDrawWindow::doPaperCmd(eEditCmd cmd) {
  if (!canAcceptEditCmd(false, false, true, true)) return false;
  if (cmd > cmdNeg) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  TFlowImage* flow = FPaper->FlowImage();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = false;
  switch (cmd) {
    case cmdFlipTB: ok = FPaper->EventEditUpsideDown(flow, true); break;
    case cmdFlipLR: ok = FPaper->EventEditMirror(flow, true); break;
    case cmdRot90: ok = FPaper->EventEditRotateAll(flow, true, true); break;
    case cmdRot180: ok = FPaper->EventEdit180(flow, true); break;
    case cmdRot270: ok = FPaper->EventEditRotateAll(flow, false, true); break;
    case cmdNeg: ok = FPaper->EventEditNegaPosi(flow, true); break;
    default: break;
  }
  QApplication::restoreOverrideCursor();
  if (!FPaper->isUsingNewUndo()) FPaper->EventEditUndoDispose();
  const bool modified = ok || FPaper->Modified();
  refreshAfterPlayback(cmd == cmdRot90 || cmd == cmdRot270);
  if (cmd != cmdNeg) makeRulerImage();
  setModified(modified);
  return ok;
}

bool TDrawWindow::resizePaper(int32_t w, int32_t h, int32_t anchor) {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  const sSize ps = FPaper->PaperSize();
  if (w == ps.x && h == ps.y) return false;
  // The view keeps its distance from the middle of the scroll range across the resize.
  const auto middle = [](const QScrollBar* b) { return (b->maximum() - b->minimum()) / 2; };
  const int32_t offH = FHorz->value() - middle(FHorz), offV = FVert->value() - middle(FVert);
  StopMergeThread();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = FPaper->eventEditResize2(FPaper->FlowImage(), w, h, anchorToPgType(anchor), 3, true);
  QApplication::restoreOverrideCursor();
  if (!ok) {
    showRefusedPaperChange();
    return false;
  }
  afterPaperResize();
  // Moving the bars scrolls the view with them.
  FHorz->setValue(middle(FHorz) + offH);
  FVert->setValue(middle(FVert) + offV);
  return true;
}

bool TDrawWindow::changeReso(int32_t w, int32_t h, int32_t dpi) {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  const sSize ps = FPaper->PaperSize();
  bool changed = false;
  if (w != ps.x || h != ps.y) {
    StopMergeThread();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = FPaper->eventEditResolutionHQ3(FPaper->FlowImage(), w, h, 1, true, true);
    QApplication::restoreOverrideCursor();
    if (!ok) {
      showRefusedPaperChange();
      return false;
    }
    afterPaperResize();
    changed = true;
  }
  if (dpi != FPaper->PaperDPI()) {
    FPaper->setPaperDPI(dpi);
    changed = true;
  }
  // A change of the resolution alone still changes the document: it must not be lost
  // on closing without the question.
  if (changed) setModified(true);
  return changed;
}

bool TDrawWindow::doCrop() {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  CMaskData* md = FPaper->hasActiveMaskImage() ? FPaper->getActiveMaskData() : nullptr;
  sRect r;
  if (!md || !md->getMaskEnbRect(r)) return false;
  const sSize ps = FPaper->PaperSize();
  r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, ps.x), std::min(r.y1, ps.y)};
  if (r.x1 <= r.x0 || r.y1 <= r.y0) return false;
  StopMergeThread();
  if (!FPaper->eventEditCrop2(FPaper->FlowImage(), FPaper->ActiveLayer(), sBox{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0},
                              true, 1))
    return false;
  afterPaperResize();
  return true;
}

bool TDrawWindow::CheckZoomAuto() const {
  if (!(EnbAutoSize & 1)) return false;
  return !(EnbAutoSize & 2) || isEventPlaying();
}

// A refused size change leaves the document as it was, but taking it back sized the
// merged pictures anew and blank: they are merged again, or the view would show nothing.
void TDrawWindow::showRefusedPaperChange() {
  try {
    redrawAll(*this, *FPaper);
  } catch (const std::bad_alloc&) {
    // Memory is what refused the change: the picture comes back on the next redraw.
  }
}

void TDrawWindow::afterPaperResize() {
  if (!FPaper) return;
  FPaper->UpdateVRAM();
  if (FMergeThread) {
    FMergeThread->SetAllDoneMerge(true);
    // The layer list's previews take the new paper's shape.
    FMergeThread->setResizePreview(true);
  }
  FView.FPaperSize = FPaper->PaperSize();
  FView.updateShifts();
  FView.MoveToCenter();
  layoutViewport();
  if (CheckZoomAuto()) ZoomAuto(false, !(EnbAutoSize & 4), false);
  FView.MoveToCenter();
  applyViewChange(false, false);
  initScrollPos();
  setModified(true);
  makeRulerImage();
  BltPaperView(nullptr);
  UpdateAnts();
  update();
  // The navigator takes the paper's new shape and the view's new place on it.
  if (FToolWindow && FToolWindow->attachedWindow() == this) {
    FToolWindow->SetDisplaySize(this, FView.FPaperSize.x, FView.FPaperSize.y);
    toolWindowViewport();
  }
  StartMergeThread(nullptr, true, false);
}

// ---- the clipboard ----------------------------------------------------------------------

bool TDrawWindow::copyVramToClipboard() {
  if (!FPaper) return false;
  // The merged picture is the view's too: the clipboard gets a copy, never the
  // shared image with its alpha changed.
  StopMergeThread();
  const TTC* merged = FPaper->GetMergedImage(0);
  if (!merged || !merged->isEnable()) return false;
  const int32_t w = merged->width(), h = merged->height();
  QImage img(w, h, QImage::Format_ARGB32);
  for (int32_t y = 0; y < h; ++y) std::memcpy(img.scanLine(y), merged->pixel(0, y), size_t(w) * 4);
  CMaskData* md = FPaper->hasActiveMaskImage() && FPaper->isMaskEnable() ? FPaper->getActiveMaskData() : nullptr;
  sRect r{0, 0, w, h};
  if (md && md->getMaskEnbRect(r)) {
    r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, w), std::min(r.y1, h)};
    if (r.x1 <= r.x0 || r.y1 <= r.y0) r = {0, 0, w, h};
  } else {
    r = {0, 0, w, h};
    if (!md) img = img.convertToFormat(QImage::Format_RGB32);
  }
  if (img.format() == QImage::Format_ARGB32)
    for (int32_t y = r.y0; y < r.y1; ++y) {
      uchar* row = img.scanLine(y);
      for (int32_t x = r.x0; x < r.x1; ++x) row[x * 4 + 3] = 255;
    }
  putImageOnClipboard(img);
  return true;
}

bool TDrawWindow::doPasteNew() {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  SClipLayerAttr attr;
  const bool withRecord = readClipLayerAttr(attr);
  SZlyHeader hdr;
  if (withRecord) std::memcpy(hdr.bytes, attr.hdr, sizeof hdr.bytes);
  const bool text = withRecord && hdr.layerType() == ltText;
  STextLayerChunk chunk;
  SBlkTextData block;
  TFontList fonts;
  if (text && (!readClipTextLayer(chunk) || !readClipTextBlock(block.bytes) || !FontListFromChunk(chunk, fonts))) {
    ShowWarningBox(trStd("The text layer on the clipboard cannot be read: it is damaged."));
    return false;
  }
  const QImage img = clipboardImage();
  if (img.isNull()) {
    ShowWarningBox(clipboardUnreadableText());
    return false;
  }
  TMTC tc;
  if (!text && !qimageToImage(img, tc)) {
    ShowWarningBox(clipboardRefusedText(img));
    return false;
  }
  StopMergeThread();
  FPaper->deselectAllLayers();
  // A copied layer keeps its name where the document has no layer of that name; beside
  // one of the same name it is named as a new layer is, so the two can be told apart.
  // The name given goes into the event, so a replay names the layer alike.
  const std::u16string* title = withRecord && !attr.title.empty() ? &attr.title : nullptr;
  if (title && !text)
    for (int32_t i = 0; i < FPaper->getLayerCount(); ++i)
      if (titleToUtf16(FPaper->getLayerData(i)->title) == *title) {
        title = nullptr;
        break;
      }
  const bool ok = text ? FPaper->eventPasteNewTextLayer(&hdr, title, &block, fonts, true)
                       : FPaper->eventPasteNewLayer(FPaper->FlowImage(), tc, withRecord ? &hdr : nullptr, title, true);
  if (!ok) return false;
  setModified(true);
  redrawAll(*this, *FPaper);
  if (FToolWindow) FToolWindow->UpdateLayerView();
  return true;
}

}  // namespace zv
