/*
 * Shows, hides and sets attributes on many layers at once, with packets for replay and undo
 * records that cover the whole list. The document-wide visibility commands push packet and record
 * first and change flags afterwards, so a refusal leaves nothing to repair. The commands on chosen
 * layers change them first, since the redraw area is gathered on the way, and pass a rollback
 * along with packet and record. Both kinds of undo record swap their stored values with the list's
 * current ones, so the same record undoes and redoes by turns. Play functions read a packet and
 * call the paper's event for it.
 */
#include "document/units/LayerListUnits.h"

#include <algorithm>
#include <memory>

#include "document/Paper.h"
#include "document/units/LayerPropertyUnits.h"
#include "document/units/chosenLayerList.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "pixels/exUtils.h"

namespace zv {

namespace {

// Index and value travel as 16 bits each; commands that need no value pass 0.
bool writeVisPacket(SDocFacets& d, uint8_t code, int32_t layer, uint16_t value) {
  const SEvIndexPair r{uint16_t(layer), value};
  return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, code, &r, sizeof r);
}

// The undo record of a document visibility command: every layer's flag as it is now.
bool pushVisUndo(SDocFacets& d, udCmdName cn, int32_t layer) {
  auto u = std::make_unique<SLayerListVisibleUndo>();
  // Reserved first: a lack of memory then throws, and the command says why it stopped.
  u->shown.reserve(size_t(d.layers.getLayerCount()));
  if (!d.layers.makeVisBackup(u->shown)) return false;
  u->count = d.layers.getLayerCount();
  // The layer is used without a null test, so callers check the index before they come here.
  CLayerData* ld = d.layers.getLayer(layer);
  const sSize s = ld->imageSize();
  return d.undo->pushUnit(ld, cn, std::move(u), d.editMode, sBox{0, 0, s.x, s.y});
}

}  // namespace

bool SLayerListVisibleUndo::exchange(SUndoUnitTarget& t) {
  if (!t.layer || !t.layers) return false;
  // The smallest of the three counts bounds both passes, so neither the list nor the stored flags
  // are read past their end; entries beyond it keep their flags.
  const int32_t n = std::min({count, t.layers->undoLayerCount(), int32_t(shown.size())});
  // Every old flag is read before any is written: the setter of a set entry writes its
  // pair too, which a swap in one pass would then read as its old value.
  std::vector<uint8_t> was(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) was[size_t(i)] = t.layers->undoLayerAt(i)->undoVisible() ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    IUndoLayer* l = t.layers->undoLayerAt(i);
    // The begin entry of a set is left out because writing its partner sets it as well; its old
    // flag is still read and stored.
    if (l->undoKind() == eUndoLayerKind::setBegin) continue;
    l->undoSetVisible(shown[size_t(i)] != 0);
  }
  // The flags just replaced become the stored ones, which turns the record round for the next
  // call.
  std::copy(was.begin(), was.end(), shown.begin());
  return true;
}

// ---- the document's visibility commands -------------------------------------------------------

bool CLayerVisAllUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer)) return false;
  const int32_t shown = d.layers.getVisibleCount(), n = d.layers.getLayerCount();
  const CEventRecorder* rec = d.paper.getEventRecorder();
  // Recordings before version 37 never showed the last hidden layer this way.
  const bool oldFile = rec && rec->getFileVersion() < 37;
  // Showing needs at least one hidden layer, hiding at least one shown. With 5 layers of which 4
  // are shown, 4 < 5 lets the last one be shown, while under an old recording the limit is 4 and
  // the command is refused, so playback ends in the state it was recorded with.
  const bool allowed = visible ? shown < (oldFile ? n - 1 : n) : shown > 0;
  if (!allowed) return false;
  // Must come before visAll: the undo record copies the flags as they are at this moment.
  if (undo && !d.recordAndPush([&] { return writeVisPacket(d, kCode, layer, visible ? 1 : 0); },
                               [&] { return pushVisUndo(d, udcnComplexVisAllLayer, layer); }))
    return false;
  d.layers.visAll(visible);
  d.updateRect = {0, 0, d.paper.PaperSize().x, d.paper.PaperSize().y};
  return true;
}

