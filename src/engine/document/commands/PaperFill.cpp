// The fill commands: figure fills of the layer image or its layer mask, filling a
// whole layer, the bucket fill and the magic wand of the queue-linear flood fill,
// the alpha-channel commands and cutting a layer by the selection.
#include <algorithm>
#include <new>

#include "brush/Stroke6.h"
#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoData.h"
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
    if (maskMode) {
      TChannel work(lmask->Width(), lmask->Height());
      if (!work.isEnable()) return false;
      lmask->copyTo(work, 0, 0, false);
      if (fill(s, work, box) <= 0 || box.w <= 0 || box.h <= 0) return false;
      bool recorded = false;
      if (undo && recording()) {
        if (!record()) return false;
        recorded = true;
      }
      if (undo && isUndoEnable() && !undoStockMaskPart(idx, box, udcnImageMaskBox)) {
        if (recorded) {
          eventRecorder->removeLastEvent();
        }
        return false;
      }
      sPos d{box.x, box.y};
      sBox b = box;
      lmask->copy(work, d, b);
      ld->UpdateMaskMipmapCaches();
      ld->updatePreview();
      FLastUpdateRect = {box.x - toTarget.x, box.y - toTarget.y, box.x + box.w - toTarget.x,
                         box.y + box.h - toTarget.y};
      SetFlow(flow, idx, true);
      return true;
    }
    SetFlow(flow, idx, false);
    TMTC* img = flow ? flow->Image() : nullptr;
    if (!img || !img->isEnable()) return false;
    // The flow may be larger than the layer (block grid); the fill clips to the layer.
    TMTC work(img->width(), img->height());
    if (!work.isEnable()) return false;
    work.copyPixels(*img);
    if (fill(s, work, box) <= 0 || box.w <= 0 || box.h <= 0) return false;
    bool recorded = false;
    if (undo && recording()) {
      if (!record()) return false;
      recorded = true;
    }
    if (undo && isUndoEnable() && !undoStockPart(idx, &box, udcnImageBox)) {
      if (recorded) {
        eventRecorder->removeLastEvent();
      }
      return false;
    }
    img->copyPixels(work);
    const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
    RefreshFlow(flow, idx, r, true);
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    FLastUpdateRect = {r.x0 - toTarget.x, r.y0 - toTarget.y, r.x1 - toTarget.x, r.y1 - toTarget.y};
    return true;
  });
}

bool TPaper::eventFillRect(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, bool undo, bool rec) {
  const uint32_t col = fillColor();
  return fillFigure(
      flow, idx, undo || rec, kFillRect, col,
      [&] {
        return !rec || eventRecorder->pushEventFillCmd(uint16_t(idx), col, p0.x, p0.y, p1.x, p1.y, kFillRect);
      },
      [&](const SFillSetup& s, CDibCore& tc, sBox& box) {
        CFillMngr f(s, FEditMode == emLayerMask ? emLayerMask : emLayerImage, true);
        if (!f.initBoxFill(p0, p1)) return 0;
        f.getUpdateBox(box);
        return f.boxFill(tc);
      });
}

