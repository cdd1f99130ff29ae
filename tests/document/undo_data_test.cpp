// The undo record: level geometry, exact exchange of blocks, the reduced levels of a
// taken-over image, alpha saves, pixel commands and what a record frees.
#include <gtest/gtest.h>

#include "document/units/CanvasFlipUnits.h"
#include "undoDoubles.h"

namespace zvt_document_undo_data_test {

namespace {

using namespace zv;
using namespace undotest;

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
    sBox box = c.box;
    CUndoData rec(9, &box, c.mask ? udcnImageMaskBox : udcnImageBox, c.mask);
    EXPECT_EQ(box, c.widened);  // the caller's box is widened in place
    EXPECT_EQ(rec.pos, c.widened.pos());
    EXPECT_EQ(rec.dataType, c.mask ? uddtImageMask : uddtImage);
    EXPECT_EQ(rec.hasImage(), !c.mask);
    for (int32_t i = 0; i < kUndoLevelCount; ++i) {
      CBlockImage* level = c.mask ? static_cast<CBlockImage*>(rec.maskMipmaps[size_t(i)].get())
                                  : static_cast<CBlockImage*>(rec.mipmaps[size_t(i)].get());
      EXPECT_EQ(level->Width(), c.widened.w >> i);
      EXPECT_EQ(level->Height(), c.widened.h >> i);
      EXPECT_EQ(level->BlockUnitSize(), c.firstBlock >> i);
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

std::vector<std::vector<uint32_t>> snapshot(FakeLayer& l) {
  std::vector<std::vector<uint32_t>> s;
  for (auto& level : l.images) s.push_back(pixels(*level));
  return s;
}

TEST(UndoData, SwappingTwiceRestoresBothSidesExactly) {
  zvtest::TestRng rng(11);
  FakeLayer layer = makePaintedLayer(rng);
  const auto before = snapshot(layer);

  sBox box{40, 35, 40, 30};  // widened to (32, 32, 64, 64)
  CUndoData rec(layer.uid, &box, udcnImageBox, false);
  std::vector<CBlockVMTC*> levels;
  for (auto& l : layer.images) levels.push_back(l.get());
  ASSERT_TRUE(rec.copy(levels, box));
  std::vector<std::vector<uint32_t>> saved;
  for (auto& l : rec.mipmaps) saved.push_back(pixels(*l));

  // The edit: new pixels everywhere and one block of the saved box made uniform.
  layer.paint({0, 0, 100, 70}, rng);
  sBox uniform{32, 32, 32, 32};
  layer.images[0]->fillImage(uniform, 0x00ABCDEF);
  layer.undoUpdateMipmaps(nullptr);
  const auto after = snapshot(layer);

  ASSERT_TRUE(rec.SwapTo(levels));
  for (int k = 0; k < kUndoLevelCount; ++k) {
    CBlockVMTC& l = *layer.images[size_t(k)];
    const int32_t lo = 32 >> k, hi = 96 >> k;  // the widened box on level k
    for (int32_t y = 0; y < l.Height(); ++y)
      for (int32_t x = 0; x < l.Width(); ++x) {
        const size_t i = size_t(y) * l.Width() + x;
        const bool saved = x >= lo && x < hi && y >= lo && y < hi;
        const uint32_t want = saved ? before[size_t(k)][i] : after[size_t(k)][i];
        ASSERT_EQ(l.getColor(x, y), want) << "level " << k << " at " << x << "," << y;
      }
  }

  ASSERT_TRUE(rec.SwapTo(levels));
  EXPECT_EQ(snapshot(layer), after);
  for (size_t k = 0; k < rec.mipmaps.size(); ++k) EXPECT_EQ(pixels(*rec.mipmaps[k]), saved[k]) << k;
}

TEST(UndoData, MaskBlocksSwapTwiceExactly) {
  FakeLayer layer(0, 7, 100, 70);
  layer.addMask(130, 70, 255);
  zvtest::TestRng rng(5);
  auto scribble = [&] {
    for (auto& m : layer.masks)
      for (int32_t y = 0; y < m->Height(); y += 3)
        for (int32_t x = 0; x < m->Width(); x += 2) m->setPixel(x, y, rng.byte());
  };
  scribble();
  std::vector<std::vector<uint32_t>> before, after;
  for (auto& m : layer.masks) before.push_back(pixels(*m));

  sBox box{70, 10, 20, 20};  // widened to (64, 0, 64, 64)
  CUndoData rec(layer.uid, &box, udcnImageMaskBox, true);
  std::vector<CBlockVCH*> levels;
  for (auto& m : layer.masks) levels.push_back(m.get());
  ASSERT_TRUE(rec.copy(levels, box));
  scribble();
  for (auto& m : layer.masks) after.push_back(pixels(*m));

  ASSERT_TRUE(rec.SwapTo(levels));
  for (int k = 0; k < kUndoLevelCount; ++k) {
    CBlockVCH& m = *layer.masks[size_t(k)];
    const int32_t x0 = 64 >> k, x1 = 128 >> k, y1 = 64 >> k;
    for (int32_t y = 0; y < m.Height(); ++y)
      for (int32_t x = 0; x < m.Width(); ++x) {
        const size_t i = size_t(y) * m.Width() + x;
        const bool saved = x >= x0 && x < x1 && y < y1;
        ASSERT_EQ(m.getColor(x, y), saved ? before[size_t(k)][i] : after[size_t(k)][i]) << k;
      }
  }
  ASSERT_TRUE(rec.SwapTo(levels));
  for (size_t k = 0; k < layer.masks.size(); ++k) EXPECT_EQ(pixels(*layer.masks[k]), after[k]);
}

TEST(UndoData, TakenOverImageGetsFourReducedLevels) {
  auto tc = std::make_unique<CBlockVMTC>(70, 40);
  tc->setPixel(0, 0, 0xFFFF0000);  // opaque red
  tc->setPixel(1, 0, 0x00000000);
  tc->setPixel(0, 1, 0x800000FF);  // half blue
  tc->setPixel(1, 1, 0x00000000);
  sBox far{64, 32, 6, 8};
  tc->fillImage(far, 0x00102030);  // colour only: stays a uniform block
  CBlockVMTC* level0 = tc.get();

  CUndoData rec(3);
  rec.setImage(2, 3, std::move(tc), {32, 0, 70, 40}, udcnImageFilter);
  ASSERT_EQ(rec.mipmaps.size(), 5u);
  EXPECT_EQ(rec.mipmaps[0].get(), level0);
  EXPECT_TRUE(rec.hasImage());
  EXPECT_EQ(rec.image, nullptr);
  EXPECT_EQ(rec.layerIdx, 2);
  EXPECT_EQ(rec.pos, (TPoint{32, 0}));
  const sSize sizes[] = {{70, 40}, {35, 20}, {18, 10}, {9, 5}, {5, 3}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(rec.mipmaps[size_t(k)]->Width(), sizes[k].x);
    EXPECT_EQ(rec.mipmaps[size_t(k)]->Height(), sizes[k].y);
    EXPECT_EQ(rec.mipmaps[size_t(k)]->BlockUnitSize(), 32 >> k);
    EXPECT_EQ(rec.mipmaps[size_t(k)]->RepeatSize(), (sSize{3, 2}));
  }
  // Alpha (255 + 128 + 3) >> 2 = 96; red 255*255/383 = 169; blue 255*128/383 = 85.
  EXPECT_EQ(rec.mipmaps[1]->getColor(0, 0), 0x60A90055u);
  // A uniform block stays one without memory; without alpha it reads as clear white on
  // the reduced levels, as any reduced pixel without alpha does.
  psBlockPack uniformBlock = rec.mipmaps[2]->seekBlockBP(2, 1, false);
  EXPECT_FALSE(uniformBlock->committed());
  EXPECT_EQ(uniformBlock->bgCol.u32(), 0x00FFFFFFu);
}

TEST(UndoData, AlphaSavedAndWrittenBack) {
  CBlockVMTC img(100, 70);
  for (int32_t y = 0; y < 70; ++y)
    for (int32_t x = 0; x < 100; ++x) img.setPixel(x, y, (uint32_t(x + y) << 24) | 0x00123456);
  const auto before = pixels(img);

  CUndoData rec(4);
  sBox box{-10, 60, 30, 20};
  ASSERT_TRUE(rec.setAlpha(4, img, box, udcnAlphaFill));
  EXPECT_EQ(box, (sBox{0, 60, 20, 10}));  // clipped in place
  EXPECT_EQ(rec.size, (sSize{20, 10}));
  EXPECT_EQ(rec.getUsedMemSize(), 200u);

  sBox all{0, 0, 100, 70};
  img.setAlpha(all, 7);
  ASSERT_TRUE(rec.doAlpha(img));
  const auto now = pixels(img);
  for (int32_t y = 0; y < 70; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const size_t i = size_t(y) * 100 + x;
      const bool inside = x < 20 && y >= 60;
      ASSERT_EQ(now[i], inside ? before[i] : ((before[i] & 0x00FFFFFFu) | 0x07000000u)) << x << "," << y;
    }

  rec.enable = false;
  EXPECT_EQ(rec.getUsedMemSize(), 0u);
  EXPECT_FALSE(rec.doAlpha(img));
}

TEST(UndoData, GetBoxReportsTheImageSizeOverSize) {
  sBox box{5, 7, 40, 30};
  CUndoData rec(1, &box, udcnImageBox, false);
  rec.setSize({1, 1});
  sBox out{};
  rec.getBox(out);
  EXPECT_EQ(out, (sBox{0, 0, 64, 64}));
  CUndoData plain(1);
  plain.setBox({3, 4, 5, 6});
  plain.getBox(out);
  EXPECT_EQ(out, (sBox{3, 4, 5, 6}));
}

TEST(UndoData, CopyHoldsItsOwnBlocks) {
  zvtest::TestRng rng(3);
  FakeLayer layer = makePaintedLayer(rng);
  sBox box{0, 0, 100, 70};
  CUndoData rec(7, &box, udcnImageAll, false);
  std::vector<CBlockVMTC*> levels;
  for (auto& l : layer.images) levels.push_back(l.get());
  ASSERT_TRUE(rec.copy(levels, box));
  rec.layerIdx = 4;
  const auto saved = pixels(*rec.mipmaps[1]);

  CUndoData dup(rec);
  rec.mipmaps[1]->setPixel(3, 3, 0x12345678);
  EXPECT_EQ(pixels(*dup.mipmaps[1]), saved);
  EXPECT_EQ(dup.image, dup.mipmaps[0].get());
  EXPECT_EQ(dup.layerIdx, -1);
  EXPECT_EQ(dup.layerID, 7);
}

// ---- what a record frees ----

int gFreed = 0;
bool gDeep = false;
struct Thing {};
Thing gThing;  // static, so what a record rightly leaves alone is no leak
CUndoHeld counted() {
  return CUndoHeld::own<Thing>(&gThing, [](void*, bool deep) {
    ++gFreed;
    gDeep = deep;
  });
}

TEST(UndoData, DestructionFreesWhatTheCommandOwns) {
  enum Slot { obj, ptr };
  struct Case {
    udCmdName cn;
    Slot slot;
    int freed;
    bool deep;
  };
  const Case cases[] = {
      {udcnCmdFlipLR, obj, 0, false},        // a live layer
      {udcnComplexAddLayer, obj, 0, false},  // its unit holds the layer, never the slot
      {udcnAlphaFill, ptr, 1, true},         // udutPtr
      {udcnCmdFlipLR, ptr, 0, false},
  };
  for (const auto& c : cases) {
    gFreed = 0;
    gDeep = false;
    {
      CUndoData rec(1);
      rec.setCmdName(c.cn);
      (c.slot == obj ? rec.dataObj : rec.dataPtr) = counted();
    }
    EXPECT_EQ(gFreed, c.freed) << int(c.cn);
    if (c.freed) {
      EXPECT_EQ(gDeep, c.deep) << int(c.cn);
    }
  }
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
  EXPECT_EQ(raster.viewPos, (TPoint{7, 6}));
  EXPECT_EQ(raster.maskPos, (TPoint{10, 48}));

  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdFlipLR, text, nullptr));
  EXPECT_EQ(text.textBox, (sBox{50, 5, 30, 20}));  // 90 - 10 - 30
  EXPECT_EQ(text.textDst, (TPoint{52, 6}));        // moved with the box, by 40
  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdRot180, text, nullptr));
  EXPECT_EQ(text.textBox, (sBox{10, 35, 30, 20}));
  EXPECT_EQ(text.textDst, (TPoint{12, 36}));  // the box moved by (-40, 30)
  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdNot, text, nullptr));
  EXPECT_EQ(text.textInversions, 1);

  EXPECT_TRUE(undoApplyLayerCmd(udcnCmdFlipTBAll, begin, nullptr));
  EXPECT_EQ(begin.viewPos, (TPoint{1, 1}));
  EXPECT_FALSE(undoApplyLayerCmd(udcnAlphaFill, raster, nullptr));
}

