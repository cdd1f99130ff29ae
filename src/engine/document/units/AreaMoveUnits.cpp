#include "document/units/AreaMoveUnits.h"

#include <algorithm>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoRecordUtil.h"
#include "events/evntRecorder.h"
#include "pixels/channel.h"

namespace zv {

namespace {

void tradeMasks(CLayerData& a, CLayerData& b) {
  TLayerMaskData ma, mb;
  a.DetachLayerMask(ma);
  b.DetachLayerMask(mb);
  a.AttachLayerMask(mb);
  b.AttachLayerMask(ma);
  a.UpdateMaskPreview();
}

// Writes the packet through record, trades the rebuilt entries in and moves the
// selection, then keeps the record in the history (box: its box, null for the head's
// whole box), or puts everything back: the move happens whole or not at all.
template <class Record>
bool applyMoved(SDocFacets& d, std::unique_ptr<SAreaMovedUndo> u, udCmdName cn, const sBox* box, bool undo,
                Record&& record) {
  SUndoUnitTarget t{nullptr, &d.layers, &d.paper};
  const bool rc = undo && d.recorder;
  // What takes the replaced entries while the record is pushed, made before anything
  // changes: running out of memory then leaves the document as it was.
  SAreaMovedUndo spare;
  spare.head = u->head;
  spare.entries.resize(u->entries.size());
  for (size_t k = 0; k < u->entries.size(); ++k) {
    spare.entries[k].index = u->entries[k].index;
    spare.entries[k].masksOnly = u->entries[k].masksOnly;
  }
  if (rc && !record()) return false;
  bool moved = false;
  try {
    moved = u->exchange(t);
  } catch (...) {
    if (rc) d.takeBackEvent();
    throw;
  }
  if (!moved) {
    if (rc) d.takeBackEvent();
    return false;
  }
  if (!undo || !d.undo) return true;
  // The replaced versions stay out of the record until it is in the history.
  for (size_t k = 0; k < u->entries.size(); ++k) spare.entries[k].held = std::move(u->entries[k].held);
  spare.mask = u->mask;
  SAreaMovedUndo* kept = u.get();
  CLayerData* head = d.layers.getLayer(u->head);
  const sBox b = box ? *box : undorec::wholeBox(head);
  if (!d.undo->pushUnit(head, cn, std::move(u), d.editMode, b)) {
    spare.exchange(t);
    if (rc) d.takeBackEvent();
    return false;
  }
  for (size_t k = 0; k < spare.entries.size(); ++k) kept->entries[k].held = std::move(spare.entries[k].held);
  return true;
}

// The rebuilt raster layer of src over box B (paper origin at -B.x, -B.y), with the
// splitter's area moved in it, through the scratch image work.
std::unique_ptr<CLayerData> movedImageLayer(TPaper& p, CLayerMngr& L, const TSelectMove& S, CLayerData& src,
                                            int32_t i, const sBox& B, TMTC& work) {
  auto nl = std::make_unique<CLayerData>(i, false);
  if (!nl->createLayer(B.w, B.h, L.FMaxPreviewSize.x, src.GetMode(), ltRaster)) return nullptr;
  nl->copyAttr(src, true);
  nl->viewSize = p.PaperSize();
  nl->ViewPos = {-B.x, -B.y};
  work.PixelFill(0x00FFFFFFu);
  if (!S.CopyMoveImage(work, *src.imageTC, src.ViewPos, 0, {B.x, B.y}, {0, 0, B.w, B.h})) return nullptr;
  if (!nl->bltFrom(work, {0, 0}, 255, {0, 0, B.w, B.h})) return nullptr;
  nl->imageTC->shrinkMemory(nullptr, true);
  nl->updateMipmapCaches(true);
  nl->updatePreview();
  return nl;
}

SMovedMask movedSelection(TPaper& p, int32_t slot, TPoint ofs) {
  SMovedMask m;
  m.index = slot;
  m.id = uint16_t(p.getMaskData(slot)->getUniqueID());
  m.ofs = ofs;
  m.undone = true;  // applied by the first exchange
  return m;
}

}  // namespace

// ---- the record ------------------------------------------------------------------------------

SAreaMovedUndo::SAreaMovedUndo() = default;
SAreaMovedUndo::~SAreaMovedUndo() = default;

bool SAreaMovedUndo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  if (!L || !L->chkIndex(head)) return false;
  for (const SEntry& e : entries)
    if (!L->chkIndex(e.index) || !e.held) return false;
  if (mask.index >= 0 && !mask.present(t)) return false;
  for (SEntry& e : entries) {
    if (e.masksOnly)
      tradeMasks(*L->getLayer(e.index), *e.held);
    else
      e.held = L->replaceLayerData(e.index, std::move(e.held));
  }
  L->renumberIndex();
  if (mask.index >= 0) mask.shift(t);
  t.activeIndex = head;
  return true;
}

