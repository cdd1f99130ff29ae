// The classic pen of levels zV1 and zV2 (the pen state draws by itself; the paper feeds
// it samples and writes the result back) and the commands of the oldest recordings:
// straight lines, rectangle and polygon cuts and fills on one of 24 layers, combining
// the visible layers and the visibility flip. Only the line records itself. These are
// played only: a block, level or buffer left out for want of memory ends the playback in
// the throw its player reports, rather than letting it go on from another picture than
// the recording's.
#include <algorithm>
#include <cmath>
#include <new>

#include "brush/PenSample.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "document/units/LayerStructureUnits.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"
#include "pixels/vtcDab.h"
#include "platform/Notice.h"
#include "platform/Texts.h"
#include "selection/SelectMng.h"

namespace zv {

namespace {

constexpr int32_t kLegacyLayers = 24;

}  // namespace

// ---- the classic pen --------------------------------------------------------------------------

void TPaper::EventStrokeBegin(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo) {
  beginClassicStroke(flow, AStroke, x, y, p, AUndo, false);
}

// The two classic begins differ only in how the pen starts: the first pens take the
// sample in paper coordinates with the shift beside it, the level-2 pen the shifted sample.
void TPaper::beginClassicStroke(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo,
                                bool level2) {
  if (!flow || !AStroke) return;
  FStrokeRecorded = false;
  // A user's sample the player would refuse begins no stroke (see PenSample.h).
  if (AUndo && !penSampleInBounds(x, y, p)) {
    FStrokeRunning = false;
    return;
  }
  FUseFlowImage = true;
  const int32_t layer = AStroke->DrawLayer();
  SetFlow(flow, layer, false);
  CLayerData* ld = layerMngr->chkIndex(layer) ? layerMngr->getLayer(layer) : nullptr;
  // Mask editing on for a layer without a mask, or a set row's pixels: the stroke would
  // have nowhere to go and no undo record to take, which cost the whole history. Such a
  // stroke is neither drawn nor recorded, as with the later pens.
  FStrokeRunning = strokeTargetOk(ld);
  if (!FStrokeRunning) {
    FUseFlowImage = false;
    return;
  }
  FStrokeCutShort = false;
  if (AUndo && eventRecorder && eventRecorder->isRecording()) {
    FStrokeFrom = eventRecorder->CurLength();
    FStrokeRecorded = eventRecorder->pushEventStrokeBegin(x, y, p);
    // A stroke the recording cannot hold is not painted either (the first pens' strokes
    // are never recorded).
    if (!FStrokeRecorded && actPaintLevel != PAINT_LEVEL_zV1) {
      FStrokeRunning = false;
      FUseFlowImage = false;
      notice().showWarning(shownText(kStrokeTakenBackText));
      return;
    }
  }
  FStrokeLayer = layer;
  FStrokeEditMode = FEditMode;
  FStrokeShift = FEditMode == emLayerImage ? flow->viewPos : FEditMode == emLayerMask ? flow->MaskViewPos : TPoint{0, 0};
  const uint32_t neutral = ld ? getLayerModeBGColor(ld->GetMode()) : 0xFFFFFFu;
  if (level2)
    AStroke->initBeginStroke(flow->Image(), x + float(FStrokeShift.x), y + float(FStrokeShift.y), p, neutral);
  else
    AStroke->InitBeginStrokeOld(flow->Image(), x, y, p, neutral, FStrokeShift.x, FStrokeShift.y);
  AStroke->storeAirMap(FPutState->fallOffTable());
  AStroke->storeLightnessCurve(FPutState->lightnessCurve());
  prepareStrokePut(AStroke);
}

void TPaper::Draw(TFlowImage* flow, TStroke* AStroke) {
  SStrokeData cur{}, prev{};
  AStroke->getSD(cur, 1);
  AStroke->getSD(prev, 2);
  if (const float g = AStroke->PenGamma(); g != 0.0f) {
    cur.p = std::clamp(std::pow(std::max(cur.p, 0.0f), g), 0.0f, 1.0f);
    prev.p = std::clamp(std::pow(std::max(prev.p, 0.0f), g), 0.0f, 1.0f);
  }
  CLayerData* ld = layerMngr->chkIndex(AStroke->DrawLayer()) ? layerMngr->getLayer(AStroke->DrawLayer()) : nullptr;
  const SPenLayer pl{ld ? uint32_t(ld->GetMode()) : uint32_t(LM_STD), ld ? ld->GetImage(0) : nullptr,
                     &FPutState->put()};
  AStroke->DrawLine(prev.x, prev.y, prev.p, cur.x, cur.y, cur.p, flow->Image(), flow->Alpha(), pl);
}

void TPaper::EventStrokeAdd(TFlowImage* flow, TStroke* AStroke, float mx, float my, float Press, bool AUndo,
                            sBox* AUpdateBox) {
  addClassicSample(flow, AStroke, mx, my, Press, AUndo, AUpdateBox, false);
}

void TPaper::addClassicSample(TFlowImage* flow, TStroke* AStroke, float mx, float my, float Press, bool AUndo,
                              sBox* AUpdateBox, bool dabs) {
  if (!flow || !AStroke || !FStrokeRunning || (AUndo && !penSampleInBounds(mx, my, Press))) return;
  if (AUndo && !strokeSampleRecorded(mx, my, Press)) return;
  AStroke->AddStroke(mx + float(FStrokeShift.x), my + float(FStrokeShift.y), Press);
  if (dabs)
    Draw2(flow, AStroke);
  else
    Draw(flow, AStroke);
  sBox box;
  AStroke->GetMinimumMoveRange(box);
  box.x -= FStrokeShift.x;
  box.y -= FStrokeShift.y;
  updateFlowAfterDraw(flow, AStroke, box);
  if (AUpdateBox) *AUpdateBox = box;
}

void TPaper::EventStrokeEnd(TFlowImage* flow, TStroke* AStroke, sBox& ABox, bool AUndo) {
  ABox = {0, 0, 0, 0};
  if (!flow || !AStroke || !FStrokeRunning) {
    FUseFlowImage = false;
    FStrokeRunning = false;
    return;
  }
  FStrokeRunning = false;
  sBox box;
  AStroke->GetMinimumStrokeRange(box);
  writeStrokeEnd(flow, box, ABox, AUndo, isUsingAlphaPaint(AStroke));
  FUseFlowImage = false;
}

// ---- legacy commands ------------------------------------------------------------------------

bool TPaper::EventLayerLine(TFlowImage* flow, TStroke* AStroke, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!flow || !AStroke || AStroke->DrawLayer() < 0 || AStroke->DrawLayer() > MaxLayerIndex()) return false;
  const float fx1 = float(x1), fy1 = float(y1), fx2 = float(x2), fy2 = float(y2);
  EventStrokeBegin(flow, AStroke, fx1, fy1, 1.0f, true);
  if (!FStrokeRunning) return false;
  AStroke->setStrokePos(fx1 + float(FStrokeShift.x), fy1 + float(FStrokeShift.y), 1.0f, fx2 + float(FStrokeShift.x),
                        fy2 + float(FStrokeShift.y), 1.0f);
  Draw(flow, AStroke);
  sBox box;
  AStroke->GetMinimumStrokeRange(box);
  box.x -= FStrokeShift.x;
  box.y -= FStrokeShift.y;
  updateFlowAfterDraw(flow, AStroke, box);
  // The end is recorded without points between: a replay draws the same line again.
  if (FStrokeRecorded) eventRecorder->pushEventStrokeAdd(fx2, fy2, 1.0f);
  sBox out;
  EventStrokeEnd(flow, AStroke, out, true);
  if (CLayerData* ld = layerMngr->chkIndex(flow->LayerIndex()) ? layerMngr->getLayer(flow->LayerIndex()) : nullptr) {
    if (!out.empty()) ld->updateMipmapCaches(out, true);
    ld->updatePreview();
  }
  return true;
}

