// The selected-area drag as its recording replays it: a drag over entries of several kinds
// replays to the document the live drag left.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../document/paperHash.h"
#include "../document/recordedReplay.h"
#include "document/Paper.h"

namespace zvt_playback_area_move_replay_test {

using namespace zv;
using zvtest::Replay;

namespace {

// A recording paper of three layers, each with pixels of its own.
struct Live {
  TPaper p{&headlessPaperHost(), 64, 64};
  Live() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAddEx(p.FlowImage(), 1, 40, 30, LM_STD, 255, 0xFF336699u, "Wash", true, true));
    EXPECT_TRUE(p.eventLayerAddEx(p.FlowImage(), 2, 40, 30, LM_STD, 255, 0xFF993366u, "Ink", true, true));
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true));
  }
};

std::string layers(TPaper& p) {
  std::string s;
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    CLayerData& l = *p.getLayerData(i);
    s += std::to_string(i) + " t" + std::to_string(int(l.layerType())) + " at " + std::to_string(l.ViewPos.x) +
         "," + std::to_string(l.ViewPos.y) + " size " + std::to_string(l.imageSize().x) + "x" +
         std::to_string(l.imageSize().y) + " mask " + std::to_string(l.HasLayerMask()) + "\n";
  }
  return s;
}

}  // namespace

// The drag takes the entries its tests allow from the active entry, the chosen layers and
// the edit mode; the recording lists the entries but not the chosen layers. Before, the
// replay asked the mask test of its own chosen layers: a drag started from a chosen set
// (its end) moved its members' and its own linked masks live, and the replay left them.
TEST(AreaMoveReplay, ADragOverSetsAndMasksReplaysToTheLiveDocument) {
  struct Case {
    const char* name;
    std::function<bool(TPaper&)> before;
    int32_t active;
    TEditMode mode;
    std::vector<int32_t> chosen = {};
  };
  // Layers 1 and 2 in a set (begin 1, members 2 and 3, end 4), the end and member 2 with
  // linked masks.
  auto maskedSet = [](TPaper& p) {
    return p.eventLayersetCreateFromSelectedLayers(3, LM_PASSTHROUGH, "Set", {1, 2}, true) &&
           p.EventLayerMaskCreate(4, lmReveal, true) && p.EventLayerMaskCreate(2, lmReveal, true);
  };
  const Case cases[] = {
      {"linked layers, one masked",
       [](TPaper& p) { return p.EventLayerMaskCreate(0, lmHide, true) && p.eventLayerLink(0, 1, true); }, 1,
       emLayerImage},
      {"chosen layers, one masked", [](TPaper& p) { return p.EventLayerMaskCreate(2, lmHide, true); }, 1,
       emLayerImage, {1, 2}},
      {"a set's end chosen, the layer under it active", maskedSet, 0, emLayerImage, {0, 4}},
      {"a set's member chosen, its end active", maskedSet, 4, emLayerImage, {2, 4}},
      {"a set's end active, its mask edited", maskedSet, 4, emLayerMask},
      {"a set's member active", maskedSet, 2, emLayerImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Live live;
    if (c.before) {
      ASSERT_TRUE(c.before(live.p));
    }
    live.p.EventLayerActive(live.p.FlowImage(), c.active, c.mode);
    for (int32_t i : c.chosen) live.p.selectLayer(i);
    const uint64_t before = zvtest::hashDoc(live.p);
    ASSERT_TRUE(live.p.MoveLayersSelectedArea(live.p.getActiveMaskIndex(), 3, -2, false, true));
    EXPECT_NE(zvtest::hashDoc(live.p), before);
    Replay r(zvtest::recordedBytes(live.p), live.p.getEventRecorder()->EventCount());
    ASSERT_EQ(r.run(), "");
    EXPECT_EQ(layers(r.paper), layers(live.p));
    EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(live.p));
  }
}

}  // namespace zvt_playback_area_move_replay_test

