// Whole fills of the flow image and the merged pyramid leave their pages to be made on
// first touch. What the pixels read must not depend on that: the same editing run with
// fills forced eager and with lazy fills gives the same bytes in every layer, every
// flow level and every merged level, after every step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZvTest.h"
#include "document/Paper.h"
#include "platform/Status.h"
#include "document/commands/PaperFilter.h"
#include "events/packetCodes.h"
#include "filters/FilterCodes.h"
#include "levelCheck.h"
#include "paperHash.h"
#include "pixels/PixelMemory.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "pixels/vtc.h"

namespace zvt_document_PaperLazyFill_test {

using namespace zv;

namespace {

// Restores the process-wide fill switches a test changed.
struct FillSwitches {
  uint64_t threshold = pixmem::mapThreshold();
  bool eager = pixmem::eagerFill();
  ~FillSwitches() {
    pixmem::setMapThreshold(threshold);
    pixmem::setEagerFill(eager);
  }
};

// Fills of a mapped buffer against the same fill written byte by byte: ragged starts and
// ends, zero and non-zero values, writes after a lazy fill, a refill over written pages.
TEST(PixelMemory, LazyFillsReadAsEagerFills) {
  const long page = 4096;
  const uint64_t bytes = uint64_t(page) * 9 + 123;
  uint8_t* buf = pixmem::mapPixels(bytes);
  ASSERT_NE(buf, nullptr);
  std::vector<uint8_t> want(bytes, 0);
  const auto eager = [&](uint64_t at, uint64_t n, uint32_t v) {
    for (uint64_t i = 0; i < n; ++i) want[at + i] = uint8_t(v >> (8 * (i & 3)));
  };
  struct Case {
    uint64_t at, n;
    uint32_t value;
  } const cases[] = {
      {0, bytes, 0xFFFFFFFFu},          // whole buffer, one byte value
      {0, bytes, 0x00FFFFFFu},          // whole buffer, distinct bytes
      {3, bytes - 3, 0x11223344u},      // start off the page and off the word
      {4097, uint64_t(page) * 3, 0u},   // zero inside, ragged both ends
      {100, uint64_t(page) * 6, 0xA1B2C3D4u},
      {0, 50, 0x01020304u},             // no whole page: the caller fills
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    if (!pixmem::fillLazily(buf + c.at, c.n, c.value))
      for (uint64_t i = 0; i < c.n; ++i) buf[c.at + i] = uint8_t(c.value >> (8 * (i & 3)));
    eager(c.at, c.n, c.value);
    ASSERT_EQ(std::memcmp(buf, want.data(), bytes), 0);
    // Writes land in private pages: the next case's value and other buffers are unchanged.
    buf[c.at + c.n / 2] ^= 0x5A;
    want[c.at + c.n / 2] ^= 0x5A;
    ASSERT_EQ(std::memcmp(buf, want.data(), bytes), 0);
  }
  uint8_t* other = pixmem::mapPixels(bytes);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(pixmem::fillLazily(other, bytes, 0x11223344u));
  for (uint64_t i = 0; i < bytes; ++i) ASSERT_EQ(other[i], uint8_t(0x11223344u >> (8 * (i & 3)))) << i;
  pixmem::unmapPixels(other, bytes);
  pixmem::unmapPixels(buf, bytes);
}

// A fill on fresh pages over views of another value, over written pages and over pages
// never touched, with ragged ends: the range reads as the value, the bytes around it as
// they were, and its whole pages hold memory of their own.
TEST(PixelMemory, FreshFillsReadAsEagerFills) {
  const uint64_t page = 4096, bytes = page * 12 + 77;
  uint8_t* buf = pixmem::mapPixels(bytes);
  ASSERT_NE(buf, nullptr);
  std::vector<uint8_t> want(bytes, 0);
  ASSERT_TRUE(pixmem::fillLazily(buf + page * 6, page * 6, 0x00FFFFFFu));
  for (uint64_t i = 0; i < page * 6; ++i) want[page * 6 + i] = uint8_t(0x00FFFFFFu >> (8 * (i & 3)));
  std::memset(buf + page, 0x33, page);
  std::memset(want.data() + page, 0x33, page);
  struct Case {
    uint64_t at, n;
    uint32_t value;
  } const cases[] = {
      {page * 5 + 8, page * 4 + 100, 0xFF102030u},  // across never-touched, views and written
      {page - 12, page * 3, 0x11223344u},           // ragged start, written pages inside
      {0, bytes, 0xFFFFFFFFu},                      // the whole buffer
      {page * 2 + 4, 40, 0x01020304u},              // no whole page inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    pixmem::fillFresh(buf + c.at, c.n, c.value);
    for (uint64_t i = 0; i < c.n; ++i) want[c.at + i] = uint8_t(c.value >> (8 * (i & 3)));
    ASSERT_EQ(std::memcmp(buf, want.data(), bytes), 0);
    if (c.n >= 2 * page) { EXPECT_TRUE(pixmem::holdsOwnPages(buf + c.at, c.n)); }
  }
  pixmem::unmapPixels(buf, bytes);
}

// Pages made ahead of a whole write keep what they read as (views of a value, written
// bytes, never touched), in a buffer large enough for large pages and in a small one;
// fresh pages read as zero on their whole pages and leave the ragged ends and the bytes
// around them as they were.
TEST(PixelMemory, PagesMadeAheadKeepTheirBytesAndFreshOnesReadAsZero) {
  const uint64_t page = 4096, mb = uint64_t(1) << 20;
  for (const uint64_t bytes : {page * 12 + 77, 6 * mb + 300}) {
    SCOPED_TRACE(bytes);
    uint8_t* buf = pixmem::mapPixels(bytes);
    ASSERT_NE(buf, nullptr);
    std::vector<uint8_t> want(bytes, 0);
    const uint64_t third = bytes / 3 / page * page;
    ASSERT_TRUE(pixmem::fillLazily(buf + third, third, 0x80FF4020u));
    for (uint64_t i = 0; i < third; ++i) want[third + i] = uint8_t(0x80FF4020u >> (8 * (i & 3)));
    std::memset(buf + page, 0x33, page + 5);
    std::memset(want.data() + page, 0x33, page + 5);
    pixmem::prepareWholeWrite(buf + 3, bytes - 10);
    ASSERT_EQ(std::memcmp(buf, want.data(), bytes), 0);
    pixmem::prepareWholeWrite(buf, bytes);
    ASSERT_EQ(std::memcmp(buf, want.data(), bytes), 0);
    // Across written pages, views and never-touched ones, with ragged ends.
    const uint64_t at = page - 9, n = bytes - page - 20;
    pixmem::freshPages(buf + at, n);
    for (uint64_t i = page; i < (at + n) / page * page; ++i) want[i] = 0;
    ASSERT_EQ(std::memcmp(buf, want.data(), bytes), 0);
    // What is written afterwards stays.
    std::memset(buf + at, 0x5C, n);
    std::memset(want.data() + at, 0x5C, n);
    ASSERT_EQ(std::memcmp(buf, want.data(), bytes), 0);
    pixmem::unmapPixels(buf, bytes);
  }
}

// A mapping kept on its release comes back, to a buffer of about its size, reading as
// zero whatever was written into it, with pages that were never touched as well as
// written ones, resized smaller and larger; one far off in size is not taken, one that
// held a value's views is not kept, and failures a test asks for still fail.
TEST(PixelMemory, KeptMappingsComeBackCleared) {
  const uint64_t page = 4096, mb = uint64_t(1) << 20;
  const auto zero = [](const uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i)
      if (p[i]) return ::testing::AssertionFailure() << "byte " << i << " is " << int(p[i]);
    return ::testing::AssertionSuccess();
  };
  struct Case {
    uint64_t first, second;
    bool reused;
  } const cases[] = {
      {2 * mb, 2 * mb, true},
      {2 * mb + 5 * page, 2 * mb - 3 * page + 17, true},  // smaller, ragged
      {2 * mb, 3 * mb + 100, true},                       // larger: its new pages too
      {2 * mb, 5 * mb, false},                            // too far off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    pixmem::releaseKeptMappings();
    uint8_t* a = pixmem::mapPixels(c.first, true);
    ASSERT_NE(a, nullptr);
    // Written pages with gaps of pages never touched between them.
    for (uint64_t at = 0; at < c.first; at += 3 * page) std::memset(a + at, 0xA5, size_t(std::min(page, c.first - at)));
    pixmem::unmapPixels(a, c.first, true);
    uint8_t* b = pixmem::mapPixels(c.second, true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pixmem::holdsOwnPages(b, c.second), c.reused);
    EXPECT_TRUE(zero(b, c.second));
    EXPECT_TRUE(pixmem::everyWord(b, c.second / 4 * 4, ~0u, 0));
    std::memset(b, 0x5A, size_t(c.second));
    pixmem::unmapPixels(b, c.second, true);
  }
  // Views of a value are not kept: their pages would not read as zero.
  pixmem::releaseKeptMappings();
  const uint64_t n = 2 * mb;
  uint8_t* v = pixmem::mapPixels(n, true);
  ASSERT_NE(v, nullptr);
  std::memset(v, 0x77, size_t(n / 2));
  ASSERT_TRUE(pixmem::fillLazily(v + n / 2, n / 2, 0x11223344u));
  pixmem::unmapPixels(v, n, true);
  uint8_t* w = pixmem::mapPixels(n, true);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(pixmem::holdsOwnPages(w, n));
  EXPECT_TRUE(zero(w, n));
  std::memset(w, 0x33, size_t(n));
  pixmem::unmapPixels(w, n, true);
  pixmem::failNextMappings(1);
  uint8_t* refused = pixmem::mapPixels(n, true);
  pixmem::failNextMappings(0);
  EXPECT_EQ(refused, nullptr);
  pixmem::unmapPixels(refused, n);
  // The one still kept is not handed back to a buffer that asks for untouched pages.
  uint8_t* fresh = pixmem::mapPixels(n);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(pixmem::holdsOwnPages(fresh, n));
  pixmem::unmapPixels(fresh, n);
  pixmem::releaseKeptMappings();
}

// A lazily filled buffer given back keeping its written pages: the pages that still read
// as a fill's value read as zero once it is taken again (cleared or not), the written
// ones come back made; one whose unwritten pages lie in too many runs is given back.
TEST(PixelMemory, LazilyFilledMappingsKeepTheirWrittenPages) {
  const uint64_t page = 4096, n = uint64_t(2) << 20;
  struct Case {
    uint64_t every;  // one page written in so many
    bool cleared, kept;
  } const cases[] = {{n / page / 4, true, true}, {n / page / 4, false, true}, {2, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.every);
    SCOPED_TRACE(c.cleared);
    pixmem::releaseKeptMappings();
    uint8_t* a = pixmem::mapPixels(n);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(pixmem::fillLazily(a, n, 0x11223344u));
    unsigned sum = 0;  // pages only read stay views of the value
    for (uint64_t at = 0; at < n; at += page) sum += reinterpret_cast<volatile uint8_t*>(a)[at];
    EXPECT_EQ(sum, 0x44u * unsigned(n / page));
    for (uint64_t at = 0; at < n; at += c.every * page) a[at + 5] = 0xEE;
    pixmem::unmapPixels(a, n, false, true);
    bool reused = false;
    uint8_t* b = pixmem::mapPixels(n, true, c.cleared, &reused);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reused, c.kept);
    EXPECT_EQ(pixmem::holdsOwnPages(b, n), c.kept);
    for (uint64_t at = 0; at < n; at += page) {
      const bool written = c.kept && at % (c.every * page) == 0;
      // A written page not cleared holds what it held: the value, and the byte written.
      for (uint64_t i = 0; i < page; ++i)
        ASSERT_EQ(b[at + i], c.cleared || !written ? 0 : i == 5 ? 0xEE : (0x11223344u >> (8 * (i % 4))) & 0xFF)
            << at + i;
    }
    EXPECT_EQ(pixmem::everyWord(b, n, ~0u, 0), c.cleared || !c.kept);
    pixmem::unmapPixels(b, n);
  }
  // Written whole through one view of the value (its file grown by a larger fill first),
  // kept, then asked for at other sizes: never resized, whose new pages would read the
  // value's file or fault past its end.
  pixmem::releaseKeptMappings();
  const uint64_t big = uint64_t(40) << 20;
  uint8_t* grow = pixmem::mapPixels(big);
  ASSERT_NE(grow, nullptr);
  ASSERT_TRUE(pixmem::fillLazily(grow, big, 0x55667788u));
  pixmem::unmapPixels(grow, big);
  uint8_t* a = pixmem::mapPixels(n);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(pixmem::fillLazily(a, n, 0x55667788u));
  std::memset(a, 0x99, size_t(n));
  pixmem::unmapPixels(a, n, false, true);
  for (const uint64_t other : {n + 5 * page, n - 3 * page}) {
    bool reused = true;
    uint8_t* b = pixmem::mapPixels(other, true, true, &reused);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(reused) << other;
    for (uint64_t i = 0; i < other; i += 64) ASSERT_EQ(b[i], 0) << other << " " << i;
    pixmem::unmapPixels(b, other);
  }
  bool reused = false;
  uint8_t* same = pixmem::mapPixels(n, true, true, &reused);
  EXPECT_TRUE(reused);
  for (uint64_t i = 0; i < n; i += 64) ASSERT_EQ(same[i], 0) << i;
  // Taken by a plain buffer and kept again by it, it still lies over the value's file: a
  // larger request must not grow it (its new pages faulted when read).
  std::memset(same, 0x11, size_t(n));
  pixmem::unmapPixels(same, n, true);
  const uint64_t larger = n + 5 * page;
  uint8_t* c = pixmem::mapPixels(larger, true, true, &reused);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(reused);
  for (uint64_t i = 0; i < larger; i += 64) ASSERT_EQ(c[i], 0) << i;
  pixmem::unmapPixels(c, larger);
  pixmem::releaseKeptMappings();
}

