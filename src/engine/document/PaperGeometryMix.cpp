/*
 * Draws soft blur dabs by keeping a running sum of layer pixels along each target row. One
 * template serves both public forms: it clips the dab's box to the target, sums a full window at a
 * row's first pixel inside the radius, then swaps one column per step, so the reads per pixel grow
 * with n, not its square. Target and layer share coordinates: pixel (x, y) takes the mean of the
 * layer around (x, y).
 */
#include "document/PaperGeometryMix.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "pixels/ColorMath.h"
#include "pixels/gutil.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"
#include "pixels/vtcDab.h"

namespace zv {

// ---------------------------------------------------------------- blur dabs

namespace {

// Totals of one window column. In the weighted form r, g and b are already multiplied by alpha; in
// the flat form a stays 0.
struct SColSum {
  uint32_t r = 0, g = 0, b = 0, a = 0;
};

template <bool Flat>
bool blurDabColumns(const SPutContext& ctx, TMTC& target, CBlockVMTC& layer, int32_t n, float cx, float cy, float radius,
                    float opacity) {
  if (n < 1) n = 1;
  const int32_t win = 2 * n + 1;
  std::vector<SColSum> cols;
  try {
    cols.resize(size_t(win));
  } catch (const std::bad_alloc&) {
    return Flat ? blurDabFromBlockImageFlat(ctx, target, layer, n, cx, cy, radius, opacity)
                : blurDabFromBlockImage(ctx, target, layer, n, cx, cy, radius, opacity);
  }
  if (!target.isEnable() || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return false;
  fptrImagePixelFunc put = ctx.imagePixel;
  const double fx0 = std::floor(double(cx) - radius), fy0 = std::floor(double(cy) - radius);
  const double fx1 = std::ceil(double(cx) + radius), fy1 = std::ceil(double(cy) + radius);
  const int32_t x0 = int32_t(std::max(fx0, 0.0)), y0 = int32_t(std::max(fy0, 0.0));
  const int32_t x1 = int32_t(std::min(fx1, double(target.width()))),
                y1 = int32_t(std::min(fy1, double(target.height())));
  if (x0 >= x1 || y0 >= y1) return false;
  const fixp cx16 = floatToFix(cx), cy16 = floatToFix(cy), r16 = floatToFix(radius);
  // The falloff divides by r16, so a zero radius must leave here.
  if (r16 <= 0) return false;
  const uint32_t w0 = uint32_t(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
  const uint32_t area = uint32_t(win) * uint32_t(win);
  // The flat form's alpha comes from the last pixel read, the window's bottom right corner (x + n,
  // y + n).
  uint32_t lastAlpha = 0;
  auto column = [&](int32_t x, int32_t y) {
    SColSum s;
    for (int32_t e = -n; e <= n; ++e) {
      const sBGRA p = sBGRA::fromU32(layer.PixelGet(x, y + e));
      lastAlpha = p.A;
      if (Flat) {
        s.r += p.R;
        s.g += p.G;
        s.b += p.B;
      } else if (p.A > 0) {
        s.r += p.A * p.R / 255u;
        s.g += p.A * p.G / 255u;
        s.b += p.A * p.B / 255u;
        s.a += p.A;
      }
    }
    return s;
  };
  for (int32_t y = y0; y < y1; ++y) {
    bool primed = false;
    SColSum sum;
    int32_t head = 0;  // cols[head] is the oldest column
    for (int32_t x = x0; x < x1; ++x) {
      const fixp d = fixLength((y << 16) - cy16 + 32768, (x << 16) - cx16 + 32768);
      if (d >= r16) {
        // A circle crosses a row in one run, so the first pixel outside after it ends the row.
        if (primed) break;
        continue;
      }
      if (!primed) {
        sum = SColSum{};
        for (int32_t k = 0; k < win; ++k) {
          cols[size_t(k)] = column(x - n + k, y);
          sum.r += cols[size_t(k)].r;
          sum.g += cols[size_t(k)].g;
          sum.b += cols[size_t(k)].b;
          sum.a += cols[size_t(k)].a;
        }
        head = 0;
        primed = true;
      } else {
        // With n = 1, the step from x = 10 to 11 replaces column 9 by 12. The old sums must be
        // subtracted before the slot is overwritten.
        SColSum& old = cols[size_t(head)];
        sum.r -= old.r;
        sum.g -= old.g;
        sum.b -= old.b;
        sum.a -= old.a;
        old = column(x + n, y);
        sum.r += old.r;
        sum.g += old.g;
        sum.b += old.b;
        sum.a += old.a;
        head = (head + 1) % win;
      }
      uint32_t colour;
      if (Flat) {
        colour = (lastAlpha << 24) | ((sum.r / area) << 16) | ((sum.g / area) << 8) | (sum.b / area);
      } else {
        // The window has already slid, so skipping here keeps the ring in step with x.
        if (sum.a == 0) continue;
        // Dividing by the alpha sum keeps clear pixels from darkening the colour: one opaque pixel
        // of red 200 among nine gives red 200, alpha 28.
        const uint32_t r = std::min(255u, sum.r * 255u / sum.a), g = std::min(255u, sum.g * 255u / sum.a),
                       b = std::min(255u, sum.b * 255u / sum.a);
        colour = (std::min(255u, sum.a / area) << 24) | (r << 16) | (g << 8) | b;
      }
      // Multiplying by 32897 and shifting by 23 divides by 255: half way out at full opacity, 128
      // * 255 gives 128.
      const uint32_t w = (uint32_t(255 - int64_t(d) * 255 / r16) * 32897u * w0) >> 23;
      if (put) put(ctx, &target, x, y, uint8_t(std::min(w, 255u)), colour);
    }
  }
  return true;
}

}  // namespace

bool blurDabFast(const SPutContext& k, TMTC& target, CBlockVMTC& layerImage, int32_t n, float cx, float cy, float radius,
                 float opacity) {
  return blurDabColumns<false>(k, target, layerImage, n, cx, cy, radius, opacity);
}

bool blurDabFlatFast(const SPutContext& k, TMTC& target, CBlockVMTC& layerImage, int32_t n, float cx, float cy, float radius,
                     float opacity) {
  return blurDabColumns<true>(k, target, layerImage, n, cx, cy, radius, opacity);
}

}  // namespace zv
