// The process-wide put state of the pen renderer: the per-pixel routines that the
// drawing primitives hand every covered pixel to, the current put routines behind
// them, and the fall-off table of round dabs. The brush engine installs its own
// routines at every stroke start; until then the plain forwarders below stand in.
// Main thread only: nothing here is guarded.
#pragma once
#include <cstdint>

#include "pixels/channel.h"
#include "pixels/exUtils.h"
#include "pixels/gutil.h"
#include "pixels/pixel.h"

namespace zv {

// Per-pixel routines: (pixel or byte address, x, y, weight 0..255, value or colour).
// x and y are the pixel's position in its image; the routines test no bounds.
using fptrSetPixelEx1 = void (*)(uint8_t* p, int32_t x, int32_t y, uint8_t weight, uint8_t value);
using fptrSetPixelEx4 = void (*)(sBGRA* p, int32_t x, int32_t y, uint8_t weight, uint32_t colour);
// The current 8-bit put: (byte, value, weight).
using fptrChannelPut = void (*)(uint8_t* p, uint8_t value, uint8_t weight);

// Forwards the byte to the current channel put.
void SetPixel1ViaCallback(uint8_t* p, int32_t x, int32_t y, uint8_t weight, uint8_t value);
// Forwards (pixel, colour, weight) to the current 32-bit put; no bounds test.
void SetPixel4ViaCallback(sBGRA* p, int32_t x, int32_t y, uint8_t weight, uint32_t colour);
// The current 32-bit put that SetPixel4ViaCallback forwards to (blendPixel until
// a stroke installs its own).
void setCurrentPixelPut4(fptrPixelPut4core fn);
fptrPixelPut4core currentPixelPut4();

// Never lowers a byte: p becomes max(p, value * weight / 255).
void PutChannelMax(uint8_t* p, uint8_t value, uint8_t weight);

struct SPixelPutState {
  fptrSetPixelEx1 pixel1 = SetPixel1ViaCallback;  // the installed 8-bit per-pixel routine
  fptrSetPixelEx4 pixel4 = SetPixel4ViaCallback;  // the installed 32-bit per-pixel routine
  fptrChannelPut channelPut = PutChannelMax;      // the current 8-bit put
};
SPixelPutState& pixelPutState();

// Round dabs read their coverage from here: entry trunc(distance / radius * 2047),
// a coverage 0 .. 255 * 65536 in 16.16 fixed point. Zero until the brush engine fills it.
constexpr int32_t kFallOffEntries = 2048;
int32_t* fallOffTable();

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
SStrokeDrawContext& strokeDrawContext();
void SetStrokeDrawWindow(IStrokeDrawWindow* window);
void RefreshStrokeDrawContext();
// A binding for the length of one playback that no window shows (a command-line render,
// a replay into a second document): the binding before it comes back at the pop, unless
// another was made meanwhile. A window going away releases itself: unbound when bound,
// and never brought back by a later pop.
void PushStrokeDrawWindow(IStrokeDrawWindow* window);
void PopStrokeDrawWindow(IStrokeDrawWindow* window);
void ReleaseStrokeDrawWindow(IStrokeDrawWindow* window);

// The pen switches that choose the routines (the pen state's own fields once it exists).
struct SPixelPutSwitches {
  bool tone = false;      // draw through the screen tone
  bool gradient = false;  // paint the gradient's colour
  bool protect = false;   // keep transparent pixels (m_bProtectMask)
};
void selectPixelPut(const SPixelPutSwitches& s);
// The stroke start: selection, then the transparency lock; level 0 blends plainly; channel
// mode 0 raises bytes, 1 blends them, any other value keeps the channel put.
void preparePixelPut(SPixelPutSwitches s, bool AProtect, uint8_t ALevel, uint8_t AChannelMode);

// The hooks installed into the drawing primitives: points outside the image are dropped.
void ChannelPixelHook(TChannel* ch, int32_t x, int32_t y, uint8_t c, uint8_t v);
void ImagePixelHook(TMTC* img, int32_t x, int32_t y, uint8_t c, uint32_t v);

// ---- per-pixel routines ----
void SetPixel1Masked(uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v);
void SetPixel1Toned(uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v);
void SetPixel1MaskedToned(uint8_t* p, int32_t x, int32_t y, uint8_t c, uint8_t v);
void SetPixel4Masked(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4Toned(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4MaskedToned(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4Gradation(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4MaskedGradation(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4TonedGradation(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4MaskedTonedGradation(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);
void SetPixel4MaskedErase(sBGRA* p, int32_t x, int32_t y, uint8_t c, uint32_t v);

// ---- put routines ----
void PutColorLerpAlpha(sBGRA* p, uint32_t v, uint8_t c);
void EraseAlphaCoverage(sBGRA* p, uint32_t v, uint8_t c);
void SetAlphaFromColorCoverage(sBGRA* p, uint32_t v, uint8_t c);
void blendByteInPlacePut(uint8_t* p, uint8_t v, uint8_t c);

// The lightness curve of the burn and dodge pens: 2048 entries in 16.16.
constexpr int32_t kLightnessCurveEntries = 2048;
void BuildLightnessCurve(float gamma);
const uint32_t* lightnessCurve();
void PutLightnessCurve(sBGRA* p, uint32_t v, uint8_t c);

}  // namespace zv
