// The handlers of the tools that act through one document command each: the one-click
// fills and the wand, filled and selection figures, the gradient drag and the move of
// the selected area. Each press, drag and release reaches the paper as one command, so
// one user step leaves one undo record.
#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "docwindow/DrawWindow.h"
#include "docwindow/tools/DragCursor.h"
#include "docwindow/tools/ToolGeometry.h"
#include "pixels/mask2Mngr.h"

namespace zv {

namespace {

// A record of a left-button tool: its press, hold and release, an optional key handler,
// the pointer read-outs on hover and the common forced end; the other slots are empty.
constexpr SEventProcs leftButtonRecord(SEventProcs::Mouse down, SEventProcs::Mouse hold, SEventProcs::Mouse up,
                                       SEventProcs::Key key = nullptr) {
  SEventProcs r{};
  r.onLDown = down;
  r.onLHold = hold;
  r.onLUp = up;
  r.onMouseMove = &TDrawWindow::trackMouse;
  r.onKeyDown = key;
  r.forceEnd = &TDrawWindow::defaultForceEnd;
  return r;
}

// The right button picks colours (when the profile says so).
constexpr SEventProcs withPicker(SEventProcs r) {
  r.onRDown = &TDrawWindow::pickerRDown;
  r.onRHold = &TDrawWindow::pickerRHold;
  r.onRUp = &TDrawWindow::pickerRUp;
  return r;
}

// The figures: multi-click input ends with a double click, takes back a vertex with the
// right button (which picks colours otherwise) and listens to Escape and Space.
constexpr SEventProcs figureRecord(SEventProcs::Mouse up) {
  SEventProcs r = leftButtonRecord(&TDrawWindow::shapeLDown, &TDrawWindow::shapeLHold, up,
                                   &TDrawWindow::shapeKeyDown);
  r.onLDblClk = &TDrawWindow::shapeDblClk;
  r.onRDown = &TDrawWindow::shapeRDown;
  r.onRHold = &TDrawWindow::shapeRHold;
  r.onRUp = &TDrawWindow::shapeRUp;
  r.onMouseMove = &TDrawWindow::shapeMouseMove;
  return r;
}

const SEventProcs kSingleProcs = withPicker(leftButtonRecord(&TDrawWindow::singleLDown, nullptr, nullptr));
const SEventProcs kFillProcs = figureRecord(&TDrawWindow::fillLUp);
const SEventProcs kSelectProcs = figureRecord(&TDrawWindow::selectLUp);
const SEventProcs kDragProcs = withPicker(leftButtonRecord(&TDrawWindow::dragLDown, &TDrawWindow::dragLHold,
                                                           &TDrawWindow::dragLUp, &TDrawWindow::dragKeyDown));
const SEventProcs kRulerProcs = [] {
  SEventProcs r =
      withPicker(leftButtonRecord(&TDrawWindow::rulerLDown, &TDrawWindow::rulerLHold, &TDrawWindow::rulerLUp));
  r.onLDblClk = &TDrawWindow::rulerDblClk;
  r.onMouseMove = &TDrawWindow::rulerMouseMove;
  return r;
}();

bool isRectFigure(TToolSubKind k) {
  return k == tskFillRectangle || k == tskSelectRectangle;
}
bool isEllipseFigure(TToolSubKind k) {
  return k == tskFillEllipse || k == tskSelectEllipse;
}
bool isLassoFigure(TToolSubKind k) {
  return k == tskFillLasso || k == tskSelectLasso;
}
bool isPolygonFigure(TToolSubKind k) {
  return k == tskFillPolygon || k == tskSelectPolygon;
}

// The square lock and the centre start of a filled or selected box or ellipse. With a
// selection image the keys choose how selections combine, so only the profile locks
// the aspect or starts from the centre then.
void figureLocks(const TDrawWindow& w, Qt::KeyboardModifiers Shift, bool select, bool& aspect, bool& centre) {
  const bool keysFree = !select || !w.Paper()->hasActiveMaskImage();
  aspect = (keysFree && w.isAspectKey(Shift)) || (select ? w.selectAspectRock : w.fillAspectRock);
  centre = (keysFree && w.isCenterKey(Shift)) || (select ? w.selectCenter : w.fillCenter);
}

}  // namespace

const SEventProcs* commandToolProcs(eSYSMODE m) {
  switch (m) {
    case SYSMODE_SINGLE:
      return &kSingleProcs;
    case SYSMODE_FILL:
      return &kFillProcs;
    case SYSMODE_SELECT:
      return &kSelectProcs;
    case SYSMODE_DRAG:
      return &kDragProcs;
    case SYSMODE_RULER:
      return &kRulerProcs;
    case SYSMODE_DRAW:  // tools: the figures painted through the stroke
      return figureToolProcs();
    default:
      return nullptr;
  }
}

// ---- shared -------------------------------------------------------------------------

bool TDrawWindow::toolUsableNow() const {
  // During playback only the view tools (zoom, picker, hand) act.
  return !isEventPlaying() || sysModeFlag(toolSubKindToSysMode(GetToolSubMode())) == 0;
}

void TDrawWindow::beepRefused() {
  QApplication::beep();
  if (onBeep) onBeep();
}

TPointF TDrawWindow::viewToLayer(QPoint p) const {
  const TPointF pp = FView.ViewPos2PaperPos(TPointF{float(p.x()), float(p.y())}, 0);
  float x = pp.x, y = pp.y;
  FPaper->PaperPosToLayerPos(FPaper->ActiveLayer(), x, y);
  return {x, y};
}

void TDrawWindow::afterToolCommand(bool ok) {
  if (ok) setModified(true);
  refreshAfterPlayback(false);
  UpdateAnts();
  // The panels' thumbnails show what the command changed: the selection's, the layer's.
  if (ok && FToolWindow) {
    FToolWindow->UpdateMaskView();
    FToolWindow->UpdateLayerView();
    FToolWindow->PreviewMakeImage(this);
  }
  setState(stDirty, true);
  update();
}

void TDrawWindow::drawToolOutline(QPainter& p) {
  if (!hasState(stShowGlyph) || FPosList.size() < 2) return;
  p.setClipRect(0, 0, FView.FViewportSize.x, FView.FViewportSize.y);
  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  if (FIsClosedLine)
    p.drawPolygon(FPosList.data(), int(FPosList.size()));
  else
    p.drawPolyline(FPosList.data(), int(FPosList.size()));
}

// ---- one click ----------------------------------------------------------------------

void TDrawWindow::singleLDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos || !FPaper) return;
  dragMoveObjectExecute();
  const TToolSubKind k = GetToolSubMode();
  if (k != tskSeedFill && k != tskSeedErase && k != tskMagicWand) return;
  const TPointF lp = viewToLayer(*pos);
  const sSize ps = FPaper->PaperSize();
  // A press off the paper fills nothing.
  TPoint onPaper = FView.ViewPos2PaperPosI(TPoint{pos->x(), pos->y()}, 0);
  if (onPaper.x < 0 || onPaper.y < 0 || onPaper.x >= ps.x || onPaper.y >= ps.y) return;
  // ---- tools: presses queue up while the merge pass finishes, each with its keys ----
  FSingleDownList.push_back(
      {TPoint{int32_t(std::floor(lp.x)), int32_t(std::floor(lp.y))},
       TPaper::maskAddTypeFromKeys(FPaper->hasActiveMaskImage(), Shift & Qt::ShiftModifier, Shift & Qt::AltModifier,
                                   Shift & Qt::ControlModifier, useOldShortCut)});
  if (fillTarget == 1) {
    // Sampling the merged picture needs the whole pass; presses meanwhile join the queue.
    for (int i = 0; i < 2000 && !mergeThreadIdle(); ++i) {
      QApplication::processEvents();
      QThread::msleep(5);
    }
    if (!FPaper) return;
  }
  if (FSingleDownList.empty()) return;  // a later press already handled this one
  const SSingleDownInfo info = FSingleDownList.front();
  FSingleDownList.erase(FSingleDownList.begin());
  // ---- end of tools ----
  // The fill reads the layer tiles that a merge pass may be reading too.
  StopMergeThread();
  bool ok = false;
  switch (k) {
    case tskSeedFill:
    case tskSeedErase:
      ok = FPaper->eventFloodFill(FPaper->FlowImage(), FPaper->ActiveLayer(), info.layerPos, fillAntiAlias,
                                  k == tskSeedErase, true, -1, -1);
      break;
    case tskMagicWand:
      ok = FPaper->eventMagicWand2(FPaper->FlowImage(), FPaper->ActiveLayer(), info.layerPos, info.maskAddType,
                                   wandAntiAlias, true, -1, -1);
      break;
    default:
      return;
  }
  afterToolCommand(ok);
}

