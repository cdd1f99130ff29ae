// The three small pictures of a brush tip: the fall-off curves of the air maps, the
// profile of a fall-off across the tip's diameter, and the tip itself as it would
// stamp (round, flattened and turned, soft or hard, or a nib image).
#pragma once
#include <cstdint>

#include "brush/modedef2.h"
#include "ui/MemoryGraphic.h"

namespace zv {

// The fall-off curve of an air map: x is the distance from the tip's centre (0) to its
// rim (1).
TMapProc GetAirMapCurve(TPaintAirMap map);

// The cross-section of a tip, density against position across the diameter, filled in
// colour and anti-aliased by 4 x 4 samples a pixel. False, with nothing drawn, when R
// is empty or reaches outside the image.
bool DrawAirMapCurve(TMemoryGraphic& img, const TRect& R, TPaintAirMap map, float flat, float add, TColor32 colour);

// A tip described for drawing. The image, when there is one, is borrowed: width x height
// bytes, rows top to bottom, 255 where the tip is solid and 0 where it is empty.
struct TShapeImageParam {
  float Radius;
  float MinRadius;  // fraction of Radius
  float Aspect;     // height to width, 1 = round
  float Rotation;   // degrees
  TPaintAirMap AirMap;
  float Flat, Add;
  bool UseShapeImage;
  const uint8_t* ShapeImage;
  TSize ShapeImageSize;
  float ShapeImageScale;
  bool Digitize;  // hard edges
};
void InitShapeImageParam(TShapeImageParam& p);

// The tip of a brush's parameter set; its image is the set's own, borrowed while the set
// stays unchanged.
TShapeImageParam GetShapeImageParam(const TPaintParam& p);

// Clears img to its colour and draws the tip centred into it. With AGradient the tip
// shows its fall-off in AHeavy; without, its inner (minimum-radius) part in AHeavy and the
// rest in ALight.
bool DrawShapeImage(TMemoryGraphic& img, const TShapeImageParam& p, TColor32 AHeavy, TColor32 ALight, bool AGradient,
                    float AScale);

}  // namespace zv
