// The layer record: pyramid geometry and reduction, attributes shared by set entries,
// view positions, layer masks, copying, and compositing with its version switches.
#include "document/layers/Layer.h"

#include <gtest/gtest.h>

#include <thread>

#include "document/layers/layer2.h"
#include "filters/FilterUtil4.h"
#include "pixels/ScaleImage.h"

namespace zvt_document_layer_test {

namespace {

using namespace zv;

std::unique_ptr<CLayerData> newLayer(int32_t w, int32_t h, TLayerMode m = LM_STD) {
  auto l = std::make_unique<CLayerData>(0, false);
  EXPECT_TRUE(l->createLayer(w, h, 32, m, ltRaster));
  return l;
}

void fillLayer(CLayerData& l, uint32_t col) {
  for (int32_t y = 0; y < l.imageTC->Height(); ++y)
    for (int32_t x = 0; x < l.imageTC->Width(); ++x) l.imageTC->setPixel(x, y, col);
  l.updateMipmapCaches(false);
}

inline uint32_t lerp8(uint32_t a, uint32_t b, uint32_t w) { return (b * w + a * (255 - w)) * 32897u >> 23; }

TEST(Layer, PyramidGeometryAndLevelClamp) {
  auto l = newLayer(100, 70);
  EXPECT_EQ(l->imageTC->RepeatSize(), (sSize{4, 3}));
  const sSize want[5] = {{100, 70}, {64, 48}, {32, 24}, {16, 12}, {8, 6}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(l->GetImage(k)->Width(), want[k].x) << k;
    EXPECT_EQ(l->GetImage(k)->Height(), want[k].y) << k;
  }
  EXPECT_EQ(l->GetImage(7), l->GetImage(4));
  EXPECT_EQ(l->GetImage(-1), l->GetImage(0));
  EXPECT_EQ(l->GetImage(0), l->imageTC);
  // A new layer is its mode's neutral colour, transparent; on its reduced levels that
  // reads as any pixel without alpha does, clear white.
  auto o = newLayer(10, 10, LM_OVLY);
  EXPECT_EQ(o->imageTC->getColor(3, 3), 0x007F7F7Fu);
  EXPECT_EQ(o->GetImage(2)->getColor(1, 1), 0x00FFFFFFu);
}

TEST(Layer, MipmapOriginsRoundAwayFromZero) {
  struct Case {
    int32_t v, level, want;
  };
  for (const Case& c : {Case{-5, 1, -3}, Case{5, 1, 3}, Case{4, 1, 2}, Case{-4, 1, -2}, Case{7, 2, 2},
                        Case{-7, 2, -2}, Case{9, 9, 1}, Case{5, -1, 5}})
    EXPECT_EQ(mipmapOrigin(c.v, c.level), c.want) << c.v << " level " << c.level;
}

TEST(Layer, ReductionWeighsColourByAlpha) {
  auto l = newLayer(64, 64);
  l->imageTC->setPixel(1, 1, 0xFFFF0000u);
  l->imageTC->setPixel(0, 0, 0x00123456u);
  l->updateMipmapCaches(false);
  EXPECT_EQ(l->GetImage(1)->getColor(0, 0), 0x40FF0000u);  // (0 + 0 + 0 + 255 + 3) >> 2 = 64
  // Uniform blocks pass their colour down without memory.
  EXPECT_EQ(l->GetImage(3)->getColor(7, 7), 0x00FFFFFFu);
  // Shrinking gives back the blocks of the reduced levels that are uniform again.
  l->imageTC->setPixel(1, 1, 0x00FFFFFFu);
  l->imageTC->setPixel(0, 0, 0x00FFFFFFu);
  l->imageTC->shrinkMemory(true);
  l->updateMipmapCaches(true);
  for (int k = 1; k < 5; ++k) EXPECT_EQ(l->GetImage(k)->getCommitBlockCount(), 0) << k;
}

// One picture gives the same reduced levels byte for byte however its blocks are held:
// one uniform colour, or written pixel by pixel over an earlier, colourful picture, the
// levels rebuilt whole or only over the change and given back where uniform (as an undo
// does). Inside the image a flat colour reduces to itself, a pixel without alpha reads
// as clear white whatever colour lay under it, and every pixel past the image is clear.
TEST(Layer, ReducedLevelsDependOnlyOnThePicture) {
  struct Case {
    int32_t w, h;
    TLayerMode mode;
    uint32_t col, inside;
  };
  const Case cases[] = {
      {160, 120, LM_STD, 0xFFFFFFFFu, 0xFFFFFFFFu},  // a white paper; its rows end inside a block
      {47, 33, LM_STD, 0x80336699u, 0x80336699u},    // both sides odd, half alpha
      {100, 70, LM_OVLY, 0x007F7F7Fu, 0x00FFFFFFu},  // an empty overlay layer
      {64, 31, LM_STD, 0x00123456u, 0x00FFFFFFu},    // clear paint of some colour
  };
  const auto earlier = [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 2654435761u ^ y * 40503u); };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << std::hex << c.col);
    auto uniform = newLayer(c.w, c.h, c.mode);
    uniform->imageTC->FillAll(c.col);
    uniform->updateMipmapCaches(false);
    std::unique_ptr<CLayerData> written[2];
    for (int shrink = 0; shrink < 2; ++shrink) {
      auto& l = written[shrink] = newLayer(c.w, c.h, c.mode);
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) l->imageTC->setPixel(x, y, earlier(x, y));
      l->updateMipmapCaches(false);
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) l->imageTC->setPixel(x, y, c.col);
      l->updateMipmapCaches(sRect{0, 0, c.w, c.h}, shrink == 1);
    }
    for (int32_t k = 1; k < 5; ++k) {
      CBlockVMTC& u = *uniform->GetImage(k);
      const int32_t vw = (c.w + (1 << k) - 1) >> k, vh = (c.h + (1 << k) - 1) >> k;
      for (int32_t y = 0; y < u.Height(); ++y)
        for (int32_t x = 0; x < u.Width(); ++x) {
          const uint32_t got = u.getColor(x, y);
          if (x < vw && y < vh)
            ASSERT_EQ(got, c.inside) << "level " << k << " at " << x << "," << y;
          else
            ASSERT_EQ(got >> 24, 0u) << "level " << k << " past the edge at " << x << "," << y;
          for (auto& l : written)
            ASSERT_EQ(l->GetImage(k)->getColor(x, y), got) << "level " << k << " at " << x << "," << y;
        }
    }
  }
}

