/*
 * Shows the settings of the brush being played back and passes on presses of the playback buttons.
 * The constructor puts the controls at fixed pixel positions; initView then decides from the
 * brush's mode and supported parameters which of them are visible. updateParam writes the values,
 * into hidden rows too, so a change of brush kind needs both calls. Input takes one path:
 * eventFilter watches the progress bar and the buttons, changes the bar's text by itself and hands
 * a pressed button to OnButton.
 */
#include "toolwindow/options/FrameOptEvent.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/zVGlyph.h"

namespace zv {

TGraphicProgressBarType NextProgressText(TGraphicProgressBarType t) {
  switch (t) {
    case gpbPercent: return gpbPosition;
    case gpbPosition: return gpbPastTime;
    default: return gpbPercent;
  }
}

// The map kind is tested first: a brush with a pamt2 or pamt4 map shows its stored FAirMap even if
// it also supports ppSmoothEdge. The smooth-edge flag decides for the remaining kinds.
TPaintAirMap PlayedAirMap(const TPaintParam& p) {
  if (p.SupportAirMaps() == pamt2 || p.SupportAirMaps() == pamt4) return p.FAirMap;
  if (p.supports(ppSmoothEdge)) return p.FSmoothEdge ? pamCircle : pamFlat;
  return p.FAirMap;
}

void TFrameOptEvent::SValueRow::setVisible(bool on) {
  caption->setVisible(on);
  value->setVisible(on);
  unit->setVisible(on);
}

// The labels are children of the frame, so Qt deletes them and the returned row holds plain
// pointers that may be copied. A unit label is made even for an empty unit, because setVisible and
// initView use it without a null test.
TFrameOptEvent::SValueRow TFrameOptEvent::makeRow(const QString& caption, const QString& unit, int y) {
  SValueRow r;
  r.caption = new QLabel(caption, this);
  r.caption->setGeometry(6, y, 90, 16);
  r.value = new QLabel(this);
  r.value->setGeometry(96, y, 44, 16);
  r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  r.unit = new QLabel(unit, this);
  r.unit->setGeometry(142, y, 22, 16);
  return r;
}

TFrameOptEvent::TFrameOptEvent(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  FColorCell = new TTwinColorCell(this);
  FColorCell->setGeometry(6, 4, 30, 30);
  FColorCell->setEnabled(false);
  FBtnPlayBrush = new TzVGlyphButton(this);
  FBtnPlayBrush->SetGroupIndex(9);
  FBtnPlayBrush->SetDown(true);
  FBtnPlayBrush->SetReadOnly(true);
  FBtnPlayBrush->setGeometry(42, 4, 30, 30);
  FPlayProgress = new TGraphicProgressBar(this);
  FPlayProgress->setGeometry(78, 4, kPlayFrameWidth - 84, 14);
  FPlayProgress->installEventFilter(this);
  FBtnPlay = new TzVGlyphButton(this);
  FBtnPlay->SetGlyphType(zgPause);
  FBtnPlay->SetReadOnly(true);
  FBtnStep = new TzVGlyphButton(this);
  FBtnStep->SetGlyphType(zgStep);
  FBtnStop = new TzVGlyphButton(this);
  FBtnStop->SetGlyphType(zgStop);
  int x = 78;
  for (TzVGlyphButton* b : {FBtnPlay, FBtnStep, FBtnStop}) {
    b->setGeometry(x, 20, 24, 18);
    x += 26;
    b->installEventFilter(this);
  }
  FrameOptBrushImage = new TFrameOptBrushImage(this);
  FrameOptBrushImage->setGeometry(0, 42, kPlayFrameWidth, 90);
  FrameOptBrushImage->FAspRot->ReadOnly = true;
  FrameOptBrushImage->FAspRot->SupportDrop = false;
  int y = 136;
  // The row shows the brush's radius, half of what the brush panel's Size reads: its
  // caption says so, lest a painter take a 12 px brush for a 6 px one.
  lblMaxRadius = makeRow(tr("Max radius"), QStringLiteral("px"), y);
  lblMinRadius = makeRow(tr("Min size"), QStringLiteral("%"), y += 17);
  lblDens = makeRow(tr("Density"), QStringLiteral("%"), y += 17);
  lblSpace = makeRow(tr("Spacing"), QStringLiteral("%"), y += 17);
  lblExtend = makeRow(tr("Extension"), QString(), y += 17);
  lblBlurStrength = makeRow(tr("Blur strength"), QString(), y);
  lblExposure = makeRow(tr("Exposure"), QString(), y);
  lblBlur = makeRow(tr("Blur"), QString(), y += 17);
  lblEffect = makeRow(tr("Reach"), QString(), y += 17);
  // The effect rows belong to brush kinds: none shows before a played brush is known,
  // and blur strength and exposure, which share the extension's place, never with it.
  for (SValueRow* r : {&lblExtend, &lblBlurStrength, &lblExposure, &lblBlur, &lblEffect})
    r->setVisible(false);
  // The rows step by 17 from 136, so y is 238 at the last one. The check boxes then start at 258
  // and the curves at 346; the 80 px pressure curve ends at 426, just inside the frame's height of
  // 430. Another row needs a larger kPlayFrameHeight.
  y += 20;
  auto check = [this](const QString& s, int cx, int cy) {
    auto* c = new QCheckBox(s, this);
    c->setGeometry(cx, cy, 164, 16);
    c->setTristate(true);
    c->setEnabled(false);
    return c;
  };
  chkAntiAlias = check(tr("Anti-alias"), 6, y);
  chkGradation = check(tr("Gradient"), 6, y + 17);
  chkTone = check(tr("Screen tone"), 6, y + 34);
  chkDens = check(tr("Density by pressure"), 6, y + 51);
  chkSize = check(tr("Size by pressure"), 6, y + 68);
  FPrsGamma = new TPressureGamma(this);
  FPrsGamma->SetReadOnly(true);
  // The curves sit under the check boxes: the frame is as wide as the option view the
  // painter gave the tool window, which grows for playback only downwards.
  FPrsGamma->setGeometry(6, y + 88, 80, 80);
  FAirMapControl = new TAirMapControl(this);
  FAirMapControl->SetReadOnly(true);
  FAirMapControl->setGeometry(92, y + 88, 80, 40);
  lblFlatValue = new QLabel(this);
  // The value labels reach the frame's edge: "Flatness 100 %" is wider than the curve above.
  lblFlatValue->setGeometry(90, y + 132, kPlayFrameWidth - 92, 16);
  lblAddValue = new QLabel(this);
  lblAddValue->setGeometry(90, y + 148, kPlayFrameWidth - 92, 16);
  resize(kPlayFrameWidth, kPlayFrameHeight);
}

void TFrameOptEvent::setPlayColor(uint32_t fg, uint32_t bg) {
  FColorCell->SetForegroundColor(PickerValueFromColor(fg));
  FColorCell->SetBackgroundColor(PickerValueFromColor(bg));
}

// Pause and step work for evtZES alone; stop keeps its state. eventFilter reads the same enabled
// state before it reports a press.
void TFrameOptEvent::setEventType(eEventType t) {
  FBtnPlay->setEnabled(t == evtZES);
  FBtnStep->setEnabled(t == evtZES);
}

namespace {
// An inclusive range that rests on the order of the TPaintMode values.
bool isGen3(TPaintMode m) {
  return m >= pmPencil3 && m <= pmDodge3;
}
}  // namespace

void TFrameOptEvent::initView(const TPaintParam& p) {
  const TPaintMode m = p.mode();
  FBtnPlayBrush->SetGlyphType(PaintModeToGlyphType(m));
  const QString tool = QString::fromStdString(GetDefaultItemName(m));
  // Stays empty for a mode that matches no branch, which leaves the button without a tooltip. The
  // first match wins, so a mode named in the second test keeps its longer hint even if it also
  // lies in the last range.
  QString hint;
  if (m == pmBlur1 || isGen3(m))
    hint = tool + QStringLiteral(" - ") + tr("compatible with the third engine");
  else if (m == pmPencil4 || m == pmEraser4 || m == pmWaterColor4 || m == pmAirBrush4)
    hint = QStringLiteral("%1 - %2").arg(tool, tr("compatible with the fourth engine"));
  else if (m >= pmBlur4 && m <= pmAirBrush5)
    hint = tool;
  FBtnPlayBrush->setToolTip(hint);
  FrameOptBrushImage->changePaintParam(p);
  // The size row has two meanings: the scale of a shape image in percent, or the radius in pixels.
  // updateParam repeats this test for the number, and the two must agree: a scale of 0.5 reads
  // 50.0 %, a radius of 6 reads 6.0 px.
  const bool image = p.UseShapeImage() && p.supports(ppShapeImage);
  lblMaxRadius.setVisible(image || p.supports(ppRadius));
  lblMaxRadius.unit->setText(image ? QStringLiteral("%") : QStringLiteral("px"));
  lblMinRadius.setVisible(p.supports(ppMinRadius));
  lblDens.setVisible(p.supports(ppDensity));
  lblSpace.setVisible(p.supports(ppSpace));
  const bool water = m == pmWaterColor3 || m == pmWaterColor4 || m == pmWaterColor5;
  const bool blur = m == pmBlur1 || m == pmBlur3 || m == pmBlur4;
  const bool expo = m == pmBurn3 || m == pmDodge3 || m == pmBurn4 || m == pmDodge4;
  // The three mode groups share no mode, so at most one of the rows for ppEffect1 is visible at a
  // time.
  lblExtend.setVisible(water && p.supports(ppEffect1));
  lblBlur.setVisible(water && p.supports(ppEffect2));
  lblEffect.setVisible(water && p.supports(ppEffect3));
  lblBlurStrength.setVisible(blur && p.supports(ppEffect1));
  lblExposure.setVisible(expo && p.supports(ppEffect1));
  chkAntiAlias->setVisible(p.supports(ppDigitize));
  FPrsGamma->setVisible(p.supports(ppPrsGamma));
  chkDens->setVisible(p.supports(ppPrsDensity));
  chkSize->setVisible(p.supports(ppPrsRadius));
  FAirMapControl->AirMapType = p.SupportAirMaps();
  FAirMapControl->setEnabled(p.supports(ppAirMap) || p.supports(ppSmoothEdge));
  FBtnPlay->SetGlyphType(zgPause);
}

// FUpdateParam is held during the fill, so a call that comes back in from one of the controls
// returns at once.
void TFrameOptEvent::updateParam(const TPaintParam& p) {
  if (FUpdateParam) return;
  SFlagGuard g(FUpdateParam);
  FrameOptBrushImage->setShapeImage(p, true, true);
  const bool image = p.UseShapeImage() && p.supports(ppShapeImage);
  lblMaxRadius.value->setText(QString::asprintf("%1.1f", double(image ? p.ShapeImageScale() * 100 : p.Radius())));
  // Cuts the fraction off, unlike the flatness and raise labels, which round: 0.456 reads 45 here
  // but 46 there.
  auto cut = [](float v) { return QString::number(int(v)); };
  lblMinRadius.value->setText(cut(p.FMinRadius * 100));
  lblDens.value->setText(cut(p.FDensity * 100));
  lblSpace.value->setText(cut(p.FSpace * 100));
  // One value goes to all three rows in the same place, since initView has chosen which is seen.
  // The effect values are shown as stored, without the factor 100.
  for (SValueRow* r : {&lblExtend, &lblBlurStrength, &lblExposure}) r->value->setText(cut(p.FEffect1));
  lblBlur.value->setText(cut(p.FEffect2));
  lblEffect.value->setText(cut(p.FEffect3));
  chkAntiAlias->setChecked(!p.FDigitize);
  FPrsGamma->SetGamma(p.FPrsGamma);
  chkDens->setChecked(p.FPrsDensity);
  chkSize->setChecked(p.FPrsRadius);
  FAirMapControl->SetParams(PlayedAirMap(p), p.FFlat * 100, p.FAdd * 100);
  lblFlatValue->setText(tr("Flatness %1 %").arg(std::lround(p.FFlat * 100)));
  lblAddValue->setText(tr("Raise %1 %").arg(std::lround(p.FAdd * 100)));
}

bool TFrameOptEvent::eventFilter(QObject* o, QEvent* e) {
  // The type is tested before the cast, as only mouse events may be read as QMouseEvent.
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (o == FPlayProgress) {
      FPlayProgress->SetTextType(NextProgressText(FPlayProgress->TextType()));
      return true;
    }
    // A filter runs before the widget's own handling, where Qt drops mouse input to a disabled
    // widget, so the enabled state has to be tested here. Step and stop return false and still get
    // the press themselves.
    if ((o == FBtnPlay || o == FBtnStep || o == FBtnStop) && static_cast<QWidget*>(o)->isEnabled()) {
      if (OnButton) OnButton(static_cast<TzVGlyphButton*>(o));
      return o == FBtnPlay;  // the play button is read-only: it never toggles
    }
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace zv
