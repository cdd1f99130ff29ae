// The window's free transform: starting it on the active layer or the selection, the frame
// with its handles drawn over the canvas, and the left-button drags that move, scale, rotate,
// skew and distort it through the paper's transformer. Applying it is the paper's one
// recorded, undoable command; cancelling puts everything back.
#include <QCursor>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "docwindow/DrawWindow.h"
#include "ui/ShownText.h"
#include "docwindow/tools/CommandRefresh.h"
#include "document/Paper.h"
#include "transform/selectTransform.h"

namespace zv {

namespace {

// The mode menu of the running transform reads and sets the transformer's own mode.
class TWindowTransformHost final : public ITransformModeHost {
 public:
  explicit TWindowTransformHost(TDrawWindow& w) : m_w(w) {}
  int32_t transformMode() const override {
    const TSelectTransform* t = transformer();
    return t ? int32_t(t->TransformMode()) : -1;
  }
  void setTransformMode(int32_t mode) override {
    if (m_w.Paper() && transformer() && mode >= tmScale && mode <= tmFreeTransform)
      m_w.Paper()->SetTransformMode(eTransformMode(mode));
  }

 private:
  TSelectTransform* transformer() const { return m_w.Paper() ? m_w.Paper()->FreeTransformer() : nullptr; }
  TDrawWindow& m_w;
};

// Alt 1, Ctrl 2, Shift 4, as the transformer's commands take them.
eCommandShiftType shiftTypeOf(Qt::KeyboardModifiers m) {
  int v = 0;
  if (m & Qt::AltModifier) v |= 1;
  if (m & Qt::ControlModifier) v |= 2;
  if (m & Qt::ShiftModifier) v |= 4;
  return eCommandShiftType(v);
}

constexpr float kDegPerRad = 57.29577951308232f;

// The transform's cursor numbers (the program's cursor table).
constexpr int32_t kCursorTransformRect = 39, kCursorTransformScale0 = 40, kCursorTransformRot0 = 44,
                  kCursorTransformAnchor = 52, kCursorTransformCtrl = 53;

// The handles are hit within this many screen pixels, whatever the zoom.
constexpr float kHandleReach = 10.0f;

void uniteRect(sRect& a, const sRect& b) {
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  if (a.x0 >= a.x1 || a.y0 >= a.y1) {
    a = b;
    return;
  }
  a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

bool TDrawWindow::transformLayer(eTransformMode mode) {
  if (!FPaper || mode < tmScale || mode > tmFreeTransform) return false;
  if (TSelectTransform* t = FPaper->FreeTransformer()) {
    t->setTransformMode(mode);
    return true;
  }
  dragMoveObjectExecute();
  const int32_t idx = FPaper->ActiveLayer();
  const CLayerData* act = FPaper->getLayerMngr()->getLayer(idx);
  if (act && act->isTextLayer()) {
    if (onTransformWarning) onTransformWarning(trStd("Text layers cannot be transformed."));
    return false;
  }
  // A pass merging the layers ends before the transform that draws them starts.
  StopMergeThread();
  if (!FPaper->doSelectedLayersTransform(mode, int32_t(transformAnchorPos))) {
    if (onTransformWarning) onTransformWarning(trStd("The layer holds no data to transform."));
    return false;
  }
  if (!FTransformHost) FTransformHost = std::make_unique<TWindowTransformHost>(*this);
  if (!transformModeHost) transformModeHost = FTransformHost.get();
  FTransformPopupSet = true;
  transformSubMode(true, tskTransformSelectionWithLayer);
  if (onTransformChanged) onTransformChanged();
  // From here the layers it changes are drawn through the transform, where they stood first.
  sRect first{0, 0, 0, 0};
  if (const TSelectTransform* t = FPaper->FreeTransformer()) t->calcFirstRect(first);
  FTransformShown = FTransformTouched = first;
  // While the layer transform runs the merge thread draws its display.
  if (FMergeThread) FMergeThread->setUpdateMode(umTransform);
  transformRefresh(true);
  return true;
}

void TDrawWindow::transformRefresh(bool AAllLevels) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return;
  // The merge thread reads the snapshot and the maps: it stops before either changes.
  StopMergeThread();
  t->SnapViewPoints();
  if (!FPaper->isTransformImage()) {
    update();
    return;
  }
  // The last resting picture belongs to a frame that has moved, or is drawn again.
  t->dropRestPictures();
  sRect now;
  t->calcTransformRect(now);
  sRect area = FTransformShown;
  uniteRect(area, now);
  FTransformShown = now;
  uniteRect(FTransformTouched, now);
  const sSize ps = FPaper->PaperSize();
  auto onPaper = [&](sRect r) {
    return sRect{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, ps.x), std::min(r.y1, ps.y)};
  };
  if (!AAllLevels) {
    // A moving frame: the quick picture of the view's level, here and at once.
    area = onPaper(area);
    const int32_t c = FView.GetImageIndex();
    const int32_t add = (1 << c) - 1;
    sRect lr{area.x0 >> c, area.y0 >> c, (area.x1 + add) >> c, (area.y1 + add) >> c};
    if (area.x0 < area.x1 && area.y0 < area.y1 && intersectRect(lr, viewportPaperRect(c))) {
      const sBox lb{lr.x0, lr.y0, lr.x1 - lr.x0, lr.y1 - lr.y0};
      FPaper->UpdateMergedImage(c, &lb);
      BltPaperView(nullptr);
    }
  } else {
    // A resting frame: the merge thread shows the quick picture, then draws the apply's
    // own from a copy of the frame taken here, and rebuilds the other levels.
    const sRect all = onPaper(FTransformTouched);
    if (all.x0 < all.x1 && all.y0 < all.y1) {
      FPaper->prepareTransformRest();
      const sBox pb{all.x0, all.y0, all.x1 - all.x0, all.y1 - all.y0};
      StartMergeThread(&pb, false, false);
    }
  }
  update();
}

bool TDrawWindow::transformSelect() {
  if (!FPaper || FPaper->FreeTransformer()) return false;
  dragMoveObjectExecute();
  if (!FPaper->doSelectTransform(mmAnisotropic, int32_t(transformAnchorPos))) return false;
  if (!FTransformHost) FTransformHost = std::make_unique<TWindowTransformHost>(*this);
  if (!transformModeHost) transformModeHost = FTransformHost.get();
  FTransformPopupSet = true;
  transformSubMode(true, tskTransformSelection);
  if (onTransformChanged) onTransformChanged();
  update();
  return true;
}

bool TDrawWindow::transformEnd(bool apply) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t || FTransformDrag) return false;
  FTransformPopupSet = false;
  // Merging goes on in full once the transform is over, whatever edit was left open.
  if (FMergeThread) FMergeThread->SetFreeTransformDrag(false);
  // No merge pass may read the transformer while it is applied and freed.
  StopMergeThread();
  // The convexity test reads the snapshot, which must hold the frame as it is now.
  t->SnapViewPoints();
  if (apply && t->modifyOriginal() && !t->transformPointsIsConvex()) {
    if (onTransformWarning) onTransformWarning(trStd("The shape cannot be transformed into a concave form."));
    return false;
  }
  const bool selection = FPaper->isTransformSelection();
  if (FMergeThread) FMergeThread->setUpdateMode(umOutOfView);
  const bool applied = FPaper->doTransformEnd(apply);
  transformSubMode(false, FLastToolSubKind);
  if (applied) setModified(true);
  if (onTransformChanged) onTransformChanged();
  redrawAll(*this, *FPaper);
  // Every level is merged now; the transform's passes marked none of them done, and a view
  // change that waits for a finished level would otherwise wait for the next edit.
  if (FMergeThread) FMergeThread->SetAllDoneMerge(true);
  if (selection) UpdateAnts();
  if (FToolWindow) {
    FToolWindow->UpdateLayerView();
    FToolWindow->UpdateMaskView();
  }
  return applied;
}

