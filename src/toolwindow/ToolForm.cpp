/*
 * Builds the tool box with its buttons and dockable views, and holds the current tool, the brush
 * settings of each paint mode and the state of the option view. A click runs through BtnClick and
 * SelectToolKind to ChangeToolMode, which updates the tool state, sends the brush to the document
 * window and refreshes the option view. A changed number goes through PaintParamChange into the
 * current TPaintParam and on to the window by DispatchPenParam. Bits in FPalStat, mostly held by
 * SStateGuard, stop these paths from calling back into each other. While FIsPlay is set, number
 * changes and option view refreshes are ignored.
 */
#include "toolwindow/ToolForm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "toolwindow/BrushDispatch.h"
#include "ui/Appearance.h"
#include "ui/ModCtrls.h"

namespace zv {

// ---- option frames ----

eOptionFrame optionFrameOfSubKind(TToolSubKind k) {
  // This relies on the order of the enum: the sub-kinds up to tskChangePenSize share the brush
  // frame.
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

// The enum value is the index into the table, so a new frame needs its name at the matching place.
// The names also become the object names of the frame widgets.
const char* optionFrameName(eOptionFrame f) {
  static const char* const kNames[] = {"none",   "brush",         "gradation", "fillFigure", "seedFill",  "select",
                                       "freeTransform", "layerMove", "ruler",      "eyedropper", "grabber", "event"};
  return kNames[size_t(f)];
}

// ---- tool button ----

TToolButton::TToolButton(TToolKind kind, QWidget* parent) : QAbstractButton(parent), FKind(kind) {
  setCheckable(true);
  // Qt does not manage the group; ChangeToolMode checks the one button of the current kind and
  // unchecks the rest.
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
  // Disabled wins over checked, so a pressed button that is switched off draws glyph state 2.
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

// The base handler is not called, so a press never toggles the button by itself. The menu answers
// to the lower right 8 by 8 pixels, more than the small triangle drawn there: on a 27 by 21 button
// that is x from 19 and y from 13.
void TToolButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) return;
  if (FMenu && e->position().x() >= width() - 8 && e->position().y() >= height() - 8) {
    FMenu->popup(mapToGlobal(QPoint(width(), 0)));
    return;
  }
  if (OnDown) OnDown(this);
}

// Qt's default for a double click is to handle it as another press, which would run OnDown a
// second time; the first press has already chosen the tool.
void TToolButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

// ---- the window ----

struct TToolForm::SStateGuard {
  std::bitset<psCount>& set;
  TPaletteState s;
  SStateGuard(std::bitset<psCount>& b, TPaletteState st) : set(b), s(st) { set.set(s); }
  ~SStateGuard() { set.reset(s); }
};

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
    : QWidget(owner, Qt::Tool), FProfile(profile), FStroke(stroke), FDpi(dpi > 0 ? dpi : 96), FOwner(owner) {
  setWindowTitle(QStringLiteral("Tools"));
  FPresets = std::make_unique<TPresetFiles>(profile);
  FPresets->LoadDefaults();
  // The tool box is the manager's entry 0, so floating windows count from 1.
  FPalMngr = std::make_unique<TToolFloatManager>(this);
  // AddForm reads the owner when it makes a window, so it must be set before the first one.
  FPalMngr->owner = owner;
  for (int d = 0; d < kToolDetailCount; ++d) FNextDetails[size_t(d)] = TToolDetail(d);
  NumToolDens.SetValues(100, 1, 100);
  NumToolDens.SetValueDefault(100);
  NumNibRadius.SetValues(1, 0.1f, 500);
  NumNibRadius.SetWraps(false, 0.1f, 500);
  NumNibRadius.SetValueCenter(20);
  NumBrushSpace.SetValues(10, 1, 200);
  NumBrushSpace.SetValueDefault(10);
  // The handlers are attached after the starting values, so setting those does not reach
  // PaintParamChange.
  NumToolDens.OnChange = [this](TNumMngr* m) { PaintParamChange(m); };
  NumBrushSpace.OnChange = [this](TNumMngr* m) { PaintParamChange(m); };
  NumNibRadius.OnChange = [this](TNumMngr* m) { PaintParamChange(m); };
  // Read before the closing SetPlayMode(false), which chooses between the older panel and the
  // frames by it.
  FUseOldOptionView = profile.UseOldOptionView;
  buildToolBox();
  buildViews();
  // The window starts in the playing state, in which option changes are ignored,
  // until its creation is complete.
  SetPlayMode(false);
}

TToolForm::~TToolForm() {
  // The views are not children of the floating windows for good: take them out first
  // so each is freed once.
  for (TzVDockView* v : FViews)
    if (v) FPalMngr->RemoveView(v);
  FPalMngr.reset();
  // The frames and the older panel are children of the option view and go with it. This happens in
  // the destructor's body, so the number edits are gone before the TNumMngr members they are tied
  // to.
  for (TzVDockView*& v : FViews) {
    delete v;
    v = nullptr;
  }
}

// Two columns of eight buttons, scaled from 96 dpi in whole numbers. At 96 dpi a button is 27 by
// 21, the columns start at x 1 and 30, and the sixth button (i = 5) sits at x 30, y 44. The
// table's order is only the order on screen; FButtons and FMenus are indexed by kind.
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
        // The detail is captured by value because the loop variable is gone by the time the item
        // is chosen.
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
    // The Alt key is read at the moment of the press and asks for the next detail of a kind
    // already in use.
    btn->OnDown = [this](TToolButton* s) { BtnClick(s->Kind(), QApplication::keyboardModifiers() & Qt::AltModifier); };
    FButtons[b.kind] = btn;
  }
  FButtons[tkPencil]->setChecked(true);
  const int cell = 40 * FDpi / 96;
  const int cellTop = 8 * h + 10;
  // At 96 dpi the cell is 40 pixels wide in a client 57 wide, so it starts at x 8, y 178, and the
  // window is 226 high.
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
  // Each square takes two thirds of the cell: of 40 pixels that is 26, so the two overlap by 12 in
  // the middle. The front one is drawn last to lie on top.
  const int s = r.width() * 2 / 3;
  const QRect back(r.right() - s + 1, r.bottom() - s + 1, s, s), front(r.left(), r.top(), s, s);
  auto cell = [&p](const QRect& q, QRgb c) {
    p.fillRect(q, QColor::fromRgb(c));
    p.setPen(Qt::black);
    // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's size, so it is
    // pulled in to stay on the fill.
    p.drawRect(q.adjusted(0, 0, -1, -1));
  };
  cell(back, FProfile.colorBG | 0xFF000000u);
  cell(front, FStroke.DrawColor() | 0xFF000000u);
}

