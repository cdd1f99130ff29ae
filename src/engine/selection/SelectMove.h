// The splitter of a selected-area move: it holds the selection as it was when the move
// began, the copy flag and the summed offset, and composes a layer image with its
// selected part moved (cut from its place, or copied).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace zv {

class TChannel;
class CBlockVCH;

// What a selected-area move carries of a layer.
enum eMoveTarget : uint8_t { mtLayerImage = 0, mtLayerMask = 1, mtBoth = 2 };

// A layer at one reduced level as the display compositing of a move sees it. The document
// fills it from its layer (this folder sits below the document's layers): the image and
// where its pixel (0, 0) lies, its routines and opacity, its enabled layer mask and the
// screen tone's weight.
struct SMoveLayerSource {
  CBlockVMTC* image = nullptr;  // the layer's image at the level, or a text layer's text image
  TPoint imageOrigin{0, 0};     // image pixel = level paper point + this
  bool isText = false;          // the text is shown where it is; only its layer mask moves
  uint8_t opacity = 255;
  fptrPixelPut4core blt = nullptr, mix = nullptr;
  CBlockVCH* mask = nullptr;  // the enabled layer mask at the level, or none
  TPoint maskOrigin{0, 0};
  uint8_t maskDefault = 255;
  std::function<uint8_t(int32_t, int32_t)> tone;  // tone value at a level point, when the tone effect is on
};

class TSelectMove {
 public:
  TSelectMove() : TSelectMove(0xC0000u) {}
  explicit TSelectMove(uint32_t ALayerBindVersion);
  ~TSelectMove();
  // The selection (kept by reference; its view position is noted now), the paper size
  // and whether the source keeps its pixels.
  void setParam(const CMaskData* AMask, sSize APaperSize, bool ACopy);
  void moveOffset(int32_t dx, int32_t dy) {
    FMoveOffsetX = dx;
    FMoveOffsetY = dy;
  }
  // A finished drag: its offset joins the sum and the running one starts again.
  void addOffset(int32_t dx, int32_t dy) {
    FSumOffsetX += dx;
    FSumOffsetY += dy;
    FMoveOffsetX = FMoveOffsetY = 0;
  }
  // Where the selection stood when the move began (selection point = paper point + this).
  TPoint startViewPos() const { return FSrcSelectPos; }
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

  // ---- display while the user drags, at reduced level AImageIndex ----
  // Draws the paper box (level coordinates) into ADstImage at ADstPos as if the selected
  // part of the layer (its image, its layer mask or both) were lifted out and put down at
  // the summed and running offset: a plain copy at full opacity (a text layer at its
  // own). False when nothing could be drawn.
  bool CopyMoveImage(TMTC& ADstImage, const SMoveLayerSource& ASrcLayer, TPoint ADstPos,
                     const sBox& APaperBox, int32_t AImageIndex, eMoveTarget ATarget);
  // The same with a given source image (its pixel (0, 0) at the box ASrcBox's corner),
  // which is shown unmoved; only the layer mask moves.
  bool CopyMoveImage(TMTC& ADstImage, const SMoveLayerSource& ASrcLayer, const TMTC& ASrcImage,
                     const sBox& ASrcBox, TPoint ADstPos, const sBox& APaperBox, int32_t AImageIndex,
                     eMoveTarget ATarget);
  // The composed colour of one level point.
  uint32_t GetColor(const SMoveLayerSource& ASrcLayer, int32_t AX, int32_t AY, int32_t AImageIndex) const;

  // ---- level coordinates (divisions truncate toward zero) ----
  sRect firstRectAt(int32_t k) const;
  TPoint selectOriginAt(int32_t k) const;
  TPoint totalOffsetAt(int32_t k) const;

  bool FCopySrc = false;
  int32_t FSumOffsetX = 0, FSumOffsetY = 0;
  int32_t FMoveOffsetX = 0, FMoveOffsetY = 0;  // the running drag
  sRect FEnbRect{0, 0, 0, 0};

 private:
  // The band pipeline behind the three: the layer's own image (lifted and moved), a given
  // source image or a text layer's text (shown unmoved); the layer mask moves in each.
  bool compose(TMTC& dst, const SMoveLayerSource& L, const TMTC* srcImg, const sBox* srcBox, TPoint dstPos,
               const sBox& box, int32_t k, eMoveTarget target, int routine);
  uint32_t selAt(int32_t k, int64_t x, int64_t y) const;  // level point of the paper
  // One moved pixel laid over what stays: the colour composited by its coverage s and its
  // own alpha; the mask value mixed by s.
  static void pasteMovedImage(sBGRA& d, uint32_t c, uint32_t s);
  static uint32_t pasteMovedMask(uint32_t d, uint32_t v, uint32_t s);
  bool ensureBands();

  uint32_t FVersion;
  std::unique_ptr<TMTC> FTmpImage;     // scratch band, paper width x 128 rows
  std::unique_ptr<TChannel> FTmpMask;  // scratch band, paper width x 128 rows
  const CMaskData* FSrcSelect = nullptr;
  TPoint FSrcSelectPos{0, 0};
  sSize FPaperSize{0, 0};
};

}  // namespace zv
