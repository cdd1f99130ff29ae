#include "pixels/ScaleImage.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#include "pixels/BlendRows.h"

namespace zv {
namespace {

constexpr int64_t kScaleOne = 0x10000;
constexpr float kInv16 = 1.0f / 65536.0f;

inline uint8_t clampTrunc(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

inline uint8_t* rowBytesAt(const CDibCore& img, int32_t y) {
  return reinterpret_cast<uint8_t*>(img.m_pBuffer) + img.m_pTable[y];
}

// round(a / b * 65536) in 64 bits; false when it does not fit a 16.16 value.
bool fixRatio(int32_t a, int32_t b, int32_t& out) {
  const double r = std::nearbyint(static_cast<double>(a) * 65536.0 / static_cast<double>(b));
  if (!(r >= 1.0) || r > static_cast<double>(std::numeric_limits<int32_t>::max())) return false;
  out = static_cast<int32_t>(r);
  return true;
}

// Box b clipped to (0, 0, sz); false when nothing remains.
bool clipToSize(sBox& b, sSize sz) {
  int64_t x0 = std::max<int64_t>(b.x, 0), y0 = std::max<int64_t>(b.y, 0);
  int64_t x1 = std::min<int64_t>(int64_t(b.x) + b.w, sz.x), y1 = std::min<int64_t>(int64_t(b.y) + b.h, sz.y);
  if (x0 >= x1 || y0 >= y1) return false;
  b = sBox{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
           static_cast<int32_t>(y1 - y0)};
  return true;
}

}  // namespace

// ---- 32-bit accumulation --------------------------------------------------

namespace {

// The 0.01 keeps a sum that single precision left just below a whole number
// from truncating one too low. Added before the division it would grow as the
// footprint shrinks (a footprint of 1/100 pixel would gain a whole step), so a
// footprint smaller than one pixel gets a share of it in proportion.
inline float storeBias(float t) {
  return t < 1.0f ? 0.01f * t : 0.01f;
}

// The accumulator holds R, G, B, A; the plain forms add the channels, the
// alpha forms weight the colour by the pixel's alpha.
inline void addPixel32(float* acc, const sBGRA* s) {
  acc[0] += s->R;
  acc[1] += s->G;
  acc[2] += s->B;
  acc[3] += s->A;
}
inline void add32W(float* acc, const sBGRA* s, float f) {
  acc[0] += f * static_cast<float>(s->R);
  acc[1] += f * static_cast<float>(s->G);
  acc[2] += f * static_cast<float>(s->B);
  acc[3] += f * static_cast<float>(s->A);
}
inline void store32(const float* acc, sBGRA* d, float t) {
  const float bias = storeBias(t);
  d->R = clampTrunc((acc[0] + bias) / t);
  d->G = clampTrunc((acc[1] + bias) / t);
  d->B = clampTrunc((acc[2] + bias) / t);
  d->A = clampTrunc((acc[3] + bias) / t);
}
inline void add32A(float* acc, const sBGRA* s) {
  const float a = s->A;
  acc[0] += static_cast<float>(s->R) * a;
  acc[1] += static_cast<float>(s->G) * a;
  acc[2] += static_cast<float>(s->B) * a;
  acc[3] += a;
}
inline void add32AW(float* acc, const sBGRA* s, float f) {
  const float a = s->A;
  acc[0] += f * (static_cast<float>(s->R) * a);
  acc[1] += f * (static_cast<float>(s->G) * a);
  acc[2] += f * (static_cast<float>(s->B) * a);
  acc[3] += f * a;
}
inline void store32A(const float* acc, sBGRA* d, float t) {
  if (acc[3] == 0.0f) {
    *d = sBGRA{255, 255, 255, 0};
    return;
  }
  d->R = clampTrunc(acc[0] / acc[3] + 0.01f);
  d->G = clampTrunc(acc[1] / acc[3] + 0.01f);
  d->B = clampTrunc(acc[2] / acc[3] + 0.01f);
  d->A = clampTrunc(acc[3] / t + 0.01f);
}

// Averages one footprint (x0, y0)-(x1, y1) in 16.16 through ops: clear(),
// add(x, y), addW(x, y, w), storeSum(t). Shared by the virtual run and the inline
// runs of the 32-bit images, so both give the same bytes.
template <class Ops>
void averageFootprintT(Ops& ops, sSize srcSize, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  x1 = std::min(x1, int64_t(srcSize.x) * kScaleOne);
  y1 = std::min(y1, int64_t(srcSize.y) * kScaleOne);
  // A footprint that starts beyond the far edge (the rounded ratio overshot)
  // takes the edge pixel instead of reading past the image.
  if (x0 >= x1) x0 = x1 - 1;
  if (y0 >= y1) y0 = y1 - 1;

  const int64_t cx0 = (x0 + kScaleOne - 1) & ~(kScaleOne - 1), cy0 = (y0 + kScaleOne - 1) & ~(kScaleOne - 1);
  const int64_t fx1i = x1 & (kScaleOne - 1), fy1i = y1 & (kScaleOne - 1);
  const float fx0 = static_cast<float>(cx0 - x0) * kInv16, fy0 = static_cast<float>(cy0 - y0) * kInv16;
  const float fx1 = static_cast<float>(fx1i) * kInv16, fy1 = static_cast<float>(fy1i) * kInv16;
  const int64_t nx = ((x1 - fx1i) - cx0) >> 16, ny = ((y1 - fy1i) - cy0) >> 16;
  const int32_t px = static_cast<int32_t>(x0 >> 16), py = static_cast<int32_t>(y0 >> 16);

  // One row: partial first pixel, whole pixels, partial last pixel; a row
  // weight wy (partial rows) multiplies every weight.
  auto addRow = [&](int32_t r, float wy, bool whole) {
    int32_t x = px;
    if (cx0 != x0) ops.addW(x++, r, whole ? fx0 : fx0 * wy);
    for (int64_t k = 0; k < nx; ++k, ++x) whole ? ops.add(x, r) : ops.addW(x, r, wy);
    if (fx1i != 0) ops.addW(x, r, whole ? fx1 : fx1 * wy);
  };

  ops.clear();
  float t;
  if (nx < 0 && ny < 0) {
    ops.add(px, py);
    t = 1.0f;
  } else if (nx < 0) {
    int32_t y = py;
    if (cy0 != y0) ops.addW(px, y++, fy0);
    for (int64_t k = 0; k < ny; ++k) ops.add(px, y++);
    if (fy1i != 0) ops.addW(px, y, fy1);
    t = static_cast<float>(y1 - y0) * kInv16;
  } else if (ny < 0) {
    addRow(py, 1.0f, true);
    t = static_cast<float>(x1 - x0) * kInv16;
  } else {
    int32_t y = py;
    if (cy0 != y0) addRow(y++, fy0, false);
    for (int64_t k = 0; k < ny; ++k) addRow(y++, 1.0f, true);
    if (fy1i != 0) addRow(y, fy1, false);
    t = (static_cast<float>(x1 - x0) * kInv16) * (static_cast<float>(y1 - y0) * kInv16);
  }
  ops.storeSum(t);
}

}  // namespace

void CScaleImage::addPixel(const void* p) {
  addPixel32(acc, static_cast<const sBGRA*>(p));
}
void CScaleImage::addPixelWeighted(const void* p, float f) {
  add32W(acc, static_cast<const sBGRA*>(p), f);
}
void CScaleImage::storePixel(void* dst, float t) {
  store32(acc, static_cast<sBGRA*>(dst), t);
}
void CScaleImage::addPixelAlpha(const void* p) {
  add32A(acc, static_cast<const sBGRA*>(p));
}
void CScaleImage::addPixelAlphaWeighted(const void* p, float f) {
  add32AW(acc, static_cast<const sBGRA*>(p), f);
}
void CScaleImage::storePixelAlpha(void* dst, float t) {
  store32A(acc, static_cast<sBGRA*>(dst), t);
}

// ---- the run ---------------------------------------------------------------

bool CScaleImage::prepare(const sBox& sb, const sBox& db) {
  srcBox = sb;
  dstBox = db;
  if (!clipToSize(srcBox, srcSize) || !clipToSize(dstBox, dstSize)) return false;
  // The ratio comes from the clipped boxes.
  return fixRatio(srcBox.w, dstBox.w, rate.x) && fixRatio(srcBox.h, dstBox.h, rate.y);
}

bool CScaleImage::scaleWith(const sBox& sb, const sBox& db, bool alphaWeighted) {
  try {
    if (!prepare(sb, db)) return false;
    if (!fastRun(alphaWeighted)) run(alphaWeighted);
    return !stopped;
  } catch (...) {
    return false;
  }
}

bool CScaleImage::scale(const sBox& sb, const sBox& db) {
  return scaleWith(sb, db, false);
}
bool CScaleImage::scale2(const sBox& sb, const sBox& db) {
  return scaleWith(sb, db, true);
}

bool CScaleImage::fastRun(bool) {
  return false;
}

void CScaleImage::run(bool alphaWeighted) {
  // Footprints advance by adding the rate, so each one starts where the last ended.
  int64_t y0 = int64_t(srcBox.y) * kScaleOne;
  for (int32_t j = 0; j < dstBox.h && !stopped; ++j, y0 += rate.y) {
    int64_t x0 = int64_t(srcBox.x) * kScaleOne;
    for (int32_t i = 0; i < dstBox.w; ++i, x0 += rate.x)
      averageFootprint(dstPixelAddr(dstBox.x + i, dstBox.y + j), x0, y0, x0 + rate.x, y0 + rate.y,
                       alphaWeighted);
  }
}

void CScaleImage::averageFootprint(void* dst, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                   bool alphaWeighted) {
  // Every pixel goes through the virtual operations, so subclasses choose the
  // data and the addressing.
  struct VirtualOps {
    CScaleImage* self;
    void* dst;
    bool alpha;
    void clear() { self->acc[0] = self->acc[1] = self->acc[2] = self->acc[3] = 0.0f; }
    void add(int32_t x, int32_t y) {
      const void* p = self->srcPixelAddr(x, y);
      alpha ? self->addPixelAlpha(p) : self->addPixel(p);
    }
    void addW(int32_t x, int32_t y, float w) {
      const void* p = self->srcPixelAddr(x, y);
      alpha ? self->addPixelAlphaWeighted(p, w) : self->addPixelWeighted(p, w);
    }
    void storeSum(float t) { alpha ? self->storePixelAlpha(dst, t) : self->storePixel(dst, t); }
  };
  VirtualOps ops{this, dst, alphaWeighted};
  averageFootprintT(ops, srcSize, x0, y0, x1, y1);
}

bool CScaleImage::clipSrcRect(const sRect& rect, int64_t r[4]) const {
  r[0] = std::max<int64_t>(rect.x0, 0);
  r[1] = std::max<int64_t>(rect.y0, 0);
  r[2] = std::min<int64_t>(rect.x1, int64_t(srcSize.x) * kScaleOne);
  r[3] = std::min<int64_t>(rect.y1, int64_t(srcSize.y) * kScaleOne);
  return r[0] < r[2] && r[1] < r[3];
}

bool CScaleImage::calcSrcRect(void* dst, const sRect& rect) {
  int64_t r[4];
  if (!clipSrcRect(rect, r)) return false;
  averageFootprint(dst, r[0], r[1], r[2], r[3], false);
  return true;
}

void CScaleImage::calcSrcRectNC(void* dst, const sRect& rect) {
  averageFootprint(dst, rect.x0, rect.y0, rect.x1, rect.y1, false);
}

void CScaleImage::calcSrcRectNC2(void* dst, const sRect& rect) {
  averageFootprint(dst, rect.x0, rect.y0, rect.x1, rect.y1, true);
}

// ---- 32-bit images ---------------------------------------------------------

void CScaleImageTMTC::reset(const TMTC* src, TMTC* dst) {
  srcImg = src;
  dstImg = dst;
  srcSize = src ? sSize{src->m_dwWidth, src->m_dwHeight} : sSize{0, 0};
  dstSize = dst ? sSize{dst->m_dwWidth, dst->m_dwHeight} : sSize{0, 0};
}

const void* CScaleImageTMTC::srcPixelAddr(int32_t x, int32_t y) {
  return rowBytesAt(*srcImg, y) + int64_t(x) * 4;
}
void* CScaleImageTMTC::dstPixelAddr(int32_t x, int32_t y) {
  return rowBytesAt(*dstImg, y) + int64_t(x) * 4;
}

namespace {

// Whole-pixel reduction by kx x ky: the plain store of integer sums, which the
// single-precision accumulator holds exactly (kx * ky * 255 < 2^24).
inline uint8_t storeSum(uint32_t sum, float t) {
  return clampTrunc((static_cast<float>(sum) + 0.01f) / t);
}

void reduceWhole(const TMTC& src, TMTC& dst, const sBox& sb, const sBox& db, int32_t kx, int32_t ky) {
  const float t = static_cast<float>(kx) * static_cast<float>(ky);
  std::vector<uint32_t> sums(size_t(db.w) * 4);
  for (int32_t j = 0; j < db.h; ++j) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int32_t r = 0; r < ky; ++r) {
      const uint8_t* s = rowBytesAt(src, sb.y + j * ky + r) + int64_t(sb.x) * 4;
      for (int32_t i = 0; i < db.w; ++i)
        for (int32_t k = 0; k < kx; ++k, s += 4)
          for (int c = 0; c < 4; ++c) sums[size_t(i) * 4 + c] += s[c];
    }
    uint8_t* d = rowBytesAt(dst, db.y + j) + int64_t(db.x) * 4;
    for (size_t i = 0; i < sums.size(); ++i) d[i] = storeSum(sums[i], t);
  }
}

// The same for 2 x 2, four destination pixels a step. (s + 0.01) / 4 equals
// (s + 0.01) * 0.25 exactly, so the bytes match the general store.
void reduce2x2(const TMTC& src, TMTC& dst, const sBox& sb, const sBox& db) {
  const __m128i z = _mm_setzero_si128();
  const __m128 bias = _mm_set1_ps(0.01f), quarter = _mm_set1_ps(0.25f);
  // Sums of two neighbouring pixels (BGRA in 16-bit lanes) -> one pixel's bytes.
  auto pairToPixel = [&](__m128i v) {
    __m128i s = _mm_add_epi16(v, _mm_srli_si128(v, 8));
    __m128 f = _mm_add_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(s, z)), bias);
    return _mm_cvttps_epi32(_mm_mul_ps(f, quarter));
  };
  for (int32_t j = 0; j < db.h; ++j) {
    const uint8_t* r0 = rowBytesAt(src, sb.y + 2 * j) + int64_t(sb.x) * 4;
    const uint8_t* r1 = rowBytesAt(src, sb.y + 2 * j + 1) + int64_t(sb.x) * 4;
    uint8_t* d = rowBytesAt(dst, db.y + j) + int64_t(db.x) * 4;
    int32_t i = 0;
    for (; i + 4 <= db.w; i += 4, r0 += 32, r1 += 32, d += 16) {
      __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0));
      __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 16));
      __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1));
      __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 16));
      __m128i v0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, z), _mm_unpacklo_epi8(b0, z));
      __m128i v1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, z), _mm_unpackhi_epi8(b0, z));
      __m128i v2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, z), _mm_unpacklo_epi8(b1, z));
      __m128i v3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, z), _mm_unpackhi_epi8(b1, z));
      __m128i lo = _mm_packs_epi32(pairToPixel(v0), pairToPixel(v1));
      __m128i hi = _mm_packs_epi32(pairToPixel(v2), pairToPixel(v3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
    for (; i < db.w; ++i, r0 += 8, r1 += 8, d += 4)
      for (int c = 0; c < 4; ++c) d[c] = storeSum(uint32_t(r0[c]) + r0[4 + c] + r1[c] + r1[4 + c], 4.0f);
  }
}

}  // namespace

