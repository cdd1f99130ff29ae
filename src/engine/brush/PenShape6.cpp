#include "brush/PenShape6.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "brush/PenShapeRows.h"
#include "pixels/BlendPut.h"
#include "pixels/BlendRows.h"
#include "pixels/ColorMath.h"
#include "pixels/TrueCnvs.h"
#include "pixels/pixelPut.h"
#include "pixels/vch.h"

namespace zv {

// ---- shape tables --------------------------------------------------------------------

namespace {

struct ShapeTables {
  std::vector<uint16_t> dist, fall;
  ShapeTables()
      : dist(size_t(kShapeTableSide) * kShapeTableSide), fall(size_t(kShapeTableSide) * kShapeTableSide) {
    for (int32_t i = 0; i < kShapeTableSide; ++i)
      for (int32_t j = 0; j < kShapeTableSide; ++j) {
        // Integer square root: exact floor, no rounding doubt at perfect squares.
        const int64_t s2 = int64_t(i) * i + int64_t(j) * j;
        int64_t r = int64_t(std::sqrt(double(s2)));
        while (r * r > s2) --r;
        while ((r + 1) * (r + 1) <= s2) ++r;
        dist[size_t(i) * kShapeTableSide + j] = uint16_t(std::min<int64_t>(r, 1024));
      }
    // The logistic 1 / (exp(8x - 2) + 1) runs from x = 0 to 1; c0 and span map its
    // values at the two ends onto 65535 and 0.
    const float c0 = float(1.0 / (std::exp(6.0) + 1.0));
    const float span = float(1.0 / (std::exp(-2.0) + 1.0) - double(c0));
    for (int32_t h = 0; h < kShapeTableSide; ++h)
      for (int32_t k = 0; k < kShapeTableSide; ++k) {
        uint16_t e = 65535;
        if (h < 1024) {
          const float x = float(double(std::max(k - h, 0)) / double(1024 - h));
          const double v =
              (1.0 / (std::exp(8.0 * double(x) - 2.0) + 1.0) - double(c0)) / double(span) * 65535.0;
          e = uint16_t(std::clamp(std::floor(v), 0.0, 65535.0));
        }
        fall[size_t(h) * kShapeTableSide + k] = e;
      }
  }
};

// Built by the first dab that needs them (the first caller builds, any other thread
// waits for it), so a start of the program that paints nothing never pays for them.
const ShapeTables& shapeTables() {
  static const ShapeTables t;
  return t;
}

constexpr uint32_t kDiv = 32897;  // (x * 32897) >> 23 is x div 255 for x <= 65535 * 2

inline uint8_t productByte(uint32_t a, uint32_t b) {
  return uint8_t((a * b * kDiv) >> 23);
}

// std::floor without SSE4.1 costs a dozen instructions, and the row set-up of every dab
// takes four floors for each of its sixteen sub-rows. Below 2^52 the truncation is exact,
// so this gives std::floor's value bit for bit where it matters (a zero's sign aside);
// NaN, infinities and larger values take std::floor itself.
inline double floorExact(double d) {
  if (!(std::fabs(d) < 4503599627370496.0)) return std::floor(d);
  const double t = double(int64_t(d));
  return t > d ? t - 1.0 : t;
}

// Floor of a float as an int32, saturated symmetrically so that it can be negated
// (satCeil does); NaN gives 0.
int32_t satFloor(float v) {
  if (!(v == v)) return 0;
  const double d = floorExact(double(v));
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483647.0) return -2147483647;
  return int32_t(d);
}
int32_t satCeil(float v) {
  return -satFloor(-v);
}

}  // namespace

const uint16_t* shapeDistanceTable() {
  return shapeTables().dist.data();
}
const uint16_t* shapeFallOffTable() {
  return shapeTables().fall.data();
}

// ---- blends ----------------------------------------------------------------------------

void blend8Max(uint8_t* dst, uint8_t src, uint8_t alpha) {
  const uint8_t v = productByte(src, alpha);
  if (v > *dst) *dst = v;
}

void blend8Mix(uint8_t* dst, uint8_t src, uint8_t alpha) {
  *dst = uint8_t((((255u - alpha) * *dst + uint32_t(src) * alpha) * kDiv) >> 23);
}

void colorBlend6(sBGRA& p, sBGRA c, uint8_t a) {
  if (a == 0) return;
  const uint32_t ia = 255u - a;
  p.B = uint8_t((a * uint32_t(c.B) + ia * p.B) / 255u);
  p.G = uint8_t((a * uint32_t(c.G) + ia * p.G) / 255u);
  p.R = uint8_t((a * uint32_t(c.R) + ia * p.R) / 255u);
}

void alphaMix6(sBGRA* p, uint8_t v, uint8_t a) {
  if (a == 0) return;
  p->A = uint8_t(((uint32_t(v) * a + (255u - a) * p->A) * kDiv) >> 23);
}

// ---- the renderer ------------------------------------------------------------------------

TShapeRenderer::TShapeRenderer() = default;

