// The free transform's older recorded forms: the oldest four-corner transform of the
// selection, the layer image or both (replay only, through the transformer's older apply
// path), and the transform of several selected layers with its undo and replay. Expected
// bytes come from the algorithms worked by hand: a whole-pixel move is a plain shift, a half
// scale averages the source with its one-pixel transparent margin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "../document/paperHash.h"
#include "ZvTest.h"
#include "document/Paper.h"
#include "platform/Status.h"
#include "playback/paperPlayback.h"
#include "transform/selectTransform.h"

namespace zvt_playback_FreeTransformOld_test {

using namespace zv;

namespace {

struct Rec {
  std::vector<uint8_t> b;
  uint32_t events = 0;
  Rec& head(uint8_t g, uint8_t c) {
    b.push_back(g);
    b.push_back(c);
    ++events;
    return *this;
  }
  Rec& u8(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Rec& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Rec& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Rec& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Rec& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  // The oldest transform's record: the four corners, the whole-pixel flag and a pad byte.
  Rec& corners(uint8_t g, uint8_t c, std::initializer_list<float> xy, bool simple) {
    head(g, c);
    for (float v : xy) f32(v);
    return u8(simple).u8(0);
  }
  Rec& fin() {
    b.push_back(2);
    b.push_back(255);
    return *this;
  }
};

Rec recordingOf(TPaper& a) {
  CEventRecorder* rec = a.getEventRecorder();
  Rec r;
  r.b.resize(rec->CurLength());
  EXPECT_EQ(rec->readData(0, r.b.data(), rec->CurLength()), rec->CurLength());
  r.events = rec->EventCount();
  return r;
}

struct Played {
  TPaper paper{&headlessPaperHost(), 64, 64};
  CEventPlayer* pl = nullptr;
  uint8_t last = epsContinue;
  explicit Played(const Rec& r) {
    EXPECT_TRUE(CreateEventPlayer(paper));
    pl = paperEventPlayer(paper);
    pl->restart();
    pl->writeDataEx(r.b.data(), int64_t(r.b.size()));
    pl->setupPlayPos(uint32_t(r.b.size()), r.events);
    EXPECT_EQ(+pl->startPlaying(), +ersOK);
    for (int n = 0; last == epsContinue && n < 10000; ++n) last = pl->playEventSingle();
  }
};

// A 16 x 16 document with a transparent layer over its paper layer; the new layer (active,
// index 1) holds a 4 x 4 block of distinct opaque colours at (x0, y0).
void makeBlock(TPaper& p, int32_t x0, int32_t y0, bool distinct = true) {
  ASSERT_EQ(p.eventEditCreate("a", p.FlowImage(), 16, 16, 16, 16, 72, false, false), ST_OK);
  ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  ASSERT_EQ(p.ActiveLayer(), 1);
  CLayerData& l = *p.getLayerData(1);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      l.GetImage(0)->setPixel(x0 + x, y0 + y,
                              distinct ? 0xFF000000u | uint32_t(40 * y + 10 * x + 5) << 8 | 0x30 : 0xFF2050C0u);
  l.updateMipmapCaches(false);
}

// The selection's enabled rectangle.
sRect selRect(TPaper& p) {
  sRect r{0, 0, 0, 0};
  EXPECT_TRUE(p.getMaskMngr()->getActiveMask()->getMaskEnbRect(r));
  return r;
}

std::vector<uint32_t> layerPixels(TPaper& p, int32_t idx) {
  std::vector<uint32_t> v;
  CBlockVMTC& img = *p.getLayerData(idx)->GetImage(0);
  for (int32_t y = 0; y < img.Height(); ++y)
    for (int32_t x = 0; x < img.Width(); ++x) v.push_back(img.getColor(x, y));
  return v;
}

std::vector<int32_t> selectionBytes(TPaper& p) {
  std::vector<int32_t> v;
  CMaskData* m = p.getMaskMngr()->getActiveMask();
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) v.push_back(m && m->hasMask() ? m->getMaskValue(x, y) : 0);
  return v;
}

std::vector<uint32_t> mergedPixels(TPaper& p) {
  p.UpdateMergedImages(nullptr);
  std::vector<uint32_t> px;
  if (const TTC* m = p.GetMergedImage(0))
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) px.push_back(m->getColor(x, y));
  return px;
}

// Visible pixels of `before` moved by (dx, dy): the alpha everywhere, the colour where seen.
void expectShifted(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int32_t w, int32_t dx,
                   int32_t dy) {
  const int32_t h = int32_t(before.size()) / w;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = x - dx, sy = y - dy;
      const uint32_t want = sx >= 0 && sy >= 0 && sx < w && sy < h ? before[size_t(sy * w + sx)] : 0;
      const uint32_t got = after[size_t(y * w + x)];
      ASSERT_EQ(got >> 24, want >> 24) << x << "," << y;
      if (want >> 24) {
        ASSERT_EQ(got, want) << x << "," << y;
      }
    }
}

// After one applied transform whose document hashed h0 before: the recording replays to
// the document, undo gives h0 back and redo the applied document.
void expectReplaysAndUndoes(TPaper& a, uint64_t h0) {
  const uint64_t h1 = zvtest::hashDoc(a);
  {
    Played pl(recordingOf(a).fin());
    ASSERT_EQ(+pl.last, +epsEnd) << pl.pl->faultText();
    EXPECT_EQ(zvtest::hashDoc(pl.paper), h1);
  }
  udUpdateType ut = 0;
  sRect rect{};
  ASSERT_TRUE(a.eventLayerUndo(a.FlowImage(), a.ActiveLayer(), rect, ut));
  EXPECT_EQ(zvtest::hashDoc(a), h0);
  ASSERT_TRUE(a.eventLayerRedo(a.FlowImage(), a.ActiveLayer(), rect, ut));
  EXPECT_EQ(zvtest::hashDoc(a), h1);
}

}  // namespace

