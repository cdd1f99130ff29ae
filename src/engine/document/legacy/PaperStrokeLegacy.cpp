// The paper's fourth- and fifth-generation strokes: their managers, begin, add and end,
// the settings their status records carry, and what those levels paint through the
// flow alpha. Documents and recordings made with those engines replay through them.
//
// Samples are shifted into the flow the way the sixth generation shifts them: by the
// layer's view position while the image is edited and by its mask's view position while
// the mask is edited, so that a mask larger than the paper keeps its content in place.
#include <algorithm>
#include <new>

#include "brush/PenSample.h"
#include "brush/legacy/Stroke4.h"
#include "brush/legacy/Stroke5.h"
#include "brush/modedef2.h"
#include "document/Paper.h"
#include "document/commands/StrokeOpacity.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/pixelPut.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

uint16_t u16(int32_t v) {
  return uint16_t(std::clamp(v, 0, 0xFFFF));
}

}  // namespace

struct TOlderStrokes {
  std::unique_ptr<CPenRender> render4;
  std::unique_ptr<CStrokeMngr> mngr4;
  std::unique_ptr<CPenRender5> render5;
  std::unique_ptr<CStrokeMngr5> mngr5;
  // The fourth or fifth generation's settings while a figure is drawn (see beginOlderFigure).
  bool figure = false;
  SStrokeParam figureParam{};
  eCorrectType figureCorrection = corRaw;
  int32_t figureGen = 0;
  // The standard tip the playback panel reads the pen records through; made on first use
  // (a nib takes a number from the nibs' counter).
  std::unique_ptr<CPenShapeObj> shownTip;
};

void TOlderStrokesDelete::operator()(TOlderStrokes* p) const {
  delete p;
}

namespace {

CPenRender* render4Of(const TOlderStrokes* o) {
  return o ? o->render4.get() : nullptr;
}
CStrokeMngr* mngr4Of(const TOlderStrokes* o) {
  return o ? o->mngr4.get() : nullptr;
}
CPenRender5* render5Of(const TOlderStrokes* o) {
  return o ? o->render5.get() : nullptr;
}
CStrokeMngr5* mngr5Of(const TOlderStrokes* o) {
  return o ? o->mngr5.get() : nullptr;
}

}  // namespace

CStrokeMngr* TPaper::strokeManager4() {
  if (!FOlderStrokes) FOlderStrokes.reset(new TOlderStrokes);
  TOlderStrokes& o = *FOlderStrokes;
  if (!o.mngr4) {
    o.render4 = std::make_unique<CPenRender>();
    o.render4->setPutContext(&FPutState->put());
    o.mngr4 = std::make_unique<CStrokeMngr>(nullptr, o.render4.get());
  }
  return o.mngr4.get();
}

CStrokeMngr5* TPaper::strokeManager5() {
  if (!FOlderStrokes) FOlderStrokes.reset(new TOlderStrokes);
  TOlderStrokes& o = *FOlderStrokes;
  if (!o.mngr5) {
    o.render5 = std::make_unique<CPenRender5>();
    o.render5->setPutContext(&FPutState->put());
    o.mngr5 = std::make_unique<CStrokeMngr5>(nullptr, o.render5.get());
  }
  return o.mngr5.get();
}

void TPaper::setOlderPens(const SStrokeParam& stroke, const SPenAttr& attr, const SPenParam& pen,
                          const SPenRenderAttr& render, const SGradeMapParam& grade) {
  if (actPaintLevel == PAINT_LEVEL_zV4) strokeManager4()->setParam(stroke);
  if (actPaintLevel == PAINT_LEVEL_zV5) strokeManager5()->setParam(stroke);
  CPenRender5* r5 = strokeManager5()->render();
  r5->changePenAttr(attr);
  r5->changePenParam(pen);
  r5->changeRenderAttr(render);
  r5->changeGradeParam(grade);
  CPenRender* r4 = strokeManager4()->render();
  r4->changePenAttr(attr);
  r4->changePenParam(pen);
  r4->changeRenderAttr(render);
  r4->changeGradeParam(grade);
}

