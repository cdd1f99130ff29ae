#include "pixels/vtcDab.h"

#include "pixels/gutil.h"

#include <algorithm>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"
#include "pixels/ColorMath.h"
#include "pixels/pixelPut.h"

namespace zv {

namespace {

// Floor and ceiling to integers; values far outside any image saturate so that
// they clip instead of overflowing, and NaN gives 0.
constexpr float kLim = 1073741824.0f;  // 2^30
int32_t clampCoord(float v) {
  if (v != v) return 0;
  if (v >= kLim) return 1 << 30;
  if (v <= -kLim) return -(1 << 30);
  return int32_t(v);
}
int32_t ffloor(float v) {
  return clampCoord(std::floor(v));
}
int32_t fceil(float v) {
  return clampCoord(std::ceil(v));
}
// trunc(v) as a weight: strengths above 1 saturate instead of wrapping.
uint8_t weightOf(float v) {
  const int32_t w = clampCoord(v);
  return uint8_t(w < 0 ? 0 : w > 255 ? 255 : w);
}

// ---- Round dots into 32-bit images ---------------------------------------------

// Fall-off coverage scaled by strength: fixMul(t, s16) >> 16, saturated to a weight.
uint8_t dotWeight(fixp t, fixp s16) {
  return uint8_t(std::clamp(fixMul(t, s16) >> 16, 0, 255));
}

#ifdef __SSE2__
// Four pixels at a time: sqrt, multiply and divide are exactly rounded in SSE as
// in scalar code, and the order of operations is the same, so the weights equal
// the scalar reference's bit for bit.
void dotRowWeightsSSE2(const int32_t* table, uint8_t* out, int32_t x0, int32_t n, float dy, float cx, float radius,
                       fixp s16) {
  const __m128 dy2 = _mm_set1_ps(dy * dy), vcx = _mm_set1_ps(cx), vr = _mm_set1_ps(radius);
  const __m128 half = _mm_set1_ps(0.5f), k2047 = _mm_set1_ps(2047.0f);
  int32_t i = 0;
  alignas(16) int32_t idx[4];
  for (; i + 4 <= n; i += 4) {
    const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x0 + i), _mm_set_epi32(3, 2, 1, 0));
    const __m128 dx = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(xi), half), vcx);
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2));
    const __m128 inside = _mm_cmplt_ps(d, vr);
    const __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(d, k2047), vr));
    // Lanes outside the disc get index -1; inside ones are at most 2047.
    _mm_store_si128(reinterpret_cast<__m128i*>(idx),
                    _mm_or_si128(_mm_and_si128(_mm_castps_si128(inside), q),
                                 _mm_andnot_si128(_mm_castps_si128(inside), _mm_set1_epi32(-1))));
    for (int k = 0; k < 4; ++k)
      out[i + k] = idx[k] < 0 ? 0 : dotWeight(table[std::min(idx[k], kFallOffEntries - 1)], s16);
  }
  dotRowWeightsScalar(table, out + i, x0 + i, n - i, dy, cx, radius, s16);
}
#endif

}  // namespace

// The reference: d = sqrt((x + 0.5 - cx)^2 + dy^2) in single precision; coverage
// from the fall-off table at trunc(d * 2047 / radius) inside the radius, else 0.
void dotRowWeightsScalar(const int32_t* table, uint8_t* out, int32_t x0, int32_t n, float dy, float cx,
                         float radius, fixp s16) {
  for (int32_t i = 0; i < n; ++i) {
    const float dx = float(x0 + i) + 0.5f - cx;
    const float d = std::sqrt(dx * dx + dy * dy);
    fixp t = 0;
    if (d < radius && table) t = table[std::min(clampCoord(d * 2047.0f / radius), kFallOffEntries - 1)];
    out[i] = dotWeight(t, s16);
  }
}