void TShapeRenderer::SetTarget(TChannel* A8BitImage, TMTC* A32BitImage) {
  F8BitImage = A8BitImage;
  F32BitImage = A32BitImage;
}

void TShapeRenderer::SetMask(CBlockVCH* AMaskImage, TPoint AOffset, bool AEnabled) {
  FMaskImage = AMaskImage;
  FMaskOffset = AOffset;
  FUseMask = AEnabled;
}

void TShapeRenderer::BeginStroke() {
  FDrawRect = TRect{0, 0, 0, 0};
  std::fill(std::begin(FMixColor), std::end(FMixColor), sBGRA{});
}

void TShapeRenderer::SetDrawMode(TPenDrawMode AMode) {
  FDrawMode = AMode;
  F8BitBlendProc = AMode == pdmBrush ? blend8Max : blend8Mix;
}

void TShapeRenderer::SetVersion(uint32_t AVersion) {
  FVersion = AVersion;
  // Version 1 renders with whatever threshold the version before it left.
  if (AVersion == 0) FAntiThreshold = 128;
  if (AVersion == 2) FAntiThreshold = 0;
}

void TShapeRenderer::SetRipmaps(TChannel* ABig, TChannel* ASmall, float ARatio) {
  FBigRipmap = ABig;
  FSmallRipmap = ASmall;
  FRipmapRatio = ARatio;
}

uint8_t TShapeRenderer::maskedAlpha(int32_t x, int32_t y, uint8_t a) const {
  if (!FUseMask || !FMaskImage) return a;
  const int64_t mx = int64_t(x) + FMaskOffset.x, my = int64_t(y) + FMaskOffset.y;
  if (mx < 0 || my < 0 || mx >= FMaskImage->Width() || my >= FMaskImage->Height()) return 0;
  const uint32_t m = FMaskImage->getColor(int32_t(mx), int32_t(my)) & 0xFF;
  return productByte(a, m);
}

bool TShapeRenderer::clipBounds(float W, float H, int32_t tw, int32_t th, sRect& out) {
  const TShapeRenderParam& p = FRenderParam;
  if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return false;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  sRect r{satFloor(p.x - W), satFloor(p.y - H), satCeil(p.x + W), satCeil(p.y + H)};
  if (!intersectRect(r, sRect{0, 0, tw, th})) return false;
  out = r;
  FDrawRect = TRect{r.x0, r.y0, r.x1, r.y1};
  return true;
}

namespace {

// The fall-off of pixels along a row, in 16.16 axes stepped by truncated increments.
struct FallOff {
  int32_t hIdx;
  float cx, cy, rc, rs, su, sv;  // centre, cos/sin, scales 1024 / R and 1024 / (R r)
  int64_t du, dv;
  int64_t u = 0, v = 0;
  // The tables, looked up once a dab: every pixel of the walks reads them.
  const uint16_t* dist = shapeDistanceTable();
  const uint16_t* fall = nullptr;  // the row of the dab's hardness

  FallOff(const TShapeRenderParam& p, float roundness) {
    const float R = (2.0f - p.hardness) * p.diameter / 2.0f;
    const float hf = std::floor(p.hardness / (2.0f - p.hardness) * 1024.0f);
    hIdx = !(hf > 0) ? 0 : hf >= 1024 ? 1024 : int32_t(hf);
    fall = shapeFallOffTable() + size_t(hIdx) * kShapeTableSide;
    cx = p.x;
    cy = p.y;
    rc = p.radcos;
    rs = p.radsin;
    su = 1024.0f / R;
    sv = 1024.0f / (R * roundness);
    du = toFix(rc * su);
    dv = toFix(-rs * sv);
  }
  static int64_t toFix(float v) {
    const double d = double(v) * 65536.0;
    if (!(d == d)) return 0;
    return int64_t(std::clamp(d, -9.0e15, 9.0e15));
  }
  void at(int32_t px, int32_t py) {
    const float dx = float(px) + 0.5f - cx, dy = float(py) + 0.5f - cy;
    u = toFix((dx * rc + dy * rs) * su);
    v = toFix((-dx * rs + dy * rc) * sv);
  }
  void step(int dir) {
    u += dir * du;
    v += dir * dv;
  }
  int32_t f() const {
    if (hIdx >= 1024) return 255;
    const int64_t iu = std::min<int64_t>((u < 0 ? -u : u) >> 16, 1024);
    const int64_t iv = std::min<int64_t>((v < 0 ? -v : v) >> 16, 1024);
    return fall[dist[iv * kShapeTableSide + iu]] >> 8;
  }
};

}  // namespace

bool penrows::EllipseGeo::cross(float dy, float& xl, float& xr) const {
  const float D = (Y * dy) * (Y * dy) - 4.0f * X * (Z * dy * dy - 1.0f);
  if (!(D > 0)) return false;
  const float s = std::sqrt(D);
  xl = (-Y * dy - s) / (2.0f * X) + x;
  xr = (-Y * dy + s) / (2.0f * X) + x;
  return true;
}

