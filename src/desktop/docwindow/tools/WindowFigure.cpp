// Figures painted with the brush: lines, curves, boxes, ellipses, polygons and
// polylines. The painter shapes a rubber-band outline over the view; the finished
// figure goes through the ordinary stroke road as unsmoothed samples at full pressure,
// so it is recorded, replayed and undone exactly like a hand-drawn stroke.
#include <QApplication>
#include <cmath>
#include <new>

#include "docwindow/DrawWindow.h"
#include "ui/ShownText.h"
#include "docwindow/tools/ToolGeometry.h"
#include "selection/elps.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

// Multi-click kinds add their vertices click by click.
bool isMultiClick(eDRAWMODE dm) {
  return dm == DRAWMODE_POLYGON || dm == DRAWMODE_POLYLINE || dm == DRAWMODE_CURVE;
}

// A closed kind gets its last side back to the start: drawLDown stores the answer in
// FIsClosedLine, while eventDrawExecute sets its own closed flag for painting.
bool isClosedKind(eDRAWMODE dm) {
  return dm == DRAWMODE_BOX || dm == DRAWMODE_POLYGON || dm == DRAWMODE_ELLIPSE;
}

QPoint roundedPoint(TPointF p) {
  return QPoint(int(std::floor(p.x + 0.5f)), int(std::floor(p.y + 0.5f)));
}

void showFigureFailure(bool outOfMemory) {
  ErrorMessageBox(outOfMemory ? trStd("There is not enough memory to execute this.")
                              : trStd("An exception occurred, so this could not be executed."));
}

// One table serves every figure kind; the handlers tell them apart at run time through
// currentDrawMode.
SEventProcs drawRecord() {
  SEventProcs r{};
  r.onLDown = &TDrawWindow::drawLDown;
  r.onLHold = &TDrawWindow::drawLHold;
  r.onLUp = &TDrawWindow::drawLUp;
  r.onLDblClk = &TDrawWindow::shapeDblClk;
  r.onRDown = &TDrawWindow::shapeRDown;
  r.onRHold = &TDrawWindow::shapeRHold;
  r.onRUp = &TDrawWindow::shapeRUp;
  r.onMouseMove = &TDrawWindow::drawMouseMove;
  r.onKeyDown = &TDrawWindow::shapeKeyDown;
  r.showProc = &TDrawWindow::drawShow;
  r.exeProc = &TDrawWindow::drawExe;
  r.forceEnd = &TDrawWindow::defaultForceEnd;
  return r;
}

const SEventProcs kDrawProcs = drawRecord();

}  // namespace

// The table is a constant of static lifetime, so callers may keep the pointer but do not own it.
const SEventProcs* figureToolProcs() {
  return &kDrawProcs;
}

// DRAWMODE_MAX_NUM doubles as "no figure tool": it is returned for another system mode and for a
// sub mode out of range. drawLDown stops on it, and eventDrawExecute falls to its default case and
// paints nothing.
eDRAWMODE TDrawWindow::currentDrawMode() const {
  const TToolSubKind k = GetToolSubMode();
  if (toolSubKindToSysMode(k) != SYSMODE_DRAW) return DRAWMODE_MAX_NUM;
  const int32_t sub = toolSubKindToSubMode(k);
  return sub >= 0 && sub < DRAWMODE_MAX_NUM ? eDRAWMODE(sub) : DRAWMODE_MAX_NUM;
}

// The two shortcut schemes swap Shift and Ctrl between this lock and the one in isCenterKey.
// Change both together, or one key would drive both locks.
bool TDrawWindow::isAspectKey(Qt::KeyboardModifiers Shift) const {
  return useOldShortCut ? bool(Shift & Qt::ControlModifier) : bool(Shift & Qt::ShiftModifier);
}

bool TDrawWindow::isCenterKey(Qt::KeyboardModifiers Shift) const {
  return useOldShortCut ? bool(Shift & Qt::ShiftModifier) : bool(Shift & Qt::ControlModifier);
}

// ---- grid snapping of tool points ----------------------------------------------------

