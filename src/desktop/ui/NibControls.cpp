/*
 * Draws and handles the controls that shape a brush nib: a pressure curve square, a nib preview
 * with handles for size, flattening and turn, an air map pad, and pickers that open a popup or a
 * menu. In the first three, mouse pixels go through small arithmetic functions and limits into
 * stored values; the control then redraws an off-screen image, which paintEvent merely copies, and
 * reports through OnChange. A change of state therefore shows after drawImages has run, not after
 * a plain repaint. The air map picker keeps two number models that its popup edits from several
 * sides, with a flag that stops the updates from circling. The nib preview borrows the shared
 * number editor and has to hand it back.
 */
#include "ui/NibControls.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "brush/ToolModes.h"
#include "ui/Angles.h"
#include "ui/Appearance.h"
#include "ui/ModCtrls.h"
#include "ui/PopBase.h"
#include "ui/zVGlyph.h"

namespace zv {

static TColor32 opaque(TColor32 c) { return WithAlpha(c, 255); }

// ---- arithmetic ----------------------------------------------------------------------------------

int PressureCurveRow(int X0, int w, int h, float gamma) {
  // The row counts from the top, so a higher pressure gives a smaller row. With w = h = 240 and
  // gamma 2, X0 = 120 gives 0.25 * 240 = 60 and thus row 180; the 0.5 rounds to the nearest row.
  return int(float(h) - std::pow(float(X0) / float(w), gamma) * float(h) + 0.5f);
}

float PressureGammaDrag(float gamma, int d, bool shift) {
  // The drag is counted in whole hundredths, so repeated small steps gather no float error.
  const int g = int(gamma * 100 + 0.5f);
  // At exactly 1.00 the faster rate holds for the way up alone: 3 pixels up give 1.15, 3 pixels
  // down give 0.97.
  if (g > 100 || (g == 100 && d > 0)) d *= 5;  // above 1.0 each pixel counts five hundredths
  // A step that would jump over 1.00 ends there, so the neutral value is easy to hit: 0.98 with d
  // = 5 would be 1.03 and becomes 1.00.
  if ((g < 100 && g + d > 100) || (g > 100 && g + d < 100)) return 1.0f;  // stops at 1.00 on its way
  // With Shift each unit of d is a step of 0.05 on a grid of 0.05: 0.52 with d = 1 becomes 5 * (10
  // + 1) = 0.55. Above 1.00 d is already five times larger, so 1.20 and one pixel give 1.45.
  int r = shift ? 5 * (int(float(g) + 0.5f) / 5 + d) : g + d;
  // The limits are 0.05 and 6.00, in hundredths here.
  if (r <= 5) r = 5;
  if (r >= 600) r = 600;
  return float(r) / 100;
}

void AirMapValuesAt(int x, int y, int W, int H, float& flat, float& add) {
  // Flat grows over the right half of the pad and stays 0 over the left half. At W = 98, x = 47
  // gives 86 / 86 - 1 = 0 and x = 90 gives 172 / 86 - 1 = 1.
  flat = std::clamp((2.0f * float(x) - 8) / float(W - 12) - 1, 0.0f, 1.0f);
  // Add grows upward: at H = 96, y = 4 gives 1 and y = 88 gives 0. Positions beyond these are
  // clamped, so a drag may leave the pad.
  add = std::clamp(1 - float(y - 4) / float(H - 12), 0.0f, 1.0f);
}

float NibRadiusDrag(float r, int dx) {
  // The rate depends on the radius before the step, so a large radius moves faster: 3 pixels take
  // 4 to 4.6 but 30 to 36. One long step keeps its starting rate throughout, and the result is not
  // limited here.
  const float d = float(dx);
  if (r < 2) return r + d / 10;
  if (r < 5) return r + d / 5;
  if (r < 10) return r + d / 2;
  if (r < 20) return r + d;
  if (r < 50) return r + 2 * d;
  return r + 5 * d;
}

float NibScaleDrag(float s, int dx) {
  // Below 100 percent the scale moves at the radius rates; from 100 on each pixel is ten percent,
  // so 120 and 2 pixels give 140.
  if (s < 100) return NibRadiusDrag(s, dx);
  return s + 10 * float(dx);
}

// Brings an angle into -180 up to but not including 180: 270 becomes -90, and 180 itself becomes
// -180.
float NibRotation(float r) {
  while (r >= 180) r -= 360;
  while (r < -180) r += 360;
  return r;
}

float NibAspectAt(float dx, float dy, float L, bool shift) {
  // The nearer the pointer is to the centre, the flatter the nib: with L = 50, a distance of 20
  // gives 60 percent. The cap at 99 keeps the short axis above zero.
  float a = std::clamp(100 - std::sqrt(dx * dx + dy * dy) / L * 100, 0.0f, 99.0f);
  // Shift rounds to a whole percent and then down to a multiple of 5, so 63.4 becomes 60.
  if (shift) a = float(5 * (int(a + 0.5f) / 5));
  return a;
}

float NibRotationAt(float dx, float dy, bool shift) {
  const float ang = std::atan2(dy, dx) * 180 / kPi;
  // The dragged handle ends the short axis, which lies 90 degrees on from the rotation, so 90 is
  // taken off. The second branch keeps the result within a half turn: a pointer straight below the
  // centre gives 0, one straight to the left gives 90.
  float r = ang > -90 ? ang - 90 : ang + 270;
  // The integer division cuts toward zero, so both 44 and -44 go to the nearer multiple of 15 on
  // the side of zero, 30 and -30.
  if (shift) r = float(15 * (int(r + 0.5f) / 15));
  return r;
}

// ---- pressure gamma ----------------------------------------------------------------------------

TPressureGamma::TPressureGamma(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  setToolTip(QObject::tr("Pressure correction"));
  resize(64, 64);
  // Qt holds back the resize event of a widget that is not yet visible, so it is run by hand to
  // give the images their size and first content.
  resizeEvent(nullptr);
}

void TPressureGamma::SetGamma(float g) {
  if (g < 0) g = 0;
  // An unchanged value ends here, so a listener that writes the same gamma back does not start
  // another round.
  if (g == FGamma) return;
  FGamma = g;
  // The listener runs before the redraw: it reads the new gamma while the image still shows the
  // old curve.
  if (OnChange) OnChange(this);
  drawImages();
}

QString TPressureGamma::GammaText() const { return QString::asprintf("%0.2f", double(FGamma)); }

void TPressureGamma::resizeEvent(QResizeEvent*) {
  if (FImage.Width() == width() && FImage.Height() == height()) return;
  FImage.SetSize(width(), height());
  // The work image is four times the inner box, which is the control less 2 pixels on each side: a
  // width of 64 gives 4 * 60 = 240. The floor of 1 keeps a tiny control from asking for an empty
  // or negative size.
  FWork.SetSize(std::max(4 * width() - 16, 1), std::max(4 * height() - 16, 1));
  drawImages();
}

void TPressureGamma::drawImages() {
  const int W = FImage.Width(), H = FImage.Height();
  FImage.DrawRectangle({0, 0, W, H}, 1, opaque(ThemeGrayText), BlendReplace, BlendReplace);
  FImage.DrawRectangle({1, 1, W - 1, H - 1}, 1, opaque(ThemeWindow), BlendReplace, BlendReplace);
  const int w = FWork.Width(), h = FWork.Height();
  FWork.FillRectangle({0, 0, w, h}, opaque(Theme3DFace), BlendReplace, BlendReplace);
  for (int X0 = 0; X0 < w; ++X0) {
    // The clamp keeps the column inside the image; a row equal to h leaves the column empty.
    const int y = std::clamp(PressureCurveRow(X0, w, h, FGamma), 0, h);
    FWork.FillRectangle({X0, y, X0 + 1, h}, WithAlpha(ThemeHighlight, 128), BlendLinear, BlendKeep);
  }
  // Scaled down into the inner box, four by four samples a pixel.
  const int bw = W - 4, bh = H - 4;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      // Each colour byte is summed on its own over 16 samples, at most 16 * 255 = 4080, and then
      // divided by 16. This averaging is what smooths the edge of the curve.
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const TColor32 c = FWork.GetPixel(4 * x + i, 4 * y + j);
          for (int k = 0; k < 4; ++k) sum[k] += c >> (8 * k) & 0xFF;
        }
      FImage.SetPixel(2 + x, 2 + y,
                      MakeColor32(uint8_t(sum[0] / 16), uint8_t(sum[1] / 16), uint8_t(sum[2] / 16), 255));
    }
  // Dotted centre lines, dots on every second pixel from both ends toward the middle.
  const int row = 2 + (bh - 1) / 2, col = 2 + (bw - 1) / 2;
  const TColor32 dot = WithAlpha(ThemeWindowText, 51);
  auto put = [&](int x, int y) {
    // On a very small control the dots can fall outside the image, hence the test before Seek.
    if (FImage.Contains(x, y)) TMemoryGraphic::PaintPixel(*FImage.Seek(x, y), dot, 51.0f / 255, BlendLinear, BlendKeep);
  };
  // Starting from both ends keeps the pattern symmetric: with an inner width of 60 the dots
  // nearest the middle are at columns 30 and 33.
  for (int i = 0; i <= (bw - 1) / 2; i += 2) put(2 + i, row), put(2 + bw - 1 - i, row);
  for (int i = 0; i <= (bh - 1) / 2; i += 2) put(col, 2 + i), put(col, 2 + bh - 1 - i);
  update();
}

