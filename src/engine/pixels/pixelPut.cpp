/*
 * Decides what happens to each pixel a stroke covers. selectPixelPut installs an 8-bit and a
 * 32-bit routine in the context to suit the tone and gradient switches and the mask; the hooks
 * call them with a weight, which passes through the mask, then the tone, and reaches the put
 * unless it has dropped to 0. RefreshStrokeDrawContext caches mask, tone and offsets, so a change
 * in the window needs a refresh, and a new selection if a mask came or went.
 */
#include "pixels/pixelPut.h"

#include <cmath>
#include <vector>

#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/ColorSpace.h"
#include "pixels/channelDraw.h"
#include "pixels/gutil.h"

namespace zv {

// Routines take the weight before the value, puts take the value first; both are bytes, so a
// swapped pair would still compile.
void SetPixel1ViaCallback(const SPutContext& k, uint8_t* p, int32_t, int32_t, uint8_t weight, uint8_t value) {
  k.channelPut(p, value, weight);
}

namespace {
// The context's 32-bit put: the lightness curve's while a burn or dodge dab paints.
inline void put32(const SPutContext& k, sBGRA* p, uint32_t v, uint8_t c) {
  if (k.lightness)
    PutLightnessCurve(*k.lightness, p, c);
  else
    k.put4(p, v, c);
}
}  // namespace

void SetPixel4ViaCallback(const SPutContext& k, sBGRA* p, int32_t, int32_t, uint8_t weight, uint32_t colour) {
  put32(k, p, colour, weight);
}

void PutChannelMax(uint8_t* p, uint8_t value, uint8_t weight) {
  // value * weight <= 65025, where (x * 32897) >> 23 is exactly x div 255.
  const uint8_t v = uint8_t((uint32_t(value) * weight * 32897u) >> 23);
  if (v > *p) *p = v;
}

// ---- the stroke drawing context ----------------------------------------------------------
void TPutState::bindWindow(IStrokeDrawWindow* window) {
  FPut.draw.window = window;
  RefreshStrokeDrawContext(FPut);
}

void TPutState::pushWindow(IStrokeDrawWindow* window) {
  FSaved.push_back({window, FPut.draw.window});
  bindWindow(window);
}

// Pops may come out of order. With A pushed over W and B over A, popping A first hands W to B's
// entry, so the later pop of B brings back W, not A. The search starts at the newest entry, so a
// window pushed twice loses its latest push first.
void TPutState::popWindow(IStrokeDrawWindow* window) {
  auto& v = FSaved;
  for (size_t i = v.size(); i-- > 0;) {
    if (v[i].pushed != window) continue;
    IStrokeDrawWindow* before = v[i].before;
    v.erase(v.begin() + std::ptrdiff_t(i));
    // A later push that kept this window as its "before" gets what this one replaced.
    for (SSavedBinding& b : v)
      if (b.before == window) b.before = before;
    if (FPut.draw.window == window) bindWindow(before);
    return;
  }
  if (FPut.draw.window == window) bindWindow(nullptr);
}

void TPutState::releaseWindow(IStrokeDrawWindow* window) {
  if (!window) return;
  for (const SSavedBinding& b : FSaved)
    if (b.pushed == window) {
      // popWindow erases from FSaved, which invalidates this loop's iterators, so the loop must
      // end here.
      popWindow(window);
      break;
    }
  // Entries that would bring this window back now bring back none, so a later pop can't bind a
  // window that is gone.
  for (SSavedBinding& b : FSaved)
    if (b.before == window) b.before = nullptr;
  if (FPut.draw.window == window) bindWindow(nullptr);
}

void RefreshStrokeDrawContext(SPutContext& k) {
  SStrokeDrawContext& c = k.draw;
  IStrokeDrawWindow* w = c.window;
  c.tone = w ? w->toneList() : nullptr;
  // dx and dy may stay stale here, since maskOf ignores them while mask is null.
  if (!w || !w->hasDocument() || !w->maskSwitch()) {
    c.mask = nullptr;
    return;
  }
  c.mask = w->activeMask();
  if (!c.mask || !c.mask->hasMask()) {
    c.dx = c.dy = 0;
    return;
  }
  // A mask view position of 10 and a layer position of 30 give dx = -20, so layer pixel 25 reads
  // mask pixel 5.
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
inline uint8_t maskOf(const SPutContext& put, int32_t x, int32_t y, uint8_t c) {
  const SStrokeDrawContext& k = put.draw;
  // Without a mask the weight passes unchanged, so a masked routine still paints if the mask goes
  // away after selection.
  return k.mask ? k.mask->effectMask(x + k.dx, y + k.dy, c) : c;
}
inline uint8_t toneOf(const SPutContext& put, int32_t x, int32_t y, uint8_t c) {
  const SStrokeDrawContext& k = put.draw;
  return k.tone ? k.tone->effectScreenTone(x, y, c) : c;
}
// The gradient's colour at the pixel, from red-first into pixel order.
inline uint32_t gradOf(const SPutContext& put, int32_t x, int32_t y) {
  const SStrokeDrawContext& k = put.draw;
  const uint32_t g = k.window ? k.window->calcGradColor(x, y) : 0;
  // 0x80332211 becomes 0x80112233: alpha and green stay while red and blue trade places.
  return (g & 0xFF00FF00u) | ((g & 0xFFu) << 16) | ((g >> 16) & 0xFFu);
}

}  // namespace

void SetPixel1Masked(const SPutContext& k, uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v) {
  if (const uint8_t m = maskOf(k, x, y, c)) k.channelPut(p, v, m);
}
void SetPixel1Toned(const SPutContext& k, uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v) {
  if (const uint8_t t = toneOf(k, x, y, c)) k.channelPut(p, v, t);
}
void SetPixel1MaskedToned(const SPutContext& k, uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v) {
  if (const uint8_t m = maskOf(k, x, y, c)) SetPixel1Toned(k, p, x, y, m, v);
}
void SetPixel4Masked(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t m = maskOf(k, x, y, c)) put32(k, p, v, m);
}
void SetPixel4Toned(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t t = toneOf(k, x, y, c)) put32(k, p, v, t);
}
// The mask's result is the tone's input weight, so both scale the pixel, and a masked-out pixel
// doesn't query the tone.
void SetPixel4MaskedToned(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t m = maskOf(k, x, y, c)) SetPixel4Toned(k, p, x, y, m, v);
}
// Ignores the caller's colour. The gradient's alpha scales the weight: c = 128 with alpha 128
// gives 64, and a fully clear gradient pixel paints nothing.
void SetPixel4Gradation(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t) {
  const uint32_t g = gradOf(k, x, y);
  if (const uint8_t w = mulFast(c, g >> 24)) put32(k, p, g, w);
}
void SetPixel4MaskedGradation(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t m = maskOf(k, x, y, c)) SetPixel4Gradation(k, p, x, y, m, v);
}
void SetPixel4TonedGradation(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t) {
  // The gradient's own alpha is not applied under a tone.
  if (const uint8_t t = toneOf(k, x, y, c)) put32(k, p, gradOf(k, x, y), t);
}
void SetPixel4MaskedTonedGradation(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (const uint8_t m = maskOf(k, x, y, c)) SetPixel4TonedGradation(k, p, x, y, m, v);
}
void SetPixel4MaskedErase(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  const uint8_t m = maskOf(k, x, y, c);
  if (!m) return;
  // The put may change alpha, so whether the pixel was clear is noted first; a clear pixel ends
  // clear. Otherwise the alpha left by the put is cut by the mask weight: 200 at m = 100 becomes
  // 155 * 200 / 255 = 121.
  const uint8_t a0 = p->A;
  put32(k, p, v, m);
  p->A = a0 ? uint8_t((255u - m) * p->A / 255u) : 0;
}

