// Shared pieces of the position-map builders: the level quantities of the snapshot
// frame, the destination rectangle, the inline inverse bilinear solution with its
// row and column accumulation, the homography evaluated incrementally along a row, and
// the checked conversions of positions to 1/64 pixel.
#pragma once
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "pixels/blocks.h"
#include "pixels/roundEven.h"
#include "transform/selectTransform.h"

namespace zv::posmap {

inline float nanPos() {
  return std::bit_cast<float>(0xFFC00000u);
}

// Nearest integer, halves to even; outside the 32-bit range or not a number: no source.
// The processor's own conversion does exactly this (its invalid result is INT32_MIN), and
// costs no call where the baseline has no rounding instruction.
inline int32_t roundPos(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
// Floor, with the same guard.
inline int32_t floorPos(float v) {
  if (!(v >= -2147483648.0f && v < 2147483647.0f)) return kNoSource;
  const int32_t t = _mm_cvttss_si32(_mm_set_ss(v));
  return float(t) > v ? t - 1 : t;
}

// The corner differences of the snapshot frame at one level.
struct Frame {
  float s;    // 2^level
  TPointF O;  // bilinear origin: the top-left snapshot corner / s
  TPointF top, left, twist, right, bottom;
  Frame(const TStdTransformPoints& P, int32_t L) {
    s = std::ldexp(1.0f, L);
    const TPointF P0{P[0].x / s, P[0].y / s}, P1{P[1].x / s, P[1].y / s}, P2{P[2].x / s, P[2].y / s},
        P3{P[3].x / s, P[3].y / s};
    O = P0;
    top = {P1.x - P0.x, P1.y - P0.y};
    left = {P3.x - P0.x, P3.y - P0.y};
    twist = {P2.x - P1.x - P3.x + P0.x, P2.y - P1.y - P3.y + P0.y};
    right = {P2.x - P1.x, P2.y - P1.y};
    bottom = {P2.x - P3.x, P2.y - P3.y};
  }
};

// The destination rectangle (right and bottom exclusive for pixels), 64-bit, and whether
// it can be held: finite and within the map bounds.
struct Rect64 {
  int64_t x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};
inline Rect64 intersect(const Rect64& a, const Rect64& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
inline bool destRect(const TStdTransformPoints& P, int32_t L, bool clamp, sSize paper, Rect64& R) {
  const sRectF f = calcPointsRectF(P.p);
  if (!std::isfinite(f.x0) || !std::isfinite(f.y0) || !std::isfinite(f.x1) || !std::isfinite(f.y1))
    return false;
  const double s = std::ldexp(1.0, L);
  double x0 = f.x0, y0 = f.y0, x1 = f.x1, y1 = f.y1;
  if (clamp) {
    x0 = std::max(0.0, x0);
    y0 = std::max(0.0, y0);
    x1 = std::min(double(paper.x), x1);
    y1 = std::min(double(paper.y), y1);
  }
  constexpr double lim = 4.0e15;  // far beyond any bound; keeps the casts defined
  auto cl = [&](double v) { return std::clamp(v, -lim, lim); };
  R = {int64_t(std::floor(cl(x0 / s))), int64_t(std::floor(cl(y0 / s))), int64_t(std::ceil(cl(x1 / s))),
       int64_t(std::ceil(cl(y1 / s)))};
  return true;
}

// The inline inverse bilinear solution: A is fixed for the frame, B and C take the products
// accumulated along the row (dx terms) and down the columns (dy terms).
struct Inline {
  const Frame& F;
  float A, k0;
  explicit Inline(const Frame& f)
      : F(f),
        A(roundEven(f.twist.x * f.top.y - f.twist.y * f.top.x)),
        k0(f.left.x * f.top.y - f.top.x * f.left.y) {}
  // v from whichever member of the patch's equation is better conditioned: dividing by
  // a k1 that is merely near zero (a column where the side edges' x run parallel) turned
  // the small error of the rounded coefficients into a seam several pixels wide.
  float vOf(float dx, float dy, float u) const {
    const float k1 = F.twist.x * u + F.left.x;
    const float k2 = F.twist.y * u + F.left.y;
    if (k1 != 0 && std::fabs(k1) >= std::fabs(k2)) return (dx - F.top.x * u) / k1;
    if (k2 != 0) return (dy - F.top.y * u) / k2;
    return std::numeric_limits<float>::infinity();
  }
  // tydx = twist.y dx, lydx = left.y dx, txdy = twist.x dy, lxdy = left.x dy.
  bool solve(float dx, float dy, float tydx, float lydx, float txdy, float lxdy, float& u, float& v) const {
    const float B = roundEven(tydx - txdy + k0);
    float C = roundEven(lydx - lxdy);
    if (A == 0) {
      if (B == 0) return false;
      if (F.left.x == 0 && F.right.x == 0) C = roundEven(dy * F.top.x - dx * F.top.y);
      const float t = -C / B;
      const float k = F.twist.x * t + F.left.x;
      if (k != 0) {
        u = t;
        v = (dx - F.top.x * t) / k;
      } else if (F.top.y != 0) {
        v = t;
        u = (dy - F.right.y * t) / F.top.y;
      } else {
        u = F.top.x != 0 ? dx / F.top.x : dx / F.bottom.x;
        v = F.left.y != 0 ? dy / F.left.y : dy / F.bottom.y;
      }
    } else {
      const float D = B * B - 4 * A * C;
      if (D < 0) return false;
      const float sq = std::sqrt(D);
      const float ua = (-B + sq) / (2 * A);
      const float va = vOf(dx, dy, ua);
      if (ua >= 0 && ua <= 1 && va >= 0 && va <= 1) {
        u = ua;
        v = va;
      } else {
        u = (-B - sq) / (2 * A);
        v = vOf(dx, dy, u);
      }
    }
    return !std::isnan(u) && std::isfinite(v);
  }
};

// The homography from destination to source at a level; in the current procedures the
// coefficients are relative to the source's top-left corner (org), else org is 0.
struct Homog {
  float h[8];
  TPointF org;
  // Numerators and denominator at (px, py); along a row they grow by a, d and g.
  void start(float px, float py, float& nx, float& ny, float& dn) const {
    const float x = px - org.x, y = py - org.y;
    nx = h[0] * x + h[1] * y + h[2];
    ny = h[3] * x + h[4] * y + h[5];
    dn = h[6] * x + h[7] * y + 1;
  }
};

// The candidate choice of the corner builders.
inline bool chooseCandidate(int32_t code, float uA, float vA, float uB, float vB, float& u, float& v) {
  if (code == 0) return false;
  if (code == 1 || code == 2) {
    u = code == 1 ? uA : uB;
    v = code == 1 ? vA : vB;
    return true;
  }
  auto in = [](float a, float b) { return a >= 0 && a <= 1 && b >= 0 && b <= 1; };
  if (in(uA, vA)) {
    u = uA, v = vA;
  } else if (in(uB, vB)) {
    u = uB, v = vB;
  } else {
    const float mA = std::max(std::fabs(uA), std::fabs(vA)), mB = std::max(std::fabs(uB), std::fabs(vB));
    if (mA < mB)
      u = uA, v = vA;
    else
      u = uB, v = vB;
  }
  return true;
}

// The centre map's homography rows finished eight (or four) at a time: entry i of out is
// the source position in 1/64 pixel of numerators nx[i], ny[i] over denominator dn[i] at
// scale s, whole pixels addX, addY added to every position that has a source. The same
// operations in the same order as one entry at a time, so the bits are the same.
void centreProjRow(const float* nx, const float* ny, const float* dn, int32_t n, float s, int32_t addX,
                   int32_t addY, TPoint* out);
void centreProjRowSSE2(const float* nx, const float* ny, const float* dn, int32_t n, float s, int32_t addX,
                       int32_t addY, TPoint* out);
// Whole groups of eight only (n a multiple of 8); for processors with AVX2.
void centreProjRowAVX2(const float* nx, const float* ny, const float* dn, int32_t n, float s, int32_t addX,
                       int32_t addY, TPoint* out);

// Up to eight rows of the homography at once, for processors with AVX2: lane k of nx, ny,
// dn holds the sums at the start of row k, growing by h0, h3, h6 a step; skip steps are
// taken first, then entry i of row k (out + k * stride + i, i < n, k < count) is what
// centreProjRow gives for the sums after i more steps. The sums of each row go in the
// order and the precision of the row's own, so the bits are the same.
void centreProjRows8AVX2(const float* nx, const float* ny, const float* dn, float h0, float h3, float h6,
                         int64_t skip, int32_t n, float s, int32_t addX, int32_t addY, int32_t count, TPoint* out,
                         size_t stride);

// The anisotropic records' projective rows, for processors with AVX2, whole groups of
// eight only (n a multiple of 8). homogRowAVX2: X[i] = ox + nx[i] (1 / dn[i]) and likewise Y
// (without ox, oy when org is false), each lane the scalar division, product and sum.
// ripLengthsRowAVX2: the squared lengths of a pixel's top edge (corners i and i + 1 of the
// row above, t) and left edge (corner i above and below, b), plus 1/256, each summed in
// the scalar order; t is read up to entry n.
void homogRowAVX2(const float* nx, const float* ny, const float* dn, int32_t n, bool org, float ox, float oy,
                  float* X, float* Y);
void ripLengthsRowAVX2(const float* tx, const float* ty, const float* bx, const float* by, int32_t n, float* lu,
                       float* lv);
// ripRecordsRowAVX2: records out[0 .. n) of a row from its centres (rx, ry) and squared
// lengths (lu, lv): each centre 64 times, rounded, moved by (addX, addY) (no source where
// it or the sum cannot be held), and ripLevel and calcRipmapInterpolate of each length, as
// the record-by-record pass forms them; maxU and maxV are raised to the highest levels.
void ripRecordsRowAVX2(const float* rx, const float* ry, const float* lu, const float* lv, int32_t n, int32_t addX,
                       int32_t addY, TTransformInfo* out, int32_t& maxU, int32_t& maxV);
// Whether the anisotropic records of the plain projective mapping are built a row at a
// time through the lanes above (the processor has AVX2 and it is allowed: tests turn it
// off to hold it against the records built pixel by pixel).
bool ripRowLanes();
void allowRipRowLanes(bool on);

// One block of a store as the quick display's moved reads see it: its pixel memory (null:
// the block is one uniform value, fill), its corner, the part of it inside the image, its
// row length in pixels, the bytes of a pixel (1 or 4) and of an entry written (1 or 4).
struct GatherBlock {
  const void* px;
  int32_t x0, y0, w, h, u;
  uint32_t fill;
  int32_t pixBytes, outBytes;
};
// The moved reads from one block, eight at a time, for processors with AVX2: entry i of out
// is the value at (pos[i].x >> 6) + ox, (pos[i].y >> 6) + oy, or noneVal where pos[i] has no
// source or need (when given) holds 0 at i. Stops before the first group of eight with a
// read outside the block (or fewer than eight left); returns the entries written. The
// offsets must lie within +-2^29, so that no sum leaves 32 bits.
int32_t gatherBlockAVX2(const TPoint* pos, int32_t n, const GatherBlock& b, int32_t ox, int32_t oy,
                        const uint32_t* need, uint32_t noneVal, void* out);

// The centre map row by row: the source position of each destination pixel of rectangle
// R at level L, in 1/64 pixel of level 0 (kNoSource where none). Rows may be asked for
// in any order and any part of R; the running sums always start at R's corner, so every
// entry has the bits of a pass over the whole of R.
class CentreRows {
 public:
  CentreRows(const TSelectTransform& T, int32_t L, const Rect64& R);
  // Entries x0 .. x1 - 1 of row y (all within R).
  void row(int64_t y, int64_t x0, int64_t x1, TPoint* out);
  // The same of rows y .. y + count - 1 (count at most 8), row k at out + k * stride.
  void rows(int64_t y, int32_t count, int64_t x0, int64_t x1, TPoint* out, size_t stride);

 private:
  Rect64 R_;
  Frame F_;
  Inline solver_;
  float W64_, H64_, r_, f0x64_, f0y64_;
  uint32_t q_;
  bool v3_, proj_;
  Homog H_{};
  int32_t addX_, addY_;
  int64_t curY_;
  float txdy_, lxdy_;
};

// An array laid out for w x h entries within the map bounds; false (array emptied) when
// the size is out of bounds or memory runs out.
template <class T, class A>
bool sizeMap(std::vector<T, A>& a, int64_t w, int64_t h) {
  if (w < 0 || h < 0 || w > kMaxPosMapSide || h > kMaxPosMapSide || w * h > kMaxPosMapEntries) return false;
  try {
    a.assign(size_t(w * h), T{});
  } catch (const std::bad_alloc&) {
    a.clear();
    a.shrink_to_fit();
    noteMemoryShortfall();  // what needs the map is not drawn: an apply must not keep it
    return false;
  }
  return true;
}

// As sizeMap, leaving the entries unwritten: for a caller that writes every one of them.
// Growing past the capacity frees the old array first rather than copying it over, so
// that nothing of a large map is touched here (the allocator constructs nothing) and the
// pages are first written by the build, which asks for a stop a row at a time.
template <class T>
bool sizeMapUnfilled(std::vector<T, DefaultInitAllocator<T>>& a, int64_t w, int64_t h) {
  if (w < 0 || h < 0 || w > kMaxPosMapSide || h > kMaxPosMapSide || w * h > kMaxPosMapEntries) return false;
  const size_t n = size_t(w * h);
  try {
    if (a.capacity() < n) {
      a.clear();
      a.shrink_to_fit();
    }
    a.resize(n);
  } catch (const std::bad_alloc&) {
    a.clear();
    a.shrink_to_fit();
    noteMemoryShortfall();  // what needs the map is not drawn: an apply must not keep it
    return false;
  }
  return true;
}

}  // namespace zv::posmap
