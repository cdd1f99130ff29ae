#include "document/units/LayerMergeUnits.h"

#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/undo/undoRecordUtil.h"
#include "events/evntRecorder.h"
#include "document/PaperGeometry.h"
#include "pixels/ShortfallWatch.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

CLayerMngr* mergeListOf(SUndoUnitTarget& t) {
  return dynamic_cast<CLayerMngr*>(t.layers);
}

sBox mergedEntryBox(const CLayerMngr& L, int32_t i) {
  return L.chkIndex(i) ? undorec::wholeBox(L.getLayer(i)) : sBox{};
}

int32_t placeInList(const CLayerMngr& L, const CLayerData* ld) {
  for (int32_t i = 0; i < L.getLayerCount(); ++i)
    if (L.getLayer(i) == ld) return i;
  return -1;
}

uint64_t heldLayerBytes(const CLayerData* l) {
  return l ? l->calcMemSize() : 0;
}

bool recordMergeLayerPacket(CEventRecorder& rec, uint8_t code, uint16_t index, uint16_t other, uint32_t p0) {
  const SEvLayerData r{index, other, p0, 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &r, sizeof r);
}

bool recordMergeDocPacket(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t value, uint32_t data) {
  const SEvDocData r{layer, value, data, 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, code, &r, sizeof r);
}

}  // namespace

// ---- into the layer below -----------------------------------------------------------------

CLayerMergeDownUnit::Undo::Undo() = default;
CLayerMergeDownUnit::Undo::~Undo() = default;

bool CLayerMergeDownUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = mergeListOf(t);
  if (!L || !lower) return false;
  if (upper) {
    // Undo: the merged layer out, the two layers back.
    const int32_t m = L->findLayer(lowerId);
    if (m < 0) return false;
    std::unique_ptr<CLayerData> merged = L->popAt(m);
    L->insertAt(m, lower.release());
    lower = std::move(merged);
    L->insertAt(upperAt, upper.release());
    t.activeIndex = upperAt;
  } else {
    const int32_t u = L->findLayer(upperId);
    if (u < 0 || L->findLayer(lowerId) < 0) return false;
    upper = L->popAt(u);
    const int32_t at = L->findLayer(lowerId);
    std::unique_ptr<CLayerData> was = L->popAt(at);
    t.activeIndex = L->insertAt(at, lower.release());
    lower = std::move(was);
  }
  L->chkCurIndex();
  L->renumberIndex();
  return true;
}

uint64_t CLayerMergeDownUnit::Undo::memSize() const {
  return heldLayerBytes(lower.get()) + heldLayerBytes(upper.get());
}

