// Canvas and layer transforms: per-layer flips, inversion, half and quarter turns,
// free rotation and scaling, and the whole-canvas flips, turns, crop, canvas resize
// and resolution change, each in the generations older recordings replay through.
//
// A command's event goes into the log only once its change has been made: a command
// that fails or is cancelled leaves neither an event nor an undo record behind.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/layers/LayerStateKeep.h"
#include "document/undo/undoComplex.h"
#include "document/units/CanvasFlipUnits.h"
#include "document/units/CanvasSizeUnits.h"
#include "document/units/CanvasTurnUnits.h"
#include "document/units/LayerPixelUnits.h"
#include "pixels/ColorMath.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/channelResample.h"
#include "platform/DebugOut.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

const char* const kNoMemoryForText = "Not enough memory to do %s";
const char* const kUnexpectedForText = "%s could not be done because of an unexpected exception";
const char* const kRotateWord = "Rotate";
const char* const kCropToolWord = "Crop tool";
const char* const kNoMemoryContinueText = "Not enough memory to do %s. Go on?";
const char* const kUndoWord = "Undo";
const char* const kSaveAdviceText = "* Saving the file first is advised *";

std::string formatWord(const char* fmt, const char* word) {
  const std::string f(fmt);
  const auto at = f.find("%s");
  return at == std::string::npos ? f : f.substr(0, at) + word + f.substr(at + 2);
}

// Recorded sizes come from files: a size outside what the builders make is refused.
bool sizeOk(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= 32767 && h <= 32767; }

// A new layer mask of (w, h) for ld holding level0, with ld's flags and the given position.
bool replaceMask(CLayerData& ld, CBlockVCH& level0, TPoint viewPos) {
  TLayerMaskData& m = ld.readLayerMaskData();
  const bool link = m.Link, enabled = m.Enabled;
  const uint8_t def = m.DefaultValue;
  if (!ld.CreateLayerMask(level0.Width(), level0.Height(), def)) return false;
  TLayerMaskData& n = ld.readLayerMaskData();
  n.Link = link;
  n.Enabled = enabled;
  n.DefaultValue = def;
  n.ViewPos = viewPos;
  if (!n.Masks[0]->copyArea(level0, 0, 0, false)) return false;
  ld.UpdateMaskMipmapCaches();
  ld.UpdateMaskPreview();
  return true;
}

}  // namespace

TPoint calcPlaceOffset(sSize newSize, sSize oldSize, int32_t place) {
  const int32_t dx = newSize.x - oldSize.x, dy = newSize.y - oldSize.y;
  const int32_t hx = dx / 2, hy = dy / 2;
  switch (place) {
    case pgtTL: return {0, 0};
    case pgtL: return {0, hy};
    case pgtBL: return {0, dy};
    case pgtT: return {hx, 0};
    case pgtC: return {hx, hy};
    case pgtB: return {hx, dy};
    case pgtTR: return {dx, 0};
    case pgtR: return {dx, hy};
    case pgtBR: return {dx, dy};
    default: return {0, 0};
  }
}

bool TPaper::recording() const { return eventRecorder && eventRecorder->isRecording(); }

bool TPaper::finishCanvasCommand(TFlowImage* flow) {
  makeMergedImage();
  EventLayerActive(flow, ActiveLayer(), emLayerImage);
  FLastUpdateRect = rectOfSize(m_paperSize);
  return true;
}

bool TPaper::askWithoutUndo() {
  std::string text = formatWord(shownText(kNoMemoryContinueText), shownText(kUndoWord));
  if (Modified()) {
    text += '\r';
    text += shownText(kSaveAdviceText);
  }
  return m_ownerDW->confirmWithoutUndo(text);
}

// ---------------------------------------------------------------- per layer

bool TPaper::eventLayerCmd(TFlowImage* flow, int32_t index, udCmdName cn, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerFlipUnit{flow, index, cn}.run(d, undo); });
}

