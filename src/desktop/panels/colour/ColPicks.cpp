/*
 * Draws four kinds of colour picker and turns left-button presses and drags into new values in a
 * colour manager. RebuildImage lays out the parts and paints their colours into FWork; Compose
 * copies that to FImage and blends the indicators on top; paintEvent shows FImage centred in the
 * widget. LeftDown decides which part was hit and remembers it, and LeftMove keeps feeding that
 * same part wherever the cursor goes. A changed value is stored first, then reported through
 * DoChange, then drawn. The hit tests use the rectangles that RebuildImage left behind, so it has
 * to run after a change of size or colour space.
 */
#include "panels/colour/ColPicks.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Angles.h"
#include "ui/Appearance.h"

namespace zv {

namespace {
constexpr float kTwoPi = 2 * kPi;
constexpr TColor32 kGrey = MakeColor32(128, 128, 128, 255);
constexpr TColor32 kBlack = MakeColor32(0, 0, 0, 255);
constexpr TColor32 kWhite = MakeColor32(255, 255, 255, 255);

int Near(float x) { return int(std::trunc(x + 0.5f)); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// MakeColor32 takes blue first; this helper lets the callers keep the order red, green, blue.
TColor32 rgb(int r, int g, int b) { return MakeColor32(uint8_t(b), uint8_t(g), uint8_t(r), 255); }
// The last argument is value for HSV and lightness for HSL. HLSToRGBBytes wants lightness before
// saturation, hence the swapped arguments in its call.
TColor32 modelColour(bool hsv, float h, float s, float v) {
  uint8_t r, g, b;
  if (hsv)
    HSVToRGBBytes(h, s, v, r, g, b);
  else
    HLSToRGBBytes(h, v, s, r, g, b);
  return MakeColor32(b, g, r, 255);
}
// Right and bottom are excluded, so the last pixel of a part lies at Right - 1. The spans used for
// picking and for the indicators subtract 1 for the same reason.
bool inside(const TRect& R, int x, int y) { return x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom; }
TRect inflate(const TRect& R, int d) { return {R.Left - d, R.Top - d, R.Right + d, R.Bottom + d}; }
// A hue as a fraction of a turn, whatever turn it was stored in.
float hueFraction(float h) { return h / kTwoPi; }
// Indicator offsets outside 0..span come back by one span (a hue stored below 0).
int wrapSpan(int v, int span) {
  // Only one span is added or taken away, which is enough for hues between minus one and two
  // turns. With a span of 100, -25 becomes 75 and 130 becomes 30, while 100 itself stays at the
  // far end.
  if (v < 0) v += span;
  if (v > span) v -= span;
  return v;
}

// A hue disc or ring (edge > 0): hue by the angle counter-clockwise from the right, so
// that what is drawn is what a press there picks; the rim is anti-aliased.
void fillHueDisc(TMemoryGraphic& img, int px, int py, int diam, int edge, bool hsv, float s, float v,
                 int radialKind) {
  if (diam <= 0) return;
  // The centre lies between pixels when the diameter is even: a disc of 10 starting at 2 has its
  // centre at 7, and pixels are measured from their own centres, half a pixel in.
  const float r = float(diam) / 2, cx = float(px) + r, cy = float(py) + r;
  for (int y = py; y < py + diam; ++y)
    for (int x = px; x < px + diam; ++x) {
      if (!img.Contains(x, y)) continue;
      const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy, d = std::hypot(dx, dy);
      // Cover falls from 1 to 0 across one pixel at the rim. With a radius of 5, a pixel centre at
      // distance 4.5 is full, at 5 it is half covered and at 5.5 it is left out.
      float cov = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
      // The same ramp, reversed, cuts the hole of a ring; an edge of 0 skips it and leaves a full
      // disc.
      if (edge > 0) cov *= std::clamp(d - (r - float(edge)) + 0.5f, 0.0f, 1.0f);
      if (cov <= 0) continue;
      // Screen y grows downward, so dy is negated to make angles run counter-clockwise.
      // Half-covered rim pixels can lie farther out than r, so the radial share is held at 1.
      const float theta = std::atan2(-dy, dx), radial = std::min(d / r, 1.0f);
      // Kind 1 lets the radius stand for saturation and kind 2 for value or lightness, and the
      // matching argument s or v is then ignored. Kind 0 uses both as given.
      const TColor32 col = modelColour(hsv, theta, radialKind == 1 ? radial : s, radialKind == 2 ? radial : v);
      TMemoryGraphic::PaintPixel(*img.Seek(x, y), col, cov, BlendLinear, BlendKeep);
    }
}

// Model component indices of each layout: the bar, the field's horizontal and vertical axes.
constexpr int kBarIdx[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
// The tables are indexed by the colour space's enum value, so the enum order must not change
// without them. In each column the three tables together name components 0, 1 and 2 once: where
// the bar is 1, the field has 0 across and 2 upward.
constexpr int kHorIdx[9] = {1, 0, 0, 1, 0, 0, 1, 0, 0};
constexpr int kVerIdx[9] = {2, 2, 1, 2, 2, 1, 2, 2, 1};
// Component 0 is red in the RGB family, so the index alone does not tell a hue.
bool isHue(TColorPickerSpace s, int idx) { return !IsRGBFamily(s) && idx == 0; }
}  // namespace

// The components come in the model's own order whatever the layout: SHV still yields hue,
// saturation, value. SetValues is given them in this order too, so a caller can read, change one
// entry and write all three back.
TPickerComps PickerComps(const TColorManager& m, TColorPickerSpace s) {
  if (IsRGBFamily(s)) {
    const TRGBSingle c = m.rgb();
    return {{c.r, c.g, c.b}};
  }
  if (IsHSVFamily(s)) {
    const THSVSingle c = m.hsv();
    return {{c.h, c.s, c.v}};
  }
  const THSLSingle c = m.hsl();
  return {{c.h, c.s, c.l}};
}

// ---- the base ----------------------------------------------------------------------

TCustomColorPicker::TCustomColorPicker(QWidget* parent) : QWidget(parent), FManager(std::make_unique<TColorManager>()) {
  FPos = AppearanceManager().GetPosImage(tpRound);
  FImage.SetColor(WithAlpha(Theme3DFace, 255));
  FWork.SetColor(WithAlpha(Theme3DFace, 255));
  // Qt no longer erases the background before painting, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The handler goes before the members and the QWidget base are torn down, so nothing during that
// teardown can reach the owner through it.
TCustomColorPicker::~TCustomColorPicker() { OnChange = nullptr; }

// Takes ownership and frees the manager held before. Nothing is redrawn and FType is not matched
// to the new manager; the caller sees to both.
void TCustomColorPicker::AttachManager(std::unique_ptr<TColorManager> m) { FManager = std::move(m); }
// Leaves FManager null, which is why the entry points test it before use.
std::unique_ptr<TColorManager> TCustomColorPicker::DetachManager() { return std::move(FManager); }

TColorPickerValue TCustomColorPicker::Colors() const { return FManager ? FManager->Colors() : TColorPickerValue{}; }

void TCustomColorPicker::SetColorSpace(TColorPickerSpace v) {
  // A space outside SupportSpaces is ignored without a word, so a caller that must know has to
  // compare afterwards.
  if (v == FType || !(SupportSpaces() & CpSpace(v)) || !FManager) return;
  TColorPickerValue c = FManager->Colors();
  // The current colours are handed back tagged with the new space before FType changes, so that
  // the rebuild reads a manager and an FType that agree. This method does not call DoChange
  // itself.
  c.space = v;
  FManager->SetColors(c);
  FType = v;
  RebuildImage();
  Paint();
}

void TCustomColorPicker::SetSliderColorChange(bool v) {
  if (v == FSliderColorChange) return;
  // The flag decides whether the bars are painted with the colour's other components or with fixed
  // ones, so the work image has to be painted anew, not just recomposed.
  FSliderColorChange = v;
  RebuildImage();
  Paint();
}

void TCustomColorPicker::SetAlwaysRgbPal(bool v) {
  if (v == FAlwaysRgbPal) return;
  FAlwaysRgbPal = v;
  RebuildImage();
  Paint();
}

void TCustomColorPicker::SetColors(const TColorPickerValue& v) {
  if (!FManager) return;
  // Despite its name the result is not a yes or no: 0 means there is nothing to do, 2 needs a new
  // picture, and other values are stored and reported without a redraw.
  const uint8_t c = IsEqualPickerColor(FManager->Colors(), v);
  if (c == 0) return;
  FManager->SetColors(v);
  if (c == 2) {
    RebuildImage();
    Paint();
  }
  DoChange();
}

void TCustomColorPicker::Paint() {
  // This test guards the Compose overrides, which use the manager and both images without checking
  // them. The update is requested even when nothing could be composed.
  if (FImage.Prepared() && FWork.Prepared() && FManager) Compose();
  update();
}

// Returns false for an empty size, and the callers then stop before painting. Both images get the
// same size because Compose copies the whole of FWork over FImage.
bool TCustomColorPicker::prepareImages(int w, int h) {
  if (w <= 0 || h <= 0) return false;
  if (FWork.Width() == w && FWork.Height() == h && FWork.Prepared()) {
    // A reused image must be cleared, since many of the fills blend over what is already there.
    FWork.Clear();
  } else {
    FWork.SetSize(w, h);
    FImage.SetSize(w, h);
  }
  ++FRebuilds;
  return true;
}

void TCustomColorPicker::blendIndicator(int x, int y, int w, int h) {
  // Indicators go onto FImage only. FWork keeps the bare colours, so moving an indicator needs
  // just a new Compose, and the slider picker can read colours back from FWork.
  if (FPos) FImage.BlendImage(x, y, w, h, *FPos, 0, 0, BlendLinear, BlendKeep);
}

// Both frames lie outside R, one and two pixels out, so the well may be drawn before or after its
// fill. R needs two free pixels around it.
void TCustomColorPicker::drawWell(const TRect& R) {
  FWork.DrawRectangle(inflate(R, 1), 1, WithAlpha(ThemeWindowFrame, 255), BlendReplace, BlendReplace);
  FWork.DrawRectangle(inflate(R, 2), 1, WithAlpha(Theme3DShadow, 255), WithAlpha(Theme3DHighlight, 255), BlendReplace,
                      BlendReplace);
}

void TCustomColorPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgb(Theme3DFace | 0xFF000000u));
  // The image is offset by FMargin, so a widget position minus FMargin gives the image position.
  DrawGraphic(painter, FImage, FMargin.x(), FMargin.y(), false);
}

void TCustomColorPicker::resizeEvent(QResizeEvent*) {
  RebuildImage();
  Paint();
}

void TCustomColorPicker::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) LeftDown(int(e->position().x()), int(e->position().y()));
  QWidget::mousePressEvent(e);
}
void TCustomColorPicker::mouseMoveEvent(QMouseEvent* e) {
  // During a move button() names no button, so the held ones are asked for through buttons().
  if (e->buttons() & Qt::LeftButton) LeftMove(int(e->position().x()), int(e->position().y()));
  QWidget::mouseMoveEvent(e);
}
void TCustomColorPicker::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) LeftUp();
  QWidget::mouseReleaseEvent(e);
}

