// Strokes of the fourth and fifth generations painted live with recording on, saved
// as event files of the current and the older versions, and played into a new document:
// the played layer must equal the painted one byte for byte, in every render mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../document/paperEventDoc.h"
#include "brush/legacy/Stroke4.h"
#include "brush/legacy/Stroke5.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "playback/paperPlayback.h"
#include "pixels/channel.h"
#include "pixels/vch.h"

namespace zvt_playback_OlderStrokes_test {

using namespace zv;

namespace {

struct PenHost : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};

struct Mode {
  const char* name;
  uint8_t renderMode, renderType, subMode, shapeMode;
  uint32_t param1, param2;
};

constexpr int32_t kW = 80, kH = 60;

struct Live {
  TStroke pen;
  PenHost host;
  TPaper paper{&host, 64, 64};
  explicit Live(int32_t gen, const Mode& m) {
    host.pen = &pen;
    EXPECT_EQ(paper.eventEditCreate("older", paper.FlowImage(), kW, kH, kW, kH, 72, false, false), ST_OK);
    EXPECT_TRUE(paper.startPaintMode());
    EXPECT_TRUE(paper.switchPaintLevel(gen == 4 ? PAINT_LEVEL_zV4 : PAINT_LEVEL_zV5));
    pen.SetDrawLayer(paper.ActiveLayer());
    pen.setOpaque(0.8f);
    setMode(gen, m);
  }
  void setMode(int32_t gen, const Mode& m) {
    SPenRenderAttr ra{};
    ra.renderMode = m.renderMode;
    ra.renderType = m.renderType;
    ra.subRenderMode = m.subMode;
    ra.shapeMode = m.shapeMode;
    ra.param1 = m.param1;
    ra.param2 = m.param2;
    SStrokeParam sp = defaultStrokeParam();
    sp.enbPrsRadius = 1;
    sp.enbPrsOpaque = 1;
    sp.prsGamma = 150;
    sp.spacing = 150;
    if (gen == 4) {
      CStrokeMngr* mg = paper.strokeManager4();
      mg->setParam(sp);
      mg->render()->changePenParam({650, 700, 300, 300});
      mg->render()->changeGradeParam({GMAP_ROUNDTOP, 100, 50});
      mg->render()->changeRenderAttr(ra);
    } else {
      sp.smooth = 2;
      CStrokeMngr5* mg = paper.strokeManager5();
      mg->setParam(sp);
      mg->render()->changePenParam({650, 700, 300, 300});
      mg->render()->changeGradeParam({GMAP_CIRCLE, 100, 50});
      mg->render()->changeRenderAttr(ra);
    }
  }
  void stroke(int32_t gen, uint32_t colour, float y0, float y1) {
    pen.SetDrawColor(colour);
    auto add = [&](float x, float y, float p) {
      if (gen == 4)
        paper.eventStrokeAdd4(paper.FlowImage(), &pen, x, y, p, true);
      else
        paper.eventStrokeAdd5(paper.FlowImage(), &pen, x, y, p, true);
    };
    if (gen == 4)
      paper.eventStrokeBegin4(paper.FlowImage(), &pen, 6, y0, 0.2f, true);
    else
      paper.eventStrokeBegin5(paper.FlowImage(), &pen, 6, y0, 0.2f, true);
    for (int32_t k = 1; k <= 12; ++k) add(6.0f + 5.5f * float(k), y0 + (y1 - y0) * float(k) / 12.0f, 0.2f + 0.06f * float(k));
    add(72, y1, 0.0f);
    sBox box{};
    if (gen == 4)
      paper.eventStrokeEnd4(paper.FlowImage(), &pen, box, true);
    else
      paper.eventStrokeEnd5(paper.FlowImage(), &pen, box, true);
  }
};

std::vector<uint32_t> layerPixels(TPaper& p) {
  const CLayerData* ld = p.getLayerData(0);
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) v.push_back(const_cast<CLayerData*>(ld)->GetImage(0)->getColor(x, y));
  return v;
}

