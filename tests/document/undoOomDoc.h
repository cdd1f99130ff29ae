// The small document the undo and redo out-of-memory sweeps run on, the sweep of one step
// with each request failed in turn, and the failing of pixel blocks' memory. Built on
// oomInjection.h, so it too belongs in one file of a test program only.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "events/evntRecorder.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "pixels/blocks.h"
#include "platform/Notice.h"

namespace zvtest {
// Read by the C allocator of blockMallocFail.cpp, where one is linked (never under a
// sanitizer, which brings its own).
thread_local long g_blockMallocAllowed = -1;
thread_local bool g_blockMallocFailed = false;
thread_local bool g_blockMallocSticky = false;
thread_local bool g_blockMallocAnySize = false;
}  // namespace zvtest
extern "C" bool zvBlockMallocHooked() __attribute__((weak));

namespace {

// As runFailingAt, the n-th request for a pixel block's memory refused instead (sticky: and
// every one after it; anySize: every request of the C allocator, of any size). Only where
// blockMallocFail.cpp is linked (zvBlockMallocHooked) does a request fail.
template <class F>
SOomRun runBlockFailingAt(long n, F&& cmd, bool sticky = false, bool anySize = false) {
  SOomRun r;
  zvtest::g_blockMallocAnySize = anySize;
  zvtest::g_blockMallocFailed = false;
  zvtest::g_blockMallocSticky = sticky;
  zvtest::g_blockMallocAllowed = n;
  try {
    r.ok = cmd();
  } catch (const std::bad_alloc&) {
    r.escaped = true;
  }
  zvtest::g_blockMallocAllowed = -1;
  zvtest::g_blockMallocSticky = false;
  zvtest::g_blockMallocAnySize = false;
  r.failed = zvtest::g_blockMallocFailed;
  return r;
}

// A 96 x 64 paper (layer blocks of 32, mask blocks of 64), bottom up: layer 0 painted only
// left of x = 40, its bottom right block one opaque colour without memory of its own (a
// whole-block fill), the rest never written. With two layers, layer 1 is blank and layer 0
// active. With three, layer 1 is painted all over with alpha that varies and has a graded
// layer mask, layer 2 is one colour with none of its blocks in memory (a store that holds no
// block holds no table of them either), and layer 1 is active. A graded selection in force
// reaches over parts of every kind of block.
struct SUndoOomDoc {
  zv::CHeadlessPaperHost host;
  zv::TPaper p{&host, 32, 32};
  zv::CLayerMngr& L;
  explicit SUndoOomDoc(bool threeLayers = true) : L(*p.getLayerMngr()) {
    using namespace zv;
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
    if (threeLayers) {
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
    }
    L.renumberIndex();
    L.setCurIndex(threeLayers ? 1 : 0);
    auto sel = std::make_unique<CMaskData>(0, 96, 64);
    for (int32_t y = 6; y < 60; ++y)
      for (int32_t x = 20; x < 90; ++x) sel->Image()->setPixel(x, y, x < 50 ? 255u : uint32_t(x * 2 + y));
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    p.setMaskEnableFlag(true);
  }
  bool step(bool redo) {
    zv::udUpdateType ut = 0;
    zv::sRect r{};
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
    zv::CEventRecorder& e = *p.getEventRecorder();
    SHistories h{{p.getUndoMngr()->getUndoCnt(), p.getUndoMngr()->getRedoCnt(), e.getUndoCnt(),
                  e.getRedoCnt(), int64_t(e.EventCount())},
                 std::vector<uint8_t>(e.CurLength())};
    if (!h.log.empty()) e.readData(0, h.log.data(), e.CurLength());
    return h;
  }
};

struct SUndoOomCmd {
  const char* name;
  std::function<bool(zv::TPaper&)> run;
};

// Runs a step with its n-th request of some kind refused.
using TStepFailer = std::function<SOomRun(long, const std::function<bool()>&)>;

// The command's undo (or, after a clean undo, its redo) on a fresh Doc with each request
// failed in turn: the step is done whole (the document and both histories as a clean step
// leaves them) or refused with them as they were and a word to the painter, and a try with
// memory enough then gives what a clean step gives.
template <class Doc>
void sweepUndoStep(const SUndoOomCmd& c, bool redo, const TStepFailer& fail, const char* what) {
  SCOPED_TRACE(std::string(c.name) + (redo ? ", redo, " : ", undo, ") + what);
  uint64_t to;
  typename Doc::SHistories stepped;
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
    const typename Doc::SHistories kept = d.histories();
    zv::CCountingNotice told;
    // Block memory kept for reuse would spare the step the requests that fail here.
    zv::releaseCachedBlocks();
    const SOomRun r = fail(n, [&] { return d.step(redo); });
    EXPECT_FALSE(r.escaped) << "lack of memory escaped at request " << n;
    finished = !r.failed;
    if (r.ok) {
      EXPECT_EQ(zvtest::hashDoc(d.p), to) << "request " << n << " failed, yet the step stood";
      EXPECT_TRUE(d.histories() == stepped) << "request " << n << " failed: the histories";
      continue;
    }
    EXPECT_EQ(zvtest::hashDoc(d.p), from) << "refused at request " << n << ", the document changed";
    EXPECT_TRUE(d.histories() == kept) << "refused at request " << n << ": the histories changed";
    EXPECT_GT(told.count(), 0) << "refused at request " << n << " without a word";
    EXPECT_TRUE(d.step(redo)) << "refused at request " << n << ", the step could not be tried again";
    EXPECT_EQ(zvtest::hashDoc(d.p), to) << "refused at request " << n << ", tried again";
    EXPECT_TRUE(d.histories() == stepped) << "refused at request " << n << ", tried again: the histories";
  }
  EXPECT_TRUE(finished);
}

// As sweepUndoStep, each heap allocation failed in turn.
template <class Doc>
void sweepUndoStep(const SUndoOomCmd& c, bool redo) {
  sweepUndoStep<Doc>(c, redo, [](long n, const std::function<bool()>& f) { return runFailingAt(n, f); }, "heap");
}

}  // namespace
