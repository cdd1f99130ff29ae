#include "toolwindow/ToolForm.h"
#include "ui/ShownText.h"

#include "toolwindow/options/OptionFrames.h"
#include "toolwindow/options/FrameOptBrush.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "brush/Stroke.h"
#include "dialogs/text/FontWindow2.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "panels/presets/PenMethodList.h"
#include "toolwindow/BrushDispatch.h"
#include "toolwindow/colour/ColorView.h"
#include "toolwindow/keys/SliderFilters.h"
#include "ui/NumPopup.h"
#include "toolwindow/panels/DocPanels.h"
#include "ui/ViewControls.h"
#include "ui/Appearance.h"
#include "ui/MessageBox.h"
#include "ui/ModCtrls.h"

namespace zv {

namespace {
// The preset set's file kind of each list the tool window asks about at exit.
TOpenFilterType presetFilterOf(TToolForm::ePresetList k) {
  switch (k) {
    case TToolForm::ePresetList::brushes: return ofPenMethodsW;
    case TToolForm::ePresetList::nibs: return ofPenShapesW;
    case TToolForm::ePresetList::swatches: return ofColorPalettesW;
    case TToolForm::ePresetList::gradients: return ofGradientsW;
    case TToolForm::ePresetList::tones: break;
  }
  return ofScreenTonesW;
}
}  // namespace

// ---- option frames ----

eOptionFrame optionFrameOfSubKind(TToolSubKind k) {
  if (k <= tskChangePenSize) return eOptionFrame::brush;
  switch (k) {
    case tskGradient: return eOptionFrame::gradation;
    case tskFillRectangle: case tskFillEllipse: case tskFillPolygon: case tskFillLasso: return eOptionFrame::fillFigure;
    case tskSeedFill: case tskSeedErase: case tskMagicWand: return eOptionFrame::seedFill;
    case tskSelectRectangle: case tskSelectEllipse: case tskSelectPolygon: case tskSelectLasso:
    case tskSelectDragMove: return eOptionFrame::select;
    case tskTransformSelection: case tskTransformLayer: case tskTransformSelectionWithLayer:
      return eOptionFrame::freeTransform;
    case tskLayerDragMove: case tskLayerDragMoveWithSelection: return eOptionFrame::layerMove;
    case tskRuler: return eOptionFrame::ruler;
    case tskSpuitForeground: return eOptionFrame::eyedropper;
    case tskGrabberPosition: case tskGrabberRotation: return eOptionFrame::grabber;
    default: return eOptionFrame::none;
  }
}

const char* optionFrameName(eOptionFrame f) {
  static const char* const kNames[] = {"none",   "brush",         "gradation", "fillFigure", "seedFill",  "select",
                                       "freeTransform", "layerMove", "ruler",      "eyedropper", "grabber", "event"};
  return kNames[size_t(f)];
}

std::array<TToolForm::TOptionFrameMaker, 12>& TToolForm::optionFrameMakers() {
  static std::array<TOptionFrameMaker, 12> makers;
  return makers;
}

void TToolForm::RegisterOptionFrame(eOptionFrame kind, TOptionFrameMaker make) {
  if (kind != eOptionFrame::none && size_t(kind) < optionFrameMakers().size())
    optionFrameMakers()[size_t(kind)] = std::move(make);
}

const char* toolMenuItemName(TToolDetail d) {
  switch (d) {
    case tdEraser6: return "MenuEraser5";  // the item kept its older name
    case tdSeedEraser: return "MenuSeedEraser";
    case tdBlur4: return "MenuBlur4";
    case tdFingerTip4: return "MenuFingerTip4";
    case tdSpread4: return "MenuSpread4";
    case tdBurn4: return "MenuBurn4";
    case tdDodge4: return "MenuDodge4";
    case tdFillRectangle: return "MenuFillRectangle";
    case tdFillEllipse: return "MenuFillEllipse";
    case tdFillPolygon: return "MenuFillPolygon";
    case tdFillLasso: return "MenuFillLasso";
    case tdSeedFill: return "MenuSeedFill";
    case tdGradient: return "MenuGradient";
    case tdSelectRectangle: return "MenuSelectRectangle";
    case tdSelectEllipse: return "MenuSelectEllipse";
    case tdSelectPolygon: return "MenuSelectPolygon";
    case tdSelectLasso: return "MenuSelectLasso";
    case tdLayerMove: return "MenuLayerMove";
    case tdLayerMoveWithSelection: return "MenuLayerMoveWithSelection";
    case tdFillText: return "MenuFillText";
    case tdSelectText: return "MenuSelectText";
    default: return "";
  }
}

// ---- tool button ----

TToolButton::TToolButton(TToolKind kind, QWidget* parent) : QAbstractButton(parent), FKind(kind) {
  setCheckable(true);
  setAutoExclusive(false);
  setFocusPolicy(Qt::NoFocus);
}

void TToolButton::SetGlyphType(TzVGlyphType g) {
  FGlyph = g;
  update();
}

void TToolButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  const QPalette& pal = palette();
  p.fillRect(r, isChecked() ? pal.color(QPalette::Midlight) : pal.color(QPalette::Button));
  // A raised or sunken one-pixel frame.
  p.setPen(isChecked() ? pal.color(QPalette::Shadow) : pal.color(QPalette::Light));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(isChecked() ? pal.color(QPalette::Light) : pal.color(QPalette::Dark));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  const int state = !isEnabled() ? 2 : (isChecked() ? 1 : 0);
  if (const TMemoryGraphic* g = GlyphManager().GetGlyphs(FGlyph, state))
    DrawGraphic(p, *g, (width() - g->Width()) / 2, (height() - g->Height()) / 2, true);
  if (FMenu) {
    // The drop part: a small triangle in the lower right corner.
    const int x = width() - 3, y = height() - 3;
    p.setPen(Qt::NoPen);
    p.setBrush(pal.color(QPalette::WindowText));
    const QPoint tri[3] = {{x, y - 3}, {x, y}, {x - 3, y}};
    p.drawPolygon(tri, 3);
  }
}

void TToolButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) return;
  if (FMenu && e->position().x() >= width() - 8 && e->position().y() >= height() - 8) {
    FMenu->popup(mapToGlobal(QPoint(width(), 0)));
    return;
  }
  if (OnDown) OnDown(this);
}

void TToolButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

// ---- the window ----

namespace {

// The profile's view records in the order the layout loader compares them.
constexpr TDockViewTag kParamOrder[] = {dvOption, dvNavigator, dvInformation, dvColor, dvSwatch,
                                        dvBrush,  dvPenNib,    dvLayer,       dvMask,  dvRuler,
                                        dvEvent,  dvLoupe,     dvMaterial};
constexpr int kViewCount = 13;

QString toolCaption(TToolDetail d) {
  std::string s;
  toolDisplayName(d, s);
  return QString::fromStdString(s);
}

}  // namespace

