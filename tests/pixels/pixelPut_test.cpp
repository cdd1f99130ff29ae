// The stroke drawing context, the choice of per-pixel routines, the hooks and the put
// routines, against values worked out by hand from their formulas.
#include "pixels/pixelPut.h"

#include <gtest/gtest.h>

#include <vector>

#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/channelDraw.h"
#include "pixels/gutil.h"
#include "pixels/vtcDab.h"

namespace zvt_pixels_pixelPut_test {

namespace {

using namespace zv;

struct FakeMask : IStrokeMask {
  bool on = true;
  TPoint vp{0, 0};
  uint8_t value = 255;
  mutable TPoint last{-1, -1};
  bool hasMask() const override { return on; }
  uint8_t effectMask(int32_t x, int32_t y, uint8_t c) const override {
    last = {x, y};
    return uint8_t((uint32_t(c) * value) / 255);
  }
  TPoint viewPos() const override { return vp; }
};

struct FakeTone : IScreenTone {
  uint8_t effectScreenTone(int32_t x, int32_t, uint8_t w) const override { return (x & 1) ? 0 : w; }
};

struct FakeWindow : IStrokeDrawWindow {
  FakeTone tone;
  FakeMask mask;
  bool maskOn = true;
  TEditMode mode = emLayerImage;
  TPoint layerVP{0, 0}, layerMaskVP{0, 0};
  uint32_t grad = 0x80102030;  // red-first: R 0x30, G 0x20, B 0x10, alpha 0x80
  IScreenTone* toneList() const override { return const_cast<FakeTone*>(&tone); }
  bool hasDocument() const override { return true; }
  bool maskSwitch() const override { return maskOn; }
  const IStrokeMask* activeMask() const override { return &mask; }
  TEditMode editMode() const override { return mode; }
  TPoint layerViewPos() const override { return layerVP; }
  TPoint layerMaskViewPos() const override { return layerMaskVP; }
  uint32_t calcGradColor(int32_t, int32_t) const override { return grad; }
};

// Leaves the program-wide state as the unit installs it at start.
// Each test paints through a document's put state of its own.
class PixelPut : public ::testing::Test {
 protected:
  FakeWindow win;
  TPutState st;
  SPutContext& k = st.put();
};

TEST_F(PixelPut, SelectionFollowsTheSwitches) {
  struct Case {
    bool mask, tone, grad;
    fptrSetPixelEx1 p1;
    fptrSetPixelEx4 p4;
  };
  const Case cases[] = {
      {false, false, false, SetPixel1ViaCallback, SetPixel4ViaCallback},
      {false, false, true, SetPixel1ViaCallback, SetPixel4Gradation},
      {true, false, false, SetPixel1Masked, SetPixel4Masked},
      {true, false, true, SetPixel1Masked, SetPixel4MaskedGradation},
      {false, true, false, SetPixel1Toned, SetPixel4Toned},
      {false, true, true, SetPixel1Toned, SetPixel4TonedGradation},
      {true, true, false, SetPixel1MaskedToned, SetPixel4MaskedToned},
      {true, true, true, SetPixel1MaskedToned, SetPixel4MaskedTonedGradation},
  };
  st.bindWindow(&win);
  for (const Case& c : cases) {
    win.mask.on = c.mask;
    selectPixelPut(k, {c.tone, c.grad, false});
    EXPECT_EQ(k.pixel1, c.p1) << c.mask << c.tone << c.grad;
    EXPECT_EQ(k.pixel4, c.p4) << c.mask << c.tone << c.grad;
  }
  EXPECT_EQ(k.put4, PutColorOnTransparent);
  selectPixelPut(k, {false, false, true});
  EXPECT_EQ(k.put4, blendPixel);
  EXPECT_EQ(k.put4, blendPixel);  // the drawing primitives see the same put
  preparePixelPut(k, {}, false, 0, 1);
  EXPECT_EQ(k.put4, blendPixel);
  EXPECT_EQ(k.channelPut, blendByteInPlacePut);
  preparePixelPut(k, {}, false, 4, 0);
  EXPECT_EQ(k.put4, PutColorOnTransparent);
  EXPECT_EQ(k.channelPut, PutChannelMax);
}

TEST_F(PixelPut, MaskOffsetByEditMode) {
  win.mask.vp = {10, 20};
  win.layerVP = {3, 4};
  win.layerMaskVP = {1, 1};
  st.bindWindow(&win);
  EXPECT_EQ(k.draw.dx, 7);
  EXPECT_EQ(k.draw.dy, 16);
  win.mode = emLayerMask;
  RefreshStrokeDrawContext(k);
  EXPECT_EQ(k.draw.dx, 9);
  win.mode = emOther;
  win.mask.vp = {100, 100};
  RefreshStrokeDrawContext(k);
  EXPECT_EQ(k.draw.dx, 9);  // kept
  EXPECT_EQ(k.draw.dy, 19);
  win.mask.on = false;
  RefreshStrokeDrawContext(k);
  EXPECT_EQ(k.draw.dx, 0);
  win.maskOn = false;
  RefreshStrokeDrawContext(k);
  EXPECT_EQ(k.draw.mask, nullptr);
  // The mask is read at the pixel plus the offset.
  win.maskOn = true;
  win.mask.on = true;
  win.mode = emLayerImage;
  win.mask.vp = {5, 5};
  win.layerVP = {0, 0};
  RefreshStrokeDrawContext(k);
  sBGRA p = sBGRA::fromU32(0xFF000000);
  SetPixel4Masked(k, &p, 2, 3, 255, 0xFFFFFFFF);
  EXPECT_EQ(win.mask.last, (TPoint{7, 8}));
}

TEST_F(PixelPut, GradientAlphaOnlyWithoutTone) {
  st.bindWindow(&win);
  win.mask.on = false;
  k.put4 = blendPixel;
  sBGRA a = sBGRA::fromU32(0xFF000000), b = a;
  SetPixel4Gradation(k, &a, 0, 0, 255, 0);
  SetPixel4TonedGradation(k, &b, 0, 0, 255, 0);
  const uint32_t w = (255u * 0x80 * 32897u) >> 23;  // the gradient's alpha scales the weight
  EXPECT_EQ(a.R, (0x30u * w * 32897u) >> 23);
  EXPECT_EQ(a.B, (0x10u * w * 32897u) >> 23);
  EXPECT_EQ(b.R, 0x30);  // under the tone the gradient's alpha is not applied
  EXPECT_EQ(b.B, 0x10);
  sBGRA c = sBGRA::fromU32(0xFF000000);
  SetPixel4TonedGradation(k, &c, 1, 0, 255, 0);  // the tone is 0 at odd x
  EXPECT_EQ(c.u32(), 0xFF000000u);
}

// Paint through coverage onto a clear image that lifts the alpha to the coverage: where
// the selection or the tone lets no ink through the pixel stays clear (it would otherwise
// show its hidden colour); where they let it all through it gets what a plain put gives.
TEST_F(PixelPut, CoverageLiftsAlphaOnlyWhereSelectionAndToneLetInkThrough) {
  auto paint = [&](SPixelPutSwitches s) {
    selectPixelPut(k, s);
    TMTC img(4, 1);
    img.fillAll(0x00FFFFFFu);  // clear, its hidden colour white
    TChannel cov(4, 1);
    cov.PixelFill(128);
    sPos d{0, 0};
    sBox b{0, 0, 4, 1};
    EXPECT_TRUE(blendThroughChannel(k, img, cov, d, b, 0xFF203080u, 255, true, false));
    std::vector<uint32_t> px;
    for (int32_t x = 0; x < 4; ++x) px.push_back(img.getColor(x, 0));
    return px;
  };
  const auto plain = paint({});  // nothing bound: neither selection nor tone
  ASSERT_NE(plain[0], 0x00FFFFFFu);
  st.bindWindow(&win);
  win.mask.on = false;
  const auto toned = paint({.tone = true});  // the tone lets nothing through at odd x
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(toned[size_t(x)], (x & 1) ? 0x00FFFFFFu : plain[size_t(x)]) << x;
  win.mask.on = true;
  win.mask.value = 0;  // a selection that holds everything back
  for (const uint32_t c : paint({})) EXPECT_EQ(c, 0x00FFFFFFu);
  win.mask.value = 255;
  const auto open = paint({});
  EXPECT_EQ(open, plain);
}

TEST_F(PixelPut, HooksDropPointsOutsideTheImage) {
  selectPixelPut(k, {});
  k.put4 = putColor;
  TMTC img(4, 3);
  img.fillAll(0);
  for (TPoint p : {TPoint{4, 0}, TPoint{0, -1}, TPoint{-1, 1}, TPoint{0, 3}})
    ImagePixelHook(k, &img, p.x, p.y, 255, ~0u);
  EXPECT_TRUE(img.isTransparent());
  ImagePixelHook(k, &img, 3, 2, 255, 0xFF123456);
  EXPECT_EQ(img.getColor(3, 2), 0xFF123456u);
  TChannel ch(4, 3);
  ch.PixelFill(0);
  ChannelPixelHook(k, &ch, 4, 0, 255, 200);
  ChannelPixelHook(k, &ch, 0, -1, 255, 200);
  ChannelPixelHook(k, &ch, 1, 1, 255, 200);
  EXPECT_EQ(*ch.byteAt(1, 1), 200);
  sRect r;
  ch.findRect(r);
  EXPECT_EQ(r, (sRect{1, 1, 2, 2}));
}

TEST_F(PixelPut, PutRoutinesByHand) {
  sBGRA p = sBGRA::fromU32(0x00000000);
  PutColorOnTransparent(&p, 0x00FF8040, 128);
  EXPECT_EQ(p.u32(), 0x80FF8040u);  // alpha 128, full colour (128 x 255 div 128 = 255)
  p = sBGRA::fromU32(0x00000000);
  PutColorOnTransparent(&p, 0x00FF8040, 255);
  EXPECT_EQ(p.u32(), 0xFFFF8040u);
  p = sBGRA::fromU32(0x11223344);
  PutColorOnTransparent(&p, 0x00FF8040, 0);
  EXPECT_EQ(p.u32(), 0x11223344u);

  uint8_t byte = 150;
  PutChannelMax(&byte, 255, 100);
  EXPECT_EQ(byte, 150);
  PutChannelMax(&byte, 255, 200);
  EXPECT_EQ(byte, 200);

  p = sBGRA::fromU32(0xFFFF0000);  // opaque red
  MixAddOver(&p, 0xFF00FF00, 255);
  EXPECT_EQ(p.u32(), 0xFFFFFF00u);

  p = sBGRA::fromU32(0xC8000000);
  EraseAlphaCoverage(&p, 0, 255);
  EXPECT_EQ(p.A, 200 - ((255u * 200 * 32897) >> 23));
  p = sBGRA::fromU32(0x00000000);
  PutColorLerpAlpha(&p, 0xFF0000FF, 128);
  EXPECT_EQ(p.A, (255u * 128 * 32897) >> 23);
}

// Painting onto a translucent pixel: the new alpha is the union a + (255 - a) * w / 255,
// and the colour moves towards the paint by the paint's share of that union,
// w * 255 div na. Every division by 255 is the multiply-and-shift (x * 32897) >> 23.
TEST_F(PixelPut, PutOnTranslucentDestinationsFollowsTheUnionFormula) {
  // Worked by hand: a = 128, w = 128 -> na = 128 + 63 = 191, share 32640 div 191 = 170,
  // channel (200 * 170 + 40 * 85) / 255 = 146.
  sBGRA p{40, 40, 40, 128};
  PutColorOnTransparent(&p, 0x00C8C8C8, 128);
  EXPECT_EQ(p, (sBGRA{146, 146, 146, 191}));

  const auto by255 = [](uint32_t x) { return (x * 32897u) >> 23; };
  const uint32_t colours[] = {0x00FF8040u, 0x00000000u, 0x00FFFFFFu, 0x00017FFEu};
  const uint8_t below[] = {0, 37, 128, 255};
  const uint8_t weights[] = {1, 2, 64, 127, 128, 200, 253, 254};
  for (uint32_t a = 1; a <= 254; ++a)
    for (uint8_t w : weights)
      for (uint32_t col : colours)
        for (uint8_t d : below) {
          sBGRA px{d, uint8_t(255 - d), d, uint8_t(a)};
          const sBGRA before = px;
          PutColorOnTransparent(&px, col, w);
          const uint32_t na = a + by255((255 - a) * w);
          const uint32_t share = w * 255u / na;
          const uint8_t src[3] = {uint8_t(col), uint8_t(col >> 8), uint8_t(col >> 16)};
          const uint8_t dst[3] = {before.B, before.G, before.R};
          const sBGRA want{uint8_t(by255(src[0] * share + dst[0] * (255 - share))),
                           uint8_t(by255(src[1] * share + dst[1] * (255 - share))),
                           uint8_t(by255(src[2] * share + dst[2] * (255 - share))), uint8_t(na)};
          ASSERT_EQ(px, want) << "alpha " << a << " weight " << int(w) << " colour " << std::hex << col;
        }
}

TEST_F(PixelPut, MaskedEraseScalesAlphaByTheMask) {
  st.bindWindow(&win);
  win.mask.value = 255;
  RefreshStrokeDrawContext(k);
  k.put4 = blendPixel;
  sBGRA p = sBGRA::fromU32(0xC8102030);
  SetPixel4MaskedErase(k, &p, 0, 0, 100, 0xFFFFFFFF);
  EXPECT_EQ(p.A, (255 - 100) * 200 / 255);
  sBGRA q = sBGRA::fromU32(0x00102030);
  SetPixel4MaskedErase(k, &q, 0, 0, 100, 0xFFFFFFFF);
  EXPECT_EQ(q.A, 0);
}

TEST_F(PixelPut, LightnessCurve) {
  TLightnessCurve one{}, burn{};
  BuildLightnessCurve(one, 1.0f);
  EXPECT_EQ(one[0], 0u);
  EXPECT_EQ(one[1024], 32784u);
  EXPECT_EQ(one[2047], 65536u);
  // Gamma 1 maps a grey onto (nearly) itself; a burn gamma darkens it.
  sBGRA g = sBGRA::fromU32(0xFF808080);
  PutLightnessCurve(one, &g, 255);
  EXPECT_NEAR(g.R, 128, 1);
  BuildLightnessCurve(burn, 1.0f + 100 * 0.002f);
  sBGRA d = sBGRA::fromU32(0xFF808080);
  PutLightnessCurve(burn, &d, 255);
  EXPECT_LT(d.R, 120);
  EXPECT_EQ(d.A, 0xFF);
  // Through a context: its curve while one is set, its put otherwise; the selection and
  // tone routines in front of the put stay as they are.
  SPutContext k;
  k.put4 = blendPixel;
  sBGRA a = sBGRA::fromU32(0xFF808080), b = a;
  k.lightness = &burn;
  SetPixel4ViaCallback(k, &a, 0, 0, 255, 0xFFFFFFFF);
  EXPECT_EQ(a.u32(), d.u32());
  k.lightness = nullptr;
  SetPixel4ViaCallback(k, &b, 0, 0, 255, 0xFFFFFFFF);
  EXPECT_EQ(b.u32(), 0xFFFFFFFFu);
}

}  // namespace

// A playback's own binding gives the window's back when it ends, unless another binding
// was made meanwhile; a window released while covered is never brought back (it is gone).
TEST_F(PixelPut, APlaybacksBindingGivesBackOnlyAWindowStillThere) {
  FakeWindow player, other;
  st.bindWindow(&win);
  st.pushWindow(&player);
  EXPECT_EQ(k.draw.window, &player);
  EXPECT_EQ(k.draw.tone, &player.tone);
  st.popWindow(&player);
  EXPECT_EQ(k.draw.window, &win);
  EXPECT_EQ(k.draw.tone, &win.tone);

  st.pushWindow(&player);
  st.releaseWindow(&win);  // the window closes during the playback
  st.popWindow(&player);
  EXPECT_EQ(k.draw.window, nullptr);
  EXPECT_EQ(k.draw.tone, nullptr);

  st.bindWindow(&win);
  st.pushWindow(&player);
  st.bindWindow(&other);  // a window binds itself over the playback
  st.popWindow(&player);
  EXPECT_EQ(k.draw.window, &other);
  st.releaseWindow(&other);
  EXPECT_EQ(k.draw.window, nullptr);

  // A player freed without its end releases its binding too.
  st.bindWindow(&win);
  st.pushWindow(&player);
  st.releaseWindow(&player);
  EXPECT_EQ(k.draw.window, &win);
}

}  // namespace zvt_pixels_pixelPut_test