TEST(OldestFreeTransform, AWholePixelMoveOfTheLayerIsAPlainShift) {
  for (const auto& [dx, dy] : {std::pair{1, 2}, std::pair{-2, 0}, std::pair{5, -1}}) {
    TPaper p(&headlessPaperHost(), 64, 64);
    makeBlock(p, 3, 4);
    const auto before = layerPixels(p, 1);
    const float x0 = 3.0f + float(dx), y0 = 4.0f + float(dy);
    ASSERT_TRUE(p.eventFreeTransform({x0, y0}, {x0 + 4, y0}, {x0 + 4, y0 + 4}, {x0, y0 + 4}, true, 56));
    expectShifted(before, layerPixels(p, 1), 16, dx, dy);
    EXPECT_EQ(p.FreeTransformer(), nullptr);
  }
  // An empty layer has nothing to move: the step does nothing and succeeds, as recorded.
  TPaper e(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(e.eventEditCreate("a", e.FlowImage(), 16, 16, 16, 16, 72, false, false), ST_OK);
  ASSERT_TRUE(e.eventLayerAdd(e.FlowImage(), LM_STD, true));
  const auto empty = layerPixels(e, 1);
  EXPECT_TRUE(e.eventFreeTransform({1, 1}, {5, 1}, {5, 5}, {1, 5}, true, 56));
  EXPECT_EQ(layerPixels(e, 1), empty);
}

// Half scale of an opaque 4 x 4 block at the origin into (0, 0)-(2, 2). The source holds a
// transparent margin, so W = H = 6, the footprint is Trunc(1 / (2 / 4) + 0.5) = 2 pixels and
// destination pixel k reads from I = k * 5 / 2: pixel 0 averages one margin and one opaque
// column, pixel 1 columns 2.5 .. 4.5 (all opaque), pixel 2 only the far margin (nothing is
// written). Alpha = Trunc(255 * opaque share + 0.001).
TEST(OldestFreeTransform, AHalfScaleAveragesWithTheTransparentMargin) {
  TPaper p(&headlessPaperHost(), 64, 64);
  makeBlock(p, 0, 0, false);
  CLayerData& l = *p.getLayerData(1);
  ASSERT_TRUE(p.eventFreeTransform({0, 0}, {2, 0}, {2, 2}, {0, 2}, false, 56));
  const uint32_t alpha[3][3] = {{63, 127, 0}, {127, 255, 0}, {0, 0, 0}};
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const uint32_t c = l.GetImage(0)->getColor(x, y);
      const uint32_t want = x < 3 && y < 3 ? alpha[y][x] : 0;
      EXPECT_EQ(c >> 24, want) << x << "," << y;
      if (want) {
        EXPECT_EQ(c & 0xFFFFFFu, 0x2050C0u) << x << "," << y;
      }
    }
}

TEST(OldestFreeTransform, TheSelectionMovesByWholePixelsAndScalesNearest) {
  TPaper p(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(p.eventEditCreate("a", p.FlowImage(), 16, 16, 16, 16, 72, false, false), ST_OK);
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, {2, 2}, {6, 5}, matNew, true));
  const auto before = selectionBytes(p);
  const sRect r = selRect(p);
  const float x0 = float(r.x0 + 3), y0 = float(r.y0 + 1), x1 = float(r.x1 + 3), y1 = float(r.y1 + 1);
  ASSERT_TRUE(p.eventFreeTransform({x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, true, 32));
  const auto after = selectionBytes(p);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const int32_t sx = x - 3, sy = y - 1;
      const int32_t want = sx >= 0 && sy >= 0 ? before[size_t(sy * 16 + sx)] : 0;
      ASSERT_EQ(after[size_t(y * 16 + x)], want) << x << "," << y;
    }
  // Nearest half scale of a 4 x 4 selection at (2, 2) into (2, 2)-(4, 4): columns and rows
  // 2 .. 3 take the source's pixels 0 and 2 (Trunc(4 u + 0.5) for u = 0, 1/2), all selected.
  TPaper q(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(q.eventEditCreate("a", q.FlowImage(), 16, 16, 16, 16, 72, false, false), ST_OK);
  ASSERT_TRUE(q.eventSelectRect(q.FlowImage(), 0, {2, 2}, {5, 5}, matNew, true));
  ASSERT_EQ(selRect(q).x1 - selRect(q).x0, 4);
  ASSERT_TRUE(q.eventFreeTransform({2, 2}, {4, 2}, {4, 4}, {2, 4}, false, 32));
  const auto half = selectionBytes(q);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      ASSERT_EQ(half[size_t(y * 16 + x)], x >= 2 && x < 4 && y >= 2 && y < 4 ? 255 : 0) << x << "," << y;
}

// Both at once: only the selected left half of the block moves; the right half stays and the
// place the left half left is transparent.
TEST(OldestFreeTransform, ImageAndSelectionMoveOnlyTheSelectedPart) {
  TPaper p(&headlessPaperHost(), 64, 64);
  makeBlock(p, 0, 0);
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {0, 0}, {1, 3}, matNew, true));
  const sRect r = selRect(p);
  ASSERT_EQ(r.x1 - r.x0, 2);
  ASSERT_EQ(r.y1 - r.y0, 4);
  const auto before = layerPixels(p, 1);
  ASSERT_TRUE(p.eventFreeTransform({4, 0}, {6, 0}, {6, 4}, {4, 4}, true, 57));
  const auto after = layerPixels(p, 1);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      uint32_t want = 0;
      if (y < 4 && (x == 2 || x == 3)) want = before[size_t(y * 16 + x)];
      if (y < 4 && (x == 4 || x == 5)) want = before[size_t(y * 16 + x - 4)];
      ASSERT_EQ(after[size_t(y * 16 + x)] >> 24, want >> 24) << x << "," << y;
      if (want) {
        ASSERT_EQ(after[size_t(y * 16 + x)], want) << x << "," << y;
      }
    }
  const auto sel = selectionBytes(p);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      ASSERT_EQ(sel[size_t(y * 16 + x)], y < 4 && (x == 4 || x == 5) ? 255 : 0) << x << "," << y;
}

// The recorded packets replay to what the command gives; damaged ones stop the player with
// their reason and leave the layer as it was.
TEST(OldestFreeTransform, RecordedPacketsReplayAndDamagedOnesAreRefused) {
  TPaper a(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), 16, 16, 16, 16, 72, false, false), ST_OK);
  ASSERT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
  ASSERT_TRUE(a.eventFillRect(a.FlowImage(), 1, TPointF{3, 3}, TPointF{7, 7}, true, true));
  ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {3, 3}, {5, 7}, matNew, true));
  const Rec base = recordingOf(a);
  const auto filled = layerPixels(a, 1);
  {
    // Layer move, then the selection alone, then both.
    Rec r = base;
    r.corners(4, 56, {5, 4, 9, 4, 9, 8, 5, 8}, true);
    r.corners(10, 32, {4, 3, 6, 3, 6, 7, 4, 7}, true);
    r.corners(4, 57, {4, 5, 6, 5, 6, 9, 4, 9}, true);
    Played pl(r.fin());
    ASSERT_EQ(+pl.last, +epsEnd) << pl.pl->faultText();
    TPaper b(&headlessPaperHost(), 64, 64);
    ASSERT_EQ(b.eventEditCreate("a", b.FlowImage(), 16, 16, 16, 16, 72, false, false), ST_OK);
    ASSERT_TRUE(b.eventLayerAdd(b.FlowImage(), LM_STD, true));
    ASSERT_TRUE(b.eventFillRect(b.FlowImage(), 1, TPointF{3, 3}, TPointF{7, 7}, true, true));
    ASSERT_TRUE(b.eventSelectRect(b.FlowImage(), 1, {3, 3}, {5, 7}, matNew, true));
    ASSERT_TRUE(b.eventFreeTransform({5, 4}, {9, 4}, {9, 8}, {5, 8}, true, 56));
    ASSERT_TRUE(b.eventFreeTransform({4, 3}, {6, 3}, {6, 7}, {4, 7}, true, 32));
    ASSERT_TRUE(b.eventFreeTransform({4, 5}, {6, 5}, {6, 9}, {4, 9}, true, 57));
    EXPECT_EQ(layerPixels(pl.paper, 1), layerPixels(b, 1));
    EXPECT_NE(layerPixels(b, 1), filled);
    EXPECT_EQ(selectionBytes(pl.paper), selectionBytes(b));
    EXPECT_EQ(zvtest::hashDoc(pl.paper), zvtest::hashDoc(b));
  }
  constexpr float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    Rec tail;
    TPlayFault fault;
  } cases[] = {
      {"NaN corner", Rec().corners(4, 56, {std::nanf(""), 0, 4, 0, 4, 4, 0, 4}, true), TPlayFault::badRecord},
      {"infinite corner", Rec().corners(10, 32, {0, 0, inf, 0, 4, 4, 0, 4}, false), TPlayFault::badRecord},
      {"cut short", Rec().head(4, 57).u32(0), TPlayFault::shortPacket},
      {"corners far off", Rec().corners(4, 56, {0, 0, 3e9f, 0, 3e9f, 3e9f, 0, 3e9f}, false),
       TPlayFault::commandFailed},
  };
  for (const auto& c : cases) {
    Rec r = base;
    r.b.insert(r.b.end(), c.tail.b.begin(), c.tail.b.end());
    r.events += c.tail.events;
    Played pl(r.fin());
    EXPECT_EQ(+pl.last, +epsError) << c.name;
    EXPECT_EQ(pl.pl->lastFault(), c.fault) << c.name << ": " << pl.pl->faultText();
    EXPECT_EQ(layerPixels(pl.paper, 1), filled) << c.name;
  }
}