void dotRowWeights(const int32_t* table, uint8_t* out, int32_t x0, int32_t n, float dy, float cx, float radius,
                   fixp s16) {
#ifdef __SSE2__
  // Only coordinates that int32 -> float converts exactly take the packed path.
  constexpr int32_t kExact = 1 << 24;
  if (table && x0 > -kExact && x0 + n < kExact) return dotRowWeightsSSE2(table, out, x0, n, dy, cx, radius, s16);
#endif
  dotRowWeightsScalar(table, out, x0, n, dy, cx, radius, s16);
}

namespace {

// Calls put(pixel, x, y, weight, tx, ty) for every pixel of the dab's bounds, row
// by row; (tx, ty) is the pixel's position inside the unclipped bounds.
template <class Put>
void walkDot(const int32_t* table, TMTC& dst, float cx, float cy, float radius, float strength, Put put) {
  sRect r;
  TPoint ofs;
  if (!(strength > 0) || !dabBounds(dst, r, ofs, cx, cy, radius)) return;
  const fixp s16 = roundSingle(strength * 65536.0f);
  constexpr int32_t kChunk = 256;
  uint8_t weights[kChunk];
  for (int32_t y = r.y0; y < r.y1; ++y) {
    const float dy = float(y) + 0.5f - cy;
    sBGRA* row = dst.pixel(0, y);
    for (int32_t x0 = r.x0; x0 < r.x1; x0 += kChunk) {
      const int32_t n = std::min(kChunk, r.x1 - x0);
      dotRowWeights(table, weights, x0, n, dy, cx, radius, s16);
      for (int32_t i = 0; i < n; ++i)
        put(row + x0 + i, x0 + i, y, weights[i], x0 + i - r.x0 + ofs.x, y - r.y0 + ofs.y);
    }
  }
}

// The same walk for a blend that has a packed row and reads no source alpha: each chunk of
// weights becomes a source run of the colour carrying its weights as alpha, blended at
// full opacity, where the row's weight opacity*alpha/255 gives the weight back exactly.
void walkDotRow(const int32_t* table, TMTC& dst, uint32_t colour, float cx, float cy, float radius, float strength, fptrBlendRow blend) {
  sRect r;
  TPoint ofs;
  if (!(strength > 0) || !dabBounds(dst, r, ofs, cx, cy, radius)) return;
  const fixp s16 = roundSingle(strength * 65536.0f);
  constexpr int32_t kChunk = 256;
  uint8_t weights[kChunk];
  sBGRA src[kChunk];
  const uint32_t rgb = colour & 0x00FFFFFFu;
  for (int32_t y = r.y0; y < r.y1; ++y) {
    const float dy = float(y) + 0.5f - cy;
    sBGRA* row = dst.pixel(0, y);
    for (int32_t x0 = r.x0; x0 < r.x1; x0 += kChunk) {
      const int32_t n = std::min(kChunk, r.x1 - x0);
      dotRowWeights(table, weights, x0, n, dy, cx, radius, s16);
      for (int32_t i = 0; i < n; ++i) src[i] = sBGRA::fromU32(rgb | uint32_t(weights[i]) << 24);
      blend(row + x0, src, size_t(n), 255);
    }
  }
}

// ---- Channel spans ------------------------------------------------------------------

// An anti-aliased span from c - half to c + half along row (or column) `line`.
// put(p, x, y, weight) gets the byte and its position.
template <class Put>
void span(TChannel& ch, bool alongRow, float c, int32_t line, float half, float strength, Put put) {
  const int32_t limit = alongRow ? ch.width() : ch.height();
  const int32_t lines = alongRow ? ch.height() : ch.width();
  if (strength == 0 || !ch.isEnable() || line < 0 || line >= lines) return;
  const float a0 = c - half, a1 = c + half;
  const int64_t first = ffloor(a0), last = int64_t(fceil(a1)) - 1, n = last - first + 1;
  auto at = [&](int64_t i, uint8_t weight) {
    const int32_t x = alongRow ? int32_t(i) : line, y = alongRow ? line : int32_t(i);
    put(ch.byteAt(x, y), x, y, weight);
  };
  const uint8_t u = weightOf(strength * 255.0f);
  if (n <= 1) {
    if (first >= 0 && first < limit) at(first, weightOf(strength * (a1 - a0) * 255.0f));
    return;
  }
  const uint8_t v = weightOf(strength * (float(first) + 1.0f - a0) * 255.0f);
  const uint8_t w = weightOf(strength * (1.0f - (float(last + 1) - a1)) * 255.0f);
  // A span that starts left of the channel draws its first visible pixel at full
  // value; the last pixel keeps its own coverage.
  const int64_t from = std::max<int64_t>(first, 0), to = std::min<int64_t>(last, limit - 1);
  for (int64_t i = from; i <= to; ++i) at(i, i == last ? w : i == first ? v : u);
}

// A disc of spans, one per row (alongRow) or per column. Each span's half-width
// comes from the line's integer coordinate; the first and last lines are weakened
// by how much of them the disc's extent covers.
template <class Put>
void disc(TChannel& ch, bool alongRow, float cx, float cy, float radius, float strength, Put put) {
  if (!(strength > 0) || radius != radius) return;
  const float along = alongRow ? cx : cy;  // the centre along the spans
  const float m = alongRow ? cy : cx;      // and across them
  if (radius < 0.5f) {
    span(ch, alongRow, along, ffloor(m), radius, strength * 0.5f, put);
    return;
  }
  const int64_t top = ffloor(m - radius), end = fceil(m + radius);
  const float r2 = radius * radius;
  auto line = [&](int64_t y, float s) {
    const float d = float(y) - m, h = r2 - d * d;
    if (h > 0) span(ch, alongRow, along, int32_t(y), std::sqrt(h), s, put);
  };
  const int64_t lines = alongRow ? ch.height() : ch.width();
  if (top >= 0 && top < lines) line(top, strength * (float(top) + 1.0f - (m - radius)));
  for (int64_t y = std::max<int64_t>(top + 1, 0); y <= std::min<int64_t>(end - 2, lines - 1); ++y)
    line(y, strength);
  if (end - 1 != top && end - 1 >= 0 && end - 1 < lines)
    line(end - 1, strength * ((m + radius) - float(end - 1)));
}

// ---- Blur dabs ---------------------------------------------------------------------

int64_t toFix64(float v) {
  return std::llrint(double(v) * 65536.0);
}

// The distance in 16.16 of pixel (x, y)'s centre from (cx, cy): the rounded square
// root of fixMul(dx, dx) + fixMul(dy, dy). The sum is kept in 64 bits, where the
// 32-bit form would wrap beyond a distance of about 181 pixels; below that the
// values are the same.
int64_t fixDistance(int32_t x, int32_t y, int64_t cx, int64_t cy) {
  const int64_t dx = (int64_t(x) << 16) - cx + 0x8000, dy = (int64_t(y) << 16) - cy + 0x8000;
  const int64_t sq = ((dx * dx) >> 16) + ((dy * dy) >> 16);
  if (sq <= 0) return 0;
  return std::llrint(std::sqrt(static_cast<long double>(sq) / 65536.0L) * 65536.0L);
}

template <bool Flat>
bool blurDab(const SPutContext& k, TMTC& target, CBlockVMTC& src, int32_t n, float cx, float cy, float radius,
             float strength) {
  const fptrImagePixelFunc pix = k.imagePixel;
  sRect r{ffloor(cx - radius), ffloor(cy - radius), fceil(cx + radius), fceil(cy + radius)};
  if (pix == nullptr || !target.isEnable() || !src.isEnable() || !intersectRect(r, rectOfSize(target.size())))
    return false;
  n = std::max(n, 1);
  const int64_t fcx = toFix64(cx), fcy = toFix64(cy), frad = toFix64(radius);
  const uint32_t s = weightOf(strength * 255.0f);
  const uint64_t count = uint64_t(2 * int64_t(n) + 1) * uint64_t(2 * int64_t(n) + 1);
  for (int32_t y = r.y0; y < r.y1; ++y) {
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const int64_t d = fixDistance(x, y, fcx, fcy);
      if (d >= frad) continue;
      uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
      sBGRA last{};
      for (int32_t j = -n; j <= n; ++j) {
        for (int32_t i = -n; i <= n; ++i) {
          const sBGRA c = sBGRA::fromU32(src.PixelGet(int32_t(int64_t(x) + i), int32_t(int64_t(y) + j)));
          last = c;
          if (Flat) {
            sr += c.R;
            sg += c.G;
            sb += c.B;
          } else if (c.A > 0) {
            sa += c.A;
            sr += mul255(c.R, c.A);
            sg += mul255(c.G, c.A);
            sb += mul255(c.B, c.A);
          }
        }
      }
      sBGRA out;
      if (Flat) {
        out = {uint8_t(sb / count), uint8_t(sg / count), uint8_t(sr / count), last.A};
      } else {
        if (sa == 0) continue;
        out = {uint8_t(sb * 255 / sa), uint8_t(sg * 255 / sa), uint8_t(sr * 255 / sa), uint8_t(sa / count)};
      }
      const uint32_t fall = uint32_t(255 - d * 255 / frad);
      pix(k, &target, x, y, mul255(fall, s), out.u32());
    }
  }
  return true;
}

