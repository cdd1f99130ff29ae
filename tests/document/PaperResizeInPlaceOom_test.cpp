// The canvas resize and the resample made in place (the history off, a replay, the older
// replay forms) with each allocation failed in turn: every run ends either done exactly
// as with memory enough (and its event) or refused with every layer, the selection, the
// paper size and the events as they were, and a message. Before, the entries were changed
// one by one, and memory running out part-way left the lower ones changed.
#include <gtest/gtest.h>

#include <cerrno>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "pixels/blocks.h"
#include "platform/Notice.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"
#include "textOf.h"

#include "heapCounter.h"

namespace zvt_document_PaperResizeInPlaceOom_test {

namespace {

using namespace zv;
using zvtest::hashDoc;

void paint(CLayerData& ld, uint32_t salt) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = 0; x < s.x; ++x)
      ld.imageTC->setPixel(x, y, 0xFF000000u | (uint32_t(x * 11 + salt) & 0xFF) << 16 |
                                     (uint32_t(y * 7 + salt * 3) & 0xFF) << 8 | (uint32_t(x * y + salt) & 0xFF));
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// The rulers as they stand, which the document's hash leaves out.
std::string rulers(const TPaper& p) {
  std::string s = std::to_string(p.getActiveRulerIndex()) + ";";
  for (int32_t i = 0; i < p.getRulerCount(); ++i) {
    TRulerData* r = p.getRulerData(i);
    s += std::to_string(int(r->rulerType())) + " " + std::to_string(r->dens()) + " " + std::to_string(r->visible()) + " ";
    std::vector<uint8_t> d;
    if (auto* q = dynamic_cast<TPerspectiveData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TParallelData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TRadiantData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TCircleRulerData*>(r)) d = q->writeTypeData();
    for (uint8_t b : d) s += std::to_string(b) + ",";
    s += ";";
  }
  return s;
}

// A 64 x 48 paper: a background, a larger layer off the origin with a layer mask, a
// hidden layer, a text layer; one selection; the rulers with the radiant one moved off
// the centre (the second resize form moves it, the last resample scales it); no history.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  explicit Doc(bool keepUndo = false) {
    p.changePaperSize(p.FlowImage(), 64, 48);
    CLayerMngr& L = *p.getLayerMngr();
    L.insertLayer(0, 64, 48, LM_STD, false, 255, true);
    L.insertLayer(1, 80, 60, LM_STD, false, 200, true);
    L.insertLayer(2, 64, 48, LM_MUL, false, 255, false);
    for (int32_t i = 0; i < 3; ++i) paint(*L.getLayer(i), uint32_t(i + 1));
    CLayerData& l1 = *L.getLayer(1);
    l1.ViewPos = {5, 7};
    l1.CreateLayerMask(lmReveal);
    CBlockVCH& m = *l1.GetLayerMask(0);
    for (int32_t y = 0; y < m.Height(); ++y)
      for (int32_t x = 0; x < m.Width() / 3; ++x) m.setPixel(x, y, uint32_t((x * 9 + y) & 0xFF));
    l1.UpdateMaskMipmapCaches();
    sBox box;
    EXPECT_TRUE(p.eventDrawText(3, zvtest::textOf(u"Ab", 9), {40, 20}, box, false, true, false));
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 40, 30);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) sel->Image()->setPixel(x, y, (x > 4 && y > 3) ? 255u : uint32_t(x * 6));
    sel->setViewPosition({-20, -15});
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    p.setInitialtRuler(1);
    EXPECT_TRUE(p.eventRadiantRulerMove(1, {10, 20}, false));
    if (!keepUndo) { EXPECT_TRUE(p.getUndoMngr()->changeLimit(0, 0)); }
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
  uint32_t events;    // what it records when done
  bool mayEscape;     // the older replay forms leave the lack of memory to their player
};

}  // namespace

TEST(PaperResizeInPlaceOom, InPlaceResizeAndResampleAreWholeOrRefused) {
  const Cmd cmds[] = {
      {"resize", [](TPaper& p) { return p.eventEditResize(p.FlowImage(), 90, 60, pgtC, 2, true); }, 1, false},
      {"resize, second form, shrinking",
       [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 50, 40, pgtBR, 1, true); }, 1, false},
      {"resize replayed", [](TPaper& p) { return p.eventEditResize(p.FlowImage(), 90, 60, pgtC, 0, false); }, 0,
       false},
      {"resolution old", [](TPaper& p) { return p.eventEditResolutionOld(p.FlowImage(), 50, 30, 1, true); }, 1,
       false},
      {"resolution HQ", [](TPaper& p) { return p.eventEditResolutionHQ(p.FlowImage(), 96, 72, 1, true); }, 1,
       false},
      {"resolution HQ2", [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 50, 30, 1, true); }, 1,
       false},
      {"resolution HQ3 with its text",
       [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 96, 72, 1, true, true); }, 1, false},
      {"resolution HQ3 replayed",
       [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 50, 30, 1, false, false); }, 0, false},
      {"older replayed resize", [](TPaper& p) { return p.orgEventEditResize(p.FlowImage(), 84, 58, pgtC); }, 0,
       true},
      {"older replayed resolution", [](TPaper& p) { return p.orgEventEditResolution(p.FlowImage(), 32, 24); }, 0,
       true},
  };
  for (const Cmd& c : cmds) {
    SCOPED_TRACE(c.name);
    uint64_t doneHash;
    std::string doneRulers, rulersBefore;
    {
      Doc d;
      rulersBefore = rulers(d.p);
      ASSERT_TRUE(c.run(d.p));
      doneHash = hashDoc(d.p);
      doneRulers = rulers(d.p);
    }
    bool finished = false;
    int refused = 0;
    for (long n = 0; !finished && n < 200000; ++n) {
      Doc d;
      const uint64_t before = hashDoc(d.p);
      const uint32_t events = d.events();
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return c.run(d.p); });
      finished = !r.failed;
      if (!c.mayEscape) { EXPECT_FALSE(r.escaped) << "allocation " << n; }
      EXPECT_EQ(d.p.getUndoMngr()->getUndoCnt(), 0) << "allocation " << n;
      if (r.ok) {
        EXPECT_EQ(d.events() - events, c.events) << "allocation " << n;
        ASSERT_EQ(hashDoc(d.p), doneHash) << "allocation " << n << " failed, yet it stood";
        ASSERT_EQ(rulers(d.p), doneRulers) << "allocation " << n;
      } else {
        ++refused;
        EXPECT_EQ(d.events(), events) << "allocation " << n;
        ASSERT_EQ(hashDoc(d.p), before) << "allocation " << n << " failed, and the document changed";
        ASSERT_EQ(rulers(d.p), rulersBefore) << "allocation " << n;
        if (!c.mayEscape) { EXPECT_GT(told.count(), 0) << "refused at allocation " << n << " without a word"; }
      }
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(refused, 0);
  }
}

