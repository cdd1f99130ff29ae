// The frame every command shares: undo stock, the pushUndo forms, the undo hand-off
// between the undo manager, the layer list and the recorder, and the error handlers.
#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "document/Paper.h"
#include "pixels/PixelMemory.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

// ---- undo stock -----------------------------------------------------------------------------
bool TPaper::UndoStock(int32_t index, udCmdName udcn) {
  if (!layerMngr->chkIndex(index)) return false;
  CLayerData* ld = layerMngr->getLayer(index);
  return isUsingNewUndo() ? pushUndo(ld, udcn) : ld->pushImageAll();
}

bool TPaper::undoStockPart(int32_t index, const sBox* box, udCmdName udcn) {
  if (!box) return UndoStock(index, udcn);
  if (!layerMngr->chkIndex(index)) return false;
  CLayerData* ld = layerMngr->getLayer(index);
  return isUsingNewUndo() ? pushUndo(ld, *box, udcn) : ld->pushImagePart(*box);
}

bool TPaper::undoStockPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, udCmdName udcn) {
  const sBox box{x, y, w, h};
  return undoStockPart(index, &box, udcn);
}

bool TPaper::undoStockMaskPart(int32_t AIndex, const sBox& ABox, udCmdName AUndoCommand) {
  if (!layerMngr->chkIndex(AIndex)) return false;
  return pushUndo(layerMngr->getLayer(AIndex), ABox, AUndoCommand);
}

// ---- pushUndo forms -------------------------------------------------------------------------
bool TPaper::pushUndo(int32_t idx, udCmdName cn) {
  if (!undoMngrEx || !layerMngr->chkIndex(idx)) return false;
  return pushUndo(layerMngr->getLayer(idx), cn);
}

bool TPaper::pushUndo(CLayerData* ld, udCmdName cn) {
  if (!undoMngrEx || !ld) return false;
  const sSize s = ld->imageSize();
  return pushUndo(ld, sBox{0, 0, s.x, s.y}, cn);
}

bool TPaper::pushUndo(CLayerData* ld, const sBox& box, udCmdName cn) {
  if (!undoMngrEx || !ld) return false;
  sBox b = box;  // the manager widens it to whole blocks
  return undoMngrEx->pushUndo(ld, b, cn, int32_t(FEditMode));
}

// ---- undo state and disposal ----------------------------------------------------------------
bool TPaper::isUndoEnable() const {
  return undoMngrEx && undoMngrEx->isUndoEnable();
}

bool TPaper::CanLayerUndo(int32_t index) const {
  if (!undoMngrEx) return layerMngr->chkIndex(index) && layerMngr->getLayer(index)->canUndo();
  return !FNowUndoOrRedo && undoMngrEx->canUndo();
}

bool TPaper::canLayerRedo(int32_t index) const {
  if (!undoMngrEx) return layerMngr->chkIndex(index) && layerMngr->getLayer(index)->canRedo();
  return !FNowUndoOrRedo && undoMngrEx->canRedo();
}

void TPaper::disposeRedo() {
  if (!undoMngrEx) return;
  undoMngrEx->cleanRedoAll();
  if (eventRecorder && eventRecorder->isRecording()) eventRecorder->clearRedo();
}

void TPaper::disposeUndoAll() {
  if (!undoMngrEx) return;
  undoMngrEx->cleanAll();
  if (eventRecorder && eventRecorder->isRecording()) eventRecorder->clearUndo();
}

void TPaper::EventEditUndoDispose() {
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) layerMngr->getLayer(i)->disposeUndo();
  if (isUsingNewUndo()) disposeUndoAll();
}

uint64_t TPaper::calcUndoMemSize() const {
  return undoMngrEx ? undoMngrEx->getUsedMemSize() : layerMngr->calcUndoMemSize();
}

bool TPaper::dispatchUndoCount() {
  if (!undoMngrEx) return false;
  const int32_t um = m_ownerDW->undoMax();
  // Without a recorder there is nothing to keep in step with: the limits alone change.
  if (!eventRecorder) {
    undoMngrEx->changeLimit(um, um);
    return true;
  }
  const int32_t n = int32_t(std::clamp<int64_t>(int64_t(um) + 34, 8, INT32_MAX));
  const bool ok = eventRecorder->changeBufSize(n, n);
  if (ok)
    undoMngrEx->changeLimit(um, um);
  else
    notice().showWarning(shownText(kUndoCountFailedText));
  return ok;
}

