// Colour picking: the picker tool (also called up by a held key) and the right-button
// picker of the painting, single-click, figure, ruler and text tools. The picked colour
// goes to the tool window, which owns the colours; the pen follows from there.
#include <cmath>

#include "docwindow/DrawWindow.h"

namespace zv {

namespace {

constexpr uint32_t kRGB = 0x00FFFFFFu;

uint32_t argbOf(sBGRA c) {
  return (uint32_t(c.A) << 24) | (uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B;
}

}  // namespace

bool TDrawWindow::canPickupColor(QPoint pos) const {
  if (!FPaper || FSavingToFile || FLoadingFromFile) return false;
  const TPoint p = FView.ViewPos2PaperPosI(TPoint{pos.x(), pos.y()}, 0);
  const sSize ps = FPaper->PaperSize();
  return p.x >= 0 && p.y >= 0 && p.x < ps.x && p.y < ps.y;
}

sBGRA TDrawWindow::pickUpColor(QPoint pos, TColorPickerSource ASource) {
  sBGRA none{0, 0, 0, 0};
  if (!canPickupColor(pos)) return none;
  const TPoint p = FView.ViewPos2PaperPosI(TPoint{pos.x(), pos.y()}, 0);
  if (ASource == CPS_ACTIVELAYER) {
    const CLayerData* ld = FPaper->getActiveLayerData();
    CBlockVMTC* img = ld ? ld->GetImage(0) : nullptr;
    if (!img) return none;
    float x = float(p.x), y = float(p.y);
    FPaper->PaperPosToLayerPos(FPaper->ActiveLayer(), x, y);
    return sBGRA::fromU32(img->getColor2(int32_t(std::floor(x)), int32_t(std::floor(y))));
  }
  if (getDoneMerge(0)) {
    if (const TTC* merged = FPaper->GetMergedImage(0)) return *merged->pixel(p.x, p.y);
  }
  // Level 0 is not merged yet: this one pixel is merged on its own, so the answer is
  // what the finished merge will show.
  if ((FEyedropperMergeImage.width() != 1 || FEyedropperMergeImage.height() != 1) &&
      !FEyedropperMergeImage.Resize(1, 1))
    return none;
  FPaper->MergeLayerEx(FEyedropperMergeImage, 0, TPoint{0, 0}, sBox{p.x, p.y, 1, 1}, nullptr, nullptr, true);
  return *FEyedropperMergeImage.pixel(0, 0);
}

void TDrawWindow::doColorPicker(QPoint pos, TColorPickerDst ADst, TColorPickerSource ASource) {
  if (isStrokingNow() || !canPickupColor(pos)) return;
  const sBGRA c = pickUpColor(pos, ASource);
  if (c.A == 0) return;  // a transparent pixel picks nothing
  const uint32_t argb = argbOf(c) | 0xFF000000u;
  if (!FToolWindow) return;
  if (ADst == CPD_BACKGROUND) {
    if ((argb & kRGB) != (FPen.BgCol() & kRGB)) FToolWindow->setBackgroundColor(argb);
  } else if ((argb & kRGB) != (FPen.DrawColor() & kRGB)) {
    FToolWindow->setForegroundColor(argb);
  }
}

// ---- the picker tool ------------------------------------------------------------------

// A pick starts: the control key picks from the active layer alone, and the tool window
// hears which colour is being picked before the first sample reaches it.
void TDrawWindow::startColorPick(Qt::KeyboardModifiers Shift, QPoint pos, TColorPickerDst dst) {
  FColorPickerSource = (Shift & Qt::ControlModifier) ? CPS_ACTIVELAYER : CPS_MERGEDIMAGE;
  FColorPickerDst = dst;
  if (FToolWindow) {
    if (FColorPickerDst == CPD_BACKGROUND)
      FToolWindow->StartPickupBackgroundColor();
    else
      FToolWindow->StartPickupForegroundColor();
  }
  doColorPicker(pos, FColorPickerDst, FColorPickerSource);
  FPicking = true;
}

void TDrawWindow::spuitDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos) return;
  startColorPick(Shift, *pos, hasState(stRBtn) ? CPD_BACKGROUND : CPD_FOREGROUND);
}

void TDrawWindow::spuitHold(Qt::KeyboardModifiers, const QPoint* pos) {
  if (pos && FPicking && colorPickupWhileDragging) doColorPicker(*pos, FColorPickerDst, FColorPickerSource);
}

void TDrawWindow::spuitUp(Qt::KeyboardModifiers, const QPoint*) {
  if (!FPicking) return;
  FPicking = false;
  if (!FToolWindow) return;
  if (FColorPickerDst == CPD_BACKGROUND)
    FToolWindow->EndPickupBackgroundColor();
  else
    FToolWindow->EndPickupForegroundColor();
}

// ---- the right-button picker ----------------------------------------------------------

void TDrawWindow::pickerRDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos || !useRBtnPicker || isFreeTransform()) return;
  startColorPick(Shift, *pos, (Shift & Qt::ShiftModifier) ? CPD_BACKGROUND : CPD_FOREGROUND);
}

void TDrawWindow::pickerRHold(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (useRBtnPicker && !isFreeTransform()) spuitHold(Shift, pos);
}

void TDrawWindow::pickerRUp(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (useRBtnPicker && !isFreeTransform()) spuitUp(Shift, pos);
}

}  // namespace zv
