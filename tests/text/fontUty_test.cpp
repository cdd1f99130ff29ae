// The text engine: character lists, glyph masks, face fall-back, layout and text undo.
#include <ft2build.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "events/textRecords.h"
#include "pixels/BlendPut.h"
#include "pixels/PixelMemory.h"
#include "platform/ByteOrder.h"
#include "text/fontUndo.h"
#include "text/fontUty.h"

namespace zvt_text_fontUty_test {

using namespace zv;

namespace {

TFont dejavu(int32_t size, uint8_t style = 0) {
  TFont f;
  f.Name = "DejaVu Sans";
  f.Size = size;
  f.Style = style;
  return f;
}

std::unique_ptr<TEditTextData> measured(char16_t c, const TFont& f, bool vert = false) {
  auto d = std::make_unique<TEditTextData>();
  d->FFontData.emplace(f);
  d->FCharacter = c;
  MeasureEditChar(*d, vert);
  return d;
}

// A character with metrics set by hand: no font is involved.
std::unique_ptr<TEditTextData> synthetic(char16_t c, int16_t inc, int32_t ascent, int32_t descent = 0) {
  auto d = std::make_unique<TEditTextData>();
  d->FFontData.emplace(dejavu(12));
  d->FCharacter = c;
  d->FFontData->FTextInfo.tmAscent = ascent;
  d->FFontData->FTextInfo.tmDescent = descent;
  d->FFontData->FTextInfo.tmMaxCharWidth = inc;
  if (c != u'\r' && c != u'\n') {
    d->FFontData->FGlyphInfo = {uint32_t(inc > 2 ? inc - 2 : 1), uint32_t(ascent), 1, ascent, inc, 0};
    int32_t w = 0, h = 0;
    if (GlyphMaskSize(d->FFontData->FGlyphInfo, w, h)) {
      auto m = std::make_shared<TChannel>(w, h);
      m->PixelFill(255);
      d->FMask = std::move(m);
    }
  }
  return d;
}

void addText(TFontList& l, const std::u16string& s, int16_t inc = 10, int32_t asc = 20) {
  for (char16_t c : s) l.add(synthetic(c, inc, asc));
}

std::vector<uint8_t> pixels(const TChannel& m) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < m.height(); ++y) v.insert(v.end(), m.byteAt(0, y), m.byteAt(0, y) + m.width());
  return v;
}

}  // namespace

// ---- the character list ----

TEST(FontList, TextSizeAndCopies) {
  TFontList l;
  addText(l, u"A\r\nB");
  EXPECT_EQ(l.getText(), u"AB");
  TFontList ten;
  addText(ten, u"0123456789");
  EXPECT_EQ(ten.calcMemSize(), 40u);

  TFontList src;
  src.FAlign = taRight;
  src.FVert = true;
  src.FMask = true;
  l.copyAll(&src);
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.FAlign, taRight);
  EXPECT_TRUE(l.FVert && l.FMask);
  l.copyAll(nullptr);  // nothing happens
  EXPECT_EQ(l.FAlign, taRight);
}

TEST(FontList, CopyKeepsMaskWhenSourceHasNoPixels) {
  auto dst = synthetic(u'a', 10, 20);
  const sSize before = dst->FMask->size();
  TEditTextData src;
  src.FCharacter = u'b';
  src.FMask = std::make_shared<TChannel>();
  dst->copy(src);
  EXPECT_EQ(dst->FCharacter, u'b');
  ASSERT_TRUE(dst->FMask);
  EXPECT_EQ(dst->FMask->size(), before);
  EXPECT_EQ(*dst->FMask->byteAt(0, 0), 255);
}

TEST(FontList, FontSizeHorizontalAndVertical) {
  TFontList l;
  auto d = synthetic(u'a', 10, 20, 5);
  d->FFontData->FTextInfo.tmInternalLeading = 3;
  l.add(std::move(d));
  EXPECT_EQ(l.getFontSize(0), (sSize{10, 20}));
  l.FVert = true;
  EXPECT_EQ(l.getFontSize(0), (sSize{10, 22}));
  EXPECT_EQ(l.getFontSize(1), (sSize{0, 0}));
}

// ---- the scanline filler ----

TEST(GlyphMask, FactorBySize) {
  for (auto [size, a] : std::vector<std::pair<int, int>>{{1, 8}, {200, 8}, {201, 4}, {999, 4}})
    EXPECT_EQ(SupersampleFactor(size), a) << size;
}

// A closed rectangle of segments, counter-clockwise when ccw.
void rect(TApproximateOutLine& o, float x0, float y0, float x1, float y1, bool ccw = true) {
  TPointF p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int i = 0; i < 4; ++i) {
    const TPointF a = p[ccw ? i : (4 - i) % 4], b = p[ccw ? (i + 1) % 4 : (3 - i) % 4];
    o.push_back({a, b});
  }
}

