// A live stroke and its recording agree however memory runs short: with each allocation
// failed in turn, the stroke either stands (drawn, recorded and with its undo record, or
// with the history dropped and said so) or is taken back whole with a word, the layer
// and the recording as before it. Before, a stroke whose write into the layer found no
// blocks kept part of its paint while the recording held all of it, and a failure at
// its begin or end left an undo record without its event or an event without its paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "brush/modedef2.h"
#include "brush/penRecords.h"
#include "document/Paper.h"
#include "events/evnt.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "platform/Notice.h"
#include "playback/paperPlayback.h"
#include "recordedReplay.h"
#include "redoAfterRefusal.h"

namespace zvt_document_StrokeOom_test {

namespace {

using namespace zv;
using zvtest::Replay;
constexpr auto bytesOf = zvtest::recordedBytes;

struct PenHost : IPaperHost {
  TStroke* pen = nullptr;
  int32_t history = 100;
  TStroke* mainStroke() const override { return pen; }
  int32_t undoMax() const override { return history; }
};

// A 300 x 200 paper being recorded, with a clear layer above the background to paint on.
struct Doc {
  TStroke pen;
  PenHost host;
  TPaper p{&host, 64, 64};
  // mask: the stroke goes to the layer's mask, being edited; level: the pen generation;
  // history: how many steps the history keeps (0: none).
  explicit Doc(bool mask = false, ePaintLevel level = PAINT_LEVEL_zV6, int32_t history = 100) {
    host.pen = &pen;
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 300, 200, 300, 200, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    if (mask) {
      EXPECT_TRUE(p.EventLayerMaskCreate(p.ActiveLayer(), lmHide, true));
      p.EventLayerActive(p.FlowImage(), p.ActiveLayer(), emLayerMask);
    }
    TBrushParam b;
    b.Init();
    b.mode = 1;
    b.diameter = 12;
    b.opacity = 100;
    b.hardness = 1;
    b.color = sBGRA::fromU32(0xFF204080u);
    p.SetBrushParam(b);
    pen.SetDrawLayer(p.ActiveLayer());
    pen.SetDrawColor(0x204080u);
    if (level != PAINT_LEVEL_zV6) {
      EXPECT_TRUE(p.switchPaintLevel(level));
    }
    if (level == PAINT_LEVEL_zV5) {
      // The fifth generation paints with the tool window's records: a round pencil tip.
      SStrokeParam st{};
      st.opaque = 1000;
      st.spacing = 100;
      st.prsGamma = 100;
      SPenRenderAttr ra{};
      EXPECT_TRUE(SetRenderAttrOfMode(ra, pmPencil5));
      p.setOlderPens(st, SPenAttr{}, SPenParam{1000, 1000, 0, 1000}, ra, SGradeMapParam{255, 0, 0});
    }
    // The history turned off once the paper is set up, as the preferences do.
    if (history != host.history) {
      host.history = history;
      EXPECT_TRUE(p.dispatchUndoCount());
    }
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
  // One stroke as the window gives it: each call apart, as a failure in one does not stop
  // the pen. Whether a lack of memory escaped a call.
  bool stroke(const std::vector<TStrokePacket>& pts) {
    bool escaped = false;
    auto call = [&](auto f) {
      try {
        f();
      } catch (const std::bad_alloc&) {
        escaped = true;
      }
    };
    call([&] { p.eventStrokeBeginLive(&pen, &pts[0], true); });
    for (size_t i = 1; i < pts.size(); ++i) call([&] { p.eventStrokeAddLive(&pen, &pts[i], true); });
    sBox box;
    call([&] { p.eventStrokeEndLive(&pen, box, true); });
    return escaped;
  }
  // The document its recording plays to; zero when the recording does not play to its end.
  uint64_t replayed() {
    Replay r(bytesOf(p), events());
    const std::string fault = r.run();
    EXPECT_EQ(fault, "");
    return fault.empty() ? zvtest::hashDoc(r.paper) : 0;
  }
};

// Samples zig-zagging over the paper, the pen lifted at the last.
std::vector<TStrokePacket> zigzag(int n, float step) {
  std::vector<TStrokePacket> pts;
  for (int i = 0; i < n; ++i) {
    const float x = 10.0f + float(i % 280) * step, y = 20.0f + float((i * 37) % 160);
    pts.push_back({siStroking, x, y, 0.8f, 0});
  }
  pts.front().info = siBeginStroke;
  pts.push_back({siEndStroke, pts.back().x, pts.back().y, 0.0f, 0});
  return pts;
}

// With each allocation failed in turn the stroke stands as recorded (with its undo record,
// or the history dropped and said so) or is taken back whole with a word.
void expectStandsOrTakenBack(bool mask, ePaintLevel level, int32_t history) {
  const std::vector<TStrokePacket> pts = zigzag(40, 7.0f);
  uint64_t doneHash;
  {
    Doc d(mask, level, history);
    const uint64_t before = zvtest::hashDoc(d.p);
    d.stroke(pts);
    doneHash = zvtest::hashDoc(d.p);
    ASSERT_NE(doneHash, before);
  }
  bool finished = false;
  int takenBack = 0, stood = 0;
  for (long n = 0; n < 5000 && !finished; ++n) {
    Doc d(mask, level, history);
    const uint64_t before = zvtest::hashDoc(d.p);
    const uint32_t events = d.events();
    const int32_t undos = d.undos();
    CCountingNotice told;
    g_failed = false;
    g_allowed = n;
    const bool escaped = d.stroke(pts);
    g_allowed = -1;
    finished = !g_failed;
    EXPECT_FALSE(escaped) << "lack of memory escaped at allocation " << n;
    const uint64_t live = zvtest::hashDoc(d.p);
    EXPECT_EQ(d.replayed(), live) << "allocation " << n << " failed: the replay paints another picture";
    if (d.events() == events) {
      ++takenBack;
      if (history > 0) {
        EXPECT_EQ(d.undos(), undos) << n;
      }
      EXPECT_EQ(live, before) << "allocation " << n << " failed: taken back, yet the layer changed";
      EXPECT_GT(told.count(), 0) << "allocation " << n << " failed: taken back without a word";
    } else {
      ++stood;
      EXPECT_EQ(d.events() - events, 1u) << n;
      EXPECT_EQ(live, doneHash) << "allocation " << n << " failed: the stroke stood in part";
      // Its undo record, or (the backup refused) no history at all, said so.
      if (history > 0 && d.undos() != undos + 1) {
        EXPECT_EQ(d.undos(), 0) << n;
        EXPECT_GT(told.count(), 0) << n;
      }
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(takenBack, 0);
  EXPECT_GT(stood, history > 0 ? 1 : 0);
}

}  // namespace

TEST(StrokeOom, AStrokeStandsAsRecordedOrIsTakenBackWhole) {
  for (const bool mask : {false, true}) {
    SCOPED_TRACE(mask ? "into the layer's mask" : "into the layer");
    expectStandsOrTakenBack(mask, PAINT_LEVEL_zV6, 100);
  }
}

// The older pen generations by the same rule; before, their drawing's lack of memory
// escaped to the window, and a dab whose pen shape found no memory was left out while
// the stroke stood. (The first pens paint a stroke the recording refuses: not here.)
TEST(StrokeOom, OlderPensStandAsRecordedOrAreTakenBackWhole) {
  for (const ePaintLevel level : {PAINT_LEVEL_zV2, PAINT_LEVEL_zV4}) {
    SCOPED_TRACE(int(level));
    expectStandsOrTakenBack(false, level, 100);
  }
}

// The fifth generation on its own, so that each test stays within its time under the
// sanitizers. Before, a stroke whose smoother found no memory painted nothing while its
// samples were recorded, and the replay painted it.
TEST(StrokeOom, FifthGenerationPenStandsAsRecordedOrIsTakenBackWhole) {
  expectStandsOrTakenBack(false, PAINT_LEVEL_zV5, 100);
}

// Without a history there is no backup to put back: a stroke whose write into the layer
// ran short kept part of its paint while its event stood.
TEST(StrokeOom, WithoutHistoryAStrokeStandsWholeOrIsTakenBack) {
  for (const bool mask : {false, true}) {
    SCOPED_TRACE(mask ? "into the layer's mask" : "into the layer");
    expectStandsOrTakenBack(mask, PAINT_LEVEL_zV6, 0);
  }
}

// A stroke taken back for want of memory after an undo leaves the undone step to redo,
// with the very bytes it had in the recording.
TEST(StrokeOom, AStrokeTakenBackAfterAnUndoLeavesTheRedoWithItsEvent) {
  const std::vector<TStrokePacket> pts = zigzag(40, 7.0f);
  for (const bool mask : {false, true}) {
    SCOPED_TRACE(mask ? "into the layer's mask" : "into the layer");
    bool finished = false;
    int takenBack = 0;
    for (long n = 0; n < 5000 && !finished; ++n) {
      Doc d(mask);
      ASSERT_TRUE(d.p.EventEditPC(0x336699, true));
      const uint32_t events = d.events();
      const std::vector<uint8_t> bytes = bytesOf(d.p);
      const uint64_t hash = zvtest::hashDoc(d.p, false);
      ASSERT_TRUE(zvtest::stepHistory(d.p, false));
      CCountingNotice told;
      g_failed = false;
      g_allowed = n;
      d.stroke(pts);
      g_allowed = -1;
      finished = !g_failed;
      if (d.events() != events - 1) continue;
      ++takenBack;
      EXPECT_TRUE(zvtest::stepHistory(d.p, true)) << "allocation " << n;
      EXPECT_EQ(d.events(), events) << "allocation " << n;
      EXPECT_EQ(bytesOf(d.p), bytes) << "allocation " << n;
      EXPECT_EQ(zvtest::hashDoc(d.p, false), hash) << "allocation " << n;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(takenBack, 0);
  }
}

// A recording that can take no more samples ends the stroke at the last it took: the
// pen's further samples are not painted, and the replay paints what was painted.
TEST(StrokeOom, ARecordingFullMidStrokeEndsTheStrokeWhereItWasRecorded) {
  const std::vector<TStrokePacket> pts = zigzag(7000, 1.0f);
  uint64_t whole;
  {
    Doc d;
    d.stroke(pts);
    whole = zvtest::hashDoc(d.p);
  }
  Doc d;
  const uint64_t before = zvtest::hashDoc(d.p);
  const uint32_t events = d.events();
  CCountingNotice told;
  const uint64_t ceiling = CEventMngr::dataCeiling();
  // No segment past the one being written: the stroke's points fill it part way through.
  CEventMngr::setDataCeiling(d.p.getEventRecorder()->LimitLength());
  d.p.eventStrokeBeginLive(&d.pen, &pts[0], true);
  for (size_t i = 1; i + 1 < pts.size(); ++i) d.p.eventStrokeAddLive(&d.pen, &pts[i], true);
  CEventMngr::setDataCeiling(ceiling);  // memory again by the time the pen lifts
  d.p.eventStrokeAddLive(&d.pen, &pts.back(), true);
  sBox box;
  d.p.eventStrokeEndLive(&d.pen, box, true);
  EXPECT_GT(told.count(), 0);
  EXPECT_EQ(d.events() - events, 1u);
  const uint64_t live = zvtest::hashDoc(d.p);
  EXPECT_NE(live, before);
  EXPECT_NE(live, whole);
  EXPECT_EQ(d.replayed(), live);
}

}  // namespace zvt_document_StrokeOom_test