uint64_t SAreaMovedUndo::memSize() const {
  uint64_t b = 0;
  for (const SEntry& e : entries)
    if (e.held) b += e.held->calcMemSize();
  return b;
}

// ---- the layers that move together with one -------------------------------------------------------

bool CLayerAreaMoveUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  CLayerMngr& L = d.layers;
  const TSelectMove& S = *splitter;
  const sSize paper = p.PaperSize();
  sRect U{0, 0, paper.x, paper.y}, r;
  if (p.calcMoveLayerRect(layer, r)) unionRect(U, r);
  sRect moved = S.FEnbRect;
  offsetRect(moved, ofs.x, ofs.y);
  if (moved.x1 > moved.x0 && moved.y1 > moved.y0) unionRect(U, moved);
  const sBox B = rectToBox(U);
  if (B.w > 32767 || B.h > 32767) return false;
  TMTC scratch(B.w, B.h);
  if (!scratch.isEnable()) throw std::bad_alloc();
  auto u = std::make_unique<SAreaMovedUndo>();
  u->head = layer;
  // Every copy first: nothing in the document changes until all are made.
  for (int32_t i = 0; i < L.getLayerCount(); ++i) {
    CLayerData& src = *L.getLayer(i);
    if (src.layerType() != ltRaster || !src.imageTC || !L.canMoveTogether(layer, i)) continue;
    std::unique_ptr<CLayerData> nl = movedImageLayer(p, L, S, src, i, B, scratch);
    if (!nl) return false;
    // The layer mask stays as it was (the attributes carry only its flags).
    if (src.HasLayerMask() && !nl->CreateLayerMask(&src.readLayerMaskData(), 0, 0)) return false;
    u->entries.push_back({i, false, std::move(nl)});
  }
  u->mask = movedSelection(p, slot, ofs);
  return applyMoved(d, std::move(u), udcnComplexMoveLayersSelectArea, nullptr, undo, [&] {
    const SEvLayerSelectMove m{uint16_t(layer), uint16_t(slot), ofs.x, ofs.y, uint32_t(copy), 0};
    return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &m, sizeof m);
  });
}

SPlayOutcome CLayerAreaMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvLayerSelectMove>();
  // A refused move is no failure of the replay.
  paper.eventLayerMoveSelectArea(paper.FlowImage(), m.index, m.select, m.dx, m.dy, m.option != 0, false);
  return SPlayOutcome::ok(kUnitRefresh | kUnitAnts);
}

// ---- chosen entries ----------------------------------------------------------------------------

