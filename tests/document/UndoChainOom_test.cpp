// Undo and redo short of memory, over the commands whose records exchange more than one
// thing (split, cut, flips, inversions, the cleared selection) and with the memory of the
// pixel blocks themselves refused as well as the heap's other requests. A step is done
// whole (the document, both histories and the recording as a clean step leaves them) or
// refused with all of them as they were, the painter told, nothing thrown, and the record
// kept so that a try with memory enough gives what a clean step gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "events/evnt.h"
#include "events/evntRecorder.h"
#include "liveTransform.h"
#include "playback/paperPlayback.h"
#include "recordedReplay.h"
#include "undoOomDoc.h"

namespace zvt_document_UndoChainOom_test {

namespace {

using namespace zv;

using Failer = TStepFailer;
const Failer kHeap = [](long n, const std::function<bool()>& f) { return runFailingAt(n, f); };
const Failer kBlocks = [](long n, const std::function<bool()>& f) { return runBlockFailingAt(n, f); };
// From the n-th request on, every one refused: what a step does to go back must not need
// the memory that just ran out.
const Failer kBlocksStayShort = [](long n, const std::function<bool()>& f) {
  return runBlockFailingAt(n, f, true);
};
// From the n-th request of the C allocator on, of any size, every one refused.
const Failer kHeapStaysShort = [](long n, const std::function<bool()>& f) {
  return runBlockFailingAt(n, f, true, true);
};

using Doc = SUndoOomDoc;
using Cmd = SUndoOomCmd;

const Cmd kCmds[] = {
    {"layer filled", [](TPaper& p) { return p.eventFillAll(p.FlowImage(), 0, 0xFF3366AAu, true, true); }},
    {"layer cleared", [](TPaper& p) { return p.EventLayerClear(p.FlowImage(), 0, true); }},
    {"layer mask filled", [](TPaper& p) { return p.EventLayermaskFill(p.FlowImage(), 1, 0x40, true); }},
    {"alpha inverted", [](TPaper& p) { return p.eventLayerAlphaChannelNega(p.FlowImage(), 1, true); }},
    {"alpha inverted, blocks without memory",
     [](TPaper& p) { return p.eventLayerAlphaChannelNega(p.FlowImage(), 2, true); }},
    {"cleared through the selection", [](TPaper& p) { return p.eventLayerDeleteWithMaskEx(1, true); }},
    {"cleared through the selection, blocks without memory",
     [](TPaper& p) { return p.eventLayerDeleteWithMaskEx(2, true); }},
    {"layer split", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 0, -1, 0, false, true); }},
    {"layer split, second form",
     [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, -1, 1, false, true); }},
    {"part copied", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 2, -1, 1, true, true); }},
    {"cut through the selection", [](TPaper& p) { return p.eventEditCutLayer(p.FlowImage(), 0, -1, true); }},
    {"layer mirrored", [](TPaper& p) { return p.eventLayerFlipLR(p.FlowImage(), 0, true); }},
    {"layer mirrored, blocks without memory", [](TPaper& p) { return p.eventLayerFlipLR(p.FlowImage(), 2, true); }},
    {"colours inverted", [](TPaper& p) { return p.eventLayerNega(p.FlowImage(), 1, true); }},
    {"layer turned a quarter", [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 0, true, true); }},
    {"layer transformed",
     [](TPaper& p) { return zvtest::liveTransform(p, zvtest::eLiveTarget::layer, {5, 3}, 0.8f); }},
    {"deleted through the selection",
     [](TPaper& p) { return p.eventLayerDeleteWithMask(0, 0xFF102030u, true, true); }},
    {"layer with a mask deleted", [](TPaper& p) { return p.EventLayerDelete(p.FlowImage(), 1, true); }},
};

}  // namespace

TEST(UndoChainOom, AnUndoShortOfHeapIsDoneWholeOrKept) {
  for (const Cmd& c : kCmds) sweepUndoStep<Doc>(c, false, kHeap, "heap");
}

TEST(UndoChainOom, ARedoShortOfHeapIsDoneWholeOrKept) {
  for (const Cmd& c : kCmds) sweepUndoStep<Doc>(c, true, kHeap, "heap");
}

