// The tool window's views of the attached document: the layer, mask, ruler, navigator,
// information, loupe, event log and reference picture views are made by their own units
// and held together; here they go into their dock views with their menus.
#include <QBoxLayout>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string_view>

#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/keys/SliderFilters.h"
#include "toolwindow/options/FrameOptRuler.h"
#include "toolwindow/options/OptionFrames.h"
#include "toolwindow/panels/DocPanels.h"
#include "ui/ModCtrls.h"
#include "ui/NumPopup.h"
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
  // The brush outline's size follows the brush the pen really draws with.
  d.exchange.NibRealRadius = [this] { return SelectNibRealRadius(); };
  // Layer, mask and ruler views leave edits alone while the document is transformed or
  // a text is edited in place.
  auto transforming = [this] { return windowFreeTransform(); };
  auto textEditing = [this] { return windowTextEditing(); };
  d.layer->IsTransforming = d.mask->IsTransforming = d.ruler->IsTransforming = transforming;
  d.layer->IsTextEditing = d.mask->IsTextEditing = d.ruler->IsTextEditing = textEditing;
  // The wheel over the navigator's picture zooms the document, as over the rest of the
  // navigator.
  d.preview->OnMoueWheel = [this](Qt::KeyboardModifiers m, int delta, QPoint) { NavigatorMouseWheel(m, delta); };

  // A double click on a row opens the properties of the row's layer, mask or ruler
  // through the main window's commands; the ruler view's new button asks for the new
  // ruler's name, kind and opacity first.
  auto properties = [this](const char* action) {
    return [this, action](TDrawWindow&) {
      if (!runMainAction) return false;
      runMainAction(action);
      return true;
    };
  };
  d.layer->FLstLyr->OnLayerInfo = properties("ActLyrOpt");
  d.mask->FLstMask->OnMaskInfo = properties("ActMaskOption");
  d.ruler->FLstRuler->OnRulerOptions = properties("actRlrProperty");
  d.ruler->ExecNewRulerDialog = [this](std::u16string& name, int& type, uint8_t& opaque) {
    SNewRulerParam param;
    if (zv::ExecNewRulerDialog(param, name, FOwner ? FOwner : window()) != QDialog::Accepted) return false;
    name = param.name;
    type = param.rulerType;
    opaque = param.opaque;
    return true;
  };

  // The older panel's opacity label scrubs the layer view's opacity.
  LayerDensityStart = [this] { FDocPanels->layer->LayerDensityStart(); };
  LayerDensityEnd = [this] { FDocPanels->layer->LayerDensityEnd(); };
  LayerDensityReset = [this] { FDocPanels->layer->LayerDensityReset(); };
  // The reference picture's open button asks for a picture.
  d.material->OpenDialog = [this] {
    return QFileDialog::getOpenFileName(this, tr("Open Reference Picture"), QString(),
                                        tr("Pictures (*.png *.jpg *.jpeg *.bmp);;All files (*)"))
        .toStdString();
  };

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
  // Another ruler picked in the list: the window draws it and its option frame shows it.
  d.ruler->FLstRuler->OnChange = [this](TzVListView*) {
    FDocPanels->ruler->UpdateRulerView(true);
    if (FOptFrames) FOptFrames->FLstRulerChange();
  };
  fillView(FViews[dvRuler], d.ruler.get());
  d.ruler->OnRulerEditMode = [this](bool enter) { RulerEditMode(enter); };
  buildRulerMenu();
  fillView(FViews[dvEvent], d.events.get());
  FViews[dvEvent]->AttachMenu(&d.eventMenu);
  // The log count question is the program's (its dialog joins it here).
  d.eventItems->OnCapacityChanged = [this](int c) {
    FEventCapacity = c;
    FProfile.EventCapacity = c;
  };
  fillView(FViews[dvInformation], d.information.get());
  fillView(FViews[dvMaterial], d.material.get());
  // The view is never narrower than its row of controls: its window opens showing them.
  FViews[dvMaterial]->setMinimumWidth(
      std::max(FViews[dvMaterial]->minimumWidth(), d.material->minimumSizeHint().width()));
  FViews[dvMaterial]->AttachMenu(&d.materialMenu);

  // The navigator: the preview over the whole view but a bottom row of the scale and
  // rotation numbers (their labels scrub them) and the zoom steps.
  TzVDockView* nav = FViews[dvNavigator];
  auto* col = new QVBoxLayout(nav);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(1);
  col->addWidget(d.preview.get(), 1);
  d.preview->show();
  // The preview shows the paper's own small picture, opaque.
  d.preview->OnDrawImage = [this](TPreviewControl*, TMTC& out, int, int) {
    const TPaper* p = FWindow ? FWindow->Paper() : nullptr;
    const TMTC* src = p ? p->Preview() : nullptr;
    if (!src || src->width() <= 0 || src->height() <= 0 || !out.Resize(src->width(), src->height())) return;
    for (int y = 0; y < src->height(); ++y)
      for (int x = 0; x < src->width(); ++x)
        *reinterpret_cast<uint32_t*>(out.pixel(x, y)) =
            *reinterpret_cast<const uint32_t*>(src->pixel(x, y)) | 0xFF000000u;
  };
  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 0, 2, 2);
  row->setSpacing(2);
  const int editW = 42 * FDpi / 96, editH = 17 * FDpi / 96, btnW = 18 * FDpi / 96, btnH = 16 * FDpi / 96;
  // The controls that work only while the attached window's view may change.
  auto controls = std::make_shared<std::vector<QWidget*>>();
  auto numberEdit = [&](TzVGlyphLabel* label, TNumMngr& model, const char* format, const char* unit) {
    label->setFixedSize(btnW + 4, editH);
    label->show();
    row->addWidget(label);
    auto* edit = new TNumLabelEditPopup(nav);
    edit->SetFormatString(format);
    edit->SetAssociate(&model);
    edit->setFixedSize(editW + btnW, editH);
    row->addWidget(edit);
    auto* sign = new QLabel(QString::fromUtf8(unit), nav);
    row->addWidget(sign);
    controls->insert(controls->end(), {label, edit, sign});
    return edit;
  };
  // The zoom slider puts 100 % at its middle; zoom and rotation snap to their steps with
  // Shift (or without it, when the preferences turn that round).
  auto snaps = [this] {
    return sliderSnaps(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier, FProfile.ForceDispParam);
  };
  DispScaleInFilter = dispScaleInFilter;
  DispScaleOutFilter = [snaps](float q) {
    const float p = dispScaleOutFilter(q);
    return snaps() ? dispScaleSnap(p) : p;
  };
  EdtDispRotOutFilter = [snaps](float q) { return snaps() ? dispRotSnap(q) : q; };
  TNumLabelEditPopup* scaleEdit = numberEdit(FLblDispScale, d.exchange.NumDispScale, "%1.1f", "%");
  scaleEdit->OnInFilter = [this](QObject*, float& p) {
    if (DispScaleInFilter) p = DispScaleInFilter(p);
  };
  scaleEdit->OnOutFilter = [this](QObject*, float& q) {
    if (DispScaleOutFilter) q = DispScaleOutFilter(q);
  };
  for (bool in : {true, false}) {
    auto* b = new TzVGlyphButton(nav);
    b->SetGlyphType(in ? zgZoomIn : zgZoomOut);
    b->setFixedSize(btnW, btnH);
    b->OnClick = [this, in](TItemPicker*) { NavigatorZoomStep(in); };
    row->addWidget(b);
    controls->push_back(b);
  }
  // The flip button shows down while the window's view is mirrored; a click mirrors it.
  FBtnFlipHorizontal = new TzVGlyphButton(nav);
  FBtnFlipHorizontal->SetGlyphType(zgFlipHorizontal);
  FBtnFlipHorizontal->setFixedSize(btnW, btnH);
  FBtnFlipHorizontal->SetGroupIndex(3003);
  FBtnFlipHorizontal->SetAllowAllUp(true);
  FBtnFlipHorizontal->OnClick = [this](TItemPicker*) { FDocPanels->exchange.FlipHorizontalClick(); };
  row->addWidget(FBtnFlipHorizontal);
  controls->push_back(FBtnFlipHorizontal);
  numberEdit(FLblDispRot, d.exchange.NumDispRot, "%1.0f", "\u00b0")->OnOutFilter = [this](QObject*, float& q) {
    if (EdtDispRotOutFilter) q = EdtDispRotOutFilter(q);
  };
  row->addStretch(1);
  col->addLayout(row);
  // The row's fields and units are as wide as the language's font makes them: the view
  // (and so its window) is never narrower, or the angle would be cut at the edge.
  nav->setMinimumWidth(std::max(nav->minimumWidth(), row->minimumSize().width()));
  nav->AttachMenu(&d.navigatorMenu);
  d.exchange.OnNavigatorState = [this, controls](bool active, bool flipped) {
    for (QWidget* c : *controls) c->setEnabled(active);
    FBtnFlipHorizontal->SetDown(flipped);
  };
  d.exchange.UpdateNavigatorView();

  // The hand tool's round controller over the document window; SetWindow places it.
  FGrbCtrl = new TGrabberControl;
  FGrbCtrl->hide();
  FGrbCtrl->setCursor(Qt::ArrowCursor);
  d.exchange.Controller = FGrbCtrl;
  FGrbCtrl->OnChange = [this](TGrabberControl* c) { FDocPanels->exchange.GrbCtrlChange(c->DragPart()); };
  FGrbCtrl->OnGrabberEnter = [this](TGrabberControl* c) { FDocPanels->exchange.GrabberStart(c->DragPart()); };
  FGrbCtrl->OnGrabberExit = [this](TGrabberControl* c) { FDocPanels->exchange.GrabberEnd(c->DragPart()); };
  // The hand frame's size list resizes the controller; on a window it stays centred.
  FOptFrames->changeGrabberSize = std::bind_front(&TViewExchange::GrabberSizeChange, &d.exchange);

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

