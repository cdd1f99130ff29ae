// The image chunk: its byte permutation, the thumbnail size, writing and reading a
// chunk, and the search for the thumbnail behind a document header.
#include "files/ImageChunk.h"
#include "ZvTest.h"
#include "pixels/lh5.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>

namespace zvt_files_ImageChunk_test {

using namespace zv;

TEST(ImageChunk, PermutationOfTheThumbnailParameters) {
  std::vector<uint8_t> b(8);
  std::iota(b.begin(), b.end(), 0);
  PermuteBuffer(b.data(), b.size(), 4, 56, 3, true);
  EXPECT_EQ(b, (std::vector<uint8_t>{196, 2, 1, 0, 192, 6, 5, 4}));
  PermuteBuffer(b.data(), b.size(), 4, 56, 3, false);
  EXPECT_EQ(b, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ImageChunk, GroupsStartAfreshInEveryPiece) {
  // 16384 = 3 * 5461 + 1: the piece's last byte stays, the next piece starts its groups at its own start.
  std::vector<uint8_t> b(kPermutePiece + 3);
  std::iota(b.begin(), b.end(), 0);
  std::vector<uint8_t> orig = b;
  PermuteBuffer(b.data(), b.size(), 3, 0, 0, true);
  EXPECT_EQ(b[0], orig[2]);
  EXPECT_EQ(b[kPermutePiece - 1], orig[kPermutePiece - 1]);
  EXPECT_EQ(b[kPermutePiece], orig[kPermutePiece + 2]);
  EXPECT_EQ(b[kPermutePiece + 2], orig[kPermutePiece]);
  PermuteBuffer(b.data(), b.size(), 3, 96, 2, false);
  PermuteBuffer(b.data(), b.size(), 3, 96, 2, true);
  PermuteBuffer(b.data(), b.size(), 3, 0, 0, false);
  EXPECT_EQ(b, orig);
}

TEST(ImageChunk, ThumbnailSizes) {
  EXPECT_EQ(thumbnailSize({1000, 250}), (sSize{256, 64}));
  EXPECT_EQ(thumbnailSize({3, 2000}), (sSize{1, 256}));
  EXPECT_EQ(thumbnailSize({500, 500}), (sSize{256, 256}));
  EXPECT_EQ(thumbnailSize({10000, 1}), (sSize{256, 1}));
}

TEST(ImageChunk, WritesAndReadsBothKinds) {
  TMTC img(37, 21);
  std::mt19937 rnd(3);
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 37; ++x) *img.pixel(x, y) = sBGRA::fromU32(rnd());
  for (bool permuted : {false, true}) {
    TMemoryStream m;
    m.WriteBuffer("pad", 3);  // the padding follows the stream position
    ASSERT_EQ(WriteImageChunkKind(m, {740, 420}, img, permuted), ST_OK);
    EXPECT_EQ(m.getSize() % 4, 0);
    const auto* b = static_cast<const uint8_t*>(m.Memory()) + 3;
    EXPECT_EQ(getLE32(b), kTagImageChunk);
    EXPECT_EQ(b[8], permuted ? 2 : 1);
    EXPECT_EQ(getLE32(b + 4), m.getSize() - 3 - 8);
    m.setPosition(3);
    std::unique_ptr<TMTC> back;
    ASSERT_EQ(ReadImageChunk(m, back), ST_OK);
    EXPECT_EQ(m.getPosition(), m.getSize());
    ASSERT_EQ(back->m_dwWidth, 37);
    for (int32_t y = 0; y < 21; ++y) ASSERT_EQ(std::memcmp(back->seek(0, y), img.seek(0, y), 37 * 4), 0) << y;
  }
}

TEST(ImageChunk, KindThreeIsRefusedBothWays) {
  SImageDesc d;
  d.kind = 3;
  uint8_t px[4] = {};
  TMemoryStream m;
  EXPECT_EQ(WriteThumbnailChunk(m, d, px), ST_WRONG_IMAGE_KIND);
  EXPECT_EQ(m.getSize(), 0);
  uint8_t chunk[48] = {};
  putLE32(chunk, kTagImageChunk);
  putLE32(chunk + 4, 40);
  chunk[8] = 3;
  m.WriteBuffer(chunk, 48);
  m.setPosition(0);
  std::unique_ptr<TMTC> img;
  EXPECT_EQ(ReadImageChunk(m, img), ST_WRONG_IMAGE_KIND);
}

TEST(ImageChunk, UntrustedSizesAreChecked) {
  struct Case {
    uint32_t size, stored, raw;
    int32_t w, h;
    TStatus want;
  } cases[] = {
      {40, 1, 4, 1, 1, ST_WRONG_SIZE},                 // stored beyond the chunk
      {44, 4, 0xFFFFFFF0u, 1, 1, ST_WRONG_SIZE},       // raw beyond the image
      {44, 4, 4, 20000, 1, ST_WRONG_SIZE},             // an image beyond the largest picture
      {0xFFFFFFF8u, 4, 4, 1, 1, ST_CHUNK_BEYOND_END},  // a chunk past the stream
  };
  for (const Case& c : cases) {
    uint8_t chunk[52] = {};
    putLE32(chunk, kTagImageChunk);
    putLE32(chunk + 4, c.size);
    chunk[8] = 1;
    putLE32(chunk + 24, uint32_t(c.w));
    putLE32(chunk + 28, uint32_t(c.h));
    putLE32(chunk + 32, c.stored);
    putLE32(chunk + 36, c.raw);
    TMemoryStream m;
    m.WriteBuffer(chunk, sizeof chunk);
    m.setPosition(0);
    std::unique_ptr<TMTC> img;
    EXPECT_EQ(ReadImageChunk(m, img), c.want) << c.size << " " << c.raw;
  }
}

TEST(ImageChunk, FindThumbnailSkipsOtherChunks) {
  TMemoryStream m;
  uint8_t other[12] = {'A', 'B', 'C', 'D', 4, 0, 0, 0, 1, 2, 3, 4};
  m.WriteBuffer(other, sizeof other);
  std::unique_ptr<TMTC> img;
  m.setPosition(0);
  EXPECT_EQ(FindThumbnailChunk(m, img), ST_OK);  // none: no image, no error
  EXPECT_EQ(img, nullptr);
  TMTC t(4, 2);
  t.fillAll(0xFF00FF00);
  m.setPosition(m.getSize());
  ASSERT_EQ(WriteImageChunkKind(m, {8, 4}, t, true), ST_OK);
  m.setPosition(0);
  ASSERT_EQ(FindThumbnailChunk(m, img), ST_OK);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->getColor(3, 1), 0xFF00FF00u);
}

