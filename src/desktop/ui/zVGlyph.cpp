/*
 * Turns the embedded PNG masks into ready-to-draw 24x24 images and hands them out by type and
 * state. The first call of GlyphManager builds the one manager, which allocates the images and
 * lets SetGlyphs load each mask by name and paint it in the theme colours. Tool and paint modes
 * reach a glyph through two lookup tables, whose result then serves as the index for GetGlyphs.
 * The label keeps a plain pointer into the manager's images and fetches it again when its type or
 * enabled state changes.
 */
#include "ui/zVGlyph.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "pixels/TrueCnvsBmp.h"
#include "ui/ModCtrls.h"

// Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any namespace.
// This small wrapper at global scope lets the code inside zv call it.
static void initGlyphResources() {
  Q_INIT_RESOURCE(glyphs);
}

namespace zv {

namespace {
// Position is the one link between a name and its TzVGlyphType: entry 4, zVGlyphToolMagicEraser,
// belongs to zgSeedEraser although the words differ. A new glyph has to go to the same place in
// the enum and here, or the glyphs after it show the wrong pictures.
const char* const kGlyphNames[kGlyphCount] = {"zVGlyphToolPencil",
                                              "zVGlyphToolPencil4",
                                              "zVGlyphToolPencil3",
                                              "zVGlyphToolEraser",
                                              "zVGlyphToolMagicEraser",
                                              "zVGlyphToolEraser4",
                                              "zVGlyphToolEraser3",
                                              "zVGlyphToolWaterColor",
                                              "zVGlyphToolWaterColor4",
                                              "zVGlyphToolWaterColor3",
                                              "zVGlyphToolAirBrush",
                                              "zVGlyphToolAirBrush4",
                                              "zVGlyphToolAirBrush3",
                                              "zVGlyphToolBlur",
                                              "zVGlyphToolBlur3",
                                              "zVGlyphToolFingertip",
                                              "zVGlyphToolFingertip3",
                                              "zVGlyphToolSpread",
                                              "zVGlyphToolBurn",
                                              "zVGlyphToolBurn3",
                                              "zVGlyphToolDodge",
                                              "zVGlyphToolDodge3",
                                              "zVGlyphDrawLocus",
                                              "zVGlyphDrawLine",
                                              "zVGlyphDrawCurve",
                                              "zVGlyphDrawPolyline",
                                              "zVGlyphDrawRect",
                                              "zVGlyphDrawEllipse",
                                              "zVGlyphDrawPolygon",
                                              "zVGlyphFillRect",
                                              "zVGlyphFillEllipse",
                                              "zVGlyphFillPolygon",
                                              "zVGlyphFillLasso",
                                              "zVGlyphToolBucket",
                                              "zVGlyphGradient",
                                              "zVGlyphToolSelectRect",
                                              "zVGlyphToolSelectEllipse",
                                              "zVGlyphToolSelectPolygon",
                                              "zVGlyphToolSelectLasso",
                                              "zVGlyphToolMagicWand",
                                              "zVGlyphToolMoveLayer",
                                              "zVGlyphToolMoveLayerWithSelect",
                                              "zVGlyphToolType",
                                              "zVGlyphToolTypeSelect",
                                              "zVGlyphToolCrop",
                                              "zVGlyphToolEyedropper",
                                              "zVGlyphToolHand",
                                              "zVGlyphViewRotate",
                                              "zVGlyphToolZoom",
                                              "zVGlyphItemOpacity",
                                              "zVGlyphItemCreate",
                                              "zVGlyphItemDelete",
                                              "zVGlyphItemSave",
                                              "zVGlyphBrushAntiAlias",
                                              "zVGlyphBrushSpace",
                                              "zVGlyphBrushOpacityControl",
                                              "zVGlyphBrushSizeControl",
                                              "zVGlyphBrushSize",
                                              "zVGlyphBrushMinimumSize",
                                              "zVGlyphGradEffect",
                                              "zVGlyphGradEffectEnable",
                                              "zVGlyphGradEffectDisable",
                                              "zVGlyphToneEffect",
                                              "zVGlyphToneEffectEnable",
                                              "zVGlyphToneEffectDisable",
                                              "zVGlyphGradLinear",
                                              "zVGlyphGradRadial",
                                              "zVGlyphGradCircle",
                                              "zVGlyphGradReturn",
                                              "zVGlyphGradRepeat",
                                              "zVGlyphGradInfinity",
                                              "zVGlyphGradRemind",
                                              "zVGlyphViewZoomIn",
                                              "zVGlyphViewZoomOut",
                                              "zVGlyphGrid",
                                              "zVGlyphColorAreaAndSlider",
                                              "zVGlyphColorCircleAndArea",
                                              "zVGlyphColorCircleAndSlider",
                                              "zVGlyphColorSliders",
                                              "zVGlyphBrushFlat",
                                              "zVGlyphBrushAdd",
                                              "zVGlyphToneOffsetX",
                                              "zVGlyphToneOffsetY",
                                              "zVGlyphToneInvert",
                                              "zVGlyphLayerProtectAlpha",
                                              "zVGlyphLayerExtend",
                                              "zVGlyphLayerLayerset",
                                              "zVGlyphEventLock",
                                              "zVGlyphEventPlay",
                                              "zVGlyphEventPause",
                                              "zVGlyphEventStep",
                                              "zVGlyphEventStop",
                                              "zVGlyphEventLogMenu",
                                              "zVGlyphTransformDatum",
                                              "zVGlyphTransformScale",
                                              "zVGlyphTransformScaleFix",
                                              "zVGlyphTransformDistortion",
                                              "zVGlyphRulerEdit",
                                              "zVGlyphToolSelectBrush",
                                              "zVGlyphToolSelectEraser",
                                              "zVGlyphViewFlipHorizontal",
                                              "zVGlyphLayerClipping",
                                              "zVGlyphLayerMask",
                                              "zVGlyphToolPen",
                                              "zVGlyphLayerLock"};

// Indexed by the paint mode after masking. Several modes share a glyph: entries 18 to 21 and 22 to
// 25 hold the same four, and entries 0 and 5 are both zgBlur1, so a glyph can't be turned back
// into its mode.
const TzVGlyphType kPaintModeGlyphs[kPaintModeCount] = {
    zgBlur1,      zgPencil1, zgEraser1, zgWaterColor1, zgAirBrush1,   zgBlur1,     zgFingertip1,
    zgBurn1,      zgDodge1,  zgPencil4, zgEraser4,     zgWaterColor4, zgAirBrush4, zgBlur4,
    zgFingertip4, zgSpread4, zgBurn4,   zgDodge4,      zgPencil5,     zgEraser5,   zgWaterColor5,
    zgAirBrush5,  zgPencil5, zgEraser5, zgWaterColor5, zgAirBrush5};
// Indexed by the tool mode after masking, in the order of the modes and not of the glyph enum:
// entry 5 gives zgSeedEraser and entry 41 gives zgRuler, which stands near the end of the enum.
const TzVGlyphType kToolDetailGlyphs[kToolDetailCount] = {
    zgPencil5,       zgPencil5,       zgPencil4,
    zgPencil1,       zgEraser5,       zgSeedEraser,
    zgEraser5,       zgEraser4,       zgEraser1,
    zgWaterColor5,   zgWaterColor5,   zgWaterColor4,
    zgWaterColor1,   zgAirBrush5,     zgAirBrush5,
    zgAirBrush4,     zgAirBrush1,     zgBlur4,
    zgFingertip4,    zgSpread4,       zgBlur1,
    zgFingertip1,    zgBurn4,         zgDodge4,
    zgBurn1,         zgDodge1,        zgFillRectangle,
    zgFillEllipse,   zgFillPolygon,   zgFillLasso,
    zgSeedFill,      zgGradient,      zgSelectRectangle,
    zgSelectEllipse, zgSelectPolygon, zgSelectLasso,
    zgMagicWand,     zgMoveLayer,     zgMoveLayerWithSelection,
    zgFillText,      zgSelectText,    zgRuler,
    zgCrop,          zgSpuit,         zgGrabber,
    zgDegree,        zgZoom};
}  // namespace

const char* GlyphResourceName(TzVGlyphType t) {
  // The type is unsigned, so the upper bound is the one check needed. An unknown type gives an
  // empty string and not a null pointer.
  return t < kGlyphCount ? kGlyphNames[t] : "";
}

TzVGlyphType PaintModeToGlyphType(int mode) {
  // Keeping the low seven bits also removes the sign, so a negative mode can't index before the
  // table. Mode 129 becomes 1 and gives zgPencil1.
  mode &= 127;
  return mode < kPaintModeCount ? kPaintModeGlyphs[mode] : zgPencil5;
}
TzVGlyphType ToolModeToGlyphType(int mode) {
  mode &= 127;
  return mode < kToolDetailCount ? kToolDetailGlyphs[mode] : zgPencil5;
}

bool loadGlyphImage(const QByteArray& png, TMTC& out) {
  // The engine's own PNG reader, so glyphs decode exactly as the program's pictures do.
  return !png.isEmpty() && loadFromResource(out, png.constData(), size_t(png.size()), itPNG);
}

bool loadGlyphResource(const char* name, TMTC& out) {
  // The resources have to be registered before the open below can find anything under :/glyphs/.
  // Calling it here means no caller has to think of it.
  initGlyphResources();
  QFile f(QStringLiteral(":/glyphs/") + QString::fromLatin1(name));
  // Leaving before the decoder runs is what keeps the caller's image unchanged for a missing
  // resource. SetGlyphs builds its fallback on that.
  if (!f.open(QIODevice::ReadOnly)) return false;
  return loadGlyphImage(f.readAll(), out);
}

// The mask's green byte says how far a pixel goes from the light to the dark colour of a state,
// and its alpha byte is copied as it is. With G = 255 the weight is 0, with G = 51 it is 204 / 255
// = 0.8, and with G = 0 it is 1. Red and blue of the mask are not read.
void TzVGlyphManager::PaintGlyph(const TMTC& mask, TMemoryGraphic* normal, TMemoryGraphic* hot,
                                 TMemoryGraphic* disabled) {
  struct Pair {
    TMemoryGraphic* img;
    TColor32 light, dark;
  };
  // Each entry is the target image, then the colour for white mask pixels, then the colour for
  // black ones. The hot state uses the highlight pair with the text colour on the light side.
  const Pair pairs[3] = {{normal, ThemeWindow, ThemeWindowText},
                         {hot, ThemeHighlightText, ThemeHighlight},
                         {disabled, Theme3DFace, ThemeGrayText}};
  // The targets are 24x24, so a larger mask is cut at the right and bottom. A smaller one leaves
  // the remaining target pixels as they were.
  const int w = std::min(mask.m_dwWidth, 24), h = std::min(mask.m_dwHeight, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const sBGRA p = *mask.pixel(x, y);
      const float wgt = float(255 - p.G) / 255;
      for (const Pair& q : pairs) {
        // A caller that wants fewer than three states passes null for the others.
        if (!q.img) continue;
        // Alpha comes from the mask alone. The loop below blends just the three low bytes, so an
        // alpha byte in a theme colour has no influence on the glyph.
        TColor32 c = uint32_t(p.A) << 24;
        for (int k = 0; k < 3; ++k)
          c |= uint32_t(BlendLinear(uint8_t(q.light >> (8 * k)), uint8_t(q.dark >> (8 * k)), wgt)) << (8 * k);
        q.img->SetPixel(x, y, c);
      }
    }
}

TzVGlyphManager::TzVGlyphManager() {
  AppearanceManager();  // the theme colours come first
  // The images are allocated here once and SetGlyphs paints into them in place. Pointers given out
  // by GetGlyphs therefore stay good after a repaint, which the labels depend on.
  for (auto& g : FGlyphs) g = std::make_unique<TMemoryGraphic>(24, 24, 0);
  SetGlyphs();
}

void TzVGlyphManager::SetGlyphs() {
  // A missing mask leaves the previous one in the buffer, which then stands for it.
  TMTC mask(24, 24);
  // The loop runs downwards, so the mask that stands in for a missing one is that of the next
  // higher type: if glyph 10 has no resource, it is painted from the mask of glyph 11. Turning the
  // loop round would change which picture appears.
  for (int t = kGlyphCount - 1; t >= 0; --t) {
    loadGlyphResource(kGlyphNames[t], mask);
    // The three images of a glyph lie side by side as normal, hot, disabled, the layout that
    // GlyphImageIndex computes. Glyph 5 owns the images 15, 16 and 17.
    PaintGlyph(mask, FGlyphs[size_t(t * 3)].get(), FGlyphs[size_t(t * 3 + 1)].get(),
               FGlyphs[size_t(t * 3 + 2)].get());
  }
}

const TMemoryGraphic* TzVGlyphManager::GetGlyphs(int AIndex, int AState) const {
  // Both parts are masked to 0..127, so the index can't be negative but can reach 127 * 3 + 127 =
  // 508, past the 315 images. That is why the next line tests the upper end and returns null
  // there. A state has to be 0 to 2: state 3 of glyph 0 is index 3, the normal image of glyph 1.
  const int i = GlyphImageIndex(AIndex, AState);
  return i < int(FGlyphs.size()) ? FGlyphs[size_t(i)].get() : nullptr;
}

TzVGlyphManager& GlyphManager() {
  // Built on the first call and kept until the program ends, so image pointers may be held without
  // owning them.
  static TzVGlyphManager manager;
  return manager;
}

// ---- glyph label ---------------------------------------------------------------

TzVGlyphLabel::TzVGlyphLabel(QWidget* parent) : TScrubLabel(parent) {
  resize(24, 24);
  // SetGlyphType returns early for the type already held, so the image for the initial type has to
  // be fetched here.
  takeImage();
}

void TzVGlyphLabel::takeImage() {
  // The label does not own the image. It is null when the type lies outside the table, and
  // paintEvent then draws nothing.
  FImageRef = GlyphManager().GetGlyphs(FType, isEnabled() ? gsNone : gsDisabled);
}

void TzVGlyphLabel::SetGlyphType(TzVGlyphType t) {
  if (t == FType) return;
  FType = t;
  takeImage();
  update();
}

void TzVGlyphLabel::changeEvent(QEvent* e) {
  // Qt also sends this event when a parent is enabled or disabled, so the label follows its whole
  // panel without a call from outside.
  if (e->type() == QEvent::EnabledChange) {
    takeImage();
    update();
  }
  QWidget::changeEvent(e);
}

void TzVGlyphLabel::paintEvent(QPaintEvent*) {
  if (!FImageRef) return;
  QPainter p(this);
  // Centres the 24-pixel glyph: a label 30 wide draws it at x = 3. In a label smaller than the
  // glyph the offset turns negative and both sides are cut evenly.
  DrawGraphic(p, *FImageRef, (width() - 24) / 2, (height() - 24) / 2, true);
}

}  // namespace zv
