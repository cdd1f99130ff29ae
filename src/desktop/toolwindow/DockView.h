// The tool window's views: toolkit dock views with a tag for their kind, the record of
// their place that the profile and the workspace files keep, and the wheel and menu
// notifications the views' owners listen to.
#pragma once
#include <QMenu>
#include <functional>

#include "profile/AppProfile.h"
#include "ui/DockFloat.h"

namespace zv {

class TzVDockView : public TCustomDockView {
  Q_OBJECT
 public:
  TzVDockView(int tag, const QString& caption, QWidget* parent = nullptr);

  // Takes width, height and visibility from a stored record; keeps its place.
  virtual void SetPositionInfo(const TDockFloatViewParam& p);
  // The record of its place: its floating window's index in the manager minus one (the
  // manager's first window is the tool window), the pane, the tab, visibility and size;
  // -1 for window, pane and tab when it is docked nowhere.
  virtual void GetPositionInfo(TDockFloatViewParam& p) const;
  virtual void ShrinkToMinimum();

  // The view's pop-up menu, with its menu-loop and item notifications wired.
  void AttachMenu(QMenu* m);
  // While the user moves through the items of the layer view's menu: the item's number
  // (the action's data) minus 1000. Other views ignore menu selection.
  std::function<void(TzVDockView*, int)> OnMenuItemSelect;
  std::function<void(TzVDockView*)> OnEnterMenuLoop, OnExitMenuLoop;
  // A wheel over the view that no child took (shown views only).
  std::function<void(Qt::KeyboardModifiers, int, QPoint)> OnMouseWheel;

 protected:
  void wheelEvent(QWheelEvent* e) override;

 private:
  int FTag;
};

// Sets a floating window's height: the last pane's shown view takes the difference.
void setDockFormHeight(TDockFloatForm* f, int h);

}  // namespace zv