// Handing back uniform pages looks only at pages that hold memory of their own: pages
// still shared with a fill's value (read, never written) are left alone, so the hand-back
// maps nothing (a mapping failure armed before it is still there after it); written
// pages of one colour are still given back.
TEST(PixelMemory, HandBackSkipsPagesStillSharedWithTheirValue) {
  const uint64_t bytes = uint64_t(4) << 20;
  uint8_t* buf = pixmem::mapPixels(bytes);
  ASSERT_NE(buf, nullptr);
  ASSERT_TRUE(pixmem::fillLazily(buf, bytes, 0xFFFFFFFFu));
  unsigned sum = 0;
  for (uint64_t i = 0; i < bytes; i += 4096) sum += reinterpret_cast<volatile uint8_t*>(buf)[i];
  EXPECT_EQ(sum, 255u * unsigned(bytes / 4096));
  pixmem::failNextMappings(1);
  pixmem::releaseUniformPages(buf, bytes);
  uint8_t* probe = pixmem::mapPixels(4096);
  pixmem::failNextMappings(0);
  EXPECT_EQ(probe, nullptr) << "pages that held nothing were mapped again";
  pixmem::unmapPixels(probe, 4096);

  std::memset(buf, 0xFF, size_t(bytes));
  pixmem::failNextMappings(1);
  pixmem::releaseUniformPages(buf, bytes);
  probe = pixmem::mapPixels(4096);
  pixmem::failNextMappings(0);
  EXPECT_NE(probe, nullptr) << "written pages were not looked at";
  pixmem::unmapPixels(probe, 4096);
  for (uint64_t i = 0; i < bytes; ++i) ASSERT_EQ(buf[i], 0xFF) << i;
  pixmem::unmapPixels(buf, bytes);
}

