#include "document/units/LayerStructureUnits.h"

#include <algorithm>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "events/packetView.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/exUtils.h"

namespace zv {

namespace {

CLayerMngr* layerListOf(SUndoUnitTarget& t) {
  return dynamic_cast<CLayerMngr*>(t.layers);
}

// The delete, duplicate and move packets: the layer, then the other index they carry.
bool recordPair(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t other) {
  const SEvIndexPair r{layer, other};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &r, sizeof r);
}

uint16_t layerFlags(bool visible, bool locked) {
  return uint16_t((visible ? 1 : 0) | (locked ? 2 : 0));
}

// Sets go as a whole and through their own commands.
bool isPlainLayer(const CLayerData& l) {
  return l.layerType() == ltRaster || l.layerType() == ltText;
}

}  // namespace

// ---- undo records -----------------------------------------------------------------------------

SLayerDeletedUndo::SLayerDeletedUndo() = default;
SLayerDeletedUndo::~SLayerDeletedUndo() = default;

bool SLayerDeletedUndo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = layerListOf(t);
  if (!L) return false;
  CLayerData* ld = held.get();
  if (ld) {
    t.activeIndex = L->insertAt(index, held.release());
    L->renumberIndex();
  } else {
    const int32_t i = L->findLayer(layerId);
    if (i < 0) return false;
    // The undo made the restored layer current; the delete started from the entry that
    // was active then, and the list's correction after the removal lands from there, so
    // the redo leaves the same entry active as the command did.
    const int32_t was = L->findLayer(activeId);
    if (was >= 0) L->setCurIndex(was);
    held = L->removeAt(i);
    ld = held.get();
    t.activeIndex = L->getCurIndex();
  }
  if (ld->isTextLayer()) t.box = ld->undoTextBox();
  return true;
}

uint64_t SLayerDeletedUndo::memSize() const {
  return held ? held->calcMemSize() : 0;
}

SLayerAddedUndo::SLayerAddedUndo() = default;
SLayerAddedUndo::~SLayerAddedUndo() = default;

bool SLayerAddedUndo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = layerListOf(t);
  if (!L) return false;
  if (!held) {
    const int32_t i = L->findLayer(layerId);
    if (i < 0) return false;
    // Whatever object carries the identifier now is the one the record keeps.
    held = L->popAt(i);
    L->chkCurIndex();
    L->renumberIndex();
    L->setCurIndex(activeAfter);
    t.activeIndex = L->getCurIndex();
    if (named) L->totalNum = std::max(0, L->totalNum - 1);
  } else {
    if (index < 0) return false;
    t.activeIndex = L->insertLayer(index, std::move(held));
    if (named) ++L->totalNum;
  }
  return true;
}

uint64_t SLayerAddedUndo::memSize() const {
  return held ? held->calcMemSize() : 0;
}

bool SLayerMovedUndo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = layerListOf(t);
  if (!L || L->findLayer(layerId) < 0) return false;
  const int32_t at = L->moveLayer(from, to);
  if (at < 0) return false;
  t.activeIndex = at;
  std::swap(from, to);
  return true;
}

// ---- add ----------------------------------------------------------------------------------------

