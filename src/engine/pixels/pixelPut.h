// The pen renderer's put context: the per-pixel routines that the drawing primitives hand
// every covered pixel to, the put routines behind them, the fall-off table of round dabs
// and what the document's selection, screen tone and gradient let through. A document
// keeps one (TPutState) and hands it to its dab renderers; the selection functions below
// fill it. Nothing here is process-wide, so two documents can paint at once.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "pixels/channel.h"
#include "pixels/channelDraw.h"
#include "pixels/ColorMath.h"
#include "pixels/exUtils.h"
#include "pixels/gutil.h"
#include "pixels/pixel.h"

namespace zv {

struct SPutContext;

// Per-pixel routines: (context, pixel or byte address, x, y, weight 0..255, value or
// colour). x and y are the pixel's position in its image; the routines test no bounds.
using fptrSetPixelEx1 = void (*)(const SPutContext& k, uint8_t* p, int32_t x, int32_t y, uint8_t weight,
                                 uint8_t value);
using fptrSetPixelEx4 = void (*)(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t weight,
                                 uint32_t colour);
// The current 8-bit put: (byte, value, weight).
using fptrChannelPut = void (*)(uint8_t* p, uint8_t value, uint8_t weight);

// Forwards the byte to the context's channel put.
void SetPixel1ViaCallback(const SPutContext& k, uint8_t* p, int32_t x, int32_t y, uint8_t weight,
                          uint8_t value);
// Forwards (pixel, colour, weight) to the context's 32-bit put; no bounds test.
void SetPixel4ViaCallback(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t weight,
                          uint32_t colour);

// Never lowers a byte: p becomes max(p, value * weight / 255).
void PutChannelMax(uint8_t* p, uint8_t value, uint8_t weight);

// Round dabs read their coverage from the fall-off table: entry trunc(distance / radius *
// 2047), a coverage 0 .. 255 * 65536 in 16.16 fixed point.
constexpr int32_t kFallOffEntries = 2048;
using TFallOffTable = std::array<int32_t, kFallOffEntries>;

// The lightness curve of the burn and dodge pens: 2048 entries in 16.16.
constexpr int32_t kLightnessCurveEntries = 2048;
using TLightnessCurve = std::array<uint32_t, kLightnessCurveEntries>;

// ---- the stroke drawing context ----------------------------------------------------------
// What the per-pixel routines ask of the document's selection, screen tone and gradient.
// The document window supplies them; until those units exist, tests supply their own.
class IStrokeMask {
 public:
  virtual ~IStrokeMask() = default;
  virtual bool hasMask() const = 0;
  // c scaled by the mask value at (x, y); 0 outside the mask image.
  virtual uint8_t effectMask(int32_t x, int32_t y, uint8_t c) const = 0;
  virtual TPoint viewPos() const = 0;
};
class IScreenTone {
 public:
  virtual ~IScreenTone() = default;
  // The weight scaled by the screen tone at the pixel.
  virtual uint8_t effectScreenTone(int32_t x, int32_t y, uint8_t weight) const = 0;
};
enum TEditMode : uint8_t { emLayerImage, emLayerMask, emOther };
// The bound document window as the context sees it.
class IStrokeDrawWindow {
 public:
  virtual ~IStrokeDrawWindow() = default;
  virtual IScreenTone* toneList() const = 0;  // the playback tone list while the window plays events
  virtual bool hasDocument() const = 0;
  virtual bool maskSwitch() const = 0;  // the document's selection switch
  virtual const IStrokeMask* activeMask() const = 0;
  virtual TEditMode editMode() const = 0;
  virtual TPoint layerViewPos() const = 0;      // the active layer's view position
  virtual TPoint layerMaskViewPos() const = 0;  // and its layer mask's
  // The gradient colour at a pixel, red first (byte 0 red, byte 3 alpha).
  virtual uint32_t calcGradColor(int32_t x, int32_t y) const = 0;
};

struct SStrokeDrawContext {
  IStrokeDrawWindow* window = nullptr;
  IScreenTone* tone = nullptr;
  const IStrokeMask* mask = nullptr;
  int32_t dx = 0, dy = 0;  // pixel of the painted image + (dx, dy) = pixel of the mask
};

// What a dab renderer paints with. The defaults are the plain forwarders with the blend
// and the raising channel put, no pixel hooks (the operations that need one draw nothing)
// and no fall-off table (round dots get no coverage).
struct SPutContext {
  fptrSetPixelEx1 pixel1 = SetPixel1ViaCallback;  // the installed 8-bit per-pixel routine
  fptrSetPixelEx4 pixel4 = SetPixel4ViaCallback;  // the installed 32-bit per-pixel routine
  fptrChannelPut channelPut = PutChannelMax;      // the current 8-bit put
  fptrPixelPut4core put4 = blendPixel;            // the current 32-bit put
  fptrChannelPixelFunc channelPixel = nullptr;    // the channel drawing's pixel hook
  fptrImagePixelFunc imagePixel = nullptr;        // the image drawing's pixel hook
  const int32_t* fallOff = nullptr;               // kFallOffEntries entries
  // Set while a burn or dodge dab paints: the 32-bit put then moves each pixel's
  // lightness along this curve in place of put4.
  const TLightnessCurve* lightness = nullptr;
  SStrokeDrawContext draw;
};

// A renderer's hold on the context it paints with: its owner's once handed over, a plain
// one of its own until then. Not copied: a copy would paint through another's context.
class TPutContextRef {
 public:
  TPutContextRef() = default;
  TPutContextRef(const TPutContextRef&) = delete;
  TPutContextRef& operator=(const TPutContextRef&) = delete;
  void set(SPutContext* k) { FPut = k ? k : &FOwn; }
  SPutContext& get() const { return *FPut; }

