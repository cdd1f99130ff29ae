/*
 * Builds the option controls of the painting tools: small frames of number rows, checks and
 * buttons, most of them inside foldable category panels, and a container that stacks those panels
 * in a scroll area under the nib picture. Two calls bring data in: initView chooses the controls a
 * paint mode shows and measures the frames, and setParam fills in the brush's values. Edits go the
 * other way, from a control to its frame and, once init has joined them, to the container's
 * OnChange. Flags and detached handlers keep the program's own fills from coming back as edits.
 * The nib picture keeps a pointer to the brush it was last given and reads it again later, so that
 * brush must stay alive.
 */
#include "toolwindow/options/FrameOptBrush.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "profile/AppProfile.h"
#include "toolwindow/options/OptionMath.h"

namespace zv {

// ---- brush values ----

namespace {
// Pixels from one row's top to the next: the tops come to 2, 24, 46, 68 and 90, and the spacing
// row starts at 112.
constexpr int kRowStep = 22;
// Rows of the brush values frame, top to bottom; blur strength and exposure share the
// mixing row's place.
constexpr int yMax = 2, yMin = yMax + kRowStep, yDens = yMin + kRowStep, yBlur = yDens + kRowStep,
              yEffect = yBlur + kRowStep;
}  // namespace

// Some rows are built on the same spot on purpose: strength and exposure lie on mixing (top 68),
// scale on the minimum size (top 24). Rows that share a top must not be visible together. The 500
// px limit of the size holds until changeNumLimit sets the mode's own.
TFrameOptBrush::TFrameOptBrush(QWidget* parent)
    : TOptFrame(parent),
      NumBrushMaxRadius(addRow(tr("Size"), QStringLiteral("px"), "%1.1f", 1.0f, 0.1f, 500, yMax)),
      NumBrushMinRadius(addRow(tr("Min Size"), QStringLiteral("%"), "%1.0f", 100, 0, 100, yMin)),
      NumBrushDens(addRow(tr("Density"), QStringLiteral("%"), "%1.0f", 100, 1, 100, yDens)),
      NumBrushBlur(addRow(tr("Mixing"), QString(), "%1.0f", 50, 0, 100, yBlur)),
      NumBrushEffect(addRow(tr("Reach"), QString(), "%1.0f", 50, 0, 100, yEffect)),
      NumBrushSpace(addRow(tr("Spacing"), QStringLiteral("%"), "%1.0f", 10, 1, 200, yEffect + kRowStep)),
      NumBrushBlurStrength(addRow(tr("Strength"), QString(), "%1.0f", 50, 0, 100, yBlur)),
      NumBrushExposure(addRow(tr("Exposure"), QString(), "%1.0f", 50, 0, 100, yBlur)),
      NumBrushScale(addRow(tr("Scale"), QStringLiteral("%"), "%1.1f", 100, 1, 500, yMin)) {
  FocusTarget = this;
  NumBrushScale.num.UseCenter = true;
  NumBrushScale.num.SetValueCenter(100);
  // Hidden from the start because the minimum size row has the same top.
  NumBrushScale.setVisible(false);
  // The size slider's travel stands for positions 0..2 of the size curve.
  SNumRow& s = NumBrushMaxRadius;
  // The curve's position is halved for the slider and doubled on the way back: position 1.5 puts
  // the thumb at 0.75, and 0.75 reads as 1.5 again. The two functions must stay exact inverses, or
  // the size would drift whenever one is applied after the other.
  s.toSlider = [](const TNumMngr& n) { return BrushSizeToPosition(n.Value(), n.ValueMax()) / 2; };
  s.fromSlider = [](TNumMngr& n, float p) { n.SetValue(BrushSizeFromPosition(2 * p, n.ValueMax())); };
  s.tbr->PositionMax = 1;
  for (auto& r : Rows()) keepInStep(*r);
  resize(FRowWidth, NumBrushSpace.bottom() + 10);
}

// The number format depends on the size itself, so it is chosen anew whenever the size row is
// synced. An unchanged format returns early and spares the edit a refresh.
void TFrameOptBrush::updateSizeFormat() {
  const std::string f = BrushSizeFormat(NumBrushMaxRadius.num.Value());
  if (f == NumBrushMaxRadius.edt->FormatString()) return;
  NumBrushMaxRadius.edt->SetFormatString(f);
  NumBrushMaxRadius.edt->UpdateValues();
}

void TFrameOptBrush::rowSynced(SNumRow& r) {
  if (&r == &NumBrushMaxRadius) updateSizeFormat();
}

// A mode without a limit of its own leaves the range as it is. Otherwise the row is synced
// afterwards, because the slider's conversions take ValueMax: with a new limit the same size can
// belong at another place on the slider.
void TFrameOptBrush::changeNumLimit(TPaintMode m) {
  const std::optional<float> hi = BrushSizeLimit(m);
  if (!hi) return;
  TNumMngr& n = NumBrushMaxRadius.num;
  n.SetValueMin(0.1f);
  n.SetValueMax(*hi);
  keepInStep(NumBrushMaxRadius);
}

// Shows the rows that suit the mode and moves the spacing row up to close the gap. The three mode
// groups exclude each other, which is what lets mixing, strength and exposure share one place.
// Values are not touched here; the container's setParam fills them.
void TFrameOptBrush::initView(TPaintMode m, const TPaintParam& brush) {
  SFlagGuard g(FChangeDisplay);
  FPaintMode = m;
  const bool water = m == pmWaterColor3 || m == pmWaterColor4 || m == pmWaterColor5 || m == pmWaterColor6;
  const bool blur = m == pmBlur1 || m == pmBlur3 || m == pmBlur4;
  const bool expo = m == pmBurn3 || m == pmDodge3 || m == pmBurn4 || m == pmDodge4;
  NumBrushBlur.setVisible(water);
  NumBrushEffect.setVisible(water);
  NumBrushBlurStrength.setVisible(blur);
  NumBrushExposure.setVisible(expo);
  NumBrushSpace.setVisible(!brush.FAutoSpace);
  // The lowest row in use above the spacing: with mixing and reach shown, spacing goes to 90 + 22
  // = 112, with strength or exposure to 68 + 22 = 90, and with neither right under density at 46 +
  // 22 = 68.
  const SNumRow& above = water ? NumBrushEffect : blur ? NumBrushBlurStrength : expo ? NumBrushExposure : NumBrushDens;
  NumBrushSpace.place(above.top() + kRowStep);
}

// The bottom of the lowest shown row plus a margin of 10. Each row is asked for isHidden, its own
// flag, and not isVisible, which would also be false whenever a parent is not on screen.
int TFrameOptBrush::getOptHeight() const {
  if (isHidden()) return 0;
  int bottom = 0;
  for (auto& r : Rows())
    if (!r->edt->isHidden()) bottom = std::max(bottom, r->edt->y() + r->edt->height());
  return bottom + 10;
}

// Lets the owner watch the mouse on the size slider through three optional hooks. The event still
// goes on to the base class, so the hooks observe the drag and do not replace it.
bool TFrameOptBrush::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type t = e->type();
  if (o == NumBrushMaxRadius.tbr &&
      (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease)) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseButtonPress && OnSizeMouseDown) OnSizeMouseDown(me->button());
    // A Qt move event carries no single button, so the held set is passed here, while press and
    // release pass the one button that changed.
    if (e->type() == QEvent::MouseMove && OnSizeMouseMove) OnSizeMouseMove(me->buttons());
    if (e->type() == QEvent::MouseButtonRelease && OnSizeMouseUp) OnSizeMouseUp(me->button());
  }
  return TOptFrame::eventFilter(o, e);
}

