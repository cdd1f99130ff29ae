// PackBits and the blend-key table of the PSD files.
#include "files/PsdFormat.h"

#include <gtest/gtest.h>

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