 private:
  SPutContext FOwn;
  SPutContext* FPut = &FOwn;
};

// Rereads the bound window's tone list, selection and offsets into k.draw.
void RefreshStrokeDrawContext(SPutContext& k);

// One document's painting state: the context its strokes paint with, the fall-off table
// that context reads, and the window the context is bound to.
class TPutState {
 public:
  TPutState() { FPut.fallOff = FFallOff.data(); }
  TPutState(const TPutState&) = delete;
  TPutState& operator=(const TPutState&) = delete;

  SPutContext& put() { return FPut; }
  const SPutContext& put() const { return FPut; }
  TFallOffTable& fallOffTable() { return FFallOff; }
  // The burn and dodge curve of the document's classic strokes, filled at their start.
  TLightnessCurve& lightnessCurve() { return FLightness; }

  IStrokeDrawWindow* window() const { return FPut.draw.window; }
  void bindWindow(IStrokeDrawWindow* window);
  // A binding for the length of one playback that no window shows (a command-line render,
  // a replay into a second document): the binding before it comes back at the pop, unless
  // another was made meanwhile. A window going away releases itself: unbound when bound,
  // and never brought back by a later pop.
  void pushWindow(IStrokeDrawWindow* window);
  void popWindow(IStrokeDrawWindow* window);
  void releaseWindow(IStrokeDrawWindow* window);

 private:
  // Each push keeps the binding it replaced, with the window it pushed.
  struct SSavedBinding {
    IStrokeDrawWindow* pushed;
    IStrokeDrawWindow* before;
  };
  SPutContext FPut;
  TFallOffTable FFallOff{};
  TLightnessCurve FLightness{};
  std::vector<SSavedBinding> FSaved;
};

// The pen switches that choose the routines (the pen state's own fields once it exists).
struct SPixelPutSwitches {
  bool tone = false;      // draw through the screen tone
  bool gradient = false;  // paint the gradient's colour
  bool protect = false;   // keep transparent pixels (m_bProtectMask)
};
void selectPixelPut(SPutContext& k, const SPixelPutSwitches& s);
// The stroke start: selection, then the transparency lock; level 0 blends plainly; channel
// mode 0 raises bytes, 1 blends them, any other value keeps the channel put.
void preparePixelPut(SPutContext& k, SPixelPutSwitches s, bool AProtect, uint8_t ALevel, uint8_t AChannelMode);

// The hooks installed into the drawing primitives: points outside the image are dropped.
void ChannelPixelHook(const SPutContext& k, TChannel* ch, int32_t x, int32_t y, uint8_t c, uint8_t v);
void ImagePixelHook(const SPutContext& k, TMTC* img, int32_t x, int32_t y, uint8_t c, uint32_t v);

// The weight the installed 32-bit routine hands its put at (x, y) for weight c: c scaled by
// the selection and the screen tone when the routine goes through them, else c. For painting
// that must know it before it puts (lifting a clear pixel's alpha to the coverage).
uint8_t installedPixel4Weight(const SPutContext& k, int32_t x, int32_t y, uint8_t c);

// ---- per-pixel routines ----
void SetPixel1Masked(const SPutContext& k, uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v);
void SetPixel1Toned(const SPutContext& k, uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v);
void SetPixel1MaskedToned(const SPutContext& k, uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v);
void SetPixel4Masked(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4Toned(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4MaskedToned(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4Gradation(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4MaskedGradation(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4TonedGradation(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4MaskedTonedGradation(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4MaskedErase(const SPutContext& k, sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);

// ---- put routines ----
void PutColorLerpAlpha(sBGRA* p, uint32_t v, uint8_t c);
void EraseAlphaCoverage(sBGRA* p, uint32_t v, uint8_t c);
void blendByteInPlacePut(uint8_t* p, uint8_t v, uint8_t c);

// The burn and dodge pens' curve for a gamma, and the pixel's lightness moved along it,
// blended by weight c.
void BuildLightnessCurve(TLightnessCurve& curve, float gamma);
void PutLightnessCurve(const TLightnessCurve& curve, sBGRA* p, uint8_t c);

}  // namespace zv
