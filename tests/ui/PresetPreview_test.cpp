// The colour, gradient and tone previews, the tip, air-map and nib-icon pictures, and
// the sample path of the brush preview.
#include <gtest/gtest.h>

#include <QColor>

#include "QtTestApp.h"
#include "brush/Tone.h"
#include "brush/modedef2.h"
#include "brush/penObjects.h"
#include "ui/PresetPreview.h"
#include "ui/ShapeImage.h"

namespace zvt_ui_PresetPreview_test {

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

// How far a pixel of a black-on-white drawing moved toward black, 0..1.
static float ink(const TMemoryGraphic& g, int x, int y) { return float(255 - int(g.GetPixel(x, y) & 0xFF)) / 255; }

TEST(ShapeImage, RoundTipIsAnEllipseAboutTheImageCentre) {
  // Diameter 10 at scale 1 without the gradient: radii (5, 5) about (9.5, 9.5) of 20 x 20.
  // For a circle the foci meet, so the ellipse coverage (2L - d1 - d2) L / 2M + 1 is
  // 6 - d at a distance d from the centre: full within 5, none from 6 on.
  TShapeImageParam p;
  InitShapeImageParam(p);
  p.Radius = 5;
  TMemoryGraphic g(20, 20, 0xFFFFFFFFu);
  ASSERT_TRUE(DrawShapeImage(g, p, 0xFF000000u, 0xFF000000u, false, 1));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const float d = std::hypot(float(x) - 9.5f, float(y) - 9.5f);
      ASSERT_NEAR(ink(g, x, y), std::clamp(6 - d, 0.0f, 1.0f), 1.5f / 255) << x << "," << y;
    }
  EXPECT_EQ(ink(g, 9, 9), 1.0f);
  EXPECT_EQ(ink(g, 9, 2), 0.0f);
  EXPECT_EQ(ink(g, 0, 0), 0.0f);
  // Aspect 0.5 turned by 90 degrees: tall and narrow.
  p.Aspect = 0.5f;
  p.Rotation = 90;
  ASSERT_TRUE(DrawShapeImage(g, p, 0xFF000000u, 0xFF000000u, false, 1));
  EXPECT_EQ(ink(g, 9, 6), 1.0f);
  EXPECT_EQ(ink(g, 5, 9), 0.0f);
}

TEST(ShapeImage, ImageTips) {
  // A 4 x 4 solid nib at scale 2: hard, every touched pixel is the heavy colour.
  const std::vector<uint8_t> solid(16, 255);
  TShapeImageParam p;
  InitShapeImageParam(p);
  p.UseShapeImage = true;
  p.ShapeImage = solid.data();
  p.ShapeImageSize = {4, 4};
  p.ShapeImageScale = 2;
  p.Digitize = true;
  TMemoryGraphic g(16, 16, 0xFFFFFFFFu);
  ASSERT_TRUE(DrawShapeImage(g, p, 0xFF000000u, 0xFF808080u, false, 1));
  int heavy = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const TColor32 c = g.GetPixel(x, y);
      ASSERT_TRUE(c == 0xFF000000u || c == 0xFFFFFFFFu) << x << "," << y;
      heavy += c == 0xFF000000u;
    }
  EXPECT_EQ(heavy, 64);  // 4 x 4 pixels at scale 2
  EXPECT_EQ(g.GetPixel(8, 8), 0xFF000000u);
  // Soft: the gradient ellipse is cut back to the background where the image is empty.
  const std::vector<uint8_t> empty(16, 0);
  p.ShapeImage = empty.data();
  p.Digitize = false;
  ASSERT_TRUE(DrawShapeImage(g, p, 0xFF000000u, 0xFF808080u, false, 1));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(g.GetPixel(x, y) & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
  // A brush's set gives the same record: its own packed image, half its diameter.
  TPaintParam brush(pmPencil6);
  brush.FDiameter = 12;
  brush.SetShapeImage(solid.data(), 4, 4);
  const TShapeImageParam q = GetShapeImageParam(brush);
  EXPECT_EQ(q.Radius, 6.0f);
  EXPECT_TRUE(q.UseShapeImage);
  EXPECT_EQ(q.ShapeImageSize.cx, 4);
  ASSERT_TRUE(q.ShapeImage);
  EXPECT_EQ(q.ShapeImage[5], 255);
  // An image tip without data draws nothing and says so.
  p.ShapeImage = nullptr;
  EXPECT_FALSE(DrawShapeImage(g, p, 0xFF000000u, 0xFF808080u, false, 1));
}

