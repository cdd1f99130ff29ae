// Selection by colour range: the weight curve against hand-computed values, the
// rendering rules (order of adding and subtracting, partly transparent pixels, the
// current selection), and the document command: one undo step, one event, and the
// recording replayed into a new paper gives the same selection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../document/paperHash.h"
#include "document/Paper.h"
#include "pixels/ColorMath.h"
#include "pixels/mask2Mngr.h"
#include "playback/paperPlayback.h"
#include "selection/ColorMask.h"

namespace zvt_selection_ColorMask_test {

using namespace zv;

namespace {

SPicCol pick(uint32_t col, bool add, uint8_t range) {
  return SPicCol{col, uint8_t(add), range, 0};
}

// One row of pixels rendered against cols into a fresh output.
std::vector<uint8_t> renderRow(const std::vector<uint32_t>& px, const std::vector<SPicCol>& cols,
                               uint32_t* selected = nullptr) {
  TMTC src(int32_t(px.size()), 1);
  for (size_t i = 0; i < px.size(); ++i) *src.pixel(int32_t(i), 0) = sBGRA::fromU32(px[i]);
  TChannel out(int32_t(px.size()), 1);
  out.PixelFill(0);
  CColorMask cm;
  SColorMask prm;
  initColorMask(prm);
  cm.setParam(prm, &src, {0, 0}, nullptr, &out);
  EXPECT_TRUE(cm.Rendering(cols.data(), int32_t(cols.size())));
  if (selected) *selected = cm.SelectCount();
  return std::vector<uint8_t>(out.byteAt(0, 0), out.byteAt(0, 0) + px.size());
}

}  // namespace

TEST(ColorRange, WeightFallsLinearlyFromTheRangeToOneAndAHalfTimesIt) {
  // range 50: r2 = 5000; x = 1.5 - d / r2, trunc(x * 512) between 0.5 and 0.
  const struct {
    int32_t d, r2;
    uint8_t w;
  } cases[] = {{0, 5000, 255},    {5000, 5000, 255}, {5001, 5000, 255},  // x = 0.4998 * 512 = 255.9
               {6250, 5000, 128}, {7000, 5000, 51},  {7499, 5000, 0},    // 0.0002 * 512 = 0.1
               {7500, 5000, 0},   {90000, 5000, 0},  {0, 0, 255},       {1, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(+colorRangeWeight(c.d, c.r2), +c.w) << c.d << " / " << c.r2;
}

TEST(ColorRange, AddingAndSubtractingFollowTheListWithClampsAndTransparency) {
  const uint32_t red = 0xFFFF0000u, near = 0xFFFF0046u;  // blue 70: d = 4900, inside range 50
  const uint32_t edge = 0xFFFF0058u;                       // blue 88: d = 7744 > 7500 for range 50
  const uint32_t partial = 0xFFFF004Fu;                    // blue 79: d = 6241 -> weight 128
  // One added colour: full, partial, none.
  EXPECT_EQ(renderRow({red, near, partial, edge}, {pick(red, true, 50)}),
            (std::vector<uint8_t>{255, 255, 128, 0}));
  // Subtracting the same colour afterwards takes it all back; subtracting first and
  // adding afterwards leaves it, because 0 clamps before the add.
  EXPECT_EQ(renderRow({red, partial}, {pick(red, true, 50), pick(red, false, 50)}),
            (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(renderRow({red, partial}, {pick(red, false, 50), pick(red, true, 50)}),
            (std::vector<uint8_t>{255, 128}));
  // Two partial adds sum; 255 caps.
  EXPECT_EQ(renderRow({partial}, {pick(red, true, 50), pick(red, true, 50)}), (std::vector<uint8_t>{255}));
  // A half-transparent pixel raises a partial weight by v * (255 - A) / 255 (128 + 64 =
  // 192 for A = 127); a full weight stays; alpha 0 or 1 is never selected nor counted.
  uint32_t selected = 0;
  EXPECT_EQ(renderRow({0x7FFF004Fu, 0x7FFF0000u, 0x01FF0000u, 0x00FF0000u}, {pick(red, true, 50)}, &selected),
            (std::vector<uint8_t>{192, 255, 0, 0}));
  EXPECT_EQ(selected, 2u);
  // Range 1 still takes the exact colour (r2 = 2).
  EXPECT_EQ(renderRow({red, 0xFFFF0001u, 0xFFFF0002u}, {pick(red, true, 1)}), (std::vector<uint8_t>{255, 255, 0}));
}

TEST(ColorRange, ThePreviewKeepsTheAspectButNeverASideOfZero) {
  EXPECT_EQ(colorRangePreviewSize(400, 200), (sSize{192, 96}));
  EXPECT_EQ(colorRangePreviewSize(100, 300), (sSize{64, 192}));
  EXPECT_EQ(colorRangePreviewSize(192, 1), (sSize{192, 1}));
  EXPECT_EQ(colorRangePreviewSize(1000, 1), (sSize{192, 1}));  // 192:1 and beyond: clamped to 1
  EXPECT_EQ(colorRangePreviewSize(1, 5000), (sSize{1, 192}));
}

namespace {

// A 40 x 30 paper: left half red, right half blue, one grey column at x = 20.
struct PenHost : IPaperHost {
  mutable TStroke pen;
  TStroke* mainStroke() const override { return &pen; }
};

struct RangeDoc {
  PenHost host;
  TPaper p{&host, 64, 64};
  RangeDoc() {
    EXPECT_EQ(p.eventEditCreate("c", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    TStroke& pen = host.pen;
    pen.SetDrawColor(0xFFFF0000u);
    p.eventFillRect(p.FlowImage(), 0, TPointF{0, 0}, TPointF{19, 29}, true, true);
    pen.SetDrawColor(0xFF0000FFu);
    p.eventFillRect(p.FlowImage(), 0, TPointF{21, 0}, TPointF{39, 29}, true, true);
    pen.SetDrawColor(0xFF808080u);
    p.eventFillRect(p.FlowImage(), 0, TPointF{20, 0}, TPointF{20, 29}, true, true);
    p.makeMergedImage();
  }
  int32_t sel(int32_t x, int32_t y) {
    CMaskMngr* m = p.getMaskMngr();
    return m->getMaskValue(x, y, m->getCurIndex());
  }
};

std::vector<uint8_t> recordingBytes(TPaper& a) {
  CEventRecorder* rec = a.getEventRecorder();
  std::vector<uint8_t> b(size_t(rec->CurLength()));
  EXPECT_EQ(rec->readData(0, b.data(), rec->CurLength()), rec->CurLength());
  b.push_back(2);  // the end of the recording
  b.push_back(255);
  return b;
}

}  // namespace

TEST(ColorRange, TheCommandIsOneStepAndReplaysToTheSameSelection) {
  for (const bool vram : {false, true}) {
    SCOPED_TRACE(vram ? "visible picture" : "layer");
    RangeDoc d;
    const uint64_t before = zvtest::hashDoc(d.p);
    const int32_t undos = d.p.getUndoMngr()->getUndoCnt();
    const uint32_t events = d.p.getEventRecorder()->EventCount();
    SColorMask prm;
    initColorMask(prm);
    prm.isVRAM = vram;
    const std::vector<SPicCol> cols{pick(0xFFFF0000u, true, 50), pick(0xFF808080u, true, 10)};
    uint32_t selected = 0;
    ASSERT_TRUE(d.p.eventSelectColorRange(0, -1, cols, prm, true, &selected));
    EXPECT_EQ(selected, 21u * 30u);
    EXPECT_EQ(d.sel(5, 5), 255);
    EXPECT_EQ(d.sel(20, 5), 255);
    EXPECT_EQ(d.sel(30, 5), 0);
    EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), undos + 1);
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events + 1);
    const uint64_t after = zvtest::hashDoc(d.p);

    // Replayed into a new paper: the same document.
    const std::vector<uint8_t> rec = recordingBytes(d.p);
    TPaper q(&headlessPaperHost(), 64, 64);
    ASSERT_TRUE(CreateEventPlayer(q));
    CEventPlayer* pl = paperEventPlayer(q);
    pl->restart();
    pl->writeDataEx(rec.data(), int64_t(rec.size()));
    pl->setupPlayPos(uint32_t(rec.size()), d.p.getEventRecorder()->EventCount() + 1);
    ASSERT_EQ(+pl->startPlaying(), +ersOK);
    uint8_t s = epsContinue;
    for (int n = 0; s == epsContinue && n < 1000; ++n) s = pl->playEventSingle();
    ASSERT_EQ(+s, +epsEnd) << pl->faultText();
    EXPECT_EQ(zvtest::hashDoc(q), after);

    // Undo brings the old selection back, redo the new.
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), 0, r, ut));
    EXPECT_EQ(zvtest::hashDoc(d.p), before);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), 0, r, ut));
    EXPECT_EQ(zvtest::hashDoc(d.p), after);
  }
}