// The two byte puts of the channel spans: the context's channel put through
// SetPixel1ViaCallback, or its installed 8-bit routine called directly.
auto callback1(const SPutContext& k, uint8_t value) {
  return [&k, value](uint8_t* p, int32_t x, int32_t y, uint8_t w) { SetPixel1ViaCallback(k, p, x, y, w, value); };
}
auto installed1(const SPutContext& k, uint8_t value) {
  const fptrSetPixelEx1 fn = k.pixel1;
  return [&k, value, fn](uint8_t* p, int32_t x, int32_t y, uint8_t w) { fn(k, p, x, y, w, value); };
}

}  // namespace

bool dabBounds(const CDibCore& img, sRect& rect, TPoint& ofs, float cx, float cy, float radius) {
  rect = {ffloor(cx - radius), ffloor(cy - radius), fceil(cx + radius), fceil(cy + radius)};
  const TPoint p0 = rect.p0();
  if (!img.isEnable() || !intersectRect(rect, rectOfSize(img.size()))) return false;
  ofs = {rect.x0 - p0.x, rect.y0 - p0.y};
  return true;
}

void drawDotOnImage(const SPutContext& k, TMTC& dst, uint32_t colour, float cx, float cy, float radius,
                    float strength) {
  const fptrSetPixelEx4 put = k.pixel4;
  // The plain forwarder installed: call its put directly, one indirect call less per pixel.
  if (put == SetPixel4ViaCallback && !k.lightness) {
    const fptrPixelPut4core blend = k.put4;
    // The pass-through mix weighs by the source alpha itself; every other row kernel
    // ignores it.
    if (blend != mixPASSTHROUGH && blend != mixPASSTHROUGH_Old)
      if (const fptrBlendRow row = findBlendRow(blend)) return walkDotRow(k.fallOff, dst, colour, cx, cy, radius, strength, row);
    walkDot(
        k.fallOff, dst, cx, cy, radius, strength,
        [colour, blend](sBGRA* p, int32_t, int32_t, uint8_t w, int32_t, int32_t) { blend(p, colour, w); });
    return;
  }
  walkDot(k.fallOff, dst, cx, cy, radius, strength,
          [&k, colour, put](sBGRA* p, int32_t x, int32_t y, uint8_t w, int32_t, int32_t) {
            put(k, p, x, y, w, colour);
          });
}