namespace {

using penrows::EllipseGeo;
using penrows::SubRows;

struct RectGeo {
  struct Edge {
    float ylo, yhi, m, k, vx;
    bool vertical;
  };
  Edge e[4];
  int n = 0;
  float W, H, x;
  RectGeo(const float (*c)[2], float W_, float H_, float x_) : W(W_), H(H_), x(x_) {
    for (int i = 0; i < 4; ++i) {
      const float* a = c[i];
      const float* b = c[(i + 1) & 3];
      if (a[1] == b[1]) continue;  // horizontal: no crossing of its own
      Edge ed{};
      ed.ylo = std::min(a[1], b[1]);
      ed.yhi = std::max(a[1], b[1]);
      ed.vertical = a[0] == b[0];
      ed.vx = a[0];
      ed.m = (b[0] - a[0]) / (b[1] - a[1]);
      ed.k = a[0] - ed.m * a[1];
      e[n++] = ed;
    }
  }
  bool cross(float dy, float& xl, float& xr) const {
    if (!(dy > -H && dy <= H)) return false;
    float l = W, r = -W;
    for (int i = 0; i < n; ++i) {
      if (!(e[i].ylo < dy && dy <= e[i].yhi)) continue;
      const float cx = e[i].vertical ? e[i].vx : e[i].m * dy + e[i].k;
      l = std::min(l, cx);
      r = std::max(r, cx);
    }
    if (l > r) return false;
    xl = l + x;
    xr = r + x;
    return true;
  }
};

// Sixteenths of a pixel, saturated so that far-off crossings stay ordered.
inline int32_t sixteenth(float v) {
  const double d = floorExact(double(v) * 16.0 + 0.5) - 1.0;
  return int32_t(std::clamp(d, -2.0e9, 2.0e9));
}

// The sub-row crossings of the ellipse, four at a time: the scalar EllipseGeo::cross,
// sixteenth and satFloor operation for operation, so every lane rounds as they do. The
// half is added in double, as the scalar sixteenth adds it: in single precision
// 16 x 0.031249998 + 0.5 rounds up to 1 and a dab's edge would gain a sixteenth. Below
// 2^19 in magnitude truncation then gives the floor; a row with any crossing beyond (or
// not a number) is left to the scalar loop (false). The row's first and last pixels are
// the floors of its outermost crossings.
bool crossRow(const EllipseGeo& g, float dyBase, SubRows& out, int32_t* sl, int32_t* sr, int32_t& first,
              int32_t& last, int32_t& spanL, int32_t& spanR, bool wide) {
  if (wide) return penrows::crossRowAvx2(g, dyBase, out, sl, sr, first, last, spanL, spanR);
  const __m128 Y = _mm_set1_ps(g.Y), nY = _mm_set1_ps(-g.Y), Z = _mm_set1_ps(g.Z),
               X4 = _mm_set1_ps(4.0f * g.X);
  const __m128 X2 = _mm_set1_ps(2.0f * g.X), cx = _mm_set1_ps(g.x), one = _mm_set1_ps(1.0f);
  const __m128 sixteen = _mm_set1_ps(16.0f), limit = _mm_set1_ps(524288.0f);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 inf = _mm_set1_ps(INFINITY);
  const __m128i m1 = _mm_set1_epi32(1);
  auto floorI = [](__m128 v) {  // exact below 2^24 in magnitude
    const __m128i t = _mm_cvttps_epi32(v);
    return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v)));
  };
  // floor(16 v + 0.5) - 1 of four crossings; 16 v is exact in single precision.
  auto sixteenths = [&](__m128 v) {
    const __m128 y = _mm_mul_ps(v, sixteen);
    const __m128d h = _mm_set1_pd(0.5);
    auto floor2 = [](__m128d d) {  // two floors in the low two lanes
      const __m128i t = _mm_cvttpd_epi32(d);
      const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), d)), 0x08);
      return _mm_add_epi32(t, up);
    };
    const __m128i a = floor2(_mm_add_pd(_mm_cvtps_pd(y), h));
    const __m128i b = floor2(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(y, y)), h));
    return _mm_sub_epi32(_mm_unpacklo_epi64(a, b), m1);
  };
  __m128 lo = inf, hi = _mm_sub_ps(_mm_setzero_ps(), inf);
  int bits = 0;
  for (int q = 0; q < 4; ++q) {
    const __m128 k = _mm_setr_ps(float(4 * q) * 0.0625f, float(4 * q + 1) * 0.0625f,
                                 float(4 * q + 2) * 0.0625f, float(4 * q + 3) * 0.0625f);
    const __m128 dy = _mm_add_ps(_mm_set1_ps(dyBase), k);
    const __m128 t = _mm_mul_ps(Y, dy);
    const __m128 D =
        _mm_sub_ps(_mm_mul_ps(t, t), _mm_mul_ps(X4, _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(Z, dy), dy), one)));
    const __m128 in = _mm_cmpgt_ps(D, _mm_setzero_ps());
    out.in[q] = _mm_castps_si128(in);
    const int qb = _mm_movemask_ps(in);
    if (qb == 0) {
      out.sl[q] = out.sr[q] = _mm_setzero_si128();
      continue;
    }
    const __m128 s = _mm_sqrt_ps(D);
    const __m128 b = _mm_mul_ps(nY, dy);
    const __m128 xl = _mm_add_ps(_mm_div_ps(_mm_sub_ps(b, s), X2), cx);
    const __m128 xr = _mm_add_ps(_mm_div_ps(_mm_add_ps(b, s), X2), cx);
    const __m128 ok = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(xl, absMask), limit),
                                 _mm_cmplt_ps(_mm_and_ps(xr, absMask), limit));
    if ((_mm_movemask_ps(ok) & qb) != qb) return false;
    out.sl[q] = sixteenths(xl);
    out.sr[q] = sixteenths(xr);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sl + 4 * q), out.sl[q]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sr + 4 * q), out.sr[q]);
    lo = _mm_min_ps(lo, _mm_or_ps(_mm_and_ps(in, xl), _mm_andnot_ps(in, inf)));
    hi = _mm_max_ps(hi, _mm_or_ps(_mm_and_ps(in, xr), _mm_andnot_ps(in, _mm_sub_ps(_mm_setzero_ps(), inf))));
    bits |= qb << (4 * q);
  }
  out.bits = bits;
  if (bits == 0) return true;
  lo = _mm_min_ps(lo, _mm_shuffle_ps(lo, lo, 0x4E));
  lo = _mm_min_ps(lo, _mm_shuffle_ps(lo, lo, 0xB1));
  hi = _mm_max_ps(hi, _mm_shuffle_ps(hi, hi, 0x4E));
  hi = _mm_max_ps(hi, _mm_shuffle_ps(hi, hi, 0xB1));
  spanL = _mm_cvtsi128_si32(floorI(lo));
  spanR = _mm_cvtsi128_si32(floorI(hi));
  first = __builtin_ctz(unsigned(bits));
  last = 31 - __builtin_clz(unsigned(bits));
  return true;
}

