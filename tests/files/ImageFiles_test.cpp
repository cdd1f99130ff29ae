// Image files in memory: DIB rows of every depth against values worked out by hand,
// the BMP reader's checks, the writers' fields and failures, and the program's own
// PNG and JPEG images.
#include "files/ImageFiles.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>

#include <unistd.h>

#include "files/ChunkUtil.h"
#include "pixels/PixelMemory.h"
#include "pixels/TTC.h"
#include "pixels/TrueCnvsBmp.h"
#include "platform/Notice.h"
#include "ZvTest.h"

namespace zvt_files_ImageFiles_test {

using namespace zv;

namespace {

// A BMP file: 14-byte file header, 40-byte info header, table, rows.
std::vector<uint8_t> bmpFile(int32_t w, int32_t h, uint16_t bits, uint32_t comp,
                             const std::vector<uint32_t>& table, const std::vector<uint8_t>& rows,
                             uint32_t clrUsed = 0) {
  std::vector<uint8_t> f(54 + table.size() * 4);
  f[0] = 'B';
  f[1] = 'M';
  putLE32(f.data() + 14, 40);
  putLE32(f.data() + 18, uint32_t(w));
  putLE32(f.data() + 22, uint32_t(h));
  putLE16(f.data() + 26, 1);
  putLE16(f.data() + 28, bits);
  putLE32(f.data() + 30, comp);
  putLE32(f.data() + 38, 2835);
  putLE32(f.data() + 42, 2835);
  putLE32(f.data() + 46, clrUsed);
  for (size_t i = 0; i < table.size(); ++i) putLE32(f.data() + 54 + 4 * i, table[i]);
  putLE32(f.data() + 10, uint32_t(f.size()));
  f.insert(f.end(), rows.begin(), rows.end());
  putLE32(f.data() + 2, uint32_t(f.size()));
  return f;
}

std::unique_ptr<TMTC> load(const std::vector<uint8_t>& f, TStatus* st) {
  SDib dib;
  *st = ReadBMPMemory(f.data(), f.size(), dib);
  if (*st != IMG_OK) return nullptr;
  return DibToImage(dib, st);
}

}  // namespace

TEST(ImageFiles, PaletteDepthsAndRowPadding) {
  TStatus st;
  // 1 bit, 20 wide: 4-byte rows; most significant bit first; the bits past the width are ignored.
  std::vector<uint8_t> rows = {0x80, 0x00, 0x1F, 0xFF, 0x00, 0x00, 0x10, 0xAA};
  auto img = load(bmpFile(20, 2, 1, 0, {0x000000FF, 0x0000FF00}, rows), &st);
  ASSERT_EQ(st, IMG_OK);
  EXPECT_EQ(img->getColor(0, 1), 0xFF00FF00u);  // the first stored row is the bottom
  EXPECT_EQ(img->getColor(1, 1), 0xFF0000FFu);
  EXPECT_EQ(img->getColor(19, 1), 0xFF00FF00u);
  EXPECT_EQ(img->getColor(19, 0), 0xFF00FF00u);  // 0x10 holds pixel 19 of the top row
  EXPECT_EQ(img->getColor(18, 0), 0xFF0000FFu);
  // 4 bits, 9 wide: 8-byte rows, high nibble first.
  std::vector<uint32_t> t16(16);
  for (uint32_t i = 0; i < 16; ++i) t16[i] = i * 0x111111u;
  rows = {0x01, 0x23, 0x45, 0x67, 0x8F, 0xEE, 0xEE, 0xEE};
  img = load(bmpFile(9, 1, 4, 0, t16, rows), &st);
  ASSERT_EQ(st, IMG_OK);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(img->getColor(x, 0), 0xFF000000u | uint32_t(x) * 0x111111u) << x;
  EXPECT_EQ(img->getColor(8, 0), 0xFF888888u);
  // An index past the colour table is a damaged file.
  rows = {0x0F, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(load(bmpFile(9, 1, 4, 0, std::vector<uint32_t>(16), rows, 3), &st), nullptr);
  EXPECT_EQ(st, IMG_DECODE_FAILED);
}

TEST(ImageFiles, SixteenAndThirtyTwoBitFields) {
  TStatus st;
  // 5-5-5: 31 -> 255, 16 -> 16 * 255 / 31 = 131.
  std::vector<uint8_t> rows = {0x1F, 0x40, 0, 0};  // red 16, green 0, blue 31
  auto img = load(bmpFile(1, 1, 16, 0, {}, rows), &st);
  ASSERT_EQ(st, IMG_OK);
  EXPECT_EQ(img->getColor(0, 0), 0xFF8300FFu);
  // 5-6-5 bit fields; a zero mask stands for an empty channel instead of dividing by zero.
  rows = {0xFF, 0xFF, 0, 0};
  img = load(bmpFile(1, 1, 16, 3, {0xF800, 0x07E0, 0}, rows), &st);
  ASSERT_EQ(st, IMG_OK);
  EXPECT_EQ(img->getColor(0, 0), 0xFFFFFF00u);
  // 32-bit fields keep the shifted channel in 8 bits, alpha opaque.
  rows = {0x11, 0x22, 0x33, 0x44};
  img = load(bmpFile(1, 1, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, rows), &st);
  ASSERT_EQ(st, IMG_OK);
  EXPECT_EQ(img->getColor(0, 0), 0xFF332211u);
  // Bit fields of 24 bits and RLE are not read.
  EXPECT_EQ(load(bmpFile(1, 1, 24, 3, {1, 2, 3}, {0, 0, 0, 0}), &st), nullptr);
  EXPECT_EQ(load(bmpFile(2, 1, 8, 1, std::vector<uint32_t>(256), {0, 0}), &st), nullptr);
  EXPECT_EQ(st, IMG_UNSUPPORTED);
}

TEST(ImageFiles, BmpReaderChecks) {
  TStatus st;
  auto good = bmpFile(2, 2, 24, 0, {}, std::vector<uint8_t>(16, 0x7F));
  ASSERT_NE(load(good, &st), nullptr);
  // The rows start at the pixel offset, not behind the table.
  auto moved = good;
  moved.insert(moved.begin() + 54, 4, 0xEE);
  putLE32(moved.data() + 10, 58);
  putLE32(moved.data() + 2, uint32_t(moved.size()));
  auto img = load(moved, &st);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->getColor(0, 0), 0xFF7F7F7Fu);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    TStatus want;
  } cases[] = {
      {"image size beyond the largest picture", 34, 2129587950, IMG_DECODE_FAILED},
      {"planes", 26, 2, IMG_UNSUPPORTED},
      {"width above 10000", 18, 10001, IMG_UNSUPPORTED},
      {"height 0", 22, 0, IMG_UNSUPPORTED},
      {"pixel offset past the end", 10, 1000, IMG_DECODE_FAILED},
      {"rows short: height 3", 22, 3, IMG_DECODE_FAILED},
      {"resolution beyond 65535 dpi", 38, 30000000, IMG_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    auto bad = good;
    putLE32(bad.data() + c.at, c.value);
    if (c.at == 26) putLE16(bad.data() + 26, uint16_t(c.value));
    EXPECT_EQ(load(bad, &st), nullptr) << c.what;
    EXPECT_EQ(st, c.want) << c.what;
  }
  // An 8-bit picture needs its table: one the file doesn't hold is a damaged file
  // (a deeper picture's optional table is passed over, see below).
  const auto grey = bmpFile(2, 2, 8, 0, std::vector<uint32_t>(256, 0x00404040), std::vector<uint8_t>(8, 1));
  ASSERT_NE(load(grey, &st), nullptr);
  for (uint32_t colours : {257u, 305402420u}) {
    auto bad = grey;
    putLE32(bad.data() + 10, 0);
    putLE32(bad.data() + 46, colours);
    bad.resize(54 + 256 * 4);  // the table as far as the file goes, and no rows
    putLE32(bad.data() + 2, uint32_t(bad.size()));
    EXPECT_EQ(load(bad, &st), nullptr) << colours;
    EXPECT_EQ(st, IMG_UNSUPPORTED) << colours;
  }
  // Cut anywhere, the file is refused, never read past its end.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
    EXPECT_EQ(load(cut, &st), nullptr) << n;
  }
}