void TPaper::setOlderGradeParam(const SGradeMapParam& grade) {
  strokeManager5()->render()->changeGradeParam(grade);
  strokeManager4()->render()->changeGradeParam(grade);
}

// A figure goes through the manager of its level raw and linear, without pressure: the
// fourth generation without its correction, the fifth without smoothing. A replay of a
// shape stroke sets the same (the parameters come with the recording).
void TPaper::beginOlderFigure() {
  if (actPaintLevel != PAINT_LEVEL_zV4 && actPaintLevel != PAINT_LEVEL_zV5) return;
  const bool five = actPaintLevel == PAINT_LEVEL_zV5;
  CStrokeMngr* m4 = five ? nullptr : strokeManager4();
  CStrokeMngr5* m5 = five ? strokeManager5() : nullptr;
  TOlderStrokes& o = *FOlderStrokes;
  o.figure = true;
  o.figureGen = five ? 5 : 4;
  o.figureParam = five ? m5->getParam() : m4->getParam();
  SStrokeParam p = o.figureParam;
  p.enbPrsRadius = 0;
  p.enbPrsOpaque = 0;
  p.interpolateType = uint8_t(iptLinear);
  p.smooth = 0;
  if (five) {
    m5->setParam(p);
    return;
  }
  o.figureCorrection = m4->getCorrection();
  m4->setParam(p);
  m4->setCorrection(corRaw);
}

void TPaper::endOlderFigure() {
  if (!FOlderStrokes || !FOlderStrokes->figure) return;
  TOlderStrokes& o = *FOlderStrokes;
  o.figure = false;
  if (o.figureGen == 5) {
    if (o.mngr5) o.mngr5->setParam(o.figureParam);
    return;
  }
  if (!o.mngr4) return;
  o.mngr4->setParam(o.figureParam);
  o.mngr4->setCorrection(o.figureCorrection);
}

void TPaper::setOlderShapeMode(bool on) {
  if (actPaintLevel == PAINT_LEVEL_zV5) {
    CStrokeMngr5* m = strokeManager5();
    SStrokeParam sp = m->getParam();
    sp.interpolateType = uint8_t(on ? iptLinear : iptBSpline);
    m->setParam(sp);
    if (on) m->setSmoothLevel(0);
    return;
  }
  strokeManager4()->setCorrection(on ? corRaw : corAvr);
}

void TPaper::setOlderPenShapeObj(CPenShapeObj* nib) {
  FOlderNib = nib && nib->hasImage() ? nib : nullptr;
  strokeManager4()->setPenShapeObj(FOlderNib);
  strokeManager5()->setPenShapeObj(FOlderNib);
}

bool TPaper::selectedNib(SNibImage& out) const {
  if (!FOlderNib || !FOlderNib->hasImage()) return false;
  if (actPaintLevel != PAINT_LEVEL_zV4 && actPaintLevel != PAINT_LEVEL_zV5) return false;
  const TChannel* pic = FOlderNib->Image();
  out = SNibImage{};
  out.enabled = FOlderNib->isEnable();
  out.serial = FOlderNib->ID();
  out.zoom = int16_t(FOlderNib->getZoomRate());
  out.zoomMin = int16_t(FOlderNib->ZoomRange().min);
  out.zoomMax = int16_t(FOlderNib->ZoomRange().max);
  out.shapeType = 1;
  out.width = pic->width();
  out.height = pic->height();
  out.pixels.resize(size_t(out.width) * size_t(out.height));
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = *pic->byteAt(x, y);
  return true;
}

