#include "document/units/LayerPlaceUnits.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "brush/Pattern.h"
#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/layers/Layer.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoRecordUtil.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "pixels/blocks.h"
#include "platform/Notice.h"

namespace zv {

namespace {

// The move shifted a linked layer mask with its layer; putting the layer back puts the
// mask back with it, or the mask stays where the move left it.
void shiftLinkedMask(IUndoLayer& layer, TPoint d) {
  if ((d.x == 0 && d.y == 0) || !layer.undoHasMask() || !layer.undoLinkMask() ||
      layer.undoKind() == eUndoLayerKind::setBegin)
    return;
  const TPoint mp = layer.undoMaskViewPos();
  layer.undoSetMaskViewPos({mp.x + d.x, mp.y + d.y});
  layer.undoUpdateMaskPreview();
}

// The layer copied into a new one of newSize (see makeMoveLayer). Its size was checked, so
// only memory can be missing for it: a failure no block warning told of is said by the
// command's guard.
std::unique_ptr<CLayerData> movedCopy(CLayerData& ld, sSize newSize, sSize maxPreview, sSize paper,
                                      TPoint newViewPos, TPoint dstPos) {
  const CCountingNotice told;
  auto nl = makeMoveLayer(ld, newSize, maxPreview, paper, newViewPos, dstPos);
  if (!nl && told.count() == 0) throw std::bad_alloc();
  return nl;
}

bool coversPaper(const CLayerData& ld, TPoint ofs, sSize paper) {
  sRect r = layerRect(ld);
  offsetRect(r, ofs.x, ofs.y);
  return r.x0 <= 0 && r.y0 <= 0 && r.x1 >= paper.x && r.y1 >= paper.y;
}

// The layer and, with a selection, the selection moved by ofs, through the view
// positions alone (the layer still covers the paper) or through a layer rebuilt to hold
// the paper and the moved content. The packet is the covering or the rebuilt form.
struct SOffsetMove {
  SDocFacets& d;
  TFlowImage* flow;
  int32_t index, midx;
  TPoint ofs;

  bool recordMove(bool rebuilt) const {
    CEventRecorder& rec = *d.recorder;
    if (midx >= 0) {
      const SEvLayerSelectMove r{uint16_t(index), uint16_t(midx), ofs.x, ofs.y, rebuilt ? 1u : 0u, 0};
      return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer,
                            rebuilt ? kLayerSelectMoveEx : kLayerSelectMove, &r, sizeof r);
    }
    const uint8_t form = rebuilt ? 1 : 0;
    const SEvLayerMove r{uint16_t(index), form, form, ofs.x, ofs.y};
    return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, rebuilt ? kLayerMoveEx : kLayerMove,
                          &r, sizeof r);
  }

  SMovedMask movedMask() const {
    SMovedMask m;
    m.index = midx;
    if (CMaskData* md = midx >= 0 ? d.paper.getMaskData(midx) : nullptr) m.id = uint16_t(md->getUniqueID());
    m.ofs = ofs;
    return m;
  }

  void moveSelection(TPoint by) const {
    if (midx >= 0) d.paper.moveSelect(midx, by, true);
  }

  bool run(bool undo) const {
    if (!d.layers.chkIndex(index)) return false;
    if (ofs.x == 0 && ofs.y == 0) return true;
    CLayerData* ld = d.layers.getLayer(index);
    if (ld->layerType() != ltRaster || !ld->imageTC) return false;
    if (std::abs(int64_t(ofs.x)) > 65535 || std::abs(int64_t(ofs.y)) > 65535) return false;
    d.updateRect = layerRect(*ld);
    const bool ok = coversPaper(*ld, ofs, d.paper.PaperSize()) ? shiftInPlace(*ld, undo) : rebuild(ld, undo);
    if (!ok) return false;
    unionRect(d.updateRect, layerRect(*ld));
    // The move stands with its event and undo record: a working copy that cannot be
    // loaded now is marked stale, so that the next command on the layer loads it.
    try {
      if (!d.paper.SetFlow(flow, index, true) && flow) flow->setImageType(fitEmpty);
    } catch (const std::bad_alloc&) {
      if (flow) flow->setImageType(fitEmpty);
    }
    return true;
  }