std::vector<uint32_t> replay(const std::string& path) {
  TStroke pen;
  PenHost host;
  host.pen = &pen;
  TPaper paper(&host, 64, 64);
  EXPECT_EQ(StartEventPlaying(paper, path), +ersOK);
  TPlaybackDriver drive(paper);
  uint8_t s = epsContinue;
  for (int32_t n = 0; n < 100000 && (s == epsContinue || s == epsWait); ++n) s = drive.step();
  EXPECT_EQ(+s, +epsEnd) << paperEventPlayer(paper)->faultText();
  return layerPixels(paper);
}

TEST(OlderStrokes, LiveAndReplayedStrokesAreByteIdenticalInEveryModeAndVersion) {
  const Mode modes4[] = {
      {"standard", PRMODE_Std, 0, 0, 0, 0, 0},
      {"standard per dab", PRMODE_Std, 0, 0, 1, 0, 0},
      {"pencil", PRMODE_Std, 1, 0, 0, 0, 0},
      {"watercolour", PRMODE_WC, 0, 0, 0, 40 | (60u << 16), 3},
      {"blur", PRMODE_Blur, 0, 0, 0, 80, 0},
      {"erase", PRMODE_Erase, 0, 0, 0, 0, 0},
      {"burn", PRMODE_GammaL, 0, 0, 0, 100, 0},
      {"dodge", PRMODE_GammaL, 0, 1, 0, 100, 0},
  };
  const Mode modes5[] = {
      {"standard", PRMODE_Std, 0, 0, 0, 0, 0},
      {"pencil", PRMODE_Std, 1, 0, 0, 0, 0},
      {"watercolour", PRMODE_WC, 0, 0, 0, 40 | (60u << 16), 3},
      {"erase", PRMODE_Erase, 0, 0, 0, 0, 0},
  };
  const std::string dir = ::testing::TempDir();
  for (int32_t gen : {4, 5}) {
    const Mode* first = gen == 4 ? modes4 : modes5;
    const size_t count = gen == 4 ? std::size(modes4) : std::size(modes5);
    for (size_t i = 0; i < count; ++i) {
      const Mode& m = first[i];
      for (int32_t version : {-1, gen == 4 ? 32 : 48}) {
        // A plain stroke first, so that blur, erase and the gammas have something to act on.
        Live live(gen, Mode{"", PRMODE_Std, 0, 0, 0, 0, 0});
        // Recordings before file version 34 were painted with a watercolour that
        // ignored the pressure-to-opacity switch; they replay that way.
        if (gen == 4) live.paper.SetInfluenceOpaqueStroke4(version == -1 || version > 33);
        live.stroke(gen, 0xFF2050C0u, 15, 45);
        const std::vector<uint32_t> before = layerPixels(live.paper);
        live.setMode(gen, m);
        live.stroke(gen, 0xFFC04020u, 45, 15);
        const std::vector<uint32_t> painted = layerPixels(live.paper);
        ASSERT_NE(painted, before) << gen << " " << m.name;
        const std::string path = dir + "older" + std::to_string(gen) + "_" + std::to_string(i) + "_" +
                                 std::to_string(version) + ".ze6";
        zvtest::PaperEventDoc doc(live.paper);
        ASSERT_TRUE(SaveEventFile(path, doc, false, -1, version));
        EXPECT_EQ(replay(path), painted) << gen << " " << m.name << " version " << version;
        std::remove(path.c_str());
      }
    }
  }
}

// The pen's colour reaches a replay through two records, the pen attributes and the
// brush colour, and the later one wins. A fill writes both, the brush's (another colour)
// last; the stroke after it must still replay in the pen's colour.
TEST(OlderStrokes, AStrokeAfterAFillReplaysInThePensColour) {
  const std::string dir = ::testing::TempDir();
  for (int32_t gen : {4, 5}) {
    Live live(gen, Mode{"standard", PRMODE_Std, 0, 0, 0, 0, 0});
    const uint32_t pen = 0xFFD6BFE2u;
    live.pen.SetDrawColor(pen & 0xFFFFFFu);  // the pen alone: the brush stays black
    ASSERT_TRUE(live.paper.eventFillAll(live.paper.FlowImage(), 0, 0xFFBAB167u, true, true));
    live.stroke(gen, pen, 15, 45);
    const std::vector<uint32_t> painted = layerPixels(live.paper);
    const std::string path = dir + "fill_then_" + std::to_string(gen) + ".ze6";
    zvtest::PaperEventDoc doc(live.paper);
    ASSERT_TRUE(SaveEventFile(path, doc, false, -1, -1));
    EXPECT_EQ(replay(path), painted) << gen;
    std::remove(path.c_str());
  }
}

