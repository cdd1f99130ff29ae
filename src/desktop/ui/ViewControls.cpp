/*
 * Draws three view-steering widgets and turns pointer input on them into a document centre, a
 * rotation or a scale. Free functions do the geometry without widget state; the widgets keep the
 * results and draw into an off-screen FImage, which paintEvent puts on the screen. The navigator
 * and grabber setters return early on an unchanged value, so an owner that writes a reported value
 * straight back causes no endless echo. The navigator measures angles in radians and the grabber
 * in degrees. Layout comes before drawing and hit testing, because both read the stored
 * rectangles.
 */
#include "ui/ViewControls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "docview/ViewGeometry.h"
#include "pixels/channelResample.h"
#include "ui/Angles.h"
#include "ui/zVUI.h"

namespace zv {


// Hands the pixels over as one tightly packed block, with the source width as row length. An empty
// source returns first, since it has no pixel at 0, 0 to take the address of.
static void copyTMTC(TMemoryGraphic& dst, int x, int y, const TMTC& src) {
  if (src.width() <= 0 || src.height() <= 0) return;
  dst.Copy(x, y, src.width(), src.height(), reinterpret_cast<const TColor32*>(src.pixel(0, 0)), 0, 0, src.width(),
           src.height());
}

// ---- navigator arithmetic ---------------------------------------------------------------------

TNavigatorLayout NavigatorLayout(int W, int H, int dw, int dh, bool useForce, TSize force, float displayScale) {
  TNavigatorLayout out;
  // A document without a size would divide by zero below, so the result goes back with valid still
  // false and the caller keeps its old layout.
  if (dw <= 0 || dh <= 0) return out;
  int w = W, h = H;
  // The forced size bounds the longer side of the document and the other side follows its shape:
  // force 32 x 32 with a 100 x 200 document gives 16 x 32, then 20 x 36 with the frame. A control
  // too small for that in either direction falls back to its full area.
  if (useForce) {
    int fw = force.cx, fh = force.cy;
    if (dw < dh)
      fw = int(float(dw) * float(force.cx) / float(dh) + 0.5f);
    else
      fh = int(float(force.cy) * float(dh) / float(dw) + 0.5f);
    fw += 4;
    fh += 4;
    if (W >= fw && H >= fh) w = fw, h = fh;
  }
  // At least one pixel must remain inside the 4 pixels of frame; otherwise both ratios below could
  // become zero or negative.
  if (w < 6) w = 5;
  if (h < 6) h = 5;
  // The smaller ratio wins so that the whole document fits, and the other side shrinks to match. A
  // 104 x 104 control with a 200 x 100 document has a = 0.5 and c = 1, so the rate is 0.5, h
  // becomes 54 and the rectangle is 0, 25, 104, 79.
  const float a = float(w - 4) / float(dw), c = float(h - 4) / float(dh);
  if (a >= c) {
    out.rate = c;
    w = std::max(int(float(dw) * c) + 4, 5);
  } else {
    out.rate = a;
    h = std::max(int(a * float(dh)) + 4, 5);
  }
  // Converts view pixels to preview pixels. At rate 0.5 and display scale 2 it is 0.25: a view 200
  // pixels wide shows 100 document pixels, which take 50 in the preview.
  out.borderRate = out.rate / displayScale;
  const int l = (W - w) / 2, t = (H - h) / 2;
  out.rect = {l, t, l + w, t + h};
  out.valid = true;
  return out;
}

// Scales the view's half extents by borderRate, turns them about the centre and adds the centre's
// place in the preview. With y pointing down, a positive rotation turns the frame clockwise on
// screen. Corners 0 and 2 stay opposite each other, which the functions below depend on.
std::array<TPointSingle, 4> NavigatorFrame(const TRect& pr, float rate, float borderRate, TPoint center,
                                           TSize clientSize, float rotation) {
  const float cx = float(pr.Left + 2) + float(center.x) * rate, cy = float(pr.Top + 2) + float(center.y) * rate;
  const float hx = float(clientSize.cx - 1) / 2, hy = float(clientSize.cy - 1) / 2;
  const float co = std::cos(rotation), si = std::sin(rotation);
  const float off[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  std::array<TPointSingle, 4> out{};
  for (int i = 0; i < 4; ++i) {
    const float x = off[i][0] * co - off[i][1] * si, y = off[i][0] * si + off[i][1] * co;
    out[size_t(i)] = {cx + x * borderRate, cy + y * borderRate};
  }
  return out;
}

// Works back from a control pixel to document coordinates by removing the frame offset and
// dividing by the rate; the fraction is cut towards zero.
TPoint NavigatorDocPoint(QPoint p, const TRect& pr, float rate, const std::array<TPointSingle, 4>& f, bool reverse) {
  const int iw = pr.Right - pr.Left - 4, ih = pr.Bottom - pr.Top - 4;
  float x = float(p.x() - (pr.Left + 2)), y = float(p.y() - (pr.Top + 2));
  // Mirrors the point through the middle of the preview, so the view moves against the pointer.
  if (reverse) x = float(iw) - x, y = float(ih) - y;
  // Lets the centre leave the document by half the difference between the preview's size and the
  // frame's corner distance. With an inner width of 100 and corners 40 apart, mx is 30 and x may
  // run from -30 to 130.
  const float mx = std::fabs(std::fabs(f[2].x - f[0].x) - float(iw)) / 2;
  const float my = std::fabs(std::fabs(f[2].y - f[0].y) - float(ih)) / 2;
  x = std::clamp(x, -mx, float(iw) + mx);
  y = std::clamp(y, -my, float(ih) + my);
  // The rate is zero until a first valid layout, and dividing by it has to be avoided.
  if (rate <= 0) return {0, 0};
  return {int32_t(x / rate), int32_t(y / rate)};
}

// Turns the point and two opposite corners back by the rotation about the frame's centre, so a
// plain upright rectangle test is enough. Points exactly on an edge count as inside.
bool NavigatorInFrame(TPointSingle p, const std::array<TPointSingle, 4>& f, float rotation) {
  const float cx = f[0].x + (f[2].x - f[0].x) / 2, cy = f[0].y + (f[2].y - f[0].y) / 2;
  auto unrot = [&](TPointSingle q) {
    const float co = std::cos(-rotation), si = std::sin(-rotation);
    const float x = q.x - cx, y = q.y - cy;
    return TPointSingle{cx + x * co - y * si, cy + x * si + y * co};
  };
  // Corners are compared through min and max because turning back may leave either one on the
  // smaller side. Without rotation the trigonometry is skipped.
  const TPointSingle a = rotation != 0 ? unrot(f[0]) : f[0], b = rotation != 0 ? unrot(f[2]) : f[2];
  const TPointSingle q = rotation != 0 ? unrot(p) : p;
  return q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) && q.y >= std::min(a.y, b.y) &&
         q.y <= std::max(a.y, b.y);
}

// ---- magnifier -----------------------------------------------------------------------------------

TLoupeControl::TLoupeControl(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  resize(100, 100);
}

// A new factor wipes the enlarged picture, since it was drawn with the old one; the owner has to
// call DrawImages again to fill it.
void TLoupeControl::SetMagnification(float m) {
  if (m == FMagnification) return;
  FMagnification = m;
  ClearImage();
}
void TLoupeControl::SetGrid(bool g) {
  if (g == FGrid) return;
  FGrid = g;
  ClearImage();
}
// The canvas colour takes precedence when both flags are set. Nothing is repainted here: the
// choice shows with the next DrawImages.
void TLoupeControl::SetBGStatus(bool visCanvasColor, bool visCheckerboard) {
  Background = visCanvasColor ? lbCanvas : visCheckerboard ? lbTransparent : lbNone;
}

void TLoupeControl::resizeEvent(QResizeEvent*) {
  // Never goes below 4 x 4, the size at which the two-pixel frame leaves no interior. DrawImages
  // compares against the same minimum, so both must change together.
  FImage.SetSize(width() < 5 ? 4 : width(), height() < 5 ? 4 : height());
  ClearImage();
}

void TLoupeControl::ClearImage() {
  const int W = FImage.Width(), H = FImage.Height();
  FImage.FillRectangle({0, 0, W, H}, 0x00CCCCCCu, BlendReplace, BlendReplace);
  // Two nested one-pixel rectangles make up the frame. DrawImages writes only inside them, so the
  // frame drawn here survives each new picture.
  FImage.DrawRectangle({0, 0, W, H}, 1, WithAlpha(Theme3DShadow, 255), WithAlpha(Theme3DHighlight, 255), BlendReplace,
                       BlendReplace);
  FImage.DrawRectangle({1, 1, W - 1, H - 1}, 1, WithAlpha(ThemeWindowFrame, 255), BlendReplace, BlendReplace);
  if (FGrid) drawCrosshair();
  update();
}

// Paints black arms whose weight fades to zero at the middle, leaving the inspected point visible.
// At height 100 the centre is 50: the weight is about 123 of 255 at y = 2, under 3 at y = 49, and
// grows again below the centre.
void TLoupeControl::drawCrosshair() {
  const int W = FImage.Width(), H = FImage.Height(), cx = W / 2, cy = H / 2;
  auto put = [&](int x, int y, float weight) {
    if (FImage.Contains(x, y)) TMemoryGraphic::PaintPixel(*FImage.Seek(x, y), 0xFF000000u, weight / 255.0f, BlendLinear, BlendKeep);
  };
  for (int y = 2; y < cy; ++y) put(cx, y, 128.0f * float(cy - y) / float(cy));
  for (int x = 2; x < cx; ++x) put(x, cy, 128.0f * float(cx - x) / float(cx));
  for (int y = cy; y <= H - 4; ++y) put(cx, y, 128.0f * float(y - cy) / float(H - cy));
  for (int x = cx; x <= W - 4; ++x) put(x, cy, 128.0f * float(x - cx) / float(W - cx));
}

void TLoupeControl::DrawImages(const TMTC& src, int X, int Y, float rot) {
  // A hidden widget has not received its resize event yet, so the image is brought to size here.
  // The handler ignores its argument, which makes the null event harmless.
  if (FImage.Width() != std::max(width(), 4) || FImage.Height() != std::max(height(), 4)) resizeEvent(nullptr);
  const int W = FImage.Width(), H = FImage.Height();
  const int bw = W - 4, bh = H - 4;
  if (bw <= 0 || bh <= 0) return;
  if (FWork.width() != bw || FWork.height() != bh) FWork.Resize(bw, bh);
  // Grey is laid down first, so places the rotated blit leaves untouched do not show the previous
  // picture.
  FWork.fillAll(0xFF808080u);
  BltRotationPart(src, FWork, TPoint{X, Y}, sBox{0, 0, bw, bh}, rot, FMagnification);
  copyTMTC(FImage, 2, 2, FWork);
  for (int y = 2; y < 2 + bh; ++y)
    for (int x = 2; x < 2 + bw; ++x) {
      TColor32& px = *FImage.Seek(x, y);
      const uint8_t a = AlphaOf(px);
      // Opaque pixels need no backing, and with lbCanvas translucent ones keep their alpha as they
      // are.
      if (a == 255 || Background == lbCanvas) continue;
      // Backs the pixel with a checkerboard of 8-pixel squares or with white. At x = 8, y = 0 the
      // sum of the square indices is 1, which gives the darker grey.
      const TColor32 under =
          Background == lbTransparent ? (((x / 8) + (y / 8)) % 2 ? 0xFFC8C8C8u : 0xFFE0E0E0u) : 0xFFFFFFFFu;
      TColor32 out = under;
      // The pixel's own alpha becomes the blend weight and its colour is passed as opaque, so
      // alpha is not applied twice. An alpha of 51 mixes in 20 percent of the colour.
      TMemoryGraphic::PaintPixel(out, WithAlpha(px, 255), float(a) / 255.0f, BlendLinear, BlendKeep);
      px = out;
    }
  // The copy above has overwritten the crosshair, so it is drawn again on top of the new picture.
  if (FGrid) drawCrosshair();
  update();
}

void TLoupeControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

// ---- navigator ------------------------------------------------------------------------------------

TPreviewControl::TPreviewControl(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  // Replaces the header's default with the platform's own drag distance.
  DragThreshold = QApplication::styleHints()->startDragDistance();
  resize(104, 104);
}

// Keeps a plain pointer without deleting it, so the window must outlive its use here or be reset
// to null. OnResize is called although no size changed, which lets the owner set up the preview
// for the new window.
void TPreviewControl::SetWindow(QWidget* w) {
  if (w == FWindow) return;
  FWindow = w;
  if (OnResize) OnResize(this);
}

// Stores the new rates and rectangle and tells whether the rectangle changed. False also covers an
// invalid layout, in which case the earlier values remain in force.
bool TPreviewControl::layout() {
  const TNavigatorLayout l = NavigatorLayout(width(), height(), FDisplaySize.cx, FDisplaySize.cy, FUseForce,
                                             FForceSize, FDisplayScale);
  if (!l.valid) return false;
  FRate = l.rate;
  FBorderRate = l.borderRate;
  const bool changed = l.rect.Left != FPreviewRect.Left || l.rect.Top != FPreviewRect.Top ||
                       l.rect.Right != FPreviewRect.Right || l.rect.Bottom != FPreviewRect.Bottom;
  FPreviewRect = l.rect;
  // The frame follows the rates too: a paper of another size but the same shape keeps
  // the rectangle and changes the rates.
  calcFrame();
  return changed;
}

void TPreviewControl::relayout() {
  if (layout()) {
    // The buffer has to match the inner rectangle, as redraw copies it whole. It is resized before
    // OnResize so that a handler asking for a new image draws into the right size.
    FPreview.Resize(std::max(InnerWidth(), 1), std::max(InnerHeight(), 1));
    if (OnResize) OnResize(this);
  }
}

// The window's view or paper changing size changes the frame even where the preview's
// rectangle stays (a window maximised after it first showed at a sliver of its size).
void TPreviewControl::SetClientSize(TSize s) {
  if (s.cx == FClientSize.cx && s.cy == FClientSize.cy) return;
  FClientSize = s;
  relayout();
  // While the document size is still zero, layout returns before it reaches calcFrame, so the new
  // client size is applied to the frame here.
  calcFrame();
  UpdatePreview(FState | psModifyBorder);
}
void TPreviewControl::SetDisplaySize(TSize s) {
  if (s.cx == FDisplaySize.cx && s.cy == FDisplaySize.cy) return;
  FDisplaySize = s;
  relayout();
  UpdatePreview(FState | psModifyBorder);
}
void TPreviewControl::SetUseForce(bool b) {
  if (b == FUseForce) return;
  FUseForce = b;
  relayout();
}
void TPreviewControl::SetForceSize(TSize s) {
  // Forced sides below 5 are ignored and the previous size stays.
  if (s.cx < 5 || s.cy < 5 || (s.cx == FForceSize.cx && s.cy == FForceSize.cy)) return;
  FForceSize = s;
  relayout();
}

void TPreviewControl::calcFrame() {
  FBorder = NavigatorFrame(FPreviewRect, FRate, FBorderRate, FDisplayCenter, FClientSize, FDisplayRotation);
}

// Shared by owner and mouse handlers. The frame is recomputed and drawn before the callback, so a
// handler that reads Frame or Image sees the new position.
void TPreviewControl::SetDisplayCenter(TPoint p) {
  if (p.x == FDisplayCenter.x && p.y == FDisplayCenter.y) return;
  FDisplayCenter = p;
  calcFrame();
  UpdatePreview(psModifyBorder);
  if (OnDisplayCenterChange) OnDisplayCenterChange(this, p.x, p.y);
}
void TPreviewControl::SetDisplayScale(float s) {
  // The scale is a divisor below, so zero and negative values are refused.
  if (s == FDisplayScale || s <= 0) return;
  FDisplayScale = s;
  // The preview itself does not depend on the display scale, so only the frame's rate is renewed:
  // at FRate 0.5, going from scale 1 to 2 halves it from 0.5 to 0.25. No full layout is needed.
  FBorderRate = FRate / s;
  calcFrame();
  UpdatePreview(psModifyBorder);
}
// Takes radians and does not wrap them, so a long rotation drag can report values beyond a full
// turn.
void TPreviewControl::SetDisplayRotation(float r) {
  if (r == FDisplayRotation) return;
  FDisplayRotation = r;
  FDisplayCos = std::cos(r);
  FDisplaySin = std::sin(r);
  calcFrame();
  UpdatePreview(psModifyBorder);
  if (OnDisplayRotationChange) OnDisplayRotationChange(this, r);
}

void TPreviewControl::resizeEvent(QResizeEvent*) {
  // Below 5 pixels in either direction the image keeps its last size.
  if (width() >= 5 && height() >= 5) FImage.SetSize(width(), height());
  if (layout()) FPreview.Resize(std::max(InnerWidth(), 1), std::max(InnerHeight(), 1));
  // Unlike relayout, this reports each resize of the control, even when the preview rectangle
  // stays the same.
  if (OnResize) OnResize(this);
}

// Draws into FImage at once and leaves the screen to the next paint event. The given flags replace
// FState, so a caller that wants to keep pending ones has to pass them in too.
void TPreviewControl::UpdatePreview(uint8_t AState) {
  FState = AState;
  redraw();
  update();
}

void TPreviewControl::redraw() {
  // A hidden control gets its resize event only when shown.
  if (width() >= 5 && height() >= 5 && (FImage.Width() != width() || FImage.Height() != height()))
    FImage.SetSize(width(), height());
  const int W = FImage.Width(), H = FImage.Height();
  const TColor32 face = WithAlpha(Theme3DFace, 255);
  // Without a window the picture is blanked and the pending flags are dropped; the owner has to
  // request the image anew after setting one.
  if (!FWindow) {
    FImage.FillRectangle({0, 0, W, H}, face, BlendReplace, BlendReplace);
    FState = 0;
    return;
  }
  if (!FState) return;
  // The owner fills FPreview only when psModifyImage is set. Moving the frame passes
  // psModifyBorder alone and reuses the buffer, which keeps drags cheap.
  if ((FState & psModifyImage) && OnDrawImage) OnDrawImage(this, FPreview, InnerWidth(), InnerHeight());
  // The frame is drawn over a fresh copy of the preview, so an old frame never stays.
  if (FPreview.width() > 0 && FPreview.height() > 0) copyTMTC(FImage, FPreviewRect.Left + 2, FPreviewRect.Top + 2, FPreview);
  const TColor32 bc = WithAlpha(ThemeHighlight, 255);
  // Slanted edges are blended into the picture, while edges parallel to the axes just replace it.
  const TBlendProc lineBlend = FDisplayRotation != 0 ? BlendLinear : BlendReplace;
  for (int i = 0; i < 4; ++i)
    FImage.DrawLine(FBorder[size_t(i)], FBorder[size_t((i + 1) % 4)], bc, lineBlend, BlendKeep);
  // A dot halfway between corners 0 and 1 marks the top of the view, which tells a frame turned by
  // 180 degrees from an upright one.
  const TPointSingle top{(FBorder[0].x + FBorder[1].x) / 2, (FBorder[0].y + FBorder[1].y) / 2};
  FImage.FillCircle(top, 2, bc, BlendLinear, BlendKeep);
  const TRect& r = FPreviewRect;
  // The frame may reach outside the preview, so the four margins are painted after it and cut it
  // off. The border follows last because frame lines can cross it as well.
  FImage.FillRectangle({0, 0, W, r.Top}, face, BlendReplace, BlendReplace);
  FImage.FillRectangle({0, r.Bottom, W, H}, face, BlendReplace, BlendReplace);
  FImage.FillRectangle({0, r.Top, r.Left, r.Bottom}, face, BlendReplace, BlendReplace);
  FImage.FillRectangle({r.Right, r.Top, W, r.Bottom}, face, BlendReplace, BlendReplace);
  FImage.DrawRectangle(r, 1, WithAlpha(Theme3DShadow, 255), WithAlpha(Theme3DHighlight, 255), BlendReplace, BlendReplace);
  FImage.DrawRectangle({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, 1, WithAlpha(ThemeWindowFrame, 255),
                       BlendReplace, BlendReplace);
  FState = 0;
}

void TPreviewControl::paintEvent(QPaintEvent*) {
  if (!FWindow) return;
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

// Measures from the middle of the preview. With y pointing down the raw angle grows clockwise;
// CounterRotate negates it, and since the drag subtracts this angle, the frame then turns along
// with the pointer.
float TPreviewControl::angleOf(QPoint p) const {
  const float cx = float((FPreviewRect.Left + FPreviewRect.Right) / 2);
  const float cy = float((FPreviewRect.Top + FPreviewRect.Bottom) / 2);
  const float a = std::atan2(float(p.y()) - cy, float(p.x()) - cx);
  return CounterRotate ? -a : a;
}

void TPreviewControl::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const TRect in = InnerRect();
  // Presses on the border, in the margin or during a running drag are ignored, so they pass on to
  // the parent widget.
  if (!isEnabled() || FDragState != pdsNone || p.x() < in.Left || p.x() >= in.Right || p.y() < in.Top ||
      p.y() >= in.Bottom) {
    e->ignore();
    return;
  }
  FLastPosition = p;
  FDraged = false;
  const bool alt = e->modifiers() & Qt::AltModifier;
  if (e->button() == Qt::RightButton || (e->button() == Qt::LeftButton && alt)) {
    FDragState = pdsRotation;
    // Each move sets the rotation to FLastRotation minus the pointer's angle, so the
    // press keeps the current rotation: a second drag goes on from where the first
    // ended instead of first jumping to the rotation's negative.
    FLastRotation = angleOf(p) + FDisplayRotation;
    setCursor(Qt::ArrowCursor);
  } else if (e->button() == Qt::LeftButton) {
    const TPointSingle ps{float(p.x()), float(p.y())};
    setCursor(Qt::OpenHandCursor);
    if (NavigatorInFrame(ps, FBorder, FDisplayRotation)) {
      FDragState = pdsInnerBorderMove;
      const float cx = FBorder[0].x + (FBorder[2].x - FBorder[0].x) / 2;
      const float cy = FBorder[0].y + (FBorder[2].y - FBorder[0].y) / 2;
      // Remembers where inside the frame it was grabbed. Moves subtract this offset, otherwise the
      // frame's centre would jump to the pointer on the first move.
      FBorderCenterDiffPos = {ps.x - cx, ps.y - cy};
    } else {
      FDragState = pdsOuterBorderMove;
      // A press outside the frame moves the view there at once, and later moves keep its centre
      // under the pointer.
      SetDisplayCenter(NavigatorDocPoint(p, FPreviewRect, FRate, FBorder, ReverseMove));
    }
  }
}

void TPreviewControl::mouseMoveEvent(QMouseEvent* e) {
  if (!isEnabled()) return;
  const QPoint p = e->position().toPoint();
  switch (FDragState) {
    case pdsInnerBorderMove: {
      // Rebuilds the wanted frame centre: grabbed 10 pixels right of the centre and now at x = 60,
      // the centre goes to 50.
      const QPoint q(int(float(p.x()) - FBorderCenterDiffPos.x), int(float(p.y()) - FBorderCenterDiffPos.y));
      SetDisplayCenter(NavigatorDocPoint(q, FPreviewRect, FRate, FBorder, ReverseMove));
      break;
    }
    case pdsOuterBorderMove:
      SetDisplayCenter(NavigatorDocPoint(p, FPreviewRect, FRate, FBorder, ReverseMove));
      break;
    case pdsRotation:
      // Rotation starts once the pointer is more than DragThreshold away on one axis, and FDraged
      // then stays set, so coming back near the start does not stop it. Small jitter is thus still
      // a click.
      if (!FDraged && ((e->modifiers() & Qt::AltModifier) || (e->buttons() & Qt::RightButton)) &&
          (std::abs(p.x() - FLastPosition.x()) > DragThreshold || std::abs(p.y() - FLastPosition.y()) > DragThreshold))
        FDraged = true;
      if (FDraged) SetDisplayRotation(FLastRotation - angleOf(p));
      break;
    default:
      if ((e->modifiers() & Qt::AltModifier) || (e->buttons() & Qt::RightButton))
        setCursor(Qt::ArrowCursor);
      else
        setCursor(NavigatorInFrame({float(p.x()), float(p.y())}, FBorder, FDisplayRotation) ? Qt::OpenHandCursor
                                                                                            : Qt::PointingHandCursor);
  }
}

void TPreviewControl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  // A rotation press that never became a drag counts as a click and returns the view to zero
  // rotation.
  if (FDragState == pdsRotation && !FDraged) SetDisplayRotation(0);
  FDragState = pdsNone;
}

void TPreviewControl::wheelEvent(QWheelEvent* e) {
  // Without a handler of its own the wheel goes on to the view that holds the preview.
  if (!OnMoueWheel) return e->ignore();
  OnMoueWheel(e->modifiers(), e->angleDelta().y(), e->globalPosition().toPoint());
}

// ---- grabber arithmetic ---------------------------------------------------------------------------

float GrabberRotation(float r) {
  while (r >= 180) r -= 360;
  while (r < -180) r += 360;
  // The result lies in -180 up to but not including 180: 270 becomes -90 and 180 becomes -180, so
  // each direction has one value to compare.
  return r;
}

// Looks for the next larger zoom step in units of 1/36000, where scale 1 is 36000. Rounding up and
// adding 1 skips a step practically equal to the current scale, which float rounding could
// otherwise return again. Above the last step the scale grows by about one unit.
float GrabberZoomIn(float scale) {
  int64_t v = int64_t(std::ceil(double(scale) * 36000)) + 1;
  for (int32_t z : TViewGeometry::kZoomTable)
    if (z > v) {
      v = z;
      break;
    }
  return float(double(v) / 36000);
}

// Mirror of GrabberZoomIn: rounds down, subtracts 1 and searches from the end, so the first hit is
// the nearest smaller step. Both searches need kZoomTable in ascending order.
float GrabberZoomOut(float scale) {
  int64_t v = int64_t(std::floor(double(scale) * 36000)) - 1;
  for (int i = TViewGeometry::kZoomSteps - 1; i >= 0; --i)
    if (TViewGeometry::kZoomTable[i] < v) {
      v = TViewGeometry::kZoomTable[i];
      break;
    }
  return float(double(v) / 36000);
}

// Maps the bar's 0 to 1 onto scales 1/32 to 32 with scale 1 in the middle: t = 0.5 gives 16.5 /
// 16.5. The denominator stays at least 1 within that range.
float GrabberScaleOfBar(float t) { return (31 * t + 1) / (32 - 31 * t); }
// Exact inverse of GrabberScaleOfBar: scale 1 gives 31 / 62 = 0.5 and scale 32 gives 1023 / 1023 =
// 1. A change to one formula needs the matching change in the other, or the knob drifts from the
// pointer.
float GrabberBarOfScale(float s) { return (32 * s - 1) / (31 * s + 31); }

// Snaps to the nearer of two neighbouring steps: u is the first at or above the value, w the last
// at or below it. If they were 100 and 200, a value of 160 would give 200 and 140 would give 100;
// a tie goes up.
float GrabberSteppedScale(float s) {
  const float m = s * 36000;
  int64_t u = int64_t(std::floor(m)) - 1, w = int64_t(std::ceil(m)) + 1;
  for (int32_t z : TViewGeometry::kZoomTable)
    if (z > int64_t(std::floor(m)) - 1) {
      u = z;
      break;
    }
  for (int i = TViewGeometry::kZoomSteps - 1; i >= 0; --i)
    if (TViewGeometry::kZoomTable[i] < int64_t(std::ceil(m)) + 1) {
      w = TViewGeometry::kZoomTable[i];
      break;
    }
  return float(2 * double(m) >= double(u + w) ? u : w) / 36000;
}

// Derives all rectangles from the button image size gw x gh, the picture size iw x ih and the
// ring's side. With gsMiddle and 16 x 16 buttons the side is 121, the ring is 19, 19, 140, 140 and
// the bar 19, 167, 140, 183.
TGrabberLayout GrabberLayout(TGrabberSize sizeType, int gw, int gh, int iw, int ih) {
  const float f = sizeType == gsSmall ? 1.0f : sizeType == gsMiddle ? 1.2f : 1.5f;
  const int side = int(std::nearbyint(101 * f));
  TGrabberLayout l{};
  l.ring = {gw + 3, gh + 3, side + gw + 3, side + gh + 3};
  // Leaves room for the button under the ring, which begins 3 pixels below it and is gh high, plus
  // 8 more pixels.
  const int barTop = gh + l.ring.Bottom + 11;
  l.bar = {gw + 3, barTop, side + gw + 3, barTop + gh};
  // The width includes the button right of the bar. The height adds 8 pixels above the pictures
  // and 2 below, where their frame is drawn.
  l.size = {gw + l.bar.Right + 3, l.bar.Bottom + ih + 10};
  const int c = gw / 2, rw = l.ring.Right - l.ring.Left, rh = l.ring.Bottom - l.ring.Top;
  auto at = [&](int x, int y) { return TRect{x, y, x + gw, y + gh}; };
  // Array order is top, right, bottom and left of the ring, then left and right of the bar.
  // GetAreaType and DrawPart index by it.
  l.buttons[0] = at(l.ring.Left + rw / 2 - c, 0);
  l.buttons[1] = at(l.ring.Right + 3, l.ring.Top + rh / 2 - c);
  l.buttons[2] = at(l.buttons[0].Left, l.ring.Bottom + 3);
  l.buttons[3] = at(0, l.buttons[1].Top);
  l.buttons[4] = at(0, l.bar.Top);
  l.buttons[5] = at(l.bar.Right + 3, l.bar.Top);
  // The middle picture is centred under the bar and the others stand about 10 pixels to either
  // side, which leaves space for the 2-pixel frames.
  const int top = l.bar.Bottom + 8, m = l.bar.Left + (l.bar.Right - l.bar.Left) / 2, d = m - iw / 2;
  auto pic = [&](int x) { return TRect{x, top, x + iw, top + ih}; };
  l.pictures[0] = pic(d - iw - 10);
  l.pictures[1] = pic(d);
  l.pictures[2] = pic(m + iw / 2 + 11);
  return l;
}

// ---- grabber control ---------------------------------------------------------------------------------

static const TMemoryGraphic* grabberImage(TGrabberPosType k, TGrabberSize z, TGlyphState s) {
  return AppearanceManager().GetGrabberImage(k, z, s);
}

TGrabberControl::TGrabberControl(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  // Moves must arrive without a pressed button, since highlight and hint follow the hovering
  // pointer.
  setMouseTracking(true);
  FGrabberSizeType = gsSmall;
  changeSize(gsMiddle);
}

bool TGrabberControl::changeSize(TGrabberSize s) {
  // An image still 1 pixel wide means no layout has been built, so the first call goes through
  // whatever the size type.
  if (s == FGrabberSizeType && FImage.Width() > 1) return false;
  FGrabberSizeType = s;
  const TMemoryGraphic* g = grabberImage(gpDeg0, s, gsNone);
  const TMTC& pic = SharedControlImages().GrabberButtonNormal[0];
  FLayout = GrabberLayout(s, g ? g->Width() : 16, g ? g->Height() : 16, std::max(pic.width(), 1), std::max(pic.height(), 1));
  FImage.SetColor(0);
  FImage.SetSize(FLayout.size.cx, FLayout.size.cy);
  FImage.Clear();
  // Also moves the control to its parent's origin, so an owner that placed it elsewhere has to
  // position it again after a size change.
  setGeometry(0, 0, FLayout.size.cx, FLayout.size.cy);
  DrawImages();
  return true;
}

void TGrabberControl::SetScale(float s) {
  if (s == FScale) return;
  // Stored before OnChange so the handler reads the new value. FImage needs no redraw, because the
  // knob is placed from FScale at paint time.
  FScale = s;
  if (OnChange) OnChange(this);
  update();
}
void TGrabberControl::SetRotation(float r) {
  // Normalised before the comparison, so 270 and -90 count as the same rotation and cause no
  // second notification.
  r = GrabberRotation(r);
  if (r == FRotation) return;
  FRotation = r;
  if (OnChange) OnChange(this);
  update();
}
// Redraws the flip picture, which looks different while reversed, and keeps its hover highlight.
// OnChange is not called here.
void TGrabberControl::SetReverse(bool b) {
  if (b == FIsReverse) return;
  FIsReverse = b;
  DrawPart(gcFlipHorizon, FActivePart == gcFlipHorizon);
  update();
}

// The knob's left edge travels the bar's width less its own. With a bar of 121, a knob of 16 and
// scale 1, the offset is int(105 * 0.5 + 0.5) = 53.
TRect TGrabberControl::ScaleKnobRect() const {
  const TMemoryGraphic* k = grabberImage(gpRound, FGrabberSizeType, gsNone);
  const int kw = k ? k->Width() : 16, kh = k ? k->Height() : 16;
  const float t = GrabberBarOfScale(FScale);
  const int left = FLayout.bar.Left + int(float(FLayout.bar.Right - FLayout.bar.Left - kw) * t + 0.5f);
  return {left, FLayout.bar.Top, left + kw, FLayout.bar.Top + kh};
}

TRect TGrabberControl::RotationKnobRect() const {
  const TMemoryGraphic* k = grabberImage(gpRound, FGrabberSizeType, gsNone);
  const int kw = k ? k->Width() : 16, kh = k ? k->Height() : 16;
  // Zero degrees belongs at the top of the ring, while angle zero of cosine and sine points right;
  // hence the 90 degrees.
  const float a = (FRotation - 90) * kPi / 180;
  const float c = float(FLayout.ring.Right - FLayout.ring.Left) / 2 - float(kw) / 2;
  const int e = int(std::cos(a) * c), v = int(c * std::sin(a)), kk = int(c);
  // Reversal mirrors the knob left to right only. With a 121-pixel ring, a 16-pixel knob and 90
  // degrees, e is 52, so the knob sits 104 pixels from the ring's left edge, or at 0 when
  // reversed.
  const int left = FLayout.ring.Left + kk + (FIsReverse ? -e : e), top = FLayout.ring.Top + kk + v;
  return {left, top, left + kw, top + kh};
}

// Tests buttons first, then pictures and knobs, the last two with 2 pixels of tolerance. The bare
// ring and bar return gcNone, so a drag has to begin on a knob.
TGrabberControlPart TGrabberControl::GetAreaType(int X, int Y) const {
  auto in = [&](const TRect& r, int g) { return X >= r.Left - g && X < r.Right + g && Y >= r.Top - g && Y < r.Bottom + g; };
  const TGrabberControlPart btn[6] = {gcButton000, gcButton090, gcButton180, gcButton270, gcButtonZoomOut, gcButtonZoomIn};
  for (int i = 0; i < 6; ++i)
    if (in(FLayout.buttons[i], 0)) return btn[i];
  const TGrabberControlPart pics[3] = {gcZoomCancel, gcActualPixel, gcFlipHorizon};
  for (int i = 0; i < 3; ++i)
    if (in(FLayout.pictures[i], 2)) return pics[i];
  if (in(ScaleKnobRect(), 2)) return gcRoundScale;
  if (in(RotationKnobRect(), 2)) return gcRoundRotation;
  return gcNone;
}

// Redraws one part of FImage in its normal or highlighted look. The knobs are not part of FImage:
// their cases recolour the ring or bar they run on.
void TGrabberControl::DrawPart(TGrabberControlPart part, bool hl) {
  const TColor32 band = hl ? ThemeHighlightHalf : ThemeGrayTextHalf, frame = hl ? ThemeHighlight : Theme3DShadow;
  const TColor32 fill = hl ? ThemeHighlightText : Theme3DFace;
  const TGlyphState st = hl ? gsActive : gsNone;
  const TGrabberLayout& l = FLayout;
  switch (part) {
    case gcRotation:
    case gcRoundRotation: {
      const TRect g{l.ring.Left - 2, l.ring.Top - 2, l.ring.Right + 2, l.ring.Bottom + 2};
      // Clears the ring's square before blending the circles, as repeated blending would thicken
      // their soft edges. The square ends 2 pixels outside the ring and the buttons start at 3, so
      // they are not erased.
      FImage.FillRectangle(g, 0, BlendKeep, BlendReplace);
      const int bw = l.buttons[0].Right - l.buttons[0].Left;
      FImage.DrawCircle(TPoint{g.Left, g.Top}, g.Right - g.Left, 1, WithAlpha(Theme3DFace, 255), BlendReplace, BlendLinear);
      const TRect s{l.ring.Left + bw + 3, l.ring.Top + bw + 3, l.ring.Right - bw - 3, l.ring.Bottom - bw - 3};
      FImage.DrawCircle(TPoint{s.Left, s.Top}, s.Right - s.Left, 1, WithAlpha(Theme3DFace, 255), BlendReplace, BlendLinear);
      FImage.DrawCircle(TPoint{l.ring.Left, l.ring.Top}, l.ring.Right - l.ring.Left, bw + 2, band, BlendReplace, BlendLinear);
      break;
    }
    case gcScale:
    case gcRoundScale:
      FImage.FillRectangle(l.bar, band, BlendReplace, BlendReplace);
      FImage.DrawRectangle({l.bar.Left - 2, l.bar.Top - 2, l.bar.Right + 2, l.bar.Bottom + 2}, 1,
                           WithAlpha(Theme3DFace, 255), BlendReplace, BlendReplace);
      break;
    case gcButton000: case gcButton090: case gcButton180: case gcButton270: case gcButtonZoomOut: case gcButtonZoomIn: {
      // The enum has zoom in before zoom out, while the layout puts the minus button at 4 and the
      // plus button at 5, so a plain subtraction would swap them.
      const int i = part == gcButtonZoomOut ? 4 : part == gcButtonZoomIn ? 5 : part - gcButton000;
      const TGrabberPosType k[6] = {gpDeg0, gpDeg90, gpDeg180, gpDeg270, gpMinus, gpPlus};
      if (const TMemoryGraphic* img = grabberImage(k[i], FGrabberSizeType, st))
        FImage.BlendImage(l.buttons[i].Left, l.buttons[i].Top, img->Width(), img->Height(), *img, 0, 0, BlendReplace,
                          BlendReplace);
      break;
    }
    case gcZoomCancel: case gcActualPixel: case gcFlipHorizon: {
      const int i = part - gcZoomCancel;
      // While reversed, the flip picture stays lit without the pointer over it.
      const bool h2 = hl || (part == gcFlipHorizon && FIsReverse);
      const TRect& r = l.pictures[i];
      FImage.DrawRectangle({r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2}, 1,
                           WithAlpha(h2 ? ThemeHighlight : frame, 255), BlendReplace, BlendReplace);
      FImage.FillRectangle({r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1}, WithAlpha(h2 ? ThemeHighlightText : fill, 255),
                           BlendReplace, BlendReplace);
      const TSharedControlImages& sc = SharedControlImages();
      // The fourth active image is reserved for the flip button in its reversed state.
      const int pick = part == gcFlipHorizon && FIsReverse ? 3 : i;
      const TMTC& pic = (hl || (part == gcFlipHorizon && FIsReverse)) ? sc.GrabberButtonActive[size_t(pick)]
                                                                      : sc.GrabberButtonNormal[size_t(pick)];
      if (pic.width() > 0)
        FImage.BlendImage(r.Left, r.Top, pic.width(), pic.height(), reinterpret_cast<const TColor32*>(pic.pixel(0, 0)), 0,
                          0, pic.width(), pic.height(), BlendLinear, BlendReplace);
      break;
    }
    default:
      break;
  }
}

void TGrabberControl::DrawImages() {
  // The loops leave out the two knob parts, since drawing those would only repeat the ring and the
  // bar.
  for (int p = gcRotation; p <= gcButtonZoomOut; ++p) DrawPart(TGrabberControlPart(p), false);
  for (int p = gcZoomCancel; p <= gcFlipHorizon; ++p) DrawPart(TGrabberControlPart(p), false);
}

// Restores the old part before lighting the new one, so at most one hover highlight remains.
// gcNone draws nothing in either call.
void TGrabberControl::SetActivePart(TGrabberControlPart p) {
  if (p == FActivePart) return;
  DrawPart(FActivePart, false);
  FActivePart = p;
  DrawPart(p, true);
  update();
}

// Lays the knobs over FImage at paint time, so dragging them never damages the stored picture. X
// and Y let the control be drawn into another painter at an offset.
void TGrabberControl::PaintTo(QPainter& p, int X, int Y) const {
  DrawGraphic(p, FImage, X, Y, true);
  if (const TMemoryGraphic* k = grabberImage(gpRound, FGrabberSizeType, gsNone)) {
    const TRect s = ScaleKnobRect(), r = RotationKnobRect();
    DrawGraphic(p, *k, X + s.Left, Y + s.Top, true);
    DrawGraphic(p, *k, X + r.Left, Y + r.Top, true);
  }
}

void TGrabberControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintTo(p, 0, 0);
}

