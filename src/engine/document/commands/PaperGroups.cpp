// The layer-group commands: moving a layer into or out of a group, a group's visibility,
// moving, dissolving, merging and deleting a group, and the older ungrouping built on them.
#include <algorithm>
#include <cstring>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// The group levels as a plain block the undo record owns; null when no memory.
uint8_t* levelBlock(const std::vector<uint8_t>& v) {
  void* p = nullptr;
  if (!safeGetMem(p, int64_t(std::max<size_t>(v.size(), 1)))) return nullptr;
  std::memset(p, 0, std::max<size_t>(v.size(), 1));
  if (!v.empty()) std::memcpy(p, v.data(), v.size());
  return static_cast<uint8_t*>(p);
}

std::vector<uint8_t> groupLevels(const CLayerMngr& L) {
  std::vector<uint8_t> v(size_t(L.getLayerCount()));
  for (size_t j = 0; j < v.size(); ++j) v[j] = uint8_t(L.getLayer(int32_t(j))->groupLevel);
  return v;
}

sBox wholeBoxOf(const CLayerData& l) {
  const sSize s = l.imageSize();
  return {0, 0, s.x, s.y};
}

}  // namespace

bool TPaper::canGroup(int32_t idx, bool _in, bool mk) {
  return _in ? layerMngr->canGroupIn(idx, mk) : layerMngr->canGroupOut(idx, mk);
}

bool TPaper::eventLayerGroup(TFlowImage* flow, int32_t idx, bool _in, bool undo) {
  if (!layerMngr->chkIndex(idx) || !layerMngr->initGroupAry(true) || !canGroup(idx, _in, false)) return false;
  return guardCommand([&] {
    calcLayerGroupRect(idx, FLastUpdateRect);
    const std::vector<uint8_t> before = groupLevels(*layerMngr);
    SetFlow(flow, idx, false);
    if (!layerMngr->doGroup(idx, _in, false)) return false;
    sRect after;
    if (calcLayerGroupRect(idx, after)) unionRect(FLastUpdateRect, after);
    if (!undo) return true;
    const std::vector<uint8_t> now = groupLevels(*layerMngr);
    const bool ok =
        recordAndPush([&] { return eventRecorder->pushEventGroupIn(uint16_t(idx), _in, before, now); },
                      [&] {
                        uint8_t* b0 = levelBlock(before);
                        uint8_t* b1 = levelBlock(now);
                        CUndoHeld obj, data;
                        if (b0 && b1 &&
                            pushUndo(obj, udcnComplexLayerGroup, idx, layerMngr->index2id(idx), intptr_t(b0),
                                     intptr_t(b1), data))
                          return true;
                        freeMem(b0);
                        freeMem(b1);
                        return false;
                      });
    if (!ok) {  // the levels go back as they were
      layerMngr->changeGroupLevel(before.data(), 0, int32_t(before.size()));
      layerMngr->initGroupAry(true);
    }
    return ok;
  });
}

bool TPaper::eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis, bool undo) {
  if (!layerMngr->chkIndex(idx) || getLayerData(idx)->Visible() == vis) return false;
  cnt = std::clamp(cnt, 1, getLayerCount() - idx);
  if (undo && !recordAndPush(
                  [&] {
                    return eventRecorder->pushEventGroupData2(kLayerGroupVisible, uint16_t(idx),
                                                              uint16_t(getLayerCount()),
                                                              (uint32_t(cnt) << 16) | (vis ? 1u : 0u), 0);
                  },
                  [&] {
                    CUndoHeld obj, data;
                    return pushUndo(obj, udcnComplexVisLayerGroup, idx, (intptr_t(cnt) << 16) | (vis ? 1 : 0),
                                    0, 0, data);
                  }))
    return false;
  layerMngr->changeVis(idx, cnt, vis);
  calcLayerGroupRect(idx, FLastUpdateRect);
  // Every entry shown or hidden changes the picture, with the members of a set an entry of it
  // stands for and the layers clipped to it, also beyond the group.
  bool any = FLastUpdateRect.x1 > FLastUpdateRect.x0 && FLastUpdateRect.y1 > FLastUpdateRect.y0;
  for (int32_t i = idx; i < idx + cnt; ++i) {
    int32_t lo = i, hi = i;
    const eLayerType t = getLayerData(i)->layerType();
    if (t == ltSetBegin) hi = std::max(i, layerMngr->setEndOf(i));
    if (t == ltSetEnd) lo = std::max(0, layerMngr->setBeginOf(i));
    for (int32_t j = lo; j <= hi; ++j) {
      const sRect r = layerClipGroupRect(j);
      if (r.x1 <= r.x0 || r.y1 <= r.y0) continue;
      if (any)
        unionRect(FLastUpdateRect, r);
      else
        FLastUpdateRect = r;
      any = true;
    }
  }
  return true;
}

