// One panel showing the toolkit's controls and shared images, used by the gallery
// program (to look at them under a display) and by the screenshot test.
#pragma once
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/Appearance.h"
#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/NumPopup.h"
#include "ui/TabStrip.h"
#include "ui/Trackbar.h"
#include "ui/zVGlyph.h"
#include "ui/zVUI.h"

namespace zvgallery {

// A fixed look whatever the desktop: the Fusion style and its own palette.
inline void UseFixedLook() {
  // Order matters here: the palette is read from whatever style is current, so the style has to be
  // set first. QApplication takes ownership of the created style.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(QApplication::style()->standardPalette());
  // A pixel size, unlike a point size, does not depend on the screen's resolution, so text keeps
  // its extent from one display to another.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(11);
  QApplication::setFont(f);
}

// Shows off-screen images, each composed over the face colour.
class ImageStrip : public QWidget {
 public:
  // The scale is applied to the painter, so the positions given to add() count in unscaled image
  // pixels: at scale 2 an item added at (14, 13) appears at (28, 26) in the widget.
  ImageStrip(QWidget* parent, int scale = 1) : QWidget(parent), m_scale(scale) {}
  // Only the pointer is kept, so the image must live at least as long as the strip is painted. A
  // null image may be added; painting skips it. No repaint is requested here, so add items before
  // the strip is shown.
  void add(const zv::TMemoryGraphic* img, int x, int y) { m_items.push_back({img, x, y}); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The fill is done before the scaling because rect() is already in widget pixels. The alpha is
    // forced to 255 so that the images are blended over an opaque ground.
    p.fillRect(rect(), zv::QColorOf(zv::WithAlpha(zv::Theme3DFace, 255)));
    p.scale(m_scale, m_scale);
    // Items are drawn in the order they were added, so a later one covers an earlier one where
    // they overlap.
    for (const Item& it : m_items)
      if (it.img) zv::DrawGraphic(p, *it.img, it.x, it.y, true);
  }

 private:
  struct Item {
    const zv::TMemoryGraphic* img;
    int x, y;
  };
  std::vector<Item> m_items;
  int m_scale;
};

// The panel and the models its controls are bound to.
struct Gallery {
  // Owns the controls, which are all created as its children. Some of them are handed the
  // addresses of the members below, so a Gallery has to stay where it was built.
  std::unique_ptr<QWidget> panel;
  zv::TNumMngr size, angle, opacity;
  // A member and not a local of the constructor, because the strip that shows it stores its
  // address and reads it at each repaint.
  zv::TMemoryGraphic fields{220, 60, 0};
  // Plain pointers to two children of the panel, which deletes them. The first is bound to size,
  // the second to opacity.
  zv::TNumLabelEditPopup* field = nullptr;
  zv::TNumLabelEditPopup* vfield = nullptr;