void TDrawWindow::snapPointToGridF(TPointF& point, bool both, bool viewCoords) const {
  if (!FPaper || !canSnapGrid()) return;
  // Grid lines lie at paper positions, so a view point has to go to paper, snap there and come
  // back. The float result keeps its fraction; rounding is left to the caller.
  TPointF p = viewCoords ? FView.ViewPos2PaperPos(point, 0) : point;
  snapToGridF(p, both, gridSize, FPaper->PaperSize(), FView.GetZoomLevel());
  point = viewCoords ? FView.PaperPos2ViewPos(p, 0) : p;
}

void TDrawWindow::snapPointToGrid(QPoint& point, bool both, bool viewCoords) const {
  if (!FPaper || !canSnapGrid()) return;
  TPointF p{float(point.x()), float(point.y())};
  snapPointToGridF(p, both, viewCoords);
  // A view position of a grid line rounds to its pixel; a paper one truncates.
  point = viewCoords ? roundedPoint(p) : QPoint(int(std::trunc(p.x)), int(std::trunc(p.y)));
}

// An empty function means no snapping, as the corner helpers expect. The returned one captures
// this window, so it must not outlive it.
std::function<void(TPointF&)> TDrawWindow::gridSnapOfFills() const {
  if (!canSnapGrid()) return {};
  return [this](TPointF& q) { snapPointToGridF(q, true, false); };
}

// ---- positions -------------------------------------------------------------------------

TPointF TDrawWindow::viewToPaper(QPoint p) const {
  return FView.ViewPos2PaperPos(TPointF{float(p.x()), float(p.y())}, 0);
}

// A view pixel converted back to paper has lost its fraction: at 50 % zoom one view pixel spans
// two paper pixels. The exact position kept by calcBoxCorners is therefore used while the outline
// point is still the one it was stored for; a point changed since then is converted afresh. The
// index must be within FPosList.
TPointF TDrawWindow::shapePaperPos(size_t i) const {
  if (i < FShapeSeen.size() && i < FShapePaper.size() && FShapeSeen[i] == FPosList[i]) return FShapePaper[i];
  return viewToPaper(FPosList[i]);
}

// The same rule for the press: the stored paper position counts only while FFirstPos is still the
// point it was taken for.
TPointF TDrawWindow::firstPaperPos() const {
  return FFirstAnchored && FFirstSeen == FFirstPos ? FFirstPaper : viewToPaper(FFirstPos);
}

// ---- the outline -----------------------------------------------------------------------

void TDrawWindow::initShapePos(QPoint p) {
  FLastpos = p;
  // Two entries from the start: the fixed first point and the moving one behind it. Clearing the
  // stored paper positions keeps shapePaperPos from matching those of an earlier figure.
  FPosList.assign(2, p);
  FShapeSeen.clear();
  FShapePaper.clear();
  FShapeView = FView;
}

// Fills FPosList with the four corners in view pixels, in order around the box, and keeps the
// exact paper positions beside them. Grid snapping takes precedence; the ruler is asked only when
// the grid is off.
void TDrawWindow::calcBoxCorners(QPoint start, QPoint end, bool centre, bool aspect) {
  TPointF P = start == FFirstPos ? firstPaperPos() : viewToPaper(start);
  std::array<TPointF, 4> c = figureBoxCorners(P, viewToPaper(end), centre, aspect);
  if (canSnapGrid()) {
    TPointF a = c[0], b = c[2];
    snapPointToGridF(a, true, false);
    snapPointToGridF(b, true, false);
    // Only the two opposite corners are snapped; the other two are rebuilt from them, so the box
    // stays upright and its corners still run around the edge.
    c = {a, TPointF{b.x, a.y}, b, TPointF{a.x, b.y}};
  } else if (canSnapRuler()) {
    // A perspective ruler lays the box on its floor or wall; other rulers leave it.
    std::array<TPointF, 4> r = c;
    // r starts as a copy of the corners, so one that the ruler does not touch keeps its place
    // before the truncation.
    snapBox(c[0], c[2], r[0], r[1], r[2], r[3]);
    for (TPointF& q : r) q = {std::trunc(q.x), std::trunc(q.y)};
    c = r;
  }
  // The outline shows the corners; their paper positions are kept for the painting.
  FPosList.clear();
  for (const TPointF& q : c) FPosList.push_back(roundedPoint(FView.PaperPos2ViewPos(q, 0)));
  // Both lists share FPosList's indices, which shapePaperPos relies on; the copy must wait until
  // all four corners are in.
  FShapeSeen = FPosList;
  FShapePaper.assign(c.begin(), c.end());
  FShapeView = FView;
}

