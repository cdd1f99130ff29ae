// Drawing of the perspective ruler's guides and handles into the ruler image.
#include <cmath>

#include "pixels/gutil.h"
#include "rulers/Perspective.h"
#include "rulers/rulerDraw.h"

namespace zv {
namespace {

// A non-finite position is dropped before it is cut to whole pixels, and a disc whose box lies
// wholly outside the image is skipped. The black outline goes on after the fill so that it stays
// visible.
void handleDisc(TMTC& dst, TPointF pos, int32_t r, uint32_t fill) {
  if (!finitePt(pos)) return;
  const int32_t x = truncSat(pos.x), y = truncSat(pos.y);
  // The sums are done in 64 bits because a far-off coordinate plus or minus r could overflow
  // int32_t. With width 100 and r 5, x from -5 to 104 passes.
  if (int64_t(x) + r < 0 || int64_t(y) + r < 0 || int64_t(x) - r >= dst.width() ||
      int64_t(y) - r >= dst.height())
    return;
  drawCircle(dst, sBox{x - r, y - r, 2 * r, 2 * r}, fill, true);
  drawCircle(dst, sBox{x - r, y - r, 2 * r, 2 * r}, 0xFF000000u, false);
}

void styledHandle(TMTC& dst, const SControlPoint& cp, int32_t r, uint32_t fill) {
  handleDisc(dst, cp.pos, cp.isActive ? r + 2 : r, cp.isActive ? 0xFFFF0000u : fill);
}

// The radius of 37 equals the offset drawPers gives the two turning handles, so both sit on this
// ring.
void ring(TMTC& dst, TPointF c, uint32_t col, bool active) {
  if (!finitePt(c)) return;
  // An idle ring keeps its colour bits but gets half the alpha: 0xFF becomes 0x7F.
  if (!active) col = (col & 0x00FFFFFFu) | (((col >> 24) >> 1) << 24);
  const int32_t x = truncSat(c.x), y = truncSat(c.y);
  if (int64_t(x) + 37 < 0 || int64_t(y) + 37 < 0 || int64_t(x) - 37 >= dst.width() ||
      int64_t(y) - 37 >= dst.height())
    return;
  drawCircle(dst, sBox{x - 37, y - 37, 74, 74}, col, false);
}

TPointF truncOffset(TPointF p, float t, float len) {
  return {float(truncSat(p.x + len * std::cos(t))), float(truncSat(p.y + len * std::sin(t)))};
}

}  // namespace

// The view settings are stored first because the grid code reads them from the fields. Guides are
// drawn before handles, so the handles end up on top.
void TPerspectiveData::drawPers(TMTC& dst, float viewRad, float viewScale, bool viewFlip, bool showHandles) {
  FCanvasViewRad = viewRad;
  FCanvasViewScale = viewScale;
  FCanvasFlipHorizon = viewFlip;
  const float W = float(dst.width()), H = float(dst.height());
  const SPersLineData& e = FViewEyeLevel;
  const TPointF ep = e.movePoint.pos;
  const float te = onScreen(e.angle);
  if (e.visible && finitePt(ep)) {
    TPointF a{0, ep.y}, b{W - 1, ep.y};
    if (!(viewRad == 0 && e.angle == 0)) {
      // When adding the cosine part no longer changes ep.x in float precision, the line counts as
      // vertical and the slope form is avoided.
      if (ep.x != ep.x + 37 * std::cos(te)) {
        const float k = std::tan(te);
        if (k != 0) {
          // F is the line's height at x = 0 and Mk its height at x = W. With ep (100, 50), slope 1
          // and a 200 by 100 image, F is -50 and Mk is 150, so the ends become (50, 0) and (150,
          // 99).
          const float F = ep.y - ep.x * k;
          a = F <= 0 ? TPointF{-F / k, 0} : TPointF{0, F};
          const float Mk = W * k + F;
          b = H - 1 >= Mk ? TPointF{W - 1, Mk} : TPointF{(H - F) / k, H - 1};
        }
      } else {
        a = {ep.x, 0};
        b = {ep.x, H - 1};
      }
    }
    drawGuideLine(dst, a, b, e.color);
  }
  for (size_t i = 0; i < FViewVanishings.size(); ++i) {
    drawFloorGrid(dst, i);
    const SVanishingPoint& v = FViewVanishings[i];
    const TPointF vp = v.vanishingPoint.pos;
    for (const SPersLineData* l : {&v.persLine1, &v.persLine2}) {
      if (!l->visible) continue;
      const TPointF m = l->movePoint.pos;
      // The guide runs from the vanishing point through its handle to the bottom or top edge, by
      // the sign of d. With vp (100, 50), handle (150, 100) and H 300 it ends at (350, 300). A
      // level line has d = 0 and goes to a side edge instead, which avoids the division.
      const float d = m.y - vp.y;
      TPointF end;
      if (d == 0)
        end = {m.x >= vp.x ? W : 0, m.y};
      else if (d > 0)
        end = {vp.x + (H - vp.y) * ((m.x - vp.x) / d), H};
      else
        end = {vp.x - vp.y * ((m.x - vp.x) / d), 0};
      drawGuideLine(dst, vp, end, l->color);
    }
  }
  if (!showHandles) return;
  if (e.visible) {
    styledHandle(dst, e.movePoint, 7, 0xFFFFFFFFu);
    handleDisc(dst, ep, 3, 0xFF000000u);
    // Both turning handles light up together, whichever of the two is active.
    const bool act = e.rotPoint1.isActive || e.rotPoint2.isActive;
    ring(dst, ep, e.color, act);
    handleDisc(dst, truncOffset(ep, te, 37), act ? 5 : 3, act ? 0xFFFF0000u : 0xFFFFFFFFu);
    handleDisc(dst, truncOffset(ep, te, -37), act ? 5 : 3, act ? 0xFFFF0000u : 0xFFFFFFFFu);
  }
  for (const SVanishingPoint& v : FViewVanishings) {
    styledHandle(dst, v.vanishingPoint, 5, 0xFFFFFFFFu);
    for (const SPersLineData* l : {&v.persLine1, &v.persLine2}) {
      if (!l->visible) continue;
      styledHandle(dst, l->movePoint, 4, 0xFFFFFFFFu);
      const bool act = l->rotPoint1.isActive || l->rotPoint2.isActive;
      ring(dst, l->movePoint.pos, l->color, act);
      const float t = onScreen(l->angle);
      handleDisc(dst, truncOffset(l->movePoint.pos, t, 37), act ? 5 : 3, act ? 0xFFFF0000u : 0xFFFFFFFFu);
      handleDisc(dst, truncOffset(l->movePoint.pos, t, -37), act ? 5 : 3, act ? 0xFFFF0000u : 0xFFFFFFFFu);
    }
  }
  SPersGridData& g = FViewGridPoint;
  for (const SControlPoint* cp : {&g.floorPoint1, &g.floorPoint2, &g.floorPoint3, &g.floorPoint4})
    styledHandle(dst, *cp, 3, 0xFF0000FFu);
  if (g.wall1Visible) styledHandle(dst, g.heightPoint1, 3, 0xFFFCA23Cu);
  if (g.wall2Visible && rulerType() != typeRulerPersOne) styledHandle(dst, g.heightPoint2, 3, 0xFFFCA23Cu);
  if (g.floorVisible) styledHandle(dst, g.widthPoint, 3, 0xFFFFFFFFu);
  // The horizon and ground handles take opposite quarter turns from the eye level, and the floor's
  // side decides which gets which, so they point away from each other.
  const bool b = isFloorBelowEyeLevel(false);
  const TPointF hz = truncOffset(ep, onScreen(b ? e.angle - kRulerPi / 2 : e.angle + kRulerPi / 2), 17);
  TPointF base = g.floorPoint1.pos;
  if (rulerType() == typeRulerPersOne)
    base = {(g.floorPoint1.pos.x + g.floorPoint2.pos.x) / 2, (g.floorPoint1.pos.y + g.floorPoint2.pos.y) / 2};
  const TPointF gr = truncOffset(base, onScreen(b ? e.angle + kRulerPi / 2 : e.angle - kRulerPi / 2), 17);
  handleDisc(dst, hz, g.horizonLevel.isActive ? 5 : 3, g.horizonLevel.isActive ? 0xFFFF0000u : 0xFF888888u);
  handleDisc(dst, gr, g.groundLevel.isActive ? 5 : 3, g.groundLevel.isActive ? 0xFFFF0000u : 0xFF888888u);
}

}  // namespace zv
