#include "document/units/LayerMaskUnits.h"

#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/layers/Layer.h"
#include "document/units/LayerPlaceUnits.h"
#include "events/evntRecorder.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/mask2Mngr.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// The paper area a mask command redraws: the layer's rectangle, a text layer's text box.
sRect maskCmdRect(const CLayerData& l) {
  if (l.layerType() == ltText) return boxToRect(l.FTextBox);
  sRect r;
  l.getLayerRect(r);
  return r;
}

sRect contentOnPaper(const CLayerData& l) {
  sRect r{0, 0, 0, 0};
  if (l.findRect(r)) offsetRect(r, -l.ViewPos.x, -l.ViewPos.y);
  return r;
}

bool recordMaskPacket(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t selection, uint8_t type) {
  const SEvMaskCreate r{layer, selection, type, 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerMask, code, &r, sizeof r);
}

bool recordMaskValue(CEventRecorder& rec, uint8_t code, uint16_t layer) {
  const SEvMaskValue r{layer, 0, 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerMask, code, &r, sizeof r);
}

// A new mask's end: its undo record (the mask off again and the event taken back when
// the record is refused), the edit mode, and the flow's alpha when the layer is active.
// A mask from a selection hands over the selection its record keeps.
bool finishNewMask(SDocFacets& d, int32_t layer, CLayerData& ld, bool undo, bool recorded, udCmdName cn,
                   int32_t selection, std::unique_ptr<CMaskData>& taken, const SMaskSettings& bare) {
  if (undo && d.undo) {
    auto takeBack = [&] {
      ld.DeleteLayerMask();
      bare.putInto(ld.readLayerMaskData());
      if (recorded) d.recorder->removeLastEvent();
    };
    SLayerMaskSwapUndo* kept = nullptr;
    bool pushed = false;
    try {
      auto u = std::make_unique<SLayerMaskSwapUndo>();
      u->layerId = ld.uniqueID;
      u->selection = selection;
      u->bare = bare;
      kept = u.get();
      pushed = d.undo->pushUnit(&ld, cn, std::move(u), emLayerImage, rectToBox(d.updateRect), emLayerMask);
    } catch (...) {
      // The record itself found no memory: the mask and its event go as when it is refused.
      takeBack();
      throw;
    }
    if (!pushed) {
      takeBack();
      return false;
    }
    kept->selectionHeld = std::move(taken);
  }
  if (undo) d.paper.writeEditMode(emLayerMask);
  loadEditedMask(d.paper, layer, ld);
  return true;
}

// Runs make between the packet and the record: a failure or running out of memory takes
// the event back and leaves the layer without the new mask.
template <class Make>
bool withPacketFirst(SDocFacets& d, bool recorded, CLayerData& ld, const SMaskSettings& bare, Make make) {
  // A mask whose blocks or levels were left out for want of memory would stand with holes.
  const CShortfallWatch watch;
  try {
    if (make() && !watch.seen()) return true;
  } catch (...) {
    ld.DeleteLayerMask();
    bare.putInto(ld.readLayerMaskData());
    if (recorded) d.recorder->removeLastEvent();
    throw;
  }
  ld.DeleteLayerMask();
  bare.putInto(ld.readLayerMaskData());
  if (recorded) d.recorder->removeLastEvent();
  if (watch.seen()) throw std::bad_alloc();
  notice().showWarning(shownText(kLayerCommandFailedText));
  return false;
}

}  // namespace

SMaskSettings SMaskSettings::of(const TLayerMaskData& m) {
  return {m.ViewPos, m.Enabled, m.Link, m.DefaultValue};
}

void SMaskSettings::putInto(TLayerMaskData& m) const {
  m.ViewPos = viewPos;
  m.Enabled = enabled;
  m.Link = link;
  m.DefaultValue = ground;
}

void loadEditedMask(TPaper& paper, int32_t index, CLayerData& ld) {
  TFlowImage* flow = paper.FlowImage();
  if (!flow || paper.EditMode() != emLayerMask) return;
  // A set's two entries share one mask: the one being edited may be the other entry, and
  // a stroke there would otherwise paint the mask as it was before the command.
  const int32_t active = paper.ActiveLayer();
  const CLayerData* edited = paper.isIndexValid(active) ? paper.getLayerData(active) : nullptr;
  if (active == index || (edited && edited->GetFullLayerMask() && edited->GetFullLayerMask() == ld.GetFullLayerMask()))
    flow->SetAlphaFlow(active, ld.GetFullLayerMask());
}

