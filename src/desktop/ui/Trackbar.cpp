/*
 * Each bar renders itself into a picture in memory, and painting only copies that picture to the
 * widget, so a change of state must redraw the picture before it can be seen. A press or drag runs
 * through a point-to-position mapping to the stored position, then to redraw, repaint and the
 * change callback. Positions set from code pass the in-filter first. Layout has to run before
 * drawing, which reads the inner rectangle and picture size that layout leaves behind.
 */
#include "ui/Trackbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Angles.h"
#include "ui/ModCtrls.h"

namespace zv {

namespace {
float clamp01(float p) {
  // Written as a negated test so that NaN, which fails every ordered comparison, also becomes 0.
  if (!(p > 0)) return 0;
  return p >= 1 ? 1 : p;
}
TRect shrink(TRect r, int n) {
  return {r.Left + n, r.Top + n, r.Right - n, r.Bottom - n};
}

// The groove shared by both bars' vertical and rotary looks and the plain horizontal one.
void drawPlain(TMemoryGraphic& img, TGraphicTrackbarOrientation o, TGraphicTrackbarAlignRot align,
               const TRect& R, float p, bool centerLine) {
  const int W = img.Width(), H = img.Height();
  const TColor32 frame = WithAlpha(ThemeWindowFrame, 255);
  if (o == gtHorizontal || o == gtVertical) {
    img.DrawRectangle(R, 1, Theme3DShadow, Theme3DHighlight, BlendReplace, BlendKeep);
    const TRect in = shrink(R, 1);
    img.DrawRectangle(in, 1, frame, BlendReplace, BlendKeep);
    if (o == gtHorizontal) {
      if (centerLine) {
        const int x = R.Left + (R.Right - R.Left) / 2;
        img.FillRectangle({x, in.Top, x + 1, in.Bottom}, frame, BlendLinear, BlendKeep);
      }
      const TMemoryGraphic* ptr = AppearanceManager().GetPosImage(tpBottomInner);
      // The knob travels over the whole picture width, not just the groove: with W 109, a knob 9
      // wide at p 0.5 starts at int(50.5) = 50.
      const int x = int((W - ptr->Width()) * p + 0.5f);
      img.BlendImage(x, 2, ptr->Width(), ptr->Height(), *ptr, 0, 0, BlendLinear, BlendKeep);
    } else {
      if (centerLine) {
        const int y = R.Top + (R.Bottom - R.Top) / 2;
        img.FillRectangle({in.Left, y, in.Right, y + 1}, frame, BlendLinear, BlendKeep);
      }
      const TMemoryGraphic* ptr = AppearanceManager().GetPosImage(tpVertical);
      // Positions grow upward while y grows downward, hence 1 - p: p 1 puts the knob at y 0, p 0
      // at the bottom edge.
      const int y = int((1 - p) * float(H - ptr->Height()) + 0.5f);
      img.BlendImage((W - 10) / 2, y, ptr->Width(), ptr->Height(), *ptr, 0, 0, BlendLinear, BlendKeep);
    }
    return;
  }
  const int d = std::min(R.Right - R.Left, R.Bottom - R.Top);
  img.DrawCircle(TPoint{R.Left, R.Top}, d, 1, frame, BlendLinear, BlendKeep);
  const float cx = float(W) / 2, cy = float(H) / 2, r = std::min(cx, cy) - 2;
  // The hand starts opposite the named side and reaches it at p 0.5. For gtTop the angle runs from
  // -pi/2, which ends at cy + r (bottom), to pi/2, at cy - r (top). RotaryPosFromPoint is the
  // inverse, so its shift table must change together with this one.
  const float base[4] = {-kPi / 2, 0, kPi / 2, kPi};
  const float a = 2 * kPi * p + base[align & 3];
  img.DrawLine({cx, cy}, {cx - std::cos(a) * r, cy - std::sin(a) * r}, frame, BlendLinear, BlendKeep);
}
}  // namespace

float RotaryPosFromPoint(int X, int Y, int W, int H, TGraphicTrackbarAlignRot align) {
  float t = std::atan2(-(float(Y) - float(H) / 2), -(float(X) - float(W) / 2));
  // Turns the angle so that the named side gives 0.5: for gtTop a point straight above the centre
  // has t = pi/2, the shift makes it 0, and p becomes 0.5.
  const float shift[4] = {-kPi / 2, kPi, kPi / 2, 0};
  t += shift[align & 3];
  // The shifted angle spans at most -2pi to 2pi, so p starts within -0.5 to 1.5 and one turn of
  // correction is enough.
  float p = t / (2 * kPi) + 0.5f;
  while (p < 0) p += 1;
  while (p > 1) p -= 1;
  return p;
}

// ---- picture helpers -------------------------------------------------------------

namespace {
// Clips the copy to both pictures by changing the arguments in place. A negative target start
// advances the source, a negative source start moves the target, and both cut the size. A 12 pixel
// wide picture asked for with W 16 and SX -2 becomes DX + 2 and W 12. Callers must stop on false,
// since the size may then be zero or negative.
bool clipPng(TMemoryGraphic& img, int& DX, int& DY, int& H, int& W, int& SY, int& SX, const QImage& png) {
  if (!img.Prepared() || png.isNull()) return false;
  if (DX < 0) W += DX, SX -= DX, DX = 0;
  if (DY < 0) H += DY, SY -= DY, DY = 0;
  if (SX < 0) DX -= SX, W += SX, SX = 0;
  if (SY < 0) DY -= SY, H += SY, SY = 0;
  W = std::min({W, img.Width() - DX, png.width() - SX});
  H = std::min({H, img.Height() - DY, png.height() - SY});
  return W >= 1 && H >= 1;
}
}  // namespace

void DrawPngImage(TMemoryGraphic& img, int DX, int DY, int H, int W, int SY, int SX, const QImage& png) {
  if (!clipPng(img, DX, DY, H, W, SY, SX, png)) return;
  const QImage src = png.convertToFormat(QImage::Format_ARGB32);
  // Asked of png and not of src, because the converted ARGB32 image has an alpha channel in any
  // case.
  const bool alpha = png.hasAlphaChannel();
  for (int j = 0; j < H; ++j) {
    const auto* s = reinterpret_cast<const TColor32*>(src.constScanLine(SY + j)) + SX;
    TColor32* d = img.Seek(DX, DY + j);
    for (int i = 0; i < W; ++i) {
      const uint32_t a = alpha ? s[i] >> 24 : 255;
      // The target keeps its own alpha; only the three colour bytes are blended.
      TColor32 out = d[i] & 0xFF000000u;
      // Multiplying by 32897 and shifting right by 23 is an integer division by 255. The largest
      // product, 65025 * 32897, still fits in 32 unsigned bits.
      for (int k = 0; k < 24; k += 8)
        out |= (((255 - a) * (d[i] >> k & 255) + a * (s[i] >> k & 255)) * 32897u >> 23) << k;
      d[i] = out;
    }
  }
}

void CopyPngImage(TMemoryGraphic& img, int DX, int DY, int H, int W, int SY, int SX, const QImage& png) {
  if (!clipPng(img, DX, DY, H, W, SY, SX, png)) return;
  const QImage src = png.convertToFormat(QImage::Format_ARGB32);
  const bool alpha = png.hasAlphaChannel();
  for (int j = 0; j < H; ++j) {
    const auto* s = reinterpret_cast<const TColor32*>(src.constScanLine(SY + j)) + SX;
    TColor32* d = img.Seek(DX, DY + j);
    // Pixels are replaced, not blended: a source with alpha brings all four bytes, one without
    // leaves the target's alpha alone.
    for (int i = 0; i < W; ++i) d[i] = alpha ? s[i] : ((s[i] & 0x00FFFFFFu) | (d[i] & 0xFF000000u));
  }
}

bool FillCheckPattern(TMemoryGraphic& img, const TRect& R, TSize Cell, TBlendProc BlendRGB, TBlendProc BlendA,
                      TColor32 ColA, TColor32 ColB) {
  int32_t DX, DY, DW, DH;
  // A cell side below 1 is refused because the remainders below would divide by zero.
  if (Cell.cx < 1 || Cell.cy < 1 || !img.CalcDrawRect(R, DX, DY, DW, DH)) return false;
  for (int j = 0; j < DH; ++j) {
    // Equal flags pick ColA. With a 2 x 1 cell and DH 2 the first row reads A B B A and the second
    // B B A A.
    const bool rowFlag = j % (2 * Cell.cy) < Cell.cy;
    for (int i = 0; i < DW; ++i) {
      // The column phase moves one pixel a row: the pattern runs in diagonal steps.
      const bool colFlag = (i + DH - 1 - j) % (2 * Cell.cx) < Cell.cx;
      TMemoryGraphic::PaintPixel(*img.Seek(DX + i, DY + j), rowFlag == colFlag ? ColA : ColB, 1, BlendRGB,
                                 BlendA);
    }
  }
  return true;
}

// ---- what both bars share ----------------------------------------------------------

float TTrackbarBase::Position() const {
  float p = FPosition;
  // The filter works on a copy, so reading the position leaves FPosition as it was.
  if (OnOutFilter) OnOutFilter(const_cast<TTrackbarBase*>(this), p);
  return p;
}

void TTrackbarBase::SetPosition(float p) {
  p = clamp01(p);  // to 1, not to the labelled bar's PositionMax
  // The filter runs before the comparison, so one that snaps to the stored value causes neither a
  // redraw nor a report.
  if (OnInFilter) OnInFilter(this, p);
  if (p == FPosition) return;
  FPosition = p;
  redrawImage();
  update();
  DoChange();
}

void TTrackbarBase::layoutInnerAs(const TRect& horizontal) {
  // A vertical groove is 8 pixels wide and centred: W 20 gives 6 to 14. The rotary square follows
  // the shorter side: 40 x 30 gives {1, 1, 29, 29}.
  const int W = width(), H = height();
  if (FOrientation == gtHorizontal)
    FInnerRect = horizontal;
  else if (FOrientation == gtVertical)
    FInnerRect = {(W - 8) / 2, 2, (W - 8) / 2 + 8, H - 2};
  else
    FInnerRect = {1, 1, 1 + std::min(W, H) - 2, 1 + std::min(W, H) - 2};
  // The lower limit of 4 keeps the picture from having an empty size when the control is collapsed
  // to nothing.
  FImage.SetSize(std::max(W, 4), std::max(H, 4));
}

void TTrackbarBase::resizeEvent(QResizeEvent*) {
  if (FImage.Width() != width() || FImage.Height() != height()) {
    layoutInner();
    redrawImage();
  }
}

void TTrackbarBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

void TTrackbarBase::mouseReleaseEvent(QMouseEvent*) {
  FDown = false;
}

// ---- plain bar -----------------------------------------------------------------------

TGraphicTrackbar::TGraphicTrackbar(QWidget* parent) : TTrackbarBase(parent) {
  AppearanceManager();
  FImage.SetColor(Theme3DFace);
  FImage.SetSize(4, 4);
  // The picture covers the whole widget, so Qt need not erase the background before painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(109, 14);
  // Qt holds back the resize event of a hidden widget until it is shown, so layout and drawing are
  // run here by hand.
  layoutInner();
  redrawImage();
}

void TGraphicTrackbar::SetOrientation(TGraphicTrackbarOrientation o) {
  if (o == FOrientation) return;
  FOrientation = o;
  layoutInner();
  redrawImage();
}
void TGraphicTrackbar::SetAlignRot(TGraphicTrackbarAlignRot a) {
  if (a == FAlignRot) return;
  FAlignRot = a;
  redrawImage();
}
void TGraphicTrackbar::SetCenterLine(bool b) {
  if (b == FCenterLine) return;
  FCenterLine = b;
  redrawImage();
}

void TGraphicTrackbar::layoutInner() {
  layoutInnerAs({3, 0, 3 + width() - 6, 8});
}

void TGraphicTrackbar::redrawImage() {
  if (!FImage.Prepared()) return;
  FImage.Clear();
  drawPlain(FImage, FOrientation, FAlignRot, FInnerRect, FPosition, FCenterLine);
}

float TGraphicTrackbar::PosFromPoint(int X, int Y) const {
  const int W = width(), H = height();
  if (FOrientation == gtHorizontal) {
    // The usable track is W - 9 pixels from x 3: at W 109, X 53 gives 50 / 100 = 0.5 and X 103 or
    // more gives 1.
    if (W - 9 <= 0 || X - 3 <= 0) return 0;
    if (X - 3 >= W - 9) return 1;
    return float(X - 3) / float(W - 9);
  }
  if (FOrientation == gtVertical) {
    // The top is 1 and the bottom 0. At H 107, Y 3 gives 1, Y 53 gives 50 / 100 = 0.5 and Y 103
    // gives 0.
    if (H - 7 <= 0 || Y - 3 <= 0) return 1;
    if (Y - 3 >= H - 7) return 0;
    return float(H - Y - 4) / float(H - 7);
  }
  return RotaryPosFromPoint(X, Y, W, H, FAlignRot);
}

void TGraphicTrackbar::DragTo(int X, int Y) {
  FPosition = clamp01(PosFromPoint(X, Y));  // a press takes the point as it is: no in-filter
  redrawImage();
  // Paints at once instead of queueing, so the new position is on screen before the handler runs.
  // The handler is called even if the position stayed the same.
  repaint();
  DoChange();
}

void TGraphicTrackbar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !IsGraphicControlActive(this)) return;
  FDown = true;
  if (FocusControl) FocusControl->setFocus();
  DragTo(int(e->position().x()), int(e->position().y()));
}

