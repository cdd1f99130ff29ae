/*
 * Follows pen samples on their way to pixels: averaging of position and pressure, placing of dabs
 * along a segment, drawing of a thin pencil, and the blur pen. The spacing cases each build a new
 * SWalk, which joins pen, renderer, stroke manager and channel, so no state passes from one case
 * to the next.
 */
#include "brush/legacy/Stroke4.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {
namespace zvt_brush_legacy_Stroke4_test {
namespace {

TEST(Stroke4Test, AveragingCorrectorTrailsByOneSample) {
  CCorrect c;
  ASSERT_TRUE(c.start());
  const SStrokeData in[] = {{0, 0, 1}, {10, 0, 1}, {20, 0, 1}};
  // Each drawn point is the mean of the new sample and the drawn point before it, with pressure
  // starting from 0. For x that gives (0 + 10) / 2 = 5 and (5 + 20) / 2 = 12.5; for pressure 0.5
  // and then (0.5 + 1) / 2 = 0.75.
  const SStrokeData drawn[] = {{0, 0, 0}, {5, 0, 0.5f}, {12.5f, 0, 0.75f}};
  c.add(in[0]);
  for (int32_t k = 1; k < 3; ++k) {
    c.add(in[k]);
    SStrokeData p0{}, p1{};
    ASSERT_TRUE(c.getP0(p0) && c.getP1(p1));
    EXPECT_FLOAT_EQ(p0.x, drawn[k - 1].x);
    EXPECT_FLOAT_EQ(p0.p, drawn[k - 1].p);
    EXPECT_FLOAT_EQ(p1.x, drawn[k].x);
    EXPECT_FLOAT_EQ(p1.p, drawn[k].p);
  }
}

// Members are constructed in the order of declaration: render receives the address of pen, and
// mngr the addresses of both, so mngr has to stay last.
struct SWalk {
  TChannel ch{64, 64};
  TStroke pen;
  CPenRender render{&pen, true};
  CStrokeMngr mngr{&pen, &render};
  SWalk(float radius, SStrokeParam sp) {
    ch.PixelFill(0);
    render.changePenParam({int32_t(radius * 100), 1000, 0, 1000});
    render.changeMode(PRMODE_Std, PSMODE_Std, 1, 0);
    mngr.setParam(sp);
    mngr.setCorrection(corRaw);
    mngr.reset(0, nullptr, &pen, nullptr, &ch);
  }
  // The result is a reference, so the SWalk has to outlive its use.
  const std::vector<CStrokeMngr::SDab>& segment(SStrokeData a, SStrokeData b) {
    mngr.start(a, 0);
    mngr.add(a);
    mngr.add(b);
    mngr.stroker();
    return mngr.lastDabs();
  }
};

TEST(Stroke4Test, SegmentWalkSpacingAndDensity) {
  SStrokeParam sp = defaultStrokeParam();
  {
    SWalk w(20.0f, sp);  // spacing 0.1 of radius 20: a dab every second step
    const auto& d = w.segment({0, 0, 1}, {10, 0, 1});
    // Two pixels apart from 0.25 on, the dabs fall at 0.25, 2.25, 4.25, 6.25 and 8.25; the next
    // one, 10.25, would lie past the end.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_FLOAT_EQ(d[0].x, 0.25f);
    EXPECT_FLOAT_EQ(d[0].y, 0.25f);
    EXPECT_FLOAT_EQ(d[1].x, 2.25f);
  }
  // Over the same ten pixels this expects three, two and one dabs per pixel as the radius grows.
  const struct {
    float radius;
    int32_t steps;
  } dense[] = {{0.5f, 30}, {2.0f, 20}, {6.0f, 10}};
  for (const auto& c : dense) {
    SStrokeParam h = sp;
    h.highDensityR = 5;
    h.everyFreqR = 10;
    SWalk w(c.radius, h);
    EXPECT_EQ(int32_t(w.segment({0, 0, 1}, {10, 0, 1}).size()), c.steps) << c.radius;
  }
  {
    SWalk w(4.0f, sp);
    EXPECT_EQ(w.segment({0, 0, 1}, {0.5f, 0.25f, 1}).size(), 1u);  // under a pixel: one step
  }
  {
    SStrokeParam g = sp;
    // The gamma is held in hundredths, so 200 squares the pressure: 0.5 * 0.5 gives the opacity
    // 0.25.
    g.prsGamma = 200;
    g.enbPrsOpaque = 1;
    g.everyFreqR = 100;
    SWalk w(4.0f, g);
    const auto& d = w.segment({0, 0, 0.5f}, {4, 0, 0.5f});
    ASSERT_FALSE(d.empty());
    EXPECT_FLOAT_EQ(d[0].o, 0.25f);
  }
}

TEST(Stroke4Test, ThinPencilIsDrawnWithRowAndColumnSpans) {
  // Drawn twice through a blending put, a thin pencil's dab is deeper than a single one.
  for (float r : {2.0f, 3.0f}) {
    TChannel ch(32, 32);
    ch.PixelFill(0);
    TStroke pen;
    CPenRender render(&pen, true);
    render.changePenParam({int32_t(r * 100), 1000, 0, 1000});
    render.changeGradeParam({GMAP_LINEAR, 0, 1000});
    render.changeMode(PRMODE_Std, PSMODE_Std, 1, 0);
    SPutContext put;
    // Adds half the colour, so the pixel counts its puts: 255 / 2 is 127 after one and 254 after
    // two.
    put.channelPut = [](uint8_t* p, uint8_t, uint8_t c) { *p = uint8_t(std::min(255, *p + c / 2)); };
    render.setPutContext(&put);
    render.renderPen1(&ch, {15.3f, 15.3f, 1.0f}, 255, r);
    EXPECT_EQ(*ch.byteAt(15, 15), r < 3.0f ? 254 : 127) << r;
  }
}

TEST(Stroke4Test, BlurLengthAndStrongBlurOfSmallPen) {
  CPenRender render;
  // The expected lengths fit a percentage of the radius: 50 % of 20 is 10, and 10 % of 1 is cut to
  // 0.
  render.changeRenderAttr({prVersion4, PRMODE_Blur, 0, 0, 0, 50, 0, 0});
  render.setBlurParam(nullptr, 20.0f);
  EXPECT_EQ(render.blurLength(), 10);
  render.changeRenderAttr({prVersion4, PRMODE_Blur, 0, 0, 0, 10, 0, 0});
  render.setBlurParam(nullptr, 1.0f);
  EXPECT_EQ(render.blurLength(), 0);

  // An effect of 100 on a pen of radius 2 still blurs: the window is sized from its length.
  CBlockVMTC src(32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) src.setPixel(x, y, x < 16 ? 0xFF000000u : 0xFFFFFFFFu);
  TMTC img(32, 32);
  img.fillAll(0xFF808080u);
  TStroke pen;
  CPenRender blur(&pen, true);
  blur.changePenParam({200, 1000, 0, 1000});
  blur.changeGradeParam({GMAP_LINEAR, 0, 1000});
  blur.changeRenderAttr({prVersion4, PRMODE_Blur, 0, 0, 0, 100, 0, 0});
  blur.startRender(&img, 0, 16, 16, 1);
  blur.setBlurParam(&src, 2.0f);
  SPutContext put;
  blur.setPutContext(&put);
  const fptrPixelPut4core saved = put.put4;
  EXPECT_TRUE(blur.render(&img, {16.0f, 16.0f, 1.0f}, 0, 2.0f));
  // The put context belongs to the caller, so its put4 must be the same after rendering as before.
  EXPECT_EQ(put.put4, saved);
  EXPECT_NE(img.getColor(16, 16), 0xFF808080u);
}

}  // namespace
}  // namespace zvt_brush_legacy_Stroke4_test
}  // namespace zv
