#include "document/units/LayerMoveUnits.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoRecordUtil.h"
#include "events/evntRecorder.h"
#include "platform/Notice.h"

namespace zv {

namespace {

using eHow = SMovedEntriesUndo::eHow;

// Which entries go along with the named one.
enum class eAlong : uint8_t { group, links, together };

// Per axis: whether moving the layer by ofs leaves part of the paper uncovered.
struct SShortAxes {
  bool x, y;
};

SShortAxes shortAfterMove(const CLayerData& l, TPoint ofs) {
  const sSize s = l.imageSize();
  const int64_t vx = int64_t(l.ViewPos.x) - ofs.x, vy = int64_t(l.ViewPos.y) - ofs.y;
  return {ofs.x != 0 && (vx < 0 || vx + l.viewSize.x > s.x),
          ofs.y != 0 && (vy < 0 || vy + l.viewSize.y > s.y)};
}

// The layer grown by the move along each short axis: moving toward negative coordinates
// places the old image at 0 and raises the view position; toward positive it places the
// old image at the move's length and keeps it. Null when it would be too large or a
// block warning told of the memory its copy lacked; a copy of a size that fits fails only
// for memory, and a failure nothing told of is said by the command's guard.
std::unique_ptr<CLayerData> grownByMove(CLayerData& l, sSize paper, sSize maxPreview, TPoint ofs,
                                        SShortAxes st) {
  const sSize s = l.imageSize();
  const int64_t ax = std::llabs(int64_t(ofs.x)), ay = std::llabs(int64_t(ofs.y));
  const int64_t w = s.x + (st.x ? ax : 0), h = s.y + (st.y ? ay : 0);
  if (w > 32767 || h > 32767) return nullptr;
  const CCountingNotice told;
  TPoint vp = l.ViewPos, at{0, 0};
  if (st.x) {
    if (ofs.x < 0)
      vp.x += int32_t(ax);
    else
      at.x = ofs.x;
  } else {
    vp.x -= ofs.x;
  }
  if (st.y) {
    if (ofs.y < 0)
      vp.y += int32_t(ay);
    else
      at.y = ofs.y;
  } else {
    vp.y -= ofs.y;
  }
  auto nl = makeMoveLayer(l, {int32_t(w), int32_t(h)}, maxPreview, paper, vp, at);
  if (!nl && told.count() == 0) throw std::bad_alloc();
  if (nl && nl->HasLayerMask() && nl->readLinkMask()) nl->OffsetLayerMask(ofs.x, ofs.y);
  return nl;
}

// The active layer's working copy loaded again after a move. The move stands with its
// event and undo record: a copy that cannot be loaded now is marked stale, so that the
// next command on the layer loads it.
void reloadFlow(TPaper& p, TFlowImage* flow, bool refresh = true) {
  try {
    const bool loaded = p.SetFlow(flow, p.ActiveLayer(), true);
    if (refresh) p.RefreshFlow(flow, p.ActiveLayer(), false, false);
    if (!loaded && flow) flow->setImageType(fitEmpty);
  } catch (const std::bad_alloc&) {
    if (flow) flow->setImageType(fitEmpty);
  }
}

// Moves the entries by `by` as hows says: a traded entry and the layer in its place
// change places. The caller checked that every entry is in the list.
void moveEntries(CLayerMngr& L, SUndoUnitTarget& t, int32_t first, const std::vector<eHow>& hows,
                 std::vector<std::unique_ptr<CLayerData>>& held, TPoint by, SMovedMask& mask) {
  for (size_t k = 0; k < hows.size(); ++k) {
    const int32_t i = first + int32_t(k);
    switch (hows[k]) {
      case eHow::traded:
        held[k] = L.replaceLayerData(i, std::move(held[k]));
        break;
      case eHow::shifted:
        L.getLayer(i)->moveParallel(by);
        break;
      case eHow::textMoved:
        L.getLayer(i)->moveText(by.x, by.y);
        break;
      case eHow::maskMoved:
        L.getLayer(i)->OffsetLayerMask(by.x, by.y);
        break;
      default:
        break;
    }
  }
  if (mask.index >= 0) mask.shift(t);
}

// Applies the record's move and keeps it with its event (written by record, before the
// move or after it) and the record itself in the history (cn; box: the record's box, null
// for the head's), or puts everything back: the command happens whole or not at all.
template <class Record>
bool applyRecorded(SDocFacets& d, std::unique_ptr<SMovedEntriesUndo> u, udCmdName cn, const sBox* box,
                   bool undo, bool recordFirst, Record&& record) {
  CLayerMngr& L = d.layers;
  SUndoUnitTarget t{nullptr, &L, &d.paper};
  // What a refused undo record needs to put everything back, made before anything
  // changes: running out of memory then leaves the document as it was.
  const std::vector<eHow> hows = u->hows;
  std::vector<std::unique_ptr<CLayerData>> out(u->hows.size());
  const bool rc = undo && d.recorder;
  bool recorded = false;
  // A recording that cannot take the packet lacked memory for it: said by the guard.
  if (rc && recordFirst) {
    if (!record()) throw std::bad_alloc();
    recorded = true;
  }
  bool moved = false;
  try {
    moved = u->exchange(t);
  } catch (...) {
    if (recorded) d.takeBackEvent();
    throw;
  }
  if (!moved) {
    if (recorded) d.takeBackEvent();
    return false;
  }
  if (rc && !recordFirst) {
    bool ok = false;
    try {
      ok = record();
    } catch (...) {
      u->exchange(t);
      throw;
    }
    if (!ok) {
      u->exchange(t);
      throw std::bad_alloc();
    }
    recorded = true;
  }
  // The replaced versions stay out of the record until it is in the history.
  out.swap(u->held);
  SMovedMask maskBack = u->mask;
  const int32_t first = u->first;
  const TPoint ofs = u->ofs;
  if (undo && d.undo) {
    SMovedEntriesUndo* kept = u.get();
    CLayerData* head = L.getLayer(u->head);
    const sBox b = box ? *box : undorec::wholeBox(head);
    if (!d.undo->pushUnit(head, cn, std::move(u), d.editMode, b)) {
      moveEntries(L, t, first, hows, out, {-ofs.x, -ofs.y}, maskBack);
      if (recorded) d.takeBackEvent();
      return false;
    }
    kept->held.swap(out);
  }
  return true;
}

// The move of one command: which entries, by how much, and the packet it writes.
struct SEntriesMove {
  SDocFacets& d;
  TFlowImage* flow;
  int32_t idx, first, n;
  TPoint ofs;
  int32_t midx;
  eAlong along;

