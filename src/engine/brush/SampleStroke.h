// The sample stroke a brush panel shows: one sine period across a small image, painted
// by the brush's own engine generation, so that a painter sees the brush as it paints.
#pragma once
#include <cstdint>

#include "brush/ToolModes.h"

namespace zv {

class TMTC;
class TChannel;
class TStroke;
class TPaintParam;
class CPenShapeObj;
struct SPutContext;

// One point of the sample stroke: one sine period across a W x H image from margin m,
// the pressure rising to the middle and falling after it.
struct TSampleStrokePoint {
  float x, y, pressure;
};
TSampleStrokePoint SampleStrokePoint(int x, int W, int H, int m);

// The mode a sample is painted in: the effect modes of the older generations have nothing
// to show on a plain image, so they paint as their generation's airbrush.
TPaintMode SamplePaintMode(TPaintMode m);

// Paints the sample stroke of a fourth- or fifth-generation brush into a W x H part of
// image (pencils into alpha, to be blended through it in the colour afterwards; the
// other modes into image). stroke is the pen state the stroke reads its colour and
// opacity from; nib, when the brush has a nib image, receives it. The tip is limited so
// that the stroke fits: a radius of at most imageH div 4, a nib image's zoom at most
// imageH x 100 / its radius. False, and nothing painted, for any other generation.
bool PaintOlderSampleStroke(TPaintParam& brush, TStroke& stroke, CPenShapeObj& nib, SPutContext& put,
                            TMTC& image, TChannel& alpha, int W, int H, uint32_t colour);

}  // namespace zv
