/*
 * Builds the document views, wires them to one shared exchange and action set, and passes window
 * and play mode changes on to them. The views and menu helpers take references to one another, so
 * construction follows those dependencies. Members are destroyed in reverse order of declaration,
 * which lets each helper go before the menu and view it was given.
 */
#include "toolwindow/panels/DocPanels.h"

namespace zv {

TDocPanels::TDocPanels(TStroke& pen, int eventCapacity) {
  layer = std::make_unique<TLayerPanelView>(actions);
  mask = std::make_unique<TMaskPanelView>(actions);
  ruler = std::make_unique<TRulerPanelView>(actions);
  events = std::make_unique<TEventListView>();
  events->SetCanAppend(true);
  // A capacity of zero is passed on as it is; just negative values are replaced.
  events->SetCapacity(eventCapacity < 0 ? 5 : eventCapacity);
  preview = std::make_unique<TPreviewControl>();
  exchange.Preview = preview.get();
  // The preview reports its moves and turns to the exchange under its own party tag, which names
  // it as the source of the change. The callbacks capture this, so they are valid as long as this
  // object lives.
  preview->OnDisplayCenterChange = [this](TPreviewControl*, int x, int y) {
    exchange.SetDisplayCenter(eViewParty::preview, x, y);
  };
  preview->OnDisplayRotationChange = [this](TPreviewControl*, float r) {
    exchange.SetDisplayRotation(eViewParty::preview, r);
  };
  preview->OnResize = [this](TPreviewControl*) { exchange.PreviewMakeImage(); };
  material = std::make_unique<TMaterialView>(pen, exchange);
  information = std::make_unique<TInformationView>();
  loupeControl = std::make_unique<TLoupeControl>();
  loupe = std::make_unique<TLoupeView>(*loupeControl);
  layerLooks = std::make_unique<TLayerViewMenu>(layerMenu, *layer);
  maskLooks = std::make_unique<TLookMenu>(
      maskMenu, *mask->FLstMask,
      std::vector<std::pair<TListViewType, const char*>>{{lvText, QT_TR_NOOP("Text")},
                                                         {lvIconS, QT_TR_NOOP("Small icons")},
                                                         {lvIconM, QT_TR_NOOP("Medium icons")},
                                                         {lvIconL, QT_TR_NOOP("Large icons")},
                                                         {lvListS, QT_TR_NOOP("Small list")},
                                                         {lvListM, QT_TR_NOOP("Medium list")},
                                                         {lvListL, QT_TR_NOOP("Large list")}});
  // The helper is looked up when the menu is about to open, so its Popup runs before the menu
  // appears.
  QObject::connect(&maskMenu, &QMenu::aboutToShow, [this] { maskLooks->Popup(); });
  navigatorItems = std::make_unique<TNavigatorMenu>(navigatorMenu, *preview);
  materialItems = std::make_unique<TMaterialMenu>(materialMenu, *material, exchange);
  eventItems = std::make_unique<TEventLogMenu>(eventMenu, *events);
}

TDocPanels::~TDocPanels() {
  // The exchange is declared before the views and outlives them, so its raw pointers are cleared
  // before the member destructors free the widgets.
  exchange.Preview = nullptr;
  exchange.MaterialWindow = nullptr;
}

void TDocPanels::SetWindow(TDrawWindow* w) {
  layer->SetWindow(w);
  mask->SetWindow(w);
  ruler->SetWindow(w);
  exchange.SetWindow(w);
  // Whatever the window, the information view starts empty.
  information->UpdateInfomationView(nullptr, iuoNone, 0, 0);
}

// The three list panels take the new mode first, then the exchange updates the navigator.
void TDocPanels::SetPlayMode(bool play) {
  layer->SetPlay(play);
  mask->SetPlay(play);
  ruler->SetPlay(play);
  exchange.UpdateNavigatorView();
}

}  // namespace zv