bool SLayerAdd::run(SDocFacets& d, bool undo) const {
  if (!d.paper.CanLayerAdd(int32_t(mode)) || index < 0 || width <= 0 || height <= 0) return false;
  const SActiveEntry active = SActiveEntry::of(d);
  const int32_t namesBefore = d.layers.totalNum;
  int32_t r = -1;
  try {
    r = d.paper.CreateLayer(index, width, height, mode, opacity, visible);
  } catch (const std::bad_alloc&) {
    r = -1;
  }
  if (!d.layers.chkIndex(r)) {
    d.paper.layerAddFailed(undo);
    return false;
  }
  // From here to its event the new layer is taken out again if memory runs short (or a
  // fill leaves part of it out), with its name's count.
  const bool isFilled = form == filled || form == fastFilled, isFast = form == fast || form == fastFilled;
  try {
    const CShortfallWatch watch;
    d.layers.setDefaultCaption(r, 1);
    d.paper.chgGroupLevelOnInsertLayer(r);
    CLayerData* ld = d.layers.getLayer(r);
    if (isFilled) {
      if (!caption.empty()) ld->title = caption;
      if (CBlockVMTC* img = ld->GetImage(0)) {
        if (form == filled) {
          img->fillImageAll(color);
          img->setAlphaAll(color >> 24);
        } else {
          img->FillAll(color);
        }
        img->shrinkMemory(true);
      }
      ld->updateMipmapCaches(true);
      ld->updatePreview();
    }
    d.paper.EventLayerActive(isFast ? nullptr : flow, r, emLayerImage);
    if (isFast) {
      if (form == fastFilled) d.paper.writeEditMode(emLayerImage);
      if (flow) flow->ClearFlowImage(getLayerParam(uint32_t(mode))->bg.u32());
    } else if (!isFilled) {
      d.paper.EventLayerClear(flow, r, false);
    }
    if (isFilled) {
      const sSize paper = d.paper.PaperSize();
      d.updateRect = {0, 0, paper.x, paper.y};
    }
    watch.throwIfSeen();
  } catch (const std::bad_alloc&) {
    d.paper.DeleteLayer(r);
    d.layers.totalNum = namesBefore;
    active.restore(d, flow);
    throw;  // said by the command's guard
  }
  if (!undo) return true;
  CLayerData* ld = d.layers.getLayer(r);
  const int32_t id = ld->uniqueID;
  const sSize s = ld->imageSize();
  // Written once the new layer is active: the status it follows names it. A layer the
  // recording or the history cannot hold is taken out again, and its name with it.
  return d.recordAndPush(
      [&] {
        if (isFilled)
          return CLayerAddFilledUnit::record(*d.recorder, commandCodeOf<CLayerAddFilledUnit>(form),
                                             uint16_t(r), width, height, uint8_t(mode), opacity, color,
                                             titleToUtf16(caption), visible, false);
        return CLayerAddUnit::record(*d.recorder, commandCodeOf<CLayerAddUnit>(form), uint16_t(r), width,
                                     height, uint8_t(mode), opacity, visible, false);
      },
      [&] {
        auto u = std::make_unique<SLayerAddedUndo>();
        u->layerId = id;
        u->index = r;
        u->activeAfter = active.index;
        u->named = true;
        // The fast filled form redoes into the layer's image.
        return d.undo->pushUnit(d.layers.getLayer(r), udcnComplexAddLayer, std::move(u), d.editMode,
                                sBox{0, 0, s.x, s.y},
                                form == fastFilled ? int32_t(emLayerImage) : d.editMode);
      },
      [&] {
        d.paper.DeleteLayer(r);
        --d.layers.totalNum;
        active.restore(d, flow);
      });
}

namespace {

// Plays one of the add packets: the recording's target layer is made active first, and
// the new layer gets the transparency lock it was made with.
bool sizeAllowed(TPaper& paper, int32_t w, int32_t h) {
  const IUnitPlayer* player = unitPlayer(paper);
  return player ? player->layerSizeAllowed(w, h) : w > 0 && h > 0 && w <= 65535 && h <= 65535;
}

SPlayOutcome playLayerAdd(TPaper& paper, const SLayerAdd& a, uint16_t flags) {
  IUnitPlayer* player = unitPlayer(paper);
  if (player) player->activatePlayTarget();
  TFlowImage* flow = paper.FlowImage();
  const bool vis = (flags & 1) != 0;
  bool ok;
  switch (a.form) {
    case SLayerAdd::plain:
      ok = paper.eventLayerAdd(flow, a.index, a.width, a.height, a.mode, a.opacity, vis, false);
      break;
    case SLayerAdd::fast:
      ok = paper.eventLayerAddFast(flow, a.index, a.width, a.height, a.mode, a.opacity, vis, false);
      break;
    case SLayerAdd::fastFilled:
      ok = paper.eventLayerAddFastEx(flow, a.index, a.width, a.height, a.mode, a.opacity, a.color, a.caption,
                                     vis, false);
      break;
    default:
      ok = paper.eventLayerAddEx(flow, a.index, a.width, a.height, a.mode, a.opacity, a.color, a.caption, vis,
                                 false);
  }
  if (!ok) return SPlayOutcome::result(false, "eventLayerAdd");
  const bool locked = (flags & 2) != 0;
  if (TStroke* pen = player ? player->playPen() : nullptr) pen->switchMaskProtection(locked, false);
  if (CLayerData* ld = paper.getActiveLayerData()) ld->setMaskProtected(locked);
  return SPlayOutcome::ok(kUnitLayerWin);
}

}  // namespace