// Each reduced level holds the 2 x 2 reduction of the level below it into rows that start
// clear (a target whose four pixels have no alpha reads as clear white, whatever colour they
// hold), whatever the levels' blocks held before: an earlier picture's levels in the same
// blocks, or memory another layer's levels gave back. The picture has clear pixels of every
// colour, faint and half alphas, opaque runs and a whole clear block; the levels are
// rebuilt whole and over a part, given back where uniform or not.
TEST(Layer, ReducedLevelsAreTheRowReductionWhateverTheBlocksHeld) {
  constexpr int32_t kW = 256, kH = 192;  // whole blocks on every level
  uint32_t s = 7;
  const auto next = [&s] { return s = s * 134775813u + 1u; };
  const uint8_t alphas[] = {0, 0, 0, 1, 2, 127, 254, 255, 255};
  const auto earlierPicture = [&](CLayerData& l) {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) l.imageTC->setPixel(x, y, next() | 0x01000000u);
    l.updateMipmapCaches(false);
  };
  // 0, 1: the same layer over its earlier picture, levels kept or given back where uniform;
  // 2: a new layer, after a layer with levels of colours that have alpha was given back.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(::testing::Message() << "variant " << variant);
    const bool shrink = variant == 1;
    if (variant == 2) {
      auto gone = newLayer(kW, kH);
      earlierPicture(*gone);
    }
    auto l = newLayer(kW, kH);
    if (variant < 2) earlierPicture(*l);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint32_t c = next();
        const bool clearSquare = (x / 16 + y / 16) % 4 == 0 || (x < 64 && y >= 128);
        const uint32_t a = clearSquare ? 0u : (x / 8 + y / 8) % 3 == 0 ? 255u : alphas[(c >> 8) % 9];
        l->imageTC->setPixel(x, y, (c & 0x00FFFFFFu) | a << 24);
      }
    l->updateMipmapCaches(sRect{0, 0, kW, kH}, shrink);
    // A part again over what the whole left.
    for (int32_t y = 40; y < 150; ++y)
      for (int32_t x = 70; x < 200; ++x) l->imageTC->setPixel(x, y, (x + y) % 5 ? 0u : 0x80FF0000u);
    l->updateMipmapCaches(sRect{70, 40, 200, 150}, shrink);
    for (int32_t k = 1; k < kLayerLevels; ++k) {
      CBlockVMTC& up = *l->GetImage(k - 1);
      CBlockVMTC& lv = *l->GetImage(k);
      ASSERT_EQ(lv.Width() * 2, up.Width());
      std::vector<sBGRA> r0(size_t(up.Width())), r1(size_t(up.Width())), want(size_t(lv.Width()));
      for (int32_t y = 0; y < lv.Height(); ++y) {
        for (int32_t x = 0; x < up.Width(); ++x) {
          r0[size_t(x)] = sBGRA::fromU32(up.getColor(x, 2 * y));
          r1[size_t(x)] = sBGRA::fromU32(up.getColor(x, 2 * y + 1));
        }
        std::fill(want.begin(), want.end(), sBGRA::fromU32(0x00FFFFFFu));
        reduceWeightedRow(want.data(), r0.data(), r1.data(), lv.Width());
        for (int32_t x = 0; x < lv.Width(); ++x)
          ASSERT_EQ(lv.getColor(x, y), want[size_t(x)].u32()) << "level " << k << " at " << x << "," << y;
      }
    }
  }
}

// The reductions of a level run on several threads where the level holds enough blocks:
// every level, rebuilt whole and then over a changed rectangle (given back where uniform
// or not), holds the bytes one thread gives.
TEST(Layer, ReducedLevelsOnThreadsMatchOneThread) {
  constexpr int32_t kW = 1301, kH = 899;
  const auto build = [&](int32_t threads) {
    setFilterCPUCount(threads);
    auto l = newLayer(kW, kH);
    uint32_t s = 81;
    const auto next = [&s] { return s = s * 134775813u + 1u; };
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        if ((x / 32 + y / 32) % 5 == 0) continue;  // blocks never written
        const uint32_t c = next();
        l->imageTC->setPixel(x, y, c % 7 == 0 ? c & 0x00FFFFFFu : c);
      }
    l->updateMipmapCaches(false);
    for (int32_t y = 200; y < 700; ++y)
      for (int32_t x = 300; x < 1250; ++x)
        l->imageTC->setPixel(x, y, (x / 40 + y / 40) % 3 ? 0xFF336699u : 0u);
    l->updateMipmapCaches(sRect{300, 200, 1250, 700}, true);
    setFilterCPUCount(0);
    std::vector<uint32_t> out;
    for (int32_t k = 1; k < 5; ++k)
      for (int32_t y = 0; y < l->GetImage(k)->Height(); ++y)
        for (int32_t x = 0; x < l->GetImage(k)->Width(); ++x) out.push_back(l->GetImage(k)->getColor(x, y));
    return out;
  };
  const std::vector<uint32_t> one = build(1), four = build(4);
  ASSERT_EQ(one.size(), four.size());
  for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << "pixel " << i << " of the levels";
}

