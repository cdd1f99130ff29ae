// The numbers of a document view: zoom in 1/36000 steps, rotation, mirror, and the
// fixed-point mapping (1/32768 pixel of the displayed pyramid level) between view
// pixels and paper pixels. The blitters walk a row with two additions per pixel from
// the steps kept here, so every change of zoom, level or angle recomputes them.
#pragma once
#include <cstdint>

#include "pixels/exUtils.h"
#include "pixels/roundEven.h"

namespace zv {

class TViewGeometry {
 public:
  static constexpr int32_t kMinScale = 1125;     // 3.125 %
  static constexpr int32_t kMaxScale = 1152000;  // 3200 %
  static constexpr int32_t kScale100 = 36000;
  static constexpr int32_t kZoomSteps = 23;
  static const int32_t kZoomTable[kZoomSteps];
  static constexpr int32_t kLevels = 5;

  int32_t FViewScale = kScale100;
  float FViewRad = 0, FViewDegree = 0, FViewSin = 0, FViewCos = 1;
  int32_t FShiftSin = 0, FShiftCos = 32768;
  TPoint FViewCenter{0, 0};
  bool FViewFlipHorizontal = false;
  sSize FViewportSize{0, 0};
  sSize FPaperSize{0, 0};  // level 0

  // ---- derived ----
  static int32_t imageIndexOf(int32_t scale);
  int32_t GetImageIndex() const { return imageIndexOf(FViewScale); }
  double GetZoomLevel() const { return double(FViewScale) / kScale100; }
  double GetZoomLevel(int32_t level) const { return double(FViewScale) / kScale100 * double(1 << level); }
  bool isSimpleScale() const;
  // The merged image of a level is the paper halved with the odd pixel kept.
  sSize levelSize(int32_t level) const;
  // One view pixel in 1/32768 units of the displayed level.
  int32_t viewPixelStep() const;
  void updateShifts();

  // ---- conversions (level: the pyramid level the paper position is in) ----
  TPointF ViewPos2PaperPos(TPoint v, int32_t level) const;
  TPointF ViewPos2PaperPos(TPointF v, int32_t level) const;
  TPoint ViewPos2PaperPosI(TPoint v, int32_t level) const;  // floors
  TPointF PaperPos2ViewPos(TPointF p, int32_t level) const;
  TPoint PaperPos2ViewPosI(TPointF p, int32_t level) const;  // floors the offset
  TPoint PaperPos2ViewPosI(TPoint p, int32_t level) const;
  sBox ViewBox2PaperBox(const sBox& view, int32_t level) const;
  sBox PaperBox2ViewBox(const sBox& paper, int32_t level) const;
  TPoint GetViewCenterPaperPos() const;

  // ---- view changes: the caller redraws ----
  bool CanZoomIn() const { return GetZoomLevel() < 32.0; }
  bool CanZoomOut() const { return GetZoomLevel() > 1.0 / 32.0; }
  bool ZoomIn(int32_t cx, int32_t cy);
  bool ZoomOut(int32_t cx, int32_t cy);
  void ZoomReset();
  void ChangeZoom(int32_t AScale);
  // The scale that fits the rotated paper into the viewport less margin on each
  // axis; never above 100 % unless zin. 0 for an empty paper.
  int32_t autoZoomScale(int32_t margin, bool zin) const;
  bool ZoomAuto(bool zin);
  bool CanZoomAuto() const;
  void SetViewDegree(float d);
  // The keyboard rotation: whole degrees added and wrapped into -180 .. 180.
  static float rotatedDegree(float current, int32_t AAngle);
  void MoveToCenter();
  void ShiftCenter(int32_t sx, int32_t sy);
  void clampViewCenter();
  void adjustViewCenter();
  // Clamp and align: what every zoom ends with.
  void settleCenter() {
    clampViewCenter();
    adjustViewCenter();
  }

 private:
  bool zoomStep(int32_t newScale, int32_t cx, int32_t cy);
};

}  // namespace zv
