#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pixels/TrueCnvsBmp.h"

using namespace zv;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// The fields of a BMP header written out by hand, so that the reader is checked
// against the file format rather than against its own writer.
struct Hdr {
  uint32_t infoSize = 40;
  int32_t width = 2;
  int32_t height = 2;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  int32_t ppm = 2834;
  uint32_t clrUsed = 0;
  uint32_t offset = 54;
  char tag[2] = {'B', 'M'};
};

// Headers, then `extra` bytes (table, masks, rows) filled with a counting pattern.
Bytes makeFile(const Hdr& h, size_t extra) {
  Bytes b(54 + extra);
  b[0] = h.tag[0];
  b[1] = h.tag[1];
  put32(b, 2, static_cast<uint32_t>(b.size()));
  put32(b, 10, h.offset);
  put32(b, 14, h.infoSize);
  put32(b, 18, static_cast<uint32_t>(h.width));
  put32(b, 22, static_cast<uint32_t>(h.height));
  put16(b, 26, 1);
  put16(b, 28, h.bitCount);
  put32(b, 30, h.compression);
  put32(b, 38, static_cast<uint32_t>(h.ppm));
  put32(b, 42, static_cast<uint32_t>(h.ppm));
  put32(b, 46, h.clrUsed);
  for (size_t i = 54; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

TStatus parse(const Bytes& f, SBmpLayout& l, int* dpi = nullptr) {
  return parseBitmapHeaders(f.data(), f.size(), f.size(), l, dpi);
}

}  // namespace

TEST(BmpResolution, DpiOfHeaderFollowsTheRounding) {
  struct Case {
    uint32_t infoSize;
    int32_t ppm;
    int dpi;
  } cases[] = {
      {40, 2834, 72},  {40, 3780, 96},   {40, 11811, 300}, {108, 2835, 72}, {124, 3780, 96},
      {12, 3780, 0},   {64, 3780, 0},    {40, 0, 0},       {40, -3780, -95},
  };
  for (const auto& c : cases) {
    Hdr h;
    h.infoSize = c.infoSize;
    h.ppm = c.ppm;
    const Bytes f = makeFile(h, 0);
    EXPECT_EQ(dpiOfBitmapHeader(f.data() + 14), c.dpi) << c.infoSize << " " << c.ppm;
  }
}

TEST(BmpResolution, EveryWholeDpiReadsBackUnchanged) {
  EXPECT_EQ(pelsPerMeterOfDpi(72), 2834);
  EXPECT_EQ(pelsPerMeterOfDpi(350), 13779);
  EXPECT_EQ(pelsPerMeterOfDpi(0), 0);
  Hdr h;
  Bytes f = makeFile(h, 0);
  for (int dpi = 1; dpi <= 100000; ++dpi) {
    put32(f, 38, static_cast<uint32_t>(pelsPerMeterOfDpi(dpi)));
    ASSERT_EQ(dpiOfBitmapHeader(f.data() + 14), dpi);
  }
}

TEST(BmpHeaders, AcceptedKindsGiveTheirLayout) {
  struct Case {
    uint16_t bits;
    uint32_t compression, clrUsed, offset;
    int32_t width;
    uint32_t stride;
  } cases[] = {
      {24, 0, 0, 54, 2, 8},     {24, 0, 0, 54, 4, 12},     {24, 0, 0, 54, 1, 4},
      {32, 0, 0, 54, 3, 12},    {32, 3, 3, 66, 3, 12},     {24, 0, 256, 1078, 2, 8},
      {24, 0, 0, 60, 2, 8},  // a gap before the rows
  };
  for (const auto& c : cases) {
    Hdr h;
    h.bitCount = c.bits;
    h.compression = c.compression;
    h.clrUsed = c.clrUsed;
    h.offset = c.offset;
    h.width = c.width;
    h.height = 3;
    const Bytes f = makeFile(h, c.offset - 54 + c.stride * 3);
    SBmpLayout l;
    int dpi = -1;
    ASSERT_EQ(parse(f, l, &dpi), ST_OK) << c.bits << " " << c.offset;
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, 3);
    EXPECT_EQ(l.bitCount, c.bits);
    EXPECT_EQ(l.stride, c.stride);
    EXPECT_EQ(l.dataOffset, c.offset);
    EXPECT_EQ(dpi, 72);
  }
}

