// The paint modes of every engine generation, their tables, and the unified
// brush parameter set that the tool window, presets and recorder share.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/BrushParam6.h"
#include "brush/ToolModes.h"
#include "brush/penObjects.h"
#include "brush/penRecords.h"
#include "pixels/BlendPut.h"
#include "pixels/pixel.h"

namespace zv {

// TPaintMode, the 26 paint modes, is one of the shared enumerations (brush/ToolModes.h).
constexpr int pmCount = kPaintModeCount;

enum TPaintLevel : uint8_t { pl1, pl2, pl4, pl5, pl6 };

enum TDrawMode : uint8_t {
  DM_PEN,
  DM_WC,
  DM_BLUR,
  DM_ERASE,
  DM_BLUR2,
  DM_AIRBRUSH,
  DM_RUBPEN,
  DM_DARKEN,
  DM_LIGHTEN,
  DM_MAX_NUM
};

enum TPaintParamType : uint8_t {
  ppItemName,
  ppUserIcon,
  ppDensity,
  ppSpace,
  ppEffect1,
  ppEffect2,
  ppEffect3,
  ppPrsGamma,
  ppPrsDensity,
  ppPrsRadius,
  ppUseGradient,
  ppUseTone,
  ppInterpolateType,
  ppSmoothLevel,
  ppRadius,
  ppMinRadius,
  ppAspect,
  ppRotation,
  ppAirMap,
  ppFlat,
  ppAdd,
  ppShapeImage,
  ppSmoothEdge,
  ppDigitize,
  ppAutoSpace,
  ppAngleDirection,
  ppJitter
};
using TPaintParamTypes = uint32_t;  // bit n for TPaintParamType n
constexpr TPaintParamTypes ppBit(TPaintParamType t) {
  return 1u << t;
}

enum TPaintAirMap : uint8_t {
  pamLinear,
  pamGamma,
  pamFlat,
  pamCircle,
  pamSquare,
  pamRoundTop,
  pamPinTop,
  pamNo
};
enum TPaintAirMapType : uint8_t { pamtNo, pamt2, pamt4 };
enum TInterpolateType : uint8_t { itLinear, itBSpline };

enum TPenMethodType : uint8_t {
  pmtPencil,
  pmtEraser,
  pmtWaterColor,
  pmtAirBrush,
  pmtBlur,
  pmtFingerTip,
  pmtBurn,
  pmtDodge,
  pmtPencil4,
  pmtEraser4,
  pmtWaterColor4,
  pmtAirBrush4,
  pmtBlur4,
  pmtFingerTip4,
  pmtSpread4,
  pmtBurn4,
  pmtDodge4,
  pmtPencil5,
  pmtEraser5,
  pmtWaterColor5,
  pmtAirBrush5,
  pmtPencil6,
  pmtEraser6,
  pmtWaterColor6,
  pmtAirBrush6
};
constexpr uint8_t kNoMethodType = 255;

// TBlendMode, the menu order of the brush blend modes, comes with the put kernels.

// The painting tools that name icons and default item names, in the order of the icon list.
enum TPaintTool : uint8_t {
  ptPencil,
  ptWaterColor,
  ptBlur,
  ptEraser,
  ptAirBrush,
  ptFingerTip,
  ptBurn,
  ptDodge,
  ptSpread
};

// Mode-table lookups; the mode is masked to its low 7 bits as the tables expect.
TDrawMode GetDrawModeOfMode(TPaintMode m);
TPaintLevel GetPaintLevelOfMode(TPaintMode m);
TPaintParamTypes GetSupportParamsOfMode(TPaintMode m);
TPaintTool GetPaintToolOfMode(TPaintMode m);
std::string GetDefaultItemName(TPaintMode m);
bool IsFormerPaintLevel(TPaintLevel l);
uint8_t GetMethodTypeOfPaintMode(TPaintMode m);  // TPenMethodType or 255
TPaintMode GetPaintModeOfMethodType(TPaintLevel level, TPenMethodType type);
bool GetPaintModeOfRenderAttr(const SPenRenderAttr& attr, TPaintMode& mode);
// The paint mode of a brush preset, from its render attribute; false when it has none.
bool GetPaintModeOfMethod(const CPenMethodObj& method, TPaintMode& mode);
// The kind of the preset's paint mode (TPenMethodType), 255 when it has none.
uint8_t GetMethodTypeOfMethod(const CPenMethodObj& method);
bool SetRenderAttrOfMode(SPenRenderAttr& attr, TPaintMode mode);
bool GetPaintModeOfDrawMode(TPaintMode& mode, TDrawMode dm);

TLayerMode GetLayerModeAt(TBlendMode position);
TBlendMode GetLayerModePosition(TLayerMode lm);
// The display name of the blend mode at a menu position; empty past the list.
void GetLayerModeNameAt(TBlendMode position, std::string& name);

eAirMap PaintAirMapToAirMap(TPaintAirMap a);
uint8_t PaintAirMapToGradeMap(TPaintAirMap a);  // eGradeMap, 255 for pamNo
TPaintAirMap AirMapToPaintAirMap(uint8_t a);
TPaintAirMap GradeMapToPaintAirMap(uint8_t g);

void GetShapeScaleRange(int32_t cx, int32_t cy, float& minScale, float& maxScale);
std::string GetEffectNameOfMode(TPaintMode mode, int index);

class TMTC;
class TStroke;

// The built-in tool pictures (32 x 32): nine slots (0 pencil, 1 watercolour,
// 2 blur, 3 eraser, 4 the blur picture again, 5 air brush, 6 fingertip, 7 burn,
// 8 dodge) and one spread slot; none for an index out of range.
const TMTC* GetToolIcon(int index);
const TMTC* GetSpreadToolIcon(int index);
const TMTC* GetPaintModeIcon(TPaintMode mode);

// The unified brush parameter set. The user icon and the nib ripmaps belong to
// image and nib objects that are built elsewhere; this set keeps the packed tip image.
class TPaintParam {
 public:
  explicit TPaintParam(TPaintMode mode);
  TPaintParam(const TPaintParam& other, bool& result);
  TPaintParam(const SPenParamZV2& p, TPaintMode mode, bool& result);
  // The pen state as a set (result: whether it could be read).
  TPaintParam(const TStroke& stroke, bool& result);
  // A brush preset as a set; result false (and the pencil defaults) when the preset's
  // render attribute names no paint mode.
  TPaintParam(const CPenMethodObj& method, bool& result);
  virtual ~TPaintParam();
  TPaintParam& operator=(const TPaintParam&) = delete;

