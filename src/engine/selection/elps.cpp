/*
 * Builds an ellipse from the two ends of a diameter and a third point, and turns it into points.
 * SetRotEllipse must succeed first: it stores the centre, the curve's coefficients and the row
 * range, and sets the enable flag that MakeEllipsePoints checks. The points are then either the
 * crossings of each pixel row or a closed outline, refined on one quarter and mirrored to the
 * other three.
 */
#include "selection/elps.h"

#include <cmath>
#include <list>
#include <new>

namespace zv {

void ClearRotEllipse(SRotEllipse& re) {
  re.enable = false;
  re.det = 0;
}

bool SetRotEllipse(SRotEllipse& re, TPointF a, TPointF b, TPointF c) {
  re.a0 = a;
  re.b0 = b;
  re.c0 = c;
  re.o1 = {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
  re.a1 = {a.x - re.o1.x, a.y - re.o1.y};
  re.b1 = {b.x - re.o1.x, b.y - re.o1.y};
  re.c1 = {c.x - re.o1.x, c.y - re.o1.y};
  const TPointF a1 = re.a1, c1 = re.c1;
  re.det = a1.x * c1.y - a1.y * c1.x;
  // Refuses two equal diameter ends, and a third point in line with the diameter, where no area is
  // left.
  re.enable = !(re.a1 == re.b1) && re.det != 0.0f;
  if (!re.enable) return false;
  float A2 = a1.x * a1.x + a1.y * a1.y;
  float B2 = c1.x * c1.x + c1.y * c1.y;
  const float H = a1.x * c1.x + a1.y * c1.y;
  // The longer of a1 and c1 is kept as a semi-axis, and the other squared semi-axis is solved so
  // that the curve passes through the remaining point. If the two are perpendicular, H is 0 and
  // both lengths stay.
  if (B2 >= A2) {
    A2 = std::fabs(re.det * re.det / (B2 - H * H / B2));
    const float J = A2;
    re.L = c1.y * c1.y + c1.x * c1.x * J / B2;
    re.M = c1.y * c1.x * (J / B2 - 1.0f);
    re.N = c1.x * c1.x + c1.y * c1.y * J / B2;
  } else {
    B2 = std::fabs(re.det * re.det / (A2 - H * H / A2));
    const float J = B2;
    re.L = a1.y * a1.y + a1.x * a1.x * J / A2;
    re.M = a1.y * a1.x * (J / A2 - 1.0f);
    re.N = a1.x * a1.x + a1.y * a1.y * J / A2;
  }
  re.A2 = A2;
  re.B2 = B2;
  // Relative to the centre the curve is L*x*x + 2*M*x*y + N*y*y = A2*B2. Solved for x, the root is
  // of P - Q*y*y, so sqrt(P / Q) is the vertical reach. Ends (-4, 0) and (4, 0) with (0, 2) give L
  // = 4, M = 0, N = 16, P = 256, Q = 64 and a reach of 2.
  re.P = re.L * A2 * B2;
  re.Q = re.L * re.N - re.M * re.M;
  if (!(re.Q > 0.0f) || !std::isfinite(re.P / re.Q)) {
    re.enable = false;
    return false;
  }
  re.k1 = std::sqrt(re.P / re.Q);
  re.rngFY = {re.o1.y - re.k1, re.o1.y + re.k1};
  const double lo = std::floor(double(re.rngFY.min)), hi = std::ceil(double(re.rngFY.max));
  // Keeps the conversion to int32_t within range; a NaN fails the test as well.
  if (!(lo > -1e9 && hi < 1e9)) {
    re.enable = false;
    return false;
  }
  re.rngY = {int32_t(lo), int32_t(hi)};
  return true;
}

int32_t RotEllipseRowPoints(const SRotEllipse& re, int32_t y, TPointF out[2]) {
  if (y < re.rngY.min || y > re.rngY.max) return 0;
  const float d = float(y) - re.o1.y;
  // At the exact top or bottom the root is set to 0, so rounding cannot lose the touching point or
  // split it in two.
  float s = std::fabs(d) == re.k1 ? 0.0f : re.P - re.Q * d * d;
  if (s < 0) return 0;
  const float r = std::sqrt(s);
  if (r != 0.0f) {
    out[0] = {re.o1.x + (-d * re.M - r) / re.L, float(y)};
    out[1] = {re.o1.x + (r - d * re.M) / re.L, float(y)};
    return 2;
  }
  out[0] = {re.o1.x - d * re.M / re.L, float(y)};
  return 1;
}

namespace {

struct ArcPoint {
  float t;
  TPointF p;
};

TPointF arcAt(const SRotEllipse& re, float t) {
  const float k = float(M_PI) * t / 2.0f;
  return {std::cos(k) * re.b1.x, std::sin(k) * re.c1.y};
}

void SubdivideEllipseArc(const SRotEllipse& re, std::list<ArcPoint>& pts, std::list<ArcPoint>::iterator i0) {
  auto i1 = std::next(i0);
  const float t0 = i0->t, t1 = i1->t;
  if (t1 - t0 < 1.0f / 1024.0f) return;
  const float tm = (t0 + t1) / 2.0f;
  const TPointF m = arcAt(re, tm);
  const float mx = (i0->p.x + i1->p.x) / 2.0f, my = (i0->p.y + i1->p.y) / 2.0f;
  // Stops once the chord's middle is within a quarter pixel of the curve; the limit on t above
  // bounds the recursion.
  if (std::hypot(m.x - mx, m.y - my) < 0.25f) return;
  auto im = pts.insert(i1, ArcPoint{tm, m});
  // Inserting into a list keeps iterators valid, so the first half now ends at im and the second
  // still ends at the old neighbour.
  SubdivideEllipseArc(re, pts, i0);
  SubdivideEllipseArc(re, pts, im);
}

}  // namespace

bool MakeEllipsePoints(std::vector<TPointF>& points, SRotEllipse& re, bool outline, int32_t& count) {
  count = 0;
  if (!re.enable) return false;
  try {
    if (!outline) {
      const int64_t rows = int64_t(re.rngY.max) - re.rngY.min + 1;
      if (rows <= 0 || rows > (int64_t(1) << 24)) return false;
      // Room for two crossings per row; rows that give one or none are made up for by the final
      // resize.
      points.assign(size_t(2 * rows), TPointF{0, 0});
      for (int32_t y = re.rngY.min; y <= re.rngY.max && count + 2 <= int32_t(points.size()); ++y) {
        TPointF p[2];
        const int32_t k = RotEllipseRowPoints(re, y, p);
        for (int32_t i = 0; i < k; ++i) points[size_t(count++)] = p[i];
      }
      points.resize(size_t(count));
      return true;
    }
    std::list<ArcPoint> arc{{0.0f, re.b1}, {1.0f, re.c1}};
    SubdivideEllipseArc(re, arc, arc.begin());
    std::vector<TPointF> q;
    for (const auto& a : arc) q.push_back(a.p);
    const size_t n = q.size();
    points.clear();
    points.reserve(4 * (n - 1));
    // Each quarter leaves out its last point, which the next one starts with, so the path has 4 *
    // (n - 1) points and does not repeat its first: n = 3 gives 8.
    for (float s : {1.0f, -1.0f}) {
      for (size_t i = 0; i + 1 < n; ++i) points.push_back({re.o1.x + s * q[i].x, re.o1.y + s * q[i].y});
      for (size_t i = n - 1; i >= 1; --i) points.push_back({re.o1.x - s * q[i].x, re.o1.y + s * q[i].y});
    }
    count = int32_t(points.size());
    return true;
  } catch (const std::bad_alloc&) {
    count = 0;
    return false;
  }
}

bool calcEllipsePoints(std::vector<TPointF>& points, TPointF a, TPointF b, bool outline, int32_t& count,
                       TPointF c) {
  SRotEllipse re;
  count = 0;
  if (!SetRotEllipse(re, a, b, c)) return false;
  return MakeEllipsePoints(points, re, outline, count);
}

}  // namespace zv