namespace {

// The 32-bit operations inline and packed, for an exact CScaleImageTMTC. Each
// lane sees the same single-precision operations in the same order as the
// scalar accumulator (lanes B, G, R, A here against R, G, B, A there), so the
// bytes are the same.
template <bool kAlpha>
struct InlineOps {
  const TMTC* src;
  sBGRA* dst;
  __m128 acc;

  static __m128 loadPs(const sBGRA* p) {
    const __m128i z = _mm_setzero_si128();
    __m128i b = _mm_cvtsi32_si128(static_cast<int>(p->u32()));
    __m128 v = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, z), z));
    if constexpr (kAlpha) {
      // (B·A, G·A, R·A, A)
      const __m128 lane3 = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
      __m128 a = _mm_shuffle_ps(v, v, 0xFF);
      v = _mm_or_ps(_mm_andnot_ps(lane3, _mm_mul_ps(v, a)), _mm_and_ps(lane3, a));
    }
    return v;
  }
  void clear() { acc = _mm_setzero_ps(); }
  void add(int32_t x, int32_t y) { acc = _mm_add_ps(acc, loadPs(src->pixel(x, y))); }
  void addW(int32_t x, int32_t y, float w) {
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w), loadPs(src->pixel(x, y))));
  }
  // Truncation and the clamp to 0..255 (not-a-number gives 0) by conversion and
  // saturating packs.
  void put(__m128 v) {
    __m128i q = _mm_cvttps_epi32(v);
    q = _mm_packs_epi32(q, q);
    *dst = sBGRA::fromU32(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, q))));
  }
  void storeSum(float t) {
    if constexpr (kAlpha) {
      const float a = _mm_cvtss_f32(_mm_shuffle_ps(acc, acc, 0xFF));
      if (a == 0.0f) {
        *dst = sBGRA{255, 255, 255, 0};
        return;
      }
      const __m128 div = _mm_setr_ps(a, a, a, t);
      put(_mm_add_ps(_mm_div_ps(acc, div), _mm_set1_ps(0.01f)));
    } else {
      put(_mm_div_ps(_mm_add_ps(acc, _mm_set1_ps(storeBias(t))), _mm_set1_ps(t)));
    }
  }
};

