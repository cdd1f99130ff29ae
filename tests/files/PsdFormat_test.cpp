// PackBits and the blend-key table of the PSD files.
#include "files/PsdFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace zvt_files_PsdFormat_test {

namespace {

using namespace zv;

// The packed sample and its unpacked form from Apple's Technical Note TN1023.
const std::vector<uint8_t> kPacked = {0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A, 0xFD, 0xAA,
                                      0x03, 0x80, 0x00, 0x2A, 0x22, 0xF7, 0xAA};
const std::vector<uint8_t> kUnpacked = {0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0xAA, 0xAA,
                                        0xAA, 0xAA, 0x80, 0x00, 0x2A, 0x22, 0xAA, 0xAA,
                                        0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

std::vector<uint8_t> unpack(const std::vector<uint8_t>& packed, size_t room) {
  std::vector<uint8_t> out(room, 0x55);
  out.resize(psdUnpackBits(packed.data(), packed.size(), out.data(), out.size()));
  return out;
}

TEST(PsdPackBits, AppleSampleDecodesAndRoundTrips) {
  EXPECT_EQ(unpack(kPacked, 64), kUnpacked);
  std::vector<uint8_t> packed;
  const size_t n = psdPackBits(kUnpacked.data(), kUnpacked.size(), packed);
  EXPECT_EQ(n, packed.size());
  EXPECT_LE(n, kPacked.size());
  EXPECT_EQ(unpack(packed, 64), kUnpacked);
}

TEST(PsdPackBits, RandomRowsRoundTripWithinTheWorstCase) {
  std::mt19937 rng(7);
  for (size_t len : {0u, 1u, 2u, 3u, 127u, 128u, 129u, 130u, 257u, 1000u, 10000u}) {
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<uint8_t> row(len);
      // noise, runs, and noise with a few values (short runs between literals)
      for (auto& b : row)
        b = uint8_t(kind == 0 ? rng() : kind == 1 ? (rng() % 4 == 0 ? rng() : 9) : rng() % 3);
      std::vector<uint8_t> packed;
      psdPackBits(row.data(), row.size(), packed);
      // Worst case of the scheme: "x y y" repeated packs 3 bytes into 4, so the widest
      // layer row (10000) stays far below the 16-bit count.
      EXPECT_LE(packed.size(), len * 4 / 3 + 2) << len << " " << kind;
      EXPECT_EQ(unpack(packed, len + 8), row) << len << " " << kind;
    }
  }
}

// The packer as it was written first, a byte at a time: the files saved before must come
// out byte for byte the same.
std::vector<uint8_t> packBytewise(const std::vector<uint8_t>& src) {
  std::vector<uint8_t> out;
  const size_t n = src.size();
  size_t i = 0;
  while (i < n) {
    if (i + 1 == n) {
      out.push_back(0);
      out.push_back(src[i++]);
      continue;
    }
    if (src[i] == src[i + 1]) {
      const size_t most = std::min<size_t>(128, n - i);
      size_t run = 2;
      while (run < most && src[i + run] == src[i]) ++run;
      out.push_back(uint8_t(1 - int(run)));
      out.push_back(src[i]);
      i += run;
      continue;
    }
    const size_t most = std::min<size_t>(128, n - i);
    size_t len = 1;
    while (len < most && !(i + len + 1 < n && src[i + len] == src[i + len + 1])) ++len;
    out.push_back(uint8_t(len - 1));
    out.insert(out.end(), src.begin() + ptrdiff_t(i), src.begin() + ptrdiff_t(i + len));
    i += len;
  }
  return out;
}

TEST(PsdPackBits, PacksAsTheBytewisePacker) {
  std::mt19937 rng(11);
  std::vector<std::vector<uint8_t>> rows;
  // Runs and literals ending at, just before and just past every lane and token edge.
  for (size_t len = 0; len <= 300; ++len)
    for (int kind = 0; kind < 5; ++kind) {
      std::vector<uint8_t> row(len);
      for (size_t k = 0; k < len; ++k)
        row[k] = uint8_t(kind == 0   ? rng()
                         : kind == 1 ? 7
                         : kind == 2 ? (rng() % 8 == 0 ? rng() : 9)
                         : kind == 3 ? rng() % 3
                                     : (k % 40 < 20 ? k : 5));
      rows.push_back(std::move(row));
    }
  // A wide row of soft noise over a band, as a painted layer's channel.
  std::vector<uint8_t> wide(4000);
  for (size_t k = 0; k < wide.size(); ++k) wide[k] = k < 1000 || k > 3000 ? 0 : uint8_t(k / 20 + rng() % 4);
  rows.push_back(wide);
  // The writer's buffer keeps every row, its room past them left as the last pack left it.
  PackedBytes all = {0xEE};
  std::vector<uint8_t> allWant = {0xEE};
  for (const auto& row : rows) {
    std::vector<uint8_t> packed = {0xEE};  // appended after what is there
    const size_t n = psdPackBits(row.data(), row.size(), packed);
    const std::vector<uint8_t> want = packBytewise(row);
    ASSERT_EQ(n, want.size()) << row.size();
    ASSERT_EQ(std::vector<uint8_t>(packed.begin() + 1, packed.end()), want) << row.size();
    ASSERT_EQ(packed[0], 0xEE);
    ASSERT_EQ(psdPackBits(row.data(), row.size(), all), want.size()) << row.size();
    allWant.insert(allWant.end(), want.begin(), want.end());
  }
  EXPECT_TRUE(std::equal(all.begin(), all.end(), allWant.begin(), allWant.end()));
}

TEST(PsdPackBits, DecodingNeverWritesBeyondItsRoom) {
  // A run of 129, then a literal of 3 of which the data holds only 2.
  const std::vector<uint8_t> packed = {0x80, 0x11, 0x02, 0x01, 0x02};
  std::vector<uint8_t> out(200, 0x55);
  EXPECT_EQ(psdUnpackBits(packed.data(), packed.size(), out.data(), 5), 5u);
  EXPECT_EQ(out[4], 0x11);
  EXPECT_EQ(out[5], 0x55);
  EXPECT_EQ(psdUnpackBits(packed.data(), packed.size(), out.data(), out.size()), 131u);
  EXPECT_EQ(out[128], 0x11);
  EXPECT_EQ(out[130], 0x02);
  EXPECT_EQ(out[131], 0x55);
  // A run control without its byte adds nothing.
  const uint8_t lone = 0xFE;
  EXPECT_EQ(psdUnpackBits(&lone, 1, out.data(), out.size()), 0u);
}

TEST(PsdBlendKeys, EveryModeRoundTripsAndStrangersAreStandard) {
  for (int m = 0; m < LM_COUNT; ++m) {
    const char* key = psdKeyOfMode(TLayerMode(m));
    ASSERT_EQ(std::strlen(key), 4u);
    EXPECT_EQ(psdModeOfKey(key), TLayerMode(m)) << key;
  }
  EXPECT_STREQ(psdKeyOfMode(LM_MUL), "mul ");
  EXPECT_STREQ(psdKeyOfMode(LM_SCR), "scrn");
  EXPECT_STREQ(psdKeyOfMode(LM_PASSTHROUGH), "pass");
  EXPECT_STREQ(psdKeyOfMode(LM_SUBNEG), "lbrn");
  EXPECT_EQ(psdModeOfKey("diss"), LM_STD);
  EXPECT_EQ(psdModeOfKey("????"), LM_STD);
  EXPECT_TRUE(isPsdAdjustmentKey("hue "));
  EXPECT_TRUE(isPsdAdjustmentKey("SoCo"));
  EXPECT_FALSE(isPsdAdjustmentKey("luni"));
}

}  // namespace

}  // namespace zvt_files_PsdFormat_test