namespace {

constexpr TColor32 kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

uint8_t green(const TMemoryGraphic& g, int x, int y) { return uint8_t(g.Bits()[x + y * g.Width()] >> 8); }

}  // namespace

TEST(AirMapCurve, ProfileBesideAnotherInOneImage) {
  TMemoryGraphic g(40, 20, kWhite);
  g.Clear();
  EXPECT_FALSE(DrawAirMapCurve(g, TRect{0, 0, 41, 20}, pamLinear, 0, 0, kBlack));
  ASSERT_TRUE(DrawAirMapCurve(g, TRect{0, 0, 20, 20}, pamFlat, 0, 0, kBlack));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(green(g, x, y), 0) << x << "," << y;
  // linear: a triangle with its apex in the middle at the top, empty corners. Counted by
  // hand over the 80 sample columns of 80 samples: the apex pixel holds 4 of its 16
  // samples, its left neighbour 2, the bottom-left pixel 0 + 2 + 4 + 4.
  ASSERT_TRUE(DrawAirMapCurve(g, TRect{20, 0, 40, 20}, pamLinear, 0, 0, kBlack));
  EXPECT_NEAR(green(g, 30, 0), 255 * 12 / 16.0, 1);
  EXPECT_NEAR(green(g, 29, 0), 255 * 14 / 16.0, 1);
  EXPECT_EQ(green(g, 20, 0), 255);
  EXPECT_EQ(green(g, 39, 0), 255);
  EXPECT_NEAR(green(g, 20, 19), 255 * 6 / 16.0, 1);
  EXPECT_EQ(green(g, 29, 19), 0);
  EXPECT_EQ(green(g, 19, 0), 0);  // the flat profile beside it is untouched
}

TEST(ShapeImage, BrushSetTipAndTurnedHardImageTip) {
  TMemoryGraphic g(21, 21, kWhite);
  TPaintParam p(pmPencil6);
  p.FDiameter = 10;
  p.FAspect = 1;
  p.FMinRadius = 1;
  ASSERT_TRUE(DrawShape(p, g, kBlack, kBlack, false, 1));
  // radius 5 around (10, 10): the centre row spans 5..15, nothing beyond
  EXPECT_EQ(green(g, 10, 10), 0);
  EXPECT_EQ(green(g, 6, 10), 0);
  EXPECT_EQ(green(g, 3, 10), 255);
  EXPECT_EQ(green(g, 10, 17), 255);

  // a hard image tip, turned and scaled: every pixel is either the tip colour or the
  // background, even with the gradient asked for
  TShapeImageParam s;
  std::vector<uint8_t> img(9 * 7);
  for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t((i * 37) % 256);
  s.UseShapeImage = true;
  s.ShapeImage = img.data();
  s.ShapeImageSize = {9, 7};
  s.ShapeImageScale = 1.7f;
  s.Rotation = 20;
  s.Digitize = true;
  ASSERT_TRUE(DrawShapeImage(g, s, kBlack, kBlack, true, 1));
  int solid = 0;
  for (int i = 0; i < 21 * 21; ++i) {
    ASSERT_TRUE(g.Bits()[i] == kBlack || g.Bits()[i] == kWhite) << i;
    solid += g.Bits()[i] == kBlack;
  }
  EXPECT_GT(solid, 50);
}

TEST(NibIcons, FitAndFailure) {
  CPenShapeObj nib;
  SPenShapeData d = ClearedPenShapeData();
  d.param.radius = 3000;           // 30 pixels
  d.map = {GMAP_LINEAR, 1000, 0};  // flat: solid to the rim
  nib.setData(d);
  TMemoryGraphic n, s;
  const TNibIconColors col{0xFFC0C0C0u, kWhite, kBlack};
  EXPECT_FALSE(MakeNibIcons(nib, 3, 3, n, s, col));
  EXPECT_EQ(n.Bits()[4], 0xFFC0C0C0u);
  EXPECT_EQ(s.Bits()[4], kWhite);
  // shrunk by 10.5 / 30: a disc of radius 10.5 around (11.5, 11.5)
  ASSERT_TRUE(MakeNibIcons(nib, 24, 24, n, s, col));
  EXPECT_EQ(green(n, 11, 11), 0);
  EXPECT_EQ(green(n, 2, 11), 0);
  EXPECT_EQ(green(n, 0, 11), 0xC0);
  EXPECT_EQ(green(s, 0, 0), 255);
  EXPECT_EQ(green(s, 11, 21), 0);
}

