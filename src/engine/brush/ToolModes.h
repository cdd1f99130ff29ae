// The shared tool vocabulary: tools at three levels of detail, the paint modes of
// the brush engine, and the lookups between them and the document window's
// interaction modes. Every lookup is pure and never fails; unless noted it looks
// only at the low 7 bits of its argument.
#pragma once
#include <cstdint>
#include <string>

namespace zv {

// Interaction modes of the document window; inside each a sub-mode number.
enum eSYSMODE : uint8_t {
  SYSMODE_PAINT,
  SYSMODE_ZOOM,
  SYSMODE_SPUIT,
  SYSMODE_GRABBER,
  SYSMODE_SINGLE,
  SYSMODE_DRAG,
  SYSMODE_DRAW,
  SYSMODE_FILL,
  SYSMODE_SELECT,
  SYSMODE_TEXT,
  SYSMODE_RULER,
  SYSMODE_MAX_NUM
};

// Sub-modes of SYSMODE_DRAW.
enum eDRAWMODE : uint8_t {
  DRAWMODE_BOX,
  DRAWMODE_POLYGON,
  DRAWMODE_ELLIPSE,
  DRAWMODE_LINE,
  DRAWMODE_POLYLINE,
  DRAWMODE_CURVE,
  DRAWMODE_MAX_NUM
};

// Sub-modes of SYSMODE_DRAG.
enum eDRAGMODE : uint8_t {
  DRAGMODE_MOVE_LAYER,
  DRAGMODE_MOVE_LAYER_SELECTAREA,
  DRAGMODE_MOVE_SELECT,
  DRAGMODE_MOVE_LAYERSELECT,
  DRAGMODE_GRADATION,
  DRAGMODE_CROP,
  DRAGMODE_TRANSFORM_SELECT,
  DRAGMODE_TRANSFORM_LAYER,
  DRAGMODE_TRANSFORM_SELECT_WITH_LAYER,
  DRAGMODE_MOVE_LAYERMASK,
  DRAGMODE_MAX_NUM
};

enum TToolKind : uint8_t {
  tkPencil,
  tkEraser,
  tkWaterColor,
  tkAirBrush,
  tkBlurFinger,
  tkBurnDodge,
  tkFillFigure,
  tkFillGradient,
  tkSelect,
  tkMagicWand,
  tkLayerMove,
  tkText,
  tkRuler,
  tkTrim,
  tkSpuit,
  tkGrabber,
  tkZoom,
};

enum TToolDetail : uint8_t {
  tdPencil6,
  tdPencil5,
  tdPencil4,
  tdPencil3,
  tdEraser6,
  tdSeedEraser,
  tdEraser5,
  tdEraser4,
  tdEraser3,
  tdWaterColor6,
  tdWaterColor5,
  tdWaterColor4,
  tdWaterColor3,
  tdAirBrush6,
  tdAirBrush5,
  tdAirBrush4,
  tdAirBrush3,
  tdBlur4,
  tdFingerTip4,
  tdSpread4,
  tdBlur3,
  tdFingerTip3,
  tdBurn4,
  tdDodge4,
  tdBurn3,
  tdDodge3,
  tdFillRectangle,
  tdFillEllipse,
  tdFillPolygon,
  tdFillLasso,
  tdSeedFill,
  tdGradient,
  tdSelectRectangle,
  tdSelectEllipse,
  tdSelectPolygon,
  tdSelectLasso,
  tdMagicWand,
  tdLayerMove,
  tdLayerMoveWithSelection,
  tdFillText,
  tdSelectText,
  tdRuler,
  tdTrim,
  tdSpuit,
  tdGrabberPosition,
  tdGrabberRotation,
  tdZoom,
};
constexpr int kToolDetailCount = tdZoom + 1;  // 47

enum TToolSubKind : uint8_t {
  tskDrawLocus,
  tskDrawLine,
  tskDrawCurve,
  tskDrawMultiLine,
  tskDrawRectangle,
  tskDrawEllipse,
  tskDrawPolygon,
  tskChangePenSize,
  tskGradient,
  tskFillRectangle,
  tskFillEllipse,
  tskFillPolygon,
  tskFillLasso,
  tskSeedFill,
  tskSeedErase,
  tskSelectRectangle,
  tskSelectEllipse,
  tskSelectPolygon,
  tskSelectLasso,
  tskSelectDragMove,
  tskTransformSelection,
  tskTransformLayer,
  tskTransformSelectionWithLayer,
  tskMagicWand,
  tskLayerDragMove,
  tskLayerDragMoveWithSelection,
  tskFillText,
  tskSelectText,
  tskRuler,
  tskTrim,
  tskSpuitForeground,
  tskGrabberPosition,
  tskGrabberRotation,
  tskZoomIn,
  tskZoomOut,
};
constexpr int kToolSubKindCount = tskZoomOut + 1;  // 35

// Stroke methods.
enum TSubPaintMode : uint8_t {
  spmDrawLocus,
  spmDrawLine,
  spmDrawCurve,
  spmDrawMultiLine,
  spmDrawRectangle,
  spmDrawEllipse,
  spmDrawPolygon,
};
constexpr int kSubPaintModeCount = spmDrawPolygon + 1;  // 7

enum TStylusSwitch : uint8_t { ssNib, ssTail };

enum TPaintMode : uint8_t {
  pmBlur1,
  pmPencil3,
  pmEraser3,
  pmWaterColor3,
  pmAirBrush3,
  pmBlur3,
  pmFingerTip3,
  pmBurn3,
  pmDodge3,
  pmPencil4,
  pmEraser4,
  pmWaterColor4,
  pmAirBrush4,
  pmBlur4,
  pmFingerTip4,
  pmSpread4,
  pmBurn4,
  pmDodge4,
  pmPencil5,
  pmEraser5,
  pmWaterColor5,
  pmAirBrush5,
  pmPencil6,
  pmEraser6,
  pmWaterColor6,
  pmAirBrush6,
};
constexpr int kPaintModeCount = pmAirBrush6 + 1;  // 26

// What a lookup gives for a value outside its table (after masking).
constexpr uint8_t kNoMode = 255;

// 1 for the modes that edit the document, 0 for zoom, eyedropper and hand (and out of range).
uint8_t sysModeFlag(eSYSMODE m);
// The tool detail of a paint mode (kNoMode out of range).
TToolDetail paintModeToToolDetail(TPaintMode m);
TToolSubKind subPaintModeToToolSubKind(TSubPaintMode m);
TToolSubKind toolDetailToSubKind(TToolDetail d);
eSYSMODE toolSubKindToSysMode(TToolSubKind k);
// The sub-mode number inside the sub-kind's system mode (0 out of range).
int32_t toolSubKindToSubMode(TToolSubKind k);
// The paint mode of the 25 painting details; false (out unchanged) for the others.
bool toolDetailToPaintMode(TPaintMode& out, TToolDetail d);
// The inverse of toolSubKindToSysMode and toolSubKindToSubMode; kNoMode for an
// unmapped pair (the three transform sub-kinds are not mapped back).
TToolSubKind sysModeToToolSubKind(eSYSMODE m, uint8_t subMode);

// Writes the drawing sub-mode and returns true only for the drawing sub-kinds (masked
// to 7 bits).
bool toolSubKindToDrawMode(uint8_t& out, TToolSubKind k);

// The display name of a tool; older generations that share a name with a newer one
// carry a compatibility suffix. A value above 46 leaves text unchanged.
void toolDisplayName(TToolDetail d, std::string& text);
// The name of a stroke method; empty for any other value.
void strokeMethodName(TSubPaintMode m, std::string& text);

}  // namespace zv