void drawPenTipOnImage(const SPutContext& k, TMTC& dst, uint32_t colour, const CPenTC& tip, float cx, float cy,
                       float radius, float strength) {
  sSize tofs;
  if (!tip.isEnable() || !tip.getOffset(tofs, radius)) return;
  const fptrSetPixelEx4 put = k.pixel4;
  walkDot(k.fallOff, dst, cx, cy, radius, strength,
          [&](sBGRA* p, int32_t x, int32_t y, uint8_t w, int32_t tx, int32_t ty) {
            // A tip grabbed at another place than this dab may not reach every pixel:
            // there the dab keeps its own colour.
            const int64_t px = int64_t(tofs.x) + tx, py = int64_t(tofs.y) + ty;
            uint32_t c = colour;
            if (px < tip.width() && py < tip.height()) {
              const sBGRA t = *tip.pixel(int32_t(px), int32_t(py));
              if (t.A != 0) c = t.u32();
            }
            put(k, p, x, y, w, c);
          });
}

void drawDotOnChannel(const SPutContext& k, TChannel& ch, uint8_t value, float cx, float cy, float radius, float strength) {
  disc(ch, true, cx, cy, radius, strength, callback1(k, value));
}
void drawDotOnChannelByColumns(const SPutContext& k, TChannel& ch, uint8_t value, float cx, float cy, float radius,
                               float strength) {
  disc(ch, false, cx, cy, radius, strength, callback1(k, value));
}
void drawDotOnChannelAlt(const SPutContext& k, TChannel& ch, uint8_t value, float cx, float cy, float radius, float strength) {
  disc(ch, true, cx, cy, radius, strength, installed1(k, value));
}
void drawDotOnChannelAltByColumns(const SPutContext& k, TChannel& ch, uint8_t value, float cx, float cy, float radius,
                                  float strength) {
  disc(ch, false, cx, cy, radius, strength, installed1(k, value));
}

