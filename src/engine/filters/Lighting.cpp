/*
 * Lights the flow's pixels with one light plus an ambient offset and blends the result into the
 * layer by the mask's weight. The kernel brings either accepted record form to one complex block,
 * takes a light from it, rejects non-finite geometry and has the factory pick the class for the
 * light's kind. Create clears and then derives the per-light constants once, and CalcPixel reads
 * them for each pixel, so it gives nothing useful before Create. The remaining functions convert
 * the flat record and fill in a kind's defaults.
 */
#include "filters/Lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pixels/ColorMath.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// trunc toward zero of a product that a hostile record may make huge; the result only
// ever meets a clamp to 0..255 afterwards.
int32_t truncClamped(double v) {
  // A clamp lets NaN through, and converting NaN to an integer is undefined, so it is caught
  // first.
  if (std::isnan(v)) return 0;
  return int32_t(std::trunc(std::clamp(v, -1e6, 1e6)));
}

}  // namespace

// ---- the lighting block both lighting kernels read ----

bool finiteLight(const SFltLight& l) {
  return std::isfinite(l.posx) && std::isfinite(l.posy) && std::isfinite(l.theta) && std::isfinite(l.phi);
}

const SFltLight* lightingBlockLights(const sFltObjComplex& c) {
  if (!c.data || c.count < 1 || c.eachLen != sizeof(SFltLight) ||
      uint32_t(c.allLen) < uint32_t(c.count) * c.eachLen)
    return nullptr;
  return reinterpret_cast<const SFltLight*>(c.data);
}

// In the flat case c.data points into holder, so holder must outlive every use of c; in the
// complex case holder stays untouched.
bool lightingBlockOf(const void* obj, int32_t len, sFltObjComplex& c, SFltLight& holder) {
  if (!obj) return false;
  if (len == kFltObjComplexLen) {
    c = *static_cast<const sFltObjComplex*>(obj);
    return true;
  }
  if (len != kLightingRecordLen) return false;
  const uint8_t* b = static_cast<const uint8_t*>(obj);
  initFltObjComplex(c, 1, uint16_t(sizeof(SFltLight)));
  // Ambient at byte 0, lightness at 4, the light from 8 on; copying bytes asks no alignment of
  // obj.
  std::memcpy(&c.data0.bits, b, 4);
  std::memcpy(&c.data1.bits, b + 4, 4);
  std::memcpy(&holder, b + 8, sizeof holder);
  c.data = reinterpret_cast<uint8_t*>(&holder);
  return true;
}

// ---- the current light ----

float TLight4::Attenuation(float t) {
  // Squared cosine falloff: 1 at the light, 0.5 at t = 0.5, 0 at t = 1.
  const double c = std::cos(double(t) * std::numbers::pi / 2);
  return float(c * c);
}

void TLight4::Clear() {
  FR = FG = FB = FX = FY = FZ = FRange = 0;
}

void TLight4::SetParam(const SFltLight& l, int32_t X, int32_t Y) {
  // Range and height are percentages of the longer side: for 400 x 300 and range 50, reach is
  // 20000 and FRange 0.005, so t gets to 1 at 200 pixels.
  const int64_t M = std::max(X, Y);
  FR = float(double(l.color.R) * l.power / 100.0);
  FG = float(double(l.color.G) * l.power / 100.0);
  FB = float(double(l.color.B) * l.power / 100.0);
  const int64_t reach = int64_t(l.range) * M;
  // A reach of 0 or less reaches nothing.
  FRange = reach > 0 ? float(100.0 / double(reach)) : std::numeric_limits<float>::infinity();
  FX = float(X) * l.posx;
  FY = float(Y) * l.posy;
  FZ = float(double(int64_t(l.posz) * M) / 100.0);
}

bool TLight4::CalcPixel(int32_t X, int32_t Y, int32_t& R, int32_t& G, int32_t& B) const {
  R = G = B = 0;
  const double dx = double(FX) - X, dy = double(FY) - Y, dz = FZ;
  const float t = float(std::sqrt(dx * dx + dy * dy + dz * dz) * FRange);
  // Written as a negation so that NaN, from a zero distance times an infinite FRange, also counts
  // as unlit.
  if (!(t < 1)) return false;
  const float a = t > 0 ? Attenuation(t) : 1.0f;
  R = truncClamped(double(FR) * a);
  G = truncClamped(double(FG) * a);
  B = truncClamped(double(FB) * a);
  return true;
}

void TDirLight4::Clear() {
  TLight4::Clear();
  FU = FV = 0;
  FW = -1;
  FWide = 0;
}

void TDirLight4::SetParam(const SFltLight& l, int32_t X, int32_t Y) {
  TLight4::SetParam(l, X, Y);
  // FU, FV, FW form a unit vector, the light's axis; phi 0 gives (0, 0, -1), straight at the
  // image.
  FU = float(std::cos(double(l.theta)) * std::sin(double(l.phi)));
  FV = float(std::sin(double(l.theta)) * std::sin(double(l.phi)));
  FW = float(-std::cos(double(l.phi)));
  // The spread is the cone's full angle in degrees: 120 gives 1 - cos 60 = 0.5, so FWide = 2.
  const double den = 1.0 - std::cos(double(l.wide) / 2.0 * std::numbers::pi / 180.0);
  // A spread of 0 closes the cone: nothing is lit.
  FWide = den != 0 ? float(1.0 / den) : std::numeric_limits<float>::infinity();
}