bool CLayerMergeDownUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  CLayerMngr& L = d.layers;
  if (!p.CanLayerCombLower(layer)) return false;
  const bool ex = code == kLayerBindBelowEx;
  CWaitCursor cursor(p.getOwnerDW());
  const int32_t upperId = L.getLayer(layer)->uniqueID;
  const int32_t lowerAt = layer - 1;
  // What the undo record and a take-back need is made before the document changes.
  std::unique_ptr<Undo> u;
  std::vector<int32_t> wasChosen;
  try {
    if (undo) u = std::make_unique<Undo>();
    wasChosen = p.selectedLayerIndexList();
  } catch (const std::bad_alloc&) {
    p.err_memHandler();
    return false;
  }
  std::unique_ptr<CLayerData> oldLower;
  // A part of the merged layer left out for memory would leave a hole in it: refused whole.
  const CShortfallWatch watch;
  if (ex) {
    std::unique_ptr<CLayerData> merged;
    try {
      merged = L.getBindLayer(lowerAt, layer, version);
    } catch (const std::bad_alloc&) {
      merged.reset();
    }
    // Both layers can be merged (asked above): only memory is missing for the result.
    if (!merged) {
      p.err_memHandler();
      return false;
    }
    merged->setIndex(lowerAt);
    oldLower = L.replaceLayerData(lowerAt, std::move(merged));
  } else {
    try {
      if (!L.bindLayer(lowerAt, layer, version, true, &oldLower)) {
        // The merge may have failed after the lower layer was replaced: put it back.
        if (oldLower) (void)L.replaceLayerData(lowerAt, std::move(oldLower));
        if (watch.seen()) p.err_memHandler();
        return false;
      }
    } catch (const std::bad_alloc&) {
      if (oldLower) (void)L.replaceLayerData(lowerAt, std::move(oldLower));
      p.err_memHandler();
      return false;
    }
  }
  // The merged layer's levels and thumbnail are made before anything is recorded.
  try {
    CLayerData* merged = L.getLayer(lowerAt);
    merged->updateMipmapCaches(true);
    merged->updatePreview();
    watch.throwIfSeen();
  } catch (const std::bad_alloc&) {
    (void)L.replaceLayerData(lowerAt, std::move(oldLower));
    p.err_memHandler();
    return false;
  }
  const int32_t wasActive = L.getCurIndex();
  const TEditMode wasMode = p.EditMode();
  std::unique_ptr<CLayerData> up = L.removeAt(layer);
  L.renumberIndex();
  CLayerData* result = L.getLayer(lowerAt);
  // The event's status reads the merged layer active, so it is made active first; the
  // undo record keeps the edit modes of before, as when it was pushed first.
  if (ex) p.writeEditMode(emLayerImage);
  p.EventLayerActive(flow, lowerAt, emLayerImage);
  if (undo) {
    // Event, undo record and merge stand together or not at all.
    bool recorded = false;
    try {
      if (d.recorder) {
        bool rec;
        if (code == kLayerMergeDown) {
          const SEvIndexPair r{uint16_t(layer), uint16_t(lowerAt)};
          rec = d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &r, sizeof r);
        } else {
          rec = recordMergeLayerPacket(*d.recorder, code, uint16_t(layer), uint16_t(lowerAt), uint32_t(version));
        }
        if (!rec) throw std::bad_alloc();  // the log could not take it
        recorded = true;
      }
      u->upperAt = layer;
      u->upperId = upperId;
      u->lowerId = result->uniqueID;
      Undo* kept = u.get();
      const bool pushed = d.undo && d.undo->pushUnit(result, udcnComplexBindLayer, std::move(u), int32_t(wasMode),
                                                     mergedEntryBox(L, lowerAt),
                                                     ex ? int32_t(emLayerImage) : int32_t(wasMode));
      if (pushed) {
        kept->lower = std::move(oldLower);
        kept->upper = std::move(up);
      } else if (p.isUndoEnable()) {
        // With undo on, a record refused is memory missing for it: the merge does not stand.
        throw std::bad_alloc();
      }
    } catch (const std::bad_alloc&) {
      if (recorded) d.takeBackEvent();
      // No record holds the two layers: they go back as they were, the active one too.
      (void)L.replaceLayerData(lowerAt, std::move(oldLower));
      L.insertAt(layer, up.release());
      L.renumberIndex();
      p.EventLayerActive(flow, wasActive, wasMode);
      p.selectedLayerIndexList() = wasChosen;
      p.err_memHandler();
      return false;
    }
  }
  d.updateRect = p.layerContentRect(lowerAt);
  return true;
}

SPlayOutcome CLayerMergeDownUnit::play(TPaper& paper, const SPacketView& r) {
  const int32_t idx = r.as<SEvIndexPair>().index;
  return SPlayOutcome::result(paper.EventLayerCombLower(paper.FlowImage(), idx, false), "EventLayerCombLower",
                              kUnitRefresh);
}

SPlayOutcome CLayerBindBelowUnit::play(TPaper& paper, const SPacketView& r, bool extended) {
  const auto a = r.as<SEvLayerData>();
  if (extended)
    return SPlayOutcome::result(paper.eventLayerBindBelowEx(paper.FlowImage(), a.index, a.p0, false),
                                "eventLayerBindBelowEx", kUnitRefresh);
  return SPlayOutcome::result(paper.eventLayerBindBelow(paper.FlowImage(), a.index, int32_t(a.p0), false),
                              "eventLayerBindBelow", kUnitRefresh);
}

// ---- a clipping group ----------------------------------------------------------------------

