/*
 * Pictures a brush tip, either as a density profile or as the stamp itself. GetAirMapCurve
 * supplies the fall-off that both drawings use, and GetShapeImageParam turns a brush's parameter
 * set into the description DrawShapeImage takes. Pixels are mixed byte by byte through
 * blendColourBytes, which also makes them opaque.
 */
#include "ui/ShapeImage.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "pixels/ScaleImage.h"

namespace zv {

// Apart from curveFlat, these curves run from 1 at x = 0 down to 0 at x = 1.
static float curveLinear(float x) { return 1 - x; }
// log base 0.5 of 0.3, so that the curve passes 0.3 at half the radius.
static float curveGamma(float x) { return std::pow(1 - x, std::log(0.3f) / std::log(0.5f)); }
// The max keeps an x slightly past 1 from giving the root a negative argument, and so a NaN.
static float curveCircle(float x) { return std::sqrt(std::max(0.0f, 1 - x * x)); }
static float curveSquare(float x) { return 1 - x * x; }
// The slope is zero at both ends and the value at x = 0.5 is 0.5.
static float curveRoundTop(float x) { return 2 * x * x * x - 3 * x * x + 1; }
// A hollow quarter circle: steepest at the centre, already down to about 0.13 at x = 0.5.
static float curvePinTop(float x) { return 1 - std::sqrt(std::max(0.0f, 1 - (1 - x) * (1 - x))); }
static float curveFlat(float) { return 1; }

TMapProc GetAirMapCurve(TPaintAirMap map) {
  // Values 128 apart share a curve, and a remainder without a case falls to the flat one.
  switch (int(map) % 128) {
    case pamLinear: return curveLinear;
    case pamGamma: return curveGamma;
    case pamCircle: return curveCircle;
    case pamSquare: return curveSquare;
    case pamRoundTop: return curveRoundTop;
    case pamPinTop: return curvePinTop;
    default: return curveFlat;
  }
}

// The three colour bytes of px toward those of c by a, through blend; alpha opaque.
static void blendColourBytes(TColor32& px, TColor32 c, float a, TBlendProc blend) {
  TColor32 out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const int s = 8 * k;
    out |= TColor32(blend(uint8_t(px >> s), uint8_t(c >> s), a)) << s;
  }
  px = out;
}

