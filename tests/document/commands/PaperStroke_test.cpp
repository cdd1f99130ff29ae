// The sixth-generation stroke on the paper: replays exactly from its seed, lands where
// the samples went whatever the view positions, writes into the layer or only its
// mask, records what it drew, and undoes byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "brush/modedef2.h"
#include "brush/penRecords.h"
#include "document/Paper.h"
#include "events/evnt.h"

namespace zvt_document_commands_PaperStroke_test {

using namespace zv;

namespace {

struct PenHost : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};

struct Pt {
  float x, y, p;
};

constexpr int32_t kW = 96, kH = 64;

// A paper of one opaque white layer, larger than the paper by `grow` each way and
// placed at view position `view`.
struct Doc {
  TStroke pen;
  PenHost host;
  std::unique_ptr<TPaper> paper;

  explicit Doc(TPoint view = {0, 0}, int32_t grow = 0) {
    host.pen = &pen;
    paper = std::make_unique<TPaper>(&host, 64, 64);
    paper->changePaperSize(paper->FlowImage(), kW, kH);
    CLayerMngr* lm = paper->getLayerMngr();
    const int32_t idx = lm->addLayer(kW + grow, kH + grow, LM_STD, false, 255, true);
    CLayerData* ld = lm->getLayer(idx);
    ld->GetImage(0)->FillAll(0xFFFFFFFFu);
    ld->ViewPos = view;
    ld->updateMipmapCaches(true);
    paper->EventLayerActive(paper->FlowImage(), idx, emLayerImage);
    EXPECT_TRUE(paper->startPaintMode());
    pen.SetDrawLayer(idx);
    pen.SetDrawColor(0xFF000000u);
    brush(1, 10);
  }

  CLayerData& layer() const { return *paper->getActiveLayerData(); }

  void brush(uint8_t mode, float diameter, float jitter = 0) {
    TBrushParam b;
    b.Init();
    b.mode = mode;
    b.diameter = diameter;
    b.opacity = 100;
    b.hardness = 1;
    b.color = sBGRA::fromU32(0xFF000000u);
    b.diameterJitter = jitter;
    b.sprayJitter = jitter > 0 ? 4.0f : 0.0f;
    b.opacityJitter = jitter;
    paper->SetBrushParam(b);
  }

  // One stroke: begin, the adds (the last one ends it), end. Returns the end's box.
  sBox stroke(const std::vector<Pt>& pts, bool undo = true) {
    TStrokePacket p{siBeginStroke, pts[0].x, pts[0].y, pts[0].p, 0};
    paper->eventStrokeBegin6(&pen, &p, undo);
    for (size_t i = 1; i < pts.size(); ++i) {
      p = {uint8_t(i + 1 == pts.size() ? siEndStroke : siStroking), pts[i].x, pts[i].y, pts[i].p, 0};
      paper->eventStrokeAdd6(&pen, &p, undo);
    }
    sBox box{};
    paper->eventStrokeEnd6(&pen, box, undo);
    return box;
  }

  std::vector<uint32_t> pixels() const {
    const sSize s = layer().imageSize();
    TMTC img(s.x, s.y);
    layer().copyTo(img);
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < s.y; ++y)
      for (int32_t x = 0; x < s.x; ++x) v.push_back(img.pixel(x, y)->u32());
    return v;
  }
  uint32_t pixel(int32_t x, int32_t y) const { return layer().GetImage(0)->getColor(x, y); }

