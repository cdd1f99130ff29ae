// The undo command table against its rows written out independently as plain
// numbers: value, data kind ordinal, flag word.
#include <gtest/gtest.h>

#include "document/undo/undoCmdTable.h"

namespace zvt_document_undo_cmd_table_test {

namespace {

struct Row {
  int cmd;
  int dataType;
  unsigned flags;
};

const Row kExpected[] = {
    {0, 1, 0x0000},  // udcnNothing
    {1, 1, 0x0000},  // udcnImageBox
    {2, 1, 0x0000},  // udcnImageAll
    {3, 1, 0x0000},  // udcnImageStroke
    {4, 1, 0x0000},  // udcnImageFont
    {5, 1, 0x0000},  // udcnImagePaste
    {6, 1, 0x0000},  // udcnImageFilter
    {7, 2, 0x0400},  // udcnImageMaskBox
    {8, 2, 0x0400},  // udcnImageMaskStroke
    {9, 4, 0x0000},  // udcnCmdFlipLR
    {10, 4, 0x0000},  // udcnCmdFlipTB
    {11, 4, 0x0000},  // udcnCmdNot
    {12, 4, 0x0000},  // udcnCmdRot180
    {13, 4, 0x0000},  // udcnCmdNotAlpha
    {14, 4, 0x0001},  // udcnCmdVisFlipLR
    {15, 4, 0x0001},  // udcnCmdVisFlipTB
    {16, 4, 0x0001},  // udcnCmdVisNot
    {17, 4, 0x0001},  // udcnCmdVisRot180
    {18, 4, 0x0201},  // udcnCmdVisFlipLRWithRuler
    {19, 4, 0x0201},  // udcnCmdVisFlipTBWithRuler
    {20, 4, 0x0201},  // udcnCmdVisRot180WithRuler
    {21, 4, 0x0301},  // udcnCmdFlipLRAll
    {22, 4, 0x0301},  // udcnCmdFlipTBAll
    {23, 4, 0x0301},  // udcnCmdRot180All
    {24, 3, 0x0030},  // udcnAlphaFill
    {25, 5, 0x0001},  // udcnValuePaperColor
    {26, 5, 0x3001},  // udcnValueLayerTrans
    {27, 5, 0x1001},  // udcnValueLayerGroupTrans
    {28, 5, 0x3001},  // udcnValueLayerDither
    {29, 5, 0x3001},  // udcnValueLayerMode
    {30, 5, 0x3801},  // udcnValueLayerVisible
    {31, 5, 0x0001},  // udcnValueLayerPos
    {32, 5, 0x01C0},  // udcnValueLayerSelectPos
    {33, 5, 0x4040},  // udcnValueLayerName
    {34, 5, 0x0040},  // udcnValueLayerMaskProtected
    {35, 5, 0x0040},  // udcnValueLayerRasterizeText
    {36, 5, 0x0060},  // udcnValueLayerProperties
    {37, 5, 0x4040},  // udcnValueLayerLinkMask
    {38, 5, 0x2001},  // udcnValueLayerClipping
    {39, 6, 0x0011},  // udcnComplexLayerBindClippingGroup
    {40, 6, 0x0021},  // udcnComplexLayerReleaseClippingGroup
    {41, 6, 0x0011},  // udcnComplexBindClippingGroupEx
    {42, 6, 0x2181},  // udcnComplexTransformLayer
    {43, 7, 0x0180},  // udcnMaskTransform
    {44, 6, 0x0011},  // udcnComplexAddLayer
    {45, 6, 0x0011},  // udcnComplexDelLayer
    {46, 6, 0x0011},  // udcnComplexDupLayer
    {47, 6, 0x0011},  // udcnComplexPasteLayer
    {48, 6, 0x0011},  // udcnComplexPasteTextLayer
    {49, 6, 0x0001},  // udcnComplexMoveLayer
    {50, 6, 0x0019},  // udcnComplexBindLayer
    {51, 6, 0x0011},  // udcnComplexBindAllLayers
    {52, 6, 0x0013},  // udcnComplexMoveLayerPos
    {53, 6, 0x0193},  // udcnComplexMoveLayerSelectPos
    {54, 6, 0x0011},  // udcnComplexMoveLayersPos
    {55, 6, 0x0191},  // udcnComplexMoveLayersSelectPos
    {56, 6, 0x0191},  // udcnComplexMoveLayersSelectArea
    {57, 6, 0x0011},  // udcnComplexReplaceLayer
    {58, 6, 0x0031},  // udcnComplexSplitWithMask
    {59, 6, 0x0051},  // udcnComplexLayerGroup
    {60, 6, 0x0031},  // udcnComplexDelLayerGroup
    {61, 6, 0x0013},  // udcnComplexBindLayerGroup
    {62, 6, 0x0011},  // udcnComplexDelGroupLayers
    {63, 6, 0x0041},  // udcnComplexMoveLayerGroup
    {64, 6, 0x0013},  // udcnComplexMoveLayerGroupPos
    {65, 6, 0x0193},  // udcnComplexMoveLayerGroupSelPos
    {66, 6, 0x0013},  // udcnComplexRasterizeTextLayer
    {67, 6, 0x0041},  // udcnComplexCutOutsideLayer
    {68, 6, 0x0051},  // udcnComplexClearWithMask
    {69, 6, 0x0041},  // udcnComplexProperties
    {70, 6, 0x0011},  // udcnComplexAddLayerset
    {71, 6, 0x0011},  // udcnComplexInsertLayerset
    {72, 6, 0x0011},  // udcnComplexDuplicateLayerset
    {73, 6, 0x0011},  // udcnComplexDeleteLayerset
    {74, 6, 0x0019},  // udcnComplexMergeLayerset
    {75, 6, 0x0041},  // udcnComplexCutOutsideLayerset
    {76, 6, 0x0011},  // udcnComplexAddLayersetFromSelectedLayers
    {77, 6, 0x0041},  // udcnComplexAddLayerMask
    {78, 6, 0x01C1},  // udcnComplexAddLayerMaskFromSelection
    {79, 6, 0x0041},  // udcnComplexDeleteLayerMask
    {80, 6, 0x0041},  // udcnComplexMergeLayerMask
    {81, 6, 0x0041},  // udcnComplexMoveLayerMask
    {82, 6, 0x0041},  // udcnComplexParallelMoveLayerMask
    {83, 6, 0x0041},  // udcnComplexSwitchLayerMaskEnabled
    {84, 6, 0x4040},  // udcnComplexLinkLayer
    {85, 6, 0x0013},  // udcnComplexMoveLayerLinkPos
    {86, 6, 0x0193},  // udcnComplexMoveLayerLinkSelPos
    {87, 6, 0x0002},  // udcnComplexAddTextLayer
    {88, 6, 0x0002},  // udcnComplexEditTextLayer
    {89, 6, 0x0002},  // udcnComplexMoveTextLayer
    {90, 6, 0x0001},  // udcnComplexInsertLayers
    {91, 6, 0x0011},  // udcnComplexDeleteLayers
    {92, 6, 0x0011},  // udcnComplexDuplicateLayers
    {93, 6, 0x0011},  // udcnComplexPasteLayers
    {94, 6, 0x3001},  // udcnComplexOpacity
    {95, 6, 0x0040},  // udcnComplexMaskprotect
    {96, 6, 0x0040},  // udcnComplexLockLayers
    {97, 6, 0x2001},  // udcnComplexClippingLayers
    {98, 6, 0x4040},  // udcnComplexLinkLayers
    {99, 6, 0x0011},  // udcnComplexMoveSelectedLayers
    {100, 6, 0x0191},  // udcnComplexMoveSelectedLayersMask
    {101, 6, 0x0191},  // udcnComplexMoveSelectedLayersSelectedArea
    {102, 6, 0x0191},  // udcnComplexFlipSelectedLayersHorizontally
    {103, 6, 0x0191},  // udcnComplexFlipSelectedLayersVertically
    {104, 6, 0x0191},  // udcnComplexRotateSelectedLayers90
    {105, 6, 0x0191},  // udcnComplexRotateSelectedLayers180
    {106, 6, 0x0191},  // udcnComplexRotateSelectedLayers270
    {107, 6, 0x0021},  // udcnComplexVisible
    {108, 6, 0x0021},  // udcnComplexVisOnlyLayer
    {109, 6, 0x0021},  // udcnComplexVisAllLayer
    {110, 6, 0x0021},  // udcnComplexVisFlipLayer
    {111, 6, 0x1821},  // udcnComplexVisLayerGroup
    {112, 6, 0x0207},  // udcnComplexRot90All
    {113, 6, 0x0007},  // udcnComplexRot90AllWithRuler
    {114, 6, 0x0107},  // udcnComplexRot90AllWithAll
    {115, 6, 0x0017},  // udcnComplexResize
    {116, 6, 0x0017},  // udcnComplexReso
    {117, 6, 0x0017},  // udcnComplexCrop
    {118, 7, 0x0190},  // udcnMaskInsert
    {119, 7, 0x0190},  // udcnMaskInsert2
    {120, 7, 0x0190},  // udcnMaskPaste
    {121, 7, 0x0190},  // udcnMaskRemove
    {122, 7, 0x0190},  // udcnMaskReplace
    {123, 7, 0x0180},  // udcnMaskActivate
    {124, 7, 0x0180},  // udcnMaskMove
    {125, 7, 0x0180},  // udcnMaskInvert
    {126, 7, 0x0180},  // udcnMaskMovePos
    {127, 7, 0x0080},  // udcnMaskState
    {128, 7, 0x0190},  // udcnMaskBind
    {129, 7, 0x4000},  // udcnMaskName
    {130, 8, 0x0200},  // udcnRulerInsert
    {131, 8, 0x0200},  // udcnRulerDuplicate
    {132, 8, 0x0200},  // udcnRulerRemove
    {133, 8, 0x0200},  // udcnRulerMove
    {134, 8, 0x0202},  // udcnRulerActivate
    {135, 8, 0x0200},  // udcnRulerName
    {136, 8, 0x0202},  // udcnRulerOption
    {137, 8, 0x0202},  // udcnRulerDens
    {138, 8, 0x0202},  // udcnRulerVisible
    {139, 8, 0x0202},  // udcnRulerPersEdit
    {140, 8, 0x0202},  // udcnRulerParallelEdit
    {141, 8, 0x0202},  // udcnRulerRadiantEdit
    {142, 8, 0x0202},  // udcnRulerCircleEdit
};

TEST(UndoCmdTable, EveryRowHasItsKindAndFlags) {
  ASSERT_EQ(std::size(kExpected), size_t(zv::kUndoCommandCount));
  for (const Row& r : kExpected) {
    SCOPED_TRACE(r.cmd);
    const zv::SUndoCmdEntry* e = zv::undoCmdEntry(r.cmd);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(int(e->cmd), r.cmd);
    EXPECT_EQ(int(e->dataType), r.dataType);
    EXPECT_EQ(unsigned(e->flags), r.flags);
    EXPECT_EQ(int(zv::undoDataType(r.cmd)), r.dataType);
    EXPECT_EQ(unsigned(zv::undoUpdateType(r.cmd)), r.flags);
  }
}

TEST(UndoCmdTable, ValuesOutsideTheTableHaveNoEntry) {
  for (int v : {-1, 143, 255, 100000}) {
    EXPECT_EQ(zv::undoCmdEntry(v), nullptr);
    EXPECT_EQ(zv::undoDataType(v), zv::uddtNothing);
    EXPECT_EQ(zv::undoUpdateType(v), 0);
  }
}

TEST(UndoCmdTable, RowsThatCallersRelyOn) {
  // Nothing is built and restored like an image box.
  EXPECT_EQ(zv::undoDataType(zv::udcnNothing), zv::uddtImage);
  // A released clipping group frees its block but does not count against the limit.
  EXPECT_TRUE(zv::undoUpdateType(40) & zv::udutPtr);
  EXPECT_FALSE(zv::undoUpdateType(40) & zv::udutHeavy);
  EXPECT_TRUE(zv::undoUpdateType(39) & zv::udutHeavy);
  EXPECT_TRUE(zv::undoUpdateType(41) & zv::udutHeavy);
  // Layer-mask image records never count against the limit.
  for (int c : {7, 8}) {
    EXPECT_EQ(zv::undoDataType(c), zv::uddtImageMask);
    EXPECT_FALSE(zv::undoUpdateType(c) & zv::udutHeavy);
  }
}

}  // namespace

}  // namespace zvt_document_undo_cmd_table_test
