// Handle positions of the perspective and circle rulers between the paper and the view.
// Their hit tests and drawing work in view pixels, so every view change and every drag
// step brings the paper positions over first.
#include "docview/WindowOverlay.h"
#include "rulers/CircleRuler.h"
#include "rulers/Perspective.h"

namespace zv {

namespace {

void toView(const TViewGeometry& v, const SControlPoint& src, SControlPoint& dst) {
  dst.pos = v.PaperPos2ViewPos(src.pos, 0);
}
void toPaper(const TViewGeometry& v, const SControlPoint& src, SControlPoint& dst) {
  dst.pos = v.ViewPos2PaperPos(src.pos, 0);
}
void lineToView(const TViewGeometry& v, const SPersLineData& src, SPersLineData& dst) {
  toView(v, src.movePoint, dst.movePoint);
  toView(v, src.rotPoint1, dst.rotPoint1);
  toView(v, src.rotPoint2, dst.rotPoint2);
}

}  // namespace

void setPersViewPos(TPerspectiveData& r, const TViewGeometry& v, bool isEditing) {
  const SPersLineData& e = isEditing ? r.FTmpEyeLevel : r.FEyeLevel;
  const TArrayVanishingPoint& vs = isEditing ? r.FTmpVanishings : r.FVanishingPoints;
  const SPersGridData& g = isEditing ? r.FTmpGridPoint : r.FGridPoint;
  // The on-screen directions of the dependent handles follow the view's angle and mirror
  // even before the guides are drawn in it.
  r.FCanvasViewRad = v.FViewRad;
  r.FCanvasViewScale = float(v.GetZoomLevel());
  r.FCanvasFlipHorizon = v.FViewFlipHorizontal;
  lineToView(v, e, r.FViewEyeLevel);
  if (r.FViewVanishings.size() < vs.size()) r.FViewVanishings.resize(vs.size());
  for (size_t i = 0; i < vs.size(); ++i) {
    SVanishingPoint& d = r.FViewVanishings[i];
    toView(v, vs[i].vanishingPoint, d.vanishingPoint);
    lineToView(v, vs[i].persLine1, d.persLine1);
    lineToView(v, vs[i].persLine2, d.persLine2);
  }
  SPersGridData& d = r.FViewGridPoint;
  toView(v, g.floorPoint1, d.floorPoint1);
  toView(v, g.floorPoint2, d.floorPoint2);
  toView(v, g.floorPoint3, d.floorPoint3);
  toView(v, g.floorPoint4, d.floorPoint4);
  toView(v, g.heightPoint1, d.heightPoint1);
  toView(v, g.heightPoint2, d.heightPoint2);
  toView(v, g.widthPoint, d.widthPoint);
  toView(v, g.horizonLevel, d.horizonLevel);
  toView(v, g.groundLevel, d.groundLevel);
}

void setPersRelativePos(TPerspectiveData& r, const TViewGeometry& v) {
  toPaper(v, r.FViewEyeLevel.rotPoint1, r.FEyeLevel.rotPoint1);
  toPaper(v, r.FViewEyeLevel.rotPoint2, r.FEyeLevel.rotPoint2);
  for (size_t i = 0; i < r.FVanishingPoints.size() && i < r.FViewVanishings.size(); ++i) {
    const SVanishingPoint& s = r.FViewVanishings[i];
    SVanishingPoint& d = r.FVanishingPoints[i];
    toPaper(v, s.persLine1.rotPoint1, d.persLine1.rotPoint1);
    toPaper(v, s.persLine1.rotPoint2, d.persLine1.rotPoint2);
    toPaper(v, s.persLine2.rotPoint1, d.persLine2.rotPoint1);
    toPaper(v, s.persLine2.rotPoint2, d.persLine2.rotPoint2);
  }
  toPaper(v, r.FViewGridPoint.horizonLevel, r.FGridPoint.horizonLevel);
  toPaper(v, r.FViewGridPoint.groundLevel, r.FGridPoint.groundLevel);
}

void setCircleRulerViewPos(TCircleRulerData& r, const TViewGeometry& v, bool isEditing) {
  const SCircleRulerData& s = isEditing ? r.FTmpRulerData : r.FRulerData;
  SCircleRulerData& d = r.FViewRulerData;
  toView(v, s.ctrlCenter, d.ctrlCenter);
  toView(v, s.ctrlTop, d.ctrlTop);
  toView(v, s.ctrlBottom, d.ctrlBottom);
  toView(v, s.ctrlRight, d.ctrlRight);
  toView(v, s.ctrlLeft, d.ctrlLeft);
}

}  // namespace zv
