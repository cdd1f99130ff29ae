// Commands that replace a layer by a turned or scaled copy, when memory runs out: every
// allocation of a command is made to fail in turn, and each run must end either done
// (one event and one undo record, and the layer as memory enough makes it) or refused (neither; the layer as it was when it is
// still the one in the list). Memory running out after the record was pushed is the
// memory handler's, which clears the history and the log alike.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "document/Paper.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "selection/SelectMove.h"

namespace zvt_document_PaperReplaceOom_test {

namespace {

using namespace zv;

// Counts the wait cursors a command shows and ends.
struct CCursorCountingHost : CHeadlessPaperHost {
  int begun = 0, ended = 0;
  void beginWaitCursor() override { ++begun; }
  void endWaitCursor() override { ++ended; }
};

struct Doc {
  CCursorCountingHost host;
  TPaper paper{&host, 32, 24};
  Doc() {
    paper.changePaperSize(paper.FlowImage(), 32, 24);
    CLayerMngr& L = *paper.getLayerMngr();
    EXPECT_EQ(L.insertLayer(0, 32, 24, LM_STD, false, 255, true), 0);
    CLayerData& l = *L.getLayer(0);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 32; ++x) l.imageTC->setPixel(x, y, 0xFF000000u | uint32_t(x * 7 + y * 3));
    l.updateMipmapCaches(true);
    L.setCurIndex(0);
  }
  // A selection over the middle of the paper, for the area moves.
  void select() {
    auto sel = std::make_unique<CMaskData>(0, 32, 24);
    for (int32_t y = 6; y < 18; ++y)
      for (int32_t x = 8; x < 24; ++x) sel->Image()->setPixel(x, y, 255u);
    sel->updateMipmap();
    paper.getMaskMngr()->insertMask(0, std::move(sel));
    paper.getMaskMngr()->setCurIndex(0);
  }
  uint32_t events() { return paper.getEventRecorder()->EventCount(); }
  int32_t undos() const { return paper.getUndoMngr()->getUndoCnt(); }
};

template <class Cmd>
void sweep(const char* name, Cmd&& cmd) {
  uint64_t done = 0;  // the document after the command with memory enough
  {
    Doc d;
    ASSERT_TRUE(cmd(d.paper)) << name;
    done = zvtest::hashDoc(d.paper);
  }
  bool finished = false;
  for (long n = 0; n < 5000 && !finished; ++n) {
    Doc d;
    const uint64_t before = zvtest::hashDoc(d.paper);
    CLayerData* was = d.paper.getLayerData(0);
    const uint32_t events = d.events();
    const int32_t undos = d.undos();
    const SOomRun run = runFailingAt(n, [&] { return cmd(d.paper); });
    if (run.escaped) ADD_FAILURE() << name << ": lack of memory escaped at allocation " << n;
    if (!run.failed) finished = true;
    const bool ok = run.ok;
    // Never an event without its record, nor a record without its event.
    EXPECT_EQ(d.events() - events, uint32_t(d.undos() - undos)) << name << " " << n;
    // Done is done whole: no block the turn could not get is left out.
    if (ok && d.undos() == undos + 1) {
      EXPECT_EQ(zvtest::hashDoc(d.paper), done) << name << " " << n;
    }
    // A refused command leaves the layer it would have replaced in the list.
    if (!ok && d.undos() == undos && d.paper.getLayerData(0) == was) {
      EXPECT_EQ(zvtest::hashDoc(d.paper), before) << name << " " << n;
    }
  }
  EXPECT_TRUE(finished) << name;
}

TEST(PaperReplaceOom, ATurnedOrScaledLayerAndItsRecordStandOrFallTogether) {
  sweep("rot90", [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 0, true, true); });
  sweep("rotate", [](TPaper& p) { return p.eventLayerRotate(p.FlowImage(), 0, 30.0f, true); });
  sweep("zoom", [](TPaper& p) { return p.eventLayerZoom(p.FlowImage(), 0, 50, 40, true); });
}

// The area moves rebuild their layers with the wait cursor shown: however memory runs
// out, the cursor is ended once for each time it was shown.
TEST(PaperReplaceOom, AnAreaMoveEndsItsWaitCursorHoweverMemoryRunsOut) {
  const std::pair<const char*, bool (*)(TPaper&)> moves[] = {
      {"one layer", [](TPaper& p) { return p.eventLayerMoveSelectArea(p.FlowImage(), 0, 0, 5, -2, false, true); }},
      {"several layers",
       [](TPaper& p) {
         return p.EventMultipleLayersMoveSelectedArea(p.FlowImage(), TMoveTargets{{0, mtLayerImage}}, 0, -4, 3, true,
                                                      true);
       }},
  };
  for (const auto& entry : moves) {
    // Named apart: a lambda may not capture a structured binding before C++20 compilers
    // that all support it (clang 14 refuses).
    const char* name = entry.first;
    auto* move = entry.second;
    bool finished = false, shown = false;
    for (long n = 0; n < 5000 && !finished; ++n) {
      Doc d;
      d.select();
      const SOomRun run = runFailingAt(n, [&] { return move(d.paper); });
      finished = !run.failed;
      shown |= d.host.begun > 0;
      EXPECT_EQ(d.host.ended, d.host.begun) << name << " " << n << (run.escaped ? " (escaped)" : "");
    }
    EXPECT_TRUE(finished) << name;
    EXPECT_TRUE(shown) << name;
  }
}

}  // namespace

}  // namespace zvt_document_PaperReplaceOom_test
