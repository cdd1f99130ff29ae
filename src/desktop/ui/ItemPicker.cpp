/*
 * Draws owner-painted buttons into memory images and turns mouse, focus and group changes into
 * redraws and callbacks. State changes such as hover, press or popup end in Redraw, which picks
 * colours, paints the icon part into FWork and then composes the whole face in FImage; paintEvent
 * only copies FImage to the screen. Derived buttons override the colour and icon steps, and pick
 * the glyph or picture variant in the colour step because the icon step uses it. Pickers under one
 * parent with the same group index act as a radio group by walking the parent's children.
 */
#include "ui/ItemPicker.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace zv {

// Rectangles are half-open, so the ipIcon drop part, whose left and right are equal, contains no
// point. For a 24 x 24 ipIconDrop face with margin, iw is 14, and after the inset the icon spans
// columns 2 to 13 and the drop part 15 to 21, with column 14 left between them. For ipDrop the two
// parts touch.
void PickerLayout(TItemPickerType t, int W, int H, bool margin, TRect& icon, TRect& drop) {
  int iw;
  if (t == ipIcon) {
    drop = {W - 1, 1, W - 1, 1};
    iw = W - 2;
  } else {
    drop = {W - 8, 1, W - 1, H - 1};
    iw = t == ipIconDrop && margin ? W - 10 : W - 9;
  }
  icon = {1, 1, 1 + std::max(iw, 1), 1 + std::max(H - 2, 1)};
  if (margin) {
    if (t != ipIcon) drop = {drop.Left - 1, drop.Top + 1, drop.Right - 1, drop.Bottom - 1};
    // The lower bounds keep the icon part at least one pixel wide and high on a tiny face, so
    // FWork can take its size from it.
    icon = {icon.Left + 1, icon.Top + 1, std::max(icon.Right - 1, icon.Left + 2), std::max(icon.Bottom - 1, icon.Top + 2)};
  }
}

// Darkness times opacity gives the new alpha, cut down to a whole number. Opaque black gives 255
// and white gives 0; a grey of 55 with alpha 128 gives 200 * 128 / 255 = 100.39, so 100.
TColor32 PictureVariantPixel(TColor32 src, TColor32 colour) {
  const int b = src & 0xFF, g = src >> 8 & 0xFF, r = src >> 16 & 0xFF, a = src >> 24;
  // The mean of the three colours is a real number: (1, 1, 0) is 254.33 light, not 255.
  const float alpha = (255.0f - float(b + g + r) / 3.0f) * float(a) / 255.0f;
  return WithAlpha(colour, uint8_t(alpha));
}

TItemPicker::TItemPicker(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  FImage.SetColor(Theme3DFace);
  FWork.SetColor(Theme3DFace);
  setMouseTracking(true);
  resize(24, 24);
  // Virtual calls made from here reach the base versions of the drawing steps, since the derived
  // part does not exist yet. A derived constructor has to redraw once more to get its own look.
  layout();
}

// FWork covers just the icon part, so it has to be resized whenever the type, the margin or the
// widget size changes, and before Redraw paints into it.
void TItemPicker::layout() {
  const int W = std::max(width(), 1), H = std::max(height(), 1);
  FImage.SetSize(W, H);
  PickerLayout(FType, W, H, FMargin, FIconRect, FDropRect);
  FWork.SetSize(FIconRect.Right - FIconRect.Left, FIconRect.Bottom - FIconRect.Top);
  Redraw();
}

void TItemPicker::SetPickerType(TItemPickerType t) {
  if (t == FType) return;
  FType = t;
  layout();
}
void TItemPicker::SetMargin(bool m) {
  if (m == FMargin) return;
  FMargin = m;
  layout();
}
void TItemPicker::SetToolIcon(bool v) {
  FToolIcon = v;
  Redraw();
}

void TItemPicker::resizeEvent(QResizeEvent*) {
  if (width() != FImage.Width() || height() != FImage.Height()) layout();
}

TItemPickerPart TItemPicker::GetAreaType(int X, int Y) const {
  auto in = [&](const TRect& r) { return X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom; };
  if (in(FIconRect)) return ippIcon;
  if (in(FDropRect)) return ippDrop;
  // Inner is what remains of the face: the border, the margin and the gap between the two parts.
  // It neither lights up nor opens a popup.
  if (X >= 0 && Y >= 0 && X < width() && Y < height()) return ippInner;
  return ippOuter;
}

