// The sixth-generation dab renderer: one dab at a time, an anti-aliased rotated
// ellipse or a stretched nib image, faded by the hardness fall-off, into the
// stroke's 8-bit or 32-bit target. The stroke manager owns one and talks to it
// through TDabRenderer only, so its tests can watch the dabs without pixels.
#pragma once
#include <algorithm>
#include <cstdint>

#include "pixels/BlendRows.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"
#include "pixels/pixelPut.h"

namespace zv {

class TChannel;
class TMTC;
class CBlockVCH;

enum TPenDrawMode : uint8_t { pdmBrush, pdm1Channel };

struct TShapeRenderParam {
  float x, y;  // centre; pixel centres lie at integer + 0.5
  float diameter;
  float roundness;  // minor / major axis
  float radian;
  float radsin, radcos;
  float hardness;  // 0..1
  uint8_t opacity;
  bool antiAlias;
  bool mixColor;
  bool drawPattern;
  sBGRA color;
};
using PShapeRenderParam = TShapeRenderParam*;

using T8BitBlendProc = void (*)(uint8_t* ADstColor, uint8_t ASrcColor, uint8_t AAlpha);

// ---- the shape tables ---------------------------------------------------------------
// Both are 1025 x 1025 unsigned 16-bit, built once on first use and read-only after.
constexpr int32_t kShapeTableSide = 1025;
// [i][j] = min(floor(sqrt(i^2 + j^2)), 1024).
const uint16_t* shapeDistanceTable();
// Row h (hardness index), column k (normalised distance): 65535 up to column h,
// then a logistic fall to 0 at column 1024; row 1024 is 65535 throughout.
const uint16_t* shapeFallOffTable();
inline uint16_t shapeDistance(int32_t i, int32_t j) {
  return shapeDistanceTable()[i * kShapeTableSide + j];
}
inline uint16_t shapeFallOff(int32_t h, int32_t k) {
  return shapeFallOffTable()[h * kShapeTableSide + k];
}

// ---- the small blends ---------------------------------------------------------------------
void blend8Max(uint8_t* dst, uint8_t src, uint8_t alpha);  // max(dst, src * alpha / 255)
void blend8Mix(uint8_t* dst, uint8_t src, uint8_t alpha);  // dst toward src by alpha
// Blue, green and red toward c by a (exact div 255); alpha kept; nothing for a = 0.
void colorBlend6(sBGRA& p, sBGRA c, uint8_t a);
// The pixel's alpha toward v by a; colour kept; nothing for a = 0.
void alphaMix6(sBGRA* p, uint8_t v, uint8_t a);

// What the stroke manager needs of a dab renderer.
class TDabRenderer {
 public:
  virtual ~TDabRenderer() = default;
  virtual void SetTarget(TChannel* A8BitImage, TMTC* A32BitImage) = 0;
  virtual void SetMask(CBlockVCH* AMaskImage, TPoint AOffset, bool AEnabled) = 0;
  virtual void SetRenderMode(uint8_t AMode) = 0;
  virtual uint8_t RenderMode() const = 0;
  virtual void SetDrawMode(TPenDrawMode AMode) = 0;
  virtual void SetVersion(uint32_t AVersion) = 0;
  virtual uint32_t Version() const = 0;
  // The nib images of the next dabs and the weight of the big one.
  virtual void SetRipmaps(TChannel* ABig, TChannel* ASmall, float ARatio) = 0;
  virtual void Rendering(const TShapeRenderParam& AParam) = 0;
  virtual TRect DrawRect() const = 0;
  // The four canvas samples under the last colour-mixing paint dab.
  virtual const sBGRA* MixColors() const = 0;
  virtual sBGRA FirstMixedColor(int32_t AX, int32_t AY, int32_t AArea, sBGRA AColor) = 0;
  // A new stroke: no dab of it is drawn yet, so the box and the mixing samples of the
  // last dab are empty, whatever strokes came before (an undone one among them).
  virtual void BeginStroke() {}
  // The put context the dabs paint with (its 32-bit put): the document's, once its owner
  // hands it over; until then a plain one of the renderer's own.
  void SetPutContext(const SPutContext* k) { FPut = k ? k : &FOwnPut; }
  const SPutContext& PutContext() const { return *FPut; }

 private:
  SPutContext FOwnPut;
  const SPutContext* FPut = &FOwnPut;
};

class TShapeRenderer : public TDabRenderer {
 public:
  TShapeRenderer();

  void SetTarget(TChannel* A8BitImage, TMTC* A32BitImage) override;
  void SetMask(CBlockVCH* AMaskImage, TPoint AOffset, bool AEnabled) override;
  void SetRenderMode(uint8_t AMode) override { FRenderMode = AMode; }
  uint8_t RenderMode() const override { return FRenderMode; }
  void SetDrawMode(TPenDrawMode AMode) override;
  void SetVersion(uint32_t AVersion) override;
  uint32_t Version() const override { return FVersion; }
  void SetRipmaps(TChannel* ABig, TChannel* ASmall, float ARatio) override;
  void Rendering(const TShapeRenderParam& AParam) override;
  TRect DrawRect() const override { return FDrawRect; }
  const sBGRA* MixColors() const override { return FMixColor; }
  void BeginStroke() override;
  sBGRA FirstMixedColor(int32_t AX, int32_t AY, int32_t AArea, sBGRA AColor) override;
  uint32_t AntiThreshold() const { return FAntiThreshold; }

  // The six loops; Rendering picks one.
  void RenderEllipse8();
  void RenderEllipse32();
  void RenderEllipseErase();
  void RenderPattern8();
  void RenderPattern32();
  void RenderPatternErase();

  // The selection-masked alpha of a target pixel.
  uint8_t maskedAlpha(int32_t x, int32_t y, uint8_t a) const;
  // Whether maskedAlpha can change an alpha at all.
  bool isMasked() const { return FUseMask && FMaskImage; }
  // Every ellipse row through the scalar crossings and coverage, the model the
  // vector rows must match byte for byte.
  void SetScalarRows(bool AOn) { FScalarRows = AOn; }
  // The widest rows the scan may take, at most what the processor and the environment
  // allow (vectorLevelAllowed); tests set each level in turn against the scalar rows.
  void SetRowLevel(EVectorLevel ALevel) { FRowLevel = std::min(ALevel, vectorLevelAllowed()); }

 private:
  template <class Geo, class Shader>
  void scan(const Geo& geo, const sRect& bounds, Shader& sh);
  bool clipBounds(float W, float H, int32_t tw, int32_t th, sRect& out);
  template <int Kind>
  void renderEllipse();
  template <int Kind>
  void renderPattern();

  TChannel* F8BitImage = nullptr;
  TMTC* F32BitImage = nullptr;
  CBlockVCH* FMaskImage = nullptr;
  TPoint FMaskOffset{0, 0};
  bool FUseMask = false;
  uint8_t FRenderMode = 0;
  TShapeRenderParam FRenderParam{};
  TRect FDrawRect{0, 0, 0, 0};
  T8BitBlendProc F8BitBlendProc = blend8Max;
  TPenDrawMode FDrawMode = pdmBrush;
  uint32_t FAntiThreshold = 0;
  uint32_t FVersion = 2;
  sBGRA FMixColor[4]{};
  TChannel* FBigRipmap = nullptr;
  TChannel* FSmallRipmap = nullptr;
  float FRipmapRatio = 1.0f;
  bool FScalarRows = false;
  EVectorLevel FRowLevel = vectorLevelAllowed();
};

}  // namespace zv