// ---- the undo record ------------------------------------------------------------------------------

SLayerMaskSwapUndo::SLayerMaskSwapUndo() = default;
SLayerMaskSwapUndo::~SLayerMaskSwapUndo() = default;

bool SLayerMaskSwapUndo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  const int32_t i = L ? L->findLayer(layerId) : -1;
  if (i < 0) return false;
  CLayerData* ld = L->getLayer(i);
  if (ld->HasLayerMask() == (mask != nullptr)) return false;
  CMaskMngr* masks = nullptr;
  if (selection >= 0) {
    auto* paper = dynamic_cast<TPaper*>(t.paper);
    masks = paper ? paper->getMaskMngr() : nullptr;
    if (!masks || !selectionHeld || !masks->chkIndex(selection)) return false;
  }
  auto off = std::make_unique<TLayerMaskData>();  // made first: running out changes nothing
  if (masks) {
    selectionHeld = masks->replaceAt(selection, std::move(selectionHeld));
    masks->renumberIndex();
  }
  TLayerMaskData& f = ld->readLayerMaskData();
  if (mask) {
    bare = SMaskSettings::of(f);
    ld->AttachLayerMask(*mask);
    mask.reset();
  } else {
    ld->DetachLayerMask(*off);
    mask = std::move(off);
    bare.putInto(f);
  }
  t.activeIndex = i;
  return true;
}

uint64_t SLayerMaskSwapUndo::memSize() const {
  uint64_t n = 0;
  if (mask)
    for (const auto& m : mask->Masks)
      if (m) n += uint64_t(m->getCommitBlockCount()) * m->BlockBytes();
  return n;
}

// ---- new masks --------------------------------------------------------------------------------------

