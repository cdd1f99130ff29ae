// Merging layers: all visible layers into one at the bottom of the list (the current
// form reads the merged picture, the two older forms blend entry by entry as older
// releases did, so replays of their recordings give their pictures), the oldest
// bind-all of old recordings, and one layer into the layer below.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/exUtils.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

constexpr int32_t kMergeWaitStepMs = 50;
constexpr int32_t kMergeWaitSteps = 600;  // 30 s: a merge thread that never ends must not hang the command

sBox paperSourceBox(const CLayerData& l, sSize paper) {
  return {l.ViewPos.x, l.ViewPos.y, paper.x, paper.y};
}

// The merged target out, the entries it replaced back in their places.
void putStackBack(CLayerMngr& L, const std::vector<int32_t>& vis, TUndoLayerList& removed, int32_t curBefore) {
  (void)L.popAt(0);
  for (int32_t i : vis) {
    L.insertAt(i, removed[size_t(i)]);
    removed[size_t(i)] = nullptr;
  }
  L.FActiveIndex = curBefore;
  L.renumberIndex();
}

enum class eStackRecord { kept, unkept, refused, noMemory };

// A merged stack's event and undo record go down together. On refused and noMemory the
// event is taken out again and the caller puts the entries back; unkept (a refused record
// that may stand) leaves the event and the entries with the caller.
template <class PushEvent, class PushRecord>
eStackRecord recordMergedStack(CEventRecorder* rec, bool recording, std::unique_ptr<TUndoLayerList>& removed,
                               bool refusedStands, PushEvent pushEvent, PushRecord pushRecord) {
  bool recorded = false;
  try {
    if (recording) {
      if (!pushEvent()) return eStackRecord::noMemory;  // the log could not take it
      recorded = true;
    }
    CUndoHeld obj = holdUndoLayerList(removed.get());
    bool pushed;
    try {
      pushed = pushRecord(obj);
    } catch (...) {
      (void)obj.detach();  // the entries are still ours
      throw;
    }
    if (pushed) {
      (void)removed.release();
      return eStackRecord::kept;
    }
    (void)obj.detach();
    if (refusedStands) return eStackRecord::unkept;
    if (recorded) rec->removeLastEvent();
    return eStackRecord::refused;
  } catch (const std::bad_alloc&) {
    if (recorded) rec->removeLastEvent();
    return eStackRecord::noMemory;
  }
}

}  // namespace

bool TPaper::CanLayerCombLower(int32_t index) const {
  if (isPaintLevelzV1()) return index > 0 && index <= MaxLayerIndex();
  return layerMngr->canBindBelow(index);
}