TEST(Layer, GroupLevelCapsAndSetEntriesShareAttributes) {
  auto l = newLayer(4, 4);
  EXPECT_EQ(l->setGroupLevel(300), 250);
  CLayerMngr m(24, 32);
  m.setPaperSize(16, 16);
  const int32_t e = m.InsertLayerSet(0, LM_STD, "set", 255, true);
  ASSERT_EQ(e, 1);
  CLayerData& b = *m.getLayer(0);
  CLayerData& en = *m.getLayer(1);
  EXPECT_EQ(b.title, "</Layer Set>");
  b.setOpacity(77);
  b.setVisible(false);
  b.setMaskProtected(true);
  b.setMode(LM_SCR);
  b.ChangeUnderLyrClip(true);
  b.writeLocked(true);
  EXPECT_EQ(en.Opacity(), 77);
  EXPECT_FALSE(en.Visible());
  EXPECT_TRUE(en.MaskProtected());
  EXPECT_EQ(en.GetMode(), LM_SCR);
  EXPECT_TRUE(en.isClipped());
  EXPECT_FALSE(en.Locked());
  // The begin entry answers mask questions from its end entry.
  ASSERT_TRUE(en.CreateLayerMask(lmHide));
  EXPECT_TRUE(b.HasLayerMask());
  EXPECT_EQ(b.GetLayerMask(0), en.GetLayerMask(0));
}

TEST(Layer, ViewPositionChecksAndMoves) {
  auto l = newLayer(40, 30);
  l->viewSize = {20, 20};
  l->ViewPos = {5, 5};
  EXPECT_TRUE(l->checkViewPos(false));
  EXPECT_FALSE(l->moveParallel({10, 0}));  // ViewPos.x -5: the paper leaves the image
  EXPECT_EQ(l->ViewPos, (TPoint{-5, 5}));
  EXPECT_FALSE(l->checkViewPos(true));
  EXPECT_EQ(l->ViewPos, (TPoint{0, 5}));
  l->ViewPos = {30, 15};
  l->checkViewPos(true);
  EXPECT_EQ(l->ViewPos, (TPoint{20, 10}));
}

TEST(Layer, MasksFromTypesChannelsAndTransparency) {
  auto l = newLayer(16, 16);
  l->viewSize = {16, 16};
  ASSERT_TRUE(l->CreateLayerMask(lmHide));
  EXPECT_EQ(l->GetLayerMask(0)->getColor(5, 5), 0u);
  EXPECT_EQ(l->readDefaultMaskValue(), 0);
  ASSERT_TRUE(l->CreateLayerMask(lmReveal));
  EXPECT_EQ(l->GetLayerMask(0)->getColor(5, 5), 255u);
  EXPECT_EQ(l->readDefaultMaskValue(), 255);
  EXPECT_EQ(l->GetLayerMask(4)->Width(), 1);

  // A channel partly outside the paper: the mask grows, its position is positive, and
  // each channel value lands on the paper point it was placed at.
  TChannel ch(4, 4);
  ch.PixelFill(0);
  *ch.byteAt(0, 0) = 200;
  *ch.byteAt(3, 3) = 100;
  ASSERT_TRUE(l->CreateLayerMask(ch, -3, -2, 9));
  EXPECT_EQ(l->readMaskViewPos(), (TPoint{3, 2}));
  EXPECT_EQ(l->GetLayerMask(0)->Width(), 19);
  EXPECT_EQ(l->GetLayerMask(0)->Height(), 18);
  const TPoint mp = l->readMaskViewPos();
  EXPECT_EQ(l->GetLayerMask(0)->getColor(-3 + mp.x, -2 + mp.y), 200u);
  EXPECT_EQ(l->GetLayerMask(0)->getColor(0 + mp.x, 1 + mp.y), 100u);
  EXPECT_EQ(l->GetLayerMask(0)->getColor(10 + mp.x, 10 + mp.y), 9u);

  // From transparency: the layer's alpha becomes the mask.
  auto t = newLayer(8, 8);
  t->imageTC->setPixel(2, 3, 0x80000000u);
  ASSERT_TRUE(t->CreateLayerMaskFromTransparency());
  EXPECT_EQ(t->GetLayerMask(0)->getColor(2, 3), 0x80u);
  EXPECT_EQ(t->GetLayerMask(0)->getColor(3, 3), 0u);

  CLayerMngr m(24, 32);
  m.setPaperSize(8, 8);
  const int32_t e = m.InsertLayerSet(0, LM_STD, "s", 255, true);
  EXPECT_FALSE(m.getLayer(e)->CreateLayerMaskFromTransparency());
  EXPECT_FALSE(m.getLayer(e - 1)->CreateLayerMaskFromTransparency());
  EXPECT_FALSE(m.getLayer(e)->HasLayerMask());
}

