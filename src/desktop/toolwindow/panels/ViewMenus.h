// The pop-up menus of the document views: the list looks of the layer, mask and ruler
// lists, the enabling of the items that run document commands, the navigator's preview
// size and counter-rotation, and the material view's items, which mirror its buttons.
// Each menu's items are enabled, checked and captioned just before it opens.
#pragma once
#include <QAction>
#include <QMenu>
#include <functional>
#include <vector>

#include "toolwindow/panels/LayerPanel.h"
#include "toolwindow/panels/MaskRulerPanels.h"
#include "toolwindow/panels/MaterialView.h"

namespace zv {

// A menu of list looks: one checkable item per type, checked by the list's type.
class TLookMenu {
 public:
  TLookMenu(QMenu& menu, TzVListView& list, std::vector<std::pair<TListViewType, const char*>> looks);
  void Popup();
  QAction* Item(TListViewType t) const;
  std::function<void()> AfterClick;

 private:
  TzVListView& FList;
  std::vector<std::pair<TListViewType, QAction*>> FItems;
};

// The layer view's menu: the looks, and the submenus of document commands (transparency,
// transform, visibility) that the tool window binds to the main window's actions.
class TLayerViewMenu {
 public:
  TLayerViewMenu(QMenu& menu, TLayerPanelView& view);
  std::vector<QMenu*> CommandSubmenus;
  void Popup();
  TLookMenu Looks;

 private:
  TLayerPanelView& FView;
};

// The ruler view's menu: new rulers need a window that takes edits (network mode allowed,
// no playback, no stroke) with neither a free transform nor a text being edited;
// duplicate, delete and properties also need a window that can use rulers.
struct TRulerMenuItems {
  std::vector<QAction*> allowed, usable;
};
void PopRulerPopup(TRulerPanelView& view, TRulerMenuItems& items, bool transforming, bool textEditing);

enum class eNavigatorItem : uint8_t { counterRotate, noLimit, size32, size64, size96, size128, custom };

class TNavigatorMenu {
 public:
  TNavigatorMenu(QMenu& menu, TPreviewControl& preview);
  void Popup();
  void Click(eNavigatorItem item);
  QAction* Item(eNavigatorItem i) const { return FItems[size_t(i)]; }
  // The maximum-size dialog: on OK it changes the size it is given.
  std::function<bool(TSize&)> ExecMaxSizeDialog;

 private:
  TPreviewControl& FPreview;
  std::vector<QAction*> FItems;
};

enum class eMaterialItem : uint8_t { zoomIn, zoomOut, actualPixels, fit, rotate0, flip, open, close };

class TMaterialMenu {
 public:
  TMaterialMenu(QMenu& menu, TMaterialView& view, TViewExchange& exchange);
  void Popup();
  void Click(eMaterialItem item);
  QAction* Item(eMaterialItem i) const { return FItems[size_t(i)]; }
  // The recent pictures: an open item, then one item a file, most recent first.
  QMenu* RecentMenu() const { return FRecent; }
  void RecentPopup();

 private:
  TMaterialView& FView;
  TViewExchange& FExchange;
  std::vector<QAction*> FItems;
  QMenu* FRecent = nullptr;
};

}  // namespace zv