bool TPaper::olderPaintingBrush(TPaintParam& out) const {
  TOlderStrokes* o = FOlderStrokes.get();
  const SPenParam* pp = nullptr;
  const SPenAttr* pa = nullptr;
  const SGradeMapParam* gm = nullptr;
  const SPenRenderAttr* ra = nullptr;
  const SStrokeParam* sp = nullptr;
  if (actPaintLevel == PAINT_LEVEL_zV4 && mngr4Of(o)) {
    pp = &render4Of(o)->getPenParam();
    pa = &render4Of(o)->getPenAttr();
    gm = &render4Of(o)->getGradeParam();
    ra = &render4Of(o)->getRenderAttr();
    sp = &mngr4Of(o)->getParam();
  } else if (actPaintLevel == PAINT_LEVEL_zV5 && mngr5Of(o)) {
    pp = &render5Of(o)->penParam();
    pa = &render5Of(o)->penAttr();
    gm = &render5Of(o)->gradeMap().Param();
    ra = &render5Of(o)->renderAttr();
    sp = &mngr5Of(o)->getParam();
  } else {
    return false;
  }
  const CGradeMapObj map(*gm);
  // An image nib is the one bound; a standard tip is described by the pen records alone.
  CPenShapeObj* nib = FOlderNib && FOlderNib->hasImage() ? FOlderNib : nullptr;
  if (!nib) {
    if (!o->shownTip) o->shownTip = std::make_unique<CPenShapeObj>();
    nib = o->shownTip.get();
    nib->setData(gm, pp, pa);
  }
  return out.Read(&map, nib, *ra, *sp);
}

bool TPaper::prepareOlderLevel(ePaintLevel level) {
  switch (level) {
    case PAINT_LEVEL_zV1:
    case PAINT_LEVEL_zV2:
      strokeMngr = nullptr;  // the classic pen draws by itself
      return true;
    case PAINT_LEVEL_zV4:
      strokeMngr = strokeManager4();
      return true;
    case PAINT_LEVEL_zV5:
      strokeMngr = strokeManager5();
      return true;
    default:
      return false;
  }
}

void TPaper::SetInfluenceOpaqueStroke4(bool AInfluence) {
  strokeManager4()->setInfluenceOpaque(AInfluence);
}

bool TPaper::isUsingAlphaPaintOlder(const TStroke* AStroke) const {
  switch (actPaintLevel) {
    case PAINT_LEVEL_zV4:
      return render4Of(FOlderStrokes.get()) && render4Of(FOlderStrokes.get())->isEnbRender1();
    case PAINT_LEVEL_zV5:
      return render5Of(FOlderStrokes.get()) && render5Of(FOlderStrokes.get())->isEnbRender1();
    case PAINT_LEVEL_zV1:
    case PAINT_LEVEL_zV2:
      return AStroke && (AStroke->DrawMode() == DM_PEN || AStroke->DrawMode() == DM_BLUR2);
    default:
      return false;
  }
}

bool TPaper::getOlderUpdateBox(sBox& ABox) const {
  if (actPaintLevel == PAINT_LEVEL_zV4 && mngr4Of(FOlderStrokes.get())) {
    mngr4Of(FOlderStrokes.get())->getUpdateBox(ABox);
    return true;
  }
  if (actPaintLevel == PAINT_LEVEL_zV5 && mngr5Of(FOlderStrokes.get())) {
    mngr5Of(FOlderStrokes.get())->getUpdateBox(ABox);
    return true;
  }
  return false;
}

// ---- settings as status records ------------------------------------------------------------