CClipGroupBindUnit::Undo::Undo() = default;
CClipGroupBindUnit::Undo::~Undo() {
  // Set entries point at their pairs: free from the top so each back reference goes first.
  while (!entries.empty()) entries.pop_back();
}

bool CClipGroupBindUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = mergeListOf(t);
  if (!L) return false;
  if (!entries.empty()) {
    if (int32_t(entries.size()) != count || !L->chkIndex(at)) return false;
    merged = L->popAt(at);
    for (size_t k = 0; k < entries.size(); ++k) L->insertAt(at + int32_t(k), entries[k].release());
    entries.clear();
    t.activeIndex = undoActive;
  } else {
    if (!merged || !L->chkIndex(ex ? at + count - 1 : at)) return false;
    for (int32_t k = 0; k < count && L->chkIndex(at); ++k) entries.push_back(L->popAt(at));
    L->insertAt(at, merged.release());
    t.activeIndex = at;
  }
  if (!ex) {
    L->chkCurIndex();
    t.box = mergedEntryBox(*L, at);
  }
  L->renumberIndex();
  return true;
}

uint64_t CClipGroupBindUnit::Undo::memSize() const {
  uint64_t n = heldLayerBytes(merged.get());
  for (const auto& l : entries) n += heldLayerBytes(l.get());
  return n;
}

bool CClipGroupBindUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  CLayerMngr& L = d.layers;
  if (!p.isIndexValid(layer)) return false;
  const int32_t base = L.getClipParent(layer);
  const int32_t members = L.countClipMember(base);
  if (members <= 0 || (!ex && base + members > p.MaxLayerIndex())) return false;
  // A part of the merged layer left out for memory would leave a hole in it: refused whole.
  const CShortfallWatch watch;
  std::unique_ptr<CLayerData> merged = ex ? L.getBindClippingGroupLayer(layer, version) : L.bindClipGroup(base);
  if (merged) {
    if (ex) merged->imageTC->shrinkMemory(nullptr, true);
    merged->updateMipmapCaches(true);
    merged->updatePreview();
  }
  watch.throwIfSeen();
  if (!merged) return false;
  // A set's end as the base brings its whole set along.
  const int32_t start = ex && L.getLayer(base)->layerType() == ltSetEnd ? L.setBeginOf(base) : base;
  const int32_t top = base + members;
  if (start < 0 || top > p.MaxLayerIndex()) return false;
  const int32_t n = p.getLayerCount(), wasActive = p.ActiveLayer();
  auto u = std::make_unique<Undo>();  // made first: running out changes nothing
  Undo* kept = u.get();
  std::vector<std::unique_ptr<CLayerData>> entries;
  entries.reserve(size_t(top - start + 1));  // before the event: taking the entries out cannot fail
  const bool rc = undo && d.recorder;
  // The recording could not take it: memory it lacked.
  if (rc && !recordMergeLayerPacket(*d.recorder, commandCodeOf<CClipGroupBindUnit>(ex), uint16_t(layer),
                                    uint16_t(members), ex ? uint32_t(version) : uint32_t(n)))
    throw std::bad_alloc();
  if (!ex) d.updateRect = layerRect(*L.getLayer(base));
  entries.resize(size_t(top - start + 1));
  for (int32_t k = top; k >= start; --k) entries[size_t(k - start)] = L.popAt(k);
  CLayerData* m = merged.get();
  L.insertLayer(start, std::move(merged));
  if (undo && d.undo) {
    u->at = start;
    u->count = top - start + 1;
    u->undoActive = ex ? layer : start;
    u->ex = ex;
    if (!d.undo->pushUnit(m, ex ? udcnComplexBindClippingGroupEx : udcnComplexLayerBindClippingGroup, std::move(u),
                          d.editMode, mergedEntryBox(L, start), ex ? int32_t(emLayerImage) : d.editMode)) {
      // Everything goes back; the event with it.
      (void)L.popAt(L.findLayer(m->uniqueID));
      for (size_t k = 0; k < entries.size(); ++k) L.insertAt(start + int32_t(k), entries[k].release());
      L.renumberIndex();
      L.setCurIndex(wasActive);
      if (rc) d.takeBackEvent();
      return false;
    }
    kept->entries = std::move(entries);
  } else {
    while (!entries.empty()) entries.pop_back();  // from the top
  }
  if (ex) p.writeEditMode(emLayerImage);
  p.reactivate(flow, start);
  if (ex) d.updateRect = layerRect(*L.getLayer(start));
  return true;
}