// A hand-back told that the caller wrote every page skips the page map: it must give
// back the same runs as the one that reads it, and leave every byte as it was; told so
// of pages still shared with their value, it only reads them.
TEST(PixelMemory, HandBackOfWrittenPagesGivesBackWhatThePageMapWould) {
  const uint64_t mb = uint64_t(1) << 20, bytes = 6 * mb;
  // Two megabytes of one colour, a megabyte of detail, two of white, then a megabyte
  // with one other word a page (one colour nearly, never a page of it).
  std::vector<uint32_t> want(bytes / 4);
  uint32_t s = 5;
  for (size_t i = 0; i < want.size(); ++i) {
    s = s * 1664525u + 1013904223u;
    const uint64_t at = i * 4;
    want[i] = at < 2 * mb ? 0x11223344u : at < 3 * mb ? s : at < 5 * mb ? 0xFFFFFFFFu : (i % 1024 == 7 ? 1u : 9u);
  }
  std::vector<uint8_t> ownAfter[2];
  for (bool written : {false, true}) {
    SCOPED_TRACE(written);
    uint8_t* buf = pixmem::mapPixels(bytes);
    ASSERT_NE(buf, nullptr);
    std::memcpy(buf, want.data(), size_t(bytes));
    pixmem::releaseUniformPages(buf, bytes, written);
    EXPECT_EQ(std::memcmp(buf, want.data(), size_t(bytes)), 0);
    for (uint64_t at = 0; at < bytes; at += mb / 4) ownAfter[written].push_back(pixmem::holdsOwnPages(buf + at, mb / 4));
    EXPECT_FALSE(pixmem::holdsOwnPages(buf, 2 * mb));
    EXPECT_FALSE(pixmem::holdsOwnPages(buf + 3 * mb, 2 * mb));
    EXPECT_TRUE(pixmem::holdsOwnPages(buf + 2 * mb, mb));
    EXPECT_TRUE(pixmem::holdsOwnPages(buf + 5 * mb, mb));
    pixmem::unmapPixels(buf, bytes);
  }
  EXPECT_EQ(ownAfter[0], ownAfter[1]);
  uint8_t* views = pixmem::mapPixels(4 * mb);
  ASSERT_NE(views, nullptr);
  ASSERT_TRUE(pixmem::fillLazily(views, 4 * mb, 0x80402010u));
  pixmem::releaseUniformPages(views, 4 * mb, true);
  for (uint64_t at = 0; at < 4 * mb; at += 4) {
    uint32_t v;
    std::memcpy(&v, views + at, 4);
    ASSERT_EQ(v, 0x80402010u) << at;
  }
  pixmem::unmapPixels(views, 4 * mb);
}