template <bool kAlpha>
void inlineRun(const TMTC& src, TMTC& dst, sSize srcSize, const sBox& sb, const sBox& db, sFXPos rate) {
  InlineOps<kAlpha> ops{&src, nullptr, _mm_setzero_ps()};
  int64_t y0 = int64_t(sb.y) * kScaleOne;
  for (int32_t j = 0; j < db.h; ++j, y0 += rate.y) {
    int64_t x0 = int64_t(sb.x) * kScaleOne;
    sBGRA* row = dst.pixel(db.x, db.y + j);
    for (int32_t i = 0; i < db.w; ++i, x0 += rate.x) {
      ops.dst = row + i;
      averageFootprintT(ops, srcSize, x0, y0, x0 + rate.x, y0 + rate.y);
    }
  }
}

}  // namespace

bool CScaleImageTMTC::fastRun(bool alphaWeighted) {
  // Only the class itself: a subclass may have changed what a pixel means.
  if (typeid(*this) != typeid(CScaleImageTMTC)) return false;
  const int32_t kx = rate.x >> 16, ky = rate.y >> 16;
  const bool whole = (rate.x & 0xFFFF) == 0 && (rate.y & 0xFFFF) == 0 && int64_t(kx) * ky <= 65536 &&
                     int64_t(srcBox.x) + int64_t(dstBox.w) * kx <= srcSize.x &&
                     int64_t(srcBox.y) + int64_t(dstBox.h) * ky <= srcSize.y;
  if (whole && !alphaWeighted) {
    // Whole-pixel footprints inside the source: integer sums, which the single
    // precision accumulator would have held exactly.
    if (kx == 2 && ky == 2)
      reduce2x2(*srcImg, *dstImg, srcBox, dstBox);
    else
      reduceWhole(*srcImg, *dstImg, srcBox, dstBox, kx, ky);
  } else if (alphaWeighted) {
    inlineRun<true>(*srcImg, *dstImg, srcSize, srcBox, dstBox, rate);
  } else {
    inlineRun<false>(*srcImg, *dstImg, srcSize, srcBox, dstBox, rate);
  }
  return true;
}

