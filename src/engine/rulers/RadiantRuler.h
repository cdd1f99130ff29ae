// The radiant ruler: rays from one centre a fixed number of degrees apart;
// a stroke snaps to the line through the centre and its own start.
#pragma once
#include <cstdint>
#include <vector>

#include "rulers/rulerMngr.h"

namespace zv {

class TMTC;

struct SRadiantData {
  TPointF pos;
  uint32_t color;
  uint16_t space;
};

constexpr uint16_t kRadiantSpaceMin = 1, kRadiantSpaceMax = 180;

class TRadiantData : public TRulerData {
 public:
  TRadiantData(const sRect& r, bool initialRuler = false);
  // The loaders' empty ruler, filled later with copyData.
  explicit TRadiantData(TRulerType t) : TRulerData(t) {}
  TRadiantData(const TRadiantData& obj);

  SRadiantData FRulerData{};
  SRadiantData FTmpRulerData{};

  void prepareMove();
  void move(TPointF pos) { FTmpRulerData.pos = pos; }
  void setRulerPos(TPointF pos) { FRulerData.pos = pos; }
  void setColor(uint32_t color, bool isEditing) { (isEditing ? FTmpRulerData : FRulerData).color = color; }
  void setSpace(uint16_t space, bool isEditing) { (isEditing ? FTmpRulerData : FRulerData).space = space; }
  void copyData(const TRadiantData& obj);
  void copyData(const SRadiantData& data);

  void drawRuler(TMTC& dst, TPointF pos, float viewRad, float viewScale, bool viewFlip, bool isEditing) const;
  bool canSnap(TToolDetail toolMode, TToolSubKind toolSubMode) const override;
  void snapPaint(const TPointF* pos1, TPointF* pos2) const;

  void FlipHorizontal(TPointF c) override { FRulerData.pos = rulerFlipH(FRulerData.pos, c); }
  void FlipVertical(TPointF c) override { FRulerData.pos = rulerFlipV(FRulerData.pos, c); }
  void Rot90(TPointF c) override { FRulerData.pos = rulerRot90(FRulerData.pos, c); }
  void Rot180(TPointF c) override { FRulerData.pos = rulerRot180(FRulerData.pos, c); }
  void Rot270(TPointF c) override { FRulerData.pos = rulerRot270(FRulerData.pos, c); }
  std::unique_ptr<TRulerData> clone() const override { return std::make_unique<TRadiantData>(*this); }
  void changeSize(const sFSize& r) override;
  void movePos(TPoint m) override;

  std::vector<uint8_t> writeTypeData() const;
  // 0, or 9 for a short block. A spacing outside 1 .. 180 is brought into it.
  int32_t readTypeData(const uint8_t* p, size_t len);
};

}  // namespace zv
