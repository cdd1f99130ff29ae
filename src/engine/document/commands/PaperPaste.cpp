// Pasting an image as a new layer or into a layer, pasting a selection mask, and
// moving one layer (with or without its selection). A new object is put in place
// before its undo record is pushed; a refused push takes it out again and frees it.
#include <algorithm>
#include <cstring>
#include <new>

#include "brush/Pattern.h"
#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoComplex.h"
#include "document/undo/undoMngrEx.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/SelectionSourceUnits.h"
#include "pixels/vclUtil.h"

namespace zv {

namespace {

bool copyImageInto(CLayerData& ld, const TMTC& tc, sBox box) {
  if (box.w <= 0 || box.h <= 0 || !ld.imageTC) return false;
  sPos d{0, 0};
  return ld.imageTC->bltFrom(tc, d, box, 255);
}

}  // namespace

// ---------------------------------------------------------------- pasting

bool TPaper::eventPasteNewLayer(TFlowImage* flow, const TMTC& tc, const std::u16string* nam, bool undo) {
  return pasteNewLayerCore(flow, tc, nullptr, nam, undo, false);
}

bool TPaper::eventPasteNewLayerA(TFlowImage* flow, const TMTC& tc, const std::u16string* nam, bool undo) {
  return pasteNewLayerCore(flow, tc, nullptr, nam, undo, true);
}

bool TPaper::eventPasteNewLayer(TFlowImage* flow, const TMTC& tc, const SZlyHeader* hdr,
                                const std::u16string* nam, bool undo) {
  return pasteNewLayerCore(flow, tc, hdr, nam, undo, false);
}

bool TPaper::eventPasteNewLayerA(TFlowImage* flow, const TMTC& tc, const SZlyHeader* hdr,
                                 const std::u16string* nam, bool undo) {
  return pasteNewLayerCore(flow, tc, hdr, nam, undo, true);
}

// The new layer covers the paper and the image; a header moves it to its view position,
// so the layer grows by that much (or to the stored image size, when the header has it).
bool TPaper::pasteLayerSize(const TMTC& tc, const SZlyHeader* hdr, sSize& size) const {
  int64_t W = std::max<int64_t>(tc.width(), m_paperSize.x), H = std::max<int64_t>(tc.height(), m_paperSize.y);
  if (hdr) {
    const TPoint vp = hdr->viewPos();
    if (hdr->flags() & SZlyHeader::kImageSizeFlag) {
      W = std::max<int64_t>(W, std::max<int64_t>(hdr->imgWidth(), int64_t(m_paperSize.x) + vp.x));
      H = std::max<int64_t>(H, std::max<int64_t>(hdr->imgHeight(), int64_t(m_paperSize.y) + vp.y));
    } else {
      W += vp.x;
      H += vp.y;
    }
  }
  if (W < 1 || H < 1 || W > 32767 || H > 32767) return false;
  size = {int32_t(W), int32_t(H)};
  return true;
}

// older: the form older recordings replay, which puts the layer on top of the list
// and only makes it current.
bool TPaper::pasteNewLayerCore(TFlowImage* flow, const TMTC& tc, const SZlyHeader* hdr,
                               const std::u16string* nam, bool undo, bool older) {
  sSize size;
  if (!tc.isEnable() || !pasteLayerSize(tc, hdr, size)) return false;
  const int32_t active = std::max(ActiveLayer(), 0);
  const int32_t activeId = layerMngr->chkIndex(active) ? layerMngr->index2id(active) : -1;
  CWaitCursor wc(m_ownerDW);
  return guardCommand([&] {
    const int32_t at = CreateLayer(older ? getLayerCount() : active + 1, size.x, size.y, LM_STD, 255, true);
    if (at < 0) return false;
    CLayerData* ld = getLayerData(at);
    layerMngr->setDefaultCaption(at, 1);
    ld->ViewPos = {0, 0};
    if (nam) ld->undoSetTitle(*nam);
    // A refused paste leaves no layer and no event: the name it took is given back.
    auto drop = [&] {
      DeleteLayer(at);
      --layerMngr->totalNum;
    };
    if (!copyImageInto(*ld, tc, {0, 0, tc.width(), tc.height()})) {
      drop();
      return false;
    }
    if (hdr) {
      ApplyLayerAttrRecord(*ld, *hdr, nam);
      layerMngr->SetLayerMode(at, ld->GetMode());  // the document's row of the mode
    }
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    CUndoHeld none, nobj;
    const bool ok = recordAndPush(
        undo,
        [&] {
          return eventRecorder->pushEventImage(uint16_t(active), tc, hdr ? hdr->bytes : nullptr,
                                               nam ? *nam : u"", older ? 1 : 4);
        },
        [&] {
          return pushUndo(nobj, udcnComplexPasteLayer, at, ld->uniqueID, active, activeId, none, FEditMode,
                          older ? FEditMode : emLayerImage);
        },
        drop);
    if (!ok) return false;
    FLastUpdateRect = {0, 0, tc.width(), tc.height()};
    writeEditMode(emLayerImage);
    if (older) {
      SetFlow(flow, at, false);
      layerMngr->setCurIndex(at);
      return true;
    }
    EventLayerActive(flow, at, emLayerImage);
    SetFlow(flow, at, true);
    return true;
  });
}

bool TPaper::eventLayerPaste(TFlowImage* flow, int32_t idx, const TMTC& tc, const std::u16string* name,
                             bool undo) {
  return layerPasteCore(flow, idx, tc, nullptr, name, undo, 3);
}

bool TPaper::eventLayerPasteA(TFlowImage* flow, int32_t idx, const TMTC& tc, const std::u16string* name,
                              bool undo) {
  return layerPasteCore(flow, idx, tc, nullptr, name, undo, 0);
}

bool TPaper::eventLayerPaste(TFlowImage* flow, int32_t idx, const TMTC& tc, const SZlyHeader* hdr,
                             const std::u16string* name, bool undo) {
  return layerPasteCore(flow, idx, tc, hdr, name, undo, 3);
}

bool TPaper::eventLayerPasteA(TFlowImage* flow, int32_t idx, const TMTC& tc, const SZlyHeader* hdr,
                              const std::u16string* name, bool undo) {
  return layerPasteCore(flow, idx, tc, hdr, name, undo, 0);
}

bool TPaper::layerPasteCore(TFlowImage* flow, int32_t idx, const TMTC& tc, const SZlyHeader* hdr,
                            const std::u16string* name, bool undo, uint8_t code) {
  if (!layerMngr->chkIndex(idx) || !tc.isEnable()) return false;
  CLayerData* ld = getLayerData(idx);
  // A text layer's own image holds no picture (its text images do): pixels pasted there
  // would show nowhere.
  if (!ld->imageTC || ld->isTextLayer()) return false;
  const sSize s = ld->imageSize();
  const sBox box{0, 0, std::min(tc.width(), s.x), std::min(tc.height(), s.y)};
  if (hdr) return layerPasteWithHeader(flow, idx, tc, *hdr, name, undo, code, box);
  return guardCommand([&] {
    // The old pixels are stocked first; the event follows only a paste that took place,
    // and a paste that cannot be completed takes its record back through undo.
    const bool stocked = undo && isUndoEnable();
    if (stocked && !undoStockPart(idx, &box, udcnImagePaste)) return false;
    auto takeBack = [&] {
      if (stocked) takeBackLastUndo(idx);
    };
    if (!copyImageInto(*ld, tc, box)) {
      takeBack();
      return false;
    }
    if (undo && recording() &&
        !eventRecorder->pushEventImage(uint16_t(idx), tc, nullptr, name ? *name : u"", code)) {
      takeBack();
      return false;
    }
    // Without a header the name is not applied: the pixels in the box are all this
    // form changes, and all its undo record gives back.
    FLastUpdateRect = {box.x, box.y, box.x + box.w, box.y + box.h};
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    SetFlow(flow, idx, true);
    return true;
  });
}

// A header changes the layer's attributes and place as well as its pixels, which a box
// of pixels cannot give back: the layer is replaced by a pasted copy, and the undo
// record holds the layer as it was.
bool TPaper::layerPasteWithHeader(TFlowImage* flow, int32_t idx, const TMTC& tc, const SZlyHeader& hdr,
                                  const std::u16string* name, bool undo, uint8_t code, sBox box) {
  CLayerData* ld = getLayerData(idx);
  // A set entry shares its attributes with its pair; a copy standing in for it would not.
  if (ld->layerType() == ltSetBegin || ld->layerType() == ltSetEnd) return false;
  return guardCommand([&] {
    auto nl = std::make_unique<CLayerData>(ld->index, ld->hasUndo());
    if (!nl->createLayer(*ld)) return false;
    nl->FParentVisible = ld->FParentVisible;
    nl->FStoredText = ld->FStoredText;  // a text layer's stored characters go along
    if (!copyImageInto(*nl, tc, box)) return false;
    ApplyLayerAttrRecord(*nl, hdr, name);
    nl->updateMipmapCaches(true);
    nl->updatePreview();
    CLayerData* fresh = nl.get();
    std::unique_ptr<CLayerData> old = layerMngr->replaceLayerData(idx, std::move(nl));
    if (!old) return false;
    layerMngr->SetLayerMode(idx, fresh->GetMode());  // the document's row of the mode
    CUndoHeld held;
    const bool ok = recordReplacedLayer(undo, idx, fresh, std::move(old), held, [&] {
      return eventRecorder->pushEventImage(uint16_t(idx), tc, hdr.bytes, name ? *name : u"", code);
    });
    if (!ok) return false;
    // Without undo the old layer goes with held.
    layerMngr->renumberIndex();
    FLastUpdateRect = {box.x, box.y, box.x + box.w, box.y + box.h};
    SetFlow(flow, idx, true);
    return true;
  });
}

bool TPaper::eventPasteMask(int32_t ADstIdx, const TChannel* ASrcCh, TPoint AViewPos,
                            const std::string& ATitle, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectPasteUnit{ADstIdx, ASrcCh, AViewPos, ATitle}.run(d, AUndo); });
}