bool crossRow(const RectGeo&, float, SubRows&, int32_t*, int32_t*, int32_t&, int32_t&, int32_t&, int32_t&,
              bool) {
  return false;
}

// The coverage of a row's pixels by its sixteen sub-rows, eight at a time. A sub-row
// covers the sixteenths [sl, sr + 1); pixel px the sixteenths [16 px, 16 px + 16), and
// its coverage is the sum of clamp(sr + 1 - 16 px, 0, 16) - clamp(sl - 16 px, 0, 16),
// the scalar count's value term by term. The ends are kept relative to the row's first
// pixel in saturated 16 bits: while no pixel lies more than 2000 past it, a saturated
// end still clamps to the same 0 or 16.
struct RowCoverage {
  __m128i l0, l1, r0, r1;
  int32_t first = 0;  // the row's first pixel

  // From the scalar crossings; false where the row is too long or a sub-row's ends are
  // out of order.
  bool set(const int32_t* sl, const int32_t* sr, const bool* has, int32_t spanL, int32_t spanR) {
    if (int64_t(spanR) - spanL >= 2000) return false;
    first = spanL;
    const int64_t base = int64_t(spanL) * 16;
    alignas(16) int16_t l[16], r[16];
    auto sat = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); };
    for (int k = 0; k < 16; ++k) {
      if (!has[k]) {
        l[k] = r[k] = 0;
        continue;
      }
      if (sl[k] > sr[k]) return false;
      l[k] = sat(sl[k] - base);
      r[k] = sat(int64_t(sr[k]) + 1 - base);
    }
    l0 = _mm_load_si128(reinterpret_cast<const __m128i*>(l));
    l1 = _mm_load_si128(reinterpret_cast<const __m128i*>(l + 8));
    r0 = _mm_load_si128(reinterpret_cast<const __m128i*>(r));
    r1 = _mm_load_si128(reinterpret_cast<const __m128i*>(r + 8));
    return true;
  }
  // From the vector crossings, all below 2^23 in magnitude, as is 16 spanL.
  bool set(const SubRows& c, int32_t spanL, int32_t spanR) {
    if (int64_t(spanR) - spanL >= 2000) return false;
    first = spanL;
    const __m128i base = _mm_set1_epi32(spanL * 16), base1 = _mm_set1_epi32(spanL * 16 - 1);
    __m128i bad = _mm_setzero_si128();
    __m128i l[4], r[4];
    for (int q = 0; q < 4; ++q) {
      bad = _mm_or_si128(bad, _mm_and_si128(c.in[q], _mm_cmpgt_epi32(c.sl[q], c.sr[q])));
      l[q] = _mm_and_si128(c.in[q], _mm_sub_epi32(c.sl[q], base));
      r[q] = _mm_and_si128(c.in[q], _mm_sub_epi32(c.sr[q], base1));
    }
    if (_mm_movemask_epi8(bad) != 0) return false;
    l0 = _mm_packs_epi32(l[0], l[1]);
    l1 = _mm_packs_epi32(l[2], l[3]);
    r0 = _mm_packs_epi32(r[0], r[1]);
    r1 = _mm_packs_epi32(r[2], r[3]);
    return true;
  }
  int32_t at(int32_t px) const {
    const __m128i o = _mm_set1_epi16(int16_t((px - first) * 16));
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(16);
    auto clamp = [&](__m128i v) { return _mm_min_epi16(_mm_max_epi16(_mm_subs_epi16(v, o), zero), full); };
    const __m128i c = _mm_add_epi16(_mm_sub_epi16(clamp(r0), clamp(l0)), _mm_sub_epi16(clamp(r1), clamp(l1)));
    __m128i s = _mm_madd_epi16(c, _mm_set1_epi16(1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
  }
};

}  // namespace