// The order matters: PaintIcon fills with the FIconBack chosen by UpdateColors, and DrawImages
// blends in the FWork that PaintIcon has just filled.
void TItemPicker::Redraw() {
  UpdateColors();
  PaintIcon();
  DrawImages();
}

void TItemPicker::UpdateColors() {
  // Down or an open popup wins over the disabled and hover looks, so a disabled picker that is
  // down still shows the down colours.
  if (Down() || FPopup) {
    FEdgeColor = ThemeHighlight;
    FIconGlyph = FDropGlyph = ThemeWindowText;
    FIconBack = FDropBack = ThemeWindow;
  } else if (isEnabled()) {
    const TColor32 hoverEdge = FToolIcon ? ThemeGrayText : ThemeHighlight;
    FEdgeColor = FToolIcon ? 0xFFD8D8D8u : ThemeGrayText;
    if (FHover & IppPart(ippIcon)) {
      FEdgeColor = hoverEdge;
      FIconGlyph = ThemeHighlight;
      FIconBack = ThemeHighlightText;
    } else {
      FIconGlyph = ThemeWindowText;
      FIconBack = Theme3DFace;
    }
    if (FHover & IppPart(ippDrop)) {
      FEdgeColor = hoverEdge;
      FDropGlyph = ThemeHighlight;
      FDropBack = ThemeHighlightText;
    } else {
      FDropGlyph = ThemeWindowText;
      FDropBack = Theme3DFace;
    }
  } else {
    FEdgeColor = FToolIcon ? Theme3DFace : ThemeGrayText;
    FIconGlyph = FDropGlyph = ThemeGrayText;
    FIconBack = FDropBack = Theme3DFace;
  }
}

void TItemPicker::PaintIcon() {
  FWork.SetColor(FIconBack);
  if (OwnerDraw) OwnerDraw(this, FWork);
}

void TItemPicker::DrawImages() {
  const int W = FImage.Width(), H = FImage.Height();
  FImage.Clear();
  auto op = [](TColor32 c) { return WithAlpha(c, 255); };
  if (FMargin) FImage.FillRectangle({1, 1, W - 1, H - 1}, op(ThemeWindow), BlendReplace, BlendReplace);
  FImage.FillRectangle(FIconRect, op(FIconBack), BlendReplace, BlendReplace);
  if (FType != ipIcon) {
    FImage.FillRectangle(FDropRect, op(FDropBack), BlendReplace, BlendReplace);
    // The arrow is three centred rows of 5, 3 and 1 pixels. With r = 23 and H = 24 they cover
    // columns 17-21, 18-20 and 19 on rows 11, 12 and 13.
    const int r = FDropRect.Right, y = H / 2 - 1;
    FImage.FillRectangle({r - 6, y, r - 1, y + 1}, op(FDropGlyph), BlendReplace, BlendReplace);
    FImage.FillRectangle({r - 5, y + 1, r - 2, y + 2}, op(FDropGlyph), BlendReplace, BlendReplace);
    FImage.FillRectangle({r - 4, y + 2, r - 3, y + 3}, op(FDropGlyph), BlendReplace, BlendReplace);
  }
  // This offset must equal the left and top of FIconRect from PickerLayout, or the icon would be
  // drawn beside its background.
  const int o = FMargin ? 2 : 1;
  FImage.BlendImage(o, o, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendLinear, BlendKeep);
  if (FToolIcon)
    FImage.DrawRoundRectangle({0, 0, W, H}, 1, op(FEdgeColor), BlendReplace, BlendReplace);
  else
    FImage.DrawRectangle({0, 0, W, H}, 1, op(FEdgeColor), BlendReplace, BlendReplace);
  // The white inner frame comes last because without a margin it lies over the outermost pixels of
  // the icon part.
  if (isEnabled()) {
    if (FToolIcon)
      FImage.DrawRoundRectangle({1, 1, W - 1, H - 1}, 1, 0xFFFFFFFFu, BlendReplace, BlendReplace);
    else
      FImage.DrawRectangle({1, 1, W - 1, H - 1}, 1, 0xFFFFFFFFu, BlendReplace, BlendReplace);
  }
  update();
}

void TItemPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, true);
}

void TItemPicker::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) Redraw();
  QWidget::changeEvent(e);
}

void TItemPicker::hoverAt(int X, int Y, bool entering) {
  TItemPickerParts h = 0;
  const TItemPickerPart part = GetAreaType(X, Y);
  if (part == ippIcon || part == ippDrop) {
    // An ipDrop picker opens its popup from either part, so both light up together.
    if (FType == ipDrop)
      h = IppPart(ippIcon) | IppPart(ippDrop);
    else if (FType == ipIcon && !entering)
      h = IppPart(ippIcon);
    else
      h = IppPart(part);
  }
  if (h != FHover) {
    FHover = h;
    Redraw();
  }
}

void TItemPicker::enterEvent(QEnterEvent* e) {
  // No hover appears while some widget holds the mouse grab.
  if (isVisible() && isEnabled() && !FReadOnly && !QWidget::mouseGrabber())
    hoverAt(int(e->position().x()), int(e->position().y()), true);
}
void TItemPicker::mouseMoveEvent(QMouseEvent* e) {
  if (isVisible() && isEnabled() && !FReadOnly) hoverAt(int(e->position().x()), int(e->position().y()), false);
}
void TItemPicker::leaveEvent(QEvent*) {
  FHover = 0;
  Redraw();
}

void TItemPicker::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isVisible() || !isEnabled() || FReadOnly) return;
  FMouseHeld = true;
  // With FAllowAllUp a press toggles the picker; without it, pressing a picker that is already
  // down leaves it down and only repeats OnDown.
  if (FGroupIndex != 0) SetDown(FAllowAllUp ? !Down() : true);
  const TItemPickerPart part = GetAreaType(int(e->position().x()), int(e->position().y()));
  // OpenPopup returns whether the popup stays open after the call. An override that runs its menu
  // to the end returns false, so FPopup is not left set.
  if (part == ippDrop || (part == ippIcon && FType == ipDrop)) FPopup = OpenPopup(GetPopupValue());
  Redraw();
}

void TItemPicker::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !FMouseHeld) return;
  FMouseHeld = false;
  Redraw();
  if (rect().contains(e->position().toPoint()) && OnClick) OnClick(this);
}

void TItemPicker::PopupClosed() {
  FPopup = false;
  const QPoint p = mapFromGlobal(QCursor::pos());
  if (rect().contains(p))
    hoverAt(p.x(), p.y(), true);
  else
    FHover = 0;
  // Needed even if hoverAt has redrawn nothing, because clearing FPopup alone changes the colours.
  Redraw();
}

template <class F>
void TItemPicker::forGroup(F f) {
  if (!parentWidget()) return;
  for (QObject* o : parentWidget()->children())
    if (auto* p = qobject_cast<TItemPicker*>(o))
      if (p != this && p->FGroupIndex == FGroupIndex) f(p);
}

// Sets the state, raises the other group members and then reports through OnDown, which also runs
// if the state was already v. A picker with group index 0 can't stay down.
void TItemPicker::SetDown(bool v) {
  if (FUpdateDown) return;
  if (v == FDown) {
    DoDown();
    return;
  }
  FUpdateDown = true;
  FDown = FGroupIndex != 0 ? v : false;
  if (FDown)
    forGroup([](TItemPicker* p) {
      // The field is written directly, so the siblings redraw without running their own OnDown.
      p->FDown = false;
      p->Redraw();
    });
  Redraw();
  // Released before DoDown, so that a handler calling SetDown is not ignored.
  FUpdateDown = false;
  DoDown();
}

void TItemPicker::SetAllowAllUp(bool v) {
  if (v == FAllowAllUp) return;
  FAllowAllUp = v;
  forGroup([v](TItemPicker* p) { p->FAllowAllUp = v; });
}

void TItemPicker::SetGroupIndex(int v) {
  if (v == FGroupIndex) return;
  FGroupIndex = v;
  if (v != 0) {
    bool other = false;
    // FGroupIndex already holds v here, so the search covers the group being joined, not the one
    // left behind.
    forGroup([&](TItemPicker*) { other = true; });
    if (parentWidget()) FGrouped = other;
    SetDown(false);
  } else {
    FGrouped = false;
  }
}

