/*
 * Carries out, records and replays changes to one attribute of one layer. A run refuses a bad
 * index, then writes a packet and pushes an undo record before it touches the layer, so that a
 * failure leaves the layer as it was; the transparency lock and the rename change the layer first
 * and carry their own way back. The undo records hold a single earlier state and trade it with the
 * layer's, which lets one object serve undo and redo in turn. In replay, the attribute packets
 * share one function that compares the whole packet with the layer, while the name has its own
 * player.
 */
#include "document/units/LayerPropertyUnits.h"

#include <algorithm>
#include <memory>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/units/unitPackets.h"

namespace zv {

// ---- the short attribute packets ------------------------------------------------------------

namespace {

// The layer's attributes as the packet stores them, with one value changed.
template <class Change>
bool recordLayerAttribute(CEventRecorder& rec, const TPaper& paper, int32_t layer, uint8_t code,
                          Change change) {
  // The packet starts from the layer's present attributes, not from zeros: a replay applies
  // whatever differs, so a field left blank would be played as a change of its own. The index is
  // written after the fetch, and change comes last so that its value stands.
  SEvLayerAttrShort a{};
  if (!paper.layerAttributes(uint16_t(layer), a)) return false;
  a.index = uint16_t(layer);
  change(a);
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &a, sizeof a);
}

// Sets or clears one bit and keeps the others. With flags 7 and bit 2, off gives 5; with flags 5
// and bit 2, on gives 7 again.
uint16_t withFlag(uint16_t flags, uint16_t bit, bool on) {
  return uint16_t(on ? (flags | bit) : (flags & ~uint32_t(bit)));
}

}  // namespace

// Every refusal comes before the first change, so a rejected packet leaves the layer untouched.
// After that each attribute is compared with the layer's and applied only when it differs.
SPlayOutcome playLayerAttributePacket(TPaper& p, const SPacketView& r, bool extended) {
  const auto a = r.as<SEvLayerAttrEx>();
  const int32_t idx = a.base.index;
  CLayerData* ld = p.isIndexValid(idx) ? p.getLayerData(idx) : nullptr;
  if (!ld) return SPlayOutcome::bad("no such layer");
  const uint8_t mode = a.base.blendMode, opacity = a.base.opacity;
  const uint16_t f = a.base.flags;
  if (mode >= LM_COUNT) return SPlayOutcome::bad("no such blend mode", kUnitRefresh);
  // A layer's kind decides how the list pairs its sets; a record cannot change it.
  if (extended && a.layerType != uint8_t(ld->layerType()))
    return SPlayOutcome::bad("layer type differs", kUnitRefresh);
  if (mode != uint8_t(ld->GetMode())) p.EventLayerMode(idx, TLayerMode(mode), false);
  if (opacity != ld->Opacity()) p.EventLayerTrans(idx, opacity, false);
  if (((f & 1) != 0) != ld->Visible()) p.EventLayerVisible(idx, (f & 1) != 0, false);
  // This call takes no target state, it switches the clipping; without the comparison a packet
  // that agrees with the layer would turn it the wrong way.
  if (((f & 4) != 0) != ld->isClipped()) p.eventLayerClipping(idx, false);
  if (((f & 2) != 0) != ld->MaskProtected()) p.eventLayerMaskProtected(idx, (f & 2) != 0, false);
  if (extended) {
    // The density too: a change of it alone, dither on or off, is what the painter saw.
    if (((f & 16) != 0) != ld->undoDitherEnable() || a.ditherDensity != ld->Dither)
      p.eventLayerDither(idx, (f & 16) != 0, a.ditherDensity, false);
    // Put back even when neither dither value differed, and after the dither change, so that the
    // recorded generator state is the one that remains.
    ld->setDitherState(a.ditherValue);
  }
  return SPlayOutcome::ok(kUnitRefresh);
}

// ---- blend mode ---------------------------------------------------------------------------------