// ---- the square picker ---------------------------------------------------------------

TColorPicker::TColorPicker(QWidget* parent) : TCustomColorPicker(parent) { FType = cpHSV; }

void TColorPicker::RebuildImage() {
  if (!FManager) return;
  // The image is a square field with 18 more pixels of width for the bar. A widget of 300 by 200
  // gives A = min(300, 218) = 218, an image of 218 by 200 and a margin of 41 by 0.
  const int A = std::min(width(), height() + 18);
  FA = A;
  if (A - 18 <= 0 || !prepareImages(A, A - 18)) return;
  FMargin = {(width() - A) / 2, (height() - (A - 18)) / 2};
  const int n = A - 18 - 2 * p;
  // Field and bar share top and height, so one vertical span serves both in Compose.
  FSquareRect = {p, p, p + n, p + n};
  FBarRect = {A - 15, p, A - 4, p + n};
  const TPickerComps k = PickerComps(*FManager, FType);
  const bool scc = FSliderColorChange;
  if (IsRGBFamily(FType)) {
    const TColor32 c = FManager->Color32();
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    TColor32 f[4], top, bottom;
    switch (FType) {
      case cpRGB:
        // The corners run clockwise from the top left, following kHorIdx and kVerIdx: here green
        // grows to the right and blue upward, with red held at its current value.
        f[0] = rgb(r, 0, 255), f[1] = rgb(r, 255, 255), f[2] = rgb(r, 255, 0), f[3] = rgb(r, 0, 0);
        top = scc ? rgb(255, g, b) : rgb(255, 0, 0), bottom = scc ? rgb(0, g, b) : kBlack;
        break;
      case cpGRB:
        f[0] = rgb(0, g, 255), f[1] = rgb(255, g, 255), f[2] = rgb(255, g, 0), f[3] = rgb(0, g, 0);
        top = scc ? rgb(r, 255, b) : rgb(0, 255, 0), bottom = scc ? rgb(r, 0, b) : kBlack;
        break;
      default:
        f[0] = rgb(0, 255, b), f[1] = rgb(255, 255, b), f[2] = rgb(255, 0, b), f[3] = rgb(0, 0, b);
        top = scc ? rgb(r, g, 255) : rgb(0, 0, 255), bottom = scc ? rgb(r, g, 0) : kBlack;
        break;
    }
    FWork.FillRectangle(FSquareRect, f[0], f[1], f[2], f[3], BlendLinear, BlendKeep);
    FWork.FillRectangle(FBarRect, top, bottom, adTopBottom, BlendLinear, BlendKeep);
  } else {
    const bool hsv = IsHSVFamily(FType);
    // Without FSliderColorChange the bars use full value for HSV or half lightness for HSL, which
    // show the hues at their purest.
    const float h = k.c[0], s = k.c[1], v = k.c[2], defV = hsv ? 1.0f : 0.5f;
    switch (FType) {
      case cpHSV:
      case cpHSL:
        FWork.FillSaturationValueRectangle(FSquareRect, h, 1, adLeftRight, adBottomTop, BlendLinear, BlendKeep, hsv);
        FWork.FillHueRectangle(FBarRect, 0, scc ? s : 1.0f, scc ? v : defV, 1, adBottomTop, BlendLinear, BlendKeep,
                               hsv);
        break;
      case cpSHV:
      case cpSHL:
        FWork.FillHueValueRectangle(FSquareRect, 0, s, 1, adLeftRight, adBottomTop, BlendLinear, BlendKeep, hsv);
        FWork.FillSaturationRectangle(FBarRect, h, scc ? v : defV, 1, adBottomTop, BlendLinear, BlendKeep, hsv);
        break;
      default:
        FWork.FillHueSaturationRectangle(FSquareRect, 0, v, 1, adLeftRight, adBottomTop, BlendLinear, BlendKeep,
                                         hsv);
        FWork.FillValueRectangle(FBarRect, h, scc ? s : 0.0f, 1, adBottomTop, BlendLinear, BlendKeep, hsv);
        break;
    }
  }
  drawWell(FSquareRect);
  drawWell(FBarRect);
}

