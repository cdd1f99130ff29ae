#include "pixels/vclUtil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "pixels/exUtils.h"

namespace zvt_pixels_vclUtil_test {

namespace {

using namespace zv;
namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zv_vclutil_XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(FixedMemStream, ReadsGivenBytesThenReportsEndAndDetachLeavesMemoryToOwner) {
  std::array<uint8_t, 10> mem{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  {
    CFixedMemStream s(mem.data(), 10);
    EXPECT_EQ(s.getSize(), 10);
    uint8_t buf[16] = {};
    EXPECT_EQ(s.Read(buf, 16), 10);  // a short read reports what was there
    EXPECT_EQ(std::memcmp(buf, mem.data(), 10), 0);
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_EQ(s.ReadBuffer(buf, 1), ST_READ_FAILED);

    EXPECT_EQ(s.Detach(), mem.data());
    EXPECT_EQ(s.getSize(), 0);
    EXPECT_EQ(s.Memory(), nullptr);
    EXPECT_EQ(s.Write(buf, 1), 0);
  }
  EXPECT_EQ(mem[9], 9);  // neither the stream nor its end touched the owner's bytes
}

TEST(FixedMemStream, WritesInPlaceAndRefusesToGrow) {
  std::array<uint8_t, 12> mem{};
  mem.fill(0xEE);
  CFixedMemStream s(mem.data(), 8);
  const uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(s.WriteBuffer(abc, 3), ST_OK);
  EXPECT_EQ(mem[0], 'a');
  EXPECT_EQ(mem[2], 'c');

  // Runs past the given length: refused whole, the caller's bytes stay as they were.
  ASSERT_TRUE(s.setPosition(6));
  EXPECT_EQ(s.Write(abc, 3), 0);
  EXPECT_EQ(s.WriteBuffer(abc, 3), ST_WRITE_FAILED);
  EXPECT_EQ(mem[6], 0xEE);
  EXPECT_EQ(mem[8], 0xEE);  // beyond the stream: untouched
  EXPECT_FALSE(s.SetSize(100));
  EXPECT_EQ(s.getSize(), 8);
  // A write that fits exactly is fine.
  EXPECT_EQ(s.Write(abc, 2), 2);
  EXPECT_EQ(mem[7], 'b');
}

TEST(MemoryStream, SeekBeyondEndReadsNothingAndWriteThereZeroFillsTheGap) {
  TMemoryStream s;
  EXPECT_EQ(s.Seek(-1, soBeginning), -1);
  EXPECT_EQ(s.SeekTo(-5), ST_SEEK_FAILED);
  EXPECT_EQ(s.Seek(100, soBeginning), 100);
  uint8_t b = 0;
  EXPECT_EQ(s.Read(&b, 1), 0);
  EXPECT_EQ(s.getSize(), 0);

  const uint8_t x = 0x5A;
  ASSERT_EQ(s.Write(&x, 1), 1);
  EXPECT_EQ(s.getSize(), 101);
  const auto* m = static_cast<const uint8_t*>(s.Memory());
  for (int i = 0; i < 100; ++i) ASSERT_EQ(m[i], 0) << i;
  EXPECT_EQ(m[100], 0x5A);

  // Cutting back moves a position that lay beyond the new end.
  EXPECT_TRUE(s.SetSize(50));
  EXPECT_EQ(s.getPosition(), 50);
  EXPECT_EQ(s.Seek(-10, soEnd), 40);
  EXPECT_EQ(s.Seek(-41, soCurrent), -1);
  EXPECT_EQ(s.getPosition(), 40);  // a refused seek leaves the position
}

TEST(MemoryStream, ManySmallWritesKeepEveryByte) {
  TMemoryStream s;
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(s.WriteBuffer(&i, 4), ST_OK);
  ASSERT_EQ(s.SeekTo(0), ST_OK);
  for (uint32_t i = 0; i < 5000; ++i) {
    uint32_t v = 0;
    ASSERT_EQ(s.ReadBuffer(&v, 4), ST_OK);
    ASSERT_EQ(v, i);
  }
}

TEST(FileStream, MissingFilesAndFoldersGiveNullWithTheirCodes) {
  TempDir dir;
  TStatus why = -1;
  EXPECT_EQ(safeCreateFileStream(dir.file("none.bin"), fmOpenRead, &why), nullptr);
  EXPECT_EQ(why, ST_FILE_NOT_FOUND);
  EXPECT_EQ(safeCreateFileStream(dir.file("no/such/folder.bin"), fmCreate, &why), nullptr);
  EXPECT_EQ(why, ST_FILE_NOT_OPEN);
  EXPECT_EQ(safeCreateFileStream(dir.file(""), fmOpenRead, &why), nullptr);  // the folder itself
  EXPECT_EQ(why, ST_FILE_NOT_OPEN);
  EXPECT_EQ(safeCreateFileStream(dir.file("none.bin"), fmOpenRead), nullptr);  // status is optional
}

TEST(FileStream, RoundTripShortReadSeekBeyondEndAndCutBack) {
  TempDir dir;
  const std::string path = dir.file("a.bin");
  TStatus why = -1;
  {
    auto f = safeCreateFileStream(path, fmCreate | fmShareExclusive, &why);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(why, ST_OK);
    EXPECT_EQ(f->Write("hello", 5), 5);
    // Beyond the end: the gap reads back as zeros once something is written there.
    EXPECT_EQ(f->Seek(3, soEnd), 8);
    EXPECT_EQ(f->WriteBuffer("!", 1), ST_OK);
    EXPECT_EQ(f->getSize(), 9);
    // A failed chunk is cut back to where it began.
    EXPECT_EQ(f->WriteBuffer("chunk", 5), ST_OK);
    EXPECT_TRUE(f->SetSize(9));
    EXPECT_EQ(f->getPosition(), 9);
  }
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getSize(), 9);
  char buf[16] = {};
  EXPECT_EQ(f->Read(buf, 16), 9);
  EXPECT_EQ(std::memcmp(buf, "hello\0\0\0!", 9), 0);
  EXPECT_EQ(f->ReadBuffer(buf, 1), ST_READ_FAILED);
  EXPECT_EQ(f->Seek(100, soBeginning), 100);
  EXPECT_EQ(f->Read(buf, 1), 0);
  EXPECT_EQ(f->SeekTo(-1), ST_SEEK_FAILED);
  // Written through a read-only stream: a short write, not an exception.
  EXPECT_EQ(f->Write("x", 1), 0);
  EXPECT_EQ(f->WriteBuffer("x", 1), ST_WRITE_FAILED);
}

TEST(FileStream, FullDeviceGivesShortWrite) {
  // /dev/full accepts the open and refuses every byte.
  auto f = safeCreateFileStream("/dev/full", fmOpenWrite);
  if (!f) GTEST_SKIP() << "/dev/full not available";
  EXPECT_EQ(f->Write("abc", 3), 0);
}

TEST(Allocation, SafeGetMem) {
  void* p = reinterpret_cast<void*>(1);
  EXPECT_FALSE(safeGetMem(p, -1));
  EXPECT_EQ(p, nullptr);
  // Far more than any address space: refused, not thrown.
  EXPECT_FALSE(safeGetMem(p, int64_t(1) << 62));
  EXPECT_EQ(p, nullptr);
  ASSERT_TRUE(safeGetMem(p, 64));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 64);
  freeMem(p);
}

TEST(Paths, BaseName) {
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {{"/a/b.c.png", "b.c"},     {"b.png", "b"}, {"/a/b", "b"}, {"/a.d/b", "b"},
               {"/a/.hidden", ".hidden"}, {"/a/", ""},    {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(fileBaseName(c.path), c.base) << c.path;
}

}  // namespace

}  // namespace zvt_pixels_vclUtil_test
