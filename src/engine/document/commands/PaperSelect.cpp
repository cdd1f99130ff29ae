// The selection commands: selections drawn from figures, the mask list's own
// commands (all, delete, invert, activate, insert, remove, duplicate, move, bind,
// name, visible, enable, offset), growing and shrinking, and cutting a layer by the
// selection. Each records its event and pushes its undo record, or changes nothing.
#include <algorithm>
#include <new>
#include <string>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/units/SelectionFigureUnits.h"
#include "document/units/SelectionListUnits.h"
#include "platform/Texts.h"
#include "selection/DlgSelExt.h"
#include "selection/SelectMng.h"
#include "selection/filMngr.h"

namespace zv {

const char* const kSelectionWord = "Selection";
// The title word of masks that the older conversions made.
static const char* const kLightnessWord = "Lightness";

namespace {

// The flow's alpha channel, the layer image's size, cleared.
TChannel* clearedAlpha(TFlowImage* flow) {
  TChannel* a = flow ? flow->Alpha() : nullptr;
  if (!a || !a->isEnable()) return nullptr;
  a->PixelFill(0);
  return a;
}

void putChannelValue(uint8_t* p, uint8_t value, uint8_t weight) {
  const uint32_t v = (uint32_t(value) * weight * 32897u) >> 23;
  if (v > *p) *p = uint8_t(v);
}

}  // namespace

// ---------------------------------------------------------------- queries

std::u16string TPaper::utf16Of(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0 && i + 3 < s.size()) {
      cp = (c & 0x07u) << 18 | (uint8_t(s[i + 1]) & 0x3Fu) << 12 | (uint8_t(s[i + 2]) & 0x3Fu) << 6 |
           (uint8_t(s[i + 3]) & 0x3Fu);
      n = 4;
    } else if (c >= 0xE0 && i + 2 < s.size()) {
      cp = (c & 0x0Fu) << 12 | (uint8_t(s[i + 1]) & 0x3Fu) << 6 | (uint8_t(s[i + 2]) & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      cp = (c & 0x1Fu) << 6 | (uint8_t(s[i + 1]) & 0x3Fu);
      n = 2;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += n;
  }
  return out;
}

eMaskAddType TPaper::maskAddTypeFromKeys(bool hasMaskImage, bool shift, bool alt, bool ctrl,
                                         bool useOldShortCut) {
  if (!hasMaskImage) return matNew;
  const bool sub = useOldShortCut ? ctrl : alt;
  if (shift && sub) return matAnd;
  if (shift) return matAdd;
  if (sub) return matSub;
  return matNew;
}

int32_t TPaper::getMaskCount() const {
  return maskMngr ? maskMngr->getMaskCount() : 0;
}
int32_t TPaper::getActiveMaskIndex() const {
  return maskMngr ? maskMngr->getCurIndex() : -1;
}
CMaskData* TPaper::getActiveMaskData() const {
  return maskMngr ? maskMngr->getActiveMask() : nullptr;
}
CMaskData* TPaper::getMaskData(int32_t i) const {
  return maskMngr ? maskMngr->getMask(i) : nullptr;
}
bool TPaper::hasActiveMaskImage() const {
  return CMaskData::hasMask(getActiveMaskData());
}

bool TPaper::isActiveMaskExtend() const {
  return maskMngr && maskMngr->hasExtendSize(maskMngr->getCurIndex(), m_paperSize);
}

void TPaper::EnableSelection() {
  bEnbMask = true;
  bVisMask = true;
}

CMaskMngr* TPaper::undoMaskList() {
  return maskMngr.get();
}
TRulerMngr* TPaper::undoRulerList() {
  return FRulerMngr.get();
}
void TPaper::undoSetMaskState(bool visible, bool enabled) {
  bVisMask = visible;
  bEnbMask = enabled;
}

// ---------------------------------------------------------------- all-or-nothing

bool TPaper::recordAndPush(bool undo, const std::function<bool()>& record, const std::function<bool()>& push,
                           const std::function<void()>& revert) {
  if (!undo) return true;
  bool recorded = false;
  auto takeBack = [&] {
    if (recorded) {
      eventRecorder->removeLastEvent();
    }
    revert();
  };
  try {
    if (recording()) {
      if (!record()) {
        revert();
        return false;
      }
      recorded = true;
    }
    // With undo switched off the command stands without its record, as every command does.
    if (!isUndoEnable() || push()) return true;
  } catch (...) {
    // Memory running out while the event is written or the record built: the change
    // goes back before the command's handler reports it.
    takeBack();
    throw;
  }
  takeBack();
  return false;
}

// Puts a new mask built by make into slot midx; the old one goes to undo. With its event
// and record the command stands, or the old mask goes back.
bool TPaper::replaceMaskCommand(int32_t idx, int32_t midx, bool undo, const std::function<bool()>& record,
                                const std::function<bool(CMaskMngr::Mask&)>& make, bool enables) {
  if (!maskMngr || !maskMngr->chkIndex(midx)) return false;
  CMaskMngr::Mask old;
  if (!make(old) || !old) return false;
  if (!undo) return true;
  CMaskMngr& M = *maskMngr;
  SDocFacets d = facets();
  return d.recordAndPush(
      record, [&] { return pushSelectionReplaced(d, std::max(idx, 0), midx, old, enables); },
      [&] {
        M.replaceAt(midx, std::move(old));
        M.renumberIndex();
      });
}

// ---------------------------------------------------------------- drawn selections

bool TPaper::selectFigure(TFlowImage* flow, int32_t idx, eMaskAddType mat, bool undo,
                          const std::function<int32_t(TChannel&)>& fill,
                          const std::function<bool()>& record) {
  if (!layerMngr->chkIndex(idx) || !maskMngr) return false;
  SetFlow(flow, idx, false);
  TChannel* alpha = clearedAlpha(flow);
  if (!alpha) return false;
  CLayerData* ld = getLayerData(idx);
  const bool ok = guardCommand([&] {
    if (fill(*alpha) <= 0) return false;
    sRect r;
    if (!alpha->findRect(r) && mat != matSub && mat != matAnd) return false;
    const int32_t midx = maskMngr->getCurIndex();
    return replaceMaskCommand(
        idx, midx, undo, record,
        [&](CMaskMngr::Mask& old) {
          return maskMngr->replaceMask(midx, *alpha, ld->imageSize(), ld->ViewPos, old, mat);
        },
        true);
  });
  // The alpha served as scratch; while a layer mask is edited it is that mask's working
  // copy, which the next stroke writes back: it is loaded again, done or refused.
  alpha->PixelFill(0);
  RefreshFlow(flow, idx, false, true);
  if (ok) EnableSelection();
  return ok;
}

SFillSetup TPaper::selectionFillSetup(int32_t idx) const {
  SFillSetup s;
  const sSize sz = getLayerData(idx)->imageSize();
  s.clip = {0, 0, sz.x, sz.y};
  s.channelPut = putChannelValue;
  s.opacity = 1.0f;
  return s;
}

bool TPaper::eventSelectRect(TFlowImage*, int32_t idx, TPointF p0, TPointF p1, eMaskAddType mat, bool undo) {
  SDocFacets d = facets();
  return CSelectFigureUnit{idx, false, 1, p0, p1, mat, false}.run(d, undo);
}

bool TPaper::eventSelectPolygon(TFlowImage*, int32_t idx, const TPointF* plist, int32_t n, eMaskAddType mat,
                                bool antiAlias, bool undo) {
  SDocFacets d = facets();
  return CSelectPolygonUnit{idx, plist, n, mat, antiAlias}.run(d, undo);
}

bool TPaper::eventSelectEllipse(TFlowImage*, int32_t idx, int32_t ver, TPointF p0, TPointF p1,
                                eMaskAddType mat, bool antiAlias, bool undo) {
  SDocFacets d = facets();
  return CSelectFigureUnit{idx, true, ver, p0, p1, mat, antiAlias}.run(d, undo);
}

// ---------------------------------------------------------------- the mask list's commands

bool TPaper::eventSelectAll(TFlowImage*, int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectAllUnit{idx}.run(d, undo); });
}