SPlayOutcome CClipGroupBindUnit::play(TPaper& paper, const SPacketView& r, bool extended) {
  const auto a = r.as<SEvLayerData>();
  if (extended)
    return SPlayOutcome::result(paper.eventBindClippingGroupEx(a.index, int32_t(a.p0), false),
                                "eventBindClippingGroupEx");
  return SPlayOutcome::result(paper.eventBindClippingGroup(a.index, false), "eventBindClippingGroup");
}

// ---- the visible layers into one -------------------------------------------------------------

SStackMergeUndo::SStackMergeUndo() = default;
SStackMergeUndo::~SStackMergeUndo() {
  // Set entries point at their pairs: free from the top so each back reference goes first.
  if (!undone)
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) delete *it;
}

bool SStackMergeUndo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = mergeListOf(t);
  if (!L) return false;
  if (!undone) {
    if (!L->chkIndex(0)) return false;
    merged = L->popAt(0);
    for (size_t k = 0; k < slots.size(); ++k)
      if (slots[k]) L->insertAt(int32_t(k), slots[k]);
    t.activeIndex = activeBefore;
  } else {
    if (!merged) return false;
    for (size_t k = slots.size(); k-- > 0;)
      if (slots[k]) (void)L->popAt(placeInList(*L, slots[k])).release();
    L->insertAt(0, merged.release());
    t.activeIndex = 0;
  }
  undone = !undone;
  L->chkCurIndex();
  L->renumberIndex();
  return true;
}

uint64_t SStackMergeUndo::memSize() const {
  uint64_t n = heldLayerBytes(merged.get());
  if (!undone)
    for (const CLayerData* l : slots) n += heldLayerBytes(l);
  return n;
}

namespace {

// The visible entries (vis, in list order) out, merged in at the bottom; then the event
// and the undo record, which stand with the merge or not at all. An event or record
// refused (a record refused with undo on, or always when refusedStands is false) puts
// the entries back; memory running out is thrown once they are back.
bool replaceVisibleStack(SDocFacets& d, bool undo, std::unique_ptr<CLayerData> target, const std::vector<int32_t>& vis,
                  int32_t activeBefore, bool refusedStands, int32_t redoMode,
                  const std::function<bool(CEventRecorder&)>& record) {
  CLayerMngr& L = d.layers;
  const int32_t n = L.getLayerCount();
  std::unique_ptr<SStackMergeUndo> u;
  if (undo) u = std::make_unique<SStackMergeUndo>();  // made first: running out changes nothing
  std::vector<CLayerData*> removed(size_t(n), nullptr);
  for (int32_t i : vis) removed[size_t(i)] = L.getLayer(i);
  const int32_t curBefore = L.getCurIndex();
  for (size_t k = vis.size(); k-- > 0;) (void)L.popAt(vis[k]).release();
  CLayerData* merged = target.get();
  L.insertAt(0, target.release());
  L.chkCurIndex();
  L.renumberIndex();
  // The merged layer out, the entries it replaced back in their places.
  bool back = false;
  auto putBack = [&] {
    back = true;
    delete L.popAt(0).release();
    for (int32_t i : vis) L.insertAt(i, removed[size_t(i)]);
    L.FActiveIndex = curBefore;
    L.renumberIndex();
  };
  bool pushed = false;
  if (undo) {
    bool recorded = false;
    try {
      if (d.recorder) {
        if (!record(*d.recorder)) {  // the log could not take it
          putBack();
          throw std::bad_alloc();
        }
        recorded = true;
      }
      SStackMergeUndo* kept = u.get();
      u->activeBefore = activeBefore;
      pushed = d.undo && d.undo->pushUnit(merged, udcnComplexBindAllLayers, std::move(u), d.editMode,
                                          mergedEntryBox(L, 0), redoMode);
      if (pushed) {
        kept->slots = std::move(removed);
      } else if (!refusedStands) {
        if (recorded) d.takeBackEvent();
        putBack();
        return false;
      }
    } catch (const std::bad_alloc&) {
      if (recorded) d.takeBackEvent();
      if (!back) putBack();
      throw;
    }
  }
  if (!pushed)
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) delete *it;
  return true;
}

}  // namespace