  bool shiftInPlace(CLayerData& ld, bool undo) const {
    const TPoint oldPos = ld.ViewPos;
    ld.moveParallel(ofs);
    moveSelection(ofs);
    bool moved = true;
    const auto moveBack = [&] {
      if (!moved) return;
      moved = false;
      ld.moveParallel({-ofs.x, -ofs.y});
      moveSelection({-ofs.x, -ofs.y});
    };
    // Memory can run out before the record is begun (its callables are made first).
    try {
      return shiftRecorded(ld, oldPos, undo, moveBack);
    } catch (...) {
      moveBack();
      throw;
    }
  }

  bool shiftRecorded(CLayerData& ld, TPoint oldPos, bool undo, const std::function<void()>& moveBack) const {
    return !undo ||
           d.recordAndPush([&] { return recordMove(false); },
                           [&] {
                             if (midx < 0) {
                               auto u = std::make_unique<SLayerPosUndo>();
                               u->pos = oldPos;
                               return d.undo->pushUnit(&ld, udcnValueLayerPos, std::move(u), d.editMode);
                             }
                             auto u = std::make_unique<SLayerSelectPosUndo>();
                             u->layerId = uint16_t(ld.uniqueID);
                             u->mask = movedMask();
                             return d.undo->pushUnit(&ld, udcnValueLayerSelectPos, std::move(u), d.editMode);
                           },
                           moveBack);
  }

  // ld becomes the new layer.
  bool rebuild(CLayerData*& ld, bool undo) const {
    const sSize paper = d.paper.PaperSize();
    sRect moved = layerRect(*ld);
    offsetRect(moved, ofs.x, ofs.y);
    sRect all{0, 0, paper.x, paper.y};
    unionRect(all, moved);
    if (int64_t(all.x1) - all.x0 > 32767 || int64_t(all.y1) - all.y0 > 32767) return false;
    const TPoint nvp{-all.x0, -all.y0};
    const TPoint dst{nvp.x - ld->ViewPos.x + ofs.x, nvp.y - ld->ViewPos.y + ofs.y};
    std::unique_ptr<CLayerData> nl =
        movedCopy(*ld, {all.x1 - all.x0, all.y1 - all.y0}, d.layers.FMaxPreviewSize, paper, nvp, dst);
    if (!nl) return false;
    CLayerData* fresh = nl.get();
    std::unique_ptr<CLayerData> old = d.layers.replaceLayerData(index, std::move(nl));
    if (!old) return false;
    moveSelection(ofs);
    SLayerReplacedUndo* kept = nullptr;
    bool ok = false;
    try {
      ok = recordRebuilt(fresh, old, kept, undo);
    } catch (...) {
      // Put back unless the record's own take-back already did (it takes the old layer).
      if (old) {
        moveSelection({-ofs.x, -ofs.y});
        d.layers.replaceLayerData(index, std::move(old));
      }
      throw;
    }
    if (!ok) return false;
    // The record takes the old layer once it is in the history; without one it goes.
    if (kept) kept->held = std::move(old);
    ld = fresh;
    return true;
  }

  bool recordRebuilt(CLayerData* fresh, std::unique_ptr<CLayerData>& old, SLayerReplacedUndo*& kept,
                     bool undo) const {
    return !undo || d.recordAndPush([&] { return recordMove(true); },
                                    [&] {
                                      auto u = std::make_unique<SLayerReplacedUndo>();
                                      u->layerId = fresh->uniqueID;
                                      if (midx >= 0) u->mask = movedMask();
                                      kept = u.get();
                                      const udCmdName cn =
                                          midx >= 0 ? udcnComplexMoveLayerSelectPos : udcnComplexReplaceLayer;
                                      return d.undo->pushUnit(fresh, cn, std::move(u), d.editMode,
                                                              undorec::wholeBox(fresh));
                                    },
                                    [&] {
                                      moveSelection({-ofs.x, -ofs.y});
                                      d.layers.replaceLayerData(index, std::move(old));
                                    });
  }
};

}  // namespace