// ---- channel into a 32-bit image --------------------------------------------

void CScaleImageCH2TMTC::reset(const TChannel* src, TMTC* dst) {
  srcImg = src;
  dstImg = dst;
  srcSize = src ? sSize{src->m_dwWidth, src->m_dwHeight} : sSize{0, 0};
  dstSize = dst ? sSize{dst->m_dwWidth, dst->m_dwHeight} : sSize{0, 0};
}

void CScaleImageCH2TMTC::addPixel(const void* p) {
  acc[0] += *static_cast<const uint8_t*>(p);
}
void CScaleImageCH2TMTC::addPixelWeighted(const void* p, float f) {
  acc[0] += f * static_cast<float>(*static_cast<const uint8_t*>(p));
}
void CScaleImageCH2TMTC::storePixel(void* dst, float t) {
  const uint8_t v = clampTrunc((acc[0] + storeBias(t)) / t);
  *static_cast<sBGRA*>(dst) = sBGRA{v, v, v, 255};
}
const void* CScaleImageCH2TMTC::srcPixelAddr(int32_t x, int32_t y) {
  return rowBytesAt(*srcImg, y) + x;
}
void* CScaleImageCH2TMTC::dstPixelAddr(int32_t x, int32_t y) {
  return rowBytesAt(*dstImg, y) + int64_t(x) * 4;
}

