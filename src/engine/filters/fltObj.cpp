#include "filters/fltObj.h"

namespace zv {

void initFltObj4(sFltObj4& r) {
  r = sFltObj4{};
}

void initFltObjComplex(sFltObjComplex& r, uint16_t count, uint16_t eachLen) {
  r.count = count;
  r.eachLen = eachLen;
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

bool fltObj4Equal(const sFltObj4& a, const sFltObj4& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void initFltCustom(SFltCustom& r) {
  std::memset(&r, 0, sizeof r);
  r.scale = 1;
}

void initFltLight(SFltLight& r) {
  std::memset(&r, 0, sizeof r);
}

bool fltLightEqual(const SFltLight& a, const SFltLight& b) {
  return a.kind == b.kind && a.power == b.power && a.color == b.color && a.range == b.range &&
         a.posx == b.posx && a.posy == b.posy && a.posz == b.posz && a.theta == b.theta && a.phi == b.phi &&
         a.wide == b.wide;
}

}  // namespace zv
