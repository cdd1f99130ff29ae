// One layer at a time: add, delete, duplicate, move to another place in the list and
// rename; the selection of several layers with its queries and the commands that set
// one attribute on every selected layer.
//
// Every command here is one step for the user: it changes the document, pushes one
// undo record and, while recording, one event — or, when refused or failing, none of
// the three. So events are written only once the change has happened.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "pixels/exUtils.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

const char* const kLayerOutOfMemoryText = "Not enough memory to do this properly";

bool isPaintable(const CLayerData& l) {
  return l.layerType() == ltRaster || l.layerType() == ltText;
}

}  // namespace

// ---- content rectangles --------------------------------------------------------------------
sRect TPaper::layerContentRect(int32_t idx) const {
  sRect r{0, 0, 0, 0};
  if (!layerMngr->chkIndex(idx)) return r;
  const CLayerData& l = *layerMngr->getLayer(idx);
  if (l.layerType() == ltText) return boxToRect(l.FTextBox);
  if (l.layerType() != ltRaster) return r;
  if (!l.findRect(r)) return {0, 0, 0, 0};
  offsetRect(r, -l.ViewPos.x, -l.ViewPos.y);
  return r;
}

namespace {
bool emptyRect(const sRect& r) {
  return r.x1 <= r.x0 || r.y1 <= r.y0;
}
void addArea(sRect& acc, bool& first, const sRect& r) {
  if (emptyRect(r)) return;
  if (first) {
    acc = r;
    first = false;
  } else {
    unionRect(acc, r);
  }
}
}  // namespace

sRect TPaper::layerClipGroupRect(int32_t idx) const {
  sRect acc{0, 0, 0, 0};
  bool first = true;
  if (!layerMngr->chkIndex(idx)) return acc;
  addArea(acc, first, layerContentRect(idx));
  const int32_t n = layerMngr->countClipMember(idx);
  int32_t i = idx + 1;
  // A set among the members counts as one: its members are reached through its end entry.
  if (layerMngr->getLayer(idx)->layerType() == ltSetBegin) i = layerMngr->setEndOf(idx) + 1;
  for (int32_t k = 0; k < n && layerMngr->chkIndex(i); ++k, ++i) {
    if (layerMngr->getLayer(i)->layerType() == ltSetBegin) {
      const int32_t e = layerMngr->setEndOf(i);
      for (int32_t j = i; j <= e; ++j) addArea(acc, first, layerContentRect(j));
      i = e;
    } else {
      addArea(acc, first, layerContentRect(i));
    }
  }
  return acc;
}

// ---- enabling tests ------------------------------------------------------------------------
bool TPaper::CanLayerAdd(int32_t chklm) const {
  if (!layerMngr || !layerMngr->canAddLayer()) return false;
  return chklm < 0 || chklm <= int32_t(LM_PASSTHROUGH);
}

bool TPaper::CanLayerDelete() const {
  const int32_t n = layerMngr->getLayerCount();
  // With nothing selected the active entry is what a delete would take.
  std::vector<int32_t> sel = FSelectedLayerIndexList;
  if (sel.empty() && layerMngr->chkIndex(ActiveLayer())) sel.push_back(ActiveLayer());
  auto selected = [&](int32_t i) { return std::find(sel.begin(), sel.end(), i) != sel.end(); };
  int32_t count = 0;
  for (int32_t i = n - 1; i >= 0;) {
    const eLayerType t = layerMngr->getLayer(i)->layerType();
    if (t == ltSetEnd) {
      const int32_t b = std::max(layerMngr->setBeginOf(i), 0);
      if (selected(i)) count += i - b + 1;
      i = b - 1;
      continue;
    }
    if ((t == ltRaster || t == ltText) && selected(i)) ++count;
    --i;
  }
  return count < n;
}

// ---- add -------------------------------------------------------------------------------------
void TPaper::layerAddFailed(bool undo) {
  notice().showWarning(shownText(kLayerOutOfMemoryText));
  if (undo) disposeUndoAll();
}

bool TPaper::chgGroupLevelOnInsertLayer(int32_t idx) {
  if (!layerMngr->chkIndex(idx - 1) || !layerMngr->chkIndex(idx + 1)) return false;
  const int32_t below = layerMngr->getLayer(idx - 1)->groupLevel;
  const int32_t above = layerMngr->getLayer(idx + 1)->groupLevel;
  if (below >= above) return false;
  layerMngr->getLayer(idx)->setGroupLevel(above);
  return true;
}

