/*
 * Turns drawn figures, the whole layer, a deletion, a cut and a growth into changes of a selection
 * slot, and replays the same changes from packets. A run checks its input, then hands the paper
 * one step that makes the new mask and one that writes the packet, so the paper decides when each
 * happens and what a failure takes back. The packets narrow layer and slot to 16 bits and keep
 * points as the floats they were given. A play decodes such a packet, refuses values the paper
 * must not see, and calls the matching paper event with the flow image.
 */
#include "document/units/SelectionFigureUnits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "document/units/SelectionListUnits.h"
#include "events/evntRecorder.h"
#include "selection/DlgSelExt.h"
#include "selection/filMngr.h"

namespace zv {

namespace {

SEvPointF evp(TPointF p) {
  return {p.x, p.y};
}

// Here from is a byte offset into the packet and count is a number of floats, not of points: two
// corners are 4, a polygon of 5 points is 10. The caller has to know that the packet is long
// enough. One NaN or infinity refuses the whole packet.
bool pointsFinite(const SPacketView& r, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(r.as<float>(from + i * sizeof(float)))) return false;
  return true;
}

// Asked for inside the packet step rather than at the start of the command, so the packet names
// the slot that is current when it is written.
int32_t activeSlot(SDocFacets& d) {
  return d.paper.getActiveMaskIndex();
}

}  // namespace

// ---- figures ----------------------------------------------------------------------------------------

bool CSelectFigureUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.chkIndex(layer)) return false;
  TPaper& P = d.paper;
  return P.selectFigure(
      d.flow(), layer, mat, undo,
      [&](TChannel& a) {
        // A filler that lacked the memory to prepare refuses the command with a word, as
        // the fills do.
        if (ellipse) {
          CEllipseFiller f(P.selectionFillSetup(layer), version, emLayerImage, antiAlias);
          f.setAlphaMode(255);
          if (f.initEllipseFill(p0, p1)) return f.ellipseFill(a);
          // A false from initEllipseFill has two meanings. Lack of memory leaves as an exception,
          // while a figure that cannot be set up counts as a fill of 0.
          if (f.lackedMemory()) throw std::bad_alloc();
          return 0;
        }
        // The rectangle passes false where the polygon passes antiAlias, so that member has no
        // effect on it, and its packet has no field for it either.
        CFillMngr f(P.selectionFillSetup(layer), emLayerImage, false);
        f.setAlphaMode(255);
        if (f.initBoxFill(p0, p1)) return f.boxFill(a);
        if (f.lackedMemory()) throw std::bad_alloc();
        return 0;
      },
      [&] {
        const SEvSelectShape s{uint16_t(layer), uint16_t(activeSlot(d)), uint8_t(mat), 0, evp(p0), evp(p1)};
        if (!ellipse)
          return writeSelectPacket(d, commandCodeOf<CSelectFigureUnit>(eForm::rect), &s, sizeof s);
        // The longer layout starts with the plain shape, which lets play read the shared fields in
        // the same way for the four forms.
        const SEvSelectShapeAA e{s, uint8_t(antiAlias), 0};
        return writeSelectPacket(d, commandCodeOf<CSelectEllipseUnit>(eForm::ellipseAA), &e, sizeof e);
      });
}