bool TPaper::eventSelectDelete(TFlowImage*, int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectDeleteUnit{idx}.run(d, undo); });
}

bool TPaper::eventSelectInvert(TFlowImage*, int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectInvertUnit{idx}.run(d, undo); });
}

bool TPaper::eventSelectActivate(TFlowImage*, int32_t idx, int32_t midx, bool undo) {
  SDocFacets d = facets();
  return CSelectActivateUnit{idx, midx}.run(d, undo);
}

bool TPaper::eventSelectInsert(TFlowImage*, int32_t idx, int32_t midx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectInsertUnit{idx, midx}.run(d, undo); });
}

bool TPaper::eventSelectRemove(TFlowImage*, int32_t idx, int32_t midx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectRemoveUnit{idx, midx}.run(d, undo); });
}

bool TPaper::eventSelectDuplicate(TFlowImage*, int32_t idx, int32_t midx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectDuplicateUnit{idx, midx}.run(d, undo); });
}

bool TPaper::eventSelectMove(TFlowImage*, int32_t idx, int32_t midxDst, int32_t midxSrc, bool undo) {
  SDocFacets d = facets();
  return CSelectMoveUnit{idx, midxDst, midxSrc}.run(d, undo);
}

bool TPaper::eventSelectBind(TFlowImage*, int32_t idx, int32_t dst, int32_t src, eMaskAddType mat,
                             bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectBindUnit{idx, dst, src, mat}.run(d, undo); });
}