bool TDirLight4::CalcPixel(int32_t X, int32_t Y, int32_t& R, int32_t& G, int32_t& B) const {
  R = G = B = 0;
  const float dx = FX - float(X), dy = FY - float(Y);
  // At the light itself there is no direction, and d would be a zero divisor below.
  if (dx == 0 && dy == 0 && FZ == 0) return false;
  const double d = std::sqrt(double(dx) * dx + double(dy) * dy + double(FZ) * FZ);
  // The vector runs from pixel to light, against the axis, so c is -1 at the cone's centre; s then
  // goes from 0 there to 1 at the cone's edge.
  const double c = (double(FU) * dx + double(FV) * dy + double(FW) * FZ) / d;
  const float t = float(d * FRange);
  const float s = float((1 + c) * FWide);
  if (!(t < 1 && s < 1)) return false;
  const float a = Filter(t, s);
  R = truncClamped(double(FR) * a);
  G = truncClamped(double(FG) * a);
  B = truncClamped(double(FB) * a);
  return true;
}

float TWarmLight::Filter(float distance, float dot) const {
  // The floor at 0 matters because a fractional power of a negative number is NaN.
  const double k = 1.0 - double(dot) * dot;
  return float(std::cos(double(distance) * std::numbers::pi / 2) * std::pow(std::max(k, 0.0), 1.2));
}

float TSpotLight::Filter(float distance, float dot) const {
  double f;
  // Three straight pieces that meet: 0.8 at 0.9, 0.2 at 0.95 and 0 at the edge, giving a nearly
  // even disc with a steep rim.
  if (dot < 0.9f)
    f = 1.0 - double(dot) * 2.0 / 9.0;
  else if (dot < 0.95f)
    f = 11.6 - 12.0 * dot;
  else
    f = 4.0 - 4.0 * dot;
  return float(std::cos(double(distance) * std::numbers::pi / 2) * f);
}

std::unique_ptr<TLight4> makeLight4(int32_t kind) {
  switch (kind) {
    case flkPoint:
      return std::make_unique<TLight4>();
    case flkWarm:
      return std::make_unique<TWarmLight>();
    case flkSpot:
      return std::make_unique<TSpotLight>();
    default:
      return nullptr;
  }
}

bool lightingKernel(sFlt4Params* p, const void* obj, int32_t len) {
  sFltObjComplex c;
  SFltLight holder;
  if (!isValidFlt4Params(p) || !lightingBlockOf(obj, len, c, holder)) return false;
  const SFltLight* lp = lightingBlockLights(c);
  if (!lp) return false;
  const SFltLight light = *lp;
  if (!finiteLight(light)) return false;
  const int32_t L = c.data1.all();
  // Full ambient at 100 percent gives 0 and leaves the source as it is; 200 at 50 percent gives
  // 100 - 255 = -155, a darkening.
  const auto amb = [L](uint8_t v) { return int32_t(int64_t(v) * L / 100 - 255); };
  const int32_t ambB = amb(c.data0.b(0)), ambG = amb(c.data0.b(1)), ambR = amb(c.data0.b(2));
  std::unique_ptr<TLight4> lt = makeLight4(light.kind);
  if (!lt) return false;
  const sRect& mr = p->maskRect;
  // The light is laid out over the mask rectangle, not dstRect, so its place does not depend on
  // which part is being drawn.
  lt->Create(light, mr.x1 - mr.x0, mr.y1 - mr.y0);
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()})) ||
      !intersectRect(d, rectOfSize(p->flowTC->size())))
    return true;
  // Clamped only after summing, so a strong light can make up for a dark ambient: 100 + 200 - 155
  // = 145.
  const auto ch = [](int32_t s, int32_t l, int32_t a) { return uint8_t(std::clamp(s + l + a, 0, 255)); };
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      int32_t R, G, B;
      // The result can be ignored: an unlit pixel gets zeros and still takes the ambient term.
      lt->CalcPixel(x - mr.x0, y - mr.y0, R, G, B);
      const sBGRA s = *p->flowTC->pixel(x, y);
      const sBGRA v{ch(s.B, B, ambB), ch(s.G, G, ambG), ch(s.R, R, ambR), 255};
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) blendPixel(q, v.u32(), uint8_t(m));
    }
  return true;
}

SLightingRecord lightingRecordOf(const uint8_t b[kLightingRecordLen]) {
  SLightingRecord r;
  std::memcpy(&r.ambient, b, 4);
  std::memcpy(&r.lightness, b + 4, 4);
  std::memcpy(&r.light, b + 8, sizeof r.light);
  return r;
}

// Must keep the same offsets as lightingRecordOf and lightingBlockOf.
void lightingRecordBytes(const SLightingRecord& r, uint8_t b[kLightingRecordLen]) {
  std::memcpy(b, &r.ambient, 4);
  std::memcpy(b + 4, &r.lightness, 4);
  std::memcpy(b + 8, &r.light, sizeof r.light);
}

SLightKindDefaults lightKindDefaults(int32_t kind) {
  if (kind == flkWarm || kind == flkSpot) return {0xFFFCF9E9u, 50, 180, 200, 120, 30, 10};
  return {0xFFFCF9E9u, 50, 300, 100, 0, 0, 0};
}

// Leaves posx and posy as they are; the caller sets them.
void applyLightKindDefaults(SFltLight& l, int32_t kind) {
  const SLightKindDefaults d = lightKindDefaults(kind);
  l.kind = kind;
  l.color = sBGRA::fromU32(d.color | 0xFF000000u);
  l.posz = d.height;
  l.power = d.intensity;
  l.range = d.range;
  if (kind == flkPoint) {
    l.theta = l.phi = 0;
    l.wide = 0;
  } else {
    // The heading is stored negated, as the dialog's controls give it.
    l.theta = float(-d.heading * std::numbers::pi / 180);
    l.phi = float(d.pitch * std::numbers::pi / 180);
    l.wide = d.spread;
  }
}

}  // namespace zv