SPlayOutcome CSelectFigureUnit::play(TPaper& paper, const SPacketView& r, eForm form) {
  const auto s = r.as<SEvSelectShape>();
  // Four floats from p0 on cover both corners, which relies on p1 following p0 directly in the
  // layout.
  if (!pointsFinite(r, offsetof(SEvSelectShape, p0), 4)) return SPlayOutcome::bad("point not finite");
  // Tested while still a plain number, before the cast to eMaskAddType; matAnd is the highest
  // value let through.
  if (s.addType > matAnd) return SPlayOutcome::bad("no such add type");
  const TPointF p0{s.p0.x, s.p0.y}, p1{s.p1.x, s.p1.y};
  TFlowImage* flow = paper.FlowImage();
  // Drawn selections succeed once read.
  if (form == eForm::rect) {
    paper.eventSelectRect(flow, s.index, p0, p1, eMaskAddType(s.addType), false);
  } else {
    const IUnitPlayer* pl = unitPlayer(paper);
    // Rule 0 needs both the oldest form and a player whose recording has version 305 or less.
    // Version 305 gives 0, 306 gives 1, and so does a paper without a player.
    const int32_t version = form == eForm::ellipseOldest && pl && pl->recordedVersion() <= 305 ? 0 : 1;
    // The form is tested first, so the longer layout is read only from a packet that has it; the
    // older forms play anti-aliased.
    paper.eventSelectEllipse(flow, s.index, version, p0, p1, eMaskAddType(s.addType),
                             form != eForm::ellipseAA || r.as<SEvSelectShapeAA>().antiAlias, false);
  }
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectPolygonUnit::run(SDocFacets& d, bool undo) const {
  // Fewer than three points enclose no area and are refused before the paper is touched.
  if (!d.layers.chkIndex(layer) || !points || count < 3) return false;
  TPaper& P = d.paper;
  return P.selectFigure(
      d.flow(), layer, mat, undo,
      [&](TChannel& a) {
        CPolygonFiller f(P.selectionFillSetup(layer), emLayerImage, antiAlias);
        f.setAlphaMode(255);
        return f.initPolygonFill(points, count) ? f.polygonFill(a) : 0;
      },
      [&] {
        // The packet counts points in 16 bits: 65535 still fits, while 65536 would be stored as 0.
        // Refusing here makes the packet step fail instead of recording a shorter polygon.
        if (count > 0xFFFF) return false;
        std::vector<SEvPointF> pts;
        for (int32_t i = 0; i < count; ++i) pts.push_back(evp(points[i]));
        const SEvSelectPolygon h{uint16_t(layer),
                                 uint16_t(activeSlot(d)),
                                 uint8_t(mat),
                                 0,
                                 uint16_t(count),
                                 uint8_t(antiAlias),
                                 0};
        return writeSelectPacket(d, kCode, &h, sizeof h, pts.data(), uint32_t(pts.size() * sizeof pts[0]));
      });
}

bool CSelectPolygonOldUnit::record(CEventRecorder& rec, uint16_t layer, uint16_t slot,
                                   const std::vector<SEvPointF>& points, uint8_t addType) {
  if (points.size() > 0xFFFF) return false;
  // The older form ends before the anti-aliasing word.
  const SEvSelectPolygon r{layer, slot, addType, 0, uint16_t(points.size()), 0, 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &r,
                        offsetof(SEvSelectPolygon, antiAlias), points.data(),
                        uint32_t(points.size() * sizeof(SEvPointF)));
}

SPlayOutcome CSelectPolygonUnit::play(TPaper& paper, const SPacketView& r, bool old) {
  // For the older form this layout is longer than the recorded header. What lies in antiAlias is
  // then no recorded value, which is why old is tested before it further down.
  const auto h = r.as<SEvSelectPolygon>();
  const size_t at = old ? sizeof(SEvSelectPolygonOld) : sizeof(SEvSelectPolygon);
  // The count comes from the packet, so the room for that many points is checked before the loop
  // over the floats reads them.
  if (!r.has(at, sizeof(SEvPointF) * size_t(h.count))) return SPlayOutcome::shortRecord();
  if (!pointsFinite(r, at, h.count * 2u)) return SPlayOutcome::bad("point not finite");
  if (h.addType > matAnd) return SPlayOutcome::bad("no such add type");
  std::vector<TPointF> pts(h.count);
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto q = r.as<SEvPointF>(at + sizeof(SEvPointF) * i);
    pts[i] = TPointF{q.x, q.y};
  }
  // Unlike the rectangle and the ellipse, a polygon passes the command's own result on as the
  // outcome of the replay.
  return SPlayOutcome::result(
      paper.eventSelectPolygon(paper.FlowImage(), h.index, pts.data(), int32_t(pts.size()),
                               eMaskAddType(h.addType), old || h.antiAlias, false),
      "eventSelectPolygon", kSelectionUpdates);
}

// ---- the whole layer, none, the paper's part -----------------------------------------------------