  bool wanted(int32_t i, eLayerType t) const {
    switch (along) {
      case eAlong::group:
        return true;
      case eAlong::links:
        return i == idx || d.layers.isLinked(i, idx);
      default:
        return (t == ltRaster || t == ltText) && (i == idx || d.layers.canMoveTogether(idx, i));
    }
  }

  udCmdName undoName(bool withSel) const {
    switch (along) {
      case eAlong::group:
        return withSel ? udcnComplexMoveLayerGroupSelPos : udcnComplexMoveLayerGroupPos;
      case eAlong::links:
        return withSel ? udcnComplexMoveLayerLinkSelPos : udcnComplexMoveLayerLinkPos;
      default:
        return withSel ? udcnComplexMoveLayersSelectPos : udcnComplexMoveLayersPos;
    }
  }

  bool lastRect(sRect& r) const {
    return along == eAlong::group ? d.paper.calcLayerGroupRect(idx, r) : d.paper.calcMoveLayerRect(idx, r);
  }

  // record(sel, slot) writes the packet; sel tells whether a selection goes along.
  template <class Record>
  bool run(bool undo, Record&& record) const {
    TPaper& p = d.paper;
    CLayerMngr& L = d.layers;
    CMaskData* sel = midx >= 0 ? p.getMaskData(midx) : nullptr;
    const int32_t slot = CMaskData::hasMask(sel) ? midx : -1;
    if (slot < 0) sel = nullptr;
    if (!lastRect(d.updateRect) && along != eAlong::group) {
      d.updateRect = {0, 0, 0, 0};
      if (along == eAlong::together) return true;  // nothing there to move
    }
    auto u = std::make_unique<SMovedEntriesUndo>();
    u->head = idx;
    u->first = first;
    u->ofs = ofs;
    u->hows.assign(size_t(n), eHow::untouched);
    u->held.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = first + k;
      CLayerData& l = *L.getLayer(i);
      const eLayerType t = l.layerType();
      if (!wanted(i, t)) continue;
      eHow& how = u->hows[size_t(k)];
      if (along == eAlong::together && t == ltText) {
        how = eHow::textMoved;
        continue;
      }
      how = eHow::shifted;
      if (t != ltRaster) continue;
      const SShortAxes st = shortAfterMove(l, ofs);
      if (!st.x && !st.y) continue;
      u->held[size_t(k)] = grownByMove(l, p.PaperSize(), L.FMaxPreviewSize, ofs, st);
      if (!u->held[size_t(k)]) return false;
      how = eHow::traded;
    }
    if (sel) {
      u->mask.index = slot;
      u->mask.id = uint16_t(sel->getUniqueID());
      u->mask.ofs = ofs;
      u->mask.undone = true;
    }
    if (!applyRecorded(d, std::move(u), undoName(sel != nullptr), nullptr, undo, true,
                       [&] { return record(sel != nullptr, slot); }))
      return false;
    reloadFlow(p, flow);
    // The move stands with its event and record: a failure to work out what it covers
    // now only widens the area to refresh.
    try {
      sRect after;
      if (lastRect(after)) unionRect(d.updateRect, after);
    } catch (const std::bad_alloc&) {
      d.updateRect = {0, 0, p.PaperSize().x, p.PaperSize().y};
    }
    return true;
  }
};

}  // namespace

