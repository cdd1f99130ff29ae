// With the history switched off (an undo limit of 0, as a stored profile may set), a
// command stands with its event and without an undo record, whichever command it is, and
// its recording replays to the live document. Before, the flips of the whole canvas, the
// commands on chosen layers, the text move, the paste as a new layer, the wand, the area
// drag and the cut to the paper were refused while the pixel commands stood.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "document/Paper.h"
#include "document/undo/undoMngrEx.h"
#include "paperHash.h"
#include "pixels/TrueCnvsBmp.h"
#include "recordedReplay.h"
#include "textOf.h"

namespace zvt_document_HistoryOff_test {

namespace {

using namespace zv;

// Starts each case from a 40 x 30 paper whose added layer sits at index 1, the index most commands
// below are given. The checks are EXPECT because gtest's ASSERT macros return from the function,
// which a constructor does not allow.
struct Live {
  TPaper p{&headlessPaperHost(), 64, 64};
  Live() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  }
};

using Step = std::function<bool(TPaper&)>;
bool painted(TPaper& p) { return p.eventFillRect(p.FlowImage(), 1, {2, 3}, {20, 17}, true, true); }
// The selection overlaps the painted rectangle without matching it, so the selected area holds
// both painted and unpainted pixels.
bool selected(TPaper& p) {
  return painted(p) && p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true);
}
// The order matters: layer 2 exists only once the add has succeeded, and && stops the chain there,
// so a failed step makes the preparation return false and the case ends at its ASSERT.
bool twoPainted(TPaper& p) {
  return painted(p) && p.eventLayerAdd(p.FlowImage(), LM_STD, true) &&
         p.eventFillRect(p.FlowImage(), 2, {10, 1}, {30, 9}, true, true);
}
// Passes index 2, one past the layers Live sets up; the "text moved" command relies on the text
// being found there.
bool text(TPaper& p) {
  sBox box;
  return p.eventDrawText(2, zvtest::textOf(u"Ab", 12), {4, 16}, box, true, true, false);
}
// The image every paste pastes.
struct SPasted {
  // Smaller than the paper and of one opaque colour. In the commands the temporary SPasted lives
  // until the end of the full return expression, so the image outlasts the paste call that reads
  // it.
  TMTC img{10, 8};
  SPasted() { img.fillAll(0xFF336699u); }
};

}  // namespace