bool CSelectAllUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CMaskMngr* M = d.selections();
  if (!d.layers.chkIndex(layer) || !M) return false;
  TFlowImage* flow = d.flow();
  // The flow is set to the layer first, so that its alpha can serve as a full mask for that layer.
  P.SetFlow(flow, layer, false);
  TChannel* alpha = flow ? flow->Alpha() : nullptr;
  if (!alpha || !alpha->isEnable()) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  const int32_t at = M->getCurIndex();
  bool ok = false;
  try {
    // Level 255 throughout marks the whole layer as fully selected; replaceMask then takes the
    // layer's image size and its ViewPos to place it.
    alpha->PixelFill(255);
    ok = P.replaceMaskCommand(
        layer, at, undo,
        [&] {
          const SEvIndexPair r{uint16_t(layer), uint16_t(at)};
          return writeSelectPacket(d, kCode, &r, sizeof r);
        },
        [&](CMaskMngr::Mask& old) {
          return M->replaceMask(at, *alpha, ld->imageSize(), ld->ViewPos, old, matNew);
        },
        true);
  } catch (...) {
    // The alpha already holds the fill, so it is refreshed on the way out of an exception too. The
    // refresh is for the active layer, which need not be the layer this command worked on.
    P.RefreshFlow(flow, P.ActiveLayer(), false, true);
    throw;
  }
  // The alpha served as scratch: the layer's own goes back.
  P.RefreshFlow(flow, P.ActiveLayer(), false, true);
  if (ok) P.EnableSelection();
  return ok;
}

