/*
 * Draws and runs two colour swatch widgets: a single cell, which can show an initial colour above
 * the chosen one, and a foreground/background pair with a swap corner. State changes repaint a
 * cached image, and painting just copies that image to the screen, so a setter must rebuild before
 * it asks for a repaint. Mouse events are reduced to client coordinates and resolved to a part of
 * the cell, which decides whether to activate, swap or open the picker dialog. The dialog is
 * reached through one replaceable function shared by both widgets.
 */
#include "panels/colour/ColorCell.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "panels/colour/ColorPickerForm.h"
#include "ui/Appearance.h"

namespace zv {

// Edits the value in place and returns true to accept it. Both callers test it first, so an empty
// function turns the dialog off.
std::function<bool(TColorPickerValue&)> CellPickerDialog = [](TColorPickerValue& v) { return ShowColorPicker(v); };

namespace {
TColorPickerValue whiteValue() { return PickerValueFromRGB(1, 1, 1); }
}  // namespace

TCustomColorCell::TCustomColorCell(QWidget* parent) : QWidget(parent) {
  AppearanceManager();  // the theme colours, before any image takes one
}
TCustomColorCell::~TCustomColorCell() { OnChange = nullptr; }

void TCustomColorCell::SetSelectColor(const TColorPickerValue& v) {
  // A zero result means the colours are equal, so setting the same colour again triggers no
  // notification or redraw.
  if (IsEqualPickerColor(FSelectColor.Colors(), v) == 0) return;
  FSelectColor.SetColors(v);
  // Runs after the colour is stored but before the redraw, so code reached from here reads the new
  // colour while the image still shows the old one.
  DoChange();
  RebuildImage();
  Paint();
}

void TCustomColorCell::SetPickupColor(const TColorPickerValue& v) {
  if (IsEqualPickerColor(FPickupColor.Colors(), v) == 0) return;
  FPickupColor.SetColors(v);
  DoChange();
  RebuildImage();
  Paint();
}

void TCustomColorCell::SetBounds(int x, int y, int w, int h) {
  setGeometry(x, y, w, h);
  // Qt delays the resize event of a hidden widget until it is shown, so rebuilding here keeps the
  // image in step with the new size at once.
  RebuildImage();
}

void TCustomColorCell::paintEvent(QPaintEvent*) {
  if (!isVisible()) return;
  QPainter painter(this);
  DrawGraphic(painter, FImage, 0, 0, false);
}

void TCustomColorCell::resizeEvent(QResizeEvent*) { RebuildImage(); }

// ---- one colour ---------------------------------------------------------------------------

TPickerColorCell::TPickerColorCell(QWidget* parent) : TCustomColorCell(parent) {
  FImage.SetColor(MakeColor32(0, 0, 0, 255));
}

// Redraws without DoChange, because the initial colour is only a reference and the selected colour
// stays the same.
void TPickerColorCell::SetInitialColor(const TColorPickerValue& v) {
  if (IsEqualPickerColor(FInitialColor.Colors(), v) == 0) return;
  FInitialColor.SetColors(v);
  RebuildImage();
  Paint();
}

void TPickerColorCell::SetDrawInitialColor(bool v) {
  if (v == FDrawInitialColor) return;
  FDrawInitialColor = v;
  RebuildImage();
  Paint();
}

bool TPickerColorCell::RebuildImage() {
  // The minimum of 6 leaves a 2 by 2 interior inside the two one-pixel frames, so the fills below
  // never get an empty or inverted rectangle.
  const int W = std::max(width(), 6), H = std::max(height(), 6);
  if (FImage.Width() != W || FImage.Height() != H) FImage.SetSize(W, H);
  FImage.DrawRectangle({0, 0, W, H}, 1, WithAlpha(Theme3DShadow, 255), WithAlpha(Theme3DHighlight, 255), BlendReplace,
                       BlendReplace);
  FImage.DrawRectangle({1, 1, W - 1, H - 1}, 1, WithAlpha(ThemeWindowFrame, 255), BlendReplace, BlendReplace);
  const TRect inner{2, 2, W - 2, H - 2};
  FImage.FillRectangle(inner, FSelectColor.Color32(), BlendReplace, BlendReplace);
  if (FDrawInitialColor) {
    const int h = inner.Bottom - inner.Top;
    // Covers the top half of the fill above. At height 24 the interior runs from 2 to 22, so this
    // paints rows 2 to 11, matching the y < 12 test in GetPartFromPoint.
    FImage.FillRectangle({inner.Left, inner.Top, inner.Right, inner.Top + h / 2}, FInitialColor.Color32(), BlendReplace,
                         BlendReplace);
  }
  // Goes last so that it veils frames and colours alike; alpha 170 of 255 lets about a third of
  // them show through.
  if (!isEnabled()) FImage.FillRectangle({0, 0, W, H}, WithAlpha(Theme3DFace, 170), BlendLinear, BlendKeep);
  return true;
}

TPickerColorCellPart TPickerColorCell::GetPartFromPoint(int x, int y) const {
  if (x <= 1 || x > width() - 2 || y <= 1 || y > height() - 2) return pccNonClient;
  if (FDrawInitialColor && y < height() / 2) return pccInitialColor;
  return pccSelectColor;
}

void TPickerColorCell::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    // The disabled veil is part of the cached image, so a repaint alone would show the old state.
    RebuildImage();
    update();
  }
  TCustomColorCell::changeEvent(e);
}

