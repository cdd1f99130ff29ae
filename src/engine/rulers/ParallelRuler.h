// The parallel ruler: families of straight guide lines at one angle (plus 90 or
// plus 60 and 120 degrees), laid over the whole view a fixed number of screen
// pixels apart; a stroke snaps to the line through its own start.
#pragma once
#include <cstdint>
#include <vector>

#include "rulers/rulerMngr.h"

namespace zv {

class TTC;
class TMTC;

enum TParallelRulerSnapWay : uint8_t { proWay1 = 0, proWay2 = 1, proWay3 = 2 };
enum TParallelRulerSnapType : uint8_t { prsSnap1 = 0, prsSnap2 = 1, prsSnap3 = 2 };

struct SParallelData {
  float angle;
  uint32_t color;
  uint16_t space;
  TParallelRulerSnapWay snapWay;
};

constexpr uint16_t kParallelSpaceMin = 1, kParallelSpaceMax = 500;

class TParallelData : public TRulerData {
 public:
  explicit TParallelData(bool initialRuler = false);
  TParallelData(const TParallelData& obj);

  SParallelData FRulerData{};
  SParallelData FTmpRulerData{};
  TParallelRulerSnapType FSnapType = prsSnap1;

  void setAngle(float angle, bool isEditing) { rec(isEditing).angle = angle; }
  void setColor(uint32_t color, bool isEditing) { rec(isEditing).color = color; }
  void setSpace(int32_t space, bool isEditing) { rec(isEditing).space = uint16_t(space); }
  void setSnapWay(TParallelRulerSnapWay w, bool isEditing) { rec(isEditing).snapWay = w; }
  void prepareRot();
  void copyDataTmpToOrg();
  void copyData(const TParallelData& obj);

  void rotRuler(TPointF sp, TPointF ep, float viewRad, bool viewFlip, bool correct);
  void drawRuler(TMTC& dst, float viewRad, float viewScale, bool viewFlip, bool isEditing) const;

  bool canSnap(TToolDetail toolMode, TToolSubKind toolSubMode) const override;
  bool canSnapStart(const TPointF* sp, const TPointF* ep) const;
  void setSnapType(const TPointF* sp, const TPointF* ep);
  void snapPaint(const TPointF* pos1, TPointF* pos2) const;

  void FlipHorizontal(TPointF ACenterPos) override;
  void FlipVertical(TPointF ACenterPos) override;
  void Rot90(TPointF ACenterPos) override;
  void Rot180(TPointF ACenterPos) override;
  void Rot270(TPointF ACenterPos) override;
  std::unique_ptr<TRulerData> clone() const override { return std::make_unique<TParallelData>(*this); }

  // Type data of the document file: 14 bytes (older files: 10, without the snap way).
  std::vector<uint8_t> writeTypeData() const;
  // 0, or 9 for a short block. Spacing outside 1 .. 500 is brought into it.
  int32_t readTypeData(const uint8_t* p, size_t len);

 private:
  SParallelData& rec(bool editing) { return editing ? FTmpRulerData : FRulerData; }
};

}  // namespace zv