// The shared scan conversion: per row the sub-row crossings, the two rim walks,
// the two soft walks and the core, each pixel handed to the shader.
template <class Geo, class Shader>
void TShapeRenderer::scan(const Geo& geo, const sRect& b, Shader& sh) {
  const TShapeRenderParam& p = FRenderParam;
  FallOff fo(p, sh.roundness);
  const bool aa = p.antiAlias;
  const uint32_t thr = FAntiThreshold;
  alignas(16) int32_t sl[16], sr[16];
  bool has[16];
  bool firstRow = true;
  const bool scalarRows = FScalarRows || FRowLevel < EVectorLevel::sse2;
  const bool wide = FRowLevel >= EVectorLevel::avx2 && cpuHasAVX2();
  const int32_t mid = (b.y0 + b.y1) / 2;
  for (int32_t row = b.y0; row < b.y1; ++row) {
    int32_t first = -1, last = -1;
    int32_t spanL = INT32_MAX, spanR = INT32_MIN;
    const float dyBase = float(row) - p.y + 0.03125f;
    SubRows cross;
    const bool vrow = !scalarRows && crossRow(geo, dyBase, cross, sl, sr, first, last, spanL, spanR, wide);
    if (!vrow)
      for (int k = 0; k < 16; ++k) {
        const float dy = dyBase + float(k) * 0.0625f;
        float xl, xr;
        has[k] = geo.cross(dy, xl, xr);
        if (!has[k]) continue;
        if (first < 0) first = k;
        last = k;
        sl[k] = sixteenth(xl);
        sr[k] = sixteenth(xr);
        spanL = std::min(spanL, satFloor(xl));
        spanR = std::max(spanR, satFloor(xr));
      }
    if (first < 0) continue;
    spanL = std::max(spanL, b.x0);
    spanR = std::min(spanR, b.x1 - 1);
    if (spanL > spanR) continue;
    RowCoverage rc;
    const bool vec = !scalarRows && (vrow ? rc.set(cross, spanL, spanR) : rc.set(sl, sr, has, spanL, spanR));
    if (vrow && !vec)
      for (int k = 0; k < 16; ++k) has[k] = (cross.bits >> k) & 1;
    auto coverage = [&](int32_t px) {
      if (vec) return rc.at(px);
      const int64_t s0 = int64_t(px) * 16, s1 = s0 + 15;
      int32_t L = 0;
      for (int k = first; k <= last; ++k) {
        if (!has[k]) continue;
        const int64_t lo = std::max<int64_t>(sl[k], s0), hi = std::min<int64_t>(sr[k], s1);
        if (hi >= lo) L += int32_t(hi - lo + 1);
      }
      return L;
    };
    sh.rowStart(row, spanL, spanR, firstRow, row == mid);
    firstRow = false;

    int32_t l = spanL;
    fo.at(l, row);
    for (; l <= spanR; ++l, fo.step(1)) {
      const int32_t L = coverage(l);
      if (L == 256) break;
      if (aa)
        sh.rim(l, row, L, fo.f());
      else if (uint32_t(L) > thr)
        break;
    }
    int32_t r = spanR;
    fo.at(r, row);
    for (; r >= l; --r, fo.step(-1)) {
      const int32_t L = coverage(r);
      if (L == 256) break;
      if (aa)
        sh.rim(r, row, L, fo.f());
      else if (uint32_t(L) > thr)
        break;
    }
    if (fo.hIdx < 1024) {
      fo.at(l, row);
      for (; l <= r; ++l, fo.step(1)) {
        const int32_t f = fo.f();
        if (f == 255) break;
        sh.soft(l, row, f);
      }
      fo.at(r, row);
      for (; r >= l; --r, fo.step(-1)) {
        const int32_t f = fo.f();
        if (f == 255) break;
        sh.soft(r, row, f);
      }
    }
    if (l <= r) sh.core(row, l, r);
  }
}