// ---- figures ------------------------------------------------------------------------

void TDrawWindow::shapeLDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (isPolygonFigure(GetToolSubMode())) {
    polygonLDown(Shift, pos);
    return;
  }
  if (!pos || !FPaper) return;
  dragMoveObjectExecute();
  const TToolSubKind k = GetToolSubMode();
  if (!isRectFigure(k) && !isEllipseFigure(k) && !isLassoFigure(k)) return;
  FShapeAddType = TPaper::maskAddTypeFromKeys(FPaper->hasActiveMaskImage(), Shift & Qt::ShiftModifier,
                                              Shift & Qt::AltModifier, Shift & Qt::ControlModifier,
                                              useOldShortCut);
  FPosList.assign(1, *pos);
  FIsClosedLine = !isLassoFigure(k);
  FLastpos = *pos;
  // tools: a snapped box keeps its corners' paper positions from the press on
  if (isRectFigure(k) && canSnap()) {
    initShapePos(*pos);
    if (canSnapRuler()) initRulerSnap();
  }
  setState(stShowGlyph, true);
}

void TDrawWindow::shapeLHold(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  const TToolSubKind k = GetToolSubMode();
  if (isPolygonFigure(k)) {
    if (pos) polygonHold(Shift, *pos);
    return;
  }
  if (!pos || FPosList.empty() || *pos == FLastpos) return;
  QRect dirty = QPolygon(QList<QPoint>(FPosList.begin(), FPosList.end())).boundingRect();
  if (isLassoFigure(k)) {
    FPosList.push_back(*pos);
  } else if (isRectFigure(k) && canSnap()) {
    // tools: the corners on the grid or on the ruler's plane, as they will be used
    bool aspect = false, centre = false;
    figureLocks(*this, Shift, k == tskSelectRectangle, aspect, centre);
    calcBoxCorners(FFirstPos, *pos, centre, aspect);
  } else if (isRectFigure(k)) {
    const QPoint a = FFirstPos, b = *pos;
    FPosList = {a, QPoint(b.x(), a.y()), b, QPoint(a.x(), b.y())};
  } else {
    // The ellipse inside the dragged box, as 32 outline points.
    const QRectF r = QRectF(QPointF(FFirstPos), QPointF(*pos)).normalized();
    FPosList.clear();
    for (int i = 0; i < 32; ++i) {
      const double t = 2 * M_PI * i / 32;
      FPosList.push_back(QPoint(int(std::lround(r.center().x() + r.width() / 2 * std::cos(t))),
                                int(std::lround(r.center().y() + r.height() / 2 * std::sin(t)))));
    }
  }
  FLastpos = *pos;
  setState(stDirty, true);
  startAutoScroll();
  dirty |= QPolygon(QList<QPoint>(FPosList.begin(), FPosList.end())).boundingRect();
  update(dirty.adjusted(-2, -2, 2, 2));
}

