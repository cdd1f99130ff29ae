// The canvas quarter turn and its undo give back every reduced level as it was, also on
// papers whose sides the level blocks do not divide: there the levels painting built up
// step by step differ at the paper's edge from levels built again from the turned image,
// and a zoomed-out view would show the edge line part-transparent after undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"

using namespace zv;

namespace {

struct PenHost : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};

struct Pt {
  float x, y, p;
};

struct Doc {
  TStroke pen;
  PenHost host;
  std::unique_ptr<TPaper> paper;

  Doc(int32_t w, int32_t h) {
    host.pen = &pen;
    paper = std::make_unique<TPaper>(&host, 64, 64);
    // A new document: its paper layer's levels are built as a new document builds them.
    EXPECT_EQ(paper->eventEditCreate("doc", paper->FlowImage(), w, h, w, h, 72, false, false), 0);
    CLayerMngr* lm = paper->__getLayerMngr();
    EXPECT_TRUE(paper->startPaintMode());
    TBrushParam b;
    b.Init();
    b.mode = 1;
    b.diameter = 11;
    b.opacity = 100;
    b.hardness = 1;
    b.color = sBGRA::fromU32(0xFF2040C0u);
    paper->SetBrushParam(b);
    pen.SetDrawColor(0x2040C0u);
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t idx = k == 0 ? 0 : lm->addLayer(w, h, LM_STD, false, 255, true);
      paper->EventLayerActive(paper->FlowImage(), idx, emLayerImage);
      pen.SetDrawLayer(idx);
      // Strokes that run off the paper's edges, so the edge cells get paint.
      stroke({{2.0f + k, 2.0f, 1}, {w / 2.0f, h / 2.0f + k, 1}, {w + 3.0f, h - 2.0f - k, 1}, {w + 5.0f, h + 5.0f, 0}});
      stroke({{-4.0f, h - 1.0f - k, 1}, {w - 1.0f - k, -4.0f, 1}, {w - 1.0f, -5.0f, 0}});
    }
    EXPECT_TRUE(paper->EventEditNegaPosi(paper->FlowImage(), false));
  }

  void stroke(const std::vector<Pt>& pts) {
    TStrokePacket p{siBeginStroke, pts[0].x, pts[0].y, pts[0].p, 0};
    paper->eventStrokeBegin6(&pen, &p, true);
    for (size_t i = 1; i < pts.size(); ++i) {
      p = {uint8_t(i + 1 == pts.size() ? siEndStroke : siStroking), pts[i].x, pts[i].y, pts[i].p, 0};
      paper->eventStrokeAdd6(&pen, &p, true);
    }
    sBox box{};
    paper->eventStrokeEnd6(&pen, box, true);
  }

  bool undo() {
    sRect r{};
    udUpdateType t{};
    return paper->eventLayerUndo(paper->FlowImage(), paper->ActiveLayer(), r, t);
  }
  bool redo() {
    sRect r{};
    udUpdateType t{};
    return paper->eventLayerRedo(paper->FlowImage(), paper->ActiveLayer(), r, t);
  }

  // Every level of every layer with its size, as the view reads them.
  std::vector<std::string> levels() const {
    std::vector<std::string> o;
    for (int32_t k = 0; k < paper->getLayerCount(); ++k) {
      CLayerData& l = *paper->getLayerData(k);
      for (size_t n = 0; n < l.FImages.size(); ++n) {
        const auto& im = l.FImages[n];
        std::string s = "layer " + std::to_string(k) + " level " + std::to_string(n) + " " +
                        std::to_string(im->Width()) + "x" + std::to_string(im->Height()) + ":";
        for (int32_t y = 0; y < im->Height(); ++y)
          for (int32_t x = 0; x < im->Width(); ++x) s += std::to_string(im->getColor(x, y)) + ",";
        o.push_back(std::move(s));
      }
    }
    return o;
  }
};

TEST(PaperRot90Levels, TurnUndoRedoGiveBackEveryLevel) {
  const struct {
    int32_t w, h;
    bool right, all;  // all: masks and rulers turn too
  } cases[] = {{100, 75, true, false}, {100, 75, false, false}, {40, 24, true, false},
               {40, 24, false, true},  {100, 75, true, true},   {64, 48, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.right ? " right" : " left") + (c.all ? " all" : ""));
    Doc d(c.w, c.h);
    ASSERT_EQ(d.paper->getLayerCount(), 3);
    const std::vector<std::string> before = d.levels();
    ASSERT_TRUE(c.all ? d.paper->EventEditRotateAll(d.paper->FlowImage(), c.right, true)
                      : d.paper->EventEditRotate(d.paper->FlowImage(), c.right, true));
    const std::vector<std::string> turned = d.levels();
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.paper->PaperSize().x, c.w);
    EXPECT_EQ(d.levels(), before);
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.levels(), turned);
    // Twice round: the record swaps its levels back and forth, losing none.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.levels(), before);
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.levels(), turned);
  }
}

}  // namespace
