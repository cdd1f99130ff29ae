// The perspective ruler of one, two and three vanishing points: an eye level,
// the vanishing points with two guide lines each, a floor and two walls. It
// keeps three copies: stored (the document's), editing (a drag's working state)
// and view (view pixels, what is drawn and hit).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ShiftState.h"
#include "rulers/rulerMngr.h"

namespace zv {

class TMTC;

struct SPersLineData {
  SControlPoint movePoint, rotPoint1, rotPoint2;
  float angle;
  uint32_t color;
  bool visible;

  void Rot90(TPointF c);
  void Rot180(TPointF c);
  void Rot270(TPointF c);
  void FlipHorizontal(TPointF c);
  void FlipVertical(TPointF c);

  friend bool operator==(const SPersLineData&, const SPersLineData&) = default;
};

struct SVanishingPoint {
  SControlPoint vanishingPoint;
  SPersLineData persLine1, persLine2;
  bool isSnap;

  void Rot90(TPointF c);
  void Rot180(TPointF c);
  void Rot270(TPointF c);
  void FlipHorizontal(TPointF c);
  void FlipVertical(TPointF c);

  friend bool operator==(const SVanishingPoint&, const SVanishingPoint&) = default;
};

struct SPersGridData {
  SControlPoint floorPoint1, floorPoint2, floorPoint3, floorPoint4;
  SControlPoint heightPoint1, heightPoint2, widthPoint, horizonLevel, groundLevel;
  uint32_t floorColor, wall1Color, wall2Color;
  bool floorVisible, wall1Visible, wall2Visible;
  float screenDistance;

  void Rot90(TPointF c);
  void Rot180(TPointF c);
  void Rot270(TPointF c);
  void FlipHorizontal(TPointF c);
  void FlipVertical(TPointF c);

  friend bool operator==(const SPersGridData&, const SPersGridData&) = default;
};

using TArrayVanishingPoint = std::vector<SVanishingPoint>;

enum TPersSnapState : uint8_t { pssFloor = 1, pssWall1 = 2, pssWall2 = 4 };
using TPersSnapStateSet = uint8_t;

// What a drag or a setting does to the perspective ruler: the window finds it from the
// handle under the pointer, the document records it (the ruler events carry the number)
// and the ruler carries it out, so the numbers are fixed.
enum TPersEditCommand : int32_t {
  pecNone = 0,
  pecEyeMove = 1,  // the eye level's own handle
  pecEyeRot1 = 2,  // the eye level's turning handles
  pecEyeRot2 = 3,
  pecVanishingPoint = 4,
  pecLine1Move = 5,  // a vanishing point's first guide line: its handle and its turning ends
  pecLine1Rot1 = 6,
  pecLine1Rot2 = 7,
  pecLine2Move = 8,  // the second guide line
  pecLine2Rot1 = 9,
  pecLine2Rot2 = 10,
  pecFloor1 = 11,  // the floor's corners
  pecFloor2 = 12,
  pecFloor3 = 13,
  pecFloor4 = 14,
  pecHeight1 = 15,  // the walls' tops
  pecHeight2 = 16,
  pecWidth = 17,
  pecHorizonLevel = 18,
  pecGroundLevel = 19,
  pecEyeLevelReset = 20,  // a double click on a turning handle: the eye level back to level
  pecEyeLevelAngle = 21,  // the eye level turned to the angle the ruler's options give
  pecFloorCtrl1 = 22,     // the floor's corners dragged with Ctrl alone
  pecFloorCtrl2 = 23,
  pecFloorCtrl3 = 24,
  pecFloorCtrl4 = 25,
};

constexpr size_t kPersTypeDataSize = 248;
constexpr size_t kPersTypeDataOldSize = 214;

class TPerspectiveData : public TRulerData {
 public:
  explicit TPerspectiveData(bool initialRuler = false);
  TPerspectiveData(const TPerspectiveData& obj);

