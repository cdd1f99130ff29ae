/*
 * Saves event recordings to real temporary files, loads them back, and checks how the loader
 * answers damaged copies. A typical test records into `rec` of a FakeEventDocument, saves, reads
 * the bytes, patches a field at a fixed offset, writes the copy and looks at the returned status
 * and at what arrived in `play`. In the segmented form without a thumbnail, the head takes 56
 * bytes, with the version at 16, event count at 24, stream length at 28, block count at 40 and
 * segment size at 44. Blocks follow, each a 28-byte block head and packed data padded to a
 * multiple of 4. Saving adds an end event (2, 255) to the file and takes it out of the recording
 * again, so file lengths run 2 bytes and event counts 1 ahead of `rec`.
 */
#include "events/evntFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "FakeEventDocument.h"
#include "pixels/lh5.h"
#include "platform/Notice.h"

namespace zvt_events_evntFile_test {

using namespace zv;
using zvtest::FakeEventDocument;
using zvtest::streamBytes;

namespace {

// The directory is made on the first call and kept for the process, so the same name always gives
// the same path and a later test or loop round writes over the earlier file.
std::string tempPath(const char* name) {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/zvevXXXXXX";
    dir = mkdtemp(tmpl);
  }
  return dir + "/" + name;
}

// A file that can't be opened gives an empty vector, not an error; the check that a refused save
// wrote nothing relies on this.
std::vector<uint8_t> readFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Opening for output drops the old content, so a shorter patched copy leaves no tail of the longer
// one.
void writeFile(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Fills the recording so that, with the end event added at saving, it holds exactly `total`
// bytes, in layer packets (4, 72) of 10 + n bytes, each one event as the player counts them.
void fillTo(FakeEventDocument& d, uint32_t total) {
  // 0x8000 bytes is the largest payload a packet gets here, so a full 64 KiB segment takes more
  // than one packet.
  std::vector<uint8_t> data(0x8000, 0xAB);
  while (d.rec.CurLength() + 2 < total) {
    const uint32_t room = total - 2 - d.rec.CurLength();
    // Fatal assertions leave only this helper, not the calling test, which goes on with whatever
    // was recorded so far.
    ASSERT_GE(room, 10u);
    // Ten bytes go to the 2-byte packet head and the 8-byte record. For a room of 32783, n is
    // first 32768, which would leave 5 bytes, too few for another packet; with n cut to 32758 the
    // rest is 15, filled by a packet with n = 5.
    uint32_t n = std::min<uint32_t>(room - 10, 0x8000);
    if (room - 10 - n > 0 && room - 10 - n < 10) n -= 10;  // leave room for a last packet
    const uint32_t rec[2] = {n, 0};
    ASSERT_TRUE(d.rec.writeEvent(4, 72, rec, 8, data.data(), n));
  }
  ASSERT_EQ(d.rec.DataLength() + 2, total);
}

// The fields of a block head behind its tag, in file order: `size` counts what follows the size
// field, `pos` is the offset in the unpacked stream, `n` the unpacked and `c` the packed length,
// `kind` the compression.
struct Block {
  uint32_t size, pos, n, c;
  uint8_t kind;
};

// Stops quietly at the first foreign tag or when fewer than 28 bytes remain, so callers must
// compare the number of blocks found with the number they expect.
std::vector<Block> blocksOf(const std::vector<uint8_t>& f, size_t from) {
  std::vector<Block> out;
  size_t p = from;
  while (p + 28 <= f.size() && getLE32(&f[p]) == kTagZBEV) {
    out.push_back(
        {getLE32(&f[p + 4]), getLE32(&f[p + 8]), getLE32(&f[p + 12]), getLE32(&f[p + 16]), f[p + 20]});
    // The size field leaves out the tag and itself, hence the extra 8.
    p += 8 + out.back().size;
  }
  return out;
}

}  // namespace

TEST(EventFiles, SaveAndLoadRoundTripBothForms) {
  for (bool segmented : {true, false}) {
    FakeEventDocument d;
    ASSERT_TRUE(d.rec.pushEventBegin());
    d.draw(40, 50);
    const auto before = streamBytes(d.rec);
    const uint32_t events = d.rec.EventCount();
    const std::string path = tempPath(segmented ? "a.ze6" : "a1.ze6");
    ASSERT_TRUE(SaveEventFile(path, d, true, -1, -1, segmented));
    // Saving drops the redo data, and does so once.
    EXPECT_EQ(d.redoDisposed, 1);
    // Recording goes on behind the removed end event.
    EXPECT_EQ(streamBytes(d.rec), before);
    EXPECT_EQ(d.rec.Status(), esRecording);
    FakeEventDocument e;
    ASSERT_EQ(LoadEventFile(path, e), ST_OK) << segmented;
    auto loaded = streamBytes(*e.play);
    // Checked before the comparison below, because std::equal with three iterators trusts the
    // second range to be long enough.
    ASSERT_EQ(loaded.size(), before.size() + 2);  // the saved file ends with the end event
    EXPECT_TRUE(std::equal(before.begin(), before.end(), loaded.begin()));
    EXPECT_EQ(loaded[before.size()], 2);
    EXPECT_EQ(loaded[before.size() + 1], 255);
    EXPECT_EQ(e.play->EventCount(), events + 1);
    EXPECT_EQ(e.play->getFileVersion(), 84);
  }
}

TEST(EventFiles, OneBlockPerSegment) {
  struct Case {
    uint32_t total;
    std::vector<uint32_t> sizes;
  } cases[] = {{65536, {65536}}, {65537, {65536, 1}}, {100, {100}}};
  // With 65537 bytes the end event itself is split: its 2 is the last byte of the first block and
  // its 255 is the only byte of the second. At 65536 the stream ends with the segment and no empty
  // block may follow.
  for (const auto& c : cases) {
    FakeEventDocument d;
    fillTo(d, c.total);
    const std::string path = tempPath("blocks.ze6");
    ASSERT_TRUE(SaveEventFile(path, d, false));
    const auto f = readFile(path);
    EXPECT_EQ(getLE32(&f[28]), c.total);
    EXPECT_EQ(getLE32(&f[40]), c.sizes.size());
    auto bs = blocksOf(f, 56);
    ASSERT_EQ(bs.size(), c.sizes.size());
    uint32_t pos = 0;
    for (size_t i = 0; i < bs.size(); ++i) {
      EXPECT_EQ(bs[i].n, c.sizes[i]);
      EXPECT_EQ(bs[i].pos, pos);
      // The size counts the 20 remaining head bytes and the padded data, while `c` stays unpadded:
      // c = 301 gives 20 + 304 = 324.
      EXPECT_EQ(bs[i].size, 20 + ((bs[i].c + 3) & ~3u));
      EXPECT_EQ(bs[i].kind, 1);
      pos += bs[i].n;
    }
    FakeEventDocument e;
    ASSERT_EQ(LoadEventFile(path, e), ST_OK);
    EXPECT_EQ(e.play->DataLength(), c.total);
  }
}

TEST(EventFiles, ThumbnailsAndHeads) {
  FakeEventDocument d;
  d.draw(2, 5);
  const std::string path = tempPath("thumb.ze6");
  // The last argument used here is the file version to write; with -1, as in the other saves,
  // version 84 is written.
  ASSERT_TRUE(SaveEventFile(path, d, true, -1, 20));
  auto f = readFile(path);
  EXPECT_EQ(f[8], 2);  // version above 15: image kind 2
  FakeEventDocument e;
  EXPECT_EQ(LoadEventFile(path, e), ST_OK);
  // A second thumbnail in front is refused.
  std::vector<uint8_t> two(f.begin(), f.begin() + 56);
  two.insert(two.end(), f.begin(), f.end());
  writeFile(path, two);
  EXPECT_EQ(LoadEventFile(path, e), ST_WRONG_TAG);
  EXPECT_EQ(LoadEventFile(tempPath("none.ze6"), e), ST_FILE_NOT_FOUND);
}

TEST(EventFiles, VersionsAndKinds) {
  // The border between 15 and 16 is checked from both sides; the other values each check one side
  // of their range.
  EXPECT_STREQ(EventFileKindOfVersion(84), ".ze6");
  EXPECT_STREQ(EventFileKindOfVersion(79), ".ze5");
  EXPECT_STREQ(EventFileKindOfVersion(32), ".ze4");
  EXPECT_STREQ(EventFileKindOfVersion(16), ".ze3");
  EXPECT_STREQ(EventFileKindOfVersion(15), ".zes");
  FakeEventDocument d;
  d.draw(3, 20);
  const std::string path = tempPath("ver.ze6");
  ASSERT_TRUE(SaveEventFile(path, d, false));
  const auto good = readFile(path);
  // Every older version loads; 53 and anything above 84 only from a document chunk.
  for (uint16_t v : {0, 10, 16, 31, 32, 47, 48, 52, 54, 79, 80, 84, 53, 85}) {
    auto f = good;
    putLE16(&f[16], v);
    writeFile(path, f);
    FakeEventDocument e;
    const bool bad = v == 53 || v > 84;
    EXPECT_EQ(LoadEventFile(path, e), bad ? ST_BAD_VERSION : ST_OK) << v;
    // Saved without a thumbnail, the file starts directly with the event chunk, so the same bytes
    // serve as a document chunk. The version limit belongs to loading files: ReadEventChunk takes
    // 53 and 85 too and reports them unchanged.
    TMemoryStream m;
    m.Write(f.data(), int64_t(f.size()));
    // Writing left the position at the end of the stream.
    m.setPosition(0);
    EXPECT_EQ(ReadEventChunk(m, e), ST_OK) << v;
    EXPECT_EQ(e.play->getFileVersion(), uint8_t(v));
  }
  // Segment size of another store.
  auto f = good;
  putLE32(&f[44], 32768);
  writeFile(path, f);
  FakeEventDocument e;
  EXPECT_EQ(LoadEventFile(path, e), ST_EV_SEGMENT_SIZE);
}

TEST(EventFiles, SingleStreamChecks) {
  FakeEventDocument d;
  d.draw(2, 5);
  const std::string path = tempPath("single.ze6");
  ASSERT_TRUE(SaveEventFile(path, d, false, -1, -1, false));
  const auto good = readFile(path);
  EXPECT_EQ(getLE32(&good[4]) % 4, 0u);
  auto f = good;
  putLE16(&f[18], 1);
  writeFile(path, f);
  FakeEventDocument e;
  EXPECT_EQ(LoadEventFile(path, e), ST_WRONG_KIND);
  f = good;
  putLE32(&f[4], getLE32(&good[28]) + 31);
  writeFile(path, f);
  EXPECT_EQ(LoadEventFile(path, e), ST_WRONG_SIZE);
  f = good;
  // Rounding to a multiple of 4 adds at most 3 bytes, so cutting 8 takes real stream bytes and not
  // just padding.
  f.resize(f.size() - 8);  // the stream is cut short
  writeFile(path, f);
  EXPECT_EQ(LoadEventFile(path, e), ST_EV_STREAM_SHORT);
  f = good;
  putLE32(&f[24], getLE32(&good[28]) + 1);  // more events than bytes
  writeFile(path, f);
  EXPECT_EQ(LoadEventFile(path, e), ST_WRONG_SIZE);
  // The count must be the stream's own: the recorded events and the end event.
  const uint32_t n = getLE32(&good[24]);
  EXPECT_EQ(n, d.rec.EventCount() + 1);
  // Keeps n - 1 above zero, so the loop below tests a wrong count and not an empty one.
  EXPECT_GE(n, 3u);
  for (uint32_t events : {n - 1, n + 1}) {
    f = good;
    putLE32(&f[24], events);
    writeFile(path, f);
    FakeEventDocument g;
    EXPECT_EQ(LoadEventFile(path, g), ST_WRONG_SIZE) << events;
  }
  // A length that claims less than the chunk holds would cut the recording silently.
  for (uint32_t len : {0u, 20u, getLE32(&good[28]) - 4}) {
    f = good;
    // With a count of 0 the case of more events than bytes can't arise, not even for length 0, so
    // the refusal doesn't come from that rule.
    putLE32(&f[24], 0);
    putLE32(&f[28], len);
    writeFile(path, f);
    FakeEventDocument g;
    EXPECT_EQ(LoadEventFile(path, g), ST_WRONG_SIZE) << len;
  }
}

// The head's length, block count and event count must agree with the blocks present;
// a recording that would cut short or run past them is refused, not loaded in part.
TEST(EventFiles, SegmentedHeadMustAgreeWithItsBlocks) {
  FakeEventDocument d;
  // 131372 bytes make three blocks of 65536, 65536 and 300 bytes, so the block counts 4 and 2
  // below miss by one on either side.
  fillTo(d, 65536 * 2 + 300);
  const std::string path = tempPath("head.ze6");
  ASSERT_TRUE(SaveEventFile(path, d, false));
  const auto good = readFile(path);
  const uint32_t len = getLE32(&good[28]);
  const uint32_t events = getLE32(&good[24]);
  ASSERT_EQ(events, d.rec.EventCount() + 1);  // with the end event
  // Offset 60 is the size field of the first block, which starts at 56.
  const size_t second = 56 + 8 + getLE32(&good[60]);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    TStatus want;
  } cases[] = {
      {"length 0", 28, 0, ST_WRONG_SIZE},
      {"length shorter than the blocks", 28, 20, ST_WRONG_SIZE},
      {"length one block short", 28, 65536 * 2, ST_WRONG_SIZE},
      {"length one byte short", 28, len - 1, ST_WRONG_SIZE},
      {"length past the blocks", 28, len + 65536, ST_WRONG_SIZE},
      {"block count too large", 40, 4, ST_WRONG_SIZE},
      {"block count too small", 40, 2, ST_WRONG_SIZE},
      {"more events than bytes", 24, len + 1, ST_WRONG_SIZE},
      {"one event more than the stream holds", 24, events + 1, ST_WRONG_SIZE},
      {"one event fewer than the stream holds", 24, events - 1, ST_WRONG_SIZE},
      {"no events", 24, 0, ST_WRONG_SIZE},
      {"a block out of place", second + 8, 12345, ST_WRONG_SIZE},
  };
  // Each case changes one field of an intact file. A length one byte short, 131371, still needs
  // three blocks and so fits the block count; only the blocks' own lengths contradict it.
  for (const auto& c : cases) {
    auto f = good;
    putLE32(&f[c.at], c.value);
    writeFile(path, f);
    FakeEventDocument e;
    EXPECT_EQ(LoadEventFile(path, e), c.want) << c.what;
  }
  // The unpatched bytes load, so the refusals above come from the patched fields alone.
  writeFile(path, good);
  FakeEventDocument e;
  EXPECT_EQ(LoadEventFile(path, e), ST_OK);
  EXPECT_EQ(e.play->DataLength(), len);
}

