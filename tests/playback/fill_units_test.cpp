// The fill packets only older recordings hold play as the commands that fill alike, and
// a damaged fill packet stops the replay with its fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../document/paperHash.h"
#include "../document/recordedReplay.h"
#include "document/Paper.h"
#include "events/evnt.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "playback/paperPlayback.h"

namespace zvt_playback_fill_units_test {

using namespace zv;
using zvtest::Replay;

namespace {

// A recording paper of two layers, the upper one active.
struct Live {
  TPaper p{&headlessPaperHost(), 64, 64};
  Live() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  }
  uint32_t events() { return p.getEventRecorder()->EventCount(); }
};

// Packets appended to a recording as an older program wrote them.
struct Packets {
  std::vector<uint8_t> b;
  uint32_t count = 0;
  void put(uint8_t group, uint8_t code, const void* rec, size_t n, const void* more = nullptr, size_t m = 0) {
    b.push_back(group);
    b.push_back(code);
    const auto* x = static_cast<const uint8_t*>(rec);
    b.insert(b.end(), x, x + n);
    const auto* y = static_cast<const uint8_t*>(more);
    if (m) b.insert(b.end(), y, y + m);
    ++count;
  }
};

const SEvPointF kTri[] = {{2, 2}, {30, 3}, {9, 25}};
const TPointF kTriF[] = {{2, 2}, {30, 3}, {9, 25}};

}  // namespace

TEST(FillUnits, OlderFillPacketsPlayAsTheCommandsThatFillAlike) {
  Live live, same;
  Packets k{zvtest::recordedBytes(live.p)};
  // The second ellipse form and the polygon without its switches fill anti-aliased over
  // the pixels' alpha; the empty fill does nothing.
  const SEvFill e{1, 0, {3, 4}, {30, 22}};
  k.put(kGroupFill, kFillEllipse2, &e, sizeof e);
  const SEvIndexPair h{1, 3};
  k.put(kGroupFill, kFillPolygonOld, &h, sizeof h, kTri, sizeof kTri);
  const SEvFill none{0, 0, {NAN, 0}, {0, 0}};
  k.put(kGroupFill, kFillNone, &none, sizeof none);
  Replay r(k.b, live.events() + k.count);
  ASSERT_EQ(r.run(), "");

  TPaper& p = same.p;
  ASSERT_TRUE(p.eventFillEllipse(p.FlowImage(), 1, 1, {3, 4}, {30, 22}, true, false, true));
  ASSERT_TRUE(p.eventFillPolygon(p.FlowImage(), 1, kTriF, 3, true, false, true));
  EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(p));
}

TEST(FillUnits, ADamagedFillPacketStopsTheReplayWithItsFault) {
  struct Case {
    const char* name;
    uint8_t code;
    std::vector<uint8_t> rec;
    const char* fault;
  };
  auto bytes = [](const auto& v) {
    const auto* x = reinterpret_cast<const uint8_t*>(&v);
    return std::vector<uint8_t>(x, x + sizeof v);
  };
  SEvFillPolygon shortPoly{1, 3, 1, 0};
  std::vector<uint8_t> cut = bytes(shortPoly);
  cut.resize(cut.size() + 2 * sizeof(SEvPointF));  // one point of the three missing
  SEvFillPolygon nanPoly{1, 3, 1, 0};
  std::vector<uint8_t> nan = bytes(nanPoly);
  const SEvPointF pts[] = {{1, 1}, {INFINITY, 2}, {5, 9}};
  nan.insert(nan.end(), reinterpret_cast<const uint8_t*>(pts),
             reinterpret_cast<const uint8_t*>(pts) + sizeof pts);
  const Case cases[] = {
      {"rectangle off the numbers", kFillRect, bytes(SEvFill{1, 0, {NAN, 0}, {5, 5}}), "point not finite"},
      {"ellipse on no layer", kFillEllipseAA, bytes(SEvFillEx{{7, 0, {1, 1}, {5, 5}}, 1, 0}),
       "no such layer"},
      {"polygon cut short", kFillPolygon, cut, "cut short"},
      {"polygon off the numbers", kFillPolygon, nan, "point not finite"},
      {"wand of no add type", kFillMagicWand, bytes(SEvFillSeed{1, {5, 5}, 9, 1, 20, 0, 0}),
       "no such add type"},
      {"flood on no layer", kFillFlood, bytes(SEvFillSeed{5, {5, 5}, 0, 1, 20, 0, 0}), "no such layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Live live;
    Packets k{zvtest::recordedBytes(live.p)};
    // The record's length as its fields say: a polygon cut short is read to its end.
    k.put(kGroupFill, c.code, c.rec.data(), c.rec.size());
    Replay r(k.b, live.events() + k.count);
    const std::string said = r.run();
    EXPECT_NE(said.find(c.fault), std::string::npos) << said;
  }
}

}  // namespace zvt_playback_fill_units_test