bool TPaper::layerFillThrough(TFlowImage* flow, int32_t index, const TChannel& coverage, uint32_t color) {
  CLayerData* ld = layerMngr->chkIndex(index) ? layerMngr->getLayer(index) : nullptr;
  if (!ld) return false;
  SetFlow(flow, index, false);
  RefreshFlow(flow, index, false, false);
  sPos d{0, 0};
  sBox b{0, 0, coverage.width(), coverage.height()};
  blendThroughChannel(FPutState->put(), *flow->Image(), coverage, d, b, color, 255, false, false);
  RefreshFlow(flow, index, true, false);
  const sBox all{0, 0, coverage.width(), coverage.height()};
  ld->updateMipmapCaches(all, true);
  ld->updatePreview();
  writeLastUpdateRect(sRect{0, 0, coverage.width(), coverage.height()});
  return true;
}

bool TPaper::EventLayerRectCut(TFlowImage* flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (index < 0 || index >= kLegacyLayers || !layerMngr->chkIndex(index)) return false;
  CLayerData* ld = layerMngr->getLayer(index);
  const CShortfallWatch watch;
  SetFlow(flow, index, false);
  sBox b{x, y, w, h};
  ld->GetImage(0)->fillImage(b, getLayerModeBGColor(ld->GetMode()) | 0xFF000000u);
  b = {x, y, w, h};
  ld->GetImage(0)->setAlpha(b, 255);
  RefreshFlow(flow, index, false, false);
  ld->updateMipmapCaches(sBox{x, y, w, h}, true);
  ld->updatePreview();
  watch.throwIfSeen();
  writeLastUpdateRect(sRect{x, y, x + w, y + h});
  return true;
}

