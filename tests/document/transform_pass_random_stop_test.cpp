// Stops and new requests from the window's thread at random moments of the merge thread's
// pass over a resting layer transform: a level marked done is always the applied picture,
// and the pass after each holds the applied level 0 byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "ZvTest.h"
#include "docview/MergeThread.h"
#include "document/Paper.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace zvt_document_transform_pass_random_stop_test {

using namespace zv;
using namespace std::chrono_literals;

namespace {

// The colours are stored row by row, so pixel (x, y) is at y * width + x and two pictures of one
// size compare with plain vector equality.
std::vector<uint32_t> level0(TPaper& p) {
  const TTC& m = *p.GetMergedImage(0);
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < m.height(); ++y)
    for (int32_t x = 0; x < m.width(); ++x) v.push_back(m.getColor(x, y));
  return v;
}

// The first kind has neither mask nor selection. The other two have both, and differ in the mask's
// link and in whether image or mask is active.
enum Kind { layer, linkedMaskInSel, maskAloneInSel };

// The generator's seed is fixed, so two calls with the same arguments paint the same pixels: the
// reference and the document under test start alike. The paper comes back with its transform set
// up but not applied.
std::unique_ptr<TPaper> doc(Kind kind, eMappingMethod shown) {
  zvtest::TestRng rng(5);
  constexpr int32_t W = 300, H = 280;
  auto p = std::make_unique<TPaper>(nullptr, 64, 64);
  TPaper& a = *p;
  EXPECT_EQ(a.eventEditCreate("a", a.FlowImage(), W, H, W, H, 72, false, false), ST_OK);
  EXPECT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
  CLayerData& l = *a.getLayerData(1);
  // A nonzero below(4) forces alpha to 255 and a zero keeps the random alpha byte, so opaque and
  // partly transparent pixels are mixed.
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) l.imageTC->setPixel(x, y, uint32_t(rng.next()) | (rng.below(4) ? 0xFF000000u : 0));
  l.updateMipmapCaches(false);
  if (kind != layer) {
    // This rectangle only gives the layer mask its start. It is deleted below, and the ellipse
    // made after it is the selection the transform meets.
    EXPECT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {4, 3}, {290, 270}, matNew, true));
    EXPECT_TRUE(a.EventLayerMaskCreateFromSelection(1, a.getMaskMngr()->getCurIndex(), lmReveal, true));
    if (l.readLinkMask() != (kind == linkedMaskInSel)) {
      EXPECT_TRUE(a.EventLayerMaskLink(1, kind == linkedMaskInSel, true));
    }
    // Random bytes replace the whole mask, so its reduced levels have to be rebuilt afterwards.
    CBlockVCH& mk = *l.GetFullLayerMask();
    for (int32_t y = 0; y < mk.Height(); ++y)
      for (int32_t x = 0; x < mk.Width(); ++x) mk.setPixel(x, y, rng.byte());
    l.UpdateMaskMipmapCaches();
    a.eventSelectDelete(a.FlowImage(), 1, true);
    EXPECT_TRUE(a.eventSelectEllipse(a.FlowImage(), 1, 1, {20, 15}, {270, 260}, matNew, true, true));
  }
  a.EventLayerActive(a.FlowImage(), 1, kind == maskAloneInSel ? emLayerMask : emLayerImage);
  EXPECT_TRUE(a.doLayerTransform(tmFreeTransform, shown));
  TSelectTransform& T = *a.FreeTransformer();
  // The corners run clockwise from the top left, at fractional places and with no two sides
  // parallel, so the picture has to be resampled.
  T.setTransformPoints({30.5f, 12.25f}, {280.5f, 40.75f}, {260.25f, 275.5f}, {8.5f, 250.0f});
  T.changePerspectiveRatio(40);
  T.FModify = true;
  T.SnapViewPoints();
  a.makeMergedImage();
  return p;
}

}  // namespace

TEST(TransformPassRandomStop, StopsAtRandomMomentsLeaveOnlyAppliedLevels) {
  std::mt19937 rng(3);
  for (const Kind kind : {layer, linkedMaskInSel, maskAloneInSel})
    for (const eMappingMethod shown : {mmNearestNeighbor, mmIntegration}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " shown " << int(shown));
      // The reference comes from a second document whose transform is really ended, merged on this
      // thread.
      std::vector<uint32_t> applied;
      {
        auto b = doc(kind, shown);
        ASSERT_TRUE(b->doTransformEnd(true));
        b->makeMergedImage(0);
        applied = level0(*b);
      }
      auto d = doc(kind, shown);
      TPaper& a = *d;
      TSelectTransform& T = *a.FreeTransformer();
      struct : IMergeThreadHost {
      } host;
      // Locals are destroyed in reverse order, so the merge thread goes before the target, the
      // host and the paper it works with.
      TPaperMergeTarget target(a);
      TUpdateMergedImageThread th(host, &target);
      th.setUpdateMode(umTransform);
      const sRect all{0, 0, a.PaperSize().x, a.PaperSize().y};
      // A request not yet taken up counts as busy too. The wait gives up after 1200000 sleeps of
      // 100 us, at least 120 s, and the result then tells whether the thread came to rest.
      auto idle = [&] {
        for (int i = 0; i < 1200000 && (th.startPending() || !th.isIdle()); ++i) std::this_thread::sleep_for(100us);
        return th.isIdle();
      };
      // The rest pictures are dropped first, so each request has them to make anew instead of
      // finding those of the round before.
      auto ask = [&] {
        T.dropRestPictures();
        a.prepareTransformRest();
        th.request(&all, all, 0);
      };
      // The first pass runs undisturbed. It proves the result and gives the time scale for the
      // random delays.
      const auto t0 = std::chrono::steady_clock::now();
      ask();
      ASSERT_TRUE(idle());
      const auto whole = std::chrono::steady_clock::now() - t0;
      ASSERT_EQ(level0(a), applied);
      for (int round = 0; round < 12; ++round) {
        ask();
        // If a whole pass took 200 ms, the delay lies between 0 and 220 ms, so some interruptions
        // can come after the pass has ended.
        std::this_thread::sleep_for(whole * std::uniform_real_distribution<double>(0, 1.1)(rng));
        const bool stop = round % 2 == 0;
        if (stop) {
          th.stopAndWait();
        } else {
          // A new request: the frame is the same, the pass starts over.
          th.SetStartMergeFlag();
        }
        ASSERT_TRUE(idle());
        // A stopped pass may leave level 0 unfinished, and its pixels are then not judged. Only
        // the done mark promises the applied picture.
        if (th.getDoneMerge(0)) {
          EXPECT_EQ(level0(a), applied) << "round " << round << " a level 0 marked done";
        }
        // A stopped pass needs a new request before the checks below, while a restarted one has
        // already run to its end.
        if (stop) {
          ask();
          ASSERT_TRUE(idle());
        }
        for (int32_t k = 0; k < kMergedLevels; ++k) EXPECT_TRUE(th.getDoneMerge(k)) << "round " << round << " level " << k;
        EXPECT_TRUE(T.hasRestPicture(*a.getLayerData(1)));
        EXPECT_EQ(level0(a), applied) << "round " << round;
      }
      th.stopAndWait();
    }
}

}  // namespace zvt_document_transform_pass_random_stop_test
