// The selected-area move's display and level arithmetic on a small layer: a red square
// under a square selection, moved, copied, carried with or without its layer mask.
#include <gtest/gtest.h>

#include "pixels/BlendKernels.h"
#include "pixels/mask2.h"
#include "selection/SelectMove.h"

namespace zv {
namespace zvt_selection_SelectMove_test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kClear = 0x00FFFFFFu;

struct Fixture {
  CBlockVMTC image{16, 16};
  CMaskData sel{0, 16, 16};
  CBlockVCH mask{16, 16};
  TMTC dst{16, 16};
  Fixture() {
    image.FillAll(kBlue);
    for (int y = 2; y < 6; ++y)
      for (int x = 2; x < 6; ++x) {
        image.setPixel(x, y, kRed);
        sel.Image()->setPixel(x, y, 255);
      }
    dst.fillAll(0);
  }
  SMoveLayerSource layer() {
    SMoveLayerSource L;
    L.image = &image;
    L.mix = mixSTD;
    L.blt = mixSTD;
    return L;
  }
  uint32_t at(int x, int y) const { return dst.getColor(x, y); }
};

TEST(SelectMove, LevelOffsetsAndRunningOffset) {
  TSelectMove m;
  m.addOffset(-4, 6);
  EXPECT_EQ(m.totalOffsetAt(2), (TPoint{0, 2}));  // (-4 + 3) / 4 and (6 + 3) / 4, toward zero
  m.moveOffset(9, -1);
  EXPECT_EQ(m.totalOffsetAt(0), (TPoint{5, 5}));
  m.addOffset(9, -1);
  EXPECT_EQ(m.FMoveOffsetX, 0);
  EXPECT_EQ(m.FMoveOffsetY, 0);
  EXPECT_EQ(m.FSumOffsetX, 5);
  Fixture f;
  m.setParam(&f.sel, {16, 16}, false);
  EXPECT_EQ(m.firstRectAt(0), (sRect{2, 2, 6, 6}));
  EXPECT_EQ(m.firstRectAt(2), (sRect{0, 0, 2, 2}));  // left and top down, right and bottom up
}

TEST(SelectMove, MoveCopyAndNoMove) {
  struct Case {
    bool copy;
    int dx;
    uint32_t atSource, atMoved;
  } cases[] = {
      {false, 6, kBlue & 0x00FFFFFFu, kRed},  // the cut leaves the source transparent
      {true, 6, kRed, kRed},                  // the copy keeps it
      {false, 0, kRed, kRed},                 // a move by nothing puts the lifted pixels back
  };
  for (const Case& c : cases) {
    Fixture f;
    TSelectMove m;
    m.setParam(&f.sel, {16, 16}, c.copy);
    m.moveOffset(c.dx, 0);
    SMoveLayerSource L = f.layer();
    ASSERT_TRUE(m.CopyMoveImage(f.dst, L, {0, 0}, {0, 0, 16, 16}, 0, mtLayerImage));
    EXPECT_EQ(f.at(3, 3) >> 24, c.atSource >> 24) << c.copy << " " << c.dx;
    if (c.atSource >> 24) {
      EXPECT_EQ(f.at(3, 3), c.atSource);
    }
    EXPECT_EQ(f.at(3 + c.dx, 3), c.atMoved) << c.copy << " " << c.dx;
    EXPECT_EQ(f.at(12, 12), kBlue);  // outside both, as it was
    EXPECT_EQ(m.GetColor(L, 3 + c.dx, 3, 0), c.atMoved);
  }
}

TEST(SelectMove, MaskTargetMovesOnlyTheMask) {
  // The layer mask is 100 over the square and 255 elsewhere. Moving the mask alone clears
  // the selected part of it and lays its 100 over the blue pixels six to the right; the
  // image stays where it is.
  Fixture f;
  sBox all{0, 0, 16, 16};
  f.mask.fillArea(all, 255);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) f.mask.setPixel(x, y, 100);
  TSelectMove m;
  m.setParam(&f.sel, {16, 16}, false);
  m.addOffset(6, 0);
  SMoveLayerSource L = f.layer();
  L.mask = &f.mask;
  ASSERT_TRUE(m.CopyMoveImage(f.dst, L, {0, 0}, {0, 0, 16, 16}, 0, mtLayerMask));
  EXPECT_EQ(f.at(3, 3) >> 24, 0u);
  EXPECT_EQ(f.at(9, 3), (kBlue & 0x00FFFFFFu) | 100u << 24);
  EXPECT_EQ(f.at(12, 12), kBlue);
  // A text layer is shown where it is, even when image and mask are both carried.
  Fixture t;
  t.mask.fillArea(all, 255);
  SMoveLayerSource T = t.layer();
  T.isText = true;
  T.mask = &t.mask;
  ASSERT_TRUE(m.CopyMoveImage(t.dst, T, {0, 0}, {0, 0, 16, 16}, 0, mtBoth));
  EXPECT_EQ(t.at(9, 3), kBlue);
  EXPECT_EQ(t.at(3, 3) >> 24, 0u);
}

TEST(SelectMove, OlderBindsSkipZeroBlocksOfTheMovedMask) {
  // The selected square lies in an untouched block of 0; it is moved into a block of 200.
  // Newer binds paste the zeros; older ones leave the untouched zero block out.
  for (uint32_t version : {0x80000u, 0xC0000u}) {
    CMaskData sel(0, 128, 64);
    for (int y = 2; y < 6; ++y)
      for (int x = 2; x < 6; ++x) sel.Image()->setPixel(x, y, 255);
    CBlockVCH mask(128, 64);
    sBox right{64, 0, 64, 64};
    mask.fillArea(right, 200);
    TSelectMove m(version);
    m.setParam(&sel, {128, 64}, true);
    m.addOffset(70, 0);
    TChannel out(128, 64);
    ASSERT_TRUE(m.CopyMoveMask(out, mask, {0, 0}, 255, {0, 0}, {0, 0, 128, 64}));
    EXPECT_EQ(*out.byteAt(73, 3), version <= 0x80000u ? 200 : 0) << std::hex << version;
    EXPECT_EQ(*out.byteAt(80, 3), 200);
  }
}

}  // namespace
}  // namespace zvt_selection_SelectMove_test
}  // namespace zv
