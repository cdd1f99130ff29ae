// The PSD writer's bytes: layers whose painted rectangles start and end off the block grid
// (so their rows cross block edges at odd places) and carry noise, runs and transparency
// must save byte for byte as they always have.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "docfile/PsdDocument.h"
#include "document/Paper.h"

namespace zvt_docfile_PsdWriter_test {

using namespace zv;

namespace {

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

// Layer k: noise over a rectangle of its own, a solid stripe and a run of one value broken
// now and then, the rest transparent.
void paintLayer(TMTC& img, int k, uint32_t& seed) {
  const int32_t W = img.width(), H = img.height();
  const int32_t x0 = 3 + 17 * k, y0 = 5 + 29 * k, x1 = W - 11 * k - 7, y1 = H - 13 * k - 2;
  for (int32_t y = 0; y < H; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.seek(0, y));
    for (int32_t x = 0; x < W; ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint32_t v = 0x00FFFFFFu;
      if (x >= x0 && x < x1 && y >= y0 && y < y1) {
        if (y % 23 < 4)
          v = 0xFF102030u + uint32_t(k);
        else if (x % 37 < 20)
          v = (seed >> 28) == 0 ? seed : 0xC0808080u;
        else
          v = seed | 0x01000000u;
      }
      row[x] = v;
    }
  }
}

TEST(PsdWriter, LayersOffTheBlockGridSaveTheSameBytes) {
  constexpr int32_t W = 301, H = 173;
  TPaper paper(nullptr, 64, 64);
  ASSERT_EQ(paper.eventEditCreate("psd", paper.FlowImage(), W, H, W, H, 72, true, true), ST_OK);
  TMTC flat(W, H);
  uint32_t seed = 2026;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) paper.CreateLayer(k, W, H, LM_STD, ltRaster, 255, true);
    paintLayer(flat, k, seed);
    ASSERT_TRUE(paper.bltToLayer(k, flat, 0, 0, 255));
  }
  paper.makeMergedImage();
  const std::string path = std::string(::testing::TempDir()) + "psdwriter_grid_" + std::to_string(getpid()) + ".psd";
  ASSERT_EQ(savePSD(path, paper), PSDW_OK);
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  std::remove(path.c_str());
  ASSERT_GT(bytes.size(), 1000u);
  // Pinned from the writer that read every channel a row at a time.
  EXPECT_EQ(fnv1a(bytes), 0x178ef753277ca5f6ull) << std::hex << fnv1a(bytes) << std::dec << " " << bytes.size();
}

}  // namespace

}  // namespace zvt_docfile_PsdWriter_test