void TColorPicker::Compose() {
  FImage.Copy(0, 0, FWork.Width(), FWork.Height(), FWork.Bits(), 0, 0, FWork.Width(), FWork.Height());
  const int span = (FA - 18) - 2 * p - 1;
  const TPickerComps k = PickerComps(*FManager, FType);
  // Hues may be stored below 0, so the fraction can be negative too; wrapSpan brings the resulting
  // offset back into the field or bar.
  const auto frac = [&](int idx) { return isHue(FType, idx) ? hueFraction(k.c[idx]) : k.c[idx]; };
  const float fx = frac(kHorIdx[FType]), fy = frac(kVerIdx[FType]), fb = frac(kBarIdx[FType]);
  // The offsets leave out the field's own start at p, so the point p in from the indicator's
  // corner is the one that lies on the picked colour.
  blendIndicator(wrapSpan(Near(fx * float(span)), span), wrapSpan(Near(float(span) - fy * float(span)), span), 11, 11);
  blendIndicator(FA - 15, wrapSpan(Near(float(span) - fb * float(span)), span), 11, 11);
}

void TColorPicker::apply(float c0, float c1, float c2) {
  FManager->SetValues(FType, c0, c1, c2);
  // The manager already holds the new value here, so a handler that reads the picker back sees it.
  // The picture follows afterwards.
  DoChange();
  RebuildImage();
  Paint();
}