TEST_F(PreviewTest, NibPreviewDrawsTheTipCentredInTheTextColour) {
  TPenNibPreview n;
  n.resize(24, 24);
  n.show();
  // The default record: a radius of 1 pixel.
  EXPECT_EQ(n.ShapeImageParam().Radius, 1.0f);
  TShapeImageParam p;
  InitShapeImageParam(p);
  p.Radius = 6;
  n.SetShapeImageParam(p);
  const TColor32 text = WithAlpha(ThemeWindowText, 255), window = WithAlpha(ThemeWindow, 255);
  EXPECT_EQ(n.Image().GetPixel(12, 12) & 0xFFFFFFu, text & 0xFFFFFFu);
  EXPECT_EQ(n.Image().GetPixel(3, 3) & 0xFFFFFFu, window & 0xFFFFFFu);
  EXPECT_EQ(n.Image().GetPixel(0, 0), WithAlpha(Theme3DShadow, 255));
}

TEST(BrushStrokePreview, SixthGenerationSampleMetrics) {
  // Diameter limited to H / 2 (at least 0.5); margin round(min(H div 2, d x 0.35 x min)),
  // halves to even.
  const struct {
    float d, mn;
    int H;
    float diameter;
    int margin;
  } cases[] = {{100, 0.5f, 40, 20, 4}, {100, 0.25f, 40, 20, 2}, {0.1f, 1, 40, 0.5f, 0}, {6, 1, 40, 6, 2},
               {200, 1, 41, 20.5f, 7}};
  for (const auto& c : cases) {
    const auto m = TBrushStrokePreview::SixthMetrics(c.d, c.mn, c.H);
    EXPECT_FLOAT_EQ(m.diameter, c.diameter) << c.d;
    EXPECT_EQ(m.margin, c.margin) << c.d << " " << c.mn;
    EXPECT_EQ(m.step, 4);
  }
}

static uint32_t at(const TMTC& img, int x, int y) { return *reinterpret_cast<const uint32_t*>(img.pixel(x, y)); }

TEST_F(PreviewTest, BrushStrokePreviewPaintsTheSampleStroke) {
  TBrushStrokePreview b;
  b.resize(120, 40);
  b.show();
  // Until parameters come, only the background.
  EXPECT_EQ(at(b.PreviewImage(), 60, 20), 0xFFFFFFFFu);
  TPaintParam pencil(pmPencil6);
  pencil.FDiameter = 100;  // wider than the control: drawn at most H / 2 across
  pencil.FDensity = 1;
  b.SetColor(0xFF000000u);
  b.SetPaintParam(pencil, true, true);
  const TMTC& img = b.PreviewImage();
  EXPECT_EQ(at(img, 0, 0), b.FrameColor);
  EXPECT_EQ(at(img, 60, 20) & 0xFFFFFFu, 0u);  // the middle of the stroke, full pressure
  // At the middle the ink stays within the tip's 10-pixel radius of the path.
  for (int y = 1; y < 39; ++y)
    if (std::abs(y - 20) > 11) {
      EXPECT_EQ(at(img, 60, y), 0xFFFFFFFFu) << y;
    }
  EXPECT_EQ(at(img, 2, 35), 0xFFFFFFFFu);
  // An eraser over black shows the light checkerboard where it took the colour away.
  TPaintParam eraser(pmEraser6);
  eraser.FDiameter = 20;
  eraser.FDensity = 1;
  b.SetPaintParam(eraser, true, true);
  const uint32_t mid = at(b.PreviewImage(), 60, 20);
  EXPECT_TRUE(mid == 0xFFE0E0E0u || mid == 0xFFC8C8C8u) << std::hex << mid;
  EXPECT_EQ(at(b.PreviewImage(), 60, 2), 0xFF000000u);
  // A control too narrow for the sample path shows only its background.
  TBrushStrokePreview thin;
  thin.resize(6, 40);
  thin.show();
  thin.SetPaintParam(pencil, true, true);
  EXPECT_EQ(at(thin.PreviewImage(), 3, 20), 0xFFFFFFFFu);
  // An effect of an older generation shows its contrasting checkerboard.
  TPaintParam blur(pmBlur4);
  b.SetPaintParam(blur, true, true);
  EXPECT_EQ(at(b.PreviewImage(), 3, 3), 0xFF050505u);
  EXPECT_EQ(at(b.PreviewImage(), 15, 3), 0xFFEFEFEFu);
}