// Recognises the installed routine by its address, so a new masked or toned routine has to be
// listed here too. Mask before tone repeats the order the routines use.
uint8_t installedPixel4Weight(const SPutContext& k, int32_t x, int32_t y, uint8_t c) {
  const fptrSetPixelEx4 r = k.pixel4;
  const bool masked = r == SetPixel4Masked || r == SetPixel4MaskedToned || r == SetPixel4MaskedGradation ||
                      r == SetPixel4MaskedTonedGradation || r == SetPixel4MaskedErase;
  const bool toned = r == SetPixel4Toned || r == SetPixel4MaskedToned || r == SetPixel4TonedGradation ||
                     r == SetPixel4MaskedTonedGradation;
  if (masked) c = maskOf(k, x, y, c);
  if (c && toned) c = toneOf(k, x, y, c);
  return c;
}

void ChannelPixelHook(const SPutContext& k, TChannel* ch, int32_t x, int32_t y, uint8_t c, uint8_t v) {
  if (ch && isInsideSize(x, y, ch->width(), ch->height())) k.pixel1(k, ch->byteAt(x, y), x, y, c, v);
}
void ImagePixelHook(const SPutContext& k, TMTC* img, int32_t x, int32_t y, uint8_t c, uint32_t v) {
  if (img && isInsideSize(x, y, img->width(), img->height())) k.pixel4(k, img->pixel(x, y), x, y, c, v);
}

