/*
 * Averages the source pixels under a rectangular footprint into one destination pixel, weighting
 * border pixels by the part covered. The fixed-point kernels split the footprint with derive and
 * walk it in runs of partial, whole and partial pixels; they do no clipping, so it must lie inside
 * the image, and inside the mask where there is one. Colour is summed multiplied by alpha and
 * divided by the alpha sum, so clear pixels lend no colour. sampleTransformedArea32 takes a float
 * footprint, clips it and composites over the destination.
 */
#include "pixels/sampleTransformed.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace zv {
namespace {

// A*m/255 by multiply and shift; exact for every pair of bytes.
inline uint32_t mulOver255(uint32_t a, uint32_t m) {
  return (a * m * 32897u) >> 23;
}

// Rounds ties to even under the default rounding mode, like the SSE store: 2.5 gives 2. The
// negated test sends NaN to 0 along with negatives.
inline uint8_t saturateRound(float v) {
  float r = std::nearbyint(v);
  if (!(r > 0.0f)) return 0;
  return r >= 255.0f ? 255 : static_cast<uint8_t>(r);
}

inline const uint8_t* rowBytes(const CDibCore& img, int32_t y) {
  // The table holds byte offsets from the buffer start, so rows need not be evenly spaced or run
  // downwards.
  return reinterpret_cast<const uint8_t*>(img.m_pBuffer) + img.m_pTable[y];
}
inline const sBGRA* pixelAt(const TMTC& img, int32_t x, int32_t y) {
  return reinterpret_cast<const sBGRA*>(rowBytes(img, y)) + x;
}

// The packed accumulator: four lanes of one SSE register.
struct AccSSE {
  __m128 v = _mm_setzero_ps();

  static __m128 unpack(sBGRA p) {
    __m128i z = _mm_setzero_si128();
    __m128i b = _mm_cvtsi32_si128(static_cast<int>(p.u32()));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, z), z));
  }
  // (B·k, G·k, R·k, k) for a per-pixel factor k.
  static __m128 premul(__m128 f, __m128 k) {
    // Lane 3 takes k itself, not f * k: with k the pixel's alpha the product would be alpha
    // squared, and store needs this lane to be the plain alpha sum.
    const __m128 lane3 = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    return _mm_or_ps(_mm_andnot_ps(lane3, _mm_mul_ps(f, k)), _mm_and_ps(lane3, k));
  }
  static __m128 premulA(sBGRA p) {
    __m128 f = unpack(p);
    return premul(f, _mm_shuffle_ps(f, f, 0xFF));
  }
  static __m128 premulM(sBGRA p, uint8_t m) {
    // Mask and alpha are combined in whole numbers, rounding down, before the float maths: 200
    // under mask 128 counts as 100.
    return premul(unpack(p), _mm_set1_ps(static_cast<float>(mulOver255(p.A, m))));
  }

  void clear() { v = _mm_setzero_ps(); }
  void add(sBGRA p) { v = _mm_add_ps(v, premulA(p)); }
  void add(sBGRA p, float w) { v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(w), premulA(p))); }
  void addMasked(sBGRA p, uint8_t m) { v = _mm_add_ps(v, premulM(p, m)); }
  void addMasked(sBGRA p, uint8_t m, float w) {
    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(w), premulM(p, m)));
  }
  float alpha() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0xFF)); }
  void store(sBGRA* dst, float t) const {
    float a = alpha();
    // With no alpha gathered the destination keeps its old pixel, and a division by zero is
    // avoided.
    if (a == 0.0f) return;
    const __m128 lane3 = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    // Colour is divided by the alpha sum, alpha by the area t. An opaque pixel of red 100 beside a
    // clear one gives red 25500 / 255 = 100 and alpha 255 / 2 = 127.5, stored as 128.
    __m128 div = _mm_or_ps(_mm_andnot_ps(lane3, _mm_set1_ps(a)), _mm_and_ps(lane3, _mm_set1_ps(t)));
    __m128i q = _mm_cvtps_epi32(_mm_div_ps(v, div));  // nearest, ties to even
    // Both packs saturate, which holds the lanes to 0..255.
    q = _mm_packs_epi32(q, q);
    q = _mm_packus_epi16(q, q);
    *dst = sBGRA::fromU32(static_cast<uint32_t>(_mm_cvtsi128_si32(q)));
  }
};

