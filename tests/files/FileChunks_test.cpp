// The record chunks of the document file on their own: block runs, selection
// masks and text layers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/BlockRuns.h"
#include "files/ImageFiles.h"
#include "files/MaskChunks.h"
#include "files/TextChunks.h"

namespace zvt_files_FileChunks_test {

using namespace zv;

namespace {

const uint8_t* bytes(TMemoryStream& m, int64_t at = 0) {
  return static_cast<const uint8_t*>(m.Memory()) + at;
}

// Tags of the chunks in a stream of plain chunks.
std::vector<uint32_t> tags(TMemoryStream& m, int64_t from) {
  std::vector<uint32_t> t;
  for (int64_t at = from; at + 8 <= m.getSize(); at += 8 + getLE32(bytes(m, at + 4)))
    t.push_back(getLE32(bytes(m, at)));
  return t;
}

}  // namespace

TEST(BlockRuns, RunsFollowTheCommittedState) {
  // 9 x 2 blocks: row 0 all committed but block 3, row 1 committed from block 4 on.
  CBlockVMTC img(9 * 32, 2 * 32);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 9; ++x)
      if ((y == 0 && x != 3) || (y == 1 && x >= 4))
        img.setPixel(x * 32 + 1, y * 32 + 2, 0xFF000000u | uint32_t(x));
  TMemoryStream m;
  ASSERT_EQ(WriteImageRuns(m, img), ST_OK);
  std::vector<uint32_t> counts, encs;
  for (int64_t at = 0; at < m.getSize(); at += 8 + getLE32(bytes(m, at + 4))) {
    encs.push_back(getLE32(bytes(m, at + 16)));
    counts.push_back(getLE32(bytes(m, at + 20)));
  }
  // 3 committed, 1 uniform, 5 + 0 committed across the row end ... the committed run
  // of row 0's end and row 1's start is broken by the uniform blocks 9..12.
  EXPECT_EQ(encs, (std::vector<uint32_t>{3, 2, 3, 2, 3}));
  EXPECT_EQ(counts, (std::vector<uint32_t>{3, 1, 5, 4, 5}));
  m.setPosition(0);
  CBlockVMTC back(9 * 32, 2 * 32);
  ASSERT_EQ(ReadImageRuns(m, back, img.RepeatSize()), ST_OK);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 9 * 32; ++x) ASSERT_EQ(back.getColor(x, y), img.getColor(x, y)) << x << "," << y;
}

TEST(BlockRuns, SeventeenCommittedBlocksMakeRunsOf16And1) {
  CBlockVMTC img(17 * 32, 32);
  for (int32_t x = 0; x < 17; ++x) img.setPixel(x * 32, 0, 0xFF0000FFu);
  TMemoryStream m;
  ASSERT_EQ(WriteImageRuns(m, img), ST_OK);
  EXPECT_EQ(getLE32(bytes(m, 20)), 16u);
  EXPECT_EQ(getLE32(bytes(m, 8 + getLE32(bytes(m, 4)) + 20)), 1u);
}