// Image nibs: the nib's zoom follows the pressure-driven radius dab by dab and is back at
// its start when the stroke ends; the recording carries the picture, and the replay draws
// the same bytes.
TEST(OlderStrokes, ImageNibStrokesReplayByteIdentical) {
  const Mode modes[] = {
      {"standard", PRMODE_Std, 0, 0, 0, 0, 0},
      {"pencil", PRMODE_Std, 1, 0, 0, 0, 0},
      {"watercolour", PRMODE_WC, 0, 0, 0, 40 | (60u << 16), 3},
  };
  const std::string dir = ::testing::TempDir();
  for (int32_t gen : {4, 5})
    for (const Mode& m : modes) {
      Live live(gen, m);
      // A ring 8 pixels wide: solid (0) between radii 2 and 3.6 of its centre.
      auto ch = std::make_unique<TChannel>(8, 8);
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
          const float d = std::hypot(float(x) - 3.5f, float(y) - 3.5f);
          *ch->byteAt(x, y) = d >= 2.0f && d <= 3.6f ? 0 : 255;
        }
      CPenShapeObj nib;
      nib.setData(nullptr, nullptr, nullptr);
      ASSERT_TRUE(nib.attachImage(std::move(ch), true));
      const SPenParam pp{nib.getZoomRate() * 100, 700, 300, 300};  // flatness and angle as the pen's
      nib.setDataOnly(nullptr, &pp, nullptr);
      live.paper.setOlderPenShapeObj(&nib);
      const std::vector<uint32_t> before = layerPixels(live.paper);
      live.stroke(gen, 0xFF2050C0u, 15, 45);
      const std::vector<uint32_t> withNib = layerPixels(live.paper);
      ASSERT_NE(withNib, before) << gen << " " << m.name;
      EXPECT_EQ(nib.getZoomRate(), 100) << gen << " " << m.name;
      // Back to the standard tip: the replay must leave the picture too.
      live.paper.setOlderPenShapeObj(nullptr);
      live.stroke(gen, 0xFF30A040u, 45, 15);
      const std::vector<uint32_t> painted = layerPixels(live.paper);
      ASSERT_NE(painted, withNib) << gen << " " << m.name;
      const std::string path = dir + "nib" + std::to_string(gen) + m.name + ".ze6";
      zvtest::PaperEventDoc doc(live.paper);
      ASSERT_TRUE(SaveEventFile(path, doc, false, -1, -1));
      EXPECT_EQ(replay(path), painted) << gen << " " << m.name;
      std::remove(path.c_str());
    }
}

// A figure (a shape stroke: raw points, no pressure) at the fourth and fifth levels, then a
// plain stroke: the replay draws the shape at its own level, raw as the window drew it
// (uncorrected, unsmoothed and linear), and the stroke after it smoothed again.
TEST(OlderStrokes, AFigureReplaysAtItsLevelAsTheWindowDrewIt) {
  const std::string dir = ::testing::TempDir();
  for (int32_t gen : {4, 5}) {
    Live live(gen, Mode{"standard", PRMODE_Std, 0, 0, 0, 0, 0});
    live.pen.setRawPointMode(true);
    live.pen.setDrawShapeMode(true);
    live.paper.beginOlderFigure();
    live.stroke(gen, 0xFF2050C0u, 10, 50);
    live.paper.endOlderFigure();
    live.pen.setRawPointMode(false);
    live.pen.setDrawShapeMode(false);
    const std::vector<uint32_t> figure = layerPixels(live.paper);
    live.stroke(gen, 0xFFC04020u, 50, 10);
    const std::vector<uint32_t> painted = layerPixels(live.paper);
    ASSERT_NE(painted, figure) << gen;
    const std::string path = dir + "figure" + std::to_string(gen) + ".ze6";
    zvtest::PaperEventDoc doc(live.paper);
    ASSERT_TRUE(SaveEventFile(path, doc, false, -1, -1));
    EXPECT_EQ(replay(path), painted) << gen;
    std::remove(path.c_str());
  }
}