TEST(BmpHeaders, RefusedBeforeAnythingIsAllocated) {
  struct Case {
    const char* what;
    void (*edit)(Hdr&);
    TStatus status;
  } cases[] = {
      {"tag", [](Hdr& h) { h.tag[1] = 'A'; }, ST_WRONG_TAG},
      {"OS/2 header", [](Hdr& h) { h.infoSize = 12; }, ST_BAD_VERSION},
      {"v5 header", [](Hdr& h) { h.infoSize = 124; }, ST_BAD_VERSION},
      {"8-bit", [](Hdr& h) { h.bitCount = 8; }, ST_BAD_VERSION},
      {"16-bit", [](Hdr& h) { h.bitCount = 16; }, ST_BAD_VERSION},
      {"huge bit count", [](Hdr& h) { h.bitCount = 30000; }, ST_BAD_VERSION},
      {"RLE", [](Hdr& h) { h.compression = 1; }, ST_BAD_VERSION},
      {"bit fields without table", [](Hdr& h) { h.compression = 3; }, ST_BAD_VERSION},
      {"zero width", [](Hdr& h) { h.width = 0; }, ST_WRONG_SIZE},
      {"negative width", [](Hdr& h) { h.width = -2; }, ST_WRONG_SIZE},
      {"zero height", [](Hdr& h) { h.height = 0; }, ST_WRONG_SIZE},
      {"top-down", [](Hdr& h) { h.height = -2; }, ST_WRONG_SIZE},
      {"wider than a document", [](Hdr& h) { h.width = 10001; }, ST_WRONG_SIZE},
      {"taller than a document", [](Hdr& h) { h.height = 10001; }, ST_WRONG_SIZE},
      {"most negative height", [](Hdr& h) { h.height = INT32_MIN; }, ST_WRONG_SIZE},
      {"offset inside the header", [](Hdr& h) { h.offset = 40; }, ST_WRONG_SIZE},
      {"table over the rows", [](Hdr& h) { h.clrUsed = 1; }, ST_WRONG_SIZE},
      {"table of 2^32-1 entries", [](Hdr& h) { h.clrUsed = 0xFFFFFFFF; }, ST_WRONG_SIZE},
      {"offset past the end", [](Hdr& h) { h.offset = 0xFFFFFFF0; }, ST_CHUNK_BEYOND_END},
      {"rows past the end", [](Hdr& h) { h.offset = 58; }, ST_CHUNK_BEYOND_END},
      {"one row short", [](Hdr& h) { h.height = 3; }, ST_CHUNK_BEYOND_END},
  };
  for (const auto& c : cases) {
    Hdr h;
    c.edit(h);
    const Bytes f = makeFile(h, 16);  // exactly two 24-bit rows of a 2 x 2 picture
    SBmpLayout l;
    EXPECT_EQ(parse(f, l), c.status) << c.what;
  }
}

TEST(BmpHeaders, ShortHeadersAreReadFailures) {
  const Bytes f = makeFile(Hdr{}, 16);
  SBmpLayout l;
  int dpi = -1;
  EXPECT_EQ(parseBitmapHeaders(f.data(), 13, 13, l, &dpi), ST_READ_FAILED);
  EXPECT_EQ(parseBitmapHeaders(f.data(), 53, 53, l, &dpi), ST_READ_FAILED);
  EXPECT_EQ(dpi, -1);
  Bytes wrong = f;
  wrong[0] = 'X';
  EXPECT_EQ(parseBitmapHeaders(wrong.data(), 20, 20, l, &dpi), ST_WRONG_TAG);
}

TEST(BmpHeaders, RefusedNewerHeaderStillReportsItsResolution) {
  Hdr h;
  h.infoSize = 124;
  h.ppm = 11811;
  const Bytes f = makeFile(h, 200);
  SBmpLayout l;
  int dpi = -1;
  EXPECT_EQ(parse(f, l, &dpi), ST_BAD_VERSION);
  EXPECT_EQ(dpi, 300);
}
