// Putting a scan together from the frames a device sends, and refusing descriptions
// that do not fit the bytes; values worked out by hand from the sample layouts.
#include "platform/ScanFrames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zvt_platform_ScanFrames_test {

using namespace zv;

namespace {

SScanFrame frame(eScanFrame fmt, int32_t depth, int32_t ppl, int32_t lines, int32_t bpl, std::vector<uint8_t> bytes) {
  SScanFrame f;
  f.format = fmt;
  f.depth = depth;
  f.pixelsPerLine = ppl;
  f.lines = lines;
  f.bytesPerLine = bpl;
  f.bytes = std::move(bytes);
  return f;
}

}  // namespace

TEST(ScanFrames, SampleLayoutsBecomeOpaqueRgb) {
  struct Case {
    const char* what;
    std::vector<SScanFrame> frames;
    int32_t w, h;
    std::vector<uint32_t> want;
  };
  // 16-bit samples are native-order words; their high byte is kept.
  std::vector<uint8_t> rgb16(6);
  const uint16_t s16[3] = {0x12FF, 0xAB00, 0x0180};
  std::memcpy(rgb16.data(), s16, 6);
  const Case cases[] = {
      // One-bit grey: a set bit is black. 0xAA 0x80: pixels 0, 2, 4, 6 and 8 are black.
      {"grey, 1 bit", {frame(eScanFrame::gray, 1, 9, 1, 2, {0xAA, 0x80})}, 9, 1,
       {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}},
      {"grey, 8 bits", {frame(eScanFrame::gray, 8, 2, 1, 2, {0x00, 0x7F})}, 2, 1, {0xFF000000, 0xFF7F7F7F}},
      // Rows padded to 4 bytes: the second row starts at byte 4, not 3.
      {"RGB, padded rows", {frame(eScanFrame::rgb, 8, 1, 2, 4, {1, 2, 3, 99, 4, 5, 6, 99})}, 1, 2,
       {0xFF010203, 0xFF040506}},
      {"RGB, 16 bits", {frame(eScanFrame::rgb, 16, 1, 1, 6, rgb16)}, 1, 1, {0xFF12AB01}},
      // One-bit colour bits are intensities: 101 then 011 -> magenta, cyan.
      {"RGB, 1 bit", {frame(eScanFrame::rgb, 1, 2, 1, 1, {0xAC})}, 2, 1, {0xFFFF00FF, 0xFF00FFFF}},
      {"three passes",
       {frame(eScanFrame::red, 8, 2, 1, 2, {0x10, 0x20}), frame(eScanFrame::green, 8, 2, 1, 2, {0x30, 0x40}),
        frame(eScanFrame::blue, 8, 2, 1, 2, {0x50, 0x60})},
       2, 1, {0xFF103050, 0xFF204060}},
      // Three lines announced, two and a half arrived: the whole rows are kept.
      {"short scan", {frame(eScanFrame::gray, 8, 2, 3, 2, {1, 2, 3, 4, 5})}, 2, 2,
       {0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404}},
      // Lines unknown in advance: as many rows as arrived.
      {"hand scanner", {frame(eScanFrame::gray, 8, 1, -1, 1, {9, 8, 7})}, 1, 3, {0xFF090909, 0xFF080808, 0xFF070707}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SScanImage img;
    std::string error;
    ASSERT_TRUE(assembleScan(c.frames, img, error)) << error;
    EXPECT_EQ(img.width, c.w);
    EXPECT_EQ(img.height, c.h);
    EXPECT_EQ(img.pixels, c.want);
  }
}

TEST(ScanFrames, DescriptionsThatDoNotFitAreRefused) {
  const std::vector<uint8_t> row(64, 0);
  const SScanFrame red = frame(eScanFrame::red, 8, 2, 1, 2, row);
  const struct Case {
    const char* what;
    std::vector<SScanFrame> frames;
  } cases[] = {
      {"nothing", {}},
      {"rows shorter than their pixels", {frame(eScanFrame::rgb, 8, 4, 1, 11, row)}},
      {"rows far longer than their pixels", {frame(eScanFrame::gray, 8, 4, 1, 100000, row)}},
      {"no pixels", {frame(eScanFrame::gray, 8, 0, 1, 0, row)}},
      {"negative width", {frame(eScanFrame::gray, 8, -5, 1, 2, row)}},
      {"too wide", {frame(eScanFrame::gray, 8, kScanMaxSide + 1, 1, kScanMaxSide + 1, row)}},
      {"zero lines", {frame(eScanFrame::gray, 8, 2, 0, 2, row)}},
      {"a depth of 12", {frame(eScanFrame::gray, 12, 2, 1, 3, row)}},
      {"no whole row", {frame(eScanFrame::gray, 8, 100, 1, 100, row)}},
      {"four colour passes", {red, red, red, red}},
      {"passes of two widths", {red, frame(eScanFrame::green, 8, 3, 1, 3, row)}},
      {"grey and a colour pass", {frame(eScanFrame::gray, 8, 2, 1, 2, row), red}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SScanImage img;
    std::string error;
    EXPECT_FALSE(assembleScan(c.frames, img, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(img.pixels.empty());
  }
  // A device that never says how many lines may not send past the bounds.
  EXPECT_EQ(scanFrameByteLimit(frame(eScanFrame::gray, 8, 30000, -1, 30000, {})), int64_t(30000) * 8947);
}

}  // namespace zvt_platform_ScanFrames_test