void TDrawWindow::calcEllipseOutline(QPoint start, QPoint end, bool centre, bool aspect) {
  FPosList.clear();
  // A short drag shows no outline yet.
  if (std::hypot(double(end.x() - start.x()), double(end.y() - start.y())) < 16) return;
  // The outline is worked out in paper space with the same calls as in eventDrawExecute, so
  // preview and painted ellipse agree. A drag of 12 by 9 pixels measures 15 and leaves the outline
  // empty, yet its release still goes on to the painting.
  TPointF P = firstPaperPos(), Q = viewToPaper(end);
  figureEllipseFrame(P, Q, centre, aspect, [this](TPointF& q) { snapPointToGridF(q, true, false); });
  tmpFPos = P;
  tmpFPos2 = Q;
  const std::array<TPointF, 3> e = ellipseThreePoints(P, Q);
  std::vector<TPointF> pts;
  int32_t n = 0;
  if (!calcEllipsePoints(pts, e[0], e[1], true, n, e[2])) return;
  // n, not the size of the vector, tells how many points are valid.
  for (int32_t i = 0; i < n; ++i) FPosList.push_back(roundedPoint(FView.PaperPos2ViewPos(pts[size_t(i)], 0)));
}

// The preview is computed in view pixels; eventDrawExecute computes the curve again from paper
// positions. The bend is a control point that the curve does not reach: ends (0,0) and (100,0)
// with bend (50,80) give the middle (50,40).
void TDrawWindow::calcCurvePoints(QPoint bend) {
  const auto f = [](QPoint q) { return TPointF{float(q.x()), float(q.y())}; };
  const std::vector<TPointF> pts = quadCurvePoints(f(curvePos0), f(curvePos1), f(bend));
  FPosList.clear();
  for (const TPointF& q : pts) FPosList.push_back(roundedPoint(q));
}

void TDrawWindow::addShapePoint(QPoint p) {
  const eDRAWMODE dm = currentDrawMode();
  // A curve takes one release to fix its end. A later release that arrives while it is already
  // bending ends the input instead of adding a point.
  if (dm == DRAWMODE_CURVE) {
    if (FIsCurveMode) {
      endShapeInput();
      return;
    }
    // The end of the curve; moving the pointer bends it from now on.
    curvePos1 = p;
    correctLinePos(curvePos0, curvePos1, FFigureShift);
    FPosList = {curvePos0, curvePos1, p};
    FIsCurveMode = true;
    return;
  }
  snapPointToGrid(p, true, true);
  // FFirstPos moves along to the newest vertex, so drawLUp can tell a release on the same spot and
  // add nothing for it.
  FFirstPos = FLastpos = p;
  if (FPosList.empty()) FPosList.push_back(p);
  // The last entry is the moving point: it becomes the vertex, and a copy is appended as the new
  // moving point. From [A, A], a release at B gives [A, B, B], and one at C gives [A, B, C, C].
  FPosList.back() = p;
  FPosList.push_back(p);
  tmpFPos = viewToPaper(p);
}

// ---- handlers -------------------------------------------------------------------------

void TDrawWindow::drawLDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos || !FPaper) return;
  dragMoveObjectExecute();
  FFigureShift = Shift;
  const eDRAWMODE dm = currentDrawMode();
  if (dm == DRAWMODE_MAX_NUM) return;
  // Must come before the multi-select return below, which would swallow this press. The painting
  // also has to precede endShapeInput, since the curve case paints only while stMultiSelect is
  // set.
  if (dm == DRAWMODE_CURVE && FIsCurveMode) {
    // This press fixes the bend and paints the curve.
    eventDrawExecute(FFirstPos, *pos, dm, true);
    FIsCurveMode = false;
    endShapeInput();
    return;
  }
  if (inMultiSelect()) return;  // the vertices come with the releases
  QPoint p = *pos;
  if (canSnapGrid()) {
    // FFirstPos keeps the raw press while the outline starts from the snapped p. The box and
    // ellipse snap their corners later, after the square and centre locks.
    FFirstPos = p;
    snapPointToGrid(p, true, true);
  } else if (canSnapRuler()) {
    FFirstPos = p;
    initRulerSnap();
  }
  initShapePos(p);
  FIsCurveMode = false;
  // From here the later presses of a multi-click figure return early above, and its outline
  // survives the releases.
  if (isMultiClick(dm)) setState(stMultiSelect, true);
  FIsClosedLine = isClosedKind(dm);
  setState(stShowGlyph, true);
  setState(stFirst, false);
  if (dm == DRAWMODE_CURVE) curvePos0 = p;
  tmpFPos = viewToPaper(p);
}

