#include "brush/pen.h"

#include <algorithm>
#include <cmath>

#include "pixels/TrueCnvs.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// How often each source column (or row) is read by a box from c - n to c + n
// whose reads are clamped into 0 .. size - 1: the edge entries also take the
// reads that fall outside. The box's sum then needs only the pixels it really
// covers, so a box larger than the layer costs no more than the layer.
struct ClampedRun {
  int64_t a, b, size;
  int64_t lo, hi;                // first and last source index read
  int64_t outLo = 0, outHi = 0;  // reads clamped onto 0 and onto size - 1
  ClampedRun(int64_t c, int64_t n, int64_t s) : a(c - n), b(c + n), size(s) {
    lo = std::clamp<int64_t>(a, 0, s - 1);
    hi = std::clamp<int64_t>(b, 0, s - 1);
    if (a <= -1) outLo = std::min<int64_t>(b, -1) - a + 1;
    if (b >= s) outHi = b - std::max<int64_t>(a, s) + 1;
  }
  int64_t weight(int64_t i) const {
    int64_t k = (i >= a && i <= b) ? 1 : 0;
    if (i == 0) k += outLo;
    if (i == size - 1) k += outHi;
    return k;
  }
};

}  // namespace

void blurCircleDab(TMTC& dst, CBlockVMTC& src, int32_t n, float x, float y, float radius) {
  if (!dst.isEnable() || !src.isEnable() || src.Width() <= 0 || src.Height() <= 0) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) return;
  if (n <= 0) n = 1;
  // Quarter pixels. Every drawn pixel lies inside the destination, so the loops
  // are cut to it: pixels outside would be ignored by the put anyway.
  constexpr double kLim = 1.0e15;
  auto tr = [&](double v) { return int64_t(std::clamp(std::trunc(v), -kLim, kLim)); };
  const int64_t R4 = tr(4.0 * radius), cx4 = tr(4.0 * x), cy4 = tr(4.0 * y);
  if (R4 <= 0) return;
  const int64_t x0 = std::max<int64_t>(tr(double(x) - radius), 0);
  const int64_t x1 = std::min<int64_t>(tr(double(x) + radius + 1), dst.width() - 1);
  const int64_t y0 = std::max<int64_t>(tr(double(y) - radius), 0);
  const int64_t y1 = std::min<int64_t>(tr(double(y) + radius + 1), dst.height() - 1);
  using i128 = __int128;
  const i128 R42 = i128(R4) * R4;
  const uint64_t area = uint64_t(2 * int64_t(n) + 1) * uint64_t(2 * int64_t(n) + 1);
  for (int64_t py = y0; py <= y1; ++py) {
    const i128 w = i128(4 * py) - cy4;
    for (int64_t px = x0; px <= x1; ++px) {
      const i128 b = i128(4 * px) - cx4;
      // All four corners strictly inside the circle.
      if (!(b * b + w * w < R42 && (b + 4) * (b + 4) + w * w < R42 && b * b + (w + 4) * (w + 4) < R42 &&
            (b + 4) * (b + 4) + (w + 4) * (w + 4) < R42))
        continue;
      const int64_t alpha = 255 - int64_t((b * b + w * w) * 255 / R42);
      if (alpha <= 0) continue;
      const ClampedRun cols(px, n, src.Width()), rows(py, n, src.Height());
      uint64_t sb = 0, sg = 0, sr = 0;
      for (int64_t sy = rows.lo; sy <= rows.hi; ++sy) {
        const uint64_t wy = uint64_t(rows.weight(sy));
        for (int64_t sx = cols.lo; sx <= cols.hi; ++sx) {
          const uint64_t k = wy * uint64_t(cols.weight(sx));
          const sBGRA c = sBGRA::fromU32(src.getColor(int32_t(sx), int32_t(sy)));
          sb += k * c.B;
          sg += k * c.G;
          sr += k * c.R;
        }
      }
      const uint32_t colour = uint32_t(sr / area) << 16 | uint32_t(sg / area) << 8 | uint32_t(sb / area);
      dst.zv11_PixelPut(int32_t(px), int32_t(py), colour, uint8_t(alpha));
    }
  }
}

}  // namespace zv