void TGrabberControl::updateHint(TGrabberControlPart part) {
  // Indexed directly by TGrabberControlPart, so the texts must keep the enum's order and count.
  // The bar separates the short tool tip from the longer explanation.
  static const char* const texts[] = {
      "", QT_TR_NOOP("Rotate view|Drag to change, Shift-drag to fine-tune"), QT_TR_NOOP("Zoom|Drag to change, Shift-drag to fine-tune"),
      QT_TR_NOOP("Reset angle|Turn the view back to 0 degrees"), QT_TR_NOOP("Rotate 90|Rotate by 90 degrees clockwise"),
      QT_TR_NOOP("Rotate 180|Rotate by 180 degrees"), QT_TR_NOOP("Rotate -90|Rotate by 90 degrees counter-clockwise"),
      QT_TR_NOOP("Zoom in|Zoom in one step"), QT_TR_NOOP("Zoom out|Zoom out one step"), QT_TR_NOOP("Zoom|Drag to change, Shift-drag to fine-tune"),
      QT_TR_NOOP("Rotate view|Drag to change, Shift-drag to fine-tune"), QT_TR_NOOP("100%|Zoom to 100 %"), QT_TR_NOOP("Fit|Fit the zoom to the window"),
      QT_TR_NOOP("Flip|Flip the view horizontally")};
  if (part == gcNone) {
    FHint.clear();
    FHintPart = gcNone;
    return;
  }
  if (part == FHintPart && !FHint.isEmpty()) return;
  FHintPart = part;
  const char* t = texts[part];
  // Reversal swaps the direction of the two quarter-turn buttons, matching the signs used in
  // press.
  if (FIsReverse && part == gcButton090) t = QT_TR_NOOP("Rotate 90|Rotate by 90 degrees counter-clockwise");
  if (FIsReverse && part == gcButton270) t = QT_TR_NOOP("Rotate -90|Rotate by 90 degrees clockwise");
  FHint = QObject::tr(t);
  setToolTip(FHint.section(QLatin1Char('|'), 0, 0));
}

