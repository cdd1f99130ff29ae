// The ruler commands against their rows of the command table: each records the packet its
// row names after the ruler's attributes, replays from the recording to the same ruler
// list, and undoes and redoes with its event; a command whose event cannot be written is
// refused whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../document/recordedReplay.h"
#include "document/Paper.h"
#include "document/units/CommandUnit.h"
#include "events/evnt.h"
#include "playback/paperPlayback.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zvt_playback_ruler_units_test {

using namespace zv;

namespace {

// Every ruler as the document keeps it: the list's indices, each ruler's fields and its
// kind's record as the document file stores it.
std::string rulers(const TPaper& p) {
  std::string s = "active " + std::to_string(p.getActiveRulerIndex()) + " selected " +
                  std::to_string(p.getSelectRulerIndex()) + "\n";
  for (int32_t i = 0; i < p.getRulerCount(); ++i) {
    TRulerData* r = p.getRulerData(i);
    s += std::to_string(r->idx()) + " kind " + std::to_string(int(r->rulerType())) + " dens " +
         std::to_string(r->dens()) + " shown " + std::to_string(r->visible()) + " '";
    for (char16_t c : r->title()) s += c < 128 ? char(c) : '?';
    s += "' ";
    std::vector<uint8_t> d;
    if (auto* q = dynamic_cast<TPerspectiveData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TParallelData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TRadiantData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TCircleRulerData*>(r)) d = q->writeTypeData();
    for (uint8_t b : d) s += "0123456789abcdef"[b >> 4], s += "0123456789abcdef"[b & 15];
    s += "\n";
  }
  return s;
}

// A recording paper with the default rulers: 0 parallel, 1 radiant, 2 circle, 3 one-point,
// 4 two-point and 5 three-point perspective.
struct Live {
  TPaper p{&headlessPaperHost(), 64, 64};
  Live() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 80, 60, 80, 60, 72, false, false), ST_OK);
    p.setInitialtRuler(1);
    EXPECT_TRUE(p.getEventRecorder()->isRecording());
  }
  bool step(bool redo) {
    udUpdateType ut = 0;
    sRect r{};
    return redo ? p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut)
                : p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
  uint32_t events() { return p.getEventRecorder()->EventCount(); }
  int32_t undos() { return p.getUndoMngr()->getUndoCnt(); }
};

// The code of the last packet written.
SEventHdr lastHead(TPaper& p) {
  CEventRecorder* rec = p.getEventRecorder();
  SEventHdr last{0, 0};
  for (uint32_t pos = rec->ring()->getTopValue(); pos < rec->CurLength();) {
    uint8_t h[2];
    rec->readData(pos, h, 2);
    const int64_t n = rec->getPacketLength({h[0], h[1]}, pos + 2);
    if (n < 0) return {};
    last = {h[0], h[1]};
    pos += 2 + uint32_t(n);
  }
  return last;
}

using Step = std::function<bool(TPaper&)>;

TPerspectiveData* pers(TPaper& p, int32_t i) {
  return dynamic_cast<TPerspectiveData*>(p.getRulerData(i));
}

