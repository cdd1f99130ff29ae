/*
 * Draws the preset previews in two steps and keeps the result for painting. A setter stores its
 * source and calls Refresh, which has the subclass's RenderPreview fill FWork, then DrawImages put
 * the frame and FWork together in FImage; paintEvent only shows FImage. Resizing both pictures
 * leads back into Refresh, so the stored sources are read again long after the setter returned.
 */
#include "ui/PresetPreview.h"

#include <QPainter>
#include <cmath>

#include "ui/Appearance.h"

namespace zv {

// Pressure climbs from 0 at x = m to 1 at W / 2. The extra - 1 in the right divisor makes the fall
// start at full pressure: with W = 100 and m = 10, x = 50 gives 40 / 40 and x = 51 gives 39 / 39.
TSampleStrokePoint SampleStrokePoint(int x, int W, int H, int m) {
  const float span = float(W - 2 * m);
  const float y = float(H / 2) - float(H / 8) * std::sin(2 * 3.14159265f * float(x - m) / span);
  float p;
  if (x <= W / 2)
    p = std::pow(std::max(0.0f, float(x - m) / float(W / 2 - m)), 0.85f);
  else
    p = std::pow(std::max(0.0f, float(W - m - x) / float(W - m - W / 2 - 1)), 0.85f);
  return {float(x), y, std::min(p, 1.0f)};
}

TPresetPreview::TPresetPreview(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  setAttribute(Qt::WA_TransparentForMouseEvents);  // read-only: no standard mouse events
  FImage.SetColor(Theme3DFace);
  FWork.SetColor(ThemeWindow);
  resize(48, 48);
}

void TPresetPreview::resizeEvent(QResizeEvent*) {
  if (FImage.Width() == width() && FImage.Height() == height()) return;
  FImage.SetSize(width(), height());
  // Two pixels on each side stay free for the frame, so a 48 x 48 widget has a 44 x 44 work
  // picture.
  FWork.SetSize(std::max(width() - 4, 1), std::max(height() - 4, 1));
  Refresh();
}

void TPresetPreview::Refresh() {
  // Qt holds back the resize event of a hidden widget, so a setter may run while the pictures
  // still have their old size. The event pointer is null here, so resizeEvent must not read it.
  if (width() != FImage.Width() || height() != FImage.Height()) return resizeEvent(nullptr);
  if (!FImage.Prepared() || !FWork.Prepared()) return;
  RenderPreview();
  DrawImages();
}

void TPresetPreview::DrawImages() {
  const int W = FImage.Width(), H = FImage.Height();
  FImage.DrawRectangle({0, 0, W, H}, 1, WithAlpha(Theme3DShadow, 255), BlendReplace, BlendReplace);
  FImage.DrawRectangle({1, 1, W - 1, H - 1}, 1, WithAlpha(ThemeWindow, 255), BlendReplace, BlendReplace);
  const TRect in{2, 2, W - 2, H - 2};
  if (FUseCheckBoard) {
    // The board is laid afresh before each blend; otherwise the previous preview would show
    // through translucent parts.
    FImage.FillCheckBoard(in, FCheckSize, FCheckColor2, FCheckColor1, BlendReplace, BlendReplace);
    FImage.BlendImage(2, 2, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendLinear, BlendKeep);
  } else {
    FImage.BlendImage(2, 2, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendReplace, BlendReplace);
  }
  update();
}

void TPresetPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

void TSwatchPreview::SetColor(TColor32 c) {
  FColor = WithAlpha(c, 255);
  Refresh();
}
void TSwatchPreview::RenderPreview() {
  FWork.SetColor(FColor);
  FWork.Clear();
}

TGradientPreview::TGradientPreview(QWidget* parent) : TPresetPreview(parent) {
  FUseCheckBoard = true;
  InitGradAttr(FGradAttr);
}

// Only the pointer g is kept: the gradient must outlive its use here, as a later resize reads it
// again. Attributes not copied below keep their InitGradAttr values.
void TGradientPreview::SetGradient(const CGradObj* g, const SGradAttr& attr) {
  FGradObj = g;
  FGradAttr.enbAttr = attr.enbAttr;
  FGradAttr.gradType = attr.gradType;
  FGradAttr.gradMap = attr.gradMap;
  FGradAttr.gradRep = attr.gradRep;
  FGradAttr.gradRepCnt = attr.gradRepCnt;
  Refresh();
}

void TGradientPreview::RenderPreview() {
  FMTC.Resize(FWork.Width(), FWork.Height());
  FMTC.fillAll(0);
  if (FGradObj) {
    // The attributes go into a local copy, so the caller's gradient stays unchanged.
    CGradObj shown(*FGradObj);
    shown.copyGradAttr(FGradAttr);
    DrawGradientPreview(FMTC, shown);
  }
  FWork.Copy(0, 0, FMTC.width(), FMTC.height(), reinterpret_cast<const TColor32*>(FMTC.pixel(0, 0)), 0, 0,
             FMTC.width(), FMTC.height());
}

// The tone is borrowed and read at each refresh; null gives a white preview.
void TTonePreview::SetTone(CPat8* tone) {
  FToneObj = tone;
  Refresh();
}

void TTonePreview::RenderPreview() {
  const int w = FWork.Width(), h = FWork.Height();
  FMTC.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Ink shows dark: the grey is 255 minus the ink (the tone's own value already
      // carries its negative flag).
      const uint8_t g = FToneObj ? uint8_t(255 - FToneObj->getValue(x, y, 0)) : 255;
      *reinterpret_cast<uint32_t*>(FMTC.pixel(x, y)) = MakeColor32(g, g, g, 255);
    }
  FWork.Copy(0, 0, w, h, reinterpret_cast<const TColor32*>(FMTC.pixel(0, 0)), 0, 0, w, h);
}

}  // namespace zv