TToolForm::TToolForm(CAppProfile& profile, TStroke& stroke, int dpi, QWidget* owner)
    : TDockFloatForm(owner), FProfile(profile), FStroke(stroke), FDpi(dpi > 0 ? dpi : 96), FOwner(owner) {
  setWindowTitle(QObject::tr("Tools"));
  FPresets = std::make_unique<TPresetFiles>(profile);
  FPresets->LoadDefaults();
  // The preset sets answer the closing question for their lists.
  presetModified = [this](ePresetList k) { return FPresets->modified(presetFilterOf(k)); };
  SavePreset = [this](ePresetList k, bool overwrite, bool confirm) {
    return FPresets->SavePreset(presetFilterOf(k), overwrite, confirm);
  };
  // The manager's first window is the tool window itself; the others are made with the
  // main window as their parent, so they stay above it and snap to its client area.
  FPalMngr = std::make_unique<TDockFloatManager>(owner);
  FPalMngr->AddForm(this);
  // The wheel that no view takes goes to the document window under the pointer.
  FPalMngr->ActiveMDIChild = [this]() -> QWidget* { return FWindow; };
  // A tool chosen during a free transform applies, discards or keeps it as the painter
  // answers; one chosen during an in-place text edit ends the edit.
  showTransformEndDialog = [] { return ConfirmBox(trStd("Apply the free transform?"), mbYes | mbNo | mbCancel); };
  transformEnd = [this](bool apply) {
    if (FWindow) FWindow->transformEnd(apply);
  };
  endTextEdit = [this](bool keep) {
    if (FWindow) FWindow->endTextEdit(keep);
  };
  for (int d = 0; d < kToolDetailCount; ++d) FNextDetails[size_t(d)] = TToolDetail(d);
  NumToolDens.SetValues(100, 1, 100);
  NumToolDens.SetValueDefault(100);
  NumNibRadius.SetValues(1, 0.1f, 500);
  NumNibRadius.SetWraps(false, 0.1f, 500);
  NumNibRadius.SetValueCenter(20);
  NumBrushSpace.SetValues(10, 1, 200);
  NumBrushSpace.SetValueDefault(10);
  FUseOldOptionView = profile.UseOldOptionView;
  // The colour view writes the stroke's colours into the profile as it is made: the
  // colours of the last run are kept until the settings are read.
  FStoredColours = {profile.colorFG, profile.colorBG};
  buildToolBox();
  buildViews();
  buildGradTone();
  // The window starts in the playing state, in which option changes are ignored,
  // until its creation is complete.
  SetPlayMode(false);
}

TToolForm::~TToolForm() {
  // The controller may stand on a document window that outlives this one; its handlers
  // reach into the document views.
  delete FGrbCtrl.data();
  releaseGradTone();
  // The document views go first: their dock views would otherwise free them a second
  // time.
  FDocPanels.reset();
  // The manager frees its floating windows, which let their views go; the tool window
  // is freed by its owner, and the views by the tool window, each once.
  FPalMngr->ExtractForm(this);
  FPalMngr.reset();
  for (TzVDockView*& v : FViews) {
    delete v;
    v = nullptr;
  }
}

void TToolForm::buildToolBox() {
  const int w = 27 * FDpi / 96, h = 21 * FDpi / 96;
  struct SButton {
    TToolKind kind;
    TzVGlyphType glyph;
  };
  static constexpr SButton kButtons[16] = {
      {tkPencil, zgPencil5},         {tkEraser, zgEraser5},        {tkWaterColor, zgWaterColor5},
      {tkAirBrush, zgAirBrush5},     {tkBlurFinger, zgBlur4},      {tkBurnDodge, zgBurn4},
      {tkFillFigure, zgFillRectangle}, {tkFillGradient, zgSeedFill}, {tkSelect, zgSelectRectangle},
      {tkMagicWand, zgMagicWand},    {tkLayerMove, zgMoveLayer},   {tkText, zgFillText},
      {tkTrim, zgCrop},              {tkSpuit, zgSpuit},           {tkGrabber, zgGrabber},
      {tkZoom, zgZoom}};
  for (int i = 0; i < 16; ++i) {
    const SButton& b = kButtons[i];
    auto* btn = new TToolButton(b.kind, this);
    btn->setGeometry(i % 2 == 0 ? 1 : w + 3, (i / 2) * h + 2, w, h);
    btn->SetGlyphType(b.glyph);
    std::string hint;
    toolDisplayName(DefaultToolDetails[b.kind], hint);
    btn->setToolTip(QString::fromStdString(hint));
    const auto details = toolMenuDetails(b.kind);
    if (!details.empty()) {
      auto* menu = new QMenu(this);
      for (TToolDetail d : details) {
        QAction* a = menu->addAction(toolCaption(d));
        a->setCheckable(true);
        a->setData(int(d));
        a->setObjectName(QString::fromLatin1(toolMenuItemName(d)));
        connect(a, &QAction::triggered, this, [this, d] { MenuClick(d); });
      }
      // Each item is ticked exactly when its detail is current.
      connect(menu, &QMenu::aboutToShow, this, [this, menu, details] {
        const auto acts = menu->actions();
        for (int k = 0; k < acts.size() && k < int(details.size()); ++k)
          acts[k]->setChecked(details[size_t(k)] == FToolMode);
      });
      btn->SetMenu(menu);
      FMenus[b.kind] = menu;
    }
    if (b.kind == tkTrim || b.kind == tkGrabber || b.kind == tkZoom)
      btn->OnDblClick = [this](TToolButton* s) { BtnDblClick(s->Kind()); };
    btn->OnDown = [this](TToolButton* s) { BtnClick(s->Kind(), QApplication::keyboardModifiers() & Qt::AltModifier); };
    FButtons[b.kind] = btn;
  }
  FButtons[tkPencil]->setChecked(true);
  const int cell = 40 * FDpi / 96;
  const int cellTop = 8 * h + 10;
  FToolCellRect = QRect((2 * w + 3 - cell) / 2, cellTop, cell, cell);
  // The gradient and tone choice lists sit below the visible area: the client ends
  // where the first of them begins.
  setFixedSize(2 * w + 3, cellTop + cell + 8);
}

void TToolForm::paintEvent(QPaintEvent*) {
  // The tool box's colour cell: the background colour behind the foreground colour.
  // The colour cell control itself belongs to the colour panels; this shows the pen's
  // colours until it takes the place.
  QPainter p(this);
  const QRect r = FToolCellRect;
  const int s = r.width() * 2 / 3;
  const QRect back(r.right() - s + 1, r.bottom() - s + 1, s, s), front(r.left(), r.top(), s, s);
  auto cell = [&p](const QRect& q, QRgb c) {
    p.fillRect(q, QColor::fromRgb(c));
    p.setPen(Qt::black);
    p.drawRect(q.adjusted(0, 0, -1, -1));
  };
  cell(back, FProfile.colorBG | 0xFF000000u);
  cell(front, FStroke.DrawColor() | 0xFF000000u);
  // Disabled while a free transform runs: the colours are veiled.
  if (!FToolCellEnabled) p.fillRect(r, QColor(240, 240, 240, 160));
}