void TGraphicTrackbar::mouseMoveEvent(QMouseEvent* e) {
  // EnterGraphicControl stands first so that it is called on moves without a drag too; swapping
  // the operands would skip it.
  if (EnterGraphicControl(this) && FDown) DragTo(int(e->position().x()), int(e->position().y()));
}

// ---- labelled bar --------------------------------------------------------------------

TLabeledGraphicTrackbar::TLabeledGraphicTrackbar(QWidget* parent)
    : TTrackbarBase(parent), FLabelFormat(uint32_t(DT_SINGLELINE) | DT_VCENTER) {
  AppearanceManager();
  // This member has no initial value of its own and must be set before the first drawing.
  FInnerRectBgColor = Theme3DFace;
  FImage.SetColor(Theme3DFace);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is held, and the hover state in
  // mouseMoveEvent would not follow the pointer.
  setMouseTracking(true);
  // Must differ from the member's initial GradHorizontal: an equal value returns early and would
  // leave the four corner colours at 0.
  SetGradationType(GradVertical);
  resize(120, 22);
  layoutInner();
  redrawImage();
}

void TLabeledGraphicTrackbar::SetOrientation(TGraphicTrackbarOrientation o) {
  if (o == FOrientation) return;
  FOrientation = o;
  layoutInner();
  Repaint();
}
void TLabeledGraphicTrackbar::SetCenterLine(bool b) {
  if (b == FCenterLine) return;
  FCenterLine = b;
  Repaint();
}
void TLabeledGraphicTrackbar::SetIconImage(const QImage& png) {
  // A null picture stays null here, which makes HasIconImage false and so removes the icon.
  FPngIcon = png.convertToFormat(QImage::Format_ARGB32);
  Repaint();
}
void TLabeledGraphicTrackbar::SetGradationType(TGradationType g) {
  if (g == FGradationType) return;
  FGradationType = g;
  deriveCorners();
  Repaint();
}
void TLabeledGraphicTrackbar::deriveCorners() {
  // GradHorizontal runs from the first colour at the top to the second at the bottom; the other
  // type runs from left to right.
  if (FGradationType == GradHorizontal) {
    FTopLeftColor = FTopRightColor = FBarColor1;
    FBottomLeftColor = FBottomRightColor = FBarColor2;
  } else {
    FTopLeftColor = FBottomLeftColor = FBarColor1;
    FTopRightColor = FBottomRightColor = FBarColor2;
  }
}
void TLabeledGraphicTrackbar::SetCaption(const QString& s) {
  FCaption = s;
  Repaint();
}
void TLabeledGraphicTrackbar::Repaint() {
  redrawImage();
  update();
}