namespace {

enum { kKind8 = 0, kKind32 = 1, kKindErase = 2 };

// Where a loop's alpha lands: the 8-bit blend, the current put, or the alpha mix.
template <int Kind>
struct PixelOp {
  TShapeRenderer& r;
  TChannel* ch;
  TMTC* img;
  T8BitBlendProc blend8;
  fptrPixelPut4core put = r.PutContext().put4;
  sBGRA color;
  bool masked = r.isMasked();
  bool max8 = blend8 == blend8Max;  // the paint flow's blend, inlined
  void operator()(int32_t x, int32_t y, uint8_t a) const {
    if (masked) a = r.maskedAlpha(x, y, a);
    if (a == 0) return;
    if constexpr (Kind == kKind8) {
      uint8_t* d = ch->byteAt(x, y);
      if (max8) {
        const uint8_t v = productByte(color.B, a);
        if (v > *d) *d = v;
      } else {
        blend8(d, color.B, a);
      }
    } else if constexpr (Kind == kKind32)
      put(img->pixel(x, y), color.u32(), a);
    else
      alphaMix6(img->pixel(x, y), 0, a);
  }
};

// Canvas samples of a colour-mixing paint dab, each read before its row is painted.
struct MixSampler {
  sBGRA* mix;
  TMTC* img;
  bool on;
  void operator()(int32_t row, int32_t l, int32_t r, bool first, bool mid) const {
    if (!on) return;
    if (first) mix[0] = *img->pixel((l + r) / 2, row);
    if (mid) {
      mix[1] = *img->pixel(l, row);
      mix[2] = *img->pixel(r, row);
    }
    if (!first && !mid) mix[3] = *img->pixel((l + r) / 2, row);
  }
};

template <int Kind>
struct EllipseShader {
  PixelOp<Kind> op;
  MixSampler mix;
  uint32_t o;
  float roundness;
  void rowStart(int32_t row, int32_t l, int32_t r, bool first, bool mid) { mix(row, l, r, first, mid); }
  void rim(int32_t x, int32_t y, int32_t L, int32_t f) {
    uint8_t a;
    if constexpr (Kind == kKind8)
      a = productByte(uint8_t((uint32_t(f) * uint32_t(L)) >> 8), o);
    else
      a = productByte(uint8_t((o * uint32_t(L)) >> 8), uint32_t(f));
    op(x, y, a);
  }
  void soft(int32_t x, int32_t y, int32_t f) { op(x, y, productByte(o, uint32_t(f))); }
  void core(int32_t y, int32_t l, int32_t r) {
    // Without a selection every core pixel gets the same alpha: walk the row directly.
    if (!op.r.isMasked()) {
      const uint8_t a = uint8_t(o);
      if (a == 0) return;
      if constexpr (Kind == kKind8) {
        uint8_t* d = op.ch->byteAt(l, y);
        if (op.blend8 == blend8Max) {  // the paint flow's blend: one value for the whole core
          const uint8_t v = productByte(op.color.B, a);
          for (int32_t x = l; x <= r; ++x, ++d)
            if (v > *d) *d = v;
          return;
        }
        for (int32_t x = l; x <= r; ++x) op.blend8(d++, op.color.B, a);
      } else {
        sBGRA* d = op.img->pixel(l, y);
        // The common puts take the whole core at once, with the bytes of their pixel forms.
        if (Kind == kKind32 && op.put == blendPixel) {
          blendPixelRow(d, op.color.u32(), a, size_t(r - l + 1));
          return;
        }
        if (Kind == kKind32 && op.put == PutColorOnTransparent) {
          // The put reads no alpha of the colour: as an opaque colour's coverage, a is the weight.
          uint8_t cover[256];
          std::memset(cover, a, sizeof cover);
          for (int32_t x = l; x <= r; x += 256)
            putColorOnTransparentARow(op.img->pixel(x, y), op.color.u32() | 0xFF000000u, cover, std::min(r - x + 1, 256));
          return;
        }
        for (int32_t x = l; x <= r; ++x, ++d) {
          if constexpr (Kind == kKind32)
            op.put(d, op.color.u32(), a);
          else
            alphaMix6(d, 0, a);
        }
      }
      return;
    }
    for (int32_t x = l; x <= r; ++x) op(x, y, uint8_t(o));
  }
};

}  // namespace

template <int Kind>
void TShapeRenderer::renderEllipse() {
  TShapeRenderParam& p = FRenderParam;
  p.roundness = std::clamp(p.roundness, 0.0f, 1.0f);
  if (!(p.roundness == p.roundness)) return;
  const float d = p.diameter > 0 ? p.diameter : 0.0f;
  const float A = (2.0f - p.hardness) * d / 2.0f, B = A * p.roundness;
  if (!(A > 0) || !(B > 0)) return;
  const float c = p.radcos, s = p.radsin;
  const float W = p.roundness == 1.0f ? A : std::sqrt(A * A * c * c + B * B * s * s);
  const float H = p.roundness == 1.0f ? A : std::sqrt(A * A * s * s + B * B * c * c);
  const int32_t tw = Kind == kKind8 ? F8BitImage->width() : F32BitImage->width();
  const int32_t th = Kind == kKind8 ? F8BitImage->height() : F32BitImage->height();
  sRect b;
  if (!clipBounds(W, H, tw, th, b)) return;
  const float A2 = A * A, B2 = B * B;
  EllipseGeo geo{c * c / A2 + s * s / B2, 2.0f * s * c * (B2 - A2) / (A2 * B2), s * s / A2 + c * c / B2, p.x};
  EllipseShader<Kind> sh{{*this, F8BitImage, F32BitImage, F8BitBlendProc, PutContext().put4, p.color},
                         {FMixColor, F32BitImage, Kind == kKind32 && p.mixColor},
                         p.opacity,
                         p.roundness};
  scan(geo, b, sh);
}