bool TPaper::eventLayerCmdEx(TFlowImage* flow, int32_t idx, int32_t midx, udCmdName cn, bool noprt, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerSelFlipUnit{flow, idx, midx, cn, noprt}.run(d, undo); });
}

bool TPaper::eventLayerFlipLR(TFlowImage* flow, int32_t idx, bool undo) {
  return layerMngr->chkIndex(idx) &&
         eventLayerCmdEx(flow, idx, -1, udcnCmdFlipLR, !getLayerData(idx)->MaskProtected(), undo);
}
bool TPaper::eventLayerNega(TFlowImage* flow, int32_t idx, bool undo) {
  return layerMngr->chkIndex(idx) &&
         eventLayerCmdEx(flow, idx, -1, udcnCmdNot, !getLayerData(idx)->MaskProtected(), undo);
}

bool TPaper::eventLayerRotate90(TFlowImage* flow, int32_t idx, bool right, bool undo) {
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerTurnUnit{flow, idx, right}.run(d, undo); });
}

bool TPaper::eventLayerRotate(TFlowImage* flow, int32_t idx, float deg, bool undo) {
  return resampleLayer(flow, idx, CLayerResampleUnit::rotate, deg, 0, 0, undo);
}

bool TPaper::eventLayerRotate2(TFlowImage* flow, int32_t idx, float deg, bool undo) {
  return resampleLayer(flow, idx, CLayerResampleUnit::rotate2, deg, 0, 0, undo);
}

bool TPaper::eventLayerZoom(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo) {
  return resampleLayer(flow, idx, CLayerResampleUnit::scale, 0, w, h, undo);
}

bool TPaper::eventLayerZoom2(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo) {
  return resampleLayer(flow, idx, CLayerResampleUnit::scale2, 0, w, h, undo);
}

bool TPaper::resampleLayer(TFlowImage* flow, int32_t idx, uint8_t kind, float deg, int32_t w, int32_t h,
                           bool undo) {
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] {
    return CLayerResampleUnit{flow, idx, CLayerResampleUnit::eKind(kind), deg, w, h}.run(d, undo);
  });
}

// ---------------------------------------------------------------- whole canvas: flips

bool TPaper::eventVisLayerCmd(TFlowImage* flow, udCmdName cn, bool undo) {
  if (!guardCommand([&] {
        SDocFacets d = facets();
        return CShownLayersFlipUnit{cn}.run(d, undo);
      }))
    return false;
  // The command stands with its event and record: a refresh short of memory is told, and
  // the flip is not reported refused.
  guardCommand([&] { return finishCanvasCommand(flow); });
  return true;
}

bool TPaper::eventAllLayerCmd(TFlowImage* flow, udCmdName cn, bool undo) {
  if (!guardCommand([&] {
        SDocFacets d = facets();
        return CAllLayersFlipUnit{cn}.run(d, undo);
      }))
    return false;
  guardCommand([&] { return finishCanvasCommand(flow); });
  return true;
}

bool TPaper::EventEditMirror(TFlowImage* flow, bool all) {
  return all ? eventAllLayerCmd(flow, udcnCmdFlipLRAll, true) : eventVisLayerCmd(flow, udcnCmdVisFlipLR, true);
}
bool TPaper::EventEditUpsideDown(TFlowImage* flow, bool all) {
  return all ? eventAllLayerCmd(flow, udcnCmdFlipTBAll, true) : eventVisLayerCmd(flow, udcnCmdVisFlipTB, true);
}
bool TPaper::EventEdit180(TFlowImage* flow, bool all) {
  return all ? eventAllLayerCmd(flow, udcnCmdRot180All, true) : eventVisLayerCmd(flow, udcnCmdVisRot180, true);
}
bool TPaper::EventEditNegaPosi(TFlowImage* flow, bool all) {
  return all ? eventAllLayerCmd(flow, udcnCmdVisNot, true) : eventVisLayerCmd(flow, udcnCmdVisNot, true);
}

// ---------------------------------------------------------------- whole canvas: quarter turns

