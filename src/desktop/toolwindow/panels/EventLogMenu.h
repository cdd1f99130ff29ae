// The event log's pop-up menu: empty the list, and set how many rows it keeps.
#pragma once
#include <QAction>
#include <QMenu>
#include <functional>

#include "panels/doc/EventListView.h"

namespace zv {

class TEventLogMenu {
 public:
  TEventLogMenu(QMenu& menu, TEventListView& list);
  // Clearing is offered only while the list has rows.
  void Popup();
  void ClearClick();
  void CapacityClick();
  QAction* ClearItem() const { return FClear; }
  // The log count dialog: on OK it changes the number it is given.
  std::function<bool(int&)> ExecLogCountDialog;
  // The capacity the list has after a change (the profile keeps it).
  std::function<void(int)> OnCapacityChanged;

 private:
  TEventListView& FList;
  QAction* FClear;
  QAction* FCapacity;
};

}  // namespace zv