// ---- undo and redo --------------------------------------------------------------------------
bool TPaper::layerOwnUndo(TFlowImage* flow, int32_t index, sRect& rect, bool redo) {
  if (!layerMngr->chkIndex(index)) return false;
  CLayerData* ld = layerMngr->getLayer(index);
  if (!(redo ? ld->canRedo() : ld->canUndo())) return false;
  m_ownerDW->beginWaitCursor();
  bool done = false;
  try {
    if (flow) SetFlow(flow, index, false);
    TRect r{0, 0, 0, 0};
    TMTC* view = flow ? flow->Image() : nullptr;
    done = redo ? ld->doRedo(view, r) : ld->doUndo(view, r);
    if (done) {
      rect = {r.Left, r.Top, r.Right, r.Bottom};
      FLastUpdateRect = rect;
      // The layer's levels are restored already; the flow takes them back with its levels.
      RefreshFlow(flow, index, false, false);
    }
  } catch (const std::bad_alloc&) {
    m_ownerDW->endWaitCursor();
    err_memHandler();
    return false;
  } catch (const std::exception& e) {
    m_ownerDW->endWaitCursor();
    err_stdHandler(e.what());
    return false;
  }
  m_ownerDW->endWaitCursor();
  return done;
}

bool TPaper::orgEventLayerUndo(TFlowImage* flow, int32_t index, sRect& rect) {
  if (!CanLayerUndo(index)) return false;
  return layerOwnUndo(flow, index, rect, false);
}

// Steps that undo and redo share once the layer list applied the record: the layer
// it named becomes active, the flow takes the restored pixels, and rect becomes the
// paper area to redraw.
bool TPaper::finishUndoStep(TFlowImage* flow, int32_t idx, sRect& rect, udUpdateType& ut) {
  if (!layerMngr->chkIndex(idx)) idx = ActiveLayer();
  // A set's begin entry is never the active one: its end entry stands for the set, as when
  // the painter picks it. A step that put the set back under the active index (the undo of a
  // group merge) would otherwise leave the begin entry active, which a reopen cannot keep.
  if (layerMngr->chkIndex(idx) &&
      (idx != ActiveLayer() || layerMngr->getLayer(idx)->layerType() == ltSetBegin))
    EventLayerActive(flow, idx, emLayerImage);
  if (ut & udutCanvas) {
    dispatchCanvasSize(flow, idx, (ut & udutRepos) != 0);
    rect = {0, 0, m_paperSize.x, m_paperSize.y};
    return true;
  }
  CLayerData* ld = getActiveLayerData();
  if (!ld) return true;
  const bool actSize = (ut & udutActSize) != 0;
  if (actSize) {
    const sSize s = ld->imageSize();
    rect = {0, 0, s.x, s.y};
  }
  if (idx == ActiveLayer() && flow) {
    // A flow that does not hold the whole layer yet loads it first, so that the part
    // copied below never stands for the whole. A record that changed the whole layer
    // may have put another layer object in its place (moved, grown): the flow's copy
    // then matches nothing and is loaded again.
    SetFlow(flow, idx, (ut & udutAll) != 0);
    RefreshFlow(flow, idx, rect, false);
  }
  const int32_t mode = undoMngrEx->lastEditMode();
  if (mode == int32_t(emLayerMask))
    writeEditMode(ld->HasLayerMask() ? emLayerMask : emLayerImage);
  else if (mode == int32_t(emLayerImage) || mode == int32_t(emOther))
    writeEditMode(TEditMode(mode));
  // A mask record's rectangle is in layer-mask coordinates, whose view position is
  // already a paper position: it is not shifted by the layer's offset as well.
  const bool inMask = (ut & udutLayerMask) != 0 && !actSize;
  if (inMask) offsetRect(rect, -ld->readMaskViewPos().x, -ld->readMaskViewPos().y);
  if (ut & udutMask) return true;
  if (!inMask) offsetRect(rect, -ld->ViewPos.x, -ld->ViewPos.y);
  if (ut & udutAll) ut |= udutLayer;
  return true;
}

bool TPaper::eventLayerUndo(TFlowImage* flow, int32_t index, sRect& rect, udUpdateType& AUpdateType) {
  return stepLayerUndo(flow, index, rect, AUpdateType, false);
}

bool TPaper::eventLayerRedo(TFlowImage* flow, int32_t index, sRect& rect, udUpdateType& AUpdateType) {
  return stepLayerUndo(flow, index, rect, AUpdateType, true);
}