void TDrawWindow::fillLUp(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  shapeLUp(Shift, pos, false);
}

void TDrawWindow::selectLUp(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  // ---- tools: a plain click outside the selection removes it ----
  const bool subtractKey = useOldShortCut ? bool(Shift & Qt::ControlModifier) : bool(Shift & Qt::AltModifier);
  if (pos && FPaper && !inMultiSelect() && !hasState(stDirty) && *pos == FFirstPos && !(Shift & Qt::ShiftModifier) &&
      !subtractKey && FPaper->hasActiveMaskImage() && selectionValueAt(*pos) < 128) {
    StopMergeThread();
    FPaper->eventSelectDelete(FPaper->FlowImage(), FPaper->ActiveLayer(), true);
    UpdateAnts();
  }
  // ---- end of tools ----
  shapeLUp(Shift, pos, true);
}

// The release of a drawn figure: the lasso's points or the dragged box become one fill
// or one selection command.
void TDrawWindow::shapeLUp(Qt::KeyboardModifiers Shift, const QPoint* pos, bool select) {
  if (isPolygonFigure(GetToolSubMode())) {
    polygonLUp(pos);
    return;
  }
  if (pos) shapeLHold(Shift, pos);
  const bool moved = hasState(stDirty);
  setState(stShowGlyph, false);
  update();
  if (!pos || !FPaper || FPosList.size() < 2 || !moved) {
    FPosList.clear();
    return;
  }
  const TToolSubKind k = GetToolSubMode();
  StopMergeThread();
  const int32_t idx = FPaper->ActiveLayer();
  TFlowImage* flow = FPaper->FlowImage();
  bool ok = false;
  if (isLassoFigure(k)) {
    std::vector<TPointF> pts;
    for (size_t i = 0; i < FPosList.size(); ++i) pts.push_back(shapeLayerPos(i));
    // tools: a selection ends on a whole view pixel of the zoomed paper (kept where snapping placed it)
    if (select && !canSnap()) pts.back() = viewToLayer(calcViewBound(*this, *pos, true));
    const int32_t n = int32_t(pts.size());
    ok = select ? FPaper->eventSelectPolygon(flow, idx, pts.data(), n, FShapeAddType, selectAntiAlias, true)
                : fillPolygonFigure(pts.data(), n);  // tools: the image or the layer mask
  } else if (isRectFigure(k) && canSnapRuler() && FPosList.size() == 4) {
    // ---- tools: on a ruler's plane the box is the polygon of its four snapped corners ----
    std::vector<TPointF> pts;
    for (size_t i = 0; i < 4; ++i) {
      const TPointF q = shapeLayerPos(i);
      if (pts.empty() || !(q == pts.back())) pts.push_back(q);
    }
    if (pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
    const int32_t n = int32_t(pts.size());
    if (n >= 3)
      ok = select ? FPaper->eventSelectPolygon(flow, idx, pts.data(), n, FShapeAddType, selectAntiAlias, true)
                  : fillPolygonFigure(pts.data(), n);
    // ---- end of tools ----
  } else {
    // ---- tools: the corners of boxes and ellipses (docwindow/tools/ToolGeometry) ----
    bool aspect = false, centre = false;
    figureLocks(*this, Shift, select, aspect, centre);
    const TPointF s = firstLayerPos(), e = viewToLayer(*pos);
    TPointF p0, p1;
    if (isRectFigure(k)) {
      if (select) {
        // A box without width or height selects nothing.
        if (pos->x() == FFirstPos.x() || pos->y() == FFirstPos.y()) {
          FPosList.clear();
          return;
        }
        if (!selectRectCorners(s, e, aspect, centre, p0, p1, gridSnapOfFills())) {
          FPosList.clear();
          return;
        }
        ok = FPaper->eventSelectRect(flow, idx, p0, p1, FShapeAddType, true);
      } else {
        fillRectCorners(s, e, aspect, centre, p0, p1, gridSnapOfFills());
        ok = fillRectangleFigure(p0, p1);
      }
    } else if (select) {
      selectEllipseCorners(s, e, aspect, centre, p0, p1, gridSnapOfFills());
      ok = FPaper->eventSelectEllipse(flow, idx, 1, p0, p1, FShapeAddType, selectAntiAlias, true);
    } else {
      fillEllipseCorners(s, e, aspect, centre, p0, p1, gridSnapOfFills());
      ok = fillEllipseFigure(p0, p1);
    }
    // ---- end of tools ----
  }
  FPosList.clear();
  afterToolCommand(ok);
}

// ---- drags --------------------------------------------------------------------------

QPoint calcViewBound(const TDrawWindow& w, QPoint pos, bool left) {
  const TViewGeometry& v = const_cast<TDrawWindow&>(w).View();
  const int32_t f = std::max<int32_t>(1, int32_t(std::floor(v.GetZoomLevel())));
  QPoint r(f * (pos.x() / f), f * (pos.y() / f));
  if (!left && f > 1) r -= QPoint(f + 1, f + 1);
  return r;
}

int32_t dragCursor(const TDrawWindow& w, QPoint pos) {
  TPaper* p = w.Paper();
  const TToolSubKind k = w.GetToolSubMode();
  // The crop and the gradient, like the moves, refuse locked layers.
  if (!p || p->getLayerCount() == 0 ||
      (k != tskLayerDragMove && k != tskLayerDragMoveWithSelection && k != tskTrim && k != tskGradient))
    return kCursorMove;
  // Without a list of selected layers the active one is what moves.
  const bool locked = p->selectedLayerIndexList().empty() ? p->ActiveLayerIsLocked() : p->SelectedLayersIsLocked();
  if (locked) return TDrawWindow::kCursorNoTool;
  if (k != tskLayerDragMove) return kCursorMove;
  if (p->isMoveLayerSelectArea()) return kCursorMoveSelectArea;
  if (!p->hasActiveMaskImage()) return kCursorMove;
  const TPoint pp = const_cast<TDrawWindow&>(w).View().ViewPos2PaperPosI(TPoint{pos.x(), pos.y()}, 0);
  CMaskMngr* mm = p->getMaskMngr();
  if (!mm || mm->getMaskValue(pp.x, pp.y, p->getActiveMaskIndex()) < 128) return kCursorMove;
  return p->hasOpaquePixelInSelectArea() ? kCursorMoveSelectArea : TDrawWindow::kCursorNoTool;
}

void TDrawWindow::dragLDown(Qt::KeyboardModifiers, const QPoint* pos) {
  if (!pos || !FPaper) return;
  FDragKind = eDragKind::none;
  // Where the cursor says nothing can move, the press starts no drag.
  if (dragCursor(*this, *pos) == kCursorNoTool) return;
  // Moves go in whole paper pixels: at an integer zoom the press snaps to its grid.
  FFirstPos = calcViewBound(*this, *pos, true);
  switch (GetToolSubMode()) {
    case tskTrim:
      // ---- tools: the crop box, shown as a closed rubber band ----
      FFirstPos = *pos;
      dragMoveObjectExecute();
      initShapePos(*pos);
      FPosList = {*pos, *pos, *pos, *pos};
      FIsClosedLine = true;
      FDragKind = eDragKind::gradation;  // the rubber band; the sub-mode makes it a crop box
      setState(stShowGlyph, true);
      return;
      // ---- end of tools ----
    case tskGradient:
      FFirstPos = *pos;
      dragMoveObjectExecute();
      FPosList = {*pos, *pos};
      FIsClosedLine = false;
      FDragKind = eDragKind::gradation;
      setState(stShowGlyph, true);
      return;
    case tskLayerDragMoveWithSelection:
      // ---- tools: the layers and the selection move together ----
      if (FPaper->isMoveLayerSelectArea()) return;
      if (!clickSelectLayer(*this, *pos)) return;
      if (!hasState(stMoveObject) || FLayerPosList.empty()) {
        beginLayerMove();
        beginMaskFollow(*this);
      }
      if (FLayerPosList.empty()) return;
      FDragKind = eDragKind::layers;
      return;
      // ---- end of tools ----
    case tskSelectDragMove:  // tools: the outline alone
      if (!FPaper->hasActiveMaskImage()) return;
      FDragKind = eDragKind::outline;
      FOutlineDragLast = QPoint(0, 0);
      return;
    case tskLayerDragMove: {
      // Inside the selection the selected area moves; elsewhere the layers do.
      const TPoint pp = FView.ViewPos2PaperPosI(TPoint{pos->x(), pos->y()}, 0);
      CMaskMngr* mm = FPaper->getMaskMngr();
      if (!FPaper->hasActiveMaskImage() || !mm || mm->getMaskValue(pp.x, pp.y, FPaper->getActiveMaskIndex()) <= 0) {
        // ---- tools: the layer move ----
        // While the selected pixels are on the move a press outside them does nothing.
        if (FPaper->isMoveLayerSelectArea()) return;
        if (!clickSelectLayer(*this, *pos)) return;
        if (!hasState(stMoveObject) || FLayerPosList.empty()) beginLayerMove();
        if (FLayerPosList.empty()) return;
        FDragKind = eDragKind::layers;
        // ---- end of tools ----
        return;
      }
      // A pending move of whole layers is committed before the selected pixels move.
      if (!FLayerPosList.empty()) dragMoveObjectExecute();
      if (!FPaper->hasOpaquePixelInSelectArea()) return;
      if (!FPaper->isMoveLayerSelectArea()) {
        StopMergeThread();
        FPaper->startMoveLayerSelectArea(false);
        if (!FPaper->isMoveLayerSelectArea()) return;  // short of memory, and told so
        FDragMoveObjectOffsetX = FDragMoveObjectOffsetY = 0;
      }
      FDragKind = eDragKind::selectArea;
      return;
    }
    default:
      return;
  }
}

namespace {

}  // namespace

// With the profile's click-select the press picks the topmost layer showing a pixel
// under it (a pending move of another layer is committed first); false when there is none.
bool clickSelectLayer(TDrawWindow& w, QPoint pos) {
  TPaper* p = w.Paper();
  if (!w.layerMoveClickSelect || !p || p->isMoveLayerSelectArea()) return true;
  const TPoint pp = w.View().ViewPos2PaperPosI(TPoint{pos.x(), pos.y()}, 0);
  const int32_t idx = p->getTopLevelLayerIndex(pp.x, pp.y);
  if (idx < 0) return false;
  if (idx == p->ActiveLayer()) return true;
  w.dragMoveObjectExecute();
  w.StopMergeThread();
  p->EventLayerActive(p->FlowImage(), idx, emLayerImage);
  if (IToolWindow* tw = w.toolWindow()) tw->UpdateLayerView();
  return true;
}

bool cropBoxOf(TPointF a, TPointF b, bool aspect, bool free, sSize paper, sBox& box) {
  if (aspect) {
    const float side = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    b = {a.x + (b.x < a.x ? -side : side), a.y + (b.y < a.y ? -side : side)};
  }
  int32_t x0 = int32_t(std::floor(std::min(a.x, b.x) + 0.01f)), y0 = int32_t(std::floor(std::min(a.y, b.y) + 0.01f));
  int32_t x1 = int32_t(std::floor(std::max(a.x, b.x) + 0.01f)), y1 = int32_t(std::floor(std::max(a.y, b.y) + 0.01f));
  // With the crop key the box may reach beyond the paper, which then grows to it.
  if (!free) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, paper.x);
    y1 = std::min(y1, paper.y);
  }
  if (x1 <= x0 || y1 <= y0) return false;
  box = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

