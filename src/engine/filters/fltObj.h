// The filter parameter records: the one thing that passes between a filter's dialog, the
// filter core, the kernel, the event log and the replay. Their byte layouts reach the
// event log, so every record here is packed and its size is fixed for ever.
#pragma once
#include <cstdint>
#include <cstring>

#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

class CColorSlotGroup;

#pragma pack(push, 1)

struct sFltObj2 {
  LDATA data0, data1;
};
struct sFltObj4 {
  LDATA data0, data1, data2, data3;
};
struct sFltObj6 {
  LDATA data0, data1, data2, data3, data4, data5;
};
static_assert(sizeof(sFltObj2) == 8 && sizeof(sFltObj4) == 16 && sizeof(sFltObj6) == 24);

// A 5 x 5 convolution of the custom filter.
struct SFltCustom {
  int32_t matrix[25];
  int32_t scale;
  int32_t offset;
};
static_assert(sizeof(SFltCustom) == 108);

enum eFltLightKind : int32_t { flkPoint, flkWarm, flkSpot, flkMaxNum };
struct SFltLight {
  int32_t kind;
  int32_t power;
  sBGRA color;
  int32_t range;
  float posx, posy;
  int32_t posz;
  float theta, phi;
  int32_t wide;
  uint32_t resv1, resv2, resv3, resv4;
};
static_assert(sizeof(SFltLight) == 56);
#pragma pack(pop)

// The head of a complex filter's variable block in memory. It is laid out naturally
// (its values stay aligned); the complex kernels know it by the length it had as a
// packed record, 50, and the event carries it as the packed SEvFilterComplex.
struct sFltObjComplex {
  uint16_t allLen;
  uint16_t count;
  uint16_t eachLen;
  uint32_t resv0;
  uint32_t resv1;
  LDATA data0, data1, data2, data3, data4, data5, data6, data7;
  uint8_t* data;
};
constexpr int32_t kFltObjComplexLen = 50;

// The gradient map's record. In memory it holds a reference to the gradient's colour
// slots; the kernels know it by the length it had as a packed record, 14.
struct sFltObjGradientMap {
  CColorSlotGroup* crsg;
  uint8_t attr[8];
  bool reverse;
  bool protect;
};
constexpr int32_t kFltObjGradientMapLen = 14;

// count and eachLen set, allLen = their product (16 bits), data0..data7 and the block
// pointer cleared; the reserved words are left as they were.
void initFltObjComplex(sFltObjComplex& r, uint16_t count, uint16_t eachLen);
void initFltObjGradientMap(sFltObjGradientMap& r);
void initFltCustom(SFltCustom& r);
void initFltLight(SFltLight& r);

inline LDATA ldataOfInt(int32_t v) {
  LDATA d;
  d.setAll(v);
  return d;
}

}  // namespace zv
