// The document's free transform: starting it on the selection, the active layer (with the
// layers that move with it) or the layer's mask, and applying it as one command — new
// layers, masks and selection built aside, swapped in together, with one event and one
// undo record, so that a recording replays to the same bytes.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "document/units/SelectionListUnits.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace zv {

namespace {

void uniteNonEmpty(sRect& a, const sRect& b, bool& any) {
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  a = any ? sRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)} : b;
  any = true;
}

// n2 and n3 of the undo record: a rectangle packed as two 16-bit pairs.
intptr_t packLT(const sRect& r) { return intptr_t(int32_t((uint32_t(uint16_t(r.x0))) | (uint32_t(uint16_t(r.y0)) << 16))); }
intptr_t packRB(const sRect& r) { return intptr_t(int32_t((uint32_t(uint16_t(r.x1))) | (uint32_t(uint16_t(r.y1)) << 16))); }

// A new raster record of size sz standing where src stands, placed so that its pixel (0, 0)
// lies at paper point O.
std::unique_ptr<CLayerData> newTransformLayer(CLayerData& src, sSize sz, sSize paper, sSize maxPreview, TPoint O) {
  auto nl = std::make_unique<CLayerData>(src.index, false);
  const int32_t edge = std::max({maxPreview.x, maxPreview.y, 1});
  if (!nl->createLayer(sz.x, sz.y, edge, src.GetMode(), ltRaster)) throw std::bad_alloc();
  nl->copyAttr(src, true);
  nl->viewSize = paper;
  nl->ViewPos = {-O.x, -O.y};
  return nl;
}

// Gives nl a layer mask holding ch (pixel (0, 0) at paper O) with src's mask settings.
void installMask(CLayerData& nl, const CLayerData& src, const TChannel& ch, TPoint O) {
  const uint8_t def = src.readDefaultMaskValue();
  const bool link = src.readLinkMask(), enabled = src.EnabledLayerMask();
  if (nl.HasLayerMask()) nl.DeleteLayerMask();
  if (!nl.CreateLayerMask(ch, O.x, O.y, def)) throw std::bad_alloc();
  TLayerMaskData& m = nl.readLayerMaskData();
  m.DefaultValue = def;
  m.Link = link;
  m.Enabled = enabled;
  nl.UpdateMaskMipmapCaches();
  nl.UpdateMaskPreview();
}

}  // namespace

bool TPaper::calcTransformLayerRect(int32_t idx, sRect& R) const {
  if (!layerMngr->chkIndex(idx)) return false;
  CLayerData& act = *layerMngr->getLayer(idx);
  if (act.layerType() == ltSetBegin) return false;
  // Older documents found the rectangle of an edited layer mask their own way.
  if (FLayerBindVersion <= 0xB0000 && FEditMode == emLayerMask && act.HasLayerMask())
    return calcTransformLayerRectBefore6208(idx, R);
  bool any = false;
  auto maskRect = [](const CLayerData& l, sRect& r) {
    if (!l.HasLayerMask() || !l.findMaskRect(r)) return false;
    const TPoint mp = l.readMaskViewPos();
    r = {r.x0 - mp.x, r.y0 - mp.y, r.x1 - mp.x, r.y1 - mp.y};
    return true;
  };
  if (FEditMode == emLayerMask && act.HasLayerMask() && !act.readLinkMask()) {
    sRect r;
    if (!maskRect(act, r)) return false;
    R = r;
    return true;
  }
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    if (i != idx && !layerMngr->canMoveTogether(idx, i)) continue;
    const CLayerData& l = *layerMngr->getLayer(i);
    sRect r;
    if (l.layerType() == ltRaster && l.findRect(r))
      uniteNonEmpty(R, {r.x0 - l.ViewPos.x, r.y0 - l.ViewPos.y, r.x1 - l.ViewPos.x, r.y1 - l.ViewPos.y}, any);
    if ((l.layerType() == ltRaster || l.layerType() == ltSetEnd) && l.HasLayerMask() && l.readLinkMask() &&
        maskRect(l, r))
      uniteNonEmpty(R, r, any);
  }
  return any;
}

