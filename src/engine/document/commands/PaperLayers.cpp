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
#include "document/units/LayerListUnits.h"
#include "document/units/LayerPropertyUnits.h"
#include "document/units/LayerStructureUnits.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/exUtils.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

const char* const kLayerOutOfMemoryText = "Not enough memory to do this properly";

// Leaves out both entries of a set, and orgEventLayerCopy refuses such entries by it.
bool isPaintable(const CLayerData& l) {
  return l.layerType() == ltRaster || l.layerType() == ltText;
}

}  // namespace

// ---- content rectangles --------------------------------------------------------------------
sRect TPaper::layerContentRect(int32_t idx) const {
  // The empty rectangle is the answer for a bad index, for a set's entries and for a raster layer
  // in which findRect finds nothing.
  sRect r{0, 0, 0, 0};
  if (!layerMngr->chkIndex(idx)) return r;
  const CLayerData& l = *layerMngr->getLayer(idx);
  if (l.layerType() == ltText) return boxToRect(l.FTextBox);
  if (l.layerType() != ltRaster) return r;
  if (!l.findRect(r)) return {0, 0, 0, 0};
  // Turns image coordinates into paper coordinates: content starting at 50 in a layer with a
  // ViewPos.x of 20 starts at 30 on the paper. A text box is returned above without this shift.
  offsetRect(r, -l.ViewPos.x, -l.ViewPos.y);
  return r;
}

sRect TPaper::layerClipGroupRect(int32_t idx) const {
  sRect acc{0, 0, 0, 0};
  bool first = true;
  if (!layerMngr->chkIndex(idx)) return acc;
  growByRect(acc, first, layerContentRect(idx));
  const int32_t n = layerMngr->countClipMember(idx);
  int32_t i = idx + 1;
  // A set among the members counts as one: its members are reached through its end entry.
  if (layerMngr->getLayer(idx)->layerType() == ltSetBegin) i = layerMngr->setEndOf(idx) + 1;
  // k counts members while i walks list entries, and the two part at a set. With the base at 2,
  // two members and a set from 3 to 6, the first pass takes in entries 3 to 6 and leaves i at 6,
  // so the second pass looks at 7.
  for (int32_t k = 0; k < n && layerMngr->chkIndex(i); ++k, ++i) {
    if (layerMngr->getLayer(i)->layerType() == ltSetBegin) {
      const int32_t e = layerMngr->setEndOf(i);
      for (int32_t j = i; j <= e; ++j) growByRect(acc, first, layerContentRect(j));
      i = e;
    } else {
      growByRect(acc, first, layerContentRect(i));
    }
  }
  return acc;
}

// ---- enabling tests ------------------------------------------------------------------------
bool TPaper::CanLayerAdd(int32_t chklm) const {
  if (!layerMngr || !layerMngr->canAddLayer()) return false;
  // A negative value means there is no blend mode to check, as when orgEventLayerCopy passes -1.
  return chklm < 0 || chklm <= int32_t(LM_PASSTHROUGH);
}

// Counts the entries a delete would take and allows it only if at least one would remain. The walk
// runs from the top down, so a set is met at its end entry first.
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
      // A selected set counts with both its entries and everything between: from 2 to 5 that is 4.
      // The walk then goes on at 1, so members selected inside a set add nothing of their own. The
      // lower bound of 0 keeps the count within the list if no begin entry is found.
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
  // When the add was to be undoable the whole undo history goes, not just one record; otherwise
  // the history is kept.
  if (undo) disposeUndoAll();
}

// Called with the new layer already at idx, and needs a neighbour on each side, so it does nothing
// at either end of the list. The layer takes the level above it only where the level rises: 0
// below and 1 above gives 1, while 1 and 1 returns false and leaves the layer's level as it is.
bool TPaper::chgGroupLevelOnInsertLayer(int32_t idx) {
  if (!layerMngr->chkIndex(idx - 1) || !layerMngr->chkIndex(idx + 1)) return false;
  const int32_t below = layerMngr->getLayer(idx - 1)->groupLevel;
  const int32_t above = layerMngr->getLayer(idx + 1)->groupLevel;
  if (below >= above) return false;
  layerMngr->getLayer(idx)->setGroupLevel(above);
  return true;
}