void TPressureGamma::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
  p.setPen(QColorOf(opaque(ThemeWindowFrame)));
  p.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignRight | Qt::AlignBottom, GammaText());
}

void TPressureGamma::mousePressEvent(QMouseEvent* e) {
  if (FReadOnly || !isEnabled() || e->button() != Qt::LeftButton) return;
  FLastPos = e->position().toPoint();
  FDragging = true;
}
void TPressureGamma::mouseReleaseEvent(QMouseEvent*) {
  if (!FReadOnly) FDragging = false;
}
void TPressureGamma::mouseMoveEvent(QMouseEvent* e) {
  if (!FDragging || FReadOnly || !isEnabled()) return;
  const QPoint p = e->position().toPoint();
  // Right and down both raise gamma, and their steps add up, so 3 pixels right and 3 up cancel
  // out. The start point moves along with each event, which makes d the step since the last one.
  const int d = (p.x() - FLastPos.x()) + (p.y() - FLastPos.y());
  FLastPos = p;
  SetGamma(PressureGammaDrag(FGamma, d, e->modifiers() & Qt::ShiftModifier));
}
void TPressureGamma::mouseDoubleClickEvent(QMouseEvent*) {
  if (!FReadOnly) SetGamma(1.0f);
}

// ---- nib aspect and rotation ------------------------------------------------------------------

TAspectRotation::TAspectRotation(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  // The aspect is a percentage of flattening, from 0 for a round nib to 99. The rotation is in
  // degrees.
  FAspect.SetValues(0, 0, 99);
  FRotation.SetValues(0, -999, 999);
  FRotation.SetWraps(true, -180, 180);
  FWork.SetColor(ThemeWindow);
  // Without tracking, Qt sends move events only while a button is down, and the hover cursor and
  // arrow states could not follow the pointer.
  setMouseTracking(true);
  resize(120, 120);
  resizeEvent(nullptr);
}

TAspectRotation::~TAspectRotation() {
  // FEditModel is set only while this control has the shared editor. The editor outlives the
  // control, so it must let go of the model, which is a member here, before that member is
  // destroyed.
  if (!FEditModel) return;
  TCaptureNumEdit& ed = SharedNumberEditor();
  AbandonEditor(ed, ed.Hooks);
  ed.SetAssociate(nullptr);
  FEditModel->OnChange = nullptr;
}

