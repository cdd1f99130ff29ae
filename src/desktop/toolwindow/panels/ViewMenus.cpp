/*
 * Fills the pop-up menus of the document views and turns clicks into calls on those views. The
 * constructors add the actions once; Popup then sets enabling and check marks from the live state,
 * run by aboutToShow for the layer, navigator and material menus, while a bare TLookMenu relies on
 * its owner to call it. The connections capture this without a context object, so a menu object
 * must stay at one address as long as its QMenu can fire. The ruler menu is only a function over
 * the action lists it is handed.
 */
#include "toolwindow/panels/ViewMenus.h"

#include "docwindow/DrawWindow.h"

namespace zv {

// ---- looks ------------------------------------------------------------------------------------

TLookMenu::TLookMenu(QMenu& menu, TzVListView& list, std::vector<std::pair<TListViewType, const char*>> looks)
    : FList(list) {
  for (auto& [t, caption] : looks) {
    QAction* a = menu.addAction(QObject::tr(caption));
    a->setCheckable(true);
    // The init capture t = t copies the type, as C++17 does not let a lambda capture a structured
    // binding by name. The look is set before AfterClick, so the callback already sees the new
    // type.
    QObject::connect(a, &QAction::triggered, [this, t = t] {
      FList.SetListType(t);
      if (AfterClick) AfterClick();
    });
    FItems.push_back({t, a});
  }
}

void TLookMenu::Popup() {
  for (auto& [t, a] : FItems) {
    a->setEnabled(true);
    // Qt toggles a checkable action on every click, so choosing the current look again would
    // uncheck it; marking each item from the list's own type puts that right.
    a->setChecked(FList.ListType() == t);
  }
}

QAction* TLookMenu::Item(TListViewType t) const {
  for (auto& [k, a] : FItems)
    if (k == t) return a;
  // A type the menu was not built with gives null.
  return nullptr;
}

// ---- layer view -------------------------------------------------------------------------------

TLayerViewMenu::TLayerViewMenu(QMenu& menu, TLayerPanelView& view)
    : Looks(menu, *view.FLstLyr,
            {{lvText, QT_TR_NOOP("Text")}, {lvListS, QT_TR_NOOP("Small list")}, {lvListM, QT_TR_NOOP("Medium list")}, {lvListL, QT_TR_NOOP("Large list")}}),
      FView(view) {
  Looks.AfterClick = [this] { FView.UpdateLayerView(); };
  QObject::connect(&menu, &QMenu::aboutToShow, [this] { Popup(); });
}

void TLayerViewMenu::Popup() {
  const TDrawWindow* w = FView.Window();
  // With no window the test stops at w and the submenus are disabled, but the looks below stay
  // usable, since they change only the list.
  const bool ok = w && w->canAcceptEditCmd(true, false, false, true);
  for (QMenu* m : CommandSubmenus) m->setEnabled(ok);
  Looks.Popup();
}

// ---- ruler view --------------------------------------------------------------------------------

void PopRulerPopup(TRulerPanelView& view, TRulerMenuItems& items, bool transforming, bool textEditing) {
  const TDrawWindow* w = view.FLstRuler->DrawWindow();
  const bool allowed = w && w->canAcceptEditCmd(true, false, false, true) && !transforming && !textEditing;
  const bool usable = w && w->canUseRuler() && !transforming && !textEditing;
  for (QAction* a : items.allowed) a->setEnabled(allowed);
  // Needs both conditions: a window that can use rulers but refuses edits leaves these items
  // disabled.
  for (QAction* a : items.usable) a->setEnabled(allowed && usable);
}

// ---- navigator ---------------------------------------------------------------------------------

TNavigatorMenu::TNavigatorMenu(QMenu& menu, TPreviewControl& preview) : FPreview(preview) {
  // The order must match eNavigatorItem, because the loop index is cast to the enum for Click and
  // Item uses the enum as an index into FItems. The separator is not stored, so it shifts nothing.
  const char* captions[] = {QT_TR_NOOP("Counter-rotate"), QT_TR_NOOP("No limit"), "32 x 32", "64 x 64", "96 x 96", "128 x 128", QT_TR_NOOP("Custom...")};
  for (int i = 0; i < 7; ++i) {
    QAction* a = menu.addAction(QObject::tr(captions[i]));
    a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, [this, i] { Click(eNavigatorItem(i)); });
    FItems.push_back(a);
    if (i == 0) menu.addSeparator();
  }
  QObject::connect(&menu, &QMenu::aboutToShow, [this] { Popup(); });
}