// The scalar reference: the same operations lane by lane, in the same order.
struct AccScalar {
  float v[4] = {0, 0, 0, 0};

  void addK(sBGRA p, float k) {
    v[0] += static_cast<float>(p.B) * k;
    v[1] += static_cast<float>(p.G) * k;
    v[2] += static_cast<float>(p.R) * k;
    v[3] += k;
  }
  void addK(sBGRA p, float k, float w) {
    // Float products depend on grouping, so w multiplies last here as in AccSSE; regrouping could
    // change the rounding.
    v[0] += w * (static_cast<float>(p.B) * k);
    v[1] += w * (static_cast<float>(p.G) * k);
    v[2] += w * (static_cast<float>(p.R) * k);
    v[3] += w * k;
  }
  void clear() { v[0] = v[1] = v[2] = v[3] = 0.0f; }
  void add(sBGRA p) { addK(p, p.A); }
  void add(sBGRA p, float w) { addK(p, p.A, w); }
  void addMasked(sBGRA p, uint8_t m) { addK(p, static_cast<float>(mulOver255(p.A, m))); }
  void addMasked(sBGRA p, uint8_t m, float w) { addK(p, static_cast<float>(mulOver255(p.A, m)), w); }
  float alpha() const { return v[3]; }
  void store(sBGRA* dst, float t) const {
    if (v[3] == 0.0f) return;
    dst->B = saturateRound(v[0] / v[3]);
    dst->G = saturateRound(v[1] / v[3]);
    dst->R = saturateRound(v[2] / v[3]);
    dst->A = saturateRound(v[3] / t);
  }
};

// The footprint's derived quantities (1/64-pixel units).
struct Foot {
  float wx0, wy0, wx1, wy1;
  // nx and ny count the whole pixels between the partial ends; -1 means both edges fall inside the
  // same pixel. px and py are the first pixel touched.
  int32_t nx, ny, px, py;
};

inline int64_t ceil64(int64_t v) {
  return (v + 63) & ~int64_t(63);
}
inline int64_t floor64(int64_t v) {
  return v & ~int64_t(63);
}

// x0 = 70 and x1 = 200 give px = 1, wx0 = 58/64, nx = 1 and wx1 = 8/64, together the width of
// 130/64. With x1 = 100 instead, nx is 1 - 2 = -1 and the two weights no longer add up to the
// width, so callers test for a negative count first.
Foot derive(const sRect& r) {
  const float k = 1.0f / 64.0f;
  Foot f;
  f.wx0 = static_cast<float>(ceil64(r.x0) - r.x0) * k;
  f.wy0 = static_cast<float>(ceil64(r.y0) - r.y0) * k;
  f.wx1 = static_cast<float>(r.x1 - floor64(r.x1)) * k;
  f.wy1 = static_cast<float>(r.y1 - floor64(r.y1)) * k;
  f.nx = static_cast<int32_t>((floor64(r.x1) >> 6) - (ceil64(r.x0) >> 6));
  f.ny = static_cast<int32_t>((floor64(r.y1) >> 6) - (ceil64(r.y0) >> 6));
  f.px = r.x0 >> 6;
  f.py = r.y0 >> 6;
  return f;
}

// The run of one row or column: partial first pixel, whole pixels, partial last.
// step is the distance between neighbours in pixels; wAcross weights the run
// (1 for a whole run, where the products are left out).
template <class Acc, bool kWhole>
void addRun(Acc& acc, const sBGRA* p, intptr_t step, float w0, int32_t n, float w1, float wAcross) {
  if (w0 > 0.0f) {
    acc.add(*p, kWhole ? w0 : w0 * wAcross);
    // Steps only when a partial pixel was taken; otherwise the first whole pixel is p itself.
    p += step;
  }
  for (int32_t i = 0; i < n; ++i, p += step) {
    if constexpr (kWhole)
      acc.add(*p);
    else
      acc.add(*p, wAcross);
  }
  // With w1 = 0, p already lies past the run and must not be read.
  if (w1 > 0.0f) acc.add(*p, kWhole ? w1 : w1 * wAcross);
}

