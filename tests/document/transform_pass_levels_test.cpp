// The merge thread's pass over a resting layer transform, run on a real document: level 0
// ends as applying leaves it, and each level above is the alpha-weighted 2 x 2 mean of the
// one below, computed here from the reduction's rule, on papers of odd sizes too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "ZvTest.h"
#include "document/Paper.h"
#include "docview/MergeThread.h"
#include "paperHash.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace zvt_document_transform_pass_levels_test {

using namespace zv;
using namespace std::chrono_literals;

namespace {

std::vector<uint32_t> level(TPaper& p, int32_t l) {
  const TTC& m = *p.GetMergedImage(l);
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < m.height(); ++y)
    for (int32_t x = 0; x < m.width(); ++x) v.push_back(m.getColor(x, y));
  return v;
}

// The weighted 2 x 2 mean of a level of size w x h at (x, y); beyond the level the pixel
// `outside` (transparent, or the canvas colour where that shows).
uint32_t mean4(const std::vector<uint32_t>& s, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t outside) {
  uint32_t a = 0, c[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const int32_t sx = 2 * x + k % 2, sy = 2 * y + k / 2;
    const uint32_t p = sx < w && sy < h ? s[size_t(sy) * w + sx] : outside, pa = p >> 24;
    a += pa;
    for (int i = 0; i < 3; ++i) c[i] += ((p >> (8 * i)) & 255) * pa;
  }
  uint32_t out = ((a + 3) >> 2) << 24;
  if (a)
    for (int i = 0; i < 3; ++i) out |= (c[i] / a) << (8 * i);
  return out;
}

}  // namespace