bool TPaper::doRot90(bool right, bool rot_all, const std::function<bool()>& finish) {
  const sSize paper = m_paperSize;
  // Everything turned is built beside the document first and swapped in only once all of
  // it exists; the replaced parts are kept until the command stands, so a failure at any
  // point (memory for the turn, the event or the undo record) puts the document back as
  // it was, paper size included.
  struct TurnedLayer {
    CLayerData* ld;
    std::vector<std::unique_ptr<CBlockVMTC>> images;
    TPoint viewPos;
    sSize viewSize;
  };
  std::vector<TurnedLayer> turned;
  std::vector<CLayerData*> ownTurned;
  std::vector<std::pair<CLayerData*, TLayerMaskData>> oldLayerMasks;
  struct OldSel {
    CMaskData* md;
    std::unique_ptr<CBlockVCH> image;
    TPoint viewPos;
  };
  std::vector<OldSel> oldSels;
  bool swapped = false;
  auto swapLayers = [&] {
    for (TurnedLayer& t : turned) {
      std::swap(t.ld->FImages, t.images);
      t.ld->imageTC = t.ld->FImages[0].get();
      std::swap(t.ld->ViewPos, t.viewPos);
      std::swap(t.ld->viewSize, t.viewSize);
    }
  };
  auto previews = [&] {
    for (TurnedLayer& t : turned) {
      t.ld->resizePreview(layerMngr->FMaxPreviewSize.x, layerMngr->FMaxPreviewSize.y);
      t.ld->updatePreview();
    }
    if (maskMngr) maskMngr->updatePreviewAll();
    FLastUpdateRect = rectOfSize(m_paperSize);
  };
  // A text layer's or a set entry's own image holds no picture, one colour throughout: it
  // comes back whole in the colour it held, or a turn and its undo (a turn back) would
  // leave it another colour than a replay that never turned it. Not the mode's clear
  // colour: the entry was cleared in the mode it was made with, and a later mode change
  // leaves the image as it was. It keeps its own size, turned: after an older canvas
  // resize it can be larger than the paper, and a turn back to the paper's size would
  // leave a later resize (which reads that size) another result.
  auto turnOwn = [](CLayerData& ld, bool r, sSize before) {
    const sSize vs = ld.viewSize, is = ld.imageSize();
    const uint32_t held = ld.imageTC ? ld.imageTC->getColor(0, 0) : 0;
    if (ld.layerType() == ltText) ld.turnTextQuarter(r, before);
    ld.Resize(is.y, is.x);
    ld.viewSize = {vs.y, vs.x};
    if (ld.imageTC) {
      ld.imageTC->fillImageAll(held);
      ld.updateMipmapCaches(true);
    }
  };
  auto rollBack = [&] {
    for (auto it = oldSels.rbegin(); it != oldSels.rend(); ++it) {
      it->md->Replace(std::move(it->image));
      it->md->setViewPosition(it->viewPos);
      it->md->updateMipmap();
    }
    for (auto it = oldLayerMasks.rbegin(); it != oldLayerMasks.rend(); ++it)
      it->first->readLayerMaskData() = std::move(it->second);
    for (CLayerData* ld : ownTurned) turnOwn(*ld, !right, {paper.y, paper.x});
    if (swapped) swapLayers();
    if (m_paperSize.x != paper.x || m_paperSize.y != paper.y) changePaperSize(FFlowImage.get(), paper.x, paper.y);
  };
  try {
    try {
      for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        CLayerData& ld = *layerMngr->getLayer(i);
        if (ld.layerType() != ltRaster || !ld.imageTC) continue;
        const TPoint v = ld.ViewPos;
        const sSize vs = ld.viewSize;
        const sSize is = ld.imageSize();
        TurnedLayer t{&ld, {}, right ? TPoint{is.y - (v.y + vs.y), v.x} : TPoint{v.y, is.x - (v.x + vs.x)},
                      {paper.y, paper.x}};
        for (const auto& o : ld.FImages) {
          t.images.push_back(std::make_unique<CBlockVMTC>(o->Height(), o->Width(), o->BlockUnitSize()));
          if (!t.images.back()->isEnable()) throw std::bad_alloc();
        }
        t.images[0]->Resize(is.y, is.x);
        if (!ld.imageTC->rot90(sPos{0, 0}, *t.images[0], right)) throw std::bad_alloc();
        t.images[0]->shrinkMemory(false);
        // The reduced levels turn with the image where every level pairs the same pixels
        // both ways: built again instead, their hidden colours would follow the turn,
        // and turning back would not give them back. A level spans whole blocks, past the
        // image's edge, so it also has to end with the image on the side the turn reverses
        // (the height for a right turn, the width for a left one): otherwise the strip
        // past the edge comes first and the turned level stands shifted against the image.
        const int32_t whole = 1 << (int32_t(ld.FImages.size()) - 1);
        const int32_t reversed = right ? is.y : is.x;
        bool levelsLineUp = is.x % whole == 0 && is.y % whole == 0;
        for (size_t k = 1; levelsLineUp && k < ld.FImages.size(); ++k) {
          const CBlockVMTC& lv = *ld.FImages[k];
          levelsLineUp = (int64_t(right ? lv.Height() : lv.Width()) << k) == reversed;
        }
        if (levelsLineUp) {
          for (size_t k = 1; k < ld.FImages.size(); ++k) {
            if (!ld.FImages[k]->rot90(sPos{0, 0}, *t.images[k], right)) throw std::bad_alloc();
            t.images[k]->shrinkMemory(false);
          }
        } else if (!CLayerData::updateMipmapCaches(t.images, sRect{0, 0, is.y, is.x}, true)) {
          throw std::bad_alloc();
        }
        turned.push_back(std::move(t));
      }
      std::vector<std::pair<CLayerData*, std::unique_ptr<CBlockVCH>>> layerMasks;
      std::vector<std::pair<CMaskData*, std::unique_ptr<CBlockVCH>>> sels;
      if (rot_all) {
        for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
          CLayerData& ld = *layerMngr->getLayer(i);
          if (ld.layerType() == ltSetBegin || !ld.HasLayerMask()) continue;
          CBlockVCH& m0 = *ld.GetLayerMask(0);
          std::unique_ptr<CBlockVCH> t = right ? m0.GetRot90() : m0.GetRot270();
          if (!t) throw std::bad_alloc();
          layerMasks.emplace_back(&ld, std::move(t));
        }
        if (maskMngr)
          for (int32_t i = 0; i < maskMngr->getMaskCount(); ++i) {
            CMaskData* md = maskMngr->getMask(i);
            if (!CMaskData::hasMask(md)) continue;
            std::unique_ptr<CBlockVCH> t = right ? md->Image()->GetRot90() : md->Image()->GetRot270();
            if (!t) throw std::bad_alloc();
            sels.emplace_back(md, std::move(t));
          }
      }
      turned.reserve(turned.size());
      ownTurned.reserve(size_t(layerMngr->getLayerCount()));
      oldLayerMasks.reserve(layerMasks.size());
      oldSels.reserve(sels.size());
      swapLayers();
      swapped = true;
      for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        CLayerData& ld = *layerMngr->getLayer(i);
        if (ld.layerType() == ltRaster) continue;
        ownTurned.push_back(&ld);
        turnOwn(ld, right, paper);
      }
      for (auto& [ld, t] : layerMasks) {
        const TPoint mv = ld->readMaskViewPos();
        const CBlockVCH& m0 = *ld->GetLayerMask(0);
        const TPoint np = right ? TPoint{m0.Height() - paper.y - mv.y, mv.x} : TPoint{mv.y, m0.Width() - paper.x - mv.x};
        TLayerMaskData& now = ld->readLayerMaskData();
        TLayerMaskData kept;
        kept.Link = now.Link;
        kept.Enabled = now.Enabled;
        kept.DefaultValue = now.DefaultValue;
        kept.ViewPos = now.ViewPos;
        oldLayerMasks.emplace_back(ld, TLayerMaskData{});
        std::swap(oldLayerMasks.back().second, now);
        now.Link = kept.Link;
        now.Enabled = kept.Enabled;
        now.DefaultValue = kept.DefaultValue;
        now.ViewPos = kept.ViewPos;
        if (!replaceMask(*ld, *t, np)) throw std::bad_alloc();
      }
      for (auto& [md, t] : sels) {
        const TPoint mv = md->viewPosition();
        const CBlockVCH& m0 = *md->Image();
        const TPoint np = right ? TPoint{m0.Height() - paper.y - mv.y, mv.x} : TPoint{mv.y, m0.Width() - paper.x - mv.x};
        oldSels.push_back({md, md->Replace(std::move(t)), mv});
        md->setViewPosition(np);
        if (!md->updateMipmap()) throw std::bad_alloc();
      }
      changePaperSize(FFlowImage.get(), paper.y, paper.x);
      if (finish && !finish()) {
        rollBack();
        previews();
        return false;
      }
    } catch (...) {
      rollBack();
      throw;
    }
  } catch (const std::bad_alloc&) {
    previews();
    notice().showWarning(formatWord(shownText(kNoMemoryForText), shownText(kRotateWord)));
    return false;
  } catch (const std::exception&) {
    previews();
    notice().showWarning(formatWord(shownText(kUnexpectedForText), shownText(kRotateWord)));
    return false;
  }
  previews();
  return true;
}