// Frames a painter could not make: a bow tie, corners on one point, a frame far larger than
// the paper. Each runs to its end without touching memory outside the layer.
TEST(OldestFreeTransform, HostileFramesRunCleanly) {
  const struct {
    const char* name;
    TPointF c[4];
    bool simple;
  } cases[] = {
      {"bow tie", {{10, 0}, {0, 0}, {10, 10}, {0, 10}}, false},
      {"one point", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, false},
      {"huge", {{-1e6f, -1e6f}, {1e6f, -1e6f}, {1e6f, 1e6f}, {-1e6f, 1e6f}}, false},
      {"huge claimed whole-pixel", {{-50, -50}, {300, -50}, {300, 300}, {-50, 300}}, true},
  };
  for (const auto& c : cases) {
    for (uint8_t code : {uint8_t(32), uint8_t(56), uint8_t(57)}) {
      TPaper p(&headlessPaperHost(), 64, 64);
      makeBlock(p, 2, 2);
      ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, {1, 1}, {5, 5}, matNew, true));
      EXPECT_TRUE(p.eventFreeTransform(c.c[0], c.c[1], c.c[2], c.c[3], c.simple, code)) << c.name << " " << +code;
      EXPECT_EQ(p.getLayerData(1)->GetImage(0)->Width(), 16) << c.name;
    }
  }
}

// ---- several selected layers ------------------------------------------------------------

namespace {

// Two layers with a block each; both selected.
void makeTwoLayers(TPaper& p) {
  ASSERT_EQ(p.eventEditCreate("a", p.FlowImage(), 24, 20, 24, 20, 72, false, false), ST_OK);
  ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), p.ActiveLayer(), TPointF{2, 2}, TPointF{6, 5}, true, true));
  ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), p.ActiveLayer(), TPointF{8, 6}, TPointF{11, 10}, true, true));
  ASSERT_EQ(p.getLayerCount(), 3);
  p.selectedLayerIndexList() = {1, 2};
}

}  // namespace

TEST(SelectedLayersTransform, MovesEveryListedLayerInOneStepAndReplays) {
  TPaper a(&headlessPaperHost(), 64, 64);
  makeTwoLayers(a);
  const auto l0 = layerPixels(a, 1), l1 = layerPixels(a, 2), paperLayer = layerPixels(a, 0);
  const uint64_t h0 = zvtest::hashDoc(a);
  const int32_t undos = a.getUndoMngr()->getUndoCnt();
  ASSERT_TRUE(a.doSelectedLayersTransform(tmFreeTransform));
  ASSERT_EQ(a.transformLayerList(), (std::vector<int32_t>{1, 2}));
  a.FreeTransformer()->setTransformOfs({3, 2});
  a.FreeTransformer()->dragEnd();
  // While the frame rests, the canvas shows both listed layers where applying leaves them.
  a.FreeTransformer()->SnapViewPoints();
  const auto during = mergedPixels(a);
  ASSERT_TRUE(a.doTransformEnd(true));
  EXPECT_EQ(mergedPixels(a), during);
  EXPECT_EQ(a.getUndoMngr()->getUndoCnt(), undos + 1);
  // A whole-pixel move leaves both layers shifted, each drawn where the paper shows it.
  auto shown = [](TPaper& p, int32_t i) {
    std::vector<uint32_t> v(24 * 20, 0);
    CLayerData& l = *p.getLayerData(i);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 24; ++x) v[size_t(y * 24 + x)] = l.GetImage(0)->getColor(x + l.ViewPos.x, y + l.ViewPos.y);
    return v;
  };
  expectShifted(l0, shown(a, 1), 24, 3, 2);
  expectShifted(l1, shown(a, 2), 24, 3, 2);
  EXPECT_EQ(layerPixels(a, 0), paperLayer);  // not selected: untouched
  expectReplaysAndUndoes(a, h0);
}

TEST(SelectedLayersTransform, OnlyRasterLayersMoveAndTheSelectionTargetIsRefused) {
  TPaper a(&headlessPaperHost(), 64, 64);
  makeTwoLayers(a);
  const TPointF pts[4] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  EXPECT_FALSE(a.eventSelectedLayersTransform({1, 2}, tmHomography, pts, 4, true, ttSelection, mmAnisotropic, 100,
                                              3, true));
  EXPECT_FALSE(a.eventSelectedLayersTransform({1, 2}, tmHomography, pts, 4, true, ttLayerMask, mmAnisotropic, 100,
                                              3, true));
  // A replayed record naming no layer, or a missing one, or a selection target stops the player.
  Rec base = recordingOf(a);
  auto packet = [](uint8_t target, std::vector<uint16_t> list) {
    Rec t;
    t.head(4, 131).u16(0).u8(tmHomography).u8(1).u8(target).u8(mmAnisotropic).u8(100).u8(3).u16(4).u16(
        uint32_t(list.size()));
    t.u16(0);
    for (uint16_t i : list) t.u16(i);
    for (float v : {1.f, 1.f, 5.f, 1.f, 5.f, 4.f, 1.f, 4.f}) t.f32(v);
    return t;
  };
  const struct {
    const char* name;
    Rec tail;
    TPlayFault fault;
  } cases[] = {
      {"missing layer", packet(ttLayerImage, {1, 7}), TPlayFault::badRecord},
      {"selection target", packet(ttSelection, {1, 2}), TPlayFault::badRecord},
      {"cut short", Rec().head(4, 131).u16(0).zeros(6).u16(4).u16(2).zeros(2), TPlayFault::shortPacket},
  };
  const auto l0 = layerPixels(a, 1);
  for (const auto& c : cases) {
    Rec r = base;
    r.b.insert(r.b.end(), c.tail.b.begin(), c.tail.b.end());
    r.events += c.tail.events;
    Played pl(r.fin());
    EXPECT_EQ(+pl.last, +epsError) << c.name;
    EXPECT_EQ(pl.pl->lastFault(), c.fault) << c.name << ": " << pl.pl->faultText();
    EXPECT_EQ(layerPixels(pl.paper, 1), l0) << c.name;
  }
}