  void SetDefaultParam(TPaintMode mode);
  bool isSameParameters(const TPaintParam& other) const;
  void SetShapeImage(const uint8_t* packed, int32_t cx, int32_t cy);  // an already packed tip
  // A packed copy of a tip channel: rows from the top, each byte 255 minus the channel's.
  void SetShapeImage(const TChannel* image);
  // Keeps an owned copy of the user icon; none removes it.
  void SetIconImage(const TMTC* image);
  // The user icon when there is one, else the mode's built-in picture.
  const TMTC* IconImage() const;
  bool UserIcon() const { return FUserIcon; }
  void ClearShapeImage();

  // Reads: the conversions from the older generations of the parameters.
  bool Read(const TPaintParam& other);
  bool Read(const SPenParamZV2& p);
  bool Read(const TzV2PenAttr& a);
  // The objects are read when given; none gives false and leaves the set alone.
  bool Read(const TStroke* stroke);
  bool Read(const CPenMethodObj* method, bool refRipmaps);
  bool Read(const CGradeMapObj* gradeMap, CPenShapeObj* shape, const SPenRenderAttr& attr,
            const SStrokeParam& param);
  bool Read(CPenShapeObj* shape, bool refRipmaps);
  // The sixth-generation record back to a set: the reverse of Write(TBrushParam&). The
  // record keeps pencil, eraser and the rest apart, and colour mixing marks watercolour.
  bool Read(const TBrushParam& b);
  // Writes.
  bool Write(SStrokeParam& s) const;
  bool Write(SPenRenderAttr& a) const;
  bool Write(SPenParam& p) const;
  bool Write(SGradeMapParam& g) const;
  bool Write(TzV2PenAttr& a) const;
  bool Write(TBrushParam& b) const;
  bool Write(SPenAttr& a) const;
  bool Write(SPenParamZV2& p) const;
  bool Write(TStroke* stroke, bool updateExPaint) const;
  bool Write(CPenMethodObj* method);
  // With detachRipmaps the set hands its ripmap list over and forgets it.
  bool Write(CPenShapeObj* shape, bool detachRipmaps, bool refRipmaps);