// A small file of highly compressible blocks must not make the loader take more than the
// ceiling, and a store never grows past it.
TEST(EventFiles, RecordingsHaveACeiling) {
  // The ceiling is shared by all stores in the process. A destructor puts it back even when a
  // fatal assertion leaves the test early, so later tests don't inherit the low limit.
  struct Restore {
    ~Restore() { CEventMngr::setDataCeiling(CEventMngr::kDefaultDataCeiling); }
  } restore;
  EXPECT_EQ(CEventMngr::dataCeiling(), uint64_t(256) << 20);
  // 40 blocks of 64 KiB of zeros: 2.6 MB of events in a file of a few kilobytes.
  std::vector<uint8_t> f(56, 0);
  putLE32(&f[0], kTagZEVP);
  // The 56-byte head without its tag and size field.
  putLE32(&f[4], 48);
  putLE32(&f[8], 64);
  putLE32(&f[12], 64);
  putLE16(&f[16], 84);
  const uint32_t unit = 0x10000, blocks = 40;
  putLE32(&f[28], unit * blocks);
  putLE32(&f[40], blocks);
  putLE32(&f[44], unit);
  std::vector<uint8_t> zeros(unit, 0), packed(compressBound(unit));
  for (uint32_t b = 0; b < blocks; ++b) {
    // compress2 takes the buffer's capacity in `c` and returns the packed length there, so it has
    // to be set anew for every block.
    uLongf c = packed.size();
    ASSERT_EQ(compress2(packed.data(), &c, zeros.data(), unit, 1), Z_OK);
    std::vector<uint8_t> head(28, 0);
    putLE32(&head[0], kTagZBEV);
    putLE32(&head[4], 20 + ((uint32_t(c) + 3) & ~3u));
    putLE32(&head[8], b * unit);
    putLE32(&head[12], unit);
    putLE32(&head[16], uint32_t(c));
    head[20] = 1;
    f.insert(f.end(), head.begin(), head.end());
    f.insert(f.end(), packed.begin(), packed.begin() + long(c));
    // Pads the file to the same multiple of 4 that the block's size field was rounded to;
    // otherwise the next block head would not be where the loader looks for it.
    f.resize((f.size() + 3) & ~size_t(3), 0);
  }
  const std::string path = tempPath("bomb.ze6");
  writeFile(path, f);
  {
    FakeEventDocument e;
    EXPECT_EQ(LoadEventFile(path, e), ST_OK);  // within the default ceiling
    EXPECT_EQ(e.play->DataLength(), unit * blocks);
  }
  // 1 MiB is room for 16 of the 40 segments, so the same file now has to be refused.
  CEventMngr::setDataCeiling(uint64_t(1) << 20);
  {
    FakeEventDocument e;
    EXPECT_EQ(LoadEventFile(path, e), ST_EV_TOO_LARGE);
    EXPECT_LE(uint64_t(e.play->LimitLength()), uint64_t(1) << 20);
    // The store itself stops at the ceiling.
    std::vector<uint8_t> chunk(0x8000, 1);
    uint64_t written = 0;
    // Offers 64 times 32 KiB, 2 MiB in all and twice the ceiling; the sum counts only the bytes
    // the store reports as taken.
    for (int i = 0; i < 64; ++i) written += e.play->writeDataEx(chunk.data(), int64_t(chunk.size()));
    EXPECT_LE(written, uint64_t(1) << 20);
    EXPECT_LE(uint64_t(e.play->LimitLength()), uint64_t(1) << 20);
  }
}

