// The older lighting model (code 39): up to sixteen lights, which only recordings of
// earlier releases hold.
#pragma once
#include <cstdint>

#include "filters/Lighting.h"

namespace zv {

class TLight {
 public:
  void setParam(const SFltLight& param, int32_t w, int32_t h);
  int32_t m_kind = 0;
  TVector3 m_pos, m_dir;
  double m_r = 0, m_g = 0, m_b = 0, m_range = 0, m_wide = 0, m_x = 0, m_y = 0, m_z = 0;
};

class TLighting {
 public:
  static constexpr int32_t kMaxLights = 16;
  void ClearLight() { m_lightnum = 0; }
  // Nothing once sixteen lights are in.
  void AddLight(const SFltLight& param, int32_t w, int32_t h);
  // color is 0x00RRGGBB.
  void SetAmb(uint32_t color, int32_t bright);
  int32_t lightCount() const { return m_lightnum; }
  // Source and destination pixel (x, y) with weight m: the lit colour into dst.
  void renderPixel(uint32_t src, sBGRA* dst, int32_t x, int32_t y, int32_t m) const;

  double m_ambR = 0, m_ambG = 0, m_ambB = 0;

 private:
  int32_t m_lightnum = 0;
  TLight m_lights[kMaxLights];
};

// The kernel of code 39: an sFltObjComplex of `count` 56-byte lights (data0 the ambient
// colour 0x00RRGGBB, data1 the lightness), length 50; the backup is the source.
bool olderLightingKernel(sFlt4Params* p, const void* obj, int32_t len);

}  // namespace zv
