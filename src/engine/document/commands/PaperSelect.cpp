// The selection commands: selections drawn from figures, the mask list's own
// commands (all, delete, invert, activate, insert, remove, duplicate, move, bind,
// name, visible, enable, offset), growing and shrinking, and cutting a layer by the
// selection. Each records its event and pushes its undo record, or changes nothing.
#include <algorithm>
#include <new>
#include <string>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/units/SelectionChannelUnits.h"
#include "document/units/SelectionFigureUnits.h"
#include "document/units/SelectionListUnits.h"
#include "document/units/SelectionSourceUnits.h"
#include "pixels/ShortfallWatch.h"
#include "platform/Texts.h"
#include "selection/DlgSelExt.h"
#include "selection/SelectMng.h"
#include "selection/filMngr.h"

namespace zv {

// Changes the paper's selection masks and the state around them. The event methods pack their
// arguments into a command unit and run it inside guardCommand. selectFigure and growShrinkCommand
// build mask pixels themselves, the first in the flow's alpha channel and the second in a channel
// of its own, and both hand them to replaceMaskCommand. That one swaps the mask first and asks for
// the event and the undo record afterwards, so a refusal has to put the old mask back. The list in
// maskMngr and the flags bVisMask and bEnbMask are the state they share.
const char* const kSelectionWord = "Selection";

namespace {

// The flow's alpha channel, the layer image's size, cleared.
TChannel* clearedAlpha(TFlowImage* flow) {
  // Gives null for a missing flow or a channel that is not enabled, and then nothing has been
  // cleared.
  TChannel* a = flow ? flow->Alpha() : nullptr;
  if (!a || !a->isEnable()) return nullptr;
  a->PixelFill(0);
  return a;
}

void putChannelValue(uint8_t* p, uint8_t value, uint8_t weight) {
  // Divides the product by 255 without a division: 32897 / 2^23 is just over 1/255, and the
  // largest product, 255 * 255 * 32897, still fits 32 bits. Value 200 at weight 128 gives 25600,
  // which comes out as 100; 255 at 255 stays 255.
  const uint32_t v = (uint32_t(value) * weight * 32897u) >> 23;
  // The larger value wins instead of the sum, so a pixel touched twice by one figure does not grow
  // denser, and the order of the writes does not matter.
  if (v > *p) *p = uint8_t(v);
}

}  // namespace

// ---------------------------------------------------------------- queries

std::u16string TPaper::utf16Of(const std::string& s) {
  // Decodes UTF-8 by the lead byte, testing the length before reading the bytes that follow. A
  // stray continuation byte, or a lead byte that ends the string, is passed on as a single unit of
  // its own value, so the loop moves forward on malformed input too.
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
    // Code points above the 16-bit range become a surrogate pair. For U+1F600 the remainder is
    // 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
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
  // With no mask image there is nothing to add to or take from, so the keys are ignored and a new
  // selection starts.
  if (!hasMaskImage) return matNew;
  // The old shortcuts take ctrl as the subtract key and the others take alt; the key not chosen
  // has no effect. Shift together with the subtract key must be tested before either alone, or an
  // intersection would come out as an add.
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
  // Without a mask list the index is -1, the count 0 and the mask pointers null, so callers can
  // ask before a list exists.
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
  // The pointer is lent: the paper keeps ownership, and it is null while there is no list.
  return maskMngr.get();
}
TRulerMngr* TPaper::undoRulerList() {
  return FRulerMngr.get();
}
// Sets both flags directly, with no event and no undo record, so restoring a state does not itself
// become a new step.
void TPaper::undoSetMaskState(bool visible, bool enabled) {
  bVisMask = visible;
  bEnbMask = enabled;
}

// ---------------------------------------------------------------- all-or-nothing

bool TPaper::recordAndPush(bool undo, const std::function<bool()>& record, const std::function<bool()>& push,
                           const std::function<void()>& revert) {
  // Without undo neither record, push nor revert is called: the change already made simply stands.
  if (!undo) return true;
  bool recorded = false;
  // Reads recorded at the moment it is called, so the event is removed only if this command added
  // one. The change itself is reverted in either case.
  auto takeBack = [&] {
    if (recorded) {
      eventRecorder->removeLastEvent();
    }
    revert();
  };
  try {
    if (recording()) {
      // The count from before the writer runs is what later shows whether it really added an
      // event.
      const uint32_t events = eventRecorder->EventCount();
      // What a writer that failed part way wrote goes with it.
      if (!facets().recordWhole(record)) {
        revert();
        return false;
      }
      // A command whose event another writes adds none here: its refusal must not take
      // back the event before it.
      recorded = eventRecorder->EventCount() > events;
    }
    // With undo switched off the command stands without its record, as every command does.
    if (!isUndoEnable() || push()) return true;
  } catch (...) {
    // Memory running out while the event is written or the record built: the change
    // goes back before the command's handler reports it.
    takeBack();
    // Thrown on after the cleanup, so that the caller's guard still learns of the failure.
    throw;
  }
  // Reached when the undo record was refused: the event must go too, or the recording would hold a
  // command the document does not show.
  takeBack();
  return false;
}

// Puts a new mask built by make into slot midx; the old one goes to undo. With its event
// and record the command stands, or the old mask goes back.
bool TPaper::replaceMaskCommand(int32_t idx, int32_t midx, bool undo, const std::function<bool()>& record,
                                const std::function<bool(CMaskMngr::Mask&)>& make, bool enables) {
  if (!maskMngr || !maskMngr->chkIndex(midx)) return false;
  CMaskMngr::Mask old;
  // make swaps the new mask in and leaves the former one in old. An empty old counts as failure,
  // since there would be nothing to put back or to keep for undo.
  if (!make(old) || !old) return false;
  if (!undo) return true;
  CMaskMngr& M = *maskMngr;
  SDocFacets d = facets();
  return d.recordAndPush(
      record, [&] { return pushSelectionReplaced(d, std::max(idx, 0), midx, old, enables); },
      [&] {
        // Relies on old still holding the mask after a refused push. The numbering is renewed once
        // the mask is back in its slot.
        M.replaceAt(midx, std::move(old));
        M.renumberIndex();
      });
}

// ---------------------------------------------------------------- drawn selections

bool TPaper::selectFigure(TFlowImage* flow, int32_t idx, eMaskAddType mat, bool undo,
                          const std::function<int32_t(TChannel&)>& fill,
                          const std::function<bool()>& record) {
  if (!layerMngr->chkIndex(idx) || !maskMngr) return false;
  // The flow is loaded for this layer before its alpha is borrowed as the drawing surface.
  SetFlow(flow, idx, false);
  TChannel* alpha = clearedAlpha(flow);
  if (!alpha) return false;
  CLayerData* ld = getLayerData(idx);
  const bool ok = guardCommand([&] {
    // fill draws the figure into the cleared alpha; a result of zero or less ends the command
    // before any mask is touched.
    if (fill(*alpha) <= 0) return false;
    sRect r;
    // A figure that left no pixels cannot start or extend a selection, but subtracting or
    // intersecting with it is still a defined operation and goes on. The rectangle itself is not
    // used further.
    if (!alpha->findRect(r) && mat != matSub && mat != matAnd) return false;
    const int32_t midx = maskMngr->getCurIndex();
    return replaceMaskCommand(
        idx, midx, undo, record,
        [&](CMaskMngr::Mask& old) {
          // The channel lies in the layer's image coordinates, so the layer's size and view
          // position go along to place it; mat decides how it joins the mask already in the slot.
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

// Expects an index already checked, as the layer is used at once. The clip starts at 0, 0 and
// spans the layer's image, matching the coordinates of the alpha that selectFigure fills.
SFillSetup TPaper::selectionFillSetup(int32_t idx) const {
  SFillSetup s;
  const sSize sz = getLayerData(idx)->imageSize();
  s.clip = {0, 0, sz.x, sz.y};
  s.channelPut = putChannelValue;
  s.opacity = 1.0f;
  return s;
}

// Shares its unit with the ellipse: the first flag is false here and true there. A rectangle
// always runs as version 1 without antialiasing, while the ellipse passes on the caller's choices.
bool TPaper::eventSelectRect(TFlowImage*, int32_t idx, TPointF p0, TPointF p1, eMaskAddType mat, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectFigureUnit{idx, false, 1, p0, p1, mat, false}.run(d, undo); });
}

bool TPaper::eventSelectPolygon(TFlowImage*, int32_t idx, const TPointF* plist, int32_t n, eMaskAddType mat,
                                bool antiAlias, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectPolygonUnit{idx, plist, n, mat, antiAlias}.run(d, undo); });
}

bool TPaper::eventSelectEllipse(TFlowImage*, int32_t idx, int32_t ver, TPointF p0, TPointF p1,
                                eMaskAddType mat, bool antiAlias, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectFigureUnit{idx, true, ver, p0, p1, mat, antiAlias}.run(d, undo); });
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
  return guardCommand([&] { return CSelectActivateUnit{idx, midx}.run(d, undo); });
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
  return guardCommand([&] { return CSelectMoveUnit{idx, midxDst, midxSrc}.run(d, undo); });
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

// Returns the flag as it stands afterwards, not whether the command succeeded: a refused request
// to hide a visible mask still returns true. The other flag is passed unchanged, and the last
// argument tells the unit which of the two is meant.
bool TPaper::eventMaskVisible(bool sw, bool undo) {
  SDocFacets d = facets();
  guardCommand([&] { return CSelectStateUnit{sw, bEnbMask, true}.run(d, undo); });
  return bVisMask;
}

bool TPaper::eventMaskEnable(bool sw, bool undo) {
  SDocFacets d = facets();
  guardCommand([&] { return CSelectStateUnit{bVisMask, sw, false}.run(d, undo); });
  return bEnbMask;
}

bool TPaper::eventMoveActiveMask(TPoint ofs, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectOffsetUnit{ofs.x, ofs.y}.run(d, undo); });
}