namespace {

TPoint paperDelta(const TViewGeometry& v, QPoint from, QPoint to) {
  const TPointF a = v.ViewPos2PaperPos(TPointF{float(from.x()), float(from.y())}, 0);
  const TPointF b = v.ViewPos2PaperPos(TPointF{float(to.x()), float(to.y())}, 0);
  return {int32_t(std::lround(b.x - a.x)), int32_t(std::lround(b.y - a.y))};
}

}  // namespace

void TDrawWindow::dragLHold(Qt::KeyboardModifiers Shift, const QPoint* at) {
  if (!at || !FPaper || *at == FLastpos) return;
  FLastpos = *at;
  const QPoint snapped = FDragKind == eDragKind::gradation ? *at : calcViewBound(*this, *at, true);
  const QPoint* pos = &snapped;
  if (FDragKind == eDragKind::gradation && FPosList.size() == 4 && GetToolSubMode() == tskTrim) {
    // tools: the crop box from the press to the pointer, square with the aspect key
    // The box follows the grid or the ruler as the figures' boxes do.
    const QRect old = QPolygon(QList<QPoint>(FPosList.begin(), FPosList.end())).boundingRect();
    calcBoxCorners(FFirstPos, *pos, false, isAspectKey(Shift));
    startAutoScroll();
    update((old | QPolygon(QList<QPoint>(FPosList.begin(), FPosList.end())).boundingRect()).adjusted(-2, -2, 2, 2));
    setState(stDirty, true);
  } else if (FDragKind == eDragKind::gradation && FPosList.size() == 2) {
    const QRect old = QRect(FPosList[0], FPosList[1]).normalized();
    FPosList[1] = *pos;
    correctLinePos(FPosList[0], FPosList[1], Shift);
    startAutoScroll();
    update((old | QRect(FPosList[0], FPosList[1]).normalized()).adjusted(-2, -2, 2, 2));
    setState(stDirty, true);
  } else if (FDragKind == eDragKind::selectArea) {
    const TPoint d = axisLock(paperDelta(FView, FFirstPos, *pos), Shift);
    FPaper->mouseHoldMoveLayerSelectArea(d.x, d.y);
    setState(stDirty, true);
  } else if (FDragKind == eDragKind::layers) {
    const TPoint d = axisLock(paperDelta(FView, FFirstPos, *pos), Shift);
    showLayerMove(d.x, d.y);
    showMaskFollow(*this, d.x + FDragMoveObjectOffsetX, d.y + FDragMoveObjectOffsetY);
    setState(stDirty, true);
  } else if (FDragKind == eDragKind::outline) {
    // tools: the outline follows the whole drag; each step adds what is new.
    const TPoint d = axisLock(paperDelta(FView, FFirstPos, *pos), Shift);
    if (selectOutlineStep(d.x - FOutlineDragLast.x(), d.y - FOutlineDragLast.y())) FOutlineDragLast = QPoint(d.x, d.y);
    setState(stDirty, true);
  }
}

