// The paper's gradation: fixed-point end points, the colour group in force while a
// recording plays, and the conversions between paper and layer coordinates.
#include <gtest/gtest.h>

#include "document/Paper.h"
#include "platform/Status.h"

namespace zvt_document_commands_PaperGradation_test {

using namespace zv;

namespace {

class CTestHost : public IPaperHost {
 public:
  bool playing = false;
  bool isEventPlaying() const override { return playing; }
};

CColorSlotGroup solid(uint32_t c) {
  CColorSlotGroup g(4);
  g.setColor(0, c, 255, 1);
  g.setColor(1, c, 255, 1);
  g.refresh();
  return g;
}

}  // namespace

TEST(PaperGradation, EndPointsAreSixteenSixteen) {
  TPaper p(nullptr, 64, 64);
  TPoint a, b;
  p.setGradation(TPoint{1, 2}, TPoint{-3, 4});
  p.getGradationFX(a, b);
  EXPECT_EQ(a, (TPoint{65536, 131072}));
  EXPECT_EQ(b, (TPoint{-3 * 65536, 4 * 65536}));
  p.setGradation(TPointF{0.5f, 0.25f}, TPointF{1e20f, -1e20f});
  p.getGradationFX(a, b);
  EXPECT_EQ(a, (TPoint{32768, 16384}));
  EXPECT_EQ(b, (TPoint{INT32_MAX, INT32_MIN}));  // pinned, not undefined
}

TEST(PaperGradation, CreationLaysTheGradientAcrossThePaper) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
  TPoint a, b;
  p.getGradationFX(a, b);
  EXPECT_EQ(a, (TPoint{0, 0}));
  EXPECT_EQ(b, (TPoint{40 << 16, 0}));
  // Black to white by default: the middle of the paper is grey.
  EXPECT_EQ(p.calcGradColor({20, 5}), 0xFF7F7F7Fu);
}

TEST(PaperGradation, PlaybackTakesTheRecordedColours) {
  CTestHost host;
  TPaper p(&host, 64, 64);
  CColorSlotGroup user = solid(0xFF0000FFu), played = solid(0xFF00FF00u);
  p.setGradColorGroups(&user, &played);
  ASSERT_TRUE(p.setGradType(gtLinear, gmNormal, grTimes, 1));
  EXPECT_EQ(p.calcGradColor({0, 0}), 0xFF0000FFu);
  host.playing = true;
  ASSERT_TRUE(p.setGradType(gtLinear, gmNormal, grTimes, 1));
  EXPECT_EQ(p.calcGradColor({0, 0}), 0xFF00FF00u);
  // Out-of-range attributes change nothing.
  SGradAttr bad{0, 5, 0, 0, 1};
  EXPECT_FALSE(p.dispatchGradType(bad));
  SGradAttr got;
  p.getGradType(got);
  EXPECT_EQ(got.gradType, gtLinear);
  p.setGradColorGroups(nullptr, nullptr);
}

TEST(PaperGradation, LayerAndMaskPositions) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 40, 30, 60, 50, 72, false, false), ST_OK);
  p.getLayerData(0)->ViewPos = {5, 7};
  TPoint q{10, 10};
  p.PaperPosToLayerPos(0, q);
  EXPECT_EQ(q, (TPoint{15, 17}));
  q = {10, 10};
  float x = 1.5f, y = 2;
  p.PaperPosToLayerPos(0, x, y);
  EXPECT_FLOAT_EQ(x, 6.5f);
  EXPECT_FLOAT_EQ(y, 9);
  p.PaperPosToLayerPos(7, q);  // no such layer: unchanged
  EXPECT_EQ(q, (TPoint{10, 10}));
}

}  // namespace zvt_document_commands_PaperGradation_test