TEST(ImageFiles, BmpTablesAndSizesOtherReadersAccept) {
  // 3 x 2, 24 bits: the stored rows are bottom first.
  const std::vector<uint8_t> rows24 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                                       10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0};
  const std::vector<uint32_t> table300(300, 0x00332211);
  std::vector<uint32_t> grey300(300);
  for (uint32_t i = 0; i < 300; ++i) grey300[i] = (i & 255) * 0x010101u;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t topLeft, bottomRight;
  };
  std::vector<Case> cases;
  // An optional colour table of more than 256 entries in front of deeper rows is skipped.
  cases.push_back(
      {"24 bits, 300 colours", bmpFile(3, 2, 24, 0, table300, rows24, 300), 0xFF1E140A, 0xFF090807});
  cases.push_back(
      {"the same with no pixel offset", bmpFile(3, 2, 24, 0, table300, rows24, 300), 0xFF1E140A, 0xFF090807});
  putLE32(cases.back().file.data() + 10, 0);
  // An 8-bit table longer than the depth can index: its first 256 entries are the colours.
  cases.push_back(
      {"8 bits, 300 colours", bmpFile(2, 1, 8, 0, grey300, {7, 255, 0, 0}, 300), 0xFF070707, 0xFFFFFFFF});
  // The masks behind a 40-byte header come before the table.
  std::vector<uint32_t> masksAndTable = {0xF800, 0x07E0, 0x001F};
  masksAndTable.resize(3 + 256, 0x00ABCDEF);
  cases.push_back({"16-bit fields and a table", bmpFile(1, 1, 16, 3, masksAndTable, {0x1F, 0x00, 0, 0}, 256),
                   0xFF0000FF, 0xFF0000FF});
  // Writers that count the three masks in colours-used name a table that isn't there.
  cases.push_back({"32-bit fields counted as colours",
                   bmpFile(2, 1, 32, 3, {0xFF0000, 0x00FF00, 0x0000FF}, {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}, 3),
                   0xFF302010, 0xFF605040});
  // The image size may overstate the rows when all of them are there.
  cases.push_back({"image size overstated", bmpFile(3, 2, 24, 0, {}, rows24), 0xFF1E140A, 0xFF090807});
  putLE32(cases.back().file.data() + 34, 1000);
  for (const Case& c : cases) {
    SDib dib;
    ASSERT_EQ(ReadBMPMemory(c.file.data(), c.file.size(), dib), IMG_OK) << c.what;
    // The header record never holds more entries than it has room for, nor a table
    // the converter would read for a deep picture.
    const SDibInfo info = dibInfo(dib);
    EXPECT_EQ(info.clrUsed, info.bitCount <= 8 ? std::min(300u, 1u << info.bitCount) : 0u) << c.what;
    TStatus st;
    auto img = DibToImage(dib, &st);
    ASSERT_NE(img, nullptr) << c.what << " " << st;
    EXPECT_EQ(img->getColor(0, 0), c.topLeft) << c.what;
    EXPECT_EQ(img->getColor(img->m_dwWidth - 1, img->m_dwHeight - 1), c.bottomRight) << c.what;
  }
  // Rows missing are still a damaged file, whatever the image size says.
  TStatus st;
  auto cut = bmpFile(3, 2, 24, 0, {}, rows24);
  cut.pop_back();
  putLE32(cut.data() + 2, uint32_t(cut.size()));
  for (uint32_t sizeImage : {0u, 23u, 24u}) {
    putLE32(cut.data() + 34, sizeImage);
    EXPECT_EQ(load(cut, &st), nullptr) << sizeImage;
    EXPECT_EQ(st, IMG_DECODE_FAILED) << sizeImage;
  }
}

