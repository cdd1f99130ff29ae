#include "pixels/pixelPut.h"
#include "pixels/pixelPutWeight.h"

#include <cmath>
#include <vector>

#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/ColorSpace.h"
#include "pixels/channelDraw.h"
#include "pixels/gutil.h"

namespace zv {

SPixelPutState& pixelPutState() {
  static SPixelPutState state;
  return state;
}

void SetPixel1ViaCallback(uint8_t* p, int32_t, int32_t, uint8_t weight, uint8_t value) {
  pixelPutState().channelPut(p, value, weight);
}

namespace {
fptrPixelPut4core g_currentPut4 = blendPixel;
}  // namespace

void setCurrentPixelPut4(fptrPixelPut4core fn) {
  g_currentPut4 = fn ? fn : blendPixel;
}
fptrPixelPut4core currentPixelPut4() {
  return g_currentPut4;
}

void SetPixel4ViaCallback(sBGRA* p, int32_t, int32_t, uint8_t weight, uint32_t colour) {
  g_currentPut4(p, colour, weight);
}

void PutChannelMax(uint8_t* p, uint8_t value, uint8_t weight) {
  // value * weight <= 65025, where (x * 32897) >> 23 is exactly x div 255.
  const uint8_t v = uint8_t((uint32_t(value) * weight * 32897u) >> 23);
  if (v > *p) *p = v;
}

int32_t* fallOffTable() {
  static int32_t table[kFallOffEntries] = {};
  return table;
}

// ---- the stroke drawing context ----------------------------------------------------------
SStrokeDrawContext& strokeDrawContext() {
  static SStrokeDrawContext ctx;
  return ctx;
}

void SetStrokeDrawWindow(IStrokeDrawWindow* window) {
  strokeDrawContext().window = window;
  RefreshStrokeDrawContext();
}

namespace {
// Each push keeps the binding it replaced, with the window it pushed.
struct SSavedBinding {
  IStrokeDrawWindow* pushed;
  IStrokeDrawWindow* before;
};
std::vector<SSavedBinding>& savedBindings() {
  static std::vector<SSavedBinding> v;
  return v;
}
}  // namespace

void PushStrokeDrawWindow(IStrokeDrawWindow* window) {
  savedBindings().push_back({window, strokeDrawContext().window});
  SetStrokeDrawWindow(window);
}

void PopStrokeDrawWindow(IStrokeDrawWindow* window) {
  auto& v = savedBindings();
  for (size_t i = v.size(); i-- > 0;) {
    if (v[i].pushed != window) continue;
    IStrokeDrawWindow* before = v[i].before;
    v.erase(v.begin() + std::ptrdiff_t(i));
    // A later push that kept this window as its "before" gets what this one replaced.
    for (SSavedBinding& b : v)
      if (b.before == window) b.before = before;
    if (strokeDrawContext().window == window) SetStrokeDrawWindow(before);
    return;
  }
  if (strokeDrawContext().window == window) SetStrokeDrawWindow(nullptr);
}

void ReleaseStrokeDrawWindow(IStrokeDrawWindow* window) {
  if (!window) return;
  for (const SSavedBinding& b : savedBindings())
    if (b.pushed == window) {
      PopStrokeDrawWindow(window);
      break;
    }
  for (SSavedBinding& b : savedBindings())
    if (b.before == window) b.before = nullptr;
  if (strokeDrawContext().window == window) SetStrokeDrawWindow(nullptr);
}

void RefreshStrokeDrawContext() {
  SStrokeDrawContext& c = strokeDrawContext();
  IStrokeDrawWindow* w = c.window;
  c.tone = w ? w->toneList() : nullptr;
  if (!w || !w->hasDocument() || !w->maskSwitch()) {
    c.mask = nullptr;
    return;
  }
  c.mask = w->activeMask();
  if (!c.mask || !c.mask->hasMask()) {
    c.dx = c.dy = 0;
    return;
  }
  const TPoint mv = c.mask->viewPos();
  switch (w->editMode()) {
    case emLayerImage: {
      const TPoint lv = w->layerViewPos();
      c.dx = mv.x - lv.x;
      c.dy = mv.y - lv.y;
      break;
    }
    case emLayerMask: {
      const TPoint lv = w->layerMaskViewPos();
      c.dx = mv.x - lv.x;
      c.dy = mv.y - lv.y;
      break;
    }
    default:
      break;  // the offset keeps its previous value
  }
}

namespace {

inline uint8_t mulFast(uint32_t a, uint32_t b) {
  return uint8_t((a * b * 32897u) >> 23);
}

// The mask's weight at the pixel; 0 stops the pixel.
inline uint8_t maskOf(int32_t x, int32_t y, uint8_t c) {
  const SStrokeDrawContext& k = strokeDrawContext();
  return k.mask ? k.mask->effectMask(x + k.dx, y + k.dy, c) : c;
}
inline uint8_t toneOf(int32_t x, int32_t y, uint8_t c) {
  const SStrokeDrawContext& k = strokeDrawContext();
  return k.tone ? k.tone->effectScreenTone(x, y, c) : c;
}
// The gradient's colour at the pixel, from red-first into pixel order.
inline uint32_t gradOf(int32_t x, int32_t y) {
  const SStrokeDrawContext& k = strokeDrawContext();
  const uint32_t g = k.window ? k.window->calcGradColor(x, y) : 0;
  return (g & 0xFF00FF00u) | ((g & 0xFFu) << 16) | ((g >> 16) & 0xFFu);
}

}  // namespace

void SetPixel1Masked(uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v) {
  if (const uint8_t m = maskOf(x, y, c)) pixelPutState().channelPut(p, v, m);
}
void SetPixel1Toned(uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v) {
  if (const uint8_t t = toneOf(x, y, c)) pixelPutState().channelPut(p, v, t);
}
void SetPixel1MaskedToned(uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v) {
  if (const uint8_t m = maskOf(x, y, c)) SetPixel1Toned(p, x, y, m, v);
}
void SetPixel4Masked(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t m = maskOf(x, y, c)) currentPixelPut4()(p, v, m);
}
void SetPixel4Toned(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t t = toneOf(x, y, c)) currentPixelPut4()(p, v, t);
}
void SetPixel4MaskedToned(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t m = maskOf(x, y, c)) SetPixel4Toned(p, x, y, m, v);
}
void SetPixel4Gradation(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t) {
  const uint32_t g = gradOf(x, y);
  if (const uint8_t w = mulFast(c, g >> 24)) currentPixelPut4()(p, g, w);
}
void SetPixel4MaskedGradation(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t m = maskOf(x, y, c)) SetPixel4Gradation(p, x, y, m, v);
}
void SetPixel4TonedGradation(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t) {
  // The gradient's own alpha is not applied under a tone.
  if (const uint8_t t = toneOf(x, y, c)) currentPixelPut4()(p, gradOf(x, y), t);
}
void SetPixel4MaskedTonedGradation(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t m = maskOf(x, y, c)) SetPixel4TonedGradation(p, x, y, m, v);
}
void SetPixel4MaskedErase(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  const uint8_t m = maskOf(x, y, c);
  if (!m) return;
  const uint8_t a0 = p->A;
  currentPixelPut4()(p, v, m);
  p->A = a0 ? uint8_t((255u - m) * p->A / 255u) : 0;
}