void TDrawWindow::drawLHold(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos || !FPaper || *pos == FLastpos || !hasState(stShowGlyph)) return;
  trackMouse(Shift, pos);
  FFigureShift = Shift;
  const eDRAWMODE dm = currentDrawMode();
  // Taken before the list changes, so the repaint at the end also covers the old outline and
  // leaves no trace of it.
  const QRect old = QPolygon(QList<QPoint>(FPosList.begin(), FPosList.end())).boundingRect();
  // Only an ellipse may go on with an empty list, because calcEllipseOutline empties it while the
  // drag is short.
  if (FPosList.empty() && dm != DRAWMODE_ELLIPSE) return;
  const bool centre = isCenterKey(Shift), aspect = isAspectKey(Shift);
  if (inMultiSelect()) {
    if (dm == DRAWMODE_CURVE && FIsCurveMode) {
      calcCurvePoints(*pos);
    } else {
      // The moving point, held to 15-degree steps around the last fixed vertex.
      QPoint p = *pos;
      // A curve turns about its start. For the others the last entry is the moving point, so the
      // last fixed vertex is the one before it; a list with a single entry uses that one.
      const QPoint from = dm == DRAWMODE_CURVE ? FPosList.front() : FPosList[FPosList.size() < 2 ? 0 : FPosList.size() - 2];
      correctLinePos(from, p, Shift);
      if (FPosList.size() < 2) FPosList.push_back(p);
      FPosList.back() = p;
    }
  } else if (dm == DRAWMODE_BOX) {
    calcBoxCorners(FFirstPos, *pos, centre, aspect);
  } else if (dm == DRAWMODE_ELLIPSE) {
    calcEllipseOutline(FFirstPos, *pos, centre, aspect);
  } else if (dm == DRAWMODE_LINE) {
    QPoint p = *pos;
    correctLinePos(FPosList.front(), p, Shift);
    FPosList.resize(2);
    FPosList[1] = p;
  }
  tmpFPos2 = viewToPaper(*pos);
  setState(stShowGlyph, true);
  FLastpos = *pos;
  setState(stDirty, true);
  QRect now = old;
  if (!FPosList.empty()) now |= QPolygon(QList<QPoint>(FPosList.begin(), FPosList.end())).boundingRect();
  update(now.adjusted(-2, -2, 2, 2));
  startAutoScroll();
}

void TDrawWindow::drawMouseMove(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  // Between the clicks of a multi-click figure no button is held, so plain moves have to drive the
  // outline as a drag would.
  if (inMultiSelect())
    drawLHold(Shift, pos);
  else
    trackMouse(Shift, pos);
}

void TDrawWindow::drawLUp(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  FDragging = false;
  if (!pos || !FPaper) return;
  FFigureShift = Shift;
  const eDRAWMODE dm = currentDrawMode();
  if (!inMultiSelect()) {
    // A single figure ends with its release.
    if (*pos != FLastpos) drawLHold(Shift, pos);
    // An ignored figure is not painted but is still cleaned up below. The list may be cleared only
    // after the painting, which reads the box corners and the line's start from it.
    if (!hasState(stIgnore)) eventDrawExecute(FFirstPos, *pos, dm, true);
    setState(stShowGlyph, false);
    setState(stDirty, false);
    FPosList.clear();
    update();
  } else if (*pos != FFirstPos) {
    addShapePoint(*pos);
    setState(stDirty, true);
    update();
  } else if (dm == DRAWMODE_CURVE && !FIsCurveMode) {
    // A curve needs a start and an end apart.
    endShapeInput();
  }
  setSnapEnd();
}

void TDrawWindow::drawShow() {
  update();
}