TEST(GlyphMask, CoverageFullHalfAndWinding) {
  // Factor 8: pixel (1..2) rows fully covered, a strip of 4 of 8 subpixel columns is half.
  struct Case {
    const char* what;
    std::function<void(TApproximateOutLine&)> build;
    int px, row;
    uint8_t want;
  };
  const std::vector<Case> cases = {
      {"full pixel", [](auto& o) { rect(o, 8, 8, 16, 16); }, 1, 1, 255},
      // spans include their end column, so 4 columns are x = 8..11
      {"half pixel", [](auto& o) { rect(o, 8, 8, 11, 16); }, 1, 1, 127},
      {"same-direction overlap fills once", [](auto& o) { rect(o, 8, 8, 16, 16), rect(o, 8, 8, 16, 16); }, 1,
       1, 255},
      {"counter-wound hole", [](auto& o) { rect(o, 0, 0, 31, 31), rect(o, 8, 8, 24, 24, false); }, 2, 2, 0},
      {"hole's edge column counted by both spans",
       [](auto& o) { rect(o, 0, 0, 31, 31), rect(o, 8, 8, 24, 24, false); }, 1, 2, 31},
  };
  for (const auto& c : cases) {
    TApproximateOutLine o;
    c.build(o);
    TChannel m(4, 4);
    FillOutline(o, 8, m);
    EXPECT_EQ(*m.byteAt(c.px, 3 - c.row), c.want) << c.what;
  }
}

TEST(GlyphMask, SpaceGetsClearedMask) {
  auto d = measured(u' ', dejavu(24));
  ASSERT_TRUE(d->FMask);
  EXPECT_TRUE(d->outline.empty());
  const auto& gm = d->FFontData->FGlyphInfo;
  EXPECT_EQ(gm.gmBlackBoxX, 1u);
  EXPECT_EQ(d->FMask->size(), (sSize{4, 4}));
  for (uint8_t v : pixels(*d->FMask)) EXPECT_EQ(v, 0);
  EXPECT_GT(gm.gmCellIncX, 0);
}

TEST(GlyphMask, RebuildFromStoredOutlineEqualsFreshRender) {
  for (int size : {24, 250}) {
    auto d = measured(u'g', dejavu(size));
    ASSERT_TRUE(d->FMask);
    ASSERT_FALSE(d->outline.empty());
    const auto fresh = pixels(*d->FMask);
    TFontList l;
    l.add(std::move(d));
    l.get(0)->FFontData->FFont->Name = "No Such Face";  // the font is not needed
    ASSERT_TRUE(RebuildFontListMasks(l));
    EXPECT_EQ(pixels(*l.get(0)->FMask), fresh) << size;
  }
}