void TAspectRotation::beginEdit(bool aspect) {
  TCaptureNumEdit& ed = SharedNumberEditor();
  // There is one number editor for all its users, so an edit is refused while the editor is in use
  // here or visible elsewhere.
  if (FEditModel || ed.isVisible()) return;
  TNumMngr& m = aspect ? FAspect : FRotation;
  FEditModel = &m;
  FOldValue = m.Value();
  // Values typed in the edit show at once.
  m.OnChange = [this](TNumMngr*) {
    // The order matters: the outline points and the preview must be fresh before drawImages
    // combines them.
    calcEllipses();
    if (OnChange) OnChange(this);
    drawShape();
    drawImages();
  };
  ed.SetAssociate(&m);
  ed.SetFormatString("%1.0f");
  ed.setFrame(false);
  ed.setFont(font());
  // The editor is shared, so a Tab callback left by another user would otherwise run for this
  // edit.
  ed.Hooks.onTabExit = nullptr;
  ed.Hooks.onEnd = [this] { endEdit(); };
  QWidget* host = parentWidget() ? parentWidget() : this;
  const TRect r = aspect ? FAspectRect : FRotationRect;
  // The editor becomes a child of the parent widget, so the label's place has to be turned into
  // the parent's coordinates. This also lets the editor reach past the control's edge.
  const QPoint tl = host == this ? QPoint(r.Left, r.Top) : mapTo(host, QPoint(r.Left, r.Top));
  ed.setParent(host);
  ed.setGeometry(tl.x(), tl.y(), r.Right - r.Left + 12, r.Bottom - r.Top);
  ed.show();
  ed.raise();
  ed.setFocus();
  ed.Hooks.install();
  // The text has to be filled in before it is selected, so that the first key typed replaces the
  // whole number.
  ed.UpdateValues();
  ed.selectAll();
}

void TAspectRotation::endEdit() {
  TCaptureNumEdit& ed = SharedNumberEditor();
  TNumMngr* m = FEditModel;
  // The member is cleared before the work starts, so it no longer marks an edit as running; the
  // local copy finishes the job.
  FEditModel = nullptr;
  if (m) {
    // Result 1 commits the text. Another result goes back to FOldValue: with an aspect of 40,
    // typing 75 and pressing Escape ends at 40. The model's callback is still in place during
    // both.
    if (ed.Hooks.EditResult == 1)
      m->SetString(&ed, ed.text().toStdString());
    else
      m->SetValue(FOldValue);  // a cancelled edit restores the value it started with
    // Outside an edit the models have no callback, because SetParams reports changes through
    // OnChange itself.
    m->OnChange = nullptr;
  }
  ed.hide();
  // A Qt parent deletes its children, so the shared editor must not stay under a host that may go
  // away.
  ed.setParent(nullptr);
  ed.SetAssociate(nullptr);
  ed.Hooks.onEnd = nullptr;
  calcEllipses();
  drawImages();
  if (parentWidget()) parentWidget()->setFocus();
}

TPointSingle TAspectRotation::Center() const {
  // The strip with the numbers at the bottom is left out of the height. A control of 120 by 120
  // has its centre at (59.5, 52), and Length then gives 52 - 4 = 48.
  return {float(width() - 2) / 2 + 0.5f, float(height() - 17) / 2 + 0.5f};
}
float TAspectRotation::Length() const {
  const TPointSingle c = Center();
  return std::min(c.x, c.y) - 4;
}

static void ellipse(TPointSingle* out, int n, float a, float b, float rot, TPointSingle c) {
  // Dividing by n - 1 below makes the last point meet the first, so the outline closes. Point 0
  // ends the axis a; with 33 points the step is 11.25 degrees, so point 8 is at 90 degrees and
  // ends the axis b. The drag handles rely on these two indices.
  const float m = std::max(a, b);
  const float sx = a > b ? 1 : (b > 0 ? a / b : 1), sy = a > b ? b / a : 1;
  const float cr = std::cos(rot * kPi / 180), sr = std::sin(rot * kPi / 180);
  for (int k = 0; k < n; ++k) {
    const float t = float(k) * 360 / float(n - 1) * kPi / 180;
    const float x = sx * std::cos(t) * m, y = sy * std::sin(t) * m;
    out[k] = {cr * x - sr * y + c.x, sr * x + cr * y + c.y};
  }
}

void TAspectRotation::calcEllipses() {
  // The outline fills the preview whatever the radius is, so it needs new points only when the
  // aspect, the rotation or the control's size changes. With L = 48 and an aspect of 75, b is 12.
  const float L = Length(), b = L * (100 - Aspect()) / 100;
  ellipse(FPoints, 33, L, b, Rotation(), Center());
  ellipse(FMinPoints, 25, L / 2, b / 2, Rotation(), Center());
}

void TAspectRotation::resizeEvent(QResizeEvent*) {
  const int W = width(), H = height();
  FImage.SetSize(W, H);
  // The preview leaves a border of 2 and the number strip. It needs its new size before drawShape
  // lets the owner paint into it.
  FWork.SetSize(std::max(W - 4, 1), std::max(H - 19, 1));
  drawShape();
  calcEllipses();
  FPreviewRect = {2, 2, 2 + FWork.Width(), 2 + FWork.Height()};
  FDropArrowRect = {W - 13, H - 28, W - 2, H - 17};
  FGradientRect = {2, H - 28, 13, H - 17};
  const QFontMetrics fm(font());
  // The widest texts set the label boxes, so the numbers do not shift sideways as their digits
  // change.
  const int aw = fm.horizontalAdvance(QStringLiteral("999")), rw = fm.horizontalAdvance(QStringLiteral("-999"));
  const int uw = fm.horizontalAdvance(QStringLiteral("%"));
  FAspectRect = {6, H - 15, 6 + aw, H - 3};
  FRotationRect = {FAspectRect.Right + uw + 8, H - 15, FAspectRect.Right + uw + 8 + rw, H - 3};
  drawImages();
}