namespace {

// The ruler menu's items: the item's name, its caption and the main window's action it
// runs (none for the two looks).
struct SRulerItem {
  const char* item;
  const char* caption;
  const char* action;
  bool usable;  // needs a window that can use rulers, not only one that takes edits
};
constexpr SRulerItem kRulerItems[] = {
    {"MenuRulerParallel", QT_TR_NOOP("New Parallel Ruler"), "actRlrParallel", false},
    {"MenuRulerRadiant", QT_TR_NOOP("New Radiant Ruler"), "actRlrRadiant", false},
    {"MenuRulerCircle", QT_TR_NOOP("New Circle Ruler"), "actRlrCircle", false},
    {"MenuRulerPersOne", QT_TR_NOOP("New 1-Point Perspective"), "actRlrOnePointPers", false},
    {"MenuRulerPersTwo", QT_TR_NOOP("New 2-Point Perspective"), "actRlrTwoPointPers", false},
    {"MenuRulerPersThree", QT_TR_NOOP("New 3-Point Perspective"), "actRlrThreePointPers", false},
    {"MenuRulerDuplicate", QT_TR_NOOP("Duplicate Ruler"), "actRlrDup", true},
    {"MenuRulerDelete", QT_TR_NOOP("Delete Ruler"), "actRlrDel", true},
    {"MenuRulerProperty", QT_TR_NOOP("Ruler Properties..."), "actRlrProperty", true},
    {"MenuRulerIconM", QT_TR_NOOP("Icons"), nullptr, false},
    {"MenuRulerListM", QT_TR_NOOP("List"), nullptr, false}};

}  // namespace

