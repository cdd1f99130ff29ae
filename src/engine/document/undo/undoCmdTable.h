// The undo command table: every undo record names the edit it undoes, and the
// table gives each command the kind of data its record holds and what the
// caller must refresh after the record is undone or redone.
#pragma once
#include <cstdint>

namespace zv {

// What an undo record holds. A record's unit restores it; the kind says which record a
// push of a layer's pixels makes, which records need their layer and which skip the cut.
enum udDataType : uint8_t {
  uddtNothing = 0,  // dropped by undo and redo
  uddtImage,        // pixel blocks of a layer image and its reduced levels
  uddtImageMask,    // blocks of a layer mask and its reduced levels
  uddtAlpha,        // the alpha bytes of a box of the layer image
  uddtCmd,          // a reversible pixel command, applied again to undo it
  uddtValue,        // one attribute of a layer or of the paper
  uddtComplex,      // a change of the layer structure
  uddtMask,         // a change of the selection-mask list
  uddtRuler,        // a change of the ruler list
};

// Update flags: member n is bit n.
using udUpdateType = uint16_t;
enum : udUpdateType {
  udutAll = 0x0001,            // the layer's whole content changed
  udutCanvas = 0x0002,         // the canvas as a whole changed
  udutRepos = 0x0004,          // with udutCanvas: lay the view out again
  udutActSize = 0x0008,        // update rectangle = the active layer's image
  udutHeavy = 0x0010,          // counts against the undo limit without holding an image
  udutPtr = 0x0020,            // the data pointer is a plain block the record frees
  udutLayer = 0x0040,          // refresh the layer list view
  udutMask = 0x0080,           // selection masks changed; rectangle not shifted
  udutAnts = 0x0100,
  udutRuler = 0x0200,          // rulers changed
  udutLayerMask = 0x0400,      // rectangle in layer-mask coordinates
  udutNoActiveLayer = 0x0800,
  udutNoRefreshFlow = 0x1000,
  udutChgLayerView = 0x2000,
  udutNoChgView = 0x4000,
};

enum udCmdName : uint8_t {
  udcnNothing = 0,
  udcnImageBox = 1,
  udcnImageAll = 2,
  udcnImageStroke = 3,
  udcnImageFont = 4,
  udcnImagePaste = 5,
  udcnImageFilter = 6,
  udcnImageMaskBox = 7,
  udcnImageMaskStroke = 8,
  udcnCmdFlipLR = 9,
  udcnCmdFlipTB = 10,
  udcnCmdNot = 11,
  udcnCmdRot180 = 12,
  udcnCmdNotAlpha = 13,
  udcnCmdVisFlipLR = 14,
  udcnCmdVisFlipTB = 15,
  udcnCmdVisNot = 16,
  udcnCmdVisRot180 = 17,
  udcnCmdVisFlipLRWithRuler = 18,
  udcnCmdVisFlipTBWithRuler = 19,
  udcnCmdVisRot180WithRuler = 20,
  udcnCmdFlipLRAll = 21,
  udcnCmdFlipTBAll = 22,
  udcnCmdRot180All = 23,
  udcnAlphaFill = 24,
  udcnValuePaperColor = 25,
  udcnValueLayerTrans = 26,
  udcnValueLayerGroupTrans = 27,
  udcnValueLayerDither = 28,
  udcnValueLayerMode = 29,
  udcnValueLayerVisible = 30,
  udcnValueLayerPos = 31,
  udcnValueLayerSelectPos = 32,
  udcnValueLayerName = 33,
  udcnValueLayerMaskProtected = 34,
  udcnValueLayerRasterizeText = 35,
  udcnValueLayerProperties = 36,
  udcnValueLayerLinkMask = 37,
  udcnValueLayerClipping = 38,
  udcnComplexLayerBindClippingGroup = 39,
  udcnComplexLayerReleaseClippingGroup = 40,
  udcnComplexBindClippingGroupEx = 41,
  udcnComplexTransformLayer = 42,
  udcnMaskTransform = 43,
  udcnComplexAddLayer = 44,
  udcnComplexDelLayer = 45,
  udcnComplexDupLayer = 46,
  udcnComplexPasteLayer = 47,
  udcnComplexPasteTextLayer = 48,
  udcnComplexMoveLayer = 49,
  udcnComplexBindLayer = 50,
  udcnComplexBindAllLayers = 51,
  udcnComplexMoveLayerPos = 52,
  udcnComplexMoveLayerSelectPos = 53,
  udcnComplexMoveLayersPos = 54,
  udcnComplexMoveLayersSelectPos = 55,
  udcnComplexMoveLayersSelectArea = 56,
  udcnComplexReplaceLayer = 57,
  udcnComplexSplitWithMask = 58,
  udcnComplexLayerGroup = 59,
  udcnComplexDelLayerGroup = 60,
  udcnComplexBindLayerGroup = 61,
  udcnComplexDelGroupLayers = 62,
  udcnComplexMoveLayerGroup = 63,
  udcnComplexMoveLayerGroupPos = 64,
  udcnComplexMoveLayerGroupSelPos = 65,
  udcnComplexRasterizeTextLayer = 66,
  udcnComplexCutOutsideLayer = 67,
  udcnComplexClearWithMask = 68,
  udcnComplexProperties = 69,
  udcnComplexAddLayerset = 70,
  udcnComplexInsertLayerset = 71,
  udcnComplexDuplicateLayerset = 72,
  udcnComplexDeleteLayerset = 73,
  udcnComplexMergeLayerset = 74,
  udcnComplexCutOutsideLayerset = 75,
  udcnComplexAddLayersetFromSelectedLayers = 76,
  udcnComplexAddLayerMask = 77,
  udcnComplexAddLayerMaskFromSelection = 78,
  udcnComplexDeleteLayerMask = 79,
  udcnComplexMergeLayerMask = 80,
  udcnComplexMoveLayerMask = 81,
  udcnComplexParallelMoveLayerMask = 82,
  udcnComplexSwitchLayerMaskEnabled = 83,
  udcnComplexLinkLayer = 84,
  udcnComplexMoveLayerLinkPos = 85,
  udcnComplexMoveLayerLinkSelPos = 86,
  udcnComplexAddTextLayer = 87,
  udcnComplexEditTextLayer = 88,
  udcnComplexMoveTextLayer = 89,
  udcnComplexInsertLayers = 90,
  udcnComplexDeleteLayers = 91,
  udcnComplexDuplicateLayers = 92,
  udcnComplexPasteLayers = 93,
  udcnComplexOpacity = 94,
  udcnComplexMaskprotect = 95,
  udcnComplexLockLayers = 96,
  udcnComplexClippingLayers = 97,
  udcnComplexLinkLayers = 98,
  udcnComplexMoveSelectedLayers = 99,
  udcnComplexMoveSelectedLayersMask = 100,
  udcnComplexMoveSelectedLayersSelectedArea = 101,
  udcnComplexFlipSelectedLayersHorizontally = 102,
  udcnComplexFlipSelectedLayersVertically = 103,
  udcnComplexRotateSelectedLayers90 = 104,
  udcnComplexRotateSelectedLayers180 = 105,
  udcnComplexRotateSelectedLayers270 = 106,
  udcnComplexVisible = 107,
  udcnComplexVisOnlyLayer = 108,
  udcnComplexVisAllLayer = 109,
  udcnComplexVisFlipLayer = 110,
  udcnComplexVisLayerGroup = 111,
  udcnComplexRot90All = 112,
  udcnComplexRot90AllWithRuler = 113,
  udcnComplexRot90AllWithAll = 114,
  udcnComplexResize = 115,
  udcnComplexReso = 116,
  udcnComplexCrop = 117,
  udcnMaskInsert = 118,
  udcnMaskInsert2 = 119,
  udcnMaskPaste = 120,
  udcnMaskRemove = 121,
  udcnMaskReplace = 122,
  udcnMaskActivate = 123,
  udcnMaskMove = 124,
  udcnMaskInvert = 125,
  udcnMaskMovePos = 126,
  udcnMaskState = 127,
  udcnMaskBind = 128,
  udcnMaskName = 129,
  udcnRulerInsert = 130,
  udcnRulerDuplicate = 131,
  udcnRulerRemove = 132,
  udcnRulerMove = 133,
  udcnRulerActivate = 134,
  udcnRulerName = 135,
  udcnRulerOption = 136,
  udcnRulerDens = 137,
  udcnRulerVisible = 138,
  udcnRulerPersEdit = 139,
  udcnRulerParallelEdit = 140,
  udcnRulerRadiantEdit = 141,
  udcnRulerCircleEdit = 142,
};

constexpr int kUndoCommandCount = 143;

struct SUndoCmdEntry {
  udCmdName cmd;
  udDataType dataType;
  udUpdateType flags;
};

// The entry of a command; null for a value outside the table.
const SUndoCmdEntry* undoCmdEntry(int cmd);
// The data kind of a command (uddtNothing outside the table).
udDataType undoDataType(int cmd);
// The update flags of a command (none outside the table).
udUpdateType undoUpdateType(int cmd);

}  // namespace zv