void TColorPicker::applyField(int x, int y) {
  TPickerComps k = PickerComps(*FManager, FType);
  const TRect& R = FSquareRect;
  // Spans count steps between pixels: a field 101 pixels wide has w = 100, and a press 25 pixels
  // in gives 0.25, or a quarter turn for a hue. Positions outside are clamped, so a drag past the
  // edge stays on it. A span of 0 would divide by zero and takes a fixed value instead.
  const float w = float(R.Right - R.Left - 1), h = float(R.Bottom - R.Top - 1);
  const int hi = kHorIdx[FType], vi = kVerIdx[FType];
  if (isHue(FType, hi))
    k.c[hi] = w > 0 ? std::clamp(float(x - R.Left) * kTwoPi / w, 0.0f, kTwoPi) : 0.0f;
  else
    k.c[hi] = w > 0 ? clamp01(float(x - R.Left) / w) : 0.0f;
  k.c[vi] = h > 0 ? clamp01(1 - float(y - R.Top) / h) : 1.0f;
  apply(k.c[0], k.c[1], k.c[2]);
}

void TColorPicker::applyBar(int y) {
  TPickerComps k = PickerComps(*FManager, FType);
  const TRect& R = FBarRect;
  const float h = float(R.Bottom - R.Top - 1);
  // The hue bar runs from a full turn at the top to 0 at the bottom. With h = 100, a press 25
  // below the top gives 2 pi - pi / 2 = 3 pi / 2.
  if (FType == cpHSV || FType == cpHSL)
    k.c[0] = h > 0 ? std::clamp(kTwoPi - float(y - R.Top) * kTwoPi / h, 0.0f, kTwoPi) : 0.0f;
  else
    k.c[kBarIdx[FType]] = h > 0 ? clamp01(1 - float(y - R.Top) / h) : 1.0f;
  apply(k.c[0], k.c[1], k.c[2]);
}

void TColorPicker::SetColors(const TColorPickerValue& v) {
  // The base returns early for equal colours, but the two passes below still run, so DoChange is
  // called at least twice by each call that has a manager.
  TCustomColorPicker::SetColors(v);
  if (!FManager) return;
  // The bar and then the field are re-applied as a press would, so every view hears it.
  for (int i = 0; i < 2; ++i) {
    const TPickerComps k = PickerComps(*FManager, FType);
    apply(k.c[0], k.c[1], k.c[2]);
  }
}

void TColorPicker::LeftDown(int x, int y) {
  if (!FManager) return;
  x -= FMargin.x(), y -= FMargin.y();
  if (inside(FSquareRect, x, y)) {
    FDragPart = cpSquare;
    applyField(x, y);
  } else if (inside(FBarRect, x, y)) {
    FDragPart = cpBar;
    applyBar(y);
  } else {
    // A press beside both parts clears the drag part, so the moves that follow do nothing.
    FDragPart = cpNone;
  }
}

void TColorPicker::LeftMove(int x, int y) {
  x -= FMargin.x(), y -= FMargin.y();
  if (FDragPart == cpSquare)
    applyField(x, y);
  else if (FDragPart == cpBar)
    applyBar(y);
}

// ---- the ring picker -------------------------------------------------------------------

TTriangleColorPicker::TTriangleColorPicker(QWidget* parent) : TCustomColorPicker(parent) { FType = cpHSL; }

void TTriangleColorPicker::RebuildImage() {
  if (!FManager) return;
  const int S = std::min(width(), height());
  FS = S;
  if (!prepareImages(S, S)) return;
  FMargin = {(width() - S) / 2, (height() - S) / 2};
  const int E = S / 8;
  const bool hsv = FType == cpHSV;
  FWork.DrawCircle({0, 0}, S - 2, 2, WithAlpha(Theme3DShadow, 255), BlendLinear, BlendKeep);
  FWork.DrawCircle({2, 2}, S - 2, 2, WithAlpha(Theme3DHighlight, 255), BlendLinear, BlendKeep);
  // The frame circle is drawn last and covers where the two offset circles meet, leaving the
  // shadow at the top left and the highlight at the bottom right.
  FWork.DrawCircle({1, 1}, S - 2, 2, WithAlpha(ThemeWindowFrame, 255), BlendLinear, BlendKeep);
  FWork.DrawCircle({E + 1, E + 1}, S - 2 - 2 * E, 2, kGrey, BlendLinear, BlendKeep);
  fillHueDisc(FWork, 2, 2, S - 4, E, hsv, 1, hsv ? 1.0f : 0.5f, 0);
  // R is a doubled radius, measured on the scale where the centre is S; the halving comes last,
  // when the corners are turned into pixels. Left and top round up and right and bottom round
  // down, which keeps the area inside the ring.
  const float R = float(S - S / 4 - Pw - 1);
  const TPickerComps k = PickerComps(*FManager, FType);
  if (hsv) {
    const float c = std::cos(3 * kPi / 4) * R, s = std::sin(3 * kPi / 4) * R;
    FAreaRect = {int(std::ceil(float(S) + c)) / 2, int(std::ceil(float(S) - s)) / 2, int(std::floor(float(S) - c)) / 2,
                 int(std::floor(float(S) + s)) / 2};
    FWork.DrawRectangle(inflate(FAreaRect, 1), 1, kGrey, BlendReplace, BlendReplace);
    FWork.FillSaturationValueRectangle(FAreaRect, k.c[0], 1, adLeftRight, adBottomTop, BlendLinear, BlendKeep, true);
  } else {
    // The corners lie at 120, 240 and 0 degrees, so the triangle has an upright left edge and its
    // tip points right.
    const float c = std::cos(2 * kPi / 3) * R, s = std::sin(2 * kPi / 3) * R;
    FAreaRect = {int(std::ceil(float(S) + c)) / 2, int(std::ceil(float(S) - s)) / 2, (int(R) + S) / 2,
                 int(std::floor(float(S) + s)) / 2};
    TRect outline = inflate(FAreaRect, 1);
    // The outline is shifted right so that grey shows along the two slanted sides; the strip below
    // adds the left edge.
    outline.Left += 1, outline.Right += 1;
    FWork.FillIsoscelesTriangle(outline, kGrey, adLeftRight, BlendLinear, BlendKeep);
    FWork.FillRectangle({FAreaRect.Left - 1, outline.Top, FAreaRect.Left, outline.Bottom}, kGrey, BlendLinear,
                        BlendKeep);
    uint8_t r, g, b;
    // The tip gets the pure hue, at half lightness and full saturation. White above and black
    // below make lightness run up the left edge.
    HLSToRGBBytes(k.c[0], 0.5f, 1, r, g, b);
    FWork.FillIsoscelesTriangle(FAreaRect, kWhite, MakeColor32(b, g, r, 255), kBlack, adLeftRight, BlendLinear,
                                BlendKeep);
  }
}