TEST(Layer, MaskedColourAndBurningAMask) {
  auto l = newLayer(8, 8);
  fillLayer(*l, 0xFF102030u);
  l->imageTC->setPixel(0, 0, 0x00102030u);
  TChannel ch(8, 8);
  ch.PixelFill(128);
  ASSERT_TRUE(l->CreateLayerMask(ch, 0, 0, 0));
  EXPECT_EQ(l->GetMaskedColor(0, 0), 0x00102030u);  // transparent stays as it is
  EXPECT_EQ(l->GetMaskedColor(1, 0) >> 24, (255u * 128 * 32897) >> 23);

  auto burnt = std::make_unique<CLayerData>(0, false);
  ASSERT_TRUE(burnt->CreateLayerApplyMask(*l));
  EXPECT_FALSE(burnt->HasLayerMask());
  EXPECT_EQ(burnt->imageTC->getColor(3, 3) >> 24, 128u);

  // An enabled mask without content makes the whole image transparent.
  auto e = newLayer(8, 8);
  fillLayer(*e, 0xFF000000u);
  e->CreateLayerMask(lmHide);
  auto f = newLayer(8, 8);
  fillLayer(*f, 0xFF000000u);
  ASSERT_TRUE(f->applyLayerMask(*e));
  EXPECT_EQ(f->imageTC->getColor(4, 4) >> 24, 0u);
}

TEST(Layer, CopyTakesPixelsMaskAndAttributes) {
  auto src = newLayer(40, 40, LM_SCR);
  src->imageTC->setPixel(33, 2, 0xFF00FF00u);
  src->updateMipmapCaches(false);
  src->title = "Sky";
  src->setOpacity(99);
  src->CreateLayerMask(lmHide);
  auto dst = std::make_unique<CLayerData>(1, false);
  ASSERT_TRUE(dst->createLayer(*src));
  EXPECT_EQ(dst->title, "Sky");
  EXPECT_EQ(dst->Opacity(), 99);
  EXPECT_EQ(dst->GetMode(), LM_SCR);
  EXPECT_EQ(dst->imageTC->getColor(33, 2), 0xFF00FF00u);
  EXPECT_EQ(dst->GetImage(1)->getColor(16, 1), src->GetImage(1)->getColor(16, 1));
  ASSERT_TRUE(dst->HasLayerMask());
  EXPECT_NE(dst->GetLayerMask(0), src->GetLayerMask(0));
  EXPECT_FALSE(dst->hasUndo());  // no undo stack is made for the copy
  EXPECT_NE(dst->uniqueID, src->uniqueID);
}

// ---- compositing ---------------------------------------------------------------------------
TEST(LayerCompose, OpacityOfLayerAndSetMultiply) {
  auto l = newLayer(4, 4);
  fillLayer(*l, 0xFFFF0000u);
  l->setOpacity(128);
  TMTC dst(4, 4);
  dst.fillAll(0xFF0000FFu);
  l->mixToEx(dst, 0, nullptr, 128, 0xC0000, {0, 0, 4, 4}, {0, 0});
  const sBGRA p = *dst.pixel(1, 1);
  EXPECT_EQ(p.R, lerp8(0, 255, 64));  // W = (128 x 128 x 32897) >> 23 = 64
  EXPECT_EQ(p.B, lerp8(255, 0, 64));
  // bltToEx clamps the outer opacity: 300 behaves like 255.
  TMTC a(4, 4), b(4, 4);
  a.fillAll(0xFF0000FFu);
  b.fillAll(0xFF0000FFu);
  l->bltToEx(a, 0, nullptr, 300, 0xC0000, {0, 0, 4, 4}, {0, 0});
  l->bltToEx(b, 0, nullptr, 255, 0xC0000, {0, 0, 4, 4}, {0, 0});
  EXPECT_EQ(a.getColor(2, 2), b.getColor(2, 2));
}

TEST(LayerCompose, OldestDocumentsIgnoreTheMask) {
  auto l = newLayer(4, 4);
  fillLayer(*l, 0xFF00FF00u);
  l->CreateLayerMask(lmHide);
  for (int32_t v : {0x30003, 0x30004}) {
    TMTC dst(4, 4);
    dst.fillAll(0);
    l->mixToEx(dst, 0, nullptr, 255, v, {0, 0, 4, 4}, {0, 0});
    // 0x30003 takes the oldest form, which has no mask: the source colour, opaque.
    EXPECT_EQ(dst.getColor(1, 1), v == 0x30003 ? 0xFF00FF00u : 0u) << std::hex << v;
  }
}

TEST(LayerCompose, ReducedLevelsComposeFromTheirOrigin) {
  auto l = newLayer(64, 64);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) l->imageTC->setPixel(8 + x, 8 + y, 0xFF0000FFu);
  l->updateMipmapCaches(false);
  TMTC dst(32, 32);
  dst.fillAll(0xFFFFFFFFu);
  l->mixToEx(dst, 1, nullptr, 255, 0xC0000, {0, 0, 32, 32}, {0, 0});
  EXPECT_EQ(dst.getColor(5, 5), 0xFF0000FFu);
  EXPECT_EQ(dst.getColor(3, 3), 0xFFFFFFFFu);
}

TEST(LayerCompose, MaskFollowsTheLayerOnReducedLevels) {
  auto l = newLayer(64, 64);
  fillLayer(*l, 0xFF0000FFu);
  l->viewSize = {48, 48};
  l->ViewPos = {16, 8};  // the paper starts 16, 8 into the image
  TChannel ch(48, 48);
  ch.PixelFill(255);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 24; x < 48; ++x) *ch.byteAt(x, y) = 0;  // the paper's right half hidden
  ASSERT_TRUE(l->CreateLayerMask(ch, 0, 0, 0));
  for (int32_t k : {0, 1, 2}) {
    const int32_t side = 48 >> k;
    TMTC dst(side, side);
    dst.fillAll(0xFFFFFFFFu);
    l->mixToEx(dst, k, nullptr, 255, 0xC0000, {l->GetMipmapOriginX(k), l->GetMipmapOriginY(k), side, side}, {0, 0});
    EXPECT_EQ(dst.getColor(side / 4, side / 2), 0xFF0000FFu) << k;
    EXPECT_EQ(dst.getColor(side * 3 / 4, side / 2), 0xFFFFFFFFu) << k;
  }
}