// ---- undo records -----------------------------------------------------------------------------

bool SMovedMask::present(SUndoUnitTarget& t) const {
  IUndoSelMask* m = t.paper ? t.paper->undoMaskAt(index) : nullptr;
  return m && uint16_t(m->undoUniqueID()) == id;
}

void SMovedMask::shift(SUndoUnitTarget& t) {
  IUndoSelMask* m = t.paper->undoMaskAt(index);
  const int32_t s = undone ? -1 : 1;
  const TPoint mp = m->undoViewPos();
  m->undoSetViewPos({mp.x + s * ofs.x, mp.y + s * ofs.y});
  m->undoUpdatePreview();
  undone = !undone;
}

bool SLayerPosUndo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  const TPoint now = t.layer->undoViewPos();
  t.layer->undoSetViewPos(pos);
  shiftLinkedMask(*t.layer, {pos.x - now.x, pos.y - now.y});
  pos = now;
  return true;
}

bool SLayerSelectPosUndo::exchange(SUndoUnitTarget& t) {
  if (!t.layer || uint16_t(t.layer->undoUniqueID()) != layerId || !mask.present(t)) return false;
  // Moving content by an offset lowers the view position by it: undo raises it again.
  const int32_t s = mask.undone ? -1 : 1;
  const TPoint lp = t.layer->undoViewPos();
  t.layer->undoSetViewPos({lp.x + s * mask.ofs.x, lp.y + s * mask.ofs.y});
  shiftLinkedMask(*t.layer, {s * mask.ofs.x, s * mask.ofs.y});
  mask.shift(t);
  return true;
}

SLayerReplacedUndo::SLayerReplacedUndo() = default;
SLayerReplacedUndo::~SLayerReplacedUndo() = default;

bool SLayerReplacedUndo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  if (!L || !held) return false;
  const int32_t i = L->findLayer(layerId);
  if (i < 0 || (mask.index >= 0 && !mask.present(t))) return false;
  CLayerData* in = held.get();
  held = L->replaceLayerData(i, std::move(held));
  layerId = in->uniqueID;
  if (mask.index >= 0) mask.shift(t);
  t.activeIndex = i;
  t.box = undorec::wholeBox(in);
  return true;
}

uint64_t SLayerReplacedUndo::memSize() const {
  return held ? held->calcMemSize() : 0;
}

// ---- moves --------------------------------------------------------------------------------------

bool CLayerOffsetUnit::run(SDocFacets& d, bool undo) const {
  return SOffsetMove{d, flow, layer, -1, ofs}.run(undo);
}

SPlayOutcome CLayerOffsetUnit::play(TPaper& paper, const SPacketView& r, bool rebuilt) {
  const auto m = r.as<SEvLayerMove>();
  // This document writes the rebuilding form itself as kind 1, version 1; the same move
  // replays it.
  if (rebuilt && (m.kind != 1 || m.version != 1)) return SPlayOutcome::unavailable("eventLayerMoveEx");
  paper.eventLayerMove(paper.FlowImage(), m.index, m.dx, m.dy, false);  // a refused move is no failure
  return SPlayOutcome::ok(kUnitRefresh);
}

bool CLayerSelectOffsetUnit::run(SDocFacets& d, bool undo) const {
  return SOffsetMove{d, flow, layer, mask, ofs}.run(undo);
}

