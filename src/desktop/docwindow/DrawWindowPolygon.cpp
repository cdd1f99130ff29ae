// Multi-click figures: the polygon fill and the polygon selection. The first press
// starts the figure, every release away from the last vertex adds one, and the moving
// point follows the pointer between the clicks. A double click or Space ends the figure
// as one fill or selection command; Escape drops it and a right press takes back the
// last vertex. The shared right-button and key handlers of the figure tools live here too.
#include <QGuiApplication>
#include <QPolygon>
#include <cmath>

#include "docwindow/DrawWindow.h"
#include "docwindow/tools/DragCursor.h"

namespace zv {

namespace {

QRect boundsOf(const std::vector<QPoint>& pts) {
  return QPolygon(QList<QPoint>(pts.begin(), pts.end())).boundingRect().adjusted(-2, -2, 2, 2);
}

// p1 held to a multiple of 15 degrees around p0 (the aspect key of the figures).
QPoint constrainTo15Degrees(QPoint p0, QPoint p1) {
  const float dx = float(p1.x() - p0.x()), dy = float(p1.y() - p0.y());
  float x = float(p1.x()), y = float(p1.y());
  if (dx != 0 || dy != 0) {
    double angle = std::atan2(dy, dx);
    if (angle < 0) angle += 2 * M_PI;
    const double step = M_PI / 12;
    const int k = int((angle + step / 2) / step);
    const double len = std::sqrt(double(dx) * dx + double(dy) * dy);
    x = float(p0.x() + std::cos(k * step) * len);
    y = float(p0.y() + std::sin(k * step) * len);
  }
  return QPoint(int(x + 0.01f), int(y + 0.01f));
}

// Whether two views put the paper at the same view pixels.
bool sameMapping(const TViewGeometry& a, const TViewGeometry& b) {
  for (const TPointF q : {TPointF{0, 0}, TPointF{1024, 0}, TPointF{0, 1024}}) {
    const TPointF u = a.PaperPos2ViewPos(q, 0), v = b.PaperPos2ViewPos(q, 0);
    if (std::fabs(u.x - v.x) > 1e-3f || std::fabs(u.y - v.y) > 1e-3f) return false;
  }
  return true;
}

QPoint roundedView(const TViewGeometry& v, TPointF paper) {
  const TPointF q = v.PaperPos2ViewPos(paper, 0);
  return QPoint(int(std::lround(q.x)), int(std::lround(q.y)));
}

}  // namespace

// Called before any handler reads or writes the figure's points: a view change since
// they were taken moves them to where their paper positions now show.
void TDrawWindow::syncShapeView() {
  if (!FPaper) return;
  if (!hasState(stShowGlyph) && !inMultiSelect()) {
    FShapeView = FFirstView = FView;
    FShapeSeen.clear();
    FShapePaper.clear();
    FFirstAnchored = false;
    return;
  }
  if (!sameMapping(FShapeView, FView)) {
    std::vector<TPointF> paper(FPosList.size());
    for (size_t i = 0; i < FPosList.size(); ++i) {
      const QPoint& q = FPosList[i];
      paper[i] = i < FShapeSeen.size() && FShapeSeen[i] == q
                     ? FShapePaper[i]
                     : FShapeView.ViewPos2PaperPos(TPointF{float(q.x()), float(q.y())}, 0);
      FPosList[i] = roundedView(FView, paper[i]);
    }
    FShapePaper = std::move(paper);
    FShapeSeen = FPosList;
    FShapeView = FView;
    update();
  }
  // A view tool on the middle button measures its drag from the press; the last vertex
  // follows once it is done.
  if (hasState(stMBtn) || sameMapping(FFirstView, FView)) return;
  if (!FFirstAnchored || FFirstSeen != FFirstPos)
    FFirstPaper = FFirstView.ViewPos2PaperPos(TPointF{float(FFirstPos.x()), float(FFirstPos.y())}, 0);
  FFirstPos = FFirstSeen = roundedView(FView, FFirstPaper);
  FFirstAnchored = true;
  FFirstView = FView;
}

TPointF TDrawWindow::shapeLayerPos(size_t i) const {
  const QPoint q = FPosList[i];
  if (i >= FShapeSeen.size() || FShapeSeen[i] != q) return viewToLayer(q);
  float x = FShapePaper[i].x, y = FShapePaper[i].y;
  FPaper->PaperPosToLayerPos(FPaper->ActiveLayer(), x, y);
  return {x, y};
}

TPointF TDrawWindow::firstLayerPos() const {
  if (!FFirstAnchored || FFirstSeen != FFirstPos) return viewToLayer(FFirstPos);
  float x = FFirstPaper.x, y = FFirstPaper.y;
  FPaper->PaperPosToLayerPos(FPaper->ActiveLayer(), x, y);
  return {x, y};
}

bool TDrawWindow::correctLinePos(QPoint p0, QPoint& p1, Qt::KeyboardModifiers Shift) const {
  // With ruler snapping the ruler alone decides where the point goes.
  if (canSnapRuler()) {
    TPoint a{p0.x(), p0.y()}, b{p1.x(), p1.y()};
    const bool snapped = const_cast<TDrawWindow*>(this)->snapPaint(a, b, 1.0f, false, true);
    p1 = QPoint(b.x, b.y);
    return snapped;
  }
  // The grid comes first; the angle steps still hold the snapped point's direction.
  snapPointToGrid(p1, true, true);
  const bool aspect = isAspectKey(Shift);
  if (aspect) p1 = constrainTo15Degrees(p0, p1);
  return aspect;
}

void TDrawWindow::polygonLDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  // Vertices come with the releases; a press inside the figure adds nothing.
  if (!pos || !FPaper || inMultiSelect()) return;
  dragMoveObjectExecute();
  FShapeAddType = TPaper::maskAddTypeFromKeys(FPaper->hasActiveMaskImage(), Shift & Qt::ShiftModifier,
                                              Shift & Qt::AltModifier, Shift & Qt::ControlModifier,
                                              useOldShortCut);
  // The first vertex and the moving point.
  QPoint first = *pos;
  snapPointToGrid(first, true, true);
  FPosList.assign(2, first);
  FIsClosedLine = true;
  FFirstPos = FLastpos = *pos;
  setState(stMultiSelect, true);
  setState(stShowGlyph, true);
  setState(stFirst, false);
}