uint8_t installedPixel4Weight(int32_t x, int32_t y, uint8_t c) {
  const fptrSetPixelEx4 r = pixelPutState().pixel4;
  const bool masked = r == SetPixel4Masked || r == SetPixel4MaskedToned || r == SetPixel4MaskedGradation ||
                      r == SetPixel4MaskedTonedGradation || r == SetPixel4MaskedErase;
  const bool toned = r == SetPixel4Toned || r == SetPixel4MaskedToned || r == SetPixel4TonedGradation ||
                     r == SetPixel4MaskedTonedGradation;
  if (masked) c = maskOf(x, y, c);
  if (c && toned) c = toneOf(x, y, c);
  return c;
}

void ChannelPixelHook(TChannel* ch, int32_t x, int32_t y, uint8_t c, uint8_t v) {
  if (ch && isInsideSize(x, y, ch->width(), ch->height()))
    pixelPutState().pixel1(ch->byteAt(x, y), x, y, c, v);
}
void ImagePixelHook(TMTC* img, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (img && isInsideSize(x, y, img->width(), img->height()))
    pixelPutState().pixel4(img->pixel(x, y), x, y, c, v);
}

void selectPixelPut(const SPixelPutSwitches& s) {
  RefreshStrokeDrawContext();
  SPixelPutState& st = pixelPutState();
  const SStrokeDrawContext& k = strokeDrawContext();
  const bool mask = k.mask && k.mask->hasMask();
  if (s.tone) {
    st.pixel1 = mask ? SetPixel1MaskedToned : SetPixel1Toned;
    st.pixel4 = mask ? (s.gradient ? SetPixel4MaskedTonedGradation : SetPixel4MaskedToned)
                     : (s.gradient ? SetPixel4TonedGradation : SetPixel4Toned);
  } else {
    st.pixel1 = mask ? SetPixel1Masked : SetPixel1ViaCallback;
    st.pixel4 = mask ? (s.gradient ? SetPixel4MaskedGradation : SetPixel4Masked)
                     : (s.gradient ? SetPixel4Gradation : SetPixel4ViaCallback);
  }
  setChannelPixelFunc(ChannelPixelHook);
  setImagePixelFunc(ImagePixelHook);
  setCurrentPixelPut4(s.protect ? blendPixel : PutColorOnTransparent);
}