void TLabeledGraphicTrackbar::layoutInner() {
  layoutInnerAs({3, 0, 3 + width() - 10, height() - 5});
}

void TLabeledGraphicTrackbar::redrawImage() {
  if (!FImage.Prepared()) return;
  FImage.Clear();
  // PositionMax may be set above 1, so the stored position can exceed the bar; the drawing stops
  // at its end.
  const float p = std::min(FPosition, 1.0f);
  if (FOrientation != gtHorizontal) {
    drawPlain(FImage, FOrientation, FAlignRot, FInnerRect, p, FCenterLine);
    return;
  }
  TRect R = FInnerRect;
  // Controls narrower than 23 or lower than 21 pixels fail this test and show only the cleared
  // picture.
  if (!(R.Right > 15 && R.Bottom > 15)) return;
  const TColor32 bg = WithAlpha(FInnerRectBgColor, 255), frame = WithAlpha(ThemeWindowFrame, 255);
  FImage.FillRectangle(R, bg, BlendReplace, BlendKeep);
  if (HasIconImage()) {
    // Takes the middle 16 x 16 pixels of the icon. For a smaller icon the source offsets turn
    // negative and the clipping centres it instead.
    DrawPngImage(FImage, 0, 1, 16, 16, (FPngIcon.height() - 16) / 2, (FPngIcon.width() - 16) / 2, FPngIcon);
    R.Left += 16;
  }
  FImage.DrawRectangle(R, 1, frame, BlendReplace, BlendKeep);
  // Wipes the frame from the upper half, so Type1 keeps it only below; the fill then starts at
  // R.Top, with no top line to spare.
  if (DrawType == Type1)
    FImage.FillRectangle({R.Left, R.Top, R.Right, R.Top + (R.Bottom - R.Top) / 2}, bg, BlendReplace,
                         BlendKeep);
  TRect F{R.Left + 1, R.Top + (DrawType == Type1 ? 0 : 1), R.Right - 1, R.Bottom - 1};
  if (DrawType == Type3)
    FillCheckPattern(FImage, F, {2, 1}, BlendReplace, BlendKeep, FBarColor1, FBarColor2);
  else
    FImage.FillRectangle(F, FTopLeftColor, FTopRightColor, FBottomRightColor, FBottomLeftColor, BlendReplace,
                         BlendKeep);
  const int m = FMinimumWidth;
  // The gradient was laid over the full width and the part beyond xe is now covered, so its
  // colours stay fixed in place as the bar grows. At 120 x 22 without an icon F runs from 4 to
  // 112, and p 0.5 gives xe = 4 + 54 = 58.
  const int xe = F.Left + m + int(std::floor(float(F.Right - F.Left - m) * p + 0.5f));
  FImage.FillRectangle({xe, F.Top, F.Right, F.Bottom}, bg, BlendReplace, BlendKeep);
  if (R.Left + 1 < xe) {
    FImage.DrawLine({float(R.Left + 1), float(F.Top)}, {float(xe), float(F.Top)}, 0x80FFFFFFu, BlendLinear,
                    BlendKeep);
    FImage.DrawLine({float(R.Left + 1), float(R.Bottom - 2)}, {float(R.Right), float(R.Bottom - 2)},
                    0x28000000u, BlendLinear, BlendKeep);
  }
  if (FIsCursorEnter)
    FImage.FillRectangle({xe - 1, F.Top + 1, xe + 1, F.Bottom}, WithAlpha(ThemeHighlight, 255), BlendLinear,
                         BlendKeep);
  else if (R.Left + 1 < xe)
    FImage.DrawLine({float(xe), float(F.Top)}, {float(xe), float(F.Bottom - 1)}, 0x80C0C0C0u, BlendLinear,
                    BlendKeep);
  TRect textRect{R.Left + 3, R.Top, R.Right - 3, R.Bottom};
  const QFont f = font();
  if (!FCaption.isEmpty())
    FImage.DrawText(FCaption.toStdU16String(), textRect, &f, ThemeMenuText, FLabelFormat);
  if (FCenterLine) {
    // The centre mark fills only about the lowest third: with R from 0 to 17 it covers rows 11 to
    // 15, just above the frame line.
    const int x = R.Left + (R.Right - R.Left) / 2 - 1;
    FImage.FillRectangle({x, R.Bottom - (R.Bottom - R.Top - 1) / 3 - 1, x + 1, R.Bottom - 1}, frame,
                         BlendLinear, BlendKeep);
  }
}