SPlayOutcome CLayerAddUnit::play(TPaper& paper, const SPacketView& r, SLayerAdd::eForm form) {
  const auto p = r.as<SEvLayerNew>();
  SLayerAdd a;
  a.index = p.index;
  a.width = p.width;
  a.height = p.height;
  a.mode = TLayerMode(p.blendMode);
  a.opacity = p.opacity;
  a.form = form;
  if (!sizeAllowed(paper, a.width, a.height)) return SPlayOutcome::bad("layer size");
  if (a.mode >= LM_COUNT) return SPlayOutcome::bad("no such blend mode");
  return playLayerAdd(paper, a, p.flags);
}

bool CLayerAddUnit::record(CEventRecorder& rec, uint8_t code, uint16_t index, int32_t width, int32_t height,
                           uint8_t mode, uint8_t opacity, bool visible, bool locked) {
  const SEvLayerNew r{index, width, height, mode, opacity, layerFlags(visible, locked)};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroup, code, &r, sizeof r);
}

SPlayOutcome CLayerAddFilledUnit::play(TPaper& paper, const SPacketView& r, uint16_t form) {
  const auto p = r.as<SEvLayerNewEx>();
  const bool wide = (form & kNarrowCaption) == 0;
  SLayerAdd a;
  a.index = p.index;
  a.width = p.width;
  a.height = p.height;
  a.mode = TLayerMode(p.blendMode);
  a.opacity = p.opacity;
  a.color = p.color;
  a.form = SLayerAdd::eForm(form & ~kNarrowCaption);
  if (!sizeAllowed(paper, a.width, a.height)) return SPlayOutcome::bad("layer size");
  if (wide && p.captionLen % 2) return SPlayOutcome::bad("odd UTF-16 caption");
  if (a.mode >= LM_COUNT) return SPlayOutcome::bad("no such blend mode");
  if (!r.has(sizeof p, p.captionLen)) return SPlayOutcome::shortRecord();
  a.caption = r.text(sizeof p, p.captionLen, wide);
  return playLayerAdd(paper, a, p.flags);
}

bool CLayerAddFilledUnit::record(CEventRecorder& rec, uint8_t code, uint16_t index, int32_t width,
                                 int32_t height, uint8_t mode, uint8_t opacity, uint32_t color,
                                 const std::u16string& caption, bool visible, bool locked) {
  const std::vector<uint8_t> t = packetText(caption);
  if (t.size() > 0xFFFF) return false;
  SEvLayerNewEx r{};
  r.index = index;
  r.width = width;
  r.height = height;
  r.blendMode = mode;
  r.opacity = opacity;
  r.flags = layerFlags(visible, locked);
  r.color = color;
  r.captionLen = uint16_t(t.size());
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroup, code, &r, sizeof r, t.data(),
                        uint32_t(t.size()));
}

// ---- delete -----------------------------------------------------------------------------------

bool CLayerDeleteUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer) || !d.paper.CanLayerDelete() || d.layers.getLayerCount() < 2) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  // One half of a set alone would leave the other unpaired: sets go as a whole.
  if (!isPlainLayer(*ld)) return false;
  d.updateRect = d.paper.layerClipGroupRect(layer);
  // A refused undo record refuses the delete, as every recorded command is all or nothing.
  if (undo) {
    // With the history off the record is not kept: the entry it would hold goes with it.
    auto u = std::make_unique<SLayerDeletedUndo>();
    SLayerDeletedUndo* rec = u.get();
    u->layerId = ld->uniqueID;
    u->index = layer;
    u->activeId = d.layers.index2id(d.paper.ActiveLayer());
    // The event goes out while the entry is still in the list: the player sets the target
    // it carries before it deletes, so the active index must be the one the delete starts
    // from, or the list's own correction after the removal lands somewhere else on replay.
    if (!d.recordAndPush([&] { return record(*d.recorder, uint16_t(layer)); },
                         [&] {
                           return d.undo->pushUnit(ld, udcnComplexDelLayer, std::move(u), d.editMode,
                                                   rectToBox(d.updateRect));
                         }))
      return false;
    rec->held = d.layers.removeAt(layer);
  } else {
    d.paper.DeleteLayer(layer);
  }
  d.paper.EventLayerActive(flow, d.layers.getCurIndex(), emLayerImage);
  return true;
}