void TNavigatorMenu::Popup() {
  const bool force = FPreview.UseForce();
  const TSize s = FPreview.ForceSize();
  Item(eNavigatorItem::counterRotate)->setChecked(FPreview.CounterRotate);
  Item(eNavigatorItem::noLimit)->setChecked(!force);
  bool standard = false;
  const int sides[] = {32, 64, 96, 128};
  for (int k = 0; k < 4; ++k) {
    // Both sides must match: with the limit on, 64 x 64 checks size64, while 64 x 96 matches no
    // standard size and falls to Custom below.
    const bool on = force && s.cx == sides[k] && s.cy == sides[k];
    standard = standard || on;
    Item(eNavigatorItem(int(eNavigatorItem::size32) + k))->setChecked(on);
  }
  Item(eNavigatorItem::custom)->setChecked(force && !standard);
}

void TNavigatorMenu::Click(eNavigatorItem item) {
  switch (item) {
    case eNavigatorItem::counterRotate:
      // CounterRotate is a plain field, so the repaint has to be asked for here.
      FPreview.CounterRotate = !FPreview.CounterRotate;
      FPreview.update();
      return;
    case eNavigatorItem::noLimit:
      FPreview.SetUseForce(false);
      return;
    case eNavigatorItem::custom: {
      // The limit goes on before the dialog opens, so cancelling leaves it on with the size
      // already stored. The dialog edits the copy s, which is written back only on OK.
      FPreview.SetUseForce(true);
      TSize s = FPreview.ForceSize();
      if (ExecMaxSizeDialog && ExecMaxSizeDialog(s)) FPreview.SetForceSize(s);
      return;
    }
    default: {
      // Relies on the four sizes being consecutive in the enum and rising by 32: size96 lies two
      // past size32, which gives 32 * (2 + 1) = 96.
      const int side = 32 * (int(item) - int(eNavigatorItem::size32) + 1);
      FPreview.SetUseForce(true);
      FPreview.SetForceSize({side, side});
      return;
    }
  }
}

// ---- material ----------------------------------------------------------------------------------

TMaterialMenu::TMaterialMenu(QMenu& menu, TMaterialView& view, TViewExchange& exchange)
    : FView(view), FExchange(exchange) {
  // Same order as eMaterialItem, for the same index casts as in the navigator's menu.
  const char* captions[] = {QT_TR_NOOP("Zoom in"), QT_TR_NOOP("Zoom out"), QT_TR_NOOP("Actual pixels"), QT_TR_NOOP("Fit"), QT_TR_NOOP("Reset rotation"), QT_TR_NOOP("Flip horizontally"),
                            QT_TR_NOOP("Open..."), QT_TR_NOOP("Close")};
  for (int i = 0; i < 8; ++i) {
    QAction* a = menu.addAction(QObject::tr(captions[i]));
    if (eMaterialItem(i) == eMaterialItem::flip) a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, [this, i] { Click(eMaterialItem(i)); });
    FItems.push_back(a);
  }
  QObject::connect(&menu, &QMenu::aboutToShow, [this] { Popup(); });
  menu.addSeparator();
  // The submenu stays out of FItems, so the indices of the eight items hold.
  FRecent = menu.addMenu(QObject::tr("Recent Pictures"));
  QObject::connect(FRecent, &QMenu::aboutToShow, [this] { RecentPopup(); });
}