// A hand-back told which runs of a region were just written looks up only the other
// pages: over a region of read views of one value, written rows with short gaps (one
// colour, then detail) and untouched pages, it must give back what the page-map form
// gives back, leave every byte, and map nothing over the views it was not told of (a
// mapping failure armed before it is still there after it). Runs whose gaps span a page
// tell nothing.
TEST(PixelMemory, HandBackOfWrittenRunsGivesBackWhatThePageMapWould) {
  const uint64_t mb = uint64_t(1) << 20, bytes = 8 * mb, stride = 16384;
  struct Case {
    const char* name;
    uint64_t runBytes;  // of each stride-long row from 3 MB to 6 MB
    bool uniform;       // the rows' first two megabytes of one colour
  } const cases[] = {
      {"rows short of the stride by two pixels, one colour then detail", stride - 8, true},
      {"rows short by two pixels, detail only", stride - 8, false},
      {"rows whose gaps span a page", stride - 8192, true},
  };
  // The bytes are told from what was written, not read back: on a system without a
  // shared zero page a read would make the untouched pages.
  const auto fixture = [&](uint8_t* buf, std::vector<uint8_t>& want, const Case& c) {
    want.assign(bytes, 0);
    if (!pixmem::fillLazily(buf, 3 * mb, 0x80402010u)) return false;
    unsigned sum = 0;
    for (uint64_t i = 0; i < 3 * mb; i += 4096) sum += reinterpret_cast<volatile uint8_t*>(buf)[i];
    for (uint64_t i = 0; i < 3 * mb; i += 4) want[i] = 0x10, want[i + 1] = 0x20, want[i + 2] = 0x40, want[i + 3] = 0x80;
    uint32_t s = 7;
    for (uint64_t row = 0; row < 3 * mb / stride; ++row) {
      // Rows of one colour are written past their runs too, so that their pages are.
      const bool one = c.uniform && row * stride < 2 * mb;
      for (uint64_t i = 0; i < (one ? stride : c.runBytes) / 4; ++i) {
        s = s * 1664525u + 1013904223u;
        const uint32_t v = one ? 0x11223344u : s;
        const uint64_t at = 3 * mb + row * stride + i * 4;
        std::memcpy(buf + at, &v, 4);
        std::memcpy(want.data() + at, &v, 4);
      }
    }
    return sum == 0x10u * unsigned(3 * mb / 4096);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> want;
    std::vector<bool> own[2];
    for (int told : {0, 1}) {
      uint8_t* buf = pixmem::mapPixels(bytes);
      ASSERT_NE(buf, nullptr);
      ASSERT_TRUE(fixture(buf, want, c));
      pixmem::SWrittenRuns runs;
      runs.first = buf + 3 * mb, runs.runBytes = c.runBytes, runs.stride = stride, runs.count = 3 * mb / stride;
      if (!c.uniform) pixmem::failNextMappings(1);
      if (told)
        pixmem::releaseUniformPages(buf, bytes, runs);
      else
        pixmem::releaseUniformPages(buf, bytes);
      if (!c.uniform) {
        uint8_t* probe = pixmem::mapPixels(4096);
        pixmem::failNextMappings(0);
        EXPECT_EQ(probe, nullptr) << "told " << told << ": pages that held nothing were mapped again";
        pixmem::unmapPixels(probe, 4096);
      }
      for (uint64_t at = 0; at < bytes; at += mb / 4) own[told].push_back(pixmem::holdsOwnPages(buf + at, mb / 4));
      EXPECT_EQ(pixmem::holdsOwnPages(buf + 3 * mb, 2 * mb), !c.uniform) << "told " << told;
      EXPECT_EQ(std::memcmp(buf, want.data(), size_t(bytes)), 0) << "told " << told;
      pixmem::unmapPixels(buf, bytes);
    }
    EXPECT_EQ(own[0], own[1]);
  }
}

// The same for the rows of a picture whose written part ends inside its last columns
// and rows (a layer loaded into a flow rounded up to whole blocks): the rows past the
// written ones, views of a fill's value that were read and untouched rows, are left as
// the page map tells: nothing is mapped over them (a mapping failure armed before is
// still there after) and no untouched page is made.
TEST(PixelMemory, HandBackOfWrittenRowsMatchesThePageMapForm) {
  FillSwitches keep;
  pixmem::setEagerFill(false);
  pixmem::setMapThreshold(16 * 1024);
  const int32_t w = 1216, h = 1280, viewsEnd = 1100;
  const uint32_t fill = 0xFF102030u;
  struct Case {
    sRect written;
    int32_t y0, y1;
  } const cases[] = {
      {{0, 0, 1200, 900}, 0, h},       // a layer ending inside the last blocks
      {{0, 0, w, h}, 0, h},            // every pixel
      {{0, 0, 1200, 900}, 300, 1270},  // rows of the middle only
      {{0, 0, 200, 900}, 0, h},        // gaps as long as a page: all looked up
      {{0, 0, 0, 0}, 0, h},            // nothing told
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written.x1 << " x " << c.written.y1 << " rows " << c.y0 << "-" << c.y1);
    // What the rows read, told from what was written (a read would make untouched pages
    // on a system without a shared zero page).
    std::vector<uint32_t> want(size_t(w) * h, 0);
    std::vector<bool> own[2];
    for (int told : {0, 1}) {
      // Fresh pages each time: the buffer before gave its written pages back to be kept.
      pixmem::releaseKeptMappings();
      TMTC img;
      img.setLazyFill(true);
      ASSERT_TRUE(img.Resize(w, h));
      img.fillRows(0, viewsEnd, fill);
      unsigned sum = 0;
      for (int32_t y = 0; y < viewsEnd; ++y) sum += img.rowAddr(y)[0];
      ASSERT_EQ(sum, 0x30u * unsigned(viewsEnd));
      std::fill(want.begin(), want.begin() + ptrdiff_t(w) * viewsEnd, fill);
      uint32_t s = 11;
      for (int32_t y = c.written.y0; y < c.written.y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.rowAddr(y));
        for (int32_t x = c.written.x0; x < c.written.x1; ++x)
          row[x] = want[size_t(y) * w + size_t(x)] = s = s * 1664525u + 1013904223u;
      }
      pixmem::failNextMappings(1);
      if (told)
        img.releaseUniformRows(c.y0, c.y1, c.written);
      else
        img.releaseUniformRows(c.y0, c.y1);
      uint8_t* probe = pixmem::mapPixels(4096);
      pixmem::failNextMappings(0);
      EXPECT_EQ(probe, nullptr) << "told " << told << ": pages that held nothing were mapped again";
      pixmem::unmapPixels(probe, 4096);
      for (int32_t y = 0; y + 16 <= h; y += 16)
        own[told].push_back(pixmem::holdsOwnPages(img.rowAddr(y), uint64_t(w) * 64));
      for (int32_t y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(img.rowAddr(y), want.data() + size_t(y) * w, size_t(w) * 4), 0)
            << "told " << told << " row " << y;
    }
    EXPECT_EQ(own[0], own[1]);
  }
}