SPenGenStatus TPaper::olderPenStatus(int32_t generation) const {
  SPenGenStatus s;
  const SPenParam* pp = nullptr;
  const SPenAttr* pa = nullptr;
  const SGradeMapParam* gm = nullptr;
  const SPenRenderAttr* ra = nullptr;
  const SStrokeParam* sp = nullptr;
  if (generation == 4 && mngr4Of(FOlderStrokes.get())) {
    pp = &render4Of(FOlderStrokes.get())->getPenParam();
    pa = &render4Of(FOlderStrokes.get())->getPenAttr();
    gm = &render4Of(FOlderStrokes.get())->getGradeParam();
    ra = &render4Of(FOlderStrokes.get())->getRenderAttr();
    sp = &mngr4Of(FOlderStrokes.get())->getParam();
  } else if (generation == 5 && mngr5Of(FOlderStrokes.get())) {
    pp = &render5Of(FOlderStrokes.get())->penParam();
    pa = &render5Of(FOlderStrokes.get())->penAttr();
    gm = &render5Of(FOlderStrokes.get())->gradeMap().Param();
    ra = &render5Of(FOlderStrokes.get())->renderAttr();
    sp = &mngr5Of(FOlderStrokes.get())->getParam();
    s.color = {render5Of(FOlderStrokes.get())->penColor().fgCol.u32(), render5Of(FOlderStrokes.get())->penColor().bgCol.u32()};
  } else {
    return s;
  }
  s.map = {gm->mapType, u16(gm->flatRate), u16(gm->addRate), 0};
  // The tip kind travels with the pen parameters: a replay returns to the standard tip
  // when the painter did, though the last picture received stays in the player.
  const uint8_t shape = FOlderNib && FOlderNib->isEnable() && FOlderNib->hasImage() ? 1 : 0;
  s.param = {u16(pp->radius), u16(pp->radiusMin), u16(pp->flatRate), u16(pp->degree), shape, 0, 0};
  s.attr = {pa->antiOff, 0, 0, 0, 0};
  s.renderMode = {ra->renderType, ra->renderMode, ra->subRenderMode, ra->shapeMode, 0, 0};
  s.renderParam = {ra->param1, ra->param2, ra->param3, 0};
  const uint16_t flags = uint16_t((sp->enbPrsRadius ? 1 : 0) | (sp->enbPrsOpaque ? 2 : 0));
  s.stroke4 = {flags, u16(sp->opaque), 0, u16(sp->prsGamma), u16(sp->spacing), u16(sp->everyFreqR),
               u16(sp->highDensityR), 0};
  s.stroke5 = {flags,
               u16(sp->opaque),
               u16(sp->strokeVersion),
               u16(sp->prsGamma),
               u16(sp->spacing),
               u16(sp->everyFreqR),
               u16(sp->highDensityR),
               uint8_t(std::clamp(sp->smooth, 0, 255)),
               sp->interpolateType,
               0,
               0,
               0,
               0};
  return s;
}

void TPaper::applyOlderPenStatus(int32_t generation, const SPenGenStatus& s) {
  const SPenParam pp{s.param.radius, s.param.flatRate, s.param.degree, s.param.radiusMin};
  const SPenAttr pa{s.attr.antiOff};
  const SGradeMapParam gm{uint8_t(s.map.mapType), s.map.flatRate, s.map.addRate};
  SPenRenderAttr ra{};
  ra.renderVersion = generation == 4 ? prVersion4 : prVersion5;
  ra.renderMode = s.renderMode.renderMode;
  ra.subRenderMode = s.renderMode.subRenderMode;
  ra.shapeMode = s.renderMode.shapeMode;
  ra.renderType = s.renderMode.flags;
  ra.param1 = s.renderParam.param1;
  ra.param2 = s.renderParam.param2;
  ra.param3 = s.renderParam.param3;
  if (generation == 4) {
    CStrokeMngr* m = strokeManager4();
    SStrokeParam sp = m->getParam();
    sp.enbPrsRadius = (s.stroke4.flags & 1) ? 1 : 0;
    sp.enbPrsOpaque = (s.stroke4.flags & 2) ? 1 : 0;
    sp.opaque = s.stroke4.opaque;
    sp.prsGamma = s.stroke4.prsGamma;
    sp.spacing = s.stroke4.spacing;
    sp.everyFreqR = s.stroke4.everyFreqR;
    sp.highDensityR = s.stroke4.highDensityR;
    m->setParam(sp);
    render4Of(FOlderStrokes.get())->changePenParam(pp);
    render4Of(FOlderStrokes.get())->changePenAttr(pa);
    render4Of(FOlderStrokes.get())->changeGradeParam(gm);
    render4Of(FOlderStrokes.get())->changeRenderAttr(ra);
  } else if (generation == 5) {
    CStrokeMngr5* m = strokeManager5();
    SStrokeParam sp = m->getParam();
    sp.enbPrsRadius = (s.stroke5.flags & 1) ? 1 : 0;
    sp.enbPrsOpaque = (s.stroke5.flags & 2) ? 1 : 0;
    sp.opaque = s.stroke5.opaque;
    sp.strokeVersion = s.stroke5.version;
    sp.prsGamma = s.stroke5.prsGamma;
    sp.spacing = s.stroke5.spacing;
    sp.everyFreqR = s.stroke5.everyFreqR;
    sp.highDensityR = s.stroke5.highDensityR;
    sp.smooth = s.stroke5.smooth;
    sp.interpolateType = s.stroke5.interpolateType > 1 ? 1 : s.stroke5.interpolateType;
    m->setParam(sp);
    render5Of(FOlderStrokes.get())->changePenParam(pp);
    render5Of(FOlderStrokes.get())->changePenAttr(pa);
    render5Of(FOlderStrokes.get())->changeGradeParam(gm);
    render5Of(FOlderStrokes.get())->changeRenderAttr(ra);
  }
}

