// The lighting filter (code 74): one point, warm or spot light over the masked area with
// an ambient term; and the older lighting model of up to sixteen lights that recordings
// of code 39 replay with.
#pragma once
#include <cstdint>
#include <memory>

#include "filters/FilterUtil4.h"
#include "filters/FltVector.h"
#include "filters/fltObj.h"

namespace zv {

// ---- the current light ----
class TLight4 {
 public:
  virtual ~TLight4() = default;
  // X and Y: the width and height of the filter rectangle.
  void Create(const SFltLight& light, int32_t X, int32_t Y) {
    Clear();
    SetParam(light, X, Y);
  }
  static float Attenuation(float t);
  // The light's share at pixel (X, Y) of the filter rectangle; false (and 0) unlit.
  virtual bool CalcPixel(int32_t X, int32_t Y, int32_t& R, int32_t& G, int32_t& B) const;
  bool CalcPixelPreview(int32_t X, int32_t Y, int32_t& R, int32_t& G, int32_t& B) const {
    return TLight4::CalcPixel(X, Y, R, G, B);
  }
  virtual void SetParam(const SFltLight& light, int32_t X, int32_t Y);

  float FR = 0, FG = 0, FB = 0, FX = 0, FY = 0, FZ = 0, FRange = 0;

 protected:
  virtual void Clear();
};

class TDirLight4 : public TLight4 {
 public:
  bool CalcPixel(int32_t X, int32_t Y, int32_t& R, int32_t& G, int32_t& B) const override;
  void SetParam(const SFltLight& light, int32_t X, int32_t Y) override;
  virtual float Filter(float distance, float dot) const = 0;

  float FU = 0, FV = 0, FW = -1, FWide = 0;

 protected:
  void Clear() override;
};

class TWarmLight : public TDirLight4 {
 public:
  float Filter(float distance, float dot) const override;
};

class TSpotLight : public TDirLight4 {
 public:
  float Filter(float distance, float dot) const override;
};

// The light of a kind (0 point, 1 warm, 2 spot); none for another kind.
std::unique_ptr<TLight4> makeLight4(int32_t kind);

// The kernel: an sFltObjComplex of one 56-byte SFltLight (data0 the ambient colour, data1
// the lightness in percent), length 50.
bool lightingKernel(sFlt4Params* p, const void* obj, int32_t len);

// The lighting record as the filter table holds it: the ambient colour, the lightness and
// the light, 64 bytes; and the complex block it travels as.
constexpr int32_t kLightingRecordLen = 64;
struct SLightingRecord {
  uint32_t ambient = 0xFFFFFEC7u;
  int32_t lightness = 0;
  SFltLight light{};
};
SLightingRecord lightingRecordOf(const uint8_t bytes[kLightingRecordLen]);
void lightingRecordBytes(const SLightingRecord& r, uint8_t bytes[kLightingRecordLen]);

// A kind's defaults (colour, height, intensity, range, heading and pitch in degrees,
// spread): a directional light always has a spread that lights something.
struct SLightKindDefaults {
  uint32_t color;
  int32_t height, intensity, range, heading, pitch, spread;
};
SLightKindDefaults lightKindDefaults(int32_t kind);
// The light record of a kind's defaults at the given position (posx, posy in 0..1).
void applyLightKindDefaults(SFltLight& light, int32_t kind);

// The unit's last-used values (the dialog's OK writes them), and the Repeat path's
// builder of the block and the light from them; always true.
struct SLightingLast {
  uint32_t ambient = 0xFFFFFEC7u;
  int32_t lightness = 0, kind = 0, intensity = 300;
  uint32_t color = 0xFFFCF9E9u;
  int32_t range = 100;
  float posx = 0.5f, posy = 0.5f;
  int32_t height = 50, heading = 0, pitch = 0, spread = 0;
  bool preview = true;
};
SLightingLast& lastLightingParams();

// ---- the older model (code 39) ----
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
