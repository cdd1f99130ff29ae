#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pixels/TTC.h"
#include "platform/DebugOut.h"

namespace zvt_pixels_TTC_test {

using namespace zv;

namespace {

struct FakeTarget : TDisplayTarget {
  sSize client{0, 0};
  struct Call {
    sBox src, dst;
    uint32_t firstRowFirstPixel;
  };
  std::vector<Call> calls;
  sSize clientSize() const override { return client; }
  void present(const TMTC& img, const sBox& s, const sBox& d) override {
    calls.push_back({s, d, img.getColor(s.x, s.y)});
  }
};

TEST(CanvasResize, SizesAndBottomUpRows) {
  TTC c;
  EXPECT_TRUE(c.Resize(0, 0));  // already 0 x 0: nothing made
  EXPECT_FALSE(c.isEnable());
  ASSERT_TRUE(c.Resize(4, 3));
  EXPECT_EQ(c.seek(0, 0), c.m_pBuffer + 2 * 4 * 4);
  EXPECT_EQ(c.getSkipLineSize(), -4);
  EXPECT_FALSE(c.isTopDown());
  TTC d(3, 3, true);
  EXPECT_TRUE(d.Resize(0, 5));
  EXPECT_EQ(d.size(), (sSize{1, 5}));
  EXPECT_TRUE(d.isEnable());
}

TEST(CanvasResize, FailureLeavesEmptyAndRecovers) {
  std::string dbg;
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

TEST(CanvasResize, MakeDCRebuildsOnlyWhenNeeded) {
  TTC c(false);
  ASSERT_TRUE(c.Resize(2, 2));
  c.fillAll(0xFF123456u);
  EXPECT_FALSE(c.hasDC());
  EXPECT_TRUE(c.makeDC(2, 2));  // no context yet: rebuilt, cleared
  EXPECT_TRUE(c.hasDC());
  EXPECT_EQ(c.getColor(0, 0), 0u);
  c.fillAll(1);
  EXPECT_TRUE(c.makeDC(2, 2));
  EXPECT_EQ(c.getColor(1, 1), 1u);
}

TEST(CanvasFlip, AutosizeCopiesOrStretches) {
  TTC c(4, 3, true);
  c.pixel(0, 0)->R = 255;
  FakeTarget t;
  t.client = {4, 3};
  c.Flip2HWND(t, 7, 7, true);
  t.client = {8, 6};
  c.Flip2HWND(t, 7, 7, true);
  c.Flip2PAINTBOX(t, 2, 1, false);
  c.Flip2HDC(t, 5, 6);
  ASSERT_EQ(t.calls.size(), 4u);
  EXPECT_EQ(t.calls[0].dst, (sBox{0, 0, 4, 3}));
  EXPECT_EQ(t.calls[1].dst, (sBox{0, 0, 8, 6}));
  EXPECT_EQ(t.calls[2].dst, (sBox{2, 1, 4, 3}));
  EXPECT_EQ(t.calls[3].dst, (sBox{5, 6, 4, 3}));
  EXPECT_EQ(t.calls[0].firstRowFirstPixel, 0x00FF0000u);  // row 0 handed over first

  TMTC top(1, 2);
  top.pixel(0, 0)->R = 255;
  EXPECT_EQ(bltDIB(top, t, 0, 0), 2);
  EXPECT_EQ(t.calls.back().firstRowFirstPixel, 0x00FF0000u);
}

TEST(CanvasDraw, FrameTriangleAndCopyInScreenColours) {
  TTC c(6, 6, true);
  c.fillAll(0x80000000u);
  c.drawFrame(sRect{1, 1, 5, 4}, 0x0000FF);  // screen red
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool edge = (x >= 1 && x <= 4 && (y == 1 || y == 3)) || ((x == 1 || x == 4) && y >= 1 && y <= 3);
      ASSERT_EQ(c.getColor(x, y), edge ? 0x80FF0000u : 0x80000000u) << x << "," << y;
    }
  c.drawFrame(sBox{-3, -3, 2, 2}, 0xFFFFFF);  // wholly outside: nothing
  EXPECT_EQ(c.getColor(0, 0), 0x80000000u);

  TTC t(6, 6, true);
  const sPos tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  t.fillTriangle(tri, 0xFF0000);  // screen blue
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(t.getColor(x, y), x + y <= 4 ? 0x000000FFu : 0u) << x << "," << y;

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
  EXPECT_TRUE(c.drawText(&rec, nullptr, {0, 0, 10, 10}, u"a long text", 0));
  EXPECT_EQ(rec.flags, uint32_t(DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_END_ELLIPSIS));
  EXPECT_TRUE(c.drawText(&rec, nullptr, {0, 0, 10, 10}, u"x", DT_SINGLELINE));
  EXPECT_EQ(rec.flags, uint32_t(DT_SINGLELINE));
}

}  // namespace

}  // namespace zvt_pixels_TTC_test