void TAspectRotation::SetParams(float ARadius, float AMinRadius, float AAspect, float ARotation, float AFlat,
                                float AAdd, bool AAntiAlias) {
  // Minimum radius, aspect, flat and add are percentages here, while the TPaintParam overload
  // converts them from fractions.
  if (ARadius <= 0.1f) ARadius = 0.1f;
  if (ARadius >= FMaxRadius) ARadius = FMaxRadius;
  // The lower limit is applied again in case FMaxRadius itself is below 0.1.
  ARadius = std::max(ARadius, 0.1f);
  AMinRadius = std::clamp(AMinRadius, 1.0f, 100.0f);
  AAspect = std::clamp(AAspect, 0.0f, 99.0f);
  ARotation = NibRotation(ARotation);
  AFlat = std::clamp(AFlat, 0.0f, 100.0f);
  AAdd = std::clamp(AAdd, 0.0f, 100.0f);
  bool changed = false, shape = false;
  auto set = [&](float& f, float v) {
    if (f != v) f = v, changed = true;
  };
  set(FRadius, ARadius);
  set(FMinRadius, AMinRadius);
  set(FFlat, AFlat);
  set(FAdd, AAdd);
  if (FAntiAlias != AAntiAlias) FAntiAlias = AAntiAlias, changed = true;
  if (Aspect() != AAspect) FAspect.SetValue(AAspect), changed = shape = true;
  if (Rotation() != ARotation) FRotation.SetValue(ARotation), changed = shape = true;
  if (shape) calcEllipses();
  // While a shape image is in use, equal values still report and redraw.
  if (changed || FUseShapeImage) {
    if (OnChange) OnChange(this);
    drawShape();
    drawImages();
  }
}

void TAspectRotation::SetParams(const TPaintParam& AParams, bool AUpdatePreview) {
  bool changed = false;
  auto set = [&](float& f, float v) {
    if (f != v) f = v, changed = true;
  };
  const bool image = AParams.UseShapeImage();
  if (FUseShapeImage != image) FUseShapeImage = image, changed = true;
  const TSize size = image ? TSize{AParams.ShapeImageWidth(), AParams.ShapeImageHeight()} : TSize{0, 0};
  if (size.cx != FShapeSize.cx || size.cy != FShapeSize.cy) FShapeSize = size, changed = true;
  set(FShapeScale, image ? AParams.ShapeImageScale() * 100 : 100);
  // An image turns the gradient arrow off. When the image goes, a disabled arrow becomes gsNone,
  // while a hover state already there is kept.
  FGradientState = image ? gsDisabled : (FGradientState == gsDisabled ? gsNone : FGradientState);
  // The tip radius: half the nib image's scaled width, or half the diameter.
  float radius = image ? float(AParams.ShapeImageWidth()) * AParams.ShapeScale() / 2 : AParams.FDiameter / 2;
  if (radius <= 0.1f) radius = 0.1f;
  if (radius >= FMaxRadius) radius = FMaxRadius;
  set(FRadius, std::max(radius, 0.1f));
  set(FMinRadius, std::clamp(AParams.FMinRadius * 100, 1.0f, 100.0f));
  set(FFlat, std::clamp(AParams.FFlat * 100, 0.0f, 100.0f));
  set(FAdd, std::clamp(AParams.FAdd * 100, 0.0f, 100.0f));
  if (FAntiAlias != !AParams.FDigitize) FAntiAlias = !AParams.FDigitize, changed = true;
  // The parameter holds the ratio of the axes and the control shows the flattening: an FAspect of
  // 0.25 becomes 75 percent, and 1 becomes 0, a round nib.
  const float aspect = std::clamp(100 - AParams.FAspect * 100, 0.0f, 99.0f), rotation = NibRotation(AParams.FRotation);
  bool shape = false;
  if (Aspect() != aspect) FAspect.SetValue(aspect), changed = shape = true;
  if (Rotation() != rotation) FRotation.SetValue(rotation), changed = shape = true;
  if (shape) calcEllipses();
  if (changed && OnChange) OnChange(this);
  // The redraw hangs on the flag and not on whether a value changed; with the flag off the values
  // are stored and reported but the image stays as it was.
  if (AUpdatePreview) {
    drawShape();
    drawImages();
  }
}

void TAspectRotation::SetAspectRotation(float a, float r) { SetParams(FRadius, FMinRadius, a, r, FFlat, FAdd, FAntiAlias); }

void TAspectRotation::SetShapeScale(float v) {
  float lo = 0.01f, hi = 5;
  GetShapeScaleRange(FShapeSize.cx, FShapeSize.cy, lo, hi);
  // The range is in factors and the stored scale in percent, so a factor of 5 is a limit of 500.
  // Clamping comes before the comparison, so dragging on at a limit reports nothing.
  v = std::clamp(v, lo * 100, hi * 100);
  if (v == FShapeScale) return;
  FShapeScale = v;
  if (OnChange) OnChange(this);
  drawShape();
  drawImages();
}

void TAspectRotation::SetShapeImage(bool use, TSize size, float scale) {
  FUseShapeImage = use;
  FShapeSize = use ? size : TSize{0, 0};
  FShapeScale = use ? scale : 100;
  FGradientState = use ? gsDisabled : gsNone;
  if (OnChange) OnChange(this);
  drawImages();
}

// Switching the gradient redraws the preview but does not call OnChange.
void TAspectRotation::SetGradient(bool b) {
  if (b == FGradient) return;
  FGradient = b;
  drawShape();
  drawImages();
}

void TAspectRotation::drawShape() {
  // The owner paints the nib into FWork through OnDrawPreview; without a callback the preview
  // stays cleared.
  FWork.Clear();
  if (OnDrawPreview) OnDrawPreview(this);
}

static bool inBox(QPoint p, TPointSingle h) {
  // The hit box is 12 pixels square, larger than the drawn handle: a handle at 50 is caught from
  // 46 to 57.
  const int l = int(std::lround(h.x)) - 4, t = int(std::lround(h.y)) - 4;
  return p.x() >= l && p.x() < l + 12 && p.y() >= t && p.y() < t + 12;
}
static bool inRect(QPoint p, const TRect& r) { return p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom; }

TAspectRotationPart TAspectRotation::GetAreaType(QPoint p) const {
  // The order of the tests decides overlaps. The handles and both arrows lie inside the preview,
  // so the preview comes last, and where the handle boxes meet the outer one wins.
  if (inBox(p, FPoints[0])) return FUseShapeImage ? arShapeScale : arRadius;
  if (inBox(p, FMinPoints[0])) return arMinRadius;
  if (SupportAspect && inBox(p, FPoints[8])) return arAspectRotation;
  if (SupportDrop && inRect(p, FDropArrowRect)) return arDrop;
  if (FGradientState != gsDisabled && inRect(p, FGradientRect)) return arGradient;
  if (SupportAspect && inRect(p, FAspectRect)) return arAspectLabel;
  if (SupportAspect && inRect(p, FRotationRect)) return arRotationLabel;
  if (inRect(p, FPreviewRect)) return arPreview;
  return arNone;
}