TEST(UndoChainOom, AnUndoShortOfBlockMemoryIsDoneWholeOrKept) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "block memory cannot be refused under a sanitizer's allocator";
  for (const Cmd& c : kCmds) sweepUndoStep<Doc>(c, false, kBlocks, "blocks");
}

TEST(UndoChainOom, ARedoShortOfBlockMemoryIsDoneWholeOrKept) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "block memory cannot be refused under a sanitizer's allocator";
  for (const Cmd& c : kCmds) sweepUndoStep<Doc>(c, true, kBlocks, "blocks");
}

TEST(UndoChainOom, AnUndoWhoseBlockMemoryStaysShortIsDoneWholeOrKept) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "block memory cannot be refused under a sanitizer's allocator";
  for (const Cmd& c : kCmds) sweepUndoStep<Doc>(c, false, kBlocksStayShort, "blocks staying short");
}

TEST(UndoChainOom, ARedoWhoseBlockMemoryStaysShortIsDoneWholeOrKept) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "block memory cannot be refused under a sanitizer's allocator";
  for (const Cmd& c : kCmds) sweepUndoStep<Doc>(c, true, kBlocksStayShort, "blocks staying short");
}

// With no memory to be had from some request on, not even for the words that tell the
// painter, the step is still refused without throwing, and once memory is back it can be
// taken. Before, the warning's own text could not be made, the lack of memory escaped the
// step, and the document stayed marked as in the middle of one, refusing every later undo
// and redo without a word.
TEST(UndoChainOom, AStepWhoseMemoryStaysShortIsRefusedAndCanBeTakenLater) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "memory cannot be refused under a sanitizer's allocator";
  for (const bool redo : {false, true})
    for (const Cmd& c : kCmds) {
      SCOPED_TRACE(std::string(c.name) + (redo ? ", redo" : ", undo"));
      uint64_t to;
      Doc::SHistories stepped;
      {
        Doc d;
        ASSERT_TRUE(c.run(d.p));
        if (redo) {
          ASSERT_TRUE(d.step(false));
        }
        ASSERT_TRUE(d.step(redo));
        to = zvtest::hashDoc(d.p);
        stepped = d.histories();
      }
      Doc d;
      ASSERT_TRUE(c.run(d.p));
      if (redo) {
        ASSERT_TRUE(d.step(false));
      }
      const Doc::SHistories kept = d.histories();
      releaseCachedBlocks();
      const SOomRun r = kHeapStaysShort(0, [&] { return d.step(redo); });
      EXPECT_FALSE(r.escaped) << "lack of memory escaped the step";
      EXPECT_FALSE(d.p.NowUndoOrRedo()) << "the document is left in the middle of a step";
      if (r.ok) {  // a step that needed no memory
        EXPECT_EQ(zvtest::hashDoc(d.p), to);
        EXPECT_TRUE(d.histories() == stepped);
        continue;
      }
      EXPECT_TRUE(d.histories() == kept);
      CCountingNotice told;
      EXPECT_TRUE(d.step(redo)) << "the step cannot be taken with memory back";
      EXPECT_EQ(zvtest::hashDoc(d.p), to);
    }
}