  std::vector<uint8_t> maskBytes() const {
    CBlockVCH* m = layer().GetLayerMask(0);
    TChannel ch(m->Width(), m->Height());
    m->copyTo(ch, 0, 0, false);
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < ch.height(); ++y) v.insert(v.end(), ch.byteAt(0, y), ch.byteAt(0, y) + ch.width());
    return v;
  }

  // Packets of the recorded stream from `from` on: (group, code, payload).
  struct Packet {
    uint8_t group, code;
    std::vector<uint8_t> data;
  };
  std::vector<Packet> packets(uint32_t from = 0) const {
    const CEventRecorder& r = *paper->getEventRecorder();
    std::vector<Packet> out;
    for (uint32_t p = from; p < r.DataLength();) {
      uint8_t h[2];
      r.readData(p, h, 2);
      const int64_t n = r.getPacketLength({h[0], h[1]}, p + 2);
      if (n < 0) break;
      Packet k{h[0], h[1], std::vector<uint8_t>(size_t(n))};
      if (n) r.readData(p + 2, k.data.data(), uint32_t(n));
      out.push_back(std::move(k));
      p += 2 + uint32_t(n);
    }
    return out;
  }
  uint32_t streamLength() const { return paper->getEventRecorder()->DataLength(); }

  bool undo() {
    sRect r{};
    udUpdateType t = 0;
    return paper->eventLayerUndo(paper->FlowImage(), paper->ActiveLayer(), r, t);
  }
  bool redo() {
    sRect r{};
    udUpdateType t = 0;
    return paper->eventLayerRedo(paper->FlowImage(), paper->ActiveLayer(), r, t);
  }
};

// The recorded points of every stroke packet, in order.
std::vector<Pt> recordedPoints(const std::vector<Doc::Packet>& ps) {
  std::vector<Pt> v;
  for (const auto& k : ps)
    if (k.group == kGroupPoints || k.group == kGroupLastPoints)
      for (size_t o = 0; o + 12 <= k.data.size(); o += 12) {
        Pt p;
        std::memcpy(&p, k.data.data() + o, 12);
        v.push_back(p);
      }
  return v;
}

std::vector<Pt> line(float x0, float y0, float x1, float y1, int n, float p = 1.0f) {
  std::vector<Pt> v;
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / float(n - 1);
    v.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, p});
  }
  return v;
}

bool dark(uint32_t c) {
  return (c & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && ((c >> 16) & 0xFF) < 128;
}

}  // namespace

