// A free transform's apply with each allocation failed in turn, of any thread (the
// renderer shares its bands among helper threads): a transform that says it applied holds
// every pixel the apply without failures gives, one that could not finish leaves the
// document as it was. Before, a renderer that found no memory for its maps, grids or
// scratch images drew nothing and the apply stored the empty picture.
#include <gtest/gtest.h>

#include "../document/oomInjection.h"
#include "../document/liveTransform.h"
#include "document/Paper.h"
#include "paperHash.h"
#include "platform/Status.h"

namespace zvt_document_TransformApplyOom_test {

using namespace zv;

namespace {

// A 48 x 40 paper; layer 1 a filled rectangle, with a layer mask and a selection over part
// of it where the target asks for them.
std::unique_ptr<TPaper> makeDoc(eTransformTarget target) {
  auto p = std::make_unique<TPaper>(&headlessPaperHost(), 64, 64);
  if (p->eventEditCreate("a", p->FlowImage(), 48, 40, 48, 40, 72, false, false) != ST_OK) return nullptr;
  if (!p->eventLayerAdd(p->FlowImage(), LM_STD, true)) return nullptr;
  if (!p->eventFillRect(p->FlowImage(), 1, TPointF{4, 3}, TPointF{30, 25}, true, true)) return nullptr;
  if (target == ttLayerMask || target == ttLayerMaskWithSelection) {
    CLayerData& ld = *p->getLayerData(1);
    if (!ld.CreateLayerMask(lmReveal)) return nullptr;
    ld.readLayerMaskData().Link = false;  // the mask moves alone
    CBlockVCH& m = *ld.GetLayerMask(0);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 48; ++x) m.setPixel(x, y, uint32_t((x * 11 + y * 5) & 0xFF));
    ld.UpdateMaskMipmapCaches();
  }
  const TPointF quad[4] = {{8.5f, 6}, {24, 7}, {22, 20}, {9, 18}};
  if (target != ttLayerImage && target != ttLayerMask &&
      !p->eventSelectPolygon(p->FlowImage(), 1, quad, 4, matNew, true, true))
    return nullptr;
  return p;
}

// Turned a little and moved: every renderer integrates or samples a real footprint.
bool apply(TPaper& p, eTransformTarget target, eMappingMethod m) {
  const TPointF pts[4] = {{7, 2}, {33, 6}, {29, 31}, {3, 27}};
  return p.eventFreeTransformEx(tmHomography, pts, 4, false, target, m, 0, 3, false);
}

}  // namespace

TEST(TransformApplyOutOfMemory, EveryApplyIsWholeOrLeavesTheDocument) {
  const struct {
    eTransformTarget target;
    eMappingMethod m;
  } cases[] = {{ttLayerImage, mmIntegration},
               {ttLayerImage, mmAnisotropic},
               {ttSelection, mmIntegration},
               {ttSelection, mmAnisotropic},
               {ttLayerImageWithSelection, mmIntegration},
               {ttLayerImageWithSelection, mmAnisotropic},
               {ttLayerMask, mmAnisotropic},
               {ttLayerMaskWithSelection, mmAnisotropic}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << int(c.target) << ", method " << int(c.m));
    std::unique_ptr<TPaper> ref = makeDoc(c.target);
    ASSERT_TRUE(ref);
    const uint64_t before = zvtest::hashDoc(*ref);
    ASSERT_TRUE(apply(*ref, c.target, c.m));
    const uint64_t done = zvtest::hashDoc(*ref);
    ASSERT_NE(done, before);
    bool ranThrough = false;
    int refused = 0;
    for (long n = 0; n < 20000 && !ranThrough; ++n) {
      std::unique_ptr<TPaper> p = makeDoc(c.target);
      ASSERT_TRUE(p);
      const SOomRun r = runFailingAnywhereAt(n, [&] { return apply(*p, c.target, c.m); });
      ranThrough = !r.failed;
      // A replay's set-up may let the lack of memory through to the player, which stops.
      const uint64_t now = zvtest::hashDoc(*p);
      if (r.ok) {
        EXPECT_EQ(now, done) << "allocation " << n << " failed, yet the apply kept an incomplete picture";
      } else {
        ++refused;
        EXPECT_EQ(now, before) << "allocation " << n << " failed and the document changed"
                               << (r.escaped ? " (it escaped)" : "");
      }
    }
    EXPECT_TRUE(ranThrough);
    EXPECT_GT(refused, 0);
  }
}

