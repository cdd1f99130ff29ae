// Touch on a document window: fingers never paint; they pan, zoom and rotate the view
// by the gesture the recogniser picks for each touch sequence.
#include <QTouchEvent>

#include "docwindow/DrawWindow.h"

namespace zv {

bool TDrawWindow::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      touchGesture(static_cast<const QTouchEvent&>(*e));
      e->accept();
      return true;
    default:
      return QWidget::event(e);
  }
}

void TDrawWindow::touchPaint(const QTouchEvent& e) {
  if (e.points().isEmpty()) return;
  const QEventPoint& p = e.points().first();
  TNormalizePacket k;
  k.Initialize();
  k.X = float(p.globalPosition().x());
  k.Y = float(p.globalPosition().y());
  k.Time = int32_t(e.timestamp());
  const bool up = e.type() == QEvent::TouchEnd || e.type() == QEvent::TouchCancel ||
                  p.state() == QEventPoint::Released;
  if (up) {
    if (FTouchPainting) AddPacket(k, siEndStroke, true, e.modifiers());
    FTouchPainting = false;
    return;
  }
  // Only the brush paints with a finger, and only outside playback.
  if (!FPaper || isEventPlaying() || toolSubKindToSysMode(effectiveToolSubMode(e.modifiers())) != SYSMODE_PAINT)
    return;
  k.NPressure = 1.0f;
  AddPacket(k, FTouchPainting ? siStroking : siBeginStroke, true, e.modifiers());
  FTouchPainting = true;
}

void TDrawWindow::touchGesture(const QTouchEvent& e) {
  if (!useGesture || FTouchPainting) {
    touchPaint(e);
    return;
  }
  if (e.type() == QEvent::TouchEnd || e.type() == QEvent::TouchCancel) {
    FGesture.end();
    update();
    return;
  }
  std::vector<TPointF> pts;
  bool changed = e.type() == QEvent::TouchBegin;
  for (const QEventPoint& p : e.points()) {
    if (p.state() == QEventPoint::Pressed || p.state() == QEventPoint::Released) changed = true;
    if (p.state() == QEventPoint::Released) continue;
    pts.push_back({float(p.position().x()), float(p.position().y())});
  }
  if (!FPaper || !canChangeView()) return;
  // A finger going down or up starts the choice of gesture again.
  if (changed) {
    FGesture.begin(pts, FView.FViewScale, FView.FViewRad);
    return;
  }
  const SGestureStep s = FGesture.update(pts);
  if (s.zoom) ChangeZoom(std::clamp(s.scale, TViewGeometry::kMinScale, TViewGeometry::kMaxScale), false);
  if (s.rotate) dispatchRotate(float(s.rad * 180.0 / 3.14159265358979323846), true);
  if (s.dx || s.dy) scrollViewBy(s.dx, s.dy);
}

}  // namespace zv