// A chain of the commands undone to its start and redone to its end, a failure of the heap
// or of block memory at a random request of every step. After each step, done or refused,
// the document is the chain's state the history's place names and both histories and the
// recording's bytes are those a clean chain has at that place on the same way.
// stayShort: a third of the steps have block memory short for good from their request on.
void runChain(uint32_t seeds, bool stayShort) {
  // A seed that goes astray is left there for the next (an assertion ends its lambda).
  for (uint32_t seed = 1; seed <= seeds; ++seed) [&] {
    SCOPED_TRACE(seed);
    uint32_t s = seed;
    const auto next = [&s] { return (s = s * 134775813u + 1u) >> 8; };
    std::vector<size_t> picks;
    for (int k = 0; k < 8; ++k) picks.push_back(next() % std::size(kCmds));
    // The clean chain: its states and, on the way down and up, its histories.
    std::vector<uint64_t> states;
    std::vector<Doc::SHistories> down, up;
    int32_t top = 0;
    {
      Doc d;
      states.push_back(zvtest::hashDoc(d.p, false));
      for (size_t i : picks)
        if (kCmds[i].run(d.p)) states.push_back(zvtest::hashDoc(d.p, false));
      top = d.p.getUndoMngr()->getUndoCnt();
      ASSERT_EQ(top, int32_t(states.size()) - 1);
      down.resize(size_t(top) + 1);
      up.resize(size_t(top) + 1);
      down[size_t(top)] = d.histories();
      for (int32_t at = top; at > 0; --at) {
        ASSERT_TRUE(d.step(false));
        ASSERT_EQ(zvtest::hashDoc(d.p, false), states[size_t(at - 1)]);
        down[size_t(at - 1)] = d.histories();
      }
      up[0] = d.histories();
      for (int32_t at = 0; at < top; ++at) {
        ASSERT_TRUE(d.step(true));
        ASSERT_EQ(zvtest::hashDoc(d.p, false), states[size_t(at + 1)]);
        up[size_t(at + 1)] = d.histories();
      }
    }
    Doc d;
    for (size_t i : picks) kCmds[i].run(d.p);
    ASSERT_EQ(d.p.getUndoMngr()->getUndoCnt(), top);
    for (const bool redo : {false, true}) {
      for (int tries = 0; tries < 4000; ++tries) {
        const int32_t at = d.p.getUndoMngr()->getUndoCnt();
        if (redo ? at == top : at == 0) break;
        CCountingNotice told;
        releaseCachedBlocks();
        const uint32_t kind = stayShort ? next() % 3 : next() & 1;
        const bool blocks = kind != 0 && zvBlockMallocHooked;
        const Failer& fail = !blocks ? kHeap : kind == 1 ? kBlocks : kBlocksStayShort;
        const SOomRun r = fail(long(next() % (blocks ? 40 : 400)), [&] { return d.step(redo); });
        EXPECT_FALSE(r.escaped);
        const int32_t now = d.p.getUndoMngr()->getUndoCnt();
        const std::string where = std::string(redo ? "redo" : "undo") + " at " + std::to_string(at) +
                                  (!blocks ? ", heap" : kind == 1 ? ", blocks" : ", blocks for good");
        ASSERT_EQ(now, r.ok ? at + (redo ? 1 : -1) : at) << where;
        ASSERT_EQ(zvtest::hashDoc(d.p, false), states[size_t(now)]) << where;
        if (!r.ok) {
          EXPECT_GT(told.count(), 0) << where << ": refused without a word";
        }
        // A refused undo stands on the way down at its place; a refused redo at the top of
        // the way down is still there too.
        const Doc::SHistories& want = redo && (r.ok || at > 0) ? up[size_t(now)] : down[size_t(now)];
        ASSERT_TRUE(d.histories() == want) << where << ": the histories or the recording differ";
      }
      ASSERT_EQ(d.p.getUndoMngr()->getUndoCnt(), redo ? top : 0);
    }
  }();
}

TEST(UndoChainOom, AChainStaysOnItsStatesAndItsRecording) {
  runChain(12, false);
}

// Before, seed 28 refused the redo of an inversion of blocks without memory leaving reduced
// levels of the inverted picture, and seed 42 the undo of a split with its source changed.
TEST(UndoChainOom, AChainShortOfBlockMemoryForGoodStaysOnItsStates) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "block memory cannot be refused under a sanitizer's allocator";
  runChain(120, true);
}

// A recorded paper painted with strokes between other commands: its chain undone to the
// start and redone to the end with a failure of the heap, of block memory once, or of block
// memory for good at a random request of every step. Each step leaves the state the
// history's place names, and at the end the recording plays to the document that stands.
struct PenHost : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
  int32_t undoMax() const override { return 100; }
};