// ---- pressure ----

TFrameOptGamma::TFrameOptGamma(QWidget* parent)
    : TOptFrame(parent), FPrsGamma(new TPressureGamma(this)),
      NumGamma(addRow(tr("Gamma"), QString(), "%1.2f", 1, 0.05f, 6, 4)) {
  FPrsGamma->setGeometry(FRowWidth - 64, 26, 60, 60);
  TNumMngr& n = NumGamma.num;
  n.UseCenter = true;
  n.SetValueCenter(1);
  n.Amount = 0.1f;
  n.AmountLow = 0.01f;
  n.AmountHigh = 0.05f;
  keepInStep(NumGamma);
  chkDens = addCheck(tr("Density by pressure"), 30, true);
  chkSize = addCheck(tr("Size by pressure"), 52, true);
  swallowSpace(chkDens);
  swallowSpace(chkSize);
  FPrsGamma->OnChange = [this](TPressureGamma* c) { ValueChange(c); };
  // The width has to be set before layoutChecks, which keeps it and changes just the height.
  resize(FRowWidth, 90);
  layoutChecks();
}

// Places the two checks by the room their texts need, which varies with language and font. If the
// wider one fits left of the curve they stand beside it; otherwise both go below it and the frame
// grows.
void TFrameOptGamma::layoutChecks() {
  // QRect's bottom is the last row inside, hence the + 1: the curve at top 26 with height 60 ends
  // at 86.
  const int curveLeft = FPrsGamma->x(), curveBottom = FPrsGamma->geometry().bottom() + 1;
  // The check's left margin of 6 and a gap of 6 before the curve.
  const int besideCurve = curveLeft - 6 - 6;
  const int need = std::max(chkDens->sizeHint().width(), chkSize->sizeHint().width());
  const int h = std::max(18, std::max(chkDens->sizeHint().height(), chkSize->sizeHint().height()));
  if (need <= besideCurve) {
    chkDens->setGeometry(6, 30, besideCurve, h);
    // Normally 22 apart, more when the font is tall: a check 24 high puts the second one at 30 +
    // 26 = 56.
    chkSize->setGeometry(6, 30 + std::max(22, h + 2), besideCurve, h);
    resize(width(), std::max(90, chkSize->geometry().bottom() + 5));
    return;
  }
  // Below the curve, checks 18 high stand at 90 and 110, and the frame becomes 127 + 5 = 132 high.
  const int w = std::max(need, FRowWidth - 8);
  chkDens->setGeometry(6, curveBottom + 4, w, h);
  chkSize->setGeometry(6, chkDens->geometry().bottom() + 3, w, h);
  resize(width(), chkSize->geometry().bottom() + 5);
}