SPlayOutcome CLayerSelectOffsetUnit::play(TPaper& paper, const SPacketView& r, bool rebuilt) {
  const auto m = r.as<SEvLayerSelectMove>();
  if (rebuilt && uint16_t(m.option) != 1) return SPlayOutcome::unavailable("eventLayerSelectMoveEx");
  paper.eventLayerSelectMove(paper.FlowImage(), m.index, m.select, TPoint{m.dx, m.dy}, false);
  return SPlayOutcome::ok(kUnitRefresh | kUnitAnts);
}

// ---- rasterize text -------------------------------------------------------------------------------

bool CRasterizeTextUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (!ld->isTextLayer()) return false;
  std::unique_ptr<CLayerData> R = d.paper.rasterCopyOf(*ld);
  // The layer is a text layer: only memory fails its raster copy, which the command's
  // guard tells of.
  if (!R) throw std::bad_alloc();
  R->initTextLists(false);
  R->updateMipmapCaches(true);
  R->updatePreview();
  CLayerData* now = R.get();
  std::unique_ptr<CLayerData> old = d.layers.replaceLayerData(layer, std::move(R));
  if (!old) return false;
  SLayerReplacedUndo* kept = nullptr;
  // Written once the raster layer is in: the packet carries its attributes.
  const bool ok = !undo || d.recordAndPush(
                               [&] {
                                 SEvLayerAttrEx a{};
                                 if (!d.paper.layerAttributesEx(uint16_t(layer), a)) return false;
                                 a.base.index = uint16_t(layer);
                                 return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup,
                                                               kCode, &a, sizeof a);
                               },
                               [&] {
                                 auto u = std::make_unique<SLayerReplacedUndo>();
                                 u->layerId = now->uniqueID;
                                 kept = u.get();
                                 return d.undo->pushUnit(now, udcnComplexRasterizeTextLayer, std::move(u),
                                                         d.editMode, undorec::wholeBox(now));
                               },
                               [&] { d.layers.replaceLayerData(layer, std::move(old)); });
  if (!ok) return false;
  if (kept) kept->held = std::move(old);
  if (TFlowImage* flow = d.flow()) {
    flow->changeSize(false);
    d.paper.SetFlow(flow, layer, true);
  }
  const sSize paper = d.paper.PaperSize();
  d.updateRect = {0, 0, paper.x, paper.y};
  return true;
}

SPlayOutcome CRasterizeTextUnit::play(TPaper& paper, const SPacketView& r) {
  const int32_t layer = r.as<SEvLayerAttrEx>().base.index;
  if (!paper.isIndexValid(layer)) return SPlayOutcome::bad("no such layer");
  return SPlayOutcome::result(paper.eventRasterizeText(layer, false), "eventRasterizeText",
                              kUnitRefresh | kUnitLayerWin);
}

// ---- layer options --------------------------------------------------------------------------------