// ---- a layer set's linked mask ------------------------------------------------------------

namespace {

// A set around one filled layer, the set's end entry holding a linked mask made from a
// selection; the end entry is active and the selection removed. Returns the end's index.
int32_t makeMaskedSet(TPaper& p) {
  EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 24, 20, 24, 20, 72, false, false), ST_OK);
  EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  EXPECT_TRUE(p.eventFillRect(p.FlowImage(), 1, TPointF{3, 3}, TPointF{8, 8}, true, true));
  EXPECT_TRUE(p.eventLayersetCreateFromSelectedLayers(1, LM_STD, "s", {1}, true));
  int32_t end = -1;
  for (int32_t i = 0; i < p.getLayerCount(); ++i)
    if (p.getLayerData(i)->layerType() == ltSetEnd) end = i;
  EXPECT_GE(end, 0);
  EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {2, 2}, {6, 9}, matNew, true));
  EXPECT_TRUE(p.EventLayerMaskCreateFromSelection(end, p.getMaskMngr()->getCurIndex(), lmReveal, true));
  if (!p.getLayerData(end)->readLinkMask()) {
    EXPECT_TRUE(p.EventLayerMaskLink(end, true, true));
  }
  p.eventSelectDelete(p.FlowImage(), 1, true);
  sRect none;
  CMaskData* sel = p.getMaskMngr()->getActiveMask();
  EXPECT_FALSE(CMaskData::hasMask(sel) && sel->getMaskEnbRect(none));
  p.EventLayerActive(p.FlowImage(), end, emLayerImage);
  EXPECT_EQ(p.ActiveLayer(), end);
  return end;
}

// The end entry's mask as the paper shows it.
std::vector<uint32_t> setMask(TPaper& p, int32_t end) {
  std::vector<uint32_t> v;
  CLayerData& l = *p.getLayerData(end);
  const TPoint mp = l.readMaskViewPos();
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const uint32_t m = l.GetFullLayerMask()->pixelGet2(x + mp.x, y + mp.y, l.readDefaultMaskValue());
      v.push_back(m << 24 | m);
    }
  return v;
}

}  // namespace

TEST(LayerSetMaskTransform, TheSetsLinkedMaskMovesWithItsMembersExceptInOlderDocuments) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "current");
    TPaper a(&headlessPaperHost(), 64, 64);
    const int32_t end = makeMaskedSet(a);
    if (older) a.writeLayerBindVersion(0xB0000);
    const auto mask0 = setMask(a, end);
    ASSERT_EQ(mask0[size_t(5 * 24 + 4)], 0xFF0000FFu);  // inside the mask's selected part
    ASSERT_EQ(mask0[size_t(15 * 24 + 20)], 0u);        // outside it
    const uint64_t h0 = zvtest::hashDoc(a);
    ASSERT_TRUE(a.doLayerTransform(tmFreeTransform, mmAnisotropic));
    a.FreeTransformer()->setTransformOfs({2, 1});
    a.FreeTransformer()->dragEnd();
    ASSERT_TRUE(a.doTransformEnd(true));
    if (older) {
      EXPECT_EQ(setMask(a, end), mask0);
    } else {
      expectShifted(mask0, setMask(a, end), 24, 2, 1);
    }
    ASSERT_NE(a.getLayerData(end)->layerSetPair(), nullptr);
    EXPECT_EQ(a.getLayerData(end)->layerSetPair()->layerSetPair(), a.getLayerData(end));
    const uint64_t h1 = zvtest::hashDoc(a);
    Played pl(recordingOf(a).fin());
    ASSERT_EQ(+pl.last, +epsEnd) << pl.pl->faultText();
    if (!older) {
      EXPECT_EQ(zvtest::hashDoc(pl.paper), h1);  // the player starts current documents only
    }
    udUpdateType ut = 0;
    sRect rect{};
    ASSERT_TRUE(a.eventLayerUndo(a.FlowImage(), a.ActiveLayer(), rect, ut));
    EXPECT_EQ(zvtest::hashDoc(a), h0);
    ASSERT_TRUE(a.getLayerMngr()->checkLayerSetPairs());
    ASSERT_TRUE(a.eventLayerRedo(a.FlowImage(), a.ActiveLayer(), rect, ut));
    EXPECT_EQ(zvtest::hashDoc(a), h1);
  }
}

// The merged picture of a paper at level 0, once brought up to date.
std::vector<uint32_t> mergedPicture(TPaper& p) {
  p.makeMergedImage();
  const TTC& m = *p.GetMergedImage(0);
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < p.PaperSize().y; ++y)
    for (int32_t x = 0; x < p.PaperSize().x; ++x) v.push_back(m.getColor(x, y));
  return v;
}

// While the set is dragged, its linked mask shows moved with its members, exactly as
// applying leaves it, whatever the sampling; within a selection only the selected part of
// the members and of the mask moves.
TEST(LayerSetMaskTransform, TheLivePictureShowsTheSetsMaskMoved) {
  for (const bool withSel : {false, true})
    for (eMappingMethod m : {mmNearestNeighbor, mmIntegration, mmAnisotropic}) {
      SCOPED_TRACE(testing::Message() << (withSel ? "within a selection, " : "") << "method " << int(m));
      TPaper a(&headlessPaperHost(), 64, 64);
      const int32_t end = makeMaskedSet(a);
      if (withSel) {
        ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {1, 1}, {6, 7}, matNew, true));
      }
      const auto before = mergedPicture(a);
      ASSERT_TRUE(a.doLayerTransform(tmFreeTransform, m));
      ASSERT_EQ(a.FreeTransformer()->Target(), withSel ? ttLayerImageWithSelection : ttLayerImage);
      a.FreeTransformer()->setTransformOfs({2, 1});
      a.FreeTransformer()->dragEnd();
      a.FreeTransformer()->SnapViewPoints();
      const auto live = mergedPicture(a);
      EXPECT_NE(live, before);
      ASSERT_TRUE(a.doTransformEnd(true));
      EXPECT_EQ(mergedPicture(a), live);
      EXPECT_TRUE(a.getLayerData(end)->HasLayerMask());
    }
}