bool CLayerModeUnit::run(SDocFacets& d, bool undo) const {
  // The cast to unsigned lets one comparison refuse negative values as well as those past the last
  // mode.
  if (!d.paper.isIndexValid(layer) || uint32_t(mode) >= uint32_t(LM_COUNT)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (ld->GetMode() == mode) return false;
  // A set switching to or from pass-through changes what its clipped neighbours clip to.
  const bool ptSwitch =
      ld->layerType() == ltSetEnd && ((mode == LM_PASSTHROUGH) != (ld->GetMode() == LM_PASSTHROUGH));
  if (undo && !d.recordAndPush([&] { return record(*d.recorder, d.paper); },
                               [&] {
                                 // The record takes the mode the layer has now, since the layer is
                                 // changed only once both the packet and the record are accepted.
                                 // It keeps the low seven bits, as exchange does when it reads the
                                 // mode back.
                                 return d.undo->pushUnit(
                                     ld, udcnValueLayerMode,
                                     std::make_unique<Undo>(TLayerMode(ld->undoMode() & 0x7F)), d.editMode);
                               }))
    return false;
  d.layers.SetLayerMode(layer, mode);
  d.updateRect = layerRect(*ld);
  // The switch was worked out before the mode was set, as the old mode can no longer be read here.
  // any starts true because updateRect already holds the layer's own area, to which the clipped
  // neighbours are added.
  if (ptSwitch) {
    bool any = true;
    d.paper.addClippedAbove(layer, d.updateRect, any);
  }
  return true;
}

bool CLayerModeUnit::record(CEventRecorder& rec, const TPaper& paper) const {
  return recordLayerAttribute(rec, paper, layer, kCode,
                              [this](SEvLayerAttrShort& a) { a.blendMode = uint8_t(mode); });
}

// Reads the present mode, sets the kept one, then keeps the present one for the next call. The
// mode is set through the layer list, so this record needs the list as well as the layer.
bool CLayerModeUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer || !t.layers) return false;
  const TLayerMode now = TLayerMode(t.layer->undoMode() & 0x7F);
  t.layers->undoSetLayerMode(t.layer->undoIndex(), mode);
  mode = now;
  return true;
}

// ---- opacity ------------------------------------------------------------------------------------

bool CLayerOpacityUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (ld->Opacity() == opacity) return false;
  // A negative count is treated as no members. A count above zero selects both the group kind of
  // undo record and the area of the whole group for the redraw.
  const int32_t members = std::max(d.layers.countGroupMember(layer, true), 0);
  if (undo && !d.recordAndPush([&] { return record(*d.recorder, d.paper); },
                               [&] {
                                 return d.undo->pushUnit(
                                     ld, members > 0 ? udcnValueLayerGroupTrans : udcnValueLayerTrans,
                                     std::make_unique<Undo>(ld->Opacity()), d.editMode);
                               }))
    return false;
  ld->setOpacity(opacity);
  if (members > 0)
    d.paper.calcLayerGroupRect(layer, d.updateRect);
  else
    d.updateRect = layerRect(*ld);
  return true;
}

bool CLayerOpacityUnit::record(CEventRecorder& rec, const TPaper& paper) const {
  return recordLayerAttribute(rec, paper, layer, kCode,
                              [this](SEvLayerAttrShort& a) { a.opacity = opacity; });
}

// Changing 255 to 128 leaves 255 in the record; undo sets 255 and keeps 128, and redo sets 128 and
// keeps 255 again.
bool CLayerOpacityUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  const uint8_t now = t.layer->undoOpacity();
  t.layer->undoSetOpacity(opacity);
  opacity = now;
  return true;
}

// ---- visibility ---------------------------------------------------------------------------------

bool CLayerVisibleUnit::run(SDocFacets& d, bool undo) const {
  // The index is tested first, so the layer is not fetched for an index that does not exist.
  // Asking for the state the layer already has returns false and leaves no packet or undo record.
  if (!d.paper.isIndexValid(layer) || d.layers.getLayer(layer)->Visible() == visible) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (undo && !d.recordAndPush([&] { return record(*d.recorder, d.paper); },
                               [&] {
                                 return d.undo->pushUnit(ld, udcnValueLayerVisible,
                                                         std::make_unique<Undo>(ld->Visible()), d.editMode);
                               }))
    return false;
  d.layers.SetLayerVisible(layer, visible);
  d.updateRect = layerRect(*ld);
  return true;
}

bool CLayerVisibleUnit::record(CEventRecorder& rec, const TPaper& paper) const {
  return recordLayerAttribute(rec, paper, layer, kCode,
                              [this](SEvLayerAttrShort& a) { a.flags = withFlag(a.flags, 1, visible); });
}