void TDrawWindow::dragLUp(Qt::KeyboardModifiers Shift, const QPoint* at) {
  const eDragKind kind = FDragKind;
  FDragKind = eDragKind::none;
  if (!at || !FPaper) return;
  const QPoint snapped = kind == eDragKind::gradation ? *at : calcViewBound(*this, *at, true);
  const QPoint* pos = &snapped;
  if (kind == eDragKind::gradation && GetToolSubMode() == tskTrim) {
    bool aspect = isAspectKey(Shift);
    const bool free = useOldShortCut ? bool(Shift & Qt::ShiftModifier) : bool(Shift & Qt::AltModifier);
    TPointF a = firstPaperPos(), b = viewToPaper(*pos);
    if (*pos != FFirstPos && canSnapGrid()) {
      // The box cut is the one shown: its corners on the grid.
      calcBoxCorners(FFirstPos, *pos, false, aspect);
      if (FShapePaper.size() == 4) {
        a = FShapePaper[0];
        b = FShapePaper[2];
        aspect = false;
      }
    }
    setState(stShowGlyph, false);
    FPosList.clear();
    update();
    sBox box{};
    // A click without movement cuts nothing; the document counts as touched all the same.
    if (*pos != FFirstPos && cropBoxOf(a, b, aspect, free, FPaper->PaperSize(), box)) {
      StopMergeThread();
      if (FPaper->eventEditCrop2(FPaper->FlowImage(), FPaper->ActiveLayer(), box, true, 1)) afterPaperResize();
    }
    setModified(true);
    setState(stDirty, false);
    return;
  }
  if (kind == eDragKind::gradation) {
    setState(stShowGlyph, false);
    FPosList.clear();
    update();
    if (*pos == FFirstPos) {
      setModified(true);
      setState(stDirty, false);
      return;
    }
    const bool setOnly = useOldShortCut ? bool(Shift & Qt::ShiftModifier) : bool(Shift & Qt::AltModifier);
    QPoint end = *pos;
    correctLinePos(FFirstPos, end, Shift);
    StopMergeThread();
    // The gradient manager's type, map and repeat reach the paper before it fills.
    SGradAttr attr{};
    takeUserGradient();
    if (FToolWindow && FToolWindow->currentGradAttr(attr)) FPaper->dispatchGradType(attr);
    const bool ok = FPaper->eventLayerGradation(FPaper->FlowImage(), FPaper->ActiveLayer(), viewToLayer(FFirstPos),
                                                viewToLayer(end), setOnly, true);
    afterToolCommand(ok && !setOnly);
    setModified(true);  // as every drop of a drag tool
    setState(stDirty, false);
    return;
  }
  if (kind == eDragKind::layers) {
    const TPoint d = axisLock(paperDelta(FView, FFirstPos, *pos), Shift);
    showLayerMove(d.x, d.y);
    FDragMoveObjectOffsetX += d.x;
    FDragMoveObjectOffsetY += d.y;
    showMaskFollow(*this, FDragMoveObjectOffsetX, FDragMoveObjectOffsetY);
    // The press began a pending move; a click without movement keeps what was there.
    if (FDragMoveObjectOffsetX == 0 && FDragMoveObjectOffsetY == 0 && !hasState(stMoveObject)) {
      restoreLayerMove();
      FLayerPosList.clear();
    } else {
      setState(stMoveObject, true);
      if (FToolWindow) FToolWindow->setDragObjectMode(true);
    }
    setModified(true);
    setState(stDirty, false);
    return;
  }
  if (kind == eDragKind::outline) {  // tools: pending until executed
    const TPoint d = axisLock(paperDelta(FView, FFirstPos, *pos), Shift);
    selectOutlineStep(d.x - FOutlineDragLast.x(), d.y - FOutlineDragLast.y());
    setModified(true);
    setState(stDirty, false);
    return;
  }
  if (kind == eDragKind::selectArea) {
    const TPoint d = axisLock(paperDelta(FView, FFirstPos, *pos), Shift);
    // Every drop marks the document touched, a click without movement too.
    setModified(true);
    setState(stDirty, false);
    if (d.x == 0 && d.y == 0) {
      if (FDragMoveObjectOffsetX == 0 && FDragMoveObjectOffsetY == 0) dragMoveObjectCancel();
      return;
    }
    FPaper->mouseUpMoveLayerSelectArea(d.x, d.y);
    FDragMoveObjectOffsetX += d.x;
    FDragMoveObjectOffsetY += d.y;
    setState(stMoveObject, true);
    if (FToolWindow) FToolWindow->setDragObjectMode(true);
    UpdateAnts();
    update();
  }
}