bool TPaper::eventLayerGroupInsert(TFlowImage* flow, int32_t src, int32_t cnt, int32_t dst, bool undo) {
  // A group may take in half a set (a set's begin entry can join a group); moving it would
  // part the set's entries.
  if (!layerMngr->chkIndex(src) || !layerMngr->canMoveLayers(dst, src, true, cnt) ||
      !layerMngr->holdsWholeSets(src, cnt))
    return false;
  return guardCommand([&] {
    const int32_t level = getLayerData(src)->groupLevel;
    const int32_t id = layerMngr->index2id(src);
    calcLayerGroupRect(src, FLastUpdateRect);
    const bool rc = undo && recording();
    if (rc && !eventRecorder->pushEventGroupData2(kLayerGroupInsert, uint16_t(src), uint16_t(dst),
                                                  (uint32_t(level) << 16) | uint32_t(cnt), 0))
      return false;
    const int32_t at = layerMngr->moveLayers(dst, src, cnt);
    if (at < 0) {
      if (rc) eventRecorder->removeLastEvent();
      return false;
    }
    if (undo && isUsingNewUndo()) {
      CUndoHeld obj, data;
      const intptr_t n1 = (intptr_t(getLayerData(at)->groupLevel) << 16) | level;
      if (!pushUndo(obj, udcnComplexMoveLayerGroup, (intptr_t(dst) << 16) | src, n1,
                    (intptr_t(cnt) << 16) | (id & 0xFFFF), at, data)) {
        // The move stands; an undo that could not be kept must not restore a wrong state.
        notice().showWarning(shownText(kErrMemText));
        disposeUndoAll();
      }
    }
    sRect r;
    if (calcLayerGroupRect(at, r)) unionRect(FLastUpdateRect, r);
    reactivate(flow, at);
    return true;
  });
}

bool TPaper::eventLayerGroupDelete(TFlowImage* flow, int32_t idx, bool undo) {
  if (!layerMngr->chkIndex(idx)) return false;
  const int32_t members = layerMngr->countGroupMember(idx, true);
  // A layer without members is a plain layer delete.
  if (members <= 0) return EventLayerDelete(flow, idx, undo);
  // A set's entry goes only with its whole set.
  if (!CanLayerDelete() || idx + members > MaxLayerIndex() || layerMngr->getLayer(idx)->isSetEntry()) return false;
  return guardCommand([&] {
    calcLayerGroupRect(idx, FLastUpdateRect);
    const int32_t n = getLayerCount();
    bool pushed = false;
    if (undo) {
      const std::vector<uint8_t> tbl = groupLevels(*layerMngr);
      const bool ok = recordAndPush(
          [&] {
            return eventRecorder->pushEventGroupData2(kLayerGroupDelete, uint16_t(idx), uint16_t(members),
                                                      uint32_t(n), 0);
          },
          [&] {
            uint8_t* b = levelBlock(tbl);
            CUndoHeld obj, data;
            if (b && pushUndo(obj, udcnComplexDelLayerGroup, idx, layerMngr->index2id(idx),
                              layerMngr->index2id(ActiveLayer()), intptr_t(b), data))
              return true;
            freeMem(b);
            return false;
          });
      if (!ok) return false;
      pushed = isUsingNewUndo();
    }
    layerMngr->modifyGroup(idx + 1, members, true, -1);
    if (pushed)
      (void)layerMngr->removeAt(idx).release();  // the undo record holds it now
    else
      layerMngr->deleteLayer(idx);
    reactivate(flow, std::min(ActiveLayer(), MaxLayerIndex()));
    return true;
  });
}

