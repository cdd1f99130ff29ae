/*
 * Checks the pixel image and the byte channel as containers: resizing, copying, clipping, pixel
 * access, fills and bounds, together with the product table behind the table blends. The two types
 * are tested side by side because they differ in ways callers notice: a channel stores its rows
 * bottom-up and is cleared by a resize to its own size, while an image keeps its bytes when the
 * byte count stays. Tests build their own small images and do not depend on each other's order.
 * What outlives a test is the debug sink, which is swapped and put back, and one global object
 * whose constructor uses the table before main.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ZvTest.h"
#include "pixels/channel.h"
#include "platform/DebugOut.h"

namespace zvt_pixels_channel_test {

using namespace zv;

namespace {

// Collects debug output for as long as it lives, then puts the previous sink back. The installed
// lambda holds this, so the object must stay where it was built and must not be copied.
struct DebugCapture {
  std::string text;
  DebugSink old;
  DebugCapture() { old = setDebugSink([this](const std::string& t) { text += t; }); }
  ~DebugCapture() { setDebugSink(old); }
};

// Blue becomes the pixel's index plus 1, modulo 256, so number 400 is stored as 144. The other
// channels are not written, which leaves alpha out of the pattern.
void fillPattern(TMTC& img) {
  for (int32_t y = 0; y < img.height(); ++y)
    for (int32_t x = 0; x < img.width(); ++x) img.pixel(x, y)->B = uint8_t(y * img.width() + x + 1);
}

TEST(FlatResize, TmtcKeepsBytesOnlyWhenTheByteCountStays) {
  TMTC img(40, 10);
  ASSERT_TRUE(img.isEnable());
  fillPattern(img);
  const uint8_t* buf = img.m_pBuffer;

  EXPECT_TRUE(img.Resize(40, 10));
  EXPECT_EQ(img.pixel(39, 9)->B, uint8_t(400));

  // The pixel now at (0, 1) was at (20, 0) before: index 20, value 21.
  EXPECT_TRUE(img.Resize(20, 20));  // same byte count: bytes stay in memory order
  EXPECT_EQ(img.m_pBuffer, buf);
  EXPECT_EQ(img.pixel(0, 0)->B, 1);
  EXPECT_EQ(img.pixel(0, 1)->B, 21);  // memory index 20
  EXPECT_EQ(img.getSkipLineSize(), 20);

  EXPECT_TRUE(img.Resize(40, 11));
  sRect r{};
  EXPECT_FALSE(img.findRect(r));
  // findRect looks at alpha, which the pattern never set, so only reading every pixel proves that
  // the old blue values are gone.
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(img.getColor(x, y), 0u);
}

TEST(FlatResize, ChannelClearsEvenAtItsOwnSize) {
  TChannel ch(3, 2);
  ch.PixelFill(9);
  EXPECT_TRUE(ch.Resize(3, 2));
  EXPECT_EQ(ch.PixelGet(1, 1), 0);
  EXPECT_EQ(ch.seek(0, 0), ch.m_pBuffer + 3);  // row 0 is the last in memory
  EXPECT_EQ(ch.seek(0, 1), ch.m_pBuffer + 0);
  // The step from one row to the next lower one is negative, as the rows run backwards through
  // memory.
  EXPECT_EQ(ch.getSkipLineSize(), -3);
  EXPECT_FALSE(ch.isTopDown());
  EXPECT_EQ(ch.seekCheck(3, 0), nullptr);
  EXPECT_EQ(ch.seekCheck(-1, 0), nullptr);
}

TEST(FlatResize, FailedAllocationReportsAndLeavesEmptyThenRecovers) {
  // Squared, this is about 2 to the 62nd pixels, more than can be allocated, so the failure path
  // runs without using up memory.
  const int32_t big = std::numeric_limits<int32_t>::max();
  {
    // Each type has its own block and sink, so the text starts empty and the whole message can be
    // compared. It is read before the resize to a negative width.
    DebugCapture dbg;
    TMTC img(4, 4);
    EXPECT_FALSE(img.Resize(big, big));
    EXPECT_EQ(dbg.text, "TMTC::Resize: caught an exception!\n");
    EXPECT_FALSE(img.isEnable());
    EXPECT_EQ(img.size(), (sSize{0, 0}));
    EXPECT_FALSE(img.Resize(-1, 4));
    EXPECT_TRUE(img.Resize(4, 4));
    EXPECT_TRUE(img.isEnable());
  }
  {
    DebugCapture dbg;
    TChannel ch(2, 2);
    EXPECT_FALSE(ch.Resize(big, big));
    EXPECT_EQ(dbg.text, "TChannel::Resize: caught an exception!\n");
    EXPECT_FALSE(ch.isEnable());
    EXPECT_EQ(ch.size(), (sSize{0, 0}));
    EXPECT_TRUE(ch.Resize(2, 2));
  }
  // A picture past 2 GB addresses its last row with 64-bit offsets.
  TChannel wide;
  // Takes 70000 * 32000 = 2240000000 bytes, past the int32_t maximum, so it runs only in
  // exhaustive mode, and is skipped if the memory cannot be had.
  if (zvtest::exhaustive() && wide.Resize(70000, 32000)) {
    EXPECT_EQ(wide.m_pTable[0], int64_t(70000) * 31999);
    *wide.byteAt(69999, 0) = 5;
    EXPECT_EQ(wide.m_pBuffer[int64_t(70000) * 32000 - 1], 5);
  }
}

TEST(FlatCopy, CopyConstructionKeepsRowsUpright) {
  TMTC src(3, 2);
  fillPattern(src);
  TMTC copy(src);
  EXPECT_EQ(copy.getColor(2, 1), src.getColor(2, 1));
  TChannel ch(3, 2);
  *ch.byteAt(0, 0) = 7;
  TChannel chCopy(ch);
  EXPECT_EQ(chCopy.PixelGet(0, 0), 7);
  EXPECT_EQ(chCopy.PixelGet(0, 1), 0);
}

TEST(FlatClip, BltAreaKeepsSourceAndDestinationInRegister) {
  struct Case {
    sPos dpos;
    sBox box;
    bool ok;
    sPos wantPos;
    sBox wantBox;
  };
  // Position and box must move together. In the case {3, -4}, {0, -1, 4, 8} the source top cuts
  // one row, giving position y -3 and box y 0, height 7; the destination top then cuts three more,
  // giving position y 0 and box y 3, height 4.
  const Case cases[] = {
      {{0, 0}, {-2, 0, 5, 1}, true, {2, 0}, {0, 0, 3, 1}},
      {{-2, 0}, {0, 0, 5, 1}, true, {0, 0}, {2, 0, 3, 1}},
      {{0, 0}, {-6, 0, 5, 1}, false, {}, {}},
      {{0, 0}, {-5, 0, 5, 1}, false, {}, {}},
      {{8, 9}, {7, 7, 5, 5}, true, {8, 9}, {7, 7, 2, 1}},
      {{3, -4}, {0, -1, 4, 8}, true, {3, 0}, {0, 3, 4, 4}},
      {{10, 0}, {0, 0, 1, 1}, false, {}, {}},
  };
  for (const auto& c : cases) {
    sPos p = c.dpos;
    sBox b = c.box;
    ASSERT_EQ(clipBltArea({10, 10}, {10, 10}, p, b), c.ok);
    if (c.ok) {
      EXPECT_EQ(p, c.wantPos);
      EXPECT_EQ(b, c.wantBox);
    }
  }
}

// Read by a global object before main: another file's start-up must see the table full.
struct EarlyBlend {
  uint8_t blended = 100;
  int8_t product;
  EarlyBlend() : product(signedProductTable[255][127]) { blendByteTable(&blended, 200, 128); }
};
// The language sets no order between the dynamic initializers of different source files, so a
// table filled by one of them could still be zero when this constructor runs.
EarlyBlend g_earlyBlend;

TEST(FlatTable, SignedProductsAndByteBlend) {
  EXPECT_EQ(g_earlyBlend.blended, 150);
  // 254 does not fit int8_t, so the member holds -2; the cast recovers the byte.
  EXPECT_EQ(uint8_t(g_earlyBlend.product), 254);
  EXPECT_EQ(uint8_t(signedProductTable[255][127]), 254);  // a byte taken modulo 256
  EXPECT_EQ(signedProductTable[1][127], 0);
  EXPECT_EQ(signedProductTable[128][255], -1);

  struct Case {
    uint8_t p, v, w, want;
  };
  // The third case is not exact: 255 towards 0 at weight 254 would be 1, and the table gives 2.
  // Weights 0 and 255 must hit their ends exactly.
  const Case cases[] = {{100, 200, 128, 150}, {255, 0, 254, 2}, {17, 99, 0, 17}, {17, 99, 255, 99}, {0, 255, 255, 255}};
  for (const auto& c : cases) {
    uint8_t b = c.p;
    blendByteTable(&b, c.v, c.w);
    EXPECT_EQ(b, c.want) << int(c.p) << " " << int(c.v) << " " << int(c.w);
  }
  // Everywhere within two steps of the exact lerp p + w (v - p) / 255.
  for (int w = 0; w < 256; ++w)
    for (int p = 0; p < 256; p += zvtest::exhaustive() ? 1 : 5)
      for (int v = 0; v < 256; ++v) {
        uint8_t b = uint8_t(p);
        blendByteTable(&b, uint8_t(v), uint8_t(w));
        ASSERT_LE(std::abs(b - (p + w * (v - p) / 255.0)), 2.0) << p << " " << v << " " << w;
      }

  sBGRA px{10, 200, 100, 33};
  blendPixelTable(&px, 0x11C8FF00u, 128);  // colour B=0 G=255 R=200, alpha ignored
  EXPECT_EQ(px, (sBGRA{5, 227, 150, 33}));
  blendPixelTable(&px, 0x11C8FF00u, 255);
  EXPECT_EQ(px, (sBGRA{0, 255, 200, 33}));
}

TEST(FlatPixels, ClampedReadsAndCheckedWrites) {
  TMTC img(3, 2);
  img.pixel(0, 0)->R = 255;
  img.pixel(2, 1)->G = 255;
  // Reads outside clamp to the nearest pixel, here (0, 0) and then (2, 1), whereas the writes
  // below refuse such positions.
  EXPECT_EQ(img.PixelGet(-5, -5), 0x00FF0000u);
  EXPECT_EQ(img.PixelGet(9, 9), 0x0000FF00u);
  EXPECT_EQ(img.PixelGetY(-1, 0), 76);  // 255 * 19595 >> 16
  // Blue starts at 7 to show that the call adds to the caller's sums instead of resetting them.
  uint32_t R = 0, G = 0, B = 7;
  img.PixelGetAdd(0, 0, R, G, B);
  img.PixelGetAdd(7, 7, R, G, B);
  EXPECT_EQ(R, 255u);
  EXPECT_EQ(G, 255u);
  EXPECT_EQ(B, 7u);

  EXPECT_FALSE(img.setColor(3, 0, 0xFFFFFFFF, 255));
  EXPECT_TRUE(img.setColor(1, 1, 0x00FFFFFF, 51));
  EXPECT_EQ(*img.pixel(1, 1), (sBGRA{51, 51, 51, 0}));

  TChannel ch(3, 1);
  EXPECT_TRUE(ch.setColor(0, 0, 255, 128));
  EXPECT_EQ(ch.PixelGet(0, 0), 128);
  EXPECT_FALSE(ch.setColor(0, 1, 255, 128));
  ch.zv11_PixelPut(5, 0, 1, 255);  // outside: nothing, no crash
  EXPECT_EQ(ch.GetColorSafety(-1, 0, 42), 42);
}

TEST(FlatPixels, BilinearValue) {
  TChannel ch(3, 1);
  *ch.byteAt(1, 0) = 100;
  *ch.byteAt(2, 0) = 200;
  EXPECT_EQ(ch.GetBilinerValue(1.5f, 0, 7), 150);
  // Column -1 lies outside, so the last argument, 7, stands in for its byte. NaN and 1e30 have no
  // usable column and return that argument too.
  EXPECT_EQ(ch.GetBilinerValue(-0.5f, 0, 7), 4);  // (7 + 0) / 2 = 3.5 ties to even
  EXPECT_EQ(ch.GetBilinerValue(2, 0, 7), 200);
  EXPECT_EQ(ch.GetBilinerValue(1.25f, 0, 7), 125);
  EXPECT_EQ(ch.GetBilinerValue(NAN, 0, 7), 7);
  EXPECT_EQ(ch.GetBilinerValue(1e30f, 0, 7), 7);
}

TEST(FlatFills, BoxesClipAndMasksCombine) {
  TMTC img(4, 4);
  img.fillAll(0x80102030u);
  sBox b{-2, -2, 4, 3};
  EXPECT_TRUE(img.fillBox(b, 0xFF0000FFu));
  EXPECT_EQ(b, (sBox{0, 0, 2, 1}));
  EXPECT_EQ(img.getColor(1, 0), 0xFF0000FFu);
  EXPECT_EQ(img.getColor(2, 0), 0x80102030u);
  EXPECT_EQ(img.getColor(0, 1), 0x80102030u);

  const sBox outside{4, 0, 2, 2};
  sBox o1 = outside;
  EXPECT_FALSE(img.fillBox(o1, 0));
  sBox o2 = outside;
  EXPECT_FALSE(img.effectXor(o2, 0xFFFFFFFF));

  // Replaces the colour bits and keeps each pixel's alpha, here 0x80, unlike fillAll.
  img.fillImageAll(0xAA445566u);
  EXPECT_EQ(img.getColor(3, 3), 0x80445566u);
  img.setAlphaAll(7);
  EXPECT_EQ(img.getColor(3, 3), 0x07445566u);
  img.FilterXor(0x00FFFFFFu);
  EXPECT_EQ(img.getColor(0, 0), 0x07BBAA99u);
  img.setAlphaAll(0);
  EXPECT_TRUE(img.isTransparent());
  img.pixel(1, 1)->A = 1;
  EXPECT_FALSE(img.isTransparent());
  img.pixel(1, 1)->A = 0;

  sBox fb{1, 1, 2, 2};
  EXPECT_TRUE(img.fillBox(fb, 0x00FFFFFF, 0, [](sBGRA* p, uint32_t c, uint8_t w) { *p = sBGRA::fromU32(c + w); }));
  EXPECT_EQ(img.getColor(2, 2), 0x00FFFFFFu);
  EXPECT_EQ(img.getColor(3, 2), 0x00BBAA99u);

  TMTC empty;
  EXPECT_FALSE(empty.isTransparent());

  TChannel ch(4, 3);
  sBox cb{2, 1, 5, 5};
  EXPECT_TRUE(ch.fillBox(cb, 9));
  EXPECT_EQ(cb, (sBox{2, 1, 2, 2}));
  EXPECT_EQ(ch.PixelGet(3, 2), 9);
  EXPECT_EQ(ch.PixelGet(1, 2), 0);
  sBox all{0, 0, 4, 3};
  // Only the low byte of the mask counts: 0x1F0 acts as 0xF0.
  EXPECT_TRUE(ch.effectXor(all, 0x1F0));
  EXPECT_EQ(ch.PixelGet(3, 2), 9 ^ 0xF0);
}

TEST(FlatBounds, FindRectOfAlphaAndBytes) {
  TMTC img(10, 8);
  sRect r{1, 2, 3, 4};
  EXPECT_FALSE(img.findRect(r));
  EXPECT_EQ(r, (sRect{1, 2, 3, 4}));
  img.pixel(7, 2)->A = 1;
  img.pixel(3, 5)->A = 200;
  img.pixel(5, 4)->R = 255;  // colour without alpha does not count
  EXPECT_TRUE(img.findRect(r));
  // Right and bottom are exclusive: the rightmost alpha is at x = 7 and the lowest at y = 5,
  // giving 8 and 6.
  EXPECT_EQ(r, (sRect{3, 2, 8, 6}));

  TChannel ch(6, 5);
  EXPECT_FALSE(ch.findRect(r));
  *ch.byteAt(4, 0) = 1;
  *ch.byteAt(1, 3) = 1;
  EXPECT_TRUE(ch.findRect(r));
  EXPECT_EQ(r, (sRect{1, 0, 5, 4}));

  // The row search reads several bytes at a time: every width around a word, and a lone
  // byte or a pair at every place in the row, heads and tails included.
  for (int32_t w = 1; w <= 27; ++w)
    for (int32_t a = 0; a < w; ++a)
      for (int32_t b = a; b < w; b += 5) {
        TChannel c(w, 3);
        *c.byteAt(a, 1) = 0x80;
        *c.byteAt(b, 2) = 1;
        ASSERT_TRUE(c.findRect(r));
        ASSERT_EQ(r, (sRect{a, 1, b + 1, 3})) << w << " " << a << " " << b;
      }
}

}  // namespace

}  // namespace zvt_pixels_channel_test