  SPersLineData FEyeLevel{};
  TArrayVanishingPoint FVanishingPoints;
  SPersGridData FGridPoint{};
  bool FIsSnapEyeHorizon = false, FIsSnapEyeVetical = false, FSnapBoxHoriozon = false,
       FSnapBoxVertical = false;
  TPersSnapStateSet FSnapState = 0;
  SPersLineData FTmpEyeLevel{};
  TArrayVanishingPoint FTmpVanishings;
  SPersGridData FTmpGridPoint{};
  bool FLockHeight = false;
  SPersLineData FViewEyeLevel{};
  TArrayVanishingPoint FViewVanishings;
  SPersGridData FViewGridPoint{};
  float FCanvasViewRad = 0, FCanvasViewScale = 0;
  bool FCanvasFlipHorizon = false;

  // ---- set-up and copies ----
  void initOnePointParam(const sRect& r);
  void initTwoPointParam(const sRect& r);
  void initThreePointParam(const sRect& r);
  void initViewData(bool isEditing);
  void setPaperToViewAngle(bool isEditing);
  void initTmpViewData(int32_t rulerType);
  void prepareMovePoint();
  void completeMovePoint();
  void copyAll(const TPerspectiveData& src);
  void setVanishingLength(int32_t len);
  bool getDiagonalPoint(TPointF& pt, bool isEditing) const;
  // Whole-record copies between the stored, editing and view copies.
  static void copyLineData(const SPersLineData& src, SPersLineData& dst) { dst = src; }
  static void copyVanishings(const TArrayVanishingPoint& src, TArrayVanishingPoint& dst) {
    if (dst.size() != src.size()) dst.resize(src.size());
    std::copy(src.begin(), src.end(), dst.begin());
  }

  // ---- settings ----
  void setEyeLevelColor(uint32_t col);
  void setWall1Visible(bool vis);

  // ---- whole-document transforms ----
  void FlipHorizontal(TPointF c) override;
  void FlipVertical(TPointF c) override;
  void Rot90(TPointF c) override;
  void Rot180(TPointF c) override;
  void Rot270(TPointF c) override;
  std::unique_ptr<TRulerData> clone() const override { return std::make_unique<TPerspectiveData>(*this); }
  void changeSize(const sFSize& r) override;
  void movePos(TPoint m) override;

  // ---- stroke snapping ----
  bool canSnap(TToolDetail toolMode, TToolSubKind toolSubMode) const override;
  static bool canSnapStart(TPointF pos1, TPointF pos2);
  void setSnapMode(bool floor, bool wall1, bool wall2);
  void setSnapPaint(TPointF pos1, TPointF pos2);
  void snapPaint(TPointF pos1, TPointF& pos2) const;

  // ---- box snapping ----
  bool checkCanSnapBox(float sa, float ea, bool& horizon, bool& vertical) const;
  static bool isFloorAngles(float a, float b);
  void setSnapBox(TPointF pos1, TPointF pos2);
  void snapBox(TPointF pos1, TPointF pos2, TPointF& p1, TPointF& p2, TPointF& p3, TPointF& p4) const;

  // ---- handles ----
  bool isFloorBelowEyeLevel(bool isEditing) const;
  void calcRelativeControlPoint();
  bool isInsideControlPoints(TPoint pos);
  void setActiveStatusAll(bool status);
  void getEditCommand(int32_t& idx, int32_t& command, uint32_t shift) const;