SPlayOutcome CLayerDeleteUnit::play(TPaper& paper, const SPacketView& r) {
  return SPlayOutcome::result(paper.EventLayerDelete(paper.FlowImage(), r.as<SEvIndexPair>().index, false),
                              "EventLayerDelete", kUnitRefresh);
}

bool CLayerDeleteUnit::record(CEventRecorder& rec, uint16_t layer) {
  return recordPair(rec, kCode, layer, layer);
}

// ---- duplicate --------------------------------------------------------------------------------

bool CLayerDuplicateUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.CanLayerAdd(-1) || !d.layers.chkIndex(layer)) return false;
  CLayerData* src = d.layers.getLayer(layer);
  if (!isPlainLayer(*src)) return false;
  const SActiveEntry active = SActiveEntry::of(d);
  const sRect area = d.paper.layerContentRect(layer);
  const sSize s = src->imageSize();
  int32_t r = -1;
  try {
    r = d.paper.CreateLayer(layer + 1, s.x, s.y, src->GetMode(), src->layerType(), 255, true);
    if (r >= 0 && !d.paper.CopyLayer(layer, r)) {
      d.paper.DeleteLayer(r);
      r = -1;
    }
  } catch (const std::bad_alloc&) {
    if (r >= 0) d.paper.DeleteLayer(r);
    r = -1;
  }
  if (!d.layers.chkIndex(r)) {
    d.paper.layerAddFailed(undo);
    return false;
  }
  d.updateRect = area;
  CLayerData* copy = d.layers.getLayer(r);
  std::unique_ptr<SLayerAddedUndo> u;
  try {
    u = std::make_unique<SLayerAddedUndo>();
    d.paper.EventLayerActive(flow, r, emLayerImage);
  } catch (...) {
    // The copy goes again, so that memory running out here leaves the list as it was.
    d.paper.DeleteLayer(r);
    active.restore(d, flow);
    throw;
  }
  u->layerId = copy->uniqueID;
  u->index = r;
  u->activeAfter = layer;
  const sSize cs = copy->imageSize();
  // Written once the copy is active: the status it follows names it. A copy the recording
  // or the history cannot hold is taken out again.
  return !undo || d.recordAndPush(
                      [&] { return record(*d.recorder, uint16_t(layer)); },
                      [&] {
                        return d.undo->pushUnit(copy, udcnComplexDupLayer, std::move(u), d.editMode,
                                                sBox{0, 0, cs.x, cs.y});
                      },
                      [&] {
                        d.paper.DeleteLayer(r);
                        active.restore(d, flow);
                      });
}

SPlayOutcome CLayerDuplicateUnit::play(TPaper& paper, const SPacketView& r) {
  return SPlayOutcome::result(paper.eventLayerCopy(paper.FlowImage(), r.as<SEvIndexPair>().index, false),
                              "eventLayerCopy", kUnitRefresh);
}

bool CLayerDuplicateUnit::record(CEventRecorder& rec, uint16_t layer) {
  return recordPair(rec, kCode, layer, layer);
}

// ---- move -------------------------------------------------------------------------------------