TEST(ImageFiles, ThirtyTwoBitRowsWithoutAlphaAreOpaque) {
  // Uncompressed 32-bit rows declare no alpha: their fourth bytes are unused, whatever
  // they hold.
  struct Case {
    const char* what;
    uint8_t firstAlpha, lastAlpha;
    uint32_t bottomLeft, topRight;
  } cases[] = {
      {"all fourth bytes 0", 0, 0, 0xFF030201, 0xFF0C0B0A},
      {"the first pixel's set", 0x40, 0, 0xFF030201, 0xFF0C0B0A},
      {"only the last pixel's set", 0, 0x80, 0xFF030201, 0xFF0C0B0A},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> rows = {1, 2, 3, c.firstAlpha, 4,  5,  6,          0, 7,
                                       8, 9, 0, 10,           11, 12, c.lastAlpha};
    TStatus st;
    auto img = load(bmpFile(2, 2, 32, 0, {}, rows), &st);
    ASSERT_NE(img, nullptr) << c.what;
    EXPECT_EQ(img->getColor(0, 1), c.bottomLeft) << c.what;
    EXPECT_EQ(img->getColor(1, 0), c.topRight) << c.what;
  }
}

TEST(ImageFiles, WritersFillTheirFieldsAndReportFailures) {
  TMTC img(3, 2);
  img.fillAll(0x80112233);
  const std::string dir = ::testing::TempDir();
  const std::string bmp = dir + "w.bmp";
  ASSERT_EQ(SaveBMPFile(bmp, ImageToDib24(img, 96)), IMG_OK);
  int dpi = 0;
  auto back = LoadImageFile(bmp, &dpi);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getColor(2, 1), 0xFF112233u);
  EXPECT_EQ(dpi, 96);
  // JPEG and PNG failures come back as codes, and the file under the name stays.
  SDib bad = ImageToDib24(img, 72);
  SDibInfo info = dibInfo(bad);
  info.bitCount = 8;
  setDibInfo(bad, info);
  EXPECT_EQ(SaveJPEGFile(dir + "w.jpg", bad, SJpegOptions{}), IMG_UNSUPPORTED);
  EXPECT_EQ(SavePNGFile(dir + "w.png", bad, false), IMG_UNSUPPORTED);
  EXPECT_EQ(SaveJPEGFile("/nonexistent-dir/w.jpg", ImageToDib24(img, 72), SJpegOptions{}), IMG_CANNOT_OPEN);
  EXPECT_EQ(LoadImageFile(dir + "w.BMP"), nullptr);  // no such file: capitals still mean BMP
  std::rename(bmp.c_str(), (dir + "w.BMP").c_str());
  EXPECT_NE(LoadImageFile(dir + "w.BMP"), nullptr);
  EXPECT_EQ(LoadImageFile(dir + "w.gif"), nullptr);
  std::remove((dir + "w.BMP").c_str());
}

TEST(ImageFiles, ProgramImagesInPngAndJpeg) {
  TMTC img(5, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x)
      *img.pixel(x, y) = sBGRA::fromU32(0x40000000u * uint32_t(y) + uint32_t(x * 50));
  std::vector<uint8_t> png;
  ASSERT_EQ(EncodePNG(ImageToDib32(img, 72), false, 6, png), IMG_OK);
  TMTC got;
  ASSERT_TRUE(loadFromResource(got, png.data(), png.size(), itPNG));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(got.getColor(x, y), img.getColor(x, y)) << x << "," << y;
  img.fillAll(0xFF8040C0);
  std::vector<uint8_t> jpg;
  ASSERT_EQ(EncodeJPEG(ImageToDib24(img, 72), SJpegOptions{0, 0, 0, 100}, jpg), IMG_OK);
  ASSERT_TRUE(loadFromResource(got, jpg.data(), jpg.size(), itJPEG));
  const uint32_t c = got.getColor(4, 3);
  EXPECT_NEAR(int(c >> 16 & 255), 0x80, 2);
  EXPECT_NEAR(int(c & 255), 0xC0, 2);
  EXPECT_EQ(c >> 24, 255u);
  EXPECT_FALSE(loadFromResource(got, jpg.data(), 10, itJPEG));
}