// Pixels inside the preview's frame that differ from what its background had there.
struct SInk {
  int changed = 0;
  uint32_t middle = 0;
};
static SInk inkOver(const TBrushStrokePreview& b, const TMTC& background) {
  SInk r;
  const int W = b.width(), H = b.height();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (x == 0 || y == 0 || x == W - 1 || y == H - 1) continue;  // the frame
      if (at(b.PreviewImage(), x, y) == at(background, x, y)) continue;
      ++r.changed;
    }
  r.middle = at(b.PreviewImage(), W / 2, H / 2);
  return r;
}

// The older generations paint their sample through their own stroke and renderer: the
// effect modes as their generation's airbrush over the contrasting checkerboard, the
// eraser lightening its black field, and a pen wider than the control limited to a
// radius of H div 4, so that the stroke keeps clear of the top and bottom.
TEST_F(PreviewTest, OlderGenerationsPaintTheirSampleInsideTheFrame) {
  const struct {
    TPaintMode mode;
    float diameter;
  } cases[] = {{pmPencil4, 8},  {pmAirBrush4, 12}, {pmWaterColor4, 12}, {pmPencil5, 8},  {pmAirBrush5, 12},
               {pmEraser5, 12}, {pmBlur4, 12},     {pmDodge4, 12},      {pmSpread4, 12}, {pmAirBrush4, 400},
               {pmPencil5, 400}};
  for (const auto& c : cases) {
    TBrushStrokePreview b;
    b.resize(120, 40);
    b.show();
    TPaintParam brush(c.mode);
    brush.setDiameter(c.diameter);
    brush.FDensity = 1;
    b.SetColor(0xFF000000u);
    // The background alone: what the preview shows for a mode that paints nothing.
    TPaintParam none(pmBlur1);
    b.SetPaintParam(none, true, true);
    TMTC background;
    background.Resize(120, 40);
    const bool effect = c.mode >= pmBlur4 && c.mode <= pmDodge4;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) {
        const bool eraser = c.mode == pmEraser5;
        *reinterpret_cast<uint32_t*>(background.pixel(x, y)) =
            effect ? at(b.PreviewImage(), x, y) : eraser ? 0xFF000000u : 0xFFFFFFFFu;
      }
    b.SetPaintParam(brush, true, true);
    const SInk ink = inkOver(b, background);
    EXPECT_GT(ink.changed, 100) << int(c.mode) << " " << c.diameter;
    EXPECT_EQ(at(b.PreviewImage(), 0, 0), b.FrameColor) << int(c.mode);
    if (c.mode == pmEraser5) {
      // What the eraser took away shows light, never as black ink.
      EXPECT_GT(qGray(QRgb(ink.middle)), 0xB0) << std::hex << ink.middle;
    } else if (c.mode != pmWaterColor4) {
      // Ink of the stroke's colour at the middle of the path, darker than any background.
      EXPECT_LT(qGray(QRgb(ink.middle)), 0x40) << int(c.mode) << std::hex << " " << ink.middle;
    }
    // The radius is at most H div 4 = 10: rows further than 10 + H div 8 from the middle
    // stay as they were.
    for (int x = 1; x < 119; ++x)
      for (int y : {1, 2, 3, 36, 37, 38}) EXPECT_EQ(at(b.PreviewImage(), x, y), at(background, x, y)) << x << "," << y;
  }
}

// A nib image far larger than the control is zoomed down to at most the control's
// height, and the path keeps half of that from either end: uncapped, a 256-pixel tip
// would ink the whole control.
TEST_F(PreviewTest, ANibImageSampleIsZoomedDownToTheControl) {
  std::vector<uint8_t> packed(64 * 64, 0);
  for (int y = 8; y < 56; ++y)
    for (int x = 8; x < 56; ++x) packed[size_t(y * 64 + x)] = 255;  // a solid square with an empty rim
  for (TPaintMode m : {pmAirBrush4, pmPencil5}) {
    TPaintParam brush(m);
    brush.SetShapeImage(packed.data(), 64, 64);
    brush.setShapeImageScale(4);
    brush.FDensity = 1;
    TBrushStrokePreview b;
    b.resize(160, 40);
    b.show();
    b.SetColor(0xFF000000u);
    b.SetPaintParam(brush, true, true);
    int inked = 0, atEnds = 0;
    for (int y = 1; y < 39; ++y)
      for (int x = 1; x < 159; ++x) {
        const bool ink = (at(b.PreviewImage(), x, y) & 0xFFFFFFu) != 0xFFFFFFu;
        inked += ink;
        atEnds += ink && (x < 3 || x >= 157);
      }
    EXPECT_GT(inked, 100) << int(m);
    EXPECT_EQ(atEnds, 0) << int(m);
  }
}

}  // namespace zvt_ui_PresetPreview_test