void TPickerColorCell::LeftDown(int x, int y) {
  if (OnMouseDown) OnMouseDown(this, x, y);
  if (!CallPickerDialog || GetPartFromPoint(x, y) == pccNonClient) return;
  FOpenDialog = true;
  // The dialog works on a copy, so cancelling leaves the cell untouched; FOpenDialog stays set for
  // the length of the call.
  TColorPickerValue v = SelectColor();
  if (CellPickerDialog && CellPickerDialog(v)) SetSelectColor(v);
  FOpenDialog = false;
}

void TPickerColorCell::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) LeftDown(int(e->position().x()), int(e->position().y()));
}

// ---- the pair --------------------------------------------------------------------------------

TTwinColorCell::TTwinColorCell(QWidget* parent) : TCustomColorCell(parent) {
  FImage.SetColor(WithAlpha(Theme3DFace, 255));
  FBackgroundColor.SetColors(whiteValue());
  FBGPickupColor.SetColors(whiteValue());
}

// While a pickup bit is set, reads and writes go to a separate pickup colour, and the stored
// colour stays as it was until endPickup.
TColorPickerValue TTwinColorCell::ForegroundColor() const {
  return FStatus & tccsPickupForegroundColor ? FPickupColor.Colors() : FSelectColor.Colors();
}
void TTwinColorCell::SetForegroundColor(const TColorPickerValue& v) {
  // The base class setters are named explicitly because this class's SetSelectColor routes back
  // here and would recurse.
  if (FStatus & tccsPickupForegroundColor)
    TCustomColorCell::SetPickupColor(v);
  else
    TCustomColorCell::SetSelectColor(v);
}
TColorPickerValue TTwinColorCell::BackgroundColor() const {
  return FStatus & tccsPickupBackgroundColor ? FBGPickupColor.Colors() : FBackgroundColor.Colors();
}
void TTwinColorCell::SetBackgroundColor(const TColorPickerValue& v) {
  TColorManager& m = FStatus & tccsPickupBackgroundColor ? FBGPickupColor : FBackgroundColor;
  if (IsEqualPickerColor(m.Colors(), v) == 0) return;
  m.SetColors(v);
  changed();
}
TColorPickerValue TTwinColorCell::SelectColor() const {
  return FActivePart == tccBackgroundColor ? BackgroundColor() : ForegroundColor();
}
void TTwinColorCell::SetSelectColor(const TColorPickerValue& v) {
  if (FActivePart == tccBackgroundColor)
    SetBackgroundColor(v);
  else
    SetForegroundColor(v);
}

// Has no equality test, unlike SetSelectColor, so changed() runs on every call. Any active part
// other than the background means the foreground.
void TTwinColorCell::SetSelectColors(float A1, float A2, float A3, TColorPickerSpace ASpace) {
  (FActivePart == tccBackgroundColor ? FBackgroundColor : FSelectColor).SetValues(ASpace, A1, A2, A3);
  changed();
}

void TTwinColorCell::ExchangeColors() {
  const TColorPickerValue f = FSelectColor.Colors();
  FSelectColor.SetColors(FBackgroundColor.Colors());
  FBackgroundColor.SetColors(f);
  changed();
}

void TTwinColorCell::SetActivate(bool v) {
  if (v == FActivate) return;
  // Must be set before SetActivePart, which refuses to act while it is false. Switching off
  // assigns the part directly, since SetActivePart also rejects tccNonClient.
  FActivate = v;
  if (!v)
    FActivePart = tccNonClient;
  else if (FActivePart == tccNonClient)
    SetActivePart(tccForegroundColor);
}

