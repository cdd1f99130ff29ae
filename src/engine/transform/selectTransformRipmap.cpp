// Anisotropic position maps: besides each pixel's source position, how far one
// destination pixel reaches in the source along each axis, as a ripmap level and a
// fraction towards the next level. Every corner is solved once and shared by the up to
// four pixels that meet there.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "pixels/BlendRows.h"
#include "pixels/blocks.h"
#include "transform/transformPosCommon.h"

namespace zv {

using namespace posmap;

namespace {

// Floor(log2(length)) from the squared length's exponent bits, sign kept by the shift.
inline int8_t ripLevel(float len2) {
  uint32_t b;
  std::memcpy(&b, &len2, 4);
  const int32_t e = int32_t((b >> 23) & 0xFF) - 127;
  return int8_t(e >> 1);
}

struct Corner {
  TPointF bil{0, 0};  // x is NaN without a bilinear solution
  TPointF proj{0, 0};
  float u = 0, v = 0;
};

// The homography's numerators and denominator along a row: one addition per pixel.
struct HRow {
  float nx = 0, ny = 0, dn = 1;
  void step(const Homog& H) {
    nx += H.h[0];
    ny += H.h[3];
    dn += H.h[6];
  }
  // One scalar reciprocal: a packed division here filled its spare lanes with whatever
  // lay in memory, and denormal spare lanes made every pixel take a slow assist.
  TPointF rel() const {
    const float r = 1.0f / dn;
    return {nx * r, ny * r};
  }
};

struct RipBuild {
  const TSelectTransform& T;
  Frame F;
  Inline solver;
  TPointF F0;
  float W, H;
  uint32_t q;
  float r;
  bool v3, useProj, useBil;
  int64_t addX, addY;  // whole pixels of the source corner, in 1/64, added to projective centres
  Homog Hm{};
  RipBuild(const TSelectTransform& t, uint32_t ratio)
      : T(t),
        F(t.FSnapViewPoints, 0),
        solver(F),
        F0(t.FFirstPoints[mtTopLeft]),
        W(float(t.FFirstWidth)),
        H(float(t.FFirstHeight)),
        q(ratio),
        r(float(ratio) / 100.0f),
        v3(t.FTransformProcVersion > 2),
        addX(v3 ? int64_t(std::floor(F0.x)) * 64 : 0),
        addY(v3 ? int64_t(std::floor(F0.y)) * 64 : 0) {
    Hm.org = v3 ? F0 : TPointF{0, 0};
    useProj = q > 0 && t.calcHomographyParam(0, Hm.h);
    useBil = q < 100 || !useProj;
  }
  // A corner (x, y); the dx terms are the row's accumulated products.
  void corner(Corner& c, float x, float y, float tydx, float lydx, float txdy, float lxdy, bool tested,
              const HRow& h) const {
    if (useBil) {
      float u = 0, v = 0;
      const bool ok = solver.solve(x - F.O.x, y - F.O.y, tydx, lydx, txdy, lxdy, u, v);
      const bool inRange = !tested || (u >= -0.01f && u <= 1.01f && v >= -0.01f && v <= 1.01f);
      c.bil = ok && inRange ? TPointF{F0.x + W * u, F0.y + H * v} : TPointF{nanPos(), nanPos()};
      c.u = u;
      c.v = v;
    }
    if (useProj) {
      const TPointF r = h.rel();
      c.proj = {Hm.org.x + r.x, Hm.org.y + r.y};
    }
  }
  // The corner the footprint uses.
  TPointF foot(const Corner& c) const {
    if (!useProj) return c.bil;
    if (q >= 100 || std::isnan(c.bil.x)) return c.proj;
    return {(1 - r) * c.bil.x + r * c.proj.x, (1 - r) * c.bil.y + r * c.proj.y};
  }
  // One pixel's record from its four corners; false when it has no source.
  void pixel(TTransformInfo& t, const HRow& centre, const Corner& TL, const Corner& TR, const Corner& BL,
             const Corner& BR, int32_t& maxU, int32_t& maxV) const {
    TPoint c;
    TPointF a, b, d;
    if (!useProj) {
      if (std::isnan(BR.bil.x) || std::isnan(TL.bil.x) || std::isnan(TR.bil.x) || std::isnan(BL.bil.x)) {
        t.tiTransformCenter = {kNoSource, kNoSource};
        return;
      }
      c = {floorPos(16 * (TL.bil.x + TR.bil.x + BL.bil.x + BR.bil.x)),
           floorPos(16 * (TL.bil.y + TR.bil.y + BL.bil.y + BR.bil.y))};
      a = TL.bil, b = TR.bil, d = BL.bil;
    } else {
      const TPointF rel = centre.rel();
      if (q >= 100) {
        const int32_t cx = roundPos(64 * rel.x), cy = roundPos(64 * rel.y);
        const int64_t ax = addX, ay = addY;
        auto add = [](int32_t v, int64_t o) {
          const int64_t s = int64_t(v) + o;
          return v == kNoSource || s < INT32_MIN || s > INT32_MAX ? kNoSource : int32_t(s);
        };
        c = {add(cx, ax), add(cy, ay)};
      } else {
        const TPointF Pc{Hm.org.x + rel.x, Hm.org.y + rel.y};
        if (!std::isnan(BR.bil.x) && !std::isnan(TL.bil.x) && !std::isnan(TR.bil.x) && !std::isnan(BL.bil.x))
          c = {floorPos(64 * (r * Pc.x + (1 - r) * 0.25f * (TL.bil.x + TR.bil.x + BL.bil.x + BR.bil.x))),
               floorPos(64 * (r * Pc.y + (1 - r) * 0.25f * (TL.bil.y + TR.bil.y + BL.bil.y + BR.bil.y)))};
        else
          c = {floorPos(64 * Pc.x), floorPos(64 * Pc.y)};
      }
      a = foot(TL), b = foot(TR), d = foot(BL);
    }
    t.tiTransformCenter = c;
    const float lenU2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + 1.0f / 256;
    const float lenV2 = (d.x - a.x) * (d.x - a.x) + (d.y - a.y) * (d.y - a.y) + 1.0f / 256;
    t.tiURipmapLevel = ripLevel(lenU2);
    t.tiVRipmapLevel = ripLevel(lenV2);
    t.tiURipmapInterpolate = uint8_t(calcRipmapInterpolate(lenU2));
    t.tiVRipmapInterpolate = uint8_t(calcRipmapInterpolate(lenV2));
    maxU = std::max<int32_t>(maxU, t.tiURipmapLevel);
    maxV = std::max<int32_t>(maxV, t.tiVRipmapLevel);
  }
};

// runRows for the plain projective mapping (ratio 100, the painter's usual frame), a row at
// a time: the homography's sums of a corner row and of a row of pixel centres run one after
// another into buffers, as the pixel-by-pixel pass steps them (their bits depend on that
// order), then the divisions, the corners and the footprint's squared lengths go eight at a
// time, and each record takes the scalar rounding, levels and fractions of RipBuild::pixel.
template <class Slot, class Stop>
bool runRowsProj(const RipBuild& B, const Rect64& R, const Rect64& C, Slot slot, Stop stop, int32_t& maxU,
                 int32_t& maxV, std::vector<float>* scratch) {
  const size_t n = size_t(C.x1 - C.x0);
  // Room for the n + 1 corners of a row in whole groups of eight, and one entry past them
  // for the top edges' reads.
  const size_t m = (n + 1 + 7) & ~size_t(7), room = m + 8;
  std::vector<float> own;
  std::vector<float>& buf = scratch ? *scratch : own;
  try {
    if (buf.size() < 14 * room) buf.resize(14 * room);
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();
    return false;
  }
  // Every entry below m is written before it is read; those past it are read as spare
  // lanes and stay 0, as in a fresh buffer.
  for (size_t b = 0; b < 14; ++b)
    std::fill(buf.begin() + ptrdiff_t(b * room + m), buf.begin() + ptrdiff_t((b + 1) * room), 0.0f);
  float* at = buf.data();
  auto take = [&] {
    float* p = at;
    at += room;
    return p;
  };
  float *snx = take(), *sny = take(), *sdn = take();  // the corners' sums
  float *pnx = take(), *pny = take(), *pdn = take();  // the centres' sums
  float *tx = take(), *ty = take(), *bx = take(), *by = take();  // the corner rows above and below
  float *rx = take(), *ry = take(), *lu = take(), *lv = take();  // centres, squared lengths
  const Homog& H = B.Hm;
  const float h0 = H.h[0], h3 = H.h[3], h6 = H.h[6];
  // The corners' sums from (R.x0, yc) and, with centres, the centres' from (R.x0 + 1/2,
  // yp), each stepped from R's left edge to C's, then n + 1 corners and n centres. The two
  // rows step in one loop, so that each one's chain of additions waits on the other's less.
  // The spare entries divide 0 by 1.
  auto sums = [&](float yc, bool centres, float yp) {
    float nx = 0, ny = 0, dn = 1, qx = 0, qy = 0, qd = 1;
    H.start(float(R.x0), yc, nx, ny, dn);
    if (centres) H.start(float(R.x0) + 0.5f, yp, qx, qy, qd);
    for (int64_t x = R.x0; x < C.x0; ++x) nx += h0, ny += h3, dn += h6, qx += h0, qy += h3, qd += h6;
    for (size_t k = 0; k < n; ++k) {
      snx[k] = nx, sny[k] = ny, sdn[k] = dn, pnx[k] = qx, pny[k] = qy, pdn[k] = qd;
      nx += h0, ny += h3, dn += h6, qx += h0, qy += h3, qd += h6;
    }
    snx[n] = nx, sny[n] = ny, sdn[n] = dn;
    for (size_t k = n + 1; k < m; ++k) snx[k] = 0, sny[k] = 0, sdn[k] = 1;
    for (size_t k = n; k < m; ++k) pnx[k] = 0, pny[k] = 0, pdn[k] = 1;
  };
  sums(float(C.y0), false, 0);
  homogRowAVX2(snx, sny, sdn, int32_t(m), true, H.org.x, H.org.y, tx, ty);
  const int64_t ax = B.addX, ay = B.addY;
  auto add = [](int32_t v, int64_t o) {
    const int64_t s = int64_t(v) + o;
    return v == kNoSource || s < INT32_MIN || s > INT32_MAX ? kNoSource : int32_t(s);
  };
  auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  const bool lanesAdd = fits(ax) && fits(ay);
  for (int64_t y = C.y0; y < C.y1; ++y) {
    sums(float(y + 1), true, float(y) + 0.5f);
    homogRowAVX2(snx, sny, sdn, int32_t(m), true, H.org.x, H.org.y, bx, by);
    homogRowAVX2(pnx, pny, pdn, int32_t(m), false, 0, 0, rx, ry);
    if (stop()) return false;
    ripLengthsRowAVX2(tx, ty, bx, by, int32_t(m), lu, lv);
    // Whole groups of eight records in lanes (the row's records lie one after another),
    // where the source corner's whole pixels fit the lanes' 32-bit sums.
    size_t k = 0;
    if (lanesAdd) {
      k = n & ~size_t(7);
      ripRecordsRowAVX2(rx, ry, lu, lv, int32_t(k), int32_t(ax), int32_t(ay), &slot(C.x0, y), maxU, maxV);
    }
    for (; k < n; ++k) {
      TTransformInfo& t = slot(C.x0 + int64_t(k), y);
      t.tiTransformCenter = {add(roundPos(64 * rx[k]), ax), add(roundPos(64 * ry[k]), ay)};
      t.tiURipmapLevel = ripLevel(lu[k]);
      t.tiVRipmapLevel = ripLevel(lv[k]);
      t.tiURipmapInterpolate = uint8_t(calcRipmapInterpolate(lu[k]));
      t.tiVRipmapInterpolate = uint8_t(calcRipmapInterpolate(lv[k]));
      maxU = std::max<int32_t>(maxU, t.tiURipmapLevel);
      maxV = std::max<int32_t>(maxV, t.tiVRipmapLevel);
    }
    std::swap(tx, bx);
    std::swap(ty, by);
  }
  return true;
}

// Runs the rows of C (within R), handing each pixel's record slot from slot(x, y) (the
// records of a row one after another). The
// accumulated products start at R's corner whatever C is, and a corner is tested exactly
// when a pass over all of R would test it, so every record is the one that pass writes.
template <class Slot, class Stop>
bool runRows(const RipBuild& B, const Rect64& R, const Rect64& C, Slot slot, Stop stop, int32_t& maxU,
             int32_t& maxV, std::vector<float>* scratch = nullptr) {
  if (B.useProj && !B.useBil && ripRowLanes()) return runRowsProj(B, R, C, slot, stop, maxU, maxV, scratch);
  const Frame& F = B.F;
  const bool tested = B.useProj && B.q < 100;  // the blend keeps only corners inside the frame
  std::vector<Corner> row;
  try {
    row.resize(size_t(C.x1 - C.x0 + 1));
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();
    return false;
  }
  const float dxFirst = float(R.x0) - F.O.x;
  // The dy products run down from the first corner row.
  const float dy0 = float(R.y0) - F.O.y;
  float txdy = F.twist.x * dy0, lxdy = F.left.x * dy0;
  for (int64_t y = R.y0; y < C.y0; ++y) txdy += F.twist.x, lxdy += F.left.x;
  // The row's products and homography stepped from R's left edge to C's.
  struct Acc {
    float tydx, lydx;
    HRow h;
  };
  auto rowStart = [&](float hx, float hy) {
    Acc a{F.twist.y * dxFirst, F.left.y * dxFirst, {}};
    if (B.useProj) B.Hm.start(hx, hy, a.h.nx, a.h.ny, a.h.dn);
    for (int64_t x = R.x0; x < C.x0; ++x) a.tydx += F.twist.y, a.lydx += F.left.y, a.h.step(B.Hm);
    return a;
  };
  {
    Acc a = rowStart(float(R.x0), float(C.y0));
    const bool t = tested && C.y0 > R.y0;
    for (int64_t x = C.x0; x <= C.x1; ++x, a.tydx += F.twist.y, a.lydx += F.left.y, a.h.step(B.Hm))
      B.corner(row[size_t(x - C.x0)], float(x), float(C.y0), a.tydx, a.lydx, txdy, lxdy, t && x > R.x0, a.h);
  }
  for (int64_t y = C.y0; y < C.y1; ++y) {
    txdy += F.twist.x;
    lxdy += F.left.x;
    Acc c = rowStart(float(R.x0), float(y + 1));  // corners of the row below
    HRow hp;                                       // pixel centres
    if (B.useProj) B.Hm.start(float(R.x0) + 0.5f, float(y) + 0.5f, hp.nx, hp.ny, hp.dn);
    for (int64_t x = R.x0; x < C.x0; ++x) hp.step(B.Hm);
    Corner BL, BR;
    B.corner(BL, float(C.x0), float(y + 1), c.tydx, c.lydx, txdy, lxdy, tested && C.x0 > R.x0, c.h);
    if (stop()) return false;
    for (int64_t x = C.x0; x < C.x1; ++x, hp.step(B.Hm)) {
      c.tydx += F.twist.y;
      c.lydx += F.left.y;
      c.h.step(B.Hm);
      B.corner(BR, float(x + 1), float(y + 1), c.tydx, c.lydx, txdy, lxdy, tested, c.h);
      Corner& TL = row[size_t(x - C.x0)];
      B.pixel(slot(x, y), hp, TL, row[size_t(x - C.x0 + 1)], BL, BR, maxU, maxV);
      TL = BL;
      BL = BR;
    }
    row[size_t(C.x1 - C.x0)] = BL;
  }
  return true;
}

std::atomic<bool> gRipRowLanesAllowed{true};

}  // namespace

bool posmap::ripRowLanes() {
  static const bool has = cpuHasAVX2();
  return has && gRipRowLanesAllowed.load(std::memory_order_relaxed);
}

void posmap::allowRipRowLanes(bool on) { gRipRowLanesAllowed.store(on, std::memory_order_relaxed); }

bool TSelectTransform::CalcRipmapPos(int32_t& AMaxU, int32_t& AMaxV, TTransformPosMaps& M, const Rect64* clip) {
  AMaxU = AMaxV = 0;
  if (!transformPointsIsConvex()) return false;
  const int64_t pw = std::max(FPaperSize.x, 0), ph = std::max(FPaperSize.y, 0);
  if (!M.FInfoPaperWide || int64_t(M.FTransformInfoArray.size()) != pw * ph) {
    M.FPrevCalcRect = {0, 0, 0, 0};
    // Not cleared: the pass writes every record of the part it builds (a record without a
    // source has its centre marked, and no reader looks at its levels), and readers keep to
    // that part.
    M.FInfoPaperWide = sizeMapUnfilled(M.FTransformInfoArray, pw, ph);
    if (!M.FInfoPaperWide) return false;
    M.FInfoUnfilled = true;
  }
  Rect64 R;
  if (!destRect(FSnapViewPoints, 0, true, FPaperSize, R)) return false;
  // The blend weight and the choice of mapping both come from the snapshot, so that a
  // ratio moved on the main thread cannot change a map halfway.
  const RipBuild B(*this, FSnapPerspectiveRatio);
  TTransformInfo* a = M.FTransformInfoArray.data();
  // Only the part asked for is written; entries outside it keep what an earlier pass left,
  // so a reader stays inside the rectangle built for it. The levels are those of that part.
  const Rect64 C = clip ? intersect(R, *clip) : R;
  if (!C.empty() && !runRows(
                        B, R, C, [&](int64_t x, int64_t y) -> TTransformInfo& { return a[y * pw + x]; },
                        [&] { return stopAsked(); }, AMaxU, AMaxV))
    return false;
  M.FPosCalculated = true;
  M.FCalcPosIndex = 0;
  M.FMaxXRipmapLevel = AMaxU;
  M.FMaxYRipmapLevel = AMaxV;
  return true;
}

bool TSelectTransform::CalcAllRipmapPos(int32_t& AMaxU, int32_t& AMaxV, TTransformPosMaps& M) {
  AMaxU = AMaxV = 0;
  if (!transformPointsIsConvex()) return false;
  Rect64 R;
  if (!destRect(FSnapViewPoints, 0, false, FPaperSize, R)) return false;
  const int64_t w = std::max<int64_t>(R.x1 - R.x0, 0), h = std::max<int64_t>(R.y1 - R.y0, 0);
  // The box-local map takes the paper-wide array: the paper-wide map is gone with it.
  // A build cut short by a stop leaves the map half written: nothing may read it as whole.
  M.FInfoPaperWide = false;
  M.FPosCalculated = M.FAllPosCalculated = false;
  // The map is sized without being written; each record is cleared as its pixel comes up,
  // so a fresh array is never read before the build writes it.
  if (!sizeMapUnfilled(M.FTransformInfoArray, w, h) || stopAsked()) return false;
  M.FBoxRect = {int32_t(R.x0), int32_t(R.y0), int32_t(R.x1), int32_t(R.y1)};
  const RipBuild B(*this, FSnapPerspectiveRatio);
  TTransformInfo* a = M.FTransformInfoArray.data();
  if (w > 0 && h > 0 &&
      !runRows(
          B, R, R,
          [&](int64_t x, int64_t y) -> TTransformInfo& {
            TTransformInfo& e = a[(y - R.y0) * w + (x - R.x0)];
            e = TTransformInfo{};
            return e;
          },
          [&] { return stopAsked(); }, AMaxU, AMaxV))
    return false;
  M.FAllPosCalculated = true;
  M.FCalcPosIndex = 0;
  M.FMaxXRipmapLevel = AMaxU;
  M.FMaxYRipmapLevel = AMaxV;
  return true;
}

bool TSelectTransform::CalcRipmapRows(const Rect64& C, TTransformInfo* out, size_t stride, int32_t& AMaxU,
                                      int32_t& AMaxV, std::vector<float>* scratch) const {
  AMaxU = AMaxV = 0;
  if (!transformPointsIsConvex()) return false;
  Rect64 R;
  if (!destRect(FSnapViewPoints, 0, false, FPaperSize, R)) return false;
  const Rect64 P = intersect(R, C);
  if (P.x0 != C.x0 || P.y0 != C.y0 || P.x1 != C.x1 || P.y1 != C.y1) return false;
  if (C.empty()) return true;
  const RipBuild B(*this, FSnapPerspectiveRatio);
  return runRows(
      B, R, C,
      [&](int64_t x, int64_t y) -> TTransformInfo& {
        TTransformInfo& e = out[size_t(y - C.y0) * stride + size_t(x - C.x0)];
        e = TTransformInfo{};
        return e;
      },
      [&] { return stopAsked(); }, AMaxU, AMaxV, scratch);
}

}  // namespace zv