// ---- 8-bit kinds -------------------------------------------------------------

void CScaleImage8::addPixel(const void* p) {
  acc[0] += *static_cast<const uint8_t*>(p);
}
void CScaleImage8::addPixelWeighted(const void* p, float f) {
  acc[0] += f * static_cast<float>(*static_cast<const uint8_t*>(p));
}
void CScaleImage8::storePixel(void* dst, float t) {
  *static_cast<uint8_t*>(dst) = clampTrunc(acc[0] / t);
}

CScaleImageCH::CScaleImageCH(const TChannel* src, TChannel* dst) : srcImg(src), dstImg(dst) {
  srcSize = src ? sSize{src->m_dwWidth, src->m_dwHeight} : sSize{0, 0};
  dstSize = dst ? sSize{dst->m_dwWidth, dst->m_dwHeight} : sSize{0, 0};
}
const void* CScaleImageCH::srcPixelAddr(int32_t x, int32_t y) {
  return rowBytesAt(*srcImg, y) + x;
}
void* CScaleImageCH::dstPixelAddr(int32_t x, int32_t y) {
  return rowBytesAt(*dstImg, y) + x;
}

void CScaleImageCH_fixp::storePixel(void* dst, float t) {
  const double v = std::nearbyint(static_cast<double>(acc[0]) / (static_cast<double>(t) * 255.0) * 65536.0);
  *static_cast<int32_t*>(dst) = static_cast<int32_t>(std::clamp(v, 0.0, 65536.0));
}