// kind 0: base form, 1: Ex (filled with col, titled), 2: Fast, 3: FastEx.
bool TPaper::addLayerCommon(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                            bool vis, bool undo, int kind, uint32_t col, const std::string* caption) {
  if (!CanLayerAdd(int32_t(lm)) || idx < 0 || w <= 0 || h <= 0) return false;
  const int32_t activeBefore = ActiveLayer();
  const int32_t activeIdBefore = layerMngr->index2id(activeBefore);
  int32_t r = -1;
  try {
    r = CreateLayer(idx, w, h, lm, trans, vis);
  } catch (const std::bad_alloc&) {
    r = -1;
  }
  if (!layerMngr->chkIndex(r)) {
    layerAddFailed(undo);
    return false;
  }
  layerMngr->setDefaultCaption(r, 1);
  chgGroupLevelOnInsertLayer(r);
  CLayerData* ld = layerMngr->getLayer(r);
  const bool filled = kind == 1 || kind == 3;
  if (filled) {
    if (caption && !caption->empty()) ld->title = *caption;
    CBlockVMTC* img = ld->GetImage(0);
    if (img) {
      if (kind == 1) {
        img->fillImageAll(col);
        img->setAlphaAll(col >> 24);
      } else {
        img->FillAll(col);
      }
      img->shrinkMemory(true);
    }
  }
  // A refused undo record refuses the add: no layer, no event, and the name goes back.
  if (undo) {
    CUndoHeld none;
    if (!pushUndo(none, udcnComplexAddLayer, r, ld->uniqueID, activeBefore, activeIdBefore, none, -1,
                  kind == 3 ? int32_t(emLayerImage) : -1)) {
      DeleteLayer(r);
      --layerMngr->totalNum;
      layerMngr->setCurIndex(activeBefore);
      return false;
    }
  }
  if (filled) {
    ld->updateMipmapCaches(true);
    ld->updatePreview();
  }
  const bool fast = kind == 2 || kind == 3;
  EventLayerActive(fast ? nullptr : flow, r, emLayerImage);
  if (fast) {
    if (kind == 3) writeEditMode(emLayerImage);
    if (flow) flow->ClearFlowImage(getLayerParam(uint32_t(lm))->bg.u32());
  } else if (!filled) {
    EventLayerClear(flow, r, false);
  }
  if (filled) FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
  if (undo && recording()) {
    static constexpr uint8_t kCodes[4] = {0, 14, 176, 177};
    if (filled)
      eventRecorder->pushEventLayerCreateEx(kCodes[kind], uint16_t(r), w, h, uint8_t(lm), trans, col,
                                            titleToUtf16(caption ? *caption : std::string()), vis, false);
    else
      eventRecorder->pushEventLayerCreate(kCodes[kind], uint16_t(r), w, h, uint8_t(lm), trans, vis, false);
  }
  return true;
}

bool TPaper::eventLayerAdd(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                           bool vis, bool undo) {
  return addLayerCommon(flow, idx, w, h, lm, trans, vis, undo, 0, 0, nullptr);
}

namespace {
// Just above the active entry; on the end entry of an open set, inside it at the top.
int32_t indexAboveActive(const CLayerMngr& L) {
  const int32_t a = L.getCurIndex();
  if (L.chkIndex(a)) {
    const CLayerData& l = *L.getLayer(a);
    if (l.layerType() == ltSetEnd && l.FIsExpand) return a;
  }
  return a + 1;
}
}  // namespace

bool TPaper::eventLayerAdd(TFlowImage* flow, TLayerMode lm, bool undo) {
  return eventLayerAdd(flow, indexAboveActive(*layerMngr), m_paperSize.x, m_paperSize.y, lm, 255, true, undo);
}

bool TPaper::eventLayerAddEx(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm,
                             uint8_t trans, uint32_t col, const std::string& str, bool vis, bool undo) {
  return addLayerCommon(flow, idx, w, h, lm, trans, vis, undo, 1, col, &str);
}

bool TPaper::eventLayerAddFast(TFlowImage* AFlow, int32_t AIndex, int32_t AWidth, int32_t AHeight,
                               TLayerMode AMode, uint8_t AOpacity, bool AVisible, bool AUndo) {
  return addLayerCommon(AFlow, AIndex, AWidth, AHeight, AMode, AOpacity, AVisible, AUndo, 2, 0, nullptr);
}

