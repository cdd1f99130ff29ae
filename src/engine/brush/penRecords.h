// The settings records of the older engine generations. Their byte layouts are
// stored in brush presets and recorded brush status, so they are packed.
#pragma once
#include <cstdint>

namespace zv {

// Fall-off of the oldest pens.
enum eAirMap : uint8_t {
  ABMAP_FLAT90,
  ABMAP_CIRCLE,
  ABMAP_ROUNDTOP,
  ABMAP_LINEAR,
  ABMAP_PINTOP,
  ABMAP_MAX_NUM
};

// Curve of a grade map (fourth generation and later).
enum eGradeMap : uint8_t {
  GMAP_CIRCLE,
  GMAP_SQUARE,
  GMAP_ROUNDTOP,
  GMAP_LINEAR,
  GMAP_GAMMA,
  GMAP_PINTOP,
  GMAP_MAX_NUM
};

enum eInterpolateType : uint8_t { iptLinear, iptBSpline };

enum TPenRenderVersion : uint8_t { prVersion2, prVersion4, prVersion5, prVersion6 };

enum ePenRenderMode : uint8_t {
  PRMODE_Std,
  PRMODE_WC,
  PRMODE_Blur,
  PRMODE_Erase,
  PRMODE_RubSingle,
  PRMODE_RubDouble,
  PRMODE_GammaL,
  PRMODE_MAX_NUM
};

#pragma pack(push, 1)

// Tip geometry: radius 1/100 px, flatRate and radiusMin 1/1000, degree 1/10 degree.
struct SPenParam {
  int32_t radius;
  int32_t flatRate;
  int32_t degree;
  int32_t radiusMin;
};
static_assert(sizeof(SPenParam) == 16);

struct SPenAttr {
  int32_t antiOff;
};
static_assert(sizeof(SPenAttr) == 4);

struct SGradeMapParam {
  uint8_t mapType;  // eGradeMap, or 255 for none
  int32_t flatRate;
  int32_t addRate;
};
static_assert(sizeof(SGradeMapParam) == 9);

// Stroke settings of the fourth and fifth generations.
struct SStrokeParam {
  uint8_t enbPrsRadius;
  uint8_t enbPrsOpaque;
  uint8_t autoSpace;
  uint8_t angleDirection;
  int32_t opaque;
  int32_t prsGamma;
  int32_t spacing;
  int32_t everyFreqR;
  int32_t highDensityR;
  int32_t smooth;
  uint8_t interpolateType;
  int32_t startDist;
  int32_t endDist;
  int32_t strokeVersion;
  uint16_t diameterJitter;
  uint16_t opacityJitter;
  uint16_t roundnessJitter;
  uint16_t angleJitter;
  uint16_t sprayJitter;
};
static_assert(sizeof(SStrokeParam) == 51);

struct SPenRenderAttr {
  uint8_t renderVersion;  // TPenRenderVersion
  uint8_t renderMode;     // ePenRenderMode
  uint8_t subRenderMode;
  uint8_t shapeMode;
  uint8_t renderType;
  uint32_t param1;  // effect 1 low word, effect 2 high word
  uint32_t param2;  // effect 3 low word
  uint32_t param3;
};
static_assert(sizeof(SPenRenderAttr) == 17);

// Settings of the oldest pens: width is a radius in pixels, min a percentage.
struct SPenParamZV2 {
  float min, width, gamma, effect, env, speed;
  uint8_t ifSize, ifTrans, ifEdge, useTone, useGrad;
  float Opaque, spacing;
  uint32_t AirMap;  // an eAirMap in its low byte
};
static_assert(sizeof(SPenParamZV2) == 41);

struct TzV2PenAttr {
  uint8_t AirMapType;  // eAirMap
  uint8_t SmoothEdge;
};
static_assert(sizeof(TzV2PenAttr) == 2);

// Render options of a brush preset: paint with the gradient, through the screen tone.
struct SPenRenderOpt {
  uint8_t enbGrad;
  uint8_t enbTone;
};
static_assert(sizeof(SPenRenderOpt) == 2);

// A brush preset's settings as its file stores them.
struct SPenMethodData {
  SPenRenderAttr renderAttr;
  SPenRenderOpt renderOpt;
  SStrokeParam strokeParam;
};
static_assert(sizeof(SPenMethodData) == 70);

#pragma pack(pop)

}  // namespace zv