void TToolForm::buildViews() {
  struct SView {
    TDockViewTag tag;
    const char* caption;
    int w, h;
  };
  // In the order of their creation.
  static constexpr SView kViews[] = {
      {dvOption, "", 210, 162},          {dvNavigator, "Navigator", 200, 150}, {dvInformation, "Information", 200, 96},
      {dvColor, "Colour", 200, 120},     {dvSwatch, "Swatches", 200, 120},     {dvBrush, "Brush Set", 200, 150},
      {dvPenNib, "Nib Set", 200, 150},   {dvLayer, "Layers", 200, 200},        {dvMask, "Selection", 200, 120},
      {dvRuler, "Rulers", 200, 120},     {dvEvent, "Event Record", 200, 120},  {dvLoupe, "Loupe", 200, 200},
      {dvMaterial, "Reference Picture", 200, 200}};
  for (const SView& s : kViews) {
    // Views are made without a parent and belong to this window; docking lends them to a pane, and
    // the destructor frees them.
    auto* v = new TzVDockView(s.tag, QString::fromUtf8(s.caption));
    // A column of views is as wide as its tabs need to stay readable.
    v->setMinimumSize(180 * FDpi / 96, 60);
    // At 96 dpi the minimum width is 180 and a view of 200 keeps its width; at 144 dpi the minimum
    // is 270 and wins.
    v->resize(std::max(s.w, v->minimumWidth()), s.h);
    FViews[size_t(s.tag)] = v;
  }
  TzVDockView* opt = FViews[dvOption];
  opt->SetCaption(toolCaption(FToolMode));
  opt->setMinimumSize(210, 162);
  FViews[dvInformation]->setFixedHeight(96);
  FViews[dvColor]->setMaximumHeight(4 * 120);
  FViews[dvLoupe]->setMaximumHeight(320);
  // The option frames and the older panel fill the option view; each is filled by its
  // own panel when that exists, and all start hidden.
  for (size_t f = 1; f < FFrames.size(); ++f) {
    auto* w = new QWidget(opt);
    w->setObjectName(QString::fromLatin1(optionFrameName(eOptionFrame(f))));
    w->hide();
    FFrames[f] = w;
  }
  // The loupe's pop-up menu.
  FLoupeMenu = new QMenu(this);
  // The four zoom items come first and in this order, then the separator and the two switches;
  // PopLoupePopup finds the items by these positions. The label is the inverse of the stored
  // value, so 0.25 reads 400 %.
  for (float m : {1.0f, 0.5f, 0.25f, 0.125f}) {
    QAction* a = FLoupeMenu->addAction(QStringLiteral("%1 %").arg(int(100 / m)));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, m] { FLoupeMagnification = m; });
  }
  FLoupeMenu->addSeparator();
  QAction* centre = FLoupeMenu->addAction(QStringLiteral("Centre Lines"));
  centre->setCheckable(true);
  // Only the flag changes here; the tick is set from it each time the menu is about to show.
  connect(centre, &QAction::triggered, this, [this] { FLoupeCenter = !FLoupeCenter; });
  QAction* fixed = FLoupeMenu->addAction(QStringLiteral("Keep Position While Painting"));
  fixed->setCheckable(true);
  connect(fixed, &QAction::triggered, this,
          [this] { FProfile.LoupeStroking = FProfile.LoupeStroking == 1 ? 0 : 1; });
  connect(FLoupeMenu, &QMenu::aboutToShow, this, &TToolForm::PopLoupePopup);
  TzVDockView* loupe = FViews[dvLoupe];
  // With this policy Qt sends customContextMenuRequested, which the next connection needs.
  loupe->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(loupe, &QWidget::customContextMenuRequested, this,
          [this, loupe](const QPoint& at) { FLoupeMenu->popup(loupe->mapToGlobal(at)); });
  FOldPanel = new QWidget(opt);
  FOldPanel->setObjectName(QStringLiteral("oldPanel"));
  FOldPanel->hide();
  buildOldPanel();
}