bool TPaper::eventLayerGroupBind(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo) {
  // A recorded count may differ from the group's size, but never reaches past the list.
  // Nor may it take half a set into the merged layer, leaving the other entry unpaired.
  if (!layerMngr->chkIndex(idx) || cnt <= 1 || int64_t(idx) + cnt > getLayerCount() ||
      !layerMngr->holdsWholeSets(idx, cnt))
    return false;
  return guardCommand([&] {
    calcLayerGroupRect(idx, FLastUpdateRect);
    CLayerData& first = *getLayerData(idx);
    sRect U;
    findMaxVisRect(idx, cnt, true, U);
    auto R = std::make_unique<CLayerData>(idx, false);
    if (!R->createLayer(U.x1 - U.x0, U.y1 - U.y0, layerMngr->FMaxPreviewSize.x, LM_STD, ltRaster))
      return false;
    R->SetLayerParam(&layerMngr->layerParamTable()[LM_STD]);
    R->ViewPos = {-U.x0, -U.y0};
    R->viewSize = m_paperSize;
    R->title = first.title;
    R->setGroupLevel(first.groupLevel);
    R->setVisible(true);
    if (const SLayerParam* p = getLayerParam(first.GetMode())) R->imageTC->FillAll(p->bg.u32());
    // Effective opacities through the group levels; the levels up to the first member's start full.
    std::vector<std::array<int32_t, 3>> tbl(size_t(std::max(first.groupLevel, 0)) + 1, {0, 0, 255});
    for (int32_t i = idx; i < idx + cnt; ++i) {
      CLayerData& M = *getLayerData(i);
      const uint8_t a = updtGrpLyrTbl(i, tbl);
      if (!M.Visible() || M.layerType() != ltRaster) continue;
      const uint8_t keep = M.FOpacity;
      M.FOpacity = a;
      const bool ok = R->mixWithEx(M, {R->ViewPos.x - M.ViewPos.x, R->ViewPos.y - M.ViewPos.y},
                                   int32_t(FLayerBindVersion), wholeBoxOf(M));
      M.FOpacity = keep;
      if (!ok) return false;
    }
    R->updateMipmapCaches(true);
    R->updatePreview();
    const int32_t n = getLayerCount(), oldId = layerMngr->index2id(idx);
    const bool rc = undo && recording();
    if (rc &&
        !eventRecorder->pushEventGroupData2(kLayerGroupBind, uint16_t(idx), uint16_t(cnt),
                                            (uint32_t(n) << 16) | uint32_t(first.groupLevel & 0xFFFF), 0))
      return false;
    auto list = std::make_unique<TUndoLayerList>();
    for (int32_t k = idx + cnt - 1; k >= idx; --k) list->insert(list->begin(), layerMngr->popAt(k).release());
    CLayerData* merged = R.get();
    layerMngr->insertLayer(idx, std::move(R));
    bool kept = !(undo && isUsingNewUndo());
    if (!kept) {
      CUndoHeld obj = holdUndoLayerList(list.get()), data;
      TUndoLayerList* raw = list.release();
      kept = pushUndo(obj, udcnComplexBindLayerGroup, idx, cnt, n, oldId, data);
      if (!kept) {  // everything goes back; the event with it
        obj.detach();
        list.reset(raw);
        (void)layerMngr->popAt(layerMngr->findLayer(merged->uniqueID));
        for (size_t k = 0; k < list->size(); ++k) layerMngr->insertAt(idx + int32_t(k), (*list)[k]);
        list->clear();
        if (rc) eventRecorder->removeLastEvent();
        layerMngr->renumberIndex();
        return false;
      }
    } else {
      for (CLayerData* l : *list) delete l;
    }
    reactivate(flow, idx);
    return true;
  });
}

bool TPaper::eventGroupDelLayers(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo) {
  // The count is clamped to the list and at least one layer stays.
  // Half a set taken out would leave its other entry unpaired.
  if (!isIndexValid(idx) || cnt < 1 || int64_t(idx) + cnt > getLayerCount() || cnt >= getLayerCount() ||
      !layerMngr->holdsWholeSets(idx, cnt))
    return false;
  return guardCommand([&] {
    calcLayerGroupRect(idx, FLastUpdateRect);
    const int32_t n = getLayerCount();
    const bool rc = undo && recording();
    if (rc && !eventRecorder->pushEventGroupData2(
                  kLayerGroupDelLayers, uint16_t(idx), uint16_t(cnt),
                  (uint32_t(n) << 16) | uint32_t(getLayerData(idx)->groupLevel & 0xFFFF), 0))
      return false;
    const int32_t wasActive = ActiveLayer();
    auto list = std::make_unique<TUndoLayerList>();
    for (int32_t k = 0; k < cnt; ++k) list->push_back(layerMngr->popAt(idx).release());
    layerMngr->chkCurIndex();
    layerMngr->renumberIndex();
    const int32_t act = idx > 0 ? idx - 1 : 0;
    if (undo && isUsingNewUndo()) {
      CUndoHeld obj = holdUndoLayerList(list.get()), data;
      TUndoLayerList* raw = list.release();
      const intptr_t n3 = (intptr_t(layerMngr->index2id(act)) << 16) | act;
      if (!pushUndo(obj, udcnComplexDelGroupLayers, idx, cnt, n, n3, data)) {
        obj.detach();
        list.reset(raw);
        for (size_t k = 0; k < list->size(); ++k) layerMngr->insertAt(idx + int32_t(k), (*list)[k]);
        list->clear();
        layerMngr->renumberIndex();
        layerMngr->setCurIndex(wasActive);
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    } else {
      for (CLayerData* l : *list) delete l;
    }
    reactivate(flow, act);
    return true;
  });
}

// ---- the older layer groups ------------------------------------------------------------------
void TPaper::ungroupAllLayers() {
  // Row g holds the own opacity of the last entry met at group level g; an entry's
  // effective opacity is its own times those of the rows below its level.
  std::vector<uint32_t> rowOpacity;
  const int32_t n = layerMngr->getLayerCount();
  for (int32_t i = 0; i < n; ++i) {
    CLayerData* ld = layerMngr->getLayer(i);
    const int32_t g = std::max(ld->groupLevel, 0);
    if (int32_t(rowOpacity.size()) <= g) rowOpacity.resize(size_t(g) + 1, 255);
    const uint32_t own = ld->Opacity();
    rowOpacity[size_t(g)] = own;
    uint32_t a = own;
    for (int32_t row = g - 1; row >= 0; --row) a = combineOpacity(a, rowOpacity[size_t(row)]);
    if (a != own) EventLayerTrans(i, uint8_t(a), true);
  }
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    for (int32_t k = layerMngr->getLayer(i)->groupLevel; k > 0; --k)
      if (!eventLayerGroup(FFlowImage.get(), i, false, true)) break;
  }
}

}  // namespace zv
