// The selection commands with each allocation failed in turn: done whole (one event, one
// undo record, the document of a run with memory enough) or refused with the document, its
// events, its recorded bytes and its history as they were, and a word.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "document/Paper.h"
#include "oomInjection.h"
#include "platform/Status.h"
#include "selection/ColorMask.h"
#include "wholeOrRefused.h"

namespace zvt_document_SelectionListOom_test {

namespace {

using namespace zv;

// A recorded 40 x 30 paper made through its commands, bottom up: 0 the background, 1 a
// layer painted in part (active), 2 set begin, 3 a painted member, 4 set end; two
// selections, the second current and moved partly off the paper. What the commands take
// (the picked colour) is made before they run.
struct Doc {
  TPaper p{&headlessPaperHost(), 64, 64};
  std::vector<SPicCol> picked;
  int32_t setEnd = -1;
  Doc() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    EXPECT_TRUE(p.eventFillRect(p.FlowImage(), 1, {2, 3}, {20, 17}, true, true));
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    EXPECT_TRUE(p.eventFillEllipse(p.FlowImage(), 2, 1, {6, 4}, {34, 26}, true, false, true));
    EXPECT_TRUE(p.eventLayersetCreateFromSelectedLayers(2, LM_SCR, "S", {2}, true));
    for (int32_t i = 0; i < p.getLayerCount(); ++i)
      if (p.getLayerData(i)->layerType() == ltSetEnd) setEnd = i;
    EXPECT_GT(setEnd, 1);
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true));
    EXPECT_TRUE(p.eventSelectInsert(p.FlowImage(), 1, 1, true));
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {2, 2}, {16, 12}, matNew, true));
    EXPECT_TRUE(p.eventMoveActiveMask({-5, -4}, true));
    p.EventLayerActive(p.FlowImage(), 1, emLayerImage);
    picked.push_back({p.getLayerData(1)->imageTC->getColor(5, 5), 1, 40, 0});
    EXPECT_TRUE(p.getEventRecorder()->isRecording());
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

// The same with a text's shape in the working copy's alpha of layer 1, as the text tool
// leaves it for the selection.
struct TextShapeDoc : Doc {
  TextShapeDoc() {
    p.SetFlow(p.FlowImage(), 1, false);
    sBox b{3, 4, 10, 6};
    p.FlowImage()->Alpha()->fillBox(b, 255);
  }
};

// The same with layer 1 wholly selected: a selection on the paper, inverted in place, whose
// image and levels end inside their last blocks.
struct OnPaperDoc : Doc {
  OnPaperDoc() { EXPECT_TRUE(p.eventSelectAll(p.FlowImage(), 1, true)); }
};

struct Cmd {
  const char* name;
  std::function<bool(Doc&)> run;
};

}  // namespace

TEST(SelectionListOom, SlotsAndTheirStateAreChangedWholeOrRefused) {
  const Cmd cmds[] = {
      {"other slot made current",
       [](Doc& d) { return d.p.eventSelectActivate(d.p.FlowImage(), 1, 0, true); }},
      {"slot removed", [](Doc& d) { return d.p.eventSelectRemove(d.p.FlowImage(), 1, 0, true); }},
      {"slot copied", [](Doc& d) { return d.p.eventSelectDuplicate(d.p.FlowImage(), 1, 0, true); }},
      {"slots bound", [](Doc& d) { return d.p.eventSelectBind(d.p.FlowImage(), 1, 0, 1, matAdd, true); }},
      // These two answer the state they leave.
      {"hidden",
       [](Doc& d) {
         d.p.eventMaskVisible(false, true);
         return !d.p.isMaskVisible();
       }},
      {"out of force",
       [](Doc& d) {
         d.p.eventMaskEnable(false, true);
         return !d.p.isMaskEnable();
       }},
      {"moved",
       [](Doc& d) {
         return d.p.eventMoveActiveMask({3, -2}, true);
       }},
      {"moved with the layer",
       [](Doc& d) {
         return d.p.eventLayerSelectMove(d.p.FlowImage(), 1, d.p.getActiveMaskIndex(), {3, -2}, true);
       }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, c.run);
}

TEST(SelectionListOom, SelectionsMadeAnewAreDoneWholeOrRefused) {
  const Cmd cmds[] = {
      {"all", [](Doc& d) { return d.p.eventSelectAll(d.p.FlowImage(), 1, true); }},
      {"cleared", [](Doc& d) { return d.p.eventSelectDelete(d.p.FlowImage(), 1, true); }},
      {"cut to the paper", [](Doc& d) { return d.p.eventSelectCutOutside(d.p.FlowImage(), 1, -1, true); }},
      {"ellipse",
       [](Doc& d) {
         return d.p.eventSelectEllipse(d.p.FlowImage(), 1, 1, {3, 4}, {30, 22}, matAdd, true, true);
       }},
      {"grown a pixel", [](Doc& d) { return d.p.eventSelectInflate(d.p.FlowImage(), 1, -1, true, true); }},
      {"colour range",
       [](Doc& d) {
         SColorMask prm;
         initColorMask(prm);
         return d.p.eventSelectColorRange(1, -1, d.picked, prm, true);
       }},
      {"from the layer, older form",
       [](Doc& d) { return d.p.eventSelectFromLayerBefore5507(d.p.FlowImage(), 1, -1, 1, matNew, true); }},
      {"from the set",
       [](Doc& d) { return d.p.eventSelectFromLayerset(d.p.FlowImage(), d.setEnd, -1, true); }},
      {"from the set, older form",
       [](Doc& d) { return d.p.eventSelectFromLayersetBefore5504(d.p.FlowImage(), d.setEnd, -1, true); }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, c.run);
}

// A text's shape made the selection records nothing of its own (the text tool records the
// text) and pushes only its undo record; refused, it leaves every event before it. Before,
// a refused one took the last event of another command out of the log.
TEST(SelectionListOom, ATextShapeMadeTheSelectionIsDoneWholeOrRefused) {
  zvtest::expectWholeOrRefused<TextShapeDoc>(
      "text shape", [](TextShapeDoc& d) { return d.p.eventSelectText(d.p.FlowImage(), 1, matNew, true); },
      40000, false, 0);
}

// An inversion in place that is refused gives back every level of the selection as it was.
// Before, inverting back rebuilt the reduced levels, and the last row of a small one came
// out other than the selection had made it.
TEST(SelectionListOom, AnInversionOnThePaperIsDoneWholeOrRefusedAtEveryLevel) {
  zvtest::expectWholeOrRefused<OnPaperDoc>(
      "inverted", [](OnPaperDoc& d) { return d.p.eventSelectInvert(d.p.FlowImage(), 1, true); }, 40000, false, 1,
      true);
}

}  // namespace zvt_document_SelectionListOom_test