  // Properties.
  TPaintMode mode() const { return FMode; }
  TPaintLevel PaintLevel() const { return FPaintLevel; }
  TPaintAirMapType SupportAirMaps() const { return FSupportAirMaps; }
  bool supports(TPaintParamType t) const { return (FSupportParams & ppBit(t)) != 0; }
  bool UseShapeImage() const { return FUseShapeImage; }
  bool RefRipmaps() const { return FRefRipmaps; }
  const TPenRipmapRef& ShapeRipmaps() const { return FShapeRipmaps; }
  const std::vector<uint8_t>& ShapeImage() const { return FShapeImage; }
  int32_t ShapeImageWidth() const { return FShapeImageW; }
  int32_t ShapeImageHeight() const { return FShapeImageH; }

  float Diameter() const;
  void setDiameter(float v);
  float Radius() const { return Diameter() / 2; }
  void setRadius(float v) { setDiameter(2 * v); }
  float ShapeImageScale() const { return FShapeImageScale; }
  float ShapeScale() const { return FShapeScale; }
  void setShapeImageScale(float v);
  float RealRadius() const;

  void setOpacityJitter(float v) { FOpacityJitter = v < 0 ? 0 : (v > 100 ? 100 : v); }

  // Plain fields; the setters of the program store only changed values, which
  // for plain data is the same as assigning.
  std::string FItemName;
  float FDensity = 0, FSpace = 0, FEffect1 = 0, FEffect2 = 0, FEffect3 = 0, FPrsGamma = 0;
  bool FPrsDensity = false, FPrsRadius = false, FUseGradient = false, FUseTone = false;
  TInterpolateType FInterpolateType = itLinear;
  int32_t FSmoothLevel = 0;
  float FDiameter = 0, FMinRadius = 0, FWholeDrawRadius = 0, FHiDensityRadius = 0;
  float FAspect = 0, FRotation = 0;
  TPaintAirMap FAirMap = pamNo;
  float FFlat = 0, FAdd = 0;
  bool FSmoothEdge = false, FDigitize = false;
  int32_t FShapeId = -1;
  bool FAutoSpace = false, FAngleDirection = false;
  float FDiameterJitter = 0, FOpacityJitter = 0, FRoundnessJitter = 0, FAngleJitter = 0, FSprayJitter = 0;

 private:
  TPaintMode FMode = pmPencil6;
  TPaintLevel FPaintLevel = pl6;
  TPaintParamTypes FSupportParams = 0;
  TPaintAirMapType FSupportAirMaps = pamtNo;
  bool FUserIcon = false;
  std::unique_ptr<TMTC> FIconImage;
  bool FUseShapeImage = false;
  std::vector<uint8_t> FShapeImage;
  int32_t FShapeImageW = 0, FShapeImageH = 0;
  float FShapeImageScale = 1.0f;
  float FShapeScale = 0;
  bool FRefRipmaps = false;
  TPenRipmapRef FShapeRipmaps;
};

}  // namespace zv