  Gallery() {
    using namespace zv;
    panel = std::make_unique<QWidget>();
    QWidget* w = panel.get();
    w->setFixedSize(760, 570);
    w->setWindowTitle(QStringLiteral("Zelvane controls"));
    w->setAutoFillBackground(true);

    // All glyphs in their normal look, a row of hot and disabled ones under them.
    auto* glyphs = new ImageStrip(w);
    // Fifteen columns and nine rows of 26 pixel cells. Rows 0 to 6 are left for the normal glyphs,
    // so the layout holds 105 of them before they would run into the hot row.
    glyphs->setGeometry(8, 8, 15 * 26, 9 * 26);
    // The index runs along the rows: glyph 17 goes to column 2 of row 1, at (52, 26).
    for (int t = 0; t < kGlyphCount; ++t)
      glyphs->add(GlyphManager().GetGlyphs(t, gsNone), (t % 15) * 26, (t / 15) * 26);
    // Just the first fifteen types get these two rows, at y = 184 and y = 210. The two extra
    // pixels set them off from the normal glyphs.
    for (int t = 0; t < 15; ++t) {
      glyphs->add(GlyphManager().GetGlyphs(t, gsActive), t * 26, 7 * 26 + 2);
      glyphs->add(GlyphManager().GetGlyphs(t, gsDisabled), t * 26, 8 * 26 + 2);
    }

    // The shared images of the appearance manager, at twice their size.
    auto* shared = new ImageStrip(w, 2);
    // At scale 2 the 400 by 312 widget offers 200 by 156 image pixels, and the positions below
    // must stay inside that.
    shared->setGeometry(8, 250, 400, 312);
    TAppearanceManager& am = AppearanceManager();
    // One column per arrow type and one row per state, at y = 0, 13 and 26. The casts rely on the
    // enumerators being numbered without gaps from 0.
    for (int d = 0; d <= apMinus; ++d)
      for (int s = 0; s < 3; ++s)
        shared->add(am.GetArrowImage(TArrowPosType(d), TGlyphState(s)), d * 14, s * 13);
    // The three sizes start at y = 42, 56 and 71; the comparison adds one pixel for the last. The
    // active look of the large size follows at 88.
    for (int k = 0; k <= gpRound; ++k) {
      for (int z = 0; z < 3; ++z)
        shared->add(am.GetGrabberImage(TGrabberPosType(k), TGrabberSize(z), gsNone), k * 18,
                    42 + z * 14 + (z == 2));
      shared->add(am.GetGrabberImage(TGrabberPosType(k), gsLarge, gsActive), k * 18, 88);
    }
    for (int i = 0; i < 8; ++i) shared->add(am.GetPosImage(i), i * 13, 106);
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < 3; ++s) {
        // Two values times three states share one line: c = 1, s = 2 gives slot 5, so the box is
        // at x = 65 and the eye at 80 + 75 = 155.
        shared->add(am.GetCheckBoxImage(c, TGlyphState(s)), (c * 3 + s) * 13, 120);
        shared->add(am.GetEyeImage(c, TGlyphState(s)), 80 + (c * 3 + s) * 15, 120);
      }
    shared->add(am.GetLinkImage(false), 0, 136);
    shared->add(am.GetLinkImage(true), 15, 136);
    shared->add(am.ActiveImage(), 30, 136);
    shared->add(am.ClippingImage(), 46, 138);
    for (int s = 0; s < 3; ++s) shared->add(am.GetMenuImage(s), 60 + s * 18, 136);
    shared->add(am.GetTabImage(tsDeactive), 120, 134);
    shared->add(am.GetTabImage(tsActive), 140, 134);
    // This must be a reference: the strip stores the addresses of two of its members, and a local
    // copy would be gone by the time of painting.
    const TSharedControlImages& sc = SharedControlImages();
    shared->add(&sc.GradientHandle, 162, 136);
    shared->add(&sc.GradientHandleSelected, 178, 136);

    // Colour fields.
    fields.SetColor(0);
    fields.Clear();
    fields.FillHueRectangle({0, 0, 100, 12}, 0, 1, 1, 1, adLeftRight, BlendReplace, BlendReplace, true);
    fields.FillSaturationValueRectangle({0, 14, 100, 60}, 2.1f, 1, adLeftRight, adBottomTop, BlendReplace,
                                        BlendReplace, true);
    fields.FillHueCircle(TPoint{104, 0}, 58, 0, 1, 1, 1, BlendReplace, BlendLinear, true);
    fields.DrawHueCircle(TPoint{164, 2}, 54, 8, 0, 1, 1, 1, BlendReplace, BlendLinear, true);
    auto* fv = new ImageStrip(w);
    // Two pixels more than the image each way, so a line of the face colour shows at its right and
    // bottom edges.
    fv->setGeometry(410, 8, 222, 62);
    fv->add(&fields, 0, 0);

    // Number controls bound to models.
    size.SetValues(35, 1, 500);
    angle.SetValues(0, -180, 180);
    angle.SetWraps(true, -180, 180);
    opacity.SetValues(80, 0, 100);
    auto* lbl = new QLabel(QStringLiteral("Size"), w);
    lbl->setGeometry(410, 80, 50, 20);
    auto* edit = new TNumEdit(w);
    edit->setGeometry(460, 80, 50, 20);
    // Four controls are bound to this one model, so they all present the same number, 35 at the
    // start.
    edit->SetAssociate(&size);
    auto* numLabel = new TNumLabel(w);
    numLabel->setGeometry(516, 82, 36, 16);
    numLabel->SetAssociate(&size);
    auto* labelEdit = new TNumLabelEdit(w);
    labelEdit->setGeometry(558, 82, 40, 16);
    labelEdit->SetAssociate(&size);
    field = new TNumLabelEditPopup(w);
    field->setGeometry(604, 80, 60, 20);
    field->SetAssociate(&size);
    vfield = new TNumLabelEditPopup(w);
    vfield->setGeometry(670, 80, 60, 20);
    vfield->Orientation = gtVertical;
    vfield->SetAssociate(&opacity);

