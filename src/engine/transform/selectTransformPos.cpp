// Source position maps: for every destination pixel (centre map) or pixel corner (corner
// maps) the position in the source that lands there, by the homography, the inverse
// bilinear mapping, or a blend of the two weighted by the perspective ratio.
#include <emmintrin.h>

#include <algorithm>
#include <vector>

#include "pixels/BlendRows.h"
#include "transform/transformPosCommon.h"

namespace zv {

using namespace posmap;

namespace {

bool ensureInfoPaperWide(TTransformPosMaps& M, sSize paper) {
  const int64_t n = int64_t(std::max(paper.x, 0)) * std::max(paper.y, 0);
  if (M.FInfoPaperWide && !M.FInfoUnfilled && int64_t(M.FTransformInfoArray.size()) == n) return true;
  M.FPrevCalcRect = {0, 0, 0, 0};
  M.FInfoPaperWide = sizeMap(M.FTransformInfoArray, std::max(paper.x, 0), std::max(paper.y, 0));
  M.FInfoUnfilled = false;
  return M.FInfoPaperWide;
}

bool ensurePosPaperWide(TTransformPosMaps& M, sSize paper) {
  const int64_t w = int64_t(std::max(paper.x, 0)) + 1, h = int64_t(std::max(paper.y, 0)) + 1;
  if (M.FPosPaperWide && int64_t(M.FCalcPosArray.size()) == w * h) return true;
  // Not cleared: a pass writes every corner of the part it builds, and readers keep to it.
  M.FPosPaperWide = sizeMapUnfilled(M.FCalcPosArray, w, h);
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
      [&] { return stopAsked(); }, clip);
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
  if (!buildCorners(
          *this, L, R, [&](int64_t x, int64_t y, TPointF p) { a[(y - R.y0) * w + (x - R.x0)] = p; },
          [&] { return stopAsked(); }))
    return false;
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