// Integration over rows given by a row-pointer source.
template <class Acc, class RowFn>
void integrate2D(Acc& acc, const Foot& f, RowFn row) {
  auto addRow = [&](const sBGRA* p, float wy, bool whole) {
    if (whole)
      addRun<Acc, true>(acc, p, 1, f.wx0, f.nx, f.wx1, 1.0f);
    else
      addRun<Acc, false>(acc, p, 1, f.wx0, f.nx, f.wx1, wy);
  };
  int32_t y = 0;
  // y moves on only for rows used, and a zero wy1 skips the last row call, which could index past
  // the row table.
  if (f.wy0 > 0.0f) addRow(row(y++), f.wy0, false);
  for (int32_t i = 0; i < f.ny; ++i) addRow(row(y++), 1.0f, true);
  if (f.wy1 > 0.0f) addRow(row(y), f.wy1, false);
}

// Shared body of the unmasked 32-bit kernels; row(k) gives the k-th row's pixel
// in the footprint's first column, stride the distance between rows.
template <class Acc, class RowFn>
void sampleBody(sBGRA* dst, const Foot& f, intptr_t stride, RowFn row) {
  Acc acc;
  float t;
  // Inside one pixel there is nothing to average: it is copied with its alpha, so here even a
  // clear source replaces the destination.
  if (f.nx < 0 && f.ny < 0) {
    *dst = *row(0);
    return;
  }
  if (f.nx < 0) {
    addRun<Acc, true>(acc, row(0), stride, f.wy0, f.ny, f.wy1, 1.0f);
    t = (static_cast<float>(f.ny) + f.wy0) + f.wy1;
  } else if (f.ny < 0) {
    // A footprint within one row gives that row weight 1 and makes t the width alone, as the
    // height would cancel out in the division.
    addRun<Acc, true>(acc, row(0), 1, f.wx0, f.nx, f.wx1, 1.0f);
    t = (static_cast<float>(f.nx) + f.wx0) + f.wx1;
  } else {
    integrate2D<Acc>(acc, f, row);
    t = ((static_cast<float>(f.nx) + f.wx0) + f.wx1) * ((static_cast<float>(f.ny) + f.wy0) + f.wy1);
  }
  acc.store(dst, t);
}

template <class Acc>
void imageHQ(sBGRA* dst, const TMTC& src, const sRect& fp) {
  Foot f = derive(fp);
  // Rows are reached through the row table so that block views and bottom-up
  // images work as well; the one-column case therefore walks the table too.
  if (f.nx < 0 && f.ny >= 0) {
    Acc acc;
    int32_t y = f.py;
    if (f.wy0 > 0.0f) acc.add(*pixelAt(src, f.px, y++), f.wy0);
    for (int32_t i = 0; i < f.ny; ++i) acc.add(*pixelAt(src, f.px, y++));
    if (f.wy1 > 0.0f) acc.add(*pixelAt(src, f.px, y), f.wy1);
    acc.store(dst, (static_cast<float>(f.ny) + f.wy0) + f.wy1);
    return;
  }
  sampleBody<Acc>(dst, f, 1, [&](int32_t k) { return pixelAt(src, f.px, f.py + k); });
}

template <class Acc>
void imageArea(sBGRA* dst, const TMTC& src, const TChannel& mask, const sRect& fp) {
  Foot f = derive(fp);
  auto px = [&](int32_t x, int32_t y) { return *pixelAt(src, x, y); };
  auto mk = [&](int32_t x, int32_t y) { return rowBytes(mask, y)[x]; };
  if (f.nx < 0 && f.ny < 0) {
    sBGRA p = px(f.px, f.py);
    // The mask scales alpha alone; the colour bytes are copied as they are.
    p.A = static_cast<uint8_t>(mulOver255(p.A, mk(f.px, f.py)));
    *dst = p;
    return;
  }
  Acc acc;
  float t = 0.0f;
  auto put = [&](int32_t x, int32_t y, float w, bool whole) {
    if (whole)
      acc.addMasked(px(x, y), mk(x, y));
    else
      acc.addMasked(px(x, y), mk(x, y), w);
    // The area grows by masked-out pixels too, so the mask thins the result: of two opaque pixels
    // with one masked off, alpha becomes 128.
    t += w;
  };
  // One run along x (dy = 0) or y (dx = 0) with its partial ends.
  auto run = [&](int32_t x, int32_t y, int32_t dx, int32_t dy, float w0, int32_t n, float w1, float across,
                 bool whole) {
    if (w0 > 0.0f) {
      put(x, y, whole ? w0 : w0 * across, false);
      x += dx;
      y += dy;
    }
    for (int32_t i = 0; i < n; ++i, x += dx, y += dy) put(x, y, across, whole);
    if (w1 > 0.0f) put(x, y, whole ? w1 : w1 * across, false);
  };
  if (f.nx < 0) {
    run(f.px, f.py, 0, 1, f.wy0, f.ny, f.wy1, 1.0f, true);
  } else if (f.ny < 0) {
    run(f.px, f.py, 1, 0, f.wx0, f.nx, f.wx1, 1.0f, true);
  } else {
    int32_t y = f.py;
    if (f.wy0 > 0.0f) run(f.px, y++, 1, 0, f.wx0, f.nx, f.wx1, f.wy0, false);
    for (int32_t i = 0; i < f.ny; ++i) run(f.px, y++, 1, 0, f.wx0, f.nx, f.wx1, 1.0f, true);
    if (f.wy1 > 0.0f) run(f.px, y, 1, 0, f.wx0, f.nx, f.wx1, f.wy1, false);
  }
  acc.store(dst, t);
}

}  // namespace

