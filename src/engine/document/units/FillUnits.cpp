/*
 * Runs fills on a layer or its mask, turns each into an event packet and plays such packets back.
 * A unit's run hands the paper a callback that writes the packet and, for the figures, a second
 * one that prepares a filler, reports its box and paints; the gradient goes to a paper routine of
 * its own. Replay takes the opposite path: a play function reads the packet, checks what it must,
 * makes the layer the flow's and calls the paper's matching event function. The two directions
 * meet only in the packet layout, so a field changed in write has to change in the play functions
 * as well.
 */
#include "document/units/FillUnits.h"

#include <cmath>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "events/evntRecorder.h"
#include "selection/filMngr.h"

namespace zv {

namespace {

// Folds every edit mode other than the layer mask into the layer image, so a filler is given one
// of just two targets.
TEditMode figureMode(const TPaper& p) {
  return p.EditMode() == emLayerMask ? emLayerMask : emLayerImage;
}

// The upper bound is exclusive: with 3 layers, indices 0 to 2 pass and 3 is refused.
bool fillHasLayer(TPaper& paper, int32_t idx) {
  return idx >= 0 && idx < paper.getLayerCount();
}

// A filler that prepared nothing fills nothing; one that lacked the memory to prepare
// fails the command with the lack of memory, which the command's guard tells of.
int32_t unprepared(const CFillMngr& f) {
  if (f.lackedMemory()) throw std::bad_alloc();
  return 0;
}

// NaN and both infinities fail here; a finite point passes however far it lies outside the
// picture.
bool finitePoint(const SEvPointF& q) {
  return std::isfinite(q.x) && std::isfinite(q.y);
}

// The fill a replay asks for: the layer made the flow's before it runs. The packet plays
// whatever the fill itself comes to: one refused leaves the picture as it was, as it did
// when recorded.
SPlayOutcome playedFill(TPaper& paper, int32_t idx, uint16_t updates,
                        const std::function<void(TFlowImage*)>& fill) {
  // The index is checked before SetFlow, so a packet naming a missing layer is refused with the
  // flow still on the layer it had.
  if (!fillHasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
  TFlowImage* flow = paper.FlowImage();
  paper.SetFlow(flow, idx, false);
  fill(flow);
  return SPlayOutcome::ok(updates);
}

}  // namespace

// ---- box-shaped fills -------------------------------------------------------------------------------

bool CFillBoxUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  if (code == kFillGradient) return P.gradientFillLayer(flow, layer, p0, p1, undo);
  // The index has to hold before getLayerData is dereferenced below. The gradient has already left
  // by its own route and doesn't pass this check.
  if (!d.layers.chkIndex(layer)) return false;
  // The whole layer for a fill of all and for clearing; the packet keeps no points then.
  TPointF a = p0, b = p1;
  // The corners go into local copies: on an 800 by 600 layer a becomes (800, 600) and b (0, 0),
  // while p0 and p1, which write records, stay as the caller set them.
  if (code == kFillAll || code == kFillDeleteWithMask) {
    const sSize s = P.getLayerData(layer)->imageSize();
    a = {float(s.x), float(s.y)};
    b = {0, 0};
  }
  // With record false the first callback answers true without calling write, so the fill goes on
  // as if its packet had been written. Both callbacks capture locals by reference and are good
  // only until this call returns.
  return P.fillFigure(
      flow, layer, undo, code, color, [&] { return !record || write(*d.recorder); },
      [&](const SFillSetup& s, CDibCore& tc, sBox& box) {
        CFillMngr f(s, figureMode(P), true);
        // A filler that fails to prepare leaves before box is set, so box holds a changed area
        // only when there is something to paint.
        if (!f.initBoxFill(a, b)) return unprepared(f);
        f.getUpdateBox(box);
        return f.boxFill(tc);
      });
}

bool CFillBoxUnit::write(CEventRecorder& rec) const {
  if (!rec.isRecording()) return false;
  // The layer is kept in 16 bits. A mask rectangle's value travels in the colour field: 200 is
  // stored as 200 and playMaskRect narrows it back to a byte.
  const SEvFill r{
      uint16_t(layer), code == kFillMaskRect ? uint32_t(maskValue) : color, {p0.x, p0.y}, {p1.x, p1.y}};
  // The state records are written here, not through pushPacket as in the other units, because the
  // gradient's stops must come between them and the packet. That is why pushPacket gets nullptr
  // below.
  if (rec.writeAllStatus() == 2) return false;
  // A gradient fill always carries the gradient it drew with.
  if (code == kFillGradient && !rec.writeGradGroup(true)) return false;
  return rec.pushPacket(nullptr, kGroup, code, &r, sizeof r);
}

namespace {

// A box-shaped fill's packet: its points checked, then fill given the layer's flow, the
// layer, the packet and its two points.
template <class Fill>
SPlayOutcome playBox(TPaper& paper, const SPacketView& r, Fill&& fill) {
  const auto f = r.as<SEvFill>();
  // Both points are checked for every code that comes through here, so a whole-layer fill with a
  // NaN point is refused even though its replay ignores the points.
  if (!finitePoint(f.p0) || !finitePoint(f.p1)) return SPlayOutcome::bad("point not finite");
  const TPointF p0{f.p0.x, f.p0.y}, p1{f.p1.x, f.p1.y};
  const int32_t idx = f.index;
  // The callback refers to locals of this function, which works because playedFill calls it before
  // returning.
  return playedFill(paper, idx, kUnitRefresh | kUnitPreview,
                    [&](TFlowImage* flow) { fill(flow, idx, f, p0, p1); });
}

}  // namespace

SPlayOutcome CFillBoxUnit::playAll(TPaper& paper, const SPacketView& r) {
  return playBox(paper, r, [&](TFlowImage* flow, int32_t idx, const SEvFill& f, TPointF, TPointF) {
    paper.eventFillAll(flow, idx, f.color, false, false);
  });
}

// The packet's colour is not handed on, since the paper's call takes none; playAll and
// playMaskRect do pass theirs.
SPlayOutcome CFillBoxUnit::playRect(TPaper& paper, const SPacketView& r) {
  return playBox(paper, r, [&](TFlowImage* flow, int32_t idx, const SEvFill&, TPointF p0, TPointF p1) {
    paper.eventFillRect(flow, idx, p0, p1, false, false);
  });
}

SPlayOutcome CFillBoxUnit::playGradient(TPaper& paper, const SPacketView& r) {
  return playBox(paper, r, [&](TFlowImage* flow, int32_t idx, const SEvFill&, TPointF p0, TPointF p1) {
    // The gradient records before the packet have put the recorded stops in force.
    if (IUnitPlayer* pl = unitPlayer(paper)) pl->prepareGradient();
    // Must follow prepareGradient, or the stops just read would not be the ones drawn with.
    // Without a unit player that step is skipped and the gradient is still drawn.
    paper.eventLayerGradation(flow, idx, p0, p1, false, false);
  });
}

SPlayOutcome CFillBoxUnit::playMaskRect(TPaper& paper, const SPacketView& r) {
  return playBox(paper, r, [&](TFlowImage* flow, int32_t idx, const SEvFill& f, TPointF p0, TPointF p1) {
    paper.eventMaskFillRect(flow, idx, p0, p1, uint8_t(f.color), false);
  });
}

// The paper's call needs only the index and the colour, but playedFill has still made the layer
// the flow's beforehand.
SPlayOutcome CFillBoxUnit::playDeleteWithMask(TPaper& paper, const SPacketView& r) {
  return playBox(paper, r, [&](TFlowImage*, int32_t idx, const SEvFill& f, TPointF, TPointF) {
    paper.eventLayerDeleteWithMask(idx, f.color, false, false);
  });
}

// The packet is not read at all, so even its layer index goes unchecked, and no updates are asked
// for.
SPlayOutcome CFillBoxUnit::playNone(TPaper&, const SPacketView&) {
  return SPlayOutcome::ok(0);  // nothing to do, as recorded
}

// ---- ellipses ---------------------------------------------------------------------------------------

bool CFillEllipseUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  return P.fillFigure(
      flow, layer, undo, code, color, [&] { return write(*d.recorder); },
      [&](const SFillSetup& s, CDibCore& tc, sBox& box) {
        // ver chooses the drawing form and affects this run only; the packet has no field for it.
        CEllipseFiller f(s, ver, figureMode(P), antiAlias);
        f.setFillWithAlpha(alphaFixed);
        if (!f.initEllipseFill(p0, p1)) return unprepared(f);
        f.getUpdateBox(box);
        return f.ellipseFill(tc);
      });
}

