// The second gallery panel: item lists, pickers, previews, the view controls and the
// small editors, each placed so that the screenshot test can grab it alone; and a
// floating tool window with two panes.
#pragma once
#include <QPainter>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "brush/Gradient.h"
#include "brush/Tone.h"
#include "ui/DockFloat.h"
#include "ui/GradientEdit.h"
#include "ui/ItemPicker.h"
#include "ui/NibControls.h"
#include "ui/PresetPreview.h"
#include "ui/ViewControls.h"
#include "ui/zVListView.h"

namespace zvgallery {

// A list of coloured swatches with names.
class SwatchList : public zv::TzVListView {
 public:
  // The count is initialised before the body runs, so it is already valid if one of the setup
  // calls asks for GetItemCount().
  SwatchList(QWidget* p, zv::TListViewType t, int n) : TzVListView(p), count(n) {
    FSupportTypes = 0x3FF;
    SetSupportCommand(zv::LvCmd(zv::lvcSelect) | zv::LvCmd(zv::lvcMove) | zv::LvCmd(zv::lvcDrag) |
                      zv::LvCmd(zv::lvcDrop));
    SetListType(t);
  }
  int GetItemCount() const override { return count; }
  std::u16string GetItemName(int i) const override {
    // Names repeat after twelve, so a longer list still gets valid text: item 13 is "Watercolour"
    // again. The index must not be negative.
    static const char16_t* names[] = {u"Pencil", u"Watercolour", u"Airbrush", u"Marker", u"Blender", u"Eraser",
                                      u"Ink pen", u"Chalk", u"Smudge", u"Crayon", u"Dodge", u"Burn"};
    return names[i % 12];
  }
  zv::TListViewItemTypes GetItemType(int) const override { return 0; }
  // The item's status is ignored, so a selected or hot item has the same swatch as any other; such
  // looks have to come from the list itself.
  void DrawPreviewIcon(zv::TMemoryGraphic& img, const zv::TRect& r, int i, zv::TListViewItemStatus) override {
    const uint8_t hue[12][3] = {{70, 70, 70},   {200, 120, 40}, {60, 160, 220}, {40, 180, 90},
                                {180, 60, 160}, {230, 230, 230}, {20, 20, 120}, {240, 200, 60},
                                {120, 90, 60},  {220, 70, 70},  {250, 250, 180}, {90, 40, 20}};
    const uint8_t* c = hue[i % 12];
    // The three components are passed in reverse, the b, g, r order that the document painting
    // below also uses: {200, 120, 40} becomes MakeColor32(40, 120, 200, 255).
    img.FillRectangle(r, zv::MakeColor32(c[2], c[1], c[0], 255), zv::BlendReplace, zv::BlendReplace);
  }
  int count;
};

// Shows the grabber the way the document window does: painted into another surface.
class GrabberHost : public QWidget {
 public:
  // The host takes its size from the control's own layout, so the panel can place it without
  // knowing any dimensions.
  GrabberHost(QWidget* p) : QWidget(p), grabber(new zv::TGrabberControl(this)) {
    resize(grabber->Layout().size.cx, grabber->Layout().size.cy);
    grabber->SetRotation(30);
    grabber->SetScale(2);
  }
  // The canvas behind the control, which draws itself over it.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 232, 224));
  }
  zv::TGrabberControl* grabber;
};

// The constructor builds and places everything; refresh() must follow once the controls have their
// final sizes, to fill in the pictures. A callback captures this and two previews are given member
// addresses, so the object must not be moved.
struct Gallery2 {
  std::unique_ptr<QWidget> panel;
  // The pointers do not own anything: the widgets are children of the panel. Names must be unique,
  // since a second control under the same name would replace the first.
  std::map<std::string, QWidget*> controls;  // what the screenshot test grabs
  std::unique_ptr<zv::TDockFloatManager> docks;
  zv::TDockFloatForm* floatForm = nullptr;
  // Painted once in the constructor, then read by the navigator's callback and by the magnifier in
  // refresh().
  zv::TMTC document;
  zv::CGradObj gradient{0x2040E0u, 0xF0C020u, u"warm"};
  zv::CPat8Tone tone;
  // Kept as a member because refresh() passes it to the stroke preview again.
  zv::TPaintParam brush{zv::pmPencil6};

