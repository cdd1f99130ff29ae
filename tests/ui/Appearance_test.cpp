// Shared images, theme colours and glyphs: their indices, their masks and the painting
// of a glyph mask in the three states. PNG decoding is checked against PIL.
#include "ui/Appearance.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <iterator>
#include <vector>

#include "QtTestApp.h"
#include "ui/zVGlyph.h"

namespace zvt_ui_Appearance_test {

using namespace zv;

namespace {
struct AppearanceTest : zvtest::QtFixture {
  void SetUp() override { zvtest::qtApp(); }
};
TColor32 opaque(TColor32 c) {
  return WithAlpha(c, 255);
}
}  // namespace

TEST_F(AppearanceTest, ImageIndicesOfTheFamilies) {
  EXPECT_EQ(ArrowImageIndex(apRight, gsDisabled), 11);
  EXPECT_EQ(GrabberImageIndex(gpRound, gsLarge, gsActive), 61);
  EXPECT_EQ(GlyphImageIndex(zgLayerLock, gsDisabled), 314);
  TAppearanceManager& am = AppearanceManager();
  EXPECT_EQ(am.GetGrabberImage(gpRound, gsLarge, gsActive)->Width(), 15);
  EXPECT_EQ(am.GetGrabberImage(gpPlus, gsSmall, gsNone)->Width(), 11);
  // Indices are masked to 7 bits, as stored values may carry flags above them.
  EXPECT_EQ(am.GetPosImage(128 + tpVertical), am.GetPosImage(tpVertical));
  EXPECT_EQ(am.GetPosImage(tpVertical)->Width(), 10);
  EXPECT_EQ(GlyphManager().GetGlyphs(zgLayerLock + 128, gsDisabled),
            GlyphManager().GetGlyphs(zgLayerLock, gsDisabled));
  EXPECT_EQ(GlyphManager().GetGlyphs(zgPencil5, gsNone)->Width(), 24);
}

TEST_F(AppearanceTest, ArrowMaskAndPixelMaps) {
  TAppearanceManager& am = AppearanceManager();
  // The up arrow's apex (mask 0x80 at column 3, row 1) sits at (5, 3): half-way from
  // the fill toward the glyph colour; the full rows of the mask reach the glyph colour.
  const TMemoryGraphic* up = am.GetArrowImage(apUp, gsNone);
  const TColor32 fill = StateFillColor(gsNone), glyph = StateGlyphColor(gsNone);
  EXPECT_EQ(up->GetPixel(5, 5) & 0xFFFFFF, glyph & 0xFFFFFF);
  EXPECT_EQ(up->GetPixel(5, 3) & 0xFF, BlendLinear(uint8_t(fill), uint8_t(glyph), 128.0f / 255));
  EXPECT_EQ(up->GetPixel(0, 0) >> 24, 0u);  // outside the round button
  // Pixel maps: the active tab's light left edge and the vertical pointer's frame.
  EXPECT_EQ(am.GetTabImage(tsActive)->GetPixel(8, 1), opaque(Theme3DHighlight));
  EXPECT_EQ(am.GetTabImage(tsDeactive)->GetPixel(0, 17), opaque(Theme3DHighlight));
  EXPECT_EQ(am.GetTabImage(tsDeactive)->GetPixel(0, 0), 0u);
  EXPECT_EQ(am.GetPosImage(tpVertical)->GetPixel(0, 0), opaque(ThemeWindowFrame));
  EXPECT_EQ(am.GetPosImage(tpBottomInner)->GetPixel(4, 1), opaque(Theme3DHighlight));
  // The round position pointer: a white ring with a dark outline, clear in the middle.
  const TMemoryGraphic* round = am.GetPosImage(tpRound);
  EXPECT_EQ(round->GetPixel(5, 5) >> 24, 0u);
  EXPECT_EQ(round->GetPixel(0, 5) >> 24, 255u);
}

TEST_F(AppearanceTest, GlyphMaskPaintsInTheStateColours) {
  TMTC mask(3, 1);
  *mask.pixel(0, 0) = sBGRA{0, 255, 0, 255};   // green 255: the light colour
  *mask.pixel(1, 0) = sBGRA{9, 0, 9, 255};     // green 0: the dark colour
  *mask.pixel(2, 0) = sBGRA{200, 100, 50, 0};  // alpha 0 stays transparent
  TMemoryGraphic n(24, 24, 0), h(24, 24, 0), d(24, 24, 0);
  TzVGlyphManager::PaintGlyph(mask, &n, &h, &d);
  EXPECT_EQ(n.GetPixel(0, 0), opaque(ThemeWindow));
  EXPECT_EQ(h.GetPixel(0, 0), opaque(ThemeHighlightText));
  EXPECT_EQ(d.GetPixel(0, 0), opaque(Theme3DFace));
  EXPECT_EQ(n.GetPixel(1, 0), opaque(ThemeWindowText));
  EXPECT_EQ(h.GetPixel(1, 0), opaque(ThemeHighlight));
  EXPECT_EQ(d.GetPixel(1, 0), opaque(ThemeGrayText));
  for (auto* img : {&n, &h, &d}) EXPECT_EQ(img->GetPixel(2, 0) >> 24, 0u);
}

TEST_F(AppearanceTest, BevelsFillOpaqueInAPlatformColour) {
  // The fill is a platform colour, red in the low byte, which has no alpha: black
  // and a colour with stray top bits fill opaque too; only -1 leaves the inside.
  struct Case {
    int64_t fill;
    QRgb centre;
  };
  using Draw = void (*)(QPainter&, const QRect&, int64_t);
  const Draw draws[] = {
      [](QPainter& p, const QRect& r, int64_t f) { DrawBevelRect(p, r, Qt::white, f, Qt::gray); },
  };
  for (Case c : {Case{0x0000FF, 0xFFFF0000u},
                 {0x00FF00, 0xFF00FF00u},
                 {0x000000, 0xFF000000u},
                 {0x7F102030, 0xFF302010u},
                 {-1, 0u}}) {
    for (size_t d = 0; d < std::size(draws); ++d) {
      QImage img(10, 10, QImage::Format_ARGB32);
      img.fill(0u);
      {
        QPainter p(&img);
        draws[d](p, QRect(0, 0, 10, 10), c.fill);
      }
      EXPECT_EQ(img.pixel(5, 5), c.centre) << std::hex << c.fill << " draw " << d;
    }
  }
  // The fill leaves the last column and row to the bottom-right edge.
  QImage img(10, 10, QImage::Format_ARGB32);
  img.fill(0u);
  {
    QPainter p(&img);
    DrawBevelRect(p, QRect(0, 0, 10, 10), Qt::white, 0x0000FF, Qt::blue);
  }
  EXPECT_EQ(img.pixel(8, 8), 0xFFFF0000u);
  EXPECT_EQ(img.pixel(9, 5), 0xFF0000FFu);
  EXPECT_EQ(img.pixel(5, 9), 0xFF0000FFu);
}

TEST_F(AppearanceTest, EveryGlyphAndGrabberResourceDecodes) {
  TMTC img;
  for (int t = 0; t < kGlyphCount; ++t) {
    ASSERT_TRUE(loadGlyphResource(GlyphResourceName(TzVGlyphType(t)), img)) << t;
    EXPECT_EQ(img.m_dwWidth, 24);
    EXPECT_EQ(img.m_dwHeight, 24);
  }
  for (const char* n : {"ZoomCancel", "ActualPixel", "FlipHorizon", "FlipHorizon_Press"})
    for (const char* s : {"normal", "active"})
      EXPECT_TRUE(loadGlyphResource((std::string("Grabber_") + n + "_" + s).c_str(), img)) << n << s;
  TMTC untouched(2, 2);
  EXPECT_FALSE(loadGlyphResource("zVGlyphNoSuchThing", untouched));
  EXPECT_EQ(untouched.m_dwWidth, 2);
  EXPECT_FALSE(loadGlyphImage(QByteArray("not a png"), untouched));
}

TEST_F(AppearanceTest, DecodedGlyphMatchesPIL) {
  const std::string path = std::string(ZV_CORPUS_DIR) + "/../../data/glyphs/zVGlyphToolAirBrush.png";
  const std::string cmd = "/usr/bin/python3 -c \"from PIL import Image\nim=Image.open('" + path +
                          "').convert('RGBA')\nfor p in im.getdata(): print(*p)\"";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::vector<int> ref;
  int r, g, b, a;
  while (std::fscanf(f, "%d %d %d %d", &r, &g, &b, &a) == 4) ref.insert(ref.end(), {r, g, b, a});
  pclose(f);
  ASSERT_EQ(ref.size(), 24u * 24 * 4);
  TMTC img;
  ASSERT_TRUE(loadGlyphResource("zVGlyphToolAirBrush", img));
  for (int i = 0; i < 24 * 24; ++i) {
    const sBGRA p = *img.pixel(i % 24, i / 24);
    ASSERT_EQ(p.R, ref[size_t(i * 4)]) << i;
    ASSERT_EQ(p.G, ref[size_t(i * 4 + 1)]) << i;
    ASSERT_EQ(p.A, ref[size_t(i * 4 + 3)]) << i;
  }
}

TEST_F(AppearanceTest, GlyphTablesOfModes) {
  EXPECT_EQ(PaintModeToGlyphType(pmBlur1), zgBlur1);
  EXPECT_EQ(PaintModeToGlyphType(pmAirBrush6), zgAirBrush5);
  EXPECT_EQ(ToolModeToGlyphType(tdSeedEraser), zgSeedEraser);
  EXPECT_EQ(ToolModeToGlyphType(tdGrabberRotation), zgDegree);
  EXPECT_EQ(ToolModeToGlyphType(tdZoom), zgZoom);
  EXPECT_EQ(ToolModeToGlyphType(128 + tdTrim), zgCrop);
}

}  // namespace zvt_ui_Appearance_test