// ---- the record ------------------------------------------------------------------------------

SMovedEntriesUndo::SMovedEntriesUndo() = default;
SMovedEntriesUndo::~SMovedEntriesUndo() = default;

bool SMovedEntriesUndo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  if (!L || held.size() != hows.size() || first < 0 ||
      int64_t(first) + int64_t(hows.size()) > L->getLayerCount() || !L->chkIndex(head))
    return false;
  for (size_t k = 0; k < hows.size(); ++k)
    if (hows[k] == eHow::traded && !held[k]) return false;
  if (mask.index >= 0 && !mask.present(t)) return false;
  const TPoint by = undone ? ofs : TPoint{-ofs.x, -ofs.y};
  moveEntries(*L, t, first, hows, held, by, mask);
  L->renumberIndex();
  undone = !undone;
  t.activeIndex = head;
  if (headBox) t.box = undorec::wholeBox(L->getLayer(head));
  return true;
}

uint64_t SMovedEntriesUndo::memSize() const {
  uint64_t b = 0;
  for (const auto& l : held)
    if (l) b += l->calcMemSize();
  return b;
}

// ---- a linked-level group ---------------------------------------------------------------------

bool CLayerGroupMoveUnit::run(SDocFacets& d, bool undo) const {
  const int32_t layers = d.paper.getLayerCount(), slots = d.paper.getMaskCount();
  return SEntriesMove{d, flow, layer, layer, count, ofs, mask, eAlong::group}.run(
      undo, [&](bool sel, int32_t slot) {
        const SEvLayerGroupMove r{
            uint16_t(layer), uint16_t(sel ? slot : 0xFFFF),
            ofs.x,           ofs.y,
            uint32_t(count), sel ? (uint32_t(slots) << 16) | uint32_t(layers) : uint32_t(layers)};
        return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup,
                                      commandCodeOf<CLayerGroupMoveUnit>(sel), &r, sizeof r);
      });
}