void sampleTransformedImageHQ(sBGRA* dst, const TMTC& src, const sRect& fp) {
  imageHQ<AccSSE>(dst, src, fp);
}
void sampleTransformedArea(sBGRA* dst, const TMTC& src, const TChannel& mask, const sRect& fp) {
  imageArea<AccSSE>(dst, src, mask, fp);
}
namespace scalar {
// Same walk as the SSE version with the plain accumulator, so the two can be compared.
void sampleTransformedImageHQ(sBGRA* dst, const TMTC& src, const sRect& fp) {
  imageHQ<AccScalar>(dst, src, fp);
}
void sampleTransformedArea(sBGRA* dst, const TMTC& src, const TChannel& mask, const sRect& fp) {
  imageArea<AccScalar>(dst, src, mask, fp);
}
}  // namespace scalar

void sampleTransformedChannel(uint8_t* dst, const TChannel& src, const sRect& fp) {
  Foot f = derive(fp);
  auto at = [&](int32_t x, int32_t y) { return static_cast<float>(rowBytes(src, y)[x]); };
  if (f.nx < 0 && f.ny < 0) {
    *dst = rowBytes(src, f.py)[f.px];
    return;
  }
  float sum = 0.0f, wsum = 0.0f;
  auto put = [&](int32_t x, int32_t y, float w) {
    sum += w * at(x, y);
    wsum += w;
  };
  auto run = [&](int32_t x, int32_t y, int32_t dx, int32_t dy, float w0, int32_t n, float w1, float across) {
    if (w0 > 0.0f) {
      put(x, y, w0 * across);
      x += dx;
      y += dy;
    }
    for (int32_t i = 0; i < n; ++i, x += dx, y += dy) put(x, y, across);
    if (w1 > 0.0f) put(x, y, w1 * across);
  };
  if (f.nx < 0) {
    run(f.px, f.py, 0, 1, f.wy0, f.ny, f.wy1, 1.0f);
  } else if (f.ny < 0) {
    run(f.px, f.py, 1, 0, f.wx0, f.nx, f.wx1, 1.0f);
  } else {
    int32_t y = f.py;
    if (f.wy0 > 0.0f) run(f.px, y++, 1, 0, f.wx0, f.nx, f.wx1, f.wy0);
    for (int32_t i = 0; i < f.ny; ++i) run(f.px, y++, 1, 0, f.wx0, f.nx, f.wx1, 1.0f);
    if (f.wy1 > 0.0f) run(f.px, y, 1, 0, f.wx0, f.nx, f.wx1, f.wy1);
  }
  // A zero sum leaves the destination as it was, so the caller must have set it; the test also
  // avoids dividing by an empty weight.
  if (sum > 0.0f) *dst = saturateRound(sum / wsum);
}