void TDrawWindow::drawTransformFrame(QPainter& p) {
  const TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return;
  auto view = [&](eMarkerType m) {
    const TPointF v = FView.PaperPos2ViewPos(t->ViewMarkerPoint(m), 0);
    return QPointF(v.x, v.y);
  };
  p.save();
  p.setClipRect(0, 0, FView.FViewportSize.x, FView.FViewportSize.y);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(QColor(0xAA, 0xAA, 0xAA), 0));
  p.setBrush(Qt::NoBrush);
  const QPointF corners[4] = {view(mtTopLeft), view(mtTopRight), view(mtBottomRight), view(mtBottomLeft)};
  p.drawPolygon(corners, 4);
  auto square = [&](QPointF c) { p.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8)); };
  for (const QPointF& c : corners) square(c);
  for (eMarkerType m : {mtTop, mtRight, mtBottom, mtLeft}) square(view(m));
  const QPointF a = view(mtAnchor);
  p.drawEllipse(a, 4.0, 4.0);
  p.drawLine(QPointF(a.x() - 4, a.y()), QPointF(a.x() + 4, a.y()));
  p.drawLine(QPointF(a.x(), a.y() - 4), QPointF(a.x(), a.y() + 4));
  p.restore();
}

bool TDrawWindow::transformDragStart(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  // The other buttons keep their own work (the hand, the pop-up menu).
  if (!t || b != Qt::LeftButton) return false;
  // A pass reading the frame ends before the drag takes it.
  if (FMergeThread) FMergeThread->SetFreeTransformDrag(true);
  StopMergeThread();
  const TPointF pp = FView.ViewPos2PaperPos(TPointF{float(pos.x()), float(pos.y())}, 0);
  const float reach = float(kHandleReach / std::max(FView.GetZoomLevel(), 1e-6));
  t->setMarkerTypeInPos(pp, reach);
  t->SetTransformCommand(shiftTypeOf(m));
  t->dragStart(pp);
  FTransformDrag = true;
  // A moving frame is drawn with the quick sampler; the method's own picture follows at rest.
  t->setQuickPreview(true);
  transformCursor(pos, m);
  return true;
}

