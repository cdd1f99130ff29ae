// The move (or copy) of the selected area of several layers: their images, their layer
// masks or both, as the drag tests allow each of them; and the end of the user's drag,
// which turns the offsets of all its mouse-ups into this one command.
#include <algorithm>
#include <optional>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "pixels/channel.h"
#include "selection/SelectMove.h"

namespace zv {

bool TPaper::CanDragMoveLayerMask(int32_t ADstIndex) const {
  if (!layerMngr->chkIndex(ADstIndex)) return false;
  const CLayerData& l = *layerMngr->getLayer(ADstIndex);
  if (!l.HasLayerMask() || l.Locked() || layerMngr->isParentLayersetLocked(ADstIndex)) return false;
  const int32_t act = ActiveLayer();
  if (FEditMode == emLayerMask) {
    if (ADstIndex == act) return true;
    return FLayerBindVersion > 0xB0000 && l.layerType() == ltSetBegin && layerMngr->chkIndex(act) &&
           layerMngr->getLayer(act)->layerType() == ltSetEnd && layerMngr->setBeginOf(act) == ADstIndex;
  }
  if (!l.readLinkMask()) return false;
  std::vector<int32_t> sel = FSelectedLayerIndexList;
  if (sel.empty()) sel.push_back(act);
  for (int32_t p : sel)
    if (p == ADstIndex || layerMngr->canMoveMaskTogether(p, ADstIndex)) return true;
  return false;
}

bool TPaper::MoveLayersSelectedArea(int32_t AMaskIndex, int32_t ADX, int32_t ADY, bool ACopy, bool AUndo) {
  TMoveTargets targets;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const CLayerData& l = *getLayerData(i);
    const bool mask = CanDragMoveLayerMask(i);
    if (l.layerType() == ltRaster && CanDragMoveLayerImage(i))
      targets[i] = mask ? mtBoth : mtLayerImage;
    else if (mask)
      targets[i] = mtLayerMask;
  }
  return EventMultipleLayersMoveSelectedArea(FFlowImage.get(), targets, AMaskIndex, ADX, ADY, ACopy, AUndo);
}

// The recording names the moved entries only. Each takes what the live drag's tests give
// it in the document as the replay has brought it (active layer, edit mode), so that a
// replay builds the same layers; a raster entry carries at least its image unless only a
// layer mask is being edited.
bool TPaper::EventMultipleLayersMoveSelectedArea(TFlowImage* AFlowImage, const std::vector<int32_t>& AIndexList,
                                                 int32_t AMaskIndex, int32_t ADX, int32_t ADY, bool ACopy,
                                                 bool AUndo) {
  const CLayerData* act = getActiveLayerData();
  const bool maskOnly = FEditMode == emLayerMask && !(act && act->readLinkMask());
  TMoveTargets targets;
  for (int32_t i : AIndexList) {
    if (!layerMngr->chkIndex(i)) continue;
    const bool mask = CanDragMoveLayerMask(i);
    if (getLayerData(i)->layerType() == ltRaster && !maskOnly)
      targets[i] = mask ? mtBoth : mtLayerImage;
    else if (mask)
      targets[i] = mtLayerMask;
  }
  return EventMultipleLayersMoveSelectedArea(AFlowImage, targets, AMaskIndex, ADX, ADY, ACopy, AUndo);
}