// Applied as the user applies it, recording: the transform stands with one event and one
// undo record, or the document, its events and its history stay as they were.
TEST(TransformApplyOutOfMemory, ALiveTransformStandsWithItsEventAndRecordOrNotAtAll) {
  using zvtest::eLiveTarget;
  const struct {
    const char* name;
    eTransformTarget doc;
    eLiveTarget what;
  } cases[] = {{"layer", ttLayerImage, eLiveTarget::layer},
               {"selection", ttSelection, eLiveTarget::selection},
               {"layer within the selection", ttLayerImageWithSelection, eLiveTarget::layer},
               {"layer mask", ttLayerMask, eLiveTarget::layerMask},
               {"chosen layers", ttLayerImageWithSelection, eLiveTarget::chosen}};
  auto apply = [](TPaper& p, eLiveTarget what) {
    return zvtest::liveTransform(p, what, {3, -2}, 1.25f, {0, 1});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TPaper> ref = makeDoc(c.doc);
    ASSERT_TRUE(ref);
    ASSERT_TRUE(apply(*ref, c.what));
    const uint64_t done = zvtest::hashDoc(*ref);
    bool ranThrough = false;
    int refused = 0;
    for (long n = 0; n < 20000 && !ranThrough; ++n) {
      std::unique_ptr<TPaper> p = makeDoc(c.doc);
      ASSERT_TRUE(p);
      const uint64_t before = zvtest::hashDoc(*p);
      const uint32_t events = p->getEventRecorder()->EventCount();
      const int32_t undos = p->getUndoMngr()->getUndoCnt();
      const SOomRun r = runFailingAnywhereAt(n, [&] { return apply(*p, c.what); });
      ranThrough = !r.failed;
      if (r.ok) {
        EXPECT_EQ(zvtest::hashDoc(*p), done) << "allocation " << n;
        EXPECT_EQ(p->getEventRecorder()->EventCount(), events + 1) << "allocation " << n;
        EXPECT_EQ(p->getUndoMngr()->getUndoCnt(), undos + 1) << "allocation " << n;
      } else {
        ++refused;
        EXPECT_EQ(zvtest::hashDoc(*p), before) << "allocation " << n << (r.escaped ? " (it escaped)" : "");
        EXPECT_EQ(p->getEventRecorder()->EventCount(), events) << "allocation " << n;
        EXPECT_EQ(p->getUndoMngr()->getUndoCnt(), undos) << "allocation " << n;
      }
    }
    EXPECT_TRUE(ranThrough);
    EXPECT_GT(refused, 0);
  }
}

// The form older recordings replay (its interpolation before a later release's) by the
// same rule.
TEST(TransformApplyOutOfMemory, TheOlderFormIsWholeOrLeavesTheDocument) {
  const TPointF pts[4] = {{7, 2}, {33, 6}, {29, 31}, {3, 27}};
  auto apply = [&](TPaper& p) {
    return p.eventFreeTransformExBefore6208(tmHomography, pts, 4, false, ttLayerImage, mmIntegration, 0, 3,
                                            false);
  };
  std::unique_ptr<TPaper> ref = makeDoc(ttLayerImage);
  ASSERT_TRUE(ref);
  const uint64_t before = zvtest::hashDoc(*ref);
  ASSERT_TRUE(apply(*ref));
  const uint64_t done = zvtest::hashDoc(*ref);
  ASSERT_NE(done, before);
  bool ranThrough = false;
  int refused = 0;
  for (long n = 0; n < 20000 && !ranThrough; ++n) {
    std::unique_ptr<TPaper> p = makeDoc(ttLayerImage);
    ASSERT_TRUE(p);
    const SOomRun r = runFailingAnywhereAt(n, [&] { return apply(*p); });
    ranThrough = !r.failed;
    const uint64_t now = zvtest::hashDoc(*p);
    if (r.ok) {
      EXPECT_EQ(now, done) << "allocation " << n << " failed, yet the apply kept an incomplete picture";
    } else {
      ++refused;
      EXPECT_EQ(now, before) << "allocation " << n << " failed and the document changed"
                             << (r.escaped ? " (it escaped)" : "");
    }
  }
  EXPECT_TRUE(ranThrough);
  EXPECT_GT(refused, 0);
}

}  // namespace zvt_document_TransformApplyOom_test
