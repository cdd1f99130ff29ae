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

// Editing entries of the list: a rename, and the working copy, which follows the current
// entry's name, offset and negative flag.
TEST(Pattern, ListEditsReachTheWorkingCopy) {
  CToneMngr l;
  int notes = 0;
  l.OnChange = [&](CPatMngrBase&) { ++notes; };
  TChannel ch(8, 8);
  ramp(ch);
  ASSERT_EQ(l.appendTone(attr(20), true, nullptr), 0);
  ASSERT_EQ(l.appendPattern(l.createPattern(ch, 100, nullptr)), 1);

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