// The PNG written straight from a picture's rows: libpng's own reader gives back every
// pixel (colour only, or colour and alpha), at widths whose three-byte rows are no
// multiple of four, and the file is byte for byte the one written through the bitmap.
TEST(ImageFiles, PngStraightFromThePictureRows) {
  const std::string path = zvtest::tempPath("straight.png");
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 2}, {13, 7}, {101, 5}}) {
    TMTC img(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        *img.pixel(x, y) = sBGRA{uint8_t(x * 37 + y), uint8_t(y * 91 + 3), uint8_t(x ^ (y * 5)), uint8_t(x * 59 + y * 17)};
    for (const bool alpha : {false, true}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (alpha ? " RGBA" : " RGB"));
      ASSERT_EQ(SavePNGImage(path, img, 150, alpha), IMG_OK);
      std::ifstream in(path, std::ios::binary);
      const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
      std::vector<uint8_t> viaDib;
      ASSERT_EQ(EncodePNG(alpha ? ImageToDib32(img, 150) : ImageToDib24(img, 150), false, 6, viaDib), IMG_OK);
      EXPECT_EQ(file, viaDib);

      png_image pi{};
      pi.version = PNG_IMAGE_VERSION;
      ASSERT_TRUE(png_image_begin_read_from_memory(&pi, file.data(), file.size()));
      EXPECT_EQ(int32_t(pi.width), w);
      EXPECT_EQ(int32_t(pi.height), h);
      EXPECT_EQ(bool(pi.format & PNG_FORMAT_FLAG_ALPHA), alpha);
      pi.format = PNG_FORMAT_BGRA;
      std::vector<uint8_t> px(PNG_IMAGE_SIZE(pi));
      ASSERT_TRUE(png_image_finish_read(&pi, nullptr, px.data(), 0, nullptr));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          sBGRA want = *img.pixel(x, y);
          if (!alpha) want.A = 255;
          const uint8_t* g = px.data() + (size_t(y) * w + x) * 4;
          ASSERT_EQ((std::array<uint8_t, 4>{g[0], g[1], g[2], g[3]}),
                    (std::array<uint8_t, 4>{want.B, want.G, want.R, want.A}))
              << x << "," << y;
        }
    }
  }
  std::remove(path.c_str());
}

namespace {

// libpng left to its own filter search, with the encoder's settings otherwise.
std::vector<uint8_t> libpngOwnSearch(const TMTC& img, bool alpha, int32_t ppm, int level = 6) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, uint32_t(img.width()), uint32_t(img.height()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, uint32_t(ppm), uint32_t(ppm), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  png_set_bgr(png);
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  std::vector<png_bytep> rows;
  for (int32_t y = 0; y < img.height(); ++y) rows.push_back(reinterpret_cast<png_bytep>(img.pixel(0, y)));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The filter byte of every row of a non-interlaced PNG.
std::vector<uint8_t> rowFilters(const std::vector<uint8_t>& file, size_t rowBytes, size_t rows) {
  std::vector<uint8_t> idat;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t n = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 |
                       file[at + 3];
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) idat.insert(idat.end(), &file[at + 8], &file[at + 8] + n);
    at += 12 + n;
  }
  std::vector<uint8_t> raw((rowBytes + 1) * rows);
  uLongf len = uLongf(raw.size());
  if (uncompress(raw.data(), &len, idat.data(), uLong(idat.size())) != Z_OK) return {};
  std::vector<uint8_t> f;
  for (size_t y = 0; y < rows; ++y) f.push_back(raw[y * (rowBytes + 1)]);
  return f;
}

}  // namespace

// The encoder's own file must be byte for byte the one libpng writes with its own
// filter search (no stretch of repeated rows here is long enough for a block of the
// encoder's), on pictures that make every one of the five filters win somewhere, at
// widths that leave pixels past the four-pixel steps, a single row or column (where
// libpng tries fewer filters), with and without alpha.
TEST(ImageFiles, PngRowFiltersAsLibpngWouldPickThem) {
  const std::string path = zvtest::tempPath("filters.png");
  std::mt19937 rng(7);
  using Painter = sBGRA (*)(int32_t x, int32_t y, std::mt19937& r);
  const std::vector<std::pair<const char*, Painter>> pictures = {
      {"noise", [](int32_t, int32_t, std::mt19937& r) { return sBGRA::fromU32(uint32_t(r())); }},
      {"white", [](int32_t, int32_t, std::mt19937&) { return sBGRA::fromU32(0xFFFFFFFFu); }},
      // Zero colour bytes under an opaque alpha: rows that repeat, all zero without alpha.
      {"black", [](int32_t, int32_t, std::mt19937&) { return sBGRA::fromU32(0xFF000000u); }},
      {"ramps", [](int32_t x, int32_t y, std::mt19937&) {
         return sBGRA{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x + y), uint8_t(255 - x)};
       }},
      {"mixed", [](int32_t x, int32_t y, std::mt19937& r) {
         // Bands of flat colour, noise, diagonal ramps and soft edges, row by row.
         switch ((y / 3) % 5) {
           case 0: return sBGRA::fromU32(0xFF204060u + uint32_t(x / 16));
           case 1: return sBGRA::fromU32(uint32_t(r()) & 0x3F3F3F3Fu);
           case 2: return sBGRA{uint8_t(x * 7 + y), uint8_t(x * 2), uint8_t(y * 9), 200};
           case 3: return sBGRA{uint8_t((x * x) >> 3), uint8_t(x * y), uint8_t(128 + ((x ^ y) & 15)), uint8_t(x)};
           default: return sBGRA{uint8_t(x < 20 ? 0 : 250), uint8_t(y * 3), uint8_t(x * 11), 255};
         }
       }},
  };
  std::set<uint8_t> seen;
  for (const auto& [name, paint] : pictures)
    for (const auto& [w, h] :
         std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 5}, {64, 40}, {123, 61}}) {
      TMTC img(w, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) *img.pixel(x, y) = paint(x, y, rng);
      for (const bool alpha : {false, true}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h) + (alpha ? " RGBA" : ""));
        ASSERT_EQ(SavePNGImage(path, img, 96, alpha), IMG_OK);
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        const std::vector<uint8_t> want = libpngOwnSearch(img, alpha, pelsPerMeterOfDpi(96));
        ASSERT_EQ(file, want);
        std::vector<uint8_t> dib;
        ASSERT_EQ(EncodePNG(alpha ? ImageToDib32(img, 96) : ImageToDib24(img, 96), false, 6, dib), IMG_OK);
        EXPECT_EQ(dib, want);
        for (uint8_t f : rowFilters(file, size_t(w) * (alpha ? 4 : 3), size_t(h))) seen.insert(f);
      }
    }
  EXPECT_EQ(seen, (std::set<uint8_t>{0, 1, 2, 3, 4}));
  std::remove(path.c_str());
}

