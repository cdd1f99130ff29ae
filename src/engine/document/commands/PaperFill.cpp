// The fill commands: figure fills of the layer image or its layer mask, filling a
// whole layer, the bucket fill and the magic wand of the queue-linear flood fill,
// the alpha-channel commands and cutting a layer by the selection.
#include <algorithm>
#include <new>

#include "brush/Stroke6.h"
#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoData.h"
#include "document/units/FillUnits.h"
#include "document/units/LayerPixelUnits.h"
#include "pixels/ColorMath.h"
#include "pixels/vtc.h"
#include "selection/fdfill.h"
#include "selection/filMngr.h"

namespace zv {

namespace {

// What the put routines of a fill read besides the pixel: the selection and the way the
// fill writes. Each fill holds its own and hands it to the routines.
struct SFillContext {
  const CMaskData* sel = nullptr;
  TPoint toSel{0, 0};  // target pixel + toSel = selection pixel
  bool erase = false;
  bool clear = false;  // clearing through the selection: alpha scaled by 1 - m
  // The layer's transparency is locked: no pixel's alpha changes. Filling blends the
  // colour only, so transparent pixels stay transparent; erasing paints the neutral
  // colour of the layer's blend mode.
  bool protect = false;
  uint32_t neutral = 0x00FFFFFFu;
};

uint8_t selectionWeight(const SFillContext& f, int32_t x, int32_t y, uint8_t w) {
  if (!f.sel) return w;
  return f.sel->effectMask(x + f.toSel.x, y + f.toSel.y, w);
}

void fillPut4(const void* ctx, sBGRA* p, int32_t x, int32_t y, uint8_t w, uint32_t c) {
  const SFillContext& f = *static_cast<const SFillContext*>(ctx);
  w = selectionWeight(f, x, y, w);
  if (!w) return;
  if (f.clear) {
    *p = sBGRA{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(uint32_t(255 - w) * p->A / 255)};
    return;
  }
  if (f.protect) {
    blendPixel(p, f.erase ? f.neutral : c, w);
    return;
  }
  if (f.erase) {
    p->A = uint8_t(p->A - (uint32_t(w) * p->A * 32897u >> 23));
    return;
  }
  // The stroke's own put over transparency: the colour goes in with weight w x 255 over
  // the new alpha, so a half-covered pixel takes the fill's colour in its share.
  PutColorOnTransparent(p, c, w);
}

void fillPut1(const void* ctx, uint8_t* p, int32_t x, int32_t y, uint8_t w, uint8_t v) {
  const SFillContext& f = *static_cast<const SFillContext*>(ctx);
  w = selectionWeight(f, x, y, w);
  if (w && f.clear)
    *p = uint8_t(uint32_t(255 - w) * *p / 255);
  else if (w)
    blendByteInPlace(*p, v, w);
}

void protectTransparency(SFillContext& ctx, const CLayerData& ld) {
  ctx.protect = ld.MaskProtected();
  ctx.neutral = getLayerModeBGColor(ld.GetMode());
}

}  // namespace

// A fill paints with the pen's colour. The recording carries the pen's colour and the
// sixth-generation brush's colour side by side, and replay gives the pen whichever of
// the two came last; so before a fill the brush takes the pen's colours (its own alpha
// kept), as the colour chooser sets both, and the two records can never disagree.
uint32_t TPaper::fillColor() {
  TStroke* s = getActiveStroke();
  if (!s) return 0xFF000000u;
  if (!isEventPlaying()) brushTakesPenColours(*s);
  return s->DrawColor();
}

float TPaper::fillOpacity() const {
  TStroke* s = getActiveStroke();
  return s ? s->getOpaque() : 1.0f;
}

// ---------------------------------------------------------------- figure fills

// The fill stands with its event and undo record: a working copy that cannot be loaded
// now is marked stale, and the next command on the layer loads it.
void TPaper::reloadFlowAfterFill(TFlowImage* flow, int32_t idx) {
  try {
    if (!SetFlow(flow, idx, true) && flow) flow->setImageType(fitEmpty);
  } catch (const std::bad_alloc&) {
    if (flow) flow->setImageType(fitEmpty);
  }
}

bool TPaper::fillFigure(TFlowImage* flow, int32_t idx, bool undo, uint8_t code, uint32_t color,
                        const std::function<bool()>& record,
                        const std::function<int32_t(const SFillSetup&, CDibCore&, sBox&)>& fill) {
  if (!layerMngr->chkIndex(idx)) return false;
  CLayerData* ld = getLayerData(idx);
  const bool maskMode = FEditMode == emLayerMask && ld->HasLayerMask();
  // A set's own images hold no picture (its mask is painted, its pixels never), as the
  // window refuses the filling tools on a set row. A text layer's picture is its text
  // images: its own image stays neutral, and paint put there would show nowhere yet be
  // kept or dropped by later commands otherwise live than in a replay.
  if (!maskMode && (ld->isSetEntry() || ld->isTextLayer())) return false;
  CWaitCursor wc(m_ownerDW);
  return guardCommand([&] {
    SFillSetup s;
    const sSize isz = ld->imageSize();
    CBlockVCH* lmask = maskMode ? ld->GetFullLayerMask() : nullptr;
    const TPoint toTarget = maskMode ? ld->readMaskViewPos() : ld->ViewPos;  // paper + toTarget = target
    s.clip = maskMode ? sRect{0, 0, lmask->Width(), lmask->Height()} : sRect{0, 0, isz.x, isz.y};
    SFillContext ctx;
    ctx.clear = code == kFillDeleteWithMask;  // clears through the selection
    if (!maskMode) protectTransparency(ctx, *ld);
    CMaskData* sel = getActiveMaskData();
    if (bEnbMask && CMaskData::hasMask(sel)) {
      sRect r;
      if (!sel->getMaskEnbRect(r) || !intersectRect(r, rectOfSize(m_paperSize))) return false;
      offsetRect(r, toTarget.x, toTarget.y);
      if (!intersectRect(s.clip, r)) return false;
      ctx.sel = sel;
      const TPoint vp = sel->viewPosition();
      ctx.toSel = {vp.x - toTarget.x, vp.y - toTarget.y};
    }
    s.imagePut = fillPut4;
    s.maskPut = fillPut1;
    s.putContext = &ctx;
    s.drawColor = color;
    s.maskValue = FFillMaskValue;
    s.opacity = fillOpacity();
    // Measure first on a dry run? The fillers prepare before they touch pixels, so the
    // box is known before the undo copy is taken.
    sBox box{0, 0, 0, 0};
    bool recorded = false;
    const bool pushed = undo && isUndoEnable();
    // The event, then the undo record: both kept, or neither.
    const auto keep = [&](const std::function<bool()>& push) {
      try {
        if (undo && recording()) {
          // Status packets a refused writer put in front of its packet go with it.
          if (!facets().recordWhole(record)) return false;
          recorded = true;
        }
        if (!pushed || push()) return true;
      } catch (...) {
        if (recorded) eventRecorder->removeLastEvent();
        throw;
      }
      if (recorded) eventRecorder->removeLastEvent();
      return false;
    };
    // Memory running out once the pixels changed: the undo record puts them back, and
    // it and the event are taken back, so the fill is refused whole.
    const auto giveBack = [&] {
      if (pushed) takeBackLastUndo(idx);
      if (recorded) eventRecorder->removeLastEvent();
      reloadFlowAfterFill(flow, idx);
    };
    if (maskMode) {
      TChannel work(lmask->Width(), lmask->Height());
      if (!work.isEnable()) throw std::bad_alloc();
      lmask->copyTo(work, 0, 0, false);
      if (fill(s, work, box) <= 0 || box.w <= 0 || box.h <= 0) return false;
      if (!keep([&] { return undoStockMaskPart(idx, box, udcnImageMaskBox); })) return false;
      sPos d{box.x, box.y};
      sBox b = box;
      try {
        // Partly copied, or levels left behind: given back.
        if (!lmask->copy(work, d, b) || !ld->UpdateMaskMipmapCaches()) throw std::bad_alloc();
        ld->updatePreview();
      } catch (const std::bad_alloc&) {
        giveBack();
        throw;
      }
      FLastUpdateRect = {box.x - toTarget.x, box.y - toTarget.y, box.x + box.w - toTarget.x,
                         box.y + box.h - toTarget.y};
      reloadFlowAfterFill(flow, idx);
      return true;
    }
    SetFlow(flow, idx, false);
    TMTC* img = flow ? flow->Image() : nullptr;
    if (!img || !img->isEnable()) return false;
    // The flow may be larger than the layer (block grid); the fill clips to the layer.
    TMTC work(img->width(), img->height());
    if (!work.isEnable()) throw std::bad_alloc();
    work.copyPixels(*img);
    if (fill(s, work, box) <= 0 || box.w <= 0 || box.h <= 0) return false;
    if (!keep([&] { return undoStockPart(idx, &box, udcnImageBox); })) return false;
    const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
    try {
      img->copyPixels(work);
      // Pixels the layer could not take: given back like a lack of memory further on.
      if (!RefreshFlow(flow, idx, r, true) || !ld->updateMipmapCaches(true)) throw std::bad_alloc();
      ld->updatePreview();
    } catch (const std::bad_alloc&) {
      giveBack();
      throw;
    }
    FLastUpdateRect = {r.x0 - toTarget.x, r.y0 - toTarget.y, r.x1 - toTarget.x, r.y1 - toTarget.y};
    return true;
  });
}

bool TPaper::eventFillRect(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, bool undo, bool rec) {
  SDocFacets d = facets();
  return guardCommand(
      [&] { return CFillBoxUnit{kFillRect, flow, idx, fillColor(), 0, p0, p1, rec}.run(d, undo || rec); });
}

// The value filled with is the one recorded, so that a replay fills the mask alike.
bool TPaper::eventMaskFillRect(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, uint8_t AValue,
                               bool AUndo) {
  const uint8_t value = FFillMaskValue;
  FFillMaskValue = AValue;
  SDocFacets d = facets();
  const bool ok = guardCommand(
      [&] { return CFillBoxUnit{kFillMaskRect, flow, idx, fillColor(), AValue, p0, p1}.run(d, AUndo); });
  FFillMaskValue = value;
  return ok;
}

bool TPaper::EventLayermaskFill(TFlowImage* AFlowImage, int32_t AIndex, uint8_t AFillValue, bool AUndo) {
  if (!layerMngr->chkIndex(AIndex) || !getLayerData(AIndex)->HasLayerMask()) return false;
  const TPoint mp = getLayerData(AIndex)->readMaskViewPos();
  const TPointF p0{float(mp.x), float(mp.y)};
  const TPointF p1{float(int64_t(mp.x) + m_paperSize.x), float(int64_t(mp.y) + m_paperSize.y)};
  // The fill is of the layer mask whatever is being edited, with the value asked for.
  const TEditMode mode = FEditMode;
  FEditMode = emLayerMask;
  const bool ok = eventMaskFillRect(AFlowImage, AIndex, p0, p1, AFillValue, AUndo);
  FEditMode = mode;
  RefreshFlow(AFlowImage, ActiveLayer(), false, true);
  return ok;
}

// Which of the two a figure fill is (and so the code it records) is the caller's
// choice; what gets filled, layer or layer mask, follows the edit mode for both.
bool TPaper::eventFillPolygon(TFlowImage* flow, int32_t idx, const TPointF* plist, int32_t n, bool antiAlias,
                              bool fillWithAlphaFixed, bool undo) {
  if (!plist || n < 3) return false;
  SDocFacets d = facets();
  return guardCommand([&] {
    return CFillPolygonUnit{kFillPolygon, flow, idx, {plist, size_t(n)}, antiAlias, fillWithAlphaFixed}.run(
        d, undo);
  });
}

bool TPaper::eventMaskFillPolygon(TFlowImage* flow, int32_t idx, const TPointF* plist, int32_t n,
                                  bool antiAlias, bool fillWithAlphaFixed, bool undo) {
  if (!plist || n < 3) return false;
  SDocFacets d = facets();
  return guardCommand([&] {
    return CFillPolygonUnit{kFillMaskPolygon, flow, idx, {plist, size_t(n)}, antiAlias, fillWithAlphaFixed}
        .run(d, undo);
  });
}

bool TPaper::eventFillEllipse(TFlowImage* flow, int32_t idx, int32_t ver, TPointF p0, TPointF p1,
                              bool antiAlias, bool fillWithAlphaFixed, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CFillEllipseUnit{kFillEllipseAA,    flow, idx, ver, fillColor(), p0, p1, antiAlias,
                            fillWithAlphaFixed}
        .run(d, undo);
  });
}