TEST(GlyphMask, MetricsMatchFreeType) {
  // The black box of an unhinted glyph, straight from FreeType.
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  FT_Set_Char_Size(face, 0, 48 * 64, 96, 96);
  FT_Load_Char(face, 'O', FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  FT_BBox b;
  FT_Outline_Get_CBox(&face->glyph->outline, &b);
  auto d = measured(u'O', dejavu(48));
  const auto& gm = d->FFontData->FGlyphInfo;
  EXPECT_EQ(int(gm.gmBlackBoxX), int(((b.xMax + 63) >> 6) - (b.xMin >> 6)));
  EXPECT_EQ(gm.gmptGlyphOriginY, int((b.yMax + 63) >> 6));
  EXPECT_EQ(gm.gmCellIncX, int((face->glyph->advance.x + 32) >> 6));
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// ---- faces ----

TEST(Faces, MissingGlyphFallsBackAndKeepsFaceName) {
  const TFont math{96, 1, 0, 0, "DejaVu Math TeX Gyre", 0, 0, 24, 0, 0};
  if (!FaceExists(math.Name)) GTEST_SKIP() << "no second face installed";
  char16_t missing = 0;
  for (char16_t c : u"\u0416\u05D0\u0E01\u10D0\u0531")
    if (c && !FontHasCharGlyph(math, c) && FontHasCharGlyph(dejavu(24), c)) missing = c;
  if (!missing) GTEST_SKIP() << "no glyph the second face lacks";
  auto d = measured(missing, math);
  auto ref = measured(missing, dejavu(24));
  EXPECT_EQ(d->FFontData->FFont->Name, math.Name);
  EXPECT_EQ(pixels(*d->FMask), pixels(*ref->FMask));
  EXPECT_FALSE(FaceExists("No Such Face"));
  auto unknown = measured(u'A', TFont{96, 1, 0, 0, "No Such Face", 0, 0, 24, 0, 0});
  EXPECT_EQ(unknown->FFontData->FFont->Name, "No Such Face");
  EXPECT_GT(unknown->FFontData->FTextInfo.tmAscent, 0);
}

// The two outline checks the editor makes when a character is typed: a space has no
// outline anywhere, a letter of an installed face has its own, a face that is not
// installed has none.
TEST(Faces, OwnOutlineAndDefaultFaceLacks) {
  EXPECT_TRUE(DefaultFontLacksOutline(u' '));
  EXPECT_TRUE(DefaultFontLacksOutline(u'\uE123'));  // private use: no glyph
  EXPECT_FALSE(DefaultFontLacksOutline(u'A'));
  const struct {
    TFont font;
    char16_t c;
    bool own;
  } cases[] = {
      {dejavu(24), u'A', true},
      {dejavu(24, fsBold), u'g', true},
      {dejavu(24), u' ', false},
      {dejavu(24), u'\uE123', false},
      {TFont{96, 1, 0, 0, "No Such Face", 0, 0, 24, 0, 0}, u'A', false},
  };
  for (const auto& k : cases) EXPECT_EQ(FontHasOwnOutline(k.font, k.c), k.own) << k.font.Name << int(k.c);
}

// Repeated characters are served from what was rendered before: they hold the first
// rendering itself, a character measured again gets its own and leaves the others' as
// they were, and a change of the fall-back face is seen at once.
TEST(Faces, RepeatedCharactersRenderAlikeAndFollowTheFallback) {
  auto a = measured(u'Q', dejavu(33));
  auto b = measured(u'Q', dejavu(33));
  EXPECT_EQ(a->FMask, b->FMask);
  EXPECT_EQ(&a->outline.segments(), &b->outline.segments());
  const auto first = pixels(*a->FMask);
  const TApproximateOutLine firstOutline = a->outline;
  b->FFontData->FFont->Size = 40;
  MeasureEditChar(*b, false);
  EXPECT_NE(b->FMask->size(), a->FMask->size());
  EXPECT_EQ(pixels(*a->FMask), first);
  EXPECT_EQ(a->outline.size(), firstOutline.size());
  auto c = measured(u'Q', dejavu(33));
  EXPECT_EQ(pixels(*c->FMask), first);
  const TFont missing{96, 1, 0, 0, "No Such Face", 0, 0, 24, 0, 0};
  const std::string before = fallbackFaceName();
  auto viaDefault = measured(u'W', missing);
  setFallbackFaceName("DejaVu Sans Mono");
  if (!FaceExists("DejaVu Sans Mono")) {
    setFallbackFaceName(before);
    GTEST_SKIP() << "no second face installed";
  }
  auto viaMono = measured(u'W', missing);
  setFallbackFaceName(before);
  EXPECT_NE(viaMono->FFontData->FGlyphInfo.gmCellIncX, viaDefault->FFontData->FGlyphInfo.gmCellIncX);
  EXPECT_NE(pixels(*viaMono->FMask), pixels(*viaDefault->FMask));
}

// A character measured again is served whole from what was measured before: its text
// and glyph metrics are what the two measures give on their own, for each character set,
// style, size and direction, and its glyph is the one the glyph cache holds.
TEST(Faces, MeasuredAgainGivesWhatEachMeasureGives) {
  for (const bool vert : {false, true})
    for (const uint8_t charset : {uint8_t(0), uint8_t(1), uint8_t(128)})
      for (const TFont& base : {dejavu(24), dejavu(11, fsBold | fsItalic), dejavu(72)})
        for (const char16_t c : std::u16string(u"g ,\u0416")) {
          TFont f = base;
          f.Charset = charset;
          SCOPED_TRACE(testing::Message() << vert << " " << int(charset) << " " << f.Size << " " << int(c));
          auto first = measured(c, f, vert);
          auto again = measured(c, f, vert);
          tagTEXTMETRICW tm;
          SGlyphMetrics gm;
          MeasureFontChar(f, c, tm, vert);
          GetFontCharGlyphMetrics(f, c, gm, vert);
          for (const auto* d : {first.get(), again.get()}) {
            EXPECT_EQ(std::memcmp(&d->FFontData->FTextInfo, &tm, sizeof tm), 0);
            EXPECT_EQ(std::memcmp(&d->FFontData->FGlyphInfo, &gm, sizeof gm), 0);
          }
          ASSERT_TRUE(again->FMask);
          EXPECT_EQ(pixels(*again->FMask), pixels(*first->FMask));
          TEditTextData direct;
          direct.FFontData.emplace(f);
          direct.FCharacter = c;
          ASSERT_TRUE(RenderFontCharMask(direct, vert, false));
          EXPECT_EQ(again->FMask, direct.FMask);
        }
}

// ---- stored records ----

TEST(StoredText, RoundTripAndCraftedRecords) {
  TFontList l;
  for (char16_t c : std::u16string(u"Ab\r\nc")) l.add(measured(c, dejavu(30)));
  STextLayerChunk chunk;
  ASSERT_TRUE(FontListToChunk(l, {5, 6}, {0, 0, 10, 10}, chunk));
  TFontList back;
  ASSERT_TRUE(FontListFromChunk(chunk, back));
  ASSERT_EQ(back.count(), 5);
  EXPECT_EQ(pixels(*back.get(1)->FMask), pixels(*l.get(1)->FMask));
  EXPECT_EQ(back.get(1)->FFontData->FFont->Name, "DejaVu Sans");

  struct Bad {
    const char* what;
    std::function<void(STextCharRecord&)> spoil;
  };
  const std::vector<Bad> bad = {
      {"huge black box", [](auto& r) { r.glyphMetrics[0] = r.glyphMetrics[1] = r.glyphMetrics[2] = 0xFF; }},
      {"box of 2^31", [](auto& r) { r.glyphMetrics[7] = 0x80; }},
      {"ragged outline", [](auto& r) { r.outline.resize(r.outline.size() + 3); }},
      {"too many segments", [](auto& r) { r.outline.resize(16 * (kMaxOutlineSegments + 1)); }},
      // A glyph origin of -8388655 (a hostile run's record) and INT_MIN: no text.
      {"origin far left", [](auto& r) { putLE32(r.glyphMetrics.data() + 8, uint32_t(-8388655)); }},
      {"origin at INT_MIN", [](auto& r) { putLE32(r.glyphMetrics.data() + 12, 0x80000000u); }},
      // Font measures no face has: a line's height sums them (UBSan saw descent + height).
      {"descent INT_MAX", [](auto& r) { putLE32(r.textMetrics.data() + 8, 0x7FFFFFFFu); }},
      {"height INT_MIN", [](auto& r) { putLE32(r.textMetrics.data(), 0x80000000u); }},
      {"internal leading 40000", [](auto& r) { putLE32(r.textMetrics.data() + 12, 40000); }},
  };
  for (const auto& b : bad) {
    STextLayerChunk c = chunk;
    b.spoil(c.chars[0]);
    TFontList t;
    EXPECT_FALSE(FontListFromChunk(c, t)) << b.what;
    EXPECT_EQ(t.count(), 0) << b.what;
  }
  // NaN and far-away points are clamped, never crash.
  STextLayerChunk c = chunk;
  const float nan = std::numeric_limits<float>::quiet_NaN(), big = 3e38f;
  for (size_t k = 0; k + 16 <= c.chars[0].outline.size(); k += 32) {
    std::memcpy(c.chars[0].outline.data() + k, &nan, 4);
    std::memcpy(c.chars[0].outline.data() + k + 8, &big, 4);
  }
  TFontList t;
  EXPECT_TRUE(FontListFromChunk(c, t));

  // Kerning and leading at the ends of 32 bits (UBSan saw cell + INT_MAX): held where a
  // line's sums stay in range, the text still measures.
  for (int32_t v : {INT32_MAX, INT32_MIN}) {
    STextLayerChunk k = chunk;
    for (STextCharRecord& r : k.chars) r.kerning = r.leading = v;
    TFontList kt;
    ASSERT_TRUE(FontListFromChunk(k, kt));
    EXPECT_EQ(std::abs(kt.get(0)->FStyleData.kerning), 65535);
    sRect m;
    MeasureFontListText(kt, {0, 0}, m);
    EXPECT_LE(m.x0, m.x1);
    kt.FVert = true;
    MeasureFontListText(kt, {0, 0}, m);
    EXPECT_GE(FontListLineExtent(kt, 0, nullptr), 0);
  }
}

// A record may declare what no text holds in all: advances and spacings adding up past
// 2^28 (their sums would leave 32 bits), or glyph boxes whose masks together outgrow the
// largest text image (a 5 KB record asked for gigabytes and minutes). One glyph box of
// the size a big font really has still opens.
TEST(StoredText, WholeTextBoundsAreRefused) {
  TFontList l;
  l.add(measured(u'A', dejavu(30)));
  STextLayerChunk one;
  ASSERT_TRUE(FontListToChunk(l, {0, 0}, {0, 0, 0, 0}, one));
  STextCharRecord c = one.chars[0];
  c.outline.clear();
  c.kerning = 65535;
  STextLayerChunk far;
  far.chars.assign(4096, c);  // 4096 x (65535 + advance) > 2^28
  TFontList t;
  EXPECT_FALSE(FontListFromChunk(far, t));
  far.chars.resize(1000);
  EXPECT_TRUE(FontListFromChunk(far, t));
  sRect m;
  MeasureFontListText(t, {-(1 << 24), 1 << 24}, m);
  EXPECT_GT(int64_t(m.x1) - m.x0, int64_t(65535) * 999);

  STextCharRecord big = one.chars[0];
  putLE32(big.glyphMetrics.data(), 4094);
  putLE32(big.glyphMetrics.data() + 4, 4094);
  STextLayerChunk boxes;
  boxes.chars.assign(17, big);  // seventeen 4096 x 4096 masks: more than 2^28 pixels
  EXPECT_FALSE(FontListFromChunk(boxes, t));
  EXPECT_EQ(t.count(), 0);
  boxes.chars.resize(1);
  ASSERT_TRUE(FontListFromChunk(boxes, t));
  EXPECT_EQ(t.get(0)->FMask->width(), 4096);
  // Its outline covers a corner of the box; the mask holds the glyph as before.
  TFontList small;
  ASSERT_TRUE(FontListFromChunk(one, small));
  uint64_t inBig = 0, inSmall = 0;
  for (int32_t y = 0; y < t.get(0)->FMask->height(); ++y)
    for (int32_t x = 0; x < t.get(0)->FMask->width(); ++x) inBig += *t.get(0)->FMask->byteAt(x, y);
  for (int32_t y = 0; y < small.get(0)->FMask->height(); ++y)
    for (int32_t x = 0; x < small.get(0)->FMask->width(); ++x) inSmall += *small.get(0)->FMask->byteAt(x, y);
  EXPECT_EQ(inBig, inSmall);
}

// A stored place at the ends of 32 bits (UBSan saw 2147483628 + 22 and 1157 - -2147483600
// laying such texts out) is held where layer places are held, and the text lays out
// there.
TEST(StoredText, PlacesAtTheIntegerLimitsAreHeld) {
  TFontList l;
  for (char16_t c : std::u16string(u"Ab")) l.add(measured(c, dejavu(24)));
  STextLayerChunk chunk;
  ASSERT_TRUE(FontListToChunk(l, {0, 0}, {0, 0, 0, 0}, chunk));
  TMemoryStream s;
  ASSERT_EQ(WriteTextChunks(s, chunk, {INT32_MAX - 19, INT32_MIN}, {-2147483600, INT32_MAX, INT32_MAX, INT32_MIN}),
            ST_OK);
  s.setPosition(0);
  STextLayerChunk back;
  ASSERT_EQ(ReadTextChunks(s, back), ST_OK);
  EXPECT_EQ(back.pos, (TPoint{1 << 24, -(1 << 24)}));
  EXPECT_EQ(back.box, (sBox{-(1 << 24), 1 << 24, 1 << 24, -(1 << 24)}));
  TFontList t;
  ASSERT_TRUE(FontListFromChunk(back, t));
  sRect m;
  MeasureFontListText(t, back.pos, m);
  EXPECT_GE(m.x0, 1 << 24);
  EXPECT_LT(m.x1, (1 << 24) + 100);
}

// Points are 1/72 inch of the resolution the text is measured at: 60 pt at 350 ppi is
// 291.7 pixels to the em, and a capital H of DejaVu Sans (cap height 0.729 em) stands
// about 213 pixels tall. A stored character keeps the resolution it was measured at, so
// measured again (a resized text layer) it keeps its size; records that hold none
// plausible (every earlier one holds the screen's 96) are measured at 96.
TEST(StoredText, PointsAtTheTextsResolutionAndKeptThroughRecords) {
  TFont f = dejavu(60);
  f.PixelsPerInch = 350;
  auto at350 = measured(u'H', f);
  EXPECT_NEAR(double(at350->FFontData->FGlyphInfo.gmBlackBoxY), 0.729 * 60 * 350 / 72, 3);
  auto at96 = measured(u'H', dejavu(60));
  EXPECT_NEAR(double(at96->FFontData->FGlyphInfo.gmBlackBoxY), 0.729 * 60 * 96 / 72, 2);
  TFontList l;
  l.add(std::move(at350));
  l.add(std::move(at96));
  STextLayerChunk chunk;
  ASSERT_TRUE(FontListToChunk(l, {0, 0}, {0, 0, 10, 10}, chunk));
  chunk.chars.push_back(chunk.chars[1]);
  putLE32(chunk.chars[2].textMetrics.data() + 40, 0);  // tmDigitizedAspectY: none
  TFontList back;
  ASSERT_TRUE(FontListFromChunk(chunk, back));
  EXPECT_EQ(back.get(0)->FFontData->FFont->PixelsPerInch, 350);
  EXPECT_EQ(back.get(1)->FFontData->FFont->PixelsPerInch, 96);
  EXPECT_EQ(back.get(2)->FFontData->FFont->PixelsPerInch, 96);
  const uint32_t tall = back.get(0)->FFontData->FGlyphInfo.gmBlackBoxY;
  ScaleFontListSizes(back, 1.0f, 1.0f, false);
  EXPECT_EQ(back.get(0)->FFontData->FGlyphInfo.gmBlackBoxY, tall);
}

TEST(StoredText, HugeGlyphFlattensWithinSegmentCap) {
  auto d = measured(u'@', dejavu(999, fsBold | fsItalic));
  EXPECT_LE(d->outline.size(), kMaxOutlineSegments);
  EXPECT_FALSE(d->outline.empty());
}

// ---- layout ----

TEST(Layout, EmptyLists) {
  TFontList l;
  sRect r{3, 4, 3, 4};
  DrawFontListText(l, {3, 4}, r, nullptr);
  EXPECT_EQ(r, (sRect{3, 4, 3, 4}));
  l.FVert = true;
  r = {1, 2, 30, 40};
  DrawFontListText(l, {1, 2}, r, nullptr);
  EXPECT_EQ(r, (sRect{1, 2, 30, 40}));
}

TEST(Layout, CentredSecondLine) {
  TFontList l;
  l.FAlign = taCenter;
  addText(l, u"AB\r\nC");
  EXPECT_EQ(FontListMaxLineExtent(l), 20);
  // widest 20, extent(C) 10: offset 10 - 5 = 5
  EXPECT_EQ(FontListAlignOffset(l, 4), 5);
  TMTC img(100, 100);
  sRect r{50, 50, 50, 50};
  DrawFontListText(l, {50, 50}, r, &img);
  // the first line starts at 50 - 10, its mask one pixel in
  EXPECT_EQ(r.x0, 41);
}

TEST(Layout, EmptyMiddleLineAndLeading) {
  TFontList l;
  l.add(synthetic(u'A', 10, 20));
  l.add(synthetic(u'\r', 10, 30));
  auto lf = synthetic(u'\n', 10, 30);
  lf->FStyleData.leading = 7;
  l.add(std::move(lf));
  l.add(synthetic(u'\r', 10, 40));
  auto lf2 = synthetic(u'\n', 10, 40);
  lf2->FStyleData.leading = 3;
  l.add(std::move(lf2));
  l.add(synthetic(u'B', 10, 20));
  int32_t h = -1;
  FontListNextLineHeight(l, 2, h);
  EXPECT_EQ(h, 30);  // the empty line's line feed
  sRect r{0, 100, 0, 100};
  MeasureFontListText(l, {0, 100}, r);
  // B's baseline: 100 + 30 + 7 + 20 + 3 = 160; its mask top 160 - 19 - 2, 22 high
  EXPECT_EQ(r.y1, 161);
}

TEST(Layout, NegativeKerningAndMissingMasks) {
  TFontList l;
  addText(l, u"AB");
  l.get(0)->FStyleData.kerning = -4;
  sRect r;
  MeasureFontListText(l, {0, 50}, r);
  const int32_t bx = l.get(1)->FMask->width();
  EXPECT_EQ(r.x1, 10 - 4 + 1 + std::max(10, bx));  // B at 6, its cell or mask
  // A character without a mask still takes its place.
  TMTC img(60, 60);
  img.fillAll(0);
  l.get(0)->FStyleData.kerning = 0;
  l.get(0)->FMask.reset();
  sRect pen{0, 50, 0, 50};
  DrawFontListText(l, {0, 50}, pen, &img);
  EXPECT_EQ(pen.x1, 10 + 1 + std::max(10, bx));
  EXPECT_EQ(img.pixel(1, 40)->A, 0);     // A not drawn
  EXPECT_EQ(img.pixel(12, 40)->A, 255);  // B in its own place
}

// Glyphs that lie past the picture's right edge (a row cut to nothing) or straddle it
// draw nothing outside and keep every pixel of the picture they do not cover.
TEST(Layout, GlyphsPastThePicturesRightEdgeDrawOnlyInside) {
  TFontList l;
  addText(l, u"ABCDEFGH");  // cells of 10 from the pen
  TMTC img(25, 40);
  img.fillAll(0x00000000u);
  *img.pixel(24, 20) = sBGRA::fromU32(0x00112233u);
  sRect pen{0, 30, 0, 30};
  DrawFontListText(l, {0, 30}, pen, &img);
  EXPECT_EQ(img.pixel(2, 20)->A, 255);  // A inside
  EXPECT_EQ(img.pixel(22, 20)->A, 255);  // C straddles the edge
  EXPECT_EQ(pen.x1, 8 * 10 + 1);         // the whole text measured
  TMTC far(8, 40);
  far.fillAll(0x00445566u);
  sRect pen2{40, 30, 40, 30};
  DrawFontListText(l, {40, 30}, pen2, &far);  // every glyph past the edge
  for (int32_t y = 0; y < far.height(); ++y)
    for (int32_t x = 0; x < far.width(); ++x) ASSERT_EQ(far.pixel(x, y)->u32(), 0x00445566u) << x << "," << y;
}

// The text's own put (whole rows of a glyph at once, its clear columns and rows left
// alone) gives the bytes of the one-pixel put it stands for, over clear, opaque and
// translucent pictures, with glyphs overlapping one another and cut by every edge.
TEST(Layout, GlyphRowsPutAsThePixelPutDoes) {
  const auto onePixel = [](sBGRA* d, uint32_t c, uint8_t w) { PutColorOnTransparentA(d, c, w); };
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 134775813u + 1; };
  struct Ground {
    const char* what;
    std::function<uint32_t(int32_t, int32_t)> colour;
  };
  const std::vector<Ground> grounds = {
      {"clear", [](int32_t, int32_t) { return 0u; }},
      {"opaque", [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 7 + y * 131) * 2654435761u >> 8; }},
      {"translucent", [&](int32_t, int32_t) { return next(); }},
      {"clear with opaque strokes",
       [](int32_t x, int32_t y) { return (x / 3 + y / 5) % 4 == 0 ? 0xFF336699u : 0u; }},
  };
  for (const int32_t size : {7, 24, 61}) {
    for (const uint32_t colour : {0xFF102030u, 0x80C02040u, 0x01FFFFFFu}) {
      TFontList l;
      for (char16_t c : std::u16string(u"Wavy iljg\r\nAVA fig .,")) {
        l.add(measured(c, dejavu(size)));
        l.get(l.count() - 1)->FStyleData.color = sBGRA::fromU32(colour);
        l.get(l.count() - 1)->FStyleData.kerning = -size / 4;
      }
      sRect r;
      MeasureFontListText(l, {0, 0}, r);
      const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
      // The whole text, and cut by each edge of a smaller picture.
      for (const sRect at : {sRect{-r.x0, -r.y0, 0, 0}, sRect{-r.x0 - w / 3, -r.y0 - h / 3, 0, 0},
                             sRect{-r.x0 + w / 2, -r.y0 + h / 2, 0, 0}, sRect{-r.x0 - 5, -r.y0 + 3, 0, 0}}) {
        for (const Ground& g : grounds) {
          SCOPED_TRACE(testing::Message() << size << " " << std::hex << colour << std::dec << " " << g.what
                                          << " at " << at.x0 << "," << at.y0);
          TMTC want(w * 3 / 4 + 1, h * 3 / 4 + 1);
          for (int32_t y = 0; y < want.height(); ++y)
            for (int32_t x = 0; x < want.width(); ++x) *want.pixel(x, y) = sBGRA::fromU32(g.colour(x, y));
          TMTC got(want);
          sRect pen{at.x0, at.y0, at.x0, at.y0};
          DrawFontListText(l, {at.x0, at.y0}, pen, &want, onePixel);
          pen = {at.x0, at.y0, at.x0, at.y0};
          DrawFontListText(l, {at.x0, at.y0}, pen, &got);
          for (int32_t y = 0; y < want.height(); ++y)
            ASSERT_EQ(std::memcmp(want.rowAddr(y), got.rowAddr(y), size_t(want.width()) * 4), 0) << "row " << y;
        }
      }
    }
  }
}