void TToolForm::buildOldPanel() {
  // One row per value: the value label (dragging it scrubs the value), the edit and
  // its unit. The brush list, nib control and the rest of the panel are the panels'.
  struct SRow {
    TzVGlyphType glyph;
    TNumMngr* model;
    const char* format;
    const char* unit;
  };
  const SRow rows[3] = {{zgDensity, &NumToolDens, "%1.0f", "%"},
                        {zgNibRadius, &NumNibRadius, "%1.1f", "px"},
                        {zgBrushSpace, &NumBrushSpace, "%1.0f", "%"}};
  // At 96 dpi rows are 18 high with a gap of 4, so they start at y 4, 26 and 48.
  const int rowH = 18 * FDpi / 96, editW = 42 * FDpi / 96;
  for (int i = 0; i < 3; ++i) {
    auto* row = new QWidget(FOldPanel);
    row->setGeometry(4, 4 + i * (rowH + 4), 24 + editW + 30, rowH);
    auto* label = new TzVGlyphLabel(row);
    label->SetGlyphType(rows[i].glyph);
    label->setGeometry(0, 0, 24, rowH);
    // The lambdas below outlive the local rows table, so they capture the model pointer itself; it
    // points to a member of this window.
    TNumMngr* model = rows[i].model;
    label->OnBeginDrag = [this, model](TzVGlyphLabel*, float& pos) { pos = model->Position(); };
    label->OnDrag = [this, model](TzVGlyphLabel*, float pos) {
      // The profile's switch is read during the drag, so turning it on or off works without
      // rebuilding the panel.
      if (FProfile.EnbLblDrag) model->SetPosition(pos);
    };
    auto* edit = new TNumEdit(row);
    edit->SetFormatString(rows[i].format);
    edit->SetAssociate(model);
    edit->setGeometry(24, 0, editW, rowH);
    auto* unit = new QLabel(QString::fromLatin1(rows[i].unit), row);
    unit->setGeometry(24 + editW + 2, 0, 28, rowH);
    FOldEdits[size_t(i)] = edit;
    FOldRows[size_t(i)] = row;
  }
}