// Every target of a layer transform, with and without a selection, on a paper of odd
// sides with the canvas colour shown and hidden; the frame reaches past the right and
// bottom edges, so the reduced pixels there are half off the paper.
TEST(TransformPassLevels, RestingPassLeavesTheAppliedLevelZeroAndReducedLevels) {
  enum Kind { layer, linkedMask, maskAlone };
  const char* names[] = {"layer", "linked mask", "mask alone"};
  const sSize paper{37, 29};
  for (const bool canvas : {true, false})
    for (const Kind kind : {layer, linkedMask, maskAlone})
      for (const bool withSel : {false, true}) {
        SCOPED_TRACE(testing::Message() << (canvas ? "canvas, " : "no canvas, ") << names[kind]
                                        << (withSel ? " in a selection" : ""));
        zvtest::TestRng rng(7);
        TPaper a(nullptr, 64, 64);
        ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), paper.x, paper.y, paper.x, paper.y, 72, false, false), ST_OK);
        ASSERT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
        CLayerData& l = *a.getLayerData(1);
        for (int32_t y = 0; y < l.imageTC->Height(); ++y)
          for (int32_t x = 0; x < l.imageTC->Width(); ++x)
            l.imageTC->setPixel(x, y, uint32_t(rng.next()) | (rng.below(3) ? 0xFF000000u : 0));
        l.updateMipmapCaches(false);
        if (kind != layer) {
          ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {3, 2}, {30, 25}, matNew, true));
          ASSERT_TRUE(a.EventLayerMaskCreateFromSelection(1, a.getMaskMngr()->getCurIndex(), lmReveal, true));
          if (l.readLinkMask() != (kind != maskAlone)) {
            ASSERT_TRUE(a.EventLayerMaskLink(1, kind != maskAlone, true));
          }
          CBlockVCH& mk = *l.GetFullLayerMask();
          for (int32_t y = 0; y < mk.Height(); ++y)
            for (int32_t x = 0; x < mk.Width(); ++x) mk.setPixel(x, y, rng.byte());
          l.UpdateMaskMipmapCaches();
          a.eventSelectDelete(a.FlowImage(), 1, true);
        }
        if (withSel) {
          ASSERT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {6, 5}, {29, 24}, matNew, true));
        }
        a.EventLayerActive(a.FlowImage(), 1, kind == maskAlone ? emLayerMask : emLayerImage);
        if (!canvas) a.switchVisCanvasColor(false, false, false, false);
        // The display's quick sampler differs most from the apply's.
        ASSERT_TRUE(a.doLayerTransform(tmFreeTransform, mmIntegration));
        TSelectTransform& T = *a.FreeTransformer();
        const TPointF tl = T.ViewMarkerPoint(mtTopLeft), br = T.ViewMarkerPoint(mtBottomRight);
        T.setTransformPoints({tl.x + 3.5f, tl.y - 2.25f}, {br.x + 9.5f, tl.y + 3.75f}, {br.x + 4.5f, br.y + 6.25f},
                             {tl.x - 1.5f, br.y + 0.25f});
        T.changePerspectiveRatio(60);
        ASSERT_TRUE(T.transformPointsIsConvex());
        T.FModify = true;
        T.SnapViewPoints();
        a.makeMergedImage();

        // As the window does when the frame comes to rest: the frame taken, the pass asked.
        struct : IMergeThreadHost {
        } host;
        TPaperMergeTarget target(a);
        TUpdateMergedImageThread th(host, &target);
        th.setUpdateMode(umTransform);
        const sRect all{0, 0, paper.x, paper.y};
        a.prepareTransformRest();
        th.request(&all, all, 0);
        for (int i = 0; i < 5000 && (th.startPending() || !th.isIdle()); ++i) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(th.isIdle());
        for (int32_t k = 0; k < kMergedLevels; ++k) EXPECT_TRUE(th.getDoneMerge(k)) << k;
        std::vector<std::vector<uint32_t>> lv;
        for (int32_t k = 0; k < kMergedLevels; ++k) lv.push_back(level(a, k));
        const uint32_t outside = canvas ? 0xFF000000u | (a.CanvasColor() & 0xFFFFFFu) : 0u;
        int wrong = 0;
        for (int32_t k = 1; k < kMergedLevels; ++k) {
          const TTC& below = *a.GetMergedImage(k - 1);
          const TTC& here = *a.GetMergedImage(k);
          for (int32_t y = 0; y < here.height(); ++y)
            for (int32_t x = 0; x < here.width(); ++x) {
              const uint32_t want = mean4(lv[size_t(k - 1)], below.width(), below.height(), x, y, outside);
              const uint32_t got = lv[size_t(k)][size_t(y) * here.width() + x];
              if (got != want && ++wrong < 4)
                ADD_FAILURE() << "level " << k << " at " << x << "," << y << std::hex << " got " << got << " want "
                              << want;
            }
        }
        EXPECT_EQ(wrong, 0);
        ASSERT_TRUE(a.doTransformEnd(true));
        a.makeMergedImage(0);
        EXPECT_EQ(level(a, 0), lv[0]) << "the resting level 0 is what applying leaves";
      }
}