  // ---- handle corrections and moves ----
  // Keeps each coordinate inside the range of the intersection bound (NaN goes to the top).
  static TPointF limitPos(TPointF p);
  TPointF getCorrectpos(sFSize moveVal, int32_t idx, int32_t command, TShiftState shift) const;
  void getCorrectposFLoor(TPointF* floor1, TPointF* floor2, TPointF* floor3, TPointF* floor4, sFSize moveVal,
                          int32_t command, TShiftState shift);
  void limitFloorPoint(TPointF& pos, int32_t command) const;
  void correctFloorPoints(TPointF pos, int32_t command);
  static bool isFloorCommand(int32_t command) {
    return (command >= pecFloor1 && command <= pecFloor4) ||
           (command >= pecFloorCtrl1 && command <= pecFloorCtrl4);
  }
  // True for the moves of one handle built here; the floor commands leave the ruler.
  static bool isMoveCommandSupported(int32_t command) {
    return (command >= pecEyeMove && command <= pecLine2Rot2) ||
           (command >= pecHeight1 && command <= pecEyeLevelReset);
  }
  // Dependent updates of the editing copy after a guide line or a wall top moved.
  void updateFloorByPersLine(int32_t idx, int32_t command);
  void updateWidthPoint();
  void updateHeightPoints();
  void updateHeightPointsThreePoint();
  void moveHeightPoint(TPointF pos, int32_t command);
  void updateFloorByVanishing(int32_t idx);
  bool isValidFloor(bool isEditing) const;
  void limitWidthPoint(TPointF& pos) const;
  void limitTmpWidthPoint() { limitWidthPoint(FTmpGridPoint.widthPoint.pos); }
  void moveWidthPoint(TPointF pos) { FTmpGridPoint.widthPoint.pos = pos; }
  void moveHorizonLevel(TPointF pos);
  void movePointFloor(TPointF floor1, TPointF floor2, TPointF floor3, TPointF floor4, int32_t command);
  void moveFloorOnePoint(int32_t command);
  void moveFloorTwoPoint(int32_t command);
  void moveGroundLevel(TPointF pos);
  void movePoint(TPointF pos, int32_t idx, int32_t command);
  void rotEyeLevel(float angle, int32_t cmd);
  void initEyeLevelAngle() { rotEyeLevel(0, pecEyeLevelReset); }

  // ---- drawing ----
  // The on-screen perpendicular to the eye level, as the grid uses it.
  TPointF viewUp() const;
  // Guides of the view copy into dst; handles while showHandles.
  void drawPers(TMTC& dst, float viewRad, float viewScale, bool viewFlip, bool showHandles);

  // ---- type data of the document file ----
  std::vector<uint8_t> writeTypeData() const;
  // 0; 9 for a short block; 71 for a type outside 1 .. 3.
  int32_t readTypeData(int32_t rulerType, const uint8_t* p, size_t len);

  int32_t vanishingCount() const;

 private:
  void initCommon(const sRect& r, TRulerType kind, TPointF eye, const TPointF* vps, const float (*angles)[2],
                  const float* dists, int32_t n);
  void initFloorPoints(int32_t h);
  void initWidthPoint();
  float onScreen(float t) const;
  // The floor grid and wall of vanishing point a (0 or 1), view copy.
  void drawFloorGrid(TMTC& dst, size_t a);
  float getWallSpacing(size_t a, const std::vector<TPointF>& base) const;
  void turnAboutEye(float t);
  void turnGuideLine(TPointF pos, int32_t idx, int32_t command);
  void moveVanishingPoint(TPointF pos, int32_t idx);
  void reaim(SPersLineData& l, TPointF V, TPointF q);
  void refreshViewLines();
  // The corrections of the handle drags.
  TPointF modifierRule(TPointF base, sFSize moveVal, int32_t command, TShiftState shift) const;
  TPointF limitGuideLine(TPointF c, int32_t idx, int32_t command) const;
  TPointF limitPersLineMovePos(TPointF c, int32_t idx, int32_t command) const;
  TPointF limitPersLineRotPos(TPointF c, int32_t idx, int32_t command) const;
  TPointF limitHeight(TPointF c, int32_t command, bool locked) const;
  TPointF projectWidth(TPointF c) const;
  // getCorrectpos for one kind of handle.
  TPointF correctVanishingPoint(sFSize moveVal, int32_t idx, int32_t command, TShiftState shift) const;
  TPointF correctGuideLine(sFSize moveVal, int32_t idx, int32_t command, TShiftState shift) const;
  TPointF correctHeight(sFSize moveVal, int32_t command, bool locked) const;
  TPointF correctLevel(sFSize moveVal, int32_t command) const;
};

}  // namespace zv