// Applies a pointer position to the knob being dragged, or updates the highlight when none is. The
// highlight therefore stays put during a drag.
void TGrabberControl::moveTo(QPoint p, bool stepping) {
  updateHint(FActivePart != gcNone ? FActivePart : GetAreaType(p.x(), p.y()));
  if (FDragPart == gcRoundScale) {
    // On a middle-size bar from 19 to 140, x = 80 gives 55 / 110 = 0.5 and thus scale 1. Clamping
    // holds the knob at the ends when the pointer runs past the bar.
    float t = float(p.x() - FLayout.bar.Left - 6) / float(FLayout.bar.Right - FLayout.bar.Left - 11);
    t = std::clamp(t, 0.0f, 1.0f);
    float s = GrabberScaleOfBar(t);
    if (stepping) s = GrabberSteppedScale(s);
    SetScale(s);
  } else if (FDragPart == gcRoundRotation) {
    int x = p.x();
    // Mirrors the pointer to match the mirrored knob, so the knob stays under the pointer while
    // reversed.
    if (FIsReverse) x = FLayout.ring.Left + FLayout.ring.Right - x;
    const TPointF c{float(FLayout.ring.Left + (FLayout.ring.Right - FLayout.ring.Left) / 2),
                    float(FLayout.ring.Top + (FLayout.ring.Bottom - FLayout.ring.Top) / 2)};
    const float a = std::atan2(float(p.y()) - c.y, float(x) - c.x);
    // Adding 90 puts zero at the top: a pointer straight right of the centre gives 90. Values
    // above 180 are wrapped by SetRotation.
    float d = a * 180 / kPi + 90;
    if (stepping) d = float(int(d / 15 + 0.5f) * 15);
    SetRotation(d);
  } else {
    SetActivePart(GetAreaType(p.x(), p.y()));
  }
}