struct PenDoc {
  TStroke pen;
  PenHost host;
  TPaper p{&host, 64, 64};
  PenDoc() {
    host.pen = &pen;
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 160, 120, 160, 120, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    TBrushParam b;
    b.Init();
    b.mode = 1;
    b.diameter = 12;
    b.opacity = 100;
    b.hardness = 1;
    b.color = sBGRA::fromU32(0xFF204080u);
    p.SetBrushParam(b);
    pen.SetDrawLayer(p.ActiveLayer());
    pen.SetDrawColor(0x204080u);
  }
  void stroke(float y) {
    std::vector<TStrokePacket> pts;
    for (int i = 0; i < 12; ++i) pts.push_back({siStroking, 8.0f + float(i) * 11.0f, y + float(i % 3) * 9.0f, 0.8f, 0});
    pts.front().info = siBeginStroke;
    pts.push_back({siEndStroke, pts.back().x, pts.back().y, 0.0f, 0});
    p.eventStrokeBeginLive(&pen, &pts[0], true);
    for (size_t i = 1; i < pts.size(); ++i) p.eventStrokeAddLive(&pen, &pts[i], true);
    sBox box;
    p.eventStrokeEndLive(&pen, box, true);
  }
  void build() {
    const int32_t a = p.ActiveLayer();
    stroke(20.0f);
    EXPECT_TRUE(p.eventLayerAlphaChannelNega(p.FlowImage(), a, true));
    stroke(60.0f);
    EXPECT_TRUE(p.eventLayerFlipLR(p.FlowImage(), a, true));
    EXPECT_TRUE(p.eventLayerRotate90(p.FlowImage(), a, true, true));
    stroke(90.0f);
    EXPECT_TRUE(p.EventLayerClear(p.FlowImage(), a, true));
  }
  bool step(bool redo) {
    udUpdateType ut = 0;
    sRect r{};
    return redo ? p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut)
                : p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
};

TEST(UndoChainOom, AStrokeChainStaysOnItsStatesAndPlaysToTheDocument) {
  std::vector<uint64_t> states;
  {
    PenDoc d;
    d.build();
    const int32_t top = d.p.getUndoMngr()->getUndoCnt();
    states.resize(size_t(top) + 1);
    states[size_t(top)] = zvtest::hashDoc(d.p, false);
    for (int32_t at = top; at > 0; --at) {
      ASSERT_TRUE(d.step(false));
      states[size_t(at - 1)] = zvtest::hashDoc(d.p, false);
    }
  }
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    uint32_t s = seed;
    const auto next = [&s] { return (s = s * 134775813u + 1u) >> 8; };
    PenDoc d;
    d.build();
    const int32_t top = int32_t(states.size()) - 1;
    ASSERT_EQ(d.p.getUndoMngr()->getUndoCnt(), top);
    for (const bool redo : {false, true}) {
      for (int tries = 0; tries < 4000; ++tries) {
        const int32_t at = d.p.getUndoMngr()->getUndoCnt();
        if (redo ? at == top : at == 0) break;
        CCountingNotice told;
        releaseCachedBlocks();
        const uint32_t kind = zvBlockMallocHooked ? next() % 3 : 0;
        const Failer& fail = kind == 0 ? kHeap : kind == 1 ? kBlocks : kBlocksStayShort;
        const SOomRun r = fail(long(next() % (kind ? 30 : 600)), [&] { return d.step(redo); });
        EXPECT_FALSE(r.escaped);
        const int32_t now = d.p.getUndoMngr()->getUndoCnt();
        const std::string where = std::string(redo ? "redo" : "undo") + " at " + std::to_string(at) +
                                  ", failure kind " + std::to_string(kind);
        ASSERT_EQ(now, r.ok ? at + (redo ? 1 : -1) : at) << where;
        ASSERT_EQ(zvtest::hashDoc(d.p, false), states[size_t(now)]) << where;
        ASSERT_EQ(int64_t(d.p.getEventRecorder()->EventCount()), int64_t(d.p.getEventRecorder()->getUndoCnt()))
            << where;
      }
    }
    zvtest::Replay rp(zvtest::recordedBytes(d.p), d.p.getEventRecorder()->EventCount());
    EXPECT_EQ(rp.run(), "");
    EXPECT_EQ(zvtest::hashDoc(rp.paper, false), zvtest::hashDoc(d.p, false)) << "the recording plays elsewhere";
  }
}