// ---- the strokes ---------------------------------------------------------------------------

bool TPaper::beginOlderStroke(int32_t gen, TFlowImage* flow, TStroke* AStroke, float x, float y, float p,
                              bool AUndo) {
  if (!flow) return false;
  if (FStrokeRunning) {
    // A begin without the end of the stroke before it: keep what that one drew.
    sBox ignored;
    endOlderStroke(gen, flow, AStroke, ignored, FStrokeUndo);
  }
  // A user's sample the player would refuse begins no stroke (see PenSample.h).
  if (AUndo && !penSampleInBounds(x, y, p)) return false;
  const int32_t layer = AStroke ? AStroke->DrawLayer() : ActiveLayer();
  FUseFlowImage = true;
  SetFlow(flow, layer, false);
  CLayerData* ld = layerMngr->chkIndex(layer) ? layerMngr->getLayer(layer) : nullptr;
  const bool loaded = ld && flow->LayerIndex() == layer && flow->ImageType() == fitActiveLayer &&
                      strokeTargetOk(ld);
  if (!loaded) {
    FUseFlowImage = false;
    return false;
  }
  FStrokeRunning = true;
  FStrokeLayer = layer;
  FStrokeEditMode = FEditMode;
  FStrokeUndo = AUndo;
  FStrokeRecorded = false;
  FStrokeShift = FStrokeEditMode == emLayerImage  ? flow->viewPos
                 : FStrokeEditMode == emLayerMask ? flow->MaskViewPos
                                                  : TPoint{0, 0};
  const SStrokeData s{x + float(FStrokeShift.x), y + float(FStrokeShift.y), p};
  const uint32_t neutral = getLayerModeBGColor(ld->GetMode());
  if (gen == 4) {
    CStrokeMngr* m = strokeManager4();
    m->reset(layer, flow->Image(), AStroke, ld->GetImage(0), flow->Alpha());
    m->start(s, neutral);
  } else {
    CStrokeMngr5* m = strokeManager5();
    CMaskData* md = maskMngr && bEnbMask ? maskMngr->getActiveMask() : nullptr;
    TPoint maskPos = md ? md->viewPosition() : TPoint{0, 0};
    maskPos.x -= FStrokeShift.x;
    maskPos.y -= FStrokeShift.y;
    m->InitStroke(layer, flow->Image(), AStroke, flow->Alpha());
    // Only memory fails the start (its smoother's samples): a stroke begun without them
    // would paint nothing while its samples were recorded.
    if (!m->start(s, CMaskData::hasMask(md) ? md : nullptr, neutral, maskPos.y, maskPos.x))
      throw std::bad_alloc();
  }
  prepareStrokePut(AStroke);
  FStrokeCutShort = false;
  if (AUndo && eventRecorder && eventRecorder->isRecording()) {
    FStrokeFrom = eventRecorder->CurLength();
    FStrokeRecorded = eventRecorder->pushEventStrokeBegin(x, y, p);
    // A stroke the recording cannot hold is not painted either.
    if (!FStrokeRecorded) {
      takeBackStroke(flow, false);
      return false;
    }
  }
  return true;
}