void TTriangleColorPicker::Compose() {
  FImage.Copy(0, 0, FWork.Width(), FWork.Height(), FWork.Bits(), 0, 0, FWork.Width(), FWork.Height());
  const int S = FS;
  const TPickerComps k = PickerComps(*FManager, FType);
  // q is the doubled radius of the ring's middle. With S = 200 the ring spans radii 73 to 98 and q
  // = 171, which is 85.5.
  const float hue = k.c[0], q = float(S - S / 8 - 4);
  blendIndicator((int(std::ceil(std::cos(hue) * q)) + S - Pw + 1) / 2, (S - Ph - int(std::ceil(q * std::sin(hue))) + 1) / 2,
                 11, 11);
  const TRect& A = FAreaRect;
  float fx = k.c[1], fy = k.c[2];
  // The triangle narrows toward black and white, so saturation is scaled by the width at that
  // lightness. Full saturation at lightness 0.25 lies at 2 * 0.25 = 0.5 of the way to the tip.
  if (FType == cpHSL) fx = 2 * k.c[1] * std::min(k.c[2], 1 - k.c[2]);
  blendIndicator(A.Left + int(float(A.Right - A.Left - 1) * fx) - p, A.Bottom - int(float(A.Bottom - A.Top - 1) * fy) - p - 1,
                 11, 11);
}

void TTriangleColorPicker::LeftDown(int x, int y) {
  if (!FManager) return;
  const int ix = x - FMargin.x(), iy = y - FMargin.y();
  if (ix < 0 || iy < 0) return;
  const int S = FS;
  // Distances are doubled to keep the centre on whole numbers. With S = 200 anything under 149, a
  // radius of 74.5, is the inner area, and from there to 200 is the ring.
  const float dx = float(2 * ix - S), dy = float(2 * iy - S), d = std::sqrt(dx * dx + dy * dy);
  if (d < float(S - S / 4 - 1)) {
    FDragPart = tcpArea;
    applyArea(x, y);
  } else if (d <= float(S)) {
    FDragPart = tcpCircle;
    applyRing(x, y);
  }
}

void TTriangleColorPicker::LeftMove(int x, int y) {
  // Widget coordinates are passed on unchanged, because applyArea and applyRing take the margin
  // off themselves.
  if (FDragPart == tcpArea)
    applyArea(x, y);
  else if (FDragPart == tcpCircle)
    applyRing(x, y);
}

void TTriangleColorPicker::applyRing(int x, int y) {
  const int S = FS;
  // Counter-clockwise from the right, in (-pi, pi]; kept as it comes.
  const float hue = std::atan2(float(S - 2 * (y - FMargin.y())), float(2 * (x - FMargin.x()) - S));
  const TPickerComps k = PickerComps(*FManager, FType);
  // The distance from the centre plays no part in the hue, so a drag may leave the ring and many
  // moves give the same angle. Those end here without a report.
  if (hue == k.c[0]) return;
  FManager->SetValues(FType, hue, k.c[1], k.c[2]);
  DoChange();
  RebuildImage();
  Paint();
}