TEST(EventFiles, BadBlocksFailCleanly) {
  FakeEventDocument d;
  fillTo(d, 65536 + 300);
  const std::string path = tempPath("blk.ze6");
  ASSERT_TRUE(SaveEventFile(path, d, false));
  const auto good = readFile(path);
  // The second block holds the last 300 bytes, so the stated sizes 301 and 299 below miss by one
  // on either side.
  const size_t second = 56 + 8 + getLE32(&good[60]);
  ASSERT_EQ(getLE32(&good[second]), kTagZBEV);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
    TStatus want;
  } cases[] = {
      {"size under the head", second + 4, 12, 4, ST_WRONG_SIZE},
      {"stated size not reached", second + 12, 301, 4, ST_EV_SEGMENT_SHORT},
      {"stated size smaller than the data", second + 12, 299, 4, ST_EV_SEGMENT_SHORT},
      {"unknown compression", second + 20, 7, 1, ST_WRONG_KIND},
      {"block larger than a segment", second + 12, 0x7FFFFFFF, 4, ST_EV_SEGMENT_SIZE},
      {"size beyond the file", second + 4, 0xFFFFFFF0u, 4, ST_CHUNK_BEYOND_END},
      {"wrong tag", second, chunkTag("ZBEX"), 4, ST_WRONG_TAG},
  };
  for (const auto& c : cases) {
    auto f = good;
    // The compression kind is a single byte; a four-byte write would also change the three bytes
    // behind it.
    if (c.width == 4)
      putLE32(&f[c.at], c.value);
    else
      f[c.at] = static_cast<uint8_t>(c.value);
    writeFile(path, f);
    FakeEventDocument e;
    EXPECT_EQ(LoadEventFile(path, e), c.want) << c.what;
    // The first block was good and is handed over; nothing of the bad one is.
    EXPECT_EQ(e.play->DataLength(), 65536u) << c.what;
    auto got = streamBytes(*e.play);
    auto want = streamBytes(d.rec);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << c.what;
  }
  // A damaged compressed stream.
  auto f = good;
  // Hits the packed data behind the 28-byte block head and the two-byte zlib header. Only failure
  // is required, not a particular status.
  f[second + 28 + 5] ^= 0xFF;
  writeFile(path, f);
  FakeEventDocument e;
  EXPECT_NE(LoadEventFile(path, e), ST_OK);
}

