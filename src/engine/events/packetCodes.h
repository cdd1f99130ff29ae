// The numbers an event stream stores: packet groups, and the codes of each group.
//
// Three numberings meet around one recorded command; they are not interchangeable:
// - the packet (group, code) below is what the stream stores: the recorder writes it,
//   the player dispatches on it, and it never changes for a stored recording;
// - the undo record (`udCmdName`, the `udcn…` names in document/undo) is how the
//   document keeps the command on its undo stack; it is not stored in a stream;
// - the statistics code (`TStatCode`, filters/StatCodes.h) is how playback counts and
//   names what it played; several packets count as one statistics code.
// For instance, the opacity of several layers is packet (kGroupLayer, kLayersOpacity),
// undo record udcnComplexOpacity and statistics code ecLayer_Property_Blend_Opacity.
//
// The enums are unscoped so that the handlers that index tables by a run of
// neighbouring codes (code - kLayerFlipH …) keep reading as they do.
#pragma once
#include <cstdint>

#include "filters/FilterCodes.h"

namespace zv {

// Packet groups.
enum TPacketGroup : uint8_t {
  kGroupStatus = 0,      // status records and auxiliary data
  kGroupInfo = 1,        // information blocks (time stamp)
  kGroupDocument = 2,    // document commands
  kGroupLayer = 4,       // layer commands, one layer or a list of them
  kGroupLayerGroup = 5,  // linked layer levels
  kGroupFill = 6,        // fills and figures
  kGroupLayerSet = 7,
  kGroupLayerMask = 8,
  kGroupSelect = 10,   // selection masks
  kGroupPaste = 12,    // pasted images
  kGroupChannel = 13,  // selection channels
  kGroupRuler = 14,
  kGroupStrokeZV0 = 16,   // stroke begins of the oldest recordings
  kGroupPoints = 17,      // a full buffer of 16 stroke points
  kGroupLastPoints = 18,  // the last points, ending the stroke's event
  kGroupShapeZV0 = 20,
  kGroupStrokeZV1 = 21,
  kGroupShapeZV1 = 22,
  kGroupStrokeZV2 = 23,
  kGroupShapeZV2 = 24,     // a stroke that draws a shape
  kGroupFilter0 = 32,      // filters without parameters
  kGroupFilter2 = 33,      // filters with two parameters
  kGroupFilter4 = 34,      // filters with four parameters
  kGroupFilter6 = 35,      // filters with six parameters
  kGroupFilterBlock = 38,  // filters with a parameter block
  kGroupStrokeZV4 = 48,
  kGroupShapeZV4 = 49,
  kGroupStrokeZV5 = 80,
  kGroupShapeZV5 = 81,
  kGroupStrokeZV6 = 82,
  kGroupShapeZV6 = 83,
};

// Codes of group 0 (status records and auxiliary data).
enum TStatusCode : uint8_t {
  kStAppStat = 0,
  kStPaperStat = 1,
  kStPaperColor = 2,
  kStBgColor = 3,
  kStGradPos = 4,
  kStGradType = 5,
  kStMaskColor = 6,
  kStTarget = 8,
  kStTargetEx = 9,
  kStFlags = 12,
  kStPenFlags = 13,
  kStPenAttr = 16,
  kStPenSize = 17,
  kStPenEffect = 18,
  kStFontAttrA = 32,
  kStFontText = 33,
  kStFontAttr = 34,
  kStTextLayer = 35,
  kStToneImage = 36,
  kStToneID = 37,
  kStLayerPattern = 38,
  kStGradient = 40,
  kStPen4NibImage = 44,
  kStPen4NibID = 45,
  kStTextData = 46,
  kStTextChar = 47,
  kStPen4Map = 48,
  kStPen4Color = 50,
  kStPen4Param = 52,
  kStPen4Attr = 53,
  kStPen4RenderMode = 56,
  kStPen4RenderParam = 57,
  kStPen4RenderOpt = 58,
  kStPen4StrokeParam = 60,
  kStPen5Map = 64,
  kStPen5Color = 65,
  kStPen5Param = 66,
  kStPen5Attr = 67,
  kStPen5RenderMode = 68,
  kStPen5RenderParam = 69,
  kStPen5RenderOpt = 70,
  kStPen5StrokeParam = 71,
  kStPen5NibImage = 74,
  kStPen5NibID = 75,
  kStRulerAttr = 80,
  kStTextLayerChar = 96,  // the characters of pasted and stored text layers
  kStPastedLayer = 97,
  kStTexture0 = 128,
  kStTexture1 = 129,
  kStColorRange = 136,
  kStBrush6Mode = 144,
  kStBrush6First = 145,      // 145-178: one value of the sixth-generation brush each
  kStBrush6Unused159 = 159,  // in the run, but no value: read and passed over
  kStBrush6Unused168 = 168,
  kStBrush6Color = 176,
  kStBrush6BgColor = 177,
  kStBrush6JitterSeed = 178,
  kStBrush6Last = 178,
  kStBrush6NibImage = 179,
  kStBrush6NibID = 180,
};

// Codes of group 1.
enum TInfoCode : uint8_t {
  kInfoSysTime = 17,  // the time the recording began
};

// Codes of group 2 (document commands).
enum TDocumentCode : uint8_t {
  kDocCreate = 0,
  kDocColor = 1,
  kDocResizeOld = 2,
  kDocResolutionOld = 3,
  kDocRotate90 = 4,
  kDocRotate270 = 5,
  kDocCrop = 6,
  kDocBindAll = 7,
  kDocCreateEx = 8,
  kDocResolutionHQ = 9,
  kDocBindAllEx = 10,
  kDocCropOld = 11,
  kDocResolutionHQ2 = 12,
  kDocMergeVisible = 13,
  kDocVisFlipH = 16,
  kDocVisFlipV = 17,
  kDocVisRotate180 = 18,
  kDocVisInvert = 19,
  kDocLayerVisAll = 24,
  kDocLayerVisOnly = 25,
  kDocLayerVisFlip = 26,
  kDocLayerVisOnlyEx = 27,
  kDocAllFlipH = 32,
  kDocAllFlipV = 33,
  kDocAllRotate180 = 34,
  kDocAllInvert = 35,
  kDocCropEx = 36,
  kDocResize = 37,
  kDocResolutionHQ3 = 38,
  kDocResolutionHQ3b = 39,
  kDocAllFlipHWithRuler = 40,
  kDocAllFlipVWithRuler = 41,
  kDocAllRotate180WithRuler = 42,
  kDocRotate90WithRuler = 43,
  kDocRotate270WithRuler = 44,
  kDocFlipHAll = 45,
  kDocFlipVAll = 46,
  kDocRotate180All = 47,
  kDocRotate90All = 48,
  kDocRotate270All = 49,
  kDocBegin = 254,
  kDocEnd = 255,
};
constexpr uint8_t kCodeBegin = kDocBegin, kCodeEnd = kDocEnd;

// Codes of group 4 (layer commands; the kLayers… codes act on a list of layers).
enum TLayerCode : uint8_t {
  kLayerNew = 0,
  kLayerDelete = 1,
  kLayerClear = 2,
  kLayerDuplicate = 3,
  kLayerInsert = 4,
  kLayerMergeDown = 5,
  kLayerMove = 6,
  kLayerMoveEx = 7,
  kLayerCutOutside = 8,
  kLayerCut = 9,
  kLayerBindBelow = 10,
  kLayerNewEx = 11,  // caption in 8-bit characters
  kLayerSelectMove = 12,
  kLayerSelectMoveEx = 13,
  kLayerNewExW = 14,
  kLayerBlendMode = 16,
  kLayerOpacity = 17,
  kLayerVisible = 18,
  kLayerNameOld = 19,
  kLayerProtectAlpha = 20,
  kLayerDither = 21,
  kLayerAlphaFill = 24,
  kLayerAlphaInvert = 25,
  kLayerName = 26,
  kLayerFlipH = 32,
  kLayerFlipV = 33,
  kLayerRotate180 = 34,
  kLayerInvert = 35,
  kLayerRotate90 = 36,
  kLayerRotate270 = 37,
  kLayerRotate = 38,
  kLayerScale = 39,
  kLayerRotate2 = 40,
  kLayerScale2 = 41,
  kLayerSelFlipH = 48,  // inside the selection
  kLayerSelFlipV = 49,
  kLayerSelRotate180 = 50,
  kLayerSelInvert = 51,
  kLayerClippingOn = 52,
  kLayerClippingOff = 53,
  kLayerClippingRelease = 54,
  kLayerClippingBind = 55,
  kLayerFreeTransform = 56,
  kLayerBothFreeTransform = 57,
  kLayerLink = 64,
  kLayerUnlink = 65,
  kLayerLinkMove = 66,
  kLayerLinkSelectMove = 67,
  kLayerDrawText = 68,
  kLayerMoveText = 69,
  kLayerRasterizeText = 70,
  kLayerDrawTextMask = 71,
  kLayerPasteText = 72,
  kLayerMoveMask = 73,
  kLayerFreeTransformEx = 80,
  kLayersVisible = 81,
  kLayerBindBelowEx = 85,
  kLayerClippingBindEx = 86,
  kLayerMoveSelectArea = 96,
  kLayersInsert = 112,
  kLayersDrop = 113,
  kLayersDelete = 114,
  kLayersDuplicate = 115,
  kLayersOpacity = 116,
  kLayersProtectAlpha = 117,
  kLayersClipping = 118,
  kLayersPaste = 119,
  kLayersLock = 120,
  kLayersMove = 128,
  kLayersMoveMask = 129,
  kLayersMoveSelectedArea = 130,
  kLayersFreeTransform = 131,
  // 132-140 before 5.5.12, 144-150 after: the list turned as a whole.
  kLayersFlipHBefore5512 = 132,
  kLayersSelFlipHBefore5512 = 133,
  kLayersFlipVBefore5512 = 134,
  kLayersSelFlipVBefore5512 = 135,
  kLayersRotate90Before5512 = 136,
  kLayersRotate180Before5512 = 138,
  kLayersRotate270Before5512 = 140,
  kLayerCutOutsideEx = 142,
  kLayerDeleteWithMask = 143,
  kLayersFlipH = 144,
  kLayersSelFlipH = 145,
  kLayersFlipV = 146,
  kLayersSelFlipV = 147,
  kLayersRotate90 = 148,
  kLayersRotate180 = 149,
  kLayersRotate270 = 150,
  kLayerProperties = 160,
  kLayerNewFast = 176,
  kLayerNewFastEx = 177,
};

// Codes of group 5 (layer groups).
enum TLayerGroupCode : uint8_t {
  kLayerGroupIn = 0,
  kLayerGroupOut = 1,
  kLayerGroupDelete = 8,
  kLayerGroupMove = 9,
  kLayerGroupSelectMove = 10,
  kLayerGroupInsert = 11,
  kLayerGroupBind = 12,
  kLayerGroupDelLayers = 13,
  kLayerGroupVisible = 16,
};

// Codes of group 6 (fills and figures).
enum TFillCode : uint8_t {
  kFillAll = 0,
  kFillRect = 1,
  kFillGradient = 2,
  kFillEllipse = 3,
  kFillPolygonOld = 4,
  kFillDeleteWithMask = 5,
  kFillEllipse2 = 6,
  kFillFlood = 7,
  kFillEraseFlood = 8,
  kFillMagicWand = 9,
  kFillEllipseAA = 10,
  kFillPolygon = 11,
  kFillMaskRect = 16,
  kFillMaskEllipse = 17,
  kFillMaskPolygon = 18,
  kFillNone = 21,  // recorded, does nothing
};

// Codes of group 7 (layer sets).
enum TLayerSetCode : uint8_t {
  kLayerSetCreate = 1,
  kLayerSetInsert = 2,
  kLayerSetDelete = 3,
  kLayerSetMerge = 4,
  kLayerSetDuplicate = 5,
  kLayerSetFromLayers = 16,
};

// Codes of group 8 (layer masks).
enum TLayerMaskCode : uint8_t {
  kMaskCreate = 1,
  kMaskFromSelection = 2,
  kMaskFromTransparency = 3,
  kMaskDelete = 4,
  kMaskMerge = 5,
  kMaskLink = 6,
  kMaskEnable = 7,
  kMaskFillAll = 8,
  kMaskMove = 16,
};

// Codes of group 10 (selection masks).
enum TSelectCode : uint8_t {
  kSelInsert = 0,
  kSelDelete = 1,
  kSelRemove = 2,
  kSelInvert = 3,
  kSelDuplicate = 4,
  kSelActivate = 5,
  kSelCutOutside = 6,
  kSelMove = 7,
  kSelMoveActive = 8,
  kSelBind = 9,
  kSelInflate = 10,
  kSelSplitLayer = 11,
  kSelNameOld = 12,
  kSelVisible = 13,
  kSelEnable = 14,
  kSelName = 15,
  kSelRect = 16,
  kSelEllipse = 17,
  kSelPolygonOld = 18,
  kSelEllipse2 = 19,
  kSelAll = 20,
  kSelFromLayerAlpha = 21,
  kSelFromLayerset = 22,
  kSelFromLayer = 23,
  kSelSplitLayer2 = 24,
  kSelExpand = 25,
  kSelContract = 26,
  kSelEllipseAA = 27,
  kSelPolygon = 28,
  kSelFreeTransform = 32,
  kSelFreeTransformEx = 33,
  kSelFromLayerset2 = 34,
  kSelFromLayerMask = 35,
};

// Codes of group 12 (pasted images).
enum TPasteCode : uint8_t {
  kPasteIntoLayerA = 0,
  kPasteNewLayerA = 1,
  kPasteOpenA = 2,
  kPasteIntoLayer = 3,
  kPasteNewLayer = 4,
  kPasteOpen = 5,
};

// Codes of group 13 (selection channels).
enum TChannelCode : uint8_t {
  kChanSeed = 0,
  kChanWand = 1,
  kChanSeedEx = 2,
  kChanWandEx = 3,
  kChanSeed2 = 4,
  kChanSeedEx2 = 5,
  kChanText = 16,
  kChanTextMask = 17,
  kChanColorRange = 32,
  kChanPaste = 33,
};

// Codes of group 14 (rulers).
enum TRulerCode : uint8_t {
  kRulerCreate = 0,
  kRulerDuplicate = 1,
  kRulerRemove = 2,
  kRulerMove = 3,
  kRulerActivate = 4,
  kRulerName = 5,
  kRulerDens = 6,
  kRulerVisible = 7,
  kRulerPaste = 8,
  kRulerCreateFast = 9,
  kRulerPersMove = 16,
  kRulerPersFloor = 17,
  kRulerPersRotate = 18,
  kRulerPersOption = 19,
  kRulerParallelEdit = 33,
  kRulerParallelOption = 34,
  kRulerRadiantMove = 35,
  kRulerRadiantOption = 36,
  kRulerParallelSnap = 37,
  kRulerCircleMove = 38,
  kRulerCircleEdit = 39,
  kRulerCircleOption = 40,
};

// The codes of the filter groups (TFilterCode) are in filters/FilterCodes.h, where the
// filter table reads them.

// The instructions of the oldest recordings (.wpe): 16-bit codes, not (group, code)
// pairs. 0-4 begin a stroke; the instruction is the stroke's draw mode.
enum TWpeInstruction : uint16_t {
  kWpeStrokePen = 0,
  kWpeStrokeWaterColor = 1,
  kWpeStrokeBlur = 2,
  kWpeStrokeErase = 3,
  kWpeStrokeBlur2 = 4,
  kWpeStrokeLast = kWpeStrokeBlur2,
  kWpeLayerAdd = 256,
  kWpeLayerDelete = 257,
  kWpeLayerCombine = 258,  // merge the visible layers
  kWpeLayerCopy = 259,
  kWpeLayerInsert = 260,
  kWpeLayerCombineLower = 261,
  kWpeLayerUndo = 272,
  kWpeLayerActivate = 273,
  kWpeLayerVisible = 274,
  kWpeLayerOpacity = 275,
  kWpeLayerMode = 276,
  kWpeLayerVisibleFlip = 277,
  kWpeLayerFlipV = 288,
  kWpeLayerFlipH = 289,
  kWpeLayerRotate180 = 290,
  kWpeLayerInvert = 291,
  kWpeLayerClear = 292,
  kWpeLayerFill = 293,
  kWpeLayerMove = 294,
  kWpeLayerRectCut = 295,
  kWpeLayerRectFill = 296,
  kWpeLayerPolyCut = 297,
  kWpeLayerPolyFill = 304,
  kWpeLayerLine = 305,
  kWpeEditNew = 512,
  kWpeEditColor = 513,
  kWpeEditResize = 514,
  kWpeEditResolution = 515,
  kWpeEditRotate90 = 516,
  kWpeEditRotate270 = 517,
  kWpeEditUndoDispose = 518,
  kWpeEditUndoDisposeIndex = 519,
  kWpeEditNew2 = 520,  // recorded by some releases; ends the playback
  kWpeEditFlipV = 528,
  kWpeEditFlipH = 529,
  kWpeEditRotate180 = 530,
  kWpeEditInvert = 531,
  // The lock words: a locked file holds the sixteen from kWpeLockFirst once each; a
  // stream from the network may hold any word up to kWpeLockLast.
  kWpeLockFirst = 768,
  kWpeLockFileLast = 783,
  kWpeLockLast = 895,
  kWpeEnd = 0xFFFF,
};

// A point packet's code is the count of points it holds, at most a buffer's.
constexpr uint8_t kPointsPerPacket = 16;
// The code of a stroke begin packet, and of a full point buffer.
constexpr uint8_t kStrokeBeginCode = 0, kFullPointsCode = kPointsPerPacket;
// A stroke begin with no record: the stroke draws on the active layer.
constexpr uint8_t kStrokeBeginActiveCode = 16;

}  // namespace zv
