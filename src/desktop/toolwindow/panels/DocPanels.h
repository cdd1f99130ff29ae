// The document views of the tool window in one place. The tool window makes one
// TDocPanels, puts each view into its dock page, forwards the active document window
// (SetWindow), the play mode and the played events, and gives the main window's actions
// to `actions`. Views it does not show may stay unparented; their owner is this object.
#pragma once
#include <QMenu>
#include <memory>

#include "panels/doc/EventListView.h"
#include "toolwindow/panels/EventLogMenu.h"
#include "toolwindow/panels/LayerPanel.h"
#include "toolwindow/panels/MaskRulerPanels.h"
#include "toolwindow/panels/MaterialView.h"
#include "toolwindow/panels/Navigator.h"
#include "toolwindow/panels/ViewMenus.h"

namespace zv {

class TDocPanels {
 public:
  // eventCapacity: the profile's EventCapacity (5 when it is negative).
  TDocPanels(TStroke& pen, int eventCapacity);
  ~TDocPanels();

  TDocViewActions actions;
  TViewExchange exchange;
  std::unique_ptr<TLayerPanelView> layer;
  std::unique_ptr<TMaskPanelView> mask;
  std::unique_ptr<TRulerPanelView> ruler;
  std::unique_ptr<TEventListView> events;
  std::unique_ptr<TPreviewControl> preview;
  std::unique_ptr<TMaterialView> material;
  std::unique_ptr<TInformationView> information;
  std::unique_ptr<TLoupeControl> loupeControl;
  std::unique_ptr<TLoupeView> loupe;
  QMenu layerMenu, maskMenu, navigatorMenu, materialMenu;
  std::unique_ptr<TLayerViewMenu> layerLooks;
  std::unique_ptr<TLookMenu> maskLooks;
  std::unique_ptr<TNavigatorMenu> navigatorItems;
  std::unique_ptr<TMaterialMenu> materialItems;
  QMenu eventMenu;
  std::unique_ptr<TEventLogMenu> eventItems;

  void SetWindow(TDrawWindow* w);
  void SetPlayMode(bool play);
  void AppendEventItem(TStatCode code) { events->AppendItem(code); }
  // The capacity the profile keeps at exit.
  int EventCapacity() const { return events->Capacity(); }
};

}  // namespace zv