TEST(LayerCompose, DitheringIgnoresMaskAndIsTheSameOnTwoThreads) {
  auto l = newLayer(64, 64);
  fillLayer(*l, 0xFFFF0000u);
  l->CreateLayerMask(lmHide);  // ignored while dithering
  l->ditherEnable = true;
  l->Dither = 128;
  l->setDitherState(12345);
  auto run = [&](TMTC& dst) {
    dst.fillAll(0xFF000000u);
    for (int i = 0; i < 20; ++i) l->mixToEx(dst, 0, nullptr, 255, 0xC0000, {0, 0, 64, 64}, {0, 0});
  };
  TMTC once(64, 64);
  run(once);
  int drawn = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) drawn += once.pixel(x, y)->R != 0;
  EXPECT_GT(drawn, 64 * 64 / 4);
  EXPECT_LT(drawn, 64 * 64);
  TMTC a(64, 64), b(64, 64);
  std::thread ta([&] { run(a); }), tb([&] { run(b); });
  ta.join();
  tb.join();
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      ASSERT_EQ(a.getColor(x, y), once.getColor(x, y)) << x << "," << y;
      ASSERT_EQ(b.getColor(x, y), once.getColor(x, y)) << x << "," << y;
    }
}

TEST(LayerCompose, MergeDithersOnlyAboveVersion50000) {
  for (int32_t v : {0x50000, 0x50001}) {
    auto src = newLayer(32, 32);
    fillLayer(*src, 0xFF00FF00u);
    src->ditherEnable = true;
    src->Dither = 128;
    auto dst = newLayer(32, 32);
    fillLayer(*dst, 0xFF000000u);
    ASSERT_TRUE(dst->mixWithEx(*src, {0, 0}, v, {0, 0, 32, 32}));
    int drawn = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) drawn += (dst->imageTC->getColor(x, y) & 0xFF00) != 0;
    if (v == 0x50000)
      EXPECT_EQ(drawn, 32 * 32);
    else
      EXPECT_LT(drawn, 32 * 32);
  }
}

// A dithered layer merged into another draws the pattern the canvas shows for it, whatever
// random state the receiving layer holds: a layer made for a merge takes its state from the
// clock, so a replay or a reopen could not draw it again.
TEST(LayerCompose, DitheredMergeDrawsTheCanvasPatternWhateverTheReceiverHolds) {
  auto src = newLayer(48, 40);
  fillLayer(*src, 0xFF00FF00u);
  src->ditherEnable = true;
  src->Dither = 128;
  src->setDitherState(12345);
  TMTC canvas(48, 40);
  canvas.fillAll(0xFF000000u);
  src->mixToEx(canvas, 0, nullptr, 255, 0xC0000, {0, 0, 48, 40}, {0, 0});
  for (uint32_t own : {1u, 99999u}) {
    auto dst = newLayer(48, 40);
    fillLayer(*dst, 0xFF000000u);
    dst->setDitherState(own);
    ASSERT_TRUE(dst->mixWithEx(*src, {0, 0}, 0xC0000, {0, 0, 48, 40}));
    int drawn = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        drawn += (canvas.getColor(x, y) & 0xFF00) != 0;
        ASSERT_EQ(dst->imageTC->getColor(x, y), canvas.getColor(x, y)) << own << " at " << x << "," << y;
      }
    EXPECT_GT(drawn, 48 * 40 / 4);
    EXPECT_LT(drawn, 48 * 40);
  }
}

TEST(LayerCompose, LayerIntoLayerHonoursPositionMaskAndClipping) {
  auto dst = newLayer(16, 16);
  auto src = newLayer(4, 4);
  fillLayer(*src, 0xFF0000FFu);
  src->ViewPos = {-5, -6};  // image corner at paper (5, 6)
  TChannel ch(4, 4);
  ch.PixelFill(255);
  *ch.byteAt(0, 0) = 0;
  ASSERT_TRUE(src->CreateLayerMask(ch, 5, 6, 0));
  ASSERT_TRUE(dst->mixWithEx(*src, {dst->ViewPos.x - src->ViewPos.x, dst->ViewPos.y - src->ViewPos.y}, 0xC0000,
                             {0, 0, 4, 4}));
  EXPECT_EQ(dst->imageTC->getColor(6, 7), 0xFF0000FFu);
  EXPECT_EQ(dst->imageTC->getColor(5, 6) >> 24, 0u);  // masked out
  EXPECT_EQ(dst->imageTC->getColor(9, 6) >> 24, 0u);  // outside the source
  // fnBlt keeps the destination's alpha: a transparent base stays transparent.
  auto base = newLayer(4, 4);
  base->imageTC->setPixel(1, 1, 0xFF808080u);
  auto top = newLayer(4, 4);
  fillLayer(*top, 0xFFFF0000u);
  base->bltWithEx(*top, {0, 0}, 0xC0000, {0, 0, 4, 4});
  EXPECT_EQ(base->imageTC->getColor(1, 1), 0xFFFF0000u);
  EXPECT_EQ(base->imageTC->getColor(2, 2) >> 24, 0u);
}