TEST(PaperStroke, SameSeedSamePixelsOtherSeedOtherPixels) {
  const auto path = line(10, 20, 85, 45, 40);
  auto paint = [&](uint32_t seed) {
    Doc d;
    d.brush(1, 12, 80);
    d.paper->jitterSeeds().Init(seed);
    d.stroke(path);
    // The stroke's seed is the generator's next draw below 0x7FFFFFFF.
    EXPECT_EQ(d.paper->getStrokeMngr6()->JitterSeed(), int32_t(TXorShift::Create(seed).Next(0x7FFFFFFFu)));
    return d.pixels();
  };
  const auto a = paint(42), b = paint(42), c = paint(43);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(PaperStroke, RecordsTheSeedItPaintedWithAndThePointsAsSampled) {
  // A layer that reaches past the paper: samples are shifted into the flow for
  // drawing, but the recording keeps them in paper coordinates.
  Doc d({8, 5}, 16);
  d.brush(1, 10, 50);
  const uint32_t from = d.streamLength();
  const auto path = line(20, 20, 60, 30, 25, 0.75f);
  d.stroke(path);
  const auto ps = d.packets(from);
  int32_t recordedSeed = -1;
  int begins = 0;
  for (const auto& k : ps) {
    if (k.group == kGroupStatus && k.code == 178) std::memcpy(&recordedSeed, k.data.data(), 4);
    if (k.group == kGroupStrokeZV6) ++begins;
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(recordedSeed, d.paper->getStrokeMngr6()->JitterSeed());
  const auto pts = recordedPoints(ps);
  ASSERT_EQ(pts.size(), path.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(pts[i].x, path[i].x) << i;
    EXPECT_EQ(pts[i].y, path[i].y) << i;
    EXPECT_EQ(pts[i].p, path[i].p) << i;
  }
  EXPECT_EQ(ps.back().group, kGroupLastPoints);
}

TEST(PaperStroke, PaintLandsUnderTheSamplesWhateverTheViewPosition) {
  struct Case {
    TPoint view;
    int32_t grow;
  };
  for (const Case c : {Case{{0, 0}, 0}, Case{{9, 4}, 20}, Case{{0, 13}, 20}}) {
    SCOPED_TRACE(testing::Message() << "view " << c.view.x << "," << c.view.y);
    Doc d(c.view, c.grow);
    d.paper->SetInterpolateMode(simRaw);  // dabs exactly at the samples
    const sBox box = d.stroke({{40, 30, 1}, {40, 30, 1}});
    // Paper (40, 30) is layer pixel (40, 30) + view; the box is in paper coordinates.
    EXPECT_TRUE(dark(d.pixel(40 + c.view.x, 30 + c.view.y)));
    EXPECT_FALSE(dark(d.pixel(40 + c.view.x - 8, 30 + c.view.y)));
    EXPECT_TRUE(box.x <= 35 && box.x + box.w >= 45 && box.y <= 25 && box.y + box.h >= 35)
        << box.x << " " << box.y << " " << box.w << " " << box.h;
    EXPECT_LE(box.w, 14);
    EXPECT_FALSE(d.paper->UseFlowImage());
  }
}

TEST(PaperStroke, PencilCoverageComposesOnceAtTheBrushOpacity) {
  // The pencil paints through the flow alpha: a pixel the stroke crosses twice is
  // painted once, at the brush's opacity (the pen's own opacity is already in the
  // coverage and must not be applied again). Opacity 50 gives coverage
  // floor(50 * 2.55 + 0.5) = 128 at the core; white toward black by 128/255 is 127.
  auto paint = [](const std::vector<Pt>& path) {
    Doc d;
    d.pen.setOpaque(0.5f);
    TBrushParam b = d.paper->getStrokeMngr6()->Parameter();
    b.mode = 0;
    b.diameter = 12;
    b.opacity = 50;
    b.diameterChange = 0;
    b.opacityChange = 0;
    d.paper->SetBrushParam(b);
    d.stroke(path);
    EXPECT_FLOAT_EQ(d.pen.getOpaque(), 0.5f);  // restored after every segment
    return d.pixel(45, 30);
  };
  std::vector<Pt> there = line(10, 30, 80, 30, 30), back = there;
  for (auto it = there.rbegin(); it != there.rend(); ++it) back.push_back(*it);
  const uint32_t once = paint(there), twice = paint(back);
  EXPECT_EQ(once, twice);
  EXPECT_NEAR(int(once & 0xFF), 127, 1);
  EXPECT_EQ(once >> 24, 0xFFu);
}

TEST(PaperStroke, LayerMaskEditingChangesOnlyTheMask) {
  Doc d;
  ASSERT_TRUE(d.layer().CreateLayerMask(lmHide));
  d.layer().writeMaskViewPos({3, 2});
  d.paper->EventLayerActive(d.paper->FlowImage(), d.paper->ActiveLayer(), emLayerMask);
  ASSERT_EQ(d.paper->EditMode(), emLayerMask);
  const auto image = d.pixels();
  const auto mask = d.maskBytes();
  d.paper->SetInterpolateMode(simRaw);
  const sBox box = d.stroke({{30, 20, 1}, {60, 20, 1}});
  EXPECT_EQ(d.pixels(), image);
  const auto after = d.maskBytes();
  EXPECT_NE(after, mask);
  // Paper (45, 20) is mask pixel (48, 22); paper (45, 40) is far from the stroke.
  const int32_t mw = d.layer().GetLayerMask(0)->Width();
  EXPECT_EQ(after[size_t(22 * mw + 48)], 255);
  EXPECT_EQ(after[size_t(42 * mw + 48)], 0);
  EXPECT_TRUE(box.x <= 30 && box.x + box.w >= 60 && box.y <= 20 && box.y + box.h >= 20);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.maskBytes(), mask);
  EXPECT_EQ(d.pixels(), image);
}

// The player refuses a point that is not finite or lies a million pixels off: such a
// sample is dropped before it is drawn or recorded, and the stroke goes on past it.
TEST(PaperStroke, ASampleNoRecordingMayHoldIsNeitherDrawnNorRecorded) {
  Doc clean;
  const auto path = line(10, 30, 86, 30, 20);
  const sBox cleanBox = clean.stroke(path);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Pt bad : {Pt{nan, 30, 1}, Pt{2e6f, 30, 1}, Pt{50, 30, nan}}) {
    Doc d;
    auto withBad = path;
    withBad.insert(withBad.begin() + 10, bad);
    const uint32_t from = d.streamLength();
    const sBox box = d.stroke(withBad);
    EXPECT_EQ(d.pixels(), clean.pixels());
    EXPECT_EQ(box.x + box.w, cleanBox.x + cleanBox.w);
    EXPECT_FALSE(d.paper->UseFlowImage());
    const auto pts = recordedPoints(d.packets(from));
    ASSERT_EQ(pts.size(), path.size());
    for (const auto& p : pts) EXPECT_TRUE(std::isfinite(p.x) && std::fabs(p.x) < 1e6f);
  }
}

