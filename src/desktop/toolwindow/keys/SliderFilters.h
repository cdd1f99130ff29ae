// The curved sliders of the tool window and the cursor tables by tool. A filter turns an
// edit's linear position (0..1) into the thumb's place (in-filter) and back (out-filter):
// the zoom slider puts 100 % at its middle and gives small zooms as much room as large
// ones; the nib radius slider gives small radii more room.
#pragma once
#include <array>
#include <cstdint>

#include "brush/ToolModes.h"

namespace zv {

float clampSliderPosition(float p);
// The curved sliders' one family: a factor between a and b (1 at the middle of the
// travel) from the thumb's place p in 0..1, and back.
float SliderCurveIn(float p, float a, float b);
float SliderCurveOut(float q, float a, float b);

// Zoom and transform scale: p reads as a factor from 1/32 to 32.
float dispScaleInFilter(float p);
float dispScaleOutFilter(float q);
// The zoom out-filter when it snaps: the nearer zoom step (ties to the larger). The
// steps are the window's on the scale 36000 = 100 %.
float dispScaleSnap(float p);
// The view rotation's out-filter when it snaps: twenty-fourths of the travel.
float dispRotSnap(float q);
// Whether the zoom and rotation sliders snap: Shift inverted by the profile's setting.
inline bool sliderSnaps(bool shiftDown, bool forceDispParam) {
  return shiftDown != forceDispParam;
}
// Nib radius: p reads as a radius from 0.1 to 500 pixels.
float nibRadiusInFilter(float p);
float nibRadiusOutFilter(float q);
// Image nib scale: p reads as a factor between valueMin / 100 and valueMax / 100.
float nibShapeScaleInFilter(float p, float valueMin, float valueMax);
float nibShapeScaleOutFilter(float q, float valueMin, float valueMax);

// Cursor numbers of the screen's cursor list.
enum : uint16_t {
  CR_SELECT = 5, CR_PENCIL = 12, CR_ERASER = 13, CR_BRUSH = 14, CR_AIRBRUSH = 15, CR_BLUR = 16, CR_FINGERTIP = 17,
  CR_SPREAD = 18, CR_BURN = 19, CR_DODGE = 20, CR_BUCKET = 21, CR_MAGICWAND = 22, CR_MOVE = 26, CR_TEXT = 27,
  CR_SPUIT = 28, CR_GRABBER = 31, CR_ZOOMIN = 32, CR_ZOOMOUT = 33, CR_DETAIL = 34, CR_USERFILE = 38,
  CR_DEFAULT = 54
};

struct SCursorTables {
  std::array<uint16_t, kPaintModeCount> BrushCursors{};
  std::array<uint16_t, kToolSubKindCount> ToolCursors{};
};
// drawToolCursor / otherToolCursor: 1 the precise set; userCursorFile: a cursor file
// for painting exists (used only when the painting set is not the precise one).
SCursorTables makeCursorTables(int32_t drawToolCursor, int32_t otherToolCursor, bool userCursorFile);

}  // namespace zv