void TTriangleColorPicker::applyArea(int cx, int cy) {
  const TRect& A = FAreaRect;
  const float x = float(cx - FMargin.x() - A.Left), y = float(cy - FMargin.y());
  // vy counts upward from the bottom row, so it grows with value or lightness.
  const float vy = float(A.Bottom - 1) - y, h = float(A.Bottom - A.Top - 1), w = float(A.Right - A.Left - 1);
  if (h <= 0 || w <= 0) return;
  float s, v;
  if (FType == cpHSV) {
    s = clamp01(x / w);
    v = clamp01(vy / h);
  } else {
    const float o = 2 * w;  // the tip lies at x = w, half way up
    // The slanted sides are vy = x * h / o and vy = h - x * h / o. With w = 80 and h = 100, o is
    // 160, and at x = 40 the triangle reaches from 25 to 75; vy = 50 there gives lightness 0.5 and
    // saturation 40 / (160 * 0.5) = 0.5.
    if (x >= 0 && x * h / o <= vy && vy <= h - x * h / o) {
      v = vy / h;
      const float t = 0.5f - std::fabs(0.5f - v);
      // At the black and white corners t is 0 and so is x; saturation is set to 0 rather than
      // dividing 0 by 0.
      s = t == 0 ? 0.0f : x / (o * t);
    } else if (x < 1) {
      // Left of the triangle only height counts, and the result is a grey.
      s = 0;
      v = clamp01(vy / h);
    } else if (vy <= -x * o / h) {
      // The point is past the perpendicular to the lower side at the bottom corner, so that
      // corner, black, is the nearest point of the triangle. The next test does the same for white
      // at the top.
      s = 0, v = 0;
    } else if (vy >= h + x * o / h) {
      s = 0, v = 1;
    } else if (std::fabs(vy - h / 2) <= x * o / h - w * o / h) {
      // Beyond the perpendiculars to both sides at the tip, the nearest point is the tip itself.
      s = 1, v = 0.5f;
    } else if (vy > h / 2) {
      // Projects the point onto the upper side. With w = 80 and h = 100, the point x = 60, vy = 90
      // gives v = 25000 / 35600, about 0.70.
      v = (vy * h + o * (o - x)) / (o * o + h * h);
      s = x / (o - o * v);
    } else {
      v = (x * o + vy * h) / (o * o + h * h);
      s = x / (o * v);
    }
    // Outside a slanted side the cursor's x exceeds that of its projection, so the quotient is
    // above 1: in the example 60 / 47.6, about 1.26, which becomes full saturation.
    s = std::min(s, 1.0f);
  }
  const TPickerComps k = PickerComps(*FManager, FType);
  if (s == k.c[1] && v == k.c[2]) return;
  FManager->SetValues(FType, k.c[0], s, v);
  DoChange();
  Paint();  // the hue is unchanged: the work image stays
}

// ---- the disc picker ---------------------------------------------------------------------

TCircleColorPicker::TCircleColorPicker(QWidget* parent) : TCustomColorPicker(parent) { FType = cpLHS; }

namespace {
// Hue is always the angle, so these two share out components 1 and 2: the radius takes one and the
// bar the other.
int discRadialIdx(TColorPickerSpace s) { return s == cpSHV || s == cpSHL ? 2 : 1; }
int discBarIdx(TColorPickerSpace s) { return s == cpSHV || s == cpSHL ? 1 : 2; }
}  // namespace

float TCircleColorPicker::radial() const { return PickerComps(*FManager, FType).c[discRadialIdx(FType)]; }
float TCircleColorPicker::barValue() const { return PickerComps(*FManager, FType).c[discBarIdx(FType)]; }

void TCircleColorPicker::RebuildImage() {
  if (!FManager) return;
  const int A = std::min(width(), height() + 18), D = A - 18;
  FA = A, FD = D;
  if (D <= 0 || !prepareImages(A, D)) return;
  FMargin = {(width() - A) / 2, (height() - D) / 2};
  const int n = D - 2 * p;
  FCircleRect = {p, p, p + n, p + n};
  FBarRect = {A - 15, p, A - 4, p + n};
  FWork.DrawCircle({p - 2, p - 2}, n + 3, 2, WithAlpha(Theme3DShadow, 255), BlendLinear, BlendKeep);
  FWork.DrawCircle({p - 1, p - 1}, n + 3, 2, WithAlpha(Theme3DHighlight, 255), BlendLinear, BlendKeep);
  FWork.DrawCircle({p - 1, p - 1}, n + 2, 2, WithAlpha(ThemeWindowFrame, 255), BlendLinear, BlendKeep);
  drawWell(FBarRect);
  const bool hsv = IsHSVFamily(FType);
  const TPickerComps k = PickerComps(*FManager, FType);
  const float h = k.c[0], s = k.c[1], v = k.c[2], defV = hsv ? 1.0f : 0.5f;
  const bool scc = FSliderColorChange;
  if (FType == cpSHV || FType == cpSHL) {
    // The value passed as 0 is not used, because kind 2 takes it from the radius.
    fillHueDisc(FWork, p, p, n, 0, hsv, s, 0, 2);
    FWork.FillSaturationRectangle(FBarRect, h, scc ? v : defV, 1, adBottomTop, BlendReplace, BlendReplace, hsv);
  } else {
    fillHueDisc(FWork, p, p, n, 0, hsv, 0, v, 1);
    FWork.FillValueRectangle(FBarRect, h, scc ? s : 0.0f, 1, adBottomTop, BlendReplace, BlendReplace, hsv);
  }
}

void TCircleColorPicker::Compose() {
  FImage.Copy(0, 0, FWork.Width(), FWork.Height(), FWork.Bits(), 0, 0, FWork.Width(), FWork.Height());
  const int D = FD, span = D - 2 * p - 1;
  const float hue = PickerComps(*FManager, FType).c[0], f = radial() * float(span);
  // f is a doubled distance, halved together with the centre. Taking Pw and Ph off first places
  // the indicator's corner so that its middle marks the colour.
  blendIndicator(Near((float(D - Pw) + std::cos(hue) * f) / 2), Near((float(D - Ph) - f * std::sin(hue)) / 2), 11, 11);
  // D + 3 is the bar's left edge, since the bar starts at A - 15 and D is A - 18.
  blendIndicator(D + 3, wrapSpan(Near(float(span) - barValue() * float(span)), span), 11, 11);
}