bool CVisibleMergeUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  CLayerMngr& L = d.layers;
  const int32_t n = L.getLayerCount();
  std::vector<int32_t> vis;
  try {
    for (int32_t i = 0; i < n; ++i)
      if (L.isLayerVisible(i)) vis.push_back(i);
  } catch (const std::bad_alloc&) {
    p.err_memHandler();
    return false;
  }
  // Nothing shown, nothing to merge.
  if (vis.empty()) return false;
  const bool opacityStack = version <= 0x40000;
  const int32_t activeBefore = p.ActiveLayer();
  const uint32_t versionBefore = p.LayerBindVersion();
  struct SRestore {
    SDocFacets& d;
    uint32_t v;
    ~SRestore() {
      const sSize s = d.paper.PaperSize();
      d.updateRect = {0, 0, s.x, s.y};
      d.paper.writeLayerBindVersion(v);
    }
  } restore{d, versionBefore};
  try {
    std::unique_ptr<CLayerData> target = p.visibleMergedLayer(fillCanvas, version);
    if (!target) return false;
    if (!replaceVisibleStack(
            d, undo, std::move(target), vis, activeBefore, !p.isUndoEnable(),
            opacityStack ? d.editMode : int32_t(emLayerImage), [&](CEventRecorder& rec) {
              return recordMergeDocPacket(rec, kCode, 0, fillCanvas ? 1 : 0, version);
            }))
      return false;
    if (!opacityStack) p.writeEditMode(emLayerImage);
    p.EventLayerActive(flow, 0, opacityStack ? p.EditMode() : emLayerImage);
    return true;
  } catch (const std::bad_alloc&) {
    p.err_memHandler();
  } catch (const std::exception& e) {
    p.err_stdHandler(e.what());
  }
  return false;
}

SPlayOutcome CVisibleMergeUnit::play(TPaper& paper, const SPacketView& r) {
  const auto a = r.as<SEvDocData>();
  return SPlayOutcome::result(paper.eventAllVisibleLayerMerge(paper.FlowImage(), a.value != 0, a.data, false),
                              "eventAllVisibleLayerMerge", kUnitDocument);
}

// ---- the oldest bind-all ---------------------------------------------------------------------

