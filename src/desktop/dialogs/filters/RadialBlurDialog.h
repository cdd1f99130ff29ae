// The radial blur's dialog: the centre's two numbers, ranged over the filter area and
// set also by dragging on a pad that stands for the area.
#pragma once
#include <QPointF>
#include <QWidget>
#include <functional>

#include "dialogs/filters/FilterDialog.h"

namespace zv {

// A two-dimensional position pad: x and y as fractions 0..1, a grid of inner lines.
class TTrackArea : public QWidget {
 public:
  explicit TTrackArea(QWidget* parent);
  QPointF Position() const { return FPosition; }
  // Stores a new position and tells OnChange when either part differs.
  void SetPosition(double x, double y);
  // The position a pointer at p stands for.
  QPointF PositionAt(QPoint p) const;
  QPoint Grid() const { return FGrid; }
  std::function<void(TTrackArea*)> OnChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override { FDown = false; }

 private:
  QPointF FPosition{0.5, 0.5};
  QPoint FGrid{3, 3};
  bool FDown = false;
};

class TFormRadialBlur4 : public TFormFilter {
 public:
  explicit TFormRadialBlur4(QWidget* parent = nullptr);
  bool Attach(CFlt4Core* core) override;
  TTrackArea* Pad() const { return TrackLT; }
  TNumMngr* CentreX() const { return m_x; }
  TNumMngr* CentreY() const { return m_y; }

 private:
  TTrackArea* TrackLT = nullptr;
  TNumMngr *m_x = nullptr, *m_y = nullptr;
  bool m_sync = false;
};

}  // namespace zv
