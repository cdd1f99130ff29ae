// The fill command's gradient form: what it paints (worked out by hand from the
// gradient's formulas), and that do, undo and redo give back the exact documents.
#include <gtest/gtest.h>

#include <memory>

#include "document/Paper.h"
#include "document/undo/undoData.h"
#include "paperHash.h"

namespace zvt_document_PaperGradientFill_test {

using namespace zv;
using zvtest::hashDoc;

namespace {

// An 80 x 8 paper with a background and a clear layer above it (the active one).
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  Doc() {
    p.changePaperSize(p.FlowImage(), 80, 8);
    CLayerMngr& L = *p.getLayerMngr();
    L.insertLayer(0, 80, 8, LM_STD, false, 255, true);
    L.insertLayer(1, 80, 8, LM_STD, false, 255, true);
    L.getLayer(0)->imageTC->FillAll(0xFF204060u);
    L.getLayer(1)->imageTC->FillAll(0x00000000u);
    for (int i = 0; i < 2; ++i) {
      L.getLayer(i)->updateMipmapCaches(true);
      L.getLayer(i)->updatePreview();
    }
    L.setCurIndex(1);
  }
};

}  // namespace

TEST(PaperGradientFill, LinearBlackToWhiteMatchesTheFormula) {
  Doc d;
  // (0, 0) to (64, 0): position x / 64, exact in floats; black to white (the paper's
  // gradient before the user's is known) mixes to 0 + floor(255 * t / 65536) with
  // t = x / 64 * 65536, so grey floor(255 * x / 64), white from x = 64 on.
  ASSERT_TRUE(d.p.eventLayerGradation(d.p.FlowImage(), 1, {0, 0}, {64, 0}, false, true));
  const CLayerData& l = *d.p.getLayerData(1);
  for (int32_t y : {0, 7})
    for (int32_t x = 0; x < 80; ++x) {
      const uint32_t v = x >= 64 ? 255u : uint32_t(255 * x / 64);
      ASSERT_EQ(l.imageTC->getColor(x, y), 0xFF000000u | v << 16 | v << 8 | v) << x << "," << y;
    }
  // Only setting the points paints nothing.
  Doc e;
  const uint64_t before = hashDoc(e.p);
  ASSERT_TRUE(e.p.eventLayerGradation(e.p.FlowImage(), 1, {0, 0}, {64, 0}, true, true));
  EXPECT_EQ(hashDoc(e.p), before);
  EXPECT_EQ(e.p.getUndoMngr()->getUndoCnt(), 0);
  // ... but the points become the paper's gradation, which the pencil's gradient reads.
  TPoint a, b;
  ASSERT_TRUE(e.p.eventLayerGradation(e.p.FlowImage(), 1, {10, 2}, {50, 6}, true, true));
  e.p.getGradationFX(a, b);
  EXPECT_EQ(a, (TPoint{10 * 65536, 2 * 65536}));
  EXPECT_EQ(b, (TPoint{50 * 65536, 6 * 65536}));
}

TEST(PaperGradientFill, OpacityAndTheUsersStopsApply) {
  Doc d;
  CColorSlotGroup red(4);
  red.setColor(0, 0xFF0000FFu, 255, 65536);  // red, then red at opacity 0
  red.setColor(1, 0xFF0000FFu, 0, 65536);
  ASSERT_TRUE(red.refresh());
  d.p.setGradColorGroups(&red, nullptr);
  ASSERT_TRUE(d.p.eventLayerGradation(d.p.FlowImage(), 1, {0, 0}, {64, 0}, false, true));
  const CLayerData& l = *d.p.getLayerData(1);
  // Opacity 255 + floor(-255 * x / 64) at x: the clear layer takes red at that alpha.
  for (int32_t x : {0, 16, 32, 63}) {
    const uint32_t a = uint32_t(255 + ((-255 * x * 1024) >> 16));
    EXPECT_EQ(l.imageTC->getColor(x, 3), a << 24 | 0xFF0000u) << x;
  }
  EXPECT_EQ(l.imageTC->getColor(70, 3) >> 24, 0u);
}

TEST(PaperGradientFill, DoUndoRedoRestoresExactStates) {
  Doc d;
  const uint64_t before = hashDoc(d.p);
  const uint32_t events = d.p.getEventRecorder()->EventCount();
  ASSERT_TRUE(d.p.eventLayerGradation(d.p.FlowImage(), 1, {10, 2}, {50, 6}, false, true));
  const uint64_t after = hashDoc(d.p);
  EXPECT_NE(after, before);
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events + 1);
  ASSERT_EQ(d.p.getUndoMngr()->getUndoCnt(), 1);
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(hashDoc(d.p), before);
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
  ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
  EXPECT_EQ(hashDoc(d.p), after);
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events + 1);
  // A layer that does not exist: nothing changes, nothing is recorded.
  EXPECT_FALSE(d.p.eventLayerGradation(d.p.FlowImage(), 9, {0, 0}, {64, 0}, false, true));
  EXPECT_EQ(hashDoc(d.p), after);
  EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), 1);
}

}  // namespace zvt_document_PaperGradientFill_test