bool TPaper::eventSelectName(TFlowImage*, int32_t idx, int32_t midx, const std::string& name, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectNameUnit{idx, midx, name}.run(d, undo); });
}

bool TPaper::eventMaskVisible(bool sw, bool undo) {
  SDocFacets d = facets();
  CSelectStateUnit{sw, bEnbMask, kSelVisible}.run(d, undo);
  return bVisMask;
}

bool TPaper::eventMaskEnable(bool sw, bool undo) {
  SDocFacets d = facets();
  CSelectStateUnit{bVisMask, sw, kSelEnable}.run(d, undo);
  return bEnbMask;
}

bool TPaper::eventMoveActiveMask(TPoint ofs, bool undo) {
  SDocFacets d = facets();
  return CSelectOffsetUnit{ofs.x, ofs.y}.run(d, undo);
}

// ---------------------------------------------------------------- grow and shrink

bool TPaper::growShrinkCommand(int32_t midx, int32_t count, int32_t shape, bool undo, bool grow,
                               const std::function<bool()>& record, bool enables) {
  if (!maskMngr || !maskMngr->chkIndex(midx)) return false;
  CMaskMngr& M = *maskMngr;
  CMaskData* md = M.getMask(midx);
  sRect before{0, 0, 0, 0};
  if (md->getMaskEnbRect(before)) FLastUpdateRect = before;
  const int32_t layer = std::max(ActiveLayer(), 0);
  return guardCommand([&] {
    TChannel ch;
    TPoint vp{};
    const bool made =
        grow ? calcSelectionGrow(ch, md, count, vp, shape) : calcSelectionShrink(ch, md, count, vp, shape);
    if (!made) return false;
    const bool ok = replaceMaskCommand(
        layer, midx, undo, record,
        [&](CMaskMngr::Mask& old) { return M.replaceMask(midx, ch, ch.size(), vp, old, matNew); }, enables);
    if (ok) {
      sRect after;
      if (M.getMask(midx)->getMaskEnbRect(after)) unionRect(FLastUpdateRect, after);
      if (enables) EnableSelection();
    }
    return ok;
  });
}

bool TPaper::eventSelectExpand(int32_t AMaskIndex, int32_t AExpandCount, int32_t AShape, bool AUndo) {
  SDocFacets d = facets();
  return CSelectGrowUnit{AMaskIndex, AExpandCount, AShape, true}.run(d, AUndo);
}

bool TPaper::eventSelectContract(int32_t AMaskIndex, int32_t AContractCount, int32_t AShape, bool AUndo) {
  SDocFacets d = facets();
  return CSelectGrowUnit{AMaskIndex, AContractCount, AShape, false}.run(d, AUndo);
}

// ---------------------------------------------------------------- more of the list's commands