// ---------------------------------------------------------------- grow and shrink

bool TPaper::growShrinkCommand(int32_t midx, int32_t count, int32_t shape, bool undo, bool grow,
                               const std::function<bool()>& record, bool enables) {
  if (!maskMngr || !maskMngr->chkIndex(midx)) return false;
  CMaskMngr& M = *maskMngr;
  CMaskData* md = M.getMask(midx);
  sRect before{0, 0, 0, 0};
  // Taken before the swap, while the old mask is still in its slot; on success the new mask's box
  // is joined to it, so the rectangle covers where the selection was as well as where it is.
  if (md->getMaskEnbRect(before)) FLastUpdateRect = before;
  // With no active layer the index may be negative; the event and undo record then name layer 0.
  const int32_t layer = std::max(ActiveLayer(), 0);
  return guardCommand([&] {
    // Must exist before the calculation starts, so that it can tell a shortage of memory during it
    // from an ordinary refusal, which just returns false.
    const CShortfallWatch watch;
    TChannel ch;
    TPoint vp{};
    const bool made =
        grow ? calcSelectionGrow(ch, md, count, vp, shape) : calcSelectionShrink(ch, md, count, vp, shape);
    // Refused for want of memory, it says so.
    if (!made) watch.throwIfSeen();
    if (!made) return false;
    // The channel already holds the complete result, hence matNew: adding a shrunken mask to the
    // old one, for instance, would give the old one back.
    const bool ok = replaceMaskCommand(
        layer, midx, undo, record,
        [&](CMaskMngr::Mask& old) { return M.replaceMask(midx, ch, ch.size(), vp, old, matNew); }, enables);
    if (ok) {
      sRect after;
      // The mask is fetched again because md points to the one that was just taken out of the
      // slot.
      if (M.getMask(midx)->getMaskEnbRect(after)) unionRect(FLastUpdateRect, after);
      if (enables) EnableSelection();
    }
    return ok;
  });
}

