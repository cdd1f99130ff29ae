// The lighting filter (code 74): one point, warm or spot light over the masked area with
// an ambient term. The older model of code 39 is in legacy/OlderLighting.h.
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

// The lighting block as both lighting kernels read it: the complex block, or the flat
// record of the filter table (the dialogs' live preview hands that one over); false for
// anything else. A flat record's light is copied into holder.
bool lightingBlockOf(const void* obj, int32_t len, sFltObjComplex& c, SFltLight& holder);
// The block's lights, or none when the block does not hold whole lights.
const SFltLight* lightingBlockLights(const sFltObjComplex& c);
// A light whose position and angles are numbers.
bool finiteLight(const SFltLight& l);

}  // namespace zv
