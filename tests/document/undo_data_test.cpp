// The layer pixel records: level geometry, exact exchange of blocks, the reduced levels of
// a taken-over image, alpha trades, copies and the pixel commands.
#include <gtest/gtest.h>

#include "document/units/CanvasFlipUnits.h"
#include "document/units/LayerPixelUnits.h"
#include "undoDoubles.h"

namespace zvt_document_undo_data_test {

namespace {

using namespace zv;
using namespace undotest;

// copyOf grows the box outward to whole level 0 blocks, 32 pixels wide for an image and 64 for a
// mask. In the third case, x 33..34 becomes 32..64 and y 70..71 becomes 64..96. In the fourth, the
// right edge 160 and the bottom edge 130 both round up to 192, which gives 128 x 192 from the
// origin (64, 0).
TEST(UndoData, LevelsAreSizedForTheBoxWidenedToBlocks) {
  struct Case {
    sBox box;
    bool mask;
    sBox widened;
    int32_t firstBlock;
  };
  const Case cases[] = {
      {{5, 7, 40, 30}, false, {0, 0, 64, 64}, 32},
      {{5, 7, 40, 30}, true, {0, 0, 64, 64}, 64},
      {{33, 70, 1, 1}, false, {32, 64, 32, 32}, 32},
      {{100, 0, 60, 130}, true, {64, 0, 128, 192}, 64},
  };
  for (const auto& c : cases) {
    FakeLayer layer(0, 9, 200, 200);
    layer.addMask(200, 200, 0);
    sBox box = c.box;
    std::unique_ptr<IUndoUnit> rec;
    // Plain pointers into the record. They outlive the branch that fills them because the unit
    // owning the levels is moved into rec, which stays alive until the end of the case.
    std::vector<CBlockImage*> levels;
    if (c.mask) {
      auto m = SLayerMaskUndo::copyOf(undoMaskLevels(layer), box);
      EXPECT_EQ(m->box(), c.widened);
      for (auto& l : m->blocks.levels) levels.push_back(l.get());
      rec = std::move(m);
    } else {
      auto i = SLayerImageUndo::copyOf(undoImageLevels(layer), box);
      EXPECT_EQ(i->box(), c.widened);
      for (auto& l : i->blocks.levels) levels.push_back(l.get());
      rec = std::move(i);
    }
    EXPECT_EQ(box, c.widened);  // the caller's box is widened in place
    // Image blocks count against the undo limit; a layer mask's do not.
    EXPECT_EQ(rec->holdsImage(), !c.mask);
    ASSERT_EQ(levels.size(), size_t(kUndoLevelCount));
    for (int32_t i = 0; i < kUndoLevelCount; ++i) {
      // Sizes and block size are halved together, so each level has the same block grid. A
      // 64-pixel image box is two 32-pixel blocks on level 0 and two 2-pixel blocks on level 4.
      // The shifts are exact because the widened box is a multiple of the block size.
      EXPECT_EQ(levels[size_t(i)]->Width(), c.widened.w >> i);
      EXPECT_EQ(levels[size_t(i)]->Height(), c.widened.h >> i);
      EXPECT_EQ(levels[size_t(i)]->BlockUnitSize(), c.firstBlock >> i);
    }
  }
}

// A layer whose level 0 holds painted blocks beside uniform ones of another colour.
FakeLayer makePaintedLayer(zvtest::TestRng& rng) {
  FakeLayer layer(0, 7, 100, 70);
  layer.images[0]->FillAll(0x80112233);
  layer.paint({10, 10, 50, 50}, rng);
  return layer;
}

// Copies the pixels of every level out of the layer, so later edits can't change the result. The
// outer index is the level, the inner one y * width + x.
std::vector<std::vector<uint32_t>> snapshot(FakeLayer& l) {
  std::vector<std::vector<uint32_t>> s;
  for (auto& level : l.images) s.push_back(pixels(*level));
  return s;
}

// exchange is its own inverse: it trades the record's blocks with the layer's, so the same call
// serves undo and redo. The test checks the layer after each trade and the record after the
// second.
TEST(UndoData, SwappingTwiceRestoresBothSidesExactly) {
  zvtest::TestRng rng(11);
  FakeLayer layer = makePaintedLayer(rng);
  const auto before = snapshot(layer);

  // x 40..80 and y 35..65 round out to 32..96 both ways. The bottom passes the layer's height of
  // 70, so the record holds rows the layer doesn't have, and the loops below stop at the layer's
  // own size.
  sBox box{40, 35, 40, 30};  // widened to (32, 32, 64, 64)
  auto rec = SLayerImageUndo::copyOf(undoImageLevels(layer), box);
  std::vector<std::vector<uint32_t>> saved;
  for (auto& l : rec->blocks.levels) saved.push_back(pixels(*l));

  // The edit: new pixels everywhere and one block of the saved box made uniform.
  layer.paint({0, 0, 100, 70}, rng);
  // Exactly one block of the grid, inside the saved box, so the trade also has to put painted
  // pixels over a uniform block and take the uniform one into the record.
  sBox uniform{32, 32, 32, 32};
  layer.images[0]->fillImage(uniform, 0x00ABCDEF);
  // fillImage changed level 0 only. The reduced levels have to be brought up to date before the
  // snapshot, as it is the reference for each level.
  layer.undoUpdateMipmaps(nullptr);
  const auto after = snapshot(layer);

  // The target names the layer, the layer list and the paper, in that order. A record of one
  // layer's pixels needs just the first, and exchange writes the area it changed into t.box.
  SUndoUnitTarget t{&layer, nullptr, nullptr};
  ASSERT_TRUE(rec->exchange(t));
  EXPECT_EQ(t.box, (sBox{32, 32, 64, 64}));
  EXPECT_EQ(layer.previewUpdates, 1);
  for (int k = 0; k < kUndoLevelCount; ++k) {
    CBlockVMTC& l = *layer.images[size_t(k)];
    // The saved area shrinks with the level: 32..96 on level 0, 16..48 on level 1, 2..6 on level
    // 4. Inside it the old pixels must be back, and outside it the edit must be untouched.
    const int32_t lo = 32 >> k, hi = 96 >> k;  // the widened box on level k
    for (int32_t y = 0; y < l.Height(); ++y)
      for (int32_t x = 0; x < l.Width(); ++x) {
        const size_t i = size_t(y) * l.Width() + x;
        const bool saved = x >= lo && x < hi && y >= lo && y < hi;
        const uint32_t want = saved ? before[size_t(k)][i] : after[size_t(k)][i];
        ASSERT_EQ(l.getColor(x, y), want) << "level " << k << " at " << x << "," << y;
      }
  }

  ASSERT_TRUE(rec->exchange(t));
  EXPECT_EQ(snapshot(layer), after);
  for (size_t k = 0; k < rec->blocks.levels.size(); ++k)
    EXPECT_EQ(pixels(*rec->blocks.levels[k]), saved[k]) << k;
  // Without its layer the record cannot be applied.
  SUndoUnitTarget none{nullptr, nullptr, nullptr};
  EXPECT_FALSE(rec->exchange(none));
}

TEST(UndoData, MaskBlocksSwapTwiceExactly) {
  FakeLayer layer(0, 7, 100, 70);
  layer.addMask(130, 70, 255);
  zvtest::TestRng rng(5);
  // Writes random values into each level separately, so the reduced levels don't derive from level
  // 0. An exchange that recomputed them instead of trading the stored blocks would fail the
  // comparisons below.
  auto scribble = [&] {
    for (auto& m : layer.masks)
      for (int32_t y = 0; y < m->Height(); y += 3)
        for (int32_t x = 0; x < m->Width(); x += 2) m->setPixel(x, y, rng.byte());
  };
  scribble();
  std::vector<std::vector<uint32_t>> before, after;
  for (auto& m : layer.masks) before.push_back(pixels(*m));

  sBox box{70, 10, 20, 20};  // widened to (64, 0, 64, 64)
  auto rec = SLayerMaskUndo::copyOf(undoMaskLevels(layer), box);
  scribble();
  for (auto& m : layer.masks) after.push_back(pixels(*m));

  SUndoUnitTarget t{&layer, nullptr, nullptr};
  ASSERT_TRUE(rec->exchange(t));
  EXPECT_EQ(layer.maskPreviewUpdates, 1);
  for (int k = 0; k < kUndoLevelCount; ++k) {
    CBlockVCH& m = *layer.masks[size_t(k)];
    // The widened box starts at y 0, so the rows need an upper bound only. On level 4 the area is
    // x 4..8 and y 0..4.
    const int32_t x0 = 64 >> k, x1 = 128 >> k, y1 = 64 >> k;
    for (int32_t y = 0; y < m.Height(); ++y)
      for (int32_t x = 0; x < m.Width(); ++x) {
        const size_t i = size_t(y) * m.Width() + x;
        const bool saved = x >= x0 && x < x1 && y < y1;
        ASSERT_EQ(m.getColor(x, y), saved ? before[size_t(k)][i] : after[size_t(k)][i]) << k;
      }
  }
  ASSERT_TRUE(rec->exchange(t));
  for (size_t k = 0; k < layer.masks.size(); ++k) EXPECT_EQ(pixels(*layer.masks[k]), after[k]);
}

TEST(UndoData, TakenOverImageGetsFourReducedLevels) {
  auto tc = std::make_unique<CBlockVMTC>(70, 40);
  tc->setPixel(0, 0, 0xFFFF0000);  // opaque red
  tc->setPixel(1, 0, 0x00000000);
  tc->setPixel(0, 1, 0x800000FF);  // half blue
  tc->setPixel(1, 1, 0x00000000);
  // The image is 70 x 40, so this 6 x 8 box is all there is of the block in column 2, row 1.
  // Filling it leaves that block with a single colour.
  sBox far{64, 32, 6, 8};
  tc->fillImage(far, 0x00102030);  // colour only: stays a uniform block
  CBlockVMTC* level0 = tc.get();

  // With no reduced levels supplied, the record builds them from level 0. It takes the image out
  // of the caller's pointer, which is null afterwards.
  auto rec = SLayerImageUndo::takeOver(tc, nullptr);
  EXPECT_EQ(tc, nullptr);
  const auto& lv = rec->blocks.levels;
  ASSERT_EQ(lv.size(), 5u);
  EXPECT_EQ(lv[0].get(), level0);
  EXPECT_EQ(rec->box(), (sBox{0, 0, 70, 40}));
  // Each side is halved and rounded up, so an odd edge keeps its last pixel: 35 becomes 18, 9
  // becomes 5 and 5 becomes 3.
  const sSize sizes[] = {{70, 40}, {35, 20}, {18, 10}, {9, 5}, {5, 3}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(lv[size_t(k)]->Width(), sizes[k].x);
    EXPECT_EQ(lv[size_t(k)]->Height(), sizes[k].y);
    EXPECT_EQ(lv[size_t(k)]->BlockUnitSize(), 32 >> k);
    // The grid stays 3 x 2 throughout: 70 x 40 in blocks of 32, and still 5 x 3 in blocks of 2.
    // Block (2, 1) therefore covers the same part of the picture on every level, which the uniform
    // block check below relies on.
    EXPECT_EQ(lv[size_t(k)]->RepeatSize(), (sSize{3, 2}));
  }
  // Alpha (255 + 128 + 3) >> 2 = 96; red 255*255/383 = 169; blue 255*128/383 = 85.
  EXPECT_EQ(lv[1]->getColor(0, 0), 0x60A90055u);
  // A uniform block stays one without memory; without alpha it reads as clear white on
  // the reduced levels, as any reduced pixel without alpha does.
  psBlockPack uniformBlock = lv[2]->seekBlockBP(2, 1, false);
  EXPECT_FALSE(uniformBlock->committed());
  EXPECT_EQ(uniformBlock->bgCol.u32(), 0x00FFFFFFu);
}

// The caller's reduced levels are moved into the record, not copied, and a record handed
// back returns the very stores it took.
TEST(UndoData, TakenOverLevelsAreMovedAndComeBackWhole) {
  std::vector<std::unique_ptr<CBlockVMTC>> reduced;
  for (int32_t k = 1; k < kUndoLevelCount; ++k)
    reduced.push_back(std::make_unique<CBlockVMTC>(64 >> k, 64 >> k, 32 >> k));
  // Noted before the move, since identity is what is tested: equal pixels in newly made stores
  // would not do. Entry k here is level k + 1 of the record.
  const std::vector<CBlockVMTC*> stores = levelPointers(reduced);
  auto tc = std::make_unique<CBlockVMTC>(64, 64);
  CBlockVMTC* level0 = tc.get();

  auto rec = SLayerImageUndo::takeOver(tc, &reduced);
  EXPECT_TRUE(reduced.empty());
  for (size_t k = 0; k < stores.size(); ++k) EXPECT_EQ(rec->blocks.levels[k + 1].get(), stores[k]) << k;

  // Level 0 comes back as the return value and the reduced levels through the vector, which leaves
  // the record without any levels.
  tc = rec->giveBack(&reduced);
  EXPECT_EQ(tc.get(), level0);
  EXPECT_EQ(levelPointers(reduced), stores);
  EXPECT_TRUE(rec->blocks.levels.empty());

  // Fewer levels than a pyramid holds are not taken: the record works its own out.
  reduced.pop_back();
  // Three reduced levels are one short of the four needed, so the vector is left as it is. The
  // levels the record builds for itself aren't handed out by giveBack either, and the caller still
  // has three at the end.
  rec = SLayerImageUndo::takeOver(tc, &reduced);
  EXPECT_EQ(reduced.size(), 3u);
  ASSERT_EQ(rec->blocks.levels.size(), 5u);
  tc = rec->giveBack(&reduced);
  EXPECT_EQ(tc.get(), level0);
  EXPECT_EQ(reduced.size(), 3u);  // the caller's, untouched
}

TEST(UndoData, AlphaSavedAndTradedBothWays) {
  FakeLayer layer(0, 4, 100, 70);
  CBlockVMTC& img = *layer.images[0];
  // Alpha is x + y, at most 99 + 69 = 168, so it fits in its byte and differs between neighbouring
  // pixels. A plane put back at a wrong offset would show.
  for (int32_t y = 0; y < 70; ++y)
    for (int32_t x = 0; x < 100; ++x) img.setPixel(x, y, (uint32_t(x + y) << 24) | 0x00123456);
  const auto before = pixels(img);

  // Hangs over the left and bottom edges: x -10..20 is cut to 0..20 and y 60..80 to 60..70. One
  // byte for each of the 20 x 10 remaining pixels makes the 200 bytes expected below.
  sBox box{-10, 60, 30, 20};
  auto rec = SLayerAlphaUndo::of(img, box);
  ASSERT_TRUE(rec);
  EXPECT_EQ(box, (sBox{0, 60, 20, 10}));  // clipped in place
  EXPECT_EQ(rec->box(), box);
  EXPECT_EQ(rec->memSize(), 200u);

  sBox all{0, 0, 100, 70};
  img.setAlpha(all, 7);
  const auto edited = pixels(img);
  SUndoUnitTarget t{&layer, nullptr, nullptr};
  ASSERT_TRUE(rec->exchange(t));
  EXPECT_EQ(t.box, box);
  // Only the traded box is passed on for renewing the reduced levels, not the whole image.
  EXPECT_EQ(layer.lastMipmapBox, box);
  const auto now = pixels(img);
  for (int32_t y = 0; y < 70; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const size_t i = size_t(y) * 100 + x;
      const bool inside = x < 20 && y >= 60;
      ASSERT_EQ(now[i], inside ? before[i] : edited[i]) << x << "," << y;
    }
  // Redone, the edited alpha comes back.
  ASSERT_TRUE(rec->exchange(t));
  EXPECT_EQ(pixels(img), edited);

  sBox outside{200, 0, 10, 10};
  // A box that misses the image altogether yields no record, so a caller has to test the result
  // before using it.
  EXPECT_FALSE(SLayerAlphaUndo::of(img, outside));
}

TEST(UndoData, CopyHoldsItsOwnBlocks) {
  zvtest::TestRng rng(3);
  FakeLayer layer = makePaintedLayer(rng);
  sBox box{0, 0, 100, 70};
  CUndoData rec(7);
  auto unit = SLayerImageUndo::copyOf(undoImageLevels(layer), box);
  // The reference stays good after the unit is moved into rec, because only the owning pointer
  // moves and not the levels themselves.
  CBlockVMTC& mine = *unit->blocks.levels[1];
  rec.unit = std::move(unit);
  rec.layerIdx = 4;
  const auto saved = pixels(mine);

  CUndoData dup(rec);
  mine.setPixel(3, 3, 0x12345678);
  auto& copied = dynamic_cast<SLayerImageUndo&>(*dup.unit);
  EXPECT_EQ(pixels(*copied.blocks.levels[1]), saved);
  EXPECT_EQ(copied.box(), (sBox{0, 0, 128, 96}));
  // The copy keeps the layer's identifier but not its index: 4 in the source becomes -1.
  EXPECT_EQ(dup.layerIdx, -1);
  EXPECT_EQ(dup.layerID, 7);

  // A record whose unit has no copy is not copied.
  CUndoData other(7);
  other.unit = std::make_unique<CLayerFlipUnit::Undo>(udcnCmdFlipLR, box);
  // A unit that can't be duplicated makes the copy constructor throw, so no record without its
  // unit comes out of it.
  EXPECT_THROW(CUndoData{other}, std::bad_alloc);
}

// ---- pixel commands ----

TEST(UndoData, LayerCommandsMirrorPositionsByTheLayerKind) {
  FakeLayers layers;
  FakeLayer& raster = layers.add(1, 100, 70);
  raster.view = {90, 60};
  raster.viewPos = {3, 4};
  raster.addMask(128, 128, 0);
  raster.maskPos = {10, 20};
  FakeLayer& text = layers.add(2, 100, 70, eUndoLayerKind::text);
  text.view = {90, 60};
  text.textBox = {10, 5, 30, 20};
  text.textDst = {12, 6};
  FakeLayer& begin = layers.add(3, 100, 70, eUndoLayerKind::setBegin);
  begin.viewPos = {1, 1};

  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdVisFlipLR, raster, nullptr));
  EXPECT_EQ(raster.viewPos, (TPoint{7, 4}));    // 100 - 3 - 90
  EXPECT_EQ(raster.maskPos, (TPoint{10, 20}));  // masks only for the All commands
  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdFlipLRAll, raster, nullptr));
  EXPECT_EQ(raster.viewPos, (TPoint{3, 4}));
  EXPECT_EQ(raster.maskPos, (TPoint{28, 20}));  // 128 - 10 - 90
  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdRot180All, raster, nullptr));
  // Both axes are mirrored within the 100 x 70 layer: x is 100 - 3 - 90 = 7 and y is 70 - 4 - 60 =
  // 6. The mask position uses the mask's own 128 x 128: 128 - 28 - 90 = 10 and 128 - 20 - 60 = 48.
  EXPECT_EQ(raster.viewPos, (TPoint{7, 6}));
  EXPECT_EQ(raster.maskPos, (TPoint{10, 48}));

  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdFlipLR, text, nullptr));
  // A text box is mirrored within the 90 x 60 view, not the 100 x 70 layer. The half turn below
  // likewise gives y 60 - 5 - 20 = 35.
  EXPECT_EQ(text.textBox, (sBox{50, 5, 30, 20}));  // 90 - 10 - 30
  EXPECT_EQ(text.textDst, (TPoint{52, 6}));        // moved with the box, by 40
  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdRot180, text, nullptr));
  EXPECT_EQ(text.textBox, (sBox{10, 35, 30, 20}));
  EXPECT_EQ(text.textDst, (TPoint{12, 36}));  // the box moved by (-40, 30)
  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdNot, text, nullptr));
  EXPECT_EQ(text.textInversions, 1);

  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdFlipTBAll, begin, nullptr));
  // The command succeeds on the beginning of a set but moves nothing, so running it over a whole
  // list doesn't fail there. A command that isn't one of the layer commands returns false, as the
  // next check shows.
  EXPECT_EQ(begin.viewPos, (TPoint{1, 1}));
  EXPECT_FALSE(undoApplyLayerCmd(udcnAlphaFill, raster, nullptr));
}

