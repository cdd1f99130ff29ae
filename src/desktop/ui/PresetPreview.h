// Small read-only previews of the preset being chosen: a colour, a gradient over a
// checkerboard, and a screen tone or pattern in grey; the base frames the picture and
// blends it over the checkerboard where the preview asks for one.
#pragma once
#include <QWidget>

#include <memory>

#include "brush/Gradient.h"
#include "brush/SampleStroke.h"
#include "brush/Stroke.h"
#include "brush/penObjects.h"
#include "brush/Stroke6.h"
#include "brush/modedef2.h"
#include "pixels/channel.h"
#include "brush/Pattern.h"
#include "ui/MemoryGraphic.h"
#include "ui/ShapeImage.h"

namespace zv {

class TPresetPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TPresetPreview(QWidget* parent = nullptr);
  const TMemoryGraphic& Image() const { return FImage; }
  const TMemoryGraphic& Work() const { return FWork; }
  void Refresh();

 protected:
  virtual void RenderPreview() { FWork.Clear(); }
  virtual void DrawImages();
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  TMemoryGraphic FImage, FWork;
  bool FUseCheckBoard = false;
  TColor32 FCheckColor1 = 0xFFFFFFFFu, FCheckColor2 = 0xFFCCCCCCu;
  TSize FCheckSize{4, 4};
};

class TPenNibPreview : public TPresetPreview {
  Q_OBJECT
 public:
  explicit TPenNibPreview(QWidget* parent = nullptr);
  const TShapeImageParam& ShapeImageParam() const { return FShapeImageParam; }
  // The record's image is borrowed: its owner keeps it alive while it is shown.
  void SetShapeImageParam(const TShapeImageParam& p);

 protected:
  void RenderPreview() override;

 private:
  TShapeImageParam FShapeImageParam{};
};

class TSwatchPreview : public TPresetPreview {
  Q_OBJECT
 public:
  using TPresetPreview::TPresetPreview;
  TColor32 Color() const { return FColor; }
  void SetColor(TColor32 c);

 protected:
  void RenderPreview() override;

 private:
  TColor32 FColor = 0xFFFFFFFFu;
};

class TGradientPreview : public TPresetPreview {
  Q_OBJECT
 public:
  explicit TGradientPreview(QWidget* parent = nullptr);
  void SetGradient(const CGradObj* g, const SGradAttr& attr);

 protected:
  void RenderPreview() override;

 private:
  TMTC FMTC;
  const CGradObj* FGradObj = nullptr;
  SGradAttr FGradAttr{};
};

class TTonePreview : public TPresetPreview {
  Q_OBJECT
 public:
  using TPresetPreview::TPresetPreview;
  void SetTone(CPat8* tone);

 protected:
  void RenderPreview() override;

 private:
  TMTC FMTC;
  CPat8* FToneObj = nullptr;
};

// The sample stroke of a brush, painted by the brush's own engine generation over a
// background that shows what the mode does (white, black under an eraser, a
// checkerboard under the effect modes, which paint as their generation's airbrush).
// The fourth, fifth and sixth generations paint a stroke; the oldest ones show their
// background.
class TBrushStrokePreview : public QWidget {
  Q_OBJECT
 public:
  explicit TBrushStrokePreview(QWidget* parent = nullptr);
  ~TBrushStrokePreview() override;
  uint32_t FrameColor = 0xFFA0A0A0u;
  const TMTC& PreviewImage() const { return FPreviewImage; }
  // The brush's settings; with AUpdatePreview the stroke is painted and framed.
  void SetPaintParam(const TPaintParam& AParam, bool AUpdatePreview, bool AUpdateShapeImage);
  void UpdatePreview();
  // The stroke's foreground colour.
  void SetColor(uint32_t AColor);
  // The tip size, margin and step of the sample stroke for a client height H.
  struct TSampleMetrics {
    float diameter;
    int margin, step;
  };
  static TSampleMetrics SixthMetrics(float diameter, float minimumDiameter, int H);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void paintSample();
  void paintBackground();
  void paintSixth();
  void paintOlder();
  void drawFrame();
  TMTC FPreviewImage;
  TChannel FAlphaImage;
  // The older generations' pen state (its colour and opacity) and nib, and the brush they
  // paint, kept from the last parameters.
  TStroke FStrokeManager3{2};
  CPenShapeObj FPenShape{CPenShapeObj::SUnnumbered{}};
  std::unique_ptr<TPaintParam> FOlderParam;
  // The sample paints as a window's first stroke does (the plain routines, colour onto
  // clear pixels), whatever a document last painted with.
  SPutContext FPut;
  std::unique_ptr<TStrokeManager> FStrokeManager6;
  TBrushParam FBrushParam{};
  TPaintMode FBrushType = pmPencil6;
  bool FSetParam = false;
  uint32_t FColor = 0xFF000000u;
  TPenRipmapRef FNibRipmapOwner;
  TStrokeManager::TRipmap FNibRipmap;
};

}  // namespace zv
