// The set, group, mask-move and layer-move commands with each allocation failed in turn: every run
// ends either done exactly as a run with memory enough (one event, one undo record) or
// refused with the document, its events and its history exactly as they were. Before, a
// mask move that ran out while rebuilding the mask kept its event and could leave the
// layer without its mask, and a layer taken out of a group kept its new level when memory
// ran out on the way to its event.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "document/Paper.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "recordedReplay.h"
#include "platform/Notice.h"

namespace zvt_document_LayerStructureOom_test {

namespace {

using namespace zv;

void paint(CLayerData& ld, uint32_t salt) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = 0; x < s.x; ++x)
      ld.imageTC->setPixel(x, y, 0xFF000000u | (uint32_t(x * 13 + y * 5 + salt) & 0xFFFFFFu));
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 120 x 90 paper, bottom up: 0 a layer, 1 a layer in 0's group with a mask, 2 set
// begin, 3 a member, 4 set end.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 120, 90);
    EXPECT_EQ(L.insertLayer(0, 120, 90, LM_STD, false, 255, true), 0);
    EXPECT_EQ(L.insertLayer(1, 120, 90, LM_STD, false, 200, true), 1);
    L.InsertLayerSet(2, LM_STD, "set", 255, true);
    EXPECT_EQ(L.insertLayer(3, 120, 90, LM_MUL, false, 255, true), 3);
    paint(*L.getLayer(0), 1);
    paint(*L.getLayer(1), 2);
    paint(*L.getLayer(3), 3);
    L.getLayer(1)->setGroupLevel(1);
    L.getLayer(1)->CreateLayerMask(lmReveal);
    L.renumberIndex();
    L.setCurIndex(1);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
  bool linked = false;  // layers 0 and 3 linked first
};

}  // namespace

TEST(LayerStructureOom, SetGroupAndMaskCommandsAreDoneWholeOrNotAtAll) {
  const Cmd cmds[] = {
      {"set copied", [](TPaper& p) { return p.eventLayersetDuplicate(4, true, true); }},
      {"set deleted", [](TPaper& p) { return p.eventLayersetDelete(4, true); }},
      {"set around layers",
       [](TPaper& p) { return p.layersetCreateFromSelectedLayers(5, LM_PASSTHROUGH, "Both"); }},
      {"group out", [](TPaper& p) { return p.eventLayerGroup(p.FlowImage(), 1, false, true); }},
      {"group's layers deleted", [](TPaper& p) { return p.eventGroupDelLayers(p.FlowImage(), 0, 2, true); }},
      {"mask moved and rebuilt", [](TPaper& p) { return p.EventLayerMaskMove(1, -30, 20, false, true); }},
      {"group moved",
       [](TPaper& p) {
         return p.eventLayerGroupMove(p.FlowImage(), 0, 2, {-30, 20}, true);
       }},
      {"linked layers moved",
       [](TPaper& p) {
         return p.eventLayerLinkMove(p.FlowImage(), 0, {-30, 20}, true);
       },
       true},
      {"layer dragged with what moves along",
       [](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 3, 30, -20, false, true); }, true},
      {"chosen layers moved",
       [](TPaper& p) {
         static const std::vector<int32_t> chosen{0, 1, 3};
         return p.EventMultipleLayersMove(p.FlowImage(), chosen, -30, 20, false, true);
       }},
  };
  for (const Cmd& c : cmds) {
    uint64_t doneHash;
    auto link = [&](Doc& d) {
      if (!c.linked) return;
      d.L.setLinkIndex(0, 1);
      d.L.setLinkIndex(3, 1);
    };
    {
      Doc d;
      d.p.selectedLayerIndexList() = {0, 4};
      link(d);
      ASSERT_TRUE(c.run(d.p)) << c.name;
      doneHash = zvtest::hashDoc(d.p);
    }
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 20000 && !finished; ++n) {
      Doc d;
      d.p.selectedLayerIndexList() = {0, 4};
      link(d);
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
        EXPECT_EQ(zvtest::hashDoc(d.p), doneHash) << c.name << ": allocation " << n << " failed";
      } else {
        ++refused;
        EXPECT_EQ(d.events(), events) << c.name << " " << n;
        EXPECT_EQ(d.undos(), undos) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), before)
            << c.name << ": allocation " << n << " failed, the document changed";
        EXPECT_TRUE(d.L.checkLayerSetPairs()) << c.name << " " << n;
      }
    }
    EXPECT_TRUE(finished) << c.name;
    EXPECT_GT(refused, 0) << c.name;
  }
}