void TToolForm::buildViews() {
  struct SView {
    TDockViewTag tag;
    const char* caption;
    int w, h;
  };
  // In the order of their creation.
  static constexpr SView kViews[] = {
      {dvOption, "", 210, 162},          {dvNavigator, QT_TR_NOOP("Navigator"), 200, 150}, {dvInformation, QT_TR_NOOP("Information"), 200, 96},
      {dvColor, QT_TR_NOOP("Colour"), 200, 120},     {dvSwatch, QT_TR_NOOP("Swatches"), 200, 120},     {dvBrush, QT_TR_NOOP("Brush Set"), 200, 150},
      {dvPenNib, QT_TR_NOOP("Nib Set"), 200, 150},   {dvLayer, QT_TR_NOOP("Layers"), 200, 200},        {dvMask, QT_TR_NOOP("Selection"), 200, 120},
      {dvRuler, QT_TR_NOOP("Rulers"), 200, 120},     {dvEvent, QT_TR_NOOP("Event Record"), 200, 120},  {dvLoupe, QT_TR_NOOP("Loupe"), 200, 200},
      {dvMaterial, QT_TR_NOOP("Reference Picture"), 200, 200}};
  for (const SView& s : kViews) {
    auto* v = new TzVDockView(s.tag, QObject::tr(s.caption));
    v->resize(std::max(s.w, v->minimumWidth()), std::max(s.h, v->minimumHeight()));
    FViews[size_t(s.tag)] = v;
  }
  TzVDockView* opt = FViews[dvOption];
  opt->SetCaption(toolCaption(FToolMode));
  opt->setMinimumSize(210, 162);
  FViews[dvInformation]->setFixedHeight(96);
  FViews[dvColor]->setMaximumHeight(4 * 120);
  // The colour view; the colours it spreads reach the attached document window's brush.
  TColorView* colours = MakeColourView(FViews[dvColor], nullptr, &FStroke, &FProfile);
  colours->windowAttached = [this] { return FWindow != nullptr; };
  colours->windowPlaying = [this] { return FWindow && FWindow->isEventPlaying(); };
  colours->onWindowBrush = [this](uint32_t fg, uint32_t bg) { FWindow->SetBrushColor(fg, bg); };
  colours->onColoursSpread = [this] { update(); };
  // No colour changes under a stroke being drawn; the gradients' foreground and
  // background stops follow the painting colours.
  colours->waitStrokeEnd = [this] {
    if (FWindow) FWindow->WaitStrokeEnd();
  };
  colours->onGradientColors = [this](uint32_t fg, uint32_t bg) {
    if (FChkGrad) FChkGrad->SetColor(fg, bg);
  };
  // An open Text window follows the foreground.
  colours->onFontColor = [this](const TColorPickerValue& fg) {
    if (TFontWindow2* f = FWindow ? FWindow->dlgFont() : nullptr)
      f->followColor(sBGRA::fromU32(PickerValueToARGB(fg, 255)));
  };
  TSwatchListView* swatches = MakeSwatchView(FViews[dvSwatch], colours, FPresets->SwtMngr());
  FPresets->afterLoadSwatch = [swatches](bool append) { SwatchListAfterLoad(*swatches, append); };
  makeSwatchButtons(swatches);
  MakePresetViews();
  FPresets->BindPopups();
  FViews[dvLoupe]->setMaximumHeight(320);
  // The option frames and the older panel fill the option view; each is filled by its
  // own panel when that exists, and all start hidden.
  FOptFrames = std::make_unique<TOptionFrames>(*this, FProfile, opt);
  for (size_t f = 1; f < FFrames.size(); ++f) {
    // A frame registered by a panel of its own first; the option frames otherwise.
    const QString name = QString::fromLatin1(optionFrameName(eOptionFrame(f)));
    const auto& maker = optionFrameMakers()[f];
    QWidget* w = maker ? maker(*this, opt) : nullptr;
    if (w) {
      w->setParent(opt);
      if (w->objectName().isEmpty()) w->setObjectName(name);
    } else {
      w = FOptFrames->frame(eOptionFrame(f));
      if (!w) w = new QWidget(opt);
      w->setObjectName(name);
    }
    w->hide();
    FFrames[f] = w;
  }
  // The loupe's pop-up menu.
  FLoupeMenu = new QMenu(this);
  for (int i = 0; i < 4; ++i) {
    QAction* a = FLoupeMenu->addAction(QStringLiteral("%1 %").arg(100 << i));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { MenuLoupeClick(i); });
  }
  FLoupeMenu->addSeparator();
  QAction* centre = FLoupeMenu->addAction(QObject::tr("Centre Lines"));
  centre->setCheckable(true);
  connect(centre, &QAction::triggered, this, [this] { MenuLoupeClick(5); });
  QAction* fixed = FLoupeMenu->addAction(QObject::tr("Keep Position While Painting"));
  fixed->setCheckable(true);
  connect(fixed, &QAction::triggered, this, [this] { MenuLoupeClick(6); });
  FViews[dvNavigator]->OnMouseWheel = [this](Qt::KeyboardModifiers m, int delta, QPoint) {
    NavigatorMouseWheel(m, delta);
  };
  connect(FLoupeMenu, &QMenu::aboutToShow, this, &TToolForm::PopLoupePopup);
  TzVDockView* loupe = FViews[dvLoupe];
  loupe->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(loupe, &QWidget::customContextMenuRequested, this,
          [this, loupe](const QPoint& at) { FLoupeMenu->popup(loupe->mapToGlobal(at)); });
  // The loupe stays a centred square as its view is resized.
  struct TResizeHook : QObject {
    std::function<void()> on;
    TResizeHook(QObject* parent, std::function<void()> f) : QObject(parent), on(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Resize) on();
      return false;
    }
  };
  loupe->installEventFilter(new TResizeHook(this, [this] { LoupeViewResize(); }));
  // The option frames fill their view at whatever size its window gives it.
  opt->installEventFilter(new TResizeHook(this, [this, opt] {
    for (QWidget* f : FFrames)
      if (f) f->setGeometry(0, 0, opt->width(), opt->height());
    if (FOldPanel) FOldPanel->setGeometry(0, 0, opt->width(), opt->height());
  }));
  FOldPanel = new QWidget(opt);
  FOldPanel->setObjectName(QStringLiteral("oldPanel"));
  FOldPanel->hide();
  buildOldPanel();
  buildOldTransformPanel();
  buildOldPanelSliders();
  buildOldPanelNib();
  buildDocViews();
}

void TToolForm::buildOldPanel() {
  buildValueLabels();
  // One row per value: the value label (dragging it scrubs the value), the edit and its
  // unit. The nib size row holds the radius edit and, in its place, the nib image's
  // scale edit. The brush list, nib control and the rest of the panel are the panels'.
  struct SRow {
    TzVGlyphLabel* label;
    TNumMngr* model;
    const char* format;
    const char* unit;
  };
  const SRow rows[kOldRows] = {{FLblOptDens, &NumToolDens, "%1.0f", "%"},
                               {FLblNibRadius, &NumNibRadius, "%1.1f", "px"},
                               {FLblNibMinRad, &NumNibMinRad, "%1.0f", "%"},
                               {FLblBrushSpace, &NumBrushSpace, "%1.0f", "%"},
                               {FLblBrushEfct1, &NumBrushEfct1, "%1.0f", ""},
                               {FLblBrushEfct2, &NumBrushEfct2, "%1.0f", ""},
                               {FLblBrushEfct3, &NumBrushEfct3, "%1.0f", ""},
                               {nullptr, &NumSmoothLevel, "%1.0f", ""}};
  const int rowH = 18 * FDpi / 96, editW = 42 * FDpi / 96;
  for (int i = 0; i < kOldRows; ++i) {
    auto* row = new QWidget(FOldPanel);
    row->setGeometry(4, 4 + i * (rowH + 4), 24 + editW + 30, rowH);
    QWidget* label = rows[i].label;
    if (!label) label = FLblSmoothLevel;
    label->setParent(row);
    label->setGeometry(0, 0, 24, rowH);
    label->show();
    auto* edit = new TNumEdit(row);
    edit->SetFormatString(rows[i].format);
    edit->SetAssociate(rows[i].model);
    edit->setGeometry(24, 0, editW, rowH);
    auto* unit = new QLabel(QString::fromLatin1(rows[i].unit), row);
    unit->setGeometry(24 + editW + 2, 0, 28, rowH);
    FOldEdits[size_t(i)] = edit;
    FOldRows[size_t(i)] = row;
    FOldUnits[size_t(i)] = unit;
    rows[i].model->OnChange = [this](TNumMngr* m) { PaintParamChange(m); };
  }
  auto* scale = new TNumEdit(FOldRows[kRowNibSize]);
  scale->SetFormatString("%1.0f");
  scale->SetAssociate(&NumNibShpScl);
  scale->setGeometry(FOldEdits[kRowNibSize]->geometry());
  scale->hide();
  FNibScaleEdit = scale;
  NumNibShpScl.OnChange = [this](TNumMngr* m) { PaintParamChange(m); };
  // Saving the brush into its preset (shown while the presets are not saved at once).
  FBtnToolSave = new TzVGlyphButton(FOldPanel);
  FBtnToolSave->SetGlyphType(zgSave);
  FBtnToolSave->setGeometry(24 + editW + 34, 4, 18 * FDpi / 96, 16 * FDpi / 96);
  FBtnToolSave->OnClick = [this](TItemPicker*) { OptionSave(); };
  // The cursor-key move's end: as if the mouse button were released in the document.
  BtnMoveOK = new QPushButton(QObject::tr("OK"), FOldPanel);
  BtnMoveOK->setGeometry(4, 4 + kOldRows * (rowH + 4), 24 + editW + 30, rowH + 4);
  BtnMoveOK->hide();
  connect(BtnMoveOK, &QPushButton::clicked, this, [this] { BtnMoveClick(); });
  // The playback display of the older panel: its progress bar and play glyph.
  FPlayProgress = new TGraphicProgressBar(FOldPanel);
  FPlayProgress->setGeometry(4, 8 + (kOldRows + 1) * (rowH + 4), 24 + editW + 30, rowH);
  FPlayProgress->hide();
}