SPlayOutcome CLayerGroupMoveUnit::play(TPaper& paper, const SPacketView& r, bool select) {
  const auto m = r.as<SEvLayerGroupMove>();
  const TPoint ofs{m.dx, m.dy};
  if (!select)
    return SPlayOutcome::result(
        paper.eventLayerGroupMove(paper.FlowImage(), m.index, int32_t(m.count), ofs, false),
        "eventLayerGroupMove", kUnitRefresh | kUnitPreview);
  return SPlayOutcome::result(
      paper.eventLayerGroupSelectMove(paper.FlowImage(), m.index, m.select, int32_t(m.count), ofs, false),
      "eventLayerGroupSelectMove", kUnitRefresh | kUnitPreview | kUnitAnts);
}

// ---- linked layers ----------------------------------------------------------------------------

bool CLayerLinkMoveUnit::run(SDocFacets& d, bool undo) const {
  return SEntriesMove{d, flow, layer, 0, d.paper.getLayerCount(), ofs, mask, eAlong::links}.run(
      undo, [&](bool sel, int32_t slot) {
        if (sel) {
          const SEvLayerSelectMove r{uint16_t(layer), uint16_t(slot), ofs.x, ofs.y, 0, 0};
          return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup,
                                        CLayerLinkSelectMoveUnit::kCode, &r, sizeof r);
        }
        const SEvLayerMove r{uint16_t(layer), 0, 0, ofs.x, ofs.y};
        return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &r, sizeof r);
      });
}

SPlayOutcome CLayerLinkMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvLayerMove>();
  return SPlayOutcome::result(paper.eventLayerLinkMove(paper.FlowImage(), m.index, TPoint{m.dx, m.dy}, false),
                              "eventLayerLinkMove", kUnitRefresh);
}

SPlayOutcome CLayerLinkSelectMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvLayerSelectMove>();
  return SPlayOutcome::result(
      paper.eventLayerLinkSelectMove(paper.FlowImage(), m.index, m.select, TPoint{m.dx, m.dy}, false),
      "eventLayerLinkSelectMove", kUnitRefresh | kUnitAnts);
}

// ---- chosen layers -----------------------------------------------------------------------------

