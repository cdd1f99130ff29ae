/*
 * Builds small BMP files byte by byte in memory, feeds them to the header parser and the loaders,
 * and compares the status, layout, resolution and pixels that come back. The saving tests go the
 * other way: they write an image or channel to a temporary file, read the raw bytes back and check
 * them at fixed offsets. A header description with usable defaults is turned into a file by one
 * builder, so a test changes just the fields it is about. Refusal tests load into an image that
 * already holds a known pixel, which shows whether a failed load touched it. Tests that write
 * files work under per-process names and remove them at the end.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "ZvTest.h"
#include "pixels/TrueCnvsBmp.h"
#include "pixels/vclUtil.h"

namespace zvt_pixels_bmp_test {

using namespace zv;

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits of v, lowest byte first, as BMP fields are laid out whatever the byte
// order of the host. The caller must make sure that at + 1 lies inside the buffer.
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
  // The defaults describe a valid 2 x 2 picture at 24 bits: 14 bytes of file header plus 40 of
  // info header put the rows at 54. Each row is 6 bytes padded to 8, so 16 extra bytes complete
  // the file.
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
  // The buffer has 54 bytes of headers whatever infoSize claims, so a larger claimed header has to
  // find its bytes in `extra`. Offset, table size and picture size are likewise written as given
  // and not checked against the buffer, which is how the tests make inconsistent files.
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
  // Since 7 is odd, the pattern runs through all 256 byte values before repeating, so a read from
  // a slightly wrong offset gives different bytes. Byte 54, for example, is 54 * 7 + 1 = 379,
  // stored as 123.
  for (size_t i = 54; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  if (h.compression == 3 && b.size() >= 66) {  // the standard red, green and blue masks
    put32(b, 54, 0x00FF0000u);
    put32(b, 58, 0x0000FF00u);
    put32(b, 62, 0x000000FFu);
  }
  return b;
}

// Passes the buffer's length for both size arguments, because the buffer is the complete file.
// Tests of shortened input call the parser directly instead.
TStatus parse(const Bytes& f, SBmpLayout& l, int* dpi = nullptr) {
  return parseBitmapHeaders(f.data(), f.size(), f.size(), l, dpi);
}

}  // namespace

// Checks both overloads, raw bytes and struct, against the same table. A metre is 1/0.0254 inches,
// so 2834 * 0.0254 = 71.98 gives 72. Header sizes 12 and 64 give 0. The negative case pins the
// rounding: -96.01 + 0.5 = -95.51, cut towards zero, is -95, not -96.
TEST(BmpResolution, DpiOfHeaderFollowsTheRounding) {
  struct Case {
    uint32_t infoSize;
    int32_t ppm;
    int dpi;
  } cases[] = {
      {40, 2834, 72}, {40, 3780, 96}, {40, 11811, 300}, {108, 2835, 72},  {124, 3780, 96},
      {12, 3780, 0},  {64, 3780, 0},  {40, 0, 0},       {40, -3780, -95},
  };
  for (const auto& c : cases) {
    Hdr h;
    h.infoSize = c.infoSize;
    h.ppm = c.ppm;
    const Bytes f = makeFile(h, 0);
    // The info header starts after the 14-byte file header. The buffer ends 40 bytes later even
    // when infoSize says 108 or 124, so the function has to manage with those 40 bytes.
    EXPECT_EQ(dpiOfBitmapHeader(f.data() + 14), c.dpi) << c.infoSize << " " << c.ppm;
    BITMAPINFOHEADER info{};
    info.biSize = c.infoSize;
    info.biXPelsPerMeter = c.ppm;
    EXPECT_EQ(dpiOfBitmapHeader(info), c.dpi);
  }
}

// Writing cuts the fraction off: 72 / 0.0254 = 2834.6 becomes 2834. That loses less than one pixel
// per metre, or 0.0254 dpi, so rounding to the nearest whole number on reading restores the value.
// Rounding down on both sides would turn 72 into 71.
TEST(BmpResolution, EveryWholeDpiReadsBackUnchanged) {
  EXPECT_EQ(pelsPerMeterOfDpi(72), 2834);
  EXPECT_EQ(pelsPerMeterOfDpi(350), 13779);
  EXPECT_EQ(pelsPerMeterOfDpi(0), 0);
  // A resolution whose pixels per metre pass 32 bits is pinned, not wrapped.
  EXPECT_EQ(pelsPerMeterOfDpi(std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(pelsPerMeterOfDpi(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
  Hdr h;
  Bytes f = makeFile(h, 0);
  for (int dpi = 1; dpi <= 100000; ++dpi) {
    // Just the horizontal field is rewritten while the vertical one keeps its default, so the
    // result must come from the horizontal resolution.
    put32(f, 38, static_cast<uint32_t>(pelsPerMeterOfDpi(dpi)));
    ASSERT_EQ(dpiOfBitmapHeader(f.data() + 14), dpi);
  }
}

// The expected stride is the row's bytes rounded up to a multiple of 4: width 2 at 24 bits is 6,
// padded to 8, while width 4 is exactly 12. A colour table counts even at 24 bits, so 256 entries
// push the rows to 54 + 1024 = 1078, and the three masks of a bit-field file take 12 bytes, giving
// 66.
TEST(BmpHeaders, AcceptedKindsGiveTheirLayout) {
  struct Case {
    uint16_t bits;
    uint32_t compression, clrUsed, offset;
    int32_t width;
    uint32_t stride;
  } cases[] = {
      {24, 0, 0, 54, 2, 8},  {24, 0, 0, 54, 4, 12},    {24, 0, 0, 54, 1, 4}, {32, 0, 0, 54, 3, 12},
      {32, 3, 3, 66, 3, 12}, {24, 0, 256, 1078, 2, 8}, {24, 0, 0, 60, 2, 8},  // a gap before the rows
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
    // Starts at a value no case expects, so a resolution left unset fails the check below.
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

// Every case changes one field of a valid file, so the status can be traced to that field. The
// sizes of 10001 would also run past the end of this 70-byte file, yet the size error is expected,
// so the range check has to come before the length check. Two cases catch 32-bit wrap-around: a
// table of 2^32-1 entries would seem to end at 54 - 4 = 50, and an offset of 0xFFFFFFF0 plus 16
// bytes of rows would seem to end at 0.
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

// Masks other than the standard ones would move the colours: such files are refused,
// by the header check and by the reader, instead of being read with wrong pixels.
TEST(BmpHeaders, BitFieldsOnlyWithTheStandardMasks) {
  Hdr h;
  h.bitCount = 32;
  h.compression = 3;
  h.clrUsed = 3;
  h.offset = 66;
  // 12 bytes of masks, then two rows of two 4-byte pixels. clrUsed is 3 because the masks are
  // counted as table entries, which makes the table end exactly at offset 66.
  const Bytes good = makeFile(h, 12 + 2 * 2 * 4);
  SBmpLayout l;
  ASSERT_EQ(parse(good, l), ST_OK);
  TMTC img;
  ASSERT_TRUE(loadBitmap(img, good.data(), uint32_t(good.size())));
  EXPECT_EQ(img.pixel(0, 0)->u32(), uint32_t(good[66]) | uint32_t(good[67]) << 8 | uint32_t(good[68]) << 16 |
                                        uint32_t(good[69]) << 24);
  const size_t maskAt[] = {54, 58, 62};
  for (size_t at : maskAt) {
    // Each round starts from the good file, so one mask at a time is wrong and all three have to
    // be checked.
    Bytes f = good;
    put32(f, at, 0x000003FFu);  // e.g. a ten-bit field
    EXPECT_EQ(parse(f, l), ST_BAD_VERSION) << at;
    TMTC other;
    CFixedMemStream mem(f.data(), uint32_t(f.size()));
    EXPECT_EQ(loadBitmapStatus(other, mem), ST_BAD_VERSION) << at;
  }
}

TEST(BmpHeaders, ShortHeadersAreReadFailures) {
  const Bytes f = makeFile(Hdr{}, 16);
  SBmpLayout l;
  int dpi = -1;
  // 13 and 53 are each one byte short of a boundary: the 14-byte file header and the 54 bytes of
  // both headers. The resolution must stay untouched in both cases.
  EXPECT_EQ(parseBitmapHeaders(f.data(), 13, 13, l, &dpi), ST_READ_FAILED);
  EXPECT_EQ(parseBitmapHeaders(f.data(), 53, 53, l, &dpi), ST_READ_FAILED);
  EXPECT_EQ(dpi, -1);
  Bytes wrong = f;
  wrong[0] = 'X';
  // With 20 bytes the file header is complete but the info header is not. The tag is judged first,
  // so a file of another kind is reported as such and not as a failed read.
  EXPECT_EQ(parseBitmapHeaders(wrong.data(), 20, 20, l, &dpi), ST_WRONG_TAG);
}

// The resolution has to be stored before the header version is refused, so a caller can use it
// even though the status is an error.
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

// ---- Loading into an image ------------------------------------------------------

namespace {

constexpr uint32_t kSentinel = 0x12345678;

// A 1 x 1 image holding a known pixel: a refused file must leave it so.
void makeSentinel(TMTC& img) {
  // A fatal assertion here returns from this helper alone, and the calling test carries on. The
  // size checks in expectSentinel then stop it from reading a pixel that may not exist.
  ASSERT_TRUE(img.Resize(1, 1));
  *reinterpret_cast<uint32_t*>(img.seek(0, 0)) = kSentinel;
}

void expectSentinel(TMTC& img, const std::string& what) {
  ASSERT_EQ(img.m_dwWidth, 1) << what;
  ASSERT_EQ(img.m_dwHeight, 1) << what;
  EXPECT_EQ(img.getColor(0, 0), kSentinel) << what;
}

TStatus loadMem(TMTC& img, const Bytes& f, int* dpi = nullptr) {
  // The stream takes a non-const pointer, hence the cast; loading just reads from it. The stream
  // lives only for this call, while the caller's buffer is still alive.
  CFixedMemStream s(const_cast<uint8_t*>(f.data()), static_cast<int64_t>(f.size()));
  return loadBitmapStatus(img, s, dpi);
}

std::string tempPath(const std::string& name) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // files.
  return ::testing::TempDir() + "zv_bmp_" + std::to_string(::getpid()) + "_" + name;
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t get32(const Bytes& b, size_t at) {
  // The top byte is made unsigned before the shift, because a value of 0x80 or more moved up by 24
  // would reach the sign bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

// Image row y must equal row y of the file, with no flip, so row 0 is the picture's bottom row.
// Two cases leave a gap before the rows: a 2-entry table ends at 62 with the rows at 70, and an
// offset of 61 also makes the row start odd. A loader that computed the start from the table size
// would fail on both.
TEST(BmpLoad, RowsLandInFileOrderFromTheRowOffset) {
  struct Case {
    uint16_t bits;
    uint32_t compression, clrUsed, offset;
  } cases[] = {{24, 0, 0, 54}, {32, 0, 0, 54}, {24, 0, 2, 70}, {32, 3, 3, 66}, {24, 0, 0, 61}};
  for (const auto& c : cases) {
    Hdr h;
    h.width = 3;
    h.height = 2;
    h.bitCount = c.bits;
    h.compression = c.compression;
    h.clrUsed = c.clrUsed;
    h.offset = c.offset;
    const uint32_t bpp = c.bits / 8, stride = (3 * bpp + 3) & ~3u;
    const Bytes f = makeFile(h, c.offset - 54 + stride * 2);
    TMTC img;
    int dpi = 0;
    ASSERT_EQ(loadMem(img, f, &dpi), ST_OK) << c.offset;
    EXPECT_EQ(dpi, 72);
    ASSERT_EQ(img.m_dwWidth, 3);
    ASSERT_EQ(img.m_dwHeight, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const uint8_t* px = f.data() + c.offset + y * stride + x * bpp;
        const uint8_t* got = reinterpret_cast<const uint8_t*>(img.seek(x, y));
        EXPECT_EQ(got[0], px[0]);
        EXPECT_EQ(got[1], px[1]);
        EXPECT_EQ(got[2], px[2]);
        EXPECT_EQ(got[3], c.bits == 32 ? px[3] : 0) << "alpha of a 24-bit pixel stays 0";
      }
  }
}

// The row offset counts from where the BMP begins in the stream, not from the start of the stream.
// With 5 filler bytes in front, the rows sit at stream position 63.
TEST(BmpLoad, StreamFormReadsFromItsPosition) {
  Hdr h;
  h.offset = 58;
  Bytes f = makeFile(h, 4 + 16);
  Bytes padded(5 + f.size(), 0xEE);
  std::copy(f.begin(), f.end(), padded.begin() + 5);
  CFixedMemStream s(padded.data(), static_cast<int64_t>(padded.size()));
  ASSERT_TRUE(s.setPosition(5));
  TMTC img;
  ASSERT_EQ(loadBitmapStatus(img, s, nullptr), ST_OK);
  EXPECT_EQ(std::memcmp(img.seek(0, 0), f.data() + 58, 3), 0);
}

// The full file is 60 + 3 * 12 = 96 bytes. Each row has 9 pixel bytes and 3 of padding, so cuts to
// 93, 94 or 95 bytes still hold every pixel and are refused all the same: the last row's padding
// is required.
TEST(BmpLoad, RefusedFilesLeaveTheImageAsItWas) {
  Hdr h;
  h.width = 3;
  h.height = 3;
  h.offset = 60;
  const Bytes good = makeFile(h, 6 + 12 * 3);
  // Every cut of a good file, down to nothing, is refused before the image changes.
  for (size_t len = 0; len < good.size(); ++len) {
    TMTC img;
    makeSentinel(img);
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(len));
    EXPECT_NE(loadMem(img, cut), ST_OK) << len;
    expectSentinel(img, "cut at " + std::to_string(len));
  }
  // A picture claimed far larger than the file.
  Hdr big;
  big.width = 10000;
  big.height = 10000;
  TMTC img;
  makeSentinel(img);
  // The claimed rows need 30000 * 10000 = 300,000,000 bytes and the file has 154. Both sides are
  // at the permitted maximum, so the length check is what refuses it.
  EXPECT_EQ(loadMem(img, makeFile(big, 100)), ST_CHUNK_BEYOND_END);
  expectSentinel(img, "10000 x 10000 claimed");
}

namespace {
// A stream that claims more bytes than it holds, as a file cut short while it is
// read would: the reader finds out only in the rows.
class ShortStream : public CFixedMemStream {
 public:
  ShortStream(void* p, int64_t len, int64_t claimed) : CFixedMemStream(p, len), m_claimed(claimed) {}
  // Reporting the claimed size lets the loader's length check pass, while reads still end at the
  // real length given to the base class.
  int64_t getSize() override { return m_claimed; }

 private:
  int64_t m_claimed;
};
}  // namespace

// Unlike the refusals above, this failure comes after the image has been resized, so the old pixel
// is gone. The stream claims 66 bytes and holds 60; the image must have its new 1 x 3 size with
// the first row filled in, and callers must go by the status to know it is incomplete.
TEST(BmpLoad, ShortReadInTheRowsKeepsTheRowsRead) {
  Hdr h;
  h.width = 1;
  h.height = 3;
  Bytes f = makeFile(h, 12);
  const size_t held = 54 + 4 + 2;  // one whole row and part of the next
  ShortStream s(f.data(), static_cast<int64_t>(held), static_cast<int64_t>(f.size()));
  TMTC img;
  makeSentinel(img);
  EXPECT_EQ(loadBitmapStatus(img, s, nullptr), ST_READ_FAILED);
  ASSERT_EQ(img.m_dwWidth, 1);
  ASSERT_EQ(img.m_dwHeight, 3);
  EXPECT_EQ(std::memcmp(img.seek(0, 0), f.data() + 54, 3), 0);
}

TEST(BmpLoad, FileAndMemoryForms) {
  Hdr h;
  const Bytes f = makeFile(h, 16);
  const std::string path = tempPath("forms.bmp");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
  TMTC a, b;
  int dpiA = 0, dpiB = 0;
  EXPECT_TRUE(loadBitmap(a, path, &dpiA));
  EXPECT_TRUE(loadBitmap(b, f.data(), static_cast<uint32_t>(f.size()), &dpiB));
  EXPECT_EQ(dpiA, 72);
  EXPECT_EQ(dpiB, 72);
  EXPECT_EQ(std::memcmp(a.seek(0, 0), b.seek(0, 0), 2 * 2 * 4), 0);
  std::remove(path.c_str());

  TMTC c;
  EXPECT_EQ(loadBitmapStatus(c, tempPath("missing.bmp"), nullptr), ST_FILE_NOT_FOUND);
  EXPECT_FALSE(loadBitmap(c, tempPath("missing.bmp")));
  EXPECT_FALSE(loadBitmap(c, nullptr, 10));
}

// ---- Writing -----------------------------------------------------------------------

TEST(BmpSave, TwoByTwo24BitFileByHand) {
  TMTC img;
  ASSERT_TRUE(img.Resize(2, 2));
  // The top bytes differ from pixel to pixel, which shows that a 24-bit save drops them: all four
  // come back as 0 below.
  const uint32_t px[2][2] = {{0xFF010203, 0x80040506}, {0x00070809, 0x7F0A0B0C}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) *reinterpret_cast<uint32_t*>(img.seek(x, y)) = px[y][x];
  const std::string path = tempPath("two.bmp");
  ASSERT_TRUE(saveBitmap(img, path, 72));
  const Bytes f = readFile(path);
  ASSERT_EQ(f.size(), 70u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(get32(f, 2), 70u);
  EXPECT_EQ(get32(f, 10), 54u);
  EXPECT_EQ(get32(f, 14), 40u);
  EXPECT_EQ(get32(f, 22), 2u);  // positive height: bottom-up
  EXPECT_EQ(f[28], 24);
  EXPECT_EQ(get32(f, 34), 16u);
  EXPECT_EQ(get32(f, 38), 2834u);
  EXPECT_EQ(get32(f, 42), 2834u);
  // Bottom row first, blue-green-red, two padding bytes.
  const Bytes rows(f.begin() + 54, f.end());
  const Bytes want = {0x09, 0x08, 0x07, 0x0C, 0x0B, 0x0A, 0, 0, 0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0, 0};
  EXPECT_EQ(rows, want);

  TMTC back;
  int dpi = 0;
  ASSERT_TRUE(loadBitmap(back, path, &dpi));
  EXPECT_EQ(dpi, 72);
  EXPECT_EQ(back.getColor(0, 0), 0x00070809u);  // row 0 is the picture's bottom row
  EXPECT_EQ(back.getColor(1, 1), 0x00040506u);
  std::remove(path.c_str());
}

// Saving puts the bottom row first and loading keeps file order, so a save followed by a load
// turns the picture upside down: row y comes back as row 3 - y. All four bytes of each pixel must
// survive.
TEST(BmpSave, ThirtyTwoBitRoundTripReversesTheRows) {
  zvtest::TestRng rng(5);
  TMTC img;
  ASSERT_TRUE(img.Resize(5, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      *reinterpret_cast<uint32_t*>(img.seek(x, y)) = static_cast<uint32_t>(rng.next());
  const std::string path = tempPath("rt32.bmp");
  ASSERT_EQ(saveBitmap32Status(img, path, 300), ST_OK);
  const Bytes f = readFile(path);
  EXPECT_EQ(f.size(), 54u + 5 * 4 * 4);
  EXPECT_EQ(get32(f, 30), 0u);  // compression
  TMTC back;
  int dpi = 0;
  ASSERT_TRUE(loadBitmap(back, path, &dpi));
  EXPECT_EQ(dpi, 300);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(back.seek(0, y), img.seek(0, 3 - y), 5 * 4), 0) << y;
  std::remove(path.c_str());
}

// An 8-bit file carries a 256-entry grey table, so the pixels start at 54 + 256 * 4 = 1078. Entry
// i repeats i in blue, green and red with a zero fourth byte, so entry 200 is 0x00C8C8C8. The
// 3-byte rows are padded to 4. 96 dpi is stored as 3779, the fraction of 3779.5 being cut off.
TEST(BmpSave, ChannelAsGreyFile) {
  TChannel ch(3, 2);
  const uint8_t rows[2][3] = {{10, 20, 30}, {40, 50, 60}};  // row 0 is the top
  for (int y = 0; y < 2; ++y) std::memcpy(ch.seek(0, y), rows[y], 3);
  const std::string path = tempPath("grey.bmp");
  ASSERT_TRUE(saveChannel(ch, path, 96));
  const Bytes f = readFile(path);
  ASSERT_EQ(f.size(), 1078u + 4 * 2);
  EXPECT_EQ(get32(f, 2), 1086u);
  EXPECT_EQ(get32(f, 10), 1078u);
  EXPECT_EQ(f[28], 8);
  EXPECT_EQ(get32(f, 34), 8u);
  EXPECT_EQ(get32(f, 38), 3779u);
  EXPECT_EQ(get32(f, 46), 256u);
  EXPECT_EQ(get32(f, 54 + 200 * 4), 0x00C8C8C8u);
  EXPECT_EQ(get32(f, 54 + 255 * 4), 0x00FFFFFFu);
  const Bytes pixels(f.begin() + 1078, f.end());
  EXPECT_EQ(pixels, (Bytes{40, 50, 60, 0, 10, 20, 30, 0}));  // bottom row first, padded with 0
  std::remove(path.c_str());
}

TEST(BmpSave, FailuresLeaveThePreviousFile) {
  TMTC img;
  ASSERT_TRUE(img.Resize(20, 20));
  const std::string dir = tempPath("dir");
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string path = dir + "/old.bmp";
  std::ofstream(path) << "previous";

  EXPECT_EQ(saveBitmap32Status(img, dir + "/no/such/folder.bmp", 72), ST_FILE_NOT_OPEN);
  EXPECT_FALSE(saveBitmap(img, dir + "/no/such/folder.bmp", 72));

  // Writes that stop part way (here at a file-size limit) fail every writer and
  // leave the old file and no scraps beside it.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // All the files are larger than 600 bytes: 1654 for 32 bits, 1254 for 24 bits, 1082 for the
  // small grey one and 2678 for the channel. Lowering just the soft limit means it can be raised
  // again without privileges.
  small.rlim_cur = 600;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const TChannel ch(40, 40);
  const uint8_t grey[4] = {};
  // These checks are non-fatal so that a failure still reaches the line restoring the limit;
  // otherwise later writes in this process would fail too.
  EXPECT_EQ(saveBitmap32Status(img, path, 72), ST_WRITE_FAILED);
  EXPECT_EQ(saveBitmapStatus(img, path, 72), ST_WRITE_FAILED);
  EXPECT_EQ(saveGray8BitmapStatus(path, 72, sSize{1, 1}, 1, grey), ST_WRITE_FAILED);  // 1082 bytes
  EXPECT_FALSE(saveChannel(ch, path, 72));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);

  EXPECT_EQ(readFile(path), (Bytes{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
  int entries = 0;
  // Counting the regular files shows whether a failed save left a partial or temporary file next
  // to the old one.
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);

  // A save that succeeds replaces the file.
  ASSERT_TRUE(saveBitmap(img, path, 72));
  EXPECT_EQ(readFile(path).size(), 54u + 60 * 20);
  std::filesystem::remove_all(dir);
}

// ---- In memory -----------------------------------------------------------------

TEST(BmpMemory, ResourceBitmapsStandUpright) {
  Hdr h;
  h.width = 1;
  h.height = 2;
  Bytes f = makeFile(h, 8);
  const uint8_t bottom[3] = {1, 2, 3}, top[3] = {4, 5, 6};
  std::memcpy(f.data() + 54, bottom, 3);
  std::memcpy(f.data() + 58, top, 3);
  TMTC img;
  ASSERT_TRUE(loadFromResource(img, f.data(), f.size(), itBitmap));
  EXPECT_EQ(img.getColor(0, 0), 0x00060504u);  // bytes 4, 5, 6 at the top
  EXPECT_EQ(img.getColor(0, 1), 0x00030201u);
  // The same valid bytes are refused when the type is unknown, and so are a header cut to 20 bytes
  // and an empty null buffer.
  EXPECT_FALSE(loadFromResource(img, f.data(), f.size(), itUnknown));
  EXPECT_FALSE(loadFromResource(img, f.data(), 20, itBitmap));
  EXPECT_FALSE(loadFromResource(img, nullptr, 0, itBitmap));
}

}  // namespace zvt_pixels_bmp_test
