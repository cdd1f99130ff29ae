// Selection operations that copy one mask into a new one, with each allocation failed in
// turn: an operation that says it worked holds every pixel, one that could not finish
// leaves the slot as it was. Before, a block that found no memory was skipped and the
// operation reported a mask with a hole in it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../document/oomInjection.h"
#include "pixels/mask2Mngr.h"

namespace zvt_pixels_MaskCopyOom_test {

using namespace zv;
using Mask = CMaskMngr::Mask;

namespace {

constexpr sRect kSeen{-80, -80, 260, 260};  // beyond every mask below

// Slot 0: a 200 x 200 mask from document (-50, -50) with a pattern over many blocks,
// reaching past the 100 x 100 paper's left and top edges.
void build(CMaskMngr& list) {
  list.setPaperSize({100, 100});
  TChannel c(200, 200);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x) *c.byteAt(x, y) = uint8_t((x * 7 + y * 13) % 251 + 1);
  Mask old;
  ASSERT_TRUE(list.replaceMask(0, c, c.size(), TPoint{50, 50}, old, matNew));
}

std::vector<int32_t> valuesOf(const CMaskMngr& list) {
  std::vector<int32_t> v;
  const CMaskData& md = *list.getMask(0);
  for (int32_t y = kSeen.y0; y < kSeen.y1; y += 3)
    for (int32_t x = kSeen.x0; x < kSeen.x1; x += 3) v.push_back(md.getMaskValue(x, y));
  return v;
}

struct SCase {
  const char* name;
  std::function<bool(CMaskMngr&)> op;
};

}  // namespace

TEST(MaskCopyOutOfMemory, EveryOperationIsWholeOrLeavesTheSlot) {
  TChannel square(60, 60);
  square.PixelFill(200);
  const SCase cases[] = {
      {"cut to the paper", [](CMaskMngr& l) { return l.cutOutside(0); }},
      {"trim", [](CMaskMngr& l) { return l.shrinkSize(0); }},
      {"invert (extends to the paper first)",
       [](CMaskMngr& l) {
         Mask m;
         return l.invertMaskEx(0, m);
       }},
      {"intersect",
       [&](CMaskMngr& l) {
         Mask m;
         return l.replaceMask(0, square, square.size(), TPoint{-10, -10}, m, matAnd);
       }},
      {"subtract",
       [&](CMaskMngr& l) {
         Mask m;
         return l.replaceMask(0, square, square.size(), TPoint{-10, -10}, m, matSub);
       }},
      {"duplicate", [](CMaskMngr& l) { return l.duplicateMask(0) == 0 && l.getMaskCount() == 2; }},
  };
  for (const SCase& c : cases) {
    CMaskMngr ref(16);
    build(ref);
    ASSERT_TRUE(c.op(ref)) << c.name;
    const std::vector<int32_t> done = valuesOf(ref);
    bool ranThrough = false;
    for (long n = 0; n < 5000 && !ranThrough; ++n) {
      CMaskMngr list(16);
      build(list);
      const std::vector<int32_t> before = valuesOf(list);
      const SOomRun r = runFailingAt(n, [&] { return c.op(list); });
      ranThrough = !r.failed;
      if (r.ok) {
        EXPECT_EQ(valuesOf(list), done) << c.name << ": allocation " << n << " failed, the result has a hole";
      } else {
        ASSERT_TRUE(r.failed) << c.name;
        EXPECT_EQ(valuesOf(list), before) << c.name << ": allocation " << n << " failed, the slot changed";
      }
    }
    EXPECT_TRUE(ranThrough) << c.name;
  }
}

}  // namespace zvt_pixels_MaskCopyOom_test