bool TPaper::eventSelectCutOutside(TFlowImage*, int32_t idx, int32_t midx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectCutOutsideUnit{idx, midx}.run(d, undo); });
}

bool TPaper::eventSelectText(TFlowImage* flow, int32_t idx, eMaskAddType mat, bool undo) {
  if (!layerMngr->chkIndex(idx) || !maskMngr) return false;
  TChannel* alpha = flow ? flow->Alpha() : nullptr;
  if (!alpha || !alpha->isEnable()) return false;
  CLayerData* ld = getLayerData(idx);
  const int32_t midx = maskMngr->getCurIndex();
  // The text shape arrives in the flow's alpha; no event of its own is recorded, the
  // text tool records the text.
  const bool ok = guardCommand([&] {
    return replaceMaskCommand(
        idx, midx, undo, [] { return true; },
        [&](CMaskMngr::Mask& old) {
          return maskMngr->replaceMask(midx, *alpha, ld->imageSize(), ld->ViewPos, old, mat);
        },
        true);
  });
  alpha->PixelFill(0);
  RefreshFlow(flow, idx, false, true);  // the edited layer mask's working copy, as above
  if (ok) EnableSelection();
  return ok;
}

// A new mask built by make goes in at index at, made current; all or nothing.
bool TPaper::insertNewMaskCommand(int32_t layer, int32_t at, bool undo, const std::function<bool()>& record,
                                  std::unique_ptr<CMaskData> md) {
  CMaskMngr& M = *maskMngr;
  if (!md || at < 0 || at > M.getMaskCount()) return false;
  const int32_t prev = M.getCurIndex();
  CMaskData* raw = md.get();
  if (M.insertAt(at, std::move(md)) < 0) return false;
  M.renumberIndex();
  M.setCurIndex(at);
  M.updatePreview(raw);
  CUndoHeld obj = CUndoHeld::ref(raw), none;
  LDATA cur;
  cur.setW0(uint16_t(prev));
  cur.setW1(uint16_t(at));
  const bool ok = recordAndPush(
      undo, record,
      [&] {
        return pushUndo(obj, udcnMaskInsert2, maskSwitchesParam(std::max(layer, 0), bVisMask, bEnbMask, true, true),
                        at, raw->getUniqueID(), cur.all(), none);
      },
      [&] {
        M.deleteAt(at);
        M.renumberIndex();
        M.setCurIndex(prev);
      });
  if (ok) EnableSelection();
  return ok;
}

bool TPaper::eventSelectFromLayer(TFlowImage*, int32_t ALayerIndex, int32_t AMaskIndex, int32_t AConvertType,
                                  eMaskAddType, bool AUndo) {
  return selectFromLayerCommand(ALayerIndex, AMaskIndex, AConvertType, AUndo, false);
}

// A new selection from a layer's lightness (0) or transparency (1); recordings made
// before 5.507 used the older conversions and their own code.
bool TPaper::selectFromLayerCommand(int32_t ALayerIndex, int32_t AMaskIndex, int32_t AConvertType, bool AUndo,
                                    bool before5507) {
  if (!layerMngr->chkIndex(ALayerIndex) || !maskMngr || (AConvertType != mlcValue && AConvertType != mlcMask))
    return false;
  CLayerData* ld = getLayerData(ALayerIndex);
  if (!ld->imageTC) return false;
  return guardCommand([&] {
    auto md = std::make_unique<CMaskData>(maskMngr->getMaskCount());
    bool made;
    if (before5507)
      made = AConvertType == mlcValue ? md->createMaskFromValueBefore5507(*ld->imageTC, true)
                               : md->createMaskFromLayerTransparencyBefore5507(*ld->imageTC);
    else
      made = AConvertType == mlcValue ? md->createMaskFromValue(*ld->imageTC, true)
                               : md->createMaskFromLayerTransparency(*ld->imageTC);
    if (!made) return false;
    md->updateMipmap();
    md->setViewPosition(ld->ViewPos);
    md->setCaption(std::string(shownText(before5507 ? kLightnessWord : kSelectionWord)) + "(" + ld->title + ")");
    // -1 names the active mask: resolved here, so the recording holds the slot it used.
    if (AMaskIndex < 0) AMaskIndex = maskMngr->getCurIndex();
    const int32_t at = std::clamp(AMaskIndex + 1, 0, maskMngr->getMaskCount());
    return insertNewMaskCommand(
        ALayerIndex, at, AUndo,
        [&] {
          return eventRecorder->pushEventSelectCmdData2(uint16_t(ALayerIndex), uint16_t(AMaskIndex),
                                                        AConvertType, 0, before5507 ? 22 : 23);
        },
        std::move(md));
  });
}

