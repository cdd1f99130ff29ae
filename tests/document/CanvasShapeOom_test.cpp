// Crops, resizes, resamples and flips of the whole canvas over a paper holding drawn
// text, a selection and a ruler, with each allocation failed in turn: done whole or
// refused with the document, its events and its history as they were. Before, a text
// layer's copy for the new canvas came out empty and the crop or resize still reported
// done, a resample kept a selection with holes in it, and a flip stood with the layers'
// reduced levels of before.
#include <gtest/gtest.h>

#include <functional>

#include "document/Paper.h"
#include "document/undo/undoMngrEx.h"
#include "platform/Status.h"
#include "oomInjection.h"
#include "textOf.h"
#include "paperHash.h"
#include "platform/Notice.h"

namespace zvt_document_CanvasShapeOom_test {

namespace {

using namespace zv;

struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 64, 64};
  Doc() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    EXPECT_TRUE(p.eventFillRect(p.FlowImage(), 1, {2, 3}, {20, 17}, true, true));
    EXPECT_TRUE(p.eventLayerMove(p.FlowImage(), 1, 3, 2, true));
    sBox box;
    EXPECT_TRUE(p.eventDrawText(2, zvtest::textOf(u"Ab", 12), {4, 16}, box, true, true, false));
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true));
    EXPECT_TRUE(p.eventRulerAddFast(p.getRulerCount(), u"r", typeRulerPersOne, 255, sRect{5, 5, 30, 25}, true));
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

}  // namespace

TEST(CanvasShapeOom, WholeCanvasChangesAreDoneWholeOrRefused) {
  const std::pair<const char*, std::function<bool(TPaper&)>> cmds[] = {
      {"crop", [](TPaper& p) { return p.eventEditCrop(p.FlowImage(), 1, {7, 5, 30, 26}, true, 1); }},
      {"resize to a corner", [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 31, 22, pgtBR, 1, true); }},
      {"resize about the centre",
       [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 52, 25, pgtC, 3, true); }},
      {"resample", [](TPaper& p) { return p.eventEditResolutionHQ(p.FlowImage(), 56, 41, 1, true); }},
      {"shown layers turned", [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisRot180, true); }},
  };
  for (const auto& c : cmds) {
    const auto& cmd = c.second;
    SCOPED_TRACE(c.first);
    uint64_t doneHash;
    uint32_t doneEvents;
    int32_t doneUndos;
    {
      Doc d;
      ASSERT_TRUE(cmd(d.p));
      doneHash = zvtest::hashDoc(d.p);
      doneEvents = d.events();
      doneUndos = d.undos();
    }
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 40000 && !finished; ++n) {
      Doc d;
      const uint64_t before = zvtest::hashDoc(d.p);
      const uint32_t events = d.events();
      const int32_t undos = d.undos();
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return cmd(d.p); });
      EXPECT_FALSE(r.escaped) << "lack of memory escaped at allocation " << n;
      finished = !r.failed;
      if (r.ok) {
        EXPECT_EQ(d.events(), doneEvents) << n;
        // Short of memory for the copy kept for undo, a resize or resample is made in
        // place and gives the history up.
        if (d.undos() != 0) { EXPECT_EQ(d.undos(), doneUndos) << n; }
        EXPECT_EQ(zvtest::hashDoc(d.p), doneHash) << "allocation " << n << " failed, yet it stood";
      } else {
        ++refused;
        EXPECT_EQ(d.events(), events) << n;
        EXPECT_EQ(d.undos(), undos) << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), before) << "allocation " << n << " failed, the document changed";
        EXPECT_GT(told.count(), 0) << "refused at allocation " << n << " without a word";
      }
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(refused, 0);
  }
}

}  // namespace zvt_document_CanvasShapeOom_test