    // Track bars.
    auto* h = new TGraphicTrackbar(w);
    h->setGeometry(410, 110, 150, 14);
    h->SetPosition(0.3f);
    h->SetCenterLine(true);
    auto* v = new TGraphicTrackbar(w);
    v->SetOrientation(gtVertical);
    v->setGeometry(570, 108, 14, 80);
    v->SetPosition(0.7f);
    auto* rot = new TGraphicTrackbar(w);
    rot->SetOrientation(gtClockWise);
    rot->setGeometry(592, 108, 32, 32);
    rot->SetPosition(0.125f);
    const TzVTrackbarType looks[3] = {Type1, Type2, Type3};
    const char* captions[3] = {"Size 35", "Density 80%", "Blend 50"};
    // Positions are 0.35, 0.55 and 0.75. The captions are fixed texts and do not follow them:
    // "Density 80%" stands on a bar at 0.55.
    for (int i = 0; i < 3; ++i) {
      auto* lb = new TLabeledGraphicTrackbar(w);
      lb->DrawType = looks[i];
      lb->setGeometry(410, 130 + i * 24, 150, 22);
      lb->SetCaption(QString::fromLatin1(captions[i]));
      lb->SetPosition(0.35f + 0.2f * float(i));
    }
    auto* iconBar = new TLabeledGraphicTrackbar(w);
    iconBar->setGeometry(410, 204, 150, 22);
    // Used twice: here for the bar and further down for the picture labels. A QImage built over
    // foreign memory does not own the pixels, and this buffer ends with the constructor, hence the
    // copy() in both places.
    TMTC icon;
    if (loadGlyphResource("Grabber_ZoomCancel_normal", icon))
      iconBar->SetIconImage(QImage(reinterpret_cast<const uchar*>(icon.pixel(0, 0)), icon.m_dwWidth,
                                   icon.m_dwHeight, icon.m_dwWidth * 4, QImage::Format_ARGB32)
                                .copy());
    iconBar->SetCaption(QStringLiteral("Zoom 150%"));
    iconBar->SetPosition(0.5f);

    // Tab strip, path label and menu button.
    auto* tabs = new TGraphicTabControl(w);
    tabs->setGeometry(410, 236, 300, 22);
    tabs->AddTab(QStringLiteral("Brush"));
    tabs->AddTab(QStringLiteral("Nib"));
    tabs->AddTab(QStringLiteral("Stroke"));
    tabs->SetActiveIndex(1);
    auto* path = new TPathLabel(w);
    path->setGeometry(410, 264, 200, 16);
    // Fifty characters are far more than 200 pixels can hold at the 11 pixel font, so this shows
    // how the label treats a path that is too long.
    path->SetPath(QStringLiteral("/home/painter/presets/brushes/watercolour-soft.pmt"));
    path->SetModified(true);
    auto* menu = new TDropDownMenu(w);
    menu->setGeometry(616, 266, 11, 11);

    // Progress bars and a picture label.
    auto* pb = new TGraphicProgressBar(w);
    pb->setGeometry(410, 288, 200, 18);
    pb->SetPositions(1, 3, 0);
    auto* pb2 = new TGraphicProgressBar(w);
    pb2->setGeometry(410, 310, 200, 18);
    pb2->SetTextType(gpbPosition);
    pb2->SetPositions(120, 200, 0);
    auto* pic = new TGraphicLabel(w);
    pic->setGeometry(616, 290, 20, 20);
    auto* picOff = new TGraphicLabel(w);
    picOff->setGeometry(640, 290, 20, 20);
    // Without a loaded icon there is no pixel to point at, so the two picture labels then stay
    // empty.
    if (icon.m_dwWidth > 0) {
      const QImage q = QImage(reinterpret_cast<const uchar*>(icon.pixel(0, 0)), icon.m_dwWidth,
                              icon.m_dwHeight, icon.m_dwWidth * 4, QImage::Format_ARGB32)
                           .copy();
      pic->SetImage(q);
      picOff->SetImage(q);
    }
    picOff->setEnabled(false);
    auto* gl = new TzVGlyphLabel(w);
    gl->setGeometry(666, 288, 24, 24);
    gl->SetGlyphType(zgNibRadius);
    auto* glOff = new TzVGlyphLabel(w);
    glOff->setGeometry(694, 288, 24, 24);
    glOff->SetGlyphType(zgDensity);
    glOff->setEnabled(false);
  }
};

}  // namespace zvgallery