void TAspectRotation::drawImages() {
  const int W = FImage.Width(), H = FImage.Height();
  FImage.DrawRectangle({0, 0, W, H}, 1, opaque(ThemeGrayText), BlendReplace, BlendReplace);
  FImage.FillRectangle({1, 1, W - 1, H - 1}, opaque(ThemeWindow), BlendReplace, BlendReplace);
  FImage.FillRectangle({2, H - 16, W - 2, H - 2}, opaque(Theme3DFace), BlendReplace, BlendReplace);
  const TColor32 tc = opaque(SupportAspect ? ThemeWindowText : ThemeGrayText);
  auto text = [&](const TRect& r, float v, const char* unit) {
    const QString s = QString::asprintf("%1.0f%s", double(v), unit);
    // The 12 extra pixels make room for the unit, since the box was measured for the digits and
    // the text is aligned right.
    TRect rr{r.Left, r.Top, r.Right + 12, r.Bottom};
    const QFont f = font();
    FImage.DrawText(s.toStdU16String(), rr, &f, tc, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
  };
  text(FAspectRect, Aspect(), "%");
  text(FRotationRect, Rotation(), "\xC2\xB0");
  // The preview replaces what is under it, so the outline, handles and arrows have to be drawn
  // afterwards.
  FImage.BlendImage(2, 2, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendReplace, BlendReplace);
  // The handles show while the pointer is over the control, and throughout a drag even if it is
  // not.
  if (FHover || FDragPart != arNone) {
    const TColor32 edge = WithAlpha(ThemeHighlight, 128);
    FImage.DrawPolyLine(FPoints, 33, edge, BlendLinear, BlendKeep);
    FImage.DrawLine(FMinPoints[0], FPoints[0], edge, BlendLinear, BlendKeep);
    auto handle = [&](TPointSingle p) {
      FImage.FillCircle(p, 2.25f, opaque(ThemeHighlight), BlendLinear, BlendKeep);
      FImage.FillCircle(p, 1.25f, opaque(ThemeHighlightText), BlendLinear, BlendKeep);
    };
    handle(FPoints[0]);
    handle(FMinPoints[0]);
    if (SupportAspect) handle(FPoints[8]);
  }
  TAppearanceManager& am = AppearanceManager();
  if (SupportDrop)
    if (const TMemoryGraphic* a = am.GetArrowImage(apDown, FDropArrowState))
      FImage.BlendImage(FDropArrowRect.Left, FDropArrowRect.Top, a->Width(), a->Height(), *a, 0, 0, BlendLinear, BlendKeep);
  if (const TMemoryGraphic* a = am.GetArrowImage(apLeftRight, FGradientState))
    FImage.BlendImage(FGradientRect.Left, FGradientRect.Top, a->Width(), a->Height(), *a, 0, 0, BlendLinear, BlendKeep);
  update();
}

void TAspectRotation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

void TAspectRotation::mousePressEvent(QMouseEvent* e) {
  if (ReadOnly || !isEnabled() || e->button() != Qt::LeftButton) return;
  FLastPos = e->position().toPoint();
  FDragPart = GetAreaType(FLastPos);
  if (FDragPart == arDrop) {
    const QPoint g = mapToGlobal(QPoint(0, height() - 16));
    if (OnShowPopupForm) OnShowPopupForm(this, g.x(), g.y());
  } else if (FDragPart == arGradient) {
    SetGradient(!FGradient);
  } else if (FDragPart == arAspectLabel || FDragPart == arRotationLabel) {
    beginEdit(FDragPart == arAspectLabel);
    // From here the editor takes the input, so no drag part may stay set.
    FDragPart = arNone;
  }
  drawImages();
}

void TAspectRotation::mouseMoveEvent(QMouseEvent* e) {
  if (ReadOnly || !isEnabled()) return;
  const QPoint p = e->position().toPoint();
  const int dx = p.x() - FLastPos.x();
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  switch (FDragPart) {
    case arRadius: SetRadius(NibRadiusDrag(FRadius, dx)); break;
    case arShapeScale: SetShapeScale(NibScaleDrag(FShapeScale, dx)); break;
    case arMinRadius:
      // With Shift each pixel is 5 percent on a grid of 5: 42 and one pixel give 5 * (8 + 1) = 45.
      SetMinRadius(shift ? float(5 * (int(FMinRadius + 0.5f) / 5 + dx)) : FMinRadius + float(dx));
      break;
    // This handle follows the pointer's position, not its step. Ctrl changes the aspect alone and
    // Alt the rotation alone; with both held, Ctrl wins.
    case arAspectRotation: {
      const TPointSingle c = Center();
      const float ddx = float(p.x()) - c.x, ddy = float(p.y()) - c.y;
      const float a = NibAspectAt(ddx, ddy, Length(), shift), r = NibRotationAt(ddx, ddy, shift);
      if (e->modifiers() & Qt::ControlModifier)
        SetAspect(a);
      else if (e->modifiers() & Qt::AltModifier)
        SetRotation(r);
      else
        SetAspectRotation(a, r);
      break;
    }
    // Reached when hovering and also while a part without a drag action, such as an arrow, is held
    // down.
    default: {
      const TGlyphState d = inRect(p, FDropArrowRect) ? gsActive : gsNone;
      const TGlyphState g = FUseShapeImage ? gsDisabled : inRect(p, FGradientRect) ? gsActive : gsNone;
      const TAspectRotationPart part = GetAreaType(p);
      setCursor(part == arRadius || part == arMinRadius || part == arAspectRotation ? Qt::PointingHandCursor
                : part == arAspectLabel || part == arRotationLabel             ? Qt::IBeamCursor
                                                                                : Qt::ArrowCursor);
      // Moves arrive often, so the image is rebuilt only when an arrow state or the hover flag
      // differs.
      if (d != FDropArrowState || g != FGradientState || !FHover) {
        FDropArrowState = d;
        FGradientState = g;
        FHover = true;
        drawImages();
      }
    }
  }
  FLastPos = p;
}

void TAspectRotation::mouseReleaseEvent(QMouseEvent*) {
  if (ReadOnly) return;
  FDragPart = arNone;
  drawImages();
}

void TAspectRotation::mouseDoubleClickEvent(QMouseEvent* e) {
  if (ReadOnly) return;
  const QPoint p = e->position().toPoint();
  // The gradient arrow lies inside the preview; quick clicks on it must not reset the nib to round
  // and unturned.
  if (inRect(p, FPreviewRect) && GetAreaType(FLastPos) != arGradient) {
    SetRotation(0);
    SetAspect(0);
  }
}

void TAspectRotation::enterEvent(QEnterEvent*) {
  FHover = true;
  drawImages();
}
void TAspectRotation::leaveEvent(QEvent*) {
  FHover = false;
  FDropArrowState = gsNone;
  // The disabled state belongs to the shape image, not to hovering, so it survives the pointer
  // leaving.
  if (FGradientState != gsDisabled) FGradientState = gsNone;
  drawImages();
}

// ---- air map control -------------------------------------------------------------------------------

TAirMapControl::TAirMapControl(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  FImage.SetColor(ThemeWindow);
  resize(98, 96);
  resizeEvent(nullptr);
}

void TAirMapControl::SetParams(TPaintAirMap m, float f, float a) {
  // The three values are compared and stored together, so changing several at once gives one
  // redraw and one report.
  if (m == FAirMap && f == FFlat && a == FAdd) return;
  FAirMap = m;
  FFlat = f;
  FAdd = a;
  drawImages();
  if (OnChange) OnChange(this);
}

void TAirMapControl::SetReadOnly(bool b) {
  FReadOnly = b;
  drawImages();
}

void TAirMapControl::resizeEvent(QResizeEvent*) {
  FImage.SetSize(width(), height());
  drawImages();
}

void TAirMapControl::drawImages() {
  const int W = FImage.Width(), H = FImage.Height();
  FImage.Clear();
  FImage.DrawRectangle({0, 0, W, H}, 1, opaque(ThemeGrayText), BlendReplace, BlendReplace);
  const TRect c{7, 7, W - 7, H - 7};
  DrawAirMapCurve(FImage, c, FAirMap, FFlat, FAdd, opaque(ThemeGrayText));
  if (!FReadOnly) {
    // Flat 0 puts the cross line in the middle and 1 at the right end; at a width of 98 these are
    // columns 49 and 91. Add runs from the bottom at 0 to the top at 1.
    const int xf = int(float(c.Right - c.Left) * (FFlat * 0.5f + 0.5f) + float(c.Left) + 0.5f);
    const int ya = int((1 - FAdd) * float(c.Bottom - c.Top) + float(c.Top) + 0.5f);
    const TColor32 line = WithAlpha(ThemeHighlight, 128);
    FImage.FillRectangle({xf, 2, xf + 1, 2 + H - 4}, line, BlendLinear, BlendKeep);
    FImage.FillRectangle({2, ya, 2 + W - 4, ya + 1}, line, BlendLinear, BlendKeep);
    FImage.FillCircle(TPointSingle{float(xf) + 0.5f, float(ya) + 0.5f}, 2.5f, opaque(ThemeHighlight), BlendLinear, BlendKeep);
    FImage.FillCircle(TPointSingle{float(xf) + 0.5f, float(ya) + 0.5f}, 1.5f, opaque(ThemeHighlightText), BlendLinear, BlendKeep);
  }
  update();
}

void TAirMapControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

void TAirMapControl::dragTo(QPoint p) {
  float f, a;
  AirMapValuesAt(p.x(), p.y(), width(), height(), f, a);
  FFlat = f;
  FAdd = a;
  drawImages();
  if (OnChange) OnChange(this);
}

void TAirMapControl::mousePressEvent(QMouseEvent* e) {
  if (FReadOnly || !isEnabled() || e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  // A drag has to begin inside the frame, but may then leave it, as dragTo clamps the values.
  if (p.x() >= 2 && p.y() >= 2 && p.x() < width() - 2 && p.y() < height() - 2) {
    FDragging = true;
    dragTo(p);
  }
}
void TAirMapControl::mouseMoveEvent(QMouseEvent* e) {
  if (FDragging && !FReadOnly && isEnabled()) dragTo(e->position().toPoint());
}

// ---- air map drop-down ---------------------------------------------------------------------------------

TAirMapDropDown::TAirMapDropDown(QWidget* parent) : TItemPicker(parent) {
  FNumFlat.SetValues(0, 0, 100);
  FNumAdd.SetValues(0, 0, 100);
  SetMargin(true);
  SetPickerType(ipDrop);
}

TAirMapDropDown::~TAirMapDropDown() { freePopup(); }

void TAirMapDropDown::SetAirMapType(TPaintAirMapType t) {
  if (t == FAirMapType) return;
  FAirMapType = t;
  // A profile of one type may not exist in another, so the choice and both numbers start over.
  // DoChange is not called here.
  FAirMap = pamNo;
  FNumFlat.SetValue(0);
  FNumAdd.SetValue(0);
  SetPickerType(t == pamtNo ? ipIcon : ipDrop);
  Redraw();
}

void TAirMapDropDown::SetAirMap(TPaintAirMap m) {
  if (m == FAirMap) return;
  FAirMap = m;
  Redraw();
  DoChange();
}
void TAirMapDropDown::SetFlat(float v) {
  if (v == FNumFlat.Value()) return;
  FNumFlat.SetValue(v);
  Redraw();
  DoChange();
}
void TAirMapDropDown::SetAdd(float v) {
  if (v == FNumAdd.Value()) return;
  FNumAdd.SetValue(v);
  Redraw();
  DoChange();
}

void TAirMapDropDown::PaintIcon() {
  TItemPicker::PaintIcon();
  FWork.Clear();
  const TRect r{2, 2, FWork.Width() - 2, FWork.Height() - 2};
  // The models hold percentages and the curve takes fractions. The test skips icons too small to
  // have an inside.
  if (r.Right > r.Left && r.Bottom > r.Top)
    DrawAirMapCurve(FWork, r, FAirMap, FNumFlat.Value() / 100, FNumAdd.Value() / 100, opaque(FIconGlyph));
}

void TAirMapDropDown::mousePressEvent(QMouseEvent* e) {
  TItemPicker::mousePressEvent(e);
  // Type pamtNo has no popup; a click switches between two profiles instead. From the pamNo set by
  // SetAirMapType, the first click gives pamFlat and the second pamCircle.
  if (FAirMapType == pamtNo && e->button() == Qt::LeftButton && !ReadOnly() && isEnabled())
    SetAirMap(FAirMap == pamFlat ? pamCircle : pamFlat);
}

TItemButton* TAirMapDropDown::ProfileButton(TPaintAirMap m) const { return m < 8 ? FButtons[m] : nullptr; }

bool TAirMapDropDown::OpenPopup(int) {
  if (FPopupForm || FAirMapType == pamtNo) return false;
  FPopupForm = new TPopupBaseForm(this);
  const bool four = FAirMapType == pamt4;
  // The widths follow from the buttons, which sit 30 apart: six end at 2 + 150 + 28 = 180, plus a
  // margin of 2.
  FPopupForm->resize(four ? 182 : 152, four ? 130 : 32);
  const TPaintAirMap order4[6] = {pamPinTop, pamGamma, pamRoundTop, pamLinear, pamSquare, pamCircle};
  const TPaintAirMap order2[5] = {pamPinTop, pamRoundTop, pamLinear, pamCircle, pamFlat};
  const int n = four ? 6 : 5;
  for (int i = 0; i < n; ++i) {
    const TPaintAirMap m = four ? order4[i] : order2[i];
    auto* b = new TItemButton(FPopupForm);
    b->setGeometry(2 + 30 * i, 2, 28, 28);
    b->SetGroupIndex(1);
    // The profile is captured by value, because the callback runs long after the loop variable is
    // gone.
    b->OwnerDraw = [m](TItemPicker* btn, TMemoryGraphic& img) {
      img.Clear();
      const TColor32 c = !btn->isEnabled() ? ThemeGrayText : (btn->Hover() & IppPart(ippIcon)) ? ThemeHighlight : ThemeWindowText;
      DrawAirMapCurve(img, {2, 2, img.Width() - 2, img.Height() - 2}, m, 0, 0, opaque(c));
    };
    b->OnDown = [this](TItemPicker* s) { parameterChanged(s); };
    b->Redraw();
    // The table is indexed by profile and not by place in the row, so profiles without a button
    // stay null and users of the table must test for that.
    FButtons[m] = b;
  }
  if (four) {
    FAirMapControl = new TAirMapControl(FPopupForm);
    FAirMapControl->setGeometry(2, 32, 98, 96);
    FAirMapControl->OnChange = [this](TAirMapControl* c) { parameterChanged(c); };
    // A null sender tells parameterChanged that a number model changed, rather than a button or
    // the pad.
    FNumFlat.OnChange = [this](TNumMngr*) { parameterChanged(nullptr); };
    FNumAdd.OnChange = [this](TNumMngr*) { parameterChanged(nullptr); };
    // The flat and add rows: a glyph that drags the value and the value's edit.
    auto row = [this](TzVGlyphType glyph, int top, TNumMngr& model, TzVGlyphLabel*& label, TNumEdit*& edit) {
      label = new TzVGlyphLabel(FPopupForm);
      label->SetGlyphType(glyph);
      label->setGeometry(131, top, 16, 16);
      // The lambdas refer to the model itself, a member of this picker, so the popup has to be
      // deleted before the picker's members; the destructor does this through freePopup.
      label->OnBeginDrag = [&model](TzVGlyphLabel*, float& pos) { pos = model.Position(); };
      label->OnDrag = [&model](TzVGlyphLabel*, float pos) { model.SetPosition(pos); };
      edit = new TNumEdit(FPopupForm);
      edit->SetFormatString("%1.0f");
      edit->SetAssociate(&model);
      edit->setGeometry(151, top, 28, 16);
    };
    row(zgFlat, 36, FNumFlat, FLblFlat, FEdtFlat);
    row(zgAdd, 54, FNumAdd, FLblAdd, FEdtAdd);
  }
  FPopupForm->OnPopupOpen = [this](TPopupBaseForm*) { PopupOpened(); };
  FPopupForm->OnPopupClose = [this](TPopupBaseForm* f) { PopupClosedWith(f->PopupResult() == 1); };
  if (ShowPopupForm) {
    const QPoint bl = mapToGlobal(QPoint(0, height()));
    const QRect ex(mapToGlobal(QPoint(0, 0)), size());
    FPopupForm->ShowPopUp(bl.x(), bl.y(), &ex);
  } else {
    // With no form shown there is no open event, so the starting state is set up directly.
    PopupOpened();
  }
  return true;
}

void TAirMapDropDown::PopupOpened() {
  // These copies are what a cancelled popup goes back to.
  FOldAirMap = FAirMap;
  FOldFlat = FNumFlat.Value();
  FOldAdd = FNumAdd.Value();
  // Setting the button and the pad triggers their callbacks, which would report a change though
  // the user made none.
  FParameterUpdate = true;
  if (TItemButton* b = ProfileButton(FAirMap)) b->SetDown(true);
  if (FAirMapControl) {
    const float range = FNumFlat.ValueMax() - FNumFlat.ValueMin();
    FAirMapControl->SetParams(FAirMap, FNumFlat.Value() / range, FNumAdd.Value() / range);
  }
  FParameterUpdate = false;
}

void TAirMapDropDown::parameterChanged(QObject* sender) {
  // The updates below set off further callbacks, for example pad to model to this method again;
  // the flag ends that loop at its first return.
  if (FParameterUpdate) return;
  FParameterUpdate = true;
  for (int m = 0; m < 8; ++m)
    if (FButtons[m] && sender == FButtons[m]) {
      FAirMap = TPaintAirMap(m);
      if (FAirMapControl) FAirMapControl->SetAirMap(FAirMap);
    }
  if (FAirMapControl && sender == FAirMapControl) {
    // The pad works in fractions and the model in percent, so a flat of 0.4 becomes 40. The branch
    // below goes the other way, for a typed or dragged number.
    FNumFlat.SetValue(FNumFlat.ValueMin() + (FNumFlat.ValueMax() - FNumFlat.ValueMin()) * FAirMapControl->Flat());
    FNumAdd.SetValue(FNumAdd.ValueMin() + (FNumAdd.ValueMax() - FNumAdd.ValueMin()) * FAirMapControl->Add());
  } else if (FAirMapControl && !sender) {
    FAirMapControl->SetFlat(FNumFlat.Value() / 100);
    FAirMapControl->SetAdd(FNumAdd.Value() / 100);
  }
  // The flag is cleared before DoChange, so one user action ends in one report from here, and a
  // listener may change values again.
  FParameterUpdate = false;
  for (TItemButton* b : FButtons)
    if (b) b->Redraw();
  Redraw();
  DoChange();
}

void TAirMapDropDown::freePopup() {
  if (!FPopupForm) return;
  // The model callbacks are tied to the popup's controls, so they go before the form does.
  FNumFlat.OnChange = nullptr;
  FNumAdd.OnChange = nullptr;
  TPopupBaseForm* f = FPopupForm;
  FPopupForm = nullptr;
  FAirMapControl = nullptr;
  FLblFlat = FLblAdd = nullptr;
  FEdtFlat = FEdtAdd = nullptr;
  for (TItemButton*& b : FButtons) b = nullptr;
  f->OnPopupClose = nullptr;
  delete f;
}

void TAirMapDropDown::PopupClosedWith(bool ok) {
  if (!ok) {
    FAirMap = FOldAirMap;
    SetFlat(FOldFlat);
    SetAdd(FOldAdd);
  }
  freePopup();
  PopupClosed();
}

// ---- menu pickers ----------------------------------------------------------------------------------------

static int runMenu(const TMenuRunner& run, QMenu& menu, QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, w->height()));
  if (run) return run(&menu, at);
  QAction* a = menu.exec(at);
  // A dismissed menu gives 0. The items count from 1000 so that mode 0 cannot be mistaken for it.
  return a ? a->data().toInt() : 0;
}