void TShapeRenderer::RenderEllipse8() {
  if (CDibCore::isAvailable(F8BitImage)) renderEllipse<kKind8>();
}
void TShapeRenderer::RenderEllipse32() {
  if (CDibCore::isAvailable(F32BitImage)) renderEllipse<kKind32>();
}
void TShapeRenderer::RenderEllipseErase() {
  if (CDibCore::isAvailable(F32BitImage)) renderEllipse<kKindErase>();
}

// ---- nib-image dabs ------------------------------------------------------------------------

namespace {

// Fixed-point bilinear read: 255 (no ink) outside the image.
uint32_t fixSample(const TChannel& ch, int64_t X, int64_t Y) {
  auto at = [&](int64_t cx, int64_t cy) -> uint32_t {
    if (cx < 0 || cy < 0 || cx >= ch.width() || cy >= ch.height()) return 255;
    return *ch.byteAt(int32_t(cx), int32_t(cy));
  };
  const int64_t x0 = X >> 16, x1 = (X + 0xFFFF) >> 16, y0 = Y >> 16, y1 = (Y + 0xFFFF) >> 16;
  const int64_t fx = (X < 0 ? -X : X) & 0xFFFF, fy = (Y < 0 ? -Y : Y) & 0xFFFF;
  const int64_t top = ((65536 - fx) * at(x0, y0) + fx * at(x1, y0)) >> 16;
  const int64_t bot = ((65536 - fx) * at(x0, y1) + fx * at(x1, y1)) >> 16;
  return uint32_t(((65536 - fy) * top + fy * bot) >> 16);
}

int64_t roundFix(double v) {
  return int64_t(std::clamp(std::nearbyint(v * 65536.0), -9.0e15, 9.0e15));
}

template <int Kind>
struct PatternShader {
  PixelOp<Kind> op;
  MixSampler mix;
  uint32_t o;
  float roundness;
  const TChannel* big;
  const TChannel* small;  // none when only the big level is read
  float ratio;
  uint32_t version;
  float cx, cy, c, s, d, dr;

  // Image position of a pixel centre: the rectangle's corner is the origin.
  void pos(int32_t x, int32_t y, const TChannel& im, float& ix, float& iy) const {
    const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
    const float pp = dx * c + dy * s + d / 2.0f, qq = -dx * s + dy * c + dr / 2.0f;
    ix = pp * float(im.width()) / d;
    iy = qq * float(im.height()) / dr;
  }
  uint32_t inkFloat(int32_t x, int32_t y) const {
    float bx, by;
    pos(x, y, *big, bx, by);
    const float vb = big->GetBilinerValue(bx, by, 255);
    float vs = vb;
    if (small) {
      float sx, sy;
      pos(x, y, *small, sx, sy);
      vs = small->GetBilinerValue(sx, sy, 255);
    }
    const float n = std::floor(vb * ratio + vs * (1.0f - ratio));
    return 255u - uint32_t(std::clamp(n, 0.0f, 255.0f));
  }
  void rowStart(int32_t row, int32_t l, int32_t r, bool first, bool mid) { mix(row, l, r, first, mid); }
  void rim(int32_t x, int32_t y, int32_t L, int32_t f) {
    const uint32_t ink = inkFloat(x, y);
    const uint32_t a8 = ((((uint32_t(f) * uint32_t(L)) >> 8) * ink) * kDiv) >> 23;
    op(x, y, productByte(a8, o));
  }
  void soft(int32_t x, int32_t y, int32_t f) {
    const uint32_t a8 = productByte(uint32_t(f), inkFloat(x, y));
    op(x, y, productByte(a8, o));
  }
  void core(int32_t y, int32_t l, int32_t r) {
    if (version == 1) {
      for (int32_t x = l; x <= r; ++x) op(x, y, productByte(o, inkFloat(x, y)));
      return;
    }
    const TChannel* sm = small ? small : big;
    float bx, by, sx, sy;
    pos(l, y, *big, bx, by);
    pos(l, y, *sm, sx, sy);
    int64_t BX = roundFix(bx), BY = roundFix(by), SX = roundFix(sx), SY = roundFix(sy);
    const int64_t bdx = roundFix(double(c) * big->width() / d),
                  bdy = roundFix(double(-s) * big->height() / dr);
    const int64_t sdx = roundFix(double(c) * sm->width() / d), sdy = roundFix(double(-s) * sm->height() / dr);
    const int64_t Q = small ? int64_t(std::nearbyint(double(ratio) * 65536.0)) : 65536;
    for (int32_t x = l; x <= r; ++x) {
      const int64_t vb = fixSample(*big, BX, BY);
      const int64_t vs = small ? fixSample(*small, SX, SY) : vb;
      const uint32_t n = uint32_t(std::clamp<int64_t>((Q * vb + (65536 - Q) * vs) >> 16, 0, 255));
      op(x, y, productByte(o, 255u - n));
      BX += bdx;
      BY += bdy;
      SX += sdx;
      SY += sdy;
    }
  }
};

}  // namespace

