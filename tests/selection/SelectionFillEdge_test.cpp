// A bucket fill next to the paper's edge after the selection grew past that edge: the
// judge of the selection is read only where it meets the layer, the fill stays inside
// the selection, and its queue grows to whatever the area needs (the sanitizer run
// of this test checks the reads).
#include <gtest/gtest.h>

#include "document/Paper.h"
#include "pixels/mask2Mngr.h"

namespace zvt_selection_SelectionFillEdge_test {

using namespace zv;

namespace {

struct PenHost : IPaperHost {
  mutable TStroke pen;
  TStroke* mainStroke() const override { return &pen; }
};

}  // namespace

TEST(SelectionFillEdge, AFillAtTheRightEdgeAfterExpandStaysInsideTheSelection) {
  for (const int32_t w : {37, 64, 301}) {
    SCOPED_TRACE(w);
    PenHost host;
    TPaper p(&host, 64, 64);
    const int32_t h = 23;
    ASSERT_EQ(p.eventEditCreate("e", p.FlowImage(), w, h, w, h, 72, false, false), 0);
    host.pen.SetDrawColor(0xFF3060C0u);
    // A selection of the right part only, grown by 5 past the paper's right edge.
    ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{float(w / 2), 0}, TPointF{float(w - 1), float(h - 1)},
                                  matNew, true));
    ASSERT_TRUE(p.eventSelectExpand(p.getActiveMaskIndex(), 5, 0, true));
    ASSERT_TRUE(p.eventFloodFill(p.FlowImage(), 0, TPoint{w - 1, h / 2}, false, false, true, -1, -1));
    CBlockVMTC& img = *p.getLayerData(0)->imageTC;
    CMaskMngr& m = *p.getMaskMngr();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool inside = m.getMaskValue(x, y, m.getCurIndex()) > 0;
        const uint32_t c = img.getColor(x, y);
        ASSERT_EQ(inside, c == 0xFF3060C0u) << x << "," << y;
      }
  }
}

}  // namespace zvt_selection_SelectionFillEdge_test
