// Commands that cut, copy or mirror a layer through the selection, with each allocation
// failed in turn, on a layer whose blocks are not all in memory yet: each must end done
// whole (one event, one record, the same document as with memory enough) or refused with
// the document as it was; and so must their undo and redo, a refused step staying in its
// history to be tried again. Before, a block the cut or the write-back could not have was
// skipped and the command stood with part of the selection untouched, and a step whose
// record could not be traded was dropped from the history.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "document/Paper.h"
#include "events/evntRecorder.h"
#include "undoOomDoc.h"
#include "wholeOrRefused.h"

namespace zvt_document_SelectionCutOom_test {

namespace {

using namespace zv;

// The small document with two layers: layer 0, half held in memory, active under a blank
// layer 1.
struct Doc : SUndoOomDoc {
  Doc() : SUndoOomDoc(false) {}
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

// The same with a layer mask on layer 0 made from the selection.
struct DocWithMask : Doc {
  DocWithMask() { EXPECT_TRUE(p.EventLayerMaskCreateFromSelection(0, 0, lmHide, false)); }
};

// Made before any allocation is failed.
const std::vector<int32_t> kBoth{0, 1};

using Cmd = SUndoOomCmd;

void sweep(const std::vector<Cmd>& cmds) {
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

const Cmd kStepped[] = {
    {"layer split", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 0, -1, 1, false, true); }},
    {"cut through the selection", [](TPaper& p) { return p.eventEditCutLayer(p.FlowImage(), 0, -1, true); }},
    {"chosen layers flipped in the selection",
     [](TPaper& p) { return p.EventMultipleLayersFlipHorizontally(kBoth, 0, true); }},
    {"every layer and selection turned",
     [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdRot180All, true); }},
};

}  // namespace

TEST(SelectionCutOom, SplitsAndCutsAreDoneWholeOrRefused) {
  sweep({
      {"layer split", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 0, -1, 0, false, true); }},
      {"layer split, second form",
       [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 0, -1, 1, false, true); }},
      {"part copied", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 0, -1, 1, true, true); }},
      {"cut through the selection", [](TPaper& p) { return p.eventEditCutLayer(p.FlowImage(), 0, -1, true); }},
  });
}

TEST(SelectionCutOom, FlipsInsideTheSelectionAreDoneWholeOrRefused) {
  sweep({
      {"flipped in the selection",
       [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 0, 0, udcnCmdFlipLR, true, true); }},
      {"turned in the selection",
       [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 0, 0, udcnCmdRot180, false, true); }},
      {"chosen layers flipped in the selection",
       [](TPaper& p) { return p.EventMultipleLayersFlipHorizontally(kBoth, 0, true); }},
  });
}

}  // namespace zvt_document_SelectionCutOom_test

namespace zvt_document_SelectionCutOom_test {

TEST(SelectionCutOom, AnUndoShortOfMemoryIsDoneWholeOrKeptToTryAgain) {
  for (const Cmd& c : kStepped) sweepUndoStep<Doc>(c, false);
}

TEST(SelectionCutOom, ARedoShortOfMemoryIsDoneWholeOrKeptToTryAgain) {
  for (const Cmd& c : kStepped) sweepUndoStep<Doc>(c, true);
}

}  // namespace zvt_document_SelectionCutOom_test

namespace zvt_document_SelectionCutOom_test {

// The drag of the selected pixels begins short of memory or not at all: never with the
// failure thrown on to the window, and a drag that does not begin has moved and recorded
// nothing and says why.
TEST(SelectionCutOom, AnAreaDragShortOfMemoryDoesNotBegin) {
  bool finished = false;
  int refused = 0;
  for (long n = 0; n < 1000 && !finished; ++n) {
    Doc d;
    const uint64_t before = zvtest::hashDoc(d.p);
    const Doc::SHistories kept = d.histories();
    CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] {
      d.p.startMoveLayerSelectArea(false);
      return d.p.isMoveLayerSelectArea();
    });
    EXPECT_FALSE(r.escaped) << "lack of memory escaped at allocation " << n;
    finished = !r.failed;
    EXPECT_EQ(zvtest::hashDoc(d.p), before) << n;
    EXPECT_TRUE(d.histories() == kept) << n;
    if (!r.ok) {
      ++refused;
      EXPECT_GT(told.count(), 0) << "refused at allocation " << n << " without a word";
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(refused, 0);
}

}  // namespace zvt_document_SelectionCutOom_test

namespace zvt_document_SelectionCutOom_test {

// Commands of the same kind that no other sweep runs, on the same half-held layer.
TEST(SelectionCutOom, MaskAndSelectionCommandsOnAHalfHeldLayerAreDoneWholeOrRefused) {
  sweep({
      {"mask from the selection",
       [](TPaper& p) { return p.EventLayerMaskCreateFromSelection(0, 0, lmReveal, true); }},
      {"mask from the transparency", [](TPaper& p) { return p.EventLayerMaskCreateFromTransparency(0, true); }},
      {"selection inverted", [](TPaper& p) { return p.eventSelectInvert(p.FlowImage(), 0, true); }},
      {"selection expanded", [](TPaper& p) { return p.eventSelectExpand(0, 3, 0, true); }},
      {"selection contracted", [](TPaper& p) { return p.eventSelectContract(0, 3, 1, true); }},
      {"colours inverted", [](TPaper& p) { return p.eventLayerNega(p.FlowImage(), 0, true); }},
      {"layer mirrored", [](TPaper& p) { return p.eventLayerFlipLR(p.FlowImage(), 0, true); }},
      {"layer scaled, second form", [](TPaper& p) { return p.eventLayerZoom2(p.FlowImage(), 0, 50, 70, true); }},
      {"chosen layers turned", [](TPaper& p) { return p.EventMultipleLayersRotate180(kBoth, true); }},
  });
  const Cmd onMask[] = {
      {"mask merged", [](TPaper& p) { return p.EventLayerMaskMerge(0, true); }},
      {"layer mask filled", [](TPaper& p) { return p.EventLayermaskFill(p.FlowImage(), 0, 90, true); }},
  };
  for (const Cmd& c : onMask)
    zvtest::expectWholeOrRefused<DocWithMask>(c.name, [&](DocWithMask& d) { return c.run(d.p); });
}

}  // namespace zvt_document_SelectionCutOom_test