bool CLayerMoveUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.CanLayerAdd(-1) || !d.layers.chkIndex(layer)) return false;
  // A move onto itself changes nothing: refused quietly, the history stays.
  const int32_t dst = std::clamp(to, 0, d.layers.getMaxIndex());
  if (dst == layer) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  // A set entry alone would tear its set apart; sets move through the set commands.
  if (!isPlainLayer(*ld)) return false;
  const SActiveEntry active = SActiveEntry::of(d);
  bool first = true;
  sRect area{0, 0, 0, 0};
  growByRect(area, first, d.paper.layerClipGroupRect(layer));
  const sRect own = d.paper.layerContentRect(dst);
  if (!isEmptyRect(own)) {
    const sRect g = d.paper.layerClipGroupRect(dst);
    // Only the members' part: the destination's own content does not change.
    if (d.layers.countClipMember(dst) > 0) growByRect(area, first, g);
  }
  const int32_t id = ld->uniqueID;
  // Made before the move, so that memory running out leaves the list as it was.
  auto u = std::make_unique<SLayerMovedUndo>();
  const int32_t at = d.layers.moveLayer(dst, layer);
  if (at < 0) {
    d.paper.layerAddFailed(undo);
    return false;
  }
  try {
    if (!isEmptyRect(d.paper.layerContentRect(at))) growByRect(area, first, d.paper.layerClipGroupRect(at));
    d.paper.EventLayerActive(flow, at, emLayerImage);
  } catch (...) {
    d.layers.moveLayer(layer, at);
    active.restore(d, flow);
    throw;
  }
  d.updateRect = area;
  u->layerId = id;
  u->from = layer;
  u->to = at;
  const sSize s = ld->imageSize();
  // Written once the moved layer is active; a move the recording or the history cannot
  // hold goes back.
  return !undo || d.recordAndPush(
                      [&] { return record(*d.recorder, uint16_t(layer), uint16_t(dst)); },
                      [&] {
                        return d.undo->pushUnit(ld, udcnComplexMoveLayer, std::move(u), d.editMode,
                                                sBox{0, 0, s.x, s.y});
                      },
                      [&] {
                        d.layers.moveLayer(layer, at);
                        active.restore(d, flow);
                      });
}

SPlayOutcome CLayerMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto a = r.as<SEvIndexPair>();
  return SPlayOutcome::result(paper.EventLayerInsert(paper.FlowImage(), a.index, a.value, false),
                              "EventLayerInsert", kUnitRefresh);
}

bool CLayerMoveUnit::record(CEventRecorder& rec, uint16_t layer, uint16_t to) {
  return recordPair(rec, kCode, layer, to);
}

// ---- links ------------------------------------------------------------------------------------

bool CLayerLinkUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(primary) || !d.layers.chkIndex(secondary) || primary == secondary) return false;
  const bool linked = d.layers.isLinked(primary, secondary);
  if (undo) {
    auto u = std::make_unique<Undo>();
    // Reserved first: a lack of memory then throws, and the command says why it stopped.
    u->links.reserve(size_t(d.layers.getLayerCount()));
    if (!d.layers.makeAllLinkBackup(u->links)) return false;
    const bool ok = d.recordAndPush(
        [&] {
          // A single packet, without the status records other commands write first.
          const SEvIndexPair r{uint16_t(primary), uint16_t(secondary)};
          return d.recorder->pushPacket(nullptr, kGroup, linked ? kCodeUnlink : kCodeLink, &r, sizeof r);
        },
        [&] {
          return d.undo->pushUnit(d.layers.getLayer(primary), udcnComplexLinkLayer, std::move(u), d.editMode);
        });
    if (!ok) return false;
  }
  return linked ? d.layers.unlinkLayer(primary, secondary) : d.layers.linkLayer(primary, secondary);
}

SPlayOutcome CLayerLinkUnit::play(TPaper& paper, const SPacketView& r) {
  const auto a = r.as<SEvIndexPair>();
  return SPlayOutcome::result(paper.eventLayerLink(a.index, a.value, false), "eventLayerLink");
}

bool CLayerLinkUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = layerListOf(t);
  if (!L || L->getLayerCount() != int32_t(links.size())) return false;
  // Each entry's own value, not through the setter that writes a set's pair as well.
  for (int32_t i = 0; i < L->getLayerCount(); ++i) std::swap(L->getLayer(i)->linkIndex, links[size_t(i)]);
  t.activeIndex = t.recordIndex;
  return true;
}

}  // namespace zv