bool CLayerMaskCreateUnit::run(SDocFacets& d, bool undo) const {
  if (!fromTransparency) d.updateRect = {0, 0, 0, 0};
  if (!d.paper.isIndexValid(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  // Undoing a new mask takes it off: a mask it replaced would be lost, so a recorded
  // command does not replace one.
  if (fromTransparency ? (ld->HasLayerMask() || ld->layerType() == ltSetBegin) : (undo && ld->HasLayerMask()))
    return false;
  d.updateRect = maskCmdRect(*ld);
  const bool rc = undo && d.recorder;
  const uint8_t code = commandCodeOf<CLayerMaskCreateUnit>(fromTransparency);
  if (rc && !recordMaskPacket(*d.recorder, code, uint16_t(layer), 0, fromTransparency ? 0 : type))
    return false;
  const SMaskSettings bare = SMaskSettings::of(ld->readLayerMaskData());
  if (!withPacketFirst(d, rc, *ld, bare, [&] {
        return fromTransparency ? d.paper.makeMaskFromTransparency(layer, *ld)
                                : ld->CreateLayerMask(TLayerMaskCreateType(type));
      }))
    return false;
  std::unique_ptr<CMaskData> none;
  return finishNewMask(d, layer, *ld, undo, rc, udcnComplexAddLayerMask, -1, none, bare);
}

SPlayOutcome CLayerMaskCreateUnit::play(TPaper& paper, const SPacketView& r, bool fromTransparency) {
  const auto m = r.as<SEvMaskCreate>();
  if (fromTransparency)
    return SPlayOutcome::result(paper.EventLayerMaskCreateFromTransparency(m.index, false),
                                "EventLayerMaskCreateFromTransparency", kUnitRefresh | kUnitLayerWin);
  if (m.type > lmHide) return SPlayOutcome::bad("no such mask type");
  return SPlayOutcome::result(paper.EventLayerMaskCreate(m.index, TLayerMaskCreateType(m.type), false),
                              "EventLayerMaskCreate", kUnitRefresh | kUnitLayerWin);
}

bool CLayerMaskFromSelectionUnit::run(SDocFacets& d, bool undo) const {
  d.updateRect = {0, 0, 0, 0};
  CMaskMngr* masks = d.selections();
  if (!d.paper.isIndexValid(layer) || !masks || !CMaskData::hasMask(masks->getMask(selection))) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (undo && ld->HasLayerMask()) return false;
  d.updateRect = maskCmdRect(*ld);
  // What stands in the selection's slot once it is taken, had before anything changes: once
  // the mask and its event stand, taking the selection must not fail.
  auto emptied = std::make_unique<CMaskData>(selection);
  emptied->setCaption(masks->getMask(selection)->Caption());
  const bool rc = undo && d.recorder;
  if (rc && !recordMaskPacket(*d.recorder, kCode, uint16_t(layer), uint16_t(selection), type)) return false;
  const SMaskSettings bare = SMaskSettings::of(ld->readLayerMaskData());
  if (!withPacketFirst(d, rc, *ld, bare, [&] {
        return ld->CreateLayerMask(*masks->getMask(selection), TLayerMaskCreateType(type));
      }))
    return false;
  CMaskMngr::Mask taken = masks->replaceAt(selection, std::move(emptied));
  bool finished = false;
  try {
    finished = finishNewMask(d, layer, *ld, undo, rc, udcnComplexAddLayerMaskFromSelection, selection, taken, bare);
  } catch (...) {
    masks->replaceAt(selection, std::move(taken));
    throw;
  }
  if (!finished) {
    masks->replaceAt(selection, std::move(taken));
    return false;
  }
  d.paper.getOwnerDW()->updateMaskView(selection);
  return true;
}

SPlayOutcome CLayerMaskFromSelectionUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvMaskCreate>();
  if (m.type > lmHide) return SPlayOutcome::bad("no such mask type");
  return SPlayOutcome::result(
      paper.EventLayerMaskCreateFromSelection(m.index, m.select, TLayerMaskCreateType(m.type), false),
      "EventLayerMaskCreateFromSelection", kUnitRefresh | kUnitLayerWin);
}

// ---- delete ---------------------------------------------------------------------------------------

bool CLayerMaskDeleteUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer) || !d.layers.getLayer(layer)->HasLayerMask()) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  d.updateRect = contentOnPaper(*ld);
  const bool rc = undo && d.recorder;
  auto recordIt = [&] {
    return !rc || d.recordWhole([&] { return recordMaskValue(*d.recorder, kCode, uint16_t(layer)); });
  };
  if (undo && d.undo) {
    // The record and the mask's new home are made before the event is written: once it
    // stands, only the push may fail, and that takes it back.
    auto m = std::make_unique<TLayerMaskData>();
    auto u = std::make_unique<SLayerMaskSwapUndo>();
    u->layerId = ld->uniqueID;
    SLayerMaskSwapUndo* kept = u.get();
    if (!recordIt()) return false;
    ld->DetachLayerMask(*m);
    bool pushed = false;
    try {
      pushed = d.undo->pushUnit(ld, udcnComplexDeleteLayerMask, std::move(u), d.editMode,
                                rectToBox(d.updateRect), emLayerImage);
    } catch (...) {
      ld->AttachLayerMask(*m);
      if (rc) d.takeBackEvent();
      throw;
    }
    if (!pushed) {
      ld->AttachLayerMask(*m);
      if (rc) d.takeBackEvent();
      return false;
    }
    kept->mask = std::move(m);
  } else {
    if (!recordIt()) return false;
    ld->DeleteLayerMask();
  }
  d.paper.writeEditMode(emLayerImage);
  return true;
}

SPlayOutcome CLayerMaskDeleteUnit::play(TPaper& paper, const SPacketView& r) {
  return SPlayOutcome::result(paper.EventLayerMaskDelete(r.as<SEvMaskValue>().index, false),
                              "EventLayerMaskDelete", kUnitRefresh | kUnitLayerWin);
}

// ---- merge ----------------------------------------------------------------------------------------