bool TPaper::eventLayerAddFast(TFlowImage* AFlow, TLayerMode AMode, bool AUndo) {
  return eventLayerAddFast(AFlow, indexAboveActive(*layerMngr), m_paperSize.x, m_paperSize.y, AMode, 255,
                           true, AUndo);
}

bool TPaper::eventLayerAddFastEx(TFlowImage* AFlow, int32_t AIndex, int32_t AWidth, int32_t AHeight,
                                 TLayerMode AMode, uint8_t AOpacity, uint32_t AInitColor,
                                 const std::string& ACaption, bool AVisible, bool AUndo) {
  return addLayerCommon(AFlow, AIndex, AWidth, AHeight, AMode, AOpacity, AVisible, AUndo, 3, AInitColor,
                        &ACaption);
}

bool TPaper::orgEventLayerAdd(TFlowImage* flow, TLayerMode lm) {
  if (!CanLayerAdd(int32_t(lm))) return false;
  const int32_t r = CreateLayer(MaxLayerIndex() + 1, lm, 255, true);
  if (!layerMngr->chkIndex(r)) return false;
  layerMngr->setDefaultCaption(r, 1);
  EventLayerActive(flow, MaxLayerIndex(), emLayerImage);
  EventLayerClear(flow, ActiveLayer(), false);
  return true;
}

// ---- delete ----------------------------------------------------------------------------------
bool TPaper::EventLayerDelete(TFlowImage* flow, int32_t index, bool undo) {
  if (!layerMngr->chkIndex(index) || !CanLayerDelete() || layerMngr->getLayerCount() < 2) return false;
  CLayerData* ld = layerMngr->getLayer(index);
  // One half of a set alone would leave the other unpaired: sets go as a whole.
  if (!isPaintable(*ld)) return false;
  FLastUpdateRect = layerClipGroupRect(index);
  // A refused undo record refuses the delete, as every recorded command is all or nothing.
  if (undo) {
    CUndoHeld none;
    if (!pushUndo(none, udcnComplexDelLayer, index, ld->uniqueID, layerMngr->index2id(ActiveLayer()), 0,
                  rectToBox(FLastUpdateRect), none))
      return false;
    // The event goes out while the entry is still in the list: the player sets the target
    // it carries before it deletes, so the active index must be the one the delete starts
    // from, or the list's own correction after the removal lands somewhere else on replay.
    if (recording()) eventRecorder->pushEventLayerCmd(uint16_t(index), uint16_t(index), kLayerDelete);
    (void)layerMngr->removeAt(index).release();  // the record holds it
  } else {
    DeleteLayer(index);
  }
  EventLayerActive(flow, layerMngr->getCurIndex(), emLayerImage);
  return true;
}

bool TPaper::doLayerDelete(TFlowImage* flow, int32_t idx, bool undo) {
  // A set end stands for its whole set and a group head for its group.
  if (!layerMngr->chkIndex(idx)) return false;
  if (layerMngr->getLayer(idx)->layerType() == ltSetEnd) return eventLayersetDelete(idx, undo);
  if (layerMngr->countGroupMember(idx, true) > 0) return eventLayerGroupDelete(flow, idx, undo);
  return EventLayerDelete(flow, idx, undo);
}

// ---- copy ------------------------------------------------------------------------------------
bool TPaper::eventLayerCopy(TFlowImage* flow, int32_t index, bool undo) {
  if (!CanLayerAdd(-1) || !layerMngr->chkIndex(index)) return false;
  CLayerData* src = layerMngr->getLayer(index);
  if (!isPaintable(*src)) return false;
  const sRect area = layerContentRect(index);
  const sSize s = src->imageSize();
  int32_t r = -1;
  try {
    r = CreateLayer(index + 1, s.x, s.y, src->GetMode(), src->layerType(), 255, true);
    if (r >= 0 && !CopyLayer(index, r)) {
      DeleteLayer(r);
      r = -1;
    }
  } catch (const std::bad_alloc&) {
    if (r >= 0) DeleteLayer(r);
    r = -1;
  }
  if (!layerMngr->chkIndex(r)) {
    layerAddFailed(undo);
    return false;
  }
  FLastUpdateRect = area;
  if (undo) {
    CUndoHeld none;
    pushUndo(none, udcnComplexDupLayer, r, layerMngr->index2id(r), index, src->uniqueID, none);
  }
  EventLayerActive(flow, r, emLayerImage);
  if (undo && recording())
    eventRecorder->pushEventLayerCmd(uint16_t(index), uint16_t(index), kLayerDuplicate);
  return true;
}

