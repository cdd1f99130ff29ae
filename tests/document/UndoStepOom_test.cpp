// The undo and the redo of each kind of record with each allocation failed in turn: a step
// is done whole (the document as a clean step leaves it, the record moved to the other
// list, the recording stepped with it) or refused with the document, both histories and
// the recording as they were, a word to the painter, and the record kept so that a try
// with memory enough gives the picture a clean step gives. Before, an image or layer-mask
// record short of memory could trade the reduced levels without the full-size image and
// call that done, or lose its record once traded; an alpha inversion's undo ignored that
// its pixels could not be inverted; and a step whose view refresh ran short after the
// document changed was reported refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "../events/FakeEventSource.h"
#include "document/Paper.h"
#include "events/evntRecorder.h"
#include "liveTransform.h"
#include "undoOomDoc.h"

namespace zvt_document_UndoStepOom_test {

namespace {

using namespace zv;

using Doc = SUndoOomDoc;
using Cmd = SUndoOomCmd;

// One command of each kind of record.
const Cmd kCmds[] = {
    {"layer filled", [](TPaper& p) { return p.eventFillAll(p.FlowImage(), 0, 0xFF3366AAu, true, true); }},
    {"layer cleared", [](TPaper& p) { return p.EventLayerClear(p.FlowImage(), 0, true); }},
    {"layer mask filled", [](TPaper& p) { return p.EventLayermaskFill(p.FlowImage(), 1, 0x40, true); }},
    {"alpha inverted", [](TPaper& p) { return p.eventLayerAlphaChannelNega(p.FlowImage(), 1, true); }},
    {"cleared through the selection", [](TPaper& p) { return p.eventLayerDeleteWithMaskEx(1, true); }},
    {"cleared through the selection, blocks without memory",
     [](TPaper& p) { return p.eventLayerDeleteWithMaskEx(2, true); }},
    {"layer transformed",
     [](TPaper& p) {
       return zvtest::liveTransform(p, zvtest::eLiveTarget::layer, {5, 3}, 0.8f);
     }},
    {"deleted through the selection",
     [](TPaper& p) { return p.eventLayerDeleteWithMask(0, 0xFF102030u, true, true); }},
    {"layer turned a quarter", [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 0, true, true); }},
    {"layer deleted", [](TPaper& p) { return p.EventLayerDelete(p.FlowImage(), 1, true); }},
    {"alpha filled", [](TPaper& p) { return p.eventLayerAlphaChannelFill(p.FlowImage(), 0, 0x80, true); }},
};

}  // namespace

TEST(UndoStepOom, AnUndoShortOfMemoryIsDoneWholeOrKeptToTryAgain) {
  for (const Cmd& c : kCmds) sweepUndoStep<Doc>(c, false);
}

TEST(UndoStepOom, ARedoShortOfMemoryIsDoneWholeOrKeptToTryAgain) {
  for (const Cmd& c : kCmds) sweepUndoStep<Doc>(c, true);
}

// A chain of those commands undone to its start and redone to its end, a failure injected
// at a random allocation of every step: after each step, done or refused, the document is
// the chain's state that the history's place names.
TEST(UndoStepOom, AChainUndoneAndRedoneShortOfMemoryStaysOnItsStates) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    uint32_t s = seed;
    const auto next = [&s] { return (s = s * 134775813u + 1u) >> 8; };
    Doc d;
    std::vector<uint64_t> states{zvtest::hashDoc(d.p, false)};
    for (int k = 0; k < 8; ++k) {
      const Cmd& c = kCmds[next() % std::size(kCmds)];
      // A command whose layer a step before took away is left out.
      if (c.run(d.p)) states.push_back(zvtest::hashDoc(d.p, false));
    }
    const int32_t top = d.p.getUndoMngr()->getUndoCnt();
    ASSERT_EQ(top, int32_t(states.size()) - 1);
    for (const bool redo : {false, true}) {
      for (int tries = 0; tries < 4000; ++tries) {
        const int32_t at = d.p.getUndoMngr()->getUndoCnt();
        if (redo ? at == top : at == 0) break;
        CCountingNotice told;
        releaseCachedBlocks();
        const SOomRun r = runFailingAt(long(next() % 400), [&] { return d.step(redo); });
        EXPECT_FALSE(r.escaped);
        const int32_t now = d.p.getUndoMngr()->getUndoCnt();
        ASSERT_EQ(now, r.ok ? at + (redo ? 1 : -1) : at) << (redo ? "redo" : "undo") << " at " << at;
        ASSERT_EQ(zvtest::hashDoc(d.p, false), states[size_t(now)])
            << (redo ? "redo" : "undo") << " at " << at;
        ASSERT_EQ(int64_t(d.p.getEventRecorder()->EventCount()), int64_t(now))
            << "the recording stepped apart";
      }
      ASSERT_EQ(d.p.getUndoMngr()->getUndoCnt(), redo ? top : 0);
    }
  }
}

// A recording readied for a redo redoes its event without memory, with the tone and the nib
// its stroke stored known again: the document is redone between the two, and a redo of the
// recording that then found no memory would leave the document redone without its event.
TEST(UndoStepOom, ARecordingReadiedForARedoRedoesWithoutMemory) {
  zvtest::FakeEventSource src;
  CEventRecorder rec{nullptr};
  ASSERT_TRUE(rec.startRecording(&src, 8, 8));
  src.hasTone = src.tone = true;
  src.toneObj.serial = 77;
  src.hasNib = true;
  src.nib.serial = 5;
  src.nib.width = src.nib.height = 4;
  src.nib.pixels.assign(16, 200);
  ASSERT_TRUE(rec.pushEventStrokeBegin(0, 0, 0.5f));
  ASSERT_TRUE(rec.pushEventStrokeEnd());
  ASSERT_TRUE(rec.undoEvent());
  ASSERT_FALSE(rec.toneStored(77));
  rec.prepareRedo();
  const SOomRun r = runFailingAt(0, [&] { return rec.redoEvent(); });
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.failed) << "the redo asked for memory";
  EXPECT_TRUE(rec.toneStored(77));
  EXPECT_TRUE(rec.nibStored(5));
}

}  // namespace zvt_document_UndoStepOom_test
