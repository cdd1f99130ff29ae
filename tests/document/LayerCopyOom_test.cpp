// Crops, cuts to the paper and moves that leave the paper uncovered copy layer images
// block for block into new layers. With each allocation failed in turn, every run ends
// either done exactly as a run with memory enough (one event, one undo record) or refused
// with a warning, the document exactly as it was and neither event nor record. Before, a
// block of the new layer that found no memory was skipped: the command stood with a hole
// in the layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/Paper.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "platform/Notice.h"
#include "redoAfterRefusal.h"

namespace zvt_document_LayerCopyOom_test {

namespace {

using namespace zv;

// Many committed blocks, with transparent holes and a band left uniform.
void paint(CLayerData& ld, uint32_t salt) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y) {
    if (y >= 64 && y < 96) continue;
    for (int32_t x = 0; x < s.x; ++x)
      ld.imageTC->setPixel(x, y, (x + 2 * y) % 7 == 0 ? 0x00FFFFFFu
                                                      : 0xFF000000u | (uint32_t(x * 13 + y * 5 + salt) & 0xFFFFFFu));
  }
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 120 x 90 paper, bottom up: 0 background; 1 a layer of 200 x 150 reaching past the
// paper on every side; 2 set begin, 3 a member also reaching past it, 4 set end.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 120, 90);
    EXPECT_EQ(L.insertLayer(0, 120, 90, LM_STD, false, 255, true), 0);
    EXPECT_EQ(L.insertLayer(1, 200, 150, LM_STD, false, 255, true), 1);
    L.InsertLayerSet(2, LM_STD, "set", 255, true);
    EXPECT_EQ(L.insertLayer(3, 170, 130, LM_MUL, false, 200, true), 3);
    paint(*L.getLayer(0), 1);
    paint(*L.getLayer(1), 2);
    paint(*L.getLayer(3), 3);
    L.getLayer(1)->ViewPos = {40, 30};
    L.getLayer(3)->ViewPos = {25, 17};
    L.renumberIndex();
    L.setCurIndex(1);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

struct Cmd {
  const char* name;
  int32_t active;
  std::function<bool(TPaper&)> run;
};

}  // namespace

// Each command, with every allocation failed in turn: done whole with its event and undo
// record, or refused with a word and nothing changed.
void expectCopiesWholeOrRefused(std::initializer_list<Cmd> cmds) {
  for (const Cmd& c : cmds) {
    uint64_t doneHash;
    {
      Doc d;
      d.L.setCurIndex(c.active);
      ASSERT_TRUE(c.run(d.p)) << c.name;
      doneHash = zvtest::hashDoc(d.p);
    }
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 20000 && !finished; ++n) {
      Doc d;
      d.L.setCurIndex(c.active);
      const uint64_t before = zvtest::hashDoc(d.p);
      const uint32_t events = d.events();
      const int32_t undos = d.undos();
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return c.run(d.p); });
      EXPECT_FALSE(r.escaped) << c.name << ": lack of memory escaped at allocation " << n;
      finished = !r.failed;
      if (r.ok) {
        EXPECT_EQ(d.events() - events, 1u) << c.name << " " << n;
        EXPECT_EQ(d.undos() - undos, 1) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), doneHash) << c.name << ": allocation " << n << " failed, a hole stood";
      } else {
        ++refused;
        EXPECT_GT(told.count(), 0) << c.name << ": refused without a word at allocation " << n;
        EXPECT_EQ(d.events(), events) << c.name << " " << n;
        EXPECT_EQ(d.undos(), undos) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), before) << c.name << ": allocation " << n << " failed, the document changed";
      }
    }
    EXPECT_TRUE(finished) << c.name;
    EXPECT_GT(refused, 0) << c.name;
    // With a step to redo.
    zvtest::expectRedoStandsAfterEachRefusal(
        c.name,
        [&](auto&& body) {
          Doc d;
          d.L.setCurIndex(c.active);
          body(d.p);
        },
        c.run);
  }
}

// Each crop form on its own, apart from the cuts and moves, so that each stays within its
// time under the sanitizers.
TEST(LayerCopyOom, CropsAreDoneWholeOrNotAtAll) {
  expectCopiesWholeOrRefused({
      {"crop", 1,
       [](TPaper& p) {
         return p.eventEditCrop(p.FlowImage(), 1, {7, 5, 100, 70}, true, 1);
       }},
  });
}

TEST(LayerCopyOom, SecondFormCropsAreDoneWholeOrNotAtAll) {
  expectCopiesWholeOrRefused({
      {"crop2", 1,
       [](TPaper& p) {
         return p.eventEditCrop2(p.FlowImage(), 1, {-4, 9, 110, 60}, true, 1);
       }},
  });
}