void TToolForm::fillOldPanel() {
  // Control writes made here are the program's own: the change handler ignores them.
  TPaintParam& a = AliasParam();
  SStateGuard guard(FPalStat, psPaintParamChange);
  // The brush keeps density and spacing as fractions and the numbers show percent: 0.35 becomes
  // 35. PaintParamChange divides by 100 on the way back.
  NumToolDens.SetValue(a.FDensity * 100);
  NumNibRadius.SetValue(a.Radius());
  NumBrushSpace.SetValue(a.FSpace * 100);
  const bool ft = windowFreeTransform();
  FOldRows[0]->setVisible(a.supports(ppDensity) && !ft);
  // A brush that uses a shape image has no radius to edit here, and PaintParamChange refuses one
  // for it as well.
  FOldRows[1]->setVisible(a.supports(ppRadius) && !a.UseShapeImage() && !ft);
  FOldRows[2]->setVisible(a.supports(ppSpace) && !ft);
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
  // Choosing the current detail again normally does nothing, and neither does a call from inside a
  // running change. A switch of play mode or option view is let through, as setUseOldOptionView
  // needs the same detail applied once more.
  const bool modeSwitch = FPalStat.test(psPlayModeUpdate) || FPalStat.test(psChangeOptionView);
  if ((D == FToolMode || FPalStat.test(psToolModeUpdate)) && !modeSwitch) return;
  // The outgoing detail is remembered under the kind its pen end used; during a pen-end
  // switch under the end being left.
  const TStylusSwitch from = FPalStat.test(psStylusSwitchUpdate) ? TStylusSwitch(1 - FStylus) : FStylus;
  // This must come before FToolMode and FLastTool are overwritten below, or the old detail would
  // be lost.
  FLastTools[FLastTool[from]] = FToolMode;
  // An in-place text edit is ended by the text tool's window, which is not built yet.
  {
    SStateGuard guard(FPalStat, psToolModeUpdate);
    FToolDensEnabled = ToolDensityEnabled(D);
    FToolMode = D;
    TToolSubKind s = toolDetailToSubKind(D);
    // Freehand drawing stands for the stroke method in force, so a brush tool takes its sub-mode
    // from FStrokeMethod.
    if (s == tskDrawLocus) s = subPaintModeToToolSubKind(FStrokeMethod);
    FToolSubMode = s;
    if (FWindow && !FWindow->isEventPlaying()) FWindow->SetFixToolSubMode(s, true);
    const TToolKind k = ToolKindOfDetail(D);
    FLastTool[FStylus] = k;
    FLastTools[k] = D;
    for (TToolButton* b : FButtons)
      if (b) b->setChecked(b->Kind() == k);
    if (TToolButton* b = FButtons[k]) b->SetGlyphType(ToolModeToGlyphType(D));
    TPaintMode M;
    // Tools without a paint mode skip this block, so FBrushMode still names the last brush used.
    if (toolDetailToPaintMode(M, D)) {
      FBrushMode = M;
      // The older panel limits the radius by paint mode, the frames use 500 for every mode. The
      // value's limit and the wrap limit are moved together.
      const float limit = FUseOldOptionView ? nibRadiusLimitOfMode(M) : 500.0f;
      NumNibRadius.SetValueMax(limit);
      NumNibRadius.SetWrapMax(limit);
      NumNibRadius.SetValueCenter(20);
      // The level is kept as well as passed on, so SetWindow can give it to a window that arrives
      // later. A set onPaintLevel takes the place of the direct call to the window.
      FPaintLevel = paintLevelOfDetail(D);
      if (onPaintLevel)
        onPaintLevel(*FPaintLevel);
      else if (FWindow)
        FWindow->switchPaintLevel(*FPaintLevel);
      if (FProfile.AutoFreeHand) {
        FStrokeMethod = spmDrawLocus;
        FToolSubMode = tskDrawLocus;
      }
    }
    if (!FToolDensEnabled) {
      NumToolDens.SetValue(100);
    } else if (k <= tkBurnDodge) {
      TPaintParam& a = AliasParam();
      NumToolDens.SetValue(a.FDensity * 100);
      DispatchPaintParam();
    } else if (k == tkFillFigure || k == tkFillGradient) {
      // The fill frames keep their own opacity in the profile.
      const float v = (k == tkFillFigure ? FProfile.opaqueAreaFill
                                         : (D == tdGradient ? FProfile.opaqueGradate : FProfile.opaqueSeedFill)) *
                      100;
      if (v > 0) NumToolDens.SetValue(v);
    }
  }
  if (FViews[dvOption]) FViews[dvOption]->SetCaption(toolCaption(D));
  // Called after the guard's scope has closed, because UpdateOptionView returns at once while
  // psToolModeUpdate is set.
  UpdateOptionView(true);
}

