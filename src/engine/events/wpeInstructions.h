// The instruction words of the oldest recordings (.wpe), one row a word in code order:
// the word, how long its operands are and the category a played instruction is listed
// and counted under. The packet's load check and save, the network reader and the
// statistics read their answers from these rows; the player keeps its play functions
// in a table of its own (playback/wpePlayer.cpp), row for row with this one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "events/packetCodes.h"
#include "filters/StatCodes.h"

namespace zv {

// An instruction's operand bytes: `bytes` of them, and when `countAt` is not negative,
// `each` more for every item that the W count at operand offset countAt (inside the
// first `bytes`) names.
struct SWpeOperands {
  uint8_t bytes;
  int8_t countAt;
  uint8_t each;

  // The length of operands that start at op, avail bytes of them in reach; -2 while
  // the count is not.
  constexpr int64_t length(const uint8_t* op, int64_t avail) const {
    if (countAt < 0) return bytes;
    if (countAt + 2 > avail) return -2;
    return bytes + int64_t(each) * int64_t(op[countAt] | (op[countAt + 1] << 8));
  }
};

constexpr SWpeOperands wpeFixed(uint8_t bytes) {
  return {bytes, -1, 0};
}
constexpr SWpeOperands wpeCounted(uint8_t bytes, int8_t countAt, uint8_t each) {
  return {bytes, countAt, each};
}

struct SWpeInstruction {
  uint16_t code;
  SWpeOperands operands;
  TStatCode eventCode;
};

// The pen settings block (17 bytes) and the first point (6) stand before a stroke's
// count; the line's block is followed by its draw mode and two end points.
inline constexpr SWpeInstruction kWpeInstructions[] = {
    // Freehand strokes; the word is the draw mode. n further points of 6 bytes.
    {kWpeStrokePen, wpeCounted(25, 23, 6), ecLayer_Draw_Stroke},
    {kWpeStrokeWaterColor, wpeCounted(25, 23, 6), ecLayer_Draw_Stroke},
    {kWpeStrokeBlur, wpeCounted(25, 23, 6), ecLayer_Draw_Stroke},
    {kWpeStrokeErase, wpeCounted(25, 23, 6), ecLayer_Draw_Stroke},
    {kWpeStrokeBlur2, wpeCounted(25, 23, 6), ecLayer_Draw_Stroke},
    // The layer list.
    {kWpeLayerAdd, wpeFixed(1), ecLayer_Create_New},
    {kWpeLayerDelete, wpeFixed(1), ecLayer_Delete},
    {kWpeLayerCombine, wpeFixed(0), ecLayer_Merge_Visible},
    {kWpeLayerCopy, wpeFixed(1), ecLayer_Create_Duplicate},
    {kWpeLayerInsert, wpeFixed(2), ecLayer_Property_Order},
    {kWpeLayerCombineLower, wpeFixed(1), ecLayer_Merge_Down},
    // A layer's state.
    {kWpeLayerUndo, wpeFixed(1), ecEvent_Undo},
    {kWpeLayerActivate, wpeFixed(1), ecLayer_Property_Activate},
    {kWpeLayerVisible, wpeFixed(2), ecLayer_Property_Visibility},
    {kWpeLayerOpacity, wpeFixed(2), ecLayer_Property_Blend_Opacity},
    {kWpeLayerMode, wpeFixed(2), ecLayer_Property_Blend_Mode},
    {kWpeLayerVisibleFlip, wpeFixed(1), ecLayer_Property_Visibility},
    // A layer's pixels.
    {kWpeLayerFlipV, wpeFixed(1), ecLayer_Transform_Flip_Vertical_Layer},
    {kWpeLayerFlipH, wpeFixed(1), ecLayer_Transform_Flip_Horizontal_Layer},
    {kWpeLayerRotate180, wpeFixed(1), ecLayer_Transform_Rotate_180_Layer},
    {kWpeLayerInvert, wpeFixed(1), ecLayer_Adjustment_Invert_Layer},
    {kWpeLayerClear, wpeFixed(1), ecLayer_Erase_Clear},
    {kWpeLayerFill, wpeFixed(4), ecLayer_Fill_Color},
    {kWpeLayerMove, wpeFixed(5), ecLayer_Property_Offset},
    {kWpeLayerRectCut, wpeFixed(9), ecLayer_Figure_Rectangle},
    {kWpeLayerRectFill, wpeFixed(12), ecLayer_Figure_Rectangle},
    // Polygons: layer (and colour), then n points of 4 bytes.
    {kWpeLayerPolyCut, wpeCounted(3, 1, 4), ecLayer_Figure_Polygon},
    {kWpeLayerPolyFill, wpeCounted(6, 4, 4), ecLayer_Figure_Polygon},
    {kWpeLayerLine, wpeFixed(27), ecLayer_Draw_Stroke},
    // The canvas.
    {kWpeEditNew, wpeFixed(4), ecImage_Create_New},
    {kWpeEditColor, wpeFixed(3), ecImage_Property_Color},
    {kWpeEditResize, wpeFixed(5), ecImage_Property_Size},
    {kWpeEditResolution, wpeFixed(4), ecImage_Transform_Scale},
    {kWpeEditRotate90, wpeFixed(0), ecImage_Transform_Rotate_90},
    {kWpeEditRotate270, wpeFixed(0), ecImage_Transform_Rotate_270},
    {kWpeEditUndoDispose, wpeFixed(0), ecNop},
    {kWpeEditUndoDisposeIndex, wpeFixed(1), ecNop},
    {kWpeEditNew2, wpeFixed(4), ecImage_Create_New},
    {kWpeEditFlipV, wpeFixed(0), ecVisibleLayer_Transform_Flip_Vertical},
    {kWpeEditFlipH, wpeFixed(0), ecVisibleLayer_Transform_Flip_Horizontal},
    {kWpeEditRotate180, wpeFixed(0), ecVisibleLayer_Transform_Rotate_180},
    {kWpeEditInvert, wpeFixed(0), ecVisibleLayer_Adjustment_Invert},
    {kWpeEnd, wpeFixed(0), ecEvent_End},
};

static_assert(std::adjacent_find(std::begin(kWpeInstructions), std::end(kWpeInstructions),
                                 [](const SWpeInstruction& a, const SWpeInstruction& b) {
                                   return a.code >= b.code;
                                 }) == std::end(kWpeInstructions),
              "the instruction table is in code order, each word once");
// Lock words have no operands and stand in front of an instruction; they are no row.
static_assert(std::none_of(std::begin(kWpeInstructions), std::end(kWpeInstructions),
                           [](const SWpeInstruction& r) {
                             return r.code >= kWpeLockFirst && r.code <= kWpeLockLast;
                           }),
              "no instruction among the lock words");

// The row of an instruction word: its place in kWpeInstructions, -1 for a word the
// format lacks.
constexpr int32_t wpeInstructionIndex(uint16_t code) {
  const SWpeInstruction* end = std::end(kWpeInstructions);
  const SWpeInstruction* it =
      std::lower_bound(std::begin(kWpeInstructions), end, code,
                       [](const SWpeInstruction& r, uint16_t c) { return r.code < c; });
  return it != end && it->code == code ? int32_t(it - std::begin(kWpeInstructions)) : -1;
}

// The operand bytes of an instruction whose operands start at `op` (counts read from
// there); -1 for a code the format lacks, -2 while a count is not yet in reach.
int64_t wpeOperandBytes(uint16_t code, const uint8_t* op, int64_t avail);

}  // namespace zv
