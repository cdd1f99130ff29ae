#include "app/WindowBounds.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "profile/AppProfile.h"

namespace zv {

bool storeLastWindowBounds(CAppProfile& p, const QWidget& w) {
  if (w.isMinimized() || w.isMaximized() || w.isFullScreen()) return false;
  p.FLastWindowPos.x = w.x();
  p.FLastWindowPos.y = w.y();
  p.FLastWindowWidth = w.width();
  p.FLastWindowHeight = w.height();
  return true;
}

bool applyLastWindowBounds(CAppProfile& p, QWidget& w, int otherWindows, const QRect* screen) {
  if (p.FLastWindowWidth <= 0 || p.FLastWindowHeight <= 0) return false;
  if (otherWindows > 0) {
    p.FLastWindowPos.x += 24;
    p.FLastWindowPos.y += 24;
  }
  QRect r(p.FLastWindowPos.x, p.FLastWindowPos.y, p.FLastWindowWidth, p.FLastWindowHeight);
  // A place stored on a monitor that is gone (or a smaller desktop) would open the
  // window where nobody can reach it.
  QRect area;
  if (screen) {
    area = *screen;
  } else {
    QScreen* s = QGuiApplication::screenAt(r.topLeft());
    if (!s) s = QGuiApplication::primaryScreen();
    if (s) area = s->availableGeometry();
  }
  if (area.isValid()) r = fitBoundsToScreen(r, area);
  w.move(r.topLeft());
  w.resize(r.size());
  return true;
}

QRect fitBoundsToScreen(const QRect& bounds, const QRect& area) {
  const int wd = std::min(bounds.width(), area.width()), ht = std::min(bounds.height(), area.height());
  const int x = std::clamp(bounds.x(), area.left(), area.left() + area.width() - wd);
  const int y = std::clamp(bounds.y(), area.top(), area.top() + area.height() - ht);
  return QRect(x, y, wd, ht);
}

}  // namespace zv