TEST(PaperStroke, PlaybackStrokeKeepsItsSeedAndRecordsNothing) {
  Doc d;
  d.paper->getStrokeMngr6()->SetJitterSeed(1234);
  const uint32_t from = d.streamLength();
  const auto before = d.pixels();
  d.stroke(line(10, 30, 80, 30, 10), false);
  EXPECT_EQ(d.paper->getStrokeMngr6()->JitterSeed(), 1234);
  EXPECT_EQ(d.streamLength(), from);
  EXPECT_NE(d.pixels(), before);
}

TEST(PaperStroke, AStrokeOnNoLayerIsNeitherDrawnNorRecorded) {
  Doc d;
  d.pen.SetDrawLayer(7);
  const uint32_t from = d.streamLength();
  const auto before = d.pixels();
  const sBox box = d.stroke(line(10, 30, 80, 30, 10));
  EXPECT_EQ(d.streamLength(), from);
  EXPECT_EQ(d.pixels(), before);
  EXPECT_EQ(box.w, 0);
  EXPECT_FALSE(d.paper->UseFlowImage());
}

TEST(PaperStroke, AStrokeBeginningOffThePaperIsStillRecorded) {
  Doc d;
  const uint32_t from = d.streamLength();
  TStrokePacket p{siBeginStroke, -500, -500, 1, 0};
  d.paper->eventStrokeBegin6(&d.pen, &p, true);
  sBox last{1, 1, 1, 1};
  d.paper->getLastUpdateBox(&d.pen, last);
  EXPECT_EQ(last.w * last.h, 0);
  EXPECT_TRUE(d.paper->UseFlowImage());
  sBox box{};
  d.paper->eventStrokeEnd6(&d.pen, box, true);
  EXPECT_EQ(recordedPoints(d.packets(from)).size(), 1u);
}

TEST(PaperStroke, PaintLevels) {
  Doc d;
  EXPECT_TRUE(d.paper->startPaintMode());  // a second start makes nothing new
  EXPECT_TRUE(d.paper->switchPaintLevel(PAINT_LEVEL_zV6));
  // Every older generation has its level; an unknown level is refused and changes nothing.
  for (ePaintLevel l : {PAINT_LEVEL_zV1, PAINT_LEVEL_zV2, PAINT_LEVEL_zV4, PAINT_LEVEL_zV5}) {
    EXPECT_TRUE(d.paper->switchPaintLevel(l)) << int(l);
    EXPECT_EQ(d.paper->getActPaintLevel(), l);
  }
  EXPECT_TRUE(d.paper->switchPaintLevel(PAINT_LEVEL_zV6));
  EXPECT_FALSE(d.paper->switchPaintLevel(ePaintLevel(5)));
  EXPECT_EQ(d.paper->getActPaintLevel(), PAINT_LEVEL_zV6);
}