TEST(BlockRuns, BadRunsAreRefused) {
  // A store of 2 x 1 blocks of 64 pixels, or one tile of 256 pixels.
  CBlockVCH store(128, 64, 64, 0), large(128, 64, 256, 0);
  struct Case {
    uint32_t enc;
    int32_t count;
    uint32_t stored, raw, size, unit;
    TStatus want;
    int32_t tile = 64, repX = 2;  // the store's tile side; the run's blocks across
  } cases[] = {
      {2, 3, 0, 12, 44, 64, ST_MASK_BLOCK_ALLOC, 64, 3},         // the third block is off the grid
      {2, 5, 0, 20, 52, 64, ST_MASK_RUN_INCONSISTENT, 256, 5},  // the fifth block's square is outside the tile
      {0, 1, 0, 4, 36, 64, ST_MASK_RUN_ENCODING},
      {2, 0, 0, 0, 36, 64, ST_MASK_RUN_EMPTY},
      {2, 3, 0, 12, 44, 64, ST_MASK_RUN_INCONSISTENT},                   // more blocks than remain (2)
      {2, int32_t(0x40000001), 0, 4, 36, 64, ST_MASK_RUN_INCONSISTENT},  // count * 4 wraps 32 bits
      {3, 1, 0, 4096, 36, 64, ST_MASK_RUN_INCONSISTENT},                 // no stored bytes
      {3, 1, 8, 4095, 40, 64, ST_MASK_RUN_INCONSISTENT},                 // raw is not count blocks
      {2, 1, 0, 4, 36, 32, ST_MASK_BLOCK_SIZE},
  };
  for (const Case& c : cases) {
    TMemoryStream m;
    uint8_t h[40] = {};
    putLE32(h, kTagMaskRun);
    putLE32(h + 4, c.size);
    putLE32(h + 8, c.unit);
    putLE32(h + 12, c.unit);
    putLE32(h + 16, c.enc);
    putLE32(h + 20, uint32_t(c.count));
    putLE32(h + 24, c.stored);
    putLE32(h + 28, c.raw);
    m.WriteBuffer(h, 40);
    std::vector<uint8_t> data(c.size - 32, 0xFF);
    m.WriteBuffer(data.data(), int64_t(data.size()));
    m.setPosition(0);
    CBlockVCH& into = c.tile == 256 ? large : store;
    EXPECT_EQ(ReadChannelRuns(m, into, {c.repX, 1}), c.want) << c.enc << " " << c.count << " " << c.tile;
  }
}

// A mask store with tiles of four file blocks a side takes the runs block by block: every
// value of a mask of committed and uniform blocks (edge blocks cut short) reads back. (A
// colour store's tiles are at most 32 pixels, so its 128-pixel form cannot be made.)
TEST(BlockRuns, LargeTileMaskStoresReadTheRuns) {
  const int32_t W = 5 * 64 + 7, H = 3 * 64 + 5;
  CBlockVCH mask(W, H, 64, 0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      if (x / 64 != 1 && (x / 64 + y / 64) % 3 != 0) mask.setPixel(x, y, uint32_t(x * 3 + y) & 0xFF);
  TMemoryStream mm;
  ASSERT_EQ(WriteChannelRuns(mm, mask), ST_OK);
  mm.setPosition(0);
  CBlockVCH big(W, H, 256, 0);
  ASSERT_EQ(ReadChannelRuns(mm, big, mask.RepeatSize()), ST_OK);
  int bad = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) bad += (big.getColor(x, y) & 0xFF) != (mask.getColor(x, y) & 0xFF);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(big.getColor(100, 10) & 0xFF, 0u);
  EXPECT_EQ(big.getColor(300, 10) & 0xFF, (300u * 3 + 10) & 0xFF);
  // Other tile sizes are still refused.
  mm.setPosition(0);
  CBlockVCH odd(W, H, 128, 0);
  EXPECT_EQ(ReadChannelRuns(mm, odd, mask.RepeatSize()), ST_MASK_BLOCK_SIZE);
}

