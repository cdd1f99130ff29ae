// The interpreter of legacy packet recordings on a file built by a Python script: every
// instruction reaches the paper, lock words are passed over, and in network mode an
// instruction waits until all of its bytes have arrived.
#include "playback/wpePlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "pixels/vtc.h"

using namespace zv;

namespace {

std::string fixture(const std::string& name) {
  static const std::string dir = [] {
    const std::string d = ::testing::TempDir() + "wpe_play/";
    std::filesystem::create_directories(d);
    EXPECT_EQ(std::system(("/usr/bin/python3 " + std::string(ZV_CORPUS_DIR) + "/../events/make_wpe.py " + d).c_str()), 0);
    return d;
  }();
  return dir + name + ".wpe";
}

struct Window : IWpeWindow {
  int32_t redraws = 0, w = 0, h = 0;
  void redraw(const sBox&) override { ++redraws; }
  void displaySize(int32_t x, int32_t y) override { w = x, h = y; }
};

struct Playing {
  TPaper paper{&headlessPaperHost(), 64, 64};
  TStroke pen;
  Window win;
  TWpeInterpreter ip;
  bool protect = false;
  explicit Playing(const std::string& name) {
    TEventChecker ck;
    EXPECT_TRUE(ip.packet().LoadFromFile(fixture(name), ck, protect));
    paper.switchPaintLevel(PAINT_LEVEL_zV1);
    paper.writeLayerBindVersion(0x30003);
    pen.BindDocument(&paper);
  }
  std::vector<uint16_t> toEnd() {
    std::vector<uint16_t> seen;
    for (int32_t n = 0; n < 1000; ++n) {
      uint16_t inst = 0xEEEE;
      bool refresh = false;
      const bool more = ip.EventAnalyze(paper, pen, win, inst, refresh);
      seen.push_back(inst);
      if (!more) break;
    }
    return seen;
  }
  uint32_t pixel(int32_t layer, int32_t x, int32_t y) { return paper.getLayerData(layer)->GetImage(0)->getColor(x, y); }
};

TEST(WpePlayer, EveryInstructionReachesThePaper) {
  Playing r("play");
  EXPECT_TRUE(r.protect);
  const std::vector<uint16_t> seen = r.toEnd();
  // The lock words in front of the canvas are reported with it; stroke points carry no code.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(isWpeLockWord(seen[0]));
  EXPECT_EQ(seen.back(), 0xFFFF);
  EXPECT_EQ(r.win.w, 64);
  EXPECT_EQ(r.win.h, 48);
  ASSERT_EQ(r.paper.getLayerCount(), 2);
  EXPECT_EQ(r.pixel(0, 48, 33) & 0xFFFFFFu, 0x0AC81Eu);  // the filled rectangle
  EXPECT_EQ(r.pixel(0, 12, 33) & 0xFFFFFFu, 0x0000FAu);  // inside the filled triangle
  EXPECT_NE(r.pixel(0, 25, 12) & 0xFFFFFFu, 0xFFFFFFu);  // the freehand stroke
  EXPECT_NE(r.pixel(0, 20, 40) & 0xFFFFFFu, 0xFFFFFFu);  // the straight line
  // The flip of the new layer's visibility hides it and shows the others.
  EXPECT_FALSE(r.paper.getLayerData(1)->Visible());
  EXPECT_TRUE(r.paper.getLayerData(0)->Visible());
  EXPECT_GT(r.win.redraws, 0);
}

TEST(WpePlayer, NetworkModeWaitsForWholeInstructions) {
  Playing r("stroke");
  TMyMemory& m = r.ip.packet().memory();
  const int64_t full = m.writed();
  uint16_t inst = 0;
  bool refresh = false;
  ASSERT_TRUE(r.ip.EventAnalyze(r.paper, r.pen, r.win, inst, refresh));  // the canvas
  ASSERT_EQ(inst, 512);
  // The stroke's begin has arrived but not its point list: nothing is started.
  m.SetWrited(m.position() + 27);
  inst = 0;
  EXPECT_TRUE(r.ip.EventAnalyze(r.paper, r.pen, r.win, inst, refresh));
  EXPECT_EQ(inst, 0);
  EXPECT_FALSE(r.ip.packet().isStroking());
  m.SetWrited(full);
  EXPECT_TRUE(r.ip.EventAnalyze(r.paper, r.pen, r.win, inst, refresh));
  EXPECT_TRUE(r.ip.packet().isStroking());
  EXPECT_EQ(wpeMissingBytes(m.BeginBuffer(), 1), 1);
}

}  // namespace