bool CLayersAreaMoveUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  CLayerMngr& L = d.layers;
  const TSelectMove& S = *splitter;
  const sSize paper = p.PaperSize();
  sRect IA{0, 0, paper.x, paper.y};
  sRect MA = IA, r;
  for (const auto& [i, t] : *targets) {
    if (t != mtLayerMask && p.calcMoveLayerRect(i, r)) unionRect(IA, r);
    if (t != mtLayerImage && p.calcLayerMaskRect(i, r)) unionRect(MA, r);
  }
  sRect moved = S.FEnbRect;
  offsetRect(moved, ofs.x, ofs.y);
  if (moved.x1 > moved.x0 && moved.y1 > moved.y0) {
    unionRect(IA, moved);
    unionRect(MA, moved);
  }
  const sBox B = rectToBox(IA), M = rectToBox(MA);
  if (B.w > 32767 || B.h > 32767 || M.w > 32767 || M.h > 32767) return false;
  std::unique_ptr<TMTC> work;
  std::unique_ptr<TChannel> workMask;
  // The moved layer mask of src on dst, with src's state.
  auto moveMask = [&](CLayerData& dst, CLayerData& src) {
    if (!workMask) {
      workMask = std::make_unique<TChannel>(M.w, M.h);
      if (!workMask->isEnable()) throw std::bad_alloc();
    }
    workMask->PixelFill(uint8_t(0));
    TLayerMaskData& md = src.readLayerMaskData();
    if (!S.CopyMoveMask(*workMask, *md.Masks[0], md.ViewPos, md.DefaultValue, {M.x, M.y}, {0, 0, M.w, M.h}))
      return false;
    dst.viewSize = paper;
    if (!dst.CreateLayerMask(*workMask, M.x, M.y, md.DefaultValue)) return false;
    dst.writeLinkMask(md.Link);
    dst.SetLayerMaskEnabled(md.Enabled);
    dst.UpdateMaskMipmapCaches();
    dst.UpdateMaskPreview();
    return true;
  };
  auto u = std::make_unique<SAreaMovedUndo>();
  u->head = L.chkIndex(p.ActiveLayer()) ? p.ActiveLayer() : targets->front().first;
  // Every replacement first: nothing in the document changes until all are made.
  for (const auto& [i, t] : *targets) {
    CLayerData& src = *L.getLayer(i);
    std::unique_ptr<CLayerData> nl;
    bool masksOnly = false;
    if (t == mtLayerMask) {
      nl = std::make_unique<CLayerData>(i, false);
      if (src.layerType() == ltRaster) {
        if (!nl->createLayer(src)) return false;
        nl->DeleteLayerMask();
      } else {
        // The entry keeps its place and takes the moved mask from this carrier.
        masksOnly = true;
      }
      if (!moveMask(*nl, src)) return false;
    } else {
      if (!work) {
        work = std::make_unique<TMTC>(B.w, B.h);
        if (!work->isEnable()) throw std::bad_alloc();
      }
      nl = movedImageLayer(p, L, S, src, i, B, *work);
      if (!nl) return false;
      if (t == mtBoth) {
        if (!moveMask(*nl, src)) return false;
      } else if (src.HasLayerMask() && !nl->CreateLayerMask(&src.readLayerMaskData(), 0, 0)) {
        return false;
      }
    }
    u->entries.push_back({i, masksOnly, std::move(nl)});
  }
  u->mask = movedSelection(p, slot, ofs);
  std::vector<int32_t> keys;
  for (const auto& e : *targets) keys.push_back(e.first);
  const sBox box = rectToBox(IA);
  if (!applyMoved(d, std::move(u), udcnComplexMoveSelectedLayersSelectedArea, &box, undo, [&] {
        // The active layer goes first.
        std::vector<uint16_t> all{uint16_t(std::max(p.ActiveLayer(), 0))};
        const std::vector<uint16_t> listed = p.eventIndexList(keys);
        all.insert(all.end(), listed.begin(), listed.end());
        if (all.size() > 0xFFFF) return false;
        std::vector<uint8_t> bytes;
        bytes.reserve(2 * all.size());
        for (const uint16_t i : all) {
          bytes.push_back(uint8_t(i));
          bytes.push_back(uint8_t(i >> 8));
        }
        const SEvLayersMoveHead h{all.front(), uint16_t(slot), ofs.x,        ofs.y,
                                  uint16_t(all.size()), uint32_t(copy), 0};
        return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &h, sizeof h,
                                      bytes.data(), uint32_t(bytes.size()));
      }))
    return false;
  d.updateRect = IA;
  return true;
}

SPlayOutcome CLayersAreaMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto h = r.as<SEvLayersMoveHead>();
  if (!r.has(sizeof h, 2 * size_t(h.count))) return SPlayOutcome::shortRecord();
  // The recorder puts the active layer first; the moved entries follow.
  std::vector<int32_t> list;
  for (size_t i = 1; i < h.count; ++i) list.push_back(r.u16(sizeof h + 2 * i));
  // A refused move is no failure of the replay.
  paper.EventMultipleLayersMoveSelectedArea(paper.FlowImage(), list, h.select, h.x, h.y, h.option != 0, false);
  return SPlayOutcome::ok(kUnitRefresh | kUnitAnts);
}

}  // namespace zv
