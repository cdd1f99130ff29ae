// The sixth-generation brush settings and the one table that names their fields:
// the recorder, the player and the presets all walk this table, so a field's
// number, recorded status code and default live in one place.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/pixel.h"

namespace zv {

using BOOL32 = int32_t;  // a 32-bit Boolean, true when not 0

#pragma pack(push, 1)
struct TBrushParam {
  uint8_t mode;  // 0 coverage, 1 paint, 2 erase
  float diameter;
  float roundness;
  float angle;
  float hardness;
  float minimumDiameter;
  float opacity;  // 0..100
  float space;
  int32_t smooth;
  BOOL32 antiAlias;
  float pressureGamma;
  sBGRA color;
  sBGRA bgcolor;
  BOOL32 mixColor;
  float colorMixIntensity;
  float colorMixInfluence;
  float waterEdgeIntensity;
  float effectIntensity;
  BOOL32 diameterChange;
  BOOL32 opacityChange;
  BOOL32 autoCalcSpace;
  BOOL32 angleDirection;
  BOOL32 sprayBiplane;
  BOOL32 drawPattern;
  float nibPatternWidth;
  float nibPatternScale;
  void* nibPatternRipmap;  // not owned
  float diameterJitter;
  float opacityJitter;
  float roundnessJitter;
  float angleJitter;
  float sprayJitter;
  float hueJitter;
  float saturationJitter;

  void Init();
};
#pragma pack(pop)

enum TBrushParamType : uint8_t {
  bptMode,
  bptDiameter,
  bptRoundness,
  bptAngle,
  bptHardness,
  bptMinimumDiameter,
  bptOpacity,
  bptSpace,
  bptSmooth,
  bptAntiAlias,
  bptColor,
  bptBGColor,
  bptMixColor,
  bptColorMixIntensity,
  bptColorMixInfuluence,
  bptWaterEdgeIntensity,
  bptEffectIntensity,
  bptDiameterChange,
  bptOpacityChange,
  bptAutoCalcSpace,
  bptAngleDirection,
  bptSprayBiplane,
  bptDrawPattern,
  bptPatternWidth,
  bptPatternScale,
  bptPatternRipmap,
  bptDiameterJitter,
  bptOpacityJitter,
  bptRoundnessJitter,
  bptAngleJitter,
  bptSprayJitter,
  bptHueJitter,
  bptSaturationJitter,
  bptCount
};

// How a field's four (or one) bytes are read.
enum class TBrushFieldKind : uint8_t { Byte, Float, Int, Flag, Color, Pointer };

struct SBrushFieldInfo {
  TBrushParamType type;
  const char* name;
  size_t offset;
  TBrushFieldKind kind;
  uint8_t eventCode;         // group-0 status code, 0 when the field is not recorded
  uint8_t enableBit;         // member of the recorder's enable set, 255 when not recorded
  float defValue;            // Init's value (flags as 0/1; colours as 0 or 1 for all bits set)
  float minValue, maxValue;  // the range the tool window offers
};

// One row per TBrushParamType, in that order.
const SBrushFieldInfo* brushFieldTable();
const SBrushFieldInfo& brushField(TBrushParamType t);

// The 32-bit value of a recorded field as it is written into a status packet:
// flags `antiAlias`, `autoCalcSpace` and `angleDirection` become -1 or 0.
uint32_t brushFieldRecordValue(const TBrushParam& p, TBrushParamType t);

}  // namespace zv
