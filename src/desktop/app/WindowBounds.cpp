/*
 * Saves a window's normal place and size in the profile and fits a rectangle into a given area.
 */
#include "app/WindowBounds.h"

#include <QRect>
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

QRect fitBoundsToScreen(const QRect& bounds, const QRect& area) {
  const int wd = std::min(bounds.width(), area.width()), ht = std::min(bounds.height(), area.height());
  // The size is cut first, so the upper limit never falls below the lower one. In an area from 0
  // to 1000, x 900 with width 400 becomes 600.
  const int x = std::clamp(bounds.x(), area.left(), area.left() + area.width() - wd);
  const int y = std::clamp(bounds.y(), area.top(), area.top() + area.height() - ht);
  return QRect(x, y, wd, ht);
}

}  // namespace zv