bool TPaper::rotateCanvasCommand(TFlowImage* flow, bool right, bool undo, uint8_t reach) {
  SDocFacets d = facets();
  return guardCommand([&] {
    if (!CCanvasTurnUnit{right, CCanvasTurnUnit::eReach(reach)}.run(d, undo)) return false;
    EventLayerActive(flow, ActiveLayer(), emLayerImage);
    return true;
  });
}

bool TPaper::EventEditRotate(TFlowImage* flow, bool right, bool undo) {
  return rotateCanvasCommand(flow, right, undo, CCanvasTurnUnit::layersOnly);
}
bool TPaper::EventEditRotateWithRuler(TFlowImage* flow, bool right, bool undo) {
  return rotateCanvasCommand(flow, right, undo, CCanvasTurnUnit::withRulers);
}
bool TPaper::EventEditRotateAll(TFlowImage* flow, bool right, bool undo) {
  return rotateCanvasCommand(flow, right, undo, CCanvasTurnUnit::withEverything);
}

// ---------------------------------------------------------------- replacing the managers

std::unique_ptr<CLayerMngr> TPaper::replaceLayerMngr(int32_t w, int32_t h, std::unique_ptr<CLayerMngr> mngr) {
  if (!mngr) return nullptr;
  const sSize was = m_paperSize;
  std::swap(layerMngr, mngr);
  if (undoMngrEx) undoMngrEx->replaceOwner(layerMngr.get());
  try {
    changePaperSize(FFlowImage.get(), w, h);
  } catch (...) {
    // The list in use goes back with its size, so that the caller's failure loses nothing.
    std::swap(layerMngr, mngr);
    if (undoMngrEx) undoMngrEx->replaceOwner(layerMngr.get());
    changePaperSize(FFlowImage.get(), was.x, was.y);
    throw;
  }
  return mngr;
}