// The system refusing page mappings midway: whatever failed, the bytes read as they
// should, and a buffer that could not be mapped comes from the heap and is freed there.
TEST(PixelMemory, FailedMappingsLoseNothing) {
  FillSwitches keep;
  pixmem::setEagerFill(false);
  pixmem::setMapThreshold(16 * 1024);
  const auto check = [](const TMTC& img, uint32_t v) {
    for (int32_t y = 0; y < img.height(); ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(img.rowAddr(y));
      for (int32_t x = 0; x < img.width(); ++x)
        if (row[x] != v) return ::testing::AssertionFailure() << "(" << x << ", " << y << ") " << std::hex << row[x];
    }
    return ::testing::AssertionSuccess();
  };
  // 1200 x 700 pixels: views of 2 MB and runs of more than a megabyte inside.
  for (int fail : {1, 2, 3}) {
    SCOPED_TRACE(fail);
    TMTC img;
    img.setLazyFill(true);
    ASSERT_TRUE(img.Resize(1200, 700));
    // A lazy fill whose remapping fails partway: the fill is written instead.
    img.fillAll(0xFF102030u);
    pixmem::failNextMappings(fail);
    img.fillAll(0x80A0B0C0u);
    pixmem::failNextMappings(0);
    EXPECT_TRUE(check(img, 0x80A0B0C0u));
    // A hand-back of written uniform rows whose remapping fails keeps their colour.
    img.fillRows(0, 700, 0x12345678u);
    for (int32_t y = 0; y < 700; ++y)
      for (int32_t x = 0; x < 1200; ++x) reinterpret_cast<uint32_t*>(img.rowAddr(y))[x] = 0xFFEEDDCCu;
    pixmem::failNextMappings(fail);
    img.releaseUniformRows(0, 700);
    pixmem::failNextMappings(0);
    EXPECT_TRUE(check(img, 0xFFEEDDCCu));
  }
  // No mapping at all: a heap buffer, filled eagerly, that still resizes and frees.
  pixmem::failNextMappings(1);
  TMTC heap;
  heap.setLazyFill(true);
  ASSERT_TRUE(heap.Resize(1200, 700));
  pixmem::failNextMappings(0);
  heap.fillAll(0x01020304u);
  EXPECT_TRUE(check(heap, 0x01020304u));
  ASSERT_TRUE(heap.Resize(700, 1200));  // the same byte count keeps the heap buffer
  ASSERT_TRUE(heap.Resize(900, 900));
  heap.fillAll(7);
  EXPECT_TRUE(check(heap, 7));
}

// The page map read in growing batches: a word that differs on any page, the first,
// one at either side of a batch's end or the last, is found, and a range that stops
// short of it reads as the value. The pages are views of a value and written ones.
TEST(PixelMemory, EveryWordFindsADifferenceOnAnyPage) {
  const uint64_t page = 4096, pages = 600, bytes = page * pages;
  for (uint64_t odd : {0u, 1u, 8u, 9u, 72u, 73u, 584u, 585u, 599u}) {
    SCOPED_TRACE(odd);
    uint8_t* buf = pixmem::mapPixels(bytes);
    ASSERT_NE(buf, nullptr);
    ASSERT_TRUE(pixmem::fillLazily(buf, bytes, 0xFF336699u));
    // Written pages of the value here and there, and one word that differs.
    for (uint64_t p = 3; p < pages; p += 7) buf[p * page] = 0x99;
    const uint32_t other = 0x7F336699u;
    std::memcpy(buf + odd * page + 2048, &other, 4);
    EXPECT_FALSE(pixmem::everyWord(buf, bytes, 0xFF000000u, 0xFF000000u));
    EXPECT_TRUE(pixmem::everyWord(buf, bytes, 0x00FF0000u, 0x00330000u));
    if (odd > 0) EXPECT_TRUE(pixmem::everyWord(buf, odd * page + 2048, 0xFF000000u, 0xFF000000u));
    if (odd + 1 < pages)
      EXPECT_TRUE(pixmem::everyWord(buf + odd * page + 2052, bytes - odd * page - 2052, 0xFF000000u, 0xFF000000u));
    pixmem::unmapPixels(buf, bytes);
  }
}

// What a buffer reads as, told from the page map and the values pages were mapped as:
// right for untouched, read, written and refilled pages, and no page is made by asking
// (this system may have no shared zero page, where even a read would make one).
TEST(PixelMemory, EveryWordTellsWithoutMakingPages) {
  const uint64_t page = 4096, bytes = page * 12;
  uint8_t* buf = pixmem::mapPixels(bytes);
  ASSERT_NE(buf, nullptr);
  const auto ask = [&](uint64_t at, uint64_t n, uint32_t mask, uint32_t want) {
    const bool r = pixmem::everyWord(buf + at, n, mask, want);
    EXPECT_FALSE(pixmem::holdsOwnPages(buf + page, page * 4)) << "asking made a page";
    return r;
  };
  // Fresh zero pages.
  EXPECT_TRUE(ask(0, bytes, 0xFFFFFFFFu, 0));
  EXPECT_FALSE(ask(0, bytes, 0xFF000000u, 0xFF000000u));
  // A fill with ragged ends (written) around views of the value.
  ASSERT_TRUE(pixmem::fillLazily(buf + 8, bytes - 16, 0x00FFFFFFu));
  struct Case {
    uint64_t at, n;
    uint32_t mask, want;
    bool is;
  } const cases[] = {
      {8, bytes - 16, 0xFFFFFFFFu, 0x00FFFFFFu, true},
      {0, bytes, 0xFFFFFFFFu, 0x00FFFFFFu, false},  // the first two words are still zero
      {0, bytes, 0xFF000000u, 0, true},             // every alpha byte is zero
      {page + 4, page * 3, 0xFFFFFFFFu, 0x00FFFFFFu, true},
      {page, page * 2, 0x0000FFFFu, 0x0000FFFFu, true},
      {page, page * 2, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
      {page + 2, 8, 0xFFFFFFFFu, 0x00FFFFFFu, false},  // not whole words
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.at, c.n, c.mask, c.want), c.is) << c.at << " " << c.n;
  // Written pages are read as they are: the same value still answers so, another not.
  reinterpret_cast<uint32_t*>(buf + page * 8)[5] = 0x00FFFFFFu;
  EXPECT_TRUE(ask(8, bytes - 16, 0xFFFFFFFFu, 0x00FFFFFFu));
  reinterpret_cast<uint32_t*>(buf + page * 9)[7] = 0x01FFFFFFu;
  EXPECT_FALSE(ask(8, bytes - 16, 0xFFFFFFFFu, 0x00FFFFFFu));
  EXPECT_TRUE(ask(8, page * 9 - 8, 0xFFFFFFFFu, 0x00FFFFFFu));
  // Handed back, then refilled over part: each part answers with its own value.
  reinterpret_cast<uint32_t*>(buf + page * 9)[7] = 0x00FFFFFFu;
  pixmem::releaseUniformPages(buf, bytes);
  ASSERT_TRUE(pixmem::fillLazily(buf + page * 4, page * 2, 0x80402010u));
  EXPECT_TRUE(ask(page * 4, page * 2, 0xFFFFFFFFu, 0x80402010u));
  EXPECT_TRUE(ask(8, page * 4 - 8, 0xFFFFFFFFu, 0x00FFFFFFu));
  EXPECT_TRUE(ask(page * 6, bytes - page * 6 - 8, 0xFFFFFFFFu, 0x00FFFFFFu));
  EXPECT_FALSE(ask(8, bytes - 16, 0xFFFFFFFFu, 0x00FFFFFFu));
  pixmem::unmapPixels(buf, bytes);
}