TEST(EventFiles, FailedSaveKeepsTheOldFileAndRecording) {
  FakeEventDocument d;
  d.draw(3, 10);
  const std::string path = tempPath("keep.ze6");
  ASSERT_TRUE(SaveEventFile(path, d, true));
  const auto old = readFile(path);
  // Makes the recording differ from the saved file, so an unchanged file proves that the second
  // save did not replace it.
  d.draw(3, 10);
  const auto before = streamBytes(d.rec);
  // Makes the thumbnail step fail, which only matters because this save asks for a thumbnail.
  d.thumbnailStatus = ST_WRITE_FAILED;
  EXPECT_FALSE(SaveEventFile(path, d, true));
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(streamBytes(d.rec), before);
  EXPECT_EQ(d.rec.Status(), esRecording);
  // Not recording: nothing is written.
  d.rec.stopRecording();
  EXPECT_FALSE(SaveEventFile(tempPath("never.ze6"), d, false));
  EXPECT_TRUE(readFile(tempPath("never.ze6")).empty());
}

TEST(EventFiles, DocumentChunkCutsBackWhenEmptyAndRestoresTheReadPosition) {
  FakeEventDocument d;
  d.rec.stopRecording();
  d.rec.restart();
  TMemoryStream m;
  m.Write("DOCUMENT", 8);
  EXPECT_EQ(WriteEventChunk(m, d), ST_EV_NO_DATA);
  // The failed write leaves the 8 bytes already in the stream and nothing of its own.
  EXPECT_EQ(m.getSize(), 8);
  FakeEventDocument full;
  full.draw(2, 3);
  ASSERT_EQ(WriteEventChunk(m, full), ST_OK);
  const int64_t end = m.getSize();
  m.setPosition(8);
  FakeEventDocument e;
  ASSERT_EQ(ReadEventChunk(m, e), ST_OK);
  EXPECT_EQ(m.getPosition(), end);
  // Equal without 2 extra bytes: unlike a saved file, a document chunk carries no end event.
  EXPECT_EQ(streamBytes(*e.play), streamBytes(full.rec));
  // A damaged chunk leaves the reader where the chunk began.
  m.setPosition(8);
  m.Write("ZEVX", 4);
  m.setPosition(8);
  EXPECT_EQ(ReadEventChunk(m, e), ST_WRONG_TAG);
  EXPECT_EQ(m.getPosition(), 8);
}

