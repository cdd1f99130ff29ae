#include "toolwindow/BrushDispatch.h"

#include <cmath>

#include "brush/penObjects.h"

namespace zv {

TBrushParam brushParamFromRecords(const SBrushRecords& r, uint32_t color, uint32_t bgcolor, CPenShapeObj* shape) {
  TBrushParam b;
  b.Init();
  switch (r.render.renderMode) {
    case PRMODE_Std: b.mode = (r.render.renderType & 1) ? 0 : 1; break;
    case PRMODE_Erase: b.mode = 2; break;
    default: b.mode = 1; break;
  }
  const bool wc = r.render.renderMode == PRMODE_WC;
  b.mixColor = wc ? 1 : 0;
  // The two mixing values are the second and third effects of the render attribute.
  b.colorMixIntensity = wc ? float(uint16_t(r.render.param1 >> 16)) / 100.0f : 0.0f;
  b.colorMixInfluence = wc ? float(uint16_t(r.render.param2 & 0xFFFF)) / 100.0f : 0.0f;
  b.antiAlias = r.attr.antiOff == 0 ? 1 : 0;
  b.diameter = float(r.pen.radius) / 50.0f;
  b.roundness = float(r.pen.flatRate) / 1000.0f;
  b.angle = float(r.pen.degree) / 10.0f;
  b.minimumDiameter = float(r.pen.radiusMin) / 1000.0f;
  b.hardness = float(r.grade.flatRate) / 1000.0f;
  b.opacity = float(r.stroke.opaque) / 10.0f;
  b.space = float(r.stroke.spacing) / 1000.0f;
  b.smooth = r.stroke.smooth;
  b.pressureGamma = float(r.stroke.prsGamma) / 100.0f;
  b.diameterChange = r.stroke.enbPrsRadius ? 1 : 0;
  b.opacityChange = r.stroke.enbPrsOpaque ? 1 : 0;
  b.autoCalcSpace = r.stroke.autoSpace ? 1 : 0;
  b.angleDirection = r.stroke.angleDirection ? 1 : 0;
  b.color = sBGRA::fromU32(color);
  b.bgcolor = sBGRA::fromU32(bgcolor);
  b.diameterJitter = float(r.stroke.diameterJitter);
  b.opacityJitter = float(r.stroke.opacityJitter);
  b.roundnessJitter = float(r.stroke.roundnessJitter);
  b.angleJitter = float(r.stroke.angleJitter);
  b.sprayJitter = float(r.stroke.sprayJitter) / 100.0f;
  b.sprayBiplane = 1;
  // An image nib's pattern needs the stroke manager's own ripmap levels, which the nib
  // shapes do not build yet: until they do the brush paints with its round tip rather
  // than hand the renderer a pattern it cannot read.
  (void)shape;
  b.drawPattern = 0;
  b.nibPatternWidth = 0;
  b.nibPatternRipmap = nullptr;
  return b;
}

float StepNibDiameter(bool up, float d) {
  static constexpr float kSteps[] = {0.1f, 0.3f, 0.5f, 0.75f, 1,   1.25f, 1.5f, 1.75f, 2,   2.5f, 3,   3.5f,
                                     4,    4.5f, 5,    6,     7,   8,     9,    10,    15,  20,   25,  30,
                                     35,   40,   45,   50,    60,  70,    80,   90,    100, 150,  200, 250,
                                     300,  350,  400,  450,   500, 600,   700,  800,   900, 1000};
  const float v = float(std::round(double(d) * 100.0) / 100.0);
  constexpr int n = int(sizeof kSteps / sizeof kSteps[0]);
  for (int i = 0; i < n; ++i) {
    if (up && kSteps[i] > v) return kSteps[i];
    if (!up && kSteps[i] >= v) return kSteps[i > 0 ? i - 1 : 0];
  }
  return d;
}

}  // namespace zv