// Undo of an older stroke gives back the layer byte for byte, redo the stroke; a recording
// saved after the undo replays to the undone state.
TEST(OlderStrokes, UndoAndRedoAreExactAndReplayFollowsThem) {
  const std::string dir = ::testing::TempDir();
  for (int32_t gen : {4, 5}) {
    Live live(gen, Mode{"", PRMODE_WC, 0, 0, 0, 40 | (60u << 16), 3});
    live.stroke(gen, 0xFF2050C0u, 15, 45);
    const std::vector<uint32_t> one = layerPixels(live.paper);
    live.stroke(gen, 0xFFC04020u, 45, 15);
    const std::vector<uint32_t> two = layerPixels(live.paper);
    ASSERT_NE(one, two) << gen;
    sRect r{};
    udUpdateType ut = 0;
    ASSERT_TRUE(live.paper.eventLayerUndo(live.paper.FlowImage(), 0, r, ut)) << gen;
    EXPECT_EQ(layerPixels(live.paper), one) << gen;
    ASSERT_TRUE(live.paper.eventLayerRedo(live.paper.FlowImage(), 0, r, ut)) << gen;
    EXPECT_EQ(layerPixels(live.paper), two) << gen;
    ASSERT_TRUE(live.paper.eventLayerUndo(live.paper.FlowImage(), 0, r, ut)) << gen;
    const std::string path = dir + "undo" + std::to_string(gen) + ".ze6";
    zvtest::PaperEventDoc doc(live.paper);
    ASSERT_TRUE(SaveEventFile(path, doc, false, -1, -1));
    EXPECT_EQ(replay(path), one) << gen;
    std::remove(path.c_str());
  }
}

// While a mask larger than the paper is edited, samples move by the mask's view
// position, as the sixth generation moves them: paper (45, 20) is mask pixel (48, 30).
TEST(OlderStrokes, MaskEditingShiftsSamplesByTheMasksViewPosition) {
  for (int32_t gen : {4, 5}) {
    Live live(gen, Mode{"pencil", PRMODE_Std, 1, 0, 0, 0, 0});
    live.pen.setOpaque(1.0f);
    CLayerData& ld = *live.paper.getActiveLayerData();
    ASSERT_TRUE(ld.CreateLayerMask(lmHide));
    ld.writeMaskViewPos({3, 10});
    live.paper.EventLayerActive(live.paper.FlowImage(), live.paper.ActiveLayer(), emLayerMask);
    SStrokeParam sp = defaultStrokeParam();
    sp.smooth = 0;
    sp.interpolateType = iptLinear;
    if (gen == 4) {
      live.paper.strokeManager4()->setParam(sp);
      live.paper.strokeManager4()->render()->changePenParam({200, 1000, 0, 1000});
      live.paper.eventStrokeBegin4(live.paper.FlowImage(), &live.pen, 30, 20, 1, true);
      live.paper.eventStrokeAdd4(live.paper.FlowImage(), &live.pen, 45, 20, 1, true);
      live.paper.eventStrokeAdd4(live.paper.FlowImage(), &live.pen, 60, 20, 1, true);
    } else {
      live.paper.strokeManager5()->setParam(sp);
      live.paper.strokeManager5()->render()->changePenParam({200, 1000, 0, 1000});
      live.paper.eventStrokeBegin5(live.paper.FlowImage(), &live.pen, 30, 20, 1, true);
      live.paper.eventStrokeAdd5(live.paper.FlowImage(), &live.pen, 60, 20, 1, true);
    }
    sBox box{};
    if (gen == 4)
      live.paper.eventStrokeEnd4(live.paper.FlowImage(), &live.pen, box, true);
    else
      live.paper.eventStrokeEnd5(live.paper.FlowImage(), &live.pen, box, true);
    CBlockVCH* m = ld.GetLayerMask(0);
    EXPECT_GT(m->PixelGet(48, 30), 0u) << gen;
    EXPECT_EQ(m->PixelGet(48, 20), 0u) << gen;
    EXPECT_TRUE(box.x <= 31 && box.x + box.w >= 52 && box.y <= 20 && box.y + box.h >= 20) << gen;
  }
}

