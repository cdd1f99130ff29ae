/*
 * Keeps the geometry of a one, two or three point perspective ruler, finds the handle under the
 * pointer and bends strokes onto the ruler's directions. The geometry lives in three copies: the
 * stored one, a temporary one for a running drag, and a view one for drawing and hit tests. Set-up
 * and reading fill the stored copy first and derive the others from it. A drag runs from the hit
 * test through prepareMovePoint and getEditCommand to completeMovePoint. A stroke first needs
 * setSnapPaint to choose one direction, which snapPaint then applies to each sample.
 */
#include "rulers/Perspective.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rulers/rulerDraw.h"

namespace zv {
namespace {

// e - pi taken in extended precision before it is wrapped: with a level eye (e = 0) the
// single-precision difference lies just below -pi and would wrap round to +pi, turning a
// stroke that leaves to the left onto the wrong guide.
float wrappedMinusPi(float e) {
  constexpr long double kPiL = 3.141592653589793238462643383279502884L;
  long double a = static_cast<long double>(e) - kPiL;
  // One shift is enough for e from -2pi to 4pi. With e = 0 the value equals -kPiL exactly, so
  // neither branch runs and the result is about -3.1415927; e = -1 gives -4.14 and becomes 2.14.
  if (a > kPiL)
    a -= 2 * kPiL;
  else if (a < -kPiL)
    a += 2 * kPiL;
  return static_cast<float>(a);
}

// A negative len gives the point on the opposite side, which is how the second rotation handle of
// a line is placed.
TPointF dirFrom(TPointF p, float t, float len) {
  return {p.x + len * std::cos(t), p.y + len * std::sin(t)};
}

// Changes the three handle positions and leaves the angle alone, so a caller that turns or mirrors
// the line must change the angle itself.
template <class Map>
void mapLine(SPersLineData& l, Map&& m) {
  m(l.movePoint.pos);
  m(l.rotPoint1.pos);
  m(l.rotPoint2.pos);
}

// Visits the nine grid positions; colours, visibility flags and screenDistance stay as they are.
template <class Map>
void mapGrid(SPersGridData& g, Map&& m) {
  for (SControlPoint* cp : {&g.floorPoint1, &g.floorPoint2, &g.floorPoint3, &g.floorPoint4, &g.heightPoint1,
                            &g.heightPoint2, &g.widthPoint, &g.horizonLevel, &g.groundLevel})
    m(cp->pos);
}

// Mirrors a direction left to right and stays within -pi .. pi without a wrap: pi/3 becomes 2pi/3,
// and -pi/3 becomes -2pi/3. Zero takes the second branch and gives -pi.
float flipHAngle(float a) {
  return a > 0 ? kRulerPi - a : -kRulerPi - a;
}

// One shift by the limit (not twice it), compared at four decimals.
void foldAngle(float& a, float limit) {
  // Both values are cut to whole ten-thousandths, so float noise at the limit causes no shift:
  // 3.14159 and 3.1415927 both give 31415. An angle of 3.2 gives 32000 and is shifted to about
  // 0.058.
  const int64_t A = int64_t(double(limit) * 10000), B = int64_t(double(a) * 10000);
  if (B > A)
    a -= limit;
  else if (int64_t(-double(limit) * 10000) > B)
    a += limit;
}

}  // namespace

// ---- record operations ----

void SPersLineData::Rot90(TPointF c) {
  // The angle is kept apart from the points, so each turn must change both by the same amount. The
  // wrap keeps repeated turns from letting the angle grow.
  angle = wrappedAngle(angle + kRulerPi / 2);
  mapLine(*this, [&](TPointF& p) { p = rulerRot90(p, c); });
}
void SPersLineData::Rot180(TPointF c) {
  angle = wrappedAngle(angle + kRulerPi);
  mapLine(*this, [&](TPointF& p) { p = rulerRot180(p, c); });
}
void SPersLineData::Rot270(TPointF c) {
  angle = wrappedAngle(angle - kRulerPi / 2);
  mapLine(*this, [&](TPointF& p) { p = rulerRot270(p, c); });
}
void SPersLineData::FlipHorizontal(TPointF c) {
  angle = flipHAngle(angle);
  mapLine(*this, [&](TPointF& p) { p = rulerFlipH(p, c); });
}
void SPersLineData::FlipVertical(TPointF c) {
  angle = -angle;
  mapLine(*this, [&](TPointF& p) { p = rulerFlipV(p, c); });
}

// Builds one transform for a vanishing point and one for the grid. FN must be the point function
// that matches NAME, because the two guide lines run their own NAME to change their angles as
// well; the grid has points alone.
#define ZV_VP_OP(NAME, FN)                             \
  void SVanishingPoint::NAME(TPointF c) {              \
    vanishingPoint.pos = FN(vanishingPoint.pos, c);    \
    persLine1.NAME(c);                                 \
    persLine2.NAME(c);                                 \
  }                                                    \
  void SPersGridData::NAME(TPointF c) {                \
    mapGrid(*this, [&](TPointF& p) { p = FN(p, c); }); \
  }
ZV_VP_OP(Rot90, rulerRot90)
ZV_VP_OP(Rot180, rulerRot180)
ZV_VP_OP(Rot270, rulerRot270)
ZV_VP_OP(FlipHorizontal, rulerFlipH)
ZV_VP_OP(FlipVertical, rulerFlipV)
#undef ZV_VP_OP

// ---- construction and set-up ----

TPerspectiveData::TPerspectiveData(bool initialRuler) : TRulerData(typeRulerUnknown, initialRuler) {}

// The base class copies its own part first, then copyAll takes over the three geometry copies.
TPerspectiveData::TPerspectiveData(const TPerspectiveData& obj) : TRulerData(obj) {
  copyAll(obj);
}

// The count follows from the ruler type and not from the array length. An unknown type gives 0, so
// saving, scaling and moving then touch no vanishing point.
int32_t TPerspectiveData::vanishingCount() const {
  switch (rulerType()) {
    case typeRulerPersOne:
      return 1;
    case typeRulerPersTwo:
      return 2;
    case typeRulerPersThree:
      return 3;
    default:
      return 0;
  }
}

// Common set-up for the three kinds; vps, angles and dists must each hold n entries. The steps
// build on each other: the type steers the floor and width calculations, the floor needs the
// guides, the height and width handles need the floor, and the other copies are taken last.
void TPerspectiveData::initCommon(const sRect& r, TRulerType kind, TPointF eye, const TPointF* vps,
                                  const float (*angles)[2], const float* dists, int32_t n) {
  setRulerType(kind);
  FEyeLevel = {};
  FEyeLevel.movePoint.pos = FEyeLevel.rotPoint1.pos = FEyeLevel.rotPoint2.pos = eye;
  FEyeLevel.color = 0xFF000000u;
  FEyeLevel.visible = true;
  FViewEyeLevel.color = 0xFF000000u;
  FVanishingPoints.assign(size_t(n), SVanishingPoint{});
  for (int32_t i = 0; i < n; ++i) {
    SVanishingPoint& v = FVanishingPoints[size_t(i)];
    v.vanishingPoint.pos = vps[i];
    SPersLineData* lines[2] = {&v.persLine1, &v.persLine2};
    for (int k = 0; k < 2; ++k) {
      SPersLineData& l = *lines[k];
      // The handle starts level with the vanishing point at distance dists[i] and is turned about
      // it by the guide's angle, so the line from the vanishing point through the handle is the
      // guide itself.
      TPointF m{vps[i].x + dists[i], vps[i].y};
      rotatePointF(m, vps[i], angles[i][k]);
      // The rotation handles have no place of their own yet; in the view copy they are spread out
      // along the line later.
      l.movePoint.pos = l.rotPoint1.pos = l.rotPoint2.pos = m;
      l.angle = angles[i][k];
      l.color = 0xFF000000u;
      l.visible = true;
    }
  }
  // The difference is taken in 64 bits, since the subtraction of two far apart 32-bit edges could
  // overflow.
  const int64_t h = int64_t(r.y1) - r.y0;
  SPersGridData& g = FGridPoint;
  g = {};
  g.floorColor = 0xFF67C764u;
  g.wall1Color = 0xFFFCA23Cu;
  g.wall2Color = 0xFF75ADD1u;
  g.floorVisible = g.wall1Visible = g.wall2Visible = true;
  initFloorPoints(int32_t(h));
  const TPointF f1 = g.floorPoint1.pos;
  g.heightPoint1.pos = {f1.x, f1.y - float(h) / 3};
  g.heightPoint2.pos = g.heightPoint1.pos;
  // A provisional spot. With two or three vanishing points initWidthPoint keeps this height and
  // slides the handle sideways; with one, the spot remains only if no crossing is found.
  g.widthPoint.pos = {f1.x, f1.y - float(h) / 5};
  initWidthPoint();
  // Half the signed height from the first floor point up to the eye, negative while the floor lies
  // below it: eye at 90 and floor at 810 give -360.
  g.screenDistance = (eye.y - f1.y) / 2;
  FTmpEyeLevel = FEyeLevel;
  FTmpVanishings = FVanishingPoints;
  FTmpGridPoint = FGridPoint;
  // Only the length of the view array is set here. The call below fills in angles, colours and
  // visibility, but no view positions.
  FViewVanishings.resize(size_t(n));
  initViewData(false);
}

namespace {
// Guide directions in radians: 105 * pi / 180 = 1.8325957. 75 and 105, 60 and 120, and 15 and 165
// each add up to 180 degrees, so the guides start as mirror images.
constexpr float k60 = 1.0471976f, k15 = 0.2617994f, k120 = 2.0943952f, k165 = 2.8797932f, k105 = 1.8325957f,
                k75 = 1.3089969f;
}

// For a 1000 x 800 area at the origin the eye handle lies at (600, 80) and the vanishing point at
// (500, 80), with both guide handles 100 away from it. The eye handle is set aside so that it does
// not cover the vanishing point.
void TPerspectiveData::initOnePointParam(const sRect& r) {
  const int64_t w = int64_t(r.x1) - r.x0, h = int64_t(r.y1) - r.y0;
  const TPointF eye{float(r.x0) + float(3 * w) / 5, float(r.y0) + float(h) / 10};
  const TPointF vp[1] = {{float(r.x0) + float(w) / 2, float(r.y0) + float(h) / 10}};
  const float ang[1][2] = {{k105, k75}};
  const float d[1] = {float(w) / 10};
  initCommon(r, typeRulerPersOne, eye, vp, ang, d, 1);
}

// Both vanishing points share the height of the eye handle, so a level eye line passes through
// them. A 1000 x 800 area puts them at (200, 400) and (800, 400), with guide handles 200 away.
void TPerspectiveData::initTwoPointParam(const sRect& r) {
  const int64_t w = int64_t(r.x1) - r.x0, h = int64_t(r.y1) - r.y0;
  const TPointF eye{float(r.x0) + float(w) / 2, float(r.y0) + float(h) / 2};
  const TPointF vp[2] = {{float(r.x0) + float(w) / 5, eye.y}, {float(r.x0) + float(4 * w) / 5, eye.y}};
  const float ang[2][2] = {{k60, k15}, {k120, k165}};
  const float d[2] = {float(w) / 5, float(w) / 5};
  initCommon(r, typeRulerPersTwo, eye, vp, ang, d, 2);
}

// The first two vanishing points are those of the two point ruler. The third sits above the
// middle, a tenth of the height from the top, and takes no part in the floor.
void TPerspectiveData::initThreePointParam(const sRect& r) {
  const int64_t w = int64_t(r.x1) - r.x0, h = int64_t(r.y1) - r.y0;
  const TPointF eye{float(r.x0) + float(w) / 2, float(r.y0) + float(h) / 2};
  const TPointF vp[3] = {{float(r.x0) + float(w) / 5, eye.y},
                         {float(r.x0) + float(4 * w) / 5, eye.y},
                         {float(r.x0) + float(w) / 2, float(r.y0) + float(h) / 10}};
  const float ang[3][2] = {{k60, k15}, {k120, k165}, {k105, k75}};
  const float d[3] = {float(w) / 5, float(w) / 5, float(w) / 10};
  initCommon(r, typeRulerPersThree, eye, vp, ang, d, 3);
}

// Finds the four floor corners as crossings of guide lines, so the type, the eye handle and the
// guides must already be set.
void TPerspectiveData::initFloorPoints(int32_t h) {
  SPersGridData& g = FGridPoint;
  auto guide = [&](size_t i, int k) {
    const SVanishingPoint& v = FVanishingPoints[i];
    return std::pair{v.vanishingPoint.pos, (k == 1 ? v.persLine1 : v.persLine2).movePoint.pos};
  };
  // Writes out only when the lines cross. The calls are chained with &&, so the first failure ends
  // the chain and the remaining corners keep their values.
  auto cross = [&](TPointF& out, std::pair<TPointF, TPointF> a, std::pair<TPointF, TPointF> b) {
    TPointF t{};
    if (!lineIntersectionF(t, a.first, a.second, b.first, b.second, kRulerLimit)) return false;
    out = t;
    return true;
  };
  if (rulerType() == typeRulerPersOne) {
    const TPointF e = FEyeLevel.movePoint.pos;
    const TPointF n0{e.x, e.y + float(4 * int64_t(h)) / 5}, f0{e.x, e.y + float(h) / 5};
    const std::pair near{n0, TPointF{n0.x + 10, n0.y}}, far{f0, TPointF{f0.x + 10, f0.y}};
    cross(g.floorPoint1.pos, near, guide(0, 1)) && cross(g.floorPoint2.pos, near, guide(0, 2)) &&
        cross(g.floorPoint3.pos, far, guide(0, 1)) && cross(g.floorPoint4.pos, far, guide(0, 2));
    return;
  }
  if (FVanishingPoints.size() < 2) return;
  // The corner order matters elsewhere: corners 1 and 2 share the first guide of the second
  // vanishing point, corners 1 and 3 the first guide of the first one.
  cross(g.floorPoint1.pos, guide(0, 1), guide(1, 1)) && cross(g.floorPoint2.pos, guide(0, 2), guide(1, 1)) &&
      cross(g.floorPoint3.pos, guide(0, 1), guide(1, 2)) &&
      cross(g.floorPoint4.pos, guide(0, 2), guide(1, 2));
}

// Needs the floor corners, and moves the width handle only when a crossing is found.
void TPerspectiveData::initWidthPoint() {
  SPersGridData& g = FGridPoint;
  const TPointF f1 = g.floorPoint1.pos, prov = g.widthPoint.pos;
  TPointF out{};
  if (rulerType() == typeRulerPersOne) {
    // The handle goes on the line from the vanishing point to the middle of the near edge, a fifth
    // of the way up the floor's height. Edges at 720 and 240 give t = 96, so it lands at y = 624.
    const TPointF m{(f1.x + g.floorPoint2.pos.x) / 2, f1.y};
    const float t = (f1.y - g.floorPoint3.pos.y) / 5;
    const TPointF b{f1.x, f1.y - t};
    if (lineIntersectionF(out, FVanishingPoints[0].vanishingPoint.pos, m, b, {b.x + 10, b.y}, kRulerLimit))
      g.widthPoint.pos = out;
    return;
  }
  if (FVanishingPoints.size() < 2) return;
  const TPointF v0 = FVanishingPoints[0].vanishingPoint.pos, v1 = FVanishingPoints[1].vanishingPoint.pos;
  // The midpoint also stands in when the diagonal point is undefined (a zero distance).
  TPointF gpt{(v0.x + v1.x) / 2, v0.y};
  if (!getDiagonalPoint(gpt, false)) gpt = {(v0.x + v1.x) / 2, v0.y};
  if (f1 == gpt) gpt.y += 10 * std::cos(-FTmpEyeLevel.angle);
  if (lineIntersectionF(out, f1, gpt, prov, {prov.x + 10, prov.y}, kRulerLimit)) g.widthPoint.pos = out;
}

// Finds the point on the eye line where the diagonals of a square floor tile meet, and leaves pt
// alone if it cannot. pt must hold a usable value beforehand, because the result can be true
// without pt being written.
bool TPerspectiveData::getDiagonalPoint(TPointF& pt, bool isEditing) const {
  const TArrayVanishingPoint& vs = isEditing ? FTmpVanishings : FVanishingPoints;
  const SPersGridData& g = isEditing ? FTmpGridPoint : FGridPoint;
  if (vs.size() < 2) return false;
  const TPointF v0 = vs[0].vanishingPoint.pos, v1 = vs[1].vanishingPoint.pos, f1 = g.floorPoint1.pos;
  const float s = FEyeLevel.angle, c = (isEditing ? FTmpEyeLevel : FEyeLevel).angle;
  TPointF P{};
  // P is the foot of floor point 1 on the line through both vanishing points, reached at a right
  // angle to the eye level; with s = 0 the direction is (0, 1), straight down.
  if (!lineIntersectionF(P, f1, {f1.x + std::sin(-s), f1.y + std::cos(-s)}, v0, v1, kRulerLimit)) return false;
  const float d1 = dist(P, v0), d2 = dist(v1, P);
  // A zero distance would break the division below, so the caller's value stays and still counts
  // as a success.
  if (d1 == 0 || d2 == 0) return true;
  // The bisector of the right angle between the two sight lines meets the eye line at this
  // distance from v0. Distances 100 and 400 give 500 / (2 + 1) = 166.7, and equal distances give
  // the midpoint. The point is laid out level first and then turned about v0 by the eye angle.
  TPointF q{v0.x + (d1 + d2) / (std::sqrt(d2 / d1) + 1), v0.y};
  if (c != 0) rotatePointF(q, v0, c);
  pt = q;
  return true;
}

// ---- copies ----

void TPerspectiveData::initViewData(bool isEditing) {
  // Carries over angles, colours and visibility only. Positions and active flags of the view copy
  // are left alone, so a caller must not expect the handles to move.
  const SPersLineData& e = isEditing ? FTmpEyeLevel : FEyeLevel;
  const TArrayVanishingPoint& vs = isEditing ? FTmpVanishings : FVanishingPoints;
  const SPersGridData& g = isEditing ? FTmpGridPoint : FGridPoint;
  FViewEyeLevel.angle = e.angle;
  FViewEyeLevel.color = e.color;
  FViewEyeLevel.visible = e.visible;
  // The view array grows but does not shrink here. The loop also stops at the end of the source
  // array, which can be shorter than the stored one.
  if (FViewVanishings.size() < FVanishingPoints.size()) FViewVanishings.resize(FVanishingPoints.size());
  for (size_t i = 0; i < FVanishingPoints.size() && i < vs.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      const SPersLineData& s = k ? vs[i].persLine2 : vs[i].persLine1;
      SPersLineData& d = k ? FViewVanishings[i].persLine2 : FViewVanishings[i].persLine1;
      d.angle = s.angle;
      d.color = s.color;
      d.visible = s.visible;
    }
  }
  SPersGridData& v = FViewGridPoint;
  v.floorColor = g.floorColor;
  v.wall1Color = g.wall1Color;
  v.wall2Color = g.wall2Color;
  v.floorVisible = g.floorVisible;
  v.wall1Visible = g.wall1Visible;
  v.wall2Visible = g.wall2Visible;
}

