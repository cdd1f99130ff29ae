// The document hash reads pixels a block run at a time; it must hash what a per-pixel
// getColor walk hashes, for every state a block can be in.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "paperHash.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zvt_document_PaperHash_test {

using namespace zv;

template <class Store>
uint64_t perPixel(Store& img) {
  zvtest::Hasher H;
  for (int32_t y = 0; y < img.Height(); ++y)
    for (int32_t x = 0; x < img.Width(); ++x) H.put(img.getColor(x, y));
  return H.h;
}

// Each block: left blank, uniform with a random value, committed with that value, or
// committed with random pixels (the edge blocks' pixels beyond the image untouched).
template <class Store>
void scramble(Store& img, uint32_t valueMask, std::mt19937& rng) {
  SBlockPack* base = img.getBlockBase();
  for (int32_t i = 0; i < img.getBlockCount(); ++i) {
    const uint32_t kind = rng() % 4;
    if (kind == 0) continue;
    base[i].bgCol = sBGRA::fromU32(uint32_t(rng()) & valueMask);
    if (kind == 1) continue;
    img.commitBlock(&base[i]);
    if (kind == 2) continue;
    const sBox b = img.blockBox(&base[i]);
    for (int32_t y = b.y; y < b.y + b.h; ++y)
      for (int32_t x = b.x; x < b.x + b.w; ++x)
        if (rng() % 3) img.setPixel(x, y, uint32_t(rng()) & valueMask);
  }
}

TEST(PaperHash, BlockRunsHashAsPerPixelReads) {
  std::mt19937 rng(7);
  const int32_t sizes[][2] = {{1, 1}, {1, 70}, {63, 2}, {64, 64}, {65, 65}, {130, 33}, {7, 300}};
  // 0 is the default unit; a layer refuses 64, which leaves it without blocks.
  for (const auto& s : sizes)
    for (int32_t unit : {0, 8, 16, 32, 64})
      for (int rep = 0; rep < 2; ++rep) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " unit " << unit << " rep " << rep);
        auto layer = unit ? std::make_unique<CBlockVMTC>(s[0], s[1], unit) : std::make_unique<CBlockVMTC>(s[0], s[1]);
        auto mask = unit ? std::make_unique<CBlockVCH>(s[0], s[1], unit, uint32_t(rng() & 0xFF))
                         : std::make_unique<CBlockVCH>(s[0], s[1]);
        if (rep) {
          scramble(*layer, 0xFFFFFFFFu, rng);
          scramble(*mask, 0xFFu, rng);
        }
        zvtest::Hasher a, b;
        a.putPixels<sBGRA>(*layer);
        b.putPixels<uint8_t>(*mask);
        EXPECT_EQ(a.h, perPixel(*layer));
        EXPECT_EQ(b.h, perPixel(*mask));
      }
}

}  // namespace zvt_document_PaperHash_test