// ---- merge into the layer below ----------------------------------------------------------------
bool TPaper::bindBelowCommon(TFlowImage* flow, int32_t idx, int32_t ver, bool undo, uint8_t code, bool ex) {
  if (!CanLayerCombLower(idx)) return false;
  CWaitCursor cursor(m_ownerDW);
  CLayerData* upper = layerMngr->getLayer(idx);
  const int32_t upperId = upper->uniqueID;
  const int32_t lower = idx - 1;
  // What the undo record needs is made before the document changes.
  std::unique_ptr<TUndoLayerList> list;
  try {
    if (undo) {
      list = std::make_unique<TUndoLayerList>();
      list->reserve(2);
    }
  } catch (const std::bad_alloc&) {
    err_memHandler();
    return false;
  }
  std::unique_ptr<CLayerData> oldLower;
  // A part of the merged layer left out for memory would leave a hole in it: refused whole.
  const CShortfallWatch watch;
  if (ex) {
    std::unique_ptr<CLayerData> merged;
    try {
      merged = layerMngr->getBindLayer(lower, idx, ver);
    } catch (const std::bad_alloc&) {
      merged.reset();
    }
    // Both layers can be merged (asked above): only memory is missing for the result.
    if (!merged) {
      err_memHandler();
      return false;
    }
    merged->setIndex(lower);
    oldLower = layerMngr->replaceLayerData(lower, std::move(merged));
  } else {
    try {
      if (!layerMngr->bindLayer(lower, idx, ver, true, &oldLower)) {
        // The merge may have failed after the lower layer was replaced: put it back.
        if (oldLower) (void)layerMngr->replaceLayerData(lower, std::move(oldLower));
        if (watch.seen()) err_memHandler();
        return false;
      }
    } catch (const std::bad_alloc&) {
      if (oldLower) (void)layerMngr->replaceLayerData(lower, std::move(oldLower));
      err_memHandler();
      return false;
    }
  }
  // The merged layer's levels and thumbnail are made before anything is recorded.
  try {
    CLayerData* merged = layerMngr->getLayer(lower);
    merged->updateMipmapCaches(true);
    merged->updatePreview();
    watch.throwIfSeen();
  } catch (const std::bad_alloc&) {
    (void)layerMngr->replaceLayerData(lower, std::move(oldLower));
    err_memHandler();
    return false;
  }
  const int32_t wasActive = layerMngr->getCurIndex();
  const TEditMode wasMode = FEditMode;
  const std::vector<int32_t> wasChosen = FSelectedLayerIndexList;
  std::unique_ptr<CLayerData> up = layerMngr->removeAt(idx);
  layerMngr->renumberIndex();
  CLayerData* result = layerMngr->getLayer(lower);
  // The event's status reads the merged layer active, so it is made active first; the
  // undo record keeps the edit modes of before, as when it was pushed first.
  if (ex) writeEditMode(emLayerImage);
  EventLayerActive(flow, lower, emLayerImage);
  if (undo) {
    // Event, undo record and merge stand together or not at all.
    bool recorded = false;
    list->push_back(oldLower.get());
    list->push_back(up.get());
    try {
      if (recording()) {
        const bool rec =
            code == kLayerMergeDown
                ? eventRecorder->pushEventLayerCmd(uint16_t(idx), uint16_t(lower), kLayerMergeDown)
                : eventRecorder->pushEventLayerCmdEx(uint16_t(idx), uint16_t(lower), uint32_t(ver), 0, code);
        if (!rec) throw std::bad_alloc();  // the log could not take it
        recorded = true;
      }
      CUndoHeld obj = holdUndoLayerList(list.get()), none;
      bool pushed = false;
      try {
        pushed = pushUndo(obj, udcnComplexBindLayer, idx, upperId, lower, result->uniqueID, none,
                          int32_t(wasMode), ex ? int32_t(emLayerImage) : int32_t(wasMode));
      } catch (...) {
        (void)obj.detach();  // the layers are still ours
        throw;
      }
      if (pushed) {
        (void)list.release();
        (void)oldLower.release();
        (void)up.release();
      } else {
        (void)obj.detach();
        // With undo on, a record refused is memory missing for it: the merge does not stand.
        if (isUndoEnable()) throw std::bad_alloc();
      }
    } catch (const std::bad_alloc&) {
      if (recorded) eventRecorder->removeLastEvent();
      // No record holds the two layers: they go back as they were, the active one too.
      (void)layerMngr->replaceLayerData(lower, std::move(oldLower));
      layerMngr->insertAt(idx, up.release());
      layerMngr->renumberIndex();
      EventLayerActive(flow, wasActive, wasMode);
      FSelectedLayerIndexList = wasChosen;
      err_memHandler();
      return false;
    }
  }
  FLastUpdateRect = layerContentRect(lower);
  return true;
}

bool TPaper::EventLayerCombLower(TFlowImage* flow, int32_t index, bool undo) {
  return bindBelowCommon(flow, index, 0, undo, kLayerMergeDown, false);
}

bool TPaper::eventLayerBindBelow(TFlowImage* flow, int32_t idx, int32_t ver, bool undo) {
  return bindBelowCommon(flow, idx, ver, undo, kLayerBindBelow, false);
}

bool TPaper::eventLayerBindBelowEx(TFlowImage* AFlowImage, int32_t AIndex, uint32_t ABindVersion,
                                   bool AUndo) {
  return bindBelowCommon(AFlowImage, AIndex, int32_t(ABindVersion), AUndo, kLayerBindBelowEx, true);
}