SPlayOutcome CSelectAllUnit::play(TPaper& paper, const SPacketView& r) {
  // Just the layer is passed on; the recorded slot is not used, as the command works on the
  // current one.
  paper.eventSelectAll(paper.FlowImage(), r.as<SEvIndexPair>().index, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectDeleteUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  // An empty current slot is refused, so deleting twice gives one packet and one undo record, not
  // two.
  if (!M || !CMaskData::hasMask(M->getActiveMask())) return false;
  const int32_t at = M->getCurIndex();
  const bool ok = d.paper.replaceMaskCommand(
      layer, at, undo,
      [&] {
        const SEvIndexPair r{uint16_t(layer), uint16_t(at)};
        return writeSelectPacket(d, kCode, &r, sizeof r);
      },
      [&](CMaskMngr::Mask& old) { return M->deleteMask(at, old); });
  // A delete that cannot be undone leaves a history that no longer fits the list; a refused
  // one changed nothing, so the history stays.
  if (ok && !undo) d.paper.disposeUndoAll();
  return ok;
}

SPlayOutcome CSelectDeleteUnit::play(TPaper& paper, const SPacketView& r) {
  paper.eventSelectDelete(paper.FlowImage(), r.as<SEvIndexPair>().index, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectCutOutsideUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!M) return false;
  // A negative slot means the current one. The resolved number goes into the packet, so the replay
  // does not depend on which slot is current then.
  const int32_t at = slot < 0 ? M->getCurIndex() : slot;
  return d.paper.replaceMaskCommand(
      layer, at, undo,
      [&] {
        const SEvIndexPair r{uint16_t(layer), uint16_t(at)};
        return writeSelectPacket(d, kCode, &r, sizeof r);
      },
      [&](CMaskMngr::Mask& old) { return M->cutOutside(at, old); });
}

SPlayOutcome CSelectCutOutsideUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvIndexPair>();
  paper.eventSelectCutOutside(paper.FlowImage(), v.index, v.value, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

// ---- grown and shrunk ----------------------------------------------------------------------------

bool CSelectGrowUnit::run(SDocFacets& d, bool undo) const {
  const int32_t layer = std::max(d.paper.ActiveLayer(), 0);
  return d.paper.growShrinkCommand(slot, count, shape, undo, grow, [&] {
    // Shape sits in the high half and count in the low one: shape 2 with count 5 gives 0x20005.
    // The mask keeps a count beyond 16 bits from spilling into the shape.
    const uint32_t d0 = (uint32_t(shape) << 16) | (uint32_t(count) & 0xFFFFu);
    const SEvSelectData r{uint16_t(layer), uint16_t(slot), d0, 0};
    return writeSelectPacket(d, commandCodeOf<CSelectGrowUnit>(grow), &r, sizeof r);
  });
}

SPlayOutcome CSelectGrowUnit::play(TPaper& paper, const SPacketView& r, bool grow) {
  const auto v = r.as<SEvSelectData>();
  // The casts undo the packing, 0x20005 giving count 5 and shape 2. Both come out between 0 and
  // 65535, so the check below has to catch 0 and large counts.
  const int32_t count = uint16_t(v.d0), shape = uint16_t(v.d0 >> 16);
  // The player's work and memory grow with the count.
  if (count < 1 || count > kSelectGrowMax)
    return SPlayOutcome::bad("a grow or shrink of " + std::to_string(count) +
                             " pixels (a selection grows or shrinks by 1 to " +
                             std::to_string(kSelectGrowMax) + ")");
  if (grow)
    paper.eventSelectExpand(v.select, count, shape, false);
  else
    paper.eventSelectContract(v.select, count, shape, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

// ---- grown and shrunk by one pixel ----------------------------------------------------------------

bool CSelectInflateUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CMaskMngr* M = d.selections();
  if (!M) return false;
  const auto record = [&](int32_t at) {
    // A negative layer is written as 0, since narrowing -1 to 16 bits would name layer 65535.
    const SEvSelectData r{uint16_t(std::max(layer, 0)), uint16_t(at), grow ? 1u : 0u, second ? 1u : 0u};
    return writeSelectPacket(d, kCode, &r, sizeof r);
  };
  if (second) {
    const int32_t at = slot < 0 ? M->getCurIndex() : slot;
    CMaskData* md = M->getMask(at);
    sRect r;
    // A selection without pixels in it has nothing to grow or shrink and is refused before the
    // paper's command starts.
    if (!CMaskData::hasMask(md) || !md->getMaskEnbRect(r)) return false;
    // The mask widens where its pixels reach its edge. The record keys on the active
    // layer; the layer given goes into the packet as it is.
    return P.growShrinkCommand(at, 1, 0, undo, grow, [&] { return record(at); }, true);
  }
  // The first form works on the current selection whatever the slot says. Its layer keys
  // the undo record: one that is not there is refused before anything changes, not once
  // the packet is written.
  if (!P.hasActiveMaskImage() || (undo && !d.layers.chkIndex(std::max(layer, 0)))) return false;
  const int32_t at = M->getCurIndex();
  CMaskData* md = M->getMask(at);
  // Zeroed because the result of getMaskEnbRect is not tested here, so the update area starts from
  // a known value.
  sRect r{0, 0, 0, 0};
  md->getMaskEnbRect(r);
  d.updateRect = r;
  const bool ok = P.replaceMaskCommand(
      std::max(layer, 0), at, undo, [&] { return record(at); },
      [&](CMaskMngr::Mask& old) {
        // The result is built in a new mask of the same size beside the old one, so a failure up
        // to the replacement leaves the current selection as it was.
        auto nm = std::make_unique<CMaskData>(at, md->Image()->Width(), md->Image()->Height());
        if (!nm->hasMask()) throw std::bad_alloc();
        // Growth stays within the blocks the old mask has committed.
        const bool made =
            grow ? nm->Image()->makeInflateFast_Old(*md->Image()) : nm->Image()->makeDeflateFast(*md->Image());
        if (!made) return false;
        // The whole mask object is exchanged, not just its pixels, so place and name have to be
        // carried over by hand.
        nm->setViewPosition(md->viewPosition());
        nm->setCaption(md->Caption());
        nm->updateMipmap();
        old = std::move(nm);
        if (!M->replaceMask(at, old)) return false;
        // The slot is asked again because md points to the mask that has just been replaced.
        M->updatePreview(M->getMask(at));
        return true;
      },
      true);
  if (ok) {
    sRect after;
    // The area before and the area after are joined: a shrink clears pixels in the first, a growth
    // sets pixels in the second. If nothing is left after a shrink, the old area alone is
    // reported.
    if (M->getMask(at)->getMaskEnbRect(after)) unionRect(d.updateRect, after);
    P.EnableSelection();
  }
  return ok;
}

SPlayOutcome CSelectInflateUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvSelectData>();
  // Succeeds once read.
  if (v.d1)
    paper.eventSelectInflate2(paper.FlowImage(), v.index, v.select, uint8_t(v.d0) != 0, false);
  else
    paper.eventSelectInflate(paper.FlowImage(), v.index, v.select, uint8_t(v.d0) != 0, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

}  // namespace zv