bool CFillEllipseUnit::write(CEventRecorder& rec) const {
  // The plain fill record comes first and the two switches follow it. playEllipse relies on this
  // to read old and new packets through the same head. Since ver is not stored, the replays of
  // this layout pass form 1, which is also the default of ver.
  const SEvFillEx r{
      {uint16_t(layer), color, {p0.x, p0.y}, {p1.x, p1.y}}, uint8_t(antiAlias), uint8_t(alphaFixed)};
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroup, code, &r, sizeof r);
}

namespace {

// An ellipse's packet: its points (they follow its colour, as the other figures' do)
// checked, then fill given the layer's flow, the layer and the two points.
template <class Fill>
SPlayOutcome playEllipse(TPaper& paper, const SPacketView& r, Fill&& fill) {
  // Reads just the head shared by the older and the newer ellipse packets; a caller whose packet
  // has the switches reads them itself.
  const auto f = r.as<SEvFill>();
  if (!finitePoint(f.p0) || !finitePoint(f.p1)) return SPlayOutcome::bad("point not finite");
  const TPointF p0{f.p0.x, f.p0.y}, p1{f.p1.x, f.p1.y};
  const int32_t idx = f.index;
  return playedFill(paper, idx, kUnitRefresh | kUnitPreview,
                    [&](TFlowImage* flow) { fill(flow, idx, p0, p1); });
}

}  // namespace

