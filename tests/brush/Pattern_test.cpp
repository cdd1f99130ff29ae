// Patterns and the tone list: wrapping, the tone's own view of the maker, copies,
// the current entry through deletions, and the working copy painting reads.
#include "brush/Pattern.h"
#include "files/ToneSet.h"

#include <cmath>

#include <gtest/gtest.h>

namespace zvt_brush_Pattern_test {

using namespace zv;

namespace {

SToneAttr attr(float percent, float dpi = 300, float line = 50) {
  SToneAttr a;
  a.pattern = tptRound;
  a.dpi = dpi;
  a.line = line;
  a.percent = percent;
  a.band = 0;
  a.name = u"t";
  return a;
}

const SToneAttr& attrOf(float percent) {
  static SToneAttr a;
  a = attr(percent);
  return a;
}

void ramp(TChannel& ch) {
  for (int32_t y = 0; y < ch.m_dwHeight; ++y)
    for (int32_t x = 0; x < ch.m_dwWidth; ++x) *ch.byteAt(x, y) = uint8_t(x + 10 * y);
}

}  // namespace

TEST(Pattern, StandardPatternWrapsByItsOffset) {
  CPat8 p(4, 3, 2);
  TChannel r(4, 3);
  ramp(r);
  p.copyImage(r);
  p.ofs = {1, 0};
  EXPECT_EQ(p.getValue(0, 0, 0), 1);
  EXPECT_EQ(p.getValue(3, 0, 0), 0);
  EXPECT_EQ(p.getValue(-1, -1, 0), 20);
  p.Fnega = true;
  EXPECT_EQ(p.getValue(0, 0, 0), 254);
  EXPECT_EQ(p.getValue(0, 0, 9), 254);  // other levels read level 0
  EXPECT_EQ(p.getZoomRange(), (sRange{333, 200}));
  CPat8 empty(0, 5, 2);
  EXPECT_EQ(empty.getZoomRange().max, 200);  // no division by the empty side
}

TEST(Pattern, ToneReadsItsMakerShiftedAndCopiesRebuild) {
  CPat8Tone t;
  const SToneAttr a = attr(40);
  ASSERT_TRUE(t.build(&a, nullptr, true, nullptr));
  t.ofs = {2, 3};
  CToneMaker m;
  ASSERT_TRUE(m.buildTone(tptRound, 6, 0, 40, 0));
  for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(t.getValue(x, 5, 0), m.getTone(x - 2, 2, 0));
  EXPECT_EQ(t.getOfsSize(), (sSize{100, 100}));
  EXPECT_EQ(t.getZoomRange(), (sRange{58, 2125}));
  CPat8Tone c(t);
  EXPECT_NE(c.Fid, t.Fid);
  EXPECT_TRUE(IsSamePattern(&c, &t));
  c.setName(u"other");
  EXPECT_FALSE(IsSamePattern(&c, &t));
  // A broken resolution is refused and the tone stays as it was.
  const SToneAttr bad = attr(40, 300, 0);
  EXPECT_FALSE(t.build(&bad, nullptr, true, nullptr));
  EXPECT_EQ(t.tone().line, 50);
}

TEST(Pattern, ListKeepsTheCurrentEntryThroughDeletes) {
  CToneMngr l;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(l.appendTone(attr(10.f * (i + 1)), true, nullptr), i);
  EXPECT_EQ(l.setCurPat(99), 2);
  CPat8* cur = l.getActiveTone();
  ASSERT_TRUE(l.deletePattern(0));
  EXPECT_EQ(l.getActiveTone(), cur);
  ASSERT_TRUE(l.deletePattern(1));  // the current last one: the new last becomes current
  EXPECT_EQ(l.getCurIndex(), 0);
  ASSERT_TRUE(l.deletePattern(0));
  EXPECT_EQ(l.getCurIndex(), -1);
  EXPECT_EQ(l.getCurModPat(), nullptr);
  EXPECT_EQ(l.effectScreenTone(1, 1, 77), 77);
}

TEST(Pattern, WorkingCopyScalesTheToneAndShadesStrokes) {
  CToneMngr l;
  ASSERT_EQ(l.appendTone(attr(100), true, nullptr), 0);
  ASSERT_EQ(l.setCurPat(0), 0);
  EXPECT_EQ(l.effectScreenTone(3, 4, 255), 255);
  EXPECT_EQ(l.effectScreenTone(3, 4, 128), 128);
  l.getPattern(0)->zoom = 200;
  CPat8* w = l.makeModifiedPattern();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->zoom, 100);
  EXPECT_FLOAT_EQ(static_cast<CPat8Tone*>(w)->tone().dpi, 600);
  EXPECT_FLOAT_EQ(l.maker().LineDistance(), 12);
  ASSERT_TRUE(l.makeDefault());
  EXPECT_EQ(l.count(), 3);
  EXPECT_FALSE(l.Modified());
}