bool CLayersMoveUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  CLayerMngr& L = d.layers;
  const int32_t n = L.getLayerCount();
  auto u = std::make_unique<SMovedEntriesUndo>();
  u->head = L.chkIndex(p.ActiveLayer()) ? p.ActiveLayer() : layers->front();
  u->ofs = ofs;
  u->headBox = false;
  u->hows.assign(size_t(n), eHow::untouched);
  u->held.resize(size_t(n));
  // The area the moved layers cover, before and after.
  sRect area = d.updateRect;
  bool first = true;
  auto cover = [&](int32_t i) { growByRect(area, first, p.layerContentRect(i)); };
  for (const int32_t i : *layers) {
    CLayerData& l = *L.getLayer(i);
    eHow& how = u->hows[size_t(i)];
    switch (l.layerType()) {
      case ltRaster: {
        cover(i);
        how = eHow::shifted;
        const int32_t s = p.calcLayerMoveState(l, ofs.x, ofs.y) & 3;
        if (s == 0) break;
        // Grown along each axis the move leaves short; a placed image moves by the
        // placement itself, the view position then holds it.
        const sSize old = l.imageSize();
        if (((s & 1) && old.x + std::llabs(int64_t(ofs.x)) > 32767) ||
            ((s & 2) && old.y + std::llabs(int64_t(ofs.y)) > 32767))
          return false;  // larger than a layer may be
        sSize ns = old;
        TPoint vp = l.ViewPos, place{0, 0};
        if (s & 1) {
          ns.x += std::abs(ofs.x);
          if (ofs.x < 0)
            vp.x += -ofs.x;
          else
            place.x = ofs.x;
        } else {
          vp.x -= ofs.x;
        }
        if (s & 2) {
          ns.y += std::abs(ofs.y);
          if (ofs.y < 0)
            vp.y += -ofs.y;
          else
            place.y = ofs.y;
        } else {
          vp.y -= ofs.y;
        }
        // Of a size that fits, only memory can be missing for the copy or its mask, and a
        // failure no block warning told of is said by the command's guard.
        const CCountingNotice told;
        std::unique_ptr<CLayerData> nl = makeMoveLayer(l, ns, L.FMaxPreviewSize, p.PaperSize(), vp, place);
        if (nl && l.HasLayerMask()) {
          const bool link = l.readLinkMask();
          if (!nl->CreateLayerMask(&l.readLayerMaskData(), 0, 0))
            nl.reset();  // not without its mask
          else if (link)
            nl->OffsetLayerMask(ofs.x, ofs.y);
        }
        if (!nl) {
          if (told.count() == 0) throw std::bad_alloc();
          return false;
        }
        u->held[size_t(i)] = std::move(nl);
        how = eHow::traded;
        break;
      }
      case ltText: {
        cover(i);
        how = eHow::textMoved;
        break;
      }
      case ltSetEnd:
        if (l.HasLayerMask() && l.readLinkMask()) how = eHow::maskMoved;
        break;
      default:
        break;
    }
  }
  if (!first) {
    sRect moved = area;
    offsetRect(moved, ofs.x, ofs.y);
    unionRect(area, moved);
  }
  CMaskMngr* masks = d.selections();
  const bool sel = withSelection && masks && masks->hasActiveMask();
  if (sel) {
    u->mask.index = masks->getCurIndex();
    u->mask.id = uint16_t(masks->getActiveMask()->getUniqueID());
    u->mask.ofs = ofs;
    u->mask.undone = true;
  }
  const sBox box = rectToBox(area);
  const uint16_t active = uint16_t(std::max(p.ActiveLayer(), 0));
  const uint16_t slot = uint16_t(std::max(masks ? masks->getCurIndex() : 0, 0));
  // Written after the move, as it always was.
  if (!applyRecorded(d, std::move(u), sel ? udcnComplexMoveSelectedLayersMask : udcnComplexMoveSelectedLayers,
                     &box, undo, false, [&] {
                       const std::vector<uint16_t> list = p.eventIndexList(*layers);
                       if (list.size() > 0xFFFF) return false;
                       std::vector<uint8_t> bytes;
                       bytes.reserve(2 * list.size());
                       for (const uint16_t i : list) {
                         bytes.push_back(uint8_t(i));
                         bytes.push_back(uint8_t(i >> 8));
                       }
                       const SEvLayersMoveHead h{active,        slot, ofs.x, ofs.y, uint16_t(list.size()),
                                                 uint32_t(sel), 0};
                       return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup,
                                                     sel ? kCodeSelect : kCode, &h, sizeof h, bytes.data(),
                                                     uint32_t(bytes.size()));
                     }))
    return false;
  d.updateRect = area;
  if (flow) reloadFlow(p, flow, false);
  return true;
}

SPlayOutcome CLayersMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto h = r.as<SEvLayersMoveHead>();
  if (!r.has(sizeof h, 2 * size_t(h.count))) return SPlayOutcome::shortRecord();
  std::vector<int32_t> list;
  list.reserve(h.count);
  for (size_t i = 0; i < h.count; ++i) list.push_back(r.u16(sizeof h + 2 * i));
  // A refused move is no failure of the replay.
  paper.EventMultipleLayersMove(paper.FlowImage(), list, h.x, h.y, h.option != 0, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

// ---- a layer dragged with what moves together with it ------------------------------------------

bool CLayerDragMoveUnit::run(SDocFacets& d, bool undo) const {
  const int32_t slot = withSelection && d.selections() ? d.selections()->getCurIndex() : -1;
  return SEntriesMove{d, flow, layer, 0, d.paper.getLayerCount(), ofs, slot, eAlong::together}.run(
      undo, [&](bool sel, int32_t) {
        const SEvLayerMove r{uint16_t(layer), uint8_t(sel), 0, ofs.x, ofs.y};
        return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &r, sizeof r);
      });
}

SPlayOutcome CLayerDragMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvLayerMove>();
  // A refused drag is no failure of the replay.
  paper.eventLayerMoveEx2(paper.FlowImage(), m.index, m.dx, m.dy, m.kind != 0, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

}  // namespace zv