SPlayOutcome CFillEllipseUnit::playOnLayer(TPaper& paper, const SPacketView& r) {
  return playEllipse(paper, r, [&](TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1) {
    // The same packet is read again in its longer layout to reach the switches, where any value
    // but 0 means on.
    const auto e = r.as<SEvFillEx>();
    paper.eventFillEllipse(flow, idx, 1, p0, p1, e.antiAlias != 0, e.alphaFixed != 0, false);
  });
}

SPlayOutcome CFillEllipseUnit::playOnMask(TPaper& paper, const SPacketView& r) {
  return playEllipse(paper, r, [&](TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1) {
    const auto e = r.as<SEvFillEx>();
    paper.eventMaskFillEllipse(flow, idx, 1, p0, p1, e.antiAlias != 0, e.alphaFixed != 0, false);
  });
}

SPlayOutcome CFillEllipseOldUnit::playFirstForm(TPaper& paper, const SPacketView& r) {
  return playEllipse(paper, r, [&](TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1) {
    // The first form drew the first ellipse until 3.05.
    const IUnitPlayer* pl = unitPlayer(paper);
    // Versions are compared as whole numbers, 3.05 being 305. A recording at 305 therefore still
    // gets form 0 and one at 306 gets form 1; without a player the older form 0 is taken.
    const bool newer = pl && pl->recordedVersion() > 305;
    paper.eventFillEllipse(flow, idx, newer ? 1 : 0, p0, p1, true, false, false);
  });
}

// This code always means form 1, so the recorded version is not consulted.
SPlayOutcome CFillEllipseOldUnit::playSecondForm(TPaper& paper, const SPacketView& r) {
  return playEllipse(paper, r, [&](TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1) {
    paper.eventFillEllipse(flow, idx, 1, p0, p1, true, false, false);
  });
}

