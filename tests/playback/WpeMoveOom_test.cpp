// The oldest recordings' layer move with each allocation failed in turn: it moves the
// layer and the playback goes on, or it is refused for want of memory and the playback
// stops there, as the newer player stops at a step short of memory. Before, a refused
// move was passed over and the playback went on from a layer that never moved.
#include <gtest/gtest.h>

#include <cstdint>

#include "../document/oomInjection.h"
#include "../document/paperHash.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "playback/wpePlayer.h"

namespace zvt_playback_WpeMoveOom_test {

namespace {

using namespace zv;

struct Window : IWpeWindow {
  void redraw(const sBox&) override {}
  void displaySize(int32_t, int32_t) override {}
};

// A 40 x 30 canvas with a line on its layer, then the layer moved by (3, 2), then the end.
struct Playing {
  TPaper paper{&headlessPaperHost(), 64, 64};
  TStroke pen;
  Window win;
  TWpeInterpreter ip;
  Playing() {
    TMyMemory m;
    auto w = [&](uint16_t v) { m.WriteWORD(v); };
    w(512), w(40), w(30);
    m.WriteWORD(kWpeLayerMove), m.WriteBYTE(0), w(3), w(2);
    w(0xFFFF);
    m.First();
    TEventChecker ck;
    bool protect = false;
    EXPECT_TRUE(ip.packet().LoadFromMemory(m, ck, protect));
    paper.switchPaintLevel(PAINT_LEVEL_zV1);
    paper.writeLayerBindVersion(0x30003);
    pen.BindDocument(&paper);
    EXPECT_TRUE(step());  // the canvas
    CLayerData& l = *paper.getLayerData(0);
    for (int32_t x = 5; x < 20; ++x) l.GetImage(0)->setPixel(x, 10, 0xFF102030u);
    l.updateMipmapCaches(true);
  }
  bool step() {
    uint16_t inst = 0;
    bool refresh = false;
    return ip.EventAnalyze(paper, pen, win, inst, refresh);
  }
};

}  // namespace

TEST(WpeMoveOom, AMoveShortOfMemoryStopsThePlayback) {
  uint64_t moved;
  {
    Playing r;
    ASSERT_TRUE(r.step());
    moved = zvtest::hashDoc(r.paper, false);
  }
  bool finished = false;
  int stopped = 0;
  for (long n = 0; n < 20000 && !finished; ++n) {
    Playing r;
    const uint64_t before = zvtest::hashDoc(r.paper, false);
    const SOomRun run = runFailingAt(n, [&] { return r.step(); });
    finished = !run.failed;
    const uint64_t now = zvtest::hashDoc(r.paper, false);
    if (run.escaped) {
      ++stopped;
      EXPECT_EQ(now, before) << "allocation " << n << ": stopped, yet the layer changed";
    } else {
      EXPECT_TRUE(run.ok) << "allocation " << n;
      EXPECT_EQ(now, moved) << "allocation " << n << ": the playback went on from a layer that did not move";
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(stopped, 0);
}

}  // namespace zvt_playback_WpeMoveOom_test
