// Moves of the perspective handles: the editing copy is rebuilt from the stored
// copy on every step of a drag.
#include <cmath>

#include "rulers/Perspective.h"
#include "rulers/rulerDraw.h"

namespace zv {
// movePoint ends with this so that the lines drawPers reads follow the editing copy. Grid points
// are not part of this copy.
void TPerspectiveData::refreshViewLines() {
  copyLineData(FTmpEyeLevel, FViewEyeLevel);
  copyVanishings(FTmpVanishings, FViewVanishings);
}

// Reads stored positions and writes editing ones, so t must be the whole turn since the stored
// state, not the last step. Calls with 10 and then 15 degrees leave a turn of 15, not 25. The
// centre is the editing eye point.
void TPerspectiveData::turnAboutEye(float t) {
  const TPointF E = FTmpEyeLevel.movePoint.pos;
  auto turned = [&](TPointF p) {
    rotatePointF(p, E, t);
    return p;
  };
  for (size_t i = 0; i < FTmpVanishings.size() && i < FVanishingPoints.size(); ++i) {
    const SVanishingPoint& s = FVanishingPoints[i];
    SVanishingPoint& d = FTmpVanishings[i];
    d.vanishingPoint.pos = turned(s.vanishingPoint.pos);
    d.persLine1.movePoint.pos = turned(s.persLine1.movePoint.pos);
    d.persLine2.movePoint.pos = turned(s.persLine2.movePoint.pos);
    d.persLine1.angle = s.persLine1.angle + t;
    d.persLine2.angle = s.persLine2.angle + t;
  }
  const SPersGridData& s = FGridPoint;
  SPersGridData& d = FTmpGridPoint;
  d.floorPoint1.pos = turned(s.floorPoint1.pos);
  d.floorPoint2.pos = turned(s.floorPoint2.pos);
  d.floorPoint3.pos = turned(s.floorPoint3.pos);
  d.floorPoint4.pos = turned(s.floorPoint4.pos);
  d.heightPoint1.pos = turned(s.heightPoint1.pos);
  // In the other ruler types the second height handle keeps its current editing position.
  if (rulerType() == typeRulerPersTwo || rulerType() == typeRulerPersThree)
    d.heightPoint2.pos = turned(s.heightPoint2.pos);
  d.widthPoint.pos = turned(s.widthPoint.pos);
}

// The angle is absolute; the turn handed on is its wrapped difference from the stored angle. Other
// commands change nothing, and the view lines are not refreshed here.
void TPerspectiveData::rotEyeLevel(float angle, int32_t cmd) {
  if (cmd != pecEyeLevelReset && cmd != pecEyeLevelAngle) return;
  FTmpEyeLevel.angle = angle;
  turnAboutEye(wrappedAngle(angle - FEyeLevel.angle));
}

// The vanishing point slides to where the turned line meets its track; both
// guide handles stay and re-aim at it.
void TPerspectiveData::turnGuideLine(TPointF pos, int32_t idx, int32_t command) {
  // The index is used unchecked, so the caller must have tested it against FTmpVanishings, as
  // movePoint does.
  SVanishingPoint& v = FTmpVanishings[size_t(idx)];
  const bool first = command == pecLine1Rot1 || command == pecLine1Rot2;
  SPersLineData& turned = first ? v.persLine1 : v.persLine2;
  SPersLineData& other = first ? v.persLine2 : v.persLine1;
  const TPointF m = turned.movePoint.pos, n = other.movePoint.pos;
  TPointF W{};
  bool ok = false;
  if (idx == 2) {
    // The third vanishing point slides along the other guide line. That track starts from the
    // stored point, so it stays fixed while the editing point moves during the drag.
    ok = size_t(idx) < FVanishingPoints.size() &&
         lineIntersectionF(W, pos, m, FVanishingPoints[2].vanishingPoint.pos, n, kRulerLimit);
  } else {
    // The eye level as a line through the eye point along its angle.
    const TPointF e = FTmpEyeLevel.movePoint.pos;
    const TPointF e2{e.x + 10 * std::cos(FTmpEyeLevel.angle), e.y + 10 * std::sin(FTmpEyeLevel.angle)};
    // With the eye at (0, 100) and angle 0, dragging to (75, 150) with the guide handle at (50,
    // 200) puts the crossing at (100, 100).
    ok = lineIntersectionF(W, pos, m, e, e2, kRulerLimit);
  }
  // Without a usable crossing, as with parallel lines, the editing copy keeps its last valid
  // state.
  if (!ok) return;
  W = limitPos(W);
  v.vanishingPoint.pos = W;
  // Both angles are taken after limitPos, so they agree with the position that is really stored.
  turned.angle = angleOfPointsF(W, m);
  other.angle = angleOfPointsF(W, n);
  if (idx <= 1) {
    updateFloorByPersLine(idx, command);
    updateWidthPoint();
    limitTmpWidthPoint();
  }
  updateHeightPoints();
}

// The index matters just for guide line and vanishing point commands, where the test for a
// negative value comes before the cast to size_t. Every command except pecNone ends in a refresh
// of the view lines, even if its move was rejected.
void TPerspectiveData::movePoint(TPointF pos, int32_t idx, int32_t command) {
  if (command == pecNone) return;
  if (command == pecEyeMove) {
    // The shift is measured from the stored eye point, so repeated drag steps do not add up. From
    // (100, 100) to (130, 90) it is (30, -10), and a stored point (200, 300) lands on (230, 290).
    // Angles need no change because everything shifts alike.
    const TPointF d{pos.x - FEyeLevel.movePoint.pos.x, pos.y - FEyeLevel.movePoint.pos.y};
    auto moved = [&](TPointF p) { return TPointF{p.x + d.x, p.y + d.y}; };
    FTmpEyeLevel.movePoint.pos = pos;
    for (size_t i = 0; i < FVanishingPoints.size() && i < FTmpVanishings.size(); ++i) {
      const SVanishingPoint& s = FVanishingPoints[i];
      SVanishingPoint& t = FTmpVanishings[i];
      t.vanishingPoint.pos = moved(s.vanishingPoint.pos);
      t.persLine1.movePoint.pos = moved(s.persLine1.movePoint.pos);
      t.persLine2.movePoint.pos = moved(s.persLine2.movePoint.pos);
    }
    const SPersGridData& s = FGridPoint;
    SPersGridData& t = FTmpGridPoint;
    for (auto [src, dst] : {std::pair{&s.floorPoint1, &t.floorPoint1},
                            {&s.floorPoint2, &t.floorPoint2},
                            {&s.floorPoint3, &t.floorPoint3},
                            {&s.floorPoint4, &t.floorPoint4},
                            {&s.heightPoint1, &t.heightPoint1},
                            {&s.heightPoint2, &t.heightPoint2},
                            {&s.widthPoint, &t.widthPoint}})
      dst->pos = moved(src->pos);
  } else if (command == pecEyeRot1 || command == pecEyeRot2) {
    (command == pecEyeRot1 ? FTmpEyeLevel.rotPoint1 : FTmpEyeLevel.rotPoint2).pos = pos;
    // The second handle lies opposite the first, so half a turn is added to make both describe the
    // same eye level angle.
    float a = angleOfPointsF(FTmpEyeLevel.movePoint.pos, pos) + (command == pecEyeRot2 ? kRulerPi : 0.0f);
    normalizeAngle(a);
    FTmpEyeLevel.angle = a;
    turnAboutEye(a - FEyeLevel.angle);
  } else if ((command == pecLine1Move || command == pecLine2Move) && idx >= 0 &&
             size_t(idx) < FTmpVanishings.size()) {
    SVanishingPoint& v = FTmpVanishings[size_t(idx)];
    SPersLineData& l = command == pecLine1Move ? v.persLine1 : v.persLine2;
    l.movePoint.pos = pos;
    // The vanishing point stays put and the line is re-aimed from it through the dragged handle.
    l.angle = angleOfPointsF(v.vanishingPoint.pos, pos);
    // Just the first two vanishing points shape the floor. It is rebuilt before the height and
    // width handles, and the width handle is limited last.
    if (idx <= 1) {
      updateFloorByPersLine(idx, command);
      updateHeightPoints();
      updateWidthPoint();
      limitTmpWidthPoint();
    }
  } else if ((command == pecLine1Rot1 || command == pecLine1Rot2 || command == pecLine2Rot1 ||
              command == pecLine2Rot2) &&
             idx >= 0 && size_t(idx) < FTmpVanishings.size()) {
    turnGuideLine(pos, idx, command);
  } else if (command == pecVanishingPoint && idx >= 0 && size_t(idx) < FTmpVanishings.size()) {
    moveVanishingPoint(pos, idx);
  } else if (command == pecHeight1 || command == pecHeight2) {
    moveHeightPoint(pos, command);
  } else if (command == pecWidth) {
    moveWidthPoint(pos);
  } else if (command == pecHorizonLevel) {
    moveHorizonLevel(pos);
  } else if (command == pecGroundLevel) {
    moveGroundLevel(pos);
  } else if (command == pecEyeLevelReset) {
    initEyeLevelAngle();
  }
  refreshViewLines();
}

}  // namespace zv