// The text drawn into a picture whose pages a released picture left behind (written
// all over, and of another size) reads the same as drawn into a fresh one.
TEST(Layout, DrawingIntoAReusedPictureEqualsAFreshOne) {
  const uint64_t threshold = pixmem::mapThreshold();
  pixmem::setMapThreshold(uint64_t(64) << 10);
  TFontList l;
  for (char16_t c : std::u16string(u"Pages kept 0123456789")) l.add(measured(c, dejavu(160)));
  sRect r;
  MeasureFontListText(l, {0, 0}, r);
  const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
  ASSERT_GT(uint64_t(w) * uint64_t(h) * 4, uint64_t(1) << 20);
  const auto draw = [&](bool& reused) {
    TMTC img(w, h);
    reused = pixmem::holdsOwnPages(img.rowAddr(0), uint64_t(w) * uint64_t(h) * 4);
    sRect pen{-r.x0, -r.y0, -r.x0, -r.y0};
    DrawFontListText(l, {-r.x0, -r.y0}, pen, &img);
    std::vector<uint32_t> v(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) std::memcpy(&v[size_t(y) * size_t(w)], img.rowAddr(y), size_t(w) * 4);
    return v;
  };
  pixmem::releaseKeptMappings();
  bool reused = true;
  const std::vector<uint32_t> fresh = draw(reused);
  EXPECT_FALSE(reused);
  EXPECT_NE(std::count(fresh.begin(), fresh.end(), 0u), ptrdiff_t(fresh.size())) << "nothing drawn";
  for (const int32_t dirtyHeight : {h, h + h / 3, h - h / 4}) {
    SCOPED_TRACE(dirtyHeight);
    pixmem::releaseKeptMappings();
    {
      TMTC dirty(w, dirtyHeight);
      dirty.fillAll(0xA5C3E1F0u);
    }
    EXPECT_EQ(draw(reused), fresh);
    EXPECT_TRUE(reused);
  }
  pixmem::releaseKeptMappings();
  pixmem::setMapThreshold(threshold);
}