// A refill with the value a range already reads as through its views leaves the pages
// read since mapped (each remapped page would fault again on the next read); any other
// value, or a range with a written page, is filled as asked.
TEST(PixelMemory, RefillWithTheValueAlreadyShownKeepsPagesMapped) {
  const uint64_t page = 4096, bytes = page * 8;
  uint8_t* buf = pixmem::mapPixels(bytes);
  ASSERT_NE(buf, nullptr);
  const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(map, 0);
  const auto mapped = [&](uint64_t at) {
    uint64_t entry = 0;
    EXPECT_EQ(pread(map, &entry, 8, off_t((uintptr_t(buf) + at) / page * 8)), 8);
    return (entry >> 63) != 0;
  };
  const auto reads = [&](uint64_t at, uint64_t n, uint32_t v) {
    for (uint64_t i = at; i < at + n; i += 4)
      if (*reinterpret_cast<volatile uint32_t*>(buf + i) != v) return false;
    return true;
  };
  const uint32_t canvas = 0xFFE0D0C0u, other = 0xFF102030u;
  ASSERT_TRUE(pixmem::fillLazily(buf, bytes, canvas));
  ASSERT_TRUE(reads(0, bytes, canvas));
  EXPECT_TRUE(mapped(page * 3));
  ASSERT_TRUE(pixmem::fillLazily(buf + page - 8, page * 5 + 16, canvas));
  EXPECT_TRUE(mapped(page * 3)) << "the same value mapped again";
  EXPECT_TRUE(reads(0, bytes, canvas));
  ASSERT_TRUE(pixmem::fillLazily(buf + page * 2, page * 2, other));
  EXPECT_TRUE(reads(page * 2, page * 2, other));
  EXPECT_TRUE(reads(0, page * 2, canvas) && reads(page * 4, page * 4, canvas));
  ASSERT_TRUE(pixmem::fillLazily(buf, bytes, canvas));
  EXPECT_TRUE(reads(0, bytes, canvas));
  reinterpret_cast<uint32_t*>(buf + page * 5)[3] = other;
  ASSERT_TRUE(pixmem::fillLazily(buf, bytes, canvas));
  EXPECT_TRUE(reads(0, bytes, canvas));
  close(map);
  pixmem::unmapPixels(buf, bytes);
}

// The halving reduction of the flow and pyramid levels skips rows it would leave as they
// are (transparent source over transparent targets) on lazily filled buffers: the bytes
// are those of the same images on the heap, whatever the targets' hidden colour and
// where some source or target rows are not transparent.
TEST(PixelMemory, ReductionOverTransparentRowsMatchesTheHeapForm) {
  FillSwitches keep;
  pixmem::setEagerFill(false);
  const auto make = [](TMTC& src, TMTC& dst, int pattern) {
    // 600 x 900 source over a 300 x 450 target: each run of rows (about a megabyte) is
    // looked at on its own.
    src.setLazyFill(true);
    dst.setLazyFill(true);
    ASSERT_TRUE(src.Resize(600, 900));
    ASSERT_TRUE(dst.Resize(300, 450));
    src.fillAll(0x00FFFFFFu);
    dst.fillAll(pattern & 1 ? 0x00123456u : 0xFF123456u);
    if (pattern & 2) *src.pixel(599, 700) = sBGRA::fromU32(0x40102030u);  // one visible pixel
    if (pattern & 4) dst.fillRows(440, 450, 0x80FFFFFFu);                  // targets seen through
    if (pattern & 8) *dst.pixel(0, 3) = sBGRA::fromU32(0x00ABCDEFu);       // hidden colour, written
  };
  for (int pattern = 0; pattern < 16; ++pattern) {
    for (bool phase : {false, true}) {
      SCOPED_TRACE(::testing::Message() << pattern << " " << phase);
      TMTC lazySrc, lazyDst, heapSrc, heapDst;
      pixmem::setMapThreshold(64 * 1024);
      make(lazySrc, lazyDst, pattern);
      pixmem::setMapThreshold(uint64_t(1) << 40);
      make(heapSrc, heapDst, pattern);
      const sBox box{0, 0, 300, 450};
      reduceHalfImage(lazyDst, lazySrc, box, true, phase, phase);
      reduceHalfImage(heapDst, heapSrc, box, true, phase, phase);
      for (int32_t y = 0; y < 450; ++y)
        ASSERT_EQ(std::memcmp(lazyDst.rowAddr(y), heapDst.rowAddr(y), 300 * 4), 0) << "row " << y;
    }
  }
}

struct PenHost : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};

uint64_t flatHash(const CDibCore& img) {
  zvtest::Hasher h;
  h.put(img.size());
  const size_t row = size_t(img.width()) * img.getPixelBytes();
  for (int32_t y = 0; y < img.height(); ++y) h.add(img.rowAddr(y), row);
  return h.h;
}