SPlayOutcome CLayerVisAllUnit::play(TPaper& paper, const SPacketView& r) {
  const auto a = r.as<SEvIndexPair>();
  return SPlayOutcome::result(paper.eventLayerVisAll(a.index, a.value != 0, false), "eventLayerVisAll",
                              kUnitDocument);
}

bool CLayerVisOnlyUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer)) return false;
  const CLayerData* act = d.paper.getActiveLayerData();
  // The extended form has its own count, its own packet code and its own list method; the three
  // must be chosen together.
  const int32_t shown = extended ? d.layers.getVisibleCountEx() : d.layers.getVisibleCount();
  // Refused when no more than one layer counts as shown and the active layer is visible. If the
  // active layer is hidden, the command goes ahead even with a count of 0 or 1.
  if (shown <= 1 && act && act->Visible()) return false;
  if (undo && !d.recordAndPush(
                  [&] { return writeVisPacket(d, commandCodeOf<CLayerVisOnlyUnit>(extended), layer, 0); },
                  [&] { return pushVisUndo(d, udcnComplexVisOnlyLayer, layer); }))
    return false;
  if (extended)
    d.layers.visOnlyEx(layer);
  else
    d.layers.visOnly(layer);
  d.updateRect = {0, 0, d.paper.PaperSize().x, d.paper.PaperSize().y};
  return true;
}

// The packet holds only the index; which of the two forms to run comes in from the caller, since
// the packet code decided it.
SPlayOutcome CLayerVisOnlyUnit::play(TPaper& paper, const SPacketView& r, bool extended) {
  const int32_t idx = r.as<SEvIndexPair>().index;
  if (extended)
    return SPlayOutcome::result(paper.eventLayerVisOnlyEx(idx, false), "eventLayerVisOnlyEx", kUnitDocument);
  return SPlayOutcome::result(paper.eventLayerVisOnly(idx, false), "eventLayerVisOnly", kUnitDocument);
}

bool CLayerVisFlipUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer)) return false;
  // The record stores the flags themselves rather than relying on a second flip, so undo goes
  // through the same exchange as the other visibility commands.
  if (undo && !d.recordAndPush([&] { return writeVisPacket(d, kCode, layer, 0); },
                               [&] { return pushVisUndo(d, udcnComplexVisFlipLayer, layer); }))
    return false;
  d.layers.visFlip();
  d.updateRect = {0, 0, d.paper.PaperSize().x, d.paper.PaperSize().y};
  return true;
}

SPlayOutcome CLayerVisFlipUnit::play(TPaper& paper, const SPacketView& r) {
  paper.eventLayerVisFlip(r.as<SEvIndexPair>().index, false);  // nothing to flip is no failure
  return SPlayOutcome::ok(kUnitDocument);
}

// ---- a chosen set of layers shown or hidden ----------------------------------------------------