// Older recorders stored their blocks with LH5; such files still load.
TEST(EventFiles, Lh5BlocksOfOlderFilesLoad) {
  FakeEventDocument d;
  d.draw(300, 40);
  const std::string path = tempPath("lh5.ze5");
  ASSERT_TRUE(SaveEventFile(path, d, false, -1, 60));
  const auto f = readFile(path);
  std::vector<uint8_t> out(f.begin(), f.begin() + 56);
  size_t p = 56;
  while (p < f.size()) {
    const uint32_t size = getLE32(&f[p + 4]), n = getLE32(&f[p + 12]), c = getLE32(&f[p + 16]);
    std::vector<uint8_t> raw(n);
    uLongf rn = n;
    ASSERT_EQ(uncompress(raw.data(), &rn, &f[p + 28], c), Z_OK);
    std::vector<uint8_t> packed;
    TLh5Encoder enc;
    const int64_t pc = enc.encode(raw.data(), n, packed);
    ASSERT_GT(pc, 0);
    // Keeps just the length the encoder returned, so that the padding below starts right behind
    // the packed data.
    packed.resize(size_t(pc));
    std::vector<uint8_t> head(f.begin() + long(p), f.begin() + long(p) + 28);
    putLE32(&head[4], 20 + ((uint32_t(pc) + 3) & ~3u));
    putLE32(&head[16], uint32_t(pc));
    head[20] = 0;
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), packed.begin(), packed.end());
    out.resize((out.size() + 3) & ~size_t(3), 0);
    // Steps by the old block size, since `p` walks the source file and not the rebuilt one.
    p += 8 + size;
  }
  writeFile(path, out);
  FakeEventDocument e;
  ASSERT_EQ(LoadEventFile(path, e), ST_OK);
  EXPECT_EQ(e.play->getFileVersion(), 60);
  const auto want = streamBytes(d.rec);
  const auto got = streamBytes(*e.play);
  ASSERT_EQ(got.size(), want.size() + 2);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
}

}  // namespace zvt_events_evntFile_test