// The window hands its samples to the generation of the paper's level, the one the
// recording names: the live stroke replays to the same bytes at every level.
TEST(OlderStrokes, TheWindowsHandOverFollowsThePaintLevel) {
  const struct {
    ePaintLevel level;
    int32_t gen;  // the generation whose manager must have put the dabs (0: none of 4, 5)
  } cases[] = {{PAINT_LEVEL_zV2, 0}, {PAINT_LEVEL_zV4, 4}, {PAINT_LEVEL_zV5, 5}, {PAINT_LEVEL_zV6, 0}};
  const std::string dir = ::testing::TempDir();
  for (const auto& c : cases) {
    Live live(c.gen == 5 ? 5 : 4, Mode{"standard", PRMODE_Std, 0, 0, 0, 0, 0});
    ASSERT_TRUE(live.paper.switchPaintLevel(c.level));
    live.pen.SetVersionID(2);
    live.pen.SetPenWidth(6);
    const std::vector<uint32_t> before = layerPixels(live.paper);
    TStrokePacket p{siBeginStroke, 10, 10, 0.5f, 0};
    live.paper.eventStrokeBeginLive(&live.pen, &p, true);
    for (float x : {20.0f, 30.0f, 40.0f, 50.0f}) {
      p = {siStroking, x, 10 + x / 3, 0.8f, 0};
      live.paper.eventStrokeAddLive(&live.pen, &p, true);
    }
    p = {siEndStroke, 55, 30, 0.0f, 0};
    live.paper.eventStrokeAddLive(&live.pen, &p, true);
    sBox box{};
    live.paper.eventStrokeEndLive(&live.pen, box, true);
    EXPECT_EQ(live.paper.strokeManager4()->penPutCount() > 0, c.gen == 4) << int(c.level);
    EXPECT_EQ(live.paper.strokeManager5()->penPutCount() > 0, c.gen == 5) << int(c.level);
    if (c.level == PAINT_LEVEL_zV6) continue;  // the sixth generation's brush is not set up here
    EXPECT_GT(box.w, 0) << int(c.level);
    const std::vector<uint32_t> painted = layerPixels(live.paper);
    ASSERT_NE(painted, before) << int(c.level);
    const std::string path = dir + "handover" + std::to_string(int(c.level)) + ".ze6";
    zvtest::PaperEventDoc doc(live.paper);
    ASSERT_TRUE(SaveEventFile(path, doc, false, -1, -1));
    EXPECT_EQ(replay(path), painted) << int(c.level);
    std::remove(path.c_str());
  }
}