bool TPaper::eventMaskFillEllipse(TFlowImage* flow, int32_t idx, int32_t ver, TPointF p0, TPointF p1,
                                  bool antiAlias, bool fillWithAlphaFixed, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CFillEllipseUnit{kFillMaskEllipse,  flow, idx, ver, fillColor(), p0, p1, antiAlias,
                            fillWithAlphaFixed}
        .run(d, undo);
  });
}

bool TPaper::eventFillAll(TFlowImage* flow, int32_t idx, uint32_t color, bool undo, bool rec) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CFillBoxUnit{kFillAll, flow, idx, color, 0, {0, 0}, {0, 0}, rec}.run(d, undo || rec);
  });
}

bool TPaper::eventLayerGradation(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, bool setonly,
                                 bool undo) {
  FGradationPoints = {p0, p1};
  // The end points are the paper's gradation from now on, also when only they are set:
  // the pencil's gradient form and the recorded gradient state read them from there.
  // Making the gradation may need memory: the guard tells of its lack.
  if (!guardCommand([&] {
        setGradation(p0, p1);
        return true;
      }))
    return false;
  if (setonly) return true;
  SDocFacets d = facets();
  const bool ok = layerMngr->chkIndex(idx) && guardCommand([&] {
                    return FGradientFill ? FGradientFill(*this, flow, idx, p0, p1, undo)
                                         : CFillBoxUnit{kFillGradient, flow, idx, 0, 0, p0, p1}.run(d, undo);
                  });
  CMaskData* sel = getActiveMaskData();
  sRect r;
  if (CMaskData::hasMask(sel) && sel->getMaskEnbRect(r))
    FLastUpdateRect = r;
  else
    FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
  return ok;
}

