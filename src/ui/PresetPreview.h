// Small read-only previews of the preset being chosen: a colour, a gradient over a
// checkerboard, and a screen tone or pattern in grey; the base frames the picture and
// blends it over the checkerboard where the preview asks for one.
#pragma once
#include <QWidget>

#include "brush/Gradient.h"
#include "brush/Pattern.h"
#include "ui/MemoryGraphic.h"

namespace zv {

// One point of the sample stroke of the brush preview: one sine period across a W x H
// control from margin m, the pressure rising to the middle and falling after it.
struct TSampleStrokePoint {
  float x, y, pressure;
};
TSampleStrokePoint SampleStrokePoint(int x, int W, int H, int m);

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

}  // namespace zv
