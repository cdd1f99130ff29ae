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
#include "pixels/channelResample.h"
#include "pixels/mask2.h"
#include "pixels/mask2Mngr.h"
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
bool hasLayer(TPaper& paper, int32_t idx) {
  return idx >= 0 && idx < paper.getLayerCount();
}

// A command that has changed nothing yet when its event or record is refused (or runs out
// of memory, which the take-back of the event must still follow).
void nothingToTakeBack() {}

bool sizeAllowed(TPaper& paper, int32_t w, int32_t h) {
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
  std::unique_ptr<CLayerData> nl = make(*ld);
  if (!nl) return false;
  fitLayer(d.paper.PaperSize(), nl);
  CLayerData* fresh = nl.get();
  std::unique_ptr<CLayerData> old = d.layers.replaceLayerData(idx, std::move(nl));
  if (!old) return false;
  SLayerReplacedUndo* kept = nullptr;
  bool ok = false;
  try {
    ok = !undo || d.recordAndPush(
                      record,
                      [&] {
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
  if (rebuildHere) {
    fresh->updateMipmapCaches(true);
    fresh->updatePreview();
  }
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
  if (d.paper.isPaintLevelzV1()) {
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
  if (!hasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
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
  if (undo && !d.recordAndPush(
                  [&] { return writeLayerPacket(d, kCode, SEvIndexPair{uint16_t(layer), uint16_t(layer)}); },
                  [&] { return !undoKept(d) || d.paper.UndoStock(layer, udcnCmdNotAlpha); },
                  nothingToTakeBack))
    return false;
  undoApplyLayerCmd(udcnCmdNotAlpha, *ld, nullptr);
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
  switch (cn) {
    case udcnCmdFlipLR: return kLayerFlipH;
    case udcnCmdFlipTB: return kLayerFlipV;
    case udcnCmdRot180: return kLayerRotate180;
    case udcnCmdNot: return kLayerInvert;
    default: return 0;
  }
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
                  [&] { return !undoKept(d) || d.paper.UndoStock(layer, cn); },
                  [&] {
                    undoApplyLayerCmd(cn, *ld, nullptr);
                    d.paper.RefreshFlow(flow, layer, false, false);
                  }))
    return false;
  unionRect(d.updateRect, layerRect(*ld));
  d.paper.RefreshFlow(flow, layer, false, false);
  return true;
}

SPlayOutcome CLayerFlipUnit::play(TPaper& paper, const SPacketView& r) {
  static const udCmdName cn[4] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
  const int32_t idx = r.as<SEvIndexPair>().index;
  if (!hasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
  paper.eventLayerCmd(paper.FlowImage(), idx, cn[r.head.code - kLayerFlipH], false);
  return SPlayOutcome::ok(kUnitRefresh);
}

bool CLayerSelFlipUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  if (cn < udcnCmdFlipLR || cn > udcnCmdRot180) return false;
  // The current selection acts only while it is in force; an explicit index names one.
  CMaskMngr* masks = d.paper.getMaskMngr();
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
  const int32_t recordedMask = mask < 0 ? masks->getCurIndex() : mask;
  static const uint8_t codes[4] = {kLayerSelFlipH, kLayerSelFlipV, kLayerSelInvert, kLayerSelRotate180};
  if (undo && !d.recordAndPush(
                  [&] {
                    return writeLayerPacket(d, codes[cn - udcnCmdFlipLR],
                                            SEvLayerData{uint16_t(layer), uint16_t(recordedMask),
                                                         noprt ? 1u : 0u, 0u});
                  },
                  [&] { return !undoKept(d) || d.paper.undoStockPart(layer, &box, udcnImageBox); },
                  [&] { ld->imageTC->shrinkMemory(false); }))
    return false;
  // Written back through the selection: colour by the mask's weight, alpha as noprt says.
  for (int32_t y = 0; y < box.h; ++y)
    for (int32_t x = 0; x < box.w; ++x) {
      const int32_t m = weight(x, y);
      if (m <= 0) continue;
      sBGRA* p = ld->imageTC->seekPixel(box.x + x, box.y + y);
      const sBGRA s = *work.pixel(x, y);
      blendPixel(p, s.u32(), uint8_t(m));
      if (noprt) p->A = mul255(uint32_t(m), s.A);
    }
  ld->imageTC->shrinkMemory(false);
  ld->updateMipmapCaches(boxToRect(box), true);
  ld->updatePreview();
  // The flow holds the layer at its own origin: the box stays in layer coordinates.
  d.paper.RefreshFlow(flow, layer, boxToRect(box), false);
  return true;
}

SPlayOutcome CLayerSelFlipUnit::play(TPaper& paper, const SPacketView& r) {
  static const udCmdName cn[4] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
  const auto v = r.as<SEvLayerData>();
  if (!hasLayer(paper, v.index)) return SPlayOutcome::bad("no such layer");
  const int32_t midx = v.other == 0xFFFF ? -1 : v.other;
  paper.eventLayerCmdEx(paper.FlowImage(), v.index, midx, cn[r.head.code - kLayerSelFlipH], uint8_t(v.p0) != 0,
                        false);
  return SPlayOutcome::ok(kUnitRefresh);
}

// ---- turns and resampling -----------------------------------------------------------------------

bool CLayerTurnUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer) || d.layers.getLayer(layer)->layerType() != ltRaster) return false;
  const sSize paper = d.paper.PaperSize();
  const bool r = right;
  return replaceLayer(
      d, flow, layer, undo, true, [paper, r](CLayerData& ld) { return makeRot90Layer(paper, ld, r); },
      [&] { return writeLayerPacket(d, r ? kCodeRight : kCodeLeft, SEvIndexPair{uint16_t(layer), 0}); });
}