// Stretches of rows repeating the one above go out as blocks of the encoder's own:
// libpng reads back every pixel, zlib finds the stream whole (its checksum included),
// the row filters are still the ones libpng's search picks, and the file is no larger
// than libpng's own by more than a quarter. The widths put the copied zeros of a
// row on, beside and short of the 258-byte copies; transparent black rows are all
// zero, written without a filter. A stretch is its own block, so a small picture may
// come out a little larger than libpng's; wide ones come out smaller.
TEST(ImageFiles, PngStretchesOfRepeatedRows) {
  const std::string path = zvtest::tempPath("stretch.png");
  struct SCase {
    const char* name;
    int32_t w, h;
    bool alpha;
    int level;
    uint32_t paper;
    std::vector<int32_t> marked;  // rows with a mark on them; the rest repeat
  };
  const std::vector<SCase> cases = {
      {"white page", 300, 300, false, 6, 0xFFFFFFFFu, {}},
      {"marks between stretches", 256, 400, false, 6, 0xFFFFFFFFu, {0, 1, 150, 151, 152, 260, 399}},
      {"stretch from the second row to the end", 129, 700, false, 9, 0xFFF0E0D0u, {0}},
      {"level 1", 200, 300, false, 1, 0xFF808080u, {100}},
      {"level 0 stores", 100, 400, false, 0, 0xFFFFFFFFu, {200}},
      {"transparent black", 300, 200, true, 6, 0x00000000u, {50}},
      {"translucent", 65, 900, true, 6, 0x80402010u, {3, 600}},
      {"one pixel wide", 1, 10000, false, 6, 0xFFFFFFFFu, {0, 9000}},
      {"copies of 257", 86, 800, false, 6, 0xFFFFFFFFu, {}},
      {"copies of 258 and two left", 87, 800, false, 6, 0xFFFFFFFFu, {}},
      {"alpha copies of 258 and one left", 65, 800, true, 6, 0x00000000u, {}},
      {"short stretches", 700, 100, false, 6, 0xFFFFFFFFu, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {"rows wider than the window", 8200, 12, true, 6, 0xFFFFFFFFu, {5}},
  };
  std::vector<SCase> all = cases;
  // And seeded random ones: any width, paper and marks, stretches long enough for blocks.
  std::mt19937 rng(29);
  for (int i = 0; i < 24; ++i) {
    const int32_t w = int32_t(1 + rng() % 400);
    const bool alpha = rng() % 2;
    const int32_t h = int32_t(std::min<uint32_t>(10000, 2 + 3 * 65536 / (uint32_t(w) * (alpha ? 4 : 3) + 1)));
    std::vector<int32_t> marked;
    for (uint32_t k = rng() % 4; k > 0; --k) marked.push_back(int32_t(rng() % uint32_t(h)));
    const uint32_t paper = rng() % 3 == 0 ? 0u : uint32_t(rng());
    all.push_back({"random", w, h, alpha, int(rng() % 10), paper, marked});
  }
  for (const SCase& c : all) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " level " +
                 std::to_string(c.level));
    TMTC img(c.w, c.h);
    img.fillAll(c.paper);
    for (int32_t y : c.marked)
      for (int32_t x = 0; x < c.w; x += 3) *img.pixel(x, y) = sBGRA{uint8_t(x * 7), uint8_t(y), uint8_t(x ^ y), 200};
    std::vector<uint8_t> file;
    ASSERT_EQ(EncodePNG(c.alpha ? ImageToDib32(img, 96) : ImageToDib24(img, 96), false, c.level, file), IMG_OK);
    ASSERT_EQ(SavePNGImage(path, img, 96, c.alpha, c.level), IMG_OK);
    {
      std::ifstream in(path, std::ios::binary);
      EXPECT_EQ((std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}}), file);
    }

    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&pi, file.data(), file.size()));
    pi.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(pi));
    ASSERT_TRUE(png_image_finish_read(&pi, nullptr, px.data(), 0, nullptr)) << pi.message;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        sBGRA want = *img.pixel(x, y);
        if (!c.alpha) want.A = 255;
        const uint8_t* g = px.data() + (size_t(y) * c.w + x) * 4;
        ASSERT_EQ((std::array<uint8_t, 4>{g[0], g[1], g[2], g[3]}), (std::array<uint8_t, 4>{want.B, want.G, want.R, want.A}))
            << x << "," << y;
      }

    const std::vector<uint8_t> theirs = libpngOwnSearch(img, c.alpha, pelsPerMeterOfDpi(96), c.level);
    const size_t rowBytes = size_t(c.w) * (c.alpha ? 4 : 3);
    const std::vector<uint8_t> filters = rowFilters(file, rowBytes, size_t(c.h));
    ASSERT_EQ(filters.size(), size_t(c.h)) << "zlib refuses the stream";
    EXPECT_EQ(filters, rowFilters(theirs, rowBytes, size_t(c.h)));
    EXPECT_LE(file.size(), theirs.size() * 5 / 4 + 16 * (c.marked.size() + 1)) << "libpng's: " << theirs.size();
    if (c.level == 0) {
      EXPECT_EQ(file, theirs);  // nothing to search: stored as it comes
    }
  }
  std::remove(path.c_str());
}

