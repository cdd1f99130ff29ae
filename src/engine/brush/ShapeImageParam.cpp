/*
 * Fills the tip record that brush previews draw from, out of a nib or a brush set, and hands out
 * the matching fall-off curve. The two sources differ in ownership: a nib's picture is inverted
 * into a packed buffer that the record shares, while a set's bytes are only pointed to. Nib values
 * are scaled from integer thousandths and tenths; those of a set are taken over, with the diameter
 * halved.
 */
#include "brush/ShapeImageParam.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "brush/penObjects.h"
#include "pixels/channel.h"

namespace zv {

namespace {

float curveLinear(float x) {
  return 1.0f - x;
}
float curveGamma(float x) {
  // log base 0.5 of 0.3, so that f(0.5) = 0.3
  static const float e = std::log(0.3f) / std::log(0.5f);
  return std::pow(1.0f - x, e);
}
float curveCircle(float x) {
  return std::sqrt(std::max(0.0f, 1.0f - x * x));
}
float curveSquare(float x) {
  return 1.0f - x * x;
}
float curveRoundTop(float x) {
  return 2.0f * x * x * x - 3.0f * x * x + 1.0f;
}
float curvePinTop(float x) {
  const float u = 1.0f - x;
  return 1.0f - std::sqrt(std::max(0.0f, 1.0f - u * u));
}
float curveFlat(float) {
  return 1.0f;
}

}  // namespace

// The modulo drops the top bit, so a map with and without it gets the same curve. An unknown map
// has no fall-off at all.
TAirMapCurve GetAirMapCurve(TPaintAirMap map) {
  switch (uint8_t(map) % 128) {
    case pamLinear:
      return curveLinear;
    case pamGamma:
      return curveGamma;
    case pamCircle:
      return curveCircle;
    case pamSquare:
      return curveSquare;
    case pamRoundTop:
      return curveRoundTop;
    case pamPinTop:
      return curvePinTop;
    default:
      return curveFlat;
  }
}

void InitShapeImageParam(TShapeImageParam& p) {
  p = TShapeImageParam{};
}

void ClearShapeImageParam(TShapeImageParam& p) {
  p.ownedImage.reset();
  p.ShapeImage = nullptr;
  p.UseShapeImage = false;
  p.ShapeImageScale = 1;
  p.ShapeImageSize = {0, 0};
}

std::vector<uint8_t> PackInvertedChannel(const TChannel& ch) {
  std::vector<uint8_t> out;
  const int32_t w = ch.width(), h = ch.height();
  if (!ch.isEnable() || w <= 0 || h <= 0) return out;
  out.resize(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    // Each row is fetched through byteAt, so the result is packed whatever the channel's own row
    // layout.
    const uint8_t* src = ch.byteAt(0, y);
    uint8_t* dst = out.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) dst[x] = uint8_t(255 - src[x]);
  }
  return out;
}

void GetShapeParamOfPenShape(const CPenShapeObj* shape, TShapeImageParam& p) {
  if (!shape) return;
  const SPenParam& pp = shape->getPenParam();
  const SGradeMapParam& g = shape->getGradeMap();
  p.Radius = shape->RealRadius();
  p.MinRadius = float(pp.radiusMin) / 1000.0f;
  p.Aspect = float(pp.flatRate) / 1000.0f;
  p.Rotation = float(pp.degree) / 10.0f;
  p.AirMap = GradeMapToPaintAirMap(g.mapType);
  p.Flat = float(g.flatRate) / 1000.0f;
  p.Add = float(g.addRate) / 1000.0f;
  // Must run before the image fields are filled, because it resets them; it also lets go of a
  // picture left from an earlier nib.
  ClearShapeImageParam(p);
  p.UseShapeImage = shape->hasImage();
  p.Digitize = shape->isAntiOff();
  if (!p.UseShapeImage) return;
  const TChannel* ch = shape->Image();
  p.ShapeImageSize = {ch->width(), ch->height()};
  p.ShapeImageScale = shape->getImageScale();
  try {
    auto packed = std::make_shared<const std::vector<uint8_t>>(PackInvertedChannel(*ch));
    // An empty result leaves ShapeImage null while UseShapeImage stays true, so a reader has to
    // test the pointer as well as the flag.
    if (!packed->empty()) {
      // Moving the shared pointer afterwards does not move the bytes, so this address stays good
      // for as long as a record holds ownedImage.
      p.ShapeImage = packed->data();
      p.ownedImage = std::move(packed);
    }
  } catch (const std::bad_alloc&) {
    // no image bytes: the previews draw nothing for the image and say so
  }
}

TShapeImageParam GetShapeImageParam(const TPaintParam& s) {
  TShapeImageParam p;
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
  // ownedImage stays empty here, so copying the record does not prolong the life of these bytes.
  p.ShapeImage = s.ShapeImage().empty() ? nullptr : s.ShapeImage().data();
  return p;
}

}  // namespace zv