bool TDrawWindow::drawExe() {
  return eventDrawExecute(FFirstPos, FLastpos, currentDrawMode(), true);
}

// ---- painting -------------------------------------------------------------------------

bool TDrawWindow::eventDrawExecute(QPoint p0, QPoint p1, eDRAWMODE dm, bool) {
  if (!FPaper) return false;
  std::vector<TPointF> pts;
  bool closed = false;
  const bool centre = isCenterKey(FFigureShift), aspect = isAspectKey(FFigureShift);
  // With snapping the moving point is not a vertex: the last fixed one ends the figure.
  const bool dropMoving = canSnap();
  const auto vertices = [&]() {
    // The last entry is the moving point and is left out here. v repeats the vertices as view
    // pixels, so that the test for a doubled last vertex compares whole numbers: with [A, B, C, C]
    // and p1 on C, pts ends as A, B, C.
    const size_t fixed = FPosList.empty() ? 0 : FPosList.size() - 1;
    std::vector<QPoint> v(FPosList.begin(), FPosList.begin() + std::ptrdiff_t(fixed));
    for (size_t i = 0; i < fixed; ++i) pts.push_back(shapePaperPos(i));
    if (!dropMoving) {
      v.push_back(p1);
      pts.push_back(viewToPaper(p1));
    }
    // A closing click on the last vertex gives no second copy of it.
    if (v.size() >= 2 && v[v.size() - 1] == v[v.size() - 2]) pts.pop_back();
  };
  switch (dm) {
    case DRAWMODE_BOX:
      // A click without a drag made no box.
      if (FPosList.size() == 4)
        for (size_t i = 0; i < 4; ++i) pts.push_back(shapePaperPos(i));
      closed = true;
      break;
    case DRAWMODE_POLYGON:
      vertices();
      closed = true;
      break;
    case DRAWMODE_POLYLINE:
      vertices();
      break;
    case DRAWMODE_ELLIPSE: {
      if (p0 == p1) break;
      // The frame is computed anew from the press and the release, with the modifiers last stored
      // in FFigureShift, rather than read back from the rounded outline.
      TPointF P = p0 == FFirstPos ? firstPaperPos() : viewToPaper(p0), Q = viewToPaper(p1);
      figureEllipseFrame(P, Q, centre, aspect, [this](TPointF& q) { snapPointToGridF(q, true, false); });
      const std::array<TPointF, 3> e = ellipseThreePoints(P, Q);
      int32_t n = 0;
      std::vector<TPointF> outline;
      if (calcEllipsePoints(outline, e[0], e[1], true, n, e[2])) pts.assign(outline.begin(), outline.begin() + n);
      closed = pts.size() > 2;
      break;
    }
    case DRAWMODE_LINE: {
      if (FPosList.empty()) break;
      // p1 is the raw pointer position, so the angle lock of the preview has to be applied again.
      // A line that ends on its own start is dropped.
      correctLinePos(FPosList.front(), p1, FFigureShift);
      if (p1 == FPosList.front()) break;
      pts = {shapePaperPos(0), viewToPaper(p1)};
      break;
    }
    case DRAWMODE_CURVE:
      if (!inMultiSelect()) break;
      // The points go to paper before the subdivision, so its 0.25 tolerance counts in paper
      // pixels and the painted curve's smoothness does not depend on the zoom.
      pts = quadCurvePoints(viewToPaper(curvePos0), viewToPaper(curvePos1), viewToPaper(p1));
      setState(stMultiSelect, false);
      break;
    default:
      break;
  }
  return paintFigure(std::move(pts), closed);
}