bool CLayerVisibleUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  const bool now = t.layer->undoVisible();
  t.layer->undoSetVisible(visible);
  visible = now;
  return true;
}

// ---- transparency lock --------------------------------------------------------------------------

bool CLayerLockAlphaUnit::run(SDocFacets& d, bool undo) const {
  const int32_t idx = layer < 0 ? d.paper.ActiveLayer() : layer;
  if (!d.layers.chkIndex(idx)) return false;
  CLayerData* ld = d.layers.getLayer(idx);
  const bool was = ld->MaskProtected();
  // toggle inverts the present lock, while on and off set it outright. Setting the state the layer
  // already has is not refused here: it is applied and recorded like a change.
  const bool locked = set == toggle ? !was : set == on;
  // Layer, active stroke and layer view are brought into line together. The same function makes
  // the change and takes it back, so the stroke cannot be left with a lock that differs from the
  // layer's.
  auto apply = [&](bool l) {
    ld->setMaskProtected(l);
    if (TStroke* s = d.paper.getActiveStroke()) s->switchMaskProtection(l, true);
    d.paper.getOwnerDW()->updateLayerView();
  };
  apply(locked);
  // Written after the change: the pen status it follows reads the switched stroke.
  if (undo && !d.recordAndPush(
                  [&] { return CLayerLockAlphaUnit{idx, locked ? on : off}.record(*d.recorder, d.paper, locked); },
                  [&] {
                    // The earlier state comes from was, because the layer already carries the new
                    // lock at this point.
                    return d.undo->pushUnit(ld, udcnValueLayerMaskProtected, std::make_unique<Undo>(was),
                                            d.editMode);
                  },
                  [&] { apply(was); }))
    return false;
  return true;
}

// The layer index is narrowed to 16 bits for the packet, where -1 would become 65535. That is why
// run calls this on a unit built with the resolved index and not on itself.
bool CLayerLockAlphaUnit::record(CEventRecorder& rec, const TPaper& paper, bool locked) const {
  return recordLayerAttribute(rec, paper, layer, kCode,
                              [locked](SEvLayerAttrShort& a) { a.flags = withFlag(a.flags, 2, locked); });
}

bool CLayerLockAlphaUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  const bool now = t.layer->undoLockTransparent();
  t.layer->undoSetLockTransparent(locked);
  locked = now;
  return true;
}

// ---- clipping -----------------------------------------------------------------------------------

bool CLayerClippingUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  // The command has no target state, so there is no unchanged case to refuse: each run inverts the
  // clipping. The new state is fixed here, before the packet and the layer both use it.
  const bool clip = !ld->isClipped();
  if (undo && !d.recordAndPush([&] { return record(*d.recorder, d.paper, clip); },
                               [&] {
                                 return d.undo->pushUnit(ld, udcnValueLayerClipping,
                                                         std::make_unique<Undo>(ld->isClipped()), d.editMode);
                               }))
    return false;
  ld->ChangeUnderLyrClip(clip);
  d.updateRect = layerRect(*ld);
  return true;
}

// Both the packet's code and its flag follow the new state, since the layer itself still has the
// old one when this is called.
bool CLayerClippingUnit::record(CEventRecorder& rec, const TPaper& paper, bool clip) const {
  return recordLayerAttribute(rec, paper, layer, clip ? kCodeOn : kCodeOff,
                              [clip](SEvLayerAttrShort& a) { a.flags = withFlag(a.flags, 4, clip); });
}

bool CLayerClippingUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  const bool now = t.layer->undoClipped();
  t.layer->undoChangeClip(clipped);
  clipped = now;
  return true;
}

// ---- dither -------------------------------------------------------------------------------------

bool CLayerDitherUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  // Both values must match to count as unchanged: a new density with dither off is still a change
  // worth a packet and an undo record.
  if (ld->ditherEnable == enabled && ld->Dither == density) return false;
  // Read before anything is written, so the packet holds the generator state from before the
  // change. The undo record does not keep it; it restores only the switch and the density.
  const uint32_t state = ld->dizRand.seed;
  if (undo && !d.recordAndPush([&] { return record(*d.recorder, d.paper, state); },
                               [&] {
                                 return d.undo->pushUnit(
                                     ld, udcnValueLayerDither,
                                     std::make_unique<Undo>(ld->undoDitherEnable(), ld->undoDither()),
                                     d.editMode);
                               }))
    return false;
  ld->ditherEnable = enabled;
  ld->Dither = density;
  d.updateRect = layerRect(*ld);
  return true;
}

