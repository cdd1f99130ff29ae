// A window on a 200 x 150 paper at 100 % with a dark frame around a white box, and
// synthetic mouse and key input for it: the fixture of the tool handler tests.
#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "drawWindowKit.h"

namespace zvtest {

using namespace zv;

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "docwindow_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

struct Win {
  TStroke pen;
  std::unique_ptr<TDrawWindow> w;
  Win() {
    app();
    pen.SetDrawColor(0xFF2050C0u);
    w = openWindow(pen, 320, 240);
    w->ChangeZoom(36000, false);
    w->brushGhost = false;
    // A dark frame to fill inside and around: paper (40, 30)-(120, 100) drawn without undo.
    TPaper& p = *w->Paper();
    p.eventFillRect(p.FlowImage(), p.ActiveLayer(), TPointF{40, 30}, TPointF{120, 100}, false, false);
    pen.SetDrawColor(0xFFFFFFFFu);
    p.eventFillRect(p.FlowImage(), p.ActiveLayer(), TPointF{50, 40}, TPointF{110, 90}, false, false);
    pen.SetDrawColor(0xFF2050C0u);
    w->refreshAfterPlayback(true);
    w->setModified(false);
  }
  TPaper& paper() { return *w->Paper(); }
  void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs,
             Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, m);
    QApplication::sendEvent(w.get(), &e);
  }
  void drag(const std::vector<QPoint>& pts, Qt::KeyboardModifiers m = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, pts.front(), Qt::LeftButton, Qt::LeftButton, m);
    for (size_t i = 1; i < pts.size(); ++i) mouse(QEvent::MouseMove, pts[i], Qt::NoButton, Qt::LeftButton, m);
    mouse(QEvent::MouseButtonRelease, pts.back(), Qt::LeftButton, Qt::NoButton, m);
  }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, QEvent::Type t = QEvent::KeyPress) {
    QKeyEvent e(t, k, m);
    QApplication::sendEvent(w.get(), &e);
  }
  // A click as the system sends it; dbl: the second click of a double click.
  void click(QPoint p, bool dbl = false, Qt::MouseButton b = Qt::LeftButton,
             Qt::KeyboardModifiers m = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, p, b, b, m);
    mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
    if (!dbl) return;
    mouse(QEvent::MouseButtonDblClick, p, b, b, m);
    mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
  }
  void hover(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, m);
  }
  TPointF paperOf(QPoint v) const { return w->View().ViewPos2PaperPos(TPointF{float(v.x()), float(v.y())}, 0); }
};

// The window's view of a paper point (the layer lies at the paper's origin).
inline QPoint viewOf(const Win& t, float x, float y) {
  const TPoint v = t.w->View().PaperPos2ViewPosI(TPointF{x, y}, 0);
  return {v.x, v.y};
}

}  // namespace zvtest