TEST(MaskChunks, MaskWithoutImageAndUniformMask) {
  CMaskData empty(0);
  empty.setCaption("ab");
  TMemoryStream m;
  ASSERT_EQ(WriteMaskChunks(m, {100, 80}, empty), ST_OK);
  EXPECT_EQ(m.getSize(), 80 + 8);  // "ab" and a whole zero character, padded to 8
  EXPECT_EQ(getLE16(bytes(m, 12)), 0);
  EXPECT_EQ(getLE16(bytes(m, 60)), 5);

  CMaskData full(1, 128, 128);
  sBox all{0, 0, 128, 128};
  full.Image()->fillArea(all, 255);
  full.Image()->shrinkMemory();
  const int64_t at = m.getSize();
  ASSERT_EQ(WriteMaskChunks(m, {100, 80}, full), ST_OK);
  const std::vector<uint32_t> t = tags(m, at);
  ASSERT_EQ(t.size(), 2u);
  const int64_t run = at + 8 + getLE32(bytes(m, at + 4));
  EXPECT_EQ(getLE32(bytes(m, run + 16)), 2u);
  EXPECT_EQ(getLE32(bytes(m, run + 20)), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes(m, run + 40)[4 * i], 255);

  CMaskMngr list(10);
  list.deleteAll();
  m.setPosition(8);
  ASSERT_EQ(ReadMaskChunk(m, &list, getLE32(bytes(m, 4)), true), ST_OK);
  m.setPosition(at + 8);
  ASSERT_EQ(ReadMaskChunk(m, &list, getLE32(bytes(m, at + 4)), true), ST_OK);
  ASSERT_EQ(list.getMaskCount(), 2);
  EXPECT_FALSE(list.getMask(0)->hasMask());
  EXPECT_EQ(list.getMask(0)->Caption(), "ab");
  EXPECT_EQ(list.getMask(1)->getMaskValue(127, 127), 255);
}

TEST(TextChunks, LengthsNamesAndVersions) {
  STextLayerChunk t;
  for (int i = 0; i < 3; ++i) t.chars.push_back(STextCharRecord{});
  EXPECT_EQ(TextChunksLength(t), 726u);
  uint64_t clip = 0;
  TMemoryStream q;
  ASSERT_EQ(WriteTextForClipboard(q, t, &clip), ST_OK);
  EXPECT_EQ(clip, 48u + 702u);
  EXPECT_EQ(q.getSize(), 0);

  t.chars[0].faceName = std::string(130, 'f');
  t.chars[1].outline.assign(48, 7);
  TMemoryStream m;
  ASSERT_EQ(WriteTextChunks(m, t), ST_OK);
  EXPECT_EQ(m.getSize(), 48 + 726 + 48);
  EXPECT_EQ(bytes(m, 48)[10], 124);
  m.setPosition(0);
  STextLayerChunk back;
  ASSERT_EQ(ReadTextChunks(m, back), ST_OK);
  EXPECT_EQ(back.chars[0].faceName, std::string(124, 'f'));
  EXPECT_EQ(back.chars[1].outline.size(), 48u);

  // Every field of a character comes back as written: a field read from another
  // offset than the writer's gives one field's value to another.
  STextLayerChunk full;
  STextCharRecord c;
  c.character = 0x6587;
  c.faceName = "Face";
  c.charSet = 0x0186;
  c.pointSize = 0x0123;
  for (size_t i = 0; i < c.textMetrics.size(); ++i) c.textMetrics[i] = uint8_t(0x40 + i);
  for (size_t i = 0; i < c.glyphMetrics.size(); ++i) c.glyphMetrics[i] = uint8_t(0xA0 + i);
  c.kerning = -7;
  c.leading = 0x1234567;
  c.flags = 0x89ABCDEFu;
  c.colour = 0xFF102030u;
  c.outline.assign(32, 0x5A);
  full.chars = {c, c};
  full.chars[1].kerning = 70000;
  TMemoryStream w;
  ASSERT_EQ(WriteTextChunks(w, full), ST_OK);
  w.setPosition(0);
  STextLayerChunk read;
  ASSERT_EQ(ReadTextChunks(w, read), ST_OK);
  ASSERT_EQ(read.chars.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const STextCharRecord& a = full.chars[i];
    const STextCharRecord& b = read.chars[i];
    EXPECT_EQ(b.character, a.character);
    EXPECT_EQ(b.faceName, a.faceName);
    EXPECT_EQ(b.charSet, a.charSet);
    EXPECT_EQ(b.pointSize, a.pointSize);
    EXPECT_EQ(b.textMetrics, a.textMetrics);
    EXPECT_EQ(b.glyphMetrics, a.glyphMetrics);
    EXPECT_EQ(b.kerning, a.kerning);
    EXPECT_EQ(b.leading, a.leading);
    EXPECT_EQ(b.flags, a.flags);
    EXPECT_EQ(b.colour, a.colour);
    EXPECT_EQ(b.outline, a.outline);
  }

  // A version-0 record keeps kerning and leading unsigned in 16 bits, and the fields
  // after them two bytes further on than version 1 has them.
  TMemoryStream v0;
  uint8_t head[48] = {};
  putLE32(head, kTagTextChunk);
  putLE32(head + 4, 40);
  putLE32(head + 32, 1);
  v0.WriteBuffer(head, 48);
  uint8_t rec[240] = {};
  putLE32(rec, kTagCharRecord);
  putLE32(rec + 4, 232);
  putLE16(rec + 8, 0x3042);
  rec[10] = 3;
  std::memcpy(rec + 11, "Min", 3);
  putLE16(rec + 137, 12);
  putLE16(rec + 219, 65535);
  putLE16(rec + 221, 7);
  putLE32(rec + 225, kCharBold);
  putLE32(rec + 229, 0x11223344u);
  putLE16(rec + 233, 16);
  v0.WriteBuffer(rec, 240);
  const std::vector<uint8_t> curve(16, 5);
  v0.WriteBuffer(curve.data(), 16);
  v0.setPosition(0);
  ASSERT_EQ(ReadTextChunks(v0, back), ST_OK);
  const STextCharRecord& c0 = back.chars.at(0);
  EXPECT_EQ(c0.character, u'\u3042');
  EXPECT_EQ(c0.faceName, "Min");
  EXPECT_EQ(c0.pointSize, 12);
  EXPECT_EQ(c0.kerning, 65535);
  EXPECT_EQ(c0.leading, 7);
  EXPECT_EQ(c0.flags, kCharBold);
  EXPECT_EQ(c0.colour, 0x11223344u);
  EXPECT_EQ(c0.outline, curve);
  EXPECT_EQ(v0.getPosition(), 48 + 240 + 16);

  // A newer text is skipped whole.
  TMemoryStream v2;
  putLE32(head + 40, 2);
  putLE32(head + 44, 1000);
  v2.WriteBuffer(head, 48);
  std::vector<uint8_t> rest(1000);
  v2.WriteBuffer(rest.data(), 1000);
  v2.setPosition(0);
  ASSERT_EQ(ReadTextChunks(v2, back), ST_OK);
  EXPECT_EQ(v2.getPosition(), 1048);
  EXPECT_TRUE(back.chars.empty());
}