void TDrawWindow::polygonHold(Qt::KeyboardModifiers Shift, QPoint pos) {
  if (!inMultiSelect() || FPosList.size() < 2 || pos == FLastpos) return;
  const QRect old = boundsOf(FPosList);
  FLastpos = pos;
  correctLinePos(FPosList[FPosList.size() - 2], pos, Shift);
  FPosList.back() = pos;
  update(old | boundsOf(FPosList));
}

void TDrawWindow::polygonLUp(const QPoint* pos) {
  if (!pos || !inMultiSelect() || *pos == FFirstPos) return;
  // The moving point becomes a vertex at the release and a new one follows the pointer.
  QPoint p = *pos;
  snapPointToGrid(p, true, true);
  FPosList.back() = p;
  FPosList.push_back(p);
  FFirstPos = FLastpos = p;
  setState(stDirty, true);
  update(boundsOf(FPosList));
}

bool TDrawWindow::polygonExecute(QPoint pos) {
  if (!FPaper || FPosList.size() < 2) return false;
  std::vector<QPoint> pts = FPosList;
  // With snapping the figure ends at its last vertex, not where the pointer is.
  if (canSnap())
    pts.pop_back();
  else
    pts.back() = pos;
  const auto repeatsLast = [&pts] { return pts.size() >= 2 && pts[pts.size() - 1] == pts[pts.size() - 2]; };
  // A closing click on the last vertex adds no second copy of it. Elsewhere a selection
  // ends on the pointer's whole view pixel of the zoomed paper.
  if (repeatsLast()) {
    pts.pop_back();
  } else if (!canSnap() && GetToolSubMode() == tskSelectPolygon) {
    pts.back() = calcViewBound(*this, pos, true);
    if (repeatsLast()) pts.pop_back();
  }
  if (pts.size() < 3) return false;
  // Every point but the pointer's is a vertex of FPosList.
  std::vector<TPointF> lp;
  lp.reserve(pts.size());
  for (size_t i = 0; i < pts.size(); ++i)
    lp.push_back(i + 1 < FPosList.size() ? shapeLayerPos(i) : viewToLayer(pts[i]));
  StopMergeThread();
  const int32_t n = int32_t(lp.size());
  const bool ok = GetToolSubMode() == tskSelectPolygon
                      ? FPaper->eventSelectPolygon(FPaper->FlowImage(), FPaper->ActiveLayer(), lp.data(), n,
                                                   FShapeAddType, selectAntiAlias, true)
                      : fillPolygonFigure(lp.data(), n);
  afterToolCommand(ok);
  return ok;
}