bool TPaper::orgEventLayerCopy(TFlowImage* flow, int32_t /*index*/) {
  if (!CanLayerAdd(-1)) return false;
  const int32_t a = ActiveLayer();
  if (!layerMngr->chkIndex(a) || !isPaintable(*layerMngr->getLayer(a))) return false;
  const int32_t r = CreateLayer(MaxLayerIndex() + 1, layerMngr->getLayer(a)->GetMode(), 255, true);
  if (!layerMngr->chkIndex(r)) return false;
  CopyLayer(a, r);
  FLastUpdateRect = layerContentRect(r);
  EventLayerActive(flow, MaxLayerIndex(), emLayerImage);
  return true;
}

// ---- move one entry --------------------------------------------------------------------------
bool TPaper::EventLayerInsert(TFlowImage* flow, int32_t src, int32_t dst, bool undo) {
  if (!CanLayerAdd(-1) || !layerMngr->chkIndex(src)) return false;
  // A move onto itself changes nothing: refused quietly, the history stays.
  dst = std::clamp(dst, 0, layerMngr->getMaxIndex());
  if (dst == src) return false;
  CLayerData* ld = layerMngr->getLayer(src);
  // A set entry alone would tear its set apart; sets move through the set commands.
  if (!isPaintable(*ld)) return false;
  bool first = true;
  sRect area{0, 0, 0, 0};
  addArea(area, first, layerClipGroupRect(src));
  const sRect own = layerContentRect(dst);
  if (!emptyRect(own)) {
    const sRect g = layerClipGroupRect(dst);
    // Only the members' part: the destination's own content does not change.
    if (layerMngr->countClipMember(dst) > 0) addArea(area, first, g);
  }
  const int32_t id = ld->uniqueID;
  const int32_t at = layerMngr->moveLayer(dst, src);
  if (at < 0) {
    layerAddFailed(undo);
    return false;
  }
  if (!emptyRect(layerContentRect(at))) addArea(area, first, layerClipGroupRect(at));
  FLastUpdateRect = area;
  if (undo) {
    CUndoHeld none;
    pushUndo(none, udcnComplexMoveLayer, src, at, id, 0, none);
  }
  EventLayerActive(flow, at, emLayerImage);
  if (undo && recording()) eventRecorder->pushEventLayerCmd(uint16_t(src), uint16_t(dst), kLayerInsert);
  return true;
}

// ---- rename ----------------------------------------------------------------------------------
bool TPaper::eventLayerName(TFlowImage* flow, int32_t idx, const std::string& name, bool undo) {
  if (!layerMngr->chkIndex(idx)) return false;
  CLayerData* ld = layerMngr->getLayer(idx);
  const std::u16string name16 = titleToUtf16(name);
  bool pushed = false;
  if (undo) {
    char16_t* oldCopy = allocWideString(ld->undoTitle().c_str());
    char16_t* newCopy = allocWideString(name16.c_str());
    CUndoHeld obj = CUndoHeld::ref<IUndoLayer>(ld), none;
    if (oldCopy && newCopy)
      pushed =
          undoMngrEx && undoMngrEx->pushUndo(obj, udcnValueLayerName, intptr_t(oldCopy), intptr_t(newCopy), 0,
                                             0, int32_t(FEditMode), int32_t(FEditMode), none);
    if (!pushed) {
      freeMem(oldCopy);
      freeMem(newCopy);
      disposeUndoAll();
    }
  }
  ld->title = name;
  EventLayerActive(flow, idx, emLayerImage);
  if (undo && recording()) eventRecorder->pushEventLayerName(uint16_t(idx), name16);
  return true;
}

// ---- the selection of several layers ---------------------------------------------------------
bool TPaper::SelectedLayer(int32_t AIndex) const {
  return std::find(FSelectedLayerIndexList.begin(), FSelectedLayerIndexList.end(), AIndex) !=
         FSelectedLayerIndexList.end();
}

void TPaper::selectLayer(int32_t AIndex) {
  if (!layerMngr->chkIndex(AIndex) || SelectedLayer(AIndex)) return;
  if (layerMngr->getLayer(AIndex)->layerType() == ltSetBegin) return;
  writeEditMode(emLayerImage);
  FSelectedLayerIndexList.push_back(AIndex);
}

