// The glyphs of every tool, option and command button: 105 PNG masks painted once at
// start-up in the desktop's colours, three states each (normal, hot, disabled), and
// the glyph label, a glyph that turns horizontal drags into a value.
#pragma once
#include <QByteArray>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "brush/ToolModes.h"
#include "pixels/channel.h"
#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"
#include "ui/ScrubLabel.h"

namespace zv {

enum TzVGlyphType : uint8_t {
  zgPencil5,
  zgPencil4,
  zgPencil1,
  zgEraser5,
  zgSeedEraser,
  zgEraser4,
  zgEraser1,
  zgWaterColor5,
  zgWaterColor4,
  zgWaterColor1,
  zgAirBrush5,
  zgAirBrush4,
  zgAirBrush1,
  zgBlur4,
  zgBlur1,
  zgFingertip4,
  zgFingertip1,
  zgSpread4,
  zgBurn4,
  zgBurn1,
  zgDodge4,
  zgDodge1,
  zgDrawLocus,
  zgDrawLine,
  zgDrawCurve,
  zgDrawMultiLine,
  zgDrawRectangle,
  zgDrawEllipse,
  zgDrawPolygon,
  zgFillRectangle,
  zgFillEllipse,
  zgFillPolygon,
  zgFillLasso,
  zgSeedFill,
  zgGradient,
  zgSelectRectangle,
  zgSelectEllipse,
  zgSelectPolygon,
  zgSelectLasso,
  zgMagicWand,
  zgMoveLayer,
  zgMoveLayerWithSelection,
  zgFillText,
  zgSelectText,
  zgCrop,
  zgSpuit,
  zgGrabber,
  zgDegree,
  zgZoom,
  zgDensity,
  zgCreate,
  zgDelete,
  zgSave,
  zgAntiAlias,
  zgBrushSpace,
  zgPrsDensity,
  zgPrsRadius,
  zgNibRadius,
  zgNibMinRadius,
  zgGradNone,
  zgGradUse,
  zgGradUnUse,
  zgToneNone,
  zgToneUse,
  zgToneUnUse,
  zgGradLinear,
  zgGradRadial,
  zgGradCircular,
  zgGradReturn,
  zgGradRepeat,
  zgGradInfinity,
  zgGradRemind,
  zgZoomIn,
  zgZoomOut,
  zgDisplayGrid,
  zgColSampAreaS,
  zgColSampCircleA,
  zgColSampCircleS,
  zgColSampSlider,
  zgFlat,
  zgAdd,
  zgOffsetX,
  zgOffsetY,
  zgInvert,
  zgProtectAlpha,
  zgExtend,
  zgSet,
  zgEventLock,
  zgPlay,
  zgPause,
  zgStep,
  zgStop,
  zgMenu,
  zgOptDat,
  zgOptScale,
  zgOptScaleFix,
  zgOptDst,
  zgRuler,
  zgSelectBrush,
  zgSelectEraser,
  zgFlipHorizontal,
  zgLayerClipping,
  zgLayerMask,
  zgPen,
  zgLayerLock
};
constexpr int kGlyphCount = zgLayerLock + 1;  // 105

// The resource name of a glyph's mask.
const char* GlyphResourceName(TzVGlyphType t);
constexpr int GlyphImageIndex(int type, int state) {
  return (type & 127) * 3 + (state & 127);
}

// Decodes one embedded PNG into a 32-bit image (blue, green, red, alpha bytes, alpha
// not premultiplied). The one place picture resources are decoded: it goes through
// QImage until the engine's own PNG reader takes it over. False for bad data.
bool loadGlyphImage(const QByteArray& png, TMTC& out);
// The same by resource name (":/glyphs/<name>"); false when missing (image unchanged).
bool loadGlyphResource(const char* name, TMTC& out);

struct TGraphicGlyphSet {
  const TMemoryGraphic* states[3];
};

class TzVGlyphManager {
 public:
  TzVGlyphManager();
  const TMemoryGraphic* GetGlyphs(int AIndex, int AState) const;
  // Paints every glyph from its mask; also used to repaint from other masks in tests.
  void SetGlyphs();
  // The painting of one mask into the three states.
  static void PaintGlyph(const TMTC& mask, TMemoryGraphic* normal, TMemoryGraphic* hot,
                         TMemoryGraphic* disabled);

 private:
  std::array<std::unique_ptr<TMemoryGraphic>, kGlyphCount * 3> FGlyphs;
};
TzVGlyphManager& GlyphManager();

// 127 masks the value as the tables do; an index outside gives zgPencil5.
TzVGlyphType PaintModeToGlyphType(int mode);
TzVGlyphType ToolModeToGlyphType(int mode);

// A glyph that turns a horizontal drag into a value: 100 pixels change it by 1.
class TzVGlyphLabel : public TScrubLabel<TzVGlyphLabel> {
  Q_OBJECT
 public:
  explicit TzVGlyphLabel(QWidget* parent = nullptr);
  TzVGlyphType GlyphType() const { return FType; }
  void SetGlyphType(TzVGlyphType t);
  const TMemoryGraphic* Image() const { return FImageRef; }

 protected:
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void takeImage();
  TzVGlyphType FType = zgPencil4;
  const TMemoryGraphic* FImageRef = nullptr;
};

}  // namespace zv