void TToolForm::buildRulerMenu() {
  FRulerMenu = new QMenu(this);
  auto items = std::make_shared<TRulerMenuItems>();
  for (const SRulerItem& r : kRulerItems) {
    const std::string_view item = r.item;
    if (item == "MenuRulerDuplicate" || item == "MenuRulerIconM") FRulerMenu->addSeparator();
    QAction* a = FRulerMenu->addAction(QObject::tr(r.caption));
    a->setObjectName(QString::fromLatin1(r.item));
    if (r.action) (r.usable ? items->usable : items->allowed).push_back(a);
    connect(a, &QAction::triggered, this, [this, a] { MenuRulerClick(a); });
  }
  connect(FRulerMenu, &QMenu::aboutToShow, this, [this, items] {
    PopRulerPopup(*FDocPanels->ruler, *items, windowFreeTransform(), windowTextEditing());
    const TListViewType t = FDocPanels->ruler->FLstRuler->ListType();
    FRulerMenu->findChild<QAction*>(QStringLiteral("MenuRulerIconM"))->setCheckable(true);
    FRulerMenu->findChild<QAction*>(QStringLiteral("MenuRulerIconM"))->setChecked(t == lvIconM);
    FRulerMenu->findChild<QAction*>(QStringLiteral("MenuRulerListM"))->setCheckable(true);
    FRulerMenu->findChild<QAction*>(QStringLiteral("MenuRulerListM"))->setChecked(t == lvListM);
  });
  FViews[dvRuler]->AttachMenu(FRulerMenu);
}