bool TPaper::EventLayerRectFill(TFlowImage* flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h,
                                uint32_t color) {
  if (index < 0 || index >= kLegacyLayers || !layerMngr->chkIndex(index)) return false;
  CLayerData* ld = layerMngr->getLayer(index);
  const CShortfallWatch watch;
  SetFlow(flow, index, false);
  sBox b{x, y, w, h};
  ld->GetImage(0)->fillImage(b, color);
  RefreshFlow(flow, index, false, false);
  ld->updateMipmapCaches(sBox{x, y, w, h}, true);
  ld->updatePreview();
  watch.throwIfSeen();
  writeLastUpdateRect(sRect{x, y, x + w, y + h});
  return true;
}

namespace {

bool polyOf(TSelectMng& sm, const sPos* points, int32_t num) {
  if (!points || num <= 0) return false;
  sm.EventSelectPoly(sm.ActiveSelect(), points, num, BM_EQL);
  return sm.SelectImage() != nullptr;
}

}  // namespace

bool TPaper::EventLayerPolyCut(TFlowImage* flow, int32_t index, const sPos* points, int32_t num) {
  if (index < 0 || index >= kLegacyLayers || !layerMngr->chkIndex(index)) return false;
  const CLayerData* ld = layerMngr->getLayer(index);
  return EventLayerPolyFill(flow, index, points, num, getLayerModeBGColor(ld->GetMode()));
}

bool TPaper::EventLayerPolyFill(TFlowImage* flow, int32_t index, const sPos* points, int32_t num, uint32_t color) {
  if (index < 0 || index >= kLegacyLayers || !layerMngr->chkIndex(index)) return false;
  if (!m_select) m_select = std::make_unique<TSelectMng>(PaperSize().x, PaperSize().y);
  if (!m_select->SelectImage() || !m_select->SelectImage()->isEnable()) {
    // Slots that found no memory are made again next time.
    m_select.reset();
    throw std::bad_alloc();
  }
  TSelectMng& sm = *m_select;
  const CShortfallWatch watch;
  if (!polyOf(sm, points, num)) {
    watch.throwIfSeen();
    return false;
  }
  const bool ok = layerFillThrough(flow, index, *sm.SelectImage(), color);
  sm.EventSelectDisabled(sm.ActiveSelect());
  watch.throwIfSeen();
  return ok;
}