bool CLayersVisibleUnit::run(SDocFacets& d, bool undo) const {
  // Targets beyond the end of the list are ignored, and layers beyond the end of the targets are
  // left alone.
  const int32_t n = std::min<int32_t>(int32_t(targets.size()), d.layers.getLayerCount());
  // With undo the caller's backup has to cover every layer, since it becomes the record's stored
  // flags.
  if (undo && (!backup || int32_t(backup->size()) < d.layers.getLayerCount())) return false;
  // Everything the command needs memory for is made before a flag changes, so a lack of
  // it refuses the command with the layers as they were.
  std::vector<uint8_t> before;
  before.reserve(size_t(d.layers.getLayerCount()));
  if (!d.layers.makeVisBackup(before)) return false;
  std::vector<uint8_t> flags;
  std::unique_ptr<SLayerListVisibleUndo> u;
  if (undo) {
    flags.assign(targets.begin(), targets.begin() + n);
    u = std::make_unique<SLayerListVisibleUndo>();
    // The record takes the caller's backup, while the rollback below uses the flags read at the
    // start of this method; the two need not be equal.
    u->shown = *backup;
    u->count = d.layers.getLayerCount();
  }
  int32_t count = 0, last = -1;
  bool first = true;
  for (int32_t i = 0; i < n; ++i) {
    CLayerData* l = d.layers.getLayer(i);
    // A set's begin entry is never changed directly or counted, even when it is among the targets.
    if (!targets[size_t(i)] || l->layerType() == ltSetBegin) continue;
    l->setVisible(visible);
    sRect r;
    l->getLayerRect(r);
    if (first) {
      d.updateRect = r;
      first = false;
    } else {
      unionRect(d.updateRect, r);
    }
    ++count;
    last = i;
  }
  // With no layer touched the command reports failure, and there is nothing to undo or record.
  if (count == 0 || !undo) return count > 0;
  return d.recordAndPush(
      [&] {
        // A single layer is recorded as the one-layer command instead: targets 0, 1, 0 give count
        // 1 and last 1, so the packet names layer 1. More layers are written as one byte per list
        // entry, whose number must fit the 16-bit field.
        if (count == 1) return CLayerVisibleUnit{last, visible}.record(*d.recorder, d.paper);
        if (flags.size() > 0xFFFF) return false;
        const SEvLayersVisible h{uint16_t(visible), uint16_t(flags.size())};
        return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &h, sizeof h,
                                      flags.data(), uint32_t(flags.size()));
      },
      [&] {
        // The undo record is attached to the active layer, not to one of the targets; without an
        // active layer the command is refused and the rollback applies.
        CLayerData* active = d.paper.getActiveLayerData();
        if (!active ||
            !d.undo->pushUnit(active, udcnComplexVisible, std::move(u), d.editMode, rectToBox(d.updateRect)))
          return false;
        backup.reset();  // the record holds the flags now
        return true;
      },
      [&] {
        // Runs over every layer, not only the targets, so each flag read at the start is written
        // back.
        for (int32_t i = 0; i < int32_t(before.size()); ++i)
          d.layers.getLayer(i)->setVisible(before[size_t(i)] != 0);
      });
}