CScaleImageBYTE::CScaleImageBYTE(const uint8_t* src, uint8_t* dst, sSize srcSz, sSize dstSz)
    : srcImg(src), dstImg(dst) {
  srcSize = srcSz;
  dstSize = dst ? dstSz : sSize{0, 0};
}
const void* CScaleImageBYTE::srcPixelAddr(int32_t x, int32_t y) {
  return srcImg + x + int64_t(y) * srcSize.x;
}
void* CScaleImageBYTE::dstPixelAddr(int32_t x, int32_t y) {
  return dstImg + x + int64_t(y) * dstSize.x;
}

// ---- procedures --------------------------------------------------------------

namespace {

void fillImage(TMTC& img, uint32_t colour) {
  for (int32_t y = 0; y < img.m_dwHeight; ++y) {
    uint8_t* row = rowBytesAt(img, y);
    for (int32_t x = 0; x < img.m_dwWidth; ++x) std::memcpy(row + int64_t(x) * 4, &colour, 4);
  }
}

bool targetBox(sBox& box, sSize dst, sSize src, bool centre) {
  if (!centre) {
    box = sBox{0, 0, dst.x, dst.y};
    return true;
  }
  return centreOrFitBox(box, dst, src);
}

}  // namespace

bool fitImageInto(TMTC& dst, const TMTC& src, bool centre, uint32_t colour) {
  sBox box;
  if (!targetBox(box, sSize{dst.m_dwWidth, dst.m_dwHeight}, sSize{src.m_dwWidth, src.m_dwHeight}, centre))
    return false;
  fillImage(dst, colour);
  CScaleImageTMTC s(&src, &dst);
  return s.scale(sBox{0, 0, src.m_dwWidth, src.m_dwHeight}, box);
}

bool fitChannelInto(TMTC& dst, const TChannel& src, bool centre, uint32_t colour) {
  sBox box;
  if (!targetBox(box, sSize{dst.m_dwWidth, dst.m_dwHeight}, sSize{src.m_dwWidth, src.m_dwHeight}, centre))
    return false;
  fillImage(dst, colour);
  CScaleImageCH2TMTC s(&src, &dst);
  return s.scale(sBox{0, 0, src.m_dwWidth, src.m_dwHeight}, box);
}

std::unique_ptr<TMTC> makeFittedImage(sSize size, const TMTC& src, bool ownSize, bool proportional,
                                      uint32_t colour) {
  try {
    if (size.x <= 0 || size.y <= 0 || src.m_dwWidth <= 0 || src.m_dwHeight <= 0) return nullptr;
    sBox box;
    sSize srcSz{src.m_dwWidth, src.m_dwHeight};
    if (!(proportional ? fitBoxProportional(box, size, srcSz) : centreOrFitBox(box, size, srcSz)))
      return nullptr;
    sSize imgSize = size;
    if (ownSize) {
      imgSize = sSize{box.w, box.h};
      box.x = box.y = 0;
    }
    auto img = std::make_unique<TMTC>();
    if (!img->Resize(imgSize.x, imgSize.y)) return nullptr;
    fillImage(*img, colour);
    CScaleImageTMTC s(&src, img.get());
    if (!s.scale(sBox{0, 0, src.m_dwWidth, src.m_dwHeight}, box)) return nullptr;
    return img;
  } catch (...) {
    return nullptr;
  }
}

namespace {

// v * 65536 rounded, held in 64 bits and kept far from overflow.
int64_t toFix64Clamped(double v) {
  const double r = std::nearbyint(v * 65536.0);
  const double lim = 4.0e15;
  if (!(r == r)) return 0;
  return static_cast<int64_t>(std::clamp(r, -lim, lim));
}
inline int64_t fixMul64(int64_t a, int64_t b) {
  // A 128-bit product keeps far-off positions exact instead of wrapping.
  const __int128 p = static_cast<__int128>(a) * b;
  return static_cast<int64_t>(p >> 16);
}

}  // namespace