namespace {

// A kind-1 chunk around the given stored bytes, stating its own sides and raw size.
void craftedChunk(TMemoryStream& m, const std::vector<uint8_t>& stored, int32_t w, int32_t h, uint32_t raw) {
  std::vector<uint8_t> chunk(48 + stored.size(), 0);
  putLE32(chunk.data(), kTagImageChunk);
  putLE32(chunk.data() + 4, uint32_t(40 + stored.size()));
  chunk[8] = 1;
  putLE32(chunk.data() + 24, uint32_t(w));
  putLE32(chunk.data() + 28, uint32_t(h));
  putLE32(chunk.data() + 32, uint32_t(stored.size()));
  putLE32(chunk.data() + 36, raw);
  std::copy(stored.begin(), stored.end(), chunk.begin() + 48);
  m.WriteBuffer(chunk.data(), chunk.size());
  m.setPosition(0);
}

// Reads the crafted chunk with at most 300 MB of address space and exits with the status.
[[noreturn, maybe_unused]] void readUnderLimit(const std::vector<uint8_t>& stored) {
  rlimit lim{300u << 20, 300u << 20};
  setrlimit(RLIMIT_AS, &lim);
  TMemoryStream m;
  craftedChunk(m, stored, 10000, 10000, 400000000u);
  SImageDesc d;
  std::vector<uint8_t> raw;
  uint32_t len = 0;
  std::_Exit(ReadImageChunkData(m, d, raw, len));
}

}  // namespace