// The angle part of initViewData, without colours, flags or resizing. The view angles stay in
// document terms; onScreen adds the canvas turn and mirroring when they are used.
void TPerspectiveData::setPaperToViewAngle(bool isEditing) {
  const SPersLineData& e = isEditing ? FTmpEyeLevel : FEyeLevel;
  const TArrayVanishingPoint& vs = isEditing ? FTmpVanishings : FVanishingPoints;
  FViewEyeLevel.angle = e.angle;
  for (size_t i = 0; i < vs.size() && i < FViewVanishings.size(); ++i) {
    FViewVanishings[i].persLine1.angle = vs[i].persLine1.angle;
    FViewVanishings[i].persLine2.angle = vs[i].persLine2.angle;
  }
}

void TPerspectiveData::initTmpViewData(int32_t type) {
  FTmpEyeLevel = FEyeLevel;
  FTmpVanishings = FVanishingPoints;
  FTmpGridPoint = FGridPoint;
  // type doubles as the number of vanishing points. This is the step that can shorten the view
  // array; other values leave its length to initViewData.
  if (type >= 1 && type <= 3) FViewVanishings.resize(size_t(type));
  initViewData(false);
}

// Starts a drag from the stored state. The active flags come along too, so the hit test must run
// before this and getEditCommand after it.
void TPerspectiveData::prepareMovePoint() {
  FTmpEyeLevel = FEyeLevel;
  FTmpVanishings = FVanishingPoints;
  FTmpGridPoint = FGridPoint;
  setTmpDens(dens());
}

