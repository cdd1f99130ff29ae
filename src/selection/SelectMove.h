// The splitter of a selected-area move: it holds the selection as it was when the move
// began, the copy flag and the summed offset, and composes a layer image with its
// selected part moved (cut from its place, or copied).
#pragma once
#include <cstdint>

#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace zv {

class TChannel;
class CBlockVCH;

// What a selected-area move carries of a layer.
enum eMoveTarget : uint8_t { mtLayerImage = 0, mtLayerMask = 1, mtBoth = 2 };

class TSelectMove {
 public:
  explicit TSelectMove(uint32_t ALayerBindVersion) : FVersion(ALayerBindVersion) {}
  // The selection (kept by reference; its view position is noted now), the paper size
  // and whether the source keeps its pixels.
  void setParam(const CMaskData* AMask, sSize APaperSize, bool ACopy);
  void moveOffset(int32_t dx, int32_t dy) { FOffset = {dx, dy}; }
  // A finished drag: its offset joins the sum and the running one starts again.
  void addOffset(int32_t dx, int32_t dy) {
    FSumOffsetX += dx;
    FSumOffsetY += dy;
    FOffset = {0, 0};
  }
  // Where the selection stood when the move began (selection point = paper point + this).
  TPoint startViewPos() const { return FViewPos; }
  // Writes into dst (whose pixel (0, 0) is paper point AOrigin) the box (dst coordinates)
  // of the source image (paper point + ASrcViewPos = image pixel) with its selected part
  // moved by the summed offset. Only level 0 is composed.
  bool CopyMoveImage(TMTC& dst, CBlockVMTC& ASrc, TPoint ASrcViewPos, int32_t ALevel, TPoint AOrigin,
                     const sBox& ABox) const;
  // The same for a layer mask (mask point = paper point + AMaskViewPos; ADefault outside
  // the mask): the selected part is cleared unless copying, the moved part laid over it
  // weighted by the selection.
  bool CopyMoveMask(TChannel& dst, CBlockVCH& AMask, TPoint AMaskViewPos, uint8_t ADefault, TPoint AOrigin,
                    const sBox& ABox) const;
  // The selection's value at a paper point as it was when the move began (0 outside).
  uint32_t selectedAt(int32_t x, int32_t y) const;

  bool FCopySrc = false;
  int32_t FSumOffsetX = 0, FSumOffsetY = 0;
  TPoint FOffset{0, 0};
  sRect FEnbRect{0, 0, 0, 0};

 private:
  uint32_t FVersion;
  const CMaskData* FMask = nullptr;
  TPoint FViewPos{0, 0};
  sSize FPaperSize{0, 0};
};

}  // namespace zv