void TToolForm::MenuRulerClick(QAction* item) {
  if (!item || !FDocPanels) return;
  const QString name = item->objectName();
  for (const SRulerItem& r : kRulerItems) {
    if (name != QLatin1String(r.item)) continue;
    if (r.action) {
      if (runMainAction) runMainAction(r.action);
      return;
    }
    TRulerPanelView& v = *FDocPanels->ruler;
    const bool icons = name == QLatin1String("MenuRulerIconM");
    if (icons) v.FLstRuler->SetDirection(lvdTopDown);
    v.FLstRuler->SetListType(icons ? lvIconM : lvListM);
    v.UpdateRulerView(false);
    return;
  }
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

void TToolForm::PointerMoved(TDrawWindow* w, QPoint viewPos, TPointF paperPos) {
  // Only the attached document: the reference picture's window is none.
  if (!FDocPanels || !w || w != FWindow) return;
  FDocPanels->information->UpdateInfomationView(w, iuoStandard, float(viewPos.x()), float(viewPos.y()));
  if (!FViews[dvLoupe] || !FViews[dvLoupe]->isVisible()) return;
  const bool hold = w->isStrokingNow() || (CapsLockOn && CapsLockOn());
  FDocPanels->loupe->UpdateLoupeView(w, int(std::trunc(paperPos.x)), int(std::trunc(paperPos.y)), hold);
}

void TToolForm::AppendEventItem(TStatCode code) {
  if (FDocPanels) FDocPanels->AppendEventItem(code);
}

// What the document window reports goes to the views; a report from another window
// than the attached one is not shown.
void TToolForm::SetDisplaySize(TDrawWindow* sender, int32_t width, int32_t height) {
  if (FDocPanels && sender == FWindow) FDocPanels->exchange.SetDisplaySize(eViewParty::window, width, height);
}

void TToolForm::PreviewMakeImage(TDrawWindow* window) {
  if (FDocPanels && window == FWindow) FDocPanels->exchange.PreviewMakeImage();
}

void TToolForm::UpdateLayerView() {
  if (FDocPanels) FDocPanels->layer->UpdateLayerView();
}

void TToolForm::UpdateMaskView() {
  if (FDocPanels) FDocPanels->mask->UpdateMaskView();
}

// The ruler list of the views and the active ruler's option frame both follow.
void TToolForm::UpdateRulerView(bool select) {
  if (FDocPanels) FDocPanels->ruler->UpdateRulerView(select);
  if (FShownFrame == eOptionFrame::ruler || FToolSubMode == tskRuler) FOptFrames->updateOptionRuler(false);
}

// The window reports its own view: the navigator, the controller and the edits show it,
// and nothing goes back to the window.
void TToolForm::viewReport(TDrawWindow* w) {
  if (!FDocPanels || !w || w != FWindow || !w->Paper()) return;
  TViewExchange& x = FDocPanels->exchange;
  const TViewGeometry& v = w->View();
  x.SetDisplayScale(eViewParty::window, float(v.FViewScale) / float(TViewGeometry::kScale100));
  x.SetDisplayRotation(eViewParty::window, float(v.FViewRad));
  const TPointF c = v.ViewPos2PaperPos(TPointF{v.FViewportSize.x / 2.0f, v.FViewportSize.y / 2.0f}, 0);
  x.SetDisplayCenter(eViewParty::window, int(std::lround(c.x)), int(std::lround(c.y)));
  x.ShowFlip();
}

void TToolForm::SetClientSize(int32_t w, int32_t h) {
  if (FDocPanels) FDocPanels->exchange.SetClientSize(eViewParty::window, w, h);
}

void TToolForm::SetDisplayCenter(TPointF paperPos) {
  if (FDocPanels)
    FDocPanels->exchange.SetDisplayCenter(eViewParty::window, int(std::lround(paperPos.x)),
                                          int(std::lround(paperPos.y)));
}

TDrawWindow* TToolForm::listWindow(eToolList list) const {
  if (!FDocPanels) return nullptr;
  switch (list) {
    case eToolList::layers: return FDocPanels->layer->FLstLyr->DrawWindow();
    case eToolList::masks: return FDocPanels->mask->FLstMask->DrawWindow();
    case eToolList::rulers: return FDocPanels->ruler->FLstRuler->DrawWindow();
    default: return nullptr;
  }
}

int32_t TToolForm::listSelection(eToolList list) const {
  if (!FDocPanels) return -1;
  switch (list) {
    case eToolList::layers: return FDocPanels->layer->FLstLyr->SelectIndex();
    case eToolList::masks: return FDocPanels->mask->FLstMask->SelectIndex();
    case eToolList::rulers: return FDocPanels->ruler->FLstRuler->SelectIndex();
    default: return -1;
  }
}

// The navigator shows the attached window's view as it stands, told with the tool
// window as the sender so that nothing goes back to the window.
void TToolForm::showWindowView(TDrawWindow& w) {
  if (!FDocPanels) return;
  TViewExchange& x = FDocPanels->exchange;
  const TViewGeometry& v = w.View();
  x.SetClientSize(eViewParty::toolForm, v.FViewportSize.x, v.FViewportSize.y);
  x.SetDisplaySize(eViewParty::toolForm, w.Paper()->PaperSize().x, w.Paper()->PaperSize().y);
  const TPointF c = v.ViewPos2PaperPos(TPointF{v.FViewportSize.x / 2.0f, v.FViewportSize.y / 2.0f}, 0);
  x.SetDisplayCenter(eViewParty::toolForm, int(std::lround(c.x)), int(std::lround(c.y)));
  x.SetDisplayScale(eViewParty::toolForm, float(v.FViewScale) / float(TViewGeometry::kScale100));
  // The rotation shows negated, as the window's own reports do.
  x.SetDisplayRotation(eViewParty::toolForm, -float(v.FViewRad));
  x.PreviewMakeImage();
}

}  // namespace zv