bool TDrawWindow::transformHover(Qt::KeyboardModifiers m, QPoint pos) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return false;
  if (FTransformDrag) return transformDrag(m, pos);
  // Hovering only tells which handle a press would take.
  const TPointF pp = FView.ViewPos2PaperPos(TPointF{float(pos.x()), float(pos.y())}, 0);
  t->setMarkerTypeInPos(pp, float(kHandleReach / std::max(FView.GetZoomLevel(), 1e-6)));
  transformCursor(pos, m);
  return true;
}

bool TDrawWindow::transformDrag(Qt::KeyboardModifiers m, QPoint pos) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return false;
  if (!FTransformDrag) return transformHover(m, pos);
  const TPointF pp = FView.ViewPos2PaperPos(TPointF{float(pos.x()), float(pos.y())}, 0);
  t->transform(pp);
  if (onTransformChanged) onTransformChanged();
  transformRefresh(false);
  transformCursor(pos, m);
  return true;
}

bool TDrawWindow::transformModifierKey(Qt::KeyboardModifiers held, bool release) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t || !FTransformDrag) return false;
  const eTransformCommand was = t->FTransformCommand;
  const eTransformCommand now = t->GetTransformCommand(shiftTypeOf(held));
  // A combination that means nothing on this handle keeps the drag's command.
  if (now == was || now == tcDoNothing) return true;
  // The drag ends where it is and goes on from there under the new command.
  const TPointF at = t->LastDragPos();
  t->dragEnd();
  t->FTransformCommand = now;
  t->dragStart(at);
  if (onTransformChanged) onTransformChanged();
  if (release) transformRefresh(false);
  return true;
}

bool TDrawWindow::checkSysKeyupAccelarator(int key, Qt::KeyboardModifiers held) {
  const bool modifier = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt;
  return modifier && transformKeyUp(held);
}

bool TDrawWindow::transformKeyMove(int key) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t || FTransformDrag || isEventPlaying()) return false;
  const TPoint d{key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0,
                 key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0};
  if (d.x == 0 && d.y == 0) return false;
  StopMergeThread();
  t->setTransformOfs(d);
  // The move is a step of its own: the drag end carries it into the editing frame.
  t->dragEnd();
  if (onTransformChanged) onTransformChanged();
  transformRefresh(true);
  if (FPaper->isTransformSelection()) UpdateAnts();
  return true;
}

bool TDrawWindow::transformDragEnd(Qt::MouseButton b, QPoint pos) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return false;
  if (b != Qt::LeftButton || !FTransformDrag) return false;
  const TPointF pp = FView.ViewPos2PaperPos(TPointF{float(pos.x()), float(pos.y())}, 0);
  t->transform(pp);
  t->dragEnd();
  FTransformDrag = false;
  t->setQuickPreview(false);
  if (FMergeThread) FMergeThread->SetFreeTransformDrag(false);
  if (onTransformChanged) onTransformChanged();
  transformRefresh(true);
  if (FPaper->isTransformSelection()) UpdateAnts();
  return true;
}

// ---- the sub-mode and the cursors of a running transform ----

void TDrawWindow::transformSubMode(bool start, TToolSubKind k) {
  // While it runs the window is in a transform sub-mode, so that the tool window shows the
  // transform's options and the drag handlers serve it; the end gives the tool back.
  if (start) FLastToolSubKind = FToolSubMode;
  // A temporary tool held meanwhile comes back to this sub-mode when it is let go.
  if (hasState(stHookSysMode))
    FLastSubMode = k;
  else
    FToolSubMode = k;
  updateEventProcs();
  const QPoint at = mapFromGlobal(QCursor::pos());
  UpdateControls(at.x(), at.y());
}