// A sample a recording may not hold (not finite, or a million pixels off any paper) is
// dropped by every generation's live path before it is painted or recorded: the stroke
// paints and records as if the pen had never sent it, and its recording plays to its end.
TEST(OlderStrokes, SamplesNoRecordingMayHoldAreNeitherPaintedNorRecorded) {
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    const char* name;
    float x, y, p;
  } bad[] = {{"2,000,000 px off", 2000000, 20, 0.8f},
             {"far above", 30, -3e9f, 0.8f},
             {"NaN x", nan, 20, 0.8f},
             {"infinite pressure", 30, 20, inf}};
  const std::string dir = ::testing::TempDir();
  for (const ePaintLevel level : {PAINT_LEVEL_zV2, PAINT_LEVEL_zV4, PAINT_LEVEL_zV5, PAINT_LEVEL_zV6}) {
    for (const auto& b : bad) {
      SCOPED_TRACE(std::string(b.name) + " at level " + std::to_string(int(level)));
      auto paint = [&](bool withBad, const std::string& path) {
        auto live = std::make_unique<Live>(level == PAINT_LEVEL_zV5 ? 5 : 4,
                                           Mode{"standard", PRMODE_Std, 0, 0, 0, 0, 0});
        EXPECT_TRUE(live->paper.switchPaintLevel(level));
        live->pen.SetVersionID(2);
        live->pen.SetPenWidth(6);
        TStrokePacket p{siBeginStroke, 10, 10, 0.5f, 0};
        live->paper.eventStrokeBeginLive(&live->pen, &p, true);
        for (float x : {20.0f, 30.0f, 40.0f, 50.0f}) {
          p = {siStroking, x, 10 + x / 3, 0.8f, 0};
          live->paper.eventStrokeAddLive(&live->pen, &p, true);
          if (withBad && x == 30.0f) {
            p = {siStroking, b.x, b.y, b.p, 0};
            live->paper.eventStrokeAddLive(&live->pen, &p, true);
          }
        }
        p = {siEndStroke, 55, 30, 0.0f, 0};
        live->paper.eventStrokeAddLive(&live->pen, &p, true);
        sBox box{};
        live->paper.eventStrokeEndLive(&live->pen, box, true);
        zvtest::PaperEventDoc doc(live->paper);
        EXPECT_TRUE(SaveEventFile(path, doc, false, -1, -1));
        return std::make_pair(layerPixels(live->paper), live->paper.getEventRecorder()->DataLength());
      };
      const std::string path = dir + "refused_sample.ze6", cleanPath = dir + "clean_sample.ze6";
      const auto withBad = paint(true, path);
      const auto clean = paint(false, cleanPath);
      EXPECT_EQ(withBad.first, clean.first);
      EXPECT_EQ(withBad.second, clean.second);
      EXPECT_EQ(replay(path), withBad.first);
      std::remove(path.c_str());
      std::remove(cleanPath.c_str());
    }
  }
}

}  // namespace

// ---- the level-zV2 pen ------------------------------------------------------------------

namespace {

struct Live2 {
  TStroke pen;
  PenHost host;
  TPaper paper{&host, 64, 64};
  Live2() {
    host.pen = &pen;
    EXPECT_EQ(paper.eventEditCreate("classic", paper.FlowImage(), kW, kH, kW, kH, 72, false, false), ST_OK);
    EXPECT_TRUE(paper.startPaintMode());
    EXPECT_TRUE(paper.switchPaintLevel(PAINT_LEVEL_zV2));
    pen.SetDrawLayer(paper.ActiveLayer());
    pen.SetVersionID(2);
    pen.setOpaque(0.8f);
    pen.SetPenWidth(6);
    pen.SetPenMin(30);
    pen.SetPenIfSize(true);
    pen.SetPenIfTrans(true);
    pen.SetPenEffect(60);
    pen.SetPenEnv(40);
    pen.SetPenSpeed(3);
  }
  void stroke(TDrawMode mode, uint32_t colour, float y0, float y1) {
    pen.SetDrawMode(mode);
    pen.SetDrawColor(colour);
    paper.eventStrokeBegin2(paper.FlowImage(), &pen, 6, y0, 0.3f, true);
    for (int32_t k = 1; k <= 12; ++k)
      paper.EventStrokeAdd2(paper.FlowImage(), &pen, 6.0f + 5.5f * float(k), y0 + (y1 - y0) * float(k) / 12.0f,
                            0.3f + 0.05f * float(k), true);
    sBox box{};
    paper.EventStrokeEnd(paper.FlowImage(), &pen, box, true);
  }
};

}  // namespace