std::unique_ptr<CMaskMngr> TPaper::replaceMaskMngr(int32_t w, int32_t h, std::unique_ptr<CMaskMngr> mngr) {
  if (!mngr) return nullptr;
  std::swap(maskMngr, mngr);
  maskMngr->setPaperSize({w, h});
  maskMngr->updatePreviewAll();
  return mngr;
}

std::unique_ptr<TRulerMngr> TPaper::replaceRulerMngr(std::unique_ptr<TRulerMngr> mngr) {
  std::swap(FRulerMngr, mngr);
  return mngr;
}

bool TPaper::moveMask(TPoint pos) {
  if (!maskMngr || maskMngr->getMaskCount() == 0) return false;
  for (int32_t i = 0; i < maskMngr->getMaskCount(); ++i)
    if (CMaskData* md = maskMngr->getMask(i)) {
      const TPoint v = md->viewPosition();
      md->setViewPosition({v.x - pos.x, v.y - pos.y});
    }
  return true;
}

// ---------------------------------------------------------------- crop

void TPaper::warnCropShortOfMemory() {
  notice().showWarning(formatWord(shownText(kNoMemoryForText), shownText(kCropToolWord)));
}

bool TPaper::eventEditCrop(TFlowImage* flow, int32_t idx, sBox box, bool undo, int32_t ver) {
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CCanvasCropUnit{flow, idx, box, ver, false}.run(d, undo); });
}
bool TPaper::eventEditCrop2(TFlowImage* flow, int32_t idx, sBox box, bool undo, int32_t ver) {
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CCanvasCropUnit{flow, idx, box, ver, true}.run(d, undo); });
}