// Pictures whose rows lie in lazily filled pages (read as their colour through views, not
// read at all where a band of rows is one colour), top-down and bottom-up, wherever
// colours change or marks fall against the bands the encoder asks about: libpng reads
// back every pixel, and without alpha the file is the one made from three-byte rows.
TEST(ImageFiles, PngOfLazilyFilledPictures) {
  struct SFill {
    int32_t y0, y1;
    uint32_t colour;
  };
  struct SCase {
    const char* name;
    std::vector<SFill> fills;
    std::vector<int32_t> marked;
  };
  const int32_t w = 256, h = 700;  // rows of 1 KB: bands of 256 rows
  const uint32_t a = 0xFFFFFFFFu, b = 0x80203060u;
  const std::vector<SCase> cases = {
      {"one colour", {{0, h, a}}, {}},
      {"a change at a band's edge", {{0, 256, a}, {256, h, b}}, {}},
      {"a change inside a band", {{0, 300, a}, {300, h, b}}, {}},
      {"the colour again after another", {{0, h, a}, {256, 512, b}, {512, h, a}}, {}},
      {"marks inside bands and on a band's first row", {{0, h, a}}, {100, 256, 699}},
  };
  const std::string path = zvtest::tempPath("lazy.png");
  for (const SCase& c : cases)
    for (const bool bottomUp : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bottomUp ? ", bottom-up" : ", top-down"));
      std::unique_ptr<TMTC> img = bottomUp ? std::make_unique<TTC>() : std::make_unique<TMTC>();
      img->setLazyFill(true);
      ASSERT_TRUE(img->Resize(w, h));
      for (const SFill& f : c.fills) img->fillRows(f.y0, f.y1, f.colour);
      for (int32_t y : c.marked) *img->pixel(3, y) = sBGRA{1, 2, 3, 255};
      for (const bool alpha : {false, true}) {
        ASSERT_EQ(SavePNGImage(path, *img, 96, alpha, 6), IMG_OK);
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        png_image pi{};
        pi.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&pi, file.data(), file.size()));
        pi.format = PNG_FORMAT_BGRA;
        std::vector<uint8_t> px(PNG_IMAGE_SIZE(pi));
        ASSERT_TRUE(png_image_finish_read(&pi, nullptr, px.data(), 0, nullptr)) << pi.message;
        for (int32_t y = 0; y < h; ++y) {
          sBGRA want = *img->pixel(0, y), want3 = *img->pixel(3, y);
          if (!alpha) want.A = want3.A = 255;
          const uint8_t* g = px.data() + size_t(y) * w * 4;
          ASSERT_EQ((std::array<uint8_t, 8>{g[0], g[1], g[2], g[3], g[12], g[13], g[14], g[15]}),
                    (std::array<uint8_t, 8>{want.B, want.G, want.R, want.A, want3.B, want3.G, want3.R, want3.A}))
              << "row " << y << (alpha ? " with alpha" : "");
        }
        if (!alpha) {
          std::vector<uint8_t> fromDib;
          ASSERT_EQ(EncodePNG(ImageToDib24(*img, 96), false, 6, fromDib), IMG_OK);
          EXPECT_EQ(file, fromDib);
        }
      }
    }
  std::remove(path.c_str());
}

// A chunk that claims more bytes than the file holds is a damaged file, refused before
// the decoder sizes a buffer by it (a 228-byte file asked for 1.9 GB).
TEST(ImageFiles, PngChunkLongerThanTheFileIsRefused) {
  const std::vector<uint8_t> head = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0,    0,    0,    9,    0,    0,    0,    7,    8, 3, 0, 0,  0,   0xED, 0x45, 0x97,
                                     0x52, 0x73, 0x73, 0x73, 0x73, 's',  's',  's',  's'};
  std::vector<uint8_t> file = head;
  file.resize(228, 's');
  SDib dib;
  EXPECT_EQ(DecodePNG(file.data(), file.size(), dib), IMG_DECODE_FAILED);
}

namespace {

std::unique_ptr<TMTC> testPicture(int32_t w, int32_t h) {
  auto pic = std::make_unique<TMTC>(w, h);
  TMTC& img = *pic;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      *img.pixel(x, y) = sBGRA::fromU32(uint32_t((x * 37 + y * 11) & 255) << 24 | uint32_t(x * 7 & 255) << 16 |
                                        uint32_t(y * 13 & 255) << 8 | uint32_t((x ^ y) * 5 & 255));
  return pic;
}

void expectSamePixels(const TMTC& a, const TMTC& b, const char* what) {
  ASSERT_EQ(a.width(), b.width()) << what;
  ASSERT_EQ(a.height(), b.height()) << what;
  for (int32_t y = 0; y < a.height(); ++y)
    ASSERT_EQ(std::memcmp(a.seek(0, y), b.seek(0, y), size_t(a.width()) * 4), 0) << what << " row " << y;
}

}  // namespace