// A new font changes the size hints, so the checks may have to move below the curve or back beside
// it.
void TFrameOptGamma::changeEvent(QEvent* e) {
  TOptFrame::changeEvent(e);
  if (e->type() == QEvent::FontChange) layoutChecks();
}

// Number to curve; syncOther carries the opposite direction, so the two controls show one gamma.
void TFrameOptGamma::rowSynced(SNumRow& r) {
  if (&r == &NumGamma) FPrsGamma->SetGamma(NumGamma.num.Value());
}

// Takes the curve's gamma into the number, then sets the slider from the number's position and not
// from the curve. The result is true for the curve and the two checks, the senders this frame
// knows besides its row.
bool TFrameOptGamma::syncOther(const void* sender) {
  if (sender == FPrsGamma) {
    NumGamma.num.SetValue(FPrsGamma->Gamma());
    NumGamma.tbr->SetPosition(NumGamma.num.Position());
    return true;
  }
  return sender == chkDens || sender == chkSize;
}

// ---- density distribution ----

TFrameOptDistribute::TFrameOptDistribute(QWidget* parent)
    : TOptFrame(parent), NumFlat(addRow(tr("Flatness"), QStringLiteral("%"), "%1.0f", 0, 0, 100, 4)) {
  resize(FRowWidth, NumFlat.bottom() + 10);
}

// Two separate conditions: the mode decides about the whole frame, the brush's kind of air map
// about its single row.
void TFrameOptDistribute::initView(TPaintMode m, const TPaintParam& brush) {
  setVisible(m != pmPencil3 && m != pmBlur3);
  NumFlat.setVisible(brush.SupportAirMaps() == pamt4);
}

// With its one row hidden the frame has nothing to show, so it gives 0 and not an empty margin.
int TFrameOptDistribute::getOptHeight() const {
  if (isHidden() || NumFlat.edt->isHidden()) return 0;
  return NumFlat.edt->y() + NumFlat.edt->height() + 10;
}

