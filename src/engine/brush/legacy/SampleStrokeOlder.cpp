// The sample stroke of the fourth and fifth generations, through their own stroke
// managers and renderers, as a stroke of those generations paints on a layer.
#include <algorithm>
#include <cmath>

#include "brush/SampleStroke.h"
#include "brush/legacy/Stroke4.h"
#include "brush/legacy/Stroke5.h"
#include "brush/modedef2.h"
#include "pixels/channel.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

struct SOlderSampleTip {
  int margin = 0;
};

// The tip limited to the image: a nib image by its zoom, a round tip by its radius.
SOlderSampleTip limitOlderSampleTip(SPenParam& pen, CPenShapeObj* nib, int H) {
  SOlderSampleTip t;
  if (nib && nib->ImageR() > 0) {
    // This is the zoom at which ImageR spans the image height: with H 60 and ImageR 120 it is 50.
    // A larger zoom is cut down on the nib itself, so the caller's object keeps the smaller value.
    const int32_t most = int32_t(std::lround(double(H) * 100 / nib->ImageR()));
    if (nib->getZoomRate() > most) nib->changeZoom(most);
    t.margin = std::min(H / 2, int(std::lround(double(nib->ImageR()) * nib->getZoomRate() / 100)));
    return t;
  }
  // The pen radius is kept in hundredths of a pixel. With H 64 a stored 5000 is cut from 50 to 16
  // pixels and written back as 1600, and the margin becomes 16. The floor is half a pixel.
  const float r = std::max(std::min(float(pen.radius) / 100.0f, float(H / 4)), 0.5f);
  pen.radius = int32_t(std::lround(r * 100));
  t.margin = std::min(H / 2, int(std::lround(r)));
  return t;
}

}  // namespace

bool PaintOlderSampleStroke(TPaintParam& brush, TStroke& stroke, CPenShapeObj& nib, SPutContext& put,
                            TMTC& image, TChannel& alpha, int W, int H, uint32_t colour) {
  const TPaintMode m = SamplePaintMode(brush.mode());
  const bool four = m >= pmPencil4 && m <= pmDodge4, five = m >= pmPencil5 && m <= pmAirBrush5;
  if (!four && !five) return false;
  SStrokeParam sp{};
  SPenParam pen{};
  SPenAttr attr{};
  SGradeMapParam grade{};
  SPenRenderAttr render{};
  brush.Write(sp);
  brush.Write(pen);
  brush.Write(attr);
  brush.Write(grade);
  brush.Write(render);
  // When SamplePaintMode() swapped the brush's mode for another, the render mode just written
  // belongs to the old one, so the stroke falls back to the standard mode.
  if (m != brush.mode()) render.renderMode = PRMODE_Std;
  brush.Write(&stroke, true);
  stroke.SetDrawColor(colour);
  CPenShapeObj* imageNib = nullptr;
  if (brush.UseShapeImage() && brush.Write(&nib, false, true) && nib.hasImage()) imageNib = &nib;
  // The limit must come before setUpRenderer(), which hands the changed radius on, and before the
  // nib is bound at its new zoom.
  const SOlderSampleTip tip = limitOlderSampleTip(pen, imageNib, image.height());
  const int step = four ? 5 : 4;
  // Too narrow an image still counts as handled: the result is true and nothing is painted. False
  // is kept for modes of other generations.
  if (W - 2 * tip.margin < 2 * step) return true;  // no room for a sine period
  const uint32_t erase = getLayerModeBGColor(0);
  const SStrokeData first{float(tip.margin), float(H / 2), 0.0f};
  // Both generations' renderers take the same settings.
  auto setUpRenderer = [&](auto& r) {
    r.setPutContext(&put);
    r.changePenAttr(attr);
    r.changePenParam(pen);
    r.changeGradeParam(grade);
    r.changeRenderAttr(render);
  };
  auto eachPoint = [&](auto&& add) {
    // The point at the left margin goes in through start() with zero pressure, so the walk begins
    // one step further right.
    for (int x = tip.margin + step; x <= W - tip.margin; x += step) {
      const TSampleStrokePoint s = SampleStrokePoint(x, W, H, tip.margin);
      add(SStrokeData{s.x, s.y, s.pressure});
    }
  };
  if (four) {
    CPenRender r(&stroke);
    setUpRenderer(r);
    CStrokeMngr mngr(&stroke, &r);
    mngr.setPenShapeObj(imageNib);
    // The targets are set first and the settings after them; start() comes last because it hands
    // the image to the renderer.
    mngr.reset(0, &image, &stroke, nullptr, &alpha);
    mngr.setParam(sp);
    mngr.start(first, erase);
    eachPoint([&](const SStrokeData& s) {
      mngr.add(s);
      mngr.stroker();
    });
    mngr.endStroke();
    return true;
  }
  CPenRender5 r(&stroke);
  setUpRenderer(r);
  CStrokeMngr5 mngr(&stroke, &r);
  mngr.setPenShapeObj(imageNib);
  mngr.InitStroke(0, &image, &stroke, &alpha);
  mngr.setParam(sp);
  if (!mngr.start(first, nullptr, erase, 0, 0)) return true;
  eachPoint([&](const SStrokeData& s) {
    mngr.add(s);
    mngr.stroker();
  });
  mngr.endStroke();
  return true;
}

}  // namespace zv
