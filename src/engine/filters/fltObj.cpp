/*
 * Puts the filter parameter records into a known starting state before their owners fill in
 * values.
 */
#include "filters/fltObj.h"

namespace zv {

void initFltObjComplex(sFltObjComplex& r, uint16_t count, uint16_t eachLen) {
  r.count = count;
  r.eachLen = eachLen;
  // The product keeps its low 16 bits: 300 items of 300 bytes give 90000, stored as 24464.
  r.allLen = uint16_t(uint32_t(count) * eachLen);
  r.data0 = r.data1 = r.data2 = r.data3 = r.data4 = r.data5 = r.data6 = r.data7 = ldataOfInt(0);
  r.data = nullptr;
}

void initFltObjGradientMap(sFltObjGradientMap& r) {
  r.crsg = nullptr;
  std::memset(r.attr, 0, sizeof r.attr);
  r.reverse = false;
  r.protect = true;
}

void initFltCustom(SFltCustom& r) {
  std::memset(&r, 0, sizeof r);
  r.scale = 1;
}

void initFltLight(SFltLight& r) {
  std::memset(&r, 0, sizeof r);
}

}  // namespace zv