namespace {

// A 600 x 450 paper of three painted layers, as a painter's canvas at a smaller scale.
struct BigDoc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  explicit BigDoc(bool history) {
    p.changePaperSize(p.FlowImage(), 600, 450);
    CLayerMngr& L = *p.getLayerMngr();
    for (int32_t i = 0; i < 3; ++i) {
      L.insertLayer(i, 600, 450, LM_STD, false, 255, true);
      paint(*L.getLayer(i), uint32_t(i + 1));
    }
    L.setCurIndex(1);
    p.EventLayerActive(p.FlowImage(), 1, emLayerImage);
    if (!history) { EXPECT_TRUE(p.getUndoMngr()->changeLimit(0, 0)); }
  }
};

// The heap the command took above what the document held before it.
template <class F>
long long peakOf(const zvtest::SHeapCount& h, TPaper& p, F&& cmd, bool& ok) {
  releaseCachedBlocks();
  const long long base = h.inUse;
  h.peak = base;
  ok = cmd(p);
  return h.peak - base;
}

}  // namespace

// Made in place (history off, a replay, or going on without undo when its copy found no
// memory), the change holds the old stores and the new ones, as the copy made for undo
// does, and no more: it must go through where that copy could not be made. It kept a copy
// of every level of every layer besides, and needed more than the copy.
TEST(PaperResizeInPlaceOom, InPlaceChangeFitsWhereTheCopyForUndoDoesNot) {
  // The sanitizer build links this test without the counting allocator, which would
  // bypass its own.
  const zvtest::SHeapCount* counted = zvtest::heapCount ? zvtest::heapCount() : nullptr;
  if (!counted) GTEST_SKIP() << "the heap is not counted in this build";
  const zvtest::SHeapCount& h = *counted;
  const Cmd cmds[] = {
      {"resize", [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 650, 500, pgtC, 3, true); }, 1, false},
      {"resolution HQ3", [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 650, 488, 1, true, true); },
       1, false},
      {"resolution HQ2, shrinking",
       [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 400, 300, 1, true); }, 1, false},
  };
  for (const Cmd& c : cmds) {
    SCOPED_TRACE(c.name);
    long long copyPeak = 0, inPlacePeak = 0;
    uint64_t doneHash = 0;
    {
      BigDoc d(true);
      bool ok = false;
      copyPeak = peakOf(h, d.p, c.run, ok);
      ASSERT_TRUE(ok);
    }
    {
      BigDoc d(false);
      bool ok = false;
      inPlacePeak = peakOf(h, d.p, c.run, ok);
      ASSERT_TRUE(ok);
      doneHash = hashDoc(d.p);
    }
    EXPECT_LE(inPlacePeak, copyPeak);
    // Where the copy finds no memory the painter may go on without undo: in place then.
    BigDoc d(true);
    releaseCachedBlocks();
    h.limit = h.inUse + copyPeak * 99 / 100;
    const bool ok = c.run(d.p);
    h.limit = -1;
    EXPECT_TRUE(ok) << "refused under 99 % of the copy's peak (" << copyPeak << ")";
    EXPECT_EQ(hashDoc(d.p), doneHash);
    // Short of memory part-way, the change is refused whole and says so a few times at
    // most: a resample asked again for every pixel of a block it could not have, and
    // warned each time (a box per pixel on the desktop).
    for (const int quarter : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << quarter << " quarters of its peak");
      BigDoc e(false);
      const uint64_t was = hashDoc(e.p);
      CCountingNotice short_;
      releaseCachedBlocks();
      h.limit = h.inUse + inPlacePeak * quarter / 4;
      const bool done = c.run(e.p);
      h.limit = -1;
      EXPECT_EQ(hashDoc(e.p), done ? doneHash : was);
      EXPECT_LE(short_.count(), 4);
    }
  }
}

}  // namespace zvt_document_PaperResizeInPlaceOom_test
