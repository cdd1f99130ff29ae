// The layer-group commands: moving a layer into or out of a group, a group's visibility,
// moving, dissolving, merging and deleting a group, and the older ungrouping built on them.
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "document/units/LayerGroupUnits.h"

namespace zv {

bool TPaper::canGroup(int32_t idx, bool _in, bool mk) {
  return _in ? layerMngr->canGroupIn(idx, mk) : layerMngr->canGroupOut(idx, mk);
}

bool TPaper::eventLayerGroup(TFlowImage* flow, int32_t idx, bool _in, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerGroupLevelUnit{flow, idx, _in}.run(d, undo); });
}

bool TPaper::eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis, bool undo) {
  if (!layerMngr->chkIndex(idx) || getLayerData(idx)->Visible() == vis) return false;
  cnt = std::clamp(cnt, 1, getLayerCount() - idx);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerGroupVisibleUnit{idx, cnt, vis}.run(d, undo); });
}

bool TPaper::eventLayerGroupInsert(TFlowImage* flow, int32_t src, int32_t cnt, int32_t dst, bool undo) {
  if (!layerMngr->chkIndex(src)) return false;
  SDocFacets d = facets();
  return guardCommand([&] {
    // The checks read the group levels through a table they build, and would refuse
    // without a word where it found no memory.
    if (!layerMngr->initGroupAry(true)) throw std::bad_alloc();
    // A group may take in half a set (a set's begin entry can join a group); moving it
    // would part the set's entries.
    if (!layerMngr->canMoveLayers(dst, src, true, cnt) || !layerMngr->holdsWholeSets(src, cnt)) return false;
    return CLayerGroupInsertUnit{flow, src, cnt, dst}.run(d, undo);
  });
}

bool TPaper::eventLayerGroupDelete(TFlowImage* flow, int32_t idx, bool undo) {
  if (!layerMngr->chkIndex(idx)) return false;
  int32_t members = 0;
  // The checks need memory of their own: one that finds none refuses with a word.
  const bool deletable = guardCommand([&] {
    if (!layerMngr->initGroupAry(true)) throw std::bad_alloc();
    members = layerMngr->countGroupMember(idx, true);
    // A layer without members is a plain layer delete; a set's entry goes only with its
    // whole set.
    return members <= 0 ||
           (CanLayerDelete() && idx + members <= MaxLayerIndex() && !layerMngr->getLayer(idx)->isSetEntry());
  });
  if (!deletable) return false;
  if (members <= 0) return EventLayerDelete(flow, idx, undo);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerGroupDeleteUnit{flow, idx, members}.run(d, undo); });
}

bool TPaper::eventLayerGroupBind(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo) {
  // A recorded count may differ from the group's size, but never reaches past the list.
  // Nor may it take half a set into the merged layer, leaving the other entry unpaired.
  if (!layerMngr->chkIndex(idx) || cnt <= 1 || int64_t(idx) + cnt > getLayerCount() ||
      !layerMngr->holdsWholeSets(idx, cnt))
    return false;
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerGroupBindUnit{flow, idx, cnt}.run(d, undo); });
}

bool TPaper::eventGroupDelLayers(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo) {
  // The count is clamped to the list and at least one layer stays.
  // Half a set taken out would leave its other entry unpaired.
  if (!isIndexValid(idx) || cnt < 1 || int64_t(idx) + cnt > getLayerCount() || cnt >= getLayerCount() ||
      !layerMngr->holdsWholeSets(idx, cnt))
    return false;
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerGroupDelLayersUnit{flow, idx, cnt}.run(d, undo); });
}

}  // namespace zv