void TPaper::selectLayers(int32_t ABeginIndex, int32_t AEndIndex) {
  if (AEndIndex < ABeginIndex) std::swap(ABeginIndex, AEndIndex);
  for (int32_t i = ABeginIndex; i <= AEndIndex; ++i) selectLayer(i);
}

void TPaper::deselectLayer(int32_t AIndex) {
  if (AIndex == ActiveLayer()) return;
  auto& v = FSelectedLayerIndexList;
  v.erase(std::remove(v.begin(), v.end(), AIndex), v.end());
}

void TPaper::deselectLayersExceptActive() {
  FSelectedLayerIndexList.clear();
  FSelectedLayerIndexList.push_back(ActiveLayer());
}

bool TPaper::CanSelectedLayersMaskProtect() const {
  for (int32_t i : FSelectedLayerIndexList)
    if (layerMngr->chkIndex(i) && layerMngr->getLayer(i)->layerType() != ltRaster) return false;
  return true;
}

bool TPaper::SelectedLayersIsCliped() const {
  for (int32_t i : FSelectedLayerIndexList)
    if (layerMngr->chkIndex(i) && !layerMngr->getLayer(i)->isClipped()) return false;
  return true;
}

bool TPaper::SelectedLayersIsLocked() const {
  for (int32_t i : FSelectedLayerIndexList)
    if (layerMngr->chkIndex(i) && !layerMngr->getLayer(i)->Locked() && !layerMngr->isParentLayersetLocked(i))
      return false;
  return true;
}

bool TPaper::CanMoveSelectedLayers(int32_t ADstIndex) const {
  const auto& sel = FSelectedLayerIndexList;
  if (sel.size() > 1) {
    for (int32_t i : sel) {
      if (!layerMngr->chkIndex(i) || layerMngr->getLayer(i)->layerType() != ltSetEnd) continue;
      const int32_t b = layerMngr->setBeginOf(i);
      if (b + 1 <= ADstIndex && ADstIndex <= i) return false;
    }
    if (ADstIndex == 0 || ADstIndex == layerMngr->getMaxIndex()) return !SelectedLayer(ADstIndex);
    return !(SelectedLayer(ADstIndex) && SelectedLayer(ADstIndex - 1));
  }
  const int32_t a = ActiveLayer();
  if (!layerMngr->chkIndex(a)) return true;
  const eLayerType t = layerMngr->getLayer(a)->layerType();
  if (t == ltRaster || t == ltText) return !(a <= ADstIndex && ADstIndex <= a + 1);
  if (t == ltSetEnd) return layerMngr->CanMoveLayerset(ADstIndex, a);
  return true;
}

bool TPaper::ChangeLayersClipping(bool AClipping, bool AUndo) {
  return EventMultipleLayersClipping(FSelectedLayerIndexList, AClipping, AUndo);
}

std::vector<uint16_t> TPaper::eventIndexList(const std::vector<int32_t>& l) const {
  std::vector<uint16_t> v;
  for (int32_t i : l)
    if (layerMngr->chkIndex(i)) v.push_back(uint16_t(i));
  return v;
}

namespace {
bool listed(const std::vector<int32_t>& l, int32_t i) {
  return std::find(l.begin(), l.end(), i) != l.end();
}
}  // namespace

bool TPaper::EventMultipleLayersOpacity(const std::vector<int32_t>& AIndexList, uint8_t AOpacity,
                                        bool AUndo) {
  // The old values are all read before any is written: a set entry's setter writes its pair too.
  auto old = std::make_unique<std::vector<uint8_t>>();
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) old->push_back(layerMngr->getLayer(i)->Opacity());
  bool first = true;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    if (!listed(AIndexList, i)) continue;
    layerMngr->getLayer(i)->setOpacity(AOpacity);
    addArea(FLastUpdateRect, first, layerContentRect(i));
  }
  if (!AUndo) return true;
  CUndoHeld obj = CUndoHeld::own(old.release()), none;
  const bool ok =
      pushUndo(obj, udcnComplexOpacity, ActiveLayer(), AOpacity, 0, 0, rectToBox(FLastUpdateRect), none);
  if (recording())
    eventRecorder->pushEventLayersCmd(kLayersOpacity, uint16_t(ActiveLayer()), eventIndexList(AIndexList),
                                      AOpacity);
  return ok;
}

