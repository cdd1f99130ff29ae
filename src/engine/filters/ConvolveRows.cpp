#include "filters/ConvolveRows.h"

#include <algorithm>
#include <cmath>

#include "pixels/BlendRows.h"

namespace zv {

void alphaConvolve3x3RowsPlain(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out) {
  int32_t ws = 0;
  for (int k = 0; k < 9; ++k) ws += w[k];
  for (int32_t i = 0; i < n; ++i) {
    int32_t aw = 0, sb = 0, sg = 0, sr = 0;
    for (int k = 0; k < 9; ++k) {
      if (w[k] == 0) continue;
      const sBGRA c = rows[k / 3][i + k % 3];
      const int32_t wa = w[k] * c.A;
      aw += wa, sb += wa * c.B, sg += wa * c.G, sr += wa * c.R;
    }
    if (aw != 0 && ws != 0)
      out[i] = sBGRA{uint8_t(std::clamp(sb / aw, 0, 255)), uint8_t(std::clamp(sg / aw, 0, 255)),
                     uint8_t(std::clamp(sr / aw, 0, 255)), uint8_t(std::clamp(aw / ws, 0, 255))};
    else
      out[i] = rows[1][i + 1];
  }
}

// trunc(float(s) r) never falls as s grows (a float of an int and a product by r > 0 are
// both monotone), so it is floor(s / ws) for 0 <= s < 256 ws once it is right on both sides
// of each multiple: q at q ws and q - 1 at q ws - 1; past that it is 256 or more, as the
// quotient is. r starts at the nearest float to 1 / ws and steps up a few times.
float opaqueWindowReciprocal(int32_t ws, bool& exact) {
  exact = false;
  if (ws <= 0 || int64_t(ws) * 256 >= (int64_t(1) << 24)) return 0.0f;
  float r = 1.0f / float(ws);
  for (int tries = 0; tries < 4; ++tries) {
    const auto f = [r](int32_t s) { return int32_t(float(s) * r); };
    exact = true;
    for (int32_t q = 1; q <= 256 && exact; ++q) exact = f(q * ws) == q && f(q * ws - 1) == q - 1;
    if (exact) return r;
    r = std::nextafter(r, 1.0f);
  }
  return 1.0f / float(ws);
}

void alphaConvolve3x3Rows(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out) {
  static const bool avx2 = cpuHasAVX2();
  if (avx2)
    alphaConvolve3x3RowsAVX2(rows, w, n, out);
  else
    alphaConvolve3x3RowsPlain(rows, w, n, out);
}

}  // namespace zv
