// The tips of the fourth-generation pen: the fall-off table by distance and the maps
// of a round or flattened tip (radius, covered area and the final tip alpha) in 16.16
// fixed point. A dab reads one map value per pixel; the maps are rebuilt only when the
// quantised radius, flatness or angle changes, or per dab at its exact position.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "brush/PenCoverage.h"
#include "brush/penObjects.h"
#include "brush/penRecords.h"
#include "pixels/exUtils.h"

namespace zv {

inline bool operator==(const SPenParam& a, const SPenParam& b) {
  return a.radius == b.radius && a.flatRate == b.flatRate && a.degree == b.degree && a.radiusMin == b.radiusMin;
}
inline bool operator==(const SPenAttr& a, const SPenAttr& b) { return a.antiOff == b.antiOff; }
inline bool operator==(const SGradeMapParam& a, const SGradeMapParam& b) {
  return a.mapType == b.mapType && a.flatRate == b.flatRate && a.addRate == b.addRate;
}
constexpr SGradeMapParam kDefaultGradeMap{GMAP_LINEAR, 0, 0};
// The hard-edge threshold: below t nothing, from t on full alpha; 0 keeps the value.
inline int32_t applyAntiOff(const SPenAttr& a, int32_t v) {
  if (a.antiOff == 0) return v;
  return v < a.antiOff ? 0 : 255 * 65536;
}

// The fraction of a pixel square (centre (dx, dy) from the tip centre, half sizes hh, hw)
// on the centre's side of the tangent at distance R; all in 16.16.
int32_t squareCoverage(int32_t dx, int32_t dy, int32_t d, int32_t R, int32_t hh, int32_t hw);
// Samples per pixel for a map whose larger side is m pixels.
int32_t calcRate(int32_t m);
// A radius rounded down to the step its size asks for (16.16); 0 becomes 1/16 pixel.
int32_t quantizeTipRadius(int32_t r);

// Where a tip's map lies: its half extents (as requested and as laid out), its centre
// and rectangle inside the map, the samples per pixel and the map size in pixels and in
// samples. All lengths 16.16.
struct STipFrame {
  sSize szR{0, 0}, szRreq{0, 0};
  TPoint center{0, 0};
  sRect penRect{0, 0, 0, 0};
  int32_t rate = 1;
  sSize isize{0, 0}, zsize{0, 0};
};
// Lays out a map for half extents a, b. With rotate (image tips) the extents are first
// zoomed by zoomShifted (the zoom percentage shifted left by 16) and turned by the
// angle whose 16.16 sine and cosine are given. rateOf picks the samples per pixel.
STipFrame makeTipFrame(int32_t a, int32_t b, bool rotate, int32_t zoomShifted, int32_t fsin, int32_t fcos,
                       int32_t (*rateOf)(int32_t));
// Flatness in whole percent and angle in whole degrees of a nib, as the tip maps read them.
int32_t nibFlatPercent(const CPenShapeObj& obj);
int32_t nibDegree(const CPenShapeObj& obj);
// The picture of an image nib under every sample of a frame: for sample (i, j) the call
// receives its turned and stretched position (x', y', 16.16 pixels) and the covered
// share, 65536 minus the picture's mean under the sample's source window (the picture
// holds 0 where the tip is solid), 0 where the window misses the picture. False when the
// picture cannot be read.
bool sampleImageTip(const CPenShapeObj& obj, const STipFrame& f, int32_t fsin, int32_t fcos,
                    const std::function<void(int32_t i, int32_t j, int32_t xr, int32_t yr, int32_t area)>& out);

class CPenShape {
 public:
  explicit CPenShape(CGradeMapObj* map = nullptr);

  bool switchAreaMap(bool sw);
  bool updateGradeMap();
  bool buildRound(int32_t r);
  bool buildEllipse(int32_t r, int32_t flt, int32_t deg);
  bool makeCircleMap(int32_t x, int32_t y, bool dirX, int32_t r);
  bool makeEllipseMap(int32_t x, int32_t y, bool dirX, int32_t deg, int32_t flt, int32_t r);
  // An image tip from a nib's picture, zoom, flatness and angle; without force nothing is
  // rebuilt while the same nib is laid out the same way.
  bool buildImage(CPenShapeObj* obj, bool force);
  int32_t getValueCenter(int32_t dx, int32_t dy) const;

  bool isEnable() const { return enable; }
  sSize ShapeSize() const { return szR; }
  int32_t Rate() const { return rate; }
  sSize ISize() const { return isize; }
  TPoint Center() const { return center; }
  int32_t Radius() const { return radius; }

 private:
  bool setupSize(int32_t a, int32_t b, bool rotate);
  bool sizeArrays(sSize z);
  void buildDataMap();
  void setAngle(int32_t deg);
  // The map centre for a dab whose centre pixel lies o cells in: the dab's own offset in
  // that pixel, so that every pixel reads its own cell.
  void centerAt(int32_t cx, int32_t cy, SCoverOrigin o);

  bool enable = false;
  bool enbRadiusMap = true;
  bool enbAreaMap = false;
  bool enbGradeMap = true;
  int32_t radius = 0;
  int32_t flatrate = 100;
  int32_t degree = 0;
  float radian = 0;
  int32_t fsin = 0, fcos = 65536;
  sSize szR{0, 0}, szRreq{0, 0};
  TPoint center{0, 0};
  sRect penRect{0, 0, 0, 0};
  CGradeMapObj* mapObj = nullptr;
  const CPenShapeObj* shapeObj = nullptr;
  int32_t shapeId = 0;
  SFxMap shapeAry, areaAry, dataAry;
  int32_t rate = 1;
  sSize isize{0, 0}, zsize{0, 0};
  SEllipseParam elps{};
};

}  // namespace zv