// A command refused for want of memory after an undo leaves the step to redo as it was:
// the redo puts back the document and the event it had.
TEST(LayerStructureOom, ARefusedCommandLeavesTheRedoStepWithItsEvent) {
  const Cmd cmds[] = {
      {"set copied", [](TPaper& p) { return p.eventLayersetDuplicate(4, true, true); }},
      {"set deleted", [](TPaper& p) { return p.eventLayersetDelete(4, true); }},
      {"group out", [](TPaper& p) { return p.eventLayerGroup(p.FlowImage(), 1, false, true); }},
      {"group's layers deleted", [](TPaper& p) { return p.eventGroupDelLayers(p.FlowImage(), 0, 2, true); }},
      {"mask moved and rebuilt", [](TPaper& p) { return p.EventLayerMaskMove(1, -30, 20, false, true); }},
  };
  for (const Cmd& c : cmds) {
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 20000 && !finished; ++n) {
      Doc d;
      d.p.selectedLayerIndexList() = {0, 4};
      ASSERT_TRUE(d.p.eventSelectInsert(d.p.FlowImage(), 1, -1, true));
      const uint32_t withStep = d.events();
      const std::vector<uint8_t> stepBytes = zvtest::recordedBytes(d.p);
      const uint64_t stepHash = zvtest::hashDoc(d.p);
      sRect rect{};
      udUpdateType t{};
      ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), rect, t));
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return c.run(d.p); });
      finished = !r.failed;
      if (r.ok || r.escaped) continue;
      ++refused;
      EXPECT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), rect, t)) << c.name << " " << n;
      EXPECT_EQ(d.events(), withStep) << c.name << ": allocation " << n << " failed, the redo lost its event";
      EXPECT_EQ(zvtest::recordedBytes(d.p), stepBytes) << c.name << ": allocation " << n;
      EXPECT_EQ(zvtest::hashDoc(d.p), stepHash) << c.name << " " << n;
    }
    EXPECT_TRUE(finished) << c.name;
    EXPECT_GT(refused, 0) << c.name;
  }
}


