// The canvas resized, resampled and cropped: the older packet forms play as the commands
// that wrote them, a recorded size no paper can have is refused before anything changes,
// and the rulers move or scale with the picture, come back on undo and replay alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../document/paperHash.h"
#include "../document/recordedReplay.h"
#include "document/AnchorGrid.h"
#include "document/Paper.h"
#include "events/evnt.h"
#include "events/packetLayouts.h"
#include "playback/paperPlayback.h"
#include "rulers/Perspective.h"
#include "rulers/rulerMngr.h"

namespace zvt_playback_canvas_size_units_test {

using namespace zv;
using zvtest::Replay;

namespace {

// A recording 40 x 30 paper with the default rulers and a one-point perspective ruler of
// its own: a background, a filled layer moved past the paper's corner (active) and a
// selection.
struct Live {
  TPaper p{&headlessPaperHost(), 64, 64};
  Live() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    p.setInitialtRuler(1);
    EXPECT_TRUE(p.eventLayerAddEx(p.FlowImage(), 1, 40, 30, LM_STD, 255, 0xFF336699u, "Wash", true, true));
    EXPECT_TRUE(p.eventLayerMove(p.FlowImage(), 1, 3, 2, true));
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true));
    EXPECT_TRUE(
        p.eventRulerAddFast(p.getRulerCount(), u"r", typeRulerPersOne, 255, sRect{5, 5, 30, 25}, true));
  }
  bool undo() {
    udUpdateType ut = 0;
    sRect r{};
    return p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
  bool redo() {
    udUpdateType ut = 0;
    sRect r{};
    return p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
  std::vector<uint8_t> bytes() { return zvtest::recordedBytes(p); }
  uint32_t events() { return p.getEventRecorder()->EventCount(); }
};

// The paper's size, where each layer and selection lies and how large it is.
std::string places(TPaper& p) {
  std::string s = "paper " + std::to_string(p.PaperSize().x) + "x" + std::to_string(p.PaperSize().y) + "\n";
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    const CLayerData& l = *p.getLayerData(i);
    s += "layer at " + std::to_string(l.ViewPos.x) + "," + std::to_string(l.ViewPos.y) + " size " +
         std::to_string(l.imageSize().x) + "x" + std::to_string(l.imageSize().y) + "\n";
  }
  for (int32_t i = 0; i < p.getMaskCount(); ++i)
    s += "selection at " + std::to_string(p.getMaskData(i)->viewPosition().x) + "," +
         std::to_string(p.getMaskData(i)->viewPosition().y) + "\n";
  return s;
}

// Every perspective ruler's record as the document file stores it.
std::string rulers(const TPaper& p) {
  std::string s;
  for (int32_t i = 0; i < p.getRulerCount(); ++i)
    if (auto* q = dynamic_cast<TPerspectiveData*>(p.getRulerData(i)))
      for (uint8_t b : q->writeTypeData()) s += "0123456789abcdef"[b >> 4], s += "0123456789abcdef"[b & 15];
  return s;
}

void put(std::vector<uint8_t>& b, uint8_t code, const void* rec, size_t n) {
  b.push_back(kGroupDocument);
  b.push_back(code);
  const auto* x = static_cast<const uint8_t*>(rec);
  b.insert(b.end(), x, x + n);
}

}  // namespace