// Returns to the detail last used under this kind. Only a repeated choice of the kind already
// active steps on to the next detail.
void TToolForm::SelectToolKind(TToolKind k, bool repeat) {
  TToolDetail d = FLastTools[k];
  if (repeat && k == FLastTool[FStylus] && !FPalStat.test(psToolModeUpdate)) d = GetNextDetail(d);
  ChangeToolMode(d);
}

void TToolForm::setNextDetails() {
  // Without shortcut letters shared between details each detail repeats itself; the
  // rotation of the hand tool always returns to its moving form.
  for (int d = 0; d < kToolDetailCount; ++d) FNextDetails[size_t(d)] = TToolDetail(d);
  FNextDetails[tdGrabberRotation] = tdGrabberPosition;
}

void TToolForm::setLastTools() {
  // The key-to-detail table follows the shortcut table, which the shortcut setup
  // builds; until it exists no letter selects a detail.
}

void TToolForm::BtnClick(TToolKind k, bool alt) {
  if (FWindow && windowFreeTransform()) return;  // a running transform is ended in the window first
  const TToolButton* b = FButtons[k];
  // With its menu open, an Alt click on the button does not step to the next detail.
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
  // Position 4 is the separator, which Qt counts among the actions.
  items[5]->setChecked(FLoupeCenter);
  items[6]->setChecked(FProfile.LoupeStroking == 1);
}