TEST(LayerCopyOom, CutsAndMovesAreDoneWholeOrNotAtAll) {
  expectCopiesWholeOrRefused({
      {"cut outside", 1, [](TPaper& p) { return p.eventLayerCutOutside(p.FlowImage(), 1, true); }},
      {"cut outside ex", 1, [](TPaper& p) { return p.eventLayerCutOutsideEx(p.FlowImage(), 1, true); }},
      {"cut outside of a set", 4, [](TPaper& p) { return p.eventLayerCutOutsideEx(p.FlowImage(), 4, true); }},
      // Moved so far that it no longer covers the paper: the layer is rebuilt.
      {"move rebuilt", 1, [](TPaper& p) { return p.eventLayerMove(p.FlowImage(), 1, 90, -20, true); }},
      {"options placing it", 1,
       [](TPaper& p) {
         TPaper::TLayerOptionValue v;
         v.X = -90;
         v.Y = 20;
         return p.eventLayerProperty(1, &v, 0x20, true);
       }},
  });
}
// A canvas resize and a resample made through a copy of the layers (the history on) stand
// with their event and undo record or not at all; a copy that finds no memory asks whether
// to go on without the history, which this host declines. Before, an event the recording
// could not take left the document changed with nothing recorded, and an undo record that
// found no memory let the change stand with its event and dropped the whole history.
// Each command of a canvas size change through a copy, with every allocation failed in
// turn: it stands with its event and undo record, or is refused with a word and nothing changed.
// A long sweep is shared between tests by failing every `stride`-th allocation from `first`
// (each test stays within its time under the sanitizers); the first share also checks redo.
void expectResizesWholeOrRefused(std::initializer_list<Cmd> cmds, long stride = 1, long first = 0) {
  struct Declining : CHeadlessPaperHost {
    int asked = 0;
    bool confirmWithoutUndo(const std::string&) override { return ++asked, false; }
  };
  for (const Cmd& c : cmds) {
    uint64_t doneHash;
    {
      Doc d;
      ASSERT_TRUE(c.run(d.p)) << c.name;
      doneHash = zvtest::hashDoc(d.p);
    }
    bool finished = false;
    int refused = 0;
    for (long n = first; n < 20000 && !finished; n += stride) {
      Doc d;
      Declining host;
      d.p.setOwner(&host);
      const uint64_t before = zvtest::hashDoc(d.p);
      const uint32_t events = d.events();
      const int32_t undos = d.undos();
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return c.run(d.p); });
      EXPECT_FALSE(r.escaped) << c.name << ": lack of memory escaped at allocation " << n;
      finished = !r.failed;
      if (r.ok) {
        EXPECT_EQ(d.events() - events, 1u) << c.name << " " << n;
        EXPECT_EQ(d.undos() - undos, 1) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), doneHash)
            << c.name << ": allocation " << n << " failed, a hole stood";
      } else {
        ++refused;
        EXPECT_GT(told.count() + host.asked, 0) << c.name << ": refused without a word at allocation " << n;
        EXPECT_EQ(d.events(), events) << c.name << " " << n;
        EXPECT_EQ(d.undos(), undos) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), before)
            << c.name << ": allocation " << n << " failed, the document changed";
      }
      d.p.setOwner(nullptr);
    }
    EXPECT_TRUE(finished) << c.name;
    EXPECT_GT(refused, 0) << c.name;
    if (first != 0) continue;
    zvtest::expectRedoStandsAfterEachRefusal(
        c.name,
        [&](auto&& body) {
          Doc d;
          Declining host;
          d.p.setOwner(&host);
          body(d.p);
          d.p.setOwner(nullptr);
        },
        c.run);
  }
}

// Each form on its own, and the longest sweeps in two shares (even and odd allocations), so
// that each test stays within its time under the sanitizers.
const Cmd kResize{"resize", 1, [](TPaper& p) { return p.eventEditResize(p.FlowImage(), 140, 70, 4, 1, true); }};
const Cmd kResizeRulers{"resize, rulers along", 1,
                        [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 100, 130, 8, 3, true); }};
const Cmd kResample{"resample", 1, [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 90, 60, 1, true); }};
const Cmd kResampleText{"resample, text laid out again", 1, [](TPaper& p) {
                          return p.eventEditResolutionHQ3(p.FlowImage(), 150, 100, 1, true, true);
                        }};

TEST(LayerCopyOom, ResizesThroughACopyStandWithTheirEventOrNotAtAll) { expectResizesWholeOrRefused({kResize}); }

TEST(LayerCopyOom, ResizesWithTheRulersStandWithTheirEventOrNotAtAll) {
  expectResizesWholeOrRefused({kResizeRulers});
}

TEST(LayerCopyOom, ResamplesThroughACopyStandWithTheirEventOrNotAtAll) {
  expectResizesWholeOrRefused({kResample}, 2, 0);
}

TEST(LayerCopyOom, ResamplesThroughACopyStandWithTheirEventOrNotAtAllOddAllocations) {
  expectResizesWholeOrRefused({kResample}, 2, 1);
}

TEST(LayerCopyOom, FirstFormResamplesThroughACopyStandWithTheirEventOrNotAtAll) {
  expectResizesWholeOrRefused({{"resample, first form", 1,
                                [](TPaper& p) { return p.eventEditResolutionOld(p.FlowImage(), 60, 45, 1, true); }}});
}

TEST(LayerCopyOom, ResamplesLayingTextOutAgainStandWithTheirEventOrNotAtAll) {
  expectResizesWholeOrRefused({kResampleText}, 2, 0);
}

TEST(LayerCopyOom, ResamplesLayingTextOutAgainStandWithTheirEventOrNotAtAllOddAllocations) {
  expectResizesWholeOrRefused({kResampleText}, 2, 1);
}

}  // namespace zvt_document_LayerCopyOom_test
