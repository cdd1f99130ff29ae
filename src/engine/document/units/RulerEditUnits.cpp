/*
 * Edits perspective, parallel, radiant and circle rulers and plays the same edits back from
 * recorded packets. A unit's run finds the ruler of its kind, refuses what does not fit, and gives
 * editRuler two callbacks, one that writes the packet and one that changes the ruler. The undo
 * copy comes first, then the packet, then the undo entry, and the change last, so a refusal on the
 * way leaves the ruler as it was. A play decodes the packet, refuses floats that are not finite,
 * and calls the paper's event function for the ruler whose index the player holds. Undo and redo
 * swap whole rulers instead of reversing single values.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/units/RulerUnitFrame.h"
#include "events/evntRecorder.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zv {

using namespace rulerframe;

// Both are defined here, where the ruler headers are included: a unique_ptr member needs its type
// complete where it is destroyed.
SRulerCopyUndo::SRulerCopyUndo() = default;
SRulerCopyUndo::~SRulerCopyUndo() = default;

// Swaps the listed ruler with the held one, so the same call serves undo and redo. With an angle
// edited from 10 to 30, held has the ruler at 10; one trade lists 10 and holds 30, the next turns
// that round. With no ruler found or nothing held it returns false before the list is touched.
bool SRulerCopyUndo::trade(TRulerMngr& m) {
  const int32_t j = find(m);
  if (j < 0 || !held) return false;
  // Taking a ruler out and putting one in can shift these two indices, so they are read first and
  // put back once the list is whole again.
  const int32_t active = m.activeIndex(), select = m.selectIndex();
  std::unique_ptr<TRulerData> cur;
  m.removeData(j, true, &cur);
  // The same place j is used for both steps, which keeps the order of the rulers. From here until
  // cur is moved in, held is empty.
  m.insertData(j, std::move(held));
  m.setActiveIndex(active);
  m.setSelectIndex(select);
  held = std::move(cur);
  return true;
}

namespace {

// What the replays here ask to have redrawn when they succeed.
constexpr uint8_t kImage = kUnitRulerImage;

// The packets of these edits carry no ruler index; it comes from the attribute record the player
// holds. Without a player a default record stands in, and its index is used like any other.
SEvRulerAttr playAttr(TPaper& paper) {
  const IUnitPlayer* pl = unitPlayer(paper);
  return pl ? pl->rulerAttrHeld() : SEvRulerAttr{};
}

// A plain range test would not do in its place: NaN compares false with both limits and would pass
// as within them.
bool finite(float v) {
  return std::isfinite(v);
}

// A copy of a ruler to return to, every perspective handle drawn plain.
std::unique_ptr<TRulerData> backup(const TRulerData& r) {
  std::unique_ptr<TRulerData> c = r.clone();
  // The stored handles go into the view set, the active status is cleared, and the view set is
  // copied back. The order matters: afterwards both sets agree, with nothing left highlighted in
  // the ruler that undo brings back.
  if (auto* p = dynamic_cast<TPerspectiveData*>(c.get())) {
    p->FViewEyeLevel = p->FEyeLevel;
    p->FViewVanishings = p->FVanishingPoints;
    p->FViewGridPoint = p->FGridPoint;
    p->setActiveStatusAll(false);
    p->FEyeLevel = p->FViewEyeLevel;
    p->FVanishingPoints = p->FViewVanishings;
    p->FGridPoint = p->FViewGridPoint;
  }
  return c;
}

// The ruler at index as a ruler of kind R; null for another kind or none.
template <class R>
R* rulerAt(SDocFacets& d, int32_t index) {
  TRulerMngr* m = d.paper.getRulerMngr();
  return m ? dynamic_cast<R*>(m->getRulerData(index)) : nullptr;
}

// Writes the event (ev) and pushes the ruler's copy before change runs: all or nothing.
template <class Ev, class Change>
bool editRuler(SDocFacets& d, TRulerData& r, udCmdName cn, bool undo, Ev&& ev, Change&& change) {
  // change runs last and has no way to refuse, so whatever can turn an edit down must be tested in
  // the unit's run before this is called.
  SRulerStep s{d, undo};
  std::unique_ptr<SRulerCopyUndo> u;
  // When no undo is kept, u stays null and is handed to push all the same.
  if (s.keepsUndo()) {
    // A copy that finds no memory refuses the edit before anything is written, and the
    // command's guard says why.
    u = newUndo<SRulerCopyUndo>(r, *d.paper.getRulerMngr());
    if (!u) throw std::bad_alloc();
    // Cloned before change has run, so the first trade gives back the ruler as it was before this
    // edit.
    u->held = backup(r);
  }
  // A refused event returns before anything is pushed, and the copy in u is freed with it.
  if (!s.record(ev)) return false;
  if (!s.push(cn, std::move(u))) return false;
  change();
  return true;
}

}  // namespace

// ---- perspective rulers ----

bool CRulerPersMoveUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TPerspectiveData>(d, index);
  // Commands whose moves this ruler does not carry out are refused rather than recorded.
  if (!r || cmd == pecNone || !TPerspectiveData::isMoveCommandSupported(cmd)) return false;
  return editRuler(
      d, *r, udcnRulerPersEdit, undo,
      [&](CEventRecorder& er) {
        // The point is stored as asked for, not as the ruler ends up: a replay works the move out
        // again from the same command, vanishing point and position.
        const Layout p{uint16_t(cmd), uint16_t(vanish), SEvPointF{pos.x, pos.y}, {}};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] {
        // The move stands between prepareMovePoint and completeMovePoint, as the floor and
        // rotation edits do; keep the three in this order.
        r->prepareMovePoint();
        r->movePoint(pos, vanish, cmd);
        r->completeMovePoint();
      });
}

SPlayOutcome CRulerPersMoveUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto p = packet.as<Layout>();
  if (!finite(p.pos.x) || !finite(p.pos.y)) return SPlayOutcome::bad("point not finite");
  paper.eventPersMove(playAttr(paper).index, p.vanish, p.cmd, TPointF{p.pos.x, p.pos.y}, false);
  // Success is returned whether or not a ruler was changed; of what is read here, a point that is
  // not finite is the one thing reported as bad.
  return SPlayOutcome::ok(kImage);
}

bool CRulerPersFloorUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TPerspectiveData>(d, index);
  if (!r || !TPerspectiveData::isFloorCommand(cmd)) return false;
  return editRuler(
      d, *r, udcnRulerPersEdit, undo,
      [&](CEventRecorder& er) {
        Layout p{uint16_t(cmd), {}, {}};
        // The points keep their order, since movePointFloor and the replay both take them by
        // position.
        for (int i = 0; i < 4; ++i) p.floor[i] = SEvPointF{floor[i].x, floor[i].y};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] {
        r->prepareMovePoint();
        r->movePointFloor(floor[0], floor[1], floor[2], floor[3], cmd);
        r->completeMovePoint();
      });
}

SPlayOutcome CRulerPersFloorUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto f = packet.as<Layout>();
  // One bad coordinate among the eight refuses the packet whole, before a point reaches the paper.
  for (const SEvPointF& q : f.floor)
    if (!finite(q.x) || !finite(q.y)) return SPlayOutcome::bad("point not finite");
  paper.eventPersMoveFloor(playAttr(paper).index, f.cmd, TPointF{f.floor[0].x, f.floor[0].y},
                           TPointF{f.floor[1].x, f.floor[1].y}, TPointF{f.floor[2].x, f.floor[2].y},
                           TPointF{f.floor[3].x, f.floor[3].y}, false);
  return SPlayOutcome::ok(kImage);
}

bool CRulerPersRotateUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TPerspectiveData>(d, index);
  if (!r) return false;
  return editRuler(
      d, *r, udcnRulerPersEdit, undo,
      [&](CEventRecorder& er) {
        // The command is fixed for this unit; the replay reads the angle alone.
        const Layout p{uint16_t(pecEyeLevelAngle), angle, {}};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] {
        r->prepareMovePoint();
        r->rotEyeLevel(angle, pecEyeLevelAngle);
        r->completeMovePoint();
      });
}

SPlayOutcome CRulerPersRotateUnit::play(TPaper& paper, const SPacketView& packet) {
  const float angle = packet.as<Layout>().angle;
  if (!finite(angle)) return SPlayOutcome::bad("angle not finite");
  const int32_t index = playAttr(paper).index;
  // eventPersRot takes the ruler as well as its index, so it is looked up here, and a missing one
  // is reported as bad rather than passed over.
  TRulerData* r = paper.getRulerData(index);
  if (!r) return SPlayOutcome::bad("no such ruler");
  paper.eventPersRot(index, r, angle, false);
  return SPlayOutcome::ok(kImage);
}

// The options come from the temporary fields of src, which may be the edited ruler itself or
// another perspective ruler. They are gathered into the packet before the edit starts.
bool CRulerPersOptionUnit::run(SDocFacets& d, bool undo) const {
  auto* p = rulerAt<TPerspectiveData>(d, index);
  auto* from = dynamic_cast<TPerspectiveData*>(src);
  if (!p || !from) return false;
  // The packet holds the first line of each vanishing point.
  Layout o{};
  o.eyeLevelColor = from->FTmpEyeLevel.color;
  o.eyeLevelVisible = uint8_t(from->FTmpEyeLevel.visible);
  // The packet has three slots. A ruler with two vanishing points fills slots 0 and 1, and slot 2
  // keeps its initial value.
  for (size_t i = 0; i < 3 && i < from->FTmpVanishings.size(); ++i) {
    o.vanishingColor[i] = from->FTmpVanishings[i].persLine1.color;
    o.vanishingVisible[i] = uint8_t(from->FTmpVanishings[i].persLine1.visible);
  }
  o.floorColor = from->FTmpGridPoint.floorColor;
  o.wall1Color = from->FTmpGridPoint.wall1Color;
  o.wall2Color = from->FTmpGridPoint.wall2Color;
  o.floorVisible = uint8_t(from->FTmpGridPoint.floorVisible);
  o.wall1Visible = uint8_t(from->FTmpGridPoint.wall1Visible);
  o.wall2Visible = uint8_t(from->FTmpGridPoint.wall2Visible);
  return editRuler(
      d, *p, udcnRulerOption, undo, [&](CEventRecorder& er) { return writeRulerPacket(er, *p, kCode, &o, sizeof o); },
      [&] {
        // When src is the ruler itself, its temporary fields already hold the options. Otherwise
        // whole records are copied, the second line of each vanishing point included, not just the
        // values the packet stores.
        if (from != p) {
          p->FTmpEyeLevel = from->FTmpEyeLevel;
          p->FTmpVanishings = from->FTmpVanishings;
          p->FTmpGridPoint = from->FTmpGridPoint;
          p->setTmpDens(from->tmpDens());
        }
        // Unlike the moves, this calls no prepareMovePoint: the temporary fields are already
        // filled with the new options. The density is then set separately from its temporary
        // value.
        p->completeMovePoint();
        p->setDens(p->tmpDens());
      });
}

SPlayOutcome CRulerPersOptionUnit::play(TPaper& paper, const SPacketView& packet) {
  const SEvRulerAttr attr = playAttr(paper);
  const int32_t kind = attr.rulerType;
  // This check also protects the loop below, where the kind number bounds the index into the
  // packet's slots.
  if (kind < typeRulerPersOne || kind > typeRulerPersThree)
    return SPlayOutcome::bad("perspective options for another ruler kind");
  auto* r = dynamic_cast<TPerspectiveData*>(paper.getRulerData(attr.index));
  // As for the other edits: a ruler that is not there changes nothing.
  if (!r) return SPlayOutcome::ok(kImage);
  const auto o = packet.as<Layout>();
  // Must come before the temporary fields are written, as they are what is then passed on as the
  // options.
  r->prepareMovePoint();
  r->FTmpEyeLevel.color = o.eyeLevelColor;
  r->FTmpEyeLevel.visible = o.eyeLevelVisible != 0;
  // The kind number serves as the count of vanishing points to fill, capped by how many the ruler
  // has: a kind of 2 fills at most entries 0 and 1.
  for (size_t i = 0; i < size_t(kind) && i < r->FTmpVanishings.size(); ++i) {
    SVanishingPoint& v = r->FTmpVanishings[i];
    // The packet has one colour and one flag for a vanishing point, so both of its lines receive
    // them.
    v.persLine1.color = v.persLine2.color = o.vanishingColor[i];
    v.persLine1.visible = v.persLine2.visible = o.vanishingVisible[i] != 0;
  }
  SPersGridData& g = r->FTmpGridPoint;
  g.floorColor = o.floorColor;
  g.wall1Color = o.wall1Color;
  g.wall2Color = o.wall2Color;
  g.floorVisible = o.floorVisible != 0;
  g.wall1Visible = o.wall1Visible != 0;
  g.wall2Visible = o.wall2Visible != 0;
  // The ruler is its own source of options here, the case in which run has nothing to copy.
  paper.eventRulerChangeOption(attr.index, r, false);
  return SPlayOutcome::ok(kImage);
}

// ---- parallel rulers ----

bool CRulerParallelEditUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TParallelData>(d, index);
  // An unchanged angle returns false, so it leaves neither an event nor an undo entry. The
  // comparison is exact, without a tolerance.
  if (!r || r->FRulerData.angle == angle) return false;
  return editRuler(
      d, *r, udcnRulerParallelEdit, undo,
      [&](CEventRecorder& er) {
        const Layout p{angle, {}};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] { r->setAngle(angle, false); });
}

SPlayOutcome CRulerParallelEditUnit::play(TPaper& paper, const SPacketView& packet) {
  const float angle = packet.as<Layout>().angle;
  if (!finite(angle)) return SPlayOutcome::bad("angle not finite");
  paper.eventParallelRulerEdit(playAttr(paper).index, angle, false);
  return SPlayOutcome::ok(kImage);
}

bool CRulerParallelSnapUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TParallelData>(d, index);
  if (!r || snapWay > proWay3) return false;
  return editRuler(
      d, *r, udcnRulerParallelEdit, undo,
      [&](CEventRecorder& er) {
        const Layout p{snapWay, 0};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] {
        // Set with the flag true and then false, so the new way is given under both values of the
        // flag.
        r->setSnapWay(TParallelRulerSnapWay(snapWay), true);
        r->setSnapWay(TParallelRulerSnapWay(snapWay), false);
      });
}

SPlayOutcome CRulerParallelSnapUnit::play(TPaper& paper, const SPacketView& packet) {
  paper.eventParallelChangeSnapWay(playAttr(paper).index, packet.as<Layout>().snapWay, false);
  return SPlayOutcome::ok(kImage);
}

// ---- radiant rulers ----

bool CRulerRadiantMoveUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TRadiantData>(d, index);
  if (!r) return false;
  return editRuler(
      d, *r, udcnRulerRadiantEdit, undo,
      [&](CEventRecorder& er) {
        const Layout p{SEvPointF{pos.x, pos.y}, {}};
        // Position is set outright by setRulerPos, so the packet needs no command beside the
        // point.
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] { r->setRulerPos(pos); });
}

SPlayOutcome CRulerRadiantMoveUnit::play(TPaper& paper, const SPacketView& packet) {
  const SEvPointF pos = packet.as<Layout>().pos;
  if (!finite(pos.x) || !finite(pos.y)) return SPlayOutcome::bad("point not finite");
  paper.eventRadiantRulerMove(playAttr(paper).index, TPointF{pos.x, pos.y}, false);
  return SPlayOutcome::ok(kImage);
}

// ---- parallel and radiant rulers' options ----

namespace {

// What tells the two kinds of a line ruler's options apart, by packet code.
template <uint8_t Code>
struct SLineRulerKind;
// The primary template is only declared, so a packet code without a specialisation fails to
// compile. A kind supplies its ruler class, undo name, spacing limits and event function.
template <>
struct SLineRulerKind<kRulerParallelOption> {
  using Ruler = TParallelData;
  static constexpr udCmdName kUndo = udcnRulerParallelEdit;
  static constexpr uint16_t kSpaceMin = kParallelSpaceMin, kSpaceMax = kParallelSpaceMax;
  static void play(TPaper& p, int32_t i, uint32_t color, uint8_t dens, uint16_t space) {
    p.eventParallelChangeOption(i, color, dens, space, false);
  }
};
template <>
struct SLineRulerKind<kRulerRadiantOption> {
  using Ruler = TRadiantData;
  static constexpr udCmdName kUndo = udcnRulerRadiantEdit;
  static constexpr uint16_t kSpaceMin = kRadiantSpaceMin, kSpaceMax = kRadiantSpaceMax;
  static void play(TPaper& p, int32_t i, uint32_t color, uint8_t dens, uint16_t space) {
    p.eventRadiantChangeOption(i, color, dens, space, false);
  }
};

}  // namespace

template <uint8_t Code>
bool CRulerLineOptionUnit<Code>::run(SDocFacets& d, bool undo) const {
  using Kind = SLineRulerKind<Code>;
  auto* r = rulerAt<typename Kind::Ruler>(d, index);
  if (!r) return false;
  // Only the ruler gets the clamped spacing; the packet keeps the one asked for. If the limits
  // were 10 and 200, a spacing of 5 would be recorded as 5 and applied as 10.
  const uint16_t within = std::clamp<uint16_t>(space, Kind::kSpaceMin, Kind::kSpaceMax);
  return editRuler(
      d, *r, Kind::kUndo, undo,
      [&](CEventRecorder& er) {
        const Layout p{color, dens, space, {}};
        return writeRulerPacket(er, *r, Code, &p, sizeof p);
      },
      [&] {
        r->setDens(dens);
        r->setColor(color, false);
        r->setSpace(within, false);
      });
}

template <uint8_t Code>
SPlayOutcome CRulerLineOptionUnit<Code>::play(TPaper& paper, const SPacketView& packet) {
  const auto o = packet.as<Layout>();
  // Only the low 8 bits of the packet's density are passed on: 0x1FF would be played as 0xFF.
  SLineRulerKind<Code>::play(paper, playAttr(paper).index, o.color, uint8_t(o.dens), o.space);
  return SPlayOutcome::ok(kImage);
}

// The member templates are defined in this source, so both kinds are instantiated here for other
// sources to link against.
template struct CRulerLineOptionUnit<kRulerParallelOption>;
template struct CRulerLineOptionUnit<kRulerRadiantOption>;

// ---- circle rulers ----

bool CRulerCircleMoveUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TCircleRulerData>(d, index);
  // The test treats the commands from cmdCenter to cmdLeft as one unbroken range; a command
  // numbered after cmdLeft would be refused until this is widened.
  if (!r || cmd < cmdCenter || cmd > cmdLeft) return false;
  return editRuler(
      d, *r, udcnRulerCircleEdit, undo,
      [&](CEventRecorder& er) {
        const Layout p{cmd, SEvPointF{by.x, by.y}, {}};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] {
        // Every move is computed afresh from the stored record, so preparing again is harmless.
        r->prepareEdit();
        // move is given nothing but the offset, so the command has to be set before it.
        r->FEditCommand = TCircleRulerEditCommand(cmd);
        r->move(by);
        r->endEdit();
      });
}

SPlayOutcome CRulerCircleMoveUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto m = packet.as<Layout>();
  if (!finite(m.size.x) || !finite(m.size.y)) return SPlayOutcome::bad("size not finite");
  paper.eventCircleRulerEditMove(playAttr(paper).index, uint8_t(m.cmd), sFSize{m.size.x, m.size.y}, false);
  return SPlayOutcome::ok(kImage);
}

bool CRulerCircleEditUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TCircleRulerData>(d, index);
  if (!r) return false;
  return editRuler(
      d, *r, udcnRulerCircleEdit, undo,
      [&](CEventRecorder& er) {
        const Layout p{angle, radius.x, radius.y, {}};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] {
        // Angle and radius change within one edit, so a single packet and a single undo entry
        // cover both.
        r->prepareEdit();
        r->setAngle(angle, true);
        r->setRadius(radius, true);
        r->endEdit();
      });
}

SPlayOutcome CRulerCircleEditUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto e = packet.as<Layout>();
  if (!finite(e.angle) || !finite(e.rx) || !finite(e.ry)) return SPlayOutcome::bad("size not finite");
  // The event function takes the radii before the angle, the reverse of their order in the packet.
  paper.eventCircleRulerEditOpt(playAttr(paper).index, sFSize{e.rx, e.ry}, e.angle, false);
  return SPlayOutcome::ok(kImage);
}

bool CRulerCircleOptionUnit::run(SDocFacets& d, bool undo) const {
  auto* r = rulerAt<TCircleRulerData>(d, index);
  if (!r) return false;
  return editRuler(
      d, *r, udcnRulerCircleEdit, undo,
      [&](CEventRecorder& er) {
        // The density takes the top byte and replaces whatever the colour had there: density 0x80
        // with colour 0xFF123456 is stored as 0x80123456.
        const Layout p{(uint32_t(dens) << 24) | (color & 0xFFFFFFu), radius.x, radius.y, {}};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      },
      [&] {
        r->prepareEdit();
        r->setDens(dens);
        // The circle's setters get true between prepareEdit and endEdit, where the line rulers'
        // setColor, outside such a pair, gets false.
        r->setColor(color, true);
        r->setRadius(radius, true);
        r->endEdit();
      });
}

SPlayOutcome CRulerCircleOptionUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto o = packet.as<Layout>();
  if (!finite(o.sx) || !finite(o.sy)) return SPlayOutcome::bad("size not finite");
  // The shift takes the density back out, 0x80 from 0x80123456. The colour is passed on with that
  // byte still in it.
  paper.eventCircleRulerChangeOption(playAttr(paper).index, o.color, uint8_t(o.color >> 24),
                                     sFSize{o.sx, o.sy}, false);
  return SPlayOutcome::ok(kImage);
}

}  // namespace zv