  Gallery2() {
    using namespace zv;
    panel = std::make_unique<QWidget>();
    QWidget* w = panel.get();
    w->setFixedSize(760, 330);
    w->setWindowTitle(QStringLiteral("Zelvane controls 2"));
    w->setAutoFillBackground(true);
    // Places a control and registers it under its name in one step, so that nothing in the map is
    // left without a geometry.
    auto add = [&](const char* name, QWidget* c, int x, int y, int cw, int ch) {
      c->setGeometry(x, y, cw, ch);
      controls[name] = c;
    };

    // Item lists in three looks.
    auto* list = new SwatchList(w, lvListM, 8);
    add("list_rows", list, 8, 8, 180, 150);
    auto* icons = new SwatchList(w, lvIconM, 12);
    add("list_icons", icons, 196, 8, 148, 112);
    auto* strip = new SwatchList(w, lvDropMulti, 12);
    add("list_strip", strip, 196, 128, 148, 30);

    // Pickers and glyph buttons.
    const TzVGlyphType glyphs[4] = {zgPencil4, zgDensity, zgNibRadius, zgFlat};
    for (int i = 0; i < 4; ++i) {
      auto* b = new TzVGlyphButton(w);
      b->SetGlyphType(glyphs[i]);
      b->SetGroupIndex(1);
      // The buttons stand at x = 352, 378, 404 and 430, under the names glyph_button0 to
      // glyph_button3. The temporary name lives until the call returns, and the map keeps its own
      // copy.
      add(("glyph_button" + std::to_string(i)).c_str(), b, 352 + i * 26, 8, 24, 24);
      // Done after SetGroupIndex, because a picker in group 0 does not stay down. By now the first
      // button is in the group too, which matters as a single member does not count as grouped.
      if (i == 1) b->SetDown(true);
    }
    auto* dropBtn = new TzVGlyphButton(w);
    dropBtn->SetPickerType(ipIconDrop);
    dropBtn->SetGlyphType(zgDrawLine);
    add("glyph_drop", dropBtn, 458, 8, 34, 24);
    auto* off = new TzVGlyphButton(w);
    off->SetGlyphType(zgPencil4);
    off->setEnabled(false);
    add("glyph_disabled", off, 496, 8, 24, 24);
    auto* img = new TzVImageButton(w);
    QImage pic(16, 16, QImage::Format_ARGB32);
    // A QImage created from a size has undefined pixels, so it must be cleared before the disc is
    // drawn.
    pic.fill(Qt::transparent);
    {
      // The block ends the painter before the image is handed to the button; an image should not
      // be used elsewhere while a painter is active on it.
      QPainter pp(&pic);
      pp.setRenderHint(QPainter::Antialiasing);
      // Dark on transparent, since the button derives its other looks from darkness: grey 30 at
      // full alpha gives them an alpha of 225 in the middle of the disc.
      pp.setBrush(QColor(30, 30, 30));
      pp.setPen(Qt::NoPen);
      pp.drawEllipse(2, 2, 12, 12);
    }
    img->SetImage(pic);
    add("image_button", img, 524, 8, 24, 24);

    // Drop-down pickers.
    auto* air = new TAirMapDropDown(w);
    air->SetAirMap(pamCircle);
    add("airmap_drop", air, 352, 40, 40, 24);
    auto* sub = new TSubPaintDropDown(w);
    sub->SetSubPaintMode(spmDrawEllipse);
    add("subpaint_drop", sub, 398, 40, 40, 24);
    auto* blend = new TBlendModeDropDown(w);
    blend->SetBlendMode(bmMultiple);
    add("blend_drop", blend, 444, 40, 104, 22);

    // Previews.
    auto* sw = new TSwatchPreview(w);
    add("swatch_preview", sw, 352, 72, 40, 40);
    sw->SetColor(MakeColor32(60, 110, 200, 255));
    auto* gp = new TGradientPreview(w);
    add("gradient_preview", gp, 398, 72, 100, 40);
    SGradAttr ga;
    InitGradAttr(ga);
    gp->SetGradient(&gradient, ga);
    // Defaults first, then the few values that matter here; in the reverse order the defaults
    // would overwrite them. The tone is built before the preview is given its address.
    SToneAttr ta;
    InitToneAttr(ta);
    ta.dpi = 300;
    ta.line = 40;
    ta.percent = 25;
    ta.degree = 45;
    tone.build(&ta, nullptr, true, nullptr);
    auto* tp = new TTonePreview(w);
    add("tone_preview", tp, 504, 72, 44, 40);
    tp->SetTone(&tone);

    auto* np = new TPenNibPreview(w);
    add("nib_preview", np, 352, 118, 40, 40);
    TShapeImageParam tip;
    InitShapeImageParam(tip);
    tip.Radius = 14;
    tip.Aspect = 0.5f;
    tip.Rotation = 30;
    tip.MinRadius = 0.5f;
    np->SetShapeImageParam(tip);
    auto* bp = new TBrushStrokePreview(w);
    add("stroke_preview", bp, 398, 118, 150, 40);
    brush.FDiameter = 9;
    brush.FDensity = 1;
    bp->SetColor(MakeColor32(40, 60, 160, 255));
    bp->SetPaintParam(brush, true, true);

    // The gradient bar.
    auto* ge = new TGradientEdit(w);
    add("gradient_edit", ge, 8, 168, 336, 24);
    // A new bar has stops at 0 and 1, so this one becomes index 1 and the one at 0.7 index 2. An
    // added stop takes the gradient's colour at its place, so the second has to come after
    // SetColor to pick up the orange. Note that SetColor takes the index last and SetOpaque takes
    // it first.
    ge->AddStop(false, 0.35f);
    ge->SetColor(zv::PickerValueFromRGB(0.9f, 0.3f, 0.1f), 1);
    ge->AddStop(false, 0.7f);
    ge->SetOpaque(2, 0.4f);
    ge->SetSelectIndex(1);

    // Navigator and magnifier over a small painted document.
    document.Resize(240, 160);
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 240; ++x) {
        // The ranges fit a byte over the whole image: r runs from 120 to 199, g from 90 to 169 and
        // b from 200 down to 141.
        const uint8_t r = uint8_t(120 + x / 3), g = uint8_t(90 + y / 2), b = uint8_t(200 - x / 4);
        // A disc of radius 40 about (150, 70), the point refresh() gives to the magnifier. The
        // comparison is strict, so (190, 70), exactly 40 away, is outside.
        const bool disc = (x - 150) * (x - 150) + (y - 70) * (y - 70) < 40 * 40;
        *reinterpret_cast<uint32_t*>(document.pixel(x, y)) =
            disc ? MakeColor32(40, 60, 200, 255) : MakeColor32(b, g, r, 255);
      }
    auto* nav = new TPreviewControl(w);
    add("navigator", nav, 8, 200, 130, 104);
    nav->SetWindow(w);
    // Fills the requested size by picking the nearest lower document pixel. Multiplying before
    // dividing keeps the precision and the range: with iw = 120, x = 119 reads column 238, and as
    // x stays below iw the result stays below 240.
    nav->OnDrawImage = [this](TPreviewControl*, TMTC& out, int iw, int ih) {
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x)
          *reinterpret_cast<uint32_t*>(out.pixel(x, y)) = document.getColor(x * 240 / iw, y * 160 / ih);
    };
    // Must agree with the document's size, which the callback above also has written out. The
    // client size is smaller, so the view covers just part of the picture.
    nav->SetDisplaySize({240, 160});
    nav->SetClientSize({160, 100});
    nav->SetDisplayCenter({140, 80});
    nav->SetDisplayRotation(0.3f);
    auto* loupe = new TLoupeControl(w);
    add("magnifier", loupe, 146, 200, 80, 80);
    loupe->SetMagnification(3);
    auto* gh = new GrabberHost(w);
    add("grabber", gh, 560, 8, gh->width(), gh->height());

    // The small editors.
    auto* gamma = new TPressureGamma(w);
    add("pressure_gamma", gamma, 234, 200, 64, 64);
    gamma->SetGamma(0.6f);
    auto* nib = new TAspectRotation(w);
    // Set before the radius and the parameters, so that a redraw they might cause already finds
    // it.
    nib->OnDrawPreview = [](TAspectRotation* n) {
      // The cast comes before the division, so an odd size keeps its half pixel: a width of 51
      // gives 25.5, not 25.
      const TPointSingle c{float(n->Preview().Width()) / 2, float(n->Preview().Height()) / 2};
      n->Preview().GradientEllipse(c, TPointSingle{26, 13}, 0.5f, n->BodyHeavy, BlendLinear, BlendLinear);
    };
    add("nib", nib, 306, 200, 121, 120);
    nib->SetMaxRadius(100);
    nib->SetParams(20, 40, 50, 30, 0, 0, true);
    auto* airmap = new TAirMapControl(w);
    add("airmap", airmap, 434, 200, 98, 96);
    airmap->SetParams(pamCircle, 0.3f, 0.2f);

    // A floating tool window with two panes.
    docks = std::make_unique<TDockFloatManager>();
    floatForm = docks->AddForm();
    floatForm->setWindowTitle(QStringLiteral("Tools"));
    auto* v1 = new TCustomDockView;
    v1->SetCaption(QStringLiteral("Brush"));
    auto* v2 = new TCustomDockView;
    v2->SetCaption(QStringLiteral("Colour"));
    auto* v3 = new TCustomDockView;
    v3->SetCaption(QStringLiteral("Layers"));
    v3->setMinimumHeight(60);
    v3->resize(v3->width(), 60);
    // Three views make two panes: -1 opens a new pane and 0 joins the pane at that index. Brush
    // and Colour therefore share the first pane, which must exist before Colour is docked, and
    // Layers gets the second.
    floatForm->DockView(-1, v1);
    floatForm->DockView(0, v2);
    floatForm->DockView(-1, v3);
    // The height is calculated from what is docked, so this has to wait until all three views are
    // in.
    floatForm->resize(220, floatForm->CalcClientHeight());
    floatForm->AlignPanes(true);
  }

  // Pictures a control would show, once every control has its size.
  void refresh() {
    // These names must match those used in the constructor: looking up an unknown one in the map
    // would insert a null pointer, and the unchecked cast below would go on to use it. The indices
    // must lie below the lists' counts of 8, 12 and 12.
    const std::pair<const char*, int> selected[] = {{"list_rows", 2}, {"list_icons", 5}, {"list_strip", 3}};
    for (auto [name, index] : selected) static_cast<zv::TzVListView*>(controls[name])->SelectItem(index, true);
    // The tests are independent, not alternatives, so a control that matches two of the types gets
    // both calls. qobject_cast gives null for the others, which are passed over.
    for (auto& [name, c] : controls) {
      if (auto* l = qobject_cast<zv::TzVListView*>(c)) l->DrawItems(true);
      if (auto* n = qobject_cast<zv::TPreviewControl*>(c)) n->UpdatePreview(zv::psModifyImage | zv::psModifyBorder);
      if (auto* m = qobject_cast<zv::TLoupeControl*>(c)) m->DrawImages(document, 150, 70, 0.2f);
      if (auto* p = qobject_cast<zv::TPresetPreview*>(c)) p->Refresh();
      if (auto* s = qobject_cast<zv::TBrushStrokePreview*>(c)) s->SetPaintParam(brush, true, true);
    }
  }
};

}  // namespace zvgallery