TEST(Layout, LineExtentBeyond16Bits) {
  TFontList l;
  for (int i = 0; i < 3000; ++i) l.add(synthetic(u'W', 30000, 20));
  EXPECT_EQ(FontListLineExtent(l, 0, nullptr), 3000 * 30000);
}

TEST(Layout, ScaleSizes) {
  TFontList l;
  l.add(measured(u'A', dejavu(24)));
  l.get(0)->FStyleData.kerning = -5;
  const int32_t asc24 = l.get(0)->FFontData->FTextInfo.tmAscent;
  ScaleFontListSizes(l, 0.5f, 0.8f, true);
  EXPECT_EQ(l.get(0)->FFontData->FFont->Size, 12);
  EXPECT_EQ(l.get(0)->FStyleData.kerning, -2);
  EXPECT_LT(l.get(0)->FFontData->FTextInfo.tmAscent, asc24);
  ScaleFontListSizes(l, 1, 1000, false);
  EXPECT_EQ(l.get(0)->FFontData->FFont->Size, 999);
}

TEST(Layout, VerticalColumnsGoLeft) {
  TFontList l;
  l.FVert = true;
  for (char16_t c : std::u16string(u"A\r\nB")) l.add(measured(c, dejavu(24), true));
  TMTC img(200, 200);
  sRect r{150, 10, 150, 10};
  DrawFontListText(l, {150, 10}, r, &img);
  EXPECT_LT(r.x0, 150 - 30);  // the second column lies left of the first
  EXPECT_GT(r.y1, 10);
}

