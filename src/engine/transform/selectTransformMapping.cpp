// Mappings between the start frame and the transformed frame: the homography from the
// snapshot frame back to the source, the convexity test that allows it, the inverse
// bilinear coordinates, and the older image transform that replays old recordings.
#include <algorithm>
#include <cmath>

#include "pixels/sampleTransformed.h"
#include "transform/selectTransform.h"

namespace zv {

bool TSelectTransform::calcHomographyParam(int32_t L, float (&h)[8]) const {
  // Both arrays list the corners clockwise from top left. calcHomography gets them as matching
  // pairs, so any reordering has to be made in both.
  const TPointF X[4] = {FFirstPoints[mtTopLeft], FFirstPoints[mtTopRight], FFirstPoints[mtBottomRight],
                        FFirstPoints[mtBottomLeft]};
  const TPointF U[4] = {FSnapViewPoints[mtTopLeft], FSnapViewPoints[mtTopRight],
                        FSnapViewPoints[mtBottomRight], FSnapViewPoints[mtBottomLeft]};
  return calcHomography(X, U, L, FTransformProcVersion > 2, h);
}

bool TSelectTransform::transformPointsIsConvex() const {
  const TPointF P0 = FSnapViewPoints[0], P1 = FSnapViewPoints[1], P2 = FSnapViewPoints[2],
                P3 = FSnapViewPoints[3];
  auto sub = [](TPointF a, TPointF b) { return TPointF{a.x - b.x, a.y - b.y}; };
  auto crs = [](TPointF a, TPointF b) { return a.x * b.y - a.y * b.x; };
  // Each term is the winding of one triangle out of the four corners. Equal signs mean a convex
  // frame; a mirrored one gives four negative terms and passes too. For a unit square with bottom
  // right pulled in to (0.2,0.2), the second term is -0.6 while the first is 1, so it fails.
  const float c[4] = {crs(sub(P0, P3), sub(P1, P3)), crs(sub(P1, P3), sub(P2, P3)),
                      crs(sub(P1, P0), sub(P2, P0)), crs(sub(P0, P3), sub(P2, P0))};
  const int pos = int(c[0] > 0) + int(c[1] > 0) + int(c[2] > 0) + int(c[3] > 0);
  // A frame collapsed to a line or a point has no positive term and counts as convex.
  return pos == 4 || pos == 0;
}

// r1 takes the plus root and r2 the minus root: 1, -3, 2 gives 2 and 1. A linear equation puts its
// single root in both. With no real root both are 0, but with A and B both zero r1 and r2 are not
// written.
bool TSelectTransform::solveQuadratic(float A, float B, float C, float& r1, float& r2) {
  if (A != 0) {
    r1 = r2 = 0;
    const float D = B * B - 4 * A * C;
    if (D < 0) return false;
    const float s = std::sqrt(D);
    r1 = (s - B) / (2 * A);
    r2 = (-B - s) / (2 * A);
    return true;
  }
  if (B != 0) {
    r1 = r2 = -C / B;
    return true;
  }
  return false;
}

void TSelectTransform::calcInverseBilinear(TPoint e1, TPoint e2, TPoint e3, TPoint q, TPoint bottom,
                                           TPoint right, float& uA, float& vA, float& uB, float& vB) {
  // Solves q = e1*u + e2*v + e3*u*v, with q measured from the top left corner. Eliminating v
  // leaves A*u*u + B*u + C = 0. The products are formed in 64 bits, so they stay exact until the
  // conversion to float.
  const int64_t A = int64_t(e3.x) * e1.y - int64_t(e3.y) * e1.x;
  const int64_t B = int64_t(q.x) * e3.y - int64_t(e1.x) * e2.y + int64_t(e2.x) * e1.y - int64_t(e3.x) * q.y;
  int64_t C = int64_t(q.x) * e2.y - int64_t(e2.x) * q.y;
  if (A == 0 && B == 0) {
    // -1 lies outside the 0 to 1 range, so inverseBilinearInside rejects the pair; the same value
    // marks an absent second root below.
    uA = vA = uB = vB = -1;
    return;
  }
  if (A == 0) {
    // With left and right edges both vertical, x says nothing about v, so C is swapped to make -C
    // / B yield v instead of u. The k == 0 branches then sort it out.
    if (e2.x == 0 && right.x == 0) C = int64_t(q.y) * e1.x - int64_t(q.x) * e1.y;
    uA = float(-C) / float(B);
    const float k = float(e2.x) + float(e3.x) * uA;
    if (k != 0) {
      vA = (float(q.x) - float(e1.x) * uA) / k;
    } else if (e1.y == 0) {
      // With a level top edge the axes separate: for e1 (10,0), e2 (0,20) and q (5,5), u = 5 / 10
      // and v = 5 / 20, replacing the value computed above.
      uA = e1.x != 0 ? float(q.x) / float(e1.x) : float(q.x) / float(bottom.x);
      vA = e2.y != 0 ? float(q.y) / float(e2.y) : float(q.y) / float(bottom.y);
    } else {
      // The root found above was v, so it is moved over and u is recovered from the y equation.
      vA = uA;
      uA = (float(q.y) - float(right.y) * vA) / float(e1.y);
    }
    uB = vB = -1;
    return;
  }
  if (!solveQuadratic(float(A), float(B), float(C), uA, uB)) {
    uA = uB = 0;
    vA = vB = -1;
    return;
  }
  auto vOf = [&](float u) {
    const float k = float(e2.x) + float(e3.x) * u;
    // The x equation gives v unless its divisor is exactly zero, and then y is tried.
    if (k != 0) return (float(q.x) - float(e1.x) * u) / k;
    const float k2 = float(e2.y) + float(e3.y) * u;
    if (k2 != 0) return (float(q.y) - float(e1.y) * u) / k2;
    return -1.0f;
  };
  vA = vOf(uA);
  vB = vOf(uB);
}

bool TSelectTransform::inverseBilinearInside(TPoint e1, TPoint e2, TPoint e3, TPoint q, TPoint bottom, TPoint right,
                                             float& u, float& v) {
  float uA, vA, uB, vB;
  calcInverseBilinear(e1, e2, e3, q, bottom, right, uA, vA, uB, vB);
  // Bounds are inclusive, so points on the frame's border count as inside. A folded frame can have
  // both roots in range, and the first then wins. NaN fails these comparisons; u and v are written
  // on success alone.
  if (uA >= 0 && uA <= 1 && vA >= 0 && vA <= 1) {
    u = uA, v = vA;
    return true;
  }
  if (uB >= 0 && uB <= 1 && vB >= 0 && vB <= 1) {
    u = uB, v = vB;
    return true;
  }
  return false;
}

int32_t TSelectTransform::calcInverseBilinearF(TPointF e1, TPointF e2, TPointF e3, TPointF q, TPointF bottom,
                                               TPointF right, float& uA, float& vA, float& uB, float& vB) {
  // The coefficients go through whole numbers: nearly parallel frames become linear.
  const float A = std::nearbyint(e3.x * e1.y - e3.y * e1.x);
  const float B = std::nearbyint(q.x * e3.y - e1.x * e2.y + e2.x * e1.y - e3.x * q.y);
  float C = std::nearbyint(q.x * e2.y - e2.x * q.y);
  // The result is a bit mask: 1 for a usable first pair, 2 for the second, 3 for both. Usable
  // means solved, not within 0 to 1, so the caller has to check the range.
  uA = vA = uB = vB = -1;
  if (A == 0 && B == 0) return 0;
  if (A == 0) {
    if (e2.x == 0 && right.x == 0) C = q.y * e1.x - q.x * e1.y;
    uA = -C / B;
    const float k = e2.x + e3.x * uA;
    if (k != 0) {
      vA = (q.x - e1.x * uA) / k;
    } else if (e1.y == 0) {
      uA = e1.x != 0 ? q.x / e1.x : q.x / bottom.x;
      vA = e2.y != 0 ? q.y / e2.y : q.y / bottom.y;
    } else {
      vA = uA;
      uA = (q.y - right.y * vA) / e1.y;
    }
    return 1;
  }
  if (!solveQuadratic(A, B, C, uA, uB)) {
    uA = uB = 0;
    return 0;
  }
  // The better-conditioned member gives v (see the position maps' solver).
  auto vOf = [&](float u, float& v) {
    const float k = e2.x + e3.x * u;
    const float k2 = e2.y + e3.y * u;
    if (k != 0 && std::fabs(k) >= std::fabs(k2)) {
      v = (q.x - e1.x * u) / k;
      return true;
    }
    if (k2 != 0) {
      v = (q.y - e1.y * u) / k2;
      return true;
    }
    v = -1;
    return false;
  };
  return (vOf(uA, vA) ? 1 : 0) | (vOf(uB, vB) ? 2 : 0);
}

// ---- the older image transform ----------------------------------------------------------

void TSelectTransform::blendPixelOver(sBGRA& d, sBGRA s) {
  // The colour under a fully transparent pixel would otherwise tint the result, so the source is
  // copied whole.
  if (d.A == 0) {
    d = s;
    return;
  }
  const uint32_t a = s.A;
  auto ch = [&](uint8_t dc, uint8_t sc) {
    // Each product is truncated separately. With a = 128, 200 under 100 becomes 99 + 50 = 149.
    return uint8_t(std::min<uint32_t>(dc * (255 - a) / 255 + a * sc / 255, 255));
  };
  d.B = ch(d.B, s.B);
  d.G = ch(d.G, s.G);
  d.R = ch(d.R, s.R);
  d.A = uint8_t(std::min<uint32_t>(a + d.A * (255 - a) / 255, 255));
}

// Walks the destination's bounding box and maps each pixel back into the source, so an enlarged
// image gets no holes. Returns false if the clipped box is empty or the source is not enabled.
bool TSelectTransform::transformImage(CBlockVMTC& dst, const TMTC& src, bool aa) {
  const TStdTransformPoints& V = FViewPoints;
  const sRectF f = calcPointsRectF(V.p);
  const int32_t x0 = std::clamp(roundOff(f.x0), 0, dst.Width()),
                x1 = std::clamp(roundOff(f.x1), 0, dst.Width());
  const int32_t y0 = std::clamp(roundOff(f.y0), 0, dst.Height()),
                y1 = std::clamp(roundOff(f.y1), 0, dst.Height());
  if (x0 == x1 || y0 == y1 || !src.isEnable()) return false;
  const int32_t W = src.width(), H = src.height();
  int32_t sx = 1, sy = 1;
  if (aa) {
    // Source pixels per destination pixel, rounded: a source 402 wide shown across 100 gives 4.
    sx = W > 2 ? int32_t(std::trunc(1.0 / ((double(x1) - x0) / (W - 2)) + 0.5)) : 1;
    sy = H > 2 ? int32_t(std::trunc(1.0 / ((double(y1) - y0) / (H - 2)) + 0.5)) : 1;
  }
  // Without smoothing the mapping starts at source column and row 1: for W = 100, u from 0 to 1
  // runs from 1 to 99. simpleMoveImage has the same offset, so both paths line up.
  const float o = aa ? 0.0f : 1.0f;
  auto rd = [](TPointF a, TPointF b) { return TPoint{roundOff(a.x - b.x), roundOff(a.y - b.y)}; };
  const TPoint e1 = rd(V[mtTopRight], V[mtTopLeft]), e2 = rd(V[mtBottomLeft], V[mtTopLeft]);
  const TPoint e3{roundOff(V[mtTopLeft].x - V[mtTopRight].x - V[mtBottomLeft].x + V[mtBottomRight].x),
                  roundOff(V[mtTopLeft].y - V[mtTopRight].y - V[mtBottomLeft].y + V[mtBottomRight].y)};
  const TPoint bottom = rd(V[mtBottomRight], V[mtBottomLeft]), right = rd(V[mtBottomRight], V[mtTopRight]);
  // Both ends inclusive, as recorded transforms were drawn; the last row and column are
  // kept inside the destination.
  for (int32_t y = y0; y <= y1 && y < dst.Height(); ++y)
    for (int32_t x = x0; x <= x1 && x < dst.Width(); ++x) {
      // Rounded like the frame vectors, because the solver takes whole-number points.
      const TPoint q{roundOff(float(x) - V[mtTopLeft].x), roundOff(float(y) - V[mtTopLeft].y)};
      float u, v;
      if (!inverseBilinearInside(e1, e2, e3, q, bottom, right, u, v)) continue;
      const float I = o + u * (float(W) - 1 - o), J = o + v * (float(H) - 1 - o);
      sBGRA* d = dst.seekPixelNC(x, y);
      if (!d) continue;
      if (!aa) {
        const int32_t ix = std::clamp(roundOff(I), 0, W - 1), iy = std::clamp(roundOff(J), 0, H - 1);
        blendPixelOver(*d, *src.pixel(ix, iy));
      } else {
        // The source rectangle's average is laid over what the layer holds there.
        sFRect fp{I, J, I + float(sx), J + float(sy)};
        sampleTransformedArea32(d, src, fp);
      }
    }
  return true;
}

bool TSelectTransform::simpleMoveImage(CBlockVMTC& dst, const TMTC& src) {
  // False means nothing was attempted; true is also returned when the frame misses the destination
  // and no pixel is drawn.
  if (!FIsSimpleTrans) return false;
  int32_t mx = INT32_MAX, my = INT32_MAX, Mx = INT32_MIN, My = INT32_MIN;
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i) {
    const int32_t x = roundOff(FViewPoints[i].x), y = roundOff(FViewPoints[i].y);
    mx = std::min(mx, x);
    my = std::min(my, y);
    Mx = std::max(Mx, x);
    My = std::max(My, y);
  }
  const int32_t x0 = std::max(mx, 0), y0 = std::max(my, 0);
  const int32_t x1 = std::min(Mx, dst.Width() - 1), y1 = std::min(My, dst.Height() - 1);
  if (x1 <= x0 || y1 <= y0) return true;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      // Measured from the unclipped corner, so a frame hanging off the left edge shows its correct
      // part: with mx = -5, destination column 0 reads source column 6.
      const int64_t sx = int64_t(x) - mx + 1, sy = int64_t(y) - my + 1;
      if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height()) continue;
      if (sBGRA* d = dst.seekPixelNC(x, y)) blendPixelOver(*d, *src.pixel(int32_t(sx), int32_t(sy)));
    }
  return true;
}

}  // namespace zv