TEST(OlderStrokes, LevelTwoStrokesReplayByteIdenticalInEveryDrawMode) {
  const std::string dir = ::testing::TempDir();
  for (int32_t mode = DM_PEN; mode <= DM_LIGHTEN; ++mode) {
    Live2 live;
    // Something under the stroke for the blurs, the eraser, the rub pen and the curves.
    live.stroke(DM_PEN, 0xFF2050C0u, 15, 45);
    const std::vector<uint32_t> before = layerPixels(live.paper);
    live.stroke(TDrawMode(mode), 0xFFC04020u, 45, 15);
    const std::vector<uint32_t> painted = layerPixels(live.paper);
    // The blur of the composite has no dab at this level: it paints nothing.
    if (mode != DM_PEN && mode != DM_BLUR2) {
      EXPECT_NE(painted, before) << "mode " << mode;
    }
    const std::string path = dir + "classic_" + std::to_string(mode) + ".ze6";
    zvtest::PaperEventDoc doc(live.paper);
    ASSERT_TRUE(SaveEventFile(path, doc, false, -1, -1));
    EXPECT_EQ(replay(path), painted) << "mode " << mode;
    std::remove(path.c_str());
  }
}

// The window's pen is made as version 0, whose size floor is the draw mode's own (a
// third for watercolour, the whole width for blur and erase); the recording names a
// level-2 stroke version 2, whose floor is the pen's minimum. The live stroke must paint
// by the version it is recorded as, with pressure below 1 changing the size.
TEST(OlderStrokes, LevelTwoStrokesOfAVersionZeroPenPaintAsTheyReplay) {
  const std::string dir = ::testing::TempDir();
  for (TDrawMode mode : {DM_WC, DM_BLUR, DM_ERASE}) {
    Live2 live;
    live.stroke(DM_PEN, 0xFF2050C0u, 15, 45);
    live.pen.SetVersionID(0);
    live.pen.SetPenWidth(9);
    live.stroke(mode, 0xFFC04020u, 45, 15);
    const std::vector<uint32_t> painted = layerPixels(live.paper);
    const std::string path = dir + "classic_v0_" + std::to_string(mode) + ".ze6";
    zvtest::PaperEventDoc doc(live.paper);
    ASSERT_TRUE(SaveEventFile(path, doc, false, -1, -1));
    EXPECT_EQ(replay(path), painted) << "mode " << int(mode);
    std::remove(path.c_str());
  }
}

// The walker takes one step per major-axis pixel, twice as many half steps when the
// radius falls below the mode's floor (2 for the pen, 3 for the eraser), and none
// between two equal samples.
TEST(OlderStrokes, LevelTwoWalkerCountsItsSteps) {
  struct Case {
    TDrawMode mode;
    float width;
    int32_t steps;  // for a 10-pixel segment
  };
  const Case cases[] = {{DM_PEN, 10, 10}, {DM_PEN, 1, 20}, {DM_ERASE, 2, 20}, {DM_ERASE, 4, 10}, {DM_AIRBRUSH, 1, 10}};
  for (const Case& c : cases) {
    Live2 live;
    live.pen.SetPenIfSize(false);
    live.pen.setRawPointMode(true);  // the walker then walks between the samples as given
    live.pen.SetDrawMode(c.mode);
    live.pen.SetPenWidth(c.width);
    live.paper.eventStrokeBegin2(live.paper.FlowImage(), &live.pen, 20, 20, 1, false);
    live.paper.EventStrokeAdd2(live.paper.FlowImage(), &live.pen, 20, 20, 1, false);
    const int32_t start = live.pen.PenCount();
    live.paper.EventStrokeAdd2(live.paper.FlowImage(), &live.pen, 20, 20, 1, false);
    EXPECT_EQ(live.pen.PenCount(), start) << "equal samples walk nowhere";
    live.paper.EventStrokeAdd2(live.paper.FlowImage(), &live.pen, 30, 24, 1, false);
    EXPECT_EQ(live.pen.PenCount(), start) << "the walk lags one sample behind";
    live.paper.EventStrokeAdd2(live.paper.FlowImage(), &live.pen, 30, 24, 1, false);
    EXPECT_EQ(live.pen.PenCount() - start, c.steps) << c.mode << " width " << c.width;
    sBox box{};
    live.paper.EventStrokeEnd(live.paper.FlowImage(), &live.pen, box, false);
  }
}

}  // namespace zvt_playback_OlderStrokes_test
