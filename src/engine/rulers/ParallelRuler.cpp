/*
 * Draws one, two or three families of evenly spaced parallel lines across the view and holds
 * strokes to their directions. Turning the ruler goes through prepareRot, rotRuler on the edit
 * copy and copyDataTmpToOrg to commit. For a stroke, canSnapStart tells when its direction is
 * clear enough, setSnapType then picks the family, and snapPaint projects the points onto it. The
 * ruler has an angle and a spacing but no position, so flips and turns ignore their centre.
 */
#include "rulers/ParallelRuler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixels/TTC.h"
#include "rulers/rulerDraw.h"

namespace zv {
namespace {

// Distance of direction v from the undirected line direction d.
float lineDelta(float v, float d) {
  // A line points both ways, so the nearer of d and d + pi counts and the result is at most a
  // quarter turn: 170 degrees against a line at 0 gives 10.
  return std::min(std::fabs(wrappedAngle(v - d)), std::fabs(wrappedAngle(v - d - kRulerPi)));
}

// Takes 32 bits so that the range is checked before the value is narrowed.
uint16_t clampSpace(uint32_t s) {
  return uint16_t(std::clamp<uint32_t>(s, kParallelSpaceMin, kParallelSpaceMax));
}

}  // namespace

TParallelData::TParallelData(bool initialRuler) : TRulerData(typeRulerParallel, initialRuler) {
  FRulerData = {0.0f, 0xFFFF8080u, 50, proWay1};
  FTmpRulerData = FRulerData;
}

// The family chosen for a stroke is not carried over, so setSnapType must run on the copy before
// snapPaint.
TParallelData::TParallelData(const TParallelData& obj)
    : TRulerData(obj), FRulerData(obj.FRulerData), FTmpRulerData(obj.FTmpRulerData) {
  setRulerType(typeRulerParallel);
}

void TParallelData::prepareRot() {
  FTmpRulerData = FRulerData;
  setTmpDens(dens());
}

// Commits the density along with the record, so tmpDens has to hold the wanted value first;
// prepareRot sees to that.
void TParallelData::copyDataTmpToOrg() {
  FRulerData = FTmpRulerData;
  setDens(tmpDens());
}

void TParallelData::copyData(const TParallelData& obj) {
  FRulerData = obj.FRulerData;
  FTmpRulerData = obj.FTmpRulerData;
  setDens(obj.dens());
  setTmpDens(obj.tmpDens());
}

// The angle is that of the line from sp to ep itself, not a turn added to the old one. Only the
// edit copy changes.
void TParallelData::rotRuler(TPointF sp, TPointF ep, float, bool, bool correct) {
  float a = angleOfPointsF(sp, ep);
  normalizeAngle(a);
  // Rounds to whole degrees: 0.5 radians is 28.65 degrees and becomes 29.
  if (correct) a = float(std::nearbyint(double(a) * 180.0 / M_PI) * M_PI / 180.0);
  FTmpRulerData.angle = a;
}

bool TParallelData::canSnap(TToolDetail toolMode, TToolSubKind toolSubMode) const {
  return canSnapPaintingTool(toolMode, toolSubMode);
}

bool TParallelData::canSnapStart(const TPointF* sp, const TPointF* ep) const {
  if (FRulerData.snapWay == proWay1) return true;
  const float dx = ep->x - sp->x, dy = ep->y - sp->y;
  // With several families the stroke must first cover 10 pixels, compared as squares: (6, 8) is
  // enough, (7, 7) with 98 is not.
  return dx * dx + dy * dy >= 100.0f;
}

void TParallelData::setSnapType(const TPointF* sp, const TPointF* ep) {
  // Set before the early return, so a one-way ruler does not keep a family from an earlier stroke.
  FSnapType = prsSnap1;
  if (FRulerData.snapWay == proWay1) return;
  const float v = wrappedAngle(angleOfPointsF(*sp, *ep));
  const float t = FRulerData.angle;
  // The strict comparisons below leave a tie with the earlier family. With three ways at angle 0,
  // a stroke at 50 degrees is 50 off the first, 10 off the second and 70 off the third, so it
  // takes the second.
  float best = lineDelta(v, t);
  if (FRulerData.snapWay == proWay2) {
    if (lineDelta(v, t + kRulerPi / 2) < best) FSnapType = prsSnap2;
    return;
  }
  const float d2 = lineDelta(v, t + kRulerPi / 3);
  if (d2 < best) {
    best = d2;
    FSnapType = prsSnap2;
  }
  if (lineDelta(v, t + 2 * kRulerPi / 3) < best) FSnapType = prsSnap3;
}

void TParallelData::snapPaint(const TPointF* pos1, TPointF* pos2) const {
  float phi = FRulerData.angle;
  // The second family lies at 60 degrees with three ways but at 90 with two, so the snap type
  // alone does not give the angle.
  if (FSnapType == prsSnap2) phi += FRulerData.snapWay == proWay3 ? kRulerPi / 3 : kRulerPi / 2;
  if (FSnapType == prsSnap3) phi += 2 * kRulerPi / 3;
  const TPointF a2{pos1->x + 10 * std::cos(phi), pos1->y + 10 * std::sin(phi)};
  const TPointF b2{pos2->x + 10 * std::cos(phi + kRulerPi / 2), pos2->y + 10 * std::sin(phi + kRulerPi / 2)};
  TPointF out{};
  // Drops pos2 at a right angle onto the line through pos1: at angle 0 from (0, 0), the point (30,
  // 4) becomes (30, 0). If no intersection is found, pos2 stays as it is.
  if (lineIntersectionF(out, *pos1, a2, *pos2, b2, kRulerLimit)) *pos2 = out;
}

void TParallelData::FlipHorizontal(TPointF) {
  float& a = FRulerData.angle;
  // Both forms mean pi - a, chosen by sign to stay within -pi..pi: 30 degrees gives 150, -30 gives
  // -150.
  a = a > 0 ? kRulerPi - a : -kRulerPi - a;
}
void TParallelData::FlipVertical(TPointF) {
  FRulerData.angle = -FRulerData.angle;
}
void TParallelData::Rot90(TPointF) {
  FRulerData.angle = wrappedAngle(FRulerData.angle + kRulerPi / 2);
}
void TParallelData::Rot180(TPointF) {
  FRulerData.angle = wrappedAngle(FRulerData.angle + kRulerPi);
}
void TParallelData::Rot270(TPointF) {
  FRulerData.angle = wrappedAngle(FRulerData.angle - kRulerPi / 2);
}

namespace {

// One family of lines at angle beta through the view, stepped by the distance
// a neighbour line at space pixels makes along the edges it crosses.
void drawFamily(TMTC& dst, float beta, float space, uint32_t col) {
  const float w = float(dst.width()), h = float(dst.height());
  const TPointF c{w / 2, h / 2};
  const TPointF cd{c.x + 10 * std::cos(beta), c.y + 10 * std::sin(beta)};
  // The neighbour starts space pixels straight off the centre and is turned with the family, so it
  // stays at that distance at every angle.
  TPointF nb{c.x, c.y - space};
  rotatePointF(nb, c, beta);
  const TPointF nd{nb.x + 10 * std::cos(beta), nb.y + 10 * std::sin(beta)};
  auto cut = [&](TPointF p, TPointF q, TPointF e0, TPointF e1, TPointF& out) {
    return lineIntersectionF(out, p, q, e0, e1, kRulerLimit);
  };
  TPointF a{}, b{}, na{}, nbb{};
  // The side edges are used when the centre line meets the left one within the view, otherwise top
  // and bottom. This avoids cutting steep lines with edges they meet far outside.
  bool vertEdges = cut(c, cd, {0, 0}, {0, h - 1}, a) && a.y >= 0 && a.y <= h - 1;
  float edgeEnd;
  if (vertEdges) {
    if (!cut(c, cd, {w - 1, 0}, {w - 1, h - 1}, b)) return;
    if (!cut(nb, nd, {0, 0}, {0, h - 1}, na) || !cut(nb, nd, {w - 1, 0}, {w - 1, h - 1}, nbb)) return;
    edgeEnd = h - 1;
  } else {
    if (!cut(c, cd, {0, 0}, {w - 1, 0}, a) || !cut(c, cd, {0, h - 1}, {w - 1, h - 1}, b)) return;
    if (!cut(nb, nd, {0, 0}, {w - 1, 0}, na) || !cut(nb, nd, {0, h - 1}, {w - 1, h - 1}, nbb)) return;
    edgeEnd = w - 1;
  }
  // Intercepts along the edges: y on the left and right edges, x on the top and bottom.
  auto icpt = [&](TPointF p) { return vertEdges ? p.y : p.x; };
  auto at = [&](TPointF p, float v) { return vertEdges ? TPointF{p.x, v} : TPointF{v, p.y}; };
  // The step along the edge is wider than the spacing when the lines are slanted: 50 pixels at 45
  // degrees give about 70.7.
  const float s = std::fabs(icpt(na) - icpt(a));
  drawGuideLine(dst, a, b, col);
  if (!(s >= 0.5f) || !finiteF(s)) return;  // nearly parallel to the edges: nothing more to step
  float i0 = icpt(a), i1 = icpt(b);
  // Goes on while either end is still inside, since a slanted line can leave one edge early and
  // yet cross the view. With ends at 20 and 200 and a step of 50, the line from -30 to 150 is
  // still drawn.
  for (float u0 = i0 - s, u1 = i1 - s; u0 > 0 || u1 > 0; u0 -= s, u1 -= s)
    drawGuideLine(dst, at(a, u0), at(b, u1), col);
  for (float u0 = i0 + s, u1 = i1 + s; u0 < edgeEnd || u1 < edgeEnd; u0 += s, u1 += s)
    drawGuideLine(dst, at(a, u0), at(b, u1), col);
}

}  // namespace

void TParallelData::drawRuler(TMTC& dst, float viewRad, float, bool viewFlip, bool isEditing) const {
  if (!visible()) return;
  const SParallelData& r = isEditing ? FTmpRulerData : FRulerData;
  // A damaged record must not spin the line loops.
  if (r.space == 0 || !finiteF(r.angle) || !finiteF(viewRad)) return;
  const int32_t W = dst.width(), H = dst.height();
  const int32_t sp = r.space;
  // An unturned view with lines along its axes needs no intersections and gets whole-pixel lines.
  // Three ways always include slanted lines, so they go the general way. A mirrored view needs no
  // care here, as such lines keep their direction.
  if (viewRad == 0 && r.snapWay != proWay3) {
    const int32_t D = truncSat(double(r.angle) * 180.0 / M_PI);
    const bool horiz = D == 0 || D == 180 || D == -180, vert = D == 90 || D == -90;
    if (horiz || vert) {
      auto hLines = [&] {
        // Chosen so that a line passes through the middle: a height of 480 with spacing 50 starts
        // at 40 and reaches 240. A remainder of 0 would put a line on the border, so it starts one
        // spacing in.
        int32_t e = (H / 2) % sp;
        if (e == 0) e = sp;
        for (int32_t y = e; y < H - 1; y += sp)
          drawGuideLine(dst, {0, float(y)}, {float(W - 1), float(y)}, r.color);
      };
      auto vLines = [&](bool zeroStart) {
        int32_t e = (W / 2) % sp;
        if (e == 0 && !zeroStart) e = sp;
        for (int32_t x = e; x < W - 1; x += sp)
          drawGuideLine(dst, {float(x), 0}, {float(x), float(H - 1)}, r.color);
      };
      if (r.snapWay == proWay1) {
        horiz ? hLines() : vLines(false);
      } else {
        hLines();
        vLines(true);
      }
      return;
    }
  }
  float alpha = r.angle - viewRad;
  if (viewFlip) alpha = kRulerPi - alpha;
  drawFamily(dst, alpha, float(sp), r.color);
  if (r.snapWay == proWay2) drawFamily(dst, alpha + kRulerPi / 2, float(sp), r.color);
  if (r.snapWay == proWay3) {
    drawFamily(dst, alpha + kRulerPi / 3, float(sp), r.color);
    drawFamily(dst, alpha + 2 * kRulerPi / 3, float(sp), r.color);
  }
}

// The layout is angle at 0, colour at 4, spacing at 8 and snap way at 10, with zeros to fill 14
// bytes. readTypeData relies on these offsets.
std::vector<uint8_t> TParallelData::writeTypeData() const {
  std::vector<uint8_t> out(14, 0);
  std::memcpy(out.data(), &FRulerData.angle, 4);
  std::memcpy(out.data() + 4, &FRulerData.color, 4);
  std::memcpy(out.data() + 8, &FRulerData.space, 2);
  out[10] = FRulerData.snapWay;
  return out;
}

int32_t TParallelData::readTypeData(const uint8_t* p, size_t len) {
  // Too short for angle, colour and spacing: returns 9 with the ruler unchanged.
  if (len < 10) return 9;
  SParallelData d{};
  std::memcpy(&d.angle, p, 4);
  std::memcpy(&d.color, p + 4, 4);
  std::memcpy(&d.space, p + 8, 2);
  d.snapWay = proWay1;
  // A block of 10 to 13 bytes carries no snap way and reads as one-way, as does an unknown value
  // in a longer block.
  if (len >= 14) d.snapWay = p[10] <= proWay3 ? TParallelRulerSnapWay(p[10]) : proWay1;
  d.space = clampSpace(d.space);
  // The angle is kept as stored, not wrapped: an edit may set one past -pi..pi, and the
  // document saved and opened again must hold what it held.
  if (!finiteF(d.angle)) d.angle = 0;
  FTmpRulerData = d;
  // Also copies tmpDens into the density, so the caller must have set the edit density before
  // reading.
  copyDataTmpToOrg();
  return 0;
}

}  // namespace zv
