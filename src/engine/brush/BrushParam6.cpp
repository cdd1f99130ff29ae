/*
 * Keeps one table row per brush setting, with its byte offset, storage kind, record code, default
 * and range, and reads and writes the settings through it. Init stores the defaults at those
 * offsets, newPaperBrush then overrides some of them, and brushFieldRecordValue fetches a field's
 * raw bits through the same row. Rows are found by using the enum value as index, so the table
 * must stay in the order of TBrushParamType.
 */
#include "brush/BrushParam6.h"

#include <cstring>
#include <limits>

#include "brush/NewPaperBrush.h"

namespace zv {

namespace {

constexpr float kBig = std::numeric_limits<float>::max();

// The name and the offset both come from the member F, so a renamed member stops the build instead
// of leaving a stale offset. The kind is not checked against the member's type and has to be kept
// in step by hand.
#define ZV_BF(T, F, K, CODE, BIT, DEF, LO, HI) \
  { T, #F, offsetof(TBrushParam, F), TBrushFieldKind::K, CODE, BIT, DEF, LO, HI }

// Ranges are those the settings have by their meaning; fields without one are open.
const SBrushFieldInfo kFields[bptCount] = {
    ZV_BF(bptMode, mode, Byte, 144, 36, 0, 0, 2),
    ZV_BF(bptDiameter, diameter, Float, 145, 37, 1.0f, 0, kBig),
    ZV_BF(bptRoundness, roundness, Float, 146, 38, 1.0f, 0, 1),
    ZV_BF(bptAngle, angle, Float, 147, 39, 0, -kBig, kBig),
    ZV_BF(bptHardness, hardness, Float, 148, 40, 0, 0, 1),
    ZV_BF(bptMinimumDiameter, minimumDiameter, Float, 149, 41, 0, 0, 1),
    ZV_BF(bptOpacity, opacity, Float, 150, 42, 1.0f, 0, 100),
    ZV_BF(bptSpace, space, Float, 151, 43, 10.0f, 0, kBig),
    ZV_BF(bptSmooth, smooth, Int, 152, 44, 2, 0, kBig),
    ZV_BF(bptAntiAlias, antiAlias, Flag, 153, 45, 1, 0, 1),
    ZV_BF(bptColor, color, Color, 176, 67, 0, 0, 0),
    ZV_BF(bptBGColor, bgcolor, Color, 177, 68, 1, 0, 0),
    ZV_BF(bptMixColor, mixColor, Flag, 154, 46, 1, 0, 1),
    ZV_BF(bptColorMixIntensity, colorMixIntensity, Float, 155, 47, 0, 0, 1),
    ZV_BF(bptColorMixInfuluence, colorMixInfluence, Float, 156, 48, 0, 0, kBig),
    ZV_BF(bptWaterEdgeIntensity, waterEdgeIntensity, Float, 157, 49, 0, -kBig, kBig),
    ZV_BF(bptEffectIntensity, effectIntensity, Float, 158, 50, 0, -kBig, kBig),
    ZV_BF(bptDiameterChange, diameterChange, Flag, 160, 51, 1, 0, 1),
    ZV_BF(bptOpacityChange, opacityChange, Flag, 161, 52, 1, 0, 1),
    ZV_BF(bptAutoCalcSpace, autoCalcSpace, Flag, 162, 53, 1, 0, 1),
    ZV_BF(bptAngleDirection, angleDirection, Flag, 163, 54, 0, 0, 1),
    ZV_BF(bptSprayBiplane, sprayBiplane, Flag, 164, 55, 1, 0, 1),
    ZV_BF(bptDrawPattern, drawPattern, Flag, 165, 56, 0, 0, 1),
    ZV_BF(bptPatternWidth, nibPatternWidth, Float, 166, 57, 1.0f, 0, kBig),
    ZV_BF(bptPatternScale, nibPatternScale, Float, 167, 58, 1.0f, 0, kBig),
    ZV_BF(bptPatternRipmap, nibPatternRipmap, Pointer, 0, 255, 0, 0, 0),
    ZV_BF(bptDiameterJitter, diameterJitter, Float, 169, 60, 0, 0, 100),
    ZV_BF(bptOpacityJitter, opacityJitter, Float, 170, 61, 0, 0, 100),
    ZV_BF(bptRoundnessJitter, roundnessJitter, Float, 171, 62, 0, 0, 100),
    ZV_BF(bptAngleJitter, angleJitter, Float, 172, 63, 0, 0, 100),
    ZV_BF(bptSprayJitter, sprayJitter, Float, 173, 64, 0, 0, kBig),
    ZV_BF(bptHueJitter, hueJitter, Float, 174, 65, 0, 0, 100),
    ZV_BF(bptSaturationJitter, saturationJitter, Float, 175, 66, 0, 0, 100),
};
#undef ZV_BF

}  // namespace

const SBrushFieldInfo* brushFieldTable() {
  return kFields;
}
// A value outside the enum falls back to row 0, the mode, so the index stays within the table.
const SBrushFieldInfo& brushField(TBrushParamType t) {
  return kFields[t < bptCount ? t : 0];
}

void TBrushParam::Init() {
  // Zeroing first gives the fields that the loop skips a defined value, among them the pattern
  // pointer.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  for (const auto& f : kFields) {
    auto* at = reinterpret_cast<uint8_t*>(this) + f.offset;
    switch (f.kind) {
      case TBrushFieldKind::Byte:
        *at = static_cast<uint8_t>(f.defValue);
        break;
      case TBrushFieldKind::Float:
        // The struct is packed, which puts diameter at offset 1; memcpy copes with such unaligned
        // fields where a float pointer might not.
        std::memcpy(at, &f.defValue, 4);
        break;
      case TBrushFieldKind::Int:
      case TBrushFieldKind::Flag: {
        // Converted to an integer before the copy: the bits of 1.0f would be stored as 0x3F800000
        // instead of 1.
        int32_t v = static_cast<int32_t>(f.defValue);
        std::memcpy(at, &v, 4);
        break;
      }
      case TBrushFieldKind::Color: {
        // A float cannot hold every 32-bit colour exactly, so the table only chooses between all
        // bits clear and all bits set.
        uint32_t v = f.defValue != 0 ? 0xFFFFFFFFu : 0u;
        std::memcpy(at, &v, 4);
        break;
      }
      case TBrushFieldKind::Pointer:
        break;
    }
  }
  pressureGamma = 1.0f;  // not a one-field setting, so it has no table row
}

// Init has to come first, as the fields not set here keep their table defaults, such as a spacing
// of 10 and a roundness of 1.
TBrushParam newPaperBrush() {
  TBrushParam b;
  b.Init();
  b.mode = 1;
  b.diameter = 6;
  b.opacity = 100;
  b.hardness = 1;
  b.color = sBGRA::fromU32(0xFF000000u);
  return b;
}

// Returns the stored bits rather than a converted number: a diameter of 6 comes back as
// 0x40C00000, while the one-byte mode is simply widened.
uint32_t brushFieldRecordValue(const TBrushParam& p, TBrushParamType t) {
  const SBrushFieldInfo& f = brushField(t);
  const auto* at = reinterpret_cast<const uint8_t*>(&p) + f.offset;
  uint32_t v = 0;
  if (f.kind == TBrushFieldKind::Byte) return *at;
  // An address means nothing outside the running process, so 0 stands in its place.
  if (f.kind == TBrushFieldKind::Pointer) return 0;
  std::memcpy(&v, at, 4);
  // The remaining flags pass through as stored, so a diameterChange of 1 is returned as 1 and not
  // as all bits set.
  if (t == bptAntiAlias || t == bptAutoCalcSpace || t == bptAngleDirection) v = v != 0 ? 0xFFFFFFFFu : 0u;
  return v;
}

}  // namespace zv