// ---- stroke values ----

TFrameOptStroke::TFrameOptStroke(QWidget* parent)
    : TOptFrame(parent), NumSmoothLevel(addRow(tr("Smoothing"), QString(), "%1.0f", 2, 0, 24, 4)) {
  chkAntiAlias = addCheck(tr("Anti-alias"), 30, true);
  swallowSpace(chkAntiAlias);
  // Kept because initView moves the check up when the smoothing row is hidden and needs this place
  // to put it back.
  FInitTopAA = chkAntiAlias->y();
  resize(FRowWidth, 58);
}

// The tests compare modes by their order in TPaintMode, so a mode inserted into that enum can
// change what is shown here. Without smoothing the check takes the row's place at the top.
void TFrameOptStroke::initView(TPaintMode m) {
  const bool smooth = m >= pmPencil5 && m <= pmAirBrush6;
  NumSmoothLevel.setVisible(smooth);
  chkAntiAlias->setVisible(m == pmBlur1 || m >= pmPencil4);
  chkAntiAlias->move(chkAntiAlias->x(), smooth ? FInitTopAA : NumSmoothLevel.top());
}

// The check is the lowest control, so its bottom alone gives the height: at top 30 and 18 high, 30
// + 18 + 10 = 58.
int TFrameOptStroke::getOptHeight() const {
  if (isHidden() || chkAntiAlias->isHidden()) return 0;
  return chkAntiAlias->y() + chkAntiAlias->height() + 10;
}

// ---- drawing method ----

TFrameOptStrokeMethod::TFrameOptStrokeMethod(QWidget* parent) : TOptFrame(parent) {
  // The order is a contract: a button's index is added to tskDrawLocus in getSubMode and used
  // directly as a TSubPaintMode in setSubmode. Glyphs, hints and both enums must keep the same
  // order.
  static constexpr TzVGlyphType kGlyphs[7] = {zgDrawLocus,     zgDrawLine,    zgDrawCurve,  zgDrawMultiLine,
                                              zgDrawRectangle, zgDrawEllipse, zgDrawPolygon};
  static const char* const kHints[7] = {QT_TR_NOOP("Free hand"), QT_TR_NOOP("Line"), QT_TR_NOOP("Curve"), QT_TR_NOOP("Polyline"), QT_TR_NOOP("Rectangle"), QT_TR_NOOP("Ellipse"), QT_TR_NOOP("Polygon")};
  for (int i = 0; i < 7; ++i) {
    auto* b = new TzVGlyphButton(this);
    b->SetGlyphType(kGlyphs[i]);
    b->SetGroupIndex(1);
    b->setToolTip(tr(kHints[i]));
    b->setGeometry(4 + i * 27, 6, 26, 26);
    // Reports just when a button goes down, so the release of the former choice does not count as
    // a second change.
    b->OnDown = [this](TItemPicker* p) {
      if (p->Down()) ValueChange(p);
    };
    FBtns[size_t(i)] = b;
  }
  FBtns[0]->SetDown(true);
  resize(FRowWidth, 40);
}

// Falls back to free hand when no button is down.
TToolSubKind TFrameOptStrokeMethod::getSubMode() const {
  for (size_t i = 0; i < FBtns.size(); ++i)
    if (FBtns[i]->Down()) return TToolSubKind(tskDrawLocus + i);
  return tskDrawLocus;
}

// The quiet overload: it shows a method without reporting it. Sub-modes past the drawing methods
// belong to other tools and leave the last choice standing.
void TFrameOptStrokeMethod::setSubmode(TToolSubKind k) {
  if (k > tskDrawPolygon) return;
  SFlagGuard g(FValueUpdate);
  FBtns[size_t(k - tskDrawLocus)]->SetDown(true);
}