TEST(PaperStroke, UndoGivesBackTheLayerByteForByte) {
  Doc d;
  d.brush(1, 14, 60);
  const auto path = line(5, 10, 90, 55, 30);
  const auto before = d.pixels();
  const int32_t events = d.paper->getEventRecorder()->getUndoCnt();
  d.paper->jitterSeeds().Init(9);
  d.stroke(path);
  const auto after = d.pixels();
  ASSERT_NE(after, before);
  EXPECT_EQ(d.paper->getEventRecorder()->getUndoCnt(), events + 1);

  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.pixels(), before);
  EXPECT_EQ(d.paper->getEventRecorder()->getUndoCnt(), events);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(d.pixels(), after);
  // After an undo the next stroke starts from the restored layer, not the stroke's flow.
  ASSERT_TRUE(d.undo());
  d.paper->jitterSeeds().Init(9);
  d.stroke(path);
  EXPECT_EQ(d.pixels(), after);
}

TEST(PaperStroke, AStrokeThatPaintedNothingIsUndoneOnItsOwn) {
  // Undo takes one event and one record together; a stroke off the paper must not
  // make the next undo take back the command before it.
  Doc d;
  d.paper->EventEditPC(0x336699, true);
  const auto before = d.pixels();
  const sBox box = d.stroke({{-400, -400, 1}, {-300, -420, 1}});
  EXPECT_EQ(box.w * box.h, 0);
  EXPECT_EQ(d.pixels(), before);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.paper->CanvasColor(), 0x336699u);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.paper->CanvasColor(), 0xFFFFFFu);
}

TEST(PaperStroke, MergesDuringTheStrokeShowItAndLeaveTheLayerAlone) {
  // The window's merge thread composes the paper between segments, reading the flow
  // in place of the layer being painted; the layer is written only at pen-up, and
  // exactly as without the merges.
  auto paint = [](bool merge) {
    Doc d;
    d.brush(1, 12, 50);
    d.paper->UpdateMergedImages(nullptr);
    d.paper->jitterSeeds().Init(21);
    const auto path = line(8, 12, 88, 50, 24);
    TStrokePacket p{siBeginStroke, path[0].x, path[0].y, 1, 0};
    d.paper->eventStrokeBegin6(&d.pen, &p, true);
    for (size_t i = 1; i < path.size(); ++i) {
      p = {uint8_t(i + 1 == path.size() ? siEndStroke : siStroking), path[i].x, path[i].y, 1, 0};
      d.paper->eventStrokeAdd6(&d.pen, &p, true);
      if (!merge) continue;
      sBox b{};
      d.paper->getLastUpdateBox(&d.pen, b);
      std::thread t([&] { d.paper->UpdateMergedImages(&b); });
      t.join();
    }
    if (merge) {
      // The paper shows the stroke while its layer does not hold it yet.
      int shown = 0, written = 0;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          shown += dark(d.paper->GetMergedImage(0)->pixel(x, y)->u32());
          written += dark(d.pixel(x, y));
        }
      EXPECT_GT(shown, 200);
      EXPECT_EQ(written, 0);
    }
    sBox box{};
    d.paper->eventStrokeEnd6(&d.pen, box, true);
    return d.pixels();
  };
  EXPECT_EQ(paint(false), paint(true));
}