// The decoders writing straight into a picture give what the bitmap route gives.
TEST(ImageFiles, DirectDecodingMatchesTheBitmapRoute) {
  const auto pic = testPicture(37, 23);
  const TMTC& img = *pic;
  for (bool interlaced : {false, true}) {
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodePNG(ImageToDib32(img, 300), interlaced, 6, png), IMG_OK);
    TMTC direct;
    SDecodedFacts facts;
    ASSERT_EQ(DecodePNGImage(png.data(), png.size(), direct, &facts), IMG_OK);
    EXPECT_EQ(facts.xPelsPerMeter, pelsPerMeterOfDpi(300));
    EXPECT_FALSE(facts.damaged);
    expectSamePixels(direct, img, interlaced ? "interlaced png" : "png");
  }
  for (const SJpegOptions& o : {SJpegOptions{0, 0, 0, 90}, SJpegOptions{1, 0, 0, 90}, SJpegOptions{0, 1, 0, 90}}) {
    std::vector<uint8_t> jpg;
    ASSERT_EQ(EncodeJPEG(ImageToDib24(img, 72), o, jpg), IMG_OK);
    SDib dib;
    bool damaged = true;
    ASSERT_EQ(DecodeJPEG(jpg.data(), jpg.size(), dib, &damaged), IMG_OK);
    EXPECT_FALSE(damaged);
    auto viaDib = DibToImage(dib);
    ASSERT_TRUE(viaDib);
    TMTC direct;
    ASSERT_EQ(DecodeJPEGImage(jpg.data(), jpg.size(), direct), IMG_OK);
    expectSamePixels(direct, *viaDib, o.progressive ? "progressive jpeg" : o.grayscale ? "grey jpeg" : "jpeg");
  }
  // A failed decode leaves no half-made picture behind.
  std::vector<uint8_t> png;
  ASSERT_EQ(EncodePNG(ImageToDib32(img, 72), false, 6, png), IMG_OK);
  png.resize(png.size() - 20);
  TMTC failed(4, 4);
  EXPECT_EQ(DecodePNGImage(png.data(), png.size(), failed), IMG_DECODE_FAILED);
  EXPECT_FALSE(failed.isEnable());
}

// A progressive file claiming a 10000 x 10000 picture in a few hundred bytes cannot
// hold even its first scan: refused before the library buffers every coefficient of
// the picture (677 MB and seconds for a 1.3 KB file). The same file at its own size,
// and a baseline file cut short, still open.
TEST(ImageFiles, ProgressiveFileFarShorterThanItsPictureIsRefused) {
  const auto pic = testPicture(16, 16);
  const TMTC& img = *pic;
  std::vector<uint8_t> jpg;
  ASSERT_EQ(EncodeJPEG(ImageToDib24(img, 72), SJpegOptions{1, 0, 0, 90}, jpg), IMG_OK);
  TMTC out;
  ASSERT_EQ(DecodeJPEGImage(jpg.data(), jpg.size(), out), IMG_OK);
  size_t sof = 2;
  while (sof + 9 < jpg.size() && !(jpg[sof] == 0xFF && jpg[sof + 1] == 0xC2)) ++sof;
  ASSERT_LT(sof + 9, jpg.size());
  for (size_t at : {sof + 5, sof + 7}) {
    jpg[at] = 10000 >> 8;
    jpg[at + 1] = 10000 & 255;
  }
  EXPECT_EQ(DecodeJPEGImage(jpg.data(), jpg.size(), out), IMG_DECODE_FAILED);
  SDib dib;
  EXPECT_EQ(DecodeJPEG(jpg.data(), jpg.size(), dib), IMG_DECODE_FAILED);

  std::vector<uint8_t> base;
  ASSERT_EQ(EncodeJPEG(ImageToDib24(*testPicture(64, 64), 72), SJpegOptions{0, 0, 0, 90}, base), IMG_OK);
  base.resize(base.size() / 2);
  SDecodedFacts facts;
  ASSERT_EQ(DecodeJPEGImage(base.data(), base.size(), out, &facts), IMG_OK);
  EXPECT_TRUE(facts.damaged);
  EXPECT_EQ(out.width(), 64);
}

// The file's name goes with the warning of a picture opened in part.
TEST(ImageFiles, DamagedPictureOpensWithAWarningNamingTheFile) {
  struct Catch : INotice {
    std::vector<std::string> seen;
    void showWarning(const std::string& t) override { seen.push_back(t); }
  } caught;
  std::vector<uint8_t> jpg;
  ASSERT_EQ(EncodeJPEG(ImageToDib24(*testPicture(64, 64), 72), SJpegOptions{0, 0, 0, 90}, jpg), IMG_OK);
  const std::string dir = ::testing::TempDir();
  const std::string whole = dir + "whole-pic.jpg", cut = dir + "cut-pic.jpg";
  for (const auto& [path, n] : {std::pair{whole, jpg.size()}, std::pair{cut, jpg.size() / 3}}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(jpg.data(), 1, n, f);
    std::fclose(f);
  }
  setNotice(&caught);
  auto a = LoadImageFile(whole);
  auto b = LoadImageFile(cut);
  setNotice(nullptr);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(caught.seen.size(), 1u);
  EXPECT_NE(caught.seen[0].find("cut-pic.jpg"), std::string::npos);
  EXPECT_EQ(caught.seen[0].find(dir), std::string::npos);
  std::remove(whole.c_str());
  std::remove(cut.c_str());
}

}  // namespace zvt_files_ImageFiles_test

