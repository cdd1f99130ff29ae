// The arithmetic of the canvas tools, without a window: the corners that the filled
// and selected rectangles and ellipses pass to their commands, the square lock, the
// canvas-size anchor, the numbering of captions of windows on one document and the
// pen-size drag of the grabber.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pixels/exUtils.h"

namespace zv {

// p1 moves so the box from p0 is square, the larger side winning (a zero
// difference counts as positive).
void constrainSquare(TPointF p0, TPointF& p1);

// A filled rectangle from the press p0 and the release p1 (layer positions): p0 is
// taken to a whole pixel away from p1 (ceil when larger, trunc otherwise), p1 to the
// nearest; aspect makes it square, centre mirrors p1 about the press; the larger x
// and y then drop by one, so a and b are inclusive pixels.
// snap, when given, moves both corners onto the grid after the square and centre locks
// (the rectangle truncated first, so it snaps whole pixels).
void fillRectCorners(TPointF p0, TPointF p1, bool aspect, bool centre, TPointF& a, TPointF& b,
                     const std::function<void(TPointF&)>& snap = {});
// A filled ellipse: both rounded, square and centre as for the rectangle, then the
// larger x and both y values drop by one.
void fillEllipseCorners(TPointF p0, TPointF p1, bool aspect, bool centre, TPointF& a, TPointF& b,
                        const std::function<void(TPointF&)>& snap = {});
// A selected rectangle: corners as for the fill (snap, when given, moves both onto the
// grid), inclusive at once, then the square lock and the centre start
// (s = s0 - (e - s0) - 1). False when the corners share a column or a row, so the box
// selects nothing.
bool selectRectCorners(TPointF s, TPointF e, bool aspect, bool centre, TPointF& a, TPointF& b,
                       const std::function<void(TPointF&)>& snap = {});
// A selected ellipse: the corners of the filled one (both rounded, square, centre
// s = s0 - (e - s0), snapped when snap is given; the larger x and both y values drop by one).
void selectEllipseCorners(TPointF s, TPointF e, bool aspect, bool centre, TPointF& a, TPointF& b,
                          const std::function<void(TPointF&)>& snap = {});

// ---- figures painted through the stroke ----
// The nearest line of a grid of spacing s over an extent of size to c (ties to the
// lower line); lines lie at 0, s, 2s, ... up to one beyond the extent.
int32_t nearestGridLine(float c, int32_t s, int32_t size);
// A tool point onto the paper grid (paper positions, zoom 1.0 = 100 %). With both, each
// axis snaps to its nearest line when within its tolerance, max(min(grid / 4, 5), 5 / zoom);
// without, only the axis nearer to its line snaps, whatever the distance.
void snapToGridF(TPointF& p, bool both, sSize grid, sSize paper, double zoom);
// The four corners of a figure box from the press P and the release Q (paper): the press
// a whole pixel away from the release, the release rounded (ties to even); aspect makes
// it square (the larger side wins), centre makes the press its middle.
std::array<TPointF, 4> figureBoxCorners(TPointF P, TPointF Q, bool centre, bool aspect);
// The frame of a figure ellipse: Q square to P (aspect), P mirrored about the press
// (centre); snap, when given, moves both. The ellipse's three points follow.
void figureEllipseFrame(TPointF& P, TPointF& Q, bool centre, bool aspect,
                        const std::function<void(TPointF&)>& snap = {});
// Left middle, right middle and top middle of the box spanned by P and Q.
std::array<TPointF, 3> ellipseThreePoints(TPointF P, TPointF Q);
// The quadratic curve from c1 (t = 0) to c0 (t = 1) bent toward bend,
// c0 t^2 + bend 2t(1 - t) + c1 (1 - t)^2, subdivided where the curve leaves the chord's
// middle by 0.25 or more (intervals down to 1/256).
std::vector<TPointF> quadCurvePoints(TPointF c0, TPointF c1, TPointF bend);

// The canvas-size dialog's anchor (0..8 in rows from the top left) as the paper's
// anchor type (pgtTL, pgtL, pgtBL, pgtT, pgtC, pgtB, pgtTR, pgtR, pgtBR = 0..8).
int32_t anchorToPgType(int32_t anchor);

// The captions of the windows on one document: index 0 is the window whose caption
// is made; modified[i] tells whether window i's paper is modified (all show the same
// paper, but each window keeps its own flag). With one window: c plus " *" when
// modified; with more: this window "c[ *] (1)", the others "c[ *] (2)", "(3)", ...
std::vector<std::string> numberedCaptions(const std::string& c, const std::vector<bool>& modified);

// The brush radius after a horizontal drag of dx view pixels at zoom z (1.0 = 100 %):
// trunc(dx * 100 / z) / (max - min) + the radius at the press; the press radius
// when that step is 0.
float penSizeDragRadius(int32_t dx, double zoom, float orgRadius, float radiusMax, float radiusMin);

}  // namespace zv