// ---- all visible layers ------------------------------------------------------------------------
// The older forms: the entries blended bottom up into target. A pass-through set is a
// copy of the target that its members are blended into (opacityStack false) or an
// opacity that scales its members (opacityStack true).
bool TPaper::mergeVisibleStack(std::unique_ptr<CLayerData>& target, uint32_t AVersion, bool opacityStack) {
  CLayerMngr& L = *layerMngr;
  const int32_t ver = int32_t(AVersion);
  std::vector<std::unique_ptr<CLayerData>> stack;
  std::vector<uint32_t> opStack{255};
  auto blend = [&](CLayerData& src) {
    const uint8_t keep = src.Opacity();
    if (opacityStack) src.setOpacity(uint8_t(combineOpacity(opStack.back(), keep)));
    if (src.layerType() == ltText) {
      if (TMTC* t = src.GetTextImage(0); t && t->isEnable())
        target->bltFromEx(*t, {src.FTextBox.x, src.FTextBox.y}, src.GetPutAFuncPtr(), src.Opacity(),
                          {0, 0, t->width(), t->height()});
    } else {
      target->mixWithEx(src, {0, 0}, ver, paperSourceBox(src, m_paperSize));
    }
    if (opacityStack) src.setOpacity(keep);
  };
  const int32_t n = L.getLayerCount();
  for (int32_t i = 0; i < n;) {
    CLayerData& l = *L.getLayer(i);
    const eLayerType t = l.layerType();
    const bool passThrough = l.GetMode() == LM_PASSTHROUGH;
    if (t == ltSetEnd) {
      if (passThrough && !opacityStack && !stack.empty()) {
        std::unique_ptr<CLayerData> inner = std::move(target);
        target = std::move(stack.back());
        stack.pop_back();
        inner->SetLayerParam(&l.FLayerParam);
        inner->setOpacity(l.Opacity());
        inner->ViewPos = {0, 0};
        blend(*inner);
      } else if (passThrough && opacityStack && opStack.size() > 1) {
        opStack.pop_back();
      }
      ++i;
      continue;
    }
    if (!l.Visible() || l.Opacity() == 0) {
      if (t == ltSetBegin) {
        const int32_t e = L.setEndOf(i);
        i = std::max(e, i) + 1 + (e > i ? L.countClipMember(e) : 0);
      } else {
        i += 1 + L.countClipMember(i);
      }
      continue;
    }
    if (t == ltSetBegin) {
      const int32_t e = L.setEndOf(i);
      if (e <= i) return false;
      if (passThrough) {
        if (opacityStack) {
          opStack.push_back(combineOpacity(opStack.back(), l.Opacity()));
        } else {
          auto copy = std::make_unique<CLayerData>(0, false);
          if (!copy->createLayer(*target)) return false;
          stack.push_back(std::move(target));
          target = std::move(copy);
        }
        ++i;
        continue;
      }
      const int32_t clips = L.countClipMember(e);
      auto merged = clips > 0 ? L.getBindClippingGroupLayer(e, ver) : L.getMergedLayerSet(e, ver);
      if (merged) blend(*merged);
      i = e + 1 + clips;
      continue;
    }
    if (t == ltRaster || t == ltText) {
      const int32_t clips = L.countClipMember(i);
      if (clips > 0) {
        auto merged = L.getBindClippingGroupLayer(i, ver);
        if (merged) blend(*merged);
      } else {
        blend(l);
      }
      i += 1 + clips;
      continue;
    }
    ++i;
  }
  return stack.empty() || true;
}

