/*
 * Stores a window's position and size in the profile and applies them to a later window.
 * Minimized, maximized and full-screen windows are not stored, so the last normal bounds remain.
 */
#include "app/WindowBounds.h"

#include <QWidget>

#include "app/AppProfile.h"

namespace zv {

bool storeLastWindowBounds(CAppProfile& p, const QWidget& w) {
  if (w.isMinimized() || w.isMaximized() || w.isFullScreen()) return false;
  p.FLastWindowPos.x = w.x();
  p.FLastWindowPos.y = w.y();
  p.FLastWindowWidth = w.width();
  p.FLastWindowHeight = w.height();
  return true;
}

bool applyLastWindowBounds(CAppProfile& p, QWidget& w, int otherWindows) {
  if (p.FLastWindowWidth <= 0 || p.FLastWindowHeight <= 0) return false;
  // The shift stays in the profile, so successive windows cascade: 100, 124, 148.
  if (otherWindows > 0) {
    p.FLastWindowPos.x += 24;
    p.FLastWindowPos.y += 24;
  }
  w.move(p.FLastWindowPos.x, p.FLastWindowPos.y);
  w.resize(p.FLastWindowWidth, p.FLastWindowHeight);
  return true;
}

}  // namespace zv
