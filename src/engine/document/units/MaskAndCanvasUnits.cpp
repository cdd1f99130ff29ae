/*
 * Switches a layer mask's link and enabled state and sets the paper colour, each as a command that
 * can be recorded, undone and replayed. A run with undo set first hands the packet write and the
 * undo push to recordAndPush, and changes the document only if that succeeds; without undo it
 * applies the change directly. Replay unpacks the packet and calls the paper's own event method.
 * Each undo record holds one value and trades it with the current one, so the same exchange serves
 * undo and redo.
 */
#include "document/units/MaskAndCanvasUnits.h"

#include <memory>

#include "document/Paper.h"
#include "events/evntRecorder.h"

namespace zv {

namespace {

bool writeMaskValue(SDocFacets& d, uint8_t code, int32_t layer, bool value) {
  const SEvMaskValue r{uint16_t(layer), uint16_t(value), 0};
  return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerMask, code, &r, sizeof r);
}

// What a layer's mask covers on the paper.
sRect maskedContentOnPaper(const CLayerData& l) {
  // Subtracting ViewPos turns layer coordinates into paper ones: with ViewPos.x at -30, a left
  // edge of 10 lands at 40. The shift is made only when findRect reports a rectangle.
  sRect r{0, 0, 0, 0};
  if (l.findRect(r)) offsetRect(r, -l.ViewPos.x, -l.ViewPos.y);
  return r;
}

}  // namespace

// ---- mask link ----------------------------------------------------------------------------------

bool CLayerMaskLinkUnit::run(SDocFacets& d, bool undo) const {
  // The index must be checked before getLayer, as the pointer is used below without a null test.
  if (!d.paper.isIndexValid(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (undo && !d.recordAndPush([&] { return writeMaskValue(d, kCode, layer, link); },
                               [&] {
                                 // The record is built before writeLinkMask, so it holds the old
                                 // state. Only the low seven bits are kept: 0x81 is stored as
                                 // 0x01.
                                 return d.undo->pushUnit(ld, udcnValueLayerLinkMask,
                                                         std::make_unique<Undo>(ld->undoLinkMask() & 0x7F),
                                                         d.editMode);
                               }))
    return false;
  ld->writeLinkMask(link);
  return true;
}

SPlayOutcome CLayerMaskLinkUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvMaskValue>();
  return SPlayOutcome::result(paper.EventLayerMaskLink(v.index, v.value != 0, false), "EventLayerMaskLink",
                              kUnitLayerWin);
}

bool CLayerMaskLinkUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  const uint8_t now = t.layer->undoLinkMask();
  t.layer->undoSetLinkMask(link);
  link = now;
  return true;
}

// ---- mask enabled -------------------------------------------------------------------------------

bool CLayerMaskEnableUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer) || !d.layers.getLayer(layer)->HasLayerMask()) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  const bool was = ld->readLayerMaskData().Enabled;
  // Setting the state it already has returns false before anything is recorded, so no empty undo
  // step arises.
  if (was == enable) return false;
  // Set before the push, because the undo record takes its box from this rectangle.
  d.updateRect = maskedContentOnPaper(*ld);
  if (undo && !d.recordAndPush([&] { return writeMaskValue(d, kCode, layer, enable); },
                               [&] {
                                 return d.undo->pushUnit(ld, udcnComplexSwitchLayerMaskEnabled,
                                                         std::make_unique<Undo>(was), d.editMode,
                                                         rectToBox(d.updateRect));
                               }))
    return false;
  ld->SetLayerMaskEnabled(enable);
  return true;
}

SPlayOutcome CLayerMaskEnableUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvMaskValue>();
  return SPlayOutcome::result(paper.EventLayerMaskEnable(v.index, v.value != 0, false),
                              "EventLayerMaskEnable", kUnitLayerWin);
}

bool CLayerMaskEnableUnit::Undo::exchange(SUndoUnitTarget& t) {
  // The cast also yields null for a null layer, so one test covers no layer and a layer of another
  // type. A refused exchange leaves the record's value as it was.
  auto* ld = dynamic_cast<CLayerData*>(t.layer);
  if (!ld || !ld->HasLayerMask()) return false;
  const bool now = ld->readLayerMaskData().Enabled;
  ld->SetLayerMaskEnabled(enabled);
  enabled = now;
  ld->UpdateMaskMipmapCaches();
  ld->UpdateMaskPreview();
  return true;
}

// ---- paper colour -------------------------------------------------------------------------------

bool CPaperColorUnit::run(SDocFacets& d, bool undo) const {
  // Written before the change, as the status it follows has always read the old colour.
  if (undo && !d.recordAndPush(
                  [&] {
                    return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &color,
                                                  sizeof color);
                  },
                  [&] {
                    // With no active layer the push fails, and the colour stays unchanged.
                    CLayerData* active = d.paper.getActiveLayerData();
                    return active && d.undo->pushUnit(active, udcnValuePaperColor,
                                                      std::make_unique<Undo>(d.paper.undoPaperColor()),
                                                      d.editMode);
                  }))
    return false;
  d.paper.undoSetPaperColor(color);
  // The colour affects the whole paper, so an 800 x 600 paper gives {0, 0, 800, 600}.
  d.updateRect = {0, 0, d.paper.PaperSize().x, d.paper.PaperSize().y};
  return true;
}

SPlayOutcome CPaperColorUnit::play(TPaper& paper, const SPacketView& r) {
  paper.EventEditPC(r.as<uint32_t>(), false);
  return SPlayOutcome::ok(0);
}

bool CPaperColorUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.paper) return false;
  const uint32_t now = t.paper->undoPaperColor();
  t.paper->undoSetPaperColor(color);
  color = now;
  return true;
}

}  // namespace zv