namespace zvt_files_ImageFiles_test {

namespace {

std::vector<uint8_t> readWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TStatus decodeInto(bool png, const std::vector<uint8_t>& f, TMTC& out) {
  return png ? DecodePNGImage(f.data(), f.size(), out) : DecodeJPEGImage(f.data(), f.size(), out);
}

// The file whole, cut at several lengths, and with single bytes changed.
std::vector<std::vector<uint8_t>> spoiled(const std::vector<uint8_t>& f) {
  std::vector<std::vector<uint8_t>> out{f};
  for (size_t cut : {f.size() / 4, f.size() / 2, f.size() * 3 / 4, f.size() - 12, f.size() - 1})
    out.emplace_back(f.begin(), f.begin() + ptrdiff_t(cut));
  for (size_t at : {f.size() / 3, f.size() / 2, f.size() * 2 / 3, f.size() - 20}) {
    out.push_back(f);
    out.back()[at] ^= 0x5A;
  }
  return out;
}

}  // namespace

// The decoders write every byte of a picture they open, so the memory they are handed
// need not be cleared first: over old pixels (a picture of the same size kept, or a kept
// mapping handed back uncleared) every file, whole, cut short or damaged, opens as it
// does into cleared memory, or fails alike and leaves no picture.
TEST(ImageFiles, DecodingOverOldPixelsGivesWhatClearedMemoryGives) {
  constexpr uint32_t kOld = 0xA55AC33Cu;
  std::vector<std::pair<bool, std::vector<uint8_t>>> files;
  const std::filesystem::path seeds = std::filesystem::path(ZV_CORPUS_DIR) / ".." / ".." / "fuzz" / "seeds";
  for (const char* kind : {"png", "jpeg"})
    for (const auto& e : std::filesystem::directory_iterator(seeds / kind))
      files.emplace_back(kind[0] == 'p', readWhole(e.path()));
  ASSERT_GE(files.size(), 8u);
  const auto pic = testPicture(37, 23);
  for (bool interlaced : {false, true}) {
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodePNG(ImageToDib32(*pic, 72), interlaced, 6, png), IMG_OK);
    files.emplace_back(true, std::move(png));
  }
  for (const SJpegOptions& o : {SJpegOptions{0, 0, 0, 90}, SJpegOptions{1, 0, 0, 90}, SJpegOptions{0, 1, 0, 90}}) {
    std::vector<uint8_t> jpg;
    ASSERT_EQ(EncodeJPEG(ImageToDib24(*pic, 72), o, jpg), IMG_OK);
    files.emplace_back(false, std::move(jpg));
  }
  int opened = 0, failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [png, whole] = files[i];
    const auto variants = spoiled(whole);
    for (size_t v = 0; v < variants.size(); ++v) {
      SCOPED_TRACE(testing::Message() << "file " << i << " variant " << v);
      TMTC cleared;
      const TStatus want = decodeInto(png, variants[v], cleared);
      // Over old pixels of the decoded size (or of the whole file's, for a failure).
      TMTC over(cleared.isEnable() ? cleared.width() : 37, cleared.isEnable() ? cleared.height() : 23);
      ASSERT_TRUE(over.isEnable());
      over.fillAll(kOld);
      ASSERT_EQ(decodeInto(png, variants[v], over), want);
      if (want != IMG_OK) {
        EXPECT_FALSE(over.isEnable());
        ++failed;
        continue;
      }
      ++opened;
      expectSamePixels(over, cleared, "over old pixels");
    }
  }
  EXPECT_GT(opened, 20);
  EXPECT_GT(failed, 20);
}

TEST(ImageFiles, DecodingIntoAKeptMappingGivesWhatFreshMemoryGives) {
  const uint64_t threshold = pixmem::mapThreshold();
  pixmem::setMapThreshold(4096);
  // A picture that ends inside a page, over old pixels that fill that page: the bytes
  // past the picture read as zero again.
  constexpr int32_t kW = 641, kH = 479, kOldW = 640, kOldH = 480;
  const auto pic = testPicture(kW, kH);
  std::vector<std::pair<bool, std::vector<uint8_t>>> files;
  for (bool interlaced : {false, true}) {
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodePNG(ImageToDib32(*pic, 72), interlaced, 6, png), IMG_OK);
    files.emplace_back(true, std::move(png));
  }
  for (const SJpegOptions& o : {SJpegOptions{0, 0, 0, 90}, SJpegOptions{1, 0, 0, 90}}) {
    std::vector<uint8_t> jpg;
    ASSERT_EQ(EncodeJPEG(ImageToDib24(*pic, 72), o, jpg), IMG_OK);
    files.emplace_back(false, jpg);
    jpg.resize(jpg.size() / 2);  // opens, the rows past the cut flat
    files.emplace_back(false, std::move(jpg));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "file " << i);
    const auto& [png, f] = files[i];
    pixmem::releaseKeptMappings();
    TMTC fresh;
    ASSERT_EQ(decodeInto(png, f, fresh), IMG_OK);
    pixmem::releaseKeptMappings();
    const void* old = nullptr;
    {
      TMTC before(kOldW, kOldH);
      ASSERT_TRUE(before.isEnable());
      before.fillAll(0xA55AC33Cu);
      old = before.seek(0, 0);
    }
    TMTC reused;
    ASSERT_EQ(decodeInto(png, f, reused), IMG_OK);
    ASSERT_EQ(reused.seek(0, 0), old) << "the kept mapping was not the one handed back";
    expectSamePixels(reused, fresh, "kept mapping");
    const uint8_t* end = static_cast<const uint8_t*>(reused.seek(0, 0)) + reused.getImageDataBytes();
    const uint64_t pg = uint64_t(sysconf(_SC_PAGESIZE));
    const size_t tail = size_t((pg - reused.getImageDataBytes() % pg) % pg);
    ASSERT_GT(tail, 0u);
    EXPECT_EQ(std::count(end, end + tail, 0), ptrdiff_t(tail));
  }
  pixmem::releaseKeptMappings();
  pixmem::setMapThreshold(threshold);
}

}  // namespace zvt_files_ImageFiles_test