TEST(Pattern, CopyIntoBakesTheZoomOfAStandardPattern) {
  // 64 x 64 at 150 % gives 96 x 96 at 100 %, offset kept.
  CPat8 big(64, 64, 2);
  TChannel flat(64, 64);
  flat.PixelFill(77);
  big.copyImage(flat);
  big.zoom = 150;
  big.ofs = {5, -3};
  std::unique_ptr<CPat8> dst;
  ASSERT_TRUE(CopyPatternInto(dst, &big));
  EXPECT_EQ(dst->size, (sSize{96, 96}));
  EXPECT_EQ(dst->zoom, 100);
  EXPECT_EQ(dst->ofs, (TPoint{5, -3}));
  EXPECT_EQ(dst->flags, 2);
  for (int32_t v : {0, 37, 95}) EXPECT_EQ(*dst->Image()->byteAt(v, 95 - v), 77);
  EXPECT_EQ(*dst->level(4)->byteAt(10, 10), 77);  // levels rebuilt from the resampled picture

  // Bilinear with wrap, by hand: 0 | 200 at 200 % samples x = -0.25, 0.25, 0.75, 1.25.
  // -0.25 lies between 200 (wrapped) and 0 with weight 0.75 on 0: 50; and so on.
  CPat8 pair(2, 1, 2);
  TChannel two(2, 1);
  *two.byteAt(0, 0) = 0;
  *two.byteAt(1, 0) = 200;
  pair.copyImage(two);
  pair.zoom = 200;
  ASSERT_TRUE(CopyPatternInto(dst, &pair));
  ASSERT_EQ(dst->size, (sSize{4, 2}));
  const uint8_t want[] = {50, 50, 150, 150};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(*dst->Image()->byteAt(x, y), want[x]) << x << "," << y;

  // At 100 % the levels are copied as they are; into itself works on a copy.
  pair.zoom = 100;
  std::unique_ptr<CPat8> same = std::make_unique<CPat8>(pair);
  ASSERT_TRUE(CopyPatternInto(same, same.get()));
  EXPECT_EQ(*same->Image()->byteAt(1, 0), 200);
}

TEST(Pattern, CopyIntoRebuildsAToneAtTheScaledResolution) {
  CToneMaker shared;
  CPat8Tone src;
  ASSERT_TRUE(src.build(&attrOf(40), &shared, true, nullptr));
  src.zoom = 200;
  src.ofs = {2, 1};
  std::unique_ptr<CPat8> dst = std::make_unique<CPat8Tone>();
  ASSERT_TRUE(CopyPatternInto(dst, &src));
  auto* t = dynamic_cast<CPat8Tone*>(dst.get());
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->tone().dpi, 600);
  EXPECT_EQ(t->zoom, 100);
  EXPECT_NE(t->maker(), &shared);  // its own maker
  CPat8Tone direct;
  SToneAttr a = attrOf(40);
  a.dpi = 600;
  ASSERT_TRUE(direct.build(&a, nullptr, true, nullptr));
  direct.ofs = {2, 1};
  for (int32_t y = 0; y < 30; y += 3)
    for (int32_t x = 0; x < 30; x += 2) ASSERT_EQ(t->getValue(x, y, 0), direct.getValue(x, y, 0));
  // A tone needs a tone to go into; a standard pattern does not go into a tone.
  std::unique_ptr<CPat8> none;
  EXPECT_FALSE(CopyPatternInto(none, &src));
  CPat8 plain(4, 4, 2);
  EXPECT_FALSE(CopyPatternInto(dst, &plain));
  EXPECT_FALSE(CopyPatternInto(dst, nullptr));
}