// ---------------------------------------------------------------- views the fills sample

std::unique_ptr<TMTC> TPaper::makeViewImage2(int32_t idx, int32_t target) {
  return makeViewImageOn(idx, target, 0x000000FFu);
}

// The paper-sized picture a fill or wand samples: the merged picture (target 1) or the
// layer's image at its place, over the given background.
std::unique_ptr<TMTC> TPaper::makeViewImageOn(int32_t idx, int32_t target, uint32_t background) {
  auto v = std::make_unique<TMTC>(m_paperSize.x, m_paperSize.y);
  if (!v->isEnable()) return nullptr;
  v->fillAll(background);
  if (target == wotVram) {
    if (TTC* vram = GetMergedImage(0)) {
      sPos d{0, 0};
      sBox b{0, 0, vram->width(), vram->height()};
      v->copyArea(*vram, d, b);
    }
    return v;
  }
  CLayerData* ld = getLayerData(idx);
  if (!ld || !ld->imageTC) return v;
  sPos d{0, 0};
  sBox b{ld->ViewPos.x, ld->ViewPos.y, m_paperSize.x, m_paperSize.y};
  ld->imageTC->CopyToEx(*v, d, b);
  return v;
}

std::unique_ptr<TChannel> TPaper::makeViewMask(int32_t idx) {
  CLayerData* ld = getLayerData(idx);
  if (!ld || !ld->HasLayerMask()) return nullptr;
  auto v = std::make_unique<TChannel>(m_paperSize.x, m_paperSize.y);
  if (!v->isEnable()) return nullptr;
  v->PixelFill(ld->readDefaultMaskValue());
  const TPoint mp = ld->readMaskViewPos();
  sPos d{0, 0};
  sBox b{mp.x, mp.y, m_paperSize.x, m_paperSize.y};
  ld->GetFullLayerMask()->copyTo(*v, d, b, false);
  return v;
}