// ---------------------------------------------------------------- moving a layer

bool TPaper::moveSelect(int32_t midx, TPoint ofs, bool updt) {
  CMaskData* md = getMaskData(midx);
  if (!md) return true;
  const TPoint vp = md->viewPosition();
  md->setViewPosition({vp.x - ofs.x, vp.y - ofs.y});
  maskMngr->updatePreview(md);
  if (updt) m_ownerDW->updateMaskView(-1);
  return true;
}

bool TPaper::eventLayerMove(TFlowImage* flow, int32_t index, int32_t dx, int32_t dy, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerOffsetUnit{flow, index, {dx, dy}}.run(d, undo); });
}

bool TPaper::eventLayerSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, TPoint ofs, bool undo) {
  if (!CMaskData::hasMask(getMaskData(midx))) return eventLayerMove(flow, idx, ofs.x, ofs.y, undo);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerSelectOffsetUnit{flow, idx, midx, ofs}.run(d, undo); });
}

// ---------------------------------------------------------------- layer options

bool TPaper::eventLayerProperty(int32_t AIndex, const TLayerOptionValue* AProperty,
                                uint32_t AModifiedProperty, bool AUndo) {
  if (!AProperty) return false;
  SDocFacets d = facets();
  return guardCommand([&] {
    return CLayerPropertiesUnit{AIndex, AProperty, &AProperty->Name, AModifiedProperty}.run(d, AUndo);
  });
}

}  // namespace zv
