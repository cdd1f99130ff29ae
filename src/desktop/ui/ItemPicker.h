// The owner-drawn buttons of the tool options and panels: a face with an icon part and
// an optional drop-down part, hover colours, radio groups among the pickers of one
// parent, a read-only mode and a pop-up hook for derived pickers; the glyph button and
// the picture button show a glyph or an image in the state that matches the pointer.
#pragma once
#include <QImage>
#include <QMenu>
#include <QWidget>
#include <functional>

#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"
#include "ui/zVGlyph.h"

namespace zv {

enum TItemPickerType : uint8_t { ipIcon, ipDrop, ipIconDrop };
enum TItemPickerPart : uint8_t { ippOuter, ippInner, ippIcon, ippDrop };
using TItemPickerParts = uint8_t;
constexpr TItemPickerParts IppPart(TItemPickerPart p) { return TItemPickerParts(1u << p); }

// The icon part and the drop part of a W x H face.
void PickerLayout(TItemPickerType t, int W, int H, bool margin, TRect& icon, TRect& drop);
// The hover and disabled variants of a picture: the colour, alpha from how dark and
// opaque the pixel is.
TColor32 PictureVariantPixel(TColor32 src, TColor32 colour);

class TItemPicker : public QWidget {
  Q_OBJECT
 public:
  explicit TItemPicker(QWidget* parent = nullptr);
  TItemPickerType PickerType() const { return FType; }
  void SetPickerType(TItemPickerType t);
  bool Margin() const { return FMargin; }
  void SetMargin(bool m);
  bool AllowAllUp() const { return FAllowAllUp; }
  virtual void SetAllowAllUp(bool v);
  virtual void SetGroupIndex(int v);
  bool Grouped() const { return FGrouped; }
  virtual bool Down() const { return FGroupIndex != 0 && FDown; }
  virtual void SetDown(bool v);
  bool Popup() const { return FPopup; }
  bool ReadOnly() const { return FReadOnly; }
  virtual void SetReadOnly(bool v);
  void SetToolIcon(bool v);
  TItemPickerParts Hover() const { return FHover; }
  TItemPickerPart GetAreaType(int X, int Y) const;
  const TMemoryGraphic& Image() const { return FImage; }
  TColor32 EdgeColor() const { return FEdgeColor; }
  TColor32 IconGlyph() const { return FIconGlyph; }
  TColor32 IconBack() const { return FIconBack; }
  void Redraw();
  virtual void PopupClosed();

  QMenu* PopupMenu = nullptr;
  std::function<void(TItemPicker*, TMemoryGraphic&)> OwnerDraw;
  std::function<void(TItemPicker*)> OnDown, OnChange, OnClick;

 protected:
  virtual void UpdateColors();
  virtual void DrawImages();
  virtual bool OpenPopup(int) { return FType != ipIcon; }
  virtual int GetPopupValue() { return -1; }
  virtual void PaintIcon();
  void DoDown() {
    if (OnDown) OnDown(this);
  }
  void DoChange() {
    if (OnChange) OnChange(this);
  }
  bool MouseHeld() const { return FMouseHeld; }

  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

  TMemoryGraphic FImage, FWork;
  TColor32 FEdgeColor = 0, FIconGlyph = 0, FIconBack = 0, FDropGlyph = 0, FDropBack = 0;
  TItemPickerParts FHover = 0;

 private:
  void layout();
  void hoverAt(int X, int Y, bool entering);
  template <class F>
  void forGroup(F f);
  TItemPickerType FType = ipIcon;
  bool FToolIcon = false, FAllowAllUp = false, FGrouped = false, FDown = false, FUpdateDown = false;
  int FGroupIndex = 0;
  TRect FIconRect{1, 1, 1, 1}, FDropRect{0, 1, 0, 1};
  bool FMargin = false, FPopup = false, FReadOnly = false, FMouseHeld = false;
};

// A picker with nothing added; its owner draws the icon.
class TItemButton : public TItemPicker {
  Q_OBJECT
 public:
  using TItemPicker::TItemPicker;
};

class TzVGlyphButton : public TItemPicker {
  Q_OBJECT
 public:
  explicit TzVGlyphButton(QWidget* parent = nullptr);
  TzVGlyphType GlyphType() const { return FGlyphType; }
  void SetGlyphType(TzVGlyphType t);
  const TMemoryGraphic* GlyphImage() const { return FGlyphImage; }
  // How the pop-up menu runs; replaced in tests so that nothing blocks.
  std::function<void(QMenu*, QPoint)> ShowMenu;

 protected:
  void UpdateColors() override;
  void PaintIcon() override;
  bool OpenPopup(int) override;
  void pressedLook();
  void blendCentred(const TMemoryGraphic* img);

 private:
  TzVGlyphType FGlyphType = zgPencil4;
  const TMemoryGraphic* FGlyphImage = nullptr;
};

class TzVImageButton : public TzVGlyphButton {
  Q_OBJECT
 public:
  explicit TzVImageButton(QWidget* parent = nullptr);
  void SetImage(const QImage& picture);
  const TMemoryGraphic& ImageNormal() const { return FImageNoraml; }
  const TMemoryGraphic& ImageActive() const { return FImageActive; }
  const TMemoryGraphic& ImageDisabled() const { return FImageDisabled; }
  const TMemoryGraphic* IconImage() const { return FIconImage; }

 protected:
  void UpdateColors() override;
  void PaintIcon() override;

 private:
  TMemoryGraphic FImageNoraml{0}, FImageActive{0}, FImageDisabled{0};
  const TMemoryGraphic* FIconImage = nullptr;
  bool FHasPicture = false;
};

}  // namespace zv