bool TPaper::isTransformImage() const {
  return FFreeTransformer && FFreeTransformer->isSetFirstParam() && FFreeTransformer->Target() != ttSelection;
}

bool TPaper::isTransformSelection() const {
  return FFreeTransformer && FFreeTransformer->isSetFirstParam() && FFreeTransformer->Target() != ttLayerImage;
}

namespace {
// The transformer is the paper's between a start and its end; these give it and take it back.
void dropTransformer(TPaper& p) {
  TSelectTransform* t = p.FreeTransformer();
  p.setFreeTransformer(nullptr);
  delete t;
}
}  // namespace

bool TPaper::doSelectTransform(eMappingMethod AMappingType, int32_t AAnchorPos) {
  dropTransformer(*this);
  CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  sRect r;
  if (!CMaskData::hasMask(sel) || !sel->getMaskEnbRect(r)) return false;
  auto T = std::make_unique<TSelectTransform>(layerMngr.get(), maskMngr.get(), ActiveLayer());
  T->setTransformMode(tmFreeTransform);
  T->FTransformAnchorPos = AAnchorPos;
  T->setSrcMask(sel, m_paperSize.x, m_paperSize.y);
  if (T->setFirstParam(r, ttSelection, m_paperSize, AMappingType) != ST_OK) {
    T->transformCancel();
    return false;
  }
  setFreeTransformer(T.release());
  return true;
}

bool TPaper::doLayerTransform(eTransformMode AMode, eMappingMethod AMappingType, int32_t AAnchorPos) {
  dropTransformer(*this);
  const int32_t idx = ActiveLayer();
  sRect r;
  if (!calcTransformLayerRect(idx, r)) return doSelectTransform(AMappingType, AAnchorPos);
  CLayerData& act = *layerMngr->getLayer(idx);
  const bool maskEdit = FEditMode == emLayerMask && act.HasLayerMask() && !act.readLinkMask();
  auto T = std::make_unique<TSelectTransform>(layerMngr.get(), maskMngr.get(), idx);
  T->setTransformMode(AMode);
  T->FTransformAnchorPos = AAnchorPos;
  CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  sRect sr;
  eTransformTarget target = maskEdit ? ttLayerMask : ttLayerImage;
  if (CMaskData::hasMask(sel) && sel->getMaskEnbRect(sr)) {
    T->setSrcMask(sel, m_paperSize.x, m_paperSize.y);
    target = maskEdit ? ttLayerMaskWithSelection : ttLayerImageWithSelection;
  }
  if (T->setFirstParam(r, target, m_paperSize, AMappingType) != ST_OK) {
    T->transformCancel();
    return false;
  }
  setFreeTransformer(T.release());
  return true;
}

bool TPaper::doTransformEnd(bool apply) {
  TSelectTransform* T = FFreeTransformer;
  if (!T) return false;
  T->changeMappingType(mmAnisotropic);
  T->calcTransformRect(FLastUpdateRect);
  bool ok = false;
  if (!apply || !T->modifyOriginal()) {
    T->transformCancel();
  } else {
    const TPointF pts[4] = {T->FViewPoints[mtTopLeft], T->FViewPoints[mtTopRight], T->FViewPoints[mtBottomRight],
                            T->FViewPoints[mtBottomLeft]};
    if (!FTransformLayerList.empty() && T->Target() != ttSelection) {
      const std::vector<int32_t> list = FTransformLayerList;
      ok = eventSelectedLayersTransform(list, tmHomography, pts, 4, T->isSimpleMove(), T->Target(),
                                        T->MappingType(), T->PerspectiveRatio(), 3, true);
    } else {
      ok = eventFreeTransformEx(tmHomography, pts, 4, T->isSimpleMove(), T->Target(), T->MappingType(),
                                T->PerspectiveRatio(), 3, true);
    }
    // A transform that did not apply leaves the selection as it was found.
    if (!ok) T->transformCancel();
  }
  dropTransformer(*this);
  return ok;
}

