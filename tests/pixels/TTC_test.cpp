/*
 * Exercises a canvas through its life: resizing and row order, recovery after a failed resize,
 * frames and raster copies, and text handed to a painter object. Drawing calls change colour bytes
 * and leave the canvas's alpha as it was, so the tests fill or compare whole 32-bit values.
 * Canvases built with a false third argument refuse frames and text. A small recording painter
 * stands in for real text output and keeps the flags it was given.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pixels/TTC.h"
#include "platform/DebugOut.h"

namespace zvt_pixels_TTC_test {

using namespace zv;

namespace {

TEST(CanvasResize, SizesAndBottomUpRows) {
  TTC c;
  EXPECT_TRUE(c.Resize(0, 0));  // already 0 x 0: nothing made
  EXPECT_FALSE(c.isEnable());
  ASSERT_TRUE(c.Resize(4, 3));
  // Rows are stored bottom-up: two rows of four 4-byte pixels lie before row 0, so it starts 2 * 4
  // * 4 = 32 into the buffer.
  EXPECT_EQ(c.seek(0, 0), c.m_pBuffer + 2 * 4 * 4);
  EXPECT_EQ(c.getSkipLineSize(), -4);
  EXPECT_FALSE(c.isTopDown());
  TTC d(3, 3, true);
  // A zero side beside a non-zero one is raised to 1, giving 1 x 5.
  EXPECT_TRUE(d.Resize(0, 5));
  EXPECT_EQ(d.size(), (sSize{1, 5}));
  EXPECT_TRUE(d.isEnable());
}

TEST(CanvasResize, FailureLeavesEmptyAndRecovers) {
  std::string dbg;
  // The sink holds dbg by reference, so the old sink must be put back before dbg goes out of
  // scope.
  auto old = setDebugSink([&](const std::string& t) { dbg += t; });
  TTC c(8, 8, true);
  const int32_t big = std::numeric_limits<int32_t>::max();
  EXPECT_FALSE(c.Resize(big, big));
  EXPECT_EQ(dbg, "TTC::Resize: caught an exception!\n");
  EXPECT_FALSE(c.isEnable());
  EXPECT_EQ(c.size(), (sSize{0, 0}));
  EXPECT_FALSE(c.Resize(big, big));  // tried again, never a canvas without pixels reported as made
  EXPECT_TRUE(c.Resize(8, 8));  // the next call builds the canvas again
  EXPECT_TRUE(c.isEnable());
  setDebugSink(old);
}

TEST(CanvasDraw, FrameAndCopyInScreenColours) {
  TTC c(6, 6, true);
  c.fillAll(0x80000000u);
  // Right and bottom are exclusive, so the frame's last column is 4 and its last row 3.
  c.drawFrame(sRect{1, 1, 5, 4}, 0x0000FF);  // screen red
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool edge = (x >= 1 && x <= 4 && (y == 1 || y == 3)) || ((x == 1 || x == 4) && y >= 1 && y <= 3);
      ASSERT_EQ(c.getColor(x, y), edge ? 0x80FF0000u : 0x80000000u) << x << "," << y;
    }
  c.drawFrame(sBox{-3, -3, 2, 2}, 0xFFFFFF);  // wholly outside: nothing
  EXPECT_EQ(c.getColor(0, 0), 0x80000000u);

  TTC t(6, 6, true);

  TMTC src(2, 1);
  src.fillAll(0x7F0F0F0Fu);
  EXPECT_TRUE(t.copy(src, 4, 5, SRCINVERT));
  EXPECT_EQ(t.getColor(4, 5), 0x000F0F0Fu);  // colour xor, alpha kept
  EXPECT_TRUE(t.copy(src, 0, 0, SRCCOPY));
  EXPECT_EQ(t.getColor(0, 0), 0x000F0F0Fu);
  EXPECT_FALSE(t.copy(src, 9, 9, SRCCOPY));

  TTC noDC(2, 2, false);
  noDC.drawFrame(sRect{0, 0, 2, 2}, 0xFF);
  EXPECT_EQ(noDC.getColor(0, 0), 0u);
}

struct RecordingText : TTCTextPainter {
  int calls = 0;
  uint32_t flags = 0;
  bool drawText(TMTC&, const void*, const sBox&, const std::u16string&, uint32_t frmt) override {
    ++calls;
    flags = frmt;
    return true;
  }
};

TEST(CanvasDraw, TextGoesToThePainterWithDefaultFlags) {
  TTC c(10, 10, true);
  EXPECT_FALSE(c.drawText(nullptr, nullptr, {0, 0, 10, 10}, u"abc", 0));
  RecordingText rec;
  TTC noDC(2, 2, false);
  EXPECT_FALSE(noDC.drawText(&rec, nullptr, {0, 0, 2, 2}, u"x", 0));
  EXPECT_EQ(rec.calls, 0);
  // Flags of 0 select the default set; non-zero flags pass through unchanged.
  EXPECT_TRUE(c.drawText(&rec, nullptr, {0, 0, 10, 10}, u"a long text", 0));
  EXPECT_EQ(rec.flags, uint32_t(DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_END_ELLIPSIS));
  EXPECT_TRUE(c.drawText(&rec, nullptr, {0, 0, 10, 10}, u"x", DT_SINGLELINE));
  EXPECT_EQ(rec.flags, uint32_t(DT_SINGLELINE));
}

}  // namespace

}  // namespace zvt_pixels_TTC_test