// Runs each command with each allocation failed in turn, two steps undone first (the
// newer one a move whose event is longer than a short command's): a refused command
// leaves the document, its events and both steps to redo as they were, and both redos
// put back the document and the very bytes the recording held.
void expectTwoRedosStandAfterEachRefusal(const std::vector<Cmd>& cmds) {
  for (const Cmd& c : cmds) {
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 20000 && !finished; ++n) {
      Doc d;
      d.p.selectedLayerIndexList() = {0, 4};
      if (c.linked) {
        d.L.setLinkIndex(0, 1);
        d.L.setLinkIndex(3, 1);
      }
      ASSERT_TRUE(d.p.eventSelectRect(d.p.FlowImage(), 0, {4, 5}, {60, 50}, matNew, true));
      ASSERT_TRUE(d.p.EventEditPC(0x336699, true));
      ASSERT_TRUE(d.p.eventLayerLinkMove(d.p.FlowImage(), 3, {4, -3}, true));
      const uint32_t withSteps = d.events();
      const std::vector<uint8_t> stepBytes = zvtest::recordedBytes(d.p);
      // An undo or redo makes its record's layer active, which the move did not.
      const uint64_t stepHash = zvtest::hashDoc(d.p, false);
      sRect rect{};
      udUpdateType t{};
      ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), rect, t));
      ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), rect, t));
      const uint64_t undoneHash = zvtest::hashDoc(d.p);
      const uint64_t undoneHashNA = zvtest::hashDoc(d.p, false);
      const uint32_t undoneEvents = d.events();
      const int32_t redos = d.p.getUndoMngr()->getRedoCnt();
      const int32_t undoneRecorded = d.p.getEventRecorder()->getRedoCnt();
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return c.run(d.p); });
      finished = !r.failed;
      if (r.ok || r.escaped) continue;
      ++refused;
      EXPECT_EQ(zvtest::hashDoc(d.p), undoneHash) << c.name << ": allocation " << n << " failed, the document changed";
      EXPECT_EQ(zvtest::hashDoc(d.p, false), undoneHashNA) << c.name << ": allocation " << n << " failed, beyond the active entry";
      EXPECT_EQ(d.events(), undoneEvents) << c.name << ": allocation " << n << " failed, events";
      EXPECT_EQ(d.p.getUndoMngr()->getRedoCnt(), redos) << c.name << ": allocation " << n << " failed, steps to redo";
      EXPECT_EQ(d.p.getEventRecorder()->getRedoCnt(), undoneRecorded)
          << c.name << ": allocation " << n << " failed, undone events";
      EXPECT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), rect, t)) << c.name << " " << n;
      EXPECT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), rect, t)) << c.name << " " << n;
      EXPECT_EQ(d.events(), withSteps) << c.name << ": allocation " << n << " failed, a redo lost its event";
      EXPECT_EQ(zvtest::recordedBytes(d.p), stepBytes) << c.name << ": allocation " << n;
      EXPECT_EQ(zvtest::hashDoc(d.p, false), stepHash) << c.name << " " << n;
    }
    EXPECT_TRUE(finished) << c.name;
    EXPECT_GT(refused, 0) << c.name;
  }
}

TEST(LayerStructureOom, ARefusedMoveOrSelectionLeavesTwoStepsToRedoWithTheirEvents) {
  expectTwoRedosStandAfterEachRefusal({
      {"group moved", [](TPaper& p) { return p.eventLayerGroupMove(p.FlowImage(), 0, 2, {-30, 20}, true); }},
      {"group and selection moved",
       [](TPaper& p) { return p.eventLayerGroupSelectMove(p.FlowImage(), 0, 0, 2, {7, -5}, true); }},
      {"linked layers moved", [](TPaper& p) { return p.eventLayerLinkMove(p.FlowImage(), 0, {-30, 20}, true); },
       true},
      {"linked layers and selection moved",
       [](TPaper& p) { return p.eventLayerLinkSelectMove(p.FlowImage(), 0, 0, {5, 6}, true); }, true},
      {"layer dragged with what moves along",
       [](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 3, 30, -20, true, true); }, true},
      {"chosen layers moved",
       [](TPaper& p) {
         static const std::vector<int32_t> chosen{0, 1, 3};
         return p.EventMultipleLayersMove(p.FlowImage(), chosen, -30, 20, true, true);
       }},
      {"selection grown", [](TPaper& p) { return p.eventSelectInflate2(p.FlowImage(), 0, -1, true, true); }},
      {"part copied", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 0, -1, 1, true, true); }},
      {"selection from the layer",
       [](TPaper& p) { return p.eventSelectFromLayer(p.FlowImage(), 0, -1, 1, matNew, true); }},
      {"selection from the mask", [](TPaper& p) { return p.eventSelectFromLayerMask(1, -1, matNew, true); }},
      {"wand", [](TPaper& p) { return p.eventMagicWand(p.FlowImage(), 0, {5, 5}, matAdd, true, true); }},
  });
}

// Short of memory after their event and undo record stand, these two say they were
// refused while the change (in part), the event and the record stay and the steps to
// redo are gone; the split short of memory before its event leaves the layer cut.
TEST(LayerStructureOom, ASplitOrAlphaPutShortOfMemoryIsRefusedWhole) {
  expectTwoRedosStandAfterEachRefusal({
      {"layer split", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 0, -1, 1, false, true); }},
      {"selection into the alpha",
       [](TPaper& p) { return p.eventSelectCopyLayerAlphaChannel(p.FlowImage(), 0, -1, true); }},
  });
}

}  // namespace zvt_document_LayerStructureOom_test