void TGrabberControl::press(QPoint p, bool dbl) {
  // Set before any callback, because a handler of OnChange can ask DragPart which button was
  // pressed.
  FDragPart = GetAreaType(p.x(), p.y());
  switch (FDragPart) {
    case gcButton000: SetRotation(0); break;
    case gcButton090: SetRotation(FIsReverse ? -90 : 90); break;
    case gcButton180: SetRotation(-180); break;
    case gcButton270: SetRotation(FIsReverse ? 90 : -90); break;
    case gcButtonZoomIn: SetScale(GrabberZoomIn(FScale)); break;
    case gcButtonZoomOut: SetScale(GrabberZoomOut(FScale)); break;
    case gcRoundScale:
    case gcRoundRotation:
      if (!dbl) {
        // Announces the drag before the first value changes, so the owner can prepare for the
        // notifications that follow.
        if (OnGrabberEnter) OnGrabberEnter(this);
        moveTo(p, false);
      }
      break;
    // These buttons change nothing here; they leave the action to the OnChange handler.
    case gcZoomCancel: case gcActualPixel: case gcFlipHorizon:
      if (OnChange) OnChange(this);
      break;
    default: break;
  }
}

void TGrabberControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || GetAreaType(int(e->position().x()), int(e->position().y())) == gcNone) {
    e->ignore();  // the document below takes it
    return;
  }
  press(e->position().toPoint(), false);
}

void TGrabberControl::mouseMoveEvent(QMouseEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  // Shift inverts the stored preference: stepping applies when exactly one of the two is set.
  moveTo(e->position().toPoint(), shift != ForceDispParam);
}

void TGrabberControl::mouseReleaseEvent(QMouseEvent* e) {
  // Called while FDragPart still names the knob, so the handler can tell which drag has ended.
  if ((FDragPart == gcRoundScale || FDragPart == gcRoundRotation) && OnGrabberExit) OnGrabberExit(this);
  FDragPart = gcNone;
  const QPoint p = e->position().toPoint();
  if (GetAreaType(p.x(), p.y()) == gcNone) SetActivePart(gcNone);
}

void TGrabberControl::mouseDoubleClickEvent(QMouseEvent* e) {
  press(e->position().toPoint(), true);
  // A double click works as a second click on a button but starts no knob drag. Resetting the part
  // keeps later moves from dragging and the release from reporting an exit without an enter.
  FDragPart = gcNone;
}

}  // namespace zv