// ---------------------------------------------------------------- flood fill and wand

bool TPaper::runFlood(int32_t idx, TPoint paperPos, bool anti, int32_t target, int32_t limit, bool wand,
                      TChannel& out, TPoint outOfs, CMaskData* sel, uint16_t& ver) {
  CLayerData* ld = getLayerData(idx);
  const bool maskView = FEditMode == emLayerMask && target == 0 && ld->HasLayerMask();
  std::unique_ptr<TMTC> img;
  std::unique_ptr<TChannel> lm;
  if (maskView)
    lm = makeViewMask(idx);
  else
    img = makeViewImage2(idx, target);
  if (!img && !lm) throw std::bad_alloc();
  const uint8_t tol = uint8_t(std::clamp(limit, 0, 255));
  const sRect paper{0, 0, m_paperSize.x, m_paperSize.y};
  std::unique_ptr<CQLFloodFiller> f;
  if (!wand && sel)
    f = std::make_unique<CQLFloodFillerWithMask>(img.get(), lm.get(), &out, outOfs, sel->viewPosition(),
                                                 &paper, tol, *sel->Image());
  else
    f = std::make_unique<CQLFloodFiller>(img.get(), lm.get(), &out, outOfs, &paper, tol);
  f->setAntiAlias(anti);
  out.PixelFill(0);
  f->setOutputClear(true);
  if (!f->FloodFill(paperPos)) {
    if (f->lackedMemory()) throw std::bad_alloc();
    return false;
  }
  ver = f->getVersion();
  sRect r;
  return out.findRect(r);
}