void TPaper::EventEditUndoDisposeIndex(int32_t index) {
  if (CLayerData* ld = layerMngr->chkIndex(index) ? layerMngr->getLayer(index) : nullptr) ld->disposeUndo();
}

void TPaper::orgEventLayerVisibleFlip(int32_t index) {
  CLayerData* target = layerMngr->chkIndex(index) ? layerMngr->getLayer(index) : nullptr;
  if (!target) return;
  const bool v = target->Visible();
  for (int32_t i = 0; i <= MaxLayerIndex(); ++i)
    if (CLayerData* ld = layerMngr->getLayer(i)) ld->setVisible(i == index ? !v : v);
  writeLastUpdateRect(sRect{0, 0, PaperSize().x, PaperSize().y});
}

bool TPaper::CanLayerCombine(TLayerMode& firstMode, int32_t& firstLayer, int32_t& c) const {
  c = 0;
  firstLayer = -1;
  bool same = true;
  for (int32_t i = 0; i <= MaxLayerIndex(); ++i) {
    const CLayerData* ld = layerMngr->getLayer(i);
    if (!ld || !ld->Visible()) continue;
    if (c++ == 0) {
      firstLayer = i;
      firstMode = ld->GetMode();
    } else if (ld->GetMode() != firstMode) {
      same = false;
    }
  }
  return c > 1 && same;
}

bool TPaper::EventLayerCombine(TFlowImage* flow) {
  TLayerMode mode = LM_STD;
  int32_t first = -1, c = 0;
  if (!CanLayerCombine(mode, first, c)) return false;
  CLayerData* base = layerMngr->getLayer(first);
  const sSize sz = base->imageSize();
  // Played only, never recorded: memory short part way ends the playback (its player
  // says so) rather than letting it go on from another picture than the recording's.
  TMTC scratch(sz.x, sz.y);
  if (!scratch.isEnable()) throw std::bad_alloc();
  while (c > 1) {
    int32_t b = -1;
    for (int32_t i = first + 1; i <= MaxLayerIndex() && b < 0; ++i)
      if (const CLayerData* ld = layerMngr->getLayer(i); ld && ld->Visible()) b = i;
    if (b < 0) break;
    scratch.fillAll(getLayerModeBGColor(mode) & 0x00FFFFFFu);
    base->bltTo(scratch, 0, 0);
    layerMngr->getLayer(b)->bltTo(scratch, 0, 0);
    sBox all{0, 0, sz.x, sz.y};
    scratch.setAlphaPart(all, 255);
    if (!bltToLayer(first, scratch, TPoint{0, 0}, sBox{0, 0, sz.x, sz.y}, 255)) throw std::bad_alloc();
    base->setOpacity(255);
    // Unguarded: a delete that found no memory, passed over, left the layer to be
    // blended into the base a second time.
    SDocFacets d = facets();
    if (!CLayerDeleteUnit{flow, b}.run(d, false)) break;
    base = layerMngr->getLayer(first);
    base->updateMipmapCaches(true);
    base->updatePreview();
    writeLastUpdateRect(sRect{0, 0, sz.x, sz.y});
    TLayerMode m;
    int32_t f;
    CanLayerCombine(m, f, c);
  }
  EventLayerActive(flow, 0, emLayerImage);
  return true;
}

void TPaper::calcPointsBox(const sPos* points, int32_t n, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  if (!points || n <= 0) {
    x = y = w = h = 0;
    return;
  }
  int32_t x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (int32_t i = 1; i < n; ++i) {
    x0 = std::min(x0, points[i].x);
    x1 = std::max(x1, points[i].x);
    y0 = std::min(y0, points[i].y);
    y1 = std::max(y1, points[i].y);
  }
  x = x0 - 2;
  y = y0 - 2;
  w = x1 - x0 + 4;
  h = y1 - y0 + 4;
}

}  // namespace zv