bool CLayerMaskMergeUnit::run(SDocFacets& d, bool undo) const {
  if (!d.paper.isIndexValid(layer)) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  if (ld->layerType() != ltRaster || !ld->HasLayerMask()) return false;
  // A merged layer with a block or level left out for want of memory would stand with holes.
  const CShortfallWatch watch;
  auto nl = std::make_unique<CLayerData>(ld->index, false);
  const bool made = nl->CreateLayerApplyMask(*ld);
  if (made) {
    nl->updateMipmapCaches(true);
    nl->updatePreview();
  }
  if (watch.seen()) throw std::bad_alloc();
  if (!made) {
    notice().showWarning(shownText(kLayerCommandFailedText));
    return false;
  }
  // The record is had before the event and the change: once they stand, nothing may throw.
  auto u = undo && d.undo ? std::make_unique<SLayerReplacedUndo>() : nullptr;
  const bool rc = undo && d.recorder;
  if (rc && !recordMaskValue(*d.recorder, kCode, uint16_t(layer))) return false;
  CLayerData* fresh = nl.get();
  std::unique_ptr<CLayerData> old = d.layers.replaceLayerData(layer, std::move(nl));
  if (undo && d.undo) {
    u->layerId = fresh->uniqueID;
    SLayerReplacedUndo* kept = u.get();
    const sSize s = fresh->imageSize();
    bool pushed = false;
    try {
      pushed = d.undo->pushUnit(fresh, udcnComplexMergeLayerMask, std::move(u), d.editMode,
                                sBox{0, 0, s.x, s.y}, emLayerImage);
    } catch (...) {
      pushed = false;
    }
    if (!pushed) {
      d.layers.replaceLayerData(layer, std::move(old));
      if (rc) d.recorder->removeLastEvent();
      return false;
    }
    kept->held = std::move(old);
  }
  return true;
}

SPlayOutcome CLayerMaskMergeUnit::play(TPaper& paper, const SPacketView& r) {
  return SPlayOutcome::result(paper.EventLayerMaskMerge(r.as<SEvMaskValue>().index, false),
                              "EventLayerMaskMerge", kUnitRefresh | kUnitLayerWin);
}

// ---- move -----------------------------------------------------------------------------------

namespace {

void shiftMovedSelection(TPaper* paper, int32_t selection, TPoint d) {
  CMaskMngr* masks = paper ? paper->getMaskMngr() : nullptr;
  CMaskData* sel = masks ? masks->getMask(selection) : nullptr;
  if (!CMaskData::hasMask(sel)) return;
  const TPoint v = sel->viewPosition();
  sel->setViewPosition({v.x + d.x, v.y + d.y});
  masks->updatePreview(sel);
}

// Whether moving the mask by (dx, dy) keeps within what a layer may be: a move that
// leaves the paper inside the mask only shifts it; any other rebuilds it holding the
// moved mask and the paper together, which may be no larger than the player allows a
// layer (sides and area), so that every move recorded plays and a damaged offset asks
// for no memory in proportion to itself.
bool maskMoveFits(TPaper& paper, const CLayerData& ld, int32_t dx, int32_t dy) {
  const CBlockVCH* m0 = ld.GetFullLayerMask();
  if (!m0) return false;
  const sSize size = paper.PaperSize();
  const TPoint vp = ld.readMaskViewPos();
  const int64_t vx = int64_t(vp.x) - dx, vy = int64_t(vp.y) - dy;
  if (vx >= 0 && vy >= 0 && vx + size.x <= m0->Width() && vy + size.y <= m0->Height()) return true;
  int64_t w = 0, h = 0;
  if (!ld.movedMaskSize(dx, dy, w, h)) return false;
  if (const IUnitPlayer* player = unitPlayer(paper)) return player->layerSizeAllowed(w, h);
  return w > 0 && h > 0 && w <= 65535 && h <= 65535 && w * h <= (int64_t(1) << 27);
}

}  // namespace

CLayerMaskMoveUnit::Undo::Undo() = default;
CLayerMaskMoveUnit::Undo::~Undo() = default;

bool CLayerMaskMoveUnit::Undo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  const int32_t i = L ? L->findLayer(layerId) : -1;
  if (i < 0) return false;
  CLayerData* ld = L->getLayer(i);
  if (!ld->HasLayerMask()) return false;
  if (held) {
    TLayerMaskData now;
    ld->DetachLayerMask(now);
    ld->AttachLayerMask(*held);
    *held = std::move(now);
  } else {
    const TPoint v = ld->readMaskViewPos();
    ld->writeMaskViewPos({v.x + back.x, v.y + back.y});
  }
  if (selection >= 0) shiftMovedSelection(dynamic_cast<TPaper*>(t.paper), selection, back);
  back = {-back.x, -back.y};
  ld->UpdateMaskMipmapCaches();
  ld->UpdateMaskPreview();
  t.activeIndex = i;
  return true;
}

uint64_t CLayerMaskMoveUnit::Undo::memSize() const {
  uint64_t n = 0;
  if (held)
    for (const auto& m : held->Masks)
      if (m) n += uint64_t(m->getCommitBlockCount()) * m->BlockBytes();
  return n;
}

