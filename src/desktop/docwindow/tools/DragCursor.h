// The drag tools' grid snap and cursor: moves go in whole paper pixels, and the cursor
// says where nothing can be moved.
#pragma once
#include <QPoint>
#include <cstdint>

#include "pixels/exUtils.h"

namespace zv {

class TDrawWindow;

// Cursor numbers of the drag tools (the "not available" one is the window's
// kCursorNoTool).
constexpr int32_t kCursorMove = 26, kCursorMoveSelectArea = 55;

// A view position snapped to the whole-pixel grid of an integer zoom (4-pixel steps at
// 400 %); left false also steps one cell and a pixel back.
QPoint calcViewBound(const TDrawWindow& w, QPoint pos, bool left);

// The layer-move tools' cursor over a view position: kCursorNoTool where nothing can
// move (locked layers, or a selection without an image), kCursorMoveSelectArea over
// selected pixels that will move, else kCursorMove.
int32_t dragCursor(const TDrawWindow& w, QPoint pos);

// The crop tool's paper box between two paper points (square with aspect, the larger
// side winning), floored, clipped to the paper unless free; false for an empty box.
bool cropBoxOf(TPointF a, TPointF b, bool aspect, bool free, sSize paper, sBox& box);

// The move tools' press with the profile's click-select: the topmost layer showing a
// pixel under the press becomes active (committing a pending move first); false when no
// layer shows one there, so the press moves nothing.
bool clickSelectLayer(TDrawWindow& w, QPoint pos);

// A layer move that takes the selection along: begin remembers where the selection is
// (nothing without one); show puts it at the pending offset (unrecorded). Committing or
// cancelling the layer move ends it.
void beginMaskFollow(TDrawWindow& w);
void showMaskFollow(TDrawWindow& w, int32_t ex, int32_t ey);

}  // namespace zv