// Uses the extended attributes, because the short form has no place for density and generator
// state. The switch itself is bit 16 of the flags.
bool CLayerDitherUnit::record(CEventRecorder& rec, const TPaper& paper, uint32_t generatorState) const {
  SEvLayerAttrEx a{};
  if (!paper.layerAttributesEx(uint16_t(layer), a)) return false;
  a.base.index = uint16_t(layer);
  a.base.flags = withFlag(a.base.flags, 16, enabled);
  a.ditherDensity = density;
  a.ditherValue = generatorState;
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &a, sizeof a);
}

// Both present values are read first, since the one setter overwrites them together.
bool CLayerDitherUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  const bool nowOn = t.layer->undoDitherEnable();
  const uint8_t nowDensity = t.layer->undoDither();
  t.layer->undoSetDither(enabled, density);
  enabled = nowOn;
  density = nowDensity;
  return true;
}

// ---- name ---------------------------------------------------------------------------------------

bool CLayerNameUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  // The copies are made before anything changes; the titles then trade places without
  // needing memory, so a rename taken back cannot fail.
  std::string other = name;
  std::u16string wasTitle = ld->undoTitle();
  const SActiveEntry active = SActiveEntry::of(d);
  // After the swap the layer has the new title and other holds the old one, so swapping once more
  // is the whole way back. wasTitle is a separate copy for the undo record, which may be moved
  // away without harm to takeBack.
  ld->title.swap(other);
  auto takeBack = [&] {
    ld->title.swap(other);
    active.restore(d, flow);
  };
  // Written after the change: the status it follows names the layer now active. A rename
  // the recording cannot hold, or that runs out of memory on the way, is taken back whole.
  bool recorded = true;
  try {
    d.paper.EventLayerActive(flow, layer, emLayerImage);
    // Without undo the rename and the new active layer stand, and the history is left alone.
    if (!undo) return true;
    // Having no recorder counts as recorded; only a recorder that refuses the packet leads to the
    // rename being taken back.
    recorded = !d.recorder || d.recordWhole([&] { return record(*d.recorder); });
  } catch (...) {
    takeBack();
    throw;
  }
  if (!recorded) {
    takeBack();
    return false;
  }
  // A rename whose undo record cannot be kept still stands, and the history before it,
  // which no longer leads to this state, is dropped (the recording's with it).
  bool pushed = false;
  try {
    // With no undo list pushed stays false, just as after a refused push, and the history is
    // disposed of below.
    pushed = d.undo &&
             d.undo->pushUnit(ld, udcnValueLayerName, std::make_unique<Undo>(std::move(wasTitle)), d.editMode);
  } catch (const std::bad_alloc&) {
    // The record itself found no memory (a refused push has said so already): the
    // painter hears why the history goes.
    d.paper.err_memHandler();
    pushed = false;
  }
  if (!pushed) d.paper.disposeUndoAll();
  return true;
}

bool CLayerNameUnit::record(CEventRecorder& rec) const {
  return recordNamePacket(rec, kGroup, kCode, uint16_t(layer), titleToUtf16(name));
}

SPlayOutcome CLayerNameUnit::play(TPaper& paper, const SPacketView& r, bool wide) {
  const uint16_t n = r.as<SEvIndexPair>().value;
  // The length counts bytes, so a wide name needs an even one: 10 bytes are five UTF-16 units. The
  // length is then checked against the packet before any text is read.
  if (wide && n % 2) return SPlayOutcome::bad("odd UTF-16 name");
  if (!r.has(sizeof(SEvIndexPair), n)) return SPlayOutcome::shortRecord();
  const int32_t idx = r.as<SEvIndexPair>().index;
  return SPlayOutcome::result(
      paper.eventLayerName(paper.FlowImage(), idx, r.text(sizeof(SEvIndexPair), n, wide), false),
      "eventLayerName");
}

// The present title is copied out before the kept one overwrites it, and then moved into the
// record for the next exchange.
bool CLayerNameUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  std::u16string now = t.layer->undoTitle();
  t.layer->undoSetTitle(title);
  title = std::move(now);
  return true;
}

}  // namespace zv