bool transformByteImage(uint8_t* dst, const uint8_t* src, sSize dstSz, sSize srcSz, float ox, float oy,
                        float angle, float scaleX, float scaleY, uint8_t fill) {
  CScaleImageBYTE s(src, nullptr, srcSz, sSize{0, 0});
  const int64_t c = toFix64Clamped(std::cos(static_cast<double>(angle)));
  const int64_t sn = toFix64Clamped(std::sin(static_cast<double>(angle)));
  const int64_t hx = toFix64Clamped(1.0 / static_cast<double>(scaleX)),
                hy = toFix64Clamped(1.0 / static_cast<double>(scaleY));
  const int64_t ofx = toFix64Clamped(ox), ofy = toFix64Clamped(oy);
  const int64_t i32max = std::numeric_limits<int32_t>::max(), i32min = std::numeric_limits<int32_t>::min();
  auto to32 = [&](int64_t v) { return static_cast<int32_t>(std::clamp(v, i32min, i32max)); };
  for (int32_t y = 0; y < dstSz.y; ++y) {
    const int64_t v = (int64_t(2) * y + 1 - dstSz.y) * 32768;  // (y + 0.5 - height / 2) in 16.16
    for (int32_t x = 0; x < dstSz.x; ++x) {
      const int64_t u = (int64_t(2) * x + 1 - dstSz.x) * 32768;
      const int64_t sx = fixMul64(fixMul64(u, c) - fixMul64(v, sn), hx) + ofx - hx / 2;
      const int64_t sy = fixMul64(fixMul64(u, sn) + fixMul64(v, c), hy) + ofy - hy / 2;
      uint8_t* d = dst + x + int64_t(y) * dstSz.x;
      if (!s.calcSrcRect(d, sRect{to32(sx), to32(sy), to32(sx + hx), to32(sy + hy)})) *d = fill;
    }
  }
  return true;
}

// A colour's sum stays below 2^18 and A below 2^10, so the single-precision quotient
// lies at least 1 / A from the next integer up and its truncation is the integer
// quotient exactly.
void reduceWeightedRow(sBGRA* d, const sBGRA* s0, const sBGRA* s1, int32_t n) {
  static const bool avx2 = cpuHasAVX2();
  const int32_t done = avx2 && n >= 8 ? reduceWeightedRowAVX2(d, s0, s1, n) : 0;
  if (done < n) reduceWeightedRowPlain(d + done, s0 + 2 * done, s1 + 2 * done, n - done);
}

void reduceWeightedRowPlain(sBGRA* d, const sBGRA* s0, const sBGRA* s1, int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourLanes = _mm_setr_epi32(-1, -1, -1, 0);
  const __m128i alphaOne = _mm_setr_epi32(0, 0, 0, 0x00010001);  // the alpha lane sums a * 1
  const __m128i three = _mm_set1_epi32(3);
  for (int32_t i = 0; i < n; ++i) {
    // Four equal pixels (an empty or a flatly painted area) give themselves back.
    uint64_t top, bottom;
    std::memcpy(&top, s0 + 2 * i, 8);
    std::memcpy(&bottom, s1 + 2 * i, 8);
    if (top == bottom && uint32_t(top) == uint32_t(top >> 32)) {
      d[i] = sBGRA::fromU32(uint32_t(top) >> 24 != 0 ? uint32_t(top) : d[i].u32() & 0x00FFFFFFu);
      continue;
    }
    const __m128i w0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0 + 2 * i)), zero);
    const __m128i w1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1 + 2 * i)), zero);
    // Each 32-bit lane: one channel of a column's two rows, as two 16-bit words.
    const __m128i left = _mm_unpacklo_epi16(w0, w1), right = _mm_unpackhi_epi16(w0, w1);
    const __m128i wl = _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(left, 0xFF), colourLanes), alphaOne);
    const __m128i wr = _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(right, 0xFF), colourLanes), alphaOne);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(left, wl), _mm_madd_epi16(right, wr));  // B G R A
    const __m128i a = _mm_shuffle_epi32(sum, 0xFF);
    const __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sum), _mm_cvtepi32_ps(a)));
    const __m128i alpha = _mm_andnot_si128(colourLanes, _mm_srli_epi32(_mm_add_epi32(a, three), 2));
    __m128i px = _mm_or_si128(_mm_and_si128(q, colourLanes), alpha);
    px = _mm_packus_epi16(_mm_packs_epi32(px, px), zero);
    const uint32_t v = uint32_t(_mm_cvtsi128_si32(px));
    // No alpha at all: the colour bytes stay, the alpha becomes 0.
    d[i] = sBGRA::fromU32(_mm_cvtsi128_si32(a) != 0 ? v : d[i].u32() & 0x00FFFFFFu);
  }
}