// A resting frame shows what applying leaves, byte for byte, for every target and every
// sampling the display may use (the apply samples the ripmaps bicubically whatever the
// display did): noise under a slanted frame a fraction of a pixel off, where any other
// sampler shows other bytes. The layer alone, with its linked mask, its mask alone and a
// set with a linked mask, each also within a selection.
TEST(LayerSetMaskTransform, TheRestingPictureIsWhatApplyLeavesForEveryTarget) {
  enum Kind { layer, linkedMask, maskAlone, set };
  const char* names[] = {"layer", "linked mask", "mask alone", "set"};
  for (const Kind kind : {layer, linkedMask, maskAlone, set})
    for (const bool withSel : {false, true})
      for (eMappingMethod m : {mmNearestNeighbor, mmIntegration, mmAnisotropic})
        for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(testing::Message() << names[kind] << (withSel ? " within a selection" : "") << ", method "
                                        << int(m) << ", frame " << frame);
        zvtest::TestRng rng(42);
        TPaper a(&headlessPaperHost(), 64, 64);
        ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), 40, 32, 40, 32, 72, false, false), ST_OK);
        ASSERT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
        CLayerData& l = *a.getLayerData(1);
        for (int32_t y = 0; y < l.imageTC->Height(); ++y)
          for (int32_t x = 0; x < l.imageTC->Width(); ++x)
            l.imageTC->setPixel(x, y, uint32_t(rng.next()) | (rng.below(3) ? 0xFF000000u : 0));
        l.updateMipmapCaches(false);
        int32_t target = 1;
        if (kind == set) {
          ASSERT_TRUE(a.eventLayersetCreateFromSelectedLayers(1, LM_STD, "s", {1}, true));
          for (int32_t i = 0; i < a.getLayerCount(); ++i)
            if (a.getLayerData(i)->layerType() == ltSetEnd) target = i;
        }
        if (kind != layer) {
          ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {3, 2}, {37, 30}, matNew, true));
          ASSERT_TRUE(a.EventLayerMaskCreateFromSelection(target, a.getMaskMngr()->getCurIndex(), lmReveal, true));
          CLayerData& t = *a.getLayerData(target);
          if (t.readLinkMask() != (kind != maskAlone)) {
            ASSERT_TRUE(a.EventLayerMaskLink(target, kind != maskAlone, true));
          }
          CBlockVCH& mk = *t.GetFullLayerMask();
          for (int32_t y = 0; y < mk.Height(); ++y)
            for (int32_t x = 0; x < mk.Width(); ++x) mk.setPixel(x, y, rng.byte());
          t.UpdateMaskMipmapCaches();
          a.eventSelectDelete(a.FlowImage(), 1, true);
        }
        if (withSel) {
          ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {6, 5}, {29, 24}, matNew, true));
        }
        a.EventLayerActive(a.FlowImage(), target, kind == maskAlone ? emLayerMask : emLayerImage);
        ASSERT_TRUE(a.doLayerTransform(tmFreeTransform, m));
        TSelectTransform& T = *a.FreeTransformer();
        const bool maskTarget = kind == maskAlone;
        ASSERT_EQ(T.Target(), withSel ? (maskTarget ? ttLayerMaskWithSelection : ttLayerImageWithSelection)
                                      : (maskTarget ? ttLayerMask : ttLayerImage));
        const TPointF tl = T.ViewMarkerPoint(mtTopLeft), br = T.ViewMarkerPoint(mtBottomRight);
        if (frame == 0) {
          T.setTransformPoints({tl.x + 0.5f, tl.y + 0.25f}, {br.x + 2.5f, tl.y - 0.75f}, {br.x + 0.5f, br.y + 1.25f},
                               {tl.x - 0.5f, br.y + 0.25f});
        } else {
          // Turned, scaled and pulled into perspective, reaching past the paper's edges.
          const float ang = 0.3f + 1.9f * float(frame), sc = 0.7f + 0.6f * float(frame);
          const float cx = frame == 1 ? 52.3f : 9.7f, cy = frame == 1 ? 11.6f : 55.2f;
          const TPointF q[4] = {tl, {br.x, tl.y}, br, {tl.x, br.y}};
          TPointF p[4];
          for (int i = 0; i < 4; ++i) {
            const float dx = (q[i].x - (tl.x + br.x) / 2) * sc + (i == 2 ? 3.3f : 0.f),
                        dy = (q[i].y - (tl.y + br.y) / 2) * sc - (i == 1 ? 2.1f : 0.f);
            p[i] = {cx + std::cos(ang) * dx - std::sin(ang) * dy, cy + std::sin(ang) * dx + std::cos(ang) * dy};
          }
          T.setTransformPoints(p[0], p[1], p[2], p[3]);
          T.changePerspectiveRatio(frame == 1 ? 100 : 60);
          ASSERT_TRUE(T.transformPointsIsConvex());
        }
        T.FModify = true;
        T.SnapViewPoints();
        const auto live = mergedPicture(a);
        a.renderTransformRest();
        EXPECT_TRUE(T.hasRestPicture(*a.getLayerData(target)));
        const auto rest = mergedPicture(a);
        ASSERT_TRUE(a.doTransformEnd(true));
        const auto applied = mergedPicture(a);
        EXPECT_NE(live, applied) << "the frame tells the samplers apart";
        size_t differ = 0;
        for (size_t i = 0; i < rest.size(); ++i) differ += rest[i] != applied[i];
        EXPECT_EQ(differ, 0u);
      }
}

// While a linked layer mask is edited, older documents took the layer's image rectangle as
// found (in the layer's own coordinates) instead of moving it onto the paper.
TEST(LayerSetMaskTransform, OlderDocumentsFindAnEditedMasksRectangleTheirOwnWay) {
  TPaper p(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(p.eventEditCreate("a", p.FlowImage(), 24, 20, 24, 20, 72, false, false), ST_OK);
  ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 1, TPointF{3, 3}, TPointF{8, 8}, true, true));
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {12, 10}, {15, 13}, matNew, true));
  ASSERT_TRUE(p.EventLayerMaskCreateFromSelection(1, p.getMaskMngr()->getCurIndex(), lmReveal, true));
  CLayerData& l = *p.getLayerData(1);
  if (!l.readLinkMask()) {
    ASSERT_TRUE(p.EventLayerMaskLink(1, true, true));
  }
  l.ViewPos = {-2, -1};  // the image's pixel (0, 0) shows at paper (2, 1)
  sRect img, mask;
  ASSERT_TRUE(l.findRect(img));
  ASSERT_TRUE(l.findMaskRect(mask));
  const TPoint mp = l.readMaskViewPos();
  mask = {mask.x0 - mp.x, mask.y0 - mp.y, mask.x1 - mp.x, mask.y1 - mp.y};
  auto unite = [](sRect a, sRect b) {
    return sRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
  };
  p.writeEditMode(emLayerMask);
  sRect now, old;
  ASSERT_TRUE(p.calcTransformLayerRect(1, now));
  const sRect wantNow = unite({img.x0 + 2, img.y0 + 1, img.x1 + 2, img.y1 + 1}, mask);
  EXPECT_TRUE(now.x0 == wantNow.x0 && now.y0 == wantNow.y0 && now.x1 == wantNow.x1 && now.y1 == wantNow.y1);
  p.writeLayerBindVersion(0xB0000);
  ASSERT_TRUE(p.calcTransformLayerRect(1, old));
  const sRect wantOld = unite(img, mask);
  EXPECT_TRUE(old.x0 == wantOld.x0 && old.y0 == wantOld.y0 && old.x1 == wantOld.x1 && old.y1 == wantOld.y1);
  EXPECT_NE(old.x0, now.x0);
}

// ---- the document's editing calls -------------------------------------------------------

