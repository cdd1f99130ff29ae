#include "document/units/LayerPixelUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/layers/Layer.h"
#include "document/undo/undoData.h"
#include "document/undo/undoMngrEx.h"
#include "document/undo/undoRecordUtil.h"
#include "document/units/LayerPlaceUnits.h"
#include "events/evntRecorder.h"
#include "events/packetView.h"
#include "pixels/ColorMath.h"
#include "pixels/blocks.h"
#include "pixels/channelResample.h"
#include "pixels/mask2.h"
#include "pixels/mask2Mngr.h"
#include "pixels/vtcReduce.h"
#include "pixels/ShortfallWatch.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

template <class Layout>
bool writeLayerPacket(SDocFacets& d, uint8_t code, const Layout& r) {
  return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &r, sizeof r);
}

// The undo history may have been switched off (to go on short of memory): the command
// then stands without its record, as it always did.
bool undoKept(SDocFacets& d) {
  return d.undo && d.paper.isUndoEnable();
}

// A replayed packet names a layer the recording must have made first.
bool replayedLayerExists(TPaper& paper, int32_t idx) {
  return idx >= 0 && idx < paper.getLayerCount();
}

// A command that has changed nothing yet when its event or record is refused (or runs out
// of memory, which the take-back of the event must still follow).
void nothingToTakeBack() {}

bool replayedSizeAllowed(TPaper& paper, int32_t w, int32_t h) {
  const IUnitPlayer* player = unitPlayer(paper);
  return player ? player->layerSizeAllowed(w, h) : w > 0 && h > 0 && w <= 65535 && h <= 65535;
}

// Recorded sizes come from files: a size outside what the builders make is refused.
bool buildableSize(int32_t w, int32_t h) {
  return w > 0 && h > 0 && w <= 32767 && h <= 32767;
}

// The layer at idx replaced by the one make builds of it, fitted to the paper; the old
// one goes into the undo record, and back into the list when the event or the record is
// refused. rebuildHere: the new layer's reduced levels and preview are built here.
bool replaceLayer(SDocFacets& d, TFlowImage* flow, int32_t idx, bool undo, bool rebuildHere,
                  const std::function<std::unique_ptr<CLayerData>(CLayerData&)>& make,
                  const std::function<bool()>& record) {
  // A set's entries hold no picture to turn or scale, and a copy in their place would
  // lose the pairing of the set. A text layer's picture is its text, which these leave
  // as it is: they would turn only its own image, which must stay neutral.
  CLayerData* ld = d.layers.getLayer(idx);
  if (ld->isSetEntry() || ld->isTextLayer()) return false;
  d.updateRect = layerRect(*ld);
  // A block or level that found no memory while the new layer was built would leave it
  // short of its picture: the command is refused whole instead.
  const uint64_t shortBefore = memoryShortfalls();
  std::unique_ptr<CLayerData> nl = make(*ld);
  if (!nl) {
    notice().showWarning(shownText(kLayerCommandFailedText));
    return false;
  }
  fitLayer(d.paper.PaperSize(), nl);
  if (rebuildHere) {
    if (!nl->updateMipmapCaches(true)) throw std::bad_alloc();
    nl->updatePreview();
  }
  if (memoryShortfalls() != shortBefore) throw std::bad_alloc();
  CLayerData* fresh = nl.get();
  std::unique_ptr<CLayerData> old = d.layers.replaceLayerData(idx, std::move(nl));
  if (!old) return false;
  SLayerReplacedUndo* kept = nullptr;
  bool ok = false;
  try {
    ok = !undo || d.recordAndPush(
                      record,
                      [&] {
                        // With the history switched off the layer is rebuilt without its record.
                        if (!undoKept(d)) return true;
                        auto u = std::make_unique<SLayerReplacedUndo>();
                        u->layerId = fresh->uniqueID;
                        kept = u.get();
                        return d.undo->pushUnit(fresh, udcnComplexReplaceLayer, std::move(u), d.editMode,
                                                undorec::wholeBox(fresh));
                      },
                      [&] { d.layers.replaceLayerData(idx, std::move(old)); });
  } catch (...) {
    // Put back unless the take-back already did (it takes the old layer).
    if (old) d.layers.replaceLayerData(idx, std::move(old));
    throw;
  }
  if (!ok) {
    d.paper.SetFlow(flow, idx, true);
    return false;
  }
  // The record holds the old layer once it is in the history; without one it goes.
  if (kept) kept->held = std::move(old);
  unionRect(d.updateRect, layerRect(*fresh));
  // The new layer has no mask: editing goes back to its pixels, as making a layer
  // without a mask active does, rather than stay on a mask no stroke can reach.
  if (idx == d.paper.ActiveLayer() && d.paper.EditMode() == emLayerMask && !fresh->HasLayerMask())
    d.paper.writeEditMode(emLayerImage);
  d.paper.SetFlow(flow, idx, true);
  return true;
}

}  // namespace

// ---- clear --------------------------------------------------------------------------------------