void TMaterialMenu::RecentPopup() {
  // Clearing deletes the actions this menu owns together with their connections, so repeated
  // openings do not pile up handlers.
  FRecent->clear();
  QAction* open = FRecent->addAction(QObject::tr("Open..."));
  open->setEnabled(FView.FBtnMaterialOpen->isEnabled());
  QObject::connect(open, &QAction::triggered, [this] { FView.BtnMaterialOpenClick(); });
  if (!FView.RecentMaterials().empty()) FRecent->addSeparator();
  int n = 0;
  for (const std::string& path : FView.RecentMaterials()) {
    // The number is the item's access key; an ampersand of the path is shown as typed.
    QString shown = QString::fromStdString(path);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The number is filled in first and the path last, so a %1 inside a file name is not taken for
    // a placeholder.
    QAction* a = FRecent->addAction(QStringLiteral("&%1 %2").arg(++n).arg(shown));
    // The path is captured by value, because the click comes after the loop variable is gone.
    QObject::connect(a, &QAction::triggered, [this, path] { FView.MRUMaterialFileListMRUItemClick(path); });
  }
}

void TMaterialMenu::Popup() {
  // The zoom-in button's state also decides for actual pixels, fit and, together with a non-zero
  // angle, the rotation reset.
  const bool in = FView.FBtnMaterialZoomIn->isEnabled();
  for (eMaterialItem i : {eMaterialItem::zoomIn, eMaterialItem::actualPixels, eMaterialItem::fit})
    Item(i)->setEnabled(in);
  Item(eMaterialItem::zoomOut)->setEnabled(FView.FBtnMaterialZoomOut->isEnabled());
  Item(eMaterialItem::rotate0)->setEnabled(in && FExchange.NumMaterialRotate.Value() != 0);
  Item(eMaterialItem::flip)->setEnabled(FView.FBtnMaterialFlipHorizontal->isEnabled());
  Item(eMaterialItem::flip)->setChecked(FView.FBtnMaterialFlipHorizontal->Down());
  Item(eMaterialItem::open)->setEnabled(FView.FBtnMaterialOpen->isEnabled());
  Item(eMaterialItem::close)->setEnabled(FView.FBtnMaterialDelete->isEnabled());
}

void TMaterialMenu::Click(eMaterialItem item) {
  TDrawWindow* w = FView.MaterialWindow();
  switch (item) {
    case eMaterialItem::zoomIn: FView.BtnMaterialZoomInClick(); break;
    case eMaterialItem::zoomOut: FView.BtnMaterialZoomOutClick(); break;
    case eMaterialItem::actualPixels:
      // This case, fit and rotate0 act on the window directly and need one attached. The result is
      // then reported to the exchange in the material window's name; the zoom level must be read
      // after the zoom call, or the old scale would be passed on.
      w->ZoomReset(false);
      FExchange.SetDisplayScale(eViewParty::materialWindow, float(w->View().GetZoomLevel()));
      break;
    case eMaterialItem::fit:
      w->MoveToCenter();
      w->ZoomAuto(false, true, true);
      FExchange.SetDisplayScale(eViewParty::materialWindow, float(w->View().GetZoomLevel()));
      break;
    case eMaterialItem::rotate0:
      w->dispatchRotate(0, true);
      FExchange.SetDisplayRotation(eViewParty::materialWindow, 0);
      break;
    case eMaterialItem::flip:
      // The handler runs while the button still has its old state; SetDown turns it afterwards,
      // and Popup takes the check mark from the button.
      FView.BtnMaterialFlipHorizontalDown();
      FView.FBtnMaterialFlipHorizontal->SetDown(!FView.FBtnMaterialFlipHorizontal->Down());
      break;
    case eMaterialItem::open: FView.BtnMaterialOpenClick(); break;
    case eMaterialItem::close: FView.BtnMaterialDeleteClick(); break;
  }
}

}  // namespace zv
