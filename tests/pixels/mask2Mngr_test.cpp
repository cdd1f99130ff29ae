#include "pixels/mask2Mngr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "ZvTest.h"
#include "pixels/ColorMath.h"
#include "platform/DebugOut.h"
#include "platform/Notice.h"

namespace zvt_pixels_mask2Mngr_test {

namespace {

using namespace zv;
using Mask = CMaskMngr::Mask;

// A channel of one value.
struct Filled : TChannel {
  Filled(int32_t w, int32_t h, uint8_t v) : TChannel(w, h) { PixelFill(v); }
};

// Puts a mask of value v covering the document rect r into slot idx.
void putMask(CMaskMngr& list, int32_t idx, const sRect& r, uint8_t v) {
  Filled c(r.x1 - r.x0, r.y1 - r.y0, v);
  Mask old;
  ASSERT_TRUE(list.replaceMask(idx, c, c.size(), TPoint{-r.x0, -r.y0}, old, matNew));
}

sRect docRect(const CMaskData& md) {
  sRect r;
  md.getMaskRect(r);
  return r;
}

TEST(MaskMngr, SlotsCaptionsAndIndexes) {
  CMaskMngr list(16);
  ASSERT_EQ(list.getMaskCount(), 1);
  EXPECT_EQ(list.getCurIndex(), 0);
  EXPECT_EQ(list.getMask(0)->Caption(), "Selection 1");
  EXPECT_FALSE(list.getMask(0)->hasMask());
  CMaskData* first = list.getMask(0);
  EXPECT_EQ(list.insertMask(-1), 0);
  EXPECT_EQ(list.getMask(0)->Caption(), "Selection 2");
  EXPECT_EQ(list.getMask(1), first);
  EXPECT_EQ(first->getIndex(), 1);

  EXPECT_EQ(list.setCurIndex(2), 2);  // the count: appends an empty slot
  EXPECT_EQ(list.getMaskCount(), 3);
  EXPECT_EQ(list.setCurIndex(4), 2);  // beyond: ignored
  EXPECT_EQ(list.getMaskCount(), 3);

  EXPECT_EQ(list.moveMask(0, 0), -1);
  EXPECT_EQ(list.moveMask(0, 7), -1);
  CMaskData* last = list.getMask(2);
  EXPECT_EQ(list.moveMask(0, 2), 0);
  EXPECT_EQ(list.getMask(0), last);
  EXPECT_EQ(last->getIndex(), 0);

  Mask md;
  putMask(list, 1, {0, 0, 10, 10}, 5);
  const std::string title = list.getMask(1)->Caption();
  ASSERT_TRUE(list.deleteMask(1, md));
  EXPECT_TRUE(md && md->hasMask());
  EXPECT_EQ(list.getMaskCount(), 3);
  EXPECT_FALSE(list.getMask(1)->hasMask());
  EXPECT_EQ(list.getMask(1)->Caption(), title);
  EXPECT_FALSE(list.deleteMask(3, md));

  EXPECT_EQ(list.duplicateMask(2), 2);  // the copy goes in front of its source
  EXPECT_EQ(list.getMaskCount(), 4);
  EXPECT_EQ(list.getMask(2)->Caption(), list.getMask(3)->Caption());
  EXPECT_NE(list.getMask(2)->getUniqueID(), list.getMask(3)->getUniqueID());

  list.setCurIndex(3);
  ASSERT_TRUE(list.removeMask(3, md));
  EXPECT_EQ(list.getCurIndex(), 2);
  EXPECT_EQ(list.getMaskCount(), 3);


  EXPECT_EQ(maskAddTypeCaption(matAnd), "Int&ersect with Selection");
  EXPECT_EQ(maskAddTypeCaption(4), "");
  EXPECT_EQ(list.deleteAll(), 3);
  EXPECT_EQ(list.getCurIndex(), -1);
  EXPECT_FALSE(list.hasActiveMask());
}

// The combinations on hand-built rects: an existing mask of 200 over the
// document rect (10, 5)-(30, 15) on a 100 by 100 paper.
TEST(MaskMngr, CombiningFollowsTheUnionRectangle) {
  CMaskMngr list(16);
  list.setPaperSize({100, 100});
  putMask(list, 0, {10, 5, 30, 15}, 200);
  const CMaskData& old = *list.getMask(0);
  EXPECT_EQ(docRect(old), (sRect{10, 5, 30, 15}));
  EXPECT_EQ(old.viewPosition(), (TPoint{-10, -5}));

  // Add a 10 by 10 channel of 100 at (50, 40): the union (10, 5)-(60, 50).
  Filled add(10, 10, 100);
  Mask m = list.createAddMask(0, add, add.size(), TPoint{-50, -40});
  ASSERT_TRUE(m);
  EXPECT_EQ(docRect(*m), (sRect{10, 5, 60, 50}));
  EXPECT_EQ(m->viewPosition(), (TPoint{-10, -5}));
  EXPECT_EQ(m->getMaskValue(15, 10), 200);
  EXPECT_EQ(m->getMaskValue(55, 45), 100);
  EXPECT_EQ(m->getMaskValue(40, 30), 0);
  // Overlapping: the maximum.
  Filled over(5, 5, 100);
  m = list.createAddMask(0, over, over.size(), TPoint{-8, -3});
  ASSERT_TRUE(m);
  EXPECT_EQ(docRect(*m), (sRect{8, 3, 30, 15}));
  EXPECT_EQ(m->getMaskValue(11, 6), 200);
  EXPECT_EQ(m->getMaskValue(8, 3), 100);

  // Intersect a 20 by 20 channel of 128 at (20, 0): the union (10, 0)-(40, 20),
  // the product where both are, 0 elsewhere.
  Filled andc(20, 20, 128);
  m = list.createAndMask(0, andc, andc.size(), TPoint{-20, 0});
  ASSERT_TRUE(m);
  EXPECT_EQ(docRect(*m), (sRect{10, 0, 40, 20}));
  EXPECT_EQ(m->getMaskValue(25, 10), int32_t(mul255(200, 128)));
  EXPECT_EQ(m->getMaskValue(15, 10), 0);
  EXPECT_EQ(m->getMaskValue(35, 10), 0);
  EXPECT_EQ(m->getMaskValue(25, 2), 0);

  // Subtract a channel of 255 at (25, 0): the old rect and offset stay.
  Filled sub(10, 20, 255);
  m = list.createSubMask(0, sub, sub.size(), TPoint{-25, 0});
  ASSERT_TRUE(m);
  EXPECT_EQ(docRect(*m), (sRect{10, 5, 30, 15}));
  EXPECT_EQ(m->getMaskValue(27, 10), 0);
  EXPECT_EQ(m->getMaskValue(20, 10), 200);
  Filled part(100, 100, 100);
  m = list.createSubMask(0, part, part.size(), TPoint{0, 0});
  EXPECT_EQ(m->getMaskValue(20, 10), 155);  // min(200, 255 - 100)
  Filled all(100, 100, 255);
  m = list.createSubMask(0, all, all.size(), TPoint{0, 0});
  sRect r;
  EXPECT_FALSE(m->getMaskEnbRect(r));
  // The old mask is as it was.
  for (int32_t y = 5; y < 15; ++y)
    for (int32_t x = 10; x < 30; ++x) ASSERT_EQ(old.getMaskValue(x, y), 200);
  EXPECT_EQ(old.Image()->getColor(25, 5), 0u);  // its bytes beyond the image too

  // Nothing to combine with in an empty slot: add is a new mask, the others nothing.
  list.setCurIndex(1);
  Mask n1 = list.createAddMask(1, add, add.size(), TPoint{-50, -40});
  Mask n2 = list.createNewMask(1, add, add.size(), TPoint{-50, -40});
  ASSERT_TRUE(n1 && n2);
  EXPECT_EQ(docRect(*n1), docRect(*n2));
  EXPECT_EQ(n1->getMaskValue(55, 45), n2->getMaskValue(55, 45));
  EXPECT_FALSE(list.createSubMask(1, add, add.size(), TPoint{0, 0}));
  EXPECT_FALSE(list.createAndMask(1, add, add.size(), TPoint{0, 0}));
  // A channel that cannot be copied builds nothing.
  TChannel none;
  EXPECT_FALSE(list.createNewMask(1, none, sSize{5, 5}, TPoint{0, 0}));
}

TEST(MaskMngr, BindingTwoSlots) {
  CMaskMngr list(16);
  list.setPaperSize({100, 100});
  putMask(list, 0, {10, 10, 20, 20}, 255);
  list.setCurIndex(1);
  Mask md;
  EXPECT_FALSE(list.bindMask(1, 0, md, matAnd));  // nothing to intersect with
  EXPECT_FALSE(list.getMask(1)->hasMask());
  EXPECT_FALSE(list.bindMask(0, 1, md, matAdd));  // the source has no image
  const std::string t1 = list.getMask(1)->Caption();
  ASSERT_TRUE(list.bindMask(1, 0, md, matAdd));  // onto an empty slot: a copy with the old title
  EXPECT_EQ(list.getMask(1)->Caption(), t1);
  EXPECT_EQ(list.getMask(1)->getIndex(), 1);
  EXPECT_EQ(docRect(*list.getMask(1)), (sRect{10, 10, 20, 20}));
  putMask(list, 1, {15, 0, 40, 12}, 100);
  ASSERT_TRUE(list.bindMask(1, 0, md, matAdd));
  EXPECT_EQ(docRect(*list.getMask(1)), (sRect{10, 0, 40, 20}));
  EXPECT_EQ(list.getMask(1)->getMaskValue(16, 11), 255);
  EXPECT_EQ(list.getMask(1)->getMaskValue(30, 5), 100);
  EXPECT_EQ(docRect(*md), (sRect{15, 0, 40, 12}));
}

TEST(MaskMngr, InvertExtendCutAndShrink) {
  CMaskMngr list(16);
  list.setPaperSize({100, 100});
  // Wholly on the paper: inverted in place.
  putMask(list, 0, {10, 10, 20, 20}, 255);
  CMaskData* inPlace = list.getMask(0);
  Mask omd;
  ASSERT_TRUE(list.invertMaskEx(0, omd));
  EXPECT_EQ(omd, nullptr);
  EXPECT_EQ(list.getMask(0), inPlace);
  EXPECT_EQ(inPlace->getMaskValue(15, 15), 0);
  EXPECT_EQ(list.cutOutside(0), false);
  EXPECT_FALSE(list.hasExtendSize(0, {100, 100}));

  // Reaching past the left edge: extended to the union with the paper first.
  putMask(list, 0, {-20, 10, 50, 30}, 255);
  EXPECT_TRUE(list.hasExtendSize(0, {100, 100}));
  ASSERT_TRUE(list.invertMaskEx(0, omd));
  ASSERT_TRUE(omd);
  EXPECT_EQ(docRect(*omd), (sRect{-20, 10, 50, 30}));
  const CMaskData& inv = *list.getMask(0);
  EXPECT_EQ(docRect(inv), (sRect{-20, 0, 100, 100}));
  EXPECT_EQ(inv.viewPosition(), (TPoint{20, 0}));
  EXPECT_EQ(inv.getMaskValue(60, 50), 255);
  EXPECT_EQ(inv.getMaskValue(0, 20), 0);
  EXPECT_EQ(inv.getMaskValue(-10, 20), 0);
  EXPECT_EQ(inv.getMaskValue(-10, 50), 255);

  // Cut what lies off the paper: a paper-sized mask with view offset 0.
  putMask(list, 0, {-30, -30, 40, 40}, 200);
  Mask cut;
  ASSERT_TRUE(list.cutOutside(0, cut));
  const CMaskData& c = *list.getMask(0);
  EXPECT_EQ(docRect(c), (sRect{0, 0, 100, 100}));
  EXPECT_EQ(c.getMaskValue(39, 39), 200);
  EXPECT_EQ(c.getMaskValue(40, 39), 0);
  EXPECT_EQ(c.getMaskValue(39 >> 2, 0, 2), 200);  // the levels were rebuilt
  EXPECT_EQ(c.Caption(), cut->Caption());

  // Trim: the corner of the non-zero pixels, at least the paper's size.
  putMask(list, 0, {-50, -50, 150, 150}, 0);
  CMaskData& big = *list.getMask(0);
  for (int32_t y = 20; y < 40; ++y)
    for (int32_t x = -10; x < 30; ++x) big.Image()->setPixel(x + 50, y + 50, 77);
  Mask trimmed;
  ASSERT_TRUE(list.shrinkSize(0, trimmed));
  const CMaskData& t = *list.getMask(0);
  EXPECT_EQ(docRect(t), (sRect{-10, 20, 90, 120}));
  EXPECT_EQ(t.viewPosition(), (TPoint{10, -20}));
  EXPECT_EQ(t.getMaskValue(-10, 20), 77);
  EXPECT_EQ(t.getMaskValue(29, 39), 77);
  EXPECT_EQ(t.getMaskValue(30, 39), 0);
  // An all-zero mask off the paper is cut instead.
  putMask(list, 0, {-5, 0, 100, 100}, 0);
  ASSERT_TRUE(list.shrinkSize(0));
  EXPECT_EQ(docRect(*list.getMask(0)), (sRect{0, 0, 100, 100}));
}

TEST(MaskMngr, ExtendingCoversTheUnionWithThePaper) {
  CMaskMngr list(16);
  list.setPaperSize({100, 100});
  struct Case {
    sRect r, want;
  };
  const Case cases[] = {
      {{120, 10, 150, 30}, {0, 0, 150, 100}},
      {{-40, -30, 10, 10}, {-40, -30, 100, 100}},
      {{20, 20, 30, 30}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    putMask(list, 0, c.r, 66);
    CMaskData& md = *list.getMask(0);
    md.setCaption("ext");
    Mask n;
    ASSERT_TRUE(list.makeExtendMask(md, n));
    EXPECT_EQ(docRect(*n), c.want);
    EXPECT_EQ(n->viewPosition(), (TPoint{-c.want.x0, -c.want.y0}));
    EXPECT_EQ(n->Caption(), "ext");
    EXPECT_EQ(n->getMaskValue(c.r.x0, c.r.y0), 66);
    EXPECT_EQ(n->getMaskValue(c.r.x1 - 1, c.r.y1 - 1), 66);
    EXPECT_EQ(n->getMaskValue(c.r.x1, c.r.y1 - 1), c.r.x1 < c.want.x1 ? 0 : -1);
    EXPECT_EQ(n->getMaskValue((c.r.x0 >> 1) - 1, c.r.y0 >> 1, 1), 0);
    EXPECT_EQ(&md, list.getMask(0));  // the list is left alone
  }
}

TEST(MaskMngr, PlacementQueries) {
  CMaskMngr list(16);
  list.setPaperSize({100, 80});
  struct Case {
    sRect r;
    bool onPaper, extends;
  };
  const Case cases[] = {
      {{0, 0, 100, 80}, true, false}, {{10, 10, 20, 20}, true, false}, {{-1, 0, 50, 50}, false, true},
      {{0, 0, 101, 80}, false, true}, {{0, 0, 100, 81}, false, true},  {{90, 70, 110, 90}, false, true},
  };
  for (const Case& c : cases) {
    putMask(list, 0, c.r, 9);
    sRect r;
    EXPECT_EQ(list.getMaskRect(list.getMask(0), r), c.onPaper) << c.r.x0 << "," << c.r.x1;
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(list.hasExtendSize(-1, {100, 80}), c.extends);
    sRect acc{0, 0, 1, 1};
    EXPECT_EQ(list.findMaxRect(acc), 1);
    EXPECT_EQ(acc, (sRect{std::min(0, c.r.x0), std::min(0, c.r.y0), c.r.x1, c.r.y1}));
  }
  EXPECT_EQ(list.getMaskValue(95, 75, 0), 9);
  EXPECT_EQ(list.calcMemSize(), 0u);
}

TEST(MaskMngr, ResamplingKeepsRectsInProportion) {
  CMaskMngr list(16);
  list.setPaperSize({100, 50});
  list.setMaxPreviewSize({32, 32});
  putMask(list, 0, {10, -5, 50, 15}, 255);  // 40 by 20, view (-10, 5)
  for (int mode = 1; mode <= 2; ++mode) {
    auto c = mode == 1 ? list.makeResizedCopyOld({200, 100}) : list.makeResizedCopyHQ({200, 100});
    ASSERT_TRUE(c) << mode;
    const CMaskData* m = c->getMask(0);
    ASSERT_TRUE(m) << mode;
    EXPECT_EQ(docRect(*m), (sRect{20, -10, 100, 30})) << mode;
    EXPECT_EQ(m->getMaskValue(50, 0), 255) << mode;
    EXPECT_EQ(m->Caption(), list.getMask(0)->Caption());
  }

  // The same size keeps every mask as it was, a negative offset too.
  putMask(list, 0, {-7, -3, 40, 20}, 128);
  list.setCurIndex(1);
  std::vector<CMaskMngr::Mask> made;
  ASSERT_TRUE(list.makeResolutionMasks({100, 50}, 2, made));
  list.tradeMasks(made);
  EXPECT_EQ(docRect(*list.getMask(0)), (sRect{-7, -3, 40, 20}));
  EXPECT_EQ(list.getMask(0)->getMaskValue(0, 0), 128);
  EXPECT_FALSE(list.getMask(1)->hasMask());

  auto copy = list.makeResizedCopyOld({50, 25});
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getMaskCount(), 2);
  EXPECT_EQ(copy->getCurIndex(), 1);
  EXPECT_EQ(copy->TotalNumber(), 1);
  EXPECT_EQ(copy->PaperSize(), (sSize{50, 25}));
  EXPECT_EQ(docRect(*copy->getMask(0)), (sRect{-3, -1, 20, 10}));  // 47 by 23 halved, offset (7, 3) halved
  EXPECT_EQ(docRect(*list.getMask(0)), (sRect{-7, -3, 40, 20}));   // this list unchanged
}

// A mask far larger than the paper gets its true size: 20000 wide at four times
// is 80000, where 32-bit products would give 14464.
TEST(MaskMngr, ResizedMasksGetTheirTrueSize) {
  CMaskMngr list(16);
  list.setPaperSize({1000, 10});
  putMask(list, 0, {-19000, 0, 1000, 2}, 255);
  auto c = list.makeResizedCopyOld({4000, 10});
  ASSERT_TRUE(c);
  const CMaskData* m = c->getMask(0);
  EXPECT_EQ(m->Image()->Width(), 80000);
  EXPECT_EQ(m->viewPosition(), (TPoint{76000, 0}));
  EXPECT_EQ(m->getMaskValue(-75000, 1), 255);
}

// When one mask cannot be resampled no slot changes.
TEST(MaskMngr, ResolutionChangeIsAllOrNothing) {
  CMaskMngr list(16);
  list.setPaperSize({1, 1});
  putMask(list, 0, {0, 0, 10, 1}, 255);
  list.setCurIndex(1);
  putMask(list, 1, {0, 0, 100000, 1}, 255);  // at 30000 times: wider than any mask
  CMaskData* first = list.getMask(0);
  CMaskData* second = list.getMask(1);
  std::vector<CMaskMngr::Mask> made;
  EXPECT_FALSE(list.makeResolutionMasks({30000, 1}, 2, made));
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(list.getMask(0), first);
  EXPECT_EQ(list.getMask(1), second);
  EXPECT_EQ(first->Image()->Width(), 10);

  std::string said;
  auto prev = setDebugSink([&](const std::string& s) { said += s; });
  EXPECT_EQ(list.makeResizedCopyHQ({30000, 1}), nullptr);
  setDebugSink(prev);
  EXPECT_EQ(said, "makeZoomMask: Exception!");
}

TEST(MaskMngr, ExtendingBeyondThirtyTwoBitsWarns) {
  CMaskMngr list(16);
  list.setPaperSize({100, 100});
  putMask(list, 0, {0, 0, 10, 10}, 255);
  CMaskData* md = list.getMask(0);
  md->setViewPosition({-(INT_MAX - 5), 0});  // the document rect ends past 2^31
  CQuietNotice rec;
  setNotice(&rec);
  Mask omd;
  EXPECT_FALSE(list.invertMaskEx(0, omd));
  setNotice(nullptr);
  EXPECT_EQ(rec.last(), "makeExtendMask: exception!");
  EXPECT_EQ(list.getMask(0), md);
  EXPECT_EQ(md->Image()->getColor(0, 0), 255u);
}

}  // namespace

}  // namespace zvt_pixels_mask2Mngr_test