bool CLayerMaskMoveUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  CLayerData* ld = d.layers.getLayer(layer);
  if (!ld || !maskMoveFits(p, *ld, dx, dy)) return false;
  CMaskMngr* masks = d.selections();
  const int32_t midx = masks ? masks->getCurIndex() : -1;
  CMaskData* sel = masks ? masks->getActiveMask() : nullptr;
  const bool moveSel = moveSelection && CMaskData::hasMask(sel);
  const sSize paper = p.PaperSize();
  sRect r{0, 0, 0, 0};
  p.calcLayerMaskRect(layer, r);
  sRect moved = r;
  offsetRect(moved, dx, dy);
  unionRect(r, moved);
  clipRectToSize(r, paper);
  const sBox box = rectToBox(r);
  const TPoint vp = ld->readMaskViewPos();
  const TPoint V{vp.x - dx, vp.y - dy};
  const CBlockVCH* m0 = ld->GetFullLayerMask();
  // Still covering the whole paper (paper point + position lands inside the mask): the
  // blocks stay, only the position changes.
  const bool parallel =
      V.x >= 0 && V.y >= 0 && int64_t(V.x) + paper.x <= m0->Width() && int64_t(V.y) + paper.y <= m0->Height();
  auto u = std::make_unique<Undo>();  // made first: running out changes nothing
  Undo* kept = u.get();
  const bool rc = undo && d.recorder;
  if (rc) {
    const SEvLayerSelectMove m{
        uint16_t(layer), uint16_t(std::max(midx, 0)), dx, dy, uint32_t(moveSelection), 0};
    if (!d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &m, sizeof m)) return false;
  }
  std::unique_ptr<TLayerMaskData> detached;
  auto takeBack = [&] {
    if (parallel) {
      ld->writeMaskViewPos(vp);
    } else if (detached) {
      ld->DeleteLayerMask();
      ld->AttachLayerMask(*detached);
    }
    if (rc) d.recorder->removeLastEvent();
  };
  try {
    if (parallel) {
      ld->writeMaskViewPos(V);
    } else {
      auto off = std::make_unique<TLayerMaskData>();
      ld->DetachLayerMask(*off);
      detached = std::move(off);
      if (!ld->CreateLayerMask(detached.get(), dx, dy)) {
        ld->AttachLayerMask(*detached);
        detached.reset();
        if (rc) d.recorder->removeLastEvent();
        return false;
      }
    }
    if (undo && d.undo) {
      u->layerId = ld->uniqueID;
      u->selection = moveSel ? midx : -1;
      u->back = {dx, dy};
      if (!d.undo->pushUnit(ld, parallel ? udcnComplexParallelMoveLayerMask : udcnComplexMoveLayerMask,
                            std::move(u), d.editMode, box)) {
        takeBack();
        return false;
      }
      kept->held = std::move(detached);
    }
  } catch (const std::bad_alloc&) {
    takeBack();
    throw;
  }
  if (moveSel) {
    const TPoint sv = sel->viewPosition();
    sel->setViewPosition({sv.x - dx, sv.y - dy});
    masks->updatePreview(sel);
  }
  ld->UpdateMaskMipmapCaches();
  ld->UpdateMaskPreview();
  d.updateRect = r;
  loadEditedMask(p, layer, *ld);
  return true;
}

SPlayOutcome CLayerMaskMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvLayerSelectMove>();
  const CLayerData* ld = paper.isIndexValid(m.index) ? paper.getLayerData(m.index) : nullptr;
  if (ld && ld->HasLayerMask() && !maskMoveFits(paper, *ld, m.dx, m.dy))
    return SPlayOutcome::bad("mask moved beyond the largest layer");
  if (paper.getActiveMaskIndex() != m.select)
    paper.eventSelectActivate(paper.FlowImage(), m.index, m.select, false);
  return SPlayOutcome::result(paper.EventLayerMaskMove(m.index, m.dx, m.dy, m.option != 0, false),
                              "EventLayerMaskMove", kUnitRefresh | kUnitLayerWin);
}

// ---- filled whole -----------------------------------------------------------------------------

SPlayOutcome CLayerMaskFillUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvMaskValue>();
  return SPlayOutcome::result(paper.EventLayermaskFill(paper.FlowImage(), m.index, uint8_t(m.value), false),
                              "EventLayermaskFill", kUnitLayerWin);
}

}  // namespace zv