void selectPixelPut(SPutContext& st, const SPixelPutSwitches& s) {
  // Must come first, as the choice below depends on the mask just read. A mask object whose
  // hasMask() is false selects the unmasked routines.
  RefreshStrokeDrawContext(st);
  const SStrokeDrawContext& k = st.draw;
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
  st.channelPixel = ChannelPixelHook;
  st.imagePixel = ImagePixelHook;
  st.put4 = s.protect ? blendPixel : PutColorOnTransparent;
}

void blendByteInPlacePut(uint8_t* p, uint8_t v, uint8_t c) {
  blendByteInPlace(*p, v, c);
}

void preparePixelPut(SPutContext& st, SPixelPutSwitches s, bool AProtect, uint8_t ALevel, uint8_t AChannelMode) {
  selectPixelPut(st, s);
  s.protect = AProtect;
  selectPixelPut(st, s);
  // These overrides have to follow selectPixelPut, which sets put4 from the protect switch; it
  // leaves channelPut alone.
  if (ALevel == 0) st.put4 = blendPixel;
  if (AChannelMode == 0) st.channelPut = PutChannelMax;
  if (AChannelMode == 1) st.channelPut = blendByteInPlacePut;
}

// ---- put routines ----------------------------------------------------------------------------
void PutColorLerpAlpha(sBGRA* p, uint32_t v, uint8_t c) {
  // Alpha moves first, so blendPixel sees the new value; if that is 0 the colour bytes stay as
  // they were.
  p->A = blendByte(v >> 24, p->A, c);
  if (p->A) blendPixel(p, v, c);
}

void EraseAlphaCoverage(sBGRA* p, uint32_t, uint8_t c) {
  // The amount removed is at most the alpha itself, so the subtraction can't wrap: alpha 200 at c
  // = 128 loses 100.
  if (c) p->A = uint8_t(p->A - mulFast(c, p->A));
}

void BuildLightnessCurve(TLightnessCurve& curve, float gamma) {
  for (int32_t i = 0; i < kLightnessCurveEntries; ++i) {
    // Entry i holds (i / 2047)^gamma in 16.16, so the last entry is 65536, or 1.0; with gamma 2,
    // entry 1024 is 16400.
    const float f = float(std::pow(double(float(i) / 2047.0f), double(gamma)));
    curve[size_t(i)] = uint32_t(std::nearbyint(f * 65536.0f));
  }
}

void PutLightnessCurve(const TLightnessCurve& curve, sBGRA* p, uint8_t c) {
  sHSLFix hsl = colorToHSLFix(*p);
  // Full lightness is 255 in 16.16; shifted by 13 that is 2040, which the ratio stretches to the
  // last index, 2047. Lightness 128 gives 1024 * 2047 / 2040 = 1027.
  int32_t idx = int32_t((uint32_t(hsl.lightness) >> 13) * 2047u / 2040u);
  if (idx > kLightnessCurveEntries - 1) idx = kLightnessCurveEntries - 1;
  // A curve value of 65536 times 255 is full lightness again; at gamma 2 a lightness of 128 falls
  // to about 64.
  hsl.lightness = int32_t(curve[size_t(idx)] * 255u);
  uint8_t bgr[3];
  hslFixToRGB3(hsl, bgr);
  blendPixel(p, uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16, c);
}

}  // namespace zv