// Ends a drag: the temporary state becomes the stored one, and the view copy takes over everything
// as well, positions included.
void TPerspectiveData::completeMovePoint() {
  FEyeLevel = FViewEyeLevel = FTmpEyeLevel;
  FVanishingPoints = FViewVanishings = FTmpVanishings;
  FGridPoint = FViewGridPoint = FTmpGridPoint;
}

void TPerspectiveData::copyAll(const TPerspectiveData& src) {
  FEyeLevel = src.FEyeLevel;
  FTmpEyeLevel = src.FTmpEyeLevel;
  FViewEyeLevel = src.FViewEyeLevel;
  const size_t n = src.FVanishingPoints.size();
  FVanishingPoints = src.FVanishingPoints;
  FTmpVanishings = src.FTmpVanishings;
  FViewVanishings = src.FViewVanishings;
  // The temporary and view arrays are forced to the stored length, even if the source's own arrays
  // were out of step. The eye level snap choice is not copied here.
  FTmpVanishings.resize(n);
  FViewVanishings.resize(n);
  FGridPoint = src.FGridPoint;
  FTmpGridPoint = src.FTmpGridPoint;
  FViewGridPoint = src.FViewGridPoint;
}

// Keeps the three arrays at one length within 0 .. 3. Surplus entries are dropped and new ones get
// default values; the ruler type is not changed.
void TPerspectiveData::setVanishingLength(int32_t len) {
  const size_t n = size_t(std::clamp(len, 0, 3));
  FVanishingPoints.resize(n);
  FTmpVanishings.resize(n);
  FViewVanishings.resize(n);
}

