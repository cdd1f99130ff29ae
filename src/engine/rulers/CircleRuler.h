// The circle ruler: an ellipse with a centre, two radii and an angle; strokes
// follow the concentric ellipse of the same shape through their first point.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "rulers/rulerMngr.h"

namespace zv {

class TMTC;

// prepareEdit casts a handle's index plus one to this type, so the order and the values matter.
enum TCircleRulerEditCommand : uint8_t { cmdNone = 0, cmdCenter, cmdTop, cmdBottom, cmdRight, cmdLeft };

// One complete state of the ruler. The handle positions repeat what centre, radii and angle
// already say, so a change to one side must be carried to the other.
struct SCircleRulerData {
  sFSize radius;
  // In radians; the turns and flips expect it within -pi..pi and keep it there.
  float angle;
  SControlPoint ctrlCenter, ctrlTop, ctrlBottom, ctrlRight, ctrlLeft;
  uint32_t color;

  void Rot90(TPointF c);
  void Rot180(TPointF c);
  void Rot270(TPointF c);
  void FlipHorizontal(TPointF c);
  void FlipVertical(TPointF c);

  // Floats are compared exactly, so a record holding a NaN differs even from itself.
  friend bool operator==(const SCircleRulerData& a, const SCircleRulerData& b) {
    return a.radius.x == b.radius.x && a.radius.y == b.radius.y && a.angle == b.angle &&
           a.ctrlCenter == b.ctrlCenter && a.ctrlTop == b.ctrlTop && a.ctrlBottom == b.ctrlBottom &&
           a.ctrlRight == b.ctrlRight && a.ctrlLeft == b.ctrlLeft && a.color == b.color;
  }
};

using TArrayCircleRulerList = std::array<TPointF, 1025>;

// Strokes and saving use the committed copy, drags work on the edit copy, and the view copy
// supplies on-screen handle positions. Turns, flips, moves and resizes change the committed copy
// alone, so prepareEdit must run again before the next drag.
class TCircleRulerData : public TRulerData {
 public:
  TCircleRulerData(const sRect& r, bool initialRuler = false);
  // Leaves radii and handles at zero, so nothing snaps until readTypeData or copyData fills them.
  explicit TCircleRulerData(TRulerType t) : TRulerData(t) {}
  TCircleRulerData(const TCircleRulerData& obj);

  SCircleRulerData FRulerData{};
  SCircleRulerData FTmpRulerData{};
  // Only its handle positions are read, as view pixels; radii, angle and colour for drawing come
  // from the other two copies.
  SCircleRulerData FViewRulerData{};
  TArrayCircleRulerList FEllipsePoints{};
  TArrayCircleRulerList FSnapPoints{};
  // Radii of the ring the current stroke follows; zero means the stroke is not snapped.
  sFSize FSnapRadius{};
  uint16_t FSnapLastIndex = 0;
  TCircleRulerEditCommand FEditCommand = cmdNone;

  void copyData(const TCircleRulerData& ruler);
  void copyData(const SCircleRulerData& ruler);
  void prepareEdit();
  // Overwrites the committed record whole, so without a prior prepareEdit it would commit a stale
  // edit copy.
  void endEdit() { FRulerData = FTmpRulerData; }
  bool isInsideControlPoints(TPoint viewPos, float viewScale);
  void correctMoveVal(sFSize* moveVal, bool shift) const;
  void move(sFSize moveVal);
  void setAngle(float angle, bool useEditData);
  void setRadius(sFSize radius, bool useEditData);
  void setColor(uint32_t color, bool useEditData);
  void calcControlPoints();
  // Needs no ruler state, so the same code fills the outline in view pixels and the snap ring in
  // document coordinates.
  static void makeEllipsePoints(TArrayCircleRulerList& list, TPointF centre, float angle, sFSize radii);

  void drawRuler(TMTC& dst, float viewRad, float viewScale, bool viewFlip, bool editRuler, bool showCp);
  bool canSnap(TToolDetail toolMode, TToolSubKind toolSubMode) const override;
  // Snapping keeps the sample where it is while the ruler has no extent.
  bool snapUsable() const;
  void makeSnapPoints(const TPointF* cursorPos);
  float getSnapAngle(TPointF cursorPos) const;
  uint16_t getSnapIndex(TPointF cursorPos) const;
  TPointF getSnapPos(TPointF cursorPos) const;

  void changeSize(const sFSize& r) override;
  void movePos(TPoint m) override;
  void FlipHorizontal(TPointF c) override { FRulerData.FlipHorizontal(c); }
  void FlipVertical(TPointF c) override { FRulerData.FlipVertical(c); }
  void Rot90(TPointF c) override { FRulerData.Rot90(c); }
  void Rot180(TPointF c) override { FRulerData.Rot180(c); }
  void Rot270(TPointF c) override { FRulerData.Rot270(c); }
  // Goes through the copy constructor, so the clone starts without a snap ring.
  std::unique_ptr<TRulerData> clone() const override { return std::make_unique<TCircleRulerData>(*this); }

  std::vector<uint8_t> writeTypeData() const;
  int32_t readTypeData(const uint8_t* p, size_t len);
};

}  // namespace zv