TEST(PaperTransformEdit, KeyMovesFlipsAndCommandsNoteTheAreaToRedraw) {
  TPaper p(&headlessPaperHost(), 64, 64);
  makeBlock(p, 3, 4);
  const auto before = layerPixels(p, 1);
  EXPECT_FALSE(p.changeTransformCommand(tcMove, false));  // no transform running
  EXPECT_FALSE(p.hasTransformTextLayer(1));
  ASSERT_TRUE(p.doLayerTransform(tmFreeTransform, mmAnisotropic));
  p.doTransformKeyMove({2, 1});
  // The frame (3, 4)-(7, 8) before the move and (5, 5)-(9, 9) after it.
  const sRect r = p.LastUpdateRect();
  EXPECT_TRUE(r.x0 == 3 && r.y0 == 4 && r.x1 == 9 && r.y1 == 9) << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1;
  // Flipping twice, and a perspective ratio already in force, leave the frame as it was.
  p.doTransformFlipLR();
  p.doTransformFlipLR();
  p.doTransformPerspective(100);
  EXPECT_EQ(p.FreeTransformer()->FTransformCommand, tcDoNothing);
  EXPECT_FALSE(p.changeTransformCommand(tcDoNothing, false));
  ASSERT_TRUE(p.doTransformEnd(true));
  // The layer was moved by whole pixels and grown to hold the paper, so compare on the paper.
  CLayerData& l = *p.getLayerData(1);
  std::vector<uint32_t> shown(16 * 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) shown[size_t(y * 16 + x)] = l.GetImage(0)->getColor(x + l.ViewPos.x, y + l.ViewPos.y);
  expectShifted(before, shown, 16, 2, 1);
}

// The Layer menu's flips open a scale transform and mirror it; applied, a whole-pixel block
// comes back exactly mirrored about its own centre (columns 3..6 swap as x -> 9 - x, rows
// 4..7 as y -> 11 - y), as one undo step.
TEST(PaperTransformEdit, AppliedFlipsMirrorTheBlockExactly) {
  for (const auto& [lr, tb] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    TPaper p(&headlessPaperHost(), 64, 64);
    makeBlock(p, 3, 4);
    const auto before = layerPixels(p, 1);
    const uint64_t h0 = zvtest::hashDoc(p);
    ASSERT_TRUE(p.doLayerTransform(tmScale, mmAnisotropic));
    if (lr) p.doTransformFlipLR();
    if (tb) p.doTransformFlipTB();
    ASSERT_TRUE(p.doTransformEnd(true));
    CLayerData& l = *p.getLayerData(1);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const bool in = x >= 3 && x < 7 && y >= 4 && y < 8;
        const int32_t sx = in && lr ? 9 - x : x, sy = in && tb ? 11 - y : y;
        const uint32_t want = before[size_t(sy * 16 + sx)];
        const uint32_t got = l.GetImage(0)->getColor(x + l.ViewPos.x, y + l.ViewPos.y);
        ASSERT_EQ(got >> 24, want >> 24) << lr << tb << " " << x << "," << y;
        if (want >> 24) {
          ASSERT_EQ(got, want) << lr << tb << " " << x << "," << y;
        }
      }
    const uint64_t h1 = zvtest::hashDoc(p);
    udUpdateType ut = 0;
    sRect rect{};
    ASSERT_TRUE(p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), rect, ut));
    EXPECT_EQ(zvtest::hashDoc(p), h0);
    ASSERT_TRUE(p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), rect, ut));
    EXPECT_EQ(zvtest::hashDoc(p), h1);
  }
}

// Several layers moved within a selection: the selected parts of both layers and the
// selection itself move in one step; undo, redo and the replayed recording give the same
// documents. Frames far off the paper or with a corner at 1e30 run cleanly or are refused,
// leaving the document as it was.
TEST(SelectedLayersTransform, WithinASelectionOneStepThatReplaysAndHostileFramesAreHarmless) {
  TPaper a(&headlessPaperHost(), 64, 64);
  makeTwoLayers(a);
  ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 2, TPointF{0, 0}, TPointF{9, 7}, matNew, true));
  const Rec base = recordingOf(a);
  const uint64_t h0 = zvtest::hashDoc(a);
  const auto sel0 = selectionBytes(a);
  ASSERT_TRUE(a.doSelectedLayersTransform(tmFreeTransform));
  ASSERT_EQ(a.FreeTransformer()->Target(), ttLayerImageWithSelection);
  a.FreeTransformer()->setTransformOfs({3, 2});
  a.FreeTransformer()->dragEnd();
  ASSERT_TRUE(a.doTransformEnd(true));
  const uint64_t h1 = zvtest::hashDoc(a);
  ASSERT_NE(h1, h0);
  const auto sel1 = selectionBytes(a);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      ASSERT_EQ(sel1[size_t(y * 16 + x)], x >= 3 && y >= 2 ? sel0[size_t((y - 2) * 16 + x - 3)] : 0) << x << "," << y;
  expectReplaysAndUndoes(a, h0);

  for (const float f : {1e30f, 4e6f, -3e9f}) {
    Rec t;
    t.head(4, 131).u16(0).u8(tmHomography).u8(0).u8(ttLayerImageWithSelection).u8(mmAnisotropic).u8(100).u8(3);
    t.u16(4).u16(2).u16(0).u16(1).u16(2);
    for (float v : {1.f, 1.f, f, 1.f, f, f, 1.f, f}) t.f32(v);
    Rec r = base;
    r.b.insert(r.b.end(), t.b.begin(), t.b.end());
    r.events += t.events;
    Played pl(r.fin());
    if (pl.last != epsEnd) {
      EXPECT_EQ(+pl.last, +epsError) << f;
      EXPECT_EQ(zvtest::hashDoc(pl.paper), h0) << f;
    }
  }
  // The same hostile frames with no selection take the whole-layer path.
  TPaper b(&headlessPaperHost(), 64, 64);
  makeTwoLayers(b);
  const Rec plain = recordingOf(b);
  const uint64_t hb = zvtest::hashDoc(b);
  for (const float f : {1e30f, 4e6f, -3e9f, 3e7f}) {
    Rec t;
    t.head(4, 131).u16(0).u8(tmHomography).u8(0).u8(ttLayerImage).u8(mmAnisotropic).u8(100).u8(3);
    t.u16(4).u16(2).u16(0).u16(1).u16(2);
    for (float v : {1.f, 1.f, f, 1.f, f, f, 1.f, f}) t.f32(v);
    Rec r = plain;
    r.b.insert(r.b.end(), t.b.begin(), t.b.end());
    r.events += t.events;
    Played pl(r.fin());
    if (pl.last != epsEnd) {
      EXPECT_EQ(+pl.last, +epsError) << f;
      EXPECT_EQ(zvtest::hashDoc(pl.paper), hb) << f;
    }
  }
}