template <int Kind>
void TShapeRenderer::renderPattern() {
  const TShapeRenderParam& p = FRenderParam;
  if (!CDibCore::isAvailable(FBigRipmap)) return;
  const float d = p.diameter, r = p.roundness;
  if (!(d > 0) || !(r > 0) || !std::isfinite(d) || !std::isfinite(r)) return;
  const float a = d / 2.0f, b = d * r / 2.0f, c = p.radcos, s = p.radsin;
  const float W = std::max(std::fabs(a * c - b * s), std::fabs(a * c + b * s));
  const float H = std::max(std::fabs(a * s + b * c), std::fabs(a * s - b * c));
  const int32_t tw = Kind == kKind8 ? F8BitImage->width() : F32BitImage->width();
  const int32_t th = Kind == kKind8 ? F8BitImage->height() : F32BitImage->height();
  sRect bx;
  if (!clipBounds(W, H, tw, th, bx)) return;
  const float pts[4][2] = {{-a, -b}, {a, -b}, {a, b}, {-a, b}};
  float corners[4][2];
  for (int i = 0; i < 4; ++i) {
    corners[i][0] = pts[i][0] * c - pts[i][1] * s;
    corners[i][1] = pts[i][0] * s + pts[i][1] * c;
  }
  RectGeo geo(corners, W, H, p.x);
  const bool useSmall = CDibCore::isAvailable(FSmallRipmap) && FSmallRipmap != FBigRipmap;
  PatternShader<Kind> sh{{*this, F8BitImage, F32BitImage, F8BitBlendProc, PutContext().put4, p.color},
                         {FMixColor, F32BitImage, Kind == kKind32 && p.mixColor},
                         p.opacity,
                         r,
                         FBigRipmap,
                         useSmall ? FSmallRipmap : nullptr,
                         useSmall ? FRipmapRatio : 1.0f,
                         FVersion,
                         p.x,
                         p.y,
                         c,
                         s,
                         d,
                         d * r};
  scan(geo, bx, sh);
}

void TShapeRenderer::RenderPattern8() {
  if (CDibCore::isAvailable(F8BitImage)) renderPattern<kKind8>();
}
void TShapeRenderer::RenderPattern32() {
  if (CDibCore::isAvailable(F32BitImage)) renderPattern<kKind32>();
}
void TShapeRenderer::RenderPatternErase() {
  if (CDibCore::isAvailable(F32BitImage)) renderPattern<kKindErase>();
}

// ---- dispatch and the start colour ----------------------------------------------------------

void TShapeRenderer::Rendering(const TShapeRenderParam& AParam) {
  FRenderParam = AParam;
  const bool nib = FRenderParam.drawPattern;
  if (FDrawMode == pdm1Channel) {
    if (FRenderMode > 2) return;
    F8BitBlendProc = FRenderMode == 0 ? blend8Max : blend8Mix;
    FRenderParam.color = sBGRA::fromU32(FRenderMode == 2 ? 0 : 255);
    nib ? RenderPattern8() : RenderEllipse8();
    return;
  }
  switch (FRenderMode) {
    case 0:
      FRenderParam.color = sBGRA::fromU32(255);
      nib ? RenderPattern8() : RenderEllipse8();
      break;
    case 1:
      nib ? RenderPattern32() : RenderEllipse32();
      break;
    case 2:
      nib ? RenderPatternErase() : RenderEllipseErase();
      break;
    default:
      break;
  }
}

sBGRA TShapeRenderer::FirstMixedColor(int32_t AX, int32_t AY, int32_t AArea, sBGRA AColor) {
  if (!CDibCore::isAvailable(F32BitImage)) return AColor;
  const int64_t area = std::min(AArea, 50);
  const int64_t y0 = std::max<int64_t>(int64_t(AY) - area, 0),
                y1 = std::min<int64_t>(int64_t(AY) + area, F32BitImage->height() - 1);
  const int64_t x0 = std::max<int64_t>(int64_t(AX) - area, 0),
                x1 = std::min<int64_t>(int64_t(AX) + area, F32BitImage->width() - 1);
  uint64_t sb = 0, sg = 0, sr = 0, n = 0;
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) {
      const sBGRA px = *F32BitImage->pixel(int32_t(x), int32_t(y));
      const uint32_t a = px.A, ia = 255u - a;
      sb += (AColor.B * ia + px.B * a) / 255u;
      sg += (AColor.G * ia + px.G * a) / 255u;
      sr += (AColor.R * ia + px.R * a) / 255u;
      ++n;
    }
  if (n == 0) return AColor;
  sBGRA out = AColor;
  out.B = uint8_t(sb / n);
  out.G = uint8_t(sg / n);
  out.R = uint8_t(sr / n);
  return out;
}

}  // namespace zv