// One command per ruler packet.
const std::map<uint8_t, Step>& commands() {
  static const std::map<uint8_t, Step> c = {
      {kRulerCreate, [](TPaper& p) { return p.eventCreateCircleRuler({4, 6, 70, 50}, true); }},
      {kRulerCreateFast,
       [](TPaper& p) { return p.eventRulerAddFast(0, u"Quick", typeRulerRadiation, 77, {2, 3, 60, 40}, true); }},
      {kRulerDuplicate, [](TPaper& p) { return p.eventRulerDuplicate(4, true); }},
      {kRulerRemove, [](TPaper& p) { return p.eventRulerRemove(2, true); }},
      {kRulerMove, [](TPaper& p) { return p.eventRulerMove(0, 3, true); }},
      {kRulerActivate, [](TPaper& p) { return p.eventRulerActivate(1, true, true); }},
      {kRulerName, [](TPaper& p) { return p.eventRulerChangeName(2, u"Floor \u56f3", true); }},
      {kRulerDens, [](TPaper& p) { return p.eventRulerChangeDens(1, 40, true); }},
      {kRulerVisible, [](TPaper& p) { return p.eventRulerVisible(3, !p.getRulerData(3)->visible(), true); }},
      {kRulerPaste,
       [](TPaper& p) {
         auto copy = p.getRulerData(4)->clone();
         copy->setTitle(u"Pasted");
         return p.eventPasteNewRuler(1, std::move(copy), true);
       }},
      {kRulerPersMove, [](TPaper& p) { return p.eventPersMove(4, 1, pecVanishingPoint, {70, 30}, true); }},
      {kRulerPersFloor,
       [](TPaper& p) {
         const auto& g = pers(p, 3)->FGridPoint;
         const TPointF f2{g.floorPoint2.pos.x + 4, g.floorPoint2.pos.y + 1};
         return p.eventPersMoveFloor(3, pecFloor2, g.floorPoint1.pos, f2, g.floorPoint3.pos, g.floorPoint4.pos,
                                     true);
       }},
      {kRulerPersRotate, [](TPaper& p) { return p.eventPersRot(4, nullptr, 0.2f, true); }},
      {kRulerPersOption,
       [](TPaper& p) {
         TPerspectiveData* r = pers(p, 5);
         r->prepareMovePoint();
         r->FTmpEyeLevel.color = 0xFF123456u;
         r->FTmpGridPoint.wall2Visible = !r->FTmpGridPoint.wall2Visible;
         return p.eventRulerChangeOption(5, r, true);
       }},
      {kRulerParallelEdit, [](TPaper& p) { return p.eventParallelRulerEdit(0, 0.5f, true); }},
      {kRulerParallelOption,
       [](TPaper& p) {
         auto* r = dynamic_cast<TParallelData*>(p.getRulerData(0));
         r->FTmpRulerData.color = 0xFF00FF00u;
         r->FTmpRulerData.space = 20;
         r->setTmpDens(90);
         return p.eventRulerChangeOption(0, r, true);
       }},
      {kRulerRadiantMove, [](TPaper& p) { return p.eventRadiantRulerMove(1, {12, 34}, true); }},
      {kRulerRadiantOption,
       [](TPaper& p) {
         auto* r = dynamic_cast<TRadiantData*>(p.getRulerData(1));
         r->FTmpRulerData.color = 0xFF0000FFu;
         r->FTmpRulerData.space = 7;
         r->setTmpDens(10);
         return p.eventRulerChangeOption(1, r, true);
       }},
      {kRulerParallelSnap, [](TPaper& p) { return p.eventParallelChangeSnapWay(0, 2, true); }},
      {kRulerCircleMove, [](TPaper& p) { return p.eventCircleRulerEditMove(2, cmdTop, {3, -4}, true); }},
      {kRulerCircleEdit, [](TPaper& p) { return p.eventCircleRulerEditOpt(2, {20, 12}, 0.4f, true); }},
      {kRulerCircleOption,
       [](TPaper& p) {
         auto* r = dynamic_cast<TCircleRulerData*>(p.getRulerData(2));
         r->FTmpRulerData.color = 0x00123456u;
         r->FTmpRulerData.radius = {30, 9};
         r->setTmpDens(99);
         return p.eventRulerChangeOption(2, r, true);
       }},
  };
  return c;
}

}  // namespace

TEST(RulerUnits, EachCommandRecordsItsRowsPacketReplaysAndUndoesInStep) {
  int rows = 0;
  for (const SCommandUnit& u : commandUnits()) {
    if (u.group != kGroupRuler) continue;
    ++rows;
    SCOPED_TRACE(std::string(u.name) + " 14," + std::to_string(u.code));
    const auto it = commands().find(u.code);
    ASSERT_NE(it, commands().end()) << "a row without a command";
    Live live;
    const std::string before = rulers(live.p);
    const uint32_t events = live.events();
    const int32_t undos = live.undos();
    ASSERT_TRUE(it->second(live.p));
    const std::string after = rulers(live.p);
    EXPECT_NE(after, before);
    EXPECT_EQ(live.events(), events + 1);
    EXPECT_EQ(live.undos(), undos + 1);
    const SEventHdr h = lastHead(live.p);
    EXPECT_EQ(h.group, kGroupRuler);
    EXPECT_EQ(h.code, u.code);

    zvtest::Replay r(zvtest::recordedBytes(live.p), live.events());
    ASSERT_EQ(r.run(), "");
    EXPECT_EQ(rulers(r.paper), after);

    ASSERT_TRUE(live.step(false));
    EXPECT_EQ(rulers(live.p), before);
    EXPECT_EQ(live.events(), events);
    ASSERT_TRUE(live.step(true));
    EXPECT_EQ(rulers(live.p), after);
    EXPECT_EQ(live.events(), events + 1);
  }
  EXPECT_EQ(size_t(rows), commands().size());
}