// Every form of the oldest transform asks the window to redraw the picture and the marching
// ants (the frame shown while it ran goes away).
TEST(OldestFreeTransform, ReplayAsksForThePictureAndTheAntsToBeRedrawn) {
  TPaper a(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), 16, 16, 16, 16, 72, false, false), ST_OK);
  ASSERT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
  ASSERT_TRUE(a.eventFillRect(a.FlowImage(), 1, TPointF{3, 3}, TPointF{7, 7}, true, true));
  ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {3, 3}, {5, 7}, matNew, true));
  const Rec base = recordingOf(a);
  for (const auto& [group, code] : {std::pair{4, 56}, std::pair{4, 57}, std::pair{10, 32}}) {
    Rec r = base;
    r.corners(uint8_t(group), uint8_t(code), {5, 4, 9, 4, 9, 8, 5, 8}, true);
    r.fin();
    TPaper p(&headlessPaperHost(), 64, 64);
    ASSERT_TRUE(CreateEventPlayer(p));
    CEventPlayer* pl = paperEventPlayer(p);
    pl->restart();
    pl->writeDataEx(r.b.data(), int64_t(r.b.size()));
    pl->setupPlayPos(uint32_t(r.b.size()), r.events);
    ASSERT_EQ(+pl->startPlaying(), +ersOK);
    bool seen = false;
    for (int n = 0; n < 1000; ++n) {
      const uint8_t s = pl->playEventSingle();
      if (pl->playEventHdr.code == code && pl->playEventHdr.group == group) {
        ASSERT_EQ(+s, +epsContinue) << pl->faultText();
        EXPECT_TRUE(pl->playUpdt.has(updtRefresh)) << code;
        EXPECT_TRUE(pl->playUpdt.has(updtAnts)) << code;
        seen = true;
      }
      if (s != epsContinue) break;
    }
    EXPECT_TRUE(seen) << code;
  }
}

// What a code names but the document lacks is left out and the step succeeds, as it did when
// recorded: the selection form without a selection changes nothing, and the form for both
// moves the layer alone.
TEST(OldestFreeTransform, AMissingSelectionIsLeftOutAndTheStepSucceeds) {
  TPaper p(&headlessPaperHost(), 64, 64), q(&headlessPaperHost(), 64, 64);
  makeBlock(p, 3, 4);
  makeBlock(q, 3, 4);
  const uint64_t h0 = zvtest::hashDoc(p);
  EXPECT_TRUE(p.eventFreeTransform({5, 4}, {9, 4}, {9, 8}, {5, 8}, true, 32));
  EXPECT_EQ(zvtest::hashDoc(p), h0);
  EXPECT_TRUE(p.eventFreeTransform({5, 4}, {9, 4}, {9, 8}, {5, 8}, true, 57));
  ASSERT_TRUE(q.eventFreeTransform({5, 4}, {9, 4}, {9, 8}, {5, 8}, true, 56));
  EXPECT_EQ(layerPixels(p, 1), layerPixels(q, 1));
  EXPECT_NE(zvtest::hashDoc(p), h0);
}

// ---- a layer transform started within a selection ------------------------------------------

namespace {

uint32_t by255(uint32_t v) { return (v * 32897u) >> 23; }

// s laid over d, s's alpha its weight (straight colours).
uint32_t overPixel(uint32_t s, uint32_t d) {
  const uint32_t sa = s >> 24, a0 = d >> 24;
  if (sa == 0) return d;
  if (sa == 255 || a0 == 0) return s;
  const uint32_t da = by255(a0 * (255 - sa)), a = sa + da;
  auto ch = [&](int sh) { return (((s >> sh) & 255) * sa + ((d >> sh) & 255) * da + a / 2) / a; };
  return ch(0) | ch(8) << 8 | ch(16) << 16 | a << 24;
}

// What layer 1 shows on a 24 x 20 paper: its image (transparent white off it), its mask
// (the default value off it) and the selection.
struct Shown {
  std::vector<uint32_t> img, mask, sel;
  uint32_t at(const std::vector<uint32_t>& v, int32_t x, int32_t y) const { return v[size_t(y * 24 + x)]; }
};
Shown shownOf(TPaper& p) {
  Shown s;
  CLayerData& l = *p.getLayerData(1);
  CMaskData* m = p.getMaskMngr()->getActiveMask();
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const int32_t lx = x + l.ViewPos.x, ly = y + l.ViewPos.y;
      const bool in = lx >= 0 && ly >= 0 && lx < l.imageTC->Width() && ly < l.imageTC->Height();
      s.img.push_back(in ? l.imageTC->getColor(lx, ly) : 0x00FFFFFFu);
      const TPoint mp = l.readMaskViewPos();
      s.mask.push_back(l.HasLayerMask()
                           ? l.GetFullLayerMask()->pixelGet2(x + mp.x, y + mp.y, l.readDefaultMaskValue())
                           : 255u);
      s.sel.push_back(m && m->hasMask() ? uint32_t(std::max(m->getMaskValue(x, y), 0)) : 0u);
    }
  return s;
}

}  // namespace

// Started within a selection, a layer transform frames the selected content, whatever
// sampling the transform started with: the frame is the selection's bounds, also for the
// layer's mask alone and a linked mask. A whole-pixel move then lays the selected part, its
// alpha times the selection, over the rest, whose alpha is cut to (255 - s) * a / 255 (a
// half-selected column keeps half); a moving mask gives way to its default value where the
// selection was and is mixed in by the selection where it lands. The live, resting and
// applied pictures agree; undo and redo give the documents back exactly, and the recording
// (which carries the ripmap method) replays to the same document.
TEST(TransformWithinASelection, TheFrameIsTheSelectionsBoundsForEveryMethod) {
  enum Kind { layer, linkedMask, maskAlone };
  const char* names[] = {"layer", "linked mask", "mask alone"};
  constexpr int32_t dx = 3, dy = 2;
  for (const Kind kind : {layer, linkedMask, maskAlone})
    for (eMappingMethod m : {mmNearestNeighbor, mmIntegration, mmAnisotropic}) {
      SCOPED_TRACE(testing::Message() << names[kind] << ", method " << int(m));
      TPaper a(&headlessPaperHost(), 64, 64);
      ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), 24, 20, 24, 20, 72, false, false), ST_OK);
      ASSERT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
      ASSERT_TRUE(a.eventFillRect(a.FlowImage(), 1, TPointF{2, 2}, TPointF{14, 12}, true, true));
      if (kind != layer) {
        ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {1, 3}, {12.5f, 11}, matNew, true));
        ASSERT_TRUE(a.EventLayerMaskCreateFromSelection(1, a.getMaskMngr()->getCurIndex(), lmReveal, true));
        if (a.getLayerData(1)->readLinkMask() != (kind == linkedMask)) {
          ASSERT_TRUE(a.EventLayerMaskLink(1, kind == linkedMask, true));
        }
        a.eventSelectDelete(a.FlowImage(), 1, true);
      }
      // Columns 6..9 and rows 4..8 selected, column 5 half (127).
      const TPointF quad[4] = {{5.5f, 4}, {10, 4}, {10, 9}, {5.5f, 9}};
      ASSERT_TRUE(a.eventSelectPolygon(a.FlowImage(), 1, quad, 4, matNew, true, true));
      a.EventLayerActive(a.FlowImage(), 1, kind == maskAlone ? emLayerMask : emLayerImage);
      const Shown s0 = shownOf(a);
      const uint32_t half = s0.at(s0.sel, 5, 6);
      ASSERT_TRUE(half > 0 && half < 255) << half;
      ASSERT_EQ(s0.at(s0.sel, 6, 4), 255u);
      const uint32_t def = a.getLayerData(1)->readDefaultMaskValue();
      const uint64_t h0 = zvtest::hashDoc(a);

      ASSERT_TRUE(a.doLayerTransform(tmFreeTransform, m));
      TSelectTransform& T = *a.FreeTransformer();
      ASSERT_EQ(T.Target(), kind == maskAlone ? ttLayerMaskWithSelection : ttLayerImageWithSelection);
      const TPointF tl = T.ViewMarkerPoint(mtTopLeft), br = T.ViewMarkerPoint(mtBottomRight);
      EXPECT_TRUE(tl.x == 5 && tl.y == 4 && br.x == 10 && br.y == 9)
          << tl.x << "," << tl.y << " - " << br.x << "," << br.y;
      T.setTransformOfs({dx, dy});
      T.dragEnd();
      T.SnapViewPoints();
      const auto live = mergedPicture(a);
      a.renderTransformRest();
      const auto rest = mergedPicture(a);
      ASSERT_TRUE(a.doTransformEnd(true));
      const auto applied = mergedPicture(a);
      EXPECT_EQ(live, applied);
      EXPECT_EQ(rest, applied);

      const Shown s1 = shownOf(a);
      const sRect first{5, 4, 10, 9};
      for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 24; ++x) {
          const int32_t sx = x - dx, sy = y - dy;
          const bool moved = sx >= first.x0 && sx < first.x1 && sy >= first.y0 && sy < first.y1;
          const uint32_t v = s0.at(s0.sel, x, y), w = moved ? s0.at(s0.sel, sx, sy) : 0;
          uint32_t img = s0.at(s0.img, x, y), mask = s0.at(s0.mask, x, y);
          if (kind != maskAlone) {
            img = (img & 0x00FFFFFFu) | by255((255 - v) * (img >> 24)) << 24;
            if (moved) {
              const uint32_t c = s0.at(s0.img, sx, sy);
              img = overPixel((c & 0x00FFFFFFu) | by255(w * (c >> 24)) << 24, img);
            }
          }
          if (kind != layer) {
            mask = by255(v * def + (255 - v) * mask);
            if (moved) {
              const uint32_t mS = by255(s0.at(s0.mask, sx, sy) * w + def * (255 - w));
              mask = by255((255 - w) * mask + w * mS);
            }
          }
          const uint32_t got = s1.at(s1.img, x, y);
          ASSERT_EQ(got >> 24, img >> 24) << x << "," << y;
          if (img >> 24) {
            ASSERT_EQ(got, img) << x << "," << y;
          }
          ASSERT_EQ(s1.at(s1.mask, x, y), mask) << x << "," << y;
          ASSERT_EQ(s1.at(s1.sel, x, y), sx >= 0 && sy >= 0 ? s0.at(s0.sel, sx, sy) : 0u) << x << "," << y;
        }

      expectReplaysAndUndoes(a, h0);
    }
}