bool TPaper::stepLayerUndo(TFlowImage* flow, int32_t index, sRect& rect, udUpdateType& AUpdateType,
                           bool redo) {
  if (!(redo ? canLayerRedo(index) : CanLayerUndo(index))) return false;
  if (!undoMngrEx) return layerOwnUndo(flow, index, rect, redo);
  if (isRulerRecordOnTop(redo)) return rulerUndoStep(redo, AUpdateType);
  FNowUndoOrRedo = true;
  // Whatever way the step ends, the document is no longer in the middle of one: a mark
  // left behind would refuse every later undo and redo.
  struct SStepMark {
    bool& mark;
    ~SStepMark() { mark = false; }
  } stepMark{FNowUndoOrRedo};
  sRect restored = rect;
  bool applied = false;
  const bool result = guardCommand([&] {
    const bool recording = eventRecorder && eventRecorder->isRecording();
    // A recorder behind the manager: undo tries to mend it and warns again only if
    // that did not help; redo only warns.
    if (!redo && recording && eventRecorder->getUndoCnt() < undoMngrEx->getUndoCnt()) {
      notice().showWarning(shownText(kEventStateFixedText));
      undoMngrEx->cleanUndoLimit();
      if (eventRecorder->getUndoCnt() < undoMngrEx->getUndoCnt())
        notice().showWarning(shownText(kEventStateProblemText));
    }
    if (redo && recording && eventRecorder->getRedoCnt() < undoMngrEx->getRedoCnt())
      notice().showWarning(shownText(kEventStateProblemText));
    // What the recorder's redo needs is had before the document is redone: a redo that
    // then lacked it would stand without its event.
    if (redo && recording) eventRecorder->prepareRedo();
    FSelectedLayerIndexList.clear();
    int32_t idx = index;
    const bool done = redo ? layerMngr->doRedo(*undoMngrEx, idx, AUpdateType, rect)
                           : layerMngr->doUndo(*undoMngrEx, idx, AUpdateType, rect);
    if (!done) return false;
    applied = true;
    restored = rect;
    bool ok = true;
    if (recording) {
      if (!(redo ? eventRecorder->redoEvent() : eventRecorder->undoEvent())) {
        notice().showWarning(redo ? kRedoEventFailedText : kUndoEventFailedText);
        ok = false;
      }
      eventRecorder->disableEnbStat();
    }
    // The step is done: a refresh of the working copy that runs short of memory from here
    // on leaves the copy to be loaded again when next used, and the step stands.
    try {
      finishUndoStep(flow, idx, rect, AUpdateType);
    } catch (const std::bad_alloc&) {
      if (flow) flow->setImageType(fitEmpty);
      finishUndoStep(nullptr, idx, rect, AUpdateType);
    }
    return ok;
  });
  if (applied) {
    FLastUpdateRect = restored;
    unionRect(FLastUpdateRect, rect);
    if (AUpdateType & udutCanvas) FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
  }
  return result;
}

// ---- selection masks as the undo records see them ----------------------------------------
namespace {

class CSelMaskUndoView : public IUndoSelMask {
 public:
  CSelMaskUndoView(CMaskMngr& owner, CMaskData& md) : m_owner(owner), m_md(&md) {}
  void aim(CMaskData& md) { m_md = &md; }

  int32_t undoUniqueID() const override { return m_md->getUniqueID(); }
  bool undoHasData() const override { return m_md->hasMask(); }
  sSize undoSize() const override {
    const CBlockVCH* img = m_md->Image();
    return img ? sSize{img->Width(), img->Height()} : sSize{0, 0};
  }
  TPoint undoViewPos() const override { return m_md->viewPosition(); }
  void undoSetViewPos(TPoint p) override { m_md->setViewPosition(p); }
  bool undoFlip(eUndoFlip how) override {
    CBlockVCH* img = m_md->Image();
    if (!img) return false;
    switch (how) {
      case eUndoFlip::leftRight:
        return img->FlipLR();
      case eUndoFlip::topBottom:
        return img->FlipTB();
      case eUndoFlip::halfTurn:
        return img->FlipUD();
    }
    return false;
  }
  void undoUpdateMipmaps() override { m_md->updateMipmap(); }
  void undoUpdatePreview() override { m_owner.updatePreview(m_md); }

 private:
  CMaskMngr& m_owner;
  CMaskData* m_md;
};

}  // namespace

IUndoSelMask* TPaper::undoMaskAt(int32_t idx) {
  CMaskData* md = maskMngr ? maskMngr->getMask(idx) : nullptr;
  if (!md) return nullptr;
  if (FUndoMaskViews.size() < size_t(maskMngr->getMaskCount()))
    FUndoMaskViews.resize(size_t(maskMngr->getMaskCount()));
  auto& view = FUndoMaskViews[size_t(idx)];
  if (!view) {
    view = std::make_unique<CSelMaskUndoView>(*maskMngr, *md);
  } else {
    static_cast<CSelMaskUndoView&>(*view).aim(*md);
  }
  return view.get();
}

// ---- error handlers -------------------------------------------------------------------------
void TPaper::err_memHandler() noexcept {
  // Counted too: a player that sees the command refused can say it was for memory.
  pixmem::noteFlatShortfall();
  // The memory that just ran out may not be there for the words either: the text made
  // with the paper stands in, and a handler that still cannot show it must not turn the
  // refusal into a throw.
  try {
    notice().showWarning(shownText(kErrMemText));
  } catch (...) {
    try {
      notice().showWarning(FErrMemWarning);
    } catch (...) {
    }
  }
}

void TPaper::err_stdHandler(const char* what) noexcept {
  // Called from a command's handler, where memory may be short as well: the text made
  // with the paper stands in, and nothing thrown here may leave the handler.
  try {
    notice().showWarning(shownText(kErrStdText));
  } catch (...) {
    try {
      notice().showWarning(FErrStdWarning);
    } catch (...) {
    }
  }
  // The exception itself, as the application's standard display shows it, when there is
  // memory to copy its words.
  if (what && *what) {
    try {
      notice().showWarning(what);
    } catch (...) {
    }
  }
}

}  // namespace zv