namespace {

// What the options need memory for (the name as the layer keeps it, the layer's copy of
// a new tone), made before anything is recorded: the layer then takes every value
// without running short, so the options recorded are the options it has.
struct SOptionCopies {
  std::string title;
  std::unique_ptr<CPatObj> tone;
};

SOptionCopies optionCopies(const SLayerOptionFields& v, const std::u16string& name, uint32_t bits) {
  SOptionCopies c;
  if (bits & 0x01) c.title = CLayerData::titleOf(name);
  if (bits & 0x200) c.tone = CLayerData::copyTonePattern(v.Pattern.get());
  return c;
}

void applyLayerOptions(CLayerMngr& L, int32_t idx, CLayerData& ld, const SLayerOptionFields& v,
                       SOptionCopies& copies, uint32_t bits) {
  if (bits & 0x01) ld.title.swap(copies.title);
  if (bits & 0x02) L.undoSetLayerMode(idx, v.LayerMode);
  if (bits & 0x04) ld.undoSetOpacity(v.Opaque);
  if (bits & 0x08) ld.undoSetDither(v.Dither, v.DitherDensity);
  if (bits & 0x10) ld.undoSetSheetColor(int32_t(v.SheetColor.SheetColor), v.SheetColor.CustomSheetColor);
  if (bits & 0x80) ld.undoSetLocked(v.Locked);
  if (bits & 0x100) ld.undoSetEffectTone(v.EffectPattern);
  // The layer takes a copy of its own: the caller's pattern stays the caller's.
  if (bits & 0x200) ld.undoExchangeTone(CUndoHeld::own(copies.tone.release()));
}

// The layer rebuilt at its new place: moved to (X, Y) or cut to the paper there.
std::unique_ptr<CLayerData> placedLayer(SDocFacets& d, CLayerData& ld, const SLayerOptionFields& v,
                                        uint32_t bits) {
  const sSize paper = d.paper.PaperSize();
  const int32_t dx = -(int32_t(v.X) - ld.ViewPos.x), dy = -(int32_t(v.Y) - ld.ViewPos.y);
  if (bits & 0x40) {
    // As for the moved copy: a failure no block warning told of is memory, said by the
    // command's guard.
    const CCountingNotice told;
    auto nl = makeCutOutsideLayer(ld, paper, -dx, -dy);
    if (!nl && told.count() == 0) throw std::bad_alloc();
    return nl;
  }
  sRect moved = layerRect(ld);
  offsetRect(moved, dx, dy);
  sRect all{0, 0, paper.x, paper.y};
  unionRect(all, moved);
  if (int64_t(all.x1) - all.x0 > 32767 || int64_t(all.y1) - all.y0 > 32767) return nullptr;
  const TPoint nvp{-all.x0, -all.y0};
  return movedCopy(ld, {all.x1 - all.x0, all.y1 - all.y0}, d.layers.FMaxPreviewSize, paper, nvp,
                   {nvp.x - ld.ViewPos.x + dx, nvp.y - ld.ViewPos.y + dy});
}

}  // namespace

std::unique_ptr<SLayerPropsUndo> SLayerPropsUndo::of(IUndoLayer& layer, uint32_t bits, bool withTitle) {
  auto u = std::make_unique<SLayerPropsUndo>();
  u->bits = bits;
  if (bits & udpMode) u->mode = layer.undoMode();
  if (bits & udpOpacity) u->opacity = layer.undoOpacity();
  if (bits & udpDither) {
    u->ditherOn = layer.undoDitherEnable();
    u->dither = layer.undoDither();
  }
  if (bits & udpSheetColor) layer.undoSheetColor(u->sheetKind, u->sheetColor);
  if (bits & udpLock) u->locked = layer.undoLocked();
  if (bits & udpEffectTone) u->effectTone = layer.undoEffectTone();
  if (bits & udpTone) u->tone = layer.undoCopyTone();
  if (withTitle) u->title = layer.undoTitle();
  return u;
}

bool SLayerPropsUndo::exchange(SUndoUnitTarget& t) {
  IUndoLayer* l = t.layer;
  if (!l) return false;
  // The title is the one value whose trade needs memory: it goes first, the layer's
  // present one taken before the kept one is set, so that running out of memory changes
  // nothing. The values after it are traded in place.
  if (title) {
    std::u16string now = l->undoTitle();
    l->undoSetTitle(*title);
    *title = std::move(now);
  }
  if (bits & udpMode) {
    const TLayerMode m = l->undoMode();
    if (t.layers) t.layers->undoSetLayerMode(l->undoIndex(), mode);
    mode = m;
  }
  if (bits & udpOpacity) {
    const uint8_t o = l->undoOpacity();
    l->undoSetOpacity(opacity);
    opacity = o;
  }
  if (bits & udpDither) {
    const bool on = l->undoDitherEnable();
    const uint8_t dd = l->undoDither();
    l->undoSetDither(ditherOn, dither);
    ditherOn = on;
    dither = dd;
  }
  if (bits & udpSheetColor) {
    int32_t kind;
    uint32_t color;
    l->undoSheetColor(kind, color);
    l->undoSetSheetColor(sheetKind, sheetColor);
    sheetKind = kind;
    sheetColor = color;
  }
  if (bits & udpLock) {
    const bool k = l->undoLocked();
    l->undoSetLocked(locked);
    locked = k;
  }
  if (bits & udpEffectTone) {
    const bool e = l->undoEffectTone();
    l->undoSetEffectTone(effectTone);
    effectTone = e;
  }
  if (bits & udpTone) tone = l->undoExchangeTone(std::move(tone));
  return true;
}