SPlayOutcome CLayersVisibleUnit::play(TPaper& paper, const SPacketView& r) {
  const auto h = r.as<SEvLayersVisible>();
  // The length is tested before the flags are copied: with a count of 5, five bytes must follow
  // the head.
  if (!r.has(sizeof h, h.count)) return SPlayOutcome::shortRecord();
  const std::vector<uint8_t> flags(r.b.begin() + sizeof h, r.b.begin() + sizeof h + h.count);
  // Replay makes no undo record, and run asks for a backup only when undo is wanted, so a null one
  // will do.
  std::unique_ptr<std::vector<uint8_t>> noBackup;
  paper.EventLayersVisible(h.visible != 0, flags, noBackup, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

// ---- one attribute of a list of layers ---------------------------------------------------------

namespace {

// Reads every attribute as one byte so that one vector can hold any of them: opacity as it is, the
// flags as 0 or 1. Clipping is the default case here, as in the three other switches on the
// attribute, so a new attribute needs its own case in each of them or it is handled as clipping.
uint8_t listAttributeOf(const IUndoLayer& l, SLayerListAttributeUndo::eAttribute a) {
  switch (a) {
    case SLayerListAttributeUndo::opacity:
      return l.undoOpacity();
    case SLayerListAttributeUndo::lockAlpha:
      return l.undoLockTransparent() ? 1 : 0;
    case SLayerListAttributeUndo::lockEdit:
      return l.undoLocked() ? 1 : 0;
    default:
      return l.undoClipped() ? 1 : 0;
  }
}

// The counterpart of listAttributeOf: a value read there and written here restores the attribute,
// which exchange and the rollback in run both depend on.
void setListAttribute(IUndoLayer& l, SLayerListAttributeUndo::eAttribute a, uint8_t v) {
  switch (a) {
    case SLayerListAttributeUndo::opacity:
      l.undoSetOpacity(v);
      break;
    case SLayerListAttributeUndo::lockAlpha:
      l.undoSetLockTransparent(v != 0);
      break;
    case SLayerListAttributeUndo::lockEdit:
      l.undoSetLocked(v != 0);
      break;
    default:
      l.undoChangeClip(v != 0);
  }
}

}  // namespace

bool SLayerListAttributeUndo::exchange(SUndoUnitTarget& t) {
  if (!t.layers) return false;
  // Every value is read before any is written: a set entry's setter writes its pair too.
  const int32_t n = std::min<int32_t>(t.layers->undoLayerCount(), int32_t(values.size()));
  std::vector<uint8_t> now(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) now[size_t(i)] = listAttributeOf(*t.layers->undoLayerAt(i), attribute);
  for (int32_t i = 0; i < n; ++i) setListAttribute(*t.layers->undoLayerAt(i), attribute, values[size_t(i)]);
  // Only the first n values are swapped; the rest stay in the record as they were.
  std::copy(now.begin(), now.end(), values.begin());
  // Activates the layer the record was pushed for, which in run is the layer active at that time.
  t.activeIndex = t.recordIndex;
  return true;
}

udCmdName CLayersAttributeUnit::undoKindOf(SLayerListAttributeUndo::eAttribute a) {
  switch (a) {
    case SLayerListAttributeUndo::opacity:
      return udcnComplexOpacity;
    case SLayerListAttributeUndo::lockAlpha:
      return udcnComplexMaskprotect;
    case SLayerListAttributeUndo::lockEdit:
      return udcnComplexLockLayers;
    default:
      return udcnComplexClippingLayers;
  }
}

// Each code has a play function below that calls the event for the same attribute, so the two must
// stay matched.
uint8_t CLayersAttributeUnit::codeOf(SLayerListAttributeUndo::eAttribute a) {
  switch (a) {
    case SLayerListAttributeUndo::opacity:
      return kLayersOpacity;
    case SLayerListAttributeUndo::lockAlpha:
      return kLayersProtectAlpha;
    case SLayerListAttributeUndo::lockEdit:
      return kLayersLock;
    default:
      return kLayersClipping;
  }
}

// The values are applied first and the packet and record follow; when either cannot be
// kept every layer gets its value back, so the command stands whole or not at all.
bool CLayersAttributeUnit::run(SDocFacets& d, bool undo) const {
  using A = SLayerListAttributeUndo;
  auto old = std::make_unique<A>(attribute);
  const int32_t n = d.layers.getLayerCount();
  // The values of all layers are kept, not just the chosen ones, because setting one entry can
  // change its set partner too.
  for (int32_t i = 0; i < n; ++i) old->values.push_back(listAttributeOf(*d.layers.getLayer(i), attribute));
  // Copied before any layer changes: memory running out on the way leaves every layer as
  // it was.
  const std::vector<uint8_t> was = old->values;
  const auto revert = [&] {
    for (int32_t i = 0; i < n; ++i) setListAttribute(*d.layers.getLayer(i), attribute, was[size_t(i)]);
  };
  bool first = true;
  sBox box{0, 0, 0, 0};
  try {
    switch (attribute) {
      case A::opacity:
        // The loops walk the list and ask whether each index was chosen, so an index listed twice
        // is handled once and one outside the list reaches no layer.
        for (int32_t i = 0; i < n; ++i) {
          if (!chosenlist::listed(layers, i)) continue;
          d.layers.getLayer(i)->setOpacity(uint8_t(value));
          growByRect(d.updateRect, first, d.paper.layerContentRect(i));
        }
        box = rectToBox(d.updateRect);
        break;
      case A::lockAlpha:
        for (int32_t i = 0; i < n; ++i) {
          CLayerData* l = d.layers.getLayer(i);
          // Only raster layers take the protection; others among the chosen are passed over
          // silently. The undo box stays empty here and for the edit lock, as neither adds to the
          // redraw area.
          if (chosenlist::listed(layers, i) && l->layerType() == ltRaster) l->setMaskProtected(value != 0);
        }
        break;
      case A::lockEdit:
        for (int32_t i = 0; i < n; ++i)
          if (chosenlist::listed(layers, i)) d.layers.getLayer(i)->writeLocked(value != 0);
        break;
      case A::clipped: {
        // A layer clipping or clipped redraws with what clips to it.
        auto gather = [&](int32_t idx) {
          // Counts down to 0 so the layer itself is included: index 4 with 2 clip members covers
          // 6, 5 and 4.
          for (int32_t k = d.layers.countClipMember(idx); k >= 0; --k)
            if (d.layers.chkIndex(idx + k))
              growByRect(d.updateRect, first, d.paper.layerContentRect(idx + k));
        };
        if (value != 0) {
          for (int32_t i = 0; i < n; ++i)
            if (chosenlist::listed(layers, i)) {
              // When clipping is switched on, the area is gathered before this layer's flag
              // changes; when it is switched off, all flags are cleared first and the areas
              // gathered afterwards. Either way the members are counted without a flag this
              // command sets on the layer itself.
              gather(i);
              d.layers.getLayer(i)->ChangeUnderLyrClip(true);
            }
        } else {
          for (int32_t i = 0; i < n; ++i)
            if (chosenlist::listed(layers, i)) d.layers.getLayer(i)->ChangeUnderLyrClip(false);
          for (int32_t i = 0; i < n; ++i)
            if (chosenlist::listed(layers, i)) gather(i);
        }
        box = rectToBox(d.updateRect);
        break;
      }
    }
  } catch (...) {
    revert();
    throw;
  }
  const bool ok =
      !undo ||
      d.recordAndPush(
          [&] {
            // The active layer goes into the packet beside the list of chosen layers, and the
            // value is recorded as given, whichever attribute it belongs to.
            return recordLayerListPacket(*d.recorder, codeOf(attribute), uint16_t(d.paper.ActiveLayer()),
                                         d.paper.eventIndexList(layers), value);
          },
          [&] {
            CLayerData* active = d.paper.getActiveLayerData();
            return active && d.undo->pushUnit(active, undoKindOf(attribute), std::move(old), d.editMode, box);
          },
          revert);
  // Done after the packet and record have been decided, because a rollback may have restored the
  // old protection. A running stroke on the active layer is thus told the value that finally
  // stands, also when the command fails.
  if (attribute == A::lockAlpha)
    if (TStroke* s = d.paper.getActiveStroke(); s && d.paper.getActiveLayerData())
      s->switchMaskProtection(d.paper.getActiveLayerData()->MaskProtected(), true);
  return ok;
}

namespace {

// An attribute's packet: the chosen layers read, then set given them and the value; a
// protection or lock shows in the layer panel only, the others in the picture.
template <class Set>
SPlayOutcome playAttribute(const SPacketView& r, const char* entry, uint16_t updates, Set&& set) {
  const auto h = r.as<SEvLayersHead>();
  // Each index takes two bytes, so a count of 3 needs 6 bytes after the head, read at offsets 0, 2
  // and 4 from its end. A shorter packet is reported before anything is applied.
  if (!r.has(sizeof h, 2 * size_t(h.count))) return SPlayOutcome::shortRecord();
  std::vector<int32_t> list;
  for (size_t i = 0; i < h.count; ++i) list.push_back(r.u16(sizeof h + 2 * i));
  return SPlayOutcome::result(set(list, h.data), entry, updates);
}

}  // namespace

// The value is cut to one byte here, the range an opacity has; the three functions below take any
// value but 0 as on.
SPlayOutcome CLayersAttributeUnit::playOpacity(TPaper& paper, const SPacketView& r) {
  return playAttribute(r, "EventMultipleLayersOpacity", kUnitRefresh,
                       [&](const std::vector<int32_t>& list, uint32_t v) {
                         return paper.EventMultipleLayersOpacity(list, uint8_t(v), false);
                       });
}

SPlayOutcome CLayersAttributeUnit::playProtectAlpha(TPaper& paper, const SPacketView& r) {
  return playAttribute(r, "EventMultipleLayersMaskProtect", kUnitLayerWin,
                       [&](const std::vector<int32_t>& list, uint32_t v) {
                         return paper.EventMultipleLayersMaskProtect(list, v != 0, false);
                       });
}

SPlayOutcome CLayersAttributeUnit::playLock(TPaper& paper, const SPacketView& r) {
  return playAttribute(r, "EventMultipleLayersLocked", kUnitLayerWin,
                       [&](const std::vector<int32_t>& list, uint32_t v) {
                         return paper.EventMultipleLayersLocked(list, v != 0, false);
                       });
}

SPlayOutcome CLayersAttributeUnit::playClipping(TPaper& paper, const SPacketView& r) {
  return playAttribute(r, "EventMultipleLayersClipping", kUnitRefresh,
                       [&](const std::vector<int32_t>& list, uint32_t v) {
                         return paper.EventMultipleLayersClipping(list, v != 0, false);
                       });
}

}  // namespace zv