TEST(UndoData, PixelCommandsUndoThemselves) {
  const udCmdName cmds[] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot, udcnCmdNotAlpha};
  for (udCmdName cn : cmds) {
    zvtest::TestRng rng{uint64_t(cn)};
    FakeLayer layer = makePaintedLayer(rng);
    const auto before = snapshot(layer);
    CLayerFlipUnit::Undo rec(cn, {0, 0, 100, 70});
    SUndoUnitTarget t{&layer, nullptr, nullptr};
    ASSERT_TRUE(rec.exchange(t)) << int(cn);
    // Guards against a command that does nothing, which would pass the comparison after the second
    // exchange just as well.
    EXPECT_NE(snapshot(layer)[0], before[0]) << int(cn);
    ASSERT_TRUE(rec.exchange(t));
    EXPECT_EQ(snapshot(layer), before) << int(cn);
  }
  // Spot check of the mirror itself: column 0 takes column 99.
  zvtest::TestRng rng(1);
  FakeLayer layer = makePaintedLayer(rng);
  // Read before the flip, which overwrites it. Column 20 of a 100-pixel row trades with column 79.
  const uint32_t right = layer.images[0]->getColor(99 - 20, 30);
  undoApplyLayerCmd(udcnCmdFlipLR, layer, nullptr);
  EXPECT_EQ(layer.images[0]->getColor(20, 30), right);
}