bool TPaper::eventMagicWand2(TFlowImage* flow, int32_t idx, TPoint pos, eMaskAddType mat, bool anti,
                             bool undo, int32_t target, int32_t limit) {
  SDocFacets d = facets();
  return guardCommand([&] { return CFillWandUnit{flow, idx, pos, mat, anti, target, limit}.run(d, undo); });
}

bool TPaper::magicWandArea(TFlowImage* flow, int32_t idx, TPoint pos, eMaskAddType mat, bool anti, bool undo,
                           int32_t target, int32_t limit,
                           const std::function<bool(int32_t target, int32_t limit)>& record) {
  if (!layerMngr->chkIndex(idx) || !maskMngr) return false;
  CLayerData* ld = getLayerData(idx);
  if (target < 0) target = m_ownerDW->wandTarget();
  if (limit < 0) limit = m_ownerDW->wandLimit();
  limit = std::min(limit, 255);
  SetFlow(flow, idx, false);
  TChannel* alpha = flow ? flow->Alpha() : nullptr;
  if (!alpha || !alpha->isEnable()) return false;
  CWaitCursor wc(m_ownerDW);
  const bool ok = guardCommand([&] {
    uint16_t ver = 0;
    const TPoint pp{pos.x - ld->ViewPos.x, pos.y - ld->ViewPos.y};
    if (!runFlood(idx, pp, anti, target, limit, true, *alpha, ld->ViewPos, nullptr, ver)) return false;
    const int32_t midx = maskMngr->getCurIndex();
    return replaceMaskCommand(
        idx, midx, undo, [&] { return record(target, limit); },
        [&](CMaskMngr::Mask& old) {
          return maskMngr->replaceMask(midx, *alpha, ld->imageSize(), ld->ViewPos, old, mat);
        },
        true);
  });
  if (ok) EnableSelection();
  SetFlow(flow, idx, true);
  return ok;
}

bool TPaper::eventFloodFill(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo,
                            int32_t target, int32_t limit) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CFloodFillUnit{erase ? kFillEraseFlood : kFillFlood, flow, idx, pos, anti, target, limit}.run(
        d, undo);
  });
}