// A recorded layer transform within a selection that carries area integration, or the
// oldest procedure, applies as one step: a whole-pixel move cuts the selected part out of
// the layer (alpha times (255 - s) / 255, the half-selected column keeps half) and lays it,
// its alpha times s / 255, in its new place. Undo and redo are exact and the recording
// replays to the same document. Nearest, and the oldest procedure with the ripmap method,
// would leave the layer empty: those are refused and the document stays as it was.
TEST(TransformWithinASelection, IntegrationAndTheOldestProcedureApplyAndReplay) {
  constexpr int32_t dx = 3, dy = 2;
  const TPointF pts[4] = {{5 + dx, 4 + dy}, {10 + dx, 4 + dy}, {10 + dx, 9 + dy}, {5 + dx, 9 + dy}};
  struct Case {
    eMappingMethod m;
    uint32_t version;
    bool applies;
  };
  for (const Case c : {Case{mmIntegration, 3, true}, Case{mmIntegration, 1, true}, Case{mmIntegration, 0, true},
                       Case{mmNearestNeighbor, 3, false}, Case{mmNearestNeighbor, 0, false},
                       Case{mmAnisotropic, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "method " << int(c.m) << ", version " << c.version);
    TPaper a(&headlessPaperHost(), 64, 64);
    ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), 24, 20, 24, 20, 72, false, false), ST_OK);
    ASSERT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
    ASSERT_TRUE(a.eventFillRect(a.FlowImage(), 1, TPointF{2, 2}, TPointF{14, 12}, true, true));
    const TPointF quad[4] = {{5.5f, 4}, {10, 4}, {10, 9}, {5.5f, 9}};
    ASSERT_TRUE(a.eventSelectPolygon(a.FlowImage(), 1, quad, 4, matNew, true, true));
    const Shown s0 = shownOf(a);
    const uint64_t h0 = zvtest::hashDoc(a);
    const int32_t undos = a.getUndoMngr()->getUndoCnt();
    // The live command's apply: a started transform moved by whole pixels.
    ASSERT_TRUE(a.doLayerTransform(tmFreeTransform, c.m));
    std::unique_ptr<TSelectTransform> T(a.FreeTransformer());
    ASSERT_EQ(T->Target(), ttLayerImageWithSelection);
    T->setTransformOfs({dx, dy});
    T->dragEnd();
    T->setTransformProcVersion(c.version);
    // The bilinear frame: its pixel corners are whole numbers (a solved homography's are
    // a few ulps off, and the area sums take in 1/64 of the neighbour).
    T->changePerspectiveRatio(0);
    ASSERT_EQ(T->FViewPoints[mtTopLeft], pts[0]);
    const bool ok = a.eventFreeTransformEx(tmHomography, pts, 4, T->isSimpleMove(), ttLayerImageWithSelection, c.m,
                                           T->PerspectiveRatio(), c.version, true);
    if (!ok) T->transformCancel();
    a.setFreeTransformer(nullptr);
    ASSERT_EQ(ok, c.applies);
    if (!ok) {
      EXPECT_EQ(zvtest::hashDoc(a), h0);
      EXPECT_EQ(a.getUndoMngr()->getUndoCnt(), undos);
      continue;
    }
    EXPECT_EQ(a.getUndoMngr()->getUndoCnt(), undos + 1);
    const Shown s1 = shownOf(a);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const int32_t sx = x - dx, sy = y - dy;
        const bool moved = sx >= 5 && sx < 10 && sy >= 4 && sy < 9;
        const uint32_t v = s0.at(s0.sel, x, y), own = s0.at(s0.img, x, y);
        uint32_t img = (own & 0x00FFFFFFu) | by255((255 - v) * (own >> 24)) << 24;
        if (moved) {
          const uint32_t w = s0.at(s0.sel, sx, sy), src = s0.at(s0.img, sx, sy);
          img = overPixel((src & 0x00FFFFFFu) | by255(w * (src >> 24)) << 24, img);
        }
        const uint32_t got = s1.at(s1.img, x, y);
        ASSERT_EQ(got >> 24, img >> 24) << x << "," << y;
        if (img >> 24) {
          ASSERT_EQ(got, img) << x << "," << y;
        }
        ASSERT_EQ(s1.at(s1.sel, x, y), sx >= 0 && sy >= 0 ? s0.at(s0.sel, sx, sy) : 0u) << x << "," << y;
      }
    expectReplaysAndUndoes(a, h0);
  }
}

}  // namespace zvt_playback_FreeTransformOld_test