bool DrawAirMapCurve(TMemoryGraphic& img, const TRect& R, TPaintAirMap map, float flat, float add, TColor32 colour) {
  const int W = R.Right - R.Left, H = R.Bottom - R.Top;
  if (!img.Prepared() || R.Left < 0 || R.Top < 0 || R.Right > img.Width() || R.Bottom > img.Height() || W < 1 || H < 1)
    return false;
  const int sw = 4 * W, sh = 4 * H;
  // The filled height of every sample column, from the bottom.
  std::vector<int> filled;
  try {
    filled.resize(size_t(sw));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const TMapProc curve = GetAirMapCurve(map);
  const float step = 1.0f / float(2 * W);
  for (int i = 0; i < sw; ++i) {
    // g climbs to the middle and comes back down, so t is the distance from the centre. With W =
    // 10 there are 40 samples: i = 0 and i = 39 give t = 1 at the rims, i = 20 gives t = 0.
    const int g = i <= 2 * W ? i : std::max(sw - i - 1, 0);
    const float t = std::max(1 - float(g) * step, 0.0f);
    const float d = AirMapDensity(curve, t, flat, add);
    filled[size_t(i)] = int(float(sh) * d + 0.5f);
  }
  for (int y = 0; y < H; ++y) {  // y counts rows from the bottom
    TColor32* row = img.Seek(R.Left, R.Bottom - 1 - y);
    for (int x = 0; x < W; ++x) {
      int n = 0;
      // Each sample column adds the part of its height lying in this pixel's four sample rows. A
      // height of 10 adds 4, 4, 2 and then 0 going up; four columns make at most 16.
      for (int i = 4 * x; i < 4 * x + 4; ++i) n += std::clamp(filled[size_t(i)] - 4 * y, 0, 4);
      blendColourBytes(row[x], colour, float(n) / 16, BlendLinear);
    }
  }
  return true;
}

void InitShapeImageParam(TShapeImageParam& p) {
  p.Radius = p.MinRadius = p.Aspect = 1;
  p.Rotation = p.Flat = p.Add = 0;
  p.AirMap = pamLinear;
  p.UseShapeImage = false;
  p.ShapeImage = nullptr;
  p.ShapeImageSize = {0, 0};
  p.ShapeImageScale = 1;
  p.Digitize = false;
}

TShapeImageParam GetShapeImageParam(const TPaintParam& s) {
  TShapeImageParam p;
  InitShapeImageParam(p);
  p.Radius = s.FDiameter / 2;
  p.MinRadius = s.FMinRadius;
  p.Aspect = s.FAspect;
  p.Rotation = s.FRotation;
  p.AirMap = s.FAirMap;
  p.Flat = s.FFlat;
  p.Add = s.FAdd;
  p.UseShapeImage = s.UseShapeImage();
  p.ShapeImageSize = {s.ShapeImageWidth(), s.ShapeImageHeight()};
  p.ShapeImageScale = s.ShapeImageScale();
  p.Digitize = s.FDigitize;
  p.ShapeImage = s.ShapeImage().empty() ? nullptr : s.ShapeImage().data();
  return p;
}

// A tip without an image is one ellipse. A nib image ignores AGradient, ALight and the radii: a
// hard nib is stamped in AHeavy, a soft one is cut out of a gradient ellipse. A false return may
// come after img has been cleared or partly drawn.
bool DrawShapeImage(TMemoryGraphic& img, const TShapeImageParam& p, TColor32 AHeavy, TColor32 ALight, bool AGradient,
                    float AScale) {
  if (!img.Prepared()) return false;
  img.Clear();
  const TBlendProc colourProc = p.Digitize ? BlendReplace : BlendLinear;
  const float a = p.Rotation * 3.14159265358979f / 180;
  // Pixel centres lie on whole coordinates, so a width of 48 centres at 23.5, between pixels 23
  // and 24.
  const TPointSingle centre{float(img.Width()) / 2 - 0.5f, float(img.Height()) / 2 - 0.5f};
  const TMapProc curve = GetAirMapCurve(p.AirMap);
  if (!p.UseShapeImage) {
    const float rx = AScale * p.Radius, ry = rx * p.Aspect;
    if (AGradient) return img.GradientEllipse(centre, {rx, ry}, a, AHeavy, curve, p.Flat, p.Add, colourProc, BlendKeep);
    return img.FillEllipse(centre, {rx, ry}, p.MinRadius, a, AHeavy, ALight, colourProc, BlendKeep);
  }
  const int sw = p.ShapeImageSize.cx, sh = p.ShapeImageSize.cy;
  if (!p.Digitize) {
    // The factor sqrt(2) takes the ellipse through the corners of the nib's rectangle, so the
    // fall-off covers the whole nib. A 20 x 10 nib at scale 1 gets half axes of about 14.1 and
    // 7.1.
    const float k = std::sqrt(2.0f) * AScale * p.ShapeImageScale;
    if (!img.GradientEllipse(centre, {k * float(sw) / 2, k * float(sh) / 2 * p.Aspect}, a, AHeavy, curve, p.Flat, p.Add,
                             BlendLinear, BlendKeep))
      return false;
  }
  if (!p.ShapeImage || sw <= 0 || sh <= 0) return false;
  const int W = img.Width(), H = img.Height();
  std::vector<uint8_t> buf;
  try {
    buf.resize(size_t(W) * size_t(H));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const float s = AScale * p.ShapeImageScale;
  transformByteImage(buf.data(), p.ShapeImage, sSize{W, H}, sSize{sw, sh}, float(sw / 2), float(sh / 2), -a, s,
                     s * p.Aspect, 0);
  // For a soft nib the background colour is painted back over the gradient where the nib is empty:
  // byte 255 keeps the gradient, byte 0 restores the background, and 55 goes about 0.78 of the
  // way.
  const TColor32 target = p.Digitize ? AHeavy : img.Color();
  for (int y = 0; y < H; ++y) {
    TColor32* row = img.Seek(0, y);
    const uint8_t* b = buf.data() + size_t(y) * size_t(W);
    for (int x = 0; x < W; ++x) {
      const float w = p.Digitize ? float(b[x]) / 255 : float(255 - b[x]) / 255;
      // Pixels of zero weight are skipped because blendColourBytes would still set their alpha to
      // opaque.
      if (w > 0) blendColourBytes(row[x], target, w, colourProc);
    }
  }
  return true;
}

}  // namespace zv