TEST(LayerCompose, FlatImageStandsForTheLayer) {
  auto l = newLayer(8, 8, LM_MUL);
  l->setOpacity(200);
  TMTC flat(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const uint32_t c = 0xC0000000u | uint32_t(x * 30) << 16 | uint32_t(y * 30) << 8 | 0x40;
      *flat.pixel(x, y) = sBGRA::fromU32(c);
      l->imageTC->setPixel(x, y, c);
    }
  l->updateMipmapCaches(false);
  TMTC a(8, 8), b(8, 8);
  a.fillAll(0xFF808080u);
  b.fillAll(0xFF808080u);
  l->mixToEx(a, 0, nullptr, 255, 0xC0000, {0, 0, 8, 8}, {0, 0});
  ASSERT_TRUE(l->mixFlatLayerImage(b, flat, {0, 0}, nullptr, 255, 0xC0000, 0, {0, 0, 8, 8}));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(a.getColor(x, y), b.getColor(x, y)) << x << "," << y;
  // The channel-mask form: a disabled layer mask ignores the channel, an enabled one uses it.
  TChannel ch(8, 8);
  ch.PixelFill(0);
  TMTC c(8, 8);
  c.fillAll(0xFF808080u);
  l->mixFlatLayerImage(c, flat, {0, 0}, nullptr, 255, 0xC0000, 0, {0, 0, 8, 8}, &ch, {0, 0});
  EXPECT_EQ(c.getColor(3, 3), a.getColor(3, 3));
  l->CreateLayerMask(lmReveal);
  c.fillAll(0xFF808080u);
  l->mixFlatLayerImage(c, flat, {0, 0}, nullptr, 255, 0xC0000, 0, {0, 0, 8, 8}, &ch, {0, 0});
  EXPECT_EQ(c.getColor(3, 3), 0xFF808080u);
  // bltFlatLayerImage keeps the destination's alpha.
  TMTC d(8, 8);
  d.fillAll(0x00808080u);
  l->bltFlatLayerImage(d, flat, {0, 0}, nullptr, nullptr, 255, 0xC0000, 0, {0, 0, 8, 8});
  EXPECT_EQ(d.getColor(5, 5) >> 24, 0u);
}


TEST(Layer, OwnUndoStackAndCopyingItIntoALayerWithout) {
  auto l = std::make_unique<CLayerData>(0, true);
  ASSERT_TRUE(l->createLayer(64, 64, 32, LM_STD, ltRaster));
  ASSERT_TRUE(l->hasUndo());
  ASSERT_TRUE(l->pushImagePart({10, 10, 4, 4}));
  l->imageTC->setPixel(11, 11, 0xFF00FF00u);
  l->updateMipmapCaches(false);
  TMTC view(64, 64);
  view.fillAll(0);
  TRect r{};
  ASSERT_TRUE(l->doUndo(&view, r));
  EXPECT_EQ(l->imageTC->getColor(11, 11), 0x00FFFFFFu);
  EXPECT_LE(r.Left, 10);
  EXPECT_GE(r.Right, 14);
  EXPECT_EQ(view.getColor(11, 11), 0xFFFFFFFFu);  // the view gets the restored pixels, opaque
  ASSERT_TRUE(l->doRedo(nullptr, r));
  EXPECT_EQ(l->imageTC->getColor(11, 11), 0xFF00FF00u);
  l->pushImageAll();
  // A copy into a layer that had no undo stack gets one with the same history.
  auto c = std::make_unique<CLayerData>(1, false);
  ASSERT_FALSE(c->hasUndo());
  ASSERT_TRUE(c->createLayer(*l));
  EXPECT_TRUE(c->hasUndo());
  EXPECT_TRUE(c->canUndo());
  // Without a stack nothing is pushed or popped.
  auto n = newLayer(8, 8);
  EXPECT_FALSE(n->pushImageAll());
  EXPECT_FALSE(n->doUndo(nullptr, r));
}


TEST(Layer, MaskFromASelection) {
  CMaskData sel(0, 10, 10);
  ASSERT_TRUE(sel.hasMask());
  sel.setViewPosition({4, 0});  // selection pixel x is paper x + 4: it starts 4 left of the paper
  for (int32_t x = 0; x < 6; ++x) sel.Image()->setPixel(x, 2, 200);
  auto l = newLayer(16, 16);
  ASSERT_TRUE(l->CreateLayerMask(sel, lmReveal));
  const TPoint mp = l->readMaskViewPos();
  EXPECT_EQ(mp, (TPoint{4, 0}));  // larger than the paper, positive position
  CBlockVCH& m = *l->GetLayerMask(0);
  EXPECT_EQ(m.getColor(-4 + mp.x, 2 + mp.y), 200u);
  EXPECT_EQ(m.getColor(1 + mp.x, 2 + mp.y), 200u);
  EXPECT_EQ(m.getColor(3 + mp.x, 3 + mp.y), 0u);
  EXPECT_EQ(l->readDefaultMaskValue(), 0);
  ASSERT_TRUE(l->CreateLayerMask(sel, lmHide));
  EXPECT_EQ(l->GetLayerMask(0)->getColor(1 + mp.x, 2 + mp.y), 55u);
  EXPECT_EQ(l->GetLayerMask(0)->getColor(9 + mp.x, 9 + mp.y), 255u);
  EXPECT_EQ(l->readDefaultMaskValue(), 255);
}

}  // namespace