void TCircleColorPicker::LeftDown(int x, int y) {
  if (!FManager) return;
  x -= FMargin.x(), y -= FMargin.y();
  // Fully transparent pixels of the work image do not take a press. Contains is asked first,
  // before the pixel is read.
  if (x < 0 || y < 0 || !FWork.Contains(x, y) || AlphaOf(FWork.GetPixel(x, y)) == 0) return;
  if (x > FD) {
    FDragPart = ccpBar;
    applyBar(y);
  } else {
    FDragPart = ccpCircle;
    applyDisc(x, y);
  }
}

void TCircleColorPicker::LeftMove(int x, int y) {
  x -= FMargin.x(), y -= FMargin.y();
  if (FDragPart == ccpBar)
    applyBar(y);
  else if (FDragPart == ccpCircle)
    applyDisc(x, y);
}

void TCircleColorPicker::applyDisc(int x, int y) {
  const float k = float(FD - Pw);
  if (k <= 0) return;
  const float rx = float(2 * x - FD) / k, ry = float(2 * y - FD) / k;
  // Beyond the rim the radius stays at 1 while the angle still follows the cursor, so a drag can
  // go on outside the disc. At the exact centre the hue comes out as 0.
  const float r = clamp01(std::sqrt(rx * rx + ry * ry));
  const float hue = std::atan2(-float(2 * y - FD), float(2 * x - FD));
  TPickerComps c = PickerComps(*FManager, FType);
  if (c.c[0] == hue && c.c[discRadialIdx(FType)] == r) return;
  c.c[0] = hue;
  c.c[discRadialIdx(FType)] = r;
  FManager->SetValues(FType, c.c[0], c.c[1], c.c[2]);
  DoChange();
  RebuildImage();
  Paint();
}

void TCircleColorPicker::applyBar(int y) {
  const float h = float(FBarRect.Bottom - FBarRect.Top - 1);
  if (h <= 0) return;
  // The bottom row, at Bottom - 1, gives 0 and the top row gives 1.
  const float v = clamp01(float(FBarRect.Bottom - y - 1) / h);
  TPickerComps c = PickerComps(*FManager, FType);
  if (c.c[discBarIdx(FType)] == v) return;
  c.c[discBarIdx(FType)] = v;
  FManager->SetValues(FType, c.c[0], c.c[1], c.c[2]);
  DoChange();
  RebuildImage();
  Paint();
}

// ---- the slider picker ----------------------------------------------------------------------

TSliderColorPicker::TSliderColorPicker(QWidget* parent) : TCustomColorPicker(parent) {
  FType = cpRGB;
  FPos = AppearanceManager().GetPosImage(tpBottomOuterSmall);
  // This indicator has its own size, and p becomes half its width, so it still fits into the image
  // at either end of a bar.
  if (FPos) Pw = FPos->Width(), Ph = FPos->Height(), p = Pw / 2;
}