void TDrawWindow::endShapeInput() {
  const bool shown = hasState(stShowGlyph);
  stopCurrentEvent();
  setState(stDirty, false);
  FPosList.clear();
  if (shown) update();
}

// ---- the figures' shared handlers -------------------------------------------------------

void TDrawWindow::shapeDblClk(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (FToolWindow && FToolWindow->resetGrabberScale()) return;
  if (!pos || !inMultiSelect()) return;
  if (const eDRAWMODE dm = currentDrawMode(); dm != DRAWMODE_MAX_NUM) {
    // A curve ends by its bend press, never by a double click.
    FFigureShift = Shift;
    if (dm != DRAWMODE_CURVE) eventDrawExecute(FFirstPos, *pos, dm, true);
    FIsCurveMode = false;
    endShapeInput();
    return;
  }
  // The double click's own release finds the figure ended and adds nothing.
  polygonExecute(*pos);
  endShapeInput();
}

void TDrawWindow::shapeMouseMove(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (pos && inMultiSelect())
    polygonHold(Shift, *pos);
  else
    trackMouse(Shift, pos);
}

void TDrawWindow::shapeRDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!inMultiSelect()) {
    pickerRDown(Shift, pos);
    return;
  }
  // Takes back the last vertex; with only the first one left the figure goes, and a
  // curve has no vertices to take back.
  if (FPosList.size() <= 2 || currentDrawMode() == DRAWMODE_CURVE) {
    cancelShape();
    return;
  }
  const QRect old = boundsOf(FPosList);
  FPosList.erase(FPosList.end() - 2);
  FFirstPos = FPosList[FPosList.size() - 2];
  if (pos) FPosList.back() = *pos;
  update(old | boundsOf(FPosList));
}

void TDrawWindow::shapeRHold(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!inMultiSelect()) pickerRHold(Shift, pos);
}

void TDrawWindow::shapeRUp(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!inMultiSelect()) pickerRUp(Shift, pos);
}

void TDrawWindow::shapeKeyDown(int key, bool) {
  if (!inMultiSelect() && !hasState(stLBtn) && !hasState(stMBtn)) {
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!arrow || !FPaper || toolSubKindToSysMode(GetToolSubMode()) != SYSMODE_SELECT) return;
    // The arrows move the selection's outline; a pending move of layers is only committed.
    if (!FLayerPosList.empty() || FPaper->isMoveLayerSelectArea()) {
      dragMoveObjectExecute();
      return;
    }
    const int32_t step = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) ? 10 : 1;
    selectOutlineStep(key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0,
                      key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0);
    return;
  }
  if (key == Qt::Key_Escape) {
    cancelShape();
  } else if (key == Qt::Key_Space) {
    // The figure ends where the pointer is, as a release there would end it.
    if (const eDRAWMODE dm = currentDrawMode(); dm != DRAWMODE_MAX_NUM) {
      if (inMultiSelect() || hasState(stLBtn)) eventDrawExecute(FFirstPos, FLastpos, dm, true);
      FIsCurveMode = false;
    } else if (inMultiSelect()) {
      polygonExecute(FLastpos);
    } else if (hasState(stLBtn)) {
      const QPoint at = FLastpos;
      shapeLUp(Qt::NoModifier, &at, toolSubKindToSysMode(GetToolSubMode()) == SYSMODE_SELECT);
    }
    endShapeInput();
  }
}

void TDrawWindow::cancelShape() {
  setState(stMultiSelect, false);
  FIsCurveMode = false;
  restoreSmoothZoom();
  // A drag in progress ends without its release reaching the tool: nothing is made.
  endShapeInput();
}

}  // namespace zv