TEST(BlockRuns, LH5RunsAreRead) {
  // The older files' compressed runs: LH5 instead of zlib.
  std::vector<uint8_t> raw(4096);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7 / 64);
  std::vector<uint8_t> packed;
  const uint32_t n = lh5EncodeToMemory(raw.data(), uint32_t(raw.size()), packed);
  ASSERT_GT(n, 0u);
  const uint32_t pad = (4 - n % 4) % 4;
  uint8_t h[40] = {};
  putLE32(h, kTagMaskRun);
  putLE32(h + 4, 32 + n + pad);
  putLE32(h + 8, 64);
  putLE32(h + 12, 64);
  putLE32(h + 16, kRunLH5);
  putLE32(h + 20, 1);
  putLE32(h + 24, n);
  putLE32(h + 28, 4096);
  TMemoryStream m;
  m.WriteBuffer(h, 40);
  m.WriteBuffer(packed.data(), n);
  m.WriteBuffer("\0\0\0", pad);
  m.setPosition(0);
  CBlockVCH store(64, 64, 64, 0);
  ASSERT_EQ(ReadChannelRuns(m, store, store.RepeatSize()), ST_OK);
  EXPECT_EQ(m.getPosition(), m.getSize());
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      ASSERT_EQ(store.getColor(x, y), raw[size_t(y * 64 + x)]) << x << "," << y;
}

}  // namespace zvt_files_FileChunks_test
