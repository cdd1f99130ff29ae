// One layer's pixel commands with each allocation failed in turn: never an event without
// its undo record nor a record without its event, a command done is done whole, and one
// refused before its record leaves the layer as it was. Memory running out once the record
// is in is the memory handler's, which clears the history and the log alike. Before, a
// clear whose undo record found no memory cleared the layer and kept its event without its
// record, a flip through the selection kept its record without its event, and a flip whose
// levels found no memory stood without either.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "document/Paper.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "undoOomDoc.h"
#include "wholeOrRefused.h"

namespace zvt_document_LayerPixelOom_test {

namespace {

using namespace zv;

// A 48 x 36 paper of two painted layers, the upper one active, and a selection over part
// of it.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 48, 36);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(L.insertLayer(i, 48, 36, LM_STD, false, 255, true), i);
      CLayerData& ld = *L.getLayer(i);
      for (int32_t y = 0; y < 36; ++y)
        for (int32_t x = 0; x < 48; ++x)
          ld.imageTC->setPixel(x, y, (uint32_t(x * 5 + y) << 24) | (uint32_t(x * 13 + y * 5 + i * 71) & 0xFFFFFFu));
      ld.updateMipmapCaches(true);
      ld.updatePreview();
    }
    L.renumberIndex();
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 48, 36);
    for (int32_t y = 8; y < 20; ++y)
      for (int32_t x = 10; x < 30; ++x) sel->Image()->setPixel(x, y, uint32_t(x * 8));
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

// The same with layer 1 moved to hang past the paper's corner (rebuilt larger).
struct DocPast : Doc {
  DocPast() { EXPECT_TRUE(p.eventLayerMove(p.FlowImage(), 1, 3, 2, false)); }
};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
};

}  // namespace

template <class Doc, class Run>
void sweep(const char* name, Run&& run) {
  uint64_t done = 0;
  {
    Doc d;
    ASSERT_TRUE(run(d.p)) << name;
    done = zvtest::hashDoc(d.p);
  }
  bool finished = false;
  for (long n = 0; n < 20000 && !finished; ++n) {
    Doc d;
    const uint64_t before = zvtest::hashDoc(d.p);
    const uint32_t events = d.events();
    const int32_t undos = d.undos();
    const SOomRun r = runFailingAt(n, [&] { return run(d.p); });
    EXPECT_FALSE(r.escaped) << name << ": lack of memory escaped at allocation " << n;
    finished = !r.failed;
    EXPECT_EQ(d.events() - events, uint32_t(d.undos() - undos)) << name << " " << n;
    if (r.ok) {
      EXPECT_EQ(d.undos(), undos + 1) << name << " " << n;
      EXPECT_EQ(zvtest::hashDoc(d.p), done) << name << ": allocation " << n << " failed, yet it stood";
    } else if (d.undos() == undos) {
      EXPECT_EQ(zvtest::hashDoc(d.p), before) << name << ": allocation " << n << " failed, the layer changed";
    }
  }
  EXPECT_TRUE(finished) << name;
}

TEST(LayerPixelOom, PixelCommandsKeepTheirEventsAndRecordsInStep) {
  const Cmd cmds[] = {
      {"cleared", [](TPaper& p) { return p.EventLayerClear(p.FlowImage(), 1, true); }},
      {"alpha filled", [](TPaper& p) { return p.eventLayerAlphaChannelFill(p.FlowImage(), 1, 77, true); }},
      {"alpha inverted", [](TPaper& p) { return p.eventLayerAlphaChannelNega(p.FlowImage(), 1, true); }},
      {"flipped", [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdFlipTB, true); }},
      {"inverted", [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdNot, true); }},
      {"flipped in the selection",
       [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 1, 0, udcnCmdFlipLR, true, true); }},
      {"alpha cleared through the selection", [](TPaper& p) { return p.eventLayerDeleteWithMaskEx(1, true); }},
  };
  for (const Cmd& c : cmds) sweep<Doc>(c.name, c.run);
  sweep<DocPast>("cut to the paper", [](TPaper& p) { return p.eventLayerCutOutside(p.FlowImage(), 1, true); });
  sweep<DocPast>("cut to the paper, second form",
                 [](TPaper& p) { return p.eventLayerCutOutsideEx(p.FlowImage(), 1, true); });
}