// form: the unit's (plain, filled, fast, fast filled).
bool TPaper::addLayerCommon(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                            bool vis, bool undo, uint8_t form, uint32_t col, const std::string* caption) {
  SDocFacets d = facets();
  // The request is filled in inside the guard because copying the caption can run out of memory.
  return guardCommand([&] {
    SLayerAdd a;
    a.flow = flow;
    a.index = idx;
    a.width = w;
    a.height = h;
    a.mode = lm;
    a.opacity = trans;
    a.visible = vis;
    a.form = SLayerAdd::eForm(form);
    a.color = col;
    // With a null caption the request keeps the one it was constructed with.
    if (caption) a.caption = *caption;
    return a.run(d, undo);
  });
}

bool TPaper::eventLayerAdd(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                           bool vis, bool undo) {
  return addLayerCommon(flow, idx, w, h, lm, trans, vis, undo, SLayerAdd::plain, 0, nullptr);
}

namespace {
// Just above the active entry; on the end entry of an open set, inside it at the top.
int32_t indexAboveActive(const CLayerMngr& L) {
  // With the active entry at 4 the new layer goes to 5. On the end entry of an open set at 4 it
  // goes to 4, which pushes the end entry to 5 and so keeps the layer inside the set.
  const int32_t a = L.getCurIndex();
  if (L.chkIndex(a)) {
    const CLayerData& l = *L.getLayer(a);
    if (l.layerType() == ltSetEnd && l.FIsExpand) return a;
  }
  return a + 1;
}
}  // namespace

// Fills in the defaults for a new layer: the paper's size, full opacity and visible.
bool TPaper::eventLayerAdd(TFlowImage* flow, TLayerMode lm, bool undo) {
  return eventLayerAdd(flow, indexAboveActive(*layerMngr), m_paperSize.x, m_paperSize.y, lm, 255, true, undo);
}

bool TPaper::eventLayerAddEx(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm,
                             uint8_t trans, uint32_t col, const std::string& str, bool vis, bool undo) {
  return addLayerCommon(flow, idx, w, h, lm, trans, vis, undo, SLayerAdd::filled, col, &str);
}

bool TPaper::eventLayerAddFast(TFlowImage* AFlow, int32_t AIndex, int32_t AWidth, int32_t AHeight,
                               TLayerMode AMode, uint8_t AOpacity, bool AVisible, bool AUndo) {
  return addLayerCommon(AFlow, AIndex, AWidth, AHeight, AMode, AOpacity, AVisible, AUndo, SLayerAdd::fast, 0,
                        nullptr);
}

bool TPaper::eventLayerAddFast(TFlowImage* AFlow, TLayerMode AMode, bool AUndo) {
  return eventLayerAddFast(AFlow, indexAboveActive(*layerMngr), m_paperSize.x, m_paperSize.y, AMode, 255,
                           true, AUndo);
}

bool TPaper::eventLayerAddFastEx(TFlowImage* AFlow, int32_t AIndex, int32_t AWidth, int32_t AHeight,
                                 TLayerMode AMode, uint8_t AOpacity, uint32_t AInitColor,
                                 const std::string& ACaption, bool AVisible, bool AUndo) {
  return addLayerCommon(AFlow, AIndex, AWidth, AHeight, AMode, AOpacity, AVisible, AUndo,
                        SLayerAdd::fastFilled, AInitColor, &ACaption);
}

// Puts a layer on top of the list, and offers the caller no undo. Returns false if the mode isn't
// allowed or the layer couldn't be created.
bool TPaper::orgEventLayerAdd(TFlowImage* flow, TLayerMode lm) {
  if (!CanLayerAdd(int32_t(lm))) return false;
  const int32_t r = CreateLayer(MaxLayerIndex() + 1, lm, 255, true);
  if (!layerMngr->chkIndex(r)) return false;
  layerMngr->setDefaultCaption(r, 1);
  // The new layer has to become active first, since the clear below works on the active layer.
  EventLayerActive(flow, MaxLayerIndex(), emLayerImage);
  EventLayerClear(flow, ActiveLayer(), false);
  return true;
}

// ---- delete ----------------------------------------------------------------------------------
bool TPaper::EventLayerDelete(TFlowImage* flow, int32_t index, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerDeleteUnit{flow, index}.run(d, undo); });
}