// ---- polygons ---------------------------------------------------------------------------------------

bool CFillPolygonUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  // points is a span and owns nothing: the caller's array must stay alive until run returns. The
  // colour comes from the paper because the unit has no colour field.
  const int32_t n = int32_t(points.size());
  return P.fillFigure(
      flow, layer, undo, code, P.fillColor(), [&] { return write(*d.recorder); },
      [&](const SFillSetup& s, CDibCore& tc, sBox& box) {
        CPolygonFiller f(s, figureMode(P), antiAlias);
        f.setFillWithAlpha(alphaFixed);
        if (!f.initPolygonFill(points.data(), n)) return unprepared(f);
        f.getUpdateBox(box);
        return f.polygonFill(tc);
      });
}

bool CFillPolygonUnit::write(CEventRecorder& rec) const {
  // The count is stored in 16 bits, so 65535 points is the limit; 65536 would be written as a
  // count of 0 with its points still behind it.
  if (points.size() > 0xFFFF) return false;
  std::vector<SEvPointF> pts;
  pts.reserve(points.size());
  for (const TPointF& q : points) pts.push_back({q.x, q.y});
  const SEvFillPolygon r{uint16_t(layer), uint16_t(pts.size()), uint8_t(antiAlias), uint8_t(alphaFixed)};
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroup, code, &r, sizeof r, pts.data(),
                        uint32_t(pts.size() * sizeof(SEvPointF)));
}

namespace {

// A polygon's packet: its points from at (the head's size) checked, then filled on the
// layer or its mask; the older form, without the two switches, is smoothed and not fixed.
SPlayOutcome playPolygon(TPaper& paper, const SPacketView& r, size_t at, bool old, bool onMask) {
  // For the older form only index and count are meaningful here, because its points begin where
  // the newer head has its switches.
  const auto poly = r.as<SEvFillPolygon>();
  // The length is checked before the points are allocated or read: a count of 3 needs three whole
  // points after at. A count of 0 passes and gives an empty polygon.
  if (!r.has(at, sizeof(SEvPointF) * size_t(poly.count))) return SPlayOutcome::shortRecord();
  std::vector<TPointF> pts(poly.count);
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto q = r.as<SEvPointF>(at + sizeof(SEvPointF) * i);
    // One bad point refuses the whole packet, and this happens before playedFill, so neither the
    // flow nor the picture has been touched.
    if (!finitePoint(q)) return SPlayOutcome::bad("point not finite");
    pts[i] = TPointF{q.x, q.y};
  }
  // The older form gives smoothed and not fixed whatever the bytes say; a newer packet with
  // switches 0 and 1 gives unsmoothed and fixed.
  const bool aa = old || poly.antiAlias != 0, fixed = !old && poly.alphaFixed != 0;
  const int32_t idx = poly.index;
  return playedFill(paper, idx, kUnitRefresh | kUnitPreview, [&](TFlowImage* flow) {
    if (onMask)
      paper.eventMaskFillPolygon(flow, idx, pts.data(), int32_t(pts.size()), aa, fixed, false);
    else
      paper.eventFillPolygon(flow, idx, pts.data(), int32_t(pts.size()), aa, fixed, false);
  });
}

}  // namespace

SPlayOutcome CFillPolygonUnit::playOnLayer(TPaper& paper, const SPacketView& r) {
  return playPolygon(paper, r, sizeof(SEvFillPolygon), false, false);
}

SPlayOutcome CFillPolygonUnit::playOnMask(TPaper& paper, const SPacketView& r) {
  return playPolygon(paper, r, sizeof(SEvFillPolygon), false, true);
}

// The older polygon has only the layer and the count before its points.
SPlayOutcome CFillPolygonOldUnit::play(TPaper& paper, const SPacketView& r) {
  // The start offset is the size of the short head; using the newer head's size would skip into
  // the points.
  return playPolygon(paper, r, sizeof(SEvIndexPair), true, false);
}

// ---- the flood fill and its wand --------------------------------------------------------------------