void TToolForm::fillOldPanel() {
  // Control writes made here are the program's own: the change handler ignores them.
  TPaintParam& a = AliasParam();
  SStateGuard guard(FPalStat, psPaintParamChange);
  NumToolDens.SetValue(a.FDensity * 100);
  NumNibRadius.SetValue(a.Radius());
  NumNibShpScl.SetValue(a.ShapeImageScale() * 100);
  NumNibMinRad.SetValue(a.FMinRadius * 100);
  NumBrushSpace.SetValue(a.FSpace * 100);
  NumBrushEfct1.SetValue(a.FEffect1);
  NumBrushEfct2.SetValue(a.FEffect2);
  NumBrushEfct3.SetValue(a.FEffect3);
  NumSmoothLevel.SetValue(float(a.FSmoothLevel));
  const bool ft = windowFreeTransform(), te = windowTextEditing();
  const bool image = a.UseShapeImage();
  // The opacity stays while a text is edited; the brush's own controls go.
  const bool brush = !ft && !te;
  FOldRows[kRowDensity]->setVisible(a.supports(ppDensity) && !ft);
  FOldRows[kRowNibSize]->setVisible((a.supports(ppRadius) || a.supports(ppShapeImage)) && brush);
  FOldEdits[kRowNibSize]->setVisible(a.supports(ppRadius) && !image);
  FNibScaleEdit->setVisible(a.supports(ppShapeImage) && image);
  FNibScaleShown = FNibScaleEdit->isVisibleTo(FOldRows[kRowNibSize]);
  FOldUnits[kRowNibSize]->setText(image ? QStringLiteral("%") : QStringLiteral("px"));
  FOldRows[kRowMinRadius]->setVisible(a.supports(ppMinRadius) && brush);
  FOldRows[kRowSpace]->setVisible(a.supports(ppSpace) && brush);
  const TPaintParamType effects[3] = {ppEffect1, ppEffect2, ppEffect3};
  for (int e = 0; e < 3; ++e) {
    FOldRows[kRowEffect1 + e]->setVisible(a.supports(effects[e]) && brush);
    // The effect labels show the tool they tune.
    TzVGlyphLabel* const labels[3] = {FLblBrushEfct1, FLblBrushEfct2, FLblBrushEfct3};
    labels[e]->SetGlyphType(ToolModeToGlyphType(FToolMode));
  }
  TPaintMode m;
  const bool gen5 = toolDetailToPaintMode(m, FToolMode) && GetPaintLevelOfMode(m) == pl5;
  FOldRows[kRowSmooth]->setVisible(gen5 && brush);
  FBtnToolSave->setVisible(brush);
  FBtnToolSave->setEnabled(!FProfile.DrawToolAutoSave);
  fillOldPanelNib(a, ft, te);
}

bool TToolForm::UpdateSettings() {
  // Every number field with a pop-up slider, in the tool box and in every view, opens
  // it the way the painter chose.
  const TGraphicTrackbarOrientation o = FProfile.UseVertSlider ? gtVertical : gtHorizontal;
  std::vector<QWidget*> roots{this};
  for (TzVDockView* v : FViews)
    if (v) roots.push_back(v);
  for (QWidget* r : roots)
    for (TCustomNumPopupButton* b : r->findChildren<TCustomNumPopupButton*>()) b->Orientation = o;
  // With every change saved at once there is nothing to save by hand.
  FBtnToolSave->setEnabled(!FProfile.DrawToolAutoSave);
  return true;
}

void TToolForm::OptionSave() {
  if (SaveAlias) SaveAlias();
  DispatchPaintParam();
}

TzVDockView* TToolForm::View(TDockViewTag tag) const {
  return FViews[size_t(tag)];
}

TToolButton* TToolForm::ToolKindButton(TToolKind k) const {
  return FButtons[k];
}

QMenu* TToolForm::ToolMenu(TToolKind k) const {
  return FMenus[k];
}

// ---- tool selection ----

void TToolForm::ChangeToolMode(TToolDetail D) {
  const bool modeSwitch = FPalStat.test(psPlayModeUpdate) || FPalStat.test(psChangeOptionView);
  if ((D == FToolMode || FPalStat.test(psToolModeUpdate)) && !modeSwitch) return;
  // Another tool leaves ruler editing first, which gives back the tool it kept.
  if (FDocPanels && FDocPanels->ruler->RulerEditing()) FDocPanels->ruler->endRulerEdit();
  // The outgoing detail is remembered under the kind its pen end used; during a pen-end
  // switch under the end being left.
  const TStylusSwitch from = FPalStat.test(psStylusSwitchUpdate) ? TStylusSwitch(1 - FStylus) : FStylus;
  FLastTools[FLastTool[from]] = FToolMode;
  rememberKeyDetail(FToolMode);
  if (FWindow) {
    // Another tool ends an in-place text edit, keeping the text; then a waiting dragged
    // object is finished.
    if (windowTextEditing() && D != tdFillText && D != tdSelectText && endTextEdit) endTextEdit(true);
    FWindow->dragMoveObjectExecute();
  }
  {
    SStateGuard guard(FPalStat, psToolModeUpdate);
    FToolDensEnabled = ToolDensityEnabled(D);
    FToolMode = D;
    TToolSubKind s = toolDetailToSubKind(D);
    // A painting tool may start over with freehand strokes; the window is told the
    // stroke method it will really use.
    TPaintMode M;
    const bool painting = toolDetailToPaintMode(M, D);
    if (painting && FProfile.AutoFreeHand) FStrokeMethod = spmDrawLocus;
    if (s == tskDrawLocus) s = subPaintModeToToolSubKind(FStrokeMethod);
    FToolSubMode = s;
    if (FWindow && !FWindow->isEventPlaying()) FWindow->SetFixToolSubMode(s, true);
    followGrabber();
    const TToolKind k = ToolKindOfDetail(D);
    FLastTool[FStylus] = k;
    FLastTools[k] = D;
    rememberKeyDetail(D);
    for (TToolButton* b : FButtons)
      if (b) b->setChecked(b->Kind() == k);
    if (TToolButton* b = FButtons[k]) b->SetGlyphType(ToolModeToGlyphType(D));
    if (painting) {
      FBrushMode = M;
      const float limit = FUseOldOptionView ? nibRadiusLimitOfMode(M) : 500.0f;
      NumNibRadius.SetValueMax(limit);
      NumNibRadius.SetWrapMax(limit);
      NumNibRadius.SetValueCenter(20);
      FPaintLevel = paintLevelOfDetail(D);
      if (onPaintLevel)
        onPaintLevel(*FPaintLevel);
      else if (FWindow)
        FWindow->switchPaintLevel(*FPaintLevel);
      // The brush list shows the chosen tool's presets (all of them only when asked).
      if (FLstPenMtd && FLstPenMtd->PaintMode() != M) {
        SStateGuard list(FPalStat, psPenMtdUpdate);
        SStateGuard follows(FPalStat, psPenMtdFollowsTool);
        FLstPenMtd->SetPaintMode(M);
      }
    }
    if (!FToolDensEnabled) {
      NumToolDens.SetValue(100);
    } else if (k <= tkBurnDodge) {
      TPaintParam& a = AliasParam();
      NumToolDens.SetValue(a.FDensity * 100);
      DispatchPaintParam();
    } else if (float* kept = fillOpacitySetting(D)) {
      // The fill frames keep their own opacity in the profile; the pen fills with it.
      if (*kept > 0) {
        NumToolDens.SetValue(*kept * 100);
        DispatchOpaque(*kept);
      }
    }
  }
  setOptionCaption(toolCaption(D));
  UpdatePenNibView();
  UpdateOptionView(true);
  if (onClearHint) onClearHint();
}