  CentreRows rows(*this, L, R);
  std::vector<TPoint> line(size_t(C.x1 - C.x0));
  for (int64_t y = C.y0; y < C.y1; ++y) {
    if (stopAsked()) return false;
    rows.row(y, C.x0, C.x1, line.data());
    TTransformInfo* e = a + y * pw + C.x0;
    for (size_t i = 0; i < line.size(); ++i) e[i].tiTransformCenter = line[i];
  }
  return true;
}

namespace posmap {

CentreRows::CentreRows(const TSelectTransform& T, int32_t L, const Rect64& R)
    : R_(R), F_(T.FSnapViewPoints, L), solver_(F_) {
  const TPointF F0 = T.FFirstPoints[mtTopLeft];
  W64_ = float(int64_t(T.FFirstWidth) * 64), H64_ = float(int64_t(T.FFirstHeight) * 64);
  q_ = T.FSnapPerspectiveRatio;
  r_ = float(q_) / 100.0f;
  v3_ = T.FTransformProcVersion > 2;
  H_.org = v3_ ? TPointF{F0.x / F_.s, F0.y / F_.s} : TPointF{0, 0};
  proj_ = q_ > 0 && T.calcHomographyParam(L, H_.h);
  for (int i = 0; i < 6; ++i) H_.h[i] *= 64;
  addX_ = v3_ ? int32_t(std::floor(F0.x)) * 64 : 0;
  addY_ = v3_ ? int32_t(std::floor(F0.y)) * 64 : 0;
  f0x64_ = 64 * F0.x, f0y64_ = 64 * F0.y;
  curY_ = INT64_MIN;
  txdy_ = lxdy_ = 0;
}

void CentreRows::row(int64_t y, int64_t x0, int64_t x1, TPoint* out) {
  const Frame& F = F_;
  if (curY_ == INT64_MIN || y < curY_) {
    const float dy0 = float(R_.y0) + 0.5f - F.O.y;
    txdy_ = F.twist.x * dy0, lxdy_ = F.left.x * dy0;
    curY_ = R_.y0;
  }
  for (; curY_ < y; ++curY_) txdy_ += F.twist.x, lxdy_ += F.left.x;
  const float txdy = txdy_, lxdy = lxdy_;
  const float dy = float(y) + 0.5f - F.O.y;
  float nx = 0, ny = 0, dn = 1;
  if (proj_) H_.start(float(R_.x0) + 0.5f, float(y) + 0.5f, nx, ny, dn);
  const float h0 = H_.h[0], h3 = H_.h[3], h6 = H_.h[6];
  if (proj_ && q_ >= 100) {
    // The sums run one after another (their bits depend on it); the divisions and roundings
    // that follow go by whole vectors.
    for (int64_t x = R_.x0; x < x0; ++x) nx += h0, ny += h3, dn += h6;
    const size_t n = size_t(x1 - x0);
    thread_local std::vector<float> sums;  // kept per thread: rows are asked for again and again
    if (sums.size() < 3 * n) sums.resize(3 * n);
    float *pnx = sums.data(), *pny = pnx + n, *pdn = pny + n;
    for (size_t i = 0; i < n; ++i, nx += h0, ny += h3, dn += h6) pnx[i] = nx, pny[i] = ny, pdn[i] = dn;
    centreProjRow(pnx, pny, pdn, int32_t(n), F.s, addX_, addY_, out);
    return;
  }
  const float dx0 = float(R_.x0) + 0.5f - F.O.x;
  float tydx = F.twist.y * dx0, lydx = F.left.y * dx0;
  for (int64_t x = R_.x0; x < x0; ++x) tydx += F.twist.y, lydx += F.left.y, nx += h0, ny += h3, dn += h6;
  for (int64_t x = x0; x < x1; ++x, ++out, tydx += F.twist.y, lydx += F.left.y, nx += h0, ny += h3, dn += h6) {
    TPoint& c = *out;
    if (q_ == 0 || !proj_) {
      const float dx = float(x) + 0.5f - F.O.x;
      float u, v;
      if (solver_.solve(dx, dy, tydx, lydx, txdy, lxdy, u, v)) {
        const int32_t cx = floorPos(W64_ * u + f0x64_), cy = floorPos(H64_ * v + f0y64_);
        c = cx == kNoSource || cy == kNoSource ? TPoint{kNoSource, kNoSource} : TPoint{cx, cy};
      } else {
        c = {kNoSource, kNoSource};
      }
      continue;
    }
    const float inv = F.s / dn;  // scalar: see the anisotropic rows
    const float px = nx * inv, py = ny * inv;
    const float Px = v3_ ? px + f0x64_ : px, Py = v3_ ? py + f0y64_ : py;
    const float dx = float(x) + 0.5f - F.O.x;
    float u, v;
    if (solver_.solve(dx, dy, tydx, lydx, txdy, lxdy, u, v) && u >= -0.01f && u <= 1.01f && v >= -0.01f &&
        v <= 1.01f) {
      c = {floorPos(r_ * Px + (1 - r_) * (W64_ * u + f0x64_)), floorPos(r_ * Py + (1 - r_) * (H64_ * v + f0y64_))};
    } else {
      c = {floorPos(Px), floorPos(Py)};
    }
  }
}

void CentreRows::rows(int64_t y, int32_t count, int64_t x0, int64_t x1, TPoint* out, size_t stride) {
  static const bool avx2 = cpuHasAVX2();
  if (!(proj_ && q_ >= 100) || !avx2 || count < 2 || count > 8 || x1 <= x0) {
    for (int32_t k = 0; k < count; ++k) row(y + k, x0, x1, out + size_t(k) * stride);
    return;
  }
  // The homography rows side by side, one to a lane (spare lanes repeat the last row).
  float nx[8], ny[8], dn[8];
  for (int32_t k = 0; k < 8; ++k)
    H_.start(float(R_.x0) + 0.5f, float(y + std::min(k, count - 1)) + 0.5f, nx[k], ny[k], dn[k]);
  centreProjRows8AVX2(nx, ny, dn, H_.h[0], H_.h[3], H_.h[6], x0 - R_.x0, int32_t(x1 - x0), F_.s, addX_, addY_,
                      count, out, stride);
}

namespace {
// One entry as the scalar rows compute it.
inline TPoint projEntry(float nx, float ny, float dn, float s, int32_t addX, int32_t addY) {
  const float inv = s / dn;
  const int32_t cx = roundPos(nx * inv), cy = roundPos(ny * inv);
  // The no-source value stays what it is; whole pixels of the corner are added to the rest.
  return {cx == kNoSource ? kNoSource : int32_t(int64_t(cx) + addX),
          cy == kNoSource ? kNoSource : int32_t(int64_t(cy) + addY)};
}
}  // namespace

void centreProjRowSSE2(const float* nx, const float* ny, const float* dn, int32_t n, float s, int32_t addX,
                       int32_t addY, TPoint* out) {
  const __m128 S = _mm_set1_ps(s);
  const __m128i none = _mm_set1_epi32(kNoSource), ax = _mm_set1_epi32(addX), ay = _mm_set1_epi32(addY);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 inv = _mm_div_ps(S, _mm_loadu_ps(dn + i));
    const __m128i cx = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(nx + i), inv));
    const __m128i cy = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(ny + i), inv));
    // x + add where there is a source (wrapping, as the scalar sum cut to 32 bits).
    const __m128i mx = _mm_cmpeq_epi32(cx, none), my = _mm_cmpeq_epi32(cy, none);
    const __m128i X = _mm_or_si128(_mm_and_si128(mx, none), _mm_andnot_si128(mx, _mm_add_epi32(cx, ax)));
    const __m128i Y = _mm_or_si128(_mm_and_si128(my, none), _mm_andnot_si128(my, _mm_add_epi32(cy, ay)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi32(X, Y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 2), _mm_unpackhi_epi32(X, Y));
  }
  for (; i < n; ++i) out[i] = projEntry(nx[i], ny[i], dn[i], s, addX, addY);
}

void centreProjRow(const float* nx, const float* ny, const float* dn, int32_t n, float s, int32_t addX,
                   int32_t addY, TPoint* out) {
  static const bool avx2 = cpuHasAVX2();
  int32_t i = 0;
  if (avx2 && n >= 8) {
    i = n & ~7;
    centreProjRowAVX2(nx, ny, dn, i, s, addX, addY, out);
  }
  centreProjRowSSE2(nx + i, ny + i, dn + i, n - i, s, addX, addY, out + i);
}

}  // namespace posmap

}  // namespace zv