// ---------------------------------------------------------------- canvas resize

namespace {
// The active layer made current again after a command that stands with its event: a
// working copy that cannot be loaded now is marked stale, so that the next command loads it.
void activateAfterStanding(TPaper& paper, TFlowImage* flow) {
  try {
    paper.EventLayerActive(flow, paper.ActiveLayer(), emLayerImage);
  } catch (const std::bad_alloc&) {
    if (flow) flow->setImageType(fitEmpty);
  }
}
}  // namespace

bool TPaper::eventEditResize(TFlowImage* flow, int32_t w, int32_t h, int32_t place, int32_t ver, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CCanvasResizeUnit{flow, w, h, place, ver, false}.run(d, undo); });
}
bool TPaper::eventEditResize2(TFlowImage* flow, int32_t w, int32_t h, int32_t place, int32_t ver, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CCanvasResizeUnit{flow, w, h, place, ver, true}.run(d, undo); });
}

bool TPaper::resizePaperInPlace(TFlowImage* flow, sSize size, int32_t place, int32_t ver,
                                const std::function<void()>& finish, const std::function<void()>& unfinish) {
  if (!sizeOk(size.x, size.y)) return false;
  CWaitCursor wc(m_ownerDW);
  const TPoint ofs = calcPlaceOffset(size, m_paperSize, place);
  const sSize was = m_paperSize;
  // Every entry is laid out as the copy made for undo lays it out. Each is kept before it
  // changes: an entry that cannot be changed, or memory running out later, gives every
  // entry back, so the paper is resized whole or not at all.
  CLayerStateKeep keep;
  const CShortfallWatch watch;
  bool sized = false;
  try {
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
      CLayerData& ld = *layerMngr->getLayer(i);
      CBlockVMTC* was0 = keep.keep(ld);
      if (!resizeLayerEntry(ld, ld, ofs, size, ver, layerMngr->FMaxPreviewSize, was0)) {
        keep.restore();
        return false;
      }
    }
    watch.throwIfSeen();
    sized = true;
    changePaperSize(flow, size.x, size.y);
    moveMask(ofs);
    EventLayerActive(flow, ActiveLayer(), emLayerImage);
    FLastUpdateRect = rectOfSize(m_paperSize);
    if (finish) finish();
  } catch (...) {
    keep.restore();
    if (sized) {
      if (unfinish) unfinish();
      changePaperSize(flow, was.x, was.y);
      moveMask({-ofs.x, -ofs.y});
      activateAfterStanding(*this, flow);
      FLastUpdateRect = rectOfSize(m_paperSize);
    }
    throw;
  }
  return true;
}

// The older replay forms leave every layer at the paper's origin and size, with its
// reduced levels and thumbnail made again.
void TPaper::settleReplayedLayer(int32_t i, int32_t width, int32_t height) {
  CLayerData& ld = *layerMngr->getLayer(i);
  chkOldMaskMode(i, ld.GetMode());
  ld.ViewPos = {0, 0};
  ld.viewSize = {width, height};
  ld.updateMipmapCaches(true);
  ld.resizePreview(layerMngr->FMaxPreviewSize.x, layerMngr->FMaxPreviewSize.y);
  ld.updatePreview();
}