void TSliderColorPicker::RebuildImage() {
  if (!FManager) return;
  // At least Pw + 1 wide, so one pixel or more remains for the bars after 2 * p is taken off. In a
  // widget smaller than the minimum the image is larger than the widget and the margin is zero or
  // negative.
  const int IW = std::max(width(), Pw + 1), IH = std::max(3 * FBarSpacing, height());
  if (!prepareImages(IW, IH)) return;
  FMargin = {(width() - IW) / 2, (height() - IH) / 2};
  const int w = IW - 2 * p;
  // With a spacing of 20 the bars cover rows 5 to 22, 25 to 42 and 45 to 62, the last of each
  // excluded.
  for (int i = 0; i < 3; ++i) FBarRect[i] = {p, 5 + i * FBarSpacing, p + w, 5 + i * FBarSpacing + FBarSpacing - 3};
  FAreaRect = {p, 3 * FBarSpacing + 5, p + w, 3 * FBarSpacing + 5 + IH - 3 * FBarSpacing - 9};
  const bool scc = FSliderColorChange;
  const TPickerComps k = PickerComps(*FManager, FType);
  for (int i = 0; i < 3; ++i) {
    TRect strip = FBarRect[i];
    // The colour strip ends above the bar's bottom, leaving Ph rows for the indicator and two for
    // the strip's frame.
    strip.Bottom -= Ph + 2;
    if (FType == cpRGB) {
      const TColor32 c = FManager->Color32();
      const int ch[3] = {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
      int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
      if (scc) std::copy(ch, ch + 3, lo), std::copy(ch, ch + 3, hi);
      // Only channel i differs between the two ends. When the bars do not follow the colour, the
      // others stay 0 and the strip runs from black to the pure primary.
      lo[i] = 0, hi[i] = 255;
      FWork.FillRectangle(strip, rgb(lo[0], lo[1], lo[2]), rgb(hi[0], hi[1], hi[2]), adLeftRight, BlendReplace,
                          BlendReplace);
    } else {
      const bool hsv = FType == cpHSV;
      const float defV = hsv ? 1.0f : 0.5f;
      if (i == 0)
        FWork.FillHueRectangle(strip, 0, scc ? k.c[1] : 1.0f, scc ? k.c[2] : defV, 1, adLeftRight, BlendReplace,
                               BlendReplace, hsv);
      else if (i == 1)
        FWork.FillSaturationRectangle(strip, k.c[0], scc ? k.c[2] : defV, 1, adLeftRight, BlendReplace,
                                      BlendReplace, hsv);
      else
        FWork.FillValueRectangle(strip, k.c[0], scc ? k.c[1] : 0.0f, 1, adLeftRight, BlendReplace, BlendReplace,
                                 hsv);
    }
    drawWell(strip);
  }
  // In a low widget the field has little or even negative height and is not painted.
  if (FAreaRect.Bottom - FAreaRect.Top > 4) {
    drawWell(FAreaRect);
    // The field shows hue across and HSL lightness upward at full saturation, whatever space the
    // bars are in.
    FWork.FillHueValueRectangle(FAreaRect, 0, 1, 1, adLeftRight, adBottomTop, BlendReplace, BlendReplace, false);
  }
}

void TSliderColorPicker::Compose() {
  FImage.Copy(0, 0, FWork.Width(), FWork.Height(), FWork.Bits(), 0, 0, FWork.Width(), FWork.Height());
  const TPickerComps k = PickerComps(*FManager, FType);
  for (int i = 0; i < 3; ++i) {
    float t = k.c[i];
    if (isHue(FType, i)) {
      t = hueFraction(t);
      // A hue of -pi / 2 is the fraction -0.25 and is shown at 0.75.
      if (t < 0) t += 1;
      if (t > 1) t -= 1;
    }
    const TRect& R = FBarRect[i];
    blendIndicator(R.Left + Near(float(R.Right - R.Left - 1) * t) - p, R.Bottom - Ph, Pw, Ph);
  }
}

void TSliderColorPicker::LeftDown(int x, int y) {
  if (!FManager) return;
  FDragIndex = -1;
  for (int i = 0; i < 3 && FDragIndex < 0; ++i)
    if (y >= FBarRect[i].Top - 2 && y <= FBarRect[i].Bottom) FDragIndex = i;
  if (FDragIndex >= 0)
    applyBarPoint(FDragIndex, x);
  else if (inside(FAreaRect, x, y)) {
    FDragIndex = 3;
    applyFieldPoint(x, y);
  }
}

void TSliderColorPicker::LeftMove(int x, int y) {
  if (FDragIndex >= 0 && FDragIndex < 3)
    applyBarPoint(FDragIndex, x);
  else if (FDragIndex == 3)
    applyFieldPoint(std::clamp(x, FAreaRect.Left, FAreaRect.Right - 1), std::clamp(y, FAreaRect.Top, FAreaRect.Bottom - 1));
}

void TSliderColorPicker::applyBarPoint(int i, int x) {
  const TRect& R = FBarRect[i];
  const float w = float(R.Right - R.Left - 1);
  float t = w > 0 ? clamp01(float(x - R.Left) / w) : 0.0f;
  if (isHue(FType, i)) t *= kTwoPi;
  TPickerComps k = PickerComps(*FManager, FType);
  if (k.c[i] == t) return;
  k.c[i] = t;
  FManager->SetValues(FType, k.c[0], k.c[1], k.c[2]);
  DoChange();
  RebuildImage();
  Paint();
}

void TSliderColorPicker::applyFieldPoint(int x, int y) {
  // The colour is taken from the painted field, to 8 bits a channel: 128 becomes about 0.502. It
  // is stored as RGB even when the bars show another space.
  const TColor32 c = FWork.GetPixel(x, y);
  FManager->SetValues(cpRGB, float(c >> 16 & 0xFF) / 255.0f, float(c >> 8 & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f);
  DoChange();
  RebuildImage();
  Paint();
}

// ---- kinds ---------------------------------------------------------------------------------

int GetPickerType(const TCustomColorPicker* p) {
  // The numbers must match the cases in CreateColorPicker. The fallback 0 stands for the square
  // picker, and a null pointer yields it as well.
  if (dynamic_cast<const TSliderColorPicker*>(p)) return 1;
  if (dynamic_cast<const TTriangleColorPicker*>(p)) return 2;
  if (dynamic_cast<const TCircleColorPicker*>(p)) return 3;
  return 0;
}

TCustomColorPicker* CreateColorPicker(int AType, QWidget* parent) {
  switch (AType) {
    case 0: return new TColorPicker(parent);
    case 1: return new TSliderColorPicker(parent);
    case 2: return new TTriangleColorPicker(parent);
    case 3: return new TCircleColorPicker(parent);
    default: return nullptr;
  }
}

bool ReplaceColorPicker(TCustomColorPicker*& Picker, int AType, TColorPickerSpace ASpace) {
  if (!Picker) return false;
  // A picker already of the wanted kind is left as it is, and ASpace is not applied to it.
  if (GetPickerType(Picker) == AType) return true;
  TCustomColorPicker* n = CreateColorPicker(AType, Picker->parentWidget());
  if (!n) {
    Picker->setVisible(true);
    return false;
  }
  n->setVisible(false);
  Picker->setVisible(false);
  // The manager moves across before the space is set, so the new picker converts the user's
  // current colour and not its own default one.
  n->AttachManager(Picker->DetachManager());
  if (n->SupportSpaces() & CpSpace(ASpace)) n->SetColorSpace(ASpace);
  n->SetSliderColorChange(Picker->SliderColorChange());
  n->SetAlwaysRgbPal(Picker->AlwaysRgbPal());
  n->setGeometry(Picker->geometry());
  n->setSizePolicy(Picker->sizePolicy());
  n->setContextMenuPolicy(Picker->contextMenuPolicy());
  // The handler is handed over after the settings, so none of the steps above can report a change
  // to the owner.
  n->OnChange = std::move(Picker->OnChange);
  Picker->OnChange = nullptr;
  // The old picker is destroyed at once, so this must not run inside one of its own event
  // handlers, and other pointers to it become invalid.
  delete Picker;
  Picker = n;
  // Qt holds back the resize event of a hidden widget until it is shown, so the images are built
  // here for the new geometry first.
  n->RebuildImage();
  n->Paint();
  n->setVisible(true);
  return true;
}

}  // namespace zv
