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
#include "oomInjection.h"
#include "paperHash.h"
#include "wholeOrRefused.h"

namespace zvt_document_SelectionCutOom_test {

namespace {

using namespace zv;

// A 96 x 64 paper (blocks of 32): layer 0 painted only left of x = 40, its bottom right
// block one opaque colour without memory of its own (a whole-block fill), the rest never
// written; layer 1 blank above it, active 0. The selection, graded, reaches over all three
// kinds of block.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 96, 64);
    EXPECT_EQ(L.insertLayer(0, 96, 64, LM_STD, false, 255, true), 0);
    EXPECT_EQ(L.insertLayer(1, 96, 64, LM_STD, false, 255, true), 1);
    CLayerData& ld = *L.getLayer(0);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 40; ++x)
        ld.imageTC->setPixel(x, y, 0xFF000000u | (uint32_t(x * 13 + y * 5) & 0xFFFFFFu));
    sBox corner{64, 32, 32, 32};
    ld.imageTC->fillImage(corner, 0xFFC03020u);
    ld.updateMipmapCaches(true);
    ld.updatePreview();
    L.renumberIndex();
    L.setCurIndex(0);
    auto sel = std::make_unique<CMaskData>(0, 96, 64);
    for (int32_t y = 6; y < 60; ++y)
      for (int32_t x = 20; x < 90; ++x) sel->Image()->setPixel(x, y, x < 50 ? 255u : uint32_t(x * 2 + y));
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    p.setMaskEnableFlag(true);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
  bool step(bool redo) {
    udUpdateType ut = 0;
    sRect r{};
    return redo ? p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut)
                : p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
  // Both histories, of the document and of the recording.
  std::vector<int64_t> histories() {
    CEventRecorder& e = *p.getEventRecorder();
    return {p.getUndoMngr()->getUndoCnt(), p.getUndoMngr()->getRedoCnt(), e.getUndoCnt(), e.getRedoCnt(),
            int64_t(e.EventCount())};
  }
};

// The same with a layer mask on layer 0 made from the selection.
struct DocWithMask : Doc {
  DocWithMask() { EXPECT_TRUE(p.EventLayerMaskCreateFromSelection(0, 0, lmHide, false)); }
};

// Made before any allocation is failed.
const std::vector<int32_t> kBoth{0, 1};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
};

void sweep(const std::vector<Cmd>& cmds) {
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

// The command's undo (or, after an undo, its redo) with each allocation failed in turn.
void sweepStep(const Cmd& c, bool redo) {
  uint64_t before, after;
  std::vector<int64_t> stepped;  // both histories after the step done with memory enough
  {
    Doc d;
    before = zvtest::hashDoc(d.p, false);
    ASSERT_TRUE(c.run(d.p)) << c.name;
    after = zvtest::hashDoc(d.p, false);
    if (redo) ASSERT_TRUE(d.step(false)) << c.name;
    ASSERT_TRUE(d.step(redo)) << c.name;
    stepped = d.histories();
  }
  const uint64_t from = redo ? before : after, to = redo ? after : before;
  bool finished = false;
  for (long n = 0; n < 40000 && !finished; ++n) {
    Doc d;
    ASSERT_TRUE(c.run(d.p)) << c.name;
    if (redo) ASSERT_TRUE(d.step(false)) << c.name;
    const std::vector<int64_t> kept = d.histories();
    CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] { return d.step(redo); });
    EXPECT_FALSE(r.escaped) << c.name << ": lack of memory escaped at allocation " << n;
    finished = !r.failed;
    if (r.ok) {
      EXPECT_EQ(zvtest::hashDoc(d.p, false), to) << c.name << (redo ? " redo" : " undo") << ": allocation " << n;
      EXPECT_EQ(d.histories(), stepped) << c.name << (redo ? " redo" : " undo") << ": allocation " << n;
      continue;
    }
    EXPECT_EQ(zvtest::hashDoc(d.p, false), from)
        << c.name << (redo ? " redo" : " undo") << " refused at allocation " << n << ", the document changed";
    EXPECT_EQ(d.histories(), kept) << c.name << (redo ? " redo" : " undo") << " refused at allocation " << n;
    EXPECT_GT(told.count(), 0) << c.name << " refused at allocation " << n << " without a word";
    EXPECT_TRUE(d.step(redo)) << c.name << " " << n << ": the step could not be tried again";
    EXPECT_EQ(zvtest::hashDoc(d.p, false), to) << c.name << " " << n;
  }
  EXPECT_TRUE(finished) << c.name;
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
  for (const Cmd& c : kStepped) sweepStep(c, false);
}

TEST(SelectionCutOom, ARedoShortOfMemoryIsDoneWholeOrKeptToTryAgain) {
  for (const Cmd& c : kStepped) sweepStep(c, true);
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
    const std::vector<int64_t> kept = d.histories();
    CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] {
      d.p.startMoveLayerSelectArea(false);
      return d.p.isMoveLayerSelectArea();
    });
    EXPECT_FALSE(r.escaped) << "lack of memory escaped at allocation " << n;
    finished = !r.failed;
    EXPECT_EQ(zvtest::hashDoc(d.p), before) << n;
    EXPECT_EQ(d.histories(), kept) << n;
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