bool TPaper::orgEventEditResize(TFlowImage* flow, int32_t width, int32_t height, int32_t place) {
  if (!sizeOk(width, height)) return false;
  CWaitCursor wc(m_ownerDW);
  const sSize scratch = m_paperSize;
  // Whole or not at all, as the later forms: every entry changed goes back on a failure.
  CLayerStateKeep kept;
  const CShortfallWatch watch;
  try {
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
      CLayerData& ld = *layerMngr->getLayer(i);
      if (!ld.imageTC) continue;
      CBlockVMTC& keep = *kept.keep(ld);
      ld.Resize(width, height);
      ld.imageTC->clearImage(ld.GetMode());
      const TPoint ofs = calcPlaceOffset({width, height}, scratch, place);
      sPos d = ofs;
      sBox b{0, 0, std::min(scratch.x, keep.Width()), std::min(scratch.y, keep.Height())};
      if (!ld.imageTC->copyArea(keep, d, b)) {  // warned
        kept.restore();
        return false;
      }
      settleReplayedLayer(i, width, height);
    }
    watch.throwIfSeen();
  } catch (...) {
    kept.restore();
    throw;
  }
  changePaperSize(flow, width, height);
  EventLayerActive(flow, ActiveLayer(), emLayerImage);
  FLastUpdateRect = rectOfSize(m_paperSize);
  return true;
}

// ---------------------------------------------------------------- resolution

bool TPaper::eventEditResolutionOld(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CCanvasResampleUnit{flow, w, h, ver, CCanvasResampleUnit::old}.run(d, undo); });
}
bool TPaper::eventEditResolutionHQ(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CCanvasResampleUnit{flow, w, h, ver, CCanvasResampleUnit::hq}.run(d, undo); });
}
bool TPaper::eventEditResolutionHQ2(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CCanvasResampleUnit{flow, w, h, ver, CCanvasResampleUnit::hq2}.run(d, undo); });
}
bool TPaper::eventEditResolutionHQ3(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool resizeTextOpt,
                                    bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CCanvasResampleUnit{flow, w, h, ver, CCanvasResampleUnit::hq3, resizeTextOpt}.run(d, undo);
  });
}