// Plays the points as one brush stroke: a begin packet, a stroking packet for each further point,
// then an end packet that repeats the last point. The pen, keys and paper are switched to raw
// figure mode around it and set back afterwards.
bool TDrawWindow::paintFigure(std::vector<TPointF> pts, bool closed) {
  if (pts.size() < 2 || !FPaper) return false;
  // The first point is repeated to draw the closing side: a box of four corners is painted with
  // five points. An outline that already returns to its start gets no second copy.
  if (closed && !(pts.back() == pts.front())) pts.push_back(pts.front());
  TStroke& s = FPen;
  // Saved before anything changes, since the code after the try block puts these values back.
  const bool ifSize = s.PenIfSize(), ifTrans = s.PenIfTrans();
  const Qt::KeyboardModifiers shift = FPacketShift;
  const bool space = FSpaceDown;
  bool ok = false;
  FPaper->SetInterpolateMode(simRaw);
  s.setRawPointMode(true);
  s.setDrawShapeMode(true);
  try {
    s.SetPenIfSize(false);
    s.SetPenIfTrans(false);
    // The oldest live manager smooths and eases by pressure on its own: a figure goes
    // through it raw and linear.
    FPaper->beginOlderFigure();
    // The keys that picked the figure's shape call up no other tool now.
    FPacketShift = Qt::NoModifier;
    FSpaceDown = false;
    for (size_t i = 0; i < pts.size(); ++i) {
      TStrokePacket p{uint8_t(i == 0 ? siBeginStroke : siStroking), pts[i].x, pts[i].y, 1.0f, 1.0f};
      doPaint(p, s, false, false);
    }
    TStrokePacket e{uint8_t(siEndStroke), pts.back().x, pts.back().y, 1.0f, 1.0f};
    // Read before chkStrokeEnd finishes the stroke; it tells whether the packets above really
    // started one.
    ok = isStrokingNow();
    chkStrokeEnd(e, s, false, true, false);
  } catch (const std::bad_alloc&) {
    showFigureFailure(true);
    ok = false;
  } catch (...) {
    showFigureFailure(false);
    ok = false;
  }
  // Reached after success and after a caught exception alike, because both handlers fall through.
  // A return inside the try block would skip this and leave the pen in figure mode.
  FPacketShift = shift;
  FSpaceDown = space;
  s.SetPenIfSize(ifSize);
  s.SetPenIfTrans(ifTrans);
  FPaper->endOlderFigure();
  s.setRawPointMode(false);
  s.setDrawShapeMode(false);
  // The earlier interpolation mode is not saved, so simBSpline is set here whatever it was before.
  FPaper->SetInterpolateMode(simBSpline);
  if (ok) setModified(true);
  return ok;
}

// ---- filled figures -------------------------------------------------------------------

bool TDrawWindow::fillRectangleFigure(TPointF p0, TPointF p1) {
  TFlowImage* flow = FPaper->FlowImage();
  const int32_t idx = FPaper->ActiveLayer();
  if (FPaper->EditMode() == emLayerImage) return FPaper->eventFillRect(flow, idx, p0, p1, true, true);
  // Filling applies to the layer's image or its mask; any other edit mode changes nothing and
  // returns false.
  if (FPaper->EditMode() != emLayerMask) return false;
  FPen.SetMaskFGValue(255);
  return FPaper->eventMaskFillRect(flow, idx, p0, p1, 255, true);
}

bool TDrawWindow::fillEllipseFigure(TPointF p0, TPointF p1) {
  TFlowImage* flow = FPaper->FlowImage();
  const int32_t idx = FPaper->ActiveLayer();
  if (FPaper->EditMode() == emLayerImage)
    return FPaper->eventFillEllipse(flow, idx, 1, p0, p1, fillFigureAntiAlias, true, true);
  if (FPaper->EditMode() != emLayerMask) return false;
  // The foreground mask value is set before the fill, as for the rectangle; this call has no
  // argument for the value, while the rectangle passes 255 itself.
  FPen.SetMaskFGValue(255);
  return FPaper->eventMaskFillEllipse(flow, idx, 1, p0, p1, fillFigureAntiAlias, true, true);
}

// pts must hold at least n points. The same split between image and mask applies as for the other
// two figures, and marking the document modified is left to the caller.
bool TDrawWindow::fillPolygonFigure(const TPointF* pts, int32_t n) {
  TFlowImage* flow = FPaper->FlowImage();
  const int32_t idx = FPaper->ActiveLayer();
  if (FPaper->EditMode() == emLayerImage)
    return FPaper->eventFillPolygon(flow, idx, pts, n, fillFigureAntiAlias, true, true);
  if (FPaper->EditMode() != emLayerMask) return false;
  FPen.SetMaskFGValue(255);
  return FPaper->eventMaskFillPolygon(flow, idx, pts, n, fillFigureAntiAlias, true, true);
}

}  // namespace zv