void TDrawWindow::dragKeyDown(int key, bool) {
  // ---- tools: arrow keys nudge the layers by one paper pixel, ten with Shift ----
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  const bool withSelection = GetToolSubMode() == tskLayerDragMoveWithSelection;
  if (arrow && GetToolSubMode() == tskLayerDragMove && FPaper && !hasState(stLBtn) && !hasState(stRBtn) &&
      (FPaper->isMoveLayerSelectArea() || (FLayerPosList.empty() && FPaper->hasActiveMaskImage()))) {
    // With a selection image the selected pixels move, when it holds some.
    const int32_t step = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) ? 10 : 1;
    const int32_t dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
    const int32_t dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
    if (!FPaper->isMoveLayerSelectArea()) {
      if (!FPaper->hasOpaquePixelInSelectArea()) return;
      StopMergeThread();
      FPaper->startMoveLayerSelectArea(false);
      if (!FPaper->isMoveLayerSelectArea()) return;  // short of memory, and told so
      FDragMoveObjectOffsetX = FDragMoveObjectOffsetY = 0;
    }
    FPaper->mouseHoldMoveLayerSelectArea(dx, dy);
    FPaper->mouseUpMoveLayerSelectArea(dx, dy);
    FDragMoveObjectOffsetX += dx;
    FDragMoveObjectOffsetY += dy;
    setState(stMoveObject, true);
    if (FToolWindow) FToolWindow->setDragObjectMode(true);
    UpdateAnts();
    update();
    return;
  }
  if (arrow && (GetToolSubMode() == tskLayerDragMove || withSelection) && FPaper && !hasState(stLBtn) &&
      !hasState(stRBtn) && !FPaper->isMoveLayerSelectArea()) {
    const int32_t step = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) ? 10 : 1;
    const TPoint d{key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0,
                   key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0};
    if (!hasState(stMoveObject) || FLayerPosList.empty()) {
      beginLayerMove();
      if (withSelection) beginMaskFollow(*this);
      if (FLayerPosList.empty()) return;
    }
    showLayerMove(d.x, d.y);
    FDragMoveObjectOffsetX += d.x;
    FDragMoveObjectOffsetY += d.y;
    showMaskFollow(*this, FDragMoveObjectOffsetX, FDragMoveObjectOffsetY);
    setState(stMoveObject, true);
    if (FToolWindow) FToolWindow->setDragObjectMode(true);
    return;
  }
  if (arrow && GetToolSubMode() == tskSelectDragMove && FPaper && !hasState(stLBtn)) {
    const int32_t step = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) ? 10 : 1;
    selectOutlineStep(key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0,
                      key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0);
    return;
  }
  // ---- end of tools ----
  // Enter commits the pending move, Escape drops it.
  if (!hasState(stMoveObject)) return;
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    dragMoveObjectExecute();
  else if (key == Qt::Key_Escape)
    dragMoveObjectCancel();
}

