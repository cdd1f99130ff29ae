// A label whose horizontal drag is a value: 100 pixels change it by 1 from the value
// OnBeginDrag gives at the press. Label is the class the callbacks name.
#pragma once
#include <QMouseEvent>
#include <QWidget>
#include <functional>

#include "ui/ModCtrls.h"

namespace zv {

template <class Label>
class TScrubLabel : public QWidget {
 public:
  explicit TScrubLabel(QWidget* parent) : QWidget(parent) {}
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool b) { SetReadOnlyFlag(this, FReadOnly, b); }
  float Position() const { return FPosition; }
  std::function<void(Label*, float&)> OnBeginDrag;
  std::function<void(Label*, float)> OnDrag, OnEndDrag;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (!IsGraphicControlActive(this) || e->button() != Qt::LeftButton) return;
    FLastX = int(e->position().x());
    FDragging = true;
    if (OnBeginDrag) OnBeginDrag(self(), FStartPosition);
    FPosition = FStartPosition;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!FDragging) return;
    FPosition = positionAt(*e);
    if (OnDrag) OnDrag(self(), FPosition);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!FDragging || e->button() != Qt::LeftButton) return;
    FDragging = false;
    FPosition = positionAt(*e);
    if (OnEndDrag) OnEndDrag(self(), FPosition);
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {}  // a double click starts no drag

 private:
  Label* self() { return static_cast<Label*>(this); }
  float positionAt(const QMouseEvent& e) const {
    return float(int(e.position().x()) - FLastX) / 100 + FStartPosition;
  }

  bool FDragging = false;
  int FLastX = 0;
  float FStartPosition = 0, FPosition = 0;
  bool FReadOnly = false;
};

}  // namespace zv