// The value filled with is the one recorded, so that a replay fills the mask alike.
bool TPaper::eventMaskFillRect(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, uint8_t AValue,
                               bool AUndo) {
  const uint8_t value = FFillMaskValue;
  FFillMaskValue = AValue;
  const bool ok = fillFigure(
      flow, idx, AUndo, kFillMaskRect, fillColor(),
      [&] {
        return eventRecorder->pushEventFillCmd(uint16_t(idx), AValue, p0.x, p0.y, p1.x, p1.y, kFillMaskRect);
      },
      [&](const SFillSetup& s, CDibCore& tc, sBox& box) {
        CFillMngr f(s, FEditMode == emLayerMask ? emLayerMask : emLayerImage, true);
        if (!f.initBoxFill(p0, p1)) return 0;
        f.getUpdateBox(box);
        return f.boxFill(tc);
      });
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

bool TPaper::fillPolygonCore(TFlowImage* flow, int32_t idx, const TPointF* plist, int32_t n, bool antiAlias,
                             bool fillWithAlphaFixed, bool undo, uint8_t code) {
  if (!plist || n < 3) return false;
  return fillFigure(
      flow, idx, undo, code, fillColor(),
      [&] {
        std::vector<SEvPointF> pts;
        for (int32_t i = 0; i < n; ++i) pts.push_back({plist[i].x, plist[i].y});
        return eventRecorder->pushEventFillPoly(uint16_t(idx), pts, antiAlias, fillWithAlphaFixed, code);
      },
      [&](const SFillSetup& s, CDibCore& tc, sBox& box) {
        CPolygonFiller f(s, FEditMode == emLayerMask ? emLayerMask : emLayerImage, antiAlias);
        f.setFillWithAlpha(fillWithAlphaFixed);
        if (!f.initPolygonFill(plist, n)) return 0;
        f.getUpdateBox(box);
        return f.polygonFill(tc);
      });
}

bool TPaper::fillEllipseCore(TFlowImage* flow, int32_t idx, int32_t ver, TPointF p0, TPointF p1, bool antiAlias,
                             bool fillWithAlphaFixed, bool undo, uint8_t code) {
  const uint32_t col = fillColor();
  return fillFigure(
      flow, idx, undo, code, col,
      [&] {
        return eventRecorder->pushEventFillCmd(uint16_t(idx), col, SEvPointF{p0.x, p0.y},
                                               SEvPointF{p1.x, p1.y}, antiAlias, fillWithAlphaFixed, code);
      },
      [&](const SFillSetup& s, CDibCore& tc, sBox& box) {
        CEllipseFiller f(s, ver, FEditMode == emLayerMask ? emLayerMask : emLayerImage, antiAlias);
        f.setFillWithAlpha(fillWithAlphaFixed);
        if (!f.initEllipseFill(p0, p1)) return 0;
        f.getUpdateBox(box);
        return f.ellipseFill(tc);
      });
}

// Which of the two a figure fill is (and so the code it records) is the caller's
// choice; what gets filled, layer or layer mask, follows the edit mode for both.
bool TPaper::eventFillPolygon(TFlowImage* flow, int32_t idx, const TPointF* plist, int32_t n, bool antiAlias,
                              bool fillWithAlphaFixed, bool undo) {
  return fillPolygonCore(flow, idx, plist, n, antiAlias, fillWithAlphaFixed, undo, 11);
}

bool TPaper::eventMaskFillPolygon(TFlowImage* flow, int32_t idx, const TPointF* plist, int32_t n,
                                  bool antiAlias, bool fillWithAlphaFixed, bool undo) {
  return fillPolygonCore(flow, idx, plist, n, antiAlias, fillWithAlphaFixed, undo, 18);
}

bool TPaper::eventFillEllipse(TFlowImage* flow, int32_t idx, int32_t ver, TPointF p0, TPointF p1,
                              bool antiAlias, bool fillWithAlphaFixed, bool undo) {
  return fillEllipseCore(flow, idx, ver, p0, p1, antiAlias, fillWithAlphaFixed, undo, 10);
}

bool TPaper::eventMaskFillEllipse(TFlowImage* flow, int32_t idx, int32_t ver, TPointF p0, TPointF p1,
                                  bool antiAlias, bool fillWithAlphaFixed, bool undo) {
  return fillEllipseCore(flow, idx, ver, p0, p1, antiAlias, fillWithAlphaFixed, undo, 17);
}

bool TPaper::eventFillAll(TFlowImage* flow, int32_t idx, uint32_t color, bool undo, bool rec) {
  if (!layerMngr->chkIndex(idx)) return false;
  const sSize s = getLayerData(idx)->imageSize();
  const TPointF p0{float(s.x), float(s.y)}, p1{0, 0};
  return fillFigure(
      flow, idx, undo || rec, kFillAll, color,
      [&] { return !rec || eventRecorder->pushEventFillCmd(uint16_t(idx), color, 0, 0, 0, 0, kFillAll); },
      [&](const SFillSetup& st, CDibCore& tc, sBox& box) {
        CFillMngr f(st, FEditMode == emLayerMask ? emLayerMask : emLayerImage, true);
        if (!f.initBoxFill(p0, p1)) return 0;
        f.getUpdateBox(box);
        return f.boxFill(tc);
      });
}

bool TPaper::eventLayerGradation(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, bool setonly,
                                 bool undo) {
  FGradationPoints = {p0, p1};
  // The end points are the paper's gradation from now on, also when only they are set:
  // the pencil's gradient form and the recorded gradient state read them from there.
  setGradation(p0, p1);
  if (setonly) return true;
  const bool ok = layerMngr->chkIndex(idx) &&
                  (FGradientFill ? FGradientFill(*this, flow, idx, p0, p1, undo)
                                 : gradientFillLayer(flow, idx, p0, p1, undo));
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
  if (!img && !lm) return false;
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
  if (!f->FloodFill(paperPos)) return false;
  ver = f->getVersion();
  sRect r;
  return out.findRect(r);
}

bool TPaper::eventMagicWand2(TFlowImage* flow, int32_t idx, TPoint pos, eMaskAddType mat, bool anti,
                             bool undo, int32_t target, int32_t limit) {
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
        idx, midx, undo,
        [&] {
          return eventRecorder->pushEventFillCmdSeed(uint16_t(idx), SEvPoint{pos.x, pos.y}, uint8_t(mat),
                                                     uint8_t(anti), uint8_t(limit), uint8_t(target),
                                                     kFillMagicWand);
        },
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
    if (!cover.isEnable()) return false;
    uint16_t ver = 0;
    if (!runFlood(idx, pp, anti, target, limit, false, cover, toTarget, sel, ver)) return false;
    sRect R;
    if (!cover.findRect(R)) return false;
    const sBox box = rectToBox(R);
    // The brush takes the pen's colours before the command is recorded: the records of
    // that change must come ahead of the fill, or the replay fills with the brush's old one.
    if (!maskMode) fillColor();
    bool recorded = false;
    if (undo && recording()) {
      if (!eventRecorder->pushEventFillCmdSeed(uint16_t(idx), SEvPoint{pos.x, pos.y}, 0, uint8_t(anti),
                                               uint8_t(limit), uint8_t(target),
                                               erase ? kFillEraseFlood : kFillFlood))
        return false;
      recorded = true;
    }
    const bool stocked =
        !undo || !isUndoEnable() ||
        (maskMode ? undoStockMaskPart(idx, box, udcnImageMaskBox) : undoStockPart(idx, &box, udcnImageBox));
    if (!stocked) {
      if (recorded) {
        eventRecorder->removeLastEvent();
      }
      return false;
    }
    const float op = fillOpacity();
    if (maskMode) {
      for (int32_t y = R.y0; y < R.y1; ++y)
        for (int32_t x = R.x0; x < R.x1; ++x) {
          const uint32_t a = uint32_t(*cover.byteAt(x, y) * op);
          if (!a) continue;
          const uint32_t m = lmask->getColor(x, y);
          lmask->setPixel(x, y, erase ? (m > a ? m - a : 0) : std::min<uint32_t>(255, m + a));
        }
      ld->UpdateMaskMipmapCaches();
    } else {
      paintThroughArea(*ld, cover, R, TPoint{0, 0}, erase);
    }
    ld->updatePreview();
    FLastUpdateRect = {R.x0 - toTarget.x, R.y0 - toTarget.y, R.x1 - toTarget.x, R.y1 - toTarget.y};
    SetFlow(flow, idx, true);
    return true;
  });
}