bool TPaper::eventAllVisibleLayerMerge(TFlowImage* AFlowImage, bool AFillCanvas, uint32_t AVersion,
                                       bool AUndo) {
  CLayerMngr& L = *layerMngr;
  const int32_t n = L.getLayerCount();
  std::vector<int32_t> vis;
  try {
    for (int32_t i = 0; i < n; ++i)
      if (L.isLayerVisible(i)) vis.push_back(i);
  } catch (const std::bad_alloc&) {
    err_memHandler();
    return false;
  }
  // Nothing shown, nothing to merge.
  if (vis.empty()) return false;
  const bool current = AVersion > 0x90000;
  const bool opacityStack = AVersion <= 0x40000;
  // Reads the merged picture, which the merge thread writes: wait for it to finish
  // its pass, without handling any user input in the meantime.
  if (current && !isEventPlaying())
    for (int32_t k = 0; k < kMergeWaitSteps && !FThreadUpdateEvent.waitFor(kMergeWaitStepMs); ++k) {
    }
  const int32_t activeBefore = ActiveLayer();
  const int32_t activeIdBefore = L.index2id(activeBefore);
  const uint32_t versionBefore = FLayerBindVersion;
  struct SRestore {
    TPaper& p;
    uint32_t v;
    ~SRestore() {
      p.FLastUpdateRect = {0, 0, p.m_paperSize.x, p.m_paperSize.y};
      p.writeLayerBindVersion(v);
    }
  } restore{*this, versionBefore};
  try {
    if (current) writeLayerBindVersion(AVersion);
    // Whatever the merge leaves out for memory would be a hole in the merged layer: then
    // it is refused whole, before the list changes.
    const CShortfallWatch watch;
    auto target = std::make_unique<CLayerData>(0, false);
    if (!target->createLayer(m_paperSize.x, m_paperSize.y, L.FMaxPreviewSize.x, LM_STD, ltRaster)) {
      watch.throwIfSeen();
      return false;
    }
    target->viewSize = m_paperSize;
    target->title = L.getNextCaption();
    for (int32_t i = 0; i < n; ++i) {
      CLayerData& l = *L.getLayer(i);
      if (!l.Visible()) {
        if (l.layerType() == ltSetBegin) i = std::max(L.setEndOf(i), i);
        continue;
      }
      if (l.layerType() == ltSetBegin) {
        const int32_t e = L.setEndOf(i);
        if (e > i) target->title = L.getLayer(e)->title;
      } else {
        target->title = l.title;
      }
      break;
    }
    if (current) {
      // Merged afresh into a picture of its own: nothing guarantees that the paper's
      // picture already shows the last command (without a window no merge thread brings
      // it up to date), and the paper's picture stays as it is, with or without the
      // canvas colour, so it needs no second merge afterwards.
      // In bands of rows, so the picture never needs a whole flat copy of the paper.
      constexpr int32_t kBandRows = 256;
      TMTC band(m_paperSize.x, std::min(kBandRows, m_paperSize.y));
      if (!band.isEnable()) throw std::bad_alloc();
      const bool shown = bVisCanvasCol;
      bVisCanvasCol = AFillCanvas;
      bool ok = true;
      try {
        for (int32_t y = 0; ok && y < m_paperSize.y; y += kBandRows) {
          const int32_t h = std::min(kBandRows, m_paperSize.y - y);
          MergeLayerEx(band, 0, {0, 0}, {0, y, m_paperSize.x, h}, nullptr, nullptr, false);
          sPos dp{0, y};
          sBox sb{0, 0, m_paperSize.x, h};
          ok = target->imageTC->bltFrom(band, dp, sb, 255);
        }
      } catch (...) {
        bVisCanvasCol = shown;
        throw;
      }
      bVisCanvasCol = shown;
      if (!ok) {
        watch.throwIfSeen();
        return false;
      }
    } else {
      target->imageTC->fillImageAll(m_canvascolor & 0x00FFFFFFu);
      target->imageTC->setAlphaAll(0);
      if (AFillCanvas) target->imageTC->setAlphaAll(255);
      if (!mergeVisibleStack(target, AVersion, opacityStack)) {
        watch.throwIfSeen();
        return false;
      }
    }
    target->imageTC->shrinkMemory(true);
    target->updateMipmapCaches(true);
    target->resizePreview(L.FMaxPreviewSize.x, L.FMaxPreviewSize.y);
    target->updatePreview();
    watch.throwIfSeen();

    auto removed = std::make_unique<TUndoLayerList>(size_t(n), nullptr);
    for (int32_t i : vis) (*removed)[size_t(i)] = L.getLayer(i);
    const int32_t curBefore = L.getCurIndex();
    for (size_t k = vis.size(); k-- > 0;) (void)L.popAt(vis[k]).release();
    L.insertAt(0, target.release());
    L.chkCurIndex();
    L.renumberIndex();
    bool pushed = false;
    if (AUndo) {
      // Event, undo record and merge stand together or not at all. With undo on, a record
      // refused is memory missing for it: the merge does not stand.
      const eStackRecord r = recordMergedStack(
          eventRecorder.get(), recording(), removed, !isUndoEnable(),
          [&] { return eventRecorder->pushEventGlobalData2(kDocMergeVisible, 0, AFillCanvas ? 1 : 0, AVersion, 0); },
          [&](CUndoHeld& obj) {
            CUndoHeld none;
            return pushUndo(obj, udcnComplexBindAllLayers, activeBefore, activeIdBefore, 0, 0, none, -1,
                            opacityStack ? -1 : int32_t(emLayerImage));
          });
      if (r == eStackRecord::refused || r == eStackRecord::noMemory) {
        putStackBack(L, vis, *removed, curBefore);
        if (r == eStackRecord::noMemory) throw std::bad_alloc();  // told below
        return false;
      }
      pushed = r == eStackRecord::kept;
    }
    if (!pushed)
      for (auto it = removed->rbegin(); it != removed->rend(); ++it) delete *it;
    if (!opacityStack) writeEditMode(emLayerImage);
    EventLayerActive(AFlowImage, 0, opacityStack ? FEditMode : emLayerImage);
    return true;
  } catch (const std::bad_alloc&) {
    err_memHandler();
    return false;
  } catch (const std::exception& e) {
    err_stdHandler(e.what());
    return false;
  }
}