bool TPaper::eventFreeTransformEx(eTransformMethod AMethod, const TPointF* APoints, int32_t ACount, bool AIsSimple,
                                  eTransformTarget ATarget, eMappingMethod AMapping, uint32_t APerspective,
                                  uint32_t AVersion, bool AUndo) {
  if (FLayerBindVersion <= 0xB0000)
    return eventFreeTransformExBefore6208(AMethod, APoints, ACount, AIsSimple, ATarget, AMapping, APerspective,
                                          AVersion, AUndo);
  return applyFreeTransform(nullptr, false, AMethod, APoints, ACount, AIsSimple, ATarget, AMapping, APerspective,
                            AVersion, AUndo);
}

bool TPaper::applyFreeTransform(const std::vector<int32_t>* AList, bool ABefore6208, eTransformMethod AMethod,
                                const TPointF* APoints, int32_t ACount, bool AIsSimple, eTransformTarget ATarget,
                                eMappingMethod AMapping, uint32_t APerspective, uint32_t AVersion, bool AUndo) {
  if (!APoints || ACount < 4 || AVersion > 3 || ATarget > ttLayerMaskWithSelection) return false;
  // Control points this far out lie outside any paper and past what the renderers' fixed-point
  // frames can hold; a record carrying them is damaged.
  constexpr float kMaxControlPoint = float(1 << 24);
  for (int32_t i = 0; i < ACount; ++i)
    if (!(std::fabs(APoints[i].x) <= kMaxControlPoint) || !(std::fabs(APoints[i].y) <= kMaxControlPoint)) return false;
  // The list form moves layer images only.
  if (AList && ATarget != ttLayerImage && ATarget != ttLayerImageWithSelection) return false;
  if (!AUndo) {
    // A replay sets the transformer up as the command's start did; the mask targets come
    // from a layer transform started while the mask is edited.
    const TEditMode was = FEditMode;
    if (ATarget == ttLayerMask || ATarget == ttLayerMaskWithSelection) FEditMode = emLayerMask;
    const bool started = AList                   ? doSelectedLayersTransform(*AList, tmFreeTransform, AMapping)
                         : ATarget == ttSelection ? doSelectTransform(AMapping)
                                                  : doLayerTransform(tmFreeTransform, AMapping);
    FEditMode = was;
    if (!started) return false;
    TSelectTransform& T = *FFreeTransformer;
    if (T.Target() != ATarget) {
      dropTransformer(*this);
      return false;
    }
    T.setTransformMethod(AMethod);
    T.setTransformPoints(APoints, ACount);
    T.changePerspectiveRatio(APerspective);
    T.setTransformProcVersion(AVersion);
    T.setSimpleMove(AIsSimple);
  }
  TSelectTransform* TP = FFreeTransformer;
  if (!TP) return false;
  TSelectTransform& T = *TP;
  T.SnapViewPoints();
  CWaitCursor wc(m_ownerDW);
  // A transform that cannot be applied is ended, leaving the document as it was.
  auto refuse = [&] {
    if (!AUndo) {
      T.transformCancel();
      dropTransformer(*this);
    }
    return false;
  };
  // A layer image within a selection that its renderer would leave empty (nearest, or the
  // oldest procedure with another method than integration) is refused rather than lose the pixels.
  if (ATarget == ttLayerImageWithSelection &&
      (AMapping == mmNearestNeighbor || (AVersion == 0 && AMapping != mmIntegration)))
    return refuse();
  const int32_t act = ActiveLayer();
  if (ATarget == ttLayerMask && !layerMngr->getLayer(act)->HasLayerMask()) return refuse();
  sRect TR;
  T.calcTransformRect(TR);
  TR = {std::min(TR.x0, 0), std::min(TR.y0, 0), std::max(TR.x1, m_paperSize.x), std::max(TR.y1, m_paperSize.y)};
  const TPoint O{TR.x0, TR.y0};
  // A recorded frame may reach the integer limits: its size is taken wide and held, and a
  // size past the layer limit is refused below.
  auto side = [](int32_t lo, int32_t hi) { return int32_t(std::min<int64_t>(int64_t(hi) - lo, INT32_MAX)); };
  const sSize BS{side(TR.x0, TR.x1), side(TR.y0, TR.y1)};
  const int32_t selIdx = maskMngr ? maskMngr->getCurIndex() : -1;
  const bool rc = AUndo && recording();
  bool result = false;
  const bool ok = guardCommand([&] {
    if (BS.x > 32767 || BS.y > 32767) return false;
    const uint64_t blocksFailed = memoryShortfalls();
    std::vector<SEvPointF> evPts;
    for (int32_t i = 0; i < ACount; ++i) evPts.push_back({APoints[i].x, APoints[i].y});
    const bool withSel = ATarget == ttLayerImageWithSelection || ATarget == ttLayerMaskWithSelection;
    CMaskData* baseMask = T.baseMask();
    // The transformed selection, made aside; the renderers read the transformer's copy.
    auto newSelection = [&] {
      TChannel ch(BS.x, BS.y);
      if (!ch.isEnable()) throw std::bad_alloc();
      ch.PixelFill(0);
      const sBox paperBox{O.x, O.y, BS.x, BS.y};
      T.CopyTransformSelection(ch, &paperBox, O.x, O.y, 0);
      CMaskMngr::Mask nm = maskMngr->createNewMask(selIdx, ch, BS, {-O.x, -O.y});
      if (!nm) throw std::bad_alloc();
      return nm;
    };
    if ((ATarget == ttSelection || withSel) && (!maskMngr || !baseMask || !maskMngr->chkIndex(selIdx)))
      return false;
    if (ATarget == ttSelection) {
      CMaskMngr::Mask made = newSelection();
      if (memoryShortfalls() != blocksFailed) throw std::bad_alloc();  // a block was dropped
      CMaskMngr::Mask old = maskMngr->replaceAt(selIdx, std::move(made));
      maskMngr->renumberIndex();
      CMaskData* now = maskMngr->getMask(selIdx);
      if (old) {
        old->setViewPosition(baseMask->viewPosition());
        now->setCaption(old->Caption());
      }
      maskMngr->updatePreview(now);
      sRect nr = TR;
      sRect fr;
      T.calcFirstRect(fr);
      nr = {std::max(std::min(nr.x0, fr.x0), 0), std::max(std::min(nr.y0, fr.y0), 0),
            std::min(std::max(nr.x1, fr.x1), m_paperSize.x), std::min(std::max(nr.y1, fr.y1), m_paperSize.y)};
      // A replay keeps no record: the selection replaced goes.
      if (!AUndo) return result = true;
      SDocFacets d = facets();
      result = d.recordAndPush(
          [&] {
            return eventRecorder->pushEventFreeTransformEx(uint16_t(act), uint8_t(AMethod), AIsSimple,
                                                           uint8_t(ATarget), uint8_t(AMapping), uint8_t(APerspective),
                                                           uint8_t(AVersion), evPts, kSelFreeTransformEx);
          },
          [&] { return pushSelectionTransformed(d, act, selIdx, old, rectToBox(nr)); },
          [&] {
            maskMngr->replaceAt(selIdx, std::move(old));
            maskMngr->renumberIndex();
          });
      return result;
    }
    // Layer targets: every new record is made before any is swapped in.
    CMaskMngr::Mask newSel = withSel ? newSelection() : nullptr;
    const int32_t n = getLayerCount();
    std::vector<std::unique_ptr<CLayerData>> made;
    made.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      const bool maskOnly = ATarget == ttLayerMask || ATarget == ttLayerMaskWithSelection;
      const bool moves = AList      ? std::find(AList->begin(), AList->end(), i) != AList->end()
                         : maskOnly ? i == act
                                    : (i == act || layerMngr->canMoveTogether(act, i));
      CLayerData& src = *layerMngr->getLayer(i);
      // A layer set's linked mask moves with its members; older documents left it alone.
      const bool setMask = !ABefore6208 && !AList && !maskOnly && src.layerType() == ltSetEnd &&
                           src.HasLayerMask() && src.readLinkMask();
      if (!moves || (src.layerType() != ltRaster && !setMask)) continue;
      // Within a selection the unselected part stays: the box also covers the layer's own
      // rectangle (or its mask's).
      TPoint o = O;
      sSize bs = BS;
      auto widen = [&](TPoint viewPos, sSize size) {
        const sRect own{-viewPos.x, -viewPos.y, size.x - viewPos.x, size.y - viewPos.y};
        const sRect u{std::min(own.x0, TR.x0), std::min(own.y0, TR.y0), std::max(own.x1, TR.x1),
                      std::max(own.y1, TR.y1)};
        if (int64_t(u.x1) - u.x0 > 32767 || int64_t(u.y1) - u.y0 > 32767) throw std::bad_alloc();
        o = {u.x0, u.y0};
        bs = {u.x1 - u.x0, u.y1 - u.y0};
      };
      std::unique_ptr<CLayerData> nl;
      if (maskOnly || setMask) {
        nl = std::make_unique<CLayerData>(src.index, false);
        if (!nl->createLayer(src)) throw std::bad_alloc();
        if (withSel && maskOnly) {
          const CBlockVCH* m = src.GetFullLayerMask();
          widen(src.readMaskViewPos(), {m->Width(), m->Height()});
        }
      } else {
        if (withSel) widen(src.ViewPos, src.imageSize());
        nl = newTransformLayer(src, bs, m_paperSize, layerMngr->FMaxPreviewSize, o);
        TMTC scratch(bs.x, bs.y);
        if (!scratch.isEnable()) throw std::bad_alloc();
        scratch.fillAll(0x00FFFFFFu);
        const sBox b{0, 0, bs.x, bs.y};
        if (withSel)
          T.CopyTransformImageWithSelection(scratch, src, &b, o.x, o.y, 0);
        else
          T.CopyTransformImage(scratch, src, &b, o.x, o.y, 0);
        nl->imageTC->bltFrom(scratch, 0, 0, 255);
        nl->imageTC->shrinkMemory(true);
        nl->updateMipmapCaches(true);
        nl->updatePreview();
      }
      if (src.HasLayerMask()) {
        if (maskOnly || setMask || src.readLinkMask()) {
          if (maskOnly && withSel) {
            // The mask's own box: the image stays as it was.
          } else if (withSel) {
            const CBlockVCH* m = src.GetFullLayerMask();
            widen(src.readMaskViewPos(), {m->Width(), m->Height()});
          }
          TChannel ch(bs.x, bs.y);
          if (!ch.isEnable()) throw std::bad_alloc();
          ch.PixelFill(src.readDefaultMaskValue());
          const sBox b{0, 0, bs.x, bs.y};
          if (withSel)
            T.CopyTransformMaskWithSelection(ch, src, &b, o.x, o.y, 0);
          else
            T.CopyTransformMask(ch, src, &b, o.x, o.y, 0);
          installMask(*nl, src, ch, o);
        } else if (!nl->CreateLayerMask(&src.readLayerMaskData(), 0, 0)) {
          throw std::bad_alloc();
        }
      }
      made[size_t(i)] = std::move(nl);
    }
    // A block that found no memory was dropped from what was made (and warned about):
    // the document keeps what it had instead of an incomplete transform.
    if (memoryShortfalls() != blocksFailed) throw std::bad_alloc();
    auto list = std::make_unique<TUndoLayerList>(size_t(n), nullptr);
    TUndoLayerList* raw = list.get();
    auto swapBack = [&](TUndoLayerList& l) {
      for (int32_t i = 0; i < n; ++i)
        if (l[size_t(i)]) {
          std::unique_ptr<CLayerData> cur = layerMngr->replaceLayerData(i, std::unique_ptr<CLayerData>(l[size_t(i)]));
          l[size_t(i)] = nullptr;
        }
    };
    CUndoHeld selHeld;
    auto selBack = [&] {
      if (CMaskData* o = selHeld.as<CMaskData>()) {
        selHeld.detach();
        maskMngr->replaceAt(selIdx, std::unique_ptr<CMaskData>(o));
        maskMngr->renumberIndex();
      }
    };
    CUndoHeld obj;
    // From the swap until the record and the event take over (they put everything back
    // themselves when they fail), a failure puts the replaced layers and selection back.
    bool handedOver = false;
    try {
      for (int32_t i = 0; i < n; ++i)
        if (made[size_t(i)]) (*list)[size_t(i)] = layerMngr->replaceLayerData(i, std::move(made[size_t(i)])).release();
      if (newSel) {
        CMaskMngr::Mask old = maskMngr->replaceAt(selIdx, std::move(newSel));
        selHeld = CUndoHeld::own<CMaskData>(old.release());
        maskMngr->renumberIndex();
        CMaskData* now = maskMngr->getMask(selIdx);
        if (CMaskData* o = selHeld.as<CMaskData>()) {
          o->setViewPosition(baseMask->viewPosition());
          now->setCaption(o->Caption());
        }
        maskMngr->updatePreview(now);
      }
      const CLayerData& na = *layerMngr->getLayer(act);
      const sSize is = na.imageSize();
      const sRect nr{0, 0, is.x, is.y};
      obj = holdUndoLayerList(raw);
      (void)list.release();  // the record's holder owns it now
      const std::function<bool()> record = [&] {
        if (rc && AList) {
          std::vector<uint16_t> l;
          for (int32_t i : *AList) l.push_back(uint16_t(i));
          return eventRecorder->pushEventSelectedLayersTransform(l, uint8_t(AMethod), AIsSimple, uint8_t(ATarget),
                                                                 uint8_t(AMapping), uint8_t(APerspective),
                                                                 uint8_t(AVersion), evPts);
        }
        return !rc || eventRecorder->pushEventFreeTransformEx(uint16_t(act), uint8_t(AMethod), AIsSimple,
                                                              uint8_t(ATarget), uint8_t(AMapping),
                                                              uint8_t(APerspective), uint8_t(AVersion), evPts,
                                                              ATarget == ttLayerImage ? 80 : 33);
      };
      const std::function<bool()> push = [&] {
        return !isUsingNewUndo() ||
               pushUndo(obj, udcnComplexTransformLayer, act, selIdx, packLT(nr), packRB(nr), selHeld);
      };
      const std::function<void()> revert = [&] {
        obj.detach();
        swapBack(*raw);
        delete raw;
        selBack();
      };
      handedOver = true;
      result = recordAndPush(AUndo, record, push, revert);
    } catch (...) {
      if (!handedOver) {
        swapBack(*raw);
        selBack();
      }
      throw;
    }
    return result;
  });
  T.getAllUpdateRect(FLastUpdateRect);
  if (!AUndo) {
    if (!(ok && result)) T.transformCancel();
    dropTransformer(*this);
  }
  try {
    SetFlow(FlowImage(), ActiveLayer(), true);
  } catch (const std::bad_alloc&) {
    // The document stands as the command left it; only the working copy of the layer
    // could not be loaded, and the next command loads it again.
    err_memHandler();
  }
  return ok && result;
}

}  // namespace zv