TSubPaintDropDown::TSubPaintDropDown(QWidget* parent) : TItemPicker(parent) {
  SetMargin(true);
  SetPickerType(ipDrop);
}

void TSubPaintDropDown::SetSubPaintMode(int m) {
  if (m == FSubPaintMode) return;
  FSubPaintMode = m;
  Redraw();
  DoChange();
}

void TSubPaintDropDown::UpdateColors() {
  FGlyphState = !isEnabled() ? gsDisabled : (FHover & IppPart(ippIcon)) ? gsActive : gsNone;
  TItemPicker::UpdateColors();
}

void TSubPaintDropDown::PaintIcon() {
  TItemPicker::PaintIcon();
  FWork.Clear();
  // The seven glyphs follow one another from zgDrawLocus; the clamp keeps a mode outside 0 to 6
  // from picking a foreign one.
  if (const TMemoryGraphic* g = GlyphManager().GetGlyphs(zgDrawLocus + std::clamp(FSubPaintMode, 0, 6), FGlyphState))
    FWork.BlendImage((FWork.Width() - g->Width()) / 2, (FWork.Height() - g->Height()) / 2, g->Width(), g->Height(), *g,
                     0, 0, BlendLinear, BlendLinear);
}

bool TSubPaintDropDown::OpenPopup(int) {
  QMenu menu;
  for (int m = 0; m < 7; ++m) {
    if (m == spmDrawLine || m == spmDrawRectangle) menu.addSeparator();
    std::string name;
    strokeMethodName(TSubPaintMode(m), name);
    QAction* a = menu.addAction(QString::fromStdString(name));
    a->setData(1000 + m);
    a->setCheckable(true);
    a->setChecked(m == FSubPaintMode);
  }
  const int id = runMenu(RunMenu, menu, this);
  if (id >= 1000 && id <= 1006 && id - 1000 != FSubPaintMode) SetSubPaintMode(id - 1000);
  PopupClosed();
  // The menu has already run and closed by now, so no popup is left open to report.
  return false;
}