// ---- text undo ----

namespace {
std::unique_ptr<TEditTextData> ch(char16_t c) {
  return synthetic(c, 10, 20);
}

struct Editor {
  TFontList list;
  TTextUndoMngr undo;
  void type(int32_t idx, char16_t c, TTextUndoType ut = utNormal) {
    list.insert(idx, ch(c));
    undo.pushUndo(*list.get(idx), idx, etAdd, ut);
  }
  void backspace(int32_t caret) {
    undo.pushUndo(*list.get(caret - 1), caret - 1, etBackSpace, utNormal);
    list.extract(caret - 1);
  }
  void del(int32_t idx, TTextUndoType ut = utNormal) {
    undo.pushUndo(*list.get(idx), idx, etDelete, ut);
    list.extract(idx);
  }
  int32_t cur = 0, s = 0, e = 0;
  void u() { undo.Undo(list, cur, s, e); }
  void r() { undo.Redo(list, cur, s, e); }
};
}  // namespace

TEST(TextUndo, TypingRunsAreOneStep) {
  Editor ed;
  for (int i = 0; i < 3; ++i) ed.type(i, u"abc"[i]);
  EXPECT_EQ(ed.undo.getUndoCount(), 1);
  ed.u();
  EXPECT_EQ(ed.list.count(), 0);
  EXPECT_EQ(ed.cur, 0);
  ed.r();
  EXPECT_EQ(ed.list.getText(), u"abc");
  EXPECT_EQ(ed.cur, 3);

  Editor two;
  two.type(0, u'a');
  two.type(1, u'b');
  two.type(0, u'c');  // the caret moved
  EXPECT_EQ(two.undo.getUndoCount(), 2);
}

