// What the previews of a brush need to draw its tip: the tip record filled from the
// unified brush parameters or from a nib, and the fall-off curves of the air maps.
#pragma once
#include <cstdint>
#include <vector>

#include "brush/modedef2.h"

namespace zv {

class CPenShapeObj;

// A tip described for drawing. ShapeImage is packed: width x height bytes, rows top to
// bottom, 255 where the tip is solid (the inverse of a nib's channel). A record filled
// from a nib owns its bytes (ownedImage); one from a brush set borrows the set's.
struct TShapeImageParam {
  float Radius = 1, MinRadius = 1, Aspect = 1, Rotation = 0;
  TPaintAirMap AirMap = pamLinear;
  float Flat = 0, Add = 0;
  bool UseShapeImage = false;
  const uint8_t* ShapeImage = nullptr;
  int32_t ShapeImageW = 0, ShapeImageH = 0;
  float ShapeImageScale = 1;
  bool Digitize = false;
  std::vector<uint8_t> ownedImage;
};

using TAirMapCurve = float (*)(float x);
// f(x) of the air map, x the distance from the centre (0) to the rim (1); the map is
// taken modulo 128 first.
TAirMapCurve GetAirMapCurve(TPaintAirMap map);

void InitShapeImageParam(TShapeImageParam& p);
void ClearShapeImageParam(TShapeImageParam& p);
// The nib's tip; nothing when shape is none. The record owns a packed copy of an image tip.
void GetShapeParamOfPenShape(const CPenShapeObj* shape, TShapeImageParam& p);
// The set's tip; the image is the set's own and lives only as long as the set is unchanged.
TShapeImageParam GetShapeImageParam(const TPaintParam& set);
// The channel packed top-down with every byte complemented; empty when it has no pixels.
std::vector<uint8_t> PackInvertedChannel(const TChannel& ch);

}  // namespace zv
