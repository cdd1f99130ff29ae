#include "files/ChunkUtil.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "platform/CodePage.h"

namespace zvt_files_ChunkUtil_test {

using namespace zv;

namespace {

// A memory stream that refuses to store more than `budget` further bytes.
struct BudgetStream : TMemoryStream {
  int64_t budget = INT64_MAX;
  int64_t Write(const void* b, int64_t n) override {
    const int64_t k = std::min(n, budget);
    budget -= k;
    return TMemoryStream::Write(b, k);
  }
};

std::vector<uint8_t> bytesOf(TMemoryStream& m) {
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return std::vector<uint8_t>(p, p + m.getSize());
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string tempDir() {
  char tmpl[] = "/tmp/zvchunkXXXXXX";
  return mkdtemp(tmpl);
}

int filesIn(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

}  // namespace

TEST(Chunks, TitleAreasHoldAtLeastOneZeroCharacter) {
  struct Case {
    std::u16string text;
    std::vector<uint8_t> bytes;
  } cases[] = {{u"", {0, 0, 0, 0}}, {u"A", {'A', 0, 0, 0}}, {u"AB", {'A', 0, 'B', 0, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    TMemoryStream m;
    ASSERT_EQ(WriteWideTitle(m, c.text), ST_OK);
    EXPECT_EQ(bytesOf(m), c.bytes);
  }
}

TEST(Chunks, TagAndSizeChecks) {
  uint8_t rec[8];
  putLE32(rec, chunkTag("ZEVP"));
  putLE32(rec + 4, 48);
  EXPECT_EQ(CheckChunkTag(rec, chunkTag("ZEVP")), ST_OK);
  EXPECT_EQ(CheckChunkTagSize(rec, chunkTag("ZEVP"), 48), ST_OK);
  EXPECT_EQ(CheckChunkTagSize(rec, chunkTag("ZEVP"), 40), ST_WRONG_SIZE);
  EXPECT_EQ(CheckChunkTagSize(rec, chunkTag("ZBEV"), 40), ST_WRONG_TAG);
  EXPECT_EQ(rec[0], 'Z');
  EXPECT_EQ(rec[3], 'P');
}

TEST(Chunks, StringReaders) {
  TMemoryStream m;
  const uint8_t data[] = {'h', 0, 'i', 0, 'x'};
  m.Write(data, 5);
  m.setPosition(0);
  std::u16string w;
  ASSERT_EQ(ReadWideString(m, 5, w), ST_OK);
  EXPECT_EQ(w, u"hix");  // the odd byte is the low half of the last unit
  m.setPosition(3);
  EXPECT_EQ(ReadWideString(m, 4, w), ST_READ_FAILED);
  EXPECT_EQ(w, u"hix");
  m.setPosition(0);
  std::string a;
  ASSERT_EQ(ReadAnsiString(m, 5, a), ST_OK);
  EXPECT_EQ(a, "h");
  // A count beyond the stream is a short read, with nothing allocated for it.
  m.setPosition(0);
  EXPECT_EQ(ReadAnsiString(m, 0xFFFFFFF0u, a), ST_READ_FAILED);
  EXPECT_EQ(ReadWideString(m, 0xFFFFFFF0u, w), ST_READ_FAILED);
}

// Texts of older files are in the legacy 8-bit code page; iconv's tables are the oracle
// (the bytes below are the code pages' published encodings of the characters).
TEST(Chunks, AnsiStringsComeFromTheLegacyCodePage) {
  struct Restore {
    ~Restore() { setLegacyCodePage(""); }
  } restore;
  struct Case {
    const char* page;
    std::string bytes, utf8;
  } cases[] = {
      {"WINDOWS-1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},  // e acute, euro sign
      {"CP932", "\x82\xA0\x8A\xBF", "\xE3\x81\x82\xE6\xBC\xA2"},     // hiragana a, kanji
      {"CP936", "\xD6\xD0", "\xE4\xB8\xAD"},                         // zhong
      {"CP932", "ok\x82", "ok\xEF\xBF\xBD"},                         // a cut-off pair
  };
  for (const Case& c : cases) {
    setLegacyCodePage(c.page);
    TMemoryStream m;
    m.Write(c.bytes.data(), int64_t(c.bytes.size()));
    m.setPosition(0);
    std::string got;
    ASSERT_EQ(ReadAnsiString(m, uint32_t(c.bytes.size()), got), ST_OK);
    EXPECT_EQ(got, c.utf8) << c.page;
  }
}

TEST(Chunks, SkipByTheSizeField) {
  TMemoryStream m;
  std::vector<uint8_t> file(8 + 12, 0);
  m.Write(file.data(), int64_t(file.size()));
  EXPECT_EQ(SkipChunk(m, 0, 12), ST_OK);
  EXPECT_EQ(m.getPosition(), 20);
  EXPECT_EQ(SkipChunk(m, 0, 13), ST_CHUNK_BEYOND_END);
  // A size that would wrap around in 32 bits still lies beyond the end.
  EXPECT_EQ(SkipChunk(m, 12, 0xFFFFFFFCu), ST_CHUNK_BEYOND_END);
}

TEST(Chunks, GuardedWriteCutsAFailedChunkOff) {
  for (int64_t budget = 0; budget <= 12; ++budget) {
    BudgetStream m;
    const uint8_t before[6] = {1, 2, 3, 4, 5, 6};
    m.Write(before, 6);
    m.budget = budget;
    const TStatus st = GuardedChunkWrite(m, [](TStream& s) -> TStatus {
      uint8_t head[8];
      putLE32(head, chunkTag("ZTST"));
      putLE32(head + 4, 4);
      if (s.WriteBuffer(head, 8) != ST_OK) return ST_WRITE_FAILED;
      const uint8_t body[2] = {9, 9};
      if (s.WriteBuffer(body, 2) != ST_OK) return ST_WRITE_FAILED;
      return WritePadding(s, 2);
    });
    if (budget >= 12) {
      EXPECT_EQ(st, ST_OK);
      EXPECT_EQ(m.getSize(), 18);
    } else {
      EXPECT_EQ(st, ST_WRITE_FAILED) << budget;
      EXPECT_EQ(m.getSize(), 6) << budget;  // even when only the last padding byte failed
      EXPECT_EQ(m.getPosition(), 6);
    }
  }
  TMemoryStream m;
  EXPECT_EQ(GuardedChunkWrite(m,
                              [](TStream& s) -> TStatus {
                                s.WriteBuffer("abc", 3);
                                throw std::runtime_error("boom");
                              }),
            ST_EXCEPTION);
  EXPECT_EQ(m.getSize(), 0);
  // Every exception is code 3, lack of memory too: 1 is the code of a failed allocation
  // that a writer reports itself.
  EXPECT_EQ(GuardedChunkWrite(m, [](TStream&) -> TStatus { throw std::bad_alloc(); }), ST_EXCEPTION);
  // No shared code is reused with a meaning of its own elsewhere.
  EXPECT_NE(ST_FAILED, ST_INNER_CHUNK_SKIPPED);
}

TEST(Chunks, DeferredHeadCountsPayloadAndPadding) {
  TMemoryStream m;
  m.Write("xy", 2);  // chunks need not start at a multiple of 4
  std::vector<uint8_t> head(8, 0);
  putLE32(head.data(), chunkTag("ZTST"));
  ASSERT_EQ(WriteDeferredChunk(
                m, head, [](TStream& s) { return s.WriteBuffer("12345", 5); },
                [](std::vector<uint8_t>& h, uint32_t stored, uint32_t pad) {
                  putLE32(h.data() + 4, stored + pad);
                }),
            ST_OK);
  // head at 2..9, payload 10..14, padding to 16.
  auto b = bytesOf(m);
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(getLE32(&b[6]), 6u);
  EXPECT_EQ(m.getPosition(), 16);
}

TEST(Chunks, FailedSaveKeepsTheOldFile) {
  const std::string dir = tempDir();
  const std::string path = dir + "/doc.ze6";
  ASSERT_EQ(SaveFileSafely(path, [](TStream& s) { return s.WriteBuffer("old!", 4); }), ST_OK);
  EXPECT_EQ(slurp(path), "old!");
  EXPECT_EQ(SaveFileSafely(path,
                           [](TStream& s) {
                             s.WriteBuffer("new data that fails", 19);
                             return ST_WRITE_FAILED;
                           }),
            ST_WRITE_FAILED);
  EXPECT_EQ(slurp(path), "old!");
  EXPECT_EQ(filesIn(dir), 1);  // no temporary file left behind
  ASSERT_EQ(SaveFileSafely(path, [](TStream& s) { return s.WriteBuffer("new", 3); }), ST_OK);
  EXPECT_EQ(slurp(path), "new");
  EXPECT_EQ(filesIn(dir), 1);
  EXPECT_EQ(SaveFileSafely(dir + "/missing/x.ze6", [](TStream&) { return ST_OK; }), ST_FILE_NOT_CREATED);
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace zvt_files_ChunkUtil_test