namespace {

// Blue channel of the first preview row.
std::vector<int> firstRowBlue(const TMTC& pv) {
  std::vector<int> v;
  for (int32_t x = 0; x < pv.width(); ++x) v.push_back(pv.pixel(x, 0)->B);
  return v;
}

// Previews are box averages of the fitting level: a cell of (size div preview size + 1)
// pixels a side from the cell start. Expected rows worked by hand from a layer whose
// columns below 4 are blue 0 and the rest blue 200 (the image reaches past the view, so
// no cell leaves it); nearest sampling would give 0 / 200 steps only.
TEST(LayerPreview, BoxAverageOfTheFittingLevel) {
  auto l = newLayer(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) l->imageTC->setPixel(x, y, x < 4 ? 0xFF000000u : 0xFF0000C8u);
  l->updateMipmapCaches(false);

  struct Case {
    int32_t pw;
    sSize view;
    TPoint pos;
    std::vector<int> blue;
  };
  const Case cases[] = {
      {4, {8, 8}, {0, 0}, {0, 100, 200, 200}},                  // level 1, cells of 2
      {8, {8, 8}, {0, 0}, {0, 0, 0, 100, 200, 200, 200, 200}},  // level 0
      {4, {4, 4}, {2, 0}, {0, 100, 200, 200}},                  // from the view origin
      {2, {8, 8}, {0, 0}, {100, 200}},                          // level 2
  };
  for (const Case& c : cases) {
    l->viewSize = c.view;
    l->ViewPos = c.pos;
    ASSERT_TRUE(l->resizePreview(c.pw, c.pw));
    l->updatePreview();
    const TMTC& pv = *l->previewTC;
    ASSERT_EQ(pv.width(), c.pw);
    EXPECT_EQ(firstRowBlue(pv), c.blue) << "preview " << c.pw;
    for (int32_t y = 0; y < pv.height(); ++y)
      for (int32_t x = 0; x < pv.width(); ++x) {
        EXPECT_EQ(pv.pixel(x, y)->B, pv.pixel(x, 0)->B);
        EXPECT_EQ(pv.pixel(x, y)->A, 255);
      }
  }
}

TEST(LayerPreview, MaskPreviewAveragesWithTheOutsideValue) {
  auto l = newLayer(8, 8);
  ASSERT_TRUE(l->CreateLayerMask(lmReveal));
  CBlockVCH& m = *l->GetFullLayerMask();
  ASSERT_GE(m.Width(), 8);
  for (int32_t y = 0; y < m.Height(); ++y)
    for (int32_t x = 0; x < m.Width(); ++x) m.setPixel(x, y, x < 4 ? 0 : 200);
  l->UpdateMaskMipmapCaches();
  ASSERT_TRUE(l->resizePreview(4, 4));  // redraws the mask preview too
  const TMTC& pv = *l->readLayerMaskData().Preview;
  ASSERT_EQ(pv.width(), 4);
  // The last cell reaches one column past level 1 (4 wide), where a reveal mask's
  // outside value 255 counts: (200 + 255 + 200 + 255) / 4.
  EXPECT_EQ(firstRowBlue(pv), (std::vector<int>{0, 100, 200, 227}));
  EXPECT_EQ(pv.pixel(1, 0)->G, 100);
  EXPECT_EQ(pv.pixel(1, 0)->R, 100);

  // Past the mask's right edge the outside value takes part in the average.
  l->readLayerMaskData().DefaultValue = 100;
  l->writeMaskViewPos({m.Width() - 1, 0});
  l->viewSize = {2, 2};
  ASSERT_TRUE(l->resizePreview(2, 2));
  EXPECT_EQ(l->readLayerMaskData().Preview->pixel(0, 0)->B, (200 + 100) / 2);
}

}  // namespace

namespace {

// A standard layer with an opaque blue 4 x 4 square at image (8, 8), viewed from (4, 4).
std::unique_ptr<CLayerData> squareLayer() {
  auto l = newLayer(64, 64);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) l->imageTC->setPixel(8 + x, 8 + y, 0xFF0000FFu);
  l->ViewPos = {4, 4};
  l->updateMipmapCaches(false);
  return l;
}

std::vector<uint32_t> pixels(const TMTC& t) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < t.height(); ++y)
    for (int32_t x = 0; x < t.width(); ++x) v.push_back(t.getColor(x, y));
  return v;
}