// The first resize form, the crop packet without a version and the older crop packet
// play as the first forms of their commands: the rulers stay where they were, and the
// crop box is read from each packet's own layout.
TEST(CanvasSizeUnits, OlderPacketsPlayAsTheFirstForms) {
  Live live, same;
  const std::string rulersBefore = rulers(live.p);
  std::vector<uint8_t> b = live.bytes();
  const SEvDocResize resize{pgtBR, 1, 56, 44};
  put(b, kDocResizeOld, &resize, sizeof resize);
  const SEvDocCrop crop{1, {5, 3, 40, 30}};
  put(b, kDocCrop, &crop, sizeof crop);
  const SEvDocCropEx cropOld{1, 1, {-2, 4, 30, 28}};
  put(b, kDocCropOld, &cropOld, sizeof cropOld);
  Replay r(b, live.events() + 3);
  ASSERT_EQ(r.run(), "");

  TPaper& p = same.p;
  ASSERT_TRUE(p.eventEditResize(p.FlowImage(), 56, 44, pgtBR, 1, true));
  ASSERT_TRUE(p.eventEditCrop(p.FlowImage(), 1, {5, 3, 40, 30}, true, 0));
  ASSERT_TRUE(p.eventEditCrop(p.FlowImage(), 1, {-2, 4, 30, 28}, true, 1));
  EXPECT_EQ(places(r.paper), places(p));
  EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(p));
  EXPECT_EQ(rulers(p), rulersBefore);
  EXPECT_EQ(rulers(r.paper), rulersBefore);
}

// A recorded canvas no paper can have stops the replay with the sizes named, the document
// as the events before it left it.
TEST(CanvasSizeUnits, ARecordedSizeNoPaperCanHaveIsRefusedBeforeAnythingChanges) {
  const SEvDocResize noWidth{pgtC, 1, 0, 30}, tooTall{pgtC, 1, 40, 10001};
  const SEvDocResolution noHeight{1, 40, 0};
  const SEvDocCropEx tooWide{1, 1, {0, 0, 20000, 10}};
  const struct {
    uint8_t code;
    const void* rec;
    size_t n;
    const char* said;
  } cases[] = {
      {kDocResize, &noWidth, sizeof noWidth, "a canvas of 0 x 30 pixels"},
      {kDocResizeOld, &tooTall, sizeof tooTall, "a canvas of 40 x 10001 pixels"},
      {kDocResolutionHQ2, &noHeight, sizeof noHeight, "a canvas of 40 x 0 pixels"},
      {kDocCropEx, &tooWide, sizeof tooWide, "a crop of 20000 x 10 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    Live live;
    std::vector<uint8_t> b = live.bytes();
    put(b, c.code, c.rec, c.n);
    Replay r(b, live.events() + 1);
    EXPECT_NE(r.run().find(c.said), std::string::npos);
    EXPECT_EQ(places(r.paper), places(live.p));
    EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(live.p));
  }
}

// The second resize and crop forms move the rulers with the picture and the newest
// resample scales them; undo gives the rulers back, redo and a replay the moved ones.
// The first forms leave them.
TEST(CanvasSizeUnits, RulersFollowThePictureAndComeBackOnUndo) {
  const struct {
    const char* name;
    std::function<bool(TPaper&)> command;
    bool moves;
  } cases[] = {
      {"resize", [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 70, 50, pgtC, 1, true); }, true},
      {"crop", [](TPaper& p) { return p.eventEditCrop2(p.FlowImage(), 1, {6, 4, 30, 20}, true, 1); }, true},
      {"resample", [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 80, 45, 1, true, true); },
       true},
      {"resize, first form", [](TPaper& p) { return p.eventEditResize(p.FlowImage(), 70, 50, pgtC, 1, true); },
       false},
      {"crop, first form", [](TPaper& p) { return p.eventEditCrop(p.FlowImage(), 1, {6, 4, 30, 20}, true, 1); },
       false},
      {"resample, earlier form",
       [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 80, 45, 1, true); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Live live;
    const std::string before = rulers(live.p);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(c.command(live.p));
    const std::string after = rulers(live.p);
    EXPECT_EQ(after != before, c.moves);
    if (c.moves) {
      Replay r(live.bytes(), live.events());
      ASSERT_EQ(r.run(), "");
      EXPECT_EQ(rulers(r.paper), after);
    }
    ASSERT_TRUE(live.undo());
    EXPECT_EQ(rulers(live.p), before);
    ASSERT_TRUE(live.redo());
    EXPECT_EQ(rulers(live.p), after);
  }
}

}  // namespace zvt_playback_canvas_size_units_test