bool TDrawWindow::dragMoveObjectExecute() {
  // ---- tools: a pending move of the selection's outline ----
  if (FPaper && FOutlineMovePending && !hasState(stEventExecute)) return commitOutlineMove();
  // ---- end of tools ----
  // ---- tools: a pending move of whole layers ----
  if (FPaper && !FLayerPosList.empty() && !hasState(stEventExecute)) {
    setState(stEventExecute, true);
    StopMergeThread();
    const bool ok = commitLayerMove();
    setState(stMoveObject, false);
    setState(stEventExecute, false);
    if (FToolWindow) FToolWindow->setDragObjectMode(false);
    // The moved layers' thumbnails (and a selection taken along) and the navigator show
    // the move; the levels were merged with it.
    if (ok && FToolWindow) {
      FToolWindow->UpdateLayerView();
      FToolWindow->UpdateMaskView();
      FToolWindow->PreviewMakeImage(this);
    }
    return ok;
  }
  // ---- end of tools ----
  if (!FPaper || !FPaper->isMoveLayerSelectArea()) return false;
  const bool pending = hasState(stMoveObject);
  setState(stMoveObject, false);
  if (FToolWindow) FToolWindow->setDragObjectMode(false);
  FDragMoveObjectOffsetX = FDragMoveObjectOffsetY = 0;
  if (!pending) {
    FPaper->endMoveSplitter();
    return false;
  }
  setState(stEventExecute, true);
  StopMergeThread();
  const bool ok = FPaper->endMoveLayerSelectArea();
  FPaper->endMoveSplitter();
  setState(stEventExecute, false);
  afterToolCommand(ok);
  return ok;
}