void TItemPicker::SetReadOnly(bool v) { FReadOnly = v; }

// ---- glyph button --------------------------------------------------------------------------

TzVGlyphButton::TzVGlyphButton(QWidget* parent) : TItemPicker(parent) {
  GlyphManager();
  ShowMenu = [](QMenu* m, QPoint at) { m->exec(at); };
  SetToolIcon(true);
}

void TzVGlyphButton::SetGlyphType(TzVGlyphType t) {
  if (t == FGlyphType) return;
  FGlyphType = t;
  Redraw();
}

void TzVGlyphButton::pressedLook() {
  if (!Grouped() && (MouseHeld() || Down())) FIconBack = ThemeWindowDark;
}

// The base call sets FIconBack, so pressedLook has to follow it to put the pressed background on
// top.
void TzVGlyphButton::UpdateColors() {
  const TGlyphState s = !isEnabled() ? gsDisabled : (FHover & IppPart(ippIcon)) ? gsActive : gsNone;
  FGlyphImage = GlyphManager().GetGlyphs(FGlyphType, s);
  TItemPicker::UpdateColors();
  pressedLook();
}

void TzVGlyphButton::blendCentred(const TMemoryGraphic* img) {
  TItemPicker::PaintIcon();
  FWork.Clear();
  if (!img || !img->Prepared()) return;
  // The picture sinks by two pixels while the button is held and by one while it stays down; a
  // grouped button does not move it.
  const int shift = !Grouped() && MouseHeld() ? 2 : (!Grouped() && Down() ? 1 : 0);
  // A picture larger than the icon part gets a negative position, and BlendImage then clips it to
  // its middle.
  const int x = (FWork.Width() - img->Width()) / 2, y = (FWork.Height() - img->Height()) / 2 + shift;
  FWork.BlendImage(x, y, img->Width(), img->Height(), *img, 0, 0, BlendLinear, BlendLinear);
}

void TzVGlyphButton::PaintIcon() { blendCentred(FGlyphImage); }

// Runs the menu below the button's lower left corner. PopupClosed is called here because the
// pointer may have moved while the menu was open, and false tells the press handler that nothing
// is open any more.
bool TzVGlyphButton::OpenPopup(int) {
  if (PickerType() == ipIcon || !PopupMenu) return false;
  if (OnClick) OnClick(this);
  const QPoint at = mapToGlobal(QPoint(0, height()));
  if (ShowMenu) ShowMenu(PopupMenu, at);
  PopupClosed();
  return false;
}

// ---- picture button ------------------------------------------------------------------------

TzVImageButton::TzVImageButton(QWidget* parent) : TzVGlyphButton(parent) {}

// Builds all three variants at once, so a hover change only switches a pointer. An empty picture
// leaves their old pixels alone, but FHasPicture then makes PaintIcon draw none of them.
void TzVImageButton::SetImage(const QImage& picture) {
  const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  FHasPicture = w > 0 && h > 0;
  if (FHasPicture) {
    FImageNoraml.SetSize(w, h);
    FImageActive.SetSize(w, h);
    FImageDisabled.SetSize(w, h);
    // Asked of the original picture, since the converted image always has an alpha channel.
    const bool alpha = picture.hasAlphaChannel();
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const TColor32*>(img.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const TColor32 c = alpha ? row[x] : WithAlpha(row[x], 255);
        FImageNoraml.SetPixel(x, y, c);
        FImageActive.SetPixel(x, y, PictureVariantPixel(c, ThemeHighlight));
        FImageDisabled.SetPixel(x, y, PictureVariantPixel(c, ThemeGrayText));
      }
    }
  }
  Redraw();
}

void TzVImageButton::UpdateColors() {
  FIconImage = !isEnabled() ? &FImageDisabled : (FHover & IppPart(ippIcon)) ? &FImageActive : &FImageNoraml;
  // Calls the base picker directly and so skips the glyph lookup of TzVGlyphButton.
  TItemPicker::UpdateColors();
  pressedLook();
}

void TzVImageButton::PaintIcon() { blendCentred(FHasPicture ? FIconImage : nullptr); }

}  // namespace zv
