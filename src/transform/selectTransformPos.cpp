// Source position maps: for every destination pixel (centre map) or pixel corner (corner
// maps) the position in the source that lands there, by the homography, the inverse
// bilinear mapping, or a blend of the two weighted by the perspective ratio.
#include <algorithm>

#include "transform/transformPosCommon.h"

namespace zv {

using namespace posmap;

namespace {

bool ensureInfoPaperWide(TTransformPosMaps& M, sSize paper) {
  const int64_t n = int64_t(std::max(paper.x, 0)) * std::max(paper.y, 0);
  if (M.FInfoPaperWide && int64_t(M.FTransformInfoArray.size()) == n) return true;
  M.FPrevCalcRect = {0, 0, 0, 0};
  M.FInfoPaperWide = sizeMap(M.FTransformInfoArray, std::max(paper.x, 0), std::max(paper.y, 0));
  return M.FInfoPaperWide;
}

bool ensurePosPaperWide(TTransformPosMaps& M, sSize paper) {
  const int64_t w = int64_t(std::max(paper.x, 0)) + 1, h = int64_t(std::max(paper.y, 0)) + 1;
  if (M.FPosPaperWide && int64_t(M.FCalcPosArray.size()) == w * h) return true;
  M.FPosPaperWide = sizeMap(M.FCalcPosArray, w, h);
  return M.FPosPaperWide;
}

}  // namespace

bool TSelectTransform::CalcTransformPos(int32_t L, TTransformPosMaps& M) {
  const bool ok = FMappingType == mmIntegration ? CalcIntegrationPos(L, M) : CalcCenterPos(L, M);
  if (!ok) return false;
  M.FPosCalculated = true;
  M.FCalcPosIndex = L;
  return true;
}

namespace {

// Writes the corner positions of the rectangle R (corners inclusive) at level L through
// put(x, y, position). Stops early (false) when stop() says so.
template <class Put, class Stop>
bool buildCorners(const TSelectTransform& T, int32_t L, const Rect64& R, Put put, Stop stop,
                  const Rect64* clip = nullptr) {
  const TStdTransformPoints& P = T.FSnapViewPoints;
  const Frame F(P, L);
  const float s = F.s;
  const TPointF F0 = T.FFirstPoints[mtTopLeft];
  const TPointF Fs{F0.x / s, F0.y / s};
  float WL = float(T.FFirstWidth), HL = float(T.FFirstHeight);
  if (L > 0) {
    WL = std::trunc((T.FFirstPoints[mtTopRight].x - F0.x) / s);
    HL = std::trunc((T.FFirstPoints[mtBottomRight].y - T.FFirstPoints[mtTopRight].y) / s);
  }
  const uint32_t q = T.FSnapPerspectiveRatio;
  const float r = float(q) / 100.0f;
  const bool convex = T.transformPointsIsConvex();
  Homog H{};
  const bool v3 = T.FTransformProcVersion > 2;
  H.org = v3 ? Fs : TPointF{0, 0};
  const bool useProj = convex && q > 0 && T.calcHomographyParam(L, H.h);
  const bool useBil = !useProj || q < 100;
  // Corners are inclusive: the pixels of C read the corners up to C.x1 and C.y1.
  const Rect64 C = clip ? intersect(R, *clip) : R;
  for (int64_t y = C.y0; y <= C.y1; ++y) {
    if (stop()) return false;
    float nx = 0, ny = 0, dn = 1;
    if (useProj) H.start(float(R.x0), float(y), nx, ny, dn);
    for (int64_t x = R.x0; x < C.x0; ++x) nx += H.h[0], ny += H.h[3], dn += H.h[6];
    for (int64_t x = C.x0; x <= C.x1; ++x, nx += H.h[0], ny += H.h[3], dn += H.h[6]) {
      TPointF bil{nanPos(), nanPos()};
      bool hasBil = false;
      if (useBil) {
        const TPointF d{float(x) - F.O.x, float(y) - F.O.y};
        float uA, vA, uB, vB, u, v;
        const int32_t code = TSelectTransform::calcInverseBilinearF(F.top, F.left, F.twist, d, F.bottom,
                                                                    F.right, uA, vA, uB, vB);
        if (chooseCandidate(code, uA, vA, uB, vB, u, v)) {
          bil = {Fs.x + WL * u, Fs.y + HL * v};
          hasBil = true;
        }
      }
      TPointF pos = bil;
      if (useProj) {
        const TPointF pr{H.org.x + nx / dn, H.org.y + ny / dn};
        if (q >= 100 || !hasBil)
          pos = pr;
        else
          pos = {r * pr.x + (1 - r) * bil.x, r * pr.y + (1 - r) * bil.y};
      }
      put(x, y, pos);
    }
  }
  return true;
}

}  // namespace

bool TSelectTransform::CalcIntegrationPos(int32_t L, TTransformPosMaps& M, const Rect64* clip) {
  if (!ensurePosPaperWide(M, FPaperSize)) return false;
  Rect64 R;
  if (!destRect(FSnapViewPoints, L, true, FPaperSize, R) || R.empty()) return true;
  if (clip && intersect(R, *clip).empty()) return true;
  const int64_t stride = int64_t(FPaperSize.x) + 1;
  TPointF* a = M.FCalcPosArray.data();
  return buildCorners(
      *this, L, R, [&](int64_t x, int64_t y, TPointF p) { a[y * stride + x] = p; },
      [&] { return StopMergeFlag(); }, clip);
}

bool TSelectTransform::CalcAllTransformPos(int32_t L, TTransformPosMaps& M) {
  Rect64 R;
  if (!destRect(FSnapViewPoints, L, false, FPaperSize, R)) return false;
  const int64_t w = std::max<int64_t>(R.x1 - R.x0 + 1, 0), h = std::max<int64_t>(R.y1 - R.y0 + 1, 0);
  // The box-local map takes the paper-wide corner map's array: that layout is gone now.
  M.FPosPaperWide = false;
  M.FPosCalculated = false;
  if (!sizeMap(M.FCalcPosArray, w, h)) return false;
  M.FBoxRect = {int32_t(R.x0), int32_t(R.y0), int32_t(R.x1), int32_t(R.y1)};
  TPointF* a = M.FCalcPosArray.data();
  buildCorners(
      *this, L, R, [&](int64_t x, int64_t y, TPointF p) { a[(y - R.y0) * w + (x - R.x0)] = p; },
      [] { return false; });
  M.FAllPosCalculated = true;
  M.FCalcPosIndex = L;
  return true;
}

bool TSelectTransform::CalcCenterPos(int32_t L, TTransformPosMaps& M, const Rect64* clip) {
  if (!transformPointsIsConvex()) return true;  // the map stays as the last convex frame left it
  if (!ensureInfoPaperWide(M, FPaperSize)) return false;
  const int64_t pw = FPaperSize.x;
  TTransformInfo* a = M.FTransformInfoArray.data();
  // Entries the last pass wrote that this one may not reach lose their source.
  const sRect& pr = M.FPrevCalcRect;
  if (pr.x1 > pr.x0 && pr.y1 > pr.y0)
    for (int64_t y = pr.y0; y < pr.y1; ++y)
      for (int64_t x = pr.x0; x < pr.x1; ++x) a[y * pw + x].tiTransformCenter = {kNoSource, kNoSource};
  Rect64 R;
  if (!destRect(FSnapViewPoints, L, true, FPaperSize, R)) return true;
  // Only the part asked for is solved; the accumulated products still start at the frame's
  // own corner, so that every entry is the bit pattern a frame-wide pass gives it.
  const Rect64 C = clip ? intersect(R, *clip) : R;
  M.FPrevCalcRect =
      C.empty() ? sRect{0, 0, 0, 0} : sRect{int32_t(C.x0), int32_t(C.y0), int32_t(C.x1), int32_t(C.y1)};
  if (C.empty()) return true;

  const Frame F(FSnapViewPoints, L);
  const Inline solver(F);
  const TPointF F0 = FFirstPoints[mtTopLeft];
  const float W64 = float(int64_t(FFirstWidth) * 64), H64 = float(int64_t(FFirstHeight) * 64);
  const uint32_t q = FSnapPerspectiveRatio;
  const float r = float(q) / 100.0f;
  const bool v3 = FTransformProcVersion > 2;
  Homog H{};
  H.org = v3 ? TPointF{F0.x / F.s, F0.y / F.s} : TPointF{0, 0};
  const bool proj = q > 0 && calcHomographyParam(L, H.h);
  for (int i = 0; i < 6; ++i) H.h[i] *= 64;
  const int32_t addX = v3 ? int32_t(std::floor(F0.x)) * 64 : 0,
                addY = v3 ? int32_t(std::floor(F0.y)) * 64 : 0;
  const float f0x64 = 64 * F0.x, f0y64 = 64 * F0.y;

  const float dy0 = float(R.y0) + 0.5f - F.O.y;
  float txdy = F.twist.x * dy0, lxdy = F.left.x * dy0;
  for (int64_t y = R.y0; y < C.y0; ++y) txdy += F.twist.x, lxdy += F.left.x;
  for (int64_t y = C.y0; y < C.y1; ++y, txdy += F.twist.x, lxdy += F.left.x) {
    if (StopMergeFlag()) return false;
    TTransformInfo* row = a + y * pw;
    const float dy = float(y) + 0.5f - F.O.y;
    const float dx0 = float(R.x0) + 0.5f - F.O.x;
    float tydx = F.twist.y * dx0, lydx = F.left.y * dx0;
    float nx = 0, ny = 0, dn = 1;
    if (proj) H.start(float(R.x0) + 0.5f, float(y) + 0.5f, nx, ny, dn);
    for (int64_t x = R.x0; x < C.x0; ++x)
      tydx += F.twist.y, lydx += F.left.y, nx += H.h[0], ny += H.h[3], dn += H.h[6];
    for (int64_t x = C.x0; x < C.x1;
         ++x, tydx += F.twist.y, lydx += F.left.y, nx += H.h[0], ny += H.h[3], dn += H.h[6]) {
      TPoint& c = row[x].tiTransformCenter;
      if (q == 0 || !proj) {
        const float dx = float(x) + 0.5f - F.O.x;
        float u, v;
        if (solver.solve(dx, dy, tydx, lydx, txdy, lxdy, u, v)) {
          const int32_t cx = floorPos(W64 * u + f0x64), cy = floorPos(H64 * v + f0y64);
          c = cx == kNoSource || cy == kNoSource ? TPoint{kNoSource, kNoSource} : TPoint{cx, cy};
        } else {
          c = {kNoSource, kNoSource};
        }
        continue;
      }
      const float inv = F.s / dn;  // scalar: see the anisotropic rows
      const float px = nx * inv, py = ny * inv;
      if (q >= 100) {
        const int32_t cx = roundPos(px), cy = roundPos(py);
        // The no-source value stays what it is; whole pixels of the corner are added to the rest.
        c = {cx == kNoSource ? kNoSource : int32_t(int64_t(cx) + addX),
             cy == kNoSource ? kNoSource : int32_t(int64_t(cy) + addY)};
        continue;
      }
      const float Px = v3 ? px + f0x64 : px, Py = v3 ? py + f0y64 : py;
      const float dx = float(x) + 0.5f - F.O.x;
      float u, v;
      if (solver.solve(dx, dy, tydx, lydx, txdy, lxdy, u, v) && u >= -0.01f && u <= 1.01f && v >= -0.01f &&
          v <= 1.01f) {
        c = {floorPos(r * Px + (1 - r) * (W64 * u + f0x64)), floorPos(r * Py + (1 - r) * (H64 * v + f0y64))};
      } else {
        c = {floorPos(Px), floorPos(Py)};
      }
    }
  }
  return true;
}

}  // namespace zv