TEST(HistoryOff, CommandsStandWithTheirEventsAndNoRecord) {
  struct C {
    const char* name;
    // before runs with the history still on; only cmd runs at the limit of 0 and is measured.
    Step before, cmd;
  };
  // Each preparation must leave its command something to change, since the loop also demands a
  // different hash. The cut to the paper, for instance, is preceded by a move of the layer by (3,
  // 2).
  const C cs[] = {
      {"shown layers mirrored", painted,
       [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisFlipLR, true); }},
      {"every layer flipped", painted,
       [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisFlipTB, true); }},
      {"every layer and selection flipped", selected,
       [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdFlipTBAll, true); }},
      {"chosen deleted", twoPainted, [](TPaper& p) { return p.EventMultipleLayersDelete(p.FlowImage(), {1}, true); }},
      {"chosen duplicated", twoPainted,
       [](TPaper& p) { return p.EventMultipleLayersDuplicate(p.FlowImage(), {1, 2}, true); }},
      {"chosen moved down", twoPainted,
       [](TPaper& p) { return p.EventMultipleLayersInsert(p.FlowImage(), {2}, 0, true); }},
      {"chosen moved by an offset", twoPainted,
       [](TPaper& p) { return p.EventMultipleLayersMove(p.FlowImage(), {1, 2}, 3, 2, false, true); }},
      {"layer deleted", twoPainted, [](TPaper& p) { return p.EventLayerDelete(p.FlowImage(), 1, true); }},
      {"text moved", text, [](TPaper& p) { return p.eventTextMove(2, 3, 4, true); }},
      {"pasted as a new layer", painted,
       [](TPaper& p) { return p.eventPasteNewLayer(p.FlowImage(), SPasted().img, nullptr, true); }},
      {"pasted into a layer", painted,
       [](TPaper& p) { return p.eventLayerPaste(p.FlowImage(), 1, SPasted().img, nullptr, true); }},
      {"wand", painted,
       [](TPaper& p) { return p.eventMagicWand2(p.FlowImage(), 1, {5, 5}, matNew, false, true, 0, 10); }},
      {"area dragged", selected,
       [](TPaper& p) {
         // The four calls make one drag and are counted as one command: together they may add just
         // one event. The hold and the release give the same offset, and only the final call's
         // result decides whether the case passed.
         p.startMoveLayerSelectArea(false);
         p.mouseHoldMoveLayerSelectArea(3, 2);
         p.mouseUpMoveLayerSelectArea(3, 2);
         return p.endMoveLayerSelectArea();
       }},
      {"cut to the paper", [](TPaper& p) { return selected(p) && p.eventLayerMove(p.FlowImage(), 1, 3, 2, true); },
       [](TPaper& p) { return p.eventLayerCutOutside(p.FlowImage(), 1, true); }},
      {"flood filled", painted,
       [](TPaper& p) { return p.eventFloodFill(p.FlowImage(), 1, {30, 25}, false, false, true, 0, 10); }},
      {"every layer bound", twoPainted,
       [](TPaper& p) { return p.eventBindLayerAll(p.FlowImage(), 1, 1, true); }},
      {"layer mirrored", painted,
       [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 1, -1, udcnCmdFlipLR, true, true); }},
  };
  for (const C& c : cs) {
    SCOPED_TRACE(c.name);
    // A fresh paper for each case, so no command sees the layers, events or limit left by the one
    // before.
    Live live;
    ASSERT_TRUE(c.before(live.p));
    // Switched off after the preparation and before the counts are read, so whatever the change of
    // limit does to records already made does not enter the comparison.
    ASSERT_TRUE(live.p.getUndoMngr()->changeLimit(0, 0));
    const uint32_t events = live.p.getEventRecorder()->EventCount();
    const int32_t undos = live.p.getUndoMngr()->getUndoCnt();
    const uint64_t before = zvtest::hashDoc(live.p);
    ASSERT_TRUE(c.cmd(live.p));
    EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events + 1);
    // Compared with the count taken after the switch, not with zero.
    EXPECT_EQ(live.p.getUndoMngr()->getUndoCnt(), undos);
    // Catches a command that reports success and records its event but leaves the document as it
    // was.
    EXPECT_NE(zvtest::hashDoc(live.p), before);
    // The replay gets the whole recording, preparation included, and builds its own paper from it;
    // equal hashes then show that the event carries all the hashed state the command changed.
    zvtest::Replay r(zvtest::recordedBytes(live.p), live.p.getEventRecorder()->EventCount());
    EXPECT_EQ(r.run(), "");
    EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(live.p));
  }
}

// The ruler edits too (the document hash leaves the rulers out: the edited ruler is read).
TEST(HistoryOff, RulerEditsStandWithTheirEvents) {
  const std::pair<const char*, Step> cs[] = {
      {"density", [](TPaper& p) { return p.eventRulerChangeDens(0, 77, true); }},
      {"hidden", [](TPaper& p) { return p.eventRulerVisible(0, false, true); }},
  };
  for (const auto& [name, cmd] : cs) {
    SCOPED_TRACE(name);
    Live live;
    // The ruler has to start visible and with a density other than 77, or an edit below would
    // change nothing and the last check would fail.
    ASSERT_TRUE(live.p.eventRulerAddFast(0, u"r", typeRulerPersOne, 255, sRect{5, 5, 30, 25}, true));
    ASSERT_TRUE(live.p.getUndoMngr()->changeLimit(0, 0));
    const uint32_t events = live.p.getEventRecorder()->EventCount();
    const int32_t undos = live.p.getUndoMngr()->getUndoCnt();
    // The same pointer is read before and after the edit, so the test counts on the ruler being
    // edited in place. The earlier values are copied into a pair and do not follow the edit.
    const TRulerData* r = live.p.getRulerData(0);
    ASSERT_TRUE(r);
    const std::pair<uint8_t, bool> before{r->dens(), r->visible()};
    ASSERT_TRUE(cmd(live.p));
    EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events + 1);
    EXPECT_EQ(live.p.getUndoMngr()->getUndoCnt(), undos);
    const std::pair<uint8_t, bool> after{r->dens(), r->visible()};
    // Pairs differ as soon as one member does, so this single check serves both the density and
    // the visibility edit.
    EXPECT_NE(after, before);
  }
}

}  // namespace zvt_document_HistoryOff_test
