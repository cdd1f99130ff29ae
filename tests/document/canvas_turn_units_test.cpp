// Quarter turns of the whole canvas against their history: the record turns the other way
// each time it is taken back or done again, the rulers trade with it, and it names no
// layer, so taking it back leaves the active layer where the painter put it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Paper.h"
#include "paperHash.h"
#include "recordedReplay.h"
#include "rulers/Perspective.h"

namespace zvt_document_canvas_turn_units_test {

using namespace zv;

namespace {

// A 40 x 30 paper with layer 1 moved off the corner (so it is larger than the paper), a
// layer mask on it, a selection and a perspective ruler: everything the turns take along.
struct Doc {
  TPaper p{&headlessPaperHost(), 64, 64};
  Doc() {
    EXPECT_EQ(p.eventEditCreate("t", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAddEx(p.FlowImage(), 1, 40, 30, LM_STD, 255, 0xFF336699u, "Wash", true, true));
    EXPECT_TRUE(p.eventLayerMove(p.FlowImage(), 1, 3, 2, true));
    EXPECT_TRUE(p.EventLayerMaskCreate(1, lmHide, true));
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true));
    EXPECT_TRUE(p.eventRulerAddFast(p.getRulerCount(), u"r", typeRulerPersOne, 255, sRect{5, 5, 30, 25}, true));
  }
  bool step(bool redo) {
    udUpdateType ut = 0;
    sRect r{};
    return redo ? p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut)
                : p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
  // The picture (the paper size among it) and the ruler's handles, which the hash leaves out.
  std::string state() {
    std::string s = std::to_string(zvtest::hashDoc(p)) + " rulers";
    for (int32_t i = 0; i < p.getRulerCount(); ++i)
      if (auto* q = dynamic_cast<TPerspectiveData*>(p.getRulerData(i)))
        for (uint8_t b : q->writeTypeData()) s += " " + std::to_string(b);
    return s;
  }
};

using Turn = bool (TPaper::*)(TFlowImage*, bool, bool);

}  // namespace

TEST(CanvasTurn, EachUndoAndRedoTurnsTheWayTheLastDidNot) {
  struct Form {
    const char* name;
    Turn turn;
    bool rulersTurn;
  };
  const Form forms[] = {{"layers", &TPaper::EventEditRotate, false},
                        {"with rulers", &TPaper::EventEditRotateWithRuler, true},
                        {"everything", &TPaper::EventEditRotateAll, true}};
  for (const Form& f : forms)
    for (const bool right : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (right ? " right" : " left"));
      Doc d;
      const std::string rulersBefore = d.state().substr(d.state().find(" rulers"));
      const std::string before = d.state();
      ASSERT_TRUE((d.p.*f.turn)(d.p.FlowImage(), right, true));
      EXPECT_EQ(d.p.PaperSize(), (sSize{30, 40}));
      const std::string after = d.state();
      EXPECT_EQ(after.substr(after.find(" rulers")) != rulersBefore, f.rulersTurn);
      for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(d.step(false));
        EXPECT_EQ(d.state(), before) << "undo " << round;
        ASSERT_TRUE(d.step(true));
        EXPECT_EQ(d.state(), after) << "redo " << round;
      }
      // The recording, with its undone and redone event, replays to the same picture.
      zvtest::Replay r(zvtest::recordedBytes(d.p), d.p.getEventRecorder()->EventCount());
      ASSERT_EQ(r.run(), "");
      EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(d.p));
    }
}

TEST(CanvasTurn, TakingATurnBackLeavesTheActiveLayerAsItFindsIt) {
  Doc d;
  d.p.EventLayerActive(d.p.FlowImage(), 1, emLayerImage);
  ASSERT_TRUE(d.p.EventEditRotateAll(d.p.FlowImage(), true, true));
  d.p.EventLayerActive(d.p.FlowImage(), 0, emLayerImage);
  ASSERT_TRUE(d.step(false));
  EXPECT_EQ(d.p.ActiveLayer(), 0);
  EXPECT_EQ(d.p.PaperSize(), (sSize{40, 30}));
  ASSERT_TRUE(d.step(true));
  EXPECT_EQ(d.p.ActiveLayer(), 0);
  EXPECT_EQ(d.p.PaperSize(), (sSize{30, 40}));
}

}  // namespace zvt_document_canvas_turn_units_test
