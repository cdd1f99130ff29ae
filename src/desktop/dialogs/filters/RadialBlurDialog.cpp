/*
 * Lets the user place the blur's centre either by typing two numbers or by dragging a knob on a
 * pad. The pad holds the position as two fractions and the numbers hold offsets from the middle of
 * the filter area; each side's OnChange updates the other, and the shared m_sync flag stops the
 * echo. Attach must know the area's size before it can set the ranges of the numbers.
 */
#include "dialogs/filters/RadialBlurDialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/ModCtrls.h"

namespace zv {

TTrackArea::TTrackArea(QWidget* parent) : QWidget(parent) {
  setMinimumSize(4, 4);
}

QPointF TTrackArea::PositionAt(QPoint p) const {
  // The two-pixel frame on each side does not count: on a pad 204 wide, x = 52 gives (52 - 2) /
  // 200 = 0.25. Pointers dragged outside are clamped to the edge, and a size under 5 gives the
  // middle, which also avoids dividing by zero.
  const auto part = [](int v, int size) {
    if (size < 5) return 0.5;
    return std::clamp(double(v - 2) / double(size - 4), 0.0, 1.0);
  };
  return QPointF(part(p.x(), width()), part(p.y(), height()));
}

void TTrackArea::SetPosition(double x, double y) {
  // An unchanged position ends here, so it neither repaints nor reports.
  if (x == FPosition.x() && y == FPosition.y()) return;
  FPosition = QPointF(x, y);
  if (OnChange) OnChange(this);
  update();
}

void TTrackArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Midlight));
  for (int i = 1; i <= FGrid.x(); ++i) {
    // Three lines cut the width into four parts: on a pad 200 wide they fall at 50, 99 and 148.
    const int x = i * (width() - 5) / (FGrid.x() + 1) + 2;
    p.drawLine(x, 2, x, height() - 3);
  }
  for (int i = 1; i <= FGrid.y(); ++i) {
    const int y = i * (height() - 5) / (FGrid.y() + 1) + 2;
    p.drawLine(2, y, width() - 3, y);
  }
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(1, 1, -2, -2));
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c((width() - 5) * FPosition.x() + 2.5, (height() - 5) * FPosition.y() + 2.5);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  p.setBrush(palette().color(QPalette::Button));
  p.drawEllipse(c, 4.5, 4.5);
}

void TTrackArea::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  FDown = true;
  const QPointF q = PositionAt(e->pos());
  SetPosition(q.x(), q.y());
}

void TTrackArea::mouseMoveEvent(QMouseEvent* e) {
  if (!FDown) return;
  const QPointF q = PositionAt(e->pos());
  SetPosition(q.x(), q.y());
}

TFormRadialBlur4::TFormRadialBlur4(QWidget* parent) : TFormFilter(*findFilter("radial-blur"), parent) {
  // Relies on the body's first two edits being x and y, in that order. With fewer than two, both
  // pointers stay null and Attach refuses.
  const QList<TNumEdit*> edits = m_body->findChildren<TNumEdit*>();
  if (edits.size() >= 2) {
    m_x = edits[0]->Associate();
    m_y = edits[1]->Associate();
  }
  const int top = m_body->height() + 4;
  TrackLT = new TTrackArea(m_body);
  TrackLT->setGeometry(0, top, 200, 120);
  layoutBody(208, top + 124);
  // The pad sets the centre's numbers from its position; a typed centre moves the pad.
  TrackLT->OnChange = [this](TTrackArea* t) {
    // Without m_sync the numbers set here would move the pad again from their own rounded or
    // limited values.
    if (m_sync || !m_x || !m_y) return;
    m_sync = true;
    m_x->SetPosition(float(t->Position().x()));
    m_y->SetPosition(float(t->Position().y()));
    m_sync = false;
  };
  for (TNumMngr* n : {m_x, m_y}) {
    if (!n) continue;
    // The row's own handler is kept and called first, even during a sync, so moving the pad still
    // reaches whatever the row does with its value.
    auto rowChange = std::move(n->OnChange);
    n->OnChange = [this, rowChange](TNumMngr* m) {
      if (rowChange) rowChange(m);
      if (m_sync || !m_x || !m_y) return;
      m_sync = true;
      TrackLT->SetPosition(m_x->Position(), m_y->Position());
      m_sync = false;
    };
  }
}

bool TFormRadialBlur4::Attach(CFlt4Core* core) {
  if (!core || !m_x || !m_y) return false;
  // The centre ranges over the filter area about its middle and opens there.
  const sRect& r = core->maskRect();
  // An empty area is refused, since it would give both numbers a range of zero width.
  const float w = float(r.x1 - r.x0), h = float(r.y1 - r.y0);
  if (!(w > 0 && h > 0)) return false;
  m_sync = true;
  // An area 300 wide gives a range of -150 to 150, with 0 at its middle. The ranges are in place
  // before the base class attaches.
  m_x->SetValues(0, -w / 2, w / 2);
  m_y->SetValues(0, -h / 2, h / 2);
  m_sync = false;
  if (!TFormFilter::Attach(core)) return false;
  // The centre is set back to 0 after the base class has attached, whatever values that left, and
  // the pad is then moved to match with the handlers held off.
  m_sync = true;
  m_x->SetValue(0);
  m_y->SetValue(0);
  TrackLT->SetPosition(m_x->Position(), m_y->Position());
  m_sync = false;
  return true;
}

}  // namespace zv
