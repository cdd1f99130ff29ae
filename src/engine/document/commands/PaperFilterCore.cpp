// The filter core: one filter run on one raster layer. It owns a full backup of the layer
// (its bytes copied when first needed) from its creation until an undo record takes it,
// runs the kernel in place inside the selection's rectangle, can put the backup back for a
// preview, and ends with one undo step and one event.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "document/units/FilterUnits.h"
#include "filters/FilterCodes.h"
#include "filters/FilterKernels.h"
#include "filters/FilterUtil4.h"
#include "filters/FilterUtil5.h"
#include "filters/Lighting.h"
#include "pixels/PixelMemory.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"
#include "platform/Stream.h"

namespace zv {

bool getFilterRect(const CLayerData* layer, const CMaskData* mask, sRect& rect) {
  if (!layer || !layer->imageTC) return false;
  const sRect all{0, 0, layer->imageTC->Width(), layer->imageTC->Height()};
  if (!CMaskData::hasMask(mask)) {
    rect = all;
    return rectArea(rect) > 0;
  }
  // The painted area in document coordinates, then onto the layer.
  sRect r;
  if (!mask->getMaskEnbRect(r)) return false;
  offsetRect(r, layer->ViewPos.x, layer->ViewPos.y);
  if (!intersectRect(r, all)) return false;
  rect = r;
  return true;
}

namespace {
// The byte copies of a backup, in bands on the filter's worker threads where there are
// megabytes of them (each copy has a block of its own to write).
void runByteCopies(const std::vector<CBlockImage::SByteCopy>& copies) {
  size_t bytes = 0;
  for (const CBlockImage::SByteCopy& c : copies) bytes += c.bytes;
  const auto part = [&copies](size_t i0, size_t i1) {
    for (size_t i = i0; i < i1; ++i) std::memcpy(copies[i].dst, copies[i].src, copies[i].bytes);
  };
  const int64_t n = std::min<int64_t>({filterCPUCount(), int64_t(bytes >> 22), int64_t(copies.size())});
  if (n <= 1) return part(0, copies.size());
  const std::vector<int32_t> e = splitBands(0, int32_t(copies.size()), int32_t(n));
  TFilterThreadManager m;
  for (size_t k = 0; k + 1 < e.size(); ++k)
    if (!m.add([&part, &e, k] { part(size_t(e[k]), size_t(e[k + 1])); })) return part(0, copies.size());
  // A band that could not start leaves its blocks unwritten: copy them all here.
  if (!m.execute()) part(0, copies.size());
}
}  // namespace

bool backupLayerImage(std::unique_ptr<CBlockVMTC>& store, const CLayerData* layer,
                      std::vector<CBlockImage::SByteCopy>* deferred) {
  store.reset();
  if (deferred) deferred->clear();
  if (!layer || !layer->imageTC) return false;
  try {
    CBlockVMTC& src = *layer->imageTC;
    // The layer's block edge, so that blocks pair one to one; the blocks are made here
    // and their bytes copied after, on the filter's threads.
    auto copy = std::make_unique<CBlockVMTC>(src.Width(), src.Height(), src.BlockUnitSize());
    std::vector<CBlockImage::SByteCopy> copies;
    if (!copy->isEnable() || !copy->simpleCopyDeferred(&src, copies)) return false;
    if (deferred)
      deferred->swap(copies);
    else
      runByteCopies(copies);
    store = std::move(copy);
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
// The selection object handed to kernels when none is in force: a slot without an image.
CMaskData& noSelection() {
  static CMaskData none(-1);
  return none;
}
}  // namespace

CFlt4Core::CFlt4Core(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo)
    : FPaper(paper) {
  InitParams();
  SetParams(paper, flow, idx, fn, undo);
}

CFlt4Core::~CFlt4Core() {
  InitParams();
}

void CFlt4Core::InitParams() {
  FFlowImage = nullptr;
  FLayerIndex = -1;
  FLayerData = nullptr;
  FMaskData = nullptr;
  FPendingCopies.clear();
  FExchanged = nullptr;
  FBkupTC.reset();
  Push = true;
  FDirty = false;
  FLackedMemory = false;
  FMaskRect = {0, 0, 0, 0};
  fnFilter = nullptr;
}

bool CFlt4Core::SetParams(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo) {
  FPaper = paper;
  FFlowImage = flow;
  FLayerIndex = idx;
  if (!paper || idx < 0 || idx >= paper->getLayerCount()) return false;
  CLayerData* ld = paper->getLayerData(idx);
  if (!ld || ld->layerType() != ltRaster || !ld->imageTC) return false;
  FLayerData = ld;
  // Kernels read the layer through the flow image, which a command on another layer may
  // have left holding that one: make it this layer's working copy, as the player does
  // before every filter, so the filter reads what it writes, live and replayed alike.
  if (flow) paper->SetFlow(flow, idx, false);
  // A selection acts only while selections are in force.
  CMaskData* md = paper->getActiveMaskData();
  FMaskData = md && paper->isMaskEnable() ? md : &noSelection();
  if (!getFilterRect(FLayerData, FMaskData, FMaskRect)) return false;
  AttachFilter(fn);
  Push = undo;
  // The layer is there, so only memory can be missing for its copy.
  if (!backupLayerImage(FBkupTC, FLayerData, &FPendingCopies)) {
    FLackedMemory = true;
    return false;
  }
  // The reduced levels are kept only when a kernel is about to run (keepLevels): a dialog
  // cancelled before its first preview copies none.
  FBkupLevels.reset();
  return CheckParams();
}

bool CFlt4Core::keepLevels(bool take) {
  if (FBkupLevels) return true;
  // Every way this fails is memory missing for a copy or for the move's tables.
  FLackedMemory = true;
  try {
    auto levels = std::make_unique<std::vector<std::unique_ptr<CBlockVMTC>>>();
    for (int32_t k = 1; k < int32_t(FLayerData->FImages.size()); ++k) {
      // A level has blocks of its own smaller edge, which the plain copy refuses.
      CBlockVMTC& level = *FLayerData->FImages[size_t(k)];
      auto copy = std::make_unique<CBlockVMTC>(level.Width(), level.Height(), level.BlockUnitSize());
      if (!copy->isEnable()) return false;
      levels->push_back(std::move(copy));
    }
    // Moved rather than copied when the kernel's rectangle is the whole layer: the
    // rebuild after it writes every block of every level from level 0 alone, whatever
    // the level held, so the layer ends with the same bytes without a copy.
    for (size_t k = 0; k < levels->size(); ++k) {
      CBlockVMTC& level = *FLayerData->FImages[k + 1];
      CBlockVMTC& keep = *(*levels)[k];
      sPos at{0, 0};
      sBox all{0, 0, level.Width(), level.Height()};
      if (!(take ? keep.SwapImage(&level, &at, &all) : keep.simpleCopy(&level))) {
        // Whatever moved goes back, so the layer keeps its levels.
        for (size_t j = 0; take && j < k; ++j) {
          CBlockVMTC& l = *FLayerData->FImages[j + 1];
          sPos a{0, 0};
          sBox b{0, 0, l.Width(), l.Height()};
          (*levels)[j]->SwapImage(&l, &a, &b);
        }
        return false;
      }
    }
    FBkupLevels = std::move(levels);
    FLackedMemory = false;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void CFlt4Core::settleBackup() const {
  if (FPendingCopies.empty()) return;
  runByteCopies(FPendingCopies);
  FPendingCopies.clear();
}

void CFlt4Core::exchangeBackupBlocks(SFltExchanged& ex) {
  CBlockVMTC& layer = *FLayerData->imageTC;
  CBlockVMTC& keep = *FBkupTC;
  const int32_t unit = layer.BlockUnitSize();
  ex.old = &keep;
  ex.columns = layer.RepeatSize().x;
  ex.blocks.assign(size_t(ex.columns) * size_t(std::max(layer.RepeatSize().y, 0)), 0);
  // Everything that takes memory comes first: once a block is exchanged, the layer holds
  // it unwritten until the kernel writes it. A block the image ends inside keeps bytes
  // past the image that no kernel writes: those are copied as before.
  std::vector<CBlockImage::SByteCopy> rest;
  rest.reserve(FPendingCopies.size());
  for (const CBlockImage::SByteCopy& c : FPendingCopies) {
    const bool inside = (c.col + 1) * unit <= layer.Width() && (c.row + 1) * unit <= layer.Height() &&
                        c.col < ex.columns && c.bytes == layer.BlockBytes();
    if (inside && layer.exchangeBlockMemory(keep, c.col, c.row))
      ex.blocks[size_t(c.row) * size_t(ex.columns) + size_t(c.col)] = 1;
    else
      rest.push_back(c);
  }
  // Still pending until they have run, so that a restore after a failure here runs them.
  FPendingCopies.swap(rest);
  settleBackup();
}

bool CFlt4Core::countedLack(bool ok) const {
  if (!ok && FLackedMemory) pixmem::noteFlatShortfall();
  return ok;
}

bool CFlt4Core::coversLayer() const {
  const CBlockVMTC* img = FLayerData ? FLayerData->imageTC : nullptr;
  return img && FMaskRect.x0 <= 0 && FMaskRect.y0 <= 0 && FMaskRect.x1 >= img->Width() &&
         FMaskRect.y1 >= img->Height();
}

bool CFlt4Core::CheckParams() const {
  return FPaper && FFlowImage && FLayerData && FMaskData && fnFilter && FBkupTC && FLayerIndex >= 0;
}

bool CFlt4Core::makeParams(sFlt4Params& p, const sRect* viewRect) const {
  if (!CheckParams() || !FFlowImage->Image() || !FFlowImage->Alpha()) return false;
  p.layerTC = FLayerData->imageTC;
  p.layerMode = FLayerData->GetMode();
  p.layerPos = FLayerData->ViewPos;
  p.layerPrt = FLayerData->MaskProtected();
  p.maskData = FMaskData;
  p.maskRect = FMaskRect;
  settleBackup();
  p.bkupTC = FBkupTC.get();
  p.exchanged = FExchanged;
  p.flowTC = FFlowImage->Image();
  p.flowCh = FFlowImage->Alpha();
  p.dstRect = FMaskRect;
  // An empty intersection is left for the kernel's validity test to refuse.
  if (viewRect && !intersectRect(p.dstRect, *viewRect)) p.dstRect = {0, 0, 0, 0};
  p.fnEffectMask = CMaskData::hasMask(FMaskData) ? effectMaskBySelection : effectMaskFull;
  return true;
}

bool CFlt4Core::Filter(const void* argp, int32_t args, const sRect* viewRect) {
  sFlt4Params p;
  if (!makeParams(p, viewRect)) return false;
  const uint64_t flat = pixmem::flatShortfalls(), blocks = memoryShortfalls();
  const bool ok = fnFilter(&p, argp, args);
  // A kernel tells only that it failed; a band or a block short of memory was counted.
  if (!ok && (pixmem::flatShortfalls() != flat || memoryShortfalls() != blocks)) FLackedMemory = true;
  return ok;
}

namespace {
// The kept copy put back into the store it was made from (same size and blocks). A copy
// that finds no memory for a block would leave that block filtered: the kept blocks
// themselves go in then, which needs no new block, and the copy is made again from them
// for a later restore. The store is whole again unless even the exchange failed
// (storeWhole false); the result is false when keep no longer holds the kept pixels.
bool putBack(CBlockVMTC& store, CBlockVMTC& keep, bool* storeWhole = nullptr) {
  if (storeWhole) *storeWhole = true;
  if (store.copyArea(keep)) return true;
  sPos at{0, 0};
  sBox all{0, 0, keep.Width(), keep.Height()};
  if (!store.SwapImage(&keep, &at, &all)) {
    if (storeWhole) *storeWhole = false;
    return false;
  }
  return keep.copyArea(store);
}
}  // namespace

void CFlt4Core::restoreBackup() {
  if (!FBkupTC || !FLayerData || !FLayerData->imageTC) return;
  settleBackup();
  if (!putBack(*FLayerData->imageTC, *FBkupTC)) {
    // The layer is whole again if the exchange went through, but the backup is not: the
    // steps after it would read it as the layer before the filter.
    FBkupTC.reset();
    FLackedMemory = true;
  }
  const auto& levels = FLayerData->FImages;
  bool levelsBack = FBkupLevels && FBkupLevels->size() + 1 == levels.size();
  bool keptWhole = levelsBack;
  for (size_t k = 1; levelsBack && k < levels.size(); ++k) {
    bool storeWhole = true;
    if (!putBack(*levels[k], *(*FBkupLevels)[k - 1], &storeWhole)) keptWhole = false;
    levelsBack = storeWhole;
  }
  // A level that took its kept blocks back is whole even where its copy for a later
  // restore found no memory; rebuilding it from level 0 would not give its bytes back
  // (the pixels past the layer's edge are written otherwise), so only a level the kept
  // pixels could not reach is rebuilt.
  if (!keptWhole) FBkupLevels.reset();  // made again by the next step that needs them
  if (!levelsBack) FLayerData->updateMipmapCaches(true);
  FLayerData->updatePreview();
}

bool CFlt4Core::Recovery(sRect* ARect) {
  if (!FDirty) return false;
  restoreBackup();
  if (ARect) *ARect = {0, 0, FLayerData->viewSize.x, FLayerData->viewSize.y};
  FDirty = false;
  return true;
}

bool CFlt4Core::Revert(bool) {
  const bool restored = Recovery(nullptr);
  if (restored && OnPreview) OnPreview();
  return restored;
}

bool CFlt4Core::Updates(const void* argp, int32_t args) {
  Recovery(nullptr);
  if (!keepLevels(false)) return false;
  bool ok = false;
  try {
    ok = Filter(argp, args, nullptr);
  } catch (...) {
    restoreBackup();
    throw;
  }
  if (ok) {
    FDirty = true;
    // The kernel writes inside the filter rectangle only, so the reduced levels change
    // only over it.
    FLayerData->updateMipmapCaches(FMaskRect, true);
    FLayerData->updatePreview();
  }
  if (OnPreview) OnPreview();
  return ok;
}

bool CFlt4Core::PushUndo() {
  if (!FPaper || !FBkupTC) return false;
  settleBackup();
  // The reduced levels go along: the record takes them over (a revert after a pushed
  // step no longer needs them).
  SFilterUndo undo(FLayerIndex, FLayerData->undoUniqueID(), std::move(FBkupTC), FBkupLevels.get());
  bool pushed = false;
  try {
    pushed = undo.push(*FPaper);
  } catch (...) {
    FBkupTC = std::move(undo.pixels);
    throw;
  }
  // Refused: the core keeps the backup.
  if (!pushed) FBkupTC = std::move(undo.pixels);
  return pushed;
}

bool CFlt4Core::step(const void* obj, int32_t len, const std::function<bool()>& pushEvent) {
  if (!CheckParams()) return false;
  sRect before{0, 0, 0, 0};
  const bool hadBefore = FPaper->calcLayerRect(FLayerIndex, before, false);
  if (!keepLevels(!FDirty && coversLayer())) return false;
  // A kernel that writes every pixel of the whole layer from the old ones needs no copy of
  // them: it reads them in the blocks the backup keeps and writes new ones.
  SFltExchanged ex;
  const bool exchange = !FDirty && !FPendingCopies.empty() && coversLayer() &&
                        !CMaskData::hasMask(FMaskData) && kernelWritesWholeLayer(fnFilter);
  bool ok = false;
  try {
    if (exchange) {
      exchangeBackupBlocks(ex);
      FExchanged = &ex;
    }
    ok = Filter(obj, len, nullptr);
  } catch (...) {
    FExchanged = nullptr;
    // Nothing half-filtered stays behind a failure that records nothing.
    restoreBackup();
    FDirty = false;
    throw;
  }
  FExchanged = nullptr;
  // A kernel that ended without writing the exchanged blocks left them unwritten.
  if (ok && !ex.taken.load() && std::find(ex.blocks.begin(), ex.blocks.end(), uint8_t(1)) != ex.blocks.end())
    ok = false;
  if (!ok) {
    // A kernel may have written before it gave up (a failed worker band, say).
    restoreBackup();
    return false;
  }
  // The event and the undo record stand or fall together.
  CEventRecorder* rec = FPaper->getEventRecorder();
  const bool recorded = rec && rec->isRecording();
  auto undoAll = [&] {
    restoreBackup();
    FPaper->RefreshFlow(FFlowImage, FLayerIndex, false, false);
    return false;
  };
  bool eventPushed = false;
  try {
    // The kernel writes inside the filter rectangle only, so the reduced levels change
    // only over it; the flow is loaded whole.
    FPaper->refreshLayerAndFlow(FFlowImage, FLayerIndex, FMaskRect);
    FLayerData->updatePreview();
    if (!Push) return true;
    if (recorded) {
      if (!pushEvent()) return undoAll();
      eventPushed = true;
    }
    if (FPaper->isUndoEnable() && !PushUndo()) {
      if (recorded) rec->removeLastEvent();
      return undoAll();
    }
  } catch (...) {
    // A failure after the kernel (rebuilding the levels, the preview, the event) would
    // leave the layer filtered with nothing to undo it: the layer goes back first.
    if (eventPushed) rec->removeLastEvent();
    restoreBackup();
    FDirty = false;
    try {
      FPaper->RefreshFlow(FFlowImage, FLayerIndex, false, false);
    } catch (...) {
      // The layer is whole again; the working copy is rebuilt by the next command.
    }
    throw;
  }
  sRect after{0, 0, 0, 0};
  const bool hasAfter = FPaper->calcLayerRect(FLayerIndex, after, false);
  if (!hasAfter) after = before;
  if (hadBefore && hasAfter) unionRect(after, before);
  // The filter rectangle is in layer image coordinates; the update rectangle is the
  // document's, so the rectangle moves by the layer's view offset before clipping.
  sRect clip = FMaskRect;
  offsetRect(clip, -FLayerData->ViewPos.x, -FLayerData->ViewPos.y);
  if (!intersectRect(after, clip)) after = {0, 0, 0, 0};
  FUpdateRect = after;
  return true;
}

// The step under each form of the record, handed over to the unit of its packet.

bool CFlt4Core::EventFilter(uint8_t code) {
  SFltRecord r;
  return CFilterParamsUnit<0>::apply(*this, code, r);
}

bool CFlt4Core::EventFilter(uint8_t code, const SFltRecord& r) {
  switch (r.len) {
    case kFltFloorParamLen:
      // The floor with the layer's own picture on both planes: no texture travels.
      if (code != kFltFloor) return false;
      return CFilterFloorUnit::applyParams(*this, r.bytes);
    case kLightingRecordLen:
      return CFilterLightingUnit::apply(*this, code, r);
    case 0:
      return CFilterParamsUnit<0>::apply(*this, code, r);
    case 8:
      return CFilterParamsUnit<2>::apply(*this, code, r);
    case 16:
      return CFilterParamsUnit<4>::apply(*this, code, r);
    case 24:
      return CFilterParamsUnit<6>::apply(*this, code, r);
    default:
      return false;
  }
}

}  // namespace zv