bool CBindAllUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  int32_t first = -1;
  if (!p.canBindLayerAll(first, kind, version)) return false;
  CLayerMngr& L = d.layers;
  const int32_t n = L.getLayerCount();
  CWaitCursor cursor(p.getOwnerDW());
  const int32_t activeBefore = p.ActiveLayer();
  try {
    CLayerData& bottom = *L.getLayer(0);
    // The target covers all that the visible layers cover, so nothing of them is cut off.
    sRect R;
    p.findMaxVisRect(R, true);
    const sSize rs = sizeOfRect(R);
    // Whatever the merge leaves out for memory would be a hole in the merged layer: then
    // it is refused whole, before the list changes.
    const CShortfallWatch watch;
    auto target = std::make_unique<CLayerData>(0, false);
    if (!target->createLayer(rs.x, rs.y, L.FMaxPreviewSize.x, LM_STD, ltRaster)) {
      p.err_memHandler();
      return false;
    }
    target->viewSize = p.PaperSize();
    target->ViewPos = {-R.x0, -R.y0};
    target->title = bottom.title;
    target->imageTC->clearImage(bottom.GetMode());
    target->imageTC->setAlphaAll(0);
    // Where the source's image lands on the target: paper point = image point - ViewPos.
    auto placeOf = [&](const CLayerData& src) {
      return TPoint{target->ViewPos.x - src.ViewPos.x, target->ViewPos.y - src.ViewPos.y};
    };
    std::vector<std::array<int32_t, 3>> ltbl;
    for (int32_t i = 0; i < n; ++i) {
      CLayerData& l = *L.getLayer(i);
      const int32_t clips = L.countClipMember(i);
      // The opacity the entry has within its layer group; 0 passes it over.
      const uint8_t a = p.updtGrpLyrTbl(i, ltbl);
      if (a == 0 || !l.Visible() || (l.layerType() != ltRaster && l.layerType() != ltText) || !l.imageTC) {
        i += clips;
        continue;
      }
      std::unique_ptr<CLayerData> grp;
      CLayerData* src = &l;
      if (clips > 0) {
        grp = std::make_unique<CLayerData>(0, false);
        if (!grp->createLayer(l)) {
          notice().showWarning(shownText(kLayerInitFailedText));
          return false;
        }
        for (int32_t k = 1; k <= clips; ++k) {
          CLayerData& m = *L.getLayer(i + k);
          if (!m.Visible() || !m.imageTC) continue;
          const sPos dp{grp->ViewPos.x - m.ViewPos.x, grp->ViewPos.y - m.ViewPos.y};
          const sSize ms = m.imageSize();
          grp->imageTC->clipBltBlkTCToLyr(*m.imageTC, m.Opacity(), m.GetPutAFuncPtr(), dp, {0, 0, ms.x, ms.y},
                                          false);
        }
        src = grp.get();
      }
      const uint8_t keep = src->Opacity();
      src->setOpacity(a);
      const sSize ss = src->imageSize();
      const TPoint at = placeOf(*src);
      try {
        if (kind != 0) {
          target->mixWithEx(*src, at, version, {0, 0, ss.x, ss.y});
        } else {
          sPos dp{at.x, at.y};
          sBox sb{0, 0, ss.x, ss.y};
          target->imageTC->layerBlt(*src->imageTC, a, src->GetPutAFuncPtr(), dp, sb);
        }
      } catch (...) {
        src->setOpacity(keep);
        throw;
      }
      src->setOpacity(keep);
      i += clips;
    }
    // Every visible entry goes, blended or not (a group at opacity 0, set entries); the
    // bottom entry gives its place to the target. Hidden entries and their clipping
    // members stay.
    std::vector<int32_t> vis{0};
    for (int32_t i = 1; i < n; ++i) {
      if (!L.getLayer(i)->Visible())
        i += L.countClipMember(i);
      else
        vis.push_back(i);
    }
    if (kind == 0) target->imageTC->setAlphaAll(255);
    target->imageTC->shrinkMemory(true);
    target->updateMipmapCaches(true);
    target->resizePreview(L.FMaxPreviewSize.x, L.FMaxPreviewSize.y);
    target->updatePreview();
    watch.throwIfSeen();
    // With the history off it stands without a record, as every other command does.
    if (!replaceVisibleStack(d, undo, std::move(target), vis, activeBefore, !p.isUndoEnable(), d.editMode,
                             [&](CEventRecorder& rec) {
          return recordMergeDocPacket(rec, kCode, uint16_t(std::max(p.ActiveLayer(), 0)), 0,
                               uint32_t(kind & 0xFF) | uint32_t(version & 0xFF) << 8);
        }))
      return false;
    p.EventLayerActive(flow, 0, emLayerImage);
    const sSize s = p.PaperSize();
    d.updateRect = {0, 0, s.x, s.y};
    return true;
  } catch (const std::bad_alloc&) {
    p.err_memHandler();
  } catch (const std::exception& e) {
    p.err_stdHandler(e.what());
  }
  return false;
}

SPlayOutcome CBindAllUnit::play(TPaper& paper, const SPacketView& r) {
  const uint32_t kindAndVersion = r.as<SEvDocData>().data;
  return SPlayOutcome::result(
      paper.eventBindLayerAll(paper.FlowImage(), uint8_t(kindAndVersion), uint8_t(kindAndVersion >> 8), false),
      "eventBindLayerAll", kUnitDocument);
}

SPlayOutcome CBindAllOldUnit::play(TPaper& paper, const SPacketView&) {
  return SPlayOutcome::result(paper.eventBindLayerAll(paper.FlowImage(), 0, 0, false), "eventBindLayerAll",
                              kUnitDocument);
}

}  // namespace zv