bool CLayerClearUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (ld->layerType() != ltRaster) return false;
  offsetRect(d.updateRect, -ld->ViewPos.x, -ld->ViewPos.y);
  // The record keeps the pixels as they are: it is made before they go, and a refused
  // record refuses the clear.
  if (undo && !d.recordAndPush(
                  [&] { return writeLayerPacket(d, kCode, SEvIndexPair{uint16_t(layer), uint16_t(layer)}); },
                  [&] { return !undoKept(d) || d.paper.UndoStock(layer, udcnImageAll); },
                  nothingToTakeBack))
    return false;
  d.paper.SetFlow(flow, layer, false);
  ld->findRect(d.updateRect);
  ld->clearImage();
  CBlockVMTC* img = ld->GetImage(0);
  if (d.paintLevel() == PAINT_LEVEL_zV1) {
    if (img) img->setAlphaAll(255);
    const sSize paper = d.paper.PaperSize();
    d.updateRect = {0, 0, paper.x, paper.y};
  } else if (img) {
    img->setAlphaAll(0);
  }
  d.paper.RefreshFlow(flow, layer, false, false);
  ld->updateMipmapCaches(true);
  ld->updatePreview();
  return true;
}

SPlayOutcome CLayerClearUnit::play(TPaper& paper, const SPacketView& r) {
  const int32_t idx = r.as<SEvIndexPair>().index;
  if (!replayedLayerExists(paper, idx)) return SPlayOutcome::bad("no such layer");
  return SPlayOutcome::result(paper.EventLayerClear(paper.FlowImage(), idx, false), "EventLayerClear",
                              kUnitRefresh);
}

// ---- alpha ---------------------------------------------------------------------------------------

bool CLayerAlphaFillUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  // A set's entries hold no image to fill.
  if (!ld->imageTC) return false;
  const sSize paper = d.paper.PaperSize();
  d.updateRect = value ? sRect{0, 0, paper.x, paper.y} : layerRect(*ld);
  d.paper.SetFlow(flow, layer, false);
  if (undo && !d.recordAndPush(
                  [&] { return writeLayerPacket(d, kCode, SEvIndexPair{uint16_t(layer), uint16_t(value)}); },
                  [&] { return !undoKept(d) || d.paper.UndoStock(layer, udcnAlphaFill); },
                  nothingToTakeBack))
    return false;
  ld->imageTC->setAlphaAll(value);
  ld->updateMipmapCaches(true);
  ld->updatePreview();
  d.paper.SetFlow(flow, layer, true);
  return true;
}

SPlayOutcome CLayerAlphaFillUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvIndexPair>();
  paper.eventLayerAlphaChannelFill(paper.FlowImage(), v.index, uint8_t(v.value), false);
  return SPlayOutcome::ok(kUnitRefresh);
}

bool CLayerAlphaInvertUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  d.paper.SetFlow(flow, layer, false);
  bool recorded = false, pushed = false;
  if (undo && !d.recordAndPush(
                  [&] {
                    return recorded =
                               writeLayerPacket(d, kCode, SEvIndexPair{uint16_t(layer), uint16_t(layer)});
                  },
                  [&] {
                    return !undoKept(d) || (pushed = CLayerFlipUnit::pushUndo(d, layer, udcnCmdNotAlpha));
                  },
                  nothingToTakeBack))
    return false;
  // An inversion short of memory leaves the layer as it was: its record and event go, with
  // the steps to redo the record ended.
  bool applied = false;
  try {
    applied = undoApplyLayerCmd(udcnCmdNotAlpha, *ld, nullptr);
  } catch (const std::bad_alloc&) {
  }
  if (!applied) {
    if (pushed) {
      std::unique_ptr<CUndoData> rec;
      d.undo->takeUndoData(rec);
      d.undo->restoreCutRedo();
    }
    if (recorded) d.takeBackEvent();
    throw std::bad_alloc();
  }
  ld->updateMipmapCaches(true);
  ld->updatePreview();
  d.paper.SetFlow(flow, layer, true);
  const sSize paper = d.paper.PaperSize();
  d.updateRect = {0, 0, paper.x, paper.y};
  return true;
}