// ---- settings ----

void TPerspectiveData::setEyeLevelColor(uint32_t col) {
  // All three copies get the colour at once. Otherwise a running drag would bring the old one back
  // in completeMovePoint.
  FEyeLevel.color = FTmpEyeLevel.color = FViewEyeLevel.color = col;
}

void TPerspectiveData::setWall1Visible(bool v) {
  FGridPoint.wall1Visible = FTmpGridPoint.wall1Visible = FViewGridPoint.wall1Visible = v;
}

// ---- whole-document transforms: stored and view copies ----

#define ZV_PERS_OP(NAME)                                          \
  void TPerspectiveData::NAME(TPointF c) {                        \
    FEyeLevel.NAME(c);                                            \
    FViewEyeLevel.NAME(c);                                        \
    FGridPoint.NAME(c);                                           \
    FViewGridPoint.NAME(c);                                       \
    for (size_t i = 0; i < FVanishingPoints.size(); ++i) {        \
      FVanishingPoints[i].NAME(c);                                \
      if (i < FViewVanishings.size()) FViewVanishings[i].NAME(c); \
    }                                                             \
  }
// These change the stored and view copies but not the temporary one, so prepareMovePoint must run
// again before a drag is completed, or the old placement would return.
ZV_PERS_OP(FlipHorizontal)
ZV_PERS_OP(FlipVertical)
ZV_PERS_OP(Rot90)
ZV_PERS_OP(Rot180)
ZV_PERS_OP(Rot270)
#undef ZV_PERS_OP

namespace {
// Changes positions in the geometry passed in and no angles. At most n vanishing points are
// visited, fewer if the array is shorter.
template <class Map>
void mapStored(SPersLineData& eye, TArrayVanishingPoint& vs, size_t n, SPersGridData& g, Map&& m) {
  mapLine(eye, m);
  for (size_t i = 0; i < n && i < vs.size(); ++i) {
    m(vs[i].vanishingPoint.pos);
    mapLine(vs[i].persLine1, m);
    mapLine(vs[i].persLine2, m);
  }
  mapGrid(g, m);
}
}  // namespace

// r holds factors, not a new size: (100, 50) with r = (2, 0.5) becomes (200, 25). Only the stored
// copy changes.
void TPerspectiveData::changeSize(const sFSize& r) {
  mapStored(FEyeLevel, FVanishingPoints, size_t(vanishingCount()), FGridPoint, [&](TPointF& p) {
    p = {p.x * r.x, p.y * r.y};
  });
}

// Shifts the stored copy; the temporary and view copies must be refreshed by the caller.
void TPerspectiveData::movePos(TPoint m) {
  mapStored(FEyeLevel, FVanishingPoints, size_t(vanishingCount()), FGridPoint, [&](TPointF& p) {
    p = {p.x + float(m.x), p.y + float(m.y)};
  });
}

// ---- stroke snapping ----

bool TPerspectiveData::canSnap(TToolDetail toolMode, TToolSubKind) const {
  // Works on the bare numbers of the tool list, so renumbering the tools changes which ones snap,
  // and a new tool above 26 does not snap until it is added here.
  const int v = int(toolMode);
  return v <= 26 || v == 28 || v == 32 || v == 34;
}