// A record's colour is held encoded so that the blank colour is all zero bytes; every
// way of reading and writing it must still see the plain colour, byte by byte.
TEST(BlockRecord, ColourReadsAndWritesAsPlainBytes) {
  SBlockPack rec{sBGRA::fromU32(SBlockColor::kBlank), 0};
  const uint8_t zero[sizeof rec] = {};
  EXPECT_EQ(std::memcmp(&rec, zero, sizeof rec), 0) << "a blank record must be zero bytes";
  struct Case {
    uint32_t start;
    int byte;  // 0 B, 1 G, 2 R, 3 A
    uint8_t value;
  } const cases[] = {
      {0x00FFFFFFu, 3, 0xFF}, {0x00FFFFFFu, 0, 0x00}, {0x12345678u, 1, 0xAB},
      {0x80000000u, 2, 0x7F}, {0xFFFFFFFFu, 3, 0x00}, {0x00000000u, 0, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    rec.bgCol = sBGRA::fromU32(c.start);
    sBGRA want = sBGRA::fromU32(c.start);
    EXPECT_EQ(rec.bgCol.u32(), c.start);
    EXPECT_EQ(uint32_t(uint8_t(rec.bgCol.B)) | uint32_t(uint8_t(rec.bgCol.G)) << 8 |
                  uint32_t(uint8_t(rec.bgCol.R)) << 16 | uint32_t(uint8_t(rec.bgCol.A)) << 24,
              c.start);
    switch (c.byte) {
      case 0: rec.bgCol.B = c.value; want.B = c.value; break;
      case 1: rec.bgCol.G = c.value; want.G = c.value; break;
      case 2: rec.bgCol.R = c.value; want.R = c.value; break;
      default: rec.bgCol.A = c.value; want.A = c.value;
    }
    EXPECT_EQ(rec.bgCol.u32(), want.u32());
    EXPECT_EQ(sBGRA(rec.bgCol).u32(), want.u32());
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(rec.bgCol.channel(ch), uint8_t(want.u32() >> (8 * ch)));
    // One byte copied from another record changes that byte only.
    SBlockPack other{sBGRA::fromU32(0xA1B2C3D4u), 0};
    rec.bgCol.G = other.bgCol.G;
    want.G = 0xC3;
    EXPECT_EQ(rec.bgCol.u32(), want.u32());
    other.bgCol = rec.bgCol;
    EXPECT_EQ(other.bgCol.u32(), want.u32());
  }
}

// A new store left blank (lazy) against the same store with every record written
// (eager): every whole-image pass that skips a blank store must give the same bytes,
// and a record handed out and changed must end the skipping.
TEST(BlockRecord, BlankStoreAnswersLikeAWrittenOne) {
  FillSwitches keep;
  pixmem::setMapThreshold(1024);  // tables of this size come from the page mapper
  const int32_t w = 300, h = 170;  // partial blocks at the right and bottom
  const auto make = [&](bool eager) {
    pixmem::setEagerFill(eager);
    auto s = std::make_unique<CBlockVMTC>(w, h);
    pixmem::setEagerFill(false);
    return s;
  };
  const auto flat = [](CBlockVMTC& s, int pass, uint32_t under) {
    TMTC d;
    EXPECT_TRUE(d.Resize(333, 190));
    d.fillAll(under);
    sPos p{7, 5};
    sBox b{0, 0, s.Width(), s.Height()};
    uint32_t corner = 0;
    switch (pass) {
      case 0: s.bltTo(d, p, b, 255, false); break;
      case 1: s.bltTo(d, p, b, 90, true); break;
      case 2: s.copyOver(d, SBlockColor::kBlank); break;
      case 3: s.FilterSmallenPart(d, 3, 2, 200, 100, 0, 0, s.Width(), s.Height()); break;
      default:
        if (s.cornerUniform(corner)) d.fillAll(corner);
    }
    return flatHash(d);
  };
  const auto records = [](CBlockVMTC& s) {
    std::vector<uint64_t> v;
    for (int32_t y = 0; y < s.Height(); ++y)
      for (int32_t x = 0; x < s.Width(); ++x) v.push_back(s.getColor(x, y));
    v.push_back(uint64_t(s.getCommitBlockCount()));
    return v;
  };
  // Whole-image passes that keep the blank colour, then one that changes it.
  const auto edits = [](CBlockVMTC& s, int step) {
    sBox all{0, 0, s.Width(), s.Height()};
    switch (step) {
      case 0: s.setAlphaAll(0); break;
      case 1: s.fillImage(all, SBlockColor::kBlank); break;
      case 2: s.shrinkMemory(true); break;
      default: s.setAlphaAll(0x40);
    }
  };
  for (int under : {0, 1}) {
    const uint32_t bg = under ? 0xFF123456u : SBlockColor::kBlank;
    auto lazy = make(false), eager = make(true);
    ASSERT_TRUE(lazy->isBlank());
    ASSERT_FALSE(eager->isBlank());
    for (int step = 0; step < 4; ++step) {
      SCOPED_TRACE(step);
      edits(*lazy, step);
      edits(*eager, step);
      for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(flat(*lazy, pass, bg), flat(*eager, pass, bg)) << pass;
      EXPECT_EQ(records(*lazy), records(*eager));
    }
  }
  // A pixel written through a handed-out record shows in the passes that skipped before.
  for (int how : {0, 1}) {
    auto lazy = make(false), eager = make(true);
    for (CBlockVMTC* s : {lazy.get(), eager.get()}) {
      if (how == 0)
        s->setPixel(250, 160, 0xFF00FF00u);
      else
        s->getBlockBase()[3].bgCol = sBGRA::fromU32(0x80402010u);
    }
    EXPECT_FALSE(lazy->isBlank());
    for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(flat(*lazy, pass, 0), flat(*eager, pass, 0)) << how << pass;
    EXPECT_EQ(records(*lazy), records(*eager));
  }
}

// Layers (every level), the flow's colour and alpha levels and the merged levels as they
// stand (not merged again, so never-merged parts of the pyramid are compared too).
std::vector<uint64_t> snapshot(TPaper& p) {
  std::vector<uint64_t> v{zvtest::hashDoc(p)};
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    v.push_back(flatHash(*p.FlowImage()->getImage(k)));
    v.push_back(flatHash(*p.FlowImage()->getMask(k)));
    v.push_back(flatHash(*p.GetMergedImage(k)));
  }
  return v;
}

void stroke6(TPaper& p, TStroke& pen, zvtest::TestRng& rng, uint8_t mode) {
  TBrushParam b;
  b.Init();
  b.mode = mode;
  b.diameter = float(4 + rng.below(30));
  b.opacity = 100;
  b.hardness = 1;
  b.color = sBGRA::fromU32(uint32_t(rng.next()) | 0xFF000000u);
  p.SetBrushParam(b);
  const sSize s = p.PaperSize();
  const int n = 3 + int(rng.below(6));
  for (int i = 0; i < n; ++i) {
    TStrokePacket pk{uint8_t(i == 0 ? siBeginStroke : i + 1 == n ? siEndStroke : siStroking),
                     float(rng.below(uint32_t(s.x))), float(rng.below(uint32_t(s.y))), 0.3f + 0.1f * float(i % 7), 0};
    if (i == 0)
      p.eventStrokeBegin6(&pen, &pk, true);
    else
      p.eventStrokeAdd6(&pen, &pk, true);
  }
}

void strokeOlder(TPaper& p, TStroke& pen, zvtest::TestRng& rng, int gen) {
  p.switchPaintLevel(gen == 4 ? PAINT_LEVEL_zV4 : PAINT_LEVEL_zV5);
  pen.SetDrawLayer(p.ActiveLayer());
  pen.SetDrawColor(uint32_t(rng.next()) | 0xFF000000u);
  const sSize s = p.PaperSize();
  const auto x = [&] { return float(rng.below(uint32_t(s.x))); };
  const auto y = [&] { return float(rng.below(uint32_t(s.y))); };
  if (gen == 4)
    p.eventStrokeBegin4(p.FlowImage(), &pen, x(), y(), 0.5f, true);
  else
    p.eventStrokeBegin5(p.FlowImage(), &pen, x(), y(), 0.5f, true);
  for (int i = 0; i < 5; ++i) {
    if (gen == 4)
      p.eventStrokeAdd4(p.FlowImage(), &pen, x(), y(), i == 4 ? 0.0f : 0.7f, true);
    else
      p.eventStrokeAdd5(p.FlowImage(), &pen, x(), y(), i == 4 ? 0.0f : 0.7f, true);
  }
  sBox box{};
  if (gen == 4)
    p.eventStrokeEnd4(p.FlowImage(), &pen, box, true);
  else
    p.eventStrokeEnd5(p.FlowImage(), &pen, box, true);
  p.switchPaintLevel(PAINT_LEVEL_zV6);
}

