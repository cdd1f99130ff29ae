/*
 * Converts Qt tablet events into packed pen samples and tracks, through an application-wide event
 * filter, whether a pen is near. The filter writes one file-level flag that tabletPenInProximity
 * reads; until the filter is installed the flag stays false. The conversion itself touches no
 * shared state.
 */
#include "docwindow/TabletPacket.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <algorithm>
#include <cmath>

namespace zv {

namespace {
bool gInProximity = false;

class TProximityWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::TabletEnterProximity) gInProximity = true;
    if (e->type() == QEvent::TabletLeaveProximity) gInProximity = false;
    return QObject::eventFilter(o, e);
  }
};
}  // namespace

bool tabletPenInProximity() {
  return gInProximity;
}

void installTabletProximityWatch() {
  static TProximityWatch* watch = nullptr;
  // Before the application object exists this does nothing, so a later call can still install;
  // once installed, repeated calls add no second filter.
  if (watch || !QCoreApplication::instance()) return;
  watch = new TProximityWatch(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watch);
}

TNormalizePacket normalizeTabletEvent(const QTabletEvent& e) {
  TNormalizePacket p;
  p.Initialize();
  const QPointF g = e.globalPosition();
  p.X = float(g.x());
  p.Y = float(g.y());
  p.NPressure = float(std::clamp(e.pressure(), 0.0, 1.0));
  // Qt reports the tilt along each axis in degrees; the altitude is the pen's angle
  // above the tablet as a fraction of upright.
  const double xt = e.xTilt(), yt = e.yTilt();
  // Tilts of 30 and 40 degrees combine to 50, giving altitude 40/90 = 0.44; the cap keeps it from
  // going below 0.
  const double tilt = std::min(90.0, std::hypot(xt, yt));
  p.Altitude = float((90.0 - tilt) / 90.0);
  if (e.pointerType() == QPointingDevice::PointerType::Eraser) p.Altitude = -p.Altitude;
  double az = std::atan2(yt, xt) / (2 * 3.14159265358979323846);
  // atan2 yields -0.5..0.5 turns, so -0.25 becomes 0.75.
  if (az < 0) az += 1;
  p.Azimuth = (xt == 0 && yt == 0) ? 0.0f : float(az);
  p.Twist = float(e.rotation() / 360.0);
  p.Time = int32_t(e.timestamp());
  p.Buttons = uint32_t(e.buttons());
  return p;
}

}  // namespace zv