// What the window does while a pass draws the resting picture: it merges its view box at
// the shown level, and it stops the pass before a drag, a typed value, a cancel or an
// apply changes the frame. Each ends with the frame at rest, merged by the pass as the
// paper merges it on one thread.
TEST(TransformPassLevels, WindowWorkDuringThePass) {
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "apply" : "cancel");
    zvtest::TestRng rng{11};
    TPaper a(nullptr, 64, 64);
    ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), 97, 83, 97, 83, 72, false, false), ST_OK);
    ASSERT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
    CLayerData& l = *a.getLayerData(1);
    for (int32_t y = 0; y < l.imageTC->Height(); ++y)
      for (int32_t x = 0; x < l.imageTC->Width(); ++x) l.imageTC->setPixel(x, y, uint32_t(rng.next()) | 0xFF000000u);
    l.updateMipmapCaches(false);
    const uint64_t before = [&] {
      uint64_t h = 0;
      for (int32_t y = 0; y < 83; ++y)
        for (int32_t x = 0; x < 97; ++x) h = h * 31 + l.imageTC->getColor(x, y);
      return h;
    }();
    ASSERT_TRUE(a.doLayerTransform(tmFreeTransform, mmAnisotropic));
    TSelectTransform& T = *a.FreeTransformer();
    a.makeMergedImage();
    struct : IMergeThreadHost {
    } host;
    TPaperMergeTarget target(a);
    TUpdateMergedImageThread th(host, &target);
    th.setUpdateMode(umTransform);
    const sRect all{0, 0, 97, 83};
    const sBox view0{10, 8, 60, 50}, view1{5, 4, 30, 25};
    auto rest = [&] {
      T.SnapViewPoints();
      T.dropRestPictures();
      a.prepareTransformRest();
      th.request(&all, all, 0);
    };
    for (int round = 0; round < 12; ++round) {
      rest();
      for (int k = int(rng.below(4)); k > 0; --k) {
        a.UpdateMergedImage(0, &view0);
        a.UpdateMergedImage(1, &view1);
      }
      // The frame changes only with the pass stopped.
      if (rng.below(2)) {
        th.SetFreeTransformDrag(true);
        th.stopAndWait();
        T.setQuickPreview(true);
        const TPointF c = T.ViewMarkerPoint(mtTopRight);
        T.setTransformPoints(T.ViewMarkerPoint(mtTopLeft), {c.x + float(rng.below(9)) - 4, c.y + 2},
                             T.ViewMarkerPoint(mtBottomRight), T.ViewMarkerPoint(mtBottomLeft));
        T.SnapViewPoints();
        T.dropRestPictures();
        a.UpdateMergedImage(0, &view0);
        T.setQuickPreview(false);
        th.SetFreeTransformDrag(false);
      } else {
        th.stopAndWait();
        T.changePerspectiveRatio(rng.below(101));
      }
      T.FModify = true;
    }
    rest();
    while (th.startPending() || !th.isIdle()) std::this_thread::sleep_for(1ms);
    const auto shown = level(a, 0);
    a.makeMergedImage(0);
    EXPECT_EQ(shown, level(a, 0)) << "the pass's level 0 is the paper's own merge";
    th.stopAndWait();
    const bool convex = T.transformPointsIsConvex();
    EXPECT_EQ(a.doTransformEnd(apply), apply && convex);
    a.makeMergedImage(0);
    if (!apply) {
      uint64_t h = 0;
      for (int32_t y = 0; y < 83; ++y)
        for (int32_t x = 0; x < 97; ++x) h = h * 31 + a.getLayerData(1)->imageTC->getColor(x, y);
      EXPECT_EQ(h, before) << "a cancel leaves the layer as it was";
    }
  }
}

namespace {

// A document of 310 x 300 (more rows than one band of the grid fills) whose layer of noise
// with a linked mask of noise is under a turned and distorted free transform at rest, within
// a selection when asked; or its mask alone, unlinked, moving.
std::unique_ptr<TPaper> restingDoc(bool withSel, bool maskAlone = false) {
  zvtest::TestRng rng(23);
  auto p = std::make_unique<TPaper>(nullptr, 64, 64);
  TPaper& a = *p;
  EXPECT_EQ(a.eventEditCreate("a", a.FlowImage(), 310, 300, 310, 300, 72, false, false), ST_OK);
  EXPECT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
  CLayerData& l = *a.getLayerData(1);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 310; ++x) l.imageTC->setPixel(x, y, uint32_t(rng.next()) | (rng.below(4) ? 0xFF000000u : 0));
  l.updateMipmapCaches(false);
  EXPECT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {4, 3}, {300, 290}, matNew, true));
  EXPECT_TRUE(a.EventLayerMaskCreateFromSelection(1, a.getMaskMngr()->getCurIndex(), lmReveal, true));
  if (l.readLinkMask() == maskAlone) {
    EXPECT_TRUE(a.EventLayerMaskLink(1, !maskAlone, true));
  }
  CBlockVCH& mk = *l.GetFullLayerMask();
  for (int32_t y = 0; y < mk.Height(); ++y)
    for (int32_t x = 0; x < mk.Width(); ++x) mk.setPixel(x, y, rng.byte());
  l.UpdateMaskMipmapCaches();
  a.eventSelectDelete(a.FlowImage(), 1, true);
  if (withSel) {
    EXPECT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {20, 15}, {280, 290}, matNew, true));
  }
  a.EventLayerActive(a.FlowImage(), 1, maskAlone ? emLayerMask : emLayerImage);
  EXPECT_TRUE(a.doLayerTransform(tmFreeTransform, mmAnisotropic));
  TSelectTransform& T = *a.FreeTransformer();
  T.setTransformPoints({30.5f, 12.25f}, {290.5f, 40.75f}, {270.25f, 295.5f}, {8.5f, 260.0f});
  T.changePerspectiveRatio(40);
  T.FModify = true;
  T.SnapViewPoints();
  a.makeMergedImage();
  return p;
}