void blendByteInPlacePut(uint8_t* p, uint8_t v, uint8_t c) {
  blendByteInPlace(*p, v, c);
}

void preparePixelPut(SPixelPutSwitches s, bool AProtect, uint8_t ALevel, uint8_t AChannelMode) {
  selectPixelPut(s);
  s.protect = AProtect;
  selectPixelPut(s);
  SPixelPutState& st = pixelPutState();
  if (ALevel == 0) setCurrentPixelPut4(blendPixel);
  if (AChannelMode == 0) st.channelPut = PutChannelMax;
  if (AChannelMode == 1) st.channelPut = blendByteInPlacePut;
}

// ---- put routines ----------------------------------------------------------------------------
void PutColorLerpAlpha(sBGRA* p, uint32_t v, uint8_t c) {
  p->A = blendByte(v >> 24, p->A, c);
  if (p->A) blendPixel(p, v, c);
}

void EraseAlphaCoverage(sBGRA* p, uint32_t, uint8_t c) {
  if (c) p->A = uint8_t(p->A - mulFast(c, p->A));
}

void SetAlphaFromColorCoverage(sBGRA* p, uint32_t v, uint8_t c) {
  if (c) p->A = uint8_t((v >> 24) * (255u - c) / 255u);
}

namespace {
uint32_t gLightnessCurve[kLightnessCurveEntries];
}

void BuildLightnessCurve(float gamma) {
  for (int32_t i = 0; i < kLightnessCurveEntries; ++i) {
    const float f = float(std::pow(double(float(i) / 2047.0f), double(gamma)));
    gLightnessCurve[i] = uint32_t(std::nearbyint(f * 65536.0f));
  }
}

const uint32_t* lightnessCurve() {
  return gLightnessCurve;
}

void PutLightnessCurve(sBGRA* p, uint32_t, uint8_t c) {
  sHSLFix hsl = colorToHSLFix(*p);
  int32_t idx = int32_t((uint32_t(hsl.lightness) >> 13) * 2047u / 2040u);
  if (idx > kLightnessCurveEntries - 1) idx = kLightnessCurveEntries - 1;
  hsl.lightness = int32_t(gLightnessCurve[idx] * 255u);
  uint8_t bgr[3];
  hslFixToRGB3(hsl, bgr);
  blendPixel(p, uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16, c);
}

}  // namespace zv
