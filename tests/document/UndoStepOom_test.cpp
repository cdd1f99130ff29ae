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
#include "oomInjection.h"
#include "paperHash.h"
#include "pixels/blocks.h"
#include "platform/Notice.h"

namespace zvt_document_UndoStepOom_test {

namespace {

using namespace zv;

// A 96 x 64 paper (layer blocks of 32, mask blocks of 64), bottom up: layer 0 painted left
// of x = 40 with its bottom right block one colour without memory of its own, the rest never
// written; layer 1 painted all over with alpha that varies, and a graded layer mask; layer 2
// one colour, none of its blocks in memory (a store that holds no block holds no table of
// them either). A graded selection in force over parts of every kind of block; layer 1
// active. Block memory is asked of the allocator only through those tables.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 96, 64);
    EXPECT_EQ(L.insertLayer(0, 96, 64, LM_STD, false, 255, true), 0);
    EXPECT_EQ(L.insertLayer(1, 96, 64, LM_STD, false, 255, true), 1);
    CLayerData& l0 = *L.getLayer(0);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 40; ++x)
        l0.imageTC->setPixel(x, y, 0xFF000000u | (uint32_t(x * 13 + y * 5) & 0xFFFFFFu));
    sBox corner{64, 32, 32, 32};
    l0.imageTC->fillImage(corner, 0xFFC03020u);
    l0.updateMipmapCaches(true);
    l0.updatePreview();
    CLayerData& l1 = *L.getLayer(1);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 96; ++x)
        l1.imageTC->setPixel(x, y,
                             (uint32_t(x * 3 + y) & 0xFFu) << 24 | (uint32_t(x * 7 + y * 11) & 0xFFFFFFu));
    l1.updateMipmapCaches(true);
    l1.updatePreview();
    EXPECT_TRUE(l1.CreateLayerMask(lmReveal));
    CBlockVCH& m = *l1.GetLayerMask(0);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 70; ++x) m.setPixel(x, y, uint32_t((x * 5 + y * 3) & 0xFF));
    l1.UpdateMaskMipmapCaches();
    l1.UpdateMaskPreview();
    EXPECT_EQ(L.insertLayer(2, 96, 64, LM_STD, false, 255, true), 2);
    CLayerData& l2 = *L.getLayer(2);
    sBox all{0, 0, 96, 64};
    l2.imageTC->fillImage(all, 0xFF2060A0u);
    l2.updateMipmapCaches(true);
    l2.updatePreview();
    L.renumberIndex();
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 96, 64);
    for (int32_t y = 6; y < 60; ++y)
      for (int32_t x = 20; x < 90; ++x) sel->Image()->setPixel(x, y, x < 50 ? 255u : uint32_t(x * 2 + y));
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    p.setMaskEnableFlag(true);
  }
  bool step(bool redo) {
    udUpdateType ut = 0;
    sRect r{};
    return redo ? p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut)
                : p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
  // Both histories, of the document and of the recording, and the recording's bytes.
  struct SHistories {
    std::vector<int64_t> counts;
    std::vector<uint8_t> log;
    bool operator==(const SHistories&) const = default;
  };
  SHistories histories() {
    CEventRecorder& e = *p.getEventRecorder();
    SHistories h{{p.getUndoMngr()->getUndoCnt(), p.getUndoMngr()->getRedoCnt(), e.getUndoCnt(),
                  e.getRedoCnt(), int64_t(e.EventCount())},
                 std::vector<uint8_t>(e.CurLength())};
    if (!h.log.empty()) e.readData(0, h.log.data(), e.CurLength());
    return h;
  }
};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
};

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

// The command's undo (or, after a clean undo, its redo) with each allocation failed in turn.
void sweepStep(const Cmd& c, bool redo) {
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
  bool finished = false;
  for (long n = 0; n < 40000 && !finished; ++n) {
    Doc d;
    ASSERT_TRUE(c.run(d.p));
    if (redo) {
      ASSERT_TRUE(d.step(false));
    }
    const uint64_t from = zvtest::hashDoc(d.p);
    const Doc::SHistories kept = d.histories();
    CCountingNotice told;
    // Block memory kept for reuse would spare the step the allocations that fail here.
    releaseCachedBlocks();
    const SOomRun r = runFailingAt(n, [&] { return d.step(redo); });
    EXPECT_FALSE(r.escaped) << "lack of memory escaped at allocation " << n;
    finished = !r.failed;
    if (r.ok) {
      EXPECT_EQ(zvtest::hashDoc(d.p), to) << "allocation " << n << " failed, yet the step stood";
      EXPECT_TRUE(d.histories() == stepped) << "allocation " << n << " failed: the histories";
      continue;
    }
    EXPECT_EQ(zvtest::hashDoc(d.p), from) << "refused at allocation " << n << ", the document changed";
    EXPECT_TRUE(d.histories() == kept) << "refused at allocation " << n << ": the histories changed";
    EXPECT_GT(told.count(), 0) << "refused at allocation " << n << " without a word";
    EXPECT_TRUE(d.step(redo)) << "refused at allocation " << n << ", the step could not be tried again";
    EXPECT_EQ(zvtest::hashDoc(d.p), to) << "refused at allocation " << n << ", tried again";
    EXPECT_TRUE(d.histories() == stepped) << "refused at allocation " << n << ", tried again: the histories";
  }
  EXPECT_TRUE(finished);
}

}  // namespace

TEST(UndoStepOom, AnUndoShortOfMemoryIsDoneWholeOrKeptToTryAgain) {
  for (const Cmd& c : kCmds) sweepStep(c, false);
}

TEST(UndoStepOom, ARedoShortOfMemoryIsDoneWholeOrKeptToTryAgain) {
  for (const Cmd& c : kCmds) sweepStep(c, true);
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