void TToolForm::SelectToolKind(TToolKind k, bool repeat) {
  TToolDetail d = FLastTools[k];
  if (repeat && k == FLastTool[FStylus] && !FPalStat.test(psToolModeUpdate)) d = GetNextDetail(d);
  ChangeToolMode(d);
}

int TToolForm::keyLetterOf(TToolDetail d) const {
  const uint16_t key = getKeyByToolDetail ? getKeyByToolDetail(d) : 0;
  return key >= 'A' && key <= 'Z' ? key - 'A' : -1;
}

void TToolForm::rememberKeyDetail(TToolDetail d) {
  if (const int i = keyLetterOf(d); i >= 0) FLastToolsEx[size_t(i)] = d;
}

void TToolForm::setNextDetails() {
  // Among the shortcuts of a kind that share a detail's key, the next one's detail; a
  // detail alone on its key repeats itself.
  for (int d = 0; d < kToolDetailCount; ++d) {
    const TToolDetail t = TToolDetail(d);
    FNextDetails[size_t(d)] = getNextTool ? getNextTool(ToolKindOfDetail(t), t) : t;
  }
  FNextDetails[tdMagicWand] = tdMagicWand;
  FNextDetails[tdGrabberPosition] = tdGrabberPosition;
  FNextDetails[tdGrabberRotation] = tdGrabberPosition;
  FNextDetails[tdZoom] = tdZoom;
}

void TToolForm::setLastTools() {
  FLastToolsEx.fill(TToolDetail(kToolDetailCount));
  // The newest detail of each kind, and every detail of the kinds without generations;
  // a later detail takes a letter over from an earlier one.
  static constexpr TToolDetail kNewest[] = {tdPencil6, tdEraser6, tdSeedEraser, tdWaterColor6, tdAirBrush6,
                                            tdBlur4,   tdFingerTip4, tdSpread4, tdBurn4,       tdDodge4};
  for (TToolDetail d : kNewest) rememberKeyDetail(d);
  for (int d = tdFillRectangle; d <= tdZoom; ++d) rememberKeyDetail(TToolDetail(d));
  rememberKeyDetail(tdGrabberPosition);
  rememberKeyDetail(FToolMode);
}

void TToolForm::BtnClick(TToolKind k, bool alt) {
  // A running transform is applied, discarded or kept first, as the window asks.
  if (FWindow && windowFreeTransform()) {
    const int answer = showTransformEndDialog ? showTransformEndDialog() : 2;
    if (answer != 6 && answer != 7) return;
    if (transformEnd) transformEnd(answer == 6);
  }
  const TToolButton* b = FButtons[k];
  SelectToolKind(k, alt && !(b && b->Menu() && b->Menu()->isVisible()));
  // A click on the kind in use leaves the button down.
  if (b) FButtons[k]->setChecked(ToolKindOfDetail(FToolMode) == k);
}

void TToolForm::PopLoupePopup() {
  const QList<QAction*> items = FLoupeMenu->actions();
  // The zoom item whose eighths equal the magnification's, rounded.
  const int eighths = int(std::lround(FLoupeMagnification * 8));
  const int kEighths[] = {8, 4, 2, 1};
  for (int i = 0; i < 4; ++i) items[i]->setChecked(kEighths[i] == eighths);
  items[5]->setChecked(FLoupeCenter);
  items[6]->setChecked(FProfile.LoupeStroking == 1);
}

void TToolForm::MenuLoupeClick(int item) {
  if (item >= 0 && item < 4)
    FLoupeMagnification = 1.0f / float(1 << item);
  else if (item == 5)
    FLoupeCenter = !FLoupeCenter;
  else if (item == 6)
    FProfile.LoupeStroking = FProfile.LoupeStroking == 1 ? 0 : 1;
  applyLoupe();
}

void TToolForm::NavigatorMouseWheel(Qt::KeyboardModifiers shift, int delta) {
  if (!FWindow || delta == 0) return;
  bool in = delta < 0;
  if (shift & Qt::ControlModifier) in = !in;
  NavigatorZoomStep(in);
}

void TToolForm::NavigatorZoomStep(bool in) {
  if (!FWindow) return;
  if (FBtnZoomClick) {
    FBtnZoomClick(in);
    return;
  }
  const int cx = FWindow->width() / 2, cy = FWindow->height() / 2;
  if (in)
    FWindow->ZoomIn(false, cx, cy);
  else
    FWindow->ZoomOut(false, cx, cy);
}

bool TToolForm::CanClose() {
  if (FProfile.PresetSaveAsQuit == 2) return true;
  const bool overwrite = FProfile.PresetSaveAsQuit == 1, confirm = !overwrite;
  // A refusal keeps the program open, and the lists after it are not offered.
  for (ePresetList k : {ePresetList::brushes, ePresetList::nibs, ePresetList::swatches, ePresetList::gradients,
                        ePresetList::tones})
    if (presetModified && presetModified(k) && SavePreset && !SavePreset(k, overwrite, confirm)) return false;
  return true;
}

void TToolForm::BtnDblClick(TToolKind k) {
  if (!FWindow) return;
  switch (k) {
    case tkTrim:
      if (onTrim) onTrim();
      break;
    case tkGrabber:
      if (FProfile.RotGrabDblClk) FWindow->dispatchRotate(0, true);
      FWindow->ZoomAuto(false, false, true);
      break;
    case tkZoom:
      if (FProfile.RotZoomDblClk) FWindow->dispatchRotate(0, true);
      FWindow->ChangeZoom(36000, false);
      break;
    default:
      break;
  }
}

void TToolForm::MenuClick(TToolDetail d) {
  ChangeToolMode(d);
}

void TToolForm::BrushModeChosen(TPaintMode m) {
  const TToolDetail d = paintModeToToolDetail(m);
  if (d < kToolDetailCount) ChangeToolMode(d);
}

// ---- brush ----

TPaintParam& TToolForm::AliasParam() {
  if (brushAlias)
    if (TPaintParam* a = brushAlias(FBrushMode)) return *a;
  auto& p = FBrushes[FBrushMode];
  if (!p) {
    p = std::make_unique<TPaintParam>(FBrushMode);
    // The first working copy of a kind is the brush list's current preset when it is of
    // that kind, with its own name: saving the copy never renames the preset.
    if (FPresets) {
      CPenMethodMngr& list = FPresets->PenMtdMngr();
      TPaintMode mode;
      if (CPenMethodObj* preset = list.getObj(list.getCurIndex()))
        if (GetPaintModeOfMethod(*preset, mode) && mode == FBrushMode) p->Read(preset, false);
    }
  }
  return *p;
}