// The reporting overload, told apart from the quiet one by the enum type of its argument alone; a
// cast at the call decides whether the change is reported.
void TFrameOptStrokeMethod::setSubmode(TSubPaintMode m) {
  if (m > spmDrawPolygon) return;
  // Released first, so that the chosen button's press is a change and reports.
  {
    // The guard ends with this inner block. If it lasted until the last press, the new method
    // would not be reported.
    SFlagGuard g(FValueUpdate);
    for (TzVGlyphButton* b : FBtns) b->SetDown(false);
  }
  FBtns[size_t(m)]->SetDown(true);
}

// ---- nib picture ----

TFrameOptBrushImage::TFrameOptBrushImage(QWidget* parent) : TOptFrame(parent) {
  FAspRot = new TAspectRotation(this);
  FAspRot->setGeometry(2, 2, 86, 86);
  FAspRot->SetMaxRadius(500);
  FAspRot->OnChange = [this](TAspectRotation* c) { ValueChange(c); };
  FStrokePreview = new TBrushStrokePreview(this);
  FStrokePreview->setGeometry(92, 2, FRowWidth - 94, 86);
  resize(FRowWidth, 90);
}

// Before the first setShapeImage there is no brush, so only the geometry is set. The width is held
// at 10 or more for very narrow windows.
void TFrameOptBrushImage::resizeEvent(QResizeEvent*) {
  FStrokePreview->setGeometry(92, 2, std::max(width() - 94, 10), 86);
  // The new size repaints the sample; the frame around it comes back with it.
  if (FPaintParam) FStrokePreview->SetPaintParam(*FPaintParam, true, false);
}

void TFrameOptBrushImage::changePaintMode(TPaintMode m) {
  if (const std::optional<float> r = NibControlRadiusLimit(m)) FAspRot->SetMaxRadius(*r);
}

// Keeps the address of p, not a copy: resizeEvent and UpdatePreview read it later, so p must
// outlive this frame or be replaced by another call. The guard keeps the control from reporting
// these values as edits.
void TFrameOptBrushImage::setShapeImage(const TPaintParam& p, bool updatePreview, bool updateShapeImage) {
  FPaintParam = &p;
  SFlagGuard g(FValueUpdate);
  if (updateShapeImage)
    FAspRot->SetShapeImage(p.UseShapeImage(), {p.ShapeImageWidth(), p.ShapeImageHeight()},
                           p.ShapeImageScale() * 100);
  // The control works in percent, and the aspect is turned round: an FAspect of 0.25 is handed
  // over as 75, an FMinRadius of 0.5 as 50.
  FAspRot->SetParams(p.Radius(), p.FMinRadius * 100, 100 - p.FAspect * 100, p.FRotation, p.FFlat * 100,
                     p.FAdd * 100, !p.FDigitize);
  FStrokePreview->SetPaintParam(p, updatePreview, updateShapeImage);
  if (updatePreview) FAspRot->update();
}

// Reads the brush again through the kept pointer, so values changed in place show up without
// another setShapeImage.
void TFrameOptBrushImage::UpdatePreview() {
  FAspRot->update();
  if (FPaintParam) FStrokePreview->SetPaintParam(*FPaintParam, true, false);
}

// ---- category panels ----

TCategoryPanel::TCategoryPanel(const QString& caption, QWidget* body, QWidget* parent)
    : QWidget(parent), FCaption(caption), FBody(body) {
  body->setParent(this);
  body->move(0, kHeaderHeight);
}

// The height is remembered even while the panel is folded, when just the header is given room, so
// that unfolding has a height to apply.
void TCategoryPanel::SetBodyHeight(int h) {
  FBodyHeight = h;
  setFixedHeight(kHeaderHeight + (FCollapsed ? 0 : h));
}

void TCategoryPanel::SetCollapsed(bool c) {
  if (c == FCollapsed) return;
  if (!c && OnExpand) OnExpand(this);
  FCollapsed = c;
  FBody->setVisible(!c);
  // Must follow the change of FCollapsed, which SetBodyHeight reads to choose between the header
  // alone and header plus body.
  SetBodyHeight(FBodyHeight);
  update();
  if (OnToggled) OnToggled(this);
}

void TCategoryPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect h(0, 0, width(), kHeaderHeight);
  QLinearGradient g(h.topLeft(), h.bottomLeft());
  g.setColorAt(0, QColor(250, 250, 250));
  g.setColorAt(1, QColor(222, 222, 222));
  p.fillRect(h, g);
  p.setPen(QColor(170, 170, 170));
  p.drawLine(0, kHeaderHeight - 1, width(), kHeaderHeight - 1);
  // The fold mark: a small triangle pointing down when open, right when folded.
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(80, 80, 80));
  p.setPen(Qt::NoPen);
  const QPointF c(9, kHeaderHeight / 2.0);
  if (FCollapsed)
    p.drawPolygon(QPolygonF({c + QPointF(-2, -4), c + QPointF(3, 0), c + QPointF(-2, 4)}));
  else
    p.drawPolygon(QPolygonF({c + QPointF(-4, -2), c + QPointF(4, -2), c + QPointF(0, 3)}));
  // The triangle was drawn without a pen, and text needs one.
  p.setPen(QColor(30, 30, 30));
  p.drawText(h.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, FCaption);
}

// Presses below the header are ignored, so a click on free space in the body does not fold the
// panel.
void TCategoryPanel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && e->position().y() < kHeaderHeight) SetCollapsed(!FCollapsed);
}

// ---- the container ----

TFrameOptBrushUtil::TFrameOptBrushUtil(CAppProfile& profile, QWidget* parent) : QWidget(parent), FProfile(profile) {
  setAutoFillBackground(true);
  FrameOptBrushImage = new TFrameOptBrushImage(this);
  FrameOptBrushImage->setGeometry(0, 0, width(), 90);
  FBtnToolSave = new TzVGlyphButton(this);
  FBtnToolSave->SetGlyphType(zgSave);
  FBtnToolSave->setToolTip(tr("Save the brush"));
  FBtnToolSave->OnClick = [this](TItemPicker*) {
    if (OnToolSave) OnToolSave();
  };
  lblToolName = new QLabel(this);
  CategoryPanelGroupBrush = new QScrollArea(this);
  CategoryPanelGroupBrush->setFrameShape(QFrame::NoFrame);
  CategoryPanelGroupBrush->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CategoryPanelGroupBrush->setWidgetResizable(true);
  // Made without a parent: setWidget below hands it to the scroll area, and the frames get theirs
  // when a category panel takes them as its body.
  FGroup = new QWidget;
  auto* lay = new QVBoxLayout(FGroup);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(1);
  FrameOptBrush = new TFrameOptBrush;
  FrameOptStrokeMethod = new TFrameOptStrokeMethod;
  FrameOptStroke = new TFrameOptStroke;
  FrameOptGamma = new TFrameOptGamma;
  FrameOptDistribute = new TFrameOptDistribute;
  // The panel keeps the setting's address for its whole life, so the profile must outlive this
  // widget.
  auto panel = [&](const QString& cap, QWidget* body, bool collapsed, bool* setting) {
    auto* p = new TCategoryPanel(cap, body, FGroup);
    // Done before OnToggled is set, so restoring the stored state neither writes the setting back
    // nor lays out a half-built container.
    p->SetCollapsed(collapsed);
    p->OnToggled = [this, setting](TCategoryPanel* c) {
      *setting = c->Collapsed();
      relayout();
    };
    lay->addWidget(p);
    return p;
  };
  CategoryPanelBrush = panel(tr("Brush"), FrameOptBrush, profile.OptBrushCollapsed, &profile.OptBrushCollapsed);
  CategoryPanelStrokeMethod = panel(tr("Drawing Method"), FrameOptStrokeMethod, profile.OptStrokeMethodCollapsed,
                                    &profile.OptStrokeMethodCollapsed);
  CategoryPanelStroke =
      panel(tr("Stroke"), FrameOptStroke, profile.OptStrokeCollapsed, &profile.OptStrokeCollapsed);
  CategoryPanelGamma = panel(tr("Pressure"), FrameOptGamma, profile.OptGammaCollapsed, &profile.OptGammaCollapsed);
  CategoryPanelDistribute = panel(tr("Density Distribution"), FrameOptDistribute, profile.OptDistributeCollapsed,
                                  &profile.OptDistributeCollapsed);
  CategoryPanelBrush->OnExpand = [this](TCategoryPanel* p) { p->SetBodyHeight(FrameOptBrush->getOptHeight()); };
  CategoryPanelStroke->OnExpand = [this](TCategoryPanel* p) { p->SetBodyHeight(FrameOptStroke->getOptHeight()); };
  CategoryPanelGamma->OnExpand = [this](TCategoryPanel* p) { p->SetBodyHeight(FrameOptGamma->getOptHeight()); };
  CategoryPanelDistribute->OnExpand = [this](TCategoryPanel* p) {
    p->SetBodyHeight(FrameOptDistribute->getOptHeight());
  };
  // This frame's height never depends on the mode, so it is set once here and initView leaves it
  // alone.
  CategoryPanelStrokeMethod->SetBodyHeight(40);
  // Takes up the spare height, which keeps the panels together at the top.
  lay->addStretch(1);
  CategoryPanelGroupBrush->setWidget(FGroup);
  CategoryPanelGroupBrush->viewport()->installEventFilter(this);
  resize(210, 340);
}