namespace {

// reduceHalfImage over b, already inside dst.
void reduceHalfBox(TMTC& dst, const TMTC& src, const sBox& b, bool weighted, bool phaseX, bool phaseY) {
  const sBGRA zero{0, 0, 0, 0};
  auto get = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= src.m_dwWidth || y >= src.m_dwHeight) return zero;
    return reinterpret_cast<const sBGRA*>(rowBytesAt(src, static_cast<int32_t>(y)))[x];
  };
  // The columns whose pairs lie wholly inside src: [fx0, fx1).
  const int64_t px = phaseX ? 1 : 0;
  const int64_t fx0 = std::clamp<int64_t>((px + 1) / 2, b.x, int64_t(b.x) + b.w);
  const int64_t lastPair = int64_t(src.m_dwWidth) - 2 + px;  // 2x - px + 1 < width
  const int64_t fx1 = std::clamp<int64_t>(lastPair >= 0 ? lastPair / 2 + 1 : 0, fx0, int64_t(b.x) + b.w);
  for (int32_t y = b.y; y < b.y + b.h; ++y) {
    const int64_t sy = int64_t(2) * y - (phaseY ? 1 : 0);
    sBGRA* d = reinterpret_cast<sBGRA*>(rowBytesAt(dst, y));
    const bool inner = weighted && sy >= 0 && sy + 1 < src.m_dwHeight && fx1 > fx0;
    for (int32_t x = b.x; x < b.x + b.w; ++x) {
      if (inner && x == fx0) {
        const int64_t sx = 2 * int64_t(x) - px;
        reduceWeightedRow(d + x, reinterpret_cast<const sBGRA*>(rowBytesAt(src, int32_t(sy))) + sx,
                          reinterpret_cast<const sBGRA*>(rowBytesAt(src, int32_t(sy + 1))) + sx,
                          int32_t(fx1 - fx0));
        x = int32_t(fx1 - 1);
        continue;
      }
      const int64_t sx = int64_t(2) * x - (phaseX ? 1 : 0);
      const sBGRA p[4] = {get(sx, sy), get(sx + 1, sy), get(sx, sy + 1), get(sx + 1, sy + 1)};
      sBGRA& o = d[x];
      if (weighted) {
        const uint32_t a = uint32_t(p[0].A) + p[1].A + p[2].A + p[3].A;
        o.A = static_cast<uint8_t>((a + 3) >> 2);
        if (a > 0) {
          uint32_t sb = 0, sg = 0, sr = 0;
          for (const sBGRA& q : p) {
            sb += uint32_t(q.B) * q.A;
            sg += uint32_t(q.G) * q.A;
            sr += uint32_t(q.R) * q.A;
          }
          o.B = static_cast<uint8_t>(sb / a);
          o.G = static_cast<uint8_t>(sg / a);
          o.R = static_cast<uint8_t>(sr / a);
        }
      } else {
        o.B = static_cast<uint8_t>((uint32_t(p[0].B) + p[1].B + p[2].B + p[3].B) >> 2);
        o.G = static_cast<uint8_t>((uint32_t(p[0].G) + p[1].G + p[2].G + p[3].G) >> 2);
        o.R = static_cast<uint8_t>((uint32_t(p[0].R) + p[1].R + p[2].R + p[3].R) >> 2);
      }
    }
  }
}

}  // namespace

void reduceHalfImage(TMTC& dst, const TMTC& src, const sBox& box, bool weighted, bool phaseX, bool phaseY) {
  sBox b = box;
  if (!clipToSize(b, sSize{dst.m_dwWidth, dst.m_dwHeight})) return;
  // Where every source pixel of a run of rows is transparent, the weighted reduction only
  // clears the targets' alpha: rows already transparent stay as they are. Wide runs are
  // looked at that way (without making pages of lazily filled buffers, where a new empty
  // layer over a large paper would otherwise write a whole level of its flow).
  if (!weighted || int64_t(b.w) * 2 < dst.m_dwWidth) {
    reduceHalfBox(dst, src, b, weighted, phaseX, phaseY);
    return;
  }
  const int32_t run = int32_t(std::max<uint64_t>(1, (uint64_t(1) << 20) / (uint64_t(uint32_t(dst.m_dwWidth)) * 4)));
  const int64_t py = phaseY ? 1 : 0;
  for (int32_t y = b.y; y < b.y + b.h;) {
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(b.y) + b.h, int64_t(y) + run));
    const int32_t s0 = int32_t(std::clamp<int64_t>(2 * int64_t(y) - py, 0, src.m_dwHeight));
    const int32_t s1 = int32_t(std::clamp<int64_t>(2 * int64_t(y1) - py, 0, src.m_dwHeight));
    const bool clear = dst.rowsEvery(y, y1, 0xFF000000u, 0) && (s0 >= s1 || src.rowsEvery(s0, s1, 0xFF000000u, 0));
    if (!clear) reduceHalfBox(dst, src, sBox{b.x, y, b.w, y1 - y}, weighted, phaseX, phaseY);
    y = y1;
  }
}

}  // namespace zv