void TToolForm::PaintParamChange(TNumMngr* sender) {
  if (FIsPlay || FPalStat.test(psPaintParamChange)) return;
  {
    SStateGuard guard(FPalStat, psPaintParamChange);
    TPaintParam& a = AliasParam();
    // A value the brush already has is not written again.
    // A density set by a tool switch is not the painter's change: it is not saved.
    bool changed = false;
    auto take = [&](TNumMngr& m, TPaintParamType t, float& field, float scale) {
      if (sender == &m && a.supports(t) && m.Value() != field * scale) {
        field = m.Value() / scale;
        changed = changed || &m != &NumToolDens || !FPalStat.test(psToolModeUpdate);
      }
    };
    take(NumToolDens, ppDensity, a.FDensity, 100);
    take(NumBrushSpace, ppSpace, a.FSpace, 100);
    take(NumNibMinRad, ppMinRadius, a.FMinRadius, 100);
    take(NumBrushEfct1, ppEffect1, a.FEffect1, 1);
    take(NumBrushEfct2, ppEffect2, a.FEffect2, 1);
    take(NumBrushEfct3, ppEffect3, a.FEffect3, 1);
    if (sender == &NumNibRadius && !a.UseShapeImage() && a.supports(ppRadius) && NumNibRadius.Value() != a.Radius()) {
      a.setRadius(NumNibRadius.Value());
      changed = true;
    }
    if (sender == &NumNibShpScl && a.UseShapeImage() && a.supports(ppShapeImage) &&
        NumNibShpScl.Value() != a.ShapeImageScale() * 100) {
      a.setShapeImageScale(NumNibShpScl.Value() / 100);
      changed = true;
    }
    if (sender == &NumSmoothLevel && a.supports(ppSmoothLevel) && int32_t(NumSmoothLevel.Value()) != a.FSmoothLevel) {
      a.FSmoothLevel = int32_t(NumSmoothLevel.Value());
      changed = true;
    }
    // Once the brush is edited here, the nib pop-up no longer starts at the nib last
    // chosen from the nib list.
    FOldNibIndex = -1;
    // With every change saved at once the preset takes the brush now.
    if (changed && FProfile.DrawToolAutoSave && SaveAlias) SaveAlias();
  }
  UpdateOptionView(true);
  DispatchPaintParam();
}

void TToolForm::DispatchPaintParam() {
  if (!FWindow || FWindow->isEventPlaying()) return;
  DispatchPenParam();
}

void TToolForm::DispatchPenParam() {
  if (!FWindow || FWindow->isEventPlaying()) return;
  TPaintMode m;
  // Tools without a paint mode keep the brush the window has.
  if (!toolDetailToPaintMode(m, FToolMode)) return;
  TPaintParam& a = AliasParam();
  a.Write(&FStroke, true);
  switchGradTone();
  SBrushRecords r;
  a.Write(r.stroke);
  a.Write(r.pen);
  a.Write(r.attr);
  a.Write(r.grade);
  a.Write(r.render);
  dispatchOlderPens(a, r);
  FLastBrush = brushParamFromRecords(r, FStroke.DrawColor(), FProfile.colorBG, nullptr);
  FWindow->SetBrushParam(FLastBrush);
}

// The fourth and fifth generations: the stroke settings to the manager of the level in
// use, the pen records and the nib to both renderers.
void TToolForm::dispatchOlderPens(TPaintParam& a, const SBrushRecords& r) {
  TPaper* p = FWindow ? FWindow->Paper() : nullptr;
  if (!p) return;
  if (!FPenNibObj) FPenNibObj = std::make_unique<CPenShapeObj>();
  a.Write(FPenNibObj.get(), false, true);
  p->setOlderPens(r.stroke, r.attr, r.pen, r.render, r.grade);
  p->setOlderPenShapeObj(FPenNibObj.get());
}

// A fill or gradient tool has no brush of its own: its opacity is the pen's, which its
// fills read and record, and the painting brush keeps its own.
void TToolForm::DispatchOpaque(float opacity) {
  if (FWindow && FWindow->isEventPlaying()) return;
  if (float* kept = fillOpacitySetting(FToolMode)) {
    *kept = opacity;
    if (FWindow) FWindow->WaitStrokeEnd();
    FStroke.setOpaque(opacity);
    return;
  }
  AliasParam().FDensity = opacity;
  DispatchPaintParam();
}

float* TToolForm::fillOpacitySetting(TToolDetail d) {
  switch (ToolKindOfDetail(d)) {
    case tkFillFigure: return &FProfile.opaqueAreaFill;
    case tkFillGradient: return d == tdGradient ? &FProfile.opaqueGradate : &FProfile.opaqueSeedFill;
    default: return nullptr;
  }
}

bool TToolForm::SetPenNibSizeNext(bool shift) {
  stepNibSize(true, shift);
  return true;
}

bool TToolForm::SetPenNibSizePrev(bool shift) {
  stepNibSize(false, shift);
  return true;
}

void TToolForm::stepNibSize(bool up, bool shift) {
  // Shift steps the minimum size; the edits' change handlers send the brush on.
  if (shift) {
    // The edit of the panel in use: the older panel's, or the brush frame's.
    TNumMngr& m = FUseOldOptionView ? NumNibMinRad : FOptFrames->FFrameOptBrush->FrameOptBrush->NumBrushMinRadius.num;
    if (up)
      m.Increment(false);
    else
      m.Decrement(false);
    return;
  }
  TPaintParam& a = AliasParam();
  if (!FUseOldOptionView) {
    NumNibRadius.SetValue(StepNibDiameter(up, 2 * a.Radius()) / 2);
    return;
  }
  // The older panel moves along its slider's curved scale; an image nib steps its scale.
  const float step = up ? 0.028f : -0.028f;
  if (a.UseShapeImage()) {
    const float lo = NumNibShpScl.ValueMin(), hi = NumNibShpScl.ValueMax();
    NumNibShpScl.SetPosition(nibShapeScaleOutFilter(nibShapeScaleInFilter(NumNibShpScl.Position(), lo, hi) + step, lo, hi));
    return;
  }
  float pos = NumNibRadius.Position();
  if (EdtNibRadiusInFilter) pos = EdtNibRadiusInFilter(pos);
  pos += step;
  if (EdtNibRadiusOutFilter) pos = EdtNibRadiusOutFilter(pos);
  NumNibRadius.SetPosition(pos);
}

// ---- option view ----

bool TToolForm::windowFreeTransform() const {
  return FWindow && FWindow->isFreeTransform();
}

bool TToolForm::windowTextEditing() const {
  return FWindow && FWindow->Paper() && FWindow->Paper()->hasCustomTextEditor();
}