TEST(TextUndo, BackspacesAreOneStepRestoredInOrder) {
  Editor ed;
  for (int i = 0; i < 4; ++i) ed.type(i, u"wxyz"[i]);
  ed.undo.setOldEditType(etNone);
  for (int caret = 4; caret > 1; --caret) ed.backspace(caret);
  EXPECT_EQ(ed.list.getText(), u"w");
  EXPECT_EQ(ed.undo.getUndoCount(), 2);
  ed.u();
  EXPECT_EQ(ed.list.getText(), u"wxyz");
  EXPECT_EQ(ed.cur, 4);
  ed.r();
  EXPECT_EQ(ed.list.getText(), u"w");
  EXPECT_EQ(ed.cur, 1);  // where the backspaces left the caret, not past the end
}

TEST(TextUndo, TypingOverSelectionIsOnePair) {
  Editor ed;
  for (int i = 0; i < 4; ++i) ed.type(i, u"abcd"[i]);
  ed.undo.setOldEditType(etNone);
  ed.del(1, utAddWithSelect);
  ed.del(1, utAddWithSelect);
  ed.type(1, u'X', utAddWithSelect);
  EXPECT_EQ(ed.list.getText(), u"aXd");
  ed.u();
  EXPECT_EQ(ed.list.getText(), u"abcd");
  EXPECT_EQ(ed.s, 1);
  ed.r();
  EXPECT_EQ(ed.list.getText(), u"aXd");
}