void TToolForm::BtnDblClick(TToolKind k) {
  if (!FWindow) return;
  switch (k) {
    case tkTrim:
      if (onTrim) onTrim();
      break;
    case tkGrabber:
      // The hand and the zoom tool each have their own profile switch for turning the rotation
      // back to 0 before the zoom changes.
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
  // A result of kToolDetailCount or more is no detail, and the tool stays as it is.
  if (d < kToolDetailCount) ChangeToolMode(d);
}

// ---- brush ----

TPaintParam& TToolForm::AliasParam() {
  // Each paint mode gets its own settings on first use and keeps them, so coming back to a mode
  // finds its brush unchanged by the others.
  auto& p = FBrushes[FBrushMode];
  if (!p) p = std::make_unique<TPaintParam>(FBrushMode);
  return *p;
}

void TToolForm::PaintParamChange(TNumMngr* sender) {
  // Nothing is stored during playback or while the program itself fills the controls; otherwise
  // fillOldPanel would feed its own values back into the brush.
  if (FIsPlay || FPalStat.test(psPaintParamChange)) return;
  {
    SStateGuard guard(FPalStat, psPaintParamChange);
    TPaintParam& a = AliasParam();
    if (sender == &NumToolDens && a.supports(ppDensity) && NumToolDens.Value() != a.FDensity * 100)
      a.FDensity = NumToolDens.Value() / 100;
    else if (sender == &NumNibRadius && !a.UseShapeImage() && a.supports(ppRadius) &&
             NumNibRadius.Value() != a.Radius())
      a.setRadius(NumNibRadius.Value());
    else if (sender == &NumBrushSpace && a.supports(ppSpace) && NumBrushSpace.Value() != a.FSpace * 100)
      a.FSpace = NumBrushSpace.Value() / 100;
  }
  // The guard has to be gone by now, since UpdateOptionView returns while psPaintParamChange is
  // set. The brush was updated first because the older panel is filled again from it.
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
  // The same settings go two ways: into the shared stroke, and through separate records into the
  // brush handed to the window. FLastBrush keeps what was last sent.
  a.Write(&FStroke, true);
  SBrushRecords r;
  a.Write(r.stroke);
  a.Write(r.pen);
  a.Write(r.attr);
  a.Write(r.grade);
  a.Write(r.render);
  FLastBrush = brushParamFromRecords(r, FStroke.DrawColor(), FProfile.colorBG, nullptr);
  FWindow->SetBrushParam(FLastBrush);
}

void TToolForm::DispatchOpaque(float opacity) {
  // Without a window the density is still stored, and SetWindow sends it later; during playback
  // the call changes nothing.
  if (FWindow && FWindow->isEventPlaying()) return;
  AliasParam().FDensity = opacity;
  DispatchPaintParam();
}

bool TToolForm::SetPenNibSizeNext(bool) {
  // The step works on diameters, so the radius is doubled going in and halved coming out. Setting
  // the number runs PaintParamChange, which stores the radius and sends the brush.
  NumNibRadius.SetValue(StepNibDiameter(true, 2 * AliasParam().Radius()) / 2);
  return true;
}

bool TToolForm::SetPenNibSizePrev(bool) {
  NumNibRadius.SetValue(StepNibDiameter(false, 2 * AliasParam().Radius()) / 2);
  return true;
}

// ---- option view ----

bool TToolForm::windowFreeTransform() const {
  return FWindow && FWindow->isFreeTransform();
}

bool TToolForm::windowTextEditing() const {
  return FWindow && FWindow->Paper() && FWindow->Paper()->hasCustomTextEditor();
}

// Equal minimum and maximum sizes pin the view, so the window's Align cannot stretch it. Without
// keepPinned the limits are opened again once the size is set, and the user can resize from there.
void TToolForm::setOptionViewSize(int w, int h, bool keepPinned) {
  TzVDockView* v = FViews[dvOption];
  v->setMinimumSize(w, h);
  v->setMaximumSize(w, h);
  v->resize(w, h);
  if (!keepPinned) {
    v->setMinimumSize(210, 162);
    v->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  // The pane's height follows its shown view, so the floating window has to be stacked again.
  if (TDockPane* p = v->Pane()) p->Form()->Align();
  for (QWidget* f : FFrames)
    if (f) f->setGeometry(0, 0, w, h);
  FOldPanel->setGeometry(0, 0, w, h);
}

// Here psChangeOptionViewSize is a lasting mark and not a scope guard: it says that FOptionWidth
// and FOptionHeight hold the user's size. A view of 210 by 200 is saved once and pinned to 210 by
// 340; further calls during the transform do not save the pinned size over it.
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
  // Each of these states either changes the controls itself or refreshes the view when it ends, so
  // a refresh in the middle is refused.
  if (FIsPlay || FPalStat.test(psOptionUpdate) || FPalStat.test(psToolModeUpdate) ||
      FPalStat.test(psPaintParamChange) || FPalStat.test(psPenMtdUpdate))
    return;
  SStateGuard guard(FPalStat, psOptionUpdate);
  if (!redraw) return;
  // Asked on each refresh, because a new tool or a transform decides whether the older panel may
  // show.
  if (FUseOldOptionView) changeOptionView(true);
  TPaintMode M;
  if (!FUseOldOptionView || !toolDetailToPaintMode(M, FToolMode)) {
    UpdateZV55OptionView();
    return;
  }
  const bool ft = windowFreeTransform();
  applyFreeTransformSize(ft);
  FFrames[size_t(eOptionFrame::freeTransform)]->setVisible(ft);
  fillOldPanel();
  FShownFrame = ft ? eOptionFrame::freeTransform : eOptionFrame::none;
  FViews[dvOption]->SetCaption(ft ? QStringLiteral("Free Transform") : toolCaption(FToolMode));
  UpdateToolView();
}

void TToolForm::UpdateZV55OptionView() {
  if (FToolSubMode >= kToolSubKindCount) return;
  eOptionFrame f = optionFrameOfSubKind(FToolSubMode);
  // The ruler frame needs an active ruler on the window's paper; without one no frame shows.
  if (f == eOptionFrame::ruler && !(FWindow && FWindow->Paper() && FWindow->Paper()->getActiveRulerData()))
    f = eOptionFrame::none;
  for (size_t i = 1; i < FFrames.size(); ++i) FFrames[i]->setVisible(eOptionFrame(i) == f && FOptionViewVisible);
  FShownFrame = f;
  const bool ft = f == eOptionFrame::freeTransform || windowFreeTransform();
  applyFreeTransformSize(ft);
  FViews[dvOption]->SetCaption(ft ? QStringLiteral("Free Transform") : toolCaption(FToolMode));
  UpdateToolView();
}

void TToolForm::changeOptionView(bool useOld) {
  if (FPalStat.test(psPaintParamChange)) return;
  TPaintMode M;
  const bool frames = !useOld;
  const bool old = useOld && toolDetailToPaintMode(M, FToolMode) && !windowFreeTransform();
  // Nothing is touched when both flags already match, so frequent refreshes do not hide and show
  // widgets again.
  if (frames == FOptionViewVisible && old == FOldOptionViewVisible) return;
  SStateGuard guard(FPalStat, psPaintParamChange);
  FOptionViewVisible = frames;
  FOldOptionViewVisible = old;
  // Frames are only hidden here; UpdateZV55OptionView picks the one to show, if FOptionViewVisible
  // allows it.
  for (size_t i = 1; i < FFrames.size(); ++i)
    if (!frames) FFrames[i]->hide();
  FOldPanel->setVisible(old);
  // During playback the frames come with the pinned 260 by 420 size and the older panel with the
  // user's own size, so a switch between them also swaps the size.
  if (FIsPlay) {
    if (old && FPalStat.test(psChangeOptionViewSize)) {
      setOptionViewSize(FOptionWidth, FOptionHeight, false);
      FPalStat.reset(psChangeOptionViewSize);
    } else if (frames && !FPalStat.test(psChangeOptionViewSize)) {
      FPalStat.set(psChangeOptionViewSize);
      FOptionWidth = FViews[dvOption]->width();
      FOptionHeight = FViews[dvOption]->height();
      setOptionViewSize(260, 420, true);
    }
  }
}

void TToolForm::setUseOldOptionView(bool useOld) {
  if (useOld == FUseOldOptionView) return;
  SStateGuard guard(FPalStat, psChangeOptionView);
  FUseOldOptionView = useOld;
  changeOptionView(useOld);
  UpdateOptionView(true);
  // The same detail is applied again to set the radius limit that goes with the chosen view;
  // psChangeOptionView lets it past the early return.
  ChangeToolMode(FToolMode);
}

void TToolForm::SetPlayMode(bool on) {
  if (on == FIsPlay) return;
  SStateGuard guard(FPalStat, psPlayModeUpdate);
  // Set before the rest because UpdateOptionView, called at the end when playback stops, returns
  // while FIsPlay is true.
  FIsPlay = on;
  if (on) {
    // The playback display: the event frame, pinned when the frames are in use.
    FFrames[size_t(eOptionFrame::event)]->setVisible(!FUseOldOptionView);
    // A view already pinned, as by a free transform, keeps its size, so the saved user size is not
    // overwritten.
    if (!FUseOldOptionView && !FPalStat.test(psChangeOptionViewSize)) {
      FPalStat.set(psChangeOptionViewSize);
      FOptionWidth = FViews[dvOption]->width();
      FOptionHeight = FViews[dvOption]->height();
      setOptionViewSize(260, 420, true);
    }
    return;
  }
  FFrames[size_t(eOptionFrame::event)]->hide();
  // The user's size comes back before the refresh below, which may pin the view anew for a
  // transform still running.
  if (FPalStat.test(psChangeOptionViewSize)) {
    setOptionViewSize(FOptionWidth, FOptionHeight, false);
    FPalStat.reset(psChangeOptionViewSize);
  }
  // Playback changed the display behind these flags; cleared, they keep changeOptionView from
  // taking the panel it is asked for as already shown.
  FOptionViewVisible = FOldOptionViewVisible = false;
  changeOptionView(FUseOldOptionView);
  UpdateOptionView(true);
}

void TToolForm::UpdateToolView() {
  // While a transform runs in the window no tool can be chosen, since a disabled button ignores
  // presses.
  const bool on = !windowFreeTransform();
  for (TToolButton* b : FButtons)
    if (b) b->setEnabled(on);
}

void TToolForm::initTextEdit(bool enabled) {
  // These five views are switched together; the others, such as colour and option, keep their
  // state.
  for (TDockViewTag t : {dvLayer, dvMask, dvBrush, dvPenNib, dvRuler}) FViews[size_t(t)]->setEnabled(enabled);
}

// ---- the document window ----

void TToolForm::SetWindow(TDrawWindow* w) {
  FWindow = w;
  if (!w) {
    if (FIsPlay) SetPlayMode(false);
    return;
  }
  // The window is remembered even if its paper is not ready, but gets no tool yet; a later call
  // sends it.
  if (!w->Paper() || !w->Paper()->Ready()) return;
  // A window in playback receives neither tool nor brush from here; only the display changes to
  // the playing state.
  if (w->isEventPlaying()) {
    if (!FIsPlay) SetPlayMode(true);
    return;
  }
  // A window opened after the tool was chosen paints with it.
  if (w->GetToolSubMode() != FToolSubMode) w->SetFixToolSubMode(FToolSubMode, true);
  if (FPaintLevel) w->switchPaintLevel(*FPaintLevel);
  DispatchPaintParam();
  if (FIsPlay) SetPlayMode(false);
}

void TToolForm::windowClosing(TDrawWindow* w) {
  // Another window's closing leaves the current one in place; for the current one this drops the
  // pointer and ends any playback display.
  if (w == FWindow) SetWindow(nullptr);
}

}  // namespace zv