TEST(ColorRange, AnExistingSelectionLimitsItAndNoHitChangesNothing) {
  RangeDoc d;
  ASSERT_TRUE(d.p.eventSelectRect(d.p.FlowImage(), 0, TPointF{0, 0}, TPointF{9, 29}, matNew, true));
  SColorMask prm;
  initColorMask(prm);
  ASSERT_TRUE(d.p.eventSelectColorRange(0, -1, {pick(0xFFFF0000u, true, 50)}, prm, true));
  EXPECT_EQ(d.sel(5, 5), 255);
  EXPECT_EQ(d.sel(15, 5), 0);  // red, but outside the earlier selection
  // A colour found nowhere succeeds with no event, no undo step and the selection kept.
  const uint64_t h = zvtest::hashDoc(d.p);
  const int32_t undos = d.p.getUndoMngr()->getUndoCnt();
  const uint32_t events = d.p.getEventRecorder()->EventCount();
  uint32_t selected = 1;
  EXPECT_TRUE(d.p.eventSelectColorRange(0, -1, {pick(0xFF00FF00u, true, 20)}, prm, true, &selected));
  EXPECT_EQ(selected, 0u);
  EXPECT_EQ(zvtest::hashDoc(d.p), h);
  EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), undos);
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
}

}  // namespace zvt_selection_ColorMask_test