bool blurDabFromBlockImage(const SPutContext& k, TMTC& target, CBlockVMTC& src, int32_t n, float cx, float cy,
                           float radius, float strength) {
  return blurDab<false>(k, target, src, n, cx, cy, radius, strength);
}

bool blurDabFromBlockImageFlat(const SPutContext& k, TMTC& target, CBlockVMTC& src, int32_t n, float cx, float cy,
                               float radius, float strength) {
  return blurDab<true>(k, target, src, n, cx, cy, radius, strength);
}

bool blendThroughChannel(const SPutContext& k, TMTC& dst, const TChannel& ch, sPos& dpos, sBox& box, uint32_t colour, uint8_t a,
                         bool raiseAlpha, bool viaCallback) {
  if (!dst.isEnable() || !ch.isEnable() || !clipBltArea(dst.size(), ch.size(), dpos, box)) return false;
  const fptrSetPixelEx4 put = viaCallback ? SetPixel4ViaCallback : k.pixel4;
  for (int32_t j = 0; j < box.h; ++j) {
    const uint8_t* cov = ch.byteAt(box.x, box.y + j);
    sBGRA* d = dst.pixel(dpos.x, dpos.y + j);
    for (int32_t i = 0; i < box.w; ++i) {
      const uint8_t c = cov[i];
      if (raiseAlpha) {
        // Only as far as the selection and the screen tone let ink through: a pixel they
        // hold back must not show its hidden colour.
        const uint8_t r = viaCallback ? c : installedPixel4Weight(k, box.x + i, box.y + j, c);
        if (r == 0) continue;
        if (d[i].A < r) d[i].A = r;
      }
      put(k, d + i, box.x + i, box.y + j, mul255(c, a), colour);
    }
  }
  return true;
}

bool blendGradationThroughChannel(TMTC& dst, const TChannel& ch, const IGradationColor& grad,
                                  fptrPixelPut4core fnPut, sPos& dpos, sBox& box, uint8_t a) {
  if (fnPut == nullptr || !dst.isEnable() || !ch.isEnable() || !clipBltArea(dst.size(), ch.size(), dpos, box))
    return false;
  for (int32_t j = 0; j < box.h; ++j) {
    const uint8_t* cov = ch.byteAt(box.x, box.y + j);
    sBGRA* d = dst.pixel(dpos.x, dpos.y + j);
    for (int32_t i = 0; i < box.w; ++i) {
      if (cov[i] == 0) continue;
      const uint32_t col = grad.getColor({dpos.x + i, dpos.y + j});
      fnPut(d + i, swapRBValue(col), mul255(mul255(cov[i], a), col >> 24));
    }
  }
  return true;
}

}  // namespace zv