TEST(UndoData, CommandOnAllLayersReachesMasksOnlyForTheAllForms) {
  for (udCmdName cn : {udcnCmdVisFlipLR, udcnCmdFlipLRAll}) {
    const bool all = cn == udcnCmdFlipLRAll;
    FakeLayers layers;
    FakePaper paper(layers);
    FakeLayer& a = layers.add(1, 100, 70);
    a.addMask(100, 70, 0);
    a.masks[0]->setPixel(0, 0, 200);
    zvtest::TestRng rng(2);
    a.paint({0, 0, 10, 10}, rng);
    layers.add(2, 100, 70).paint({0, 0, 10, 10}, rng);
    paper.masks.push_back(std::make_unique<FakeSelMask>(5, 160, 100));
    paper.masks[0]->viewPos = {5, 6};
    paper.masks[0]->channel->setPixel(0, 0, 99);

    // The corner colours are taken before the flip, one for each layer, and are looked for at
    // column 99 afterwards.
    std::vector<uint32_t> corner;
    for (auto& l : layers.layers) corner.push_back(l->images[0]->getColor(0, 0));
    CAllLayersFlipUnit::Undo rec(cn);
    // No single layer is named: the record reaches the layers through the list and the selection
    // masks through the paper.
    SUndoUnitTarget t{nullptr, &layers, &paper};
    ASSERT_TRUE(rec.exchange(t));
    for (size_t i = 0; i < layers.layers.size(); ++i)
      EXPECT_EQ(layers.layers[i]->images[0]->getColor(99, 0), corner[i]) << "every layer flips";
    EXPECT_EQ(a.masks[0]->getColor(99, 0), all ? 200u : 0u);
    // The selection mask is 160 wide, so its pixel 0 lands at 159, its own last column and not the
    // layer's. Under the other command that spot keeps its 0.
    EXPECT_EQ(paper.masks[0]->channel->getColor(159, 0), all ? 99u : 0u);
    EXPECT_EQ(paper.masks[0]->viewPos, all ? (TPoint{55, 6}) : (TPoint{5, 6}));  // 160 - 100 - 5
  }
}

}  // namespace

}  // namespace zvt_document_undo_data_test