bool TPaper::floodFillArea(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo,
                           int32_t target, int32_t limit,
                           const std::function<bool(int32_t target, int32_t limit)>& record) {
  if (!layerMngr->chkIndex(idx)) return false;
  CLayerData* ld = getLayerData(idx);
  CMaskData* sel = hasActiveMaskImage() ? getActiveMaskData() : nullptr;
  const TPoint pp{pos.x - ld->ViewPos.x, pos.y - ld->ViewPos.y};
  if (sel) {
    // The click must land on a selected pixel.
    const int32_t v = sel->getMaskValue(pp.x, pp.y);
    if (v <= 0) return false;
  }
  if (target < 0) target = m_ownerDW->fillTarget();
  if (limit < 0) limit = m_ownerDW->fillLimit();
  limit = std::min(limit, 255);
  const bool maskMode = FEditMode == emLayerMask && ld->HasLayerMask();
  // A set's images and a text layer's own image hold no picture.
  if (!maskMode && (ld->isSetEntry() || ld->isTextLayer())) return false;
  const TPoint toTarget = maskMode ? ld->readMaskViewPos() : ld->ViewPos;
  CWaitCursor wc(m_ownerDW);
  return guardCommand([&] {
    CBlockVCH* lmask = maskMode ? ld->GetFullLayerMask() : nullptr;
    const sSize tsz = maskMode ? sSize{lmask->Width(), lmask->Height()} : ld->imageSize();
    TChannel cover(tsz.x, tsz.y);
    if (!cover.isEnable()) throw std::bad_alloc();
    // A mask is painted in a copy, put back whole or not at all.
    TChannel work(maskMode ? tsz.x : 0, maskMode ? tsz.y : 0);
    if (maskMode) {
      if (!work.isEnable()) throw std::bad_alloc();
      lmask->copyTo(work, 0, 0, false);
    }
    uint16_t ver = 0;
    if (!runFlood(idx, pp, anti, target, limit, false, cover, toTarget, sel, ver)) return false;
    sRect R;
    if (!cover.findRect(R)) return false;
    const sBox box = rectToBox(R);
    // The brush takes the pen's colours before the command is recorded: the records of
    // that change must come ahead of the fill, or the replay fills with the brush's old one.
    if (!maskMode) fillColor();
    bool recorded = false;
    const bool pushed = undo && isUndoEnable();
    try {
      if (undo && recording()) {
        if (!facets().recordWhole([&] { return record(target, limit); })) return false;
        recorded = true;
      }
      const bool stocked = !pushed || (maskMode ? undoStockMaskPart(idx, box, udcnImageMaskBox)
                                                : undoStockPart(idx, &box, udcnImageBox));
      if (!stocked) {
        if (recorded) eventRecorder->removeLastEvent();
        return false;
      }
    } catch (...) {
      // The event is not kept without its undo record.
      if (recorded) eventRecorder->removeLastEvent();
      throw;
    }
    const float op = fillOpacity();
    try {
      if (maskMode) {
        for (int32_t y = R.y0; y < R.y1; ++y)
          for (int32_t x = R.x0; x < R.x1; ++x) {
            const uint32_t a = uint32_t(*cover.byteAt(x, y) * op);
            if (!a) continue;
            uint8_t& m = *work.byteAt(x, y);
            m = uint8_t(erase ? (m > a ? m - a : 0) : std::min<uint32_t>(255, m + a));
          }
        sPos d{R.x0, R.y0};
        sBox b = box;
        if (!lmask->copy(work, d, b) || !ld->UpdateMaskMipmapCaches()) throw std::bad_alloc();
      } else if (!paintThroughArea(*ld, cover, R, TPoint{0, 0}, erase)) {
        throw std::bad_alloc();
      }
      ld->updatePreview();
    } catch (const std::bad_alloc&) {
      // Short of memory once the pixels changed: the undo record puts them back, and it
      // and the event are taken back, so the fill is refused whole.
      if (pushed) takeBackLastUndo(idx);
      if (recorded) eventRecorder->removeLastEvent();
      reloadFlowAfterFill(flow, idx);
      throw;
    }
    FLastUpdateRect = {R.x0 - toTarget.x, R.y0 - toTarget.y, R.x1 - toTarget.x, R.y1 - toTarget.y};
    reloadFlowAfterFill(flow, idx);
    return true;
  });
}

// Layer pixel (x, y) + toArea is the area's pixel; R is the box in layer pixels.
bool TPaper::paintThroughArea(CLayerData& ld, const TChannel& area, const sRect& R, TPoint toArea,
                              bool erase) {
  const float op = fillOpacity();
  SFillContext ctx;
  ctx.erase = erase;
  protectTransparency(ctx, ld);
  const uint32_t col = fillColor();
  for (int32_t y = R.y0; y < R.y1; ++y)
    for (int32_t x = R.x0; x < R.x1; ++x) {
      const uint8_t a = uint8_t(*area.byteAt(x + toArea.x, y + toArea.y) * op);
      if (!a) continue;
      // A block that finds no memory has no pixel to paint.
      sBGRA* p = ld.imageTC->seekPixel(x, y);
      if (!p) throw std::bad_alloc();
      fillPut4(&ctx, p, x, y, a, col);
    }
  return ld.updateMipmapCaches(true);
}

bool TPaper::eventLayerDeleteWithMask(int32_t AIndex, uint32_t AFillColor, bool AUndo, bool AEventRecording) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CFillBoxUnit{kFillDeleteWithMask, FFlowImage.get(), AIndex, AFillColor, 0, {0, 0}, {0, 0},
                        AEventRecording}
        .run(d, AUndo || AEventRecording);
  });
}

// ---------------------------------------------------------------- alpha channel

bool TPaper::eventLayerAlphaChannelFill(TFlowImage* flow, int32_t idx, uint8_t value, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerAlphaFillUnit{flow, idx, value}.run(d, undo); });
}

bool TPaper::eventLayerAlphaChannelNega(TFlowImage* flow, int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerAlphaInvertUnit{flow, idx}.run(d, undo); });
}

// ---------------------------------------------------------------- cutting by the selection

bool TPaper::eventEditCutLayer(TFlowImage* flow, int32_t idx, int32_t midx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerCutUnit{flow, idx, midx}.run(d, undo); });
}

}  // namespace zv
