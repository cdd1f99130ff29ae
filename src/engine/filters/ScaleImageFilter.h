// The area-average resampler over a layer that the rotation and scaling of the filter
// rectangle read through: every source pixel is the flow image's pixel put onto the
// undefined colour with its selection weight, so unselected pixels read as that colour
// and places beyond the layer as the colour itself.
#pragma once
#include <cstdint>

#include "filters/FilterUtil4.h"
#include "pixels/ScaleImage.h"

namespace zv {

enum class eEdgeType : uint8_t { NoOutside, UndefOutside, RepeatOutside, WrapOutside };

class CScaleImageFilter : public CScaleImage {
 public:
  CScaleImageFilter(const sFlt4Params& param, eEdgeType edgeType, bool useOutMask);

  // The neutral colour of the layer's blend mode, opaque under the transparency lock and
  // transparent without it.
  sBGRA UndefCol() const { return FUndefCol; }
  // Kept for the callers that choose them; every edge type reads the same way.
  void setUseOutMask(bool v) { FUseOutMask = v; }
  void setEdgeType(eEdgeType v) { FEdgeType = v; }

  // Averages over a 16.16 rectangle (left, top inclusive; right, bottom exclusive), and
  // over the square (x - 32768, y - 32768, x + 32769, y + 32769) of a point. The first
  // pair averages each channel apart, the second weights the colours by alpha.
  sBGRA GetColorAA(int64_t l, int64_t t, int64_t r, int64_t b);
  sBGRA GetColorAA(int64_t x, int64_t y) { return GetColorAA(x - 32768, y - 32768, x + 32769, y + 32769); }
  sBGRA GetColorAA2(int64_t l, int64_t t, int64_t r, int64_t b);
  sBGRA GetColorAA2(int64_t x, int64_t y) { return GetColorAA2(x - 32768, y - 32768, x + 32769, y + 32769); }

  const void* srcPixelAddr(int32_t x, int32_t y) override;
  void* dstPixelAddr(int32_t x, int32_t y) override;

 private:
  sFlt4Params param;
  sSize work;
  sBGRA SrcCol{};
  bool FUseOutMask = false;
  eEdgeType FEdgeType = eEdgeType::NoOutside;
  sBGRA FUndefCol{};
  fptrPixelPut4core fnPut;
};

}  // namespace zv