TEST(UndoData, PixelCommandsUndoThemselves) {
  const udCmdName cmds[] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot, udcnCmdNotAlpha};
  for (udCmdName cn : cmds) {
    zvtest::TestRng rng{uint64_t(cn)};
    FakeLayer layer = makePaintedLayer(rng);
    const auto before = snapshot(layer);
    CUndoData rec(layer.uid);
    rec.setCmd(layer.uid, {0, 0, 100, 70}, cn);
    rec.dataObj = CUndoHeld::ref<IUndoLayer>(&layer);
    ASSERT_TRUE(rec.doCmd(nullptr)) << int(cn);
    EXPECT_NE(snapshot(layer)[0], before[0]) << int(cn);
    ASSERT_TRUE(rec.doCmd(nullptr));
    EXPECT_EQ(snapshot(layer), before) << int(cn);
  }
  // Spot check of the mirror itself: column 0 takes column 99.
  zvtest::TestRng rng(1);
  FakeLayer layer = makePaintedLayer(rng);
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

    std::vector<uint32_t> corner;
    for (auto& l : layers.layers) corner.push_back(l->images[0]->getColor(0, 0));
    CAllLayersFlipUnit::Undo rec(cn);
    SUndoUnitTarget t{nullptr, &layers, &paper};
    ASSERT_TRUE(rec.exchange(t));
    for (size_t i = 0; i < layers.layers.size(); ++i)
      EXPECT_EQ(layers.layers[i]->images[0]->getColor(99, 0), corner[i]) << "every layer flips";
    EXPECT_EQ(a.masks[0]->getColor(99, 0), all ? 200u : 0u);
    EXPECT_EQ(paper.masks[0]->channel->getColor(159, 0), all ? 99u : 0u);
    EXPECT_EQ(paper.masks[0]->viewPos, all ? (TPoint{55, 6}) : (TPoint{5, 6}));  // 160 - 100 - 5
  }
}

}  // namespace

}  // namespace zvt_document_undo_data_test