// ---- the oldest bind-all -----------------------------------------------------------------------
bool TPaper::canBindLayerAll(int32_t& top, int32_t tp, int32_t ver) const {
  top = -1;
  int32_t count = 0;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i)
    if (layerMngr->getLayer(i)->Visible()) {
      if (top < 0) top = i;
      ++count;
    }
  if (count < 2 || top != 0) return false;
  if (tp != 0) return true;
  const TLayerMode m = layerMngr->getLayer(0)->GetMode();
  if (ver == 0) return m != LM_ADD && m != LM_SUB;
  return m == LM_MUL || m == LM_STD;
}

bool TPaper::eventBindLayerAll(TFlowImage* flow, int32_t tp, int32_t ver, bool undo) {
  int32_t top = -1;
  if (!canBindLayerAll(top, tp, ver)) return false;
  CLayerMngr& L = *layerMngr;
  const int32_t n = L.getLayerCount();
  CWaitCursor cursor(m_ownerDW);
  const int32_t activeBefore = ActiveLayer();
  try {
    CLayerData& bottom = *L.getLayer(0);
    // The target covers all that the visible layers cover, so nothing of them is cut off.
    sRect R;
    findMaxVisRect(R, true);
    const sSize rs = sizeOfRect(R);
    // Whatever the merge leaves out for memory would be a hole in the merged layer: then
    // it is refused whole, before the list changes.
    const CShortfallWatch watch;
    auto target = std::make_unique<CLayerData>(0, false);
    if (!target->createLayer(rs.x, rs.y, L.FMaxPreviewSize.x, LM_STD, ltRaster)) {
      err_memHandler();
      return false;
    }
    target->viewSize = m_paperSize;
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
      const uint8_t a = updtGrpLyrTbl(i, ltbl);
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
        if (tp != 0) {
          target->mixWithEx(*src, at, ver, {0, 0, ss.x, ss.y});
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
    if (tp == 0) target->imageTC->setAlphaAll(255);
    target->imageTC->shrinkMemory(true);
    target->updateMipmapCaches(true);
    target->resizePreview(L.FMaxPreviewSize.x, L.FMaxPreviewSize.y);
    target->updatePreview();
    watch.throwIfSeen();
    auto removed = std::make_unique<TUndoLayerList>(size_t(n), nullptr);
    for (int32_t i : vis) (*removed)[size_t(i)] = L.getLayer(i);
    for (size_t k = vis.size(); k-- > 0;) (void)L.popAt(vis[k]).release();
    const int32_t curBefore = L.getCurIndex();
    L.insertAt(0, target.release());
    L.chkCurIndex();
    L.renumberIndex();
    bool pushed = false;
    if (undo) {
      // Event, undo record and merge stand together or not at all: without either the
      // entries go back as they were.
      const eStackRecord r = recordMergedStack(
          eventRecorder.get(), recording(), removed, false,
          [&] {
            return eventRecorder->pushEventGlobalData2(kDocBindAllEx, uint16_t(std::max(ActiveLayer(), 0)), 0,
                                                       uint32_t(tp & 0xFF) | uint32_t(ver & 0xFF) << 8, 0);
          },
          [&](CUndoHeld& obj) {
            CUndoHeld none;
            return pushUndo(obj, udcnComplexBindAllLayers, activeBefore, L.index2id(0), 0, 0, none);
          });
      if (r == eStackRecord::refused || r == eStackRecord::noMemory) {
        putStackBack(L, vis, *removed, curBefore);
        if (r == eStackRecord::noMemory) throw std::bad_alloc();  // told below
        return false;
      }
      pushed = r == eStackRecord::kept;
    }
    if (!pushed)
      for (auto it = removed->rbegin(); it != removed->rend(); ++it) delete *it;
    EventLayerActive(flow, 0, emLayerImage);
    FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
    return true;
  } catch (const std::bad_alloc&) {
    err_memHandler();
  } catch (const std::exception& e) {
    err_stdHandler(e.what());
  }
  return false;
}

}  // namespace zv