void TTwinColorCell::SetActivePart(TTwinColorCellPart v) {
  if (!FActivate || v == FActivePart || v == tccNonClient) return;
  FActivePart = v;
  if (OnActivePartChange) OnActivePartChange(this);
  RebuildImage();
  Paint();
}

// The squares overlap, and the foreground is tested first because it is drawn on top. In a 30 by
// 30 cell it covers 0 to 19 both ways, the background takes the rest of 10 to 29, the top right 10
// by 10 corner swaps, and the bottom left corner is inert.
TTwinColorCellPart TTwinColorCell::GetPartFromPoint(int x, int y) const {
  const int W = width(), H = height(), a = W / 3, b = H / 3;
  const auto in = [&](int l, int t, int w, int h) { return x >= l && x < l + w && y >= t && y < t + h; };
  if (in(0, 0, W - a, H - b)) return tccForegroundColor;
  if (in(a, b, W - a, H - b)) return tccBackgroundColor;
  if (in(W - a, 0, a, b)) return tccExchangeColor;
  return tccNonClient;
}

void TTwinColorCell::endPickup(uint8_t flag) {
  // The status bits choose what is copied, so both copies must come before the bits in flag are
  // cleared.
  if (FStatus & tccsPickupForegroundColor) FSelectColor.SetColors(FPickupColor.Colors());
  if (FStatus & tccsPickupBackgroundColor) FBackgroundColor.SetColors(FBGPickupColor.Colors());
  FStatus &= uint8_t(~flag);
  changed();
}

bool TTwinColorCell::RebuildImage() {
  if (!parentWidget()) return false;
  const int W = std::max(width(), 8), H = std::max(height(), 8);
  if (FImage.Width() != W || FImage.Height() != H) FImage.SetSize(W, H);
  FImage.Clear();
  const int a = W / 3, b = H / 3;
  const auto square = [&](const TRect& R, bool active, TColor32 fill) {
    FImage.DrawRectangle(R, 1, WithAlpha(active ? ThemeHighlight : ThemeGrayText, 255), BlendReplace, BlendKeep);
    FImage.DrawRectangle({R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, 1,
                         WithAlpha(active ? ThemeHighlightText : Theme3DFace, 255), BlendReplace, BlendKeep);
    FImage.FillRectangle({R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2}, fill, BlendReplace, BlendKeep);
  };
  // Serves only to turn each colour value into a drawable Color32.
  TColorManager shown;
  shown.SetColors(BackgroundColor());
  square({a, b, W, H}, FActivePart == tccBackgroundColor, shown.Color32());
  shown.SetColors(ForegroundColor());
  square({0, 0, W - a, H - b}, FActivePart == tccForegroundColor, shown.Color32());
  // The arrow needs a corner of at least 11 pixels each way, so it first appears at 33 by 33;
  // smaller cells still swap on a click there.
  if (a > 10 && b > 10)
    if (const TMemoryGraphic* arrow = AppearanceManager().GetArrowImage(apLeftRight, gsNone))
      FImage.BlendImage(W - arrow->Width(), 0, arrow->Width(), arrow->Height(), *arrow, 0, 0, BlendLinear, BlendKeep);
  return true;
}

void TTwinColorCell::LeftDown(int x, int y) {
  const TTwinColorCellPart part = GetPartFromPoint(x, y);
  if (part == tccForegroundColor || part == tccBackgroundColor)
    SetActivePart(part);
  else if (part == tccExchangeColor)
    ExchangeColors();
  // Called after the click has taken effect, so the handler sees the new active part or the
  // swapped colours.
  if (OnMouseDown) OnMouseDown(this, x, y);
}

void TTwinColorCell::LeftDoubleClick(int x, int y) {
  // The first press of a double click has already gone through LeftDown, so with activation on,
  // the square under the pointer is the active one by now.
  if (GetPartFromPoint(x, y) != FActivePart) return;
  TColorPickerValue v = SelectColor();
  if (CellPickerDialog && CellPickerDialog(v)) SetSelectColor(v);
}

void TTwinColorCell::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) LeftDown(int(e->position().x()), int(e->position().y()));
}
void TTwinColorCell::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) LeftDoubleClick(int(e->position().x()), int(e->position().y()));
}

}  // namespace zv
