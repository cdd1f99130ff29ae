// The colour, gradient and tone previews and the sample path of the brush preview.
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "brush/Tone.h"
#include "ui/PresetPreview.h"

using namespace zv;

namespace {
struct PreviewTest : zvtest::QtFixture {};
}  // namespace

TEST(SampleStroke, OneSinePeriodWithPressureUpToTheMiddle) {
  // W 100, H 40, margin 10: y = 20 - 5 sin(2 pi (x - 10) / 80).
  const TSampleStrokePoint a = SampleStrokePoint(10, 100, 40, 10);
  EXPECT_FLOAT_EQ(a.y, 20);
  EXPECT_FLOAT_EQ(a.pressure, 0);
  EXPECT_NEAR(SampleStrokePoint(30, 100, 40, 10).y, 15, 1e-4);
  EXPECT_NEAR(SampleStrokePoint(50, 100, 40, 10).pressure, 1, 1e-6);
  EXPECT_NEAR(SampleStrokePoint(30, 100, 40, 10).pressure, std::pow(0.5f, 0.85f), 1e-6);
  // After the middle: ((W - m - x) / (W - m - W div 2 - 1)) ^ 0.85.
  EXPECT_NEAR(SampleStrokePoint(70, 100, 40, 10).pressure, std::pow(20.0f / 39, 0.85f), 1e-6);
}

TEST_F(PreviewTest, SwatchGradientAndTone) {
  TSwatchPreview s;
  s.resize(20, 20);
  s.show();
  s.SetColor(MakeColor32(10, 20, 30, 0));
  EXPECT_EQ(s.Image().GetPixel(10, 10), MakeColor32(10, 20, 30, 255));  // alpha forced opaque
  EXPECT_EQ(s.Image().GetPixel(0, 0), WithAlpha(Theme3DShadow, 255));
  TGradientPreview g;
  g.resize(40, 20);
  g.show();
  SGradAttr attr;
  InitGradAttr(attr);
  g.SetGradient(nullptr, attr);
  // Without a gradient: the bare checkerboard.
  EXPECT_EQ(g.Image().GetPixel(2, 2), 0xFFCCCCCCu);
  EXPECT_EQ(g.Image().GetPixel(6, 2), 0xFFFFFFFFu);
  TTonePreview t;
  t.resize(20, 20);
  t.show();
  t.SetTone(nullptr);
  EXPECT_EQ(t.Image().GetPixel(10, 10), 0xFFFFFFFFu);
  // A negative tone shows dark where the positive one is light.
  CPat8Tone tone;
  SToneAttr ta;
  InitToneAttr(ta);
  ta.dpi = 300;
  ta.line = 30;
  ta.percent = 30;
  ASSERT_TRUE(tone.build(&ta, nullptr, true, nullptr));
  t.SetTone(&tone);
  TMemoryGraphic pos(16, 16);
  pos.BlendImage(0, 0, 16, 16, t.Work(), 0, 0, BlendReplace, BlendReplace);
  tone.Fnega = true;
  t.Refresh();
  int sum = 0, differ = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int p = pos.GetPixel(x, y) & 0xFF, n = t.Work().GetPixel(x, y) & 0xFF;
      sum += p + n == 255;
      differ += p != n;
    }
  EXPECT_EQ(sum, 256);
  EXPECT_GT(differ, 0);
}
