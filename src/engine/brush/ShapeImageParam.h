// What the previews of a brush need to draw its tip: the tip record filled from the
// unified brush parameters or from a nib, and the fall-off curves of the air maps.
// The drawing itself is the toolkit's (ui/ShapeImage).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "brush/modedef2.h"
#include "pixels/exUtils.h"

namespace zv {

class CPenShapeObj;

// A tip described for drawing. ShapeImage is packed: ShapeImageSize.cx x .cy bytes, rows
// top to bottom, 255 where the tip is solid (the inverse of a nib's channel). A record
// filled from a nib owns its bytes through ownedImage, which copies of the record share,
// so a copy handed to a preview stays valid after the original is gone. A record from a
// brush set borrows the set's bytes and must not outlive a change of the set.
struct TShapeImageParam {
  float Radius = 1;
  float MinRadius = 1;  // fraction of Radius
  float Aspect = 1;     // height to width, 1 = round
  float Rotation = 0;   // degrees
  TPaintAirMap AirMap = pamLinear;
  float Flat = 0, Add = 0;
  bool UseShapeImage = false;
  const uint8_t* ShapeImage = nullptr;
  TSize ShapeImageSize{0, 0};
  float ShapeImageScale = 1;
  bool Digitize = false;  // hard edges
  std::shared_ptr<const std::vector<uint8_t>> ownedImage;
};

using TAirMapCurve = float (*)(float x);
// f(x) of the air map, x the distance from the centre (0) to the rim (1); the map is
// taken modulo 128 first.
TAirMapCurve GetAirMapCurve(TPaintAirMap map);

void InitShapeImageParam(TShapeImageParam& p);
// Drops the record's image (its own share of it, when it owns one) and the image fields.
void ClearShapeImageParam(TShapeImageParam& p);
// The nib's tip; nothing when shape is none. The record owns a packed copy of an image
// tip, or has no image bytes when memory runs out.
void GetShapeParamOfPenShape(const CPenShapeObj* shape, TShapeImageParam& p);
// The set's tip; the image is the set's own and lives only as long as the set is unchanged.
TShapeImageParam GetShapeImageParam(const TPaintParam& set);
// The channel packed top-down with every byte complemented; empty when it has no pixels.
std::vector<uint8_t> PackInvertedChannel(const TChannel& ch);

}  // namespace zv