SPlayOutcome CLayerAlphaInvertUnit::play(TPaper& paper, const SPacketView& r) {
  paper.eventLayerAlphaChannelNega(paper.FlowImage(), r.as<SEvIndexPair>().index, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

// ---- flips, half turn and inversion --------------------------------------------------------------

uint8_t CLayerFlipUnit::codeOf(udCmdName cn) {
  const bool recorded = cn == udcnCmdFlipLR || cn == udcnCmdFlipTB || cn == udcnCmdRot180 || cn == udcnCmdNot;
  return recorded ? commandCodeOf<CLayerFlipUnit>(cn) : 0;
}

bool CLayerFlipUnit::pushUndo(SDocFacets& d, int32_t layer, udCmdName cn) {
  if (!d.layers.chkIndex(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  const sBox box = undorec::wholeBox(ld);
  std::unique_ptr<Undo> u;
  try {
    u = std::make_unique<Undo>(cn, box);
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
  return d.undo->pushUnit(ld, cn, std::move(u), int32_t(d.paper.EditMode()), box);
}

bool CLayerFlipUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  bool applied = false;
  try {
    applied = undoApplyLayerCmd(cn, *t.layer, &box);
  } catch (const std::bad_alloc&) {
    // A flip that could not be taken back throws with its layer flipped: it stands. An
    // inversion that throws has left its layer as it was.
    if (cn == udcnCmdNot || cn == udcnCmdNotAlpha) throw;
    return true;
  }
  // Not applied for want of memory, the layer as it was: the record is kept to be tried
  // again.
  if (!applied) throw std::bad_alloc();
  return true;
}

bool CLayerFlipUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  d.updateRect = layerRect(*ld);
  d.paper.SetFlow(flow, layer, false);
  // Each of these undoes itself: one whose levels run short of memory, or whose event or
  // record is refused, is done again.
  bool applied = false;
  try {
    applied = undoApplyLayerCmd(cn, *ld, nullptr);
  } catch (...) {
    try {
      undoApplyLayerCmd(cn, *ld, nullptr);
    } catch (const std::bad_alloc&) {
    }
    throw;
  }
  if (!applied) {
    notice().showWarning(shownText(kLayerCommandFailedText));
    return false;
  }
  const uint8_t code = codeOf(cn);
  if (undo && !d.recordAndPush(
                  [&] {
                    return !code || writeLayerPacket(d, code, SEvIndexPair{uint16_t(layer), uint16_t(layer)});
                  },
                  [&] { return !undoKept(d) || pushUndo(d, layer, cn); },
                  [&] {
                    undoApplyLayerCmd(cn, *ld, nullptr);
                    d.paper.RefreshFlow(flow, layer, false, false);
                  }))
    return false;
  unionRect(d.updateRect, layerRect(*ld));
  d.paper.RefreshFlow(flow, layer, false, false);
  return true;
}

SPlayOutcome CLayerFlipUnit::play(TPaper& paper, const SPacketView& r, udCmdName cn) {
  const int32_t idx = r.as<SEvIndexPair>().index;
  if (!replayedLayerExists(paper, idx)) return SPlayOutcome::bad("no such layer");
  paper.eventLayerCmd(paper.FlowImage(), idx, cn, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

bool CLayerSelFlipUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  if (cn < udcnCmdFlipLR || cn > udcnCmdRot180) return false;
  // The current selection acts only while it is in force; an explicit index names one.
  CMaskMngr* masks = d.selections();
  CMaskData* md = !masks                    ? nullptr
                  : mask >= 0               ? masks->getMask(mask)
                  : d.paper.isMaskEnable() ? masks->getActiveMask()
                                            : nullptr;
  sRect sel;
  if (!CMaskData::hasMask(md) || !md->getMaskEnbRect(sel)) return CLayerFlipUnit{flow, layer, cn}.run(d, undo);
  CLayerData* ld = d.layers.getLayer(layer);
  if (!ld->imageTC) return false;
  d.updateRect = sel;
  d.paper.SetFlow(flow, layer, false);
  // The selection in layer-image coordinates, in 64 bits, limited to the image.
  const sSize is = ld->imageSize();
  const int64_t bx0 = std::max<int64_t>(int64_t(sel.x0) + ld->ViewPos.x, 0);
  const int64_t by0 = std::max<int64_t>(int64_t(sel.y0) + ld->ViewPos.y, 0);
  const int64_t bx1 = std::min<int64_t>(int64_t(sel.x1) + ld->ViewPos.x, is.x);
  const int64_t by1 = std::min<int64_t>(int64_t(sel.y1) + ld->ViewPos.y, is.y);
  if (bx0 >= bx1 || by0 >= by1) return false;
  const sBox box{int32_t(bx0), int32_t(by0), int32_t(bx1 - bx0), int32_t(by1 - by0)};
  TMTC work(box.w, box.h);
  if (!work.isEnable()) throw std::bad_alloc();
  sPos wp{0, 0};
  sBox wb = box;
  ld->imageTC->bltTo(work, wp, wb, 255, false);
  sBox b{0, 0, box.w, box.h};
  bool ok = true;
  switch (cn) {
    case udcnCmdFlipLR: ok = flipLR(work, b); break;
    case udcnCmdFlipTB: ok = flipTB(work, b); break;
    case udcnCmdRot180: ok = rot180(work, b); break;
    default:
      for (int32_t y = 0; y < box.h; ++y)
        for (int32_t x = 0; x < box.w; ++x)
          *work.pixel(x, y) = sBGRA::fromU32(work.pixel(x, y)->u32() ^ 0x00FFFFFFu);
      break;
  }
  if (!ok) {
    notice().showWarning(shownText(kLayerCommandFailedText));
    return false;
  }
  // Every pixel the selection reaches is given its memory before anything is recorded or
  // changed, so that a layer short of memory is left whole, without event or record.
  const TPoint vp = ld->ViewPos;
  auto weight = [&](int32_t x, int32_t y) {
    return md->getMaskValue(int32_t(int64_t(box.x) + x - vp.x), int32_t(int64_t(box.y) + y - vp.y));
  };
  for (int32_t y = 0; y < box.h; ++y)
    for (int32_t x = 0; x < box.w; ++x)
      if (weight(x, y) > 0 && !ld->imageTC->seekPixel(box.x + x, box.y + y)) {
        ld->imageTC->shrinkMemory(false);
        throw std::bad_alloc();
      }
  // The pixels as they were, to put back should the reduced levels find no memory once the
  // event and the record stand.
  TMTC was(box.w, box.h);
  if (!was.isEnable()) {
    ld->imageTC->shrinkMemory(false);
    throw std::bad_alloc();
  }
  for (int32_t y = 0; y < box.h; ++y)
    for (int32_t x = 0; x < box.w; ++x)
      *was.pixel(x, y) = sBGRA::fromU32(ld->imageTC->getColor(box.x + x, box.y + y));
  const int32_t recordedMask = mask < 0 ? masks->getCurIndex() : mask;
  bool recorded = false, pushed = false;
  if (undo && !d.recordAndPush(
                  [&] {
                    return recorded = writeLayerPacket(
                               d, commandCodeOf<CLayerSelFlipUnit>(cn),
                               SEvLayerData{uint16_t(layer), uint16_t(recordedMask), noprt ? 1u : 0u, 0u});
                  },
                  [&] {
                    if (!undoKept(d)) return true;
                    return pushed = d.paper.undoStockPart(layer, &box, udcnImageBox);
                  },
                  [&] { ld->imageTC->shrinkMemory(false); }))
    return false;
  // Written back through the selection: colour by the mask's weight, alpha as noprt says.
  auto writeBack = [&](bool back) {
    for (int32_t y = 0; y < box.h; ++y)
      for (int32_t x = 0; x < box.w; ++x) {
        const int32_t m = weight(x, y);
        if (m <= 0) continue;
        sBGRA* p = ld->imageTC->seekPixel(box.x + x, box.y + y);  // held above
        if (back) {
          *p = *was.pixel(x, y);
          continue;
        }
        const sBGRA s = *work.pixel(x, y);
        blendPixel(p, s.u32(), uint8_t(m));
        if (noprt) p->A = mul255(uint32_t(m), s.A);
      }
  };
  writeBack(false);
  bool levelsShort = false;
  {
    const CShortfallWatch watch;
    try {
      ld->updateMipmapCaches(boxToRect(box), true);
      ld->updatePreview();
    } catch (const std::bad_alloc&) {
      levelsShort = true;
    }
    levelsShort = levelsShort || watch.seen();
  }
  if (levelsShort) {
    // Levels short of the new picture (a block left out, or the update itself out of
    // memory): the layer as it was, its record and event taken back with the steps to
    // redo that the record ended, and only then the levels again, which may fail too.
    writeBack(true);
    ld->imageTC->shrinkMemory(false);
    if (pushed) {
      std::unique_ptr<CUndoData> rec;
      d.undo->takeUndoData(rec);
      d.undo->restoreCutRedo();
    }
    if (recorded) d.takeBackEvent();
    ld->updateMipmapCaches(boxToRect(box), true);
    ld->updatePreview();
    throw std::bad_alloc();
  }
  ld->imageTC->shrinkMemory(false);
  // The flow holds the layer at its own origin: the box stays in layer coordinates.
  d.paper.RefreshFlow(flow, layer, boxToRect(box), false);
  return true;
}

SPlayOutcome CLayerSelFlipUnit::play(TPaper& paper, const SPacketView& r, udCmdName cn) {
  const auto v = r.as<SEvLayerData>();
  if (!replayedLayerExists(paper, v.index)) return SPlayOutcome::bad("no such layer");
  const int32_t midx = v.other == 0xFFFF ? -1 : v.other;
  paper.eventLayerCmdEx(paper.FlowImage(), v.index, midx, cn, uint8_t(v.p0) != 0, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

// ---- turns and resampling -----------------------------------------------------------------------

bool CLayerTurnUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer) || d.layers.getLayer(layer)->layerType() != ltRaster) return false;
  const sSize paper = d.paper.PaperSize();
  const bool r = right;
  return replaceLayer(
      d, flow, layer, undo, true, [paper, r](CLayerData& ld) { return makeRot90Layer(paper, ld, r); },
      [&] {
        return writeLayerPacket(d, commandCodeOf<CLayerTurnUnit>(r), SEvIndexPair{uint16_t(layer), 0});
      });
}

SPlayOutcome CLayerTurnUnit::play(TPaper& paper, const SPacketView& r, bool right) {
  const int32_t idx = r.as<SEvIndexPair>().index;
  if (!replayedLayerExists(paper, idx)) return SPlayOutcome::bad("no such layer");
  paper.eventLayerRotate90(paper.FlowImage(), idx, right, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

bool CLayerResampleUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  const bool second = kind == rotate2 || kind == scale2;
  if (second && !d.layers.getLayer(layer)->imageTC) return false;
  const bool turns = kind == rotate || kind == rotate2;
  if (turns ? !std::isfinite(degrees) : !buildableSize(width, height)) return false;
  const sSize paper = d.paper.PaperSize();
  uint32_t p0 = uint32_t(width), p1 = uint32_t(height);
  if (turns) {
    std::memcpy(&p0, &degrees, 4);
    p1 = 0;
  }
  const float deg = degrees;
  const int32_t w = width, h = height;
  const eKind k = kind;
  return replaceLayer(
      d, flow, layer, undo, second,
      [paper, deg, w, h, k](CLayerData& ld) {
        switch (k) {
          case rotate:
            return makeRotateLayer(paper, ld, deg);
          case rotate2:
            return makeRotateLayer2(paper, ld, deg);
          case scale:
            return makeScaleLayer(paper, ld, w, h);
          default:
            return makeScaleLayer2(paper, ld, w, h);
        }
      },
      [&] {
        return writeLayerPacket(d, commandCodeOf<CLayerResampleUnit>(kind),
                                SEvLayerData{uint16_t(layer), 0, p0, p1});
      });
}

SPlayOutcome CLayerResampleUnit::play(TPaper& paper, const SPacketView& r, eKind kind) {
  const auto v = r.as<SEvLayerData>();
  if (!replayedLayerExists(paper, v.index)) return SPlayOutcome::bad("no such layer");
  TFlowImage* flow = paper.FlowImage();
  if (kind == rotate || kind == rotate2) {
    float deg;
    std::memcpy(&deg, &v.p0, sizeof deg);
    if (!std::isfinite(deg)) return SPlayOutcome::bad("angle not finite");
    kind == rotate ? paper.eventLayerRotate(flow, v.index, deg, false)
                   : paper.eventLayerRotate2(flow, v.index, deg, false);
    return SPlayOutcome::ok(kUnitRefresh);
  }
  const int32_t w = int32_t(v.p0), h = int32_t(v.p1);
  if (!replayedSizeAllowed(paper, w, h)) return SPlayOutcome::bad("layer size");
  kind == scale ? paper.eventLayerZoom(flow, v.index, w, h, false)
                : paper.eventLayerZoom2(flow, v.index, w, h, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

// ---- cut through the selection -------------------------------------------------------------------

bool CLayerCutUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* masks = d.selections();
  if (!d.layers.chkIndex(layer) || !masks) return false;
  const int32_t m = mask < 0 ? masks->getCurIndex() : mask;
  CMaskData* md = masks->getMask(m);
  if (!CMaskData::hasMask(md) || !d.paper.isMaskEnable()) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  sRect r;
  if (!md->getMaskEnbRect(r)) return false;
  sRect lr = layerRect(*ld);
  if (!intersectRect(r, lr)) return false;
  d.updateRect = r;
  const sBox box{r.x0 + ld->ViewPos.x, r.y0 + ld->ViewPos.y, r.x1 - r.x0, r.y1 - r.y0};
  // Memory before the event: a cut short of a block would stand with part of the selection uncut.
  if (!holdBlocksToCut(*ld, *md)) throw std::bad_alloc();
  // The alpha as it was, to put back should the reduced levels find no memory once the
  // event and the record stand.
  SByteImage was{0, 0, nullptr};
  struct SFree {
    SByteImage& g;
    ~SFree() { freeByteImage(g); }
  } freeWas{was};
  sBox wasBox = box;
  if (!alphaToByteImage(was, *ld->imageTC, &wasBox)) {
    ld->imageTC->shrinkMemory(false);
    throw std::bad_alloc();
  }
  bool recorded = false, pushed = false;
  if (undo && !d.recordAndPush(
                  [&] {
                    return recorded = writeLayerPacket(d, kCode, SEvIndexPair{uint16_t(layer), uint16_t(m)});
                  },
                  [&] {
                    if (!undoKept(d)) return true;
                    return pushed = d.paper.undoStockPart(layer, &box, udcnAlphaFill);
                  },
                  nothingToTakeBack))
    return false;
  cutLayerWithMask(*ld, *md, 0);
  bool levels = false;
  {
    const CShortfallWatch watch;
    try {
      levels = ld->updateMipmapCaches(true) && !watch.seen();
    } catch (const std::bad_alloc&) {
    }
  }
  if (!levels) {
    // Levels short of the cut: the alpha as it was (its blocks hold their memory still),
    // the record and the event taken back with the steps to redo the record ended, and the
    // levels built again for it.
    byteImageToAlpha(was, *ld->imageTC, sPos{wasBox.x, wasBox.y});
    if (pushed) {
      std::unique_ptr<CUndoData> rec;
      d.undo->takeUndoData(rec);
      d.undo->restoreCutRedo();
    }
    if (recorded) d.takeBackEvent();
    try {
      ld->updateMipmapCaches(true);
    } catch (const std::bad_alloc&) {
    }
    ld->updatePreview();
    throw std::bad_alloc();
  }
  ld->updatePreview();
  d.paper.EventLayerActive(flow, layer, emLayerImage);
  d.paper.SetFlow(flow, layer, true);
  return true;
}

SPlayOutcome CLayerCutUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvIndexPair>();
  return SPlayOutcome::result(paper.eventEditCutLayer(paper.FlowImage(), v.index, v.value, false),
                              "eventEditCutLayer", kUnitRefresh);
}

// ---- cut to the paper ------------------------------------------------------------------------------

SLayerCutOutsideUndo::SLayerCutOutsideUndo() = default;
SLayerCutOutsideUndo::~SLayerCutOutsideUndo() = default;

bool SLayerCutOutsideUndo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  if (!L || !held) return false;
  const int32_t i = L->findLayer(layerId);
  if (i < 0) return false;
  CLayerData* in = held.get();
  held = L->replaceLayerData(i, std::move(held));
  layerId = in->uniqueID;
  t.activeIndex = i;
  t.box = {0, 0, 0, 0};
  return true;
}

uint64_t SLayerCutOutsideUndo::memSize() const {
  return held ? held->calcMemSize() : 0;
}

bool SSetCutOutsideUndo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  if (!L || held.size() != at.size()) return false;
  for (size_t k = 0; k < held.size(); ++k)
    if (!held[k] || !L->chkIndex(at[k])) return false;
  for (size_t k = 0; k < held.size(); ++k) {
    held[k] = L->replaceLayerData(at[k], std::move(held[k]));
    held[k]->index = at[k];
  }
  // The entry the set's records have always made active.
  t.activeIndex = int32_t(held.size()) - 1;
  t.box = {0, 0, 0, 0};
  return true;
}

uint64_t SSetCutOutsideUndo::memSize() const {
  uint64_t n = 0;
  for (const auto& l : held)
    if (l) n += l->calcMemSize();
  return n;
}

bool CLayerCutOutsideUnit::run(SDocFacets& d, bool undo) const {
  if (!second) {
    if (!d.paper.isIndexValid(layer)) return false;
    const CLayerData* ld = d.layers.getLayer(layer);
    if (!ld->hasExtendSize() || ld->layerType() != ltRaster) return false;
    return runLayer(d, undo);
  }
  // The second form asks the active layer whether anything reaches past the paper.
  if (!d.paper.isIndexValid(layer) || !d.paper.ActiveLayerHasExtendSize()) return false;
  switch (d.layers.getLayer(layer)->layerType()) {
    case ltText:
    case ltSetBegin:
      return true;  // nothing to cut
    case ltSetEnd:
      return runSet(d, undo);
    default:
      return runLayer(d, undo);
  }
}

bool CLayerCutOutsideUnit::runLayer(SDocFacets& d, bool undo) const {
  const sSize paper = d.paper.PaperSize();
  std::unique_ptr<CLayerData> nl = makeCutOutsideLayer(*d.layers.getLayer(layer), paper, 0, 0);
  // Only memory stops a cut at the paper's origin.
  if (!nl) throw std::bad_alloc();
  if (!second) {
    if (!nl->updateMipmapCaches(true)) throw std::bad_alloc();
    nl->updatePreview();
  }
  CLayerData* fresh = nl.get();
  std::unique_ptr<CLayerData> old = d.layers.replaceLayerData(layer, std::move(nl));
  SLayerReplacedUndo* keptFirst = nullptr;
  SLayerCutOutsideUndo* keptSecond = nullptr;
  bool ok = false;
  try {
    ok = !undo || d.recordAndPush(
                      [&] {
                        return writeLayerPacket(d, commandCodeOf<CLayerCutOutsideUnit>(second),
                                                SEvIndexPair{uint16_t(layer), uint16_t(layer)});
                      },
                      [&] {
                        if (!second) {
                          auto u = std::make_unique<SLayerReplacedUndo>();
                          u->layerId = fresh->uniqueID;
                          keptFirst = u.get();
                          return d.undo->pushUnit(fresh, udcnComplexReplaceLayer, std::move(u), d.editMode,
                                                  undorec::wholeBox(fresh));
                        }
                        auto u = std::make_unique<SLayerCutOutsideUndo>();
                        u->layerId = fresh->uniqueID;
                        keptSecond = u.get();
                        return d.undo->pushUnit(fresh, udcnComplexCutOutsideLayer, std::move(u), d.editMode);
                      },
                      [&] { d.layers.replaceLayerData(layer, std::move(old)); });
  } catch (...) {
    if (old) d.layers.replaceLayerData(layer, std::move(old));
    throw;
  }
  if (!ok) return false;
  // The record holds the old layer once it is in the history; without one it goes.
  if (keptFirst) keptFirst->held = std::move(old);
  if (keptSecond) keptSecond->held = std::move(old);
  d.updateRect = {0, 0, paper.x, paper.y};
  TFlowImage* f = flow;
  d.paper.SetFlow(f, d.paper.ActiveLayer(), true);
  if (second) d.paper.RefreshFlow(f, d.paper.ActiveLayer(), false, false);
  return true;
}

// Every raster member that reaches past the paper is cropped to it; all copies are made
// before any replaces its layer, so a copy that fails changes nothing.
bool CLayerCutOutsideUnit::runSet(SDocFacets& d, bool undo) const {
  const int32_t b = d.layers.setBeginOf(layer);
  if (b < 0) return false;
  const sSize paper = d.paper.PaperSize();
  auto u = std::make_unique<SSetCutOutsideUndo>();
  for (int32_t i = layer - 1; i > b; --i) {
    CLayerData& l = *d.layers.getLayer(i);
    if (l.layerType() != ltRaster || !l.hasExtendSize()) continue;
    std::unique_ptr<CLayerData> c = makeCutOutsideLayer(l, paper, 0, 0);
    if (!c) throw std::bad_alloc();  // only memory stops a cut at the paper's origin
    c->index = i;
    u->held.push_back(std::move(c));
    u->at.push_back(i);
  }
  if (u->held.empty()) return true;
  // The record takes the cut copies first and trades them for the members once it is in
  // the history, so a refused record or event leaves the set as it was.
  SSetCutOutsideUndo* kept = u.get();
  if (undo && d.undo) {
    if (!d.recordAndPush(
            [&] { return writeLayerPacket(d, kCodeEx, SEvIndexPair{uint16_t(layer), uint16_t(layer)}); },
            [&] {
              return d.undo->pushUnit(d.layers.getLayer(layer), udcnComplexCutOutsideLayerset, std::move(u),
                                      d.editMode);
            },
            nothingToTakeBack))
      return false;
  } else if (undo && d.recorder &&
             !writeLayerPacket(d, kCodeEx, SEvIndexPair{uint16_t(layer), uint16_t(layer)})) {
    return false;
  }
  for (size_t k = 0; k < kept->held.size(); ++k) {
    const int32_t at = kept->at[k];
    kept->held[k] = d.layers.replaceLayerData(at, std::move(kept->held[k]));
    kept->held[k]->index = at;
  }
  d.updateRect = {0, 0, paper.x, paper.y};
  d.paper.SetFlow(flow, d.paper.ActiveLayer(), true);
  d.paper.RefreshFlow(flow, d.paper.ActiveLayer(), false, false);
  return true;
}

// ---- cleared through the selection by the alpha ---------------------------------------------------

CLayerClearSelectedUnit::Undo::~Undo() {
  if (!owns) return;
  freeByteImage(before);
  freeByteImage(after);
}

bool CLayerClearSelectedUnit::Undo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  const int32_t i = L ? L->findLayer(layerId) : -1;
  if (i < 0) return false;
  CLayerData& l = *L->getLayer(i);
  const SByteImage& g = undone ? after : before;
  const SByteImage& now = undone ? before : after;
  if (!g.data || !now.data || !l.GetImage(0)) return false;
  CBlockVMTC& img = *l.GetImage(0);
  // Memory for every block the alpha goes into before any is written: short of one the
  // layer is left as it was, and the record kept to be tried again.
  if (!holdByteImageBlocks(g, img, at)) {
    img.shrinkMemory(false);
    throw std::bad_alloc();
  }
  byteImageToAlpha(g, img, at);
  bool levels = false;
  {
    const CShortfallWatch watch;
    try {
      levels = l.updateMipmapCaches(true) && !watch.seen();
    } catch (const std::bad_alloc&) {
    }
  }
  if (!levels) {
    // Levels short of the new alpha: the alpha as it was, its levels built again, and the
    // exchange refused (its state not flipped).
    holdByteImageBlocks(now, img, at);
    byteImageToAlpha(now, img, at);
    try {
      l.updateMipmapCaches(true);
    } catch (const std::bad_alloc&) {
    }
    l.updatePreview();
    throw std::bad_alloc();
  }
  l.updatePreview();
  undone = !undone;
  t.activeIndex = i;
  return true;
}

uint64_t CLayerClearSelectedUnit::Undo::memSize() const {
  return uint64_t(before.data ? before.width * int64_t(before.height) : 0) +
         uint64_t(after.data ? after.width * int64_t(after.height) : 0);
}

bool CLayerClearSelectedUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  CMaskData* md = d.paper.getActiveMaskData();
  if (!CMaskData::hasMask(md) || !ld->imageTC) return false;
  CBlockVMTC& img = *ld->imageTC;
  // B in the mask, P on the paper, L in the layer image, each clipped so that all three
  // stay the same box.
  sRect B;
  if (!md->Image()->findRect(B)) return false;
  const TPoint mv = md->viewPosition();
  sRect L = B;
  offsetRect(L, ld->ViewPos.x - mv.x, ld->ViewPos.y - mv.y);
  if (!intersectRect(L, rectOfSize(ld->imageSize()))) return false;
  const int32_t toMaskX = mv.x - ld->ViewPos.x, toMaskY = mv.y - ld->ViewPos.y;
  const sBox Lb = rectToBox(L);
  const sBox Bb{Lb.x + toMaskX, Lb.y + toMaskY, Lb.w, Lb.h};
  const sBox Pb{Lb.x - ld->ViewPos.x, Lb.y - ld->ViewPos.y, Lb.w, Lb.h};
  if (Lb.x > 0xFFFF || Lb.y > 0xFFFF || Lb.w > 0xFFFF || Lb.h > 0xFFFF) return false;
  const sPos at{Lb.x, Lb.y};
  SByteImage before{0, 0, nullptr}, after{0, 0, nullptr};
  struct SFree {
    SByteImage &a, &b;
    ~SFree() {
      freeByteImage(a);
      freeByteImage(b);
    }
  } freeBoth{before, after};
  // The layer's levels and the flow (a stroke's working copy of the active layer) follow
  // its alpha; memory short (or a throw) while they are rebuilt leaves them behind it.
  auto settle = [&] {
    const CShortfallWatch watch;
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    d.paper.SetFlow(d.flow(), layer, true);
    return !watch.seen();
  };
  // The alpha as it was, and its levels with it; the throw that ends the command is the
  // caller's, so taking back swallows its own.
  auto restore = [&] {
    try {
      byteImageToAlpha(before, img, at);
      settle();
    } catch (const std::bad_alloc&) {
    }
  };
  sBox box = Lb;
  // Nothing is changed until the alpha is saved; short of that the command is refused.
  if (!alphaToByteImage(before, img, &box)) throw std::bad_alloc();
  try {
    // The change and its levels whole before anything is written: what happens short of
    // memory after the event and the record are in cannot be taken back as simply.
    if (!md->Image()->effectToAlphaChannel(img, at, Bb, true) || (box = Lb, !alphaToByteImage(after, img, &box)) ||
        !settle())
      throw std::bad_alloc();
  } catch (...) {
    restore();
    throw;
  }
  // The record lends the two planes until it is in the history: a refused one leaves
  // them here for the take-back.
  Undo* kept = nullptr;
  const bool ok =
      !undo || d.recordAndPush(
                   [&] { return writeLayerPacket(d, kCode, SEvIndexPair{uint16_t(layer), uint16_t(layer)}); },
                   [&] {
                     if (!undoKept(d)) return true;
                     auto u = std::make_unique<Undo>();
                     u->layerId = ld->uniqueID;
                     u->at = at;
                     u->before = before;
                     u->after = after;
                     kept = u.get();
                     if (d.undo->pushUnit(ld, udcnComplexClearWithMask, std::move(u), d.editMode, Pb)) return true;
                     kept = nullptr;
                     return false;
                   },
                   restore);
  if (kept) {
    kept->owns = true;
    initByteImage(before);
    initByteImage(after);
  }
  if (!ok) return false;
  // The redraw is of the paper box.
  d.updateRect = {Pb.x, Pb.y, Pb.x + Pb.w, Pb.y + Pb.h};
  return true;
}