bool TPaper::resampleInPlace(sSize size, int32_t method, int32_t routine, bool textOpt,
                             std::vector<std::unique_ptr<CMaskData>>* masks, const std::function<void()>& finish,
                             const std::function<void()>& unfinish) {
  if (!canvasResampleFits(*layerMngr, size, routine)) return false;
  CWaitCursor wc(m_ownerDW);
  // Each entry is kept before it changes: a failure part-way, or memory running out
  // later, gives every entry (and the selections) back, so the paper is resampled whole
  // or not at all.
  CLayerStateKeep keep;
  const CShortfallWatch watch;
  const sSize was = m_paperSize;
  bool traded = false, sized = false;
  try {
  int32_t maxEdge = 1;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    CLayerData& ld = *layerMngr->getLayer(i);
    if (ld.viewSize.x <= 0 || ld.viewSize.y <= 0) {
      keep.restore();
      return false;
    }
    CBlockVMTC* was0 = keep.keep(ld);
    const float sx = float(size.x) / float(ld.viewSize.x), sy = float(size.y) / float(ld.viewSize.y);
    const sSize is = ld.imageSize();
    const int64_t w = zoomEdge(is.x, sx), h = zoomEdge(is.y, sy);
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) {
      keep.restore();
      return false;
    }
    // Every routine keeps an entry's kind, as the copies the live commands build do.
    if (ld.layerType() == ltRaster && ld.imageTC) {
      resampleLayerImage(ld, ld, int32_t(w), int32_t(h), method, routine != 1, was0);
      int64_t vx = zoomEdge(ld.ViewPos.x, sx), vy = zoomEdge(ld.ViewPos.y, sy);
      vx -= std::max<int64_t>(0, vx + size.x - w);
      vy -= std::max<int64_t>(0, vy + size.y - h);
      ld.ViewPos = {int32_t(vx), int32_t(vy)};
      ld.viewSize = size;
      ld.updateMipmapCaches(true);
      if (routine == 1) {
        ld.resizePreview(layerMngr->FMaxPreviewSize.x, layerMngr->FMaxPreviewSize.y);
        ld.updatePreview();
      }
      if (ld.previewTC) maxEdge = std::max({maxEdge, ld.previewTC->width(), ld.previewTC->height()});
    } else {
      // Laid out as the copy the live command builds lays it out.
      zoomPlainEntry(ld, ld, size, sx, sy, routine != 1, routine == 3 && textOpt);
    }
    // The masks go as in the copies the live commands build: the first form's copy
    // has none, the second's scales them. Kept as they were, a replay (made in place)
    // would show a mask the painter's document no longer had, or one of the old size.
    if (routine == 1 && ld.layerType() != ltSetBegin && ld.HasLayerMask()) {
      ld.DeleteLayerMask();
    } else if (routine != 1 && ld.layerType() != ltSetBegin && ld.HasLayerMask()) {
      CBlockVCH& m0 = *ld.GetLayerMask(0);
      const int64_t mw = zoomEdge(m0.Width(), sx), mh = zoomEdge(m0.Height(), sy);
      if (mw <= 0 || mh <= 0 || mw > 32767 || mh > 32767) {
        keep.restore();
        return false;
      }
      CBlockVCH scaled{int32_t(mw), int32_t(mh), kMaskBlockSize, ld.readDefaultMaskValue()};
      if (!scaled.isEnable()) throw std::bad_alloc();
      scaleMaskImage2(m0, scaled);
      const TPoint mv = ld.readMaskViewPos();
      if (!replaceMask(ld, scaled, {int32_t(zoomEdge(mv.x, sx)), int32_t(zoomEdge(mv.y, sy))}))
        throw std::bad_alloc();
    }
  }
  if (routine != 1)
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
      CLayerData& ld = *layerMngr->getLayer(i);
      ld.resizePreview(layerMngr->FMaxPreviewSize.x, layerMngr->FMaxPreviewSize.y);
    }
  watch.throwIfSeen();
  if (masks) {
    maskMngr->tradeMasks(*masks);
    traded = true;
  }
  sized = true;
  changePaperSize(FFlowImage.get(), size.x, size.y);
  layerMngr->updatePreviewAll();
  EventLayerActive(FFlowImage.get(), ActiveLayer(), emLayerImage);
  FLastUpdateRect = rectOfSize(m_paperSize);
  if (finish) finish();
  } catch (...) {
    if (sized && unfinish) unfinish();
    keep.restore();
    if (traded) maskMngr->tradeMasks(*masks);
    if (sized) {
      changePaperSize(FFlowImage.get(), was.x, was.y);
      activateAfterStanding(*this, FFlowImage.get());
      FLastUpdateRect = rectOfSize(m_paperSize);
    }
    throw;
  }
  return true;
}

bool TPaper::orgEventEditResolution(TFlowImage* flow, int32_t width, int32_t height) {
  if (!sizeOk(width, height)) return false;
  CWaitCursor wc(m_ownerDW);
  return guardCommand([&] {
    // Whole or not at all, as the later forms: every entry changed goes back on a failure.
    CLayerStateKeep kept;
    const CShortfallWatch watch;
    try {
      for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        CLayerData& ld = *layerMngr->getLayer(i);
        if (!ld.imageTC) continue;
        CBlockVMTC& was0 = *kept.keep(ld);
        CBlockVMTC img(width, height);
        if (!img.isEnable()) throw std::bad_alloc();
        was0.FilterSmallenHQ(img);
        installLayerImage(ld, img);
        settleReplayedLayer(i, width, height);
      }
      watch.throwIfSeen();
    } catch (...) {
      kept.restore();
      throw;
    }
    changePaperSize(flow, width, height);
    EventLayerActive(flow, ActiveLayer(), emLayerImage);
    FLastUpdateRect = rectOfSize(m_paperSize);
    m_ownerDW->updateMaskView();
    return true;
  });
}

}  // namespace zv