TEST(TextUndo, StyleStepsAndLimits) {
  Editor ed;
  for (int i = 0; i < 3; ++i) ed.type(i, u"abc"[i]);
  for (int size : {30, 40}) {
    EXPECT_TRUE(ed.undo.pushUndo(ed.list, 0, 1, etChangeSize));
    ed.list.changeFontSize(size, 0, 1);
  }
  EXPECT_EQ(ed.undo.getUndoCount(), 2);
  ed.u();
  EXPECT_EQ(ed.list.get(0)->FFontData->FFont->Size, 12);
  EXPECT_EQ(ed.undo.getRedoCount(), 1);
  EXPECT_TRUE(ed.undo.pushUndo(ed.list, 2, 2, etChangeColor));
  EXPECT_EQ(ed.undo.getRedoCount(), 0);
  EXPECT_FALSE(ed.undo.pushUndo(ed.list, 0, 3, etChangeColor));
  EXPECT_FALSE(ed.undo.pushUndo(ed.list, 0, 0, etDelete));

  TTextUndoMngr m;
  TEditTextData d;
  for (int i = 0; i < 1001; ++i) m.pushUndo(d, 5 * i, etAdd, utNormal);
  EXPECT_EQ(m.getUndoCount(), 1000);

  TTextUndoDataList step;
  step.items.push_back(ch(u'a'));
  EXPECT_FALSE(step.removeData(1));
  EXPECT_FALSE(step.removeData(-1));
  EXPECT_TRUE(step.removeData(0));
  step.setEditType(etAddFromIme);
  EXPECT_EQ(step.FEditType, etAdd);
  step.setEditType(etSetDialogInfo);
  EXPECT_EQ(step.FEditType, etNone);
}

}  // namespace zvt_text_fontUty_test