SPlayOutcome CLayerClearSelectedUnit::play(TPaper& paper, const SPacketView& r) {
  return SPlayOutcome::result(paper.eventLayerDeleteWithMaskEx(r.as<SEvIndexPair>().index, false),
                              "eventLayerDeleteWithMaskEx", kUnitRefresh);
}

// ---- clipping group released -----------------------------------------------------------------

bool CLayerClipReleaseUnit::Undo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  const int32_t base = L ? L->findLayer(baseId) : -1;
  if (base < 0 || base + members > L->getMaxIndex()) return false;
  const bool clip = !undone;  // undo clips them again
  L->getLayer(base)->ChangeUnderLyrClip(clip && baseWasClipped);
  for (int32_t i = 1; i <= members; ++i) {
    CLayerData* m = L->getLayer(base + i);
    m->ChangeUnderLyrClip(clip);  // a set's begin entry takes its end entry along
    if (m->layerType() == ltSetBegin) {
      const int32_t e = L->setEndOf(base + i);
      if (e < 0) return false;
      i = e - base;
    }
  }
  undone = !undone;
  t.activeIndex = L->getCurIndex();
  return true;
}

bool CLayerClipReleaseUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer)) return false;
  const int32_t base = d.layers.getClipParent(layer);
  if (!d.paper.isIndexValid(base)) return false;
  CLayerData* baseLayer = d.layers.getLayer(base);
  const bool wasClipped = baseLayer->isClipped();
  int32_t members = d.layers.countClipMember(base);
  // Nothing to release unless layer 0 itself is marked clipped.
  if (members == 0 && !(base == 0 && wasClipped)) return false;
  if (undo && !d.recordAndPush(
                  [&] {
                    return writeLayerPacket(d, kCode, SEvLayerData{uint16_t(layer), uint16_t(members),
                                                                   uint32_t(d.paper.getLayerCount()), 0});
                  },
                  [&] {
                    if (!undoKept(d)) return true;
                    auto u = std::make_unique<Undo>();
                    u->baseId = baseLayer->uniqueID;
                    u->members = members;
                    u->baseWasClipped = wasClipped;
                    return d.undo->pushUnit(baseLayer, udcnComplexLayerReleaseClippingGroup, std::move(u),
                                            d.editMode, undorec::wholeBox(baseLayer));
                  },
                  nothingToTakeBack))
    return false;
  if (members == 0 && base == 0) {
    baseLayer->ChangeUnderLyrClip(false);
    members = d.layers.countClipMember(base);
  }
  bool any = false;
  for (int32_t i = base; i <= base + members && i < d.paper.getLayerCount(); ++i) {
    const sRect r = layerRect(*d.layers.getLayer(i));
    if (any)
      unionRect(d.updateRect, r);
    else
      d.updateRect = r;
    any = true;
  }
  return d.layers.releaseClipGroup(base);
}

SPlayOutcome CLayerClipReleaseUnit::play(TPaper& paper, const SPacketView& r) {
  return SPlayOutcome::result(paper.eventReleaseClippingGroup(r.as<SEvLayerData>().index, false),
                              "eventReleaseClippingGroup");
}

SPlayOutcome CLayerCutOutsideUnit::play(TPaper& paper, const SPacketView& r, bool extended) {
  const int32_t idx = r.as<SEvIndexPair>().index;
  if (extended)
    return SPlayOutcome::result(paper.eventLayerCutOutsideEx(paper.FlowImage(), idx, false),
                                "eventLayerCutOutsideEx", kUnitRefresh);
  return SPlayOutcome::result(paper.eventLayerCutOutside(paper.FlowImage(), idx, false), "eventLayerCutOutside",
                              kUnitRefresh);
}

}  // namespace zv