// Layer pixel (x, y) + toArea is the area's pixel; R is the box in layer pixels.
void TPaper::paintThroughArea(CLayerData& ld, const TChannel& area, const sRect& R, TPoint toArea, bool erase) {
  const float op = fillOpacity();
  SFillContext ctx;
  ctx.erase = erase;
  protectTransparency(ctx, ld);
  const uint32_t col = fillColor();
  for (int32_t y = R.y0; y < R.y1; ++y)
    for (int32_t x = R.x0; x < R.x1; ++x) {
      const uint8_t a = uint8_t(*area.byteAt(x + toArea.x, y + toArea.y) * op);
      if (a) fillPut4(&ctx, ld.imageTC->seekPixel(x, y), x, y, a, col);
    }
  ld.updateMipmapCaches(true);
}

bool TPaper::eventLayerDeleteWithMask(int32_t AIndex, uint32_t AFillColor, bool AUndo, bool AEventRecording) {
  if (!layerMngr->chkIndex(AIndex)) return false;
  const sSize s = getLayerData(AIndex)->imageSize();
  const TPointF p0{float(s.x), float(s.y)}, p1{0, 0};
  return fillFigure(
      FFlowImage.get(), AIndex, AUndo || AEventRecording, kFillDeleteWithMask, AFillColor,
      [&] {
        return !AEventRecording ||
               eventRecorder->pushEventFillCmd(uint16_t(AIndex), AFillColor, 0, 0, 0, 0, kFillDeleteWithMask);
      },
      [&](const SFillSetup& st, CDibCore& tc, sBox& box) {
        CFillMngr f(st, FEditMode == emLayerMask ? emLayerMask : emLayerImage, true);
        if (!f.initBoxFill(p0, p1)) return 0;
        f.getUpdateBox(box);
        return f.boxFill(tc);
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