// The mirroring of a painted layer undone and redone while block memory, once short, stays
// short: done or refused, the reduced levels are those of the picture that stands. Before,
// the levels the mirroring could not rebuild were rebuilt after going back with the memory
// that had just run out, and stayed half of the other picture.
TEST(UndoChainOom, AMirroringShortOfBlockMemoryForGoodLeavesLevelsOfThePictureThatStands) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "block memory cannot be refused under a sanitizer's allocator";
  const auto painted = [](PenDoc& d) {
    const int32_t a = d.p.ActiveLayer();
    d.stroke(20.0f);
    EXPECT_TRUE(d.p.eventLayerAlphaChannelNega(d.p.FlowImage(), a, true));
    d.stroke(60.0f);
    EXPECT_TRUE(d.p.eventLayerFlipLR(d.p.FlowImage(), a, true));
  };
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "redo" : "undo");
    uint64_t from = 0, to = 0;
    {
      PenDoc d;
      painted(d);
      if (redo) {
        ASSERT_TRUE(d.step(false));
      }
      from = zvtest::hashDoc(d.p, false);
      ASSERT_TRUE(d.step(redo));
      to = zvtest::hashDoc(d.p, false);
    }
    bool finished = false;
    for (long n = 0; n < 2000 && !finished; ++n) {
      PenDoc d;
      painted(d);
      if (redo) {
        ASSERT_TRUE(d.step(false));
      }
      CCountingNotice told;
      releaseCachedBlocks();
      const SOomRun r = kBlocksStayShort(n, [&] { return d.step(redo); });
      finished = !r.failed;
      EXPECT_FALSE(r.escaped);
      EXPECT_EQ(zvtest::hashDoc(d.p, false), r.ok ? to : from)
          << "block request " << n << " and later refused, the step " << (r.ok ? "done" : "refused");
    }
    EXPECT_TRUE(finished);
  }
}

// The last command of a chain undone, or redone after a clean undo, with block memory short
// for good from each request on in turn: done, the document is the chain's state after the
// step; refused, the state before it.
void sweepLastOfChain(const std::vector<const char*>& names, bool redo) {
  std::vector<const Cmd*> chain;
  for (const char* n : names)
    for (const Cmd& c : kCmds)
      if (std::string(c.name) == n) chain.push_back(&c);
  ASSERT_EQ(chain.size(), names.size());
  SCOPED_TRACE(std::string(names.back()) + (redo ? ", redo" : ", undo"));
  const auto build = [&](Doc& d) {
    for (const Cmd* c : chain) ASSERT_TRUE(c->run(d.p)) << c->name;
    if (redo) {
      ASSERT_TRUE(d.step(false));
    }
  };
  uint64_t from, to;
  {
    Doc d;
    build(d);
    from = zvtest::hashDoc(d.p, false);
    ASSERT_TRUE(d.step(redo));
    to = zvtest::hashDoc(d.p, false);
  }
  bool finished = false;
  for (long n = 0; n < 2000 && !finished; ++n) {
    Doc d;
    build(d);
    CCountingNotice told;
    releaseCachedBlocks();
    const SOomRun r = kBlocksStayShort(n, [&] { return d.step(redo); });
    finished = !r.failed;
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(zvtest::hashDoc(d.p, false), r.ok ? to : from)
        << "block request " << n << " and later refused, the step " << (r.ok ? "done" : "refused");
  }
  EXPECT_TRUE(finished);
}

// After a chain that leaves the layers' blocks as they come, a split undone short of block
// memory for good: refused, its source layer must keep the pixels it had. Before, it was
// refused with them changed (not its levels only: rebuilt, they still differ).
TEST(UndoChainOom, ASplitUndoneAfterAChainShortOfBlockMemoryForGoodKeepsItsSource) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "block memory cannot be refused under a sanitizer's allocator";
  sweepLastOfChain({"layer turned a quarter", "alpha inverted, blocks without memory", "layer mask filled",
                    "layer transformed", "layer split"},
                   false);
}

}  // namespace zvt_document_UndoChainOom_test