bool TPaper::doLayerDelete(TFlowImage* flow, int32_t idx, bool undo) {
  // A set end stands for its whole set and a group head for its group.
  if (!layerMngr->chkIndex(idx)) return false;
  // The set test comes before the group test, so a set's end entry goes to the set delete even if
  // it also heads a group.
  if (layerMngr->getLayer(idx)->layerType() == ltSetEnd) return eventLayersetDelete(idx, undo);
  if (layerMngr->countGroupMember(idx, true) > 0) return eventLayerGroupDelete(flow, idx, undo);
  return EventLayerDelete(flow, idx, undo);
}

// ---- copy ------------------------------------------------------------------------------------
bool TPaper::eventLayerCopy(TFlowImage* flow, int32_t index, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerDuplicateUnit{flow, index}.run(d, undo); });
}

// Ignores the index it is given: the source is the active layer, which must be raster or text, and
// the copy goes to the top of the list.
bool TPaper::orgEventLayerCopy(TFlowImage* flow, int32_t /*index*/) {
  if (!CanLayerAdd(-1)) return false;
  const int32_t a = ActiveLayer();
  if (!layerMngr->chkIndex(a) || !isPaintable(*layerMngr->getLayer(a))) return false;
  const int32_t r = CreateLayer(MaxLayerIndex() + 1, layerMngr->getLayer(a)->GetMode(), 255, true);
  if (!layerMngr->chkIndex(r)) return false;
  // A copy short of a block or a level goes again: the replay stops there rather than go
  // on from a picture with holes.
  try {
    // The watch must exist before the copy starts, as it can report only shortfalls that happen
    // while it is there. A copy that returns true but ran short is then still turned into an
    // exception.
    const CShortfallWatch watch;
    if (!CopyLayer(a, r)) throw std::bad_alloc();
    watch.throwIfSeen();
  } catch (...) {
    // Takes the unfinished layer out again before the error goes on, so the list doesn't keep a
    // partial copy.
    DeleteLayer(r);
    throw;
  }
  FLastUpdateRect = layerContentRect(r);
  EventLayerActive(flow, MaxLayerIndex(), emLayerImage);
  return true;
}

// ---- move one entry --------------------------------------------------------------------------
bool TPaper::EventLayerInsert(TFlowImage* flow, int32_t src, int32_t dst, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMoveUnit{flow, src, dst}.run(d, undo); });
}

// ---- rename ----------------------------------------------------------------------------------
bool TPaper::eventLayerName(TFlowImage* flow, int32_t idx, const std::string& name, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerNameUnit{idx, name, flow}.run(d, undo); });
}

// ---- the selection of several layers ---------------------------------------------------------
bool TPaper::SelectedLayer(int32_t AIndex) const {
  return std::find(FSelectedLayerIndexList.begin(), FSelectedLayerIndexList.end(), AIndex) !=
         FSelectedLayerIndexList.end();
}

// Adds to the end of the list, so the list keeps the order of selecting, not that of the layers. A
// set's begin entry never gets in here: its end entry stands for the set. The edit mode switches
// to the layer image only when an entry is really added.
void TPaper::selectLayer(int32_t AIndex) {
  if (!layerMngr->chkIndex(AIndex) || SelectedLayer(AIndex)) return;
  if (layerMngr->getLayer(AIndex)->layerType() == ltSetBegin) return;
  writeEditMode(emLayerImage);
  FSelectedLayerIndexList.push_back(AIndex);
}

// Both ends are included and may come in either order. Entries that selectLayer refuses are passed
// over without stopping the rest.
void TPaper::selectLayers(int32_t ABeginIndex, int32_t AEndIndex) {
  if (AEndIndex < ABeginIndex) std::swap(ABeginIndex, AEndIndex);
  for (int32_t i = ABeginIndex; i <= AEndIndex; ++i) selectLayer(i);
}

// The active layer can't be taken out of the selection; asking for it does nothing.
void TPaper::deselectLayer(int32_t AIndex) {
  if (AIndex == ActiveLayer()) return;
  auto& v = FSelectedLayerIndexList;
  v.erase(std::remove(v.begin(), v.end(), AIndex), v.end());
}

// Leaves exactly one entry in the list, without checking its index; the queries below check each
// index before reading a layer.
void TPaper::deselectLayersExceptActive() {
  FSelectedLayerIndexList.clear();
  FSelectedLayerIndexList.push_back(ActiveLayer());
}