float TLabeledGraphicTrackbar::PosFromPoint(int X, int Y) const {
  const int W = width(), H = height();
  if (FOrientation == gtHorizontal) {
    const int k = HasIconImage() ? 16 : 0, m = FMinimumWidth;
    // An icon moves the start by 16 and shortens the track as much: at W 120, d is 95 and X 19
    // gives 0. Results above 1 are passed on, for pressOrDrag to limit.
    const int d = W - 9 - k - m;
    if (d <= 0) return 0;
    const int n = X - 3 - k - m;
    return n <= 0 ? 0 : float(n) / float(d);
  }
  if (FOrientation == gtVertical) {
    if (H < 8 || Y < 4) return 1;
    return float(H - Y - 4) / float(H - 7);
  }
  return RotaryPosFromPoint(X, Y, W, H, FAlignRot);
}

void TLabeledGraphicTrackbar::pressOrDrag(int X, int Y) {
  // PositionMax must not be negative, since std::clamp needs its bounds in order.
  FPosition = std::clamp(PosFromPoint(X, Y), 0.0f, PositionMax);
  redrawImage();
  repaint();
  DoChange();
}

void TLabeledGraphicTrackbar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !IsGraphicControlActive(this)) return;
  const int X = int(e->position().x());
  if (HasIconImage() && X <= FPngIcon.width()) {
    FDown = false;  // a press on the icon is not a drag
    return;
  }
  FDown = true;
  if (FocusControl) FocusControl->setFocus();
  pressOrDrag(X, int(e->position().y()));
}

void TLabeledGraphicTrackbar::mouseMoveEvent(QMouseEvent* e) {
  const int X = int(e->position().x());
  const bool enter = FDown || (HasIconImage() && X <= FPngIcon.width());
  // Moves arrive in quick succession, so the picture is redrawn here only when the state flips.
  if (enter != FIsCursorEnter) {
    FIsCursorEnter = enter;
    Repaint();
  }
  if (EnterGraphicControl(this) && FDown) pressOrDrag(X, int(e->position().y()));
}

void TLabeledGraphicTrackbar::enterEvent(QEnterEvent*) {
  FIsCursorEnter = true;
  Repaint();
}
void TLabeledGraphicTrackbar::leaveEvent(QEvent*) {
  FIsCursorEnter = false;
  Repaint();
}

}  // namespace zv