// acc holds red, green, blue, alpha, with colour already multiplied by alpha; the accumulators
// above keep blue first.
void storeAreaAverageOver(sBGRA* dst, const float acc[4], float t) {
  if (acc[3] <= 0.0f) return;
  const float inv = t > 0.0f ? 1.0f / t : 0.0f;
  auto clampTrunc = [](float v) -> uint8_t {
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
  };
  uint8_t* d[3] = {&dst->R, &dst->G, &dst->B};
  if (dst->A > 0) {
    // Red 200 at coverage 128 over red 100 gives 127 * 100 / 255 + 25600 / 255 = 150.2, stored as
    // 150. Values are truncated, so the added 0.001 keeps a result that float error left just
    // under a whole number from dropping to the one below.
    const float cov = t > 0.0f ? acc[3] * inv : acc[3];
    const float keep = 255.0f - cov;
    for (int i = 0; i < 3; ++i) {
      const float c = t > 0.0f ? acc[i] * inv : acc[i];
      *d[i] = clampTrunc(keep * static_cast<float>(*d[i]) / 255.0f + c / 255.0f + 0.001f);
    }
    dst->A = clampTrunc(keep * static_cast<float>(dst->A) / 255.0f + cov + 0.001f);
  } else {
    // The destination was clear, so its colour takes no part and the source average is stored
    // directly.
    for (int i = 0; i < 3; ++i) *d[i] = clampTrunc(acc[i] / acc[3] + 0.001f);
    dst->A = clampTrunc((t > 0.0f ? acc[3] * inv : acc[3]) + 0.001f);
  }
}

void sampleTransformedArea32(sBGRA* dst, const TMTC& src, sFRect& fp) {
  // The clipped right and bottom edges are written back to the caller's rectangle; the left and
  // top ones stay local.
  fp.x1 = std::min(fp.x1, static_cast<float>(src.m_dwWidth));
  fp.y1 = std::min(fp.y1, static_cast<float>(src.m_dwHeight));
  // Never read left of or above the image either.
  const float x0 = std::max(fp.x0, 0.0f), y0 = std::max(fp.y0, 0.0f);
  // Negated comparisons make a NaN edge return as well as an empty footprint.
  if (!(fp.x1 > x0) || !(fp.y1 > y0)) return;
  const int32_t px = static_cast<int32_t>(x0), py = static_cast<int32_t>(y0);
  const float wx0 = std::ceil(x0) - x0, wy0 = std::ceil(y0) - y0;
  // An edge on a whole pixel, such as x1 clipped to the width, gives weight 0, so the column
  // beyond isn't read.
  const float wx1 = fp.x1 - std::floor(fp.x1), wy1 = fp.y1 - std::floor(fp.y1);
  const int32_t nx = static_cast<int32_t>(std::floor(fp.x1) - std::ceil(x0));
  const int32_t ny = static_cast<int32_t>(std::floor(fp.y1) - std::ceil(y0));
  float acc[4] = {0, 0, 0, 0};
  float t = 0.0f;
  auto put = [&](int32_t x, int32_t y, float w) {
    const sBGRA p = *pixelAt(src, x, y);
    const float a = p.A;
    acc[0] += w * (static_cast<float>(p.R) * a);
    acc[1] += w * (static_cast<float>(p.G) * a);
    acc[2] += w * (static_cast<float>(p.B) * a);
    acc[3] += w * a;
    t += w;
  };
  auto run = [&](int32_t x, int32_t y, int32_t dx, int32_t dy, float w0, int32_t n, float w1, float across) {
    if (w0 > 0.0f) {
      put(x, y, w0 * across);
      x += dx;
      y += dy;
    }
    for (int32_t i = 0; i < n; ++i, x += dx, y += dy) put(x, y, across);
    if (w1 > 0.0f) put(x, y, w1 * across);
  };
  if (nx < 0 && ny < 0) {
    // Weight 1 makes t = 1, so this pixel's full alpha is composited however small the footprint.
    put(px, py, 1.0f);
  } else if (nx < 0) {
    run(px, py, 0, 1, wy0, ny, wy1, 1.0f);
  } else if (ny < 0) {
    run(px, py, 1, 0, wx0, nx, wx1, 1.0f);
  } else {
    int32_t y = py;
    if (wy0 > 0.0f) run(px, y++, 1, 0, wx0, nx, wx1, wy0);
    for (int32_t i = 0; i < ny; ++i) run(px, y++, 1, 0, wx0, nx, wx1, 1.0f);
    if (wy1 > 0.0f) run(px, y, 1, 0, wx0, nx, wx1, wy1);
  }
  storeAreaAverageOver(dst, acc, t);
}

}  // namespace zv