// Commands that rebuild the layer: a block or a level of the new layer that finds no
// memory refuses the command with a word, where before it stood short of its picture.
TEST(LayerPixelOom, RebuiltLayersAreDoneWholeOrRefused) {
  const Cmd cmds[] = {
      {"scaled", [](TPaper& p) { return p.eventLayerZoom(p.FlowImage(), 1, 30, 20, true); }},
      {"turned a quarter", [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 1, true, true); }},
      {"turned by degrees", [](TPaper& p) { return p.eventLayerRotate2(p.FlowImage(), 1, 33.0f, true); }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

// Clearing the alpha through the selection, strictly: before, memory short while the
// levels followed the cleared alpha or the flow took it (after the event and the record
// were in) refused the command yet kept it, or let it stand with stale levels.
TEST(LayerPixelOom, AClearThroughTheSelectionIsDoneWholeOrRefused) {
  zvtest::expectWholeOrRefused<Doc>("alpha cleared through the selection",
                                    [](Doc& d) { return d.p.eventLayerDeleteWithMaskEx(1, true); });
  zvtest::expectWholeOrRefused<DocPast>("alpha cleared through the selection, layer moved",
                                        [](DocPast& d) { return d.p.eventLayerDeleteWithMaskEx(1, true); });
}

// The older format's commands, played only (never recorded): short of memory each either
// ends in the throw its player reports, or stands as with memory enough. Before, a fill
// whose blocks or levels found no memory stood short of them, and a combine whose delete
// found none was passed over and blended the layer into the base a second time; either
// way the playback went on from another picture than the recording's.
TEST(LayerPixelOom, OlderFormatCommandsShortOfMemoryEndThePlaybackOrStandWhole) {
  static const sPos poly[4] = {{3, 3}, {30, 4}, {28, 29}, {5, 25}};
  const Cmd cmds[] = {
      {"rectangle filled", [](TPaper& p) { return p.EventLayerRectFill(p.FlowImage(), 1, 3, 4, 20, 18, 0xFF00FF00u); }},
      {"rectangle cut", [](TPaper& p) { return p.EventLayerRectCut(p.FlowImage(), 1, 3, 4, 20, 18); }},
      {"polygon filled", [](TPaper& p) { return p.EventLayerPolyFill(p.FlowImage(), 1, poly, 4, 0xFF00FF00u); }},
      {"polygon cut", [](TPaper& p) { return p.EventLayerPolyCut(p.FlowImage(), 1, poly, 4); }},
      {"visible layers combined", [](TPaper& p) { return p.EventLayerCombine(p.FlowImage()); }},
  };
  for (const Cmd& c : cmds) {
    uint64_t done = 0;
    {
      Doc d;
      ASSERT_TRUE(c.run(d.p)) << c.name;
      done = zvtest::hashDoc(d.p);
    }
    bool finished = false;
    for (long n = 0; n < 20000 && !finished; ++n) {
      Doc d;
      const SOomRun r = runFailingAt(n, [&] { return c.run(d.p); });
      finished = !r.failed;
      if (r.escaped) continue;
      EXPECT_TRUE(r.ok) << c.name << " " << n;
      EXPECT_EQ(zvtest::hashDoc(d.p), done) << c.name << ": allocation " << n << " failed, yet it went on";
    }
    EXPECT_TRUE(finished) << c.name;
  }
}

// The forms the oldest recordings replay (no event, no undo record), with each allocation
// failed in turn: one that says it is done is done as with memory enough, or the replay
// would go on from a picture the recording never made. (A refusal, or the lack reaching
// the player, stops the replay there.) Before, a copy whose blocks found no memory stood
// with holes.
TEST(LayerPixelOom, OldestReplayFormsSayDoneOnlyWhenDoneWhole) {
  const std::pair<const char*, std::function<bool(TPaper&)>> cmds[] = {
      {"layer added", [](TPaper& p) { return p.orgEventLayerAdd(p.FlowImage(), LM_MUL); }},
      {"layer copied", [](TPaper& p) { return p.orgEventLayerCopy(p.FlowImage(), 1); }},
      {"layer moved", [](TPaper& p) { return p.orgEventLayerMove(p.FlowImage(), 1, 5, -3); }},
      {"layer filled",
       [](TPaper& p) {
         p.orgEventLayerFill(p.FlowImage(), 1, 0xFF336699u);
         return true;
       }},
      {"shown flipped",
       [](TPaper& p) {
         p.orgEventLayerVisibleFlip(1);
         return true;
       }},
  };
  for (const auto& [name, run] : cmds) {
    uint64_t done;
    {
      Doc d;
      ASSERT_TRUE(run(d.p)) << name;
      done = zvtest::hashDoc(d.p);
    }
    bool finished = false;
    for (long n = 0; n < 20000 && !finished; ++n) {
      Doc d;
      const SOomRun r = runFailingAt(n, [&] { return run(d.p); });
      finished = !r.failed;
      if (r.ok) {
        EXPECT_EQ(zvtest::hashDoc(d.p), done) << name << ": allocation " << n << " failed, done in part";
      }
    }
    EXPECT_TRUE(finished) << name;
  }
}

// The oldest recordings' move and fill, with each allocation (of the heap, then of pixel
// blocks) failed in turn: what is not done whole leaves the layer as it was, its levels
// and thumbnail with it, whether the command says so or the lack of memory goes on to
// the player. Before, a move whose reduced levels found no block memory stood with holes
// in them. (The fill rewrites the blocks the layer has and takes none.)
TEST(LayerPixelOom, TheOldestMoveAndFillAreDoneWholeOrNotAtAll) {
  struct {
    const char* name;
    std::function<bool(TPaper&)> run;
    bool takesMemory;
  } cmds[] = {
      {"layer moved", [](TPaper& p) { return p.orgEventLayerMove(p.FlowImage(), 1, 5, -3); }, true},
      {"layer filled",
       [](TPaper& p) {
         p.orgEventLayerFill(p.FlowImage(), 1, 0xFF336699u);
         return true;
       },
       false},
  };
  std::vector<std::pair<const char*, TStepFailer>> failers = {
      {"heap", [](long n, const std::function<bool()>& f) { return runFailingAt(n, f); }}};
  if (zvBlockMallocHooked) {
    failers.push_back(
        {"blocks", [](long n, const std::function<bool()>& f) { return runBlockFailingAt(n, f, false); }});
    failers.push_back({"blocks staying short",
                       [](long n, const std::function<bool()>& f) { return runBlockFailingAt(n, f, true); }});
  }
  for (const auto& [name, run, takesMemory] : cmds) {
    uint64_t done;
    {
      DocPast d;
      ASSERT_TRUE(run(d.p)) << name;
      done = zvtest::hashDoc(d.p);
    }
    int refused = 0;
    for (const auto& [kind, fail] : failers) {
      bool finished = false;
      for (long n = 0; n < 20000 && !finished; ++n) {
        DocPast d;
        const uint64_t before = zvtest::hashDoc(d.p);
        const SOomRun r = fail(n, [&] { return run(d.p); });
        finished = !r.failed;
        if (r.ok) {
          EXPECT_EQ(zvtest::hashDoc(d.p), done)
              << name << ": " << kind << " " << n << " failed, done in part";
        } else {
          ++refused;
          EXPECT_EQ(zvtest::hashDoc(d.p), before)
              << name << ": " << kind << " " << n << " failed, the layer changed";
        }
      }
      EXPECT_TRUE(finished) << name << " " << kind;
    }
    if (takesMemory) {
      EXPECT_GT(refused, 0) << name;
    }
  }
}

}  // namespace zvt_document_LayerPixelOom_test