bool CLayerPropertiesUnit::record(CEventRecorder& rec, uint16_t layer, const SLayerProperties& props,
                                  uint16_t mask) {
  if (!rec.isRecording()) return true;
  const bool withName = (mask & 0x001) != 0, withPattern = (mask & 0x200) != 0;
  if (withPattern && !props.pattern) return false;
  const std::vector<uint8_t> t = withName ? packetText(props.name) : std::vector<uint8_t>();
  if (t.size() > 0xFFFF) return false;
  const SEvLayerProperties r{layer,
                             mask,
                             props.crop,
                             props.layerMode,
                             props.opaque,
                             props.dither,
                             props.ditherDensity,
                             props.sheetColor,
                             props.customSheetColor,
                             props.x,
                             props.y,
                             uint16_t(t.size()),
                             props.locked,
                             props.effectPattern};
  // Recordings hold this packet with no status in front of it.
  if (!withPattern) return rec.pushPacket(nullptr, kGroup, kCode, &r, sizeof r, t.data(), uint32_t(t.size()));
  // A new pattern is stored whole after the packet and ends the event.
  std::vector<uint8_t> tone, packed;
  if (!makeToneRecord(*props.pattern, tone, packed)) return false;
  return rec.pushPacketWithStatus(kGroup, kCode, &r, sizeof r, t.data(), uint32_t(t.size()), kStLayerPattern, tone,
                                  packed);
}

bool CLayerPropertiesUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer) || !values || !name) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  const SLayerOptionFields& v = *values;
  const uint32_t b = bits & 0x3FFu;
  // A new tone is recorded whole with the event; without one there is nothing to apply.
  SToneImage tone;
  if ((b & 0x200) && (!v.Pattern || !TPaper::toneImageOf(*v.Pattern, tone))) return false;
  d.updateRect = layerRect(*ld);
  SLayerProperties ev;
  ev.crop = v.Crop;
  ev.layerMode = v.LayerMode;
  ev.opaque = v.Opaque;
  ev.dither = v.Dither;
  ev.ditherDensity = v.DitherDensity;
  ev.sheetColor = uint8_t(v.SheetColor.SheetColor);
  ev.customSheetColor = v.SheetColor.CustomSheetColor;
  ev.x = v.X;
  ev.y = v.Y;
  ev.locked = v.Locked;
  ev.effectPattern = v.EffectPattern;
  ev.name = *name;
  if (b & 0x200) ev.pattern = &tone;
  auto record = [&] { return CLayerPropertiesUnit::record(*d.recorder, uint16_t(layer), ev, uint16_t(b)); };
  const bool place = (b & 0x60) != 0 && ld->layerType() == ltRaster && ld->imageTC;
  SOptionCopies copies = optionCopies(v, *name, b);
  if (!place) {
    // The record reads the values it keeps, so it goes in before the change.
    if (undo && !d.recordAndPush(
                    record,
                    [&] {
                      return d.undo->pushUnit(ld, udcnValueLayerProperties,
                                              SLayerPropsUndo::of(*ld, b & 0x39E, true), d.editMode);
                    },
                    [] {}))
      return false;
    applyLayerOptions(d.layers, layer, *ld, v, copies, b);
  } else {
    std::unique_ptr<CLayerData> nl = placedLayer(d, *ld, v, b);
    if (!nl) return false;
    CLayerData* fresh = nl.get();
    std::unique_ptr<CLayerData> old = d.layers.replaceLayerData(layer, std::move(nl));
    if (!old) return false;
    SLayerReplacedUndo* kept = nullptr;
    bool ok = false;
    try {
      applyLayerOptions(d.layers, layer, *fresh, v, copies, b);
      ok = recordPlaced(d, undo, record, fresh, old, kept);
    } catch (...) {
      // Put back unless the record's own take-back already did (it takes the old layer).
      if (old) d.layers.replaceLayerData(layer, std::move(old));
      throw;
    }
    if (!ok) return false;
    if (kept) kept->held = std::move(old);
    ld = fresh;
    unionRect(d.updateRect, layerRect(*ld));
  }
  d.layers.renumberIndex();
  // The options stand with their event and undo record: a working copy that cannot be
  // loaded now is marked stale, so that the next command loads it.
  TFlowImage* flow = d.flow();
  try {
    if (!d.paper.SetFlow(flow, d.paper.ActiveLayer(), (b & 0x60) != 0) && flow && (b & 0x60))
      flow->setImageType(fitEmpty);
  } catch (const std::bad_alloc&) {
    if (flow) flow->setImageType(fitEmpty);
  }
  return true;
}