TEST(ImageChunk, AShortStreamClaimingAHugeImageIsRefusedBeforeItsBufferIsMade) {
  // 400 bytes of pixels, compressed, in a chunk that says 10000 x 10000 (400 MB).
  std::vector<uint8_t> px(400, 7), enc;
  TLh5Encoder e;
  const int64_t n = e.encode(px.data(), px.size(), enc);
  ASSERT_GT(n, 0);
  enc.resize(size_t(n));
  {
    TMemoryStream m;
    craftedChunk(m, enc, 10, 10, 400);  // the honest chunk loads
    std::unique_ptr<TMTC> img;
    ASSERT_EQ(ReadImageChunk(m, img), ST_OK);
    EXPECT_EQ(img->pixel(9, 9)->B, 7);
  }
  // With 300 MB of address space the claimed buffer cannot even be made: the reader
  // must refuse the chunk for what its stored bytes hold, not run out of memory.
  // (Address-space limits do not mix with the sanitizers' shadow memory.)
  if (!zvtest::sanitized()) {
    EXPECT_EXIT(readUnderLimit(enc), ::testing::ExitedWithCode(ST_WRONG_SIZE), "");
  }
  TMemoryStream m;
  craftedChunk(m, enc, 10000, 10000, 400000000u);
  std::unique_ptr<TMTC> img;
  EXPECT_EQ(ReadImageChunk(m, img), ST_WRONG_SIZE);
  EXPECT_EQ(img, nullptr);
}

TEST(ImageChunk, AStreamThatStopsDecodingEarlyKeepsWhatDecoded) {
  // A 64 x 64 picture whose stored bytes lost their second half: the chunk still loads,
  // with the rows the first half holds as they were written.
  TMTC img(64, 64);
  std::mt19937 rnd(9);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) *img.pixel(x, y) = sBGRA::fromU32(rnd() & 0xFF0F0F0Fu);
  std::vector<uint8_t> px(img.getImageDataBytes()), enc;
  for (int32_t y = 0; y < 64; ++y) std::memcpy(px.data() + y * 256, img.seek(0, y), 256);
  TLh5Encoder e;
  const int64_t n = e.encode(px.data(), px.size(), enc);
  ASSERT_GT(n, 100);
  enc.resize(size_t(n) / 2);
  TMemoryStream m;
  craftedChunk(m, enc, 64, 64, uint32_t(px.size()));
  std::unique_ptr<TMTC> back;
  ASSERT_EQ(ReadImageChunk(m, back), ST_OK);
  ASSERT_NE(back, nullptr);
  for (int32_t y = 0; y < 16; ++y) ASSERT_EQ(std::memcmp(back->seek(0, y), img.seek(0, y), 256), 0) << y;
  EXPECT_NE(std::memcmp(back->seek(0, 63), img.seek(0, 63), 256), 0);
}

TEST(ImageChunk, ALargeImageReadsBackWhole) {
  TMTC img(1200, 700);  // 3.4 MB raw: decoded in growing steps
  std::mt19937 rnd(5);
  for (int32_t y = 0; y < 700; ++y)
    for (int32_t x = 0; x < 1200; ++x) *img.pixel(x, y) = sBGRA::fromU32(rnd() & 0xFF0F0F0Fu);
  TMemoryStream m;
  ASSERT_EQ(WriteImageChunkKind(m, {1200, 700}, img, true), ST_OK);
  m.setPosition(0);
  std::unique_ptr<TMTC> back;
  ASSERT_EQ(ReadImageChunk(m, back), ST_OK);
  for (int32_t y = 0; y < 700; ++y) ASSERT_EQ(std::memcmp(back->seek(0, y), img.seek(0, y), 1200 * 4), 0) << y;
}

}  // namespace zvt_files_ImageChunk_test