bool CFloodFillUnit::run(SDocFacets& d, bool undo) const {
  // The callback receives the target and limit to be recorded and puts them into a copy, since run
  // is const. The packet then holds settled values instead of -1, and replay does not depend on
  // the profile of the moment.
  return d.paper.floodFillArea(flow, layer, seed, antiAlias, code == kFillEraseFlood, undo, target, limit,
                               [&](int32_t t, int32_t l) {
                                 CFloodFillUnit u = *this;
                                 u.target = t;
                                 u.limit = l;
                                 return u.write(*d.recorder);
                               });
}

bool CFloodFillUnit::write(CEventRecorder& rec) const {
  // The first 0 stands where the wand keeps its add type. Limit comes before target here, the
  // reverse of the paper's calls. Each has one byte, so a -1 not yet replaced by run would be
  // stored as 255.
  const SEvFillSeed r{uint16_t(layer), SEvPoint{seed.x, seed.y}, 0, uint8_t(antiAlias),
                      uint8_t(limit),  uint8_t(target),          0};
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroup, code, &r, sizeof r);
}

namespace {

// Painting or erasing is decided by the packet's code through erase, not by a field in the record.
// The seed is read as whole numbers, so it needs no finite check.
SPlayOutcome playFlood(TPaper& paper, const SPacketView& r, bool erase) {
  const auto s = r.as<SEvFillSeed>();
  const int32_t idx = s.index;
  return playedFill(paper, idx, kUnitRefresh | kUnitPreview, [&](TFlowImage* flow) {
    paper.eventFloodFill(flow, idx, TPoint{s.seed.x, s.seed.y}, s.antiAlias != 0, erase, false, s.target,
                         s.limit);
  });
}

}  // namespace

SPlayOutcome CFloodFillUnit::playPaint(TPaper& paper, const SPacketView& r) {
  return playFlood(paper, r, false);
}

SPlayOutcome CFloodFillUnit::playErase(TPaper& paper, const SPacketView& r) {
  return playFlood(paper, r, true);
}

bool CFillWandUnit::run(SDocFacets& d, bool undo) const {
  // Works like the flood fill's run, with the settled target and limit written from a copy, but
  // also passes mat, which says how the area joins the selection.
  return d.paper.magicWandArea(flow, layer, seed, mat, antiAlias, undo, target, limit,
                               [&](int32_t t, int32_t l) {
                                 CFillWandUnit u = *this;
                                 u.target = t;
                                 u.limit = l;
                                 return u.write(*d.recorder);
                               });
}

bool CFillWandUnit::write(CEventRecorder& rec) const {
  const SEvFillSeed r{uint16_t(layer),
                      SEvPoint{seed.x, seed.y},
                      uint8_t(mat),
                      uint8_t(antiAlias),
                      uint8_t(limit),
                      uint8_t(target),
                      0};
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroup, kCode, &r, sizeof r);
}

SPlayOutcome CFillWandUnit::play(TPaper& paper, const SPacketView& r) {
  const auto s = r.as<SEvFillSeed>();
  const int32_t idx = s.index;
  // The layer check and SetFlow are repeated here instead of going through playedFill, because the
  // wand must also check its add type and asks for selection updates, not picture ones.
  if (!fillHasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
  TFlowImage* flow = paper.FlowImage();
  paper.SetFlow(flow, idx, false);
  constexpr uint16_t updates = kUnitAnts | kUnitSelectWin;
  // matAnd is the highest add type accepted, and the test must precede the cast to the enum. The
  // flow has already moved to the layer by now, and the refusal still carries the updates.
  if (s.addType > matAnd) return SPlayOutcome::bad("no such add type", updates);
  // As a fill's, the wand's own result is not the packet's.
  paper.eventMagicWand2(flow, idx, TPoint{s.seed.x, s.seed.y}, eMaskAddType(s.addType), s.antiAlias != 0,
                        false, s.target, s.limit);
  return SPlayOutcome::ok(updates);
}

}  // namespace zv
