// The tool window's views of the attached document: the layer, mask, ruler, navigator,
// information, loupe, event log and reference picture views are made by their own units
// and held together; here they go into their dock views with their menus.
#include <QBoxLayout>
#include <QLabel>

#include "docwindow/DrawWindow.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/panels/DocPanels.h"
#include "ui/ModCtrls.h"
#include "ui/ViewControls.h"

namespace zv {

namespace {

// A view filled by one control, edge to edge.
void fillView(TzVDockView* view, QWidget* content) {
  auto* box = new QVBoxLayout(view);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(content);
  content->show();
}

}  // namespace

void TToolForm::buildDocViews() {
  FDocPanels = std::make_unique<TDocPanels>(FStroke, FProfile.EventCapacity);
  TDocPanels& d = *FDocPanels;
  // The navigator's scale runs from 3.125 to 3200 % and stops there; its rotation turns
  // round. Scrubbing a label moves along these ranges.
  d.exchange.NumDispScale.SetWraps(false, 3.125f, 3200);
  d.exchange.NumDispRot.SetWraps(true, -180, 180);
  // Layer, mask and ruler views leave edits alone while the document is transformed or
  // a text is edited in place.
  auto transforming = [this] { return windowFreeTransform(); };
  auto textEditing = [this] { return windowTextEditing(); };
  d.layer->IsTransforming = d.mask->IsTransforming = d.ruler->IsTransforming = transforming;
  d.layer->IsTextEditing = d.mask->IsTextEditing = d.ruler->IsTextEditing = textEditing;

  fillView(FViews[dvLayer], d.layer.get());
  FViews[dvLayer]->AttachMenu(&d.layerMenu);
  // Moving through the layer menu's blend items previews the mode; the menu's end gives
  // the layer its own mode back.
  FViews[dvLayer]->OnMenuItemSelect = [this](TzVDockView*, int position) {
    if (position >= 0) FDocPanels->layer->LayerBlendPreview(TBlendMode(position));
  };
  FViews[dvLayer]->OnEnterMenuLoop = [this](TzVDockView*) { FDocPanels->layer->LayerBlendPopupStart(); };
  FViews[dvLayer]->OnExitMenuLoop = [this](TzVDockView*) { FDocPanels->layer->LayerBlendPopupEnd(); };
  fillView(FViews[dvMask], d.mask.get());
  FViews[dvMask]->AttachMenu(&d.maskMenu);
  fillView(FViews[dvRuler], d.ruler.get());
  d.ruler->OnRulerEditMode = [this](bool enter) { RulerEditMode(enter); };
  fillView(FViews[dvEvent], d.events.get());
  fillView(FViews[dvInformation], d.information.get());
  fillView(FViews[dvMaterial], d.material.get());
  FViews[dvMaterial]->AttachMenu(&d.materialMenu);

  // The navigator: the preview over the whole view but a bottom row of the scale and
  // rotation numbers (their labels scrub them) and the zoom steps.
  TzVDockView* nav = FViews[dvNavigator];
  auto* col = new QVBoxLayout(nav);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(1);
  col->addWidget(d.preview.get(), 1);
  d.preview->show();
  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 0, 2, 2);
  row->setSpacing(2);
  const int editW = 42 * FDpi / 96, editH = 17 * FDpi / 96, btnW = 18 * FDpi / 96, btnH = 16 * FDpi / 96;
  auto numberEdit = [&](TzVGlyphLabel* label, TNumMngr& model, const char* format, const char* unit) {
    label->setFixedSize(btnW + 4, editH);
    label->show();
    row->addWidget(label);
    auto* edit = new TNumEdit(nav);
    edit->SetFormatString(format);
    edit->SetAssociate(&model);
    edit->setFixedSize(editW, editH);
    row->addWidget(edit);
    row->addWidget(new QLabel(QString::fromUtf8(unit), nav));
  };
  numberEdit(FLblDispScale, d.exchange.NumDispScale, "%1.1f", "%");
  for (bool in : {true, false}) {
    auto* b = new TzVGlyphButton(nav);
    b->SetGlyphType(in ? zgZoomIn : zgZoomOut);
    b->setFixedSize(btnW, btnH);
    b->OnClick = [this, in](TItemPicker*) { NavigatorZoomStep(in); };
    row->addWidget(b);
  }
  numberEdit(FLblDispRot, d.exchange.NumDispRot, "%1.0f", "\u00b0");
  row->addStretch(1);
  col->addLayout(row);
  nav->AttachMenu(&d.navigatorMenu);

  // The loupe control stays a centred square (LoupeViewResize).
  FLoupe = d.loupeControl.get();
  FLoupe->setParent(FViews[dvLoupe]);
  FLoupe->show();
  LoupeViewResize();
  applyLoupe();
}

TNumMngr& TToolForm::dispScaleModel() {
  return FDocPanels ? FDocPanels->exchange.NumDispScale : NumDispScale;
}

TNumMngr& TToolForm::dispRotModel() {
  return FDocPanels ? FDocPanels->exchange.NumDispRot : NumDispRot;
}

void TToolForm::RulerEditMode(bool enter) {
  if (enter) {
    FRulerPreTool = FToolMode;
    FRulerPreToolSub = FToolSubMode;
    FToolMode = tdRuler;
    FToolSubMode = tskRuler;
  } else if (FToolMode == tdRuler) {
    FToolMode = FRulerPreTool;
    FToolSubMode = FRulerPreToolSub;
  }
  if (FWindow && !FWindow->isEventPlaying()) FWindow->SetFixToolSubMode(FToolSubMode, true);
  UpdateOptionView(true);
}

void TToolForm::applyLoupe() {
  if (!FDocPanels) return;
  FDocPanels->loupeControl->SetMagnification(FLoupeMagnification);
  FDocPanels->loupeControl->SetGrid(FLoupeCenter);
  FDocPanels->loupe->LoupeStroking = FProfile.LoupeStroking == 1;
}

void TToolForm::AppendEventItem(TEventCode code) {
  if (FDocPanels) FDocPanels->AppendEventItem(code);
}

}  // namespace zv