void TPaper::addOlderSegment(int32_t gen, TStroke* AStroke, float x, float y, float p, sBox& box) {
  TFlowImage* flow = FFlowImage.get();
  const SStrokeData s{x + float(FStrokeShift.x), y + float(FStrokeShift.y), p};
  CLayerData* ld = layerMngr->chkIndex(FStrokeLayer) ? layerMngr->getLayer(FStrokeLayer) : nullptr;
  if (gen == 4) {
    CStrokeMngr* m = strokeManager4();
    m->add(s);
    m->setTarget(flow->Image(), flow->Alpha(), ld ? ld->GetImage(0) : nullptr);
    m->setObject(AStroke);
    m->stroker();
    m->getUpdateBox(box);
  } else {
    CStrokeMngr5* m = strokeManager5();
    m->add(s);
    m->setTarget(flow->Image(), flow->Alpha());
    m->setObject(AStroke);
    m->stroker();
    m->getUpdateBox(box);
  }
  box.x -= FStrokeShift.x;
  box.y -= FStrokeShift.y;
  if (box.empty()) return;
  TOpacityOverride opaque(AStroke);
  updateFlowAfterDraw(flow, AStroke, box);
}

void TPaper::endOlderStroke(int32_t gen, TFlowImage* flow, TStroke* /*AStroke*/, sBox& AUpdateBox, bool AUndo) {
  AUpdateBox = {0, 0, 0, 0};
  if (!FStrokeRunning || !flow) {
    FUseFlowImage = false;
    return;
  }
  FStrokeRunning = false;
  sBox box{0, 0, 0, 0};
  if (gen == 4)
    strokeManager4()->getUpdateAllBox(box);
  else
    strokeManager5()->getUpdateAllBox(box);
  writeStrokeEnd(flow, box, AUpdateBox, AUndo, true);
  if (gen == 4)
    strokeManager4()->endStroke();
  else
    strokeManager5()->endStroke();
  FUseFlowImage = false;
}

void TPaper::eventStrokeBegin4(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo) {
  beginOlderStroke(4, flow, AStroke, x, y, p, AUndo);
}

void TPaper::eventStrokeAdd4(TFlowImage* /*flow*/, TStroke* AStroke, float x, float y, float p, bool AUndo) {
  if (!FStrokeRunning || (AUndo && !penSampleInBounds(x, y, p))) return;
  if (AUndo && !strokeSampleRecorded(x, y, p)) return;
  sBox box;
  addOlderSegment(4, AStroke, x, y, p, box);
}

void TPaper::eventStrokeEnd4(TFlowImage* flow, TStroke* AStroke, sBox& ABox, bool AUndo) {
  endOlderStroke(4, flow, AStroke, ABox, AUndo);
}

void TPaper::eventStrokeBegin5(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo) {
  beginOlderStroke(5, flow, AStroke, x, y, p, AUndo);
}