TEST(PaperStroke, APencilWithTheGradientOnPaintsTheGradientsColours) {
  // Black to white from x = 0 to x = 64 (the paper's gradient before the user's is
  // known): at x the colour is floor(255 * x / 64), so the stroke's core along y = 30
  // shows that grey instead of the pen's black.
  Doc d;
  TBrushParam b = d.paper->getStrokeMngr6()->Parameter();
  b.mode = 0;
  b.diameter = 12;
  b.opacity = 100;
  b.diameterChange = 0;
  b.opacityChange = 0;
  d.paper->SetBrushParam(b);
  d.pen.switchGradation(true, true);
  d.paper->setGradation(TPoint{0, 0}, TPoint{64, 0});
  d.stroke(line(4, 30, 90, 30, 40));
  for (int32_t x : {16, 32, 48, 80}) {
    const uint32_t v = x >= 64 ? 255u : uint32_t(255 * x / 64);
    EXPECT_EQ(d.pixel(x, 30), 0xFF000000u | v << 16 | v << 8 | v) << x;
  }
  // Off the stroke the layer is untouched.
  EXPECT_EQ(d.pixel(40, 5), 0xFFFFFFFFu);
}

}  // namespace zvt_document_commands_PaperStroke_test

namespace zvt_document_commands_PaperStroke_test {

TEST(PaperStroke, TheOlderErasersFollowTheLayersTransparencyLockAsTheStrokeStarts) {
  // The pen takes the layer's lock as each stroke starts: a lock that an undo took away
  // no longer holds the eraser, and one that an undo gave back holds it, at every older
  // level whose eraser reads the pen's switch.
  struct Case {
    const char* name;
    std::vector<int> steps;  // 1 lock, 0 unlock, -1 undo
    bool erases;
  };
  const Case cases[] = {{"never locked", {}, true},
                        {"locked", {1}, false},
                        {"lock undone", {1, -1}, true},
                        {"unlock undone", {1, 0, -1}, false}};
  for (ePaintLevel level : {PAINT_LEVEL_zV2, PAINT_LEVEL_zV4, PAINT_LEVEL_zV5})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (level == PAINT_LEVEL_zV2 ? ", zV2" : level == PAINT_LEVEL_zV4 ? ", zV4" : ", zV5"));
      Doc d;
      ASSERT_TRUE(d.paper->switchPaintLevel(level));
      if (level != PAINT_LEVEL_zV2) {
        // The tool window's eraser records of that generation: a round 10-pixel tip at full
        // opacity, no pressure effects.
        SStrokeParam st{};
        st.opaque = 1000;
        st.spacing = 100;
        st.prsGamma = 100;
        SPenRenderAttr ra{};
        ASSERT_TRUE(SetRenderAttrOfMode(ra, level == PAINT_LEVEL_zV4 ? pmEraser4 : pmEraser5));
        SGradeMapParam g{255, 0, 0};
        d.paper->setOlderPens(st, SPenAttr{}, SPenParam{1000, 1000, 0, 1000}, ra, g);
      }
      d.pen.SetDrawMode(DM_ERASE);
      d.pen.SetPenWidth(10);
      d.pen.setOpaque(1.0f);
      for (int s : c.steps)
        ASSERT_TRUE(s < 0 ? d.undo() : d.paper->EventMultipleLayersMaskProtect({0}, s == 1, true));
      ASSERT_EQ(d.layer().MaskProtected(), !c.erases);
      TStrokePacket p{siBeginStroke, 10, 32, 1, 0};
      d.paper->eventStrokeBeginLive(&d.pen, &p, true);
      for (int x = 14; x <= 86; x += 4) {
        p = {siStroking, float(x), 32, 1, 0};
        d.paper->eventStrokeAddLive(&d.pen, &p, true);
      }
      sBox box{};
      d.paper->eventStrokeEndLive(&d.pen, box, true);
      EXPECT_EQ((d.pixel(48, 32) >> 24) < 128, c.erases) << std::hex << d.pixel(48, 32);
      EXPECT_EQ(d.pixel(48, 5) >> 24, 255u);
    }
}

}  // namespace zvt_document_commands_PaperStroke_test