TEST(LayerLegacyMix, LevelsLineUpWithThePaper) {
  auto l = squareLayer();
  // Level 1: the square covers image (4..5), the origin is (2, 2): paper (2..3).
  TMTC a(32, 32), b(32, 32), c(32, 32);
  for (TMTC* t : {&a, &b, &c}) t->fillAll(0xFFFFFFFFu);
  ASSERT_TRUE(l->mipmapMixToEx(a, 1, 0xC0003));
  EXPECT_EQ(a.getColor(2, 2), 0xFF0000FFu);
  EXPECT_EQ(a.getColor(3, 3), 0xFF0000FFu);
  EXPECT_EQ(a.getColor(4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(a.getColor(1, 1), 0xFFFFFFFFu);
  ASSERT_TRUE(l->mipmapMixToEx(b, 1, uint8_t(255), 0xC0003));
  EXPECT_EQ(pixels(a), pixels(b));
  // From a paper position on: the same pixels there, nothing before it.
  ASSERT_TRUE(l->mipmapMixToEx(c, TPoint{3, 3}, 0xC0003, 1));
  EXPECT_EQ(c.getColor(3, 3), 0xFF0000FFu);
  EXPECT_EQ(c.getColor(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(c.getColor(2, 3), 0xFFFFFFFFu);
  // Level index clamped: 9 reads level 4.
  TMTC d(4, 4), e(4, 4);
  d.fillAll(0xFFFFFFFFu);
  e.fillAll(0xFFFFFFFFu);
  ASSERT_TRUE(l->mipmapMixToEx(d, 9, 0xC0003));
  ASSERT_TRUE(l->mipmapMixToEx(e, 4, 0xC0003));
  EXPECT_EQ(pixels(d), pixels(e));
}

TEST(LayerLegacyMix, OpacityAndParentAlpha) {
  auto l = squareLayer();
  l->ViewPos = {0, 0};
  TMTC a(16, 16), b(16, 16);
  a.fillAll(0xFFFFFFFFu);
  b.fillAll(0xFFFFFFFFu);
  const auto white = pixels(a);

  // Half the parent's alpha over a full layer is a half-opaque layer.
  ASSERT_TRUE(l->mipmapMixToEx(a, 0, uint8_t(128), 0xC0000));
  l->setOpacity(128);
  ASSERT_TRUE(l->mixToEx(b, TPoint{0, 0}, 0xC0000, sBox{0, 0, 16, 16}));
  EXPECT_EQ(pixels(a), pixels(b));
  EXPECT_NE(pixels(a), white);
  const uint32_t mid = a.getColor(9, 9);
  EXPECT_NEAR(int((mid >> 8) & 0xFF), 127, 1);  // green halfway from white to 0
  EXPECT_EQ(mid & 0xFF, 0xFFu);                  // blue stays full

  // Nothing to lay is no failure and leaves the picture alone.
  TMTC c(16, 16);
  c.fillAll(0xFFFFFFFFu);
  EXPECT_TRUE(l->mipmapMixToEx(c, 0, uint8_t(0), 0xC0000));
  l->setOpacity(0);
  EXPECT_TRUE(l->mipmapMixToEx(c, 0, 0xC0000));
  EXPECT_TRUE(l->mixToEx(c, TPoint{0, 0}, 0xC0000, sBox{0, 0, 16, 16}));
  EXPECT_EQ(pixels(c), white);

  CLayerData empty(0, false);
  EXPECT_FALSE(empty.mipmapMixToEx(c, 0, 0xC0000));
  EXPECT_FALSE(empty.mixToEx(c, TPoint{0, 0}, 0xC0000, sBox{0, 0, 4, 4}));
}

// The oldest blits: the standard pair replaces the colour by weight and keeps the
// destination alpha on a flat picture; into a tiled layer the alpha becomes opaque.
TEST(LayerOldBlt, StandardPairKeepsOrForcesAlpha) {
  auto l = squareLayer();
  TMTC a(16, 16);
  a.fillAll(0x80FFFFFFu);
  l->oldBltTo(a, -4, -4);  // the square lands at (4..7)
  EXPECT_EQ(a.getColor(4, 4), 0x800000FFu);
  EXPECT_EQ(a.getColor(7, 7), 0x800000FFu);
  EXPECT_EQ(a.getColor(8, 8), 0x80FFFFFFu);

  CBlockVMTC t(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) t.setPixel(x, y, 0x80FFFFFFu);
  l->oldBltTo(t, 0, 0);
  EXPECT_EQ(t.getColor(8, 8), 0xFF0000FFu);
  EXPECT_EQ(t.getColor(0, 0) & 0x00FFFFFFu, 0x00FFFFFFu);  // a transparent layer pixel changes no colour
}

}  // namespace

// The content rectangle is the bounds of every pixel with alpha, whatever the blocks
// hold: pixels in one block, across blocks, at the image's edges, a block already inside
// what was found, an opaque fill.
TEST(Layer, ContentRectBoundsEveryPixelWithAlpha) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> px;
    bool fill;
  };
  const Case cases[] = {
      {"one pixel", {{40, 33}}, false},
      {"inside one block", {{33, 34}, {60, 40}}, false},
      {"a block inside the others", {{0, 0}, {99, 69}, {45, 40}}, false},
      {"edges", {{99, 0}, {0, 69}}, false},
      {"one row", {{7, 50}, {93, 50}}, false},
      {"opaque", {}, true},
  };
  for (const Case& c : cases) {
    auto l = newLayer(100, 70);
    if (c.fill) fillLayer(*l, 0xFF102030u);
    for (const auto& [x, y] : c.px) l->imageTC->setPixel(x, y, 0x01000000u);
    sRect want{100, 70, 0, 0};
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 100; ++x)
        if (l->imageTC->getColor(x, y) >> 24)
          want = {std::min(want.x0, x), std::min(want.y0, y), std::max(want.x1, x + 1),
                  std::max(want.y1, y + 1)};
    sRect r{};
    ASSERT_TRUE(l->findRect(r)) << c.name;
    EXPECT_EQ(r, want) << c.name;
  }
}

// A stop asked during the content scan ends it at once with no rectangle; a scan never
// stopped gives what the plain scan gives.
TEST(Layer, ContentScanEndsAtAStop) {
  auto l = newLayer(100, 70);
  l->imageTC->setPixel(90, 3, 0x01000000u);
  l->imageTC->setPixel(5, 66, 0xFF123456u);
  sRect plain{};
  ASSERT_TRUE(l->findRect(plain));
  EXPECT_EQ(plain, (sRect{5, 3, 91, 67}));
  int32_t asked = 0;
  sRect r{};
  ASSERT_TRUE(l->findRect(r, [&] { return ++asked < 0; }));
  EXPECT_EQ(r, plain);
  ASSERT_GE(asked, 2) << "asked between the three rows of blocks";
  for (int32_t at = 0; at < asked; ++at) {
    int32_t n = 0, after = 0;
    EXPECT_FALSE(l->findRect(r, [&] { return n > at ? (++after, true) : n++ == at; })) << at;
    EXPECT_EQ(after, 0) << "the scan went on after a stop at " << at;
  }
}

}  // namespace zvt_document_layer_test