void TPaper::eventStrokeAdd5(TFlowImage* /*flow*/, TStroke* AStroke, float x, float y, float p, bool AUndo) {
  if (!FStrokeRunning || (AUndo && !penSampleInBounds(x, y, p))) return;
  if (AUndo && !strokeSampleRecorded(x, y, p)) return;
  sBox box;
  if (p != 0.0f) {
    addOlderSegment(5, AStroke, x, y, p, box);
    return;
  }
  // The pen left the surface: the smoother is flushed with the last point, so the
  // stroke reaches where the pen was lifted.
  const int32_t n = strokeManager5()->getSmoothLevel();
  sRect all{0, 0, 0, 0};
  for (int32_t k = 0; k <= n; ++k) {
    addOlderSegment(5, AStroke, x, y, p, box);
    const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
    all = k == 0 ? r
                 : sRect{std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
  }
  if (n >= 0) writeLastUpdateRect(all);
}

void TPaper::eventStrokeEnd5(TFlowImage* flow, TStroke* AStroke, sBox& ABox, bool AUndo) {
  endOlderStroke(5, flow, AStroke, ABox, AUndo);
}

// ---- the window's hand-over ------------------------------------------------------------------
//
// Each level paints live with its own generation, the one its recording names: a stroke
// of level zV5 or zV2 handed to the sixth generation would be recorded as a stroke of its
// level yet painted otherwise, and replay differently.

// The older generations under the newer pen's rule: a stroke whose drawing runs out of
// memory is taken back whole with a message rather than the failure reaching the window
// (a replay's failure is the player's).
namespace {

// Runs a begin or add step of an older generation; true when it ran out of memory, or left
// a dab or block out for memory while the stroke still runs (the stroke would stand with a
// hole).
template <class Step, class Running>
bool olderStepFellShort(Step&& step, Running&& running) {
  try {
    const CShortfallWatch watch;
    step();
    return watch.seen() && running();
  } catch (const std::bad_alloc&) {
    return true;
  }
}

}  // namespace

void TPaper::dropOlderStroke() {
  if (FStrokeRunning)
    takeBackStroke(FFlowImage.get(), false);
  else
    err_memHandler();
}

void TPaper::eventStrokeBeginLive(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo) {
  if (!APacket) return;
  TFlowImage* f = FFlowImage.get();
  const float x = APacket->x, y = APacket->y, p = APacket->pressure;
  const auto older = [&] {
    switch (actPaintLevel) {
      case PAINT_LEVEL_zV1: EventStrokeBegin(f, AStroke, x, y, p, AUndo); return true;
      case PAINT_LEVEL_zV2: eventStrokeBegin2(f, AStroke, x, y, p, AUndo); return true;
      case PAINT_LEVEL_zV4: eventStrokeBegin4(f, AStroke, x, y, p, AUndo); return true;
      case PAINT_LEVEL_zV5: eventStrokeBegin5(f, AStroke, x, y, p, AUndo); return true;
      default: return false;
    }
  };
  if (!isOlderPenLevel()) return eventStrokeBegin6(AStroke, APacket, AUndo);
  if (!AUndo) return (void)older();
  if (olderStepFellShort(older, [this] { return FStrokeRunning; })) dropOlderStroke();
}

void TPaper::eventStrokeAddLive(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo) {
  if (!APacket) return;
  TFlowImage* f = FFlowImage.get();
  const float x = APacket->x, y = APacket->y, p = APacket->pressure;
  const auto older = [&] {
    switch (actPaintLevel) {
      case PAINT_LEVEL_zV1: EventStrokeAdd(f, AStroke, x, y, p, AUndo); return true;
      case PAINT_LEVEL_zV2: EventStrokeAdd2(f, AStroke, x, y, p, AUndo); return true;
      case PAINT_LEVEL_zV4: eventStrokeAdd4(f, AStroke, x, y, p, AUndo); return true;
      case PAINT_LEVEL_zV5: eventStrokeAdd5(f, AStroke, x, y, p, AUndo); return true;
      default: return false;
    }
  };
  if (!isOlderPenLevel()) return eventStrokeAdd6(AStroke, APacket, AUndo);
  if (!AUndo) return (void)older();
  if (olderStepFellShort(older, [this] { return FStrokeRunning; })) dropOlderStroke();
}

void TPaper::eventStrokeEndLive(TStroke* AStroke, sBox& ABox, bool AUndo) {
  TFlowImage* f = FFlowImage.get();
  const auto older = [&] {
    switch (actPaintLevel) {
      case PAINT_LEVEL_zV1:
      case PAINT_LEVEL_zV2: EventStrokeEnd(f, AStroke, ABox, AUndo); return true;
      case PAINT_LEVEL_zV4: eventStrokeEnd4(f, AStroke, ABox, AUndo); return true;
      case PAINT_LEVEL_zV5: eventStrokeEnd5(f, AStroke, ABox, AUndo); return true;
      default: return false;
    }
  };
  if (!isOlderPenLevel()) return eventStrokeEnd6(AStroke, ABox, AUndo);
  if (!AUndo) return (void)older();
  try {
    older();
  } catch (const std::bad_alloc&) {
    ABox = {0, 0, 0, 0};
    dropOlderStroke();
  }
}

}  // namespace zv