// One valid entry that isn't raster is enough to refuse. Bad indices are passed over, so an empty
// list gives true, as it does in the two queries below.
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

// A layer counts as locked through its own lock or that of a set around it.
bool TPaper::SelectedLayersIsLocked() const {
  for (int32_t i : FSelectedLayerIndexList)
    if (layerMngr->chkIndex(i) && !layerMngr->getLayer(i)->Locked() && !layerMngr->isParentLayersetLocked(i))
      return false;
  return true;
}

// ADstIndex is the place to insert at, so it stands for the gap below that entry. With more than
// one layer selected the list decides; otherwise the active layer does.
bool TPaper::CanMoveSelectedLayers(int32_t ADstIndex) const {
  const auto& sel = FSelectedLayerIndexList;
  if (sel.size() > 1) {
    for (int32_t i : sel) {
      if (!layerMngr->chkIndex(i) || layerMngr->getLayer(i)->layerType() != ltSetEnd) continue;
      const int32_t b = layerMngr->setBeginOf(i);
      // A set can't move into itself: for a set from 3 to 6, destinations 4, 5 and 6 are refused,
      // while 3 and 7 pass this test.
      if (b + 1 <= ADstIndex && ADstIndex <= i) return false;
    }
    if (ADstIndex == 0 || ADstIndex == layerMngr->getMaxIndex()) return !SelectedLayer(ADstIndex);
    // A gap between two selected neighbours is refused: with 2 and 3 selected that is destination
    // 3. At 0 and at the top index, handled above, only the entry itself is looked at.
    return !(SelectedLayer(ADstIndex) && SelectedLayer(ADstIndex - 1));
  }
  const int32_t a = ActiveLayer();
  if (!layerMngr->chkIndex(a)) return true;
  const eLayerType t = layerMngr->getLayer(a)->layerType();
  // Both gaps next to the layer would leave it where it is: for a layer at 4, destinations 4 and 5
  // are refused and 3 and 6 are allowed.
  if (t == ltRaster || t == ltText) return !(a <= ADstIndex && ADstIndex <= a + 1);
  if (t == ltSetEnd) return layerMngr->CanMoveLayerset(ADstIndex, a);
  return true;
}

bool TPaper::ChangeLayersClipping(bool AClipping, bool AUndo) {
  return EventMultipleLayersClipping(FSelectedLayerIndexList, AClipping, AUndo);
}

// Drops bad indices and narrows the rest to 16 bits, keeping their order and any duplicates.
std::vector<uint16_t> TPaper::eventIndexList(const std::vector<int32_t>& l) const {
  std::vector<uint16_t> v;
  for (int32_t i : l)
    if (layerMngr->chkIndex(i)) v.push_back(uint16_t(i));
  return v;
}

// This and the three commands below share one unit: the tag picks the attribute and the last value
// is what each listed layer is to get, a number here and a switch in the others.
bool TPaper::EventMultipleLayersOpacity(const std::vector<int32_t>& AIndexList, uint8_t AOpacity,
                                        bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersAttributeUnit{SLayerListAttributeUndo::opacity, AIndexList, AOpacity}.run(d, AUndo); });
}

bool TPaper::EventMultipleLayersMaskProtect(const std::vector<int32_t>& AIndexList, bool AProtect,
                                            bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersAttributeUnit{SLayerListAttributeUndo::lockAlpha, AIndexList, AProtect}.run(d, AUndo); });
}

bool TPaper::EventMultipleLayersLocked(const std::vector<int32_t>& AIndexList, bool ALock, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersAttributeUnit{SLayerListAttributeUndo::lockEdit, AIndexList, ALock}.run(d, AUndo); });
}

bool TPaper::EventMultipleLayersClipping(const std::vector<int32_t>& AIndexList, bool AClipping, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersAttributeUnit{SLayerListAttributeUndo::clipped, AIndexList, AClipping}.run(d, AUndo); });
}

bool TPaper::eventLayerMaskProtected(int32_t idx, int32_t val, bool undo) {
  using U = CLayerLockAlphaUnit;
  SDocFacets d = facets();
  // A negative val toggles the lock, a positive one sets it and 0 clears it, so -1 flips whatever
  // the layer has now.
  return guardCommand([&] { return U{idx, val < 0 ? U::toggle : val > 0 ? U::on : U::off}.run(d, undo); });
}

}  // namespace zv
