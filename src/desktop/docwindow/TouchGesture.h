// Touch gestures on a document window: one gesture is chosen per touch sequence (from a
// finger going down or up to the next) by fixed thresholds, then followed in steps: a
// one-finger or two-finger pan, a spread or pinch that zooms, a turn that rotates the
// view. No toolkit here: the window feeds the contact points in.
#pragma once
#include <cstdint>
#include <vector>

#include "pixels/exUtils.h"

namespace zv {

enum TGestureType : uint8_t { gtMoveParallelOnePoint, gtMoveParallelSeveralPoints, gtZoom, gtRotate, gtNone };

// What one update asks of the view.
struct SGestureStep {
  int32_t dx = 0, dy = 0;  // scroll by (view pixels)
  bool zoom = false;
  int32_t scale = 0;  // the new scale (36000 = 100 %)
  bool rotate = false;
  float rad = 0;  // the new view angle
};

class TGestureRecognizer {
 public:
  // The set of contacts changed (a finger went down or up): a new sequence starts.
  void begin(const std::vector<TPointF>& pts, int32_t viewScale, float viewRad);
  SGestureStep update(const std::vector<TPointF>& pts);
  void end() { FGestureType = gtNone; }
  TGestureType type() const { return FGestureType; }

 private:
  void panStep(float x, float y, SGestureStep& s);
  TGestureType FGestureType = gtNone;
  std::vector<TPointF> FStart;
  TPointF FStartCentre{0, 0}, FPrevGesturePos{0, 0};
  float FStartSpread = 0, FStartAngle = 0;
  float FGestureStartRad = 0, FPrevCumulRotation = 0, FPrevCumulScale = 1;
  int32_t FViewScaleAtBegin = 36000, FGestureStartScale = 36000;
  float FViewRadAtBegin = 0;
};

}  // namespace zv
