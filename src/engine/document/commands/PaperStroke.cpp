// The paper's side of painting: the paint levels and their managers, the
// sixth-generation stroke from pen-down to pen-up (record, shift into the flow,
// draw, back up, write into the layer or its mask), the after-draw update of the
// flow image and the box of the last segment.
//
// Only the sixth generation is built. The older ones would need their own stroke
// managers; without them a switch to their levels is refused, so a stroke never
// reaches a generation that is not there.
#include <algorithm>
#include <new>
#include <vector>

#include "brush/PenSample.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"
#include "document/commands/StrokeOpacity.h"
#include "pixels/pixelPut.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"
#include "pixels/vtcDab.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

sBox boxOfTRect(const TRect& r) {
  if (isEmptyTRect(r)) return {0, 0, 0, 0};
  return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

// The area a stroke is written over, as it was, for a stroke no history backup holds.
struct SStrokeAreaKeep {
  sBox box{0, 0, 0, 0};  // clipped to the store
  std::vector<uint32_t> values;
};

bool keepStrokeArea(CLayerData& ld, bool mask, sBox box, SStrokeAreaKeep& k) {
  try {
    CBlockVCH* m = mask ? ld.GetLayerMask(0) : nullptr;
    CBlockVMTC* img = mask ? nullptr : ld.GetImage(0);
    if (!m && !img) return true;
    if (!clipBoxToSize(box, m ? sSize{m->Width(), m->Height()} : sSize{img->Width(), img->Height()})) return true;
    k.box = box;
    k.values.resize(size_t(box.w) * size_t(box.h));
    size_t i = 0;
    for (int32_t y = box.y; y < box.y + box.h; ++y)
      for (int32_t x = box.x; x < box.x + box.w; ++x) k.values[i++] = m ? m->getColor(x, y) : img->getColor(x, y);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Puts the held area back. Only pixels the stroke changed are written, and they lie in
// blocks its write was given: nothing needs new memory but the levels made again.
bool restoreStrokeArea(CLayerData& ld, bool mask, const SStrokeAreaKeep& k) {
  CBlockVCH* m = mask ? ld.GetLayerMask(0) : nullptr;
  CBlockVMTC* img = mask ? nullptr : ld.GetImage(0);
  size_t i = 0;
  for (int32_t y = k.box.y; y < k.box.y + k.box.h; ++y)
    for (int32_t x = k.box.x; x < k.box.x + k.box.w; ++x, ++i) {
      const uint32_t v = k.values[i];
      if (m && m->getColor(x, y) != v) {
        if (uint8_t* p = m->seekPixelNC(x, y)) *p = uint8_t(v);
      } else if (img && img->getColor(x, y) != v) {
        if (sBGRA* p = img->seekPixelNC(x, y)) *p = sBGRA::fromU32(v);
      }
    }
  try {
    if (mask) {
      ld.UpdateMaskMipmapCaches(boxToRect(k.box));
      ld.UpdateMaskPreview();
    } else {
      ld.updateMipmapCaches(k.box, true);
      ld.updatePreview();
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

// ---- paint levels ---------------------------------------------------------------------------

bool TPaper::startPaintMode() {
  if (strokeMngr6 && m_ready) return true;
  if (!strokeMngr6) {
    strokeMngr6 = std::make_unique<TStrokeManager>();
    strokeMngr6->SetPutContext(&FPutState->put());
  }
  maxPaintLevel = PAINT_LEVEL_zV6;
  switchPaintLevel(PAINT_LEVEL_zV6);
  dispatchStrokeMngr(true);
  writeEditMode(emLayerImage);
  m_ready = true;
  return true;
}

bool TPaper::switchPaintLevel(ePaintLevel level) {
  if (level > maxPaintLevel) return false;
  // Each level paints through its generation's manager.
  if (level == PAINT_LEVEL_zV6 ? !strokeMngr6 : !prepareOlderLevel(level)) return false;
  // The first level keeps its undo data in each layer: the document-wide history ends here,
  // dropped through the paper's own routine so a running recording drops it in step.
  if (level == PAINT_LEVEL_zV1 && actPaintLevel != PAINT_LEVEL_zV1) disposeUndoAll();
  dispatchStrokeMngr(false);
  actPaintLevel = level;
  return true;
}

void TPaper::SetBrushParam(const TBrushParam& AParam) {
  if (strokeMngr6) strokeMngr6->SetBrushParam(&AParam);
}

void TPaper::SetBrushColor(uint32_t AColor, uint32_t ABGColor) {
  if (strokeMngr6) strokeMngr6->SetBrushColor(AColor, ABGColor);
}

void TPaper::brushTakesPenColours(const TStroke& s) {
  if (!strokeMngr6) return;
  const TBrushParam& b = strokeMngr6->Parameter();
  const uint32_t fg = (b.color.u32() & 0xFF000000u) | (s.DrawColor() & 0xFFFFFFu);
  const uint32_t bg = (b.bgcolor.u32() & 0xFF000000u) | (s.BgCol() & 0xFFFFFFu);
  if (fg != b.color.u32() || bg != b.bgcolor.u32()) strokeMngr6->SetBrushColor(fg, bg);
}

TStrokeInterpolateMode TPaper::SetInterpolateMode(TStrokeInterpolateMode AMode) {
  if (!strokeMngr6) return AMode;
  const TStrokeInterpolateMode old = strokeMngr6->InterpolateMode();
  strokeMngr6->SetInterpolateMode(AMode);
  return old;
}

// ---- the sixth-generation stroke --------------------------------------------------------------

void TPaper::prepareStrokePut(TStroke* AStroke) {
  const CLayerData* active = getActiveLayerData();
  const bool protect = active && active->MaskProtected();
  if (AStroke) AStroke->switchMaskProtection(protect, false);
  preparePixelPut(FPutState->put(), AStroke ? AStroke->pixelPutSwitches() : SPixelPutSwitches{}, protect,
                  uint8_t(actPaintLevel), uint8_t(FEditMode));
}

void TPaper::eventStrokeBegin6(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo) {
  if (!APacket || !strokeMngr6) return;
  if (FStrokeRunning) {
    // A begin without the end of the stroke before it: keep what that one drew.
    sBox ignored;
    eventStrokeEnd6(AStroke, ignored, FStrokeUndo);
  }
  // A user's sample the player would refuse begins no stroke (see PenSample.h).
  if (AUndo && !penSampleInBounds(APacket->x, APacket->y, APacket->pressure)) return;
  if (!AUndo) return beginStroke6(AStroke, APacket, false);  // a replay's failure is the player's
  try {
    beginStroke6(AStroke, APacket, true);
  } catch (const std::bad_alloc&) {
    // Part of a dab may be in the flow, which no recording of samples gives again.
    if (FStrokeRunning)
      takeBackStroke(FFlowImage.get(), false);
    else
      err_memHandler();
  }
}

void TPaper::beginStroke6(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo) {
  TFlowImage* flow = FFlowImage.get();
  const int32_t layer = AStroke ? AStroke->DrawLayer() : ActiveLayer();
  FUseFlowImage = true;
  SetFlow(flow, layer, false);
  CLayerData* ld = layerMngr->chkIndex(layer) ? layerMngr->getLayer(layer) : nullptr;
  // Painting a flow that does not hold the draw layer would write it into the
  // wrong layer at pen-up; such a stroke is neither drawn nor recorded.
  const bool loaded = ld && flow->LayerIndex() == layer && flow->ImageType() == fitActiveLayer &&
                      strokeTargetOk(ld);
  if (!loaded) {
    FUseFlowImage = false;
    return;
  }
  FStrokeRunning = true;
  FStrokeLayer = layer;
  FStrokeEditMode = FEditMode;
  FStrokeUndo = AUndo;
  FStrokeRecorded = false;
  FStrokeCutShort = false;
  if (AUndo) {
    // The pencil paints the pen's colour through its coverage, while a replay knows the
    // colours only from the brush records, which give the pen the brush's colour: the
    // brush takes the pen's colours first, so that they are recorded and every pixel
    // the stroke touches (its colour under the faintest alpha included) replays alike.
    if (AStroke && !isEventPlaying()) brushTakesPenColours(*AStroke);
    strokeMngr6->SetJitterSeed(int32_t(FJitterSeeds.Next(0x7FFFFFFFu)));
    if (eventRecorder && eventRecorder->isRecording()) {
      FStrokeFrom = eventRecorder->CurLength();
      FStrokeRecorded = eventRecorder->pushEventStrokeBegin(APacket->x, APacket->y, APacket->pressure);
      // A stroke the recording cannot hold is not painted either: the replay would not
      // paint it.
      if (!FStrokeRecorded) return takeBackStroke(flow, false);
    }
  }

  CMaskData* md = maskMngr && bEnbMask ? maskMngr->getActiveMask() : nullptr;
  TPoint maskPos = md ? md->viewPosition() : TPoint{0, 0};
  FStrokeShift = FStrokeEditMode == emLayerImage  ? flow->viewPos
                 : FStrokeEditMode == emLayerMask ? flow->MaskViewPos
                                                  : TPoint{0, 0};
  maskPos.x -= FStrokeShift.x;
  maskPos.y -= FStrokeShift.y;

  prepareStrokePut(AStroke);
  strokeMngr6->InitStroke(ld->MaskProtected());
  strokeMngr6->SetStrokeTarget(flow->Alpha(), flow->Image(), md ? md->Image() : nullptr, maskPos,
                               CMaskData::hasMask(md));
  TStrokePacket p = *APacket;
  p.info = siBeginStroke;
  p.x += float(FStrokeShift.x);
  p.y += float(FStrokeShift.y);
  strokeMngr6->AddStrokePacket(&p);
  afterStrokeSegment(AStroke);
}

void TPaper::eventStrokeAdd6(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo) {
  if (!APacket || !FStrokeRunning || !strokeMngr6 || FStrokeCutShort) return;
  // A user's sample the player would refuse is neither drawn nor recorded, so that the
  // replay goes on as the live stroke did.
  if (AUndo && !penSampleInBounds(APacket->x, APacket->y, APacket->pressure)) return;
  TStrokePacket p = *APacket;
  p.x += float(FStrokeShift.x);
  p.y += float(FStrokeShift.y);
  if (!AUndo) {
    strokeMngr6->AddStrokePacket(&p);
    return afterStrokeSegment(AStroke);
  }
  if (!strokeSampleRecorded(APacket->x, APacket->y, APacket->pressure)) return;
  try {
    strokeMngr6->AddStrokePacket(&p);
    afterStrokeSegment(AStroke);
  } catch (const std::bad_alloc&) {
    takeBackStroke(FFlowImage.get(), false);
  }
}

bool TPaper::strokeSampleRecorded(float x, float y, float p) {
  if (FStrokeCutShort) return false;
  if (!FStrokeRecorded) return true;
  bool kept = false;
  try {
    kept = eventRecorder->pushEventStrokeAdd(x, y, p);
  } catch (const std::bad_alloc&) {
  }
  if (kept) return true;
  // What was recorded stands as drawn: the stroke ends there, its end recorded at pen-up,
  // and takes no further sample, so that the replay paints what was painted.
  FStrokeCutShort = true;
  notice().showWarning(shownText(kStrokeCutShortText));
  return false;
}

void TPaper::takeBackStroke(TFlowImage* flow, bool ended) {
  if (eventRecorder && (FStrokeRecorded || ended)) eventRecorder->dropStroke(FStrokeFrom, ended);
  FStrokeRecorded = false;
  FStrokeRunning = false;
  FStrokeCutShort = false;
  FUseFlowImage = false;
  try {
    // The whole flow: dabs reach past the layer's extent into its blocks.
    RefreshFlow(flow, FStrokeLayer, false, false);
  } catch (const std::bad_alloc&) {
    // The layer is as it was; the next stroke loads the flow again.
  }
  notice().showWarning(shownText(kStrokeTakenBackText));
}

void TPaper::afterStrokeSegment(TStroke* AStroke) {
  sBox box = boxOfTRect(strokeMngr6->StrokePartRect());
  if (box.empty()) return;
  box.x -= FStrokeShift.x;
  box.y -= FStrokeShift.y;
  TOpacityOverride opaque(AStroke);
  updateFlowAfterDraw(FFlowImage.get(), AStroke, box);
}

void TPaper::eventStrokeEnd6(TStroke* /*AStroke*/, sBox& AUpdateBox, bool AUndo) {
  AUpdateBox = {0, 0, 0, 0};
  if (!FStrokeRunning || !strokeMngr6) {
    FUseFlowImage = false;
    return;
  }
  FStrokeRunning = false;
  writeStrokeEnd(FFlowImage.get(), boxOfTRect(strokeMngr6->StrokeRect()), AUpdateBox, AUndo, true);
  FUseFlowImage = false;
}

void TPaper::writeStrokeEnd(TFlowImage* flow, sBox box, sBox& AUpdateBox, bool AUndo, bool clearFlowAlpha) {
  CLayerData* ld = layerMngr->chkIndex(FStrokeLayer) ? layerMngr->getLayer(FStrokeLayer) : nullptr;
  const bool mask = FStrokeEditMode == emLayerMask;
  if (mask && ld && !box.empty()) {
    // Only the mask takes a stroke made while it is edited, yet the draw modes that work
    // on colour put their dabs into the flow's image too: it goes back to the layer's
    // pixels, or what reads the flow next (a filter, a stroke mixing colours) would read
    // paint that is in no layer, and that a replay loading the flow afresh never sees.
    sBox drawn = box;
    if (clipBoxToSize(drawn, flow->Image()->size())) {
      bltFromLayer(*flow->Image(), FStrokeLayer, TPoint{drawn.x, drawn.y}, drawn, 255, false);
      if (const CBlockVMTC* img = ld->GetImage(0)) flow->restorePastLayer(*img, drawn);
    }
  }
  if (!box.empty()) {
    const TChannel* a = flow->Alpha();
    const TMTC* img = flow->Image();
    if (!clipBoxToSize(box, mask ? sSize{a->width(), a->height()} : sSize{img->width(), img->height()}))
      box = {0, 0, 0, 0};
  }
  AUpdateBox = {box.x - FStrokeShift.x, box.y - FStrokeShift.y, box.w, box.h};
  if (!AUndo) return writeStrokeBack(flow, ld, box, mask, clearFlowAlpha);
  // The end is recorded before the backup and the backup made before the write,
  // so that the backup holds the layer as it was before the stroke.
  bool ended = false;
  try {
    ended = FStrokeRecorded && eventRecorder->pushEventStrokeEnd();
  } catch (const std::bad_alloc&) {
  }
  // Without its end the recording would read the next event as part of the stroke.
  if (FStrokeRecorded && !ended) return takeBackStroke(flow, false);
  FStrokeRecorded = false;
  bool stocked = false;
  if (ld) {
    // Every user stroke leaves one undo record beside its event, even one that
    // painted nothing, so that undo takes back the stroke and not the command
    // before it. A stroke whose backup failed cannot be undone; the history
    // before it would no longer fit the layer, so it goes.
    const sBox stock = box.empty() ? sBox{0, 0, 1, 1} : box;
    try {
      stocked = mask ? undoStockMaskPart(FStrokeLayer, stock, udcnImageMaskStroke)
                     : undoStockPart(FStrokeLayer, &stock, udcnImageStroke);
    } catch (const std::bad_alloc&) {
      notice().showWarning(shownText(kErrMemText));
    }
    if (!stocked) disposeUndoAll();
  }
  // Without a backup in the history (none kept, or it found no memory) the area is held
  // aside while the stroke is written; without memory for that either the stroke goes
  // before the layer changes.
  SStrokeAreaKeep kept;
  if (ld && !stocked && !keepStrokeArea(*ld, mask, box, kept)) return takeBackStroke(flow, ended);
  const uint64_t shortBefore = memoryShortfalls();
  bool whole = true;
  try {
    writeStrokeBack(flow, ld, box, mask, clearFlowAlpha);
  } catch (const std::bad_alloc&) {
    whole = false;
  }
  // A block of the layer or of its levels that found no memory left part of the stroke
  // out, where a replay (which fails at such a step) or the recording would give it
  // whole: the backup goes back in and the stroke with its event goes.
  if (whole && memoryShortfalls() == shortBefore) return;
  if (!ld || (stocked ? !putBackStroke(ld) : !restoreStrokeArea(*ld, mask, kept))) {
    if (!whole) err_memHandler();
    return;
  }
  takeBackStroke(flow, ended);
}

void TPaper::writeStrokeBack(TFlowImage* flow, CLayerData* ld, const sBox& box, bool mask,
                             bool clearFlowAlpha) {
  if (!ld || box.empty()) return;
  if (mask) {
    if (CBlockVCH* lm = ld->GetLayerMask(0)) {
      sPos d = box.pos();
      sBox s = box;
      lm->copy(*flow->Alpha(), d, s);
    }
    ld->UpdateMaskMipmapCaches(boxToRect(box));
    ld->UpdateMaskPreview();
  } else {
    bltToLayer(FStrokeLayer, *flow->Image(), box.pos(), box, 255);
    // The flow holds whole blocks, and dabs reach past the layer's extent into them:
    // that paint lies in no layer, yet the next stroke mixing colours there would read
    // it, after this stroke was undone too, where a replay never painted it.
    if (const CBlockVMTC* img = ld->GetImage(0)) flow->restorePastLayer(*img, box);
    ld->updateMipmapCaches(box, true);
    // A played stroke's thumbnail waits for its reader: the next stroke usually follows
    // before the panel looks.
    if (isEventPlaying())
      ld->markPreviewStale();
    else
      ld->updatePreview();
    if (clearFlowAlpha) {
      sBox b = box;
      flow->Alpha()->fillBox(b, 0);
    }
  }
}

bool TPaper::putBackStroke(CLayerData* ld) {
  try {
    int32_t idx = FStrokeLayer;
    sBox b;
    if (!undoMngrEx->popUndo(idx, ld, b)) return false;
    undoMngrEx->popRedo();  // the record now holds the stroke, which is gone
    // The steps to redo that the stroke's record ended come back, and with them (at the
    // take-back of its event) the recording's undone events.
    undoMngrEx->restoreCutRedo();
    if (FStrokeEditMode == emLayerMask)
      ld->UpdateMaskPreview();
    else
      ld->updatePreview();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void TPaper::getLastUpdateBox(TStroke* AStroke, sBox& ABox) const {
  ABox = {0, 0, 0, 0};
  switch (actPaintLevel) {
    case PAINT_LEVEL_zV2:
      if (AStroke) AStroke->GetMinimumMoveRange(ABox);
      break;
    case PAINT_LEVEL_zV6:
      if (strokeMngr6) ABox = boxOfTRect(strokeMngr6->StrokePartRect());
      break;
    default:
      getOlderUpdateBox(ABox);  // zV1 has no segment box
      break;
  }
  TPoint shift{0, 0};
  if (FEditMode == emLayerImage) shift = FFlowImage->viewPos;
  if (FEditMode == emLayerMask) shift = FFlowImage->MaskViewPos;
  ABox.x -= shift.x;
  ABox.y -= shift.y;
}

// ---- the after-draw update ------------------------------------------------------------------

bool TPaper::updateFlowAfterDraw(TFlowImage* flow, TStroke* AStroke, const sBox& box) {
  if (!flow) return false;
  const int32_t idx = flow->LayerIndex();
  const CLayerData* ld = layerMngr->chkIndex(idx) ? layerMngr->getLayer(idx) : nullptr;
  if (FEditMode == emLayerMask) {
    const TPoint m = ld && ld->HasLayerMask() ? ld->readMaskViewPos() : TPoint{0, 0};
    flow->updateAlphaMipmap(box.x + m.x, box.y + m.y, box.w, box.h);
    return true;
  }
  const bool painted = effectAlphaPaint(flow, AStroke, box);
  const TPoint v = ld ? ld->ViewPos : TPoint{0, 0};
  flow->updateMipmap(box.x + v.x, box.y + v.y, box.w, box.h);
  return painted;
}

bool TPaper::isUsingAlphaPaint(const TStroke* AStroke) const {
  // The older levels decide by their renderers and the pen's draw mode.
  if (actPaintLevel != PAINT_LEVEL_zV6) return isUsingAlphaPaintOlder(AStroke);
  return strokeMngr6 && strokeMngr6->Parameter().mode == 0;
}

bool TPaper::effectAlphaPaint(TFlowImage* flow, TStroke* AStroke, const sBox& box) {
  if (!flow || !isUsingAlphaPaint(AStroke)) return false;
  // The classic pens composite by their draw mode; every later level paints the colour.
  if (actPaintLevel == PAINT_LEVEL_zV1 || actPaintLevel == PAINT_LEVEL_zV2)
    flowBltAlphaZV2(flow, AStroke, box);
  else
    flowBltAlphaStd(flow, AStroke, box);
  return true;
}

bool TPaper::flowBltAlphaStd(TFlowImage* flow, TStroke* AStroke, const sBox& box) {
  if (!flow) return false;
  const int32_t layer = AStroke ? AStroke->DrawLayer() : flow->LayerIndex();
  CLayerData* ld = layerMngr->chkIndex(layer) ? layerMngr->getLayer(layer) : nullptr;
  if (!ld) return false;
  sBox lb{box.x + ld->ViewPos.x, box.y + ld->ViewPos.y, box.w, box.h};
  TMTC* img = flow->Image();
  const TChannel* a = flow->Alpha();
  if (!clipBoxToSize(lb, {img->width(), img->height()})) return true;
  // The flow is rebuilt from the layer and the stroke's whole coverage, so it
  // never accumulates: a pixel the stroke crosses twice is painted once.
  if (CBlockVMTC* src = ld->GetImage(0)) {
    sPos d = lb.pos();
    sBox s = lb;
    src->bltTo(*img, d, s, 255, false);
  }
  sPos d = lb.pos();
  sBox s = lb;
  const uint32_t colour = AStroke ? AStroke->DrawColor() : 0;
  const uint8_t opacity = uint8_t(AStroke ? AStroke->OpaqueDWORD() : 255);
  if (AStroke && AStroke->isGradationON()) {
    // The pen paints with the paper's gradient: each pixel takes the gradient's colour
    // where it lies, weighted by the gradient's own opacity.
    struct SPaperGradation : IGradationColor {
      const TPaper& paper;
      explicit SPaperGradation(const TPaper& p) : paper(p) {}
      uint32_t getColor(const TPoint& pos) const override { return paper.calcGradColor(pos); }
    } g(*this);
    blendGradationThroughChannel(*img, *a, g, FPutState->put().put4, d, s, opacity);
    return true;
  }
  // Coverage raises the alpha of transparent pixels unless the layer keeps its
  // transparency; otherwise a pencil stroke on a clear layer would not show.
  blendThroughChannel(FPutState->put(), *img, *a, d, s, colour, opacity, !ld->MaskProtected(), false);
  return true;
}

}  // namespace zv