// Counts the pass's stop tests within the resting drawing, and at the chosen one does what
// the window does: sets the stop flag, or asks again.
struct CountingTarget : TPaperMergeTarget {
  using TPaperMergeTarget::TPaperMergeTarget;
  std::function<void()> fire;
  std::atomic<int32_t> fireAt{-1}, asked{0}, askedAfter{-1};
  void drawTransformRest(const std::function<bool()>& abandoned) override {
    int32_t n = 0, after = -1;
    const int32_t at = fireAt.exchange(-1);
    TPaperMergeTarget::drawTransformRest([&] {
      if (after >= 0) ++after;
      if (n++ == at) {
        fire();
        after = 0;
      }
      return abandoned();
    });
    if (at >= 0) askedAfter = after;
    if (at < 0) asked = n;
  }
};

}  // namespace

// A stop or a new request at any point of the resting drawing leaves it at its next test:
// nothing of the picture is kept and, after a stop, no level is marked done. The next whole
// pass (the one the new request starts, or the next request after a stop) still leaves
// level 0 as applying does, byte for byte.
TEST(TransformPassLevels, StopWithinTheRestingDrawing) {
  for (const auto& [withSel, maskAlone] : {std::pair{false, false}, {true, false}, {true, true}}) {
    SCOPED_TRACE(maskAlone ? "mask alone within a selection" : withSel ? "within a selection" : "whole layer");
    std::vector<uint32_t> applied;
    {
      auto b = restingDoc(withSel, maskAlone);
      ASSERT_TRUE(b->doTransformEnd(true));
      b->makeMergedImage(0);
      applied = level(*b, 0);
    }
    auto doc = restingDoc(withSel, maskAlone);
    TPaper& a = *doc;
    TSelectTransform& T = *a.FreeTransformer();
    CLayerData& moved = *a.getLayerData(1);
    struct : IMergeThreadHost {
    } host;
    CountingTarget target(a);
    TUpdateMergedImageThread th(host, &target);
    th.setUpdateMode(umTransform);
    const sRect all{0, 0, 310, 300};
    auto pass = [&](int32_t at) {
      target.fireAt = at;
      T.dropRestPictures();
      // Every pass from fresh grids, so that the stop points fall in the fills as well.
      T.dropRestGrids();
      a.prepareTransformRest();
      th.request(&all, all, 0);
      for (int i = 0; i < 20000 && (th.startPending() || !th.isIdle()); ++i) std::this_thread::sleep_for(1ms);
      ASSERT_TRUE(th.isIdle());
    };
    auto allDone = [&] {
      for (int32_t k = 0; k < kMergedLevels; ++k)
        if (!th.getDoneMerge(k)) return false;
      return true;
    };
    pass(-1);
    const int32_t whole = target.asked;
    // Tests once a row of the two renderers at least, and between the bands of the fills.
    ASSERT_GT(whole, 2 * 250);
    ASSERT_TRUE(allDone());
    ASSERT_EQ(level(a, 0), applied);
    // The first tests after the picture's clear fall in the layer's content scan; the mask
    // alone's scan comes first in its drawing.
    for (const int32_t at : {0, 1, 5, 9, whole / 7, whole / 3, whole / 2, whole - 40, whole - 1}) {
      SCOPED_TRACE(testing::Message() << "test " << at << " of " << whole);
      target.fire = [&] { target.writeStopMergeFlag(true); };
      pass(at);
      EXPECT_LE(target.askedAfter, 3) << "the drawing goes on after a stop";
      EXPECT_FALSE(T.hasRestPicture(moved));
      for (int32_t k = 0; k < kMergedLevels; ++k) EXPECT_FALSE(th.getDoneMerge(k)) << k;
      EXPECT_FALSE(a.StopMergeFlag()) << "the pass clears the flag it ended on";
      pass(-1);
      EXPECT_TRUE(allDone());
      EXPECT_EQ(level(a, 0), applied) << "after a stop";

      // A new request ends the drawing as promptly and the pass it starts runs whole.
      target.fire = [&] { th.SetStartMergeFlag(); };
      pass(at);
      EXPECT_LE(target.askedAfter, 3) << "the drawing goes on after a new request";
      EXPECT_TRUE(allDone());
      EXPECT_TRUE(T.hasRestPicture(moved));
      EXPECT_EQ(level(a, 0), applied) << "after a new request";
    }
    // A rest drawn from the grids the last one kept leaves the same bytes.
    T.dropRestPictures();
    a.prepareTransformRest();
    target.fireAt = -1;
    th.request(&all, all, 0);
    for (int i = 0; i < 20000 && (th.startPending() || !th.isIdle()); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(th.isIdle());
    EXPECT_LT(target.asked, whole) << "the grids were built again";
    EXPECT_EQ(level(a, 0), applied) << "from kept grids";
    th.stopAndWait();
  }
}

// A selection the free transform makes anew (the selection transformed, or moved with the
// layer it cuts out) has every reduced level made from its full size, as any other new
// selection: rebuilding them from level 0 changes nothing. Before, they were left empty.
TEST(TransformPassLevels, ATransformedSelectionHasItsReducedLevels) {
  const std::pair<const char*, std::function<bool(TPaper&)>> starts[] = {
      {"selection", [](TPaper& p) { return p.doSelectTransform(mmAnisotropic); }},
      {"layer with the selection",
       [](TPaper& p) { return p.doLayerTransform(tmFreeTransform, mmAnisotropic); }},
  };
  for (const auto& [name, start] : starts) {
    TPaper p{&headlessPaperHost(), 64, 64};
    ASSERT_EQ(p.eventEditCreate("a", p.FlowImage(), 160, 120, 160, 120, 72, false, false), ST_OK);
    ASSERT_TRUE(
        p.eventSelectEllipse(p.FlowImage(), 0, 1, TPointF{29, 41}, TPointF{5, 65}, matAdd, true, true));
    ASSERT_TRUE(start(p)) << name;
    TSelectTransform& T = *p.FreeTransformer();
    T.FTransformMode = eTransformMode(5);
    T.setMarkerTypeInPos({147, 51}, 4);
    T.SetTransformCommand(csNone);
    T.dragStart({147, 51});
    T.transform({53, 48});
    T.dragEnd();
    ASSERT_TRUE(p.doTransformEnd(true)) << name;
    const uint64_t made = zvtest::hashDoc(p, true, true);
    CMaskData* md = p.getActiveMaskData();
    ASSERT_TRUE(CMaskData::hasMask(md)) << name;
    md->updateMipmap();
    EXPECT_EQ(zvtest::hashDoc(p, true, true), made) << name;
  }
}

}  // namespace zvt_document_transform_pass_levels_test