bool TPerspectiveData::canSnapStart(TPointF a, TPointF b) {
  // The stroke must first cover a distance of 10, so that its direction means something. Squares
  // are compared to avoid the root: (6, 8) gives 100 and passes, (7, 7) gives 98 and does not.
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy >= 100.0f;
}

void TPerspectiveData::setSnapMode(bool floor, bool wall1, bool wall2) {
  // At most one plane is kept, the floor before wall 1 before wall 2. Zero means that no direction
  // is ruled out.
  FSnapState = floor ? pssFloor : wall1 ? pssWall1 : wall2 ? pssWall2 : 0;
}

// Picks the ruler direction with the smallest angle to the stroke from pos1 to pos2 and records it
// in the two eye level flags or in one isSnap flag. There is no upper limit on the angle, so even
// a distant direction can win.
void TPerspectiveData::setSnapPaint(TPointF pos1, TPointF pos2) {
  const float p = wrappedAngle(angleOfPointsF(pos1, pos2));
  const float e = FEyeLevel.angle;
  float best = 3.1415927f;
  FIsSnapEyeHorizon = false;
  const TRulerType kind = rulerType();
  // One point rulers also offer lines along the eye level, both as e and as e - pi, since a stroke
  // can run either way. With e = 0 a stroke at -3.04 is 3.04 from the first but only 0.10 from the
  // second.
  if (kind == typeRulerPersOne && !(FSnapState & pssWall1)) {
    const float d1 = std::fabs(p - e);
    float r = wrappedAngle(e);
    foldAngle(r, 3.1415927f);
    best = std::min(d1, std::fabs(p - r));
    r = wrappedMinusPi(e);
    foldAngle(r, 3.1415927f);
    best = std::min(best, std::fabs(p - r));
    FIsSnapEyeHorizon = true;
  }
  FIsSnapEyeVetical = false;
  // Lines at right angles to the eye level compete next. The difference is signed, hence the fabs
  // on both sides: with e = 0 a stroke at 1.4 is 1.4 from the eye level but -0.17 from the
  // vertical, so the vertical wins.
  if ((kind == typeRulerPersOne || kind == typeRulerPersTwo) && !(FSnapState & pssFloor)) {
    for (float r0 : {e + kRulerPi / 2, e - kRulerPi / 2}) {
      float r = wrappedAngle(r0);
      foldAngle(r, 3.1415927f);
      const float s = p - r;
      if (std::fabs(s) < std::fabs(best)) {
        FIsSnapEyeHorizon = false;
        FIsSnapEyeVetical = true;
        best = s;
      }
    }
  }
  int32_t chosen = -1;
  const size_t n = std::min(FViewVanishings.size(), FVanishingPoints.size());
  for (size_t i = 0; i < n; ++i) {
    // Cleared before the plane tests, so a vanishing point that the chosen plane rules out does
    // not keep the mark of an earlier stroke.
    FVanishingPoints[i].isSnap = false;
    if (kind == typeRulerPersOne && (FSnapState & pssWall2)) break;
    // Each plane rules out one direction. With two points, wall 1 leaves the vertical and the
    // first point, wall 2 the vertical and the second; with three points the third takes the place
    // of the vertical.
    if (kind == typeRulerPersTwo || kind == typeRulerPersThree) {
      if (i == 1 && (FSnapState & pssWall1)) continue;
      if (i == 0 && (FSnapState & pssWall2)) continue;
      if (i == 2 && kind == typeRulerPersThree && (FSnapState & pssFloor)) continue;
    }
    const TPointF v = FVanishingPoints[i].vanishingPoint.pos;
    // Both the direction away from the vanishing point and the one towards it count, so strokes
    // may be drawn either way along the line.
    for (float g : {angleOfPointsF(v, pos1), angleOfPointsF(pos1, v)}) {
      // Both sides wrapped, so a stroke straight up (3pi/2) still meets -pi/2.
      const float s = wrappedAngle(p - wrappedAngle(g));
      // The strict comparison lets the earlier candidate win a tie. The previous winner loses its
      // mark, because snapPaint follows the first marked vanishing point it meets.
      if (std::fabs(s) < std::fabs(best)) {
        FIsSnapEyeHorizon = FIsSnapEyeVetical = false;
        if (chosen >= 0) FVanishingPoints[size_t(chosen)].isSnap = false;
        FVanishingPoints[i].isSnap = true;
        chosen = int32_t(i);
        best = s;
      }
    }
  }
}

// Drops pos2 at a right angle onto the line through pos1 in the direction setSnapPaint chose, so
// the stroke keeps its progress and loses its sideways drift. Along a level eye line, start (0, 0)
// and sample (50, 8) give (50, 0).
void TPerspectiveData::snapPaint(TPointF pos1, TPointF& pos2) const {
  const float a = FEyeLevel.angle;
  TPointF out{};
  bool ok = false;
  if (FIsSnapEyeHorizon) {
    ok = lineIntersectionF(out, pos1, dirFrom(pos1, a, 10), pos2, dirFrom(pos2, a + kRulerPi / 2, 10), kRulerLimit);
  } else if (FIsSnapEyeVetical) {
    // (sin(-a), cos(-a)) stands at right angles to the eye level; for a = 0 it is (0, 1). The
    // second line runs along the eye level, so sample (8, 50) from start (0, 0) becomes (0, 50).
    const TPointF l1{pos1.x + 10 * std::sin(-a), pos1.y + 10 * std::cos(-a)};
    const TPointF l2{pos2.x + 10 * std::sin(kRulerPi / 2 - a), pos2.y + 10 * std::cos(kRulerPi / 2 - a)};
    ok = lineIntersectionF(out, pos1, l1, pos2, l2, kRulerLimit);
  } else {
    for (const SVanishingPoint& vp : FVanishingPoints) {
      if (!vp.isSnap) continue;
      const TPointF v = vp.vanishingPoint.pos;
      const float g = angleOfPointsF(pos1, v);
      // A stroke starting on the vanishing point has no line to follow: the sample stays.
      ok = !(pos1 == v) && lineIntersectionF(out, pos1, v, pos2, dirFrom(pos2, g + kRulerPi / 2, 10), kRulerLimit);
      break;
    }
  }
  // Without a finite crossing, or with no direction chosen, the sample keeps its raw position.
  if (ok && finitePt(out)) pos2 = out;
}

// ---- handles ----

float TPerspectiveData::onScreen(float t) const {
  // Turns a document angle into a screen angle: the canvas turn comes off first, then mirroring
  // applies. 30 degrees on a canvas turned by 10 gives 20, or 160 when mirrored. The result is not
  // wrapped, which does not matter to sine and cosine.
  const float s = t - FCanvasViewRad;
  return FCanvasFlipHorizon ? kRulerPi - s : s;
}