bool TPaper::EventMultipleLayersMoveSelectedArea(TFlowImage* AFlowImage, const TMoveTargets& ATargets,
                                                 int32_t AMaskIndex, int32_t ADX, int32_t ADY, bool ACopy,
                                                 bool AUndo) {
  CMaskData* sel = maskMngr ? maskMngr->getMask(AMaskIndex) : nullptr;
  std::vector<std::pair<int32_t, eMoveTarget>> T;
  for (const auto& [i, t] : ATargets)
    if (layerMngr->chkIndex(i) && getLayerData(i)->layerType() != ltSetBegin &&
        (t != mtLayerMask || getLayerData(i)->HasLayerMask()) &&
        (t == mtLayerMask || getLayerData(i)->layerType() == ltRaster))
      T.emplace_back(i, t);
  // A move by nothing, or of nothing, changes nothing: refused, the drag ends.
  if (T.empty() || !CMaskData::hasMask(sel) || (ADX == 0 && ADY == 0) || std::abs(int64_t(ADX)) > 32767 ||
      std::abs(int64_t(ADY)) > 32767) {
    endMoveSplitter();
    return false;
  }
  if (!AUndo || !FSelectSplitter) {
    endMoveSplitter();
    FSelectSplitter = new TSelectMove(FLayerBindVersion);
    FSelectSplitter->setParam(sel, m_paperSize, ACopy);
    FSelectSplitter->addOffset(ADX, ADY);
  }
  const TSelectMove& S = *FSelectSplitter;
  const int32_t n = getLayerCount();
  auto list = std::make_unique<TUndoLayerList>(size_t(n), nullptr);
  std::vector<std::unique_ptr<CLayerData>> built(static_cast<size_t>(n));
  std::vector<bool> tradeOnly(static_cast<size_t>(n), false);
  sRect IA{0, 0, m_paperSize.x, m_paperSize.y};
  // Ended before the splitter is, and also when putting the flow back runs out of memory.
  std::optional<CWaitCursor> wait(std::in_place, m_ownerDW);
  const bool ok = guardCommand([&] {
    sRect MA = IA, r;
    for (const auto& [i, t] : T) {
      if (t != mtLayerMask && calcMoveLayerRect(i, r)) unionRect(IA, r);
      if (t != mtLayerImage && calcLayerMaskRect(i, r)) unionRect(MA, r);
    }
    sRect moved = S.FEnbRect;
    offsetRect(moved, ADX, ADY);
    if (moved.x1 > moved.x0 && moved.y1 > moved.y0) {
      unionRect(IA, moved);
      unionRect(MA, moved);
    }
    const sBox B = rectToBox(IA), M = rectToBox(MA);
    if (B.w > 32767 || B.h > 32767 || M.w > 32767 || M.h > 32767) return false;
    std::unique_ptr<TMTC> work;
    std::unique_ptr<TChannel> workMask;
    // The moved layer mask of src on dst, with src's state.
    auto moveMask = [&](CLayerData& dst, CLayerData& src) {
      if (!workMask) {
        workMask = std::make_unique<TChannel>(M.w, M.h);
        if (!workMask->isEnable()) throw std::bad_alloc();
      }
      workMask->PixelFill(uint8_t(0));
      TLayerMaskData& md = src.readLayerMaskData();
      if (!S.CopyMoveMask(*workMask, *md.Masks[0], md.ViewPos, md.DefaultValue, {M.x, M.y}, {0, 0, M.w, M.h}))
        return false;
      dst.viewSize = m_paperSize;
      if (!dst.CreateLayerMask(*workMask, M.x, M.y, md.DefaultValue)) return false;
      dst.writeLinkMask(md.Link);
      dst.SetLayerMaskEnabled(md.Enabled);
      dst.UpdateMaskMipmapCaches();
      dst.UpdateMaskPreview();
      return true;
    };
    // Every replacement first: nothing in the document changes until all are made.
    for (const auto& [i, t] : T) {
      CLayerData& src = *getLayerData(i);
      std::unique_ptr<CLayerData> nl;
      if (t == mtLayerMask) {
        if (src.layerType() == ltRaster) {
          nl = std::make_unique<CLayerData>(i, false);
          if (!nl->createLayer(src)) return false;
          nl->DeleteLayerMask();
        } else {
          // The entry keeps its place and takes the moved mask from this carrier.
          nl = std::make_unique<CLayerData>(i, false);
          tradeOnly[size_t(i)] = true;
        }
        if (!moveMask(*nl, src)) return false;
      } else {
        if (!work) {
          work = std::make_unique<TMTC>(B.w, B.h);
          if (!work->isEnable()) throw std::bad_alloc();
        }
        nl = std::make_unique<CLayerData>(i, false);
        if (!nl->createLayer(B.w, B.h, layerMngr->FMaxPreviewSize.x, src.GetMode(), ltRaster)) return false;
        nl->copyAttr(src, true);
        nl->viewSize = m_paperSize;
        nl->ViewPos = {-B.x, -B.y};
        work->PixelFill(0x00FFFFFFu);
        if (!S.CopyMoveImage(*work, *src.imageTC, src.ViewPos, 0, {B.x, B.y}, {0, 0, B.w, B.h})) return false;
        if (!nl->bltFrom(*work, {0, 0}, 255, {0, 0, B.w, B.h})) return false;
        nl->imageTC->shrinkMemory(nullptr, true);
        nl->updateMipmapCaches(true);
        nl->updatePreview();
        if (t == mtBoth) {
          if (!moveMask(*nl, src)) return false;
        } else if (src.HasLayerMask() && !nl->CreateLayerMask(&src.readLayerMaskData(), 0, 0)) {
          return false;
        }
      }
      built[size_t(i)] = std::move(nl);
    }
    // Puts the built versions in and the old ones in the list, or back again.
    auto exchange = [&] {
      for (const auto& [i, t] : T) {
        const size_t k = size_t(i);
        CLayerData*& slot = (*list)[k];
        if (tradeOnly[k]) {
          if (!slot) slot = built[k].release();
          CLayerData& e = *getLayerData(i);
          TLayerMaskData a, b;
          e.DetachLayerMask(a);
          slot->DetachLayerMask(b);
          e.AttachLayerMask(b);
          slot->AttachLayerMask(a);
          e.UpdateMaskPreview();
        } else {
          std::unique_ptr<CLayerData> in(slot ? slot : built[k].release());
          slot = layerMngr->replaceLayerData(i, std::move(in)).release();
        }
      }
      layerMngr->renumberIndex();
    };
    auto moveSel = [&](int32_t dx, int32_t dy) {
      const TPoint v = sel->viewPosition();
      sel->setViewPosition({v.x - dx, v.y - dy});
      maskMngr->updatePreview(sel);
    };
    std::vector<int32_t> keys;
    for (const auto& [i, t] : T) keys.push_back(i);
    const bool rc = AUndo && recording();
    if (rc && !eventRecorder->pushEventLayersMoveSelectedArea(eventIndexList(keys), uint16_t(AMaskIndex), ADX,
                                                              ADY, ACopy))
      return false;
    exchange();
    moveSel(ADX, ADY);
    FLastUpdateRect = IA;
    if (AUndo && isUsingNewUndo()) {
      const int32_t ofs[2] = {ADX, ADY};
      TUndoLayerList* raw = list.get();
      CUndoHeld obj = holdUndoLayerList(list.release());
      CUndoHeld data = CUndoHeld::own(new std::vector<int32_t>(keys));
      if (!pushUndo(obj, udcnComplexMoveSelectedLayersSelectedArea, ActiveLayer(), intptr_t(ofs), AMaskIndex, 0,
                    rectToBox(IA), data)) {
        (void)obj.detach();
        list.reset(raw);
        exchange();
        moveSel(-ADX, -ADY);
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    }
    return true;
  });
  if (list)
    for (CLayerData* l : *list) delete l;
  const CLayerData* a = getActiveLayerData();
  if (a && a->layerType() == ltRaster) SetFlow(AFlowImage, ActiveLayer(), true);
  wait.reset();
  endMoveSplitter();
  return ok;
}

void TPaper::mouseUpMoveLayerSelectArea(int32_t AOffsetX, int32_t AOffsetY) {
  if (!FSelectSplitter) return;
  eventMoveActiveMask({AOffsetX, AOffsetY}, false);
  FSelectSplitter->addOffset(AOffsetX, AOffsetY);
}

bool TPaper::endMoveLayerSelectArea() {
  if (!FSelectSplitter) return false;
  // The mouse-ups moved the selection to show the drag; the command moves it for good, so
  // it starts from where the drag began (a replay starts there too).
  CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  if (CMaskData::hasMask(sel)) {
    sel->setViewPosition(FSelectSplitter->startViewPos());
    maskMngr->updatePreview(sel);
  }
  return MoveLayersSelectedArea(maskMngr ? maskMngr->getCurIndex() : 0, FSelectSplitter->FSumOffsetX,
                                FSelectSplitter->FSumOffsetY, FSelectSplitter->FCopySrc, true);
}

}  // namespace zv