bool TPaper::EventMultipleLayersMaskProtect(const std::vector<int32_t>& AIndexList, bool AProtect,
                                            bool AUndo) {
  auto old = std::make_unique<std::vector<bool>>();
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) old->push_back(layerMngr->getLayer(i)->MaskProtected());
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    CLayerData* l = layerMngr->getLayer(i);
    if (listed(AIndexList, i) && l->layerType() == ltRaster) l->setMaskProtected(AProtect);
  }
  bool ok = true;
  if (AUndo) {
    CUndoHeld obj = CUndoHeld::own(old.release()), none;
    ok = pushUndo(obj, udcnComplexMaskprotect, ActiveLayer(), AProtect, 0, 0, sBox{0, 0, 0, 0}, none);
    if (recording())
      eventRecorder->pushEventLayersCmd(kLayersProtectAlpha, uint16_t(ActiveLayer()),
                                        eventIndexList(AIndexList), AProtect);
  }
  if (TStroke* s = getActiveStroke(); s && getActiveLayerData())
    s->switchMaskProtection(getActiveLayerData()->MaskProtected(), true);
  return ok;
}

bool TPaper::EventMultipleLayersLocked(const std::vector<int32_t>& AIndexList, bool ALock, bool AUndo) {
  auto old = std::make_unique<std::vector<bool>>();
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    CLayerData* l = layerMngr->getLayer(i);
    old->push_back(l->Locked());
    if (listed(AIndexList, i)) l->writeLocked(ALock);
  }
  if (!AUndo) return true;
  CUndoHeld obj = CUndoHeld::own(old.release()), none;
  const bool ok = pushUndo(obj, udcnComplexLockLayers, ActiveLayer(), ALock, 0, 0, sBox{0, 0, 0, 0}, none);
  if (recording())
    eventRecorder->pushEventLayersCmd(kLayersLock, uint16_t(ActiveLayer()), eventIndexList(AIndexList),
                                      ALock);
  return ok;
}

bool TPaper::EventMultipleLayersClipping(const std::vector<int32_t>& AIndexList, bool AClipping, bool AUndo) {
  auto old = std::make_unique<std::vector<bool>>();
  const int32_t n = layerMngr->getLayerCount();
  for (int32_t i = 0; i < n; ++i) old->push_back(layerMngr->getLayer(i)->isClipped());
  bool first = true;
  auto gather = [&](int32_t idx) {
    for (int32_t k = layerMngr->countClipMember(idx); k >= 0; --k) {
      const int32_t j = idx + k;
      if (!layerMngr->chkIndex(j)) continue;
      addArea(FLastUpdateRect, first, layerContentRect(j));
    }
  };
  if (AClipping) {
    for (int32_t i = 0; i < n; ++i)
      if (listed(AIndexList, i)) {
        gather(i);
        layerMngr->getLayer(i)->ChangeUnderLyrClip(true);
      }
  } else {
    for (int32_t i = 0; i < n; ++i)
      if (listed(AIndexList, i)) layerMngr->getLayer(i)->ChangeUnderLyrClip(false);
    for (int32_t i = 0; i < n; ++i)
      if (listed(AIndexList, i)) gather(i);
  }
  if (!AUndo) return true;
  CUndoHeld obj = CUndoHeld::own(old.release()), none;
  const bool ok = pushUndo(obj, udcnComplexClippingLayers, ActiveLayer(), AClipping, 0, 0,
                           rectToBox(FLastUpdateRect), none);
  if (recording())
    eventRecorder->pushEventLayersCmd(kLayersClipping, uint16_t(ActiveLayer()), eventIndexList(AIndexList),
                                      AClipping);
  return ok;
}

bool TPaper::eventLayerMaskProtected(int32_t idx, int32_t val, bool undo) {
  if (idx < 0) idx = ActiveLayer();
  if (!layerMngr->chkIndex(idx)) return false;
  CLayerData* ld = layerMngr->getLayer(idx);
  const bool flag = val < 0 ? !ld->MaskProtected() : val > 0;
  if (undo) pushUndo(ld, flag ? 1 : 0, 0, udcnValueLayerMaskProtected);
  ld->setMaskProtected(flag);
  if (TStroke* s = getActiveStroke()) s->switchMaskProtection(flag, true);
  m_ownerDW->updateLayerView();
  if (undo && recording()) eventRecorder->pushEventLayerMaskProtected(uint16_t(idx), flag);
  return true;
}

}  // namespace zv
