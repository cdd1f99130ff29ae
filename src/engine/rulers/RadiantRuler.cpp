/*
 * Keeps centre, colour and angular step twice: a stored record and an editing copy that
 * prepareMove refreshes from it. Snapping and writing use the stored record, while drawing takes
 * either. Loading and the copyData calls set both, so the two start out in step.
 */
#include "rulers/RadiantRuler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixels/channel.h"
#include "rulers/rulerDraw.h"

namespace zv {

TRadiantData::TRadiantData(const sRect& r, bool initialRuler) : TRulerData(typeRulerRadiation, initialRuler) {
  // The difference is taken in 64 bits so that extreme rectangles do not overflow, and halved as a
  // float: 0 to 101 gives 50.5.
  FRulerData.pos = {float(r.x0) + float(int64_t(r.x1) - r.x0) / 2,
                    float(r.y0) + float(int64_t(r.y1) - r.y0) / 2};
  FRulerData.color = 0xFFFF8080u;
  FRulerData.space = 10;
  FTmpRulerData = FRulerData;
}

TRadiantData::TRadiantData(const TRadiantData& obj)
    : TRulerData(obj), FRulerData(obj.FRulerData), FTmpRulerData(obj.FTmpRulerData) {
  // The source may have been built with another type, which the base copy takes over.
  setRulerType(typeRulerRadiation);
}

void TRadiantData::prepareMove() {
  FTmpRulerData = FRulerData;
  setTmpDens(dens());
}

void TRadiantData::copyData(const TRadiantData& obj) {
  FRulerData = obj.FRulerData;
  FTmpRulerData = obj.FTmpRulerData;
}

void TRadiantData::copyData(const SRadiantData& data) {
  FRulerData = FTmpRulerData = data;
}

bool TRadiantData::canSnap(TToolDetail toolMode, TToolSubKind toolSubMode) const {
  return canSnapPaintingTool(toolMode, toolSubMode);
}

// Drops pos2 perpendicularly onto the line through the centre and pos1; the ray spacing plays no
// part. With centre (0,0) and pos1 (10,0), pos2 (30,7) becomes (30,0). Without a meeting point
// pos2 is unchanged.
void TRadiantData::snapPaint(const TPointF* pos1, TPointF* pos2) const {
  const TPointF c = FRulerData.pos;
  const float e = angleOfPointsF(c, *pos1);
  const TPointF c2{c.x + 10 * std::cos(e), c.y + 10 * std::sin(e)};
  const float p = e + 1.5707964f;
  const TPointF q2{pos2->x + 10 * std::cos(p), pos2->y + 10 * std::sin(p)};
  TPointF out{};
  if (lineIntersectionF(out, c, c2, *pos2, q2, kRulerLimit)) *pos2 = out;
}

void TRadiantData::changeSize(const sFSize& r) {
  FRulerData.pos.x *= r.x;
  FRulerData.pos.y *= r.y;
}

void TRadiantData::movePos(TPoint m) {
  FRulerData.pos.x += float(m.x);
  FRulerData.pos.y += float(m.y);
}

void TRadiantData::drawRuler(TMTC& dst, TPointF pos, float viewRad, float, bool viewFlip,
                             bool isEditing) const {
  if (!visible()) return;
  const SRadiantData& r = isEditing ? FTmpRulerData : FRulerData;
  // A spacing of 0 would also keep the ray loop from ever ending.
  if (r.space == 0 || !finitePt(pos) || !finiteF(viewRad)) return;  // a damaged record draws nothing
  const float W = float(dst.width()), H = float(dst.height());
  drawGuideLine(dst, {pos.x - 5, pos.y}, {pos.x + 5, pos.y}, r.color);
  drawGuideLine(dst, {pos.x, pos.y - 5}, {pos.x, pos.y + 5}, r.color);
  for (float c = 0; c < 360; c += float(r.space)) {
    float f = c - viewRad * 180.0f / 3.14159265f;
    if (viewFlip) f = 180 - f;
    // One turn is enough while the view angle stays within 180 degrees either way: 359 + 180 = 539
    // becomes 179.
    if (f > 180)
      f -= 360;
    else if (f < -180)
      f += 360;
    const float fr = f * 3.14159265f / 180.0f;
    const TPointF s{pos.x + 20 * std::cos(fr), pos.y + 20 * std::sin(fr)};
    const bool right = f > -90 && f < 90, down = f >= 0 && f <= 180;
    // Rays whose start already lies beyond both of its exit sides cannot reach the view.
    if ((right ? s.x >= W : s.x <= 0) && (down ? s.y >= H : s.y <= 0)) continue;
    TPointF end{};
    bool met = false;
    if (f != 90 && f != -90) {
      const float ex = right ? W : 0;
      // An end above the image is accepted too, since drawGuideLine clips it. An end below it is
      // replaced by the crossing with the bottom or top edge.
      met = lineIntersectionF(end, pos, s, {ex, 0}, {ex, H}, kRulerLimit) && end.y < H;
    }
    if (!met) {
      const float ey = down ? H : 0;
      met = lineIntersectionF(end, pos, s, {0, ey}, {W, ey}, kRulerLimit);
    }
    if (!met) continue;
    drawGuideLine(dst, s, end, r.color);
  }
}

std::vector<uint8_t> TRadiantData::writeTypeData() const {
  std::vector<uint8_t> out(14, 0);
  std::memcpy(out.data(), &FRulerData.pos, 8);
  std::memcpy(out.data() + 8, &FRulerData.color, 4);
  std::memcpy(out.data() + 12, &FRulerData.space, 2);
  return out;
}

// Parses into a local record, so a short block leaves the ruler unchanged.
int32_t TRadiantData::readTypeData(const uint8_t* p, size_t len) {
  if (len < 14) return 9;
  SRadiantData d{};
  std::memcpy(&d.pos, p, 8);
  std::memcpy(&d.color, p + 8, 4);
  std::memcpy(&d.space, p + 12, 2);
  d.space = uint16_t(std::clamp<uint32_t>(d.space, kRadiantSpaceMin, kRadiantSpaceMax));
  if (!finitePt(d.pos)) d.pos = {0, 0};
  copyData(d);
  return 0;
}

}  // namespace zv