void TToolForm::setOptionViewSize(int w, int h, bool keepPinned) {
  TzVDockView* v = FViews[dvOption];
  v->setMinimumSize(w, h);
  v->setMaximumSize(w, h);
  v->resize(w, h);
  if (!keepPinned) {
    v->setMinimumSize(210, 162);
    v->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (TDockFloatForm* f = v->DockFloatForm()) {
    // The window's limits still hold the old size: let go of them, then the panes set
    // the new ones.
    f->setMinimumSize(0, 0);
    f->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    f->resize(w, f->height());
    f->AlignPanes(true);
  }
  for (QWidget* f : FFrames)
    if (f) f->setGeometry(0, 0, w, h);
  FOldPanel->setGeometry(0, 0, w, h);
}

void TToolForm::applyFreeTransformSize(bool ft) {
  TzVDockView* v = FViews[dvOption];
  if (ft && !FPalStat.test(psChangeOptionViewSize)) {
    FPalStat.set(psChangeOptionViewSize);
    FOptionWidth = v->width();
    FOptionHeight = v->height();
    setOptionViewSize(210, 340, true);
  } else if (!ft && FPalStat.test(psChangeOptionViewSize)) {
    setOptionViewSize(FOptionWidth, FOptionHeight, false);
    FPalStat.reset(psChangeOptionViewSize);
  }
}

void TToolForm::UpdateOptionView(bool redraw) {
  if (FIsPlay || FPalStat.test(psOptionUpdate) || FPalStat.test(psToolModeUpdate) ||
      FPalStat.test(psPaintParamChange) || FPalStat.test(psPenMtdUpdate))
    return;
  SStateGuard guard(FPalStat, psOptionUpdate);
  if (!redraw) return;
  if (FUseOldOptionView) changeOptionView(true);
  TPaintMode M;
  if (!FUseOldOptionView || !toolDetailToPaintMode(M, FToolMode)) {
    UpdateZV55OptionView();
    return;
  }
  const bool ft = windowFreeTransform();
  applyFreeTransformSize(ft);
  showOldTransform(ft);
  fillOldPanel();
  updateOldPanelLists(ft, windowTextEditing());
  FShownFrame = eOptionFrame::none;  // the older panel shows its own transform fields
  setOptionCaption(ft ? QObject::tr("Free Transform") : toolCaption(FToolMode));
  // The older panel also rests the tool box and the side views while a text is edited.
  setToolBoxEnabled(!ft && !windowTextEditing(), true);
}

void TToolForm::UpdateZV55OptionView() {
  if (FToolSubMode >= kToolSubKindCount) return;
  eOptionFrame f = optionFrameOfSubKind(FToolSubMode);
  if (f == eOptionFrame::ruler && !(FWindow && FWindow->Paper() && FWindow->Paper()->getActiveRulerData()))
    f = eOptionFrame::none;
  if (FOptionViewVisible) FOptFrames->initView(f);
  for (size_t i = 1; i < FFrames.size(); ++i) FFrames[i]->setVisible(eOptionFrame(i) == f && FOptionViewVisible);
  FShownFrame = f;
  showOldTransform(false);
  const bool ft = f == eOptionFrame::freeTransform || windowFreeTransform();
  applyFreeTransformSize(ft);
  setOptionCaption(ft ? QObject::tr("Free Transform") : toolCaption(FToolMode));
  UpdateToolView();
}

void TToolForm::changeOptionView(bool useOld) {
  if (FPalStat.test(psPaintParamChange)) return;
  TPaintMode M;
  // The older panel serves only the painting tools (and holds a playback's display):
  // every other tool keeps its frame.
  const bool painting = toolDetailToPaintMode(M, FToolMode) || FIsPlay;
  const bool frames = !useOld || !painting;
  const bool old = useOld && painting && !windowFreeTransform();
  if (frames == FOptionViewVisible && old == FOldOptionViewVisible) return;
  SStateGuard guard(FPalStat, psPaintParamChange);
  FOptionViewVisible = frames;
  FOldOptionViewVisible = old;
  for (size_t i = 1; i < FFrames.size(); ++i)
    if (!frames) FFrames[i]->hide();
  FOldPanel->setVisible(old);
  if (old) fillOldPanel();
  if (!FIsPlay) return;
  // A running playback's display moves to the form now shown.
  if (onUpdateEventView) onUpdateEventView();
  auto* frame = dynamic_cast<IPlayDisplayFrame*>(FFrames[size_t(eOptionFrame::event)]);
  if (old) {
    if (FPalStat.test(psChangeOptionViewSize)) {
      setOptionViewSize(FOptionWidth, FOptionHeight, false);
      FPalStat.reset(psChangeOptionViewSize);
    }
    if (frame) SetOldPlayDisplay(frame->playDisplay());
  } else if (frames) {
    if (!FPalStat.test(psChangeOptionViewSize)) {
      FPalStat.set(psChangeOptionViewSize);
      FOptionWidth = FViews[dvOption]->width();
      FOptionHeight = FViews[dvOption]->height();
      setOptionViewSize(kPlayFrameWidth, kPlayFrameHeight, true);
    }
    if (frame) frame->setPlayDisplay(OldPlayDisplay());
  }
}

SPlayDisplay TToolForm::OldPlayDisplay() const {
  return {FPlayProgress->Position(), FPlayProgress->PositionMax(), FPlayProgress->StartTime(),
          FPlayProgress->TextType(), FOldPlayGlyph};
}

void TToolForm::SetOldPlayDisplay(const SPlayDisplay& d) {
  FPlayProgress->SetPositions(d.position, d.max, d.startTime);
  FPlayProgress->SetTextType(d.textType);
  FOldPlayGlyph = d.playGlyph;
}

void TToolForm::BtnMoveClick() {
  if (FWindow) FWindow->stopCurrentEvent();
}

void TToolForm::setUseOldOptionView(bool useOld) {
  if (useOld == FUseOldOptionView) return;
  SStateGuard guard(FPalStat, psChangeOptionView);
  FUseOldOptionView = useOld;
  changeOptionView(useOld);
  UpdateOptionView(true);
  ChangeToolMode(FToolMode);
  showPlayUseButtons(FIsPlay && useOld);
}

void TToolForm::SetPlayMode(bool on) {
  if (on == FIsPlay) return;
  SStateGuard guard(FPalStat, psPlayModeUpdate);
  FIsPlay = on;
  FPlayCaption = on;
  FPlayCaptionPaused = false;
  if (FDocPanels) FDocPanels->SetPlayMode(on);
  followGrabber();
  if (on) {
    setOptionCaption(QString());
    // The playback display: the event frame, pinned when the frames are in use.
    for (size_t i = 1; i < FFrames.size(); ++i) FFrames[i]->hide();
    FOptFrames->initPlayback();
    FFrames[size_t(eOptionFrame::event)]->setVisible(!FUseOldOptionView);
    showPlayUseButtons(FUseOldOptionView);
    if (!FUseOldOptionView && !FPalStat.test(psChangeOptionViewSize)) {
      FPalStat.set(psChangeOptionViewSize);
      FOptionWidth = FViews[dvOption]->width();
      FOptionHeight = FViews[dvOption]->height();
      setOptionViewSize(kPlayFrameWidth, kPlayFrameHeight, true);
    }
    return;
  }
  FFrames[size_t(eOptionFrame::event)]->hide();
  showPlayUseButtons(false);
  if (FPalStat.test(psChangeOptionViewSize)) {
    setOptionViewSize(FOptionWidth, FOptionHeight, false);
    FPalStat.reset(psChangeOptionViewSize);
  }
  FOptionViewVisible = FOldOptionViewVisible = false;
  {
    // The option form is brought back even when the playback ends in the middle of
    // another change of the view: left undone, the tool's options would stay empty.
    const bool held = FPalStat.test(psPaintParamChange);
    FPalStat.reset(psPaintParamChange);
    changeOptionView(FUseOldOptionView);
    if (held) FPalStat.set(psPaintParamChange);
  }
  UpdateOptionView(true);
  // The playback painted with its own tools and brushes; the window now paints with
  // the tool window's again.
  if (FWindow && FWindow->Paper() && !FWindow->isEventPlaying()) {
    if (FWindow->GetToolSubMode() != FToolSubMode) FWindow->SetFixToolSubMode(FToolSubMode, true);
    if (FPaintLevel) FWindow->switchPaintLevel(*FPaintLevel);
    DispatchPaintParam();
  }
}

bool TToolForm::GetPlayMode() const {
  return FWindow && FWindow->isEventPlaying();
}

void TToolForm::InitFirstTime() {
  if (AttachMenuAction) AttachMenuAction();
  LoadSettings();
  // The stroke takes the colours, the brush its first state; then the views follow.
  update();
  firstGradTone();
  DispatchPaintParam();
  UpdateToolView();
  UpdateOptionView(true);
}

bool TToolForm::PresetEditAllowed() const {
  if (!FWindow) return true;
  // The window takes an edit command: no playback, no stroke running, and its document
  // runs neither a free transform nor an in-place text edit.
  return !FWindow->isEventPlaying() && !FWindow->isStrokingNow() && !windowFreeTransform() && !windowTextEditing();
}

void TToolForm::UpdatePenMtdView() {
  if (onUpdatePresetView) onUpdatePresetView(dvBrush, PresetEditAllowed());
}

void TToolForm::UpdatePenNibView() {
  if (onUpdatePresetView) onUpdatePresetView(dvPenNib, PresetEditAllowed());
}

void TToolForm::LoupeViewResize() {
  TzVDockView* v = FViews[dvLoupe];
  if (!FLoupe || !v) return;
  const int w = std::min(v->width(), 320), h = std::min(v->height(), 320);
  FLoupe->setGeometry((v->width() - w) / 2, (v->height() - h) / 2, w, h);
}

void TToolForm::UpdateToolView() {
  // The side views are left to the text-editing lock here.
  setToolBoxEnabled(!windowFreeTransform(), false);
}

void TToolForm::setToolBoxEnabled(bool on, bool views) {
  for (TToolButton* b : FButtons)
    if (b) b->setEnabled(on);
  if (on != FToolCellEnabled) {
    FToolCellEnabled = on;
    update(FToolCellRect);
  }
  setGradToneEnabled(on);
  if (!views) return;
  for (TDockViewTag t : {dvLayer, dvMask, dvRuler, dvEvent, dvSwatch, dvBrush, dvPenNib, dvColor})
    if (FViews[size_t(t)]) FViews[size_t(t)]->setEnabled(on);
}

void TToolForm::initTextEdit(bool enabled) {
  for (TDockViewTag t : {dvLayer, dvMask, dvBrush, dvPenNib, dvRuler}) FViews[size_t(t)]->setEnabled(enabled);
  setGradToneEnabled(enabled);
}

// ---- the document window ----

void TToolForm::SetWindow(TDrawWindow* w) {
  // The reference picture's window is a document window too, but no target.
  if (w && FDocPanels && w == FDocPanels->exchange.MaterialWindow) return;
  // The controller stays only where it already shows on this window; otherwise it is
  // taken off and placed again below.
  bool placeController = false;
  if (FGrbCtrl && !(!FGrbCtrl->isHidden() && w && FGrbCtrl->parentWidget() == w && FProfile.UseGrabCtrl)) {
    FGrbCtrl->hide();
    FGrbCtrl->setParent(nullptr);
    placeController = true;
  }
  FWindow = w;
  if (w) {
    // The hand and eyedropper options live in the profile; the window in use follows them.
    w->actualPixelsWithHandDoubleClick = FProfile.actualPixelsWithHandDoubleClick;
    w->colorPickupWhileDragging = FProfile.colorPickupWhileDragging;
  }
  if (FDocPanels) {
    FDocPanels->preview->SetWindow(w);
    FDocPanels->SetWindow(w);
  }
  if (!w) {
    if (FIsPlay) SetPlayMode(false);
    UpdatePenMtdView();
    UpdatePenNibView();
    return;
  }
  if (!w->Paper() || !w->Paper()->Ready()) return;
  if (placeController && FGrbCtrl) placeGrabber(*w);
  // The loupe shows what the paper shows behind its layers.
  if (FDocPanels) FDocPanels->loupeControl->SetBGStatus(w->Paper()->isVisCanvasColor(), w->Paper()->isVisBGPattern());
  {
    // The display numbers show the window's view; they are the program's own writes,
    // sent back to no one. The rotation is shown negated, as the window reports it.
    SStateGuard scale(FPalStat, psDisplayScaleUpdate), rot(FPalStat, psDisplayRotationUpdate);
    NumDispScale.SetValue(float(w->View().FViewScale) * 100.0f / float(TViewGeometry::kScale100));
    NumDispRot.SetValue(-w->View().FViewRad * 180.0f / float(M_PI));
  }
  showWindowView(*w);
  if (w->isEventPlaying()) {
    if (!FIsPlay) SetPlayMode(true);
    return;
  }
  // A window opened after the tool was chosen paints with it.
  if (w->GetToolSubMode() != FToolSubMode) w->SetFixToolSubMode(FToolSubMode, true);
  if (FPaintLevel) w->switchPaintLevel(*FPaintLevel);
  DispatchPaintParam();
  if (FIsPlay) SetPlayMode(false);
  UpdatePenMtdView();
  UpdatePenNibView();
}

void TToolForm::placeGrabber(TDrawWindow& w) {
  TGrabberControl& g = *FGrbCtrl;
  g.setParent(&w);
  g.move(-g.width(), -g.height());
  g.SetReverse(w.View().FViewFlipHorizontal);
  g.setVisible(FProfile.UseGrabCtrl && FToolSubMode == tskGrabberPosition && !FIsPlay);
  if (!g.isHidden())
    w.hideBrushGhost();
  else if (FToolSubMode == tskChangePenSize && FProfile.BrushGhost)
    w.showBrushGhostAt(w.mapFromGlobal(QCursor::pos()));
  const sSize client = w.View().FViewportSize;
  g.move((client.x - g.width()) / 2, (client.y - g.height()) / 2);
}

void TToolForm::followGrabber() {
  if (!FGrbCtrl || !FWindow || FGrbCtrl->parentWidget() != FWindow) return;
  const bool want = FProfile.UseGrabCtrl && FToolSubMode == tskGrabberPosition && !FIsPlay;
  if (want == !FGrbCtrl->isHidden()) return;
  if (want) {
    const sSize client = FWindow->View().FViewportSize;
    FGrbCtrl->move((client.x - FGrbCtrl->width()) / 2, (client.y - FGrbCtrl->height()) / 2);
    FGrbCtrl->show();
    FWindow->hideBrushGhost();
  } else {
    FGrbCtrl->hide();
  }
}

void TToolForm::windowClosing(TDrawWindow* w) {
  if (w == FWindow) SetWindow(nullptr);
}

// ---- the option frames' side of the document window ----

void TToolForm::SetPlayPaused(bool paused) {
  FOptFrames->SetPlayPaused(paused);
  if (!FPlayCaption) return;
  FPlayCaptionPaused = paused;
  setOptionCaption(QString());
}

void TToolForm::setOptionCaption(const QString& toolText) {
  TzVDockView* v = FViews[dvOption];
  if (!v) return;
  if (!FPlayCaption) {
    v->SetCaption(toolText);
    return;
  }
  v->SetCaption(QStringLiteral("%1 - %2").arg(QObject::tr("Event Record"),
                                              FPlayCaptionPaused ? QObject::tr("Pause") : QObject::tr("Playback")));
}

void TToolForm::SetPlayProgress(float percent) {
  FOptFrames->SetPlayProgress(int32_t(std::lround(percent * 10)), 1000, FOptFrames->FFrameOptEvent->FPlayProgress->StartTime());
}

void TToolForm::SetPlayStroke(const TStroke& stroke) {
  // Only the oldest pens' documents show the played stroke's settings.
  const TPaper* p = FWindow ? FWindow->Paper() : nullptr;
  if (!p || (p->getActPaintLevel() != PAINT_LEVEL_zV1 && p->getActPaintLevel() != PAINT_LEVEL_zV2)) return;
  if (!FOptFrames->SetPlayStroke(stroke)) return;
  showPlayUse(stroke.isGradationON(), stroke.isScreenToneON());
}

void TToolForm::SetPlayBrush(const TPaintParam& brush, bool useGradient, bool useTone) {
  if (!FOptFrames->SetPlayBrush(brush, useGradient, useTone)) return;
  showPlayUse(useGradient, useTone);
}

void TToolForm::setPlayColor(uint32_t fg, uint32_t bg) {
  FOptFrames->SetPlayColor(fg, bg);
}

void TToolForm::setDragObjectMode(bool pending) {
  FOptFrames->setDragObjectMode(pending);
}

bool TToolForm::currentGradAttr(SGradAttr& attr) const {
  attr = FOptFrames->GradAttr();
  return true;
}

}  // namespace zv