namespace {

// Fills the recording's present segment to its last two bytes and lets no new one be
// had, so the next event (with the attributes it writes first) cannot be written.
void failNextEventWrites(TPaper& p) {
  CEventRecorder& r = *p.getEventRecorder();
  const uint32_t unit = r.getUnitLength();
  std::vector<uint8_t> pad(unit);
  const uint32_t at = r.CurLength();
  ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
  const uint32_t overhead = r.CurLength() - at - 100;
  if (unit - r.CurLength() % unit < overhead + 8) {
    ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
  }
  ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), unit - r.CurLength() % unit - overhead - 2));
  ASSERT_EQ(unit - r.CurLength() % unit, 2u);
  r.failSegmentsAfter(0);
}

}  // namespace

// With the next event refused by the recorder, every command is refused with the ruler
// list, the events and the history as they were.
TEST(RulerUnits, AFailedEventLeavesTheListAsItWas) {
  for (const auto& [code, command] : commands()) {
    SCOPED_TRACE(int(code));
    Live live;
    failNextEventWrites(live.p);
    const std::string before = rulers(live.p);
    const uint32_t events = live.events();
    const int32_t undos = live.undos();
    EXPECT_FALSE(command(live.p));
    EXPECT_EQ(rulers(live.p), before);
    EXPECT_EQ(live.events(), events);
    EXPECT_EQ(live.undos(), undos);
  }
}

// A line ruler's options given straight to the command, not through the option frame's
// pending values, replay as applied (a spacing out of range brought into it both times).
TEST(RulerUnits, LineRulerOptionsReplayAsApplied) {
  Live live;
  ASSERT_TRUE(live.p.eventParallelChangeOption(0, 0xFF00FF00u, 90, 20, true));
  ASSERT_TRUE(live.p.eventRadiantChangeOption(1, 0xFF0000FFu, 10, 900, true));
  zvtest::Replay r(zvtest::recordedBytes(live.p), live.events());
  ASSERT_EQ(r.run(), "");
  EXPECT_EQ(rulers(r.paper), rulers(live.p));
  EXPECT_EQ(dynamic_cast<TRadiantData*>(r.paper.getRulerData(1))->FRulerData.space, kRadiantSpaceMax);
}

// The perspective options' packet holds the colours and visibilities of the eye level,
// the first line of each vanishing point and the grid; a replay puts them on both lines.
TEST(RulerUnits, PerspectiveOptionsReplayOnBothLinesOfEachVanishingPoint) {
  Live live;
  TPerspectiveData* r = pers(live.p, 4);
  r->prepareMovePoint();
  r->FTmpVanishings[1].persLine1.color = 0xFF445566u;
  r->FTmpVanishings[1].persLine2.color = 0xFF445566u;
  r->FTmpVanishings[0].persLine1.visible = r->FTmpVanishings[0].persLine2.visible = false;
  ASSERT_TRUE(live.p.eventRulerChangeOption(4, r, true));
  zvtest::Replay rp(zvtest::recordedBytes(live.p), live.events());
  ASSERT_EQ(rp.run(), "");
  EXPECT_EQ(rulers(rp.paper), rulers(live.p));
  const TPerspectiveData* q = pers(rp.paper, 4);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->FVanishingPoints[1].persLine2.color, 0xFF445566u);
  EXPECT_FALSE(q->FVanishingPoints[0].persLine2.visible);
}

}  // namespace zvt_playback_ruler_units_test