SPlayOutcome CLayerTurnUnit::play(TPaper& paper, const SPacketView& r) {
  const int32_t idx = r.as<SEvIndexPair>().index;
  if (!hasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
  paper.eventLayerRotate90(paper.FlowImage(), idx, r.head.code == kCodeRight, false);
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
  static constexpr uint8_t kCodes[4] = {kLayerRotate, kLayerRotate2, kLayerScale, kLayerScale2};
  const float deg = degrees;
  const int32_t w = width, h = height;
  const eKind k = kind;
  return replaceLayer(
      d, flow, layer, undo, second,
      [paper, deg, w, h, k](CLayerData& ld) {
        switch (k) {
          case rotate: return makeRotateLayer(paper, ld, deg);
          case rotate2: return makeRotateLayer2(paper, ld, deg);
          case scale: return makeScaleLayer(paper, ld, w, h);
          default: return makeScaleLayer2(paper, ld, w, h);
        }
      },
      [&] { return writeLayerPacket(d, kCodes[kind], SEvLayerData{uint16_t(layer), 0, p0, p1}); });
}

SPlayOutcome CLayerResampleUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvLayerData>();
  if (!hasLayer(paper, v.index)) return SPlayOutcome::bad("no such layer");
  TFlowImage* flow = paper.FlowImage();
  const uint8_t c = r.head.code;
  if (c == kLayerRotate || c == kLayerRotate2) {
    float deg;
    std::memcpy(&deg, &v.p0, sizeof deg);
    if (!std::isfinite(deg)) return SPlayOutcome::bad("angle not finite");
    c == kLayerRotate ? paper.eventLayerRotate(flow, v.index, deg, false)
                      : paper.eventLayerRotate2(flow, v.index, deg, false);
    return SPlayOutcome::ok(kUnitRefresh);
  }
  const int32_t w = int32_t(v.p0), h = int32_t(v.p1);
  if (!sizeAllowed(paper, w, h)) return SPlayOutcome::bad("layer size");
  c == kLayerScale ? paper.eventLayerZoom(flow, v.index, w, h, false)
                   : paper.eventLayerZoom2(flow, v.index, w, h, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

}  // namespace zv