// Growing and shrinking share one unit, told apart by its last flag; the count is passed as given
// in both directions.
bool TPaper::eventSelectExpand(int32_t AMaskIndex, int32_t AExpandCount, int32_t AShape, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectGrowUnit{AMaskIndex, AExpandCount, AShape, true}.run(d, AUndo); });
}

bool TPaper::eventSelectContract(int32_t AMaskIndex, int32_t AContractCount, int32_t AShape, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectGrowUnit{AMaskIndex, AContractCount, AShape, false}.run(d, AUndo); });
}

// ---------------------------------------------------------------- more of the list's commands

bool TPaper::eventSelectCutOutside(TFlowImage*, int32_t idx, int32_t midx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectCutOutsideUnit{idx, midx}.run(d, undo); });
}

bool TPaper::eventSelectText(TFlowImage* flow, int32_t idx, eMaskAddType mat, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectTextShapeUnit{flow, idx, mat}.run(d, undo); });
}

// The add type is accepted but unused, so the caller's choice of adding or subtracting has no
// effect here. The final false separates this form from eventSelectFromLayerBefore5507, which
// passes true to the same unit.
bool TPaper::eventSelectFromLayer(TFlowImage*, int32_t ALayerIndex, int32_t AMaskIndex, int32_t AConvertType,
                                  eMaskAddType, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectFromLayerUnit{ALayerIndex, AMaskIndex, AConvertType, false}.run(d, AUndo); });
}

bool TPaper::eventSelectFromLayerMask(int32_t ALayerIndex, int32_t AMaskIndex, eMaskAddType, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectFromLayerMaskUnit{ALayerIndex, AMaskIndex}.run(d, AUndo); });
}

// Runs the same unit as eventSelectInflate, which passes false as the last argument. Recordings
// replay through both, so the two flags must stay different.
bool TPaper::eventSelectInflate2(TFlowImage*, int32_t idx, int32_t midx, bool inf, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectInflateUnit{idx, midx, inf, true}.run(d, undo); });
}

// As with the other guarded commands, false can mean the unit refused or memory ran out; the
// caller cannot tell which from the result.
bool TPaper::eventSelectCopyLayerAlphaChannel(TFlowImage*, int32_t idx, int32_t midx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectToLayerAlphaUnit{idx, midx}.run(d, undo); });
}

// ---------------------------------------------------------------- the older slots

}  // namespace zv
