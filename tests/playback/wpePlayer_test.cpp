// The interpreter of legacy packet recordings on a file built by a Python script: every
// instruction reaches the paper, lock words are passed over, and in network mode an
// instruction waits until all of its bytes have arrived.
#include "playback/wpePlayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "pixels/vtc.h"

namespace zvt_playback_wpePlayer_test {

using namespace zv;

namespace {

std::string fixture(const std::string& name) {
  static const std::string dir = [] {
    const std::string d = ::testing::TempDir() + "wpe_play_" + std::to_string(::getpid()) + "/";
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

// A hostile recording: every layer-taking instruction names a layer that does not exist,
// rectangles and polygons reach far outside the canvas, a resize anchor is out of range
// and a stroke has no further point. The player must come to the end without a fault and
// keep the canvas size.
TEST(WpePlayer, HostileOperandsEndCleanly) {
  // The same instructions behind a canvas no paper may have (0 x 0): the playback ends at
  // that canvas, before anything reaches a paper without layers.
  for (const uint16_t side : {uint16_t(40), uint16_t(0)}) {
    TMyMemory m;
    auto w = [&](uint16_t v) { m.WriteWORD(v); };
    auto b = [&](uint8_t v) { m.WriteBYTE(v); };
    auto penBlock = [&](uint8_t layer) {
      b(layer), b(1), b(2), b(3), b(7);
      for (int i = 0; i < 6; ++i) w(0xFFFF);  // sizes and effects at their largest
    };
    w(512), w(side), w(uint16_t(side * 3 / 4));
    const uint8_t bad = 200;
    for (uint16_t c : {257, 259, 261, 272, 273, 277, 288, 289, 290, 291, 292, 519}) w(c), b(bad);
    w(260), b(bad), b(bad + 1);
    for (uint16_t c : {274, 275, 276}) w(c), b(bad), b(0xFF);
    w(293), b(bad), b(1), b(2), b(3);
    w(294), b(bad), w(0x7FFF), w(0x8000);
    w(295), b(0), w(0x8000), w(0x8000), w(0x7FFF), w(0x7FFF);
    w(296), b(bad), w(0xFFF0), w(0xFFF0), w(0x7FFF), w(0x7FFF), b(1), b(2), b(3);
    w(296), b(0), w(0x7FF0), w(0x7FF0), w(0x8000), w(0x8000), b(1), b(2), b(3);
    w(297), b(0), w(3), w(0x8000), w(0x8000), w(0x7FFF), w(0x8000), w(0), w(0x7FFF);
    w(304), b(bad), b(1), b(2), b(3), w(0);
    w(305), penBlock(bad), w(9), w(0x8000), w(0x8000), w(0x7FFF), w(0x7FFF);
    for (uint16_t c = 0; c <= 4; ++c) w(c), penBlock(bad), w(5), w(5), w(1024), w(0);
    w(0), penBlock(0), w(0x7FFF), w(0x8000), w(0xFFFF), w(1), w(0x8000), w(0x7FFF), w(0x8000);
    w(514), w(40), w(30), b(9);
    w(0xFFFF);
    TPaper paper{&headlessPaperHost(), 64, 64};
    TStroke pen;
    Window win;
    TWpeInterpreter ip;
    TEventChecker ck;
    bool protect = false;
    m.First();
    ASSERT_TRUE(ip.packet().LoadFromMemory(m, ck, protect));
    paper.switchPaintLevel(PAINT_LEVEL_zV1);
    paper.writeLayerBindVersion(0x30003);
    pen.BindDocument(&paper);
    uint16_t inst = 0;
    bool refresh = false, more = true;
    int32_t n = 0;
    for (; n < 1000 && more; ++n) more = ip.EventAnalyze(paper, pen, win, inst, refresh);
    EXPECT_FALSE(more);
    EXPECT_EQ(inst, side ? 0xFFFF : 512);
    EXPECT_EQ(n, side ? n : 1);
    if (side) {
      EXPECT_EQ(paper.getLayerCount(), 2);  // the copy takes the active layer, whatever it names
      EXPECT_EQ(paper.PaperSize().x, 40);
      EXPECT_EQ(paper.PaperSize().y, 30);
    }
  }
}

// Canvases are held to the paper's limits, 1 to 10000 pixels a side, wherever they are
// made, resized or scaled to; a size past the end of the playback (after the end
// instruction, or after 520, which ends it) is never reached and does not count.
TEST(WpePlayer, CanvasSizesOutsideThePaperLimitsAreRefused) {
  struct Case {
    std::vector<uint16_t> words;
    const char* fault;  // "" when the recording plays
  };
  const Case cases[] = {
      {{512, 64, 48, 0xFFFF}, ""},
      {{512, 10000, 10000, 0xFFFF}, ""},
      {{512, 0, 0, 0xFFFF}, "a canvas of 0 x 0 pixels"},
      {{512, 65535, 65535, 0xFFFF}, "a canvas of 65535 x 65535 pixels"},
      {{512, 10001, 8, 0xFFFF}, "a canvas of 10001 x 8 pixels"},
      {{768, 769, 770, 771, 772, 773, 774, 775, 776, 777, 778, 779, 780, 781, 782, 783, 512, 64, 48, 515, 20000,
        48, 0xFFFF},
       "a canvas of 20000 x 48 pixels"},
      {{512, 64, 48, 520, 65535, 65535, 0xFFFF}, ""},
      {{512, 64, 48, 0xFFFF, 512, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    TMyMemory m;
    for (uint16_t w : c.words) m.WriteWORD(w);
    m.First();
    TEventPacket packet;
    TEventChecker ck;
    bool protect = false;
    ASSERT_TRUE(packet.LoadFromMemory(m, ck, protect));
    const std::string fault = wpeCanvasFault(packet);
    if (*c.fault == 0)
      EXPECT_EQ(fault, "") << c.words[2];
    else
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
  }
  // The interpreter refuses such a resize too, leaving the canvas as it was.
  TMyMemory m2;
  m2.WriteWORD(512), m2.WriteWORD(64), m2.WriteWORD(48);
  m2.WriteWORD(514), m2.WriteWORD(0), m2.WriteWORD(30), m2.WriteBYTE(4);
  m2.WriteWORD(0xFFFF);
  m2.First();
  TPaper paper{&headlessPaperHost(), 64, 64};
  TStroke pen;
  Window win;
  TWpeInterpreter ip;
  TEventChecker ck;
  bool protect = false;
  ASSERT_TRUE(ip.packet().LoadFromMemory(m2, ck, protect));
  paper.switchPaintLevel(PAINT_LEVEL_zV1);
  paper.writeLayerBindVersion(0x30003);
  pen.BindDocument(&paper);
  uint16_t inst = 0;
  bool refresh = false;
  ASSERT_TRUE(ip.EventAnalyze(paper, pen, win, inst, refresh));
  EXPECT_FALSE(ip.EventAnalyze(paper, pen, win, inst, refresh));
  EXPECT_EQ(inst, 514);
  EXPECT_EQ(paper.PaperSize().x, 64);
  EXPECT_EQ(paper.PaperSize().y, 48);
}

// Network packets are not load-checked: any word of the lock range in front of an
// instruction is passed over, and the instruction behind it runs.
TEST(WpePlayer, NetworkLockRangeIsPassedOver) {
  TMyMemory m;
  m.WriteWORD(512), m.WriteWORD(16), m.WriteWORD(16), m.WriteWORD(0xFFFF);
  m.First();
  TPaper paper{&headlessPaperHost(), 64, 64};
  TStroke pen;
  Window win;
  TWpeInterpreter ip;
  TEventChecker ck;
  bool protect = false;
  ASSERT_TRUE(ip.packet().LoadFromMemory(m, ck, protect));
  ip.packet().AddModeProcedure();
  TMyMemory& in = ip.packet().memory();
  in.WriteWORD(0x0350), in.WriteWORD(256), in.WriteBYTE(3), in.WriteWORD(0xFFFF);
  paper.switchPaintLevel(PAINT_LEVEL_zV1);
  pen.BindDocument(&paper);
  uint16_t inst = 0;
  bool refresh = false;
  ASSERT_TRUE(ip.EventAnalyze(paper, pen, win, inst, refresh));
  ASSERT_EQ(inst, 512);
  EXPECT_TRUE(ip.EventAnalyze(paper, pen, win, inst, refresh));
  EXPECT_EQ(inst, 0x0350);
  EXPECT_EQ(paper.getLayerCount(), 2);
  EXPECT_FALSE(ip.EventAnalyze(paper, pen, win, inst, refresh));
  EXPECT_EQ(inst, 0xFFFF);
}

// A recording that holds every instruction word once or more, each on a layer that
// exists, so each leaves its mark on the layers, the window or the canvas.
TMyMemory everyInstruction(bool withEnd) {
  TMyMemory m;
  auto w = [&](uint16_t v) { m.WriteWORD(v); };
  auto b = [&](uint8_t v) { m.WriteBYTE(v); };
  auto penBlock = [&](uint8_t layer, uint8_t r) {
    b(layer), b(r), b(40), b(90), b(3);
    for (uint16_t v : {0x0080, 0x0300, 0x0100, 0x3200, 0x1400, 0x0A00}) w(v);
  };
  auto stroke = [&](uint16_t mode, uint8_t layer, int16_t y) {
    w(mode), penBlock(layer, uint8_t(30 * mode + 20)), w(4), w(uint16_t(y)), w(1024), w(2);
    w(30), w(uint16_t(y + 3)), w(900), w(56), w(uint16_t(y + 5)), w(1024);
  };
  w(512), w(64), w(48);
  // One layer's pixels, in orders where a word mistaken for its neighbour shows.
  stroke(0, 0, 6);
  w(296), b(0), w(30), w(5), w(12), w(9), b(250), b(5), b(5);
  w(291), b(0);
  w(272), b(0);
  w(288), b(0);
  w(291), b(0);
  w(289), b(0);
  w(290), b(0);
  w(295), b(0), w(4), w(4), w(20), w(10);
  w(297), b(0), w(3), w(40), w(2), w(60), w(2), w(50), w(20);
  w(304), b(0), b(5), b(200), b(5), w(4), w(2), w(30), w(20), w(30), w(20), w(46), w(2), w(46);
  w(305), penBlock(0, 77), w(0), w(3), w(44), w(60), w(30);
  w(294), b(0), w(3), w(uint16_t(-2));
  for (uint16_t mode = 1; mode <= 4; ++mode) stroke(mode, 0, int16_t(8 * mode));
  // The layer list and each layer's state.
  w(256), b(1);
  w(293), b(1), b(10), b(120), b(230);
  w(259), b(1);
  w(292), b(2);
  w(260), b(2), b(0);
  w(273), b(1);
  w(274), b(2), b(0);
  w(275), b(1), b(128);
  w(276), b(1), b(2);
  w(277), b(0);
  w(261), b(1);
  w(257), b(1);
  w(258);
  // The canvas.
  w(513), b(200), b(210), b(220);
  w(514), w(60), w(40), b(5);
  w(515), w(50), w(30);
  w(516);
  w(296), b(0), w(2), w(2), w(6), w(4), b(1), b(2), b(3);
  w(517);
  w(528);
  w(296), b(0), w(3), w(1), w(4), w(6), b(4), b(5), b(6);
  w(529), w(530), w(531);
  w(518);
  w(519), b(0);
  w(256), b(0);
  if (!withEnd) w(520), w(32), w(32);
  w(0xFFFF);
  m.First();
  return m;
}

struct NetworkPaper : TPaper {
  using TPaper::TPaper;
  void network() { m_paperMode = PM_NETWORK; }
};

// Plays a recording to its end and folds every step's answer (the word told, whether
// the playback goes on, the refresh flag, the window's redraws and size) and then each
// layer's pixels and properties into one digest.
uint64_t playDigest(TMyMemory m, bool network, uint16_t& last) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= uint8_t(v >> (8 * i));
      h *= 1099511628211ull;
    }
  };
  NetworkPaper paper{&headlessPaperHost(), 64, 64};
  if (network) paper.network();
  TStroke pen;
  Window win;
  TWpeInterpreter ip;
  TEventChecker ck;
  bool protect = false;
  EXPECT_TRUE(ip.packet().LoadFromMemory(m, ck, protect));
  paper.switchPaintLevel(PAINT_LEVEL_zV1);
  paper.writeLayerBindVersion(0x30003);
  pen.BindDocument(&paper);
  bool more = true;
  for (int32_t n = 0; n < 1000 && more; ++n) {
    uint16_t inst = 0xEEEE;
    bool refresh = false;
    more = ip.EventAnalyze(paper, pen, win, inst, refresh);
    last = inst;
    for (uint64_t v : {uint64_t(inst), uint64_t(more), uint64_t(refresh), uint64_t(win.redraws), uint64_t(win.w),
                       uint64_t(win.h)})
      mix(v);
  }
  mix(paper.PaperSize().x), mix(paper.PaperSize().y), mix(paper.getLayerCount()), mix(paper.ActiveLayer());
  for (int32_t l = 0; l < paper.getLayerCount(); ++l) {
    CLayerData* d = paper.getLayerData(l);
    mix(d->Visible()), mix(d->Opacity()), mix(d->GetMode());
    for (int32_t y = 0; y < paper.PaperSize().y; ++y)
      for (int32_t x = 0; x < paper.PaperSize().x; ++x) mix(d->GetImage(0)->getColor(x, y));
  }
  return h;
}

TMyMemory fromFile(const std::string& name) {
  TMyMemory m;
  EXPECT_TRUE(m.LoadFromFile(fixture(name)));
  return m;
}

// The pixels, layers and window calls every instruction word leads to, on a paper of
// its own and on one in network mode (where the document commands are skipped), and
// those of the recordings the packet tests build: pinned, so that a change in how the
// words are dispatched cannot move a single pixel unnoticed.
TEST(WpePlayer, EveryWordPlaysAsPinned) {
  struct Case {
    const char* name;
    uint64_t digest;
    TMyMemory (*recording)();
    bool network;
    uint16_t last;  // the word the playback ends at (a lock word in front of the end stands for it)
  };
  const Case cases[] = {
      {"every word", 0x89fc1c910423dd85ull, [] { return everyInstruction(true); }, false, 0xFFFF},
      {"every word, network", 0x587f9bdc46c4b9ddull, [] { return everyInstruction(true); }, true, 0xFFFF},
      {"every word, second canvas", 0x365754918372215dull, [] { return everyInstruction(false); }, false, 520},
      {"play", 0x9531f1aaad4e3bf9ull, [] { return fromFile("play"); }, false, 0xFFFF},
      {"polys", 0x753b618fdc4af2e9ull, [] { return fromFile("polys"); }, false, 0xFFFF},
      {"sizes", 0xe549a81886eec407ull, [] { return fromFile("sizes"); }, false, 520},
      {"stroke", 0xac6b408ba8f71cf1ull, [] { return fromFile("stroke"); }, false, 0xFFFF},
      {"stroke_single", 0x4354fc4a447eb6bfull, [] { return fromFile("stroke_single"); }, false, 0xFFFF},
      {"lock_spread", 0x59a3d686d288ba38ull, [] { return fromFile("lock_spread"); }, false, 779},
  };
  for (const Case& c : cases) {
    uint16_t last = 0;
    const uint64_t got = playDigest(c.recording(), c.network, last);
    EXPECT_EQ(got, c.digest) << c.name << ": 0x" << std::hex << got;
    EXPECT_EQ(last, c.last) << c.name;
  }
}

}  // namespace

}  // namespace zvt_playback_wpePlayer_test