bool TPerspectiveData::isFloorBelowEyeLevel(bool isEditing) const {
  const SPersLineData& e = isEditing ? FTmpEyeLevel : FEyeLevel;
  TPointF f = (isEditing ? FTmpGridPoint : FGridPoint).floorPoint1.pos;
  // Turning the floor point back about the eye handle makes a tilted eye level flat, so comparing
  // y is enough. y grows downwards, and a floor point exactly on the line counts as below.
  if (e.angle != 0) rotatePointF(f, e.movePoint.pos, -e.angle);
  return e.movePoint.pos.y <= f.y;
}

namespace {
// Puts the horizon handle 17 from the eye handle on the side away from the floor, and the ground
// handle 17 beyond the floor. An unknown ruler type gets no ground handle, though its horizon
// handle has been placed by then.
void placeLevelHandles(const TPerspectiveData& r, SPersGridData& vg, const SPersLineData& ve, float eyeAngle,
                       float (*scr)(const TPerspectiveData&, float)) {
  const bool b = r.isFloorBelowEyeLevel(false);
  const float h = b ? eyeAngle - kRulerPi / 2 : eyeAngle + kRulerPi / 2;
  vg.horizonLevel.pos = dirFrom(ve.movePoint.pos, scr(r, h), 17);
  const float g = b ? eyeAngle + kRulerPi / 2 : eyeAngle - kRulerPi / 2;
  TPointF base;
  if (r.rulerType() == typeRulerPersOne)
    base = {(vg.floorPoint1.pos.x + vg.floorPoint2.pos.x) / 2,
            (vg.floorPoint1.pos.y + vg.floorPoint2.pos.y) / 2};
  else if (r.rulerType() == typeRulerPersTwo || r.rulerType() == typeRulerPersThree)
    base = vg.floorPoint1.pos;
  else
    return;
  vg.groundLevel.pos = dirFrom(base, scr(r, g), 17);
}
// The same mapping as onScreen in a form that can be passed as a function; the two must stay
// equal, or the level handles would drift from the others.
float screenOf(const TPerspectiveData& r, float t) {
  const float s = t - r.FCanvasViewRad;
  return r.FCanvasFlipHorizon ? kRulerPi - s : s;
}
}  // namespace

// Sets the rotation handles 37 to either side of each move handle, measured on the screen and so
// independent of the zoom. The view positions of the move handles and floor points must be up to
// date first.
void TPerspectiveData::calcRelativeControlPoint() {
  SPersLineData& e = FViewEyeLevel;
  const float te = onScreen(e.angle);
  e.rotPoint1.pos = dirFrom(e.movePoint.pos, te, 37);
  e.rotPoint2.pos = dirFrom(e.movePoint.pos, te, -37);
  for (SVanishingPoint& v : FViewVanishings)
    for (SPersLineData* l : {&v.persLine1, &v.persLine2}) {
      const float t = onScreen(l->angle);
      l->rotPoint1.pos = dirFrom(l->movePoint.pos, t, 37);
      l->rotPoint2.pos = dirFrom(l->movePoint.pos, t, -37);
    }
  placeLevelHandles(*this, FViewGridPoint, FViewEyeLevel, FViewEyeLevel.angle, screenOf);
}

// Tests the pointer against the view copy and marks the nearest handle whose square contains it.
// The handles that hang on others are placed again first, so the test does not depend on an
// earlier calcRelativeControlPoint.
bool TPerspectiveData::isInsideControlPoints(TPoint pos) {
  const TPointF p{float(pos.x), float(pos.y)};
  float best = 65536.0f;
  SControlPoint* hit = nullptr;
  auto inSquare = [&](TPointF c, float r) {
    // The square includes its left and top edges but not its right and bottom ones: centre 100
    // with r = 7 covers 93 to 106.
    return pos.x >= truncSat(c.x - r) && pos.x < truncSat(c.x + r) && pos.y >= truncSat(c.y - r) &&
           pos.y < truncSat(c.y + r);
  };
  // The flag is cleared even for a hidden handle, so that it cannot stay active. The square
  // reaches 4 beyond the handle's own r, and at equal distance the handle visited first keeps the
  // hit.
  auto visit = [&](SControlPoint& cp, float r, bool testable) {
    cp.isActive = false;
    if (!testable || !inSquare(cp.pos, r + 4)) return;
    const float dx = p.x - cp.pos.x, dy = p.y - cp.pos.y, d = dx * dx + dy * dy;
    if (!(d < best)) return;
    best = d;
    if (hit) hit->isActive = false;
    cp.isActive = true;
    hit = &cp;
  };
  SPersLineData& e = FViewEyeLevel;
  const float te = onScreen(e.angle);
  const TPointF eo{float(truncSat(37 * std::cos(te))), float(truncSat(37 * std::sin(te)))};
  e.rotPoint1.pos = {e.movePoint.pos.x + eo.x, e.movePoint.pos.y + eo.y};
  e.rotPoint2.pos = {e.movePoint.pos.x - eo.x, e.movePoint.pos.y - eo.y};
  e.movePoint.isActive = false;
  // First in line, so it needs no comparison with an earlier hit. The 7 matches the 3 + 4 that
  // visit uses for small handles.
  if (e.visible && inSquare(e.movePoint.pos, 7)) {
    const float dx = p.x - e.movePoint.pos.x, dy = p.y - e.movePoint.pos.y;
    best = dx * dx + dy * dy;
    e.movePoint.isActive = true;
    hit = &e.movePoint;
  }
  visit(e.rotPoint1, 3, e.visible);
  visit(e.rotPoint2, 3, e.visible);
  for (SVanishingPoint& v : FViewVanishings) {
    visit(v.vanishingPoint, 5, true);
    if (!v.persLine1.visible) continue;  // the six guide flags keep their values
    for (int k = 0; k < 2; ++k) {
      SPersLineData& l = k ? v.persLine2 : v.persLine1;
      const float t = onScreen(l.angle);
      TPointF o{37 * std::cos(t), 37 * std::sin(t)};
      if (k) o = {float(truncSat(o.x)), float(truncSat(o.y))};
      l.rotPoint1.pos = {l.movePoint.pos.x + o.x, l.movePoint.pos.y + o.y};
      l.rotPoint2.pos = {l.movePoint.pos.x - o.x, l.movePoint.pos.y - o.y};
      visit(l.movePoint, 4, true);
      visit(l.rotPoint1, 3, true);
      visit(l.rotPoint2, 3, true);
    }
  }
  SPersGridData& g = FViewGridPoint;
  // Must come before the visits below, since the horizon and ground handles are tested at the
  // places set here.
  placeLevelHandles(*this, g, e, e.angle, screenOf);
  for (SControlPoint* cp : {&g.floorPoint1, &g.floorPoint2, &g.floorPoint3, &g.floorPoint4})
    visit(*cp, 3, true);
  visit(g.widthPoint, 3, g.floorVisible);
  visit(g.heightPoint1, 3, g.wall1Visible);
  // One point rulers do not offer the second height handle, which initCommon puts exactly on the
  // first.
  visit(g.heightPoint2, 3, g.wall2Visible && rulerType() != typeRulerPersOne);
  visit(g.horizonLevel, 3, true);
  visit(g.groundLevel, 3, true);
  // The flags travel to the stored copy, from which the next drag starts.
  FEyeLevel.movePoint.isActive = e.movePoint.isActive;
  FEyeLevel.rotPoint1.isActive = e.rotPoint1.isActive;
  FEyeLevel.rotPoint2.isActive = e.rotPoint2.isActive;
  for (size_t i = 0; i < FViewVanishings.size() && i < FVanishingPoints.size(); ++i) {
    const SVanishingPoint& s = FViewVanishings[i];
    SVanishingPoint& d = FVanishingPoints[i];
    d.vanishingPoint.isActive = s.vanishingPoint.isActive;
    for (int k = 0; k < 2; ++k) {
      const SPersLineData& sl = k ? s.persLine2 : s.persLine1;
      SPersLineData& dl = k ? d.persLine2 : d.persLine1;
      dl.movePoint.isActive = sl.movePoint.isActive;
      dl.rotPoint1.isActive = sl.rotPoint1.isActive;
      dl.rotPoint2.isActive = sl.rotPoint2.isActive;
    }
  }
  SPersGridData& sg = FGridPoint;
  sg.floorPoint1.isActive = g.floorPoint1.isActive;
  sg.floorPoint2.isActive = g.floorPoint2.isActive;
  sg.floorPoint3.isActive = g.floorPoint3.isActive;
  sg.floorPoint4.isActive = g.floorPoint4.isActive;
  sg.heightPoint1.isActive = g.heightPoint1.isActive;
  sg.heightPoint2.isActive = g.heightPoint2.isActive;
  sg.widthPoint.isActive = g.widthPoint.isActive;
  sg.horizonLevel.isActive = g.horizonLevel.isActive;
  sg.groundLevel.isActive = g.groundLevel.isActive;
  return hit != nullptr;
}