// One random editing run; the snapshot after each step.
std::vector<std::vector<uint64_t>> run(uint64_t seed, bool eager) {
  pixmem::setEagerFill(eager);
  zvtest::TestRng rng(seed);
  TStroke pen;
  PenHost host;
  host.pen = &pen;
  TPaper p(&host, 64, 64);
  // Odd seeds: a paper whose first levels hold runs of a megabyte of one colour, which
  // whole-row merges and refreshes give back to first touch.
  const int32_t w = seed % 2 ? 700 : 203 + int32_t(seed % 3) * 17, h = seed % 2 ? 520 : 151;
  EXPECT_EQ(p.eventEditCreate("lazy", p.FlowImage(), w, h, w, h, 72, false, false), ST_OK);
  EXPECT_TRUE(p.startPaintMode());
  pen.SetDrawLayer(p.ActiveLayer());
  std::vector<std::vector<uint64_t>> out{snapshot(p)};
  for (int step = 0; step < 40; ++step) {
    TFlowImage* f = p.FlowImage();
    const int32_t n = p.getLayerCount();
    const int32_t a = int32_t(rng.below(uint32_t(n)));
    udUpdateType ut = 0;
    sRect r{};
    bool whole = false;
    switch (rng.below(14)) {
      case 0: p.eventLayerAdd(f, LM_STD, true); break;
      case 1: p.EventLayerActive(f, a, emLayerImage); pen.SetDrawLayer(p.ActiveLayer()); break;
      case 2: stroke6(p, pen, rng, 1); break;
      case 3: stroke6(p, pen, rng, uint8_t(2 + rng.below(6))); break;
      case 4: strokeOlder(p, pen, rng, 4); break;
      case 5: strokeOlder(p, pen, rng, 5); break;
      case 6:
        p.eventFillRect(f, p.ActiveLayer(), {float(rng.below(200)), float(rng.below(150))},
                        {float(rng.below(200)), float(rng.below(150))}, true, true);
        break;
      case 7: p.eventFillAll(f, p.ActiveLayer(), uint32_t(rng.next()) | 0x80000000u, true, true); break;
      case 8: {
        const uint32_t none[6] = {};
        eventFilterReplay(p, f, p.ActiveLayer(), kGroupFilter0, kFltNegative, none, false, true);
        break;
      }
      case 9: {
        const uint32_t levels[6] = {2 + uint32_t(rng.below(6))};
        eventFilterReplay(p, f, p.ActiveLayer(), kGroupFilter2, kFltPosterize, levels, false, true);
        break;
      }
      case 10: p.eventLayerUndo(f, p.ActiveLayer(), r, ut); whole = true; break;
      case 11: p.eventLayerRedo(f, p.ActiveLayer(), r, ut); whole = true; break;
      case 12:
        p.eventEditResize(f, w + int32_t(rng.below(60)) - 30, h + int32_t(rng.below(60)) - 30,
                          int32_t(rng.below(9)), 1, true);
        whole = true;
        break;
      default: p.EventEditPC(uint32_t(rng.next()) & 0xFFFFFFu, true);
    }
    if (whole) {
      p.UpdateMergedImages(nullptr);
    } else {
      const sBox box = rectToBox(p.LastUpdateRect());
      p.UpdateMergedImages(&box);
    }
    out.push_back(snapshot(p));
  }
  return out;
}

TEST(PaperLazyFill, EagerAndLazyFillsGiveTheSameBytesAfterEveryStep) {
  FillSwitches keep;
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE(seed);
    // Low enough that the flow's and the pyramid's first levels of a small paper are
    // mapped buffers, with page edges inside rows; the last run maps the layers' block
    // tables too.
    pixmem::setMapThreshold(seed == 5 ? 2048 : 16 * 1024);
    const auto eager = run(seed, true);
    const auto lazy = run(seed, false);
    ASSERT_EQ(eager.size(), lazy.size());
    for (size_t i = 0; i < eager.size(); ++i) ASSERT_EQ(eager[i], lazy[i]) << "step " << i;
  }
}

// Papers made one after another in one process take the flow's and the merged levels'
// memory the previous one gave back, pages already made, and fill it in place: every
// step reads as with eager fills, on fresh memory and on reused memory alike.
TEST(PaperLazyFill, PapersOnMemoryAnEarlierOneGaveBackGiveTheSameBytes) {
  FillSwitches keep;
  pixmem::setMapThreshold(16 * 1024);
  for (uint64_t seed : {1, 3, 4}) {
    SCOPED_TRACE(seed);
    pixmem::releaseKeptMappings();
    const auto eager = run(seed, true);
    pixmem::releaseKeptMappings();
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      const auto lazy = run(seed, false);
      ASSERT_EQ(eager.size(), lazy.size());
      for (size_t i = 0; i < eager.size(); ++i) ASSERT_EQ(eager[i], lazy[i]) << "step " << i;
    }
    // The odd seeds' levels are large enough to be kept: the last paper's were.
    if (seed % 2) {
      bool reused = false;
      const uint64_t level0 = uint64_t(700) * 520 * 4;
      uint8_t* p = pixmem::mapPixels(level0, true, true, &reused);
      EXPECT_TRUE(reused);
      pixmem::unmapPixels(p, level0);
    }
  }
  pixmem::releaseKeptMappings();
}

// A picture laid over the whole paper and merged: the merged levels' rows then take
// fresh pages instead of views of the canvas colour, and read as an eager fill gives them,
// with the canvas showing through the picture's transparent and translucent pixels.
TEST(PaperLazyFill, APictureOverTheWholePaperMergesAsWithEagerFills) {
  FillSwitches keep;
  pixmem::setMapThreshold(16 * 1024);
  const auto merged = [](bool eager) {
    pixmem::setEagerFill(eager);
    PenHost host;
    TPaper p(&host, 64, 64);
    const int32_t w = 701, h = 523;
    EXPECT_EQ(p.eventEditCreate("picture", p.FlowImage(), w, h, w, h, 72, false, false), ST_OK);
    p.EventEditPC(0x336699u, true);
    TMTC pic(w, h);
    zvtest::TestRng rng(64);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = uint32_t(rng.next());
        *pic.pixel(x, y) = sBGRA::fromU32(y % 50 == 7 ? v & 0x7FFFFFFFu : v | 0xFF000000u);
      }
    EXPECT_TRUE(p.bltToLayer(p.ActiveLayer(), pic, 0, 0, 255));
    p.makeMergedImage();
    return snapshot(p);
  };
  EXPECT_EQ(merged(false), merged(true));
}

}  // namespace

}  // namespace zvt_document_PaperLazyFill_test