bool TPaper::eventSelectFromLayerMask(int32_t ALayerIndex, int32_t AMaskIndex, eMaskAddType, bool AUndo) {
  if (!layerMngr->chkIndex(ALayerIndex) || !maskMngr) return false;
  CLayerData* ld = getLayerData(ALayerIndex);
  CBlockVCH* lm = ld->HasLayerMask() ? ld->GetFullLayerMask() : nullptr;
  if (!lm) return false;
  return guardCommand([&] {
    auto md = std::make_unique<CMaskData>(maskMngr->getMaskCount(), lm->Width(), lm->Height());
    if (!md->hasMask()) return false;
    if (!md->Image()->copyArea(*lm, 0, 0, false)) return false;
    md->Image()->shrinkMemory();
    md->updateMipmap();
    md->setViewPosition(ld->readMaskViewPos());
    md->setCaption(std::string(shownText(kSelectionWord)) + "(" + ld->title + ")");
    if (AMaskIndex < 0) AMaskIndex = maskMngr->getCurIndex();
    const int32_t at = std::clamp(AMaskIndex + 1, 0, maskMngr->getMaskCount());
    return insertNewMaskCommand(
        ALayerIndex, at, AUndo,
        [&] {
          return eventRecorder->pushEventSelectCmdData2(uint16_t(ALayerIndex), uint16_t(AMaskIndex), 0, 0,
                                                        35);
        },
        std::move(md));
  });
}

bool TPaper::eventSelectInflate2(TFlowImage*, int32_t idx, int32_t midx, bool inf, bool undo) {
  if (!maskMngr) return false;
  if (midx < 0) midx = maskMngr->getCurIndex();
  CMaskData* md = maskMngr->getMask(midx);
  sRect r;
  if (!CMaskData::hasMask(md) || !md->getMaskEnbRect(r)) return false;
  // One pixel of the 3 x 3 neighbourhood; the mask widens where its pixels reach its edge.
  return growShrinkCommand(
      midx, 1, 0, undo, inf,
      [&] {
        return eventRecorder->pushEventSelectCmdData2(uint16_t(std::max(idx, 0)), uint16_t(midx), inf ? 1 : 0,
                                                      1, 10);
      },
      true);
}

bool TPaper::eventSelectCopyLayerAlphaChannel(TFlowImage* flow, int32_t idx, int32_t midx, bool undo) {
  if (!layerMngr->chkIndex(idx) || !maskMngr) return false;
  if (midx < 0) midx = maskMngr->getCurIndex();
  CMaskData* md = maskMngr->getMask(midx);
  CLayerData* ld = getLayerData(idx);
  if (!md || !ld->imageTC) return false;
  sRect r{0, 0, m_paperSize.x, m_paperSize.y};
  if (md->hasMask() && !md->getMaskEnbRect(r)) r = {0, 0, m_paperSize.x, m_paperSize.y};
  sRect lr;
  ld->getLayerRect(lr);
  unionRect(r, lr);
  FLastUpdateRect = r;
  return guardCommand([&] {
    if (undo && recording() &&
        !eventRecorder->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), kSelFromLayerAlpha))
      return false;
    if (undo && isUndoEnable() && !UndoStock(idx, udcnAlphaFill)) {
      if (recording()) {
        eventRecorder->removeLastEvent();
      }
      return false;
    }
    if (md->hasMask()) {
      // The layer's image origin lies at paper -ViewPos.
      const sRect origin{-ld->ViewPos.x, -ld->ViewPos.y, 0, 0};
      md->copyTo(*ld->imageTC, origin);
    }
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    SetFlow(flow, idx, true);
    return true;
  });
}

// ---------------------------------------------------------------- the older slots

}  // namespace zv