// Sets the flags in the view copy alone. The stored flags, which prepareMovePoint passes on to a
// drag, stay as the last hit test left them.
void TPerspectiveData::setActiveStatusAll(bool status) {
  FViewEyeLevel.movePoint.isActive = FViewEyeLevel.rotPoint1.isActive = FViewEyeLevel.rotPoint2.isActive =
      status;
  for (size_t i = 0; i < FVanishingPoints.size() && i < FViewVanishings.size(); ++i) {
    SVanishingPoint& v = FViewVanishings[i];
    v.vanishingPoint.isActive = status;
    for (SPersLineData* l : {&v.persLine1, &v.persLine2})
      l->movePoint.isActive = l->rotPoint1.isActive = l->rotPoint2.isActive = status;
  }
  mapGrid(FViewGridPoint, [](TPointF&) {});
  SPersGridData& g = FViewGridPoint;
  for (SControlPoint* cp : {&g.floorPoint1, &g.floorPoint2, &g.floorPoint3, &g.floorPoint4, &g.heightPoint1,
                            &g.heightPoint2, &g.widthPoint, &g.horizonLevel, &g.groundLevel})
    cp->isActive = status;
}

// Turns the active flag of the temporary copy into an edit command, so prepareMovePoint must have
// run. The eye level is looked at first, then the vanishing points, then the grid. idx is -1
// unless the command belongs to a vanishing point.
void TPerspectiveData::getEditCommand(int32_t& idx, int32_t& command, uint32_t shift) const {
  command = pecNone;
  idx = -1;
  const SPersLineData& e = FTmpEyeLevel;
  if (e.movePoint.isActive)
    command = pecEyeMove;
  else if (e.rotPoint1.isActive)
    command = pecEyeRot1;
  else if (e.rotPoint2.isActive)
    command = pecEyeRot2;
  // A double click on either rotation handle resets the eye level; on the move handle it changes
  // nothing.
  if ((command == pecEyeRot1 || command == pecEyeRot2) && (shift & ssDouble)) command = pecEyeLevelReset;
  if (command != pecNone) return;
  for (size_t i = 0; i < FTmpVanishings.size(); ++i) {
    const SVanishingPoint& v = FTmpVanishings[i];
    idx = int32_t(i);
    const bool flags[7] = {v.vanishingPoint.isActive,      v.persLine1.movePoint.isActive,
                           v.persLine1.rotPoint1.isActive, v.persLine1.rotPoint2.isActive,
                           v.persLine2.movePoint.isActive, v.persLine2.rotPoint1.isActive,
                           v.persLine2.rotPoint2.isActive};
    for (int k = 0; k < 7; ++k)
      if (flags[k]) {
        // The command values must follow one another without gaps, as they must for the floor and
        // height groups below. The move handle of the second guide is flag 4 and gives
        // pecVanishingPoint + 4.
        command = pecVanishingPoint + k;  // in the order of the flags
        return;
      }
  }
  idx = -1;
  const SPersGridData& g = FTmpGridPoint;
  // Ctrl selects the other floor commands only when held without Shift or Alt.
  const bool ctrlOnly = (shift & ssCtrl) && !(shift & (ssShift | ssAlt));
  const SControlPoint* fl[4] = {&g.floorPoint1, &g.floorPoint2, &g.floorPoint3, &g.floorPoint4};
  for (int k = 0; k < 4; ++k)
    if (fl[k]->isActive) {
      command = (ctrlOnly ? pecFloorCtrl1 : pecFloor1) + k;
      return;
    }
  const SControlPoint* rest[5] = {&g.heightPoint1, &g.heightPoint2, &g.widthPoint, &g.horizonLevel,
                                  &g.groundLevel};
  for (int k = 0; k < 5; ++k)
    if (rest[k]->isActive) {
      command = pecHeight1 + k;
      return;
    }
}