// Editing entries of the list: a tone rebuilt from new attributes, a rename, and the
// working copy, which follows the current entry's name, offset and negative flag.
TEST(Pattern, ListEditsReachTheWorkingCopy) {
  CToneMngr l;
  int notes = 0;
  l.OnChange = [&](CPatMngrBase&) { ++notes; };
  TChannel ch(8, 8);
  ramp(ch);
  ASSERT_EQ(l.appendTone(attr(20), true, nullptr), 0);
  ASSERT_EQ(l.appendPattern(l.createPattern(ch, 100, nullptr)), 1);
  EXPECT_EQ(l.getToneObj(1), nullptr);
  ASSERT_NE(l.getToneObj(0), nullptr);

  // A tone takes new attributes, and a new identity only when asked.
  const int32_t id = l.getPattern(0)->Fid;
  SToneAttr b = attr(60, 600, 40);
  b.name = u"sixty";
  l.setModified(false);
  ASSERT_TRUE(l.changeToneAttr(0, b, false));
  EXPECT_EQ(l.getPattern(0)->Fid, id);
  EXPECT_FLOAT_EQ(l.getToneObj(0)->tone().percent, 60);
  EXPECT_EQ(l.getPattern(0)->Fname, u"sixty");
  EXPECT_TRUE(l.Modified());
  ASSERT_TRUE(l.changeToneAttr(0, b, true));
  EXPECT_NE(l.getPattern(0)->Fid, id);
  // A standard pattern, an unknown index and attributes no tone is built from are refused
  // and change nothing.
  EXPECT_FALSE(l.changeToneAttr(1, b, false));
  EXPECT_FALSE(l.changeToneAttr(5, b, false));
  EXPECT_FALSE(l.changeToneAttr(0, attr(60, 600, 0), false));
  EXPECT_FLOAT_EQ(l.getToneObj(0)->tone().line, 40);

  // The working copy of a standard pattern at (3, 2), negative.
  CPat8* pat = l.getPattern(1);
  pat->ofs = {3, 2};
  pat->Fnega = true;
  ASSERT_EQ(l.setCurPat(1), 1);
  EXPECT_EQ(l.getCurPat(), pat);
  CPat8* w = l.getCurModPat();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->getValue(0, 0, 0), 255 - (3 + 10 * 2));
  EXPECT_TRUE(l.changeName(1, u"ramp"));
  EXPECT_EQ(pat->Fname, u"ramp");
  EXPECT_EQ(w->Fname, u"ramp");
  EXPECT_FALSE(l.changeName(2, u"none"));
  // A moved offset reaches the working copy through the parameter update.
  pat->ofs = {1, 0};
  pat->Fnega = false;
  EXPECT_EQ(l.updateModifiedPatParam(), w);
  EXPECT_EQ(w->getValue(0, 0, 0), 1);
  EXPECT_EQ(*pat->seekPattern(-1, -1), 0 + 10 * 7);  // (0, -1) wraps to the last row
  notes = 0;
  l.freeModPat();
  EXPECT_EQ(l.getCurModPat(), nullptr);
  EXPECT_EQ(l.updateModifiedPatParam(), nullptr);
  EXPECT_EQ(l.effectScreenTone(0, 0, 200), 200);
  EXPECT_EQ(notes, 1);
}

}  // namespace zvt_brush_Pattern_test

namespace zvt_brush_Pattern_test {

// The shipped tone set is the default one: two 64 x 64 dot screens, pitch 8 with
// radius 2 and pitch 16 with radius 3, the first dot centred at pitch * sqrt(2) / 2.
// A blank entry would make a layer that chooses it vanish.
TEST(Pattern, ShippedDefaultToneSetHoldsTheTwoDotScreens) {
  CToneMngr shipped;
  ASSERT_EQ(ReadToneFile(ZV_CORPUS_DIR "/../../data/presets/default.zts", shipped, false), ST_OK);
  ASSERT_EQ(shipped.count(), 2);
  struct Case { int pitch; double r; };
  const Case cases[] = {{8, 2.0}, {16, 3.0}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    CPat8* p = shipped.getPattern(i);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->size, (sSize{64, 64}));
    const int pit = cases[i].pitch;
    const double c = pit * std::sqrt(2.0) / 2, area = 3.14159265 * cases[i].r * cases[i].r;
    // The dot centre's pixel is full and the point half a pitch away empty.
    EXPECT_EQ(*p->seekPattern(int(c), int(c)), 255);
    EXPECT_EQ(*p->seekPattern(int(c + pit / 2.0), int(c + pit / 2.0)), 0);
    // Every whole cell is the same dot, covering about pi r^2 pixels.
    auto at = [&](int x, int y) { return *p->seekPattern(x, y); };
    int inFirst = 0;
    for (int y = 0; y < pit; ++y)
      for (int x = 0; x < pit; ++x) {
        inFirst += at(x, y) != 0;
        for (int cy = 0; cy + pit <= 64; cy += pit)
          for (int cx = 0; cx + pit <= 64; cx += pit) ASSERT_EQ(at(cx + x, cy + y), at(x, y)) << x << "," << y;
      }
    EXPECT_GT(inFirst, area * 0.7);
    EXPECT_LT(inFirst, area * 2.0);
  }
}

}  // namespace zvt_brush_Pattern_test