// Joins all six frames to one handler that passes the sending control on. The container's OnChange
// is looked up at each change, so it may be set or replaced after this call.
void TFrameOptBrushUtil::init() {
  for (TOptFrame* f : std::initializer_list<TOptFrame*>{FrameOptBrushImage, FrameOptBrush, FrameOptStrokeMethod,
                                                        FrameOptStroke, FrameOptGamma, FrameOptDistribute})
    f->OnChange = [this](const void* s) {
      if (OnChange) OnChange(s);
    };
}

// For brush, stroke and distribution the frame's initView comes before its getOptHeight, because
// the height follows from which controls are shown. The sub-mode goes to the quiet setSubmode, so
// showing a tool does not report a change of method.
void TFrameOptBrushUtil::initView(TPaintMode m, TToolSubKind sub, const TPaintParam& brush) {
  // Changing panel heights can move the scroll position, so it is kept here and put back after the
  // new layout.
  const int scroll = CategoryPanelGroupBrush->verticalScrollBar()->value();
  FrameOptBrushImage->changePaintMode(m);
  FBtnToolSave->setEnabled(!FProfile.DrawToolAutoSave);
  lblToolName->setText(QString::fromStdString(brush.FItemName));
  FPaintMode = m;
  FrameOptBrush->initView(m, brush);
  CategoryPanelBrush->SetBodyHeight(FrameOptBrush->getOptHeight());
  FrameOptStrokeMethod->setSubmode(sub);
  FrameOptStroke->initView(m);
  CategoryPanelStroke->SetBodyHeight(FrameOptStroke->getOptHeight());
  FrameOptDistribute->initView(m, brush);
  CategoryPanelDistribute->SetBodyHeight(FrameOptDistribute->getOptHeight());
  CategoryPanelGamma->SetBodyHeight(FrameOptGamma->getOptHeight());
  CategoryPanelDistribute->setVisible(TFrameOptDistribute::canShow(m));
  CategoryPanelStroke->setVisible(TFrameOptStroke::canShow(m));
  CategoryPanelGamma->setVisible(true);
  CategoryPanelBrush->setVisible(true);
  relayout();
  CategoryPanelGroupBrush->verticalScrollBar()->setValue(scroll);
}

