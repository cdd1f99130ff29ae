// The fixed records of the command packets, one layout per kind, as the recorder
// writes them and the player reads them (CEventPlayer::TRec::as). A record's variable
// part (a name, a list of layers or points) follows its layout in the packet; its
// length is a field of the layout. Reserved fields are written as zero.
#pragma once
#include <cstddef>
#include <cstdint>

#include "files/TextCharLayout.h"

namespace zv {

#pragma pack(push, 1)

struct SEvPoint {
  int32_t x, y;
};
struct SEvPointF {
  float x, y;
};
struct SEvBox {
  int32_t x, y, w, h;
};

// Two words: a layer (or ruler) and a second index or value; the names' packets
// (kLayerName, kSelName …) keep the name's length in bytes there.
struct SEvIndexPair {
  uint16_t index, value;
};

// ---- group 2, document commands ----

// kDocCreate: the front of SEvDocCreate, the four sizes.
struct SEvDocCreateSizes {
  int32_t paperW, paperH, layerW, layerH;
};
// kDocCreateEx.
struct SEvDocCreate {
  int32_t paperW, paperH, layerW, layerH;
  int32_t dpi;
  uint8_t canvasFill, layerFill;  // 0: transparent, 0xFF: filled
  uint16_t rulerVersion;          // the default rulers of the new document
  uint32_t resv;
};
// kDocColor: the paper's colour, 0x00RRGGBB.
struct SEvDocColor {
  uint32_t rgb;
};
// kDocResizeOld and kDocResize.
struct SEvDocResize {
  uint8_t place, version;
  int32_t width, height;
};
// kDocResolutionOld … kDocResolutionHQ3b.
struct SEvDocResolution {
  uint16_t version;
  int32_t width, height;
};
// kDocCrop.
struct SEvDocCrop {
  uint16_t layer;
  SEvBox box;
};
// kDocCropOld and kDocCropEx.
struct SEvDocCropEx {
  uint16_t layer, version;
  SEvBox box;
};
// kDocBindAllEx and kDocMergeVisible.
struct SEvDocData {
  uint16_t layer;
  uint16_t value;  // kDocMergeVisible: the canvas is filled
  uint32_t data;   // kDocBindAllEx: kind (low byte) and version; kDocMergeVisible: version
  uint32_t resv;
};

// ---- group 4, layer commands ----

// Layer attributes, short form (kLayerBlendMode … kLayerClippingOff).
struct SEvLayerAttrShort {
  uint16_t index;
  uint8_t blendMode, opacity;
  uint16_t flags;  // 1 visible, 2 transparency locked, 4 clipped, 16 dithered
};
// Layer attributes, extended form (kLayerDither, kLayerRasterizeText, pasted layers).
struct SEvLayerAttrEx {
  SEvLayerAttrShort base;
  uint8_t ditherDensity, layerType;
  uint32_t ditherValue;
  uint32_t resv0;  // the link index in pasted layers
  uint16_t resv1;
};
// kLayerNew and kLayerNewFast.
struct SEvLayerNew {
  uint16_t index;
  int32_t width, height;
  uint8_t blendMode, opacity;
  uint16_t flags;  // 1 visible, 2 transparency locked
};
// kLayerNewEx, kLayerNewExW and kLayerNewFastEx; the caption follows.
struct SEvLayerNewEx {
  uint16_t index;
  int32_t width, height;
  uint8_t resv0[8];
  uint8_t blendMode, opacity;
  uint16_t flags;  // 1 visible, 2 transparency locked
  uint32_t color;
  uint8_t resv1[12];
  uint16_t layerCount;  // kLayerSetFromLayers: the layer indexes after the caption
  uint16_t captionLen;  // bytes
};
// The commands of one layer with two words after the indexes:
// kLayerRotate (p0: the angle as a float), kLayerScale (p0, p1: the size),
// kLayerSel… (p0: low byte, the selection is moved too), kLayerBindBelow….
struct SEvLayerData {
  uint16_t index, other;
  uint32_t p0, p1;
};
// kLayerMove, kLayerMoveEx and kLayerMoveMask, kLayerLinkMove.
struct SEvLayerMove {
  uint16_t index;
  uint8_t kind;     // kLayerMoveEx: the form; kLayerMoveMask: the mask moves too
  uint8_t version;  // kLayerMoveEx
  int32_t dx, dy;
};
// kLayerSelectMove, kLayerSelectMoveEx, kLayerMoveSelectArea, kLayerLinkSelectMove.
struct SEvLayerSelectMove {
  uint16_t index, select;
  int32_t dx, dy;
  uint32_t option;  // kLayerSelectMoveEx: the mode (low word); kLayerMoveSelectArea: the area is copied
  uint32_t resv;
};
// kLayerProperties; the name follows, then (mask bit 0x200) the pattern's record.
struct SEvLayerProperties {
  uint16_t index, mask;
  uint8_t crop, blendMode, opacity, dither, ditherDensity, sheetColor;
  uint32_t customSheetColor;
  int16_t x, y;
  uint16_t nameLen;  // bytes
  uint8_t locked, effectPattern;
};
// kLayersVisible; one flag byte a layer follows.
struct SEvLayersVisible {
  uint16_t visible, count;
};
// kLayersInsert … kLayersLock and the list's mirrors and turns: this head, then
// `count` layer indexes (uint16).
struct SEvLayersHead {
  uint16_t dst, count;
  uint32_t data, resv;
};
// kLayersMove … kLayersMoveSelectedArea: this head, then `count` layer indexes (uint16).
struct SEvLayersMoveHead {
  uint16_t layer, select;
  int32_t x, y;
  uint16_t count;
  uint32_t option;  // the mask moves too (128, 129); the area is copied (130)
  uint32_t resv;
};

// ---- group 5, layer groups ----

// kLayerGroupIn and kLayerGroupOut: this head, then the group levels before and after
// (count bytes each).
struct SEvLayerGroupIn {
  uint16_t index, count;
  uint16_t resv0;
  uint8_t version;  // 1
  uint8_t tables;   // 2
  uint32_t resv1;
  uint32_t tableBytes;  // 2 × count
  uint32_t resv2[2];
};
// kLayerGroupDelete (other: the members), kLayerGroupInsert (other: the destination;
// low: the count, high: the group level), kLayerGroupBind and kLayerGroupDelLayers
// (other: the count), kLayerGroupVisible (other: the layer count; low: visible, high:
// the count).
struct SEvLayerGroupData {
  uint16_t index, other;
  uint16_t low, high;
  uint32_t resv;
};
// kLayerGroupMove and kLayerGroupSelectMove.
struct SEvLayerGroupMove {
  uint16_t index, select;
  int32_t dx, dy;
  uint32_t count, resv;
};

// ---- group 6, fills and figures ----

// kFillAll … kFillMaskRect: the colour (kFillDeleteWithMask: the kind; kFillMaskRect:
// the mask value) and the two corners.
struct SEvFill {
  uint16_t index;
  uint32_t color;
  SEvPointF p0, p1;
};
// kFillEllipseAA and kFillMaskEllipse.
struct SEvFillEx {
  SEvFill fill;
  uint8_t antiAlias, alphaFixed;
};
// kFillPolygon and kFillMaskPolygon: this head, then count points (SEvPointF); the
// older kFillPolygonOld has only the first two words.
struct SEvFillPolygon {
  uint16_t index, count;
  uint8_t antiAlias, alphaFixed;
};
// kFillFlood, kFillEraseFlood and kFillMagicWand.
struct SEvFillSeed {
  uint16_t index;
  SEvPoint seed;
  uint8_t addType, antiAlias, limit, target;
  uint16_t resv;
};

// ---- group 7, layer sets ----
// kLayerSetCreate and kLayerSetFromLayers are SEvLayerNewEx (the mode, the flags, the
// layer count and the caption); the others SEvLayerData (other: the destination;
// p0: the version or whether the caption changes).

// ---- group 8, layer masks ----

// kMaskCreate, kMaskFromSelection and kMaskFromTransparency.
struct SEvMaskCreate {
  uint16_t index, select;
  uint8_t type, resv;
};
// kMaskDelete, kMaskMerge, kMaskLink, kMaskEnable and kMaskFillAll.
struct SEvMaskValue {
  uint16_t index, value;
  uint32_t resv;
};
// kMaskMove is SEvLayerSelectMove (option: the selection moves too).

// ---- group 10, selection masks ----

// The selection commands with two words; what each word holds is the command's.
struct SEvSelectData {
  uint16_t index, select;
  uint32_t d0, d1;
};
// kSelRect, kSelEllipse and kSelEllipse2.
struct SEvSelectShape {
  uint16_t index, select;
  uint8_t addType, resv;
  SEvPointF p0, p1;
};
// kSelEllipseAA.
struct SEvSelectShapeAA {
  SEvSelectShape shape;
  uint8_t antiAlias, resv;
};
// kSelPolygon: this head, then count points (SEvPointF).
struct SEvSelectPolygon {
  uint16_t index, select;
  uint8_t addType, resv0;
  uint16_t count;
  uint8_t antiAlias, resv1;
};
// kSelPolygonOld: the first four words of SEvSelectPolygon, then the points.
struct SEvSelectPolygonOld {
  uint16_t index, select;
  uint8_t addType, resv0;
  uint16_t count;
};

// ---- texts ----

// Status code 35: the text layer the next text command makes.
struct SEvTextLayerNew {
  uint16_t index;
  int32_t width, height;
  uint8_t blendMode, opacity;
  uint16_t resv;
};
// Status codes 47 and 96: one character of the text that follows, then its outline
// (outlineLen bytes, 16 a segment: the start and end point, two floats each). The
// metrics are the text tool's own records as it holds them; the record is the one the
// document file and the clipboard keep.
using SEvTextCharHead = STextCharLayout;
// One segment of a character's outline.
struct SEvTextOutLineData {
  SEvPointF startPoint, endPoint;
};
// kLayerDrawText and kLayerDrawTextMask: where the text goes and its box.
struct SEvTextDraw {
  SEvPoint dst;
  SEvBox box;
  uint32_t resv;
};
// kLayerMoveText.
struct SEvTextMove {
  uint16_t index;
  int32_t dx, dy;
  uint32_t resv;
};
// kLayerPasteText: this head, then the layer header (72 bytes), the text block (40)
// and the name; length counts the three.
struct SEvPasteTextHead {
  uint32_t length;
  uint32_t resv;
};

// Status code 97, one before kLayersPaste for each layer it inserts: this head, then
// the rest (restLen bytes, even): the layer's attributes (SEvLayerAttrEx), its name
// (nameLen bytes), a text layer's SEvPastedText and SEvTextData, and the 32-bit pixels
// of the layer's non-clear rectangle (pixelBytes).
struct SEvPastedLayer {
  uint16_t index;
  int32_t width, height;  // the rectangle's
  uint8_t bitsPerPixel;   // 32
  uint8_t withAttr;       // 1
  uint32_t restLen;
  uint16_t nameLen;
  uint32_t pixelBytes;
  SEvPoint layerSize;
  SEvPoint origin;  // the rectangle's place in the layer
  SEvPoint viewPos;
  uint8_t resv[8];
};
// A pasted text layer's text: where it is drawn and its box; the text's attributes
// (SEvTextData) follow, and its characters come as records in front of the layer's.
struct SEvPastedText {
  SEvPoint pos;
  SEvBox box;
  uint32_t resv;
};

// ---- free transform ----

// kLayerFreeTransformEx and kSelFreeTransformEx: this head, then count control points
// (SEvPointF); kLayersFreeTransform: this head, layerCount layer indexes (uint16), then
// the points.
struct SEvFreeTransform {
  uint16_t index;
  uint8_t method, simple, target, mapping, perspective, version;
  uint16_t count, layerCount;
  uint16_t resv;
};
// kLayerFreeTransform, kLayerBothFreeTransform and kSelFreeTransform, the oldest form.
struct SEvFreeTransformOld {
  SEvPointF corners[4];
  uint8_t wholePixels;
  uint8_t resv;
};

// ---- group 13, selection channels ----
// Each holds the channel's non-zero part: its rectangle and its LH5-packed bytes.

// The kind field of a channel packet: what made the area it carries.
enum TChannelKind : uint8_t {
  kChannelKindSeed = 0,        // kChanSeed, kChanSeed2
  kChannelKindWand = 1,        // kChanWand
  kChannelKindText = 2,        // kChanText
  kChannelKindTextMask = 3,    // kChanTextMask
  kChannelKindSeedEx = 4,      // kChanSeedEx, kChanSeedEx2
  kChannelKindWandEx = 5,      // kChanWandEx
  kChannelKindColorRange = 6,  // kChanColorRange
  kChannelKindPaste = 7,       // kChanPaste
};

// kChanSeed, kChanWand, kChanSeed2, kChanText, kChanTextMask and kChanColorRange.
struct SEvChannel {
  uint16_t index, select;
  int32_t width, height;  // the area the seed fill or wand made
  SEvPoint seed;
  uint8_t kind, addType, antiAlias, op2;
  uint16_t op1;
  SEvBox rect;
  uint32_t paddedLen, rawLen, packedLen;
};
// kChanSeedEx, kChanWandEx and kChanSeedEx2.
struct SEvChannelEx {
  uint16_t index, select;
  int32_t width, height;
  SEvPoint ofs, seed;
  uint8_t resv0[8];
  uint8_t kind, addType, antiAlias, op2;
  uint16_t op1, resv1;
  SEvBox rect;
  uint32_t paddedLen, rawLen, packedLen;
};
// kChanPaste: this head, the title (titleLen bytes), then the packed bytes.
struct SEvChannelPaste {
  uint16_t select;
  SEvBox rect;
  uint8_t kind, addType;
  SEvPoint viewPos;
  uint16_t titleLen;
  uint32_t rawLen, packedLen, paddedLen;  // paddedLen counts the title too
  uint8_t resv[8];
};

// ---- group 14, rulers ----
// Most name neither the ruler nor its kind: the ruler status record in front does.

// kRulerCreate and kRulerCreateFast: the box, then the name (nameLen bytes).
struct SEvRulerCreate {
  SEvBox box;  // left, top, right, bottom
  uint16_t nameLen;
  uint8_t resv[4];
};
// kRulerName: the title's length in bytes, then the title (UTF-16); the ruler is the
// one the ruler attributes name.
struct SEvRulerName {
  uint16_t nameLen;
};
// kRulerDuplicate, kRulerRemove, kRulerActivate and kRulerVisible.
struct SEvRulerRef {
  uint16_t index, kind;
  uint8_t resv0, visible;
  uint8_t resv1[4];
};
// kRulerMove.
struct SEvRulerMove {
  uint16_t src, dst;
  uint32_t resv;
};
// kRulerDens.
struct SEvRulerDens {
  uint16_t index, dens;
  uint32_t resv;
};
// kRulerPaste: this head, the name (nameLen bytes), then the kind's record (dataLen bytes).
struct SEvRulerPaste {
  uint16_t nameLen, dataLen;
  uint8_t resv[4];
};
// kRulerPersMove.
struct SEvRulerPersMove {
  uint16_t cmd, vanish;
  SEvPointF pos;
  uint8_t resv[4];
};
// kRulerPersFloor.
struct SEvRulerPersFloor {
  uint16_t cmd;
  SEvPointF floor[4];
  uint8_t resv[4];
};
// kRulerPersRotate.
struct SEvRulerPersRotate {
  uint16_t cmd;
  float angle;
  uint8_t resv[2];
};
// kRulerPersOption: the colours and visibility of the eye level, the vanishing points'
// lines and the grid.
struct SEvRulerPersColors {
  uint32_t eyeLevelColor;
  uint32_t vanishingColor[3];
  uint32_t floorColor, wall1Color, wall2Color;
  uint8_t eyeLevelVisible;
  uint8_t vanishingVisible[3];
  uint8_t floorVisible, wall1Visible, wall2Visible;
  uint8_t resv;
};
// kRulerParallelEdit.
struct SEvRulerAngle {
  float angle;
  uint8_t resv[2];
};
// kRulerParallelOption and kRulerRadiantOption.
struct SEvRulerLineOption {
  uint32_t color;
  uint16_t dens, space;
  uint8_t resv[2];
};
// kRulerParallelSnap.
struct SEvRulerSnap {
  uint8_t snapWay, resv;
};
// kRulerRadiantMove.
struct SEvRulerPoint {
  SEvPointF pos;
  uint8_t resv[2];
};
// kRulerCircleMove.
struct SEvRulerCircleMove {
  uint16_t cmd;
  SEvPointF size;
  uint8_t resv[4];
};
// kRulerCircleEdit.
struct SEvRulerCircleEdit {
  float angle, rx, ry;
  uint8_t resv[4];
};
// kRulerCircleOption: the colour's top byte is the density.
struct SEvRulerCircleOption {
  uint32_t color;
  float sx, sy;
  uint8_t resv[4];
};

// ---- filters ----

// Group kGroupFilter0: the layer the filter runs on and the selection it keeps to.
struct SEvFilterTarget {
  uint16_t layer, select;
};
// Groups kGroupFilter2, kGroupFilter4 and kGroupFilter6: the target, then the filter's N
// parameter words; what each word holds is the filter's.
template <size_t N>
struct SEvFilterParams {
  SEvFilterTarget target;
  uint32_t param[N];
};
// Group kGroupFilterBlock: this head, then the parameter block (allLen bytes: count
// items of eachLen bytes).
struct SEvFilterComplex {
  uint16_t layer, select, allLen, count, eachLen;
  uint32_t resv0, resv1;
  uint32_t data[8];
};

// Status code 136, in front of its kChanColorRange packet: this head, then the
// colour-range block (blockLen bytes): the range's parameters and its colours as the
// selection keeps them (SColorMask, then one SPicCol each; selection/ColorMask.h).
struct SEvColorRangeHead {
  uint32_t blockLen;
};

// ---- pictures ----

// Group 12 (pasted images) and the floor's textures (status codes 128, 129): this head,
// the layer header (72 bytes, withHeader), the name (nameLen bytes), then the 32-bit
// rows (pixelBytes).
struct SEvImageHead {
  uint16_t index;
  uint32_t width, height;
  uint8_t bitsPerPixel;  // 32
  uint8_t withHeader;
  uint32_t restLen;  // the header, the name and the rows
  uint16_t nameLen;
  uint32_t pixelBytes;
};

#pragma pack(pop)

static_assert(sizeof(SEvPointF) == 8 && sizeof(SEvBox) == 16 && sizeof(SEvIndexPair) == 4);
static_assert(sizeof(SEvDocCreateSizes) == 16 && sizeof(SEvDocColor) == 4 && sizeof(SEvRulerName) == 2);
static_assert(sizeof(SEvDocCreate) == 28 && offsetof(SEvDocCreate, canvasFill) == 20 &&
              offsetof(SEvDocCreate, rulerVersion) == 22);
static_assert(sizeof(SEvDocResize) == 10 && sizeof(SEvDocResolution) == 10);
static_assert(sizeof(SEvDocCrop) == 18 && sizeof(SEvDocCropEx) == 20 && sizeof(SEvDocData) == 12);
static_assert(sizeof(SEvLayerAttrShort) == 6 && sizeof(SEvLayerAttrEx) == 18 &&
              offsetof(SEvLayerAttrEx, layerType) == 7 && offsetof(SEvLayerAttrEx, ditherValue) == 8);
static_assert(sizeof(SEvLayerNew) == 14 && offsetof(SEvLayerNew, blendMode) == 10);
static_assert(sizeof(SEvLayerNewEx) == 42 && offsetof(SEvLayerNewEx, blendMode) == 18 &&
              offsetof(SEvLayerNewEx, color) == 22 && offsetof(SEvLayerNewEx, captionLen) == 40);
static_assert(sizeof(SEvLayerData) == 12 && sizeof(SEvLayerMove) == 12 && sizeof(SEvLayerSelectMove) == 20);
static_assert(sizeof(SEvLayerProperties) == 22 && offsetof(SEvLayerProperties, customSheetColor) == 10 &&
              offsetof(SEvLayerProperties, nameLen) == 18);
static_assert(offsetof(SEvLayerNewEx, layerCount) == 38);
static_assert(sizeof(SEvLayerGroupIn) == 24 && offsetof(SEvLayerGroupIn, version) == 6 &&
              offsetof(SEvLayerGroupIn, tableBytes) == 12);
static_assert(sizeof(SEvLayerGroupData) == 12 && sizeof(SEvLayerGroupMove) == 20);
static_assert(sizeof(SEvFill) == 22 && sizeof(SEvFillEx) == 24 && sizeof(SEvFillPolygon) == 6 &&
              sizeof(SEvFillSeed) == 16 && offsetof(SEvFillSeed, addType) == 10);
static_assert(sizeof(SEvMaskCreate) == 6 && sizeof(SEvMaskValue) == 8);
static_assert(sizeof(SEvSelectData) == 12 && sizeof(SEvSelectShape) == 22 && sizeof(SEvSelectShapeAA) == 24 &&
              sizeof(SEvSelectPolygon) == 10 && offsetof(SEvSelectPolygon, count) == 6 &&
              sizeof(SEvSelectPolygonOld) == offsetof(SEvSelectPolygon, antiAlias));
static_assert(sizeof(SEvTextLayerNew) == 14 && sizeof(SEvTextDraw) == 28 && sizeof(SEvTextMove) == 14 &&
              sizeof(SEvPasteTextHead) == 8);
static_assert(sizeof(SEvFreeTransform) == 14 && offsetof(SEvFreeTransform, count) == 8 &&
              offsetof(SEvFreeTransform, layerCount) == 10 && sizeof(SEvFreeTransformOld) == 34);
static_assert(sizeof(SEvChannel) == 54 && offsetof(SEvChannel, rect) == 26 &&
              offsetof(SEvChannel, paddedLen) == 42);
static_assert(sizeof(SEvChannelEx) == 72 && offsetof(SEvChannelEx, kind) == 36 &&
              offsetof(SEvChannelEx, rect) == 44 && offsetof(SEvChannelEx, paddedLen) == 60);
static_assert(sizeof(SEvChannelPaste) == 50 && offsetof(SEvChannelPaste, viewPos) == 20 &&
              offsetof(SEvChannelPaste, titleLen) == 28 && offsetof(SEvChannelPaste, paddedLen) == 38);
static_assert(sizeof(SEvRulerCreate) == 22 && sizeof(SEvRulerRef) == 10 &&
              offsetof(SEvRulerRef, visible) == 5 && sizeof(SEvRulerMove) == 8 && sizeof(SEvRulerDens) == 8 &&
              sizeof(SEvRulerPaste) == 8);
static_assert(sizeof(SEvRulerPersMove) == 16 && sizeof(SEvRulerPersFloor) == 38 &&
              sizeof(SEvRulerPersRotate) == 8);
static_assert(offsetof(SEvRulerPersColors, eyeLevelVisible) == 28 &&
              offsetof(SEvRulerPersColors, floorVisible) == 32 && sizeof(SEvRulerPersColors) == 36);
static_assert(sizeof(SEvRulerAngle) == 6 && sizeof(SEvRulerLineOption) == 10 && sizeof(SEvRulerSnap) == 2 &&
              sizeof(SEvRulerPoint) == 10);
static_assert(sizeof(SEvRulerCircleMove) == 14 && sizeof(SEvRulerCircleEdit) == 16 &&
              sizeof(SEvRulerCircleOption) == 16);
static_assert(sizeof(SEvImageHead) == 22 && offsetof(SEvImageHead, restLen) == 12 &&
              offsetof(SEvImageHead, pixelBytes) == 18);
static_assert(sizeof(SEvLayersHead) == 12 && offsetof(SEvLayersHead, count) == 2 &&
              offsetof(SEvLayersHead, data) == 4);
static_assert(sizeof(SEvFilterTarget) == 4 && sizeof(SEvFilterParams<2>) == 12 &&
              sizeof(SEvFilterParams<4>) == 20 && sizeof(SEvFilterParams<6>) == 28 &&
              offsetof(SEvFilterParams<6>, param) == 4);
static_assert(sizeof(SEvFilterComplex) == 50 && offsetof(SEvFilterComplex, allLen) == 4 &&
              offsetof(SEvFilterComplex, data) == 18);
static_assert(sizeof(SEvColorRangeHead) == 4);
static_assert(sizeof(SEvTextOutLineData) == 16);
static_assert(sizeof(SEvPastedLayer) == 54 && offsetof(SEvPastedLayer, restLen) == 12 &&
              offsetof(SEvPastedLayer, nameLen) == 16 && offsetof(SEvPastedLayer, layerSize) == 22 &&
              offsetof(SEvPastedLayer, viewPos) == 38);
static_assert(sizeof(SEvPastedText) == 28);
static_assert(sizeof(SEvLayersMoveHead) == 22 && offsetof(SEvLayersMoveHead, count) == 12 &&
              offsetof(SEvLayersMoveHead, option) == 14);

}  // namespace zv
