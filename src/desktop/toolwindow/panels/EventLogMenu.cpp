/*
 * Ties two pop-up items to an event log list: one empties it, the other asks for a new row
 * capacity, with the first item's state renewed whenever the menu is about to show.
 */
#include "toolwindow/panels/EventLogMenu.h"

namespace zv {

TEventLogMenu::TEventLogMenu(QMenu& menu, TEventListView& list) : FList(list) {
  FClear = menu.addAction(QObject::tr("&Clear"));
  FCapacity = menu.addAction(QObject::tr("&Number of Lines..."));
  QObject::connect(FClear, &QAction::triggered, [this] { ClearClick(); });
  QObject::connect(FCapacity, &QAction::triggered, [this] { CapacityClick(); });
  QObject::connect(&menu, &QMenu::aboutToShow, [this] { Popup(); });
}

void TEventLogMenu::Popup() { FClear->setEnabled(FList.GetItemCount() > 0); }

void TEventLogMenu::ClearClick() {
  if (FList.GetItemCount() > 0) FList.Clear();
}

void TEventLogMenu::CapacityClick() {
  int n = FList.Capacity();
  if (!ExecLogCountDialog || !ExecLogCountDialog(n)) return;
  FList.SetCapacity(n);
  // The capacity is read back from the list rather than passed on from n, so the listener gets
  // what the list really holds.
  if (OnCapacityChanged) OnCapacityChanged(FList.Capacity());
}

}  // namespace zv