TBlendModeDropDown::TBlendModeDropDown(QWidget* parent) : TItemPicker(parent) {
  SetPickerType(ipDrop);
  std::string name;
  // SetBlendMode looks the name up only when the mode changes, so the starting name has to be
  // fetched here.
  GetLayerModeNameAt(bmStandard, name);
  FBlendModeName = QString::fromStdString(name);
  Redraw();
}

void TBlendModeDropDown::SetBlendMode(TBlendMode m) {
  if (m == FBlendMode) return;
  FBlendMode = m;
  std::string name;
  GetLayerModeNameAt(m, name);
  FBlendModeName = QString::fromStdString(name);
  DoChange();
  Redraw();
}

void TBlendModeDropDown::PaintIcon() {
  TItemPicker::PaintIcon();
  FWork.Clear();
  TRect r{4, 0, FWork.Width() - 4, FWork.Height()};
  const QFont f = font();
  if (r.Right > r.Left) FWork.DrawText(FBlendModeName.toStdU16String(), r, &f, opaque(FIconGlyph),
                                      DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

bool TBlendModeDropDown::OpenPopup(int) {
  QMenu menu;
  // The menu position is also the value of the mode, so the separators stand before fixed
  // positions.
  for (int p = FirstMenuPosition(); p <= 22; ++p) {
    if (p == 2 || p == 6 || p == 11 || p == 17 || p == 19) menu.addSeparator();
    std::string name;
    GetLayerModeNameAt(TBlendMode(p), name);
    QAction* a = menu.addAction(QString::fromStdString(name));
    a->setData(1000 + p);
    a->setCheckable(true);
    a->setChecked(p == FBlendMode);
  }
  const int id = runMenu(RunMenu, menu, this) - 1000;
  PopupClosed();
  // A dismissed menu gives 0 - 1000 = -1000, which is outside the range and so counts as the
  // current mode.
  const TBlendMode chosen = id >= 0 && id <= 22 ? TBlendMode(id) : FBlendMode;
  if (chosen == FBlendMode)
    DoChange();  // a cancelled or unchanged choice still reports
  else
    SetBlendMode(chosen);
  return false;
}

}  // namespace zv