// ---- type data ----

namespace {
// Copies bytes because offsets such as 22 are not aligned for a float. The caller must keep off +
// sizeof(T) inside the block.
template <class T>
void putAt(std::vector<uint8_t>& b, size_t off, const T& v) {
  std::memcpy(b.data() + off, &v, sizeof(T));
}
template <class T>
T getAt(const uint8_t* p, size_t off) {
  T v;
  std::memcpy(&v, p + off, sizeof(T));
  return v;
}
}  // namespace

// Writes the stored copy at fixed offsets. There is room for three vanishing points whatever the
// type, and unused room stays zero, so the grid begins at 22 + 3 * 48 = 166. Rotation and level
// handles are not written, as they can be worked out again.
std::vector<uint8_t> TPerspectiveData::writeTypeData() const {
  std::vector<uint8_t> b(kPersTypeDataSize, 0);
  putAt(b, 0, FEyeLevel.movePoint.pos);
  putAt(b, 8, FEyeLevel.angle);
  putAt(b, 12, FEyeLevel.color);
  putAt(b, 16, uint16_t(FEyeLevel.visible ? 1 : 0));
  const size_t n = std::min<size_t>(size_t(vanishingCount()), FVanishingPoints.size());
  for (size_t i = 0; i < n; ++i) {
    const SVanishingPoint& v = FVanishingPoints[i];
    // Slots start at 22, 70 and 118. Each uses 44 of its 48 bytes and leaves the last four zero.
    const size_t o = 22 + 48 * i;
    putAt(b, o, v.vanishingPoint.pos);
    putAt(b, o + 8, v.persLine1.movePoint.pos);
    putAt(b, o + 16, v.persLine2.movePoint.pos);
    putAt(b, o + 24, v.persLine1.angle);
    putAt(b, o + 28, v.persLine2.angle);
    putAt(b, o + 32, v.persLine1.color);
    putAt(b, o + 36, v.persLine2.color);
    putAt(b, o + 40, uint16_t(v.persLine1.visible ? 1 : 0));
    putAt(b, o + 42, uint16_t(v.persLine2.visible ? 1 : 0));
  }
  const SPersGridData& g = FGridPoint;
  const SControlPoint* pts[7] = {&g.floorPoint1,  &g.floorPoint2,  &g.floorPoint3, &g.floorPoint4,
                                 &g.heightPoint1, &g.heightPoint2, &g.widthPoint};
  for (size_t k = 0; k < 7; ++k) putAt(b, 166 + 8 * k, pts[k]->pos);
  putAt(b, 222, g.floorColor);
  putAt(b, 226, g.wall1Color);
  putAt(b, 230, g.wall2Color);
  putAt(b, 234, uint16_t(g.floorVisible ? 1 : 0));
  putAt(b, 236, uint16_t(g.wall1Visible ? 1 : 0));
  putAt(b, 238, uint16_t(g.wall2Visible ? 1 : 0));
  putAt(b, 240, g.screenDistance);
  return b;
}

// Returns 71 for a type outside 1 .. 3 and 9 for a block that is too short. Both checks come
// before the first change, so a refused block leaves the ruler as it was.
int32_t TPerspectiveData::readTypeData(int32_t type, const uint8_t* p, size_t len) {
  if (type < 1 || type > 3) return 71;
  const bool newForm = len >= kPersTypeDataSize;
  if (!newForm && len < kPersTypeDataOldSize) return 9;
  // The length alone decides the form. The older one has a shorter head and slots without
  // visibility flags, so its grid starts at 16 + 3 * 40 = 136 instead of 166; from there on both
  // forms are laid out alike.
  const size_t vpSize = newForm ? 48 : 40, vpStart = newForm ? 22 : 16, gridStart = vpStart + 3 * vpSize;
  setRulerType(type);
  SPersLineData e{};
  e.movePoint.pos = getAt<TPointF>(p, 0);
  e.rotPoint1.pos = e.rotPoint2.pos = e.movePoint.pos;
  e.angle = getAt<float>(p, 8);
  e.color = getAt<uint32_t>(p, 12);
  e.visible = newForm ? getAt<uint16_t>(p, 16) != 0 : true;
  FEyeLevel = e;
  FVanishingPoints.assign(size_t(type), SVanishingPoint{});
  for (size_t i = 0; i < size_t(type); ++i) {
    SVanishingPoint& v = FVanishingPoints[i];
    const size_t o = vpStart + vpSize * i;
    v.vanishingPoint.pos = getAt<TPointF>(p, o);
    SPersLineData* lines[2] = {&v.persLine1, &v.persLine2};
    for (size_t k = 0; k < 2; ++k) {
      SPersLineData& l = *lines[k];
      l.movePoint.pos = l.rotPoint1.pos = l.rotPoint2.pos = getAt<TPointF>(p, o + 8 + 8 * k);
      l.angle = getAt<float>(p, o + 24 + 4 * k);
      l.color = getAt<uint32_t>(p, o + 32 + 4 * k);
      // The older slot ends at byte 40, where the newer one keeps its flags. Reading them there
      // would pick up the data that follows, so older guides count as visible.
      l.visible = newForm ? getAt<uint16_t>(p, o + 40 + 2 * k) != 0 : true;
    }
  }
  SPersGridData g{};
  SControlPoint* pts[7] = {&g.floorPoint1,  &g.floorPoint2,  &g.floorPoint3, &g.floorPoint4,
                           &g.heightPoint1, &g.heightPoint2, &g.widthPoint};
  for (size_t k = 0; k < 7; ++k) pts[k]->pos = getAt<TPointF>(p, gridStart + 8 * k);
  g.floorColor = getAt<uint32_t>(p, gridStart + 56);
  g.wall1Color = getAt<uint32_t>(p, gridStart + 60);
  g.wall2Color = getAt<uint32_t>(p, gridStart + 64);
  g.floorVisible = getAt<uint16_t>(p, gridStart + 68) != 0;
  g.wall1Visible = getAt<uint16_t>(p, gridStart + 70) != 0;
  g.wall2Visible = getAt<uint16_t>(p, gridStart + 72) != 0;
  g.screenDistance = getAt<float>(p, gridStart + 74);
  FGridPoint = g;
  // The lengths are matched first, then the temporary copy is replaced and the view copy gets the
  // new angles, colours and flags. View positions are not set here.
  setVanishingLength(type);
  initTmpViewData(type);
  return 0;
}

}  // namespace zv