void TDrawWindow::dragMoveObjectCancel() {
  // ---- tools: the outline goes back ----
  if (FPaper && FOutlineMovePending) {
    cancelOutlineMove();
    return;
  }
  // ---- end of tools ----
  // ---- tools: the layers go back where they were ----
  if (FPaper && !FLayerPosList.empty()) {
    restoreLayerMove();
    FLayerPosList.clear();
    FDragMoveObjectOffsetX = FDragMoveObjectOffsetY = 0;
    setState(stMoveObject, false);
    if (FToolWindow) FToolWindow->setDragObjectMode(false);
    FPaper->UpdateMergedImages(nullptr);
    BltPaperView(nullptr);
    update();
    return;
  }
  // ---- end of tools ----
  if (!FPaper || !FPaper->isMoveLayerSelectArea()) return;
  // The drops moved only the selection's place; it goes back to where the drag began.
  if (FDragMoveObjectOffsetX || FDragMoveObjectOffsetY)
    FPaper->eventMoveActiveMask({-FDragMoveObjectOffsetX, -FDragMoveObjectOffsetY}, false);
  FPaper->endMoveSplitter();
  FDragMoveObjectOffsetX = FDragMoveObjectOffsetY = 0;
  setState(stMoveObject, false);
  if (FToolWindow) FToolWindow->setDragObjectMode(false);
  UpdateAnts();
  update();
}

// ---- auto-scroll --------------------------------------------------------------------

void TDrawWindow::startAutoScroll() {
  if (!useAutoScroll) return;
  if (!FAutoScrollTimer) {
    FAutoScrollTimer = new QTimer(this);
    FAutoScrollTimer->setInterval(100);
    connect(FAutoScrollTimer, &QTimer::timeout, this, [this] { doAutoScroll(mapFromGlobal(QCursor::pos())); });
  }
  if (!FAutoScrollTimer->isActive()) FAutoScrollTimer->start();
}

void TDrawWindow::stopAutoScroll() {
  if (FAutoScrollTimer) FAutoScrollTimer->stop();
}

void TDrawWindow::scrollViewBy(int32_t dx, int32_t dy) {
  if (!FPaper) return;
  const auto move = [](QScrollBar* b, int32_t d) {
    if (b) b->setValue(std::clamp(b->value() - d, b->minimum(), b->maximum()));
  };
  // The bars' own change shifts the view (their scroll handler), by what they really moved.
  move(FHorz, dx);
  move(FVert, dy);
  if (FToolWindow)
    FToolWindow->SetDisplayCenter(
        FView.ViewPos2PaperPos(TPointF{FView.FViewportSize.x / 2.0f, FView.FViewportSize.y / 2.0f}, 0));
  update();
}

bool TDrawWindow::doAutoScroll(QPoint pos) {
  if (!useAutoScroll || !FPaper) return false;
  const int32_t vw = FView.FViewportSize.x, vh = FView.FViewportSize.y;
  if (pos.x() >= 16 && pos.y() >= 16 && pos.x() <= vw - 16 && pos.y() <= vh - 16) return false;
  const int32_t cx = std::clamp(pos.x(), 16, std::max(16, vw - 17));
  const int32_t cy = std::clamp(pos.y(), 16, std::max(16, vh - 17));
  const QPoint d(std::clamp(cx - pos.x(), -16, 16) * 4, std::clamp(cy - pos.y(), -16, 16) * 4);
  syncShapeView();
  scrollViewBy(d.x(), d.y());
  // The figure moves by what the bars really scrolled.
  syncShapeView();
  return true;
}

}  // namespace zv
