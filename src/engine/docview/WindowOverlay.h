// What the document window draws over the composed view before it reaches the
// screen: the marching ants of the selection, the paper grid and the active ruler's
// guide lines; and the grid's stroke snapping, which must follow the lines the grid
// drawing shows. All engine-side, so the tests check them without a display.
#pragma once
#include <cstdint>
#include <vector>

#include "docview/ViewGeometry.h"
#include "pixels/channel.h"
#include "pixels/exUtils.h"

namespace zv {

class TPaper;

// ---- marching ants ------------------------------------------------------------------

// The selection's boundary as one byte per viewport pixel, kept between animation steps
// so that a step only redraws it.
class TAntsMap {
 public:
  static constexpr uint32_t kLight = 0xFFFFFF, kDark = 0x000000;

  // Recomputes the boundary over a view box (the whole viewport when null) from a
  // level-0 selection mask the paper's size (null or hidden: no boundary at all).
  void UpdateAnts(const TViewGeometry& v, const TChannel* mask, const sBox* viewBox);
  // Scrolling by (sx, sy) view pixels moves the stored boundary with the paper; the
  // uncovered strips (at most two boxes, empty ones with zero size) must be recomputed.
  void ShiftAnts(int32_t sx, int32_t sy, sBox& strip1, sBox& strip2);
  // The boundary of the box onto the screen image in diagonal stripes four pixels wide.
  void DrawAnts(TMTC& screen, const sBox& box) const;
  void advance() { FAntsOffset = (FAntsOffset + 1) & 7; }
  int32_t offset() const { return FAntsOffset; }
  bool at(int32_t x, int32_t y) const;
  bool empty() const { return FCount == 0; }
  void clear();

 private:
  sSize FSize{0, 0};
  std::vector<uint8_t> FAnts;
  int32_t FAntsOffset = 0;
  int64_t FCount = 0;
};

// The active selection of the paper at level 0 into `out` (paper sized); false when
// the paper has no visible selection.
bool copyVisibleSelection(TPaper& paper, TChannel& out);

// ---- grid ---------------------------------------------------------------------------

// Every (n + 1)-th line is drawn so that lines stay at least 4 view pixels apart.
int32_t gridSkipCount(int32_t spacing, double zoom);

// Integer segment test, touching and collinear cases included.
bool isCrossLineSegment(TPoint a1, TPoint a2, TPoint b1, TPoint b2);
// The segment crosses one of the rectangle's four edges.
bool isDrawableGridLine(const sRect& r, TPoint p1, TPoint p2);

struct SGridDrawn {
  int32_t croppingX = 0, croppingY = 0;  // the skip counts of the last drawing
  int32_t lines = 0;
};

// The grid lines that meet the view box, into the screen image. gridColor: colour in
// the low 24 bits, line weight in the top byte.
SGridDrawn drawGrid(TMTC& screen, const TViewGeometry& v, const sBox& viewBox, sSize gridSize,
                    uint32_t gridColor);

// A freehand stroke that follows one grid line: the first movement past a dead zone of
// 24 squared view pixels picks a horizontal or vertical line nearest to the start.
class TGridStrokeSnap {
 public:
  // False drops the sample; otherwise paperPos is the snapped position (level 0).
  bool snap(TPointF& paperPos, TPoint viewPos, bool strokeOpen, const TViewGeometry& v, sSize gridSize,
            int32_t croppingX, int32_t croppingY);
  void end() { FIsSnapping = false; }
  bool isSnapping() const { return FIsSnapping; }
  // Horizontal when the drag lies less than 45 degrees off the paper's x axis.
  static bool isHorizontalDrag(TPoint from, TPoint to, const TViewGeometry& v);

 private:
  bool FIsSnapping = false;
  bool FDecided = false;
  int32_t FSnapX = -1, FSnapY = -1;
  TPoint FFirstPos{0, 0};
  TPointF FSnapBeginPos{0, 0};
};

// ---- rulers -------------------------------------------------------------------------

// The active ruler's guide lines in view pixels into a transparent image of the screen
// image's size; false when no visible ruler is active. isEditing: a ruler being dragged
// shows its editing copy; showHandles: the perspective and circle rulers show the
// handles the ruler tool drags.
bool makeRulerImage(TMTC& rulerImage, const TPaper& paper, const TViewGeometry& v, bool isEditing = false,
                    bool showHandles = false);
// The ruler image over the screen image in the box, weighted by the ruler's density.
void mixRulerImage(TMTC& screen, const TMTC& rulerImage, const sBox& box, uint8_t dens);

// Handle positions between the paper and the view (image level 0). A perspective
// ruler's and a circle ruler's handles are hit and drawn in view pixels: the stored or
// editing copy goes into the view copy. The perspective handles that hang on others
// (the guide lines' turning points, the eye level's, the horizon and ground handles)
// are placed in view pixels and come back from there into the stored copy.
class TPerspectiveData;
class TCircleRulerData;
void setPersViewPos(TPerspectiveData& r, const TViewGeometry& v, bool isEditing);
void setPersRelativePos(TPerspectiveData& r, const TViewGeometry& v);
void setCircleRulerViewPos(TCircleRulerData& r, const TViewGeometry& v, bool isEditing);

}  // namespace zv