int32_t TDrawWindow::transformCursorNumber(QPoint pos, Qt::KeyboardModifiers keys) const {
  const TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return 0;
  const eTransformCommand cmd = FTransformDrag ? t->FTransformCommand : t->GetTransformCommand(shiftTypeOf(keys));
  // 45-degree sectors centred on 0, 45, ...: the lower bound of each is inclusive.
  auto sector = [](float deg) { return int32_t(std::floor((deg + 22.5f) / 45.0f)) % 8; };
  switch (cmd) {
    case tcMove:
    case tcMoveOneSide:
      return kCursorTransformRect;
    case tcAnchor:
      return kCursorTransformAnchor;
    case tcRotate: {
      const TPointF a = FView.PaperPos2ViewPos(t->ViewMarkerPoint(mtAnchor), 0);
      // Counter-clockwise on the screen, 0 to the right.
      float deg = -std::atan2(float(pos.y()) - a.y, float(pos.x()) - a.x) * kDegPerRad;
      if (deg < 0) deg += 360.0f;
      if (std::isnan(deg)) return 0;
      return kCursorTransformRot0 + sector(deg);
    }
    case tcScale:
    case tcScaleProportionally:
    case tcScaleAnchor:
    case tcScaleAnchorProportionally: {
      float rad = 0;
      if (!t->getCurAngle(t->FMarkerTypeNow, TSelectTransform::getSymmetricMarker(t->FMarkerTypeNow), rad)) return 0;
      float deg = rad * kDegPerRad + FView.FViewDegree;
      if (deg < 0) deg += 360.0f;
      if (!(deg >= 0 && deg < 360.0f)) return 0;
      return kCursorTransformScale0 + sector(deg) % 4;
    }
    case tcDoNothing:
      return -1;
    default:
      return kCursorTransformCtrl;
  }
}

bool TDrawWindow::transformCursor(QPoint pos, Qt::KeyboardModifiers keys) {
  const int32_t n = transformCursorNumber(pos, keys);
  if (n == 0) return FPaper && FPaper->FreeTransformer();
  FCursorNumber = n < 0 ? kCursorDefault : n;
  const QCursor* c = n > 0 && cursorOfNumber ? cursorOfNumber(n) : nullptr;
  setCursor(c ? *c : QCursor(n < 0 ? Qt::ArrowCursor : Qt::SizeAllCursor));
  return true;
}

// ---- flips and right-angle turns ----

void TDrawWindow::transformTurn(int32_t degrees) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t || FTransformDrag) return;
  // The rotation value as the tool options show it, turned on and kept within -180..180.
  float deg = t->FLastOptAngle * kDegPerRad + float(degrees);
  if (deg > 180.0f) deg -= 360.0f;
  // The merge thread reads the frame: it stops before the frame turns.
  StopMergeThread();
  t->changeTransformParam(tcRotate, 0, 0, deg / kDegPerRad);
  if (onTransformChanged) onTransformChanged();
  transformRefresh(true);
  if (FPaper->isTransformSelection()) UpdateAnts();
}

void TDrawWindow::TransformRotate90() { transformTurn(90); }
void TDrawWindow::TransformRotate180() { transformTurn(180); }
void TDrawWindow::TransformRotate270() { transformTurn(270); }

bool TDrawWindow::startLayerTurn(eTransformMode mode) {
  if (!FPaper || hasState(stLBtn) || FTransformDrag) return false;
  if (!FPaper->FreeTransformer()) {
    dragMoveObjectExecute();
    transformLayer(mode);
  }
  return FPaper->FreeTransformer() != nullptr;
}

bool TDrawWindow::FlipLayersHorizontally() {
  if (!startLayerTurn(tmScale)) return false;
  TransformFlipLR();
  return true;
}

bool TDrawWindow::FlipLayersVertically() {
  if (!startLayerTurn(tmScale)) return false;
  TransformFlipTB();
  return true;
}

bool TDrawWindow::RotateLayers90() {
  if (!startLayerTurn(tmRotate)) return false;
  TransformRotate90();
  return true;
}

bool TDrawWindow::RotateLayers180() {
  if (!startLayerTurn(tmRotate)) return false;
  TransformRotate180();
  return true;
}

bool TDrawWindow::RotateLayers270() {
  if (!startLayerTurn(tmRotate)) return false;
  TransformRotate270();
  return true;
}

}  // namespace zv
