// Merging layers: the entry points of the merges (their units in
// document/units/LayerMergeUnits) and the picture of all visible layers merged into one
// (the current form reads the merged picture, the two older forms blend entry by entry as
// older releases did, so replays of their recordings give their pictures).
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/units/LayerMergeUnits.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/exUtils.h"

namespace zv {

namespace {

constexpr int32_t kMergeWaitStepMs = 50;
constexpr int32_t kMergeWaitSteps = 600;  // 30 s: a merge thread that never ends must not hang the command

sBox paperSourceBox(const CLayerData& l, sSize paper) {
  return {l.ViewPos.x, l.ViewPos.y, paper.x, paper.y};
}

}  // namespace

bool TPaper::CanLayerCombLower(int32_t index) const {
  if (isPaintLevelzV1()) return index > 0 && index <= MaxLayerIndex();
  return layerMngr->canBindBelow(index);
}

// ---- merge into the layer below ----------------------------------------------------------------
bool TPaper::EventLayerCombLower(TFlowImage* flow, int32_t index, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMergeDownUnit{flow, index, 0, kLayerMergeDown}.run(d, undo); });
}

bool TPaper::eventLayerBindBelow(TFlowImage* flow, int32_t idx, int32_t ver, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMergeDownUnit{flow, idx, ver, kLayerBindBelow}.run(d, undo); });
}

bool TPaper::eventLayerBindBelowEx(TFlowImage* AFlowImage, int32_t AIndex, uint32_t ABindVersion,
                                   bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMergeDownUnit{AFlowImage, AIndex, int32_t(ABindVersion), kLayerBindBelowEx}.run(d, AUndo); });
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
  SDocFacets d = facets();
  return guardCommand([&] { return CVisibleMergeUnit{AFlowImage, AFillCanvas, AVersion}.run(d, AUndo); });
}

std::unique_ptr<CLayerData> TPaper::visibleMergedLayer(bool AFillCanvas, uint32_t AVersion) {
  CLayerMngr& L = *layerMngr;
  const int32_t n = L.getLayerCount();
  const bool current = AVersion > 0x90000;
  const bool opacityStack = AVersion <= 0x40000;
  // Reads the merged picture, which the merge thread writes: wait for it to finish
  // its pass, without handling any user input in the meantime.
  if (current && !isEventPlaying())
    for (int32_t k = 0; k < kMergeWaitSteps && !FThreadUpdateEvent.waitFor(kMergeWaitStepMs); ++k) {
    }
  if (current) writeLayerBindVersion(AVersion);
  // Whatever the merge leaves out for memory would be a hole in the merged layer: then
  // it is refused whole, before the list changes.
  const CShortfallWatch watch;
  auto target = std::make_unique<CLayerData>(0, false);
  if (!target->createLayer(m_paperSize.x, m_paperSize.y, L.FMaxPreviewSize.x, LM_STD, ltRaster)) {
    watch.throwIfSeen();
    return nullptr;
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
      return nullptr;
    }
  } else {
    target->imageTC->fillImageAll(m_canvascolor & 0x00FFFFFFu);
    target->imageTC->setAlphaAll(0);
    if (AFillCanvas) target->imageTC->setAlphaAll(255);
    if (!mergeVisibleStack(target, AVersion, opacityStack)) {
      watch.throwIfSeen();
      return nullptr;
    }
  }
  target->imageTC->shrinkMemory(true);
  target->updateMipmapCaches(true);
  target->resizePreview(L.FMaxPreviewSize.x, L.FMaxPreviewSize.y);
  target->updatePreview();
  watch.throwIfSeen();
  return target;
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
  SDocFacets d = facets();
  return guardCommand([&] { return CBindAllUnit{flow, tp, ver}.run(d, undo); });
}

}  // namespace zv