bool CLayerPropertiesUnit::recordPlaced(SDocFacets& d, bool undo, const std::function<bool()>& record,
                                        CLayerData* fresh, std::unique_ptr<CLayerData>& old,
                                        SLayerReplacedUndo*& kept) const {
  return !undo || d.recordAndPush(
                      record,
                      [&] {
                        auto u = std::make_unique<SLayerReplacedUndo>();
                        u->layerId = fresh->uniqueID;
                        kept = u.get();
                        return d.undo->pushUnit(fresh, udcnComplexReplaceLayer, std::move(u), d.editMode,
                                                undorec::wholeBox(fresh));
                      },
                      [&] { d.layers.replaceLayerData(layer, std::move(old)); });
}

SPlayOutcome CLayerPropertiesUnit::play(TPaper& paper, const SPacketView& r) {
  const auto p = r.as<SEvLayerProperties>();
  if (p.nameLen % 2) return SPlayOutcome::bad("odd UTF-16 name");
  const uint16_t n = p.nameLen;
  if (!r.has(sizeof p, n)) return SPlayOutcome::shortRecord();
  if (p.blendMode >= LM_COUNT) return SPlayOutcome::bad("no such blend mode");
  if (p.sheetColor > lscCustomRGB) return SPlayOutcome::bad("no such sheet colour");
  SLayerOptionFields v;
  if (p.mask & 0x200) {
    // The pattern's record follows in the same event; the player reads it and reports
    // what is wrong with it.
    IUnitPlayer* player = unitPlayer(paper);
    if (!player) return SPlayOutcome::bad("layer property without its pattern");
    if (!player->layerPatternAfter(v.Pattern)) return SPlayOutcome::reported();
  }
  v.X = p.x;
  v.Y = p.y;
  v.Crop = p.crop != 0;
  v.LayerMode = TLayerMode(p.blendMode);
  v.Opaque = p.opacity;
  v.Dither = p.dither != 0;
  v.DitherDensity = p.ditherDensity;
  v.SheetColor.SheetColor = TLayerSheetColor(p.sheetColor);
  v.SheetColor.CustomSheetColor = p.customSheetColor;
  v.Locked = p.locked != 0;
  v.EffectPattern = p.effectPattern != 0;
  std::u16string name;
  for (size_t i = 0; i + 1 < n; i += 2) {
    const char16_t ch = char16_t(r.u16(sizeof p + i));
    if (!ch) break;
    name.push_back(ch);
  }
  TPaper::TLayerOptionValue o;
  static_cast<SLayerOptionFields&>(o) = std::move(v);
  o.Name = std::move(name);
  return SPlayOutcome::result(paper.eventLayerProperty(p.index, &o, p.mask, false), "eventLayerProperty",
                              kUnitRefresh);
}

}  // namespace zv