// A call that arrives while a fill is running is dropped by FUpdate. The nib picture keeps a
// pointer to p beyond this call, so a temporary must not be passed.
void TFrameOptBrushUtil::setParam(const TPaintParam& p, bool updatePreview, bool updateShapeImage) {
  if (FUpdate) return;
  SFlagGuard g(FUpdate);
  FrameOptBrushImage->setShapeImage(p, updatePreview, updateShapeImage);
  auto set = [](TOptFrame* f, SNumRow& r, float v) {
    // A fill is the program's own: the slider follows, nothing is reported.
    const auto keep = f->OnChange;
    f->OnChange = nullptr;
    r.num.SetValue(v);
    f->OnChange = keep;
  };
  auto check = [](TOptFrame* f, QCheckBox* c, bool on) {
    const auto keep = f->OnChange;
    f->OnChange = nullptr;
    c->setChecked(on);
    f->OnChange = keep;
  };
  // Fractions become percent for rows marked so. FEffect1 goes into both strength and exposure,
  // since initView shows at most one of them.
  TFrameOptBrush* b = FrameOptBrush;
  // With a shape image the size is the image's width times its scale: 200 pixels at 0.5 show as
  // 100.
  const float size = p.UseShapeImage() ? float(p.ShapeImageWidth()) * p.ShapeScale() : p.FDiameter;
  set(b, b->NumBrushMaxRadius, size);
  set(b, b->NumBrushMinRadius, p.FMinRadius * 100);
  set(b, b->NumBrushDens, p.FDensity * 100);
  set(b, b->NumBrushSpace, p.FSpace * 100);
  set(b, b->NumBrushBlur, p.FEffect2);
  set(b, b->NumBrushEffect, p.FEffect3);
  set(b, b->NumBrushBlurStrength, p.FEffect1);
  set(b, b->NumBrushExposure, p.FEffect1);
  set(FrameOptStroke, FrameOptStroke->NumSmoothLevel, float(p.FSmoothLevel));
  // The brush stores the opposite of what the check says: FDigitize set means anti-aliasing off.
  check(FrameOptStroke, FrameOptStroke->chkAntiAlias, !p.FDigitize);
  set(FrameOptGamma, FrameOptGamma->NumGamma, p.FPrsGamma);
  check(FrameOptGamma, FrameOptGamma->chkDens, p.FPrsDensity);
  check(FrameOptGamma, FrameOptGamma->chkSize, p.FPrsRadius);
  set(FrameOptDistribute, FrameOptDistribute->NumFlat, p.FFlat * 100);
}

// The picture, save button and name keep fixed heights down to 114, and the scroll area gets what
// is left, never less than 0. Bodies follow the width, 196 for a container of 210, and keep their
// own heights.
void TFrameOptBrushUtil::relayout() {
  const int w = width();
  FrameOptBrushImage->setGeometry(0, 0, w, 90);
  FBtnToolSave->setGeometry(2, 92, 20, 20);
  lblToolName->setGeometry(26, 92, w - 28, 20);
  CategoryPanelGroupBrush->setGeometry(0, 114, w, std::max(height() - 114, 0));
  for (TCategoryPanel* p : {CategoryPanelBrush, CategoryPanelStrokeMethod, CategoryPanelStroke, CategoryPanelGamma,
                            CategoryPanelDistribute})
    p->Body()->resize(std::max(w - 14, 100), p->Body()->height());
  FGroup->adjustSize();
}

void TFrameOptBrushUtil::resizeEvent(QResizeEvent*) {
  relayout();
}

// Filled while hidden (another tool's frame was shown), the group is laid out again now
// that its panels can take their sizes.
void TFrameOptBrushUtil::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  relayout();
}

// The wheel over the panels is offered in turn to an open number editor, to the document and to
// the scroll bar, so the panels scroll when neither of the first two takes it.
bool TFrameOptBrushUtil::eventFilter(QObject* o, QEvent* e) {
  if (o == CategoryPanelGroupBrush->viewport() && e->type() == QEvent::Wheel) {
    // The shared number editor keeps the wheel while it is open.
    if (dynamic_cast<TCaptureNumEdit*>(QApplication::focusWidget())) return false;
    const auto* we = static_cast<QWheelEvent*>(e);
    // Just the direction counts: -30 and -240 both become -120, and anything not negative becomes
    // 120.
    const int delta = we->angleDelta().y() < 0 ? -120 : 120;
    if (OnWheelToDocument && OnWheelToDocument(delta)) return true;
    QScrollBar* bar = CategoryPanelGroupBrush->verticalScrollBar();
    // A hidden bar means everything fits, so the event is left to its normal handling.
    if (!bar->isVisible()) return false;
    // A scroll bar's value grows downwards, so a negative delta adds a step.
    bar->setValue(bar->value() + (delta < 0 ? bar->singleStep() : -bar->singleStep()));
    return true;
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace zv
